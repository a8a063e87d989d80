/*
 * Property sheet that adds Previous and Next buttons beside the standard OK, Cancel and Help, so
 * node sheets can be stepped through one after another. Button clicks, F1, WM_HELP and the close
 * box arrive through OnCommand, OnWndMsg or PreTranslateMessage. Each is routed through
 * GuardedPageCall to OnHelp, OnNext, OnPrevious, OnOkButton or EndSheet. EndSheet records the
 * active tab. Unless cancelling, it also validates the page and stores the window rectangle in
 * m_rcWindow and m_bRectValid, which OnInitDialog of the next sheet reads back to open at the same
 * place and tab. CModuleSheet and CEDSSheet change only what OK does.
 */
#include "pages/NextPrevSheet.h"

#include "pages/HelpPage.h"
#include "pages/PageGeneralModule.h"
#include "pages/PagesResource.h"

#include "vantor/AppTools.h"

#include "platform/MessageBox.h"

#include <QWidget>

#include <algorithm>
#include <vector>

CNextPrevSheet::CNextPrevSheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(LoadPagesString(nIDCaption), pParentWnd, iSelectPage)
{
    InitHeader();
}

CNextPrevSheet::CNextPrevSheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(pszCaption, pParentWnd, iSelectPage)
{
    InitHeader();
}

void CNextPrevSheet::InitHeader()
{
    // The sheet has no Apply button and shows a Help button.
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
}

BOOL CNextPrevSheet::AddPage(CPropertyPage* pPage)
{
    // A null page returns FALSE without touching the sheet.
    if (pPage == nullptr)
        return FALSE;
    pPage->m_psp.dwFlags |= 0x20; // the page has help
    CPropertySheet::AddPage(pPage);
    return TRUE;
}

void CNextPrevSheet::DisableNextPrevious()
{
    // Either button may not have been created yet, so each window handle is checked first.
    if (m_btnPrevious.m_hWnd != nullptr)
        m_btnPrevious.EnableWindow(FALSE);
    if (m_btnNext.m_hWnd != nullptr)
        m_btnNext.EnableWindow(FALSE);
}

CRect CNextPrevSheet::PlacedRect() const
{
    // The rectangle MoveWindow places (the layer's frame may add a border
    // around it that only exists once the window shows).
    CRect rc;
    GetClientRect(&rc);
    ClientToScreen(&rc);
    return rc;
}

BOOL CNextPrevSheet::OnInitDialog()
{
    // The base runs first so the pages and standard buttons exist before they are moved, activated
    // or looked up.
    const BOOL bResult = CPropertySheet::OnInitDialog();
    GuardedPageCall("sheet initialisation", [&] {
        if (m_bRectValid) {
            // Bottom-aligned where the last sheet stood, with this sheet's size.
            const CRect rc = PlacedRect();
            // Keeps the last left and bottom edges: a last bottom of 600 and a height of 400 put
            // the top at 200.
            MoveWindow(m_rcWindow.left, m_rcWindow.bottom - rc.Height(), rc.Width(), rc.Height());
        }
        // A carried tab index is applied only when it names an existing page other than the one
        // already shown.
        if (m_nActivePage >= 0 && m_nActivePage < GetPageCount() && m_nActivePage != GetActiveIndex())
            SetActivePage(m_nActivePage);
        CreateNavigationButtons();
    });
    return bResult;
}

