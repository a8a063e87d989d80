// The module's TCP/IP, DHCP and SNMP windows and the EDS numeric and path
// windows on real sheets, over the installed channel description: its module
// group, its profiles and the rules they name.
#include "InstalledData.h"
#include "PagesTestSupport.h"

#include "pages/NextPrevSheet.h"
#include "pages/NodeSheets.h"
#include "pages/PageEDSInfo.h"
#include "pages/UserLinks.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamPath.h"
#include "user/UserRules.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppCtrlEditNumeric.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppPage.h"
#include "vantor/AppSheet.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"

#include <QApplication>
#include <QImage>
#include <QTabBar>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// Replaces any parameter of that key with a four-part address with "." as separator, holding the
// given bytes even when there are fewer than four. The address is returned so that callers can
// change its flags.
CAppParamAddress* PutAddress(CAppParamGroup* pGroup, const char* pszKey, std::initializer_list<BYTE> bytes)
{
    pGroup->RemoveParam(pszKey);
    auto* pAddress = new CAppParamAddress(pszKey);
    pAddress->SetKey(pszKey);
    pAddress->SetPartNumber(4);
    pAddress->SetSeparator(".");
    pAddress->SetData(bytes.begin(), static_cast<int>(bytes.size()));
    pGroup->SetAt(pszKey, pAddress);
    return pAddress;
}

// Sets the parameter's data through a CByteArray built from the list.
void SetBytes(CAppParam* pParam, std::initializer_list<BYTE> bytes)
{
    CByteArray arr;
    for (BYTE b : bytes)
        arr.Add(b);
    pParam->SetData(arr);
}

std::vector<BYTE> Bytes(CAppParam* pParam)
{
    CByteArray arr;
    pParam->GetData(arr);
    return std::vector<BYTE>(arr.GetData(), arr.GetData() + arr.GetSize());
}

// Runs the sheet modally; fnInside runs in its loop and ends it.
INT_PTR RunSheet(CAppSheet& sheet, const std::function<void()>& fnInside)
{
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        fnInside();
        if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
            sheet.CDialog::EndDialog(IDCANCEL);
    });
    timer.start(0);
    return sheet.DoModal();
}

// Opens the node's sheet through its resources, as the Properties command does; fnInside runs in its loop.
UINT RunProperties(CAppResources& resources, CAppParam* pParam, CAppSheet& sheet, const std::function<void()>& fnInside)
{
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, fnInside);
    timer.start(0);
    return resources.OnProperties(pParam, &sheet);
}

class CUserLinksTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        // The link and rule classes are registered before any sheet opens, so the sheets the tests
        // open can create them by name.
        RegisterUserLinkClasses();
        RegisterUserRuleClasses();
        m_pLink = GetUserConfigLink();
        // Saved so that TearDown restores it, because an accepted TCP/IP page sets the module's
        // address.
        GetModuleIpAddress(m_abyModuleAddress);
        // The installed channel: its module group (192.168.1.10/24, static) and the channel window's profiles.
        m_pRoot = LoadInstalledDescription("conf_tcp", &m_resources).release();
        ASSERT_NE(m_pRoot, nullptr);
        m_pLink->SetConfigRoot(m_pRoot);
        // Null when the root has no TCPIP entry, which the ASSERT then reports.
        m_pTcp = m_pRoot->_GetAt("TCPIP") != nullptr ? m_pRoot->_GetAt("TCPIP")->GetGroup() : nullptr;
        ASSERT_NE(m_pTcp, nullptr);
        // The channel window's display options, which its page rules read.
        std::unique_ptr<CAppParamGroup> pOptions = LoadInstalledDescription("DisplayOption", &m_resources);
        ASSERT_NE(pOptions, nullptr);
        SetDisplayOptions(pOptions.release());
        // Every message box goes to this handler. It records the text and type in m_typed and
        // answers IDOK, so no box blocks a test. The previous handler is kept for TearDown.
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT nType) {
            m_typed.emplace_back(strText.GetString(), nType);
            return IDOK;
        });
    }
    void TearDown() override
    {
        // Undoes SetUp: the handler goes back, the links are destroyed, the configuration link is
        // reset and the module's address is restored.
        SetMessageBoxHandler(m_previousBox);
        m_links.clear();
        m_pLink->Reset();
        SetModuleIpAddress(m_abyModuleAddress);
        CPagesTest::TearDown();
    }
    // The module's page entry SYS_LINK_<n> as installed.
    CAppParamGroup* ModulePage(UINT nLink)
    {
        // For nLink 1 the key is TCPIP_NODE\SYS_LINK_1. The result is null when that entry does
        // not exist.
        CAppParam* pEntry = m_resources._GetAt(CString("TCPIP_NODE\\SYS_LINK_") + std::to_string(nLink).c_str());
        return pEntry != nullptr ? pEntry->GetGroup() : nullptr;
    }
    template <class T>
    T* MakeLink(CAppSheet& sheet, CAppParam* pParam, UINT nIndex = 0, CAppParamGroup* pProfile = nullptr)
    {
        // Index, parameter, profile, resources and sheet are all set before OnUserCreate. Without
        // a profile, the one of "CAppLnkSheet" is used.
        auto pLink = std::make_unique<T>();
        pLink->SetLinkIndex(nIndex);
        pLink->SetUserParam(pParam);
        pLink->SetProfile(pProfile != nullptr ? pProfile : ProfileOf("CAppLnkSheet"));
        pLink->SetResources(&m_resources);
        pLink->SetSheet(&sheet);
        pLink->OnUserCreate();
        T* p = pLink.get();
        // The fixture owns the link through m_links, so the link outlives the sheet's run. Tests
        // clear m_links before building the next sheet.
        m_links.push_back(std::move(pLink));
        return p;
    }
    template <class TCtrl>
    static TCtrl* Ctrl(CAppLnkWnd* pLink, UINT nID)
    {
        // Starts null, so the result is null if GetCtrl finds no control of that id and type.
        TCtrl* pCtrl = nullptr;
        pLink->GetCtrl(nID, pCtrl);
        return pCtrl;
    }
    static std::vector<std::string> Keys(CAppLnkWnd* pLink)
    {
        // Control 13605 taken as the link's list. The keys come out in row order, and tests
        // compare that order.
        auto* pList = Ctrl<CAppCtrlList>(pLink, 13605);
        std::vector<std::string> keys;
        for (int i = 0; i < pList->GetCount(); ++i)
            keys.emplace_back(pLink->GetParam(pList, i)->GetKey().GetString());
        return keys;
    }
    // A copy of the installed device template's parameter of that key put into the device; null when the
    // template lacks it.
    CAppParam* PutInstalled(CAppParamGroup* pDevice, const char* pszKey)
    {
        // The device library loads only once, on first use, into m_library under the key LIB_TCP.
        // If loading fails, m_pLibrary stays null and the next call tries again.
        if (m_pLibrary == nullptr) {
            m_library.SetKey("LIB_TCP");
            m_library.Init();
            m_pLibrary = LoadInstalledDescription("lib_tcp", &m_library);
        }
        CAppParam* pFound = m_pLibrary != nullptr ? m_pLibrary->_GetAt(CString("ETHERNETIP_EDS\\") + pszKey) : nullptr;
        // A template without the key marks the test failed but returns null, so callers can go on.
        EXPECT_NE(pFound, nullptr) << pszKey;
        if (pFound == nullptr)
            return nullptr;
        pDevice->RemoveParam(pszKey);
        // CopyParamTree gives the device its own copy, so edits never reach the library's
        // template.
        return pDevice->SetAt(pszKey, CopyParamTree(pFound));
    }
    // A device as the DHCP list reads it, its DHCP switch and type (with their texts) as the installed
    // device template has them.
    CAppParamGroup* AddDevice(const char* pszKey, long nNumber, std::initializer_list<BYTE> address, long nEnable,
                              long nType, long nState = 1, const char* pszAlias = "EQUIPMENT_PROFILE_EIP")
    {
        // Holds the device's state, number, address, DHCP switch and type, MAC text, host name and
        // AUTOLINK 1. The address and host get flag 0x2, which the DHCP test later sees cleared.
        CAppParamGroup* pDevice = AddGroup(m_pRoot, pszKey, pszAlias);
        AddNumber(pDevice, "EQUIPMENT STATE", nState);
        AddNumber(pDevice, "KESTRANE NUMBER", nNumber);
        PutAddress(pDevice, "NET_IPADDR", address)->ModifyFlags(0, 0x2);
        // The value is set only when the installed parameter was copied, since a null from
        // PutInstalled leaves nothing to set.
        for (auto [pszChoice, nValue] : {std::pair{"NET_ENABLE_DHCP", nEnable}, std::pair{"NET_DHCP_TYPE", nType}})
            if (PutInstalled(pDevice, pszChoice))
                EXPECT_TRUE(pDevice->SetValue(pszChoice, static_cast<ULONG>(nValue))) << pszChoice;
        AddText(pDevice, "NET_MAC_ADDRESS", "00-80-F4-01-02-03");
        AddText(pDevice, "NET_HOST", "drive_1")->ModifyFlags(0, 0x2);
        AddNumber(pDevice, "AUTOLINK", 1);
        return pDevice;
    }

    // The installed device library's description, loaded by the first device.
    CAppResources m_library;
    std::unique_ptr<CAppParamGroup> m_pLibrary;
    CBaseLnkConfig* m_pLink = nullptr;
    CAppParamGroup* m_pRoot = nullptr;
    CAppParamGroup* m_pTcp = nullptr;
    std::vector<std::unique_ptr<CAppLnkWnd>> m_links;
    std::vector<std::pair<std::string, UINT>> m_typed;
    MessageBoxHandler m_previousBox;
    BYTE m_abyModuleAddress[4] = {};
};

