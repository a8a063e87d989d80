/*
 * Gives Qt widgets an MFC-style control interface. Each Create passes a built-in window class name
 * to CWnd::Create. Most accessors become SendMessage calls that the underlying widget's default
 * procedure answers. Slider methods skip messages and work on the QSlider held in m_hWnd directly.
 * OnChildNotify lets a button, static or edit answer WM_DRAWITEM or a WM_CTLCOLOR* message itself,
 * through the virtual DrawItem or CtlColor, before the parent is asked. The animation control is a
 * private widget that draws a ring of twelve dots, driven by a timer and by ACM_* messages through
 * AnimateDefProc.
 */
#include "platform/ui/Controls.h"

#include "WndHook.h"

#include <QPainter>
#include <QSlider>
#include <QTimer>

// Buttons.

BOOL CButton::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_BUTTON, lpszCaption, dwStyle, rect, pParentWnd, nID);
}

// The const_cast is needed because SendMessage is a non-const member. The result is one of the
// BST_UNCHECKED, BST_CHECKED or BST_INDETERMINATE states.
int CButton::GetCheck() const { return static_cast<int>(const_cast<CButton*>(this)->SendMessage(BM_GETCHECK)); }
void CButton::SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
UINT CButton::GetState() const { return static_cast<UINT>(const_cast<CButton*>(this)->SendMessage(BM_GETSTATE)); }
void CButton::SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, bHighlight); }
// The button style lives in the low 16 bits of the window style. BM_SETSTYLE replaces only those
// bits and leaves the upper window-style bits alone.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFF; }
void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }

// Does nothing by default. Owner-draw subclasses override it to paint from the DRAWITEMSTRUCT that
// PaintOwnerDraw builds.
void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // WM_DRAWITEM is reflected back to the button itself. Returning TRUE makes SendNotifyToParent
    // return here, so the parent never also receives the draw request.
    if (message == WM_DRAWITEM) {
        DrawItem(reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        if (pResult)
            *pResult = TRUE;
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// Statics and edits: reflected colours.


BOOL CStatic::Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_STATIC, lpszText, dwStyle, rect, pParentWnd, nID);
}

// A null brush makes OnChildNotify return FALSE, and the notification then goes on to the parent.
HBRUSH CStatic::CtlColor(CDC*, UINT) { return nullptr; }

static bool IsCtlColor(UINT message)
{
    return message == WM_CTLCOLOREDIT || message == WM_CTLCOLORSTATIC || message == WM_CTLCOLORBTN;
}

static UINT CtlColorKind(UINT message)
{
    // WM_CTLCOLOREDIT maps to CTLCOLOR_EDIT and WM_CTLCOLORBTN maps to CTLCOLOR_BTN. Every other
    // message, in practice WM_CTLCOLORSTATIC, maps to CTLCOLOR_STATIC.
    return message == WM_CTLCOLOREDIT ? CTLCOLOR_EDIT : message == WM_CTLCOLORBTN ? CTLCOLOR_BTN : CTLCOLOR_STATIC;
}

