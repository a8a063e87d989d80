/*
 * Builds a frame's control bars on Qt widgets: a toolbar over QToolBar whose buttons come from id
 * lists registered by resource id, a status bar of label panes over QStatusBar, and a docking bar
 * over QDockWidget that holds a top pane and a tab widget. Each bar's Create goes through
 * CWnd::CreateEx, which makes the widget through the bar's CreateWidget override. It then places
 * the widget in the first QMainWindow found up the parent chain and registers the bar with a
 * CFrameWnd parent. Toolbar buttons post WM_COMMAND to that frame, and OnUpdateCmdUI pulls each
 * button's enable and check state back from it.
 */
#include "platform/ui/Frame.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/UiResources.h"

#include "WndHook.h"

#include <QAction>
#include <QDockWidget>
#include <QLabel>
#include <QMainWindow>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <map>
#include <mutex>

namespace {

// Serialises Register and Find on the shared toolbar map.
std::mutex g_mutex;
// Built on first use, so a registration that runs during static initialisation still finds the map
// constructed.
std::map<UINT, std::vector<UINT>>& ToolBars()
{
    static std::map<UINT, std::vector<UINT>> s;
    return s;
}

// Tries pWnd itself first, then each parent in turn; null when no window up the chain is a
// QMainWindow, and then the bar is never docked anywhere.
QMainWindow* MainOf(CWnd* pWnd)
{
    for (CWnd* p = pWnd; p; p = p->GetParent())
        if (auto* w = qobject_cast<QMainWindow*>(p->GetSafeHwnd()))
            return w;
    return nullptr;
}

// Bottom is checked first, then left, then right; no alignment bit gives the top, and
// CBRS_ALIGN_BOTTOM|CBRS_ALIGN_LEFT gives the bottom.
Qt::ToolBarArea ToolArea(DWORD dw)
{
    if (dw & CBRS_ALIGN_BOTTOM)
        return Qt::BottomToolBarArea;
    if (dw & CBRS_ALIGN_LEFT)
        return Qt::LeftToolBarArea;
    if (dw & CBRS_ALIGN_RIGHT)
        return Qt::RightToolBarArea;
    return Qt::TopToolBarArea;
}

// Checks bottom, right, then top, and falls back to the left, unlike ToolArea, which falls back to
// the top.
Qt::DockWidgetArea DockArea(DWORD dw)
{
    if (dw & CBRS_ALIGN_BOTTOM)
        return Qt::BottomDockWidgetArea;
    if (dw & CBRS_ALIGN_RIGHT)
        return Qt::RightDockWidgetArea;
    if (dw & CBRS_ALIGN_TOP)
        return Qt::TopDockWidgetArea;
    return Qt::LeftDockWidgetArea;
}

} // namespace

void CToolBarTemplates::Register(UINT nID, const UINT* pButtons, int nCount)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    // Replaces any earlier list for nID with a copy; a negative count stores an empty list.
    ToolBars()[nID] = std::vector<UINT>(pButtons, pButtons + std::max(nCount, 0));
}

// Returns FALSE and leaves buttons untouched when nID was never registered.
BOOL CToolBarTemplates::Find(UINT nID, std::vector<UINT>& buttons)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    auto it = ToolBars().find(nID);
    if (it == ToolBars().end())
        return FALSE;
    buttons = it->second;
    return TRUE;
}

void CControlBar::OnUpdateCmdUI(CFrameWnd*) {}

// Toolbar.

QWidget* CToolBar::CreateWidget(LPCTSTR, DWORD, QWidget* pParent)
{
    // 16x15 is the starting icon size; SetSizes can change it later.
    auto* t = new QToolBar(pParent);
    t->setIconSize(QSize(16, 15));
    t->setMovable(true);
    return t;
}

BOOL CToolBar::CreateEx(CWnd* pParentWnd, DWORD, DWORD dwStyle, UINT nID)
{
    m_dwBarStyle = dwStyle;
    // WS_VISIBLE is stripped so the bar is docked before it is shown; the visibility the caller
    // asked for is applied afterwards.
    if (!CWnd::CreateEx(0, "ToolbarWindow32", "", (dwStyle & ~WS_VISIBLE) | WS_CHILD, CRect(0, 0, 100, 26), pParentWnd,
                        nID))
        return FALSE;
    auto* t = qobject_cast<QToolBar*>(GetSafeHwnd());
    // The name is unique per nID, which QMainWindow needs to save and restore toolbar state.
    t->setObjectName(QStringLiteral("ToolBar%1").arg(nID));
    if (QMainWindow* w = MainOf(pParentWnd))
        w->addToolBar(ToolArea(dwStyle), t);
    t->setVisible((dwStyle & WS_VISIBLE) != 0);
    // Only a CFrameWnd parent learns of the bar; other parents just hold the widget.
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd))
        pFrame->AddControlBar(this);
    return TRUE;
}