// The exact texts the message handler records, compared in the TCP/IP tests.
const char* const kLoopback = "The IP address cannot be a loopback address (127.0.0.0 to 127.255.255.255).";
const char* const kFirstByte = "The IP address is not correct. First byte of this address should be between 1 and 223.";

// --- TCP/IP ---

TEST_F(CUserLinksTest, TitlesGiveTheWindows)
{
    const struct
    {
        const char* pszAlias;
        const char* pszClass;
    } cases[] = {{"Big_Group", "CUserLnkTCPIPProperties"}, {"DHCP List", "CUserLnkDHCPList"},
        {"SNMP", "CUserLnkSNMP"}, {"NumEIP", "CUserLnkParamNumEIP"}, {"ARRAYPARAMPATH", "CUserLnkParamPath"}};
    // Each alias is looked up under the "Link " prefix. CompareNoCase makes the check ignore case.
    for (const auto& c : cases)
        EXPECT_EQ(CAppDynamic::GetClassByAlias(c.pszAlias, "Link ").CompareNoCase(c.pszClass), 0) << c.pszAlias;
    // The installed module node's sheet: its address, the devices its DHCP server serves, its SNMP agent.
    CAppSheet sheet;
    std::vector<std::string> titles;
    std::vector<std::string> classes;
    // Inside the modal loop the page names and link classes are collected, and the first page's
    // mode combo (11111) must show item 0. The OK then ends the sheet with result 1.
    const UINT nResult = RunProperties(m_resources, m_pTcp, sheet, [&] {
        for (int i = 0; i < sheet.GetPageCount(); ++i) {
            titles.emplace_back(sheet.GetAppPage(i)->GetName().GetString());
            classes.emplace_back(sheet.GetAppPage(i)->GetLink()->GetRuntimeClass()->m_lpszClassName);
        }
        // The dynamic_cast gives null when item 11111 is not a combo box, and the ASSERT stops
        // there.
        auto* pCombo = dynamic_cast<CComboBox*>(sheet.GetAppPage(0)->GetDlgItem(11111));
        ASSERT_NE(pCombo, nullptr);
        EXPECT_EQ(pCombo->GetCurSel(), 0);
        Shot(sheet.m_hWnd, "module-sheet");
        sheet.OnClickOK();
    });
    EXPECT_EQ(nResult, 1u);
    EXPECT_EQ(titles, (std::vector<std::string>{"TCP/IP", "DHCP", "SNMP"}));
    EXPECT_EQ(classes, (std::vector<std::string>{"CUserLnkTCPIPProperties", "CUserLnkDHCPList", "CUserLnkSNMP"}));
}

