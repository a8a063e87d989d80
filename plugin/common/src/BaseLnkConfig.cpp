#include "common/BaseLnkConfig.h"

#include "common/PluginCommands.h"
#include "common/PluginGlobals.h"

#include "selvane/SysParam.h"

#include "vantor/AppException.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamXML.h"

#include "platform/ui/TreeCtrl.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CBaseLnkConfig, CAppLnkWnd)

// Registered with an empty title: a base, never created by name.
CAppDynamic::ST_REGISTER_CLASS CBaseLnkConfig::m_stRegisterClass = {RUNTIME_CLASS(CBaseLnkConfig),
                                                                    &CBaseLnkConfig::_ResourcesInit, ""};

void CBaseLnkConfig::_ResourcesInit(CAppResources* pResources)
{
    if (pResources != nullptr)
        pResources->CreateProfile("CBaseLnkConfig");
}

BOOL RegisterPluginCoreClasses()
{
    return CAppDynamic::SetRegisterClassAtLoad(&CBaseLnkConfig::m_stRegisterClass);
}

namespace {
constexpr UINT kFlagErrorNode = 0x40;
constexpr UINT kResourceSupport = 0x4;
constexpr UINT kResourceExpert = 0x8;
constexpr UINT kResourceHostStyle = 0x10;
constexpr UINT kResourceOwnStyle = 0x20;
} // namespace

CBaseLnkConfig::CBaseLnkConfig()
{
    CAppLnkWnd::SetUserParam(&m_grpNone);
}

CBaseLnkConfig::~CBaseLnkConfig()
{
    Reset();
}

BOOL CBaseLnkConfig::OnUserInit()
{
    SetResources(new CAppResources());
    try {
        SetConfigRoot(CAppStreamXML::Load(m_strXmlFile, m_pOwnResources.Get(), m_strTreeRootKey));
    } catch (...) {
        ShowWarningMessage("Error during loading of %s (see log.txt for more information)", m_strXmlFile);
        throw;
    }
    CAppParamListKey* pList = nullptr;
    CAppParamGroup* pProfile = GetProfile();
    if (pProfile != nullptr)
        m_pOwnResources->LookupWithDefault(pProfile, "SYS_SORT_NAME", pList);
    m_pOptionList = pList;
    return TRUE;
}

void CBaseLnkConfig::OnUserActive()
{
    if (m_pTree == nullptr)
        throw CAppException("BaseLnkConfig", __LINE__, "Bad pointer");
    m_pTree->DeleteAllItems();
    CAppParamGroup* pRoot = GetConfigRoot();
    if (pRoot == nullptr)
        return;
    HTREEITEM hFirst = nullptr;
    for (POSITION pos = pRoot->GetStartPosition(); pos != nullptr;) {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        if (pChild == nullptr || pChild->GetGroup() == nullptr)
            continue;
        HTREEITEM hItem = m_pTree->InsertItem(pChild->GetName(m_pOwnResources.Get()).GetString());
        m_pTree->SetItemData(hItem, reinterpret_cast<DWORD_PTR>(pChild));
        if (hFirst == nullptr)
            hFirst = hItem;
    }
    if (hFirst != nullptr)
        m_pTree->SelectItem(hFirst);
}

BOOL CBaseLnkConfig::OnUserExit()
{
    if (m_pTree != nullptr)
        m_pTree->DeleteAllItems();
    return TRUE;
}

BOOL CBaseLnkConfig::OnUserChange(UINT nId)
{
    if (IsExecuteMode())
        SetCurrentCommand(nId);
    if (nId == ID_CMD_SORT_OPTIONS)
        return HasOptions();
    // Properties are answered by the node's property sheets, which come with
    // the command dispatch: not available yet.
    if (nId == ID_CMD_PROPERTIES)
        return FALSE;
    CAppParam* pNode = IsRootCommand(nId) ? GetConfigRoot() : GetSelectedNode();
    if (pNode == nullptr)
        return FALSE;
    CAppParamGroup* pProfile = m_pOwnResources.Get() != nullptr ? m_pOwnResources->FindProfile(pNode) : nullptr;
    if (pProfile == nullptr || GetCommandKey(nId).IsEmpty())
        return FALSE;
    // The command rules that the profiles name come with the command dispatch.
    return FALSE;
}

CAppParam* CBaseLnkConfig::GetSelectedNode() const
{
    if (m_pTree == nullptr)
        return nullptr;
    HTREEITEM hItem = m_pTree->GetSelectedItem();
    if (hItem == nullptr)
        return nullptr;
    CAppParam* pNode = GetNodeParam(m_pTree->GetItemData(hItem));
    // An item of the tree must stand for a node of it.
    if (pNode == nullptr)
        throw CAppException("BaseLnkConfig", __LINE__, "Bad pointer");
    return pNode;
}

