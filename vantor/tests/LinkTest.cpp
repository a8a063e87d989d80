// The link base: its cycle over a dialog view, its rules, help and exchange
// registration.
#include "LinkFixture.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppToolsLnk.h"

#include "platform/Resource.h"

#include <filesystem>
#include <fstream>

namespace {

// An exchange object that counts its calls.
class CCountingExch : public CAppToolsLnk::RuleExchData
{
public:
    // Both counters are owned by the caller and may be shared by several exchange objects, so a
    // test sums the calls over every rule of a view; the ints must outlive the object.
    explicit CCountingExch(int* pToCtrl, int* pToParam, CAppParam** ppBound = nullptr)
        : m_pToCtrl(pToCtrl), m_pToParam(pToParam), m_ppBound(ppBound)
    {
    }
    // The comma operator bumps the shared counter and then returns 1, so both directions always
    // report success.
    int ParamToCtrl() override { return ++*m_pToCtrl, 1; }
    int CtrlToParam() override { return ++*m_pToParam, 1; }
    // SetParam receives whatever the link bound the rule to; with no slot given, the binding is
    // not recorded.
    void SetParam(CAppParam* pParam) override
    {
        if (m_ppBound != nullptr)
            *m_ppBound = pParam;
    }

private:
    int* m_pToCtrl;
    int* m_pToParam;
    CAppParam** m_ppBound;
};

// A link over a dialog whose hooks are scripted.
class CScriptLink : public CAppLnkWnd
{
public:
    // The hook runs after the base activation, and tests use it to call OnChange while the link is
    // filling its controls, or to throw.
    std::function<void()> m_onActive;
    std::vector<UINT> m_changes;
    std::vector<int> m_ended;
    std::vector<BOOL> m_help;
    int m_nExits = 0;

    void AddDialogView(CWnd* pDialog) { _AddView(pDialog); }
    void OnUserActive() override
    {
        // The base runs first, so a throwing hook fails only after the base activation work is
        // done.
        CAppLnkWnd::OnUserActive();
        if (m_onActive)
            m_onActive();
    }
    // Each id that reaches the hook is recorded and accepted, so an empty vector proves the link
    // kept a change away from OnUserChange.
    BOOL OnUserChange(UINT nID) override
    {
        m_changes.push_back(nID);
        return TRUE;
    }
    BOOL OnUserExit() override
    {
        ++m_nExits;
        return TRUE;
    }
    // EndDialog and EnableHelp only record their arguments, so the link's closing result and help
    // state can be read without a real modal dialog.
    void EndDialog(int nResult) override { m_ended.push_back(nResult); }
    void EnableHelp(BOOL bEnable) override { m_help.push_back(bEnable); }
};

// Counts the activation messages a control receives.
class CBracketCombo : public CAppCtrlCombo
{
public:
    int m_nBegin = 0;
    int m_nEnd = 0;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == wmCtrlBeginActivate)
            ++m_nBegin;
        if (message == wmCtrlEndActivate)
            ++m_nEnd;
        // Every message still goes to the base, so the combo behaves as one; the counters only
        // observe.
        return CAppCtrlCombo::OnWndMsg(message, wParam, lParam, pResult);
    }
};

// Each test gets dialog 9962 built from the fixture's JSON template, and a link wired to the
// resources, the "CAppLnkWnd" profile and the group GROUP (Ports) with the dialog as its only
// view.
class LinkTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        ASSERT_TRUE(m_dlg.Create(9962));
        m_group.SetKey("GROUP");
        m_group.SetName("Ports");
        m_link.SetResources(&m_res);
        m_link.SetProfile(Profile("CAppLnkWnd"));
        m_link.SetUserParam(&m_group);
        m_link.AddDialogView(&m_dlg);
    }
    void TearDown() override
    {
        // The window is destroyed before LinkFixture::TearDown removes templates 9961 and 9962.
        m_dlg.DestroyWindow();
        LinkFixture::TearDown();
    }

    CDialog m_dlg;
    CAppParamGroup m_group;
    CScriptLink m_link;
};

TEST_F(LinkTest, ChangesReportedWhileFillingAreAcceptedWithoutTheHook)
{
    auto* pCombo = m_link.AddCtrl(103, new CBracketCombo);
    BOOL bDuring = FALSE;
    // OnChange is called from inside activation; it returns TRUE while m_changes stays empty, so
    // changes raised during filling are accepted without reaching the hook.
    m_link.m_onActive = [&] { bDuring = m_link.OnChange(103); };
    m_link.OnActive();
    EXPECT_TRUE(bDuring);
    EXPECT_TRUE(m_link.m_changes.empty());
    // One activation sends the combo exactly one begin and one end message.
    EXPECT_EQ(1, pCombo->m_nBegin);
    EXPECT_EQ(1, pCombo->m_nEnd);
    EXPECT_FALSE(m_link.IsFlagsEnable(CAppLnkWnd::EN_FLAG_ACTIVATE));
    // Once activation is over, the same id does reach OnUserChange.
    EXPECT_TRUE(m_link.OnChange(103));
    EXPECT_EQ(std::vector<UINT>{103}, m_link.m_changes);
}

TEST_F(LinkTest, AFailedActivationReleasesTheControlsThenEndsWithCancel)
{
    auto* pCombo = m_link.AddCtrl(103, new CBracketCombo);
    // The throwing hook makes OnActive end the dialog once with 2 (IDCANCEL); the combo still gets
    // its end message and the activate flag is cleared.
    m_link.m_onActive = [] { throw CAppException(__FILE__, __LINE__, "no"); };
    m_link.OnActive();
    EXPECT_EQ(std::vector<int>{2}, m_link.m_ended);
    EXPECT_FALSE(m_link.IsFlagsEnable(CAppLnkWnd::EN_FLAG_ACTIVATE));
    EXPECT_EQ(1, pCombo->m_nEnd);
    // Changes reach the link again.
    EXPECT_TRUE(m_link.OnChange(103));
    EXPECT_EQ(1u, m_link.m_changes.size());
}

TEST_F(LinkTest, ExchangeRunsInOrderAndAReadOnlyLinkWritesNothingBack)
{
    int nToCtrl = 0;
    int nToParam = 0;
    // An empty key binds the rule to the group itself, so both rules count: OnActive runs
    // ParamToCtrl twice, and OnExit runs CtrlToParam twice and then OnUserExit once.
    m_link.AddRule(new CCountingExch(&nToCtrl, &nToParam), &m_group, "");
    m_link.AddRule(new CCountingExch(&nToCtrl, &nToParam), &m_group, "");
    m_link.OnActive();
    EXPECT_EQ(2, nToCtrl);
    EXPECT_TRUE(m_link.OnExit());
    EXPECT_EQ(2, nToParam);
    EXPECT_EQ(1, m_link.m_nExits);

    // With EN_FLAG_READONLY set, OnExit still calls OnUserExit (exits go to 2), but no CtrlToParam
    // runs, so nToParam stays at 2.
    m_link.ModifyFlags(0, CAppLnkWnd::EN_FLAG_READONLY);
    EXPECT_TRUE(m_link.OnExit());
    EXPECT_EQ(2, nToParam);
    EXPECT_EQ(2, m_link.m_nExits);
}

TEST_F(LinkTest, AddRuleBindsTheMemberOrReportsAMissingKey)
{
    CRecordingOutput output;
    auto* pPort = AddNumeric(m_group, "PORT", 0, 65535, 44818);
    int nToCtrl = 0;
    int nToParam = 0;
    CAppParam* pBound = nullptr;
    // "PORT" binds the member of that key, "" binds the group, and "MISSING" binds nothing. It
    // writes one message naming the group's key and name and is not added, which leaves two
    // exchange entries in the view.
    m_link.AddRule(new CCountingExch(&nToCtrl, &nToParam, &pBound), &m_group, "PORT");
    EXPECT_EQ(pPort, pBound);
    m_link.AddRule(new CCountingExch(&nToCtrl, &nToParam, &pBound), &m_group, "");
    EXPECT_EQ(&m_group, pBound);
    pBound = nullptr;
    m_link.AddRule(new CCountingExch(&nToCtrl, &nToParam, &pBound), &m_group, "MISSING");
    EXPECT_EQ(nullptr, pBound);
    ASSERT_EQ(1u, output.m_messages.size());
    EXPECT_NE(std::string::npos, output.m_messages[0].first.find("Param MISSING not found in group GROUP (Ports)."));
    EXPECT_EQ(2u, m_link.GetActiveView()->GetExchDataCount());
    // A numeric parameter passed as the group, with a key, throws instead of binding.
    EXPECT_EQ("Exception >Bad pointer", ThrownText([&] { m_link.AddRule(new CCountingExch(&nToCtrl, &nToParam), pPort, "X"); }));
}

