// The EtherNet/IP device rule: CNFEIPEM device, host and messaging records, the
// master rule's equipment, DHCP and I/O table entries, and the CNFEIPIO
// device-list and local-slave records, read back from the written files.
#include "MasterRuleFixture.h"

#include "user/UserRuleCnfEtherNetIP.h"

#include "base/CnfLib.h"

#include <cstddef>

namespace {

class EipRuleTest : public MasterRuleFixture
{
protected:
    void SetUp() override
    {
        MasterRuleFixture::SetUp();
        NameRule(m_res, "EQUIPMENT_EIP", "EtherNetIP Cnf");
        SetIoAlignment(2);
    }

    // A remote device with its explicit-messaging group.
    CAppParamGroup* AddRemote(const CString& strKey, LONG nStation, Bytes address = {192, 168, 1, 50})
    {
        CAppParamGroup* pDevice = AddGroup(GetConfigRoot(), strKey, "EQUIPMENT_EIP");
        AddNumber(pDevice, "EQUIPMENT STATE", 1);
        AddNumber(pDevice, "KESTRANE NUMBER", nStation);
        AddNumber(pDevice, "FORMAT", 7);
        AddArray(pDevice, "NET_IPADDR", address);
        AddNumber(pDevice, "NET_PROTOCOL", 1);
        AddNumber(pDevice, "MES_MAX_REQUEST", 3);
        AddText(pDevice, "NET_HOST", "remote-device-host-name");
        AddNumber(pDevice, "NET_DHCP_TYPE", 1);
        AddNumber(pDevice, "NET_ENABLE_DHCP", 0);
        CAppParamGroup* pEm = AddGroup(pDevice, "EMESS_CONNECTION");
        AddNumber(pEm, "EMESS_EPIC_OPTION", 0x1234);
        AddNumber(pEm, "EMESS_EPIC_SPHANDLE", 0x01020304);
        AddNumber(pEm, "EMESS_EPIC_SPTIMEOUT", 0x0506);
        AddNumber(pEm, "EMESS_EPIC_SBUNSOLHANDLE", 0x0708090A);
        AddNumber(pEm, "EMESS_EPIC_SBUNSOLTIMEOUT", 0x0B0C);
        AddNumber(pEm, "EMESS_CIP_ACTUAL_TIME_OUT", 1000);
        AddNumber(pEm, "EMESS_CIP_PRIORITY_CONN", 0);
        AddNumber(pEm, "EMESS_CIP_VENDOR_ID", 0x2211);
        AddNumber(pEm, "EMESS_CIP_ORIG_SERIAL_NUMB", 0x66554433);
        AddNumber(pEm, "EMESS_MAX_SIZE", 500);
        AddNumber(pEm, "EMESS_CIP_OT_RPI", 77);
        AddNumber(pEm, "EMESS_CIP_OT_NET_REDUNDANT_OWNER", 1);
        AddNumber(pEm, "EMESS_CIP_OT_NET_CNXN_TYPE", 2);
        AddNumber(pEm, "EMESS_CIP_OT_NET_PRIORITY", 0);
        AddNumber(pEm, "EMESS_CIP_OT_NET_FIXED", 1);
        AddNumber(pEm, "EMESS_CIP_OT_NET_CONN_ID", 0x0D0E0F10);
        AddNumber(pEm, "EMESS_CIP_TRANS_CLASS", 0xA3);
        AddArray(pEm, "EMESS_CIP_PATH_PTR", {0x20, 0x02, 0x24, 0x01});
        AddNumber(pEm, "EMESS_FORMAT", 99);
        AddText(pEm, "EMESS_EQUIP_NAME", "EM");
        return pDevice;
    }

    // A local slave with three assemblies.
    CAppParamGroup* AddLocalSlave(const CString& strKey, LONG nStation)
    {
        CAppParamGroup* pSlave = AddGroup(GetConfigRoot(), strKey, "EQUIPMENT_EIP");
        AddNumber(pSlave, "EQUIPMENT STATE", 1);
        AddNumber(pSlave, "KESTRANE NUMBER", nStation);
        AddNumber(pSlave, "FORMAT", 2);
        AddNumber(pSlave, "FORMAT_INPUT", 3);
        AddNumber(pSlave, "NET_PROTOCOL", 0);
        AddNumber(pSlave, "MES_MAX_REQUEST", 1);
        AddNumber(pSlave, "LOCAL_SLAVE_ID", 0);
        AddNumber(pSlave, "GEN_CONN_ID", 0)->ModifyFlags(0, 0x4000);
        const struct
        {
            const char* pszKey;
            LONG nInstance, nType, nSize;
        } assemblies[] = {{"ASSY_0", 150, 1, 4}, {"ASSY_1", 100, 2, 8}, {"ASSY_2", 101, 3, 16}};
        for (const auto& a : assemblies) {
            CAppParamGroup* pAssy = AddGroup(pSlave, a.pszKey);
            AddNumber(pAssy, "LINK_IO_ASSY_INSTANCE", a.nInstance);
            AddNumber(pAssy, "LINK_IO_ASSY_TYPE", a.nType);
            AddNumber(pAssy, "LINK_IO_ASSY_SIZE", a.nSize);
        }
        return pSlave;
    }

