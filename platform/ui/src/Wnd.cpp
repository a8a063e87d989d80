/*
 * Maps a Windows-style window-message API onto Qt widgets. Each wrapped widget gets a CWndHook, a
 * QObject child that is registered in a global widget-to-hook map. The hook's event filter turns
 * Qt events into WM_ messages and runs them through CWnd::WindowProc. Every dispatch pushes a
 * thread-local frame holding the message, the Qt event and its target, so that Default and
 * DefWindowProc can later hand the event back to Qt once, past the filter. Key presses also take a
 * PreTranslateMessage walk up the layer parents, WM_GETDLGCODE routing in dialogs, and a
 * WM_KEYDOWN then WM_CHAR pair coordinated through a thread-local key context. Destruction sends
 * WM_DESTROY and WM_NCDESTROY, checking a weak pointer to m_pAlive after each handler in case the
 * CWnd was deleted.
 */
#include "WndHook.h"

#include "platform/ui/Frame.h"
#include "platform/ui/ShownControls.h"

#include "platform/Time.h"

// GetClientRect subtracts this width of the window's own scroll bar on the given side from the
// client size.
int WindowScrollBarExtent(QWidget* pWidget, int nBar); // WndScroll.cpp

#include <QAbstractScrollArea>
#include <QContextMenuEvent>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QWheelEvent>

#include <cctype>
#include <cstdio>
#include <mutex>
#include <unordered_map>
#include <vector>

// ---------------------------------------------------------------------------
// Registered messages.

UINT RegisterWindowMessage(LPCTSTR lpszName)
{
    // Names map to numbers handed out one after another from kFirstRegisteredMessage, in order of
    // first registration. Keys are lowered first, so a name in any letter case gets one number:
    // "MyMsg" first gets kFirstRegisteredMessage + 0, and a later "MYMSG" finds that same entry.
    // The mutex guards the map because any thread may register.
    static std::mutex s_mutex;
    static std::map<std::string, UINT> s_messages;
    if (!lpszName || !*lpszName)
        return 0;
    std::string key(lpszName);
    for (char& c : key)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = s_messages.find(key);
    if (it != s_messages.end())
        return it->second;
    // Once the map holds 0x3FFF names, no new number is given and 0 comes back, as for a null or
    // empty name; names already known still resolve.
    if (s_messages.size() >= 0x3FFF)
        return 0;
    UINT nMsg = kFirstRegisteredMessage + static_cast<UINT>(s_messages.size());
    s_messages.emplace(key, nMsg);
    return nMsg;
}

void ReportSwallowedException(const char* pszWhere, const char* pszWhat)
{
    // Only reports: writes the place and the exception's text as one line on standard error and
    // returns.
    std::fprintf(stderr, "tarvic: exception stopped in %s: %s\n", pszWhere, pszWhat);
}

// ---------------------------------------------------------------------------
// Dispatch frames: what Default() and DispatchMessage need to know.

namespace {

// One key press in flight. The event filter builds it on the stack and publishes it through t_pKey
// while its messages dispatch, so TranslateMessage, DispatchMessage and DefWindowProc can tie
// WM_KEYDOWN and WM_CHAR back to the one Qt event.
struct KeyContext {
    QKeyEvent* pEvent = nullptr;
    QObject* pTarget = nullptr;
    HWND hWnd = nullptr;
    // Character from CharOf; 0 means the key types nothing, and TranslateMessage then owes no
    // WM_CHAR.
    UINT nChar = 0;
    // Set by TranslateMessage for this widget's WM_KEYDOWN when nChar is nonzero; the filter then
    // sends the WM_CHAR itself after WM_KEYDOWN returns.
    bool bCharPending = false;
    // Set by DispatchMessage when a WM_CHAR for this widget goes out, so the filter sends no
    // second one and skips its fallback default.
    bool bCharDispatched = false;
    bool bKeyDefault = false;   // WM_KEYDOWN asked for it; a character key waits for WM_CHAR
    bool bRan = false;          // the widget has had the key
    bool bNoPropagate = false;  // taken before the dialog: no parent gets it
};


// One entry per message that CWndDispatch::Run is running, innermost last; it lives on Run's
// stack.
struct MsgFrame {
    CWnd* pWnd;
    MSG msg;
    // The Qt event behind the message, or null for messages sent by code, in which case
    // DefWindowProc falls back to WidgetDefProc.
    QEvent* pEvent;
    // Held as a QPointer so that a target destroyed while its handler runs is not used for the
    // default.
    QPointer<QObject> pTarget;
    // Keeps the Qt default for this event to at most one run, however often the handler calls
    // Default.
    bool bDefaultRan;
};

// Per-thread stack of frames. Default acts only when the top frame belongs to the calling window,
// so a handler that sends a message to another window does not reuse the outer message.
thread_local std::vector<MsgFrame*> t_frames;
thread_local KeyContext* t_pKey = nullptr;
// The event now being handed back to Qt. eventFilter lets exactly this event through, so a default
// run is not translated into a message again.
thread_local QEvent* t_pBypass = nullptr;
// Modifiers of the key or mouse event being dispatched. GetKeyState prefers them over the live
// state while t_bModifiersValid is set, and each dispatch saves and restores both, so nested
// events see their own.
thread_local Qt::KeyboardModifiers t_modifiers;
thread_local bool t_bModifiersValid = false;

// Gives the key to the widget now, once. Keys taken before the dialog (by a
// PreTranslateMessage) reach the widget alone; others may still reach the
// parents, where the dialog's Return and Escape live.
void RunKeyDefault(KeyContext* pKey)
{
    // bRan keeps the widget from getting the key twice when both DefWindowProc and the filter's
    // fallback reach here.
    if (pKey->bRan || !pKey->pTarget)
        return;
    pKey->bRan = true;
    // The earlier bypass is saved and put back, so a default run can nest inside another.
    QEvent* pSaved = t_pBypass;
    t_pBypass = pKey->pEvent;
    // Calling event() reaches only the target; sendEvent goes through application delivery, where
    // an ignored key moves on to the parent widgets.
    if (pKey->bNoPropagate)
        pKey->pTarget->event(pKey->pEvent);
    else
        QCoreApplication::sendEvent(pKey->pTarget, pKey->pEvent);
    t_pBypass = pSaved;
}

// Never destroyed: widgets may still go away while statics are torn down.
std::unordered_map<const QWidget*, CWndHook*>& HookMap()
{
    // Keyed by widget pointer. The hook's constructor adds its entry and its destructor removes
    // it, so Of finds only live hooks.
    static auto* s_pMap = new std::unordered_map<const QWidget*, CWndHook*>;
    return *s_pMap;
}

// Last hooked widget to lose focus, sent as the previous-focus handle with the next WM_SETFOCUS;
// the QPointer goes null if that widget is deleted.
QPointer<QWidget> g_pLastFocusOut;
// Set by AfxSetMainWnd and cleared by that window's destructor; GetSafeOwner and the activation
// fallback read it.
CWnd* g_pMainWnd = nullptr;

// Gives the event to its original target with the filter bypassed, so the widget does its ordinary
// Qt handling for a message whose handler called Default.
void RunQtDefault(QObject* pTarget, QEvent* pEvent)
{
    if (!pTarget)
        return;
    QEvent* pSaved = t_pBypass;
    t_pBypass = pEvent;
    QCoreApplication::sendEvent(pTarget, pEvent);
    t_pBypass = pSaved;
}

// Letters and digits map to their uppercase ASCII codes, e.g. Qt::Key_C gives 'C' and Key_7 gives
// '7'. Keys with no entry give 0.
UINT VirtualKeyOf(const QKeyEvent* e)
{
    int k = e->key();
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return static_cast<UINT>('A' + (k - Qt::Key_A));
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return static_cast<UINT>('0' + (k - Qt::Key_0));
    // Function keys keep their order, e.g. Key_F5 gives VK_F1 + 4.
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return static_cast<UINT>(VK_F1 + (k - Qt::Key_F1));
    switch (k) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab: case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return: case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Period: return 0xBE;
    case Qt::Key_Minus: return 0xBD;
    case Qt::Key_Comma: return 0xBC;
    default: return 0;
    }
}

// The character a key gives (WM_CHAR), 0 for none.
UINT CharOf(const QKeyEvent* e)
{
    switch (e->key()) {
    case Qt::Key_Tab: case Qt::Key_Backtab: return '\t';
    case Qt::Key_Return: case Qt::Key_Enter: return '\r';
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Backspace: return 0x08;
    // Delete is a key-only message: no WM_CHAR follows it.
    case Qt::Key_Delete: return 0;
    default: break;
    }
    // With Control held, a letter gives its control code whatever text Qt reports, A as 1 through
    // Z as 26, e.g. Ctrl+C gives 3.
    if ((e->modifiers() & Qt::ControlModifier) && e->key() >= Qt::Key_A && e->key() <= Qt::Key_Z)
        return static_cast<UINT>(1 + (e->key() - Qt::Key_A));
    QString text = e->text();
    if (text.isEmpty())
        return 0;
    // Only the first code point counts. Control characters and DEL give 0, so such keys send no
    // WM_CHAR.
    char32_t c = text.toUcs4().value(0);
    if (c < 0x20 || c == 0x7F)
        return 0;
    return static_cast<UINT>(c);
}

// Builds the MK_ flag word of a mouse message from the buttons held and the Shift and Control
// modifiers; Alt has no flag.
UINT MouseFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    UINT n = 0;
    if (buttons & Qt::LeftButton) n |= MK_LBUTTON;
    if (buttons & Qt::RightButton) n |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) n |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) n |= MK_SHIFT;
    if (mods & Qt::ControlModifier) n |= MK_CONTROL;
    return n;
}

} // namespace

