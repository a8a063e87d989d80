#include "platform/ui/TypeAhead.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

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

// How long the keys wait for a window to take the activation, in passes of 10 ms.
constexpr int TYPE_AHEAD_PASSES = 300;

class CKeyKeeper : public QObject
{
public:
    explicit CKeyKeeper(QWidget* pBusy) : m_pBusy(pBusy) {}

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        const QEvent::Type type = pEvent->type();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
            return false;
        auto* w = qobject_cast<QWidget*>(pWatched);
        if (!m_pBusy || !w || w->window() != m_pBusy)
            return false;
        if (type == QEvent::KeyPress) {
            // Escape is the busy window's own (it refuses it): it must not close what comes after.
            auto* k = static_cast<QKeyEvent*>(pEvent);
            if (k->key() != 0 && k->key() != Qt::Key_unknown && k->key() != Qt::Key_Escape)
                m_keys.push_back({k->key(), k->modifiers(), k->text()});
        }
        return true;
    }

    QPointer<QWidget> m_pBusy;
    std::vector<ST_KEY> m_keys;
};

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

void SendKey(QWidget* w, const ST_KEY& key)
{
    QPointer<QWidget> p = w;
    static ulong s_nStamp = 0;
    if (qt_sendShortcutOverrideEvent(w, ++s_nStamp, key.nKey, key.mods, key.strText, false, 1))
        return;
    QKeyEvent press(QEvent::KeyPress, key.nKey, key.mods, key.strText);
    QApplication::sendEvent(w, &press);
    QWidget* r = p ? p.data() : KeyboardHolder();
    if (!r)
        return;
    QKeyEvent release(QEvent::KeyRelease, key.nKey, key.mods, key.strText);
    QApplication::sendEvent(r, &release);
}

// The busy window's hiding hands the activation on after a pass of the event loop: the keys follow it.
void DeliverWhenActive(std::shared_ptr<std::vector<ST_KEY>> pKeys, int nPass)
{
    QTimer::singleShot(nPass == 0 ? 0 : 10, qApp, [pKeys, nPass] {
        QWidget* w = KeyboardHolder();
        if (!w) {
            if (nPass < TYPE_AHEAD_PASSES)
                DeliverWhenActive(pKeys, nPass + 1);
            return;
        }
        for (const ST_KEY& key : *pKeys) {
            if (QWidget* holder = KeyboardHolder())
                SendKey(holder, key);
        }
    });
}

} // namespace

struct CTypeAhead::ST_KEPT
{
    std::unique_ptr<CKeyKeeper> pKeeper;
};

CTypeAhead::CTypeAhead(QWidget* pBusy) : m_pKept(std::make_unique<ST_KEPT>())
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr || pBusy == nullptr)
        return;
    m_pKept->pKeeper = std::make_unique<CKeyKeeper>(pBusy->window());
    qApp->installEventFilter(m_pKept->pKeeper.get());
}

CTypeAhead::~CTypeAhead()
{
    if (!m_pKept->pKeeper)
        return;
    qApp->removeEventFilter(m_pKept->pKeeper.get());
    if (m_pKept->pKeeper->m_keys.empty())
        return;
    DeliverWhenActive(std::make_shared<std::vector<ST_KEY>>(std::move(m_pKept->pKeeper->m_keys)), 0);
}
