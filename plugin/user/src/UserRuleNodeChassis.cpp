// "Rule Add Sub Node Chassis": a chassis sheet is read-only and needs the
// chassis's EDS data; closing it rebuilds the chassis and module items.
#include "user/UserRules.h"

#include "edscore/EdsKeys.h"
#include "user/ToolEIPDevice.h"
#include "edscore/UserResource.h"
#include "user/UserRuleLoadEds.h"

#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppTools.h"

#include "platform/Format.h"

IMPLEMENT_DYNCREATE(CUserRuleNodeChassis, CBaseRuleNodeManagement)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleNodeChassis, "Rule Add Sub Node Chassis")

void CUserRuleNodeChassis::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleNodeChassis"); }

BOOL CUserRuleNodeChassis::BeforeProperties(CAppParamGroup* pChassis)
{
    if (pChassis == nullptr)
        return FALSE;
    LoadEquipmentEds(pChassis->GetParent());
    if (pChassis->_GetAt(EDS_DEVICE_VENDNAME) != nullptr)
        return TRUE;
    CString strFile;
    // A rack described in its device's own file has no file of its own: nothing to analyse, and its
    // sheet shows what the device has (refusing would leave the command without a word).
    if (!pChassis->GetValue(KEY_INF_FILE_NAME, strFile) || strFile.IsEmpty())
        return TRUE;
    const CString strName = pChassis->GetName(nullptr);
    CUserRuleLoadEds* pLoad = GetLoadEdsRule();
    if (pLoad == nullptr || pLoad->LoadEds(strFile, pChassis) == nullptr) {
        CAppTools::MessageBoxA(
            CheckedFormat(static_cast<const char*>(LoadUserString(IDS_DEV_ANALYZE_ERROR)), static_cast<const char*>(strFile)),
            0);
        return FALSE;
    }
    pChassis->SetName(strName);
    return TRUE;
}

void CUserRuleNodeChassis::AfterProperties(CAppParamGroup* pChassis, int nResult)
{
    if (pChassis == nullptr)
        return;
    CAppParamGroup* pDevice = pChassis->GetParent();
    UpdateChassisModuleLabels(pDevice, m_hChassisItem);
    if (CBaseLnkConfig* pConfig = GetUserConfigLink())
        pConfig->AddNode(pChassis);
    ReleaseEquipmentEds(pChassis, nResult);
    ReleaseEquipmentEds(pDevice, nResult);
}
