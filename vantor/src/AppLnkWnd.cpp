/*
 * Base of all links. It holds the parameter being edited, the resources and profile, a list of
 * views that each own their controls and exchange objects, and two static controls for the name
 * and help text. The sheet drives it through OnInit, OnActive, OnChange and OnExit; each turns
 * exceptions into failure and calls the matching OnUser hook that subclasses override. On
 * activation every exchange object copies its parameter into its control, and on exit copies it
 * back unless the link is read-only. Init and check rules come from the link profile or the
 * parameter's class profile.
 */
#include "vantor/AppLnkWnd.h"

#include "vantor/AppCtrlTree.h"
#include "vantor/AppException.h"
#include "vantor/AppLog.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppSheet.h"
#include "vantor/VantorResource.h"

#include "platform/DesktopOpen.h"
#include "platform/File.h"
#include "platform/Format.h"
#include "platform/Path.h"
#include "platform/Resource.h"

#include <filesystem>
#include <memory>

// Message ids are registered by name, so every window registering the same string receives the
// same id.
const UINT wmReadOnly = RegisterWindowMessage("wmReadOnly");
const UINT wmCtrlBeginActivate = RegisterWindowMessage("wmCtrlBeginActivate");
const UINT wmCtrlEndActivate = RegisterWindowMessage("wmCtrlEndActivate");
const UINT wmOnError = RegisterWindowMessage("wmOnError");

IMPLEMENT_DYNCREATE(CAppLnkWnd, CObject)
IMPLEMENT_REGISTER_CLASS(CAppLnkWnd, "")

void CAppLnkWnd::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkWnd");
}

namespace {

[[noreturn]] void BadPointer(int nLine)
{
    throw CAppException("AppLnkWnd", nLine, "Bad pointer");
}

// The class profile of a parameter; a parameter without one counts as "none".
CAppParamGroup* ClassProfile(CAppResources* pResources, CAppParam* pParam)
{
    // Lookup failures become null, so callers treat the parameter as having no class profile.
    if (pResources == nullptr || pParam == nullptr)
        return nullptr;
    try {
        return pResources->FindProfile(pParam);
    } catch (const CAppException&) {
        return nullptr;
    }
}

// A help name from a profile names one file in the help folder: no folder
// part, no "..", nothing that reaches outside.
bool IsSingleFileName(const CString& strName)
{
    // Example: "pump" passes, while "", "..", "docs/pump" and "a\\b" are rejected.
    const std::string s = strName.GetString();
    return !s.empty() && s != "." && s != ".." && s.find('/') == std::string::npos &&
           s.find('\\') == std::string::npos && s.find('\0') == std::string::npos;
}

} // namespace

// Both statics are created here but get windows only later, in BindStatic.
CAppLnkWnd::CAppLnkWnd() : m_pHelpStatic(new CAppCtrlStatic), m_pNameStatic(new CAppCtrlStatic) {}

void CAppLnkWnd::SetHelpValue(CString strText)
{
    m_pHelpStatic->SetValue(strText);
}

void CAppLnkWnd::SetNameValue(CString strText)
{
    m_pNameStatic->SetValue(strText);
}

CAppLnkWnd::~CAppLnkWnd()
{
    m_pCheckRule = nullptr;
    m_pInitRule = nullptr;
    m_pOwnSheet = nullptr;
    m_views.RemoveAll(TRUE);
    m_pHelpStatic = nullptr;
    m_pNameStatic = nullptr;
}

// --- hooks --------------------------------------------------------------------------------

BOOL CAppLnkWnd::OnUserInit()
{
    if (m_pInitRule != nullptr)
        m_pInitRule->InitializePage();
    return TRUE;
}

void CAppLnkWnd::OnUserActive()
{
    if (m_pInitRule != nullptr)
        m_pInitRule->ActivePage();
}

BOOL CAppLnkWnd::OnUserChange(UINT)
{
    return TRUE;
}

void CAppLnkWnd::SetUserParam(CAppParam* pParam)
{
    m_pUserParam = pParam;
    if (pParam == nullptr)
        BadPointer(__LINE__);
}

