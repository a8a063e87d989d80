// The device general page: linked network settings, the number list, and the
// ping once and in a loop against a scripted echo.
#include "DeviceNodesFixture.h"
#include "InstalledData.h"
#include "UiTestSupport.h"

#include "pages/NextPrevSheet.h"
#include "pages/NodeSheets.h"
#include "pages/PageDeviceGeneral.h"

#include "vantor/AppParamAddress.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DrawnTexts.h"

#include <QAbstractButton>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>

namespace {

// The module group (TCPIP) of the installed channel description, as a new channel holds it.
CAppParamGroup* InstalledModuleGroup()
{
    CAppResources resources;
    resources.Init();
    std::unique_ptr<CAppParamGroup> pRoot = LoadInstalledDescription("conf_tcp", &resources);
    CAppParam* pCopy = CopyParamTree(pRoot != nullptr ? pRoot->_GetAt("TCPIP") : nullptr);
    if (pCopy != nullptr && pCopy->GetGroup() == nullptr) {
        delete pCopy;
        return nullptr;
    }
    return pCopy != nullptr ? pCopy->GetGroup() : nullptr;
}

class DevicePageTest : public DeviceNodesTest
{
protected:
    void SetUp() override
    {
        DeviceNodesTest::SetUp();
        m_pDevice = m_pConfigRoot->SetAt("EQUIPMENT_1", MakeDevice("EQUIPMENT_1", "EQUIPMENT_PROFILE_EIP", 7, nullptr));
        m_pDevice->SetValue("TOPIC NAME", CString("PRESS"));
        auto* pAddress = new CAppParamAddress("IP address");
        pAddress->SetPartNumber(4);
        const BYTE aby[] = {192, 168, 1, 20};
        pAddress->SetData(aby, 4);
        m_pDevice->SetAt("NET_IPADDR", pAddress);
        m_pDevice->SetAt("NET_HOST", new CAppParamValue("Host"))->SetValue(CString("old"));
        m_previousOnline = CNodeSheets::SetOnlineQuery([this] { return m_bOnline; });
    }
    void TearDown() override
    {
        CPageDeviceGeneral::SetPingFunction({});
        CNodeSheets::SetOnlineQuery(m_previousOnline);
        DeviceNodesTest::TearDown();
    }

    void Run(std::function<void(CPageDeviceGeneral&)> act)
    {
        CPageDeviceGeneral page(m_pDevice, nullptr);
        CEDSSheet sheet("Device");
        sheet.AddPage(&page);
        QTimer::singleShot(0, [&] {
            act(page);
            page.StopPing();
            sheet.CDialog::EndDialog(2);
        });
        sheet.DoModal();
    }

