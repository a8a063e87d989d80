// A device node's EDS data: loaded when needed, released afterwards.
#include "user/ToolEIPDevice.h"

#include "edscore/EdsKeys.h"
#include "edscore/EdsServices.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserResource.h"
#include "user/UserRuleLoadEds.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

#include <memory>

namespace {

// Returns the text of a leaf under the key. A missing node or key, a group, or a value that throws
// on reading all give an empty string.
CString Text(CAppParamGroup* pNode, const char* pszKey)
{
    CString str;
    CAppParam* p = pNode != nullptr ? pNode->_GetAt(pszKey) : nullptr;
    if (p == nullptr || p->GetGroup() != nullptr)
        return str;
    try {
        p->GetValue(str);
    } catch (...) {
        str.Empty();
    }
    return str;
}

// Prefers the equipment-list link's resources. It falls back to the EDS services' resources when
// that link or its resources are absent.
CAppResources* LibraryResources()
{
    CBaseLnkConfig* pLink = GetEquipListLink();
    if (pLink != nullptr && pLink->GetResources() != nullptr)
        return pLink->GetResources();
    return GetEdsServices().pResources;
}

// Uses only the user-config link's resources, with no fallback; returns null when that link is
// absent.
CAppResources* ChannelResources()
{
    CBaseLnkConfig* pLink = GetUserConfigLink();
    return pLink != nullptr ? pLink->GetResources() : nullptr;
}

// A deep copy of a group, owned by the caller; null when it is not a group.
CAppParamGroup* CopyGroup(CAppParam* pSource)
{
    if (pSource == nullptr || pSource->GetGroup() == nullptr)
        return nullptr;
    CAppParam* pCopy = CopyParamTree(pSource);
    // The copy is deleted when it turns out not to be a group, so callers get either an owned
    // group or null.
    if (pCopy != nullptr && pCopy->GetGroup() == nullptr) {
        delete pCopy;
        return nullptr;
    }
    return pCopy != nullptr ? pCopy->GetGroup() : nullptr;
}

// Stores a deep copy of the group under the key (plain add); FALSE when refused.
BOOL InsertCopy(CAppParamGroup* pNode, const char* pszKey, CAppParam* pSource)
{
    std::unique_ptr<CAppParamGroup> pCopy(CopyGroup(pSource));
    if (pCopy == nullptr)
        return FALSE;
    // If SetAt hands back another object, or the copy ends up under another parent, the unique_ptr
    // deletes the copy on return. Only a confirmed insertion releases ownership to the node.
    if (pNode->SetAt(pszKey, pCopy.get(), CAppParamGroup::EN_ADD_KEY) != pCopy.get() ||
        pCopy->GetParent() != pNode)
        return FALSE;
    pCopy.release();
    return TRUE;
}

void RemoveGroup(CAppParamGroup* pNode, const char* pszKey)
{
    // The group's children are emptied before its key is removed from the node. A key holding a
    // leaf, or no key at all, leaves the node unchanged.
    if (CAppParamGroup* pGroup = ChildGroup(pNode, pszKey)) {
        pGroup->RemoveAll();
        pNode->RemoveParam(pszKey);
    }
}

// Reads a leaf as a signed 32-bit number. A missing param, a group, an empty value or one that
// will not convert gives nDefault, e.g. SignedValue(nullptr, -1) is -1.
int SignedValue(CAppParam* pParam, int nDefault)
{
    if (pParam == nullptr || pParam->GetGroup() != nullptr)
        return nDefault;
    CAppVariant v = pParam->GetVariant();
    if (v.IsEmpty() || !TryChangeType(v, VT_I4))
        return nDefault;
    return static_cast<int>(v.lVal);
}

// The wait window of the library's seam: shown for the scope of one load.
class CWaitLoad
{
public:
    // Reads the library's current wait callbacks by installing an empty set and putting the
    // returned set straight back, then shows the window through them. Each callback is checked
    // before use, so an unset one is skipped.
    CWaitLoad() { m_previous = SetLibraryWait({}); SetLibraryWait(m_previous); Show(); }
    ~CWaitLoad()
    {
        // Hides the window when a hide callback exists, so every exit from a load, including early
        // returns, closes it.
        if (m_previous.hide)
            m_previous.hide();
    }
    CWaitLoad(const CWaitLoad&) = delete;
    CWaitLoad& operator=(const CWaitLoad&) = delete;
    void SetText1(const CString& strText)
    {
        if (m_previous.step)
            m_previous.step(strText);
    }

private:
    void Show()
    {
        if (m_previous.show)
            m_previous.show(CString(), LoadUserString(IDS_DEV_WAIT_ANALYZING));
    }
    // The callbacks in force when the object was made, used for show, step and hide.
    ST_LIBRARY_WAIT m_previous;
};

} // namespace

