// "Rule Valid AddressTypePortConf": a port's address type shows or hides the address, mask, gateway, domain, speed, duplex and DNS entries.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "user/ToolEIPChannel.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleValidAddressTypePortConf, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidAddressTypePortConf, "Rule Valid AddressTypePortConf")

void CUserRuleValidAddressTypePortConf::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidAddressTypePortConf"); }

BOOL CUserRuleValidAddressTypePortConf::IsValueValid(CAppVariant& vValue)
{
    DWORD dwType = 0;
    if (!ToDword(vValue, dwType))
        return FALSE;
    CAppParamGroup* pParent = ParentOf(GetParam(), __LINE__);
    EnableIPAddressParams(pParent, dwType);
    EnableDnsParams(static_cast<DWORD>(ReadLong(pParent, "ENABLE_DNS")), dwType, pParent);
    return TRUE;
}
