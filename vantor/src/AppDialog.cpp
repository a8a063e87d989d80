#include "vantor/AppDialog.h"

#include "vantor/AppException.h"

CAppDialog::CAppDialog(CAppLnkWnd& link) : m_link(link)
{
}

void CAppDialog::SetResource(UINT nIDTemplate, CString strTitle)
{
    m_nIDTemplate = nIDTemplate;
    m_nIDHelp = nIDTemplate;
    m_strTitle = strTitle;
}

BOOL CAppDialog::OnInitDialog()
{
    try {
        if (m_strTitle.IsEmpty())
            throw CAppException(__FILE__, __LINE__, "Init page error");
        SetWindowText(m_strTitle);
        CDialog::OnInitDialog();
        // The dialog is the link's view (once, also when shown again).
        if (m_link.GetActiveView() == nullptr)
            m_link._AddView(this);
        if (!m_link.OnUserInit())
            throw CAppException(__FILE__, __LINE__, "Init page error");
        m_link.OnActive();
    } catch (...) {
        EndDialog(IDCANCEL);
    }
    return TRUE;
}

void CAppDialog::StartTimer(UINT nElapse)
{
    StopTimer();
    m_nTimer = SetTimer(1, nElapse);
}

void CAppDialog::StopTimer()
{
    if (m_nTimer != 0)
        KillTimer(m_nTimer);
    m_nTimer = 0;
}

void CAppDialog::OnTimer(UINT_PTR)
{
    // A tick that arrives while the link still works on the previous one is dropped.
    if (m_bInTimer)
        return;
    m_bInTimer = TRUE;
    try {
        m_link.OnUserTimer();
    } catch (...) {
        // The link's failure stays with the tick.
    }
    m_bInTimer = FALSE;
}
