// The two waits the store sets: a class-3 connection's RPI (idle close after 4 × RPI) and the wait
// for a Forward_Open reply, against the test responder on a second host, watched by tshark.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <nethra/Nethra.h>

#include "NetLab.h"

using namespace nethra::test;
namespace fs = std::filesystem;

namespace {

class DriverWaitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pLab = std::make_unique<CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "network namespaces cannot be made here";
        m_dir = fs::temp_directory_path() / ("nethra-waits-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        ::setenv("TARVIC_REGISTRY", (m_dir / "registry.ini").c_str(), 1);
    }
    void TearDown() override
    {
        DWORD dwStatus = 0;
        if (m_bySlot != 0)
            DynDevice_Free(m_bySlot, &dwStatus);
        Interface_Exit(&dwStatus);
        m_pLab.reset();
        ::unsetenv("TARVIC_REGISTRY");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // The store as the install step leaves it, with the two waits of this test.
    void WriteWaits(DWORD dwClass3RpiUs, DWORD dwForwardOpenTimeoutMs) const
    {
        char sz[160];
        std::snprintf(sz, sizeof sz, "\"Class3Rpi\"=dword:%08x\n\"ForwardOpenTimeout\"=dword:%08x\n", dwClass3RpiUs,
                      dwForwardOpenTimeoutMs);
        std::ofstream(m_dir / "registry.ini") << "; Tarvic registry store\n\n"
                                                 "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\1.0\\Nethra]\n"
                                              << sz;
    }
    void Start(const std::vector<std::string>& vecResponder = {})
    {
        ASSERT_TRUE(m_pLab->StartResponder(vecResponder));
        DWORD dwStatus = 1;
        ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
        ASSERT_EQ(DynDevice_Hold(kPeerIp, &m_bySlot, &dwStatus), 1u);
    }
    // A connected Get_Attribute_Single; its status.
    DWORD Connected(DWORD* pdwExt = nullptr)
    {
        BYTE abyReply[512];
        WORD wReply = 0;
        DWORD dwStatus = 0, dwExt = 0;
        DynDevice_SendReceive(m_bySlot, 1, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus, &dwExt);
        if (pdwExt)
            *pdwExt = dwExt;
        return dwStatus;
    }
    static int Count(const CCapture& cap, const std::string& strFilter)
    {
        std::istringstream in(cap.Decode("-Y \"" + strFilter + "\" -T fields -e frame.number"));
        int n = 0;
        for (std::string s; std::getline(in, s);)
            n += s.empty() ? 0 : 1;
        return n;
    }

    std::unique_ptr<CNetLab> m_pLab;
    fs::path m_dir;
    BYTE m_bySlot = 0;
};

} // namespace

TEST_F(DriverWaitsTest, AnIdleClassThreeConnectionClosesAfterFourRpis)
{
    WriteWaits(250000, 0); // zero: the default Forward_Open wait
    Start();
    CCapture cap("tvlab0", (m_dir / "idle.pcapng").string(), "tcp port 44818");
    ASSERT_TRUE(cap.Ok());
    ASSERT_EQ(Connected(), STAT_OK);
    // The Forward_Close comes on its own once the connection was idle for 1 s.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Count(cap, "cip.service == 0x4e") == 0 && std::chrono::steady_clock::now() < tEnd)
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(Count(cap, "cip.service == 0x4e"), 1);
    // The next connected request opens a new connection.
    ASSERT_EQ(Connected(), STAT_OK);
    cap.Stop();
    EXPECT_EQ(cap.Decode("-Y \"cip.service == 0x54\" -T fields -e cip.cm.otrpi -e cip.cm.torpi -e cip.cm.tick_time "
                         "-e cip.cm.timeout_tick"),
              "250000\t250000\t5\t155\n250000\t250000\t5\t155\n");
    // The close came no sooner than 4 × RPI after the last request's reply.
    std::istringstream in(cap.Decode("-Y \"cip.service == 0x8e || cip.service == 0x4e\" -T fields -e cip.service "
                                     "-e frame.time_relative"));
    double dReply = -1, dClose = -1;
    for (std::string strService, strTime; in >> strService >> strTime;) {
        if (strService == "0x8e" && dClose < 0)
            dReply = std::stod(strTime);
        if (strService == "0x4e")
            dClose = std::stod(strTime);
    }
    ASSERT_GE(dReply, 0);
    EXPECT_GE(dClose - dReply, 0.99);
    EXPECT_EQ(cap.Decode("-Y \"_ws.malformed || _ws.expert.severity >= warning\""), "");
}

TEST_F(DriverWaitsTest, ASilentForwardOpenEndsAfterItsWait)
{
    WriteWaits(0, 300); // zero: the default RPI
    Start({"--silent-open"});
    const auto tStart = std::chrono::steady_clock::now();
    DWORD dwExt = 0;
    EXPECT_EQ(Connected(&dwExt), STAT_NOT_CONNECT);
    EXPECT_EQ(dwExt & 0xFFFF, 0xFB01u);
    // Far sooner than the default 4,960 ms (the check runs every 700 ms).
    EXPECT_LT(std::chrono::steady_clock::now() - tStart, std::chrono::milliseconds(3500));
}
