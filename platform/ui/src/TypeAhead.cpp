#include "platform/ui/TypeAhead.h"

#include "UserInput.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <vector>

// Qt's own entry for a key's shortcuts (what the window system's key goes through first).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

const QEvent*& PlayedEvent()
{
    static const QEvent* s_pEvent = nullptr;
    return s_pEvent;
}

bool IsUserInput(const QEvent* pEvent)
{
    return pEvent->spontaneous() || pEvent == PlayedEvent();
}

namespace {

// One input kept: a key for whatever has the keyboard at its turn, or one mouse event (a press, a move
// with the button held, a release, a double click, the context menu request after a right click) for the
// widget it was aimed at.
struct ST_INPUT
{
    QEvent::Type type = QEvent::KeyPress;
    int nKey = 0;
    Qt::KeyboardModifiers mods;
    QString strText;
    QPointer<QWidget> pTarget;
    QPointF local;
    QPointF global;
    Qt::MouseButton button = Qt::NoButton;
    Qt::MouseButtons buttons;
    bool IsKey() const { return type == QEvent::KeyPress; }
    // A move or a release, which the window system gives to the widget that has taken the mouse.
    bool FollowsPress() const { return type == QEvent::MouseMove || type == QEvent::MouseButtonRelease; }
};

// How long the input waits for a window to take it, in passes of 10 ms.
constexpr int TYPE_AHEAD_PASSES = 300;
// The time stamps of the keys handed on, apart from those of the window system and of a script.
constexpr ulong OWN_STAMP_BASE = 0x7A000000UL;

QWidget* KeyboardHolder()
{
    if (QWidget* p = QApplication::activePopupWidget())
        return p;
    QWidget* win = QApplication::activeModalWidget();
    // A modal window just shown takes the keyboard once the window system has activated it.
    if (win && win->isVisible() && win != QApplication::activeWindow())
        return nullptr;
    if (!win || !win->isVisible())
        win = QApplication::activeWindow();
    if (!win || !win->isVisible() || !win->isEnabled())
        return nullptr;
    if (QWidget* f = QApplication::focusWidget(); f && f->window() == win)
        return f;
    return win->focusWidget() ? win->focusWidget() : win;
}

bool IsMouse(QEvent::Type type)
{
    return type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
           type == QEvent::MouseButtonDblClick || type == QEvent::ContextMenu;
}

// The input typed and clicked at the busy windows and at the windows they grey, one queue for the
// process: an input handed on may start another load (its busy window keeps what comes next) or open a
// modal window (what comes next goes into it), and the input keeps the order it was given in throughout.
class CInputQueue : public QObject
{
public:
    static CInputQueue& Get()
    {
        if (!Instance())
            Instance() = new CInputQueue(qApp);
        return *Instance();
    }

    static QPointer<CInputQueue>& Instance()
    {
        static QPointer<CInputQueue> s_pQueue;
        return s_pQueue;
    }

    bool Keeping() const { return !m_busy.empty() || !m_input.empty() || Handling(); }

    void Begin(QWidget* pBusy)
    {
        m_busy.emplace_back(pBusy);
        Install();
    }

