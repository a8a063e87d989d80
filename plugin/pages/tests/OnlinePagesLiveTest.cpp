// The online pages against the test responder: the real driver calls behind
// them, in a network namespace of the test's own with the responder on the
// peer host (10.77.0.2), tshark checking the frames where bytes matter.
#include "PagesTestSupport.h"
#include "UiTestSupport.h"

#include "NetLab.h"

#include "pages/PageDiag.h"
#include "pages/PageOnlineInfo.h"
#include "pages/PageParamOnline.h"

#include "common/BaseLnkConfig.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "user/DriverAccess.h"
#include "edscore/EdsServices.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamPath.h"
#include "edscore/UserParamString.h"

#include "vantor/AppParamAddress.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "tarvic/TextLines.h"

#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nethra::test::CCapture;
using nethra::test::CNetLab;

// Reads the whole file into a string. A file that cannot be opened yields an empty string, so a
// responder that recorded nothing compares equal to "".
std::string ReadFile(const std::string& strPath)
{
    std::ifstream in(strPath);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Replaced at once, so that the responder never reads half a file.
void WriteFile(const std::string& strPath, const std::string& strText)
{
    // The temporary stream is flushed and closed at the end of this statement, before the rename,
    // so the renamed file is complete.
    std::ofstream(strPath + ".new") << strText;
    fs::rename(strPath + ".new", strPath);
}

CAppParamAddress* PutAddress(CAppParamGroup* pGroup, const char* pszKey, std::initializer_list<BYTE> bytes)
{
    auto* p = new CAppParamAddress(pszKey);
    p->SetPartNumber(4);
    p->SetSeparator(".");
    p->SetData(bytes.begin(), 4);
    pGroup->SetAt(pszKey, p);
    return p;
}

// Base fixture for the live pages. Each test gets a private temporary folder, its own network
// namespace, the driver online, and EDS output captured in m_output. TearDown undoes all of this
// in reverse order. Pages are hosted in a popup dialog so that they get real windows and can
// receive messages.
class CLivePagesTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        // mkdtemp replaces the XXXXXX in place, so the buffer must be writable and must not be a
        // string literal.
        char szTemplate[] = "/tmp/tarvic-live-pages-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(szTemplate));
        m_strDir = szTemplate;
        // The services in force are saved before the output is redirected, so TearDown can restore
        // them even if a later assertion aborts SetUp.
        m_previousServices = GetEdsServices();
        ST_EDS_SERVICES services = m_previousServices;
        services.pOutput = &m_output;
        SetEdsServices(services);
        ASSERT_TRUE(nethra::test::EnterIsolatedHost()) << "cannot make a network namespace (needs root)";
        // Going online writes a message, so the messages are cleared only after it. Tests then see
        // only what their own clicks produce.
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        m_output.m_messages.clear(); // "Configuration online."
    }
    void TearDown() override
    {
        // The page window is destroyed before its host dialog, while the page object still exists.
        // Derived TearDowns therefore reset m_pPage only after this base TearDown.
        m_fnClose();
        m_host.DestroyWindow();
        GetDriverAccess().GoOffline();
        m_pLab.reset();
        SetEdsServices(m_previousServices);
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing during teardown.
        fs::remove_all(m_strDir, ec);
        CPagesTest::TearDown();
    }
    std::string Folder(const std::string& strName) const { return m_strDir + "/" + strName; }
    // A fresh peer host whose responder runs with the arguments.
    void StartPeer(const std::vector<std::string>& vecArgs)
    {
        // The previous lab is destroyed before a new one is built, so two labs never exist at
        // once. Tests that call this twice get a freshly started responder.
        m_pLab.reset();
        m_pLab = std::make_unique<CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
        ASSERT_TRUE(m_pLab->StartResponder(vecArgs));
    }
    std::unique_ptr<CCapture> Capture(const char* pszName)
    {
        // Captures on the lab interface and keeps only EtherNet/IP encapsulation traffic on TCP
        // port 44818. EXPECT is used rather than ASSERT so that a missing tshark does not stop the
        // test.
        auto pCap = std::make_unique<CCapture>("tvlab0", Folder(pszName), "port 44818");
        EXPECT_TRUE(pCap->Ok()) << "tshark cannot capture here";
        return pCap;
    }
    // A page created in a host dialog; the page is destroyed with the test.
    template <class T>
    void Host(T& page, UINT nIdd)
    {
        // Each call registers the same template id and creates a new host window. The previous
        // host must therefore be destroyed before a page is opened again.
        ST_DLG_TEMPLATE host;
        host.nID = 9975;
        host.dwStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;
        host.cx = 370;
        host.cy = 310;
        CDialogTemplates::Register(AfxGetThisInstance(), host);
        ASSERT_TRUE(m_host.Create(9975));
        ASSERT_TRUE(page.Create(nIdd, &m_host));
        // The lambda holds a reference to the page. The page object must outlive every call to
        // m_fnClose, which is why tests close the window before Open replaces the page.
        m_fnClose = [&page] { page.DestroyWindow(); };
        m_host.ShowWindow(SW_SHOW);
        page.ShowWindow(SW_SHOW);
    }
    // SendMessage runs the handler synchronously, so the driver calls behind a button have
    // finished when Click returns.
    static void Click(CWnd& page, int nId) { page.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED)); }
    // Loads a shipped file's groups into the resources.
    static void LoadShipped(const char* pszFile, CAppResources* pResources)
    {
        // The XML tool paths are process-wide. They are pointed at the source tree only for this
        // load and restored afterwards, so other tests keep their own paths.
        const CString strOldPath = CAppToolsXML::GetPath();
        const CString strOldSchema = CAppToolsXML::GetSchemaPath();
        CAppToolsXML::SetPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
        CAppToolsXML::SetSchemaPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
        // The returned root is deleted when this method returns. Only what the load placed in
        // pResources is kept.
        std::unique_ptr<CAppParamGroup> pLoaded(CAppStreamXML::Load(pszFile, pResources, "SYS_ROOT"));
        CAppToolsXML::SetPath(strOldPath);
        CAppToolsXML::SetSchemaPath(strOldSchema);
    }

    std::string m_strDir;
    ST_EDS_SERVICES m_previousServices;
    std::unique_ptr<CNetLab> m_pLab;
    CDialog m_host;
    // Starts as a no-op so that TearDown can call it in tests that never hosted a page.
    std::function<void()> m_fnClose = [] {};
};

