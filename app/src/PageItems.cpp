/*
 * Runs the four item definition pages over one list control. OnInitDialog fills one list row per
 * model row, labelled by its byte (and bit) offset. Clicks and keys change the selection, and a
 * short timer then asks the model which of Define and Delete to enable. Define cuts the selection
 * to one block, asks for a name through the subclass's AskName and lets the model define the
 * items. Delete confirms, lets the model delete the items and refreshes every row. The topic's
 * root text is saved on leaving a page and shown again on entering one.
 */
#include "PageItems.h"

#include "DlgItemName.h"
#include "ItemDefineRules.h"
#include "ItemDialogResources.h"
#include "TagDatabase.h"

#include "platform/MessageBox.h"
#include "platform/ui/WaitCursor.h"

#include <algorithm>

namespace {
// Timer id used to update the buttons once, 50 ms after the latest selection change or key press.
constexpr UINT_PTR TIMER_BUTTONS = 1;
} // namespace

CPageItems::CPageItems(BOOL bNumeric, int nDirection, UINT nIdText)
    : CPropertyPage(IDD_ITEM_PAGE), m_model(bNumeric, nDirection), m_nIdText(nIdText)
{
}

CString CPageItems::ReadRoot() const
{
    CString str;
    GetDlgItemText(IDC_NAME_ROOT, str);
    return str;
}

// The scan starts at the top and moves forward, so the rows come out in ascending order.
std::vector<int> CPageItems::SelectedRows() const
{
    std::vector<int> rows;
    for (int r = m_list.GetNextItem(-1, LVNI_SELECTED); r >= 0; r = m_list.GetNextItem(r, LVNI_SELECTED))
        rows.push_back(r);
    return rows;
}

// The model must be attached and built before the rows are listed. Redraw stays off while the list
// fills. FALSE is returned because the focus was set on the list here.
BOOL CPageItems::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    CWaitCursor wait;
    m_list.SubclassDlgItem(IDC_ITEM_LIST, this);
    m_list.SetRedraw(FALSE);
    SetDlgItemText(IDC_ITEM_TEXT_AREA, LoadItemDialogString(m_nIdText));
    SetDlgItemText(IDC_NAME_ROOT, m_pTopic ? m_pTopic->m_strRoot : CString());
    // Row images are 16 pixels wide, with white as the transparent colour.
    m_images.Create(ItemRowImages(), 16, 0, RGB(255, 255, 255));
    m_list.SetImageList(&m_images, LVSIL_SMALL);
    if (CPropertySheet* pSheet = GetParentSheet())
        if (CWnd* pHelp = pSheet->GetDlgItem(IDHELP)) pHelp->EnableWindow(TRUE);
    if (m_bGridLines) m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, LoadItemDialogString(7002), LVCFMT_RIGHT, 65);
    m_list.InsertColumn(1, LoadItemDialogString(7003), LVCFMT_RIGHT, 65);
    // Numeric pages show offset, byte and name columns. Discrete pages add a bit column, so the
    // name column is 3, which matches NameColumn.
    if (m_model.IsNumeric()) {
        m_list.InsertColumn(2, LoadItemDialogString(IDS_ITEM_NAME_COLUMN), LVCFMT_LEFT, 110);
    } else {
        m_list.InsertColumn(2, LoadItemDialogString(7004), LVCFMT_RIGHT, 35);
        m_list.InsertColumn(3, LoadItemDialogString(IDS_ITEM_NAME_COLUMN), LVCFMT_LEFT, 40);
    }
    // Without a database or a topic the offset column simply counts from 0.
    m_dwTopicOffset = m_pDb && m_pTopic ? m_pDb->GetTopicOffset(m_pEquipment, m_pTopic, m_model.GetDirection()) : 0;
    m_model.Attach(m_pTopic, m_pNames);
    m_model.Build();
    for (int r = 0; r < m_model.GetRowCount(); ++r) {
        CString str;
        // A discrete row is one bit. With a topic offset of 100, row 19 shows offset 102, byte 2
        // and bit 3. A numeric row r is byte r.
        const int nByte = m_model.IsNumeric() ? r : r / 8;
        str.Format("%u", static_cast<unsigned>(m_dwTopicOffset + static_cast<DWORD>(nByte)));
        const int nRow = m_list.InsertItem(r, str, m_model.Row(r).nImage);
        str.Format("%d", nByte);
        m_list.SetItemText(nRow, 1, str);
        if (!m_model.IsNumeric()) {
            str.Format("%d", r % 8);
            m_list.SetItemText(nRow, 2, str);
        }
        m_list.SetItemText(nRow, NameColumn(), m_model.Row(r).strName);
    }
    SizeNameColumn();
    m_list.SetRedraw(TRUE);
    if (m_list.GetItemCount() > 0) m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetFocus();
    UpdateButtons();
    return FALSE;
}

