// The module page over a channel's rack: the layout it offers, the move that the
// module sheet's OK applies, and the reset's question and slot check.
#include "DeviceNodesFixture.h"
#include "UiTestSupport.h"

#include "pages/NextPrevSheet.h"
#include "pages/PageGeneralModule.h"
#include "pages/PageConnection.h"

#include "user/ToolEIPStatus.h"

#include "vantor/AppParamAddress.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamNumeric.h"

#include "platform/MessageBox.h"
#include "platform/ui/Controls.h"

#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <set>

namespace {

constexpr char kChassisFile[] = "0001000D00080101.eds";
constexpr char kWideFile[] = "0001000700200101.eds";

// Fixture: a device with an address, slot labels 00 to 07 and an eight-slot rack whose slots 2 and
// 3 hold the two groups of one wide module, the other slots holding empty modules.
class ModulePageTest : public DeviceNodesTest
{
protected:
    void SetUp() override
    {
        DeviceNodesTest::SetUp();
        // The catalog is created only when it has no document yet, so that AddEntry below has a
        // document to add to.
        if (GetLibraryCatalog().GetDocument() == nullptr)
            GetLibraryCatalog().Create();
        // A two-slot module that connects through its first slot, legal at 1 to 6.
        ST_CATALOG_ENTRY wide;
        wide.strFileName = kWideFile;
        wide.strProdName = "Wide module";
        wide.nEdsType = 1;
        wide.bModular = true;
        wide.strWidth = "2";
        wide.bHasConnectionSlot = true;
        wide.strConnectionSlot = "0";
        // The chassis file is the only rack listed, with slots 1 to 6, which is why the first test
        // expects exactly "01" to "06" to be offered.
        wide.vecRacks.push_back({kChassisFile, {1, 2, 3, 4, 5, 6}});
        ASSERT_TRUE(GetLibraryCatalog().AddEntry(wide));

        m_pDevice = new CAppParamGroup("Adapter");
        // m_pDevice takes the pointer that SetAt hands back, so later SetAt calls work on that
        // group.
        m_pDevice = m_pConfigRoot->SetAt("EQUIPMENT_1", m_pDevice);
        PutAddress(m_pDevice, KEY_NET_IPADDR, {192, 168, 1, 20});
        // Slot i gets the label "%02d" of i: slot 5 gives "05", the text that Choose looks up in
        // the combo.
        auto* pLabels = m_pDevice->SetAt(KEY_DISPLAY_SLOT, new CAppParamEnumSingle("Slot"));
        for (DWORD i = 0; i < 8; ++i)
            pLabels->AddEntry(i, CheckedFormat("%02d", static_cast<int>(i)));
        m_pRack = m_pDevice->SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup("Chassis"));
        m_pRack->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue(CString(kChassisFile));
        // Slot 2 becomes position 0 (the connecting part) and slot 3 becomes position 1, so
        // m_wide[0] and m_wide[1] follow the order of the module's positions.
        for (DWORD i = 0; i < 8; ++i) {
            if (i == 2 || i == 3)
                m_wide.push_back(Module(i, i - 2));
            else
                ASSERT_NE(nullptr, AddModuleToChassis(GetEmptyText(), CString(), i, m_pRack));
        }
    }

    // The part count equals the byte count, so {192, 168, 1, 20} gives four parts joined by ".".
    static void PutAddress(CAppParamGroup* pGroup, const char* pszKey, std::initializer_list<BYTE> bytes)
    {
        auto* pAddress = new CAppParamAddress(pszKey);
        pAddress->SetPartNumber(static_cast<int>(bytes.size()));
        pAddress->SetSeparator(".");
        pAddress->SetData(bytes.begin(), static_cast<int>(bytes.size()));
        pGroup->SetAt(pszKey, pAddress);
    }

    // Places one group of the wide module at dwSlot, records its position within the module
    // (maximum 2) and marks slot 0 as the connecting slot.
    CAppParamGroup* Module(DWORD dwSlot, DWORD dwPosition)
    {
        CAppParamGroup* pSlot = AddModuleToChassis("Wide module", kWideFile, dwSlot, m_pRack);
        // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
        // that return void.
        EXPECT_NE(nullptr, pSlot);
        auto* pMultiple = pSlot->SetAt(KEY_MULTIPLE_SLOT, new CAppParamNumeric());
        CAppVariant vMax;
        vMax = static_cast<DWORD>(2);
        pMultiple->SetMaxValue(vMax);
        pMultiple->SetValue(dwPosition);
        pSlot->SetAt(KEY_CONNECTING_SLOT, new CAppParamNumeric())->SetValue(static_cast<DWORD>(0));
        pSlot->SetAt(KEY_IDENTIFY_MODULE, new CAppParamNumeric())->SetValue(static_cast<DWORD>(7));
        return pSlot;
    }

