// CShadedProgressCtrl: a progress bar whose filled part is painted as a shaded,
// cylinder-like bar, or, while indeterminate, as moving diagonal stripes.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Gdi.h"

class CShadedProgressCtrl : public CProgressCtrl
{
public:
    CShadedProgressCtrl();

    void SetBarColor(COLORREF crBar);
    COLORREF GetBarColor() const { return m_crBar; }
    void SetIndeterminate(BOOL bIndeterminate = TRUE);
    BOOL IsIndeterminate() const { return m_bIndeterminate; }
    int GetStripeOffset() const { return m_nOffset; }
    COLORREF GetShade(int nLevel) const; // -2 dark 2 .. 3 light 3

    // Each of red, green and blue moved by nAmount; a component that would leave 0..255 stays.
    static COLORREF Lighten(COLORREF cr, int nAmount);
    static COLORREF Darken(COLORREF cr, int nAmount);

    static constexpr UINT_PTR TIMER_STRIPES = 100;

protected:
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    void MakeShades();
    void PaintBar(CDC& dc, const CRect& rcClient);
    void PaintStripes(CDC& dc, const CRect& rcClient);

    COLORREF m_crBar = 0;
    COLORREF m_crLight1 = 0, m_crLight2 = 0, m_crLight3 = 0;
    COLORREF m_crDark1 = 0, m_crDark2 = 0;
    COLORREF m_cr3dLight = 0, m_crMid = 0, m_crShadow = 0;
    CPen m_penBar, m_penLight1, m_penLight2, m_penLight3, m_penDark1, m_penDark2, m_pen3dLight, m_penMid, m_penShadow;
    BOOL m_bIndeterminate = FALSE;
    int m_nOffset = 0;
};