BOOL CStatic::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (IsCtlColor(message)) {
        // wParam carries the CDC that ApplyControlColours created. A text colour set on it here is
        // read back there, along with the returned brush.
        HBRUSH h = CtlColor(reinterpret_cast<CDC*>(wParam), CtlColorKind(message));
        if (!h)
            return FALSE;  // the parent may still colour it
        if (pResult)
            *pResult = reinterpret_cast<LRESULT>(h);
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_EDIT, "", dwStyle, rect, pParentWnd, nID);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL)
{
    // The start goes through INT_PTR so that -1 survives the widening into WPARAM. EditProc treats
    // a start of -1 as "remove the selection".
    SendMessage(EM_SETSEL, static_cast<WPARAM>(static_cast<INT_PTR>(nStartChar)), nEndChar);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    DWORD s = 0, e = 0;
    // EM_GETSEL fills the two DWORDs through the pointers passed in wParam and lParam.
    const_cast<CEdit*>(this)->SendMessage(EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
    nStartChar = static_cast<int>(s);
    nEndChar = static_cast<int>(e);
}

HBRUSH CEdit::CtlColor(CDC*, UINT) { return nullptr; }

BOOL CEdit::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (IsCtlColor(message)) {
        HBRUSH h = CtlColor(reinterpret_cast<CDC*>(wParam), CtlColorKind(message));
        if (!h)
            return FALSE;
        if (pResult)
            *pResult = reinterpret_cast<LRESULT>(h);
        return TRUE;
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

// Combo boxes.

BOOL CComboBox::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(WC_COMBOBOX, "", dwStyle, rect, pParentWnd, nID);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    rString.Empty();
    // The length is in UTF-8 bytes. A bad index yields CB_ERR, which is negative, and leaves
    // rString empty.
    int n = GetLBTextLen(nIndex);
    if (n < 0)
        return;
    // One extra byte is allocated because CB_GETLBTEXT copies the terminating NUL as well. The
    // resize then drops that NUL.
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    const_cast<CComboBox*>(this)->SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(n));
    rString = CString(buf);
}

// Sliders.

static QSlider* SliderOf(const CWnd* p) { return p ? qobject_cast<QSlider*>(p->m_hWnd) : nullptr; }

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(TRACKBAR_CLASS, "", dwStyle, rect, pParentWnd, nID);
}

// When m_hWnd is not a QSlider, every slider method silently does nothing or reports 0.
void CSliderCtrl::SetRange(int nMin, int nMax, BOOL bRedraw)
{
    if (QSlider* s = SliderOf(this)) {
        // A reversed range collapses to a single value. For example, SetRange(10, 5) gives a range
        // of 10..10.
        s->setRange(nMin, nMax < nMin ? nMin : nMax);
        if (bRedraw)
            s->update();
    }
}

void CSliderCtrl::GetRange(int& nMin, int& nMax) const
{
    QSlider* s = SliderOf(this);
    nMin = s ? s->minimum() : 0;
    nMax = s ? s->maximum() : 0;
}

int CSliderCtrl::GetRangeMin() const { QSlider* s = SliderOf(this); return s ? s->minimum() : 0; }
int CSliderCtrl::GetRangeMax() const { QSlider* s = SliderOf(this); return s ? s->maximum() : 0; }
// The slider's own position, which a notification already reports while the value follows.
int CSliderCtrl::GetPos() const { QSlider* s = SliderOf(this); return s ? s->sliderPosition() : 0; }

void CSliderCtrl::SetPos(int nPos)
{
    if (QSlider* s = SliderOf(this)) {
        // Signals are blocked during the set, so handlers connected to valueChanged do not fire
        // for a programmatic move.
        QSignalBlocker block(s);
        s->setValue(nPos);
    }
}

void CSliderCtrl::SetTicFreq(int nFreq)
{
    if (QSlider* s = SliderOf(this))
        s->setTickInterval(nFreq);
}

// Progress bars.

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(PROGRESS_CLASS, "", dwStyle, rect, pParentWnd, nID);
}

void CProgressCtrl::GetRange(int& nLower, int& nUpper) const
{
    // PBM_GETRANGE returns the minimum for a nonzero wParam and the maximum for zero.
    nLower = static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETRANGE, TRUE));
    nUpper = static_cast<int>(const_cast<CProgressCtrl*>(this)->SendMessage(PBM_GETRANGE, FALSE));
}

// Animation: a turning ring of dots while "playing".

