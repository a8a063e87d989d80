// CSpawnMDIFrameWnd: the MDI frame base whose menu bar is owner-drawn by a
// CMenuPainter, and whose menu-bar item under the mouse is framed.
#pragma once

#include "MenuPainter.h"

#include "platform/ui/Frame.h"

#include <QPointer>

class QMenuBar;

class CSpawnMDIFrameWnd : public CMDIFrameWnd
{
    DECLARE_DYNAMIC(CSpawnMDIFrameWnd)

public:
    static constexpr UINT_PTR HOVER_TIMER = 1;

    CSpawnMDIFrameWnd();
    ~CSpawnMDIFrameWnd() override;

    // The menu bar, converted to owner-drawn items first (menu initialisation).
    BOOL SetMenu(CMenu* pMenu);
    void OnInitMenu(CMenu* pMenu) override;
    BOOL MeasureItem(LPMEASUREITEMSTRUCT lpMeasure);
    // The framework's answer first; then the painter's mnemonics.
    LRESULT OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu);
    // Frames the owner-drawn menu-bar item under a screen point (outside a menu loop).
    void OnNcHitTest(CPoint ptScreen);
    void OnEnterMenuLoop();
    void OnExitMenuLoop();
    // The framed item's rectangle in the menu bar, empty when none.
    CRect GetFramedRect() const { return m_rcFramed; }
    CMenuPainter& GetMenuPainter() { return m_menuPainter; }

    int OnCreate(LPCREATESTRUCT lpcs) override;
    void OnDestroy() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    // F10 selects the menu bar (its first menu opens).
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    CMenuPainter m_menuPainter;

private:
    QMenuBar* MenuBar() const;
    void SetFrame(const CRect& rc);

    CRect m_rcFramed{0, 0, 0, 0};
    BOOL m_bInMenuLoop = FALSE;
    UINT_PTR m_nHoverTimer = 0;
    QPointer<QWidget> m_pFrameMark;
};