// The installed profiles attach each check rule where its values are entered, and each EDS parameter
// kind opens its own window: a parameter made as its builder makes it (the alias is the builder's).
TEST_F(CUserLinksTest, InstalledProfilesNameTheChecksAndWindows)
{
    // A library of its own, separate from the fixture's lazily loaded one.
    CAppResources library;
    library.SetKey("LIB_TCP");
    library.Init();
    std::unique_ptr<CAppParamGroup> pLibrary = LoadInstalledDescription("lib_tcp", &library);
    ASSERT_NE(pLibrary, nullptr);
    CAppParam* pDevice = pLibrary->_GetAt("ETHERNETIP_EDS");
    ASSERT_NE(pDevice, nullptr);
    CAppParam* pPort = m_resources._GetAt("SYS_CONST\\ONLINE_ADDRESS");
    ASSERT_NE(pPort, nullptr);
    // Sets the alias and returns the same parameter, so it can be used inside the table below.
    auto withAlias = [](CAppParam* pParam, const char* pszAlias) {
        pParam->SetAlias(pszAlias);
        return pParam;
    };
    // These two belong to no group, so only their alias can pick their profile.
    CAppParamEnumSingle transfer("Input format");
    CAppParamValue text("EDS text");
    const struct
    {
        CAppParam* pParam;
        const char* pszRule;
    } checks[] = {
        {m_pTcp->_GetAt("SNMP_COMMUNITY_SET"), "CUserRuleValidSNMP_String"},
        {m_pTcp->_GetAt("SNMP_COMMUNITY_GET"), "CUserRuleValidSNMP_String"},
        {m_pTcp->_GetAt("SNMP_COMMUNITY_TRAP"), "CUserRuleValidSNMP_String"},
        {m_pTcp->_GetAt("SNMP_LOCATION"), "CUserRuleValidSNMP_String"},
        {m_pTcp->_GetAt("SNMP_CONTACT"), "CUserRuleValidSNMP_String"},
        {m_pTcp->_GetAt("SNMP_MANAGE"), "CUserRuleValidSNMP_Manage"},
        {pDevice->GetGroup()->_GetAt("NET_ENABLE_DHCP"), "CUserRuleValidEnableDHCP"},
        {pDevice->GetGroup()->_GetAt("NET_DHCP_TYPE"), "CUserRuleEquipmentCheckAddressMode"},
        {pDevice->GetGroup()->_GetAt("NET_HOST"), "CUserRuleValidDHCP_Name"},
        {pPort->GetGroup()->_GetAt("ENABLE_ADDRESS_TYPE"), "CUserRuleValidAddressTypePortConf"},
        {pPort->GetGroup()->_GetAt("ENABLE_DNS"), "CUserRuleValidDns"},
        {m_pRoot->_GetAt("CHANNEL"), "CUserRuleValidChanGeneralTab"},
        {withAlias(&transfer, "GEN_ALIAS_TRANSFERT"), "CUserRuleValidTransfert"},
        {withAlias(&text, "ALIAS_PARAMSTRING"), "CUserRuleValidParamString"},
    };
    for (const auto& c : checks) {
        ASSERT_NE(c.pParam, nullptr) << c.pszRule;
        CAppRuleCheckParam* pRule = nullptr;
        // Loads the SYS_VALID rule of the profile found for the parameter. pHold frees it each
        // turn, even when an ASSERT leaves the loop early.
        m_resources.LoadRule(pRule, "SYS_VALID", m_resources.FindProfile(c.pParam));
        std::unique_ptr<CAppRuleCheckParam> pHold(pRule);
        ASSERT_NE(pRule, nullptr) << c.pParam->GetKey() << " " << c.pszRule;
        EXPECT_STREQ(pRule->GetRuntimeClass()->m_lpszClassName, c.pszRule) << c.pParam->GetKey();
        // The row keeps what its kind gives it: its picture.
        CString strIcon;
        // Each profile must also give an SYS_ICON_VALUE name, through its own entry or a default.
        EXPECT_TRUE(m_resources.FindNameWithDefault(m_resources.FindProfile(c.pParam), "SYS_ICON_VALUE", strIcon))
            << c.pParam->GetKey();
    }
    // The module's TCP/IP page is checked when it is left; its DHCP and SNMP pages are not.
    for (UINT nLink : {0u, 1u, 2u}) {
        CAppParam* pPage = ModulePage(nLink) != nullptr ? ModulePage(nLink)->_GetAt("SYS_PAGE_0") : nullptr;
        ASSERT_NE(pPage, nullptr) << nLink;
        CAppRuleCheckParam* pRule = nullptr;
        m_resources.LoadRule(pRule, "SYS_VALID", pPage->GetGroup());
        std::unique_ptr<CAppRuleCheckParam> pHold(pRule);
        // Putting "none" in place of a missing rule lets one check cover both outcomes.
        EXPECT_EQ(pRule != nullptr ? pRule->GetRuntimeClass()->m_lpszClassName : std::string("none"),
                  nLink == 0 ? "CUserRuleCheckTCPIPNode" : "none") << nLink;
    }
    // The EDS number and path open their windows.
    CUserParamNumericEIP number("Speed");
    number.SetType(VT_UI2);
    CAppVariant v;
    v = static_cast<USHORT>(0);
    number.SetMinValue(v);
    v = static_cast<USHORT>(100);
    number.SetMaxValue(v);
    number.SetValue(static_cast<USHORT>(5));
    number.SetAlias("ALIAS__NUMERIC");
    CUserParamPath path("Path");
    path.SetAlias("ARRAYPARAMPATH");
    for (CAppParam* pParam : std::initializer_list<CAppParam*>{&number, &path}) {
        CAppSheet sheet;
        std::string strClass;
        // The class stays empty if the sheet has no page, and the comparison then fails.
        RunProperties(m_resources, pParam, sheet, [&] {
            if (sheet.GetPageCount() > 0)
                strClass = sheet.GetAppPage(0)->GetLink()->GetRuntimeClass()->m_lpszClassName;
            sheet.OnClickCancel();
        });
        EXPECT_EQ(strClass, pParam == &number ? "CUserLnkParamNumEIP" : "CUserLnkParamPath");
    }
}

// A device's address window offers, as its default, the module's network (192.168.1.0/24) with the device's
// number; the address itself stays as it was (the window is cancelled).
TEST_F(CUserLinksTest, ADeviceAddressWindowOffersTheModuleNetworkWithTheDeviceNumber)
{
    CAppParamGroup* pDevice = AddDevice("DEV7", 7, {192, 168, 1, 40}, 0, 0);
    // The installed NET_IPADDR replaces the one AddDevice made. The cast gives null if it is not
    // an address, and the ASSERT stops there.
    auto* pAddress = dynamic_cast<CAppParamAddress*>(PutInstalled(pDevice, "NET_IPADDR"));
    ASSERT_NE(pAddress, nullptr);
    SetBytes(pAddress, {192, 168, 1, 40});
    CAppSheet sheet;
    std::string strClass;
    std::string strDefault;
    RunProperties(m_resources, pAddress, sheet, [&] {
        if (sheet.GetPageCount() > 0) {
            CAppLnkWnd* pLink = sheet.GetAppPage(0)->GetLink();
            strClass = pLink->GetRuntimeClass()->m_lpszClassName;
            // Button 13501's text is read only while it shows.
            if (CWnd* pButton = sheet.GetAppPage(0)->GetDlgItem(13501); pButton != nullptr && pButton->IsWindowVisible())
                strDefault = pButton->GetWindowText().GetString();
        }
        sheet.OnClickCancel();
    });
    EXPECT_EQ(strClass, "CAppLnkParamAddress");
    // The module's 192.168.1 followed by the device number 7, each byte right-aligned over three
    // places.
    EXPECT_EQ(strDefault, "192.168.  1.  7");
    EXPECT_EQ(Bytes(pAddress), (std::vector<BYTE>{192, 168, 1, 40}));
}

// The installed module's TCP/IP page refuses, when it is left, what the module cannot use; the user stays
// on it with the reason, and a corrected page is left.
TEST_F(CUserLinksTest, TcpipPageRefusesABadMaskAndAGatewayOutsideTheNetwork)
{
    const struct
    {
        const char* pszKey;
        std::initializer_list<BYTE> bad;
        std::initializer_list<BYTE> good;
        const char* pszMessage;
        const char* pszShot;
    } cases[] = {
        {"GEN_IPMASK", {255, 0, 255, 0}, {255, 255, 255, 0},
            "Invalid sub network mask. All bits in the sub network mask must be consecutive", "tcpip-bad-mask"},
        {"GEN_IPGATEWAY", {10, 0, 0, 1}, {192, 168, 1, 1},
            "Invalid  Gateway IP Address. Gateway IP Address must use the same network address as the Module IP "
            "Address", "tcpip-bad-gateway"},
    };
    for (const auto& c : cases) {
        CAppSheet sheet;
        std::vector<std::string> shown;
        const UINT nResult = RunProperties(m_resources, m_pTcp, sheet, [&] {
            // The bad bytes go straight into the group. OnActive is then called so that the page
            // takes them up before the OK.
            SetBytes(m_pTcp->_GetAt(c.pszKey), c.bad);
            sheet.GetAppPage(0)->GetLink()->OnActive();
            // Cleared, so only the messages of this OK are counted.
            m_typed.clear();
            sheet.OnClickOK();
            // Lets the OK's queued handling finish before the test checks that the sheet still
            // shows.
            QApplication::processEvents();
            EXPECT_TRUE(sheet.m_hWnd->isVisible()) << c.pszKey;
            for (const auto& typed : m_typed)
                shown.push_back(typed.first);
            Shot(sheet.m_hWnd, c.pszShot);
            // With the good bytes the second OK is accepted and ends the sheet, which gives result
            // 1.
            SetBytes(m_pTcp->_GetAt(c.pszKey), c.good);
            sheet.OnClickOK();
        });
        EXPECT_EQ(nResult, 1u) << c.pszKey;
        EXPECT_EQ(shown, std::vector<std::string>{c.pszMessage});
        EXPECT_EQ(Bytes(m_pTcp->_GetAt(c.pszKey)), std::vector<BYTE>(c.good));
    }
    // The accepted address is the module's from then on.
    BYTE aby[4] = {};
    GetModuleIpAddress(aby);
    EXPECT_EQ(std::vector<BYTE>(aby, aby + 4), (std::vector<BYTE>{192, 168, 1, 10}));
}