void CNextPrevSheet::CreateNavigationButtons()
{
    m_pBtnOK = GetDlgItem(IDOK);
    m_pBtnCancel = GetDlgItem(IDCANCEL);
    m_pBtnHelp = GetDlgItem(IDHELP);
    // Without all three standard buttons no navigation buttons are made, and m_bButtonsCreated is
    // not set here.
    if (m_pBtnOK == nullptr || m_pBtnCancel == nullptr || m_pBtnHelp == nullptr)
        return;
    CRect rcSheet;
    GetWindowRect(&rcSheet);
    ScreenToClient(&rcSheet);
    CRect rcHelp;
    m_pBtnHelp->GetWindowRect(&rcHelp);
    ScreenToClient(&rcHelp);
    // The margin to the right edge of the standard row (its rightmost button;
    // the framework here puts Help at the left of that row).
    int nRight = rcHelp.right;
    for (CWnd* pButton : {m_pBtnOK, m_pBtnCancel}) {
        CRect rc;
        pButton->GetWindowRect(&rc);
        ScreenToClient(&rc);
        nRight = std::max(nRight, static_cast<int>(rc.right));
    }
    // Mirrors the right margin on the left. A sheet right edge of 400 and a rightmost button edge
    // of 390 give 10, so Previous starts 10 from the left and Next one kButtonWidth plus 10
    // further.
    const int nMargin = rcSheet.right - nRight;
    // Copies the look of OK without its default-button flag, so neither new button becomes the
    // default button.
    const DWORD dwStyle = (m_pBtnOK->GetStyle() & ~static_cast<DWORD>(BS_DEFPUSHBUTTON)) | WS_CHILD | WS_VISIBLE;
    CButton* buttons[] = {&m_btnPrevious, &m_btnNext};
    const UINT ids[] = {ID_PREVIOUS, ID_NEXT};
    for (int i = 0; i < 2; ++i) {
        const int nLeft = rcSheet.left + nMargin + i * (kButtonWidth + nMargin);
        // Uses Help's top and bottom, so the new buttons sit on the same row.
        CRect rc(nLeft, rcHelp.top, nLeft + kButtonWidth, rcHelp.bottom);
        buttons[i]->Create("", dwStyle, rc, this, ids[i]);
        buttons[i]->SetFont(m_pBtnOK->GetFont());
    }
    // With neither direction available both buttons are hidden; with only one, the other stays
    // visible but disabled.
    if (!m_bHasNext && !m_bHasPrevious) {
        m_btnPrevious.ShowWindow(SW_HIDE);
        m_btnNext.ShowWindow(SW_HIDE);
    }
    m_btnNext.EnableWindow(m_bHasNext);
    m_btnPrevious.EnableWindow(m_bHasPrevious);
    m_pBtnHelp->EnableWindow(TRUE);
    m_pBtnOK->SetWindowText(LoadPagesString(IDS_PAGES_BUTTON_OK));
    m_pBtnCancel->SetWindowText(LoadPagesString(IDS_PAGES_BUTTON_CANCEL));
    m_pBtnHelp->SetWindowText(LoadPagesString(IDS_PAGES_BUTTON_HELP));
    m_btnPrevious.SetWindowText(LoadPagesString(IDS_PAGES_BUTTON_PREVIOUS));
    m_btnNext.SetWindowText(LoadPagesString(IDS_PAGES_BUTTON_NEXT));
    // Each button as wide as its text in the language shown, the standard ones in their order.
    std::vector<CWnd*> right = {m_pBtnHelp, m_pBtnOK, m_pBtnCancel};
    // Sorting by x position means the gap is measured between the two leftmost standard buttons,
    // whatever order the framework placed them in.
    std::sort(right.begin(), right.end(), [](CWnd* a, CWnd* b) { return a->m_hWnd->x() < b->m_hWnd->x(); });
    const int nGap = right[1]->m_hWnd->x() - (right[0]->m_hWnd->x() + right[0]->m_hWnd->width());
    // The gap is kept at 4 or more even if the buttons touch or overlap.
    FitButtonRow({&m_btnPrevious, &m_btnNext}, right, std::max(nGap, 4));
    m_bButtonsCreated = TRUE;
}

void CNextPrevSheet::OnHelp()
{
    // Only pages derived from CHelpPage can show help; other pages ignore the request.
    if (auto* pPage = dynamic_cast<CHelpPage*>(GetActivePage()))
        pPage->ShowHelp();
}

void CNextPrevSheet::OnNext()
{
    CPropertyPage* pPage = GetActivePage();
    // Data is checked here and again in EndSheet; a page whose data fails keeps the sheet open.
    if (pPage == nullptr || pPage->UpdateData(TRUE))
        EndSheet(EN_RESULT_NEXT);
}

void CNextPrevSheet::OnPrevious()
{
    CPropertyPage* pPage = GetActivePage();
    if (pPage == nullptr || pPage->UpdateData(TRUE))
        EndSheet(EN_RESULT_PREVIOUS);
}

