// A device's port settings: read from and written to the test responder on
// the peer host (the frames seen by tshark), and hostile replies of a fake
// device behind the driver.
#include "OnlineTestSupport.h"

#include "user/OnlineDevice.h"
#include "user/PortConfigAccess.h"

#include "vantor/AppException.h"
#include "vantor/AppParamValue.h"

#include <memory>
#include <sstream>

namespace {

// Collects the names in a key list and sorts them, so tests can compare what was read or written
// regardless of the order the access filled the list in.
std::vector<std::string> Keys(const CStringArray& arr)
{
    std::vector<std::string> vec;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        vec.emplace_back(arr[i].GetString());
    std::sort(vec.begin(), vec.end());
    return vec;
}

// Sorts expected keys into the same order Keys gives, so both sides of an EXPECT_EQ line up.
std::vector<std::string> Sorted(std::vector<std::string> vec)
{
    std::sort(vec.begin(), vec.end());
    return vec;
}

// Copies the raw bytes of an address parameter for comparison with Hex strings; the key must
// exist, since the result of _GetAt is used unchecked.
Bytes AddressOf(CAppParamGroup* pGroup, const char* pszKey)
{
    CByteArray arr;
    pGroup->_GetAt(pszKey)->GetData(arr);
    return Bytes(arr.GetData(), arr.GetData() + arr.GetSize());
}

DWORD DwordOf(CAppParamGroup* pGroup, const char* pszKey)
{
    // Starts at zero, so if GetValue writes nothing the result is 0.
    DWORD dw = 0;
    pGroup->_GetAt(pszKey)->GetValue(dw);
    return dw;
}

std::string TextOf(CAppParamGroup* pGroup, const char* pszKey)
{
    CString str;
    pGroup->_GetAt(pszKey)->GetValue(str);
    return str.GetString();
}

// A value whose reading throws, as a parameter of a broken configuration does.
class CThrowingParam : public CAppParamValue
{
public:
    explicit CThrowingParam(CString strName) : CAppParamValue(strName) {}
    using CAppParamValue::GetVariant;
    // Every read of the value throws; the throwing-writer test expects this text, Bad pointer, in
    // the log and the key among the not-done keys.
    CAppVariant GetVariant() override { throw CAppException("test", __LINE__, "Bad pointer"); }
};

// The bytes of an address parameter already in the group.
void SetAddress(CAppParamGroup* pGroup, const char* pszKey, std::initializer_list<BYTE> bytes)
{
    CByteArray arr;
    for (BYTE by : bytes)
        arr.Add(by);
    // Unlike PutAddress in SetUp, which adds the parameter, this only replaces the data of a key
    // that must already be in the group.
    pGroup->_GetAt(pszKey)->SetData(arr);
}

// The seven keys of the interface configuration, which are written and reported together; sorted
// once here so they compare directly with Keys.
const std::vector<std::string> kInterfaceKeys = Sorted({"GEN_NEWIPADDR", "GEN_IPADDR", "GEN_IPMASK",
                                                        "GEN_PRIMARY_DNS", "GEN_SECONDARY_DNS", "GEN_IPGATEWAY",
                                                        "GEN_DOMAIN"});

class CPortConfigTest : public COnlineTest
{
protected:
    // Each test gets an isolated namespace with the driver online and a NET_EQUIP tree whose PORT
    // values start at zero or empty, so every value a read fills in is a visible change.
    void SetUp() override
    {
        COnlineTest::SetUp();
        ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        m_pDevice = std::make_unique<CAppParamGroup>("NET_EQUIP");
        PutAddress(m_pDevice.get(), "NET_IPADDR", {10, 77, 0, 2});
        // m_pPort is the group SetAt returns for PORT; tests work on the port through it and see
        // the device's NET_IPADDR through m_pDevice.
        m_pPort = m_pDevice->SetAt("PORT", new CAppParamGroup("PORT"));
        for (const char* pszKey : {"GEN_NEWIPADDR", "GEN_IPMASK", "GEN_IPGATEWAY", "GEN_PRIMARY_DNS",
                                   "GEN_SECONDARY_DNS"})
            PutAddress(m_pPort, pszKey, {0, 0, 0, 0});
        PutAddress(m_pPort, "GEN_IPADDR", {10, 77, 0, 2});
        for (const char* pszKey : {"ENABLE_ADDRESS_TYPE", "ENABLE_DNS", "AUTO_PORT_DUPLEX", "DUPLEX", "PORT_SPEED"})
            m_pPort->SetAt(pszKey, new CAppParamValue(pszKey))->SetValue(DWORD{0});
        for (const char* pszKey : {"GEN_DOMAIN", "NET_HOST"})
            m_pPort->SetAt(pszKey, new CAppParamValue(pszKey))->SetValue(CString());
    }
    void TearDown() override
    {
        m_pDevice.reset();
        m_pLab.reset();
        COnlineTest::TearDown();
    }
    // A fresh peer host whose responder runs with the arguments.
    void StartPeer(const std::vector<std::string>& vecArgs)
    {
        // The previous lab is released before the new one is built, so a loop over cases never
        // holds two labs at once.
        m_pLab.reset();
        m_pLab = std::make_unique<nethra::test::CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
        ASSERT_TRUE(m_pLab->StartResponder(vecArgs));
    }
    BOOL Read()
    {
        CByteArray arr;
        arr.SetSize(4);
        const BYTE aby[4] = {10, 77, 0, 2};
        std::memcpy(arr.GetData(), aby, 4);
        return m_access.GetValuesFromDevice(m_pPort, arr, m_notDone, m_done);
    }
    // Runs a tshark decode with the given arguments and keeps the non-empty lines, so with one
    // field per frame the line count is the frame count.
    static std::vector<std::string> Lines(const nethra::test::CCapture& cap, const std::string& strArgs)
    {
        std::vector<std::string> vec;
        std::istringstream in(cap.Decode(strArgs));
        for (std::string strLine; std::getline(in, strLine);)
            if (!strLine.empty())
                vec.push_back(strLine);
        return vec;
    }

