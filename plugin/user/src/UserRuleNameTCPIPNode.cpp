// "Rule TCPIP Node Name": the module's TCP/IP node label from its address mode.
#include "user/RuleResource.h"
#include "user/UserRules.h"

#include "common/CoreRegistration.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserRuleNameTCPIPNode, CAppRuleValue)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleNameTCPIPNode, "Rule TCPIP Node Name")

void CUserRuleNameTCPIPNode::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserRuleNameTCPIPNode");
}

CString CUserRuleNameTCPIPNode::GetValue(CAppParam* pParam)
{
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    if (pGroup == nullptr)
        return CString();
    UINT nMode = 0;
    pGroup->GetValue("ADDR_MODE", nMode);
    // Only the three modes have a text; another value leaves the head empty.
    CString strLabel = nMode <= 2 ? LoadRuleString(IDS_RULE_TCPIP_STATIC + nMode) : CString();
    strLabel += " - ";
    CString strAddress;
    if (pGroup->FindFmtValue("GEN_IPADDR", strAddress, GetResources()))
        strLabel += strAddress;
    else
        strLabel += "???.???.???.??? ";
    return strLabel;
}
