// The plug-in's link window for one tree of the program (the device library,
// the detected network, the open channel's configuration): it owns the
// parameter tree, the resources that describe it, its load/save rule and
// insert filter, mirrors the tree into the program's tree control, turns tree
// commands into the rules that the nodes' profiles name, runs the property
// sheets and adds EDS files to the device library.
#pragma once

#include "common/AppCtrlTreeViewNode.h"
#include "common/PluginGlobals.h"

#include "vantor/AppLnkWnd.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppToolsLnk.h"

#include "platform/ui/ImageList.h"

#include <functional>

class CAppParamListKey;
class CAppRuleFilter;
class CBaseRuleCommandCopy;
class CBaseRuleLoadSave;
class CFile;
class CTreeCtrl;

class CBaseLnkConfig : public CAppLnkWnd
{
    DECLARE_DYNCREATE(CBaseLnkConfig)

public:
    // Answers of the file-exists question of a library add.
    enum : int { ADD_REPLACE = 0, ADD_BESIDE = 1, ADD_NOTHING = 3 };

    CBaseLnkConfig();
    ~CBaseLnkConfig() override;
    CBaseLnkConfig(const CBaseLnkConfig&) = delete;
    CBaseLnkConfig& operator=(const CBaseLnkConfig&) = delete;

    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    BOOL OnUserChange(UINT nID) override;
    void SetResources(CAppResources* pResources) override;
    BOOL CanShowParam(CAppParam* pParam, CAppRuleFilter* pFilter) override;
    virtual CString GetOptionName(UINT nIndex);

    // Binds the program's tree control, whether its items are callback items,
    // and the key of the tree's root (Init of the tree node helper).
    void InitTree(CTreeCtrl* pTree, BOOL bCallbackItems, const CString& strRootKey);
    CTreeCtrl* GetTreeCtrl() const { return m_treeNode.GetTreeCtrl(); }

    // --- tree, resources, files ---
    CAppParamGroup* GetConfigRoot() const { return m_pRoot.Get(); }
    void SetConfigRoot(CAppParamGroup* pRoot);
    BOOL Save();
    void ShowErrorTree();
    CAppCtrlTreeViewNode* GetTreeNode() { return &m_treeNode; }
    CBaseRuleLoadSave* GetLoadSaveRule() const { return m_pLoadSave.Get(); }
    CString GetXmlFile() const { return m_strXmlFile; }
    void SetXmlFile(CString strFile) { m_strXmlFile = strFile; }
    CString GetExtendParamFileName() const;
    BOOL LoadDisplayOptions();
    void WriteListing(CFile* pFile);
    // Releases the tree (its items first) with its load/save rule and insert
    // filter, and ends an add sequence; the resources, the description file
    // name and the option index stay.
    void Reset();

    // --- sort options ---
    UINT GetOptionIndex() const { return m_nOptionIndex; }
    void SetOptionIndex(UINT nIndex);
    BOOL HasOptions() const;
    UINT GetOptionCount() const;
    CAppRuleFilter* GetSortRule();
    // Where the option list comes from (the window's profile once loaded).
    void SetOptionList(CAppParamListKey* pList) { m_pOptionList = pList; }

    // --- command dispatch and properties ---
    BOOL OnNodeProperties();
    void EditNodeProperties();
    CAppParam* GetPropertiesNode(BOOL* pbTemporary);
    CAppParamGroup* GetEquipmentGroup(CAppParamGroup* pNode, BOOL* pbTemporary);
    CBaseRuleCommandCopy* FindCopyRule(CAppParam* pNode);
    // Writes the device library's file-dialog filter, never more than nSize
    // bytes with its terminating zero; nothing without a filter rule.
    void GetFileFilter(char* pszBuffer, DWORD dwSize);

