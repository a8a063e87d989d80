// "Rule Node Insert Configuration": the configuration window's insertion
// filter; it accepts every node, leaving the choice to the parameter flags.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleInsertNodeConfiguration, CAppRuleFilter)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInsertNodeConfiguration, "Rule Node Insert Configuration")

void CUserRuleInsertNodeConfiguration::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserRuleInsertNodeConfiguration");
}

CAppParam* CUserRuleInsertNodeConfiguration::Find(CAppParam* pParam, UINT /*nIndex*/) { return pParam; }
