/*
 * Maps a Windows-style frame, MDI and view window API onto Qt widgets. A frame owns a QMainWindow
 * whose close requests come back to it as posted WM_CLOSE messages. It builds the Qt menu bar from
 * a CMenu, turns accelerator keys and chosen menu items into WM_COMMAND, and asks the active view
 * for each command's enabled and checked state. An MDI frame puts a QMdiArea in its main window
 * and offers each command first to the active child; each child is a QMdiSubWindow, and tree and
 * list views host an inner control that fills the view and reports focus back so the frame's
 * active view follows it. Lambdas connected to Qt signals hold a weak_ptr alive token and do
 * nothing once it expires, because a widget can outlive its C++ object.
 */
#include "platform/ui/Frame.h"

#include "platform/ui/Document.h"
#include "platform/ui/UiResources.h"

#include "WndHook.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDockWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <mutex>

IMPLEMENT_DYNAMIC(CFrameWnd, CObject)
IMPLEMENT_DYNAMIC(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

namespace {

// Guards the accelerator map; Register and Find both hold it for their whole access, so
// registration and lookup never overlap.
std::mutex g_tplMutex;
// The map is a function-local static, so it is constructed on the first call and is ready for any
// caller from then on.
std::map<UINT, std::vector<ACCEL>>& Accels()
{
    static std::map<UINT, std::vector<ACCEL>> s;
    return s;
}

// The main window of a frame: a close request becomes WM_CLOSE, so the frame decides.
class CFrameMainWindow : public QMainWindow
{
public:
    // Dock nesting lets several dock widgets share one dock area, split side by side or stacked.
    explicit CFrameMainWindow(QWidget* pParent) : QMainWindow(pParent) { setDockNestingEnabled(true); }
    // Set by CFrameWnd::CreateWidget and dereferenced only after m_alive is checked.
    CFrameWnd* m_pFrame = nullptr;
    std::weak_ptr<int> m_alive; // the frame may go before its widget

protected:
    void closeEvent(QCloseEvent* e) override
    {
        // Ignoring the event keeps Qt from closing the window itself, so the frame's WM_CLOSE
        // handler decides; posting rather than sending runs that handler after this event has
        // returned.
        e->ignore();
        if (!m_alive.expired() && m_pFrame->GetSafeHwnd())
            m_pFrame->PostMessage(WM_CLOSE);
    }
};

// Same close handling as CFrameMainWindow, for an MDI child; the posted WM_CLOSE reaches
// CMDIChildWnd::OnClose, where the document can refuse.
class CChildSubWindow : public QMdiSubWindow
{
public:
    using QMdiSubWindow::QMdiSubWindow;
    CFrameWnd* m_pFrame = nullptr;
    std::weak_ptr<int> m_alive;

protected:
    void closeEvent(QCloseEvent* e) override
    {
        e->ignore();
        if (!m_alive.expired() && m_pFrame->GetSafeHwnd())
            m_pFrame->PostMessage(WM_CLOSE);
    }
};

} // namespace

// Gives the cursor position in global screen coordinates as Qt reports them; a null pointer yields
// FALSE and nothing is written.
BOOL GetCursorPos(LPPOINT lpPoint)
{
    if (!lpPoint)
        return FALSE;
    QPoint pt = QCursor::pos();
    lpPoint->x = pt.x();
    lpPoint->y = pt.y();
    return TRUE;
}

// Accelerator tables.

void CAcceleratorTemplates::Register(UINT nID, const ACCEL* pTable, int nCount)
{
    std::lock_guard<std::mutex> lock(g_tplMutex);
    // The caller's array is copied into the map, so it need not outlive the call; a negative count
    // stores an empty table, and registering an ID again replaces its old table.
    Accels()[nID] = std::vector<ACCEL>(pTable, pTable + std::max(nCount, 0));
}

// Copies the table out while the lock is held; when the ID is unknown it returns FALSE and leaves
// the caller's vector untouched.
BOOL CAcceleratorTemplates::Find(UINT nID, std::vector<ACCEL>& table)
{
    std::lock_guard<std::mutex> lock(g_tplMutex);
    auto it = Accels().find(nID);
    if (it == Accels().end())
        return FALSE;
    table = it->second;
    return TRUE;
}

// Only WM_KEYDOWN matches, and the first matching entry wins. Its command is sent synchronously
// with 1 in the high word of wParam, whereas menu choices in DrawMenuBar post 0.
BOOL TranslateAccelerator(CWnd* pWnd, const std::vector<ACCEL>& table, const MSG* pMsg)
{
    if (!pWnd || !pMsg || (pMsg->message != WM_KEYDOWN))
        return FALSE;
    // GetKeyState returns a negative value, with its sign bit set, while the key is held down.
    const bool bCtrl = GetKeyState(VK_CONTROL) < 0;
    const bool bShift = GetKeyState(VK_SHIFT) < 0;
    const bool bAlt = GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : table) {
        // Entries without FVIRTKEY are never matched: wParam is compared only as a virtual-key
        // code.
        if (!(a.fVirt & FVIRTKEY) || a.key != pMsg->wParam)
            continue;
        // Modifiers must match exactly; an entry with only FCONTROL for key S fires on Ctrl+S but
        // not on Ctrl+Shift+S.
        if (bool(a.fVirt & FCONTROL) != bCtrl || bool(a.fVirt & FSHIFT) != bShift || bool(a.fVirt & FALT) != bAlt)
            continue;
        pWnd->SendMessage(WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return TRUE;
    }
    return FALSE;
}

// Frames.

CFrameWnd::CFrameWnd() = default;

// The flag tells PostNcDestroy not to delete the object again when the window is destroyed from
// inside the destructor.
CFrameWnd::~CFrameWnd()
{
    m_bInDestructor = true;
    if (GetSafeHwnd())
        DestroyWindow();
}

// Class name and style are ignored; the main window reaches the frame through a raw pointer
// guarded by the alive token, which expires when the frame is gone.
QWidget* CFrameWnd::CreateWidget(LPCTSTR, DWORD, QWidget* pParent)
{
    auto* w = new CFrameMainWindow(pParent);
    w->m_pFrame = this;
    w->m_alive = AliveToken();
    return w;
}

QMainWindow* CFrameWnd::GetMainWindow() const
{
    return qobject_cast<QMainWindow*>(GetSafeHwnd());
}

// Steps run in this order: create the window, copy the accelerator table, create the client area,
// then start the idle timer; the help ID is the resource ID.
BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    m_nIDHelp = nIDResource;
    // WS_CHILD is removed so the frame is always created as a top-level window, at 1024 by 768.
    DWORD dwStyle = dwDefaultStyle & ~WS_CHILD;
    if (!CreateEx(0, "TarvicFrame", "", dwStyle, CRect(0, 0, 1024, 768), pParentWnd, nIDResource))
        return FALSE;
    LoadAccelTable(nIDResource);
    CREATESTRUCT cs{};
    // If the client area cannot be built, the window created above is destroyed before FALSE is
    // returned.
    if (!OnCreateClient(&cs, pContext)) {
        DestroyWindow();
        return FALSE;
    }
    // Toolbars ask for their state while the program idles.
    auto* pTimer = new QTimer(GetSafeHwnd());
    std::weak_ptr<int> alive = AliveToken();
    QObject::connect(pTimer, &QTimer::timeout, GetSafeHwnd(), [this, alive] {
        if (!alive.expired() && GetSafeHwnd())
            OnIdleUpdateCmdUI();
    });
    // The timer fires every 250 ms and is parented to the widget, so it is deleted with it; the
    // token and window checks stop the calls once the frame is gone or its window is destroyed.
    pTimer->start(250);
    return TRUE;
}

