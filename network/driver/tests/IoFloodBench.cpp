// Our stack as scanner (A, this host) holds four class-1 connections at RPI 10 ms, multiplier ×8 (an
// 80 ms time-out), each to one of our stacks as target on a host of its own, and a fifth to a target
// that stops 3 s into the flood. Two sources on another host flood A's I/O port with datagrams of
// connection IDs no connection has, for 10 s at the rate given. Packet sockets on the targets' links
// time A's datagrams and the stopping target's last one. Counters: the live connections timed out
// during the flood, the mean and 99th percentile of A's production intervals during it (ms), the
// time from the stopped target's last datagram to A's time-out of it (as A's host program saw the
// count rise, polled every 20 ms: ms), the flood rate reached and the datagrams this host had no
// socket room for (RcvbufErrors).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include "IoFlood.h"
#include "NetLab.h"

using namespace nethra::test;
namespace fs = std::filesystem;

namespace {

constexpr int kLiveTargets = 4;
constexpr double kFloodSeconds = 10;
constexpr double kStopAfterSeconds = 3;

double Now()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Instance(const std::string& strTarget)
{
    std::string strHex;
    char sz[3];
    for (char c : strTarget) {
        std::snprintf(sz, sizeof sz, "%02x", static_cast<unsigned char>(c));
        strHex += sz;
    }
    return "2000 0000 0000 0000 00 00 ffffffff 01 01 10270000 0a40 10270000 0a40 08 00 12 09 " + strHex +
           " 00 20 02 24 01 0000 0000 0000 6500 0000 0000000000000000";
}

std::string Read(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::size_t CountOf(const std::string& s, const std::string& strText)
{
    std::size_t n = 0;
    for (std::size_t p = s.find(strText); p != std::string::npos; p = s.find(strText, p + 1))
        ++n;
    return n;
}

std::uint64_t UdpCounter(const std::string& strWanted)
{
    std::ifstream in("/proc/net/snmp");
    std::string strNames, strValues;
    for (std::string s; std::getline(in, s);) {
        if (s.rfind("Udp: ", 0) != 0)
            continue;
        (strNames.empty() ? strNames : strValues) = s;
    }
    std::istringstream names(strNames), values(strValues);
    for (std::string strName, strValue; names >> strName && values >> strValue;)
        if (strName == strWanted)
            return std::stoull(strValue);
    return 0;
}

// The times (steady clock, as read) of the I/O datagrams one address sends over an interface of
// this host.
class CIoWatch {
public:
    CIoWatch(const std::string& strInterface, const std::string& strFrom)
    {
        ::inet_pton(AF_INET, strFrom.c_str(), &m_dwFrom);
        // Every protocol: only such a socket sees what the host sends too.
        m_iFd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_ALL));
        sockaddr_ll sa{};
        sa.sll_family = AF_PACKET;
        sa.sll_protocol = htons(ETH_P_ALL);
        sa.sll_ifindex = static_cast<int>(::if_nametoindex(strInterface.c_str()));
        const timeval tv{0, 100000};
        m_bOk = m_iFd >= 0 && sa.sll_ifindex > 0 && ::bind(m_iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
                ::setsockopt(m_iFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0;
        if (m_bOk)
            m_thread = std::thread([this] { Watch(); });
    }
    ~CIoWatch()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_iFd >= 0)
            ::close(m_iFd);
    }
    bool Ok() const { return m_bOk; }
    std::vector<double> Times() const
    {
        const std::lock_guard lock(m_mutex);
        return m_vecTimes;
    }

private:
    void Watch()
    {
        std::uint8_t aby[2048];
        while (!m_bStop.load()) {
            const ssize_t n = ::recv(m_iFd, aby, sizeof aby, 0);
            if (n < 28 || (aby[0] >> 4) != 4)
                continue;
            const std::size_t nHeader = static_cast<std::size_t>(aby[0] & 0x0F) * 4;
            std::uint32_t dwSource = 0;
            std::memcpy(&dwSource, aby + 12, 4);
            if (aby[9] != IPPROTO_UDP || dwSource != m_dwFrom || static_cast<std::size_t>(n) < nHeader + 8 ||
                ((aby[nHeader] << 8) | aby[nHeader + 1]) != 2222)
                continue;
            const double d = Now();
            const std::lock_guard lock(m_mutex);
            m_vecTimes.push_back(d);
        }
    }

    int m_iFd = -1;
    bool m_bOk = false;
    std::uint32_t m_dwFrom = 0;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_mutex;
    std::vector<double> m_vecTimes;
    std::thread m_thread;
};

