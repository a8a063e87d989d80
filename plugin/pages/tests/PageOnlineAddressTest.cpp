// The device's "Port Configuration" page in a sheet: values unknown before a
// read, the read through the driver (a fake device behind it, the driver in
// a network namespace of the test's own), writing refused before a read, the
// host name taken on leaving, and the failures its handlers report.
#include "PagesTestSupport.h"

#include "NetLab.h"

#include "pages/NextPrevSheet.h"
#include "pages/PageOnlineAddress.h"
#include "pages/PluginImages.h"

#include "user/DriverAccess.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppParamAddress.h"

#include "platform/ui/DialogTemplate.h"

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <functional>
#include <map>

namespace {

using Bytes = std::vector<BYTE>;

// Turns hex text into bytes: every non-hex character is dropped, then each pair of digits makes
// one byte, so "0A 4D" gives 0x0A and 0x4D, that is 10 and 77.
Bytes Hex(const std::string& str)
{
    Bytes v;
    std::string s;
    for (char c : str)
        if (std::isxdigit(static_cast<unsigned char>(c)))
            s += c;
    // "i + 1 < size" stops before a lone last digit, so an odd digit count drops the final digit.
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        v.push_back(static_cast<BYTE>(std::stoi(s.substr(i, 2), nullptr, 16)));
    return v;
}

// Builds a four-part dotted address parameter from the first four bytes of the list, stores it in
// the group under its key, with the key as its name, and returns it. The list must hold at least
// four bytes, since SetData reads four.
CAppParamAddress* AddAddress(CAppParamGroup* pGroup, const char* pszKey, std::initializer_list<BYTE> bytes)
{
    auto* p = new CAppParamAddress(pszKey);
    p->SetPartNumber(4);
    p->SetSeparator(".");
    p->SetData(bytes.begin(), 4);
    p->SetName(pszKey);
    pGroup->SetAt(pszKey, p);
    return p;
}

// Id of the in-memory dialog template CFirstPage registers and builds from.
constexpr UINT IDD_FIRST_PAGE = 20994;

// The sheet's first page with its " Link Parameters" box.
class CFirstPage : public CPropertyPage
{
public:
    // The template is registered before the sheet creates the page. Its one auto checkbox carries
    // CPageOnlineAddress's IDC_LINK_PARAMETERS id, so the online page can find it on the sheet's
    // first page.
    CFirstPage() : CPropertyPage(IDD_FIRST_PAGE)
    {
        ST_DLG_TEMPLATE tpl;
        tpl.nID = IDD_FIRST_PAGE;
        tpl.strTitle = "General";
        tpl.dwStyle = WS_CHILD | DS_SETFONT;
        tpl.cx = 200;
        tpl.cy = 100;
        tpl.items.push_back({CPageOnlineAddress::IDC_LINK_PARAMETERS, "BUTTON", " Link Parameters",
                             WS_VISIBLE | BS_AUTOCHECKBOX, 0, 10, 10, 120, 12});
        CDialogTemplates::Register(AfxGetThisInstance(), tpl);
    }
    BOOL OnInitDialog() override
    {
        CPropertyPage::OnInitDialog();
        // Checked from the start, so the read tests can tell whether leaving the online page
        // cleared it: cleared after a new host name, still checked after the same one.
        CheckDlgButton(CPageOnlineAddress::IDC_LINK_PARAMETERS, BST_CHECKED);
        return TRUE;
    }
};

class CPageOnlineAddressTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        // SetOnlineQuery hands back the query it replaces; that query is restored in TearDown,
        // since a static setting would otherwise outlast this fixture.
        m_previousOnline = CPageOnlineAddress::SetOnlineQuery([this] { return m_bOnline; });
        m_pDevice.reset(AddGroup(nullptr, "DEV", "EQUIPMENT_PROFILE_EIP", "Device"));
        AddAddress(m_pDevice.get(), "NET_IPADDR", {10, 77, 0, 2});
        // Bit 0x02 is set on the configured host name; the read test checks it is cleared once the
        // device's name is taken.
        AddText(m_pDevice.get(), "NET_HOST", "configured")->ModifyFlags(0, 0x02);
        AddNumber(m_pDevice.get(), "AUTOLINK", 1);
        m_pOnline = AddGroup(m_pDevice.get(), "ONLINE_ADDRESS", nullptr, "Port");
        AddText(m_pOnline, "GENERAL_GRP", "")->ModifyFlags(0, 0x42);
        AddNumber(m_pOnline, "ENABLE_ADDRESS_TYPE", 2)->SetName("Address Type");
        AddNumber(m_pOnline, "ENABLE_DNS", 0)->SetName("DNS");
        AddText(m_pOnline, "IP_GRP", "")->ModifyFlags(0, 0x42);
        for (const char* pszKey : {"GEN_IPADDR", "GEN_NEWIPADDR", "GEN_IPMASK", "GEN_IPGATEWAY", "GEN_PRIMARY_DNS",
                                   "GEN_SECONDARY_DNS"})
            AddAddress(m_pOnline, pszKey, {0, 0, 0, 0});
        AddText(m_pOnline, "GEN_DOMAIN", "");
        AddText(m_pOnline, "HOST_GRP", "")->ModifyFlags(0, 0x42);
        AddText(m_pOnline, "NET_HOST", "");
        AddText(m_pOnline, "PHYS_GRP", "")->ModifyFlags(0, 0x42);
        AddNumber(m_pOnline, "AUTO_PORT_DUPLEX", 1);
        AddNumber(m_pOnline, "PORT_SPEED", 0);
        AddNumber(m_pOnline, "DUPLEX", 0);
    }
    void TearDown() override
    {
        CPageOnlineAddress::SetOnlineQuery(m_previousOnline);
        // The device group is freed before the base fixture's teardown runs.
        m_pDevice.reset();
        CPagesTest::TearDown();
    }

    // The sheet runs modally with the page active; the action drives it.
    void Run(const std::function<void(CEDSSheet&, CPageOnlineAddress&)>& act)
    {
        // first and page are declared before the sheet, so they are destroyed after it and stay
        // valid while the sheet holds their pointers.
        CFirstPage first;
        CPageOnlineAddress page(m_pDevice.get(), &m_resources);
        CEDSSheet sheet("Device");
        sheet.AddPage(&first);
        sheet.AddPage(&page);
        QTimer::singleShot(0, [&] {
            // The sheet opens on its first page; the switch happens here, and pending events are
            // processed so the page's activation has run before the action.
            sheet.SetActivePage(&page);
            QApplication::processEvents();
            act(sheet, page);
            sheet.CDialog::EndDialog(2);
        });
        sheet.DoModal();
    }

    std::string Shown(CPageOnlineAddress& page, const char* pszKey) { return ShownValue(page.GetList(), pszKey); }
    std::string Description(CPageOnlineAddress& page, const char* pszKey)
    {
        return ShownDescription(page.GetList(), pszKey);
    }

    CPageOnlineAddress::OnlineQuery m_previousOnline;
    BOOL m_bOnline = FALSE;
    std::unique_ptr<CAppParamGroup> m_pDevice;
    CAppParamGroup* m_pOnline = nullptr;
};

