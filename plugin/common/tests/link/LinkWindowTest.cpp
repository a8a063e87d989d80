// The link window: loading, rebuilding, saving, the error tree, files,
// sort options and node insertion.
#include "LinkTestSupport.h"

#include "common/BaseRules.h"
#include "common/LinkSeams.h"

#include "vantor/AppException.h"
#include "vantor/AppRuleInterface.h"

namespace {

// How many times CTestLoadSave::Load ran.
int g_nLoads = 0;
// Destructions of CTestLoadSave instances that had loaded.
int g_nRuleDeaths = 0;
// Destructions of CTracker objects, placed in roots and resources.
int g_nTrackerDeaths = 0;
// The value CTestLoadSave::Save returns.
BOOL g_bSaveAnswer = TRUE;

// Counts its own destruction: put into resources and roots to see them go.
class CTracker : public CAppParam
{
public:
    ~CTracker() override { ++g_nTrackerDeaths; }
};

} // namespace

// The load/save rule of the tests' descriptions.
class CTestLoadSave : public CBaseRuleLoadSave
{
    DECLARE_DYNCREATE(CTestLoadSave)
public:
    ~CTestLoadSave() override
    {
        // Instances that never loaded are not counted, so only rules a window actually used show
        // up.
        if (m_bLoaded)
            ++g_nRuleDeaths;
    }
    void Load() override
    {
        m_bLoaded = true;
        ++g_nLoads;
        // The tracker in the root makes the root's destruction countable.
        GetLink()->GetConfigRoot()->SetAt("TRACKER", new CTracker);
    }
    BOOL Save() override { return g_bSaveAnswer; }
    DECLARE_REGISTER_CLASS()
private:
    bool m_bLoaded = false;
};
IMPLEMENT_DYNCREATE(CTestLoadSave, CBaseRuleLoadSave)
IMPLEMENT_REGISTER_CLASS(CTestLoadSave, "Rule TestLoadSave")
void CTestLoadSave::_ResourcesInit(CAppResources*) {}

// Groups nodes by their "VENDOR" then their "FAMILY".
class CTestSort : public CAppRuleFilter
{
    DECLARE_DYNCREATE(CTestSort)
public:
    CAppParam* Find(CAppParam* pParam, UINT nIndex) override
    {
        // Index 0 reads VENDOR and index 1 reads FAMILY. Any other index, a non-group or a missing
        // value gives null.
        CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
        CAppParam* pFound = nullptr;
        if (pGroup != nullptr && nIndex < 2)
            pGroup->GetAt(nIndex == 0 ? "VENDOR" : "FAMILY", pFound);
        return pFound;
    }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestSort, CAppRuleFilter)
IMPLEMENT_REGISTER_CLASS(CTestSort, "Rule TestSort")
void CTestSort::_ResourcesInit(CAppResources*) {}

// Hides the nodes that carry "HIDDEN".
class CTestHide : public CAppRuleFilter
{
    DECLARE_DYNCREATE(CTestHide)
public:
    CAppParam* Find(CAppParam* pParam, UINT) override
    {
        CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
        CAppParam* pHidden = nullptr;
        // A node carrying HIDDEN gives null; any other parameter is returned as it is.
        if (pGroup != nullptr && pGroup->GetAt("HIDDEN", pHidden))
            return nullptr;
        return pParam;
    }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestHide, CAppRuleFilter)
IMPLEMENT_REGISTER_CLASS(CTestHide, "Rule TestHide")
void CTestHide::_ResourcesInit(CAppResources*) {}

