// Pages, the sheet, the sheet link and the group list link, run as modal
// sheets on the offscreen platform.
#include "LinkFixture.h"

#include "vantor/AppCtrlList.h"
#include "vantor/AppLnkParamList.h"
#include "vantor/AppLnkSheet.h"
#include "vantor/AppPage.h"
#include "vantor/AppParamEnumSingle.h"

#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QImage>
#include <QTemporaryDir>

#include <memory>

namespace {

// A sheet link over the test page whose hooks are scripted.
class CPageLink : public CAppLnkSheet
{
public:
    // m_onActive runs after the base activation, and m_onExit decides whether the page may be
    // left; when it is unset, leaving is allowed.
    std::function<void()> m_onActive;
    std::function<BOOL()> m_onExit;
    // These counters show how often the sheet called each hook.
    int m_nInits = 0;
    int m_nExits = 0;
    int m_nCancels = 0;
    CString m_strTip;
    // Records every control id that a tip was asked for, in the order of the requests.
    std::vector<UINT> m_tipIds;

    BOOL OnUserInit() override
    {
        ++m_nInits;
        // Counts the call, then defers to the base so the page is still set up.
        return CAppLnkSheet::OnUserInit();
    }
    void OnUserActive() override
    {
        // The base activation runs first, so a throwing m_onActive fires after the page is ready.
        CAppLnkSheet::OnUserActive();
        if (m_onActive)
            m_onActive();
    }
    BOOL OnUserExit() override
    {
        ++m_nExits;
        return m_onExit ? m_onExit() : TRUE;
    }
    // Cancel is only counted; the base handler is not called.
    void OnCancel() override { ++m_nCancels; }
    CString OnUserToolTips(UINT nID) override
    {
        m_tipIds.push_back(nID);
        return m_strTip;
    }
    // Exposes the protected index of the active page.
    UINT ActiveIndex() { return GetActiveIndex(); }
};

std::string Text(CWnd* pWnd)
{
    // A missing window gives "(none)", so a comparison fails readably instead of dereferencing
    // null.
    return pWnd != nullptr ? std::string(pWnd->GetWindowText().GetString()) : "(none)";
}

class SheetTest : public LinkFixture
{
protected:
    void SetUp() override
    {
        LinkFixture::SetUp();
        m_group.SetKey("GROUP");
        m_group.SetName("Ports");
    }
    // What the properties machinery does for each link of a sheet.
    template <class T>
    T* MakeLink(CAppSheet& sheet, CAppParamGroup* pProfile, CAppParam* pParam = nullptr)
    {
        // Each link takes the next index and is kept in m_links for as long as its sheet may call
        // it; tests that loop clear m_links once each sheet is gone.
        auto pLink = std::make_unique<T>();
        pLink->SetLinkIndex(static_cast<UINT>(m_links.size()));
        // Without an explicit parameter, links edit m_group.
        pLink->SetUserParam(pParam != nullptr ? pParam : &m_group);
        pLink->SetProfile(pProfile);
        pLink->SetResources(&m_res);
        pLink->SetSheet(&sheet);
        T* p = pLink.get();
        m_links.push_back(std::move(pLink));
        return p;
    }
    CAppParamGroup* LinkProfile(const char* pszKey)
    {
        // Link profiles are groups inside the CAppLnkSheet class profile; one is created on first
        // use of a key and reused after that.
        CAppParamGroup* pProfile = Profile("CAppLnkSheet");
        CAppParamGroup* pEntry = nullptr;
        if (!pProfile->GetAt(pszKey, pEntry))
            pEntry = pProfile->SetAt(pszKey, new CAppParamGroup(pszKey));
        return pEntry;
    }