void CAppLnkWnd::SetResources(CAppResources* pResources)
{
    m_pResources = pResources;
    if (pResources == nullptr)
        BadPointer(__LINE__);
}

void CAppLnkWnd::SetProfile(CAppParamGroup* pProfile)
{
    m_pProfile = pProfile;
    if (pProfile == nullptr)
        BadPointer(__LINE__);
}

CAppToolsLnk::View* CAppLnkWnd::GetActiveView()
{
    // GetActiveIndex picks the view; an index past the last view yields null instead of failing.
    const UINT nIndex = GetActiveIndex();
    if (nIndex >= static_cast<UINT>(m_views.GetSize()))
        return nullptr;
    return m_views.GetAt(static_cast<INT_PTR>(nIndex));
}

UINT CAppLnkWnd::AddView(UINT, CString)
{
    return 0;
}

// --- views and controls ---------------------------------------------------------------

void CAppLnkWnd::_AddView(CWnd* pWnd)
{
    auto pView = std::make_unique<CAppToolsLnk::View>(pWnd);
    m_views.Add(pView.release());
}

CWnd* CAppLnkWnd::ActiveDlgItem(UINT nID)
{
    CAppToolsLnk::View* pView = GetActiveView();
    // Returns null when there is no active view or its parent window does not exist yet.
    if (pView == nullptr || pView->GetCtrlParent()->m_hWnd == nullptr)
        return nullptr;
    return pView->GetCtrlParent()->GetDlgItem(static_cast<int>(nID));
}

CWnd* CAppLnkWnd::_AddCtrl(UINT nID, CWnd* pCtrl)
{
    // The holder frees the control if there is no active view or subclassing fails; after
    // AddCtrlChild the view owns it.
    std::unique_ptr<CWnd> pHold(pCtrl);
    CAppToolsLnk::View* pView = GetActiveView();
    if (pView == nullptr)
        BadPointer(__LINE__);
    // The active view's dialog must already hold an item with nID, so controls are added only
    // after AddView.
    if (!pCtrl->SubclassDlgItem(nID, pView->GetCtrlParent()))
        throw CAppException("AppLnkWnd", __LINE__, "Subclass error");
    pView->AddCtrlChild(pHold.release());
    return pCtrl;
}

void CAppLnkWnd::ShowWindow(UINT nID, int nCmdShow)
{
    CWnd* pItem = ActiveDlgItem(nID);
    if (pItem == nullptr)
        BadPointer(__LINE__);
    pItem->ShowWindow(nCmdShow);
}

void CAppLnkWnd::SetWindowTextA(UINT nID, CString strText)
{
    CWnd* pItem = ActiveDlgItem(nID);
    if (pItem == nullptr)
        BadPointer(__LINE__);
    pItem->SetWindowText(strText);
}

void CAppLnkWnd::SetReadOnly(CWnd* pCtrl, BOOL bReadOnly)
{
    if (pCtrl == nullptr)
        BadPointer(__LINE__);
    // wmReadOnly carries the flag in wParam, and each control decides what read-only means for it.
    pCtrl->SendMessage(wmReadOnly, static_cast<WPARAM>(bReadOnly), 0);
}

void CAppLnkWnd::DisableAllCtrl(BOOL bReadOnly)
{
    CAppToolsLnk::View* pView = GetActiveView();
    if (pView == nullptr)
        return;
    // Only controls added through AddCtrl are affected; other dialog items keep their state.
    for (UINT i = 0; i < pView->GetCtrlChildCount(); ++i)
        SetReadOnly(pView->GetCtrlChildAt(i), bReadOnly);
}

// --- exchange ---------------------------------------------------------------------------