class LinkWindowTest : public CLinkTest
{
protected:
    void SetUp() override
    {
        CLinkTest::SetUp();
        g_nLoads = g_nRuleDeaths = g_nTrackerDeaths = 0;
        g_bSaveAnswer = TRUE;
    }
    // The configuration profile: a load/save rule, sort options and the insert filter.
    static void FillConfig(CAppResources* pResources, std::initializer_list<const char*> options)
    {
        AddEntry(ProfileOf(pResources, "SYS_CONFIG"), "SYS_LOADSAVE", "TestLoadSave");
        CAppParamGroup* pRoot = ProfileOf(pResources, "ROOT");
        if (options.size() > 0)
            AddList(pRoot, "SYS_SORT_NAME", options);
        AddEntry(pRoot, "SYS_SORT_0", "TestSort");
        AddEntry(pRoot, "SYS_NODE_INSERT", "TestHide");
        ProfileOf(pResources, "DEVICE");
    }
    static CAppParamGroup* Node(CAppParamGroup* pRoot, const char* pszKey, const char* pszRef, const char* pszVendor,
                                const char* pszFamily)
    {
        // The second argument is the parent's key, as the insertion test shows: a node referring
        // to "ADAPTER" goes under ADAPTER's item.
        auto* pNode = new CAppParamGroup(pszKey, pszRef);
        pNode->SetAlias("DEVICE");
        if (pszVendor != nullptr) {
            auto* pVendor = new CAppParamValue("Vendor");
            pVendor->SetValue(CString(pszVendor));
            pNode->SetAt("VENDOR", pVendor);
        }
        if (pszFamily != nullptr) {
            auto* pFamily = new CAppParamValue("Family");
            pFamily->SetValue(CString(pszFamily));
            pNode->SetAt("FAMILY", pFamily);
        }
        // Vendor and family values are added only when given. The node is stored in the root under
        // its own key.
        return pRoot->SetAt(pszKey, pNode);
    }
};

TEST_F(LinkWindowTest, ExtendParamFileNameIsBoardThenChannelInTheConfigurationFolder)
{
    const std::string strFolder = Folder("config") + "/";
    const struct {
        UINT nBoard, nChannel;
        CBaseLnkConfig* pLink;
        const char* pszName;
    } kCases[] = {{8, 31, GetUserConfigLink(), "ExtendParamConf.831"}, {1, 0, GetUserConfigLink(), "ExtendParamConf.10"},
                  {2, 5, GetNetConfigLink(), "ExtendParamNet.25"}, {3, 12, GetEquipListLink(), "ExtendParamLib.312"}};
    for (const auto& c : kCases) {
        SetCardNumber(c.nBoard);
        SetChannelNumber(c.nChannel);
        // The name is the configuration folder, a prefix for the window (Conf, Net or Lib), then
        // the board and the channel run together. Board 8 and channel 31 give ".831", and board 1
        // and channel 0 give ".10".
        EXPECT_EQ(std::string(c.pLink->GetExtendParamFileName().GetString()), strFolder + c.pszName);
    }
}

TEST_F(LinkWindowTest, SortOptionsTraceBadIndexesAndKeepTheIndex)
{
    SetResourcesFiller([](CAppResources* p) { FillConfig(p, {"By vendor", "By family"}); });
    WriteDescription("Conf", "");
    CTreeHost host;
    CBaseLnkConfig* pLink = GetNetConfigLink();
    Open(pLink, host, FALSE, "Conf");
    SetSupportMode(TRUE);
    SetExpertMode(TRUE);
    EXPECT_TRUE(pLink->HasOptions());
    pLink->SetOptionIndex(1);
    EXPECT_EQ(pLink->GetOptionIndex(), 1u);
    // With two options, index 2 is out of range: the index stays 1 and a trace is written at level
    // 1.
    pLink->SetOptionIndex(2);
    EXPECT_EQ(pLink->GetOptionIndex(), 1u);
    EXPECT_TRUE(m_output.Has("OptionList Index Error :2", 1));
    EXPECT_EQ(pLink->GetOptionName(0), "By vendor");
    // A name beyond the list is empty rather than an error.
    EXPECT_EQ(pLink->GetOptionName(5), "");

    // One option is no choice.
    SetResourcesFiller([](CAppResources* p) { FillConfig(p, {"Only"}); });
    // The new filler takes effect because OnUserInit builds new resources.
    pLink->OnUserInit();
    EXPECT_FALSE(pLink->HasOptions());
    EXPECT_EQ(pLink->GetOptionIndex(), 1u) << "the index survives a new load";
}

TEST_F(LinkWindowTest, SaveNeedsALoadSaveRuleAndAnAnsweringOne)
{
    WriteDescription("Net", "");
    CTreeHost host;
    CBaseLnkConfig* pNetwork = GetNetConfigLink();
    Open(pNetwork, host, FALSE, "Net");
    SetModified(TRUE);
    // Without a load/save rule, Save fails and the modified flag stays set.
    EXPECT_FALSE(pNetwork->Save());
    EXPECT_TRUE(IsModified());

    SetResourcesFiller([](CAppResources* p) { FillConfig(p, {}); });
    pNetwork->OnUserInit();
    g_bSaveAnswer = FALSE;
    // A rule that answers FALSE also leaves the configuration modified, and only a TRUE answer
    // clears the flag.
    EXPECT_FALSE(pNetwork->Save());
    EXPECT_TRUE(IsModified());
    g_bSaveAnswer = TRUE;
    EXPECT_TRUE(pNetwork->Save());
    EXPECT_FALSE(IsModified());
}

TEST_F(LinkWindowTest, AnUnreadableDescriptionGivesTheErrorTree)
{
    // An unclosed group, text that is not XML and an empty file each make Open throw. The load
    // error is reported at level 1, and the error tree shows one "Fatal Error!" item.
    for (const char* pszText : {"<Description><Group Key=\"SYS_ROOT\">", "not xml at all", ""}) {
        SCOPED_TRACE(pszText);
        WriteFile(Folder("xml") + "/Broken.xml", pszText);
        CTreeHost host;
        CBaseLnkConfig* pLink = GetUserConfigLink();
        m_output.m_messages.clear();
        EXPECT_THROW(Open(pLink, host, TRUE, "Broken"), CAppException);
        EXPECT_TRUE(m_output.Has("Error during loading of Broken (see log.txt for more information)", 1));
        pLink->ShowErrorTree();
        EXPECT_EQ(host.Dump(), "Fatal Error!\n");
        pLink->OnUserExit();
    }
    // Cut and damaged descriptions: an exception for the export's guard, or a tree; never a crash.
    const std::string strGood = "<?xml version=\"1.0\"?>\n<Description>\n<Group Key=\"SYS_ROOT\" Name=\"Root\">"
                                "<Group Key=\"A\" Name=\"a\" Alias=\"DEVICE\"><Param Type=\"Value\" Key=\"V\" "
                                "Value=\"1\"/></Group></Group>\n<Resources Profile=\"DEVICE\"><ListKey "
                                "Key=\"SYS_SORT_NAME\"><Element Value=\"x\"/></ListKey></Resources>\n</Description>\n";
    // The description is cut at every fifth character, and damaged at the same place by inserting
    // "\x01<". A CAppException is answered with the error tree. Any other exception, or a crash,
    // fails the test.
    for (size_t i = 0; i < strGood.size(); i += 5) {
        for (const std::string& strBad : {strGood.substr(0, i), strGood.substr(0, i) + "\x01<" + strGood.substr(i)}) {
            WriteFile(Folder("xml") + "/Damaged.xml", strBad);
            CTreeHost host;
            try {
                Open(GetUserConfigLink(), host, TRUE, "Damaged");
                GetUserConfigLink()->OnUserActive();
            } catch (const CAppException&) {
                GetUserConfigLink()->ShowErrorTree();
            }
        }
    }
    // A missing file is no tree either.
    CTreeHost host;
    EXPECT_THROW(Open(GetNetConfigLink(), host, FALSE, "Missing"), CAppException);
    GetNetConfigLink()->ShowErrorTree();
    EXPECT_EQ(host.Dump(), "Fatal Error!\n");
    host.Shot("error-tree");
}

TEST_F(LinkWindowTest, InitTwiceFreesTheFirstResourcesRootAndRulesOnce)
{
    // The resources carry a tracker too.
    SetResourcesFiller([](CAppResources* p) {
        // The resources get a tracker of their own, so freeing them is counted along with the
        // root's tracker.
        FillConfig(p, {"A", "B"});
        p->SetAt("RESOURCE_TRACKER", new CTracker);
    });
    WriteDescription("Conf", "");
    CTreeHost host;
    CBaseLnkConfig* pLink = GetNetConfigLink();
    Open(pLink, host, FALSE, "Conf");
    EXPECT_EQ(g_nLoads, 1);
    EXPECT_EQ(g_nRuleDeaths, 0);
    EXPECT_EQ(g_nTrackerDeaths, 0);
    // A second init loads again and frees the first rule once, and both trackers from the first
    // load. The window still has a load/save rule and its options.
    pLink->OnUserInit();
    EXPECT_EQ(g_nLoads, 2);
    EXPECT_EQ(g_nRuleDeaths, 1);
    EXPECT_EQ(g_nTrackerDeaths, 2) << "the first root's and the first resources' trackers";
    EXPECT_NE(pLink->GetLoadSaveRule(), nullptr);
    EXPECT_TRUE(pLink->HasOptions());
}

TEST_F(LinkWindowTest, AnEmptyRootGivesAnEmptyTree)
{
    WriteDescription("Conf", "");
    CTreeHost host;
    Open(GetNetConfigLink(), host, FALSE, "Conf");
    GetNetConfigLink()->OnUserActive();
    // An empty root gives neither items nor a selection.
    EXPECT_EQ(host.Tree().GetCount(), 0u);
    EXPECT_EQ(host.Tree().GetSelectedItem(), nullptr);
}

TEST_F(LinkWindowTest, ParentsGoInFirstAndSortRulesMakeFolders)
{
    SetResourcesFiller([](CAppResources* p) { FillConfig(p, {"By vendor"}); });
    WriteDescription("Conf", "");
    CTreeHost host;
    CBaseLnkConfig* pLink = GetNetConfigLink();
    Open(pLink, host, FALSE, "Conf");
    // Option 0 ("By vendor") is chosen, so GetSortRule below yields a sort rule.
    pLink->SetOptionIndex(0);
    CAppParamGroup* pRoot = pLink->GetConfigRoot();
    CAppParamGroup* pBus = Node(pRoot, "BUS", "", nullptr, nullptr);
    CAppParamGroup* pAdapter = Node(pRoot, "ADAPTER", "BUS", nullptr, nullptr);
    CAppParamGroup* pModule = Node(pRoot, "MODULE", "ADAPTER", nullptr, nullptr);

    // The parent and its parent go in first.
    HTREEITEM hModule = pLink->InsertNode(pModule, nullptr);
    ASSERT_NE(hModule, nullptr);
    CTreeCtrl& tree = host.Tree();
    HTREEITEM hAdapter = pLink->GetTreeNode()->FindItem(pAdapter);
    HTREEITEM hBus = pLink->GetTreeNode()->FindItem(pBus);
    EXPECT_EQ(tree.GetParentItem(hModule), hAdapter);
    EXPECT_EQ(tree.GetParentItem(hAdapter), hBus);
    EXPECT_EQ(tree.GetParentItem(hBus), nullptr);
    EXPECT_EQ(pLink->InsertNode(pModule, nullptr), hModule) << "a shown node keeps its item";

    // Two nodes with the same two values share the folders K:A and K:A:B.
    CAppParamGroup* pFirst = Node(pRoot, "FIRST", "BUS", "Acme", "Drives");
    CAppParamGroup* pSecond = Node(pRoot, "SECOND", "BUS", "Acme", "Drives");
    // The caller owns the rule GetSortRule returns, so unique_ptr deletes it when the test ends.
    std::unique_ptr<CAppRuleFilter> pSort(pLink->GetSortRule());
    ASSERT_NE(pSort, nullptr);
    HTREEITEM hFirst = pLink->InsertNode(pFirst, pSort.get());
    HTREEITEM hSecond = pLink->InsertNode(pSecond, pSort.get());
    // Folder keys are the parent's key followed by each sort value, joined by ':'. The lookup in
    // lower case finds "BUS:ACME", so it ignores case, while the folder shows "Acme" as written.
    HTREEITEM hVendor = pLink->GetTreeNode()->FindItem(CString("bus:acme"));
    HTREEITEM hFamily = pLink->GetTreeNode()->FindItem(CString("BUS:ACME:DRIVES"));
    ASSERT_NE(hVendor, nullptr);
    ASSERT_NE(hFamily, nullptr);
    EXPECT_EQ(tree.GetParentItem(hVendor), hBus);
    EXPECT_EQ(tree.GetParentItem(hFamily), hVendor);
    EXPECT_EQ(tree.GetParentItem(hFirst), hFamily);
    EXPECT_EQ(tree.GetParentItem(hSecond), hFamily);
    EXPECT_EQ(tree.GetItemText(hVendor), "Acme");
    CAppParam* pFolder = nullptr;
    ASSERT_TRUE(pLink->GetFolders()->GetAt("BUS:ACME:DRIVES", pFolder));
    // The folder for the second sort value is expected to carry the alias "Family".
    EXPECT_EQ(pFolder->GetAlias(), "Family");

    // A node the insert filter hides gives nothing, nor do nodes whose parent names no group.
    CAppParamGroup* pHidden = Node(pRoot, "HIDDEN_NODE", "BUS", "Acme", "Drives");
    pHidden->SetAt("HIDDEN", new CAppParamValue("x"));
    const UINT nCount = tree.GetCount();
    EXPECT_EQ(pLink->InsertNode(pHidden, pSort.get()), nullptr);
    // ORPHAN refers to NOWHERE, which names no group in the root, so it is not inserted either.
    // The item count stays the same.
    EXPECT_EQ(pLink->InsertNode(Node(pRoot, "ORPHAN", "NOWHERE", nullptr, nullptr), nullptr), nullptr);
    EXPECT_EQ(tree.GetCount(), nCount);
}

