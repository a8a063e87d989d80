/*
 * Paints a progress control itself, either as a shaded bar whose filled part is built from lines
 * in lighter and darker shades of the bar colour, or, while indeterminate, as diagonal stripes
 * that a timer shifts one pixel per tick. SetBarColor derives the shades and their pens through
 * MakeShades. Both paint paths draw into an offscreen copy of the client area over a button-face
 * background. The stripe timer re-arms itself on each tick, and SetIndeterminate starts or stops
 * it only once the window exists.
 */
#include "ShadedProgressCtrl.h"

#include "platform/ui/OffscreenDC.h"

#include <algorithm>
#include <functional>
#include <initializer_list>

namespace {

// Step between neighbouring shades for each colour component; a component of 200 lightens to 251
// and then stays at 251, since 302 would leave 0..255.
constexpr int kShadeStep = 51;
// Stripe tick period in milliseconds; each tick moves the stripes one pixel.
constexpr UINT kStripePeriodMs = 15;
// Stripe period in pixels: the offset cycles through 0..19 and the stripes repeat every 20 pixels.
constexpr int kStripeWidth = 20;

// For each component, the value halfway from the shadow colour to the light colour, rounded toward
// the shadow; 240 and 160 give 200.
COLORREF Mix(COLORREF crLight, COLORREF crShadow)
{
    auto half = [](int nLight, int nShadow) { return nShadow + (nLight - nShadow) / 2; };
    return RGB(half(GetRValue(crLight), GetRValue(crShadow)), half(GetGValue(crLight), GetGValue(crShadow)),
               half(GetBValue(crLight), GetBValue(crShadow)));
}

} // namespace

CShadedProgressCtrl::CShadedProgressCtrl()
{
    // Runs before the window exists, so SetBarColor only builds the shades and pens and skips the
    // redraw.
    SetBarColor(GetSysColor(COLOR_HIGHLIGHT));
}

COLORREF CShadedProgressCtrl::Lighten(COLORREF cr, int nAmount)
{
    // A component is raised only when the result stays within 255; otherwise it is kept unchanged
    // rather than clamped.
    auto up = [nAmount](int c) { return c + nAmount > 255 ? c : c + nAmount; };
    return RGB(up(GetRValue(cr)), up(GetGValue(cr)), up(GetBValue(cr)));
}

COLORREF CShadedProgressCtrl::Darken(COLORREF cr, int nAmount)
{
    auto down = [nAmount](int c) { return c < nAmount ? c : c - nAmount; };
    return RGB(down(GetRValue(cr)), down(GetGValue(cr)), down(GetBValue(cr)));
}

COLORREF CShadedProgressCtrl::GetShade(int nLevel) const
{
    switch (nLevel) {
    case -2: return m_crDark2;
    case -1: return m_crDark1;
    case 1: return m_crLight1;
    case 2: return m_crLight2;
    case 3: return m_crLight3;
    // Level 0 and any level outside -2..3 give the bar colour itself.
    default: return m_crBar;
    }
}

void CShadedProgressCtrl::MakeShades()
{
    m_crLight1 = Lighten(m_crBar, kShadeStep);
    m_crLight2 = Lighten(m_crLight1, kShadeStep);
    m_crLight3 = Lighten(m_crLight2, kShadeStep);
    m_crDark1 = Darken(m_crBar, kShadeStep);
    m_crDark2 = Darken(m_crDark1, kShadeStep);
    // The colours for the right edge come from the system colours, not from the bar colour.
    m_cr3dLight = GetSysColor(COLOR_3DLIGHT);
    m_crShadow = GetSysColor(COLOR_BTNSHADOW);
    m_crMid = Mix(m_cr3dLight, m_crShadow);
    m_penBar.CreatePen(PS_SOLID, 1, m_crBar);
    m_penLight1.CreatePen(PS_SOLID, 1, m_crLight1);
    m_penLight2.CreatePen(PS_SOLID, 1, m_crLight2);
    m_penLight3.CreatePen(PS_SOLID, 1, m_crLight3);
    m_penDark1.CreatePen(PS_SOLID, 1, m_crDark1);
    m_penDark2.CreatePen(PS_SOLID, 1, m_crDark2);
    m_pen3dLight.CreatePen(PS_SOLID, 1, m_cr3dLight);
    m_penMid.CreatePen(PS_SOLID, 1, m_crMid);
    m_penShadow.CreatePen(PS_SOLID, 1, m_crShadow);
}

