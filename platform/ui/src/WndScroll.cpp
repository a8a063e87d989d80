// A window's own scroll bars, the caret and drag detection.
#include "platform/ui/ScrollCaret.h"

#include "WndHook.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QThread>

#include <algorithm>

namespace {

// Lives on the window's widget: the two bars and what the window set.
class CScrollBars : public QObject
{
public:
    // The widget becomes the parent, so this object is deleted along with the widget. The object
    // name set below is the key that Of uses to find it again.
    explicit CScrollBars(QWidget* pWidget) : QObject(pWidget), m_pWidget(pWidget)
    {
        // Of looks this object up by exactly this name, so the two strings must stay the same.
        setObjectName(QStringLiteral("tarvic-scrollbars"));
        // Every stored value starts at zero, so a bar made before any SetScrollInfo call has range
        // 0..0 and position 0.
        for (auto& info : m_info)
            info = SCROLLINFO{sizeof(SCROLLINFO), 0, 0, 0, 0, 0, 0};
        // Layout reruns on every Resize and Show of the widget through eventFilter below.
        pWidget->installEventFilter(this);
    }

    // Searches only the widget's direct children. It creates the object only when bCreate is set,
    // and a null widget always yields null.
    static CScrollBars* Of(QWidget* pWidget, bool bCreate)
    {
        if (!pWidget)
            return nullptr;
        auto* p = pWidget->findChild<CScrollBars*>(QStringLiteral("tarvic-scrollbars"), Qt::FindDirectChildrenOnly);
        if (!p && bCreate)
            p = new CScrollBars(pWidget);
        return p;
    }

    // SB_VERT maps to slot 1 and every other bar code to slot 0. Bar returns null until Layout has
    // made that bar.
    QScrollBar* Bar(int nBar) const { return m_pBar[nBar == SB_VERT ? 1 : 0]; }
    SCROLLINFO& Info(int nBar) { return m_info[nBar == SB_VERT ? 1 : 0]; }

    // Shows the bars the window's style asks for and places them on its edges.
    void Layout()
    {
        // A widget with no permanent CWnd counts as style 0, so both bars stay hidden.
        CWnd* pWnd = CWnd::FromHandlePermanent(m_pWidget);
        const DWORD dwStyle = pWnd ? pWnd->GetStyle() : 0;
        const bool bWant[2] = {(dwStyle & WS_HSCROLL) != 0, (dwStyle & WS_VSCROLL) != 0};
        // Bars are made lazily on first need and never destroyed; a bar the style no longer asks
        // for is only hidden.
        for (int i = 0; i < 2; ++i)
            if (bWant[i] && !m_pBar[i])
                Make(i);
        // When both bars show, each is shortened by one extent so they leave the corner free. For
        // a 200x100 widget with extent 16, the horizontal bar sits at (0,84) sized 184x16 and the
        // vertical one at (184,0) sized 16x84.
        const int nExtent = m_pWidget->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const int cx = m_pWidget->width();
        const int cy = m_pWidget->height();
        if (m_pBar[0]) {
            m_pBar[0]->setGeometry(0, cy - nExtent, cx - (bWant[1] ? nExtent : 0), nExtent);
            m_pBar[0]->setVisible(bWant[0]);
        }
        if (m_pBar[1]) {
            m_pBar[1]->setGeometry(cx - nExtent, 0, nExtent, cy - (bWant[0] ? nExtent : 0));
            m_pBar[1]->setVisible(bWant[1]);
        }
    }

    // Returns the style's bar thickness only for a bar that exists and is not explicitly hidden,
    // and 0 otherwise.
    int Extent(int i) const
    {
        return m_pBar[i] && !m_pBar[i]->isHidden() ? m_pWidget->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    }

    void Apply(int i)
    {
        QScrollBar* pBar = m_pBar[i];
        if (!pBar)
            return;
        const SCROLLINFO& info = m_info[i];
        // Blocking signals keeps the range and value changes below from reaching the connected
        // handlers.
        QSignalBlocker block(pBar);
        // The highest position at which a whole page still fits. With nMin 0, nMax 99 and nPage 10
        // the range becomes 0..90. With nPage 0 it stays 0..99 and the page step falls back to 1.
        const int nTop = std::max(info.nMin, info.nMax - std::max(0, static_cast<int>(info.nPage) - 1));
        pBar->setRange(info.nMin, nTop);
        pBar->setPageStep(std::max(1, static_cast<int>(info.nPage)));
        pBar->setSingleStep(1);
        // While the user drags, the thumb is left under the pointer rather than jumped to the
        // stored position.
        if (!pBar->isSliderDown())
            pBar->setValue(info.nPos);
    }

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pWatched == m_pWidget && (pEvent->type() == QEvent::Resize || pEvent->type() == QEvent::Show))
            Layout();
        // Returns false, so the widget still handles its own resize and show.
        return false;
    }

