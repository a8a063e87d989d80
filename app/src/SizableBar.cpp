/*
 * Makes a control bar that lives inside a title-less dock widget on a main window and is resized
 * by dragging a sizing edge on its inner side. CreateWidget builds the dock, a frame widget that
 * draws the borders and edge and receives the mouse, and the client widget the bar uses as its
 * window. Dock position changes reach OnWindowPosChanged, which records the dock side in
 * m_nDockBarID and lets OnNcCalcSize place the edge and margins. A drag goes from OnNcLButtonDown
 * through OnTrackMouseMove to StopTracking and moves a hatched band over the dock site. The
 * accepted move becomes the new extent, which is applied with resizeDocks.
 */
#include "SizableBar.h"

#include <QDockWidget>
#include <QMainWindow>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

// The non-client part of the bar: borders, the sizing edge and its drag.
class CSizableBarFrame : public QWidget
{
public:
    CSizableBarFrame(CSizableBar* pBar, QWidget* pParent) : QWidget(pParent), m_pBar(pBar)
    {
        // Mouse tracking lets moves without a pressed button reach mouseMoveEvent, which switches
        // the cursor over the edge.
        setMouseTracking(true);
        auto* pLayout = new QVBoxLayout(this);
        // Margins start at zero; OnNcCalcSize later sets them to the border and edge widths.
        pLayout->setContentsMargins(0, 0, 0, 0);
        pLayout->setSpacing(0);
        m_captureTimer.setInterval(20);
        // Every 20 ms during a drag, losing the mouse grab to another widget cancels the drag
        // through OnCaptureChanged.
        QObject::connect(&m_captureTimer, &QTimer::timeout, this, [this] {
            if (m_pBar && m_pBar->m_bTracking && QWidget::mouseGrabber() != this)
                m_pBar->OnCaptureChanged();
        });
    }
    // Called by the bar's destructor, so later events on this frame no longer reach the bar.
    void Detach() { m_pBar = nullptr; }
    QTimer m_captureTimer;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), ToQColor(GetSysColor(COLOR_BTNFACE)));
        if (!m_pBar)
            return;
        const DWORD dw = m_pBar->GetBarStyle();
        const QColor light = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT));
        const QColor shadow = ToQColor(GetSysColor(COLOR_BTNSHADOW));
        const int r = width() - 1, b = height() - 1;
        // The left and top borders use the highlight colour and the right and bottom borders the
        // shadow colour, each drawn only when its style bit is set.
        if (dw & CBRS_BORDER_LEFT) {
            p.setPen(light);
            p.drawLine(0, 0, 0, b);
        }
        if (dw & CBRS_BORDER_TOP) {
            p.setPen(light);
            p.drawLine(0, 0, r, 0);
        }
        if (dw & CBRS_BORDER_RIGHT) {
            p.setPen(shadow);
            p.drawLine(r, 0, r, b);
        }
        if (dw & CBRS_BORDER_BOTTOM) {
            p.setPen(shadow);
            p.drawLine(0, b, r, b);
        }
        const CRect e = m_pBar->GetEdgeRect();
        if (!e.IsRectEmpty()) {
            // Raised: highlight top-left, shadow bottom-right.
            p.setPen(light);
            p.drawLine(e.left, e.top, e.right - 1, e.top);
            p.drawLine(e.left, e.top, e.left, e.bottom - 1);
            p.setPen(shadow);
            p.drawLine(e.left, e.bottom - 1, e.right - 1, e.bottom - 1);
            p.drawLine(e.right - 1, e.top, e.right - 1, e.bottom - 1);
        }
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Only a left press can start a drag, and only inside the edge. The event is accepted so
        // it does not propagate to the dock widget.
        if (m_pBar && e->button() == Qt::LeftButton)
            m_pBar->OnNcLButtonDown(Pt(e));
        e->accept();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!m_pBar)
            return;
        if (m_pBar->IsTracking()) {
            m_pBar->OnTrackMouseMove(Pt(e));
        } else if (m_pBar->GetEdgeRect().PtInRect(Pt(e))) {
            // A bar docked at the top or bottom is sized up and down, so it shows the vertical
            // sizing cursor.
            setCursor(m_pBar->IsHorzDocked() ? Qt::SizeVerCursor : Qt::SizeHorCursor);
        } else {
            unsetCursor();
        }
        e->accept();
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (m_pBar && m_pBar->IsTracking() && e->button() == Qt::LeftButton)
            m_pBar->OnTrackLButtonUp(Pt(e));
        e->accept();
    }
    // No float or dock toggle.
    void mouseDoubleClickEvent(QMouseEvent* e) override { e->accept(); }
    void resizeEvent(QResizeEvent*) override
    {
        // The edge rectangle and the margins depend on the frame's size, so they are recalculated
        // on every resize.
        if (m_pBar)
            m_pBar->OnNcCalcSize();
    }

