/*
 * A report-style list with a single current row (m_nCurrentItem). It adds an optional options
 * button with a popup menu, a check-box mode drawn from shared images, and read-only, select and
 * disable modes. A click or F2 on a cell of the current row records the cell and asks the link
 * with BEGIN_EDIT. The link may then call one of the Show functions to create an editor child.
 * That editor hands its text back through EndCurrentEdit, which asks the link again with END_EDIT.
 * m_changeType is always set before OnChange so the link can tell which operation it is hearing
 * about.
 */
#include "vantor/AppCtrlList.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditNumeric.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppException.h"
#include "vantor/AppResources.h"
#include "vantor/VantorResource.h"

#include <QPainter>

#include <algorithm>
#include <memory>

IMPLEMENT_CTRL_DYNCREATE(CAppCtrlList, CListCtrlStyled::classCListCtrlStyled)
IMPLEMENT_REGISTER_CLASS(CAppCtrlList, "")

void CAppCtrlList::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppCtrlList");
}

namespace {
// The check box images, one list for the whole process: 0 an empty box, 1 a ticked one.
CImageList* CheckImages()
{
    // Built lazily once and shared by every list. It is a 32x16 strip of two 16-pixel images, with
    // white as the transparent color. The box interior is filled with 255,255,254 so that it stays
    // opaque.
    static std::unique_ptr<CImageList> s_pImages;
    if (!s_pImages) {
        QImage strip(32, 16, QImage::Format_ARGB32);
        strip.fill(Qt::white);
        QPainter p(&strip);
        for (int i = 0; i < 2; ++i) {
            p.setPen(QColor(64, 64, 64));
            p.setBrush(QColor(255, 255, 254));
            p.drawRect(i * 16 + 2, 2, 11, 11);
            if (i == 1) {
                p.setPen(QPen(QColor(0, 0, 0), 2));
                p.drawLine(i * 16 + 4, 8, i * 16 + 7, 11);
                p.drawLine(i * 16 + 7, 11, i * 16 + 12, 4);
            }
        }
        p.end();
        s_pImages = std::make_unique<CImageList>();
        s_pImages->Create(strip, 16, 10, RGB(255, 255, 255));
    }
    return s_pImages.get();
}

// An in-place edit's style: a visible bordered child, aligned as its column is.
DWORD InPlaceEditStyle(const CListCtrl& list, int nColumn)
{
    LVCOLUMN column{};
    column.mask = LVCF_FMT;
    list.GetColumn(nColumn, &column);
    DWORD dwStyle = 0x50800080;
    // Alignment follows the column; left-aligned columns keep the plain style.
    if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
        dwStyle |= ES_RIGHT;
    else if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
        dwStyle |= ES_CENTER;
    return dwStyle;
}
}

BOOL CAppCtrlListButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // The options button's click opens the popup menu under it.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (m_pList != nullptr)
            m_pList->PopupMenu();
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

CAppCtrlList::CAppCtrlList(int nOptionsButton) : m_nOptionsButton(nOptionsButton)
{
    m_button.m_pList = this;
}

CAppCtrlList::~CAppCtrlList()
{
    m_button.m_pList = nullptr;
}

BOOL CAppCtrlList::IsActivating() const
{
    // While the link has the activate flag set, selection changes are only recorded, not applied
    // or reported.
    return m_pLink != nullptr && m_pLink->IsFlagsEnable(CAppLnkWnd::EN_FLAG_ACTIVATE);
}

void CAppCtrlList::ReportChange(CAppLnkWnd::EN_OPERATION_TYPE type)
{
    m_changeType = type;
    if (m_pLink != nullptr)
        m_pLink->OnChange(m_nCtrlId);
}

void CAppCtrlList::PreSubclassWindow()
{
    SetWindowLong(GWL_STYLE, static_cast<LONG>(0x5081080D));
    SetExtendedStyle(LVS_EX_FULLROWSELECT);
    CWnd* pParent = GetParent();
    // The button is created once, as an 18-pixel square at the list's top-right outside corner.
    // Its menu is built at the same moment.
    if (m_nOptionsButton != 0 && pParent != nullptr && m_button.m_hWnd == nullptr) {
        CRect r;
        GetWindowRect(&r);
        pParent->ScreenToClient(&r);
        m_button.CreateEx(WS_EX_STATICEDGE, WC_BUTTON, "...", 0x50000F00, CRect(r.right, r.top, r.right + 18, r.top + 18),
                          pParent, ID_OPTIONS_BUTTON);
        DessineMenu();
    }
    CListCtrlStyled::PreSubclassWindow();
    m_nCtrlId = static_cast<UINT>(GetDlgCtrlID());
}