TEST_F(CPageOnlineAddressTest, OfflineNothingIsKnownAndNothingCanBeWritten)
{
    Run([&](CEDSSheet& sheet, CPageOnlineAddress& page) {
        ASSERT_EQ(sheet.GetActivePage(), &page);
        // While offline, all three driver buttons are disabled.
        for (int nId : {CPageOnlineAddress::IDC_GET, CPageOnlineAddress::IDC_SET_PART, CPageOnlineAddress::IDC_SET_ALL})
            EXPECT_FALSE(page.GetDlgItem(nId)->IsWindowEnabled()) << nId;
        // Not read: no value, and the reason under the row's help.
        for (const char* pszKey : {"ENABLE_ADDRESS_TYPE", "GEN_IPMASK", "NET_HOST", "PORT_SPEED"}) {
            EXPECT_EQ(Shown(page, pszKey), "") << pszKey;
            // An unread row carries both bits of 0x4040.
            EXPECT_EQ(m_pOnline->_GetAt(pszKey)->GetFlags() & 0x4040, 0x4040u) << pszKey;
        }
        EXPECT_EQ(Description(page, "GEN_IPMASK"), "Not read from the device yet.");
        EXPECT_EQ(m_pOnline->_GetAt("IP_GRP")->GetFlags() & 0x4000, 0u); // not editable before: left as it was
        // The configured address and host name are the online ones at first.
        CByteArray arr;
        m_pOnline->_GetAt("GEN_IPADDR")->GetData(arr);
        EXPECT_EQ(Bytes(arr.GetData(), arr.GetData() + 4), Hex("0A 4D 00 02"));
        EXPECT_EQ(m_pOnline->_GetAt("GEN_IPADDR")->GetFlags() & 0x02, 0x02u);
        EXPECT_EQ(m_pOnline->_GetAt("GEN_NEWIPADDR")->GetFlags() & 0x02, 0u);
        Shot(sheet.m_hWnd, "online-address-before-read");
        // The handlers are called directly because their buttons are disabled. Each refuses with
        // the same box, so two equal entries are expected.
        page.OnSetValues();
        page.OnSetAllValues();
        EXPECT_EQ(m_boxes, std::vector<std::string>(2, "You have to get values from device before doing a write."));
    });
    // Offline, leaving changes nothing of the node.
    CString strHost;
    // This is read after DoModal returned, so after the page was left.
    m_pDevice->_GetAt("NET_HOST")->GetValue(strHost);
    EXPECT_EQ(std::string(strHost.GetString()), "configured");
}