    // Slot by slot: the module's name, or "[Empty]"; "?" for two groups on one slot.
    std::vector<std::string> Slots() const
    {
        // "-" marks a slot with no group. Groups without a readable slot index, or with one of 8
        // or more, are skipped.
        std::vector<std::string> layout(8, "-");
        POSITION pos = m_pRack->GetStartPosition();
        while (pos != nullptr) {
            CAppParamGroup* pGroup = m_pRack->GetNextPtr(pos)->GetGroup();
            DWORD dwSlot = 99;
            if (pGroup == nullptr || !pGroup->GetValue(KEY_INDEX_SLOT, dwSlot) || dwSlot >= 8)
                continue;
            layout[dwSlot] = layout[dwSlot] == "-" ? std::string(pGroup->GetName(nullptr).GetString()) : "?";
        }
        return layout;
    }

    // Runs the module's sheet; the action gets the page once it shows.
    INT_PTR RunSheet(CPageGeneralModule& page, std::function<void(CModuleSheet&)> act)
    {
        // The connection page is built for the wide module's first group, the same group the
        // general page shows.
        CModuleSheet sheet("Wide module");
        CPageConnection connection(m_wide[0], nullptr);
        sheet.AddPage(&page);
        sheet.AddPage(&connection);
        // A zero-delay timer runs the action once the modal loop has started. If the action leaves
        // the sheet open, EndDialog(-1) closes it, so DoModal returns -1 instead of blocking the
        // test.
        QTimer::singleShot(0, [&] {
            act(sheet);
            if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
                sheet.CDialog::EndDialog(-1);
        });
        return sheet.DoModal();
    }

    static std::vector<std::string> Offered(CPageGeneralModule& page)
    {
        std::vector<std::string> labels;
        // Labels are collected in combo order, so the comparison also checks the order of the
        // slots.
        for (int i = 0; i < page.m_cboSlot.GetCount(); ++i) {
            CString str;
            page.m_cboSlot.GetLBText(i, str);
            labels.emplace_back(str.GetString());
        }
        return labels;
    }

    static void Choose(CPageGeneralModule& page, const char* pszLabel)
    {
        page.m_cboSlot.SetCurSel(page.m_cboSlot.FindStringExact(-1, pszLabel));
    }

    static void Shot(QWidget* pWidget, const char* pszName)
    {
        // Images go under the build directory. processEvents lets pending paints finish before the
        // widget is grabbed.
        const QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-pages");
        QDir().mkpath(dir);
        QApplication::processEvents();
        pWidget->grab().save(dir + "/" + pszName + ".png");
    }

    CAppParamGroup* m_pDevice = nullptr;
    CAppParamGroup* m_pRack = nullptr;
    // The wide module's two slot groups, in position order: connecting part first.
    std::vector<CAppParamGroup*> m_wide;
};

TEST_F(ModulePageTest, OkMovesATwoSlotModuleAndCancelMovesNothing)
{
    {
        // The page lives in an inner block so that it is destroyed before the OK run below builds
        // a new one.
        CPageGeneralModule page(m_wide[0], nullptr);
        std::vector<std::string> offered;
        // Cancel ends the sheet with IDCANCEL, which is 2, even though "05" had been chosen.
        EXPECT_EQ(2, RunSheet(page, [&](CModuleSheet& sheet) {
                      offered = Offered(page);
                      Choose(page, "05");
                      sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
                  }));
        // Its own second slot does not block slot 1; layout 0 and 7 are not legal.
        EXPECT_EQ((std::vector<std::string>{"01", "02", "03", "04", "05", "06"}), offered);
    }
    // After Cancel the module still sits at slot 2 and slot 5 is still empty.
    std::vector<std::string> layout = Slots();
    EXPECT_EQ("Wide module", layout[2]);
    EXPECT_EQ("[Empty]", layout[5]);

    // The rack keeps its groups (the empty slots change places): the channel tree shows them until it
    // is rebuilt after the sheet.
    std::set<std::string> keys;
    for (POSITION pos = m_pRack->GetStartPosition(); pos != nullptr;)
        keys.insert(m_pRack->GetNextPtr(pos)->GetKey().GetString());
    CPageGeneralModule page(m_wide[0], nullptr);
    // OK ends the sheet with IDOK, which is 1.
    EXPECT_EQ(1, RunSheet(page, [&](CModuleSheet& sheet) {
                  Choose(page, "05");
                  page.GetDlgItem(CPageGeneralModule::IDC_COMMENT)->SetWindowText("Left bank");
                  Shot(sheet.m_hWnd, "module-page");
                  QTest::mouseClick(qobject_cast<QPushButton*>(sheet.m_pBtnOK->m_hWnd), Qt::LeftButton);
              }));
    layout = Slots();
    // Choosing "05" puts position 0 at slot 5 and position 1 at 5 + 1 = 6; every other slot shows
    // an empty module.
    EXPECT_EQ((std::vector<std::string>{"[Empty]", "[Empty]", "[Empty]", "[Empty]", "[Empty]", "Wide module",
                                        "Wide module", "[Empty]"}),
              layout);
    std::set<std::string> after;
    for (POSITION pos = m_pRack->GetStartPosition(); pos != nullptr;)
        after.insert(m_pRack->GetNextPtr(pos)->GetKey().GetString());
    // The key sets match, so the move changed slot indices inside the existing groups rather than
    // re-keying them.
    EXPECT_EQ(keys, after);
    DWORD dwSlot = 0;
    ASSERT_TRUE(m_wide[0]->GetValue(KEY_INDEX_SLOT, dwSlot));
    EXPECT_EQ(5u, dwSlot);
    ASSERT_TRUE(m_wide[1]->GetValue(KEY_INDEX_SLOT, dwSlot));
    EXPECT_EQ(6u, dwSlot);
    // The comment is kept in the slot group (the installed module template has it) and shown again.
    CString strComment;
    ASSERT_TRUE(m_wide[0]->GetValue(KEY_COMMENT, strComment));
    EXPECT_EQ(strComment, "Left bank");
    // A fresh page on the same group has to read the comment back from the group.
    CPageGeneralModule reopened(m_wide[0], nullptr);
    RunSheet(reopened, [&](CModuleSheet&) {
        EXPECT_EQ(reopened.GetDlgItem(CPageGeneralModule::IDC_COMMENT)->GetWindowText(), "Left bank");
    });
}