TEST_F(LinkWindowTest, RebuildShowsSortFoldersAndRemovalKeepsTheFolder)
{
    SetResourcesFiller([](CAppResources* p) { FillConfig(p, {"By vendor"}); });
    WriteDescription("Conf", "");
    CTreeHost host;
    CBaseLnkConfig* pLink = GetNetConfigLink();
    Open(pLink, host, FALSE, "Conf");
    pLink->SetOptionIndex(0);
    CAppParamGroup* pRoot = pLink->GetConfigRoot();
    // Nodes with an empty parent key sit under the root, so their folders are keyed
    // "SYS_ROOT:<vendor>". SECRET carries HIDDEN, which the insert filter drops.
    Node(pRoot, "PUMP", "", "Acme", "Pumps")->SetName("Pump P-20");
    Node(pRoot, "DRIVE", "", "Acme", "Drives")->SetName("Drive D-7");
    Node(pRoot, "VALVE", "", "Borel", "Valves")->SetName("Valve V-3");
    Node(pRoot, "SECRET", "", "Borel", "Valves")->SetAt("HIDDEN", new CAppParamValue("x"));
    pLink->OnUserActive();
    host.Tree().Expand(pLink->GetTreeNode()->FindItem(CString("SYS_ROOT:ACME")), TVE_EXPAND);
    // Folders follow the nodes' insertion order, Pumps before Drives, not alphabetical order.
    EXPECT_EQ(host.Dump(), "Acme\n  Pumps\n    Pump P-20\n  Drives\n    Drive D-7\nBorel\n  Valves\n    Valve V-3\n");
    EXPECT_NE(host.Tree().GetSelectedItem(), nullptr);
    // Expanding an item reveals its children, which TVGN_NEXTVISIBLE then visits, so the whole
    // tree is open for the screenshot.
    for (HTREEITEM h = host.Tree().GetRootItem(); h != nullptr; h = host.Tree().GetNextItem(h, TVGN_NEXTVISIBLE))
        host.Tree().Expand(h, TVE_EXPAND);
    host.Shot("sort-folders");

    // Removing a folder's last node leaves the folder until the next rebuild.
    CAppParam* pValve = nullptr;
    ASSERT_TRUE(pRoot->GetAt("VALVE", pValve));
    // The node leaves the root and the tree, but the now empty Valves folder stays.
    EXPECT_TRUE(pLink->RemoveNode(pValve));
    EXPECT_FALSE(pRoot->GetAt("VALVE", pValve));
    EXPECT_EQ(host.Dump(), "Acme\n  Pumps\n    Pump P-20\n  Drives\n    Drive D-7\nBorel\n  Valves\n");
    // A rebuild drops the empty folders, and with them Borel, which then has no node left.
    pLink->OnUserActive();
    EXPECT_EQ(host.Dump(), "Acme\n  Pumps\n    Pump P-20\n  Drives\n    Drive D-7\n");
}

TEST_F(LinkWindowTest, DisplayOptionsAndListing)
{
    // The DisplayOption description gives the display options a COLUMNS group, which
    // LoadDisplayOptions is expected to read.
    WriteDescription("DisplayOption", "<Group Key=\"COLUMNS\"/>");
    WriteDescription("Conf", "");
    CTreeHost host;
    Open(GetUserConfigLink(), host, TRUE, "Conf");
    EXPECT_TRUE(GetUserConfigLink()->LoadDisplayOptions());
    ASSERT_NE(GetDisplayOptions(), nullptr);
    CAppParam* pColumns = nullptr;
    EXPECT_TRUE(GetDisplayOptions()->GetAt("COLUMNS", pColumns));

    // A root whose profile names no listing rule writes nothing, not even to a missing file.
    EXPECT_NO_THROW(GetUserConfigLink()->WriteListing(nullptr));
}

TEST_F(LinkWindowTest, ADescriptionAskingForItsRootShowsItAboveTheNodes)
{
    // SYS_SHOW_ROOT set to 1 in the SYS_CONFIG resources makes the root a visible item named
    // "Network", above its two nodes.
    WriteFile(Folder("xml") + "/Net.xml",
              "<?xml version=\"1.0\"?>\n<Description>\n<Resources Profile=\"SYS_CONFIG\"><Param Type=\"Numeric\" "
              "Key=\"SYS_SHOW_ROOT\" Name=\"Show Root\" Value=\"1\"><Property Name=\"Type\" Value=\"UI4\"/></Param>"
              "</Resources>\n<Group Key=\"SYS_ROOT\" Name=\"Network\" Alias=\"ROOT\"><Group Key=\"DEV_1\" "
              "Name=\"First\"/><Group Key=\"DEV_2\" Name=\"Second\"/></Group>\n</Description>\n");
    CTreeHost host;
    CBaseLnkConfig* pLink = GetNetConfigLink();
    Open(pLink, host, FALSE, "Net");
    pLink->OnUserActive();
    EXPECT_EQ(host.Dump(), "Network\n  First\n  Second\n");
    CAppCtrlTreeViewNode* pNode = pLink->GetTreeNode();
    const HTREEITEM hRoot = host.Tree().GetRootItem();
    // The root item is found by its key in any case, maps back to the configuration root and is
    // the selected item.
    EXPECT_EQ(pNode->FindItem("sys_root"), hRoot);
    EXPECT_EQ(pNode->GetParam(hRoot), pLink->GetConfigRoot());
    EXPECT_EQ(host.Tree().GetSelectedItem(), hRoot);
    // Emptied, the root key stands for the control's top again.
    pNode->DeleteAllItems();
    // With no items, "SYS_ROOT" is expected to map to TVI_ROOT, the top of the control.
    EXPECT_EQ(pNode->FindItem("SYS_ROOT"), TVI_ROOT);
}

TEST_F(LinkWindowTest, AControlThatTheHostDestroysIsForgotten)
{
    WriteDescription("Conf", "<Group Key=\"DEV_1\" Name=\"First\"/>");
    CTreeHost host; // its dialog template
    CBaseLnkConfig* pLink = GetNetConfigLink();
    // A tree of the program's that goes without telling the window, as the program's views do.
    auto pDialog = std::make_unique<CDialog>();
    ASSERT_TRUE(pDialog->Create(9870));
    auto pTree = std::make_unique<CTreeCtrl>();
    // Dialog 9870 and its control 100 come from the template the host above made sure was loaded.
    ASSERT_TRUE(pTree->SubclassDlgItem(100, pDialog.get()));
    pLink->SetXmlFile("Conf");
    pLink->GetTreeNode()->Init(pTree.get(), FALSE, "SYS_ROOT");
    pLink->OnUserInit();
    pLink->OnUserActive();
    ASSERT_EQ(pTree->GetCount(), 1u);
    // The dialog and tree are destroyed without OnUserExit or a new Init, yet the window's tree
    // node is expected to report no control afterwards.
    pDialog->DestroyWindow();
    pDialog.reset();
    pTree.reset();
    EXPECT_EQ(pLink->GetTreeNode()->GetTreeCtrl(), nullptr);
    // Emptying the window again does not reach for the control that is gone.
    pLink->Reset();
    // The window is expected to end with no mapped items after Reset.
    EXPECT_EQ(pLink->GetTreeNode()->GetMappedCount(), 0);
}
