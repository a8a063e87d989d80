/*
 * Shows a modeless progress dialog that behaves like a modal one by disabling its owner while it
 * exists. The dialog template is built in code and registered once per module instance, before the
 * first Create. Callers set a value range and position. Each update converts them to a rounded
 * percent, pumps waiting messages so the dialog repaints and the Cancel button works, and shows
 * the percent in the bar and label. CheckCancelButton reads and clears the cancel flag. The owner
 * is re-enabled in each of the three places that could end the dialog.
 */
#include "vantor/AppDialog.h"
#include "platform/ui/TemplateSource.h"

#include "vantor/AppDebug.h"
#include "vantor/AppException.h"
#include "vantor/VantorResource.h"

#include <cstdint>

void CAppDlgProgress::RegisterTemplate()
{
    ST_DLG_TEMPLATE tpl;
    // An already registered template is kept, so repeated Run calls register it only once.
    if (CDialogTemplates::Find(AfxGetThisInstance(), IDD_PROGRESS, tpl))
        return;
    tpl.nID = IDD_PROGRESS;
    tpl.dwStyle = WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    tpl.cx = 220;
    tpl.cy = 103;
    tpl.strFontFace = "MS Sans Serif";
    tpl.nFontSize = 8;
    const DWORD dwChild = WS_CHILD | WS_VISIBLE;
    tpl.items = {
        {IDC_PROGRESS_STATUS, WC_STATIC, "", dwChild | SS_CENTER | WS_GROUP, 0, 4, 50, 212, 8},
        {IDCANCEL, WC_BUTTON, "&Cancel", dwChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 4, 81, 212, 14},
        {IDC_PROGRESS_BAR, PROGRESS_CLASS, "Progress1", dwChild | PBS_SMOOTH, 0, 4, 65, 188, 8},
        {IDC_PROGRESS_PERCENT, WC_STATIC, " 0 %", dwChild | SS_LEFT | WS_GROUP, 0, 198, 65, 18, 8},
        {IDC_PROGRESS_ANIMATION, ANIMATE_CLASS, "Animate2",
         dwChild | ACS_CENTER | ACS_TRANSPARENT | ACS_AUTOPLAY | WS_TABSTOP, 0, 63, 6, 92, 28},
    };
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
}

CAppDlgProgress::CAppDlgProgress() = default;

CAppDlgProgress::~CAppDlgProgress()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
    ReEnableParent();
}

void CAppDlgProgress::Run(CString strTitle)
{
    // The owner is disabled only if it was enabled. m_bOwnerDisabled records that, so
    // ReEnableParent undoes only what this dialog did.
    m_pOwner = CWnd::GetSafeOwner(nullptr);
    if (m_pOwner != nullptr && m_pOwner->IsWindowEnabled()) {
        m_pOwner->EnableWindow(FALSE);
        m_bOwnerDisabled = TRUE;
    }
    RegisterTemplate();
    if (Create(IDD_PROGRESS, m_pOwner)) {
        SetWindowText(strTitle);
        // The template is made once; its button speaks the library's language.
        if (CWnd* pCancel = GetDlgItem(IDCANCEL))
            pCancel->SetWindowText(VantorLoadString(IDS_APP_CANCEL));
        return;
    }
    // When Create fails, the owner is re-enabled before the exception leaves.
    ReEnableParent();
    throw CAppException(__FILE__, __LINE__, "Progress Error");
}

void CAppDlgProgress::ReEnableParent()
{
    // Does nothing unless this dialog disabled a still-existing owner. The flag is cleared, so
    // repeated calls are harmless.
    if (m_bOwnerDisabled && m_pOwner != nullptr && m_pOwner->m_hWnd != nullptr)
        m_pOwner->EnableWindow(TRUE);
    m_bOwnerDisabled = FALSE;
}

