// Configured connections: which EDS connection a device or a rack module is
// set up with, the rack-optimised connection of the adapter, and catalogue
// modules inserted into a rack.
#include "user/ToolEIPDevice.h"

#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserResource.h"

#include "edscore/XmlTree.h"

#include "platform/Format.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"

#include <memory>

namespace {

// The node's CONFIGURED_CONN, made when missing; null when the key holds something else.
CAppParamGroup* ConfiguredGroup(CAppParamGroup* pNode)
{
    // A child that is already a group is returned as it is. A child that holds something else
    // under the key gives null. A new group is returned only if it really ended up under pNode.
    if (CAppParamGroup* pGroup = ChildGroup(pNode, KEY_CONFIGURED_CONN))
        return pGroup;
    if (pNode == nullptr || pNode->_GetAt(KEY_CONFIGURED_CONN) != nullptr)
        return nullptr;
    auto* pGroup = pNode->SetAt(KEY_CONFIGURED_CONN, new CAppParamGroup(), CAppParamGroup::EN_ADD_KEY);
    return pGroup != nullptr && pGroup->GetParent() == pNode ? pGroup : nullptr;
}

// True for both rack-optimised kinds, module and EDS.
bool IsRackKind(int nType)
{
    return nType == EN_CONN_TYPE_RACK_OPT_MODULE || nType == EN_CONN_TYPE_RACK_OPT_EDS;
}

// The candidates of a node by kind, the later of a kind replacing the earlier.
struct ST_CANDIDATES
{
    CUserParamConnection* pListen = nullptr;
    CUserParamConnection* pInput = nullptr;
    CUserParamConnection* pOwner = nullptr;
    CUserParamConnection* pRedundant = nullptr;
    CUserParamConnection* pRack = nullptr;
};

// Looks only at children whose key contains "Connection", or for modules also "ProxiedConnect",
// and whose fields pass CheckConnectionFields. Modules ignore listen-only and redundant-owner
// connections. Unsupported types are reported, at level 2, for devices only.
ST_CANDIDATES Candidates(CAppParamGroup* pConnections, bool bModule)
{
    ST_CANDIDATES found;
    POSITION pos = pConnections->GetStartPosition();
    while (pos != nullptr) {
        auto* pConnection = dynamic_cast<CUserParamConnection*>(pConnections->GetNextPtr(pos));
        if (pConnection == nullptr)
            continue;
        const CString strKey = pConnection->GetKey();
        if (strKey.Find("Connection") < 0 && (!bModule || strKey.Find("ProxiedConnect") < 0))
            continue;
        int nType = 0;
        if (!pConnection->CheckConnectionFields(&nType))
            continue;
        switch (nType) {
        case EN_CONN_TYPE_LISTEN_ONLY:
            if (!bModule)
                found.pListen = pConnection;
            break;
        case EN_CONN_TYPE_INPUT_ONLY: found.pInput = pConnection; break;
        case EN_CONN_TYPE_EXCLUSIVE_OWNER: found.pOwner = pConnection; break;
        case EN_CONN_TYPE_REDUNDANT_OWNER:
            if (!bModule)
                found.pRedundant = pConnection;
            break;
        default:
            if (IsRackKind(nType))
                found.pRack = pConnection;
            else if (!bModule)
                ReportParamError(CheckedFormat(LoadUserString(IDS_DEV_TRANSPORT_UNSUPPORTED),
                                     pConnection->GetName(nullptr)),
                    2, pConnection);
            break;
        }
    }
    return found;
}

// Maps null to 0, so the result of a failed dynamic_cast can be passed straight in.
int ConnectionKind(CUserParamConnection* pConnection)
{
    return pConnection != nullptr ? pConnection->GetRackOptimization() : 0;
}

// The pFound flag tells an absent attribute apart from an empty one, since both return an empty
// string.
CString Attribute(XML_ELEMENT* pEntry, const char* pszName, BOOL* pFound = nullptr)
{
    char sz[XML_MAX_TEXT + 1] = {};
    const bool bFound = XmlGetAttribute(pEntry, "", pszName, sz, sizeof(sz), "") == XML_OK;
    if (pFound != nullptr)
        *pFound = bFound ? TRUE : FALSE;
    return bFound ? CString(sz) : CString();
}

// Replaces any existing parameter under the key with a numeric one bounded by dwMax. If SetAt does
// not place it under pModule, the unique_ptr frees it and null is returned. On success pModule
// holds it.
CAppParamNumeric* AddSlotNumber(CAppParamGroup* pModule, const char* pszKey, DWORD dwMax, DWORD dwValue)
{
    if (pModule->_GetAt(pszKey) != nullptr)
        pModule->RemoveParam(pszKey);
    auto pNumber = std::make_unique<CAppParamNumeric>();
    CAppVariant vMax;
    vMax = dwMax;
    pNumber->SetMaxValue(vMax);
    pNumber->SetValue(dwValue);
    if (pModule->SetAt(pszKey, pNumber.get(), CAppParamGroup::EN_ADD_KEY) != pNumber.get() ||
        pNumber->GetParent() != pModule)
        return nullptr;
    return pNumber.release();
}

} // namespace

