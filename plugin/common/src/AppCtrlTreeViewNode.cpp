/*
 * Keeps tree-control items for CAppParam objects: each item carries a heap CAppTreeItemData that
 * this class owns and tracks in m_mapData, and is found by its upper-cased key through m_mapItems,
 * with m_mapKeys mapping back from item to key. Every control call goes through Tree(), so once
 * the saved control no longer matches its window handle, calls do nothing, return null or throw.
 * Init must come before any insert, and InsertRootItem sets the item FindItem returns for the root
 * key. Deletion walks children first and frees each item's data only after the control item is
 * gone.
 */
#include "common/AppCtrlTreeViewNode.h"

#include "common/AppTreeItemData.h"
#include "common/BaseLnkConfig.h"

#include "vantor/AppException.h"
#include "vantor/AppParam.h"
#include "vantor/AppResources.h"

#include "platform/ui/TreeCtrl.h"

#include <vector>

// New items go after their last sibling unless m_hInsertAfter is changed.
CAppCtrlTreeViewNode::CAppCtrlTreeViewNode() : m_hInsertAfter(TVI_LAST) {}

CAppCtrlTreeViewNode::~CAppCtrlTreeViewNode() = default;

CTreeCtrl* CAppCtrlTreeViewNode::Tree() const
{
    // The pointer is used only while the saved handle is still non-null and still maps to this
    // same permanent window object; otherwise every caller sees no tree.
    if (m_pTree == nullptr || m_pTreeWidget.isNull() || CWnd::FromHandlePermanent(m_pTreeWidget.data()) != m_pTree)
        return nullptr;
    return m_pTree;
}

void CAppCtrlTreeViewNode::Init(CTreeCtrl* pTree, BOOL bCallback, CString strRootKey)
{
    // Detach clears the pointer first, so the data of the old control's items is freed without
    // touching that control.
    if (pTree != m_pTree || Tree() == nullptr)
        Detach(); // the items of another control are not this one's
    m_pTree = pTree;
    m_pTreeWidget = pTree != nullptr ? pTree->m_hWnd : nullptr;
    m_bCallback = bCallback;
    m_strRootKey = strRootKey;
    // Empties the new control, including items this node did not insert; only data found in
    // m_mapData is deleted.
    DeleteAllItems();
}

HTREEITEM CAppCtrlTreeViewNode::InsertParam(CAppParam* pParam, HTREEITEM hParent, CString strKey)
{
    if (Tree() == nullptr || Tree()->m_hWnd == nullptr)
        throw CAppException("appctrltreeviewnode", __LINE__, "Bad pointer");
    // Held by unique_ptr so the data is freed if insertion fails or throws before release.
    auto pData = std::make_unique<CAppTreeItemData>(pParam);

    TVINSERTSTRUCT tvis{};
    tvis.hParent = hParent;
    tvis.hInsertAfter = m_hInsertAfter;
    tvis.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    tvis.item.lParam = reinterpret_cast<LPARAM>(pData.get());
    CString strName;
    // In callback mode the control asks its owner for text and image whenever it needs them.
    if (m_bCallback) {
        tvis.item.pszText = LPSTR_TEXTCALLBACK;
        tvis.item.iImage = tvis.item.iSelectedImage = I_IMAGECALLBACK;
    } else {
        CAppResources* pResources = m_pLink != nullptr ? m_pLink->GetResources() : nullptr;
        if (m_bImageCallback) {
            tvis.item.iImage = tvis.item.iSelectedImage = I_IMAGECALLBACK;
        } else {
            // Index 0 when there is no link, no resources or no parameter.
            const int nImage =
                pResources != nullptr && pParam != nullptr ? static_cast<int>(pResources->GetImageIndex(pParam, "")) : 0;
            tvis.item.iImage = tvis.item.iSelectedImage = nImage;
        }
        if (pParam != nullptr)
            strName = pParam->GetName(pResources);
        // The text points into strName, which stays in scope until after InsertItem.
        tvis.item.pszText = const_cast<LPSTR>(strName.GetString());
        // Fixed-text items go in expanded.
        tvis.item.mask |= TVIF_STATE;
        tvis.item.state = tvis.item.stateMask = TVIS_EXPANDED;
    }
    // Known before the control holds it: the control may ask for its text at once.
    const auto dwData = reinterpret_cast<DWORD_PTR>(pData.get());
    m_mapData[dwData] = nullptr;
    HTREEITEM hItem = Tree()->InsertItem(&tvis);
    // On failure the placeholder goes and pData frees the data as it leaves scope.
    if (hItem == nullptr) {
        m_mapData.erase(dwData);
        return nullptr;
    }
    pData->SetItem(hItem);
    m_mapData[dwData] = hItem;
    // From here m_mapData owns the data; DeleteItemData or DeleteAllItems frees it.
    pData.release();

    // Upper-casing makes keys ignore case: "dev1" and "DEV1" share one entry, and the later insert
    // takes it over in m_mapItems while m_mapKeys keeps both items.
    if (strKey.IsEmpty() && pParam != nullptr)
        strKey = pParam->GetKey();
    strKey.MakeUpper();
    m_mapItems.SetAt(strKey, hItem);
    m_mapKeys[hItem] = strKey;
    return hItem;
}

