// "Rule Sort Expand": after a rebuild the module's TCP/IP node and the channel
// node are expanded and the devices under the TCP/IP node sorted by name.
#include "user/UserRules.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/CoreRegistration.h"

#include "vantor/AppParam.h"
#include "vantor/AppResources.h"

#include "platform/ui/TreeCtrl.h"

IMPLEMENT_DYNCREATE(CUserRuleSortExpandTree, CBaseRuleSortExpandTree)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleSortExpandTree, "Rule Sort Expand")

void CUserRuleSortExpandTree::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleSortExpandTree"); }

// Walks every key-to-item pair of the tree node and expands items keyed TCPIP or CHANNEL, in any
// case. It then sorts the children of the TCPIP item; if several TCPIP keys exist, the last one
// met is the one sorted.
void CUserRuleSortExpandTree::SortExpand()
{
    CAppCtrlTreeViewNode* pTreeNode = GetTreeNode();
    if (pTreeNode == nullptr)
        return;
    HTREEITEM hTcpip = nullptr;
    POSITION pos = pTreeNode->GetStartPosition();
    while (pos != nullptr) {
        CString strKey;
        HTREEITEM hItem = nullptr;
        pTreeNode->GetNextAssoc(pos, strKey, hItem);
        if (strKey.CompareNoCase("TCPIP") == 0)
            hTcpip = hItem;
        if (strKey.CompareNoCase("TCPIP") == 0 || strKey.CompareNoCase("CHANNEL") == 0)
            pTreeNode->Expand(hItem, TVE_EXPAND);
    }
    if (hTcpip != nullptr && pTreeNode->GetTreeCtrl() != nullptr)
        pTreeNode->GetTreeCtrl()->SortChildren(hTcpip);
}

// Sorts the item among its siblings. Nothing happens for a top-level item, for a parent without a
// parameter, or under TCPIP, whose children SortExpand orders instead.
void CUserRuleSortExpandTree::SortItem(HTREEITEM hItem)
{
    CAppCtrlTreeViewNode* pTreeNode = GetTreeNode();
    CTreeCtrl* pTree = pTreeNode != nullptr ? pTreeNode->GetTreeCtrl() : nullptr;
    if (pTree == nullptr || hItem == nullptr)
        return;
    const HTREEITEM hParent = pTree->GetParentItem(hItem);
    if (hParent == nullptr)
        return;
    CAppParam* pParent = pTreeNode->GetParam(hParent);
    if (pParent != nullptr && pParent->GetKey().CompareNoCase("TCPIP") != 0)
        pTree->SortChildren(hParent);
}