// Adds a deep copy of the connection under an auto-indexed key derived from the source key, then
// builds its display group. After the release, pConfigured holds the copy. pDevice may be null, as
// in the rack-mode build.
CAppParamGroup* AddConfiguredConnection(CUserParamConnection* pConnection, CAppParamGroup* pOwner,
    CAppParamGroup* pConfigured, CAppParamGroup* pDevice)
{
    if (pConnection == nullptr || pConfigured == nullptr)
        return nullptr;
    std::unique_ptr<CUserParamConnection> pCopy(dynamic_cast<CUserParamConnection*>(CopyParamTree(pConnection)));
    if (pCopy == nullptr)
        return nullptr;
    if (pConfigured->SetAt(pConnection->GetKey(), pCopy.get(), CAppParamGroup::EN_ADD_AUTO_INDEX) != pCopy.get() ||
        pCopy->GetParent() != pConfigured)
        return nullptr;
    return AddConnectionDisplayGroup(pDevice, pOwner, pCopy.release());
}

// Builds only for adapter kind 2 or rack mode 1, and only into an empty configured group, so an
// existing set is never rebuilt. Rack mode takes only the rack candidate, with no display device.
// Otherwise the first present of owner, input, listen-only and redundant owner wins.
CAppParamGroup* BuildConfiguredConnections(CAppParamGroup* pDevice, int nRackMode)
{
    if (pDevice == nullptr)
        return nullptr;
    if (GetEdsAdapterKind(pDevice) != 2 && nRackMode != 1)
        return nullptr;
    CAppParamGroup* pConfigured = ConfiguredGroup(pDevice);
    if (pConfigured == nullptr || pConfigured->GetCount() != 0)
        return nullptr;
    CAppParamGroup* pConnections = ChildGroup(pDevice, EDS_CONNECTIONMANAGER);
    if (pConnections == nullptr)
        return nullptr;
    const ST_CANDIDATES found = Candidates(pConnections, false);
    if (nRackMode == 1)
        return found.pRack != nullptr ? AddConfiguredConnection(found.pRack, pDevice, pConfigured, nullptr) : nullptr;
    for (CUserParamConnection* pChosen : {found.pOwner, found.pInput, found.pListen, found.pRedundant})
        if (pChosen != nullptr)
            return AddConfiguredConnection(pChosen, pDevice, pConfigured, pDevice);
    return nullptr;
}

// Returns 0 with no configured connection, 1 as soon as a rack-optimised EDS connection is found,
// and 2 when only other kinds exist. For example, owner followed by rack EDS gives 1.
int GetConfiguredConnectionsKind(CAppParamGroup* pDevice)
{
    CAppParamGroup* pConfigured = ChildGroup(pDevice, KEY_CONFIGURED_CONN);
    if (pConfigured == nullptr)
        return 0;
    int nKind = 0;
    POSITION pos = pConfigured->GetStartPosition();
    while (pos != nullptr) {
        auto* pConnection = dynamic_cast<CUserParamConnection*>(pConfigured->GetNextPtr(pos));
        if (pConnection == nullptr)
            continue;
        if (pConnection->GetRackOptimization() == EN_CONN_TYPE_RACK_OPT_EDS)
            return 1;
        nKind = 2;
    }
    return nKind;
}