void CAppCtrlList::SetModeCheck()
{
    m_bCheckMode = TRUE;
    // In this mode image 0 is an empty box and image 1 a ticked one.
    CListCtrl::SetImageList(CheckImages(), LVSIL_SMALL);
}

void CAppCtrlList::SetImageList(CImageList* pImageList)
{
    CListCtrl::SetImageList(pImageList, LVSIL_SMALL);
}

void CAppCtrlList::InitMode()
{
    // The grey background appears only when a special mode is on and the list is read-only.
    const bool bGrey = (m_bCheckMode || m_bSelectMode || m_bDisableMode) && m_bReadOnly;
    const COLORREF cr = GetSysColor(bGrey ? COLOR_BTNFACE : COLOR_WINDOW);
    SetBkColor(cr);
    SetTextBkColor(cr);
    Invalidate();
    UpdateWindow();
}

// --- rows and columns --------------------------------------------------------------

void CAppCtrlList::AddColumn(CString strTitle)
{
    // Columns are appended in order, and a failure throws instead of leaving m_nColumnCount wrong.
    if (InsertColumn(m_nColumnCount, strTitle, LVCFMT_LEFT, -1, -1) == -1)
        throw CAppException(__FILE__, __LINE__, "InsertColumn error");
    ++m_nColumnCount;
}

int CAppCtrlList::AddItem(DWORD_PTR dwValue, CString strText, int nImage)
{
    const int nAt = GetItemCount();
    const int nRow = InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, nAt, strText, 0, 0, nImage, static_cast<LPARAM>(dwValue));
    // The result is -1 unless the row landed at the end, for example when a sorted list placed it
    // elsewhere.
    return nRow == nAt ? nRow : -1;
}

void CAppCtrlList::SetText(CString strText, int nRow, int nColumn)
{
    if (nRow >= 0 && nRow < GetItemCount() && nColumn >= 0 && nColumn < m_nColumnCount)
        SetItemText(nRow, nColumn, strText);
}

void CAppCtrlList::SetValue(DWORD_PTR dwValue, int nRow)
{
    // A row of -1 means the current row, here and in the accessors below.
    const int n = nRow == -1 ? m_nCurrentItem : nRow;
    if (n >= 0 && n < GetItemCount())
        SetItemData(n, dwValue);
}

DWORD_PTR CAppCtrlList::GetValue(int nRow) const
{
    const int n = nRow == -1 ? m_nCurrentItem : nRow;
    if (n < 0 || n >= GetItemCount())
        return 0;
    return GetItemData(n);
}

void CAppCtrlList::SetImageIndex(UINT nImage, int nRow)
{
    const int n = nRow == -1 ? m_nCurrentItem : nRow;
    if (n < 0 || n >= GetItemCount())
        return;
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = n;
    item.iImage = static_cast<int>(nImage);
    SetItem(&item);
}

int CAppCtrlList::GetImageIndex(int nRow) const
{
    const int n = nRow == -1 ? m_nCurrentItem : nRow;
    if (n < 0 || n >= GetItemCount())
        return -1;
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = n;
    return GetItem(&item) ? item.iImage : -1;
}

void CAppCtrlList::RemoveItem(int nRow)
{
    if (nRow < 0 || nRow >= GetItemCount())
        return;
    DeleteItem(nRow);
    const int nCount = GetItemCount();
    // The current row is clamped to the new end. Deleting row 4 of 5 leaves 4 rows, so current
    // becomes min(4, 3) = 3. Removing the last row gives -1.
    m_nCurrentItem = nCount == 0 ? -1 : std::min(nRow, nCount - 1);
}

void CAppCtrlList::RemoveAll()
{
    // The current row survives a refill so that the same place is selected again.
    if (GetItemCount() == 1)
        m_nCurrentItem = -1;
    DeleteAllItems();
}

