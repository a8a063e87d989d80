/*
 * Emulates a Windows-style GDI API on Qt. System colours and metrics come from the application
 * palette and style. CFont wraps a QFont built from a LOGFONT or a point size. CDC keeps text and
 * background colours, background mode, selected font, pen and brush, and a current point, which
 * later drawing calls read. Drawing goes through a QPainter only when one is attached; otherwise
 * calls mostly measure or do nothing. CPaintDC attaches a painter only during its widget's paint
 * event, and then empties the window hook's lists, which DrawText, TextOut and DrawState refill as
 * they draw.
 */
#include "WndHook.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QStyle>

#include <cstring>

// Alpha is set opaque when converting to QColor and dropped when converting back to COLORREF.
QColor ToQColor(COLORREF cr) { return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr)); }
COLORREF FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

// Maps each index to a role of the current application palette. Caption colours reuse the
// Highlight roles, gray text uses the Disabled group's Text, and any unlisted index falls back to
// Window.
COLORREF GetSysColor(int nIndex)
{
    // The palette is read on every call, so a palette change shows on the next call.
    QPalette pal = QApplication::palette();
    switch (nIndex) {
    case COLOR_WINDOW: return FromQColor(pal.color(QPalette::Active, QPalette::Base));
    case COLOR_WINDOWTEXT: return FromQColor(pal.color(QPalette::Active, QPalette::Text));
    case COLOR_HIGHLIGHT: return FromQColor(pal.color(QPalette::Active, QPalette::Highlight));
    case COLOR_HIGHLIGHTTEXT: return FromQColor(pal.color(QPalette::Active, QPalette::HighlightedText));
    case COLOR_BTNFACE: return FromQColor(pal.color(QPalette::Active, QPalette::Button));
    case COLOR_BTNTEXT: return FromQColor(pal.color(QPalette::Active, QPalette::ButtonText));
    case COLOR_BTNSHADOW: return FromQColor(pal.color(QPalette::Active, QPalette::Mid));
    case COLOR_BTNHIGHLIGHT: return FromQColor(pal.color(QPalette::Active, QPalette::Light));
    case COLOR_3DDKSHADOW: return FromQColor(pal.color(QPalette::Active, QPalette::Shadow));
    case COLOR_3DLIGHT: return FromQColor(pal.color(QPalette::Active, QPalette::Midlight));
    case COLOR_GRAYTEXT: return FromQColor(pal.color(QPalette::Disabled, QPalette::Text));
    case COLOR_MENU: return FromQColor(pal.color(QPalette::Active, QPalette::Window));
    case COLOR_MENUTEXT: return FromQColor(pal.color(QPalette::Active, QPalette::WindowText));
    case COLOR_INFOBK: return FromQColor(pal.color(QPalette::Active, QPalette::ToolTipBase));
    case COLOR_INFOTEXT: return FromQColor(pal.color(QPalette::Active, QPalette::ToolTipText));
    case COLOR_ACTIVECAPTION: return FromQColor(pal.color(QPalette::Active, QPalette::Highlight));
    case COLOR_CAPTIONTEXT: return FromQColor(pal.color(QPalette::Active, QPalette::HighlightedText));
    case COLOR_INACTIVECAPTION: return FromQColor(pal.color(QPalette::Inactive, QPalette::Highlight));
    case COLOR_INACTIVECAPTIONTEXT: return FromQColor(pal.color(QPalette::Inactive, QPalette::HighlightedText));
    case COLOR_APPWORKSPACE: return FromQColor(pal.color(QPalette::Active, QPalette::Dark));
    case COLOR_WINDOWFRAME: return FromQColor(pal.color(QPalette::Active, QPalette::Shadow));
    default: return FromQColor(pal.color(QPalette::Active, QPalette::Window));
    }
}

