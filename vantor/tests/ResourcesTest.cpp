/*
 * Exercises the resources object, which gives each registered class a profile group of constants,
 * icons and rules, and answers name, unit, icon and rule lookups from those profiles. Two small
 * rules are registered here and take part in the lookups through their titles: a value rule that
 * builds its text from the key, and a check rule that counts its calls and throws on keys starting
 * with "BAD". The tests run on the fixture's m_res through its Profile, AddConst and log helpers.
 * They cover profile creation at init, icon fallback, alias-before-class lookup,
 * rule-over-constant precedence, default chains and their cycles, rule loading by name, and checks
 * over a tree.
 */
#include "vantor/AppParamEnumMulti.h"
#include "vantor/AppParamNumeric.h"
#include "ProfileFixture.h"

#include <filesystem>
#include <fstream>
#include <memory>

// A value rule for the tests: the property text is made from the key.
class CTestRuleName : public CAppRuleValue
{
    DECLARE_DYNCREATE(CTestRuleName)
public:
    // The text depends only on the key, so any lookup that reaches this rule yields, for key
    // SPEED, "Rule:SPEED", whatever constant the same profile also holds.
    CString GetValue(CAppParam* pParam) override { return "Rule:" + pParam->GetKey(); }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestRuleName, CAppRuleValue)
IMPLEMENT_REGISTER_CLASS(CTestRuleName, "Rule Test Name")
void CTestRuleName::_ResourcesInit(CAppResources* pResources)
{
    // Registration makes the resources call this on init, so the class gets a profile named after
    // its class name like every other registered class.
    pResources->CreateProfile("CTestRuleName");
}

// A check rule that refuses keys beginning with "BAD".
class CTestRuleRefuse : public CAppRuleCheck
{
    DECLARE_DYNCREATE(CTestRuleRefuse)
public:
    void Check(CAppParam* pParam) override
    {
        // The counter is static and shared by every instance, so the check test resets it before
        // counting how many members the rule saw.
        ++s_nCalls;
        // Only the first three characters are compared and the match is case-sensitive: "BAD_ONE"
        // throws, while "GOOD" or a two-character key passes.
        if (pParam->GetKey().Left(3) == "BAD")
            throw CAppException(__FILE__, __LINE__, "refused %s", pParam->GetKey());
    }
    static int s_nCalls;
    DECLARE_REGISTER_CLASS()
};
int CTestRuleRefuse::s_nCalls = 0;
IMPLEMENT_DYNCREATE(CTestRuleRefuse, CAppRuleCheck)
IMPLEMENT_REGISTER_CLASS(CTestRuleRefuse, "Rule Test Refuse")
void CTestRuleRefuse::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CTestRuleRefuse");
}

using ResourcesTest = ResourcesFixture;

