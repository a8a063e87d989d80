// "Rule Add Sub Node": a device node's chassis and module items, rebuilt from
// its rack, and the device's EDS data around its sheet. Also the chassis
// rebuild and the slot order the chassis and module rules share.
#include "user/UserRules.h"

#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPDevice.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/LinkResource.h"
#include "common/LinkServices.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/ui/TreeCtrl.h"

#include <vector>

IMPLEMENT_DYNCREATE(CUserRuleAddSubNode, CBaseRuleNodeManagement)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleAddSubNode, "Rule Add Sub Node")

void CUserRuleAddSubNode::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleAddSubNode"); }

namespace {

// Returns the group of the first child whose key matches "GRP_CHASSISMODULE*", or null for a null
// device or a device with no such group.
CAppParamGroup* ChassisOf(CAppParamGroup* pDevice)
{
    if (pDevice == nullptr)
        return nullptr;
    POSITION pos = pDevice->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pDevice->GetNextPtr("GRP_CHASSISMODULE*", pos);
        if (pChild != nullptr && pChild->GetGroup() != nullptr)
            return pChild->GetGroup();
    }
    return nullptr;
}

// Deletes the item's children with their item data.
void DeleteChildItems(CAppCtrlTreeViewNode* pTreeNode, HTREEITEM hItem)
{
    CTreeCtrl* pTree = pTreeNode->GetTreeCtrl();
    if (pTree == nullptr)
        return;
    // Handles are collected first because deleting an item during the sibling walk would break the
    // next-sibling step.
    std::vector<HTREEITEM> children;
    for (HTREEITEM h = pTree->GetChildItem(hItem); h != nullptr; h = pTree->GetNextSiblingItem(h))
        children.push_back(h);
    for (HTREEITEM h : children)
        pTreeNode->DeleteItemData(h);
}

} // namespace

// The chassis item is removed, together with its module items, and then rebuilt. Expansion is
// restored only if an item existed before. hChassis receives the new item, or null if the insert
// fails. It is left unchanged when there is no chassis or no configuration link.
void UpdateChassisModuleLabels(CAppParamGroup* pDevice, HTREEITEM& hChassis)
{
    CAppParamGroup* pChassis = ChassisOf(pDevice);
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    if (pChassis == nullptr || pConfig == nullptr)
        return;
    CAppCtrlTreeViewNode* pTreeNode = pConfig->GetTreeNode();
    CTreeCtrl* pTree = pTreeNode->GetTreeCtrl();
    hChassis = pTreeNode->FindItem(pChassis->GetKey());
    const BOOL bHadItem = hChassis != nullptr;
    BOOL bExpanded = FALSE;
    if (bHadItem) {
        // The expanded state is read before the item is deleted, because it can no longer be read
        // afterwards.
        bExpanded = pTree != nullptr && (pTree->GetItemState(hChassis, TVIS_EXPANDED) & TVIS_EXPANDED) != 0;
        // Deleting the selected item moves the selection to a neighbour, which may still point at nodes a
        // cancelled sheet's undo has freed: the device's item holds the selection meanwhile.
        if (pTree != nullptr)
            for (HTREEITEM h = pTree->GetSelectedItem(); h != nullptr; h = pTree->GetParentItem(h))
                if (h == hChassis) {
                    pTreeNode->SelectItem(pTree->GetParentItem(hChassis));
                    break;
                }
        DeleteChildItems(pTreeNode, hChassis);
        pTreeNode->DeleteItemData(hChassis);
    }
    CString strLabel = GetDeviceDisplayName(pChassis, pConfig->GetResources());
    CString strFile;
    // The suffix is added only when the file-name value exists but is empty. A missing value adds
    // nothing.
    if (pChassis->GetValue(KEY_INF_FILE_NAME, strFile) && strFile.IsEmpty())
        strLabel += LinkLoadString(IDS_LINK_EDS_NOT_FOUND);
    pConfig->InsertEquipmentNode(pChassis, strLabel, pDevice, FALSE);
    // The equipment node is inserted first, then InsertNode gives the tree item under which the
    // modules are added.
    hChassis = pConfig->InsertNode(pChassis, nullptr);
    if (hChassis == nullptr)
        return;
    InsertChassisModules(hChassis);
    if (bHadItem)
        pTreeNode->Expand(hChassis, bExpanded ? TVE_EXPAND : TVE_COLLAPSE);
}

