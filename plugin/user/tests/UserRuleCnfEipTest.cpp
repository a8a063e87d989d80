// The EtherNet/IP device rule: CNFEIPEM device, host and messaging records, the
// master rule's equipment, DHCP and I/O table entries, and the CNFEIPIO
// device-list and local-slave records, read back from the written files.
#include "EipRuleFixture.h"

#include "blockfile/CnfLib.h"
#include "common/LinkSeams.h"
#include "dravo/Dravo.h"
#include "platform/Format.h"
#include "vantor/AppStreamBin.h"
#include "edscore/EdsKeys.h"
#include "edscore/UserParamAssembly.h"

#include <cstddef>
#include <cstdio>

namespace {

// One remote device with explicit messaging, number 12, is saved and every file it touches is read
// back. Word and DWord read little-endian, as the RPI of 10000 shows elsewhere: it reads as a
// DWord and also as the bytes 0x10 0x27 0 0.
TEST_F(EipRuleTest, RemoteDeviceRecordsAndExplicitMessaging)
{
    // The number 12 comes back as the first byte of the master's equipment entry, as word 2 of the
    // I/O table and as the second word of the CNFEIPIO device-list record.
    AddRemote("EQUIPMENT_A", 12);
    ASSERT_TRUE(Build());

    const CnfFileImage eipem = Eipem();
    ASSERT_TRUE(eipem.bOpen);
    // One record of each CNFEIPEM kind: kind 0 is read here as the messaging summary, kind 1 as
    // the device and kind 2 as its host name. Each kind has one fixed size, so every record of a
    // kind is as long as this list says.
    EXPECT_EQ(eipem.recordCounts, (std::vector<WORD>{1, 1, 1}));
    EXPECT_EQ(eipem.recordSizes, (std::vector<WORD>{276, 157, 132}));
    const Bytes msg = eipem.Record(0, 0);
    EXPECT_EQ(msg[0], 0x38);
    // The count of devices written, 1 here; word 256 of the same record follows the number of
    // device records in the tests with two and four of them.
    EXPECT_EQ(Word(msg, offsetof(CNF_MSGEIP, wDeviceCount)), 1);
    EXPECT_EQ(Word(msg, 258), 0x0630);

    const Bytes dev = eipem.Record(1, 0);
    // Bytes 6 to 9 hold the device's IPv4 address in network order; for a local slave the same
    // place holds the channel's GEN_IPADDR instead.
    EXPECT_EQ(Slice(dev, 0, 10), (Bytes{0x1e, 0x06, 0x10, 0x02, 0xaf, 0x12, 192, 168, 1, 50}));
    // The 13 bytes after the address stay zero for a remote device.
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
    // The same RPI is written a second time at offset 104; a device without explicit messaging
    // gets both from the channel too.
    EXPECT_EQ(DWord(dev, 104), 100000u);
    EXPECT_EQ(DWord(dev, 98), 0x0D0E0F10u);
    EXPECT_EQ(Slice(dev, 102, 2), (Bytes{0xf4, 0xc3}));
    EXPECT_EQ(Slice(dev, 112, 2), (Bytes{0xf4, 0xc3}));
    EXPECT_EQ(dev[115], 0xA3);
    // No connections: sizes 0 and the offsets where the image starts (128 connections: 16).
    EXPECT_EQ(Word(dev, 124), 0);
    EXPECT_EQ(Word(dev, 126), 0);
    // The input image begins after a bitmap of 128 connection bits, 128 / 8 = 16 bytes, while the
    // output image begins at 0; the sizes at 124 and 126 grow with each written connection.
    EXPECT_EQ(Word(dev, 128), 16);
    EXPECT_EQ(Word(dev, 130), 0);
    EXPECT_EQ(Word(dev, 132), 7);  // the device's FORMAT
    // Byte 134 is 0 in the first device record and 1 in the second, as the switched-off test
    // shows.
    EXPECT_EQ(dev[134], 0);
    // The word at 135 reads 500 here and 511 for a device without explicit messaging.
    EXPECT_EQ(Word(dev, 135), 500);
    EXPECT_EQ(Slice(dev, 137, 4), (Bytes{'E', 'M', 0, 0}));
    // Each device record carries an item of its own; it is empty for a device without explicit
    // messaging.
    EXPECT_EQ(eipem.Item(1, 0), (Bytes{0x04, 0x00, 0x20, 0x02, 0x24, 0x01}));

    // The host record is the name padded with zeros to the 132 bytes fixed above for kind 2.
    Bytes host = {'r', 'e', 'm', 'o', 't', 'e', '-', 'd', 'e', 'v', 'i', 'c', 'e', '-', 'h', 'o', 's', 't', '-', 'n', 'a',
        'm', 'e'};
    host.resize(132, 0);
    EXPECT_EQ(eipem.Record(2, 0), host);

    const CnfFileImage mast = Mast();
    // The equipment entry begins with the device number and names the CNFEIPEM file written for
    // the channel, zero-padded to 24 bytes.
    Bytes equipment = {12, 0, 1, 1, 0x1b, 0x27, 'C', 'N', 'F', 'E', 'I', 'P', 'E', 'M', '.', '1', '0', '1'};
    equipment.resize(24, 0);
    EXPECT_EQ(mast.Record(2, 0), equipment);
    // Master record kind 3 holds DHCP entries; the device needs NET_ENABLE_DHCP for one, as
    // DhcpEntries shows.
    EXPECT_EQ(mast.recordCounts.at(3), 0);  // no DHCP entry

    const Bytes table = AdmioTable();
    // Word 0 counts the devices in the I/O table and word 2 holds the first one's number.
    EXPECT_EQ(Word(table, 0), 1);
    EXPECT_EQ(Word(table, 2), 12);
    EXPECT_EQ(Word(table, offsetof(CNF_ADMIO_TABLE, awFormat)), 7);

    const CnfFileImage eipio = Eipio();
    ASSERT_EQ(eipio.recordCounts.at(1), 1);
    // The device-list record's words: a leading 1, the device number 12, the index of the device's
    // first connection record, its connection count (0 here) and a trailing 1.
    EXPECT_EQ(eipio.Record(1, 0), (Bytes{1, 0, 12, 0, 0, 0, 0, 0, 1, 0}));
    // Word 0 of the summary record equals the number of device-list records, 1 here.
    EXPECT_EQ(Word(eipio.Record(0, 0), 0), 1);
}

// The tick, the low nibble, is the smallest n for which the timeout shifted right by n fits in
// 255, and the ticks are that shifted value. The priority fills the high nibble. Worked: 1000 >> 1
// = 500 is too big and 1000 >> 2 = 250 fits, so tick 2 and 250 ticks. The largest timeout, 255 <<
// 15 = 8355840, gives tick 15: 0x0f, or 0x2f with priority 2.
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
    // Each case gets its own rule, so a tick kept by one case's GetPriorityTimeTick cannot reach
    // the next case's GetTimeoutTicks.
    for (const auto& c : cases) {
        CUserRuleCnfEtherNetIP rule;
        EXPECT_EQ(rule.GetPriorityTimeTick(c.dwTimeout, c.byPriority), c.byTick) << c.dwTimeout;
        EXPECT_EQ(rule.GetTimeoutTicks(c.dwTimeout), c.dwTicks) << c.dwTimeout;
    }
    CUserRuleCnfEtherNetIP rule;
    // 8355841 is one above 255 << 15, so no tick fits and the byte is 0.
    EXPECT_EQ(rule.GetPriorityTimeTick(8355841, 0), 0);
    EXPECT_EQ(rule.GetTimeoutTicks(1000), 250u);  // computed afresh when no tick was kept
}

// The first device's 256 fits with tick 1, but the second's 8355841 fits no tick. The exception
// names the key and no CNFEIPEM file is left, not even one for the first device.
TEST_F(EipRuleTest, TimeOutBeyondTheLastTickStopsTheSaveNamingTheKey)
{
    CAppParamGroup* pFirst = AddRemote("EQUIPMENT_A", 1);
    AddNumber(Group(pFirst, "EMESS_CONNECTION"), "EMESS_CIP_ACTUAL_TIME_OUT", 256);
    CAppParamGroup* pSecond = AddRemote("EQUIPMENT_B", 2);
    AddNumber(Group(pSecond, "EMESS_CONNECTION"), "EMESS_CIP_ACTUAL_TIME_OUT", 8355841);
    // ThrownText returns the text of what Build throws; Build's own result is not used here.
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
        // The tree is made again before each case, so the channel holds just this case's device.
        MakeTree();
        CAppParamGroup* pDevice = AddRemote("EQUIPMENT_A", 4, {10, 0, 0, 9});
        AddNumber(pDevice, "NET_ENABLE_DHCP", 1);
        AddNumber(pDevice, "NET_DHCP_TYPE", c.nType);
        AddText(pDevice, "NET_HOST", c.pszHost);
        if (c.bMac)
            AddArray(pDevice, "NET_MAC_ADDRESS", {1, 2, 3, 4, 5, 6});
        // The server switch sits in the channel's TCP/IP group, not in the device.
        AddNumber(m_pTcpIp, "DISABLE_DHCP_SERVER", c.nDisabled);
        ASSERT_TRUE(Build()) << c.nType;
        const CnfFileImage mast = Mast();
        ASSERT_EQ(mast.recordCounts.at(3), c.bEntry ? 1 : 0) << c.nType;
        if (!c.bEntry)
            continue;
        // Built as the identifier padded to 16 bytes, then 12 address bytes and 4 kind bytes: 16 +
        // 12 + 4 = 32.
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
    // A MAC address one byte longer than its 6-byte field is refused rather than cut, and the
    // message gives both lengths.
    AddArray(pDevice, "NET_MAC_ADDRESS", {1, 2, 3, 4, 5, 6, 7});
    EXPECT_EQ(ThrownText([&] { Build(); }), "Error cnf file on key :NET_MAC_ADDRESS holds 7 bytes, its field 6");
}

