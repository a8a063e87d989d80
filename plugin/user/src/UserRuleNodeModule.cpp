// "Rule Module Node Management": a module's sheet needs the EDS data of the
// module and of its device; closing it puts the module back among its slots.
#include "user/UserRules.h"

#include "edscore/EdsKeys.h"
#include "user/ToolEIPDevice.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/ui/TreeCtrl.h"

IMPLEMENT_DYNCREATE(CUserRuleNodeModule, CBaseRuleNodeManagement)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleNodeModule, "Rule Module Node Management")

void CUserRuleNodeModule::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleNodeModule"); }

namespace {

// Walks two levels up, from module to rack to device, and gives null when the module or its parent
// is null. BeforeProperties relies on this to refuse a null module before anything else touches
// it.
CAppParamGroup* DeviceOfModule(CAppParamGroup* pModule)
{
    CAppParamGroup* pChassis = pModule != nullptr ? pModule->GetParent() : nullptr;
    return pChassis != nullptr ? pChassis->GetParent() : nullptr;
}

} // namespace

// Sorts the item's children first, even when no tree is available. Then it relabels each child: a
// child with a parameter group gets its module label, and any other child gets the label the
// configuration gives its node.
void CUserRuleNodeModule::UpdateItem(HTREEITEM hItem)
{
    SortModuleItems(hItem);
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    CTreeCtrl* pTree = pConfig != nullptr ? pConfig->GetTreeCtrl() : nullptr;
    if (pTree == nullptr || hItem == nullptr)
        return;
    CAppCtrlTreeViewNode* pTreeNode = pConfig->GetTreeNode();
    // Fixed texts for the change, whatever the tree uses otherwise; a module in a slot keeps its
    // slot in its label, as when the rack was built.
    const BOOL bCallback = pTreeNode->IsCallbackItems();
    pTreeNode->SetCallbackItems(FALSE);
    for (HTREEITEM h = pTree->GetChildItem(hItem); h != nullptr; h = pTree->GetNextSiblingItem(h)) {
        CAppParam* pNode = pConfig->GetNodeParam(h);
        CAppParamGroup* pGroup = pNode != nullptr ? pNode->GetGroup() : nullptr;
        pTreeNode->SetItemLabel(pGroup != nullptr ? GetModuleNodeLabel(pGroup) : pConfig->GetNodeLabel(h), h);
    }
    // Puts back the caller's setting, so the fixed-text mode lasts only for this loop.
    pTreeNode->SetCallbackItems(bCallback);
}

// The device is built before the module because the module's build is handed the device. A
// vendor-name entry marks data already loaded, so each node is built only when that entry is
// missing. Either failure refuses the sheet.
BOOL CUserRuleNodeModule::BeforeProperties(CAppParamGroup* pModule)
{
    CAppParamGroup* pDevice = DeviceOfModule(pModule);
    if (pDevice == nullptr)
        return FALSE;
    if (pDevice->_GetAt(EDS_DEVICE_VENDNAME) == nullptr && !BuildDeviceFromEds(pDevice, pDevice, FALSE))
        return FALSE;
    if (pModule->_GetAt(EDS_DEVICE_VENDNAME) == nullptr && !BuildDeviceFromEds(pModule, pDevice, FALSE))
        return FALSE;
    return TRUE;
}

// Re-inserts the rack node, adds the module under it, and then drops the EDS groups of module and
// device from the full EDS list. Without the library root or that list it returns early, so the
// groups stay and the modular flags are not removed.
void CUserRuleNodeModule::AfterProperties(CAppParamGroup* pModule, int nResult)
{
    if (pModule == nullptr)
        return;
    CAppParamGroup* pDevice = DeviceOfModule(pModule);
    if (CBaseLnkConfig* pConfig = GetUserConfigLink()) {
        pConfig->InsertNode(pModule->GetParent(), nullptr);
        pConfig->AddNode(pModule);
    }
    CAppParamGroup* pList = nullptr;
    CAppParamGroup* pLibrary = GetDeviceLibraryRoot();
    CAppParam* pFound = pLibrary != nullptr ? pLibrary->_GetAt(KEY_EDS_LIST_FULL) : nullptr;
    pList = pFound != nullptr ? pFound->GetGroup() : nullptr;
    if (pList == nullptr)
        return;
    DropEdsGroups(pList, pModule, nResult);
    if (pDevice != nullptr)
        DropEdsGroups(pList, pDevice, nResult);
    // Each node loses its modular flag only when it has one; a null device is skipped.
    for (CAppParamGroup* pNode : {pDevice, pModule})
        if (pNode != nullptr && pNode->_GetAt(KEY_IS_MODULAR) != nullptr)
            pNode->RemoveParam(KEY_IS_MODULAR);
}