    CAppParamGroup m_group;
    std::vector<std::unique_ptr<CAppLnkWnd>> m_links;
};

TEST_F(SheetTest, PagesTakeTheirTitlesFromTheProfileAndReportTheirIndex)
{
    CAppSheet sheet;
    CAppParamGroup* pProfile = LinkProfile("TWO_PAGES");
    pProfile->SetAt("SYS_PAGE_1", new CAppParamGroup("General"));
    auto* pLink = MakeLink<CPageLink>(sheet, pProfile);
    // AddView returns the new page's index.
    EXPECT_EQ(0u, pLink->AddView(9961, ""));
    EXPECT_EQ(1u, pLink->AddView(9961, "Ignored"));
    CAppParamGroup* pPage1 = nullptr;
    pProfile->GetAt("SYS_PAGE_1", pPage1);
    // Adding a page whose SYS_PAGE_n group exists makes that group the link's profile.
    EXPECT_EQ(pPage1, pLink->GetProfile());
    sheet.SetName("Module");
    const INT_PTR nResult = RunSheet(sheet, [&] {
        CTabCtrl* pTab = sheet.GetTabControl();
        ASSERT_NE(nullptr, pTab);
        // A page title comes from the name of its SYS_PAGE_n group when there is one, so "Ignored"
        // gives way to "General"; page 0 has no such group and an empty title, and shows "Value".
        EXPECT_EQ("Value", std::string(pTab->GetItemText(0).GetString()));
        EXPECT_EQ("General", std::string(pTab->GetItemText(1).GetString()));
        // The tabs stay on one line.
        EXPECT_FALSE(pTab->GetStyle() & TCS_MULTILINE);
        EXPECT_EQ(0u, pLink->ActiveIndex());
        sheet.SetActivePage(1);
        EXPECT_EQ(1u, pLink->ActiveIndex());
        EXPECT_EQ(pLink->GetActiveView()->GetCtrlParent(), sheet.GetAppPage(1));
        SaveShot(sheet, "sheet-two-pages");
        sheet.OnClickOK();
    });
    // OK ends the run with 1; afterwards the sheet still knows the number and name of the page
    // shown at close, while its page count is 0.
    EXPECT_EQ(1, nResult);
    EXPECT_EQ(1u, sheet.GetCurrentPageNumber());
    EXPECT_EQ("General", std::string(sheet.GetCurrentPageName().GetString()));
    EXPECT_EQ(0, sheet.GetPageCount());
}

// A link of another module adds a page of its own template, of an id the library's own windows use too
// (its tree value page): the page is the link's, whichever registered last.
TEST_F(SheetTest, APageOfALinkOfAnotherModuleShowsThatModulesTemplate)
{
    constexpr UINT kSharedId = 13606;
    ST_DLG_TEMPLATE tpl;
    // The page template 9961 is copied under the shared id and registered, so the link's page must
    // come from this copy.
    ASSERT_TRUE(CDialogTemplates::Find(AfxGetThisInstance(), 9961, tpl));
    tpl.nID = kSharedId;
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
    CTemplateSource::RunAll();
    CAppSheet sheet;
    MakeLink<CPageLink>(sheet, LinkProfile("OWN"))->AddView(kSharedId, "Own");
    std::string strCheck;
    RunSheet(sheet, [&] {
        // The control is read inside the run because the page window exists only while the sheet
        // is open.
        strCheck = Text(sheet.GetAppPage(0)->GetDlgItem(106));
        SaveShot(sheet, "sheet-own-template");
        sheet.OnClickCancel();
    });
    // The registration is removed after the run so that it does not reach later tests.
    CDialogTemplates::Remove(AfxGetThisInstance(), kSharedId);
    EXPECT_EQ(strCheck, "&Enabled");
}

TEST_F(SheetTest, PagesThatWaitAreVisitedAtOkUnlessTheProfileSaysNo)
{
    struct ST_CASE
    {
        const char* pszName;
        int nWait; // -1: no entry
        BOOL bRefuse;
        int nInits;
        INT_PTR nResult;
    };
    // In the first case SYS_WAIT_ACTIVE is "0", so the second page is never activated and its init
    // count stays 0. In the second case there is no entry, so OK visits the page once. In the
    // third case the page refuses to be left, the sheet stays on index 1, and the cancel that
    // follows ends the run with 2.
    const ST_CASE cases[] = {
        {"not waited for", 0, FALSE, 0, 1},
        {"waited for by default", -1, FALSE, 1, 1},
        {"refusing keeps the sheet on that page", -1, TRUE, 1, 2},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        CAppSheet sheet;
        CAppParamGroup* pProfile = LinkProfile(c.pszName);
        if (c.nWait >= 0) {
            auto* pPage = pProfile->SetAt("SYS_PAGE_0", new CAppParamGroup("Second"));
            // The value "0" tells the sheet not to visit this page at OK.
            pPage->SetAt("SYS_WAIT_ACTIVE", new CAppParamValue("Wait"))->SetValue(CString("0"));
        }
        auto* pFirst = MakeLink<CPageLink>(sheet, LinkProfile("FIRST"));
        pFirst->AddView(9961, "First");
        auto* pSecond = MakeLink<CPageLink>(sheet, pProfile);
        pSecond->AddView(9961, "Second");
        pSecond->m_onExit = [&] { return !c.bRefuse; };
        const INT_PTR nResult = RunSheet(sheet, [&] {
            // The first page is active at start, so any init of the second link comes from OK
            // visiting it.
            sheet.OnClickOK();
            if (c.bRefuse) {
                EXPECT_TRUE(sheet.m_hWnd->isVisible());
                EXPECT_EQ(1, sheet.GetActiveIndex());
                sheet.OnClickCancel();
            }
        });
        EXPECT_EQ(c.nResult, nResult);
        EXPECT_EQ(c.nInits, pSecond->m_nInits);
        // Only the refusing case cancels, and the cancel reaches the first link's OnCancel once.
        EXPECT_EQ(c.bRefuse ? 1 : 0, pFirst->m_nCancels);
        // Each pass's sheet is destroyed at the end of the loop body, so its links are dropped
        // with it.
        m_links.clear();
    }
}

TEST_F(SheetTest, TipsComeFromTheLinkAndAreCutTo79Characters)
{
    CAppSheet sheet;
    auto* pLink = MakeLink<CPageLink>(sheet, LinkProfile("TIPS"));
    pLink->AddView(9961, "Tips");
    // 100 characters of text are given, so the cut to 79 is visible.
    pLink->m_strTip = CString(std::string(100, 'x').c_str());
    RunSheet(sheet, [&] {
        CAppPage* pPage = sheet.GetAppPage(-1);
        ASSERT_NE(nullptr, pPage);
        TOOLTIPTEXTA a{};
        a.hdr.code = TTN_NEEDTEXTA;
        // With TTF_IDISHWND, idFrom carries the control's window handle, which the page turns back
        // into the control id 13605 before asking the link.
        a.hdr.idFrom = reinterpret_cast<UINT_PTR>(pPage->GetDlgItem(13605)->m_hWnd);
        a.uFlags = TTF_IDISHWND;
        LRESULT lResult = -1;
        EXPECT_TRUE(pPage->OnNotify(0, reinterpret_cast<LPARAM>(&a), &lResult));
        // A tip that is given makes OnNotify return TRUE with lResult set to 0.
        EXPECT_EQ(0, lResult);
        EXPECT_EQ(std::string(79, 'x'), std::string(a.lpszText));
        EXPECT_EQ(std::vector<UINT>{13605}, pLink->m_tipIds);

        TOOLTIPTEXTW w{};
        w.hdr.code = TTN_NEEDTEXTW;
        // The wide request carries the control id directly; its text is converted to UTF-16 and
        // cut the same way.
        w.hdr.idFrom = 103;
        EXPECT_TRUE(pPage->OnNotify(0, reinterpret_cast<LPARAM>(&w), &lResult));
        EXPECT_EQ(std::u16string(79, u'x'), std::u16string(w.lpszText));
        EXPECT_EQ(103u, pLink->m_tipIds.back());

        // With empty tip text OnNotify returns FALSE, and lResult is set to 1.
        pLink->m_strTip.Empty();
        TOOLTIPTEXTA none{};
        none.hdr.code = TTN_NEEDTEXTA;
        EXPECT_FALSE(pPage->OnNotify(0, reinterpret_cast<LPARAM>(&none), &lResult));
        EXPECT_EQ(1, lResult);
        sheet.OnClickOK();
    });
}

TEST_F(SheetTest, ButtonsFollowTheSheetsFlags)
{
    {
        CAppSheet sheet;
        MakeLink<CPageLink>(sheet, LinkProfile("PLAIN"))->AddView(9961, "");
        // By default the title is "Properties", Previous and Next are hidden, Help is shown but
        // disabled, and there is no context-help style.
        EXPECT_EQ(1, RunSheet(sheet, [&] {
            EXPECT_EQ("Properties", Text(&sheet));
            EXPECT_FALSE(sheet.GetDlgItem(CAppSheet::IDC_PREVIOUS)->IsWindowVisible());
            EXPECT_FALSE(sheet.GetDlgItem(CAppSheet::IDC_NEXT)->IsWindowVisible());
            EXPECT_EQ("&OK", Text(sheet.GetDlgItem(IDOK)));
            EXPECT_EQ("&Cancel", Text(sheet.GetDlgItem(IDCANCEL)));
            EXPECT_EQ("&Help", Text(sheet.GetDlgItem(CAppSheet::IDC_HELP_BUTTON)));
            EXPECT_FALSE(sheet.GetDlgItem(CAppSheet::IDC_HELP_BUTTON)->IsWindowEnabled());
            EXPECT_FALSE(sheet.GetExStyle() & WS_EX_CONTEXTHELP);
            SaveShot(sheet, "sheet-plain");
            sheet.OnClickOK();
        }));
    }
    {
        CAppSheet sheet;
        sheet.SetName("Walk");
        auto* pLink = MakeLink<CPageLink>(sheet, LinkProfile("WALK"));
        pLink->AddView(9961, "Item");
        // EnablePrevious shows both Previous and Next, but only Previous is enabled.
        sheet.EnablePrevious(TRUE);
        // Clicking Previous ends the run with 500.
        EXPECT_EQ(500, RunSheet(sheet, [&] {
            CWnd* pPrevious = sheet.GetDlgItem(CAppSheet::IDC_PREVIOUS);
            CWnd* pNext = sheet.GetDlgItem(CAppSheet::IDC_NEXT);
            CWnd* pOk = sheet.GetDlgItem(IDOK);
            EXPECT_TRUE(pPrevious->IsWindowVisible() && pNext->IsWindowVisible());
            EXPECT_TRUE(pPrevious->IsWindowEnabled());
            EXPECT_FALSE(pNext->IsWindowEnabled());
            EXPECT_EQ("&Previous", Text(pPrevious));
            SaveShot(sheet, "sheet-walk");
            // An input error reported by a control locks the closing buttons.
            pLink->OnUserError(101, TRUE);
            EXPECT_FALSE(pPrevious->IsWindowEnabled() || pNext->IsWindowEnabled() || pOk->IsWindowEnabled());
            // Clearing the error enables Previous and OK again, while Next stays disabled as
            // before.
            pLink->OnUserError(999, FALSE);
            EXPECT_TRUE(pPrevious->IsWindowEnabled() && pOk->IsWindowEnabled());
            EXPECT_FALSE(pNext->IsWindowEnabled());
            sheet.SendMessage(WM_COMMAND, MAKEWPARAM(CAppSheet::IDC_PREVIOUS, BN_CLICKED), 0);
        }));
    }
    {
        CAppSheet sheet;
        sheet.SetName("Read");
        // EnableClose hides Cancel and relabels OK as "&Close"; clicking it ends the run with 1.
        sheet.EnableClose(TRUE);
        MakeLink<CPageLink>(sheet, LinkProfile("CLOSE"))->AddView(9961, "");
        EXPECT_EQ(1, RunSheet(sheet, [&] {
            EXPECT_FALSE(sheet.GetDlgItem(IDCANCEL)->IsWindowVisible());
            EXPECT_EQ("&Close", Text(sheet.GetDlgItem(IDOK)));
            SaveShot(sheet, "sheet-close");
            sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        }));
    }
}

TEST_F(SheetTest, DisableCancelActsOnTheNextSheetOnly)
{
    // The lock applies to locked, the first of the two sheets; normal, run afterwards, keeps its
    // system menu and its cancel.
    CAppSheet::DisableCancel();
    CAppSheet locked;
    CAppSheet normal;
    MakeLink<CPageLink>(locked, LinkProfile("LOCKED"))->AddView(9961, "");
    MakeLink<CPageLink>(normal, LinkProfile("NORMAL"))->AddView(9961, "");
    EXPECT_EQ(1, RunSheet(locked, [&] {
        EXPECT_FALSE(locked.GetStyle() & WS_SYSMENU);
        EXPECT_FALSE(locked.GetDlgItem(IDCANCEL)->IsWindowEnabled());
        // While cancel is disabled, neither EndDialog(2) nor the close command ends the sheet;
        // only OK does, with 1.
        locked.EndDialog(2);
        locked.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
        EXPECT_TRUE(locked.m_hWnd->isVisible());
        locked.OnClickOK();
    }));
    EXPECT_EQ(2, RunSheet(normal, [&] {
        EXPECT_TRUE(normal.GetStyle() & WS_SYSMENU);
        // The close command on a normal sheet ends it with 2, as a cancel does.
        normal.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
    }));
}

TEST_F(SheetTest, ASheetOpenedFromAnotherIsShiftedFromItsBottomLeftCorner)
{
    CAppSheet parent;
    parent.SetName("Parent");
    MakeLink<CPageLink>(parent, LinkProfile("PARENT"))->AddView(9961, "");
    RunSheet(parent, [&] {
        CAppSheet child;
        child.SetName("Child");
        MakeLink<CPageLink>(child, LinkProfile("CHILD"))->AddView(9961, "");
        RunSheet(child, [&] {
            // A sheet run while another is open records that sheet as its parent.
            EXPECT_EQ(&parent, child.GetParentSheet());
            CRect rcParent;
            CRect rcChild;
            parent.GetWindowRect(&rcParent);
            child.GetWindowRect(&rcChild);
            // The child is placed 20 pixels right of the parent's left edge and 20 pixels below
            // its bottom edge.
            EXPECT_EQ(rcParent.left + 20, rcChild.left);
            EXPECT_EQ(rcParent.bottom + 20, rcChild.bottom);
            child.OnClickOK();
        });
        parent.OnClickOK();
    });
}

TEST_F(SheetTest, AFailingActivationEndsTheSheetWithCancel)
{
    CAppSheet sheet;
    auto* pLink = MakeLink<CPageLink>(sheet, LinkProfile("FAILING"));
    pLink->AddView(9961, "");
    // A throw from activation ends the run with 2 and clears the link's activate flag.
    pLink->m_onActive = [] { throw CAppException(__FILE__, __LINE__, "no"); };
    EXPECT_EQ(2, RunSheet(sheet, [] {}));
    EXPECT_FALSE(pLink->IsFlagsEnable(CAppLnkWnd::EN_FLAG_ACTIVATE));
}

// --- the group list link -------------------------------------------------------------

class ListLinkTest : public SheetTest
{
protected:
    void SetUp() override
    {
        SheetTest::SetUp();
        // PORT accepts values in [0,255], as the refusal message below shows.
        m_pPort = AddNumeric(m_group, "PORT", 0, 255, 10);
        m_pName = m_group.SetAt("NAME", new CAppParamValue("Password"));
        m_pName->SetValue(CString("secret"));
        // The masked flag makes the list show "###" instead of the stored text.
        m_pName->ModifyFlags(0, CAppLnkWnd::EN_PARAM_MASKED);
        m_pMode = m_group.SetAt("MODE", new CAppParamEnumSingle("Mode"));
        m_pMode->AddEntry(0, "Off");
        m_pMode->AddEntry(1, "On");
        // 0x2 is the flag that the read-only group case sets, and it keeps this member from
        // in-place editing.
        m_pMode->ModifyFlags(0, 0x2 | 0x8);
        m_res.ModifyFlags(0, 0x8); // the category 0x8 is on display
        m_pSpeed = m_group.SetAt("SPEED", new CAppParamEnumSingle("Speed"));
        m_pSpeed->AddEntry(10, "Slow");
        m_pSpeed->AddEntry(100, "Fast");
        m_pSpeed->SetValue(static_cast<unsigned long>(10));
        // A read-only variant of the enumeration's icon, to tell the rows apart.
        ASSERT_TRUE(m_dir.isValid());
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::red);
        const QString strFile = m_dir.filePath("ro.png");
        ASSERT_TRUE(image.save(strFile));
        CString strClass;
        // Load reads MODE's icon class from its profile; adding an "RO" icon under that class lets
        // the read-only row be told apart from the others.
        m_res.Load(strClass, m_pMode, "SYS_ICON");
        m_res.AddIcon(strClass, "RO", CString(strFile.toUtf8().constData()));
    }
    CAppLnkParamList* MakeList(CAppSheet& sheet)
    {
        auto* pLink = MakeLink<CAppLnkParamList>(sheet, Profile("CAppLnkParamList"));
        // OnUserCreate is called here, before the sheet runs, as the properties machinery would
        // call it.
        pLink->OnUserCreate();
        return pLink;
    }
    static CAppCtrlList* ListOf(CAppLnkParamList* pLink)
    {
        CAppCtrlList* pList = nullptr;
        // GetCtrl fills pList, which stays null when the control is not found.
        pLink->GetCtrl(CAppLnkParamList::IDC_LIST, pList);
        return pList;
    }
    std::vector<std::string> Row(CAppCtrlList* pList, int nRow)
    {
        std::vector<std::string> cells;
        // Reads the three cells of a row: name, value and unit.
        for (int c = 0; c < 3; ++c)
            cells.emplace_back(pList->GetItemText(nRow, c).GetString());
        return cells;
    }
    static void Edit(CAppCtrlList* pList, int nRow, int nColumn, const char* pszText)
    {
        // Sets the row, column and text of the in-place control, as the user would by editing.
        pList->SetInPlaceRow(nRow);
        pList->SetInPlaceColumn(nColumn);
        pList->SetInPlaceValue(pszText);
    }

