// The link window's life cycle: loading the tree and its rules, rebuilding
// the tree control, saving, the error tree, the files and the sort options.
#include "common/BaseLnkConfig.h"

#include "common/BaseCommandRules.h"
#include "common/BaseLstFile.h"
#include "common/BaseRuleCommandUpload.h"
#include "common/BaseRules.h"
#include "common/DeviceNumbers.h"
#include "common/LinkSeams.h"
#include "common/LinkServices.h"

#include "vantor/AppCtrlRuntime.h"
#include "common/CoreRegistration.h"

#include "vantor/AppException.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppSheet.h"
#include "vantor/AppStreamXML.h"

#include "selvane/SysParam.h"

#include "platform/ui/TreeCtrl.h"

// This registration record is listed first in RegisterPluginCoreClasses.
IMPLEMENT_DYNCREATE(CBaseLnkConfig, CAppLnkWnd)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseLnkConfig, "")

namespace {
// System parameter read by SetResources for the help path.
constexpr int kHelpPathParam = 3;
// Icon ids that OnUserInit adds for the network window only.
constexpr UINT kIconKO = 301;
constexpr UINT kIconOK = 11222;
} // namespace

// A null pointer is ignored here rather than thrown.
void CBaseLnkConfig::_ResourcesInit(CAppResources* pResources)
{
    if (pResources != nullptr)
        pResources->CreateProfile("CBaseLnkConfig");
}

// The static local runs the registration once per process; later calls return the stored result.
// The call sits before && in the loop, so every record is registered even after one fails, and the
// result is TRUE only if all succeeded.
BOOL RegisterPluginCoreClasses()
{
    static const BOOL s_bRegistered = [] {
        CAppDynamic::ST_REGISTER_CLASS* records[] = {&CBaseLnkConfig::m_stRegisterClass,
            &CBaseRuleKestraneNumber::m_stRegisterClass, &CBaseRuleValueEquipmentIcon::m_stRegisterClass,
            &CBaseRuleAutoLink::m_stRegisterClass, &CBaseRuleSortExpandTree::m_stRegisterClass,
            &CBaseRuleLoadSave::m_stRegisterClass, &CBaseRuleLinkInfo::m_stRegisterClass,
            &CBaseRuleInterfaceTagConsole::m_stRegisterClass, &CBaseRuleSave::m_stRegisterClass,
            &CBaseRuleNodeManagement::m_stRegisterClass, &CBaseRuleCommand::m_stRegisterClass,
            &CBaseRuleCommandCopy::m_stRegisterClass, &CBaseRuleCommandInsert::m_stRegisterClass,
            &CBaseRuleCommandAdd::m_stRegisterClass, &CBaseRuleCommandUpload::m_stRegisterClass};
        BOOL bAll = TRUE;
        for (CAppDynamic::ST_REGISTER_CLASS* pRecord : records)
            bAll = CAppDynamic::SetRegisterClassAtLoad(pRecord) && bAll;
        return bAll;
    }();
    return s_bRegistered;
}

// Binds the tree control and its root key, replacing the defaults set by the constructor.
void CBaseLnkConfig::InitTree(CTreeCtrl* pTree, BOOL bCallbackItems, const CString& strRootKey)
{
    m_treeNode.Init(pTree, bCallbackItems, strRootKey);
}

CBaseLnkConfig::CBaseLnkConfig()
{
    m_treeNode.SetLink(this);
    // Until the program binds a tree, the root key of every description.
    m_treeNode.Init(nullptr, FALSE, "SYS_ROOT");
    // The empty group stands as the user parameter until a root is set; Reset puts it back.
    CAppLnkWnd::SetUserParam(&m_grpNone);
}

CBaseLnkConfig::~CBaseLnkConfig()
{
    // The rules and the filter refer to the resources: they go first.
    m_pInsertFilter = nullptr;
    m_pLoadSave = nullptr;
    m_pOptionList = nullptr;
    // At unload the program's tree control may be gone.
    m_treeNode.Detach();
    Reset();
}

// Window kind is decided by comparing this link with the global links. One that matches none
// counts as "Lib" in GetFileKind.
BOOL CBaseLnkConfig::IsConfigWindow() const { return this == GetUserConfigLink(); }
BOOL CBaseLnkConfig::IsNetworkWindow() const { return this == GetNetConfigLink(); }
BOOL CBaseLnkConfig::IsLibraryWindow() const { return this == GetEquipListLink(); }

// The kind becomes part of the extended parameter file name built by GetExtendParamFileName.
CString CBaseLnkConfig::GetFileKind() const
{
    if (IsConfigWindow())
        return "Conf";
    if (IsNetworkWindow())
        return "Net";
    return "Lib";
}