void IoFlood(benchmark::State& state)
{
    const double dRate = static_cast<double>(state.range(0));
    for (auto _ : state) {
        CNetLab lab;
        if (!lab.Ok()) {
            state.SkipWithError("no namespace lab");
            return;
        }
        const fs::path dir = fs::temp_directory_path() / ("nethra-floodbench-" + std::to_string(::getpid()));
        fs::create_directories(dir);
        std::vector<int> vecHosts;
        std::vector<pid_t> vecTargets;
        for (int i = 0; i <= kLiveTargets; ++i) {
            const int nHost = lab.AddHost();
            if (nHost == 0) {
                state.SkipWithError("cannot add a host");
                return;
            }
            vecHosts.push_back(nHost);
            vecTargets.push_back(lab.SpawnOnHost(nHost, {NETHRA_IO_PEER, "--lock", "--scan"},
                                                 (dir / ("t" + std::to_string(nHost) + ".out")).string()));
        }
        const std::string strPeerNs = "nsenter -t " + std::to_string(lab.PeerPid()) + " -n ";
        RunCommand(strPeerNs + "ip addr add 10.77.0.3/24 dev tvlab1; " + strPeerNs + "ip addr add 10.77.0.4/24 dev tvlab1");
        for (int nHost : vecHosts) {
            const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (Read(dir / ("t" + std::to_string(nHost) + ".out")).find("ready") == std::string::npos &&
                   std::chrono::steady_clock::now() < tEnd)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::vector<std::string> args{NETHRA_IO_PEER};
        for (int nHost : vecHosts) {
            args.push_back("--instance");
            args.push_back(Instance(CNetLab::HostAddress(nHost)));
        }
        args.push_back("--scan");
        lab.SpawnOnThisHost(args, (dir / "a.out").string());
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (CountOf(Read(dir / "a.out"), " list 4 ot 54 to 54") < vecHosts.size() &&
               std::chrono::steady_clock::now() < tEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (CountOf(Read(dir / "a.out"), " list 4 ot 54 to 54") < vecHosts.size()) {
            state.SkipWithError("connections did not open");
            return;
        }
        std::vector<std::unique_ptr<CIoWatch>> vecFromA;
        for (int i = 0; i < kLiveTargets; ++i)
            vecFromA.push_back(std::make_unique<CIoWatch>("tvhost" + std::to_string(vecHosts[i]),
                                                          "10.77." + std::to_string(vecHosts[i]) + ".1"));
        const int nStopped = vecHosts.back();
        CIoWatch fromStopped("tvhost" + std::to_string(nStopped), CNetLab::HostAddress(nStopped));
        const std::size_t nMark = Read(dir / "a.out").size();
        const std::uint64_t nDropped0 = UdpCounter("RcvbufErrors");
        const double dStart = Now();
        double dStopped = 0;
        std::uint64_t nSent = 0;
        {
            CIoFlood flood(lab.PeerPid(), {"10.77.0.3", "10.77.0.4"}, kLocalAddress, dRate,
                           static_cast<std::uint64_t>(dRate * kFloodSeconds));
            if (!flood.Ok()) {
                state.SkipWithError("no flood");
                return;
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(kStopAfterSeconds));
            ::kill(vecTargets.back(), SIGSTOP);
            dStopped = Now();
            flood.Join();
            nSent = flood.Sent();
        }
        const double dEnd = Now();
        const std::uint64_t nDropped = UdpCounter("RcvbufErrors") - nDropped0;
        std::this_thread::sleep_for(std::chrono::milliseconds(200)); // the last lines of A
        ::kill(vecTargets.back(), SIGCONT);

        // The live connections that left the open state during the flood, and A's time-out of the
        // stopped one (the first count rise after the stop).
        // A prints a rise of the count, then the lines of the connections that changed with it.
        // The stopped target's time-out is its connection leaving the open state after the stop
        // (none when it was not open then: -1).
        std::set<int> setTimedOut;
        double dSeen = 0;
        double dLastRise = 0;
        bool bStoppedOpen = true;
        std::istringstream lines(Read(dir / "a.out").substr(nMark));
        for (std::string s; std::getline(lines, s);) {
            int nConn = 0, nList = 0;
            unsigned uCount = 0;
            double d = 0;
            if (std::sscanf(s.c_str(), "time-out count %u seen %lf", &uCount, &d) == 2)
                dLastRise = d;
            if (std::sscanf(s.c_str(), "conn %d list %d", &nConn, &nList) != 2)
                continue;
            if (nConn <= kLiveTargets) {
                if (nList != 4)
                    setTimedOut.insert(nConn);
                continue;
            }
            if (nList != 4 && bStoppedOpen && dSeen == 0 && dLastRise > dStopped)
                dSeen = dLastRise;
            bStoppedOpen = nList == 4;
        }
        std::vector<double> vecIntervals;
        for (const auto& p : vecFromA) {
            const std::vector<double> v = p->Times();
            for (std::size_t i = 1; i < v.size(); ++i)
                if (v[i - 1] >= dStart && v[i] <= dEnd)
                    vecIntervals.push_back((v[i] - v[i - 1]) * 1000.0);
        }
        std::sort(vecIntervals.begin(), vecIntervals.end());
        double dSum = 0;
        for (double d : vecIntervals)
            dSum += d;
        double dLastOfStopped = 0;
        for (double d : fromStopped.Times())
            if (d <= dSeen || dSeen == 0)
                dLastOfStopped = std::max(dLastOfStopped, d);
        state.counters["flood_per_s"] = static_cast<double>(nSent) / (dEnd - dStart);
        state.counters["rcvbuf_drops"] = static_cast<double>(nDropped);
        state.counters["live_timed_out"] = static_cast<double>(setTimedOut.size());
        state.counters["mean_ms"] = vecIntervals.empty() ? 0 : dSum / static_cast<double>(vecIntervals.size());
        state.counters["p99_ms"] =
            vecIntervals.empty() ? 0 : vecIntervals[std::min(vecIntervals.size() - 1, vecIntervals.size() * 99 / 100)];
        state.counters["intervals"] = static_cast<double>(vecIntervals.size());
        state.counters["stopped_timeout_ms"] = dSeen > 0 && dLastOfStopped > 0 ? (dSeen - dLastOfStopped) * 1000.0 : -1;
        if (dSeen == 0 || dLastOfStopped == 0)
            std::fprintf(stderr, "stopped at %.3f, its last datagram %.3f, time-out seen %.3f; A said:\n%s\n", dStopped,
                         dLastOfStopped, dSeen, Read(dir / "a.out").substr(nMark).c_str());
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
}

} // namespace

BENCHMARK(IoFlood)->Arg(40000)->Arg(150000)->Iterations(1)->Unit(benchmark::kSecond);