    QTemporaryDir m_dir;
    CAppParamNumeric* m_pPort = nullptr;
    CAppParamValue* m_pName = nullptr;
    CAppParamEnumSingle* m_pMode = nullptr;
    CAppParamEnumSingle* m_pSpeed = nullptr;
};

TEST_F(ListLinkTest, RowsShowTheMembersWithDefaultColumns)
{
    CAppSheet sheet;
    sheet.SetName("Ports");
    auto* pLink = MakeList(sheet);
    RunSheet(sheet, [&] {
        CAppCtrlList* pList = ListOf(pLink);
        // One row per member of m_group, four in all.
        ASSERT_EQ(4, pList->GetCount());
        LVCOLUMN column{};
        char szTitle[32] = {};
        column.mask = LVCF_TEXT;
        column.pszText = szTitle;
        column.cchTextMax = sizeof(szTitle);
        std::vector<std::string> titles;
        for (int c = 0; c < 3 && pList->GetColumn(c, &column); ++c)
            titles.emplace_back(szTitle);
        EXPECT_EQ((std::vector<std::string>{"Name", "Value", "Unit"}), titles);
        EXPECT_EQ("PORT", Row(pList, 0)[0]);
        // NAME is masked, so its value cell shows "###".
        EXPECT_EQ("###", Row(pList, 1)[1]);
        // MODE carries flag 0x2, so its row uses the "RO" variant of its icon class rather than
        // the plain one.
        EXPECT_EQ(static_cast<int>(m_res.GetImageIndex(m_pMode, "RO")), pList->GetImageIndex(2));
        EXPECT_NE(static_cast<int>(m_res.GetImageIndex(m_pMode, "")), pList->GetImageIndex(2));
        EXPECT_EQ(m_pSpeed, pLink->GetParam(pList, 3));
        // A row index of -1 gives no parameter.
        EXPECT_EQ(nullptr, pLink->GetParam(pList, -1));
        EXPECT_EQ("Simple click to edit in place. Double click to display a box to edit it. ",
                  std::string(pLink->OnUserToolTips(13605).GetString()));
        pList->SetCurrentItem(0);
        // A select change on row 0 puts PORT's help text into the page's control 13515.
        pList->SetOnChangeType(CAppLnkWnd::EN_OPERATION_SELECT);
        m_pPort->SetHelp("The TCP port.");
        EXPECT_TRUE(pLink->OnChange(13605));
        EXPECT_EQ("The TCP port.", Text(sheet.GetAppPage(0)->GetDlgItem(13515)));
        SaveShot(sheet, "link-list");
        sheet.OnClickOK();
    });
}