private:
    // Frame coordinates serve as the bar's window coordinates for the edge and tracker rectangles.
    static CPoint Pt(QMouseEvent* e) { return CPoint(e->position().toPoint().x(), e->position().toPoint().y()); }
    CSizableBar* m_pBar;
};

namespace {
// The bars' own edges size them: the dock site keeps no separators of its own.
class CNoSeparatorStyle : public QProxyStyle
{
public:
    int pixelMetric(PixelMetric metric, const QStyleOption* pOption, const QWidget* pWidget) const override
    {
        // A zero separator width leaves the dock site with no separators to drag between docks.
        if (metric == PM_DockWidgetSeparatorExtent)
            return 0;
        return QProxyStyle::pixelMetric(metric, pOption, pWidget);
    }
};

void RemoveSeparators(QMainWindow* pSite)
{
    // Each dock site gets one style: a second bar on the same site finds the first bar's style and
    // installs nothing. Because the style is parented to the site, it is deleted with it.
    if (pSite->findChild<CNoSeparatorStyle*>(QString(), Qt::FindDirectChildrenOnly))
        return;
    auto* pStyle = new CNoSeparatorStyle;
    pStyle->setParent(pSite);
    pSite->setStyle(pStyle);
}

// The inverted band that follows the mouse over the dock site.
class CTrackBand : public QWidget
{
public:
    explicit CTrackBand(QWidget* pParent) : QWidget(pParent)
    {
        // Mouse events pass through the band, so it cannot take moves away from the frame during a
        // drag.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("SizableBarBand"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // Dense black hatch over the dock site, shown by DrawBand.
        p.fillRect(rect(), QBrush(Qt::black, Qt::Dense4Pattern));
    }
};
} // namespace

CSizableBar::CSizableBar() = default;

CFrameWnd* CSizableBar::OwnerFrame() const
{
    // Walks up the parent chain and returns the first window that is a CFrameWnd, or null when
    // there is none.
    for (CWnd* p = GetParent(); p; p = p->GetParent())
        if (auto* pFrame = dynamic_cast<CFrameWnd*>(p))
            return pFrame;
    return nullptr;
}

CSizableBar::~CSizableBar()
{
    // The order matters. The bar leaves its frame's bar list, the frame is detached so no more
    // events call into the bar, and then the window is destroyed and the band and dock are
    // deleted. The QPointer members are null if Qt already deleted those widgets, which makes the
    // deletes no-ops.
    if (m_pOwnerFrame && m_pDock)
        m_pOwnerFrame->RemoveControlBar(this);
    if (m_pFrame)
        m_pFrame->Detach();
    if (GetSafeHwnd())
        DestroyWindow();
    delete m_pBand.data();
    delete m_pDock.data();
}

