// The CCO download: its connection data from block files, its sequence against a scripted module,
// and the whole download into a stack on a second host, watched by tshark.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <nethra/Nethra.h>

#include "CcoDownload.h"
#include "ChannelFixture.h"
#include "NetLab.h"
#include "blockfile/CnfRecords.h"

using namespace nethra;
using namespace nethra::test;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<BYTE>;

// Four words of path, so each layout below adds nPath / 2 = 4 to the path size.
const Bytes kPath{0x20, 0x04, 0x24, 0x65, 0x2C, 0x66, 0x2C, 0x64};

// A connection record and its item as the connection writer lays them out.
struct ST_CONNECTION {
    CNF_EIPIO_CONNECTION stRecord{};
    Bytes vecItem;
};

// Each call uses a fresh fixture, so the record and item returned are the only ones it built; the
// numbers after config2 go to AddConnection as they are.
ST_CONNECTION MakeConnection(WORD wStation, const Bytes& path, const Bytes& config1, const Bytes& config2)
{
    CChannelFixture fixture;
    fixture.AddConnection(wStation, 1, path, config1, "in", config2, 4, 0, 2, 0);
    return {fixture.m_connections.back(), fixture.m_connectionItems.back()};
}

// Station 1 at the given address, with the same device path the other fixtures use.
CNF_EIPEM_DEVICE MakeDevice(std::array<BYTE, 4> ip)
{
    CChannelFixture fixture;
    fixture.AddRemoteDevice(1, ip, {0x20, 0x02, 0x24, 0x01});
    return fixture.m_devices.back();
}

std::string FolderOf(const fs::path& p)
{
    return p.string();
}

} // namespace

