/*
 * Carries the commands that put the driver online or offline, download to the device, open the
 * online-action sheet and run a diagnostic. Each Execute answers in two ways. When IsExecuteMode()
 * is not 1, it only says whether the command applies, judged from the driver's online state and
 * the launch and diagnostic modes. When it is 1, it acts. A successful switch online or offline is
 * reported through the host's online-state callback. RegisterOnlineRuleClasses enters these
 * records, plus two declared elsewhere, into the dynamic class table once.
 */
#include "user/UserRuleOnlineCommands.h"

#include "user/DriverAccess.h"
#include "user/OnlineResource.h"
#include "user/UserRuleCommandUpload.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include <memory>

IMPLEMENT_DYNCREATE(CUserRuleCommandGoOnline, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandGoOnline, "Rule Command Go Online")
IMPLEMENT_DYNCREATE(CUserRuleCommandGoOffline, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandGoOffline, "Rule Command Go Offline")
IMPLEMENT_DYNCREATE(CUserRuleCommandGoDownload, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandGoDownload, "Rule Command Go Download")
IMPLEMENT_DYNCREATE(CUserRuleOnlineAction, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleOnlineAction, "Rule Command Online")
IMPLEMENT_DYNCREATE(CUserRuleCommandDiagnostic, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandDiagnostic, "Rule Command Diagnostic")

void CUserRuleCommandGoOnline::_ResourcesInit(CAppResources* p) { p->CreateProfile("CUserRuleCommandGoOnline"); }
void CUserRuleCommandGoOffline::_ResourcesInit(CAppResources* p) { p->CreateProfile("CUserRuleCommandGoOffline"); }
void CUserRuleCommandGoDownload::_ResourcesInit(CAppResources* p) { p->CreateProfile("CUserRuleCommandGoDownload"); }
void CUserRuleOnlineAction::_ResourcesInit(CAppResources* p) { p->CreateProfile("CUserRuleOnlineAction"); }
void CUserRuleCommandDiagnostic::_ResourcesInit(CAppResources* p) { p->CreateProfile("CUserRuleCommandDiagnostic"); }

namespace {

// Does nothing when the host gave no callback. Otherwise it passes the new state, a zero, and 1 in
// diagnostic mode or 0 outside it.
void TellOnlineState(DWORD dwMode)
{
    if (PFN_CONFIG_SET_ONLINE_STATE pfn = GetOnlineStateCallback())
        pfn(dwMode, 0, IsDiagnosticMode() ? 1 : 0);
}

} // namespace

// Offered only while offline. The host hears state 2 only after the driver has actually gone
// online.
BOOL CUserRuleCommandGoOnline::Execute(CBaseLnkConfig*)
{
    CDriverAccess& driver = GetDriverAccess();
    if (IsExecuteMode() != 1)
        return !driver.IsOnline();
    if (!driver.GoOnline())
        return FALSE;
    TellOnlineState(2);
    return TRUE;
}

BOOL CUserRuleCommandGoOffline::Execute(CBaseLnkConfig*)
{
    CDriverAccess& driver = GetDriverAccess();
    if (IsExecuteMode() != 1)
        return driver.IsOnline();
    if (!driver.GoOffline())
        return FALSE;
    TellOnlineState(1);
    return TRUE;
}

// Never offered when g_dwLaunchMode is 1 or in diagnostic mode, and otherwise only while online.
// When run, the result is the download call's own return value.
BOOL CUserRuleCommandGoDownload::Execute(CBaseLnkConfig*)
{
    CDriverAccess& driver = GetDriverAccess();
    if (IsExecuteMode() != 1) {
        if (g_dwLaunchMode == 1 || IsDiagnosticMode())
            return FALSE;
        return driver.IsOnline();
    }
    DWORD dwStatus = 0;
    return driver.DynDeviceDownloadFtp(&dwStatus);
}

// Takes the parameter the network tree gives for a null item and tests whether its group key
// contains NET_EQUIP; the test is case-sensitive. A null at any step gives FALSE.
BOOL IsNetEquipmentSelected()
{
    CBaseLnkConfig* pLink = GetNetConfigLink();
    CAppCtrlTreeViewNode* pTree = pLink != nullptr ? pLink->GetTreeNode() : nullptr;
    CAppParam* pNode = pTree != nullptr ? pTree->GetParam(nullptr) : nullptr;
    CAppParamGroup* pGroup = pNode != nullptr ? pNode->GetGroup() : nullptr;
    return pGroup != nullptr && CString(pGroup->GetKey()).Find("NET_EQUIP") >= 0;
}

BOOL CUserRuleOnlineAction::Execute(CBaseLnkConfig*)
{
    if (IsExecuteMode() != 1)
        return GetDriverAccess().IsOnline();
    // The group is freed when Execute returns, so OnProperties has it for this call only. The
    // alias picks the equipment variant when a network equipment is selected.
    auto pGroup = std::make_unique<CAppParamGroup>();
    pGroup->SetAlias(IsNetEquipmentSelected() ? "ONLINE_ACTION_EQUIP" : "ONLINE_ACTION");
    pGroup->SetName(LoadResourceString(IDS_ONLINE_ACTION));
    if (CAppResources* pResources = GetResources())
        pResources->OnProperties(pGroup.get(), nullptr);
    return TRUE;
}

BOOL CUserRuleCommandDiagnostic::Execute(CBaseLnkConfig*)
{
    // The host runs the diagnostic itself through the diagnostic export.
    return TRUE;
}

BOOL RegisterOnlineRuleClasses()
{
    // The lambda runs once, on the first call. Its result is TRUE only if every record was
    // accepted, and it is cached even when FALSE.
    static const BOOL s_bRegistered = [] {
        CAppDynamic::ST_REGISTER_CLASS* records[] = {
            &CUserRuleOnlineAction::m_stRegisterClass,
            &CUserRuleCommandDiagnostic::m_stRegisterClass,
            &CUserRuleCommandGoOnline::m_stRegisterClass,
            &CUserRuleCommandGoOffline::m_stRegisterClass,
            &CUserRuleCommandGoDownload::m_stRegisterClass,
            &CUserRuleCommandUpload::m_stRegisterClass,
            &CUserRuleNameNetEquipment::m_stRegisterClass,
        };
        BOOL bAll = TRUE;
        for (CAppDynamic::ST_REGISTER_CLASS* pRecord : records)
            bAll = CAppDynamic::SetRegisterClassAtLoad(pRecord) && bAll;
        return bAll;
    }();
    return s_bRegistered;
}
