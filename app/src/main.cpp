// Tarvic: the program. Without a display and with TARVIC_SCREENSHOT set, it
// saves its main window as a PNG in the state folder, prints the file's path
// and ends normally.
#include "ConsoleApp.h"
#include "EndSignals.h"
#include "MainFrame.h"
#include "MainWindow.h"
#include "Screenshot.h"

#include "platform/ui/QtDesktopOpen.h"
#include "platform/ui/QtMessageBox.h"
#include "platform/ui/ScriptPlayer.h"
#include "selvane/Selvane.h"

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

// The offscreen platform cannot pass size hints on and says so for every
// docked window; that is no message of ours.
void QtMessages(QtMsgType type, const QMessageLogContext& context, const QString& msg)
{
    if (msg.contains(QLatin1String("does not support propagateSizeHints")))
        return;
    qt_message_output(type, context, msg);
}

bool ScreenshotMode()
{
    const char* psz = std::getenv("TARVIC_SCREENSHOT");
    return psz && psz[0] && CString(psz) != "0";
}

}

int main(int argc, char** argv)
{
    qInstallMessageHandler(QtMessages);
    QApplication qtApp(argc, argv);
    QApplication::setApplicationName("Tarvic");
    const bool bScreenshot = ScreenshotMode();
    // Nobody answers boxes in that mode: they go to standard error with their default answer.
    if (!bScreenshot)
        InstallQtMessageBoxHandler();
    InstallQtDesktopOpenHandler();
    // A scripted user session (end-to-end runs) takes over the boxes and dialogs from here.
    StartScriptPlayerFromEnvironment();

    CString strCommandLine;
    for (int i = 1; i < argc; ++i)
        strCommandLine += CString(i > 1 ? " " : "") + argv[i];

    auto pApp = std::make_unique<CConsoleApp>();
    pApp->SetCommandLine(strCommandLine);
    // Choosing the configuration is Selvane's Configuration Manager dialog (nobody answers it in picture mode).
    if (!bScreenshot)
        pApp->SetSelectDlgFunction([](int nMode) { return DisplaySelectDlgBoxDLL(nMode) ? 1 : 0; });
    if (!pApp->InitInstance()) {
        pApp->ExitInstance();
        return 1;
    }
    int nResult = 0;
    if (bScreenshot) {
        QWidget* pWindow = pApp->GetMainWindow();
        CallWhenPainted(pWindow, [pWindow, &nResult, &pApp] {
            auto shoot = [pWindow, &nResult, &pApp] {
                // The first update (first channel, online state) comes before the picture.
                if (CMainFrame* pFrame = pApp->GetMainFrame())
                    pFrame->OnIdleUpdateCmdUI();
                CString strPath = SaveWindowScreenshot(pWindow, CConsoleApp::StateDirectory());
                if (strPath.IsEmpty()) {
                    std::fprintf(stderr, "tarvic: the screenshot could not be saved\n");
                    nResult = 1;
                } else {
                    std::printf("%s\n", strPath.GetString());
                    std::fflush(stdout);
                }
                QApplication::quit();
            };
            // Painted while the idle update opens the first channel: the picture and the end wait for it.
            if (CMainFrame* pFrame = pApp->GetMainFrame())
                pFrame->CallAfterFirstUpdate(shoot);
            else
                shoot();
        });
    }
    // Exit ends the application's loop (the boxes of ExitInstance run loops of their own after it).
    pApp->SetEndMainLoopFunction([] { QCoreApplication::exit(0); });
    // Ended from outside: after the save under way, as after the user's No (nothing saved, nothing asked).
    // Not while the first channel window opens, and no first update after.
    InstallEndSignals([&pApp] {
        auto end = [&pApp] {
            if (CMainFrame* pFrame = pApp->GetMainFrame())
                pFrame->CancelFirstUpdate();
            pApp->SetSaveSuppressed(1);
            pApp->EndMainLoop();
        };
        if (CMainFrame* pFrame = pApp->GetMainFrame())
            pFrame->CallAfterFirstUpdate(end);
        else
            end();
    });
    int nLoop = qtApp.exec();
    pApp->SetEndMainLoopFunction(nullptr);
    // ExitInstance closes the channels and may pump events: the idle update must not open one then.
    if (CMainFrame* pFrame = pApp->GetMainFrame())
        pFrame->CancelFirstUpdate();
    int nExit = pApp->ExitInstance();
    return nResult != 0 ? nResult : (nLoop != 0 ? nLoop : nExit);
}
