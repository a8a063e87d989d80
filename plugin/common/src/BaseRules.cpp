// The plug-in's base rules: board-number text, equipment icon, linked
// parameters, the save filter, the device declaration and the default hooks.
#include "common/BaseRules.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/DeviceNumbers.h"
#include "common/LinkResource.h"
#include "common/LinkServices.h"

#include "common/CoreRegistration.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppResources.h"
#include "vantor/AppTools.h"

#include "platform/Format.h"

IMPLEMENT_DYNCREATE(CBaseRuleKestraneNumber, CAppRuleValue)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleKestraneNumber, "Rule Kestrane Number")
IMPLEMENT_DYNCREATE(CBaseRuleValueEquipmentIcon, CAppRuleValue)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleValueEquipmentIcon, "Rule Equipment Icon")
IMPLEMENT_DYNCREATE(CBaseRuleAutoLink, CAppRule)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleAutoLink, "")
IMPLEMENT_DYNCREATE(CBaseRuleSortExpandTree, CAppRule)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleSortExpandTree, "")
IMPLEMENT_DYNCREATE(CBaseRuleLoadSave, CAppRule)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleLoadSave, "")
IMPLEMENT_DYNCREATE(CBaseRuleLinkInfo, CAppRuleParam)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleLinkInfo, "Rule Link Info")
IMPLEMENT_DYNCREATE(CBaseRuleInterfaceTagConsole, CAppRule)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleInterfaceTagConsole, "Rule Interface Tag Console")
IMPLEMENT_DYNCREATE(CBaseRuleSave, CAppRuleParam)
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleSave, "")
IMPLEMENT_DYNCREATE(CBaseRuleNodeManagement, CAppRule)
// The bare title: an empty rule name resolves to this class.
IMPLEMENT_CORE_REGISTER_RECORD(CBaseRuleNodeManagement, "Rule ")

void CBaseRuleKestraneNumber::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleKestraneNumber"); }
// Each rule here creates a resource profile under its own class name.
void CBaseRuleValueEquipmentIcon::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleValueEquipmentIcon"); }
void CBaseRuleAutoLink::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleAutoLink"); }
void CBaseRuleSortExpandTree::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleSortExpandTree"); }
void CBaseRuleLoadSave::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleLoadSave"); }
void CBaseRuleLinkInfo::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleLinkInfo"); }
void CBaseRuleInterfaceTagConsole::_ResourcesInit(CAppResources* p)
{
    p->CreateProfile("CBaseRuleInterfaceTagConsole");
}
void CBaseRuleSave::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleSave"); }
void CBaseRuleNodeManagement::_ResourcesInit(CAppResources* p) { p->CreateProfile("CBaseRuleNodeManagement"); }

// Shows the board number padded to three digits, for example 7 as "007" while 1234 stays "1234". A
// null parameter, or a value equal to KESTRANE_NONE, shows the "none" text instead.
CString CBaseRuleKestraneNumber::GetValue(CAppParam* pParam)
{
    UINT nNumber = KESTRANE_NONE;
    if (pParam != nullptr)
        pParam->GetValue(nNumber);
    if (nNumber == KESTRANE_NONE)
        return LinkLoadString(IDS_LINK_NONE);
    return CheckedFormat("%03u", nNumber);
}

// The profile must be a key list of icon names. Any other type throws, after the base class has
// already taken the profile.
void CBaseRuleValueEquipmentIcon::SetProfile(CAppParam* pProfile)
{
    CAppRuleValue::SetProfile(pProfile);
    m_pIcons = dynamic_cast<CAppParamListKey*>(pProfile);
    if (m_pIcons == nullptr)
        throw CAppException("basedllrules", __LINE__, "Bad pointer");
}

// Picks the icon by equipment state. Index 0 is used unless the parameter's group has a board
// number other than KESTRANE_NONE; in that case a state of 2, for example, selects the third icon.
// GetKestraneNumber throws for a group without the board-number key.
CString CBaseRuleValueEquipmentIcon::GetValue(CAppParam* pParam)
{
    UINT nIndex = 0;
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    if (pGroup != nullptr && GetKestraneNumber(pGroup) != KESTRANE_NONE)
        pGroup->GetValue("EQUIPMENT STATE", nIndex);
    return m_pIcons != nullptr ? m_pIcons->GetAt(nIndex) : CString();
}

