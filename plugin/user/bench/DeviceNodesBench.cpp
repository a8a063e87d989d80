// Device nodes over the two link windows: the load and release of a device
// with a 32-slot rack of distinct modules, and 500 configured connections
// with their display groups and items.
#include "DeviceNodesFixture.h"

#include "edscore/UserParamConnection.h"

#include <benchmark/benchmark.h>

namespace {

constexpr DWORD kSlots = 32;
constexpr int kConnections = 500;

// Counts each InsertItem call instead of recording the item, and always reports success with 0.
class CCountingItems : public CRecordingTags
{
public:
    int InsertItem(CTagItem*, const char*) override
    {
        ++m_nItems;
        return 0;
    }
    // Accumulates over every iteration; it is divided by the iteration count when it is reported.
    long m_nItems = 0;
};

// The test fixture driven by hand: its windows, library folder and templates.
class CBenchNodes : public DeviceNodesTest
{
public:
    void TestBody() override {}
    void Open() { SetUp(); }
    void Close() { TearDown(); }
    using DeviceNodesTest::AddDevice;
    using DeviceNodesTest::WriteEds;
    CAppParamGroup* Root() const { return m_pConfigRoot; }
};

void BM_LoadReleaseRackOf32Modules(benchmark::State& state)
{
    CBenchNodes nodes;
    nodes.Open();
    // The EDS file must exist before AddDevice names it and LoadEquipmentEds reads it.
    nodes.WriteEds(kRackAdapterFile, AdapterEds());
    CAppParamGroup* pDevice = nodes.AddDevice(kRackAdapterFile);
    if (LoadEquipmentEds(pDevice) != 1) {
        state.SkipWithError("the adapter does not load");
        nodes.Close();
        return;
    }
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    for (DWORD i = 0; i < kSlots; ++i) {
        char szFile[32];
        // Each slot gets its own module code: slot 0 writes 00F3000701000101.eds, and slot 31
        // (0x11F) writes 00F30007011F0101.eds. Twenty characters plus the terminator fit in the
        // 32-byte buffer.
        std::snprintf(szFile, sizeof(szFile), "00F30007%04X0101.eds", static_cast<unsigned>(0x100 + i));
        nodes.WriteEds(szFile, ModuleEds(0x100 + i));
        // The module's EDS is written just before it is placed, so the file is there when the rack
        // is loaded.
        AddModuleToChassis("Module", szFile, i, pRack);
    }
    // The modules are released once the rack is built, so every timed iteration starts from a
    // released device and loads all 32 modules again.
    ReleaseEquipmentEds(pDevice, 0);
    for (auto _ : state) {
        if (LoadEquipmentEds(pDevice) != 1)
            state.SkipWithError("a module does not load");
        ReleaseEquipmentEds(pDevice, 0);
    }
    // One iteration loads 32 modules, so the rate is iterations × 32 per second.
    state.counters["modules/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kSlots),
        benchmark::Counter::kIsRate);
    nodes.Close();
}
BENCHMARK(BM_LoadReleaseRackOf32Modules)->Unit(benchmark::kMillisecond);

void BM_ConfigureDisplayAndItems500Connections(benchmark::State& state)
{
    CBenchNodes nodes;
    nodes.Open();
    CCountingItems items;
    // Every item that GenerateItems inserts goes to the counter.
    SetTagConsoleInterface(&items);
    // Its input assembly holds a parameter, so every connection makes an item.
    std::string strEds = DeviceEds(73);
    // Only the first 4 characters, "32,1", are replaced, which turns "32,1;\n Assem150" into
    // "32,Param1;\n Assem150". If the text is not found, the EDS is written unchanged and the item
    // count shows it.
    const size_t nMember = strEds.find("32,1;\n Assem150");
    if (nMember != std::string::npos)
        strEds.replace(nMember, 4, "32,Param1");
    nodes.WriteEds("00F3000C00490101.eds", strEds);
    CAppParamGroup* pDevice = nodes.AddDevice("00F3000C00490101.eds");
    if (LoadEquipmentEds(pDevice) != 1) {
        state.SkipWithError("the device does not load");
        nodes.Close();
        return;
    }
    // dynamic_cast gives null if the node under that path is not a CUserParamConnection.
    auto* pEds = dynamic_cast<CUserParamConnection*>(pDevice->_GetAt("CONNECTIONMANAGER\\Connection2"));
    for (auto _ : state) {
        // A fresh configured-connection group is set at the start of each iteration, so the 500
        // connections never pile up across iterations.
        auto* pConfigured = pDevice->SetAt(KEY_CONFIGURED_CONN, new CAppParamGroup());
        // The input and output totals accumulate over the 500 connections of one iteration and
        // start again from zero in the next.
        DWORD dwInput = 0;
        DWORD dwOutput = 0;
        for (int i = 0; i < kConnections; ++i) {
            // A missing display group stops this iteration's loop; the skip marks the whole run as
            // failed.
            CAppParamGroup* pDisplay = AddConfiguredConnection(pEds, pDevice, pConfigured, pDevice);
            if (pDisplay == nullptr) {
                state.SkipWithError("no display group");
                break;
            }
            pDisplay->SetValue(KEY_GENERATE_ITEM, static_cast<long>(1));
            FindConfiguredConnection(pDisplay)->GenerateItems(pDisplay, pDevice, pDevice, dwInput, dwOutput);
        }
        // Removing both groups is untimed and empties the device, so the next iteration builds
        // from nothing.
        state.PauseTiming();
        pDevice->RemoveParam(KEY_CONFIGURED_CONN);
        pDevice->RemoveParam(KEY_DISPLAYGRP_CONN);
        state.ResumeTiming();
    }
    state.counters["connections/s"] = benchmark::Counter(static_cast<double>(state.iterations() * kConnections),
        benchmark::Counter::kIsRate);
    // Gives the mean number of items per iteration; with the parameter in the input assembly it
    // should be at least 500.
    state.counters["items/iteration"] = static_cast<double>(items.m_nItems) / static_cast<double>(state.iterations());
    nodes.Close();
}
BENCHMARK(BM_ConfigureDisplayAndItems500Connections)->Unit(benchmark::kMillisecond);

} // namespace
