// The capacity check on a full channel: 128 devices, each with a rack of the
// adapter and one module, 460 connections in all, and a local slave with four
// assemblies; the family's scan settings are read at every check.
#include "user/ToolEIPChannel.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

#include "platform/MessageBox.h"

#include "tarvic/TempDir.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// Each device gets 3 connections and the first 460 - 3 × 128 = 76 devices get a fourth, so the
// channel ends with 76 × 4 + 52 × 3 = 460 connections, under the 512 limit that BuildChannel sets.
constexpr UINT kDevices = 128;
constexpr UINT kConnections = 460;

// Stores one value under pszKey in pGroup. The type of T picks the overload of SetValue, which is
// why callers cast to WORD or BYTE or pass a CString where the width or kind matters.
template <class T>
void Put(CAppParamGroup* pGroup, const char* pszKey, T value)
{
    auto* pParam = new CAppParamValue(pszKey);
    pParam->SetValue(value);
    pGroup->SetAt(pszKey, pParam);
}

// Creates a group whose name and key are both strKey, hangs it under pParent and returns it, so
// calls can nest to build a path such as CHANNEL then GEN_GROUP_GENERAL.
CAppParamGroup* Child(CAppParamGroup* pParent, const std::string& strKey)
{
    auto* pGroup = new CAppParamGroup(strKey.c_str());
    pGroup->SetKey(strKey.c_str());
    pParent->SetAt(strKey.c_str(), pGroup);
    return pGroup;
}

// nIndex counts across the whole channel, so every connection key is unique. It also varies the
// sizes: index 7 gives input 8 + 2 = 10, output 4 + 1 = 5, output mode 4 and RPI 17.
void AddConnection(CAppParamGroup* pNode, UINT nIndex)
{
    CAppParam* pFound = pNode->_GetAt("DISPLAYGRP_CONN");
    // Reuses the node's DISPLAYGRP_CONN group when an earlier call made it, so all of a node's
    // connections share one group instead of each call replacing it.
    CAppParamGroup* pDisplay = pFound != nullptr ? pFound->GetGroup() : Child(pNode, "DISPLAYGRP_CONN");
    CAppParamGroup* pConnection = Child(pDisplay, "DISPLAY_CONN_" + std::to_string(nIndex));
    Put(pConnection, "GEN_INPUT_SIZE", static_cast<WORD>(8 + nIndex % 5));
    Put(pConnection, "GEN_OUTPUT_SIZE", static_cast<WORD>(4 + nIndex % 3));
    Put(pConnection, "GEN_INPUT_MODE", 4u);
    // Every fourth connection (index 0, 4, 8, …) gets output mode 1, the others 4.
    Put(pConnection, "GEN_OUTPUT_MODE", nIndex % 4 == 0 ? 1u : 4u);
    Put(pConnection, "GEN_RPI", 10u + nIndex % 20);
    Put(pConnection, "CONNTYPE", static_cast<BYTE>(1));
}