private:
    void Make(int i)
    {
        auto* pBar = new QScrollBar(i == 1 ? Qt::Vertical : Qt::Horizontal, m_pWidget);
        pBar->setObjectName(i == 1 ? QStringLiteral("tarvic-vscroll") : QStringLiteral("tarvic-hscroll"));
        // With no focus policy, clicking the bar does not take keyboard focus away from the
        // window.
        pBar->setFocusPolicy(Qt::NoFocus);
        m_pBar[i] = pBar;
        // Called after m_pBar[i] is set, so the new bar starts with whatever SCROLLINFO is already
        // stored.
        Apply(i);
        const UINT nMsg = i == 1 ? WM_VSCROLL : WM_HSCROLL;
        connect(pBar, &QAbstractSlider::actionTriggered, this, [this, i, nMsg](int nAction) {
            // Reads the bar again from the member rather than capturing it.
            QScrollBar* p = m_pBar[i];
            UINT nCode = SB_ENDSCROLL;
            // Actions with no scroll code, such as SliderNoAction, send nothing.
            if (!ScrollCodeOfAction(nAction, nCode))
                return;
            // The slider position is stored as nTrackPos so that GetScrollInfo with SIF_TRACKPOS
            // can report it. Only its low 16 bits travel in the message.
            m_info[i].nTrackPos = p->sliderPosition();
            // The window's handler runs inside SendMessage and may destroy the bar; the QPointer
            // becomes null in that case.
            QPointer<QScrollBar> guard = p;
            ::SendMessage(m_pWidget, nMsg, MAKEWPARAM(nCode, static_cast<WORD>(m_info[i].nTrackPos)), 0);
            // The window decides the position; the thumb follows only while dragged.
            if (guard && nCode != SB_THUMBTRACK)
                guard->setSliderPosition(m_info[i].nPos);
        });
        // On release the window gets SB_THUMBPOSITION with the final drag position and then
        // SB_ENDSCROLL. Apply then resyncs the bar with whatever position the window stored.
        connect(pBar, &QAbstractSlider::sliderReleased, this, [this, i, nMsg]() {
            QPointer<QScrollBar> guard = m_pBar[i];
            m_info[i].nTrackPos = guard->sliderPosition();
            ::SendMessage(m_pWidget, nMsg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(m_info[i].nTrackPos)), 0);
            if (guard)
                ::SendMessage(m_pWidget, nMsg, MAKEWPARAM(SB_ENDSCROLL, 0), 0);
            if (guard)
                Apply(i);
        });
    }

    // m_pWidget is the window the bars belong to and also this object's parent. The QPointers
    // become null if a bar is deleted elsewhere. Slot 0 of m_info is horizontal and slot 1 is
    // vertical.
    QWidget* m_pWidget;
    QPointer<QScrollBar> m_pBar[2];
    SCROLLINFO m_info[2];
};

// The thread's caret (one per user-interface thread, as on Windows).
struct CaretState {
    // Becomes null once the caret widget is deleted. pt keeps the last position even while no
    // caret exists.
    QPointer<QWidget> pCaret;
    QPoint pt;
    bool bShown = false;
};
CaretState& Caret()
{
    // A function-local static, created on first use.
    static CaretState s;
    return s;
}

DragDetectHandler& DragHandler()
{
    // Empty until SetDragDetectHandler installs one; while it is empty, DragDetect runs its own
    // watch.
    static DragDetectHandler s;
    return s;
}

// Watches the mouse until it leaves the drag rectangle or the button is released.
class CDragWatch : public QObject
{
public:
    // ptStart is in the widget's own coordinates, the same as the mapped move positions it is
    // compared with.
    CDragWatch(QWidget* pWidget, QPoint ptStart) : m_pWidget(pWidget), m_ptStart(ptStart) {}
    int m_nResult = -1; // -1 undecided, 0 released, 1 dragged

protected:
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::MouseMove && m_pWidget) {
            auto* me = static_cast<QMouseEvent*>(pEvent);
            // Positions are taken globally and mapped, because the filter sees moves over any
            // widget. With a start of (10,10), a move to (16,15) and a drag distance of 10, 6+5=11
            // counts as a drag.
            QPoint pt = m_pWidget->mapFromGlobal(me->globalPosition().toPoint());
            if ((pt - m_ptStart).manhattanLength() >= QApplication::startDragDistance())
                m_nResult = 1;
        } else if (pEvent->type() == QEvent::MouseButtonRelease) {
            // A release anywhere in the application settles the result as "not dragged".
            m_nResult = 0;
        }
        // Returns false, so every event still reaches its target.
        return false;
    }