// Same preference as the library resources: the equipment-list link's config root, else the EDS
// services' library root.
CAppParamGroup* GetDeviceLibraryRoot()
{
    CBaseLnkConfig* pLink = GetEquipListLink();
    if (pLink != nullptr && pLink->GetConfigRoot() != nullptr)
        return pLink->GetConfigRoot();
    return GetEdsServices().pLibraryRoot;
}

// dwValue is written only on success. A caller can therefore preset a fallback that survives a
// missing, group, empty or unconvertible leaf.
BOOL LeafNumberValue(CAppParamGroup* pGroup, const char* pszKey, DWORD& dwValue)
{
    CAppParam* p = pGroup != nullptr ? pGroup->_GetAt(pszKey) : nullptr;
    if (p == nullptr || p->GetGroup() != nullptr)
        return FALSE;
    CAppVariant v = p->GetVariant();
    if (v.IsEmpty() || !TryChangeType(v, VT_UI4))
        return FALSE;
    dwValue = v.ulVal;
    return TRUE;
}

// Keeps the saved copy and the live parameters in step. With a saved copy present, the live group
// is replaced by a fresh copy of it and the saved copy stays. Without one, the live group is
// copied into the saved slot, so a first load snapshots the EDS parameters and a later load brings
// the snapshot back.
void RestoreSavedParams(CAppParamGroup* pNode)
{
    if (pNode == nullptr)
        return;
    if (CAppParamGroup* pSaved = ChildGroup(pNode, KEY_PARAMS_SAVED)) {
        RemoveGroup(pNode, EDS_PARAMS);
        InsertCopy(pNode, EDS_PARAMS, pSaved);
        return;
    }
    if (CAppParamGroup* pParams = ChildGroup(pNode, EDS_PARAMS))
        InsertCopy(pNode, KEY_PARAMS_SAVED, pParams);
}

// Walks the EDS list and, for each entry whose value is EN_READ_GROUP_START, drops the group with
// that key from the node. The parameter group is handled apart: with nMode 2 it is dropped
// outright. In other modes it is first copied into the saved slot, replacing an earlier saved
// copy, so RestoreSavedParams can bring those values back on the next load.
void DropEdsGroups(CAppParamGroup* pList, CAppParamGroup* pNode, int nMode)
{
    if (pList == nullptr || pNode == nullptr)
        return;
    POSITION pos = pList->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pEntry = pList->GetNextPtr(pos);
        // Entries that are groups or non-numeric read as -1 and are skipped.
        if (pEntry == nullptr || SignedValue(pEntry, -1) != EN_READ_GROUP_START)
            continue;
        const CString strKey = pEntry->GetKey();
        // The match on the parameter group ignores case; every other key goes to RemoveGroup as
        // given.
        if (strKey.CompareNoCase(EDS_PARAMS) != 0) {
            RemoveGroup(pNode, strKey);
            continue;
        }
        CAppParamGroup* pParams = ChildGroup(pNode, EDS_PARAMS);
        if (nMode == 2) {
            RemoveGroup(pNode, EDS_PARAMS);
        } else if (pParams != nullptr) {
            // The copy is made before the old one goes, so a failed copy loses nothing saved.
            std::unique_ptr<CAppParamGroup> pCopy(CopyGroup(pParams));
            // If the copy cannot be made, both the live parameters and the earlier saved copy
            // stay.
            if (pCopy == nullptr)
                continue;
            RemoveGroup(pNode, KEY_PARAMS_SAVED);
            if (pNode->SetAt(KEY_PARAMS_SAVED, pCopy.get(), CAppParamGroup::EN_ADD_KEY) == pCopy.get() &&
                pCopy->GetParent() == pNode)
                pCopy.release();
            RemoveGroup(pNode, EDS_PARAMS);
        }
    }
}

