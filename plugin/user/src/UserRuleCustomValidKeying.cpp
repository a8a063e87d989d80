// "Rule Valid Custom Keying": names the first choice of the keying entries "Compatible" or "Must Match".
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "user/PageRuleResource.h"

#include "vantor/AppParamEnumSingle.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleCustomValidKeying, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCustomValidKeying, "Rule Valid Custom Keying")

void CUserRuleCustomValidKeying::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleCustomValidKeying"); }

namespace {

// These five enumerations have their first entry text follow KEYING_CUSTOM.
const char* const kKeyingChoices[] = {"KEYING_MINOR_VERSION", "KEYING_MAJOR_VERSION", "KEYING_PRODUCT_CODE",
                                      "KEYING_PRODUCT_TYPE", "KEYING_VENDOR"};

CString FirstChoiceText(DWORD dwCustom)
{
    // A value of 1 selects the compatible text, and any other value, 0 included, selects
    // must-match.
    return LoadPageRuleString(dwCustom == 1 ? IDS_PAGE_COMPATIBLE : IDS_PAGE_MUST_MATCH);
}

} // namespace

// Renames the choices while the custom value is checked. A value not readable as a DWORD is
// refused with nothing renamed, and keys the parent lacks are skipped.
BOOL CUserRuleCustomValidKeying::IsValueValid(CAppVariant& vValue)
{
    DWORD dwCustom = 0;
    if (!ToDword(vValue, dwCustom))
        return FALSE;
    CAppParamGroup* pParent = ParentOf(GetParam(), __LINE__);
    const CString strText = FirstChoiceText(dwCustom);
    for (const char* pszKey : kKeyingChoices) {
        CAppParamEnumSingle* pEnum = nullptr;
        if (pParent->GetAt(pszKey, pEnum))
            pEnum->SetEntryText(0, strText);
    }
    return TRUE;
}

namespace PageRules {

// Applies the same renaming from the stored KEYING_CUSTOM value. It does nothing without a
// connection or that key, and it skips entries that are not single enumerations.
void NameCustomKeyingChoices(CAppParamGroup* pConnection)
{
    if (pConnection == nullptr || pConnection->_GetAt("KEYING_CUSTOM") == nullptr)
        return;
    const CString strText = FirstChoiceText(ReadDword(pConnection, "KEYING_CUSTOM", 0));
    for (const char* pszKey : kKeyingChoices)
        if (auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pConnection->_GetAt(pszKey)))
            pEnum->SetEntryText(0, strText);
}

} // namespace PageRules
