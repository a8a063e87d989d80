// Diagnostic states of the channel's nodes.
#include "user/DiagStates.h"

#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamConnection.h"
#include "vantor/AppParamGroup.h"

// Stays null unless assigned elsewhere; the states are then still computed and written, and only
// no image is shown.
PFN_SHOW_CONNECTION_DIAG_IMAGE g_pfnShowConnectionDiagImage = nullptr;

void ShowConnectionDiagImage(CUserParamConnection* pConnection, DWORD dwState, BOOL bModule)
{
    if (g_pfnShowConnectionDiagImage != nullptr)
        g_pfnShowConnectionDiagImage(pConnection, dwState, bModule);
}

namespace {

constexpr char kStateForDiag[] = "STATE_FOR_DIAG";
constexpr char kLocalSlaveProfile[] = "SLAVE_EIP";

// A value that is there and not a group.
bool ReadValue(CAppParamGroup* pNode, const char* pszKey, DWORD& dwValue)
{
    // On a false return dwValue keeps what the caller put there, which is how callers choose
    // defaults such as EN_EDS_TYPE_ETHERNETIP or an equipment state of 0.
    CAppParam* p = pNode != nullptr ? pNode->_GetAt(pszKey) : nullptr;
    if (p == nullptr || p->GetGroup() != nullptr)
        return false;
    p->GetValue(dwValue);
    return true;
}

void WriteState(CAppParamGroup* pNode, DWORD dwState)
{
    CAppParam* p = pNode != nullptr ? pNode->_GetAt(kStateForDiag) : nullptr;
    if (p != nullptr && p->GetGroup() == nullptr)
        p->SetValue(dwState);
}

// Whether connection number dwId runs; nullopt-like -1 when the id has no bit.
int IsRunning(const BYTE* pbyBitmap, DWORD dwId)
{
    if (dwId < 1 || dwId > DIAG_BITMAP_SIZE * 8)
        return -1;
    const DWORD dwBit = dwId - 1;
    // Ids 1 and up map to bits 0 and up, lowest bit first in each byte: id 10 is bit 9, which is
    // bit 1 of byte 1.
    return (pbyBitmap[dwBit / 8] >> (dwBit % 8)) & 1;
}

bool IsDiagnosedNode(const CString& strAlias)
{
    return strAlias == ALIAS_EQUIPMENT_PROFILE_EIP || strAlias == kLocalSlaveProfile;
}

template <class F>
void ForEachChildGroup(CAppParamGroup* pGroup, F f)
{
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* p = pGroup->GetNextPtr(pos);
        if (p != nullptr && p->GetGroup() != nullptr)
            f(p->GetGroup());
    }
}

} // namespace

void GetConnectionsDiagState(CAppParamGroup* pGroup, DWORD& dwState, const BYTE* pbyBitmap, BOOL bModule)
{
    // Every early return below leaves 0, replacing any value the caller had set.
    dwState = 0;
    if (pGroup == nullptr || pbyBitmap == nullptr)
        return;
    CAppParamGroup* pOwner = pGroup;
    if (bModule) {
        CString strFile;
        // A module needs a non-empty INF file name before its connections are looked at.
        CAppParam* pFile = pGroup->_GetAt(KEY_INF_FILE_NAME);
        if (pFile == nullptr)
            return;
        pFile->GetValue(strFile);
        if (strFile.IsEmpty())
            return;
        DWORD dwEdsType = EN_EDS_TYPE_ETHERNETIP;
        ReadValue(pGroup, KEY_EDS_TYPE, dwEdsType);
        // For EN_EDS_TYPE_MODULE the module itself owns the configured connections; a type that is
        // neither this nor EtherNet/IP leaves the state at 0.
        if (dwEdsType == EN_EDS_TYPE_ETHERNETIP) {
            // The device two levels up: module, chassis-module group, device.
            CAppParamGroup* pRack = pGroup->GetParent();
            pOwner = pRack != nullptr ? pRack->GetParent() : nullptr;
        } else if (dwEdsType != EN_EDS_TYPE_MODULE)
            return;
    }
    CAppParamGroup* pConfigured = ChildGroup(pOwner, KEY_CONFIGURED_CONN);
    if (pConfigured == nullptr)
        return;
    bool bFailed = false;
    POSITION pos = pConfigured->GetStartPosition();
    while (pos != nullptr) {
        auto* pConnection = dynamic_cast<CUserParamConnection*>(pConfigured->GetNextPtr(pos));
        if (pConnection == nullptr)
            continue;
        // Rack-optimized connections give 3 for modules and devices alike, without reading the
        // bitmap.
        if (pConnection->GetRackOptimization() == CUserParamConnection::RACK_OPT_MODULE)
            dwState = 3;
        else {
            // An id without a bit (never saved, or beyond the module's 128) is neither running nor failing.
            const int nRunning = IsRunning(pbyBitmap, pConnection->GetConnectionID());
            if (nRunning < 0)
                continue;
            if (nRunning)
                dwState = bModule ? 1 : 2;
            else {
                dwState = bModule ? 2 : 3;
                bFailed = true;
            }
        }
        // Each image gets that connection's own state, while dwState ends as the last connection's
        // state unless any of them failed.
        ShowConnectionDiagImage(pConnection, dwState, bModule);
    }
    // One failure decides the result: a module's connections 1 and 2 with bitmap byte 0 at 0x01 go
    // 1 then 2, and 2 is returned even if a running connection follows.
    if (bFailed)
        dwState = bModule ? 2 : 3;
}