// Pushes a frame and runs WindowProc; shared by SendMessage, DispatchMessage
// and the event filter.
struct CWndDispatch {
    static LRESULT Run(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, QEvent* pEvent, QObject* pTarget)
    {
        if (!pWnd)
            return 0;
        MsgFrame frame{pWnd, MSG{pWnd->m_hWnd, message, wParam, lParam, {0, 0}}, pEvent, pTarget, false};
        t_frames.push_back(&frame);
        LRESULT lResult = 0;
        // The frame is popped on both return and throw, so t_frames never keeps a pointer to a
        // stack slot that is gone.
        try {
            lResult = pWnd->WindowProc(message, wParam, lParam);
        } catch (...) {
            t_frames.pop_back();
            throw;
        }
        t_frames.pop_back();
        return lResult;
    }
};

// Runs the dispatch inside GuardedCall under the label "window message"; lResult stays 0 if the
// call doesn't complete.
static LRESULT DispatchGuarded(CWnd* pWnd, UINT message, WPARAM wParam, LPARAM lParam, QEvent* pEvent,
                               QObject* pTarget)
{
    LRESULT lResult = 0;
    GuardedCall("window message", [&] { lResult = CWndDispatch::Run(pWnd, message, wParam, lParam, pEvent, pTarget); });
    return lResult;
}

// ---------------------------------------------------------------------------
// The hook.

// A timer may be the one whose tick is running: it is stopped now and freed later.
void KillAllTimers(CWndHook* pHook)
{
    for (auto& [id, pTimer] : pHook->m_timers) {
        pTimer->stop();
        pTimer->deleteLater();
    }
    // Clearing the map lets a later SetTimer with the same ID build a fresh timer.
    pHook->m_timers.clear();
}

void GiveFocusToActiveView(QWidget* pWindow)
{
    // A frame whose focus is nowhere, or on a pane that holds its active view (a splitter), gives it to
    // that view, as a frame window does.
    CWndHook* pHook = pWindow ? CWndHook::Of(pWindow) : nullptr;
    // Each step yields null when the one before does, so a non-frame window, a frame with no
    // active view, or a view with no widget changes nothing.
    auto* pFrame = pHook ? dynamic_cast<CFrameWnd*>(pHook->m_pWnd) : nullptr;
    CFrameWnd* pActive = pFrame ? pFrame->GetActiveFrame() : nullptr;
    CView* pView = pActive ? pActive->GetActiveView() : nullptr;
    QWidget* pViewWidget = pView ? pView->GetSafeHwnd() : nullptr;
    QWidget* pFocus = pViewWidget ? pWindow->focusWidget() : nullptr;
    // Focus is moved only when nothing in the window has it or it sits on a widget that contains
    // the view; focus elsewhere in the frame is left alone.
    if (pViewWidget && pViewWidget->isVisible() && (!pFocus || pFocus->isAncestorOf(pViewWidget)))
        pView->SetFocus();
}

// When the active window goes (a dialog ends, a busy window closes), the window system activates its
// owner, or the main window, and the focus the owner kept comes back with it. The offscreen platform
// leaves no window active, so keys would reach nothing: the same is done here once the event loop has
// run and no shown window took the activation.
static void GiveActivationOnAfter(QWidget* pGone)
{
    // Child widgets, popups and tooltips never hand the activation on.
    if (!pGone->isWindow() || pGone->windowType() == Qt::Popup || pGone->windowType() == Qt::ToolTip)
        return;
    QWidget* pParent = pGone->parentWidget();
    // The owner is looked up now, while the parent link still exists, and kept in a QPointer
    // because it may be deleted before the timer runs.
    const QPointer<QWidget> pOwner = pParent ? pParent->window() : nullptr;
    // A zero-delay single shot runs after the events now queued, so the window system gets its
    // chance to activate something first.
    QTimer::singleShot(0, qApp, [pOwner] {
        // A hidden window that is active (its activation came late) holds the keyboard of none.
        const QWidget* pActive = QApplication::activeWindow();
        if ((pActive && pActive->isVisible()) || QApplication::activePopupWidget())
            return;
        // Order of preference: a visible modal widget, then the gone window's owner, then the main
        // window; if none is visible, nothing happens.
        QWidget* pNext = QApplication::activeModalWidget();
        if (!pNext || !pNext->isVisible())
            pNext = pOwner;
        if ((!pNext || !pNext->isVisible()) && AfxGetMainWnd())
            pNext = AfxGetMainWnd()->GetSafeHwnd();
        if (!pNext || !pNext->isVisible())
            return;
        pNext->activateWindow();
        GiveFocusToActiveView(pNext);
    });
}

// The hook is the widget's QObject child, so Qt deletes it with the widget and its destructor then
// tells the attached CWnd. A scroll area's viewport gets the same filter, because its mouse and
// paint events go there and not to the area.
CWndHook::CWndHook(QWidget* pWidget) : QObject(pWidget), m_pWidget(pWidget)
{
    setObjectName(QStringLiteral("tarvic-wnd"));
    HookMap()[pWidget] = this;
    pWidget->installEventFilter(this);
    if (auto* pArea = qobject_cast<QAbstractScrollArea*>(pWidget))
        pArea->viewport()->installEventFilter(this);
}

CWndHook::~CWndHook()
{
    // The map entry goes first, so from here on Of no longer finds this hook for the widget.
    HookMap().erase(m_pWidget);
    KillAllTimers(this);
    // The widget goes away under us: the object attached learns it has no window.
    if (CWnd* pWnd = m_pWnd) {
        m_pWnd = nullptr;
        pWnd->m_hWnd = nullptr;
        // A temporary CWnd made by FromHandle belongs to the hook and is just deleted. A permanent
        // one gets WM_DESTROY and, if it survives, WM_NCDESTROY, unless DestroyWindow is already
        // running for it.
        if (pWnd->m_bTemporary) {
            delete pWnd;
        } else if (!pWnd->m_bDestroying) {
            pWnd->m_bDestroying = TRUE;
            // The weak pointer expires once the CWnd is deleted, e.g. by its own WM_DESTROY
            // handler, and WM_NCDESTROY is then not sent.
            std::weak_ptr<int> alive = pWnd->m_pAlive;
            DispatchGuarded(pWnd, WM_DESTROY, 0, 0, nullptr, nullptr);
            if (!alive.expired())
                DispatchGuarded(pWnd, WM_NCDESTROY, 0, 0, nullptr, nullptr);
        }
    }
}

// Lookup only: null for a null widget or for one with no hook.
CWndHook* CWndHook::Of(const QWidget* pWidget)
{
    if (!pWidget)
        return nullptr;
    auto it = HookMap().find(pWidget);
    return it == HookMap().end() ? nullptr : it->second;
}

// Makes a hook on first use, so any widget can become a CWnd's handle.
CWndHook* CWndHook::Ensure(QWidget* pWidget)
{
    if (!pWidget)
        return nullptr;
    if (CWndHook* pHook = Of(pWidget))
        return pHook;
    return new CWndHook(pWidget);
}

// The nearest hooked widget, starting with pWidget itself, or null. It maps an inner Qt widget to
// the layer window that holds it.
QWidget* LayerWidgetOf(QWidget* pWidget)
{
    for (QWidget* w = pWidget; w; w = w->parentWidget())
        if (CWndHook::Of(w))
            return w;
    return nullptr;
}

// Parent as the layer sees it: the nearest hooked ancestor, which skips Qt's unhooked containers.
// A top-level widget has none. If no ancestor is hooked, the plain Qt parent comes back, so every
// child widget gets a non-null result.
QWidget* LayerParentOf(QWidget* pWidget)
{
    if (!pWidget || pWidget->isWindow())
        return nullptr;
    for (QWidget* w = pWidget->parentWidget(); w; w = w->parentWidget())
        if (CWndHook::Of(w))
            return w;
    return pWidget->parentWidget();
}

// Tab, Return and Escape without Control or Alt. Shift is not tested, so Shift+Tab counts too.
static bool IsDialogKey(WPARAM vk, Qt::KeyboardModifiers mods)
{
    if (mods & (Qt::ControlModifier | Qt::AltModifier))
        return false;
    return vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE;
}

