// "Rule Valid Keying": the six keying entries are shown for keying kind 3 only.
#include "user/UserRules.h"

#include "PageRuleSupport.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleValidKeying, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidKeying, "Rule Valid Keying")

void CUserRuleValidKeying::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidKeying"); }

// A value that is not a number is refused and leaves the keying entries as they were.
BOOL CUserRuleValidKeying::IsValueValid(CAppVariant& vValue)
{
    DWORD dwKind = 0;
    if (!ToDword(vValue, dwKind))
        return FALSE;
    CAppParamGroup* pParent = ParentOf(GetParam(), __LINE__);
    // Kind 3 shows all six entries, and any other kind hides them. Because this runs on each
    // check, the page always matches the current value.
    for (const char* pszKey : {"KEYING_CUSTOM", "KEYING_MINOR_VERSION", "KEYING_MAJOR_VERSION", "KEYING_PRODUCT_CODE",
                               "KEYING_PRODUCT_TYPE", "KEYING_VENDOR"})
        Show(pParent->_GetAt(pszKey), dwKind == 3);
    return TRUE;
}