namespace {

// m_bOpen says whether a clip is open, and the widget paints nothing while it is false. m_nStep is
// the index, 0 to 11, of the brightest dot.
class CAnimateWidget : public QWidget
{
public:
    explicit CAnimateWidget(QWidget* pParent) : QWidget(pParent)
    {
        // Each 80 ms tick advances one of twelve steps, so one full turn takes about 0.96 s.
        m_timer.setInterval(80);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            m_nStep = (m_nStep + 1) % 12;
            update();
        });
    }
    bool m_bOpen = false;
    int m_nStep = 0;
    QTimer m_timer;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!m_bOpen)
            return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        int nSide = std::min(width(), height());
        // Below a 6-pixel side nothing is drawn.
        if (nSide < 6)
            return;
        QPointF c(width() / 2.0, height() / 2.0);
        // Example: a 48-pixel side gives a radius of 24 - 6 = 18 and a dot size of max(1.5, 4) =
        // 4.
        double r = nSide / 2.0 - nSide / 8.0;
        double dot = std::max(1.5, nSide / 12.0);
        QColor base = palette().color(QPalette::Highlight);
        for (int i = 0; i < 12; ++i) {
            // Dots sit every 30 degrees starting at -90. With screen y growing downward, that puts
            // dot 0 at the top and the rest going clockwise.
            double a = (i * 30.0 - 90.0) * 3.14159265358979 / 180.0;
            QColor col = base;
            // The dot at m_nStep has age 0 and full opacity. The dot one step behind has age 1 and
            // alpha 12/13, and the oldest has age 11 and alpha 2/13. Dividing by 13 rather than 12
            // keeps even the oldest dot visible.
            int nAge = (m_nStep - i + 12) % 12;
            col.setAlphaF(1.0 - nAge / 13.0);
            p.setBrush(col);
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF(c.x() + r * std::cos(a), c.y() + r * std::sin(a)), dot, dot);
        }
    }
};

} // namespace

// The style argument is ignored.
QWidget* CreateAnimateWidget(DWORD, QWidget* pParent) { return new CAnimateWidget(pParent); }

LRESULT AnimateDefProc(QWidget* pWidget, UINT message, WPARAM, LPARAM lParam, bool& bHandled)
{
    auto* a = dynamic_cast<CAnimateWidget*>(pWidget);
    // Only ACM_OPEN, ACM_PLAY and ACM_STOP sent to this widget type are claimed. Anything else is
    // left to the caller.
    bHandled = a != nullptr && (message == ACM_OPEN || message == ACM_PLAY || message == ACM_STOP);
    if (!bHandled)
        return 0;
    CWndHook* pHook = CWndHook::Of(pWidget);
    switch (message) {
    case ACM_OPEN:
        // A nonzero lParam opens the clip. With ACS_AUTOPLAY in the hook's style, playback starts
        // at once. Closing stops the timer, and update() either shows or clears the ring.
        a->m_bOpen = lParam != 0;
        if (a->m_bOpen && pHook && (pHook->m_dwStyle & ACS_AUTOPLAY))
            a->m_timer.start();
        if (!a->m_bOpen)
            a->m_timer.stop();
        a->update();
        return TRUE;
    case ACM_PLAY:
        // Playing is refused until a clip has been opened.
        if (!a->m_bOpen)
            return FALSE;
        a->m_timer.start();
        return TRUE;
    case ACM_STOP:
        a->m_timer.stop();
        return TRUE;
    default:
        return 0;
    }
}

BOOL CAnimateCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(ANIMATE_CLASS, "", dwStyle, rect, pParentWnd, nID);
}

BOOL CAnimateCtrl::Open(LPCTSTR lpszFileName)
{
    // No file is read. A non-empty name opens the ring, and a null or empty name closes it.
    return static_cast<BOOL>(SendMessage(ACM_OPEN, 0, lpszFileName && *lpszFileName ? 1 : 0));
}

BOOL CAnimateCtrl::IsPlaying() const
{
    // "Playing" means the timer is running. The result is FALSE for a widget that is not the
    // animation widget.
    auto* a = dynamic_cast<CAnimateWidget*>(m_hWnd);
    return a && a->m_timer.isActive();
}
