// The splitter bar between two panes of a real dialog: placement, drags
// clamped to the panes' outer edges, the one-border overlap and the notice.
#include "PagesTestSupport.h"

#include "pages/SplitterBar.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"

#include <QTest>
#include <QWidget>

namespace {

// The id under which SetUp registers the host's template and by which Create finds it.
constexpr UINT IDD_SPLIT_HOST = 20993;

// A host dialog that records each WM_SPLITTER_MOVED the bar sends it, so the tests can count the
// notices and check their parameters.
class CSplitHost : public CDialog
{
public:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        // Handled here with result 0. Returning TRUE keeps the base class from handling it too.
        if (message == CSplitterBar::WM_SPLITTER_MOVED) {
            m_notes.emplace_back(wParam, lParam);
            if (pResult != nullptr)
                *pResult = 0;
            return TRUE;
        }
        return CDialog::OnWndMsg(message, wParam, lParam, pResult);
    }
    std::vector<std::pair<WPARAM, LPARAM>> m_notes;
};

class CSplitterBarTest : public CPagesTest
{
protected:
    void SetUp() override
    {
        CPagesTest::SetUp();
        // A 300 by 200 popup with two bordered edits side by side. Item 101 starts at x 10 and is
        // 120 wide, so it ends at 130, where item 102 begins.
        ST_DLG_TEMPLATE tpl;
        tpl.nID = IDD_SPLIT_HOST;
        tpl.strTitle = "Split";
        tpl.dwStyle = WS_POPUP | WS_CAPTION;
        tpl.cx = 300;
        tpl.cy = 200;
        tpl.items.push_back({101, "EDIT", "left", WS_VISIBLE | WS_BORDER, 0, 10, 10, 120, 150});
        tpl.items.push_back({102, "EDIT", "right", WS_VISIBLE | WS_BORDER, 0, 130, 10, 150, 150});
        CDialogTemplates::Register(AfxGetThisInstance(), tpl);
        ASSERT_TRUE(m_host.Create(IDD_SPLIT_HOST));
        m_host.ShowWindow(SW_SHOW);
    }

    void TearDown() override
    {
        // The bar is a child of the host, so it is destroyed before the host.
        m_bar.DestroyWindow();
        m_host.DestroyWindow();
        CPagesTest::TearDown();
    }

    // Gives the bar and the panes in one frame, the host's client coordinates, so their edges can
    // be compared directly.
    CRect InParent(CWnd* pWnd)
    {
        CRect rc;
        pWnd->GetWindowRect(&rc);
        m_host.ScreenToClient(&rc);
        return rc;
    }

    void MakeBar(BOOL bHorizontal)
    {
        // The zero rectangle does not matter: the first test shows the bar placed from the panes
        // once SetPanes has run. FALSE makes a vertical bar between panes that sit side by side.
        ASSERT_TRUE(m_bar.Create(WS_CHILD | WS_VISIBLE | WS_DLGFRAME, CRect(0, 0, 0, 0), &m_host, 998, bHorizontal));
        m_bar.SetPanes(m_host.GetDlgItem(101), m_host.GetDlgItem(102));
    }

    // A drag of the bar by the mouse, in the bar's client coordinates.
    void Drag(CPoint ptFrom, CPoint ptTo)
    {
        // Sent directly, so each message is handled before the next one goes out: press, one move,
        // release.
        m_bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(ptFrom.x, ptFrom.y));
        m_bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ptTo.x, ptTo.y));
        m_bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptTo.x, ptTo.y));
    }

    CSplitHost m_host;
    CSplitterBar m_bar;
};

TEST_F(CSplitterBarTest, SitsOnTheFirstPaneEdgeOverlappedByOneBorder)
{
    const CRect rcLeft = InParent(m_host.GetDlgItem(101));
    const CRect rcRight = InParent(m_host.GetDlgItem(102));
    MakeBar(FALSE);
    const CRect rcBar = InParent(&m_bar);
    // The bar is 4 wide and starts 2 left of the first pane's old right edge. The panes are then
    // resized so that each one runs one pixel under the bar. If that edge was 250, the bar spans
    // 248 to 252, the first pane ends at 249 and the second begins at 251.
    EXPECT_EQ(4, rcBar.Width());
    EXPECT_EQ(rcLeft.right - 2, rcBar.left);
    EXPECT_EQ(rcLeft.top, rcBar.top);
    EXPECT_EQ(rcLeft.bottom, rcBar.bottom);
    EXPECT_EQ(rcBar.left + 1, InParent(m_host.GetDlgItem(101)).right);
    EXPECT_EQ(rcBar.right - 1, InParent(m_host.GetDlgItem(102)).left);
    // The bar's least position is the first pane's left edge.
    EXPECT_EQ(rcLeft.left, m_bar.GetMin());
    // The bar stops where the second pane, which starts past it, has no width left.
    EXPECT_EQ(rcRight.right - (rcBar.Width() - 1), m_bar.GetMax());
    // A vertical bar shows the horizontal split cursor.
    EXPECT_EQ(Qt::SplitHCursor, m_bar.m_hWnd->cursor().shape());
    Shot(m_host.m_hWnd, "splitter-bar");
}

