// "Rule Default Ip Address": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleDefautIpAddr, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleDefautIpAddr, "Rule Default Ip Address")

void CUserRuleDefautIpAddr::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleDefautIpAddr"); }
