// "Init Module": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleInitModule, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInitModule, "Init Module")

void CUserRuleInitModule::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleInitModule"); }