void CNextPrevSheet::EndSheet(int nCode)
{
    // The tab index is stored on every path, including cancel, so the next sheet can open on that
    // tab.
    m_nActivePage = GetActiveIndex();
    CPropertyPage* pPage = GetActivePage();
    if (pPage != nullptr && nCode == EN_RESULT_CANCEL) {
        // Cancel skips validation of the page's data, so invalid input can still be dropped.
        if (auto* pHelpPage = dynamic_cast<CHelpPage*>(pPage))
            pHelpPage->StopOnCancel();
        CDialog::EndDialog(EN_RESULT_CANCEL);
        return;
    }
    if (pPage != nullptr) {
        // A page that rejects its data or refuses to be left keeps the sheet open.
        if (!pPage->UpdateData(TRUE) || !pPage->OnKillActive())
            return;
    }
    // Only results other than cancel record the rectangle the next sheet opens at.
    m_rcWindow = PlacedRect();
    m_bRectValid = TRUE;
    CDialog::EndDialog(nCode);
}

void CNextPrevSheet::OnOkButton()
{
    // The framework's OK: the active page may refuse, then the sheet ends.
    CPropertyPage* pPage = GetActivePage();
    // Only OnKillActive is asked here, and the window rectangle is not stored.
    if (pPage != nullptr && !pPage->OnKillActive())
        return;
    m_nActivePage = GetActiveIndex();
    CDialog::EndDialog(EN_RESULT_OK);
}

BOOL CNextPrevSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only button clicks are taken over; every other notification and any unknown button id go to
    // the base.
    if (HIWORD(wParam) == BN_CLICKED) {
        BOOL bHandled = TRUE;
        GuardedPageCall("property sheet", [&] {
            switch (LOWORD(wParam)) {
            case IDHELP: OnHelp(); break;
            case ID_NEXT: OnNext(); break;
            case ID_PREVIOUS: OnPrevious(); break;
            case IDCANCEL: EndSheet(EN_RESULT_CANCEL); break;
            case IDOK: OnOkButton(); break;
            default: bHandled = FALSE; break;
            }
        });
        if (bHandled)
            return TRUE;
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

BOOL CNextPrevSheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_HELP) {
        GuardedPageCall("property sheet help", [&] { OnHelp(); });
        if (pResult != nullptr)
            *pResult = TRUE;
        return TRUE;
    }
    // The low four bits of wParam are masked off before comparing with SC_CLOSE. Closing the
    // window then takes the same cancel path as the Cancel button, so RunSheet sees a cancel
    // result and restores the node.
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE) {
        GuardedPageCall("property sheet", [&] { EndSheet(EN_RESULT_CANCEL); });
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    return CPropertySheet::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CNextPrevSheet::PreTranslateMessage(MSG* pMsg)
{
    // F1 is handled here before the message is dispatched, and it is not passed on.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
        GuardedPageCall("property sheet help", [&] { OnHelp(); });
        return TRUE;
    }
    return CPropertySheet::PreTranslateMessage(pMsg);
}

void CModuleSheet::OnOkButton()
{
    // The slot chosen on the module's general page moves the module now.
    if (auto* pGeneral = dynamic_cast<CPageGeneralModule*>(GetPage(0)))
        pGeneral->ApplySlotChange();
    // The slot change is applied before the active page may refuse to be left, so it remains even
    // if the sheet then stays open.
    CPropertyPage* pPage = GetActivePage();
    if (pPage == nullptr || pPage->OnKillActive())
        EndSheet(EN_RESULT_OK);
}

void CEDSSheet::OnOkButton()
{
    // While a chassis is required, OK shows a notice and switches to tab 1, where the device sheet
    // places the chassis page; the sheet stays open.
    if (m_bChassisRequired) {
        CAppTools::MessageBoxA(LoadPagesString(IDS_PAGES_CONFIGURE_CHASSIS), MB_OK | MB_ICONINFORMATION);
        SetActivePage(1);
        return;
    }
    EndSheet(EN_RESULT_OK);
}