// Inside a dialog or a dialog page.
static bool IsInDialog(QWidget* pWidget)
{
    // Walks the hooked parents up to and including the first top-level widget. The widget itself
    // is not tested.
    for (QWidget* w = LayerParentOf(pWidget); w; w = LayerParentOf(w)) {
        CWndHook* pHook = CWndHook::Of(w);
        if (pHook && IsClass(pHook->m_strClass, WC_DIALOG))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

// Offers the message to PreTranslateMessage of each permanent CWnd, from the hooked widget at
// pStart up through its layer parents. It stops at the first that returns TRUE, at a top-level
// window, or when a handler has destroyed the widget being visited.
static bool WalkPreTranslate(QWidget* pStart, MSG* pMsg)
{
    bool bHandled = false;
    GuardedCall("PreTranslateMessage", [&] {
        for (QWidget* w = LayerWidgetOf(pStart); w;) {
            // Checked after the call, because a handler may destroy its own window and w must not
            // be touched after that.
            QPointer<QWidget> guard = w;
            CWnd* pWnd = CWnd::FromHandlePermanent(w);
            if (pWnd && pWnd->PreTranslateMessage(pMsg)) {
                bHandled = true;
                return;
            }
            if (!guard || w->isWindow())
                return;
            w = LayerParentOf(w);
        }
    });
    return bHandled;
}

bool CWndHook::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    // The event that RunQtDefault or RunKeyDefault is handing back passes untouched; otherwise the
    // default would come back here as a message again.
    if (pEvent == t_pBypass)
        return false;
    // The filter also watches a scroll area's viewport, and several cases below act only on one of
    // the two.
    const bool bViewport = pWatched != m_pWidget;
    // self goes null if a handler deletes this hook, e.g. with its widget; after that no member
    // may be read.
    QPointer<CWndHook> self = this;

    // This first pass runs whether or not a CWnd is attached: activation tracking, control
    // colours, owner-draw and drag detection. Only a return here stops the event.
    switch (pEvent->type()) {
    case QEvent::WindowActivate:
        // The window system may deliver the activation of a window shown a moment ago after it hid again
        // (a busy window of a start): keys would go to a window nobody sees, so it goes on as on a hide.
        if (!bViewport) {
            m_bActive = m_pWidget->isVisible();
            if (!m_bActive)
                GiveActivationOnAfter(m_pWidget);
        }
        break;
    case QEvent::WindowDeactivate:
        // The hiding may take the activation before the hide event comes: the window was active all the same.
        if (!bViewport && !m_pWidget->isHidden())
            m_bActive = false;
        break;
    case QEvent::Hide:
        // Only the window that was active hands the activation on: one hiding while the user works in
        // another program leaves that program in front.
        if (!bViewport && (QApplication::activeWindow() == m_pWidget || (!QApplication::activeWindow() && m_bActive)))
            GiveActivationOnAfter(m_pWidget);
        // Cleared after the test above, which reads the earlier value when no window is active.
        if (!bViewport)
            m_bActive = false;
        break;
    case QEvent::Paint:
        if (bViewport || m_bDestroyed)
            return false;
        // A handler reached from here may destroy the hook, so self is checked before going on.
        ApplyControlColours(m_pWidget);
        if (!self)
            return true;
        // When PaintOwnerDraw reports that it painted, the event is consumed and Qt's own paint
        // does not run.
        if (PaintOwnerDraw(m_pWidget))
            return true;
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        // Lists and trees report the start of a drag to their parent.
        auto* me = static_cast<QMouseEvent*>(pEvent);
        // Drag detection watches only the viewport, where item clicks land, so m_ptPress is in
        // viewport coordinates.
        if (bViewport) {
            if (pEvent->type() == QEvent::MouseButtonPress && me->button() == Qt::LeftButton) {
                m_bPressed = true;
                m_bDragSent = false;
                m_ptPress = me->position().toPoint();
            } else if (pEvent->type() == QEvent::MouseButtonRelease) {
                m_bPressed = false;
            } else if (m_bPressed && m_bDragSent && (me->buttons() & Qt::LeftButton) &&
                       qobject_cast<QTreeWidget*>(m_pWidget)) {
                // A list or tree in a drag: its own drag-selection would move the selection
                // away from the item being dragged.
                return true;
            } else if (m_bPressed && !m_bDragSent && (me->buttons() & Qt::LeftButton) &&
                       (me->position().toPoint() - m_ptPress).manhattanLength() >= QApplication::startDragDistance()) {
                // Example: with a start-drag distance of 10, a press at (5,5) and a move to (12,9)
                // travel 7 + 4 = 11, so the drag is announced once, from the press point.
                // m_bDragSent stops repeats until the next press.
                m_bDragSent = true;
                NotifyBeginDrag(m_pWidget, m_ptPress);
                // For a tree the move is consumed so that its own drag-selection doesn't run; a
                // deleted hook must not be used further.
                if (!self || qobject_cast<QTreeWidget*>(m_pWidget))
                    return true;
            }
        }
        break;
    }
    default:
        break;
    }

    // From here on, only windows with a CWnd attached and not destroyed get messages; other events
    // go on to Qt unchanged.
    CWnd* pWnd = m_pWnd;
    if (!pWnd || m_bDestroyed)
        return false;
    // Checked after dispatches below, since a handler may delete the CWnd.
    std::weak_ptr<int> alive = pWnd->m_pAlive;

    switch (pEvent->type()) {
    case QEvent::KeyPress: {
        auto* ke = static_cast<QKeyEvent*>(pEvent);
        // key lives on this stack and is published through t_pKey for the whole dispatch. The
        // earlier context and modifiers are saved, so a key delivered inside another key's
        // handling puts them back.
        KeyContext key;
        key.pEvent = ke;
        key.pTarget = pWatched;
        key.hWnd = m_pWidget;
        key.nChar = CharOf(ke);
        KeyContext* pSavedKey = t_pKey;
        auto savedMods = t_modifiers;
        bool bSavedValid = t_bModifiersValid;
        t_pKey = &key;
        t_modifiers = ke->modifiers();
        t_bModifiersValid = true;
        // lParam holds a repeat count of 1, plus bit 30 for an auto-repeat, the bit that marks a
        // key that was already down.
        LPARAM lKey = 1 | (ke->isAutoRepeat() ? (1 << 30) : 0);
        MSG msg{m_pWidget, WM_KEYDOWN, VirtualKeyOf(ke), lKey, {0, 0}};
        QPointer<QWidget> pWidget = m_pWidget;
        QPointer<QObject> pTarget = pWatched;
        key.bNoPropagate = true;  // while the walk runs, whatever it dispatches is taken
        const bool bPreTranslated = WalkPreTranslate(m_pWidget, &msg);
        // After the walk, a key that a PreTranslateMessage took stays off the parents; any other
        // key may still propagate until a control claims it below.
        key.bNoPropagate = bPreTranslated;
        // In a dialog, Tab, Return and Escape belong to the dialog unless the
        // control asks for them (WM_GETDLGCODE), as on Windows.
        if (!bPreTranslated && pWidget && self && !m_bDestroyed && IsDialogKey(msg.wParam, ke->modifiers()) &&
            IsInDialog(m_pWidget)) {
            // The control answers WM_GETDLGCODE. Unless it wants all keys, or wants Tab and this
            // is Tab, the context is restored and false lets Qt deliver the key as usual.
            UINT nCode = static_cast<UINT>(DispatchGuarded(pWnd, WM_GETDLGCODE, msg.wParam, reinterpret_cast<LPARAM>(&msg),
                                                           nullptr, nullptr));
            bool bWants = (nCode & DLGC_WANTALLKEYS) || (msg.wParam == VK_TAB && (nCode & DLGC_WANTTAB));
            if (!bWants) {
                t_pKey = pSavedKey;
                t_modifiers = savedMods;
                t_bModifiersValid = bSavedValid;
                return false;
            }
            key.bNoPropagate = true;  // the control asked for it: the dialog does not get it too
        }
        // TranslateMessage only marks a WM_CHAR as due; DispatchMessage then runs WM_KEYDOWN
        // carrying this Qt event, so the handler's Default can reach the widget.
        if (!bPreTranslated && pWidget && self && !m_bDestroyed) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        // Typing 'a' in an edit: CharOf gives 0x61, so WM_KEYDOWN's Default only sets bKeyDefault.
        // The WM_CHAR sent here, after its own PreTranslateMessage walk, has a Default that runs
        // RunKeyDefault, so the letter is typed once. If the WM_CHAR handler skips Default,
        // nothing is typed, and bCharDispatched stops the fallback below.
        if (key.bCharPending && !key.bCharDispatched && pWidget && self && m_pWnd && !m_bDestroyed) {
            MSG msgChar{m_pWidget, WM_CHAR, key.nChar, lKey, {0, 0}};
            if (!WalkPreTranslate(m_pWidget, &msgChar))
                DispatchMessage(&msgChar);
        }
        // A character key whose WM_CHAR never came still gets what WM_KEYDOWN asked for.
        if (key.bKeyDefault && !key.bCharDispatched && pWidget && pTarget && self && !m_bDestroyed)
            RunKeyDefault(&key);
        // Restored before returning, so an enclosing key dispatch sees its own context again.
        t_pKey = pSavedKey;
        t_modifiers = savedMods;
        t_bModifiersValid = bSavedValid;
        // Handled here, default included: Qt must not hand it to the parents again.
        pEvent->accept();
        return true;
    }
    case QEvent::KeyRelease: {
        auto* ke = static_cast<QKeyEvent*>(pEvent);
        // Repeat count 1 with bits 30 and 31 set (previously down, now going up), e.g. 0xC0000001.
        MSG msg{m_pWidget, WM_KEYUP, VirtualKeyOf(ke), LPARAM(1) | (LPARAM(3) << 30), {0, 0}};
        if (WalkPreTranslate(m_pWidget, &msg)) {
            pEvent->accept();
            return true;
        }
        // A release goes straight to this window's CWnd, with no TranslateMessage. The Qt event is
        // kept in the frame, so Default still reaches the widget.
        DispatchGuarded(pWnd, WM_KEYUP, msg.wParam, msg.lParam, pEvent, pWatched);
        pEvent->accept();
        return true;
    }
    case QEvent::FocusIn: {
        // A drop-down list or a popup menu does not take the focus on Windows.
        if (bViewport)
            return false;
        // Focus coming back from a drop-down or menu sends no WM_SETFOCUS: m_bInPopup, set when
        // the focus left for the popup, is cleared here once.
        if (static_cast<QFocusEvent*>(pEvent)->reason() == Qt::PopupFocusReason || m_bInPopup) {
            m_bInPopup = false;
            return false;
        }
        // wParam is the handle of the last hooked widget to lose focus, or 0.
        WPARAM wOld = reinterpret_cast<WPARAM>(g_pLastFocusOut.data());
        DispatchGuarded(pWnd, WM_SETFOCUS, wOld, 0, pEvent, pWatched);
        // True consumes the event: the widget's own focus handling runs only if the handler calls
        // Default.
        return true;
    }
    case QEvent::FocusOut: {
        if (bViewport)
            return false;
        // A focus loss to a popup sends no WM_KILLFOCUS and sets m_bInPopup, so the return is
        // silent too.
        if (static_cast<QFocusEvent*>(pEvent)->reason() == Qt::PopupFocusReason || QApplication::activePopupWidget()) {
            m_bInPopup = true;
            return false;
        }
        g_pLastFocusOut = m_pWidget;
        // wParam is whatever Qt reports as the focus widget at this point, which may be 0.
        WPARAM wNew = reinterpret_cast<WPARAM>(QApplication::focusWidget());
        DispatchGuarded(pWnd, WM_KILLFOCUS, wNew, 0, pEvent, pWatched);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(pEvent);
        QPoint pt = me->position().toPoint();
        // Viewport positions are mapped into the scroll area, so handlers see one client space.
        if (bViewport)
            pt = static_cast<QWidget*>(pWatched)->mapTo(m_pWidget, pt);
        // Press, release and double click choose the message by the button that changed; a move
        // uses WM_MOUSEMOVE, with the buttons held in wParam.
        UINT nMsg = 0;
        Qt::MouseButton b = me->button();
        if (pEvent->type() == QEvent::MouseMove)
            nMsg = WM_MOUSEMOVE;
        else if (pEvent->type() == QEvent::MouseButtonPress)
            nMsg = b == Qt::LeftButton ? WM_LBUTTONDOWN : b == Qt::RightButton ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
        else if (pEvent->type() == QEvent::MouseButtonRelease)
            nMsg = b == Qt::LeftButton ? WM_LBUTTONUP : b == Qt::RightButton ? WM_RBUTTONUP : WM_MBUTTONUP;
        else
            nMsg = b == Qt::LeftButton ? WM_LBUTTONDBLCLK : WM_LBUTTONDOWN;
        // Stored so that GetKeyState in the handler sees this event's Shift and Control.
        auto savedMods = t_modifiers;
        bool bSavedValid = t_bModifiersValid;
        t_modifiers = me->modifiers();
        t_bModifiersValid = true;
        // MAKELPARAM puts x low and y high, and OnWndMsg sign-extends both, so (-3, 40) while
        // dragging left of the window comes back as CPoint(-3, 40).
        DispatchGuarded(pWnd, nMsg, MouseFlagsOf(me->buttons(), me->modifiers()), MAKELPARAM(pt.x(), pt.y()),
                        pEvent, pWatched);
        t_modifiers = savedMods;
        t_bModifiersValid = bSavedValid;
        pEvent->accept();
        return true;
    }
    case QEvent::Wheel: {
        auto* we = static_cast<QWheelEvent*>(pEvent);
        QPoint g = we->globalPosition().toPoint();
        // wParam holds the MK_ flags low and the vertical delta high, commonly 120 per wheel
        // notch; lParam is in screen coordinates, not client ones.
        WPARAM w = MAKEWPARAM(MouseFlagsOf(we->buttons(), we->modifiers()), static_cast<SHORT>(we->angleDelta().y()));
        DispatchGuarded(pWnd, WM_MOUSEWHEEL, w, MAKELPARAM(g.x(), g.y()), pEvent, pWatched);
        pEvent->accept();
        return true;
    }
    case QEvent::Paint: {
        // A widget with only a temporary CWnd, or none, paints the Qt way without messages.
        if (!CWnd::FromHandlePermanent(m_pWidget))
            return false;
        // Windows of our own classes erase their background first.
        if (m_pWidget->metaObject() == &QWidget::staticMetaObject) {
            // The painter and device context live only for WM_ERASEBKGND and end before WM_PAINT,
            // since a widget takes one active painter at a time and the paint handler opens its
            // own.
            QPainter painter(m_pWidget);
            CDC dc(&painter);
            DispatchGuarded(pWnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(&dc), 0, nullptr, nullptr);
        }
        // Erasing may have deleted the CWnd or the hook.
        if (alive.expired() || !self)
            return true;
        DispatchGuarded(pWnd, WM_PAINT, 0, 0, pEvent, pWatched);
        return true;
    }
    case QEvent::ContextMenu: {
        if (bViewport)
            return false;
        auto* ce = static_cast<QContextMenuEvent*>(pEvent);
        // A keyboard request carries (-1, -1), as on Windows.
        QPoint g = ce->reason() == QContextMenuEvent::Keyboard ? QPoint(-1, -1) : ce->globalPos();
        // wParam is the window's own widget; lParam is the screen point, x low and y high.
        DispatchGuarded(pWnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(m_pWidget), MAKELPARAM(g.x(), g.y()), pEvent,
                        pWatched);
        return true;
    }
    case QEvent::Resize:
        if (bViewport)
            return false;
        // wParam is always 0 here; lParam is width low and height high, e.g. 640x480 gives
        // 0x01E00280.
        DispatchGuarded(pWnd, WM_SIZE, 0, MAKELPARAM(m_pWidget->width(), m_pWidget->height()), pEvent, pWatched);
        return true;
    case QEvent::EnabledChange:
        if (bViewport)
            return false;
        // wParam is 1 when the widget is now enabled, 0 when not.
        DispatchGuarded(pWnd, WM_ENABLE, m_pWidget->isEnabled(), 0, pEvent, pWatched);
        return true;
    case QEvent::Close:
        if (bViewport)
            return false;
        // Refused unless the window's default close runs: a handler that answers Cancel and returns
        // keeps the window (an event left accepted would have Qt hide it all the same).
        pEvent->ignore();
        DispatchGuarded(pWnd, WM_CLOSE, 0, 0, pEvent, pWatched);
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Messages on handles.

static bool OnUiThread()
{
    // False before the application object exists and on any thread other than the one it lives on.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

LRESULT SendMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd)
        return 0;
    // A worker thread blocks until the user-interface thread has run the message; the lambda
    // captures locals by reference because the caller is held until it returns.
    if (!OnUiThread()) {
        // Another thread: the call runs on the user-interface thread and we wait for it.
        if (!QCoreApplication::instance())
            return 0;
        LRESULT lResult = 0;
        // If the widget is deleted before the queued call runs, the call is skipped and 0 comes
        // back.
        QPointer<QWidget> pWidget = hWnd;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [&] {
                if (pWidget)
                    GuardedCall("SendMessage", [&] { lResult = SendMessage(pWidget.data(), message, wParam, lParam); });
            },
            Qt::BlockingQueuedConnection);
        return lResult;
    }
    // On the user-interface thread, a widget with no CWnd gets a temporary one and so still
    // reaches WindowProc. There is no PreTranslateMessage and no Qt event, so Default falls back
    // to WidgetDefProc.
    CWnd* pWnd = CWnd::FromHandle(hWnd);
    return CWndDispatch::Run(pWnd, message, wParam, lParam, nullptr, nullptr);
}

