// The online information page over a fake driver, with the shipped groups:
// identity decoding and comparison, TCP/IP and Ethernet Link values, the rows
// kind 0 hides, and a failing handler that leaves the page in place.
#include "PagesTestSupport.h"
#include "UiTestSupport.h"

#include "pages/PageOnlineInfo.h"

#include "common/BaseLnkConfig.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "edscore/EdsServices.h"

#include "vantor/AppParamAddress.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"

#include "platform/Resource.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"

#include <QWidget>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Each field sits at a fixed offset in the reply: vendor at 0, device type at 2, product code at
// 4, revisions at 6 and 7, status at 8, serial at 10 (little-endian, so 78 56 34 12 reads as
// 0x12345678) and the name length byte at 14. The name starts at 15, so the announced length of 40
// is capped by both the 32-character field and the bytes actually present.
TEST(IdentityReplyTest, FieldsAreReadOnlyInsideTheReply)
{
    BYTE reply[60] = {0x01, 0x00, 0x0C, 0x00, 0x6C, 0x00, 2, 5, 0x90, 0x00, 0x78, 0x56, 0x34, 0x12, 40};
    // The name bytes are filled with cycling letters and contain no zero, so strlen on the decoded
    // name counts exactly how many bytes were copied.
    for (int i = 15; i < 60; ++i)
        reply[i] = static_cast<BYTE>('A' + (i - 15) % 26);
    // One decode case: the reply length passed in, the expected result and the expected name
    // length.
    struct ST_CASE {
        const char* pszName;
        int nLength;
        BOOL bOk;
        int nName;
    };
    // With 60 bytes the name is cut to 32. With 20 bytes only offsets 15 to 19 remain, giving 5.
    // With 14 bytes the length byte itself is absent, so decoding fails and nothing is filled in.
    const ST_CASE cases[] = {
        {"name longer than 32 is cut", 60, TRUE, 32},
        {"name past the end of the reply", 20, TRUE, 5},
        {"no name byte", 14, FALSE, 0},
        {"empty", 0, FALSE, 0},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        ST_DIAG_IDENTITY st{};
        EXPECT_EQ(c.bOk, DecodeIdentityReply(reply, c.nLength, st));
        EXPECT_EQ(c.nName, static_cast<int>(st.byNameLength));
        // The name must also be terminated right after the copied bytes; otherwise strlen would
        // not match byNameLength.
        EXPECT_EQ(static_cast<size_t>(c.nName), std::strlen(st.szProductName));
        // The numeric fields are checked only on success. On failure the zero-initialised record
        // is left as it was.
        if (c.bOk) {
            EXPECT_EQ(0x006C, static_cast<int>(st.wProductCode));
            EXPECT_EQ(0x12345678u, static_cast<unsigned>(st.dwSerialNumber));
            EXPECT_EQ(0x0090, static_cast<int>(st.wStatus));
        }
    }
    // A capability of 0x14 gives text with a trailing space, and zero gives an empty string.
    EXPECT_STREQ("DHCP Client Configuration Settable ", TcpIpCapabilityText(0x14).GetString());
    EXPECT_STREQ("", TcpIpCapabilityText(0).GetString());
}

// A driver that answers from fields the test sets. GetIdentity records the address it was asked
// for. With bFail it returns 0 with status 16 and leaves the record untouched; otherwise it copies
// identity. TCP/IP copies tcpip. The connection manager and Ethernet Link replies are fixed.
class CFakeInfoDriver : public CInfoPageDriver
{
public:
    DWORD GetIdentity(DWORD dwAdrIP, ST_DIAG_IDENTITY* p, WORD*, DWORD* pdwStatus) override
    {
        dwAddress = dwAdrIP;
        if (bFail) {
            *pdwStatus = 16;
            return 0;
        }
        *p = identity;
        return 1;
    }
    DWORD GetConnectionManager(DWORD, ST_DIAG_CONNECTION_MANAGER* p, WORD*, DWORD*) override
    {
        *p = ST_DIAG_CONNECTION_MANAGER{};
        // Fixed manager values, so the manager rows always have something to show.
        p->wOpenRequests = 12;
        p->wCpuUtilization = 50;
        return 1;
    }
    DWORD GetTcpIp(DWORD, ST_DIAG_TCP_IP* p, WORD*, DWORD*) override
    {
        *p = tcpip;
        return 1;
    }
    DWORD GetEthernetLink(DWORD, ST_DIAG_ETHERNET_LINK* p, WORD*, DWORD*) override
    {
        *p = ST_DIAG_ETHERNET_LINK{};
        p->dwInterfaceSpeed = 100;
        p->dwInterfaceFlags = 0x0F; // link, full duplex, negotiation 3
        // The third byte, 0x8C, is the one the Ethernet test reads back to check that the address
        // keeps its byte order.
        const BYTE mac[6] = {0x00, 0x0E, 0x8C, 0x01, 0x02, 0x03};
        std::memcpy(p->abyPhysicalAddress, mac, 6);
        return 1;
    }

