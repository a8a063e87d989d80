// "Rule Valid DNS": the DNS switch shows or hides the two DNS servers.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "user/ToolEIPChannel.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleValidDns, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidDns, "Rule Valid DNS")

void CUserRuleValidDns::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidDns"); }

BOOL CUserRuleValidDns::IsValueValid(CAppVariant& vValue)
{
    DWORD dwSwitch = 0;
    if (!ToDword(vValue, dwSwitch))
        return FALSE;
    // The address type is read from the sibling entry, so the DNS entries follow both settings.
    // The address-type rule calls EnableDnsParams with the roles swapped, so changing either
    // setting gives the same result.
    CAppParamGroup* pParent = ParentOf(GetParam(), __LINE__);
    EnableDnsParams(dwSwitch, ReadDword(pParent, "ENABLE_ADDRESS_TYPE"), pParent);
    return TRUE;
}
