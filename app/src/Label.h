// CLabel: a static text with its own colours and font, a blinking text or
// background, and an optional link that hands its text to the desktop.
// It subclasses a dialog's static item; every setter returns the label so
// calls chain.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Gdi.h"

#include <QCursor>

#include <optional>

class CLabel : public CStatic
{
public:
    enum EN_BLINK : int { BLINK_NONE = 0, BLINK_TEXT = 1, BLINK_BACKGROUND = 2 };
    static constexpr UINT_PTR BLINK_TIMER = 1;
    static constexpr UINT BLINK_PERIOD_MS = 500;

    CLabel();
    ~CLabel() override;

    CLabel& SetText(const CString& strText);
    CLabel& SetTextColor(COLORREF cr);
    CLabel& SetBkColor(COLORREF cr);
    CLabel& SetFontBold(BOOL bBold);
    CLabel& SetFontItalic(BOOL bItalic);
    CLabel& SetFontUnderline(BOOL bUnderline);
    CLabel& SetFontSize(int nSize);
    CLabel& SetFontName(const CString& strFace);
    CLabel& SetSunken(BOOL bSunken);
    CLabel& SetBorder(BOOL bBorder);
    CLabel& FlashText(BOOL bActivate);
    CLabel& FlashBackground(BOOL bActivate);
    CLabel& SetLink(BOOL bLink);
    // Null gives the default cursor.
    CLabel& SetLinkCursor(const QCursor* pCursor);

    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void PreSubclassWindow() override;

    const LOGFONT& GetLogFontInfo() const { return m_lf; }
    CFont& GetLabelFont() { return m_font; }
    COLORREF GetTextColour() const { return m_crText; }
    int GetBlinkKind() const { return m_nBlinkKind; }
    int GetBlinkPhase() const { return m_nPhase; }
    BOOL IsBlinking() const { return m_bBlinking; }

private:
    void ReconstructFont();
    void RedrawNow();
    void StopBlink();

    COLORREF m_crText;
    CBrush m_brBackground;
    CBrush m_brFace;
    LOGFONT m_lf{};
    CFont m_font;
    CString m_strSavedText;
    int m_nPhase = 0;
    BOOL m_bBlinking = FALSE;
    BOOL m_bLink = TRUE;
    int m_nBlinkKind = BLINK_NONE;
    std::optional<QCursor> m_cursor;
};