// The help text comes from the library resources. When that resource is missing or unreadable, the
// help is set to an empty string, so any earlier help is cleared.
void SetReadOnlyConnectionHelp(CAppParam* pParam)
{
    if (pParam == nullptr)
        return;
    CString strHelp;
    if (CAppResources* pResources = LibraryResources()) {
        CAppParam* pHelp = pResources->_GetAt(KEY_SYS_CONST_HELP_RO_CONN);
        if (pHelp != nullptr && pHelp->GetGroup() == nullptr) {
            try {
                pHelp->GetValue(strHelp);
            } catch (...) {
                strHelp.Empty();
            }
        }
    }
    pParam->SetHelp(strHelp);
}

// Adds a copy of the chosen connection, given rack-optimized defaults from the connection
// manager's parent, to the same connection manager. Its key is the rack-opt prefix followed by the
// source key; a source key "Connection1" gives KEY_RACK_OPT_MODULE_CONNECTION + "Connection1". Its
// I/O type is the text value of the rack-opt list entry, and a refused insertion deletes the copy.
void AddRackOptimizedConnection(CUserParamConnection* pConnection, CAppParam* pEntry, CAppParamGroup* pConnections)
{
    if (pConnection == nullptr || pConnections == nullptr)
        return;
    std::unique_ptr<CUserParamConnection> pCopy(dynamic_cast<CUserParamConnection*>(CopyParamTree(pConnection)));
    if (pCopy == nullptr)
        return;
    pCopy->SetRackOptimizedDefaults(pConnections->GetParent());
    SetReadOnlyConnectionHelp(pCopy.get());
    pCopy->SetName(LoadUserString(IDS_DEV_RACK_OPTIMIZATION));
    CString strType;
    if (pEntry != nullptr && pEntry->GetGroup() == nullptr) {
        try {
            pEntry->GetValue(strType);
        } catch (...) {
            strType.Empty();
        }
    }
    pCopy->SetIOType(strType);
    const CString strKey = CString(KEY_RACK_OPT_MODULE_CONNECTION) + pConnection->GetKey();
    if (pConnections->SetAt(strKey, pCopy.get(), CAppParamGroup::EN_ADD_KEY) == pCopy.get() &&
        pCopy->GetParent() == pConnections)
        pCopy.release();
}

BOOL AddRackOptimization(CAppParamGroup* pModule)
{
    // Modules are matched to the rack-opt list on the first 12 characters of the EDS file name.
    // Two files that differ only after that count as the same module.
    const CString strName = Text(pModule, KEY_INF_FILE_NAME).Left(12);
    CAppParamGroup* pList = ChildGroup(GetDeviceLibraryRoot(), KEY_RACK_OPT_MODULES);
    // Only a missing list gives FALSE; every other path returns TRUE, including when nothing
    // matches.
    if (pList == nullptr)
        return FALSE;
    POSITION pos = pList->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pEntry = pList->GetNextPtr(pos);
        if (pEntry == nullptr || pEntry->GetKey().Left(12) != strName)
            continue;
        CAppParamGroup* pConnections = ChildGroup(pModule, EDS_CONNECTIONMANAGER);
        // A matching module without a connection manager ends the search with TRUE and adds
        // nothing.
        if (pConnections == nullptr)
            return TRUE;
        CUserParamConnection* pOwner = nullptr;
        CUserParamConnection* pInput = nullptr;
        POSITION posConn = pConnections->GetStartPosition();
        while (posConn != nullptr) {
            auto* pConnection = dynamic_cast<CUserParamConnection*>(pConnections->GetNextPtr(posConn));
            if (pConnection == nullptr)
                continue;
            const CString strKey = pConnection->GetKey();
            // Only connections whose key contains "Connection" or "ProxiedConnect" are candidates,
            // and the match is case-sensitive.
            if (strKey.Find("Connection") < 0 && strKey.Find("ProxiedConnect") < 0)
                continue;
            const int nType = pConnection->GetRackOptimization();
            if (nType == EN_CONN_TYPE_EXCLUSIVE_OWNER && pOwner == nullptr)
                pOwner = pConnection;
            else if (nType == EN_CONN_TYPE_INPUT_ONLY && pInput == nullptr)
                pInput = pConnection;
        }
        // The first exclusive-owner connection wins, and an input-only one is used only when no
        // owner exists. When neither exists, the walk moves on to later list entries.
        CUserParamConnection* pChosen = pOwner != nullptr ? pOwner : pInput;
        if (pChosen != nullptr) {
            AddRackOptimizedConnection(pChosen, pEntry, pConnections);
            return TRUE;
        }
    }
    return TRUE;
}

