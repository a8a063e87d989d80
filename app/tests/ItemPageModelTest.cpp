// The rows of the item definition pages and the edit states of what they define and delete.
#include "ItemPageModel.h"
#include "ItemDialogResources.h"
#include "TagTopicNode.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "TestItems.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// Collects the image of each row in row order so a whole page can be compared with one vector.
std::vector<int> Images(const CItemPageModel& model)
{
    std::vector<int> images;
    for (int r = 0; r < model.GetRowCount(); ++r) images.push_back(model.Row(r).nImage);
    return images;
}

// The topic has 12 input bits and 64 output bits; m_names maps item names to the items as the
// pages expect.
class ItemPageModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_topic.m_nInputSize = 12;
        m_topic.m_nOutputSize = 64;
    }
    // Attach comes before Build, which lays out the rows of the attached topic for the numeric or
    // discrete kind and the direction, 0 for inputs and 1 for outputs in these tests.
    CItemPageModel Page(BOOL bNumeric, int nDirection)
    {
        CItemPageModel model(bNumeric, nDirection);
        model.Attach(&m_topic, &m_names);
        model.Build();
        return model;
    }
    void Add(const CTagItem& item)
    {
        m_topic.m_items.push_back(item);
        // The name is taken through ItemName and mapped to the element just pushed, so pages reach
        // the same object the topic holds.
        m_names[ItemName(item).GetString()] = &m_topic.m_items.back();
    }
    CTagTopic m_topic;
    CItemNameMap m_names;
};

TEST_F(ItemPageModelTest, RowsFollowTheAreaAndShowTheItemsOfThePage)
{
    // Discrete rows count bits, numeric rows whole bytes: 12 bits give 12 rows or 1 byte row, the
    // last 4 bits left out, and 64 output bits give 8.
    EXPECT_EQ(Page(FALSE, 0).GetRowCount(), 12);
    EXPECT_EQ(Page(TRUE, 0).GetRowCount(), 1) << "12 bits make one whole byte";
    EXPECT_EQ(Page(TRUE, 1).GetRowCount(), 8);
    Add(MakeTagItem("Bits", 0, 1, 0, 2, 3));
    Add(MakeTagItem("Single", 0, 9));
    Add(MakeTagItem("OutBit", 0, 0, 1));
    Add(MakeTagItem("W", 2, 0, 1));
    Add(MakeTagItem("D", 3, 2, 1, 2, 1));
    Add(MakeTagItem("Reals", 4, 6, 1, 2, 0)); // damaged: no element
    Add(MakeTagItem("Far", 2, 7, 1));          // damaged: its second byte lies past the block
    Add(MakeTagItem("Bad", 7, 0, 1));          // damaged: no such type
    // The three-bit array Bits covers rows 1 to 3 with its name on the head row only and "[1]"
    // after; Single sits on row 9; output items stay off this input page.
    const CItemPageModel discrete = Page(FALSE, 0);
    EXPECT_EQ(Images(discrete), (std::vector<int>{0, 3, 4, 5, 0, 0, 0, 0, 0, 2, 0, 0}));
    EXPECT_EQ(discrete.Row(1).strName, "[0] Bits");
    EXPECT_EQ(discrete.Row(2).strName, "[1]");
    EXPECT_EQ(discrete.Row(9).strName, "Single");
    EXPECT_EQ(discrete.Row(9).pItem, m_names["Single"]);
    EXPECT_EQ(discrete.Row(2).pItem, nullptr) << "only head rows carry their item";
    // On the numeric output page W takes rows 0-1 and the one-element double word D rows 2-5, its
    // head named "[0] D".
    const CItemPageModel numeric = Page(TRUE, 1);
    EXPECT_EQ(Images(numeric), (std::vector<int>{10, 11, 19, 21, 21, 23, 1, 1}));
    EXPECT_EQ(numeric.Row(2).strName, "[0] D");
}

