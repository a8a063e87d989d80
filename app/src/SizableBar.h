// CSizableBar: a control bar docked at an edge of the main frame (a
// QDockWidget without title bar) that the user resizes by dragging the
// sizing edge on its inner side. The bar's own window is its client area;
// the edge and the borders around it are drawn by the bar's frame.
#pragma once

#include "platform/ui/Frame.h"

#include <QPointer>
#include <QWidget>

#include <QDockWidget>
class QMainWindow;
class CSizableBarFrame;

inline constexpr UINT AFX_IDW_DOCKBAR_TOP = 0xE81B;
inline constexpr UINT AFX_IDW_DOCKBAR_LEFT = 0xE81C;
inline constexpr UINT AFX_IDW_DOCKBAR_RIGHT = 0xE81D;
inline constexpr UINT AFX_IDW_DOCKBAR_BOTTOM = 0xE81E;
inline constexpr DWORD CBRS_BORDER_LEFT = 0x0100;
inline constexpr DWORD CBRS_BORDER_TOP = 0x0200;
inline constexpr DWORD CBRS_BORDER_RIGHT = 0x0400;
inline constexpr DWORD CBRS_BORDER_BOTTOM = 0x0800;
inline constexpr DWORD CBRS_BORDER_ANY = 0x0F00;
inline constexpr DWORD LM_STRETCH = 0x01;
inline constexpr DWORD LM_HORZ = 0x02;
inline constexpr DWORD LM_MRUWIDTH = 0x04;
inline constexpr DWORD LM_HORZDOCK = 0x08;
inline constexpr DWORD LM_VERTDOCK = 0x10;
inline constexpr DWORD LM_LENGTHY = 0x20;
inline constexpr DWORD LM_COMMIT = 0x40;

class CSizableBar : public CControlBar
{
public:
    static constexpr int EDGE_WIDTH = 6;
    static constexpr int BORDER = 2;

    CSizableBar();
    ~CSizableBar() override;

    // 1 when the window was made. The three sizes become (cx, cy).
    BOOL Create(CWnd* pParentWnd, int cx, int cy, UINT nID, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_TOP);
    using CControlBar::Create;
    // Docks the bar at one edge of its frame (CBRS_ALIGN_*).
    void DockAt(DWORD dwAlign);
    // Floats the bar (tests): no sizing edge.
    void Float(BOOL bFloat);

    virtual CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz);
    virtual CSize CalcDynamicLayout(int nLength, DWORD dwMode);
    void OnUpdateCmdUI(CFrameWnd* pTarget) override;

    // The dock bar that holds the bar (AFX_IDW_DOCKBAR_*), 0 when floating.
    UINT GetDockBarID() const { return m_nDockBarID; }
    BOOL IsHorzDocked() const;
    // The current extent across the dock: height when horizontal, width when vertical.
    int GetExtent() const;
    CSize GetHorzSize() const { return m_szHorz; }
    CSize GetVertSize() const { return m_szVert; }
    CSize GetFloatSize() const { return m_szFloat; }
    CSize GetMinSize() const { return m_szMin; }
    // Sets the extent as a drag would (limited to the minimum) and lays the frame out.
    void SetExtent(int nExtent);

    // The sizing edge in window coordinates (the frame's), empty when floating.
    CRect GetEdgeRect() const { return m_rectBorder; }
    BOOL IsTracking() const { return m_bTracking; }
    // The band while dragging, in the dock site's coordinates; empty when none shows.
    CRect GetBandRect() const;
    // The window that draws the edge and borders (its coordinates are the window's).
    QWidget* GetFrameWidget() const;
    QDockWidget* GetDockWidget() const;
    // The dock site's client extent along the bar's sizing direction.
    int GetDockSiteExtent() const;

    // What the frame's mouse does, in window coordinates.
    BOOL OnNcLButtonDown(CPoint ptWindow);
    void OnTrackMouseMove(CPoint ptWindow);
    void OnTrackLButtonUp(CPoint ptWindow);
    // Another window took the mouse: the drag ends without change.
    void OnCaptureChanged();

    // The non-client layout by the dock bar that holds the bar.
    void OnNcCalcSize();
    void OnWindowPosChanged();

protected:
    QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent) override;
    // The body neither floats nor moves the bar.
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    // The nearest frame among the bar's parents (the bar may sit in a dock first).
    CFrameWnd* OwnerFrame() const;

    CSize m_szMin{32, 32};
    CSize m_szHorz{200, 200};
    CSize m_szVert{200, 200};
    CSize m_szFloat{200, 200};

private:
    friend class CSizableBarFrame;
    void StopTracking(BOOL bAccept);
    void DrawBand(bool bShow);
    QMainWindow* DockSite() const;
    void ApplyExtent();

    CRect m_rectBorder;
    CRect m_rectTracker;
    UINT m_nDockBarID = 0;
    CPoint m_ptOld;
    BOOL m_bTracking = FALSE;
    BOOL m_bInRecalcNC = FALSE;
    int m_cxEdge = EDGE_WIDTH;
    QPointer<QDockWidget> m_pDock;
    QPointer<CSizableBarFrame> m_pFrame;
    CFrameWnd* m_pOwnerFrame = nullptr;
    QPointer<QWidget> m_pBand;
};
