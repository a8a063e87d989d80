// The diagnostic polling of the channel: the timer, the real seam of the tick
// and the rack-optimised modules of a device.
#include "user/DiagPolling.h"

#include "user/DiagStates.h"
#include "user/DriverAccess.h"
#include "user/OnlineResource.h"
#include "user/RackOptimizedModules.h"
#include "user/UserRules.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "dravo/Dravo.h"

#include "vantor/AppParamGroup.h"

#include "platform/MessageBox.h"
#include "platform/ui/TreeCtrl.h"

#include <cstring>
#include <vector>

namespace {

CTreeCtrl* ChannelTree()
{
    CBaseLnkConfig* pLink = GetUserConfigLink();
    CTreeCtrl* pTree = pLink != nullptr ? pLink->GetTreeCtrl() : nullptr;
    return pTree != nullptr && pTree->IsWindow() ? pTree : nullptr;
}

CDriverDiagSeam& Seam()
{
    // Built on first use and then shared by every tick, so each RunDiagTick call gets the same
    // seam object.
    static CDriverDiagSeam s_seam;
    return s_seam;
}

// The item of the tree whose value is the handle; the handle itself is never
// dereferenced, so a stale or made-up number finds nothing.
HTREEITEM FindItem(CTreeCtrl* pTree, DWORD_PTR hEquip)
{
    // Walks the whole tree depth first with an explicit stack instead of recursion. The roots are
    // pushed first, and each popped item pushes its children, so every item is compared once and
    // the first match ends the search.
    std::vector<HTREEITEM> stack;
    for (HTREEITEM h = pTree->GetRootItem(); h != nullptr; h = pTree->GetNextSiblingItem(h))
        stack.push_back(h);
    while (!stack.empty()) {
        HTREEITEM hItem = stack.back();
        stack.pop_back();
        if (reinterpret_cast<DWORD_PTR>(hItem) == hEquip)
            return hItem;
        for (HTREEITEM h = pTree->GetChildItem(hItem); h != nullptr; h = pTree->GetNextSiblingItem(h))
            stack.push_back(h);
    }
    return nullptr;
}

} // namespace

// Mode 1 starts polling, setting both flags before the timer exists so the first tick sees the
// first-tick state. Any other mode stops polling, and does nothing when polling is already off.
// Returns FALSE only when there is no tree to hold the timer.
BOOL SetDiagMode(int nMode)
{
    CTreeCtrl* pTree = ChannelTree();
    if (pTree == nullptr)
        return FALSE;
    if (nMode == 1) {
        g_bDiagMode = TRUE;
        g_bDiagFirstTick = TRUE;
        pTree->SetTimer(DIAG_TIMER_ID, DIAG_TIMER_PERIOD_MS, DiagTimerProc);
        return TRUE;
    }
    if (!g_bDiagMode)
        return TRUE;
    // Stops the timer first, then clears the diagnostic states under the root and redraws the tree
    // so the cleared states show.
    pTree->KillTimer(DIAG_TIMER_ID);
    ResetDiagStates(GetConfigRoot());
    RedrawConfigTree();
    g_bDiagMode = FALSE;
    if (PFN_CONFIG_SET_ONLINE_STATE pfn = GetOnlineStateCallback())
        pfn(2, 0, 0);
    return TRUE;
}

void DiagTimerProc(HWND, UINT, UINT_PTR nIDEvent, DWORD)
{
    if (nIDEvent != DIAG_TIMER_ID)
        return;
    // Kept so the handler below can restore the busy flag if RunDiagTick throws before the
    // exception is passed on.
    const BOOL bWasBusy = g_bDiagBusy;
    try {
        RunDiagTick(Seam(), GetConfigRoot());
    } catch (...) {
        // A failed tick must not leave the polling blocked for good.
        g_bDiagBusy = bWasBusy;
        throw;
    }
}

void RedrawConfigTree()
{
    CTreeCtrl* pTree = ChannelTree();
    if (pTree == nullptr || GetConfigRoot() == nullptr)
        return;
    pTree->RedrawWindow();
}

// Same stop sequence as SetDiagMode with a mode other than 1, with three differences. It also
// clears the first-tick flag, still resets and redraws when the tree is gone, and calls no
// online-state callback.
void EndDiagAtClose()
{
    if (!g_bDiagMode)
        return;
    if (CTreeCtrl* pTree = ChannelTree())
        pTree->KillTimer(DIAG_TIMER_ID);
    ResetDiagStates(GetConfigRoot());
    RedrawConfigTree();
    g_bDiagMode = FALSE;
    g_bDiagFirstTick = FALSE;
}