// Returns FALSE and changes nothing when no template is registered. Otherwise the image of the
// same id is cut into 16-pixel-wide images, with grey 192,192,192 as the mask colour. Images go in
// order to the non-zero ids only: buttons {5, 0, 7} take images 0 and 1, and the separator gets a
// null icon.
BOOL CToolBar::LoadToolBar(UINT nIDResource)
{
    std::vector<UINT> buttons;
    if (!CToolBarTemplates::Find(nIDResource, buttons))
        return FALSE;
    m_buttons = buttons;
    m_icons.clear();
    CImageList images;
    QImage strip = GetUiResources() ? GetUiResources()->LoadImage(nIDResource) : QImage();
    if (!strip.isNull())
        images.Create(strip, 16, 0, RGB(192, 192, 192));
    int nImage = 0;
    for (UINT nID : m_buttons)
        m_icons.push_back(nID == 0 ? QIcon() : images.GetIcon(nImage++));
    Rebuild();
    return TRUE;
}

// Only the image size is used; the button size argument is ignored.
void CToolBar::SetSizes(SIZE, SIZE sizeImage)
{
    m_sizeImage = sizeImage;
    if (auto* t = qobject_cast<QToolBar*>(GetSafeHwnd()))
        t->setIconSize(QSize(sizeImage.cx, sizeImage.cy));
}

UINT CToolBar::GetItemID(int nIndex) const
{
    // Out of range gives 0, the same value a separator holds.
    return nIndex >= 0 && nIndex < GetCount() ? m_buttons[static_cast<size_t>(nIndex)] : 0;
}

QIcon CToolBar::GetButtonIcon(UINT nID) const
{
    // Returns the icon of the first button with that id, or a null icon when no button has it.
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i] == nID)
            return m_icons[i];
    return QIcon();
}

// m_buttons and m_icons stay index-aligned. Each action carries its command id in its data, which
// ActionOf and OnUpdateCmdUI read back.
void CToolBar::Rebuild()
{
    auto* t = qobject_cast<QToolBar*>(GetSafeHwnd());
    if (!t)
        return;
    t->clear();
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        UINT nID = m_buttons[i];
        if (nID == 0) {
            t->addSeparator();
            continue;
        }
        QAction* a = t->addAction(m_icons[i], QString());
        a->setData(nID);
        CWnd* pOwner = GetParent();
        CString strTip;
        // Tips come only from a CFrameWnd parent; any other parent gives none.
        if (auto* pFrame = dynamic_cast<CFrameWnd*>(pOwner); pFrame && pFrame->GetToolTipText(nID, strTip))
            a->setToolTip(ToQString(strTip));
        // A button without an image shows its tip as text, never an empty square.
        if (m_icons[i].isNull()) {
            // Without a tip the id itself is shown, so button 1234 reads "1234". '&' marks are
            // removed so they do not act as mnemonics.
            QString strText = strTip.IsEmpty() ? QString::number(nID) : ToQString(strTip);
            strText.remove(QLatin1Char('&'));
            a->setText(strText);
            if (QWidget* b = t->widgetForAction(a))
                if (auto* tb = qobject_cast<QToolButton*>(b))
                    tb->setToolButtonStyle(Qt::ToolButtonTextOnly);
        }
        // A click that arrives after this object is gone does nothing. The connection uses the
        // toolbar widget as its context, so it ends when that widget is destroyed.
        std::weak_ptr<int> alive = AliveToken();
        QObject::connect(a, &QAction::triggered, t, [this, nID, alive] {
            if (alive.expired())
                return;
            if (auto* pFrame = dynamic_cast<CFrameWnd*>(GetParent()))
                pFrame->PostMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
        });
    }
}

namespace {
// Returns the first non-separator action whose data is nID; with duplicate ids the first one wins.
// Null when w is not a toolbar.
QAction* ActionOf(QWidget* w, UINT nID)
{
    auto* t = qobject_cast<QToolBar*>(w);
    if (!t)
        return nullptr;
    for (QAction* a : t->actions())
        if (!a->isSeparator() && a->data().toUInt() == nID)
            return a;
    return nullptr;
}
} // namespace