// The root owns the whole tree; the benchmark hands it to the link as its config root.
CAppParamGroup* BuildChannel()
{
    auto* pRoot = new CAppParamGroup("Channel");
    pRoot->SetKey("SYS_ROOT");
    CAppParamGroup* pGeneral = Child(Child(pRoot, "CHANNEL"), "GEN_GROUP_GENERAL");
    // The current totals start at zero, so any non-zero value read back after the run was written
    // by the check.
    for (const char* psz : {"GEN_CURRENT_PACKETS", "GEN_CURRENT_CONNECTIONS", "GEN_CURRENT_NUMBER_DEVICE",
                            "GEN_INPUT_CURRENT_SIZE", "GEN_OUTPUT_CURRENT_SIZE", "GEN_MODULE_EXC_TIME",
                            "GEN_MINI_SCAN_TIME", "GEN_PLC_SCAN_TIME"})
        Put(pGeneral, psz, 0u);
    // These are the limits the totals are checked against; 128 devices and 460 connections stay
    // inside them.
    Put(pGeneral, "GEN_MAX_CONNECTIONS", 512u);
    Put(pGeneral, "GEN_MAX_PACKETS", 100000u);
    Put(pGeneral, "GEN_MAX_NUMBER_DEVICE", 256u);
    Put(pGeneral, "GEN_INPUT_MAX_SIZE", 16000u);
    Put(pGeneral, "GEN_OUTPUT_MAX_SIZE", 16000u);
    UINT nConnection = 0;
    // Each device is a rack in slot 0 holding an adapter and one module; of its connections,
    // indexes 0 and 1 sit on the device and the rest on the module.
    for (UINT i = 0; i < kDevices; ++i) {
        CAppParamGroup* pDevice = Child(pRoot, "EQUIPMENT_" + std::to_string(i));
        pDevice->SetAlias("EQUIPMENT_PROFILE_EIP");
        Put(pDevice, "EQUIPMENT STATE", static_cast<BYTE>(1));
        Put(pDevice, "INF_FILE_NAME", CString("adapter.eds"));
        CAppParamGroup* pRack = Child(pDevice, "GRP_CHASSISMODULE_0");
        CAppParamGroup* pAdapter = Child(pRack, "GRP_MODULE_0");
        Put(pAdapter, "INF_FILE_NAME", CString("adapter.eds"));
        CAppParamGroup* pModule = Child(pRack, "GRP_MODULE_1");
        Put(pModule, "INF_FILE_NAME", CString("module.eds"));
        // Two connections on the device, the rest (one or two) on its module.
        const UINT nCount = i < kConnections - 3 * kDevices ? 4 : 3;
        for (UINT n = 0; n < nCount; ++n)
            AddConnection(n < 2 ? pDevice : pModule, nConnection++);
    }
    // The local slave has two assemblies of type 1 and two of type 3, each 32 in size.
    CAppParamGroup* pSlave = Child(pRoot, "SLAVE_EIP_0");
    pSlave->SetAlias("SLAVE_EIP");
    Put(pSlave, "EQUIPMENT STATE", static_cast<BYTE>(1));
    for (UINT n = 0; n < 4; ++n) {
        CAppParamGroup* pAssembly = Child(pSlave, "ASSY" + std::to_string(n));
        Put(pAssembly, "LINK_IO_ASSY_TYPE", n < 2 ? 1u : 3u);
        Put(pAssembly, "LINK_IO_ASSY_SIZE", 32u);
    }
    return pRoot;
}

// The timed loop runs only CheckChannelTotals; the tree, the ini file and the handlers are set up
// once before it.
void BM_CheckChannelCapacity(benchmark::State& state)
{
    // tmp has to outlive the loop, because the check reads Corvel_Scan.ini from this folder each
    // time it runs.
    CTempDir tmp;
    CTempDir::WriteText((tmp.Path() / "Corvel_Scan.ini").string(),
                        "[Values]\r\nMargin=15\r\nPPS_0=0-1000\r\nCPU_Free_0=90\r\nPPS_1=1001-100000\r\n"
                        "CPU_Free_1=75\r\n");
    SetIniPath(tmp.Path().string().c_str());
    SetPlcFamilySelector(0);
    SetIoAlignment(2);
    // Any message box the check raises is answered with IDOK at once, so the loop never waits on a
    // dialog; the previous handler is put back at the end.
    const MessageBoxHandler previous = SetMessageBoxHandler([](const CString&, const CString&, UINT) { return IDOK; });
    CBaseLnkConfig* pLink = GetUserConfigLink();
    pLink->SetResources(new CAppResources());
    pLink->SetConfigRoot(BuildChannel());
    for (auto _ : state)
        benchmark::DoNotOptimize(CheckChannelTotals(0));
    // Reads back the totals the check stored in the general group and reports them as counters
    // beside the timing.
    DWORD dwConnections = 0;
    DWORD dwPackets = 0;
    ReadUnsigned(GetConfigRoot(), "CHANNEL\\GEN_GROUP_GENERAL\\GEN_CURRENT_CONNECTIONS", dwConnections);
    ReadUnsigned(GetConfigRoot(), "CHANNEL\\GEN_GROUP_GENERAL\\GEN_CURRENT_PACKETS", dwPackets);
    state.counters["connections"] = dwConnections;
    state.counters["packets_per_s"] = dwPackets;
    // One more untimed check turns a channel over its limits into a benchmark error instead of a
    // plain time.
    if (!CheckChannelTotals(0))
        state.SkipWithError("the channel is over its limits");
    // Clears the link's tree and resources so nothing from this run is left in the shared link.
    pLink->Reset();
    SetMessageBoxHandler(previous);
}
// Reported in microseconds because a single check is short.
BENCHMARK(BM_CheckChannelCapacity)->Unit(benchmark::kMicrosecond);

} // namespace
