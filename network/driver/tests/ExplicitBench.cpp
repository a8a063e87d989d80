// Explicit messages side by side, across the namespace pair, 1,000 of each, with the median and
// the 99th percentile per request (µs):
//   StackAsTarget      the stack's own round trip: Get_Attribute_Single over one session, from the
//                      peer host to the driver's stack
//   ResponderDirect    the same request from this host straight to the test responder (what the
//                      device itself takes)
//   SendReceive/kind   DynDevice_SendReceive to the responder, unconnected (0) and connected (1)
//   TwoThreads         two threads calling DynDevice_SendReceive back to back, each with its slot,
//                      alternating the kinds: per call (a caller that waited for the stack's tick
//                      would take half a tick on average; the release stack takes about 0.1-0.2 ms)
//   HoldFree           DynDevice_Hold + DynDevice_Free pairs (each half reported too)
//   StackOneShot       the stack's own one-shot round trip: from the peer host, a new TCP connection,
//                      RegisterSession, the request, UnRegisterSession, for each request
//   ResponderOneShot   the same from this host to the test responder (what a one-shot costs the device)
//   OneShot            EIP_EMSendReceive (hold, send on a fresh link, free) to the responder
// The second argument 1 runs the same with a second process running the driver in a namespace of
// its own, sharing the stack mutex's lock files with this one.
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nethra/Nethra.h>

#include "Driver.h"
#include "NetLab.h"
#include "PlainClient.h"
#include "SecondDriver.h"

using namespace nethra::test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRequests = 1000;
const BYTE kGetName[] = {0x0E, 0x03, 0x20, 0x01, 0x24, 0x01, 0x30, 0x07};

struct ST_BENCH_LAB {
    std::unique_ptr<CNetLab> pLab;
    CSecondDriver second;
    bool bOk = false;
};

ST_BENCH_LAB& Lab()
{
    static ST_BENCH_LAB s_lab;
    static const bool s_bMade = [] {
        s_lab.pLab = std::make_unique<CNetLab>();
        DWORD dwStatus = 0;
        s_lab.bOk = s_lab.pLab->Ok() && s_lab.pLab->StartResponder() && Interface_Init(0, 5000, &dwStatus) == 1;
        std::printf("tick period %u us\n", static_cast<unsigned>(nethra::kTickPeriodUs));
        return true;
    }();
    (void)s_bMade;
    return s_lab;
}

bool Prepare(benchmark::State& state)
{
    if (!Lab().bOk) {
        state.SkipWithError("no namespace lab");
        return false;
    }
    const bool bSecond = state.range(0) != 0;
    if (bSecond && !Lab().second.Start()) {
        state.SkipWithError("the second driver did not start");
        return false;
    }
    if (!bSecond)
        Lab().second.Stop();
    return true;
}

void Report(benchmark::State& state, std::vector<double>& vecUs, const std::string& strPrefix = "")
{
    if (vecUs.empty())
        return;
    std::sort(vecUs.begin(), vecUs.end());
    state.counters[strPrefix + "median_us"] = vecUs[vecUs.size() / 2];
    state.counters[strPrefix + "p99_us"] = vecUs[std::min(vecUs.size() - 1, vecUs.size() * 99 / 100)];
    state.counters[strPrefix + "max_us"] = vecUs.back();
}

double Since(Clock::time_point t)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - t).count();
}

void PlainRoundTrips(benchmark::State& state, pid_t nsPid, const char* pszAddress)
{
    if (!Prepare(state))
        return;
    CPlainClient client;
    if (!client.Connect(nsPid, pszAddress)) {
        state.SkipWithError("no session");
        return;
    }
    const std::vector<std::uint8_t> vecRequest(kGetName, kGetName + sizeof kGetName);
    std::vector<double> vecUs;
    vecUs.reserve(kRequests);
    for (auto _ : state) {
        const auto t = Clock::now();
        const std::vector<std::uint8_t> vecReply = client.Request(vecRequest);
        vecUs.push_back(Since(t));
        // Reply service 0x8E, general status 0.
        if (vecReply.size() < 4 || vecReply[0] != 0x8E || vecReply[2] != 0) {
            state.SkipWithError("bad reply");
            break;
        }
    }
    Report(state, vecUs);
}

