// The window's nodes in the tree control: insertion under parents and sort
// folders, removal, labels and images for the program, chassis modules during
// a sheet, and EDS files added to the device library.
#include "common/BaseLnkConfig.h"

#include "common/BaseRules.h"
#include "common/DeviceNumbers.h"
#include "common/FileExistDialog.h"
#include "common/LinkResource.h"
#include "common/LinkSeams.h"
#include "common/LinkServices.h"

#include "vantor/AppException.h"

#include "platform/File.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/WaitCursor.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

// A folder key holds values of the nodes; a backslash there would read as a path.
CString FolderPart(CString strValue)
{
    strValue.Replace("\\", "/");
    return strValue;
}

// This is true only when stat succeeds and the path is a regular file, so a folder with the wanted
// name counts as no file.
bool FileExists(const CString& strPath)
{
    struct stat st {};
    return ::stat(strPath.GetString(), &st) == 0 && S_ISREG(st.st_mode);
}

// The program's and the stored separators alike.
CString Slashed(CString strPath)
{
    // With one separator in both paths, the folder comparison and ReverseFind('/') in AddEquipment
    // work for input in either style.
    strPath.Replace("\\", "/");
    return strPath;
}

// The handler is a function-local static and starts empty. While it is empty, AddEquipment falls
// back to CFileExistDialog::Ask.
CBaseLnkConfig::AskFileExists& AskHandler()
{
    static CBaseLnkConfig::AskFileExists s_fnAsk;
    return s_fnAsk;
}

} // namespace

// The previous handler is returned so that a caller can put it back later. Setting an empty
// function brings the dialog back.
CBaseLnkConfig::AskFileExists CBaseLnkConfig::SetAskFileExists(AskFileExists fnAsk)
{
    AskFileExists previous = AskHandler();
    AskHandler() = std::move(fnAsk);
    return previous;
}

// A node is shown only after every ancestor is shown, so the method recurses up the reference
// chain until it reaches the root's own item. A node that CanShowParam rejects gets no item. A
// node already in the tree returns its existing item, so repeated calls add nothing.
HTREEITEM CBaseLnkConfig::InsertNode(CAppParamGroup* pNode, CAppRuleFilter* pSortRule)
{
    if (pNode == nullptr || !CanShowParam(pNode, nullptr))
        return nullptr;
    if (HTREEITEM hItem = m_treeNode.FindItem(pNode))
        return hItem;
    if (m_pRoot == nullptr)
        return nullptr;
    // No reference: a node of the root itself.
    CAppParamGroup* pParent = pNode->GetRef().IsEmpty() ? m_pRoot.Get() : nullptr;
    if (pParent == nullptr) {
        try {
            // GetAt throws for a reference that names no group. That case is handled like a failed
            // lookup, so the node is simply not shown.
            if (!m_pRoot->GetAt(pNode->GetRef(), pParent))
                pParent = nullptr;
        } catch (const CAppException&) {
            pParent = nullptr; // a reference naming no group shows nothing
        }
    }
    if (pParent == nullptr)
        return nullptr;
    // Only the root's own item must already be in the tree. Any other parent is inserted here,
    // with no sort folders.
    HTREEITEM hParent = pParent == m_pRoot.Get() ? m_treeNode.FindItem(pParent) : InsertNode(pParent, pSortRule);
    if (hParent == nullptr)
        return nullptr;

    // Each sort level adds one folder below the last. A parent key "P" with level values "A" and
    // "B\C" gives the folder keys "P:A" and "P:A:B/C". Later nodes with the same values find these
    // folders by key and reuse them.
    if (pSortRule != nullptr) {
        CString strKey = pParent->GetKey();
        for (UINT nLevel = 0;; ++nLevel) {
            CAppParam* pLevel = pSortRule->Find(pNode, nLevel);
            if (pLevel == nullptr)
                break;
            CString strValue;
            pLevel->GetValue(strValue);
            strKey += ":" + FolderPart(strValue);
            HTREEITEM hFolder = m_treeNode.FindItem(strKey);
            // An answer of TVI_ROOT counts as no folder here, so a real folder item is created.
            if (hFolder == nullptr || hFolder == TVI_ROOT) {
                auto* pFolder = new CAppParam;
                pFolder->SetAlias(pLevel->GetName(m_pResources.Get()));
                pFolder->SetName(strValue);
                // A folder that could not be stored is deleted here before the throw. A stored
                // folder stays in m_grpFolders, and RemoveNode takes it out from there.
                if (m_grpFolders.SetAt(strKey, pFolder, CAppParamGroup::EN_ADD_KEY) == nullptr) {
                    delete pFolder;
                    ThrowBadPointer("baselnkconfig", __LINE__);
                }
                hFolder = m_treeNode.InsertParam(pFolder, hParent, strKey);
                if (hFolder == nullptr)
                    ThrowBadPointer("baselnkconfig", __LINE__);
            }
            hParent = hFolder;
        }
    }
    // The node itself hangs under the deepest folder, or under its parent when there is no sort
    // rule.
    return m_treeNode.InsertParam(pNode, hParent, pNode->GetKey());
}