TEST_F(CUserLinksTest, TcpipModeHidesTheFixedSettings)
{
    CAppSheet sheet;
    // The TCP/IP link with the page entry of link 0 as its profile.
    auto* pLink = MakeLink<CUserLnkTCPIPProperties>(sheet, m_pTcp, 0, ModulePage(0));
    // The page lists the mode and the address rows, not the DHCP switch nor the SNMP agent.
    const std::vector<std::string> all = {"ADDR_MODE", "GEN_TEXT_IP", "GEN_IPADDR", "GEN_IPMASK", "GEN_IPGATEWAY"};
    RunSheet(sheet, [&] {
        auto* pCombo = Ctrl<CAppCtrlCombo>(pLink, 11111);
        // Three modes, with BOOTP as item 2. The sheet opens on 0, as installed.
        ASSERT_EQ(pCombo->GetCount(), 3u);
        CString strText;
        pCombo->GetLBText(2, strText);
        EXPECT_EQ(std::string(strText.GetString()), "BOOTP");
        EXPECT_EQ(pCombo->GetCurrentItem(), 0);
        EXPECT_EQ(Keys(pLink), all);
        Shot(sheet.m_hWnd, "tcpip-static");
        // Mode 2 keeps only the mode, the text and the address rows. Going back to 0 brings the
        // mask and the gateway back.
        pCombo->SetCurrentItem(2);
        pLink->OnChange(11111);
        EXPECT_EQ(Keys(pLink), (std::vector<std::string>{"ADDR_MODE", "GEN_TEXT_IP", "GEN_IPADDR"}));
        Shot(sheet.m_hWnd, "tcpip-bootp");
        pCombo->SetCurrentItem(0);
        pLink->OnChange(11111);
        EXPECT_EQ(Keys(pLink), all);
        // A refused address keeps the sheet, with the mode already written.
        pCombo->SetCurrentItem(2);
        pLink->OnChange(11111);
        for (auto address : {std::initializer_list<BYTE>{127, 0, 0, 1}, std::initializer_list<BYTE>{0, 1, 2, 3}}) {
            CByteArray arr;
            for (BYTE b : address)
                arr.Add(b);
            m_pTcp->_GetAt("GEN_IPADDR")->SetData(arr);
            m_typed.clear();
            sheet.OnClickOK();
            QApplication::processEvents();
            EXPECT_TRUE(sheet.m_hWnd->isVisible());
            EXPECT_EQ(m_typed.size(), 1u);
            if (!m_typed.empty())
                EXPECT_EQ(m_typed[0].first, address.begin()[0] == 127 ? kLoopback : kFirstByte);
            long nMode = 0;
            m_pTcp->GetValue("ADDR_MODE", nMode);
            EXPECT_EQ(nMode, 2);
        }
        // A stored address of two bytes is refused without being read past.
        PutAddress(m_pTcp, "GEN_IPADDR", {192, 168});
        m_typed.clear();
        sheet.OnClickOK();
        QApplication::processEvents();
        EXPECT_TRUE(sheet.m_hWnd->isVisible());
        EXPECT_TRUE(m_typed.empty());
        PutAddress(m_pTcp, "GEN_IPADDR", {192, 168, 1, 10});
        sheet.OnClickOK();
    });
    long nMode = 0;
    m_pTcp->GetValue("ADDR_MODE", nMode);
    EXPECT_EQ(nMode, 2);
}

TEST_F(CUserLinksTest, TcpipOpensOnTheStoredModeAndOnlyTheFirstLinkOwnsIt)
{
    // A stored mode of 1 opens the combo on item 1, with the same three rows as mode 2.
    m_pTcp->SetValue("ADDR_MODE", 1L);
    {
        CAppSheet sheet;
        auto* pLink = MakeLink<CUserLnkTCPIPProperties>(sheet, m_pTcp, 0, ModulePage(0));
        RunSheet(sheet, [&] {
            EXPECT_EQ(Ctrl<CAppCtrlCombo>(pLink, 11111)->GetCurrentItem(), 1);
            EXPECT_EQ(Keys(pLink), (std::vector<std::string>{"ADDR_MODE", "GEN_TEXT_IP", "GEN_IPADDR"}));
            Shot(sheet.m_hWnd, "tcpip-flash");
            sheet.OnClickCancel();
        });
    }
    // Frees the first sheet's link before the next sheet is built.
    m_links.clear();
    // A second link of the sheet shows no mode and never writes it.
    {
        CAppSheet sheet;
        // A plain list takes index 0 and the TCP/IP link index 1. No profile is passed, so both
        // use that of "CAppLnkSheet".
        MakeLink<CAppLnkParamList>(sheet, m_pTcp, 0);
        auto* pSecond = MakeLink<CUserLnkTCPIPProperties>(sheet, m_pTcp, 1);
        RunSheet(sheet, [&] {
            // Activating page 1 shows the second link. Its combo (11111) and static (11112) stay
            // hidden.
            sheet.SetActivePage(1);
            QApplication::processEvents();
            EXPECT_FALSE(Ctrl<CAppCtrlCombo>(pSecond, 11111)->IsWindowVisible());
            EXPECT_FALSE(Ctrl<CAppCtrlStatic>(pSecond, 11112)->IsWindowVisible());
            // The mode is written directly. That it still reads 2 after the OK shows that the link
            // at index 1 did not overwrite it.
            m_pTcp->SetValue("ADDR_MODE", 2L);
            sheet.OnClickOK();
        });
        long nMode = 0;
        m_pTcp->GetValue("ADDR_MODE", nMode);
        EXPECT_EQ(nMode, 2);
    }
    m_links.clear();
    // A mode outside 0..2: nothing selected, the settings hidden, leaving writes 0. The installed mode is an
    // enumeration that cannot hold 5: a plain number stands for a configuration written otherwise.
    m_pTcp->RemoveParam("ADDR_MODE");
    AddNumber(m_pTcp, "ADDR_MODE", 5);
    {
        CAppSheet sheet;
        auto* pLink = MakeLink<CUserLnkTCPIPProperties>(sheet, m_pTcp, 0, ModulePage(0));
        RunSheet(sheet, [&] {
            // Five is outside 0 to 2: only three rows show, and the OK stores 0.
            EXPECT_EQ(Keys(pLink).size(), 3u);
            sheet.OnClickOK();
        });
        long nMode = 0;
        m_pTcp->GetValue("ADDR_MODE", nMode);
        EXPECT_EQ(nMode, 0);
    }
}

// --- DHCP ---

