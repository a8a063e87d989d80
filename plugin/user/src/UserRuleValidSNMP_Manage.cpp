// "Rule Valid SNMP Manage": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleValidSNMP_Manage, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidSNMP_Manage, "Rule Valid SNMP Manage")

void CUserRuleValidSNMP_Manage::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidSNMP_Manage"); }