    // --- nodes and library files ---
    HTREEITEM InsertNode(CAppParamGroup* pNode, CAppRuleFilter* pSortRule);
    HTREEITEM AddNode(CAppParamGroup* pNode);
    BOOL AddRootNode(CAppParamGroup* pGroup);
    BOOL RemoveNode(CAppParam* pNode);
    HTREEITEM InsertEquipmentNode(CAppParam* pNode, CString strLabel, CAppParamGroup* pParentNode, BOOL bImageCallback);
    BOOL FindEquipmentFile(CAppParamGroup* pGroup, CString& strName);
    CAppParam* GetNodeParam(HTREEITEM hItem);
    CString GetNodeLabel(HTREEITEM hItem);
    UINT GetNodeImage(HTREEITEM hItem);
    // The same for the item data the program hands back; data that is no
    // item of this window's tree gives null, an empty label and image 0.
    CAppParam* GetNodeParam(DWORD_PTR dwItemData);
    CString GetNodeLabel(DWORD_PTR dwItemData);
    int GetNodeImage(DWORD_PTR dwItemData);
    // The node of the selected item; null when nothing is selected.
    CAppParam* GetSelectedNode() { return m_treeNode.GetParam(nullptr); }
    void SortSiblings(HTREEITEM hItem);
    void CollectChassisModules(CAppParam* pNode);
    // bAsk FALSE applies the sequence's last answer without asking.
    void AddEquipment(CString strPath, BOOL bAsk = TRUE);
    BOOL CopyEquipmentFile(CString strSource, CString strDestination);
    CAppParamGroup* GetFolders() { return &m_grpFolders; }

    // The file-exists question of a library add: the choice (ADD_REPLACE,
    // ADD_BESIDE) and the don't-ask box, or IDCANCEL. Tests replace the dialog.
    using AskFileExists = std::function<int(const CString& strFile, int& nChoice, BOOL& bDontAsk)>;
    static AskFileExists SetAskFileExists(AskFileExists fnAsk);

    DECLARE_REGISTER_CLASS()

private:
public:
    BOOL IsConfigWindow() const;
    BOOL IsNetworkWindow() const;
    BOOL IsLibraryWindow() const;

private:
    CString GetFileKind() const;
    HTREEITEM InsertUnder(CAppParamGroup* pNode, CAppRuleFilter* pSortRule);
    void ForgetModuleItems() { m_dwModuleItems.RemoveAll(); }
    BOOL IsModuleItem(HTREEITEM hItem) const;

    CAppCtrlTreeViewNode m_treeNode;
    CAppAutoPtr<CAppParamGroup> m_pRoot;
    CAppAutoPtr<CAppResources> m_pResources;
    CAppParamGroup m_grpFolders;
    UINT m_nOptionIndex = 0;
    CAppParamListKey* m_pOptionList = nullptr;
    CString m_strXmlFile;
    CAppAutoPtr<CAppRuleFilter> m_pInsertFilter;
    CAppAutoPtr<CBaseRuleLoadSave> m_pLoadSave;
    int m_nAddMode = 0;
    BOOL m_bDontAsk = FALSE;
    // Tree items are pointer-sized here.
    CArray<HTREEITEM, HTREEITEM> m_dwModuleItems;
    // The resources' icons as the tree control's image list.
    CImageList m_imageList;
    // What the link's user parameter points at while there is no root, so it
    // never refers to a deleted tree.
    CAppParamGroup m_grpNone;
};

// Asks the window, in query mode, for each id in order and stores the answers.
template <size_t N, class T>
void AskCommands(CBaseLnkConfig* pLink, const UINT (&ids)[N], T* pFlags)
{
    SetExecuteMode(0);
    for (size_t i = 0; i < N; ++i)
        pFlags[i] = static_cast<T>(pLink->OnUserChange(ids[i]));
}

// Registers the core's classes (the link window and its rules) in the current
// class-register context; the module calls it while it loads, before it binds
// itself to the library. Once is enough; TRUE when all were registered.
BOOL RegisterPluginCoreClasses();
