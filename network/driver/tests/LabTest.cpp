// The driver against the test responder on a second host joined by a veth pair; tshark watches the
// wire. Every test makes its own namespaces: nothing reaches the machine's interfaces.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <random>
#include <sstream>
#include <thread>

#include <nethra/Nethra.h>

#include "Detection.h"
#include "NetLab.h"
#include "Ping.h"
#include "tarvic/TextLines.h"

using namespace nethra::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Split(const std::string& str, char c)
{
    std::vector<std::string> v;
    std::istringstream in(str);
    for (std::string s; std::getline(in, s, c);)
        v.push_back(s);
    return v;
}

std::vector<std::uint8_t> FromHex(const std::string& str)
{
    std::vector<std::uint8_t> v;
    std::string s;
    for (char c : str)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            s += c;
    for (std::size_t i = 0; i + 1 < s.size(); i += 2)
        v.push_back(static_cast<std::uint8_t>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return v;
}

bool EndsWith(const std::vector<std::uint8_t>& v, const std::uint8_t* p, std::size_t n)
{
    return v.size() >= n && std::memcmp(v.data() + v.size() - n, p, n) == 0;
}

std::vector<std::uint8_t> NameReply()
{
    const std::string strName = "Tarvic Test Adapter";
    std::vector<std::uint8_t> v{0x8E, 0x00, 0x00, 0x00, static_cast<std::uint8_t>(strName.size())};
    v.insert(v.end(), strName.begin(), strName.end());
    return v;
}

class LabTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_pLab = std::make_unique<CNetLab>();
        // Never outside namespaces of its own: a test that cannot make them fails.
        if (!m_pLab->Ok())
            FAIL() << "cannot make the two-host test network (network namespaces joined by a veth pair: "
                      "unshare(CLONE_NEWNET), \"ip link add ... type veth\" need root and iproute2)";
        m_dir = fs::temp_directory_path() / ("nethra-lab-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // The driver's settings come from a store of this test's own, never the user's.
        ::setenv("TARVIC_REGISTRY", File("registry.ini").c_str(), 1);
    }
    void TearDown() override
    {
        DWORD dwStatus = 0;
        EIP_DiagExit(&dwStatus);
        Interface_Exit(&dwStatus);
        m_pLab.reset();
        ::unsetenv("TARVIC_REGISTRY");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    void Start(const std::vector<std::string>& vecResponder = {})
    {
        ASSERT_TRUE(m_pLab->StartResponder(vecResponder));
        DWORD dwStatus = 1;
        ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
        ASSERT_EQ(dwStatus, STAT_OK);
        EIP_DiagInit(&dwStatus);
    }
    std::string File(const std::string& strName) const { return (m_dir / strName).string(); }
    // Takes station records as detection queues them, until there are n (or 30 s have passed).
    std::vector<ST_NETWORK_STATION> TakeStations(std::size_t n)
    {
        std::vector<ST_NETWORK_STATION> vecStations;
        for (int i = 0; i < 3000 && vecStations.size() < n; ++i) {
            ST_NETWORK_STATION st;
            WORD wSize = 300;
            DWORD dwStatus = 0;
            if (NetWork_GetStation(&wSize, &st, &dwStatus)) {
                EXPECT_EQ(wSize, 277);
                vecStations.push_back(st);
            } else {
                EXPECT_EQ(dwStatus, STAT_LOCK_DATA);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        return vecStations;
    }
    // No further station is queued.
    void ExpectNoMoreStations()
    {
        ST_NETWORK_STATION st;
        WORD wSize = 277;
        DWORD dwStatus = 0;
        EXPECT_EQ(NetWork_GetStation(&wSize, &st, &dwStatus), 0u);
        EXPECT_EQ(dwStatus, STAT_LOCK_DATA);
    }
    // The FTP account as the install step leaves it in the store.
    void WriteFtpAccount(const std::string& strUser, const std::string& strPassword) const
    {
        std::ofstream(File("registry.ini")) << "; Tarvic registry store\n\n"
                                               "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarvic\\1.0\\Nethra]\n"
                                            << "\"FtpUser\"=\"" << strUser << "\"\n"
                                            << "\"FtpPassword\"=\"" << strPassword << "\"\n";
    }

    std::unique_ptr<CNetLab> m_pLab;
    fs::path m_dir;
};

// The slot answers a request of each kind (0 unconnected, 1 connected) with the adapter's name.
void ExpectNameAnswered(BYTE bySlot, std::initializer_list<DWORD> kinds)
{
    BYTE abyReply[512];
    WORD wReply = 0;
    DWORD dwStatus = 0, dwExt = 0;
    for (DWORD dwKind : kinds) {
        ASSERT_EQ(DynDevice_SendReceive(bySlot, dwKind, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus,
                                        &dwExt),
                  1u)
            << dwKind << " " << dwStatus;
        EXPECT_EQ(std::vector<std::uint8_t>(abyReply, abyReply + wReply), NameReply());
    }
}

} // namespace

TEST_F(LabTest, ClassThreeRequestOnTheWire)
{
    Start();
    CCapture cap("tvlab0", File("fo.pcapng"), "tcp port 44818");
    ASSERT_TRUE(cap.Ok());
    BYTE bySlot = 0;
    DWORD dwStatus = 0, dwExt = 0;
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u);
    BYTE abyReply[512];
    WORD wReply = 0;
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(DynDevice_SendReceive(bySlot, 1, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus, &dwExt),
                  1u)
            << std::hex << dwStatus << " " << dwExt;
        EXPECT_EQ(std::vector<std::uint8_t>(abyReply, abyReply + wReply), NameReply());
    }
    ASSERT_EQ(DynDevice_Free(bySlot, &dwStatus), 1u);
    cap.Stop();

    // One Forward_Open for both requests, laid out for a class-3 connection to the Message Router.
    const auto vecOpen = Lines(cap.Decode("-Y 'cip.cm.sc == 0x54 && cip.rr == 0' -T fields -e cip.cm.tick_time "
                                          "-e cip.cm.timeout_tick -e cip.cm.otrpi -e cip.cm.torpi "
                                          "-e cip.cm.ot_net_params -e cip.cm.to_net_params "
                                          "-e cip.cm.transport_type_trigger -e cip.cm.connpath_size -e cip.epath "
                                          "-e cip.cm.timeout_multiplier -e cip.cm.ot_connid"));
    ASSERT_EQ(vecOpen.size(), 1u);
    EXPECT_EQ(vecOpen[0], "5\t155\t30000000\t30000000\t0x41ff\t0x41ff\t0xa3\t2\t20062401,20022401\t0\t0x00000000");

    // The requests go as SendUnitData with a connected address item and a connected data item, and
    // the device's reply bytes are what the caller got.
    const auto vecUnit =
        Lines(cap.Decode("-Y 'enip.command == 0x0070' -T fields -e tcp.srcport -e enip.cpf.typeid -e tcp.payload"));
    ASSERT_EQ(vecUnit.size(), 4u);
    const auto vecReply = NameReply();
    int iReplies = 0;
    for (const auto& strLine : vecUnit) {
        const auto vecFields = Split(strLine, '\t');
        ASSERT_EQ(vecFields.size(), 3u);
        EXPECT_EQ(vecFields[1], "0x00a1,0x00b1");
        if (vecFields[0] == "44818") {
            ++iReplies;
            EXPECT_TRUE(EndsWith(FromHex(vecFields[2]), vecReply.data(), vecReply.size()));
        }
    }
    EXPECT_EQ(iReplies, 2);
    const auto vecMalformed = Lines(cap.Decode("-Y '_ws.malformed || _ws.expert.severity >= warning'"));
    EXPECT_TRUE(vecMalformed.empty()) << vecMalformed.front();
}

