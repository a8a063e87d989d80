// "Rule Valid Host Valid": DHCP host names of letters, digits and "_" only.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "user/PageRuleResource.h"

#include "platform/MessageBox.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleValidDHCP_Name, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidDHCP_Name, "Rule Valid Host Valid")

void CUserRuleValidDHCP_Name::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidDHCP_Name"); }

// A value that cannot be read as text is refused without a message. A text that fails the letters,
// digits and "_" test is refused with a message box, so the user sees why.
BOOL CUserRuleValidDHCP_Name::IsValueValid(CAppVariant& vValue)
{
    CString strText;
    if (!ToText(vValue, strText))
        return FALSE;
    if (IsNameText(strText, "_"))
        return TRUE;
    AfxMessageBox(LoadPageRuleString(IDS_PAGE_HOST_CHARACTERS), MB_OK);
    return FALSE;
}
