// "Rule Valid Enable DHCP": a device's DHCP switch shows or hides its DHCP type and identifier.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "user/ToolEIPChannel.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleValidEnableDHCP, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidEnableDHCP, "Rule Valid Enable DHCP")

void CUserRuleValidEnableDHCP::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidEnableDHCP"); }

BOOL CUserRuleValidEnableDHCP::IsValueValid(CAppVariant& vValue)
{
    DWORD dwEnable = 0;
    if (!ToDword(vValue, dwEnable))
        return FALSE;
    ShowDhcpIdentityParams(GetParam(), dwEnable);
    return TRUE;
}
