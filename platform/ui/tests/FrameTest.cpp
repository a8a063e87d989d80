// Frames, views, bars and command routing of the window layer.
#include "UiTestSupport.h"

#include "platform/ui/Document.h"
#include "platform/ui/Frame.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMdiArea>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A frame whose commands 100 (handled, no update rule), 101 (updated: disabled, checked) are its own.
class CTestFrame : public CMDIFrameWnd
{
public:
    // Only ids 100, 101 and 102 are claimed here. A command for one of them returns TRUE. For 101,
    // an update request is answered with disabled and checked. An update request for 100 returns
    // FALSE, yet Enabled(100) is still true because a handler exists.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        // Base routing runs first. When it handles an id, as the active view does with 102 in the
        // template test, the frame records nothing.
        if (CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
        if (nID == 101 && nCode == CN_UPDATE_COMMAND_UI) {
            static_cast<CCmdUI*>(pExtra)->Enable(FALSE);
            static_cast<CCmdUI*>(pExtra)->SetCheck(1);
            return TRUE;
        }
        if (nID != 100 && nID != 101 && nID != 102)
            return FALSE;
        // Only a call without pHandlerInfo counts as running the command. A call with it only asks
        // whether a handler exists, so checks like the one behind Enabled leave m_commands alone.
        if (nCode == CN_COMMAND && !pHandlerInfo)
            m_commands.push_back(nID);
        return nCode == CN_COMMAND;
    }
    // The menu test reads this "prompt of <id>" text in the status bar's first pane.
    void GetMessageString(UINT nID, CString& rMessage) const override
    {
        rMessage = CString("prompt of ") + std::to_string(nID).c_str();
    }
    std::vector<UINT> m_commands;
};

// The template needs a document class it can create at run time; this one adds nothing else.
class CEmptyDoc : public CDocument
{
    DECLARE_DYNCREATE(CEmptyDoc)
};
IMPLEMENT_DYNCREATE(CEmptyDoc, CDocument)

class CTestView : public CListView
{
    DECLARE_DYNCREATE(CTestView)

public:
    // The template test expects exactly one initial update per view.
    void OnInitialUpdate() override { ++m_nInitial; }
    // The view claims only command 102. Like the frame, it counts only real dispatches, not
    // handler queries.
    BOOL OnCmdMsg(UINT nID, int nCode, void*, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (nID != 102 || nCode != CN_COMMAND)
            return FALSE;
        if (!pHandlerInfo)
            ++m_nCommands;
        return TRUE;
    }
    int m_nInitial = 0;
    int m_nCommands = 0;
};
IMPLEMENT_DYNCREATE(CTestView, CListView)

const UINT kButtons[] = {100, 0, 101, 102};

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        // The toolbar and accelerator templates are registered under 7001 before LoadFrame(7001)
        // reads them. Ctrl+C is bound twice, to 100 and then to 102, so that the accelerator test
        // can show the first entry wins.
        CToolBarTemplates::Register(7001, kButtons, 4);
        static const ACCEL kAccel[] = {{FVIRTKEY | FCONTROL, 'C', 100}, {FVIRTKEY | FCONTROL, 'C', 102},
                                       {FVIRTKEY, VK_TAB, 102}};
        CAcceleratorTemplates::Register(7001, kAccel, 3);
        m_pFrame = new CTestFrame;
        ASSERT_TRUE(m_pFrame->LoadFrame(7001, WS_CAPTION | WS_THICKFRAME));
        AfxSetMainWnd(m_pFrame);
        m_pFrame->ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // The main-window pointer is cleared before the frame is destroyed, so it never refers to
        // a destroyed frame.
        AfxSetMainWnd(nullptr);
        m_pFrame->DestroyWindow(); // deletes it
    }
    // Asks the frame's command routing for the update state of nID and returns only its enabled
    // flag.
    BOOL Enabled(UINT nID)
    {
        CCmdUI state;
        m_pFrame->GetCommandState(nID, state);
        return state.m_bEnabled;
    }
    CTestFrame* m_pFrame = nullptr;
};

} // namespace

