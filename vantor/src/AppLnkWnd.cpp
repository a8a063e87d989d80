#include "vantor/AppLnkWnd.h"

#include "vantor/AppException.h"

#include "platform/ui/Dialog.h"

#include <algorithm>

const UINT wmReadOnly = RegisterWindowMessage("wmReadOnly");
const UINT wmCtrlBeginActivate = RegisterWindowMessage("wmCtrlBeginActivate");
const UINT wmCtrlEndActivate = RegisterWindowMessage("wmCtrlEndActivate");
const UINT wmOnError = RegisterWindowMessage("wmOnError");

IMPLEMENT_DYNCREATE(CAppLnkWnd, CObject)

int CAppLnkWnd::OnChange(UINT nCtrlId)
{
    if (IsFlagsEnable(EN_FLAG_ACTIVATE))
        return 1;
    try {
        return OnUserChange(nCtrlId);
    } catch (...) {
        return 0;
    }
}

int CAppLnkWnd::OnUserChange(UINT)
{
    return 1;
}

void CAppLnkWnd::AddCtrlWindow(CWnd* pWnd)
{
    if (pWnd == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    if (std::find(m_ctrlWindows.begin(), m_ctrlWindows.end(), pWnd) == m_ctrlWindows.end())
        m_ctrlWindows.push_back(pWnd);
}

void CAppLnkWnd::OnActive()
{
    try {
        ModifyFlags(0, EN_FLAG_ACTIVATE);
        for (CWnd* pWnd : m_ctrlWindows)
            pWnd->SendMessage(wmCtrlBeginActivate, 0, 0);
        ParamToCtrl();
        OnUserActive();
        ModifyFlags(EN_FLAG_ACTIVATE, 0);
        for (CWnd* pWnd : m_ctrlWindows)
            pWnd->SendMessage(wmCtrlEndActivate, 0, 0);
    } catch (...) {
        ModifyFlags(EN_FLAG_ACTIVATE, 0);
        if (auto* pDialog = dynamic_cast<CDialog*>(m_pCtrlParent))
            pDialog->EndDialog(IDCANCEL);
    }
}

BOOL CAppLnkWnd::OnExit()
{
    try {
        return OnUserExit() != 0;
    } catch (...) {
        return FALSE;
    }
}

void CAppLnkWnd::SetReadOnly(CWnd* pWnd, BOOL bReadOnly)
{
    if (pWnd == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    pWnd->SendMessage(wmReadOnly, static_cast<WPARAM>(bReadOnly), 0);
}
