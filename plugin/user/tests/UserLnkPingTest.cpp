// The ping window in the sheet its profile places it in: result lines, the
// loop on its worker thread with Stop on Error, the list's limit, closing
// during a loop, and nothing offline. The ping is injected; the driver is
// online in a namespace of the test's own.
#include "OnlineTestSupport.h"

#include "user/OnlineLinks.h"
#include "user/UserLnkPing.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppPage.h"
#include "vantor/AppSheet.h"

#include <QApplication>
#include <QAbstractButton>
#include <QDir>
#include <QWidget>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <thread>

namespace {

// Fixture for the ping window. SetUp brings the driver online in an isolated namespace and builds
// a profile whose one link is the ping link. It also swaps the link's ping function for a
// forwarder to m_ping, so every ping the window makes runs the lambda the test sets.
class CUserLnkPingTest : public COnlineTest
{
protected:
    void SetUp() override
    {
        COnlineTest::SetUp();
        ASSERT_TRUE(Isolate()) << "cannot make a network namespace (unshare(CLONE_NEWNET) needs root)";
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        ASSERT_TRUE(RegisterOnlineLinkClasses());
        m_res.SetKey("NET_TCP");
        m_res.Init();
        CAppParamGroup* pProfile = m_res.CreateProfile("PING_NODE");
        auto* pLink = pProfile->SetAt("SYS_LINK_0", new CAppParamGroup("Link Ping"));
        pLink->SetName("Link Ping");
        m_node.SetAlias("PING_NODE");
        // The old function is kept and restored in TearDown. The forwarder captures this, so it
        // calls whatever m_ping the test sets after SetUp, also from the worker thread.
        m_previous = CUserLnkPing::SetPingFunction([this](DWORD dwAddress, DWORD* pdwTime, BYTE* pbyTtl, BYTE* pbyBytes) {
            return m_ping(dwAddress, pdwTime, pbyTtl, pbyBytes);
        });
    }
    void TearDown() override
    {
        CUserLnkPing::SetPingFunction(m_previous);
        COnlineTest::TearDown();
    }
    // The window's sheet runs; fnInside drives it and may close it.
    void Run(const std::function<void(CAppSheet&, CUserLnkPing&)>& fnInside)
    {
        CAppSheet sheet;
        // singleShot(0) defers fnInside until the sheet is up. A sheet still visible afterwards is
        // ended with IDCANCEL so OnProperties returns.
        QTimer::singleShot(0, [&] {
            CAppPage* pPage = sheet.GetAppPage(-1);
            auto* pLink = pPage != nullptr ? dynamic_cast<CUserLnkPing*>(pPage->GetLink()) : nullptr;
            EXPECT_NE(pLink, nullptr);
            if (pLink != nullptr)
                fnInside(sheet, *pLink);
            if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
                sheet.CDialog::EndDialog(IDCANCEL);
        });
        m_res.OnProperties(&m_node, &sheet);
    }
    static CWnd* Item(CAppSheet& sheet, UINT nId) { return sheet.GetAppPage(-1)->GetDlgItem(static_cast<int>(nId)); }
    static std::vector<std::string> Lines(CAppSheet& sheet)
    {
        // Reads column 0 of every row. A missing list gives an empty vector instead of a null
        // dereference.
        auto* pList = dynamic_cast<CAppCtrlList*>(Item(sheet, CUserLnkPing::IDC_LIST));
        std::vector<std::string> vec;
        for (int i = 0; pList != nullptr && i < pList->GetItemCount(); ++i)
            vec.emplace_back(pList->GetItemText(i, 0).GetString());
        return vec;
    }
    static void Click(CAppSheet& sheet, UINT nId)
    {
        CWnd* pButton = Item(sheet, nId);
        ASSERT_NE(pButton, nullptr);
        auto* pWidget = qobject_cast<QAbstractButton*>(pButton->m_hWnd);
        ASSERT_NE(pWidget, nullptr);
        pWidget->click();
    }
    // Serves queued calls until the condition holds (at most 10 s).
    static bool WaitFor(const std::function<bool()>& cond)
    {
        QElapsedTimer timer;
        timer.start();
        // processEvents lets the updates the worker queues reach the list and buttons, with 5 ms
        // between looks.
        while (!cond() && timer.elapsed() < 10000) {
            QApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return cond();
    }

    CAppResources m_res;
    CAppParamGroup m_node{"NODE"};
    CUserLnkPing::PingFunction m_previous;
    // Each test sets this. It gets the address and out-pointers for time, TTL and byte count, and
    // returns success.
    std::function<BOOL(DWORD, DWORD*, BYTE*, BYTE*)> m_ping;
};

TEST_F(CUserLnkPingTest, EachPingGivesItsLine)
{
    const BYTE abyPeer[4] = {10, 77, 0, 2};
    DWORD dwPeer = 0;
    // dwPeer holds the address bytes in memory order, as the window passes them. The lambda
    // answers 0 ms for the peer and 3 ms for any other address.
    std::memcpy(&dwPeer, abyPeer, 4);
    m_ping = [&](DWORD dwAddress, DWORD* pdwTime, BYTE* pbyTtl, BYTE* pbyBytes) {
        *pdwTime = dwAddress == dwPeer ? 0 : 3;
        *pbyTtl = 64;
        *pbyBytes = 32;
        return dwAddress != 0x0900'4D0Au;
    };
    Run([&](CAppSheet& sheet, CUserLnkPing&) {
        auto* pAddress = dynamic_cast<CAppMaskAddrCtl*>(Item(sheet, CUserLnkPing::IDC_ADDRESS));
        ASSERT_NE(pAddress, nullptr);
        for (std::initializer_list<BYTE> address : {std::initializer_list<BYTE>{10, 77, 0, 2}, {10, 77, 0, 9},
                                                    {192, 168, 1, 10}}) {
            CByteArray arr;
            for (BYTE by : address)
                arr.Add(by);
            pAddress->SetData(arr);
            Click(sheet, CUserLnkPing::IDC_PING);
        }
        // A time of 0 prints as "<1 ms" and 3 as "3 ms". A failure gives the not-found line.
        // Address parts are zero-padded to three digits.
        EXPECT_EQ(Lines(sheet), (std::vector<std::string>{
                                    "Try 010.077.000.002: Success. 32 bytes sent in <1 ms, TTL=64.",
                                    "Try 010.077.000.009: Device not found.Time out.",
                                    "Try 192.168.001.010: Success. 32 bytes sent in 3 ms, TTL=64.",
                                }));
        const QString strDir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-user");
        QDir().mkpath(strDir);
        sheet.m_hWnd->grab().save(strDir + QStringLiteral("/ping-window.png"));
        // Offline, Ping adds nothing.
        GetDriverAccess().GoOffline();
        Click(sheet, CUserLnkPing::IDC_PING);
        EXPECT_EQ(Lines(sheet).size(), 3u);
        // Clear empties the list whether online or not.
        Click(sheet, CUserLnkPing::IDC_CLEAR);
        EXPECT_TRUE(Lines(sheet).empty());
    });
}

TEST_F(CUserLnkPingTest, StopOnErrorEndsTheLoopAtTheFirstFailure)
{
    std::atomic<int> nPings{0};
    m_ping = [&](DWORD, DWORD* pdwTime, BYTE* pbyTtl, BYTE* pbyBytes) {
        *pdwTime = 1;
        *pbyTtl = 64;
        *pbyBytes = 32;
        // Three successes, then failures: with Stop on Error the loop makes four calls, lists
        // three lines, unchecks Loop and re-enables Ping.
        return ++nPings <= 3 ? TRUE : FALSE;
    };
    Run([&](CAppSheet& sheet, CUserLnkPing& link) {
        Click(sheet, CUserLnkPing::IDC_STOP_ON_ERROR);
        Click(sheet, CUserLnkPing::IDC_LOOP);
        EXPECT_FALSE(Item(sheet, CUserLnkPing::IDC_PING)->IsWindowEnabled());
        // Both must hold: the worker has ended, and Ping is enabled again.
        ASSERT_TRUE(WaitFor([&] { return !link.IsThreadRunning() && Item(sheet, CUserLnkPing::IDC_PING)->IsWindowEnabled(); }));
        EXPECT_EQ(Lines(sheet).size(), 3u);
        EXPECT_EQ(dynamic_cast<CButton*>(Item(sheet, CUserLnkPing::IDC_LOOP))->GetCheck(), BST_UNCHECKED);
        EXPECT_TRUE(Item(sheet, CUserLnkPing::IDC_LOOP)->IsWindowEnabled());
        EXPECT_EQ(nPings.load(), 4);
    });
}

// Its column stays as wide as a fit over the lines it holds makes it, on a list narrower than its lines: the
// first line, the widest, widens it past the list's edge; once that line is dropped, and once the list is
// cleared (its room the same or not), the column narrows to the lines left. The window fits it again only when
// that could change it.
TEST_F(CUserLnkPingTest, TheListKeepsAtMost501Lines)
{
    int nPings = 0;
    m_ping = [&](DWORD, DWORD* pdwTime, BYTE* pbyTtl, BYTE* pbyBytes) {
        *pdwTime = nPings++ == 0 ? 999999 : 0;
        *pbyTtl = 1;
        *pbyBytes = 8;
        return TRUE;
    };
    Run([&](CAppSheet& sheet, CUserLnkPing&) {
        auto* pList = dynamic_cast<CAppCtrlList*>(Item(sheet, CUserLnkPing::IDC_LIST));
        ASSERT_NE(pList, nullptr);
        CRect rc;
        pList->GetWindowRect(&rc);
        pList->GetParent()->ScreenToClient(&rc);
        // The list is made only as wide as a short prefix, so every result line is wider than its
        // view.
        pList->MoveWindow(rc.left, rc.top, pList->GetStringWidth("Try 000.000.000.000: Success."), rc.Height());
        // Reads the width, refits the column and expects no change, which shows the window had
        // already fitted it. Returns the width it read.
        const auto fitted = [&](int nLine) {
            const int nWidth = pList->GetColumnWidth(0);
            pList->SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
            EXPECT_EQ(pList->GetColumnWidth(0), nWidth) << "after line " << nLine;
            return nWidth;
        };
        int nWidest = 0;
        int nLeft = 0;
        for (int i = 1; i <= 520; ++i) {
            Click(sheet, CUserLnkPing::IDC_PING);
            if (i == 1)
                nWidest = fitted(i);
            else if (i == 40 || i == 501)
                EXPECT_EQ(fitted(i), nWidest);
            else if (i == 502)
                nLeft = fitted(i);
            else if (i == 520)
                EXPECT_EQ(fitted(i), nLeft);
        }
        EXPECT_GT(nWidest, pList->GetViewWidth());
        EXPECT_LT(nLeft, nWidest);
        EXPECT_GT(nLeft, pList->GetViewWidth());
        EXPECT_EQ(Lines(sheet).size(), 501u);
        // With the count reset, the next line is the widest again, so the column widens back to
        // nWidest although the list stays at 501 lines.
        nPings = 0;
        Click(sheet, CUserLnkPing::IDC_PING);
        EXPECT_EQ(fitted(521), nWidest);
        // Cleared with one line, the list's room stays as it was (no scroll bar comes or goes).
        Click(sheet, CUserLnkPing::IDC_CLEAR);
        EXPECT_TRUE(Lines(sheet).empty());
        // One widest line after Clear gives the widest width again. A second Clear followed by a 0
        // ms line gives nLeft.
        nPings = 0;
        Click(sheet, CUserLnkPing::IDC_PING);
        EXPECT_EQ(fitted(1), nWidest);
        Click(sheet, CUserLnkPing::IDC_CLEAR);
        Click(sheet, CUserLnkPing::IDC_PING);
        EXPECT_EQ(Lines(sheet).size(), 1u);
        EXPECT_EQ(fitted(1), nLeft);
    });
}

TEST_F(CUserLnkPingTest, ClosingDuringALoopJoinsTheWorker)
{
    std::atomic<int> nPings{0};
    // Each call takes 150 ms. Closing during the loop must end the worker, so the count is still
    // the same 400 ms later.
    m_ping = [&](DWORD, DWORD* pdwTime, BYTE*, BYTE*) {
        ++nPings;
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        *pdwTime = 0;
        return TRUE;
    };
    Run([&](CAppSheet& sheet, CUserLnkPing& link) {
        Click(sheet, CUserLnkPing::IDC_LOOP);
        ASSERT_TRUE(WaitFor([&] { return nPings.load() >= 2; }));
        EXPECT_TRUE(link.IsThreadRunning());
        sheet.CDialog::EndDialog(IDCANCEL);
    });
    const int nAfter = nPings.load();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    EXPECT_EQ(nPings.load(), nAfter); // the worker has ended with the window
}

// The driver's own ping: the peer host answers, an unused address does not.
TEST_F(CUserLnkPingTest, TheDriverPingsThePeerHost)
{
    // Null gives this test the driver's own ping. TearDown still puts back m_previous.
    CUserLnkPing::SetPingFunction(nullptr);
    nethra::test::CNetLab lab;
    ASSERT_TRUE(lab.Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
    Run([&](CAppSheet& sheet, CUserLnkPing&) {
        auto* pAddress = dynamic_cast<CAppMaskAddrCtl*>(Item(sheet, CUserLnkPing::IDC_ADDRESS));
        ASSERT_NE(pAddress, nullptr);
        for (BYTE byLast : {2, 9}) {
            CByteArray arr;
            for (BYTE by : {BYTE{10}, BYTE{77}, BYTE{0}, byLast})
                arr.Add(by);
            pAddress->SetData(arr);
            Click(sheet, CUserLnkPing::IDC_PING);
        }
        const std::vector<std::string> lines = Lines(sheet);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].rfind("Try 010.077.000.002: Success. ", 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(", TTL=64."), std::string::npos) << lines[0];
        EXPECT_EQ(lines[1], "Try 010.077.000.009: Device not found.Time out.");
    });
}

} // namespace
