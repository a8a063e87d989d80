/*
 * Runs a property sheet whose stock buttons are replaced by its own row, Previous and Next on the
 * left and OK, Cancel and Help on the right. It closes only once its pages and an optional exit
 * rule accept. Enable calls record each button's state, and OnInitDialog applies those states when
 * it calls InitButton to build the row; LockButton and UnLockButton, driven by the wmOnError
 * message, gray the row without losing them. DoModal keeps a stack of running sheets so that a
 * nested sheet is placed from its parent. After each run it resets the button pointers and deletes
 * every page, so pages must be added again before the next run.
 */
#include "vantor/AppSheet.h"

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppDebug.h"
#include "vantor/AppException.h"
#include "vantor/AppLnkWnd.h"
#include "vantor/AppPage.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/VantorResource.h"

#include <QWidget>

#include <vector>

IMPLEMENT_CTRL_DYNCREATE(CAppSheet, CAppWndClasses::classCWnd)
IMPLEMENT_REGISTER_CLASS(CAppSheet, "")

int CAppSheet::m_bIsMultiLineMode = 0;
// Starts at 1, so a sheet can be cancelled unless the flag is cleared before that sheet is
// constructed.
int CAppSheet::m_bPostEnableCancel = 1;

namespace {
// Sheets in their modal loop, innermost last: a sheet opened meanwhile is
// placed from the innermost one.
std::vector<CAppSheet*>& RunningSheets()
{
    // Built on first use and shared by all sheets; only DoModal changes it.
    static std::vector<CAppSheet*> s_sheets;
    return s_sheets;
}
} // namespace

void CAppSheet::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppSheet");
}

// The button pointers start at the sheet's own button members, so they are never null; InitButton
// later points m_pOk and m_pCancel at the stock dialog buttons instead.
CAppSheet::CAppSheet(int)
    : m_bCancelEnabled(m_bPostEnableCancel), m_pHelp(&m_btnHelp), m_pCancel(&m_btnCancel), m_pOk(&m_btnOk),
      m_pPrevious(&m_btnPrevious), m_pNext(&m_btnNext)
{
    // DisableCancel acts on the next sheet made, once.
    m_bPostEnableCancel = 1;
}

CAppSheet::~CAppSheet()
{
    // Pages still attached are deleted here, as in DoModal: the sheet owns every page added to it.
    RemoveAll();
    m_pRuleExit = nullptr;
}

INT_PTR CAppSheet::DoModal()
{
    // No Apply button; PSH_HASHELP asks for the stock Help button, which InitButton hides and
    // replaces with its own.
    m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    // A parent given by the caller is kept; only a sheet without one is parented to the innermost
    // running sheet.
    if (m_pParentWnd == nullptr && !RunningSheets().empty())
        m_pParentWnd = RunningSheets().back();
    RunningSheets().push_back(this);
    INT_PTR nResult = -1;
    // Any exception from the modal loop counts as a cancel, so the stack entry below is still
    // removed and the sheet still reset.
    try {
        nResult = CPropertySheet::DoModal();
    } catch (...) {
        nResult = EN_RESULT_CANCEL;
    }
    // Erases by value, so the entry goes even when sheets do not finish in reverse order.
    std::erase(RunningSheets(), this);
    // The buttons went with the window: until InitButton runs again the Enable calls only record
    // state, and the pointers return to the members as the constructor set them.
    m_bButtonsCreated = FALSE;
    m_pHelp = &m_btnHelp;
    m_pCancel = &m_btnCancel;
    m_pOk = &m_btnOk;
    m_pPrevious = &m_btnPrevious;
    m_pNext = &m_btnNext;
    // Pages and link indexes do not survive a run; a sheet shown again must be refilled.
    RemoveAll();
    return nResult;
}

void CAppSheet::AddAppPage(CAppPage* pPage, UINT nLnkIndex)
{
    // Link indexes are kept by position, so m_linkIndexes[i] belongs to page i only while pages
    // are added through this method, in order.
    m_linkIndexes.push_back(nLnkIndex);
    AddPage(pPage);
}

CAppPage* CAppSheet::GetAppPage(int nIndex)
{
    // -1 stands for the active page; an index out of range, or a page that is not a CAppPage,
    // gives nullptr.
    if (nIndex == -1)
        nIndex = GetActiveIndex();
    if (nIndex < 0 || nIndex >= GetPageCount())
        return nullptr;
    return dynamic_cast<CAppPage*>(GetPage(nIndex));
}