// Three remote devices: one with EQUIPMENT STATE 0, one without its EMESS_CONNECTION group and one
// plain. The switched-off device writes nothing to CNFEIPEM, the master or the I/O table. The
// device without explicit messaging still gets a device record and a host record.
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
    // Word 256 of the summary equals the number of device records, 2 here.
    EXPECT_EQ(Word(eipem.Record(0, 0), 256), 2);
    const Bytes plain = eipem.Record(1, 0);
    // The library defaults with the device's own fields: requests, address mode,
    // the channel's RPIs and the image offsets.
    Bytes expected(157, 0);
    // The expected record starts from the library's defaults, then takes the fields this device
    // sets itself.
    CnfEipemDeviceDefaults(reinterpret_cast<CNF_EIPEM_DEVICE*>(expected.data()));
    expected[50] = 3;
    expected[56] = 1;
    // 100000 is 0x0186A0, written little-endian as 0xa0 0x86 0x01 at both RPI offsets.
    for (size_t n : {size_t{94}, size_t{104}}) {
        expected[n] = 0xa0;
        expected[n + 1] = 0x86;
        expected[n + 2] = 0x01;
    }
    expected[128] = 16;
    // From byte 50 to the record's end, 157 - 50 = 107 bytes, the record must match the defaults
    // plus these fields.
    EXPECT_EQ(Slice(plain, 50, 107), Slice(expected, 50, 107));
    EXPECT_EQ(plain[134], 0);
    EXPECT_EQ(Word(plain, 135), 511);
    EXPECT_EQ(Word(plain, 128), 16);
    DWORD dwStatus = 0;
    // The item of the device without explicit messaging comes back empty.
    EXPECT_TRUE(eipem.Item(1, 0, &dwStatus).empty());
    EXPECT_EQ(eipem.Record(1, 1)[134], 1);

    const CnfFileImage mast = Mast();
    EXPECT_EQ(mast.recordCounts.at(2), 2);
    // The master's second equipment entry is EQUIPMENT_C, number 3; the switched-off device number
    // 1 has no entry.
    EXPECT_EQ(mast.Record(2, 1)[0], 3);
    EXPECT_EQ(mast.Record(2, 1)[1], 1);
    EXPECT_EQ(Word(AdmioTable(), 0), 2);
}

// A local slave, number 5, gives three kind 3 and three kind 4 CNFEIPIO records and one kind 6
// record. The channel's own address and ADDR_MODE fill the slave's CNFEIPEM device record. Its
// assemblies 100, 101 and 150 appear sorted in kind 3 but in the slave's own order in kind 4.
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
    // The kind 6 record begins with the slave number 5 and ends with the assembly numbers 0x64,
    // 0x65 and 0x96, that is 100, 101 and 150 ascending.
    EXPECT_EQ(eipio.Record(6, 0), (Bytes{0x05, 0, 0x27, 0, 0, 0, 0, 0, 0, 0, 0x64, 0, 0x65, 0, 0x96, 0}));
    const Bytes summary = eipio.Record(0, 0);
    // Summary words: 0 device-list records, then 1, the slave number 5 and the counts 3 and 3 of
    // kind 3 and kind 4 records.
    EXPECT_EQ(Slice(summary, 0, 16), (Bytes{0, 0, 1, 0, 5, 0, 3, 0, 3, 0, 0x40, 0x02, 0xc0, 0xef, 1, 0}));

    const Bytes table = AdmioTable();
    // The I/O table totals are the kind 4 sizes: 4 + 8 = 12 in and 16 out.
    EXPECT_EQ(Word(table, offsetof(CNF_ADMIO_TABLE, awInputSize)), 12);
    EXPECT_EQ(Word(table, offsetof(CNF_ADMIO_TABLE, awOutputSize)), 16);

    const CnfFileImage mast = Mast();
    EXPECT_EQ(mast.Record(2, 0)[5], 0x36);
    EXPECT_EQ(mast.recordCounts.at(3), 0);
    const CnfFileImage eipem = Eipem();
    // The slave has a device record but no host record, and the master holds no DHCP entry for it.
    EXPECT_EQ(eipem.recordCounts, (std::vector<WORD>{1, 1, 0}));
    const Bytes dev = eipem.Record(1, 0);
    EXPECT_EQ(Slice(dev, 6, 4), (Bytes{192, 168, 1, 10}));
    EXPECT_EQ(dev[56], 4);

    CAppParamGroup* pSlave = Group(GetConfigRoot(), "SLAVE_EIP_1");
    long nId = -1;
    // The save writes the slave's LOCAL_SLAVE_ID and GEN_CONN_ID back into its group, 1 and 0 for
    // a lone slave, and leaves bit 0x4000 of GEN_CONN_ID's flags clear.
    ASSERT_TRUE(pSlave->GetValue("LOCAL_SLAVE_ID", nId));
    EXPECT_EQ(nId, 1);
    long nConn = -1;
    ASSERT_TRUE(pSlave->GetValue("GEN_CONN_ID", nConn));
    EXPECT_EQ(nConn, 0);
    EXPECT_EQ(pSlave->_GetAt("GEN_CONN_ID")->GetFlags() & 0x4000, 0u);
}

// Slaves and remotes share the CNFEIPEM device records, four here, while only the two remotes get
// host records and device-list records.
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
    // The second slave reads LOCAL_SLAVE_ID 3 and GEN_CONN_ID 1, one above the 0 a lone slave
    // gets.
    EXPECT_EQ(nId, 3);
    long nConn = -1;
    Group(GetConfigRoot(), "SLAVE_EIP_2")->GetValue("GEN_CONN_ID", nConn);
    EXPECT_EQ(nConn, 1);
    const CnfFileImage eipio = Eipio();
    EXPECT_EQ(eipio.recordCounts.at(1), 2);
    EXPECT_EQ(eipio.recordCounts.at(6), 2);
    // Summary word 0 counts the two device-list records and the word at byte 14 the two local
    // slaves; kind 6 has one record per slave.
    EXPECT_EQ(Word(eipio.Record(0, 0), 0), 2);
    EXPECT_EQ(Word(eipio.Record(0, 0), 14), 2);
    EXPECT_EQ(Word(eipio.Record(4, 3), 10), 3);  // the second slave's id
}

// The save refuses two inputs: an assembly instance of 300 on a local slave, and a 5-byte
// NET_IPADDR whose message gives both lengths. After a refusal no CNFEIPEM file exists.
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

