// The filtered list link and the multi-column list link with its buttons.
#include "EditorFixture.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppLnkParamListFilter.h"
#include "vantor/AppLnkParamListMultiColumns.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamValue.h"

namespace {

class ListLinksTest : public EditorFixture
{
protected:
    // The SYS_LINK_0 entry of profile "TestRows" carries the link's name, and the group G (Rows)
    // takes that profile through its alias. Calling it again needs the profile and root cleared
    // first, as FilterWithoutCaptionOrKeyList does.
    CAppParamGroup* MakeGroup(const char* pszLink)
    {
        CAppParamGroup* pProfile = m_res.CreateProfile("TestRows");
        m_pEntry = pProfile->SetAt("SYS_LINK_0", new CAppParamGroup(pszLink));
        m_pGroup = m_root.SetAt("G", new CAppParamGroup("Rows"));
        m_pGroup->SetAlias("TestRows");
        return m_pGroup;
    }
    CAppParamValue* AddValue(const char* pszKey)
    {
        auto* p = m_pGroup->SetAt(pszKey, new CAppParamValue(pszKey));
        p->SetValue(CString("v"));
        return p;
    }
    // The list's name selects the rule, and its items are the rule's arguments.
    CAppParamListKey* AddRule(const char* pszEntry, const char* pszRule, std::initializer_list<const char*> keys)
    {
        CAppParamListKey* p = AddList(m_pEntry, pszEntry, keys);
        p->SetName(pszRule);
        return p;
    }
    // Collects column 0 of each row; a null list yields no rows instead of failing.
    static std::vector<std::string> Rows(CAppCtrlList* pList)
    {
        std::vector<std::string> rows;
        for (int i = 0; pList != nullptr && i < pList->GetCount(); ++i)
            rows.emplace_back(pList->GetItemText(i, 0).GetString());
        return rows;
    }
    static std::string LBText(CAppCtrlCombo* pCombo, int n)
    {
        CString str;
        pCombo->GetLBText(n, str);
        return str.GetString();
    }
    static std::string Tip(CAppSheet& sheet, UINT nID) { return Link(sheet)->OnUserToolTips(nID).GetString(); }

    CAppParamGroup* m_pEntry = nullptr;
    CAppParamGroup* m_pGroup = nullptr;
};

// --- filtered list --------------------------------------------------------------------------

TEST_F(ListLinksTest, FilterCategoriesComeFromTheKeyListAndSelectTheirRule)
{
    // The member flagged 0x1 is absent from every expected row set.
    MakeGroup("List Filter");
    for (const char* psz : {"IN1", "OUT1", "IN2"})
        AddValue(psz);
    AddValue("HIDDEN")->ModifyFlags(0, 0x1);
    // The key list fills combo 13549, and its name "Category" becomes the caption in 13550.
    CAppParamListKey* pNames = AddList(m_pEntry, "SYS_FILTER_NAME", {"All", "Inputs", "Outputs"});
    pNames->SetName("Category");
    // SYS_FILTER_n holds the key pattern of the n-th category: "*" for All, "IN*" for Inputs,
    // "OUT*" for Outputs.
    AddRule("SYS_FILTER_0", "Filter By Key", {"*"});
    AddRule("SYS_FILTER_1", "Filter By Key", {"IN*"});
    AddRule("SYS_FILTER_2", "Filter By Key", {"OUT*"});
    CAppSheet sheet;
    Run(m_pGroup, sheet, [&] {
        auto* pCombo = Ctrl<CAppCtrlCombo>(sheet, 13549);
        auto* pList = Ctrl<CAppCtrlList>(sheet, 13605);
        ASSERT_TRUE(pCombo != nullptr && pList != nullptr);
        ASSERT_EQ(3u, pCombo->GetCount());
        EXPECT_EQ("Outputs", LBText(pCombo, 2));
        // The first category is selected at start, so every visible member is listed.
        EXPECT_EQ(0, pCombo->GetCurrentItem());
        EXPECT_EQ("Category", Text(Item(sheet, 13550)));
        EXPECT_EQ((std::vector<std::string>{"IN1", "OUT1", "IN2"}), Rows(pList));
        SaveShot(sheet, "link-list-filter");
        // Selecting "Outputs" and reporting the change re-filters the list to OUT1 alone.
        pCombo->SetCurrentItem(2);
        EXPECT_TRUE(Link(sheet)->OnChange(13549));
        EXPECT_EQ((std::vector<std::string>{"OUT1"}), Rows(pList));
        EXPECT_EQ("Allows you to display different categories of parameters.", Tip(sheet, 13549));
        EXPECT_EQ("Click on it to open the option menu.", Tip(sheet, 2000));
        // The caption static has no tooltip.
        EXPECT_EQ("", Tip(sheet, 13550));
        sheet.OnClickOK();
    });
}

TEST_F(ListLinksTest, FilterWithoutCaptionOrKeyList)
{
    struct ST_CASE
    {
        const char* pszName;
        bool bKeyList;
        UINT nComboItems;
        std::vector<std::string> rows;
    };
    // With a key list but no name, the caption falls back to "Filter :", and the combo lists both
    // names although only SYS_FILTER_0 has a rule. Without a key list the combo stays empty and
    // all visible members are shown.
    const ST_CASE cases[] = {
        {"key list without display name", true, 2, {"IN1"}},
        {"no key list: every visible member", false, 0, {"IN1", "OUT1"}},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        MakeGroup("List Filter");
        AddValue("IN1");
        AddValue("OUT1");
        AddValue("HIDDEN")->ModifyFlags(0, 0x1);
        if (c.bKeyList) {
            AddList(m_pEntry, "SYS_FILTER_NAME", {"Inputs", "Outputs"});
            AddRule("SYS_FILTER_0", "Filter By Key", {"IN*"});
        }
        CAppSheet sheet;
        Run(m_pGroup, sheet, [&] {
            auto* pCombo = Ctrl<CAppCtrlCombo>(sheet, 13549);
            ASSERT_NE(nullptr, pCombo);
            EXPECT_EQ(c.nComboItems, pCombo->GetCount());
            EXPECT_EQ("Filter :", Text(Item(sheet, 13550)));
            EXPECT_EQ(c.rows, Rows(Ctrl<CAppCtrlList>(sheet, 13605)));
            sheet.OnClickOK();
        });
        // The root and the "TestRows" profile are cleared so that the next case's MakeGroup starts
        // empty.
        m_root.RemoveAll();
        m_res.RemoveParam("TestRows");
    }
}

// --- multi-column list ----------------------------------------------------------------------

class MultiColumnsLinkTest : public ListLinksTest
{
protected:
    // The operator lets a whole button state be compared at once; the tests wrap the comparison in
    // double parentheses so the brace initializer's commas don't split the macro arguments.
    struct ST_BUTTONS
    {
        bool bAdd, bRemove, bUp, bDown;
        bool operator==(const ST_BUTTONS& o) const
        {
            return bAdd == o.bAdd && bRemove == o.bRemove && bUp == o.bUp && bDown == o.bDown;
        }
    };
    // The order is add 13506, remove 13508, up 13510, down 13511.
    static ST_BUTTONS Buttons(CAppSheet& sheet)
    {
        return {Enabled(Item(sheet, 13506)), Enabled(Item(sheet, 13508)), Enabled(Item(sheet, 13510)),
                Enabled(Item(sheet, 13511))};
    }
    // Each row is a group with its own help and a SPEED numeric from 0 to 100, set to 5.
    CAppParamGroup* AddRow(const char* pszKey, const char* pszHelp)
    {
        auto* pRow = m_pGroup->SetAt(pszKey, new CAppParamGroup(pszKey));
        pRow->SetHelp(pszHelp);
        AddNumeric(*pRow, "SPEED", 0, 100, 5);
        return pRow;
    }
};

TEST_F(MultiColumnsLinkTest, WithoutARuleTheButtonsFollowThePositionAndChangeNothing)
{
    MakeGroup("List Multi Columns");
    for (const char* psz : {"A", "B", "C"})
        AddValue(psz);
    CAppSheet sheet;
    Run(m_pGroup, sheet, [&] {
        auto* pList = Ctrl<CAppCtrlList>(sheet, 13605);
        ASSERT_NE(nullptr, pList);
        // Without a rule, add stays off and remove stays on; up is off on the first row and down
        // is off on the last.
        pList->SetCurrentItem(0);
        EXPECT_TRUE((ST_BUTTONS{false, true, false, true} == Buttons(sheet)));
        SaveShot(sheet, "link-list-multi-columns");
        pList->SetCurrentItem(2);
        EXPECT_TRUE((ST_BUTTONS{false, true, true, false} == Buttons(sheet)));
        // With no rule, moving up leaves the order A, B, C, and removing leaves three rows.
        EXPECT_TRUE(Link(sheet)->OnChange(13510));
        EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), Rows(pList));
        EXPECT_TRUE(Link(sheet)->OnChange(13508));
        EXPECT_EQ(3, pList->GetCount());
        EXPECT_EQ("Moves up the selected element.", Tip(sheet, 13510));
        EXPECT_EQ("Parameter's name.", Tip(sheet, 13516));
        sheet.OnClickOK();
    });

    // A second sheet is run because the first is closed; with no members, all four buttons are
    // off.
    m_pGroup->RemoveAll();
    CAppSheet empty;
    Run(m_pGroup, empty, [&] {
        EXPECT_TRUE((ST_BUTTONS{false, false, false, false} == Buttons(empty)));
        empty.OnClickOK();
    });
}

TEST_F(MultiColumnsLinkTest, MoveUpWithAGroupRuleMovesAndSelectsTheMember)
{
    MakeGroup("List Multi Columns");
    AddRule("SYS_LIST_0", "Multi Columns by Group", {"TPL", "ROW", "SPEED", "Speed"});
    for (const char* psz : {"R1", "R2", "R3", "R4"})
        AddRow(psz, (std::string("Help of ") + psz).c_str());
    CAppSheet sheet;
    Run(m_pGroup, sheet, [&] {
        auto* pList = Ctrl<CAppCtrlList>(sheet, 13605);
        ASSERT_NE(nullptr, pList);
        // Moving row 2 (R3) up makes it the group's member at position 1. The selection follows
        // it, and the statics show its help and name.
        pList->SetCurrentItem(2);
        EXPECT_TRUE(Enabled(Item(sheet, 13510)));
        EXPECT_TRUE(Link(sheet)->OnChange(13510));
        EXPECT_EQ("R3", std::string(m_pGroup->GetKeyAt(1).GetString()));
        EXPECT_EQ(1, pList->GetCurrentItem());
        EXPECT_EQ(Link(sheet)->GetParam(pList, 1), m_pGroup->_GetAt("R3"));
        EXPECT_EQ("Help of R3", Text(Item(sheet, 13515)));
        EXPECT_EQ("R3", Text(Item(sheet, 13516)));
        SaveShot(sheet, "link-list-multi-columns-moved");
        sheet.OnClickOK();
    });
}

TEST_F(MultiColumnsLinkTest, AReadOnlyGroupKeepsTheButtonsAsActivationSetThem)
{
    MakeGroup("List Multi Columns");
    for (const char* psz : {"A", "B"})
        AddValue(psz);
    // With flag 0x2 on the group, the list is disabled and read-only, selecting a row leaves all
    // four buttons off, and Run returns 1 after OK.
    m_pGroup->ModifyFlags(0, 0x2);
    CAppSheet sheet;
    EXPECT_EQ(1u, Run(m_pGroup, sheet, [&] {
        auto* pList = Ctrl<CAppCtrlList>(sheet, 13605);
        ASSERT_NE(nullptr, pList);
        EXPECT_TRUE(pList->GetModeDisable());
        EXPECT_TRUE(pList->IsReadOnly());
        pList->SetCurrentItem(1);
        EXPECT_TRUE((ST_BUTTONS{false, false, false, false} == Buttons(sheet)));
        sheet.OnClickOK();
    }));
}

} // namespace
