/*
 * Extends the MDI frame so its menus are owner-drawn through m_menuPainter and the owner-drawn
 * menu-bar item under the mouse gets a raised frame. A 100 ms hover timer polls the cursor and
 * passes it to OnNcHitTest, which finds the item and moves the CFrameMark through SetFrame. While
 * any popup of the bar is open, m_bInMenuLoop keeps the mark hidden. SetMenu connects each popup's
 * show and hide signals to entering and leaving that loop.
 */
#include "SpawnMDIFrameWnd.h"

#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>

IMPLEMENT_DYNAMIC(CSpawnMDIFrameWnd, CMDIFrameWnd)

namespace {
// The raised frame around the menu-bar item under the mouse.
class CFrameMark : public QWidget
{
public:
    explicit CFrameMark(QWidget* pParent) : QWidget(pParent)
    {
        // Mouse events pass through the mark to the menu bar beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("MenuBarFrame"));
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const int r = width() - 1, b = height() - 1;
        p.setPen(ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)));
        p.drawLine(0, 0, r, 0);
        p.drawLine(0, 0, 0, b);
        p.setPen(ToQColor(GetSysColor(COLOR_BTNSHADOW)));
        p.drawLine(0, b, r, b);
        p.drawLine(r, 0, r, b);
    }
};
} // namespace

CSpawnMDIFrameWnd::CSpawnMDIFrameWnd() = default;
CSpawnMDIFrameWnd::~CSpawnMDIFrameWnd() = default;

QMenuBar* CSpawnMDIFrameWnd::MenuBar() const
{
    QMainWindow* w = GetMainWindow();
    return w ? w->menuBar() : nullptr;
}

int CSpawnMDIFrameWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CMDIFrameWnd::OnCreate(lpcs) == -1)
        return -1;
    // SetTimer is tried until it returns a nonzero ID, up to 9999 times; a result of 0 leaves
    // hover tracking off.
    for (int nTry = 0; nTry < 9999 && m_nHoverTimer == 0; ++nTry)
        m_nHoverTimer = SetTimer(HOVER_TIMER, 100);
    if (QMenuBar* pBar = MenuBar())
        m_pFrameMark = new CFrameMark(pBar);
    SetMenuOwnerDraw([this](MEASUREITEMSTRUCT* p) { return m_menuPainter.MeasureItem(p); },
                     [this](DRAWITEMSTRUCT* p) { return m_menuPainter.DrawItem(p); });
    return 0;
}

void CSpawnMDIFrameWnd::OnDestroy()
{
    if (m_nHoverTimer) {
        KillTimer(m_nHoverTimer);
        m_nHoverTimer = 0;
    }
    CMDIFrameWnd::OnDestroy();
}

BOOL CSpawnMDIFrameWnd::SetMenu(CMenu* pMenu)
{
    // The menu is remapped before the base class installs it.
    OnInitMenu(pMenu);
    const BOOL bDone = CMDIFrameWnd::SetMenu(pMenu);
    // Every popup of the bar opens a menu loop.
    if (QMenuBar* pBar = MenuBar())
        for (QAction* a : pBar->actions())
            if (QMenu* m = a->menu()) {
                // These connections use the popup as their context, so they end when that popup is
                // destroyed.
                QObject::connect(m, &QMenu::aboutToShow, m, [this] { OnEnterMenuLoop(); });
                QObject::connect(m, &QMenu::aboutToHide, m, [this] { OnExitMenuLoop(); });
            }
    return bDone;
}

void CSpawnMDIFrameWnd::OnInitMenu(CMenu* pMenu)
{
    m_menuPainter.RemapMenu(pMenu);
}

BOOL CSpawnMDIFrameWnd::MeasureItem(LPMEASUREITEMSTRUCT lpMeasure)
{
    return m_menuPainter.MeasureItem(lpMeasure);
}

void CSpawnMDIFrameWnd::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    // Items the painter does not draw fall back to the base drawing.
    if (!m_menuPainter.DrawItem(lpDrawItemStruct))
        CMDIFrameWnd::OnDrawItem(nIDCtl, lpDrawItemStruct);
}

LRESULT CSpawnMDIFrameWnd::OnMenuChar(UINT nChar, UINT nFlags, CMenu* pMenu)
{
    // The framework chooses nothing by itself among owner-drawn items.
    LRESULT lResult = 0;
    if (pMenu && m_menuPainter.MenuChar(nChar, nFlags, pMenu, lResult))
        return lResult;
    return 0;
}

void CSpawnMDIFrameWnd::OnTimer(UINT_PTR nIDEvent)
{
    // Hover ticks are handled here even inside a menu loop, where they do nothing; other timers go
    // to the base class.
    if (nIDEvent == HOVER_TIMER && m_nHoverTimer) {
        if (!m_bInMenuLoop) {
            const QPoint pt = QCursor::pos();
            OnNcHitTest(CPoint(pt.x(), pt.y()));
        }
        return;
    }
    CMDIFrameWnd::OnTimer(nIDEvent);
}

void CSpawnMDIFrameWnd::SetFrame(const CRect& rc)
{
    // The rectangle is stored even without a mark, so OnNcHitTest can compare with the last one.
    m_rcFramed = rc;
    if (!m_pFrameMark)
        return;
    if (rc.IsRectEmpty()) {
        m_pFrameMark->hide();
        return;
    }
    m_pFrameMark->setGeometry(rc.left, rc.top, rc.Width(), rc.Height());
    m_pFrameMark->raise();
    m_pFrameMark->show();
}

void CSpawnMDIFrameWnd::OnNcHitTest(CPoint ptScreen)
{
    QMenuBar* pBar = MenuBar();
    CMenu* pMenu = GetMenu();
    if (!pBar || !pMenu || m_bInMenuLoop || !pBar->isVisible()) {
        SetFrame(CRect(0, 0, 0, 0));
        return;
    }
    const QPoint pt = pBar->mapFromGlobal(QPoint(ptScreen.x, ptScreen.y));
    // actionAt is asked only for points inside the bar; elsewhere no item is hit.
    QAction* a = pBar->rect().contains(pt) ? pBar->actionAt(pt) : nullptr;
    const int nItem = a ? static_cast<int>(pBar->actions().indexOf(a)) : -1;
    // Only owner-drawn items get the frame.
    if (nItem < 0 || !pMenu->IsOwnerDrawn(nItem)) {
        SetFrame(CRect(0, 0, 0, 0));
        return;
    }
    const QRect r = pBar->actionGeometry(a);
    const CRect rc(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
    // The frame moves only when the item changes, not on every tick.
    if (rc != m_rcFramed)
        SetFrame(rc);
}

void CSpawnMDIFrameWnd::OnEnterMenuLoop()
{
    // The mark is hidden before the flag is set, since OnNcHitTest stops updating it while the
    // flag holds.
    SetFrame(CRect(0, 0, 0, 0));
    m_bInMenuLoop = TRUE;
}

void CSpawnMDIFrameWnd::OnExitMenuLoop() { m_bInMenuLoop = FALSE; }
