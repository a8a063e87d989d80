#include "MainWindow.h"

#include <QEvent>
#include <QTimer>

CMainWindow::CMainWindow()
{
    setCentralWidget(new QWidget(this));
    centralWidget()->installEventFilter(this);
    resize(1024, 768);
}

void CMainWindow::CallWhenPainted(std::function<void()> pfn)
{
    m_pfnPainted = std::move(pfn);
    centralWidget()->update();
}

bool CMainWindow::eventFilter(QObject* pObject, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::Paint && m_pfnPainted) {
        // After the paint has finished, not inside it.
        QTimer::singleShot(0, this, [this] {
            if (auto pfn = std::move(m_pfnPainted)) {
                m_pfnPainted = nullptr;
                pfn();
            }
        });
    }
    return QMainWindow::eventFilter(pObject, pEvent);
}