    void End(QWidget* pBusy)
    {
        auto it = std::find_if(m_busy.begin(), m_busy.end(), [pBusy](const QPointer<QWidget>& p) {
            return p.data() == pBusy;
        });
        if (it == m_busy.end())
            it = std::find_if(m_busy.begin(), m_busy.end(), [](const QPointer<QWidget>& p) { return p.isNull(); });
        if (it != m_busy.end())
            m_busy.erase(it);
        if (!m_busy.empty())
            return;
        m_nIdlePasses = 0;
        // Until a window has the keyboard again, a key aimed at the window that went is kept.
        m_bHandOver = true;
        Schedule(0);
    }

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        const QEvent::Type type = pEvent->type();
        const bool bKey = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
        if (!bKey && !IsMouse(type) && type != QEvent::MouseMove)
            return false;
        auto* w = qobject_cast<QWidget*>(pWatched);
        if (!w)
            return false;
        if ((type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) && IsUserInput(pEvent) &&
            InKeptGesture()) {
            // The moves and the release of a press that was kept are kept after it, wherever they are
            // aimed: a drag comes whole (its press and release alone would come as a click).
            Keep(w, pEvent);
            if (m_busy.empty())
                Schedule(0);
            return true;
        }
        if (type == QEvent::MouseMove)
            return false;
        if (!m_busy.empty()) {
            // A click at the busy window is its own; what else is aimed at it or at a window it greys
            // (neither can take it) is kept for after it.
            const bool bAtBusy = IsBusy(w->window());
            if (!bAtBusy && w->isEnabled())
                return false;
            if (bKey) {
                // Escape is the busy window's own (it refuses it): it must not close what comes after.
                auto* k = static_cast<QKeyEvent*>(pEvent);
                if (type == QEvent::KeyPress && IsKey(k) && k->key() != Qt::Key_Escape)
                    Keep(k);
                return true;
            }
            if (bAtBusy || !IsUserInput(pEvent))
                return false;
            Keep(w, pEvent);
            return true;
        }
        // Input given while kept input waits for its turn, or while the input handed on before it is
        // still being handled, comes after it; so does a key aimed at a window that has gone.
        const bool bGone = bKey && !w->window()->isVisible();
        if (!Holding() && !bGone)
            return false;
        if (type == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(pEvent);
            if (std::find(m_ownStamps.begin(), m_ownStamps.end(), k->timestamp()) != m_ownStamps.end())
                return false;
            // No shortcut takes it now: it comes as a key press, and is kept.
            k->accept();
            return true;
        }
        if (!IsUserInput(pEvent))
            return false;
        if (bKey) {
            auto* k = static_cast<QKeyEvent*>(pEvent);
            if (type == QEvent::KeyPress && IsKey(k))
                Keep(k);
        } else {
            Keep(w, pEvent);
        }
        Schedule(0);
        return true;
    }

private:
    struct ST_SENDING
    {
        QPointer<QWidget> pModal;
        QPointer<QWidget> pPopup;
    };

    explicit CInputQueue(QObject* pParent) : QObject(pParent) {}

    static bool IsKey(const QKeyEvent* k) { return k->key() != 0 && k->key() != Qt::Key_unknown; }

    bool IsBusy(const QWidget* pWindow) const
    {
        return pWindow && std::any_of(m_busy.begin(), m_busy.end(), [pWindow](const QPointer<QWidget>& p) {
                   return p.data() == pWindow;
               });
    }

    void Keep(const QKeyEvent* k)
    {
        ST_INPUT in;
        in.nKey = k->key();
        in.mods = k->modifiers();
        in.strText = k->text();
        m_input.push_back(in);
    }

    // A press kept, its button still held: what the hand does with it until the release belongs to it.
    bool InKeptGesture() const
    {
        return m_bGesture && (!m_busy.empty() || !m_input.empty() || Handling());
    }

    void Keep(QWidget* w, const QEvent* pEvent)
    {
        ST_INPUT in;
        in.type = pEvent->type();
        in.pTarget = w;
        if (in.type == QEvent::ContextMenu) {
            const auto* c = static_cast<const QContextMenuEvent*>(pEvent);
            in.local = c->pos();
            in.global = c->globalPos();
            in.mods = c->modifiers();
        } else {
            const auto* m = static_cast<const QMouseEvent*>(pEvent);
            in.local = m->position();
            in.global = m->globalPosition();
            in.button = m->button();
            in.buttons = m->buttons();
            in.mods = m->modifiers();
            if (in.type == QEvent::MouseButtonPress || in.type == QEvent::MouseButtonDblClick)
                m_bGesture = true;
            else if (m->buttons() == Qt::NoButton)
                m_bGesture = false;
        }
        m_input.push_back(in);
    }

    // The input handed on last is still being handled and opened no window of its own yet.
    bool Handling() const
    {
        return !m_sending.empty() && QApplication::activeModalWidget() == m_sending.back().pModal &&
               QApplication::activePopupWidget() == m_sending.back().pPopup;
    }