// A view is created only when the context names a view class; without one the client area stays
// empty and creation still succeeds.
BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext)
{
    if (pContext && pContext->m_pNewViewClass)
        return CreateView(pContext) != nullptr;
    return TRUE;
}

// Builds the view from its runtime class; an object that is not a CView is deleted, and so is a
// view whose window cannot be created. Both cases return null.
CWnd* CFrameWnd::CreateView(CCreateContext* pContext, UINT nID)
{
    if (!pContext || !pContext->m_pNewViewClass)
        return nullptr;
    CObject* pObject = pContext->m_pNewViewClass->CreateObject();
    auto* pView = dynamic_cast<CView*>(pObject);
    if (!pView) {
        delete pObject;
        return nullptr;
    }
    if (!pView->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 100, 100), this, nID, pContext)) {
        delete pView;
        return nullptr;
    }
    // As the central widget, the view is laid out by Qt to fill the client area.
    if (auto* w = GetMainWindow())
        w->setCentralWidget(pView->GetSafeHwnd());
    return pView;
}

// An unregistered ID leaves m_accel as it was, which is empty on a new frame.
void CFrameWnd::LoadAccelTable(UINT nID)
{
    CAcceleratorTemplates::Find(nID, m_accel);
}

// The frame's accelerators are checked before the base window's own pretranslation; an empty table
// skips the search.
BOOL CFrameWnd::PreTranslateMessage(MSG* pMsg)
{
    if (!m_accel.empty() && TranslateAccelerator(this, m_accel, pMsg))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

// The first icon set for an ID is kept and later ones are ignored. DrawMenuBar reads these icons,
// so they show only if they are set before the bar is built.
void CFrameWnd::SetMenuIcon(UINT nID, const QIcon& icon)
{
    for (auto& mi : m_menuIcons)
        if (mi.nID == nID)
            return;
    m_menuIcons.push_back({nID, icon});
}

// Buttons with ID 0 are skipped; because SetMenuIcon keeps the first icon, a command that appears
// on two bars gets the icon of the bar added first.
void CFrameWnd::AddMenuImages(const CToolBar* pBar)
{
    if (!pBar)
        return;
    for (int i = 0; i < pBar->GetCount(); ++i) {
        UINT nID = pBar->GetItemID(i);
        if (nID != 0)
            SetMenuIcon(nID, pBar->GetButtonIcon(nID));
    }
}

namespace {
// Popups whose owner draws its owner-drawn items (through the frame's functions).
class COwnerDrawMenuStyle : public QProxyStyle
{
public:
    // Holds its own copies of the frame's measure and draw functions, so later changes on the
    // frame need a new style to take effect.
    COwnerDrawMenuStyle(CFrameWnd::MenuMeasureFunction measure, CFrameWnd::MenuDrawFunction draw)
        : m_measure(std::move(measure)), m_draw(std::move(draw))
    {
    }
    // Only menu-bar titles and popup items whose action carries the item-data property are
    // measured; whenever the measure function is absent or returns false, the default size is
    // used.
    QSize sizeFromContents(ContentsType type, const QStyleOption* pOption, const QSize& size,
                           const QWidget* pWidget) const override
    {
        if (type == CT_MenuBarItem)
            if (const auto* pBar = qobject_cast<const QMenuBar*>(pWidget))
                if (const auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(pOption))
                    for (QAction* a : pBar->actions()) {
                        // A bar title is found by comparing texts, so the first owner-drawn action
                        // with the option's text is the one measured.
                        if (!a->property("tarvicItemData").isValid() || a->text() != o->text)
                            continue;
                        // Bar titles get itemID 0; the measured size goes to the base style as
                        // content size, so the style still adds its margins around it.
                        MEASUREITEMSTRUCT mis{ODT_MENU, 0, 0, 0, 0, a->property("tarvicItemData").value<quintptr>()};
                        if (m_measure && m_measure(&mis))
                            return QProxyStyle::sizeFromContents(
                                type, pOption, QSize(static_cast<int>(mis.itemWidth), static_cast<int>(mis.itemHeight)),
                                pWidget);
                        // Only the first matching action is tried; if it is declined, the default
                        // size follows.
                        break;
                    }
        if (type == CT_MenuItem)
            if (const auto* m = qobject_cast<const QMenu*>(pWidget))
                if (const auto* o = qstyleoption_cast<const QStyleOptionMenuItem*>(pOption))
                    for (QAction* a : m->actions()) {
                        // A separator has no text to compare, so a separator option matches the
                        // first owner-drawn separator action.
                        const bool bSeparator = o->menuItemType == QStyleOptionMenuItem::Separator;
                        if (!a->property("tarvicItemData").isValid() || a->isSeparator() != bSeparator ||
                            (!bSeparator && a->text() != o->text))
                            continue;
                        // itemID is the command ID stored in the action's data; submenus and
                        // separators have no data, which reads as 0. A popup item's measured size
                        // is returned as is, with no style margins.
                        MEASUREITEMSTRUCT mis{ODT_MENU, 0, a->data().toUInt(), 0, 0,
                                              a->property("tarvicItemData").value<quintptr>()};
                        if (m_measure && m_measure(&mis))
                            return QSize(static_cast<int>(mis.itemWidth), static_cast<int>(mis.itemHeight));
                        break;
                    }
        return QProxyStyle::sizeFromContents(type, pOption, size, pWidget);
    }
    // The item being drawn is found by its geometry equalling the option's rect rather than by
    // text. A CDC over Qt's painter is passed as hDC; if the draw function returns true, default
    // drawing is skipped.
    void drawControl(ControlElement element, const QStyleOption* pOption, QPainter* pPainter,
                     const QWidget* pWidget) const override
    {
        if (element == CE_MenuBarItem)
            if (const auto* pBar = qobject_cast<const QMenuBar*>(pWidget))
                for (QAction* a : pBar->actions()) {
                    if (pBar->actionGeometry(a) != pOption->rect || !a->property("tarvicItemData").isValid())
                        continue;
                    CDC dc(pPainter);
                    DRAWITEMSTRUCT dis{};
                    dis.CtlType = ODT_MENU;
                    dis.itemAction = 1;
                    // A title shows pressed while its menu is open.
                    const bool bOpen = (pOption->state & State_Sunken) && (pOption->state & State_Selected);
                    dis.itemState = (bOpen ? ODS_SELECTED : 0) | ((pOption->state & State_Enabled) ? 0 : ODS_GRAYED);
                    dis.hDC = &dc;
                    const QRect r = pOption->rect;
                    // CRect takes right and bottom as left plus width and top plus height, so a 40
                    // by 20 item at (10, 0) gives (10, 0, 50, 20).
                    dis.rcItem = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
                    dis.itemData = a->property("tarvicItemData").value<quintptr>();
                    if (m_draw && m_draw(&dis))
                        return;
                    break;
                }
        if (element == CE_MenuItem)
            if (const auto* m = qobject_cast<const QMenu*>(pWidget))
                for (QAction* a : m->actions()) {
                    if (m->actionGeometry(a) != pOption->rect || !a->property("tarvicItemData").isValid())
                        continue;
                    CDC dc(pPainter);
                    DRAWITEMSTRUCT dis{};
                    dis.CtlType = ODT_MENU;
                    dis.itemID = a->data().toUInt();
                    dis.itemAction = 1;
                    // Popup items report selection on hover and also carry the action's checked
                    // state as ODS_CHECKED.
                    dis.itemState = ((pOption->state & State_Selected) ? ODS_SELECTED : 0) |
                                    ((pOption->state & State_Enabled) ? 0 : ODS_GRAYED) | (a->isChecked() ? ODS_CHECKED : 0);
                    dis.hDC = &dc;
                    const QRect r = pOption->rect;
                    dis.rcItem = CRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
                    dis.itemData = a->property("tarvicItemData").value<quintptr>();
                    if (m_draw && m_draw(&dis))
                        return;
                    break;
                }
        // Any element not claimed above, or declined by the draw function, gets Qt's default
        // drawing.
        QProxyStyle::drawControl(element, pOption, pPainter, pWidget);
    }

private:
    CFrameWnd::MenuMeasureFunction m_measure;
    CFrameWnd::MenuDrawFunction m_draw;
};

// Builds the items of a menu into a QMenu whose actions carry the command ids.
void FillQMenu(QMenu* m, CMenu* pMenu, const std::function<QIcon(UINT)>& icon, const std::function<void(QMenu*)>& owner)
{
    // The hook runs for this popup and, through the recursion, for every nested submenu, so each
    // popup gets its own style.
    if (owner)
        owner(m);
    for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
        UINT nState = pMenu->GetMenuState(static_cast<UINT>(i), MF_BYPOSITION);
        CString strText;
        pMenu->GetMenuString(static_cast<UINT>(i), strText, MF_BYPOSITION);
        QAction* a = nullptr;
        if (nState & MF_SEPARATOR) {
            a = m->addSeparator();
        } else if (CMenu* pSub = pMenu->GetSubMenu(i)) {
            QMenu* sub = m->addMenu(ToQString(strText));
            FillQMenu(sub, pSub, icon, owner);
            // A submenu's action carries no command ID, so choosing it posts nothing and
            // UpdateMenu descends into it instead.
            a = sub->menuAction();
        } else {
            UINT nID = pMenu->GetMenuItemID(i);
            a = m->addAction(ToQString(strText));
            // The command ID is stored in the action's data; the bar's triggered handler,
            // UpdateMenu and the hover prompt all read it back from there.
            a->setData(nID);
            QIcon ic = icon(nID);
            if (!ic.isNull())
                a->setIcon(ic);
        }
        // For an owner-drawn item, the item data is stored as the property COwnerDrawMenuStyle
        // looks for; for a submenu it goes on the submenu's action.
        if (pMenu->IsOwnerDrawn(i))
            a->setProperty("tarvicItemData", QVariant::fromValue<quintptr>(pMenu->GetMenuItemData(i)));
    }
}
} // namespace