private:
    QPointer<QWidget> m_pWidget;
    QPoint m_ptStart;
};

} // namespace

int WindowScrollBarExtent(QWidget* pWidget, int nBar)
{
    // Passes false, so asking for the extent never creates bars.
    CScrollBars* p = CScrollBars::Of(pWidget, false);
    return p ? p->Extent(nBar == SB_VERT ? 1 : 0) : 0;
}

QScrollBar* WindowScrollBar(HWND hWnd, int nBar)
{
    CScrollBars* p = CScrollBars::Of(hWnd, false);
    return p ? p->Bar(nBar) : nullptr;
}

BOOL ScrollCodeOfAction(int nAction, UINT& nCode)
{
    switch (nAction) {
    case QAbstractSlider::SliderSingleStepSub: nCode = SB_LINEUP; return TRUE;
    case QAbstractSlider::SliderSingleStepAdd: nCode = SB_LINEDOWN; return TRUE;
    case QAbstractSlider::SliderPageStepSub: nCode = SB_PAGEUP; return TRUE;
    case QAbstractSlider::SliderPageStepAdd: nCode = SB_PAGEDOWN; return TRUE;
    case QAbstractSlider::SliderToMinimum: nCode = SB_TOP; return TRUE;
    case QAbstractSlider::SliderToMaximum: nCode = SB_BOTTOM; return TRUE;
    case QAbstractSlider::SliderMove: nCode = SB_THUMBTRACK; return TRUE;
    // Any other action returns FALSE and leaves nCode as the caller set it.
    default: return FALSE;
    }
}

static CScrollBars* BarsOf(const CWnd* pWnd)
{
    QWidget* pWidget = pWnd->GetWidget();
    if (!pWidget)
        return nullptr;
    // The first call on a widget also lays it out, so the bars the style asks for exist before any
    // resize.
    const bool bNew = CScrollBars::Of(pWidget, false) == nullptr;
    CScrollBars* p = CScrollBars::Of(pWidget, true);
    if (bNew)
        p->Layout();
    return p;
}

// The redraw flag is ignored. Only the fields named in fMask change, and a range whose nMax is
// below nMin collapses to nMin..nMin.
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, BOOL)
{
    CScrollBars* p = BarsOf(this);
    if (!p || !lpScrollInfo)
        return FALSE;
    SCROLLINFO& info = p->Info(nBar);
    if (lpScrollInfo->fMask & SIF_RANGE) {
        info.nMin = lpScrollInfo->nMin;
        info.nMax = std::max(lpScrollInfo->nMin, lpScrollInfo->nMax);
    }
    if (lpScrollInfo->fMask & SIF_PAGE)
        info.nPage = lpScrollInfo->nPage;
    if (lpScrollInfo->fMask & SIF_POS)
        info.nPos = lpScrollInfo->nPos;
    // Windows keeps the position where a whole page still fits.
    const int nTop = std::max(info.nMin, info.nMax - std::max(0, static_cast<int>(info.nPage) - 1));
    // For example, with range 0..99, page 10 and a requested position 95, the stored position
    // becomes 90.
    info.nPos = std::clamp(info.nPos, info.nMin, nTop);
    // Layout first, so a bar that a newly added scroll style asks for exists before Apply feeds
    // it.
    p->Layout();
    p->Apply(nBar == SB_VERT ? 1 : 0);
    return TRUE;
}

BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpScrollInfo, UINT nMask) const
{
    CScrollBars* p = BarsOf(this);
    if (!p || !lpScrollInfo)
        return FALSE;
    const SCROLLINFO& info = p->Info(nBar);
    // The struct's own fMask wins; nMask is used only when fMask is zero. Fields outside the mask
    // are left as the caller had them.
    const UINT fMask = lpScrollInfo->fMask ? lpScrollInfo->fMask : nMask;
    if (fMask & SIF_RANGE) {
        lpScrollInfo->nMin = info.nMin;
        lpScrollInfo->nMax = info.nMax;
    }
    if (fMask & SIF_PAGE)
        lpScrollInfo->nPage = info.nPage;
    if (fMask & SIF_POS)
        lpScrollInfo->nPos = info.nPos;
    if (fMask & SIF_TRACKPOS)
        lpScrollInfo->nTrackPos = info.nTrackPos;
    return TRUE;
}

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw)
{
    // Returns the previous position. The new one goes through the clamp in SetScrollInfo, so it
    // may differ from nPos.
    const int nOld = GetScrollPos(nBar);
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, nPos, 0};
    SetScrollInfo(nBar, &si, bRedraw);
    return nOld;
}

int CWnd::GetScrollPos(int nBar) const
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
    // If the window has no widget, GetScrollInfo fails and this returns the initial 0.
    GetScrollInfo(nBar, &si);
    return si.nPos;
}

