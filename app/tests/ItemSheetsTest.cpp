// The item definition sheet, its pages and name dialogs, and the item
// properties sheet, run as real widgets offscreen. Message boxes are scripted.
#include "DlgItemName.h"
#include "ItemAddProp.h"
#include "ItemDialogResources.h"
#include "PageItems.h"
#include "PageTagGen.h"
#include "TagSheet.h"
#include "TagDatabase.h"

#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DrawnTexts.h"
#include "platform/ui/TreeCtrl.h"
#include "tarvic/TempDir.h"
#include "TestItems.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs the real sheets and dialogs offscreen on a database with zero limits, answering every
// message box with m_nBoxAnswer and recording its text.
class ItemSheetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "app_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        // Each test begins in English whatever the earlier test left.
        SetResourceLanguage(LANGUAGE_ENGLISH);
        ASSERT_TRUE(m_tree.Create(0, CRect(0, 0, 200, 200), nullptr, 1));
        // The answer is read at each box, so a test may change m_nBoxAnswer between steps.
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_boxes.push_back(strText.GetString());
            return m_nBoxAnswer;
        });
        ST_TAG_DATABASE_LINKS links;
        links.getLimits = [](DWORD& dwOut, DWORD& dwIn, DWORD& dwMax, BYTE& byAlign) {
            dwOut = dwIn = dwMax = 0;
            byAlign = 2;
        };
        links.getProtocol = [] { return WORD{0}; };
        links.isRackOptimisedTopicSize = [] { return FALSE; };
        links.getRackModules = [](const char*, std::vector<CTagROModule>&, int&) { return FALSE; };
        // The folder is read through this at each call.
        links.getConfigFolder = [this] { return CString(m_dir.File("").c_str()); };
        links.hasBoard = [](int) { return FALSE; };
        m_db.SetLinks(std::move(links));
        m_db.SetTreeCtrl(&m_tree);
        m_db.EnableItems();
    }
    void TearDown() override
    {
        m_db.RemoveAllEquipments();
        SetMessageBoxHandler(m_previousBox);
    }
    // One device with one topic of the given sizes in bits, its name root RACK.
    CTagTopic* Topic(int nInputBits, int nOutputBits)
    {
        // The tree item again serves as the equipment handle, kept in m_hEquip for Equipment().
        HTREEITEM h = m_tree.InsertItem("Device");
        m_hEquip = reinterpret_cast<TAG_EQUIP_HANDLE>(h);
        m_db.ModuleBegin(m_hEquip, 1, -1, 1, 0);
        m_db.AddTopic("Block", 0, "K0", nInputBits, nOutputBits);
        m_db.ModuleEnd();
        CTagTopic* pTopic = Equipment()->FindTopic("K0");
        // RACK is the root the name dialogs build their proposals from, such as RACK_IX* and
        // RACK_IW*.
        pTopic->m_strRoot = "RACK";
        // The pointer stays valid in the database until TearDown removes all equipment.
        return pTopic;
    }
    CTagEquipment* Equipment() { return m_db.FindEquipment(m_hEquip); }
    bool Boxed(const std::string& s) const
    {
        for (const auto& b : m_boxes)
            if (b.find(s) != std::string::npos) return true;
        return false;
    }
    // Types the name into the open name dialog and presses OK.
    static void Accept(CDlgItemName& dlg, const char* pszName)
    {
        // A refused name leaves the dialog open, so Accept may be called on it again, as the first
        // test does three times in a row.
        dlg.SetDlgItemText(IDC_ITEM_NAME_EDIT, pszName);
        dlg.SendMessage(WM_COMMAND, IDOK, 0);
    }
    static CString Text(CWnd& wnd, int nId)
    {
        CString str;
        wnd.GetDlgItemText(nId, str);
        return str;
    }

    CTempDir m_dir;
    CTreeCtrl m_tree;
    CTagDatabase m_db;
    TAG_EQUIP_HANDLE m_hEquip = 0;
    MessageBoxHandler m_previousBox;
    std::vector<std::string> m_boxes;
    // IDYES by default so confirmation prompts such as "Delete all selected item(s) ?" are
    // accepted.
    int m_nBoxAnswer = IDYES;
};

