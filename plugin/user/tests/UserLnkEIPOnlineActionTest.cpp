// The explicit message window in the sheet its profile places it in: the
// request path from its fields, the field and service checks, the request
// bytes of single and repeated sends (a fake device behind the driver), and
// live exchanges with the test responder on the peer host (seen by tshark).
#include "OnlineTestSupport.h"

#include "user/OnlineLinks.h"
#include "user/DiagTick.h"
#include "user/UserLnkEIPOnlineAction.h"

#include "common/PluginGlobals.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppPage.h"
#include "vantor/AppSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <sstream>
#include <thread>

namespace {

class CUserLnkEIPOnlineActionTest : public COnlineTest
{
protected:
    // Each step is asserted, so without root the test stops here before any sheet opens. The
    // node's alias is the name of the profile created here, whose one link is of the online EIP
    // action class.
    void SetUp() override
    {
        COnlineTest::SetUp();
        ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        ASSERT_TRUE(RegisterOnlineLinkClasses());
        m_res.SetKey("NET_TCP");
        m_res.Init();
        CAppParamGroup* pProfile = m_res.CreateProfile("ONLINE_ACTION");
        pProfile->SetAt("SYS_LINK_0", new CAppParamGroup("Link Online EIP Action"))->SetName("Link Online EIP Action");
        m_node.SetAlias("ONLINE_ACTION");
        // The window's target starts as the lab's peer host, 10.77.0.2. The live test checks that
        // the same four bytes are still there after its page is left.
        const BYTE abyPeer[4] = {10, 77, 0, 2};
        SetOnlineIpAddress(abyPeer);
    }
    void TearDown() override
    {
        // One test turns expert mode on. It is turned off here so the next test starts with the
        // path controls hidden again.
        SetExpertMode(FALSE);
        // The lab, if StartPeer made one, goes before the base class tears down the rest.
        m_pLab.reset();
        COnlineTest::TearDown();
    }
    // Only the live exchange test needs the second host and its responder. Each assertion ends the
    // test early when the namespaces or the veth pair cannot be made.
    void StartPeer()
    {
        m_pLab = std::make_unique<nethra::test::CNetLab>();
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
        ASSERT_TRUE(m_pLab->StartResponder({}));
    }
    // singleShot(0) defers fnInside until the sheet that OnProperties shows is up and its page
    // holds a link. A missing link, or one of another class, fails the test without calling
    // fnInside. A sheet still visible afterwards is ended with IDOK so OnProperties can return.
    void Run(const std::function<void(CAppSheet&, CUserLnkEIPOnlineAction&)>& fnInside)
    {
        CAppSheet sheet;
        QTimer::singleShot(0, [&] {
            CAppPage* pPage = sheet.GetAppPage(-1);
            auto* pLink = pPage != nullptr ? dynamic_cast<CUserLnkEIPOnlineAction*>(pPage->GetLink()) : nullptr;
            EXPECT_NE(pLink, nullptr);
            if (pLink != nullptr)
                fnInside(sheet, *pLink);
            if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
                sheet.CDialog::EndDialog(IDOK);
        });
        m_res.OnProperties(&m_node, &sheet);
    }
    // Controls are looked up by dialog ID on page -1 of the sheet, fresh on each call.
    static CWnd* Item(CAppSheet& sheet, UINT nId) { return sheet.GetAppPage(-1)->GetDlgItem(static_cast<int>(nId)); }
    static void Click(CAppSheet& sheet, UINT nId)
    {
        // The click goes through the Qt button, so the window gets a real click, and a check box
        // toggles. A control that is not a button fails the test.
        auto* pWidget = qobject_cast<QAbstractButton*>(Item(sheet, nId)->m_hWnd);
        ASSERT_NE(pWidget, nullptr);
        pWidget->click();
    }
    // Types a field's text and tells the window, as leaving the field does.
    static void Type(CAppSheet& sheet, CUserLnkEIPOnlineAction& link, UINT nId, const char* pszText)
    {
        // SetWindowText alone raises no notice; OnUserChange is what makes the window reread the
        // field and rebuild the path.
        Item(sheet, nId)->SetWindowText(pszText);
        link.OnUserChange(nId);
    }
    static void Service(CAppSheet& sheet, CUserLnkEIPOnlineAction& link, UINT nItem)
    {
        // The service is chosen by combo index, not by number: index 3 shows number 1, and index 0
        // is the entry whose number is typed.
        dynamic_cast<CAppCtrlCombo*>(Item(sheet, CUserLnkEIPOnlineAction::IDC_SERVICE_NAME))->SetCurrentItem(nItem);
        link.OnUserChange(CUserLnkEIPOnlineAction::IDC_SERVICE_NAME);
    }
    static Bytes Dump(CAppSheet& sheet, UINT nId)
    {
        // Copies the hex dump control's CByteArray into the test's Bytes for comparison.
        CByteArray arr;
        dynamic_cast<CAppCtrlEditDump*>(Item(sheet, nId))->GetData(arr);
        return Bytes(arr.GetData(), arr.GetData() + arr.GetSize());
    }
    static void SetDump(CAppSheet& sheet, UINT nId, const Bytes& bytes)
    {
        // Builds a CByteArray from Bytes, since the dump control takes its data in that form.
        CByteArray arr;
        for (BYTE by : bytes)
            arr.Add(by);
        dynamic_cast<CAppCtrlEditDump*>(Item(sheet, nId))->SetData(arr);
    }
    static std::string Text(CAppSheet& sheet, UINT nId) { return Item(sheet, nId)->GetWindowText().GetString(); }
    // The counter may pass a value between two looks at it: a repeated send is waited for by "at least".
    static int Counter(CAppSheet& sheet) { return std::atoi(Text(sheet, CUserLnkEIPOnlineAction::IDC_COUNTER).c_str()); }
    // Polls cond while processing events, so the updates the worker queues to the window are
    // applied. A time-out after nMs (15 s by default) returns cond's last value, false.
    static bool WaitFor(const std::function<bool()>& cond, int nMs = 15000)
    {
        QElapsedTimer timer;
        timer.start();
        while (!cond() && timer.elapsed() < nMs) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return cond();
    }
    static void Shot(CAppSheet& sheet, const char* pszName)
    {
        // Screenshots go under the build directory in screenshots/plugin-user. Events are
        // processed first so the grab shows the latest state.
        const QString strDir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-user");
        QDir().mkpath(strDir);
        QApplication::processEvents();
        sheet.m_hWnd->grab().save(strDir + "/" + pszName + ".png");
    }