TEST_F(EipRuleTest, ConnectionRecordAndItem)
{
    CAppParamGroup* pDevice = AddRemote("EQUIPMENT_A", 12);
    // The DEVICE group's numbers become the record's vendor, product type and product code words
    // and the revision bytes 3 and 1 at offset 12.
    CAppParamGroup* pIdentity = AddGroup(pDevice, "DEVICE");
    for (const auto& [pszKey, nValue] : {std::pair{"VENDCODE", 1}, std::pair{"PRODTYPE", 7}, std::pair{"PRODCODE", 0x2A},
             std::pair{"MAJREV", 3}, std::pair{"MINREV", 1}})
        AddNumber(pIdentity, pszKey, nValue);
    ST_CONN c;
    c.nInput = 10;
    c.nOutput = 20;
    CAppParamGroup* pDisplay = AddConnection(pDevice, "DISPLAY_CONN1", c);
    // GEN_TIMEOUT_MULT lands in bits 4 and up of the connection flags, read as 2 << 4 here;
    // FormatTimeoutMultiplier shows 2 as x16 and 0 as x4.
    ASSERT_TRUE(pDisplay->SetValue("GEN_TIMEOUT_MULT", static_cast<DWORD>(2)));  // x16
    ASSERT_TRUE(Build());

    const CnfFileImage eipio = Eipio();
    ASSERT_EQ(eipio.recordCounts.at(5), 1);
    ASSERT_EQ(eipio.recordSizes.at(5), sizeof(CNF_EIPIO_CONNECTION));
    const Bytes rec = eipio.Record(5, 0);
    EXPECT_EQ(Word(rec, offsetof(CNF_EIPIO_CONNECTION, wConnectionFlags)), (0 << 1) | (2 << 4));
    EXPECT_EQ(Word(rec, offsetof(CNF_EIPIO_CONNECTION, wVendorId)), 1);
    EXPECT_EQ(Word(rec, offsetof(CNF_EIPIO_CONNECTION, wProductType)), 7);
    EXPECT_EQ(Word(rec, offsetof(CNF_EIPIO_CONNECTION, wProductCode)), 0x2A);
    EXPECT_EQ(Slice(rec, 12, 2), (Bytes{3, 1}));
    EXPECT_EQ(Slice(rec, 14, 4), (Bytes{0xff, 0xff, 0xff, 0xff}));
    EXPECT_EQ(rec[18], 2);
    EXPECT_EQ(rec[19], 0x01);
    // Both RPIs read 10000, 0x2710 little-endian, at offsets 20 and 26.
    EXPECT_EQ(Slice(rec, 20, 4), (Bytes{0x10, 0x27, 0, 0}));
    EXPECT_EQ(Slice(rec, 26, 4), (Bytes{0x10, 0x27, 0, 0}));
    // 20 output bytes with the 32-bit header: 26 on the network; 10 input bytes: 12.
    EXPECT_EQ(Word(rec, 24), NetParams(26, TRUE));
    EXPECT_EQ(Word(rec, 30), NetParams(12, TRUE));
    // Byte 32 counts the connection path in words: 8 path bytes are 4 words.
    EXPECT_EQ(rec[32], 4);
    // Bytes 52 and 53 of the record hold 42, the length of the block that closes the item.
    EXPECT_EQ(Slice(rec, 50, 4), (Bytes{0x6f, 0, 42, 0}));

    const Bytes item = eipio.Item(5, 0);
    const Bytes path = {0x20, 0x04, 0x24, 0x96, 0x2C, 0x64, 0x2C, 0x65};
    // The item is a 10-byte head, the 8-byte path, the name "Conn1" as 5 UTF-16 units (10 bytes)
    // and a 42-byte block: 10 + 8 + 10 + 42 = 70 = 52 + 8 + 10.
    ASSERT_EQ(item.size(), 52 + path.size() + 10);
    // The head's words give the path length 8, the name length 10 and the block length 42.
    EXPECT_EQ(Slice(item, 0, 10), (Bytes{8, 0, 0, 0, 10, 0, 0, 0, 42, 0}));
    EXPECT_EQ(Slice(item, 10, 8), path);
    EXPECT_EQ(Slice(item, 18, 10), (Bytes{'C', 0, 'o', 0, 'n', 0, 'n', 0, '1', 0}));
    // In the 42-byte block, byte 2 holds the device number 12 and byte 4 the connection number 1.
    // Bytes 10 and 12 hold the input size and offset, bytes 26 and 28 the output size and offset.
    Bytes impl(42, 0);
    impl[0] = 0x23;
    impl[2] = 12;
    impl[4] = 1;
    impl[10] = 10;
    impl[12] = 16;  // after the bitmap of 128 connections
    impl[26] = 20;
    impl[28] = 0;
    EXPECT_EQ(Slice(item, 28, 42), impl);

    CUserParamConnection* pConn = FindConfiguredConnection(pDisplay);
    ASSERT_NE(pConn, nullptr);
    // The configured connection counts from 1, while the display group's GEN_CONN_ID counts from
    // 0.
    EXPECT_EQ(pConn->GetConnectionID(), 1u);
    long nId = -1;
    pDisplay->GetValue("GEN_CONN_ID", nId);
    EXPECT_EQ(nId, 0);
    EXPECT_EQ(pDisplay->_GetAt("GEN_CONN_ID")->GetFlags() & 0x4000, 0u);

    // The device's totals and offsets, and its device-list record.
    const Bytes dev = Eipem().Record(1, 0);
    EXPECT_EQ(Word(dev, 124), 10);
    EXPECT_EQ(Word(dev, 126), 20);
    EXPECT_EQ(Word(dev, 128), 16);
    EXPECT_EQ(Word(dev, 130), 0);
    // The device-list record now counts one connection, starting at record index 0.
    EXPECT_EQ(eipio.Record(1, 0), (Bytes{1, 0, 12, 0, 0, 0, 1, 0, 1, 0}));
    const Bytes table = AdmioTable();
    EXPECT_EQ(Word(table, offsetof(CNF_ADMIO_TABLE, awInputSize)), 10);
    EXPECT_EQ(Word(table, offsetof(CNF_ADMIO_TABLE, awOutputSize)), 20);
}

// Connection numbering across three devices. An invalid connection is counted but gets no number
// and no record. A display entry naming a missing connection ends its device's list, so nothing
// after it is written.
TEST_F(EipRuleTest, DeviceListAndConnectionNumbers)
{
    // Device A: four connections, the second of an invalid format (no record, still counted).
    CAppParamGroup* pA = AddRemote("EQUIPMENT_A", 1);
    ST_CONN c;
    c.nInput = 10;
    c.nOutput = 6;
    AddConnection(pA, "DISPLAY_CONN1", c);
    ST_CONN bad = c;
    bad.pszName = "Bad";
    bad.dwParams = 0x0205;  // O->T format 2
    CAppParamGroup* pBad = AddConnection(pA, "DISPLAY_CONN2", bad);
    c.pszName = "Conn3";
    CAppParamGroup* pThird = AddConnection(pA, "DISPLAY_CONN3", c);
    c.pszName = "Conn4";
    AddConnection(pA, "DISPLAY_CONN4", c);
    // Device B: three connections, then one whose configured connection is missing, then one more.
    CAppParamGroup* pB = AddRemote("EQUIPMENT_B", 2);
    for (const char* pszName : {"B1", "B2", "B3"}) {
        c.pszName = pszName;
        AddConnection(pB, CString("DISPLAY_") + pszName, c);
    }
    // DISPLAY_GONE's KEY_CONN names no configured connection of the device.
    AddText(AddGroup(Group(pB, "DISPLAYGRP_CONN"), "DISPLAY_GONE"), "KEY_CONN", "NoSuchConnection");
    c.pszName = "B5";
    CAppParamGroup* pAfter = AddConnection(pB, "DISPLAY_B5", c);
    // Device C: none.
    AddRemote("EQUIPMENT_C", 3);
    ASSERT_TRUE(Build());

    const CnfFileImage eipio = Eipio();
    ASSERT_EQ(eipio.recordCounts.at(5), 6);
    // Device A: number 1, its records start at index 0, and four connections are counted though
    // only three have records.
    EXPECT_EQ(eipio.Record(1, 0), (Bytes{1, 0, 1, 0, 0, 0, 4, 0, 1, 0}));
    // Device B: number 2, its records start at index 3 after A's three, and three are counted,
    // since B5 comes after the missing connection.
    EXPECT_EQ(eipio.Record(1, 1), (Bytes{1, 0, 2, 0, 3, 0, 3, 0, 1, 0}));
    // Device C has no connections: index and count are both 0.
    EXPECT_EQ(eipio.Record(1, 2), (Bytes{1, 0, 3, 0, 0, 0, 0, 0, 1, 0}));
    // The invalid connection took no number: the third one has number 2.
    EXPECT_EQ(Word(eipio.Item(5, 1), 10 + 8 + 10 + 4), 2);
    long nId = -1;
    pThird->GetValue("GEN_CONN_ID", nId);
    EXPECT_EQ(nId, 1);
    pBad->GetValue("GEN_CONN_ID", nId);
    // The save gave a number to neither the invalid connection nor B5: both read 77.
    EXPECT_EQ(nId, 77);
    pAfter->GetValue("GEN_CONN_ID", nId);
    EXPECT_EQ(nId, 77);
    bool bReported = false;
    for (const auto& [strLine, nLevel] : m_output.lines)
        bReported = bReported || (nLevel == 0 && strLine.find("Real time transfer format (=2) not valid") != std::string::npos);
    EXPECT_TRUE(bReported);
    // 10 in and 6 out per connection, aligned to 2, from 16 and 0.
    const Bytes devA = Eipem().Record(1, 0);
    // Three written connections of 10 input bytes give A's 30, so B's input offset is 16 + 30 =
    // 46.
    EXPECT_EQ(Word(devA, 124), 30);
    EXPECT_EQ(Word(devA, 128), 16);
    EXPECT_EQ(Word(Eipem().Record(1, 1), 128), 46);
}

