// "Rule Valid TCPIP Node": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleCheckTCPIPNode, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCheckTCPIPNode, "Rule Valid TCPIP Node")

void CUserRuleCheckTCPIPNode::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleCheckTCPIPNode"); }
