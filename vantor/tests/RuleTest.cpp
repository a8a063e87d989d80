/*
 * Covers the rule classes: the base kinds that refuse to be called, the key, alias, key-in-param
 * and value filters, the byte-dump value rule, and the multi-column group rule that edits a table
 * of rows. Filters and column rules read their settings from a key-list profile, built here
 * through RuleOnList or through the MultiColumnsTest fixture. The multi-column rule depends on two
 * static hooks: a copier that turns the table's template into a new row, and a sheet runner that
 * shows that row. The fixture sets both hooks in SetUp and clears them in TearDown so that no
 * other test sees them.
 */
#include "vantor/AppParamArray.h"
#include "vantor/AppParamNumeric.h"
#include "ProfileFixture.h"

#include "platform/MessageBox.h"
#include "tarvic/StringArray.h"

#include <memory>
#include <vector>

namespace {

// A rule of the given class over a key-list profile of the given keys.
template <class T>
struct RuleOnList
{
    explicit RuleOnList(std::initializer_list<const char*> keys)
    {
        // Keys keep the given order, so for {"TCPIP*", "DHCP"}, GetValue(1) is "DHCP".
        for (const char* psz : keys)
            list.InsertAfter(psz, nullptr);
        rule.SetProfile(&list);
    }
    // list is declared before rule, so the rule is destroyed before the profile it points to.
    CAppParamListKey list;
    T rule;
};

CAppParamValue* AddText(CAppParamGroup& group, const char* pszKey, const char* pszValue)
{
    // Adds a plain value member holding the text and returns it, so tests can change the value
    // later.
    auto* pValue = group.SetAt(pszKey, new CAppParamValue());
    pValue->SetValue(CString(pszValue));
    return pValue;
}

} // namespace

TEST(RuleBase, KindsAnswerAsTheirBases)
{
    CAppParamValue param;
    CStringArray arr;
    CByteArray bytes;
    CDWordArray dwords;
    CAppVariant v;
    // Each base kind throws this message when its virtual operation is called directly.
    const std::string kBase = "Exception >Base class call not allowed";
    EXPECT_EQ(ThrownText([&] { CAppRuleValue().GetValue(&param); }), kBase);
    EXPECT_EQ(ThrownText([&] { CAppRuleParam().Run(&param); }), kBase);
    EXPECT_EQ(ThrownText([&] { CAppRuleFilter().Find(&param, 0); }), kBase);
    EXPECT_EQ(ThrownText([&] { CAppRuleCheck().Check(&param); }), kBase);
    EXPECT_EQ(ThrownText([&] { CAppRuleStream().Run(&param, "", 0); }), kBase);
    CAppRuleMultiColumns columns;
    EXPECT_EQ(ThrownText([&] { columns.AddColumns(arr); }), kBase);
    EXPECT_EQ(ThrownText([&] { columns.ShowParam(&param, arr); }), kBase);
    // The edit operations of the multi-column base do not throw; they answer FALSE whether only
    // asked or asked to perform.
    for (BOOL bPerform : {FALSE, TRUE}) {
        EXPECT_FALSE(columns.AddParam(&param, bPerform));
        EXPECT_FALSE(columns.RemoveParam(&param, bPerform));
        EXPECT_FALSE(columns.MoveUpParam(&param, bPerform));
        EXPECT_FALSE(columns.MoveDownParam(&param, bPerform));
    }
    EXPECT_EQ(columns.GetParamToEdit(&param, 0), nullptr);

    CAppRuleCheckParam check;
    // The check and init bases accept everything by default.
    EXPECT_TRUE(check.IsDataValid(bytes));
    EXPECT_TRUE(check.IsValueValid(v));
    EXPECT_TRUE(check.IsEnumMultiValid(dwords));
    EXPECT_TRUE(check.IsValid());
    CAppRuleInitParam init;
    init.InitializePage();
    init.ActivePage();
    EXPECT_TRUE(init.ShowLink());
    init.SetParam(&param);
    EXPECT_EQ(init.GetParam(), &param);

    // Filters and multi-column rules need a key-list profile.
    CAppRuleFilterByKey filter;
    // A filter accepts any parameter as its profile, but its operations throw once they find the
    // profile is not a key list.
    filter.SetProfile(&param);
    EXPECT_EQ(ThrownText([&] { filter.GetCount(); }), "Exception >Bad pointer");
    // A filter with no profile throws on Find as well.
    EXPECT_EQ(ThrownText([&] { CAppRuleFilterByKey().Find(&param, 0); }), "Exception >Bad pointer");
    // The multi-column rule throws already in SetProfile, yet it keeps the pointer it was given.
    EXPECT_EQ(ThrownText([&] { columns.SetProfile(&param); }), "Exception >Bad pointer");
    EXPECT_EQ(columns.GetProfile(), &param);
}

TEST(RuleFilter, KeyAndAliasFilters)
{
    // A trailing "*" matches any rest, including none, and "?" matches one character, so "PARAM
    // ?UMERIC" fits "Param Numeric".
    RuleOnList<CAppRuleFilterByKey> byKey({"TCPIP*", "DHCP"});
    RuleOnList<CAppRuleFilterByAlias> byAlias({"PARAM ?UMERIC"});
    EXPECT_EQ(byKey.rule.GetCount(), 2u);
    EXPECT_EQ(byKey.rule.GetValue(1), "DHCP");

    const struct {
        const char* pszKey;
        bool bKey;
    } cases[] = {{"TCPIP_1", true}, {"tcpip", true}, {"dhcp", true}, {"DHCP_0", false}, {"SNMP", false}};
    for (const auto& c : cases) {
        CAppParamValue param;
        param.SetKey(c.pszKey);
        // Find returns the parameter itself on a match and nullptr otherwise; an index of 7 does
        // not prevent a match.
        EXPECT_EQ(byKey.rule.Find(&param, 7) == &param, c.bKey) << c.pszKey;
    }
    CAppParamValue param;
    param.SetAlias("Param Numeric");
    // The alias filter compares against the alias, so "Param Numeric" fits the one-character
    // wildcard and "Param Value" does not.
    EXPECT_EQ(byAlias.rule.Find(&param, 0), &param);
    param.SetAlias("Param Value");
    EXPECT_EQ(byAlias.rule.Find(&param, 0), nullptr);
    // The alias filter throws on a null parameter.
    EXPECT_EQ(ThrownText([&] { byAlias.rule.Find(nullptr, 0); }), "Exception >Bad pointer");

    RuleOnList<CAppRuleFilterByKey> empty({});
    param.SetKey("ANY");
    // An empty key list matches nothing.
    EXPECT_EQ(empty.rule.Find(&param, 0), nullptr);
}

TEST(RuleFilter, KeyInParamAndValueFilters)
{
    CAppParamGroup group;
    AddText(group, "A", "x");
    CAppParamValue* pB = AddText(group, "B", "Auto");
    CAppParamValue single;

    RuleOnList<CAppRuleFilterByKeyInParam> inParam({"b", "Z"});
    // The filter looks among the group's members for a key in the list, without regard to case, so
    // "b" finds B and the member itself is returned.
    EXPECT_EQ(inParam.rule.Find(&group, 0), pB);
    // Only index 0 yields the member here; higher indexes give nullptr.
    EXPECT_EQ(inParam.rule.Find(&group, 1), nullptr);
    EXPECT_EQ(inParam.rule.Find(&group, 2), nullptr);
    // A parameter that is not a group has no members, so it matches nothing, while a null pointer
    // throws.
    EXPECT_EQ(inParam.rule.Find(&single, 0), nullptr);
    EXPECT_EQ(ThrownText([&] { inParam.rule.Find(nullptr, 0); }), "Exception >Bad pointer");
    RuleOnList<CAppRuleFilterByKeyInParam> inEmpty({});
    EXPECT_EQ(inEmpty.rule.Find(&group, 0), nullptr);

    // The first key names a member, and the remaining keys are the accepted values; B holds
    // "Auto", which matches "AUTO" without regard to case, so the group itself is returned.
    RuleOnList<CAppRuleFilterByValue> byValue({"B", "MANUAL", "AUTO"});
    EXPECT_EQ(byValue.rule.Find(&group, 0), &group);
    pB->SetValue(CString("Off"));
    EXPECT_EQ(byValue.rule.Find(&group, 0), nullptr);
    EXPECT_EQ(byValue.rule.Find(&single, 0), nullptr);
    // This filter answers nullptr for a null parameter instead of throwing.
    EXPECT_EQ(byValue.rule.Find(nullptr, 0), nullptr);
    RuleOnList<CAppRuleFilterByValue> missing({"C", "AUTO"});
    // A member named in the list but missing from the group fails.
    EXPECT_EQ(missing.rule.Find(&group, 0), nullptr);
    RuleOnList<CAppRuleFilterByValue> onlyKey({"B"});
    pB->SetValue(CString("B"));
    // A list holding only the member key has no accepted values, so even a value equal to the key
    // fails.
    EXPECT_EQ(onlyKey.rule.Find(&group, 0), nullptr);
    RuleOnList<CAppRuleFilterByValue> none({});
    EXPECT_EQ(none.rule.Find(&group, 0), nullptr);
}

TEST(RuleValue, ArrayDumpExt)
{
    CAppRuleArrayDumpExt rule;
    CAppParamArray array;
    // An empty byte array dumps to an empty string.
    EXPECT_EQ(rule.GetValue(&array), "");
    CByteArray data;
    data.Add(0x01);
    data.Add(0xAB);
    array.SetData(data);
    // Each byte becomes two uppercase hex digits followed by a space, so {0x01, 0xAB} gives "01 AB
    // ".
    EXPECT_EQ(rule.GetValue(&array), "01 AB ");
    CAppParamValue value;
    // Any parameter that is not an array throws.
    EXPECT_EQ(ThrownText([&] { rule.GetValue(&value); }), "Exception >Bad pointer");
}

class MultiColumnsTest : public ResourcesFixture
{
protected:
    void SetUp() override
    {
        ResourcesFixture::SetUp();
        // The list holds the template key, then the row root, then the member keys, then as many
        // column titles: SPEED and MODE are members, and Speed and Mode are their titles.
        for (const char* psz : {"TPL", "ROW", "SPEED", "MODE", "Speed", "Mode"})
            m_list.InsertAfter(psz, nullptr);
        m_rule.SetProfile(&m_list);
        m_rule.SetResources(&m_res);
        // The library shows a real sheet for a new row; these cases have no windows.
        CAppRuleMultiColumnsGroup::SetSheetRunner(nullptr);

        // The table holds the template under TPL; its name "Item" is the base of each new row's
        // name, so ROW_1 is named "Item 2".
        auto* pTemplate = m_table.SetAt("TPL", new CAppParamGroup("Item"));
        auto* pSpeed = pTemplate->SetAt("SPEED", new CAppParamNumeric());
        pSpeed->SetValue(static_cast<LONG>(10));
        AddText(*pTemplate, "MODE", "Auto");
        // The copy of a template: a group with copies of its value members.
        CAppRuleMultiColumnsGroup::SetCopier([](CAppParam* pTemplateParam) -> CAppParam* {
            auto* pCopy = new CAppParamGroup(pTemplateParam->GetName(nullptr));
            CAppParamGroup* pFrom = pTemplateParam->GetGroup();
            for (POSITION pos = pFrom->GetStartPosition(); pos != nullptr;) {
                CAppParam* pMember = pFrom->GetNextPtr(pos);
                CString strValue;
                // Every member is copied as a plain value holding its text, so SPEED holds "10" in
                // the copy.
                pMember->GetValue(strValue);
                auto* pValue = pCopy->SetAt(pMember->GetKey(), new CAppParamValue());
                pValue->SetValue(strValue);
            }
            return pCopy;
        });
    }
    void TearDown() override
    {
        // Both hooks are static, so clearing them keeps later tests from calling lambdas bound to
        // this fixture.
        CAppRuleMultiColumnsGroup::SetCopier(nullptr);
        CAppRuleMultiColumnsGroup::SetSheetRunner(nullptr);
    }

    CAppParamListKey m_list;
    CAppRuleMultiColumnsGroup m_rule;
    CAppParamGroup m_table;
};

TEST_F(MultiColumnsTest, ColumnsAndCells)
{
    CStringArray titles;
    m_rule.AddColumns(titles);
    EXPECT_EQ(Texts(titles), (std::vector<std::string>{"Speed", "Mode"}));
    CString strRoot;
    // The root name is the second list key, and it prefixes the keys of new rows.
    m_rule.GetRootName(strRoot);
    EXPECT_EQ(strRoot, "ROW");

    CAppParamGroup row;
    auto* pSpeed = row.SetAt("SPEED", new CAppParamNumeric());
    pSpeed->SetValue(static_cast<LONG>(42));
    CStringArray cells;
    cells.Add("stale");
    // ShowParam replaces the old contents with one cell per column, and a missing member shows
    // "-", as MODE does here.
    m_rule.ShowParam(&row, cells);
    EXPECT_EQ(Texts(cells), (std::vector<std::string>{"42", "-"}));
    CAppParamValue notGroup;
    // A row that is not a group gives an empty cell for each column.
    m_rule.ShowParam(&notGroup, cells);
    EXPECT_EQ(Texts(cells), (std::vector<std::string>{"", ""}));

    // The column index picks the member whose key is at that position in the list: 0 is SPEED.
    // MODE is absent from this row, so 1 gives nullptr, and so do out-of-range indexes and rows
    // that are not groups.
    EXPECT_EQ(m_rule.GetParamToEdit(&row, 0), pSpeed);
    EXPECT_EQ(m_rule.GetParamToEdit(&row, 1), nullptr);
    EXPECT_EQ(m_rule.GetParamToEdit(&row, 2), nullptr);
    EXPECT_EQ(m_rule.GetParamToEdit(&row, -1), nullptr);
    EXPECT_EQ(m_rule.GetParamToEdit(&notGroup, 0), nullptr);
}

TEST(MultiColumns, ListCountsThatAreNotTwoPlusPairsAreRefused)
{
    // Counts of 1, 3 and 5 fail: the list needs the template and the root plus an even number of
    // entries, split between member keys and titles.
    for (const auto& keys : {std::vector<const char*>{"T"}, std::vector<const char*>{"T", "R", "K"},
             std::vector<const char*>{"T", "R", "K1", "K2", "T1"}}) {
        CAppParamListKey list;
        for (const char* psz : keys)
            list.InsertAfter(psz, nullptr);
        CAppRuleMultiColumnsGroup rule;
        rule.SetProfile(&list);
        CStringArray titles;
        titles.Add("old");
        EXPECT_EQ(ThrownText([&] { rule.AddColumns(titles); }), "Exception >Bad Count of Element") << keys.size();
        // The titles are cleared before the count is checked, so a failed call leaves the array
        // empty rather than holding "old".
        EXPECT_EQ(titles.GetSize(), 0);
    }
    RuleOnList<CAppRuleMultiColumnsGroup> two({"T", "R"});
    CStringArray titles;
    // Exactly two entries means no columns and is accepted.
    two.rule.AddColumns(titles);
    EXPECT_EQ(titles.GetSize(), 0);
}

TEST_F(MultiColumnsTest, AddParamCopiesTheTemplateAndShowsItsSheet)
{
    CStringArray titles;
    m_rule.AddColumns(titles);
    std::vector<std::string> shown;
    int nAnswer = IDOK;
    // The runner stands in for the sheet, and its return value decides whether the new row is
    // kept.
    CAppRuleMultiColumnsGroup::SetSheetRunner([&](CAppResources* pResources, CAppParam* pRow) {
        EXPECT_EQ(pResources, &m_res);
        shown.emplace_back(static_cast<const char*>(pRow->GetKey()));
        return nAnswer;
    });

    CAppParamValue notGroup;
    // A parameter that is not a group cannot take rows.
    EXPECT_FALSE(m_rule.AddParam(&notGroup, FALSE));
    // With bPerform FALSE the call only asks, so the table still holds only the template.
    EXPECT_TRUE(m_rule.AddParam(&m_table, FALSE));
    EXPECT_EQ(m_table.GetCount(), 1u);

    ASSERT_TRUE(m_rule.AddParam(&m_table, TRUE));
    // Each add copies the template through the copier, keys the row with the root and the table's
    // running index (ROW_0, then ROW_1), names it from the template name, and shows it through the
    // runner.
    ASSERT_TRUE(m_rule.AddParam(&m_table, TRUE));
    CAppParamGroup* pRow = nullptr;
    ASSERT_TRUE(m_table.GetAt("ROW_1", pRow));
    EXPECT_EQ(pRow->GetName(nullptr), "Item 2");
    CString strMode;
    EXPECT_TRUE(pRow->GetValue("MODE", strMode));
    EXPECT_EQ(strMode, "Auto");
    EXPECT_EQ(shown, (std::vector<std::string>{"ROW_0", "ROW_1"}));

    // A cancelled sheet takes the row away again; the index stays advanced.
    nAnswer = IDCANCEL;
    EXPECT_FALSE(m_rule.AddParam(&m_table, TRUE));
    EXPECT_EQ(m_table.GetCount(), 3u);
    // Three adds were made, so the index is 3, while the count is the template plus two kept rows.
    EXPECT_EQ(m_table.GetAutoIndex(), 3u);
    EXPECT_FALSE(m_table.GetAt("ROW_2", pRow));

    // Without a copy nothing is added; without a template neither.
    CAppRuleMultiColumnsGroup::SetCopier(nullptr);
    nAnswer = IDOK;
    // With no copier there is no row to add, so the call fails.
    EXPECT_FALSE(m_rule.AddParam(&m_table, TRUE));
    CAppParamGroup other;
    // A table without a TPL entry has no template, so nothing is added to it.
    EXPECT_FALSE(m_rule.AddParam(&other, TRUE));
    EXPECT_EQ(m_table.GetCount(), 3u);
}

TEST_F(MultiColumnsTest, RemoveAndMoveRows)
{
    CStringArray titles;
    m_rule.AddColumns(titles);
    // SetUp cleared the runner, so these adds succeed without showing anything.
    ASSERT_TRUE(m_rule.AddParam(&m_table, TRUE));
    ASSERT_TRUE(m_rule.AddParam(&m_table, TRUE));
    CAppParamGroup* pRow0 = nullptr;
    ASSERT_TRUE(m_table.GetAt("ROW_0", pRow0));

    EXPECT_FALSE(m_rule.MoveDownParam(nullptr, FALSE));
    // The table order is TPL, ROW_0, ROW_1. With FALSE the call only asks, so ROW_0 stays at
    // position 1; with TRUE it moves below ROW_1 to position 2.
    EXPECT_TRUE(m_rule.MoveDownParam(pRow0, FALSE));
    EXPECT_EQ(m_table.GetKeyAt(1), "ROW_0");
    EXPECT_TRUE(m_rule.MoveDownParam(pRow0, TRUE));
    EXPECT_EQ(m_table.GetKeyAt(2), "ROW_0");
    EXPECT_TRUE(m_rule.MoveUpParam(pRow0, TRUE));
    EXPECT_EQ(m_table.GetKeyAt(1), "ROW_0");

    // Removing deletes the row from the table, and a parameter that is not in the table is
    // refused.
    EXPECT_TRUE(m_rule.RemoveParam(pRow0, TRUE));
    EXPECT_EQ(m_table.GetCount(), 2u);
    EXPECT_FALSE(m_table.GetAt("ROW_0", pRow0));
    CAppParamValue loose;
    EXPECT_FALSE(m_rule.RemoveParam(&loose, TRUE));
}
