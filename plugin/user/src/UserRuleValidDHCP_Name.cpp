// "Rule Valid Host Valid": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleValidDHCP_Name, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidDHCP_Name, "Rule Valid Host Valid")

void CUserRuleValidDHCP_Name::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidDHCP_Name"); }