TEST_F(LabTest, UnconnectedRequestsAndTheMailboxLimit)
{
    Start();
    CCapture cap("tvlab0", File("ucmm.pcapng"), "tcp port 44818");
    ASSERT_TRUE(cap.Ok());
    DWORD dwStatus = 0, dwExt = 0;
    BYTE abyReply[512];
    WORD wLength = sizeof kGetProductName;
    BYTE abyRequest[512];
    std::memcpy(abyRequest, kGetProductName, sizeof kGetProductName);
    ASSERT_EQ(EIP_EMSendReceive(kPeerIp, 0, abyRequest, &wLength, abyReply, &dwStatus, &dwExt), 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(abyReply, abyReply + wLength), NameReply());

    BYTE bySlot = 0;
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u);
    EXPECT_EQ(bySlot, 1); // EIP_EMSendReceive gave its slot back
    // A 511-byte request goes out; a 511-byte reply is delivered, a 512-byte one is refused.
    const BYTE abyLong[] = {0x0E, 0x03, 0x20, 0x64, 0x24, 0x01, 0x30, 0x02};
    std::memset(abyRequest, 0, sizeof abyRequest);
    std::memcpy(abyRequest, abyLong, sizeof abyLong);
    WORD wReply = 0;
    EXPECT_EQ(DynDevice_SendReceive(bySlot, 0, 512, abyRequest, &wReply, abyReply, &dwStatus, &dwExt), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    ASSERT_EQ(DynDevice_SendReceive(bySlot, 0, 511, abyRequest, &wReply, abyReply, &dwStatus, &dwExt), 1u);
    EXPECT_EQ(wReply, 511);
    abyRequest[7] = 0x03;
    std::memset(abyReply, 0xCC, sizeof abyReply);
    wReply = 0x5A5A;
    EXPECT_EQ(DynDevice_SendReceive(bySlot, 0, sizeof abyLong, abyRequest, &wReply, abyReply, &dwStatus, &dwExt), 0u);
    EXPECT_EQ(dwStatus, STAT_BUG);
    EXPECT_EQ(wReply, 0x5A5A);
    EXPECT_EQ(abyReply[0], 0xCC);
    // The same on a class-3 connection.
    EXPECT_EQ(DynDevice_SendReceive(bySlot, 1, sizeof abyLong, abyRequest, &wReply, abyReply, &dwStatus, &dwExt), 0u);
    EXPECT_EQ(dwStatus, STAT_BUG);
    ASSERT_EQ(DynDevice_Free(bySlot, &dwStatus), 1u);

    // Unconnected_Send with an odd embedded request: a pad byte before the route path.
    const BYTE abyEmbedded[] = {0x01, 0x02, 0x20, 0x01, 0x24, 0x01, 0x30};
    const BYTE abyRoute[] = {0x01, 0x00};
    ST_UCMM_MESSAGE stMsg{5000, reinterpret_cast<std::uintptr_t>(abyEmbedded), sizeof abyEmbedded,
                          reinterpret_cast<std::uintptr_t>(abyRoute), 1};
    WORD wUcmm = 0;
    ASSERT_EQ(EIP_EMUnconnectedSend(kPeerIp, &stMsg, abyReply, &wUcmm, &dwStatus, &dwExt), 1u);
    EXPECT_EQ(abyReply[0], 0xD2);
    EXPECT_EQ(abyReply[2], 0x08); // the responder does not route
    stMsg.wRequestLength = 500;
    EXPECT_EQ(EIP_EMUnconnectedSend(kPeerIp, &stMsg, abyReply, &wUcmm, &dwStatus, &dwExt), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    cap.Stop();
    // Requests that went out: the one-shot request, the 511-byte one, the two that drew an over-long
    // reply (the connected one after its Forward_Open) and the Unconnected_Send; the refused ones did not.
    EXPECT_EQ(Lines(cap.Decode("-Y 'enip.command == 0x006f && tcp.dstport == 44818'")).size(), 5u);
    EXPECT_EQ(Lines(cap.Decode("-Y 'enip.command == 0x0070 && tcp.dstport == 44818'")).size(), 1u);
    const auto vecUcmm = Lines(cap.Decode("-Y 'cip.service == 0x52' -T fields -e tcp.payload"));
    ASSERT_EQ(vecUcmm.size(), 1u);
    const std::uint8_t abyExpected[] = {0x52, 0x02, 0x20, 0x06, 0x24, 0x01, 0x05, 0x9C, 0x07, 0x00, 0x01, 0x02,
                                        0x20, 0x01, 0x24, 0x01, 0x30, 0x00, 0x01, 0x00, 0x01, 0x00};
    EXPECT_TRUE(EndsWith(FromHex(vecUcmm[0]), abyExpected, sizeof abyExpected)) << vecUcmm[0];
}

TEST_F(LabTest, LinkAndConnectionFailuresReachTheCaller)
{
    DWORD dwStatus = 0, dwExt = 0;
    ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
    BYTE abyReply[512];
    WORD wReply = 0;
    BYTE bySlot = 0;
    // No responder yet: the connect is refused.
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u);
    EXPECT_EQ(DynDevice_SendReceive(bySlot, 0, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus, &dwExt), 0u);
    EXPECT_EQ(dwStatus, STAT_NET_NO_READY);
    EXPECT_EQ(dwExt, (0xFEu << 16) | 10061u); // the connection was refused

    // A device that refuses the Forward_Open.
    ASSERT_TRUE(m_pLab->StartResponder({"--refuse-open"}));
    EXPECT_EQ(DynDevice_SendReceive(bySlot, 1, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus, &dwExt), 0u);
    EXPECT_EQ(dwStatus, STAT_NOT_CONNECT);
    EXPECT_EQ(dwExt, 0x00010100u);
    // Unconnected requests to it still work on the same slot.
    ASSERT_EQ(DynDevice_SendReceive(bySlot, 0, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus, &dwExt), 1u);
    EXPECT_EQ(std::vector<std::uint8_t>(abyReply, abyReply + wReply), NameReply());
}

