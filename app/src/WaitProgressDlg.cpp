/*
 * Shows a modeless wait window with a progress bar, a percentage label and a status line, and
 * disables its owner while it is open. Range and step can be set before the window exists: they
 * are stored and applied in OnInitDialog, and passed on directly afterwards. SetPos, and through
 * it OffsetPos and StepIt, first runs waiting messages, then moves the bar and refreshes the
 * percentage. Destroy, also run by the destructor, enables the owner again only if Create disabled
 * it.
 */
#include "WaitProgressDlg.h"

#include "ConsoleApp.h"
#include "FrameResources.h"
#include "Resource.h"

#include "platform/Format.h"

CWaitProgressDlg::CWaitProgressDlg() : CDialog(IDD_WAIT_PROGRESS) {}

CWaitProgressDlg::~CWaitProgressDlg()
{
    if (GetSafeHwnd())
        Destroy();
}

BOOL CWaitProgressDlg::Create(CWnd* pParent)
{
    m_pOwner = CWnd::GetSafeOwner(pParent);
    // An owner that was already disabled is not flagged, so Destroy leaves it disabled.
    if (m_pOwner && m_pOwner->IsWindowEnabled()) {
        m_pOwner->EnableWindow(FALSE);
        m_nOwnerDisabled = 1;
    }
    if (!CDialog::Create(IDD_WAIT_PROGRESS, m_pOwner)) {
        if (m_nOwnerDisabled && m_pOwner)
            m_pOwner->EnableWindow(TRUE);
        m_nOwnerDisabled = 0;
        return FALSE;
    }
    return TRUE;
}

BOOL CWaitProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_progress.SubclassDlgItem(1156, this);
    m_animate.SubclassDlgItem(1000, this);
    // The control takes short bounds, matching SetRange's parameters.
    m_progress.SetRange(static_cast<short>(m_nLower), static_cast<short>(m_nUpper));
    m_progress.SetStep(m_nStep);
    m_progress.SetPos(m_nLower);
    m_animate.Open(259U);
    return TRUE;
}

void CWaitProgressDlg::SetRange(short nLower, short nUpper)
{
    m_nLower = nLower;
    m_nUpper = nUpper;
    if (m_progress.GetSafeHwnd())
        m_progress.SetRange(nLower, nUpper);
}

void CWaitProgressDlg::SetStep(int nStep)
{
    m_nStep = nStep;
    if (m_progress.GetSafeHwnd())
        m_progress.SetStep(nStep);
}

CString CWaitProgressDlg::PercentText(int nPos, int nLower, int nUpper)
{
    if (nUpper == nLower)
        return CString();
    // For example, position 30 in 0..60 gives 50, shown as "50%". Equal bounds return an empty
    // text above to avoid dividing by zero.
    int nPercent = (nPos - nLower) * 100 / (nUpper - nLower);
    if (nPercent != 100)
        nPercent %= 100;
    CString str;
    str.Format("%d%c", nPercent, '%');
    return str;
}

void CWaitProgressDlg::ShowPercent()
{
    CString str = PercentText(m_nPos, m_nLower, m_nUpper);
    if (str.IsEmpty() || !GetSafeHwnd())
        return;
    CString strShown;
    GetDlgItemText(2003, strShown);
    // The label is rewritten only when its text differs.
    if (strShown != str)
        SetDlgItemText(2003, str);
}

void CWaitProgressDlg::SetPos(int nPos)
{
    PumpWaitingMessages();
    m_nPos = nPos;
    if (m_progress.GetSafeHwnd())
        m_progress.SetPos(nPos);
    ShowPercent();
}

void CWaitProgressDlg::OffsetPos(int nDelta)
{
    SetPos(m_nPos + nDelta);
}

void CWaitProgressDlg::StepIt()
{
    SetPos(m_nPos + m_nStep);
}

void CWaitProgressDlg::SetStatus(UINT nFormatId, int n1, int n2, int n3)
{
    CString strFormat = LoadAppString(nFormatId);
    // n3 of -1 selects the two-value format; the text is logged at level 2 even before the window
    // exists.
    CString str = n3 == -1 ? CheckedFormat(strFormat, n1, n2) : CheckedFormat(strFormat, n1, n2, n3);
    if (CConsoleApp* pApp = AfxGetConsoleApp())
        pApp->GetLogger().WriteMessage(str, 2);
    if (GetSafeHwnd())
        SetDlgItemText(1002, str);
}

void CWaitProgressDlg::Destroy()
{
    // The owner is enabled before the dialog is destroyed.
    if (m_nOwnerDisabled && m_pOwner && m_pOwner->GetSafeHwnd())
        m_pOwner->EnableWindow(TRUE);
    m_nOwnerDisabled = 0;
    if (m_animate.GetSafeHwnd())
        m_animate.Close();
    if (GetSafeHwnd())
        DestroyWindow();
}
