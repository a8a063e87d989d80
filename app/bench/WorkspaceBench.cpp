// The workspace bar's views offscreen with the stub plug-in: the device
// library refilled with 5,000 devices (on a channel change and on a filter
// change) and the network refilled with 250 detected devices.
#include "ConsoleApp.h"
#include "DllModule.h"
#include "DocChan.h"
#include "FrameResources.h"
#include "MainEquipView.h"
#include "MainFrame.h"
#include "MainOnLineView.h"
#include "TreeViewChan.h"
#include "WorkspaceBar.h"

#include "platform/MessageBox.h"

#include "tarvic/TempDir.h"

#include <QApplication>
#include <QComboBox>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// One channel type with default protocol 156, one board of one channel, and protocol 156 served by
// libTarvicStubA.so.
const char kCatalogue[] = R"(<CONSOLE_INFO title="Bench">
<CHANNEL_TYPE_DEFINITION><CHANNEL_TYPE type="0" type_string="Ethernet" type_string_fr="Ethernet">
  <PROTOCOL identifier="156" is_default_protocol="YES"/></CHANNEL_TYPE></CHANNEL_TYPE_DEFINITION>
<BOARD_DEFINITION max_number_of_configured_boards="1" board_configuration_name="Boards">
<BOARD identifier="2" name="Corvel" identification_gb="C" number_of_channel="1"><CHANNEL number="0" type="0"
  default_protocol_identifier="156"/></BOARD>
</BOARD_DEFINITION>
<PROTOCOL_DESCRIPTION identifier="156" configuration="By_DLL" manufacturer="T" name="A" name_fr="A"
  dll_name="libTarvicStubA.so" dll_name_fr="libTarvicStubA.so"/>
</CONSOLE_INFO>)";

// These counts are written to stub.txt, and the checks below compare tree sizes against them.
constexpr int LIBRARY = 5000;
constexpr int NETWORK = 250;

