// Two of our stacks, A on this host and B on the peer host, joined by a veth pair: A opens an I/O
// connection to B from its CCO instance once both scan; tshark decodes what goes over the wire.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "NetLab.h"

using namespace nethra::test;
namespace fs = std::filesystem;

namespace {

// A CCO instance (Set_Attributes_All data) to 10.77.0.2: class 1, cyclic, RPI 50 ms both ways (a
// 200 ms time-out that a loaded machine does not reach by accident),
// O->T with the 32-bit run/idle header (format 0) and 4 bytes, T->O without header (format 2)
// and 8 bytes, the Message Router as target.
std::string Instance(const char* pszToParams = "0a40", const char* pszRpi = "50c30000")
{
    return std::string("2000 0000 0000 0000 00 00 ffffffff 00 01 ") + pszRpi + " 0a40 " + pszRpi + " " + pszToParams +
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
    void StartB()
    {
        m_pidB = m_pLab->SpawnOnPeer({NETHRA_IO_PEER, "--lock", "--scan", "--commands", (m_dir / "b.cmd").string()},
                                     (m_dir / "b.out").string());
        ASSERT_GT(m_pidB, 0);
        ASSERT_TRUE(WaitFor("b.out", "ready"));
    }
    void StartA(const std::string& strInstance)
    {
        m_pidA = m_pLab->SpawnOnThisHost(
            {NETHRA_IO_PEER, "--instance", strInstance, "--scan", "--commands", (m_dir / "a.cmd").string()},
            (m_dir / "a.out").string());
        ASSERT_GT(m_pidA, 0);
        ASSERT_TRUE(WaitFor("a.out", "ready"));
    }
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

std::vector<std::string> Lines(const std::string& str)
{
    std::vector<std::string> v;
    std::istringstream in(str);
    for (std::string s; std::getline(in, s);)
        if (!s.empty())
            v.push_back(s);
    return v;
}

} // namespace

TEST_F(OriginatorIoTest, ConfiguredConnectionRunsTimesOutAndReopens)
{
    StartB();
    CCapture cap("tvlab0", (m_dir / "io.pcapng").string(), "tcp port 44818 or udp port 2222");
    ASSERT_TRUE(cap.Ok());
    StartA(Instance());
    // Open: both words 54 and the CCO status (0, 0).
    ASSERT_TRUE(WaitFor("a.out", "conn 1 list 4 ot 54 to 54 cco 0/0x0000")) << Read("a.out");
    Command("a.cmd", "write 1 5a 01 02 03");
    ASSERT_TRUE(WaitFor("b.out", "Received new data 5A")) << Read("b.out");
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

    // B frozen: A times the connection out (word 33, status (1, 0x0203), one Connection Timeout).
    CCapture freeze("tvlab0", (m_dir / "freeze.pcapng").string(), "udp port 2222");
    ASSERT_TRUE(freeze.Ok());
    const std::size_t nMark = Read("a.out").size();
    ASSERT_EQ(::kill(m_pidB, SIGSTOP), 0);
    ASSERT_TRUE(WaitFor("a.out", "conn 1 list 2 ot 33 to 33 cco 1/0x0203 timeouts ", nMark)) << Read("a.out");
    const std::string strAfter = Read("a.out").substr(nMark);
    const std::size_t nCount = strAfter.find("timeouts ", strAfter.find("cco 1/0x0203")) + 9;
    EXPECT_GE(std::stoi(strAfter.substr(nCount)), 1);
    freeze.Stop();
    // A stops producing once its watchdog ran out: 50 ms × 4 after B's last datagram, in 14 ms steps
    // (the bound leaves room for a loaded machine, not for another RPI multiple).
    const auto times = Lines(freeze.Decode("-Y \"udp.srcport == 2222\" -T fields -e ip.src -e frame.time_relative"));
    double dLastB = -1, dLastA = -1;
    for (const std::string& s : times) {
        const std::size_t nTab = s.find('\t');
        (s.substr(0, nTab) == "10.77.0.2" ? dLastB : dLastA) = std::stod(s.substr(nTab + 1));
    }
    ASSERT_GE(dLastB, 0);
    EXPECT_GE(dLastA - dLastB, 0.200 - 0.014 - 0.050 - 0.006);
    EXPECT_LE(dLastA - dLastB, 0.200 + 0.014 + 0.150);
    // Resumed, it is opened again.
    ASSERT_EQ(::kill(m_pidB, SIGCONT), 0);
    EXPECT_TRUE(WaitFor("a.out", "conn 1 list 4 ot 54 to 54 cco 0/0x0000", nMark, 60)) << Read("a.out");
}

TEST_F(OriginatorIoTest, UnderLoadNoConnectionTimesOutWhileItsPeerProduces)
{
    // RPI 10 ms both ways with the smallest multiplier: a 40 ms time-out on each side.
    constexpr double kTimeoutS = 0.040;
    StartB();
    StartA(Instance("0a40", "10270000"));
    ASSERT_TRUE(WaitFor("a.out", "conn 1 list 4 ot 54 to 54 cco 0/0x0000")) << Read("a.out");
    CCapture cap("tvlab0", (m_dir / "load.pcapng").string(), "udp port 2222");
    ASSERT_TRUE(cap.Ok());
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
    const int nBeforeA = timeouts("a");
    const int nBeforeB = timeouts("b");
    ASSERT_GE(nBeforeA, 0);
    ASSERT_GE(nBeforeB, 0);
    {
        CCpuLoad load;
        std::this_thread::sleep_for(std::chrono::seconds(5));
    }
    const int nAfterA = timeouts("a");
    const int nAfterB = timeouts("b");
    cap.Stop();
    ASSERT_GE(nAfterA, nBeforeA);
    ASSERT_GE(nAfterB, nBeforeB);
    const int nTimeoutsA = nAfterA - nBeforeA;
    const int nTimeoutsB = nAfterB - nBeforeB;

    // The longest silence of each side as the wire saw it. A side may time its peer out only after
    // a silence of the time-out (a loaded machine may starve the peer itself: that is no fault).
    double adLast[2] = {-1, -1}, adGap[2] = {0, 0};
    std::size_t anCount[2] = {0, 0};
    for (const std::string& s : Lines(cap.Decode("-T fields -e ip.src -e frame.time_relative"))) {
        const std::size_t nTab = s.find('\t');
        const int i = s.substr(0, nTab) == kPeerAddress ? 1 : 0;
        const double d = std::stod(s.substr(nTab + 1));
        if (adLast[i] >= 0 && d - adLast[i] > adGap[i])
            adGap[i] = d - adLast[i];
        adLast[i] = d;
        ++anCount[i];
    }
    // Both sides produced through the load (5 s at 10 ms: 500 each when nothing is lost).
    EXPECT_GE(anCount[0], 250u);
    EXPECT_GE(anCount[1], 250u);
    if (nTimeoutsA > 0) {
        EXPECT_GE(adGap[1], kTimeoutS) << nTimeoutsA << " time-outs at A, B's longest silence " << adGap[1];
    }
    if (nTimeoutsB > 0) {
        EXPECT_GE(adGap[0], kTimeoutS) << nTimeoutsB << " time-outs at B, A's longest silence " << adGap[0];
    }
    RecordProperty("LongestSilenceFromA_ms", static_cast<int>(adGap[0] * 1000));
    RecordProperty("LongestSilenceFromB_ms", static_cast<int>(adGap[1] * 1000));
}

TEST_F(OriginatorIoTest, WithoutScanningTheTargetRefusesAndDrops)
{
    // B with its CCO unlocked: event 8 leaves it idle; A's Forward_Open gets 0x01 / 0x0110.
    m_pidB = m_pLab->SpawnOnPeer({NETHRA_IO_PEER, "--scan"}, (m_dir / "b.out").string());
    ASSERT_GT(m_pidB, 0);
    ASSERT_TRUE(WaitFor("b.out", "ready"));
    EXPECT_NE(Read("b.out").find("state 2"), std::string::npos) << Read("b.out");
    StartA(Instance());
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
    StartA(Instance("0a20")); // T->O multicast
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
    StartA(Instance());
    ASSERT_TRUE(WaitFor("a.out", "conn 1 list 4 ot 54 to 54 cco 0/0x0000")) << Read("a.out");
    CCapture cap("tvlab0", (m_dir / "stop.pcapng").string(), "tcp port 44818");
    ASSERT_TRUE(cap.Ok());
    // A stops: its Forward_Close goes out and B answers it.
    ASSERT_EQ(::kill(m_pidA, SIGTERM), 0);
    ASSERT_TRUE(WaitFor("a.out", "ThreadScanner is Stopped")) << Read("a.out");
    cap.Stop();
    EXPECT_EQ(cap.Decode("-Y \"cip.service == 0x4e || cip.service == 0xce\" -T fields -e ip.src -e cip.service"),
              "10.77.0.1\t0x4e\n10.77.0.2\t0xce\n");
    // A read the reply before it closed the link: no reset either way.
    EXPECT_EQ(cap.Decode("-Y \"tcp.flags.reset == 1\" -T fields -e ip.src"), "");
    EXPECT_NE(cap.Decode("-Y \"tcp.flags.fin == 1 && ip.src == 10.77.0.1\" -T fields -e ip.src"), "");
}