TEST_F(ResourcesTest, InitGivesEveryRegisteredClassItsProfile)
{
    CAppDynamic::KEY_REGISTER_CLASS* pContext = CAppDynamic::GetCurrentContext();
    ASSERT_NE(pContext, nullptr);
    UINT nClasses = 0;
    // The loop counts table entries while asserting that each has a profile, so the count compared
    // with m_res.GetCount() shows one profile per registered class and no extra ones.
    for (POSITION pos = pContext->m_pClassTable->GetStartPosition(); pos != nullptr; ++nClasses) {
        CAppDynamic::ST_REGISTER_CLASS* pRecord = pContext->m_pClassTable->GetNext(pos);
        EXPECT_NE(Profile(pRecord->m_pRuntimeClass->m_lpszClassName), nullptr) << pRecord->m_pRuntimeClass->m_lpszClassName;
    }
    EXPECT_EQ(m_res.GetCount(), nClasses);
    EXPECT_EQ(m_res.GetName(nullptr), "Resources");
    // The resources object is itself a parameter group, and its alias is the group class name.
    EXPECT_EQ(m_res.GetAlias(), "CAppParamGroup");

    CAppParamGroup* pNumeric = Profile("CAppParamNumeric");
    ASSERT_NE(pNumeric, nullptr);
    // The numeric profile holds exactly two members: a nested group under SYS_LINK_0, whose name
    // is the link text, and a value under SYS_ICON_VALUE, whose name is the icon class.
    EXPECT_EQ(pNumeric->GetCount(), 2u);
    CAppParamGroup* pLink = nullptr;
    ASSERT_TRUE(pNumeric->GetAt("SYS_LINK_0", pLink));
    EXPECT_EQ(pLink->GetName(nullptr), "Numeric");
    CAppParamValue* pIcon = nullptr;
    ASSERT_TRUE(pNumeric->GetAt("SYS_ICON_VALUE", pIcon));
    EXPECT_EQ(pIcon->GetName(nullptr), "Param Numeric");

    const struct {
        const char* pszClass;
        const char* pszLink;
        const char* pszIcon;
    } kinds[] = {{"CAppParamValue", "String", "Param Value"}, {"CAppParamEnumSingle", "EnumSingle", "Param EnumSingle"},
        {"CAppParamEnumMulti", "EnumMulti", "Param EnumMulti"}, {"CAppParamGroup", "List", "Param Group"},
        {"CAppParamArray", "Array", "Param Array"}};
    // FindNameWithDefault reads the name of an entry found in a class profile, so for
    // CAppParamGroup, SYS_LINK_0 gives "List" and SYS_ICON_VALUE gives "Param Group".
    for (const auto& k : kinds) {
        CString strText;
        ASSERT_TRUE(m_res.FindNameWithDefault(Profile(k.pszClass), "SYS_LINK_0", strText)) << k.pszClass;
        EXPECT_EQ(strText, k.pszLink);
        ASSERT_TRUE(m_res.FindNameWithDefault(Profile(k.pszClass), "SYS_ICON_VALUE", strText));
        EXPECT_EQ(strText, k.pszIcon);
    }
    // Rules and the resources themselves have empty profiles.
    EXPECT_EQ(Profile("CAppRuleFilterByKey")->GetCount(), 0u);
    EXPECT_EQ(Profile("CAppResources")->GetCount(), 0u);
}

TEST_F(ResourcesTest, IconsFallBackToTheClassThenToTheLastResort)
{
    // 30 built-in rows (two share a key twice over: none) plus the kinds' icons.
    EXPECT_GE(m_res.GetImageList()->GetImageCount(), 30);
    // "Tags" is the first built-in icon, so its index is 0.
    EXPECT_EQ(m_res.GetImageIndex("Tags", ""), 0u);
    // An empty class name falls back to the last-resort icon, which is at index 10 in this list.
    EXPECT_EQ(m_res.GetImageIndex("", ""), 10u);
    const UINT nNode = m_res.GetImageIndex("Tree Node", "");
    // The variant string selects a separate entry for the same class, so "RO" gives another index
    // than the plain variant.
    const UINT nNodeRO = m_res.GetImageIndex("Tree Node", "RO");
    EXPECT_NE(nNode, nNodeRO);
    EXPECT_EQ(m_res.GetImageList()->GetIcon(static_cast<int>(nNodeRO))->nResourceId, 13631u);
    // Class names match without regard to case, and a variant the class lacks falls back to the
    // class's plain icon, so this equals nNode.
    EXPECT_EQ(m_res.GetImageIndex("tree node", "ex"), nNode);
    // An unknown class gives the last-resort index whatever variant is asked for.
    EXPECT_EQ(m_res.GetImageIndex("No Such Class", ""), 10u);
    EXPECT_EQ(m_res.GetImageIndex("No Such Class", "RO"), 10u);

    CAppParamNumeric numeric;
    // Given a parameter, the icon class is read from its profile's SYS_ICON_VALUE, here "Param
    // Numeric", so both calls must agree.
    EXPECT_EQ(m_res.GetImageIndex(&numeric, "RO"), m_res.GetImageIndex("Param Numeric", "RO"));
    // For the numeric icon class the "EX" variant exists and resolves to an entry of its own.
    EXPECT_EQ(m_res.GetImageList()->GetIcon(static_cast<int>(m_res.GetImageIndex(&numeric, "EX")))->nResourceId,
        13630u);
    // A parameter whose profile names no icon class takes the last resort.
    CAppParam plain;
    EXPECT_EQ(m_res.GetImageIndex(&plain, ""), 10u);
}

TEST(ResourcesIcons, EmptyMapThrowsAndAddingKeepsTheFirstIcon)
{
    CAppResources res;
    // With nothing in the image list the lookup throws instead of returning an index.
    EXPECT_EQ(ThrownText([&] { res.GetImageIndex("Tags", ""); }), "Exception >Error");

    // The list must be created before icons are added to it.
    res.GetImageList()->Create(16, 16, 0, 32);
    res.AddIcon("Tags", "", 13625u, TRUE);
    // Keys match without case, so "TAGS" clashes with "Tags": the count stays 1, the first
    // resource id is kept, and the clash is only written to the debug log.
    res.AddIcon("TAGS", "", 13600u, TRUE);
    EXPECT_EQ(res.GetImageList()->GetImageCount(), 1);
    EXPECT_EQ(res.GetImageList()->GetIcon(0)->nResourceId, 13625u);
    EXPECT_TRUE(DebugLogHas("Ajout icon error name:TAGS_ id : 0"));

    // A null icon handle and a file path that does not exist both raise "Icon error".
    EXPECT_EQ(ThrownText([&] { res.AddIcon("X", "", static_cast<HAPPICON>(nullptr), TRUE); }), "Exception >Icon error");
    const std::string strMissing = std::string(TARVIC_BINARY_DIR) + "/no-such-icon.png";
    EXPECT_EQ(ThrownText([&] { res.AddIcon("X", "", CString(strMissing.c_str())); }), "Exception >Icon error");

    const std::string strFile = std::string(TARVIC_BINARY_DIR) + "/resources-test-icon.png";
    // Writing a small file makes the path exist; the added entry keeps that path, and the path is
    // read back through the index lookup.
    std::ofstream(strFile) << "png";
    res.AddIcon("File", "", CString(strFile.c_str()));
    EXPECT_EQ(res.GetImageList()->GetIcon(static_cast<int>(res.GetImageIndex("File", "")))->strFile, strFile.c_str());
    // The file is removed so that repeated runs start without it.
    std::filesystem::remove(strFile);
}

TEST_F(ResourcesTest, AliasProfileComesBeforeTheClassProfile)
{
    AddConst("CAppParamNumeric", "SYS_NAME_VALUE", "From Class");
    // The same name key is placed in the class profile and in a new profile named after the alias,
    // so the two answers can be told apart.
    AddConst(m_res.CreateProfile("MyAlias"), "SYS_NAME_VALUE", "From Alias");
    m_res.SetKey("R");

    CAppParamNumeric param("Stored");
    param.SetKey("K");
    param.SetAlias("MyAlias");
    // With resources given, the alias profile is searched before the class profile.
    EXPECT_EQ(param.GetName(&m_res), "From Alias");
    // Without resources, GetName returns the name stored in the parameter itself.
    EXPECT_EQ(param.GetName(nullptr), "Stored");

    param.SetAlias("Missing");
    // An alias with no profile is not fatal: the lookup goes on to the class profile, and a debug
    // line names the alias, the key and the resources key.
    EXPECT_EQ(param.GetName(&m_res), "From Class");
    EXPECT_TRUE(DebugLogHas("Bad Alias:Missing for key:K on resources:R"));

    // FindProfile refuses a null parameter by throwing.
    EXPECT_EQ(ThrownText([&] { m_res.FindProfile(nullptr); }), "Exception >Bad pointer");
}

