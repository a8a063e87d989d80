// "Rule Valid Keying": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleValidKeying, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidKeying, "Rule Valid Keying")

void CUserRuleValidKeying::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidKeying"); }