TEST_F(LabTest, EachCallerGetsItsOwnReply)
{
    // The responder announces the slow request and holds its reply until the test releases it.
    Start({"--gate", m_dir.string()});
    const fs::path received = m_dir / "slow-received";
    const fs::path release = m_dir / "slow-release";
    DWORD dwStatus = 0;
    BYTE bySlow = 0, byFast = 0;
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlow, &dwStatus), 1u);
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &byFast, &dwStatus), 1u);
    std::atomic<bool> bSlowDone{false};
    std::vector<std::uint8_t> vecSlow;
    DWORD dwSlowStatus = 99;
    std::thread slow([&] {
        const BYTE abySlow[] = {0x0E, 0x03, 0x20, 0x65, 0x24, 0x09, 0x30, 0x04};
        BYTE abyReply[512];
        WORD wReply = 0;
        DWORD dwExt = 0;
        if (DynDevice_SendReceive(bySlow, 0, sizeof abySlow, abySlow, &wReply, abyReply, &dwSlowStatus, &dwExt))
            vecSlow.assign(abyReply, abyReply + wReply);
        bSlowDone = true;
    });
    // Whatever happens below, the slow reply is let go and the caller's thread joined.
    struct CRelease {
        fs::path path;
        std::thread& thread;
        ~CRelease()
        {
            std::ofstream(path).put('1');
            if (thread.joinable())
                thread.join();
        }
    } releaseOnExit{release, slow};
    for (int i = 0; i < 3000 && !fs::exists(received); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(received)) << "the slow request never reached the device";

    // While the slow request is in flight, the other slot is served and a second request on the
    // busy slot is refused instead of stealing its reply.
    BYTE abyReply[512];
    WORD wReply = 0;
    DWORD dwExt = 0;
    ASSERT_FALSE(bSlowDone.load());
    EXPECT_EQ(DynDevice_SendReceive(bySlow, 0, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus, &dwExt), 0u);
    EXPECT_EQ(dwStatus, STAT_LOCK_DATA);
    for (DWORD dwKind : {0u, 1u}) {
        ASSERT_EQ(DynDevice_SendReceive(byFast, dwKind, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus,
                                        &dwExt),
                  1u);
        EXPECT_EQ(std::vector<std::uint8_t>(abyReply, abyReply + wReply), NameReply());
    }
    EXPECT_FALSE(bSlowDone.load());
    std::ofstream(release).put('1');
    slow.join();
    EXPECT_EQ(dwSlowStatus, STAT_OK);
    EXPECT_EQ(vecSlow, (std::vector<std::uint8_t>{0x8E, 0, 0, 0, 0x09, 0x04}));
}