// Called by the aboutToShow handler in DrawMenuBar with the whole frame menu, just before the
// popup's states are refreshed.
void CFrameWnd::OnInitMenu(CMenu*) {}

// Only stored here; the functions take effect the next time DrawMenuBar builds the bar.
void CFrameWnd::SetMenuOwnerDraw(MenuMeasureFunction measure, MenuDrawFunction draw)
{
    m_fnMeasure = std::move(measure);
    m_fnDraw = std::move(draw);
}

// The CMenu is kept by pointer and the bar is rebuilt at once; the menu is read again on every
// rebuild and every popup opening.
BOOL CFrameWnd::SetMenu(CMenu* pMenu)
{
    m_pMenu = pMenu;
    DrawMenuBar();
    return TRUE;
}

// Rebuilds the whole bar on each call, one entry per top-level item. An item without a submenu
// becomes a bar action that posts its command directly.
void CFrameWnd::DrawMenuBar()
{
    QMainWindow* w = GetMainWindow();
    if (!w)
        return;
    QMenuBar* bar = w->menuBar();
    // Removing the old actions first keeps repeated calls from duplicating entries; with no menu
    // set the bar stays empty.
    bar->clear();
    if (!m_pMenu)
        return;
    // Looks the icon up by a linear search of m_menuIcons; an ID without an icon gets a null
    // QIcon, which FillQMenu skips.
    auto icon = [this](UINT nID) {
        for (const auto& mi : m_menuIcons)
            if (mi.nID == nID)
                return mi.icon;
        return QIcon();
    };
    for (int i = 0; i < m_pMenu->GetMenuItemCount(); ++i) {
        CString strText;
        m_pMenu->GetMenuString(static_cast<UINT>(i), strText, MF_BYPOSITION);
        CMenu* pSub = m_pMenu->GetSubMenu(i);
        if (!pSub) {
            QAction* a = bar->addAction(ToQString(strText));
            a->setData(m_pMenu->GetMenuItemID(i));
            continue;
        }
        QMenu* sub = bar->addMenu(ToQString(strText));
        std::function<void(QMenu*)> owner;
        // Popups get the owner-draw style only when a draw function is set; a measure function
        // alone installs nothing.
        if (m_fnDraw)
            owner = [this](QMenu* pPopup) {
                auto* pStyle = new COwnerDrawMenuStyle(m_fnMeasure, m_fnDraw);
                pStyle->setParent(pPopup);
                pPopup->setStyle(pStyle);
            };
        FillQMenu(sub, pSub, icon, owner);
        if (m_pMenu->IsOwnerDrawn(i))
            sub->menuAction()->setProperty("tarvicItemData",
                                           QVariant::fromValue<quintptr>(m_pMenu->GetMenuItemData(i)));
        std::weak_ptr<int> alive = AliveToken();
        // Each time the popup opens, OnInitMenu runs, then UpdateMenu refreshes enabled and
        // checked states through all its nested popups.
        QObject::connect(sub, &QMenu::aboutToShow, sub, [this, sub, alive] {
            if (alive.expired())
                return;
            OnInitMenu(m_pMenu);
            UpdateMenu(sub);
        });
        // The highlighted command's prompt shows in the status line while the menu is open; the line's
        // text before comes back when it closes.
        auto saved = std::make_shared<std::optional<CString>>();
        // FillQMenu has already created every nested popup, so this list holds the top popup and
        // all its submenus.
        QList<QMenu*> popups = sub->findChildren<QMenu*>();
        popups.prepend(sub);
        for (QMenu* popup : popups)
            QObject::connect(popup, &QMenu::hovered, popup, [this, alive, saved](QAction* a) {
                bool ok = false;
                const UINT nID = a->data().toUInt(&ok);
                // Actions with no ID, such as separators and submenus, and frames without a live
                // status bar leave the status line unchanged.
                if (alive.expired() || !ok || nID == 0 || !m_pStatusBar || !m_pStatusBar->GetSafeHwnd())
                    return;
                // Only the first hover saves the text, so moving across items restores the text
                // from before the menu opened, not an earlier prompt.
                if (!*saved)
                    *saved = m_pStatusBar->GetPaneText(0);
                SetMessageText(nID);
            });
        // On close the saved text comes back and the holder is emptied, so the next opening saves
        // afresh; the holder is shared by all handlers of this top menu.
        QObject::connect(sub, &QMenu::aboutToHide, sub, [this, alive, saved] {
            if (!alive.expired() && *saved && m_pStatusBar && m_pStatusBar->GetSafeHwnd())
                SetMessageText(**saved);
            saved->reset();
        });
    }
    // The bar's style is parented to the bar and found among its direct children, so rebuilding
    // the bar never installs a second one.
    if (m_fnDraw && !bar->findChild<COwnerDrawMenuStyle*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* pStyle = new COwnerDrawMenuStyle(m_fnMeasure, m_fnDraw);
        pStyle->setParent(bar);
        bar->setStyle(pStyle);
    }
    std::weak_ptr<int> alive = AliveToken();
    QObject::disconnect(bar, &QMenuBar::triggered, nullptr, nullptr); // one connection, however often it is drawn
    // Chosen commands are posted with 0 in the high word, so they reach OnCommand after the menu
    // has closed; actions without a nonzero ID do nothing.
    QObject::connect(bar, &QMenuBar::triggered, bar, [this, alive](QAction* a) {
        bool ok = false;
        UINT nID = a->data().toUInt(&ok);
        if (ok && nID != 0 && !alive.expired() && GetSafeHwnd())
            PostMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
    });
}

