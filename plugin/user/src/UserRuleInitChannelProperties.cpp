// "Rule Init Channel Properties": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleInitChannelProperties, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInitChannelProperties, "Rule Init Channel Properties")

void CUserRuleInitChannelProperties::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleInitChannelProperties"); }
