// "Rule Valid SNMP Manage": SNMP management locks the agent's location and contact.
#include "user/UserRules.h"

#include "PageRuleSupport.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleValidSNMP_Manage, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidSNMP_Manage, "Rule Valid SNMP Manage")

void CUserRuleValidSNMP_Manage::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidSNMP_Manage"); }

// Value 1 locks location and contact, and any other value unlocks them. A missing entry is
// reported through BadPointer with this line before the locks are set.
BOOL CUserRuleValidSNMP_Manage::IsValueValid(CAppVariant& vValue)
{
    DWORD dwManage = 0;
    if (!ToDword(vValue, dwManage))
        return FALSE;
    CAppParamGroup* pParent = ParentOf(GetParam(), __LINE__);
    CAppParam* pLocation = pParent->_GetAt("SNMP_LOCATION");
    CAppParam* pContact = pParent->_GetAt("SNMP_CONTACT");
    if (pLocation == nullptr || pContact == nullptr)
        BadPointer(__LINE__);
    // Both locks are set on every check, so they always follow the current value.
    Lock(pLocation, dwManage == 1);
    Lock(pContact, dwManage == 1);
    return TRUE;
}