void CShadedProgressCtrl::SetBarColor(COLORREF crBar)
{
    m_crBar = crBar;
    MakeShades();
    // Before creation there is no window to redraw; the new pens are used at the next paint.
    if (GetSafeHwnd())
        RedrawWindow();
}

void CShadedProgressCtrl::SetIndeterminate(BOOL bIndeterminate)
{
    m_bIndeterminate = bIndeterminate;
    // Before the window exists only the flag is stored, and no timer is started.
    if (!GetSafeHwnd())
        return;
    if (bIndeterminate) {
        // Restarting at offset 0 makes the stripes begin from the same position each time
        // indeterminate mode is entered.
        m_nOffset = 0;
        RedrawWindow();
        SetTimer(TIMER_STRIPES, kStripePeriodMs);
    } else {
        KillTimer(TIMER_STRIPES);
        RedrawWindow();
    }
}

BOOL CShadedProgressCtrl::OnEraseBkgnd(CDC*)
{
    return TRUE; // the paint covers everything
}

void CShadedProgressCtrl::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != TIMER_STRIPES) {
        CProgressCtrl::OnTimer(nIDEvent);
        return;
    }
    // The timer is killed and set again after the redraw, so each period is counted from the end
    // of the previous paint.
    KillTimer(TIMER_STRIPES);
    // After 19 the offset wraps back to 0, which is one full stripe period of 20 pixels.
    m_nOffset = m_nOffset >= kStripeWidth - 1 ? 0 : m_nOffset + 1;
    RedrawWindow();
    SetTimer(TIMER_STRIPES, kStripePeriodMs);
}

void CShadedProgressCtrl::OnPaint()
{
    CPaintDC paint(this);
    CRect rcClient;
    GetClientRect(&rcClient);
    // All drawing goes into the offscreen copy, which covers the whole client area, so the
    // background fill below leaves nothing unpainted.
    COffscreenDC dc(&paint, rcClient);
    dc.FillSolidRect(&rcClient, GetSysColor(COLOR_BTNFACE));
    if (m_bIndeterminate)
        PaintStripes(dc, rcClient);
    else
        PaintBar(dc, rcClient);
}