TEST_F(FrameTest, CommandsWithoutHandlerAreGreyedAndUpdateRulesWin)
{
    EXPECT_TRUE(Enabled(100));
    EXPECT_FALSE(Enabled(101));
    // 555 has no handler anywhere, so its state is disabled.
    EXPECT_FALSE(Enabled(555)) << "nobody handles it";
    // 101 is disabled by its update rule, so sending it runs nothing; only the following 100 is
    // recorded.
    m_pFrame->SendMessage(WM_COMMAND, 101, 0);
    m_pFrame->SendMessage(WM_COMMAND, 100, 0);
    EXPECT_EQ(m_pFrame->m_commands, std::vector<UINT>{100}) << "a greyed command does nothing";

    CToolBar bar;
    ASSERT_TRUE(bar.CreateEx(m_pFrame));
    ASSERT_TRUE(bar.LoadToolBar(7001));
    // An id with no registered toolbar template fails to load.
    EXPECT_FALSE(bar.LoadToolBar(7999));
    // The buttons take their enabled and checked states from the update pass, so these states are
    // read only after it runs.
    m_pFrame->OnIdleUpdateCmdUI();
    EXPECT_TRUE(bar.IsButtonEnabled(100));
    EXPECT_FALSE(bar.IsButtonEnabled(101));
    EXPECT_TRUE(bar.IsButtonChecked(101));
    EXPECT_TRUE(bar.PressButton(100));
    // The command from the pressed button reaches the frame only after events are processed,
    // adding the second 100.
    QApplication::processEvents();
    EXPECT_EQ(m_pFrame->m_commands, (std::vector<UINT>{100, 100}));
}

TEST_F(FrameTest, FirstMatchingAcceleratorWins)
{
    std::vector<ACCEL> table;
    ASSERT_TRUE(CAcceleratorTemplates::Find(7001, table));
    CStatusBar status;
    ASSERT_TRUE(status.Create(m_pFrame));
    static const UINT kPanes[] = {ID_SEPARATOR, ID_SEPARATOR};
    ASSERT_TRUE(status.SetIndicators(kPanes, 2));
    status.SetFocus();
    // Ctrl+C matches both table entries, but only the first one, 100, runs.
    QTest::keyClick(status.GetSafeHwnd(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(m_pFrame->m_commands, std::vector<UINT>{100});
    // Pane text and colour.
    status.SetPaneText(1, "Mode:  Online");
    status.SetPaneBkColor(1, 0x00FFFF);
    EXPECT_EQ(status.GetPaneText(1).str(), "Mode:  Online");
    EXPECT_EQ(status.GetPaneBkColor(1), 0x00FFFFu);
    // Index 5 is beyond the two panes, so it reads as empty text.
    EXPECT_EQ(status.GetPaneText(5).str(), "");
}

TEST_F(FrameTest, TemplateMakesFrameAndViewsAndClosingTakesThemAway)
{
    // The template creates the document, an MDI child frame and a CTestView from their runtime
    // classes. OpenDocumentFile(nullptr) makes a new, empty document.
    CMultiDocTemplate tpl(7001, RUNTIME_CLASS(CEmptyDoc), RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CTestView));
    CDocument* pDoc = tpl.OpenDocumentFile(nullptr);
    ASSERT_NE(pDoc, nullptr);
    ASSERT_EQ(pDoc->GetViews().size(), 1u);
    auto* pView = dynamic_cast<CTestView*>(pDoc->GetFirstView());
    ASSERT_NE(pView, nullptr);
    EXPECT_EQ(pView->m_nInitial, 1);
    CMDIChildWnd* pChild = m_pFrame->MDIGetActive();
    ASSERT_NE(pChild, nullptr);
    EXPECT_EQ(pChild->GetActiveView(), pView);
    EXPECT_EQ(m_pFrame->GetActiveDocument(), pDoc);
    // The active child's view gets the command before the frame.
    m_pFrame->SendMessage(WM_COMMAND, 102, 0);
    EXPECT_EQ(pView->m_nCommands, 1);
    EXPECT_TRUE(m_pFrame->m_commands.empty());
    // A second window: next window goes round.
    CDocument* pDoc2 = tpl.OpenDocumentFile(nullptr);
    ASSERT_NE(pDoc2, nullptr);
    EXPECT_EQ(m_pFrame->GetMDIChildren().size(), 2u);
    EXPECT_EQ(m_pFrame->MDIGetActive()->GetActiveDocument(), pDoc2);
    // With two children, MDINext moves activation from the second back to the first.
    m_pFrame->MDINext();
    EXPECT_EQ(m_pFrame->MDIGetActive()->GetActiveDocument(), pDoc);
    pDoc->OnCloseDocument();
    pDoc2->OnCloseDocument();
    // The child windows disappear only once events are processed, so the count and child checks
    // come after this.
    QApplication::processEvents();
    EXPECT_EQ(tpl.GetDocumentCount(), 0);
    EXPECT_TRUE(m_pFrame->GetMDIChildren().empty());
    EXPECT_EQ(m_pFrame->MDIGetActive(), nullptr);
}

TEST_F(FrameTest, StaticSplitterFindsPanesById)
{
    CMDIChildWnd* pChild = new CMDIChildWnd;
    ASSERT_TRUE(pChild->LoadFrame(7001, WS_CAPTION));
    CSplitterWnd split;
    ASSERT_TRUE(split.CreateStatic(pChild, 1, 2));
    // A 1x2 splitter has no column 2, so creating a view there fails.
    EXPECT_FALSE(split.CreateView(0, 2, RUNTIME_CLASS(CTestView), CSize(10, 10), nullptr));
    ASSERT_TRUE(split.CreateView(0, 0, RUNTIME_CLASS(CTestView), CSize(100, 10), nullptr));
    ASSERT_TRUE(split.CreateView(0, 1, RUNTIME_CLASS(CTestView), CSize(100, 10), nullptr));
    CWnd* p0 = split.GetPane(0, 0);
    CWnd* p1 = split.GetPane(0, 1);
    ASSERT_NE(p0, nullptr);
    ASSERT_NE(p1, nullptr);
    EXPECT_NE(p0, p1);
    // The pane at (0,1) has the id AFX_IDW_PANE_FIRST + 1.
    EXPECT_EQ(p1->GetDlgCtrlID(), int(AFX_IDW_PANE_FIRST) + 1);
    // Row 1 does not exist in a one-row splitter.
    EXPECT_EQ(split.GetPane(1, 0), nullptr);
    split.DestroyWindow();
    pChild->DestroyWindow();
}

TEST_F(FrameTest, DockingBarHoldsAPaneAboveTabs)
{
    CDockingBar bar;
    ASSERT_TRUE(bar.Create("Workspace", m_pFrame, CSize(300, 200), 158, WS_CHILD | WS_VISIBLE | CBRS_ALIGN_LEFT));
    CListCtrl top, tab1, tab2;
    ASSERT_TRUE(top.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 10, 10), &bar, 1));
    ASSERT_TRUE(tab1.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 10, 10), &bar, 2));
    ASSERT_TRUE(tab2.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 10, 10), &bar, 3));
    bar.SetTopPane(&top);
    // AddTab returns each tab's index in the order tabs are added.
    EXPECT_EQ(bar.AddTab("Device Library", &tab1), 0);
    EXPECT_EQ(bar.AddTab("Network Detection", &tab2), 1);
    EXPECT_EQ(bar.GetTabCount(), 2);
    EXPECT_EQ(bar.GetTabText(1).str(), "Network Detection");
    bar.SetActiveTab(1);
    EXPECT_EQ(bar.GetActiveTab(), 1);
    // Hiding the bar through the frame also hides its window.
    m_pFrame->ShowControlBar(&bar, FALSE, FALSE);
    EXPECT_FALSE(bar.IsWindowVisible());
}