TEST_F(CUserLinksTest, DhcpListShowsEditsAndRestores)
{
    // The installed module group holds the server's switch, off.
    CAppParamGroup* pModule = m_pTcp;
    // DEV1 uses DHCP with type 0 and DEV2 with type 1. OFF has state 0 and OTHER another alias, so
    // the list leaves both out. DEV5 has DHCP off and is listed, which makes three rows.
    CAppParamGroup* pMac = AddDevice("DEV1", 1, {192, 168, 1, 21}, 1, 0);
    CAppParamGroup* pHost = AddDevice("DEV2", 2, {192, 168, 1, 22}, 1, 1);
    AddDevice("OFF", 3, {192, 168, 1, 23}, 1, 0, 0);
    AddDevice("OTHER", 4, {192, 168, 1, 24}, 1, 0, 1, "EQUIPMENT_PROFILE_OTHER");
    CAppParamGroup* pNoDhcp = AddDevice("DEV5", 5, {192, 168, 1, 25}, 0, 0);
    // A picture of the whole tree, compared after the cancel to show that every change was undone.
    const std::string before = Image(m_pRoot);
    CAppSheet sheet;
    auto* pLink = MakeLink<CUserLnkDHCPList>(sheet, pModule, 0, ModulePage(1));
    // The text of the five columns of each row.
    auto rows = [&] {
        auto* pList = Ctrl<CAppCtrlList>(pLink, 13605);
        std::vector<std::vector<std::string>> cells;
        for (int r = 0; r < pList->GetCount(); ++r) {
            cells.emplace_back();
            for (int c = 0; c < 5; ++c)
                cells.back().emplace_back(pList->GetItemText(r, c).GetString());
        }
        return cells;
    };
    const INT_PTR nResult = RunSheet(sheet, [&] {
        auto* pList = Ctrl<CAppCtrlList>(pLink, 13605);
        LVCOLUMN column{};
        char szTitle[32] = {};
        column.mask = LVCF_TEXT;
        column.pszText = szTitle;
        // The title buffer holds 32 characters, and the loop stops at the first column that cannot
        // be read.
        column.cchTextMax = sizeof(szTitle);
        std::vector<std::string> titles;
        for (int c = 0; c < 5 && pList->GetColumn(c, &column); ++c)
            titles.emplace_back(szTitle);
        EXPECT_EQ(titles, (std::vector<std::string>{"Number", "IP Address", "Enable DHCP", "Identifier Type",
                                                    "Identifier"}));
        const auto on = rows();
        ASSERT_EQ(on.size(), 3u);
        EXPECT_EQ(on[0][2], "Yes");
        EXPECT_EQ(on[0][3], "MAC Address");
        EXPECT_EQ(on[0][4], "00-80-F4-01-02-03");
        EXPECT_EQ(on[1][4], "drive_1");
        EXPECT_EQ(on[2][2], "No");
        EXPECT_EQ(on[2][3], "");
        Shot(sheet.m_hWnd, "dhcp-server-on");
        // Checking 11119 writes DISABLE_DHCP_SERVER 1 and blanks the DHCP cells of every row to
        // "###", "" and "".
        Ctrl<CAppCtrlCheck>(pLink, 11119)->SetCheck(1);
        pLink->OnChange(11119);
        long nDisabled = 0;
        pModule->GetValue("DISABLE_DHCP_SERVER", nDisabled);
        EXPECT_EQ(nDisabled, 1);
        for (const auto& row : rows())
            EXPECT_EQ((std::vector<std::string>{row[2], row[3], row[4]}), (std::vector<std::string>{"###", "", ""}));
        Shot(sheet.m_hWnd, "dhcp-server-off");
        // Server off: only the address is editable.
        CAppParam* pEdited = pMac;
        // With the server off, column 2 is refused and pEdited comes back null.
        EXPECT_FALSE(pLink->GetCustomInPlaceParam(pEdited, 0, 2, TRUE));
        EXPECT_EQ(pEdited, nullptr);
        Ctrl<CAppCtrlCheck>(pLink, 11119)->SetCheck(0);
        pLink->OnChange(11119);
        // Unchecking restores exactly the rows shown first.
        EXPECT_EQ(rows(), on);
        // The identifier follows the type; beginning an edit already frees the device.
        pEdited = pMac;
        // Column 4 gives the MAC parameter for type 0 and the host parameter for type 1. Beginning
        // the edit (TRUE) already sets AUTOLINK to 0 and clears flag 0x2 on the address and the
        // host.
        EXPECT_TRUE(pLink->GetCustomInPlaceParam(pEdited, 0, 4, TRUE));
        EXPECT_EQ(pEdited, pMac->_GetAt("NET_MAC_ADDRESS"));
        pEdited = pHost;
        EXPECT_TRUE(pLink->GetCustomInPlaceParam(pEdited, 1, 4, TRUE));
        EXPECT_EQ(pEdited, pHost->_GetAt("NET_HOST"));
        long nAutoLink = 1;
        pHost->GetValue("AUTOLINK", nAutoLink);
        EXPECT_EQ(nAutoLink, 0);
        EXPECT_FALSE(pHost->_GetAt("NET_IPADDR")->IsFlagsEnable(0x2));
        EXPECT_FALSE(pHost->_GetAt("NET_HOST")->IsFlagsEnable(0x2));
        pEdited = pNoDhcp;
        // DEV5 (DHCP off) refuses column 3, and column 0, the number, is refused too.
        EXPECT_FALSE(pLink->GetCustomInPlaceParam(pEdited, 2, 3, TRUE));
        pEdited = pMac;
        EXPECT_FALSE(pLink->GetCustomInPlaceParam(pEdited, 0, 0, TRUE));
        // The address check at the end of an edit, under the module's mode.
        CByteArray arrTyped;
        for (BYTE b : {10, 0, 0, 0})
            arrTyped.Add(b);
        pList->SetInPlaceArray(arrTyped);
        pEdited = pMac;
        m_typed.clear();
        EXPECT_FALSE(pLink->GetCustomInPlaceParam(pEdited, 0, 1, FALSE));
        ASSERT_EQ(m_typed.size(), 1u);
        EXPECT_EQ(m_typed[0].first, "The combination of the sub network mask and the IP Address is invalid. All of the "
                                    "bits of host address portion of the IP Address are set to 0");
        m_pTcp->SetValue("ADDR_MODE", 2L);
        pEdited = pMac;
        EXPECT_TRUE(pLink->GetCustomInPlaceParam(pEdited, 0, 1, FALSE));
        EXPECT_EQ(pEdited, pMac->_GetAt("NET_IPADDR"));
        // Back to mode 0, so later checks see the installed mode.
        m_pTcp->SetValue("ADDR_MODE", 0L);
        // Edits of the devices themselves, then the sheet is cancelled.
        pMac->SetValue("NET_ENABLE_DHCP", 0UL);
        pMac->_GetAt("NET_HOST")->SetValue(CString("changed"));
        sheet.OnClickCancel();
    });
    // A cancelled sheet returns 2.
    EXPECT_EQ(nResult, 2);
    EXPECT_EQ(Image(m_pRoot), before);
}

TEST_F(CUserLinksTest, DhcpListConfirmedKeepsTheEdits)
{
    CAppParamGroup* pModule = m_pTcp;
    CAppParamGroup* pDevice = AddDevice("DEV1", 1, {192, 168, 1, 21}, 1, 0);
    CAppSheet sheet;
    auto* pLink = MakeLink<CUserLnkDHCPList>(sheet, pModule, 0, ModulePage(1));
    RunSheet(sheet, [&] {
        CAppParam* pEdited = pDevice;
        EXPECT_TRUE(pLink->GetCustomInPlaceParam(pEdited, 0, 3, TRUE));
        pDevice->SetValue("NET_DHCP_TYPE", 1UL);
        sheet.OnClickOK();
    });
    m_links.clear(); // the copies are freed with the window
    // After the OK the new type stays, and so does the AUTOLINK 0 that beginning the edit wrote.
    DWORD dwType = 0;
    pDevice->GetValue("NET_DHCP_TYPE", dwType);
    EXPECT_EQ(dwType, 1u);
    long nAutoLink = 1;
    pDevice->GetValue("AUTOLINK", nAutoLink);
    EXPECT_EQ(nAutoLink, 0);
}