// Walks a popup and its submenus, asking GetCommandState for each action that has a command ID;
// widgets that are not QMenus are ignored.
void CFrameWnd::UpdateMenu(QWidget* pMenu)
{
    auto* m = qobject_cast<QMenu*>(pMenu);
    if (!m)
        return;
    for (QAction* a : m->actions()) {
        if (a->menu()) {
            UpdateMenu(a->menu());
            continue;
        }
        bool ok = false;
        UINT nID = a->data().toUInt(&ok);
        if (!ok || nID == 0)
            continue;
        CCmdUI state;
        state.m_nID = nID;
        GetCommandState(nID, state);
        a->setEnabled(state.m_bEnabled);
        // An item is checkable only while it is checked, so an unchecked item shows no check box.
        a->setCheckable(state.m_nCheck != 0);
        a->setChecked(state.m_nCheck != 0);
    }
}

// First asks the targets for CN_UPDATE_COMMAND_UI; if a handler ran and set the enabled state,
// that answer is final.
void CFrameWnd::GetCommandState(UINT nID, CCmdUI& state)
{
    state.m_nID = nID;
    if (OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &state, nullptr) && state.m_bEnableChanged)
        return;
    // Nobody decided: enabled when some target on the road handles it.
    AFX_CMDHANDLERINFO info;
    // Otherwise the command counts as enabled exactly when some target in the routing reports a
    // CN_COMMAND handler for it.
    state.m_bEnabled = OnCmdMsg(nID, CN_COMMAND, nullptr, &info);
}

