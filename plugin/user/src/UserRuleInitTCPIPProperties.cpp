// "Rule Init Page Board Address": the module's address mode is shown while the address is static.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "common/PluginGlobals.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleInitTCPIPProperties, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInitTCPIPProperties, "Rule Init Page Board Address")

void CUserRuleInitTCPIPProperties::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleInitTCPIPProperties"); }

// Checks the group, the display options and the ADDR_MODE key in turn, and any failure goes to
// BadPointer. The mode control is shown only for mode 0; for other modes Show is not called, so
// this method leaves its visibility unchanged.
void CUserRuleInitTCPIPProperties::InitializePage()
{
    CAppParamGroup* pGroup = GetParam() != nullptr ? GetParam()->GetGroup() : nullptr;
    if (pGroup == nullptr)
        BadPointer(__LINE__);
    if (GetDisplayOptions() == nullptr)
        BadPointer(__LINE__);
    const DWORD dwMode = ReadDword(pGroup, "ADDR_MODE");
    CAppParam* pMode = pGroup->_GetAt("ADDR_MODE");
    if (pMode == nullptr)
        BadPointer(__LINE__);
    if (dwMode == 0)
        Show(pMode, TRUE);
}