// ---------------------------------------------------------------------------
// The information page.

class CLiveInfoPageTest : public CLivePagesTest
{
protected:
    void SetUp() override
    {
        CLivePagesTest::SetUp();
        SetExpertMode(TRUE);
        // The shared link's resources are created only if none exist yet. SYS_CONST is removed
        // before loading so that a leftover copy from an earlier test cannot be found instead of
        // the new one.
        if (GetEquipListLink()->GetResources() == nullptr)
            GetEquipListLink()->SetResources(new CAppResources());
        GetEquipListLink()->GetResources()->RemoveParam("SYS_CONST");
        LoadShipped("lib_tcp", GetEquipListLink()->GetResources());
        ASSERT_NE(nullptr, GetEquipListLink()->GetResources()->_GetAt("SYS_CONST\\MODULE_INFO"));
        // The responder's identity in the EDS.
        m_pDevice.reset(AddGroup(nullptr, "ETHERNETIP_EDS1", "EQUIPMENT_PROFILE_EIP", "Adapter"));
        // These identity numbers match what the responder reports: vendor 47, type 12, product
        // 1001. The first comparison in the identity test therefore finds no difference.
        AddText(m_pDevice.get(), "INF_FILE_NAME", "ADAPTER.EDS");
        PutAddress(m_pDevice.get(), "NET_IPADDR", {10, 77, 0, 2});
        // m_pEds points into the m_pDevice tree. Tests change its numbers to trigger or suppress
        // the EDS comparison.
        m_pEds = AddGroup(m_pDevice.get(), "DEVICE");
        AddNumber(m_pEds, "VENDCODE", 47);
        AddNumber(m_pEds, "PRODTYPE", 12);
        AddNumber(m_pEds, "PRODCODE", 1001);
    }
    void TearDown() override
    {
        // The base teardown closes the page window first. Only then is the page object deleted and
        // SYS_CONST removed, so the next test starts without these constants.
        CLivePagesTest::TearDown();
        m_pPage.reset();
        GetEquipListLink()->GetResources()->RemoveParam("SYS_CONST");
    }
    void Open(CAppParam* pNode, CPageOnlineInfo::EN_KIND nKind)
    {
        m_pPage = std::make_unique<CPageOnlineInfo>(pNode, &m_resources, "Device Info tab");
        // The kind is set before the window is created. OnSetActive is then called by hand because
        // no property sheet activates the page here.
        m_pPage->SetKind(nKind);
        Host(*m_pPage, CPageOnlineInfo::IDD);
        m_pPage->OnSetActive();
    }
    void Refresh() { Click(*m_pPage, CPageOnlineInfo::IDC_REFRESH); }
    // The value of the key as shown; one not read shows empty in the list.
    std::string Value(const char* pszKey)
    {
        // Distinct sentinels keep "not in the group" and "no list row" apart from a value that was
        // not read, which shows as empty.
        CAppParam* p = m_pPage->GetInfoGroup()->_GetAt(pszKey);
        if (p == nullptr)
            return "<missing>";
        // For entries with flag 0x4000, the text is taken from column 1 of the list row that holds
        // this parameter. All other entries are formatted through FindFmtValue with the test
        // resources.
        if (p->GetFlags() & 0x4000) {
            CMFCCtrlList& list = m_pPage->GetList();
            for (int i = 0; i < list.GetItemCount(); ++i)
                if (list.GetRowParam(i) == p)
                    return list.GetItemText(i, 1).GetString();
            return "<no row>";
        }
        CString str;
        m_pPage->GetInfoGroup()->FindFmtValue(pszKey, str, &m_resources);
        return str.GetString();
    }
    std::string Bytes(const char* pszKey)
    {
        CByteArray arr;
        // The key must exist in the info group. The bytes are joined as lowercase hex without
        // separators; for example, a path of 20 F6 24 01 gives "20f62401".
        m_pPage->GetInfoGroup()->_GetAt(pszKey)->GetData(arr);
        std::string str;
        for (INT_PTR i = 0; i < arr.GetSize(); ++i)
            str += CheckedHex(arr[i]);
        return str;
    }
    static std::string CheckedHex(BYTE by)
    {
        char sz[3];
        // The buffer has room for two digits and the terminator, and "%02x" never writes more for
        // one byte.
        std::snprintf(sz, sizeof sz, "%02x", by);
        return sz;
    }

    std::unique_ptr<CAppParamGroup> m_pDevice;
    CAppParamGroup* m_pEds = nullptr;
    std::unique_ptr<CPageOnlineInfo> m_pPage;
};

