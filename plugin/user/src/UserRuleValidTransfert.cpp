// "Rule Valid Transfert": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleValidTransfert, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidTransfert, "Rule Valid Transfert")

void CUserRuleValidTransfert::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidTransfert"); }
