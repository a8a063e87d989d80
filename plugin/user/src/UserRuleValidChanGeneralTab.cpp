// "Rule Valid Chan General Tab": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleValidChanGeneralTab, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidChanGeneralTab, "Rule Valid Chan General Tab")

void CUserRuleValidChanGeneralTab::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidChanGeneralTab"); }