    // Set by SetUp to match the EDS numbers, then changed by tests to force mismatches or new
    // status states.
    ST_DIAG_IDENTITY identity{};
    // Filled by the TCP/IP test before it clicks Refresh.
    ST_DIAG_TCP_IP tcpip{};
    BOOL bFail = FALSE;
    // The last address passed to GetIdentity, so a test can check how the device's IP was
    // converted.
    DWORD dwAddress = 0;
};

class CPageOnlineInfoTest : public CPagesTest
{
protected:
    // Installs the fake driver and routes output messages into m_output so tests can inspect them.
    // TearDown restores both.
    void SetUp() override
    {
        CPagesTest::SetUp();
        SetInfoPageDriver(&m_driver);
        m_previousServices = GetEdsServices();
        ST_EDS_SERVICES services = m_previousServices;
        services.pOutput = &m_output;
        SetEdsServices(services);
        SetExpertMode(TRUE);

        // The library window owns its resources.
        if (GetEquipListLink()->GetResources() == nullptr)
            GetEquipListLink()->SetResources(new CAppResources());
        CAppResources* pLibrary = GetEquipListLink()->GetResources();
        // The XML paths are global, so they are saved, pointed at the source data to load lib_tcp,
        // and restored afterwards. Without the restore, later tests would load from the wrong
        // folder.
        const CString strOldPath = CAppToolsXML::GetPath();
        const CString strOldSchema = CAppToolsXML::GetSchemaPath();
        CAppToolsXML::SetPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
        CAppToolsXML::SetSchemaPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
        // SYS_CONST is removed before loading so each test gets a freshly loaded copy. TearDown
        // removes it again.
        pLibrary->RemoveParam("SYS_CONST");
        std::unique_ptr<CAppParamGroup> pLoaded(CAppStreamXML::Load("lib_tcp", pLibrary, "SYS_ROOT"));
        CAppToolsXML::SetPath(strOldPath);
        CAppToolsXML::SetSchemaPath(strOldSchema);
        // MODULE_INFO comes from lib_tcp. Without it the page has no rows to show, so the test
        // stops here.
        ASSERT_NE(nullptr, pLibrary->_GetAt("SYS_CONST\\MODULE_INFO"));

        // Vendor 1, type 12 and product 108 equal VENDCODE, PRODTYPE and PRODCODE below, so the
        // first refresh finds no difference and shows no box.
        m_driver.identity.wVendorID = 1;
        m_driver.identity.wDeviceType = 12;
        m_driver.identity.wProductCode = 108;
        m_driver.identity.byMajorRevision = 2;
        m_driver.identity.byMinorRevision = 5;
        // 0x0090 has 9 in bits 4 to 7, which the identity test expects as the extended status
        // "Vendor Specific: 9".
        m_driver.identity.wStatus = 0x0090;
        m_driver.identity.byNameLength = 8;
        std::memcpy(m_driver.identity.szProductName, "Adapter1", 8);

        m_pDevice.reset(AddGroup(nullptr, "ETHERNETIP_EDS1", "EQUIPMENT_PROFILE_EIP", "Adapter"));
        AddText(m_pDevice.get(), "INF_FILE_NAME", "ADAPTER.EDS");
        auto* pAddress = new CAppParamAddress("NET_IPADDR");
        const BYTE abyIp[] = {10, 0, 0, 2};
        pAddress->SetData(abyIp, 4);
        m_pDevice->SetAt("NET_IPADDR", pAddress);
        CAppParamGroup* pEds = AddGroup(m_pDevice.get(), "DEVICE");
        AddNumber(pEds, "VENDCODE", 1);
        AddNumber(pEds, "PRODTYPE", 12);
        AddNumber(pEds, "PRODCODE", 108);
    }
    void TearDown() override
    {
        // The page is a child of the host, so it is destroyed first, before the host window is
        // destroyed.
        if (m_pPage)
            m_pPage->DestroyWindow();
        m_pPage.reset();
        if (m_host.m_hWnd != nullptr)
            m_host.DestroyWindow();
        GetEquipListLink()->GetResources()->RemoveParam("SYS_CONST");
        SetEdsServices(m_previousServices);
        SetInfoPageDriver(nullptr);
        CPagesTest::TearDown();
    }
    // Registers an in-memory template for the host dialog, then creates the page as its child.
    // SetKind comes before Create so the page is built for that kind.
    void Open(CAppParam* pNode, CPageOnlineInfo::EN_KIND nKind)
    {
        ST_DLG_TEMPLATE host;
        host.nID = 9971;
        host.dwStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;
        host.cx = 370;
        host.cy = 310;
        CDialogTemplates::Register(AfxGetThisInstance(), host);
        ASSERT_TRUE(m_host.Create(9971));
        m_pPage = std::make_unique<CPageOnlineInfo>(pNode, &m_resources, "Device Info tab");
        m_pPage->SetKind(nKind);
        ASSERT_TRUE(m_pPage->Create(CPageOnlineInfo::IDD, &m_host));
        m_host.ShowWindow(SW_SHOW);
        m_pPage->ShowWindow(SW_SHOW);
    }
    // Sends the same WM_COMMAND a button click would, so the page's own handler runs.
    void Click(int nId) { m_pPage->SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED)); }
    // The value of the key as shown; one not read shows empty in the list.
    std::string Value(const char* pszKey)
    {
        CAppParam* p = m_pPage->GetInfoGroup()->_GetAt(pszKey);
        if (p == nullptr)
            return "<missing>";
        // Rows with flag 0x4000 are read back from the list's text, and all other rows are
        // formatted from the group.
        if (p->GetFlags() & 0x4000)
            return ShownValue(m_pPage->GetList(), pszKey);
        CString str;
        m_pPage->GetInfoGroup()->FindFmtValue(pszKey, str, &m_resources);
        return str.GetString();
    }
    std::string Description(const char* pszKey) { return ShownDescription(m_pPage->GetList(), pszKey); }

    CFakeInfoDriver m_driver;
    ST_EDS_SERVICES m_previousServices;
    std::unique_ptr<CAppParamGroup> m_pDevice;
    CDialog m_host;
    std::unique_ptr<CPageOnlineInfo> m_pPage;
};

