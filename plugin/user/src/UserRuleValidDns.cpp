// "Rule Valid DNS": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleValidDns, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidDns, "Rule Valid DNS")

void CUserRuleValidDns::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidDns"); }