BOOL GetRackOptimizedModules(const char* pszEquipmentKey, CTagPtrList* pModules, int* pnFlag)
{
    // Zeroed first so every early FALSE return still leaves the caller a defined flag.
    if (pnFlag != nullptr)
        *pnFlag = 0;
    // "hEquip " and the digits of a pointer-sized number fit well within this.
    constexpr size_t kMaxText = 64;
    DWORD_PTR hEquip = 0;
    // strnlen caps the measured length at kMaxText, so ParseEquipHandle is given at most 64
    // characters even for an overlong key.
    if (pszEquipmentKey == nullptr ||
        !ParseEquipHandle(pszEquipmentKey, static_cast<int>(strnlen(pszEquipmentKey, kMaxText)), hEquip))
        return FALSE;
    // Each step can yield null: no tree, no item with that handle, no node param, or a node
    // without a group. Any of these ends in FALSE.
    CTreeCtrl* pTree = ChannelTree();
    HTREEITEM hItem = pTree != nullptr ? FindItem(pTree, hEquip) : nullptr;
    CAppParam* pNode = hItem != nullptr ? GetUserConfigLink()->GetNodeParam(hItem) : nullptr;
    CAppParamGroup* pDevice = pNode != nullptr ? pNode->GetGroup() : nullptr;
    if (pDevice == nullptr)
        return FALSE;
    std::vector<ST_RO_MODULE> aModules;
    int nFlag = 0;
    const BOOL bFound = CollectRackOptimizedModules(pDevice, aModules, nFlag);
    if (pnFlag != nullptr)
        *pnFlag = nFlag;
    // Entries are copied even when bFound is FALSE; each one is allocated here and appended to the
    // caller's list.
    if (pModules != nullptr)
        for (const ST_RO_MODULE& module : aModules) {
            auto* pEntry = new CTagROModule;
            pEntry->m_strName = module.strName;
            pEntry->m_nSlotSize = module.nSlotSize;
            pEntry->m_nSlot = module.nSlot;
            pModules->AddTail(pEntry);
        }
    return bFound;
}

BOOL CDriverDiagSeam::IsExplicitWorkerRunning()
{
    return g_bOnlineActionThreadRunning.load();
}

BOOL CDriverDiagSeam::GetModuleAddress(DWORD& dwAdrIP)
{
    CAppParamGroup* pRoot = GetConfigRoot();
    CAppParam* pAddress = pRoot != nullptr ? pRoot->_GetAt("TCPIP\\GEN_IPADDR") : nullptr;
    // A node that has a group is not a value node, so it cannot hold the address bytes; fewer than
    // four data bytes also fails.
    if (pAddress == nullptr || pAddress->GetGroup() != nullptr)
        return FALSE;
    CByteArray arrAddress;
    pAddress->GetData(arrAddress);
    if (arrAddress.GetSize() < 4)
        return FALSE;
    dwAdrIP = DriverAddress(arrAddress.GetData());
    return TRUE;
}

BOOL CDriverDiagSeam::GetIdentity(DWORD dwAdrIP, ST_DIAG_IDENTITY& stIdentity)
{
    DWORD dwStatus = 0;
    // The status out value is discarded; only the call's BOOL result reaches the caller.
    return GetDriverAccess().DiagGetIdentity(dwAdrIP, &stIdentity, &dwStatus);
}

BOOL CDriverDiagSeam::GetModuleInfo(DWORD dwAdrIP, ST_DIAG_MODULE_INFO& stInfo)
{
    DWORD dwStatus = 0;
    return GetDriverAccess().DiagGetModuleInfo(dwAdrIP, &stInfo, &dwStatus);
}

BOOL CDriverDiagSeam::ReadImageHeader(DWORD& dwCrc, WORD& wVersion)
{
    CString strPath;
    GetBinaryConfigFilePath(strPath);
    // The reader leaves both values all ones when it cannot read the header.
    dwCrc = 0xFFFFFFFF;
    wVersion = 0xFFFF;
    ReadHeaderFromConfFile(strPath.GetString(), &dwCrc, &wVersion);
    return dwCrc != 0xFFFFFFFF || wVersion != 0xFFFF;
}

DWORD CDriverDiagSeam::GetNoTestFlag()
{
    return ::GetNoTestFlag();
}

WORD CDriverDiagSeam::GetVendorId()
{
    return GetModuleVendorId();
}

WORD CDriverDiagSeam::GetProductCode()
{
    return GetModuleProductCode();
}

void CDriverDiagSeam::ShowBox(UINT nId)
{
    // The text is kept in g_strMessage, shown in a modal error box, then written to the output
    // with level 0; WriteNoTest only writes, with level 2.
    g_strMessage = LoadResourceString(nId);
    AfxMessageBox(g_strMessage, MB_OK | MB_ICONERROR);
    WriteOutput(g_strMessage, 0);
}

void CDriverDiagSeam::WriteNoTest()
{
    g_strMessage = LoadResourceString(IDS_DIAG_NO_TEST);
    WriteOutput(g_strMessage, 2);
}

void CDriverDiagSeam::StopPolling()
{
    // Runs the full stop sequence of SetDiagMode when polling is on: timer killed, states reset,
    // tree redrawn, callback notified.
    SetDiagMode(0);
}

void CDriverDiagSeam::RedrawTree()
{
    RedrawConfigTree();
}

void CDriverDiagSeam::OnlineState(int nState, int nModuleState, int nDiagMode)
{
    // Forwards only when a callback is registered; the ints are cast to DWORD, so a negative value
    // arrives as a large unsigned number.
    if (PFN_CONFIG_SET_ONLINE_STATE pfn = GetOnlineStateCallback())
        pfn(static_cast<DWORD>(nState), static_cast<DWORD>(nModuleState), static_cast<DWORD>(nDiagMode));
}
