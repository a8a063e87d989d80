// "Rule Valid Address Choice": a device's DHCP type shows its MAC address or its host name.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "user/ToolEIPChannel.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleEquipmentCheckAddressMode, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleEquipmentCheckAddressMode, "Rule Valid Address Choice")

void CUserRuleEquipmentCheckAddressMode::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleEquipmentCheckAddressMode"); }

BOOL CUserRuleEquipmentCheckAddressMode::IsValueValid(CAppVariant& vValue)
{
    DWORD dwType = 0;
    if (!ToDword(vValue, dwType))
        return FALSE;
    ShowDhcpIdentityField(GetParam(), dwType);
    return TRUE;
}