    std::unique_ptr<nethra::test::CNetLab> m_pLab;
    std::unique_ptr<CAppParamGroup> m_pDevice;
    CAppParamGroup* m_pPort = nullptr;
    CPortConfigAccess m_access;
    // Each call of the access is expected to leave only its own keys here and in m_done; the tests
    // check both lists after every call.
    CStringArray m_notDone;
    CStringArray m_done;
};

TEST_F(CPortConfigTest, ReadsTheDeviceWholeOrAttributeByAttribute)
{
    const struct
    {
        const char* pszName;
        std::vector<std::string> args;
        DWORD dwSpeed;
        // How many single-attribute reads the capture must hold: zero when the whole object is
        // read in one request.
        size_t nSingleRequests;
    } cases[] = {
        {"all attributes at once", {}, 100, 0},
        {"Get_Attributes_All not supported", {"--no-gaa", "tcpip"}, 100, 6},
        {"a speed of its own", {"--link-speed", "2500"}, 4, 0},
    };
    int nCase = 0;
    for (const auto& c : cases) {
        StartPeer(c.args);
        // Each case writes its own capture file, read1.pcapng to read3.pcapng.
        const std::string strFile = "read" + std::to_string(++nCase) + ".pcapng";
        nethra::test::CCapture cap("tvlab0", Folder(strFile.c_str()), "port 44818");
        ASSERT_TRUE(cap.Ok()) << "tshark cannot capture here";
        m_boxes.clear();
        ASSERT_TRUE(Read()) << c.pszName;
        cap.Stop();
        // The streamed message is evaluated only when the expectation fails, so front() is reached
        // only when a box was shown.
        EXPECT_TRUE(m_boxes.empty()) << c.pszName << ": " << m_boxes.front();
        EXPECT_EQ(AddressOf(m_pPort, "GEN_NEWIPADDR"), Hex("0A 4D 00 02")) << c.pszName;
        EXPECT_EQ(AddressOf(m_pPort, "GEN_IPMASK"), Hex("FF FF FF 00")) << c.pszName;
        EXPECT_EQ(TextOf(m_pPort, "NET_HOST"), "adapter1") << c.pszName;
        EXPECT_EQ(TextOf(m_pPort, "GEN_DOMAIN"), "lab.example") << c.pszName;
        // The only value that differs between cases: with --link-speed 2500 the responder's speed
        // reads back as 4 instead of 100.
        EXPECT_EQ(DwordOf(m_pPort, "PORT_SPEED"), c.dwSpeed) << c.pszName;
        EXPECT_EQ(DwordOf(m_pPort, "DUPLEX"), 1u) << c.pszName;
        EXPECT_EQ(DwordOf(m_pPort, "AUTO_PORT_DUPLEX"), 1u) << c.pszName;
        EXPECT_EQ(DwordOf(m_pPort, "ENABLE_ADDRESS_TYPE"), 2u) << c.pszName;
        EXPECT_EQ(DwordOf(m_pPort, "ENABLE_DNS"), 0u) << c.pszName;
        EXPECT_TRUE(Keys(m_notDone).empty()) << c.pszName;
        // A successful read reports every interface key plus the six others as done, and none as
        // not done.
        std::vector<std::string> read = kInterfaceKeys;
        for (const char* pszKey : {"PORT_SPEED", "DUPLEX", "AUTO_PORT_DUPLEX", "NET_HOST", "ENABLE_ADDRESS_TYPE",
                                   "ENABLE_DNS"})
            read.push_back(pszKey);
        EXPECT_EQ(Keys(m_done), Sorted(read)) << c.pszName;
        // A stored address without DNS shows the address but not the name servers.
        EXPECT_EQ(m_pPort->_GetAt("GEN_NEWIPADDR")->GetFlags() & 1, 0u) << c.pszName;
        EXPECT_EQ(m_pPort->_GetAt("GEN_PRIMARY_DNS")->GetFlags() & 1, 1u) << c.pszName;
        // Counts frames sent toward the responder's port with CIP service 0x0e: none when the
        // whole object is read, six when the responder refuses that and single attributes are read
        // instead.
        EXPECT_EQ(Lines(cap, "-Y 'cip.service == 0x0e && tcp.dstport == 44818' -T fields -e cip.epath").size(),
                  c.nSingleRequests)
            << c.pszName;
        EXPECT_TRUE(cap.Decode("-Y '_ws.malformed'").empty()) << c.pszName;
    }
}

TEST_F(CPortConfigTest, AnotherConfiguredAddressIsPointedOut)
{
    StartPeer({});
    SetAddress(m_pDevice.get(), "NET_IPADDR", {10, 77, 0, 3});
    ASSERT_TRUE(Read());
    EXPECT_EQ(m_boxes, std::vector<std::string>{"Warning. The IP address read from the device is 10.77.0.2 and the "
                                                "IP address configured is 10.77.0.3."});
}

TEST_F(CPortConfigTest, EachGroupGoesToItsAttribute)
{
    StartPeer({});
    nethra::test::CCapture cap("tvlab0", Folder("write.pcapng"), "port 44818");
    ASSERT_TRUE(cap.Ok()) << "tshark cannot capture here";
    // DHCP with DNS: the configuration control only, no interface configuration.
    m_pPort->_GetAt("ENABLE_ADDRESS_TYPE")->SetValue(DWORD{0});
    m_pPort->_GetAt("ENABLE_DNS")->SetValue(DWORD{1});
    m_access.SetValuesToDevice(m_pPort, CPortConfigAccess::GROUP_GENERAL, m_notDone, m_done);
    EXPECT_EQ(Keys(m_done), Sorted({"ENABLE_ADDRESS_TYPE", "ENABLE_DNS"}));
    // With DHCP the interface group sends nothing and reports no key either way; that is why no
    // such request appears in the list below.
    m_access.SetValuesToDevice(m_pPort, CPortConfigAccess::GROUP_TCPIP, m_notDone, m_done);
    EXPECT_TRUE(m_done.IsEmpty());
    EXPECT_TRUE(m_notDone.IsEmpty());
    // Host names, odd and even.
    for (const char* pszHost : {"abc", "adapter1"}) {
        m_pPort->_GetAt("NET_HOST")->SetValue(CString(pszHost));
        m_access.SetValuesToDevice(m_pPort, CPortConfigAccess::GROUP_HOST_NAME, m_notDone, m_done);
        EXPECT_EQ(Keys(m_done), std::vector<std::string>{"NET_HOST"});
    }
    // Forced 100 Mbit/s full duplex.
    m_pPort->_GetAt("PORT_SPEED")->SetValue(DWORD{100});
    m_pPort->_GetAt("DUPLEX")->SetValue(DWORD{1});
    m_access.SetValuesToDevice(m_pPort, CPortConfigAccess::GROUP_PHYSICAL, m_notDone, m_done);
    // The physical group reports AUTO_PORT_DUPLEX as written alongside speed and duplex.
    EXPECT_EQ(Keys(m_done), Sorted({"AUTO_PORT_DUPLEX", "PORT_SPEED", "DUPLEX"}));
    // A stored address moves the configuration to it once the device took it.
    m_pPort->_GetAt("ENABLE_ADDRESS_TYPE")->SetValue(DWORD{2});
    SetAddress(m_pPort, "GEN_NEWIPADDR", {10, 77, 0, 20});
    SetAddress(m_pPort, "GEN_IPMASK", {255, 255, 255, 0});
    m_access.SetValuesToDevice(m_pPort, CPortConfigAccess::GROUP_TCPIP, m_notDone, m_done);
    EXPECT_EQ(Keys(m_done), kInterfaceKeys);
    EXPECT_EQ(AddressOf(m_pPort, "GEN_IPADDR"), Hex("0A 4D 00 14"));
    EXPECT_EQ(AddressOf(m_pDevice.get(), "NET_IPADDR"), Hex("0A 4D 00 14"));
    m_access.SetValuesToDevice(m_pPort, 4, m_notDone, m_done); // no such group: nothing goes out
    cap.Stop();
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();

    // Each request as it left: the message router request after the
    // encapsulation header (24 bytes) and the SendRRData items (16 bytes).
    std::vector<std::string> requests;
    for (const std::string& strPayload :
         Lines(cap, "-Y 'cip.service == 0x10 && tcp.dstport == 44818' -T fields -e tcp.payload"))
        requests.push_back(strPayload.substr(std::min<size_t>(80, strPayload.size())));
    // Five requests in sending order: general group, the two host names, physical group, interface
    // group. The DHCP interface call and group 4 add none.
    EXPECT_EQ(requests, (std::vector<std::string>{
                            "100320f524013003" "12000000",
                            "100320f524013006" "030061626300",
                            "100320f524013006" "08006164617074657231",
                            "100320f624013006" "02006400",
                            "100320f524013005" "14004d0a00ffffff" + std::string(24, '0') + "0000",
                        }));
}

TEST_F(CPortConfigTest, ARefusedGroupIsReportedAndTheOthersAreStillWritten)
{
    // The responder is started to refuse setting attribute 5 of tcpip with 0x0F, which the box
    // later shows as CIP status 15.
    StartPeer({"--refuse-set", "tcpip.5=0x0F"});
    m_pPort->_GetAt("ENABLE_ADDRESS_TYPE")->SetValue(DWORD{2});
    SetAddress(m_pPort, "GEN_NEWIPADDR", {10, 77, 0, 20});
    m_pPort->_GetAt("NET_HOST")->SetValue(CString("abc"));
    // Writing all groups goes on past the refusal: the interface keys end up not done, while the
    // general, host name and physical keys are written.
    m_access.SetAllValuesToDevice(m_pPort, m_notDone, m_done);
    EXPECT_EQ(Keys(m_notDone), kInterfaceKeys);
    EXPECT_EQ(Keys(m_done), Sorted({"ENABLE_ADDRESS_TYPE", "ENABLE_DNS", "NET_HOST", "AUTO_PORT_DUPLEX", "PORT_SPEED",
                                    "DUPLEX"}));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].rfind("Error writing TCP/IP parameters in the device.\n\nStatus: ", 0), 0u) << m_boxes[0];
    EXPECT_NE(m_boxes[0].find("function status 0. CIP status 15."), std::string::npos) << m_boxes[0];
    EXPECT_TRUE(Logged(m_boxes[0], 0));
    // The configuration stays at the address the device kept.
    EXPECT_EQ(AddressOf(m_pPort, "GEN_IPADDR"), Hex("0A 4D 00 02"));
    EXPECT_EQ(AddressOf(m_pDevice.get(), "NET_IPADDR"), Hex("0A 4D 00 02"));
    // What was accepted is read back.
    ASSERT_TRUE(Read());
    // The read-back shows the host name the device did accept.
    EXPECT_EQ(TextOf(m_pPort, "NET_HOST"), "abc");
}