BOOL CAppCtrlList::SetCurrentItem(UINT nRow)
{
    if (nRow >= static_cast<UINT>(GetItemCount()))
        return FALSE;
    // During activation only the index is stored; the end-activate message selects it later.
    // Otherwise the row gets the selected and focused state and is scrolled into view.
    if (IsActivating()) {
        m_nCurrentItem = static_cast<int>(nRow);
        return TRUE;
    }
    if (!SetItemState(static_cast<int>(nRow), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED))
        return FALSE;
    EnsureVisible(static_cast<int>(nRow), FALSE);
    return TRUE;
}

int CAppCtrlList::GetNextItem(UINT nRow) const
{
    const int n = CListCtrl::GetNextItem(static_cast<int>(nRow), LVNI_BELOW);
    // A result equal to the starting row is also reported as -1.
    return n == static_cast<int>(nRow) ? -1 : n;
}

int CAppCtrlList::GetPreviousItem(UINT nRow) const
{
    const int n = CListCtrl::GetNextItem(static_cast<int>(nRow), LVNI_ABOVE);
    return n == static_cast<int>(nRow) ? -1 : n;
}

// --- modes, properties, selection -------------------------------------------------

void CAppCtrlList::ToggleCheck()
{
    if (m_nCurrentItem < 0 || m_nCurrentItem >= GetItemCount())
        return;
    // Images 0 and 1 swap; any other image becomes 0.
    SetImageIndex(GetImageIndex(m_nCurrentItem) == 0 ? 1 : 0, m_nCurrentItem);
}

void CAppCtrlList::OnProperties()
{
    // A disabled read-only list ignores this entirely. A read-only check list still reports
    // PROPERTIES but does not toggle.
    if (m_bDisableMode && m_bReadOnly)
        return;
    if (m_bCheckMode && !m_bReadOnly)
        ToggleCheck();
    ReportChange(CAppLnkWnd::EN_OPERATION_PROPERTIES);
}

LRESULT CAppCtrlList::OnItemChanging(NMLISTVIEW* pNM)
{
    // The m_bChanging guard lets this handler's own SetItemState pass without re-entering.
    if ((m_bDisableMode && m_bReadOnly) || m_bChanging)
        return 0;
    // Returning 1 vetoes the change for a row that is selected but not focused.
    if ((pNM->uOldState & LVIS_SELECTED) && !(pNM->uOldState & LVIS_FOCUSED))
        return 1;
    m_bChanging = TRUE;
    // Before another row gains selection or focus, the old current row is cleared, so at most one
    // row shows as selected.
    if ((pNM->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) && m_nCurrentItem >= 0 && m_nCurrentItem < GetItemCount() &&
        m_nCurrentItem != pNM->iItem)
        SetItemState(m_nCurrentItem, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_bChanging = FALSE;
    return 0;
}

void CAppCtrlList::OnItemChange(NMLISTVIEW* pNM)
{
    // Only gaining selection moves the current row and reports SELECT, and not while activating.
    if ((pNM->uNewState & LVIS_SELECTED) && !IsActivating()) {
        m_nCurrentItem = pNM->iItem;
        ReportChange(CAppLnkWnd::EN_OPERATION_SELECT);
    }
}

BOOL CAppCtrlList::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_NOTIFY && lParam != 0) {
        auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
        LRESULT lResult = 0;
        switch (pHeader->code) {
        case NM_DBLCLK:
            OnProperties();
            break;
        case LVN_ITEMCHANGING:
            lResult = OnItemChanging(reinterpret_cast<NMLISTVIEW*>(lParam));
            break;
        case LVN_ITEMCHANGED:
            OnItemChange(reinterpret_cast<NMLISTVIEW*>(lParam));
            break;
        case LVN_BEGINDRAG:
            if (m_pLink != nullptr)
                m_pLink->OnUserBeginMove(m_nCtrlId);
            break;
        default:
            return CListCtrlStyled::OnChildNotify(message, wParam, lParam, pResult);
        }
        // Handled notifications return 0, or OnItemChanging's veto; all others go to the base
        // class.
        if (pResult)
            *pResult = lResult;
        return TRUE;
    }
    return CListCtrlStyled::OnChildNotify(message, wParam, lParam, pResult);
}

void CAppCtrlList::SizeColumns()
{
    for (int i = 0; i < m_nColumnCount && i < GetColumnCount(); ++i)
        SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
    // FitBoldRows runs after autosizing.
    FitBoldRows();
}