// Both icon accessors answer an empty name and a count of 0 before a profile has been set.
CString CBaseRuleValueEquipmentIcon::GetIcon(UINT nIndex) const
{
    return m_pIcons != nullptr ? m_pIcons->GetAt(nIndex) : CString();
}

UINT CBaseRuleValueEquipmentIcon::GetIconCount() const
{
    return m_pIcons != nullptr ? m_pIcons->GetCount() : 0;
}

// Accepts every pair of parameters, whatever the mode.
BOOL CBaseRuleAutoLink::Accept(CAppParam*, CAppParam*, UINT)
{
    return TRUE;
}

// A parameter flagged read-only shows the "parameter linked" message and is refused; everything
// else, including null, passes.
BOOL CBaseRuleLinkInfo::Run(CAppParam* pParam)
{
    if (pParam != nullptr && pParam->IsFlagsEnable(BASE_FLAG_READ_ONLY)) {
        CAppTools::MessageBoxA(LinkLoadString(IDS_LINK_PARAM_LINKED), 0x30);
        return FALSE;
    }
    return TRUE;
}

// Recursive save filter. A parameter passes when it carries the save flag, or when any parameter
// below it in its group does, found depth first and stopping at the first match. A parameter
// without the flag and without a group is filtered out.
BOOL CBaseRuleSave::Run(CAppParam* pParam)
{
    if (pParam == nullptr)
        throw CAppException("basedllrules", __LINE__, "Bad pointer");
    if (pParam->IsFlagsEnable(BASE_FLAG_SAVE))
        return TRUE;
    CAppParamGroup* pGroup = pParam->GetGroup();
    if (pGroup == nullptr)
        return FALSE;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        if (Run(pGroup->GetNextPtr(pos)))
            return TRUE;
    }
    return FALSE;
}

// SetNode must have been called first. A node whose board number is KESTRANE_NONE publishes
// nothing and still reports success.
BOOL CBaseRuleInterfaceTagConsole::Publish(CAppParamGroup* pReference, CBaseLnkConfig* pLink)
{
    if (m_pNode == nullptr)
        throw CAppException("basedllrules", __LINE__, "Bad pointer");
    const UINT nNumber = GetKestraneNumber(m_pNode);
    if (nNumber == KESTRANE_NONE)
        return TRUE;
    return PublishModule(nNumber, pReference, pLink);
}

// Opens a module in the item database for the node's tree item, publishes its topics and closes
// the module. Returns FALSE when there is no user configuration link or the node has no item in
// its tree.
BOOL CBaseRuleInterfaceTagConsole::PublishModule(UINT nNumber, CAppParamGroup* pReference, CBaseLnkConfig* pLink)
{
    // The source number is kept only when a reference is given and the call comes from the user
    // configuration link; otherwise it is -1.
    int nSource = pReference != nullptr ? static_cast<int>(GetKestraneNumber(pReference)) : -1;
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    if (pLink != pConfig)
        nSource = -1;
    // The state defaults to 1 when the node has no "EQUIPMENT STATE" key.
    UINT nState = 1;
    m_pNode->GetValue("EQUIPMENT STATE", nState);
    if (pConfig == nullptr)
        return FALSE;
    HTREEITEM hItem = pConfig->GetTreeNode()->FindItem(m_pNode);
    if (hItem == nullptr || hItem == TVI_ROOT)
        return FALSE;
    // The rule's own resources are preferred, then those of the configuration link.
    CAppResources* pResources = GetResources() != nullptr ? GetResources() : pConfig->GetResources();
    if (pResources == nullptr)
        throw CAppException("basedllrules", __LINE__, "Bad pointer");
    const UINT nIcon = pResources->GetImageIndex("Modules", "");
    TagConsoleModuleBegin(reinterpret_cast<TAG_EQUIP_HANDLE>(hItem), static_cast<int>(nNumber), nSource,
                          static_cast<int>(nState), static_cast<int>(nIcon));
    // Stored in the member before PublishTopics runs, so it holds this module's icon index during
    // that call.
    m_nModuleIcon = pResources->GetImageIndex("Module", "");
    try {
        PublishTopics();
    } catch (...) {
        // The item database is not left inside a module.
        TagConsoleModuleEnd();
        throw;
    }
    TagConsoleModuleEnd();
    return TRUE;
}
