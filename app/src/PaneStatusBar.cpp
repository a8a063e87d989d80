/*
 * Draws a status bar whose panes it paints itself. Each pane's CPaneInfo holds on and off colours,
 * texts and a font, plus a style that makes it show text, a numbered image resource or a progress
 * control, optionally scrolled, tiled or stretched. PaintTo draws every pane into an offscreen DC
 * and picks the on or off set by the pane's disabled style. While any pane animates, a 100 ms
 * timer keeps repainting. SavePane and RestorePane keep one copy per pane for undoing temporary
 * changes. The most recently constructed bar is reachable through GetStatusBarObject, and mouse
 * messages are also sent on to the parent.
 */
#include "PaneStatusBar.h"

#include "FrameResources.h"

#include "platform/MessageBox.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/OffscreenDC.h"

#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {
// Set by each constructor, so it points at the most recently constructed bar. A destructor clears
// it only while it still points at that bar.
CPaneStatusBar* g_pStatusBar = nullptr;

// Each channel is halved; a face of (192, 192, 192) gives (96, 96, 96). This is the default colour
// of text in the off state.
COLORREF HalvedFace()
{
    const COLORREF cr = GetSysColor(COLOR_BTNFACE);
    return RGB(GetRValue(cr) / 2, GetGValue(cr) / 2, GetBValue(cr) / 2);
}

// The variable-pitch stock font as a logical font.
LOGFONT DefaultLogFont()
{
    LOGFONT lf{};
    GetStockFont(DEFAULT_GUI_FONT)->GetLogFont(&lf);
    return lf;
}

// A plain widget paints nothing: the bar paints every pane.
class CPanePlace : public QWidget
{
public:
    // Mouse events pass through the placeholder to the bar. Its height is the font's line height
    // plus 6 pixels.
    explicit CPanePlace(QWidget* pParent) : QWidget(pParent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumHeight(QFontMetrics(font()).height() + 6);
    }
    QSize sizeHint() const override { return QSize(minimumWidth(), minimumHeight()); }
};
} // namespace

// By default, text in the on state uses the menu-text colour, text in the off state the halved
// face, and both backgrounds the face colour.
CPaneInfo::CPaneInfo()
    : m_crTextOn(GetSysColor(COLOR_MENUTEXT)), m_crTextOff(HalvedFace()), m_crBkOn(GetSysColor(COLOR_BTNFACE)),
      m_crBkOff(GetSysColor(COLOR_BTNFACE)), m_lf(DefaultLogFont())
{
}

// Copies every setting except the progress control. The target's own control is destroyed and
// released, so an assigned pane never owns one; RestorePane recreates it from the style.
CPaneInfo& CPaneInfo::operator=(const CPaneInfo& other)
{
    if (this == &other)
        return *this;
    m_crTextOn = other.m_crTextOn;
    m_crTextOff = other.m_crTextOff;
    m_crBkOn = other.m_crBkOn;
    m_crBkOff = other.m_crBkOff;
    m_strTextOn = other.m_strTextOn;
    m_strTextOff = other.m_strTextOff;
    m_lf = other.m_lf;
    m_dwStyle = other.m_dwStyle;
    m_nHScroll = other.m_nHScroll;
    m_nVScroll = other.m_nVScroll;
    if (m_pProgress && m_pProgress->GetSafeHwnd())
        m_pProgress->DestroyWindow();
    m_pProgress.reset();
    return *this;
}

CPaneStatusBar::CPaneStatusBar() { g_pStatusBar = this; }

// Progress controls are destroyed explicitly, before the unique_ptrs release their objects.
CPaneStatusBar::~CPaneStatusBar()
{
    for (CPaneInfo& pane : m_panes)
        if (pane.m_pProgress && pane.m_pProgress->GetSafeHwnd())
            pane.m_pProgress->DestroyWindow();
    if (g_pStatusBar == this)
        g_pStatusBar = nullptr;
}

CPaneStatusBar* CPaneStatusBar::GetStatusBarObject() { return g_pStatusBar; }

// The parent is stored even when creation then fails. Pane 0 keeps its id and width but takes
// nPane0Style.
BOOL CPaneStatusBar::Create(CWnd* pParentWnd, const UINT* lpIDArray, int nIDCount, UINT nPane0Style)
{
    m_pParent = pParentWnd;
    if (!pParentWnd || !CStatusBar::Create(pParentWnd, WS_CHILD | WS_VISIBLE | CBRS_BOTTOM) ||
        !SetIndicators(lpIDArray, nIDCount)) {
        AfxMessageBox("Unable to create Statusbar.");
        return FALSE;
    }
    if (nIDCount > 0) {
        UINT nID = 0, nStyle = 0;
        int cx = 0;
        GetPaneInfo(0, nID, nStyle, cx);
        SetPaneInfo(0, nID, nPane0Style, cx);
    }
    // Mouse tracking lets moves arrive without a button held down, so they can also be forwarded
    // to the parent.
    GetSafeHwnd()->setMouseTracking(true);
    return TRUE;
}

