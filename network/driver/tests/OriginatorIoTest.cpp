// Two of our stacks, A on this host and B on the peer host, joined by a veth pair: A opens an I/O
// connection to B from its CCO instance once both scan; tshark decodes what goes over the wire.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/if_ether.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "NetLab.h"
#include "tarvic/TextLines.h"

using namespace nethra::test;
namespace fs = std::filesystem;

namespace {

// A CCO instance (Set_Attributes_All data) to 10.77.0.2: class 1, cyclic, RPI 50 ms both ways with
// the multiplier x4 (a 200 ms time-out; the multiplier's code: 0 for x4 up to 7 for x512),
// O->T with the 32-bit run/idle header (format 0) and 4 bytes, T->O without header (format 2)
// and 8 bytes, the Message Router as target.
std::string CcoInstance(const char* pszToParams = "0a40", const char* pszRpi = "50c30000",
                     const char* pszMultiplier = "00")
{
    return std::string("2000 0000 0000 0000 00 00 ffffffff ") + pszMultiplier + " 01 " + pszRpi + " 0a40 " + pszRpi +
           " " + pszToParams +
           " 08 00 12 09 31302e37372e302e32 00 20 02 24 01 0000 0000 0000 6500 0000 0000000000000000";
}

// A busy process on every core this test may use, for as long as it lives.
class CCpuLoad {
public:
    CCpuLoad()
    {
        cpu_set_t set;
        CPU_ZERO(&set);
        const int nCores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 2;
        for (int i = 0; i < nCores; ++i) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::alarm(120); // never outlives a test that is killed
                volatile unsigned long ulSpin = 0;
                for (;;)
                    ulSpin = ulSpin + 1;
            }
            if (pid > 0)
                m_vecPids.push_back(pid);
        }
    }
    ~CCpuLoad()
    {
        for (pid_t pid : m_vecPids)
            ::kill(pid, SIGKILL);
        for (pid_t pid : m_vecPids)
            ::waitpid(pid, nullptr, 0);
    }
    CCpuLoad(const CCpuLoad&) = delete;
    CCpuLoad& operator=(const CCpuLoad&) = delete;

private:
    std::vector<pid_t> m_vecPids;
};

// When a host hands the I/O datagrams of one sender to its stacks' sockets. The capture's stamps
// are taken as the sender sends; a loaded host may hold a datagram after that, and until it is
// handed over a stack cannot see it. A packet socket on the receiving interface is served in the
// same pass of the kernel that fills the stack's socket, and a real-time thread reading it wakes
// at once whatever the load: the longest interval between its reads is the longest silence the
// receiving stack could have seen.
class CDeliveryWatch {
public:
    // iNetNs: the receiving host's namespace (-1: this one).
    CDeliveryWatch(int iNetNs, const char* pszInterface, const char* pszFrom)
    {
        ::inet_pton(AF_INET, pszFrom, &m_dwFrom);
        std::atomic<int> nReady{0};
        m_thread = std::thread([this, iNetNs, pszInterface, &nReady] {
            sched_param param{};
            param.sched_priority = 50;
            const bool bOk = (iNetNs < 0 || ::setns(iNetNs, CLONE_NEWNET) == 0) &&
                             ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &param) == 0 && Open(pszInterface);
            nReady = bOk ? 1 : -1;
            if (bOk)
                Watch();
        });
        while (nReady.load() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        m_bOk = nReady.load() == 1;
    }
    ~CDeliveryWatch() { Stop(); }
    CDeliveryWatch(const CDeliveryWatch&) = delete;
    CDeliveryWatch& operator=(const CDeliveryWatch&) = delete;
    bool Ok() const { return m_bOk; }
    void Stop()
    {
        m_bStop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_iFd >= 0)
            ::close(m_iFd);
        m_iFd = -1;
    }
    // The datagrams handed over, the longest interval between two of them (or from the start of the
    // watch to the first) that ended after the last Restart, and when the last one came (the start
    // without one).
    std::size_t Count() const
    {
        const std::lock_guard lock(m_mutex);
        return m_nCount;
    }
    std::chrono::steady_clock::time_point Last() const
    {
        const std::lock_guard lock(m_mutex);
        return m_tLast;
    }
    int Error() const { return m_iError; }
    double LongestWait() const { return m_dLongestWait; }
    // Whether datagrams were handed over from before tFrom to after tTo: every silence between is
    // one of the intervals LongestSilence measured.
    bool Spans(std::chrono::steady_clock::time_point tFrom, std::chrono::steady_clock::time_point tTo) const
    {
        const std::lock_guard lock(m_mutex);
        return m_nCount > 0 && m_tFirst < tFrom && m_tLast > tTo;
    }
    // Whether a datagram was handed over after t.
    bool After(std::chrono::steady_clock::time_point t) const
    {
        const std::lock_guard lock(m_mutex);
        return m_nCount > 0 && m_tLast > t;
    }
    double LongestSilence() const
    {
        const std::lock_guard lock(m_mutex);
        return m_dLongest;
    }
    // The longest silence that had lasted by tSeen, of those that began after tAfter or (bEnded)
    // ended after it: one that still ran at tSeen counts up to then.
    double LongestSilenceBy(std::chrono::steady_clock::time_point tAfter, bool bEnded,
                            std::chrono::steady_clock::time_point tSeen) const
    {
        const std::lock_guard lock(m_mutex);
        double d = 0;
        const auto consider = [&](std::chrono::steady_clock::time_point tFrom, std::chrono::steady_clock::time_point tTo,
                                  double dSeconds) {
            if (tFrom >= tSeen || (bEnded ? tTo <= tAfter : tFrom <= tAfter))
                return;
            d = std::max(d, tTo <= tSeen ? dSeconds : std::chrono::duration<double>(tSeen - tFrom).count());
        };
        for (const ST_GAP& gap : m_vecGaps)
            consider(gap.tFrom, gap.tTo, gap.dSeconds);
        consider(m_tLast, std::chrono::steady_clock::time_point::max(), 0);
        return d;
    }
    // Silences that ended before now are not judged: the one running now is, whole.
    void Restart()
    {
        const std::lock_guard lock(m_mutex);
        m_dLongest = 0;
    }