void CAppLnkWnd::AddRule(CAppToolsLnk::RuleExchData* pExch, CAppParam* pParam, CString strKey)
{
    // Both pointers are required, and the object is freed before throwing so it never leaks.
    if (pExch == nullptr || pParam == nullptr) {
        delete pExch;
        BadPointer(__LINE__);
    }
    // The link owns the object from here, also when it cannot register it.
    std::unique_ptr<CAppToolsLnk::RuleExchData> pHold(pExch);
    // A non-empty key binds the object to the member with that key in the parameter's group, not
    // to the parameter itself.
    if (!strKey.IsEmpty()) {
        CAppParamGroup* pGroup = pParam->GetGroup();
        if (pGroup == nullptr)
            BadPointer(__LINE__);
        CAppParam* pMember = nullptr;
        if (!pGroup->Lookup(strKey, pMember) || pMember == nullptr) {
            CAppLog::DisplayErrorMessage(CheckedFormat(VantorLoadString(IDS_APP_PARAM_NOT_IN_GROUP), strKey,
                                                       pGroup->GetKey(), pGroup->GetName(m_pResources)));
            // An unknown key shows an error and returns, and the holder frees the object.
            return;
        }
        pParam = pMember;
    }
    pExch->SetParam(pParam);
    CAppToolsLnk::View* pView = GetActiveView();
    if (pView == nullptr)
        BadPointer(__LINE__);
    // The object joins the active view, so AddRule must come after that view exists.
    pView->AddExchData(pHold.release());
}

// --- cycle ----------------------------------------------------------------------------------

void CAppLnkWnd::BindStatic(CAppCtrlStatic& ctrl, UINT nID)
{
    // Bound once, to the items of the first view that has them.
    if (ctrl.m_hWnd != nullptr)
        return;
    CAppToolsLnk::View* pView = GetActiveView();
    if (pView == nullptr || pView->GetCtrlParent()->m_hWnd == nullptr)
        return;
    CWnd* pParent = pView->GetCtrlParent();
    // A page without the item is skipped silently, and the static stays unbound for a later view.
    if (pParent->GetDlgItem(static_cast<int>(nID)) == nullptr)
        return;
    if (ctrl.SubclassDlgItem(nID, pParent))
        ctrl.SetLink(this);
}