// Builds the module from its EDS before choosing. A rack candidate joins the device's rack
// connection: it is created first when the device has none (kind 0), or used as it is (kind 1).
// Kind 2, a failed build, or the error branch falls through to exclusive owner, then input-only.
// With neither, no connection is configured.
void SetupModuleConnection(CAppParamGroup* pModule, CAppParamGroup* pDevice)
{
    CAppParamGroup* pConfigured = ConfiguredGroup(pModule);
    if (pConfigured == nullptr)
        return;
    BuildDeviceFromEds(pModule, pDevice, TRUE);
    CAppParamGroup* pConnections = ChildGroup(pModule, EDS_CONNECTIONMANAGER);
    if (pConnections == nullptr)
        return;
    const ST_CANDIDATES found = Candidates(pConnections, true);
    // The save writes a module carried by the rack only for the adapters of kinds 0 and 1: under any
    // other the module takes a connection of its own at once, rather than one no save can write.
    if (found.pRack != nullptr && GetEdsAdapterKind(pDevice) == 2) {
        ReportParamError(CheckedFormat(LoadUserString(IDS_DEV_RACK_OPT_NOT_CARRIED),
                             pDevice != nullptr ? pDevice->GetName(nullptr) : CString()),
            1, pModule);
    } else if (found.pRack != nullptr) {
        switch (GetConfiguredConnectionsKind(pDevice)) {
        case 0:
            if (BuildConfiguredConnections(pDevice, 1) != nullptr) {
                AddConfiguredConnection(found.pRack, pModule, pConfigured, pDevice);
                return;
            }
            break;
        case 1: AddConfiguredConnection(found.pRack, pModule, pConfigured, pDevice); return;
        default: break;
        }
    }
    if (found.pOwner != nullptr)
        AddConfiguredConnection(found.pOwner, pModule, pConfigured, pDevice);
    else if (found.pInput != nullptr)
        AddConfiguredConnection(found.pInput, pModule, pConfigured, pDevice);
}

// Removes the first rack-optimised EDS connection, then every display child of that type. Display
// keys are collected first so that removal does not disturb the walk. Returns FALSE when no such
// connection exists.
BOOL RemoveRackOptimizedConnection(CAppParamGroup* pDevice)
{
    CAppParamGroup* pConfigured = ChildGroup(pDevice, KEY_CONFIGURED_CONN);
    if (pConfigured == nullptr)
        return FALSE;
    POSITION pos = pConfigured->GetStartPosition();
    while (pos != nullptr) {
        auto* pConnection = dynamic_cast<CUserParamConnection*>(pConfigured->GetNextPtr(pos));
        if (ConnectionKind(pConnection) != EN_CONN_TYPE_RACK_OPT_EDS)
            continue;
        pConfigured->RemoveParam(pConnection->GetKey());
        if (CAppParamGroup* pDisplay = ChildGroup(pDevice, KEY_DISPLAYGRP_CONN)) {
            CStringArray astrKeys;
            POSITION posDisplay = pDisplay->GetStartPosition();
            while (posDisplay != nullptr) {
                CAppParam* pChild = pDisplay->GetNextPtr(posDisplay);
                if (pChild != nullptr && pChild->GetGroup() != nullptr &&
                    GetConnectionType(pChild->GetGroup()) == EN_CONN_TYPE_RACK_OPT_EDS)
                    astrKeys.Add(pChild->GetKey());
            }
            for (INT_PTR i = 0; i < astrKeys.GetSize(); ++i)
                pDisplay->RemoveParam(astrKeys[i]);
        }
        return TRUE;
    }
    return FALSE;
}

// A null rack counts as found. Otherwise returns TRUE when any other module with a file name, not
// pLeftOut and not sharing the device's EDS, holds a rack-optimised module connection.
BOOL FindSameModuleConnection(CAppParamGroup* pRack, CAppParamGroup* pDevice, CAppParamGroup* pLeftOut)
{
    if (pRack == nullptr)
        return TRUE;
    POSITION pos = pRack->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRack->GetNextPtr(pos);
        CAppParamGroup* pModule = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pModule == nullptr || pModule == pLeftOut || IsSameEdsFile(pModule, pDevice))
            continue;
        CString strFile;
        if (!pModule->GetValue(KEY_INF_FILE_NAME, strFile) || strFile.IsEmpty())
            continue;
        CAppParamGroup* pConfigured = ChildGroup(pModule, KEY_CONFIGURED_CONN);
        if (pConfigured == nullptr)
            continue;
        POSITION posConn = pConfigured->GetStartPosition();
        while (posConn != nullptr)
            if (ConnectionKind(dynamic_cast<CUserParamConnection*>(pConfigured->GetNextPtr(posConn))) ==
                EN_CONN_TYPE_RACK_OPT_MODULE)
                return TRUE;
    }
    return FALSE;
}

