// What the window tests share: screenshots in the build's gallery folder, for people to look at, the
// events processed for a while, and a function run on the next modal window.
#pragma once

#include "platform/ui/Wnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <filesystem>
#include <functional>

inline std::filesystem::path ShotFolder()
{
    const char* psz = TARVIC_BINARY_DIR;
    std::filesystem::path p = psz ? std::filesystem::path(psz) : std::filesystem::current_path();
    p /= "gallery";
    std::filesystem::create_directories(p);
    return p;
}

inline void Shot(QWidget* w, const char* pszName)
{
    if (!w)
        return;
    QApplication::processEvents();
    w->grab().save(QString::fromStdString((ShotFolder() / pszName).string()));
}

inline void Shot(CWnd* pWnd, const char* pszName)
{
    if (pWnd)
        Shot(pWnd->GetSafeHwnd(), pszName);
}

// Processes the events that come for at least nMs (once when 0).
inline void Pump(int nMs = 0)
{
    QElapsedTimer t;
    t.start();
    do
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    while (t.elapsed() < nMs);
}

// Runs fn on the next modal window of class T once it shows (inside its modal loop).
template <class T>
void OnModal(std::function<void(T&)> fn)
{
    auto* pTimer = new QTimer;
    pTimer->setInterval(5);
    QObject::connect(pTimer, &QTimer::timeout, [pTimer, fn] {
        QWidget* w = QApplication::activeModalWidget();
        T* p = w && w->isVisible() ? dynamic_cast<T*>(CWnd::FromHandlePermanent(w)) : nullptr;
        if (!p) return;
        pTimer->stop();
        pTimer->deleteLater();
        fn(*p);
    });
    pTimer->start();
}