void CBaseLnkConfig::InitTree(CTreeCtrl* pTree, BOOL bCallbackItems, const CString& strRootKey)
{
    m_pTree = pTree;
    m_bCallbackItems = bCallbackItems;
    m_strTreeRootKey = strRootKey;
}

void CBaseLnkConfig::SetConfigRoot(CAppParamGroup* pRoot)
{
    if (pRoot == nullptr)
        throw CAppException("BaseLnkConfig", __LINE__, "Bad pointer");
    CAppLnkWnd::SetUserParam(pRoot);
    m_pRoot = pRoot;
    if (m_pOwnResources.Get() != nullptr) {
        CAppParamGroup* pProfile = m_pOwnResources->FindProfile(pRoot);
        if (pProfile != nullptr)
            SetProfile(pProfile);
    }
}

void CBaseLnkConfig::SetResources(CAppResources* pResources)
{
    if (pResources == nullptr)
        throw CAppException("BaseLnkConfig", __LINE__, "Bad pointer");
    // The option list points into the old resources.
    m_pOptionList = nullptr;
    CAppLnkWnd::SetResources(pResources);
    m_pOwnResources = pResources;
    pResources->Init();
    char szHelp[SYS_VALUE_SIZE] = {};
    char szError[SYS_ERROR_SIZE] = {};
    if (SysGetParam(SYS_PARAM_HELP_PATH, szHelp, szError) != 0)
        pResources->SetHelpPath(szHelp);
    UINT nFlags = GetHostStyleFlag() != 0 ? kResourceHostStyle : kResourceOwnStyle;
    if (GetSupportMode())
        nFlags |= kResourceSupport;
    if (IsExpertMode())
        nFlags |= kResourceExpert;
    pResources->ModifyFlags(0, nFlags);
}

void CBaseLnkConfig::Reset()
{
    // The resources (and the option list inside them) stay until the next
    // load replaces them: the base link keeps a pointer to them.
    CAppLnkWnd::SetUserParam(&m_grpNone);
    m_pRoot = nullptr;
}

BOOL CBaseLnkConfig::Save()
{
    // The tree's load and save rule comes with the rules of the link windows.
    return FALSE;
}

void CBaseLnkConfig::ShowErrorTree()
{
    auto* pRoot = new CAppParamGroup();
    pRoot->SetKey(m_strTreeRootKey);
    SetConfigRoot(pRoot);
    auto* pError = pRoot->SetAt("ERREUR", new CAppParamGroup("Fatal Error!", ""), CAppParamGroup::EN_ADD_KEY);
    if (pError != nullptr)
        pError->ModifyFlags(0, kFlagErrorNode);
    if (m_pTree != nullptr)
        OnUserActive();
}

CAppParam* CBaseLnkConfig::GetNodeParam(DWORD_PTR dwItemData) const
{
    CAppParamGroup* pRoot = GetConfigRoot();
    if (pRoot == nullptr || dwItemData == 0)
        return nullptr;
    // The data comes back from the program: only a node of this tree is used.
    for (POSITION pos = pRoot->GetStartPosition(); pos != nullptr;) {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        if (reinterpret_cast<DWORD_PTR>(pChild) == dwItemData)
            return pChild;
    }
    return nullptr;
}

CString CBaseLnkConfig::GetNodeLabel(DWORD_PTR dwItemData) const
{
    CAppParam* pNode = GetNodeParam(dwItemData);
    return pNode != nullptr ? pNode->GetName(m_pOwnResources.Get()) : CString();
}

int CBaseLnkConfig::GetNodeImage(DWORD_PTR /*dwItemData*/) const
{
    return 0;
}

void CBaseLnkConfig::GetFileFilter(char* pszFilter, DWORD dwSize)
{
    if (pszFilter != nullptr && dwSize > 0)
        pszFilter[0] = '\0';
}

void CBaseLnkConfig::AddEquipment(const CString& /*strPath*/, BOOL /*bAsk*/)
{
}

void CBaseLnkConfig::WriteListing(CFile* /*pFile*/)
{
}

CString CBaseLnkConfig::GetExtendParamFileName() const
{
    const char* pszKind = this == GetUserConfigLink() ? "Conf" : this == GetNetConfigLink() ? "Net" : "Lib";
    return GetConfigPath() + CheckedFormat("ExtendParam%s.%d%d", pszKind, GetCardNumber(), GetChannelNumber());
}

UINT CBaseLnkConfig::GetOptionCount() const
{
    return m_pOptionList != nullptr ? m_pOptionList->GetCount() : 0;
}

BOOL CBaseLnkConfig::HasOptions() const
{
    return m_pOptionList != nullptr && m_pOptionList->GetCount() > 1 ? TRUE : FALSE;
}

void CBaseLnkConfig::SetOptionIndex(UINT nIndex)
{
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
    if (nIndex >= m_pOptionList->GetCount())
        return CString();
    return m_pOptionList->GetAt(nIndex);
}
