// Building the image of a full channel: as many devices and connections as one set of block
// files can hold.
#include "dravo/Dravo.h"

#include "ChannelFixture.h"
#include "tarvic/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

// 215 remote devices on stations 1 to 215, 460 connections and 8 local-slave assemblies make up
// the channel that both benchmarks build from.
constexpr int kRemoteDevices = 215;
constexpr int kConnections = 460;
constexpr int kAssemblies = 8;

// Writes the fixture's block files into one temporary directory on the first call only, because
// the static lambda runs once per process. Both benchmarks share the same files, and a failed
// write is reported on every call.
const CTempDir& FullChannel()
{
    static CTempDir s_dir;
    static bool s_bWritten = [] {
        CChannelFixture fixture;
        fixture.AddLocalSlave(0);
        for (int i = 1; i <= kRemoteDevices; ++i) {
            fixture.AddRemoteDevice(static_cast<BYTE>(i), {10, 0, BYTE(i >> 8), BYTE(i)}, {0x20, 0x02, 0x24, 0x01});
            fixture.AddDhcpEntry(static_cast<BYTE>(i));
        }
        for (int k = 0; k < kConnections; ++k) {
            // Stations cycle through 1 to 215, so k = 215 lands on station 1 again. The 460
            // connections give stations 1 to 30 three connections each and the rest two. Input and
            // output offsets step by 4, so k = 459 sits at 1836.
            WORD wStation = static_cast<WORD>(1 + k % kRemoteDevices);
            fixture.AddConnection(wStation, static_cast<WORD>(k + 1), {0x20, 0x04, 0x24, 0x65, 0x2C, 0x66, 0x2C, 0x64},
                                  {}, "C", {}, 4, static_cast<WORD>(4 * k), 4, static_cast<WORD>(4 * k));
        }
        // Types run 1 + a % 4, so types 1 to 4 each appear twice, on instances 100 to 107.
        for (int a = 0; a < kAssemblies; ++a)
            fixture.AddAssembly(static_cast<WORD>(100 + a), static_cast<WORD>(1 + a % 4), 8, 0, 1, 1);
        return fixture.Write(s_dir.Path().string());
    }();
    if (!s_bWritten)
        std::fprintf(stderr, "the full channel's block files could not be written\n");
    return s_dir;
}

void BM_CreateConfFileFullChannel(benchmark::State& state)
{
    const CTempDir& dir = FullChannel();
    const std::string strFolder = dir.Path().string() + "/";
    DWORD dwError = 0;
    for (auto _ : state) {
        BOOL bOk = EIP_CreateConfFile(strFolder.c_str(), "Dravo.BIN", &dwError, 1, 0);
        benchmark::DoNotOptimize(bOk);
        if (!bOk) {
            state.SkipWithError("EIP_CreateConfFile failed");
            break;
        }
    }
    // Taken after the timed loop, from the image that the last iteration left in the folder.
    state.counters["image_bytes"] = static_cast<double>(CTempDir::Read(dir.File("Dravo.BIN")).size());
}
BENCHMARK(BM_CreateConfFileFullChannel)->Unit(benchmark::kMicrosecond);

void BM_ReadHeaderFromConfFile(benchmark::State& state)
{
    const CTempDir& dir = FullChannel();
    DWORD dwError = 0;
    // The image is built once, untimed, so the loop measures only the header read.
    EIP_CreateConfFile((dir.Path().string() + "/").c_str(), "Dravo.BIN", &dwError, 1, 0);
    const std::string strImage = dir.File("Dravo.BIN");
    DWORD dwCrc = 0;
    WORD wVersion = 0;
    for (auto _ : state) {
        ReadHeaderFromConfFile(strImage.c_str(), &dwCrc, &wVersion);
        benchmark::DoNotOptimize(dwCrc);
    }
}
BENCHMARK(BM_ReadHeaderFromConfFile)->Unit(benchmark::kMicrosecond);

}  // namespace