// The save writes into each connection's LST_PARAM a listing of the device parameters its path
// names. A path naming none empties the text an earlier save left.
TEST_F(EipRuleTest, SaveWritesEachConnectionsParameterListing)
{
    CAppParamGroup* pDevice = AddRemote("EQUIPMENT_A", 1);
    CAppParamGroup* pParams = AddGroup(pDevice, "Params");
    // The path names the key Param1, but the listing shows the parameter's name, Timeout.
    pParams->SetAt("Param1", new CAppParamNumeric("Timeout"))->SetValue(static_cast<long>(10));
    ST_CONN c;
    c.pszPath = "20 04 24 96 Param1";
    CAppParamGroup* pFirst = AddConnection(pDevice, "DISPLAY_CONN1", c);
    c.pszName = "Conn2";
    c.pszPath = "20 04 24 96";
    ST_CONN second = c;
    second.pszName = "Conn2";
    CAppParamGroup* pSecond = AddConnection(pDevice, "DISPLAY_CONN2", second);
    AddText(pSecond, "LST_PARAM", "stale");
    ASSERT_TRUE(Build());

    CString strListing;
    ASSERT_TRUE(pFirst->GetValue("LST_PARAM", strListing));
    // The parameter under the header of the ungrouped ones.
    EXPECT_EQ(strListing.str(), "       No Group Specified               = \r\n"
                                "       Timeout                          = 10\r\n");
    // A connection without parameters: the text of an earlier save is replaced.
    ASSERT_TRUE(pSecond->GetValue("LST_PARAM", strListing));
    EXPECT_EQ(strListing.str(), "");
    // Both connections still get their kind 5 records.
    EXPECT_EQ(Eipio().recordCounts.at(5), 2);
}

// The rack's modules by slot: the children holding INDEX_SLOT, empty slots left null.
void ModulesBySlot(CAppParamGroup* pRack, CPtrArray& arrModules)
{
    // Four slots, indexes 0 to 3, so slot 3 is the highest a module can take through this seam.
    arrModules.SetSize(4);
    POSITION pos = pRack->GetStartPosition();
    while (pos != nullptr) {
        long nSlot = -1;
        CAppParamGroup* pModule = pRack->GetNextPtr(pos)->GetGroup();
        if (pModule != nullptr && pModule->GetValue("INDEX_SLOT", nSlot) && nSlot >= 0 && nSlot < 4)
            arrModules[nSlot] = pModule;
    }
}

// A device whose second display entry has an empty KEY_CONN: Conn3 after it is not written. The
// modules of its rack still are, in slot order, so three connection records follow the device.
TEST_F(EipRuleTest, RackModulesAfterAnEndedDeviceList)
{
    ST_LINK_SEAMS seams;
    seams.getModulesBySlot = ModulesBySlot;
    // SetLinkSeams returns the seams it replaces; they go back right after Build and before the
    // ASSERT, which would leave the test early.
    const ST_LINK_SEAMS previous = SetLinkSeams(seams);

    CAppParamGroup* pDevice = AddRemote("EQUIPMENT_A", 1);
    ST_CONN c;
    AddConnection(pDevice, "DISPLAY_CONN1", c);
    AddText(AddGroup(Group(pDevice, "DISPLAYGRP_CONN"), "DISPLAY_CONN2"), "KEY_CONN", "");
    c.pszName = "Unwritten";
    AddConnection(pDevice, "DISPLAY_CONN3", c);
    CAppParamGroup* pRack = AddGroup(pDevice, "GRP_CHASSISMODULE_1");
    // Added in the reverse order of their slots: written by slot.
    for (const auto& [pszKey, nSlot] : {std::pair{"MODULE_B", 3}, std::pair{"MODULE_A", 1}}) {
        CAppParamGroup* pModule = AddGroup(pRack, pszKey);
        AddNumber(pModule, "INDEX_SLOT", nSlot);
        c.pszName = pszKey;
        AddConnection(pModule, "DISPLAY_CONN1", c);
    }
    const BOOL bBuilt = Build();
    SetLinkSeams(previous);
    ASSERT_TRUE(bBuilt);

    const CnfFileImage eipio = Eipio();
    ASSERT_EQ(eipio.recordCounts.at(5), 3);
    // The device-list record counts those three records from index 0.
    EXPECT_EQ(eipio.Record(1, 0), (Bytes{1, 0, 1, 0, 0, 0, 3, 0, 1, 0}));
    // Names of one UTF-16 unit per byte after the 8-byte path: Conn1, MODULE_A, MODULE_B.
    EXPECT_EQ(Slice(eipio.Item(5, 1), 18, 2), (Bytes{'M', 0}));
    // 18 + 2 × 7 is the eighth unit of "MODULE_A" or "MODULE_B", the letter that tells them apart.
    // So MODULE_A (slot 1) is record 1 and MODULE_B (slot 3) is record 2.
    EXPECT_EQ(eipio.Item(5, 1)[18 + 2 * 7], 'A');
    EXPECT_EQ(eipio.Item(5, 2)[18 + 2 * 7], 'B');
}

// Modules carried by their adapter's rack-optimised connection, for the three kinds of adapter.
TEST_F(EipRuleTest, RackOptimisedModuleConnections)
{
    ST_LINK_SEAMS seams;
    seams.getModulesBySlot = ModulesBySlot;
    const ST_LINK_SEAMS previous = SetLinkSeams(seams);
    // POINT_MODULE_ADD_PATH gives the four bytes 01 00 21 00 that kind 0 puts before the module's
    // slot.
    CAppParamGroup* pConst = m_res.CreateProfile("SYS_CONST");
    AddText(pConst, "POINT_MODULE_ADD_PATH", "01 00 21 00");
    CAppParamGroup library;
    // The module's EDS file name keys its rack-optimisation entry. The entry's name carries the
    // sizes 4 (O->T) and 6 (T->O) that kind 0 writes into its network parameters.
    AddText(AddGroup(AddGroup(&library, "RACK_OPTIMIZATION"), "MODULES"), "0001000700AA0101.eds", "")
        ->SetName("Size OT:4 Size TO:6");
    ST_EDS_SERVICES services = GetEdsServices();
    services.pResources = &m_res;
    services.pLibraryRoot = &library;
    // The EDS services now see the test's resources and this library.
    SetEdsServices(services);

    // Per adapter EDS file: whether the carried connection gets a record, the path bytes before
    // the module's own 8, the RPI and network parameters written, and the level-0 report expected.
    const struct
    {
        const char* pszAdapter;
        bool bRecord;
        Bytes path;    // before the 8 path bytes of the module's connection
        DWORD dwRpi;
        WORD wOtParams, wToParams;
        const char* pszReport;
    } cases[] = {
        // Kind 0: the rack's sizes, connection type 0, the module's path behind the point-module prefix.
        {"0001000C006C0101.eds", true, {0x01, 0x00, 0x21, 0x00, 0x01, 0x02}, 10000,
            static_cast<WORD>(NetParams(4, TRUE) - (2 << 13)), static_cast<WORD>(NetParams(6, TRUE) - (2 << 13)),
            nullptr},
        // Kind 1: no traffic of its own, the slot before it.
        {"0001000C005A0101.eds", true, {0x01, 0x01}, 0, 0, 0, nullptr},
        {"00010007000A0101.eds", false, {}, 0, 0, 0, "Rack Optimization on device 1"},
    };
    for (const auto& c : cases) {
        MakeTree();
        m_output.lines.clear();
        CAppParamGroup* pAdapter = AddRemote("EQUIPMENT_A", 1);
        AddText(pAdapter, "INF_FILE_NAME", c.pszAdapter);
        ST_CONN conn;
        conn.pszPath = "20 04 24 96 2C 64 2C 65";
        // The module sits in slot 2 of the adapter's rack: kind 0 ends its prefix with 01 02, kind
        // 1 uses 01 01, the slot before it.
        CAppParamGroup* pModule = AddGroup(AddGroup(pAdapter, "GRP_CHASSISMODULE_1"), "MODULE_A");
        AddNumber(pModule, "INDEX_SLOT", 2);
        AddText(pModule, "INF_FILE_NAME", "0001000700AA0101.eds");
        conn.pszName = "Carried";
        CAppParamGroup* pCarried = AddConnection(pModule, "DISPLAY_CONN1", conn);
        // The first connection is made rack-optimised, so the adapter's kind decides its record;
        // the second stays the module's own.
        FindConfiguredConnection(pCarried)->SetRackOptimizedDefaults(pModule);
        conn.pszName = "Own";
        AddConnection(pModule, "DISPLAY_CONN2", conn);
        const BOOL bBuilt = Build();
        ASSERT_TRUE(bBuilt) << c.pszAdapter;

        const CnfFileImage eipio = Eipio();
        // Still counted without a record.
        EXPECT_EQ(Word(eipio.Record(1, 0), 6), 2) << c.pszAdapter;
        ASSERT_EQ(eipio.recordCounts.at(5), c.bRecord ? 2 : 1) << c.pszAdapter;
        bool bReported = false;
        for (const auto& [strLine, nLevel] : m_output.lines)
            bReported = bReported || (nLevel == 0 && c.pszReport != nullptr && strLine.find(c.pszReport) != std::string::npos);
        EXPECT_EQ(bReported, c.pszReport != nullptr) << c.pszAdapter;
        // The module's own connection takes the image from 16 and 0 in every case.
        const Bytes own = eipio.Item(5, c.bRecord ? 1 : 0);
        EXPECT_EQ(Word(own, own.size() - 42 + 10), 10) << c.pszAdapter;
        EXPECT_EQ(Word(own, own.size() - 42 + 12), 16) << c.pszAdapter;
        EXPECT_EQ(Word(own, own.size() - 42 + 28), 0) << c.pszAdapter;
        if (!c.bRecord)
            continue;

        const Bytes rec = eipio.Record(5, 0);
        EXPECT_EQ(DWord(rec, 20), c.dwRpi) << c.pszAdapter;
        EXPECT_EQ(DWord(rec, 26), c.dwRpi) << c.pszAdapter;
        EXPECT_EQ(Word(rec, 24), c.wOtParams) << c.pszAdapter;
        EXPECT_EQ(Word(rec, 30), c.wToParams) << c.pszAdapter;
        const Bytes item = eipio.Item(5, 0);
        // The head's first word is the path length: the kind's prefix plus the module's 8 path
        // bytes, 6 + 8 or 2 + 8.
        const size_t nPath = Word(item, 0);
        ASSERT_EQ(nPath, c.path.size() + 8) << c.pszAdapter;
        EXPECT_EQ(Slice(item, 10, c.path.size()), c.path) << c.pszAdapter;
        // The rack's data is the adapter's: no sizes of its own, the offsets not moved.
        const Bytes impl = Slice(item, item.size() - 42, 42);
        // Sizes 0 at bytes 10 and 26 of the block, offsets 16 and 0: the same place the own
        // connection then takes.
        EXPECT_EQ(Word(impl, 10), 0) << c.pszAdapter;
        EXPECT_EQ(Word(impl, 12), 16) << c.pszAdapter;
        EXPECT_EQ(Word(impl, 26), 0) << c.pszAdapter;
        EXPECT_EQ(Word(impl, 28), 0) << c.pszAdapter;
    }
    SetLinkSeams(previous);
}

