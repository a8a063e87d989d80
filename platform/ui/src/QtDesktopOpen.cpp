/*
 * Installs a desktop-open handler that turns a target string into a URL and opens it with the
 * desktop's default application. The call always runs on the application's thread: a caller on
 * another thread blocks until that thread has made it. A target the handler cannot turn into a
 * valid URL, or a missing application object, gives FALSE without opening anything.
 */
#include "platform/ui/QtDesktopOpen.h"

#include "WndHook.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QThread>
#include <QUrl>

namespace {
QUrl TargetUrl(const CString& strTarget)
{
    QString target = ToQString(strTarget);
    if (target.startsWith('/')) {
        // A local path may carry the help topic's anchor.
        int nHash = target.indexOf('#');
        QUrl url = QUrl::fromLocalFile(nHash < 0 ? target : target.left(nHash));
        if (nHash >= 0)
            url.setFragment(target.mid(nHash + 1));
        return url;
    }
    QUrl url(target, QUrl::StrictMode);
    static const QStringList kSchemes = {"file", "http", "https", "mailto"};
    return kSchemes.contains(url.scheme().toLower()) ? url : QUrl();
}
}

void InstallQtDesktopOpenHandler()
{
    SetDesktopOpenHandler([](const CString& strTarget) -> BOOL {
        QUrl url = TargetUrl(strTarget);
        if (!url.isValid() || url.isEmpty())
            return FALSE;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return FALSE;
        bool bOk = false;
        // Checked first because a blocking queued call made from the application's own thread
        // would wait on itself. On another thread, capturing bOk and url by reference works
        // because the caller waits for the call to finish.
        if (QThread::currentThread() == app->thread())
            bOk = QDesktopServices::openUrl(url);
        else
            QMetaObject::invokeMethod(
                app, [&] { GuardedCall("desktop open", [&] { bOk = QDesktopServices::openUrl(url); }); },
                Qt::BlockingQueuedConnection);
        return bOk ? TRUE : FALSE;
    });
}