// Only the image and the name change after an edit, since offsets never move. The range is clamped
// to the model's rows, so a negative start or an overlong count is harmless.
void CPageItems::ShowRows(int nFirst, int nCount)
{
    for (int r = std::max(nFirst, 0); r < nFirst + nCount && r < m_model.GetRowCount(); ++r) {
        m_list.SetItem(r, 0, LVIF_IMAGE, nullptr, m_model.Row(r).nImage, 0, 0, 0);
        m_list.SetItemText(r, NameColumn(), m_model.Row(r).strName);
    }
}

// Widths only grow here. A 65-pixel column whose header needs 50 stays at 65, while the name
// column always takes the width of its header or its widest name.
void CPageItems::SizeNameColumn()
{
    // The number columns are at least as wide as their headers, so that no heading is cut.
    for (int nCol = 0; nCol < NameColumn(); ++nCol) {
        const int cxNow = m_list.GetColumnWidth(nCol);
        m_list.SetColumnWidth(nCol, LVSCW_AUTOSIZE_USEHEADER);
        if (m_list.GetColumnWidth(nCol) < cxNow)
            m_list.SetColumnWidth(nCol, cxNow);
    }
    m_list.SetColumnWidth(NameColumn(), LVSCW_AUTOSIZE_USEHEADER);
}

// The model decides from the current selection; the page only copies its verdict to the two
// buttons.
void CPageItems::UpdateButtons()
{
    BOOL bDefine = FALSE, bDelete = FALSE;
    m_model.ButtonStates(SelectedRows(), bDefine, bDelete);
    if (CWnd* p = GetDlgItem(IDC_DEFINE_ITEMS)) p->EnableWindow(bDefine);
    if (CWnd* p = GetDlgItem(IDC_DELETE_ITEMS)) p->EnableWindow(bDelete);
}

