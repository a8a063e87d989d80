/*
 * A property page that hands its life cycle to a CAppLnkWnd link: initialisation, activation,
 * leaving, cancel, timer ticks and tooltip text each call the link, and a null link is tolerated
 * where it is tested. A non-empty title from SetTitle must exist before OnInitDialog, or the
 * dialog ends with the cancel result. Leaving runs the link's OnExit, and FALSE keeps the page
 * active. Tooltip notifications are routed to OnToolTipNotify, which copies the link's text into
 * the notification's fixed buffer.
 */
#include "vantor/AppPage.h"

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppDebug.h"
#include "vantor/AppException.h"
#include "vantor/AppResources.h"
#include "vantor/AppSheet.h"
#include "vantor/VantorResource.h"

#include <QString>

#include <algorithm>
#include <cstring>

IMPLEMENT_CTRL_DYNCREATE(CAppPage, CAppWndClasses::classCWnd)
IMPLEMENT_REGISTER_CLASS(CAppPage, "")

void CAppPage::_ResourcesInit(CAppResources* pResources)
{
    // Creates the "CAppPage" profile when the resources are initialised.
    pResources->CreateProfile("CAppPage");
}

CAppPage::CAppPage(CAppLnkWnd* pLink) : m_pLink(pLink) {}

CAppPage::~CAppPage()
{
    StopTimer();
}

// An empty name is logged and replaced by the value string. The page title then points into
// m_strName's buffer, so that buffer has to stay valid while the page shows it.
void CAppPage::SetTitle(CString strName)
{
    m_strName = strName;
    if (m_strName.IsEmpty()) {
        CAppDebug::GetLogger()->Info(__FILE__, __LINE__);
        CAppDebug::GetLogger()->Trace("Page name error");
        m_strName = VantorLoadString(IDS_APP_VALUE);
    }
    m_psp.pszTitle = m_strName.GetString();
    m_psp.dwFlags |= PSP_USETITLE;
}

// Gives null when the parent sheet is not a CAppSheet. LockButton and UnLockButton then do
// nothing.
CAppSheet* CAppPage::GetSheet() const
{
    return dynamic_cast<CAppSheet*>(GetParentSheet());
}

BOOL CAppPage::IsReadOnly() const
{
    return m_pLink != nullptr && m_pLink->IsFlagsEnable(CAppLnkWnd::EN_FLAG_READONLY);
}

void CAppPage::LockButton()
{
    if (CAppSheet* pSheet = GetSheet())
        pSheet->LockButton();
}

void CAppPage::UnLockButton()
{
    if (CAppSheet* pSheet = GetSheet())
        pSheet->UnLockButton();
}

// UpdateData(TRUE) copies the control data into the members before the link judges them. Without a
// link, leaving is always allowed.
BOOL CAppPage::OnExit()
{
    UpdateData(TRUE);
    return m_pLink != nullptr ? m_pLink->OnExit() : TRUE;
}

void CAppPage::OnCancelPage()
{
    if (m_pLink != nullptr)
        m_pLink->OnCancel();
}

// Any running timer is stopped first, so at most one timer runs, and it always has ID 1.
void CAppPage::StartTimer(UINT nElapse)
{
    StopTimer();
    m_nTimer = SetTimer(1, nElapse);
}

// The timer is killed only while a window exists, but the ID is always reset.
void CAppPage::StopTimer()
{
    if (m_nTimer != 0 && m_hWnd != nullptr)
        KillTimer(m_nTimer);
    m_nTimer = 0;
}

// Any failure, whether an empty title or a missing or failing link OnInit, ends the dialog with
// the cancel result. TRUE is returned in both cases.
BOOL CAppPage::OnInitDialog()
{
    try {
        if (m_strName.IsEmpty())
            throw CAppException(__FILE__, __LINE__, "Error");
        CPropertyPage::OnInitDialog();
        if (m_pLink == nullptr || !m_pLink->OnInit())
            throw CAppException(__FILE__, __LINE__, "Error");
        EnableToolTips(TRUE);
    } catch (...) {
        EndDialog(CAppSheet::EN_RESULT_CANCEL);
    }
    return TRUE;
}

