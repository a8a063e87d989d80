// The link services of parameter trees: a group as a hierarchy down to a
// maximum level, or its member groups placed flat under the groups their
// references name (with sort nodes), and the property walk over the nodes.
#include "vantor/AppLnkWnd.h"

#include "vantor/AppCtrlTree.h"
#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppSheet.h"

#include "LnkRuleSupport.h"

#include <memory>
#include <unordered_set>

namespace {

// Throws the same exception as the list methods, carrying the caller's __LINE__.
[[noreturn]] void BadPointer(int nLine)
{
    throw CAppException("AppLnkWnd", nLine, "Bad pointer");
}

// Casts to CObject* before storing, so the value is exactly the pointer that GetParam reinterprets
// as CObject*.
DWORD_PTR NodeData(CAppParam* pParam)
{
    return reinterpret_cast<DWORD_PTR>(static_cast<CObject*>(pParam));
}

// Groups whose placement is under way: a reference that leads back to one of
// them is a loop in stored data and places nothing.
std::unordered_set<const CAppParam*>& Placing()
{
    // One set per program, shared by every link and every nested AddItemFlat call.
    static std::unordered_set<const CAppParam*> s_placing;
    return s_placing;
}

// Adds a group to the placing set for one scope. Taken is false when the group was already there,
// which means a reference loop. The destructor erases the entry only if this guard added it, so a
// refused inner guard leaves the outer entry in place.
class CPlacingGuard
{
public:
    explicit CPlacingGuard(const CAppParam* p) : m_p(p), m_bTaken(Placing().insert(p).second) {}
    ~CPlacingGuard()
    {
        if (m_bTaken)
            Placing().erase(m_p);
    }
    bool Taken() const { return m_bTaken; }

private:
    const CAppParam* m_p;
    bool m_bTaken;
};

} // namespace

// Returns null for a null tree or item, an item the tree does not contain, null data, or data
// whose runtime class does not derive from CAppParam.
CAppParam* CAppLnkWnd::GetParam(CAppCtrlTree* pTree, HTREEITEM hItem)
{
    if (pTree == nullptr || hItem == nullptr || !pTree->IsItem(hItem))
        return nullptr;
    auto* pObject = reinterpret_cast<CObject*>(pTree->GetValue(hItem));
    if (pObject == nullptr || CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParam), pObject) == nullptr)
        return nullptr;
    return static_cast<CAppParam*>(pObject);
}

// Clears the tree and shows the whole group under the root at level 0. The filter comes from
// strFilter, with "SYS_FILTER_0" as the default, and is freed on return.
void CAppLnkWnd::SetValue(CAppCtrlTree* pTree, CAppParamGroup* pGroup, CString strFilter)
{
    if (pTree == nullptr || pGroup == nullptr)
        BadPointer(__LINE__);
    pTree->RemoveAll();
    const std::unique_ptr<CAppRuleFilter> pHold =
        LnkRuleSupport::LoadFilter(m_pResources, m_pProfile, strFilter, "SYS_FILTER_0");
    CAppRuleFilter* pFilter = pHold.get();
    ShowGroupInTree(pTree, pGroup, TVI_ROOT, pFilter, 0);
}

// Adds a node for the group, then its members in group order. Members that are groups recurse, and
// other members become leaf nodes. A max level of 0 means no limit and no counting. Otherwise a
// group at level L is shown only if L < max. With max 2, the root and its member groups appear,
// with their leaves, but groups below them do not.
void CAppLnkWnd::ShowGroupInTree(CAppCtrlTree* pTree, CAppParamGroup* pGroup, HTREEITEM hParent,
                                 CAppRuleFilter* pFilter, DWORD dwLevel)
{
    if (pTree == nullptr || pGroup == nullptr)
        BadPointer(__LINE__);
    const DWORD dwMax = pTree->GetMaxLevel();
    if (dwMax != 0) {
        if (dwMax <= dwLevel)
            return;
        ++dwLevel;
    }
    HTREEITEM hNode = pTree->AddItem(NodeData(pGroup), pGroup->GetFullKey(), hParent, CString(), 0);
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pMember = pGroup->GetNextPtr(pos);
        if (pMember == nullptr)
            BadPointer(__LINE__);
        // A filtered member is skipped together with its whole subtree.
        if (!CanShowParam(pMember, pFilter))
            continue;
        if (CAppParamGroup* pMemberGroup = pMember->GetGroup())
            ShowGroupInTree(pTree, pMemberGroup, hNode, pFilter, dwLevel);
        else
            pTree->AddItem(NodeData(pMember), pMember->GetFullKey(), hNode, CString(), 0);
    }
    pTree->ExpandNode(hNode, FALSE);
}