    CnfFileImage Eipem() const { return ReadCnfFile(File("CNFEIPEM.101")); }
    CnfFileImage Mast() const { return ReadCnfFile(File("CNFMAST.001")); }
    CnfFileImage Eipio() const { return ReadCnfFile(File("CNFEIPIO.101")); }
    Bytes AdmioTable() const { return ReadCnfFile(File("CNFADMIO.101")).Record(1, 0); }

    static WORD Word(const Bytes& data, size_t nOffset)
    {
        return static_cast<WORD>(data.at(nOffset) | (data.at(nOffset + 1) << 8));
    }
    static DWORD DWord(const Bytes& data, size_t nOffset)
    {
        return Word(data, nOffset) | (DWORD{Word(data, nOffset + 2)} << 16);
    }
};

TEST_F(EipRuleTest, RemoteDeviceRecordsAndExplicitMessaging)
{
    AddRemote("EQUIPMENT_A", 12);
    ASSERT_TRUE(Build());

    const CnfFileImage eipem = Eipem();
    ASSERT_TRUE(eipem.bOpen);
    EXPECT_EQ(eipem.recordCounts, (std::vector<WORD>{1, 1, 1}));
    EXPECT_EQ(eipem.recordSizes, (std::vector<WORD>{276, 157, 132}));
    const Bytes msg = eipem.Record(0, 0);
    EXPECT_EQ(msg[0], 0x38);
    EXPECT_EQ(Word(msg, offsetof(CNF_MSGEIP, wDeviceCount)), 1);
    EXPECT_EQ(Word(msg, 258), 0x0630);

    const Bytes dev = eipem.Record(1, 0);
    EXPECT_EQ(Slice(dev, 0, 10), (Bytes{0x1e, 0x06, 0x10, 0x02, 0xaf, 0x12, 192, 168, 1, 50}));
    EXPECT_EQ(Slice(dev, 10, 13), Bytes(13, 0));
    EXPECT_EQ(dev[50], 3);
    EXPECT_EQ(Slice(dev, 52, 2), (Bytes{10, 1}));
    EXPECT_EQ(dev[56], 1);  // NET_DHCP_TYPE
    EXPECT_EQ(Word(dev, 64), 0x1234);
    EXPECT_EQ(DWord(dev, 66), 0x01020304u);
    EXPECT_EQ(Word(dev, 70), 0x0506);
    EXPECT_EQ(DWord(dev, 72), 0x0708090Au);
    EXPECT_EQ(Word(dev, 76), 0x0B0C);
    EXPECT_EQ(Slice(dev, 86, 2), (Bytes{0x02, 0xfa}));
    EXPECT_EQ(Word(dev, 88), 0x2211);
    EXPECT_EQ(DWord(dev, 90), 0x66554433u);
    // The channel's EM_CONN_RPI (100 ms), not EMESS_CIP_OT_RPI.
    EXPECT_EQ(DWord(dev, 94), 100000u);
    EXPECT_EQ(DWord(dev, 104), 100000u);
    EXPECT_EQ(DWord(dev, 98), 0x0D0E0F10u);
    EXPECT_EQ(Slice(dev, 102, 2), (Bytes{0xf4, 0xc3}));
    EXPECT_EQ(Slice(dev, 112, 2), (Bytes{0xf4, 0xc3}));
    EXPECT_EQ(dev[115], 0xA3);
    // No connections: sizes 0 and the offsets where the image starts (128 connections: 16).
    EXPECT_EQ(Word(dev, 124), 0);
    EXPECT_EQ(Word(dev, 126), 0);
    EXPECT_EQ(Word(dev, 128), 16);
    EXPECT_EQ(Word(dev, 130), 0);
    EXPECT_EQ(Word(dev, 132), 7);  // the device's FORMAT
    EXPECT_EQ(dev[134], 0);
    EXPECT_EQ(Word(dev, 135), 500);
    EXPECT_EQ(Slice(dev, 137, 4), (Bytes{'E', 'M', 0, 0}));
    EXPECT_EQ(eipem.Item(1, 0), (Bytes{0x04, 0x00, 0x20, 0x02, 0x24, 0x01}));

    Bytes host = {'r', 'e', 'm', 'o', 't', 'e', '-', 'd', 'e', 'v', 'i', 'c', 'e', '-', 'h', 'o', 's', 't', '-', 'n', 'a',
        'm', 'e'};
    host.resize(132, 0);
    EXPECT_EQ(eipem.Record(2, 0), host);

    const CnfFileImage mast = Mast();
    Bytes equipment = {12, 0, 1, 1, 0x1b, 0x27, 'C', 'N', 'F', 'E', 'I', 'P', 'E', 'M', '.', '1', '0', '1'};
    equipment.resize(24, 0);
    EXPECT_EQ(mast.Record(2, 0), equipment);
    EXPECT_EQ(mast.recordCounts.at(3), 0);  // no DHCP entry

    const Bytes table = AdmioTable();
    EXPECT_EQ(Word(table, 0), 1);
    EXPECT_EQ(Word(table, 2), 12);
    EXPECT_EQ(Word(table, offsetof(CNF_ADMIO_TABLE, awFormat)), 7);

    const CnfFileImage eipio = Eipio();
    ASSERT_EQ(eipio.recordCounts.at(1), 1);
    EXPECT_EQ(eipio.Record(1, 0), (Bytes{1, 0, 12, 0, 0, 0, 0, 0, 1, 0}));
    EXPECT_EQ(Word(eipio.Record(0, 0), 0), 1);
}

TEST_F(EipRuleTest, PriorityTimeTickAndTimeoutTicks)
{
    const struct
    {
        DWORD dwTimeout;
        BYTE byPriority;
        BYTE byTick;
        DWORD dwTicks;
    } cases[] = {{0, 1, 0x10, 0}, {1000, 0, 0x02, 250}, {255, 0, 0x00, 255}, {256, 0, 0x01, 128},
        {8355840, 0, 0x0f, 255}, {8355840, 2, 0x2f, 255}};
    for (const auto& c : cases) {
        CUserRuleCnfEtherNetIP rule;
        EXPECT_EQ(rule.GetPriorityTimeTick(c.dwTimeout, c.byPriority), c.byTick) << c.dwTimeout;
        EXPECT_EQ(rule.GetTimeoutTicks(c.dwTimeout), c.dwTicks) << c.dwTimeout;
    }
    CUserRuleCnfEtherNetIP rule;
    EXPECT_EQ(rule.GetPriorityTimeTick(8355841, 0), 0);
    EXPECT_EQ(rule.GetTimeoutTicks(1000), 250u);  // computed afresh when no tick was kept
}

TEST_F(EipRuleTest, TimeOutBeyondTheLastTickStopsTheSaveNamingTheKey)
{
    CAppParamGroup* pFirst = AddRemote("EQUIPMENT_A", 1);
    AddNumber(Group(pFirst, "EMESS_CONNECTION"), "EMESS_CIP_ACTUAL_TIME_OUT", 256);
    CAppParamGroup* pSecond = AddRemote("EQUIPMENT_B", 2);
    AddNumber(Group(pSecond, "EMESS_CONNECTION"), "EMESS_CIP_ACTUAL_TIME_OUT", 8355841);
    const std::string strThrown = ThrownText([&] { Build(); });
    EXPECT_NE(strThrown.find("Error cnf file on key :EMESS_CIP_ACTUAL_TIME_OUT"), std::string::npos) << strThrown;
    EXPECT_FALSE(std::filesystem::exists(File("CNFEIPEM.101")));
}

TEST_F(EipRuleTest, DhcpEntries)
{
    const struct
    {
        LONG nType;
        BOOL bMac;
        LONG nDisabled;
        const char* pszHost;
        Bytes id;
        BYTE byKind;
        bool bEntry;
    } cases[] = {
        {0, TRUE, 0, "host", {1, 2, 3, 4, 5, 6}, 0, true},
        {1, FALSE, 0, "abcdefghijklmnopqrst", {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o', 'p'}, 2,
            true},
        {2, FALSE, 0, "short", {'s', 'h', 'o', 'r', 't'}, 2, true},
        {1, FALSE, 1, "host", {}, 0, false},
    };
    for (const auto& c : cases) {
        MakeTree();
        CAppParamGroup* pDevice = AddRemote("EQUIPMENT_A", 4, {10, 0, 0, 9});
        AddNumber(pDevice, "NET_ENABLE_DHCP", 1);
        AddNumber(pDevice, "NET_DHCP_TYPE", c.nType);
        AddText(pDevice, "NET_HOST", c.pszHost);
        if (c.bMac)
            AddArray(pDevice, "NET_MAC_ADDRESS", {1, 2, 3, 4, 5, 6});
        AddNumber(m_pTcpIp, "DISABLE_DHCP_SERVER", c.nDisabled);
        ASSERT_TRUE(Build()) << c.nType;
        const CnfFileImage mast = Mast();
        ASSERT_EQ(mast.recordCounts.at(3), c.bEntry ? 1 : 0) << c.nType;
        if (!c.bEntry)
            continue;
        Bytes expected = c.id;
        expected.resize(16, 0);
        for (BYTE b : {10, 0, 0, 9, 255, 255, 255, 0, 192, 168, 1, 1})
            expected.push_back(b);
        for (BYTE b : {c.byKind, BYTE{0}, BYTE{0}, BYTE{0}})
            expected.push_back(b);
        EXPECT_EQ(mast.Record(3, 0), expected) << c.nType;
    }

    // Identified by MAC address without one: the save stops naming the key.
    MakeTree();
    CAppParamGroup* pDevice = AddRemote("EQUIPMENT_A", 4);
    AddNumber(pDevice, "NET_ENABLE_DHCP", 1);
    AddNumber(pDevice, "NET_DHCP_TYPE", 0);
    EXPECT_EQ(ThrownText([&] { Build(); }), "Error cnf file on key :NET_MAC_ADDRESS");
    AddArray(pDevice, "NET_MAC_ADDRESS", {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(ThrownText([&] { Build(); }), "Error cnf file on key :NET_MAC_ADDRESS holds 7 bytes, its field 6");
}

TEST_F(EipRuleTest, DeviceWithoutExplicitMessagingOrSwitchedOff)
{
    CAppParamGroup* pOff = AddRemote("EQUIPMENT_A", 1);
    AddNumber(pOff, "EQUIPMENT STATE", 0);
    CAppParamGroup* pPlain = AddRemote("EQUIPMENT_B", 2);
    pPlain->RemoveParam("EMESS_CONNECTION");
    AddRemote("EQUIPMENT_C", 3);
    ASSERT_TRUE(Build());

    const CnfFileImage eipem = Eipem();
    EXPECT_EQ(eipem.recordCounts, (std::vector<WORD>{1, 2, 2}));
    EXPECT_EQ(Word(eipem.Record(0, 0), 256), 2);
    const Bytes plain = eipem.Record(1, 0);
    // The library defaults with the device's own fields: requests, address mode,
    // the channel's RPIs and the image offsets.
    Bytes expected(157, 0);
    CnfEipemDeviceDefaults(reinterpret_cast<CNF_EIPEM_DEVICE*>(expected.data()));
    expected[50] = 3;
    expected[56] = 1;
    for (size_t n : {size_t{94}, size_t{104}}) {
        expected[n] = 0xa0;
        expected[n + 1] = 0x86;
        expected[n + 2] = 0x01;
    }
    expected[128] = 16;
    EXPECT_EQ(Slice(plain, 50, 107), Slice(expected, 50, 107));
    EXPECT_EQ(plain[134], 0);
    EXPECT_EQ(Word(plain, 135), 511);
    EXPECT_EQ(Word(plain, 128), 16);
    DWORD dwStatus = 0;
    EXPECT_TRUE(eipem.Item(1, 0, &dwStatus).empty());
    EXPECT_EQ(eipem.Record(1, 1)[134], 1);

    const CnfFileImage mast = Mast();
    EXPECT_EQ(mast.recordCounts.at(2), 2);
    EXPECT_EQ(mast.Record(2, 1)[0], 3);
    EXPECT_EQ(mast.Record(2, 1)[1], 1);
    EXPECT_EQ(Word(AdmioTable(), 0), 2);
}

TEST_F(EipRuleTest, LocalSlaveRecords)
{
    AddLocalSlave("SLAVE_EIP_1", 5);
    AddArray(m_pTcpIp, "GEN_IPADDR", {192, 168, 1, 10});
    AddNumber(m_pTcpIp, "ADDR_MODE", 1);
    ASSERT_TRUE(Build());

    const CnfFileImage eipio = Eipio();
    ASSERT_EQ(eipio.recordCounts, (std::vector<WORD>{1, 0, 0, 3, 3, 0, 1}));
    // Image offsets start at 16 (128 connections), each size aligned to 2.
    EXPECT_EQ(eipio.Record(4, 0), (Bytes{150, 0, 1, 0, 4, 0, 16, 0, 0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(eipio.Record(4, 1), (Bytes{100, 0, 2, 0, 8, 0, 20, 0, 0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(eipio.Record(4, 2), (Bytes{101, 0, 3, 0, 16, 0, 0, 0, 0, 0, 1, 0, 1, 0}));
    EXPECT_EQ(eipio.Record(3, 0), (Bytes{100, 0, 0, 0}));
    EXPECT_EQ(eipio.Record(3, 1), (Bytes{101, 0, 0, 0}));
    EXPECT_EQ(eipio.Record(3, 2), (Bytes{150, 0, 0, 0}));
    EXPECT_EQ(eipio.Record(6, 0), (Bytes{0x05, 0, 0x27, 0, 0, 0, 0, 0, 0, 0, 0x64, 0, 0x65, 0, 0x96, 0}));
    const Bytes summary = eipio.Record(0, 0);
    EXPECT_EQ(Slice(summary, 0, 16), (Bytes{0, 0, 1, 0, 5, 0, 3, 0, 3, 0, 0x40, 0x02, 0xc0, 0xef, 1, 0}));

    const Bytes table = AdmioTable();
    EXPECT_EQ(Word(table, offsetof(CNF_ADMIO_TABLE, awInputSize)), 12);
    EXPECT_EQ(Word(table, offsetof(CNF_ADMIO_TABLE, awOutputSize)), 16);

    const CnfFileImage mast = Mast();
    EXPECT_EQ(mast.Record(2, 0)[5], 0x36);
    EXPECT_EQ(mast.recordCounts.at(3), 0);
    const CnfFileImage eipem = Eipem();
    EXPECT_EQ(eipem.recordCounts, (std::vector<WORD>{1, 1, 0}));
    const Bytes dev = eipem.Record(1, 0);
    EXPECT_EQ(Slice(dev, 6, 4), (Bytes{192, 168, 1, 10}));
    EXPECT_EQ(dev[56], 4);

    CAppParamGroup* pSlave = Group(GetConfigRoot(), "SLAVE_EIP_1");
    long nId = -1;
    ASSERT_TRUE(pSlave->GetValue("LOCAL_SLAVE_ID", nId));
    EXPECT_EQ(nId, 1);
    long nConn = -1;
    ASSERT_TRUE(pSlave->GetValue("GEN_CONN_ID", nConn));
    EXPECT_EQ(nConn, 0);
    EXPECT_EQ(pSlave->_GetAt("GEN_CONN_ID")->GetFlags() & 0x4000, 0u);
}

TEST_F(EipRuleTest, TwoLocalSlavesAroundRemoteDevices)
{
    AddRemote("EQUIPMENT_A", 1);
    AddLocalSlave("SLAVE_EIP_1", 2);
    AddRemote("EQUIPMENT_B", 3);
    AddLocalSlave("SLAVE_EIP_2", 4);
    ASSERT_TRUE(Build());
    const CnfFileImage eipem = Eipem();
    EXPECT_EQ(eipem.recordCounts, (std::vector<WORD>{1, 4, 2}));
    EXPECT_EQ(Word(eipem.Record(0, 0), 256), 4);
    long nId = -1;
    Group(GetConfigRoot(), "SLAVE_EIP_2")->GetValue("LOCAL_SLAVE_ID", nId);
    EXPECT_EQ(nId, 3);
    long nConn = -1;
    Group(GetConfigRoot(), "SLAVE_EIP_2")->GetValue("GEN_CONN_ID", nConn);
    EXPECT_EQ(nConn, 1);
    const CnfFileImage eipio = Eipio();
    EXPECT_EQ(eipio.recordCounts.at(1), 2);
    EXPECT_EQ(eipio.recordCounts.at(6), 2);
    EXPECT_EQ(Word(eipio.Record(0, 0), 0), 2);
    EXPECT_EQ(Word(eipio.Record(0, 0), 14), 2);
    EXPECT_EQ(Word(eipio.Record(4, 3), 10), 3);  // the second slave's id
}

TEST_F(EipRuleTest, HostileLocalSlaves)
{
    CAppParamGroup* pSlave = AddLocalSlave("SLAVE_EIP_1", 5);
    AddNumber(Group(pSlave, "ASSY_1"), "LINK_IO_ASSY_INSTANCE", 300);
    EXPECT_NE(ThrownText([&] { Build(); }).find("LINK_IO_ASSY_INSTANCE"), std::string::npos);

    MakeTree();
    AddRemote("EQUIPMENT_A", 1, {1, 2, 3, 4, 5});
    EXPECT_EQ(ThrownText([&] { Build(); }), "Error cnf file on key :NET_IPADDR holds 5 bytes, its field 4");
    EXPECT_FALSE(std::filesystem::exists(File("CNFEIPEM.101")));
}

} // namespace
