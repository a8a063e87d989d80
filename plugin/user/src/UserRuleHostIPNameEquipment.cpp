// "Rule Host IP Equipment Name": a device's label from its number, address,
// topic and display name, as the display options ask.
#include "user/UserRules.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/DeviceNumbers.h"
#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/Format.h"

IMPLEMENT_DYNCREATE(CUserRuleHostIPNameEquipment, CAppRuleValue)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleHostIPNameEquipment, "Rule Host IP Equipment Name")

void CUserRuleHostIPNameEquipment::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserRuleHostIPNameEquipment");
}

CString CUserRuleHostIPNameEquipment::GetValue(CAppParam* pParam)
{
    // Missing display options throw, while a parameter without a group gives an empty label.
    if (GetDisplayOptions() == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    if (pGroup == nullptr)
        return CString();
    CString strLabel;
    if (GetDisplayOptionValue("DISPLAY_KESTRANE NUMBER") == 1)
        strLabel = CheckedFormat("[%03u] ", GetKestraneNumber(pGroup));
    if (GetDisplayOptionValue("DISPLAY_ADDRESS") == 1)
    {
        strLabel += " ";
        CString strAddress;
        // If FindFmtValue fails the surrounding spaces are still added, so the label keeps its
        // spacing.
        if (pGroup->FindFmtValue("NET_IPADDR", strAddress, GetResources()))
            strLabel += strAddress;
        strLabel += "   ";
    }
    CString strTopic;
    CBaseLnkConfig* pLink = GetUserConfigLink();
    // When the device has an item in the link's tree, the topic is the tag console's equipment
    // name for it; it stays empty if the console is absent or the lookup fails. Otherwise the
    // stored TOPIC NAME is used.
    HTREEITEM hItem = pLink != nullptr ? pLink->GetTreeNode()->FindItem(pGroup->GetKey()) : nullptr;
    if (hItem != nullptr && hItem != TVI_ROOT)
    {
        if (CInterfaceTagConsole* pTags = GetTagConsoleInterface())
            if (!pTags->GetEquipmentName(reinterpret_cast<TAG_EQUIP_HANDLE>(hItem), strTopic))
                strTopic.Empty();
    }
    else
        pGroup->GetValue("TOPIC NAME", strTopic);
    strLabel += strTopic;
    strLabel += "  ";
    strLabel += GetDeviceDisplayName(pGroup, GetResources());
    return strLabel;
}