// Shows the group as the root and places its member groups flat, each under the group its
// reference names. The tree and pFlat are cleared, and a filter and a sort rule ("SYS_SORT_0" by
// default) are loaded. Members without a group, with an empty reference, or rejected by the filter
// are not placed.
void CAppLnkWnd::SetValue(CAppCtrlTree* pTree, CAppParamGroup* pGroup, CAppParamGroup* pFlat, CString strFilter,
                          CString strSort)
{
    if (pTree == nullptr || pGroup == nullptr || pFlat == nullptr)
        BadPointer(__LINE__);
    // The nodes go before the sort parameters they show.
    pTree->RemoveAll();
    const std::unique_ptr<CAppRuleFilter> pHoldFilter =
        LnkRuleSupport::LoadFilter(m_pResources, m_pProfile, strFilter, "SYS_FILTER_0");
    CAppRuleFilter* pFilter = pHoldFilter.get();
    pFlat->RemoveAll();
    const std::unique_ptr<CAppRuleFilter> pHoldSort =
        LnkRuleSupport::LoadFilter(m_pResources, m_pProfile, strSort, "SYS_SORT_0");
    CAppRuleFilter* pSort = pHoldSort.get();

    // The root node carries the group itself. AddItemFlat recognises it when a reference leads
    // back to the shown group.
    HTREEITEM hRoot = pTree->AddItem(NodeData(pGroup), pGroup->GetFullKey(), TVI_ROOT, CString(), 0);
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pMember = pGroup->GetNextPtr(pos);
        if (pMember == nullptr)
            BadPointer(__LINE__);
        CAppParamGroup* pMemberGroup = pMember->GetGroup();
        if (pMemberGroup == nullptr || pMemberGroup->GetRef().IsEmpty() || !CanShowParam(pMember, pFilter))
            continue;
        AddItemFlat(pTree, pMemberGroup, pFlat, pFilter, pSort);
    }
    pTree->ExpandNode(hRoot, TRUE);
}