BOOL CAppCtrlList::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == wmReadOnly) {
        // Read-only changes the background through InitMode.
        m_bReadOnly = wParam != 0;
        InitMode();
    } else if (message == wmCtrlBeginActivate) {
        // Activation freezes drawing until the end message.
        SetRedraw(FALSE);
    } else if (message == wmCtrlEndActivate) {
        SizeColumns();
        SetRedraw(TRUE);
        Invalidate();
        UpdateWindow();
        const int nCount = GetItemCount();
        if (nCount > 0) {
            // At the end of activation an out-of-range current row falls back to 0. With 3 rows
            // and a current of 5, row 0 is selected.
            if (m_nCurrentItem < 0 || m_nCurrentItem >= nCount)
                m_nCurrentItem = 0;
            SetCurrentItem(static_cast<UINT>(m_nCurrentItem));
        }
    } else {
        return CListCtrlStyled::OnWndMsg(message, wParam, lParam, pResult);
    }
    if (pResult)
        *pResult = 0;
    return TRUE;
}

BOOL CAppCtrlList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nId = LOWORD(wParam);
    // lParam 0 marks a menu command rather than a control notification.
    if (lParam == 0 && (nId == ID_MENU_PROPERTIES || nId == ID_MENU_EDIT)) {
        OnMenuOptions(nId);
        return TRUE;
    }
    return CListCtrlStyled::OnCommand(wParam, lParam);
}

void CAppCtrlList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // A disabled read-only list swallows every key.
    if (m_bDisableMode && m_bReadOnly)
        return;
    const bool bCurrent = m_nCurrentItem >= 0 && m_nCurrentItem < GetItemCount();
    if (nChar == VK_SPACE) {
        if (bCurrent)
            OnProperties();
        return;
    }
    if (nChar == VK_F2) {
        if (bCurrent) {
            // F2 edits column 1 of the current row after widening that column to its content.
            SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
            EditSubItem(m_nCurrentItem, 1);
        }
        return;
    }
    // A select-mode read-only list also swallows the remaining keys, so the selection cannot move.
    if (m_bSelectMode && m_bReadOnly)
        return;
    CListCtrlStyled::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CAppCtrlList::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (m_bEditInPlace && !m_bReadOnly) {
        int nRow = -1, nColumn = -1;
        // Only cells of the current row start an edit, and never in check mode. A nonzero result
        // means the link took the edit, so the base click is skipped.
        if (HitTestEx(point, nRow, nColumn) && !m_bCheckMode) {
            SetColumnWidth(nColumn, LVSCW_AUTOSIZE_USEHEADER);
            if (EditSubItem(nRow, nColumn))
                return;
        }
    }
    if (!(m_bSelectMode && m_bReadOnly))
        CListCtrlStyled::OnLButtonDown(nFlags, point);
    // The toggle runs after the base handler, which may already have moved the current row.
    if (m_bCheckMode && !m_bReadOnly)
        ToggleCheck();
}

void CAppCtrlList::OnSetFocus(CWnd* pOldWnd)
{
    CListCtrlStyled::OnSetFocus(pOldWnd);
    if (m_nCurrentItem >= 0 && m_nCurrentItem < GetItemCount())
        EnsureVisible(m_nCurrentItem, TRUE);
}

void CAppCtrlList::OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar)
{
    // Taking focus makes any open in-place editor lose focus, so it ends before the list scrolls;
    // the same holds for OnVScroll.
    SetFocus();
    CListCtrlStyled::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CAppCtrlList::OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar)
{
    SetFocus();
    CListCtrlStyled::OnVScroll(nSBCode, nPos, pScrollBar);
}

// --- menu ------------------------------------------------------------------------

void CAppCtrlList::DessineMenu()
{
    // The menu handle is created once. Each call appends both items, so this is called only when
    // the button is made.
    if (!m_menu.IsValid())
        m_menu.CreatePopupMenu();
    m_menu.AppendMenu(MF_STRING, ID_MENU_PROPERTIES, VantorLoadString(IDS_APP_LIST_PROPERTIES));
    m_menu.AppendMenu(MF_STRING, ID_MENU_EDIT, VantorLoadString(IDS_APP_LIST_EDIT));
}

void CAppCtrlList::PopupMenu()
{
    if (!m_menu.IsValid() || m_button.m_hWnd == nullptr)
        return;
    CRect r;
    m_button.GetWindowRect(&r);
    // Commands from the menu come back to this list through OnCommand.
    m_menu.TrackPopupMenu(TPM_RIGHTBUTTON, r.left, r.bottom, this);
}