TEST_F(CPageOnlineAddressTest, WithoutTheNewAddressThePageIsNotShown)
{
    // With no new-address row, OnSetActive refuses the page; it is called here with no sheet or
    // window at all.
    ASSERT_TRUE(m_pOnline->RemoveParam("GEN_NEWIPADDR"));
    CPageOnlineAddress page(m_pDevice.get(), &m_resources);
    EXPECT_FALSE(page.OnSetActive());
}

// The page with the two key lists of its last exchange set by the test.
class CMarkedPage : public CPageOnlineAddress
{
public:
    using CPageOnlineAddress::CPageOnlineAddress;
    // pszRead goes into the read list only and pszBoth into both lists; Refill rebuilds the rows
    // so their pictures follow the lists.
    void Mark(const char* pszRead, const char* pszBoth)
    {
        m_rows.GetKeysRead().Add(pszRead);
        m_rows.GetKeysRead().Add(pszBoth);
        m_rows.GetKeysNotRead().Add(pszBoth);
        Refill();
    }
};

// Each row's read state is a picture in the unit column, beside the unit: none before a read, the
// page's (the channel configuration's) "IconOK" for a value read and "IconKO" for one not read (a key in
// both lists was not).
TEST_F(CPageOnlineAddressTest, EachRowShowsItsReadStateBesideItsUnit)
{
    CPluginImages pictures; // the plug-in's pictures, as the program has them
    CAppResources* pImages = &m_resources;
    // Both pictures are added to the fixture's resources so that GetImageIndex finds them by name.
    pImages->AddIcon("IconKO", "", 301, FALSE);
    pImages->AddIcon("IconOK", "", 11222, FALSE);
    const int nOK = static_cast<int>(pImages->GetImageIndex("IconOK", ""));
    const int nKO = static_cast<int>(pImages->GetImageIndex("IconKO", ""));
    // The indices must differ, or a read row and an unread row could not be told apart.
    ASSERT_NE(nOK, nKO);
    // A unit on PORT_SPEED checks that the picture sits beside the unit text instead of replacing
    // it.
    dynamic_cast<CAppParamNumeric*>(m_pOnline->_GetAt("PORT_SPEED"))->SetUnit("Mbit/s");
    CFirstPage first;
    CMarkedPage page(m_pDevice.get(), &m_resources);
    CEDSSheet sheet("Device");
    sheet.AddPage(&first);
    sheet.AddPage(&page);
    using Cells = std::map<std::string, std::pair<int, std::string>>;
    Cells before;
    Cells after;
    // For each row bound to a parameter, records the image and text of column 2, the unit column,
    // under the parameter's key; rows with no parameter are skipped.
    auto Read = [&](Cells& units) {
        CMFCCtrlList& list = page.GetList();
        for (int i = 0; i < list.GetItemCount(); ++i) {
            LVITEM item{};
            item.mask = LVIF_IMAGE;
            item.iItem = i;
            item.iSubItem = 2;
            if (list.GetRowParam(i) != nullptr && list.GetItem(&item))
                units[list.GetRowParam(i)->GetKey().GetString()] = {item.iImage, list.GetItemText(i, 2).GetString()};
        }
    };
    QTimer::singleShot(0, [&] {
        sheet.SetActivePage(&page);
        QApplication::processEvents();
        Read(before);
        // Marked between two readings of the same page, so the same rows are compared before and
        // after.
        page.Mark("NET_HOST", "GEN_IPMASK");
        Read(after);
        Shot(sheet.m_hWnd, "online-address-read-states");
        sheet.CDialog::EndDialog(2);
    });
    sheet.DoModal();
    ASSERT_EQ(before.size(), after.size());
    ASSERT_EQ(after.count("PORT_SPEED"), 1u);
    for (const auto& [strKey, unit] : before)
        EXPECT_EQ(unit.first, -1) << strKey;
    for (const auto& [strKey, unit] : after) {
        // NET_HOST is only in the read list, so it gets the OK picture; GEN_IPMASK is in both, so
        // it gets the KO picture; every other row keeps no picture (-1).
        const int nExpected = strKey == "NET_HOST" ? nOK : strKey == "GEN_IPMASK" ? nKO : -1;
        EXPECT_EQ(unit.first, nExpected) << strKey;
        EXPECT_EQ(unit.second, strKey == "PORT_SPEED" ? "Mbit/s" : "") << strKey;
    }
}