TEST_F(CSplitterBarTest, DragsStopAtThePanesOuterEdges)
{
    MakeBar(FALSE);
    const int nMin = m_bar.GetMin();
    const int nMax = m_bar.GetMax();
    // An expected left of -1 means the drag is not clamped, and the left edge moves by nDelta. A
    // drag of ±1000 is clamped to GetMin or GetMax.
    const struct {
        int nDelta; // from the bar's left edge, in pixels
        int nExpectedLeft;
    } cases[] = {{-40, -1}, {+30, -1}, {-1000, nMin}, {+1000, nMax}};
    for (const auto& c : cases) {
        m_host.m_notes.clear();
        const CRect rcBefore = InParent(&m_bar);
        // The press is at x 1, yet the expected left is rcBefore.left + nDelta, because the near
        // edge follows the release point, not the distance moved.
        Drag(CPoint(1, 5), CPoint(c.nDelta, 5));
        EXPECT_FALSE(m_bar.IsDragging());
        const CRect rcBar = InParent(&m_bar);
        EXPECT_EQ(c.nExpectedLeft >= 0 ? c.nExpectedLeft : rcBefore.left + c.nDelta, rcBar.left) << c.nDelta;
        EXPECT_EQ(rcBefore.Width(), rcBar.Width());
        EXPECT_EQ(rcBar.left + 1, InParent(m_host.GetDlgItem(101)).right) << c.nDelta;
        EXPECT_EQ(rcBar.right - 1, InParent(m_host.GetDlgItem(102)).left) << c.nDelta;
        // Each drag gives exactly one notice, with both parameters 0, even when it is clamped.
        ASSERT_EQ(1u, m_host.m_notes.size());
        EXPECT_EQ(0u, m_host.m_notes[0].first);
        EXPECT_EQ(0, m_host.m_notes[0].second);
    }
}

// Dragged as far as it goes either way, the bar leaves each pane the least width its owner set, the second
// pane's measured past the bar.
TEST_F(CSplitterBarTest, DragsLeaveEachPaneItsLeastWidth)
{
    MakeBar(FALSE);
    // Least widths: 30 for the first pane and 40 for the second.
    m_bar.SetLeast(30, 40);
    Drag(CPoint(1, 5), CPoint(1000, 5));
    // At the far end the second pane keeps exactly its 40, measured past the bar.
    EXPECT_EQ(40, InParent(m_host.GetDlgItem(102)).Width());
    Drag(CPoint(1, 5), CPoint(-1000, 5));
    // At the near end the first pane keeps 30, or 31 once the one-pixel overlap is counted.
    EXPECT_GE(InParent(m_host.GetDlgItem(101)).Width(), 30);
    EXPECT_LE(InParent(m_host.GetDlgItem(101)).Width(), 31);
}

TEST_F(CSplitterBarTest, ClickOutsideOrMoveWithoutDragChangesNothing)
{
    MakeBar(FALSE);
    const CRect rcBar = InParent(&m_bar);
    const CRect rcLeft = InParent(m_host.GetDlgItem(101));
    // A press at x -30 is outside the bar, so no drag begins, and the move and release that follow
    // change nothing.
    m_bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(-30, 5));
    EXPECT_FALSE(m_bar.IsDragging());
    m_bar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-50, 5));
    m_bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(-50, 5));
    EXPECT_EQ(rcBar, InParent(&m_bar));
    EXPECT_EQ(rcLeft, InParent(m_host.GetDlgItem(101)));
    EXPECT_TRUE(m_host.m_notes.empty());
}

TEST_F(CSplitterBarTest, HorizontalBarWorksOnTheOtherAxisWithRealMouse)
{
    // Stack the panes: the first on top of the second.
    m_host.GetDlgItem(101)->MoveWindow(10, 10, 200, 80);
    m_host.GetDlgItem(102)->MoveWindow(10, 90, 200, 100);
    MakeBar(TRUE);
    EXPECT_EQ(Qt::SplitVCursor, m_bar.m_hWnd->cursor().shape());
    const CRect rcBar = InParent(&m_bar);
    // By the same rule as the vertical bar, the top is 90 - 2 = 88. The least is the first pane's
    // top, 10, and the most is the second pane's bottom less the bar's height minus one: 190 - 3.
    EXPECT_EQ(88, rcBar.top);
    EXPECT_EQ(10, m_bar.GetMin());
    EXPECT_EQ(190 - 3, m_bar.GetMax());
    // Real Qt mouse events rather than sent messages. A press at y 1, inside the bar, starts the
    // drag.
    QTest::mousePress(m_bar.m_hWnd, Qt::LeftButton, {}, QPoint(20, 1));
    EXPECT_TRUE(m_bar.IsDragging());
    QTest::mouseRelease(m_bar.m_hWnd, Qt::LeftButton, {}, QPoint(20, 31));
    EXPECT_FALSE(m_bar.IsDragging());
    // The bar's near edge goes to the point where the button was released.
    EXPECT_EQ(88 + 31, InParent(&m_bar).top);
    // As along the other axis, the first pane ends one pixel inside the moved bar and the second
    // begins one pixel before its far edge.
    EXPECT_EQ(88 + 31 + 1, InParent(m_host.GetDlgItem(101)).bottom);
    EXPECT_EQ(InParent(&m_bar).bottom - 1, InParent(m_host.GetDlgItem(102)).top);
    EXPECT_EQ(1u, m_host.m_notes.size());
}

} // namespace