void CAppCtrlList::OnMenuOptions(UINT nId)
{
    if (nId == ID_MENU_PROPERTIES)
        OnProperties();
    else if (nId == ID_MENU_EDIT)
        OnKeyDown(VK_F2, 1, 0);
}

// --- in-place editing ----------------------------------------------------------------

int CAppCtrlList::HitTestEx(CPoint& point, int& nRow, int& nColumn)
{
    // Only report view is searched, over the visible rows plus one partly shown. A hit on any row
    // other than the current one returns 0. Column ranges include both edges, so with widths 50
    // and 80 from x 0, x = 50 picks column 0.
    if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT)
        return 0;
    const int nTop = GetTopIndex();
    const int nBottom = std::min(GetItemCount(), nTop + GetCountPerPage() + 1);
    const int nColumns = GetColumnCount();
    for (int row = nTop; row < nBottom; ++row) {
        CRect r;
        if (!GetItemRect(row, &r, LVIR_BOUNDS) || point.y < r.top || point.y >= r.bottom)
            continue;
        if (row != m_nCurrentItem)
            return 0;
        int x = r.left;
        for (int col = 0; col < nColumns; ++col) {
            const int nWidth = GetColumnWidth(col);
            if (point.x >= x && point.x <= x + nWidth) {
                nRow = row;
                nColumn = col;
                return 1;
            }
            x += nWidth;
        }
        return 0;
    }
    return 0;
}

int CAppCtrlList::EditSubItem(int nRow, int nColumn)
{
    SetFocus();
    // A row that cannot be made visible moves focus to the next control, or to the previous one
    // for row 0. It still returns 1, which stops the Tab loop.
    if (!EnsureVisible(nRow, TRUE)) {
        if (m_pLink != nullptr) {
            if (nRow > 0)
                m_pLink->NextCtrl();
            else
                m_pLink->PrevCtrl();
        }
        return 1;
    }
    Invalidate(TRUE);
    UpdateWindow();
    m_nInPlaceRow = nRow;
    m_nInPlaceColumn = nColumn;
    m_changeType = CAppLnkWnd::EN_OPERATION_BEGIN_EDIT;
    // The link's answer is the result; nonzero means it handled the edit.
    return m_pLink != nullptr ? m_pLink->OnChange(m_nCtrlId) : 0;
}

void CAppCtrlList::OnEditInPlaceTab()
{
    // The edited column is first shrunk back to its content.
    if (m_nInPlaceColumn >= 0)
        SetColumnWidth(m_nInPlaceColumn, LVSCW_AUTOSIZE_USEHEADER);
    const int nColumns = GetColumnCount();
    int nRow = m_nInPlaceRow;
    int nColumn = m_nInPlaceColumn;
    const bool bBack = GetKeyState(VK_SHIFT) < 0;
    for (;;) {
        if (bBack) {
            --nColumn;
            // Moving backwards wraps at column 0, so column 0 itself is never reached. From row 2,
            // column 1, the next target is row 1, last column. At row 0, focus leaves for the
            // previous control.
            if (nColumn <= 0) {
                if (nRow <= 0) {
                    if (m_pLink != nullptr)
                        m_pLink->PrevCtrl();
                    return;
                }
                --nRow;
                nColumn = nColumns - 1;
            }
        } else {
            ++nColumn;
            if (nColumn >= nColumns) {
                // Past the last column of the last row, focus leaves for the next control.
                if (nRow + 1 >= GetItemCount()) {
                    if (m_pLink != nullptr)
                        m_pLink->NextCtrl();
                    return;
                }
                ++nRow;
                nColumn = 0;
            }
        }
        // Cells the link declines (result 0) are skipped and the walk continues.
        if (EditSubItem(nRow, nColumn) != 0)
            return;
    }
}

bool CAppCtrlList::ColumnOffset(int nColumn, int& nOffset)
{
    nOffset = 0;
    // Sums the widths of the columns before the given one; the result is always true.
    for (int i = 0; i < nColumn; ++i)
        nOffset += GetColumnWidth(i);
    return true;
}