// Replaces the resources and the option list and insert filter that pointed into the old ones. It
// then sets the help path and mode flags. Example: support mode off, expert mode on and a zero
// host style flag give 0x8 | 0x20 = 0x28.
void CBaseLnkConfig::SetResources(CAppResources* pResources)
{
    if (pResources == nullptr)
        throw CAppException("baselnkconfig", __LINE__, "Bad pointer");
    // What pointed into the previous resources goes with them.
    m_pOptionList = nullptr;
    m_pInsertFilter = nullptr;
    m_pResources = pResources;
    CAppLnkWnd::SetResources(pResources);
    // Init runs after the base class has been given the resources.
    pResources->Init();

    char szPath[SYS_VALUE_SIZE] = {0};
    char szError[SYS_VALUE_SIZE] = {0};
    // The help path is set only when SysGetParam returns nonzero; otherwise the resources keep
    // theirs.
    if (SysGetParam(kHelpPathParam, szPath, szError) != 0)
        pResources->SetHelpPath(szPath);

    UINT nFlags = 0;
    if (GetSupportMode())
        nFlags |= 0x4;
    if (IsExpertMode())
        nFlags |= 0x8;
    nFlags |= GetHostStyleFlag() != 0 ? 0x10 : 0x20;
    pResources->ModifyFlags(0, nFlags);
}

BOOL CBaseLnkConfig::CanShowParam(CAppParam* pParam, CAppRuleFilter* pFilter)
{
    // With no filter given, the insert filter loaded by OnUserInit applies; it may itself be null.
    if (pFilter == nullptr)
        pFilter = m_pInsertFilter.Get();
    return CAppLnkWnd::CanShowParam(pParam, pFilter) ? TRUE : FALSE;
}

// Throws on null. The link's profile is updated only when resources already exist.
void CBaseLnkConfig::SetConfigRoot(CAppParamGroup* pRoot)
{
    if (pRoot == nullptr)
        throw CAppException("baselnkconfig", __LINE__, "Bad pointer");
    // The items show nodes of the old root: they go before it does.
    m_treeNode.DeleteAllItems();
    m_grpFolders.RemoveAll();
    ForgetModuleItems();
    m_pRoot = pRoot;
    SetUserParam(pRoot);
    if (m_pResources != nullptr)
        SetProfile(m_pResources->FindProfile(pRoot));
}

// Builds a fresh resource set, loads the XML tree and makes it the root. It then loads the
// load/save rule named under SYS_CONFIG and runs it, and loads the sort option list and the insert
// filter from the link's profile. A load failure is shown and rethrown.
BOOL CBaseLnkConfig::OnUserInit()
{
    SetResources(new CAppResources);

    try {
        CAppParamGroup* pRoot = CAppStreamXML::Load(m_strXmlFile, m_pResources.Get(), m_treeNode.GetRootKey());
        SetConfigRoot(pRoot);
    } catch (...) {
        ShowWarningMessage("Error during loading of %s (see log.txt for more information)", m_strXmlFile);
        throw;
    }

    CBaseRuleLoadSave* pRule = nullptr;
    CAppParamGroup* pConfig = nullptr;
    if (m_pResources->GetAt("SYS_CONFIG", pConfig) && pConfig != nullptr)
        m_pResources->LoadRule(pRule, "SYS_LOADSAVE", pConfig);
    // Owns the rule while the steps below run, so it is freed if one of them throws.
    std::unique_ptr<CBaseRuleLoadSave> pHold(pRule);

    if (IsConfigWindow()) {
        LoadExtendedParams();
        UINT nMode = 0;
        m_pResources->GetValue("SYS_CONFIG\\SYS_SHEET_MODE", nMode);
        CAppSheet::SetModeMultiLine(nMode);
    }

    m_pLoadSave = pHold.release();
    if (m_pLoadSave != nullptr) {
        m_pLoadSave->SetLink(this);
        m_pLoadSave->Load();
    }

    if (IsNetworkWindow()) {
        m_pResources->AddIcon("IconKO", "", kIconKO, FALSE);
        m_pResources->AddIcon("IconOK", "", kIconOK, FALSE);
    }

    CAppParamListKey* pList = nullptr;
    // The lookup result is not checked: without SYS_SORT_NAME, pList stays null, HasOptions is
    // FALSE and GetSortRule returns nullptr.
    m_pResources->LookupWithDefault(GetProfile(), "SYS_SORT_NAME", pList);
    m_pOptionList = pList;

    CAppRuleFilter* pFilter = nullptr;
    m_pResources->LoadRule(pFilter, "SYS_NODE_INSERT", GetProfile());
    m_pInsertFilter = pFilter;
    return TRUE;
}

// Only the tree items go here; the root and rules remain until Reset.
BOOL CBaseLnkConfig::OnUserExit()
{
    m_treeNode.DeleteAllItems();
    return TRUE;
}

