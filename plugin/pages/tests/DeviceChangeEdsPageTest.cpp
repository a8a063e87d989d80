// The device page's Change EDS File: offered only for a generic device opened
// by Properties; the question, the EDS choice and the device kept whenever no
// replacement goes in.
#include "DeviceNodesFixture.h"
#include "UiTestSupport.h"

#include "pages/NextPrevSheet.h"
#include "pages/PageDeviceGeneral.h"

#include "common/BaseCommandRules.h"

#include "vantor/AppParamAddress.h"

#include "platform/MessageBox.h"

#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Tests the device page's Change EDS File button inside a modal CEDSSheet. SetUp builds one device
// with an address, a host and a generic flag, writes one EDS and enters it in a newly created
// catalogue, and sends every message box to a recorder. Run opens the page in a sheet, runs the
// test's action from a zero-delay timer once the modal loop is spinning, then ends the sheet.
// ArmChooser queues a second timer that confirms the EDS chooser if it is the active modal window.
// TearDown undoes SetUp's global changes in reverse order.
constexpr char kOtherFile[] = "00F3000C00990101.eds";

class DeviceChangeEdsPageTest : public DeviceNodesTest
{
protected:
    void SetUp() override
    {
        DeviceNodesTest::SetUp();
        m_pDevice = m_pConfigRoot->SetAt("EQUIPMENT_1", MakeDevice("EQUIPMENT_1", "EQUIPMENT_PROFILE_EIP", 7, "EQUIP_SERVER"));
        m_pDevice->SetValue("TOPIC NAME", CString("PRESS"));
        auto* pAddress = new CAppParamAddress("IP address");
        pAddress->SetPartNumber(4);
        const BYTE aby[] = {192, 168, 1, 20};
        pAddress->SetData(aby, 4);
        m_pDevice->SetAt("NET_IPADDR", pAddress);
        // SetAt hands back the param it stores, so the host value is set in the same expression.
        m_pDevice->SetAt("NET_HOST", new CAppParamValue("Host"))->SetValue(CString("old"));
        m_pDevice->SetAt("DEVICE", new CAppParamGroup("Device"))->SetAt("243_Generic", new CAppParamNumeric())
            ->SetValue(static_cast<ULONG>(1));
        // This replacement EDS is written to disk and entered in the catalogue so that the chooser
        // lists it.
        WriteEds(kOtherFile, DeviceEds(153));
        GetLibraryCatalog().Create();
        ST_CATALOG_ENTRY entry;
        entry.strFileName = kOtherFile;
        entry.strProdName = "Other device";
        ASSERT_TRUE(GetLibraryCatalog().AddEntry(entry));
        // Each box's text is appended to m_shown and the box is answered with m_nAnswer, which a
        // test may change between clicks. The previous handler is kept for TearDown.
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_shown.emplace_back(strText.GetString());
            return m_nAnswer;
        });
        // The current command is global state, so it is saved here and each test's
        // SetCurrentCommand is undone in TearDown.
        m_nCommand = GetCurrentCommand();
    }
    void TearDown() override
    {
        SetCurrentCommand(m_nCommand);
        SetMessageBoxHandler(m_previousBox);
        GetLibraryCatalog().Clear();
        DeviceNodesTest::TearDown();
    }

    void Run(std::function<void(CPageDeviceGeneral&)> act)
    {
        CPageDeviceGeneral page(m_pDevice, nullptr);
        CEDSSheet sheet("Device");
        sheet.AddPage(&page);
        // DoModal blocks, so the action runs from a zero-delay timer inside the sheet's modal
        // loop, when the page's window exists. The lambda captures page and sheet by reference;
        // they outlive it because DoModal returns only after the timer has ended the dialog.
        QTimer::singleShot(0, [&] {
            act(page);
            // The qualified call runs CDialog's own EndDialog rather than any override in the
            // sheet class.
            sheet.CDialog::EndDialog(2);
        });
        sheet.DoModal();
    }

    // The EDS choice, when it opens, confirms its first entry.
    void ArmChooser()
    {
        // This timer is queued before the click, so it fires inside the modal loop that the click
        // opens. When no dialog with this title is active, as after Cancel at the question, it
        // does nothing.
        QTimer::singleShot(0, [this] {
            QWidget* pDialog = QApplication::activeModalWidget();
            if (pDialog == nullptr || pDialog->windowTitle() != "Choose an EDS")
                return;
            // Recording the chooser in m_shown shows the order of events: the question comes
            // first, then the choice.
            m_shown.emplace_back("chooser");
            for (QPushButton* pButton : pDialog->findChildren<QPushButton*>())
                if (pButton->text() == "OK")
                    pButton->click();
        });
    }

    CAppParamGroup* m_pDevice = nullptr;
    MessageBoxHandler m_previousBox;
    std::vector<std::string> m_shown;
    int m_nAnswer = IDOK;
    UINT m_nCommand = 0;
};

