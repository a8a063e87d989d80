// "Rule Add Sub Node Chassis": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleNodeChassis, CBaseRuleNodeManagement)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleNodeChassis, "Rule Add Sub Node Chassis")

void CUserRuleNodeChassis::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleNodeChassis"); }
