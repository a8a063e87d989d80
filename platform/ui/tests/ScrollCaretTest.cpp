// A window's own scroll bars, the caret, drag detection and off-screen
// painting.
#include "UiTestSupport.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/OffscreenDC.h"
#include "platform/ui/ScrollCaret.h"
#include "platform/ui/Wnd.h"

#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A dialog template with no controls; SetUp loads it and creates it as the parent of the scroll
// window.
const char* kScrollDialog = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 9011, "title": "Scroll", "size": [200, 100],
    "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME"],
    "controls": []
  }]
})";

// Records its scroll messages and moves its position only when told.
class CScrollWnd : public CWnd
{
public:
    // Every scroll code the window receives, in order, so a test can compare whole sequences.
    std::vector<UINT> m_codes;
    // While false, SB_LINEDOWN is only recorded and the bar keeps its position; while true, the
    // handler moves it down by one.
    bool m_bFollow = false;
    void OnVScroll(UINT nSBCode, UINT, CWnd* pBar) override
    {
        // The codes come from the window's own WS_VSCROLL bar, not from a scroll bar control, so
        // no bar is passed.
        EXPECT_EQ(nullptr, pBar);
        m_codes.push_back(nSBCode);
        if (m_bFollow && nSBCode == SB_LINEDOWN)
            SetScrollPos(SB_VERT, GetScrollPos(SB_VERT) + 1);
        // During a thumb drag, SIF_TRACKPOS reads where the thumb is, while the position itself
        // stays unchanged.
        if (nSBCode == SB_THUMBTRACK) {
            SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
            GetScrollInfo(SB_VERT, &si);
            m_nTrack = si.nTrackPos;
        }
    }
    void OnPaint() override
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        // The red fill goes to the off-screen DC; only BitBlt copies it to the window, which the
        // first test checks by grabbing a pixel.
        COffscreenDC mem(&dc, rc);
        mem.FillSolidRect(&rc, RGB(255, 0, 0));
        mem.BitBlt();
    }
    // Stays -1 until an SB_THUMBTRACK arrives.
    int m_nTrack = -1;
};

class ScrollCaretTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kScrollDialog, &strError)) << strError.GetString();
        // Registration fails when an earlier test already registered the class; accepting that
        // lets SetUp run once per test.
        ASSERT_TRUE(RegisterWindowClass("TestScroll", nullptr) || IsWindowClassRegistered("TestScroll"));
        ASSERT_TRUE(m_dlg.Create(9011));
        ASSERT_TRUE(m_wnd.Create("TestScroll", "", WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL,
                                 CRect(0, 0, 200, 120), &m_dlg, 500));
        m_dlg.ShowWindow(SW_SHOW);
    }
    void TearDown() override
    {
        // The drag handler and the caret are global rather than per window, so they are reset so
        // that they do not leak into the next test.
        SetDragDetectHandler({});
        DestroyCaret();
        m_dlg.DestroyWindow();
    }
    CDialog m_dlg;
    CScrollWnd m_wnd;
};

TEST_F(ScrollCaretTest, TheWindowDecidesThePosition)
{
    // Range 0 to 20 with a page of 5 allows at most 20 - 5 + 1 = 16, so the requested 30 is
    // clamped to 16.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 20, 5, 30, 0};
    ASSERT_TRUE(m_wnd.SetScrollInfo(SB_VERT, &si));
    EXPECT_EQ(16, m_wnd.GetScrollPos(SB_VERT)); // kept where a page still fits
    m_wnd.SetScrollPos(SB_VERT, 2);
    QScrollBar* pBar = WindowScrollBar(m_wnd.m_hWnd, SB_VERT);
    ASSERT_NE(nullptr, pBar);
    EXPECT_TRUE(pBar->isVisible());
    CRect rc;
    m_wnd.GetClientRect(&rc);
    // The vertical bar takes its width from the client area, and the horizontal bar takes its
    // height.
    EXPECT_EQ(200 - pBar->width(), rc.Width());
    EXPECT_LT(rc.Height(), 120);

    // A click on the arrow asks; the position stays until the window sets it.
    pBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ((std::vector<UINT>{SB_LINEDOWN}), m_wnd.m_codes);
    // Without m_bFollow the window ignores the request, so the bar stays at 2.
    EXPECT_EQ(2, pBar->value());
    m_wnd.m_bFollow = true;
    pBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(3, pBar->value());
    EXPECT_EQ(3, m_wnd.GetScrollPos(SB_VERT));

    // Dragging the thumb: tracking positions, then the final one and the end.
    m_wnd.m_codes.clear();
    pBar->setSliderDown(true);
    pBar->setSliderPosition(7);
    pBar->setSliderDown(false);
    EXPECT_EQ((std::vector<UINT>{SB_THUMBTRACK, SB_THUMBPOSITION, SB_ENDSCROLL}), m_wnd.m_codes);
    EXPECT_EQ(7, m_wnd.m_nTrack);
    // The window never sets a position on thumb messages, so the bar returns to 3.
    EXPECT_EQ(3, pBar->value());

    // Off-screen painting reaches the window.
    QImage image = m_wnd.m_hWnd->grab(QRect(0, 0, 10, 10)).toImage();
    EXPECT_EQ(QColor(255, 0, 0), image.pixelColor(5, 5));
}

TEST_F(ScrollCaretTest, OneCaretAndDragDetection)
{
    // A new caret starts hidden until ShowCaret.
    m_wnd.CreateSolidCaret(3, 12);
    ASSERT_NE(nullptr, CaretWidget());
    EXPECT_FALSE(IsCaretShown());
    CWnd::SetCaretPos(CPoint(10, 20));
    m_wnd.ShowCaret();
    EXPECT_TRUE(IsCaretShown());
    EXPECT_EQ(QPoint(10, 20), CaretWidget()->pos());
    EXPECT_EQ(QSize(3, 12), CaretWidget()->size());
    EXPECT_EQ(CPoint(10, 20), CWnd::GetCaretPos());
    m_wnd.HideCaret();
    EXPECT_FALSE(IsCaretShown());
    // A new caret replaces the old one.
    m_wnd.CreateSolidCaret(5, 5);
    EXPECT_EQ(QSize(5, 5), CaretWidget()->size());
    EXPECT_TRUE(DestroyCaret());
    EXPECT_EQ(nullptr, CaretWidget());
    // There is no caret left to destroy.
    EXPECT_FALSE(DestroyCaret());

    // Without the button held nothing is dragged; a handler answers for the user.
    EXPECT_FALSE(m_wnd.DragDetect(CPoint(1, 1)));
    // The handler decides by x alone: 9 drags, 1 does not.
    SetDragDetectHandler([](HWND, POINT pt) { return pt.x > 5 ? TRUE : FALSE; });
    EXPECT_TRUE(m_wnd.DragDetect(CPoint(9, 1)));
    EXPECT_FALSE(m_wnd.DragDetect(CPoint(1, 1)));
}

} // namespace