// While a menu of the bar is open, the highlighted command's prompt shows in the status line's first pane;
// the text before comes back when the menu closes.
TEST_F(FrameTest, HighlightedMenuCommandShowsItsPromptInTheStatusLine)
{
    CStatusBar status;
    ASSERT_TRUE(status.Create(m_pFrame));
    static const UINT kPanes[] = {ID_SEPARATOR, ID_SEPARATOR};
    ASSERT_TRUE(status.SetIndicators(kPanes, 2));
    status.SetPaneText(0, "Ready");
    CMenu menu;
    ASSERT_TRUE(menu.CreateMenu());
    auto* pFile = new CMenu;
    ASSERT_TRUE(pFile->CreatePopupMenu());
    pFile->AppendMenu(MF_STRING, 100, "&Open");
    auto* pMore = new CMenu;
    ASSERT_TRUE(pMore->CreatePopupMenu());
    pMore->AppendMenu(MF_STRING, 102, "&Deep");
    pFile->AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(pMore), "&More");
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(pFile), "&File");
    m_pFrame->SetMenu(&menu);

    QMenu* pShown = qobject_cast<QMainWindow*>(m_pFrame->GetSafeHwnd())->menuBar()->actions().value(0)->menu();
    ASSERT_NE(pShown, nullptr);
    pShown->popup(QPoint(0, 0));
    ASSERT_TRUE(QTest::qWaitFor([pShown] { return pShown->isVisible(); }));
    pShown->setActiveAction(pShown->actions().value(0));
    EXPECT_EQ(status.GetPaneText(0).str(), "prompt of 100");
    // A submenu's entry has no prompt of its own; its commands have theirs.
    pShown->setActiveAction(pShown->actions().value(1));
    EXPECT_EQ(status.GetPaneText(0).str(), "prompt of 100");
    QMenu* pDeep = pShown->actions().value(1)->menu();
    ASSERT_NE(pDeep, nullptr);
    pDeep->popup(QPoint(60, 20));
    ASSERT_TRUE(QTest::qWaitFor([pDeep] { return pDeep->isVisible(); }));
    pDeep->setActiveAction(pDeep->actions().value(0));
    EXPECT_EQ(status.GetPaneText(0).str(), "prompt of 102");
    // Once both menus are closed, the text from before the menus ("Ready") comes back.
    pDeep->hide();
    pShown->hide();
    EXPECT_EQ(status.GetPaneText(0).str(), "Ready");
    m_pFrame->SetMenu(nullptr);
}