// On the network a T->O size gains 4 header bytes and 2 more. 509 gives 515, beyond the 9-bit
// field's 511, so that connection gets no record and is reported. 505 gives exactly 511 and is
// written. Both are counted in the device-list record.
TEST_F(EipRuleTest, NetworkSizeAboveTheFieldWritesNoRecord)
{
    CAppParamGroup* pDevice = AddRemote("EQUIPMENT_A", 1);
    ST_CONN c;
    c.dwParams = 0x4005;  // T->O with the 32-bit header
    c.nInput = 509;
    AddConnection(pDevice, "DISPLAY_CONN1", c);
    c.pszName = "Conn2";
    c.nInput = 505;
    AddConnection(pDevice, "DISPLAY_CONN2", c);
    ASSERT_TRUE(Build());
    const CnfFileImage eipio = Eipio();
    ASSERT_EQ(eipio.recordCounts.at(5), 1);
    EXPECT_EQ(Word(eipio.Record(5, 0), 30) & 0x1FF, 511);
    EXPECT_EQ(Word(eipio.Record(1, 0), 6), 2);
    bool bReported = false;
    for (const auto& [strLine, nLevel] : m_output.lines)
        bReported = bReported || (nLevel == 0 && strLine.find("515 bytes on the network") != std::string::npos);
    EXPECT_TRUE(bReported);
}

// A device, its configured connection and display group outside a channel, for the path
// and configuration builders.
class EipConnectionPartsTest : public EipRuleTest
{
protected:
    // The device goes straight under the root with one connection. m_record holds the identity the
    // key is built from: vendor 1, product type 7, product code 0x2A, revision 3.1.
    void SetUp() override
    {
        EipRuleTest::SetUp();
        m_pDevice = AddGroup(GetConfigRoot(), "EQUIPMENT_X");
        ST_CONN c;
        m_pDisplay = AddConnection(m_pDevice, "DISPLAY_CONN1", c);
        m_pConn = FindConfiguredConnection(m_pDisplay);
        m_pParams = AddGroup(m_pDevice, "Params");
        m_record = {};
        m_record.wVendorId = 1;
        m_record.wProductType = 7;
        m_record.wProductCode = 0x2A;
        m_record.byMajorRevision = 3;
        m_record.byMinorRevision = 1;
    }

    // True when any output line of the given level contains strPart.
    bool Reported(int nLevel, const std::string& strPart) const
    {
        for (const auto& [strLine, nLineLevel] : m_output.lines) {
            if (nLineLevel == nLevel && strLine.find(strPart) != std::string::npos)
                return true;
        }
        return false;
    }

    // Set by SetUp and shared by all cases of a test, so each case sets again the values it needs.
    CAppParamGroup* m_pDevice = nullptr;
    CAppParamGroup* m_pDisplay = nullptr;
    CAppParamGroup* m_pParams = nullptr;
    CUserParamConnection* m_pConn = nullptr;
    CNF_EIPIO_CONNECTION m_record = {};
};

// The key is 0x34 0x04, then vendor, product type and product code as little-endian words, the
// major revision and the minor revision. Keying 2 adds 0x80 to the major and keying 0 does not.
// Keying 1 writes the same ten bytes as zeros, and keying 4 writes no key.
TEST_F(EipConnectionPartsTest, PathsAndKeys)
{
    // A 256-character symbol, one more than the length byte after 0x91 can count.
    const std::string strLongSymbol(256, 'S');
    const struct
    {
        const char* pszCase;
        LONG nKeying;
        int nAdapterKind;
        int nConnectionKind;
        LONG nSlot;
        BYTE byMajor;
        const char* pszPath;
        const char* pszSymbol;
        Bytes expected;
        int nLevel;
        const char* pszReport;
    } cases[] = {
        {"compatible", 2, 2, -1, 0, 3, "", "", {0x34, 0x04, 0x01, 0x00, 0x07, 0x00, 0x2a, 0x00, 0x83, 0x01}, -1, ""},
        {"exact", 0, 2, -1, 0, 3, "", "", {0x34, 0x04, 0x01, 0x00, 0x07, 0x00, 0x2a, 0x00, 0x03, 0x01}, -1, ""},
        {"zero key", 1, 2, -1, 0, 3, "20 04 24 96 2C 64 2C 65", "",
            {0x34, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x04, 0x24, 0x96, 0x2C, 0x64, 0x2C, 0x65}, -1, ""},
        {"no key", 4, 2, -1, 0, 3, "20 04 24 96 2C 64 2C 65", "", {0x20, 0x04, 0x24, 0x96, 0x2C, 0x64, 0x2C, 0x65}, -1,
            ""},
        {"slot of kind 0", 4, 0, -1, 3, 3, "20 04", "", {0x01, 0x03, 0x20, 0x04}, -1, ""},
        {"rack connection of kind 0", 4, 0, 64, 3, 3, "20 04", "", {0x20, 0x04}, -1, ""},
        {"carried by kind 1", 4, 1, 63, 3, 3, "20 04", "", {0x01, 0x02, 0x20, 0x04}, -1, ""},
        {"slot 0 carried by kind 1", 4, 1, 63, 0, 3, "20 04", "", {0x20, 0x04}, 0, "slot 0"},
        {"symbol", 4, 2, -1, 0, 3, "SYMBOL_ANSI", "ABC", {0x91, 0x03, 0x41, 0x42, 0x43, 0x00}, -1, ""},
        {"empty symbol", 4, 2, -1, 0, 3, "symbol_ansi", "", {0x91, 0x00}, -1, ""},
        {"symbol too long", 4, 2, -1, 0, 3, "20 04 SYMBOL_ANSI", strLongSymbol.c_str(), {0x20, 0x04}, 0,
            "more than 255"},
        {"slot minus one of slot 0", 4, 2, -1, 0, 3, "slot_minus_one", "", {0x00, 0x00}, -1, ""},
        {"slot and slot minus one", 4, 2, -1, 5, 3, "SLOT SLOT_MINUS_ONE", "", {0x05, 0x04}, -1, ""},
        {"unknown part", 4, 2, -1, 0, 3, "20 04 FOO", "", {0x20, 0x04}, 0, "contains the unknown part FOO"},
        {"odd length", 4, 2, -1, 0, 3, "20 04 24", "", {0x20, 0x04, 0x24, 0x00}, -1, ""},
        {"major above 127", 0, 2, -1, 0, 128, "", "", {0x34, 0x04, 0x01, 0x00, 0x07, 0x00, 0x2a, 0x00, 0x00, 0x01}, 1,
            "The major version 128 is superior to 127"},
        {"keying above 4", 5, 2, -1, 0, 3, "20 04", "", {0x20, 0x04}, 0, "the keying 5 is not valid"},
    };
    // m_pDisplay, m_pDevice and m_pConn carry over between cases, so each case sets KEYING,
    // GEN_SYMBOL, INDEX_SLOT and the path again.
    for (const auto& c : cases) {
        m_output.lines.clear();
        if (c.nKeying <= 4)
            m_pDisplay->SetValue("KEYING", static_cast<DWORD>(c.nKeying));
        else // a kind no choice of the installed template gives, as a damaged file could hold
            AddNumber(m_pDisplay, "KEYING", c.nKeying);
        AddText(m_pDisplay, "GEN_SYMBOL", c.pszSymbol);
        AddNumber(m_pDevice, "INDEX_SLOT", c.nSlot);
        m_pConn->SetPath(c.pszPath, 1);
        m_record.byMajorRevision = c.byMajor;
        CUserRuleCnfEtherNetIP rule;
        std::vector<BYTE> path;
        // Adapter kind 0 with connection kind -1 puts 0x01 and the slot first, and with 64
        // nothing. Kind 1 with 63 puts 0x01 and the slot minus one, but reports slot 0 instead.
        // Kind 2 adds no prefix. Symbols become 0x91, their length and the text, padded to an even
        // length.
        rule.BuildConnectionPath(path, m_pDisplay, m_pConn, m_record, c.nAdapterKind, c.nConnectionKind);
        EXPECT_EQ(Bytes(path.begin(), path.end()), c.expected) << c.pszCase;
        if (c.nLevel >= 0)
            EXPECT_TRUE(Reported(c.nLevel, c.pszReport)) << c.pszCase;
        else
            EXPECT_TRUE(m_output.lines.empty()) << c.pszCase;
    }
}