TEST_F(ListLinkTest, PropertyWalkFollowsPreviousAndNext)
{
    std::vector<std::string> visited;
    std::vector<BOOL> previous;
    const UINT results[] = {501, 501, 500, 1};
    // The handler stands in for showing each member's sheet. Traced with results 501, 501, 500, 1:
    // PORT (501) goes on to NAME, NAME (501) goes on to MODE, MODE (500) goes back to NAME, and
    // NAME (1) ends the walk. Previous is disabled only on the first row, and the current item
    // ends at NAME, index 1.
    CAppResources::SetSheetHandlers({[&](CAppResources*, CAppParam* pParam, CAppSheet* pSheet) -> UINT {
                                         previous.push_back(pSheet->IsPreviousEnabled());
                                         visited.emplace_back(pParam->GetKey().GetString());
                                         return results[visited.size() - 1];
                                     },
                                     [](CAppResources*, CAppParam*, CAppParamGroup*) -> BOOL { return TRUE; }, {}});
    CAppSheet sheet;
    auto* pLink = MakeList(sheet);
    RunSheet(sheet, [&] {
        CAppCtrlList* pList = ListOf(pLink);
        pList->SetCurrentItem(0);
        pList->SetOnChangeType(CAppLnkWnd::EN_OPERATION_PROPERTIES);
        EXPECT_TRUE(pLink->OnChange(13605));
        EXPECT_EQ(1, pList->GetCurrentItem());
        sheet.OnClickOK();
    });
    EXPECT_EQ((std::vector<std::string>{"PORT", "NAME", "MODE", "NAME"}), visited);
    EXPECT_EQ((std::vector<BOOL>{FALSE, TRUE, TRUE, TRUE}), previous);
}