TEST_F(CPageOnlineInfoTest, IdentityIsShownAndComparedWithTheEds)
{
    Open(m_pDevice.get(), CPageOnlineInfo::EN_KIND_DEVICE);
    // Nothing read yet: no value of the shipped group is shown as the device's.
    EXPECT_EQ("", Value("VENDOR"));
    EXPECT_EQ("Not read from the device yet.", Description("VENDOR"));
    Click(CPageOnlineInfo::IDC_REFRESH);
    // The refresh asks the driver for the device's address taken from NET_IPADDR.
    EXPECT_EQ(0x0A000002u, m_driver.dwAddress);
    EXPECT_EQ("1", Value("VENDOR"));
    EXPECT_EQ("108", Value("PRODUCT_CODE"));
    EXPECT_EQ("V2.5", Value("REVISION"));
    EXPECT_EQ("Adapter1", Value("PRODUCT_NAME"));
    EXPECT_EQ("Vendor Specific: 9", Value("EXT_DEVICE_STATUS"));
    EXPECT_EQ("0", Value("OWNED"));
    // All three numbers match the EDS, so no message box appears.
    EXPECT_TRUE(m_boxes.empty());
    Shot(m_host.m_hWnd, "info-identity");

    // Another product code: a box and the six numbers at level 1.
    m_driver.identity.wProductCode = 109;
    Click(CPageOnlineInfo::IDC_REFRESH);
    EXPECT_EQ((std::vector<std::string>{
                  "The informations read from the device are different from the informations in the EDS."}),
              m_boxes);
    ASSERT_EQ(1u, m_output.m_messages.size());
    EXPECT_NE(std::string::npos,
              m_output.m_messages[0].first.find("product code 109, device type 12, vendor ID 1. Expected informations: "
                                                "product code 108, device type 12, vendor ID 1."));
    EXPECT_EQ(1, m_output.m_messages[0].second);

    // A failed read: every value row empty, the driver's status in a box and as the rows' reason.
    m_driver.bFail = TRUE;
    m_boxes.clear();
    Click(CPageOnlineInfo::IDC_REFRESH);
    EXPECT_EQ("", Value("VENDOR"));
    ASSERT_EQ(1u, m_boxes.size());
    EXPECT_NE(std::string::npos, m_boxes[0].find("function status 16."));
    EXPECT_EQ(0u, Description("PRODUCT_NAME").find("Not read: "));
    EXPECT_GT(Description("PRODUCT_NAME").size(), std::string("Not read: ").size());
}