// Custom keying keeps the vendor 1 and the major revision 3 with the 0x80 bit, and writes zeros
// for product type, product code and minor revision.
TEST_F(EipConnectionPartsTest, CustomKeyAndPathParameters)
{
    // Custom, compatible, vendor and major revision checked, the rest left to the template's "not checked".
    for (const auto& [pszKey, dwValue] : {std::pair{"KEYING", 3u}, std::pair{"KEYING_CUSTOM", 1u},
                                          std::pair{"KEYING_VENDOR", 0u}, std::pair{"KEYING_MAJOR_VERSION", 0u}})
        ASSERT_TRUE(m_pDisplay->SetValue(pszKey, static_cast<DWORD>(dwValue))) << pszKey;
    AddArray(m_pParams, "PARAM1", {0xAA, 0xBB});
    AddNumber(m_pParams, "PARAM2", 0x11);
    // Path tokens name device parameters: PARAM1's bytes AA BB are appended, while PARAM9 is
    // reported missing and left out.
    m_pConn->SetPath("PARAM1 PARAM9", 1);
    CUserRuleCnfEtherNetIP rule;
    std::vector<BYTE> path;
    rule.BuildConnectionPath(path, m_pDisplay, m_pConn, m_record, 2, -1);
    EXPECT_EQ(Bytes(path.begin(), path.end()), (Bytes{0x34, 0x04, 0x01, 0x00, 0, 0, 0, 0, 0x83, 0x00, 0xAA, 0xBB}));
    EXPECT_TRUE(Reported(0, "Parameter PARAM9 not found"));
}

// The size comes from a literal (origin 1), a parameter (origin 2) or, when empty, the format's
// length. The data comes from a parameter (format origin 2) or is zeros (origin 0), then is cut or
// zero-padded to the size. Data starts as 0xEE, so each case shows it replaced rather than
// extended.
TEST_F(EipConnectionPartsTest, ConfigurationData)
{
    AddArray(m_pParams, "CFG1", {0x12});
    AddArray(m_pParams, "CFG2", {0x34, 0x12});
    AddNumber(m_pParams, "BIGSIZE", -1);  // 0xFFFFFFFF
    const struct
    {
        const char* pszSize;
        BYTE bySizeOrigin;
        const char* pszFormat;
        BYTE byFormatOrigin;
        BOOL bFits;
        Bytes expected;
        const char* pszReport;
    } cases[] = {
        {"4", 1, "", 0, TRUE, {0, 0, 0, 0}, nullptr},
        {"2", 1, "CFG1", 2, TRUE, {0x12, 0x00}, nullptr},
        {"1", 1, "CFG2", 2, TRUE, {0x34}, nullptr},
        {"", 0, "CFG2", 2, TRUE, {0x34, 0x12}, nullptr},
        {"NOPE", 2, "CFG2", 2, TRUE, {0x34, 0x12}, "Parameter NOPE not found"},
        {"4x", 1, "", 0, TRUE, {0, 0, 0, 0}, "Error retrieving configuration size"},
        {"", 0, "MISSING", 2, TRUE, {}, "Parameter MISSING not found"},
        {"401", 1, "CFG1", 2, FALSE, {}, nullptr},
        {"1000", 1, "", 0, FALSE, {}, nullptr},
        {"BIGSIZE", 2, "CFG1", 2, FALSE, {}, nullptr},
    };
    // Worked: size 2 with the one byte of CFG1 gives 12 00, and size 1 with CFG2 gives 34. Sizes
    // 401, 1000 and 0xFFFFFFFF return FALSE with empty data. "4x" still yields 4 zeros but
    // reports, and a missing format gives empty data yet returns TRUE.
    for (const auto& c : cases) {
        m_output.lines.clear();
        CUserRuleCnfEtherNetIP rule;
        std::vector<BYTE> data = {0xEE};
        EXPECT_EQ(rule.BuildConfigData(c.pszSize, c.bySizeOrigin, c.pszFormat, c.byFormatOrigin, data, m_pConn,
                      m_pDevice, m_pDisplay, 1),
            c.bFits)
            << c.pszSize << c.pszFormat;
        EXPECT_EQ(Bytes(data.begin(), data.end()), c.expected) << c.pszSize << c.pszFormat;
        if (c.pszReport != nullptr) {
            EXPECT_TRUE(Reported(0, c.pszReport)) << c.pszSize << c.pszFormat;
        }
    }
}

// Format origin 3 takes an assembly from the device's EDS_ASSEMBLY group. Assem4's 12-bit member
// 0xFFFF is kept as FF 0F. 1_RackSize in part 1 of Assem125 is replaced by 0x0001 0x0000 whatever
// the size, with a level-1 report naming the EDS file. Part 2, or Assem126, keeps the 16-bit
// member 0x0203, giving 03 02 at size 2.
TEST_F(EipConnectionPartsTest, AssembliesAsConfigurationData)
{
    AddText(m_pDevice, "INF_FILE_NAME", "rack.eds");
    AddArray(m_pParams, "CFG2", {0x34, 0x12});
    CAppParamGroup* pAssemblies = AddGroup(m_pDevice, EDS_ASSEMBLY);
    // The fields form one EDS assembly entry: "Assem", its number, "=", its name, five empty
    // fields, then the members as pairs of a bit size and a value or key.
    auto addAssembly = [&](const char* pszNumber, const char* pszName, std::initializer_list<const char*> members) {
        CStringArray fields;
        for (const char* psz : {"Assem", pszNumber, "=", pszName, "", "", "", "", ""})
            fields.Add(psz);
        for (const char* psz : members)
            fields.Add(psz);
        auto* pAssembly = pAssemblies->SetAt(CString("Assem") + pszNumber, new CUserParamAssembly());
        ASSERT_TRUE(pAssembly->ReadEdsFields(fields));
    };
    addAssembly("4", "Twelve", {"12", "0xFFFF"});
    addAssembly("125", "Rack", {"16", "0x0203", "16", "1_RackSize"});
    addAssembly("126", "Other", {"16", "0x0203", "16", "1_RackSize"});
    const struct
    {
        const char* pszCase;
        const char* pszSize;
        BYTE bySizeOrigin;
        const char* pszFormat;
        BYTE byPart;
        Bytes expected;
        int nLevel;
        const char* pszReport;
    } cases[] = {
        {"12 bits", "", 0, "Assem4", 1, {0xFF, 0x0F}, -1, nullptr},
        {"12 bits cut", "1", 1, "Assem4", 1, {0xFF}, -1, nullptr},
        {"12 bits padded", "3", 1, "Assem4", 2, {0xFF, 0x0F, 0x00}, -1, nullptr},
        {"missing size parameter", "NOPE", 2, "Assem4", 1, {0xFF, 0x0F}, 0, "Parameter NOPE not found in the EDS"},
        {"rack size", "", 0, "Assem125", 1, {0x01, 0x00, 0x00, 0x00}, 1,
            "File rack.eds: Constructor key 1_RackSize is discovered in <Assem125:Rack>, this assembly will be replaced "
            "by 0x0001 0x0000."},
        {"rack size whatever the size", "8", 1, "Assem125", 1, {0x01, 0x00, 0x00, 0x00}, 1, "1_RackSize"},
        {"rack size of part 2", "2", 1, "Assem125", 2, {0x03, 0x02}, -2, "1_RackSize"},
        {"rack size of another assembly", "2", 1, "Assem126", 1, {0x03, 0x02}, -2, "1_RackSize"},
        {"missing assembly", "4", 1, "Assem9", 1, {}, 0, "Parameter Assem9 not found in the EDS"},
    };
    for (const auto& c : cases) {
        m_output.lines.clear();
        CUserRuleCnfEtherNetIP rule;
        std::vector<BYTE> data = {0xEE};
        EXPECT_TRUE(rule.BuildConfigData(c.pszSize, c.bySizeOrigin, c.pszFormat, 3, data, m_pConn, m_pDevice, m_pDisplay,
            c.byPart))
            << c.pszCase;
        EXPECT_EQ(Bytes(data.begin(), data.end()), c.expected) << c.pszCase;
        if (c.nLevel >= 0)
            EXPECT_TRUE(Reported(c.nLevel, c.pszReport)) << c.pszCase;
        else if (c.nLevel == -2)
            EXPECT_FALSE(Reported(1, c.pszReport)) << c.pszCase;
    }
}