BOOL CAppDlgProgress::DestroyWindow()
{
    ReEnableParent();
    // The animation is closed before the dialog and its child windows are destroyed.
    if (m_animation.m_hWnd != nullptr)
        m_animation.Close();
    return CDialog::DestroyWindow();
}

void CAppDlgProgress::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_PROGRESS_BAR, m_progress);
    DDX_Control(pDX, IDC_PROGRESS_PERCENT, m_percent);
    DDX_Control(pDX, IDC_PROGRESS_STATUS, m_status);
    DDX_Control(pDX, IDC_PROGRESS_ANIMATION, m_animation);
}

BOOL CAppDlgProgress::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_animation.Open(IDR_PROGRESS_CLIP);
    // The bar always runs from 0 to 100, because it shows the computed percent rather than the
    // caller's raw position.
    m_progress.SetRange32(0, 100);
    m_progress.SetStep(1);
    UpdatePercent();
    return TRUE;
}

void CAppDlgProgress::PumpMessages()
{
    PumpWaitingMessages();
}

UINT CAppDlgProgress::GetPercent()
{
    // An empty or inverted range, or a position below the lower bound, shows 0 percent. A position
    // above the upper bound is logged and shows 100.
    if (m_nUpper <= m_nLower || m_nPos < m_nLower)
        return 0;
    if (m_nPos > m_nUpper) {
        CAppDebug::GetLogger()->Info(__FILE__, __LINE__);
        CAppDebug::GetLogger()->Trace("Progess value error");
        return 100;
    }
    // Wide arithmetic: a large range must not overflow.
    const std::int64_t nSpan = static_cast<std::int64_t>(m_nUpper) - m_nLower;
    // Rounds to the nearest percent. For example, a range of 0 to 3 gives 33 at position 1 and 67
    // at position 2.
    const std::int64_t nPercent = ((static_cast<std::int64_t>(m_nPos) - m_nLower) * 100 + nSpan / 2) / nSpan;
    if (nPercent > 100) {
        CAppDebug::GetLogger()->Info(__FILE__, __LINE__);
        CAppDebug::GetLogger()->Trace("Progess value error");
        return 0;
    }
    return static_cast<UINT>(nPercent);
}

void CAppDlgProgress::UpdatePercent()
{
    // Messages are pumped first, so a Cancel click or repaint is handled on each update.
    PumpMessages();
    const UINT nPercent = GetPercent();
    CString strText;
    strText.Format("%u%%", nPercent);
    if (m_percent.m_hWnd != nullptr)
        m_percent.SetWindowText(strText);
    if (m_progress.m_hWnd != nullptr)
        m_progress.SetPos(static_cast<int>(nPercent));
}

CString CAppDlgProgress::GetPercentText() const
{
    return m_percent.m_hWnd != nullptr ? m_percent.GetWindowText() : CString();
}

void CAppDlgProgress::SetRange(int nLower, int nUpper)
{
    m_nLower = nLower;
    m_nUpper = nUpper;
    // A new range always restarts the position at its lower bound.
    m_nPos = nLower;
    UpdatePercent();
}

void CAppDlgProgress::SetPos(int nPos)
{
    m_nPos = nPos;
    UpdatePercent();
}

void CAppDlgProgress::StepIt()
{
    m_nPos += m_nStep;
    UpdatePercent();
}

void CAppDlgProgress::SetStatus(LPCSTR lpszStatus)
{
    PumpMessages();
    if (m_status.m_hWnd != nullptr)
        m_status.SetWindowText(lpszStatus != nullptr ? lpszStatus : "");
}

BOOL CAppDlgProgress::CheckCancelButton()
{
    PumpMessages();
    // The flag is cleared once read, so each Cancel click is reported by one call only.
    const BOOL bCancel = m_bCancel;
    m_bCancel = FALSE;
    return bCancel;
}

// Passes RegisterTemplate to the template-source macro.
TARVIC_TEMPLATE_SOURCE(&CAppDlgProgress::RegisterTemplate);