// A fake device behind the driver: the TCP/IP Interface and Ethernet Link
// replies in turn; the driver runs in a namespace of the test's own.
class CPageOnlineAddressReadTest : public CPageOnlineAddressTest
{
protected:
    void SetUp() override
    {
        CPageOnlineAddressTest::SetUp();
        // Creating the namespace needs root; the driver then goes online inside it.
        ASSERT_TRUE(nethra::test::EnterIsolatedHost()) << "cannot make a network namespace (needs root)";
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        // With the query now TRUE, the page counts as online and reads the device as soon as it
        // opens.
        m_bOnline = TRUE;
        // Each request is recorded and answered with the reply at its own position, clamped to the
        // last one: with two replies, requests 1 and 2 get replies 0 and 1, and a third would get
        // reply 1 again. Every call reports status 0 and returns 1.
        m_previousSend = SetDriverSendReceive([this](BYTE, DWORD, WORD wLength, const BYTE* pbyRequest, WORD* pwReply,
                                                     BYTE* pbyReply, DWORD* pdwStatus, DWORD*) -> DWORD {
            m_requests.emplace_back(pbyRequest, pbyRequest + wLength);
            const Bytes& reply = m_replies[std::min(m_requests.size(), m_replies.size()) - 1];
            std::memcpy(pbyReply, reply.data(), reply.size());
            *pwReply = static_cast<WORD>(reply.size());
            *pdwStatus = 0;
            return 1;
        });
    }
    void TearDown() override
    {
        // Undone in reverse of SetUp: the send function, then the driver, then the base fixture.
        SetDriverSendReceive(m_previousSend);
        GetDriverAccess().GoOffline();
        CPageOnlineAddressTest::TearDown();
    }
    DriverSendReceive m_previousSend;
    std::vector<Bytes> m_requests;
    // Two replies, taken in order by the fake send.
    std::vector<Bytes> m_replies{
        Hex("81 00 00 00 01 00 00 00 14 00 00 00 00 00 00 00 02 00 20 F6 24 01"
            "02 00 4D 0A 00 FF FF FF 01 00 4D 0A 00 00 00 00 00 00 00 00"
            "03 00 6C 61 62 00 08 00 61 64 61 70 74 65 72 31"),
        Hex("81 00 00 00 64 00 00 00 0F 00 00 00")};
};