// Config1 + Config2 must fit in 200 words (400 bytes), and the path with the key and both
// configurations in 234 words (468 bytes). Over either limit both sizes are written as 0. Worked:
// 300 + 100 = 400 fits and 300 + 101 fails. With the long path, 470 > 468 also drops the path to 0
// words.
TEST_F(EipRuleTest, ConfigurationLimits)
{
    const struct
    {
        const char* pszSize1;
        const char* pszSize2;
        WORD wC1, wC2;
        BYTE byPathWords;
        bool bLongPath;
        const char* pszReport;
    } cases[] = {
        {"300", "100", 300, 100, 4, false, nullptr},
        {"300", "101", 0, 0, 4, false, "(Config1+Config2>200 WORDS)"},
        {"300", "BIGSIZE", 0, 0, 4, false, "(Config1+Config2>200 WORDS)"},
        {"300", "100", 0, 0, 0, true, "(Connection Path+Config1+Config2>234 WORDS)"},
    };
    for (const auto& c : cases) {
        MakeTree();
        m_output.lines.clear();
        CAppParamGroup* pDevice = AddRemote("EQUIPMENT_A", 1);
        ST_CONN conn;
        CAppParamGroup* pDisplay = AddConnection(pDevice, "DISPLAY_CONN1", conn);
        CUserParamConnection* pConn = FindConfiguredConnection(pDisplay);
        // Config2's size is the parameter BIGSIZE (origin 2) in its own case and a literal
        // otherwise.
        pConn->SetConfig1Size(c.pszSize1, 1);
        AddNumber(AddGroup(pDevice, "Params"), "BIGSIZE", -1);  // 0xFFFFFFFF
        pConn->SetConfig2Size(c.pszSize2, std::string(c.pszSize2) == "BIGSIZE" ? 2 : 1);
        if (c.bLongPath) {
            // A key of 10 bytes and 60 path bytes: 470 with the configuration.
            std::string strPath;
            for (int i = 0; i < 60; ++i)
                strPath += "01 ";
            AddNumber(pDisplay, "KEYING", 1);
            pConn->SetPath(strPath.c_str(), 1);
        }
        ASSERT_TRUE(Build()) << c.pszSize2;
        const CnfFileImage eipio = Eipio();
        const Bytes rec = eipio.Record(5, 0);
        // The record's words at 38 and 58 hold the Config1 and Config2 sizes, byte 32 the path
        // words; the item grows by each.
        EXPECT_EQ(Word(rec, 38), c.wC1) << c.pszSize2;
        EXPECT_EQ(Word(rec, 58), c.wC2) << c.pszSize2;
        EXPECT_EQ(rec[32], c.byPathWords) << c.pszSize2;
        const Bytes item = eipio.Item(5, 0);
        // 52 fixed bytes, twice the path words, both configurations and the 10-byte name "Conn1".
        EXPECT_EQ(item.size(), 52u + 2u * c.byPathWords + c.wC1 + c.wC2 + 10u) << c.pszSize2;
        bool bReported = false;
        for (const auto& [strLine, nLevel] : m_output.lines)
            bReported = bReported || (nLevel == 0 && c.pszReport != nullptr && strLine.find(c.pszReport) != std::string::npos);
        EXPECT_EQ(bReported, c.pszReport != nullptr) << c.pszSize2;
    }
}

// zlib's crc32 of the image with its length and CRC fields zeroed, as an independent check.
DWORD PythonZlibCrc(const std::string& strPath)
{
    // The path goes in single quotes as sys.argv[1], and the printed decimal is read back; any
    // failure yields 0.
    const std::string strCommand = "/usr/bin/python3 -c \"import sys,zlib; d=bytearray(open(sys.argv[1],'rb').read()); "
                                   "d[4:12]=bytes(8); print(zlib.crc32(d))\" '" + strPath + "'";
    std::FILE* pPipe = popen(strCommand.c_str(), "r");
    if (pPipe == nullptr)
        return 0;
    unsigned long ulCrc = 0;
    if (std::fscanf(pPipe, "%lu", &ulCrc) != 1)
        ulCrc = 0;
    pclose(pPipe);
    return static_cast<DWORD>(ulCrc);
}

class EipImageTest : public EipRuleTest
{
protected:
    // Images the directory of the saved CNFMAST.001 into Dravo.BIN and returns the error code,
    // which starts at 99, so a 0 comes from the call.
    DWORD Image()
    {
        DWORD dwError = 99;
        EIP_CreateConfFile((std::filesystem::path(File("CNFMAST.001")).parent_path().string() + "/").c_str(),
            "Dravo.BIN", &dwError, 1, 0);
        return dwError;
    }
};

// Three remotes with four connections, a DHCP entry for EQUIPMENT_A and a local slave are imaged.
// The image's DWord at 4 is its length, and the DWord at 8 its CRC over the image with those 8
// bytes zeroed, checked against python's zlib.
TEST_F(EipImageTest, SavedChannelIsImaged)
{
    CAppParamGroup* pA = AddRemote("EQUIPMENT_A", 1);
    AddNumber(pA, "NET_ENABLE_DHCP", 1);
    AddNumber(pA, "NET_DHCP_TYPE", 2);
    ST_CONN c;
    AddConnection(pA, "DISPLAY_CONN1", c);
    c.pszName = "Conn2";
    c.nKeying = 1;
    AddConnection(pA, "DISPLAY_CONN2", c);
    AddLocalSlave("SLAVE_EIP_1", 2);
    CAppParamGroup* pB = AddRemote("EQUIPMENT_B", 3);
    c.pszName = "Conn3";
    AddConnection(pB, "DISPLAY_CONN1", c);
    CAppParamGroup* pC = AddRemote("EQUIPMENT_C", 4);
    c.pszName = "Conn4";
    AddConnection(pC, "DISPLAY_CONN1", c);
    ASSERT_TRUE(Build());
    // The table counts four devices: the three remotes and the slave.
    EXPECT_EQ(Word(AdmioTable(), 0), 4);

    ASSERT_EQ(Image(), 0u);
    const Bytes image = CTempDir::Read(File("Dravo.BIN"));
    ASSERT_GT(image.size(), 200u);
    EXPECT_EQ(DWord(image, 4), image.size());
    EXPECT_EQ(DWord(image, 8), PythonZlibCrc(File("Dravo.BIN")));
    // One DHCP entry of 32 bytes before the EtherNet/IP header's version and counts.
    const size_t nCounts = 156 + 32 * 1 + 2;
    EXPECT_EQ(Slice(image, nCounts, 6), (Bytes{3, 0, 4, 0, 3, 0}));
}

// The save accepts a device without explicit messaging, but imaging the channel then fails with
// one of two error codes.
TEST_F(EipImageTest, DeviceWithoutExplicitMessagingIsRefused)
{
    AddRemote("EQUIPMENT_A", 1);
    CAppParamGroup* pPlain = AddRemote("EQUIPMENT_B", 2);
    pPlain->RemoveParam("EMESS_CONNECTION");
    ASSERT_TRUE(Build());
    const DWORD dwError = Image();
    EXPECT_TRUE(dwError == DRAVO_ERR_READ_BLOCK_FILE || dwError == DRAVO_ERR_INCOHERENT) << dwError;
}