// Loads the node's EDS through the load rule while keeping the node's name, then merges proxy
// entries from the adapter. For a module whose adapter offers an EDS rack-optimized connection, a
// rack-optimized copy of one of its connections is added. Ends with RestoreSavedParams, so a saved
// parameter set replaces the freshly loaded one.
BOOL BuildDeviceFromEds(CAppParamGroup* pNode, CAppParamGroup* pAdapter, BOOL bMergeParams)
{
    if (pNode == nullptr || pNode->_GetAt(KEY_INF_FILE_NAME) == nullptr)
        return FALSE;
    const CString strFile = Text(pNode, KEY_INF_FILE_NAME);
    // The name is read before LoadEds and written back after it, so the load never replaces the
    // name held before the load.
    const CString strName = pNode->GetName(nullptr);
    CUserRuleLoadEds* pLoader = GetLoadEdsRule();
    if (pLoader == nullptr || pLoader->LoadEds(strFile, pNode) == nullptr) {
        AfxMessageBox(CheckedFormat(LoadUserString(IDS_DEV_ANALYZE_ERROR), strFile), MB_OK);
        return FALSE;
    }
    pNode->SetName(strName);
    MergeProxyEntries(pNode, pAdapter, bMergeParams);
    // A missing type counts as EN_EDS_TYPE_ETHERNETIP, so only nodes explicitly typed as modules
    // take the rack path.
    if (SignedValue(pNode->_GetAt(KEY_EDS_TYPE), EN_EDS_TYPE_ETHERNETIP) == EN_EDS_TYPE_MODULE) {
        CAppParamGroup* pAdapterConnections = ChildGroup(pAdapter, EDS_CONNECTIONMANAGER);
        if (pAdapterConnections == nullptr) {
            RestoreSavedParams(pNode);
            return TRUE;
        }
        BOOL bRackAdapter = FALSE;
        POSITION pos = pAdapterConnections->GetStartPosition();
        // Stops at the first adapter connection of type EN_CONN_TYPE_RACK_OPT_EDS.
        while (pos != nullptr && !bRackAdapter) {
            auto* pConnection = dynamic_cast<CUserParamConnection*>(pAdapterConnections->GetNextPtr(pos));
            bRackAdapter = pConnection != nullptr && pConnection->GetRackOptimization() == EN_CONN_TYPE_RACK_OPT_EDS;
        }
        if (bRackAdapter && !AddRackOptimization(pNode)) {
            ReportParamError(LoadUserString(IDS_EDS_RACKOPT_FAILED), 0, pNode);
            return FALSE;
        }
    }
    RestoreSavedParams(pNode);
    return TRUE;
}