BOOL CAppLnkWnd::OnInit()
{
    try {
        // Rules load first, so the init rule exists when the base OnUserInit calls it.
        InitRules();
        BindStatic(*m_pHelpStatic, IDC_HELP_STATIC);
        BindStatic(*m_pNameStatic, IDC_NAME_STATIC);
        return OnUserInit() ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

void CAppLnkWnd::OnActive()
{
    try {
        // EN_FLAG_ACTIVATE makes OnChange ignore notifications raised while the controls are
        // filled.
        ModifyFlags(0, EN_FLAG_ACTIVATE);
        CAppToolsLnk::View* pView = GetActiveView();
        if (pView != nullptr) {
            // Controls hear that activation begins before any value is written; they hear it ended
            // only after OnUserActive, so both the exchange and the hook fill inside that bracket.
            for (UINT i = 0; i < pView->GetCtrlChildCount(); ++i)
                pView->GetCtrlChildAt(i)->SendMessage(wmCtrlBeginActivate, 0, 0);
            for (UINT i = 0; i < pView->GetExchDataCount(); ++i)
                pView->GetExchDataAt(i)->ParamToCtrl();
        }
        OnUserActive();
        ModifyFlags(EN_FLAG_ACTIVATE, 0);
        if (pView != nullptr) {
            for (UINT i = 0; i < pView->GetCtrlChildCount(); ++i)
                pView->GetCtrlChildAt(i)->SendMessage(wmCtrlEndActivate, 0, 0);
        }
        // OnClickHelp(FALSE) only reports whether a help entry exists, so the help button follows
        // the profile.
        EnableHelp(OnClickHelp(FALSE));
    } catch (...) {
        // The controls must not stay frozen nor changes ignored when the
        // sheet cannot be cancelled: release both before ending.
        ModifyFlags(EN_FLAG_ACTIVATE, 0);
        try {
            if (CAppToolsLnk::View* pView = GetActiveView()) {
                for (UINT i = 0; i < pView->GetCtrlChildCount(); ++i)
                    pView->GetCtrlChildAt(i)->SendMessage(wmCtrlEndActivate, 0, 0);
            }
        } catch (...) {
        }
        try {
            EndDialog(EN_RESULT_CANCEL);
        } catch (...) {
        }
    }
}

BOOL CAppLnkWnd::OnExit()
{
    try {
        // Controls are copied to parameters before OnUserExit, so its checks see the edited
        // values.
        RefreshParams();
        return OnUserExit() ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

void CAppLnkWnd::RefreshParams()
{
    CAppToolsLnk::View* pView = GetActiveView();
    if (pView == nullptr || IsFlagsEnable(EN_FLAG_READONLY))
        return;
    for (UINT i = 0; i < pView->GetExchDataCount(); ++i)
        pView->GetExchDataAt(i)->CtrlToParam();
}

BOOL CAppLnkWnd::OnChange(UINT nID)
{
    try {
        // During activation every change is accepted without reaching the hook.
        if (IsFlagsEnable(EN_FLAG_ACTIVATE))
            return TRUE;
        return OnUserChange(nID) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}

// --- rules and properties ---------------------------------------------------------------

void CAppLnkWnd::InitRules()
{
    CAppParam* pParam = GetUserParam();
    if (pParam == nullptr || m_pResources == nullptr)
        return;
    CAppParamGroup* pClass = ClassProfile(m_pResources, pParam);

    CAppRuleInitParam* pInit = nullptr;
    // The link profile is tried first, and the class profile only when that load fails. Example: a
    // profile with SYS_VALID but no SYS_INIT takes its check rule from the profile and its init
    // rule from the class.
    if (!m_pResources->LoadRule(pInit, "SYS_INIT", m_pProfile) && pClass != nullptr)
        m_pResources->LoadRule(pInit, "SYS_INIT", pClass);
    if (pInit != nullptr) {
        // Each loaded rule is bound to the user parameter and to this link.
        m_pInitRule = pInit;
        pInit->SetParam(pParam);
        pInit->SetLink(this);
    }

    CAppRuleCheckParam* pCheck = nullptr;
    if (!m_pResources->LoadRule(pCheck, "SYS_VALID", m_pProfile) && pClass != nullptr)
        m_pResources->LoadRule(pCheck, "SYS_VALID", pClass);
    if (pCheck != nullptr) {
        m_pCheckRule = pCheck;
        pCheck->SetParam(pParam);
        pCheck->SetLink(this);
    }
}

BOOL CAppLnkWnd::IsEditable(CAppParam* pParam)
{
    if (pParam == nullptr)
        BadPointer(__LINE__);
    CAppParamGroup* pClass = ClassProfile(m_pResources, pParam);
    // No class profile, or no SYS_EDIT_RULE in it, means the parameter is editable.
    if (pClass == nullptr)
        return TRUE;
    CAppRuleParam* pRule = nullptr;
    if (!m_pResources->LoadRule(pRule, "SYS_EDIT_RULE", pClass) || pRule == nullptr)
        return TRUE;
    // The loaded rule is freed once it has run.
    std::unique_ptr<CAppRuleParam> pHold(pRule);
    return pRule->Run(pParam) ? TRUE : FALSE;
}

UINT CAppLnkWnd::OnProperties(CAppParam* pParam, CAppSheet* pSheet)
{
    // In debug mode, holding the left Shift key (GetKeyState's result is negative) opens the debug
    // view instead and reports cancel.
    if (m_pResources != nullptr && m_pResources->IsFlagsEnable(CAppResources::EN_MODE_DEBUG) &&
        GetKeyState(VK_LSHIFT) < 0) {
        m_pResources->OnDebug(pParam, nullptr);
        return EN_RESULT_CANCEL;
    }
    if (!IsEditable(pParam))
        return EN_RESULT_CANCEL;
    if (m_pResources == nullptr)
        BadPointer(__LINE__);
    const UINT nResult = m_pResources->OnProperties(pParam, pSheet);
    // A non-cancel result from the properties dialog refreshes the page through OnActive.
    if (nResult != EN_RESULT_CANCEL)
        OnActive();
    return nResult;
}

BOOL CAppLnkWnd::IsProperties(CAppParam* pParam)
{
    return m_pResources != nullptr ? m_pResources->IsProperties(pParam, nullptr) : FALSE;
}

BOOL CAppLnkWnd::CanShowParam(CAppParam* pParam, CAppRuleFilter* pFilter)
{
    if (pParam == nullptr)
        BadPointer(__LINE__);
    if (pParam->IsFlagsEnable(EN_PARAM_HIDDEN))
        return FALSE;
    // A parameter carrying any of the flags 0x4 to 0x20 is shown only when the resources enable
    // the same flag; without resources it is hidden.
    for (UINT nCategory : {0x4u, 0x8u, 0x10u, 0x20u}) {
        if (pParam->IsFlagsEnable(nCategory) && (m_pResources == nullptr || !m_pResources->IsFlagsEnable(nCategory)))
            return FALSE;
    }
    // With a filter, only parameters the filter finds are shown.
    if (pFilter != nullptr && pFilter->Find(pParam, 0) == nullptr)
        return FALSE;
    return TRUE;
}

// --- description and help --------------------------------------------------------------

void CAppLnkWnd::SetDescription(CAppParam* pParam)
{
    // A null parameter clears both texts.
    if (pParam == nullptr) {
        SetHelpValue(CString());
        SetNameValue(CString());
        return;
    }
    SetHelpValue(pParam->GetHelp());
    SetNameValue(pParam->GetName(m_pResources));
}

BOOL CAppLnkWnd::OnClickHelp(BOOL bRun)
{
    if (m_pProfile == nullptr)
        return FALSE;
    CAppParamValue* pEntry = nullptr;
    // The SYS_HELP_CHM entry's name is the help file name, and its value is the optional context.
    if (!m_pProfile->GetAt("SYS_HELP_CHM", pEntry) || pEntry == nullptr)
        return FALSE;
    // With bRun FALSE the method only reports whether help is available.
    if (!bRun)
        return TRUE;
    UINT nContext = 0;
    pEntry->GetValue(nContext);
    RunChm(pEntry->GetName(nullptr), nContext);
    return TRUE;
}

void CAppLnkWnd::RunChm(CString strName, DWORD dwContext)
{
    // The name comes from a profile that files carry: one file in the help
    // folder, nothing else.
    if (!IsSingleFileName(strName)) {
        CAppTools::MessageBoxA(CheckedFormat(VantorLoadString(IDS_APP_CANNOT_OPEN), strName), MB_OK);
        return;
    }
    std::string strBase = AfxFromStoredPath(m_pResources != nullptr ? m_pResources->GetHelpPath() : CString())
                              .GetString();
    strBase += "/";
    strBase += strName.GetString();
    // Doubled slashes collapse: a help path "help/" with the name "pump" gives "help//pump", then
    // "help/pump".
    for (std::string::size_type n; (n = strBase.find("//")) != std::string::npos;)
        strBase.erase(n, 1);
    // The help is HTML, opened in the desktop's viewer; in French its "_fr" edition when there is one.
    std::error_code ec;
    std::string strPath = strBase + ".html";
    CString strFile = AfxResolvePathNoCase(strPath.c_str());
    // In French, "help/pump_fr.html" replaces "help/pump.html" when that file exists.
    if (GetResourceLanguage() == LANGUAGE_FRENCH) {
        const CString strFrench = AfxResolvePathNoCase((strBase + "_fr.html").c_str());
        if (std::filesystem::is_regular_file(strFrench.GetString(), ec))
            strFile = strFrench;
    }
    BOOL bOpened = FALSE;
    if (std::filesystem::is_regular_file(strFile.GetString(), ec)) {
        CString strTarget = strFile;
        // A nonzero context becomes an anchor: context 12 gives "pump.html#12".
        if (dwContext != 0)
            strTarget += CheckedFormat("#%u", static_cast<unsigned>(dwContext));
        bOpened = AfxDesktopOpen(strTarget);
    }
    if (!bOpened)
        CAppTools::MessageBoxA(CheckedFormat(VantorLoadString(IDS_APP_CANNOT_OPEN), strPath.c_str()), MB_OK);
}
