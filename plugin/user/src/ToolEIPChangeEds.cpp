// The device's change of EDS file.
#include "user/ToolEIPChangeEds.h"

#include "edscore/EdsCatalog.h"
#include "user/ToolEIPChannel.h"
#include "user/UserRuleCommands.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/DeviceNumbers.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppTools.h"

#include "platform/Format.h"
#include "platform/ui/PropertySheet.h"
#include "platform/ui/WaitCursor.h"

#include <memory>

namespace {

constexpr size_t kFileNameField = 50;

void CopyNumber(CAppParamGroup* pFrom, CAppParamGroup* pTo, const char* pszKey)
{
    DWORD dwValue = 0;
    if (pTo->_GetAt(pszKey) != nullptr && pFrom->GetValue(pszKey, dwValue))
        pTo->SetValue(pszKey, dwValue);
}

void CopyText(CAppParamGroup* pFrom, CAppParamGroup* pTo, const char* pszKey)
{
    CString strValue;
    if (pTo->_GetAt(pszKey) != nullptr && pFrom->GetValue(pszKey, strValue))
        pTo->SetValue(pszKey, strValue);
}

void CopyBytes(CAppParamGroup* pFrom, CAppParamGroup* pTo, const char* pszKey)
{
    CAppParam* pSource = pFrom->_GetAt(pszKey);
    CAppParam* pTarget = pTo->_GetAt(pszKey);
    if (pSource == nullptr || pTarget == nullptr)
        return;
    CByteArray arr;
    pSource->GetData(arr);
    pTarget->SetData(arr);
}

// The designation and the network identity; the name travels in
// TOPIC_NAME_TEMP, which the device page takes on its first showing.
void CarrySettings(CAppParamGroup* pOld, CAppParamGroup* pNew)
{
    CopyText(pOld, pNew, "COMMENT");
    CString strName;
    if (pOld->GetValue("TOPIC NAME", strName)) {
        pNew->RemoveParam("TOPIC_NAME_TEMP");
        pNew->SetAt("TOPIC_NAME_TEMP", new CAppParamValue("TOPIC_NAME_TEMP"))->SetValue(strName);
    }
    for (const char* pszKey : {"EQUIPMENT STATE", "AUTOLINK", "NET_DHCP_TYPE", "KESTRANE NUMBER", "NET_ENABLE_DHCP"})
        CopyNumber(pOld, pNew, pszKey);
    DWORD dwDhcp = 0;
    if (CAppParam* pEnable = pNew->_GetAt("NET_ENABLE_DHCP")) {
        pEnable->GetValue(dwDhcp);
        ShowDhcpIdentityParams(pEnable, dwDhcp);
    }
    // Again: showing the identity fields may have reset it.
    CopyNumber(pOld, pNew, "NET_DHCP_TYPE");
    CopyText(pOld, pNew, "NET_HOST");
    CAppParam* pMac = pNew->_GetAt("NET_MAC_ADDRESS");
    if (pMac != nullptr && dynamic_cast<CAppParamValue*>(pMac) != nullptr)
        CopyText(pOld, pNew, "NET_MAC_ADDRESS");
    else
        CopyBytes(pOld, pNew, "NET_MAC_ADDRESS");
    CopyBytes(pOld, pNew, "NET_IPADDR");
}

// The device out of the configuration but alive: its declared items and
// tree items go, the node is kept for a possible return.
struct ST_DETACHED
{
    CAppParamGroup* pNode = nullptr;
    CAppParamGroup* pParent = nullptr;
    CString strKey;
};

BOOL Detach(CBaseLnkConfig* pConfig, CAppParamGroup* pDevice, ST_DETACHED& detached)
{
    CAppParamGroup* pParent = pDevice->GetParent();
    if (pParent == nullptr)
        return FALSE;
    ClearNodeItems(pDevice);
    pConfig->GetTreeNode()->DeleteItem(pDevice);
    detached.strKey = pDevice->GetKey();
    if (pParent->DetachParam(detached.strKey) != pDevice)
        return FALSE;
    detached.pNode = pDevice;
    detached.pParent = pParent;
    return TRUE;
}

// The same node under the same key again, with its tree items and declared items.
void Reattach(CBaseLnkConfig* pConfig, ST_DETACHED& detached)
{
    if (detached.pParent->SetAt(detached.strKey, detached.pNode, CAppParamGroup::EN_ADD_KEY) != detached.pNode)
        return;
    std::unique_ptr<CAppRuleFilter> pSort(pConfig->GetSortRule());
    pConfig->InsertNode(detached.pNode, pSort.get());
    SaveExtended(detached.pNode, nullptr);
    NotifyServerNode(detached.pNode);
}

} // namespace

BOOL ChangeDeviceEdsFile(CPropertySheet* pSheet, CAppParamGroup* pDevice, XML_ELEMENT* pEntry)
{
    if (pDevice == nullptr || pEntry == nullptr)
        return FALSE;
    // A name longer than the catalogue field names no library file.
    const std::string strFile = CEdsCatalog::GetAttribute(pEntry, "FileName", kFileNameField + 1);
    if (strFile.empty() || strFile.size() > kFileNameField)
        return FALSE;
    CBaseLnkConfig* pLibrary = GetEquipListLink();
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    CBaseRuleLoadSave* pLoad = pLibrary != nullptr ? pLibrary->GetLoadSaveRule() : nullptr;
    if (pLoad == nullptr || pConfig == nullptr)
        return FALSE;

    std::unique_ptr<CAppParamGroup> pNew;
    {
        CWaitCursor wait;
        pNew.reset(pLoad->LoadFile(CString(strFile.c_str()), FALSE));
    }
    if (pNew == nullptr)
        return FALSE;
    CarrySettings(pDevice, pNew.get());
    // The replacement must be able to go in before anything of the old one goes.
    std::unique_ptr<CBaseRuleCommandCopy> pCopy(pLibrary->FindCopyRule(pNew.get()));
    if (pCopy == nullptr)
        return FALSE;

    if (pSheet != nullptr) {
        pSheet->EndDialog(2);
        pSheet->DestroyWindow();
    }
    ST_DETACHED detached;
    if (!Detach(pConfig, pDevice, detached))
        return FALSE;
    // The replacement takes a key of its own, never the old device's path.
    CAppParamGroup* pRoot = pConfig->GetConfigRoot();
    if (pRoot != nullptr && pRoot == detached.pParent) {
        const CString strRootKey = CAppTools::GetRootKey(pNew->GetKey());
        while (CheckedFormat("%s_%u", strRootKey.GetString(), static_cast<unsigned>(pRoot->GetAutoIndex()))
                   .CompareNoCase(detached.strKey) == 0)
            pRoot->IncAutoIndex();
    }
    pNew->SetRef("TCPIP");
    if (auto* pUserCopy = dynamic_cast<CUserRuleCommandCopy*>(pCopy.get()))
        pUserCopy->SetKeepAddress();
    BOOL bPasted = FALSE;
    try {
        bPasted = pCopy->Paste(pNew.release());
    } catch (...) {
        Reattach(pConfig, detached);
        throw;
    }
    if (!bPasted) {
        Reattach(pConfig, detached);
        return FALSE;
    }
    delete detached.pNode;
    return TRUE;
}
