// "Rule Valid Display Option": a changed catalogue-name option relabels the modules and rebuilds the library and network trees.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppCtrlTree.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleValidDisplayOption, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidDisplayOption, "Rule Valid Display Option")

void CUserRuleValidDisplayOption::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidDisplayOption"); }

BOOL CUserRuleValidDisplayOption::IsValid()
{
    CAppParam* pParam = GetParam();
    if (pParam == nullptr)
        return TRUE;
    const LONG nValue = ReadLong(pParam->GetGroup(), "DISPLAY_CATALOG_PRODUCT");
    if (nValue == g_nDisplayCatalogAtInit)
        return TRUE;
    RefreshModuleLabels();
    // A window whose tree the program has not given yet has nothing to rebuild.
    for (CBaseLnkConfig* pWindow : {GetEquipListLink(), GetNetConfigLink()})
        if (pWindow != nullptr && pWindow->GetTreeNode()->GetTreeCtrl() != nullptr)
            pWindow->OnUserActive();
    return TRUE;
}
