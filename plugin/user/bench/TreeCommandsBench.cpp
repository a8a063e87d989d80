// The tree commands on a full channel: the import of 128 detected devices
// (every one built, filled and pasted without a sheet), twenty availability
// queries for one device, and the rebuild of a 32-slot chassis's items.
#define TREE_COMMANDS_MAIN
#include "TreeCommandsFixture.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The test fixture driven by hand.
class CBenchCommands : public TreeCommandsTest
{
public:
    // The fixture's own test body does nothing; each benchmark builds the fixture as a plain
    // object and brackets its timed loop with Open and Close, which run the fixture's set-up and
    // tear-down.
    void TestBody() override {}
    void Open() { SetUp(); }
    void Close() { TearDown(); }
    using TreeCommandsTest::AddDetected;
    using TreeCommandsTest::AddDevice;
    using TreeCommandsTest::AddRack;
    using TreeCommandsTest::Query;
    using TreeCommandsTest::Root;
    using TreeCommandsTest::RunNet;
    using TreeCommandsTest::Select;
};

void BM_ImportNetworkOf128Devices(benchmark::State& state)
{
    CBenchCommands commands;
    commands.Open();
    g_nModelMaxNumber = 255;
    // The channel takes 128 devices.
    auto* pChannel = commands.Root()->SetAt("CHANNEL", new CAppParamGroup("Channel"));
    auto* pGeneral = pChannel->SetAt("GEN_GROUP_GENERAL", new CAppParamGroup("General"));
    pGeneral->SetAt("GEN_MAX_NUMBER_DEVICE", new CAppParamNumeric("Max"))->SetValue(static_cast<ULONG>(128));
    // The count is taken after the channel group is added, so that group is included; if the root
    // then holds 1 item, each import must leave exactly 129.
    const UINT nExpected = commands.Root()->GetCount() + 128;
    for (int i = 0; i < 128; ++i) {
        const std::string strKey = "NET_EQUIP_" + std::to_string(i);
        // The third octet is 1 + i / 200 and the fourth 1 + i % 200, so all 128 addresses fall in
        // 192.168.1.x; for i = 127 that is 192.168.1.128.
        commands.AddDetected(strKey.c_str(), strKey.c_str(), "a.eds",
                             {192, 168, static_cast<BYTE>(1 + i / 200), static_cast<BYTE>(1 + i % 200)});
    }
    for (auto _ : state) {
        // The detected list is filled once before the loop, so a repeated import must leave the
        // root at the same size, or the run is marked failed.
        if (!commands.RunNet(ID_CMD_IMPORT, nullptr) || commands.Root()->GetCount() != nExpected)
            state.SkipWithError("the import did not give 128 devices");
    }
    // kIsRate divides the device total by the elapsed time, giving devices imported per second.
    state.counters["devices/s"] = benchmark::Counter(static_cast<double>(state.iterations() * 128),
                                                     benchmark::Counter::kIsRate);
    commands.Close();
}
BENCHMARK(BM_ImportNetworkOf128Devices)->Unit(benchmark::kMillisecond);

void BM_TwentyQueriesThousandTimes(benchmark::State& state)
{
    CBenchCommands commands;
    commands.Open();
    commands.AddDevice("DEV", 1);
    commands.Select("DEV");
    // Query cycles through these five ids with q % 5, so each round asks every id four times.
    const UINT ids[] = {ID_CMD_DELETE, ID_CMD_COPY, ID_CMD_DUPLICATE, ID_CMD_ADD_MODULE, ID_CMD_OPTION};
    for (auto _ : state) {
        BOOL bAny = FALSE;
        for (int n = 0; n < 1000; ++n)
            for (int q = 0; q < 20; ++q)
                bAny |= commands.Query(ids[q % 5]);
        benchmark::DoNotOptimize(bAny);
    }
    // 1000 rounds of 20 queries give 20000 queries per iteration.
    state.counters["queries/s"] = benchmark::Counter(static_cast<double>(state.iterations() * 20000),
                                                     benchmark::Counter::kIsRate);
    commands.Close();
}
BENCHMARK(BM_TwentyQueriesThousandTimes)->Unit(benchmark::kMillisecond);

void BM_UpdateChassisOf32Slots(benchmark::State& state)
{
    CBenchCommands commands;
    commands.Open();
    CAppParamGroup* pDevice = commands.AddDevice("DEV", 1);
    // The 32 slots are listed in descending order, 31 down to 0.
    std::initializer_list<int> anSlots = {31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16,
                                        15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1,  0};
    commands.AddRack(pDevice, anSlots, 32);
    GetUserConfigLink()->OnUserActive();
    for (auto _ : state) {
        HTREEITEM hChassis = nullptr;
        UpdateChassisModuleLabels(pDevice, hChassis);
        benchmark::DoNotOptimize(hChassis);
    }
    commands.Close();
}
BENCHMARK(BM_UpdateChassisOf32Slots)->Unit(benchmark::kMicrosecond);

} // namespace
