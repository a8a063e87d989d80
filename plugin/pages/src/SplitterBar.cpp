/*
 * Provides a draggable bar between two sibling panes of one parent. SetPanes centres the bar on
 * the first pane's trailing edge, LayoutPanes makes both panes meet it, and Bound turns the least
 * pane sizes into a range for the bar's leading edge in parent client coordinates. A press on the
 * bar captures the mouse, and moves show a rubber band over the parent that follows the cursor.
 * The release clamps the position to that range, moves the bar, re-lays the panes and sends
 * WM_SPLITTER_MOVED to the parent. m_bHorizontal picks the axis throughout: a horizontal bar moves
 * up and down.
 */
#include "pages/SplitterBar.h"

#include "platform/ui/Gdi.h"

#include <QCursor>
#include <QFrame>
#include <QRubberBand>
#include <QWidget>

#include <algorithm>

CSplitterBar::CSplitterBar() = default;

CSplitterBar::~CSplitterBar()
{
    // DrawTracker creates the rubber band only on the first drag, so it may still be null here;
    // deleting a null pointer does nothing.
    delete m_pTracker.data();
}

BOOL CSplitterBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, BOOL bHorizontal)
{
    // The orientation is stored before the window exists, so code that reads it during creation
    // sees the chosen axis: CreateWidget uses it for the cursor and OnCreate for the range.
    m_bHorizontal = bHorizontal;
    return CWnd::Create(nullptr, "", dwStyle, rect, pParentWnd, nID);
}

QWidget* CSplitterBar::CreateWidget(LPCTSTR, DWORD dwStyle, QWidget* pParent)
{
    // A plain window whose frame is its whole look.
    auto* pFrame = new QFrame(pParent);
    if ((dwStyle & (WS_DLGFRAME | WS_BORDER)) != 0)
        pFrame->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // A horizontal bar is dragged up and down, hence the vertical-split cursor, and the other way
    // round.
    pFrame->setCursor(m_bHorizontal ? Qt::SplitVCursor : Qt::SplitHCursor);
    return pFrame;
}

int CSplitterBar::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    const int nResult = CWnd::OnCreate(lpCreateStruct);
    // m_rcBar is kept in screen coordinates, while m_nMin and m_nMax are kept in parent client
    // coordinates.
    GetWindowRect(&m_rcBar);
    // The bar is raised so that the panes, which LayoutPanes makes overlap it by a border, do not
    // cover it.
    m_hWnd->raise();
    if (CWnd* pParent = GetParent()) {
        CRect rcClient;
        pParent->GetClientRect(&rcClient);
        // Until Bound runs, the range is the parent's whole client extent along the drag axis.
        m_nMin = m_bHorizontal ? rcClient.top : rcClient.left;
        m_nMax = m_bHorizontal ? rcClient.bottom : rcClient.right;
    }
    return nResult;
}

void CSplitterBar::OnPaint()
{
    // Nothing to draw: the frame is the bar.
    Default();
}

CRect CSplitterBar::ParentRect(CWnd* pWnd) const
{
    CRect rc;
    pWnd->GetWindowRect(&rc);
    // Without a parent, the rectangle is left in screen coordinates.
    if (CWnd* pParent = GetParent())
        pParent->ScreenToClient(&rc);
    return rc;
}

CPoint CSplitterBar::ToScreen(CPoint point) const
{
    ClientToScreen(&point);
    return point;
}

void CSplitterBar::SetPanes(CWnd* pWnd1, CWnd* pWnd2)
{
    m_pWnd1 = pWnd1;
    m_pWnd2 = pWnd2;
    if (m_pWnd1 == nullptr || m_pWnd2 == nullptr || m_hWnd == nullptr)
        return;
    const CRect rc1 = ParentRect(m_pWnd1);
    CRect rcBar = rc1;
    if (m_bHorizontal) {
        const int nSize = GetSystemMetrics(SM_CXFRAME);
        // This centres the bar on the first pane's trailing edge: with a frame metric of 4 and
        // rc1.bottom of 100, the bar spans 98 to 102.
        rcBar.top = rc1.bottom - nSize / 2;
        rcBar.bottom = rcBar.top + nSize;
    } else {
        const int nSize = GetSystemMetrics(SM_CYFRAME);
        rcBar.left = rc1.right - nSize / 2;
        rcBar.right = rcBar.left + nSize;
    }
    MoveWindow(&rcBar);
    // The panes are moved to the bar first, so Bound reads their final rectangles.
    LayoutPanes();
    Bound();
}

void CSplitterBar::SetLeast(int nFirst, int nSecond)
{
    m_nLeast1 = nFirst;
    m_nLeast2 = nSecond;
    // Before the panes and the window exist, the sizes are only stored; SetPanes applies them
    // later through Bound.
    if (m_pWnd1 != nullptr && m_pWnd2 != nullptr && m_hWnd != nullptr)
        Bound();
}