// ID 0 is reported as not handled; every other command is checked with GetCommandState before it
// runs.
BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM)
{
    UINT nID = LOWORD(wParam);
    if (nID == 0)
        return FALSE;
    // A greyed command does nothing, as a greyed menu item cannot be chosen.
    CCmdUI state;
    GetCommandState(nID, state);
    // A disabled command, even one sent by an accelerator, is swallowed: TRUE means handled,
    // although nothing ran.
    if (!state.m_bEnabled)
        return TRUE;
    return OnCmdMsg(nID, CN_COMMAND, nullptr, nullptr);
}

// A plain frame routes only to its active view; with no active view it returns FALSE.
BOOL CFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (m_pActiveView && m_pActiveView->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return FALSE;
}

// Called by the idle timer; only bars that have a window and are visible are updated, each given
// this frame as its command target.
void CFrameWnd::OnIdleUpdateCmdUI()
{
    for (CControlBar* pBar : m_bars)
        if (pBar->GetSafeHwnd() && pBar->IsWindowVisible())
            pBar->OnUpdateCmdUI(this);
}

// Null and duplicate bars are ignored. Bars are held by raw pointer and dereferenced on every idle
// tick, so a bar must be removed before it is destroyed.
void CFrameWnd::AddControlBar(CControlBar* pBar)
{
    if (pBar && std::find(m_bars.begin(), m_bars.end(), pBar) == m_bars.end())
        m_bars.push_back(pBar);
}

void CFrameWnd::RemoveControlBar(CControlBar* pBar)
{
    m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), pBar), m_bars.end());
}

// Setting the current view again does nothing. With bNotify, the old view hears first and the new
// one second, each only while it still has a window.
void CFrameWnd::SetActiveView(CView* pViewNew, BOOL bNotify)
{
    CView* pOld = m_pActiveView;
    if (pOld == pViewNew)
        return;
    m_pActiveView = pViewNew;
    if (bNotify) {
        if (pOld && pOld->GetSafeHwnd())
            pOld->OnActivateView(FALSE, pViewNew, pOld);
        if (pViewNew && pViewNew->GetSafeHwnd())
            pViewNew->OnActivateView(TRUE, pViewNew, pOld);
    }
}

CDocument* CFrameWnd::GetActiveDocument()
{
    return m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
}

// Sends OnInitialUpdate to each of the document's views that lives in this frame and has a window,
// then makes the first such view active if none is.
void CFrameWnd::InitialUpdateFrame(CDocument* pDoc, BOOL bMakeVisible)
{
    if (pDoc) {
        // Iterating a local vector means views added or removed during OnInitialUpdate do not
        // disturb the loop.
        std::vector<CView*> views = pDoc->GetViews();
        for (CView* pView : views)
            if (pView->GetParentFrame() == this && pView->GetSafeHwnd())
                pView->OnInitialUpdate();
    }
    // The view becomes active without notification, so it gets no OnActivateView call here.
    if (!m_pActiveView && pDoc) {
        for (CView* pView : pDoc->GetViews())
            if (pView->GetParentFrame() == this) {
                SetActiveView(pView, FALSE);
                break;
            }
    }
    if (bMakeVisible)
        ActivateFrame();
}

// -1 means the default and becomes SW_SHOW.
void CFrameWnd::ActivateFrame(int nCmdShow)
{
    ShowWindow(nCmdShow == -1 ? SW_SHOW : nCmdShow);
}