    BYTE LastByte() const
    {
        auto* pAddress = dynamic_cast<CAppParamArray*>(m_pDevice->_GetAt("NET_IPADDR"));
        return pAddress->GetData()[3];
    }
    BOOL ReadOnly(const char* pszKey) const
    {
        return m_pDevice->_GetAt(pszKey)->IsFlagsEnable(CAppParam::EN_FLAG_READ_ONLY);
    }
    static std::vector<std::string> Lines(CPageDeviceGeneral& page)
    {
        std::vector<std::string> lines;
        for (int i = 0; i < page.m_lstResults.GetItemCount(); ++i)
            lines.emplace_back(page.m_lstResults.GetItemText(i, 0).GetString());
        return lines;
    }
    static void WaitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        while (!done() && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    static void Shot(QWidget* pWidget, const char* pszName)
    {
        const QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-pages");
        QDir().mkpath(dir);
        QApplication::processEvents();
        pWidget->window()->grab().save(dir + "/" + pszName + ".png");
    }

    CAppParamGroup* m_pDevice = nullptr;
    CNodeSheets::OnlineQuery m_previousOnline;
    BOOL m_bOnline = FALSE;
};

TEST_F(DevicePageTest, LinkParametersFollowTheNumberAndTheName)
{
    m_pDevice->SetValue("AUTOLINK", 1L);
    m_pDevice->SetValue("KESTRANE NUMBER", static_cast<ULONG>(12));
    Run([&](CPageDeviceGeneral& page) {
        EXPECT_EQ(12, LastByte());
        EXPECT_EQ(std::string("PRESS"), Text(m_pDevice, "NET_HOST"));
        EXPECT_TRUE(ReadOnly("NET_IPADDR") && ReadOnly("NET_HOST"));
        EXPECT_EQ(2, page.m_lstParams.GetItemCount()); // the two of the six keys this device has, once each
        CString strSelected;
        page.m_cboNumber.GetLBText(page.m_cboNumber.GetCurSel(), strSelected);
        EXPECT_EQ(CString("012"), strSelected);
        CString strFirst;
        page.m_cboNumber.GetLBText(0, strFirst);
        EXPECT_EQ(CString("001"), strFirst);
        // Offline the ping controls are disabled.
        for (CButton* p : {&page.m_btnPing, &page.m_chkLoop, &page.m_chkStopOnError, &page.m_btnClear})
            EXPECT_FALSE(p->IsWindowEnabled());
        Shot(page.m_hWnd, "device-page-offline");

        // Unchecked: both flags go, and the number no longer moves the address.
        page.m_chkLink.SetCheck(BST_UNCHECKED);
        page.OnLinkParameters();
        EXPECT_FALSE(ReadOnly("NET_IPADDR") || ReadOnly("NET_HOST"));
        page.m_cboNumber.SetCurSel(page.m_cboNumber.FindStringExact(-1, "020"));
        page.OnNumberChange();
        EXPECT_EQ(12, LastByte());
        // Checked again: the number and the name apply at once.
        page.m_chkLink.SetCheck(BST_CHECKED);
        page.OnLinkParameters();
        EXPECT_EQ(20, LastByte());
        EXPECT_TRUE(ReadOnly("NET_IPADDR"));
    });
}

TEST_F(DevicePageTest, WithoutAutolinkTheBoxIsHidden)
{
    // A description that offers no automatic link: the installed one copies AUTOLINK from its
    // constants into every device as the page opens, so it goes from both.
    CAppParamGroup* pConst = nullptr;
    ASSERT_TRUE(GetUserConfigLink()->GetResources()->GetAt("SYS_CONST", pConst));
    pConst->RemoveParam("AUTOLINK");
    m_pDevice->RemoveParam("AUTOLINK");
    Run([&](CPageDeviceGeneral& page) { EXPECT_FALSE(page.m_chkLink.IsWindowVisible()); });
}

TEST_F(DevicePageTest, WithTheDhcpServerOffOnlyTheAddressAndTheDhcpTextAreListed)
{
    // The installed module group and the installed device's DHCP heading.
    CAppParamGroup* pModule = InstalledModuleGroup();
    ASSERT_NE(nullptr, pModule);
    m_pConfigRoot->SetAt("TCPIP", pModule);
    ASSERT_TRUE(pModule->SetValue("DISABLE_DHCP_SERVER", static_cast<DWORD>(1)));
    CAppParam* pHeading = CopyParamTree(GetDeviceLibraryRoot()->_GetAt("ETHERNETIP_EDS\\NET_TEXT_DHCP"));
    ASSERT_NE(nullptr, pHeading);
    m_pDevice->SetAt("NET_TEXT_DHCP", pHeading);
    Run([&](CPageDeviceGeneral& page) {
        ASSERT_EQ(2, page.m_lstParams.GetItemCount());
        EXPECT_EQ(m_pDevice->_GetAt("NET_IPADDR"), page.m_lstParams.GetRowParam(0));
        EXPECT_EQ(m_pDevice->_GetAt("NET_TEXT_DHCP"), page.m_lstParams.GetRowParam(1));
        EXPECT_EQ(CString("Disabled"), page.m_lstParams.GetItemText(1, 1));
        Shot(page.m_hWnd, "device-page-dhcp-server-disabled");
    });
}

// The library device's DHCP rows (as the installed description gives them, all shown) listed as the
// device's switch and identification say, from the moment the page opens.
TEST_F(DevicePageTest, TheDhcpRowsFollowTheSwitchAsThePageOpens)
{
    CAppParamGroup* pModule = InstalledModuleGroup();
    ASSERT_NE(nullptr, pModule);
    m_pConfigRoot->SetAt("TCPIP", pModule);
    for (const char* pszKey : {"NET_TEXT_DHCP", "NET_ENABLE_DHCP", "NET_DHCP_TYPE", "NET_HOST", "NET_MAC_ADDRESS"}) {
        CAppParam* pCopy = CopyParamTree(GetDeviceLibraryRoot()->_GetAt(CString("ETHERNETIP_EDS\\") + pszKey));
        ASSERT_NE(nullptr, pCopy) << pszKey;
        m_pDevice->RemoveParam(pszKey);
        m_pDevice->SetAt(pszKey, pCopy);
    }
    const struct
    {
        DWORD dwEnable, dwType;
        std::vector<std::string> rows;
    } cases[] = {
        {0, 0, {"NET_IPADDR", "NET_TEXT_DHCP", "NET_ENABLE_DHCP"}},
        {1, 0, {"NET_IPADDR", "NET_TEXT_DHCP", "NET_ENABLE_DHCP", "NET_DHCP_TYPE", "NET_MAC_ADDRESS"}},
        {1, 1, {"NET_IPADDR", "NET_TEXT_DHCP", "NET_ENABLE_DHCP", "NET_DHCP_TYPE", "NET_HOST"}},
        {0, 1, {"NET_IPADDR", "NET_TEXT_DHCP", "NET_ENABLE_DHCP"}},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(m_pDevice->SetValue("NET_ENABLE_DHCP", c.dwEnable));
        ASSERT_TRUE(m_pDevice->SetValue("NET_DHCP_TYPE", c.dwType));
        Run([&](CPageDeviceGeneral& page) {
            std::vector<std::string> rows;
            for (int i = 0; i < page.m_lstParams.GetItemCount(); ++i)
                rows.emplace_back(page.m_lstParams.GetRowParam(i)->GetKey().GetString());
            EXPECT_EQ(c.rows, rows) << c.dwEnable << " " << c.dwType;
            if (c.dwEnable == 0 && c.dwType == 0)
                Shot(page.m_hWnd, "device-page-dhcp-off");
        });
    }
}

// The result column stays as wide as a fit over every line it holds makes it (the page fits it only when
// that could change it): lines come, the scroll bar shows, the oldest go, the list is cleared.
TEST_F(DevicePageTest, PingLinesKeepTheNewest501)
{
    m_bOnline = TRUE;
    std::atomic<int> nCalls{0};
    CPageDeviceGeneral::SetPingFunction([&](const BYTE*, DWORD* pdwTime, BYTE* pbyTtl, BYTE* pbyBytes) {
        *pdwTime = (nCalls++ % 2 == 0) ? 0 : 3;
        *pbyTtl = 64;
        *pbyBytes = 32;
        return TRUE;
    });
    Run([&](CPageDeviceGeneral& page) {
        CListCtrl& list = page.m_lstResults;
        const auto fits = [&](const char* pszWhen) {
            const int nWidth = list.GetColumnWidth(0);
            list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
            EXPECT_EQ(list.GetColumnWidth(0), nWidth) << pszWhen;
        };
        page.OnPing();
        page.OnPing();
        QApplication::processEvents();
        EXPECT_EQ((std::vector<std::string>{"Try 192.168.001.020: Success. 32 bytes sent in <1 ms, TTL=64.",
                                            "Try 192.168.001.020: Success. 32 bytes sent in 3 ms, TTL=64."}),
                  Lines(page));
        fits("two lines");
        for (int i = 2; i < 41; ++i)
            page.OnPing();
        QApplication::processEvents();
        fits("41 lines");
        for (int i = 41; i < 600; ++i)
            page.OnPing();
        QApplication::processEvents();
        fits("600 lines");
        const std::vector<std::string> lines = Lines(page);
        ASSERT_EQ(501u, lines.size());
        EXPECT_EQ("Try 192.168.001.020: Success. 32 bytes sent in 3 ms, TTL=64.", lines.back());
        // The newest line is in view (the list is scrolled down to it).
        const int nTop = page.m_lstResults.GetTopIndex();
        EXPECT_TRUE(nTop > 0 && nTop <= 500 && 500 <= nTop + page.m_lstResults.GetCountPerPage() - 1) << "top row " << nTop;
        Shot(page.m_hWnd, "device-page-online-ping");
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageDeviceGeneral::IDC_CLEAR, BN_CLICKED));
        EXPECT_EQ(list.GetItemCount(), 0);
        page.OnPing();
        QApplication::processEvents();
        fits("a line of a cleared list");
    });
}