HTREEITEM CBaseLnkConfig::AddNode(CAppParamGroup* pNode)
{
    HTREEITEM hItem = InsertNode(pNode, nullptr);
    if (hItem != nullptr)
        m_treeNode.SelectItem(hItem);
    return hItem;
}

// The group is stored under its root key before it is shown. TRUE means it was stored, even when
// InsertNode shows nothing for it. The sort rule from GetSortRule is owned here and released after
// the insert.
BOOL CBaseLnkConfig::AddRootNode(CAppParamGroup* pGroup)
{
    if (pGroup == nullptr || m_pRoot == nullptr)
        return FALSE;
    if (m_pRoot->SetAt(CAppTools::GetRootKey(pGroup->GetKey()), pGroup, CAppParamGroup::EN_ADD_AUTO_INDEX) == nullptr)
        return FALSE;
    std::unique_ptr<CAppRuleFilter> pSort(GetSortRule());
    InsertNode(pGroup, pSort.get());
    return TRUE;
}

// Errors are thrown, never returned, so the result is always TRUE. The param is taken out of the
// tree first, then out of the group that holds it: m_grpFolders when it is that folder, otherwise
// its parent, otherwise the root.
BOOL CBaseLnkConfig::RemoveNode(CAppParam* pNode)
{
    if (pNode == nullptr)
        ThrowBadPointer("baselnkconfig", __LINE__);
    CAppParamGroup* pGroup = pNode->GetGroup();
    if (IsConfigWindow() && pGroup != nullptr)
        ClearNodeItems(pGroup);
    HTREEITEM hItem = m_treeNode.FindItem(pNode);
    if (hItem == nullptr || hItem == TVI_ROOT)
        ThrowBadPointer("baselnkconfig", __LINE__);
    if (IsLibraryWindow()) {
        CTreeCtrl* pTree = m_treeNode.GetTreeCtrl();
        // The first child is read again on each pass because removing it changes the child list.
        // An item left behind after RemoveNode has its item data deleted directly.
        for (HTREEITEM hChild = pTree->GetChildItem(hItem); hChild != nullptr; hChild = pTree->GetChildItem(hItem)) {
            CAppParam* pChild = m_treeNode.GetParam(hChild);
            RemoveNode(pChild);
            if (pTree->IsItem(hChild))
                m_treeNode.DeleteItemData(hChild); // a child that was no node
        }
    }
    m_treeNode.DeleteItem(pNode);
    const CString strKey = pNode->GetKey();
    CAppParam* pFolder = nullptr;
    if (m_grpFolders.GetAt(strKey, pFolder) && pFolder == pNode) {
        m_grpFolders.RemoveParam(strKey);
    } else if (CAppParamGroup* pParent = pNode->GetParent()) {
        pParent->RemoveParam(strKey);
    } else if (m_pRoot != nullptr) {
        m_pRoot->RemoveParam(strKey);
    }
    return TRUE;
}

