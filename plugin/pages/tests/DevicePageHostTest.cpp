// The device page over the channel window and the host: Change EDS File (offered
// only for a generic device opened by Properties, the device kept whenever no
// replacement goes in), the extended values and state image at init, and the
// Link Parameters state a confirmed page hands to the next library insertion.
#include "DeviceNodesFixture.h"
#include "UiTestSupport.h"

#include "pages/NextPrevSheet.h"
#include "pages/NodeSheets.h"
#include "pages/PageDeviceGeneral.h"

#include "common/BaseCommandRules.h"
#include "common/LinkSeams.h"
#include "user/UserRuleCommands.h"

#include "vantor/AppParamAddress.h"

#include "platform/MessageBox.h"

#include <QImage>
#include <QPushButton>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>

namespace {

// Hosts the device page in a modal sheet over a channel tree and the configuration link. The tests
// cover Change EDS File, the Link Parameters state that a confirmed page hands to the next library
// insertion, and what init loads and shows. SetUp builds a device whose address lies inside a
// module's network, inserts it in the channel tree, catalogues one replacement EDS and records
// message boxes. EnableLibraryCopy gives the replacement's profile a copy rule and replaces the
// node-sheet handler with a scripted one. Run and ArmChooser drive the sheet and the chooser from
// zero-delay timers, and TearDown restores what SetUp and EnableLibraryCopy changed.
constexpr char kOtherFile[] = "00F3000C00990101.eds";

class DevicePageHostTest : public DeviceNodesTest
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
        m_pDevice->SetAt("NET_HOST", new CAppParamValue("Host"))->SetValue(CString("old"));
        // The module's network: leaving the page checks the device's address against it.
        auto* pModule = m_pConfigRoot->SetAt("TCPIP", new CAppParamGroup("Module"));
        for (const auto& [pszKey, bytes] : {std::pair{"GEN_IPADDR", std::array<BYTE, 4>{192, 168, 1, 10}},
                                            std::pair{"GEN_IPMASK", std::array<BYTE, 4>{255, 255, 255, 0}}}) {
            auto* pModuleAddress = new CAppParamAddress(pszKey);
            pModuleAddress->SetPartNumber(4);
            pModuleAddress->SetData(bytes.data(), 4);
            pModule->SetAt(pszKey, pModuleAddress);
        }
        m_pDevice->SetAt("DEVICE", new CAppParamGroup("Device"))->SetAt("243_Generic", new CAppParamNumeric())
            ->SetValue(static_cast<ULONG>(1));
        // The device has its item in the channel's tree: the host checks its name by it.
        m_channel.Tree().m_pLink = GetUserConfigLink();
        // The tree's link is set before Init. InsertNode must succeed, so that the device gets an
        // item in the tree.
        GetUserConfigLink()->GetTreeNode()->Init(&m_channel.Tree(), FALSE, "SYS_ROOT");
        ASSERT_NE(nullptr, GetUserConfigLink()->InsertNode(m_pDevice, nullptr));
        WriteEds(kOtherFile, DeviceEds(153));
        GetLibraryCatalog().Create();
        ST_CATALOG_ENTRY entry;
        entry.strFileName = kOtherFile;
        entry.strProdName = "Other device";
        ASSERT_TRUE(GetLibraryCatalog().AddEntry(entry));
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_shown.emplace_back(strText.GetString());
            return m_nAnswer;
        });
        m_nCommand = GetCurrentCommand();
    }
    void TearDown() override
    {
        // The handlers are restored only when EnableLibraryCopy replaced them.
        if (m_bHandlers)
            CNodeProperties::SetHandlers(m_previousHandlers);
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
        QTimer::singleShot(0, [&] {
            act(page);
            sheet.CDialog::EndDialog(2);
        });
        sheet.DoModal();
    }

    // The EDS choice, when it opens, confirms its first entry.
    void ArmChooser()
    {
        QTimer::singleShot(0, [this] {
            QWidget* pDialog = QApplication::activeModalWidget();
            if (pDialog == nullptr || pDialog->windowTitle() != "Choose an EDS")
                return;
            m_shown.emplace_back("chooser");
            for (QPushButton* pButton : pDialog->findChildren<QPushButton*>())
                if (pButton->text() == "OK")
                    pButton->click();
        });
    }

    // The library's copy rule for the EDS's device, and scripted sheets for what it pastes.
    void EnableLibraryCopy()
    {
        ASSERT_TRUE(RegisterCommandRuleClasses());
        std::unique_ptr<CAppParamGroup> pBuilt(GetEquipListLink()->GetLoadSaveRule()->LoadFile(kOtherFile, FALSE));
        ASSERT_NE(nullptr, pBuilt);
        // The copy rule is entered on the profile that the resources find for a device built from
        // this EDS, so a later FindCopyRule for such a device finds it.
        CAppParamGroup* pProfile = GetEquipListLink()->GetResources()->FindProfile(pBuilt.get());
        ASSERT_NE(nullptr, pProfile);
        AddEntry(pProfile, "SYS_CMD_COPY", "Rule Command Copy EDS");
        CNodeProperties::ST_HANDLERS handlers;
        // Instead of showing a sheet, the handler records the pasted node's TOPIC_NAME_TEMP and
        // returns m_nSheetResult as that sheet's result.
        handlers.showNodeSheet = [this](CNodeProperties&, CAppParamGroup** ppNode, CAppResources*, int, HTREEITEM*,
                                        HTREEITEM*) -> UINT {
            m_sheets.push_back(Text(*ppNode, "TOPIC_NAME_TEMP"));
            return m_nSheetResult;
        };
        m_previousHandlers = CNodeProperties::SetHandlers(handlers);
        m_bHandlers = TRUE;
    }

    CTreeHost m_channel;
    CNodeProperties::ST_HANDLERS m_previousHandlers;
    BOOL m_bHandlers = FALSE;
    std::vector<std::string> m_sheets;
    UINT m_nSheetResult = 1;
    CAppParamGroup* m_pDevice = nullptr;
    MessageBoxHandler m_previousBox;
    std::vector<std::string> m_shown;
    int m_nAnswer = IDOK;
    UINT m_nCommand = 0;
};