// On a list narrower than its lines, the result column follows its widest line as it goes: a line wider than the
// others widens the column past the list's edge; once it has scrolled out (the oldest lines dropped), or the list
// has been cleared, the column is as wide as a fit over the lines left makes it, narrower than it was, whether
// the list's room changed or not.
TEST_F(DevicePageTest, TheResultColumnNarrowsWhenItsWidestLineGoes)
{
    m_bOnline = TRUE;
    bool bWide = false;
    CPageDeviceGeneral::SetPingFunction([&](const BYTE*, DWORD* pdwTime, BYTE* pbyTtl, BYTE* pbyBytes) {
        *pdwTime = bWide ? 1234567890 : 3;
        *pbyTtl = 64;
        *pbyBytes = 32;
        return TRUE;
    });
    Run([&](CPageDeviceGeneral& page) {
        CListCtrl& list = page.m_lstResults;
        CRect rc;
        list.GetWindowRect(&rc);
        page.ScreenToClient(&rc);
        list.MoveWindow(rc.left, rc.top, list.GetStringWidth("Try 192.168.001.020: Success."), rc.Height());
        const auto ping = [&](bool bWideLine, int nTimes) {
            bWide = bWideLine;
            for (int i = 0; i < nTimes; ++i)
                page.OnPing();
            QApplication::processEvents();
        };
        // The column's width, which a fit over every line the list holds keeps.
        const auto fitted = [&](const char* pszWhen) {
            const int nWidth = list.GetColumnWidth(0);
            list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
            EXPECT_EQ(list.GetColumnWidth(0), nWidth) << pszWhen;
            return nWidth;
        };
        ping(true, 1);
        const int nWide = fitted("a wide line");
        EXPECT_GT(nWide, list.GetViewWidth());
        ping(false, CPageDeviceGeneral::MAX_RESULT_LINES);
        EXPECT_EQ(fitted("the wide line the oldest"), nWide);
        ping(false, 1);
        ASSERT_EQ(list.GetItemCount(), CPageDeviceGeneral::MAX_RESULT_LINES + 1);
        const int nNarrow = fitted("the wide line scrolled out");
        EXPECT_LT(nNarrow, nWide);
        EXPECT_GT(nNarrow, list.GetViewWidth());
        ping(true, 1);
        EXPECT_EQ(fitted("a wide line again"), nWide);
        // Cleared with a line or two, the list's room stays as it was (no scroll bar comes or goes).
        const auto clear = [&] { page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageDeviceGeneral::IDC_CLEAR, BN_CLICKED)); };
        clear();
        ping(true, 1);
        EXPECT_EQ(fitted("a wide line in a cleared list"), nWide);
        clear();
        ping(false, 1);
        EXPECT_EQ(fitted("a line of the list cleared of the wide one"), nNarrow);
    });
}

