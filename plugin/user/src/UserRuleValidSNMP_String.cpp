// "Rule Valid SNMP String": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleValidSNMP_String, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidSNMP_String, "Rule Valid SNMP String")

void CUserRuleValidSNMP_String::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidSNMP_String"); }