// Side and rectangle are ignored; docking only registers the bar for idle updates.
void CFrameWnd::DockControlBar(CControlBar* pBar, UINT, LPCRECT)
{
    AddControlBar(pBar);
}

// Walks up the bar's parents, stopping at the first top-level window. If a QDockWidget is found,
// the dock is shown or hidden instead of the bar, so its title bar does not stay behind.
void CFrameWnd::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL)
{
    if (!pBar || !pBar->GetSafeHwnd())
        return;
    // A bar inside a dock shows and hides with its dock.
    for (QWidget* w = pBar->GetSafeHwnd()->parentWidget(); w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (auto* pDock = qobject_cast<QDockWidget*>(w)) {
            pDock->setVisible(bShow != FALSE);
            return;
        }
    pBar->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

// Qt lays out the main window itself, so there is nothing to recalculate.
void CFrameWnd::RecalcLayout(BOOL) {}

// Only pane 0 is written; without a status bar that has panes, the call does nothing.
void CFrameWnd::SetMessageText(LPCTSTR lpszText)
{
    if (m_pStatusBar && m_pStatusBar->GetSafeHwnd() && m_pStatusBar->GetCount() > 0)
        m_pStatusBar->SetPaneText(0, lpszText);
}

void CFrameWnd::SetMessageText(UINT nID)
{
    CString str;
    GetMessageString(nID, str);
    SetMessageText(str);
}

// The string for the ID holds a prompt, then an optional newline and tooltip. With "Open a
// file\nOpen", the prompt is "Open a file"; with no newline the whole string is the prompt.
void CFrameWnd::GetMessageString(UINT nID, CString& rMessage) const
{
    rMessage = LoadUiString(nID);
    int n = rMessage.Find('\n');
    if (n >= 0)
        rMessage = rMessage.Left(n);
}

// With no newline it returns FALSE and leaves strTip unchanged; otherwise the text after the first
// newline is kept, cut to 80 characters.
BOOL CFrameWnd::GetToolTipText(UINT nID, CString& strTip)
{
    CString str = LoadUiString(nID);
    int n = str.Find('\n');
    if (n < 0)
        return FALSE;
    strTip = str.Mid(n + 1).Left(80);
    return TRUE;
}

// A plain frame closes at once; CMDIChildWnd::OnClose asks the document first.
void CFrameWnd::OnClose()
{
    DestroyWindow();
}

// A window destroyed outside the destructor deletes its frame, so such frames must be allocated
// with new; inside the destructor the object is already being destroyed.
void CFrameWnd::PostNcDestroy()
{
    if (!m_bInDestructor)
        delete this;
}

// Only the pointer is dropped; the view goes with its own window.
void CFrameWnd::OnDestroy()
{
    if (m_pActiveView)
        m_pActiveView = nullptr;
    CWnd::OnDestroy();
}

// MDI frame.

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext*)
{
    // The MDI area takes the central widget, in place of a view.
    QMainWindow* w = GetMainWindow();
    if (!w)
        return FALSE;
    m_pArea = new QMdiArea(w);
    m_pArea->setObjectName(QStringLiteral("MDIClient"));
    // With creation order, the area's window list and MDINext follow the order in which children
    // were created.
    m_pArea->setActivationOrder(QMdiArea::CreationOrder);
    w->setCentralWidget(m_pArea);
    std::weak_ptr<int> alive = AliveToken();
    // When Qt activates a sub-window, that child's active view is told it became active, with no
    // previous view; deactivation, which signals null, is ignored.
    QObject::connect(m_pArea, &QMdiArea::subWindowActivated, m_pArea, [alive](QMdiSubWindow* s) {
        if (!s || alive.expired())
            return;
        if (auto* pChild = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(s)))
            if (CView* pView = pChild->GetActiveView())
                pView->OnActivateView(TRUE, pView, nullptr);
    });
    return TRUE;
}

// *pbMaximized is first set to FALSE, so it is defined even when no child is found.
CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* pbMaximized) const
{
    if (pbMaximized)
        *pbMaximized = FALSE;
    if (!m_pArea)
        return nullptr;
    QMdiSubWindow* s = m_pArea->activeSubWindow();
    auto* pChild = s ? dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(s)) : nullptr;
    // Without a focused top-level window (offscreen) Qt activates nothing: the child activated last counts.
    if (!pChild && m_pLastActive && m_pLastActive->GetSafeHwnd()) {
        // The fallback is the child last passed to MDIActivate, which OnDestroy clears, so a
        // destroyed child is never returned.
        pChild = m_pLastActive;
        s = qobject_cast<QMdiSubWindow*>(pChild->GetSafeHwnd());
    }
    if (pChild && pbMaximized)
        *pbMaximized = s->isMaximized();
    return pChild;
}

// The child is recorded before Qt is asked to activate it, so MDIGetActive finds it even when Qt
// activates nothing.
void CMDIFrameWnd::MDIActivate(CWnd* pWndActivate)
{
    if (!m_pArea || !pWndActivate)
        return;
    if (auto* pChild = dynamic_cast<CMDIChildWnd*>(pWndActivate))
        m_pLastActive = pChild;
    if (auto* s = qobject_cast<QMdiSubWindow*>(pWndActivate->GetSafeHwnd()))
        m_pArea->setActiveSubWindow(s);
}