void EnsureQt()
{
    // Qt allows one application object per process, so a later call reuses the one that exists.
    if (QCoreApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "app_workspace_benchmark";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

struct CWorkspaceWorld
{
    CTempDir dir;
    std::unique_ptr<CConsoleApp> pApp;
    CMainFrame* pFrame = nullptr;

    CWorkspaceWorld()
    {
        EnsureQt();
        // The stub fills its trees as asked and logs into the world's folder.
        CTempDir::WriteText(dir.Path() / "stub.txt",
                            "library " + std::to_string(LIBRARY) + "\nnetwork " + std::to_string(NETWORK) + "\n");
        ::setenv("TARVIC_STUB_DIR", dir.Path().c_str(), 1);
        // Every box gets its default answer, so nothing blocks; boxes are not counted here.
        SetMessageBoxHandler([](const CString&, const CString&, UINT nType) { return DefaultMessageBoxAnswer(nType); });
        // Plug-ins come from the stub folder until the destructor sets it back to empty.
        CDllModule::SetFolder(TARVIC_STUB_PLUGIN_DIR);
        CTempDir::WriteText(dir.Path() / CAppInfo::FILE_NAME, kCatalogue);
        pApp = std::make_unique<CConsoleApp>();
        pApp->CreateXmlDocument();
        pApp->GetAppInfo().Load(dir.Path().string(), 4, *pApp->GetXmlDocument());
        pApp->SetConfigDirectory(dir.Path().string());
        pApp->GetSettings().SetModuleType(2);
        pApp->GetSettings().SetProtocol(156);
        LoadFrameResources();
        pFrame = new CMainFrame;
        AfxSetMainWnd(pFrame);
        // When loading fails, pFrame is set to null; each accessor below then returns null, and
        // each benchmark stops with an error.
        if (!pFrame->LoadFrame(150, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) {
            pFrame = nullptr;
            return;
        }
        pFrame->ShowWindow(SW_SHOWMAXIMIZED);
        // No event loop runs, so the idle update is called directly; the pending events follow
        // before timing starts.
        pFrame->OnIdleUpdateCmdUI();
        QApplication::processEvents();
    }
    ~CWorkspaceWorld()
    {
        // Documents are closed and the main window cleared only when a frame exists, and the frame
        // is destroyed before the app.
        if (pFrame) {
            pApp->GetDocTemplate()->CloseAllDocuments(TRUE);
            AfxSetMainWnd(nullptr);
            pFrame->DestroyWindow();
        }
        QApplication::processEvents();
        pApp.reset();
        CDllModule::SetFolder("");
        SetMessageBoxHandler(nullptr);
        ::unsetenv("TARVIC_STUB_DIR");
    }
    // dynamic_cast gives null when the view is not a library view, which the benchmarks treat as a
    // failed channel.
    CMainEquipView* Library() const { return pFrame ? dynamic_cast<CMainEquipView*>(pFrame->GetEquipView()) : nullptr; }
    CMainOnLineView* Network() const
    {
        return pFrame ? dynamic_cast<CMainOnLineView*>(pFrame->GetOnlineView()) : nullptr;
    }
    CDocChan* Doc() const
    {
        // The document is reached through the active channel tree; no frame or no active tree
        // gives null.
        CTreeViewChan* pTree = pFrame ? pFrame->GetActiveChannelTree() : nullptr;
        return pTree ? pTree->GetChanDocument() : nullptr;
    }
};

// A channel of another protocol became active: the library is rebuilt and shown.
void BM_LibraryRefresh5000(benchmark::State& state)
{
    CWorkspaceWorld world;
    CMainEquipView* pView = world.Library();
    if (!pView || !world.Doc()) {
        state.SkipWithError("the channel did not open");
        return;
    }
    for (auto _ : state) {
        // Emptying the view is paused, so only the refill and one forced repaint are timed.
        state.PauseTiming();
        pView->Reset();
        state.ResumeTiming();
        pView->RefreshForChannel();
        pView->GetSafeHwnd()->repaint();
    }
    // LIBRARY + 1 = 5,001: the 5,000 devices and one item more in the tree.
    if (pView->GetTreeCtrl().GetCount() != LIBRARY + 1)
        state.SkipWithError("the library does not hold 5,000 devices");
}
BENCHMARK(BM_LibraryRefresh5000)->Unit(benchmark::kMillisecond)->Iterations(10);

// A confirmed choice in the filter combo: the plug-in stores it and refills the library.
void BM_LibraryFilterChange5000(benchmark::State& state)
{
    CWorkspaceWorld world;
    CMainEquipView* pView = world.Library();
    auto* pCombo = world.pFrame ? qobject_cast<QComboBox*>(world.pFrame->GetWorkspaceBar().GetDeviceCombo().GetSafeHwnd())
                                : nullptr;
    // At least two entries are needed, since the loop moves between indexes 0 and 1.
    if (!pView || !pCombo || pCombo->count() < 2) {
        state.SkipWithError("no library or combo");
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // n goes 1, 0, 1, ..., so each iteration picks the other entry. setCurrentIndex does not
        // emit activated, which Qt sends for user choices, so the signal is emitted by hand.
        n = 1 - n;
        pCombo->setCurrentIndex(n);
        Q_EMIT pCombo->activated(n);
    }
    if (pView->GetTreeCtrl().GetCount() != LIBRARY + 1)
        state.SkipWithError("the library does not hold 5,000 devices");
}
BENCHMARK(BM_LibraryFilterChange5000)->Unit(benchmark::kMillisecond)->Iterations(10);

// Another channel's network: the tree is emptied and the plug-in shows 250 devices.
void BM_NetworkRefresh250(benchmark::State& state)
{
    CWorkspaceWorld world;
    CMainOnLineView* pView = world.Network();
    CDocChan* pDoc = world.Doc();
    if (!pView || !pDoc) {
        state.SkipWithError("the channel did not open");
        return;
    }
    // Tab 1 of the workspace bar is selected once, before timing.
    world.pFrame->GetWorkspaceBar().SelectTab(1);
    for (auto _ : state) {
        state.PauseTiming();
        // Emptying the network is paused, so only ShowChannelNetwork and one forced repaint are
        // timed.
        pView->ResetNetwork();
        state.ResumeTiming();
        pView->ShowChannelNetwork(pDoc);
        pView->GetSafeHwnd()->repaint();
    }
    // NETWORK + 1 = 251: the 250 devices and one item more in the tree.
    if (pView->GetTreeCtrl().GetCount() != NETWORK + 1)
        state.SkipWithError("the network does not hold 250 devices");
}
// Fixed at 10 iterations, like the two library benchmarks.
BENCHMARK(BM_NetworkRefresh250)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