TEST_F(DevicePageTest, LoopWithStopOnErrorStopsAtTheFirstTimeOut)
{
    m_bOnline = TRUE;
    std::atomic<int> nCalls{0};
    CPageDeviceGeneral::SetPingFunction([&](const BYTE*, DWORD* pdwTime, BYTE* pbyTtl, BYTE* pbyBytes) {
        *pdwTime = 0;
        *pbyTtl = 64;
        *pbyBytes = 32;
        return ++nCalls < 3;
    });
    Run([&](CPageDeviceGeneral& page) {
        page.m_chkStopOnError.SetCheck(BST_CHECKED);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageDeviceGeneral::IDC_STOP_ON_ERROR, BN_CLICKED));
        page.m_chkLoop.SetCheck(BST_CHECKED);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageDeviceGeneral::IDC_LOOP, BN_CLICKED));
        EXPECT_FALSE(page.m_btnPing.IsWindowEnabled());
        WaitFor([&] { return page.m_chkLoop.GetCheck() == BST_UNCHECKED && !page.IsLoopRunning(); });
        QApplication::processEvents();
        const std::vector<std::string> lines = Lines(page);
        ASSERT_EQ(3u, lines.size());
        EXPECT_EQ("Try 192.168.001.020: Device not found.Time out.", lines.back());
        EXPECT_TRUE(page.m_btnPing.IsWindowEnabled());
        EXPECT_EQ(3, nCalls.load());

        // Without Stop on Error the loop goes on until Cancel stops it.
        page.m_chkStopOnError.SetCheck(BST_UNCHECKED);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageDeviceGeneral::IDC_STOP_ON_ERROR, BN_CLICKED));
        page.m_chkLoop.SetCheck(BST_CHECKED);
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageDeviceGeneral::IDC_LOOP, BN_CLICKED));
        WaitFor([&] { return nCalls.load() >= 6; });
        EXPECT_TRUE(page.IsLoopRunning());
        page.StopOnCancel();
        EXPECT_FALSE(page.IsLoopRunning());
        EXPECT_EQ(BST_UNCHECKED, page.m_chkLoop.GetCheck());
    });
}

