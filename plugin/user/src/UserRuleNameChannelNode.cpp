// "Rule Channel Node Name": the channel's label with its module name, speed
// and the PLC words of its data.
#include "user/UserRules.h"

#include "common/CoreRegistration.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/Format.h"

IMPLEMENT_DYNCREATE(CUserRuleNameChannelNode, CAppRuleValue)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleNameChannelNode, "Rule Channel Node Name")

void CUserRuleNameChannelNode::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserRuleNameChannelNode");
}

// A null parameter, or one without a group, gives an empty string.
CString CUserRuleNameChannelNode::GetValue(CAppParam* pParam)
{
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    if (pGroup == nullptr)
        return CString();
    CString strName;
    pGroup->GetValue("GEN_GROUP_GENERAL\\GEN_MODULE_NAME", strName);
    CString strLabel = CheckedFormat("Module %s: ", static_cast<const char*>(strName));
    UINT nMode = 0;
    // Without a configuration root, the mode stays 0, so the speed is included.
    if (CAppParamGroup* pRoot = GetConfigRoot())
        pRoot->GetValue("TCPIP\\ADDR_MODE", nMode);
    // Address mode 1 leaves the speed out of the label.
    if (nMode != 1)
    {
        CString strSpeed;
        if (!pGroup->FindFmtValue("GEN_GROUP_ETHERNET\\ETH_BAUD_RATE", strSpeed, GetResources()))
            strSpeed = "??? ";
        strLabel += strSpeed + " - ";
    }
    UINT nInput = 0;
    UINT nOutput = 0;
    pGroup->GetValue("GEN_GROUP_GENERAL\\GEN_INPUT_OFFSET", nInput);
    pGroup->GetValue("GEN_GROUP_GENERAL\\GEN_OUTPUT_OFFSET", nOutput);
    // "%MW" is used for both roots when g_pTpfInParam is null. For example, name "A", speed "100M"
    // and offsets 10 and 20 give "Module A: 100M - IN %MW10 - OUT %MW20".
    const CString strInRoot = g_pTpfInParam != nullptr ? g_pTpfInParam->InputDataWordRootString : CString("%MW");
    const CString strOutRoot = g_pTpfInParam != nullptr ? g_pTpfInParam->OutputDataWordRootString : CString("%MW");
    strLabel += CheckedFormat("IN %s%lu - OUT %s%lu", static_cast<const char*>(strInRoot),
                              static_cast<unsigned long>(nInput), static_cast<const char*>(strOutRoot),
                              static_cast<unsigned long>(nOutput));
    return strLabel;
}