// Returns the node of the group, creating nodes as needed. If the key is already in the tree, that
// node is returned, so placing a group twice gives one node. Otherwise the group referenced in the
// parent is placed first, then the sort nodes, then the group's own node. Null results when there
// is no parent or reference, when the lookup fails, when the filter refuses, when a loop is found,
// or when the parent's placement failed.
HTREEITEM CAppLnkWnd::AddItemFlat(CAppCtrlTree* pTree, CAppParamGroup* pGroup, CAppParamGroup* pFlat,
                                  CAppRuleFilter* pFilter, CAppRuleFilter* pSort)
{
    if (pTree == nullptr || pGroup == nullptr || pFlat == nullptr)
        BadPointer(__LINE__);
    const CString strKey = pGroup->GetFullKey();
    if (HTREEITEM hFound = pTree->FindNode(strKey))
        return hFound;
    // The shown group itself may have no key to be found by.
    HTREEITEM hRoot = pTree->GetRootItem();
    if (hRoot != nullptr && GetParam(pTree, hRoot) == pGroup)
        return hRoot;

    CAppParamGroup* pParent = pGroup->GetParent();
    const CString strRef = pGroup->GetRef();
    if (pParent == nullptr || strRef.IsEmpty())
        return nullptr;
    CAppParamGroup* pRef = nullptr;
    if (!pParent->Lookup(strRef, pRef) || pRef == nullptr)
        return nullptr;
    if (!CanShowParam(pRef, pFilter))
        return nullptr;
    // The guard is taken only after the reference resolves. If the group is already being placed
    // further up this recursion, the chain loops back and nothing is placed.
    CPlacingGuard guard(pGroup);
    if (!guard.Taken())
        return nullptr;
    // The referenced group is placed first, so the chain A→B→root ends up as root/B/A.
    HTREEITEM hNode = AddItemFlat(pTree, pRef, pFlat, pFilter, pSort);
    if (hNode == nullptr)
        return nullptr;

    if (pSort != nullptr) {
        CString strSortKey = pRef->GetKey();
        for (UINT i = 0;; ++i) {
            CAppParam* pEntry = pSort->Find(pGroup, i);
            if (pEntry == nullptr)
                break;
            CString strValue;
            pEntry->GetValue(strValue);
            // A backslash would make the flat group's key a path.
            CString strKeyPart = strValue;
            strKeyPart.Replace("\\", "/");
            strSortKey += ":" + strKeyPart;
            strSortKey.MakeUpper();
            if (HTREEITEM hSort = pTree->FindNode(strSortKey)) {
                hNode = hSort;
                continue;
            }
            auto pNew = std::make_unique<CAppParam>();
            // When SetAt returns the new object, pFlat keeps it and release hands over ownership.
            // Any other object is used as is, and the new one is freed. A null result stops adding
            // sort levels, and the group goes under the last node reached.
            CAppParam* pStored = pFlat->SetAt<CAppParam>(strSortKey, pNew.get(), CAppParamGroup::EN_ADD_KEY);
            if (pStored == nullptr)
                break;
            if (pStored == pNew.get())
                pNew.release();
            // The alias holds the sort entry's name and the name holds its value text.
            pStored->SetAlias(pEntry->GetName(nullptr));
            pStored->SetName(strValue);
            hNode = pTree->AddItem(NodeData(pStored), strSortKey, hNode, CString(), 0);
        }
    }
    return pTree->AddItem(NodeData(pGroup), strKey, hNode, CString(), 0);
}

// Walks nodes from the current item on one shared sheet, enabling Next and Previous only when the
// neighbouring node has a parameter that IsProperties accepts. Unlike the list walk, the
// neighbours are found after the sheet closes, starting from the node found again.
void CAppLnkWnd::OnTreeProperties(UINT nID)
{
    CAppCtrlTree* pTree = nullptr;
    GetCtrl(nID, pTree);
    if (pTree == nullptr)
        BadPointer(__LINE__);
    if (pTree->GetOnChangeType() != EN_OPERATION_PROPERTIES)
        return;
    // One sheet for the whole walk; Previous and Next close it with 500 and 501.
    CAppSheet sheet(0);
    if (IsFlagsEnable(EN_FLAG_READONLY))
        sheet.SetReadOnly(TRUE);
    HTREEITEM hItem = pTree->GetCurrentItem();
    for (;;) {
        CAppParam* pParam = GetParam(pTree, hItem);
        if (pParam == nullptr)
            break;
        // The full key is taken before the sheet runs, because it is the only handle that survives
        // a refill.
        const CString strKey = pParam->GetFullKey();
        pTree->SelectItem(hItem);
        sheet.EnableNext(IsProperties(GetParam(pTree, pTree->GetNextItem(hItem))));
        sheet.EnablePrevious(IsProperties(GetParam(pTree, pTree->GetPreviousItem(hItem))));
        const UINT nResult = OnProperties(pParam, &sheet);
        if (nResult != EN_RESULT_NEXT && nResult != EN_RESULT_PREVIOUS)
            break;
        // The sheet may have refilled the tree: go on from the node found again.
        HTREEITEM hAgain = pTree->SelectNode(strKey);
        if (hAgain == nullptr)
            break;
        hItem = nResult == EN_RESULT_NEXT ? pTree->GetNextItem(hAgain) : pTree->GetPreviousItem(hAgain);
    }
}