// --- SNMP ---

TEST_F(CUserLinksTest, SnmpTitleRowsStandOut)
{
    CAppParamGroup* pSnmp = m_pTcp;
    // The installed agent in its four sections, and nothing of the module's address.
    CAppSheet sheet;
    auto* pLink = MakeLink<CUserLnkSNMP>(sheet, pSnmp, 0, ModulePage(2));
    // Deselects every row so the selection colour does not hide the row's own. It then scrolls the
    // row into view and samples the widget's image 3 pixels left of the row's right edge, halfway
    // down.
    auto rowColour = [&](int nRow) {
        auto* pList = Ctrl<CAppCtrlList>(pLink, 13605);
        for (int r = 0; r < pList->GetCount(); ++r)
            pList->SetItemState(r, 0, LVIS_SELECTED | LVIS_FOCUSED);
        pList->EnsureVisible(nRow, FALSE);
        QApplication::processEvents();
        CRect rc;
        pList->GetItemRect(nRow, &rc, LVIR_BOUNDS);
        QApplication::processEvents();
        const QImage image = pList->m_hWnd->grab().toImage();
        return image.pixelColor(rc.right - 3, (rc.top + rc.bottom) / 2);
    };
    RunSheet(sheet, [&] {
        // Thirteen rows in four sections, each headed by an SNMP_TEXT_ row, with none of the
        // module's address rows.
        EXPECT_EQ(Keys(pLink), (std::vector<std::string>{"SNMP_TEXT_IP_MANAGER", "SNMP_IP_MANAGER1", "SNMP_IP_MANAGER2",
                                   "SNMP_TEXT_AGENT", "SNMP_MANAGE", "SNMP_LOCATION", "SNMP_CONTACT",
                                   "SNMP_TEXT_COMMUNITY", "SNMP_COMMUNITY_SET", "SNMP_COMMUNITY_GET",
                                   "SNMP_COMMUNITY_TRAP", "SNMP_TEXT_SECURITY", "SNMP_SECURITY_FAILURE"}));
        for (int pass = 0; pass < 2; ++pass) {
            const std::vector<std::string> keys = Keys(pLink);
            for (size_t r = 0; r < keys.size(); ++r) {
                // rfind from position 0 is a prefix test: a key is a title when it starts with
                // SNMP_TEXT_.
                const bool bTitle = keys[r].rfind("SNMP_TEXT_", 0) == 0;
                // Title rows are drawn in 0, 204, 255, and no other row is.
                EXPECT_EQ(rowColour(static_cast<int>(r)) == QColor(0, 204, 255), bTitle) << keys[r] << " pass " << pass;
            }
            // An edit's refresh rebuilds the list: the marking comes back.
            pSnmp->MoveUp("SNMP_TEXT_AGENT");
            pLink->OnActive();
        }
        Shot(sheet.m_hWnd, "snmp");
        sheet.OnClickOK();
    });
}

// The rules that the installed profiles attach to the SNMP cells decide what an edit stores.
TEST_F(CUserLinksTest, SnmpCellsFollowTheirRules)
{
    CAppParamGroup* pSnmp = m_pTcp;
    CAppSheet sheet;
    auto* pLink = MakeLink<CUserLnkSNMP>(sheet, pSnmp, 0, ModulePage(2));
    auto edit = [&](const char* pszKey, const char* pszText) {
        auto* pList = Ctrl<CAppCtrlList>(pLink, 13605);
        const std::vector<std::string> keys = Keys(pLink);
        // Finds the row of the key (past the end if absent), then ends an in-place edit of column
        // 1 with the text. OnChange reports whether the edit was accepted.
        const int nRow = static_cast<int>(std::find(keys.begin(), keys.end(), pszKey) - keys.begin());
        pList->SetInPlaceRow(nRow);
        pList->SetInPlaceColumn(1);
        pList->SetInPlaceValue(pszText);
        pList->SetOnChangeType(CAppLnkWnd::EN_OPERATION_END_EDIT);
        return pLink->OnChange(13605);
    };
    auto text = [&](const char* pszKey) {
        CString str;
        pSnmp->GetValue(pszKey, str);
        return std::string(str.GetString());
    };
    RunSheet(sheet, [&] {
        const char* const kRefused =
            "Error: the authorized characters are letters, numbers and the characters '_' and '-'.";
        // An exclamation mark, a space, a dot and bytes outside ASCII are each refused with one
        // MB_OK message, and the stored "public" stays.
        for (const char* psz : {"bad community!", "a b", "a.b", "caf\xC3\xA9"}) {
            m_typed.clear();
            EXPECT_FALSE(edit("SNMP_COMMUNITY_GET", psz)) << psz;
            EXPECT_EQ(m_typed, (std::vector<std::pair<std::string, UINT>>{{kRefused, MB_OK}})) << psz;
            EXPECT_EQ(text("SNMP_COMMUNITY_GET"), "public");
        }
        m_typed.clear();
        // Letters, digits, '_' and '-' are stored with no message.
        EXPECT_TRUE(edit("SNMP_COMMUNITY_GET", "Ab_1-x"));
        EXPECT_EQ(text("SNMP_COMMUNITY_GET"), "Ab_1-x");
        EXPECT_TRUE(m_typed.empty());
        // Setting SNMP_MANAGE to Yes and refreshing sets flag 0x2 on the location and contact
        // rows.
        EXPECT_TRUE(edit("SNMP_MANAGE", "Yes"));
        pLink->OnActive();
        EXPECT_TRUE(pSnmp->_GetAt("SNMP_LOCATION")->IsFlagsEnable(0x2));
        EXPECT_TRUE(pSnmp->_GetAt("SNMP_CONTACT")->IsFlagsEnable(0x2));
        Shot(sheet.m_hWnd, "snmp-managed");
        sheet.OnClickOK();
    });
}

// --- EDS numeric parameter ---