HTREEITEM CAppCtrlTreeViewNode::FindItem(CString strKey) const
{
    strKey.MakeUpper();
    // Before InsertRootItem, or after the root is deleted, this yields TVI_ROOT; a root key not
    // stored in upper case is still found below, where InsertParam stored it upper-cased.
    if (strKey == m_strRootKey)
        return m_hRootItem;
    void* pItem = nullptr;
    if (!m_mapItems.Lookup(strKey, pItem))
        return nullptr;
    return static_cast<HTREEITEM>(pItem);
}

HTREEITEM CAppCtrlTreeViewNode::InsertRootItem(CAppParam* pRoot)
{
    HTREEITEM hItem = InsertParam(pRoot, TVI_ROOT, m_strRootKey);
    if (hItem != nullptr)
        m_hRootItem = hItem;
    return hItem;
}

HTREEITEM CAppCtrlTreeViewNode::FindItem(CAppParam* pParam) const
{
    if (pParam == nullptr)
        return nullptr;
    return FindItem(pParam->GetKey());
}

CAppParam* CAppCtrlTreeViewNode::GetParam(HTREEITEM hItem) const
{
    if (Tree() == nullptr || Tree()->m_hWnd == nullptr)
        return nullptr;
    // A null or TVI_ROOT handle means the current selection.
    if (hItem == nullptr || hItem == TVI_ROOT)
        hItem = Tree()->GetSelectedItem();
    if (hItem == nullptr)
        return nullptr;
    const DWORD_PTR dwData = Tree()->GetItemData(hItem);
    // Only data this helper made is read as item data.
    auto* pData = m_mapData.count(dwData) != 0 ? reinterpret_cast<CAppTreeItemData*>(dwData) : nullptr;
    if (pData == nullptr)
        throw CAppException("appctrltreeviewnode", __LINE__, "Bad pointer");
    CAppParam* pParam = pData->GetParam();
    // The parameter must still be a live CAppParam by its runtime class, or the call throws.
    if (pParam == nullptr || CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParam), pParam) == nullptr)
        throw CAppException("appctrltreeviewnode", __LINE__, "Bad pointer");
    return pParam;
}

HTREEITEM CAppCtrlTreeViewNode::DeleteItem(CAppParam* pParam)
{
    HTREEITEM hItem = FindItem(pParam);
    // TVI_ROOT comes back for the root key before a root exists; it is never deleted.
    if (hItem == nullptr || hItem == TVI_ROOT)
        return nullptr;
    // The key maps to hItem here, so removing it cannot drop another item's entry; the returned
    // handle is already deleted and fit only for comparison.
    CString strKey = pParam->GetKey();
    strKey.MakeUpper();
    m_mapItems.RemoveKey(strKey);
    DeleteItemData(hItem);
    return hItem;
}

void CAppCtrlTreeViewNode::DeleteItemData(HTREEITEM hItem)
{
    if (Tree() == nullptr || Tree()->m_hWnd == nullptr || hItem == nullptr || !Tree()->IsItem(hItem))
        return;
    // Children go first; the next sibling is read before each deletion because the deleted child's
    // handle is no longer valid.
    HTREEITEM hChild = Tree()->GetChildItem(hItem);
    while (hChild != nullptr) {
        HTREEITEM hNext = Tree()->GetNextSiblingItem(hChild);
        DeleteItemData(hChild);
        hChild = hNext;
    }
    const DWORD_PTR dwData = Tree()->GetItemData(hItem);
    auto it = m_mapKeys.find(hItem);
    if (it != m_mapKeys.end()) {
        // The key may since map a later item: only this item's entry goes.
        void* pMapped = nullptr;
        if (m_mapItems.Lookup(it->second, pMapped) && static_cast<HTREEITEM>(pMapped) == hItem)
            m_mapItems.RemoveKey(it->second);
        m_mapKeys.erase(it);
    }
    // Later root-key lookups give TVI_ROOT until a new root is inserted.
    if (hItem == m_hRootItem)
        m_hRootItem = TVI_ROOT;
    // The item goes before its data: whatever the control draws or reports
    // while it deletes still finds the data.
    Tree()->DeleteItem(hItem);
    if (m_mapData.erase(dwData) != 0)
        delete reinterpret_cast<CAppTreeItemData*>(dwData);
}