// Edge, border and frame sizes are fixed pixel counts. Only the vertical scrollbar width follows
// the style, with 16 used when there is no style. Any other index returns 0.
int GetSystemMetrics(int nIndex)
{
    switch (nIndex) {
    case SM_CXEDGE:
    case SM_CYEDGE:
        return 2;
    case SM_CXBORDER:
    case SM_CYBORDER:
        return 1;
    case SM_CXFRAME:
    case SM_CYFRAME:
        return 4;
    case SM_CXVSCROLL:
        return QApplication::style() ? QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 16;
    case SM_CXSCREEN:
    case SM_CYSCREEN: {
        QScreen* s = QGuiApplication::primaryScreen();
        if (!s)
            return 0;
        // QScreen geometry is in device-independent pixels, not physical pixels.
        return nIndex == SM_CXSCREEN ? s->geometry().width() : s->geometry().height();
    }
    default:
        return 0;
    }
}

// Fonts.

BOOL CFont::CreateFontIndirect(const LOGFONT* p)
{
    // A null pointer fails and leaves the previous font untouched.
    if (!p)
        return FALSE;
    QFont f;
    // The face name need not be terminated within its 32 characters, so a bounded, terminated copy
    // is made before strstr and fromLatin1 read it.
    char face[33];
    std::memcpy(face, p->lfFaceName, 32);
    face[32] = '\0';
    // An empty face name keeps Qt's default family.
    if (face[0]) {
        f.setFamily(QString::fromLatin1(face));
        // The TypeWriter hint makes Qt fall back to a monospace font if the Courier family is
        // missing.
        if (std::strstr(face, "Courier"))
            f.setStyleHint(QFont::TypeWriter);
    }
    // Height 0 keeps Qt's default size. For example, lfHeight -13 gives 13 px, and lfHeight 15
    // gives (60+2)/5 = 12 px.
    if (p->lfHeight != 0) {
        // A positive height includes the internal leading; about a fifth of the cell.
        int nPixels = p->lfHeight < 0 ? -p->lfHeight : (p->lfHeight * 4 + 2) / 5;
        f.setPixelSize(nPixels > 0 ? nPixels : 1);
    }
    // Weights of 600 and above become Bold and all others Normal, so intermediate weights are
    // lost.
    f.setWeight(p->lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(p->lfItalic != 0);
    f.setUnderline(p->lfUnderline != 0);
    f.setStrikeOut(p->lfStrikeOut != 0);
    m_font = f;
    m_bValid = true;
    return TRUE;
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName)
{
    QFont f;
    if (lpszFaceName && *lpszFaceName) {
        f.setFamily(QString::fromUtf8(lpszFaceName));
        if (std::strstr(lpszFaceName, "Courier"))
            f.setStyleHint(QFont::TypeWriter);
    }
    f.setPointSizeF(nPointSize > 0 ? nPointSize / 10.0 : 8.0);
    m_font = f;
    m_bValid = true;
    return TRUE;
}

// Returns 0 for a null pointer or an invalid font; otherwise it fills a zeroed struct and returns
// its size.
int CFont::GetLogFont(LOGFONT* p) const
{
    if (!p || !m_bValid)
        return 0;
    std::memset(p, 0, sizeof(*p));
    int nPixels = m_font.pixelSize();
    // A font set by point size reports pixelSize -1, so QFontInfo resolves the pixel size actually
    // used.
    if (nPixels <= 0)
        nPixels = QFontInfo(m_font).pixelSize();
    // A negative height takes the negative branch of CreateFontIndirect, so a round trip keeps the
    // same pixel size.
    p->lfHeight = -nPixels;
    p->lfWeight = m_font.weight() >= QFont::DemiBold ? FW_BOLD : FW_NORMAL;
    p->lfItalic = m_font.italic() ? 1 : 0;
    p->lfUnderline = m_font.underline() ? 1 : 0;
    p->lfStrikeOut = m_font.strikeOut() ? 1 : 0;
    QByteArray face = m_font.family().toLatin1();
    // The memset already zeroed the last byte, so copying at most size-1 bytes keeps the name
    // terminated; longer names are truncated.
    std::strncpy(p->lfFaceName, face.constData(), sizeof(p->lfFaceName) - 1);
    return static_cast<int>(sizeof(LOGFONT));
}

// Only clears the validity flag, leaving the QFont in place. Returns whether the font was valid,
// so a second call returns FALSE.
BOOL CFont::DeleteObject()
{
    BOOL b = m_bValid;
    m_bValid = false;
    return b;
}

// Two function-local statics are built on first request. ANSI_FIXED_FONT gets the system fixed
// font and every other index gets the application font. Each is rebuilt when it is no longer
// valid, for example after DeleteObject on the returned pointer. The pointers refer to statics and
// must not be deleted.
CFont* GetStockFont(int nIndex)
{
    static CFont s_gui;
    static CFont s_fixed;
    if (nIndex == ANSI_FIXED_FONT) {
        if (!s_fixed.IsValid())
            s_fixed = CFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
        return &s_fixed;
    }
    if (!s_gui.IsValid())
        s_gui = CFont(QApplication::font());
    return &s_gui;
}

// HICON here is a heap QIcon, as returned by LoadUiIcon and ExtractIcon; deleting null does
// nothing.
BOOL DestroyIcon(HICON hIcon)
{
    delete hIcon;
    return TRUE;
}

// Drawing.

CDC::~CDC() = default;

// Like SetBkColor, this returns the previous value so a caller can restore it after drawing.
COLORREF CDC::SetTextColor(COLORREF cr)
{
    COLORREF old = m_crText;
    m_crText = cr;
    m_bTextSet = true;
    return old;
}

COLORREF CDC::SetBkColor(COLORREF cr)
{
    COLORREF old = m_crBk;
    m_crBk = cr;
    m_bBkSet = true;
    return old;
}

// DrawText and TextOut fill the background only when the mode is OPAQUE.
int CDC::SetBkMode(int nMode)
{
    int old = m_nBkMode;
    m_nBkMode = nMode;
    return old;
}

// Stores a raw pointer and takes no ownership, so the font must outlive its selection. Null is
// allowed, and GetQFont then falls back to the default font.
CFont* CDC::SelectObject(CFont* pFont)
{
    CFont* pOld = m_pFont;
    m_pFont = pFont;
    return pOld;
}

CPen* CDC::SelectObject(CPen* pPen)
{
    CPen* pOld = m_pPen;
    m_pPen = pPen;
    return pOld;
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    CBrush* pOld = m_pBrush;
    m_pBrush = pBrush;
    return pOld;
}

// The default font is the window's font for CPaintDC and CClientDC.
QFont CDC::GetQFont() const
{
    if (m_pFont && m_pFont->IsValid())
        return m_pFont->GetQFont();
    return m_fontDefault;
}

// Width is the advance of the whole string; height is one line's height, even if the string
// contains line breaks.
CSize CDC::GetTextExtent(const CString& str) const
{
    QFontMetrics fm(GetQFont());
    return CSize(fm.horizontalAdvance(ToQString(str)), fm.height());
}

BOOL CDC::GetTextExtentPoint32(LPCTSTR psz, int nCount, SIZE* pSize) const
{
    if (!pSize)
        return FALSE;
    // A negative count or a null string is measured as empty.
    CString s = psz ? CString(psz, nCount < 0 ? 0 : nCount) : CString();
    *pSize = GetTextExtent(s);
    return TRUE;
}

// RECT right and bottom are exclusive: {10,10,20,20} becomes a 10x10 QRect covering pixels 10..19.
static QRect ToQRect(const RECT& r) { return QRect(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// Vertical alignment is honoured only with DT_SINGLELINE; multi-line text is always top-aligned.
// Ampersands become mnemonics unless DT_NOPREFIX is set.
int CDC::DrawText(const CString& str, LPRECT lpRect, UINT nFormat)
{
    if (!lpRect)
        return 0;
    QString text = ToQString(str);
    int nFlags = 0;
    nFlags |= (nFormat & DT_CENTER) ? Qt::AlignHCenter : (nFormat & DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
    if (nFormat & DT_SINGLELINE)
        nFlags |= (nFormat & DT_VCENTER) ? Qt::AlignVCenter : (nFormat & DT_BOTTOM) ? Qt::AlignBottom : Qt::AlignTop;
    else
        nFlags |= Qt::AlignTop;
    if (nFormat & DT_WORDBREAK)
        nFlags |= Qt::TextWordWrap;
    if (nFormat & DT_SINGLELINE)
        nFlags |= Qt::TextSingleLine;
    if (!(nFormat & DT_NOPREFIX))
        nFlags |= Qt::TextShowMnemonic;
    QFontMetrics fm(GetQFont());
    // Measures only and needs no painter. Left and top stay fixed while right and bottom move to
    // the text bounds. For example, {5,5,105,…} with text of 40x16 becomes right 45, bottom 21,
    // and returns 16. Empty text still gets one line of height.
    if (nFormat & DT_CALCRECT) {
        QRect r = fm.boundingRect(ToQRect(*lpRect), nFlags, text);
        lpRect->right = lpRect->left + r.width();
        lpRect->bottom = lpRect->top + (r.height() > 0 ? r.height() : fm.height());
        return lpRect->bottom - lpRect->top;
    }
    // With no painter, nothing is drawn and one line height is returned.
    if (!m_pPainter)
        return fm.height();
    // Save and restore keep the painter's font and pen unchanged for the caller.
    m_pPainter->save();
    m_pPainter->setFont(GetQFont());
    QRect r = ToQRect(*lpRect);
    if (m_nBkMode == OPAQUE)
        m_pPainter->fillRect(fm.boundingRect(r, nFlags, text).intersected(r), ToQColor(m_crBk));
    m_pPainter->setPen(ToQColor(m_crText));
    QRect bounding;
    // The bounding rectangle receives the size the text needed, which can exceed r when the text
    // does not fit.
    m_pPainter->drawText(r, nFlags, text, &bounding);
    m_pPainter->restore();
    KeepShownText(text);
    if (bounding.width() > r.width() || bounding.height() > r.height())
        KeepCutText(text, bounding, r);
    return bounding.height();
}

// Records text that overflowed its rectangle on the hook of the window being painted. Width is
// tested first, so text that is both too wide and too high is reported as wide. For example,
// needed 120x16 in a given 100x20 records 120 against 100.
void CDC::KeepCutText(const QString& strText, const QRect& rcNeeded, const QRect& rcGiven)
{
    CWndHook* h = m_pShownOn ? CWndHook::Of(m_pShownOn) : nullptr;
    if (!h)
        return;
    ST_DRAWN_TEXT m;
    m.strText = strText;
    const bool bWide = rcNeeded.width() > rcGiven.width();
    m.nNeeded = bWide ? rcNeeded.width() : rcNeeded.height();
    m.nHas = bWide ? rcGiven.width() : rcGiven.height();
    m.pszWhat = bWide ? "wide (painted)" : "high (painted)";
    h->m_paintedCuts.push_back(m);
}

// Records only for a DC bound to a hooked window during a paint; empty text is skipped.
void CDC::KeepShownText(const QString& strText)
{
    if (!m_pShownOn || strText.isEmpty())
        return;
    if (CWndHook* h = CWndHook::Of(m_pShownOn))
        h->m_paintedTexts << strText;
}

// (x, y) is the top-left of the text cell, so the baseline is drawn at y plus the ascent. Returns
// FALSE with no painter. Text drawn here is never recorded as cut, since there is no rectangle to
// overflow.
BOOL CDC::TextOut(int x, int y, const CString& str)
{
    if (!m_pPainter)
        return FALSE;
    QFontMetrics fm(GetQFont());
    QString text = ToQString(str);
    m_pPainter->save();
    m_pPainter->setFont(GetQFont());
    if (m_nBkMode == OPAQUE)
        m_pPainter->fillRect(QRect(x, y, fm.horizontalAdvance(text), fm.height()), ToQColor(m_crBk));
    m_pPainter->setPen(ToQColor(m_crText));
    m_pPainter->drawText(QPoint(x, y + fm.ascent()), text);
    m_pPainter->restore();
    KeepShownText(text);
    return TRUE;
}

// Ignores the background mode and the selected brush.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF cr)
{
    if (m_pPainter && lpRect)
        m_pPainter->fillRect(ToQRect(*lpRect), ToQColor(cr));
}

// The -1 adjustment keeps the one-pixel outline inside the RECT, because drawRect with a 1-px pen
// covers width+1 pixels. Empty or inverted rectangles draw nothing.
void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush)
{
    if (!m_pPainter || !lpRect || !pBrush)
        return;
    QRect r = ToQRect(*lpRect);
    if (r.width() <= 0 || r.height() <= 0)
        return;
    m_pPainter->save();
    m_pPainter->setPen(ToQColor(pBrush->GetColor()));
    m_pPainter->setBrush(Qt::NoBrush);
    m_pPainter->drawRect(r.adjusted(0, 0, -1, -1));
    m_pPainter->restore();
}

// right() and bottom() are the last pixels inside the RECT. Because the bottom-right colour is
// drawn second, it wins at the top-right and bottom-left corners. Unlike FrameRect, there is no
// empty-rectangle check.
void CDC::Draw3dRect(LPCRECT lpRect, COLORREF crTopLeft, COLORREF crBottomRight)
{
    if (!m_pPainter || !lpRect)
        return;
    QRect r = ToQRect(*lpRect);
    m_pPainter->save();
    m_pPainter->setPen(ToQColor(crTopLeft));
    m_pPainter->drawLine(r.left(), r.top(), r.right(), r.top());
    m_pPainter->drawLine(r.left(), r.top(), r.left(), r.bottom());
    m_pPainter->setPen(ToQColor(crBottomRight));
    m_pPainter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
    m_pPainter->drawLine(r.right(), r.top(), r.right(), r.bottom());
    m_pPainter->restore();
}

// Drawn as a dotted outline in the current text colour, kept inside the RECT by the -1 adjustment.
void CDC::DrawFocusRect(LPCRECT lpRect)
{
    if (!m_pPainter || !lpRect)
        return;
    m_pPainter->save();
    m_pPainter->setPen(QPen(ToQColor(m_crText), 1, Qt::DotLine));
    m_pPainter->setBrush(Qt::NoBrush);
    m_pPainter->drawRect(ToQRect(*lpRect).adjusted(0, 0, -1, -1));
    m_pPainter->restore();
}

// Only moves the current point and returns the old one; nothing is drawn.
CPoint CDC::MoveTo(int x, int y)
{
    CPoint old = m_ptCurrent;
    m_ptCurrent = CPoint(x, y);
    return old;
}

// The current point moves to (x, y) even when nothing is drawn: with no painter, a zero-length
// line or a null or invalid pen.
BOOL CDC::LineTo(int x, int y)
{
    CPoint from = m_ptCurrent;
    m_ptCurrent = CPoint(x, y);
    if (!m_pPainter || (from.x == x && from.y == y))
        return TRUE;
    if (m_pPen && (!m_pPen->m_bValid || m_pPen->m_nStyle == PS_NULL))
        return TRUE;
    // The last point stays undrawn: step back one pixel along the line.
    int dx = x - from.x, dy = y - from.y;
    // For example, (0,0) to (10,0) ends at 9. On a sloped line each axis steps back by one.
    int ex = x - (dx > 0 ? 1 : dx < 0 ? -1 : 0);
    int ey = y - (dy > 0 ? 1 : dy < 0 ? -1 : 0);
    m_pPainter->save();
    // With no pen selected, the line uses the text colour and width 1; pen widths below 1 become
    // 1.
    QColor c = m_pPen ? ToQColor(m_pPen->m_cr) : ToQColor(m_crText);
    int nWidth = m_pPen ? (m_pPen->m_nWidth < 1 ? 1 : m_pPen->m_nWidth) : 1;
    m_pPainter->setPen(QPen(c, nWidth));
    m_pPainter->drawLine(from.x, from.y, ex, ey);
    m_pPainter->restore();
    return TRUE;
}

// A disabled state draws in the system gray-text colour. A zero size is replaced by the text's
// advance plus 1 and one line height. Mnemonics are shown only when bPrefixText is set.
BOOL CDC::DrawState(CPoint pt, CSize size, const CString& str, UINT nFlags, BOOL bPrefixText)
{
    if (!m_pPainter)
        return FALSE;
    m_pPainter->save();
    m_pPainter->setFont(GetQFont());
    QColor c = (nFlags & DSS_DISABLED) ? ToQColor(GetSysColor(COLOR_GRAYTEXT)) : ToQColor(m_crText);
    m_pPainter->setPen(c);
    int nAlign = Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine;
    if (bPrefixText)
        nAlign |= Qt::TextShowMnemonic;
    QFontMetrics fm(GetQFont());
    int cx = size.cx > 0 ? size.cx : fm.horizontalAdvance(ToQString(str)) + 1;
    int cy = size.cy > 0 ? size.cy : fm.height();
    m_pPainter->drawText(QRect(pt.x, pt.y, cx, cy), nAlign, ToQString(str));
    m_pPainter->restore();
    KeepShownText(ToQString(str));
    return TRUE;
}

// A zero size becomes 16x16, and a disabled state uses the icon's Disabled mode. Only a pixmap is
// drawn, so painter state needs no save.
BOOL CDC::DrawState(CPoint pt, CSize size, HICON hIcon, UINT nFlags)
{
    if (!m_pPainter || !hIcon)
        return FALSE;
    QSize s(size.cx > 0 ? size.cx : 16, size.cy > 0 ? size.cy : 16);
    QPixmap pm = hIcon->pixmap(s, (nFlags & DSS_DISABLED) ? QIcon::Disabled : QIcon::Normal);
    m_pPainter->drawPixmap(QRect(QPoint(pt.x, pt.y), s), pm);
    return TRUE;
}

// Takes the widget's font, text colour and window colour, so default drawing matches the window.
CPaintDC::CPaintDC(CWnd* pWnd)
{
    if (pWnd && pWnd->m_hWnd) {
        m_fontDefault = pWnd->m_hWnd->font();
        m_crText = FromQColor(pWnd->m_hWnd->palette().color(QPalette::WindowText));
        m_crBk = FromQColor(pWnd->m_hWnd->palette().color(QPalette::Window));
        // A painter is opened only inside the widget's paint event. Otherwise this DC measures but
        // draws nothing.
        if (pWnd->m_hWnd->testAttribute(Qt::WA_WState_InPaintEvent)) {
            // The unique_ptr owns the painter and ends it when the DC is destroyed.
            m_pOwnPainter = std::make_unique<QPainter>(pWnd->m_hWnd);
            m_pPainter = m_pOwnPainter.get();
            // A new paint: what the window shows is what this one draws.
            if (CWndHook* h = CWndHook::Of(pWnd->m_hWnd)) {
                // m_pShownOn is set only for hooked windows, so unhooked windows record no texts
                // or cuts.
                m_pShownOn = pWnd->m_hWnd;
                h->m_paintedTexts.clear();
                h->m_paintedCuts.clear();
            }
        }
    }
}

CPaintDC::~CPaintDC() = default;

// Only the font is taken and no painter is attached, so drawing calls do nothing and only
// measurement works.
CClientDC::CClientDC(CWnd* pWnd)
{
    if (pWnd && pWnd->m_hWnd)
        m_fontDefault = pWnd->m_hWnd->font();
}