void BM_StackAsTarget(benchmark::State& state)
{
    PlainRoundTrips(state, Lab().pLab ? Lab().pLab->PeerPid() : 0, kLocalAddress);
}

void BM_ResponderDirect(benchmark::State& state)
{
    PlainRoundTrips(state, 0, kPeerAddress);
}

void BM_SendReceive(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    const DWORD dwKind = static_cast<DWORD>(state.range(1));
    BYTE bySlot = 0;
    DWORD dwStatus = 0, dwExt = 0;
    if (!DynDevice_Hold(kPeerIp, &bySlot, &dwStatus)) {
        state.SkipWithError("hold failed");
        return;
    }
    BYTE abyReply[512];
    WORD wReply = 0;
    // The first request opens the link (and the connection).
    DynDevice_SendReceive(bySlot, dwKind, sizeof kGetName, kGetName, &wReply, abyReply, &dwStatus, &dwExt);
    std::vector<double> vecUs;
    vecUs.reserve(kRequests);
    for (auto _ : state) {
        const auto t = Clock::now();
        const bool bOk =
            DynDevice_SendReceive(bySlot, dwKind, sizeof kGetName, kGetName, &wReply, abyReply, &dwStatus, &dwExt);
        vecUs.push_back(Since(t));
        if (!bOk || wReply < 4 || abyReply[0] != 0x8E) {
            state.SkipWithError("request failed");
            break;
        }
    }
    DynDevice_Free(bySlot, &dwStatus);
    Report(state, vecUs);
}

void BM_TwoThreads(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    std::vector<double> vecUs[2];
    bool bFailed = false;
    for (auto _ : state) {
        // One iteration: kRequests calls from each thread.
        auto caller = [&](int iCaller) {
            BYTE bySlot = 0;
            DWORD dwStatus = 0, dwExt = 0;
            if (!DynDevice_Hold(kPeerIp, &bySlot, &dwStatus)) {
                bFailed = true;
                return;
            }
            BYTE abyReply[512];
            WORD wReply = 0;
            // Link and connection first: their set-up is not what is measured.
            for (DWORD dwKind : {0u, 1u})
                DynDevice_SendReceive(bySlot, dwKind, sizeof kGetName, kGetName, &wReply, abyReply, &dwStatus, &dwExt);
            for (int i = 0; i < kRequests; ++i) {
                const DWORD dwKind = static_cast<DWORD>((i + iCaller) % 2);
                const auto t = Clock::now();
                const bool bOk = DynDevice_SendReceive(bySlot, dwKind, sizeof kGetName, kGetName, &wReply, abyReply,
                                                       &dwStatus, &dwExt);
                vecUs[iCaller].push_back(Since(t));
                if (!bOk || wReply < 4 || abyReply[0] != 0x8E) {
                    bFailed = true;
                    break;
                }
            }
            DynDevice_Free(bySlot, &dwStatus);
        };
        std::thread first(caller, 0), second(caller, 1);
        first.join();
        second.join();
        if (bFailed) {
            state.SkipWithError("request failed");
            break;
        }
    }
    vecUs[0].insert(vecUs[0].end(), vecUs[1].begin(), vecUs[1].end());
    Report(state, vecUs[0]);
}

void BM_HoldFree(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    std::vector<double> vecPair, vecHold, vecFree;
    for (auto _ : state) {
        BYTE bySlot = 0;
        DWORD dwStatus = 0;
        const auto t = Clock::now();
        const bool bHeld = DynDevice_Hold(kPeerIp, &bySlot, &dwStatus);
        const auto tHeld = Clock::now();
        const bool bFreed = bHeld && DynDevice_Free(bySlot, &dwStatus);
        vecFree.push_back(Since(tHeld));
        vecHold.push_back(std::chrono::duration<double, std::micro>(tHeld - t).count());
        vecPair.push_back(Since(t));
        if (!bFreed) {
            state.SkipWithError("hold or free failed");
            break;
        }
    }
    Report(state, vecPair);
    Report(state, vecHold, "hold_");
    Report(state, vecFree, "free_");
}