BOOL CAppPage::OnSetActive()
{
    m_bWaitActive = FALSE;
    if (m_pLink != nullptr)
        m_pLink->OnActive();
    return TRUE;
}

BOOL CAppPage::OnKillActive()
{
    return OnExit();
}

// -1 blocks the wizard move when the link's OnExit fails. Unlike OnKillActive, no UpdateData runs
// first.
LRESULT CAppPage::OnWizardBack()
{
    return m_pLink != nullptr && !m_pLink->OnExit() ? -1 : 0;
}

LRESULT CAppPage::OnWizardNext()
{
    return m_pLink != nullptr && !m_pLink->OnExit() ? -1 : 0;
}

void CAppPage::OnTimer(UINT_PTR)
{
    // A tick that arrives while the link still works on the previous one is dropped.
    if (m_bInTimer)
        return;
    // Exceptions from the link are swallowed, so the flag is always cleared.
    m_bInTimer = TRUE;
    try {
        if (m_pLink != nullptr)
            m_pLink->OnUserTimer();
    } catch (...) {
    }
    m_bInTimer = FALSE;
}

BOOL CAppPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
    // Both ANSI and wide tooltip requests go to OnToolTipNotify. Its result is stored only when
    // pResult is given.
    if (pHeader != nullptr && (pHeader->code == TTN_NEEDTEXTA || pHeader->code == TTN_NEEDTEXTW)) {
        LRESULT lResult = 0;
        const BOOL bHandled = OnToolTipNotify(static_cast<UINT>(pHeader->idFrom), pHeader, &lResult);
        if (pResult != nullptr)
            *pResult = lResult;
        return bHandled;
    }
    return CPropertyPage::OnNotify(wParam, lParam, pResult);
}

BOOL CAppPage::OnToolTipNotify(UINT, NMHDR* pNMHDR, LRESULT* pResult)
{
    const bool bWide = pNMHDR->code == TTN_NEEDTEXTW;
    UINT_PTR nID = pNMHDR->idFrom;
    const UINT uFlags = bWide ? reinterpret_cast<TOOLTIPTEXTW*>(pNMHDR)->uFlags
                              : reinterpret_cast<TOOLTIPTEXTA*>(pNMHDR)->uFlags;
    // With TTF_IDISHWND the ID is a window handle. It becomes that control's dialog ID, or 0 when
    // the handle has no window.
    if (uFlags & TTF_IDISHWND) {
        CWnd* pCtrl = CWnd::FromHandle(reinterpret_cast<HWND>(nID));
        nID = pCtrl != nullptr ? static_cast<UINT_PTR>(pCtrl->GetDlgCtrlID()) : 0;
    }
    CString strTip;
    if (m_pLink != nullptr)
        strTip = m_pLink->OnUserToolTips(static_cast<UINT>(nID));
    // An empty tip returns FALSE with result 1, so no tip text is supplied.
    if (strTip.IsEmpty()) {
        *pResult = 1;
        return FALSE;
    }
    if (bWide) {
        auto* pText = reinterpret_cast<TOOLTIPTEXTW*>(pNMHDR);
        const std::u16string w = QString::fromUtf8(strTip.GetString()).left(kMaxTip).toStdU16String();
        std::copy(w.begin(), w.end(), pText->szText);
        pText->szText[w.size()] = u'\0';
        pText->lpszText = pText->szText;
    } else {
        auto* pText = reinterpret_cast<TOOLTIPTEXTA*>(pNMHDR);
        // Cut at 79 bytes, never inside a character.
        QByteArray bytes = QString::fromUtf8(strTip.GetString()).left(kMaxTip).toUtf8();
        while (bytes.size() > kMaxTip) {
            QString s = QString::fromUtf8(bytes);
            s.chop(1);
            bytes = s.toUtf8();
        }
        std::memcpy(pText->szText, bytes.constData(), static_cast<size_t>(bytes.size()));
        pText->szText[bytes.size()] = '\0';
        pText->lpszText = pText->szText;
    }
    *pResult = 0;
    return TRUE;
}