// Returns the link to its unloaded state: no items, folders, root or rules, the add mode back to
// ADD_REPLACE and the prompt enabled again.
void CBaseLnkConfig::Reset()
{
    // The items show nodes of the tree: they go with it.
    m_treeNode.DeleteAllItems();
    m_grpFolders.RemoveAll();
    ForgetModuleItems();
    m_nAddMode = ADD_REPLACE;
    m_bDontAsk = FALSE;
    // The rules work on the tree: they go with it, until the next load.
    m_pLoadSave = nullptr;
    m_pInsertFilter = nullptr;
    CAppLnkWnd::SetUserParam(&m_grpNone);
    m_pRoot = nullptr;
}

// Rebuilds the whole tree control from m_pRoot, with redraw off during the rebuild. Per-node rules
// are loaded for each node, used and freed within this call. It throws when no tree control or
// resources exist, before redraw is turned off.
void CBaseLnkConfig::OnUserActive()
{
    if (IsLibraryWindow() && m_pLoadSave != nullptr)
        m_pLoadSave->Refresh();

    CTreeCtrl* pTree = m_treeNode.GetTreeCtrl();
    if (pTree == nullptr || pTree->m_hWnd == nullptr || m_pResources == nullptr)
        throw CAppException("baselnkconfig", __LINE__, "Bad pointer");
    pTree->SetRedraw(FALSE);
    AppBuildImageList(*m_pResources->GetImageList(), m_imageList);
    pTree->SetImageList(&m_imageList, TVSIL_NORMAL);

    m_treeNode.DeleteAllItems();
    m_grpFolders.RemoveAll();
    ForgetModuleItems();

    // Redraw comes back on whatever happens below.
    struct ST_REDRAW
    {
        CTreeCtrl* pTree;
        ~ST_REDRAW()
        {
            pTree->SetRedraw(TRUE);
            pTree->Invalidate();
        }
    } redraw{pTree};

    // Owned only for the rebuild; null when there are no sort options.
    std::unique_ptr<CAppRuleFilter> pSort(GetSortRule());
    const BOOL bConfig = IsConfigWindow();
    CAppParamGroup* pRoot = m_pRoot.Get();
    // A description may ask for its root to be shown: the network's root stands
    // above the detected devices, and the program drags that item as the whole
    // network and any item below it as one device.
    UINT nShowRoot = 0;
    m_pResources->GetValue("SYS_CONFIG\\SYS_SHOW_ROOT", nShowRoot);
    // The shown root item exists only when SYS_SHOW_ROOT is nonzero and a root is loaded.
    HTREEITEM hShownRoot = nShowRoot != 0 && pRoot != nullptr ? m_treeNode.InsertRootItem(pRoot) : nullptr;
    if (pRoot != nullptr) {
        POSITION pos = pRoot->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* pChild = pRoot->GetNextPtr(pos);
            CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
            if (pGroup == nullptr)
                continue;
            HTREEITEM hItem = InsertNode(pGroup, pSort.get());
            // Only the configuration window notifies the server, and only for nodes that got an
            // item.
            if (bConfig && hItem != nullptr)
                NotifyServerNode(pGroup);
        }
    }

    CAppParamGroup* pConfig = nullptr;
    if (m_pResources->GetAt("SYS_CONFIG", pConfig) && pConfig != nullptr) {
        CBaseRuleSortExpandTree* pExpand = nullptr;
        m_pResources->LoadRule(pExpand, "SYS_SORT_EXPAND", pConfig);
        std::unique_ptr<CBaseRuleSortExpandTree> pHold(pExpand);
        if (pExpand != nullptr) {
            pExpand->SetTreeNode(&m_treeNode);
            pExpand->SortExpand();
        }
    }

    // In device-number order, each configuration node with a profile publishes its tags and has
    // its node management rule update it. Nodes without a profile are skipped.
    if (bConfig && pRoot != nullptr) {
        CPtrList nodes;
        SortByKestraneNumber(nodes, pRoot);
        POSITION pos = nodes.GetHeadPosition();
        while (pos != nullptr) {
            auto* pNode = static_cast<CAppParamGroup*>(nodes.GetNext(pos));
            CAppParamGroup* pProfile = m_pResources->FindProfile(pNode);
            if (pProfile == nullptr)
                continue;
            CBaseRuleInterfaceTagConsole* pPublish = nullptr;
            m_pResources->LoadRule(pPublish, "SYS_TAG_CONSOLE", pProfile);
            std::unique_ptr<CBaseRuleInterfaceTagConsole> pHoldPublish(pPublish);
            if (pPublish != nullptr) {
                pPublish->SetNode(pNode);
                pPublish->Publish(nullptr, this);
            }
            CBaseRuleNodeManagement* pManage = nullptr;
            m_pResources->LoadRule(pManage, "SYS_NODEMANAGEMENT", pProfile);
            std::unique_ptr<CBaseRuleNodeManagement> pHoldManage(pManage);
            if (pManage != nullptr) {
                pManage->UpdateNode(pNode);
                pManage->UpdateItem(nullptr);
            }
        }
    }

    // Expanded after all its children were inserted.
    if (hShownRoot != nullptr)
        pTree->Expand(hShownRoot, TVE_EXPAND);
    // The first top-level item is selected, whether or not it is the shown root.
    HTREEITEM hFirst = pTree->GetRootItem();
    if (hFirst != nullptr)
        pTree->SelectItem(hFirst);
}