// After the base class accepts the ids, every pane is reset to the defaults and all saved copies
// are dropped, since an index may now name another pane.
BOOL CPaneStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    if (!lpIDArray || nIDCount < 0 || !CStatusBar::SetIndicators(lpIDArray, nIDCount))
        return FALSE;
    for (CPaneInfo& pane : m_panes)
        if (pane.m_pProgress && pane.m_pProgress->GetSafeHwnd())
            pane.m_pProgress->DestroyWindow();
    m_panes.clear();
    m_panes.resize(static_cast<size_t>(nIDCount));
    m_saved.clear();
    // Indicator panes are as wide as their text.
    CFont* pFont = GetStockFont(DEFAULT_GUI_FONT);
    QFontMetrics fm(pFont->GetQFont());
    // Pane 0 is skipped. Other panes with no width get their text's width plus 8, so a 40-pixel
    // text gives 48.
    for (int i = 1; i < nIDCount; ++i) {
        UINT nID = 0, nStyle = 0;
        int cx = 0;
        GetPaneInfo(i, nID, nStyle, cx);
        if (cx <= 0)
            SetPaneInfo(i, nID, nStyle, fm.horizontalAdvance(QString::fromUtf8(GetPaneText(i).GetString())) + 8);
    }
    Invalidate();
    return TRUE;
}

QWidget* CPaneStatusBar::CreatePaneWidget(QWidget* pBar) { return new CPanePlace(pBar); }

// An invalid index returns one shared default object; changes made to it affect no pane but last
// for later callers.
CPaneInfo& CPaneStatusBar::GetPaneInfoEx(int nIndex)
{
    static CPaneInfo s_none;
    return ValidIndex(nIndex) ? m_panes[static_cast<size_t>(nIndex)] : s_none;
}

int CPaneStatusBar::HitTest(CPoint pt) const
{
    // Only when the parent is a dialog is the point taken in the parent's coordinates and mapped
    // into the bar's. Otherwise it is used as it is. -1 means no pane contains it.
    if (m_pParent && m_pParent->GetSafeHwnd() && dynamic_cast<CDialog*>(m_pParent)) {
        QPoint q = GetSafeHwnd()->mapFrom(m_pParent->GetSafeHwnd(), QPoint(pt.x, pt.y));
        pt = CPoint(q.x(), q.y());
    }
    for (int i = 0; i < GetCount(); ++i) {
        CRect rc;
        GetItemRect(i, &rc);
        if (rc.PtInRect(pt))
            return i;
    }
    return -1;
}

void CPaneStatusBar::Changed()
{
    // Before the window exists this does nothing; the panes will be painted when it appears.
    if (GetSafeHwnd())
        Invalidate(FALSE);
}

void CPaneStatusBar::SetPaneTextColor(int nIndex, COLORREF crOn, COLORREF crOff)
{
    if (!ValidIndex(nIndex))
        return;
    CPaneInfo& pane = m_panes[static_cast<size_t>(nIndex)];
    pane.m_crTextOn = crOn;
    // Passing -1 as the off colour selects the halved face.
    pane.m_crTextOff = crOff == static_cast<COLORREF>(-1) ? HalvedFace() : crOff;
    Changed();
}

void CPaneStatusBar::SetPaneBkColor(int nIndex, COLORREF crOn, COLORREF crOff)
{
    if (!ValidIndex(nIndex))
        return;
    // The frame's "default" colour is the bar's own face.
    CStatusBar::SetPaneBkColor(nIndex, crOn);
    CPaneInfo& pane = m_panes[static_cast<size_t>(nIndex)];
    pane.m_crBkOn = crOn == 0xFF000000 ? GetSysColor(COLOR_BTNFACE) : crOn;
    // An off colour of -1 selects the face colour.
    pane.m_crBkOff = crOff == static_cast<COLORREF>(-1) ? GetSysColor(COLOR_BTNFACE) : crOff;
    Changed();
}