TEST_F(ItemSheetsTest, DiscretePagesDefineAndDeleteItemsAndCancelUndoesThem)
{
    // 12 input bits and no outputs: one discrete and one numeric input page.
    CTagTopic* pTopic = Topic(12, 0);
    // PlugBit, read-only, sits on row 0; Flags, three bits, on rows 8 to 10.
    pTopic->m_items.push_back(MakeTagItem("PlugBit", 0, 0, 0, 1, 1, 1));
    pTopic->m_items.push_back(MakeTagItem("Flags", 0, 8, 0, 2, 3));
    std::vector<std::string> titles;
    int nNumericRows = -1;
    std::vector<int> kept;
    std::vector<std::string> names;
    BOOL bDefineAfter = TRUE;
    // The callback runs with the sheet RunItemAddSheet opens below, drives it and ends by closing
    // it; its findings are checked after the sheet returns.
    OnModal<CItemAddProp>([&](CItemAddProp& sheet) {
        for (int i = 0; i < sheet.GetPageCount(); ++i)
            titles.push_back(sheet.GetTabControl()->GetItemText(i).GetString());
        // The numeric page is shown once to read its row count: 12 bits make one byte row.
        sheet.SetActivePage(1);
        nNumericRows = static_cast<CPageItems*>(sheet.GetPage(1))->GetList().GetItemCount();
        sheet.SetActivePage(0);
        auto& page = *static_cast<CPageItems*>(sheet.GetPage(0));
        // Row 9 belongs to Flags, so it drops out of the selection and the rest comes back sorted
        // as 3, 4, 5.
        page.Click({9, 3, 5, 4});
        kept = page.SelectedRows();
        // The dialog proposes RACK_IX* from the root; RACK_IX3 and Bit are refused because three
        // rows need a *, and Bit* is accepted.
        OnModal<CDlgItemName>([&](CDlgItemName& dlg) {
            names.push_back(Text(dlg, IDC_ITEM_NAME_EDIT).GetString());
            Shot(&dlg, "item_name_discrete.png");
            Accept(dlg, "RACK_IX3");
            // The guard keeps this step from reading an empty box list if no box came.
            names.push_back(m_boxes.empty() ? "" : m_boxes.back());
            Accept(dlg, "Bit");
            names.push_back(m_boxes.back());
            Accept(dlg, "Bit*");
        });
        page.OnDefine();
        CWnd* pDefine = page.GetDlgItem(IDC_DEFINE_ITEMS);
        // After the definition the selected rows are taken, so Define turns off.
        bDefineAfter = pDefine->IsWindowEnabled();
        Shot(&sheet, "item_page_discrete_input.png");
        // The read-only item stays; one made in this sheet leaves at once.
        page.Click({0, 1, 2, 3});
        // The delete prompt is answered yes; PlugBit on row 0 is refused with its own box.
        page.OnDelete();
        // Cancel undoes the sheet's work, checked once the run returns.
        sheet.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(RunItemAddSheet(&m_db, Equipment(), pTopic, nullptr), IDCANCEL);
    EXPECT_EQ(titles, (std::vector<std::string>{"Discrete Input Items", "Numeric Input Items"}));
    EXPECT_EQ(nNumericRows, 1);
    EXPECT_EQ(kept, (std::vector<int>{3, 4, 5}));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "RACK_IX*");
    EXPECT_EQ(names[1], "You must use the * for multi name definition.");
    EXPECT_EQ(names[2], "You must use the * for multi name definition.");
    EXPECT_FALSE(bDefineAfter) << "the rows are taken";
    EXPECT_TRUE(Boxed("Delete all selected item(s) ?"));
    EXPECT_TRUE(Boxed("Some items cannot be deleted."));
    // Cancel: nothing made is left, the deleted and the read-only items are back.
    ASSERT_EQ(pTopic->m_items.size(), 2u);
    // Both items are back in state 0 and the cancelled sheet leaves the root as it was.
    for (const CTagItem& item : pTopic->m_items) EXPECT_EQ(item.m_nEditState, 0);
    EXPECT_EQ(pTopic->m_strRoot, "RACK");
}

TEST_F(ItemSheetsTest, DefinedItemsAreCommittedByOkWithTheRoot)
{
    // 16 input and 8 output bits give four pages.
    CTagTopic* pTopic = Topic(16, 8);
    pTopic->m_items.push_back(MakeTagItem("Old", 0, 1));
    pTopic->m_items.push_back(MakeTagItem("OutBits", 0, 2, 1, 2, 4));
    pTopic->m_items.push_back(MakeTagItem("PlugOut", 0, 7, 1, 1, 1, 1));
    std::vector<int> images;
    OnModal<CItemAddProp>([&](CItemAddProp& sheet) {
        EXPECT_EQ(sheet.GetPageCount(), 4);
        sheet.SetActivePage(1);
        Shot(&sheet, "item_page_discrete_output.png");
        sheet.SetActivePage(0);
        auto& page = *static_cast<CPageItems*>(sheet.GetPage(0));
        // A root beginning with a digit is refused as soon as Define is pressed, before any name
        // is asked.
        page.SetDlgItemText(IDC_NAME_ROOT, "9A");
        page.Click({6});
        page.OnDefine();
        EXPECT_TRUE(Boxed("The items name root must not begin with a number.")) << "no name is asked";
        m_boxes.clear();
        page.SetDlgItemText(IDC_NAME_ROOT, "RACK");
        page.Click({3, 4, 5});
        // In* over rows 3 to 5 gives In3, In4 and In5.
        OnModal<CDlgItemName>([&](CDlgItemName& dlg) { Accept(dlg, "In*"); });
        page.OnDefine();
        // Row 1 holds Old, which is marked deleted and leaves rows 0 to 2 free.
        page.Click({1});
        page.OnDelete();
        for (int r = 0; r < 6; ++r) images.push_back(page.GetModel().Row(r).nImage);
        page.SetDlgItemText(IDC_NAME_ROOT, "9A");
        // OK with a bad root keeps the sheet open with a box; the second OK, with root NEW, closes
        // it.
        sheet.SendMessage(WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(Boxed("The items name root must not begin with a number.")) << "the sheet stays";
        page.SetDlgItemText(IDC_NAME_ROOT, "NEW");
        sheet.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(RunItemAddSheet(&m_db, Equipment(), pTopic, nullptr), IDOK);
    EXPECT_EQ(images, (std::vector<int>{0, 0, 0, 2, 2, 2}));
    std::vector<std::string> names;
    for (const CTagItem& item : pTopic->m_items) {
        names.push_back(item.m_szName);
        EXPECT_EQ(item.m_nEditState, 0);
    }
    // OK commits everything: Old is gone, the new items follow the existing ones, all in state 0,
    // and the root is saved.
    EXPECT_EQ(names, (std::vector<std::string>{"OutBits", "PlugOut", "In3", "In4", "In5"})) << "Old was deleted";
    EXPECT_EQ(pTopic->m_strRoot, "NEW");
}

TEST_F(ItemSheetsTest, NumericPagesAndTheirNameDialog)
{
    CTagTopic* pTopic = Topic(64, 64);
    // PlugWord, read-only, covers output rows 0 and 1.
    pTopic->m_items.push_back(MakeTagItem("PlugWord", 2, 0, 1, 1, 1, 1));
    std::string strArrayProposal;
    OnModal<CItemAddProp>([&](CItemAddProp& sheet) {
        sheet.SetActivePage(2);
        auto& input = *static_cast<CPageItems*>(sheet.GetPage(2));
        input.Click({2, 3, 4, 5});
        // Word type over four rows from 2 gives W2 and W3 from the proposal RACK_IW*.
        OnModal<CDlgNumericItemName>([&](CDlgNumericItemName& dlg) {
            dlg.ChooseType(CItemDefineRules::TYPE_WORD);
            EXPECT_EQ(Text(dlg, IDC_ITEM_NAME_EDIT), "RACK_IW*");
            Accept(dlg, "W*");
        });
        input.OnDefine();
        // Selecting every row and then none leaves Define off.
        input.Click({0, 1, 2, 3, 4, 5, 6, 7});
        input.Click({});
        EXPECT_FALSE(input.GetDlgItem(IDC_DEFINE_ITEMS)->IsWindowEnabled());
        sheet.SetActivePage(3);
        auto& output = *static_cast<CPageItems*>(sheet.GetPage(3));
        output.Click({2, 3, 4, 5, 6, 7});
        // An array of bytes over rows 2 to 7 becomes one output item, Bytes, of six elements.
        OnModal<CDlgNumericItemName>([&](CDlgNumericItemName& dlg) {
            dlg.ChooseKind(CItemDefineRules::KIND_ARRAY);
            dlg.ChooseType(CItemDefineRules::TYPE_BYTE);
            Shot(&dlg, "item_name_numeric.png");
            Accept(dlg, "Bytes");
        });
        output.OnDefine();
        Shot(&sheet, "item_page_numeric_output.png");
        sheet.SetActivePage(2);
        Shot(&sheet, "item_page_numeric_input.png");
        sheet.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(RunItemAddSheet(&m_db, Equipment(), pTopic, nullptr), IDOK);
    std::vector<std::string> names;
    for (const CTagItem& item : pTopic->m_items) names.push_back(item.m_szName);
    EXPECT_EQ(names, (std::vector<std::string>{"PlugWord", "W2", "W3", "Bytes"}));
    EXPECT_EQ(pTopic->m_items.back().m_dwNbIfArray, 6u);
    EXPECT_EQ(pTopic->m_items.back().m_nIOType, 1);

    // The dialog alone: the proposal of a double-word array and the offers of the alignments.
    struct ST_CASE
    {
        int nRows, nFirst, nAlignment;
        BOOL bWord, bDword;
    };
    // The dialog alone: 1 row from 3 at alignment 2 offers neither word nor double word, 2 rows
    // from 2 at alignment 4 a word only, 8 rows from 0 both.
    for (const ST_CASE& c : {ST_CASE{1, 3, 2, FALSE, FALSE}, ST_CASE{2, 2, 4, TRUE, FALSE}, ST_CASE{8, 0, 2, TRUE, TRUE}}) {
        CDlgNumericItemName dlg;
        dlg.m_nRows = c.nRows;
        // m_nFirst and m_nOffsetConnection get the same first row here.
        dlg.m_nFirst = dlg.m_nOffsetConnection = c.nFirst;
        dlg.m_nAlignment = c.nAlignment;
        dlg.m_pTopic = pTopic;
        BOOL bWord = -1, bDword = -1;
        OnModal<CDlgNumericItemName>([&](CDlgNumericItemName& d) {
            bWord = d.GetDlgItem(IDC_TYPE_WORD)->IsWindowEnabled();
            bDword = d.GetDlgItem(IDC_TYPE_DWORD)->IsWindowEnabled();
            if (c.nRows == 8) {
                d.ChooseType(CItemDefineRules::TYPE_DWORD);
                d.ChooseKind(CItemDefineRules::KIND_ARRAY);
                strArrayProposal = Text(d, IDC_ITEM_NAME_EDIT).GetString();
            }
            d.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(dlg.DoModal(), IDCANCEL);
        EXPECT_EQ(bWord, c.bWord) << c.nRows << " rows from " << c.nFirst;
        EXPECT_EQ(bDword, c.bDword) << c.nRows << " rows from " << c.nFirst;
    }
    // An array of double words over eight rows from 0 is proposed as RACK_IDW0_2.
    EXPECT_EQ(strArrayProposal, "RACK_IDW0_2");
}

TEST_F(ItemSheetsTest, NameDialogRefusals)
{
    CTagTopic* pTopic = Topic(16, 0);
    pTopic->m_items.push_back(MakeTagItem("Taken", 0, 0));
    // Taken is already in the map the dialog checks new names against.
    CItemNameMap names{{"Taken", &pTopic->m_items.back()}};
    struct ST_CASE
    {
        int nRows;
        const char* pszName;
        const char* pszBox; // null: accepted
    };
    // On one row a *, a name already mapped and a name with a space are refused; three rows need a
    // *; Bit_* over two rows is accepted.
    const ST_CASE cases[] = {
        {1, "A*", "The character * is not allowed"},
        {1, "Taken", "One of this name already exists."},
        {3, "Bit", "You must use the * for multi name definition."},
        {2, "Bit_*", nullptr},
        {1, "Bad name", "character"},
    };
    for (const ST_CASE& c : cases) {
        m_boxes.clear();
        CDlgDiscreteItemName dlg;
        dlg.m_nRows = c.nRows;
        dlg.m_nFirst = 4;
        dlg.m_pTopic = pTopic;
        dlg.m_pNames = &names;
        dlg.m_pDb = &m_db;
        UINT nLimit = 0;
        OnModal<CDlgDiscreteItemName>([&](CDlgDiscreteItemName& d) {
            nLimit = static_cast<UINT>(d.GetDlgItem(IDC_ITEM_NAME_EDIT)->SendMessage(EM_GETLIMITTEXT));
            Accept(d, c.pszName);
            // A refused name leaves the dialog open, so the callback cancels it; an accepted one
            // closes the dialog itself.
            if (c.pszBox) d.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        const INT_PTR nResult = dlg.DoModal();
        // The name edit takes at most 32 characters.
        EXPECT_EQ(nLimit, 32u);
        // An accepted name ends DoModal with 0, not IDOK, and is left in m_strName.
        EXPECT_EQ(nResult, c.pszBox ? IDCANCEL : 0) << c.pszName;
        if (c.pszBox) {
            EXPECT_TRUE(Boxed(c.pszBox)) << c.pszName;
        } else {
            EXPECT_TRUE(m_boxes.empty()) << c.pszName;
            EXPECT_EQ(dlg.m_strName, c.pszName);
        }
    }
}

// A list of the topic's items as the item list view shows them: name, data type, offset in the device.
void FillList(CListCtrl& list, CTagTopic& topic)
{
    ASSERT_TRUE(list.Create(LVS_REPORT, CRect(0, 0, 300, 200), nullptr, 1));
    for (int c = 0; c < 3; ++c) list.InsertColumn(c, "", LVCFMT_LEFT, 80);
    for (CTagItem& item : topic.m_items) {
        const int nRow = list.InsertItem(list.GetItemCount(), item.m_szName);
        // Column 1 says Input bit for tag type 0 and Input word otherwise.
        list.SetItemText(nRow, 1, item.m_nTagType == 0 ? "Input bit" : "Input word");
        list.SetItemText(nRow, 2, "6");
        // Each row keeps the address of its item in the topic, which the properties sheet follows
        // from the selected row.
        list.SetItemData(nRow, reinterpret_cast<DWORD_PTR>(&item));
    }
}

TEST_F(ItemSheetsTest, PropertiesBrowseAndRenameItems)
{
    CTagTopic* pTopic = Topic(32, 0);
    CTagItem bit = MakeTagItem("BitItem", 0, 13);
    // The address is set by hand so the sheet's address field can be compared with it.
    std::strcpy(bit.m_szAddress, "%MW3.13");
    pTopic->m_items.push_back(bit);
    pTopic->m_items.push_back(MakeTagItem("WordItem", 2, 13));
    CListCtrl list;
    FillList(list, *pTopic);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);

    struct ST_SEEN
    {
        std::string strOffset, strBit, strAddress, strType, strBlock;
        BOOL bBitShown = FALSE, bPrevious = FALSE, bNext = FALSE;
        CRect rc;
        int nPage = -1;
    };
    ST_SEEN first, second;
    // Reads what the active general page and the sheet's buttons show, with the sheet's screen
    // rectangle and page index.
    auto see = [](CTagSheet& sheet, ST_SEEN& seen) {
        auto& page = *static_cast<CPageTagGen*>(sheet.GetActivePage());
        seen.strOffset = Text(page, IDC_TAG_BLOCK_OFFSET_ITEM).GetString();
        seen.strBit = Text(page, IDC_TAG_BIT_POSITION).GetString();
        seen.strAddress = Text(page, IDC_TAG_ADDRESS).GetString();
        seen.strType = Text(page, IDC_TAG_DATA_TYPE).GetString();
        seen.strBlock = Text(page, IDC_TAG_BLOCK_OFFSET).GetString();
        seen.bBitShown = page.GetDlgItem(IDC_TAG_BIT_POSITION)->IsWindowVisible() &&
                         page.GetDlgItem(IDC_TAG_BIT_LABEL)->IsWindowVisible() &&
                         page.GetDlgItem(IDC_TAG_BIT_UNIT)->IsWindowVisible();
        seen.bPrevious = sheet.m_buttonPrevious.IsWindowEnabled();
        seen.bNext = sheet.m_buttonNext.IsWindowEnabled();
        sheet.GetWindowRect(&seen.rc);
        seen.nPage = sheet.GetActiveIndex();
    };
    OnModal<CTagSheet>([&](CTagSheet& sheet) {
        // Moved off its default place so the next sheet can be seen to take over its position.
        sheet.GetSafeHwnd()->move(40, 60);
        see(sheet, first);
        Shot(&sheet, "item_properties_bit.png");
        // Next opens a second sheet on row 1 while this one is still open; its callback runs first
        // and closes it with OK.
        OnModal<CTagSheet>([&](CTagSheet& next) {
            see(next, second);
            Shot(&next, "item_properties_word.png");
            auto& page = *static_cast<CPageTagGen*>(next.GetActivePage());
            // BITITEM matches BitItem apart from letter case and is refused as a duplicate in the
            // device.
            page.SetDlgItemText(IDC_TAG_NAME, "BITITEM");
            next.SendMessage(WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(Boxed("This item name already exists in the same device!")) << "the sheet stays";
            page.SetDlgItemText(IDC_TAG_NAME, "Renamed");
            next.SendMessage(WM_COMMAND, IDOK, 0);
        });
        sheet.SendMessage(WM_COMMAND, CTagSheet::ID_NEXT, 0);
    });
    EXPECT_EQ(RunItemPropertiesSheet(list, &m_db, Equipment(), nullptr, nullptr), IDOK);
    // Bit 13 shows as offset 1 and bit 5, since 13 = 1 × 8 + 5; the type and the block offset 6
    // match the texts FillList put in columns 1 and 2.
    EXPECT_EQ(first.strOffset, "1");
    EXPECT_EQ(first.strBit, "5");
    EXPECT_EQ(first.strAddress, "%MW3.13");
    EXPECT_EQ(first.strType, "Input bit");
    EXPECT_EQ(first.strBlock, "6");
    EXPECT_TRUE(first.bBitShown);
    EXPECT_FALSE(first.bPrevious) << "the first row has nothing above it";
    EXPECT_TRUE(first.bNext);
    // The word's offset 13 is shown as it is and its bit fields are hidden.
    EXPECT_EQ(second.strOffset, "13");
    EXPECT_FALSE(second.bBitShown);
    EXPECT_TRUE(second.bPrevious);
    EXPECT_FALSE(second.bNext);
    // The second sheet keeps the first one's left edge and bottom and opens on its first page.
    EXPECT_EQ(second.rc.left, first.rc.left);
    EXPECT_EQ(second.rc.bottom, first.rc.bottom);
    EXPECT_EQ(second.nPage, 0);
    EXPECT_STREQ(pTopic->m_items.back().m_szName, "Renamed");
    EXPECT_STREQ(pTopic->m_items.front().m_szName, "BitItem");
    // The rename reaches the item and its list row, and row 1 is left selected.
    EXPECT_EQ(list.GetItemText(1, 0), "Renamed");
    EXPECT_EQ(list.GetNextItem(-1, LVNI_SELECTED), 1);
}

TEST_F(ItemSheetsTest, ReadOnlyItemOnTheOnlyRow)
{
    CTagTopic* pTopic = Topic(32, 0);
    // The only item is read-only, so its name edit is read-only too.
    pTopic->m_items.push_back(MakeTagItem("PlugItem", 1, 2, 0, 1, 1, 1));
    CListCtrl list;
    FillList(list, *pTopic);
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    BOOL bReadOnly = FALSE, bPreviousShown = TRUE, bNextShown = TRUE;
    OnModal<CTagSheet>([&](CTagSheet& sheet) {
        auto* pEdit = qobject_cast<QLineEdit*>(sheet.GetActivePage()->GetDlgItem(IDC_TAG_NAME)->GetSafeHwnd());
        bReadOnly = pEdit && pEdit->isReadOnly();
        bPreviousShown = sheet.m_buttonPrevious.IsWindowVisible();
        bNextShown = sheet.m_buttonNext.IsWindowVisible();
        sheet.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(RunItemPropertiesSheet(list, &m_db, Equipment(), nullptr, nullptr), IDOK);
    EXPECT_TRUE(bReadOnly);
    // With a single row there is nowhere to go, so Previous and Next are hidden, not just
    // disabled.
    EXPECT_FALSE(bPreviousShown);
    EXPECT_FALSE(bNextShown);
    EXPECT_STREQ(pTopic->m_items.front().m_szName, "PlugItem");
    EXPECT_TRUE(m_boxes.empty());
    std::unique_ptr<CObject> pMade(CRuntimeClass::CreateObject("CPageTagGen"));
    EXPECT_NE(dynamic_cast<CPageTagGen*>(pMade.get()), nullptr) << "the page can be made by name";
}

TEST_F(ItemSheetsTest, FrenchTexts)
{
    CTagTopic* pTopic = Topic(16, 0);
    pTopic->m_items.push_back(MakeTagItem("Flags", 0, 8, 0, 2, 3));
    // Switched before the sheet is opened, so the tab and button texts read below are the French
    // ones.
    SetResourceLanguage(LANGUAGE_FRENCH);
    std::string strTitle, strDefine;
    OnModal<CItemAddProp>([&](CItemAddProp& sheet) {
        strTitle = sheet.GetTabControl()->GetItemText(0).GetString();
        strDefine = Text(*sheet.GetPage(0), IDC_DEFINE_ITEMS).GetString();
        Shot(&sheet, "item_page_discrete_input_fr.png");
        sheet.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(RunItemAddSheet(&m_db, Equipment(), pTopic, nullptr), IDCANCEL);
    // English is restored and the templates reloaded so later tests find English templates.
    SetResourceLanguage(LANGUAGE_ENGLISH);
    LoadItemDialogTemplates();
    EXPECT_EQ(strTitle, "Items d'entrées TOR");
    EXPECT_EQ(strDefine, "Dé&finir Item(s)");
}

} // namespace

// Every page's list shows its heads and cells whole (its number columns as wide as their heads, the
// name column's head beside them), with a defined item on the discrete page, in both languages.
TEST_F(ItemSheetsTest, EveryPagesTextsShowWhole)
{
    CTagTopic* pTopic = Topic(16, 0);
    pTopic->m_items.push_back(MakeTagItem("Flags", 0, 8, 0, 2, 3));
    pTopic->m_items.push_back(MakeTagItem("PlugBit", 0, 0, 0, 1, 1, 1));
    for (EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        SCOPED_TRACE(enLanguage == LANGUAGE_FRENCH ? "French" : "English");
        SetResourceLanguage(enLanguage);
        std::vector<std::string> cut;
        OnModal<CItemAddProp>([&](CItemAddProp& sheet) {
            // Pages are visited from last to first, ending on the first; processEvents lets each
            // page lay out before its texts are measured.
            for (int i = sheet.GetPageCount() - 1; i >= 0; --i) {
                sheet.SetActivePage(i);
                QApplication::processEvents();
                // Every text CutTextsOfWindow reports as not shown whole is gathered; the run
                // expects none on any page.
                for (const std::string& str : CutTextsOfWindow(*sheet.GetSafeHwnd()))
                    cut.push_back(str);
            }
            Shot(&sheet, enLanguage == LANGUAGE_FRENCH ? "item_page_whole_fr.png" : "item_page_whole.png");
            sheet.SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(RunItemAddSheet(&m_db, Equipment(), pTopic, nullptr), IDCANCEL);
        EXPECT_EQ(cut, std::vector<std::string>{});
    }
    // English templates are reloaded for the tests that follow, as FrenchTexts does.
    SetResourceLanguage(LANGUAGE_ENGLISH);
    LoadItemDialogTemplates();
}