QWidget* CSizableBar::CreateWidget(LPCTSTR, DWORD, QWidget* pParent)
{
    auto* pSite = qobject_cast<QMainWindow*>(pParent);
    // Only a main window can hold a dock widget, so any other parent yields no widget.
    if (!pSite)
        return nullptr;
    m_pDock = new QDockWidget(pSite);
    // An empty title widget hides the dock's title bar, and clearing all features stops the user
    // from closing, moving or floating the dock.
    m_pDock->setTitleBarWidget(new QWidget(m_pDock));
    m_pDock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    m_pFrame = new CSizableBarFrame(this, m_pDock.data());
    m_pDock->setWidget(m_pFrame);
    // The client widget fills the frame's layout inside the margins and is returned as the bar's
    // own window.
    auto* pClient = new QWidget(m_pFrame.data());
    m_pFrame->layout()->addWidget(pClient);
    // The band is a child of the dock site, so its geometry is in the site's coordinates.
    m_pBand = new CTrackBand(pSite);
    RemoveSeparators(pSite);
    // The frame is the context of these connections, so they end when the frame is destroyed.
    QObject::connect(m_pDock, &QDockWidget::dockLocationChanged, m_pFrame, [this] { OnWindowPosChanged(); });
    QObject::connect(m_pDock, &QDockWidget::topLevelChanged, m_pFrame, [this] { OnWindowPosChanged(); });
    return pClient;
}

BOOL CSizableBar::Create(CWnd* pParentWnd, int cx, int cy, UINT nID, DWORD dwStyle)
{
    if (!pParentWnd || !qobject_cast<QMainWindow*>(pParentWnd->GetSafeHwnd()))
        return FALSE;
    // All three sizes start as (cx, cy); later drags change only the size for the current docking.
    m_szHorz = m_szVert = m_szFloat = CSize(cx, cy);
    const DWORD dwAlign = dwStyle & CBRS_ALIGN_ANY;
    m_dwBarStyle = 0x4E;
    if (!CWnd::CreateEx(0, "TarvicSizableBar", "", (dwStyle & ~0x40FFFFu) | WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0),
                        pParentWnd, nID))
        return FALSE;
    // Each bar's dock gets a distinct object name from its ID, such as SizableBar100 for ID 100.
    m_pDock->setObjectName(QStringLiteral("SizableBar%1").arg(nID));
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd)) {
        pFrame->AddControlBar(this);
        m_pOwnerFrame = pFrame;
    }
    // With no alignment bit in the style, the bar docks at the top.
    DockAt(dwAlign ? dwAlign : CBRS_ALIGN_TOP);
    // The dock's visibility follows WS_VISIBLE in the passed style.
    m_pDock->setVisible((dwStyle & WS_VISIBLE) != 0);
    return TRUE;
}

QMainWindow* CSizableBar::DockSite() const
{
    return m_pDock ? qobject_cast<QMainWindow*>(m_pDock->parentWidget()) : nullptr;
}

QWidget* CSizableBar::GetFrameWidget() const { return m_pFrame.data(); }
QDockWidget* CSizableBar::GetDockWidget() const { return m_pDock; }

void CSizableBar::DockAt(DWORD dwAlign)
{
    QMainWindow* pSite = DockSite();
    if (!pSite)
        return;
    Qt::DockWidgetArea area = Qt::TopDockWidgetArea;
    // Bottom is checked first, then left, then right. CBRS_ALIGN_ANY holds all of these bits, so
    // it docks at the bottom.
    if (dwAlign & CBRS_ALIGN_BOTTOM)
        area = Qt::BottomDockWidgetArea;
    else if (dwAlign & CBRS_ALIGN_LEFT)
        area = Qt::LeftDockWidgetArea;
    else if (dwAlign & CBRS_ALIGN_RIGHT)
        area = Qt::RightDockWidgetArea;
    m_pDock->setFloating(false);
    pSite->addDockWidget(area, m_pDock);
    // OnWindowPosChanged must run first, because ApplyExtent does nothing until m_nDockBarID is
    // set.
    OnWindowPosChanged();
    ApplyExtent();
}

void CSizableBar::Float(BOOL bFloat)
{
    if (!m_pDock)
        return;
    m_pDock->setFloating(bFloat != FALSE);
    // Only the float size is applied here; floating clears the dock bar ID and, with it, the edge.
    if (bFloat)
        m_pDock->resize(m_szFloat.cx, m_szFloat.cy);
    OnWindowPosChanged();
}

