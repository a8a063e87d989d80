// Label pieces the naming rules share: display names, slot texts, the module
// label and the relabelling of rack items.
#include "user/RuleResource.h"
#include "user/ToolEIPStatus.h"
#include "user/UserRules.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"

#include "platform/Format.h"
#include "platform/ui/TreeCtrl.h"

int GetDisplayOptionValue(const char* pszKey)
{
    int nValue = 1;
    if (CAppParamGroup* pOptions = GetDisplayOptions())
        pOptions->GetValue(pszKey, nValue);
    return nValue;
}

// The stored name, not the resources' one: the node's own label rule calls this, and asking the
// resources would run that rule again.
CString GetDeviceDisplayName(CAppParamGroup* pNode, CAppResources* /*pResources*/)
{
    if (pNode == nullptr)
        return CString();
    // An empty slot reads in the language of the windows, whichever language saved its name.
    CString strFile;
    if (pNode->GetAlias() == "GRP_MODULE" && pNode->GetValue("INF_FILE_NAME", strFile) && strFile.IsEmpty())
        return GetEmptyText();
    CString strCatalog;
    // A catalogue number of blanks only counts as none.
    if (GetDisplayOptionValue("DISPLAY_CATALOG_PRODUCT") == 1 && pNode->GetValue("INF_CATALOG", strCatalog) &&
        !strCatalog.Trim().IsEmpty())
        return strCatalog;
    return pNode->GetName(nullptr);
}

CString GetSlotText(CAppParamGroup* pDevice, UINT nIndex)
{
    // A stored DISPLAY_SLOT of another kind reads as none rather than throwing.
    auto* pSlots = pDevice != nullptr ? dynamic_cast<CAppParamEnumSingle*>(pDevice->_GetAt("DISPLAY_SLOT")) : nullptr;
    if (pSlots == nullptr || nIndex >= pSlots->GetCount())
        return CString();
    DWORD dwValue = 0;
    CString strText;
    pSlots->GetEntry(nIndex, dwValue, strText);
    return strText;
}

CString GetModuleNodeLabel(CAppParamGroup* pModule)
{
    if (pModule == nullptr)
        return CString();
    CAppResources* pResources = GetUserConfigLink() != nullptr ? GetUserConfigLink()->GetResources() : nullptr;
    UINT nSlot = 0;
    if (!pModule->GetValue("INDEX_SLOT", nSlot))
        return pModule->GetName(nullptr);
    CAppParamGroup* pRack = pModule->GetParent();
    CAppParamGroup* pDevice = pRack != nullptr ? pRack->GetParent() : nullptr;
    const CString strSlot = GetSlotText(pDevice, nSlot);
    CString strName = GetDeviceDisplayName(pModule, pResources);
    int nConnecting = 0;
    int nMultiple = 0;
    const BOOL bConnecting = pModule->GetValue("CONNECTING_SLOT", nConnecting);
    const BOOL bMultiple = pModule->GetValue("MULTIPLE_SLOT", nMultiple);
    if ((bConnecting || bMultiple) && nConnecting != nMultiple)
        strName = CheckedFormat(LoadRuleString(IDS_RULE_SLOT_TAKEN), static_cast<const char*>(strName));
    return CheckedFormat("[%s]  %s", static_cast<const char*>(strSlot), static_cast<const char*>(strName));
}

void RefreshModuleLabels()
{
    CBaseLnkConfig* pLink = GetUserConfigLink();
    if (pLink == nullptr)
        return;
    CAppCtrlTreeViewNode* pTree = pLink->GetTreeNode();
    CTreeCtrl* pCtrl = pTree->GetTreeCtrl();
    if (pCtrl == nullptr)
        return;
    POSITION pos = pTree->GetStartPosition();
    while (pos != nullptr)
    {
        CString strKey;
        HTREEITEM hItem = nullptr;
        pTree->GetNextAssoc(pos, strKey, hItem);
        const CString strUpper = CString(strKey).MakeUpper();
        CAppParam* pNode = strUpper.Find("GRP_CHASSISMODULE") >= 0 || strUpper.Find("GRP_MODULE") >= 0
                               ? pLink->GetNodeParam(hItem)
                               : nullptr;
        if (pNode == nullptr)
            continue;
        if (strUpper.Find("GRP_CHASSISMODULE") >= 0)
            pCtrl->SetItemText(hItem, GetDeviceDisplayName(pNode->GetGroup(), pLink->GetResources()));
        else
            pCtrl->SetItemText(hItem, GetModuleNodeLabel(pNode->GetGroup()));
    }
}