TEST_F(ResourcesTest, RuleWinsOverConstantAndUnknownRuleFallsBack)
{
    CAppParamGroup* pProfile = Profile("CAppParamNumeric");
    AddConst(pProfile, "SYS_NAME_VALUE", "Constant");
    // SYS_NAME_RULE holds a rule title, and "Test Name" finds the class registered as "Rule Test
    // Name", so a title also matches without its leading "Rule ".
    AddConst(pProfile, "SYS_NAME_RULE", "Test Name");
    CAppParamNumeric param("Stored");
    param.SetKey("SPEED");
    // The rule's result wins over the SYS_NAME_VALUE constant.
    EXPECT_EQ(param.GetName(&m_res), "Rule:SPEED");

    // The old entry is removed first so that the key holds only the new title.
    pProfile->RemoveParam("SYS_NAME_RULE");
    AddConst(pProfile, "SYS_NAME_RULE", "No Such Rule");
    // A title that no class registered is skipped silently, and the constant is used.
    EXPECT_EQ(param.GetName(&m_res), "Constant");

    // A rule of another kind is not a value rule.
    pProfile->RemoveParam("SYS_NAME_RULE");
    AddConst(pProfile, "SYS_NAME_RULE", "Filter By Key");
    // A rule of another kind is skipped silently as well, and the constant is used.
    EXPECT_EQ(param.GetName(&m_res), "Constant");

    CString strText = "untouched";
    // When no profile holds the key, Load returns FALSE and leaves the output string as it was.
    EXPECT_FALSE(m_res.Load(strText, &param, "SYS_HELP"));
    EXPECT_EQ(strText, "untouched");
}

TEST_F(ResourcesTest, DefaultChainIsFollowedAndNestedProfilesAreKeyPaths)
{
    // EnumMulti -> Value -> Numeric, the unit two steps away.
    AddConst("CAppParamEnumMulti", "SYS_DEFAULT", "Value");
    // SYS_DEFAULT names the next profile either by its link name ("Value") or by its class name
    // ("CAppParamNumeric"); both forms are followed.
    AddConst("CAppParamValue", "SYS_DEFAULT", "CAppParamNumeric");
    AddConst("CAppParamNumeric", "SYS_UNIT_VALUE", "ms");
    CAppParamEnumMulti multi;
    // EnumMulti has no unit, and neither has its default Value; Value's default, Numeric, holds
    // "ms", so the search two steps away yields "ms".
    EXPECT_EQ(multi.GetUnit(&m_res), "ms");
    // DefaultProfile returns only the first step of the chain, and nullptr for a profile that has
    // no SYS_DEFAULT.
    EXPECT_EQ(m_res.DefaultProfile("CAppParamEnumMulti"), Profile("CAppParamValue"));
    EXPECT_EQ(m_res.DefaultProfile("CAppParamNumeric"), nullptr);

    // A profile nested in the class profile is searched as "SYS_LINK_0\X",
    // also along the defaults.
    CAppParamGroup* pNested = nullptr;
    ASSERT_TRUE(Profile("CAppParamEnumMulti")->GetAt("SYS_LINK_0", pNested));
    // A backslash in the key makes the entry a nested group path under SYS_LINK_0.
    CAppParamGroup* pOther = Profile("CAppParamNumeric")->SetAt("SYS_LINK_0\\INNER", new CAppParamGroup());
    ASSERT_NE(pOther, nullptr);
    // This stores X inside numeric's SYS_LINK_0 group rather than at its top level.
    AddConst(Profile("CAppParamNumeric"), "SYS_LINK_0\\X", "deep");
    CString strText;
    // pNested is EnumMulti's link group and lacks X, so the search retries the key path
    // "SYS_LINK_0\X" along EnumMulti's defaults down to Numeric, where it finds "deep".
    EXPECT_TRUE(m_res.FindNameWithDefault(pNested, "X", strText));
    EXPECT_EQ(strText, "deep");
    EXPECT_FALSE(m_res.FindNameWithDefault(pNested, "Y", strText));

    CAppParamGroup loose;
    // A group that sits in no class profile, or a null group, finds nothing.
    EXPECT_FALSE(m_res.FindNameWithDefault(&loose, "X", strText));
    EXPECT_FALSE(m_res.FindNameWithDefault(nullptr, "X", strText));
}

