// The plug-in's link window for one tree of the program: it owns the tree's
// root and the resources that describe it, loads the tree from its XML
// description, answers the sort options and the tree commands. Three live for
// the whole life of the plug-in (library, network, configuration).
//
// Still to come with the link-window framework: the tree node helper that
// mirrors the tree into the program's control (here a plain list of the
// root's groups), the rules named by the profiles (load and save, insert
// filter, sort, tag publishing), the command dispatch to those rules and the
// property sheets, the device-library files and the listing.
#pragma once

#include "common/PluginGlobals.h"

#include "vantor/AppLnkWnd.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppToolsLnk.h"

#include "platform/String.h"

class CAppParamListKey;
class CAppResources;
class CFile;
class CTreeCtrl;

class CBaseLnkConfig : public CAppLnkWnd
{
    DECLARE_DYNCREATE(CBaseLnkConfig)
    DECLARE_REGISTER_CLASS()

public:
    CBaseLnkConfig();
    ~CBaseLnkConfig() override;
    CBaseLnkConfig(const CBaseLnkConfig&) = delete;
    CBaseLnkConfig& operator=(const CBaseLnkConfig&) = delete;

    // --- the cycle the entry points drive ---
    // Loads the resources and the tree from the description file. A failed
    // load is written as a warning and thrown on.
    BOOL OnUserInit() override;
    // Rebuilds the tree control from the root; "Bad pointer" without a control.
    void OnUserActive() override;
    // Empties the tree control.
    BOOL OnUserExit() override;
    // Records the command in execute mode and answers it: the sort options
    // from the option list, 0 for an id without a rule key.
    BOOL OnUserChange(UINT nId) override;
    // Binds the program's tree control, whether its items are callback items,
    // and the key of the tree's root.
    void InitTree(CTreeCtrl* pTree, BOOL bCallbackItems, const CString& strRootKey);
    CTreeCtrl* GetTreeCtrl() const { return m_pTree; }
    CString GetTreeRootKey() const { return m_strTreeRootKey; }

    // The root of the tree; null while none is loaded.
    CAppParamGroup* GetConfigRoot() const { return m_pRoot.Get(); }
    // Takes ownership (deleting the previous root); null throws "Bad pointer".
    void SetConfigRoot(CAppParamGroup* pRoot);
    // Takes ownership of the resources (deleting the previous ones) and puts
    // the mode flags on them.
    void SetResources(CAppResources* pResources) override;

    CString GetXmlFile() const { return m_strXmlFile; }
    void SetXmlFile(const CString& strFile) { m_strXmlFile = strFile; }

    // Releases the tree; the resources, the description file name and the
    // option index stay.
    void Reset();
    // Saves through the tree's load and save rule; FALSE without one.
    BOOL Save();
    // Replaces the tree by the one node "Fatal Error!".
    void ShowErrorTree();

    // The node of the selected tree item; null when nothing is selected;
    // "Bad pointer" for an item that stands for no node of this tree.
    CAppParam* GetSelectedNode() const;
    // The node behind a tree item's data, when it belongs to this tree; null otherwise.
    CAppParam* GetNodeParam(DWORD_PTR dwItemData) const;
    // The label and the image index of a node of the tree.
    CString GetNodeLabel(DWORD_PTR dwItemData) const;
    int GetNodeImage(DWORD_PTR dwItemData) const;
    // Copies the file-dialog filter of the add command into the caller's
    // buffer, never past its size; empty while no add rule exists.
    void GetFileFilter(char* pszFilter, DWORD dwSize);
    // Adds an EDS file to the device library.
    void AddEquipment(const CString& strPath, BOOL bAsk);
    // Writes the tree's listing into the program's open listing file.
    void WriteListing(CFile* pFile);
    // "ExtendParam<kind>.<board><channel>" in the configuration folder.
    CString GetExtendParamFileName() const;

    // Sort options: the names of the profile's "SYS_SORT_NAME" list.
    UINT GetOptionIndex() const { return m_nOptionIndex; }
    void SetOptionIndex(UINT nIndex);
    virtual CString GetOptionName(UINT nIndex);
    BOOL HasOptions() const;
    UINT GetOptionCount() const;
    // Where the option list comes from (the window's profile once loaded; tests).
    void SetOptionList(CAppParamListKey* pList) { m_pOptionList = pList; }

private:
    CAppAutoPtr<CAppParamGroup> m_pRoot;
    CAppAutoPtr<CAppResources> m_pOwnResources;
    UINT m_nOptionIndex = 0;
    CAppParamListKey* m_pOptionList = nullptr; // points into the resources
    CString m_strXmlFile;
    CTreeCtrl* m_pTree = nullptr; // the program's
    BOOL m_bCallbackItems = FALSE;
    CString m_strTreeRootKey = "SYS_ROOT";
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

// Registers the core's classes in the current class-register context; the
// module calls it while it loads, before it binds itself to the library.
BOOL RegisterPluginCoreClasses();
