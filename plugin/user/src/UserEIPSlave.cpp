// "Rule EIP Slave": a local slave node's label.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"
#include "common/DeviceNumbers.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/Format.h"

IMPLEMENT_DYNCREATE(CUserEIPSlave, CAppRuleValue)
IMPLEMENT_CORE_REGISTER_RECORD(CUserEIPSlave, "Rule EIP Slave")

void CUserEIPSlave::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserEIPSlave"); }

// Gives an empty string when the parameter or its group is null. When display option
// "DISPLAY_KESTRANE NUMBER" equals 1, the name gets the group's number as a zero-padded
// three-digit prefix; for example, 7 gives "[007] Name".
CString CUserEIPSlave::GetValue(CAppParam* pParam)
{
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    if (pGroup == nullptr)
        return CString();
    CString strLabel;
    if (GetDisplayOptionValue("DISPLAY_KESTRANE NUMBER") == 1)
        strLabel = CheckedFormat("[%03u] ", GetKestraneNumber(pGroup));
    return strLabel + pParam->GetName(nullptr);
}
