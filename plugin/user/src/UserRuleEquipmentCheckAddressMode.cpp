// "Rule Valid Address Choice": the defaults of its kind until its own behaviour is built.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleEquipmentCheckAddressMode, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleEquipmentCheckAddressMode, "Rule Valid Address Choice")

void CUserRuleEquipmentCheckAddressMode::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleEquipmentCheckAddressMode"); }
