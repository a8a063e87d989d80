// CSplitterBar: a thin child window between two sibling panes of a page.
// Dragging it moves the boundary between them; a tracking band follows the
// mouse and the panes are resized when the button is released.
#pragma once

#include "platform/ui/Wnd.h"

#include <QPointer>

class QWidget;

class CSplitterBar : public CWnd
{
public:
    // Sent to the parent after each completed drag, both parameters 0.
    static constexpr UINT WM_SPLITTER_MOVED = WM_USER + 1000;

    CSplitterBar();
    ~CSplitterBar() override;

    // A vertical bar lies between a left and a right pane, a horizontal one
    // between a top and a bottom pane.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, BOOL bHorizontal = FALSE);
    using CWnd::Create;
    // Binds the panes and places the bar on the first pane's far edge.
    void SetPanes(CWnd* pWnd1, CWnd* pWnd2);
    // The least width (height) each pane keeps as the bar is dragged, the panes where they are now.
    void SetLeast(int nFirst, int nSecond);

    BOOL IsDragging() const { return m_bDragging; }
    int GetMin() const { return m_nMin; }
    int GetMax() const { return m_nMax; }

    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnPaint() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;

protected:
    QWidget* CreateWidget(LPCTSTR lpszClassName, DWORD dwStyle, QWidget* pParent) override;

private:
    // The pane and bar rectangles in the parent's client coordinates.
    CRect ParentRect(CWnd* pWnd) const;
    void LayoutPanes();
    // The bar's stops, from the panes' outer edges and their least widths.
    void Bound();
    // Moves the tracking band so that its near edge is at the screen point.
    void DrawTracker(CPoint ptScreen);
    CPoint ToScreen(CPoint point) const;

    CRect m_rcBar;  // screen coordinates
    CRect m_rcOld;  // parent client coordinates
    CRect m_rcNew;
    BOOL m_bDragging = FALSE;
    CWnd* m_pWnd1 = nullptr;
    CWnd* m_pWnd2 = nullptr;
    int m_nMin = 0;
    int m_nMax = 0;
    int m_nLeast1 = 0;
    int m_nLeast2 = 0;
    BOOL m_bHorizontal = FALSE;
    QPointer<QWidget> m_pTracker; // a child of the parent widget
};
