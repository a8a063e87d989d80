// "Rule Valid Param String": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleValidParamString, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidParamString, "Rule Valid Param String")

void CUserRuleValidParamString::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidParamString"); }