UINT CAppSheet::GetLnkIndex(int nIndex)
{
    if (nIndex == -1)
        nIndex = GetActiveIndex();
    // 0 is returned for an index beyond the recorded links, for example a page added with AddPage
    // directly.
    if (nIndex < 0 || static_cast<size_t>(nIndex) >= m_linkIndexes.size())
        return 0;
    return m_linkIndexes[static_cast<size_t>(nIndex)];
}

void CAppSheet::SetName(CString strName)
{
    m_strName = strName;
    SetTitle(strName);
}

void CAppSheet::EnableNext(BOOL bEnable)
{
    m_bNextEnabled = bEnable;
    // The state is kept even while the buttons are missing or locked, and UnLockButton applies it
    // later.
    if (m_bButtonsCreated && !m_bLocked)
        m_pNext->EnableWindow(bEnable);
}

void CAppSheet::EnablePrevious(BOOL bEnable)
{
    m_bPreviousEnabled = bEnable;
    if (m_bButtonsCreated && !m_bLocked)
        m_pPrevious->EnableWindow(bEnable);
}

void CAppSheet::EnableOk(BOOL bEnable)
{
    m_bOkEnabled = bEnable;
    if (m_bButtonsCreated && !m_bLocked)
        m_pOk->EnableWindow(bEnable);
}

void CAppSheet::EnableHelp(BOOL bEnable)
{
    m_bHelpEnabled = bEnable;
    // Help ignores the lock, since LockButton never grays it.
    if (m_bButtonsCreated)
        m_pHelp->EnableWindow(bEnable);
}

void CAppSheet::SetRuleExit(CAppRuleCheckParam* pRule)
{
    m_pRuleExit = pRule;
}

void CAppSheet::SetCurrentPageNumber(UINT nPage)
{
    m_nCurrentPage = nPage;
    // EndDialog sets both the number and the name from the active page; this sets only the number
    // and empties the name.
    m_strCurrentPage.Empty();
}

void CAppSheet::LockButton()
{
    // Only Next, Previous and OK are grayed; Cancel and Help stay usable, and the recorded states
    // are untouched so UnLockButton can restore them.
    m_bLocked = TRUE;
    if (m_bButtonsCreated) {
        m_pNext->EnableWindow(FALSE);
        m_pPrevious->EnableWindow(FALSE);
        m_pOk->EnableWindow(FALSE);
    }
}

void CAppSheet::UnLockButton()
{
    m_bLocked = FALSE;
    if (m_bButtonsCreated) {
        m_pNext->EnableWindow(m_bNextEnabled);
        m_pPrevious->EnableWindow(m_bPreviousEnabled);
        m_pOk->EnableWindow(m_bOkEnabled);
    }
}

LRESULT CAppSheet::OnError(WPARAM wParam, LPARAM)
{
    // wParam 1 locks the row; any other value unlocks it.
    if (wParam == 1)
        LockButton();
    else
        UnLockButton();
    return 0;
}

void CAppSheet::RemoveAll()
{
    m_linkIndexes.clear();
    // The count is taken first and page 0 is removed on each pass, since removing shifts the rest
    // down: three pages take three passes, each deleting the current first page.
    const int nCount = GetPageCount();
    for (int i = 0; i < nCount; ++i) {
        CPropertyPage* pPage = GetPage(0);
        RemovePage(0);
        delete pPage;
    }
}

void CAppSheet::EndDialog(int nResult)
{
    // A cancel skips every check: it is refused only when Cancel is disabled, and pages are told
    // through OnCancelPage unless the sheet is read-only.
    if (nResult == EN_RESULT_CANCEL) {
        if (!m_bCancelEnabled)
            return;
        if (!m_bReadOnly) {
            for (int i = 0; i < GetPageCount(); ++i) {
                if (CAppPage* pPage = GetAppPage(i))
                    pPage->OnCancelPage();
            }
        }
        CPropertySheet::EndDialog(nResult);
        return;
    }
    CAppPage* pActive = GetAppPage(-1);
    if (m_hWnd != nullptr) {
        // Window position and active page are recorded before any check, so they are kept even
        // when a page or the exit rule refuses the close; the next OnInitDialog reopens the sheet
        // at this position.
        GetWindowRect(&m_rcSaved);
        m_bPositionSaved = TRUE;
    }
    if (pActive != nullptr) {
        m_strCurrentPage = pActive->GetName();
        m_nCurrentPage = static_cast<UINT>(GetActiveIndex());
    }
    // Controls are read into their data before the pages judge it.
    UpdateData(TRUE);
    // The active page's OnExit can refuse the close, leaving the sheet open on that page.
    if (pActive != nullptr && !pActive->OnExit())
        return;
    // Pages that must be visited are shown and left before the sheet closes.
    if (!m_bReadOnly) {
        for (int i = 0; i < GetPageCount(); ++i) {
            CAppPage* pPage = GetAppPage(i);
            if (pPage == nullptr || pPage == pActive || !pPage->IsWaitActive())
                continue;
            // The page is made active first so its OnExit runs as if it were being left; a refusal
            // leaves the sheet showing that page.
            SetActivePage(i);
            if (!pPage->OnExit())
                return;
        }
    }
    // The exit rule is the last check, made after every page has accepted.
    if (m_pRuleExit != nullptr && !m_pRuleExit->IsValid())
        return;
    CPropertySheet::EndDialog(nResult);
    m_bButtonsCreated = FALSE;
}

