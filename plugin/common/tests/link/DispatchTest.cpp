// Tree commands reach the rules that the profiles name; the properties
// command runs the sheets with Previous and Next (sheets scripted).
#include "LinkTestSupport.h"

#include "common/BaseCommandRules.h"
#include "common/BaseRules.h"
#include "common/LinkSeams.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// Calls made by the add rule and the node-management hooks, in order; SetUp clears it.
std::vector<std::string> g_calls;
// Value BeforeProperties returns; FALSE makes the properties command show no sheet.
BOOL g_bBefore = TRUE;
// Value SortAfterProperties returns; the sort test switches it off and on.
BOOL g_bSortAfter = TRUE;
} // namespace

// Records the add command and writes a filter no longer than the buffer.
class CTestAdd : public CBaseRuleCommandAdd
{
    DECLARE_DYNCREATE(CTestAdd)
public:
    // Logs whether it was asked or executed, and returns TRUE in both modes, so add reports as
    // available even with no selection.
    BOOL Execute(CBaseLnkConfig*) override
    {
        g_calls.push_back(IsExecuteMode() ? "add executed" : "add asked");
        return TRUE;
    }
    char* GetFileFilter(char* pszBuffer, size_t nSize) override
    {
        const char kFilter[] = "EDS Files (*.eds)|*.eds||";
        // Copies at most nSize - 1 characters and always terminates. For nSize 8, the buffer gets
        // "EDS Fil" and its terminator at index 7, and index 8 is left untouched.
        const size_t n = std::min(nSize - 1, sizeof(kFilter) - 1);
        std::memcpy(pszBuffer, kFilter, n);
        pszBuffer[n] = '\0';
        return pszBuffer;
    }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestAdd, CBaseRuleCommandAdd)
IMPLEMENT_REGISTER_CLASS(CTestAdd, "Rule TestAdd")
void CTestAdd::_ResourcesInit(CAppResources*) {}

// Records the hooks around a sheet.
class CTestManage : public CBaseRuleNodeManagement
{
    DECLARE_DYNCREATE(CTestManage)
public:
    // The hooks log their node's key, or "null" through Key, so the cancel and OK tests can assert
    // the exact call order.
    void UpdateNode(CAppParamGroup* p) override { g_calls.push_back("UpdateNode " + Key(p)); }
    BOOL SortAfterProperties() override { return g_bSortAfter; }
    void UpdateItem(HTREEITEM h) override { g_calls.push_back(h != nullptr ? "UpdateItem item" : "UpdateItem none"); }
    void AfterProperties(CAppParamGroup* p, int n) override
    {
        g_calls.push_back("AfterProperties " + Key(p) + " " + std::to_string(n));
    }
    BOOL BeforeProperties(CAppParamGroup* p) override
    {
        g_calls.push_back("BeforeProperties " + Key(p));
        return g_bBefore;
    }
    static std::string Key(CAppParamGroup* p) { return p != nullptr ? p->GetKey().GetString() : "null"; }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestManage, CBaseRuleNodeManagement)
IMPLEMENT_REGISTER_CLASS(CTestManage, "Rule TestManage")
void CTestManage::_ResourcesInit(CAppResources*) {}