private:
    bool Open(const char* pszInterface)
    {
        m_iFd = ::socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC, htons(ETH_P_IP));
        sockaddr_ll sa{};
        sa.sll_family = AF_PACKET;
        sa.sll_protocol = htons(ETH_P_IP);
        sa.sll_ifindex = static_cast<int>(::if_nametoindex(pszInterface));
        const timeval tv{0, 100000}; // Stop is seen within a tenth of a second
        const int iOn = 1;
        return m_iFd >= 0 && sa.sll_ifindex > 0 &&
               ::bind(m_iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0 &&
               ::setsockopt(m_iFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv) == 0 &&
               ::setsockopt(m_iFd, SOL_SOCKET, SO_TIMESTAMPNS, &iOn, sizeof iOn) == 0;
    }
    void Watch()
    {
        std::uint8_t aby[2048];
        auto tWoke = std::chrono::steady_clock::now();
        // Before the first datagram, the silence runs from the start of the watch.
        std::chrono::steady_clock::time_point tLast = tWoke;
        {
            const std::lock_guard lock(m_mutex);
            m_tLast = tWoke;
        }
        while (!m_bStop.load()) {
            // With the kernel's stamp, taken as the sender sent it.
            alignas(cmsghdr) char acControl[CMSG_SPACE(sizeof(timespec))];
            iovec iov{aby, sizeof aby};
            msghdr msg{};
            msg.msg_iov = &iov;
            msg.msg_iovlen = 1;
            msg.msg_control = acControl;
            msg.msg_controllen = sizeof acControl;
            const ssize_t n = ::recvmsg(m_iFd, &msg, 0);
            const auto tNow = std::chrono::steady_clock::now();
            // Woken at the latest a tenth of a second after the last wake: longer, the machine itself stood.
            m_dLongestWait = std::max(m_dLongestWait, std::chrono::duration<double>(tNow - tWoke).count());
            tWoke = tNow;
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                m_iError = errno; // a real-time thread must not spin on a broken socket
                return;
            }
            if (n < 28)
                continue;
            const std::size_t nHeader = static_cast<std::size_t>(aby[0] & 0x0F) * 4;
            std::uint32_t dwSource = 0;
            std::memcpy(&dwSource, aby + 12, 4);
            if (aby[9] != IPPROTO_UDP || dwSource != m_dwFrom || static_cast<std::size_t>(n) < nHeader + 8 ||
                ((aby[nHeader + 2] << 8) | aby[nHeader + 3]) != 2222)
                continue;
            double dSent = -1;
            for (cmsghdr* p = CMSG_FIRSTHDR(&msg); p != nullptr; p = CMSG_NXTHDR(&msg, p)) {
                if (p->cmsg_level == SOL_SOCKET && p->cmsg_type == SCM_TIMESTAMPNS) {
                    timespec ts{};
                    std::memcpy(&ts, CMSG_DATA(p), sizeof ts);
                    dSent = static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
                }
            }
            // The silence before this datagram: as it was handed over, or as it was sent when that is
            // longer (a machine that stood still between handing a datagram over and this thread's
            // read shortens the first; a peer that stood still shows in the second).
            double dSilence = std::chrono::duration<double>(tNow - tLast).count();
            if (m_nCount > 0 && dSent >= 0 && m_dLastSent >= 0)
                dSilence = std::max(dSilence, dSent - m_dLastSent);
            m_dLastSent = dSent;
            const auto tLast0 = tLast;
            tLast = tNow;
            const std::lock_guard lock(m_mutex);
            if (m_nCount++ == 0)
                m_tFirst = tNow;
            m_dLongest = std::max(m_dLongest, dSilence);
            m_vecGaps.push_back(ST_GAP{tLast0, tNow, dSilence});
            m_tLast = tNow;
        }
    }

    int m_iFd = -1;
    int m_iError = 0;
    std::uint32_t m_dwFrom = 0;
    bool m_bOk = false;
    std::atomic<bool> m_bStop{false};
    mutable std::mutex m_mutex;
    std::size_t m_nCount = 0;
    double m_dLongest = 0;
    // Each datagram's silence before it: from the one before (or the start of the watch) to it.
    struct ST_GAP {
        std::chrono::steady_clock::time_point tFrom;
        std::chrono::steady_clock::time_point tTo;
        double dSeconds;
    };
    std::vector<ST_GAP> m_vecGaps;
    double m_dLongestWait = 0;
    double m_dLastSent = -1;
    std::chrono::steady_clock::time_point m_tFirst{};
    std::chrono::steady_clock::time_point m_tLast{};
    std::thread m_thread;
};

class OriginatorIoTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pLab = std::make_unique<CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "network namespaces cannot be made here";
        m_dir = fs::temp_directory_path() / ("nethra-io-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        std::ofstream(m_dir / "a.cmd").flush();
        std::ofstream(m_dir / "b.cmd").flush();
    }
    void TearDown() override
    {
        if (m_pidB > 0)
            ::kill(m_pidB, SIGCONT);
        m_pLab.reset();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // bDriven: the side's clock stands until the test moves it (Step).
    void StartB(bool bDriven = false)
    {
        std::vector<std::string> vecArgs = {NETHRA_IO_PEER, "--lock", "--scan", "--commands", (m_dir / "b.cmd").string()};
        if (bDriven)
            vecArgs.insert(vecArgs.end(), {"--clock", std::to_string(m_llClockUs)});
        m_pidB = m_pLab->SpawnOnPeer(vecArgs, (m_dir / "b.out").string());
        ASSERT_GT(m_pidB, 0);
        ASSERT_TRUE(WaitFor("b.out", "ready"));
    }
    void StartA(const std::string& strInstance, bool bDriven = false)
    {
        std::vector<std::string> vecArgs = {NETHRA_IO_PEER, "--instance", strInstance, "--scan", "--commands",
                                            (m_dir / "a.cmd").string()};
        if (bDriven)
            vecArgs.insert(vecArgs.end(), {"--clock", std::to_string(m_llClockUs)});
        m_pidA = m_pLab->SpawnOnThisHost(vecArgs, (m_dir / "a.out").string());
        ASSERT_GT(m_pidA, 0);
        ASSERT_TRUE(WaitFor("a.out", "ready"));
    }
    // A driven side's traffic counters after a pass.
    struct ST_COUNTS {
        long long llClockUs = -1; // -1: no answer
        unsigned uConsumed = 0;
        unsigned uProduced = 0;
    };
    // Has a driven side run a pass ("pass") or set its clock and run one ("clock <us>"); its answer.
    ST_COUNTS Pass(const std::string& strSide, const std::string& strCommand = "pass") const
    {
        const std::string strOut = strSide + ".out";
        const std::size_t nFrom = Read(strOut).size();
        Command(strSide + ".cmd", strCommand);
        ST_COUNTS c;
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (c.llClockUs < 0 && std::chrono::steady_clock::now() < tEnd) {
            const std::string s = Read(strOut);
            // From the newline that ended the output before the command.
            const std::size_t n = s.find("\nclock ", nFrom > 0 ? nFrom - 1 : 0);
            if (n != std::string::npos && s.find('\n', n + 1) != std::string::npos &&
                std::sscanf(s.c_str() + n + 1, "clock %lld consumed %u produced %u", &c.llClockUs, &c.uConsumed,
                            &c.uProduced) != 3)
                c.llClockUs = -1;
            if (c.llClockUs < 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return c;
    }

    std::int64_t m_llClockUs = 1000000000; // the driven sides' clock
    std::string Read(const std::string& strName) const
    {
        std::ifstream in(m_dir / strName);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Waits until the file holds the text after its first nFrom bytes.
    bool WaitFor(const std::string& strName, const std::string& strText, std::size_t nFrom = 0, int nSeconds = 30) const
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(nSeconds);
        while (std::chrono::steady_clock::now() < tEnd) {
            const std::string s = Read(strName);
            if (s.size() > nFrom && s.find(strText, nFrom) != std::string::npos)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void Command(const std::string& strName, const std::string& strLine) const
    {
        std::ofstream(m_dir / strName, std::ios::app) << strLine << "\n";
    }

    std::unique_ptr<CNetLab> m_pLab;
    fs::path m_dir;
    pid_t m_pidA = -1;
    pid_t m_pidB = -1;
};

} // namespace

// Both stacks on clocks the test drives, in steps of 10 ms: each produces, and judges its peer, only as
// its clock moves, and after each step A has taken what B sent in it. A loaded machine gives the same
// datagrams at the same instants of the stacks' clocks; only the opening and its retries go by the
// machine's time.
TEST_F(OriginatorIoTest, ConfiguredConnectionRunsTimesOutAndReopens)
{
    constexpr std::int64_t kStepUs = 10000;
    StartB(true);
    CCapture cap("tvlab0", (m_dir / "io.pcapng").string(), "tcp port 44818 or udp port 2222");
    ASSERT_TRUE(cap.Ok());
    StartA(CcoInstance(), true);
    // Open: both words 54 and the CCO status (0, 0). The clocks stand meanwhile.
    ASSERT_TRUE(WaitFor("a.out", "conn 1 list 4 ot 54 to 54 cco 0/0x0000")) << Read("a.out");
    ST_COUNTS a = Pass("a"), b = Pass("b");
    ASSERT_GE(a.llClockUs, 0) << Read("a.out");
    ASSERT_GE(b.llClockUs, 0) << Read("b.out");
    // One step of both clocks (B's when bB); then A runs passes at its clock until it took what B
    // produced in the step.
    const auto step = [&](bool bB) {
        m_llClockUs += kStepUs;
        const std::string strClock = "clock " + std::to_string(m_llClockUs);
        const ST_COUNTS a0 = a, b0 = b;
        a = Pass("a", strClock);
        ASSERT_EQ(a.llClockUs, m_llClockUs) << Read("a.out");
        if (!bB)
            return;
        b = Pass("b", strClock);
        ASSERT_EQ(b.llClockUs, m_llClockUs) << Read("b.out");
        for (int i = 0; i < 1000 && a.uConsumed - a0.uConsumed < b.uProduced - b0.uProduced; ++i)
            a = Pass("a");
        ASSERT_GE(a.uConsumed - a0.uConsumed, b.uProduced - b0.uProduced) << "A did not take what B sent\n"
                                                                         << Read("a.out");
    };
    Command("a.cmd", "write 1 5a 01 02 03");
    for (int i = 0; i < 30 && Read("b.out").find("Received new data 5A") == std::string::npos; ++i)
        ASSERT_NO_FATAL_FAILURE(step(true));
    ASSERT_NE(Read("b.out").find("Received new data 5A"), std::string::npos) << Read("b.out");
    // Three RPIs more: datagrams both ways.
    for (int i = 0; i < 15; ++i)
        ASSERT_NO_FATAL_FAILURE(step(true));
    cap.Stop();

    // The Forward_Open: class 1, both sockaddr items; the reply: 26 bytes and its items.
    EXPECT_EQ(cap.Decode("-Y \"cip.service == 0x54\" -T fields -e cip.cm.transport_type_trigger "
                         "-e enip.cpf.itemcount"),
              "0x01\t4\n");
    EXPECT_EQ(cap.Decode("-Y \"cip.service == 0xd4\" -T fields -e enip.cpf.itemcount -e cip.genstat "
                         "-e enip.sinport"),
              "4\t0x00\t2222,2222\n");
    // Datagrams both ways, sequence numbers rising; A's carry the run/idle header after the count.
    const auto fromA = Lines(cap.Decode("-Y \"udp.srcport == 2222 && ip.src == 10.77.0.1\" -T fields -e udp.payload"));
    const auto fromB = Lines(cap.Decode("-Y \"udp.srcport == 2222 && ip.src == 10.77.0.2\" -T fields -e udp.payload"));
    ASSERT_GE(fromA.size(), 3u);
    ASSERT_GE(fromB.size(), 3u);
    for (const auto* pDatagrams : {&fromA, &fromB}) {
        std::uint32_t dwLast = 0;
        for (const std::string& s : *pDatagrams) {
            ASSERT_EQ(s.substr(0, 12), "020002800800");
            const std::uint32_t dwSeq = static_cast<std::uint32_t>(std::stoul(s.substr(26, 2) + s.substr(24, 2) +
                                                                              s.substr(22, 2) + s.substr(20, 2),
                                                                              nullptr, 16));
            EXPECT_GT(dwSeq, dwLast);
            dwLast = dwSeq;
        }
    }
    EXPECT_EQ(fromA.back().substr(40, 8), "01000000");
    EXPECT_EQ(fromA.back().size(), 2u * (18 + 10));
    EXPECT_EQ(fromB.back().size(), 2u * (18 + 10));
    EXPECT_EQ(cap.Decode("-Y \"_ws.malformed || _ws.expert.severity >= warning\""), "");

    // Steps until B produced, then B frozen right after (its clock stands, the process too): A times
    // the connection out (word 33, status (1, 0x0203), one Connection Timeout) at its first watchdog
    // step (every 14 ms of its clock) 200 ms (50 ms × 4) or more after B's last datagram reached it.
    EXPECT_EQ(Read("a.out").find("cco 1/"), std::string::npos) << "timed out while B produced\n" << Read("a.out");
    for (unsigned uBefore = b.uProduced; b.uProduced == uBefore;)
        ASSERT_NO_FATAL_FAILURE(step(true));
    const std::int64_t llLastOfB = m_llClockUs;
    const unsigned uProducedAtLastOfB = a.uProduced;
    ASSERT_EQ(::kill(m_pidB, SIGSTOP), 0);
    const std::size_t nMark = Read("a.out").size();
    const std::string strTimedOut = "conn 1 list 2 ot 33 to 33 cco 1/0x0203 timeouts ";
    std::vector<std::int64_t> vecProducedAt; // A's clock at each of its datagrams meanwhile
    while (Read("a.out").find(strTimedOut, nMark) == std::string::npos && m_llClockUs - llLastOfB < 1000000) {
        const unsigned uBefore = a.uProduced;
        ASSERT_NO_FATAL_FAILURE(step(false));
        if (a.uProduced != uBefore)
            vecProducedAt.push_back(m_llClockUs);
    }
    const std::string strAfter = Read("a.out").substr(nMark);
    ASSERT_NE(strAfter.find(strTimedOut), std::string::npos) << strAfter;
    EXPECT_GE(std::stoi(strAfter.substr(strAfter.find(strTimedOut) + strTimedOut.size())), 1);
    const std::int64_t llTimedOut = m_llClockUs;
    EXPECT_GE(llTimedOut - llLastOfB, 200000);
    EXPECT_LT(llTimedOut - llLastOfB, 200000 + 14000 + kStepUs);
    // A produced every 50 ms until then (a datagram due at the time-out's step is not sent), and nothing
    // after.
    EXPECT_EQ(a.uProduced - uProducedAtLastOfB, vecProducedAt.size());
    ASSERT_FALSE(vecProducedAt.empty());
    for (std::size_t i = 1; i < vecProducedAt.size(); ++i)
        EXPECT_EQ(vecProducedAt[i] - vecProducedAt[i - 1], 50000) << i;
    EXPECT_LE(vecProducedAt.front() - llLastOfB, 50000);
    EXPECT_GE(vecProducedAt.back() + 50000, llTimedOut);
    const unsigned uProducedAtTimeOut = a.uProduced;
    for (int i = 0; i < 10; ++i)
        ASSERT_NO_FATAL_FAILURE(step(false));
    EXPECT_EQ(a.uProduced, uProducedAtTimeOut) << "A produced after it timed the connection out";
    // B resumed, both clocks going on: the connection is opened again (the retry goes by the machine's
    // time).
    ASSERT_EQ(::kill(m_pidB, SIGCONT), 0);
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Read("a.out").find("conn 1 list 4 ot 54 to 54 cco 0/0x0000", nMark) == std::string::npos &&
           std::chrono::steady_clock::now() < tEnd) {
        m_llClockUs += kStepUs;
        const std::string strClock = "clock " + std::to_string(m_llClockUs);
        ASSERT_GE(Pass("a", strClock).llClockUs, 0) << Read("a.out");
        ASSERT_GE(Pass("b", strClock).llClockUs, 0) << Read("b.out");
    }
    EXPECT_NE(Read("a.out").find("conn 1 list 4 ot 54 to 54 cco 0/0x0000", nMark), std::string::npos) << Read("a.out");
}

TEST_F(OriginatorIoTest, UnderLoadNoConnectionTimesOutWhileItsPeerProduces)
{
    // RPI 10 ms both ways with the smallest multiplier: a 40 ms time-out on each side.
    constexpr double kTimeoutS = 0.040;
    StartB();
    StartA(CcoInstance("0a40", "10270000"));
    ASSERT_TRUE(WaitFor("a.out", "conn 1 list 4 ot 54 to 54 cco 0/0x0000")) << Read("a.out");
    // Each side's Connection Manager time-out count, asked for now: the answer is a line of its own
    // after the question, not the count the status lines carry.
    const auto timeouts = [this](const std::string& strSide) {
        const std::size_t nFrom = Read(strSide + ".out").size();
        Command(strSide + ".cmd", "timeouts");
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < tEnd) {
            const std::string s = Read(strSide + ".out");
            // From the newline that ended the output before the question ("ready" came first).
            const std::size_t n = s.find("\ntimeouts ", nFrom > 0 ? nFrom - 1 : 0);
            const std::size_t nEnd = n == std::string::npos ? n : s.find('\n', n + 1);
            if (nEnd != std::string::npos)
                return std::stoi(s.substr(n + 10, nEnd - n - 10));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return -1;
    };
    // What each host hands to its stack: B's datagrams at A, A's at B.
    const int iPeerNs = ::open(("/proc/" + std::to_string(m_pLab->PeerPid()) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(iPeerNs, 0);
    CDeliveryWatch atA(-1, "tvlab0", kPeerAddress);
    CDeliveryWatch atB(iPeerNs, "tvlab1", kLocalAddress);
    ::close(iPeerNs);
    ASSERT_TRUE(atA.Ok() && atB.Ok()) << "no real-time packet socket here";
    // Until both hosts hand traffic over: a machine loaded from outside may have starved a side
    // (or timed the connection out and not yet opened it again) before the watch began.
    const auto handed = [&atA, &atB](std::chrono::steady_clock::time_point t) {
        return atA.After(t) && atB.After(t);
    };
    const auto waitHanded = [&handed](std::chrono::steady_clock::time_point t, std::chrono::seconds cap) {
        const auto tEnd = std::chrono::steady_clock::now() + cap;
        while (!handed(t) && std::chrono::steady_clock::now() < tEnd)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    waitHanded(std::chrono::steady_clock::now(), std::chrono::seconds(60));
    ASSERT_TRUE(handed(std::chrono::steady_clock::time_point{}))
        << atA.Count() << " datagrams of B handed to A, " << atB.Count() << " of A to B before the load\n"
        << Read("a.out");
    // Judged from here: the time-outs counted after the question came after a silence that ran now or later.
    const auto tJudged = std::chrono::steady_clock::now();
    atA.Restart();
    atB.Restart();
    const int nBeforeA = timeouts("a");
    const int nBeforeB = timeouts("b");
    ASSERT_GE(nBeforeA, 0);
    ASSERT_GE(nBeforeB, 0);
    // The load runs 5 s, and on until both hosts handed traffic over after that (the sides may both
    // stand still for a while without a silence at either), at most a minute: traffic that stops
    // without a time-out fails below.
    const auto tLoad = std::chrono::steady_clock::now();
    {
        CCpuLoad load;
        std::this_thread::sleep_for(std::chrono::seconds(5));
        waitHanded(std::chrono::steady_clock::now(), std::chrono::seconds(55));
    }
    const auto tLoadEnd = std::chrono::steady_clock::now();
    const int nAfterA = timeouts("a");
    const int nAfterB = timeouts("b");
    // Without a time-out, on until both hosts handed traffic over after the load too; with one the
    // watch ends now.
    if (nAfterA == nBeforeA && nAfterB == nBeforeB)
        waitHanded(tLoadEnd, std::chrono::seconds(10));
    atA.Stop();
    atB.Stop();
    ASSERT_GE(nAfterA, nBeforeA);
    ASSERT_GE(nAfterB, nBeforeB);
    const int nTimeoutsA = nAfterA - nBeforeA;
    const int nTimeoutsB = nAfterB - nBeforeB;

    // A side may time its peer out only after a silence of the time-out in what its host handed it
    // (a loaded machine may starve the peer, or hold its datagrams: that is no fault of the side).
    // Each time-out came at the latest when its side saw the count rise: by then such a silence had
    // lasted, begun after the side's time-out before (the one that silence followed), else still
    // running when the judging began. A side that timed out a producing peer saw it at once, before
    // the peer in turn timed it out and fell silent (unless the side itself stood still so long).
    const auto judge = [&](const std::string& strSide, int nFrom, int nTo, const CDeliveryWatch& at) {
        std::vector<std::chrono::steady_clock::time_point> vecSeen(static_cast<std::size_t>(nTo - nFrom));
        std::vector<bool> vecFound(vecSeen.size(), false);
        for (const std::string& str : Lines(Read(strSide + ".out"))) {
            unsigned uCount = 0;
            double dSeen = 0;
            if (std::sscanf(str.c_str(), "time-out count %u seen %lf", &uCount, &dSeen) == 2 &&
                static_cast<int>(uCount) > nFrom && static_cast<int>(uCount) <= nTo) {
                const std::size_t i = static_cast<std::size_t>(static_cast<int>(uCount) - nFrom - 1);
                vecSeen[i] = std::chrono::steady_clock::time_point(
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(dSeen)));
                vecFound[i] = true;
            }
        }
        for (std::size_t i = 0; i < vecSeen.size(); ++i) {
            ASSERT_TRUE(vecFound[i]) << strSide << " did not say when it saw time-out " << nFrom + 1 + i << "\n"
                                     << Read(strSide + ".out");
            const double dSilence = i == 0 ? at.LongestSilenceBy(tJudged, true, vecSeen[i])
                                           : at.LongestSilenceBy(vecSeen[i - 1], false, vecSeen[i]);
            EXPECT_GE(dSilence, kTimeoutS) << "time-out " << nFrom + 1 + i << " at " << strSide
                                          << ": its peer's longest silence handed over before it " << dSilence;
        }
    };
    judge("a", nBeforeA, nAfterA, atA);
    judge("b", nBeforeB, nAfterB, atB);
    EXPECT_EQ(atA.Error(), 0);
    EXPECT_EQ(atB.Error(), 0);
    // Without a time-out, both sides produced through the load: each host handed the other's datagrams
    // over from before it to after it, no silence between them unmeasured. The test did its work.
    if (nTimeoutsA == 0 && nTimeoutsB == 0) {
        EXPECT_TRUE(atA.Spans(tLoad, tLoadEnd)) << atA.Count() << " datagrams of B handed to A";
        EXPECT_TRUE(atB.Spans(tLoad, tLoadEnd)) << atB.Count() << " datagrams of A handed to B";
    }
    RecordProperty("LongestSilenceOfAHandedToB_ms", static_cast<int>(atB.LongestSilence() * 1000));
    RecordProperty("LongestSilenceOfBHandedToA_ms", static_cast<int>(atA.LongestSilence() * 1000));
    std::printf("time-outs A %d B %d; longest silence of B handed to A %.4f, of A handed to B %.4f; datagrams %zu %zu;"
                " longest waits of the watches %.4f %.4f\n",
                nTimeoutsA, nTimeoutsB, atA.LongestSilence(), atB.LongestSilence(), atA.Count(), atB.Count(),
                atA.LongestWait(), atB.LongestWait());
}

TEST_F(OriginatorIoTest, WithoutScanningTheTargetRefusesAndDrops)
{
    // B with its CCO unlocked: event 8 leaves it idle; A's Forward_Open gets 0x01 / 0x0110.
    m_pidB = m_pLab->SpawnOnPeer({NETHRA_IO_PEER, "--scan"}, (m_dir / "b.out").string());
    ASSERT_GT(m_pidB, 0);
    ASSERT_TRUE(WaitFor("b.out", "ready"));
    EXPECT_NE(Read("b.out").find("state 2"), std::string::npos) << Read("b.out");
    StartA(CcoInstance());
    EXPECT_TRUE(WaitFor("a.out", "conn 1 list 2 ot 65 to 65 cco 1/0x0110")) << Read("a.out");
}

TEST_F(OriginatorIoTest, MulticastTargetToOriginatorIsConsumed)
{
    // Both hosts route multicast over the veth pair.
    int iStatus = 0;
    RunCommand("ip route add 224.0.0.0/4 dev tvlab0 2>&1", &iStatus);
    ASSERT_EQ(iStatus, 0);
    RunCommand("nsenter -t " + std::to_string(m_pLab->PeerPid()) + " -n ip route add 224.0.0.0/4 dev tvlab1 2>&1",
               &iStatus);
    ASSERT_EQ(iStatus, 0);
    StartB();
    CCapture cap("tvlab0", (m_dir / "mc.pcapng").string(), "udp port 2222");
    ASSERT_TRUE(cap.Ok());
    StartA(CcoInstance("0a20")); // T->O multicast
    ASSERT_TRUE(WaitFor("a.out", "conn 1 list 4 ot 54 to 54 cco 0/0x0000")) << Read("a.out");
    // A consumes what B sends to its group.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::size_t nMark = 0;
    bool bConsumed = false;
    while (!bConsumed && std::chrono::steady_clock::now() < tEnd) {
        nMark = Read("a.out").size();
        Command("a.cmd", "stats");
        ASSERT_TRUE(WaitFor("a.out", "stats consumed", nMark));
        const std::string s = Read("a.out").substr(nMark);
        bConsumed = s.find("stats consumed 0 ") == std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    cap.Stop();
    EXPECT_TRUE(bConsumed) << cap.Decode("-c 12");
    const auto groups = Lines(cap.Decode("-Y \"ip.src == 10.77.0.2\" -T fields -e ip.dst"));
    ASSERT_FALSE(groups.empty());
    EXPECT_EQ(groups.back(), "239.192.0.0");
    EXPECT_EQ(cap.Decode("-Y \"_ws.malformed || _ws.expert.severity >= warning\""), "");
}

TEST_F(OriginatorIoTest, StopClosesTheConnectionAndReadsTheReplyBeforeClosingTheLink)
{
    StartB();
    // A 25.6 s time-out (x512): a loaded machine that keeps B or A from running a while must not
    // have closed the connection before the stop comes.
    StartA(CcoInstance("0a40", "50c30000", "07"));
    ASSERT_TRUE(WaitFor("a.out", "conn 1 list 4 ot 54 to 54 cco 0/0x0000")) << Read("a.out");
    CCapture cap("tvlab0", (m_dir / "stop.pcapng").string(), "tcp port 44818");
    ASSERT_TRUE(cap.Ok());
    // A stops: its Forward_Close goes out and B answers it.
    ASSERT_EQ(::kill(m_pidA, SIGTERM), 0);
    ASSERT_TRUE(WaitFor("a.out", "ThreadScanner is Stopped")) << Read("a.out");
    cap.Stop();
    EXPECT_EQ(cap.Decode("-Y \"cip.service == 0x4e || cip.service == 0xce\" -T fields -e ip.src -e cip.service"),
              "10.77.0.1\t0x4e\n10.77.0.2\t0xce\n")
        << Read("a.out") << Read("b.out");
    // A read the reply before it closed the link: no reset either way.
    EXPECT_EQ(cap.Decode("-Y \"tcp.flags.reset == 1\" -T fields -e ip.src"), "");
    EXPECT_NE(cap.Decode("-Y \"tcp.flags.fin == 1 && ip.src == 10.77.0.1\" -T fields -e ip.src"), "");
}