// Only ever sets the flags to TRUE, so the caller must clear them first. A direct child whose name
// contains "Status" sets bStatus, and any other child sets bData.
void FindStatusParams(BOOL& bData, BOOL& bStatus, CAppParamGroup* pGroup)
{
    if (pGroup == nullptr)
        return;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pGroup->GetNextPtr(pos);
        if (pChild == nullptr)
            continue;
        if (pChild->GetName(nullptr).Find("Status") >= 0)
            bStatus = TRUE;
        else
            bData = TRUE;
    }
}

// Rejects bad slot ranges: first slot 250 with width 8 ends at 258 and is refused, while 254 with
// width 2 fills slots 254 and 255.
void AddCatalogModulesToChassis(XML_ELEMENT* pEntry, DWORD dwFirst, DWORD dwWidth, CAppParamGroup* pRack)
{
    BOOL bFound = FALSE;
    const CString strFile = Attribute(pEntry, "FileName", &bFound);
    // A rack holds at most 256 slots: a width or first slot beyond it is no module of a rack.
    if (pEntry == nullptr || pRack == nullptr || !bFound || dwWidth == 0 || dwWidth > 256 || dwFirst >= 256 ||
        dwFirst + dwWidth > 256)
        return;
    int nConnectionSlot = 0;
    int nWidth = 1;
    // The connecting slot defaults to 0 when GetRackSlotAndWidth does not set it.
    GetRackSlotAndWidth(pEntry, nConnectionSlot, nWidth);
    const CString strCatalog = Attribute(pEntry, "Catalog");
    const CString strProduct = Attribute(pEntry, "ProdName");
    CAppParamGroup* pDevice = pRack->GetParent();
    DWORD dwIdentity = 0;
    // Every slot's group is made before the module is set up, so a failure leaves none of them.
    CStringArray astrAdded;
    // Removes only the slots this call added, by key, so modules already in the rack stay.
    auto removeAdded = [&] {
        for (INT_PTR i = 0; i < astrAdded.GetSize(); ++i)
            pRack->RemoveParam(astrAdded[i]);
    };
    CAppParamGroup* pFirst = nullptr;
    // The s >= dwFirst test also stops the loop if s wraps around.
    for (DWORD s = dwFirst; s - dwFirst < dwWidth && s >= dwFirst; ++s) {
        CAppParamGroup* pModule = AddModuleToChassis(strProduct, strFile, s, pRack);
        if (pModule == nullptr) {
            removeAdded();
            return;
        }
        astrAdded.Add(pModule->GetKey());
        SetNodeText(pModule, KEY_INF_CATALOG, strCatalog);
        if (s == dwFirst) {
            // The rack's auto index, read right after the first slot is added, is given to every
            // slot of the module as both value and maximum.
            dwIdentity = pRack->GetAutoIndex();
            pFirst = pModule;
        }
        // Each slot stores its offset 0 to width−1 (bounded by the width), the connecting slot,
        // and the shared identity. Any failure removes every slot added so far.
        if (AddSlotNumber(pModule, KEY_MULTIPLE_SLOT, dwWidth, s - dwFirst) == nullptr ||
            AddSlotNumber(pModule, KEY_CONNECTING_SLOT, static_cast<DWORD>(nConnectionSlot),
                static_cast<DWORD>(nConnectionSlot)) == nullptr ||
            AddSlotNumber(pModule, KEY_IDENTIFY_MODULE, dwIdentity, dwIdentity) == nullptr) {
            removeAdded();
            return;
        }
    }
    // Only the first slot gets the file name and a connection, and only when its EDS differs from
    // the device's.
    if (pFirst != nullptr && !IsSameEdsFile(pFirst, pDevice)) {
        SetNodeText(pFirst, KEY_INF_FILE_NAME, strFile);
        SetupModuleConnection(pFirst, pDevice);
    }
}