TEST_F(CPageOnlineInfoTest, TcpIpAndEthernetLinkValues)
{
    Open(m_pDevice.get(), CPageOnlineInfo::EN_KIND_DEVICE);
    ST_DIAG_TCP_IP& t = m_driver.tcpip;
    t.dwConfigCapability = 0x14;
    t.dwConfigControl = 0x02;
    // 30 also goes past the 12 bytes the stored path ends up with.
    t.wPhysLinkPathSize = 30; // more than the record holds
    t.dwIpAddress = 0x0A000002;
    t.dwNetworkMask = 0xFFFFFF00;
    t.wDomainNameLength = 11;
    std::memcpy(t.szDomainName, "lab.example", 11);
    t.wHostNameLength = 8;
    std::memcpy(t.szHostName, "adapter1", 8);
    Click(CPageOnlineInfo::IDC_TCPIP);
    // Clicking the TCP/IP button selects object 2 before the refresh reads it.
    EXPECT_EQ(2, m_pPage->GetObject());
    Click(CPageOnlineInfo::IDC_REFRESH);
    EXPECT_EQ("DHCP Client Configuration Settable ", Value("TCPIP_CONF_CAPA"));
    EXPECT_EQ("2", Value("TCPIP_CONF_CONTROL"));
    EXPECT_EQ("10.0.0.2", Value("TCPIP_IPADDRESS"));
    EXPECT_EQ("255.255.255.0", Value("TCPIP_MASK"));
    EXPECT_EQ("lab.example", Value("TCPIP_DOMAIN"));
    EXPECT_EQ("adapter1", Value("TCPIP_HOST"));
    // What the reply did not hold is not read, and says so.
    EXPECT_EQ("", Value("TCPIP_TTL"));
    EXPECT_EQ("", Value("TCPIP_MCAST_NUM"));
    EXPECT_NE(std::string::npos, Description("TCPIP_TTL").find("Not read: the device did not give this value."));
    CByteArray path;
    m_pPage->GetInfoGroup()->_GetAt("TCPIP_PATH")->GetData(path);
    // The physical link path is kept to 12 bytes even though 30 was announced.
    EXPECT_EQ(12, path.GetSize());
    Shot(m_host.m_hWnd, "info-tcpip");

    // A control value of 3 to 7 is not written.
    t.dwConfigControl = 0x05;
    Click(CPageOnlineInfo::IDC_REFRESH);
    // After a refused control value the row shows empty rather than the old 2.
    EXPECT_EQ("", Value("TCPIP_CONF_CONTROL"));

    Click(CPageOnlineInfo::IDC_ETHERNET);
    Click(CPageOnlineInfo::IDC_REFRESH);
    EXPECT_EQ("100", Value("ETH_SPEED"));
    // With flags 0x0F, link status and duplex both read 1 and negotiation reads 3.
    EXPECT_EQ("1", Value("ETH_FLAGS_STATUS"));
    EXPECT_EQ("1", Value("ETH_FLAGS_DUPLEX"));
    EXPECT_EQ("3", Value("ETH_FLAGS_NEGO"));
    CByteArray mac;
    m_pPage->GetInfoGroup()->_GetAt("ETH_ADDRESS")->GetData(mac);
    ASSERT_EQ(6, mac.GetSize());
    // The MAC is stored as six raw bytes in reply order.
    EXPECT_EQ(0x8C, mac[2]);
}

