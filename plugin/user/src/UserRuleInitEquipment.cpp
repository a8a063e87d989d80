// "Init Equipment": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleInitEquipment, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInitEquipment, "Init Equipment")

void CUserRuleInitEquipment::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleInitEquipment"); }
