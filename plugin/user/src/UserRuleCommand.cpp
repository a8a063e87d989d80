// The tree command rules of the channel, the device library and the network,
// and the icon rules of their nodes.
#include "user/UserRuleCommands.h"

#include "user/EdsLibrary.h"
#include "user/ToolEIPDevice.h"
#include "user/ToolEIPStatus.h"
#include "edscore/UserResource.h"
#include "user/UserRuleLoadEds.h"
#include "user/UserRules.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/DeviceNumbers.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamBin.h"
#include "vantor/AppTools.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/WaitCursor.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

// Registers fifteen rule classes for dynamic creation and in the core register, and implements the
// tree commands of the user channel, the EDS library and the detected network, plus the icon rules
// of their nodes. The copy rules take a duplicated group and let CanPaste fix its profile and
// address. Paste then adds it as a root node, shows its property sheet, and either removes it
// again or saves its extended data and sorts it into the tree. Network insertion builds a group
// from the detected device's EDS or from a generic one, and copies the detected addresses into it.
// A server device with the same address may be replaced; it is kept aside as a clone until the
// paste succeeds. A file-level host counter, moved by AdvanceHostNumber, proposes the last address
// byte of the next copied TCP device.
IMPLEMENT_DYNCREATE(CUserRuleCommandDelete, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandDelete, "Rule Command Delete")
IMPLEMENT_DYNCREATE(CUserRuleCommandOption, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandOption, "Rule Command Option")
IMPLEMENT_DYNCREATE(CUserRuleCommandCopy, CBaseRuleCommandCopy)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandCopy, "Rule Command Copy")
IMPLEMENT_DYNCREATE(CUserRuleCommandInsertNet, CBaseRuleCommandInsert)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandInsertNet, "Rule Command InsertNet")
IMPLEMENT_DYNCREATE(CUserRuleValueEquipmentIcon, CBaseRuleValueEquipmentIcon)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleValueEquipmentIcon, "Rule Net Equipment Icon")
IMPLEMENT_DYNCREATE(CUserRuleDeviceIconDiag, CBaseRuleValueEquipmentIcon)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleDeviceIconDiag, "Rule Equipment Icon Diag")
IMPLEMENT_DYNCREATE(CUserRuleModuleIcon, CBaseRuleValueEquipmentIcon)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleModuleIcon, "Rule Module Icon")
IMPLEMENT_DYNCREATE(CUserRuleCommandDeleteAllEdsFile, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandDeleteAllEdsFile, "Rule Command Delete All Eds Files")
IMPLEMENT_DYNCREATE(CUserRuleCommandDeleteEquipmentFile, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandDeleteEquipmentFile, "Rule Command Delete Equipment File")
IMPLEMENT_DYNCREATE(CUserRuleCommandAdd, CBaseRuleCommandAdd)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandAdd, "Rule Command Add EDS")
IMPLEMENT_DYNCREATE(CUserRuleEDSManagement, CBaseRuleCommand)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleEDSManagement, "Rule Command EDS Management")
// Built as a copy rule of the channel: it shares that class's address assignment.
IMPLEMENT_DYNCREATE(CUserRuleCommandCopyEDS, CBaseRuleCommandCopy)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandCopyEDS, "Rule Command Copy EDS")
IMPLEMENT_DYNCREATE(CUserRuleCommandCopySlave, CBaseRuleCommandCopy)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandCopySlave, "Rule Command Copy Slave")
IMPLEMENT_DYNCREATE(CUserRuleAddModule, CBaseRuleCommandAdd)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleAddModule, "Rule Command Add Module")
IMPLEMENT_DYNCREATE(CUserRuleCommandImportNetwork, CUserRuleCommandInsertNet)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleCommandImportNetwork, "Rule Command Network Import")