TEST_F(ItemPageModelTest, DefinitionsMakeItemsInStateOne)
{
    CItemPageModel discrete = Page(FALSE, 0);
    // The * takes each row's offset: three rows from 3 give RACK_IX3 to RACK_IX5 at offsets 3, 4
    // and 5, all created in this sheet and entered in the name map.
    discrete.DefineDiscrete("RACK_IX*", 3, 3);
    ASSERT_EQ(m_topic.m_items.size(), 3u);
    DWORD dwOffset = 3;
    for (const CTagItem& item : m_topic.m_items) {
        CString strName;
        strName.Format("RACK_IX%u", static_cast<unsigned>(dwOffset));
        EXPECT_EQ(ItemName(item), strName);
        EXPECT_EQ(item.m_dwOffset, dwOffset++);
        EXPECT_EQ(item.m_nEditState, ITEM_CREATED);
        EXPECT_EQ(item.m_nTagType, 0);
        EXPECT_EQ(item.m_enCategory, 1);
        EXPECT_EQ(item.m_dwNbIfArray, 1u);
        EXPECT_EQ(item.m_nReserved, 0);
        EXPECT_TRUE(m_names.count(strName.GetString()));
    }
    EXPECT_EQ(Images(discrete), (std::vector<int>{0, 0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0}));

    // Both containers are emptied so the next page starts from a bare topic.
    m_topic.m_items.clear();
    m_names.clear();
    CItemPageModel numeric = Page(TRUE, 1);
    // Four rows from row 2 make two items at offsets 2 and 4; the * counts up by one from the
    // first offset, giving RACK_QW2 and RACK_QW3.
    numeric.DefineNumeric("RACK_QW*", 1, 0, 4, 2);
    ASSERT_EQ(m_topic.m_items.size(), 2u);
    EXPECT_EQ(ItemName(m_topic.m_items.front()), "RACK_QW2");
    EXPECT_EQ(m_topic.m_items.front().m_dwOffset, 2u);
    EXPECT_EQ(ItemName(m_topic.m_items.back()), "RACK_QW3");
    EXPECT_EQ(m_topic.m_items.back().m_dwOffset, 4u);
    EXPECT_EQ(m_topic.m_items.back().m_nIOType, 1);
    EXPECT_EQ(Images(numeric), (std::vector<int>{1, 1, 10, 11, 10, 11, 1, 1}));

    m_topic.m_items.clear();
    numeric = Page(TRUE, 1);
    // Eight rows from 0 become one array of two double-word elements, shown as "[0] RACK_QDW0_2"
    // at row 0 and "[1]" at row 4.
    numeric.DefineNumeric("RACK_QDW0_2", 2, 1, 8, 0);
    ASSERT_EQ(m_topic.m_items.size(), 1u);
    EXPECT_EQ(m_topic.m_items.front().m_enCategory, 2);
    EXPECT_EQ(m_topic.m_items.front().m_dwNbIfArray, 2u);
    EXPECT_EQ(m_topic.m_items.front().m_nTagType, 3);
    EXPECT_EQ(Images(numeric), (std::vector<int>{19, 21, 21, 22, 20, 21, 21, 23}));
    EXPECT_EQ(numeric.Row(0).strName, "[0] RACK_QDW0_2");
    EXPECT_EQ(numeric.Row(4).strName, "[1]");
}

TEST_F(ItemPageModelTest, ButtonsFollowTheSelectedRows)
{
    // Row 0 holds the read-only Plug, row 1 Mine, and row 2 New, made in this sheet.
    Add(MakeTagItem("Plug", 0, 0, 0, 1, 1, 1));
    Add(MakeTagItem("Mine", 0, 1));
    CItemPageModel page = Page(FALSE, 0);
    page.DefineDiscrete("New", 1, 2);
    struct ST_CASE
    {
        std::vector<int> rows;
        BOOL bDefine, bDelete;
    };
    // Read from the table: free rows alone allow only Define; any taken row turns Define off;
    // Delete needs a deletable item, Mine or New, among the rows; a read-only row alone, or with a
    // free one, enables neither.
    const ST_CASE cases[] = {
        {{}, FALSE, FALSE},     {{5, 6}, TRUE, FALSE}, {{0}, FALSE, FALSE}, {{1}, FALSE, TRUE},
        {{2}, FALSE, TRUE},     {{0, 5}, FALSE, FALSE}, {{5, 1}, FALSE, TRUE},
    };
    for (const ST_CASE& c : cases) {
        // -1 is neither TRUE nor FALSE, so a flag the call leaves unset fails the comparison.
        BOOL bDefine = -1, bDelete = -1;
        page.ButtonStates(c.rows, bDefine, bDelete);
        EXPECT_EQ(bDefine, c.bDefine) << ::testing::PrintToString(c.rows);
        EXPECT_EQ(bDelete, c.bDelete) << ::testing::PrintToString(c.rows);
    }
}