// Builds a display group for one connection from the channel template and files it under the
// holder's connection display group, creating that group when absent. Returns the added group, now
// owned by the display group. Returns null when the resources, template, holder or connection is
// missing, when a non-group already holds the display key, or when the insertion is refused; the
// copy is then deleted.
CAppParamGroup* AddConnectionDisplayGroup(CAppParamGroup* pDevice, CAppParamGroup* pHolder,
    CUserParamConnection* pConnection)
{
    CAppResources* pResources = ChannelResources();
    if (pResources == nullptr || pHolder == nullptr || pConnection == nullptr)
        return nullptr;
    std::unique_ptr<CAppParamGroup> pCopy(CopyGroup(pResources->_GetAt(KEY_SYS_CONST_CONN_TEMP)));
    if (pCopy == nullptr)
        return nullptr;
    CAppParamGroup* pDisplay = ChildGroup(pHolder, KEY_DISPLAYGRP_CONN);
    if (pDisplay == nullptr) {
        if (pHolder->_GetAt(KEY_DISPLAYGRP_CONN) != nullptr)
            return nullptr;
        pDisplay = pHolder->SetAt(KEY_DISPLAYGRP_CONN, new CAppParamGroup(), CAppParamGroup::EN_ADD_KEY);
    }
    pCopy->SetName(pConnection->GetName(nullptr));
    pCopy->SetHelp(pConnection->GetHelp());
    pConnection->BuildConnectionGroup(pCopy.get(), pDevice, pHolder);
    CAppParamGroup* pAdded = pDisplay->SetAt(KEY_DISPLAY_CONN, pCopy.get(), CAppParamGroup::EN_ADD_AUTO_INDEX);
    if (pAdded != pCopy.get() || pCopy->GetParent() != pDisplay)
        return nullptr;
    return pCopy.release();
}

// Returns 1 when the device and every rack module that needs loading have loaded, and 0 on the
// first failure. The device's own EDS is loaded only when it has no vendor name yet. Modules that
// share the device's EDS file are counted but not reloaded.
int LoadEquipmentEds(CAppParamGroup* pDevice)
{
    if (pDevice == nullptr)
        return 0;
    CWaitLoad wait;
    if (pDevice->_GetAt(EDS_DEVICE_VENDNAME) == nullptr && !BuildDeviceFromEds(pDevice, pDevice, FALSE))
        return 0;
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    // A device without a rack counts as fully loaded.
    if (pRack == nullptr)
        return 1;
    int nCounter = 0;
    // Keys first: a module's load may not change the rack, but the walk must not depend on it.
    CStringArray astrKeys;
    POSITION pos = pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRack->GetNextPtr(pos);
        if (pChild != nullptr && pChild->GetGroup() != nullptr)
            astrKeys.Add(pChild->GetKey());
    }
    for (INT_PTR i = 0; i < astrKeys.GetSize(); ++i) {
        CAppParamGroup* pModule = ChildGroup(pRack, astrKeys[i]);
        const CString strFile = Text(pModule, KEY_INF_FILE_NAME);
        if (pModule == nullptr || strFile.IsEmpty())
            continue;
        // The number shown is the count before this module, so the first module is reported as 0.
        wait.SetText1(CheckedFormat(LoadUserString(IDS_DEV_ANALYZING), nCounter, strFile));
        ++nCounter;
        if (IsSameEdsFile(pModule, pDevice))
            continue;
        if (!BuildDeviceFromEds(pModule, pDevice, FALSE))
            return 0;
    }
    return 1;
}

// Undoes LoadEquipmentEds. Drops the listed EDS groups from the device and removes its modular
// flag, then does the same for each rack module that has its own EDS file. Modules without a file,
// or sharing the device's file, are skipped. Nothing happens when the library root has no EDS
// list.
void ReleaseEquipmentEds(CAppParamGroup* pDevice, int nMode)
{
    CAppParamGroup* pList = ChildGroup(GetDeviceLibraryRoot(), KEY_EDS_LIST_FULL);
    if (pList == nullptr || pDevice == nullptr)
        return;
    DropEdsGroups(pList, pDevice, nMode);
    if (pDevice->_GetAt(KEY_IS_MODULAR) != nullptr)
        pDevice->RemoveParam(KEY_IS_MODULAR);
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    // A device without an EDS file name leaves its modules untouched.
    if (pRack == nullptr || pDevice->_GetAt(KEY_INF_FILE_NAME) == nullptr)
        return;
    POSITION pos = pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRack->GetNextPtr(pos);
        CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pModule == nullptr || Text(pModule, KEY_INF_FILE_NAME).IsEmpty() || IsSameEdsFile(pModule, pDevice))
            continue;
        DropEdsGroups(pList, pModule, nMode);
    }
}
