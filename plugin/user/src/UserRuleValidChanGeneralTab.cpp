// "Rule Valid Chan General Tab": the channel's general page is always accepted.
#include "user/UserRules.h"

#include "PageRuleSupport.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleValidChanGeneralTab, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidChanGeneralTab, "Rule Valid Chan General Tab")

void CUserRuleValidChanGeneralTab::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidChanGeneralTab"); }

BOOL CUserRuleValidChanGeneralTab::IsValid() { return TRUE; }
