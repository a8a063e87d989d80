// "Rule Tree Module Name": the label of a module in a rack.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppParam.h"
#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleTreeModuleName, CAppRuleValue)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleTreeModuleName, "Rule Tree Module Name")

void CUserRuleTreeModuleName::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserRuleTreeModuleName");
}

CString CUserRuleTreeModuleName::GetValue(CAppParam* pParam)
{
    return pParam != nullptr ? GetModuleNodeLabel(pParam->GetGroup()) : CString();
}