// Moves to the next child in creation order, wrapping round: with three children and the second
// active, the third is activated; with the third active, the first is.
void CMDIFrameWnd::MDINext()
{
    if (!m_pArea)
        return;
    QList<QMdiSubWindow*> list = m_pArea->subWindowList(QMdiArea::CreationOrder);
    if (list.size() < 2)
        return;
    CMDIChildWnd* pActive = MDIGetActive();
    // With no active child, n stays 0 and the second child is activated.
    int n = 0;
    for (int i = 0; i < list.size(); ++i)
        if (pActive && list[i] == pActive->GetSafeHwnd())
            n = i;
    QMdiSubWindow* pNext = list[(n + 1) % list.size()];
    if (auto* pChild = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(pNext)))
        MDIActivate(pChild);
    else
        m_pArea->setActiveSubWindow(pNext);
}

// Lists only sub-windows that belong to a CMDIChildWnd, in creation order.
std::vector<CMDIChildWnd*> CMDIFrameWnd::GetMDIChildren() const
{
    std::vector<CMDIChildWnd*> out;
    if (!m_pArea)
        return out;
    for (QMdiSubWindow* s : m_pArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* p = dynamic_cast<CMDIChildWnd*>(CWnd::FromHandlePermanent(s)))
            out.push_back(p);
    return out;
}

// Returns the active child, or the main frame itself when there is none.
CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* p = MDIGetActive();
    if (p)
        return p;
    return this;
}

// The document comes only from the active child; with no child, the result is null.
CDocument* CMDIFrameWnd::GetActiveDocument()
{
    CMDIChildWnd* p = MDIGetActive();
    return p ? p->GetActiveDocument() : nullptr;
}

// The active child, and through it its view, is asked first; then the main frame's own view.
BOOL CMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CMDIChildWnd* p = MDIGetActive())
        if (p->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
            return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// MDI child.

QWidget* CMDIChildWnd::CreateWidget(LPCTSTR, DWORD, QWidget*)
{
    // Created without a parent; CMDIChildWnd::LoadFrame adds it to the MDI area afterwards.
    auto* s = new CChildSubWindow(nullptr);
    s->m_pFrame = this;
    s->m_alive = AliveToken();
    // No system menu: no toolkit icon in the corner either.
    QPixmap blank(16, 16);
    blank.fill(Qt::transparent);
    s->setWindowIcon(QIcon(blank));
    // Qt must not delete the sub-window when it closes, because its life follows DestroyWindow and
    // PostNcDestroy.
    s->setAttribute(Qt::WA_DeleteOnClose, false);
    return s;
}

// The MDI frame is taken to be the application's main window; if that window is not an MDI frame,
// the result is null.
CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    return dynamic_cast<CMDIFrameWnd*>(AfxGetMainWnd());
}

// The parent argument is ignored; if there is no MDI frame or area, nothing is created and FALSE
// is returned.
BOOL CMDIChildWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd*, CCreateContext* pContext)
{
    CMDIFrameWnd* pMain = GetMDIFrame();
    if (!pMain || !pMain->GetMdiArea())
        return FALSE;
    m_nIDHelp = nIDResource;
    if (!CreateEx(0, "TarvicMDIChild", "", dwDefaultStyle & ~WS_CHILD, CRect(0, 0, 600, 400), nullptr, nIDResource))
        return FALSE;
    auto* s = qobject_cast<QMdiSubWindow*>(GetSafeHwnd());
    // Adding the sub-window makes the area its parent, so the child shows inside the main window.
    pMain->GetMdiArea()->addSubWindow(s);
    CREATESTRUCT cs{};
    if (!OnCreateClient(&cs, pContext)) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

void CMDIChildWnd::MDIActivate()
{
    if (CMDIFrameWnd* p = GetMDIFrame())
        p->MDIActivate(this);
}

// Clears the fallback pointer so MDIGetActive never returns this destroyed child.
void CMDIChildWnd::OnDestroy()
{
    if (CMDIFrameWnd* p = GetMDIFrame(); p && p->m_pLastActive == this)
        p->m_pLastActive = nullptr;
    CFrameWnd::OnDestroy();
}

// Shows the sub-window, activates it through the MDI frame, then tells its active view directly
// that it became active.
void CMDIChildWnd::ActivateFrame(int nCmdShow)
{
    auto* s = qobject_cast<QMdiSubWindow*>(GetSafeHwnd());
    if (!s)
        return;
    // Only the default command opens a child maximized, and only with WS_MAXIMIZE; any explicit
    // nCmdShow shows it normally.
    if ((GetStyle() & WS_MAXIMIZE) && nCmdShow == -1)
        s->showMaximized();
    else
        s->show();
    MDIActivate();
    if (m_pActiveView)
        m_pActiveView->OnActivateView(TRUE, m_pActiveView, nullptr);
}

// If SaveModified returns FALSE, the close is cancelled; otherwise closing is left to
// OnCloseDocument, and DestroyWindow here runs only when there is no document.
void CMDIChildWnd::OnClose()
{
    // The document decides whether its frame may close.
    CDocument* pDoc = GetActiveDocument();
    if (pDoc) {
        if (!pDoc->SaveModified())
            return;
        pDoc->OnCloseDocument();
        return;
    }
    DestroyWindow();
}

// Views.

IMPLEMENT_DYNAMIC(CView, CObject)
IMPLEMENT_DYNAMIC(CTreeView, CView)
IMPLEMENT_DYNAMIC(CListView, CView)

CView::CView() = default;

// Leaves the document before the window goes, so the document's view list never holds this view.
CView::~CView()
{
    m_bInDestructor = true;
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    if (GetSafeHwnd())
        DestroyWindow();
}

// The context is held only during CreateEx, so OnCreate, which runs inside it, can register the
// view with the document; clearing it afterwards leaves no stale pointer.
BOOL CView::Create(LPCTSTR, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                   CCreateContext* pContext)
{
    m_pCreateContext = pContext;
    BOOL b = CWnd::CreateEx(0, "TarvicView", lpszWindowName, dwStyle, rect, pParentWnd, nID);
    m_pCreateContext = nullptr;
    return b;
}

int CView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // Without a context or current document, the view belongs to no document.
    if (m_pCreateContext && m_pCreateContext->m_pCurrentDoc)
        m_pCreateContext->m_pCurrentDoc->AddView(this);
    return 0;
}