// Returns FALSE without a load/save rule or when it fails. The modified flag is cleared only after
// a successful save, and extended values are saved only by the configuration window.
BOOL CBaseLnkConfig::Save()
{
    if (m_pLoadSave == nullptr)
        return FALSE;
    if (!m_pLoadSave->Save())
        return FALSE;
    if (IsConfigWindow())
        SaveExtendedParams();
    SetModified(FALSE);
    return TRUE;
}

// Replaces the tree with a new root holding a single "Fatal Error!" group, then rebuilds the
// control. A failed insertion deletes the group and throws.
void CBaseLnkConfig::ShowErrorTree()
{
    auto* pRoot = new CAppParamGroup;
    pRoot->SetKey(m_treeNode.GetRootKey());
    SetConfigRoot(pRoot);
    auto* pError = new CAppParamGroup("Fatal Error!", "");
    pError->ModifyFlags(0, 0x40);
    if (pRoot->SetAt("ERREUR", pError, CAppParamGroup::EN_ADD_KEY) == nullptr) {
        delete pError;
        throw CAppException("baselnkconfig", __LINE__, "Bad pointer");
    }
    OnUserActive();
}

CString CBaseLnkConfig::GetExtendParamFileName() const
{
    // Example: configuration window, card 1, channel 2 gives the configuration path followed by
    // "ExtendParamConf.12".
    return GetConfigPath() + CheckedFormat("ExtendParam%s.%d%d", GetFileKind(), GetCardNumber(), GetChannelNumber());
}

BOOL CBaseLnkConfig::LoadDisplayOptions()
{
    // Returns FALSE when nothing could be loaded, leaving the display options as they were.
    CAppParamGroup* pOptions = CAppStreamXML::Load("DisplayOption", m_pResources.Get(), "SYS_ROOT");
    if (pOptions == nullptr)
        return FALSE;
    SetDisplayOptions(pOptions);
    return TRUE;
}

void CBaseLnkConfig::WriteListing(CFile* pFile)
{
    CBaseLstFile listing(pFile, m_pResources.Get(), 65, 51);
    listing.Write(m_pRoot.Get());
}

// --- sort options -------------------------------------------------------------------------

void CBaseLnkConfig::SetOptionIndex(UINT nIndex)
{
    // The index must be below the option count; otherwise a message is shown and the index is
    // unchanged. With three options, 0 to 2 are kept and 3 is rejected.
    if (m_pOptionList == nullptr) {
        ShowSupportMessage(CString("OptionList Error "));
        return;
    }
    if (nIndex >= m_pOptionList->GetCount()) {
        ShowSupportMessage("OptionList Index Error :%u", nIndex);
        return;
    }
    m_nOptionIndex = nIndex;
}

CString CBaseLnkConfig::GetOptionName(UINT nIndex)
{
    if (m_pOptionList == nullptr) {
        ShowSupportMessage(CString("OptionList Error "));
        return CString();
    }
    // An index past the end gives an empty name without a message, unlike SetOptionIndex.
    if (nIndex >= m_pOptionList->GetCount())
        return CString();
    return m_pOptionList->GetAt(nIndex);
}

BOOL CBaseLnkConfig::HasOptions() const
{
    // A single option is no choice: TRUE needs at least two.
    return m_pOptionList != nullptr && m_pOptionList->GetCount() > 1 ? TRUE : FALSE;
}

UINT CBaseLnkConfig::GetOptionCount() const
{
    return m_pOptionList != nullptr ? m_pOptionList->GetCount() : 0;
}

// Loads the rule named "SYS_SORT_<index>" from the link's profile, so index 2 gives "SYS_SORT_2".
// The caller owns the result, as OnUserActive's unique_ptr shows.
CAppRuleFilter* CBaseLnkConfig::GetSortRule()
{
    if (m_pOptionList == nullptr || m_pResources == nullptr)
        return nullptr;
    CAppRuleFilter* pRule = nullptr;
    m_pResources->LoadRule(pRule, CheckedFormat("SYS_SORT_%d", m_nOptionIndex), GetProfile());
    return pRule;
}