TEST_F(CPortConfigTest, AWriterThatThrowsLeavesItsKeysUnwritten)
{
    // A fake device behind the driver replaces the peer host and records each request.
    CFakeDevice fake;
    ASSERT_TRUE(m_pPort->RemoveParam("NET_HOST"));
    m_pPort->SetAt("NET_HOST", new CThrowingParam("NET_HOST"));
    m_access.SetAllValuesToDevice(m_pPort, m_notDone, m_done);
    EXPECT_EQ(Keys(m_notDone), std::vector<std::string>{"NET_HOST"});
    // ENABLE_ADDRESS_TYPE is still 0 from SetUp, so, as with DHCP above, the interface keys are
    // neither written nor reported.
    EXPECT_EQ(Keys(m_done), Sorted({"ENABLE_ADDRESS_TYPE", "ENABLE_DNS", "AUTO_PORT_DUPLEX", "PORT_SPEED", "DUPLEX"}));
    EXPECT_TRUE(Logged("Bad pointer", 0));
    EXPECT_EQ(fake.m_requests.size(), 2u); // configuration control and link control
}

TEST_F(CPortConfigTest, NothingIsWrittenWithoutTheConfiguredAddress)
{
    CFakeDevice fake;
    ASSERT_TRUE(m_pPort->RemoveParam("GEN_IPADDR"));
    // Indexes 0 to 3 each reach a group, and each call must return with both lists empty.
    for (int nIndex = 0; nIndex < 4; ++nIndex) {
        m_access.SetValuesToDevice(m_pPort, nIndex, m_notDone, m_done);
        EXPECT_TRUE(m_notDone.IsEmpty() && m_done.IsEmpty());
    }
    m_access.SetAllValuesToDevice(m_pPort, m_notDone, m_done);
    EXPECT_TRUE(m_notDone.IsEmpty() && m_done.IsEmpty());
    EXPECT_TRUE(fake.m_requests.empty());
}