void CPaneStatusBar::SetPaneTexts(int nIndex, LPCTSTR pszOn, LPCTSTR pszOff)
{
    if (!ValidIndex(nIndex))
        return;
    CPaneInfo& pane = m_panes[static_cast<size_t>(nIndex)];
    // A null text becomes empty, which makes DrawText fall back to the base pane text.
    pane.m_strTextOn = pszOn ? pszOn : "";
    pane.m_strTextOff = pszOff ? pszOff : "";
    Changed();
}

void CPaneStatusBar::SetPaneStyleEx(int nIndex, DWORD dwStyle)
{
    if (!ValidIndex(nIndex))
        return;
    CPaneInfo& pane = m_panes[static_cast<size_t>(nIndex)];
    pane.m_dwStyle = dwStyle;
    if (dwStyle & PSB_PROGRESS) {
        if (!pane.m_pProgress) {
            pane.m_pProgress = std::make_unique<CProgressCtrl>();
            // The control belongs to the registered bar when that bar's window exists, otherwise
            // to this bar. When creation fails, no control is kept, so the pane draws nothing for
            // it.
            CWnd* pOwner = g_pStatusBar && g_pStatusBar->GetSafeHwnd() ? g_pStatusBar : this;
            if (!pane.m_pProgress->Create(WS_CHILD | WS_VISIBLE | ((dwStyle & PSB_SMOOTH) ? PBS_SMOOTH : 0),
                                          CRect(0, 0, 0, 0), pOwner, PROGRESS_ID))
                pane.m_pProgress.reset();
        }
    } else if (pane.m_pProgress) {
        if (pane.m_pProgress->GetSafeHwnd())
            pane.m_pProgress->DestroyWindow();
        pane.m_pProgress.reset();
    }
    Changed();
}

void CPaneStatusBar::SavePane(int nIndex)
{
    // Only the first save is kept while a copy is held, so a restore returns the state from before
    // the first change.
    if (ValidIndex(nIndex) && m_saved.find(nIndex) == m_saved.end())
        m_saved.emplace(nIndex, m_panes[static_cast<size_t>(nIndex)]);
}

void CPaneStatusBar::RestorePane(int nIndex)
{
    auto it = m_saved.find(nIndex);
    if (it == m_saved.end() || !ValidIndex(nIndex))
        return;
    // The assignment destroys the current progress control, and the entry is erased before
    // SetPaneStyleEx runs.
    m_panes[static_cast<size_t>(nIndex)] = it->second;
    const DWORD dwStyle = it->second.m_dwStyle;
    m_saved.erase(it);
    // The copy carries no progress control: the style makes one again.
    SetPaneStyleEx(nIndex, dwStyle);
    // The repaint happens at once rather than waiting for the next paint event.
    if (GetSafeHwnd())
        GetSafeHwnd()->repaint();
}

// Nothing is erased; PaintTo fills the whole client area itself.
BOOL CPaneStatusBar::OnEraseBkgnd(CDC*) { return TRUE; }

void CPaneStatusBar::OnPaint()
{
    CPaintDC dc(this);
    PaintTo(&dc);
}