TEST_F(CPageOnlineAddressReadTest, ReadValuesAreShownAndTheHostNameIsTakenOnLeaving)
{
    Run([&](CEDSSheet& sheet, CPageOnlineAddress& page) {
        EXPECT_TRUE(page.GetDlgItem(CPageOnlineAddress::IDC_GET)->IsWindowEnabled());
        // Opened online, the page has read the device already; Get reads it again.
        EXPECT_EQ(m_requests.size(), 2u);
        EXPECT_FALSE(page.IsReadPending());
        // Each part is right-aligned in three characters, so 0 shows as "  0".
        EXPECT_EQ(Shown(page, "GEN_IPMASK"), "255.255.255.  0");
        // Without a second copy, the clamp would answer both of Get's requests, the third and
        // fourth, with the last reply; appending the pair gives them the same two replies in
        // order.
        const std::vector<Bytes> again = m_replies;
        m_replies.insert(m_replies.end(), again.begin(), again.end());
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageOnlineAddress::IDC_GET, BN_CLICKED), 0);
        EXPECT_EQ(m_requests.size(), 4u);
        EXPECT_EQ(Shown(page, "GEN_IPMASK"), "255.255.255.  0");
        EXPECT_EQ(Shown(page, "NET_HOST"), "adapter1");
        // After the read, PORT_SPEED carries neither bit of 0x4040.
        EXPECT_EQ(m_pOnline->_GetAt("PORT_SPEED")->GetFlags() & 0x4040, 0u);
        // The streamed text is built only on failure, when m_boxes has an entry, so front() then
        // has something to show.
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front();
        Shot(sheet.m_hWnd, "online-address-after-read");
        // Leaving: the device's host name becomes the configured one.
        EXPECT_TRUE(page.OnKillActive());
        EXPECT_EQ(sheet.GetPage(0)->IsDlgButtonChecked(CPageOnlineAddress::IDC_LINK_PARAMETERS),
                  static_cast<UINT>(BST_UNCHECKED));
    });
    CString strHost;
    m_pDevice->_GetAt("NET_HOST")->GetValue(strHost);
    // The device now holds the read name, its 0x02 bit is cleared, and AUTOLINK has gone from 1 to
    // 0.
    EXPECT_EQ(std::string(strHost.GetString()), "adapter1");
    EXPECT_EQ(m_pDevice->_GetAt("NET_HOST")->GetFlags() & 0x02, 0u);
    DWORD dwAutoLink = 1;
    m_pDevice->_GetAt("AUTOLINK")->GetValue(dwAutoLink);
    EXPECT_EQ(dwAutoLink, 0u);
}