// 0x0026 is 0000000000100110. Bits 1 to 3 read 011 = 3 and bits 4 to 6 read 010 = 2, shown in
// place in a 16-character string with dots elsewhere. Start bit 17, past 16, gives an empty string
// and field 0. FormatBits(0x26, 255) gives 16 digits, and a multiplier of 9 gets no factor.
TEST(EipExpertTexts, BitsFieldsAndMultipliers)
{
    DWORD dwField = 99;
    EXPECT_EQ(CUserRuleCnfEtherNetIP::FormatBitField(0x0026, &dwField, 1, 3, 16), "............011.");
    EXPECT_EQ(dwField, 3u);
    EXPECT_EQ(CUserRuleCnfEtherNetIP::FormatBitField(0x0026, &dwField, 4, 3, 16), ".........010....");
    EXPECT_EQ(dwField, 2u);
    EXPECT_EQ(CUserRuleCnfEtherNetIP::FormatBitField(0x0026, &dwField, 17, 3, 16), "");
    EXPECT_EQ(dwField, 0u);
    EXPECT_EQ(CUserRuleCnfEtherNetIP::FormatBits(0x0026, 255), "0000000000100110");
    EXPECT_EQ(CUserRuleCnfEtherNetIP::FormatBits(0x83, 8), "10000011");
    EXPECT_EQ(CUserRuleCnfEtherNetIP::FormatTimeoutMultiplier(2), "x16    (2)");
    EXPECT_EQ(CUserRuleCnfEtherNetIP::FormatTimeoutMultiplier(9), "    (9)");
}

TEST_F(EipRuleTest, ExpertListingAndProperties)
{
    // The installed template of the expert values.
    CAppParamGroup* pConst = m_res.CreateProfile("SYS_CONST");
    pConst->SetAt("EXP_CONN_PROPERTIES", CopyParamTree(Shipped()->_GetAt("SYS_CONST\\EXP_CONN_PROPERTIES")));
    ASSERT_NE(pConst->_GetAt("EXP_CONN_PROPERTIES"), nullptr);

    CAppParamGroup* pDevice = AddRemote("EQUIPMENT_A", 1);
    ST_CONN c;
    c.nKeying = 1;
    c.pszPath = "20 04";
    CAppParamGroup* pDisplay = AddConnection(pDevice, "DISPLAY_CONN1", c);
    FindConfiguredConnection(pDisplay)->SetConfig1Size("3", 1);
    // Expert mode is switched off before the ASSERT, which would leave the test early with it on.
    SetExpertMode(TRUE);
    const BOOL bBuilt = Build();
    SetExpertMode(FALSE);
    ASSERT_TRUE(bBuilt);

    CString strList;
    ASSERT_TRUE(pDisplay->GetValue("SAVE_LST", strList));
    const std::string strText = strList.str();
    EXPECT_EQ(strText.rfind("\r\n  ==================\r\n  Connection Name ", 0), 0u) << strText;
    // Keying 1 puts ten zero key bytes before the path 20 04.
    EXPECT_NE(strText.find("    Path 0x34 0x4 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x0 0x20 0x4 \r\n"), std::string::npos) << strText;
    EXPECT_NE(strText.find("  Config1 \r\n    Size 3\r\n    Data 0x0 0x0 0x0 \r\n"), std::string::npos) << strText;
    // The odd configuration gets its pad byte in the listing of part 2.
    EXPECT_NE(strText.find("  Config2 \r\n    Size 0\r\n    Data 0x0 \r\n"), std::string::npos) << strText;
    EXPECT_NE(strText.find("  CS Data Index Number -1\r\n"), std::string::npos);

    CAppParamGroup* pProps = Group(pDisplay, "EXP_CONN_PROPERTIES");
    ASSERT_NE(pProps, nullptr);
    CString strValue;
    pProps->GetValue("EXP_CONN_FLAGS_TO_REAL_TIME_FORMAT", strValue);
    // The TO real-time format is bits 4 to 6, 010 = 2, shown as FormatBitField shows them.
    EXPECT_EQ(strValue, ".........010....    2   0x02");
    pProps->GetValue("EXP_CONN_MULTIPLIER", strValue);
    // Multiplier 0 is shown as x4.
    EXPECT_EQ(strValue, "x4    (0)");
    long nRpi = 0;
    pProps->GetValue("EXP_CONN_OTRPI", nRpi);
    EXPECT_EQ(nRpi, 10000);
    CAppParamArray* pPath = nullptr;
    ASSERT_TRUE(pProps->GetAt("EXP_CONN_PATH", pPath));
    const Bytes displayPath(pPath->GetData(), pPath->GetData() + pPath->GetSize());
    // The display path is the key and 20 04, followed by six more bytes.
    EXPECT_EQ(displayPath, (Bytes{0x34, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x04, 0x80, 0x02, 0, 0, 0, 0}));

    // Saved again outside expert mode: no properties, an empty listing.
    ASSERT_TRUE(Build());
    EXPECT_EQ(pDisplay->_GetAt("EXP_CONN_PROPERTIES"), nullptr);
    ASSERT_TRUE(pDisplay->GetValue("SAVE_LST", strList));
    EXPECT_TRUE(strList.IsEmpty());
}

// A save rebuilds each connection's listing members; the next save of the unchanged channel (in one
// start, or after a load) must write the channel's tree byte for byte as the first did.
TEST_F(EipRuleTest, SecondSaveWritesTheSameTree)
{
    // The expert template is installed so that the expert round builds the properties group as
    // well.
    CAppParamGroup* pConst = m_res.CreateProfile("SYS_CONST");
    pConst->SetAt("EXP_CONN_PROPERTIES", CopyParamTree(Shipped()->_GetAt("SYS_CONST\\EXP_CONN_PROPERTIES")));
    CAppParamGroup* pDevice = AddRemote("EQUIPMENT_A", 1);
    ST_CONN c;
    c.pszPath = "20 04";
    CAppParamGroup* pDisplay = AddConnection(pDevice, "DISPLAY_CONN1", c);
    ST_CONN second = c;
    second.pszName = "Conn2";
    CAppParamGroup* pSecond = AddConnection(pDevice, "DISPLAY_CONN2", second);
    // For each mode, two saves in a row are dumped with CAppStreamBin and compared byte for byte.
    for (const BOOL bExpert : {FALSE, TRUE}) {
        SetExpertMode(bExpert);
        std::vector<Bytes> trees;
        for (int nSave = 0; nSave < 2; ++nSave) {
            const BOOL bBuilt = Build();
            ASSERT_TRUE(bBuilt) << bExpert;
            CAppStreamBin::Save(GetConfigRoot(), File("tree.bin").c_str(), nullptr);
            trees.push_back(CTempDir::Read(File("tree.bin")));
        }
        SetExpertMode(FALSE);
        EXPECT_EQ(trees[0], trees[1]) << "expert " << bExpert;
        // The display root keeps the place the first save gave it, before the listings.
        for (CAppParamGroup* pGroup : {pDisplay, pSecond}) {
            std::vector<std::string> keys;
            // Only the three keys are kept, in the group's own order.
            for (POSITION pos = pGroup->GetStartPosition(); pos != nullptr;)
                if (const std::string strKey = pGroup->GetNextPtr(pos)->GetKey().str();
                    strKey == "DISPLAY_GRP_ROOT" || strKey == "LST_PARAM" || strKey == "SAVE_LST")
                    keys.push_back(strKey);
            EXPECT_EQ(keys, (std::vector<std::string>{"DISPLAY_GRP_ROOT", "LST_PARAM", "SAVE_LST"})) << bExpert;
        }
    }
}

// The output has two bytes per input byte, so a character shorter in UTF-16 than in UTF-8 leaves
// zero units after it. Worked: é (two bytes) gives E9 00 00 00, and the four-byte character gives
// the pair D83D DE00 plus two zero units. A bad or cut byte becomes U+FFFD.
TEST(EipConnectionName, Utf16OfUtf8)
{
    const struct
    {
        std::string strName;
        Bytes expected;
    } cases[] = {
        {"", {}},
        {"Ab", {'A', 0, 'b', 0}},
        {"\xC3\xA9", {0xE9, 0, 0, 0}},                  // one character of two bytes
        {"\xF0\x9F\x98\x80", {0x3D, 0xD8, 0x00, 0xDE, 0, 0, 0, 0}},  // a surrogate pair
        {"a\xFF" "b", {'a', 0, 0xFD, 0xFF, 'b', 0}},        // a bad byte
        {"\xC3", {0xFD, 0xFF}},                          // cut short
    };
    for (const auto& c : cases)
        EXPECT_EQ(CUserRuleCnfEtherNetIP::EncodeConnectionName(c.strName.c_str()), c.expected) << c.strName;
    // At most 255 bytes of the name are kept, whole characters only: the image counts
    // the name's units in one byte.
    const std::string strLong(300, 'x');
    // 300 bytes are cut to 255, 510 bytes of output.
    EXPECT_EQ(CUserRuleCnfEtherNetIP::EncodeConnectionName(strLong.c_str()).size(), 510u);
    std::string strAccents;
    for (int i = 0; i < 200; ++i)
        strAccents += "\xC3\xA9";
    // 200 two-byte characters make 400 bytes, and cutting at 255 would split one. So 127 whole
    // characters are kept, 254 bytes, giving 508.
    EXPECT_EQ(CUserRuleCnfEtherNetIP::EncodeConnectionName(strAccents.c_str()).size(), 508u);
}

} // namespace