void CAppCtrlTreeViewNode::DeleteAllItems()
{
    m_hRootItem = TVI_ROOT;
    m_mapItems.RemoveAll();
    m_mapKeys.clear();
    if (Tree() == nullptr || Tree()->m_hWnd == nullptr) {
        // Items of a tree that is gone: their data goes here.
        for (const auto& entry : m_mapData)
            delete reinterpret_cast<CAppTreeItemData*>(entry.first);
        m_mapData.clear();
    }
    if (Tree() == nullptr || Tree()->m_hWnd == nullptr)
        return;
    // The root is read again each pass because the previous one was just deleted.
    for (HTREEITEM hRoot = Tree()->GetRootItem(); hRoot != nullptr; hRoot = Tree()->GetRootItem())
        DeleteItemData(hRoot);
}

void CAppCtrlTreeViewNode::Detach()
{
    // With no control, DeleteAllItems frees the data directly.
    m_pTree = nullptr;
    m_pTreeWidget = nullptr;
    DeleteAllItems();
}

HTREEITEM CAppCtrlTreeViewNode::ItemOfData(DWORD_PTR dwData) const
{
    auto it = m_mapData.find(dwData);
    // Null for data this node never made and for an item still being inserted.
    return it != m_mapData.end() ? it->second : nullptr;
}

void CAppCtrlTreeViewNode::SetItemLabel(CString strText, HTREEITEM hItem)
{
    // Callback items take their text from the callback, so a set label is ignored.
    if (m_bCallback || Tree() == nullptr || Tree()->m_hWnd == nullptr)
        return;
    if (hItem == nullptr)
        hItem = Tree()->GetSelectedItem();
    if (hItem != nullptr)
        Tree()->SetItemText(hItem, strText);
}

// bSelect is ignored; the item is always selected.
void CAppCtrlTreeViewNode::SelectItem(HTREEITEM hItem, BOOL /*bSelect*/)
{
    if (Tree() == nullptr || Tree()->m_hWnd == nullptr)
        return;
    if (hItem == nullptr)
        hItem = Tree()->GetSelectedItem();
    if (hItem != nullptr)
        Tree()->SelectItem(hItem);
}

void CAppCtrlTreeViewNode::Expand(HTREEITEM hItem, UINT nCode)
{
    if (Tree() != nullptr && Tree()->m_hWnd != nullptr)
        Tree()->Expand(hItem, nCode);
}

LRESULT CAppCtrlTreeViewNode::SendTreeMessage(UINT nMessage, WPARAM wParam, LPARAM lParam)
{
    if (Tree() == nullptr || Tree()->m_hWnd == nullptr)
        return 0;
    return Tree()->SendMessage(nMessage, wParam, lParam);
}

HTREEITEM CAppCtrlTreeViewNode::GetSelectedItem() const
{
    if (Tree() == nullptr || Tree()->m_hWnd == nullptr)
        return nullptr;
    return Tree()->GetSelectedItem();
}

void CAppCtrlTreeViewNode::GetNextAssoc(POSITION& pos, CString& strKey, HTREEITEM& hItem) const
{
    void* pItem = nullptr;
    m_mapItems.GetNextAssoc(pos, strKey, pItem);
    hItem = static_cast<HTREEITEM>(pItem);
}

BOOL CAppCtrlTreeViewNode::IsKnownItem(HTREEITEM hItem) const
{
    auto it = m_mapKeys.find(hItem);
    void* pMapped = nullptr;
    // TRUE only while the item's key still maps to it; an item whose key a later insert took over
    // gives FALSE.
    return it != m_mapKeys.end() && m_mapItems.Lookup(it->second, pMapped) && static_cast<HTREEITEM>(pMapped) == hItem;
}