BOOL CAppSheet::InitButton()
{
    // Stock buttons are measured in the sheet's client coordinates. The lowest of them gives the
    // size, top, font and style for the whole row, and its distance to the right edge gives the
    // gap.
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    ScreenToClient(&rcWindow);
    const int nLeft = rcWindow.left;
    int nRight = rcWindow.right;

    int nGap = 0;
    int nWidth = 0;
    int nHeight = 0;
    int nTop = 0;
    // This starts below any real coordinate, so the first stock button found always sets the
    // template. Later buttons replace it only when strictly lower, so on a tie the earlier one in
    // the list wins.
    int nLowest = -0x7FFFFFFF;
    CFont* pFont = nullptr;
    DWORD dwStyle = 0;
    bool bFound = false;
    for (UINT nID : {static_cast<UINT>(IDCANCEL), ID_WIZNEXT, ID_WIZBACK, ID_WIZFINISH, static_cast<UINT>(IDOK),
                     IDHELP}) {
        CWnd* pButton = GetDlgItem(static_cast<int>(nID));
        if (pButton == nullptr)
            continue;
        CRect rc;
        pButton->GetWindowRect(&rc);
        ScreenToClient(&rc);
        if (rc.bottom > nLowest) {
            nLowest = rc.bottom;
            nGap = nRight - rc.right;
            nWidth = rc.Width();
            nHeight = rc.Height();
            nTop = rc.top;
            pFont = pButton->GetFont();
            // The default style is stripped so the created buttons are plain; only OK gets it back
            // below.
            dwStyle = pButton->GetStyle() & ~static_cast<DWORD>(BS_DEFPUSHBUTTON);
            bFound = true;
        }
        // OK and Cancel are kept and moved; every other stock button is hidden and disabled.
        if (nID == static_cast<UINT>(IDOK)) {
            m_pOk = pButton;
        } else if (nID == static_cast<UINT>(IDCANCEL)) {
            m_pCancel = pButton;
        } else {
            pButton->ShowWindow(SW_HIDE);
            pButton->EnableWindow(FALSE);
        }
    }
    // Without any stock button there is nothing to measure and no row is built, so
    // m_bButtonsCreated stays FALSE.
    if (!bFound)
        return FALSE;
    // Two buttons on the left and three on the right must fit side by side.
    const int nNeeded = 6 * nGap + 5 * nWidth;
    // With a gap of 7 and a width of 75 the row needs 6 * 7 + 5 * 75 = 417; a sheet 400 wide grows
    // by 17, and so does its tab control.
    if (nRight - nLeft < nNeeded) {
        const int nGrow = nNeeded - (nRight - nLeft);
        m_hWnd->resize(m_hWnd->width() + nGrow, m_hWnd->height());
        if (CTabCtrl* pTab = GetTabControl())
            pTab->m_hWnd->resize(pTab->m_hWnd->width() + nGrow, pTab->m_hWnd->height());
        nRight += nGrow;
    }
    dwStyle |= WS_CHILD | WS_VISIBLE;
    auto place = [&](CButton& button, UINT nID, int x) {
        button.Create("", dwStyle, CRect(x, nTop, x + nWidth, nTop + nHeight), this, nID);
        if (pFont != nullptr)
            button.SetFont(pFont);
    };
    // Slots are counted from the right edge, each nGap + nWidth wide: Help takes the first, Cancel
    // the second and OK the third.
    place(m_btnHelp, IDC_HELP_BUTTON, nRight - (nGap + nWidth));
    m_pHelp = &m_btnHelp;
    m_pHelp->EnableWindow(m_bHelpEnabled);
    // With Cancel disabled, the active page's CancelToClose is called as soon as the row exists.
    if (!m_bCancelEnabled) {
        if (CPropertyPage* pActive = GetActivePage())
            pActive->CancelToClose();
    }
    m_pCancel->MoveWindow(nRight - 2 * (nGap + nWidth), nTop, nWidth, nHeight);
    m_pOk->ModifyStyle(0, BS_DEFPUSHBUTTON);
    m_pOk->MoveWindow(nRight - 3 * (nGap + nWidth), nTop, nWidth, nHeight);
    m_pOk->EnableWindow(m_bOkEnabled);
    // Previous and Next take the first two slots from the left edge.
    place(m_btnPrevious, IDC_PREVIOUS, nLeft + nGap);
    place(m_btnNext, IDC_NEXT, nLeft + nGap + (nWidth + nGap));
    m_pPrevious = &m_btnPrevious;
    m_pNext = &m_btnNext;
    // With both disabled the pair is hidden rather than grayed; a later Enable call changes only
    // its enabled state, not its visibility.
    if (!m_bNextEnabled && !m_bPreviousEnabled) {
        m_pPrevious->ShowWindow(SW_HIDE);
        m_pNext->ShowWindow(SW_HIDE);
    }
    m_pOk->SetWindowText(VantorLoadString(IDS_APP_OK));
    m_pCancel->SetWindowText(VantorLoadString(IDS_APP_CANCEL));
    // A custom help text set beforehand replaces the default label.
    m_pHelp->SetWindowText(m_strHelpText.IsEmpty() ? VantorLoadString(IDS_APP_HELP) : m_strHelpText);
    m_pPrevious->SetWindowText(VantorLoadString(IDS_APP_PREVIOUS));
    m_pNext->SetWindowText(VantorLoadString(IDS_APP_NEXT));
    // Close mode shows a single Close button in Cancel's slot: OK takes the Close label, loses the
    // default style and moves there.
    if (m_bCloseMode) {
        m_pCancel->ShowWindow(SW_HIDE);
        m_pOk->SetWindowText(VantorLoadString(IDS_APP_CLOSE));
        m_pOk->ModifyStyle(BS_DEFPUSHBUTTON, 0);
        m_pOk->MoveWindow(nRight - 2 * (nGap + nWidth), nTop, nWidth, nHeight);
    }
    // Each button as wide as its text in the language shown.
    std::vector<CWnd*> right;
    // The right group, in order, is OK (unless in close mode), then the Cancel or Close button,
    // then Help.
    if (!m_bCloseMode)
        right.push_back(m_pOk);
    right.push_back(m_bCloseMode ? m_pOk : m_pCancel);
    right.push_back(m_pHelp);
    FitButtonRow({m_pPrevious, m_pNext}, right, nGap);
    m_bButtonsCreated = TRUE;
    // UnLockButton applies the recorded enabled states and also clears the lock, so a lock taken
    // before the row existed does not carry over.
    UnLockButton();
    return TRUE;
}