void CShadedProgressCtrl::PaintBar(CDC& dc, const CRect& rcClient)
{
    int nLower = 0, nUpper = 0;
    GetRange(nLower, nUpper);
    const int nPos = GetPos();
    const bool bVertical = (GetStyle() & PBS_VERTICAL) != 0;
    const int nLength = bVertical ? rcClient.Height() : rcClient.Width();
    // An empty range shows an empty bar.
    if (nUpper <= nLower || nLength <= 0)
        return;
    // The filled length is scaled from the position within the range. A range of 0..100, position
    // 25 and a 200-pixel bar give 50 pixels, and positions outside the range are clamped to
    // 0..length.
    const int nFilled = std::clamp(
        static_cast<int>(static_cast<double>(nPos - nLower) * nLength / static_cast<double>(nUpper - nLower)), 0,
        nLength);
    if (nFilled <= 0)
        return;
    const int nAcross = bVertical ? rcClient.Width() : rcClient.Height();
    // A vertical fill under 4 pixels is too short for the line layout, so it is drawn as a plain
    // framed rectangle.
    if (bVertical && nFilled < 4) {
        CRect rc(rcClient.left, rcClient.bottom - nFilled, rcClient.right, rcClient.bottom);
        dc.FillSolidRect(&rc, m_crBar);
        CBrush frame(m_crDark1);
        dc.FrameRect(&rc, &frame);
        return;
    }
    // The shading is drawn along (a) and across (c) the bar: horizontally from the left edge, vertically
    // upwards from the bottom edge, the same shading across its width.
    auto at = [&](int a, int c) {
        // Along grows rightward when horizontal and upward from the bottom row when vertical;
        // across grows downward or rightward, so one drawing sequence serves both orientations.
        return bVertical ? CPoint(rcClient.left + c, rcClient.bottom - 1 - a) : CPoint(rcClient.left + a, rcClient.top + c);
    };
    // The edges of the filled part as a rectangle has them: right and bottom just outside.
    const int L = 0, T = 0, R = nFilled, B = nAcross;
    auto path = [&](CPen& pen, std::initializer_list<CPoint> points) {
        CPen* pOld = dc.SelectObject(&pen);
        bool bFirst = true;
        for (const CPoint& p : points) {
            const CPoint q = at(p.x, p.y);
            if (bFirst)
                dc.MoveTo(q.x, q.y);
            else
                dc.LineTo(q.x, q.y);
            bFirst = false;
        }
        dc.SelectObject(pOld);
    };
    auto pixel = [&](COLORREF cr, int a, int c) {
        const CPoint q = at(a, c);
        CRect rc(q.x, q.y, q.x + 1, q.y + 1);
        dc.FillSolidRect(&rc, cr);
    };
    // The middle, between the light lines, in the lightest shade.
    for (int c = T + 4; c <= B - 6; ++c)
        path(m_penLight3, {{L + 2, c}, {R - 2, c}});
    // The remaining lines are layered from light to dark. Later paths overwrite earlier ones where
    // they cross, so their order decides the final pixels.
    path(m_penLight1, {{L + 2, B - 4}, {R - 2, B - 4}});
    path(m_penLight1, {{L + 2, T + 2}, {R - 2, T + 2}});
    pixel(m_crLight1, L + 1, B - 3);
    pixel(m_crLight1, L + 1, T + 1);
    path(m_penLight2, {{L + 2, B - 5}, {R - 3, B - 5}, {R - 3, T + 3}, {L + 1, T + 3}});
    pixel(m_crLight2, L + 1, B - 4);
    pixel(m_crLight2, L + 1, T + 2);
    path(m_penBar, {{L, B - 1}, {L, T}, {L + 2, T}});
    pixel(m_crBar, L + 1, B - 2);
    path(m_penBar, {{L + 2, B - 3}, {R - 2, B - 3}});
    path(m_penBar, {{L + 2, T + 1}, {R - 1, T + 1}});
    path(m_penDark1, {{L + 2, B - 2}, {R - 2, B - 2}, {R - 2, T + 1}});
    path(m_penDark1, {{L + 2, T}, {R, T}});
    pixel(m_crDark1, L + 1, B - 1);
    path(m_penDark2, {{L + 2, B - 1}, {R - 1, B - 1}, {R - 1, T}});
    // The last two columns, at R and R+1, lie just past the filled part and use the mixed and
    // shadow colours.
    path(m_penMid, {{R, T}, {R, B}});
    path(m_penShadow, {{R + 1, T}, {R + 1, B}});
}

void CShadedProgressCtrl::PaintStripes(CDC& dc, const CRect& rcClient)
{
    // Distances 1 to 10 from a stripe's start; the sixth line is left out.
    CPen* const pens[10] = {&m_penDark2, &m_penDark1, &m_penBar, &m_penLight1, &m_penLight2,
                            nullptr,     &m_penLight2, &m_penLight1, &m_penBar, &m_penDark1};
    const int nHeight = rcClient.Height();
    // The original pen is saved here and restored after the loops, since each line below selects
    // its own pen.
    CPen* pOld = dc.SelectObject(&m_penBar);
    // Starting one period left of the client, shifted by m_nOffset, lets lines that begin before
    // the left edge slant into it. Each line runs 45 degrees down-right, moving as far across as
    // the client height.
    for (int x = rcClient.left - kStripeWidth + m_nOffset; x < rcClient.right; x += kStripeWidth) {
        for (int d = 1; d <= 10; ++d) {
            if (!pens[d - 1])
                continue;
            dc.SelectObject(pens[d - 1]);
            dc.MoveTo(x + d, rcClient.top);
            dc.LineTo(x + d + nHeight, rcClient.bottom);
        }
    }
    dc.SelectObject(pOld);
}