// One-shot round trips of a plain client from the network namespace of nsPid (0: this one).
void PlainOneShots(benchmark::State& state, pid_t nsPid, const char* pszAddress)
{
    if (!Prepare(state))
        return;
    // The whole series runs on a thread of its own (which may join another host); the loop below
    // only counts.
    std::vector<double> vecUs;
    vecUs.reserve(kRequests);
    bool bOk = true;
    const std::vector<std::uint8_t> vecRequest(kGetName, kGetName + sizeof kGetName);
    std::thread client([&] {
        if (nsPid > 0) {
            const int iNs = ::open(("/proc/" + std::to_string(nsPid) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
            bOk = iNs >= 0 && ::setns(iNs, CLONE_NEWNET) == 0;
            if (iNs >= 0)
                ::close(iNs);
        }
        for (int i = 0; i < kRequests && bOk; ++i) {
            const auto t = Clock::now();
            CPlainClient plain;
            bOk = plain.Connect(0, pszAddress);
            const std::vector<std::uint8_t> vecReply = bOk ? plain.Request(vecRequest) : std::vector<std::uint8_t>{};
            plain.Unregister();
            vecUs.push_back(Since(t));
            bOk = bOk && vecReply.size() >= 4 && vecReply[0] == 0x8E && vecReply[2] == 0;
        }
    });
    client.join();
    for (auto _ : state) {
    }
    if (!bOk)
        state.SkipWithError("one-shot request failed");
    Report(state, vecUs);
}

void BM_StackOneShot(benchmark::State& state)
{
    PlainOneShots(state, Lab().pLab ? Lab().pLab->PeerPid() : 0, kLocalAddress);
}

void BM_ResponderOneShot(benchmark::State& state)
{
    PlainOneShots(state, 0, kPeerAddress);
}

void BM_OneShot(benchmark::State& state)
{
    if (!Prepare(state))
        return;
    std::vector<double> vecUs;
    vecUs.reserve(kRequests);
    for (auto _ : state) {
        BYTE abyRequest[sizeof kGetName];
        std::memcpy(abyRequest, kGetName, sizeof kGetName);
        BYTE abyReply[512];
        WORD wLength = sizeof kGetName;
        DWORD dwStatus = 0, dwExt = 0;
        const auto t = Clock::now();
        const bool bOk = EIP_EMSendReceive(kPeerIp, 0, abyRequest, &wLength, abyReply, &dwStatus, &dwExt);
        vecUs.push_back(Since(t));
        if (!bOk || wLength < 4 || abyReply[0] != 0x8E) {
            state.SkipWithError("one-shot request failed");
            break;
        }
    }
    Report(state, vecUs);
}

// Everything alone first, then everything again with the second driver running.
const bool g_bRegistered = [] {
    for (int iSecond : {0, 1}) {
        const std::string strSuffix = iSecond ? "/second_driver" : "/alone";
        auto add = [&](const std::string& strName, void (*fn)(benchmark::State&), int iKind) {
            benchmark::RegisterBenchmark((strName + strSuffix).c_str(), fn)
                ->Args({iSecond, iKind})
                ->Iterations(kRequests)
                ->UseRealTime();
        };
        add("StackAsTarget", BM_StackAsTarget, 0);
        add("ResponderDirect", BM_ResponderDirect, 0);
        add("SendReceiveUnconnected", BM_SendReceive, 0);
        add("SendReceiveConnected", BM_SendReceive, 1);
        benchmark::RegisterBenchmark(("TwoThreads" + strSuffix).c_str(), BM_TwoThreads)
            ->Args({iSecond, 0})
            ->Iterations(1)
            ->UseRealTime();
        add("HoldFree", BM_HoldFree, 0);
        add("StackOneShot", BM_StackOneShot, 0);
        add("ResponderOneShot", BM_ResponderOneShot, 0);
        add("OneShot", BM_OneShot, 0);
    }
    return true;
}();

} // namespace