// The children are cleared first, so calling this again does not duplicate modules. For each slot
// from 0 up to the device's rack slot count, only the first module with that slot index is
// inserted. Modules with a missing index, or an index at or beyond the slot count, get no item.
void InsertChassisModules(HTREEITEM hChassis)
{
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    if (hChassis == nullptr || pConfig == nullptr)
        return;
    CAppCtrlTreeViewNode* pTreeNode = pConfig->GetTreeNode();
    DeleteChildItems(pTreeNode, hChassis);
    CAppParam* pNode = pConfig->GetNodeParam(hChassis);
    CAppParamGroup* pChassis = pNode != nullptr ? pNode->GetGroup() : nullptr;
    if (pChassis == nullptr)
        return;
    const UINT nSlots = GetRackSlotCount(pChassis->GetParent());
    for (UINT nSlot = 0; nSlot < nSlots; ++nSlot) {
        POSITION pos = pChassis->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* pChild = pChassis->GetNextPtr(pos);
            CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
            UINT nIndex = 0;
            if (pModule == nullptr || !pModule->GetValue(KEY_INDEX_SLOT, nIndex) || nIndex != nSlot)
                continue;
            pConfig->InsertEquipmentNode(pModule, GetModuleNodeLabel(pModule), pChassis, TRUE);
            break;
        }
    }
}

// Returns -1 when the first slot is lower and 1 otherwise. It returns 0 only when a configuration
// link, group or slot index is missing.
int CompareModulesBySlot(LPARAM lParam1, LPARAM lParam2, LPARAM /*lParamSort*/)
{
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    if (pConfig == nullptr)
        return 0;
    CAppParam* pFirst = pConfig->GetNodeParam(static_cast<DWORD_PTR>(lParam1));
    CAppParam* pSecond = pConfig->GetNodeParam(static_cast<DWORD_PTR>(lParam2));
    CAppParamGroup* pGroup1 = pFirst != nullptr ? pFirst->GetGroup() : nullptr;
    CAppParamGroup* pGroup2 = pSecond != nullptr ? pSecond->GetGroup() : nullptr;
    int nSlot1 = 0;
    int nSlot2 = 0;
    if (pGroup1 == nullptr || pGroup2 == nullptr || !pGroup1->GetValue(KEY_INDEX_SLOT, nSlot1) ||
        !pGroup2->GetValue(KEY_INDEX_SLOT, nSlot2))
        return 0;
    return nSlot1 < nSlot2 ? -1 : 1;
}

void SortModuleItems(HTREEITEM hItem)
{
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    CTreeCtrl* pTree = pConfig != nullptr ? pConfig->GetTreeCtrl() : nullptr;
    if (pTree == nullptr || hItem == nullptr)
        return;
    // The tree passes each child's item data as lParam1 and lParam2, and GetNodeParam resolves
    // that data to a node.
    TVSORTCB sort{hItem, &CompareModulesBySlot, 0};
    pTree->SortChildrenCB(&sort);
}

void CUserRuleAddSubNode::UpdateNode(CAppParamGroup* pNode)
{
    // The rebuilt chassis item is stored in m_hChassisItem, which UpdateItem uses when it is given
    // no item.
    UpdateChassisModuleLabels(pNode, m_hChassisItem);
}

void CUserRuleAddSubNode::UpdateItem(HTREEITEM hItem)
{
    if (hItem == nullptr)
        hItem = m_hChassisItem;
    SortModuleItems(hItem);
}

void CUserRuleAddSubNode::AfterProperties(CAppParamGroup* pNode, int nResult)
{
    // Releases the EDS data that BeforeProperties loaded, passing on the sheet's result.
    ReleaseEquipmentEds(pNode, nResult);
}

BOOL CUserRuleAddSubNode::BeforeProperties(CAppParamGroup* pNode)
{
    // If loading fails, the data is released at once with a result of 2 and the properties are
    // refused, so AfterProperties is not needed to release it.
    if (!LoadEquipmentEds(pNode)) {
        ReleaseEquipmentEds(pNode, 2);
        return FALSE;
    }
    return TRUE;
}
