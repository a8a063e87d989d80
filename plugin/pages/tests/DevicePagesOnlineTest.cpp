// The device, chassis and module pages against the test responder on a peer
// host, the driver in a network namespace of the test's own: the live ping,
// the chassis size written and read, and the module reset routed to its slot.
#include "DeviceNodesFixture.h"
#include "NetLab.h"
#include "UiTestSupport.h"

#include "pages/NextPrevSheet.h"
#include "pages/NodeSheets.h"
#include "pages/PageChassis.h"
#include "pages/PageDeviceGeneral.h"
#include "pages/PageGeneralModule.h"

#include "user/DriverAccess.h"
#include "user/ToolEIPStatus.h"

#include "vantor/AppParamAddress.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamNumeric.h"

#include "platform/MessageBox.h"

#include <QElapsedTimer>
#include <QTimer>

#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>

namespace {

// Library description file names: the one the device names as its own file, the one the rack names
// as its chassis, and the one for the module placed in slot 3.
constexpr char kSizedAdapter[] = "0001000C006C0101.eds";
constexpr char kChassisFile[] = "0001000D00080101.eds";
constexpr char kModuleFile[] = "0001000700200101.eds";

// Each test gets a fresh two-host lab, a responder with 8 slots, a driver gone online, and message
// boxes caught in m_boxes and answered with m_nAnswer. The device EQUIPMENT_1 sits at the
// responder's address.
class DevicePagesOnlineTest : public DeviceNodesTest
{
protected:
    void SetUp() override
    {
        DeviceNodesTest::SetUp();
        // The responder writes each request it gets to the record file and answers Get chassis
        // size from the chassis-size file, which PutChassisSize rewrites between clicks.
        m_strRecord = Folder("record.txt");
        m_strChassisSize = Folder("chassis-size.txt");
        m_pLab = std::make_unique<nethra::test::CNetLab>();
        // An ASSERT in SetUp ends the test here, so no test body runs without the lab network.
        ASSERT_TRUE(m_pLab->Ok()) << "cannot make the two-host test network (namespaces and a veth pair need root)";
        ASSERT_TRUE(m_pLab->StartResponder(
            {"--slots", "8", "--chassis-record", m_strRecord, "--chassis-size", m_strChassisSize}));
        // The driver goes online only once the responder runs; TearDown undoes these steps in
        // reverse: driver offline, then the lab destroyed.
        ASSERT_TRUE(GetDriverAccess().GoOnline());
        // No dialog is shown: the handler keeps the text and returns m_nAnswer, so a test picks
        // the answer before it clicks. The previous handler is restored in TearDown.
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_boxes.emplace_back(strText.GetString());
            return m_nAnswer;
        });
        m_pDevice = m_pConfigRoot->SetAt("EQUIPMENT_1", MakeDevice("EQUIPMENT_1", "EQUIPMENT_PROFILE_EIP", 7, nullptr));
        m_pDevice->SetValue("TOPIC NAME", CString("PRESS"));
        m_pDevice->SetAt("NET_HOST", new CAppParamValue("Host"))->SetValue(CString("adapter1"));
        m_pDevice->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue(CString(kSizedAdapter));
        auto* pAddress = new CAppParamAddress("IP address");
        pAddress->SetPartNumber(4);
        // The same address the system ping in the first test reaches, so the page and the system
        // talk to the same responder.
        const BYTE aby[] = {10, 77, 0, 2};
        pAddress->SetData(aby, 4);
        m_pDevice->SetAt(KEY_NET_IPADDR, pAddress);
    }
    void TearDown() override
    {
        // The ping function is static to the page class and outlives a test, so it is cleared
        // whatever the test set.
        CPageDeviceGeneral::SetPingFunction({});
        SetMessageBoxHandler(m_previousBox);
        GetDriverAccess().GoOffline();
        m_pLab.reset();
        DeviceNodesTest::TearDown();
    }

    // The requests the responder recorded, one hex line each.
    std::vector<std::string> Recorded() const
    {
        std::vector<std::string> lines;
        // Before any request the file may not exist; the stream then fails and the result is
        // empty, which the tests check for as "nothing sent".
        std::ifstream in(m_strRecord);
        for (std::string strLine; std::getline(in, strLine);)
            lines.push_back(strLine);
        return lines;
    }

    // A rack of 8 slots whose slot 3 holds a one-slot module; the module's slot group.
    CAppParamGroup* AddRackModule()
    {
        // The catalog is created on first use, then given one modular, one-slot-wide module entry
        // naming the chassis file with the list 1 to 6, which holds slot 3.
        if (GetLibraryCatalog().GetDocument() == nullptr)
            GetLibraryCatalog().Create();
        ST_CATALOG_ENTRY module;
        module.strFileName = kModuleFile;
        module.strProdName = "Module";
        module.nEdsType = 1;
        module.bModular = true;
        module.strWidth = "1";
        module.bHasConnectionSlot = true;
        module.strConnectionSlot = "0";
        module.vecRacks.push_back({kChassisFile, {1, 2, 3, 4, 5, 6}});
        EXPECT_TRUE(GetLibraryCatalog().AddEntry(module));
        auto* pLabels = m_pDevice->SetAt(KEY_DISPLAY_SLOT, new CAppParamEnumSingle("Slot"));
        // Slot labels "00" to "07", one per slot of the 8-slot rack.
        for (DWORD i = 0; i < 8; ++i)
            pLabels->AddEntry(i, CheckedFormat("%02d", static_cast<int>(i)));
        CAppParamGroup* pRack = m_pDevice->SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup("Chassis"));
        pRack->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue(CString(kChassisFile));
        CAppParamGroup* pModule = nullptr;
        // Every slot 0 to 7 gets a group: slot 3 the module, the rest the empty text with no file.
        // A failed slot 3 leaves the result nullptr.
        for (DWORD i = 0; i < 8; ++i) {
            CAppParamGroup* pSlot = i == 3 ? AddModuleToChassis("Module", kModuleFile, i, pRack)
                                           : AddModuleToChassis(GetEmptyText(), CString(), i, pRack);
            EXPECT_NE(nullptr, pSlot);
            if (i == 3)
                pModule = pSlot;
        }
        return pModule;
    }

    // Runs the page alone in a module sheet; the action works on it once shown.
    template <class TPage>
    void Run(TPage& page, const std::function<void()>& act)
    {
        // DoModal blocks until the callback ends the dialog, so the references the callback
        // captures stay valid; the zero timer fires only once the modal loop runs and the page
        // window exists.
        CModuleSheet sheet("Adapter");
        sheet.AddPage(&page);
        QTimer::singleShot(0, [&] {
            act();
            // An action that fails must report it and leave the sheet open, not close it.
            EXPECT_TRUE(sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible()); // the page stays
            sheet.CDialog::EndDialog(2);
        });
        sheet.DoModal();
    }

    static void Click(CWnd& page, int nId)
    {
        page.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), 0);
    }

    void PutChassisSize(const std::string& strText) const
    {
        // Truncates and rewrites the file, so each call sets the whole of the responder's next
        // reply.
        std::ofstream(m_strChassisSize) << strText;
    }

    static void WaitFor(const std::function<bool()>& done)
    {
        QElapsedTimer timer;
        timer.start();
        // Gives up after 10 s without failing; the caller's own checks then fail on the state
        // left.
        while (!done() && timer.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    std::unique_ptr<nethra::test::CNetLab> m_pLab;
    std::string m_strRecord;
    std::string m_strChassisSize;
    CAppParamGroup* m_pDevice = nullptr;
    MessageBoxHandler m_previousBox;
    // IDOK by default; tests set IDYES or IDNO before a confirmation is asked.
    int m_nAnswer = IDOK;
};

TEST_F(DevicePagesOnlineTest, OnePingOfTheResponderShowsTheTtlOfTheSystemsPing)
{
    int nStatus = -1;
    // One packet with a 2 s wait; its output's TTL is the value the page's line must show.
    const std::string strPing = nethra::test::RunCommand("ping -c1 -W2 10.77.0.2 2>&1", &nStatus);
    std::smatch ttl;
    ASSERT_TRUE(nStatus == 0 && std::regex_search(strPing, ttl, std::regex("ttl=([0-9]+)"))) << strPing;
    CPageDeviceGeneral page(m_pDevice, nullptr);
    CEDSSheet sheet("Device");
    sheet.AddPage(&page);
    std::string strLine;
    QTimer::singleShot(0, [&] {
        EXPECT_TRUE(page.m_btnPing.IsWindowEnabled());
        page.OnPing();
        WaitFor([&] { return page.m_lstResults.GetItemCount() > 0; });
        if (page.m_lstResults.GetItemCount() > 0)
            strLine = page.m_lstResults.GetItemText(0, 0).GetString();
        page.StopPing();
        sheet.CDialog::EndDialog(2);
    });
    sheet.DoModal();
    // A match at position 0 means the line starts with this prefix; each address part shows as
    // three digits, 10 as 010.
    EXPECT_EQ(0u, strLine.rfind("Try 010.077.000.002: Success. ", 0)) << strLine;
    EXPECT_NE(std::string::npos, strLine.find(", TTL=" + ttl[1].str() + ".")) << strLine << " / " << strPing;
}

TEST_F(DevicePagesOnlineTest, ChassisSizeIsWrittenLowByteFirstAndReadBack)
{
    CPageChassis page(m_pDevice, nullptr);
    Run(page, [&] {
        ASSERT_TRUE(page.m_btnSet.IsWindowVisible());
        EXPECT_TRUE(page.m_btnSet.IsWindowEnabled());
        EXPECT_TRUE(page.m_btnGet.IsWindowEnabled());
        // The configured size plus one, above 255 to show the byte order.
        page.SetDlgItemText(CPageChassis::IDC_CONFIGURED_SIZE, "299");
        Click(page, CPageChassis::IDC_SET);
        EXPECT_EQ((std::vector<std::string>{"10 04 21 00 00 03 24 01 30 01 2C 01"}), Recorded());
        Click(page, CPageChassis::IDC_GET);
        EXPECT_EQ(CString("299"), page.m_strModuleChassisSize);
        CString strShown;
        page.GetDlgItemText(CPageChassis::IDC_MODULE_SIZE, strShown);
        EXPECT_EQ(CString("299"), strShown);
        ASSERT_EQ(2u, Recorded().size());
        // The Get request goes to the same path as the Set, without the data bytes.
        EXPECT_EQ("0E 04 21 00 00 03 24 01 30 01", Recorded()[1]);
        EXPECT_TRUE(m_boxes.empty());

        // Replies of every length read at most 4 bytes; a refused or empty one is reported, no size shown.
        const struct
        {
            const char* pszReply;
            const char* pszShown;
        } cases[] = {
            {"05", "4"},
            {"0A 00 00 00 FF FF", "9"},
            {"", ""},
            {"status=0x08", ""},
        };
        for (const auto& c : cases) {
            PutChassisSize(c.pszReply);
            m_boxes.clear();
            // Preset so a failed Get shows up as the field being emptied rather than left as it
            // was.
            page.m_strModuleChassisSize = "x";
            Click(page, CPageChassis::IDC_GET);
            EXPECT_EQ(CString(c.pszShown), page.m_strModuleChassisSize) << c.pszReply;
            if (*c.pszShown == '\0') {
                ASSERT_EQ(1u, m_boxes.size()) << c.pszReply;
                EXPECT_NE(std::string::npos, m_boxes[0].find("The command Get chassis size has failed.")) << m_boxes[0];
            } else {
                EXPECT_TRUE(m_boxes.empty()) << c.pszReply;
            }
        }
    });
}

TEST_F(DevicePagesOnlineTest, ModuleResetAsksThenIsRoutedToItsSlot)
{
    CAppParamGroup* pModule = AddRackModule();
    ASSERT_NE(nullptr, pModule);
    CPageGeneralModule page(pModule, nullptr);
    Run(page, [&] {
        EXPECT_TRUE(page.m_btnReset.IsWindowEnabled());
        // Answered No: the question is asked but nothing is sent. Yes then sends exactly one
        // request, so both boxes and a single record line are expected.
        m_nAnswer = IDNO;
        Click(page, CPageGeneralModule::IDC_RESET);
        EXPECT_TRUE(Recorded().empty());
        m_nAnswer = IDYES;
        Click(page, CPageGeneralModule::IDC_RESET);
    });
    EXPECT_EQ((std::vector<std::string>{"52 02 20 06 24 01 06 9A 06 00 05 02 20 01 24 01 01 00 01 03"}), Recorded());
    EXPECT_EQ((std::vector<std::string>{"This action will reset the module. Do you want to continue?",
                                        "This action will reset the module. Do you want to continue?"}),
              m_boxes);
}

TEST_F(DevicePagesOnlineTest, WithoutAnAddressSetGetAndResetAreReportedAndThePageStays)
{
    CAppParamGroup* pModule = AddRackModule();
    // With no address, Set, Get and Reset each log one error and send nothing; IDYES lets Reset
    // get past its question to that point.
    m_pDevice->RemoveParam(KEY_NET_IPADDR);
    m_nAnswer = IDYES;
    {
        CPageChassis page(m_pDevice, nullptr);
        Run(page, [&] {
            Click(page, CPageChassis::IDC_SET);
            Click(page, CPageChassis::IDC_GET);
        });
    }
    {
        CPageGeneralModule page(pModule, nullptr);
        Run(page, [&] { Click(page, CPageGeneralModule::IDC_RESET); });
    }
    EXPECT_TRUE(Recorded().empty());
    size_t nErrors = 0;
    // Counts only level-0 messages naming a bad pointer: one for each of the three clicks.
    for (const auto& [strText, nLevel] : m_output.m_messages)
        nErrors += nLevel == 0 && strText.find("Bad pointer") != std::string::npos ? 1 : 0;
    EXPECT_EQ(3u, nErrors);
}

} // namespace
