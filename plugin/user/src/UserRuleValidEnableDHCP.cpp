// "Rule Valid Enable DHCP": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleValidEnableDHCP, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidEnableDHCP, "Rule Valid Enable DHCP")

void CUserRuleValidEnableDHCP::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidEnableDHCP"); }
