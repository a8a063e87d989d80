// "Rule Init Display Option": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleInitDisplayOption, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInitDisplayOption, "Rule Init Display Option")

void CUserRuleInitDisplayOption::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleInitDisplayOption"); }
