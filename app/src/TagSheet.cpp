/*
 * Shows the item properties page for the selected row of an item list, in a modal property sheet
 * that adds Previous and Next buttons to OK, Cancel and Help. Pressing Previous or Next checks the
 * page, saves the sheet's rectangle and active page, and ends the dialog with that button's ID.
 * `RunItemPropertiesSheet` then builds a fresh sheet for the neighbouring row and hands it the
 * saved placement. This repeats until OK, Cancel or a row without an item. Help, by button or F1,
 * opens the "Item Properties" help topic.
 */
#include "TagSheet.h"

#include "ConsoleApp.h"
#include "DocTag.h"
#include "ItemDialogResources.h"
#include "ItemPageModel.h"
#include "ListViewTag.h"
#include "PageTagGen.h"
#include "TagDatabase.h"

#include <QWidget>

#include <algorithm>
#include <cstdlib>
#include <vector>

CTagSheet::CTagSheet(UINT nIdCaption, CWnd* pParent, UINT nSelectPage)
    : CPropertySheet(LoadItemDialogString(nIdCaption), pParent, nSelectPage)
{
    // Removes the Apply button and shows a Help button.
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
}

BOOL CTagSheet::AddPage(CPropertyPage* pPage)
{
    // A null page is refused here rather than passed on to the base sheet.
    if (!pPage) return FALSE;
    CPropertySheet::AddPage(pPage);
    return TRUE;
}

INT_PTR CTagSheet::DoModal()
{
    // The item dialog templates must be loaded before the base sheet builds its pages.
    LoadItemDialogTemplates();
    return CPropertySheet::DoModal();
}

BOOL CTagSheet::OnInitDialog()
{
    const BOOL bResult = CPropertySheet::OnInitDialog();
    if (CWnd* pHelp = GetDlgItem(IDHELP)) pHelp->EnableWindow(TRUE);
    // Placed once shown, when its frame is known.
    if (m_bPositionValid) PostMessage(PlaceMessage());
    // A saved page index outside the current page count is ignored, so the first page stays
    // active.
    if (m_nSavedPage >= 0 && m_nSavedPage < GetPageCount()) SetActivePage(m_nSavedPage);
    // Runs last, once the standard buttons exist, because their positions and font are copied.
    CreateButtons();
    return bResult;
}

UINT CTagSheet::PlaceMessage()
{
    // Registered once and kept, so every call returns the same identifier.
    static const UINT s_nMessage = RegisterWindowMessage("TarvicTagSheetPlace");
    return s_nMessage;
}

BOOL CTagSheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == PlaceMessage()) {
        // The same left and bottom edges as the sheet before, with this one's size (frame included).
        CRect rc;
        GetWindowRect(&rc);
        // Example: a saved left of 100 and bottom of 500 with a height of 300 moves the top-left
        // corner to (100, 200), so the bottom edge stays at 500 even when the new sheet's height
        // differs.
        m_hWnd->move(m_rcSaved.left, m_rcSaved.bottom - rc.Height());
        *pResult = 0;
        return TRUE;
    }
    return CPropertySheet::OnWndMsg(message, wParam, lParam, pResult);
}

void CTagSheet::CreateButtons()
{
    m_pButtons[0] = GetDlgItem(IDOK);
    m_pButtons[1] = GetDlgItem(IDCANCEL);
    m_pButtons[2] = GetDlgItem(IDHELP);
    // Without all three standard buttons, Previous and Next are never made and `m_bButtonsCreated`
    // stays FALSE.
    if (!m_pButtons[0] || !m_pButtons[1] || !m_pButtons[2]) return;
    CRect rcClient, rcHelp;
    GetClientRect(&rcClient);
    m_pButtons[2]->GetWindowRect(&rcHelp);
    ScreenToClient(&rcHelp);
    // The margin of the button row at the sheet's right edge (our Help is not the rightmost button).
    int nRight = 0;
    for (int i = 0; i < 3; ++i) {
        CRect rc;
        m_pButtons[i]->GetWindowRect(&rc);
        ScreenToClient(&rc);
        nRight = std::max(nRight, static_cast<int>(rc.right));
    }
    // Example: a client right of 400 and a rightmost button ending at 390 give a margin of 10.
    // Previous then spans left+10 to left+84, and Next starts 10 further on.
    const int nMargin = rcClient.right - nRight;
    // Copies the style of OK without the default flag, so Enter still goes to OK.
    const DWORD dwStyle = (static_cast<DWORD>(m_pButtons[0]->GetStyle()) & ~BS_DEFPUSHBUTTON) | WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    CRect rcPrevious(rcClient.left + nMargin, rcHelp.top, rcClient.left + nMargin + 74, rcHelp.bottom);
    CRect rcNext(rcPrevious.right + nMargin, rcHelp.top, rcPrevious.right + nMargin + 74, rcHelp.bottom);
    m_buttonPrevious.Create(LoadItemDialogString(IDS_SHEET_PREVIOUS), dwStyle, rcPrevious, this, ID_PREVIOUS);
    m_buttonNext.Create(LoadItemDialogString(IDS_SHEET_NEXT), dwStyle, rcNext, this, ID_NEXT);
    m_buttonPrevious.SetFont(m_pButtons[0]->GetFont());
    m_buttonNext.SetFont(m_pButtons[0]->GetFont());
    m_pButtons[3] = &m_buttonPrevious;
    m_pButtons[4] = &m_buttonNext;
    m_bButtonsCreated = TRUE;
    m_pButtons[0]->SetWindowText(LoadItemDialogString(IDS_SHEET_OK));
    m_pButtons[1]->SetWindowText(LoadItemDialogString(IDS_SHEET_CANCEL));
    m_pButtons[2]->SetWindowText(LoadItemDialogString(IDS_SHEET_HELP));
    // Each button as wide as its text in the language shown, the standard ones in their order.
    std::vector<CWnd*> right = {m_pButtons[0], m_pButtons[1], m_pButtons[2]};
    std::sort(right.begin(), right.end(), [](CWnd* a, CWnd* b) { return a->m_hWnd->x() < b->m_hWnd->x(); });
    // The gap between the two leftmost standard buttons is reused for the row, but never less than
    // 4 pixels.
    const int nGap = right[1]->m_hWnd->x() - (right[0]->m_hWnd->x() + right[0]->m_hWnd->width());
    FitButtonRow({&m_buttonPrevious, &m_buttonNext}, right, std::max(nGap, 4));
    // With no neighbour row in either direction both buttons are hidden; otherwise each one is
    // enabled only if its direction has a row.
    if (!m_bNextPossible && !m_bPreviousPossible) {
        m_buttonPrevious.ShowWindow(SW_HIDE);
        m_buttonNext.ShowWindow(SW_HIDE);
    } else {
        m_buttonPrevious.EnableWindow(m_bPreviousPossible);
        m_buttonNext.EnableWindow(m_bNextPossible);
    }
}

