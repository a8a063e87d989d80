// The main frame's bars as a person meets them: the painted status bar and
// the sizable docking bars. Real widgets offscreen, the stub plug-in.
#include "PluginFixture.h"

#include "ChildFrame.h"
#include "ConfigEdit.h"
#include "Commands.h"
#include "MainFrame.h"
#include "OutputBar.h"
#include "PaneStatusBar.h"
#include "SizableBar.h"
#include "WindowLayout.h"
#include "WorkspaceBar.h"

#include "platform/Resource.h"
#include "platform/ui/DrawnTexts.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QDockWidget>
#include <QMouseEvent>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <cstdlib>
#include <fstream>
#include <unistd.h>
#include <filesystem>

// The output bar's height at a first start on this screen.
static int OutputDefaultHere()
{
    // The default is computed from the screen's available area moved to the origin, which is what
    // a first start on this screen uses; tests compare extents against it rather than a fixed
    // number because the screen differs from machine to machine.
    const QRect rc = QGuiApplication::primaryScreen()->availableGeometry();
    return CWindowLayout::OutputDefault(CRect(0, 0, rc.width(), rc.height()));
}

// Every test starts from the fixture's application with its main frame shown as a normal 1024 by
// 700 window. Frame and Bar reach through m_pApp, so they are valid only once SetUp has passed its
// assertion.
class WindowBarsTest : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        // A fatal failure in the base set-up leaves the application unusable, so the frame steps
        // below are skipped rather than run on a null frame.
        if (HasFatalFailure())
            return;
        ASSERT_NE(m_pApp->GetMainFrame(), nullptr);
        // The first update sets the offline states; then the frame is a plain window.
        Frame().OnIdleUpdateCmdUI();
        Pump();
        // Leaving any maximised state first lets the resize give the fixed size that the pixel and
        // geometry checks below rely on; the pump lets the layout settle.
        Frame().GetMainWindow()->showNormal();
        Frame().GetMainWindow()->resize(1024, 700);
        Pump(20);
    }
    CMainFrame& Frame() { return *m_pApp->GetMainFrame(); }
    CPaneStatusBar& Bar() { return Frame().GetStatus(); }
    // The bar as it paints now.
    QImage Paint()
    {
        // Pending events are handled first so state set just before is laid out. The bar then
        // draws through a CDC that wraps a QPainter on an image of the widget's size, so the
        // pixels can be read without waiting for an on-screen repaint.
        Pump();
        QWidget* w = Bar().GetSafeHwnd();
        QImage image(w->size(), QImage::Format_RGB32);
        QPainter painter(&image);
        CDC dc(&painter);
        Bar().PaintTo(&dc);
        return image;
    }
    // A pixel inside a pane, clear of its border and its centred text.
    COLORREF PanePixel(const QImage& image, int nPane)
    {
        CRect rc;
        // GetItemRect gives the pane in bar coordinates, which are also the image's, because Paint
        // draws the whole widget from its origin.
        Bar().GetItemRect(nPane, &rc);
        return FromQColor(image.pixelColor(rc.left + 3, rc.top + 2));
    }
};

TEST_F(WindowBarsTest, NewPanesHaveTheDefaults)
{
    CPaneInfo pane;
    // A fresh CPaneInfo takes its colours from system colours. The off text is the button face
    // with each channel halved, e.g. a face of RGB(240, 240, 240) gives RGB(120, 120, 120).
    EXPECT_EQ(pane.m_dwStyle, 0x100000u);
    EXPECT_EQ(pane.m_crTextOn, GetSysColor(COLOR_MENUTEXT));
    const COLORREF crFace = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(pane.m_crTextOff, RGB(GetRValue(crFace) / 2, GetGValue(crFace) / 2, GetBValue(crFace) / 2));
    EXPECT_EQ(pane.m_crBkOn, crFace);
    EXPECT_EQ(pane.m_crBkOff, crFace);
    EXPECT_TRUE(pane.m_strTextOn.IsEmpty());
    EXPECT_EQ(pane.m_nHScroll, 0);
    // The frame's bar has seven panes. Pane 1 carries style bits beyond the default, and pane 5
    // keeps the default.
    EXPECT_EQ(Bar().GetPaneCountEx(), 7);
    EXPECT_EQ(Bar().GetPaneInfoEx(1).m_dwStyle, 0x100005u);
    EXPECT_EQ(Bar().GetPaneInfoEx(5).m_dwStyle, 0x100000u);
    // The static accessor returns the frame's own bar, not a separate object.
    EXPECT_EQ(CPaneStatusBar::GetStatusBarObject(), &Bar());
}

