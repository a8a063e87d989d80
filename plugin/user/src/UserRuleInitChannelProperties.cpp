// "Rule Init Channel Properties": the channel's page is always shown.
#include "user/UserRules.h"

#include "PageRuleSupport.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleInitChannelProperties, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInitChannelProperties, "Rule Init Channel Properties")

void CUserRuleInitChannelProperties::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleInitChannelProperties"); }

// Returns TRUE unconditionally, so the link is shown whatever the parameter holds, and the base
// class's ShowLink is never consulted.
BOOL CUserRuleInitChannelProperties::ShowLink() { return TRUE; }
