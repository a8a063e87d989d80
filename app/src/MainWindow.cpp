/*
 * Runs a callback once, shortly after a widget's first paint: an event filter parented to the
 * widget waits for a Paint event, then hands the callback to a 50 ms timer whose context is the
 * widget.
 */
#include "MainWindow.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace {
class CPaintWatcher : public QObject
{
public:
    CPaintWatcher(QWidget* pWindow, std::function<void()> pfn) : QObject(pWindow), m_pfn(std::move(pfn)) {}

protected:
    bool eventFilter(QObject* pObject, QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::Paint && m_pfn) {
            // After the paint has finished, not inside it.
            auto pfn = std::move(m_pfn);
            // Cleared so that later paints schedule nothing.
            m_pfn = nullptr;
            QTimer::singleShot(50, parent(), [pfn] { pfn(); });
        }
        return QObject::eventFilter(pObject, pEvent);
    }

private:
    std::function<void()> m_pfn;
};
} // namespace

void CallWhenPainted(QWidget* pWindow, std::function<void()> pfn)
{
    if (!pWindow)
        return;
    auto* pWatcher = new CPaintWatcher(pWindow, std::move(pfn));
    pWindow->installEventFilter(pWatcher);
    pWindow->update();
}
