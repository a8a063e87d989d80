// Parameter trees: the hierarchical and flat layouts, member visibility, the
// property walk over the nodes, and the tree link's names, help and sort nodes.
#include "EditorFixture.h"

#include "vantor/AppCtrlTree.h"
#include "vantor/AppLnkParamTree.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamValue.h"

namespace {

class TreeLinkTest : public EditorFixture
{
protected:
    // The profile "TestTree" gets one link entry, and the group G under the fixture root carries
    // that name as its alias; the tests change settings on m_pEntry and see the tree shown for
    // m_pGroup change.
    void SetUp() override
    {
        EditorFixture::SetUp();
        CAppParamGroup* pProfile = m_res.CreateProfile("TestTree");
        m_pEntry = pProfile->SetAt("SYS_LINK_0", new CAppParamGroup("Tree"));
        m_pGroup = m_root.SetAt("G", new CAppParamGroup("G"));
        m_pGroup->SetAlias("TestTree");
    }
    void TearDown() override
    {
        // Clears any handlers a test left installed, since a failed ASSERT inside a Run callback
        // returns before that test's own clearing call.
        CAppResources::SetSheetHandlers({});
        EditorFixture::TearDown();
    }
    // An empty pszRef gives a group that refers to nothing, which the flat layout leaves out.
    CAppParamGroup* AddGroup(CAppParamGroup* pParent, const char* pszKey, const char* pszRef = "")
    {
        return pParent->SetAt(pszKey, new CAppParamGroup(pszKey, pszRef));
    }
    CAppParamValue* AddValue(CAppParamGroup* pParent, const char* pszKey, const char* pszValue = "")
    {
        auto* p = pParent->SetAt(pszKey, new CAppParamValue(pszKey));
        p->SetValue(CString(pszValue));
        return p;
    }
    void SetMaxLevel(UINT nLevel)
    {
        // Removing first leaves a single SYS_MAX_LVL, so a test can call this again to change the
        // level.
        m_pEntry->RemoveParam("SYS_MAX_LVL");
        auto* p = m_pEntry->SetAt("SYS_MAX_LVL", new CAppParamValue());
        p->SetValue(static_cast<ULONG>(nLevel));
    }
    // The presence of SYS_FLAT_TREE turns on the flat layout, and the keys become the list
    // SYS_SORT_0; an empty list gives a flat tree with no sort nodes.
    void SetFlat(std::initializer_list<const char*> sortKeys)
    {
        m_pEntry->SetAt("SYS_FLAT_TREE", new CAppParamValue());
        auto* pSort = AddList(m_pEntry, "SYS_SORT_0", sortKeys);
        pSort->SetName("Filter By Key in Param");
    }
    // The nodes as the tree shows them, two blanks a level.
    static void Walk(CAppLnkWnd* pLink, CAppCtrlTree* pTree, HTREEITEM hItem, int nDepth,
                     std::vector<std::string>& nodes)
    {
        // Depth first, siblings in tree order, each node before its children, so a node's children
        // follow it indented one level deeper.
        for (; hItem != nullptr; hItem = pTree->GetNextSiblingItem(hItem)) {
            nodes.push_back(std::string(static_cast<size_t>(2 * nDepth), ' ') +
                            pLink->OnUserGetNodeName(hItem).GetString());
            Walk(pLink, pTree, pTree->GetChildItem(hItem), nDepth + 1, nodes);
        }
    }
    // Returns an empty list when the sheet has no tree control, so the equality checks fail rather
    // than crash.
    static std::vector<std::string> Nodes(CAppSheet& sheet)
    {
        std::vector<std::string> nodes;
        auto* pTree = Ctrl<CAppCtrlTree>(sheet, 13605);
        if (pTree != nullptr)
            Walk(Link(sheet), pTree, pTree->GetRootItem(), 0, nodes);
        return nodes;
    }
    // Runs the group's tree page and returns what it shows.
    std::vector<std::string> Shown(const char* pszShot = nullptr)
    {
        std::vector<std::string> nodes;
        CAppSheet sheet;
        // The callback runs while the sheet is open; OnClickOK closes it so that Run returns.
        Run(m_pGroup, sheet, [&] {
            nodes = Nodes(sheet);
            if (pszShot != nullptr)
                SaveShot(sheet, pszShot);
            sheet.OnClickOK();
        });
        return nodes;
    }

