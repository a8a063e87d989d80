// A scanner (A, our stack on this host) holds a class-1 connection to each of two of our stacks as
// targets, B on the peer host and C on a host of its own, while two sources on the peer host flood
// A's I/O port with datagrams of connection IDs no connection has. C stops during the flood: A
// times it out, and never B while B goes on producing, unless A's socket had no room for B's datagrams
// while A's reader was kept from running.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "IoFlood.h"
#include "NetLab.h"
#include "port/StackPort.h"

using namespace nethra::test;
namespace fs = std::filesystem;

namespace {

// What the flood sends in all (two sources, half each) and how fast. A stack that reads one datagram
// per socket event, into the system's default buffer, loses nearly all of a producing peer's
// datagrams to it and times the peer out. The test waits for the whole flood: a machine on which the
// sources cannot keep the rate only makes the flood last longer.
constexpr double kFloodPerSecond = 150000;
constexpr std::uint64_t kFloodTotal = 1500000;
// The median of the time a target's datagram lies in A's socket by its reader's own doing, beyond what
// reading the datagrams ahead of it needed. A reader that reads while datagrams wait spends that time
// on the queue ahead, however long a stretch of starvation made it, and takes a datagram within a
// millisecond or two of it; one that sleeps or lingers between its reads while a queue of thousands
// waits (about 9,000 of the flood's datagrams when full) takes most tens of milliseconds later.
constexpr std::int64_t kOwnDelayBeyondQueueMedianNs = 10000000;

// A CCO instance to strTarget (a nine-character address): class 1, cyclic, RPI 10 ms both ways with
// the multiplier ×16 (a 160 ms time-out: on a starved machine a stack can be kept from running for a
// good part of 80 ms, and its peer then rightly times it out; the flood still costs a stack that reads
// one datagram per event its peer), 4 bytes O->T with the run/idle header, 8 bytes T->O.
std::string Instance(const std::string& strTarget)
{
    std::string strHex;
    char sz[3];
    for (char c : strTarget) {
        std::snprintf(sz, sizeof sz, "%02x", static_cast<unsigned char>(c));
        strHex += sz;
    }
    return "2000 0000 0000 0000 00 00 ffffffff 02 01 10270000 0a40 10270000 0a40 08 00 12 09 " + strHex +
           " 00 20 02 24 01 0000 0000 0000 6500 0000 0000000000000000";
}

// The datagrams of some senders that reached this host on an interface, counted as the system hands
// them to IP (before any socket took or dropped them): a packet socket whose filter keeps one byte of
// their UDP datagrams and nothing else. Never read: what it has no room for is counted all the same.
class CArrivalCount {
public:
    CArrivalCount(const char* pszInterface, const std::vector<std::string>& vecFrom)
    {
        m_iFd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
        // From the IP header: the protocol, then the source address against each sender.
        const auto nFrom = static_cast<std::uint8_t>(vecFrom.size());
        std::vector<sock_filter> vecCode = {{BPF_LD | BPF_B | BPF_ABS, 0, 0, 9},
                                            {BPF_JMP | BPF_JEQ | BPF_K, 0, static_cast<std::uint8_t>(nFrom + 1), IPPROTO_UDP},
                                            {BPF_LD | BPF_W | BPF_ABS, 0, 0, 12}};
        for (std::uint8_t i = 0; i < nFrom; ++i) {
            std::uint32_t dwFrom = 0;
            ::inet_pton(AF_INET, vecFrom[i].c_str(), &dwFrom);
            vecCode.push_back({BPF_JMP | BPF_JEQ | BPF_K, static_cast<std::uint8_t>(nFrom - i), 0, ntohl(dwFrom)});
        }
        vecCode.push_back({BPF_RET | BPF_K, 0, 0, 0});
        vecCode.push_back({BPF_RET | BPF_K, 0, 0, 1});
        const sock_fprog program{static_cast<unsigned short>(vecCode.size()), vecCode.data()};
        sockaddr_ll sa{};
        sa.sll_family = AF_PACKET;
        sa.sll_protocol = htons(ETH_P_IP);
        sa.sll_ifindex = static_cast<int>(::if_nametoindex(pszInterface));
        m_bOk = m_iFd >= 0 && sa.sll_ifindex > 0 &&
                ::setsockopt(m_iFd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0 &&
                ::bind(m_iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    }
    ~CArrivalCount()
    {
        if (m_iFd >= 0)
            ::close(m_iFd);
    }
    CArrivalCount(const CArrivalCount&) = delete;
    CArrivalCount& operator=(const CArrivalCount&) = delete;
    bool Ok() const { return m_bOk; }
    // Every datagram the filter took so far, those the socket had no room for included.
    std::uint64_t Count()
    {
        tpacket_stats st{};
        socklen_t nLen = sizeof st;
        if (::getsockopt(m_iFd, SOL_PACKET, PACKET_STATISTICS, &st, &nLen) == 0)
            m_nCount += st.tp_packets; // the system counts from the last read
        return m_nCount;
    }

private:
    int m_iFd = -1;
    bool m_bOk = false;
    std::uint64_t m_nCount = 0;
};

// The datagrams the I/O socket of this host (A's) had no room for so far, as the system counts them.
std::uint64_t IoSocketDrops()
{
    std::ifstream in("/proc/net/udp");
    for (std::string s; std::getline(in, s);) {
        std::istringstream fields(s);
        std::string strSlot, strLocal, strLast;
        if (!(fields >> strSlot >> strLocal) || strLocal.size() < 5 || strLocal.substr(strLocal.size() - 5) != ":08AE")
            continue;
        for (std::string str; fields >> str;)
            strLast = str;
        return std::stoull(strLast);
    }
    return 0;
}

// The system's receive stamps (real-time nanoseconds) of the UDP datagrams one sender hands this
// host on an interface: the stamps A's socket gets for the same datagrams. A packet socket with a
// filter that takes that sender's UDP alone (the flood would flood it too), read by a real-time thread.
// With each, A's socket's drops as the thread read it: a datagram handed over while A's socket had
// no room (the flood filled it while A was kept from running) never reached A.
class CArrivalStamps {
public:
    CArrivalStamps(const char* pszInterface, const char* pszFrom)
    {
        std::uint32_t dwFrom = 0;
        ::inet_pton(AF_INET, pszFrom, &dwFrom);
        std::atomic<int> nReady{0};
        m_thread = std::thread([this, pszInterface, dwFrom = ntohl(dwFrom), &nReady] {
            sched_param param{};
            param.sched_priority = 50;
            const bool bOk = ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0 && Open(pszInterface, dwFrom);
            nReady = bOk ? 1 : -1;
            if (bOk)
                Watch();
        });
        while (nReady.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_bOk = nReady.load() == 1;
    }
    ~CArrivalStamps()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_iFd >= 0)
            ::close(m_iFd);
    }
    CArrivalStamps(const CArrivalStamps&) = delete;
    CArrivalStamps& operator=(const CArrivalStamps&) = delete;
    bool Ok() const { return m_bOk; }
    std::size_t Count() const
    {
        const std::lock_guard lock(m_mutex);
        return m_vecStamps.size();
    }
    // The longest silence that had lasted by llSeenNs between stamps of datagrams that reached A's
    // socket, of those that ended after llFromNs (one still running at llSeenNs counts up to then),
    // with the last datagram that came in it and found no room in A's socket. A datagram reached it
    // when A's socket dropped nothing from the read before it to the read after the next one (the
    // system may fill A's socket after the thread's read).
    struct ST_SILENCE {
        std::int64_t llFromNs = 0;
        std::int64_t llToNs = 0;
        std::int64_t llLastNoRoomNs = 0; // 0: none came in it
        std::int64_t Ns() const { return llToNs - llFromNs; }
    };
    ST_SILENCE LongestSilence(std::int64_t llFromNs, std::int64_t llSeenNs) const
    {
        const std::lock_guard lock(m_mutex);
        ST_SILENCE longest;
        ST_SILENCE current{llFromNs, llSeenNs, 0};
        for (std::size_t i = 0; i < m_vecStamps.size(); ++i) {
            const std::int64_t llStamp = m_vecStamps[i].llStamp;
            if (llStamp > llSeenNs)
                break;
            const std::uint64_t qwBefore = i > 0 ? m_vecStamps[i - 1].qwDrops : m_qwDrops0;
            if (i + 1 == m_vecStamps.size() || m_vecStamps[i + 1].qwDrops != qwBefore) {
                if (llStamp > current.llFromNs)
                    current.llLastNoRoomNs = llStamp;
                continue;
            }
            if (llStamp > llFromNs) {
                current.llToNs = llStamp;
                if (current.Ns() > longest.Ns())
                    longest = current;
            }
            if (llStamp > current.llFromNs)
                current = {llStamp, llSeenNs, 0};
        }
        current.llToNs = llSeenNs;
        return current.Ns() > longest.Ns() ? current : longest;
    }

private:
    bool Open(const char* pszInterface, std::uint32_t dwFrom)
    {
        m_iFd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
        // From the IP header: the source address, then UDP.
        sock_filter aCode[] = {
            {BPF_LD | BPF_W | BPF_ABS, 0, 0, 12}, {BPF_JMP | BPF_JEQ | BPF_K, 0, 3, dwFrom},
            {BPF_LD | BPF_B | BPF_ABS, 0, 0, 9},  {BPF_JMP | BPF_JEQ | BPF_K, 0, 1, IPPROTO_UDP},
            {BPF_RET | BPF_K, 0, 0, 0xFFFF},      {BPF_RET | BPF_K, 0, 0, 0},
        };
        const sock_fprog program{static_cast<unsigned short>(std::size(aCode)), aCode};
        sockaddr_ll sa{};
        sa.sll_family = AF_PACKET;
        sa.sll_protocol = htons(ETH_P_IP);
        sa.sll_ifindex = static_cast<int>(::if_nametoindex(pszInterface));
        const timeval tv{0, 100000}; // the end is seen within a tenth of a second
        const int iOn = 1;
        m_qwDrops0 = IoSocketDrops();
        return m_iFd >= 0 && sa.sll_ifindex > 0 &&
               ::setsockopt(m_iFd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0 &&
               ::bind(m_iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
               ::setsockopt(m_iFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
               ::setsockopt(m_iFd, SOL_SOCKET, SO_TIMESTAMPNS, &iOn, sizeof iOn) == 0;
    }
    void Watch()
    {
        std::uint8_t aby[2048];
        while (!m_bStop.load()) {
            alignas(cmsghdr) char acControl[CMSG_SPACE(sizeof(timespec))];
            iovec iov{aby, sizeof aby};
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = acControl;
            msg.msg_controllen = sizeof acControl;
            if (::recvmsg(m_iFd, &msg, 0) < 20)
                continue;
            for (cmsghdr* p = CMSG_FIRSTHDR(&msg); p != nullptr; p = CMSG_NXTHDR(&msg, p)) {
                if (p->cmsg_level == SOL_SOCKET && p->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts{};
                    std::memcpy(&ts, CMSG_DATA(p), sizeof ts);
                    const std::uint64_t qwDrops = IoSocketDrops();
                    const std::lock_guard lock(m_mutex);
                    m_vecStamps.push_back({static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec, qwDrops});
                }
            }
        }
    }

    int m_iFd = -1;
    bool m_bOk = false;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_mutex;
    struct ST_ARRIVAL {
        std::int64_t llStamp;
        std::uint64_t qwDrops; // A's socket's, read after this datagram
    };
    std::vector<ST_ARRIVAL> m_vecStamps;
    std::uint64_t m_qwDrops0 = 0; // before the first
    std::thread m_thread;
};

// What a thread of another process did with its time, as its scheduler figures tell
// (/proc/PID/task/TID/schedstat: nanoseconds run, nanoseconds waited to run while it could run), read
// every millisecond by a real-time thread with the real-time clock. Sleeping counts in neither: a
// reader kept from running waits; a reader that does not read while its socket fills sleeps.
class CThreadSchedule {
public:
    CThreadSchedule(pid_t pid, long lTid)
        : m_path("/proc/" + std::to_string(pid) + "/task/" + std::to_string(lTid) + "/schedstat")
    {
        if (!Sample())
            return;
        m_bOk = true;
        m_thread = std::thread([this] {
            sched_param param{};
            param.sched_priority = 50;
            ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param);
            while (!m_bStop.load() && Sample())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
    }
    ~CThreadSchedule()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    CThreadSchedule(const CThreadSchedule&) = delete;
    CThreadSchedule& operator=(const CThreadSchedule&) = delete;
    bool Ok() const { return m_bOk; }
    const std::string& Path() const { return m_path; }
    struct ST_SHARE {
        std::int64_t llSpanNs = 0; // the samples' span that holds the window
        std::int64_t llRunNs = 0;
        std::int64_t llWaitNs = 0;
    };
    // The thread's figures over the samples that hold the window from llFromNs to llToNs.
    ST_SHARE Over(std::int64_t llFromNs, std::int64_t llToNs) const
    {
        const std::lock_guard lock(m_mutex);
        if (m_vecSamples.empty())
            return {};
        // The last sample at or before the window's start, the first at or after its end.
        const auto itFrom = std::partition_point(m_vecSamples.begin() + 1, m_vecSamples.end(),
                                                 [&](const ST_SAMPLE& s) { return s.llAt <= llFromNs; }) - 1;
        const auto itTo = std::min(std::partition_point(itFrom, m_vecSamples.end(),
                                                        [&](const ST_SAMPLE& s) { return s.llAt < llToNs; }),
                                   m_vecSamples.end() - 1);
        const ST_SAMPLE& a = *itFrom;
        const ST_SAMPLE& b = *itTo;
        return {b.llAt - a.llAt, b.llRunNs - a.llRunNs, b.llWaitNs - a.llWaitNs};
    }

private:
    bool Sample()
    {
        std::ifstream in(m_path);
        std::int64_t llRun = 0, llWait = 0;
        if (!(in >> llRun >> llWait))
            return false;
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        const std::lock_guard lock(m_mutex);
        m_vecSamples.push_back({static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec, llRun, llWait});
        return true;
    }

    struct ST_SAMPLE {
        std::int64_t llAt;
        std::int64_t llRunNs;
        std::int64_t llWaitNs;
    };
    std::string m_path;
    bool m_bOk = false;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_mutex;
    std::vector<ST_SAMPLE> m_vecSamples;
    std::thread m_thread;
};

// The real-time clock's nanoseconds at a time of the steady clock given in seconds.
std::int64_t RealtimeNsOfSteady(double dSteady)
{
    timespec real{}, steady{};
    ::clock_gettime(CLOCK_MONOTONIC, &steady);
    ::clock_gettime(CLOCK_REALTIME, &real);
    const double dLead = (static_cast<double>(real.tv_sec) - static_cast<double>(steady.tv_sec)) +
                         (static_cast<double>(real.tv_nsec) - static_cast<double>(steady.tv_nsec)) * 1e-9;
    return static_cast<std::int64_t>((dSteady + dLead) * 1e9);
}

std::int64_t RealtimeNowNs()
{
    timespec real{};
    ::clock_gettime(CLOCK_REALTIME, &real);
    return static_cast<std::int64_t>(real.tv_sec) * 1000000000 + real.tv_nsec;
}

std::string Read(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WaitFor(const fs::path& p, const std::string& strText, std::size_t nFrom = 0, int nSeconds = 60)
{
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
    while (std::chrono::steady_clock::now() < tEnd) {
        const std::string s = Read(p);
        if (s.size() > nFrom && s.find(strText, nFrom) != std::string::npos)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

class IoFloodTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pLab = std::make_unique<CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "network namespaces cannot be made here";
        m_dir = fs::temp_directory_path() / ("nethra-flood-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    void TearDown() override
    {
        m_pLab.reset();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // The peer program with these arguments, with a lock folder of its own (named strName): the stacks'
    // named mutexes are lock files shared by every process of a folder, and a target stopped while it
    // holds one would stop the scanner's ticks, and with them its time-outs, until it goes on.
    std::vector<std::string> Peer(const std::string& strName, std::vector<std::string> vecArgs) const
    {
        const fs::path locks = m_dir / ("locks-" + strName);
        fs::create_directories(locks);
        vecArgs.insert(vecArgs.begin(), {"/usr/bin/env", "XDG_RUNTIME_DIR=" + locks.string(), NETHRA_IO_PEER});
        return vecArgs;
    }

    std::unique_ptr<CNetLab> m_pLab;
    fs::path m_dir;
};

} // namespace

TEST_F(IoFloodTest, UnderAFloodOfUnknownIdsOnlyTheTargetThatStopsIsTimedOut)
{
    const int nHostC = m_pLab->AddHost();
    ASSERT_GT(nHostC, 0) << "cannot make a third host";
    const std::string strPeerNs = "nsenter -t " + std::to_string(m_pLab->PeerPid()) + " -n ";
    int iStatus = 0;
    RunCommand(strPeerNs + "ip addr add 10.77.0.3/24 dev tvlab1 && " + strPeerNs + "ip addr add 10.77.0.4/24 dev tvlab1",
               &iStatus);
    ASSERT_EQ(iStatus, 0);
    ASSERT_GT(m_pLab->SpawnOnPeer(Peer("b", {"--lock", "--scan"}), (m_dir / "b.out").string()), 0);
    const pid_t pidC = m_pLab->SpawnOnHost(nHostC, Peer("c", {"--lock", "--scan"}), (m_dir / "c.out").string());
    ASSERT_GT(pidC, 0);
    ASSERT_TRUE(WaitFor(m_dir / "b.out", "ready"));
    ASSERT_TRUE(WaitFor(m_dir / "c.out", "ready"));
    // When B's and C's datagrams reached this host, as A's socket got them, from before A starts: every
    // time-out A makes is judged, those before the flood too.
    const CArrivalStamps fromB("tvlab0", kPeerAddress);
    const CArrivalStamps fromC(("tvhost" + std::to_string(nHostC)).c_str(), CNetLab::HostAddress(nHostC).c_str());
    ASSERT_TRUE(fromB.Ok() && fromC.Ok()) << "no real-time packet socket here";
    const std::int64_t llOpenNs = RealtimeNowNs();
    const pid_t pidA = m_pLab->SpawnOnThisHost(Peer("a", {"--instance", Instance(kPeerAddress), "--instance",
                                                          Instance(CNetLab::HostAddress(nHostC)), "--scan",
                                                          "--consumed"}),
                                               (m_dir / "a.out").string(), (m_dir / "a.err").string());
    ASSERT_GT(pidA, 0);
    const fs::path a = m_dir / "a.out";
    // What the scanner printed, and what it told of a fault (a sanitizer's report ends it silently).
    const auto Told = [&] { return Read(a) + "-- its errors:\n" + Read(m_dir / "a.err"); };
    // A's reader of its I/O socket, the scanner thread (its first line), and what it did with its time.
    ASSERT_TRUE(WaitFor(a, "scanner thread ")) << Told();
    long lReader = 0;
    ASSERT_EQ(std::sscanf(Read(a).c_str(), "scanner thread %ld", &lReader), 1) << Told();
    const CThreadSchedule reader(pidA, lReader);
    ASSERT_TRUE(reader.Ok()) << "no scheduler figures in " << reader.Path()
                             << ": a kernel without them (CONFIG_SCHED_INFO) cannot tell a reader kept from "
                                "running from one that does not read, which this test needs";
    ASSERT_TRUE(WaitFor(a, "conn 1 list 4 ot 54 to 54 cco 0/0x0000")) << Told();
    ASSERT_TRUE(WaitFor(a, "conn 2 list 4 ot 54 to 54 cco 0/0x0000")) << Told();
    // What of the flood reached this host, and what A's socket had no room for.
    const std::vector<std::string> vecSources = {"10.77.0.3", "10.77.0.4"};
    CArrivalCount arrivals("tvlab0", vecSources);
    ASSERT_TRUE(arrivals.Ok()) << "no packet socket here";
    const std::uint64_t nNoRoom0 = IoSocketDrops();
    const std::int64_t llFloodNs = RealtimeNowNs();
    const std::size_t nOpen = Read(a).size();
    std::uint64_t nSent = 0;
    {
        // Until C's time-out was seen and the whole flood sent.
        CIoFlood flood(m_pLab->PeerPid(), vecSources, kLocalAddress, kFloodPerSecond, UINT64_MAX);
        ASSERT_TRUE(flood.Ok());
        while (flood.Sent() < kFloodTotal / 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(::kill(pidC, SIGSTOP), 0);
        EXPECT_TRUE(WaitFor(a, "conn 2 list 2 ot 33 to 33 cco 1/0x0203", nOpen, 120)) << Told();
        while (flood.Sent() < kFloodTotal)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        flood.Stop();
        nSent = flood.Sent();
    }
    const std::int64_t llFloodEndNs = RealtimeNowNs();
    ::kill(pidC, SIGCONT);
    // The flood reached this host: counted once the last datagrams sent were handed over (a loaded
    // machine may hold them a while), at least half of it (a loaded machine may lose some on the way).
    std::uint64_t nArrived = arrivals.Count();
    for (int i = 0; i < 100; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const std::uint64_t n = arrivals.Count();
        if (n == nArrived)
            break;
        nArrived = n;
    }
    const std::uint64_t nNoRoom = IoSocketDrops() - nNoRoom0;
    const CThreadSchedule::ST_SHARE whole = reader.Over(llFloodNs, llFloodEndNs);
    std::printf("the flood: %llu datagrams sent, %llu reached this host, %llu found no room in A's socket; A's "
                "reader ran %.1f ms and waited to run %.1f ms of %.1f ms\n",
                static_cast<unsigned long long>(nSent), static_cast<unsigned long long>(nArrived),
                static_cast<unsigned long long>(nNoRoom), static_cast<double>(whole.llRunNs) / 1e6,
                static_cast<double>(whole.llWaitNs) / 1e6, static_cast<double>(whole.llSpanNs) / 1e6);
    EXPECT_GT(whole.llRunNs, 0) << "the kernel gives no figures in " << reader.Path();
    // A's socket fills only while its reader is away from it for long enough; a reader kept from running
    // for a share of the flood loses at most that share of it. One that loses more could run and did not
    // keep up with its socket.
    const double dNoRoom = static_cast<double>(nNoRoom) / static_cast<double>(std::max<std::uint64_t>(nArrived, 1));
    const double dWaited =
        static_cast<double>(whole.llWaitNs) / static_cast<double>(std::max<std::int64_t>(whole.llSpanNs, 1));
    EXPECT_LE(dNoRoom, dWaited) << "A's socket had no room for a larger share of the flood than the share of the "
                                   "time A's reader waited to run";
    // Whatever its share of the machine, a reader that lost datagrams must have read, while it ran, faster
    // than the flood came, and at two-thirds of the rate it is sent at at least (the rest for the passes'
    // other work): one slower could not keep up even when let run, and what it lost is its own fault,
    // however long it waited. A loaded machine slows the sources too: the rate they are sent at counts.
    const double dFloodPerSecond = static_cast<double>(nArrived) / (static_cast<double>(whole.llSpanNs) / 1e9);
    const double dReadPerSecond = static_cast<double>(nArrived - std::min(nNoRoom, nArrived)) /
                                  (static_cast<double>(std::max<std::int64_t>(whole.llRunNs, 1)) / 1e9);
    std::printf("A's reader read %.0f datagrams a second while it ran; the flood came at %.0f a second\n",
                dReadPerSecond, dFloodPerSecond);
    if (nNoRoom > 0)
        EXPECT_GE(dReadPerSecond, std::max(dFloodPerSecond, kFloodPerSecond * 2 / 3))
            << "A's reader lost " << nNoRoom << " datagrams of the flood and, while it ran, read "
            << static_cast<long>(dReadPerSecond) << " a second: too slow to keep up with a flood of "
            << static_cast<long>(kFloodPerSecond) << " a second even when let run";
    // How long the targets' datagrams lay in A's socket by its reader's own doing: the time it ran or
    // slept between a datagram's arrival and its taking, the time it waited to run aside, less what
    // reading the datagrams ahead of it needed (A counts those it read since the arrival) at its
    // reader's cost per datagram while it ran (its passes' other work included), but at the flood's own
    // pace at most: a reader is not excused by a slowness that lets the flood outrun it. A stretch of
    // starvation leaves thousands of datagrams ahead of the next target's: reading them is the reader's
    // work, not its fault. Passes that sleep or linger while such a queue waits, however fast the
    // catch-up before a time-out reads, take most of the targets' datagrams tens of milliseconds after
    // reading it needed. Judged on the median.
    const double dCostNs = 1e9 / std::max(dReadPerSecond, dFloodPerSecond);
    std::vector<std::int64_t> vecOwnNs;
    std::vector<std::int64_t> vecBeyondNs;
    std::vector<unsigned long long> vecAhead;
    {
        std::istringstream taken(Read(a));
        for (std::string s; std::getline(taken, s);) {
            char szFrom[32];
            double dArrived = 0, dTaken = 0;
            unsigned long long qwAhead = 0;
            if (std::sscanf(s.c_str(), "consumed %31s arrived %lf at %lf after %llu", szFrom, &dArrived, &dTaken,
                            &qwAhead) != 4)
                continue;
            const std::int64_t llArrivedNs = RealtimeNsOfSteady(dArrived);
            const std::int64_t llTakenNs = RealtimeNsOfSteady(dTaken);
            if (llArrivedNs >= llFloodNs && llTakenNs <= llFloodEndNs) {
                // The system adds a wait to the figures when it ends: one that began before the
                // arrival may outweigh the window.
                const CThreadSchedule::ST_SHARE share = reader.Over(llArrivedNs, llTakenNs);
                const std::int64_t llOwnNs = std::max<std::int64_t>(share.llSpanNs - share.llWaitNs, 0);
                vecOwnNs.push_back(llOwnNs);
                vecBeyondNs.push_back(llOwnNs - static_cast<std::int64_t>(static_cast<double>(qwAhead) * dCostNs));
                vecAhead.push_back(qwAhead);
            }
        }
    }
    ASSERT_GE(vecOwnNs.size(), 100u) << "A took too few of its targets' datagrams during the flood to judge\n" << Told();
    const auto Median = [](auto vec) {
        std::sort(vec.begin(), vec.end());
        return vec[vec.size() / 2];
    };
    const std::int64_t llBeyondMedianNs = Median(vecBeyondNs);
    std::printf("the targets' %zu datagrams taken during the flood lay in A's socket, by its reader's own time: "
                "median %.1f ms, behind a median of %llu datagrams read at %.2f us each; beyond what reading "
                "those needed: median %.1f ms\n",
                vecOwnNs.size(), static_cast<double>(Median(vecOwnNs)) / 1e6, Median(vecAhead), dCostNs / 1e3,
                static_cast<double>(llBeyondMedianNs) / 1e6);
    EXPECT_LE(llBeyondMedianNs, kOwnDelayBeyondQueueMedianNs)
        << "half of the targets' " << vecOwnNs.size() << " datagrams taken during the flood lay in A's socket "
        << llBeyondMedianNs / 1000000 << " ms or more of its reader's own time (running or sleeping, not waiting to "
        << "run) beyond what reading the datagrams ahead of them needed at " << dCostNs / 1e3
        << " us each: its passes left the queue waiting while they did not read it";
    // The pace of A's passes (the watchdog's catch-up aside) on a socket that holds more than a batch:
    // the time from each full batch a pass read to the passes' next read (A's "pass reads" lines), the
    // median of those during the flood. A reader kept from running stretches a few of them; passes that
    // read slower than the flood stretch them all, whatever share of the machine they get, and a fast
    // catch-up before each time-out hides that from the time-outs, not from this.
    std::vector<std::int64_t> vecPaceUs;
    {
        std::istringstream paces(Read(a));
        for (std::string s; std::getline(paces, s);) {
            double dFirst = 0, dLast = 0;
            int nAt = 0;
            if (std::sscanf(s.c_str(), "pass reads %lf %lf:%n", &dFirst, &dLast, &nAt) != 2 || nAt == 0 ||
                RealtimeNsOfSteady(dFirst) < llFloodNs || RealtimeNsOfSteady(dLast) > llFloodEndNs)
                continue;
            std::istringstream each(s.substr(static_cast<std::size_t>(nAt)));
            for (long long llUs = 0; each >> llUs;)
                vecPaceUs.push_back(llUs);
        }
    }
    // None: the passes never met more than a batch waiting.
    if (!vecPaceUs.empty()) {
        const std::int64_t llPaceUs = std::max<std::int64_t>(Median(vecPaceUs), 1);
        const double dPassPerSecond = static_cast<double>(eip::DATAGRAM_BATCH) * 1e6 / static_cast<double>(llPaceUs);
        std::printf("A's passes read a full batch of %zu every %lld us (the median of %zu) during the flood: %.0f "
                    "datagrams a second\n",
                    eip::DATAGRAM_BATCH, static_cast<long long>(llPaceUs), vecPaceUs.size(), dPassPerSecond);
        EXPECT_GE(dPassPerSecond, std::max(dFloodPerSecond, kFloodPerSecond * 2 / 3))
            << "A's passes read " << static_cast<long>(dPassPerSecond) << " datagrams a second from a socket that "
            << "held more (a batch every " << llPaceUs << " us, the median of " << vecPaceUs.size()
            << "): slower than a flood of " << static_cast<long>(kFloodPerSecond) << " a second";
    }
    RecordProperty("FloodArrived", std::to_string(nArrived));
    EXPECT_GE(nArrived, kFloodTotal / 2);
    // Each connection left the open state only after its peer's datagrams stopped reaching A's
    // socket for its time-out, whatever else A's lines tell: B's stayed open while B produced (but
    // for a machine so loaded that B stood still, or that A's socket was full all that while), C's
    // was timed out only once C had stopped. A says when it saw each rise of the time-out count,
    // before the lines it changed. Judged from A's start: a time-out before the flood too.
    EXPECT_GT(fromB.Count(), 0u) << "B's datagrams were not seen reaching this host";
    EXPECT_GT(fromC.Count(), 0u) << "C's datagrams were not seen reaching this host";
    std::istringstream lines(Read(a));
    std::size_t nLinesOfB = 0;
    std::size_t nAt = 0; // where the line read starts in A's output
    double dSeen = 0;
    // A connection's leaving the open state was judged, or it has not opened yet: it is judged again
    // once it opens.
    bool abJudged[2] = {true, true};
    for (std::string s; std::getline(lines, s); nAt += s.size() + 1) {
        unsigned uCount = 0;
        double d = 0;
        if (std::sscanf(s.c_str(), "time-out count %u seen %lf", &uCount, &d) == 2)
            dSeen = d;
        for (int i = 0; i < 2; ++i) {
            const std::string strConn = "conn " + std::to_string(i + 1) + " ";
            if (s.rfind(strConn, 0) != 0)
                continue;
            nLinesOfB += i == 0 && nAt >= nOpen;
            if (s.rfind(strConn + "list 4 ot 54 to 54 cco 0/0x0000 ", 0) == 0) {
                abJudged[i] = false;
                continue;
            }
            if (abJudged[i])
                continue;
            abJudged[i] = true;
            const char* pszPeer = i == 0 ? "B" : "C";
            if (dSeen == 0) {
                ADD_FAILURE() << "conn " << i + 1 << " (to " << pszPeer << ") left the open state with no time-out "
                              << "counted before\n" << s << "\n" << Told();
                continue;
            }
            const std::int64_t llSeenNs = RealtimeNsOfSteady(dSeen);
            const std::string strWhen =
                llSeenNs < llFloodNs ? "before the flood began (" + std::to_string((llFloodNs - llSeenNs) / 1000000) +
                                           " ms before)"
                                     : "during the flood";
            // The clocks read apart by a millisecond at most.
            const CArrivalStamps::ST_SILENCE silence = (i == 0 ? fromB : fromC).LongestSilence(llOpenNs, llSeenNs);
            EXPECT_GE(silence.Ns(), 159000000)
                << "conn " << i + 1 << " was timed out " << strWhen << ", when " << pszPeer
                << "'s datagrams had reached A's socket " << silence.Ns() / 1000000
                << " ms before at most: less than its time-out\n" << s << "\n" << Told();
            // The peer's datagrams that came in the silence but found no room in A's socket would have
            // kept the connection. They are lost to A's fault, unless A's reader was kept from running
            // while the socket filled: it waited to run for a third of the time up to the last of them at
            // least (a reader that had to share its core with a crowd). A reader that could run and did
            // not read (it slept) is at fault, however full the socket.
            if (silence.llLastNoRoomNs == 0 || silence.llToNs - silence.llLastNoRoomNs >= 159000000)
                continue;
            const CThreadSchedule::ST_SHARE share = reader.Over(silence.llFromNs, silence.llLastNoRoomNs);
            std::printf("conn %d: a silence of %.1f ms; up to the last datagram with no room (%.1f ms) A's reader "
                        "ran %.1f ms and waited to run %.1f ms\n",
                        i + 1, static_cast<double>(silence.Ns()) / 1e6,
                        static_cast<double>(silence.llLastNoRoomNs - silence.llFromNs) / 1e6,
                        static_cast<double>(share.llRunNs) / 1e6, static_cast<double>(share.llWaitNs) / 1e6);
            EXPECT_GE(3 * share.llWaitNs, share.llSpanNs)
                << "conn " << i + 1 << " was timed out " << strWhen << " while " << pszPeer
                << "'s datagrams found no room in A's socket, and A's reader was not kept from running: it ran "
                << share.llRunNs / 1000000 << " ms and waited to run " << share.llWaitNs / 1000000 << " ms of "
                << share.llSpanNs / 1000000 << " ms\n" << s << "\n" << Told();
        }
    }
    // C's time-out changed the count every line carries: a line of B's connection followed it.
    EXPECT_GE(nLinesOfB, 1u) << Told();
}