BOOL CToolBar::IsButtonEnabled(UINT nID) const
{
    QAction* a = ActionOf(GetSafeHwnd(), nID);
    return a && a->isEnabled();
}

BOOL CToolBar::IsButtonChecked(UINT nID) const
{
    QAction* a = ActionOf(GetSafeHwnd(), nID);
    return a && a->isChecked();
}

// A disabled or unknown button gives FALSE; otherwise trigger() takes the same path as a click.
BOOL CToolBar::PressButton(UINT nID)
{
    QAction* a = ActionOf(GetSafeHwnd(), nID);
    if (!a || !a->isEnabled())
        return FALSE;
    a->trigger();
    return TRUE;
}

// Asks the frame for the state its handlers give each command. Any non-zero check value makes the
// action both checkable and checked, so 1 and 2 look the same.
void CToolBar::OnUpdateCmdUI(CFrameWnd* pTarget)
{
    auto* t = qobject_cast<QToolBar*>(GetSafeHwnd());
    if (!t || !pTarget)
        return;
    for (QAction* a : t->actions()) {
        if (a->isSeparator())
            continue;
        UINT nID = a->data().toUInt();
        CCmdUI state;
        pTarget->GetCommandState(nID, state);
        a->setEnabled(state.m_bEnabled);
        a->setCheckable(state.m_nCheck != 0);
        a->setChecked(state.m_nCheck != 0);
    }
}

// Status bar.

QWidget* CStatusBar::CreateWidget(LPCTSTR, DWORD, QWidget* pParent)
{
    auto* s = new QStatusBar(pParent);
    s->setSizeGripEnabled(false);
    // Lets the bar receive mouse moves even when no button is pressed.
    s->setMouseTracking(true);
    return s;
}

// Unlike the toolbar, the bar is created with the caller's visibility. It replaces the main
// window's status bar and becomes the frame's own.
BOOL CStatusBar::Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID)
{
    m_dwBarStyle = dwStyle;
    if (!CWnd::CreateEx(0, "msctls_statusbar32", "", dwStyle | WS_CHILD, CRect(0, 0, 100, 20), pParentWnd, nID))
        return FALSE;
    if (QMainWindow* w = MainOf(pParentWnd))
        w->setStatusBar(qobject_cast<QStatusBar*>(GetSafeHwnd()));
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd)) {
        pFrame->AddControlBar(this);
        pFrame->SetStatusBar(this);
    }
    return TRUE;
}

// Deletes the old pane widgets, then makes one pane per id. Pane 0 always stretches and has no
// border; the others sit at the right in order. Each pane's text starts as the string resource of
// its id, and ID_SEPARATOR panes start empty.
BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    auto* s = qobject_cast<QStatusBar*>(GetSafeHwnd());
    if (!s)
        return FALSE;
    for (ST_PANE& p : m_panes)
        delete p.pLabel;
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        ST_PANE p;
        p.nID = lpIDArray[i];
        // When the widget made here is not a QLabel, Apply only asks the bar to repaint.
        QWidget* l = CreatePaneWidget(s);
        l->setObjectName(QStringLiteral("pane%1").arg(i));
        p.pLabel = l;
        if (p.nID != ID_SEPARATOR)
            p.strText = LoadUiString(p.nID);
        if (i == 0) {
            p.nStyle = SBPS_STRETCH | SBPS_NOBORDERS;
            s->addWidget(l, 1);
        } else {
            s->addPermanentWidget(l);
        }
        m_panes.push_back(p);
        Apply(i);
    }
    return TRUE;
}

void CStatusBar::SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth)
{
    // Out-of-range indexes are ignored; the new fields reach the widget through Apply.
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    ST_PANE& p = m_panes[static_cast<size_t>(nIndex)];
    p.nID = nID;
    p.nStyle = nStyle;
    p.cxWidth = cxWidth;
    Apply(nIndex);
}

void CStatusBar::GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const
{
    // All outputs are zeroed first, so an out-of-range index reads as an empty pane.
    nID = nStyle = 0;
    cxWidth = 0;
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    const ST_PANE& p = m_panes[static_cast<size_t>(nIndex)];
    nID = p.nID;
    nStyle = p.nStyle;
    cxWidth = p.cxWidth;
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].nStyle : 0;
}

BOOL CStatusBar::SetPaneText(int nIndex, LPCTSTR lpszNewText, BOOL)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return FALSE;
    // A null text clears the pane; the third argument is ignored.
    m_panes[static_cast<size_t>(nIndex)].strText = lpszNewText ? lpszNewText : "";
    Apply(nIndex);
    return TRUE;
}

CString CStatusBar::GetPaneText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].strText : CString();
}

void CStatusBar::SetPaneBkColor(int nIndex, COLORREF cr)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_panes[static_cast<size_t>(nIndex)].crBack = cr;
    Apply(nIndex);
}

COLORREF CStatusBar::GetPaneBkColor(int nIndex) const
{
    // Apply reads 0xFF000000 as "keep the default palette"; an out-of-range index returns it too.
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[static_cast<size_t>(nIndex)].crBack : 0xFF000000;
}

QWidget* CStatusBar::CreatePaneWidget(QWidget* pBar)
{
    // Auto-filled background is needed for the Window colour that Apply sets to be painted.
    auto* l = new QLabel(pBar);
    l->setAutoFillBackground(true);
    l->setMargin(2);
    return l;
}

void CStatusBar::Apply(int nIndex)
{
    ST_PANE& p = m_panes[static_cast<size_t>(nIndex)];
    if (!p.pLabel)
        return;
    // A width is set only on non-stretching panes with cxWidth above 0, and only as a minimum;
    // cxWidth 0 keeps the previous minimum.
    if (!(p.nStyle & SBPS_STRETCH) && p.cxWidth > 0)
        p.pLabel->setMinimumWidth(p.cxWidth);
    auto* l = qobject_cast<QLabel*>(p.pLabel);
    if (!l) {
        if (QWidget* pBar = GetSafeHwnd())
            pBar->update();
        return;
    }
    l->setText(ToQString(p.strText));
    l->setEnabled(!(p.nStyle & SBPS_DISABLED));
    if (p.nStyle & 0x100000) // text centred
        l->setAlignment(Qt::AlignCenter);
    l->setFrameStyle((p.nStyle & SBPS_NOBORDERS) ? QFrame::NoFrame : (QFrame::Panel | QFrame::Sunken));
    QPalette pal = l->palette();
    // 0xFF000000 restores a default palette. Any other colour fills both active and inactive
    // backgrounds and forces black text, so RGB(255,0,0) gives black on red.
    if (p.crBack == 0xFF000000) {
        pal = QPalette();
    } else {
        QColor c(GetRValue(p.crBack), GetGValue(p.crBack), GetBValue(p.crBack));
        pal.setColor(QPalette::Active, QPalette::Window, c);
        pal.setColor(QPalette::Inactive, QPalette::Window, c);
        pal.setColor(QPalette::Active, QPalette::WindowText, Qt::black);
        pal.setColor(QPalette::Inactive, QPalette::WindowText, Qt::black);
    }
    l->setPalette(pal);
}

void CStatusBar::GetItemRect(int nIndex, LPRECT lpRect) const
{
    *lpRect = CRect(0, 0, 0, 0);
    // Gives an empty rectangle for an index out of range or a pane without a widget; otherwise the
    // label's offset and size in the bar's coordinates.
    if (nIndex < 0 || nIndex >= GetCount() || !m_panes[static_cast<size_t>(nIndex)].pLabel)
        return;
    QWidget* l = m_panes[static_cast<size_t>(nIndex)].pLabel;
    QPoint tl = l->mapTo(GetSafeHwnd(), QPoint(0, 0));
    *lpRect = CRect(tl.x(), tl.y(), tl.x() + l->width(), tl.y() + l->height());
}

// Panes change only through the calls above; the frame's update pass leaves them alone.
void CStatusBar::OnUpdateCmdUI(CFrameWnd*) {}

// Docking bar.

QWidget* CDockingBar::CreateWidget(LPCTSTR, DWORD, QWidget* pParent)
{
    auto* d = new QDockWidget(pParent);
    // Floating is not offered: the dock can be moved and closed only.
    d->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetClosable);
    // m_pContent, with a vertical layout and 2-pixel margins, holds whatever Layout places.
    m_pContent = new QWidget(d);
    auto* lay = new QVBoxLayout(m_pContent);
    lay->setContentsMargins(2, 2, 2, 2);
    d->setWidget(m_pContent);
    return d;
}