// Replies of a hostile device: fields cut short or past the data, names over
// their limits. Nothing crashes; what cannot be read is reported per key.
TEST_F(CPortConfigTest, HostileRepliesAreReadSafely)
{
    const std::string strHead = "81 00 00 00 01 00 00 00 14 00 00 00 00 00 00 00";
    const std::string strAddresses = "02 00 4D 0A 00 FF FF FF 00 00 00 00 00 00 00 00 00 00 00 00";
    const std::string strNames = "03 00 6C 61 62 00 08 00 61 64 61 70 74 65 72 31";
    const struct
    {
        const char* pszName;
        std::vector<Bytes> replies;
        bool bLinkRead;
        const char* pszHost;
    } cases[] = {
        {"whole", {Hex(strHead + "02 00 20 F6 24 01" + strAddresses + strNames), Hex("81 00 00 00 64 00 00 00 0F 00 00 00")},
         true, "adapter1"},
        {"link path of 2 bytes", {Hex(strHead + "01 00 20 F6" + strAddresses + strNames)}, false, "adapter1"},
        {"link reply of 7 bytes",
         {Hex(strHead + "02 00 20 F6 24 01" + strAddresses + strNames), Hex("81 00 00 00 64 00 00 00 0F 00 00")},
         false, "adapter1"},
        {"path length past the data", {Hex(strHead + "FF 00 20 F6")}, false, ""},
        {"host length past the data",
         {Hex(strHead + "02 00 20 F6 24 01" + strAddresses + "03 00 6C 61 62 00 40 00 61"), Hex("81 00 00 00")},
         false, ""},
    };
    for (const auto& c : cases) {
        // A new fake per case, so one case's replies never reach the next.
        CFakeDevice fake;
        fake.m_replies = c.replies;
        // A host name set before the read shows whether the reply's name was taken; cases with an
        // empty expected host skip that check.
        m_pPort->_GetAt("NET_HOST")->SetValue(CString("before"));
        m_boxes.clear();
        // The result is ignored: a partly readable reply is reported per key, not as a failed
        // read.
        Read();
        const std::vector<std::string> notRead = Keys(m_notDone);
        // The link counts as not read when PORT_SPEED is among the not-done keys.
        const bool bLinkNotRead = std::count(notRead.begin(), notRead.end(), "PORT_SPEED") == 1;
        EXPECT_EQ(!bLinkNotRead, c.bLinkRead) << c.pszName;
        if (c.bLinkRead) {
            EXPECT_EQ(DwordOf(m_pPort, "PORT_SPEED"), 100u) << c.pszName;
        }
        if (*c.pszHost != '\0') {
            EXPECT_EQ(TextOf(m_pPort, "NET_HOST"), c.pszHost) << c.pszName;
        }
    }
    // A reply shorter than its header fails the read as a whole.
    CFakeDevice fake;
    fake.m_replies = {Hex("81 00")};
    m_boxes.clear();
    EXPECT_FALSE(Read());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].rfind("Error reading parameters from the device.", 0), 0u) << m_boxes[0];
    // A read failed as a whole reports no key either way.
    EXPECT_TRUE(m_notDone.IsEmpty() && m_done.IsEmpty());
}

} // namespace
