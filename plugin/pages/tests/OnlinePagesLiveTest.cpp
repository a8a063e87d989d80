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
#include "user/EdsServices.h"
#include "user/UserParamConnection.h"
#include "user/UserParamNumericEIP.h"
#include "user/UserParamString.h"

#include "vantor/AppParamAddress.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"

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

std::vector<std::string> Lines(const std::string& strText)
{
    std::vector<std::string> vec;
    std::istringstream in(strText);
    for (std::string strLine; std::getline(in, strLine);)
        if (!strLine.empty())
            vec.push_back(strLine);
    return vec;
}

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

class CLivePagesTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        char szTemplate[] = "/tmp/tarvic-live-pages-XXXXXX";
        ASSERT_NE(nullptr, ::mkdtemp(szTemplate));
        m_strDir = szTemplate;
        m_previousServices = GetEdsServices();
        ST_EDS_SERVICES services = m_previousServices;
        services.pOutput = &m_output;
        SetEdsServices(services);
        ASSERT_TRUE(nethra::test::EnterIsolatedHost()) << "cannot make a network namespace (needs root)";
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        m_output.m_messages.clear(); // "Configuration online."
    }
    void TearDown() override
    {
        m_fnClose();
        m_host.DestroyWindow();
        GetDriverAccess().GoOffline();
        m_pLab.reset();
        SetEdsServices(m_previousServices);
        std::error_code ec;
        fs::remove_all(m_strDir, ec);
        CPagesTest::TearDown();
    }
    std::string Folder(const std::string& strName) const { return m_strDir + "/" + strName; }
    // A fresh peer host whose responder runs with the arguments.
    void StartPeer(const std::vector<std::string>& vecArgs)
    {
        m_pLab.reset();
        m_pLab = std::make_unique<CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
        ASSERT_TRUE(m_pLab->StartResponder(vecArgs));
    }
    std::unique_ptr<CCapture> Capture(const char* pszName)
    {
        auto pCap = std::make_unique<CCapture>("tvlab0", Folder(pszName), "port 44818");
        EXPECT_TRUE(pCap->Ok()) << "tshark cannot capture here";
        return pCap;
    }
    // A page created in a host dialog; the page is destroyed with the test.
    template <class T>
    void Host(T& page, UINT nIdd)
    {
        ST_DLG_TEMPLATE host;
        host.nID = 9975;
        host.dwStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;
        host.cx = 370;
        host.cy = 310;
        CDialogTemplates::Register(host);
        ASSERT_TRUE(m_host.Create(9975));
        ASSERT_TRUE(page.Create(nIdd, &m_host));
        m_fnClose = [&page] { page.DestroyWindow(); };
        m_host.ShowWindow(SW_SHOW);
        page.ShowWindow(SW_SHOW);
    }
    static void Click(CWnd& page, int nId) { page.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED)); }
    // Loads a shipped file's groups into the resources.
    static void LoadShipped(const char* pszFile, CAppResources* pResources)
    {
        const CString strOldPath = CAppToolsXML::GetPath();
        const CString strOldSchema = CAppToolsXML::GetSchemaPath();
        CAppToolsXML::SetPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
        CAppToolsXML::SetSchemaPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
        std::unique_ptr<CAppParamGroup> pLoaded(CAppStreamXML::Load(pszFile, pResources, "SYS_ROOT"));
        CAppToolsXML::SetPath(strOldPath);
        CAppToolsXML::SetSchemaPath(strOldSchema);
    }

    std::string m_strDir;
    ST_EDS_SERVICES m_previousServices;
    std::unique_ptr<CNetLab> m_pLab;
    CDialog m_host;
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
        if (GetEquipListLink()->GetResources() == nullptr)
            GetEquipListLink()->SetResources(new CAppResources());
        GetEquipListLink()->GetResources()->RemoveParam("SYS_CONST");
        LoadShipped("lib_tcp", GetEquipListLink()->GetResources());
        ASSERT_NE(nullptr, GetEquipListLink()->GetResources()->_GetAt("SYS_CONST\\MODULE_INFO"));
        // The responder's identity in the EDS.
        m_pDevice.reset(AddGroup(nullptr, "ETHERNETIP_EDS1", "EQUIPMENT_PROFILE_EIP", "Adapter"));
        AddText(m_pDevice.get(), "INF_FILE_NAME", "ADAPTER.EDS");
        PutAddress(m_pDevice.get(), "NET_IPADDR", {10, 77, 0, 2});
        m_pEds = AddGroup(m_pDevice.get(), "DEVICE");
        AddNumber(m_pEds, "VENDCODE", 47);
        AddNumber(m_pEds, "PRODTYPE", 12);
        AddNumber(m_pEds, "PRODCODE", 1001);
    }
    void TearDown() override
    {
        CLivePagesTest::TearDown();
        m_pPage.reset();
        GetEquipListLink()->GetResources()->RemoveParam("SYS_CONST");
    }
    void Open(CAppParam* pNode, CPageOnlineInfo::EN_KIND nKind)
    {
        m_pPage = std::make_unique<CPageOnlineInfo>(pNode, &m_resources, "Device Info tab");
        m_pPage->SetKind(nKind);
        Host(*m_pPage, CPageOnlineInfo::IDD);
        m_pPage->OnSetActive();
    }
    void Refresh() { Click(*m_pPage, CPageOnlineInfo::IDC_REFRESH); }
    std::string Value(const char* pszKey)
    {
        CAppParam* p = m_pPage->GetInfoGroup()->_GetAt(pszKey);
        if (p == nullptr)
            return "<missing>";
        if (p->GetFlags() & 0x4000)
            return "###";
        CString str;
        m_pPage->GetInfoGroup()->FindFmtValue(pszKey, str, &m_resources);
        return str.GetString();
    }
    std::string Bytes(const char* pszKey)
    {
        CByteArray arr;
        m_pPage->GetInfoGroup()->_GetAt(pszKey)->GetData(arr);
        std::string str;
        for (INT_PTR i = 0; i < arr.GetSize(); ++i)
            str += CheckedHex(arr[i]);
        return str;
    }
    static std::string CheckedHex(BYTE by)
    {
        char sz[3];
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
    StartPeer({"--identity-status", "0x0090", "--record", strRecord});
    Open(m_pDevice.get(), CPageOnlineInfo::EN_KIND_DEVICE);
    ASSERT_TRUE(m_pPage->GetDlgItem(CPageOnlineInfo::IDC_REFRESH)->IsWindowEnabled());
    auto pCap = Capture("identity.pcapng");
    Refresh();
    pCap->Stop();
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
    const std::vector<std::string> decoded = Lines(pCap->Decode(
        "-Y 'cip.id.vendor_id' -T fields -E separator=';' -e cip.id.vendor_id -e cip.id.device_type "
        "-e cip.id.product_code -e cip.id.major_rev -e cip.id.minor_rev -e cip.id.serial_number -e cip.id.product_name"));
    ASSERT_EQ(1u, decoded.size());
    const std::string strShown = Value("VENDOR") + "/" + Value("DEVICE_TYPE") + "/" + Value("PRODUCT_CODE") + "/" +
                                 Value("REVISION") + "/" + Value("SERIAL_NUMBER") + "/" + Value("PRODUCT_NAME");
    EXPECT_EQ("47/12/1001/V2.7/305419896/Tarvic Test Adapter", strShown);
    EXPECT_EQ("0x002f;0x000c;1001;2;7;0x12345678;Tarvic Test Adapter", decoded[0]);
    EXPECT_EQ("Vendor Specific: 9", Value("EXT_DEVICE_STATUS"));
    EXPECT_EQ("0", Value("OWNED"));
    EXPECT_TRUE(pCap->Decode("-Y '_ws.malformed'").empty());
    Shot(m_host.m_hWnd, "live-info-identity");

    // Another product code in the EDS: a box and the six numbers at level 1;
    // a generic EDS is not compared.
    m_pEds->SetValue("PRODCODE", 1002L);
    Refresh();
    EXPECT_EQ((std::vector<std::string>{
                  "The informations read from the device are different from the informations in the EDS."}),
              m_boxes);
    ASSERT_EQ(1u, m_output.m_messages.size());
    EXPECT_NE(std::string::npos, m_output.m_messages[0].first.find(
                                     "product code 1001, device type 12, vendor ID 47. Expected informations: "
                                     "product code 1002, device type 12, vendor ID 47."));
    EXPECT_EQ(1, m_output.m_messages[0].second);
    AddNumber(m_pEds, "243_Generic", 1);
    m_boxes.clear();
    Refresh();
    EXPECT_TRUE(m_boxes.empty());

    // Reset: the question, then 0x05 to the Identity instance, recorded by the device.
    pCap = Capture("reset.pcapng");
    m_nBoxAnswer = IDNO;
    Click(*m_pPage, CPageOnlineInfo::IDC_RESET);
    m_nBoxAnswer = IDYES;
    Click(*m_pPage, CPageOnlineInfo::IDC_RESET);
    pCap->Stop();
    EXPECT_EQ((std::vector<std::string>(2, "This action will reset the device. Do you want to continue?")),
              m_boxes);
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
    } cases[] = {{"with TTL", {}, "1"}, {"without TTL", {"--tcpip-no-ttl"}, "###"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        StartPeer(c.args);
        Open(m_pDevice.get(), CPageOnlineInfo::EN_KIND_DEVICE);
        Click(*m_pPage, CPageOnlineInfo::IDC_TCPIP);
        Refresh();
        EXPECT_TRUE(m_boxes.empty());
        EXPECT_EQ("DHCP Client Configuration Settable ", Value("TCPIP_CONF_CAPA"));
        EXPECT_EQ("10.77.0.2", Value("TCPIP_IPADDRESS"));
        EXPECT_EQ("255.255.255.0", Value("TCPIP_MASK"));
        EXPECT_EQ("lab.example", Value("TCPIP_DOMAIN"));
        EXPECT_EQ("adapter1", Value("TCPIP_HOST"));
        EXPECT_EQ("20f62401", Bytes("TCPIP_PATH"));
        EXPECT_EQ(c.strTtl, Value("TCPIP_TTL"));
        if (c.args.empty())
            Shot(m_host.m_hWnd, "live-info-tcpip");
        m_fnClose();
        m_host.DestroyWindow();
    }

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

TEST_F(CLiveInfoPageTest, TheModuleNeverShowsItsBufferRows)
{
    StartPeer({});
    auto* pRoot = new CAppParamGroup("Channel");
    pRoot->SetKey("SYS_ROOT");
    PutAddress(AddGroup(pRoot, "TCPIP"), "GEN_IPADDR", {10, 77, 0, 2});
    GetUserConfigLink()->SetConfigRoot(pRoot);
    std::unique_ptr<CAppParamGroup> pChannel(AddGroup(nullptr, "CHANNEL", "CHANNEL_EIP"));
    Open(pChannel.get(), CPageOnlineInfo::EN_KIND_MODULE);
    Click(*m_pPage, CPageOnlineInfo::IDC_MANAGER);
    Refresh();
    GetUserConfigLink()->SetConfigRoot(new CAppParamGroup("Channel"));
    EXPECT_EQ("11", Value("OPEN_REQUESTS"));
    for (int i = 0; i < m_pPage->GetList().GetItemCount(); ++i) {
        const std::string strKey = m_pPage->GetList().GetRowParam(i)->GetKey().GetString();
        EXPECT_TRUE(strKey != "CPU_UTILIZATION" && strKey != "MAX_BUFFER_SIZE" && strKey != "BUFSIZE_REMAINING")
            << strKey;
    }
}

TEST_F(CLiveInfoPageTest, ModulesOfAChassisAreReadAndResetThroughTheDevice)
{
    const std::string strRecord = Folder("record.txt");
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
    EXPECT_EQ("reset slot 3 20012401\n", ReadFile(strRecord));
    EXPECT_EQ((std::vector<std::string>{"20062401,20012401,0103", "20062401,20012401,0103"}),
              Lines(pCap->Decode("-Y 'cip.service == 0x52' -T fields -e cip.epath")));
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
    EXPECT_EQ((std::vector<std::string>{"207d24033006", "207d24033007"}),
              Lines(pCap->Decode("-Y 'cip.service == 0x0e' -T fields -e cip.epath")));
    // Status 3 is none of the known ones.
    pModule->SetValue("INDEX_SLOT", 4L);
    Refresh();
    EXPECT_EQ("65535", Value("MODULE_FLEX_STATUS"));
    EXPECT_EQ("1", Value("MODULE_FLEX_MATCH"));
}

} // namespace