// A slot the user picks is applied by OK only: Previous and Next, which would open a neighbour's sheet
// and drop the choice, are greyed; a slot only looked at leaves them.
TEST_F(ModulePageTest, PickingASlotGreysPreviousAndNext)
{
    CPageGeneralModule page(m_wide[0], nullptr);
    CModuleSheet sheet("Wide module");
    // Both buttons are enabled first, so that any greying seen later comes from the slot pick.
    sheet.SetNext(TRUE);
    sheet.SetPrevious(TRUE);
    sheet.AddPage(&page);
    // Each flag starts at the opposite of its expected value, so the test fails if the timer
    // action never runs.
    BOOL bBefore = FALSE, bAfter = TRUE, bPreviousAfter = TRUE;
    QTimer::singleShot(0, [&] {
        bBefore = sheet.m_btnNext.IsWindowEnabled() && sheet.m_btnPrevious.IsWindowEnabled();
        auto* pCombo = qobject_cast<QComboBox*>(page.m_cboSlot.m_hWnd);
        ASSERT_NE(nullptr, pCombo);
        pCombo->setFocus();
        // A Down key in the focused combo changes the selection the way a user would, unlike a
        // direct SetCurSel.
        QTest::keyClick(pCombo, Qt::Key_Down);
        bAfter = sheet.m_btnNext.IsWindowEnabled();
        bPreviousAfter = sheet.m_btnPrevious.IsWindowEnabled();
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED));
    });
    sheet.DoModal();
    EXPECT_TRUE(bBefore);
    EXPECT_FALSE(bAfter);
    EXPECT_FALSE(bPreviousAfter);
}

TEST_F(ModulePageTest, ANetworkChassisHidesTheSlotAndResetNeedsASlot)
{
    // Giving the rack an online size makes it a network chassis, for which the page hides the slot
    // combo.
    m_pRack->SetAt(KEY_ONLINE_CHASSIS_SIZE, new CAppParamNumeric())->SetValue(static_cast<DWORD>(8));
    std::vector<std::string> boxes;
    int nAnswer = IDNO;
    // Every message box is recorded and answered with the current nAnswer, so the dialogs never
    // block the test.
    MessageBoxHandler previous = SetMessageBoxHandler([&](const CString& strText, const CString&, UINT) {
        boxes.emplace_back(strText.GetString());
        return nAnswer;
    });
    CPageGeneralModule page(m_wide[0], nullptr);
    BOOL bSlotShown = TRUE;
    RunSheet(page, [&](CModuleSheet&) {
        bSlotShown = page.m_cboSlot.m_hWnd->isVisible();
        // Answered No, so only the question is recorded. The second call, answered Yes, goes on to
        // the slot check, which adds its error text.
        page.OnResetModule();
        nAnswer = IDYES;
        page.OnResetModule();
    });
    // The previous handler is restored so that later tests get normal message boxes.
    SetMessageBoxHandler(previous);
    EXPECT_FALSE(bSlotShown);
    EXPECT_EQ((std::vector<std::string>{"This action will reset the module. Do you want to continue?",
                                        "This action will reset the module. Do you want to continue?",
                                        "Impossible to get slot number."}),
              boxes);
}

} // namespace