bool CAppCtrlList::InPlaceRect(CRect& rect, int nMinWidth)
{
    if (m_nInPlaceColumn < 0 || m_nInPlaceColumn >= GetColumnCount() || m_nInPlaceRow < 0 ||
        m_nInPlaceRow >= GetItemCount())
        return false;
    // Columns narrower than nMinWidth refuse an editor.
    if (GetColumnWidth(m_nInPlaceColumn) < nMinWidth)
        return false;
    EnsureColumnVisible(m_nInPlaceColumn, false);
    EnsureVisible(m_nInPlaceRow, TRUE);
    if (!GetItemRect(m_nInPlaceRow, &rect, LVIR_BOUNDS))
        return false;
    int nOffset = 0;
    ColumnOffset(m_nInPlaceColumn, nOffset);
    // The row bounds move with horizontal scrolling, so adding the column offset plus 4 gives the
    // cell's on-screen left.
    rect.left += nOffset + 4;
    return true;
}

void CAppCtrlList::ShowEditString(DWORD dwMaxLength)
{
    CRect r;
    if (!InPlaceRect(r, 5))
        return;
    CRect rClient;
    GetClientRect(&rClient);
    // The editor is 3 pixels narrower than the column and stays inside the client area.
    r.right = std::min<LONG>(r.left + GetColumnWidth(m_nInPlaceColumn) - 3, rClient.right);
    const DWORD dwStyle = InPlaceEditStyle(*this, m_nInPlaceColumn);
    auto* pEdit = new CAppCtrlEditString(dwMaxLength);
    pEdit->SetIsEditInPlace(TRUE);
    if (!pEdit->Create(dwStyle, r, this, ID_EDIT_INPLACE)) {
        // The editor is deleted only when Create fails; after that its window owns it.
        delete pEdit;
        return;
    }
    pEdit->SetValue(GetItemText(m_nInPlaceRow, m_nInPlaceColumn));
    pEdit->SetSel(0, -1);
    pEdit->SetFocus();
}

void CAppCtrlList::ShowEditNumeric(UINT nValidBases, CAppTools::EN_BASE base, CAppVariant value, CString strDefault,
                                   DWORD dwMaxLength)
{
    CRect r;
    if (!InPlaceRect(r, 5))
        return;
    CRect rClient;
    GetClientRect(&rClient);
    r.right = std::min<LONG>(r.left + GetColumnWidth(m_nInPlaceColumn) - 3, rClient.right);
    if (m_nInPlaceColumn < GetColumnCount() - 1) {
        // When this is not the last column, it is widened by the row height. This leaves room for
        // the square base button that AppCreateBaseButton places at the edit's right edge. The
        // next column is then refitted.
        SetColumnWidth(m_nInPlaceColumn, GetColumnWidth(m_nInPlaceColumn) + r.Height());
        SetColumnWidth(m_nInPlaceColumn + 1, LVSCW_AUTOSIZE_USEHEADER);
    }
    const DWORD dwStyle = InPlaceEditStyle(*this, m_nInPlaceColumn);
    auto* pEdit = new CAppCtrlEditNumeric(1, static_cast<UINT>(dwMaxLength));
    pEdit->SetIsEditInPlace(TRUE);
    if (!pEdit->Create(dwStyle, r, this, ID_EDIT_INPLACE)) {
        delete pEdit;
        return;
    }
    // The order matters. SetValue fixes the type. The default text is what EndCurrentEdit compares
    // against. SetValideBase resets the index to 0, and only then does SetBase pick the requested
    // base, or keep the first allowed one.
    pEdit->SetValue(value);
    pEdit->SetInPlaceDefaultText(strDefault);
    pEdit->SetValideBase(static_cast<int>(nValidBases));
    pEdit->SetBase(base);
    pEdit->SetSel(0, -1);
    pEdit->SetFocus();
}

