// "Rule Init Display Option": remembers the catalogue-name option as the page opens.
#include "user/UserRules.h"

#include "PageRuleSupport.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleInitDisplayOption, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInitDisplayOption, "Rule Init Display Option")

void CUserRuleInitDisplayOption::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleInitDisplayOption"); }

// Last DISPLAY_CATALOG_PRODUCT value read when a page opened. It starts at 0 and keeps its
// previous value whenever the key is absent.
int g_nDisplayCatalogAtInit = 0;

// Records the option as a side effect and defers to the base ShowLink for the answer. With no
// parameter it returns TRUE without recording anything.
BOOL CUserRuleInitDisplayOption::ShowLink()
{
    CAppParam* pParam = GetParam();
    if (pParam == nullptr)
        return TRUE;
    BOOL bFound = FALSE;
    const LONG nValue = ReadLong(pParam->GetGroup(), "DISPLAY_CATALOG_PRODUCT", &bFound);
    if (bFound)
        g_nDisplayCatalogAtInit = nValue;
    return CAppRuleInitParam::ShowLink();
}