TEST_F(CLiveInfoPageTest, IdentityAsTsharkDecodesItComparedWithTheEdsAndReset)
{
    const std::string strRecord = Folder("record.txt");
    // The responder reports identity status 0x0090. Bits 4 to 7 hold 9, which the page shows as
    // "Vendor Specific: 9". Bit 0 is clear, so OWNED shows 0.
    StartPeer({"--identity-status", "0x0090", "--record", strRecord});
    Open(m_pDevice.get(), CPageOnlineInfo::EN_KIND_DEVICE);
    ASSERT_TRUE(m_pPage->GetDlgItem(CPageOnlineInfo::IDC_REFRESH)->IsWindowEnabled());
    auto pCap = Capture("identity.pcapng");
    Refresh();
    pCap->Stop();
    // Any box raised during the read would show here; a clean read raises none.
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    const std::vector<std::string> decoded = Lines(pCap->Decode(
        "-Y 'cip.id.vendor_id' -T fields -E separator=';' -e cip.id.vendor_id -e cip.id.device_type "
        "-e cip.id.product_code -e cip.id.major_rev -e cip.id.minor_rev -e cip.id.serial_number -e cip.id.product_name"));
    ASSERT_EQ(1u, decoded.size());
    const std::string strShown = Value("VENDOR") + "/" + Value("DEVICE_TYPE") + "/" + Value("PRODUCT_CODE") + "/" +
                                 Value("REVISION") + "/" + Value("SERIAL_NUMBER") + "/" + Value("PRODUCT_NAME");
    // The page shows the serial number in decimal (305419896) while tshark prints it in hex
    // (0x12345678). The revision is assembled from major 2 and minor 7 as "V2.7".
    EXPECT_EQ("47/12/1001/V2.7/305419896/Tarvic Test Adapter", strShown);
    EXPECT_EQ("0x002f;0x000c;1001;2;7;0x12345678;Tarvic Test Adapter", decoded[0]);
    EXPECT_EQ("Vendor Specific: 9", Value("EXT_DEVICE_STATUS"));
    EXPECT_EQ("0", Value("OWNED"));
    // No frame in the capture may be flagged malformed by tshark.
    EXPECT_TRUE(pCap->Decode("-Y '_ws.malformed'").empty());
    Shot(m_host.m_hWnd, "live-info-identity");

    // Another product code in the EDS: a box and the six numbers at level 1;
    // a generic EDS is not compared.
    m_pEds->SetValue("PRODCODE", 1002L);
    // The device still answers 1001, so the comparison against 1002 fails. It raises one box and
    // one output message at level 1 that lists the read and the expected numbers.
    Refresh();
    EXPECT_EQ((std::vector<std::string>{
                  "The informations read from the device are different from the informations in the EDS."}),
              m_boxes);
    ASSERT_EQ(1u, m_output.m_messages.size());
    EXPECT_NE(std::string::npos, m_output.m_messages[0].first.find(
                                     "product code 1001, device type 12, vendor ID 47. Expected informations: "
                                     "product code 1002, device type 12, vendor ID 47."));
    EXPECT_EQ(1, m_output.m_messages[0].second);
    // Once this entry is present the EDS counts as generic and is not compared, so the same
    // mismatch raises no box.
    AddNumber(m_pEds, "243_Generic", 1);
    m_boxes.clear();
    Refresh();
    EXPECT_TRUE(m_boxes.empty());

    // Reset: the question, then 0x05 to the Identity instance, recorded by the device.
    pCap = Capture("reset.pcapng");
    // Answering No first shows the question but must send nothing. Only the second, confirmed
    // click reaches the device, so the record holds exactly one reset line.
    m_nBoxAnswer = IDNO;
    Click(*m_pPage, CPageOnlineInfo::IDC_RESET);
    m_nBoxAnswer = IDYES;
    Click(*m_pPage, CPageOnlineInfo::IDC_RESET);
    pCap->Stop();
    EXPECT_EQ((std::vector<std::string>(2, "This action will reset the device. Do you want to continue?")),
              m_boxes);
    // The reset goes to class 0x01 instance 1. The responder records the path as 20012401, and
    // tshark shows the same path with service 0x05.
    EXPECT_EQ("reset 20012401\n", ReadFile(strRecord));
    EXPECT_EQ((std::vector<std::string>{"0x05;20012401"}),
              Lines(pCap->Decode("-Y 'cip.service == 0x05' -T fields -E separator=';' -e cip.service -e cip.epath")));
}

