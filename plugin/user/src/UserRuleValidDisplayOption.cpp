// "Rule Valid Display Option": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleValidDisplayOption, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidDisplayOption, "Rule Valid Display Option")

void CUserRuleValidDisplayOption::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidDisplayOption"); }