TEST_F(ListLinkTest, InPlaceEditsAreCheckedStoredAndRefused)
{
    // The shell records the text and type of each message box instead of showing it.
    CScriptedShell shell;
    CAppSheet sheet;
    auto* pLink = MakeList(sheet);
    RunSheet(sheet, [&] {
        CAppCtrlList* pList = ListOf(pLink);
        CAppParam* pEdited = nullptr;
        // The name column is never edited in place.
        Edit(pList, 0, 0, "");
        EXPECT_FALSE(pLink->BeginEditInPlace(pList, nullptr, pEdited));
        Edit(pList, 2, 1, "");
        EXPECT_FALSE(pLink->BeginEditInPlace(pList, nullptr, pEdited)); // flag 0x2
        Edit(pList, 0, 1, "");
        EXPECT_TRUE(pLink->BeginEditInPlace(pList, nullptr, pEdited));
        EXPECT_EQ(m_pPort, pEdited);
        pList->OnExitInPlaceControl();

        // The base is saved to show that a refused edit leaves it unchanged.
        const CAppTools::EN_BASE base = m_pPort->GetBase(&m_res);
        for (const char* pszValue : {"0", "255"}) {
            Edit(pList, 0, 1, pszValue);
            // Both ends of the range are accepted and stored as typed.
            EXPECT_TRUE(pLink->EndEditInPlace(pList, nullptr)) << pszValue;
            CString strValue;
            m_pPort->GetValue(strValue);
            EXPECT_EQ(std::string(pszValue), strValue.GetString());
        }
        Edit(pList, 0, 1, "256");
        // 256 is refused with an exclamation box naming the interval, and the stored value stays
        // 255.
        EXPECT_FALSE(pLink->EndEditInPlace(pList, nullptr));
        EXPECT_EQ(std::vector<std::string>{"The value must be included in the [0,255] interval"}, shell.m_boxes);
        EXPECT_EQ(UINT(MB_ICONEXCLAMATION | MB_OK), shell.m_boxTypes.at(0));
        UINT nValue = 0;
        m_pPort->GetValue(nValue);
        EXPECT_EQ(255u, nValue);
        EXPECT_EQ(base, m_pPort->GetBase(&m_res));

        // An enumeration text that matches no entry stores nothing, and the edit ends.
        Edit(pList, 3, 1, "Turbo");
        EXPECT_TRUE(pLink->EndEditInPlace(pList, nullptr));
        m_pSpeed->GetValue(nValue);
        EXPECT_EQ(10u, nValue);
        Edit(pList, 3, 1, "Fast");
        EXPECT_TRUE(pLink->EndEditInPlace(pList, nullptr));
        m_pSpeed->GetValue(nValue);
        EXPECT_EQ(100u, nValue);

        // A read-only link refuses in-place edits, even on rows that are otherwise editable.
        pLink->ModifyFlags(0, CAppLnkWnd::EN_FLAG_READONLY);
        Edit(pList, 0, 1, "");
        EXPECT_FALSE(pLink->BeginEditInPlace(pList, nullptr, pEdited));
        sheet.OnClickOK();
    });
}

