// "Rule Add Sub Node": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleAddSubNode, CBaseRuleNodeManagement)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleAddSubNode, "Rule Add Sub Node")

void CUserRuleAddSubNode::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleAddSubNode"); }
