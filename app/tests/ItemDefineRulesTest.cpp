// The rules behind the item definition pages and their name dialogs.
#include "ItemDefineRules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using R = CItemDefineRules;

// The test expects CutToBlock to sort the picked numbers and keep only the first run of
// consecutive values. For example, {9, 3, 5, 4} sorts to 3, 4, 5, 9, and the gap before 9 ends the
// block.
TEST(ItemDefineRulesTest, ClickKeepsTheFirstBlockAndDefineNumbersIt)
{
    EXPECT_EQ(R::CutToBlock({9, 3, 5, 4}), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(R::CutToBlock({7}), (std::vector<int>{7}));
    EXPECT_TRUE(R::CutToBlock({}).empty());
    // Three items starting at 3 get offsets 3, 4 and 5, and each item's number replaces the * in
    // its name.
    const auto items = R::PlanDiscrete("RACK_IX*", 3, 3);
    ASSERT_EQ(items.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].dwOffset, static_cast<DWORD>(3 + i));
        EXPECT_EQ(std::string(items[i].strName), "RACK_IX" + std::to_string(3 + i));
    }
    EXPECT_EQ(std::string(R::PlanDiscrete("Lamp", 1, 0)[0].strName), "Lamp") << "a name without * is taken as it is";
}

TEST(ItemDefineRulesTest, Proposals)
{
    // Each case feeds either proposal function, and the expected name shows how the root, the
    // direction, the type and the row count shape the proposal.
    struct ST_CASE
    {
        CString strRoot;
        int nDirection, nType, nKind, nRows, nFirst;
        const char* pszExpected;
    };
    // nType -1: the discrete dialog.
    const ST_CASE cases[] = {
        {"RACK", 0, -1, 0, 1, 3, "RACK_IX3"},     {"RACK", 1, -1, 0, 4, 3, "RACK_QX*"},
        {"RACK_", 0, -1, 0, 1, 3, "RACK_IX3"},    {"", 0, -1, 0, 1, 0, "IX0"},
        {"RACK", 0, 2, 1, 8, 0, "RACK_IDW0_2"},   {"RACK", 0, 1, 0, 2, 4, "RACK_IW4"},
        {"RACK", 0, 1, 0, 4, 2, "RACK_IW*"},      {"RACK", 1, 3, 0, 4, 8, "RACK_QF8"},
        {"RACK", 0, 0, 0, 1, 5, "RACK_IB5"},
    };
    // When a case covers several items, as with 4 rows, the * is kept. When it covers one item,
    // the first number is filled in.
    for (const ST_CASE& c : cases) {
        const CString str = c.nType < 0 ? R::ProposeDiscrete(c.strRoot, c.nDirection, c.nRows, c.nFirst)
                                        : R::ProposeNumeric(c.strRoot, c.nDirection, c.nType, c.nKind, c.nRows, c.nFirst);
        EXPECT_EQ(std::string(str), c.pszExpected);
    }
}

TEST(ItemDefineRulesTest, NumericItemsAndChoices)
{
    // The four word rows become two items. Offsets step by 2 (2, then 4), while the names count up
    // from the first number (W2, W3).
    const auto words = R::PlanNumeric("W*", R::TYPE_WORD, R::KIND_SINGLE, 4, 2);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].dwOffset, 2u);
    EXPECT_EQ(std::string(words[0].strName), "W2");
    EXPECT_EQ(words[1].dwOffset, 4u);
    EXPECT_EQ(std::string(words[1].strName), "W3");
    // AcceptName checks one expanded name per row, so here it checks four names, not two. It
    // returns 0 when the validator passes each name and none is taken.
    std::set<std::string> checked;
    EXPECT_EQ(R::AcceptName("W*", FALSE, 4, 2, [&](CString& s) { checked.insert(s.GetString()); return TRUE; },
                            [](const CString&) { return FALSE; }),
              0);
    EXPECT_EQ(checked, (std::set<std::string>{"W2", "W3", "W4", "W5"}));

    // Eight DWORD rows as an array become one item with a count of 2.
    const auto array = R::PlanNumeric("RACK_IDW0_2", R::TYPE_DWORD, R::KIND_ARRAY, 8, 0);
    ASSERT_EQ(array.size(), 1u);
    EXPECT_EQ(array[0].dwCount, 2u);
    EXPECT_TRUE(array[0].bArray);

    // Starting at row 3 with alignment 2 leaves only byte open.
    R::ST_CHOICES c = R::OpeningChoices(4, 3, 2);
    EXPECT_TRUE(c.bType[R::TYPE_BYTE]);
    EXPECT_FALSE(c.bType[R::TYPE_WORD] || c.bType[R::TYPE_DWORD] || c.bType[R::TYPE_REAL]) << "alignment 2, row 3";
    c = R::OpeningChoices(2, 2, 4);
    EXPECT_TRUE(c.bType[R::TYPE_WORD]);
    EXPECT_FALSE(c.bType[R::TYPE_DWORD]);
    c = R::OpeningChoices(8, 0, 2);
    EXPECT_TRUE(c.bType[R::TYPE_DWORD] && c.bArray);
    c.nKind = R::KIND_ARRAY;
    c.nType = R::TYPE_DWORD;
    // Rechecking for 6 rows closes DWORD while the current type is DWORD.
    R::ApplyTypeRules(c, 6, 0, 2);
    EXPECT_FALSE(c.bType[R::TYPE_DWORD]);
    EXPECT_EQ(c.nType, R::TYPE_BYTE) << "a choice taken away falls back to byte";
    c = R::OpeningChoices(1, 0, 2);
    EXPECT_FALSE(c.bArray);
    EXPECT_EQ(c.nKind, R::KIND_SINGLE);
}

TEST(ItemDefineRulesTest, NameAcceptance)
{
    auto none = [](const CString&) { return FALSE; };
    auto valid = [](CString&) { return TRUE; };
    // Each kind of rejection has its own nonzero code.
    EXPECT_EQ(R::AcceptName("A*", TRUE, 1, 0, valid, none), 33661);
    EXPECT_EQ(R::AcceptName("Abc", FALSE, 3, 0, valid, none), 33663);
    EXPECT_EQ(R::AcceptName("Used", TRUE, 1, 0, valid, [](const CString& s) { return s == "Used"; }), 33662);
    // The names expand to X4, X5 and X6, so a clash on the last of them still rejects the whole
    // name.
    EXPECT_EQ(R::AcceptName("X*", FALSE, 3, 4, valid, [](const CString& s) { return s == "X6"; }), 33662);
    // When the validator fails, the code is -1.
    EXPECT_EQ(R::AcceptName("9A", TRUE, 1, 0, [](CString&) { return FALSE; }, none), -1);

    // "AB*CD" with 12345 would need 9 characters. An 8-byte buffer holds 7 characters plus the
    // terminator, so the text is cut.
    char sz[8] = "AB*CD";
    EXPECT_TRUE(ExpandItemNumber(sz, sizeof sz, 12345));
    EXPECT_STREQ(sz, "AB12345") << "cut to the buffer";
    // Without a *, the call reports false and leaves the buffer as it was.
    char szNone[8] = "ABC";
    EXPECT_FALSE(ExpandItemNumber(szNone, sizeof szNone, 1));
    EXPECT_STREQ(szNone, "ABC");
    CString str = "a*b*";
    EXPECT_TRUE(ExpandItemNumber(str, 7));
    EXPECT_EQ(std::string(str), "a7b*") << "only the first *";
}

} // namespace