TEST(CcoDownloadData, LayoutFollowsTheRecordAndItem)
{
    // The address texts are odd, even and the longest dotted form, so both the pad byte and its
    // absence are checked.
    const struct {
        const char* pszWhat;
        std::array<BYTE, 4> ip;
        Bytes config1, config2;
        std::size_t nText, nPad;
    } aCases[] = {
        {"odd address text", {10, 0, 0, 12}, {0xA1, 0xA2}, {0xC1}, 9, 1},
        {"even address text", {10, 0, 0, 2}, {}, {}, 8, 0},
        {"longest address text", {192, 168, 100, 200}, {1, 2, 3}, {4, 5}, 15, 1},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        const ST_CONNECTION conn = MakeConnection(1, kPath, c.config1, c.config2);
        Bytes data;
        ASSERT_EQ(CCcoDownload::BuildConnectionData(MakeDevice(c.ip), conn.stRecord, conn.vecItem, data),
                  EN_CCO_DATA_FAULT::None);
        const std::size_t nPath = kPath.size();
        ASSERT_EQ(data.size(), 60 + c.nText + c.nPad + nPath + c.config1.size() + c.config2.size());
        const BYTE* pRecord = reinterpret_cast<const BYTE*>(&conn.stRecord);
        // The first ten data bytes are copied from the record at offset 4, and the next four are
        // forced to FF.
        EXPECT_EQ(0, std::memcmp(data.data(), pRecord + 4, 10));
        EXPECT_EQ(Bytes(data.begin() + 10, data.begin() + 14), (Bytes{0xFF, 0xFF, 0xFF, 0xFF}));
        EXPECT_EQ(0, std::memcmp(data.data() + 14, pRecord + 18, 14));
        EXPECT_EQ(data[28], 1 + (c.nText + c.nPad) / 2 + nPath / 2);
        EXPECT_EQ(data[30], 0x12);
        EXPECT_EQ(data[31], c.nText);
        char szText[16];
        std::snprintf(szText, sizeof szText, "%u.%u.%u.%u", c.ip[0], c.ip[1], c.ip[2], c.ip[3]);
        EXPECT_EQ(std::string(data.begin() + 32, data.begin() + 32 + static_cast<long>(c.nText)), szText);
        std::size_t n = 32 + c.nText;
        // A pad byte appears only after odd-length text, so the path starts on a word boundary.
        if (c.nPad)
            EXPECT_EQ(data[n], 0);
        n += c.nPad;
        EXPECT_EQ(Bytes(data.begin() + static_cast<long>(n), data.begin() + static_cast<long>(n + nPath)), kPath);
        n += nPath;
        EXPECT_EQ(data[n] | (data[n + 1] << 8), static_cast<int>(c.config1.size()));
        // Configuration #1's bytes are skipped here; only its size is checked.
        n += 2 + c.config1.size();
        EXPECT_EQ(data[n] | (data[n + 1] << 8), static_cast<int>(c.config2.size()));
        n += 2;
        EXPECT_EQ(Bytes(data.begin() + static_cast<long>(n), data.begin() + static_cast<long>(n + c.config2.size())),
                  c.config2);
        n += c.config2.size();
        // Empty name, mapping 101 of ten zero bytes, the target's id as proxy.
        EXPECT_EQ(Bytes(data.begin() + static_cast<long>(n), data.begin() + static_cast<long>(n + 16)),
                  (Bytes{0, 0, 101, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
        // The last eight bytes come from the record at offset 6.
        EXPECT_EQ(0, std::memcmp(data.data() + n + 16, pRecord + 6, 8));
    }
}

// Each case changes one thing in an otherwise good connection and expects the fault that change
// causes.
TEST(CcoDownloadData, BadRecordsAndItemsAreRefused)
{
    const CNF_EIPEM_DEVICE stDevice = MakeDevice({10, 0, 0, 12});
    const ST_CONNECTION good = MakeConnection(1, kPath, {1, 2}, {3});
    // A path of 5 words asks for 10 bytes of an 8-byte path; sizes 3 and 0x0101 = 257 exceed parts
    // of 2 and 1 bytes; 180 configuration bytes make 60 + 9 + 1 + 8 + 180 = 258, which is beyond
    // 255.
    const struct {
        const char* pszWhat;
        std::function<void(ST_CONNECTION&)> mutate;
        EN_CCO_DATA_FAULT eFault;
    } aCases[] = {
        {"item shorter than its header", [](ST_CONNECTION& c) { c.vecItem.resize(9); }, EN_CCO_DATA_FAULT::ItemTooShort},
        {"item shorter than its parts", [](ST_CONNECTION& c) { c.vecItem.pop_back(); },
         EN_CCO_DATA_FAULT::ItemTooShort},
        {"path size beyond the item's path", [](ST_CONNECTION& c) { c.stRecord.byPathSizeWords = 5; },
         EN_CCO_DATA_FAULT::PathTooLong},
        {"config #1 size beyond its part", [](ST_CONNECTION& c) { c.stRecord.wConfig1Size = 3; },
         EN_CCO_DATA_FAULT::ConfigTooLong},
        {"config #2 size beyond its part", [](ST_CONNECTION& c) { c.stRecord.wConfig2Size = 0x0101; },
         EN_CCO_DATA_FAULT::ConfigTooLong},
        {"data beyond one byte of length",
         [](ST_CONNECTION& c) { c = MakeConnection(1, kPath, Bytes(180, 0x11), {}); }, EN_CCO_DATA_FAULT::DataTooLong},
    };
    for (const auto& c : aCases) {
        // Copied fresh for each case, so one case's change never carries into the next.
        ST_CONNECTION conn = good;
        c.mutate(conn);
        Bytes data;
        EXPECT_EQ(CCcoDownload::BuildConnectionData(stDevice, conn.stRecord, conn.vecItem, data), c.eFault)
            << c.pszWhat;
    }
    // The largest that fits: 60 + 9 + 1 + 8 + 177 = 255 bytes.
    ST_CONNECTION conn = MakeConnection(1, kPath, Bytes(177, 0x11), {});
    Bytes data;
    EXPECT_EQ(CCcoDownload::BuildConnectionData(stDevice, conn.stRecord, conn.vecItem, data), EN_CCO_DATA_FAULT::None);
    // Exactly 255 bytes passes, so the limit is inclusive.
    EXPECT_EQ(data.size(), 255u);
}

namespace {

// A module that answers every request, refusing the one numbered in m_nRefuse (1 = the first).
class CScriptedModule {
public:
    // The sender records each request, then answers with the request's service plus 0x80, general
    // status 0x0C on the refused request and 0 otherwise, and no additional status.
    CcoSender Sender()
    {
        return [this](BYTE, WORD wLength, const BYTE* pbyRequest, WORD* pwReply, BYTE* pbyReply, DWORD* pdwStatus,
                      DWORD*) -> DWORD {
            m_vecServices.push_back(pbyRequest[0]);
            m_vecRequests.emplace_back(pbyRequest, pbyRequest + wLength);
            // Counted after the push, so m_nRefuse 1 refuses the first request and 0 refuses none.
            const bool bRefuse = m_vecServices.size() == m_nRefuse;
            Bytes reply{static_cast<BYTE>(pbyRequest[0] | 0x80), 0, static_cast<BYTE>(bRefuse ? 0x0C : 0), 0};
            // A successful Create is answered with the next instance number, low byte first;
            // starting from 0, the first number is 1.
            if (pbyRequest[0] == 0x08 && !bRefuse) {
                ++m_wInstance;
                reply.push_back(static_cast<BYTE>(m_wInstance));
                reply.push_back(static_cast<BYTE>(m_wInstance >> 8));
            }
            std::memcpy(pbyReply, reply.data(), reply.size());
            *pwReply = static_cast<WORD>(reply.size());
            *pdwStatus = 0;
            return 1;
        };
    }
    std::size_t m_nRefuse = 0;
    // The last instance handed out; a test may start it higher.
    WORD m_wInstance = 0;
    std::vector<BYTE> m_vecServices;
    std::vector<Bytes> m_vecRequests;
};

class CcoDownloadSequence : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id in the directory name keeps parallel test processes apart.
        m_dir = fs::temp_directory_path() / ("nethra-cco-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // Station 1 with two connections, station 2 without any, station 3 with one whose record
        // lies before station 1's, station 4 without device record.
        m_fixture.AddRemoteDevice(1, {10, 0, 0, 12}, {0x20, 0x02, 0x24, 0x01});
        m_fixture.AddRemoteDevice(2, {10, 0, 0, 13}, {0x20, 0x02, 0x24, 0x01});
        m_fixture.AddRemoteDevice(3, {10, 0, 0, 14}, {0x20, 0x02, 0x24, 0x01});
        m_fixture.AddRemoteDevice(4, {10, 0, 0, 15}, {0x20, 0x02, 0x24, 0x01});
        // Station 4's equipment points at device index 77, which no device record has.
        m_fixture.m_equipment.back().byDeviceIndex = 77;
        m_fixture.AddConnection(3, 1, kPath, {}, "a", {}, 2, 0, 2, 0);
        m_fixture.AddConnection(1, 2, kPath, {0xA1}, "b", {}, 2, 2, 2, 2);
        m_fixture.AddConnection(1, 3, kPath, {}, "c", {0xC1, 0xC2}, 2, 4, 2, 4);
        m_fixture.AddConnection(4, 4, kPath, {}, "d", {}, 2, 6, 2, 6);
        // Written in SetUp, so every test starts from these same files.
        ASSERT_TRUE(m_fixture.Write(m_dir.string()));
    }
    void TearDown() override
    {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    fs::path m_dir;
    CChannelFixture m_fixture;
};

} // namespace

TEST_F(CcoDownloadSequence, EveryConnectionOfEveryDeviceWithARecordGetsAnInstance)
{
    CScriptedModule module;
    CCcoDownload download(1, m_dir.string(), module.Sender());
    ASSERT_TRUE(download.Run());
    // Station 1's two connections, then station 3's; station 2 has none, station 4 no record.
    EXPECT_EQ(module.m_vecServices, (Bytes{0x4F, 0x10, 0x51, 0x4F, 0x10, 0x08, 0x02, 0x08, 0x02, 0x08, 0x02, 0x51}));
    // With zero-based indices, request 1 is the first session's Set_Attribute_Single to class
    // attribute 9, request 2 its Change_Complete with data 01 00, request 5 the first Create, and
    // requests 6 and 10 the first and third Set_Attributes_All.
    EXPECT_EQ(module.m_vecRequests[1], (Bytes{0x10, 0x03, 0x20, 0xF3, 0x24, 0x00, 0x30, 0x09, 0x01, 0x00, 0x56, 0x54}));
    EXPECT_EQ(module.m_vecRequests[2], (Bytes{0x51, 0x02, 0x20, 0xF3, 0x24, 0x00, 0x01, 0x00}));
    EXPECT_EQ(module.m_vecRequests[5], (Bytes{0x08, 0x03, 0x20, 0xF3, 0x24, 0x00, 0x30, 0x09, 0, 0, 0, 0}));
    // Set_Attributes_All goes to the instance that the Create returned, here 1, as an 8-bit
    // instance segment.
    EXPECT_EQ(Bytes(module.m_vecRequests[6].begin(), module.m_vecRequests[6].begin() + 6),
              (Bytes{0x02, 0x02, 0x20, 0xF3, 0x24, 0x01}));
    const std::string strText = "10.0.0.14";
    EXPECT_EQ(std::string(module.m_vecRequests[10].begin() + 6 + 32, module.m_vecRequests[10].begin() + 6 + 41),
              strText);
}

TEST_F(CcoDownloadSequence, InstanceNumbersAboveOneByteTravelWhole)
{
    CScriptedModule module;
    module.m_wInstance = 0x0133;
    CCcoDownload download(1, m_dir.string(), module.Sender());
    ASSERT_TRUE(download.Run());
    // Starting from 0x0133, the first Create returns 0x0134, which needs a 16-bit instance
    // segment: 0x25, a pad byte, then 34 01, so the path grows to 3 words.
    EXPECT_EQ(Bytes(module.m_vecRequests[6].begin(), module.m_vecRequests[6].begin() + 8),
              (Bytes{0x02, 0x03, 0x20, 0xF3, 0x25, 0x00, 0x34, 0x01}));
}

// Refusing request 1 or 4, each a Change_Start (0x4F), sends nothing more; every other refusal is
// followed by one Restore (0x15) and nothing after it, so the download's final Change_Complete
// never succeeds.
TEST_F(CcoDownloadSequence, AFailureAfterChangeStartRestoresAndNeverCompletes)
{
    const struct {
        std::size_t nRefuse;
        Bytes services;
    } aCases[] = {
        {1, {0x4F}},
        {2, {0x4F, 0x10, 0x15}},
        {3, {0x4F, 0x10, 0x51, 0x15}},
        {4, {0x4F, 0x10, 0x51, 0x4F}},
        {5, {0x4F, 0x10, 0x51, 0x4F, 0x10, 0x15}},
        {6, {0x4F, 0x10, 0x51, 0x4F, 0x10, 0x08, 0x15}},
        {9, {0x4F, 0x10, 0x51, 0x4F, 0x10, 0x08, 0x02, 0x08, 0x02, 0x15}},
        {12, {0x4F, 0x10, 0x51, 0x4F, 0x10, 0x08, 0x02, 0x08, 0x02, 0x08, 0x02, 0x51, 0x15}},
    };
    for (const auto& c : aCases) {
        CScriptedModule module;
        module.m_nRefuse = c.nRefuse;
        CCcoDownload download(1, m_dir.string(), module.Sender());
        EXPECT_FALSE(download.Run()) << c.nRefuse;
        EXPECT_EQ(module.m_vecServices, c.services) << "refused request " << c.nRefuse;
    }
}

TEST_F(CcoDownloadSequence, FileErrorsRestoreTheSession)
{
    // Each pass breaks one block file; the fault shows after the second Change_Start and its
    // attribute write, so no Create goes out and a Restore follows.
    for (const char* pszName : {"CNFMAST.001", "CNFEIPEM.101", "CNFEIPIO.101"}) {
        // Rewritten on each pass, so only the file named in this pass is broken.
        ASSERT_TRUE(m_fixture.Write(m_dir.string()));
        {
            std::ofstream(m_dir / pszName, std::ios::trunc) << "not a block file";
        }
        CScriptedModule module;
        CCcoDownload download(1, m_dir.string(), module.Sender());
        EXPECT_FALSE(download.Run()) << pszName;
        EXPECT_EQ(module.m_vecServices, (Bytes{0x4F, 0x10, 0x51, 0x4F, 0x10, 0x15})) << pszName;
    }
}

TEST_F(CcoDownloadSequence, DataTooLongForOneRequestRestoresTheSession)
{
    // 200 configuration bytes make 60 + 9 + 1 + 8 + 200 = 278 bytes, more than 255; the first
    // session still completes once, and the second ends in a Restore.
    m_fixture.AddRemoteDevice(5, {10, 0, 0, 16}, {0x20, 0x02, 0x24, 0x01});
    m_fixture.AddConnection(5, 5, kPath, Bytes(200, 0x11), "e", {}, 2, 8, 2, 8);
    ASSERT_TRUE(m_fixture.Write(m_dir.string()));
    CScriptedModule module;
    CCcoDownload download(1, m_dir.string(), module.Sender());
    EXPECT_FALSE(download.Run());
    EXPECT_EQ(module.m_vecServices.back(), 0x15);
    EXPECT_EQ(std::count(module.m_vecServices.begin(), module.m_vecServices.end(), 0x51), 1);
}

namespace {

// The driver on this host, a stack of ours on the peer host.
class CcoDownloadLab : public ::testing::Test {
protected:
    // Each test gets its own namespaces, temp directory and registry file, a peer stack listening
    // on 44818, and a driver holding a slot for the peer.
    void SetUp() override
    {
        m_pLab = std::make_unique<CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "network namespaces cannot be made here";
        m_dir = fs::temp_directory_path() / ("nethra-ccolab-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        ::setenv("TARVIC_REGISTRY", (m_dir / "registry.ini").c_str(), 1);
        ASSERT_GT(m_pLab->SpawnOnPeer({NETHRA_IO_PEER}, (m_dir / "peer.out").string()), 0);
        ASSERT_TRUE(m_pLab->WaitForPeerPort(44818));
        DWORD dwStatus = 1;
        ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
        ASSERT_EQ(DynDevice_Hold(kPeerIp, &m_bySlot, &dwStatus), 1u);
    }
    void TearDown() override
    {
        DWORD dwStatus = 0;
        // Slot 0 means none is held, either because none was taken or because the test already
        // freed it.
        if (m_bySlot != 0)
            DynDevice_Free(m_bySlot, &dwStatus);
        Interface_Exit(&dwStatus);
        m_pLab.reset();
        ::unsetenv("TARVIC_REGISTRY");
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    // A request to the peer's stack; its Message Router response.
    Bytes Ask(const Bytes& request)
    {
        // Returns an empty vector when the request fails, so any comparison against an expected
        // reply fails too.
        BYTE abyReply[511];
        WORD wReply = sizeof abyReply;
        DWORD dwStatus = 0, dwExt = 0;
        if (!DynDevice_SendReceive(m_bySlot, 0, static_cast<WORD>(request.size()), request.data(), &wReply, abyReply,
                                   &dwStatus, &dwExt))
            return {};
        return Bytes(abyReply, abyReply + wReply);
    }
    // The CIP requests to the CCO class in the capture: service and, for Set_Attribute_Single, its data.
    static std::vector<std::string> CcoRequests(const CCapture& cap)
    {
        std::vector<std::string> v;
        // Keeps only requests (cip.rr == 0) to class 0xF3, one service code per line, and drops
        // blank lines.
        std::istringstream in(cap.Decode("-Y \"cip.class == 0xf3 && cip.rr == 0\" -T fields -e cip.sc"));
        for (std::string s; std::getline(in, s);)
            if (!s.empty())
                v.push_back(s);
        return v;
    }

    std::unique_ptr<CNetLab> m_pLab;
    fs::path m_dir;
    BYTE m_bySlot = 0;
};

} // namespace

TEST_F(CcoDownloadLab, ConnectionsReachTheStackAndComeBackWhole)
{
    CChannelFixture fixture;
    fixture.AddRemoteDevice(1, {10, 0, 0, 12}, {0x20, 0x02, 0x24, 0x01});
    fixture.AddRemoteDevice(2, {10, 0, 0, 2}, {0x20, 0x02, 0x24, 0x01});
    fixture.AddConnection(1, 1, kPath, {0xA1, 0xA2}, "one", {0xC1}, 4, 0, 2, 0);
    fixture.AddConnection(2, 2, kPath, {}, "two", {}, 4, 4, 2, 2);
    fixture.AddConnection(2, 3, {0x20, 0x04, 0x24, 0x66}, {0xB1}, "three", {}, 4, 8, 2, 4);
    ASSERT_TRUE(fixture.Write(m_dir.string()));

    // The capture starts before the first download call, so it would also catch anything the
    // refused calls sent.
    CCapture cap("tvlab0", (m_dir / "cco.pcapng").string(), "tcp port 44818");
    ASSERT_TRUE(cap.Ok());
    DWORD dwStatus = 0;
    // Slot 0, slot 66 and a null status are all refused; the capture check below expects exactly
    // one download's requests, so these calls send nothing.
    EXPECT_EQ(DynDevice_DownloadCco(0, m_dir.c_str(), &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    EXPECT_EQ(DynDevice_DownloadCco(66, m_dir.c_str(), &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    EXPECT_EQ(DynDevice_DownloadCco(m_bySlot, m_dir.c_str(), nullptr), 0u);
    ASSERT_EQ(DynDevice_DownloadCco(m_bySlot, m_dir.c_str(), &dwStatus), 1u);
    EXPECT_EQ(dwStatus, STAT_OK);
    cap.Stop();

    // Three connections give three Create and Set_Attributes_All pairs between the second
    // Change_Start and its Change_Complete.
    EXPECT_EQ(CcoRequests(cap), (std::vector<std::string>{"0x4f", "0x10", "0x51", "0x4f", "0x10", "0x08", "0x02",
                                                          "0x08", "0x02", "0x08", "0x02", "0x51"}));
    // The whole capture must hold no malformed packet and no expert warning.
    EXPECT_EQ(cap.Decode("-Y \"_ws.malformed || _ws.expert.severity >= warning\""), "");
    // tshark reads the data in the order the download writes it: configuration sizes, mapping, proxy.
    EXPECT_EQ(cap.Decode("-Y \"cip.cco.sc == 0x02 && cip.rr == 0\" -T fields -e cip.cco.proxy_config_size "
                         "-e cip.cco.target_config_size -e cip.cco.iomap_format_number -e cip.cco.iomap_size "
                         "-e cip.cco.pdi.product_code"),
              "2\t1\t101\t10\t0x0065\n0\t0\t101\t10\t0x0066\n1\t0\t101\t10\t0x0067\n");

    // Every instance answers with its status and exactly the data that was sent.
    const struct {
        WORD wInstance;
        std::size_t nDevice, nConnection;
    } aInstances[] = {{1, 0, 0}, {2, 1, 1}, {3, 1, 2}};
    // Instances 1 to 3 follow connection order: device 0 with connection 0, then device 1 with
    // connections 1 and 2; each is read back and compared with BuildConnectionData's output.
    for (const auto& inst : aInstances) {
        Bytes data;
        ASSERT_EQ(CCcoDownload::BuildConnectionData(fixture.m_devices[inst.nDevice],
                                                    fixture.m_connections[inst.nConnection],
                                                    fixture.m_connectionItems[inst.nConnection], data),
                  EN_CCO_DATA_FAULT::None);
        // A successful Get_Attributes_All reply header, then four bytes compared as they stand,
        // then the connection data.
        Bytes expected{0x81, 0x00, 0x00, 0x00, 0xD0, 0x00, 0x01, 0x00};
        expected.insert(expected.end(), data.begin(), data.end());
        EXPECT_EQ(Ask({0x01, 0x02, 0x20, 0xF3, 0x24, static_cast<BYTE>(inst.wInstance)}), expected) << inst.wInstance;
    }
    // "10.0.0.12": nine characters, one pad byte, path size 1 + 5 + 4 words.
    const Bytes first = Ask({0x0E, 0x03, 0x20, 0xF3, 0x24, 0x01, 0x30, 0x06});
    ASSERT_GE(first.size(), 6u);
    // Byte 4 is the first data byte after the reply header: the path size in words.
    EXPECT_EQ(first[4], 10);
    // The module is configured: class attributes count three instances and carry the signature.
    EXPECT_EQ(Ask({0x01, 0x02, 0x20, 0xF3, 0x24, 0x00}),
              (Bytes{0x81, 0, 0, 0, 2, 0, 3, 0, 0, 0, 3, 0, 0, 0, 101, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(CcoDownloadLab, AnOpenSessionOnTheModuleFailsAfterOneRequest)
{
    CChannelFixture fixture;
    fixture.AddRemoteDevice(1, {10, 0, 0, 12}, {0x20, 0x02, 0x24, 0x01});
    fixture.AddConnection(1, 1, kPath, {}, "one", {}, 4, 0, 2, 0);
    ASSERT_TRUE(fixture.Write(m_dir.string()));
    // Sent before the capture starts, so the capture counts only the download's own requests.
    ASSERT_EQ(Ask({0x4F, 0x02, 0x20, 0xF3, 0x24, 0x00}), (Bytes{0xCF, 0, 0, 0}));
    CCapture cap("tvlab0", (m_dir / "open.pcapng").string(), "tcp port 44818");
    ASSERT_TRUE(cap.Ok());
    DWORD dwStatus = 0;
    EXPECT_EQ(DynDevice_DownloadCco(m_bySlot, m_dir.c_str(), &dwStatus), 0u);
    // Because a session is already open, the download's own Change_Start is refused; it stops
    // there with STAT_ERR_FONC and sends no Restore.
    EXPECT_EQ(dwStatus, STAT_ERR_FONC);
    cap.Stop();
    EXPECT_EQ(CcoRequests(cap), (std::vector<std::string>{"0x4f"}));
}

TEST_F(CcoDownloadLab, TheCommandLineToolDownloadsToo)
{
    CChannelFixture fixture;
    fixture.AddRemoteDevice(1, {10, 0, 0, 12}, {0x20, 0x02, 0x24, 0x01});
    fixture.AddConnection(1, 1, kPath, {}, "one", {}, 4, 0, 2, 0);
    ASSERT_TRUE(fixture.Write(m_dir.string()));
    // The tool runs a driver of its own: this one goes offline first (one stack per host).
    DWORD dwStatus = 0;
    // Setting m_bySlot to 0 keeps TearDown from freeing the slot a second time.
    DynDevice_Free(m_bySlot, &dwStatus);
    m_bySlot = 0;
    Interface_Exit(&dwStatus);
    int iStatus = -1;
    const std::string strOut =
        RunCommand(std::string(NETHRA_CLI) + " cco " + kPeerAddress + " " + m_dir.string() + " 2>&1", &iStatus);
    EXPECT_EQ(iStatus, 0) << strOut;
    // The output must name the peer it configured and report success.
    EXPECT_NE(strOut.find("configured 10.77.0.2"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("Init RUDO OK !"), std::string::npos) << strOut;
}