    CAppResources m_res;
    CAppParamGroup m_node{"NODE"};
    // Null unless StartPeer ran; reset in TearDown.
    std::unique_ptr<nethra::test::CNetLab> m_pLab;
};

TEST_F(CUserLnkEIPOnlineActionTest, TheFieldsMakeThePath)
{
    Run([&](CAppSheet& sheet, CUserLnkEIPOnlineAction& link) {
        const struct
        {
            const char* pszClass;
            const char* pszInstance;
            const char* pszAttribute; // null: not in the path
            const char* pszPath;
        } cases[] = {
            {"245", "1", "6", "20 F5 24 01 30 06"},
            {"768", "1", nullptr, "21 00 00 03 24 01"},
            {"1", "4660", nullptr, "20 01 25 00 34 12"},
            {"1", "1", "65535", "20 01 24 01 31 00 FF FF"},
        };
        // The cases trace CIP logical segments. Class 245 fits a byte: "20 F5". Class 768 = 0x0300
        // needs 16 bits: "21", a pad byte, then low byte first, "00 03". Instance 4660 = 0x1234
        // gives "25 00 34 12". Attribute 65535 gives "31 00 FF FF".
        for (const auto& c : cases) {
            const bool bAttribute = c.pszAttribute != nullptr;
            // The check box is clicked only when its state differs from the case, since a click
            // toggles it. The attribute field must then be enabled exactly when the box is
            // checked.
            if ((dynamic_cast<CButton*>(Item(sheet, CUserLnkEIPOnlineAction::IDC_ATTRIBUTE_CHECK))->GetCheck() == BST_CHECKED) != bAttribute)
                Click(sheet, CUserLnkEIPOnlineAction::IDC_ATTRIBUTE_CHECK);
            EXPECT_EQ(Item(sheet, CUserLnkEIPOnlineAction::IDC_ATTRIBUTE)->IsWindowEnabled(), bAttribute) << c.pszPath;
            Type(sheet, link, CUserLnkEIPOnlineAction::IDC_CLASS, c.pszClass);
            Type(sheet, link, CUserLnkEIPOnlineAction::IDC_INSTANCE, c.pszInstance);
            if (bAttribute)
                Type(sheet, link, CUserLnkEIPOnlineAction::IDC_ATTRIBUTE, c.pszAttribute);
            EXPECT_EQ(Dump(sheet, CUserLnkEIPOnlineAction::IDC_PATH), Hex(c.pszPath)) << c.pszPath;
        }
        // m_boxes collects the message boxes shown. None of the valid inputs may raise one.
        EXPECT_TRUE(m_boxes.empty());
        // Out of range or not a number: the box, and the path stays.
        for (const char* pszText : {"70000", "x"}) {
            m_boxes.clear();
            Type(sheet, link, CUserLnkEIPOnlineAction::IDC_CLASS, pszText);
            ASSERT_FALSE(m_boxes.empty()) << pszText;
            EXPECT_EQ(m_boxes.back(), "The class must be included in the [0,65535] interval.");
            EXPECT_EQ(Dump(sheet, CUserLnkEIPOnlineAction::IDC_PATH), Hex("20 01 24 01 31 00 FF FF"));
        }
        // Class is set back to 1 so only the attribute check is exercised. 65536 is one past the
        // range.
        Type(sheet, link, CUserLnkEIPOnlineAction::IDC_CLASS, "1");
        m_boxes.clear();
        Type(sheet, link, CUserLnkEIPOnlineAction::IDC_ATTRIBUTE, "65536");
        ASSERT_FALSE(m_boxes.empty());
        EXPECT_EQ(m_boxes.back(), "The attribute must be empty or included in the [0,65535] interval.");
        // The attribute is restored to 6 and the boxes cleared, so the service checks start from a
        // valid path.
        Type(sheet, link, CUserLnkEIPOnlineAction::IDC_ATTRIBUTE, "6");
        m_boxes.clear();

        // A named service fixes "Number"; the customer service opens it at 0.
        EXPECT_EQ(Text(sheet, CUserLnkEIPOnlineAction::IDC_SERVICE_NUMBER), "14");
        Service(sheet, link, 3);
        EXPECT_EQ(Text(sheet, CUserLnkEIPOnlineAction::IDC_SERVICE_NUMBER), "1");
        EXPECT_FALSE(Item(sheet, CUserLnkEIPOnlineAction::IDC_SERVICE_NUMBER)->IsWindowEnabled());
        Service(sheet, link, 0);
        EXPECT_EQ(Text(sheet, CUserLnkEIPOnlineAction::IDC_SERVICE_NUMBER), "0");
        EXPECT_TRUE(Item(sheet, CUserLnkEIPOnlineAction::IDC_SERVICE_NUMBER)->IsWindowEnabled());
        // Outside expert mode the path cannot be typed.
        EXPECT_FALSE(Item(sheet, CUserLnkEIPOnlineAction::IDC_PATH)->IsWindowVisible());
        EXPECT_FALSE(Item(sheet, CUserLnkEIPOnlineAction::IDC_ENTER_PATH)->IsWindowVisible());
    });
}

// Requests as they reach the driver: what is refused sends nothing, an odd
// typed path is padded in both modes, and the reply is shown with its status.
TEST_F(CUserLnkEIPOnlineActionTest, RequestsAreCheckedAndPaddedInBothModes)
{
    // Set before Run, so the path controls exist in their expert form when the page opens.
    SetExpertMode(TRUE);
    // CFakeDevice records each request's bytes in m_requests and answers from m_replies.
    CFakeDevice fake;
    Run([&](CAppSheet& sheet, CUserLnkEIPOnlineAction& link) {
        // A service over a byte, sent once or repeatedly: the box, nothing sent, no worker.
        Service(sheet, link, 0);
        // 272 does not fit a byte. Send and Continue must each show the box, leave Continue
        // unchecked, keep the fields enabled and send nothing.
        Item(sheet, CUserLnkEIPOnlineAction::IDC_SERVICE_NUMBER)->SetWindowText("272");
        Click(sheet, CUserLnkEIPOnlineAction::IDC_SEND);
        Click(sheet, CUserLnkEIPOnlineAction::IDC_CONTINUE);
        EXPECT_EQ(m_boxes, std::vector<std::string>(2, "The service value must be between 0 and 255."));
        EXPECT_FALSE(link.IsThreadRunning());
        EXPECT_EQ(dynamic_cast<CButton*>(Item(sheet, CUserLnkEIPOnlineAction::IDC_CONTINUE))->GetCheck(), BST_UNCHECKED);
        EXPECT_TRUE(Item(sheet, CUserLnkEIPOnlineAction::IDC_SEND)->IsWindowEnabled());
        EXPECT_TRUE(Item(sheet, CUserLnkEIPOnlineAction::IDC_CLASS)->IsWindowEnabled());
        EXPECT_TRUE(fake.m_requests.empty());

        // A path of three bytes typed in expert mode.
        Item(sheet, CUserLnkEIPOnlineAction::IDC_SERVICE_NUMBER)->SetWindowText("14");
        Click(sheet, CUserLnkEIPOnlineAction::IDC_ENTER_PATH);
        // Three path bytes are an odd count, which the request must pad to whole 16-bit words.
        SetDump(sheet, CUserLnkEIPOnlineAction::IDC_PATH, Hex("20 01 24"));
        // 8E is service 0x0E with the reply bit set, followed by general status 0 and no
        // additional status words, so nothing is received.
        fake.m_replies = {Hex("8E 00 00 00")};
        Click(sheet, CUserLnkEIPOnlineAction::IDC_SEND);
        ASSERT_EQ(fake.m_requests.size(), 1u);
        // Service 0x0E, path size 2 words, the three bytes, then a zero pad: 3 bytes round up to
        // 4, and 4 / 2 = 2.
        EXPECT_EQ(fake.m_requests[0], Hex("0E 02 20 01 24 00"));
        EXPECT_TRUE(Dump(sheet, CUserLnkEIPOnlineAction::IDC_RECEIVE).empty());
        EXPECT_EQ(Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS).rfind("CIP Status: 0x0.", 0), 0u) << Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS);
        EXPECT_GT(Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS).size(), std::string("CIP Status: 0x0.").size());
        // While the worker repeats, Send and the request fields are disabled. A count of at least
        // two shows it has sent twice.
        Click(sheet, CUserLnkEIPOnlineAction::IDC_CONTINUE);
        EXPECT_FALSE(Item(sheet, CUserLnkEIPOnlineAction::IDC_SEND)->IsWindowEnabled());
        EXPECT_FALSE(Item(sheet, CUserLnkEIPOnlineAction::IDC_CLASS)->IsWindowEnabled());
        ASSERT_TRUE(WaitFor([&] { return Counter(sheet) >= 2; }));
        Click(sheet, CUserLnkEIPOnlineAction::IDC_CONTINUE);
        ASSERT_TRUE(WaitFor([&] { return !link.IsThreadRunning(); }));
        EXPECT_TRUE(Item(sheet, CUserLnkEIPOnlineAction::IDC_SEND)->IsWindowEnabled());
        EXPECT_TRUE(Item(sheet, CUserLnkEIPOnlineAction::IDC_CLASS)->IsWindowEnabled());
        // One single send plus at least two repeated ones makes three or more requests, each
        // padded the same way.
        ASSERT_GE(fake.m_requests.size(), 3u);
        EXPECT_EQ(fake.m_requests[1], Hex("0E 02 20 01 24 00"));
        // In repeated mode the status shows the driver's status and the EtherNet/IP status, not
        // the CIP text.
        EXPECT_EQ(Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS), "Status = 0 (0x0), Status EtherNet/IP = 0 (0x0)");

        // Too long for the driver: not sent.
        const size_t nSent = fake.m_requests.size();
        // A six-byte path with 511 data bytes is refused by the driver with the status below, and
        // the device sees no request.
        SetDump(sheet, CUserLnkEIPOnlineAction::IDC_PATH, Hex("20 01 24 01 30 01"));
        SetDump(sheet, CUserLnkEIPOnlineAction::IDC_DATA, Bytes(511, 0x5A));
        Click(sheet, CUserLnkEIPOnlineAction::IDC_SEND);
        EXPECT_EQ(Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS), "Error. Status 32 (0x20). Extended status 0 (0x0).");
        EXPECT_EQ(fake.m_requests.size(), nSent);

        // A reply with a general status: its text, and nothing received.
        SetDump(sheet, CUserLnkEIPOnlineAction::IDC_DATA, Bytes());
        // General status 5: the status text begins with 0x5, and the received dump stays empty
        // even though bytes follow.
        fake.m_replies = {Hex("8E 00 05 00 01 02")};
        Click(sheet, CUserLnkEIPOnlineAction::IDC_SEND);
        EXPECT_EQ(Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS).rfind("CIP Status: 0x5.", 0), 0u) << Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS);
        EXPECT_TRUE(Dump(sheet, CUserLnkEIPOnlineAction::IDC_RECEIVE).empty());

        // A reply shorter than its additional status.
        SetDump(sheet, CUserLnkEIPOnlineAction::IDC_DATA, Bytes());
        // The additional status size says 2 words, which is 4 bytes, but only one byte follows.
        // The reply is rejected with a box and an empty status.
        fake.m_replies = {Hex("8E 00 00 02 00")};
        m_boxes.clear();
        Click(sheet, CUserLnkEIPOnlineAction::IDC_SEND);
        EXPECT_EQ(m_boxes, std::vector<std::string>{"Error: bad buffer size"});
        EXPECT_EQ(Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS), "");

        // Offline: the driver layer's box, and no device to send to.
        GetDriverAccess().GoOffline();
        // Offline, a single send shows one box and the status text. A repeated send then ends on
        // its own with a "Status = " line and adds no box.
        m_boxes.clear();
        const size_t nBefore = fake.m_requests.size();
        Click(sheet, CUserLnkEIPOnlineAction::IDC_SEND);
        EXPECT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS), "Cannot create a dynamic device. Status 4294901761 (0xFFFF0001).");
        Click(sheet, CUserLnkEIPOnlineAction::IDC_CONTINUE);
        ASSERT_TRUE(WaitFor([&] { return !link.IsThreadRunning() && Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS).rfind("Status = ", 0) == 0; }));
        Click(sheet, CUserLnkEIPOnlineAction::IDC_CONTINUE);
        EXPECT_EQ(m_boxes.size(), 1u); // the worker shows no box
        EXPECT_EQ(fake.m_requests.size(), nBefore);
    });
}