// Stops being the frame's active view without notification, so commands are not routed to a
// destroyed view, then leaves the document.
void CView::OnDestroy()
{
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame && pFrame->GetActiveView() == this)
        pFrame->SetActiveView(nullptr, FALSE);
    if (m_pDocument)
        m_pDocument->RemoveView(this);
    CWnd::OnDestroy();
}

// A plain widget; tree and list views fill it with their inner control.
QWidget* CView::CreateWidget(LPCTSTR, DWORD, QWidget* pParent)
{
    return new QWidget(pParent);
}

void CView::PostNcDestroy()
{
    if (!m_bInDestructor)
        delete this;
}

// Returns the nearest CFrameWnd ancestor, which for a view in an MDI child is the child, not the
// main frame.
CFrameWnd* CView::GetParentFrame() const
{
    for (CWnd* p = GetParent(); p; p = p->GetParent())
        if (auto* f = dynamic_cast<CFrameWnd*>(p))
            return f;
    return nullptr;
}

void CView::OnActivateView(BOOL, CView*, CView*) {}

// Focus on an inner control maps to its parent view; only one level up is checked.
CView* CView::FromFocus(CWnd* pFocus)
{
    if (!pFocus)
        return nullptr;
    if (auto* v = dynamic_cast<CView*>(pFocus))
        return v;
    return dynamic_cast<CView*>(pFocus->GetParent());
}

// Makes this view the frame's active view, with notification, unless it already is.
void CView::NoteFocus()
{
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame && pFrame->GetActiveView() != this)
        pFrame->SetActiveView(this);
}

// Focus passes on to the inner control, whose own OnSetFocus calls NoteFocus; a view without one
// notes its focus here.
void CView::OnSetFocus(CWnd* pOldWnd)
{
    CWnd* pInner = GetInnerWindow();
    if (pInner && pInner != this && pInner->GetSafeHwnd()) {
        pInner->SetFocus();
        return;
    }
    NoteFocus();
    CWnd::OnSetFocus(pOldWnd);
}

// Keeps the inner control covering the whole client area at every resize.
void CView::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    CWnd* pInner = GetInnerWindow();
    if (pInner && pInner != this && pInner->GetSafeHwnd())
        pInner->MoveWindow(0, 0, cx, cy);
}

class CTreeView::CInner : public CTreeCtrl
{
public:
    explicit CInner(CTreeView* pView) : m_pView(pView) {}
    // Focus on the tree makes its view the frame's active view.
    void OnSetFocus(CWnd* pOldWnd) override
    {
        m_pView->NoteFocus();
        CTreeCtrl::OnSetFocus(pOldWnd);
    }
    // On Windows the view is the tree window itself: it sees every move of the mouse over the tree,
    // not only those of a drag it captured. The tree fills the view, so the point is the view's too.
    void OnMouseMove(UINT nFlags, CPoint point) override
    {
        // The move reaches the view synchronously, before the tree's own handling.
        m_pView->SendMessage(WM_MOUSEMOVE, nFlags, MAKELPARAM(point.x, point.y));
        CTreeCtrl::OnMouseMove(nFlags, point);
    }
    CTreeView* m_pView;
};

// The inner control object exists from construction; its window is created in OnCreate.
CTreeView::CTreeView() : m_pTree(std::make_unique<CInner>(this)) {}
CTreeView::~CTreeView()
{
    m_bInDestructor = true;
    if (GetSafeHwnd())
        DestroyWindow();
}

// Returns a mutable reference even from a const view, through the owning pointer.
CTreeCtrl& CTreeView::GetTreeCtrl() const { return *m_pTree; }
CWnd* CTreeView::GetInnerWindow() { return m_pTree.get(); }

// The tree is created after the base OnCreate has registered the view with its document; it fills
// the client rect and adds m_dwTreeStyle, and if it fails, view creation fails with -1.
int CTreeView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    CRect rc;
    GetClientRect(&rc);
    if (!m_pTree->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | m_dwTreeStyle, rc, this, AFX_IDW_PANE_FIRST))
        return -1;
    return 0;
}

class CListView::CInner : public CListCtrl
{
public:
    explicit CInner(CListView* pView) : m_pView(pView) {}
    void OnSetFocus(CWnd* pOldWnd) override
    {
        m_pView->NoteFocus();
        CListCtrl::OnSetFocus(pOldWnd);
    }
    CListView* m_pView;
};

CListView::CListView() : m_pList(std::make_unique<CInner>(this)) {}
CListView::~CListView()
{
    m_bInDestructor = true;
    if (GetSafeHwnd())
        DestroyWindow();
}

CListCtrl& CListView::GetListCtrl() const { return *m_pList; }
CWnd* CListView::GetInnerWindow() { return m_pList.get(); }

// Same as the tree view: the list fills the client rect with m_dwListStyle added, and if it fails,
// view creation fails with -1.
int CListView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CView::OnCreate(lpcs) == -1)
        return -1;
    CRect rc;
    GetClientRect(&rc);
    if (!m_pList->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | m_dwListStyle, rc, this, AFX_IDW_PANE_FIRST))
        return -1;
    return 0;
}