// What the device did not give is shown as not read, with the reason; what it gave is shown.
TEST_F(CPageOnlineAddressReadTest, ValuesTheDeviceDidNotGiveAreShownNotRead)
{
    struct ST_CASE {
        const char* pszName;
        std::vector<Bytes> replies;
        std::vector<const char*> notRead;
        const char* pszReason;
    };
    // The first case gives the normal interface reply, then a refusal for the link. The second has
    // a single refusal, which the clamp in the fake send uses for every request, and it lists
    // PORT_SPEED under the broader reason.
    const ST_CASE cases[] = {
        {"the Ethernet Link refused", {m_replies[0], Hex("81 00 05 00")}, {"AUTO_PORT_DUPLEX", "PORT_SPEED", "DUPLEX"},
         "Not read: the device did not give this value."},
        {"the TCP/IP Interface refused",
         {Hex("81 00 05 00")},
         {"ENABLE_ADDRESS_TYPE", "GEN_NEWIPADDR", "GEN_IPMASK", "NET_HOST", "PORT_SPEED"},
         "Not read: the read of the device failed."},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Only m_requests is emptied per case; m_boxes keeps both cases' boxes, so the count after
        // the loop covers both runs.
        m_replies = c.replies;
        m_requests.clear();
        Run([&](CEDSSheet& sheet, CPageOnlineAddress& page) {
            for (const char* pszKey : c.notRead) {
                EXPECT_EQ(Shown(page, pszKey), "") << pszKey;
                // The description need only contain the reason, not equal it.
                EXPECT_EQ(Description(page, pszKey).find(c.pszReason) != std::string::npos, true) << pszKey;
            }
            // The address the page reaches the device at is the configured one, whatever was read.
            EXPECT_EQ(Shown(page, "GEN_IPADDR"), " 10. 77.  0.  2");
            // Only the first case has two replies; its interface values were read, so the mask
            // shows.
            if (c.replies.size() == 2) {
                EXPECT_EQ(Shown(page, "GEN_IPMASK"), "255.255.255.  0");
                Shot(sheet.m_hWnd, "online-address-link-not-read");
            }
        });
    }
    ASSERT_EQ(m_boxes.size(), 1u); // the failed read of the whole interface tells the user itself
}

TEST_F(CPageOnlineAddressReadTest, TheSameHostNameChangesNothingOnLeaving)
{
    // Preset to the name the fake reply gives, so leaving finds no difference.
    m_pDevice->_GetAt("NET_HOST")->SetValue(CString("adapter1"));
    Run([&](CEDSSheet& sheet, CPageOnlineAddress& page) {
        // Opened online, the page has read the device's host name.
        EXPECT_FALSE(page.IsReadPending());
        EXPECT_TRUE(page.OnKillActive());
        // With no new name, the link box stays checked and AUTOLINK stays 1.
        EXPECT_EQ(sheet.GetPage(0)->IsDlgButtonChecked(CPageOnlineAddress::IDC_LINK_PARAMETERS),
                  static_cast<UINT>(BST_CHECKED));
    });
    DWORD dwAutoLink = 0;
    m_pDevice->_GetAt("AUTOLINK")->GetValue(dwAutoLink);
    EXPECT_EQ(dwAutoLink, 1u);
}

TEST_F(CPageOnlineAddressReadTest, AReadWithoutTheConfiguredAddressIsReportedAndThePageStays)
{
    // With no configured address, the read on opening cannot take place, so the page stays pending
    // and Get sends no request at all.
    ASSERT_TRUE(m_pDevice->RemoveParam("NET_IPADDR"));
    Run([&](CEDSSheet& sheet, CPageOnlineAddress& page) {
        EXPECT_TRUE(page.IsReadPending());
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageOnlineAddress::IDC_GET, BN_CLICKED), 0);
        EXPECT_TRUE(m_requests.empty());
        EXPECT_EQ(sheet.GetActivePage(), &page);
    });
    // The failure reaches the output log as a message containing "Bad pointer", and the value
    // paired with it must be 0.
    const auto it = std::find_if(m_output.m_messages.begin(), m_output.m_messages.end(),
                                 [](const auto& m) { return m.first.find("Bad pointer") != std::string::npos; });
    ASSERT_NE(it, m_output.m_messages.end());
    EXPECT_EQ(it->second, 0);
}

} // namespace