TEST_F(CUserLinksTest, NumericParameterScaledAndPlain)
{
    CAppParamGroup* pParams = AddGroup(m_pRoot, "PARAMS");
    auto* pParam = pParams->SetAt("P1", new CUserParamNumericEIP("Speed"));
    pParam->SetType(VT_UI2);
    CAppVariant v;
    v = static_cast<USHORT>(0);
    pParam->SetMinValue(v);
    v = static_cast<USHORT>(100);
    pParam->SetMaxValue(v);
    v = static_cast<USHORT>(50);
    pParam->SetDefaultValue(v);
    pParam->SetValue(static_cast<USHORT>(20));
    pParam->SetScaling(1, 10, 1, 0, 1);
    pParam->SetDescriptor(0x04);
    {
        CAppSheet sheet;
        auto* pLink = MakeLink<CUserLnkParamNumEIP>(sheet, pParam);
        RunSheet(sheet, [&] {
            // Raw 100 shows 10.0, 0 shows 0.0 and 20 shows 2.0: one tenth, with one decimal.
            EXPECT_EQ(std::string(Ctrl<CAppCtrlStatic>(pLink, 13521)->GetWindowText().GetString()), "10.0");
            EXPECT_EQ(std::string(Ctrl<CAppCtrlStatic>(pLink, 13522)->GetWindowText().GetString()), "0.0");
            auto* pEdit = Ctrl<CAppCtrlEditNumeric>(pLink, 13605);
            EXPECT_EQ(std::string(pEdit->GetWindowText().GetString()), "2.0");
            const struct
            {
                const char* pszText;
                BOOL bAccepted;
            } typed[] = {{"10.5", FALSE}, {"10.0", TRUE}, {"1e3", FALSE}, {"5,0", FALSE}, {"-0.1", FALSE},
                {"", TRUE}, {"1.2.3", TRUE}};
            for (const auto& t : typed) {
                pEdit->SetWindowText(t.pszText);
                EXPECT_EQ(pLink->OnChange(13605), t.bAccepted) << t.pszText;
            }
            Shot(sheet.m_hWnd, "numeip-scaled");
            // The default button carries 5.0, which is the default 50 scaled, and its OnChange
            // copies that into the edit.
            Ctrl<CAppCtrlButton>(pLink, 13501)->SetWindowText("5.0");
            pLink->OnChange(13501);
            EXPECT_EQ(std::string(pEdit->GetWindowText().GetString()), "5.0");
            pEdit->SetWindowText("9.9");
            sheet.OnClickOK();
        });
        // 9.9 typed at the OK is stored as raw 99.
        EXPECT_EQ(static_cast<DWORD>(static_cast<CAppParam*>(pParam)->GetVariant()), 99u);
    }
    m_links.clear();
    // Bits 0x04 and 0x40, precision 2: 1234 shows 12.34.
    pParam->SetScaling(1, 1, 1, 0, 2);
    pParam->SetDescriptor(0x44);
    pParam->SetValue(static_cast<USHORT>(1234));
    v = static_cast<USHORT>(5000);
    pParam->SetMaxValue(v);
    {
        CAppSheet sheet;
        auto* pLink = MakeLink<CUserLnkParamNumEIP>(sheet, pParam);
        RunSheet(sheet, [&] {
            // With 0x44 and precision 2, raw 1234 shows as 12.34.
            EXPECT_EQ(std::string(Ctrl<CAppCtrlEditNumeric>(pLink, 13605)->GetWindowText().GetString()), "12.34");
            sheet.OnClickCancel();
        });
    }
    m_links.clear();
    // Read-only: every control disabled, nothing stored.
    pParam->ModifyFlags(0, 0x2);
    {
        CAppSheet sheet;
        auto* pLink = MakeLink<CUserLnkParamNumEIP>(sheet, pParam);
        RunSheet(sheet, [&] {
            auto* pEdit = Ctrl<CAppCtrlEditNumeric>(pLink, 13605);
            EXPECT_FALSE(pEdit->IsWindowEnabled());
            EXPECT_FALSE(Ctrl<CAppCtrlButton>(pLink, 13501)->IsWindowEnabled());
            Shot(sheet.m_hWnd, "numeip-read-only");
            pEdit->SetWindowText("1.00");
            sheet.OnClickOK();
        });
        EXPECT_EQ(static_cast<DWORD>(static_cast<CAppParam*>(pParam)->GetVariant()), 1234u);
    }
    m_links.clear();
    // Unscaled without a default: raw bounds, the button disabled, the chosen base stored.
    pParam->ModifyFlags(0x2, 0);
    pParam->SetDescriptor(0);
    pParam->SetScaling(1, 0, 1, 0, 0);
    auto* pFormats = ProfileOf("CUserParamNumericEIP")->SetAt("SYS_FORMAT_VALUE", new CAppParamListKey());
    for (const char* psz : {"%d", "%X"})
        pFormats->InsertAfter(psz, nullptr);
    CAppVariant vEmpty;
    pParam->SetDefaultValue(vEmpty);
    {
        CAppSheet sheet;
        auto* pLink = MakeLink<CUserLnkParamNumEIP>(sheet, pParam);
        RunSheet(sheet, [&] {
            EXPECT_EQ(std::string(Ctrl<CAppCtrlStatic>(pLink, 13521)->GetWindowText().GetString()), "5000");
            EXPECT_FALSE(Ctrl<CAppCtrlButton>(pLink, 13501)->IsWindowEnabled());
            auto* pEdit = Ctrl<CAppCtrlEditNumeric>(pLink, 13605);
            // Raw bounds now apply: 6000 is over the 5000 maximum. FF in hexadecimal is 255, which
            // is stored, and the base chosen is kept as hexadecimal.
            pEdit->SetWindowText("6000");
            EXPECT_FALSE(pLink->OnChange(13605));
            pEdit->SetBase(CAppTools::EN_BASE_HEX);
            pEdit->SetWindowText("FF");
            EXPECT_TRUE(pLink->OnChange(13605));
            sheet.OnClickOK();
        });
        EXPECT_EQ(static_cast<DWORD>(static_cast<CAppParam*>(pParam)->GetVariant()), 255u);
        EXPECT_EQ(pParam->GetBase(&m_resources), CAppTools::EN_BASE_HEX);
    }
}

// Contradictory EDS data and a parameter of another kind: refusals or "Bad pointer", never a crash.
TEST_F(CUserLinksTest, NumericParameterWithContradictoryEdsData)
{
    CAppParamGroup* pParams = AddGroup(m_pRoot, "PARAMS");
    // Only the absence of a crash is checked: every OnChange result is ignored, including that of
    // a number too big for any 16-bit value.
    const struct
    {
        long nMin, nMax;
        WORD wMultiplier, wDivider, wBase;
        BYTE byPrecision;
        WORD wDescriptor;
    } cases[] = {
        {100, 0, 1, 1, 1, 0, 0x04},       // minimum above maximum
        {0, 100, 0, 10, 1, 1, 0x04},      // multiplier 0
        {0, 100, 1, 10, 0, 1, 0x04},      // base 0
        {0, 100, 1, 10, 1, 200, 0x44},    // precision 200
        {0, 100, 1, 0, 1, 1, 0x04},       // divider 0: not scaled
        {-5, 70000, 7, 3, 9, 2, 0x04},    // bounds the 16-bit type cannot hold
    };
    for (const auto& c : cases) {
        // Removing P first gives each case a new parameter.
        pParams->RemoveParam("P");
        auto* pParam = pParams->SetAt("P", new CUserParamNumericEIP("Odd"));
        pParam->SetType(VT_UI2);
        CAppVariant v;
        v = static_cast<LONG>(c.nMin);
        pParam->SetMinValue(v);
        v = static_cast<LONG>(c.nMax);
        pParam->SetMaxValue(v);
        pParam->SetValue(static_cast<USHORT>(3));
        pParam->SetScaling(c.wMultiplier, c.wDivider, c.wBase, 0, c.byPrecision);
        pParam->SetDescriptor(c.wDescriptor);
        CAppSheet sheet;
        auto* pLink = MakeLink<CUserLnkParamNumEIP>(sheet, pParam);
        RunSheet(sheet, [&] {
            auto* pEdit = Ctrl<CAppCtrlEditNumeric>(pLink, 13605);
            for (const char* psz : {"5", "-", "", "1.2.3", "99999999999"}) {
                pEdit->SetWindowText(psz);
                pLink->OnChange(13605);
            }
            pEdit->SetWindowText("1");
            sheet.OnClickOK();
        });
        m_links.clear();
    }
    // A parameter of another kind fails the activation: the sheet ends as cancelled.
    CAppSheet sheet;
    // A plain number is not a numeric EDS parameter. Its activation fails, so the sheet ends with
    // 2, as if cancelled.
    MakeLink<CUserLnkParamNumEIP>(sheet, AddNumber(pParams, "PLAIN", 1));
    EXPECT_EQ(RunSheet(sheet, [] {}), 2);
}

// --- EDS path parameter ---

