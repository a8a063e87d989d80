// CPaneStatusBar: the main frame's status bar, whose panes the program paints
// itself (colours, font, enabled and disabled texts, bitmaps, progress bars,
// scrolling and tiling), all through one memory image per paint.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Frame.h"
#include "platform/ui/Gdi.h"

#include <map>
#include <memory>
#include <vector>

// Pane style word: low 20 bits text format, then the content kind and effects.
inline constexpr DWORD PSB_TEXT = 0x100000;
inline constexpr DWORD PSB_TEXT2 = 0x200000;
inline constexpr DWORD PSB_BITMAP = 0x400000;
inline constexpr DWORD PSB_PROGRESS = 0x800000;
inline constexpr DWORD PSB_HSCROLL = 0x1000000;
inline constexpr DWORD PSB_VSCROLL = 0x2000000;
inline constexpr DWORD PSB_TILE = 0x10000000;
inline constexpr DWORD PSB_STRETCH = 0x20000000;
inline constexpr DWORD PSB_SMOOTH = 0x40000000;
inline constexpr DWORD PSB_FORMAT_MASK = 0xFFFFF;
inline constexpr DWORD PSB_KIND_MASK = 0xF00000;

class CPaneInfo
{
public:
    CPaneInfo();
    CPaneInfo(const CPaneInfo& other) { *this = other; }
    // Copies everything but the progress control, which the target loses.
    CPaneInfo& operator=(const CPaneInfo& other);

    COLORREF m_crTextOn;
    COLORREF m_crTextOff;
    COLORREF m_crBkOn;
    COLORREF m_crBkOff;
    CString m_strTextOn;
    CString m_strTextOff;
    std::unique_ptr<CProgressCtrl> m_pProgress;
    LOGFONT m_lf{};
    DWORD m_dwStyle = PSB_TEXT;
    int m_nHScroll = 0;
    int m_nVScroll = 0;
};

class CPaneStatusBar : public CStatusBar
{
public:
    static constexpr UINT_PTR ANIMATION_TIMER = 20000;
    static constexpr int PROGRESS_ID = 1;

    CPaneStatusBar();
    ~CPaneStatusBar() override;

    // The frame's status bar with its indicators; pane 0 gets nPane0Style.
    // "Unable to create Statusbar." and FALSE when the bar cannot be made.
    BOOL Create(CWnd* pParentWnd, const UINT* lpIDArray, int nIDCount, UINT nPane0Style);
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    CPaneInfo& GetPaneInfoEx(int nIndex);
    int GetPaneCountEx() const { return static_cast<int>(m_panes.size()); }
    // The pane under a point (parent client coordinates when the parent is a dialog); -1 for none.
    int HitTest(CPoint pt) const;

    void SetPaneTextColor(int nIndex, COLORREF crOn, COLORREF crOff = static_cast<COLORREF>(-1));
    void SetPaneBkColor(int nIndex, COLORREF crOn, COLORREF crOff = static_cast<COLORREF>(-1));
    void SetPaneTexts(int nIndex, LPCTSTR pszOn, LPCTSTR pszOff = nullptr);
    void SetPaneStyleEx(int nIndex, DWORD dwStyle);
    void SavePane(int nIndex);
    void RestorePane(int nIndex);
    BOOL IsAnimating() const { return m_nTimer != 0; }

    // The whole bar as the last paint drew it (tests and screenshots).
    void PaintTo(CDC* pDC);
    // The text the last paint wrote in a pane (empty for none).
    CString GetDrawnText(int nIndex) const
    {
        return nIndex >= 0 && nIndex < static_cast<int>(m_drawn.size()) ? m_drawn[static_cast<size_t>(nIndex)] : CString();
    }

    static CPaneStatusBar* GetStatusBarObject();

protected:
    QWidget* CreatePaneWidget(QWidget* pBar) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    bool ValidIndex(int nIndex) const { return nIndex >= 0 && nIndex < static_cast<int>(m_panes.size()); }
    void DrawText(CDC* pDC, CPaneInfo& pane, const CRect& rc, int nIndex);
    void DrawBitmap(CDC* pDC, CPaneInfo& pane, const CRect& rc);
    void DrawGrip(CDC* pDC, const CRect& rc);
    void Changed();

    std::vector<CPaneInfo> m_panes;
    std::map<int, CPaneInfo> m_saved;
    std::vector<CString> m_drawn;
    UINT_PTR m_nTimer = 0;
    CWnd* m_pParent = nullptr;
    BOOL m_bEnabled = TRUE;
};
