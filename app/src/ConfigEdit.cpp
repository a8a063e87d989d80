/*
 * Shows the logger's records as rows of a report list, and keeps the logger pointed at this view
 * while the view has a window. BuildColumns picks the columns from the logger's date and level
 * switches. It stores in m_nKinds which record field each column shows, and ShowRecord, sorting
 * and copying all read through that map. The logger adds and removes rows through the COutputView
 * calls, and its Redisplay replays the kept records whenever the columns are rebuilt. Commands
 * from the popup menu and the main menu reach OnCopy, OnClear and the configuration dialog through
 * OnCmdMsg.
 */
#include "ConfigEdit.h"

#include "Commands.h"
#include "ConsoleApp.h"
#include "FrameResources.h"
#include "MainFrame.h"
#include "Resource.h"

#include "platform/ui/Clipboard.h"

#include <QHeaderView>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE(CConfigEdit, CListView)

namespace {
// Null when no console application exists, and every caller checks for that.
COutputLogger* Logger()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    return pApp ? &pApp->GetLogger() : nullptr;
}

// Kind 0 picks the date, 1 the level and any other value the message text, the same values
// BuildColumns stores in m_nKinds.
const CString& TextOf(const ST_MESSAGE_RECORD& r, int nKind)
{
    return nKind == 0 ? r.strDate : nKind == 1 ? r.strLevel : r.strText;
}
} // namespace

CConfigEdit::CConfigEdit()
{
    m_dwListStyle = LVS_REPORT | LVS_SHOWSELALWAYS;
}

CConfigEdit::~CConfigEdit()
{
    // The logger is detached only if it still points here, so a newer view that replaced this one
    // stays attached.
    if (COutputLogger* p = Logger(); p && p->GetView() == this)
        p->SetView(nullptr);
}

int CConfigEdit::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CListView::OnCreate(lpcs) == -1)
        return -1;
    GetListCtrl().SetExtendedStyle(LVS_EX_FULLROWSELECT);
    BuildColumns();
    // The view registers before Redisplay, so the replayed records arrive as ShowRecord calls on
    // this view.
    if (COutputLogger* p = Logger()) {
        p->SetView(this);
        p->Redisplay();
    }
    return 0;
}

void CConfigEdit::OnDestroy()
{
    // Messages written after the view is gone are dropped, not shown in a dead view.
    if (COutputLogger* p = Logger(); p && p->GetView() == this)
        p->SetView(nullptr);
    CListView::OnDestroy();
}

void CConfigEdit::BuildColumns()
{
    CListCtrl& list = GetListCtrl();
    // DeleteColumn fails once no column is left, which ends the loop. The list must start from
    // zero columns because m_nColumns is reset to 0.
    while (list.DeleteColumn(0)) {
    }
    COutputLogger* p = Logger();
    m_nColumns = 0;
    // Without a logger all three columns are shown. With date off and level on, for example, the
    // list gets level then message, m_nColumns is 2 and m_nKinds starts {1, 2}.
    if (!p || p->GetAddDate()) {
        // Wide enough for a whole date in the list's font.
        int cxDate = 150;
        if (QWidget* w = list.GetSafeHwnd())
            cxDate = std::max(cxDate, w->fontMetrics().horizontalAdvance(QStringLiteral("Wed Sep 30 23:59:59 2026")) + 16);
        list.InsertColumn(m_nColumns, LoadAppString(IDS_COLUMN_DATE), LVCFMT_LEFT, cxDate);
        m_nKinds[m_nColumns++] = 0;
    }
    if (!p || p->GetAddLevel()) {
        list.InsertColumn(m_nColumns, LoadAppString(IDS_COLUMN_LEVEL), LVCFMT_LEFT, 100);
        m_nKinds[m_nColumns++] = 1;
    }
    list.InsertColumn(m_nColumns, LoadAppString(IDS_COLUMN_EVENT), LVCFMT_LEFT, 200);
    m_nKinds[m_nColumns++] = 2;
    // The messages fill the view's width, however wide it is made (no fixed width to keep).
    if (QTreeWidget* pTree = list.GetTreeWidget())
        pTree->header()->setStretchLastSection(true);
}

void CConfigEdit::ShowWholeText(int nRow)
{
    // A message longer than the view is cut with "...": its tip shows it whole.
    CListCtrl& list = GetListCtrl();
    QTreeWidget* pTree = list.GetTreeWidget();
    QTreeWidgetItem* pItem = pTree ? pTree->topLevelItem(nRow) : nullptr;
    // The message is always the last column, so m_nColumns - 1 is its index.
    if (pItem && m_nColumns > 0)
        pItem->setToolTip(m_nColumns - 1, QString::fromUtf8(list.GetItemText(nRow, m_nColumns - 1).GetString()));
}

void CConfigEdit::FitColumnsTo(int nRow)
{
    // Every column but the last, which takes what is left, is as wide as the widest text it was given: a
    // date or a level shows whole whatever the language writes it as.
    QTreeWidget* pTree = GetListCtrl().GetTreeWidget();
    if (!pTree)
        return;
    // Columns only grow: a narrower text later never shrinks one.
    for (int c = 0; c + 1 < m_nColumns; ++c) {
        const int nNeeded = pTree->sizeHintForIndex(pTree->model()->index(nRow, c)).width();
        if (nNeeded > pTree->header()->sectionSize(c))
            pTree->header()->resizeSection(c, nNeeded);
    }
}

