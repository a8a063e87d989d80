// "Rule Sort Expand": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleSortExpandTree, CBaseRuleSortExpandTree)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleSortExpandTree, "Rule Sort Expand")

void CUserRuleSortExpandTree::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleSortExpandTree"); }
