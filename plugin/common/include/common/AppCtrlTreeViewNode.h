// Mirrors a parameter tree into a tree control that belongs to the program:
// one item per parameter, a map from each parameter key (in capitals) to its
// item, and the parameter behind an item. Items own their CAppTreeItemData;
// whoever deletes items through this class also drops their keys.
#pragma once

#include "platform/Collections.h"
#include "platform/String.h"
#include "platform/ui/Messages.h"

#include <QPointer>
#include <QWidget>

#include <unordered_map>

class CAppParam;
class CBaseLnkConfig;
class CTreeCtrl;

class CAppCtrlTreeViewNode
{
public:
    CAppCtrlTreeViewNode();
    virtual ~CAppCtrlTreeViewNode();
    CAppCtrlTreeViewNode(const CAppCtrlTreeViewNode&) = delete;
    CAppCtrlTreeViewNode& operator=(const CAppCtrlTreeViewNode&) = delete;

    void SetLink(CBaseLnkConfig* pLink) { m_pLink = pLink; }
    // Stores the control, the callback flag and the root key, then empties the control.
    void Init(CTreeCtrl* pTree, BOOL bCallback, CString strRootKey);
    // A new item for the parameter under the parent, mapped under the key (the
    // parameter's own key when empty); "Bad pointer" without a tree control.
    HTREEITEM InsertParam(CAppParam* pParam, HTREEITEM hParent, CString strKey);
    // Shows the root parameter itself as the tree's top item: the root key then
    // finds that item instead of TVI_ROOT, until the item goes.
    HTREEITEM InsertRootItem(CAppParam* pRoot);
    // The root item for the root key (TVI_ROOT while the root is not shown),
    // else the mapped item or null; any case.
    HTREEITEM FindItem(CString strKey) const;
    HTREEITEM FindItem(CAppParam* pParam) const;
    // The parameter of the item (null: the selected item); null when there is
    // no item; "Bad pointer" for an item without a parameter.
    CAppParam* GetParam(HTREEITEM hItem) const;
    // Deletes the parameter's item with its descendants; the item or null.
    HTREEITEM DeleteItem(CAppParam* pParam);
    void DeleteItemData(HTREEITEM hItem);
    void DeleteAllItems();
    // Forgets the tree control without touching it (it may be gone already).
    void Detach();
    void SetItemLabel(CString strText, HTREEITEM hItem);
    void SelectItem(HTREEITEM hItem, BOOL bSelect = TRUE);
    void Expand(HTREEITEM hItem, UINT nCode);
    LRESULT SendTreeMessage(UINT nMessage, WPARAM wParam, LPARAM lParam);
    CTreeCtrl* GetTreeCtrl() const { return Tree(); }
    HTREEITEM GetSelectedItem() const;
    CString GetRootKey() const { return m_strRootKey; }
    POSITION GetStartPosition() const { return m_mapItems.GetStartPosition(); }
    void GetNextAssoc(POSITION& pos, CString& strKey, HTREEITEM& hItem) const;
    void SetCallbackItems(BOOL bCallback) { m_bCallback = bCallback; }
    void SetImageCallback(BOOL bCallback) { m_bImageCallback = bCallback; }
    BOOL IsCallbackItems() const { return m_bCallback; }
    BOOL IsImageCallback() const { return m_bImageCallback; }
    // TRUE when the item is one of the mapped items.
    BOOL IsKnownItem(HTREEITEM hItem) const;
    INT_PTR GetMappedCount() const { return m_mapItems.GetCount(); }
    // The item whose data this is, when the data belongs to an item of this
    // helper (the program hands item data back); null otherwise.
    HTREEITEM ItemOfData(DWORD_PTR dwData) const;

private:
    // The control while it still owns its widget: the program deletes its trees
    // without telling the plug-in, which outlives them.
    CTreeCtrl* Tree() const;

    CBaseLnkConfig* m_pLink = nullptr;
    CTreeCtrl* m_pTree = nullptr;
    CMapStringToPtr m_mapItems{10};
    HTREEITEM m_hInsertAfter;
    BOOL m_bCallback = FALSE;
    BOOL m_bImageCallback = FALSE;
    CString m_strRootKey;
    QPointer<QWidget> m_pTreeWidget;
    // The item that stands for the root key: TVI_ROOT, or the shown root's item.
    HTREEITEM m_hRootItem = TVI_ROOT;
    // Item to the key it was mapped under, so a deletion finds its key at once.
    std::unordered_map<HTREEITEM, CString> m_mapKeys;
    // Item data of the live items, to their items.
    std::unordered_map<DWORD_PTR, HTREEITEM> m_mapData;
};