TEST_F(LinkTest, StaticsShowTheDescriptionOfAParameter)
{
    m_group.SetHelp("The ports of the module.");
    // After OnInit, SetDescription writes the parameter's help into 13515 and its name into 13516;
    // a null parameter empties the description.
    ASSERT_TRUE(m_link.OnInit());
    m_link.SetDescription(&m_group);
    EXPECT_EQ("The ports of the module.", std::string(m_dlg.GetDlgItem(13515)->GetWindowText().GetString()));
    EXPECT_EQ("Ports", std::string(m_dlg.GetDlgItem(13516)->GetWindowText().GetString()));
    m_link.SetDescription(nullptr);
    EXPECT_EQ("", std::string(m_dlg.GetDlgItem(13515)->GetWindowText().GetString()));
}

TEST_F(LinkTest, RulesComeFromTheLinkProfileElseTheClassProfileAndStayWhenNoneIsFound)
{
    // Neither constant is on the link's own "CAppLnkWnd" profile, so the rules are found on the
    // user parameter's class profile. The names omit the "Rule " prefix of the registered names.
    AddConst("CAppParamGroup", "SYS_INIT", "Test Init");
    AddConst("CAppParamGroup", "SYS_VALID", "Test Check");
    ASSERT_TRUE(m_link.OnInit());
    ASSERT_NE(nullptr, m_link.GetInitRule());
    // OnInit creates the init rule and calls InitializePage once; the check rule is bound to the
    // group and to this link.
    EXPECT_EQ(1, CTestInitRule::s_nInit);
    CAppRuleCheckParam* pCheck = m_link.GetCheckRule();
    ASSERT_NE(nullptr, pCheck);
    EXPECT_EQ(&m_group, pCheck->GetParam());
    EXPECT_EQ(&m_link, pCheck->GetLink());
    m_link.OnActive();
    EXPECT_EQ(1, CTestInitRule::s_nActive);

    // Neither profile names a check any more: the held one stays.
    Profile("CAppParamGroup")->RemoveParam("SYS_VALID");
    // With SYS_VALID gone from both profiles, InitRules leaves the held check rule in place: the
    // pointer is unchanged.
    m_link.InitRules();
    EXPECT_EQ(pCheck, m_link.GetCheckRule());
}

TEST_F(LinkTest, AParameterWithoutProfileCountsAsNone)
{
    // An alias that names no profile makes the parameter editable and leaves the link with no init
    // rule.
    CAppParam loose;
    loose.SetAlias("NO SUCH PROFILE");
    CScriptLink link;
    link.SetResources(&m_res);
    link.SetUserParam(&loose);
    EXPECT_TRUE(link.IsEditable(&loose));
    link.InitRules();
    EXPECT_EQ(nullptr, link.GetInitRule());
}

TEST_F(LinkTest, ARefusingEditRuleOpensNoSheet)
{
    int nSheets = 0;
    // Only the first of the three sheet handlers is set: it counts its calls and returns 1.
    // TearDown clears the handlers again.
    CAppResources::SetSheetHandlers({[&](CAppResources*, CAppParam*, CAppSheet*) { return ++nSheets, 1u; }, {}, {}});
    auto* pPort = AddNumeric(m_group, "PORT", 0, 65535, 1);
    EXPECT_EQ(1u, m_link.OnProperties(pPort, nullptr));
    EXPECT_EQ(1, nSheets);
    // Once the numeric class profile names the refusing edit rule, IsEditable is FALSE and
    // OnProperties returns 2 without calling the sheet handler.
    AddConst("CAppParamNumeric", "SYS_EDIT_RULE", "Test No Edit");
    EXPECT_FALSE(m_link.IsEditable(pPort));
    EXPECT_EQ(2u, m_link.OnProperties(pPort, nullptr));
    EXPECT_EQ(1, nSheets);
}