void CPageItems::Click(const std::vector<int>& rows)
{
    // An empty selection stays empty. Any other selection is cut to one block by CItemDefineRules.
    const std::vector<int> kept = rows.empty() ? rows : CItemDefineRules::CutToBlock(rows);
    // Only rows whose selected state differs from the wanted one are changed, so rows that are
    // already right are left alone.
    for (int r = 0; r < m_list.GetItemCount(); ++r) {
        const BOOL bSelected = std::binary_search(kept.begin(), kept.end(), r);
        if (((m_list.GetItemState(r, LVIS_SELECTED) & LVIS_SELECTED) != 0) != (bSelected != FALSE))
            m_list.SetItemState(r, bSelected ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    UpdateButtons();
}

// The enabled state of the buttons stands for what the model allows. When both are enabled, Define
// wins.
void CPageItems::DefineOrDelete()
{
    CWnd* pDefine = GetDlgItem(IDC_DEFINE_ITEMS);
    CWnd* pDelete = GetDlgItem(IDC_DELETE_ITEMS);
    if (pDefine && pDefine->IsWindowEnabled())
        OnDefine();
    else if (pDelete && pDelete->IsWindowEnabled())
        OnDelete();
}

// Checks run in order: a topic must exist, the root must pass the database check, the selection
// must cut to a non-empty block, and the model must allow defining it. Any failure returns with
// nothing changed.
void CPageItems::OnDefine()
{
    if (!m_pTopic) return;
    const CString strRoot = ReadRoot();
    if (m_pDb && !m_pDb->CheckTagNameRoot(strRoot)) return;
    // A definition covers one block of free rows.
    const std::vector<int> rows = CItemDefineRules::CutToBlock(SelectedRows());
    if (rows.empty()) return;
    BOOL bDefine = FALSE, bDelete = FALSE;
    m_model.ButtonStates(rows, bDefine, bDelete);
    if (!bDefine) return;
    // The root is stored before the name dialog opens, so it is kept even when the dialog is
    // cancelled.
    m_pTopic->m_strRoot = strRoot;
    // n is the block's size and f its first row; a block of rows 8 to 15 gives n = 8 and f = 8.
    const int n = static_cast<int>(rows.size()), f = rows.front();
    CString strName;
    int nType = 0, nKind = 0;
    if (!AskName(n, f, strName, nType, nKind)) {
        m_list.SetFocus();
        return;
    }
    if (m_model.IsNumeric())
        m_model.DefineNumeric(strName, nType, nKind, n, f);
    else
        m_model.DefineDiscrete(strName, n, f);
    // Only the defined block is repainted, then the columns and buttons follow the new names.
    ShowRows(f, n);
    SizeNameColumn();
    UpdateButtons();
    m_list.SetFocus();
}

void CPageItems::OnDelete()
{
    if (AfxMessageBox(LoadItemDialogString(IDS_DELETE_SELECTED), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    // Deletion works on the raw selection, not on a block. Every row is refreshed, and the model's
    // return value says whether some items were kept.
    const BOOL bRefused = m_model.Delete(SelectedRows());
    ShowRows(0, m_model.GetRowCount());
    if (bRefused) AfxMessageBox(LoadItemDialogString(IDS_SOME_NOT_DELETED), MB_OK | MB_ICONINFORMATION);
    SizeNameColumn();
    UpdateButtons();
    m_list.SetFocus();
}

// All four pages share the topic's root, so entering a page shows the root that another page
// stored.
BOOL CPageItems::OnSetActive()
{
    SetDlgItemText(IDC_NAME_ROOT, m_pTopic ? m_pTopic->m_strRoot : CString());
    m_list.SetFocus();
    return CPropertyPage::OnSetActive();
}

// Stores the typed root even when it has not been checked; only Define validates it.
BOOL CPageItems::OnKillActive()
{
    if (m_pTopic) m_pTopic->m_strRoot = ReadRoot();
    return CPropertyPage::OnKillActive();
}

BOOL CPageItems::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_DEFINE_ITEMS: OnDefine(); return TRUE;
        case IDC_DELETE_ITEMS: OnDelete(); return TRUE;
        default: break;
        }
    }
    return CPropertyPage::OnCommand(wParam, lParam);
}

// Only notifications from the list are handled. A click goes through Click so that the selection
// is cut to one block. A right click does the same and then acts, and a double click acts on the
// selection as it is.
BOOL CPageItems::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (pHdr && pHdr->hwndFrom == m_list.GetSafeHwnd()) {
        switch (pHdr->code) {
        case NM_CLICK:
            Click(SelectedRows());
            return TRUE;
        case NM_RCLICK:
            Click(SelectedRows());
            DefineOrDelete();
            return TRUE;
        case NM_DBLCLK:
            DefineOrDelete();
            return TRUE;
        case LVN_ITEMCHANGED:
            // Keys and other selection changes update the buttons once they settle.
            SetTimer(TIMER_BUTTONS, 50);
            break;
        default: break;
        }
    }
    return CPropertyPage::OnNotify(wParam, lParam, pResult);
}