const std::string kQuestion =
    "Select an EDS corresponding to the device. The connections wil be lost. Do you want to continue?";

TEST_F(DeviceChangeEdsPageTest, OfferedForAGenericDeviceAndEnabledUnderPropertiesOnly)
{
    struct ST_CASE
    {
        BOOL bGeneric;
        UINT nCommand;
        BOOL bVisible;
        BOOL bEnabled;
    };
    // There are three cases. A generic device with 20005 shows the button enabled; a generic
    // device with 20003 shows it disabled; a non-generic device hides it.
    for (const ST_CASE& c : {ST_CASE{TRUE, 20005, TRUE, TRUE}, ST_CASE{TRUE, 20003, TRUE, FALSE},
                             ST_CASE{FALSE, 20005, FALSE, FALSE}}) {
        SCOPED_TRACE(testing::Message() << "generic " << c.bGeneric << ", command " << c.nCommand);
        m_pDevice->SetValue("DEVICE\\243_Generic", static_cast<ULONG>(c.bGeneric ? 1 : 0));
        SetCurrentCommand(c.nCommand);
        Run([&](CPageDeviceGeneral& page) {
            EXPECT_EQ(c.bVisible, page.m_btnChangeEds.IsWindowVisible());
            // Enabled is combined with visible, so a hidden button counts as not enabled.
            EXPECT_EQ(c.bEnabled, page.m_btnChangeEds.IsWindowEnabled() && page.m_btnChangeEds.IsWindowVisible());
        });
    }
}

TEST_F(DeviceChangeEdsPageTest, WithoutACopyRuleTheDeviceAndTheSheetStay)
{
    // This checks the precondition: the EDS loads into a device, but the library has no copy rule
    // for it. Both objects are freed by their unique_ptrs.
    std::unique_ptr<CAppParamGroup> pBuilt(GetEquipListLink()->GetLoadSaveRule()->LoadFile(kOtherFile, FALSE));
    ASSERT_NE(nullptr, pBuilt) << "the replacement can be built";
    ASSERT_EQ(nullptr, std::unique_ptr<CBaseRuleCommandCopy>(GetEquipListLink()->FindCopyRule(pBuilt.get())));
    SetCurrentCommand(20005);
    Run([&](CPageDeviceGeneral& page) {
        // Cancel at the question: no choice is offered.
        m_nAnswer = IDCANCEL;
        ArmChooser();
        // SendMessage runs the click handler synchronously. processEvents then lets the armed
        // timer fire and find no chooser.
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageDeviceGeneral::IDC_CHANGE_EDS, BN_CLICKED));
        QApplication::processEvents();
        EXPECT_EQ((std::vector<std::string>{kQuestion}), m_shown);

        // OK and an EDS: the page is confirmed first (the edited name is stored), the
        // replacement is built, but the library names no copy rule: nothing goes.
        m_shown.clear();
        m_nAnswer = IDOK;
        page.m_edtName.SetWindowText("PRESS2");
        ArmChooser();
        page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageDeviceGeneral::IDC_CHANGE_EDS, BN_CLICKED));
        EXPECT_EQ((std::vector<std::string>{kQuestion, "chooser"}), m_shown);
        EXPECT_EQ(m_pDevice, m_pConfigRoot->_GetAt("EQUIPMENT_1"));
        EXPECT_EQ("PRESS2", Text(m_pDevice, "TOPIC NAME"));
        EXPECT_NE(nullptr, page.m_hWnd) << "the sheet goes on";
        EXPECT_NE(nullptr, page.GetParentSheet()->m_hWnd);
    });
}

} // namespace
