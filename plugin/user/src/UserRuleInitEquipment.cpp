// "Init Equipment": the library's defaults: nothing is prepared, the link is shown.
#include "user/UserRules.h"

#include "PageRuleSupport.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleInitEquipment, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInitEquipment, "Init Equipment")

void CUserRuleInitEquipment::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleInitEquipment"); }