void CPaneStatusBar::PaintTo(CDC* pTarget)
{
    CRect rcClient;
    GetClientRect(&rcClient);
    // An empty client area returns before the timer is touched, so the animation keeps its current
    // state.
    if (rcClient.IsRectEmpty())
        return;
    COffscreenDC dc(pTarget, rcClient);
    dc.FillSolidRect(&rcClient, GetSysColor(COLOR_BTNFACE));
    bool bAnimate = false;
    // m_drawn records the text drawn in each pane during this paint. It stays empty for image
    // panes, progress panes and panes with no text.
    m_drawn.assign(m_panes.size(), CString());
    const COLORREF crShadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF crLight = GetSysColor(COLOR_BTNHIGHLIGHT);
    for (int i = 0; i < static_cast<int>(m_panes.size()) && i < GetCount(); ++i) {
        CPaneInfo& pane = m_panes[static_cast<size_t>(i)];
        CRect rc;
        GetItemRect(i, &rc);
        const UINT nStyle = GetPaneStyle(i);
        // A pop-out pane gets a raised border and an ordinary pane a sunken one; SBPS_NOBORDERS
        // gives no border.
        if (nStyle & SBPS_POPOUT)
            dc.Draw3dRect(&rc, crLight, crShadow);
        else if (!(nStyle & SBPS_NOBORDERS))
            dc.Draw3dRect(&rc, crShadow, crLight);
        // m_bEnabled is a member so that DrawText and DrawBitmap pick the same on or off set as
        // this loop.
        m_bEnabled = !(nStyle & SBPS_DISABLED);
        rc.DeflateRect(1, 1);
        dc.FillSolidRect(&rc, m_bEnabled ? pane.m_crBkOn : pane.m_crBkOff);
        QPainter* p = dc.GetPainter();
        p->save();
        // The clip keeps scrolled or tiled content inside the pane.
        p->setClipRect(QRect(rc.left, rc.top, rc.Width(), rc.Height()));
        const DWORD dwKind = pane.m_dwStyle & PSB_KIND_MASK;
        if (dwKind & PSB_PROGRESS) {
            if (pane.m_pProgress && pane.m_pProgress->GetSafeHwnd()) {
                CRect rcBar = rc;
                // The progress control is grown back over the border, so it covers the whole pane.
                rcBar.InflateRect(1, 1);
                pane.m_pProgress->MoveWindow(&rcBar);
            }
        } else if (dwKind & PSB_BITMAP) {
            DrawBitmap(&dc, pane, rc);
        } else {
            DrawText(&dc, pane, rc, i);
        }
        p->restore();
        // A pane with any of these styles keeps the timer running, a stretched image included.
        if (pane.m_dwStyle & (PSB_HSCROLL | PSB_VSCROLL | PSB_TILE | PSB_STRETCH))
            bAnimate = true;
    }
    if (bAnimate && m_nTimer == 0)
        m_nTimer = SetTimer(ANIMATION_TIMER, 100);
    else if (!bAnimate && m_nTimer != 0) {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    QWidget* pTop = GetSafeHwnd()->window();
    // The size grip is left out only when the top-level window is maximized.
    if (!pTop || !pTop->isMaximized())
        DrawGrip(&dc, rcClient);
    dc.BitBlt();
}

void CPaneStatusBar::DrawText(CDC* pDC, CPaneInfo& pane, const CRect& rcPane, int nIndex)
{
    // The text falls back to the base pane text. When both are empty nothing is drawn, and m_drawn
    // keeps its empty entry.
    CString str = m_bEnabled ? pane.m_strTextOn : pane.m_strTextOff;
    if (str.IsEmpty())
        str = GetPaneText(nIndex);
    if (str.IsEmpty())
        return;
    m_drawn[static_cast<size_t>(nIndex)] = str;
    CFont font;
    font.CreateFontIndirect(&pane.m_lf);
    CFont* pOld = pDC->SelectObject(&font);
    pDC->SetTextColor(m_bEnabled ? pane.m_crTextOn : pane.m_crTextOff);
    pDC->SetBkMode(TRANSPARENT);
    UINT nFormat = pane.m_dwStyle & PSB_FORMAT_MASK;
    const bool bH = (pane.m_dwStyle & PSB_HSCROLL) != 0;
    const bool bV = (pane.m_dwStyle & PSB_VSCROLL) != 0;
    // Horizontal scrolling measures from the left edge, so centre and right alignment are dropped.
    if (bH)
        nFormat &= ~(DT_CENTER | DT_RIGHT);
    // The two blanks are a gap between copies of the text, and the tile width cx includes them.
    if (pane.m_dwStyle & PSB_TILE)
        str += "  ";
    const CSize size = pDC->GetTextExtent(str);
    // The extents are at least 1 so that the tiling loops always advance.
    const int cx = std::max<int>(size.cx, 1);
    const int cy = std::max<int>(size.cy, 1);
    if (!(pane.m_dwStyle & PSB_TILE)) {
        CRect rc = rcPane;
        if (bH) {
            // The offset grows by one pixel per paint. Past the text's width it jumps to minus the
            // pane's width, so the text comes back in from the right edge. With a 100-pixel pane
            // and 60-pixel text the offset runs 1 to 60 and then restarts at -100.
            if (++pane.m_nHScroll > size.cx)
                pane.m_nHScroll = -rcPane.Width();
            rc.left -= pane.m_nHScroll;
            // The rectangle is widened so that the moved text is never cut by its own rectangle.
            rc.right = std::max<LONG>(rc.right, rc.left + size.cx);
        }
        if (bV) {
            if (++pane.m_nVScroll > size.cy)
                pane.m_nVScroll = -rcPane.Height();
            rc.top -= pane.m_nVScroll;
            rc.bottom = std::max<LONG>(rc.bottom, rc.top + size.cy);
        }
        pDC->DrawText(str, &rc, nFormat);
    } else {
        // Tile offsets cycle from 1 to the tile size, so the pattern moves smoothly without
        // drifting away.
        if (bH && ++pane.m_nHScroll > cx)
            pane.m_nHScroll = 1;
        if (bV && ++pane.m_nVScroll > cy)
            pane.m_nVScroll = 1;
        const int x0 = rcPane.left - (bH ? pane.m_nHScroll : 0);
        const int y0 = rcPane.top - (bV ? pane.m_nVScroll : 0);
        // On an axis that does not scroll, the end is one past the start, so exactly one row or
        // column of copies is drawn.
        const int xEnd = bH ? rcPane.right : x0 + 1;
        const int yEnd = bV ? rcPane.bottom : y0 + 1;
        for (int y = y0; y < yEnd; y += cy)
            for (int x = x0; x < xEnd; x += cx) {
                CRect rc(x, bV ? y : rcPane.top, x + cx, bV ? y + cy : rcPane.bottom);
                pDC->DrawText(str, &rc, nFormat & ~(DT_CENTER | DT_RIGHT));
            }
    }
    pDC->SelectObject(pOld);
}

void CPaneStatusBar::DrawBitmap(CDC* pDC, CPaneInfo& pane, const CRect& rc)
{
    const CString& strName = m_bEnabled ? pane.m_strTextOn : pane.m_strTextOff;
    // The pane's current text holds a decimal resource number. A text that is not a number gives
    // 0, and then nothing is drawn.
    const UINT nID = static_cast<UINT>(std::strtoul(strName.GetString(), nullptr, 10));
    const QImage image = nID ? LoadAppImage(nID) : QImage();
    if (image.isNull())
        return;
    QPainter* p = pDC->GetPainter();
    const QRect r(rc.left, rc.top, rc.Width(), rc.Height());
    if (pane.m_dwStyle & PSB_STRETCH) {
        p->drawImage(r, image);
    } else if (pane.m_dwStyle & PSB_TILE) {
        // The offsets cycle from 1 to the image's size, shifting the tile origin one pixel per
        // paint.
        if ((pane.m_dwStyle & PSB_HSCROLL) && ++pane.m_nHScroll > image.width())
            pane.m_nHScroll = 1;
        if ((pane.m_dwStyle & PSB_VSCROLL) && ++pane.m_nVScroll > image.height())
            pane.m_nVScroll = 1;
        p->drawTiledPixmap(r, QPixmap::fromImage(image), QPoint(pane.m_nHScroll, pane.m_nVScroll));
    } else {
        const DWORD a = pane.m_dwStyle;
        int x = rc.left, y = rc.top;
        // The style's low bits place the image: 0x2 at the right, 0x1 centred across, 0x8 at the
        // bottom and 0x4 centred down. Without them it sits at the top left.
        if (a & 0x2)
            x = rc.right - image.width();
        else if (a & 0x1)
            x = rc.left + (rc.Width() - image.width()) / 2;
        if (a & 0x8)
            y = rc.bottom - image.height();
        else if (a & 0x4)
            y = rc.top + (rc.Height() - image.height()) / 2;
        p->drawImage(QPoint(x, y), image);
    }
}

void CPaneStatusBar::DrawGrip(CDC* pDC, const CRect& rc)
{
    const COLORREF crShadow = GetSysColor(COLOR_BTNSHADOW);
    const COLORREF crLight = GetSysColor(COLOR_BTNHIGHLIGHT);
    // Lines run diagonally up from the bottom-right corner, d pixels in. The pattern is one light
    // line (d%4 == 1), a gap (d%4 == 2) and two shadow lines, repeated up to d = 17.
    for (int d = 1; d <= 17; ++d) {
        const int m = d % 4;
        if (m == 2)
            continue;
        CPen pen(PS_SOLID, 1, m == 1 ? crLight : crShadow);
        CPen* pOld = pDC->SelectObject(&pen);
        pDC->MoveTo(rc.right - d, rc.bottom);
        pDC->LineTo(rc.right, rc.bottom - d);
        pDC->SelectObject(pOld);
    }
}

void CPaneStatusBar::OnTimer(UINT_PTR nIDEvent)
{
    // Each tick repaints at once, and that repaint advances the scroll offsets by one.
    if (nIDEvent == ANIMATION_TIMER && GetSafeHwnd()) {
        GetSafeHwnd()->repaint();
        return;
    }
    CStatusBar::OnTimer(nIDEvent);
}

void CPaneStatusBar::OnDestroy()
{
    // The animation timer is killed here so it never fires after the window is gone.
    if (m_nTimer) {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
    CStatusBar::OnDestroy();
}

LRESULT CPaneStatusBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
        // The parent receives the same wParam and lParam, and the bar then handles the message as
        // usual.
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(message, wParam, lParam);
        break;
    default:
        break;
    }
    return CStatusBar::WindowProc(message, wParam, lParam);
}