TEST_F(ListLinkTest, ReadOnlyLinksAndGroupsAndTheGroupCheck)
{
    struct ST_CASE
    {
        const char* pszName;
        BOOL bLinkReadOnly;
        BOOL bGroupReadOnly;
        BOOL bValid;
        BOOL bListReadOnly;
        BOOL bDisabled;
        INT_PTR nResult;
    };
    const ST_CASE cases[] = {
        {"writable, check accepts", FALSE, FALSE, TRUE, FALSE, FALSE, 1},
        {"read-only link", TRUE, FALSE, FALSE, TRUE, FALSE, 1},
        {"read-only group", FALSE, TRUE, FALSE, TRUE, TRUE, 1},
        {"check refuses: the page stays", FALSE, FALSE, FALSE, FALSE, FALSE, 2},
    };
    // The list link's SYS_VALID names the check rule, whose answer each case sets through
    // s_bValid.
    AddConst("CAppLnkParamList", "SYS_VALID", "Test Check");
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTestCheckRule::s_bValid = c.bValid;
        // The first argument clears 0x2 and the second sets it again only for the read-only group
        // case, so each pass starts from the case's own state.
        m_group.ModifyFlags(0x2, c.bGroupReadOnly ? 0x2 : 0);
        CAppSheet sheet;
        auto* pLink = MakeList(sheet);
        if (c.bLinkReadOnly)
            pLink->ModifyFlags(0, CAppLnkWnd::EN_FLAG_READONLY);
        const INT_PTR nResult = RunSheet(sheet, [&] {
            CAppCtrlList* pList = ListOf(pLink);
            // A read-only link makes the list read-only, while a read-only group also disables it;
            // in both cases OK ends with 1 although the check refuses.
            EXPECT_EQ(c.bListReadOnly, pList->IsReadOnly());
            EXPECT_EQ(c.bDisabled, pList->GetModeDisable());
            if (c.bGroupReadOnly)
                SaveShot(sheet, "link-list-read-only");
            sheet.OnClickOK();
            // When the check refused OK, the sheet is still open, so the cancel closes it and the
            // run ends with 2.
            if (sheet.m_hWnd->isVisible())
                sheet.OnClickCancel();
        });
        EXPECT_EQ(c.nResult, nResult);
        m_links.clear();
    }
    m_group.ModifyFlags(0x2, 0);
}

} // namespace
