// "Rule Init Page Board Address": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleInitTCPIPProperties, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInitTCPIPProperties, "Rule Init Page Board Address")

void CUserRuleInitTCPIPProperties::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleInitTCPIPProperties"); }