// The parent is inserted first, without sort folders. Callback text is turned off for the insert,
// so the label set below stays fixed text.
HTREEITEM CBaseLnkConfig::InsertEquipmentNode(CAppParam* pNode, CString strLabel, CAppParamGroup* pParentNode,
                                              BOOL bImageCallback)
{
    HTREEITEM hParent = InsertNode(pParentNode, nullptr);
    if (hParent == nullptr)
        return nullptr;
    // The flags go back to what they were: a tree of fixed-text items stays one.
    const BOOL bCallback = m_treeNode.IsCallbackItems();
    const BOOL bWasImageCallback = m_treeNode.IsImageCallback();
    m_treeNode.SetCallbackItems(FALSE);
    m_treeNode.SetImageCallback(bImageCallback);
    HTREEITEM hItem = nullptr;
    try {
        hItem = m_treeNode.InsertParam(pNode, hParent, CString());
    } catch (...) {
        m_treeNode.SetCallbackItems(bCallback);
        m_treeNode.SetImageCallback(bWasImageCallback);
        throw;
    }
    m_treeNode.SetCallbackItems(bCallback);
    m_treeNode.SetImageCallback(bWasImageCallback);
    if (hItem == nullptr)
        return nullptr;
    CString strFile;
    if (!FindEquipmentFile(pNode != nullptr ? pNode->GetGroup() : nullptr, strFile))
        strLabel += LinkLoadString(IDS_LINK_EDS_NOT_FOUND);
    m_treeNode.GetTreeCtrl()->SetItemText(hItem, strLabel);
    return hItem;
}

// TRUE also covers the cases where nothing can be missing: no group, or no stored INF_FILE_NAME.
// For example, "dev.eds" checks GetEdsLibraryPath() + "dev.eds", while "../dev.eds" is FALSE
// without any file check.
BOOL CBaseLnkConfig::FindEquipmentFile(CAppParamGroup* pGroup, CString& strName)
{
    if (pGroup == nullptr)
        return TRUE;
    strName.Empty();
    pGroup->GetValue("INF_FILE_NAME", strName);
    if (strName.IsEmpty())
        return TRUE;
    // A stored name is one file of the library folder, never a path.
    if (strName.Find('/') >= 0 || strName.Find('\\') >= 0 || strName.Find("..") >= 0)
        return FALSE;
    return FileExists(GetEdsLibraryPath() + strName) ? TRUE : FALSE;
}

CAppParam* CBaseLnkConfig::GetNodeParam(DWORD_PTR dwItemData)
{
    // The item data is mapped back to its tree item. Data with no item gives null here, an empty
    // label or image 0 in the two methods below, and nothing is thrown.
    HTREEITEM hItem = m_treeNode.ItemOfData(dwItemData);
    return hItem != nullptr ? m_treeNode.GetParam(hItem) : nullptr;
}

CString CBaseLnkConfig::GetNodeLabel(DWORD_PTR dwItemData)
{
    HTREEITEM hItem = m_treeNode.ItemOfData(dwItemData);
    return hItem != nullptr ? GetNodeLabel(hItem) : CString();
}

int CBaseLnkConfig::GetNodeImage(DWORD_PTR dwItemData)
{
    HTREEITEM hItem = m_treeNode.ItemOfData(dwItemData);
    return hItem != nullptr ? static_cast<int>(GetNodeImage(hItem)) : 0;
}

CAppParam* CBaseLnkConfig::GetNodeParam(HTREEITEM hItem)
{
    if (hItem == nullptr)
        return nullptr;
    return m_treeNode.GetParam(hItem);
}

// An item that has no param throws, unlike the item-data version.
CString CBaseLnkConfig::GetNodeLabel(HTREEITEM hItem)
{
    CAppParam* pNode = m_treeNode.GetParam(hItem);
    if (pNode == nullptr)
        ThrowBadPointer("baselnkconfig", __LINE__);
    return pNode->GetName(m_pResources.Get());
}

// This is a linear scan over the items that CollectChassisModules recorded.
BOOL CBaseLnkConfig::IsModuleItem(HTREEITEM hItem) const
{
    for (INT_PTR i = 0; i < m_dwModuleItems.GetSize(); ++i) {
        if (m_dwModuleItems.GetAt(i) == hItem)
            return TRUE;
    }
    return FALSE;
}

// A null item means the selected one. Module items get the fixed "EDSModule" image, whatever their
// param is.
UINT CBaseLnkConfig::GetNodeImage(HTREEITEM hItem)
{
    if (m_pResources == nullptr)
        ThrowBadPointer("baselnkconfig", __LINE__);
    if (hItem == nullptr)
        hItem = m_treeNode.GetSelectedItem();
    if (hItem != nullptr && IsModuleItem(hItem))
        return m_pResources->GetImageIndex("EDSModule", "");
    CAppParam* pNode = m_treeNode.GetParam(hItem);
    if (pNode == nullptr)
        ThrowBadPointer("baselnkconfig", __LINE__);
    return m_pResources->GetImageIndex(pNode, "");
}