const std::string kQuestion =
    "Select an EDS corresponding to the device. The connections wil be lost. Do you want to continue?";

TEST_F(DevicePageHostTest, OfferedForAGenericDeviceAndEnabledUnderPropertiesOnly)
{
    struct ST_CASE
    {
        BOOL bGeneric;
        UINT nCommand;
        BOOL bVisible;
        BOOL bEnabled;
    };
    for (const ST_CASE& c : {ST_CASE{TRUE, 20005, TRUE, TRUE}, ST_CASE{TRUE, 20003, TRUE, FALSE},
                             ST_CASE{FALSE, 20005, FALSE, FALSE}}) {
        SCOPED_TRACE(testing::Message() << "generic " << c.bGeneric << ", command " << c.nCommand);
        m_pDevice->SetValue("DEVICE\\243_Generic", static_cast<ULONG>(c.bGeneric ? 1 : 0));
        SetCurrentCommand(c.nCommand);
        Run([&](CPageDeviceGeneral& page) {
            EXPECT_EQ(c.bVisible, page.m_btnChangeEds.IsWindowVisible());
            EXPECT_EQ(c.bEnabled, page.m_btnChangeEds.IsWindowEnabled() && page.m_btnChangeEds.IsWindowVisible());
        });
    }
}

TEST_F(DevicePageHostTest, WithoutACopyRuleTheDeviceAndTheSheetStay)
{
    std::unique_ptr<CAppParamGroup> pBuilt(GetEquipListLink()->GetLoadSaveRule()->LoadFile(kOtherFile, FALSE));
    ASSERT_NE(nullptr, pBuilt) << "the replacement can be built";
    ASSERT_EQ(nullptr, std::unique_ptr<CBaseRuleCommandCopy>(GetEquipListLink()->FindCopyRule(pBuilt.get())));
    SetCurrentCommand(20005);
    Run([&](CPageDeviceGeneral& page) {
        // Cancel at the question: no choice is offered.
        m_nAnswer = IDCANCEL;
        ArmChooser();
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

TEST_F(DevicePageHostTest, ReplacedFromItsOwnSheetTheOldNodeGoesOnlyWithTheReplacementIn)
{
    EnableLibraryCopy();
    SetCurrentCommand(20005);
    // Replaced from the device's own sheet, which the replacement ends: both times the
    // old sheet ends with Cancel. Cancelled replacement: the old node is back at its
    // path, restored as before its sheet; confirmed: it is gone.
    for (const UINT nResult : {2u, 1u}) {
        SCOPED_TRACE(nResult);
        m_nSheetResult = nResult;
        m_sheets.clear();
        CPageDeviceGeneral page(m_pDevice, nullptr);
        CEDSSheet sheet("Device");
        sheet.AddPage(&page);
        QTimer::singleShot(0, [&] {
            page.m_edtName.SetWindowText("PRESS2");
            ArmChooser();
            page.SendMessage(WM_COMMAND, MAKEWPARAM(CPageDeviceGeneral::IDC_CHANGE_EDS, BN_CLICKED));
        });
        // A replacement that failed to end the sheet must not hang the test.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [&] {
            ADD_FAILURE() << "the sheet was not ended";
            sheet.CDialog::EndDialog(-1);
        });
        guard.start(5000);
        CAppParamGroup* pNode = m_pDevice;
        // RunSheet reports Cancel for the old sheet in both cases and updates pNode to the node
        // that remains: the old device, or null once it is gone.
        EXPECT_EQ(CNextPrevSheet::EN_RESULT_CANCEL, CNodeSheets::RunSheet(&pNode, sheet));
        EXPECT_EQ((std::vector<std::string>{"PRESS2"}), m_sheets) << "the confirmed name travels";
        if (nResult == 2) {
            EXPECT_EQ(m_pDevice, pNode);
            EXPECT_EQ(m_pDevice, m_pConfigRoot->_GetAt("EQUIPMENT_1"));
            EXPECT_EQ("PRESS", Text(m_pDevice, "TOPIC NAME"));
            // A count of 2 is the TCPIP module plus the old device, so no replacement was added to
            // the root.
            EXPECT_EQ(2u, m_pConfigRoot->GetCount()) << "the module and the old device";
        } else {
            EXPECT_EQ(nullptr, pNode);
            EXPECT_EQ(nullptr, m_pConfigRoot->_GetAt("EQUIPMENT_1"));
        }
    }
}

TEST_F(DevicePageHostTest, ConfirmingHandsLinkParametersToTheNextLibraryInsertion)
{
    EnableLibraryCopy();
    // The library's devices carry the extended values.
    CAppParamGroup* pLibraryDevice = GetDeviceLibraryRoot()->_GetAt(KEY_ETHERNETIP_EDS)->GetGroup();
    pLibraryDevice->RemoveParam("AUTOLINK"); // shipped or not, the case starts from 0
    pLibraryDevice->SetAt("AUTOLINK", new CAppParamNumeric("Auto link"))->SetValue(static_cast<long>(0));
    for (const int nLink : {1, 0}) {
        SCOPED_TRACE(nLink);
        // The remembered value starts at the opposite state (1-nLink), so only confirming the page
        // can bring it to nLink.
        SetRememberedAutoLink(1 - nLink);
        Run([&](CPageDeviceGeneral& page) {
            page.m_chkLink.SetCheck(nLink == 1 ? BST_CHECKED : BST_UNCHECKED);
            // OnLinkParameters acts on the check box; OnKillActive then confirms the page, after
            // which the remembered value must equal the check.
            page.OnLinkParameters();
            EXPECT_TRUE(page.OnKillActive());
        });
        EXPECT_EQ(nLink, GetRememberedAutoLink());
        // The next device inserted from the library.
        std::unique_ptr<CAppParamGroup> pModel(GetEquipListLink()->GetLoadSaveRule()->LoadFile(kOtherFile, FALSE));
        ASSERT_NE(nullptr, pModel);
        std::unique_ptr<CBaseRuleCommandCopy> pCopy(GetEquipListLink()->FindCopyRule(pModel.get()));
        ASSERT_NE(nullptr, pCopy);
        // The dynamic_cast to a reference throws std::bad_cast if the rule is of another class.
        dynamic_cast<CUserRuleCommandCopy&>(*pCopy).SetKeepAddress();
        // pInserted keeps a raw pointer so that AUTOLINK can be read after Paste takes the model.
        CAppParamGroup* pInserted = pModel.get();
        ASSERT_TRUE(pCopy->Paste(pModel.release()));
        // The value starts at 99, so a read that leaves it untouched cannot pass as 0 or 1.
        DWORD dwAutoLink = 99;
        EXPECT_TRUE(pInserted->GetValue("AUTOLINK", dwAutoLink));
        EXPECT_EQ(static_cast<DWORD>(nLink), dwAutoLink);
    }
}

TEST_F(DevicePageHostTest, InitLoadsTheExtendedValuesAndShowsTheStateImageOnTheDhcpRow)
{
    // The installed extended-value templates, given values to recognise; the device lacks its comment.
    CAppResources* pResources = GetUserConfigLink()->GetResources();
    CAppParamGroup* pConst = nullptr;
    ASSERT_TRUE(pResources->GetAt("SYS_CONST", pConst));
    // Distinctive default values make defaults recognisable. COMMENT "(none)" must fill the
    // device's missing comment.
    ASSERT_TRUE(pConst->SetValue("COMMENT", CString("(none)")));
    ASSERT_TRUE(pConst->SetValue("TOPIC NAME", CString("DEFAULT")));
    m_pDevice->RemoveParam("COMMENT");
    // The installed device's DHCP heading; the state's icon, of a class of its own.
    CAppParam* pHeading = CopyParamTree(GetDeviceLibraryRoot()->_GetAt("ETHERNETIP_EDS\\NET_TEXT_DHCP"));
    ASSERT_NE(nullptr, pHeading);
    m_pDevice->SetAt("NET_TEXT_DHCP", pHeading);
    // The state param gets the alias STATE_ICON, and that profile gets an icon-value entry. Load
    // then yields the icon class under which the red image is added.
    auto* pState = m_pDevice->SetAt("EQUIPMENT STATE", new CAppParamNumeric("State"));
    pState->SetValue(static_cast<ULONG>(1));
    pState->SetAlias("STATE_ICON");
    AddEntry(ProfileOf(pResources, "STATE_ICON"), "SYS_ICON_VALUE", "StateIconOfTheTest");
    CString strClass;
    ASSERT_TRUE(pResources->Load(strClass, pState, "SYS_ICON"));
    // The image list is created only if it does not exist yet. The icon just added must be the
    // last image, so its index is the count minus 1.
    if (!pResources->GetImageList()->IsCreated())
        ASSERT_TRUE(pResources->GetImageList()->Create(16, 16, 0, 4));
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::red);
    const std::string strFile = Folder("state") + ".png";
    ASSERT_TRUE(image.save(QString::fromStdString(strFile)));
    pResources->AddIcon(strClass, "", CString(strFile.c_str()));
    const int nStateImage = static_cast<int>(pResources->GetImageIndex(pState, CString()));
    ASSERT_EQ(pResources->GetImageList()->GetImageCount() - 1, nStateImage);

    // Returns the image of the row whose param key is NET_TEXT_DHCP, or -2 when no row has that
    // key.
    auto dhcpRowImage = [](CPageDeviceGeneral& page) {
        for (int nRow = 0; nRow < page.m_lstParams.GetItemCount(); ++nRow) {
            CAppParam* pParam = page.m_lstParams.GetRowParam(nRow);
            if (pParam == nullptr || pParam->GetKey() != "NET_TEXT_DHCP")
                continue;
            LVITEM item{};
            item.mask = LVIF_IMAGE;
            item.iItem = nRow;
            page.m_lstParams.GetItem(&item);
            return item.iImage;
        }
        return -2;
    };
    // It stays -1 unless the action runs, so a sheet that never ran fails the check.
    int nWithState = -1;
    Run([&](CPageDeviceGeneral& page) {
        EXPECT_EQ(CString("(none)"), page.m_strComment);
        EXPECT_EQ(CString("FROM_DATABASE"), page.m_strName) << "a device of the configuration shows the item database's name";
        EXPECT_EQ(BST_CHECKED, page.m_chkActive.GetCheck());
        nWithState = dhcpRowImage(page);
    });
    EXPECT_EQ(nStateImage, nWithState);
    // The default comment is written into the device itself, not only shown on the page.
    EXPECT_EQ("(none)", Text(m_pDevice, "COMMENT"));

    // Without the state param, the DHCP row must show some image other than the state icon.
    m_pDevice->RemoveParam("EQUIPMENT STATE");
    Run([&](CPageDeviceGeneral& page) { EXPECT_NE(nStateImage, dhcpRowImage(page)); });
}

} // namespace
