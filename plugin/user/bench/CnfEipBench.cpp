// The block files of a large EtherNet/IP channel: 128 remote devices with DHCP
// entries, a local slave and 460 connections (KEYING 4, 4-byte paths, one-character
// names), written by the device rule, then imaged by the configuration builder.
#include "EipRuleFixture.h"

#include "dravo/Dravo.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

// Drives the rule fixture by hand, outside a test runner: Open must come before Save or MakeImage,
// and Close releases what Open set up.
class CLargeChannel : public EipRuleTest
{
public:
    // The empty body only makes the abstract test base instantiable; no test runs through it.
    void TestBody() override {}
    void Open()
    {
        SetUp();
        int nConnections = 0;
        for (int nDevice = 0; nDevice < 128; ++nDevice) {
            CAppParamGroup* pDevice = AddRemote(CheckedFormat("EQUIPMENT_%d", nDevice), nDevice + 2,
                {10, 0, static_cast<BYTE>(nDevice / 200), static_cast<BYTE>(nDevice % 200 + 1)});
            AddNumber(pDevice, "NET_ENABLE_DHCP", 1);
            AddNumber(pDevice, "NET_DHCP_TYPE", 2);
            // Only the first 76 devices get a fourth connection, which brings the channel to the
            // 460 connections that the counter reports.
            const int nCount = nDevice < 76 ? 4 : 3;  // 76 x 4 + 52 x 3 = 460
            for (int i = 0; i < nCount; ++i) {
                ST_CONN c;
                // pszName points into strName's buffer, so strName must stay alive until
                // AddConnection has returned; it lives to the end of the loop body. The names run
                // 'a' to 'd'.
                const CString strName = CString(static_cast<char>('a' + i));
                c.pszName = strName.GetString();
                c.pszPath = "20 04 24 01";
                c.nInput = 4;
                c.nOutput = 2;
                AddConnection(pDevice, CheckedFormat("DISPLAY_CONN%d", i), c);
                ++nConnections;
            }
        }
        AddLocalSlave("SLAVE_EIP_1", 1);
        // The count comes from the loops rather than a constant, so the reported counter follows
        // any change to them.
        m_nConnections = nConnections;
    }
    void Close() { TearDown(); }
    BOOL Save() { return Build(); }
    DWORD MakeImage()
    {
        // The nonzero preset means a call that never writes the error makes MakeImage report a
        // refusal.
        DWORD dwError = 99;
        // The image is written into the folder that holds CNFMAST.001, given with a trailing
        // slash.
        EIP_CreateConfFile((std::filesystem::path(File("CNFMAST.001")).parent_path().string() + "/").c_str(),
            "Dravo.BIN", &dwError, 1, 0);
        return dwError;
    }
    int m_nConnections = 0;
};

double PeakMemoryMiB()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MiB; it is the process peak,
    // not the peak of this benchmark alone.
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_SaveLargeChannel(benchmark::State& state)
{
    CLargeChannel channel;
    channel.Open();
    for (auto _ : state) {
        if (!channel.Save())
            state.SkipWithError("save failed");
    }
    state.counters["connections"] = channel.m_nConnections;
    state.counters["peak_MiB"] = PeakMemoryMiB();
    channel.Close();
}
BENCHMARK(BM_SaveLargeChannel)->Unit(benchmark::kMillisecond);

void BM_ImageLargeChannel(benchmark::State& state)
{
    CLargeChannel channel;
    channel.Open();
    // The block files are saved once, untimed, because the image is built from them; only imaging
    // is measured.
    if (!channel.Save())
        state.SkipWithError("save failed");
    for (auto _ : state) {
        if (channel.MakeImage() != 0)
            state.SkipWithError("image refused");
    }
    state.counters["peak_MiB"] = PeakMemoryMiB();
    channel.Close();
}
BENCHMARK(BM_ImageLargeChannel)->Unit(benchmark::kMillisecond);

} // namespace