// Closing the sheet while Continue runs must end the worker before Run returns. The global flag is
// then false, and no request arrives in the next 700 ms.
TEST_F(CUserLnkEIPOnlineActionTest, ClosingWhileRepeatingJoinsTheWorker)
{
    CFakeDevice fake;
    Run([&](CAppSheet& sheet, CUserLnkEIPOnlineAction& link) {
        // Without expert mode the default fields are sent. Two counts show the worker is looping.
        Click(sheet, CUserLnkEIPOnlineAction::IDC_CONTINUE);
        ASSERT_TRUE(WaitFor([&] { return Counter(sheet) >= 2; }));
        EXPECT_TRUE(link.IsThreadRunning());
        EXPECT_TRUE(g_bOnlineActionThreadRunning.load());
        sheet.CDialog::EndDialog(IDCANCEL);
    });
    EXPECT_FALSE(g_bOnlineActionThreadRunning.load());
    const size_t nAfter = fake.m_requests.size();
    // After 700 ms the request count must not have moved.
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    EXPECT_EQ(fake.m_requests.size(), nAfter);
}

// The responder on the peer host: its identity's name, both send modes, a
// class it never answers in repeated mode, and the address kept on leaving.
TEST_F(CUserLnkEIPOnlineActionTest, ExchangesWithTheDevice)
{
    // Starts the peer's responder, then captures TCP port 44818 on the lab's interface into a
    // pcapng file that is decoded at the end.
    StartPeer();
    nethra::test::CCapture cap("tvlab0", Folder("explicit.pcapng"), "port 44818");
    ASSERT_TRUE(cap.Ok()) << "tshark cannot capture here";
    const BYTE abyNone[4] = {};
    Run([&](CAppSheet& sheet, CUserLnkEIPOnlineAction& link) {
        // Class 1, instance 1, attribute 7 with the starting service 14. The reply dump must match
        // the responder's bytes.
        Type(sheet, link, CUserLnkEIPOnlineAction::IDC_CLASS, "1");
        Type(sheet, link, CUserLnkEIPOnlineAction::IDC_INSTANCE, "1");
        Click(sheet, CUserLnkEIPOnlineAction::IDC_ATTRIBUTE_CHECK);
        Type(sheet, link, CUserLnkEIPOnlineAction::IDC_ATTRIBUTE, "7");
        Click(sheet, CUserLnkEIPOnlineAction::IDC_SEND);
        EXPECT_EQ(Dump(sheet, CUserLnkEIPOnlineAction::IDC_RECEIVE), Hex("13 54617276696320546573742041646170746572"));
        EXPECT_EQ(Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS).rfind("CIP Status: 0x0.", 0), 0u) << Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS);
        Shot(sheet, "explicit-message-window");
        // Connected mode reports send mode 1 and must bring back the same reply. Unconnected is
        // clicked again so the repeated part runs unconnected.
        Click(sheet, CUserLnkEIPOnlineAction::IDC_CONNECTED);
        EXPECT_EQ(link.GetSendMode(), 1u);
        Click(sheet, CUserLnkEIPOnlineAction::IDC_SEND);
        EXPECT_EQ(Dump(sheet, CUserLnkEIPOnlineAction::IDC_RECEIVE), Hex("13 54617276696320546573742041646170746572"));
        Click(sheet, CUserLnkEIPOnlineAction::IDC_UNCONNECTED);

        // A class the device never answers: the worker stops by itself.
        Type(sheet, link, CUserLnkEIPOnlineAction::IDC_CLASS, "102");
        // Up to 30 s is allowed, since the loop ends only after the driver gives up. The counter
        // stays at 1 because the first failing send ends it.
        Click(sheet, CUserLnkEIPOnlineAction::IDC_CONTINUE);
        ASSERT_TRUE(WaitFor([&] { return !link.IsThreadRunning() && Text(sheet, CUserLnkEIPOnlineAction::IDC_COUNTER) == "1"; }, 30000));
        const std::string strStatus = Text(sheet, CUserLnkEIPOnlineAction::IDC_STATUS);
        EXPECT_EQ(strStatus, "Status = 33 (0x21), Status EtherNet/IP = 0 (0x0)"); // the driver's time-out
        EXPECT_EQ(Text(sheet, CUserLnkEIPOnlineAction::IDC_COUNTER), "1");
        EXPECT_FALSE(Item(sheet, CUserLnkEIPOnlineAction::IDC_CLASS)->IsWindowEnabled()); // until Continue is unchecked
        Click(sheet, CUserLnkEIPOnlineAction::IDC_CONTINUE);
        EXPECT_TRUE(Item(sheet, CUserLnkEIPOnlineAction::IDC_CLASS)->IsWindowEnabled());
        Shot(sheet, "explicit-message-repeated");
        // The global address is cleared. OnKillActive then writes back the window's address, which
        // the check after Run expects to be 0A 4D 00 02.
        SetOnlineIpAddress(abyNone);
        sheet.GetAppPage(-1)->OnKillActive(); // as OK does
    });
    cap.Stop();
    BYTE abyTarget[4] = {};
    GetOnlineIpAddress(abyTarget);
    EXPECT_EQ(Bytes(abyTarget, abyTarget + 4), Hex("0A 4D 00 02"));
    // Only requests to port 44818 decoded as EtherNet/IP are kept, as command and CIP service
    // fields. Lines with command 0x0065 or 0x0066 are dropped, so the first line left is the first
    // unconnected request.
    std::istringstream in(cap.Decode("-Y 'tcp.dstport == 44818 && enip' -T fields -e enip.command -e cip.service"));
    std::vector<std::string> lines;
    for (std::string strLine; std::getline(in, strLine);)
        if (strLine.find("0x0065") == std::string::npos && strLine.find("0x0066") == std::string::npos)
            lines.push_back(strLine);
    // At least four requests must remain. The first three are checked in order: the unconnected
    // send, the connection opening, and the first connected send.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_NE(lines[0].find("0x006f"), std::string::npos) << lines[0]; // SendRRData
    EXPECT_NE(lines[0].find("0x0e"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("0x54"), std::string::npos) << lines[1]; // Forward_Open
    EXPECT_NE(lines[2].find("0x0070"), std::string::npos) << lines[2]; // SendUnitData
}

} // namespace