void CAppSheet::MoveBottomLeft(int nLeft, int nBottom)
{
    // Window rectangles include the frame; moving places the client area.
    // Before the first showing there is no frame yet: the parent's tells its size.
    CWnd* pFramed = m_hWnd->isVisible() || m_pParentSheet == nullptr ? static_cast<CWnd*>(this) : m_pParentSheet;
    CRect rcFrame;
    pFramed->GetWindowRect(&rcFrame);
    const QRect rcFramedClient = pFramed->m_hWnd->geometry();
    // Example: frame at (100, 50), client at (108, 80), frame 438 high and client 400 high give dx
    // 8, dy 30 and dh 38; for nLeft 200 and nBottom 700 the client goes to (208, 292), so the
    // frame spans 262 to 700.
    const int dx = rcFramedClient.x() - rcFrame.left;
    const int dy = rcFramedClient.y() - rcFrame.top;
    const int dh = rcFrame.Height() - rcFramedClient.height();
    const QRect rcClient = m_hWnd->geometry();
    MoveWindow(nLeft + dx, nBottom - (rcClient.height() + dh) + dy, rcClient.width(), rcClient.height());
}

BOOL CAppSheet::OnInitDialog()
{
    try {
        // An unnamed sheet is logged and given a default title rather than failing.
        if (m_strName.IsEmpty()) {
            CAppDebug::GetLogger()->Info(__FILE__, __LINE__);
            CAppDebug::GetLogger()->Trace("Sheet name error");
            SetName("Properties");
        }
        CPropertySheet::OnInitDialog();
        SetWindowText(m_strName);
        ModifyStyleEx(WS_EX_CONTEXTHELP, 0);
        if (!m_bCancelEnabled) {
            // No close box: the window's system menu goes.
            ModifyStyle(WS_SYSMENU, 0);
            m_hWnd->setWindowFlag(Qt::WindowCloseButtonHint, false);
            m_hWnd->setWindowFlag(Qt::WindowSystemMenuHint, false);
        }
        m_pParentSheet = nullptr;
        // A parent window whose runtime class derives from CAppSheet counts as the parent sheet;
        // otherwise the parent given to DoModal is tried, which includes the one taken from
        // RunningSheets.
        if (CWnd* pParent = GetParent()) {
            auto* pObject = dynamic_cast<CObject*>(pParent);
            if (pObject != nullptr && CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppSheet), pObject) != nullptr)
                m_pParentSheet = dynamic_cast<CAppSheet*>(pParent);
        }
        if (m_pParentSheet == nullptr && m_pParentWnd != nullptr)
            m_pParentSheet = dynamic_cast<CAppSheet*>(m_pParentWnd);
        InitButton();
        // Tabs stay on one line unless m_bIsMultiLineMode is set; a missing tab control is thrown
        // and ends the dialog below.
        if (m_bIsMultiLineMode == 0) {
            CTabCtrl* pTab = GetTabControl();
            if (pTab == nullptr)
                throw CAppException(__FILE__, __LINE__, "Bad pointer");
            pTab->ModifyStyle(TCS_MULTILINE, 0);
        }
        // A position saved by an earlier close wins; otherwise the sheet cascades from its parent
        // sheet, shifted by m_nShift both right and down.
        if (m_bPositionSaved) {
            MoveBottomLeft(m_rcSaved.left, m_rcSaved.bottom);
        } else if (m_pParentSheet != nullptr && m_pParentSheet->m_hWnd != nullptr) {
            CRect rcParent;
            m_pParentSheet->GetWindowRect(&rcParent);
            const int nShift = static_cast<int>(m_nShift);
            MoveBottomLeft(rcParent.left + nShift, rcParent.bottom + nShift);
        }
    } catch (...) {
        // Any failure during setup ends the sheet as a cancel; TRUE is returned either way.
        EndDialog(EN_RESULT_CANCEL);
    }
    return TRUE;
}