// The module's button texts are the longest of the page: every text shows whole, in both languages, for
// the module and for a device, on each object once read (the list's names, values and heads included).
TEST_F(CPageOnlineInfoTest, TheModulesTextsShowWhole)
{
    // The page is measured twice per language: as a module of a plain channel and as a device. Any
    // text clipped in its control is reported by CutTexts.
    std::unique_ptr<CAppParamGroup> pChannel(AddGroup(nullptr, "CHANNEL", "CHANNEL_EIP"));
    for (EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        SCOPED_TRACE(enLanguage == LANGUAGE_FRENCH ? "French" : "English");
        const EN_LANGUAGE enPrevious = GetResourceLanguage();
        SetResourceLanguage(enLanguage);
        // The template is built from the current language's resources, so it is removed before
        // opening and again after, to be rebuilt in the next language.
        CDialogTemplates::Remove(AfxGetThisInstance(), CPageOnlineInfo::IDD); // made again in the language
        // The identity's extended status in each of its states: its longest value beside the longest name.
        const auto measureStates = [this] {
            Click(CPageOnlineInfo::IDC_IDENTITY);
            for (int nState = 0; nState <= 8; ++nState) {
                m_driver.identity.wStatus = static_cast<WORD>(nState << 4);
                Click(CPageOnlineInfo::IDC_REFRESH);
                EXPECT_EQ(std::vector<std::string>{}, CutTexts(m_pPage->GetSafeHwnd())) << "state " << nState;
            }
        };
        Open(pChannel.get(), CPageOnlineInfo::EN_KIND_MODULE);
        EXPECT_EQ(std::vector<std::string>{}, CutTexts(m_pPage->GetSafeHwnd()));
        measureStates();
        Shot(m_host.m_hWnd, enLanguage == LANGUAGE_FRENCH ? "info-module-fr" : "info-module");
        // Each window is torn down before the next Open, because Open creates the host again.
        m_pPage->DestroyWindow();
        m_pPage.reset();
        m_host.DestroyWindow();
        Open(m_pDevice.get(), CPageOnlineInfo::EN_KIND_DEVICE);
        measureStates();
        for (int nObject : {CPageOnlineInfo::IDC_IDENTITY, CPageOnlineInfo::IDC_TCPIP, CPageOnlineInfo::IDC_ETHERNET}) {
            Click(nObject);
            Click(CPageOnlineInfo::IDC_REFRESH);
            EXPECT_EQ(std::vector<std::string>{}, CutTexts(m_pPage->GetSafeHwnd())) << nObject;
        }
        Shot(m_host.m_hWnd, enLanguage == LANGUAGE_FRENCH ? "info-device-fr" : "info-device");
        m_pPage->DestroyWindow();
        m_pPage.reset();
        m_host.DestroyWindow();
        // The language is restored inside the loop, so a failure in one pass does not carry French
        // into later tests.
        SetResourceLanguage(enPrevious);
        CDialogTemplates::Remove(AfxGetThisInstance(), CPageOnlineInfo::IDD);
    }
}

TEST_F(CPageOnlineInfoTest, ModuleKindHidesThreeManagerRowsAndAFailingHandlerIsReported)
{
    std::unique_ptr<CAppParamGroup> pChannel(AddGroup(nullptr, "CHANNEL", "CHANNEL_EIP"));
    Open(pChannel.get(), CPageOnlineInfo::EN_KIND_MODULE);
    // Kind 0 (module) hides three manager rows with flag 0x0001, while OPEN_REQUESTS stays
    // visible.
    Click(CPageOnlineInfo::IDC_MANAGER);
    for (const char* pszKey : {"CPU_UTILIZATION", "MAX_BUFFER_SIZE", "BUFSIZE_REMAINING"})
        EXPECT_TRUE(m_pPage->GetInfoGroup()->_GetAt(pszKey)->GetFlags() & 0x0001) << pszKey;
    EXPECT_FALSE(m_pPage->GetInfoGroup()->_GetAt("OPEN_REQUESTS")->GetFlags() & 0x0001);
    // Hidden rows must also be absent from the list control, not just flagged.
    for (int i = 0; i < m_pPage->GetList().GetItemCount(); ++i)
        EXPECT_NE("CPU_UTILIZATION", std::string(m_pPage->GetList().GetRowParam(i)->GetKey()));
    m_pPage->DestroyWindow();
    m_pPage.reset();
    m_host.DestroyWindow();

    // A module of a chassis whose device has no address: the handler's
    // failure goes to the output at level 0 and the page stays.
    CAppParamGroup* pRack = AddGroup(m_pDevice.get(), "GRP_CHASSISMODULE");
    CAppParamGroup* pModule = AddGroup(pRack, "GRP_MODULE_1", "GRP_MODULE", "Module");
    m_pDevice->RemoveParam("NET_IPADDR");
    Open(pModule, CPageOnlineInfo::EN_KIND_MODULE_IN_CHASSIS);
    m_output.m_messages.clear();
    Click(CPageOnlineInfo::IDC_REFRESH);
    ASSERT_FALSE(m_output.m_messages.empty());
    EXPECT_NE(std::string::npos, m_output.m_messages.back().first.find("Bad pointer"));
    EXPECT_EQ(0, m_output.m_messages.back().second);
    EXPECT_TRUE(m_pPage->IsWindowVisible());
}

} // namespace