TEST_F(CLiveInfoPageTest, TcpIpWithAndWithoutTtlEthernetLinkAndManager)
{
    const struct
    {
        const char* pszName;
        std::vector<std::string> args;
        std::string strTtl;
    } cases[] = {{"with TTL", {}, "1"}, {"without TTL", {"--tcpip-no-ttl"}, ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        StartPeer(c.args);
        Open(m_pDevice.get(), CPageOnlineInfo::EN_KIND_DEVICE);
        Click(*m_pPage, CPageOnlineInfo::IDC_TCPIP);
        Refresh();
        EXPECT_TRUE(m_boxes.empty());
        // The trailing space is part of the capability text the page builds.
        EXPECT_EQ("DHCP Client Configuration Settable ", Value("TCPIP_CONF_CAPA"));
        EXPECT_EQ("10.77.0.2", Value("TCPIP_IPADDRESS"));
        EXPECT_EQ("255.255.255.0", Value("TCPIP_MASK"));
        EXPECT_EQ("lab.example", Value("TCPIP_DOMAIN"));
        EXPECT_EQ("adapter1", Value("TCPIP_HOST"));
        // The TCP/IP path read from the device addresses class 0xF6 instance 1.
        EXPECT_EQ("20f62401", Bytes("TCPIP_PATH"));
        EXPECT_EQ(c.strTtl, Value("TCPIP_TTL"));
        if (c.args.empty())
            Shot(m_host.m_hWnd, "live-info-tcpip");
        // The windows are closed at the end of each pass so that the next Open can create a new
        // host and the old page object is not left holding a reference.
        m_fnClose();
        m_host.DestroyWindow();
    }

    // The lab from the last case is still running here and serves the Ethernet link and connection
    // manager reads.
    Open(m_pDevice.get(), CPageOnlineInfo::EN_KIND_DEVICE);
    Click(*m_pPage, CPageOnlineInfo::IDC_ETHERNET);
    Refresh();
    EXPECT_EQ("100", Value("ETH_SPEED"));
    EXPECT_EQ("1", Value("ETH_FLAGS_STATUS"));
    EXPECT_EQ("1", Value("ETH_FLAGS_DUPLEX"));
    EXPECT_EQ("3", Value("ETH_FLAGS_NEGO"));
    EXPECT_EQ("02005e102030", Bytes("ETH_ADDRESS"));
    EXPECT_EQ("1000", Value("ETH_IN_OCTETS"));
    EXPECT_EQ("2011", Value("ETH_MAC_REC"));
    Click(*m_pPage, CPageOnlineInfo::IDC_MANAGER);
    Refresh();
    EXPECT_EQ("11", Value("OPEN_REQUESTS"));
    EXPECT_EQ("8", Value("CONNECTION_TIMEOUT"));
    EXPECT_EQ("4096", Value("MAX_BUFFER_SIZE"));
    EXPECT_TRUE(m_boxes.empty());
}

// Replies cut one byte more at each request (from nothing to the whole reply).
TEST_F(CLiveInfoPageTest, CutRepliesAreReadOnlyAsFarAsTheyGo)
{
    StartPeer({"--truncate"});
    Open(m_pDevice.get(), CPageOnlineInfo::EN_KIND_DEVICE);
    for (int nObject : {CPageOnlineInfo::IDC_IDENTITY, CPageOnlineInfo::IDC_MANAGER, CPageOnlineInfo::IDC_TCPIP,
                        CPageOnlineInfo::IDC_ETHERNET}) {
        Click(*m_pPage, nObject);
        // Forty refreshes per object let the cut grow from nothing past the length of each reply.
        // Each partial reply is read only as far as it goes, and the page must stay usable.
        for (int i = 0; i < 40; ++i)
            Refresh();
    }
    // Even cut replies must never produce strings longer than these limits.
    EXPECT_LE(Value("TCPIP_HOST").size(), 64u);
    EXPECT_LE(Value("TCPIP_DOMAIN").size(), 48u);
    EXPECT_TRUE(m_pPage->IsWindowVisible());
}

TEST_F(CLiveInfoPageTest, TheModuleNeverShowsItsBufferRows)
{
    StartPeer({});
    auto* pRoot = new CAppParamGroup("Channel");
    // The module kind takes its address from the configuration root, so a root with the peer's IP
    // is installed before the page opens.
    pRoot->SetKey("SYS_ROOT");
    PutAddress(AddGroup(pRoot, "TCPIP"), "GEN_IPADDR", {10, 77, 0, 2});
    GetUserConfigLink()->SetConfigRoot(pRoot);
    std::unique_ptr<CAppParamGroup> pChannel(AddGroup(nullptr, "CHANNEL", "CHANNEL_EIP"));
    Open(pChannel.get(), CPageOnlineInfo::EN_KIND_MODULE);
    Click(*m_pPage, CPageOnlineInfo::IDC_MANAGER);
    Refresh();
    // The root is replaced once the read is done, so the shared link no longer holds this test's
    // address.
    GetUserConfigLink()->SetConfigRoot(new CAppParamGroup("Channel"));
    EXPECT_EQ("11", Value("OPEN_REQUESTS"));
    // Every row is checked, so none of the three buffer rows may appear for a module, even though
    // the manager object was read.
    for (int i = 0; i < m_pPage->GetList().GetItemCount(); ++i) {
        const std::string strKey = m_pPage->GetList().GetRowParam(i)->GetKey().GetString();
        EXPECT_TRUE(strKey != "CPU_UTILIZATION" && strKey != "MAX_BUFFER_SIZE" && strKey != "BUFSIZE_REMAINING")
            << strKey;
    }
}

TEST_F(CLiveInfoPageTest, ModulesOfAChassisAreReadAndResetThroughTheDevice)
{
    const std::string strRecord = Folder("record.txt");
    // The responder serves five slots with per-slot data and records the resets. The module below
    // sits in slot 3 with external id 0A 0B 0C.
    StartPeer({"--slots", "5", "--flex", "3=1:0A0B0C,4=3:00", "--record", strRecord});
    CAppParamGroup* pRack = AddGroup(m_pDevice.get(), "GRP_CHASSISMODULE");
    CAppParamGroup* pModule = AddGroup(pRack, "GRP_MODULE_1", "GRP_MODULE", "Module");
    AddText(pModule, "INF_FILE_NAME", "MODULE.EDS");
    AddNumber(pModule, "INDEX_SLOT", 3);
    AddText(AddGroup(pModule, "MODULAR"), "EXTERNALID", "0A 0B 0C");

    // Another adapter kind: the Identity routed to the slot.
    Open(pModule, CPageOnlineInfo::EN_KIND_MODULE_IN_CHASSIS);
    auto pCap = Capture("routed.pcapng");
    Refresh();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ("Slot Module 3", Value("PRODUCT_NAME"));
    EXPECT_EQ("53", Value("PRODUCT_CODE"));
    m_nBoxAnswer = IDYES;
    Click(*m_pPage, CPageOnlineInfo::IDC_RESET);
    pCap->Stop();
    // The reset also goes through the route, and the responder records it against slot 3.
    EXPECT_EQ("reset slot 3 20012401\n", ReadFile(strRecord));
    EXPECT_EQ((std::vector<std::string>{"20062401,20012401,0103", "20062401,20012401,0103"}),
              Lines(pCap->Decode("-Y 'cip.service == 0x52' -T fields -e cip.epath")));
    // The windows are closed before the page is reopened under a different adapter file name.
    m_fnClose();
    m_host.DestroyWindow();

    // Adapter kind 1 with a module of another EDS: class 0x7D attributes 6 and 7 of its slot.
    m_pDevice->SetValue("INF_FILE_NAME", CString("0001000C005A.EDS"));
    Open(pModule, CPageOnlineInfo::EN_KIND_MODULE_IN_CHASSIS);
    pCap = Capture("flex.pcapng");
    Refresh();
    pCap->Stop();
    EXPECT_EQ("1", Value("MODULE_FLEX_STATUS"));
    EXPECT_EQ("0", Value("MODULE_FLEX_MATCH"));
    // The instance byte 03 is the slot, so attributes 6 and 7 are read from instance 3.
    EXPECT_EQ((std::vector<std::string>{"207d24033006", "207d24033007"}),
              Lines(pCap->Decode("-Y 'cip.service == 0x0e' -T fields -e cip.epath")));
    // Status 3 is none of the known ones.
    pModule->SetValue("INDEX_SLOT", 4L);
    // No reopen is needed: INDEX_SLOT is read again at each refresh, so the next requests target
    // slot 4.
    Refresh();
    EXPECT_EQ("65535", Value("MODULE_FLEX_STATUS"));
    EXPECT_EQ("1", Value("MODULE_FLEX_MATCH"));
}

// ---------------------------------------------------------------------------
// The parameter page.

int g_nDirection = 0;
// g_nChoices counts how often the page asks for a direction, and g_nDirection is the answer given.
// In these tests 0 sends the Tarvic values to the device and 1 takes the device's values. Both are
// reset in SetUp.
int g_nChoices = 0;
// Stands in for the direction dialog. It always confirms, so a synchronization that finds
// differences always goes ahead.
BOOL Choose(int& nDirection)
{
    ++g_nChoices;
    nDirection = g_nDirection;
    return TRUE;
}

class CLiveParamPageTest : public CLivePagesTest
{
protected:
    void SetUp() override
    {
        CLivePagesTest::SetUp();
        // The chooser is installed before any page exists and removed in TearDown, so no other
        // test sees this stub.
        SetSynchronizeChooser(&Choose);
        g_nDirection = 0;
        g_nChoices = 0;
        m_pDevice.reset(AddGroup(nullptr, "ETHERNETIP_EDS1", "EQUIPMENT_PROFILE_EIP", "Adapter"));
        AddNumber(m_pDevice.get(), "KESTRANE NUMBER", 1);
        PutAddress(m_pDevice.get(), "NET_IPADDR", {10, 77, 0, 2});
    }
    void TearDown() override
    {
        CLivePagesTest::TearDown();
        m_pPage.reset();
        SetSynchronizeChooser(nullptr);
    }
    static CUserParamNumericEIP* AddNumberParam(CAppParamGroup* pParams, const char* pszKey, const char* pszPath,
                                                long nValue)
    {
        auto* p = pParams->SetAt(pszKey, new CUserParamNumericEIP());
        // VT_I2 makes the value two bytes, signed. FE FF read from the device is therefore -2, and
        // 7 is sent as 07 00.
        p->SetType(VT_I2);
        CStringArray a;
        for (const char* psz : {"Param", "9", "=", " ", "3", pszPath, "0", "0xC3", "2"})
            a.Add(psz);
        // The parse error is not checked; these field arrays are fixed.
        UINT nError = 0;
        p->ReadEdsFields(a, 0xC3, &nError);
        p->SetName(pszKey);
        p->SetValue(nValue);
        return p;
    }
    static void AddTextParam(CAppParamGroup* pParams, const char* pszKey, const char* pszPath, const char* pszText)
    {
        auto* p = pParams->SetAt(pszKey, new CUserParamString());
        CStringArray a;
        // The built string parameter is sent with its length first. "ABC" goes out as 03 00 41 42
        // 43.
        for (const char* psz : {"Param", "10", "=", " ", "3", pszPath, "0", "0xD0", "1", pszKey, " ", "h", "0", "40",
                                "abc"})
            a.Add(psz);
        CString strError;
        p->ReadEdsFields(a, strError);
        p->SetName(pszKey);
        p->SetValue(CString(pszText));
    }
    void Open(CAppParam* pNode)
    {
        m_pPage = std::make_unique<CPageParamOnline>(pNode, &m_resources);
        Host(*m_pPage, CPageParamOnline::IDD);
        m_pPage->OnSetActive();
    }
    void Synchronize() { Click(*m_pPage, CPageParamOnline::IDC_SYNCHRONIZE); }
    // A key that is missing or unreadable leaves 0.
    long Number(CAppParamGroup* pParams, const char* pszKey)
    {
        long n = 0;
        pParams->GetValue(pszKey, n);
        return n;
    }

    std::unique_ptr<CAppParamGroup> m_pDevice;
    std::unique_ptr<CPageParamOnline> m_pPage;
};

TEST_F(CLiveParamPageTest, SynchronizeComparesSendsAndReceives)
{
    const std::string strRecord = Folder("record.txt");
    StartPeer({"--param", "20 0F 24 01 30 07=FE FF", "--param", "20 0F 24 01 30 08=02 00 5A 5A", "--param",
               "20 0F 24 01 30 09=09 00", "--record", strRecord});
    CAppParamGroup* pParams = AddGroup(m_pDevice.get(), "Params");
    AddNumberParam(pParams, "Param1", "20 0F 24 01 30 07", -2);
    AddTextParam(pParams, "Param2", "20 0F 24 01 30 08", "ABC");
    // Flag 0x0002 makes Param3 the row that is read but never sent: its 4 differs from the
    // device's 9, yet no set is recorded for it.
    AddNumberParam(pParams, "Param3", "20 0F 24 01 30 09", 9)->ModifyFlags(0, 0x0002);
    Open(m_pDevice.get());
    ASSERT_EQ(3, m_pPage->GetParams().GetSize());
    ASSERT_TRUE(m_pPage->GetDlgItem(CPageParamOnline::IDC_SYNCHRONIZE)->IsWindowEnabled());

    // FE FF is -2, and strings never differ.
    Synchronize();
    EXPECT_EQ((std::vector<std::string>{"Values read from the device are the same than the Tarvic values."}), m_boxes);
    EXPECT_EQ(0, g_nChoices);
    EXPECT_TRUE(m_output.m_messages.empty());
    Shot(m_host.m_hWnd, "live-param-online");

    // Other values here: sent, the read-only row skipped, the string with its length.
    pParams->SetValue("Param1", 7L);
    pParams->SetValue("Param3", 4L);
    m_boxes.clear();
    auto pCap = Capture("send.pcapng");
    // Param1 now differs, so the chooser is called once and direction 0 sends. Param2 is sent too
    // even though strings never differ, while all three values are still read, which gives three
    // 0x0e frames.
    Synchronize();
    pCap->Stop();
    EXPECT_EQ(1, g_nChoices);
    EXPECT_EQ("set 200f24013007 0700\nset 200f24013008 0300414243\n", ReadFile(strRecord));
    EXPECT_EQ((std::vector<std::string>{"200f24013007;0700", "200f24013008;0300414243"}),
              Lines(pCap->Decode("-Y 'cip.service == 0x10' -T fields -E separator=';' -e cip.epath -e cip.data")));
    EXPECT_EQ(3u, Lines(pCap->Decode("-Y 'cip.service == 0x0e' -T fields -e cip.epath")).size());
    EXPECT_EQ((std::vector<std::string>{"The Tarvic values are successfully sent in the device."}), m_boxes);
    ASSERT_FALSE(m_output.m_messages.empty());
    // Two parameters were set, so the count is 2, reported at level 2.
    EXPECT_EQ(std::make_pair(std::string("2 parameters have been set in the device."), 2), m_output.m_messages.back());

    // Received: numbers taken, the string left.
    pParams->SetValue("Param1", 1L);
    pParams->SetValue("Param2", CString("XY"));
    g_nDirection = 1;
    // With direction 1, the device's values replace the numbers: Param1 takes back the 7 sent
    // above and the read-only Param3 takes 9. The string keeps "XY".
    Synchronize();
    EXPECT_EQ(7, Number(pParams, "Param1"));
    EXPECT_EQ(9, Number(pParams, "Param3"));
    CString strText;
    pParams->GetValue("Param2", strText);
    EXPECT_STREQ("XY", strText.GetString());
    EXPECT_EQ(std::make_pair(std::string("2 parameters have been set in this Tarvic."), 2),
              m_output.m_messages.back());
}

TEST_F(CLiveParamPageTest, APathOneByteOffAsksTheDirection)
{
    const std::string strRecord = Folder("record.txt");
    // The device holds 20 04 24 05 and the configuration 20 04 24 06. One differing byte is enough
    // to ask for a direction, and direction 0 writes the configured path.
    StartPeer({"--param", "20 0F 24 01 30 0B=20 04 24 05", "--record", strRecord});
    CAppParamGroup* pParams = AddGroup(m_pDevice.get(), "Params");
    auto* pPath = pParams->SetAt("Param1", new CUserParamPath());
    CStringArray fields;
    for (const char* psz : {"Param", "11", "=", " ", "3", "20 0F 24 01 30 0B", "0", "0xDC", "1", "Path"})
        fields.Add(psz);
    CString strError;
    ASSERT_TRUE(pPath->ReadEdsFields(fields, strError)) << strError.GetString();
    const BYTE abyConfigured[] = {0x20, 0x04, 0x24, 0x06};
    // The cast reaches the array's SetData, which stores the raw path bytes.
    static_cast<CAppParamArray*>(pPath)->SetData(abyConfigured, 4);
    Open(m_pDevice.get());
    ASSERT_EQ(1, m_pPage->GetParams().GetSize());
    Synchronize();
    EXPECT_EQ(1, g_nChoices);
    EXPECT_EQ("set 200f2401300b 20042406\n", ReadFile(strRecord));
    EXPECT_EQ(std::make_pair(std::string("1 parameters have been set in the device."), 2), m_output.m_messages.back());
}

TEST_F(CLiveParamPageTest, ModulesAreReachedAtTheirSlotAndUnreadableValuesAreReported)
{
    // The responder answers 05 00 at slot 3 and 06 00 at the device itself, so the value read
    // shows which one was reached.
    StartPeer({"--slots", "4", "--param", "3:20 0F 24 01 30 07=05 00", "--param", "20 0F 24 01 30 07=06 00"});
    CAppParamGroup* pRack = AddGroup(m_pDevice.get(), "GRP_CHASSISMODULE");
    CAppParamGroup* pModule = AddGroup(pRack, "GRP_MODULE_1", "GRP_MODULE", "Module");
    AddNumber(pModule, "INDEX_SLOT", 3);
    CAppParamGroup* pParams = AddGroup(pModule, "Params");
    AddNumberParam(pParams, "Param1", "20 0F 24 01 30 07", 5);
    Open(pModule);
    auto pCap = Capture("routed.pcapng");
    // Slot 3 answers 5, which equals the configured value, so this first pass sends nothing.
    Synchronize();
    // Slot 300 is out of a route's reach: the device itself is asked.
    pModule->SetValue("INDEX_SLOT", 300L);
    m_boxes.clear();
    g_nDirection = 1;
    Synchronize();
    pCap->Stop();
    // One frame wraps the read in 0x52 with route 0103; the other is the bare 0x0e read.
    EXPECT_EQ((std::vector<std::string>{"0x52,0x0e;20062401,200f24013007,0103", "0x0e;200f24013007"}),
              Lines(pCap->Decode("-Y 'tcp.dstport == 44818 && cip' -T fields -E separator=';' -e cip.service "
                                 "-e cip.epath")));
    EXPECT_EQ(6, Number(pParams, "Param1"));

    // Nothing read: a box, no choice.
    AddNumberParam(pParams, "Param2", "20 0F 24 01 30 0A", 1)->ModifyFlags(0, 0);
    pParams->RemoveParam("Param1");
    m_fnClose();
    m_host.DestroyWindow();
    // The page is reopened because the page takes its parameter list when it opens, so Param1's
    // removal and Param2 only take effect in a new page.
    Open(pModule);
    m_boxes.clear();
    g_nChoices = 0;
    Synchronize();
    EXPECT_EQ((std::vector<std::string>{"No value is read from the device."}), m_boxes);
    EXPECT_EQ(0, g_nChoices);
}

// ---------------------------------------------------------------------------
// The diagnostic page: the module at 10.77.0.2 answers its status records and
// I/O data from files the test rewrites between ticks.

std::string Hex(const std::vector<BYTE>& bytes)
{
    // Each byte becomes two uppercase digits and a space, so the result ends with a space, as in
    // "01 02 03 ". Four characters of buffer hold "XX " and the terminator.
    std::string str;
    char sz[4];
    for (BYTE by : bytes) {
        std::snprintf(sz, sizeof sz, "%02X ", by);
        str += sz;
    }
    return str;
}

// A status record of a running connection, little-endian.
std::string RecordHex(DWORD dwProduced, DWORD dwConsumed)
{
    // One hundred fifty zero bytes, filled at fixed offsets. Offsets not set stay zero.
    std::vector<BYTE> v(150);
    // Writes the value low byte first. For example, 2222 (0x08AE) over two bytes writes AE then
    // 08.
    auto put = [&](int nOffset, DWORD dw, int nBytes) {
        for (int i = 0; i < nBytes; ++i)
            v[static_cast<size_t>(nOffset + i)] = static_cast<BYTE>(dw >> (8 * i));
    };
    put(0, 3, 2);           // frame errors
    put(6, dwProduced, 4);
    put(10, dwConsumed, 4);
    put(22, 1, 2);          // first state word
    put(30, 0x8A3F0012, 4); // produced connection id
    put(38, 10, 4);         // O->T API
    put(42, 20, 4);         // T->O API
    put(58, 0x0A4D0002, 4); // the adapter
    put(62, 2222, 2);
    put(64, 0x0A4D0001, 4); // the module
    // These bytes are shown as general status 0x1 and extended status 0x107.
    put(146, 0x01, 1);
    put(148, 0x0107, 2);
    return Hex(v);
}

class CLiveDiagPageTest : public CLivePagesTest
{
protected:
    void SetUp() override
    {
        CLivePagesTest::SetUp();
        // Diagnostic mode is on before any page opens. The last test turns it off before opening
        // to check the startup case.
        SetDiagnosticMode(TRUE);
        auto* pRoot = new CAppParamGroup("Channel");
        pRoot->SetKey("SYS_ROOT");
        PutAddress(AddGroup(pRoot, "TCPIP"), "GEN_IPADDR", {10, 77, 0, 2});
        GetUserConfigLink()->SetConfigRoot(pRoot);
        // The diagnostic constants come from the shipped configuration file. The assertion stops
        // the test early if the load did not provide them.
        LoadShipped("conf_tcp", &m_resources);
        ASSERT_NE(nullptr, m_resources._GetAt("SYS_CONST\\DIAG_LIST"));
        m_pDevice.reset(AddGroup(nullptr, "ETHERNETIP_EDS1", "EQUIPMENT_PROFILE_EIP", "Adapter"));
        m_pDisplay = AddGroup(m_pDevice.get(), "DISPLAYGRP_CONN");
        m_pConfigured = AddGroup(m_pDevice.get(), "CONFIGURED_CONN");
        m_strDiag = Folder("diag");
        fs::create_directory(m_strDiag);
        // The responder answers status records and I/O data from files in this folder. Canned
        // rewrites them between ticks.
        StartPeer({"--diag-dir", m_strDiag});
    }
    void TearDown() override
    {
        CLivePagesTest::TearDown();
        m_pPage.reset();
        GetUserConfigLink()->SetConfigRoot(new CAppParamGroup("Channel"));
    }
    // Adds a display entry and a configured connection under the same CONN_ key. The connection id
    // selects the responder's files, for example id 5 reads cnx-5, cnx-5-in and cnx-5-out.
    void AddConnection(const char* pszName, DWORD dwId, long nType = 1)
    {
        const CString strKey = CString("CONN_") + pszName;
        CAppParamGroup* pConn = AddGroup(m_pDisplay, strKey, nullptr, pszName);
        AddText(pConn, "KEY_CONN", strKey);
        AddNumber(pConn, "CONNTYPE", nType);
        AddNumber(pConn, "GEN_RPI", 10);
        AddNumber(pConn, "GEN_INPUT_MODE", 2);
        AddNumber(pConn, "GEN_OUTPUT_MODE", 0);
        auto* pConfigured = new CUserParamConnection();
        pConfigured->SetKey(strKey);
        pConfigured->SetConnectionID(dwId);
        m_pConfigured->SetAt(strKey, pConfigured);
    }
    void Open(CAppParam* pNode)
    {
        m_pPage = std::make_unique<CPageDiag>(pNode, &m_resources);
        Host(*m_pPage, CPageDiag::IDD);
    }
    void Canned(const std::string& strName, const std::string& strHex) { WriteFile(m_strDiag + "/" + strName, strHex); }
    // Sending WM_TIMER directly runs one refresh synchronously, without waiting for a real timer.
    void Tick() { m_pPage->SendMessage(WM_TIMER, CPageDiag::ID_TIMER); }
    // What the list shows for the key (empty for a value not read).
    std::string Value(const char* pszKey)
    {
        CMFCCtrlList& list = m_pPage->GetList();
        for (int i = 0; i < list.GetItemCount(); ++i)
            if (list.GetRowParam(i) != nullptr && list.GetRowParam(i)->GetKey() == pszKey)
                return list.GetItemText(i, 1).GetString();
        return "<no row>";
    }
    std::string Text(int nId)
    {
        CString str;
        m_pPage->GetDlgItemText(nId, str);
        return str.GetString();
    }
    // Selects the first tree item of that text, as the mouse does.
    void Select(const char* pszText)
    {
        CTreeCtrl& tree = m_pPage->GetTree();
        // Searches depth first, testing each item before its children and then its later siblings,
        // and returns the first item whose text matches.
        std::function<HTREEITEM(HTREEITEM)> find = [&](HTREEITEM h) -> HTREEITEM {
            for (; h != nullptr; h = tree.GetNextSiblingItem(h)) {
                if (tree.GetItemText(h) == pszText)
                    return h;
                if (HTREEITEM hChild = find(tree.GetChildItem(h)))
                    return hChild;
            }
            return nullptr;
        };
        HTREEITEM h = find(tree.GetRootItem());
        ASSERT_NE(nullptr, h) << pszText;
        tree.SelectItem(h);
        // Only the fields the page reads are filled. The action is set to TVC_BYMOUSE so the page
        // treats the change as a selection made by the user.
        NMTREEVIEW nm{};
        nm.hdr.idFrom = CPageDiag::IDC_TREE;
        nm.hdr.code = TVN_SELCHANGED;
        nm.action = TVC_BYMOUSE;
        m_pPage->SendMessage(WM_NOTIFY, CPageDiag::IDC_TREE, reinterpret_cast<LPARAM>(&nm));
    }

    std::unique_ptr<CAppParamGroup> m_pDevice;
    CAppParamGroup* m_pDisplay = nullptr;
    CAppParamGroup* m_pConfigured = nullptr;
    std::string m_strDiag;
    std::unique_ptr<CPageDiag> m_pPage;
};

TEST_F(CLiveDiagPageTest, ConnectionRecordsPacketRatesAndFailures)
{
    AddConnection("Exclusive Owner", 5);
    AddConnection("Rack", 6, 63);
    AddConnection("Gone", 200);
    AddConnection("Short", 7);
    Canned("cnx-5", RecordHex(1000, 1000));
    Canned("cnx-6", RecordHex(1000, 1000));
    Open(m_pDevice.get());
    auto pCap = Capture("diag.pcapng");
    Tick();
    pCap->Stop();
    // One tick makes exactly one CIP request. The instance at the end of its path, 24 05, is
    // connection id 5.
    EXPECT_EQ((std::vector<std::string>{"0x01;210001032405"}),
              Lines(pCap->Decode("-Y 'tcp.dstport == 44818 && cip' -T fields -E separator=';' -e cip.service "
                                 "-e cip.epath")));
    EXPECT_EQ("10.77.0.2", Value("REMOTE_IP"));
    EXPECT_EQ("10.77.0.1", Value("LOCAL_IP"));
    EXPECT_EQ("2222", Value("REMOTE_PORT"));
    EXPECT_EQ("0x8A3F0012", Value("PROD_CONN_ID"));
    EXPECT_EQ("0x1", Value("GENERAL_STATUS"));
    EXPECT_EQ("0x107", Value("EXTENDED_STATUS"));
    EXPECT_EQ("1000", Value("PRODUCTION_COUNTER"));
    EXPECT_EQ("3", Value("FRAME_ERROR_COUNTER"));
    EXPECT_EQ("200", Value("THEO_PACKETS"));
    // The real rate needs a counter sum from two refreshes earlier, so it stays empty on the first
    // tick.
    EXPECT_EQ("", Value("REAL_PACKETS"));
    Shot(m_host.m_hWnd, "live-diag-connection");

    // Two refreshes later: the counter sum minus that of two refreshes earlier.
    Canned("cnx-5", RecordHex(1100, 1000));
    Tick();
    EXPECT_EQ("", Value("REAL_PACKETS"));
    Canned("cnx-5", RecordHex(1300, 1100));
    Tick();
    EXPECT_EQ("400", Value("REAL_PACKETS"));
    EXPECT_EQ("1300", Value("PRODUCTION_COUNTER"));

    // Unchecked refresh: the value rows not read from the next tick.
    m_pPage->CheckDlgButton(CPageDiag::IDC_REFRESH_500, BST_UNCHECKED);
    Tick();
    EXPECT_EQ("", Value("GENERAL_STATUS"));
    m_pPage->CheckDlgButton(CPageDiag::IDC_REFRESH_500, BST_CHECKED);

    // A rack-optimisation entry: connection-level rows not read.
    Select("Rack");
    Tick();
    EXPECT_EQ("", Value("REMOTE_IP"));
    EXPECT_EQ("0x1", Value("GENERAL_STATUS"));

    // A record cut short by the device: nothing of it is shown.
    Canned("cnx-7", "03 00 00 00 00 00 E8 03");
    Select("Short");
    m_output.m_messages.clear();
    Tick();
    ASSERT_EQ(1u, m_output.m_messages.size());
    EXPECT_NE(std::string::npos,
              m_output.m_messages[0].first.find("Impossible to get informations from the connection Short."));
    EXPECT_EQ("", Value("PRODUCTION_COUNTER"));

    // Identifier 200: refused at every tick with 32.
    Select("Gone");
    m_output.m_messages.clear();
    Tick();
    Tick();
    ASSERT_EQ(2u, m_output.m_messages.size());
    for (const auto& message : m_output.m_messages) {
        EXPECT_NE(std::string::npos,
                  message.first.find("Impossible to get informations from the connection Gone. Error 32."));
        EXPECT_EQ(0, message.second);
    }
}

TEST_F(CLiveDiagPageTest, IoDataAndLocalSlaves)
{
    AddConnection("Exclusive Owner", 5);
    // The first two bytes are the status word, low byte first: 11 00 is 17 and 22 00 is 34. The
    // rest is the data, three bytes in and two bytes out.
    Canned("cnx-5-in", "11 00 01 02 03");
    Canned("cnx-5-out", "22 00 AA BB");
    Open(m_pDevice.get());
    Select("IO Data");
    Tick();
    EXPECT_EQ("3", Text(CPageDiag::IDC_LENGTH_IN));
    EXPECT_EQ("17", Text(CPageDiag::IDC_STATUS_IN));
    EXPECT_EQ("2", Text(CPageDiag::IDC_LENGTH_OUT));
    EXPECT_EQ("34", Text(CPageDiag::IDC_STATUS_OUT));
    CByteArray arr;
    m_pPage->GetInputDump().GetData(arr);
    EXPECT_EQ("01 02 03 ", Hex(std::vector<BYTE>(arr.GetData(), arr.GetData() + arr.GetSize())));
    m_pPage->GetOutputDump().GetData(arr);
    EXPECT_EQ("AA BB ", Hex(std::vector<BYTE>(arr.GetData(), arr.GetData() + arr.GetSize())));
    Shot(m_host.m_hWnd, "live-diag-io-data");
    m_fnClose();
    m_host.DestroyWindow();

    // A local slave's record (class 0x302): 1000 / 10 + 1000 / 20 packets a second.
    std::unique_ptr<CAppParamGroup> pSlave(AddGroup(nullptr, "SLAVE1", "SLAVE_EIP", "Slave"));
    AddNumber(pSlave.get(), "LOCAL_SLAVE_ID", 2);
    Canned("slave-2", RecordHex(5, 6));
    Open(pSlave.get());
    Tick();
    EXPECT_EQ("150", Value("THEO_PACKETS"));
    EXPECT_EQ("5", Value("PRODUCTION_COUNTER"));
    EXPECT_EQ("6", Value("CONSUMPTION_COUNTER"));
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(CLiveDiagPageTest, OversizedIoDataStaysWithinTheDump)
{
    AddConnection("Exclusive Owner", 5);
    // The input holds 700 data bytes after the status word and the output only one byte. Both are
    // refused, and the dumps stay within their bounds.
    Canned("cnx-5-in", "11 00 " + Hex(std::vector<BYTE>(700, 0x5A)));
    Canned("cnx-5-out", "22");
    Open(m_pDevice.get());
    Select("IO Data");
    Tick();
    EXPECT_LE(m_pPage->GetInputDump().GetDataLength(), 600);
    EXPECT_EQ(0, m_pPage->GetOutputDump().GetDataLength());
    // Too long for the driver's reply buffer, and too short for a status word: both refused.
    size_t nRefused = 0;
    for (const auto& message : m_output.m_messages)
        nRefused += message.first.find("Impossible to read data from the connection Exclusive Owner.") == 0;
    EXPECT_EQ(2u, nRefused);
}

TEST_F(CLiveDiagPageTest, DiagnosticModeOffAtStartAsksNothing)
{
    AddConnection("Exclusive Owner", 5);
    // Diagnostic mode is turned off before the page opens. Over two ticks the capture must then
    // show no CIP at all.
    SetDiagnosticMode(FALSE);
    Open(m_pDevice.get());
    auto pCap = Capture("off.pcapng");
    Tick();
    Tick();
    pCap->Stop();
    EXPECT_TRUE(Lines(pCap->Decode("-Y cip")).empty());
    EXPECT_EQ(BST_CHECKED, m_pPage->IsDlgButtonChecked(CPageDiag::IDC_REFRESH_500));
    // The refresh box keeps its checked state but is disabled while diagnostic mode is off.
    EXPECT_FALSE(m_pPage->GetDlgItem(CPageDiag::IDC_REFRESH_500)->IsWindowEnabled());
}

} // namespace
