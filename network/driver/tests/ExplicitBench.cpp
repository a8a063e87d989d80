// Explicit messages side by side, across the namespace pair, 1,000 of each, with the median and
// the 99th percentile per request (µs):
//   StackAsTarget      the stack's own round trip: Get_Attribute_Single over one session, from the
//                      peer host to the driver's stack
//   ResponderDirect    the same request from this host straight to the test responder (what the
//                      device itself takes)
//   SendReceive/kind   DynDevice_SendReceive to the responder, unconnected (0) and connected (1)
//   HoldFree           DynDevice_Hold + DynDevice_Free pairs (each half reported too)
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
    static ST_BENCH_LAB s_lab = [] {
        ST_BENCH_LAB lab;
        lab.pLab = std::make_unique<CNetLab>();
        DWORD dwStatus = 0;
        lab.bOk = lab.pLab->Ok() && lab.pLab->StartResponder() && Interface_Init(0, 5000, &dwStatus) == 1;
        std::printf("tick period %u us\n", static_cast<unsigned>(nethra::kTickPeriodUs));
        return lab;
    }();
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

// --- a plain encapsulation client, for the round trips that do not go through the driver

bool ReadExact(int iFd, std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t r = ::recv(iFd, p, n, 0);
        if (r <= 0)
            return false;
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

std::vector<std::uint8_t> Frame(std::uint16_t wCommand, std::uint32_t dwSession, const std::vector<std::uint8_t>& vecBody)
{
    std::vector<std::uint8_t> v(24 + vecBody.size(), 0);
    v[0] = static_cast<std::uint8_t>(wCommand);
    v[1] = static_cast<std::uint8_t>(wCommand >> 8);
    v[2] = static_cast<std::uint8_t>(vecBody.size());
    v[3] = static_cast<std::uint8_t>(vecBody.size() >> 8);
    std::memcpy(&v[4], &dwSession, 4); // little-endian host
    std::copy(vecBody.begin(), vecBody.end(), v.begin() + 24);
    return v;
}

// One encapsulation reply: its body, empty on failure.
std::vector<std::uint8_t> Exchange(int iFd, const std::vector<std::uint8_t>& vecFrame)
{
    if (::send(iFd, vecFrame.data(), vecFrame.size(), 0) != static_cast<ssize_t>(vecFrame.size()))
        return {};
    std::uint8_t abyHeader[24];
    if (!ReadExact(iFd, abyHeader, sizeof abyHeader))
        return {};
    std::vector<std::uint8_t> vecBody(abyHeader[2] | (abyHeader[3] << 8));
    if (!ReadExact(iFd, vecBody.data(), vecBody.size()))
        return {};
    if (abyHeader[0] == 0x65 && vecBody.size() == 4)
        vecBody.insert(vecBody.begin(), abyHeader + 4, abyHeader + 8); // the session handle first
    return vecBody;
}

// A client socket made inside the network namespace of nsPid (0: this one), connected and with
// a registered session; -1 on failure.
int Connect(pid_t nsPid, const char* pszAddress, std::uint32_t& dwSession)
{
    int iFd = -1;
    std::thread t([&] {
        if (nsPid > 0) {
            const int iNs = ::open(("/proc/" + std::to_string(nsPid) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
            if (iNs < 0 || ::setns(iNs, CLONE_NEWNET) != 0)
                return;
            ::close(iNs);
        }
        iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    });
    t.join();
    if (iFd < 0)
        return -1;
    const int iOne = 1;
    ::setsockopt(iFd, IPPROTO_TCP, TCP_NODELAY, &iOne, sizeof iOne);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(44818);
    ::inet_pton(AF_INET, pszAddress, &sa.sin_addr);
    std::vector<std::uint8_t> vecReply;
    if (::connect(iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0)
        vecReply = Exchange(iFd, Frame(0x65, 0, {1, 0, 0, 0}));
    if (vecReply.size() != 8) {
        ::close(iFd);
        return -1;
    }
    std::memcpy(&dwSession, vecReply.data(), 4);
    return iFd;
}

std::vector<std::uint8_t> RRBody(const BYTE* pbyRequest, std::size_t n)
{
    std::vector<std::uint8_t> v{0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0xB2, 0x00, static_cast<std::uint8_t>(n), 0};
    v.insert(v.end(), pbyRequest, pbyRequest + n);
    return v;
}

void PlainRoundTrips(benchmark::State& state, pid_t nsPid, const char* pszAddress)
{
    if (!Prepare(state))
        return;
    std::uint32_t dwSession = 0;
    const int iFd = Connect(nsPid, pszAddress, dwSession);
    if (iFd < 0) {
        state.SkipWithError("no session");
        return;
    }
    const std::vector<std::uint8_t> vecFrame = Frame(0x6F, dwSession, RRBody(kGetName, sizeof kGetName));
    std::vector<double> vecUs;
    vecUs.reserve(kRequests);
    for (auto _ : state) {
        const auto t = Clock::now();
        const std::vector<std::uint8_t> vecReply = Exchange(iFd, vecFrame);
        vecUs.push_back(Since(t));
        // Reply service 0x8E, general status 0.
        if (vecReply.size() < 20 || vecReply[16] != 0x8E || vecReply[18] != 0) {
            state.SkipWithError("bad reply");
            break;
        }
    }
    ::close(iFd);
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
        add("HoldFree", BM_HoldFree, 0);
    }
    return true;
}();

} // namespace