void CConfigEdit::ShowRecord(const ST_MESSAGE_RECORD& record)
{
    // A record that arrives while the view has no window is not shown.
    if (!GetSafeHwnd())
        return;
    CListCtrl& list = GetListCtrl();
    int nRow = list.GetItemCount();
    // InsertItem creates the row with column 0's text, and SetItemText fills the rest.
    list.InsertItem(nRow, TextOf(record, m_nKinds[0]));
    for (int c = 1; c < m_nColumns; ++c)
        list.SetItemText(nRow, c, TextOf(record, m_nKinds[c]));
    ShowWholeText(nRow);
    FitColumnsTo(nRow);
    // Scrolls to the new row so the latest message stays in view.
    list.EnsureVisible(nRow, FALSE);
}

void CConfigEdit::RemoveOldestRow()
{
    if (GetSafeHwnd() && GetListCtrl().GetItemCount() > 0)
        GetListCtrl().DeleteItem(0);
}

void CConfigEdit::RemoveAllRows()
{
    if (GetSafeHwnd())
        GetListCtrl().DeleteAllItems();
}

void CConfigEdit::ApplySwitches(BOOL bDate, BOOL bLevel)
{
    COutputLogger* p = Logger();
    // Nothing is rebuilt when there is no logger or when both switches are unchanged.
    if (!p || (p->GetAddDate() == bDate && p->GetAddLevel() == bLevel))
        return;
    // The logger's switches are set first because BuildColumns reads them; Redisplay then refills
    // the rows from the logger's kept records in the new layout.
    p->SetAddDate(bDate);
    p->SetAddLevel(bLevel);
    RemoveAllRows();
    BuildColumns();
    p->Redisplay();
}

void CConfigEdit::OnCopy()
{
    CString strText;
    CListCtrl& list = GetListCtrl();
    for (int r = 0; r < list.GetItemCount(); ++r) {
        for (int c = 0; c < m_nColumns; ++c)
            strText += list.GetItemText(r, c);
        strText += "\r\n";
    }
    if (!strText.IsEmpty())
        SetClipboardText(strText);
}

void CConfigEdit::OnClear()
{
    GetListCtrl().DeleteAllItems();
    // The logger's kept records are cleared too, so a later Redisplay does not bring them back.
    if (COutputLogger* p = Logger())
        p->Clear();
    Invalidate();
}

void CConfigEdit::SortByColumn(int nColumn)
{
    if (nColumn < 0 || nColumn >= m_nColumns)
        return;
    int nKind = m_nKinds[nColumn];
    // m_nSortState 0, 1 and 2 mean ascending by date, level and message, and 100 added means
    // descending. A message or level column sorts ascending on its first click and descending on
    // the next, while the date column starts descending. Because the initial state is 2, the first
    // click on the message column gives 102, descending.
    if (nKind == 0)
        m_nSortState = m_nSortState == 100 ? 0 : 100;
    else if (nKind == 1)
        m_nSortState = m_nSortState == 1 ? 101 : 1;
    else
        m_nSortState = m_nSortState == 2 ? 102 : 2;
    // Rows are sorted by their texts; the kept records stay in their order.
    CListCtrl& list = GetListCtrl();
    // Each row's texts are copied out, sorted as a whole and written back, so a row's columns stay
    // together.
    std::vector<std::vector<CString>> rows(static_cast<size_t>(list.GetItemCount()));
    for (int r = 0; r < list.GetItemCount(); ++r)
        for (int c = 0; c < m_nColumns; ++c)
            rows[static_cast<size_t>(r)].push_back(list.GetItemText(r, c));
    const bool bDescending = m_nSortState >= 100;
    // stable_sort keeps rows that compare equal, case ignored, in their previous order.
    std::stable_sort(rows.begin(), rows.end(), [&](const auto& a, const auto& b) {
        int n = a[static_cast<size_t>(nColumn)].CompareNoCase(b[static_cast<size_t>(nColumn)]);
        return bDescending ? n > 0 : n < 0;
    });
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < m_nColumns; ++c)
            list.SetItemText(static_cast<int>(r), c, rows[r][static_cast<size_t>(c)]);
        // Tooltips are reset so they follow the texts to their new rows.
        ShowWholeText(static_cast<int>(r));
    }
}

BOOL CConfigEdit::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (pHdr && pHdr->code == LVN_COLUMNCLICK) {
        SortByColumn(reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem);
        return TRUE;
    }
    if (pHdr && pHdr->code == NM_RCLICK) {
        CMenu menu;
        if (menu.LoadMenu(IDR_MENU_TEXT_POPUP) && menu.GetSubMenu(0)) {
            CPoint pt;
            GetCursorPos(&pt);
            // TPM_RETURNCMD makes the menu return the chosen command, which is then run here
            // through OnCmdMsg; 0 means no command was chosen.
            UINT nCmd = menu.GetSubMenu(0)->TrackPopupMenu(TPM_RETURNCMD | TPM_RIGHTBUTTON, pt.x, pt.y, this);
            if (nCmd != 0)
                OnCmdMsg(nCmd, CN_COMMAND, nullptr, nullptr);
        }
        return TRUE;
    }
    return CListView::OnNotify(wParam, lParam, pResult);
}

BOOL CConfigEdit::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Returning FALSE lets any other command route on to other targets.
    if (nID != ID_MESSAGE_COPY && nID != ID_MESSAGE_CLEAR && nID != ID_MESSAGE_VIEW_CONFIG)
        return FALSE;
    if (nCode == CN_UPDATE_COMMAND_UI) {
        static_cast<CCmdUI*>(pExtra)->Enable(TRUE);
        return TRUE;
    }
    // A non-null pHandlerInfo only asks whether the command is handled, so nothing runs.
    if (pHandlerInfo)
        return TRUE;
    if (nID == ID_MESSAGE_COPY)
        OnCopy();
    else if (nID == ID_MESSAGE_CLEAR)
        OnClear();
    else if (auto* pFrame = dynamic_cast<CMainFrame*>(AfxGetMainWnd()))
        pFrame->OnMessageViewConfig();
    return TRUE;
}
