// "Rule Valid AddressTypePortConf": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleValidAddressTypePortConf, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidAddressTypePortConf, "Rule Valid AddressTypePortConf")

void CUserRuleValidAddressTypePortConf::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidAddressTypePortConf"); }