class DispatchTest : public CLinkTest
{
protected:
    void SetUp() override
    {
        CLinkTest::SetUp();
        g_calls.clear();
        g_bBefore = TRUE;
        g_bSortAfter = TRUE;
        // ROOT gets the add rule and a two-entry SYS_SORT_NAME list, and DEVICE gets the
        // node-management rule.
        SetResourcesFiller([](CAppResources* p) {
            CAppParamGroup* pRoot = ProfileOf(p, "ROOT");
            AddEntry(pRoot, "SYS_CMD_ADD", "TestAdd");
            AddList(pRoot, "SYS_SORT_NAME", {"One", "Two"});
            AddEntry(ProfileOf(p, "DEVICE"), "SYS_NODEMANAGEMENT", "TestManage");
            ProfileOf(p, "BUS");
        });
        CAppResources::ST_SHEET_HANDLERS handlers;
        // Records each visited key, then takes and removes the next scripted result, or returns 1
        // when none is left. In these tests 501 moves on to the next sibling, 2 cancels and 1
        // closes with OK.
        handlers.onProperties = [this](CAppResources*, CAppParam* pParam, CAppSheet*) -> UINT {
            m_visited.emplace_back(pParam->GetKey().GetString());
            const UINT nResult = m_results.empty() ? 1 : m_results.front();
            if (!m_results.empty())
                m_results.erase(m_results.begin());
            return nResult;
        };
        // Only parameters with the DEVICE alias have a sheet, so the bus never shows one.
        handlers.isProperties = [](CAppResources*, CAppParam* pParam, CAppParamGroup*) -> BOOL {
            return pParam != nullptr && pParam->GetAlias() == "DEVICE";
        };
        CAppResources::SetSheetHandlers(handlers);
    }
    // A bus with devices under it, in the given order.
    void Build(CBaseLnkConfig* pLink, BOOL bCallback, std::initializer_list<const char*> devices)
    {
        WriteDescription("Conf", "");
        Open(pLink, m_host, bCallback, "Conf");
        CAppParamGroup* pRoot = pLink->GetConfigRoot();
        auto* pBus = pRoot->SetAt("BUS", new CAppParamGroup("Bus"));
        pBus->SetAlias("BUS");
        for (const char* psz : devices) {
            auto* pDevice = pRoot->SetAt(psz, new CAppParamGroup(psz, "BUS"));
            pDevice->SetAlias("DEVICE");
        }
        // The link is activated after the nodes exist, so its tree is built from the full content.
        pLink->OnUserActive();
    }
    HTREEITEM Item(CBaseLnkConfig* pLink, const char* pszKey) { return pLink->GetTreeNode()->FindItem(CString(pszKey)); }

    CTreeHost m_host;
    std::vector<UINT> m_results;
    std::vector<std::string> m_visited;
};

TEST_F(DispatchTest, CommandsOfTheSelectedNodeNeedASelection)
{
    Build(GetUserConfigLink(), TRUE, {"A"});
    m_host.Tree().SelectItem(nullptr);
    for (UINT nMode : {0u, 1u}) {
        SetExecuteMode(nMode);
        // Copy acts on the selected node, so with nothing selected it is refused in both modes;
        // 20007 has no key in GetCommandKey and is refused too.
        EXPECT_FALSE(GetUserConfigLink()->OnUserChange(ID_CMD_COPY)) << nMode;
        // Add is the root's: it needs no selection.
        EXPECT_TRUE(GetUserConfigLink()->OnUserChange(ID_CMD_ADD)) << nMode;
        EXPECT_FALSE(GetUserConfigLink()->OnUserChange(20007)) << "no rule key";
    }
    EXPECT_EQ(g_calls, (std::vector<std::string>{"add asked", "add executed"}));
    // Only the executing pass records the command, so the current command ends as 20007.
    EXPECT_EQ(GetCurrentCommand(), 20007u) << "recorded in execute mode";
}

TEST_F(DispatchTest, SortCommandAnswersTheOptionsInBothModes)
{
    Build(GetEquipListLink(), FALSE, {"A"});
    SetCurrentCommand(20005);
    SetExecuteMode(0);
    // When only asking, the current command stays 20005; when executing, it becomes the sort
    // command.
    EXPECT_TRUE(GetEquipListLink()->OnUserChange(ID_CMD_SORT_OPTIONS));
    EXPECT_EQ(GetCurrentCommand(), 20005u);
    SetExecuteMode(1);
    EXPECT_TRUE(GetEquipListLink()->OnUserChange(ID_CMD_SORT_OPTIONS));
    EXPECT_EQ(GetCurrentCommand(), ID_CMD_SORT_OPTIONS);
}

TEST_F(DispatchTest, NextVisitsTheSiblings)
{
    int nCapacity = 0;
    // The first seam must be called only with mode 0. Across both the asking and the executing
    // properties command, it is called exactly once.
    SetLinkSeams({[&](int nMode) {
                      EXPECT_EQ(nMode, 0);
                      ++nCapacity;
                      return 1;
                  },
                  nullptr});
    Build(GetUserConfigLink(), TRUE, {"A", "B", "C"});
    m_host.Tree().SelectItem(Item(GetUserConfigLink(), "A"));
    SetExecuteMode(0);
    EXPECT_TRUE(GetUserConfigLink()->OnUserChange(ID_CMD_PROPERTIES));
    SetExecuteMode(1);
    // Two results of 501 and then 1 walk from A to B to C and close there, leaving C selected.
    m_results = {501, 501, 1};
    EXPECT_TRUE(GetUserConfigLink()->OnUserChange(ID_CMD_PROPERTIES));
    EXPECT_EQ(m_visited, (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(nCapacity, 1);
    EXPECT_EQ(m_host.Tree().GetSelectedItem(), Item(GetUserConfigLink(), "C"));
    EXPECT_TRUE(IsModified()) << "the extended data was written";
}

TEST_F(DispatchTest, CancelUpdatesTheNodeAndDoesNotSort)
{
    Build(GetUserConfigLink(), TRUE, {"ZETA", "ALPHA"});
    m_host.Tree().SelectItem(Item(GetUserConfigLink(), "ZETA"));
    m_results = {2};
    GetUserConfigLink()->OnUserChange(ID_CMD_PROPERTIES);
    // A cancel still runs UpdateNode and UpdateItem between the before and after hooks, and
    // AfterProperties receives the result 2.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"BeforeProperties ZETA", "UpdateNode ZETA", "UpdateItem item",
                                                 "AfterProperties ZETA 2"}));
    EXPECT_EQ(m_host.Dump(), "Bus\n  ZETA\n  ALPHA\n");
    EXPECT_FALSE(IsModified());
}

TEST_F(DispatchTest, OkSortsTheSiblingsWhenTheRuleAsks)
{
    Build(GetUserConfigLink(), TRUE, {"ZETA", "ALPHA"});
    m_host.Tree().SelectItem(Item(GetUserConfigLink(), "ZETA"));
    g_bSortAfter = FALSE;
    m_results = {1};
    GetUserConfigLink()->OnUserChange(ID_CMD_PROPERTIES);
    // With sorting refused, OK leaves ZETA before ALPHA, and UpdateItem is the last call.
    EXPECT_EQ(m_host.Dump(), "Bus\n  ZETA\n  ALPHA\n");
    EXPECT_EQ(g_calls.back(), "UpdateItem item");

    g_bSortAfter = TRUE;
    g_calls.clear();
    m_results = {1};
    GetUserConfigLink()->OnUserChange(ID_CMD_PROPERTIES);
    EXPECT_EQ(m_host.Dump(), "Bus\n  ALPHA\n  ZETA\n");
    // When the rule asks to sort, the siblings are reordered and only the before and after hooks
    // are logged.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"BeforeProperties ZETA", "AfterProperties ZETA 1"}));
    // Rebuilds and sorts of callback items: every text asked was answered.
    GetUserConfigLink()->OnUserActive();
    m_host.Tree().Expand(m_host.Tree().GetRootItem(), TVE_EXPAND);
    m_host.Shot("channel-tree");
    // After the rebuild and expansion, the tree must have requested item texts at least once, and
    // none of those requests may have failed.
    EXPECT_GT(m_host.Tree().m_nDispInfo, 0);
    EXPECT_EQ(m_host.Tree().m_nFailures, 0);
}

TEST_F(DispatchTest, ARefusingRuleShowsNoSheet)
{
    Build(GetUserConfigLink(), TRUE, {"A"});
    m_host.Tree().SelectItem(Item(GetUserConfigLink(), "A"));
    g_bBefore = FALSE;
    GetUserConfigLink()->OnUserChange(ID_CMD_PROPERTIES);
    EXPECT_TRUE(m_visited.empty());
}

TEST_F(DispatchTest, TheLibraryWindowWritesNoExtendedData)
{
    Build(GetEquipListLink(), FALSE, {"A", "B"});
    // The library link is read-only here; its sheets can still step from A to B, but nothing is
    // marked modified.
    GetEquipListLink()->ModifyFlags(0, CAppLnkWnd::EN_FLAG_READONLY);
    m_host.Tree().SelectItem(Item(GetEquipListLink(), "A"));
    m_results = {501, 1};
    GetEquipListLink()->OnUserChange(ID_CMD_PROPERTIES);
    EXPECT_EQ(m_visited, (std::vector<std::string>{"A", "B"}));
    EXPECT_FALSE(IsModified());
}

TEST_F(DispatchTest, FileFilterStaysInsideTheCallersBuffer)
{
    Build(GetEquipListLink(), FALSE, {});
    char szBuffer[16];
    std::memset(szBuffer, '#', sizeof(szBuffer));
    // The rule is asked for the filter through the link, with a size of 8 inside a 16-byte buffer
    // filled with '#', so any write past the limit would show.
    GetEquipListLink()->GetFileFilter(szBuffer, 8);
    EXPECT_STREQ(szBuffer, "EDS Fil");
    EXPECT_EQ(szBuffer[8], '#');
    char szWhole[64];
    GetEquipListLink()->GetFileFilter(szWhole, sizeof(szWhole));
    EXPECT_STREQ(szWhole, "EDS Files (*.eds)|*.eds||");
}
