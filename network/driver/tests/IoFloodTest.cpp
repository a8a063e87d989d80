// A scanner (A, our stack on this host) holds a class-1 connection to each of two of our stacks as
// targets, B on the peer host and C on a host of its own, while two sources on the peer host flood
// A's I/O port with datagrams of connection IDs no connection has. C stops during the flood: A
// times it out, and never B, which goes on producing.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "IoFlood.h"
#include "NetLab.h"

using namespace nethra::test;
namespace fs = std::filesystem;

namespace {

// What the flood sends in all (two sources, half each) and how fast. A stack that reads one datagram
// per socket event, into the system's default buffer, loses nearly all of a producing peer's
// datagrams to it and times the peer out. The test waits for the whole flood: a machine on which the
// sources cannot keep the rate only makes the flood last longer.
constexpr double kFloodPerSecond = 150000;
constexpr std::uint64_t kFloodTotal = 1500000;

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

// The UDP datagrams this host took in so far, those its sockets had no room for included.
std::uint64_t UdpArrived()
{
    std::ifstream in("/proc/net/snmp");
    std::string strNames, strValues;
    for (std::string s; std::getline(in, s);) {
        if (s.rfind("Udp: ", 0) != 0)
            continue;
        if (strNames.empty())
            strNames = s;
        else
            strValues = s;
    }
    std::istringstream names(strNames), values(strValues);
    std::uint64_t n = 0;
    for (std::string strName, strValue; names >> strName && values >> strValue;)
        if (strName == "InDatagrams" || strName == "InErrors")
            n += std::stoull(strValue);
    return n;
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
    ASSERT_GT(m_pLab->SpawnOnThisHost(Peer("a", {"--instance", Instance(kPeerAddress), "--instance",
                                                 Instance(CNetLab::HostAddress(nHostC)), "--scan"}),
                                      (m_dir / "a.out").string(), (m_dir / "a.err").string()),
              0);
    const fs::path a = m_dir / "a.out";
    // What the scanner printed, and what it told of a fault (a sanitizer's report ends it silently).
    const auto Told = [&] { return Read(a) + "-- its errors:\n" + Read(m_dir / "a.err"); };
    ASSERT_TRUE(WaitFor(a, "conn 1 list 4 ot 54 to 54 cco 0/0x0000")) << Told();
    ASSERT_TRUE(WaitFor(a, "conn 2 list 4 ot 54 to 54 cco 0/0x0000")) << Told();
    const std::size_t nOpen = Read(a).size();
    const std::uint64_t nArrived0 = UdpArrived();
    {
        // Until C's time-out was seen and the whole flood sent.
        CIoFlood flood(m_pLab->PeerPid(), {"10.77.0.3", "10.77.0.4"}, kLocalAddress, kFloodPerSecond, UINT64_MAX);
        ASSERT_TRUE(flood.Ok());
        while (flood.Sent() < kFloodTotal / 4)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_EQ(::kill(pidC, SIGSTOP), 0);
        EXPECT_TRUE(WaitFor(a, "conn 2 list 2 ot 33 to 33 cco 1/0x0203", nOpen, 120)) << Told();
        while (flood.Sent() < kFloodTotal)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        flood.Stop();
    }
    ::kill(pidC, SIGCONT);
    // The flood reached this host whole (what A's socket had no room for counts too).
    EXPECT_GE(UdpArrived() - nArrived0, kFloodTotal);
    // B produced all along: its connection stayed open, whatever else A's lines tell.
    std::istringstream lines(Read(a).substr(nOpen));
    std::size_t nLinesOfB = 0;
    for (std::string s; std::getline(lines, s);) {
        if (s.rfind("conn 1 ", 0) != 0)
            continue;
        ++nLinesOfB;
        EXPECT_EQ(s.rfind("conn 1 list 4 ot 54 to 54 cco 0/0x0000 ", 0), 0u) << s << "\n" << Told();
    }
    // C's time-out changed the count every line carries: a line of B's connection followed it.
    EXPECT_GE(nLinesOfB, 1u) << Told();
}