TEST_F(LabTest, DetectionBroadcastsFromEachAdapterAndQueuesReplies)
{
    Start({"--replies", "2"});
    CCapture cap("any", File("detect.pcapng"), "udp port 44818");
    ASSERT_TRUE(cap.Ok());
    ASSERT_EQ(NetWork_StartDetection(), 1u);
    const std::vector<ST_NETWORK_STATION> vecStations = TakeStations(2);
    ASSERT_EQ(vecStations.size(), 2u);
    cap.Stop();
    for (const auto& st : vecStations) {
        in_addr a{};
        std::memcpy(&a, &st.dwAdrIP, 4);
        EXPECT_STREQ(inet_ntoa(a), kPeerAddress);
        EXPECT_EQ(+st.wVendorID, 47);
        EXPECT_EQ(+st.wDeviceType, 12);
        EXPECT_EQ(+st.wProductCode, 1001);
        EXPECT_EQ(+st.byMajorRevision, 2);
        EXPECT_EQ(+st.byMinorRevision, 7);
        EXPECT_EQ(+st.dwSerialNumber, 0x12345678u);
        EXPECT_EQ(+st.byState, 3);
        EXPECT_STREQ(st.szProductName, "Tarvic Test Adapter");
    }
    ExpectNoMoreStations();

    // One ListIdentity per local adapter address, from port 44818 to the limited broadcast.
    const auto vecAdapters = nethra::LocalAdapterAddresses();
    const auto vecSent = Lines(cap.Decode("-Y 'enip.command == 0x0063 && udp.dstport == 44818 && "
                                          "ip.dst == 255.255.255.255' -T fields -e ip.src -e udp.srcport"));
    ASSERT_EQ(vecSent.size(), vecAdapters.size());
    for (std::size_t i = 0; i < vecAdapters.size(); ++i) {
        in_addr a{htonl(vecAdapters[i])};
        EXPECT_EQ(vecSent[i], std::string(inet_ntoa(a)) + "\t44818");
    }
}

TEST_F(LabTest, DetectionQueuesDifferentRepliesInArrivalOrder)
{
    Start({"--replies", "2", "--distinct"});
    ASSERT_EQ(NetWork_StartDetection(), 1u);
    const std::vector<ST_NETWORK_STATION> vecStations = TakeStations(2);
    ASSERT_EQ(vecStations.size(), 2u);
    EXPECT_EQ(+vecStations[0].dwSerialNumber, 0x12345678u);
    EXPECT_STREQ(vecStations[0].szProductName, "Tarvic Test Adapter 0");
    EXPECT_EQ(+vecStations[1].dwSerialNumber, 0x12345679u);
    EXPECT_STREQ(vecStations[1].szProductName, "Tarvic Test Adapter 1");
    ExpectNoMoreStations();
}

TEST_F(LabTest, DetectionMakesNoStationOfAnItemWhoseLengthDoesNotFit)
{
    // Each broadcast gets, in this order, a reply whose identity item claims 0xFFFF bytes, one
    // whose item claims 2, and a sound one: once the sound one is queued the others were read.
    Start({"--bad-item-lengths", "0xFFFF,2"});
    CCapture cap("tvlab0", File("bad-identity.pcapng"), "udp port 44818");
    ASSERT_TRUE(cap.Ok());
    ASSERT_EQ(NetWork_StartDetection(), 1u);
    const std::vector<ST_NETWORK_STATION> vecStations = TakeStations(1);
    ASSERT_EQ(vecStations.size(), 1u);
    EXPECT_STREQ(vecStations[0].szProductName, "Tarvic Test Adapter");
    cap.Stop();
    // The three replies reached this host, in that order.
    const auto vecLengths = Lines(cap.Decode("-Y 'enip.command == 0x0063 && ip.src == " + std::string(kPeerAddress) +
                                             "' -T fields -e enip.length"));
    EXPECT_EQ(vecLengths.size(), 3u);
    ExpectNoMoreStations();
}

TEST_F(LabTest, IdentityMatchesWhatTsharkDecodes)
{
    Start();
    CCapture cap("tvlab0", File("identity.pcapng"), "tcp port 44818");
    ASSERT_TRUE(cap.Ok());
    ST_DIAG_IDENTITY st{};
    WORD wLength = 0;
    DWORD dwStatus = 0;
    ASSERT_EQ(EIP_DiagGetIdentity(kPeerIp, &st, &wLength, &dwStatus), 1u);
    cap.Stop();
    EXPECT_EQ(wLength, 15 + 19);
    const auto vecDecoded = Lines(cap.Decode("-Y 'cip.id.vendor_id' -T fields -e cip.id.vendor_id "
                                             "-e cip.id.device_type -e cip.id.product_code -e cip.id.major_rev "
                                             "-e cip.id.minor_rev -e cip.id.status -e cip.id.serial_number "
                                             "-e cip.id.product_name"));
    ASSERT_EQ(vecDecoded.size(), 1u);
    const auto f = Split(vecDecoded[0], '\t');
    ASSERT_EQ(f.size(), 8u);
    EXPECT_EQ(+st.wVendorID, std::stoul(f[0], nullptr, 0));
    EXPECT_EQ(+st.wDeviceType, std::stoul(f[1], nullptr, 0));
    EXPECT_EQ(+st.wProductCode, std::stoul(f[2], nullptr, 0));
    EXPECT_EQ(+st.byMajorRevision, std::stoul(f[3], nullptr, 0));
    EXPECT_EQ(+st.byMinorRevision, std::stoul(f[4], nullptr, 0));
    EXPECT_EQ(+st.wStatus, std::stoul(f[5], nullptr, 0));
    EXPECT_EQ(+st.dwSerialNumber, std::stoul(f[6], nullptr, 0));
    EXPECT_EQ(std::string(st.szProductName, st.byNameLength), f[7]);
}