// In French the ping speaks French, its lines as its labels, and "Arrêt sur erreur" and the lines show whole.
TEST_F(DevicePageTest, InFrenchThePingSpeaksFrenchAndItsLabelsShowWhole)
{
    m_bOnline = TRUE;
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    SetResourceLanguage(LANGUAGE_FRENCH);
    CDialogTemplates::Remove(AfxGetThisInstance(), CPageDeviceGeneral::IDD); // made again in the language
    std::atomic<int> nCalls{0};
    CPageDeviceGeneral::SetPingFunction([&](const BYTE*, DWORD* pdwTime, BYTE* pbyTtl, BYTE* pbyBytes) {
        *pdwTime = nCalls == 0 ? 0 : 3;
        *pbyTtl = 64;
        *pbyBytes = 32;
        return ++nCalls < 3;
    });
    std::vector<std::string> lines;
    std::map<std::string, bool> whole;
    std::vector<std::string> cut;
    Run([&](CPageDeviceGeneral& page) {
        for (int i = 0; i < 3; ++i)
            page.OnPing();
        QApplication::processEvents();
        lines = Lines(page);
        cut = CutTextsOfWindow(*page.m_hWnd);
        for (QAbstractButton* pButton : page.m_hWnd->findChildren<QAbstractButton*>())
            if (pButton->isVisibleTo(page.m_hWnd))
                whole[pButton->text().remove(QLatin1Char('&')).toStdString()] =
                    pButton->sizeHint().width() <= pButton->width();
        Shot(page.m_hWnd, "device-page-online-ping-fr");
    });
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Remove(AfxGetThisInstance(), CPageDeviceGeneral::IDD);
    EXPECT_EQ((std::vector<std::string>{"Essai 192.168.001.020 : Succès. 32 octets envoyés en <1 ms, TTL=64.",
                                        "Essai 192.168.001.020 : Succès. 32 octets envoyés en 3 ms, TTL=64.",
                                        "Essai 192.168.001.020 : Equipement non trouvé. Temps dépassé."}),
              lines);
    EXPECT_EQ(std::vector<std::string>{}, cut);
    for (const char* pszLabel : {"En boucle", "Arrêt sur erreur", "Effacer"}) {
        ASSERT_EQ(1u, whole.count(pszLabel)) << pszLabel;
        EXPECT_TRUE(whole[pszLabel]) << pszLabel << " is cut";
    }
}

} // namespace