BOOL CSizableBar::IsHorzDocked() const
{
    return m_nDockBarID == AFX_IDW_DOCKBAR_TOP || m_nDockBarID == AFX_IDW_DOCKBAR_BOTTOM;
}

// A floating bar is not horizontal, so it reports m_szVert.cx.
int CSizableBar::GetExtent() const { return IsHorzDocked() ? m_szHorz.cy : m_szVert.cx; }

void CSizableBar::SetExtent(int nExtent)
{
    // The extent is raised to the minimum, so with the default minimum 10 becomes 32. A floating
    // bar stores into m_szVert.cx, and ApplyExtent then does nothing.
    if (IsHorzDocked())
        m_szHorz.cy = std::max<LONG>(nExtent, m_szMin.cy);
    else
        m_szVert.cx = std::max<LONG>(nExtent, m_szMin.cx);
    ApplyExtent();
}

void CSizableBar::ApplyExtent()
{
    QMainWindow* pSite = DockSite();
    if (!pSite || !m_nDockBarID)
        return;
    // resizeDocks sets the size across the dock: the height for top or bottom, the width for left
    // or right.
    if (IsHorzDocked())
        pSite->resizeDocks({m_pDock}, {static_cast<int>(m_szHorz.cy)}, Qt::Vertical);
    else
        pSite->resizeDocks({m_pDock}, {static_cast<int>(m_szVert.cx)}, Qt::Horizontal);
}

int CSizableBar::GetDockSiteExtent() const
{
    QMainWindow* pSite = DockSite();
    if (!pSite)
        return 0;
    if (IsHorzDocked()) {
        // The height of a visible menu bar that is a direct child of the site is subtracted.
        const QMenuBar* pMenu = pSite->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
        return pSite->height() - (pMenu && pMenu->isVisible() ? pMenu->height() : 0);
    }
    return pSite->width();
}

CSize CSizableBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    QMainWindow* pSite = DockSite();
    const int cxTop = pSite ? pSite->width() : 0;
    const int cyLeft = pSite ? GetDockSiteExtent() : 0;
    // Stretching asks for 32767; otherwise the site's size plus 4 is used, so an 800-wide site
    // gives 804 for a horizontal bar.
    const LONG nMaxLen = bStretch ? 32767 : cxTop + 4;
    const LONG nMaxHeight = bStretch ? 32767 : cyLeft + 4;
    return bHorz ? CSize(nMaxLen, m_szHorz.cy) : CSize(m_szVert.cx, nMaxHeight);
}

CSize CSizableBar::CalcDynamicLayout(int nLength, DWORD dwMode)
{
    // The tests run in order: docked modes use the fixed layout, then most-recent width, commit
    // and length in y follow, each returning at its first match.
    if (dwMode & (LM_HORZDOCK | LM_VERTDOCK))
        return CalcFixedLayout((dwMode & LM_STRETCH) != 0, (dwMode & LM_HORZ) != 0);
    if (dwMode & LM_MRUWIDTH)
        return m_szFloat;
    if (dwMode & LM_COMMIT) {
        // A commit stores the length as the float width.
        m_szFloat.cx = nLength;
        return m_szFloat;
    }
    if (dwMode & LM_LENGTHY) {
        m_szFloat.cy = std::max<LONG>(nLength, m_szMin.cy);
        return CSize(m_szFloat.cx, m_szFloat.cy);
    }
    // Otherwise only a width is asked for; it is raised to the minimum but not stored.
    return CSize(std::max<LONG>(nLength, m_szMin.cx), m_szFloat.cy);
}

// The bar's children keep the frame's command states by themselves.
void CSizableBar::OnUpdateCmdUI(CFrameWnd*) {}

