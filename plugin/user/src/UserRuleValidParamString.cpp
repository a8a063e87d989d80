// "Rule Valid Param String": an EDS text's length within the EDS's bounds.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "user/PageRuleResource.h"
#include "edscore/UserParamString.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleValidParamString, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidParamString, "Rule Valid Param String")

void CUserRuleValidParamString::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidParamString"); }

BOOL CUserRuleValidParamString::IsValueValid(CAppVariant& vValue)
{
    CString strText;
    if (!ToText(vValue, strText))
        return FALSE;
    auto* pString = dynamic_cast<CUserParamString*>(GetParam());
    // An entry that is not an EDS text has no bounds and is accepted as is.
    if (pString == nullptr)
        return TRUE;
    // The stored text's bytes are what the device receives.
    const unsigned long nLength = static_cast<unsigned long>(strText.GetLength());
    const DWORD dwMax = pString->GetMaxSize();
    const DWORD dwMin = pString->GetMinSize();
    // A bound of 0xFFFFFFFF means no bound, and the maximum is tested first. With a maximum of 8
    // and a 10-character text, the too-long message shows 10 and 8 and the value is refused.
    if (dwMax != 0xFFFFFFFF && nLength > dwMax) {
        AfxMessageBox(CheckedFormat(LoadPageRuleString(IDS_PAGE_STRING_TOO_LONG).GetString(), nLength, static_cast<unsigned long>(dwMax)), MB_OK);
        return FALSE;
    }
    // A text shorter than the minimum is refused the same way, with the too-short message.
    if (dwMin != 0xFFFFFFFF && nLength < dwMin) {
        AfxMessageBox(CheckedFormat(LoadPageRuleString(IDS_PAGE_STRING_TOO_SHORT).GetString(), nLength, static_cast<unsigned long>(dwMin)), MB_OK);
        return FALSE;
    }
    return TRUE;
}