void CSplitterBar::Bound()
{
    const CRect rc1 = ParentRect(m_pWnd1);
    const CRect rc2 = ParentRect(m_pWnd2);
    const CRect rcBar = ParentRect(this);
    // Horizontal example: rc1.top 0 and m_nLeast1 50 give m_nMin 50. rc2.bottom 400, m_nLeast2 60,
    // bar height 4 and border 1 give m_nMax 400 - 60 - 3 = 337, the lowest top edge the bar may
    // take.
    m_nMin = (m_bHorizontal ? rc1.top : rc1.left) + m_nLeast1;
    // The second pane starts past the bar, less the border they share: that much less room for it.
    const int nPast = m_bHorizontal ? rcBar.Height() - GetSystemMetrics(SM_CYBORDER)
                                    : rcBar.Width() - GetSystemMetrics(SM_CXBORDER);
    // m_nMax is kept at least m_nMin, so the clamp in OnLButtonUp never gets an inverted range,
    // even when the panes are too small for both least sizes.
    m_nMax = std::max(m_nMin, (m_bHorizontal ? rc2.bottom : rc2.right) - m_nLeast2 - nPast);
}

void CSplitterBar::LayoutPanes()
{
    if (m_pWnd1 == nullptr || m_pWnd2 == nullptr)
        return;
    const CRect rcBar = ParentRect(this);
    CRect rc1 = ParentRect(m_pWnd1);
    CRect rc2 = ParentRect(m_pWnd2);
    // Each pane overlaps the bar by one border.
    if (m_bHorizontal) {
        const int nBorder = GetSystemMetrics(SM_CYBORDER);
        // Only the edges facing the bar move; each pane keeps its far edge.
        rc1.bottom = rcBar.top + nBorder;
        rc2.top = rcBar.bottom - nBorder;
    } else {
        const int nBorder = GetSystemMetrics(SM_CXBORDER);
        rc1.right = rcBar.left + nBorder;
        rc2.left = rcBar.right - nBorder;
    }
    m_pWnd1->MoveWindow(&rc1, TRUE);
    m_pWnd2->MoveWindow(&rc2, TRUE);
    if (CWnd* pParent = GetParent())
        pParent->Invalidate();
}

void CSplitterBar::DrawTracker(CPoint ptScreen)
{
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return;
    // The bar's rectangle is shifted along the drag axis so its leading edge sits at the cursor.
    // The band itself is not clamped; only the final drop is.
    m_rcNew = m_rcBar;
    if (m_bHorizontal)
        m_rcNew.OffsetRect(0, ptScreen.y - m_rcBar.top);
    else
        m_rcNew.OffsetRect(ptScreen.x - m_rcBar.left, 0);
    pParent->ScreenToClient(&m_rcNew);
    // The band over the parent replaces the old one in one move.
    if (m_pTracker == nullptr)
        m_pTracker = new QRubberBand(QRubberBand::Rectangle, pParent->m_hWnd);
    m_pTracker->setGeometry(m_rcNew.left, m_rcNew.top, m_rcNew.Width(), m_rcNew.Height());
    m_pTracker->show();
    m_pTracker->raise();
    m_rcOld = m_rcNew;
}

void CSplitterBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    CRect rcWindow;
    GetWindowRect(&rcWindow);
    // point arrives in client coordinates and is tested in screen coordinates against the window
    // rectangle.
    const CPoint ptScreen = ToScreen(point);
    if (!rcWindow.PtInRect(ptScreen)) {
        CWnd::OnLButtonDown(nFlags, point);
        return;
    }
    // Capture keeps moves and the release coming here once the cursor leaves the thin bar. m_rcBar
    // is refreshed because the bar may have moved since OnCreate.
    SetCapture();
    m_bDragging = TRUE;
    m_rcBar = rcWindow;
    DrawTracker(ptScreen);
}

void CSplitterBar::OnMouseMove(UINT nFlags, CPoint point)
{
    // Moves without the left button, or outside a drag, fall through to the default handler.
    if ((nFlags & MK_LBUTTON) != 0 && m_bDragging) {
        DrawTracker(ToScreen(point));
        return;
    }
    CWnd::OnMouseMove(nFlags, point);
}

void CSplitterBar::OnLButtonUp(UINT nFlags, CPoint point)
{
    if (m_bDragging) {
        const CPoint ptScreen = ToScreen(point);
        DrawTracker(ptScreen);
        CWnd* pParent = GetParent();
        // Both coordinates hold the same bound, so one ClientToScreen converts it for either axis.
        // With the parent's client origin at screen (200, 150), m_nMin 50 and m_nMax 337 give
        // ptMin.y 200 and ptMax.y 487. A release at y 600 then puts the bar's top at 487, which is
        // 337 in client coordinates.
        CPoint ptMin(m_nMin, m_nMin);
        CPoint ptMax(m_nMax, m_nMax);
        if (pParent != nullptr) {
            pParent->ClientToScreen(&ptMin);
            pParent->ClientToScreen(&ptMax);
        }
        CRect rcBar = m_rcBar;
        if (m_bHorizontal)
            rcBar.OffsetRect(0, std::clamp(ptScreen.y, ptMin.y, ptMax.y) - m_rcBar.top);
        else
            rcBar.OffsetRect(std::clamp(ptScreen.x, ptMin.x, ptMax.x) - m_rcBar.left, 0);
        if (pParent != nullptr)
            pParent->ScreenToClient(&rcBar);
        MoveWindow(&rcBar, TRUE);
        // Capture is released and the band hidden only after the bar has moved; the band stays
        // allocated for the next drag.
        ReleaseCapture();
        m_bDragging = FALSE;
        if (m_pTracker != nullptr)
            m_pTracker->hide();
        // The parent is notified only after the panes have been re-laid around the bar's new
        // place.
        LayoutPanes();
        if (pParent != nullptr)
            pParent->SendMessage(WM_SPLITTER_MOVED, 0, 0);
    }
    CWnd::OnLButtonUp(nFlags, point);
}
