// The master rule: the four block files of a channel, the general record and
// its item, the display settings, the parameter image, and the services the
// device rule uses.
#include "MasterRuleFixture.h"

#include "common/CnfBlock.h"

#include "platform/ProfileFile.h"
#include "vantor/AppStreamBin.h"

#include <cstring>
#include <memory>

namespace {

// A device rule that uses the master rule's services the way the channel's
// device rule does: a message entry when it declares its file, then per device
// an equipment record, the same message entry again, an I/O table entry and a
// CNFEIPIO device record.
class CTestDeviceRule : public CBaseRuleCnf
{
    DECLARE_DYNCREATE(CTestDeviceRule)
public:
    CTestDeviceRule() { SetFileName("CNFEIPEM.100"); }
    // Declares one message entry before any device is written, and adds a block to the rule's own
    // file.
    void DeclareFiles() override
    {
        Master()->AddMessageEntry(CNF_MSG_ID_EIP, "MSGEIP");
        m_pCnfFile->AddBlock(4);
    }
    // For each device it adds an equipment record with its station taken from KESTRANE NUMBER, the
    // same message entry again, an I/O table entry under the device's key, one more remote device
    // in the summary, and a device record in EIPIO block 1.
    void WriteRecords(CAppParamGroup* pNode) override
    {
        CMasterRuleCnf* pMaster = Master();
        CNF_EQUIPMENT* pEquipment = pMaster->NewEquipment();
        ReadCnfKey(pEquipment->byStation, pNode, "KESTRANE NUMBER", TRUE);
        pMaster->AddMessageEntry(CNF_MSG_ID_EIP, "MSGEIP");
        pMaster->NewAdmioEntry(pNode->GetKey(), pEquipment->byStation);
        pMaster->GetEipIoSummary()->wRemoteDeviceCount += 1;
        // The block is given a raw pointer. m_records owns each record, and a unique_ptr keeps the
        // record's address fixed when the vector grows, so the pointer stays valid while the rule
        // lives.
        m_records.push_back(std::make_unique<CNF_EIPIO_DEVICE>());
        m_records.back()->wStation = pEquipment->byStation;
        pMaster->GetEipIoBlock1()->AddRecord(m_records.back().get());
    }
    DECLARE_REGISTER_CLASS()

private:
    // m_pRootRule must be the master rule; any other root throws "Bad pointer" rather than
    // returning null.
    CMasterRuleCnf* Master() const
    {
        auto* pMaster = dynamic_cast<CMasterRuleCnf*>(m_pRootRule);
        if (pMaster == nullptr)
            APP_THROW("Bad pointer");
        return pMaster;
    }
    std::vector<std::unique_ptr<CNF_EIPIO_DEVICE>> m_records;
};
IMPLEMENT_DYNCREATE(CTestDeviceRule, CBaseRuleCnf)
IMPLEMENT_REGISTER_CLASS(CTestDeviceRule, "Rule TestDevice")
void CTestDeviceRule::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CTestDeviceRule"); }

using MasterRuleTest = MasterRuleFixture;

// This is the 42-byte info block expected in each of the four files: the text Tarvic at the start,
// 1 at byte 32, and zeros elsewhere.
Bytes FileInfo()
{
    Bytes info(42, 0);
    std::memcpy(info.data(), "Tarvic", 6);
    info[32] = 1;
    return info;
}

// Reads a key from the display section. "?" comes back when the key is absent, so a missing key
// can be told apart from an empty value. The value is bounded by 64 bytes.
std::string Profile(const std::string& strFile, const char* pszKey)
{
    char szValue[64] = {};
    GetPrivateProfileString("display", pszKey, "?", szValue, sizeof szValue, strFile.c_str());
    return szValue;
}

TEST_F(MasterRuleTest, ChannelWithoutDevicesWritesItsFourFilesAndSettings)
{
    // A channel with no devices still yields the master, service, I/O table and EIPIO files, the
    // parameter image EipIOBin.10 and appcnfg.ini, and no other names.
    ASSERT_TRUE(Build());
    EXPECT_EQ(FolderNames(m_dir.Path()), (std::vector<std::string>{"CNFADMIO.101", "CNFEIPIO.101", "CNFMAST.001",
                                             "CNFSERV.101", "EipIOBin.10", "appcnfg.ini"}));

    const CnfFileImage mast = ReadCnfFile(File("CNFMAST.001"));
    const CnfFileImage serv = ReadCnfFile(File("CNFSERV.101"));
    const CnfFileImage admio = ReadCnfFile(File("CNFADMIO.101"));
    const CnfFileImage eipio = ReadCnfFile(File("CNFEIPIO.101"));
    // The exact sizes pin every record layout, so a changed structure fails here before any field
    // check.
    EXPECT_EQ(mast.raw.size(), 1399u);
    EXPECT_EQ(serv.raw.size(), 134u);
    EXPECT_EQ(admio.raw.size(), 2156u);
    EXPECT_EQ(eipio.raw.size(), 202u);
    for (const CnfFileImage* pImage : {&mast, &serv, &admio, &eipio})
        EXPECT_EQ(pImage->info, FileInfo()) << pImage->strPath;

    EXPECT_EQ(Slice(mast.raw, 16, 16),
        (Bytes{0x01, 0x8a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x5b, 0x04, 0x01, 0x00, 0x00, 0x00, 0xcd, 0xcd, 0xcd}));
    EXPECT_EQ(Slice(mast.raw, 1253, 6), (Bytes{0xeb, 0x04, 0x00, 0x00, 0x8c, 0x00}));
    // Without devices the master file holds only the general record. The I/O table still holds one
    // all-zero record of 2050 bytes, and the EIPIO file holds one zeroed 16-byte record.
    EXPECT_EQ(mast.recordCounts, (std::vector<WORD>{1, 0, 0, 0}));
    EXPECT_EQ(mast.recordSizes, (std::vector<WORD>{1115, 22, 24, 32}));
    EXPECT_EQ(serv.recordSizes, (std::vector<WORD>{28, 66}));
    EXPECT_EQ(admio.recordSizes, (std::vector<WORD>{56, 2050}));
    EXPECT_EQ(admio.recordCounts, (std::vector<WORD>{0, 1}));
    EXPECT_EQ(admio.Record(1, 0), Bytes(2050, 0));
    EXPECT_EQ(eipio.recordSizes, (std::vector<WORD>{16, 10, 48, 4, 14, 72, 16}));
    EXPECT_EQ(eipio.recordCounts, (std::vector<WORD>{1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(eipio.Record(0, 0), Bytes(16, 0));

    Bytes servRecord = {0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 2, 0};
    servRecord.resize(28, 0);
    EXPECT_EQ(serv.Record(0, 0), servRecord);

    const Bytes general = mast.Record(0, 0);
    const char szTag[] = "ETHERNET/IP    ";
    // The tag is 15 characters plus its terminator, filling the 16 bytes from offset 4.
    EXPECT_EQ(Slice(general, 4, 16), Bytes(szTag, szTag + 16));
    EXPECT_EQ(Slice(general, 947, 2), (Bytes{0x01, 0x01}));
    // These four bytes are zero with no devices; the device test finds 2, 0, 1, 0 here.
    EXPECT_EQ(Slice(general, 256, 4), (Bytes{0, 0, 0, 0}));
    Bytes emptyItem = {2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    emptyItem.resize(140, 0);
    EXPECT_EQ(mast.Item(0, 0), emptyItem);

    // The parameter image loads back as the same tree.
    std::unique_ptr<CAppParamGroup> pLoaded(CAppStreamBin::Load(CString(File("EipIOBin.10").c_str())));
    ASSERT_NE(pLoaded, nullptr);
    // Saving the loaded tree again must give identical bytes, so the image holds the tree without
    // loss.
    CAppStreamBin::Save(pLoaded.get(), CString(File("again.bin").c_str()), nullptr);
    EXPECT_EQ(CTempDir::Read(File("again.bin")), CTempDir::Read(File("EipIOBin.10")));

    const std::string strIni = File("appcnfg.ini");
    EXPECT_EQ(Profile(strIni, "address"), "1");
    EXPECT_EQ(Profile(strIni, "kestrane number"), "0");
    EXPECT_EQ(Profile(strIni, "catalog or product name"), "1");
    // A clean build shows no message box and writes no output line.
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(m_output.lines.empty());
}

TEST_F(MasterRuleTest, GeneralRecordFromTheChannelsKeys)
{
    // Adds a number key to the named subgroup of the channel, or to the channel itself when the
    // group is null.
    const auto set = [this](const char* pszGroup, const char* pszKey, LONG nValue) {
        AddNumber(pszGroup != nullptr ? Group(m_pChannel, pszGroup) : m_pChannel, pszKey, nValue);
    };
    // Forward_Open values land at offset 1085 as the tick and tick count that ComputeTimeTicks
    // gives: the default 4960 yields 5 and 155 (0x9b), 1000 yields 2 and 250 (0xfa), 0 yields 1
    // and 0, and 8355839 yields 15 and 254. At 1073 the input start is the 16-byte bitmap plus the
    // offset 10, which is 0x1a. With 129 connections the bitmap needs 17 bytes, giving 0x1b.
    const struct
    {
        const char* pszName;
        std::function<void()> change;
        size_t nOffset;
        Bytes expected;
    } cases[] = {
        {"time-out 63", [&] { set(nullptr, "GEN_TIME_OUT_REQ", 63); }, 260, {0xfc, 0x3f}},
        {"time-out 64", [&] { set(nullptr, "GEN_TIME_OUT_REQ", 64); }, 260, {0xff, 0x40}},
        {"max requests", [&] { set(nullptr, "GEN_MAX_REQ", 7); }, 262, {7}},
        {"Forward_Open 4960", [&] {}, 1085, {0x05, 0x9b}},
        {"Forward_Open 1000", [&] { set("GEN_GROUP_ETHERNET_IP", "FWOPEN_IO", 1000); }, 1085, {0x02, 0xfa}},
        {"Forward_Open 0", [&] { set("GEN_GROUP_ETHERNET_IP", "FWOPEN_IO", 0); }, 1085, {0x01, 0x00}},
        {"Forward_Open largest", [&] { set("GEN_GROUP_ETHERNET_IP", "FWOPEN_IO", 8355839); }, 1085, {0x0f, 0xfe}},
        {"explicit Forward_Open", [&] { set("GEN_GROUP_ETHERNET_IP", "FWOPEN_EM", 1000); }, 1105, {0x02, 0xfa}},
        {"128 connections", [&] { set("GEN_GROUP_GENERAL", "GEN_INPUT_OFFSET", 10); }, 1073,
            {0x1a, 0x00, 0x00, 0x00, 0x0a, 0x00}},
        {"129 connections",
            [&] {
                set("GEN_GROUP_GENERAL", "GEN_INPUT_OFFSET", 10);
                set("GEN_GROUP_GENERAL", "GEN_MAX_CONNECTIONS", 129);
            },
            1073, {0x1b, 0x00}},
        {"input size", [&] { set("GEN_GROUP_GENERAL", "GEN_INPUT_CURRENT_SIZE", 40); }, 1079, {0x50, 0x00}},
        {"output size", [&] { set("GEN_GROUP_GENERAL", "GEN_OUTPUT_CURRENT_SIZE", 0x10001); }, 1081, {0x02, 0x00}},
        {"run-time flags",
            [&] {
                set("GEN_GROUP_ETHERNET_IP", "STOP_BEHAVIOR", 1);
                set("GEN_GROUP_ETHERNET_IP", "ALLOW_EXP_MESS", 1);
            },
            1083, {0x03, 0x00}},
        {"baud rate", [&] { set("GEN_GROUP_ETHERNET", "ETH_BAUD_RATE", 0x102); }, 272, {0x02}},
        {"given MAC address",
            [&] {
                set(nullptr, "ETH_AUTO_ADDR", 0);
                // With ETH_AUTO_ADDR at 0, the six given bytes appear at offset 273.
                AddArray(m_pChannel, "ETH_ADDR", {0, 0x80, 0xf4, 1, 2, 3});
            },
            273, {0, 0x80, 0xf4, 1, 2, 3, 0, 3}},
        {"addresses", [&] {}, 288, {192, 168, 1, 20, 192, 168, 1, 1, 255, 255, 255, 0}},
        {"address mode 1", [&] { AddNumber(m_pTcpIp, "ADDR_MODE", 1); }, 288, Bytes(12, 0)},
        {"SNMP location", [&] { AddText(m_pTcpIp, "SNMP_LOCATION", "Lab"); }, 1005,
            [] {
                // "Lab" is zero-padded to the 32 bytes expected at offset 1005.
                Bytes b = {0x4c, 0x61, 0x62};
                b.resize(32, 0);
                return b;
            }()},
        {"SNMP community of 16", [&] { AddText(m_pTcpIp, "SNMP_COMMUNITY_GET", "0123456789abcdefXYZ"); }, 973,
            {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f', 'p'}},
        {"SNMP flags",
            [&] {
                // Setting both flags gives 0x03 at offset 1069. With both keys removed the bytes
                // stay zero and the build still succeeds.
                AddNumber(m_pTcpIp, "SNMP_SECURITY_FAILURE", 1);
                AddNumber(m_pTcpIp, "SNMP_MANAGE", 1);
            },
            1069, {0x03, 0, 0, 0}},
        {"SNMP flags without their keys",
            [&] {
                m_pTcpIp->RemoveParam("SNMP_SECURITY_FAILURE");
                m_pTcpIp->RemoveParam("SNMP_MANAGE");
            },
            1069, {0, 0, 0, 0}},
        {"protocol", [&] { SetProtocol(0x19c); }, 2, {0x9c}},
        {"header version", [&] {}, 947, {0x01, 0x01}},
    };
    // Every case rebuilds the tree and clears the protocol, so no change carries into the next
    // case. Some values come out changed: input size 40 gives 0x50, twice the value; output size
    // 0x10001 gives 2; baud rate 0x102 keeps 2; protocol 0x19c keeps 0x9c; address mode 1 zeroes
    // the 12 address bytes; and only the first 16 characters of the SNMP community are kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        MakeTree();
        SetProtocol(0);
        c.change();
        ASSERT_TRUE(Build());
        EXPECT_EQ(Slice(General(), c.nOffset, c.expected.size()), c.expected);
    }
}

TEST_F(MasterRuleTest, GeneralItemHoldsOneGroupOfEachKind)
{
    // Each kind of group, TARGET, SERVICE and COMM, fills its own place in the 140-byte general
    // item.
    CAppParamGroup* pTarget = AddGroup(m_pChannel, "TARGET_1");
    for (const char* pszKey : {"TARGET_VERSION", "TARGET_FLAG", "TARGET_SIN_FAMILLY"})
        AddNumber(pTarget, pszKey, 2);
    AddNumber(pTarget, "TARGET_SIN_PORT", 44818);
    AddArray(pTarget, "TARGET_SIN_ADDR", {10, 1, 2, 3});
    CAppParamGroup* pService = AddGroup(m_pChannel, "SERVICE_1");
    AddNumber(pService, "SERVICE_VERSION", 1);
    AddNumber(pService, "SERVICE_FLAGS", 0x20);
    AddText(pService, "SERVICE_NAME", "FTP");
    CAppParamGroup* pComm = AddGroup(m_pChannel, "COMM_1");
    for (const char* pszKey : {"COMM_VENDOR", "COMM_NETWORK", "COMM_INTERFACE", "COMM_TARGET", "COMM_HANDLE",
             "COMM_NODE", "COMM_NODEMAX", "COMM_FLAGS", "COMM_MTU", "COMM_PAD"})
        AddNumber(pComm, pszKey, 1);
    AddText(pComm, "COMM_NAME", "eth0");
    AddText(pComm, "COMM_ALIAS", "lan");

    ASSERT_TRUE(Build());
    const Bytes item = ReadCnfFile(File("CNFMAST.001")).Item(0, 0);
    ASSERT_EQ(item.size(), 140u);
    EXPECT_EQ(Slice(item, 0, 8), (Bytes{0x2a, 0, 1, 0, 1, 0, 36, 0}));
    // The port 44818 (0xaf12) is stored low byte first as 0x12, 0xaf, followed by the target
    // address, which appears again at offset 28.
    EXPECT_EQ(Slice(item, 14, 6), (Bytes{0x12, 0xaf, 10, 1, 2, 3}));
    EXPECT_EQ(Slice(item, 28, 4), (Bytes{10, 1, 2, 3}));
    EXPECT_EQ(Slice(item, 44, 8), (Bytes{0x1a, 0, 1, 0, 0, 1, 20, 0}));
    // Names are copied with their terminator, as with FTP at offset 56 and eth0 at 104.
    EXPECT_EQ(Slice(item, 56, 4), (Bytes{'F', 'T', 'P', 0}));
    EXPECT_EQ(Slice(item, 72, 8), (Bytes{0x42, 0, 1, 0, 2, 0, 60, 0}));
    EXPECT_EQ(Slice(item, 104, 5), (Bytes{'e', 't', 'h', '0', 0}));
    EXPECT_EQ(Slice(item, 136, 4), (Bytes{1, 0, 0, 0}));

    // A second group of a kind does not fit: refused by name, old files kept.
    AddGroup(m_pChannel, "TARGET_2");
    CTempDir::WriteText(File("CNFMAST.001"), "old");
    // The refusal names the extra group, and the placeholder master file shows nothing was
    // rewritten.
    EXPECT_EQ(ThrownText([&] { Build(); }),
        "Error Group Connection: TARGET_2 is a second TARGET_* group; the general item holds one");
    EXPECT_EQ(CTempDir::ReadText(File("CNFMAST.001")), "old");
    m_pChannel->RemoveParam("TARGET_2");
    // A COMM_X key on the channel is also refused, with only the short message.
    AddNumber(m_pChannel, "COMM_X", 1);
    EXPECT_EQ(ThrownText([&] { Build(); }), "Error Group Connection");
}

TEST_F(MasterRuleTest, RefusedValuesStopTheBuildAndKeepThePreviousFiles)
{
    // Each case checks the thrown text, plus either one level-0 output line or none. Arrays longer
    // than their field are refused rather than cut: the mask and SNMP manager fields hold 4 bytes
    // and the MAC field holds 6.
    const struct
    {
        const char* pszName;
        std::function<void()> change;
        const char* pszThrown;
        const char* pszOutput;
    } cases[] = {
        {"missing key", [&] { m_pChannel->RemoveParam("GEN_MAX_REQ"); }, "Error cnf file on key :GEN_MAX_REQ",
            nullptr},
        {"missing display key", [&] { GetDisplayOptions()->RemoveParam("DISPLAY_ADDRESS"); },
            "Error during configuration reading",
            "ERROR reading configuration: DISPLAY_ADDRESS key not found in group DISPLAY_OPTIONS. \n"},
        {"missing SNMP text", [&] { m_pTcpIp->RemoveParam("SNMP_CONTACT"); }, "Error during configuration writing",
            "ERROR writing configuration: SNMP_CONTACT key not found. \n"},
        {"missing address", [&] { m_pTcpIp->RemoveParam("GEN_IPMASK"); }, "Error during configuration reading",
            "ERROR reading configuration: GEN_IPMASK key not found in group TCPIP. \n"},
        {"long mask", [&] { AddArray(m_pTcpIp, "GEN_IPMASK", {255, 255, 255, 0, 0}); },
            "Error during configuration reading: key GEN_IPMASK holds 5 bytes, its field 4", nullptr},
        {"long SNMP manager", [&] { AddArray(m_pTcpIp, "SNMP_IP_MANAGER2", {1, 2, 3, 4, 5}); },
            "Error during configuration reading: key SNMP_IP_MANAGER2 holds 5 bytes, its field 4", nullptr},
        {"long MAC address",
            [&] {
                // As in the given-address case, automatic addressing is turned off before the
                // address is given.
                AddNumber(m_pChannel, "ETH_AUTO_ADDR", 0);
                AddArray(m_pChannel, "ETH_ADDR", {1, 2, 3, 4, 5, 6, 7});
            },
            "Error during configuration reading: key ETH_ADDR holds 7 bytes, its field 6", nullptr},
        {"unknown node", [&] { AddGroup(GetConfigRoot(), "OTHER", "CHANNEL_EIP"); }, "Error during bloc-file creation",
            nullptr},
        {"no TCPIP group", [&] { GetConfigRoot()->RemoveParam("TCPIP"); }, "Bad pointer", nullptr},
    };
    // Each case starts from a new tree, a placeholder "old" master file and no output lines. After
    // the throw, the placeholder must remain, and no names other than the master file and
    // appcnfg.ini may exist.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        MakeTree();
        c.change();
        CTempDir::WriteText(File("CNFMAST.001"), "old");
        m_output.lines.clear();
        EXPECT_EQ(ThrownText([&] { Build(); }), c.pszThrown);
        if (c.pszOutput != nullptr)
            EXPECT_EQ(m_output.lines, (std::vector<std::pair<std::string, int>>{{c.pszOutput, 0}}));
        else
            EXPECT_TRUE(m_output.lines.empty());
        EXPECT_EQ(CTempDir::ReadText(File("CNFMAST.001")), "old");
        for (const std::string& strName : FolderNames(m_dir.Path()))
            EXPECT_TRUE(strName == "CNFMAST.001" || strName == "appcnfg.ini") << strName;
    }
}

TEST_F(MasterRuleTest, NothingIsWrittenWithoutDisplayOptionsOrForARefusedChannel)
{
    // Without display options (a reset releases them, the tree comes back).
    ResetGlobals();
    // The reset also clears the config path, so it is set again with its trailing slash.
    SetConfigPath(CString((m_dir.Path().string() + "/").c_str()));
    auto* pRoot = new CAppParamGroup("Channel");
    pRoot->SetAlias("ROOT_EIP");
    // The new root is a bare group with no display options, so the build throws before any file is
    // written.
    GetUserConfigLink()->SetConfigRoot(pRoot);
    EXPECT_EQ(ThrownText([&] { Build(); }), "Bad pointer");
    EXPECT_TRUE(FolderNames(m_dir.Path()).empty());

    MakeTree();
    // Channel number 4 is refused with the bare "Error", and again nothing is written.
    SetChannelNumber(4);
    EXPECT_EQ(ThrownText([&] { Build(); }), "Error");
    EXPECT_TRUE(FolderNames(m_dir.Path()).empty());
}

TEST_F(MasterRuleTest, ForwardOpenTimeOutBeyondTheTickIsReportedAndKept)
{
    // 8355839 still fits. The two BYTE outputs are throwaway heap values that only satisfy the
    // reference parameters.
    EXPECT_EQ(CMasterRuleCnf::ComputeTimeTicks(8355839, *std::make_unique<BYTE>(), *std::make_unique<BYTE>()), TRUE);
    // One above that limit: the build still succeeds, but it shows one OK message box and writes
    // one level-0 line with the same text, and 4960's bytes remain at 1085.
    AddNumber(Group(m_pChannel, "GEN_GROUP_ETHERNET_IP"), "FWOPEN_IO", 8355840);
    ASSERT_TRUE(Build());
    const std::string strText =
        "Error in Priority Time_tick calcul. Please change the connection timing parameters.";
    EXPECT_EQ(m_boxes, (std::vector<std::pair<std::string, UINT>>{{strText, MB_OK}}));
    EXPECT_EQ(m_output.lines, (std::vector<std::pair<std::string, int>>{{strText, 0}}));
    EXPECT_EQ(Slice(General(), 1085, 2), (Bytes{0x05, 0x9b}));  // the defaults stay
}

TEST_F(MasterRuleTest, DeviceRuleServices)
{
    NameRule(m_res, "TEST_DEVICE", "TestDevice");
    // DEV_B with station 9 is added before DEV_A with station 4, yet both the equipment records
    // and the I/O table list station 4 first.
    for (const auto& [pszKey, nNumber] : {std::pair{"DEV_B", 9}, std::pair{"DEV_A", 4}}) {
        CAppParamGroup* pDevice = AddGroup(GetConfigRoot(), pszKey, "TEST_DEVICE");
        AddNumber(pDevice, "KESTRANE NUMBER", nNumber);
        AddNumber(pDevice, "EQUIPMENT STATE", 1);
    }
    ASSERT_TRUE(Build());
    const CnfFileImage mast = ReadCnfFile(File("CNFMAST.001"));
    // Three AddMessageEntry calls with one id give a single message record, while the two devices
    // give two equipment records.
    EXPECT_EQ(mast.recordCounts, (std::vector<WORD>{1, 1, 2, 0}));
    const Bytes general = mast.Record(0, 0);
    EXPECT_EQ(Slice(general, 256, 4), (Bytes{2, 0, 1, 0}));
    Bytes entry = {27, 'M', 'S', 'G', 'E', 'I', 'P'};
    entry.resize(22, 0);
    EXPECT_EQ(mast.Record(1, 0), entry);
    EXPECT_EQ(mast.Record(2, 0)[0], 4);
    EXPECT_EQ(mast.Record(2, 1)[0], 9);

    const Bytes table = ReadCnfFile(File("CNFADMIO.101")).Record(1, 0);
    // The table record starts with the count 2, then the stations 4 and 9, each as a little-endian
    // word.
    EXPECT_EQ(Slice(table, 0, 6), (Bytes{2, 0, 4, 0, 9, 0}));
    const CnfFileImage eipio = ReadCnfFile(File("CNFEIPIO.101"));
    EXPECT_EQ(eipio.recordCounts, (std::vector<WORD>{1, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(Slice(eipio.Record(0, 0), 0, 2), (Bytes{2, 0}));  // counted after the last device
    // The device rule's file appears with the same .101 extension as the channel's other files.
    EXPECT_TRUE(std::filesystem::exists(File("CNFEIPEM.101")));
}

TEST(MasterRuleServices, TimeTicksAndTheIoTableLimit)
{
    // The cases agree with taking the tick t as the smallest value from 1 for which timeout >> t
    // is at most 254, with timeout >> t as the tick count. So 510 >> 1 is 255 and 510 takes tick 2
    // with 127, while 8355840 >> 15 is 255 at the last tick and fails. A failure leaves both
    // outputs at their 0xEE start.
    const struct
    {
        DWORD dwTimeout;
        BOOL bResult;
        BYTE byTick;
        BYTE byTicks;
    } cases[] = {{0, TRUE, 1, 0}, {509, TRUE, 1, 254}, {510, TRUE, 2, 127}, {1000, TRUE, 2, 250},
        {4960, TRUE, 5, 155}, {8355839, TRUE, 15, 254}, {8355840, FALSE, 0xEE, 0xEE}, {0xFFFFFFFF, FALSE, 0xEE, 0xEE}};
    for (const auto& c : cases) {
        BYTE byTick = 0xEE;
        BYTE byTicks = 0xEE;
        EXPECT_EQ(CMasterRuleCnf::ComputeTimeTicks(c.dwTimeout, byTick, byTicks), c.bResult) << c.dwTimeout;
        EXPECT_EQ(byTick, c.byTick) << c.dwTimeout;
        EXPECT_EQ(byTicks, c.byTicks) << c.dwTimeout;
    }

    // Without a channel: the bitmap of 128 connections. The table holds 256 devices.
    CMasterRuleCnf rule;
    // With no channel, the input data start is just the 16-byte bitmap and the output start is 0.
    EXPECT_EQ(rule.GetInputDataStart(), 16u);
    EXPECT_EQ(rule.GetOutputDataStart(), 0u);
    // Each call returns the next index, from 0 up to the table's size; the call after that throws
    // with the device's key in the message.
    for (UINT i = 0; i < CMasterRuleCnf::ADMIO_ENTRIES; ++i)
        EXPECT_EQ(rule.NewAdmioEntry("DEV", static_cast<WORD>(i)), i);
    EXPECT_EQ(ThrownText([&] { rule.NewAdmioEntry("DEV_256", 1); }),
        "The I/O table holds 256 devices: DEV_256 cannot be added");
    // The last entry's station is the 255 passed to it, and input sizes start at zero.
    EXPECT_EQ(rule.GetAdmioTable()->awStation[255], 255);
    EXPECT_EQ(rule.GetAdmioTable()->awInputSize[0], 0);
}

} // namespace