// Always queued, even on the user-interface thread, and later delivered as a SendMessage. TRUE
// only means the call was queued; if the widget is gone by then, nothing runs.
BOOL PostMessage(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!hWnd || !QCoreApplication::instance())
        return FALSE;
    QPointer<QWidget> pWidget = hWnd;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [pWidget, message, wParam, lParam] {
            if (pWidget)
                GuardedCall("posted message", [&] { SendMessage(pWidget.data(), message, wParam, lParam); });
        },
        Qt::QueuedConnection);
    return TRUE;
}

// Makes no message itself. It marks the current key as owing a WM_CHAR, and only for the widget
// the key was delivered to and only for a key with a character; other calls do nothing and still
// return TRUE.
BOOL TranslateMessage(const MSG* pMsg)
{
    if (pMsg && t_pKey && pMsg->message == WM_KEYDOWN && pMsg->hwnd == t_pKey->hWnd && t_pKey->nChar != 0)
        t_pKey->bCharPending = true;
    return TRUE;
}

LRESULT DispatchMessage(const MSG* pMsg)
{
    if (!pMsg || !pMsg->hwnd)
        return 0;
    CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
    QEvent* pEvent = nullptr;
    QObject* pTarget = nullptr;
    // A key message for the current key's widget carries the Qt key event, so its Default reaches
    // the widget; any other message goes out without one, and Default falls back to WidgetDefProc.
    if (t_pKey && pMsg->hwnd == t_pKey->hWnd &&
        (pMsg->message == WM_KEYDOWN || pMsg->message == WM_CHAR || pMsg->message == WM_KEYUP)) {
        pEvent = t_pKey->pEvent;
        pTarget = t_pKey->pTarget;
        if (pMsg->message == WM_CHAR)
            t_pKey->bCharDispatched = true;
    }
    return DispatchGuarded(pWnd, pMsg->message, pMsg->wParam, pMsg->lParam, pEvent, pTarget);
}

// Runs the pending Qt events once on the user-interface thread; on other threads it does nothing.
void PumpWaitingMessages()
{
    if (QCoreApplication::instance() && OnUiThread())
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// One shared record; while bPlaying is set, GetKeyState reads its held modifiers instead of the
// keyboard's.
ST_SCRIPTED_KEYS& ScriptedKeys()
{
    static ST_SCRIPTED_KEYS s_keys;
    return s_keys;
}

// The modifier source, in order: the event being dispatched, then scripted keys while they play,
// then the live keyboard. Only the high bit 0x8000 (down) is ever set, and only for Shift,
// Control, Alt and the left and right mouse buttons; every other key reads as up. Mouse buttons
// always come from the live state.
SHORT GetKeyState(int nVirtKey)
{
    constexpr SHORT kDown = static_cast<SHORT>(0x8000);
    Qt::KeyboardModifiers mods = t_bModifiersValid        ? t_modifiers
                                 : ScriptedKeys().bPlaying ? ScriptedKeys().held
                                                           : QGuiApplication::keyboardModifiers();
    switch (nVirtKey) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT:
        return (mods & Qt::ShiftModifier) ? kDown : 0;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL:
        return (mods & Qt::ControlModifier) ? kDown : 0;
    case VK_MENU:
        return (mods & Qt::AltModifier) ? kDown : 0;
    case VK_LBUTTON:
        return (QGuiApplication::mouseButtons() & Qt::LeftButton) ? kDown : 0;
    case VK_RBUTTON:
        return (QGuiApplication::mouseButtons() & Qt::RightButton) ? kDown : 0;
    default:
        return 0;
    }
}

void MessageBeep(UINT)
{
    // The beep kind passed in is ignored; every call gives the same beep.
    QApplication::beep();
}

CWnd* AfxGetMainWnd() { return g_pMainWnd; }
void AfxSetMainWnd(CWnd* pWnd) { g_pMainWnd = pWnd; }

// ---------------------------------------------------------------------------
// CWnd.

CWnd::CWnd() : m_pAlive(std::make_shared<int>(0)) {}

CWnd::~CWnd()
{
    // A main window that goes clears the global, so AfxGetMainWnd doesn't return a deleted object.
    if (g_pMainWnd == this)
        g_pMainWnd = nullptr;
    // A CWnd never attached, or already detached, has nothing more to do.
    if (!m_hWnd)
        return;
    // Our window goes with us; virtual handlers are not reached from here.
    QWidget* pWidget = m_hWnd;
    CWndHook* pHook = CWndHook::Of(pWidget);
    // The hook is unlinked and marked destroyed first, so the filter dispatches nothing to this
    // object in the time before the widget is really deleted.
    if (pHook) {
        pHook->m_pWnd = nullptr;
        KillAllTimers(pHook);
        pHook->m_bDestroyed = true;
    }
    m_hWnd = nullptr;
    // Hidden now so the window vanishes at once; deletion waits for the event loop, since the
    // widget may be in the middle of its own event handling.
    pWidget->hide();
    pWidget->deleteLater();
}

