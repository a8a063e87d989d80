// "Rule Module Node Management": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleNodeModule, CBaseRuleNodeManagement)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleNodeModule, "Rule Module Node Management")

void CUserRuleNodeModule::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleNodeModule"); }