TEST_F(ItemPageModelTest, DeletionsAndTheirSettlement)
{
    Add(MakeTagItem("Plug", 2, 0, 0, 1, 1, 1));
    Add(MakeTagItem("Old", 1, 4));
    // 64 input bits give eight byte rows on the numeric page.
    m_topic.m_nInputSize = 64;
    CItemPageModel page = Page(TRUE, 0);
    page.DefineNumeric("Made", 0, 1, 2, 2);
    ASSERT_EQ(m_topic.m_items.size(), 3u);
    EXPECT_EQ(Images(page), (std::vector<int>{10, 11, 7, 9, 6, 1, 1, 1}));

    // Returns TRUE because some rows were deleted, though Plug is refused.
    EXPECT_TRUE(page.Delete({0, 1, 2, 3, 4})) << "the read-only item is refused";
    EXPECT_EQ(Images(page), (std::vector<int>{10, 11, 1, 1, 1, 1, 1, 1}));
    // Made leaves the topic at once; Old stays, marked ITEM_DELETED, until the sheet settles; both
    // leave the name map.
    EXPECT_EQ(m_topic.m_items.size(), 2u) << "an item made in the open sheet leaves at once";
    EXPECT_EQ(m_topic.m_items.back().m_nEditState, ITEM_DELETED);
    EXPECT_FALSE(m_names.count("Made"));
    EXPECT_FALSE(m_names.count("Old"));
    EXPECT_TRUE(m_names.count("Plug"));

    // Cancel brings the deleted item back and drops what was made.
    Page(FALSE, 0).DefineDiscrete("Again", 1, 5);
    // Settle with FALSE, as Cancel uses it, drops Again and brings Old back; it returns TRUE when
    // it changed something and FALSE when nothing was pending.
    EXPECT_TRUE(CItemPageModel::Settle(m_topic, FALSE));
    ASSERT_EQ(m_topic.m_items.size(), 2u);
    for (const CTagItem& item : m_topic.m_items) EXPECT_EQ(item.m_nEditState, ITEM_COMMITTED);
    EXPECT_FALSE(CItemPageModel::Settle(m_topic, FALSE)) << "nothing left to settle";

    // OK keeps what was made and removes what was deleted.
    page = Page(TRUE, 0);
    page.DefineNumeric("Kept", 0, 0, 1, 7);
    page.Delete({4});
    EXPECT_TRUE(CItemPageModel::Settle(m_topic, TRUE));
    ASSERT_EQ(m_topic.m_items.size(), 2u);
    EXPECT_EQ(ItemName(m_topic.m_items.front()), "Plug");
    EXPECT_EQ(ItemName(m_topic.m_items.back()), "Kept");
    EXPECT_EQ(m_topic.m_items.back().m_nEditState, ITEM_COMMITTED);
}

TEST_F(ItemPageModelTest, DamagedSizesAndStatesStayBounded)
{
    m_topic.m_nInputSize = 0x7FFFFFFF;
    // A huge size is capped at 65535 bytes' worth of bit rows; a negative size gives no rows.
    EXPECT_EQ(Page(FALSE, 0).GetRowCount(), 65535 * 8);
    m_topic.m_nInputSize = -5;
    EXPECT_EQ(Page(FALSE, 0).GetRowCount(), 0);
    CTagItem odd = MakeTagItem("Odd", 1, 0);
    odd.m_nEditState = 9;
    Add(odd);
    // Settle leaves an unknown state untouched and reports no change.
    EXPECT_FALSE(CItemPageModel::Settle(m_topic, TRUE)) << "a state the sheet did not set is left alone";
    EXPECT_EQ(m_topic.m_items.size(), 1u);
}

TEST(ItemDialogResourcesTest, TemplatesAndTextsInBothLanguages)
{
    // Both languages are run so each set of templates and strings is loaded and checked.
    for (EN_LANGUAGE enLanguage : {LANGUAGE_FRENCH, LANGUAGE_ENGLISH}) {
        SetResourceLanguage(enLanguage);
        LoadItemDialogTemplates();
        for (UINT nId : {102u, 238u, 134u, 2018u}) {
            ST_DLG_TEMPLATE tpl;
            EXPECT_TRUE(CDialogTemplates::Find(AfxGetThisInstance(), nId, tpl)) << nId;
        }
        ST_DLG_TEMPLATE tpl;
        ASSERT_TRUE(CDialogTemplates::Find(AfxGetThisInstance(), 2018, tpl));
        EXPECT_EQ(tpl.strTitle, enLanguage == LANGUAGE_FRENCH ? "Identification de l'item" : "Item Identification");
        EXPECT_EQ(LoadItemDialogString(IDS_DISCRETE_INPUT_ITEMS),
                  enLanguage == LANGUAGE_FRENCH ? "Items d'entrées TOR" : "Discrete Input Items");
    }
    EXPECT_EQ(ItemRowImages().width(), 32 * 16);
}

} // namespace