TEST_F(ResourcesTest, DefaultCycleEndsWithAnError)
{
    // While it is in scope, the recorder captures the messages that the resources write.
    CRecordingOutput output;
    AddConst("CAppParamValue", "SYS_DEFAULT", "Numeric");
    // Value and Numeric now name each other as their default, which closes a loop.
    AddConst("CAppParamNumeric", "SYS_DEFAULT", "Value");
    CAppParamValue value;
    value.SetKey("V");
    // The cycle ends the search with an empty unit instead of looping; each of the two lookups
    // behind GetUnit reports it once.
    EXPECT_EQ(value.GetUnit(&m_res), "");
    ASSERT_EQ(Messages(output).size(), 2u); // the "_RULE" and the "_VALUE" lookups
    EXPECT_EQ(Messages(output)[0], "Error: The default profiles of CAppParamValue lead back to CAppParamValue.");

    // A profile naming itself.
    output.m_messages.clear();
    // A profile whose default names itself is a cycle of length one and is reported the same way.
    AddConst("CAppParamEnumSingle", "SYS_DEFAULT", "EnumSingle");
    CString strText;
    EXPECT_FALSE(m_res.FindNameWithDefault(Profile("CAppParamEnumSingle"), "NOPE", strText));
    ASSERT_EQ(Messages(output).size(), 1u);
}

TEST_F(ResourcesTest, LoadRuleByAliasTitleOrClassName)
{
    CAppParamGroup* pProfile = Profile("CAppParamValue");
    // The three spellings are the registered alias, the full title and the class name in another
    // case; each must resolve to the same class.
    const char* names[] = {"Filter By Key", "Rule Filter By Key", "cappRuleFilterByKey"};
    for (const char* pszName : names) {
        // Removing and re-adding the entry gives each pass a fresh entry.
        pProfile->RemoveParam("SYS_FILTER_0");
        CAppParamListKey* pEntry = AddList(pProfile, "SYS_FILTER_0", {"A"});
        pEntry->SetName(pszName);
        CAppRuleFilter* pRule = nullptr;
        // LoadRule creates a new rule that the caller owns, so the unique_ptr deletes it at the
        // end of each pass.
        ASSERT_TRUE(m_res.LoadRule(pRule, "SYS_FILTER_0", pProfile)) << pszName;
        std::unique_ptr<CAppRuleFilter> pHold(pRule);
        EXPECT_EQ(CString(pRule->GetRuntimeClass()->m_lpszClassName), "CAppRuleFilterByKey");
        // The created rule takes the list entry itself as its profile, and the resources it was
        // loaded from.
        EXPECT_EQ(pRule->GetProfile(), pEntry);
        EXPECT_EQ(pRule->GetResources(), &m_res);
    }
    // Kind mismatch, unknown name and missing entry give no rule.
    CAppRuleCheck* pCheck = nullptr;
    // The entry names a filter rule, so asking for a check rule fails.
    EXPECT_FALSE(m_res.LoadRule(pCheck, "SYS_FILTER_0", pProfile));
    AddConst(pProfile, "SYS_UNKNOWN", "Nothing Registered");
    EXPECT_FALSE(m_res.LoadRule(pCheck, "SYS_UNKNOWN", pProfile));
    EXPECT_FALSE(m_res.LoadRule(pCheck, "SYS_ABSENT", pProfile));
    // After each failure the output pointer is still null.
    EXPECT_EQ(pCheck, nullptr);
}

TEST_F(ResourcesTest, CheckRunsTheProfileCheckRuleFirst)
{
    // Checking now runs the refusing rule on every CAppParamValue member of the tree.
    AddConst("CAppParamValue", "SYS_CHECK_RULE", "Test Refuse");
    CAppParamGroup tree;
    tree.SetAt("GOOD", new CAppParamValue());
    tree.SetAt("BAD_ONE", new CAppParamValue());
    CTestRuleRefuse::s_nCalls = 0;
    // The good member is checked first and passes, then BAD_ONE throws and stops the check, which
    // makes two calls.
    EXPECT_EQ(ThrownText([&] { tree.Check(&m_res); }), "Exception >refused BAD_ONE");
    EXPECT_EQ(CTestRuleRefuse::s_nCalls, 2);
    tree.RemoveParam("BAD_ONE");
    // Once the refused member is gone the whole check passes, and ThrownText reports "no
    // exception".
    EXPECT_EQ(ThrownText([&] { tree.Check(&m_res); }), "no exception");
}
