// Independent validators in the test's namespace: tshark decodes a scripted exchange
// with no malformed packet and no expert warning; the npm client st-ethernet-ip finds
// the stack by ListIdentity and reads Identity attribute 7 through SendRRData.
#include "StackClient.h"

#include "tarvic/FailedCapture.h"
#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <algorithm>
#include <unistd.h>

using namespace eiptest;
namespace fs = std::filesystem;

namespace {

// Runs argv (no shell) and returns its exit status; stdout (and stderr when bMerge) into strOut.
int RunProgram(const std::vector<std::string>& argv, std::string& strOut, bool bMerge = false)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        return -1;
    }
    pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fds[1], 1);
        if (bMerge) {
            ::dup2(fds[1], 2);
        } else {
            int nNull = ::open("/dev/null", O_WRONLY);
            ::dup2(nNull, 2);
        }
        std::vector<char*> args;
        for (const auto& a : argv) {
            args.push_back(const_cast<char*>(a.c_str()));
        }
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) {
        strOut.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    return WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
}

bool HaveProgram(const char* pszName)
{
    std::string strOut;
    return RunProgram({"sh", "-c", std::string("command -v ") + pszName}, strOut) == 0;
}

// A capture on lo by tshark, started and stopped by its process id. Its stop sends a mark
// (a datagram to port 9) and waits until the file holds it, so everything sent before is there.
class CCapture {
public:
    bool Start(const fs::path& file, const fs::path& log)
    {
        m_file = file;
        m_pid = ::fork();
        if (m_pid == 0) {
            int nLog = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(nLog, 2);
            ::dup2(nLog, 1);
            ::execlp("tshark", "tshark", "-i", "lo", "-f", "port 44818 or udp dst port 9", "-w", file.c_str(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // It says when it starts capturing.
        for (int i = 0; i < 600; ++i) {
            std::ifstream in(log);
            std::stringstream ss;
            ss << in.rdbuf();
            if (ss.str().find("Capturing on") != std::string::npos) {
                // Said before the capture is live: it is once a mark shows in the file.
                m_bCapturing = Mark("capture-live");
                return m_bCapturing;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    void Stop()
    {
        if (m_pid <= 0) {
            return;
        }
        // Once the mark sent after the exchange is in the file, the whole exchange is.
        if (m_bCapturing) {
            Mark("capture-end");
        }
        ::kill(m_pid, SIGINT);
        int nStatus = 0;
        ::waitpid(m_pid, &nStatus, 0);
        m_pid = -1;
    }
    ~CCapture() { Stop(); }

private:
    // The capture writes its file when a packet comes some time after its last write: a mark
    // goes out on each round until the file holds one (only a mark's packet carries its text: the
    // file's bytes tell, without a decoder started each round).
    bool Mark(const std::string& strText) const
    {
        CUdpClient mark;
        bool bSeen = false;
        for (int i = 0; i < 300 && !bSeen; ++i) {
            mark.SendTo(Bytes(strText.begin(), strText.end()), 9);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            std::ifstream in(m_file, std::ios::binary);
            const std::string strFile{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
            bSeen = strFile.find(strText) != std::string::npos;
        }
        return bSeen;
    }

    pid_t m_pid = -1;
    fs::path m_file;
    bool m_bCapturing = false;
};

} // namespace

TEST(ValidatorTest, TsharkDecodesTheScriptedExchange)
{
    if (!HaveProgram("tshark")) {
        GTEST_FAIL() << "tshark is missing: run scripts/install-deps.sh";
    }
    const CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    const fs::path file = dir.Path() / "exchange.pcapng";
    CStackHost host;
    ASSERT_EQ(host.Start(), eip::STAT_OK);
    CCapture capture;
    ASSERT_TRUE(capture.Start(file, dir.Path() / "tshark.log"));

    std::size_t nExchanges = 0;
    {
        CUdpClient udp;
        for (std::uint16_t wCommand : {0x63, 0x04, 0x64}) {
            ASSERT_TRUE(udp.SendTo(EncapFrame(wCommand, 0, {})));
            ASSERT_FALSE(udp.Recv().empty());
            nExchanges += 2;
        }
        CTcpClient c;
        ASSERT_TRUE(c.Connect());
        ASSERT_TRUE(c.Send(EncapFrame(0x04, 0, {})));
        ASSERT_EQ(c.RecvEncap().size(), 50u);
        const std::uint32_t dwSession = RegisterSession(c);
        ASSERT_NE(dwSession, 0u);
        nExchanges += 4;
        const char* const aRequests[] = {
            "0e 03 20 01 24 01 30 07",
            "0e 03 20 01 24 01 30 01",
            "01 02 20 01 24 01",
            "01 02 20 f5 24 01",
            "0e 03 20 f5 24 01 30 05",
            "10 03 20 f5 24 01 30 03 00 00 00 00",
            "01 02 20 f6 24 01",
            "0e 03 20 f6 24 01 30 01",
            "01 02 20 06 24 01",
            "0e 03 20 99 24 01 30 01",
            ("54 02 20 06 24 01 0a 0e 00000000 01000000 3412 cdab 78563412 03 000000 80841e00 f443 80841e00 f443 a3 02 "
             "20 02 24 01"),
            "4e 02 20 06 24 01 0a 0e 34 12 cd ab 78 56 34 12 00 00",
            "52 02 20 06 24 01 0a 0e 0600 0e 02 20 01 24 01 01 00 01 00",
        };
        for (const char* pszRequest : aRequests) {
            ASSERT_FALSE(Request(c, dwSession, Hex(pszRequest)).empty()) << pszRequest;
            nExchanges += 2;
        }
        ASSERT_TRUE(c.Send(EncapFrame(0x66, dwSession, {})));
        EXPECT_TRUE(c.WaitClosed());
        nExchanges += 1;
    }
    capture.Stop();
    host.Stop();

    std::string strEnip;
    ASSERT_EQ(RunProgram({"tshark", "-r", file.string(), "-Y", "enip", "-T", "fields", "-e", "frame.number"}, strEnip), 0);
    EXPECT_GE(static_cast<std::size_t>(std::count(strEnip.begin(), strEnip.end(), '\n')), nExchanges);
    std::string strBad;
    ASSERT_EQ(RunProgram({"tshark", "-r", file.string(), "-Y", "_ws.malformed || _ws.expert.severity >= warning"}, strBad), 0);
    EXPECT_EQ(strBad, "");
    std::string strExpert;
    RunProgram({"tshark", "-r", file.string(), "-q", "-z", "expert,warn"}, strExpert);
    EXPECT_EQ(strExpert.find("Malformed"), std::string::npos) << strExpert;
    if (::testing::Test::HasFailure())
        ADD_FAILURE() << KeepFailedCapture(file, TARVIC_BINARY_DIR, "validator-exchange");
}

TEST(ValidatorTest, StEthernetIpFindsTheStackAndReadsItsName)
{
    const char* pszPrefix = std::getenv("TARVIC_NPM_PREFIX");
    const fs::path modules = fs::path(pszPrefix != nullptr ? pszPrefix : "/opt/tarvic-test-npm") / "node_modules";
    if (!HaveProgram("node") || !fs::exists(modules / "st-ethernet-ip")) {
        GTEST_FAIL() << "node or st-ethernet-ip is missing under " << modules << ": run scripts/install-deps.sh";
    }
    // The library's Browser broadcasts to 255.255.255.255: inside this namespace that goes to lo.
    std::string strRoute;
    ASSERT_EQ(RunProgram({"ip", "route", "replace", "default", "dev", "lo"}, strRoute, true), 0) << strRoute;
    CStackHost host;
    ASSERT_EQ(host.Start(), eip::STAT_OK);
    std::string strOut;
    const fs::path script = fs::path(TARVIC_NETWORK_TESTS_DIR) / "validators" / "st_eip_peer.js";
    const int nExit = RunProgram({"node", script.string(), modules.string(), "127.0.0.1"}, strOut, true);
    host.Stop();
    EXPECT_EQ(nExit, 0) << strOut;
    EXPECT_NE(strOut.find("IDENTITY vendor=579 type=12 product=4"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("revision=1.13 status=112 serial=0x12d687 name=Ostrel EtherNet/IP Stack state=3"), std::string::npos) << strOut;
    std::string strName = "184f737472656c2045746865724e65742f495020537461636b";
    EXPECT_NE(strOut.find("ATTR7 service=142 status=0 data=" + strName), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("DONE"), std::string::npos) << strOut;
}