void GetLocalSlaveDiagState(CAppParamGroup* pSlave, DWORD& dwState, const BYTE* pbyBitmap)
{
    DWORD dwConnId = 0;
    // A missing bitmap or KEY_GEN_CONN_ID leaves dwState at the caller's value.
    if (pbyBitmap == nullptr || !ReadValue(pSlave, KEY_GEN_CONN_ID, dwConnId))
        return;
    // GEN_CONN_ID counts from 0; 0xFFFF until the first save.
    const int nRunning = dwConnId < DIAG_BITMAP_SIZE * 8 ? IsRunning(pbyBitmap, dwConnId + 1) : -1;
    // An id outside the bitmap also leaves it; otherwise id 0 reads bit 0, giving 2 when set and 3
    // when clear.
    if (nRunning >= 0)
        dwState = nRunning ? 2 : 3;
}

void ResetDiagStates(CAppParamGroup* pConfigRoot)
{
    if (pConfigRoot == nullptr)
        return;
    ForEachChildGroup(pConfigRoot, [](CAppParamGroup* pNode) {
        if (!IsDiagnosedNode(pNode->GetAlias()))
            return;
        // Each diagnosed top-level node is set to 1 and each module of its rack to 0, whatever the
        // equipment state.
        WriteState(pNode, 1);
        if (CAppParamGroup* pRack = GetRackGroup(pNode))
            ForEachChildGroup(pRack, [](CAppParamGroup* pModule) { WriteState(pModule, 0); });
    });
}

void EvaluateDiagStates(CAppParamGroup* pConfigRoot, const BYTE* pbyBitmap)
{
    if (pConfigRoot == nullptr)
        return;
    ForEachChildGroup(pConfigRoot, [pbyBitmap](CAppParamGroup* pNode) {
        const CString strAlias = pNode->GetAlias();
        if (!IsDiagnosedNode(strAlias))
            return;
        DWORD dwEquipmentState = 0;
        ReadValue(pNode, KEY_EQUIPMENT_STATE, dwEquipmentState);
        // Only an equipment state of exactly 1 lets connections be evaluated; a missing key reads
        // as 0.
        const bool bActive = dwEquipmentState == 1;
        DWORD dwDeviceState = 1;
        if (CAppParamGroup* pRack = GetRackGroup(pNode)) {
            ForEachChildGroup(pRack, [&](CAppParamGroup* pModule) {
                DWORD dwModuleState = 0;
                if (pbyBitmap != nullptr && bActive)
                    GetConnectionsDiagState(pModule, dwModuleState, pbyBitmap, TRUE);
                // A failed module (2) makes the device 3 for good; 1 or 3 makes it 2 unless it is
                // already 3; 0 leaves it. Modules at 1, 2, 3 give 2, 3, 3.
                if (dwModuleState == 2)
                    dwDeviceState = 3;
                else if ((dwModuleState == 1 || dwModuleState == 3) && dwDeviceState != 3)
                    dwDeviceState = 2;
                WriteState(pModule, dwModuleState);
            });
        } else if (bActive && pbyBitmap != nullptr) {
            if (strAlias == kLocalSlaveProfile)
                GetLocalSlaveDiagState(pNode, dwDeviceState, pbyBitmap);
            else
                GetConnectionsDiagState(pNode, dwDeviceState, pbyBitmap, FALSE);
        }
        // Equipment state 0 forces 0; any other value writes the device state, which stays 1 when
        // the node is not active.
        WriteState(pNode, dwEquipmentState == 0 ? 0 : dwDeviceState);
    });
}