// A null item or TVI_ROOT sorts the children of the first top-level item, not the top level
// itself. Any other item has its siblings sorted, using TVI_ROOT when it is top-level.
void CBaseLnkConfig::SortSiblings(HTREEITEM hItem)
{
    CTreeCtrl* pTree = m_treeNode.GetTreeCtrl();
    if (pTree == nullptr || pTree->m_hWnd == nullptr)
        return;
    if (hItem == nullptr || hItem == TVI_ROOT) {
        HTREEITEM hFirst = pTree->GetRootItem();
        if (hFirst != nullptr)
            pTree->SortChildren(hFirst);
        return;
    }
    HTREEITEM hParent = pTree->GetParentItem(hItem);
    pTree->SortChildren(hParent != nullptr ? hParent : TVI_ROOT);
}

void CBaseLnkConfig::CollectChassisModules(CAppParam* pNode)
{
    // The old list is always dropped first, so a call outside the config window, or in diagnostic
    // mode, leaves no module marked.
    ForgetModuleItems();
    if (!IsConfigWindow() || pNode == nullptr || IsDiagnosticMode())
        return;
    CAppParamGroup* pGroup = pNode->GetGroup();
    if (pGroup == nullptr)
        return;
    CAppParamGroup* pChassis = nullptr;
    const CString strAlias = pGroup->GetAlias();
    if (strAlias == "EQUIPMENT_PROFILE_EIP") {
        POSITION pos = pGroup->GetStartPosition();
        // For an EIP profile, the chassis is the group of the first child that GetNextPtr returns
        // for the "GRP_CHASSISMODULE*" pattern.
        CAppParam* pFirst = pGroup->GetNextPtr("GRP_CHASSISMODULE*", pos);
        pChassis = pFirst != nullptr ? pFirst->GetGroup() : nullptr;
    } else if (strAlias == "CHASSIS_INFOS") {
        pChassis = pGroup;
    }
    if (pChassis == nullptr)
        return;
    CPtrArray arrModules;
    // The modules are inserted in the order GetModulesBySlot gives. Each shown item is remembered
    // so that GetNodeImage can give it the module image.
    GetModulesBySlot(pChassis, arrModules);
    for (INT_PTR i = 0; i < arrModules.GetSize(); ++i) {
        auto* pModule = static_cast<CAppParamGroup*>(arrModules.GetAt(i));
        if (pModule == nullptr)
            continue;
        if (HTREEITEM hItem = InsertNode(pModule, nullptr))
            m_dwModuleItems.Add(hItem);
    }
}

// --- device-library files -----------------------------------------------------------------

