// "Rule Valid Transfert": a module's transfer kind sets the bounds of the matching data size.
#include "user/UserRules.h"

#include "PageRuleSupport.h"
#include "edscore/ToolEIP.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamNumeric.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleValidTransfert, CAppRuleCheckParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValidTransfert, "Rule Valid Transfert")

void CUserRuleValidTransfert::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleValidTransfert"); }

BOOL CUserRuleValidTransfert::IsValueValid(CAppVariant& vValue)
{
    BYTE byKind = 0;
    if (!ToByte(vValue, byKind))
        return FALSE;
    CAppParam* pParam = GetParam();
    if (pParam == nullptr || dynamic_cast<CAppParamEnumSingle*>(pParam) == nullptr)
        return TRUE;
    if (byKind != 0 && byKind != 1 && byKind != 3 && byKind != 4)
        return TRUE;
    CAppParamGroup* pGroup = pParam->GetParent();
    if (pGroup == nullptr)
        return TRUE;
    const char* pszSize = pParam->GetKey().CompareNoCase("GEN_OUTPUT_TRANSFERT") == 0 ? "GEN_OUTPUT_SIZE" : "GEN_INPUT_SIZE";
    // A size of another kind has no bounds to set: as if it were missing.
    auto* pSize = dynamic_cast<CAppParamNumeric*>(pGroup->_GetAt(pszSize));
    if (pSize == nullptr)
        return TRUE;
    ApplyTransferFormatLimits(pSize, byKind, pGroup, pGroup->GetParent(), FALSE);
    return TRUE;
}