void CAppSheet::OnClickHelp()
{
    // Help goes to the active page's link window; without an active CAppPage or a link, nothing
    // happens.
    CAppPage* pPage = GetAppPage(-1);
    if (pPage != nullptr && pPage->GetLink() != nullptr)
        pPage->GetLink()->OnClickHelp(TRUE);
}

BOOL CAppSheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only button clicks are taken over. The second OK and Cancel ids act like IDOK and IDCANCEL,
    // and every other command goes to the base class.
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_NEXT: OnClickNext(); return TRUE;
        case IDC_PREVIOUS: OnClickPrevious(); return TRUE;
        case IDOK:
        case IDC_OK2: OnClickOK(); return TRUE;
        case IDC_CANCEL2:
        case IDCANCEL: OnClickCancel(); return TRUE;
        case IDC_HELP_BUTTON: OnClickHelp(); return TRUE;
        default: break;
        }
    }
    return CPropertySheet::OnCommand(wParam, lParam);
}

BOOL CAppSheet::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == wmOnError) {
        LRESULT r = OnError(wParam, lParam);
        if (pResult != nullptr)
            *pResult = r;
        return TRUE;
    }
    // Every system command is swallowed, and only a close acts, going through EndDialog as a
    // cancel, so a disabled Cancel also blocks the close box; the low four bits of wParam are
    // masked off because the system uses them.
    if (message == WM_SYSCOMMAND) {
        if ((wParam & 0xFFF0) == SC_CLOSE)
            EndDialog(EN_RESULT_CANCEL);
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    // F1 help requests reach the same handler as the Help button.
    if (message == WM_HELP) {
        OnClickHelp();
        if (pResult != nullptr)
            *pResult = TRUE;
        return TRUE;
    }
    return CPropertySheet::OnWndMsg(message, wParam, lParam, pResult);
}