TEST_F(LinkTest, HelpNeedsAnEntryAndOpensOnlyAFileOfTheHelpFolder)
{
    CScriptedShell shell;
    // With no SYS_HELP_CHM entry, activation disables help, and a click returns FALSE without a
    // message box.
    m_link.OnActive();
    EXPECT_EQ(std::vector<BOOL>{FALSE}, m_link.m_help);
    EXPECT_FALSE(m_link.OnClickHelp(TRUE));
    EXPECT_TRUE(shell.m_boxes.empty());

    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tarvic-link-help";
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "module.html") << "help";
    // The trailing slash is part of the help path; the entry's name "module" gives module.html,
    // and its value "42" becomes the anchor "#42".
    m_res.SetHelpPath((dir.string() + "/").c_str());
    auto* pEntry = AddConst(m_link.GetProfile(), "SYS_HELP_CHM", "module");
    pEntry->SetValue(CString("42"));
    m_link.OnActive();
    EXPECT_EQ(TRUE, m_link.m_help.back());
    EXPECT_TRUE(m_link.OnClickHelp(TRUE));
    ASSERT_EQ(1u, shell.m_opened.size());
    EXPECT_EQ((dir / "module.html").string() + "#42", shell.m_opened[0]);

    // In French the French edition, when the folder has one.
    SetResourceLanguage(LANGUAGE_FRENCH);
    // In French the first click, made before module_fr.html exists, opens the English file; the
    // second opens the French one.
    m_link.OnClickHelp(TRUE);
    std::ofstream(dir / "module_fr.html") << "aide";
    m_link.OnClickHelp(TRUE);
    SetResourceLanguage(LANGUAGE_ENGLISH);
    ASSERT_EQ(3u, shell.m_opened.size());
    EXPECT_EQ((dir / "module.html").string() + "#42", shell.m_opened[1]);
    EXPECT_EQ((dir / "module_fr.html").string() + "#42", shell.m_opened[2]);
    // The two French opens are dropped, so the count check below sees only the opens that follow.
    shell.m_opened.resize(1);

    // A missing file, and names that would leave the folder.
    pEntry->SetName("absent");
    // None of the three names opens anything. The missing file is reported with its full path,
    // while the two names that would leave the folder are reported as written.
    m_link.OnClickHelp(TRUE);
    pEntry->SetName("../module");
    m_link.OnClickHelp(TRUE);
    pEntry->SetName("sub\\module");
    m_link.OnClickHelp(TRUE);
    EXPECT_EQ(1u, shell.m_opened.size());
    EXPECT_EQ((std::vector<std::string>{"Impossible to open " + (dir / "absent.html").string() + ".",
                                        "Impossible to open ../module.", "Impossible to open sub\\module."}),
              shell.m_boxes);
    std::filesystem::remove_all(dir);
}

TEST_F(LinkTest, ViewsRefuseNullsAndOwnWhatTheyHold)
{
    // A view refuses a null dialog, a null exchange object and a null child; the exchange objects
    // keep the order in which they were added.
    EXPECT_EQ("Exception >Bad pointer", ThrownText([] { CAppToolsLnk::View view(nullptr); }));
    CAppToolsLnk::View view(&m_dlg);
    EXPECT_EQ("Exception >Bad pointer", ThrownText([&] { view.AddExchData(nullptr); }));
    EXPECT_EQ("Exception >Bad pointer", ThrownText([&] { view.AddCtrlChild(nullptr); }));
    auto* pFirst = new CAppToolsLnk::RuleExchData;
    auto* pSecond = new CAppToolsLnk::RuleExchData;
    // No delete follows: the two objects are left to the view.
    view.AddExchData(pFirst);
    view.AddExchData(pSecond);
    EXPECT_EQ(pFirst, view.GetExchDataAt(0));
    EXPECT_EQ(pSecond, view.GetExchDataAt(1));
    // Asking for control 103 as a list when it was added as a combo throws the mismatch message;
    // an id never added throws "Bad pointer".
    EXPECT_EQ("Exception >GetCtrl Given ptr not corresponding with Ctrl or not add with AddCtrl", ThrownText([&] {
                  m_link.AddCtrl(103, new CAppCtrlCombo);
                  CAppCtrlList* pList = nullptr;
                  m_link.GetCtrl(103, pList);
              }));
    EXPECT_EQ("Exception >Bad pointer", ThrownText([&] {
                  CAppCtrlCombo* pCombo = nullptr;
                  m_link.GetCtrl(999, pCombo);
              }));
}

} // namespace
