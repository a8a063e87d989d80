// The window chrome offscreen: one status-bar repaint of seven panes with one
// scrolling (it runs every 100 ms on the UI thread); converting the channel
// menu with five toolbars, then measuring and drawing its File popup; a frame
// resize with both bars and 401 message rows.
#include "ConsoleApp.h"
#include "FrameResources.h"
#include "MainFrame.h"
#include "MenuPainter.h"
#include "Resource.h"

#include "platform/MessageBox.h"
#include "platform/ui/Document.h"

#include "tarvic/TempDir.h"

#include <QApplication>
#include <QMainWindow>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// One channel type and one board, with no protocol description, since these benchmarks open no
// channel.
const char kCatalogue[] = R"(<CONSOLE_INFO title="Bench">
<CHANNEL_TYPE_DEFINITION><CHANNEL_TYPE type="0" type_string="Ethernet" type_string_fr="Ethernet">
  <PROTOCOL identifier="156" is_default_protocol="YES"/></CHANNEL_TYPE></CHANNEL_TYPE_DEFINITION>
<BOARD_DEFINITION max_number_of_configured_boards="1" board_configuration_name="Boards">
<BOARD identifier="2" name="Corvel" identification_gb="C" number_of_channel="1"><CHANNEL number="0" type="0"
  default_protocol_identifier="156"/></BOARD>
</BOARD_DEFINITION>
</CONSOLE_INFO>)";

void EnsureQt()
{
    // Qt allows one application object per process, so a later call reuses the one that exists.
    if (QCoreApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps argc and argv by reference, so they are static and outlive this call.
    static int argc = 1;
    static char name[] = "app_chrome_benchmark";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// A shown main frame without a channel.
struct CChromeWorld
{
    CTempDir dir;
    std::unique_ptr<CConsoleApp> pApp;
    CMainFrame* pFrame = nullptr;

    CChromeWorld()
    {
        EnsureQt();
        ::setenv("TARVIC_REGISTRY", (dir.Path() / "registry.ini").c_str(), 1);
        // Every box gets its default answer, so nothing blocks; boxes are not counted here.
        SetMessageBoxHandler([](const CString&, const CString&, UINT nType) { return DefaultMessageBoxAnswer(nType); });
        CTempDir::WriteText(dir.Path() / CAppInfo::FILE_NAME, kCatalogue);
        pApp = std::make_unique<CConsoleApp>();
        pApp->CreateXmlDocument();
        pApp->GetAppInfo().Load(dir.Path().string(), 4, *pApp->GetXmlDocument());
        pApp->SetConfigDirectory(dir.Path().string());
        LoadFrameResources();
        pFrame = new CMainFrame;
        AfxSetMainWnd(pFrame);
        // When loading fails, pFrame is set to null, and the destructor and each benchmark check
        // it before use.
        if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) {
            pFrame = nullptr;
            return;
        }
        pFrame->ShowWindow(SW_SHOWNORMAL);
        // A fixed size, so the measured painting does not depend on the screen.
        pFrame->GetMainWindow()->resize(1280, 900);
        // Show and resize events are handled before any benchmark starts timing.
        QApplication::processEvents();
    }
    ~CChromeWorld()
    {
        // The main window is cleared and the frame destroyed before queued events run and the app
        // goes.
        AfxSetMainWnd(nullptr);
        if (pFrame)
            pFrame->DestroyWindow();
        QApplication::processEvents();
        pApp.reset();
        SetMessageBoxHandler(nullptr);
        ::unsetenv("TARVIC_REGISTRY");
    }
};

void BM_StatusBarRepaintWithScrollingPane(benchmark::State& state)
{
    CChromeWorld world;
    if (!world.pFrame) {
        state.SkipWithError("no frame");
        return;
    }
    CPaneStatusBar& bar = world.pFrame->GetStatus();
    // Pane 0 gets a long text and the horizontal-scroll style; IsAnimating after the loop confirms
    // the pane really scrolls.
    bar.SetPaneTexts(0, "A status message that scrolls along its pane", nullptr);
    bar.SetPaneStyleEx(0, PSB_TEXT | PSB_HSCROLL);
    world.pFrame->ConfigInfoSetOnlineState(2, 3, 0);
    QWidget* w = bar.GetSafeHwnd();
    // QWidget::repaint paints at once, so each iteration times exactly one full repaint of the
    // bar.
    for (auto _ : state)
        w->repaint();
    if (!bar.IsAnimating())
        state.SkipWithError("the pane does not scroll");
}
BENCHMARK(BM_StatusBarRepaintWithScrollingPane)->Unit(benchmark::kMicrosecond);

void BM_RemapMenuThenDrawFilePopup(benchmark::State& state)
{
    EnsureQt();
    LoadFrameResources();
    int nRecords = 0;
    for (auto _ : state) {
        // Painter and menu are made anew each iteration, so the conversion is timed every time,
        // not only once.
        CMenuPainter painter;
        painter.LoadToolbar(IDR_TOOLBAR_MAIN);
        // The main toolbar plus these four gives the five toolbars the menu is converted with.
        for (UINT nBar : {IDR_TOOLBAR_DESCRIPTION, IDR_TOOLBAR_LIBRARY, IDR_TOOLBAR_NETWORK, IDR_TOOLBAR_ITEMS})
            painter.AddToolbar(nBar);
        CMenu menu;
        menu.LoadMenu(IDR_CHANNEL_TYPE);
        painter.RemapMenu(&menu);
        // Popup 0 is drawn to an image; DoNotOptimize on its bits keeps the drawing from being
        // dropped.
        const QImage image = painter.RenderPopup(menu.GetSubMenu(0), 0);
        benchmark::DoNotOptimize(image.constBits());
        // The last iteration's record count is reported as a counter; zero means the menu was not
        // converted.
        nRecords = painter.GetRecordCount();
    }
    if (nRecords == 0)
        state.SkipWithError("the menu was not converted");
    state.counters["records"] = nRecords;
}
BENCHMARK(BM_RemapMenuThenDrawFilePopup)->Unit(benchmark::kMicrosecond);

void BM_FrameResizeWithBarsAnd401Messages(benchmark::State& state)
{
    CChromeWorld world;
    if (!world.pFrame) {
        state.SkipWithError("no frame");
        return;
    }
    // The 401 rows are logged before timing, so every resize lays out an output bar that already
    // holds them.
    for (int i = 0; i < 401; ++i)
        world.pApp->GetLogger().WriteMessage("Message row of the output bar", 2);
    QMainWindow* w = world.pFrame->GetMainWindow();
    bool bWide = false;
    for (auto _ : state) {
        // Alternates between 1400 by 900 and 1200 by 850, so every iteration really changes size;
        // processEvents applies the layout, then repaint paints it.
        bWide = !bWide;
        w->resize(bWide ? 1400 : 1200, bWide ? 950 : 850);
        QApplication::processEvents();
        w->repaint();
    }
}
BENCHMARK(BM_FrameResizeWithBarsAnd401Messages)->Unit(benchmark::kMillisecond);

} // namespace