    // A click kept for a window that a modal window of another's blocks: what the user gives that
    // window goes to it.
    bool HeadBlocked() const
    {
        if (m_input.empty() || m_input.front().IsKey() || !m_sending.empty())
            return false;
        QWidget* pModal = QApplication::activeModalWidget();
        const QWidget* t = m_input.front().pTarget.data();
        return pModal && t && t->window() != pModal;
    }

    bool Holding() const { return Handling() || (!m_input.empty() && !HeadBlocked()); }

    void Install()
    {
        if (m_bInstalled)
            return;
        qApp->installEventFilter(this);
        m_bInstalled = true;
    }

    // Nothing kept, nothing waiting: the filter goes until the next busy window.
    void Settle()
    {
        if (!m_bInstalled || !m_busy.empty() || !m_input.empty() || !m_sending.empty() || m_bHandOver)
            return;
        qApp->removeEventFilter(this);
        m_bInstalled = false;
        // A button still held after its press was handed on: the rest of the hand's gesture comes as it is.
        m_bGesture = false;
    }

    void Schedule(int nMs)
    {
        if (m_bScheduled)
            return;
        m_bScheduled = true;
        QTimer::singleShot(nMs, this, [this] { Pump(); });
    }

    // Hands on the next input once its turn has come.
    void Pump()
    {
        m_bScheduled = false;
        // A busy window shown by an input handed on keeps the rest; its end goes on.
        if (!m_busy.empty())
            return;
        QWidget* w = KeyboardHolder();
        if (w)
            m_bHandOver = false;
        if (m_input.empty()) {
            if (m_bHandOver && ++m_nIdlePasses <= TYPE_AHEAD_PASSES) {
                Schedule(10);
                return;
            }
            m_bHandOver = false;
            m_nIdlePasses = 0;
            Settle();
            return;
        }
        // The input before is still being handled: the next one's turn comes when it is done, or as soon
        // as it opened a window of its own (a modal sheet, a menu), which takes it then.
        if (Handling()) {
            Schedule(10);
            return;
        }
        const ST_INPUT in = m_input.front();
        if (!in.IsKey()) {
            QWidget* t = Receiver(in);
            if (!t && in.FollowsPress()) {
                m_input.pop_front();
                Schedule(0);
                return;
            }
            if (!t) {
                // What it was aimed at is gone: so are the keys after it, meant for what it would have chosen.
                DropClick();
                Schedule(0);
                return;
            }
            if (t->isVisible() && t->isEnabled() && !IsBusy(t->window()) && !HeadBlocked()) {
                m_nIdlePasses = 0;
                m_input.pop_front();
                Schedule(0);
                Send(in, t);
                return;
            }
            w = nullptr;
        }
        if (!w) {
            // The hiding hands the activation on after a pass of the event loop; when no window takes
            // the input in time (the user went to another program), it reaches nothing. A window a
            // modal question blocks waits for its answer.
            if (!HeadBlocked() && ++m_nIdlePasses > TYPE_AHEAD_PASSES) {
                m_input.clear();
                m_nIdlePasses = 0;
                Settle();
                return;
            }
            Schedule(10);
            return;
        }
        m_nIdlePasses = 0;
        m_input.pop_front();
        Schedule(0);
        SendKey(w, in);
    }

    void DropClick()
    {
        m_input.pop_front();
        while (!m_input.empty() && m_input.front().type != QEvent::MouseButtonPress &&
               m_input.front().type != QEvent::MouseButtonDblClick)
            m_input.pop_front();
    }

    // Where the window system gives the input now: a move or a release to the widget that has taken the
    // mouse (as a drag's source does once it starts), else where it was aimed.
    static QWidget* Receiver(const ST_INPUT& in)
    {
        if (in.FollowsPress())
            if (QWidget* g = QWidget::mouseGrabber())
                return g;
        return in.pTarget.data();
    }