TEST_F(WindowBarsTest, StatePanesPaintTheirColoursAndTips)
{
    // Each case sets a mode, state and diagnostic value through the frame and names the pane whose
    // background must take the given colour. The screenshot name tags any failure.
    struct {
        DWORD dwMode, dwState, dwDiag;
        int nPane;
        COLORREF cr;
        const char* pszShot;
    } cases[] = {
        {1, 0, 0, 1, RGB(0, 192, 0), "main-offline.png"},
        {2, 3, 0, 2, RGB(255, 255, 0), "main-2-3-0.png"},
        {3, 4, 1, 3, RGB(255, 0, 50), "main-3-4-1.png"},
    };
    for (const auto& c : cases) {
        Frame().ConfigInfoSetOnlineState(c.dwMode, c.dwState, c.dwDiag);
        const QImage image = Paint();
        EXPECT_EQ(PanePixel(image, c.nPane), c.cr) << c.pszShot;
        Shot(Frame().GetMainWindow(), c.pszShot);
    }
    // The frame's tip follows the pane under the mouse.
    Frame().ConfigInfoSetOnlineState(1, 0, 0);
    // After mode 1, pane 1 shows the access tip and pane 2 the state tip. Panes 3 and 0 have none,
    // and because they come after pane 2, a move onto a pane without a tip must clear the previous
    // one.
    struct { int nPane; const char* pszTip; } tips[] = {{1, "Read/Write"}, {2, "Offline"}, {3, ""}, {0, ""}};
    for (const auto& t : tips) {
        CRect rc;
        Bar().GetItemRect(t.nPane, &rc);
        // The move goes straight to the bar at the pane's centre in bar coordinates, so no real
        // cursor is needed.
        Bar().SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(rc.CenterPoint().x, rc.CenterPoint().y));
        EXPECT_EQ(Frame().GetStatusTip().str(), t.pszTip) << t.nPane;
    }
}

TEST_F(WindowBarsTest, EmptyTextsShowTheFrameworksAndDisabledPanesTheirOwn)
{
    // With no texts of its own, pane 4 draws the framework's pane text, which is non-empty. Once
    // texts are set, the enabled pane draws its on text. With SBPS_DISABLED added, it draws its
    // off text over its off background.
    Paint();
    EXPECT_EQ(Bar().GetDrawnText(4).str(), Bar().GetPaneText(4).str());
    EXPECT_FALSE(Bar().GetDrawnText(4).IsEmpty());
    Bar().SetPaneTexts(4, "on", "off");
    Paint();
    EXPECT_EQ(Bar().GetDrawnText(4).str(), "on");
    UINT nID = 0, nStyle = 0;
    int cx = 0;
    // GetPaneInfo supplies the current ID and width so that only the style changes.
    Bar().GetPaneInfo(4, nID, nStyle, cx);
    Bar().SetPaneInfo(4, nID, nStyle | SBPS_DISABLED, cx);
    Bar().SetPaneBkColor(4, RGB(1, 2, 3), RGB(9, 8, 7));
    const QImage image = Paint();
    EXPECT_EQ(Bar().GetDrawnText(4).str(), "off");
    EXPECT_EQ(PanePixel(image, 4), RGB(9, 8, 7));
}

TEST_F(WindowBarsTest, ScrollingMovesOnePixelATickAndTheTimerStopsWithIt)
{
    Bar().SetPaneTexts(0, "A message long enough to scroll", nullptr);
    Bar().SetPaneStyleEx(0, PSB_TEXT | PSB_HSCROLL);
    Paint();
    // Setting PSB_HSCROLL and painting once starts the scroll timer.
    EXPECT_TRUE(Bar().IsAnimating());
    // The timer may also tick in the event pump of a paint, at most once per 100 ms
    // of it and once more: each check allows for the ticks its time can hold.
    QElapsedTimer tPaint;
    // ticksSince returns how many ticks may have fit since the last restart: the elapsed time
    // divided by 100, rounded down, plus one. For example, 250 ms gives 3. It also restarts the
    // clock for the next check.
    auto ticksSince = [&tPaint] { return static_cast<int>(tPaint.restart() / 100) + 1; };
    const int n0 = Bar().GetPaneInfoEx(0).m_nHScroll;
    tPaint.start();
    Paint();
    // The step is at least one pixel, and it exceeds one only by ticks that may have run in
    // Paint's event pump.
    const int nStep = Bar().GetPaneInfoEx(0).m_nHScroll - n0;
    EXPECT_GE(nStep, 1);
    EXPECT_LE(nStep, 1 + ticksSince());
    // Once the text has left, it comes back from the right edge.
    Bar().GetPaneInfoEx(0).m_nHScroll = 10000;
    tPaint.restart();
    Paint();
    CRect rc;
    Bar().GetItemRect(0, &rc);
    const int nFromEdge = Bar().GetPaneInfoEx(0).m_nHScroll + (rc.Width() - 2);
    EXPECT_GE(nFromEdge, 0);
    EXPECT_LE(nFromEdge, ticksSince());
    // The timer paints every 100 ms: a few ticks move the text a pixel each, never faster.
    // A loaded machine may run the timer late, so the ticks are waited for, not the time.
    const int nBefore = Bar().GetPaneInfoEx(0).m_nHScroll;
    QElapsedTimer t;
    t.start();
    // The loop runs the events in 10 ms slices until the text has moved three pixels or 10 s have
    // passed.
    do
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    while (Bar().GetPaneInfoEx(0).m_nHScroll - nBefore < 3 && t.elapsed() < 10000);
    const int nMoved = Bar().GetPaneInfoEx(0).m_nHScroll - nBefore;
    EXPECT_GE(nMoved, 3);
    // The upper bound allows one pixel per 90 ms plus two, e.g. 450 ms permits 7, so a timer that
    // fires faster than its period fails.
    EXPECT_LE(nMoved, t.elapsed() / 90 + 2);
    // Dropping PSB_HSCROLL and painting once more must stop the timer.
    Bar().SetPaneStyleEx(0, PSB_TEXT);
    Paint();
    EXPECT_FALSE(Bar().IsAnimating());
}

