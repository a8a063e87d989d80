// "Rule Valid SNMP String": SNMP texts of letters, digits, "_" and "-" only.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "user/PageRuleResource.h"

#include "platform/MessageBox.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleValidSNMP_String, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidSNMP_String, "Rule Valid SNMP String")

void CUserRuleValidSNMP_String::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidSNMP_String"); }

// Same pattern as the DHCP name rule, with "-" also allowed. A failing text is refused with a
// message box, while a value not readable as text is refused without one.
BOOL CUserRuleValidSNMP_String::IsValueValid(CAppVariant& vValue)
{
    CString strText;
    if (!ToText(vValue, strText))
        return FALSE;
    if (IsNameText(strText, "_-"))
        return TRUE;
    AfxMessageBox(LoadPageRuleString(IDS_PAGE_SNMP_CHARACTERS), MB_OK);
    return FALSE;
}