void CSizableBar::OnNcCalcSize()
{
    if (!m_pFrame)
        return;
    const int cx = m_pFrame->width(), cy = m_pFrame->height();
    // All four borders start set, and the one on the edge's side is removed. A top-docked 300x100
    // frame gets the edge (0,94,300,100) and margins of 2, 2, 2 and 6.
    DWORD dwStyle = m_dwBarStyle | CBRS_BORDER_ANY;
    int l = BORDER, t = BORDER, r = BORDER, b = BORDER;
    m_rectBorder = CRect(0, 0, cx, cy);
    switch (m_nDockBarID) {
    case AFX_IDW_DOCKBAR_TOP:
        dwStyle &= ~CBRS_BORDER_BOTTOM;
        b = m_cxEdge;
        m_rectBorder.top = m_rectBorder.bottom - m_cxEdge;
        break;
    case AFX_IDW_DOCKBAR_LEFT:
        dwStyle &= ~CBRS_BORDER_RIGHT;
        r = m_cxEdge;
        m_rectBorder.left = m_rectBorder.right - m_cxEdge;
        break;
    case AFX_IDW_DOCKBAR_RIGHT:
        dwStyle &= ~CBRS_BORDER_LEFT;
        l = m_cxEdge;
        m_rectBorder.right = m_rectBorder.left + m_cxEdge;
        break;
    case AFX_IDW_DOCKBAR_BOTTOM:
        dwStyle &= ~CBRS_BORDER_TOP;
        t = m_cxEdge;
        m_rectBorder.bottom = m_rectBorder.top + m_cxEdge;
        break;
    // A floating bar has no edge and keeps all four borders, with 2-pixel margins on every side.
    default:
        m_rectBorder = CRect(0, 0, 0, 0);
        break;
    }
    m_dwBarStyle = dwStyle;
    m_pFrame->layout()->setContentsMargins(l, t, r, b);
    m_pFrame->update();
}

void CSizableBar::OnWindowPosChanged()
{
    // m_bInRecalcNC stops re-entry while OnNcCalcSize is running.
    if (m_bInRecalcNC || !m_pDock)
        return;
    UINT nID = 0;
    if (!m_pDock->isFloating()) {
        if (QMainWindow* pSite = DockSite()) {
            switch (pSite->dockWidgetArea(m_pDock)) {
            case Qt::TopDockWidgetArea: nID = AFX_IDW_DOCKBAR_TOP; break;
            case Qt::LeftDockWidgetArea: nID = AFX_IDW_DOCKBAR_LEFT; break;
            case Qt::RightDockWidgetArea: nID = AFX_IDW_DOCKBAR_RIGHT; break;
            case Qt::BottomDockWidgetArea: nID = AFX_IDW_DOCKBAR_BOTTOM; break;
            default: break;
            }
        }
    }
    // Skipped when the bar is still docked on the same side and the style already lacks a border
    // bit, as OnNcCalcSize leaves it after laying out a docked bar; a floating bar always
    // recalculates.
    if (nID == m_nDockBarID && (m_dwBarStyle & CBRS_BORDER_ANY) != CBRS_BORDER_ANY && nID != 0)
        return;
    m_nDockBarID = nID;
    m_bInRecalcNC = TRUE;
    OnNcCalcSize();
    m_bInRecalcNC = FALSE;
}

void CSizableBar::OnLButtonDown(UINT, CPoint) {}
void CSizableBar::OnLButtonDblClk(UINT, CPoint) {}

BOOL CSizableBar::OnNcLButtonDown(CPoint pt)
{
    // A drag starts only on a docked bar, inside the edge, and never while another drag runs.
    if (m_bTracking || !m_nDockBarID || !m_rectBorder.PtInRect(pt))
        return FALSE;
    m_bTracking = TRUE;
    // Grabbing the mouse sends later moves and the release to the frame, even outside it.
    m_pFrame->grabMouse();
    m_pFrame->repaint();
    // The centre of the edge is the origin that StopTracking measures the move from.
    m_ptOld = m_rectBorder.CenterPoint();
    m_rectTracker = m_rectBorder;
    if (!IsHorzDocked())
        m_rectTracker.bottom -= 4;
    DrawBand(true);
    m_pFrame->m_captureTimer.start();
    return TRUE;
}