// The dock is created hidden and docked in the area given by the style bits. sizeDefault sets its
// extent across the dock: the width for left and right, the height for top and bottom. For
// example, (250,150) at the bottom gives a height of 150.
BOOL CDockingBar::Create(LPCTSTR lpszTitle, CWnd* pParentWnd, CSize sizeDefault, UINT nID, DWORD dwStyle)
{
    m_dwBarStyle = dwStyle;
    if (!CWnd::CreateEx(0, "TarvicDockingBar", lpszTitle, WS_CHILD | (dwStyle & ~WS_VISIBLE),
                        CRect(0, 0, sizeDefault.cx, sizeDefault.cy), pParentWnd, nID))
        return FALSE;
    auto* d = qobject_cast<QDockWidget*>(GetSafeHwnd());
    d->setObjectName(QStringLiteral("DockingBar%1").arg(nID));
    d->setWindowTitle(ToQString(lpszTitle ? lpszTitle : ""));
    if (QMainWindow* w = MainOf(pParentWnd)) {
        Qt::DockWidgetArea area = DockArea(dwStyle);
        w->addDockWidget(area, d);
        w->resizeDocks({d}, {area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea ? sizeDefault.cx
                                                                                                 : sizeDefault.cy},
                       area == Qt::LeftDockWidgetArea || area == Qt::RightDockWidgetArea ? Qt::Horizontal
                                                                                        : Qt::Vertical);
    }
    d->setVisible((dwStyle & WS_VISIBLE) != 0);
    if (auto* pFrame = dynamic_cast<CFrameWnd*>(pParentWnd))
        pFrame->AddControlBar(this);
    return TRUE;
}

void CDockingBar::SetTopPane(CWnd* pWnd)
{
    // A null pWnd leaves only the tabs in the layout.
    m_pTop = pWnd;
    Layout();
}

int CDockingBar::AddTab(LPCTSTR lpszText, CWnd* pWnd)
{
    if (!pWnd || !pWnd->GetSafeHwnd())
        return -1;
    // The tab widget is made with the first tab, with tabs along the bottom, and is laid out once;
    // later tabs are added to it.
    if (!m_pTabs) {
        auto* t = new QTabWidget(m_pContent);
        t->setTabPosition(QTabWidget::South);
        t->setDocumentMode(true);
        m_pTabs = t;
        Layout();
    }
    auto* t = static_cast<QTabWidget*>(m_pTabs);
    // Returns the new tab's index, or -1 (above) for a window without a widget.
    return t->addTab(pWnd->GetSafeHwnd(), ToQString(lpszText ? lpszText : ""));
}

void CDockingBar::Layout()
{
    // Taking an item deletes only the layout item; the widgets stay children of m_pContent.
    auto* lay = static_cast<QVBoxLayout*>(m_pContent->layout());
    while (lay->count() > 0)
        delete lay->takeAt(0);
    if (m_pTop && m_pTabs) {
        // Found by name, so repeated calls reuse one splitter rather than stacking new ones.
        auto* split = m_pContent->findChild<QSplitter*>(QStringLiteral("DockSplit"), Qt::FindDirectChildrenOnly);
        if (!split) {
            split = new QSplitter(Qt::Vertical, m_pContent);
            split->setObjectName(QStringLiteral("DockSplit"));
        }
        split->addWidget(m_pTop->GetSafeHwnd());
        split->addWidget(m_pTabs);
        // With both present, the top pane and the tabs share the height 3:2, starting at 300 and
        // 200 pixels; either alone fills the content.
        split->setStretchFactor(0, 3);
        split->setStretchFactor(1, 2);
        split->setSizes({300, 200});
        lay->addWidget(split);
    } else if (m_pTop) {
        lay->addWidget(m_pTop->GetSafeHwnd());
    } else if (m_pTabs) {
        lay->addWidget(m_pTabs);
    }
}

int CDockingBar::GetTabCount() const
{
    return m_pTabs ? static_cast<QTabWidget*>(m_pTabs)->count() : 0;
}

CString CDockingBar::GetTabText(int nIndex) const
{
    // Converted through UTF-8; an index out of range gives an empty text.
    return m_pTabs ? CString(static_cast<QTabWidget*>(m_pTabs)->tabText(nIndex).toUtf8().constData()) : CString();
}

void CDockingBar::SetActiveTab(int nIndex)
{
    // Does nothing before the first tab exists.
    if (m_pTabs)
        static_cast<QTabWidget*>(m_pTabs)->setCurrentIndex(nIndex);
}

int CDockingBar::GetActiveTab() const
{
    // -1 before any tab exists, the same value QTabWidget gives when it is empty.
    return m_pTabs ? static_cast<QTabWidget*>(m_pTabs)->currentIndex() : -1;
}