    CAppParamGroup* m_pEntry = nullptr;
    CAppParamGroup* m_pGroup = nullptr;
};

// With level 2, A keeps its value x but the group B and its value y drop out; level 0 shows
// everything again; then flag 0x1 on B hides B and y as well.
TEST_F(TreeLinkTest, TheMaximumLevelAndHiddenGroupsCutTheHierarchy)
{
    CAppParamGroup* pA = AddGroup(m_pGroup, "A");
    AddValue(pA, "x");
    CAppParamGroup* pB = AddGroup(pA, "B");
    AddValue(pB, "y");
    const std::vector<std::string> all = {"G", "  A", "    x", "    B", "      y"};
    EXPECT_EQ(all, Shown("tree-hierarchy"));
    SetMaxLevel(2);
    EXPECT_EQ((std::vector<std::string>{"G", "  A", "    x"}), Shown());
    SetMaxLevel(0);
    EXPECT_EQ(all, Shown());
    pB->ModifyFlags(0, 0x1);
    EXPECT_EQ((std::vector<std::string>{"G", "  A", "    x"}), Shown());
}

TEST_F(TreeLinkTest, ACategoryFlagHidesAMemberUntilTheResourcesCarryIt)
{
    // Flag 0x8 on the member hides it only while the resources lack 0x8; setting 0x8 on m_res
    // brings it back, in key order.
    CAppParamValue* pExpert = AddValue(m_pGroup, "expert");
    AddValue(m_pGroup, "plain");
    pExpert->ModifyFlags(0, 0x8);
    EXPECT_EQ((std::vector<std::string>{"G", "  plain"}), Shown());
    m_res.ModifyFlags(0, 0x8);
    EXPECT_EQ((std::vector<std::string>{"G", "  expert", "  plain"}), Shown());
}

// In the flat layout a group shows only under the group its reference names: N under G, B under N,
// and A under B even though A is added first. Each is placed once.
TEST_F(TreeLinkTest, FlatGroupsGoUnderWhatTheyReferToOnceEach)
{
    SetFlat({});
    AddGroup(m_pGroup, "A", "B"); // before the group it refers to
    AddGroup(m_pGroup, "B", "N");
    AddGroup(m_pGroup, "N", "..\\G");
    AddGroup(m_pGroup, "LOOSE");              // no reference: no node
    // H is hidden, so X, which refers to it, has nowhere to go, and neither does GONE. The LOOP
    // pair and a plain value are left out too.
    AddGroup(m_pGroup, "H", "..\\G")->ModifyFlags(0, 0x1);
    AddGroup(m_pGroup, "X", "H");             // refers to a hidden group
    AddGroup(m_pGroup, "GONE", "NO_SUCH");    // refers to nothing
    AddGroup(m_pGroup, "LOOP1", "LOOP2");     // a loop in stored data places nothing
    AddGroup(m_pGroup, "LOOP2", "LOOP1");
    AddValue(m_pGroup, "value");
    EXPECT_EQ((std::vector<std::string>{"G", "  N", "    B", "      A"}), Shown());
}

TEST_F(TreeLinkTest, AReferenceToAMemberThatIsNoGroupEndsTheSheetAtActivation)
{
    SetFlat({});
    AddValue(m_pGroup, "value");
    // A names a value, not a group; Run returns 2 and never calls the callback, so the sheet
    // closes before it is shown.
    AddGroup(m_pGroup, "A", "value");
    CAppSheet sheet;
    bool bInside = false;
    EXPECT_EQ(2u, Run(m_pGroup, sheet, [&] { bInside = true; }));
    EXPECT_FALSE(bInside);
}

TEST_F(TreeLinkTest, EqualSortValuesShareOneSortNode)
{
    // Sorted by TYPE, then by AREA under each type: IN2 joins the IO/North node IN1 made, and IN3
    // gets a new South node under IO.
    SetFlat({"TYPE", "AREA"});
    const struct { const char* pszKey; const char* pszType; const char* pszArea; } groups[] = {
        {"IN1", "IO", "North"}, {"DIAG1", "Diag", "North"}, {"IN2", "IO", "North"}, {"IN3", "IO", "South"}};
    for (const auto& g : groups) {
        CAppParamGroup* p = AddGroup(m_pGroup, g.pszKey, "..\\G");
        AddValue(p, "TYPE", g.pszType)->SetName("Type");
        AddValue(p, "AREA", g.pszArea)->SetName("Area");
    }
    CAppSheet sheet;
    Run(m_pGroup, sheet, [&] {
        EXPECT_EQ((std::vector<std::string>{"G", "  IO", "    North", "      IN1", "      IN2", "    South",
                                            "      IN3", "  Diag", "    North", "      DIAG1"}),
                  Nodes(sheet));
        auto* pLink = dynamic_cast<CAppLnkParamTree*>(Link(sheet));
        ASSERT_NE(nullptr, pLink);
        EXPECT_TRUE(pLink->IsFlat());
        CAppParamGroup* pFlat = pLink->GetFlatGroup();
        // The five are the sort nodes IO, IO/North, IO/South, Diag and Diag/North; the group nodes
        // are not counted. Each key joins the sort values, uppercased, below G's key, as
        // "G:IO:NORTH" shows.
        EXPECT_EQ(5u, pFlat->GetCount());
        CAppParam* pSort = nullptr;
        ASSERT_TRUE(pFlat->GetAt("G:IO:NORTH", pSort));
        // A sort node takes the sorting member's name ("Area") as its alias and that member's
        // value ("North") as its name.
        EXPECT_EQ("Area", std::string(pSort->GetAlias().GetString()));
        EXPECT_EQ("North", std::string(pSort->GetName(nullptr).GetString()));
        SaveShot(sheet, "tree-flat-sorted");
        sheet.OnClickOK();
    });
}

TEST_F(TreeLinkTest, NodeNamesHelpAndSortNodes)
{
    SetFlat({"TYPE"});
    CAppParamGroup* pMotor = AddGroup(m_pGroup, "MOTOR", "..\\G");
    pMotor->SetHelp("The motor.");
    AddValue(pMotor, "TYPE", "Drives");
    int nSheets = 0;
    // The sheet handler counts the sheets opened instead of showing one.
    const CAppResources::ST_SHEET_HANDLERS handlers{[&](CAppResources*, CAppParam*, CAppSheet*) -> UINT {
                                         ++nSheets;
                                         return 2;
                                     },
                                     [](CAppResources*, CAppParam*, CAppParamGroup*) -> BOOL { return TRUE; }, {}};
    CAppSheet sheet;
    Run(m_pGroup, sheet, [&] {
        CAppLnkWnd* pLink = Link(sheet);
        auto* pTree = Ctrl<CAppCtrlTree>(sheet, 13605);
        ASSERT_NE(nullptr, pTree);
        EXPECT_EQ((std::vector<std::string>{"G", "  Drives", "    MOTOR"}), Nodes(sheet));
        EXPECT_EQ("Simple click to edit in place. Double click to display a box to edit it. ",
                  std::string(pLink->OnUserToolTips(13605).GetString()));

        // Installed only after the tree's own sheet is open, so the count starts at zero and
        // covers only the property calls below.
        CAppResources::SetSheetHandlers(handlers);
        HTREEITEM hSort = pTree->GetChildItem(pTree->GetRootItem());
        HTREEITEM hMotor = pTree->GetChildItem(hSort);
        // Selecting the sort node shows empty help, and OnProperties opens no sheet for it;
        // selecting MOTOR shows its help and opens exactly one.
        pTree->SelectItem(hSort);
        EXPECT_EQ("", Text(Item(sheet, 13515)));
        pTree->OnProperties();
        EXPECT_EQ(0, nSheets);
        pTree->SelectItem(hMotor);
        EXPECT_EQ("The motor.", Text(Item(sheet, 13515)));
        pTree->OnProperties();
        EXPECT_EQ(1, nSheets);
        CAppResources::SetSheetHandlers({});
        sheet.OnClickOK();
    });
}

TEST_F(TreeLinkTest, EmptyValuesAndGroupsShowTheirNamesAlone)
{
    // A value shows as "Name : value"; an empty value and a group show only their name.
    AddValue(m_pGroup, "EMPTY")->SetName("Empty");
    AddValue(m_pGroup, "MODE", "Auto")->SetName("Mode");
    AddGroup(m_pGroup, "SUB")->SetName("Sub");
    AddNumeric(*m_pGroup, "SPEED", 0, 1000, 100)->SetName("Speed");
    EXPECT_EQ((std::vector<std::string>{"G", "  Empty", "  Mode : Auto", "  Sub", "  Speed : 100"}), Shown());
}

TEST_F(TreeLinkTest, ThePropertyWalkFollowsTheNodesFromTheFirst)
{
    AddValue(m_pGroup, "ONE");
    AddValue(m_pGroup, "TWO");
    std::vector<std::string> visited;
    std::vector<BOOL> previous;
    std::vector<BOOL> next;
    // The i-th sheet that is opened returns results[i]; the visits expected below (G, ONE, TWO,
    // ONE) are where these four returns lead.
    const UINT results[] = {501, 501, 500, 1};
    // Installed once the tree's own sheet is open: they stand in for the nodes' sheets.
    const CAppResources::ST_SHEET_HANDLERS handlers{[&](CAppResources*, CAppParam* pParam, CAppSheet* pSheet) -> UINT {
                                         // Records whether previous and next are enabled on each
                                         // sheet as it is opened: previous is off only on the
                                         // first node, and next is off on TWO, the last one.
                                         previous.push_back(pSheet->IsPreviousEnabled());
                                         next.push_back(pSheet->IsNextEnabled());
                                         visited.emplace_back(pParam->GetKey().GetString());
                                         return results[visited.size() - 1];
                                     },
                                     [](CAppResources*, CAppParam*, CAppParamGroup*) -> BOOL { return TRUE; }, {}};
    CAppSheet sheet;
    Run(m_pGroup, sheet, [&] {
        auto* pTree = Ctrl<CAppCtrlTree>(sheet, 13605);
        ASSERT_NE(nullptr, pTree);
        pTree->SelectItem(pTree->GetRootItem());
        CAppResources::SetSheetHandlers(handlers);
        pTree->OnProperties();
        CAppResources::SetSheetHandlers({});
        sheet.OnClickOK();
    });
    EXPECT_EQ((std::vector<std::string>{"G", "ONE", "TWO", "ONE"}), visited);
    EXPECT_EQ((std::vector<BOOL>{FALSE, TRUE, TRUE, TRUE}), previous);
    EXPECT_EQ((std::vector<BOOL>{TRUE, TRUE, FALSE, TRUE}), next);
}

} // namespace