void CSizableBar::OnTrackMouseMove(CPoint pt)
{
    if (!m_bTracking || !m_nDockBarID)
        return;
    // The tracker moves so its centre follows the pointer along the sizing axis only; a centre at
    // y 97 and a pointer at y 120 move it down 23.
    const CPoint ptCentre = m_rectTracker.CenterPoint();
    if (IsHorzDocked()) {
        if (pt.y != ptCentre.y) {
            DrawBand(false);
            m_rectTracker.OffsetRect(0, pt.y - ptCentre.y);
            DrawBand(true);
        }
    } else if (pt.x != ptCentre.x) {
        DrawBand(false);
        m_rectTracker.OffsetRect(pt.x - ptCentre.x, 0);
        DrawBand(true);
    }
}

void CSizableBar::OnTrackLButtonUp(CPoint pt)
{
    if (!m_bTracking)
        return;
    // The final position is applied first, so a release away from the last move still counts.
    OnTrackMouseMove(pt);
    StopTracking(TRUE);
}

void CSizableBar::OnCaptureChanged()
{
    if (m_bTracking)
        StopTracking(FALSE);
}

void CSizableBar::StopTracking(BOOL bAccept)
{
    DrawBand(false);
    m_bTracking = FALSE;
    m_pFrame->m_captureTimer.stop();
    // The mouse is released only if the frame still holds it; after a capture loss, another widget
    // holds it.
    if (QWidget::mouseGrabber() == m_pFrame)
        m_pFrame->releaseMouse();
    if (!bAccept)
        return;
    const CPoint ptNew = m_rectTracker.CenterPoint();
    int nMove = 0;
    // The sign depends on the edge's side. The edge of a top-docked bar is at its bottom, so
    // dragging down grows it, while a bottom-docked bar grows when dragged up.
    switch (m_nDockBarID) {
    case AFX_IDW_DOCKBAR_TOP: nMove = ptNew.y - m_ptOld.y; break;
    case AFX_IDW_DOCKBAR_LEFT: nMove = ptNew.x - m_ptOld.x; break;
    case AFX_IDW_DOCKBAR_RIGHT: nMove = m_ptOld.x - ptNew.x; break;
    case AFX_IDW_DOCKBAR_BOTTOM: nMove = m_ptOld.y - ptNew.y; break;
    default: return;
    }
    const int nOld = GetExtent();
    const int nMin = IsHorzDocked() ? m_szMin.cy : m_szMin.cx;
    // The extent is kept between the minimum and the old extent plus the site's extent; a top bar
    // of 200 dragged down 30 becomes 230.
    const int nNew = std::clamp(nOld + nMove, nMin, std::max(nMin, nOld + GetDockSiteExtent()));
    if (IsHorzDocked())
        m_szHorz.cy = nNew;
    else
        m_szVert.cx = nNew;
    // The extent is applied now and once more from the event loop after pending layout work, with
    // the frame as the context.
    QTimer::singleShot(0, m_pFrame, [this] { ApplyExtent(); });
    ApplyExtent();
}

void CSizableBar::DrawBand(bool bShow)
{
    if (!m_pBand)
        return;
    if (!bShow) {
        m_pBand->hide();
        return;
    }
    QMainWindow* pSite = DockSite();
    if (!pSite)
        return;
    // The tracker's top-left corner is mapped from frame coordinates to site coordinates.
    QPoint tl = m_pFrame->mapTo(pSite, QPoint(m_rectTracker.left, m_rectTracker.top));
    // The band is inset one pixel on each side, so a 300x6 tracker gives a 298x4 band.
    QRect r(tl.x() + 1, tl.y() + 1, m_rectTracker.Width() - 2, m_rectTracker.Height() - 2);
    m_pBand->setGeometry(r);
    m_pBand->raise();
    m_pBand->show();
}

CRect CSizableBar::GetBandRect() const
{
    // A hidden or missing band reports an empty rectangle.
    if (!m_pBand || !m_pBand->isVisible())
        return CRect(0, 0, 0, 0);
    const QRect r = m_pBand->geometry();
    return CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
}
