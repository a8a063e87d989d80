// Round trips of Get_Attribute_Single through DynDevice_SendReceive to the test responder across
// the namespace pair, unconnected and connected, and the time of a detection pass.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include <nethra/Nethra.h>

#include "NetLab.h"

using namespace nethra::test;

namespace {

// Holds the one lab shared by all benchmarks in this process, and whether its setup succeeded.
struct ST_BENCH_LAB {
    std::unique_ptr<CNetLab> pLab;
    bool bOk = false;
};

ST_BENCH_LAB& Lab()
{
    // Built on the first call only; a failed setup is kept, so every later benchmark skips as
    // well.
    static ST_BENCH_LAB s_lab = [] {
        ST_BENCH_LAB lab;
        lab.pLab = std::make_unique<CNetLab>();
        DWORD dwStatus = 0;
        // Short-circuits: the responder starts only in a working lab, and Interface_Init runs only
        // after the responder listens.
        lab.bOk = lab.pLab->Ok() && lab.pLab->StartResponder() && Interface_Init(0, 5000, &dwStatus) == 1;
        return lab;
    }();
    return s_lab;
}

void RoundTrips(benchmark::State& state, DWORD dwKind)
{
    if (!Lab().bOk) {
        state.SkipWithError("no namespace lab");
        return;
    }
    BYTE bySlot = 0;
    DWORD dwStatus = 0, dwExt = 0;
    DynDevice_Hold(kPeerIp, &bySlot, &dwStatus);
    // The same request as kGetProductName except the last byte: attribute 1 instead of 7.
    const BYTE abyRequest[] = {0x0E, 0x03, 0x20, 0x01, 0x24, 0x01, 0x30, 0x01};
    BYTE abyReply[512];
    WORD wReply = 0;
    // The first request opens the link (and the connection).
    DynDevice_SendReceive(bySlot, dwKind, sizeof abyRequest, abyRequest, &wReply, abyReply, &dwStatus, &dwExt);
    // The timed loop starts after that first request, so opening the link is not measured.
    for (auto _ : state) {
        if (!DynDevice_SendReceive(bySlot, dwKind, sizeof abyRequest, abyRequest, &wReply, abyReply, &dwStatus,
                                   &dwExt)) {
            state.SkipWithError("request failed");
            break;
        }
    }
    // As a rate, the iteration count is divided by the measured time, giving round trips per
    // second.
    state.counters["round_trips_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                             benchmark::Counter::kIsRate);
    DynDevice_Free(bySlot, &dwStatus);
}

void BM_UnconnectedGetAttributeSingle(benchmark::State& state)
{
    // Kind 0 gives the unconnected round trip, kind 1 (below) the connected one.
    RoundTrips(state, 0);
}
void BM_ConnectedGetAttributeSingle(benchmark::State& state)
{
    RoundTrips(state, 1);
}

// From the broadcast to the first station record.
void BM_DetectionPass(benchmark::State& state)
{
    if (!Lab().bOk) {
        state.SkipWithError("no namespace lab");
        return;
    }
    for (auto _ : state) {
        NetWork_StartDetection();
        ST_NETWORK_STATION st;
        WORD wSize = sizeof st;
        DWORD dwStatus = 0;
        // Polls every 100 µs until the detection pass yields its first station.
        while (!NetWork_GetStation(&wSize, &st, &dwStatus))
            std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
}

} // namespace

// Real time is measured because the work is mostly waiting on the peer's network namespace.
BENCHMARK(BM_UnconnectedGetAttributeSingle)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_ConnectedGetAttributeSingle)->UseRealTime()->MinTime(3.0);
BENCHMARK(BM_DetectionPass)->UseRealTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);