// Null for an unhooked widget, a hook with no CWnd, or one holding only a temporary CWnd; it never
// creates anything.
CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    CWndHook* pHook = CWndHook::Of(hWnd);
    return pHook && pHook->m_pWnd && !pHook->m_pWnd->m_bTemporary ? pHook->m_pWnd : nullptr;
}

// Yields a CWnd for any non-null widget: the attached one, or a temporary one made here. The hook
// owns it; the hook's destructor deletes it with the widget, and Attach replaces it. Callers must
// not keep it past the widget's life.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    if (!hWnd)
        return nullptr;
    CWndHook* pHook = CWndHook::Ensure(hWnd);
    if (pHook->m_pWnd)
        return pHook->m_pWnd;
    auto* pWnd = new CWnd;
    pWnd->m_bTemporary = TRUE;
    pWnd->m_hWnd = hWnd;
    pHook->m_pWnd = pWnd;
    return pWnd;
}

// Lists the hooked descendants that belong to this same top-level window and would be shown if the
// window were, in findChildren order, with ID, class, style and text. Controls in nested top-level
// windows are left out.
std::vector<ST_SHOWN_CONTROL> ShownControls(const QWidget& window)
{
    std::vector<ST_SHOWN_CONTROL> controls;
    for (QWidget* w : window.findChildren<QWidget*>()) {
        const CWndHook* pHook = CWndHook::Of(w);
        if (pHook == nullptr || w->window() != window.window() || !w->isVisibleTo(&window))
            continue;
        // The text as the window's code reads it back.
        controls.push_back({pHook->m_nID, pHook->m_strClass, pHook->m_dwStyle, CWnd::FromHandle(w)->GetWindowText()});
    }
    return controls;
}

// Fails for a null widget, when this CWnd already has one, when the widget's hook is marked
// destroyed, or when another permanent CWnd holds it. A temporary CWnd in the way is unlinked and
// deleted.
BOOL CWnd::Attach(HWND hWnd)
{
    if (!hWnd || m_hWnd)
        return FALSE;
    CWndHook* pHook = CWndHook::Ensure(hWnd);
    if (pHook->m_bDestroyed)
        return FALSE;
    if (pHook->m_pWnd) {
        if (!pHook->m_pWnd->m_bTemporary)
            return FALSE;
        CWnd* pTemp = pHook->m_pWnd;
        // m_hWnd is cleared first, so deleting the temporary doesn't hide and delete the widget in
        // ~CWnd.
        pTemp->m_hWnd = nullptr;
        delete pTemp;
    }
    pHook->m_pWnd = this;
    m_hWnd = hWnd;
    // Windows report every mouse move over a window, pressed button or not.
    hWnd->setMouseTracking(true);
    if (auto* pArea = qobject_cast<QAbstractScrollArea*>(hWnd))
        pArea->viewport()->setMouseTracking(true);
    return TRUE;
}

// Unlinks only if the hook points at this CWnd. The widget and its hook remain, so a later
// FromHandle makes a temporary CWnd for it.
HWND CWnd::Detach()
{
    HWND hWnd = m_hWnd;
    if (CWndHook* pHook = CWndHook::Of(hWnd))
        if (pHook->m_pWnd == this)
            pHook->m_pWnd = nullptr;
    m_hWnd = nullptr;
    return hWnd;
}

BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    // Runs after attaching, so m_hWnd is already valid inside PreSubclassWindow.
    PreSubclassWindow();
    return TRUE;
}

// Direct children are searched first, then every descendant whose layer parent is pParent. An item
// inside an unhooked Qt container is found, but one inside another hooked control is not.
// Destroyed hooks are skipped, and with duplicate IDs the first match in Qt's child order wins.
static QWidget* FindDlgItem(QWidget* pParent, int nID)
{
    if (!pParent)
        return nullptr;
    for (QObject* pChild : pParent->children()) {
        auto* w = qobject_cast<QWidget*>(pChild);
        CWndHook* pHook = CWndHook::Of(w);
        if (w && pHook && pHook->m_nID == nID && !pHook->m_bDestroyed)
            return w;
    }
    // Items that Qt placed inside a container of its own still belong to the dialog.
    for (QWidget* w : pParent->findChildren<QWidget*>()) {
        CWndHook* pHook = CWndHook::Of(w);
        if (pHook && pHook->m_nID == nID && !pHook->m_bDestroyed && LayerParentOf(w) == pParent)
            return w;
    }
    return nullptr;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    if (!pParent || !pParent->m_hWnd)
        return FALSE;
    QWidget* pItem = FindDlgItem(pParent->m_hWnd, static_cast<int>(nID));
    return pItem ? SubclassWindow(pItem) : FALSE;
}

HWND CWnd::UnsubclassWindow() { return Detach(); }

// The base class makes no widget, so CreateEx builds one from the class name; a derived class may
// return its own here.
QWidget* CWnd::CreateWidget(LPCTSTR, DWORD, QWidget*) { return nullptr; }

BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                  UINT nID)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                    CWnd* pParentWnd, UINT nID)
{
    if (m_hWnd)
        return FALSE;
    QWidget* pParent = pParentWnd ? pParentWnd->m_hWnd : nullptr;
    // A child style needs a parent widget to live in.
    if ((dwStyle & WS_CHILD) && !pParent)
        return FALSE;
    QWidget* pWidget = nullptr;
    if (QWidget* pOwn = CreateWidget(lpszClassName, dwStyle, pParent)) {
        // A widget of the class's own making still gets the layer's identity.
        pWidget = pOwn;
        CWndHook* pHook = CWndHook::Ensure(pWidget);
        pHook->m_nID = static_cast<int>(nID);
        pHook->m_dwStyle = dwStyle;
        pHook->m_dwExStyle = dwExStyle;
        pHook->m_strClass = lpszClassName ? lpszClassName : "";
        pWidget->setGeometry(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        ApplyWidgetStyle(pWidget, dwStyle);
        if (lpszWindowName)
            WidgetDefProc(pWidget, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszWindowName));
    } else {
        // Otherwise the widget is built from the class name and the rest of the creation data.
        pWidget = CreateWindowWidget(lpszClassName, lpszWindowName, dwStyle, dwExStyle, rect, pParent, nID);
    }
    if (!pWidget)
        return FALSE;
    // A widget that cannot be attached is deleted, and creation fails.
    if (!Attach(pWidget)) {
        delete pWidget;
        return FALSE;
    }
    // A top-level window created with a parent window is owned by it instead of being parented;
    // GetOwner reports that owner.
    if (pParentWnd && !(dwStyle & WS_CHILD))
        CWndHook::Of(pWidget)->m_pOwner = pParentWnd->m_hWnd;
    // CREATESTRUCT fields in Windows order cy, cx, y, x: rect (10,20)-(110,70) gives cy 50, cx
    // 100, y 20, x 10.
    CREATESTRUCT cs{nullptr, pParent, rect.bottom - rect.top, rect.right - rect.left, rect.top, rect.left,
                    static_cast<LONG>(dwStyle), lpszWindowName, lpszClassName, dwExStyle};
    std::weak_ptr<int> alive = m_pAlive;
    // WM_CREATE goes through Run directly, so an exception from OnCreate reaches the caller. A
    // handler that deletes this CWnd makes creation report FALSE.
    LRESULT lResult = CWndDispatch::Run(this, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs), nullptr, nullptr);
    if (alive.expired())
        return FALSE;
    // A result of -1 from OnCreate cancels creation and destroys the new window.
    if (lResult == -1) {
        DestroyWindow();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::DestroyWindow()
{
    // m_bDestroying makes a second call, e.g. from a handler of the messages below, return FALSE
    // at once.
    if (!m_hWnd || m_bDestroying)
        return FALSE;
    m_bDestroying = TRUE;
    std::weak_ptr<int> alive = m_pAlive;
    QPointer<QWidget> pWidget = m_hWnd;
    // Hiding moves the focus away first (WM_KILLFOCUS), as on Windows.
    if (pWidget->hasFocus() || pWidget->isAncestorOf(QApplication::focusWidget())) {
        // Focus moves to the layer parent before hiding; a handler it sets off may delete this
        // CWnd, which ends the call with TRUE.
        QWidget* pNext = LayerParentOf(pWidget);
        if (pNext)
            pNext->setFocus(Qt::OtherFocusReason);
        if (alive.expired())
            return TRUE;
    }
    if (pWidget)
        pWidget->hide();
    if (alive.expired())
        return TRUE;
    // WM_DESTROY reaches this window before any of its children.
    CWndDispatch::Run(this, WM_DESTROY, 0, 0, nullptr, nullptr);
    if (alive.expired())
        return TRUE;
    if (pWidget) {
        // Attached children are told first; their widgets go with ours.
        for (QWidget* pChild : pWidget->findChildren<QWidget*>()) {
            CWndHook* pHook = CWndHook::Of(pChild);
            if (!pHook || !pHook->m_pWnd || pHook->m_bDestroyed)
                continue;
            CWnd* pChildWnd = pHook->m_pWnd;
            pHook->m_bDestroyed = true;
            KillAllTimers(pHook);
            if (pChildWnd->m_bTemporary) {
                pHook->m_pWnd = nullptr;
                pChildWnd->m_hWnd = nullptr;
                delete pChildWnd;
                continue;
            }
            pChildWnd->m_bDestroying = TRUE;
            std::weak_ptr<int> childAlive = pChildWnd->m_pAlive;
            DispatchGuarded(pChildWnd, WM_DESTROY, 0, 0, nullptr, nullptr);
            if (childAlive.expired())
                continue;
            pChildWnd->Detach();
            DispatchGuarded(pChildWnd, WM_NCDESTROY, 0, 0, nullptr, nullptr);
            if (!childAlive.expired())
                pChildWnd->m_bDestroying = FALSE;
        }
        if (CWndHook* pHook = CWndHook::Of(pWidget)) {
            pHook->m_bDestroyed = true;
            KillAllTimers(pHook);
        }
        // Deletion is left to the event loop, and the children's widgets go with this one.
        pWidget->deleteLater();
    }
    // Detached before WM_NCDESTROY, so PostNcDestroy may delete this CWnd without ~CWnd touching
    // the widget.
    Detach();
    CWndDispatch::Run(this, WM_NCDESTROY, 0, 0, nullptr, nullptr);
    // m_bDestroying is reset only on a surviving object, so the CWnd can be created again.
    if (!alive.expired())
        m_bDestroying = FALSE;
    return TRUE;
}

// No window means 0 and no handler. On a worker thread the call goes through the blocking
// ::SendMessage.
LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!m_hWnd)
        return 0;
    if (!OnUiThread())
        return ::SendMessage(m_hWnd, message, wParam, lParam);
    return CWndDispatch::Run(this, message, wParam, lParam, nullptr, nullptr);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    // With no window, ::PostMessage returns FALSE and nothing is queued.
    return ::PostMessage(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    // OnWndMsg's handlers decide; a message it doesn't map goes to DefWindowProc.
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

LRESULT CWnd::Default()
{
    // Runs the default only when the innermost frame is this window's. Called from another
    // window's handler, or with no dispatch under way, it returns 0 and does nothing.
    if (t_frames.empty() || t_frames.back()->pWnd != this)
        return 0;
    const MSG& msg = t_frames.back()->msg;
    return DefWindowProc(msg.message, msg.wParam, msg.lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    MsgFrame* pFrame = t_frames.empty() ? nullptr : t_frames.back();
    // When the message matches the current frame and came from a Qt event, the default is Qt's own
    // handling of that event, and its return value is 0.
    if (pFrame && pFrame->pWnd == this && pFrame->msg.message == message && pFrame->pEvent) {
        if (t_pKey && t_pKey->pEvent == pFrame->pEvent) {
            // Qt handles a key in one go: a character key is typed at WM_CHAR, as on Windows.
            if (message == WM_KEYDOWN && t_pKey->nChar != 0)
                t_pKey->bKeyDefault = true;
            else
                RunKeyDefault(t_pKey);
            return 0;
        }
        // Non-key events: the frame's flag lets a second Default do nothing.
        if (!pFrame->bDefaultRan) {
            pFrame->bDefaultRan = true;
            RunQtDefault(pFrame->pTarget, pFrame->pEvent);
        }
        return 0;
    }
    // Otherwise the widget's own message handling answers, as for the WM_SETTEXT that CreateEx
    // sends.
    if (!m_hWnd)
        return 0;
    return WidgetDefProc(m_hWnd, message, wParam, lParam);
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }
void CWnd::PreSubclassWindow() {}
void CWnd::PostNcDestroy() {}

// The base handlers report unhandled, so OnWndMsg returns FALSE for WM_COMMAND and WM_NOTIFY and
// DefWindowProc runs.
BOOL CWnd::OnCommand(WPARAM, LPARAM) { return FALSE; }
BOOL CWnd::OnCmdMsg(UINT, int, void*, AFX_CMDHANDLERINFO*) { return FALSE; }
BOOL CWnd::OnNotify(WPARAM, LPARAM, LRESULT*) { return FALSE; }
BOOL CWnd::OnChildNotify(UINT, WPARAM, LPARAM, LRESULT*) { return FALSE; }

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    // Returns TRUE with *pResult set for every message it maps, even when the handler only called
    // Default; FALSE leaves the message to DefWindowProc.
    switch (message) {
    case WM_CREATE:
        lResult = OnCreate(reinterpret_cast<LPCREATESTRUCT>(lParam));
        break;
    case WM_DESTROY:
        OnDestroy();
        break;
    case WM_NCDESTROY:
        OnNcDestroy();
        break;
    case WM_SIZE:
        OnSize(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_SETFOCUS:
        OnSetFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        break;
    case WM_KILLFOCUS:
        OnKillFocus(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
        break;
    case WM_KEYDOWN:
        OnKeyDown(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_KEYUP:
        OnKeyUp(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_CHAR:
        OnChar(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam));
        break;
    case WM_LBUTTONDOWN:
        // Coordinates are cast to SHORT before CPoint, so positions left of or above the window
        // stay negative.
        OnLButtonDown(static_cast<UINT>(wParam), CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        break;
    case WM_LBUTTONUP:
        OnLButtonUp(static_cast<UINT>(wParam), CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        break;
    case WM_LBUTTONDBLCLK:
        OnLButtonDblClk(static_cast<UINT>(wParam), CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        break;
    case WM_RBUTTONDOWN:
        OnRButtonDown(static_cast<UINT>(wParam), CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        break;
    case WM_RBUTTONUP:
        OnRButtonUp(static_cast<UINT>(wParam), CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        break;
    case WM_MBUTTONDOWN:
        OnMButtonDown(static_cast<UINT>(wParam), CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        break;
    case WM_MOUSEMOVE:
        OnMouseMove(static_cast<UINT>(wParam), CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        break;
    case WM_MOUSEWHEEL:
        // The low word of wParam holds the MK_ flags and the high word the signed delta, matching
        // how the filter packs WM_MOUSEWHEEL.
        lResult = OnMouseWheel(LOWORD(wParam), static_cast<SHORT>(HIWORD(wParam)),
                               CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        break;
    case WM_TIMER:
        OnTimer(static_cast<UINT_PTR>(wParam));
        break;
    case WM_PAINT:
        OnPaint();
        break;
    case WM_ERASEBKGND:
        lResult = OnEraseBkgnd(reinterpret_cast<CDC*>(wParam));
        break;
    case WM_ENABLE:
        OnEnable(static_cast<BOOL>(wParam));
        break;
    case WM_CLOSE:
        OnClose();
        break;
    case WM_HSCROLL:
        OnHScroll(LOWORD(wParam), HIWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
        break;
    case WM_VSCROLL:
        OnVScroll(LOWORD(wParam), HIWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)));
        break;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSTATIC: {
        // One handler serves four messages; the kind tells it which control asked.
        UINT nKind = message == WM_CTLCOLOREDIT ? CTLCOLOR_EDIT
                   : message == WM_CTLCOLORBTN  ? CTLCOLOR_BTN
                   : message == WM_CTLCOLORDLG  ? CTLCOLOR_DLG
                                                : CTLCOLOR_STATIC;
        lResult = reinterpret_cast<LRESULT>(
            OnCtlColor(reinterpret_cast<CDC*>(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), nKind));
        break;
    }
    case WM_DRAWITEM:
        OnDrawItem(static_cast<int>(wParam), reinterpret_cast<LPDRAWITEMSTRUCT>(lParam));
        // WM_DRAWITEM always reports TRUE, handled, whatever the handler did.
        lResult = TRUE;
        break;
    case WM_GETDLGCODE:
        lResult = OnGetDlgCode();
        break;
    case WM_COMMAND:
        if (!OnCommand(wParam, lParam))
            return FALSE;
        break;
    case WM_NOTIFY:
        if (!OnNotify(wParam, lParam, &lResult))
            return FALSE;
        break;
    default:
        return FALSE;
    }
    if (pResult)
        *pResult = lResult;
    return TRUE;
}

// Each base handler runs Default, so a derived handler that calls its base gets the widget's
// ordinary behaviour.
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
// The last message a window gets; the base PostNcDestroy does nothing.
void CWnd::OnNcDestroy() { PostNcDestroy(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return reinterpret_cast<HBRUSH>(Default()); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
UINT CWnd::OnGetDlgCode() { return static_cast<UINT>(Default()); }
void CWnd::OnClose() { Default(); }

// Identity and style.

int CWnd::GetDlgCtrlID() const
{
    // 0 for a window with no hook.
    CWndHook* pHook = CWndHook::Of(m_hWnd);
    return pHook ? pHook->m_nID : 0;
}

int CWnd::SetDlgCtrlID(int nID)
{
    // Makes a hook when needed; with no window, nothing is set and 0 comes back.
    CWndHook* pHook = CWndHook::Ensure(m_hWnd);
    if (!pHook)
        return 0;
    int nOld = pHook->m_nID;
    pHook->m_nID = nID;
    return nOld;
}

DWORD CWnd::GetStyle() const
{
    CWndHook* pHook = CWndHook::Of(m_hWnd);
    if (!pHook)
        return 0;
    // The visible and disabled bits come from the widget, not the stored style. A child counts as
    // visible when shown relative to its parent, even if the parent is hidden; a top-level window
    // only when it is really visible.
    DWORD dw = pHook->m_dwStyle & ~(WS_VISIBLE | WS_DISABLED);
    if (m_hWnd->isVisibleTo(m_hWnd->parentWidget()) || (m_hWnd->isWindow() && m_hWnd->isVisible()))
        dw |= WS_VISIBLE;
    if (!m_hWnd->isEnabled())
        dw |= WS_DISABLED;
    return dw;
}

DWORD CWnd::GetExStyle() const
{
    CWndHook* pHook = CWndHook::Of(m_hWnd);
    return pHook ? pHook->m_dwExStyle : 0;
}

BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT)
{
    CWndHook* pHook = CWndHook::Ensure(m_hWnd);
    if (!pHook)
        return FALSE;
    // Starts from GetStyle, so the live visible and disabled bits join the new value. FALSE when
    // that equals the stored style, e.g. removing WS_TABSTOP from a window that lacks it.
    DWORD dwNew = (GetStyle() & ~dwRemove) | dwAdd;
    if (dwNew == pHook->m_dwStyle)
        return FALSE;
    pHook->m_dwStyle = dwNew;
    ApplyWidgetStyle(m_hWnd, dwNew);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT)
{
    CWndHook* pHook = CWndHook::Ensure(m_hWnd);
    if (!pHook)
        return FALSE;
    // The extended style is only stored; no widget change follows.
    DWORD dwNew = (pHook->m_dwExStyle & ~dwRemove) | dwAdd;
    if (dwNew == pHook->m_dwExStyle)
        return FALSE;
    pHook->m_dwExStyle = dwNew;
    return TRUE;
}

LONG CWnd::GetWindowLong(int nIndex) const
{
    switch (nIndex) {
    case GWL_STYLE: return static_cast<LONG>(GetStyle());
    case GWL_EXSTYLE: return static_cast<LONG>(GetExStyle());
    case GWL_ID: return GetDlgCtrlID();
    default: return 0;
    }
}

LONG CWnd::SetWindowLong(int nIndex, LONG dwNewLong)
{
    // Removing every bit before adding makes the new value replace the old one whole; the value
    // read before the change is returned, and unknown indexes return 0.
    LONG nOld = GetWindowLong(nIndex);
    switch (nIndex) {
    case GWL_STYLE:
        ModifyStyle(0xFFFFFFFF, static_cast<DWORD>(dwNewLong));
        break;
    case GWL_EXSTYLE:
        ModifyStyleEx(0xFFFFFFFF, static_cast<DWORD>(dwNewLong));
        break;
    case GWL_ID:
        SetDlgCtrlID(dwNewLong);
        break;
    default:
        return 0;
    }
    return nOld;
}

BOOL CWnd::IsChild(const CWnd* pWnd) const
{
    // True for any descendant widget, not only direct children; a window is not its own child.
    return m_hWnd && pWnd && pWnd->m_hWnd && pWnd->m_hWnd != m_hWnd && m_hWnd->isAncestorOf(pWnd->m_hWnd);
}

CString CWnd::GetClassName() const
{
    CWndHook* pHook = CWndHook::Of(m_hWnd);
    return pHook ? pHook->m_strClass : CString();
}

void CWnd::SetWindowText(LPCTSTR lpszString)
{
    SendMessage(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(lpszString ? lpszString : ""));
}

void CWnd::GetWindowText(CString& rString) const
{
    rString = GetWindowText();
}

CString CWnd::GetWindowText() const
{
    auto* self = const_cast<CWnd*>(this);
    // Asks for the length first, then reads into a buffer one larger for the terminator and trims
    // to what was copied, kept within 0..n. A length of 5 gives a 6-byte buffer and a 5-character
    // string.
    int n = static_cast<int>(self->SendMessage(WM_GETTEXTLENGTH));
    if (n <= 0)
        return CString();
    std::string buf(static_cast<size_t>(n) + 1, '\0');
    int nGot = static_cast<int>(self->SendMessage(WM_GETTEXT, static_cast<WPARAM>(n + 1), reinterpret_cast<LPARAM>(buf.data())));
    buf.resize(static_cast<size_t>(nGot < 0 ? 0 : (nGot > n ? n : nGot)));
    return CString(buf);
}

int CWnd::GetWindowTextLength() const
{
    return static_cast<int>(const_cast<CWnd*>(this)->SendMessage(WM_GETTEXTLENGTH));
}

// Family.

CWnd* CWnd::GetParent() const
{
    // Uses the layer parent, so Qt's containers are skipped; a top-level window has none and gets
    // null.
    return m_hWnd ? CWnd::FromHandle(LayerParentOf(m_hWnd)) : nullptr;
}

CWnd* CWnd::GetOwner() const
{
    CWndHook* pHook = CWndHook::Of(m_hWnd);
    // An explicit owner wins; one that never had an owner, or whose owner widget is gone, reports
    // its parent.
    if (pHook && pHook->m_pOwner)
        return CWnd::FromHandle(pHook->m_pOwner.data());
    return GetParent();
}

void CWnd::SetOwner(CWnd* pOwnerWnd)
{
    if (CWndHook* pHook = CWndHook::Ensure(m_hWnd))
        pHook->m_pOwner = pOwnerWnd ? pOwnerWnd->m_hWnd : nullptr;
}

CWnd* CWnd::GetTopLevelParent() const
{
    // Qt's window(), which for a top-level window is the window itself.
    return m_hWnd ? CWnd::FromHandle(m_hWnd->window()) : nullptr;
}

CWnd* CWnd::GetDlgItem(int nID) const
{
    return CWnd::FromHandle(FindDlgItem(m_hWnd, nID));
}

void CWnd::SetDlgItemText(int nID, LPCTSTR lpszString)
{
    if (CWnd* p = GetDlgItem(nID))
        p->SetWindowText(lpszString);
}

int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    // Returns the text's length, 0 when no item has the ID.
    rString.Empty();
    if (CWnd* p = GetDlgItem(nID))
        p->GetWindowText(rString);
    return rString.GetLength();
}

void CWnd::CheckDlgButton(int nIDButton, UINT nCheck)
{
    if (CWnd* p = GetDlgItem(nIDButton))
        p->SendMessage(BM_SETCHECK, nCheck);
}

UINT CWnd::IsDlgButtonChecked(int nIDButton) const
{
    CWnd* p = GetDlgItem(nIDButton);
    return p ? static_cast<UINT>(p->SendMessage(BM_GETCHECK)) : 0;
}

// The dialog's items in creation order that can take the focus.
static std::vector<QWidget*> TabItems(QWidget* pDialog)
{
    std::vector<QWidget*> items;
    if (!pDialog)
        return items;
    for (QObject* pChild : pDialog->children()) {
        auto* w = qobject_cast<QWidget*>(pChild);
        // An unhooked non-window child counts as a container: its hooked descendants whose layer
        // parent is the dialog are taken in its place, in findChildren order.
        if (w && !CWndHook::Of(w) && !w->isWindow()) {
            // A pane of the layer's own (a dialog cut to the screen scrolls its items in one) holds items too.
            for (QWidget* pInner : w->findChildren<QWidget*>()) {
                CWndHook* pInnerHook = CWndHook::Of(pInner);
                if (pInnerHook && !pInnerHook->m_bDestroyed && LayerParentOf(pInner) == pDialog)
                    items.push_back(pInner);
            }
            continue;
        }
        CWndHook* pHook = CWndHook::Of(w);
        if (!w || !pHook || pHook->m_bDestroyed)
            continue;
        items.push_back(w);
    }
    return items;
}

static bool IsTabStop(QWidget* w)
{
    CWndHook* pHook = CWndHook::Of(w);
    // A tab stop needs the stored WS_TABSTOP and must be visible and enabled at this moment.
    return pHook && (pHook->m_dwStyle & WS_TABSTOP) && w->isVisible() && w->isEnabled();
}

CWnd* CWnd::GetNextDlgTabItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    std::vector<QWidget*> items = TabItems(m_hWnd);
    if (items.empty())
        return nullptr;
    int n = static_cast<int>(items.size());
    // nStart stays -1 when pWndCtl is null or not an item; the search then starts at the first
    // item going forward, or at the last going back.
    int nStart = -1;
    for (int i = 0; i < n; ++i)
        if (pWndCtl && items[static_cast<size_t>(i)] == pWndCtl->m_hWnd)
            nStart = i;
    for (int k = 1; k <= n; ++k) {
        // With 4 items and pWndCtl at 0, going back, k=1 gives ((0-1)%4+4)%4 = 3, so the search
        // wraps to the last item. It goes round once at most, and the start itself comes last.
        int i = nStart < 0 ? (bPrevious ? n - k : k - 1) : ((nStart + (bPrevious ? -k : k)) % n + n) % n;
        if (IsTabStop(items[static_cast<size_t>(i)]))
            return CWnd::FromHandle(items[static_cast<size_t>(i)]);
    }
    return nullptr;
}

CWnd* CWnd::GetNextDlgGroupItem(CWnd* pWndCtl, BOOL bPrevious) const
{
    std::vector<QWidget*> items = TabItems(m_hWnd);
    int n = static_cast<int>(items.size());
    int nAt = -1;
    for (int i = 0; i < n; ++i)
        if (pWndCtl && items[static_cast<size_t>(i)] == pWndCtl->m_hWnd)
            nAt = i;
    // A control that isn't one of the dialog's items has no group.
    if (nAt < 0)
        return nullptr;
    // A group runs from an item with WS_GROUP up to the next one.
    auto startsGroup = [&](int i) { return (CWndHook::Of(items[static_cast<size_t>(i)])->m_dwStyle & WS_GROUP) != 0; };
    int nFirst = nAt;
    while (nFirst > 0 && !startsGroup(nFirst))
        --nFirst;
    int nLast = nAt;
    while (nLast + 1 < n && !startsGroup(nLast + 1))
        ++nLast;
    int nSize = nLast - nFirst + 1;
    for (int k = 1; k <= nSize; ++k) {
        // With a group spanning items 2..5 and pWndCtl at 3, going forward, k=1 gives 2+(2%4) = 4
        // and k=3 gives 2+(4%4) = 2. Only visibility and enabling are tested here, not WS_TABSTOP.
        int i = nFirst + (((nAt - nFirst) + (bPrevious ? -k : k)) % nSize + nSize) % nSize;
        QWidget* w = items[static_cast<size_t>(i)];
        if (w->isVisible() && w->isEnabled())
            return CWnd::FromHandle(w);
    }
    return nullptr;
}

CWnd* CWnd::GetSafeOwner(CWnd* pParent)
{
    // Order: the given parent's top-level window, then the main window, then the active window if
    // it's visible and not destroyed.
    if (pParent && pParent->m_hWnd)
        return pParent->GetTopLevelParent();
    if (g_pMainWnd && g_pMainWnd->m_hWnd)
        return g_pMainWnd;
    QWidget* pActive = QApplication::activeWindow();
    // A window that was destroyed (its widget only waits for deletion) owns
    // nothing: what it owned would go with it.
    CWndHook* pHook = pActive ? CWndHook::Of(pActive) : nullptr;
    if (!pActive || !pActive->isVisible() || (pHook && pHook->m_bDestroyed))
        return nullptr;
    return CWnd::FromHandle(pActive);
}

// State and geometry.

BOOL CWnd::EnableWindow(BOOL bEnable)
{
    if (!m_hWnd)
        return FALSE;
    // Returns whether the window was disabled before the call.
    BOOL bWasDisabled = !m_hWnd->isEnabled();
    m_hWnd->setEnabled(bEnable != FALSE);
    return bWasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_hWnd && m_hWnd->isEnabled(); }

BOOL CWnd::ShowWindow(int nCmdShow)
{
    if (!m_hWnd)
        return FALSE;
    BOOL bWasVisible = m_hWnd->isVisible();
    // Any other command, including a plain show, just shows; the return is the earlier visibility.
    switch (nCmdShow) {
    case SW_HIDE: m_hWnd->hide(); break;
    case SW_SHOWMAXIMIZED: m_hWnd->showMaximized(); break;
    case SW_MINIMIZE: m_hWnd->showMinimized(); break;
    case SW_RESTORE: m_hWnd->showNormal(); break;
    default: m_hWnd->show(); break;
    }
    return bWasVisible;
}

BOOL CWnd::IsWindowVisible() const { return m_hWnd && m_hWnd->isVisible(); }

void CWnd::MoveWindow(int x, int y, int nWidth, int nHeight, BOOL bRepaint)
{
    if (!m_hWnd)
        return;
    // Negative sizes become 0; bRepaint only schedules a repaint.
    m_hWnd->setGeometry(x, y, nWidth < 0 ? 0 : nWidth, nHeight < 0 ? 0 : nHeight);
    if (bRepaint)
        m_hWnd->update();
}

void CWnd::MoveWindow(LPCRECT lpRect, BOOL bRepaint)
{
    if (lpRect)
        MoveWindow(lpRect->left, lpRect->top, lpRect->right - lpRect->left, lpRect->bottom - lpRect->top, bRepaint);
}

BOOL CWnd::SetWindowPos(const CWnd* pWndInsertAfter, int x, int y, int cx, int cy, UINT nFlags)
{
    if (!m_hWnd)
        return FALSE;
    QRect r = m_hWnd->geometry();
    // The move and size flags keep each part of the current geometry. With both show and hide
    // flags set, the window ends up hidden.
    if (!(nFlags & SWP_NOMOVE))
        r.moveTo(x, y);
    if (!(nFlags & SWP_NOSIZE))
        r.setSize(QSize(cx < 0 ? 0 : cx, cy < 0 ? 0 : cy));
    m_hWnd->setGeometry(r);
    if (!(nFlags & SWP_NOZORDER) && pWndInsertAfter && pWndInsertAfter->m_hWnd)
        m_hWnd->stackUnder(pWndInsertAfter->m_hWnd);
    if (nFlags & SWP_SHOWWINDOW)
        m_hWnd->show();
    if (nFlags & SWP_HIDEWINDOW)
        m_hWnd->hide();
    return TRUE;
}

void CWnd::GetWindowRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    if (!m_hWnd) {
        *lpRect = RECT{0, 0, 0, 0};
        return;
    }
    // Screen coordinates with right and bottom exclusive. A top-level window includes its frame; a
    // 100x50 child at screen (10,20) gives (10,20)-(110,70).
    QRect r = m_hWnd->isWindow() ? m_hWnd->frameGeometry()
                                 : QRect(m_hWnd->mapToGlobal(QPoint(0, 0)), m_hWnd->size());
    *lpRect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// A 200x100 window whose vertical bar is 16 wide gives (0,0)-(184,100).
void CWnd::GetClientRect(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    // The window's own scroll bars are not client area.
    *lpRect = m_hWnd ? RECT{0, 0, m_hWnd->width() - WindowScrollBarExtent(m_hWnd, SB_VERT),
                            m_hWnd->height() - WindowScrollBarExtent(m_hWnd, SB_HORZ)}
                     : RECT{0, 0, 0, 0};
}

void CWnd::ScreenToClient(LPPOINT lpPoint) const
{
    if (!lpPoint || !m_hWnd)
        return;
    QPoint p = m_hWnd->mapFromGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{p.x(), p.y()};
}

void CWnd::ScreenToClient(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    // Both corners are mapped on their own, so the result has the same size as the input.
    POINT a{lpRect->left, lpRect->top};
    POINT b{lpRect->right, lpRect->bottom};
    ScreenToClient(&a);
    ScreenToClient(&b);
    *lpRect = RECT{a.x, a.y, b.x, b.y};
}

void CWnd::ClientToScreen(LPPOINT lpPoint) const
{
    if (!lpPoint || !m_hWnd)
        return;
    QPoint p = m_hWnd->mapToGlobal(QPoint(lpPoint->x, lpPoint->y));
    *lpPoint = POINT{p.x(), p.y()};
}

void CWnd::ClientToScreen(LPRECT lpRect) const
{
    if (!lpRect)
        return;
    POINT a{lpRect->left, lpRect->top};
    POINT b{lpRect->right, lpRect->bottom};
    ClientToScreen(&a);
    ClientToScreen(&b);
    *lpRect = RECT{a.x, a.y, b.x, b.y};
}

static QWidget* PaintTarget(QWidget* w)
{
    // A scroll area draws its content in the viewport, so that is what gets repainted.
    if (auto* pArea = qobject_cast<QAbstractScrollArea*>(w))
        return pArea->viewport();
    return w;
}

void CWnd::Invalidate(BOOL)
{
    if (m_hWnd) {
        // Both the widget and its paint target are scheduled; the erase flag is ignored.
        m_hWnd->update();
        PaintTarget(m_hWnd)->update();
    }
}

void CWnd::UpdateWindow()
{
    // Repaints at once, only when the widget is visible and updates are on.
    if (m_hWnd && m_hWnd->isVisible() && m_hWnd->updatesEnabled())
        m_hWnd->repaint();
}

void CWnd::RedrawWindow()
{
    Invalidate();
    UpdateWindow();
}

void CWnd::SetRedraw(BOOL bRedraw) { SendMessage(WM_SETREDRAW, bRedraw); }

CWnd* CWnd::SetFocus()
{
    // Returns the earlier focus window, found before the focus moves.
    CWnd* pOld = GetFocus();
    if (m_hWnd)
        m_hWnd->setFocus(Qt::OtherFocusReason);
    return pOld;
}

CWnd* CWnd::GetFocus()
{
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return nullptr;
    // The focused Qt widget is mapped to its nearest hooked ancestor, so focus inside a compound
    // control reports the control.
    QWidget* pLayer = LayerWidgetOf(w);
    return CWnd::FromHandle(pLayer ? pLayer : w);
}

CWnd* CWnd::SetCapture()
{
    CWnd* pOld = GetCapture();
    // Qt's mouse grab sends all mouse events to this widget until ReleaseCapture.
    if (m_hWnd)
        m_hWnd->grabMouse();
    return pOld;
}

CWnd* CWnd::GetCapture()
{
    QWidget* w = QWidget::mouseGrabber();
    return w ? CWnd::FromHandle(w) : nullptr;
}

BOOL CWnd::ReleaseCapture()
{
    if (QWidget* w = QWidget::mouseGrabber())
        w->releaseMouse();
    return TRUE;
}

CWnd* CWnd::GetActiveWindow()
{
    QWidget* w = QApplication::activeWindow();
    return w ? CWnd::FromHandle(w) : nullptr;
}

CDC* CWnd::GetDC()
{
    if (!m_hWnd)
        return nullptr;
    // The caller owns the returned DC and gives it back through ReleaseDC, which deletes it; the
    // window's font is selected in first.
    auto* pDC = new CClientDC(this);
    if (CFont* pFont = GetFont())
        pDC->SelectObject(pFont);
    return pDC;
}

int CWnd::ReleaseDC(CDC* pDC)
{
    delete pDC;
    return pDC ? 1 : 0;
}

void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(pFont), bRedraw);
}

CFont* CWnd::GetFont() const
{
    return reinterpret_cast<CFont*>(const_cast<CWnd*>(this)->SendMessage(WM_GETFONT));
}

UINT_PTR CWnd::SetTimer(UINT_PTR nIDEvent, UINT nElapse, TIMERPROC lpfnTimer)
{
    // Timers tick on the user-interface thread and are set there.
    if (!OnUiThread())
        return 0;
    CWndHook* pHook = CWndHook::Ensure(m_hWnd);
    if (!pHook || pHook->m_bDestroyed)
        return 0;
    // Reusing an ID keeps its QTimer and only swaps the callback, starting it again with the new
    // interval.
    QTimer*& pTimer = pHook->m_timers[nIDEvent];
    if (!pTimer)
        pTimer = new QTimer;
    else
        QObject::disconnect(pTimer, &QTimer::timeout, pHook, nullptr);
    QPointer<QWidget> pWidget = m_hWnd;
    // The connection lives in the hook's context and ends when the hook is deleted; the QPointer
    // skips ticks that come after the widget is gone.
    QObject::connect(pTimer, &QTimer::timeout, pHook, [pWidget, nIDEvent, lpfnTimer] {
        if (!pWidget)
            return;
        // A callback is called directly with the tick count; otherwise WM_TIMER goes to the window
        // through SendMessage.
        if (lpfnTimer != nullptr)
            GuardedCall("timer procedure", [&] { lpfnTimer(pWidget.data(), WM_TIMER, nIDEvent, GetTickCount()); });
        else
            GuardedCall("WM_TIMER", [&] { ::SendMessage(pWidget.data(), WM_TIMER, nIDEvent, 0); });
    });
    // An interval of 0 becomes 1 ms.
    pTimer->start(static_cast<int>(nElapse == 0 ? 1 : nElapse));
    return nIDEvent;
}

BOOL CWnd::KillTimer(UINT_PTR nIDEvent)
{
    CWndHook* pHook = CWndHook::Of(m_hWnd);
    if (!pHook)
        return FALSE;
    auto it = pHook->m_timers.find(nIDEvent);
    // FALSE for an ID not set on this window; deleteLater is used because this timer may be the
    // one ticking now.
    if (it == pHook->m_timers.end())
        return FALSE;
    it->second->stop();
    it->second->deleteLater();
    pHook->m_timers.erase(it);
    return TRUE;
}
