#include "platform/ui/TypeAhead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <vector>

// Qt's own entry for a key's shortcuts (what the window system's key goes through first).
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace {

struct ST_KEY
{
    int nKey;
    Qt::KeyboardModifiers mods;
    QString strText;
};

// How long the keys wait for a window to take the keyboard, in passes of 10 ms.
constexpr int TYPE_AHEAD_PASSES = 300;
// The time stamps of the keys handed on, apart from those of the window system and of a script.
constexpr ulong OWN_STAMP_BASE = 0x7A000000UL;

QWidget* KeyboardHolder()
{
    if (QWidget* p = QApplication::activePopupWidget())
        return p;
    QWidget* win = QApplication::activeModalWidget();
    if (!win || !win->isVisible())
        win = QApplication::activeWindow();
    if (!win || !win->isVisible() || !win->isEnabled())
        return nullptr;
    if (QWidget* f = QApplication::focusWidget(); f && f->window() == win)
        return f;
    return win->focusWidget() ? win->focusWidget() : win;
}

// The keys typed at the busy windows, one queue for the process: a key handed on may start another load
// (its busy window keeps what comes next) or open a modal window (what comes next goes into it), and the
// keys keep the order they were typed in throughout.
class CInputQueue : public QObject
{
public:
    static CInputQueue& Get()
    {
        static QPointer<CInputQueue> s_pQueue;
        if (!s_pQueue)
            s_pQueue = new CInputQueue(qApp);
        return *s_pQueue;
    }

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
        // The click that was dropped and the keys after it went together; what comes now is new input.
        m_bDropping = false;
        m_nIdlePasses = 0;
        if (m_keys.empty())
            Settle();
        else
            Schedule(0);
    }

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        const QEvent::Type type = pEvent->type();
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) {
            // A click at a window greyed by the busy window is lost: the keys typed after it, meant for
            // what it would have chosen, are lost with it.
            auto* w = qobject_cast<QWidget*>(pWatched);
            if (!m_busy.empty() && pEvent->spontaneous() && w && !IsBusy(w->window()) && !w->isEnabled())
                m_bDropping = true;
            return false;
        }
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto* w = qobject_cast<QWidget*>(pWatched);
        if (!w)
            return false;
        auto* k = static_cast<QKeyEvent*>(pEvent);
        if (IsBusy(w->window())) {
            // Escape is the busy window's own (it refuses it): it must not close what comes after.
            if (type == QEvent::KeyPress && !m_bDropping && IsKey(k) && k->key() != Qt::Key_Escape)
                m_keys.push_back({k->key(), k->modifiers(), k->text()});
            return true;
        }
        // Keys typed while the kept ones wait for their turn come after them.
        if (!m_busy.empty() || m_keys.empty())
            return false;
        if (type == QEvent::ShortcutOverride) {
            if (std::find(m_ownStamps.begin(), m_ownStamps.end(), k->timestamp()) != m_ownStamps.end())
                return false;
            // No shortcut takes it now: it comes as a key press, and is kept.
            k->accept();
            return true;
        }
        if (!pEvent->spontaneous())
            return false;
        if (type == QEvent::KeyPress && IsKey(k))
            m_keys.push_back({k->key(), k->modifiers(), k->text()});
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
        if (!m_bInstalled || !m_busy.empty() || !m_keys.empty() || !m_sending.empty())
            return;
        qApp->removeEventFilter(this);
        m_bInstalled = false;
    }

    void Schedule(int nMs)
    {
        if (m_bScheduled)
            return;
        m_bScheduled = true;
        QTimer::singleShot(nMs, this, [this] { Pump(); });
    }

    // Hands on the next key once its turn has come.
    void Pump()
    {
        m_bScheduled = false;
        // A busy window shown by a key handed on keeps the rest; its end goes on.
        if (!m_busy.empty())
            return;
        if (m_keys.empty()) {
            Settle();
            return;
        }
        // The key before is still being handled: the next one's turn comes when it is done, or as soon as
        // it opened a window of its own (a modal sheet, a menu), which has the keyboard then.
        if (!m_sending.empty() && QApplication::activeModalWidget() == m_sending.back().pModal &&
            QApplication::activePopupWidget() == m_sending.back().pPopup) {
            Schedule(10);
            return;
        }
        QWidget* w = KeyboardHolder();
        if (!w) {
            // The hiding hands the activation on after a pass of the event loop; when no window takes
            // the keyboard in time (the user went to another program), the keys reach nothing.
            if (++m_nIdlePasses > TYPE_AHEAD_PASSES) {
                m_keys.clear();
                m_nIdlePasses = 0;
                Settle();
                return;
            }
            Schedule(10);
            return;
        }
        m_nIdlePasses = 0;
        const ST_KEY key = m_keys.front();
        m_keys.pop_front();
        Schedule(0);
        Send(w, key);
    }

    void Send(QWidget* w, const ST_KEY& key)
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
    std::deque<ST_KEY> m_keys;
    std::vector<ST_SENDING> m_sending;
    std::vector<ulong> m_ownStamps;
    ulong m_nStamp = 0;
    int m_nIdlePasses = 0;
    bool m_bDropping = false;
    bool m_bScheduled = false;
    bool m_bInstalled = false;
};

} // namespace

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