TEST_F(CUserLinksTest, PathParameterBoundsAndLayout)
{
    // A four-byte path: 20 04 24 01.
    CAppParamGroup* pParams = AddGroup(m_pRoot, "PARAMS");
    auto* pPath = pParams->SetAt("PATH", new CUserParamPath("Path"));
    CByteArray arr;
    for (BYTE b : {0x20, 0x04, 0x24, 0x01})
        arr.Add(b);
    pPath->SetData(arr);
    const struct
    {
        DWORD dwMin, dwMax;
        int nMin, nMax;
    } cases[] = {{2, 6, 2, 6}, {0xFFFFFFFF, 0xFFFFFFFF, -1, -1}};
    for (const auto& c : cases) {
        pPath->SetSizeBounds(c.dwMin, c.dwMax);
        CAppSheet sheet;
        auto* pLink = MakeLink<CUserLnkParamPath>(sheet, pPath);
        RunSheet(sheet, [&] {
            auto* pDump = Ctrl<CAppCtrlEditDump>(pLink, 13605);
            CAppCtrlEditDump fresh(1);
            EXPECT_EQ(pDump->GetMaxLength(), c.nMax < 0 ? fresh.GetMaxLength() : c.nMax);
            EXPECT_EQ(pDump->GetMinLength(), c.nMin < 0 ? fresh.GetMinLength() : c.nMin);
            int bAddress = 0, bData = 0, bAscii = 0, bWide = 0;
            pDump->GetOptions(bAddress, bData, bAscii, bWide);
            // Addresses and data are shown, ASCII and wide are not, with 16 bytes per row.
            EXPECT_EQ((std::vector<int>{bAddress, bData, bAscii, bWide}), (std::vector<int>{1, 1, 0, 0}));
            EXPECT_EQ(pDump->GetBPR(), 16);
            CByteArray shown;
            pDump->GetData(shown);
            // All four bytes show, which is within the 2 to 6 bounds.
            EXPECT_EQ(shown.GetSize(), 4);
            if (c.nMax > 0)
                Shot(sheet.m_hWnd, "path");
            sheet.OnClickOK();
        });
        m_links.clear();
    }
    // The OKs leave the path's bytes unchanged.
    EXPECT_EQ(Bytes(pPath), (std::vector<BYTE>{0x20, 0x04, 0x24, 0x01}));
    // Another kind of parameter is a "Bad pointer".
    CAppSheet sheet;
    auto* pLink = MakeLink<CUserLnkParamPath>(sheet, pParams);
    // A group given to the path window makes OnUserInit throw CAppException.
    EXPECT_THROW(pLink->OnUserInit(), CAppException);
}


// A device's sheet opened after an address window ("Default :") was opened and cancelled, in each language:
// the fourth tab is the EDS File page with its title and its "View or Print EDS File ..." button (the
// library's windows register a template of the same id as that page's, in their own module).
TEST_F(CUserLinksTest, ADeviceSheetAfterAnAddressWindowKeepsItsEdsFilePage)
{
    // The language and the node handlers are saved and restored at the end. Handlers set to {} are
    // cleared for this test.
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    const CNodeProperties::ST_HANDLERS previousHandlers = CNodeProperties::SetHandlers({});
    InstallNodeSheets();
    const struct
    {
        EN_LANGUAGE enLanguage;
        const char* pszTitle;
        const char* pszButton;
        const char* pszShot;
    } cases[] = {
        {LANGUAGE_ENGLISH, "EDS File", "View or Print EDS File ...", "eds-page-after-value-window-en"},
        {LANGUAGE_FRENCH, "Fichier EDS", "Voir ou imprimer le fichier EDS ...", "eds-page-after-value-window-fr"},
    };
    for (const auto& c : cases) {
        SetResourceLanguage(c.enLanguage);
        CDialogTemplates::Clear(); // each window makes its templates again in the language
        // A different key for each language, so the two passes do not share a device.
        CAppParamGroup* pDevice = AddDevice(c.enLanguage == LANGUAGE_FRENCH ? "DEVFR" : "DEVEN", 7, {192, 168, 1, 40},
                                            0, 0);
        // The device gets an EDS file name and a CONFIGURED_CONN group.
        AddText(pDevice, "INF_FILE_NAME", "dev.eds");
        AddGroup(pDevice, "CONFIGURED_CONN");
        auto* pAddress = dynamic_cast<CAppParamAddress*>(PutInstalled(pDevice, "NET_IPADDR"));
        ASSERT_NE(pAddress, nullptr);
        std::string strDefault;
        {
            CAppSheet sheet;
            // The address window is opened and cancelled first, then label 13518 is read.
            RunProperties(m_resources, pAddress, sheet, [&] {
                if (sheet.GetPageCount() > 0)
                    if (CWnd* pLabel = sheet.GetAppPage(0)->GetDlgItem(13518); pLabel != nullptr)
                        strDefault = pLabel->GetWindowText().GetString();
                sheet.OnClickCancel();
            });
        }
        // The library linked here is its English edition, in either language of the plug-in.
        EXPECT_EQ(strDefault, "Default :");

        std::vector<std::string> tabs;
        int nEdsPage = -1;
        std::string strButton;
        // Replaces how node sheets run. Inside the loop it finds the CPageEDSInfo page and
        // activates it. It reads button 11113 if that shows, collects the tab titles, then ends
        // the sheet with 2. The previous runner comes back after ShowNodeSheet.
        const CNodeSheets::SheetRunner previousRunner = CNodeSheets::SetSheetRunner([&](CNextPrevSheet& sheet) {
            QTimer::singleShot(0, [&] {
                for (int i = 0; i < sheet.GetPageCount(); ++i)
                    if (dynamic_cast<CPageEDSInfo*>(sheet.GetPage(i)) != nullptr)
                        nEdsPage = i;
                if (nEdsPage >= 0) {
                    sheet.SetActivePage(nEdsPage);
                    QApplication::processEvents();
                    if (CWnd* pButton = sheet.GetPage(nEdsPage)->GetDlgItem(11113);
                        pButton != nullptr && pButton->IsWindowVisible())
                        strButton = pButton->GetWindowText().GetString();
                }
                // The titles as the tabs draw them.
                if (auto* pBar = sheet.m_hWnd->findChild<QTabBar*>())
                    for (int i = 0; i < pBar->count(); ++i)
                        tabs.push_back(pBar->tabText(i).toStdString());
                Shot(sheet.m_hWnd, c.pszShot);
                sheet.CDialog::EndDialog(2);
            });
            return sheet.DoModal();
        });
        CNodeProperties properties;
        CAppParamGroup* pNode = pDevice;
        HTREEITEM hNext = nullptr;
        HTREEITEM hPrevious = nullptr;
        // hNext and hPrevious start null.
        properties.ShowNodeSheet(&pNode, &m_resources, 0, &hNext, &hPrevious);
        CNodeSheets::SetSheetRunner(previousRunner);
        // The EDS page is the fourth, index 3, and its tab title and button text are those of the
        // language.
        EXPECT_EQ(nEdsPage, 3) << c.pszTitle;
        ASSERT_GT(tabs.size(), 3u) << c.pszTitle;
        EXPECT_EQ(tabs[3], c.pszTitle);
        EXPECT_EQ(strButton, c.pszButton);
    }
    SetResourceLanguage(enPrevious);
    // Clearing the templates lets later tests rebuild them in the restored language.
    CDialogTemplates::Clear();
    CNodeProperties::SetHandlers(previousHandlers);
}

} // namespace