void CAppCtrlList::ShowCombo(CStringList& entries, int nSelection)
{
    CRect r;
    if (!InPlaceRect(r, 10))
        return;
    CRect rClient;
    GetClientRect(&rClient);
    int nOffset = 0;
    ColumnOffset(m_nInPlaceColumn, nOffset);
    CRect rRow;
    GetItemRect(m_nInPlaceRow, &rRow, LVIR_BOUNDS);
    // Nothing is shown when the column's start lies outside the client area.
    if (nOffset + rRow.left < 0 || nOffset + rRow.left > rClient.right)
        return;
    r.right = std::min<LONG>(r.left + GetColumnWidth(m_nInPlaceColumn) - 3, rClient.right);
    // The rectangle is five rows taller, to hold the drop-down.
    r.bottom += 5 * rRow.Height();
    if (m_nInPlaceColumn < GetColumnCount() - 1) {
        SetColumnWidth(m_nInPlaceColumn, GetColumnWidth(m_nInPlaceColumn) + 20);
        SetColumnWidth(m_nInPlaceColumn + 1, LVSCW_AUTOSIZE_USEHEADER);
    }
    auto* pCombo = new CAppCtrlCombo;
    pCombo->SetIsEditInPlace(TRUE);
    if (!pCombo->Create(0x50800803, r, this, ID_COMBO_INPLACE)) {
        delete pCombo;
        return;
    }
    pCombo->FillInPlaceCombo(entries, nSelection);
    pCombo->SetWindowPos(nullptr, 0, 0, GetColumnWidth(m_nInPlaceColumn), rRow.Height() + 6, SWP_NOMOVE | SWP_NOZORDER);
    pCombo->SetFocus();
}

void CAppCtrlList::ShowAddressEdit(CByteArray& bytes, int nParts, char cSeparator, CString strFormat, int nMaxPartValue)
{
    CRect r;
    if (!InPlaceRect(r, 5))
        return;
    // Allows 25 pixels per part, with at least one part.
    r.right = r.left + 25 * std::max(1, nParts);
    if (m_nInPlaceColumn < GetColumnCount() - 1) {
        SetColumnWidth(m_nInPlaceColumn, r.Width());
        SetColumnWidth(m_nInPlaceColumn + 1, LVSCW_AUTOSIZE_USEHEADER);
    }
    auto* pAddress = new CAppMaskAddrCtl(static_cast<UINT>(std::max(1, nParts)), cSeparator, strFormat,
                                         static_cast<UINT>(std::max(0, nMaxPartValue)));
    pAddress->SetIsEditInPlace(TRUE);
    if (!pAddress->Create(0x50800080, r, this, ID_ADDRESS_INPLACE)) {
        delete pAddress;
        return;
    }
    pAddress->SetFont(GetFont(), TRUE);
    pAddress->SetPosForEditZone();
    pAddress->SetData(bytes);
    // The same bytes serve as both the data and its default.
    pAddress->SetDefaultData(bytes);
    pAddress->SetFocus();
}

int CAppCtrlList::EndCurrentEdit(CString strValue)
{
    m_strInPlaceValue = strValue;
    m_changeType = CAppLnkWnd::EN_OPERATION_END_EDIT;
    // Text is kept in m_strInPlaceValue for the link to read. A missing link or a link answer of 0
    // returns 0, and the editor then stays open.
    if (m_pLink == nullptr || m_pLink->OnChange(m_nCtrlId) == 0)
        return 0;
    if (m_nInPlaceColumn >= 0 && m_nInPlaceColumn < GetColumnCount())
        SetColumnWidth(m_nInPlaceColumn, LVSCW_AUTOSIZE_USEHEADER);
    return 1;
}

bool CAppCtrlList::EnsureColumnVisible(int nColumn, bool bPartialOK)
{
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    CRect rColumn;
    if (pHeader == nullptr || !pHeader->GetItemRect(nColumn, &rColumn))
        return true;
    CRect rClient;
    GetClientRect(&rClient);
    // With bPartialOK, any overlap with the client area is enough.
    if (bPartialOK && rColumn.right > rClient.left && rColumn.left < rClient.right)
        return true;
    // Scrolls left to the column start when the column is too wide or begins off the left edge.
    // Otherwise scrolls right just enough: with a client area of 0–200 and a column at 150–260, it
    // scrolls by 60.
    if (rColumn.Width() > rClient.Width() || rColumn.left < rClient.left)
        Scroll(CSize(rColumn.left - rClient.left, 0));
    else if (rColumn.right > rClient.right)
        Scroll(CSize(rColumn.right - rClient.right, 0));
    return true;
}

CWnd* CAppCtrlList::GetInPlaceEditor() const
{
    // Returns the first in-place editor child found among the edit, combo and address ids, or
    // nullptr.
    for (UINT nId : {static_cast<UINT>(ID_EDIT_INPLACE), static_cast<UINT>(ID_COMBO_INPLACE),
                     static_cast<UINT>(ID_ADDRESS_INPLACE)})
        if (CWnd* pWnd = GetDlgItem(static_cast<int>(nId)))
            return pWnd;
    return nullptr;
}