#define USER_PROFILE_INIT(name)                                                                       \
    void name::_ResourcesInit(CAppResources* p) { p->CreateProfile(#name); }
USER_PROFILE_INIT(CUserRuleCommandDelete)
USER_PROFILE_INIT(CUserRuleCommandOption)
USER_PROFILE_INIT(CUserRuleCommandCopy)
USER_PROFILE_INIT(CUserRuleCommandInsertNet)
USER_PROFILE_INIT(CUserRuleValueEquipmentIcon)
USER_PROFILE_INIT(CUserRuleDeviceIconDiag)
USER_PROFILE_INIT(CUserRuleModuleIcon)
USER_PROFILE_INIT(CUserRuleCommandDeleteAllEdsFile)
USER_PROFILE_INIT(CUserRuleCommandDeleteEquipmentFile)
USER_PROFILE_INIT(CUserRuleCommandAdd)
USER_PROFILE_INIT(CUserRuleEDSManagement)
USER_PROFILE_INIT(CUserRuleCommandCopyEDS)
USER_PROFILE_INIT(CUserRuleCommandCopySlave)
USER_PROFILE_INIT(CUserRuleAddModule)
USER_PROFILE_INIT(CUserRuleCommandImportNetwork)

namespace {

// Host byte proposed for the next copied TCP device. It starts at 1 and is set past each pasted
// address by AdvanceHostNumber, wrapping from 255 to 0.
BYTE g_nNextHost = 1;
// AUTOLINK value that CUserRuleCommandCopyEDS::Paste writes into each new device. Other code
// reaches it only through the accessors below.
int g_nRememberedAutoLink = 0;

// Key pattern that GetNextPtr is given to find a device's rack groups.
constexpr char kRackPattern[] = "GRP_CHASSISMODULE*";
// Library file loaded for a detected device whose own EDS file cannot be used.
constexpr char kGenericEds[] = "QNGeneric.eds";
// Chassis file used when the detected chassis names no EDS file of its own.
constexpr char kGenericChassisEds[] = "QNGenericChassis.eds";
// Keys of the library entries that stand for a device without an EDS file. They are compared
// ignoring case, and the delete-all command keeps them.
constexpr const char* kGenericKeys[] = {"GENERIC_EDS", "GENERIC_EM_ONLY_EDS", "GENERIC_ADVANCE_EDS"};

// Group of the parameter that pLink's tree returns for a null item. It is null when there is no
// tree, no such parameter, or the parameter is not a group.
CAppParamGroup* SelectedGroup(CBaseLnkConfig* pLink)
{
    CAppCtrlTreeViewNode* pTree = pLink->GetTreeNode();
    CAppParam* pNode = pTree != nullptr ? pTree->GetParam(nullptr) : nullptr;
    return pNode != nullptr ? pNode->GetGroup() : nullptr;
}

// The first four bytes of an address parameter; a shorter one counts as missing.
BOOL ReadAddress(CAppParamGroup* pGroup, const char* pszKey, BYTE abyAddress[4])
{
    // A missing group or key gives FALSE and leaves abyAddress untouched.
    CAppParam* pParam = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
    if (pParam == nullptr)
        return FALSE;
    CByteArray arr;
    pParam->GetData(arr);
    if (arr.GetSize() < 4)
        return FALSE;
    for (int i = 0; i < 4; ++i)
        abyAddress[i] = arr[i];
    return TRUE;
}

// Walks pGroup's children whose key matches pszPattern and returns the first one that is a group.
// Plain value children are passed over; a null group or no match gives null.
CAppParamGroup* FirstGroupMatching(CAppParamGroup* pGroup, const char* pszPattern)
{
    if (pGroup == nullptr)
        return nullptr;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pGroup->GetNextPtr(pszPattern, pos);
        if (pChild != nullptr && pChild->GetGroup() != nullptr)
            return pChild->GetGroup();
    }
    return nullptr;
}

// TRUE when pNode's key equals one of kGenericKeys, ignoring case. pNode must not be null.
BOOL IsGenericEntry(CAppParam* pNode)
{
    const CString strKey = pNode->GetKey();
    return std::any_of(std::begin(kGenericKeys), std::end(kGenericKeys),
                       [&](const char* psz) { return strKey.CompareNoCase(psz) == 0; });
}

// A file name without a folder or a drive: anything else names no library EDS.
BOOL IsBareFileName(const CString& strFile)
{
    // Besides any slash, backslash or drive colon, an empty name and the relative names . and ..
    // are refused too.
    return !strFile.IsEmpty() && strFile.FindOneOf("/\\:") < 0 && strFile != "." && strFile != "..";
}

// The group under a new key of its parent: a copy takes its place at the end
// (the parent's map knows members by the key they were added under).
CAppParamGroup* Rekey(CAppParamGroup* pGroup, const CString& strKey)
{
    // A group without a parent keeps its key. So does a new key equal to the current one ignoring
    // case; the same pointer is then returned.
    CAppParamGroup* pParent = pGroup->GetParent();
    if (pParent == nullptr || strKey.CompareNoCase(pGroup->GetKey()) == 0)
        return pGroup;
    CAppParam* pClone = nullptr;
    // The clone is taken in the same EN_ADD_KEY mode that SetAt uses to add it below.
    CAppStreamBin::CloneRecord record(CAppParamGroup::EN_ADD_KEY);
    record.GetClone(pClone, pGroup);
    // Owned here until the parent accepts it, so a throw below frees the clone and leaves the tree
    // unchanged.
    std::unique_ptr<CAppParam> pHold(pClone);
    if (pHold == nullptr || pHold->GetGroup() == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // The parent refuses a key it holds already, and the group then stays as it was.
    CAppParamGroup* pNew = pHold->GetGroup();
    const CString strOldKey = pGroup->GetKey();
    if (pParent->SetAt(strKey, pNew, CAppParamGroup::EN_ADD_KEY) != pNew)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // From here on the parent owns the clone, and only then is the old group removed under its old
    // key. Callers must go on with the returned pointer, never with pGroup.
    pHold.release();
    pParent->RemoveParam(strOldKey);
    return pNew;
}

// Throws when the channel link, its resources or its configuration root is missing, so callers may
// use all three without further checks.
CBaseLnkConfig* ConfigWindow()
{
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    if (pConfig == nullptr || pConfig->GetResources() == nullptr || pConfig->GetConfigRoot() == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    return pConfig;
}

// Opens pNode's property sheet in mode nMode and returns the sheet's result. The paste rules
// remove the node again on a result of 2. The next and previous items filled in by the sheet are
// discarded.
UINT ShowSheet(CAppParamGroup* pNode, CAppResources* pResources, int nMode)
{
    HTREEITEM hNext = nullptr;
    HTREEITEM hPrevious = nullptr;
    CNodeProperties properties(GetUserConfigLink() != nullptr ? GetUserConfigLink()->GetTreeNode() : nullptr);
    return properties.ShowNodeSheet(&pNode, pResources, nMode, &hNext, &hPrevious);
}

// The pasted node goes into the tree, selected, among its sorted siblings.
BOOL FinishPaste(CBaseLnkConfig* pConfig, CAppParamGroup* pNew)
{
    // The new item is sorted among its siblings right after it is added. The server is notified
    // after the tree holds the node.
    HTREEITEM hItem = pConfig->AddNode(pNew);
    pConfig->SortSiblings(hItem);
    SetModified(TRUE);
    NotifyServerNode(pNew);
    return TRUE;
}

} // namespace

// The copy rules move this value after each paste that chose its own address.
BYTE GetNextHostNumber() { return g_nNextHost; }

namespace {

// The next host number, past those the module and the channel's other devices already use: the
// number starts at 1 with each start, and a copy must not take a device's address unseen. When every
// number is taken the next one stays.
BYTE FreeHostNumber(CAppParamGroup* pRoot, CAppParamGroup* pNew, const BYTE* pModule, const BYTE* pNetwork)
{
    std::array<bool, 256> taken{};
    auto Take = [&](const BYTE* pAddress) {
        if (std::memcmp(pAddress, pNetwork, 3) == 0)
            taken[pAddress[3]] = true;
    };
    Take(pModule);
    POSITION pos = pRoot->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
        BYTE abyOther[4] = {};
        // The new group is skipped so that its own copied address does not block it. Children
        // without a readable NET_IPADDR are ignored.
        if (pGroup != nullptr && pGroup != pNew && ReadAddress(pGroup, "NET_IPADDR", abyOther))
            Take(abyOther);
    }
    // The search starts at the counter and wraps from 255 to 0 through the BYTE cast, trying each
    // of the 256 values once.
    BYTE nHost = g_nNextHost;
    for (int nTry = 0; nTry < 256; ++nTry, nHost = static_cast<BYTE>(nHost + 1))
        if (!taken[nHost])
            return nHost;
    return g_nNextHost;
}

} // namespace
void SetNextHostNumber(BYTE nHost) { g_nNextHost = nHost; }
int GetRememberedAutoLink() { return g_nRememberedAutoLink; }
void SetRememberedAutoLink(int nAutoLink) { g_nRememberedAutoLink = nAutoLink; }

// Profile reference for a device: ISO selects the ISO profiles and any other network gets the TCP
// ones. Types other than client and server give an empty string.
CString GetDeviceProfileName(const CString& strNetwork, int nEquipType)
{
    const BOOL bIso = strNetwork == "ISO";
    if (nEquipType == EQUIP_TYPE_CLIENT)
        return bIso ? "EQUIP_CLIENT_ISO" : "EQUIP_CLIENT_TCP";
    if (nEquipType == EQUIP_TYPE_SERVER)
        return bIso ? "EQUIP_SERVER_ISO" : "TCPIP";
    return CString();
}

// --- channel devices ------------------------------------------------------------------------

BOOL CUserRuleCommandDelete::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // Outside execute mode the call only asks whether the command is available: it is, unless
    // diagnostic mode is on.
    if (IsExecuteMode() != 1)
        return IsDiagnosticMode() ? FALSE : TRUE;
    CAppParamGroup* pGroup = SelectedGroup(pLink);
    if (pGroup == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    if (CAppTools::MessageBoxA(LoadUserString(IDS_CMD_DELETE_DEVICE), MB_YESNO) == IDNO)
        return FALSE;
    // Only a confirmed delete changes the configuration.
    SetModified(TRUE);
    CBaseLnkConfig* pConfig = ConfigWindow();
    // Items bound to the group are cleared before its tree items are deleted.
    ClearNodeItems(pGroup);
    CAppCtrlTreeViewNode* pTreeNode = pConfig->GetTreeNode();
    CTreeCtrl* pTree = pTreeNode->GetTreeCtrl();
    // Each rack of the device gets its tree item from InsertNode, so that its module items and
    // then the rack item can be deleted before the device node.
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pGroup->GetNextPtr(kRackPattern, pos);
        CAppParamGroup* pRack = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pRack == nullptr)
            continue;
        HTREEITEM hRack = pConfig->InsertNode(pRack, nullptr);
        if (hRack == nullptr || pTree == nullptr)
            continue;
        // The module parameters are collected first: deleting items while walking the sibling
        // chain would leave h on a removed item.
        std::vector<CAppParam*> modules;
        for (HTREEITEM h = pTree->GetChildItem(hRack); h != nullptr; h = pTree->GetNextSiblingItem(h))
            if (CAppParam* pModule = pTreeNode->GetParam(h))
                modules.push_back(pModule);
        for (CAppParam* pModule : modules)
            pTreeNode->DeleteItem(pModule);
        pTreeNode->DeleteItem(pRack);
    }
    // The command's result is whatever RemoveNode reports for the device.
    return pConfig->RemoveNode(pGroup);
}

