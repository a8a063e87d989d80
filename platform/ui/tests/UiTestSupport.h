// One QApplication for the widget tests, on the offscreen platform.
#pragma once

#include <QApplication>
#include <QTest>

#include <cstdlib>

inline QApplication* EnsureApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "platform_ui_tests";
    static char* argv[] = {name, nullptr};
    return new QApplication(argc, argv);
}