    void Send(const ST_INPUT& in, QWidget* pTarget)
    {
        QPointer<CInputQueue> self = this;
        m_sending.push_back({QApplication::activeModalWidget(), QApplication::activePopupWidget()});
        QPointer<QWidget> t = pTarget;
        // As the window system gives it: the pointer where it was; for a click, the window active and the
        // focus to the nearest widget that takes it by a click.
        if (QCursor::pos() != in.global.toPoint())
            QCursor::setPos(in.global.toPoint());
        if (in.type == QEvent::MouseButtonPress || in.type == QEvent::MouseButtonDblClick) {
            if (t) {
                if (QWidget* win = t->window(); win->windowType() != Qt::Popup && !win->isActiveWindow())
                    win->activateWindow();
                FocusByClick(t);
            }
        }
        if (t) {
            if (in.type == QEvent::ContextMenu) {
                QContextMenuEvent ce(QContextMenuEvent::Mouse, in.local.toPoint(), in.global.toPoint(), in.mods);
                QApplication::sendEvent(t, &ce);
            } else {
                const QPointF at = t == in.pTarget ? in.local : QPointF(t->mapFromGlobal(in.global.toPoint()));
                QMouseEvent me(in.type, at, t->window()->mapFromGlobal(in.global), in.global, in.button,
                               in.buttons, in.mods);
                QApplication::sendEvent(t, &me);
            }
        }
        if (!self)
            return;
        m_sending.pop_back();
        Settle();
    }

    void SendKey(QWidget* w, const ST_INPUT& key)
    {
        QPointer<CInputQueue> self = this;
        m_sending.push_back({QApplication::activeModalWidget(), QApplication::activePopupWidget()});
        const ulong nStamp = OWN_STAMP_BASE + ++m_nStamp;
        m_ownStamps.push_back(nStamp);
        QPointer<QWidget> p = w;
        const bool bShortcut = qt_sendShortcutOverrideEvent(w, nStamp, key.nKey, key.mods, key.strText, false, 1);
        if (self)
            m_ownStamps.erase(std::find(m_ownStamps.begin(), m_ownStamps.end(), nStamp));
        if (!bShortcut && p) {
            QKeyEvent press(QEvent::KeyPress, key.nKey, key.mods, key.strText);
            QApplication::sendEvent(w, &press);
            if (QWidget* r = p ? p.data() : KeyboardHolder()) {
                QKeyEvent release(QEvent::KeyRelease, key.nKey, key.mods, key.strText);
                QApplication::sendEvent(r, &release);
            }
        }
        if (!self)
            return;
        m_sending.pop_back();
        Settle();
    }

    std::vector<QPointer<QWidget>> m_busy;
    std::deque<ST_INPUT> m_input;
    std::vector<ST_SENDING> m_sending;
    std::vector<ulong> m_ownStamps;
    ulong m_nStamp = 0;
    int m_nIdlePasses = 0;
    bool m_bHandOver = false;
    bool m_bScheduled = false;
    bool m_bInstalled = false;
    bool m_bGesture = false; // a kept press's button is still held
};

} // namespace

void FocusByClick(QWidget* pTarget)
{
    for (QWidget* f = pTarget; f; f = f->parentWidget()) {
        if (f->isEnabled() && (f->focusPolicy() & Qt::ClickFocus) == Qt::ClickFocus) {
            if (QApplication::focusWidget() != f)
                f->setFocus(Qt::MouseFocusReason);
            return;
        }
        if (f->isWindow())
            return;
    }
}

bool IsInputKept()
{
    const QPointer<CInputQueue>& p = CInputQueue::Instance();
    return p && p->Keeping();
}

struct CTypeAhead::ST_KEPT
{
    QPointer<QWidget> pBusy;
    bool bKeeping = false;
};

CTypeAhead::CTypeAhead(QWidget* pBusy) : m_pKept(std::make_unique<ST_KEPT>())
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || pBusy == nullptr)
        return;
    m_pKept->pBusy = pBusy->window();
    m_pKept->bKeeping = true;
    CInputQueue::Get().Begin(pBusy->window());
}

CTypeAhead::~CTypeAhead()
{
    if (!m_pKept->bKeeping || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    CInputQueue::Get().End(m_pKept->pBusy.data());
}