TEST_F(WindowBarsTest, ProgressPanesOwnTheirControlOnlyWhileTheyAskForIt)
{
    // Asking for PSB_PROGRESS makes the pane create a progress control. Its parent is the bar and
    // its ID is PROGRESS_ID.
    Bar().SetPaneStyleEx(5, PSB_PROGRESS | PSB_SMOOTH);
    CProgressCtrl* pProgress = Bar().GetPaneInfoEx(5).m_pProgress.get();
    ASSERT_NE(pProgress, nullptr);
    EXPECT_EQ(pProgress->GetParent(), &Bar());
    EXPECT_EQ(pProgress->GetDlgCtrlID(), CPaneStatusBar::PROGRESS_ID);
    pProgress->SetPos(40);
    Paint();
    CRect rcPane, rcBar;
    Bar().GetItemRect(5, &rcPane);
    pProgress->GetWindowRect(&rcBar);
    // After a paint, the control covers exactly the pane's item rectangle.
    EXPECT_EQ(pProgress->GetSafeHwnd()->geometry(), QRect(rcPane.left, rcPane.top, rcPane.Width(), rcPane.Height()));
    Shot(Bar().GetSafeHwnd(), "status-progress.png");
    // Switching back to PSB_TEXT releases the control, leaving the pane's pointer null.
    Bar().SetPaneStyleEx(5, PSB_TEXT);
    EXPECT_EQ(Bar().GetPaneInfoEx(5).m_pProgress, nullptr);
}

TEST_F(WindowBarsTest, RestorePaneNeedsASavedCopy)
{
    Bar().SetPaneTexts(5, "kept", "kept");
    // Without a saved copy, RestorePane leaves the pane unchanged.
    Bar().RestorePane(5);
    EXPECT_EQ(Bar().GetPaneInfoEx(5).m_strTextOn.str(), "kept");
    Bar().SavePane(5);
    Bar().SetPaneTexts(5, "changed", "changed");
    Bar().SetPaneTextColor(5, RGB(10, 20, 30));
    Bar().SavePane(5);  // the first copy stays
    // A second SavePane keeps the first copy, so the restore brings back the text and the default
    // text colour from before both changes.
    Bar().RestorePane(5);
    EXPECT_EQ(Bar().GetPaneInfoEx(5).m_strTextOn.str(), "kept");
    EXPECT_EQ(Bar().GetPaneInfoEx(5).m_crTextOn, GetSysColor(COLOR_MENUTEXT));
    Bar().SetPaneTexts(5, "again", "again");
    // The restore used up the copy: a later restore leaves "again" in place.
    Bar().RestorePane(5);
    EXPECT_EQ(Bar().GetPaneInfoEx(5).m_strTextOn.str(), "again");
}

TEST_F(WindowBarsTest, NoSizeGripWhileMaximised)
{
    // The grip is sampled two pixels in from the right, on the bottom row, where a drawn grip
    // shows the button shadow colour.
    auto gripPixel = [](const QImage& image) {
        return FromQColor(image.pixelColor(image.width() - 2, image.height() - 1));
    };
    ASSERT_FALSE(Frame().GetMainWindow()->isMaximized());
    const QImage normal = Paint();
    EXPECT_EQ(gripPixel(normal), GetSysColor(COLOR_BTNSHADOW));
    // Maximising goes through the frame so the bar sees the new state. The pump lets the window
    // system apply it before painting.
    Frame().ShowWindow(SW_SHOWMAXIMIZED);
    Pump(50);
    ASSERT_TRUE(Frame().GetMainWindow()->isMaximized());
    const QImage maximised = Paint();
    EXPECT_NE(gripPixel(maximised), GetSysColor(COLOR_BTNSHADOW));
    Shot(Bar().GetSafeHwnd(), "status-bar.png");
}

TEST_F(WindowBarsTest, AStatusBarThatCannotBeMadeSaysSo)
{
    static const UINT ids[] = {ID_SEPARATOR, ID_SEPARATOR};
    CPaneStatusBar bar;
    // A null parent makes Create fail. The failure shows exactly one message box, which the
    // fixture records in m_boxes.
    EXPECT_FALSE(bar.Create(nullptr, ids, 2, SBPS_STRETCH));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "Unable to create Statusbar.");
}