BOOL CTagSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        const UINT nId = LOWORD(wParam);
        if (nId == ID_PREVIOUS || nId == ID_NEXT) {
            CPropertyPage* pPage = GetActivePage();
            // A page that refuses to lose focus keeps the sheet open and saves nothing.
            if (pPage && !pPage->OnKillActive()) return TRUE;
            GetWindowRect(&m_rcSaved);
            m_bPositionValid = TRUE;
            m_nSavedPage = GetActiveIndex();
            // The button ID becomes the result of `DoModal`, which tells the caller which way to
            // move.
            EndDialog(static_cast<int>(nId));
            return TRUE;
        }
        if (nId == IDHELP) {
            if (CConsoleApp* pApp = AfxGetConsoleApp()) pApp->ShowHelpTopic("Item Properties");
            return TRUE;
        }
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

int RunItemPropertiesSheet(CListViewTag& view)
{
    auto* pDoc = dynamic_cast<CDocTag*>(view.GetDocument());
    // Without a document, the database is null and no document is marked modified.
    return RunItemPropertiesSheet(view.GetListCtrl(), pDoc ? pDoc->GetTagDatabase() : nullptr, view.GetEquipment(),
                                  pDoc, &view);
}

int RunItemPropertiesSheet(CListCtrl& list, CTagDatabase* pDb, CTagEquipment* pEquipment, CDocTag* pDoc, CWnd* pParent)
{
    int nRow = list.GetNextItem(-1, LVNI_SELECTED);
    CRect rcSaved;
    BOOL bPositionValid = FALSE, bChanged = FALSE;
    int nPage = 0;
    while (nRow >= 0 && nRow < list.GetItemCount()) {
        // Only the current row is left selected and focused, so the list follows the sheet.
        for (int r = 0; r < list.GetItemCount(); ++r)
            list.SetItemState(r, r == nRow ? LVIS_SELECTED | LVIS_FOCUSED : 0, LVIS_SELECTED | LVIS_FOCUSED);
        list.EnsureVisible(nRow, FALSE);
        // Each row's data holds the `CTagItem` it shows; a row without one ends the loop.
        auto* pItem = reinterpret_cast<CTagItem*>(list.GetItemData(nRow));
        if (!pItem) break;
        CTagSheet sheet(IDS_ITEM_SHEET_CAPTION, pParent);
        CPageTagGen page;
        sheet.m_rcSaved = rcSaved;
        sheet.m_bPositionValid = bPositionValid;
        sheet.m_nSavedPage = nPage;
        sheet.m_bNextPossible = nRow + 1 < list.GetItemCount();
        sheet.m_bPreviousPossible = nRow > 0;
        page.m_pItem = pItem;
        // Column 2 holds the decimal block offset and column 1 the data type text.
        page.m_nBlockOffset = static_cast<UINT>(std::strtoul(list.GetItemText(nRow, 2).GetString(), nullptr, 10));
        page.m_strDataType = list.GetItemText(nRow, 1);
        page.m_pDb = pDb;
        page.m_pTopics = pEquipment ? &pEquipment->m_topics : nullptr;
        sheet.AddPage(&page);
        const int nResult = static_cast<int>(sheet.DoModal());
        // Cancel or any other result ends the loop without counting this row; changes from earlier
        // rows still count.
        if (nResult != IDOK && nResult != CTagSheet::ID_PREVIOUS && nResult != CTagSheet::ID_NEXT) break;
        // Any close by OK, Previous or Next counts as a change, even with no edit.
        bChanged = TRUE;
        if (pDoc) pDoc->SetTagModified();
        list.SetItemText(nRow, 0, ItemName(*pItem));
        list.Update(nRow);
        rcSaved = sheet.m_rcSaved;
        bPositionValid = sheet.m_bPositionValid;
        nPage = sheet.m_nSavedPage;
        if (nResult == IDOK) break;
        // This cannot leave the list, because Next is enabled only when row+1 is less than the
        // count and Previous only above row 0.
        nRow += nResult == CTagSheet::ID_PREVIOUS ? -1 : 1;
    }
    // Returns IDOK if at least one sheet was closed by OK, Previous or Next.
    return bChanged ? IDOK : IDCANCEL;
}

BOOL CTagSheet::PreTranslateMessage(MSG* pMsg)
{
    // F1 asks for the same help as the Help button.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
        // Sent as a Help button click, so it takes the same path through `OnCommand`.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
        return TRUE;
    }
    return CPropertySheet::PreTranslateMessage(pMsg);
}
