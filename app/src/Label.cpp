/*
 * Paints a static item with a label-owned font, text colour and brushes that CtlColor hands out.
 * Font setters edit the kept LOGFONT, rebuild the font and repaint. Blinking runs on one timer:
 * FlashText or FlashBackground start it, OnTimer flips the phase, and StopBlink restores the text
 * and kills the timer. A click reaches the desktop only while the window has the notify style that
 * SetLink switches.
 */
#include "Label.h"

#include "platform/DesktopOpen.h"

#include <QWidget>

#include <cstring>

// Both brushes start as the 3D face colour; m_brFace keeps it as the off phase of a background
// blink, while SetBkColor replaces only m_brBackground.
CLabel::CLabel() : m_crText(GetSysColor(COLOR_WINDOWTEXT))
{
    m_brBackground.CreateSolidBrush(GetSysColor(COLOR_3DFACE));
    m_brFace.CreateSolidBrush(GetSysColor(COLOR_3DFACE));
    // Without the stock font the LOGFONT stays zeroed, and the font is built from that.
    if (CFont* pGui = GetStockFont(DEFAULT_GUI_FONT))
        pGui->GetLogFont(&m_lf);
    ReconstructFont();
}

CLabel::~CLabel()
{
    m_font.DeleteObject();
    m_brBackground.DeleteObject();
}

void CLabel::PreSubclassWindow()
{
    CStatic::PreSubclassWindow();
    // The constructor ran before any window existed, so the font is applied here, once the static
    // item is subclassed.
    SetFont(&m_font, FALSE);
}

void CLabel::ReconstructFont()
{
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_lf);
    if (GetSafeHwnd())
        SetFont(&m_font, FALSE);
}

void CLabel::RedrawNow()
{
    if (!GetSafeHwnd())
        return;
    Invalidate(TRUE);
    UpdateWindow();
}

CLabel& CLabel::SetText(const CString& strText)
{
    SetWindowText(strText);
    return *this;
}

CLabel& CLabel::SetTextColor(COLORREF cr)
{
    m_crText = cr;
    RedrawNow();
    return *this;
}

CLabel& CLabel::SetBkColor(COLORREF cr)
{
    m_brBackground.DeleteObject();
    m_brBackground.CreateSolidBrush(cr);
    RedrawNow();
    return *this;
}

CLabel& CLabel::SetFontBold(BOOL bBold)
{
    m_lf.lfWeight = bBold ? FW_BOLD : FW_NORMAL;
    ReconstructFont();
    RedrawNow();
    return *this;
}

CLabel& CLabel::SetFontItalic(BOOL bItalic)
{
    m_lf.lfItalic = static_cast<BYTE>(bItalic ? 1 : 0);
    ReconstructFont();
    RedrawNow();
    return *this;
}

CLabel& CLabel::SetFontUnderline(BOOL bUnderline)
{
    m_lf.lfUnderline = static_cast<BYTE>(bUnderline ? 1 : 0);
    ReconstructFont();
    RedrawNow();
    return *this;
}

CLabel& CLabel::SetFontSize(int nSize)
{
    // Negative: a character height, not a cell height.
    m_lf.lfHeight = -nSize;
    // For example, SetFontSize(12) stores an lfHeight of -12 before the font is rebuilt.
    ReconstructFont();
    RedrawNow();
    return *this;
}

CLabel& CLabel::SetFontName(const CString& strFace)
{
    std::memset(m_lf.lfFaceName, 0, sizeof m_lf.lfFaceName);
    // The buffer is zeroed first and at most its size less one byte is copied, so a longer face
    // name is cut and the last byte stays zero.
    std::strncpy(m_lf.lfFaceName, strFace.GetString(), sizeof m_lf.lfFaceName - 1);
    ReconstructFont();
    RedrawNow();
    return *this;
}