BOOL CUserRuleCommandOption::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // In query mode the options command is always available.
    if (IsExecuteMode() != 1)
        return TRUE;
    CAppParamGroup* pOptions = GetDisplayOptions();
    CAppResources* pResources = pLink->GetResources();
    if (pOptions == nullptr || pResources == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // Any sheet result other than 2 counts as accepted. The tree is then repainted with the new
    // display options and the insert options are saved.
    if (pResources->OnProperties(pOptions, nullptr) != 2) {
        SetModified(TRUE);
        if (CTreeCtrl* pTree = pLink->GetTreeCtrl())
            pTree->Invalidate();
        SaveInsertOptions();
    }
    return TRUE;
}

BOOL CUserRuleCommandCopy::CanPaste(CAppParamGroup* pNew)
{
    if (pNew == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // The profile reference follows the network and equipment types. A group without NETWORK_TYPE
    // is treated as TCP.
    const int nType = GetEquipType(pNew);
    CString strNetwork;
    if (!pNew->FindName("NETWORK_TYPE", strNetwork, nullptr))
        strNetwork = "TCP";
    pNew->SetRef(GetDeviceProfileName(strNetwork, nType));
    // Only TCP devices get a new address; copies on other networks are accepted as they are.
    if (strNetwork != "TCP")
        return TRUE;
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    CAppParamGroup* pRoot = pConfig != nullptr ? pConfig->GetConfigRoot() : nullptr;
    BYTE abyModule[4] = {};
    BYTE abyMask[4] = {};
    // The module's address and mask come from the channel root. Without both the copy cannot be
    // placed, and the call throws.
    if (!ReadAddress(pRoot, "TCPIP\\GEN_IPADDR", abyModule) || !ReadAddress(pRoot, "TCPIP\\GEN_IPMASK", abyMask))
        ThrowBadPointer("UserRuleCommand", __LINE__);
    CByteArray arrAddress;
    arrAddress.SetSize(4);
    for (int i = 0; i < 4; ++i)
        arrAddress[i] = static_cast<BYTE>(abyModule[i] & abyMask[i]);
    arrAddress[3] = FreeHostNumber(pRoot, pNew, abyModule, arrAddress.GetData());
    CAppParam* pAddress = pNew->_GetAt("NET_IPADDR");
    if (pAddress == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    pAddress->SetData(arrAddress);
    return TRUE;
}

void CUserRuleCommandCopy::AdvanceHostNumber(CAppParamGroup* pNew)
{
    BYTE abyAddress[4] = {};
    if (!ReadAddress(pNew, "NET_IPADDR", abyAddress))
        ThrowBadPointer("UserRuleCommand", __LINE__);
    g_nNextHost = abyAddress[3] == 255 ? 0 : static_cast<BYTE>(abyAddress[3] + 1);
}

void CUserRuleCommandCopy::SaveNodeExtended(CAppParamGroup* pNew)
{
    // m_bKeepAddress is set by network insertion. The address then came from the detected device
    // and must not move the counter.
    if (pNew != nullptr && !m_bKeepAddress)
        AdvanceHostNumber(pNew);
    CBaseRuleCommandCopy::SaveNodeExtended(pNew);
}

BOOL CUserRuleCommandCopy::Paste(CAppParamGroup* pNew)
{
    if (pNew == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // Owned here until the configuration takes the group; a failing AddRootNode frees it.
    std::unique_ptr<CAppParamGroup> pHold(pNew);
    CBaseLnkConfig* pConfig = ConfigWindow();
    CAppParamGroup* pRoot = pConfig->GetConfigRoot();
    // The copy's rack and modules take keys of their own from the root's index.
    if (CAppParamGroup* pRack = FirstGroupMatching(pNew, kRackPattern)) {
        // Keys come from the root's auto index, each increment following its use. E.g. an index of
        // 7 gives rack GRP_CHASSISMODULE_7 and modules GRP_MODULE_8, GRP_MODULE_9 and so on, so no
        // key repeats.
        pRack = Rekey(pRack, CheckedFormat("GRP_CHASSISMODULE_%d", static_cast<int>(pRoot->GetAutoIndex())));
        pRoot->IncAutoIndex();
        // Keys are gathered before rekeying because Rekey adds and removes children of the rack,
        // whose map would otherwise be walked while it changes.
        std::vector<CString> keys;
        POSITION pos = pRack->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* pChild = pRack->GetNextPtr(pos);
            if (pChild != nullptr && pChild->GetGroup() != nullptr)
                keys.push_back(pChild->GetKey());
        }
        for (const CString& strKey : keys) {
            Rekey(pRack->_GetAt(strKey)->GetGroup(), CheckedFormat("GRP_MODULE_%d", static_cast<int>(pRoot->GetAutoIndex())));
            pRoot->IncAutoIndex();
        }
    }
    if (!pConfig->AddRootNode(pNew))
        return FALSE;
    pHold.release();

    // The rule's own resources are preferred and the channel's are the fallback.
    CAppResources* pResources = GetResources() != nullptr ? GetResources() : pConfig->GetResources();
    CBaseRuleNodeManagement* pLoaded = nullptr;
    pResources->LoadRule(pLoaded, "SYS_NODEMANAGEMENT", pResources->FindProfile(pNew));
    // LoadRule hands over a new rule object, which is owned and freed here.
    std::unique_ptr<CBaseRuleNodeManagement> pManage(pLoaded);
    if (pManage == nullptr) {
        // Without its node rule the copy has no sheet and no extended data: it goes again.
        pConfig->RemoveNode(pNew);
        return FALSE;
    }
    pManage->BeforeProperties(pNew);
    CheckChannelCapacity(0);
    const UINT nResult = ShowSheet(pNew, pConfig->GetResources(), 0);
    // A result of 2 drops the new device from the configuration. Any other result is passed on to
    // AfterProperties.
    if (nResult == 2) {
        pConfig->RemoveNode(pNew);
        return FALSE;
    }
    pManage->AfterProperties(pNew, static_cast<int>(nResult));
    // The virtual SaveNodeExtended also advances the host counter, unless the address is kept.
    SaveNodeExtended(pNew);
    return FinishPaste(pConfig, pNew);
}

BOOL CUserRuleCommandCopySlave::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // Here the selection is checked before the mode, so with nothing selected even a query reports
    // the command as unavailable.
    CAppParamGroup* pGroup = SelectedGroup(pLink);
    if (pGroup == nullptr)
        return FALSE;
    if (IsExecuteMode() != 1)
        return IsDiagnosticMode() ? FALSE : TRUE;
    // The base copy runs only when CanInsertDevice allows another device for the selection.
    if (!CanInsertDevice(pGroup))
        return FALSE;
    return CBaseRuleCommandCopy::Execute(pLink);
}

BOOL CUserRuleCommandCopySlave::CanPaste(CAppParamGroup* pNew)
{
    if (pNew == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // The copy is reset to the TCPIP profile with EQUIPMENT STATE 1 before it is pasted.
    pNew->ModifyFlags(0x40, 0);
    pNew->SetRef("TCPIP");
    pNew->SetValue("EQUIPMENT STATE", static_cast<ULONG>(1));
    return TRUE;
}

BOOL CUserRuleCommandCopySlave::Paste(CAppParamGroup* pNew)
{
    // Unlike the other pastes, capacity is checked before the null test and before the node is
    // added.
    CheckChannelCapacity(0);
    if (pNew == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    std::unique_ptr<CAppParamGroup> pHold(pNew);
    CBaseLnkConfig* pConfig = ConfigWindow();
    if (!pConfig->AddRootNode(pNew))
        return FALSE;
    pHold.release();
    // The sheet is shown in mode 1, and a result of 2 takes the node out again.
    if (ShowSheet(pNew, pConfig->GetResources(), 1) == 2) {
        pConfig->RemoveNode(pNew);
        return FALSE;
    }
    // This calls the base class directly, so a slave copy never moves the host counter.
    CBaseRuleCommandCopy::SaveNodeExtended(pNew);
    return FinishPaste(pConfig, pNew);
}

BOOL CUserRuleAddModule::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    CAppParamGroup* pSlot = SelectedGroup(pLink);
    if (pSlot == nullptr)
        return FALSE;
    // Layout expected here: a device group, its first rack group, and the selected slot group
    // under that rack.
    CAppParamGroup* pRack = pSlot->GetParent();
    CAppParamGroup* pDevice = pRack != nullptr ? pRack->GetParent() : nullptr;
    // Only a slot of a device's rack takes a module.
    if (pDevice == nullptr || FirstGroupMatching(pDevice, kRackPattern) != pRack)
        return FALSE;
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    if (pConfig == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    CAppCtrlTreeViewNode* pTreeNode = pConfig->GetTreeNode();
    CTreeCtrl* pTree = pTreeNode->GetTreeCtrl();
    const HTREEITEM hSelected = pTreeNode->GetSelectedItem();
    const HTREEITEM hRack = pConfig->InsertNode(pRack, nullptr);
    // Position of the selected slot among the rack's items, e.g. the third slot gives 2. It is
    // used to select the same place once the items are rebuilt. If the selection is not among
    // them, the count equals the number of slots.
    int nIndex = 0;
    if (pTree != nullptr && hRack != nullptr)
        for (HTREEITEM h = pTree->GetChildItem(hRack); h != nullptr && h != hSelected; h = pTree->GetNextSiblingItem(h))
            ++nIndex;
    // A query offers the command only for a slot without an INF_FILE_NAME value. Diagnostic mode
    // is not checked here.
    if (IsExecuteMode() != 1) {
        CString strFile;
        pSlot->GetValue("INF_FILE_NAME", strFile);
        return strFile.IsEmpty() ? TRUE : FALSE;
    }

    // The chassis page replaces slot groups while its sheet is open: their items go first (the device's
    // item holds the selection), so that a repaint of the tree meanwhile reads no freed slot. They are
    // built again below.
    if (pTree != nullptr && hRack != nullptr) {
        pTreeNode->SelectItem(pTree->GetParentItem(hRack));
        std::vector<HTREEITEM> slots;
        for (HTREEITEM h = pTree->GetChildItem(hRack); h != nullptr; h = pTree->GetNextSiblingItem(h))
            slots.push_back(h);
        for (HTREEITEM h : slots)
            pTreeNode->DeleteItemData(h);
    }
    // The device's EDS data are loaded for the sheet and released again with the sheet result,
    // whatever the outcome.
    LoadEquipmentEds(pDevice);
    CNodeProperties properties(pTreeNode);
    const UINT nResult = properties.ShowChassisSheet(pDevice, pLink->GetResources());
    HTREEITEM hChassis = nullptr;
    // Module labels are rebuilt whatever the result. hChassis only receives an output here.
    UpdateChassisModuleLabels(pDevice, hChassis);
    // Only result 1 saves the extended data and marks the configuration modified. The save happens
    // before the EDS data are released.
    if (nResult == 1) {
        SaveExtended(pDevice, nullptr);
        ReleaseEquipmentEds(pDevice, static_cast<int>(nResult));
        SetModified(TRUE);
    } else {
        ReleaseEquipmentEds(pDevice, static_cast<int>(nResult));
    }
    // The same slot stays selected although its items were built again (the
    // saved extended data rebuilds them once more).
    if (CAppParamGroup* pNewRack = FirstGroupMatching(pDevice, kRackPattern)) {
        HTREEITEM h = pConfig->InsertNode(pNewRack, nullptr);
        h = (h != nullptr && pTree != nullptr) ? pTree->GetChildItem(h) : nullptr;
        // Walks nIndex siblings from the first slot. A rack that is now shorter leaves nothing
        // newly selected.
        for (int i = 0; h != nullptr && i < nIndex; ++i)
            h = pTree->GetNextSiblingItem(h);
        if (h != nullptr)
            pTreeNode->SelectItem(h);
    }
    return TRUE;
}

// --- device library ------------------------------------------------------------------------

BOOL CUserRuleCommandAdd::Execute(CBaseLnkConfig*)
{
    // The program adds EDS files itself.
    return TRUE;
}

// Copies the file filter into pszBuffer, cut to nSize-1 characters and always terminated, e.g.
// nSize 10 copies 9 characters and a terminator. A null buffer or a size of zero returns the
// buffer unchanged.
char* CUserRuleCommandAdd::GetFileFilter(char* pszBuffer, size_t nSize)
{
    static const char kFilter[] = "PROFIBUS (*.eds)|*.eds|";
    if (pszBuffer == nullptr || nSize == 0)
        return pszBuffer;
    const size_t nCopy = std::min(nSize - 1, sizeof(kFilter) - 1);
    std::memcpy(pszBuffer, kFilter, nCopy);
    pszBuffer[nCopy] = '\0';
    return pszBuffer;
}

// Does nothing and always reports success.
BOOL CUserRuleEDSManagement::Execute(CBaseLnkConfig*)
{
    return TRUE;
}

BOOL CUserRuleCommandDeleteEquipmentFile::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // In query mode the command is always available.
    if (IsExecuteMode() != 1)
        return TRUE;
    CAppCtrlTreeViewNode* pTreeNode = pLink->GetTreeNode();
    const HTREEITEM hSelected = pTreeNode->GetSelectedItem();
    CAppParam* pNode = hSelected != nullptr ? pLink->GetNodeParam(hSelected) : nullptr;
    // Nothing selected: nothing to remove.
    if (pNode == nullptr)
        return FALSE;
    CUserRuleLoadEds* pLoad = GetLoadEdsRule();
    if (pLoad == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // The entry leaves the EDS catalog before its node leaves the library tree. The result is the
    // one RemoveNode gives.
    pLoad->RemoveNodeFromCatalog(pNode);
    return pLink->RemoveNode(pNode);
}

BOOL CUserRuleCommandDeleteAllEdsFile::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    if (IsExecuteMode() != 1)
        return TRUE;
    CAppCtrlTreeViewNode* pTreeNode = pLink->GetTreeNode();
    CTreeCtrl* pTree = pTreeNode->GetTreeCtrl();
    const HTREEITEM hSelected = pTreeNode->GetSelectedItem();
    // Needs a selected item, whose children are the library entries to walk. Without a selection
    // or a tree the call throws.
    if (hSelected == nullptr || pTree == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    CUserRuleLoadEds* pLoad = GetLoadEdsRule();
    if (pLoad == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    HTREEITEM hChild = pTree->GetChildItem(hSelected);
    while (hChild != nullptr) {
        // The next sibling is read before the current item can be removed, so the walk survives
        // the removal.
        const HTREEITEM hNext = pTree->GetNextSiblingItem(hChild);
        CAppParam* pNode = pTreeNode->GetParam(hChild);
        // Generic entries stay. RemoveNode results are ignored, and the command reports TRUE.
        if (pNode != nullptr && !IsGenericEntry(pNode)) {
            pLoad->RemoveNodeFromCatalog(pNode);
            pLink->RemoveNode(pNode);
        }
        hChild = hNext;
    }
    return TRUE;
}

BOOL CUserRuleCommandCopyEDS::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    CAppParamGroup* pGroup = SelectedGroup(pLink);
    if (pGroup == nullptr)
        return FALSE;
    if (IsExecuteMode() != 1) {
        if (IsDiagnosticMode())
            return FALSE;
        // An EtherNet/IP library device is inserted from its EDS file; only the generic entries
        // stand for a device without one.
        CString strFile;
        pGroup->GetValue("INF_FILE_NAME", strFile);
        return pGroup->GetRef() != "ETHERNETIP" || IsGenericEntry(pGroup) || !strFile.IsEmpty() ? TRUE : FALSE;
    }
    if (!CanInsertDevice(pGroup))
        return FALSE;

    // The wait cursor shows until the function returns.
    CWaitCursor wait;
    // m_pSource is set only when the command runs from the channel's own tree.
    if (pLink == GetUserConfigLink())
        m_pSource = pGroup;
    CString strCatalog;
    pGroup->GetValue("INF_CATALOG", strCatalog);
    std::unique_ptr<CAppParam> pTemporary;
    // From the library, the copy is made from the properties node. A temporary one is owned here;
    // if it is not the selection itself, it takes the selection's name and catalog.
    if (pLink == GetEquipListLink()) {
        BOOL bTemporary = FALSE;
        CAppParam* pModel = pLink->GetPropertiesNode(&bTemporary);
        if (bTemporary)
            pTemporary.reset(pModel);
        CAppParamGroup* pModelGroup = pModel != nullptr ? pModel->GetGroup() : nullptr;
        if (pModelGroup == nullptr)
            return FALSE;
        if (pModelGroup != pGroup) {
            pModelGroup->SetName(pGroup->GetName(nullptr));
            pModelGroup->SetValue("INF_CATALOG", strCatalog);
        }
        pGroup = pModelGroup;
    }
    CAppParamGroup* pNew = Duplicate(pGroup);
    // The temporary model is freed right after duplication, before the paste.
    pTemporary.reset();
    if (pNew == nullptr)
        return FALSE;
    return Paste(pNew);
}

BOOL CUserRuleCommandCopyEDS::Paste(CAppParamGroup* pNew)
{
    if (pNew == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    std::unique_ptr<CAppParamGroup> pHold(pNew);
    CBaseLnkConfig* pConfig = ConfigWindow();
    if (!pConfig->AddRootNode(pNew))
        return FALSE;
    pHold.release();
    BuildConfiguredConnections(pNew, 0);
    // The remembered AUTOLINK value replaces whatever the EDS copy held.
    pNew->SetValue("AUTOLINK", static_cast<long>(g_nRememberedAutoLink));
    // Mode 0 is used when the rack already holds a module group, mode 1 otherwise. A device
    // without a rack passes null to the second lookup, gets null back and so takes mode 1.
    int nMode = 1;
    if (FirstGroupMatching(FirstGroupMatching(pNew, kRackPattern), "GRP_MODULE*") != nullptr)
        nMode = 0;
    // m_bNoSheet is set by network import and skips both the capacity check and the sheet.
    if (!m_bNoSheet) {
        CheckChannelCapacity(0);
        if (ShowSheet(pNew, pConfig->GetResources(), nMode) == 2) {
            pConfig->RemoveNode(pNew);
            return FALSE;
        }
    }
    SaveNodeExtended(pNew);
    return FinishPaste(pConfig, pNew);
}

void CUserRuleCommandCopyEDS::SaveNodeExtended(CAppParamGroup* pNew)
{
    // The base save runs first. The node rule then gets AfterProperties with result 1, as if the
    // sheet had been accepted.
    CBaseRuleCommandCopy::SaveNodeExtended(pNew);
    CBaseLnkConfig* pConfig = ConfigWindow();
    if (pNew != nullptr) {
        CAppResources* pResources = GetResources() != nullptr ? GetResources() : pConfig->GetResources();
        CAppParamGroup* pProfile = pConfig->GetResources()->FindProfile(pNew);
        CBaseRuleNodeManagement* pLoaded = nullptr;
        // The profile is the channel's: the library window's resources, whose rule this is for a
        // library entry, cannot find its node rule; without it the device's EDS data would stay
        // loaded and what its first sheet changed would never be kept.
        if (!pResources->LoadRule(pLoaded, "SYS_NODEMANAGEMENT", pProfile))
            pConfig->GetResources()->LoadRule(pLoaded, "SYS_NODEMANAGEMENT", pProfile);
        std::unique_ptr<CBaseRuleNodeManagement> pManage(pLoaded);
        if (pManage != nullptr)
            pManage->AfterProperties(pNew, 1);
    }
    // Host counter step as in CUserRuleCommandCopy.
    if (pNew != nullptr && !m_bKeepAddress)
        AdvanceHostNumber(pNew);
}

// --- network insertion ---------------------------------------------------------------------

BOOL CUserRuleCommandInsertNet::IsInsertable(CAppParamGroup* pCandidate)
{
    // Never in diagnostic mode. Only a group whose key contains NET_EQUIP and that has an
    // INF_FILE_NAME value qualifies, and a non-empty file name always does.
    if (IsDiagnosticMode() || pCandidate == nullptr)
        return FALSE;
    if (CString(pCandidate->GetKey()).Find("NET_EQUIP") < 0)
        return FALSE;
    CString strFile;
    if (!pCandidate->GetValue("INF_FILE_NAME", strFile))
        return FALSE;
    if (!strFile.IsEmpty())
        return TRUE;
    // A modular device needs its chassis EDS.
    return FirstGroupMatching(pCandidate, "NET_CHASSIS*") == nullptr ? TRUE : FALSE;
}

BOOL CUserRuleCommandInsertNet::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // The target link and detected group are kept in members, because CanInsert reads both.
    m_pTarget = pLink;
    m_pTargetGroup = SelectedGroup(pLink);
    if (m_pTargetGroup == nullptr)
        return FALSE;
    if (IsExecuteMode() != 1)
        return IsDiagnosticMode() ? FALSE : IsInsertable(m_pTargetGroup);
    if (!IsInsertable(m_pTargetGroup) || !CanInsertDevice(m_pTargetGroup))
        return FALSE;
    CBaseLnkConfig* pLibrary = GetEquipListLink();
    if (pLibrary == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);

    std::unique_ptr<CAppParamGroup> pNew;
    CString strFile;
    m_pTargetGroup->GetValue("INF_FILE_NAME", strFile);
    // A bare file name lets the library build the group from its EDS. Only a temporary group is
    // taken, since one the library keeps is not owned here.
    if (IsBareFileName(strFile)) {
        BOOL bTemporary = FALSE;
        CAppParamGroup* pBuilt = pLibrary->GetEquipmentGroup(m_pTargetGroup, &bTemporary);
        if (pBuilt != nullptr && bTemporary)
            pNew.reset(pBuilt);
    }
    // Fallback: the generic EDS, named after the detected device with a suffix.
    if (pNew == nullptr) {
        CBaseRuleLoadSave* pLoad = pLibrary->GetLoadSaveRule();
        if (pLoad != nullptr)
            pNew.reset(pLoad->LoadFile(kGenericEds, FALSE));
        if (pNew == nullptr)
            return FALSE;
        pNew->SetName(m_pTargetGroup->GetName(nullptr) + LoadUserString(IDS_CMD_FROM_GENERIC));
    }
    // The library's copy rule for the new group performs the paste.
    m_pCopyRule = pLibrary->FindCopyRule(pNew.get());
    if (m_pCopyRule == nullptr)
        return FALSE;
    // CanInsert may already have removed a device with the same address; on failure that device is
    // put back.
    if (!CanInsert(pNew.get())) {
        RestoreReplaced();
        return FALSE;
    }
    // Only a network import loads extended data here and turns off the copy's sheet.
    if (dynamic_cast<CUserRuleCommandImportNetwork*>(this) != nullptr) {
        if (auto* pCopyEds = dynamic_cast<CUserRuleCommandCopyEDS*>(m_pCopyRule.Get()))
            pCopyEds->SetNoSheet();
        LoadExtended(pNew.get(), FALSE);
    }
    pNew->SetRef("TCPIP");
    // The detected address is kept, so the copy rule neither picks a free host nor moves the
    // counter.
    if (auto* pCopy = dynamic_cast<CUserRuleCommandCopy*>(m_pCopyRule.Get()))
        pCopy->SetKeepAddress();
    // Ownership passes to Paste, which keeps or frees the group itself.
    CAppParamGroup* pPasted = pNew.release();
    BOOL bPasted = FALSE;
    // Any exception from the paste restores a replaced device before it propagates.
    try {
        bPasted = m_pCopyRule->Paste(pPasted);
    } catch (...) {
        RestoreReplaced();
        throw;
    }
    if (bPasted) {
        DropReplaced();
        OnInserted(pPasted);
    } else {
        RestoreReplaced();
    }
    // TRUE even when the paste fails; only the earlier checks report FALSE.
    return TRUE;
}

BOOL CUserRuleCommandInsertNet::CanInsert(CAppParamGroup* pNew)
{
    CAppParamGroup* pDetected = m_pTargetGroup;
    if (pNew == nullptr || pDetected == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    BYTE abyAddress[4] = {};
    // The detected IP and MAC addresses are copied into the new group. The IP is also read into
    // abyAddress and cut to 4 bytes. Either key missing on either side refuses the insert.
    for (const char* pszKey : {"NET_IPADDR", "NET_MAC_ADDRESS"}) {
        CAppParam* pFrom = pDetected->_GetAt(pszKey);
        CAppParam* pTo = pNew->_GetAt(pszKey);
        if (pFrom == nullptr || pTo == nullptr)
            return FALSE;
        CByteArray arr;
        pFrom->GetData(arr);
        if (std::strcmp(pszKey, "NET_IPADDR") == 0) {
            if (!ReadAddress(pDetected, pszKey, abyAddress))
                return FALSE;
            arr.SetSize(4);
        }
        pTo->SetData(arr);
    }
    CString strHost;
    // The detected host name is copied when there is one.
    if (pDetected->GetValue("NET_HOST", strHost))
        pNew->SetValue("NET_HOST", strHost);

    CBaseLnkConfig* pConfig = GetUserConfigLink();
    CAppParamGroup* pRoot = pConfig != nullptr ? pConfig->GetConfigRoot() : nullptr;
    if (pRoot == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // Finds the first server device of the channel with the same 4-byte address, if any.
    CAppParamGroup* pExisting = nullptr;
    POSITION pos = pRoot->GetStartPosition();
    while (pos != nullptr && pExisting == nullptr) {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
        BYTE abyOther[4] = {};
        if (pGroup != nullptr && GetEquipType(pGroup) == EQUIP_TYPE_SERVER && ReadAddress(pGroup, "NET_IPADDR", abyOther) &&
            std::memcmp(abyOther, abyAddress, 4) == 0)
            pExisting = pGroup;
    }
    CAppParam* pNumber = pNew->_GetAt("KESTRANE NUMBER");
    if (pNumber == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    long nAutoLink = 0;
    // The user must confirm the replacement. The replaced device's AUTOLINK is taken over.
    if (pExisting != nullptr) {
        const CString strQuestion = CheckedFormat(LoadUserString(IDS_CMD_REPLACE_DEVICE), int(abyAddress[0]),
                                                  int(abyAddress[1]), int(abyAddress[2]), int(abyAddress[3]));
        if (CAppTools::MessageBoxA(strQuestion, 0x24) != IDYES)
            return FALSE;
        pExisting->GetValue("AUTOLINK", nAutoLink);
        // Kept aside: a build or paste that fails brings it back.
        CAppParam* pClone = nullptr;
        CAppStreamBin::CloneRecord record(CAppParamGroup::EN_ADD_KEY);
        record.GetClone(pClone, pExisting);
        std::unique_ptr<CAppParam> pKeep(pClone);
        if (pKeep == nullptr || pKeep->GetGroup() == nullptr)
            ThrowBadPointer("UserRuleCommand", __LINE__);
        // The key is kept with the clone so that RestoreReplaced can put it back under the same
        // name. A clone left from an earlier run is dropped first.
        const CString strKey = pExisting->GetKey();
        if (!pConfig->RemoveNode(pExisting))
            return FALSE;
        DropReplaced();
        m_replaced.pNode = pKeep.release()->GetGroup();
        m_replaced.strKey = strKey;
    }
    UINT nNumber = abyAddress[3];
    if (IsKestraneNumberFree(pNew, nNumber)) {
        nAutoLink = 1;
    } else {
        UINT nMinimum = 0;
        CByteArray arrUsed;
        if (!BuildUsedNumbers(pNew, "KESTRANE NUMBER", nMinimum, arrUsed)) {
            CAppTools::MessageBoxA(LoadUserString(IDS_CMD_MAX_DEVICES), 0);
            return FALSE;
        }
        nNumber = GetFreeKestraneNumber(pNew);
    }
    pNumber->SetValue(static_cast<ULONG>(nNumber));
    LoadExtended(pNew, TRUE);
    // AUTOLINK 0 is written only when nAutoLink stayed 0: no free number and no nonzero value from
    // a replaced device. A failed write throws.
    if (nAutoLink == 0 && !pNew->SetValue("AUTOLINK", static_cast<long>(0)))
        throw CAppException("UserRuleCommand", __LINE__, "CUserRuleCommandInsertNet Error");

    // A modular device: its chassis and modules as detected.
    CAppCtrlTreeViewNode* pNetTree = m_pTarget != nullptr ? m_pTarget->GetTreeNode() : nullptr;
    CTreeCtrl* pTree = pNetTree != nullptr ? pNetTree->GetTreeCtrl() : nullptr;
    // The detected device's item is found by key in the network tree. Its first child, if any, is
    // taken as the chassis.
    const HTREEITEM hDevice = pNetTree != nullptr ? pNetTree->FindItem(pDetected->GetKey()) : nullptr;
    if (hDevice == nullptr || pTree == nullptr)
        return FALSE;
    const HTREEITEM hChassis = pTree->GetChildItem(hDevice);
    // No chassis item: the device is not modular, and it is done.
    if (hChassis == nullptr)
        return TRUE;
    CAppParam* pChassisNode = pNetTree->GetParam(hChassis);
    CAppParamGroup* pChassis = pChassisNode != nullptr ? pChassisNode->GetGroup() : nullptr;
    if (pChassis == nullptr)
        return FALSE;
    CString strChassisEds;
    pChassis->GetValue("INF_FILE_NAME", strChassisEds);
    CAppParamGroup* pRack = FirstGroupMatching(pNew, kRackPattern);
    if (pRack == nullptr)
        return FALSE;
    // Each child of the chassis item counts as a slot, so nSlots is the detected chassis size.
    const int nSlots = CountTreeChildren(hChassis, pTree);
    // Without a chassis EDS the generic one is used, and the detected slot count is stored as
    // ONLINE_CHASSIS_SIZE.
    if (strChassisEds.IsEmpty()) {
        strChassisEds = kGenericChassisEds;
        auto* pSize = pRack->SetAt("ONLINE_CHASSIS_SIZE", new CAppParamNumeric(), CAppParamGroup::EN_ADD_KEY);
        if (pSize != nullptr)
            pSize->SetValue(static_cast<ULONG>(nSlots));
    }
    // A rack whose chassis was never chosen has no file name yet: it is added, else the chassis read
    // would be lost (the Chassis page would lay the rack out anew).
    SetRackText(pRack, "INF_FILE_NAME", strChassisEds);
    pRack->SetName(pChassis->GetName(nullptr));

    // One mark per slot covered by a catalog module; unmarked slots get empty entries below.
    std::vector<bool> marks(static_cast<size_t>(std::max(nSlots, 0)), false);
    int nPosition = 0;
    for (HTREEITEM hModule = pTree->GetChildItem(hChassis); hModule != nullptr;
         hModule = pTree->GetNextSiblingItem(hModule), ++nPosition) {
        CAppParam* pModuleNode = pNetTree->GetParam(hModule);
        CAppParamGroup* pModule = pModuleNode != nullptr ? pModuleNode->GetGroup() : nullptr;
        CString strModuleEds;
        if (pModule == nullptr || !pModule->GetValue("INF_FILE_NAME", strModuleEds) || strModuleEds.IsEmpty())
            continue;
        XML_ELEMENT* pEntry = FindCatalogEntry(strModuleEds, 0);
        if (pEntry == nullptr)
            continue;
        int nFirst = 0;
        int nWidth = 1;
        GetRackSlotAndWidth(pEntry, nFirst, nWidth);
        // Slot is the tree position minus the catalog's first slot, e.g. position 3 with first
        // slot 1 gives slot 2. With nSlots 4, a width of 2 covers slots 2 and 3; with nSlots 3 it
        // is cut to 1.
        const long long nSlot = static_cast<long long>(nPosition) - nFirst;
        // A catalogue slot or width outside the detected chassis places nothing there.
        if (nSlot < 0 || nSlot >= nSlots)
            continue;
        const long long nSpan = std::min<long long>(std::max(nWidth, 1), nSlots - nSlot);
        AddCatalogModulesToChassis(pEntry, static_cast<DWORD>(nSlot), static_cast<DWORD>(nSpan), pRack);
        for (long long s = nSlot; s < nSlot + nSpan; ++s)
            marks[static_cast<size_t>(s)] = true;
    }
    for (int i = 0; i < nSlots; ++i)
        if (!marks[static_cast<size_t>(i)])
            AddModuleToChassis(GetEmptyText(), CString(), static_cast<DWORD>(i), pRack);
    CStringArray astrLabels;
    DWORD dwCount = 0;
    // The chassis is built from the chosen EDS; the labels and count it returns are not used here.
    BuildChassisFromEds(strChassisEds, pNew, astrLabels, dwCount);
    return TRUE;
}

BOOL CUserRuleCommandInsertNet::RestoreReplaced()
{
    // Ownership of the kept clone moves here, so every early return frees it and the member is
    // cleared. A second call finds nothing.
    std::unique_ptr<CAppParamGroup> pNode(m_replaced.pNode);
    m_replaced.pNode = nullptr;
    if (pNode == nullptr)
        return FALSE;
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    CAppParamGroup* pRoot = pConfig != nullptr ? pConfig->GetConfigRoot() : nullptr;
    // Refused when a group already holds the old key; the clone is then freed.
    if (pRoot == nullptr || pRoot->_GetAt(m_replaced.strKey) != nullptr)
        return FALSE;
    CAppParamGroup* pBack = pNode.get();
    if (pRoot->SetAt(m_replaced.strKey, pNode.release(), CAppParamGroup::EN_ADD_KEY) == nullptr)
        return FALSE;
    // The sort rule object is owned and freed here.
    std::unique_ptr<CAppRuleFilter> pSort(pConfig->GetSortRule());
    // Back in its place among its siblings, not after them, as a pasted device is.
    if (HTREEITEM hItem = pConfig->InsertNode(pBack, pSort.get()))
        pConfig->SortSiblings(hItem);
    // Its topics and items are declared again, as before the replacement.
    SaveExtended(pBack, nullptr);
    NotifyServerNode(pBack);
    return TRUE;
}

// Frees the kept clone and forgets its key. It runs once a paste succeeded, and before a new clone
// is kept.
void CUserRuleCommandInsertNet::DropReplaced()
{
    delete m_replaced.pNode;
    m_replaced.pNode = nullptr;
    m_replaced.strKey.Empty();
}

BOOL CUserRuleCommandImportNetwork::Execute(CBaseLnkConfig* pLink)
{
    if (pLink == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    CAppParamGroup* pRoot = pLink->GetConfigRoot();
    // A query offers the import when the root has a child with alias NETEQUIP.
    if (IsExecuteMode() != 1) {
        if (IsDiagnosticMode() || pRoot == nullptr)
            return FALSE;
        POSITION pos = pRoot->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* pChild = pRoot->GetNextPtr("*", pos);
            if (pChild != nullptr && pChild->GetAlias() == "NETEQUIP")
                return TRUE;
        }
        return FALSE;
    }
    // Declining is not a failure: the result is TRUE and nothing changes.
    if (CAppTools::MessageBoxA(LoadUserString(IDS_CMD_IMPORT_NETWORK), 0x24) != IDYES)
        return TRUE;
    if (GetUserConfigLink() == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    SetModified(TRUE);
    // The channel devices that have a delete rule go before the detected ones are inserted.
    ClearConfigurationDevices();
    if (pRoot != nullptr) {
        // Insertable groups are collected first, because each insertion changes the tree and its
        // selection.
        std::vector<CAppParamGroup*> detected;
        POSITION pos = pRoot->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* pChild = pRoot->GetNextPtr("*", pos);
            CAppParamGroup* pGroup = pChild != nullptr ? pChild->GetGroup() : nullptr;
            if (pGroup != nullptr && IsInsertable(pGroup))
                detected.push_back(pGroup);
        }
        CAppCtrlTreeViewNode* pTreeNode = pLink->GetTreeNode();
        for (CAppParamGroup* pGroup : detected) {
            const HTREEITEM hItem = pTreeNode->FindItem(pGroup);
            if (hItem == nullptr)
                continue;
            // Each device is selected and then inserted through the base Execute, which reads the
            // selection. Its result is ignored.
            pTreeNode->SelectItem(hItem);
            CUserRuleCommandInsertNet::Execute(pLink);
        }
    }
    CheckChannelCapacity(0);
    return TRUE;
}

void CUserRuleCommandImportNetwork::ClearConfigurationDevices()
{
    // The flag is given back on every way out: left at 1, the next query would act.
    struct CRestoreMode
    {
        // Mode in force on entry, set again when the guard leaves scope.
        UINT nMode;
        ~CRestoreMode() { SetExecuteMode(nMode); }
    } restore{IsExecuteMode()};
    SetExecuteMode(1);
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    CAppParamGroup* pRoot = pConfig != nullptr ? pConfig->GetConfigRoot() : nullptr;
    CAppResources* pResources = pConfig != nullptr ? pConfig->GetResources() : nullptr;
    if (pRoot == nullptr || pResources == nullptr)
        ThrowBadPointer("UserRuleCommand", __LINE__);
    // Children are gathered first because RemoveNode changes the root's map.
    std::vector<CAppParam*> children;
    POSITION pos = pRoot->GetStartPosition();
    while (pos != nullptr)
        if (CAppParam* pChild = pRoot->GetNextPtr(pos))
            children.push_back(pChild);
    for (CAppParam* pChild : children) {
        // Children with alias SLAVE_EIP are kept.
        if (pChild->GetAlias() == "SLAVE_EIP")
            continue;
        CAppParamGroup* pProfile = nullptr;
        // A child whose profile lookup throws is left in place.
        try {
            pProfile = pResources->FindProfile(pChild);
        } catch (const CAppException&) {
            continue;
        }
        CBaseRuleCommand* pDelete = nullptr;
        // Only children whose profile has a SYS_CMD_DELETE rule are removed. The rule object
        // serves only as that test and is freed without running.
        if (pProfile == nullptr || !pResources->LoadRule(pDelete, "SYS_CMD_DELETE", pProfile) || pDelete == nullptr)
            continue;
        delete pDelete;
        pConfig->RemoveNode(pChild);
    }
}

// --- icons ---------------------------------------------------------------------------------

CString CUserRuleValueEquipmentIcon::GetValue(CAppParam* pParam)
{
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    CString strFile;
    if (pGroup != nullptr)
        pGroup->GetValue("INF_FILE_NAME", strFile);
    // Icon 2 for a device with no EDS file name, icon 1 otherwise. A null parameter leaves the
    // name empty and so gets 2.
    return GetIcon(strFile.IsEmpty() ? 2 : 1);
}

CString CUserRuleDeviceIconDiag::GetValue(CAppParam* pParam)
{
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    // Icon 0 for no group, no number, or an EQUIPMENT STATE of 0. Otherwise STATE_FOR_DIAG picks
    // the icon.
    if (pGroup == nullptr || GetKestraneNumber(pGroup) == KESTRANE_NONE)
        return GetIcon(0);
    UINT nState = 0;
    if (pGroup->GetValue("EQUIPMENT STATE", nState) && nState == 0)
        return GetIcon(0);
    pGroup->GetValue("STATE_FOR_DIAG", nState);
    return GetIcon(nState);
}

CString CUserRuleModuleIcon::GetValue(CAppParam* pParam)
{
    // A list that names a fifth picture gives it to an empty slot (no EDS file),
    // which the diagnostic state alone cannot tell from a module not diagnosed.
    constexpr UINT kEmptySlot = 4;
    CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
    CString strFile;
    if (pGroup != nullptr && GetIconCount() > kEmptySlot &&
        (!pGroup->GetValue("INF_FILE_NAME", strFile) || strFile.IsEmpty()))
        return GetIcon(kEmptySlot);
    UINT nState = 0;
    if (pGroup != nullptr)
        pGroup->GetValue("STATE_FOR_DIAG", nState);
    // Otherwise the diagnostic state is the icon index.
    return GetIcon(nState);
}

// Registers the fifteen classes once, on the first call; every later call returns the result of
// that first run.
BOOL RegisterCommandRuleClasses()
{
    static const BOOL s_bRegistered = [] {
        CAppDynamic::ST_REGISTER_CLASS* records[] = {
            &CUserRuleCommandDelete::m_stRegisterClass,
            &CUserRuleCommandOption::m_stRegisterClass,
            &CUserRuleCommandCopy::m_stRegisterClass,
            &CUserRuleCommandInsertNet::m_stRegisterClass,
            &CUserRuleValueEquipmentIcon::m_stRegisterClass,
            &CUserRuleDeviceIconDiag::m_stRegisterClass,
            &CUserRuleModuleIcon::m_stRegisterClass,
            &CUserRuleCommandDeleteAllEdsFile::m_stRegisterClass,
            &CUserRuleCommandDeleteEquipmentFile::m_stRegisterClass,
            &CUserRuleCommandAdd::m_stRegisterClass,
            &CUserRuleEDSManagement::m_stRegisterClass,
            &CUserRuleCommandCopyEDS::m_stRegisterClass,
            &CUserRuleCommandCopySlave::m_stRegisterClass,
            &CUserRuleAddModule::m_stRegisterClass,
            &CUserRuleCommandImportNetwork::m_stRegisterClass,
        };
        static_assert(sizeof(records) / sizeof(records[0]) == 15);
        BOOL bAll = TRUE;
        for (CAppDynamic::ST_REGISTER_CLASS* pRecord : records)
            bAll = CAppDynamic::SetRegisterClassAtLoad(pRecord) && bAll;
        return bAll;
    }();
    return s_bRegistered;
}