void CBaseLnkConfig::AddEquipment(CString strPath, BOOL bAsk)
{
    // An empty path resets the batch state: later conflicts use ADD_REPLACE again, and the user is
    // asked again. The path is then split at its last slash, so "C:\lib\x.eds" becomes the folder
    // "C:/lib/" and the file "x.eds". A name that is empty, "." or ".." is ignored.
    if (strPath.IsEmpty()) {
        m_nAddMode = ADD_REPLACE;
        m_bDontAsk = FALSE;
        return;
    }
    strPath = Slashed(strPath);
    const int nSlash = strPath.ReverseFind('/');
    const CString strFolder = nSlash >= 0 ? strPath.Left(nSlash + 1) : CString();
    const CString strFile = nSlash >= 0 ? strPath.Mid(nSlash + 1) : strPath;
    if (strFile.IsEmpty() || strFile == "." || strFile == "..")
        return;

    const CString strLibrary = Slashed(GetEdsLibraryPath());
    CString strLibraryName = strFile;
    CString strFolderLower = strFolder;
    strFolderLower.MakeLower();
    CString strLibraryLower = strLibrary;
    strLibraryLower.MakeLower();
    // The folder and library paths are compared ignoring case. A file already in the library is
    // used as it is, with no copy.
    if (strFolderLower != strLibraryLower) {
        CString strPrefix;
        int nCounter = 1;
        BOOL bAsked = FALSE;
        // Each occupied name gets one decision, made the first time: ask, or reuse the stored
        // mode. ADD_REPLACE copies over the file, and ADD_NOTHING stops. Any other mode tries
        // numbered prefixes until a name is free. If "x.eds" and "1_x.eds" both exist, the copy
        // becomes "2_x.eds".
        for (;;) {
            const CString strDestination = strLibrary + strPrefix + strFile;
            if (!FileExists(strDestination)) {
                if (!CopyEquipmentFile(strPath, strDestination))
                    return;
                strLibraryName = strPrefix + strFile;
                break;
            }
            if (!bAsked) {
                bAsked = TRUE;
                if (!m_bDontAsk && bAsk) {
                    int nChoice = ADD_REPLACE;
                    BOOL bDontAsk = FALSE;
                    const int nEnd = AskHandler() ? AskHandler()(strFile, nChoice, bDontAsk)
                                                  : CFileExistDialog::Ask(strFile, nChoice, bDontAsk);
                    // Cancel also sets don't-ask, so the rest of the batch is skipped silently
                    // until an empty-path call resets the state.
                    if (nEnd == IDCANCEL) {
                        m_nAddMode = ADD_NOTHING;
                        m_bDontAsk = TRUE;
                    } else {
                        m_nAddMode = nChoice;
                        m_bDontAsk = bDontAsk;
                    }
                }
                // When asking is off, or bAsk is FALSE, the mode stored from an earlier file
                // decides what happens.
                if (m_nAddMode == ADD_REPLACE) {
                    if (!CopyEquipmentFile(strPath, strDestination))
                        return;
                    break;
                }
                if (m_nAddMode == ADD_NOTHING)
                    return;
            }
            strPrefix = CheckedFormat("%d_", nCounter++);
        }
    }

    // The node of the same file goes only once its successor exists.
    CAppParam* pOld = nullptr;
    // The node to replace is the root child whose INF_FILE_NAME equals the final library name, so
    // a prefixed copy replaces no node.
    if (m_pRoot != nullptr) {
        POSITION pos = m_pRoot->GetStartPosition();
        while (pos != nullptr && pOld == nullptr) {
            CAppParam* pChild = m_pRoot->GetNextPtr(pos);
            CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
            CString strName;
            if (pGroup != nullptr && pGroup->GetValue("INF_FILE_NAME", strName) && strName == strLibraryName)
                pOld = pChild;
        }
    }
    CAppParamGroup* pProfile = nullptr;
    if (m_pResources == nullptr || !m_pResources->GetAt("EQUIPMENT_FILE", pProfile) || pProfile == nullptr)
        return;
    if (m_pLoadSave == nullptr)
        return;
    CAppParamGroup* pNew = m_pLoadSave->CreateNodeFromFile(pProfile, strLibraryName);
    if (pNew == nullptr)
        return;
    // A shown old node goes through RemoveNode. One that is not shown is only taken out of its
    // parent group.
    if (pOld != nullptr && pOld != pNew) {
        if (m_treeNode.FindItem(pOld) != nullptr)
            RemoveNode(pOld);
        else if (CAppParamGroup* pParent = pOld->GetParent())
            pParent->RemoveParam(pOld->GetKey());
    }
    HTREEITEM hItem = m_treeNode.FindItem(pNew);
    if (hItem != nullptr && hItem != TVI_ROOT) {
        SortSiblings(hItem);
        m_treeNode.SelectItem(hItem);
    }
}

// The source is read in 64 KiB blocks until Read returns 0. On a CFileException, Abort closes the
// target without throwing, and the message goes to the output. The FALSE result then makes
// AddEquipment stop. Other exceptions pass through.
BOOL CBaseLnkConfig::CopyEquipmentFile(CString strSource, CString strDestination)
{
    CWaitCursor wait;
    CFile target;
    try {
        CFile source(strSource.GetString(), CFile::modeRead | CFile::shareDenyWrite);
        // Written beside the target under a temporary name and renamed over it:
        // a failed copy leaves the library as it was.
        CFileException error;
        if (!target.Open(strDestination.GetString(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic, &error))
            throw error;
        char buffer[65536];
        for (;;) {
            const UINT nRead = source.Read(buffer, sizeof(buffer));
            if (nRead == 0)
                break;
            target.Write(buffer, nRead);
        }
        target.Close();
        return TRUE;
    } catch (const CFileException& e) {
        target.Abort();
        WriteOutput(CheckedFormat(LinkLoadString(IDS_LINK_COPY_FAILED).GetString(), strSource,
                                         e.GetErrorMessage()),
                           0);
        return FALSE;
    }
}
