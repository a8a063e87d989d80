// One QApplication for the widget tests, on the offscreen platform, and a dialog that records its commands.
#pragma once

#include "platform/ui/Dialog.h"

#include <QApplication>
#include <QTest>

#include <cstdlib>
#include <vector>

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

// The ids of the commands the dialog received, in their order.
class CCommandDialog : public CDialog
{
public:
    using CDialog::CDialog;
    std::vector<UINT> m_commands;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_commands.push_back(LOWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
};