TEST_F(LabTest, DiagnosticsOfTheStandardObjects)
{
    Start();
    DWORD dwStatus = 0;
    WORD wLength = 0;
    ST_DIAG_CONNECTION_MANAGER cm;
    ASSERT_EQ(EIP_DiagGetClassConnectionManager(kPeerIp, &cm, &wLength, &dwStatus), 1u);
    EXPECT_EQ(+cm.wOpenRequests, 11);
    EXPECT_EQ(+cm.wCloseRequests, 15);
    EXPECT_EQ(+cm.wConnectionTimeouts, 8);
    EXPECT_EQ(+cm.dwMaxBufferSize, 4096u);
    EXPECT_EQ(+cm.dwBufferSizeRemaining, 2048u);
    EXPECT_EQ(wLength, 28);

    ST_DIAG_ETHERNET_LINK eth;
    ASSERT_EQ(EIP_DiagGetClassEthernetLink(kPeerIp, &eth, &wLength, &dwStatus), 1u);
    EXPECT_EQ(wLength, 106);
    EXPECT_EQ(+eth.dwInterfaceSpeed, 100u);
    EXPECT_EQ(+eth.abyPhysicalAddress[5], 0x30);
    EXPECT_EQ(+eth.adwInterfaceCounters[10], 1010u);
    EXPECT_EQ(+eth.adwMediaCounters[11], 2011u);

    ST_DIAG_TCP_IP tcp;
    ASSERT_EQ(EIP_DiagGetClassTcpIp(kPeerIp, &tcp, &wLength, &dwStatus), 1u);
    EXPECT_EQ(+tcp.dwIpAddress, kPeerIp);
    EXPECT_EQ(+tcp.wPhysLinkPathSize, 2);
    EXPECT_EQ(std::string(tcp.szDomainName, tcp.wDomainNameLength), "lab.example");
    EXPECT_EQ(std::string(tcp.szHostName, tcp.wHostNameLength), "adapter1");
    EXPECT_EQ(+tcp.dwSafetyNetworkNumberRead, 1u);
    EXPECT_EQ(+tcp.dwTtlRead, 1u);
    EXPECT_EQ(+tcp.byMulticastTtl, 1);
    EXPECT_EQ(+tcp.dwMulticastConfigRead, 1u);

    // The cache holds one slot for the address across calls.
    BYTE bySlot = 0;
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u);
    EXPECT_EQ(bySlot, 2);
    ASSERT_EQ(DynDevice_Free(bySlot, &dwStatus), 1u);

    // Argument checks stop before anything is sent.
    ST_DIAG_IN_OUT io{};
    BYTE abyData[505];
    io.pyBuffer = reinterpret_cast<std::uintptr_t>(abyData);
    EXPECT_EQ(EIP_DiagGetInputIOCnx(kPeerIp, 129, &io, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    ST_DIAG_IO_CNX_STAT stat;
    EXPECT_EQ(EIP_DiagGetLocalSlaveStat(kPeerIp, 33, &stat, &wLength, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    EXPECT_EQ(EIP_DiagSetCcoAccess(kPeerIp, 2, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);

    // The module's vendor classes.
    ASSERT_EQ(EIP_DiagGetInputIOCnx(kPeerIp, 128, &io, &dwStatus), 1u);
    EXPECT_EQ(+io.wWord0, 0xA062);
    EXPECT_EQ(+io.wLength, 8);
    EXPECT_EQ(abyData[0], 128);
    ASSERT_EQ(EIP_DiagGetOutputLocalSlave(kPeerIp, 32, &io, &dwStatus), 1u);
    EXPECT_EQ(+io.wWord0, 0xA061);
    ASSERT_EQ(EIP_DiagGetIOCnxStat(kPeerIp, 5, &stat, &wLength, &dwStatus), 1u);
    EXPECT_EQ(wLength, 150);
    EXPECT_EQ(+stat.abyData[1], 3);
    ST_DIAG_MODULE_INFO info;
    ASSERT_EQ(EIP_DiagGetModuleInfo(kPeerIp, &info, &wLength, &dwStatus), 1u);
    EXPECT_EQ(wLength, 16 + 12);
    EXPECT_EQ(+info.abyData[2], 7);
    EXPECT_EQ(EIP_DiagSetIOCnxDiagCounters(kPeerIp, 1, &dwStatus), 1u);
    EXPECT_EQ(EIP_DiagSetLocalSlaveCheckingTime(kPeerIp, 3, 100, &dwStatus), 1u);
    EXPECT_EQ(EIP_DiagSetCcoAccess(kPeerIp, 1, &dwStatus), 1u);
    // A CIP error from the device is status 4.
    EXPECT_EQ(EIP_DiagGetInputLocalSlave(kPeerIp, 1, nullptr, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
}

TEST_F(LabTest, DiagnosticsFallBackToSingleAttributes)
{
    Start({"--no-gaa", "tcpip,cm,ethernet", "--tcpip-no-ttl"});
    DWORD dwStatus = 0;
    WORD wLength = 0;
    ST_DIAG_TCP_IP tcp;
    ASSERT_EQ(EIP_DiagGetClassTcpIp(kPeerIp, &tcp, &wLength, &dwStatus), 1u);
    EXPECT_EQ(+tcp.dwIpAddress, kPeerIp);
    EXPECT_EQ(std::string(tcp.szHostName, tcp.wHostNameLength), "adapter1");
    EXPECT_EQ(+tcp.dwSafetyNetworkNumberRead, 1u);
    EXPECT_EQ(+tcp.dwTtlRead, 0u);
    EXPECT_EQ(+tcp.dwMulticastConfigRead, 0u);
    EXPECT_EQ(wLength, 4 + 4 + 4 + 2 + 4 + 22 + 12 + 2 + 8 + 6);
    ST_DIAG_CONNECTION_MANAGER cm;
    ASSERT_EQ(EIP_DiagGetClassConnectionManager(kPeerIp, &cm, &wLength, &dwStatus), 1u);
    EXPECT_EQ(+cm.wOpenRequests, 11);
    EXPECT_EQ(+cm.dwBufferSizeRemaining, 2048u);
    EXPECT_EQ(wLength, 16 + 2 + 2 + 4 + 4);
    ST_DIAG_ETHERNET_LINK eth;
    ASSERT_EQ(EIP_DiagGetClassEthernetLink(kPeerIp, &eth, &wLength, &dwStatus), 1u);
    EXPECT_EQ(wLength, 106);
    EXPECT_EQ(+eth.adwMediaCounters[0], 2000u);
}

TEST_F(LabTest, FtpUploadsTheFileAndReportsFailures)
{
    const fs::path root = m_dir / "ftproot";
    fs::create_directories(root / "conf");
    const std::string strUser = "hzk42938", strPassword = "tomwerlu";
    WriteFtpAccount(strUser, strPassword);
    ASSERT_GT(m_pLab->SpawnOnPeer({"/usr/bin/python3", "-m", "pyftpdlib", "-i", kPeerAddress, "-p", "21", "-w", "-d",
                                   root.string(), "-u", strUser, "-P", strPassword}),
              0);
    ASSERT_TRUE(m_pLab->WaitForPeerPort(21));
    const fs::path local = m_dir / "local";
    fs::create_directories(local);
    std::string strData(40000, '\0');
    std::mt19937 rng(3);
    for (char& c : strData)
        c = static_cast<char>(rng());
    std::ofstream(local / "Dravo.BIN", std::ios::binary) << strData;

    DWORD dwStatus = 99;
    ASSERT_EQ(DynDevice_DownloadFtp(kPeerIp, "Dravo.BIN", local.c_str(), "conf", &dwStatus), 1u);
    EXPECT_EQ(dwStatus, STAT_OK);
    std::ifstream in(root / "conf" / "Dravo.BIN", std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_TRUE(ss.str() == strData);
    ASSERT_EQ(DynDevice_DownloadFtp(kPeerIp, "Dravo.BIN", (local.string() + "/").c_str(), "/conf", &dwStatus), 1u);

    struct {
        const char* pszFile;
        const char* pszDir;
        DWORD dwStatus;
    } const aCases[] = {
        {"Dravo.BIN", "missing", STAT_BUG}, {"absent.BIN", "conf", STAT_BUG}, {"../Dravo.BIN", "conf", STAT_PAR},
        {"..", "conf", STAT_PAR},           {"a\\b", "conf", STAT_PAR},      {"Dravo.BIN", "conf\r\nDELE x", STAT_PAR},
        {"Dravo.BIN", "../../etc", STAT_PAR}, {"Dravo.BIN", "conf/..", STAT_PAR}, {"Dravo.BIN", "/conf/../..", STAT_PAR},
        {"Dravo.BIN", "..\\etc", STAT_PAR},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(DynDevice_DownloadFtp(kPeerIp, c.pszFile, local.c_str(), c.pszDir, &dwStatus), 0u) << c.pszFile;
        EXPECT_EQ(dwStatus, c.dwStatus) << c.pszFile << " " << c.pszDir;
    }
    EXPECT_FALSE(fs::exists(root / "missing"));
    // A wrong password, then no account at all (no login is tried).
    WriteFtpAccount(strUser, "wrong");
    EXPECT_EQ(DynDevice_DownloadFtp(kPeerIp, "Dravo.BIN", local.c_str(), "conf", &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_BUG);
    fs::remove(File("registry.ini"));
    EXPECT_EQ(DynDevice_DownloadFtp(kPeerIp, "Dravo.BIN", local.c_str(), "conf", &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_BUG);
    WriteFtpAccount(strUser, strPassword);
    EXPECT_EQ(DynDevice_DownloadFtp(kPeerIp, nullptr, local.c_str(), "conf", &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
}

TEST_F(LabTest, PingReportsTheTimeToLiveThatPingShows)
{
    DWORD dwRtt = 0;
    BYTE byTtl = 0, byBytes = 0;
    DWORD dwStatus = 99;
    ASSERT_EQ(ICMP_DiagPing(kPeerIp, &dwRtt, &byTtl, &byBytes, &dwStatus), 1u);
    EXPECT_EQ(dwStatus, STAT_OK);
    EXPECT_EQ(byBytes, 32);
    const std::string strPing = RunCommand(std::string("ping -n -c1 -W2 ") + kPeerAddress + " 2>&1");
    const auto nTtl = strPing.find("ttl=");
    ASSERT_NE(nTtl, std::string::npos) << strPing;
    EXPECT_EQ(byTtl, std::stoi(strPing.substr(nTtl + 4)));

    // A silent address: time-out, outputs cleared. No reply ever comes, so the wait is shortened from the
    // shipped 5 s (held here).
    dwRtt = 7;
    byTtl = 7;
    EXPECT_EQ(nethra::SetPingTimeoutMs(500), 5000u);
    EXPECT_EQ(ICMP_DiagPing(kPeerIp + 7, &dwRtt, &byTtl, &byBytes, &dwStatus), 0u);
    nethra::SetPingTimeoutMs(5000);
    EXPECT_EQ(dwStatus, STAT_TIMEOUT);
    EXPECT_EQ(dwRtt, 0u);
    EXPECT_EQ(byTtl, 0);
    EXPECT_EQ(byBytes, 0);
}

TEST_F(LabTest, CommandLineTool)
{
    ASSERT_TRUE(m_pLab->StartResponder());
    int iStatus = -1;
    std::string strOut = RunCommand(std::string(NETHRA_CLI) + " identity " + kPeerAddress, &iStatus);
    EXPECT_EQ(iStatus, 0);
    EXPECT_NE(strOut.find("name \"Tarvic Test Adapter\""), std::string::npos) << strOut;
    strOut = RunCommand(std::string(NETHRA_CLI) + " getattr " + kPeerAddress + " 1 1 1 connected", &iStatus);
    EXPECT_EQ(iStatus, 0);
    EXPECT_NE(strOut.find("data 2F 00"), std::string::npos) << strOut;
    strOut = RunCommand(std::string(NETHRA_CLI) + " scan 500", &iStatus);
    EXPECT_EQ(iStatus, 0);
    EXPECT_NE(strOut.find(std::string("station ") + kPeerAddress + " vendor 47"), std::string::npos) << strOut;
    strOut = RunCommand(std::string(NETHRA_CLI) + " ping " + kPeerAddress, &iStatus);
    EXPECT_EQ(iStatus, 0);
    EXPECT_NE(strOut.find("bytes=32"), std::string::npos) << strOut;
    RunCommand(std::string(NETHRA_CLI) + " bogus 2>/dev/null", &iStatus);
    EXPECT_EQ(iStatus, 2);
}

TEST_F(LabTest, UnansweredRequestTimesOutAndFreesItsChannel)
{
    ASSERT_TRUE(m_pLab->StartResponder());
    DWORD dwStatus = 0, dwExt = 0;
    // The time-out of Interface_Init is the driver's reply wait.
    ASSERT_EQ(Interface_Init(0, 1000, &dwStatus), 1u);
    BYTE bySlot = 0;
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u);
    const BYTE abySilent[] = {0x0E, 0x03, 0x20, 0x66, 0x24, 0x01, 0x30, 0x01};
    BYTE abyReply[512];
    WORD wReply = 0;
    for (DWORD dwKind : {0u, 1u}) {
        EXPECT_EQ(DynDevice_SendReceive(bySlot, dwKind, sizeof abySilent, abySilent, &wReply, abyReply, &dwStatus,
                                        &dwExt),
                  0u);
        EXPECT_EQ(dwStatus, STAT_TIMEOUT);
        // The next request on the slot is not refused as busy.
        ASSERT_EQ(DynDevice_SendReceive(bySlot, dwKind, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus,
                                        &dwExt),
                  1u)
            << dwStatus;
        EXPECT_EQ(std::vector<std::uint8_t>(abyReply, abyReply + wReply), NameReply());
    }
}

TEST_F(LabTest, AnEncapsulationStatusGivesSeventy)
{
    Start();
    BYTE bySlot = 0;
    DWORD dwStatus = 0, dwExt = 0;
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u);
    // The device's encapsulation layer answers with status 0x64 and no body, unconnected and
    // connected: the caller learns it at once, not by a time-out.
    const BYTE abyRefused[] = {0x0E, 0x03, 0x20, 0x67, 0x24, 0x01, 0x30, 0x01};
    BYTE abyReply[512];
    for (DWORD dwKind : {0u, 1u}) {
        WORD wReply = 0x5A5A;
        EXPECT_EQ(DynDevice_SendReceive(bySlot, dwKind, sizeof abyRefused, abyRefused, &wReply, abyReply, &dwStatus,
                                        &dwExt),
                  0u);
        EXPECT_EQ(dwStatus, STAT_ABORT_USER) << dwKind;
        EXPECT_EQ(dwExt, (0xFDu << 16) | 0x64u) << dwKind;
        EXPECT_EQ(wReply, 0x5A5A);
        // The slot serves the next request.
        ASSERT_EQ(DynDevice_SendReceive(bySlot, dwKind, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus,
                                        &dwExt),
                  1u)
            << dwStatus;
        EXPECT_EQ(std::vector<std::uint8_t>(abyReply, abyReply + wReply), NameReply());
    }
}

TEST_F(LabTest, TruncatedDiagnosticRepliesAreReadAsFarAsTheyGo)
{
    Start({"--truncate"});
    DWORD dwStatus = 0;
    WORD wLength = 0;
    // The k-th reply carries k bytes of the 28: the parse stops at the last whole attribute.
    for (WORD k = 0; k <= 28; ++k) {
        ST_DIAG_CONNECTION_MANAGER cm;
        ASSERT_EQ(EIP_DiagGetClassConnectionManager(kPeerIp, &cm, &wLength, &dwStatus), 1u) << k;
        const WORD wExpected = k < 18 ? (std::min<WORD>(k, 16) & ~1) : k < 20 ? 18 : k < 24 ? 20 : k < 28 ? 24 : 28;
        EXPECT_EQ(wLength, wExpected) << k;
        EXPECT_EQ(+cm.wCloseRequests, k >= 10 ? 15 : 0) << k;
    }
    // Every other record: a whole reply or status 4, never a read past the data.
    for (int i = 0; i < 2 * 35; ++i) {
        ST_DIAG_IDENTITY id{};
        const DWORD dwOk = EIP_DiagGetIdentity(kPeerIp, &id, &wLength, &dwStatus);
        EXPECT_EQ(dwOk ? STAT_OK : STAT_LOCK_DATA, dwStatus);
        if (dwOk) {
            EXPECT_EQ(wLength, 15 + 19);
        }
    }
    for (int i = 0; i < 60; ++i) {
        ST_DIAG_TCP_IP tcp;
        ASSERT_EQ(EIP_DiagGetClassTcpIp(kPeerIp, &tcp, &wLength, &dwStatus), 1u) << i;
        EXPECT_LE(wLength, 4 + 4 + 4 + 2 + 4 + 22 + 12 + 2 + 8 + 6 + 1 + 8);
        ST_DIAG_MODULE_INFO info;
        const DWORD dwOk = EIP_DiagGetModuleInfo(kPeerIp, &info, &wLength, &dwStatus);
        EXPECT_EQ(dwOk ? STAT_OK : STAT_LOCK_DATA, dwStatus);
        ST_DIAG_IO_CNX_STAT stat;
        EIP_DiagGetIOCnxStat(kPeerIp, 1, &stat, &wLength, &dwStatus);
        EXPECT_TRUE(dwStatus == STAT_OK || dwStatus == STAT_LOCK_DATA) << dwStatus;
        BYTE abyData[505];
        ST_DIAG_IN_OUT io{};
        io.pyBuffer = reinterpret_cast<std::uintptr_t>(abyData);
        EIP_DiagGetInputIOCnx(kPeerIp, 1, &io, &dwStatus);
        EXPECT_TRUE(dwStatus == STAT_OK || dwStatus == STAT_LOCK_DATA) << dwStatus;
    }
}

TEST_F(LabTest, ABadReplyFailsItsOwnRequestAndTheSlotServesTheNext)
{
    ASSERT_TRUE(m_pLab->StartResponder());
    DWORD dwStatus = 0, dwExt = 0;
    // The driver's reply wait (1 s) ends the request whose frame never completes.
    ASSERT_EQ(Interface_Init(0, 1000, &dwStatus), 1u);
    BYTE bySlot = 0;
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u);
    // Instance n of class 0x69 draws the responder's bad reply n.
    const struct {
        const char* pszWhat;
        BYTE byInstance;
        DWORD dwStatus;
    } aCases[] = {
        {"encapsulation length 200 past the frame", 1, STAT_TIMEOUT},
        {"another reply service", 2, STAT_BUG},
        {"the request's service without the reply bit", 3, STAT_BUG},
        {"an empty Message Router reply", 4, STAT_BUG},
        {"a one-byte Message Router reply", 5, STAT_BUG},
    };
    BYTE abyReply[512];
    for (DWORD dwKind : {0u, 1u}) {
        for (const auto& c : aCases) {
            SCOPED_TRACE(std::string(c.pszWhat) + (dwKind ? ", connected" : ", unconnected"));
            const BYTE abyBad[] = {0x0E, 0x03, 0x20, 0x69, 0x24, c.byInstance, 0x30, 0x01};
            WORD wReply = 0x5A5A;
            EXPECT_EQ(
                DynDevice_SendReceive(bySlot, dwKind, sizeof abyBad, abyBad, &wReply, abyReply, &dwStatus, &dwExt),
                0u);
            EXPECT_EQ(dwStatus, c.dwStatus);
            EXPECT_EQ(wReply, 0x5A5A); // never handed on as data
            // The same slot answers the next requests at once.
            for (int i = 0; i < 2; ++i) {
                ASSERT_EQ(DynDevice_SendReceive(bySlot, dwKind, sizeof kGetProductName, kGetProductName, &wReply, abyReply,
                                                &dwStatus, &dwExt),
                          1u)
                    << std::hex << dwStatus << " " << dwExt;
                EXPECT_EQ(std::vector<std::uint8_t>(abyReply, abyReply + wReply), NameReply());
            }
        }
    }
}

TEST_F(LabTest, ARefusedRegisterSessionIsAskedAgainByTheNextRequest)
{
    Start({"--refuse-register", "1"});
    BYTE bySlot = 0;
    DWORD dwStatus = 0, dwExt = 0;
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u);
    BYTE abyReply[512];
    WORD wReply = 0;
    // A connected request: its Forward_Open waits for the session that is refused.
    EXPECT_EQ(DynDevice_SendReceive(bySlot, 1, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus, &dwExt), 0u);
    EXPECT_EQ(dwStatus, STAT_NET_NO_READY);
    // The next requests register again and are answered, connected and unconnected.
    ExpectNameAnswered(bySlot, {1u, 0u});
}

TEST_F(LabTest, AnUnansweredRegisterSessionFreesTheLinkAtTheTimeOut)
{
    // The device accepts TCP and never answers the first two RegisterSession requests: one on the
    // held slot's link, one on the diagnostics' own.
    ASSERT_TRUE(m_pLab->StartResponder({"--ignore-register", "2"}));
    DWORD dwStatus = 0, dwExt = 0;
    // A one-second time-out keeps the test short, and it is the start's wait too: a starved machine
    // may take longer to start the scanner thread (a start that timed out leaves nothing running,
    // status 66), so the start is asked for again; what is tested is the requests' time-out.
    DWORD dwStarted = 0;
    for (int i = 0; i < 30 && dwStarted == 0; ++i) {
        dwStarted = Interface_Init(0, 1000, &dwStatus);
        if (dwStarted == 0)
            ASSERT_EQ(dwStatus, STAT_RESSOURCE);
    }
    ASSERT_EQ(dwStarted, 1u);
    EIP_DiagInit(&dwStatus);
    BYTE bySlot = 0;
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u);
    BYTE abyReply[512];
    WORD wReply = 0;
    EXPECT_EQ(DynDevice_SendReceive(bySlot, 0, sizeof kGetProductName, kGetProductName, &wReply, abyReply, &dwStatus, &dwExt), 0u);
    EXPECT_EQ(dwStatus, STAT_TIMEOUT);
    ST_DIAG_IDENTITY id{};
    WORD wLength = 0;
    EXPECT_EQ(EIP_DiagGetIdentity(kPeerIp, &id, &wLength, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_TIMEOUT);
    // The time-outs freed both links: the next requests open and register them again and are
    // answered, without the slot being freed or the diagnostics started again.
    ExpectNameAnswered(bySlot, {0u, 1u});
    ASSERT_EQ(EIP_DiagGetIdentity(kPeerIp, &id, &wLength, &dwStatus), 1u) << dwStatus;
    EXPECT_EQ(std::string(id.szProductName, id.byNameLength), "Tarvic Test Adapter");
}