BOOL CWnd::EnableScrollBarCtrl(int nBar, BOOL bEnable)
{
    CScrollBars* p = BarsOf(this);
    // Fails when the bar was never made, that is, while the style lacks the matching scroll flag.
    if (!p || !p->Bar(nBar))
        return FALSE;
    p->Bar(nBar)->setEnabled(bEnable != FALSE);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Caret.

void CWnd::CreateSolidCaret(int nWidth, int nHeight)
{
    // Any existing caret is removed first, even one on another window, and the position is reset
    // to (0,0).
    DestroyCaret();
    if (!m_hWnd)
        return;
    auto* pCaret = new QWidget(m_hWnd);
    pCaret->setObjectName(QStringLiteral("tarvic-caret"));
    // Mouse events pass through to the window underneath. The colour comes from the window's text
    // colour, and the size is at least 1x1.
    pCaret->setAttribute(Qt::WA_TransparentForMouseEvents);
    pCaret->setAutoFillBackground(true);
    QPalette pal = pCaret->palette();
    pal.setColor(QPalette::Window, m_hWnd->palette().color(QPalette::Text));
    pCaret->setPalette(pal);
    pCaret->resize(std::max(1, nWidth), std::max(1, nHeight));
    pCaret->hide(); // a new caret is hidden until shown
    Caret().pCaret = pCaret;
    Caret().pt = QPoint(0, 0);
    Caret().bShown = false;
}

void CWnd::ShowCaret()
{
    CaretState& c = Caret();
    // Only the window the caret was created on can show or hide it.
    if (!c.pCaret || c.pCaret->parentWidget() != m_hWnd)
        return;
    c.bShown = true;
    c.pCaret->move(c.pt);
    c.pCaret->show();
    // Raised so it draws above the window's other children.
    c.pCaret->raise();
}

void CWnd::HideCaret()
{
    CaretState& c = Caret();
    if (!c.pCaret || c.pCaret->parentWidget() != m_hWnd)
        return;
    c.bShown = false;
    c.pCaret->hide();
}

void CWnd::SetCaretPos(POINT point)
{
    CaretState& c = Caret();
    c.pt = QPoint(point.x, point.y);
    // Moves the caret whichever window owns it. A position set while no caret exists is reset to
    // (0,0) by the next CreateSolidCaret.
    if (c.pCaret)
        c.pCaret->move(c.pt);
}

CPoint CWnd::GetCaretPos()
{
    // Returns the stored position, not the caret widget's geometry.
    return CPoint(Caret().pt.x(), Caret().pt.y());
}

BOOL DestroyCaret()
{
    CaretState& c = Caret();
    const bool bHad = !c.pCaret.isNull();
    if (c.pCaret) {
        c.pCaret->hide();
        // The widget is detached at once so it drops out of its window's children before the
        // deferred delete runs.
        c.pCaret->deleteLater();
        c.pCaret->setParent(nullptr);
    }
    c.pCaret = nullptr;
    c.bShown = false;
    // TRUE only if a caret existed.
    return bHad ? TRUE : FALSE;
}

QWidget* CaretWidget()
{
    return Caret().pCaret.data();
}

BOOL IsCaretShown()
{
    return Caret().pCaret && Caret().bShown ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------
// Drag detection.

DragDetectHandler SetDragDetectHandler(DragDetectHandler handler)
{
    // Returns the previous handler so that the caller can put it back later.
    DragDetectHandler old = std::move(DragHandler());
    DragHandler() = std::move(handler);
    return old;
}

BOOL DragDetect(HWND hWnd, POINT pt)
{
    // An installed handler decides alone.
    if (DragHandler())
        return DragHandler()(hWnd, pt);
    // Without the left button held down right now, there is no drag to wait for.
    if (!hWnd || !(QApplication::mouseButtons() & Qt::LeftButton))
        return FALSE;
    // Waits for the user's next move; a few seconds at most, should the
    // release never reach us.
    CDragWatch watch(hWnd, QPoint(pt.x, pt.y));
    qApp->installEventFilter(&watch);
    QElapsedTimer timer;
    timer.start();
    // Each pass waits up to 50 ms for events. If the button is found released before the release
    // event is seen, the result stays -1 and the call answers FALSE.
    while (watch.m_nResult < 0 && timer.elapsed() < 5000 && (QApplication::mouseButtons() & Qt::LeftButton))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::ExcludeSocketNotifiers, 50);
    // Removed before watch goes out of scope, since the application holds a pointer to it.
    qApp->removeEventFilter(&watch);
    return watch.m_nResult == 1 ? TRUE : FALSE;
}

BOOL CWnd::DragDetect(POINT pt) const
{
    return ::DragDetect(m_hWnd, pt);
}