CLabel& CLabel::SetSunken(BOOL bSunken)
{
    // With no window yet the style change is not made and is not remembered.
    if (GetSafeHwnd())
        ModifyStyleEx(bSunken ? 0 : WS_EX_STATICEDGE, bSunken ? WS_EX_STATICEDGE : 0);
    return *this;
}

CLabel& CLabel::SetBorder(BOOL bBorder)
{
    if (GetSafeHwnd())
        ModifyStyle(bBorder ? 0 : WS_BORDER, bBorder ? WS_BORDER : 0);
    return *this;
}

void CLabel::StopBlink()
{
    if (!m_bBlinking)
        return;
    // Only a text blink has a text to give back, and it always gives it back.
    if (m_nBlinkKind == BLINK_TEXT)
        SetWindowText(m_strSavedText);
    if (GetSafeHwnd())
        KillTimer(BLINK_TIMER);
    m_bBlinking = FALSE;
    m_nBlinkKind = BLINK_NONE;
    m_nPhase = 0;
    if (GetSafeHwnd())
        RedrawNow();
}

CLabel& CLabel::FlashText(BOOL bActivate)
{
    // Stopping first puts back any blanked text, so a restart saves the real text rather than the
    // empty off-phase text.
    StopBlink();
    if (bActivate) {
        m_strSavedText = GetWindowText();
        m_nPhase = 0;
        m_bBlinking = TRUE;
        m_nBlinkKind = BLINK_TEXT;
        SetTimer(BLINK_TIMER, BLINK_PERIOD_MS);
    }
    return *this;
}

CLabel& CLabel::FlashBackground(BOOL bActivate)
{
    StopBlink();
    if (bActivate) {
        m_nPhase = 0;
        m_bBlinking = TRUE;
        m_nBlinkKind = BLINK_BACKGROUND;
        SetTimer(BLINK_TIMER, BLINK_PERIOD_MS);
    }
    return *this;
}

CLabel& CLabel::SetLink(BOOL bLink)
{
    m_bLink = bLink;
    if (GetSafeHwnd())
        ModifyStyle(bLink ? 0 : SS_NOTIFY, bLink ? SS_NOTIFY : 0);
    return *this;
}

CLabel& CLabel::SetLinkCursor(const QCursor* pCursor)
{
    if (pCursor)
        m_cursor = *pCursor;
    else
        m_cursor.reset();
    if (QWidget* w = GetSafeHwnd()) {
        if (m_cursor)
            w->setCursor(*m_cursor);
        else
            w->unsetCursor();
    }
    return *this;
}

HBRUSH CLabel::CtlColor(CDC* pDC, UINT nCtlColor)
{
    if (nCtlColor != CTLCOLOR_STATIC)
        return nullptr;
    if (pDC) {
        pDC->SelectObject(&m_font);
        pDC->SetTextColor(m_crText);
        pDC->SetBkMode(TRANSPARENT);
    }
    // Phase 0 of a background blink paints the face colour and phase 1 paints the set background;
    // the first tick after FlashBackground moves to phase 1.
    if (m_nBlinkKind == BLINK_BACKGROUND && m_nPhase == 0)
        return &m_brFace;
    return &m_brBackground;
}

void CLabel::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == BLINK_TIMER && m_bBlinking) {
        // Each 500 ms tick flips the phase; for a text blink, phase 1 empties the text and phase 0
        // restores the saved one.
        m_nPhase = m_nPhase ? 0 : 1;
        if (m_nBlinkKind == BLINK_TEXT)
            SetWindowText(m_nPhase ? CString() : m_strSavedText);
        else if (m_nBlinkKind == BLINK_BACKGROUND) {
            Invalidate(FALSE);
            UpdateWindow();
        }
    }
    CStatic::OnTimer(nIDEvent);
}

void CLabel::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Without the notify style a static item takes no clicks.
    if (GetStyle() & SS_NOTIFY)
        AfxDesktopOpen(GetWindowText());
    CStatic::OnLButtonDown(nFlags, point);
}