// Sizable bars docked on the main frame.
class SizableBarTest : public WindowBarsTest
{
protected:
    static void Mouse(QWidget* w, QEvent::Type type, CPoint pt, Qt::MouseButton button = Qt::LeftButton)
    {
        const QPointF p(pt.x, pt.y);
        // A press or double click holds the given button and a release holds none. A move reports
        // no changed button but keeps the given one held, so a move after a press drags, and a
        // move with NoButton only hovers.
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                             ? (type == QEvent::MouseMove ? Qt::MouseButtons(button) : Qt::NoButton)
                                             : Qt::MouseButtons(button);
        QMouseEvent e(type, p, w->mapToGlobal(p), type == QEvent::MouseMove ? Qt::NoButton : button, buttons,
                      Qt::NoModifier);
        // sendEvent delivers synchronously, so the bar's state can be checked right after each
        // call.
        QApplication::sendEvent(w, &e);
    }
    // Presses the edge, moves it by (dx, dy) and lets go.
    static void Drag(CSizableBar& bar, int dx, int dy)
    {
        // The press lands at the centre of the edge rectangle, in frame-widget coordinates, so the
        // drag starts on the sizing edge. The pump lets the dock widget take its new size.
        const CPoint c = bar.GetEdgeRect().CenterPoint();
        Mouse(bar.GetFrameWidget(), QEvent::MouseButtonPress, c);
        Mouse(bar.GetFrameWidget(), QEvent::MouseMove, CPoint(c.x + dx, c.y + dy));
        Mouse(bar.GetFrameWidget(), QEvent::MouseButtonRelease, CPoint(c.x + dx, c.y + dy));
        Pump(20);
    }
    std::unique_ptr<CSizableBar> MakeBar(DWORD dwAlign)
    {
        auto pBar = std::make_unique<CSizableBar>();
        // The bar is made 150 by 120 with ID 4001, so a bottom bar starts 120 high and a right bar
        // 150 wide. DockAt decides the side despite CBRS_TOP. EXPECT is used because gtest's
        // ASSERT cannot sit in a function that returns a value.
        EXPECT_TRUE(pBar->Create(&Frame(), 150, 120, 4001, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        pBar->DockAt(dwAlign);
        Pump(20);
        return pBar;
    }
};

TEST_F(SizableBarTest, EdgesSitOnTheInnerSideWithTheirCursor)
{
    // On each side the edge is a 6-pixel strip facing the frame's centre. Hovering it sets a
    // sizing cursor, and hovering the bar's middle sets another cursor.
    struct {
        DWORD dwAlign;
        UINT nDockBar;
        Qt::CursorShape shape;
        const char* pszSide;
    } cases[] = {
        {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT, Qt::SizeHorCursor, "right"},
        {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT, Qt::SizeHorCursor, "left"},
        {CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP, Qt::SizeVerCursor, "bottom"},
        {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM, Qt::SizeVerCursor, "top"},
    };
    for (const auto& c : cases) {
        auto pBar = MakeBar(c.dwAlign);
        EXPECT_EQ(pBar->GetDockBarID(), c.nDockBar) << c.pszSide;
        QWidget* f = pBar->GetFrameWidget();
        const CRect e = pBar->GetEdgeRect();
        const CRect expected = std::string(c.pszSide) == "right"  ? CRect(f->width() - 6, 0, f->width(), f->height())
                               : std::string(c.pszSide) == "left" ? CRect(0, 0, 6, f->height())
                               : std::string(c.pszSide) == "top"  ? CRect(0, 0, f->width(), 6)
                                                                  : CRect(0, f->height() - 6, f->width(), f->height());
        EXPECT_EQ(e, expected) << c.pszSide;
        // Hover moves pass NoButton so that no drag starts.
        Mouse(f, QEvent::MouseMove, e.CenterPoint(), Qt::NoButton);
        EXPECT_EQ(f->cursor().shape(), c.shape) << c.pszSide;
        Mouse(f, QEvent::MouseMove, CPoint(f->width() / 2, f->height() / 2), Qt::NoButton);
        EXPECT_NE(f->cursor().shape(), c.shape) << c.pszSide;
    }
    // The workspace's edge is on its right.
    CSizableBar& ws = Frame().GetWorkspaceBar();
    // The workspace bar docks left, so its edge ends at the frame widget's right side, and it
    // starts 360 wide.
    EXPECT_EQ(ws.GetDockBarID(), AFX_IDW_DOCKBAR_LEFT);
    EXPECT_EQ(ws.GetEdgeRect().right, ws.GetFrameWidget()->width());
    EXPECT_EQ(ws.GetExtent(), 360);
}

TEST_F(SizableBarTest, DragsStopAtTheMinimumAndAtTheDockSite)
{
    auto pBar = MakeBar(CBRS_ALIGN_BOTTOM);
    EXPECT_EQ(pBar->GetExtent(), 120);
    // Moving a bottom bar's top edge up by 50 grows it from 120 to 170, and the dock widget
    // follows.
    Drag(*pBar, 0, -50);
    EXPECT_EQ(pBar->GetExtent(), 170);
    EXPECT_EQ(pBar->GetDockWidget()->height(), 170);
    // Across the bar: the minimum.
    Drag(*pBar, 0, 400);
    // A drag 400 down would leave a negative extent, so the extent clamps at 32.
    EXPECT_EQ(pBar->GetExtent(), 32);
    // Beyond the frame: the old extent plus the frame's client height.
    const int nSite = pBar->GetDockSiteExtent();
    // A drag far above the frame is limited by the dock site. The extent becomes 32 plus the
    // site's extent, not 32 plus 20000.
    Drag(*pBar, 0, -20000);
    EXPECT_EQ(pBar->GetExtent(), 32 + nSite);
    pBar->SetExtent(100);
    Pump(20);
    // A right bar grows leftwards.
    auto pRight = MakeBar(CBRS_ALIGN_RIGHT);
    // A right bar's edge is on its left, so moving it 30 to the left widens it from 150 to 180.
    // The vertical size reports the same width.
    Drag(*pRight, -30, 0);
    EXPECT_EQ(pRight->GetExtent(), 180);
    EXPECT_EQ(pRight->GetVertSize().cx, 180);
}

TEST_F(SizableBarTest, ALostCaptureKeepsTheSizeAndRemovesTheBand)
{
    CSizableBar* pBar = &Frame().GetOutputBar();
    QWidget* f = pBar->GetFrameWidget();
    const CPoint c = pBar->GetEdgeRect().CenterPoint();
    // Pressing the edge starts tracking. The move then draws a band 60 pixels higher without
    // resizing yet.
    Mouse(f, QEvent::MouseButtonPress, c);
    ASSERT_TRUE(pBar->IsTracking());
    Mouse(f, QEvent::MouseMove, CPoint(c.x, c.y - 60));
    const CRect band = pBar->GetBandRect();
    EXPECT_FALSE(band.IsRectEmpty());
    Shot(Frame().GetMainWindow(), "bar-drag.png");
    QWidget other;
    other.show();
    // Another widget grabbing the mouse takes the capture from the bar. The 80 ms pump gives the
    // grab time to take effect before it is released.
    other.grabMouse();
    Pump(80);
    other.releaseMouse();
    EXPECT_FALSE(pBar->IsTracking());
    EXPECT_TRUE(pBar->GetBandRect().IsRectEmpty());
    // The release never reached the bar, so tracking ends, the band is cleared and the extent
    // stays at the default rather than taking the band's place.
    EXPECT_EQ(pBar->GetExtent(), OutputDefaultHere());
}

TEST_F(SizableBarTest, TheBodyNeitherFloatsNorMovesTheBar)
{
    auto pBar = MakeBar(CBRS_ALIGN_BOTTOM);
    QWidget* pClient = pBar->GetSafeHwnd();
    const QRect before = pBar->GetDockWidget()->geometry();
    // A double click, press, drag and release on the client widget, away from the frame widget's
    // edge, must neither float the dock widget nor move it.
    Mouse(pClient, QEvent::MouseButtonDblClick, CPoint(20, 20));
    Mouse(pClient, QEvent::MouseButtonPress, CPoint(20, 20));
    Mouse(pClient, QEvent::MouseMove, CPoint(200, 300));
    Mouse(pClient, QEvent::MouseButtonRelease, CPoint(200, 300));
    Pump(20);
    EXPECT_FALSE(pBar->GetDockWidget()->isFloating());
    EXPECT_EQ(pBar->GetDockWidget()->geometry(), before);
    EXPECT_EQ(pBar->GetDockBarID(), AFX_IDW_DOCKBAR_BOTTOM);
}

TEST_F(SizableBarTest, AFloatingBarHasNoEdgeAndKeepsItsWidthOnlyOnCommit)
{
    auto pBar = MakeBar(CBRS_ALIGN_BOTTOM);
    pBar->Float(TRUE);
    Pump(20);
    // Floating clears the dock bar ID to 0 and removes the edge, and a non-client press is
    // refused.
    EXPECT_EQ(pBar->GetDockBarID(), 0u);
    EXPECT_TRUE(pBar->GetEdgeRect().IsRectEmpty());
    EXPECT_FALSE(pBar->OnNcLButtonDown(CPoint(2, 2)));
    // Without LM_COMMIT, the asked width is clamped to at least 32 and the height stays 120, but
    // the stored float size is still 150 by 120. LM_LENGTHY reads the length as a height, clamped
    // to 32.
    EXPECT_EQ(pBar->CalcDynamicLayout(90, 0), CSize(90, 120));
    EXPECT_EQ(pBar->CalcDynamicLayout(10, 0), CSize(32, 120));
    EXPECT_EQ(pBar->GetFloatSize(), CSize(150, 120));
    EXPECT_EQ(pBar->CalcDynamicLayout(10, LM_LENGTHY), CSize(150, 32));
    // With LM_COMMIT the width of 90 is kept, and LM_MRUWIDTH then returns that same 90 by 32.
    EXPECT_EQ(pBar->CalcDynamicLayout(90, LM_COMMIT), CSize(90, 32));
    EXPECT_EQ(pBar->CalcDynamicLayout(0, LM_MRUWIDTH), CSize(90, 32));
    // The fixed layout stretches along the horizontal to 32767 and keeps the height of 120.
    EXPECT_EQ(pBar->CalcFixedLayout(TRUE, TRUE), CSize(32767, 120));
}

// A second kind of view for the output bar's tabs.
class COutputTestView : public CView
{
    // Dynamic creation lets AddView build this view from its RUNTIME_CLASS.
    DECLARE_DYNCREATE(COutputTestView)
};
IMPLEMENT_DYNCREATE(COutputTestView, CView)

TEST_F(WindowBarsTest, OutputBarLaysOutItsTabAndViewInsideTheClient)
{
    COutputBar& bar = Frame().GetOutputBar();
    // The frame's output bar docks at the bottom with the screen-derived default extent and holds
    // one view, the message view. Looking up CConfigEdit's runtime class returns the same view.
    EXPECT_EQ(bar.GetDockBarID(), AFX_IDW_DOCKBAR_BOTTOM);
    EXPECT_EQ(bar.GetExtent(), OutputDefaultHere());
    EXPECT_EQ(bar.GetTabCtrl().GetDlgCtrlID(), 482);
    ASSERT_EQ(bar.GetViewCount(), 1);
    EXPECT_EQ(bar.GetViewTitle(0).str(), "Output Message View");
    EXPECT_EQ(bar.GetView(0), Frame().GetMessageView());
    EXPECT_EQ(bar.GetView(RUNTIME_CLASS(CConfigEdit)), Frame().GetMessageView());
    EXPECT_EQ(bar.GetActiveView(), Frame().GetMessageView());
    int cx = 0, cy = 0;
    ASSERT_TRUE(bar.GetImageList().GetImageSize(cx, cy));
    EXPECT_EQ(cx, 16);
    // A client of 800 by 150 at the bottom.
    bar.SendMessage(WM_SIZE, 0, MAKELPARAM(800, 150));
    EXPECT_EQ(bar.GetTabCtrl().GetSafeHwnd()->geometry(), QRect(7, 7, 786, 136));
    EXPECT_EQ(Frame().GetMessageView()->GetSafeHwnd()->geometry(), QRect(9, 9, 781, 110));
    // Reselecting the current tab changes nothing.
    bar.SetActiveView(0);
    EXPECT_EQ(bar.GetActiveView(), Frame().GetMessageView());
    EXPECT_TRUE(Frame().GetMessageView()->IsWindowVisible());
    EXPECT_EQ(bar.GetCurrentTab(), 0);
    Pump(20);
    Shot(Frame().GetMainWindow(), "main-output.png");
}

TEST_F(WindowBarsTest, OutputBarTabsSwitchViewsAndCutLongTitles)
{
    COutputBar bar;
    ASSERT_TRUE(bar.Create(&Frame(), 150, 160, 4002, WS_CHILD | WS_VISIBLE | CBRS_TOP));
    bar.DockAt(CBRS_ALIGN_LEFT);
    // A 40-character title is cut to 31 bytes. Forty bytes of two-byte characters are cut to 30,
    // because a 31st byte would split a character.
    ASSERT_TRUE(bar.AddView("0123456789012345678901234567890123456789", RUNTIME_CLASS(COutputTestView)));
    // Two-byte characters: the cut never splits one.
    std::string strAccents;
    for (int i = 0; i < 20; ++i)
        strAccents += "\xC3\xA9";
    ASSERT_TRUE(bar.AddView(strAccents.c_str(), RUNTIME_CLASS(COutputTestView)));
    EXPECT_EQ(bar.GetViewTitle(0).str(), "0123456789012345678901234567890");
    EXPECT_EQ(bar.GetViewTitle(1).str(), strAccents.substr(0, 30));
    // A null runtime class makes AddView fail and adds no tab.
    EXPECT_FALSE(bar.AddView("none", nullptr));
    CView* pFirst = bar.GetView(0);
    CView* pSecond = bar.GetView(1);
    // A view added behind the current tab stays disabled and hidden inside the bar.
    EXPECT_FALSE(pSecond->IsWindowEnabled());
    EXPECT_FALSE(pSecond->GetSafeHwnd()->isVisibleTo(bar.GetSafeHwnd()));
    // The user picks the second tab.
    auto* pTabs = qobject_cast<QTabWidget*>(bar.GetTabCtrl().GetSafeHwnd());
    ASSERT_NE(pTabs, nullptr);
    // Changing the QTabWidget's index directly, as a user click would, goes through the bar. It
    // makes the second view active and enabled and disables the first.
    pTabs->setCurrentIndex(1);
    EXPECT_EQ(bar.GetActiveView(), pSecond);
    EXPECT_EQ(bar.GetCurrentTab(), 1);
    EXPECT_TRUE(pSecond->IsWindowEnabled());
    EXPECT_FALSE(pFirst->IsWindowEnabled());
    // An index of -1 is ignored. Selecting by runtime class picks the first view of that class,
    // tab 0, and moves the widget's current tab with it.
    bar.SetActiveView(-1);
    EXPECT_EQ(bar.GetCurrentTab(), 1);
    bar.SetActiveView(RUNTIME_CLASS(COutputTestView));
    EXPECT_EQ(bar.GetCurrentTab(), 0);
    EXPECT_EQ(pTabs->currentIndex(), 0);
    // Docked at a side, the tab area loses 18 pixels instead of 14.
    bar.SendMessage(WM_SIZE, 0, MAKELPARAM(300, 200));
    EXPECT_EQ(pTabs->geometry(), QRect(7, 7, 286, 182));
    // The view keeps its 2-pixel inset from the tab area, giving 281 by 156.
    EXPECT_EQ(pFirst->GetSafeHwnd()->geometry(), QRect(9, 9, 281, 156));
}

TEST_F(WindowBarsTest, OutputWindowCommandTogglesTheBarItsCheckAndTheSetting)
{
    CConfigSettings& settings = m_pApp->GetSettings();
    // The test assumes the fixture starts with the message view shown.
    ASSERT_EQ(settings.GetShowMessageView(), 1);
    QDockWidget* pDock = Frame().GetOutputBar().GetDockWidget();
    ASSERT_TRUE(pDock->isVisible());
    struct { int nShow; bool bVisible; } steps[] = {{0, false}, {1, true}};
    for (const auto& step : steps) {
        // ID_VIEW_OUTPUT toggles. Each send flips the dock's visibility, stores 0 or 1 as the
        // setting and makes the command's check match, so two sends return to the start.
        Frame().SendMessage(WM_COMMAND, ID_VIEW_OUTPUT, 0);
        Pump();
        EXPECT_EQ(settings.GetShowMessageView(), step.nShow);
        EXPECT_EQ(pDock->isVisible(), step.bVisible);
        CCmdUI state;
        // GetCommandState fills the CCmdUI as a menu update would, so the check can be read
        // without a menu.
        Frame().GetCommandState(ID_VIEW_OUTPUT, state);
        EXPECT_EQ(state.m_nCheck, step.nShow);
    }
}

TEST(WindowLayoutFile, BadFilesGiveTheDefaultsAndExtentsStayOnTheScreen)
{
    // A per-process directory keeps parallel test runs from sharing the file.
    const auto dir = std::filesystem::temp_directory_path() / ("tarvic-layout-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const CString strPath = (dir / "layout.ini").string().c_str();
    const CRect rcScreen(0, 0, 1280, 1024);
    // Each case writes raw bytes and reads them against a 1280 by 1024 screen. A file with no
    // [Layout] section, unreadable bytes, non-numeric or overflowing values, or too large a size
    // gives the defaults: width 360, a sixth of the height and an empty rectangle. The oversized
    // case shows the whole file is dropped, valid line included.
    struct {
        const char* pszName;
        std::string strText;
        int nWorkspace, nOutput;
        CRect rcNormal;
    } cases[] = {
        {"good", "[Layout]\r\nWorkspaceWidth=250\r\nOutputHeight=180\r\nFrameLeft=10\r\nFrameTop=20\r\n"
                 "FrameWidth=800\r\nFrameHeight=600\r\n", 250, 180, CRect(10, 20, 810, 620)},
        {"foreign", "[Other]\nWorkspaceWidth=250\n", 360, 100, CRect(0, 0, 0, 0)},
        {"binary", std::string("\x00\xFF[Layout\x01=\n\xC3", 10), 360, 100, CRect(0, 0, 0, 0)},
        {"not numbers", "[Layout]\nWorkspaceWidth=wide\nOutputHeight=12x\nFrameLeft=1e3\n", 360, 100, CRect(0, 0, 0, 0)},
        {"too large", "[Layout]\nWorkspaceWidth=99999999\nOutputHeight=-5\nFrameLeft=-4000\nFrameTop=5000\n"
                      "FrameWidth=9000\nFrameHeight=300\n", 1280, 32, CRect(0, 724, 1280, 1024)},
        {"overflow", "[Layout]\nWorkspaceWidth=99999999999999999999\n", 360, 100, CRect(0, 0, 0, 0)},
        {"oversized", "[Layout]\nWorkspaceWidth=250\n" + std::string(20000, ';'), 360, 100, CRect(0, 0, 0, 0)},
    };
    for (const auto& c : cases) {
        {
            std::ofstream out(strPath.str(), std::ios::binary | std::ios::trunc);
            out << c.strText;
        }
        CWindowLayout layout;
        // A non-default starting width shows that Read overwrites the field even when the file is
        // unusable.
        layout.m_nWorkspaceWidth = 1;
        layout.Read(strPath, rcScreen);
        EXPECT_EQ(layout.m_nWorkspaceWidth, c.nWorkspace) << c.pszName;
        // 100 stands for the default, a sixth of this screen.
        EXPECT_EQ(layout.m_nOutputHeight, c.nOutput == 100 ? 1024 / 6 : c.nOutput) << c.pszName;
        EXPECT_EQ(layout.m_rcNormal, c.rcNormal) << c.pszName;
    }
    // Written in one step, read back the same.
    CWindowLayout layout;
    layout.m_nWorkspaceWidth = 300;
    layout.m_nOutputHeight = 222;
    layout.m_rcNormal = CRect(5, 6, 705, 506);
    ASSERT_TRUE(layout.Write(strPath));
    // No .tmp file may remain beside the layout after Write returns.
    EXPECT_FALSE(std::filesystem::exists(dir / "layout.ini.tmp"));
    CWindowLayout back;
    back.Read(strPath, rcScreen);
    EXPECT_EQ(back.m_nWorkspaceWidth, 300);
    EXPECT_EQ(back.m_nOutputHeight, 222);
    EXPECT_EQ(back.m_rcNormal, CRect(5, 6, 705, 506));
    std::filesystem::remove(strPath.str());
    // With the file removed, Read falls back to WORKSPACE_DEFAULT.
    back.Read(strPath, rcScreen);
    EXPECT_EQ(back.m_nWorkspaceWidth, CWindowLayout::WORKSPACE_DEFAULT);
    // Without a stored height the message view grows with the screen, never below the default.
    for (auto [cyScreen, nOutput] : {std::pair{600, 100}, std::pair{1080, 180}, std::pair{1440, 240}}) {
        back.Read(strPath, CRect(0, 0, 2560, cyScreen));
        EXPECT_EQ(back.m_nOutputHeight, nOutput) << cyScreen;
    }
    std::filesystem::remove_all(dir);
}

// The workspace's two tabs show their titles whole, in both languages, at the bar's width of a first start.
TEST_F(WindowBarsTest, TheWorkspaceTabsShowWholeAtTheFirstWidth)
{
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    // The language is read from a system setting at start-up, so the application is rebuilt for
    // each language. The setting and the resource language are put back after the loop.
    for (EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        SetSystem("sLanguage", enLanguage == LANGUAGE_FRENCH ? "FRA" : "ENG");
        m_pApp.reset();
        m_pApp = NewApp();
        ASSERT_TRUE(m_pApp->InitInstance());
        Frame().GetMainWindow()->showNormal();
        Frame().GetMainWindow()->resize(1024, 700);
        Pump(20);
        CWorkspaceBar& ws = Frame().GetWorkspaceBar();
        EXPECT_EQ(ws.GetExtent(), CWindowLayout::WORKSPACE_DEFAULT);
        auto* pTabs = qobject_cast<QTabWidget*>(ws.GetTabCtrl().GetSafeHwnd());
        ASSERT_NE(pTabs, nullptr);
        QTabBar* pBar = pTabs->tabBar();
        ASSERT_EQ(pBar->count(), 2);
        Shot(ws.GetSafeHwnd(), enLanguage == LANGUAGE_FRENCH ? "workspace-tabs-fr.png" : "workspace-tabs.png");
        for (int i = 0; i < pBar->count(); ++i) {
            const QRect tab = pBar->tabRect(i);
            // Each tab must be at least as wide as its text's advance plus the icon width, and
            // must lie wholly inside the tab bar.
            const int nNeeded = QFontMetrics(pBar->font()).horizontalAdvance(pBar->tabText(i)) + pBar->iconSize().width();
            EXPECT_GE(tab.width(), nNeeded) << pBar->tabText(i).toStdString();
            EXPECT_TRUE(pBar->rect().contains(tab)) << pBar->tabText(i).toStdString();
        }
    }
    SetSystem("sLanguage", "ENG");
    SetResourceLanguage(enPrevious);
}

// The status bar's panes, in every communication mode, module state and access, and the message view's
// heads and cells show their texts whole where they are drawn, in both languages, in a window of 1024 by 768.
TEST_F(WindowBarsTest, StatusPanesAndMessageViewShowTheirTextsWholeInBothLanguages)
{
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    // Each language rebuilds the application at 1024 by 768 and logs three messages at levels 0, 1
    // and 2 to fill the message view.
    for (EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        const std::string strLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
        SetSystem("sLanguage", enLanguage == LANGUAGE_FRENCH ? "FRA" : "ENG");
        m_pApp.reset();
        m_pApp = NewApp();
        ASSERT_TRUE(m_pApp->InitInstance());
        Frame().OnIdleUpdateCmdUI();
        Pump();
        Frame().GetMainWindow()->showNormal();
        Frame().GetMainWindow()->resize(1024, 768);
        Pump(20);
        m_pApp->GetLogger().WriteMessage("An error", 0);
        m_pApp->GetLogger().WriteMessage("A warning", 1);
        m_pApp->GetLogger().WriteMessage("A note", 2);
        QTreeWidget* pMessages = Frame().GetMessageView()->GetListCtrl().GetTreeWidget();
        ASSERT_NE(pMessages, nullptr);
        std::string strCut;
        // All 4 modes, 5 states and 2 access values are set in turn, 40 combinations in all. Texts
        // drawn cut are collected into one string so a failure lists every one of them.
        for (DWORD dwMode = 1; dwMode <= 4; ++dwMode)
            for (DWORD dwState = 0; dwState <= 4; ++dwState)
                for (DWORD dwAccess = 0; dwAccess <= 1; ++dwAccess) {
                    Frame().ConfigInfoSetOnlineState(dwMode, dwState, dwAccess);
                    Pump();
                    // repaint draws at once, so the bar's drawn texts match this combination
                    // before the next one is set.
                    Bar().GetSafeHwnd()->repaint();
                    for (const std::string& str : CutTextsOfWindow(*Bar().GetSafeHwnd()))
                        strCut += "\n  " + str;
                }
        for (const std::string& str : CutTextsOfWindow(*pMessages))
            strCut += "\n  " + str;
        Shot(Frame().GetMainWindow(), ("main-window-whole-" + strLanguage + ".png").c_str());
        EXPECT_EQ(strCut, "") << strLanguage;
    }
    SetSystem("sLanguage", "ENG");
    SetResourceLanguage(enPrevious);
}

TEST_F(WindowBarsTest, BarExtentsComeBackAfterARestart)
{
    const std::filesystem::path pathLayout = CWindowLayout::DefaultPath().str();
    EXPECT_EQ(Frame().GetWorkspaceBar().GetExtent(), CWindowLayout::WORKSPACE_DEFAULT);
    EXPECT_EQ(Frame().GetOutputBar().GetExtent(), OutputDefaultHere());
    Frame().GetWorkspaceBar().SetExtent(250);
    Frame().GetOutputBar().SetExtent(180);
    Pump(20);
    // The layout file is written when the application is destroyed, so the reset must come before
    // the existence check. The new application then reads the stored extents back.
    m_pApp.reset();
    ASSERT_TRUE(std::filesystem::exists(pathLayout));
    m_pApp = NewApp();
    ASSERT_TRUE(m_pApp->InitInstance());
    Pump(20);
    EXPECT_EQ(Frame().GetWorkspaceBar().GetExtent(), 250);
    EXPECT_EQ(Frame().GetOutputBar().GetExtent(), 180);
    Frame().GetMainWindow()->showNormal();
    Pump(20);
    // Once the window is normal, the dock widget itself takes the restored height.
    EXPECT_EQ(Frame().GetOutputBar().GetDockWidget()->height(), 180);
}

TEST_F(WindowBarsTest, ChildFrameOpensMaximisedWithoutSystemMenu)
{
    auto* pChild = new CChildFrame;
    // LoadFrame is given WS_SYSMENU, yet the child ends up maximised in an MDI sub-window without
    // a system menu, keeping its title, minimise and maximise hints.
    ASSERT_TRUE(pChild->LoadFrame(0, WS_SYSMENU | WS_CHILD));
    pChild->ActivateFrame();
    Pump(20);
    auto* s = qobject_cast<QMdiSubWindow*>(pChild->GetSafeHwnd());
    ASSERT_NE(s, nullptr);
    // The MDI area makes it a child of its own.
    EXPECT_EQ(pChild->GetStyle(), CChildFrame::FrameStyle() & ~WS_CHILD);
    EXPECT_EQ(pChild->GetStyle() & WS_SYSMENU, 0u);
    EXPECT_TRUE(s->isMaximized());
    const Qt::WindowFlags flags = s->windowFlags();
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowSystemMenuHint);
    pChild->SetWindowText("Child");
    Shot(Frame().GetMainWindow(), "child-frame.png");
    // The child is destroyed and the events pumped before the fixture's application is torn down.
    pChild->DestroyWindow();
    Pump();
}