BOOL CPageItems::PreTranslateMessage(MSG* pMsg)
{
    // Ctrl+A selects every row and clears the focus mark from the first selected row, or from row
    // 0 when none is selected. The key is still passed on to the base class.
    if (pMsg->message == WM_KEYDOWN && pMsg->hwnd == m_list.GetSafeHwnd()) {
        const BOOL bControl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
        if (bControl && pMsg->wParam == 'A') {
            for (int r = 0; r < m_list.GetItemCount(); ++r) m_list.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
            const int nFocus = std::max(m_list.GetNextItem(-1, LVNI_SELECTED), 0);
            m_list.SetItemState(nFocus, 0, LVIS_FOCUSED);
        }
        // On numeric input pages both buttons are disabled on every key press; the timer then
        // gives them their real state through UpdateButtons.
        if (m_model.IsNumeric() && m_model.GetDirection() == 0) {
            if (CWnd* p = GetDlgItem(IDC_DEFINE_ITEMS)) p->EnableWindow(FALSE);
            if (CWnd* p = GetDlgItem(IDC_DELETE_ITEMS)) p->EnableWindow(FALSE);
        }
        SetTimer(TIMER_BUTTONS, 50);
    }
    return CPropertyPage::PreTranslateMessage(pMsg);
}

void CPageItems::OnTimer(UINT_PTR nIDEvent)
{
    // Killing the timer at once makes each SetTimer give a single update.
    if (nIDEvent != TIMER_BUTTONS) return CPropertyPage::OnTimer(nIDEvent);
    KillTimer(TIMER_BUTTONS);
    UpdateButtons();
}

void CPageItems::PrepareNameDialog(CDlgItemName& dlg, int nRows, int nFirst) const
{
    dlg.m_nDirection = GetModel().GetDirection();
    dlg.m_nRows = nRows;
    dlg.m_nFirst = nFirst;
    dlg.m_pEquipment = m_pEquipment;
    dlg.m_pTopic = m_pTopic;
    dlg.m_pNames = m_pNames;
    dlg.m_pDb = m_pDb;
}

// Any DoModal result other than 0 counts as a cancel. Discrete items have no type or kind, so both
// are set to 0.
BOOL CPageDiscrete::AskName(int nRows, int nFirst, CString& strName, int& nType, int& nKind)
{
    CDlgDiscreteItemName dlg(this);
    PrepareNameDialog(dlg, nRows, nFirst);
    if (dlg.DoModal() != 0) return FALSE;
    strName = dlg.m_strName;
    nType = nKind = 0;
    return TRUE;
}

BOOL CPageNumeric::AskName(int nRows, int nFirst, CString& strName, int& nType, int& nKind)
{
    CDlgNumericItemName dlg(this);
    PrepareNameDialog(dlg, nRows, nFirst);
    // The numeric dialog also gets the first row as its connection offset.
    dlg.m_nOffsetConnection = nFirst;
    if (dlg.DoModal() != 0) return FALSE;
    strName = dlg.m_strName;
    nType = dlg.m_nType;
    nKind = dlg.m_nKind;
    return TRUE;
}

// Direction 0 is used for input and 1 for output. Discrete pages pass FALSE as the numeric flag
// and numeric pages pass TRUE.
CPageDiscreteInput::CPageDiscreteInput() : CPageDiscrete(FALSE, 0, IDS_TEXT_DISCRETE_INPUT) {}
CPageDiscreteOutput::CPageDiscreteOutput() : CPageDiscrete(FALSE, 1, IDS_TEXT_DISCRETE_OUTPUT) {}
CPageNumericInput::CPageNumericInput() : CPageNumeric(TRUE, 0, IDS_TEXT_NUMERIC_INPUT) {}
CPageNumericOutput::CPageNumericOutput() : CPageNumeric(TRUE, 1, IDS_TEXT_NUMERIC_OUTPUT) {}
