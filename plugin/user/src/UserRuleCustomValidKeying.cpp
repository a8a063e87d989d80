// "Rule Valid Custom Keying": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleCustomValidKeying, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCustomValidKeying, "Rule Valid Custom Keying")

void CUserRuleCustomValidKeying::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleCustomValidKeying"); }
