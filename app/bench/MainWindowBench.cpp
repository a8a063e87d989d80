// The main window offscreen: from nothing to a shown frame with a channel of
// 128 devices and 2,000 items open, and filling an item list of 2,000 items.
#include "AccessDLL.h"
#include "ChildFrameChan.h"
#include "ConsoleApp.h"
#include "DocChan.h"
#include "FrameResources.h"
#include "ListViewTag.h"
#include "MainConfigView.h"
#include "MainFrame.h"
#include "TagDatabase.h"
#include "TreeViewChan.h"

#include "platform/MessageBox.h"
#include "platform/ui/Document.h"

#include "tarvic/TempDir.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Smallest catalogue that opens a channel: one type whose default protocol is 156, one board of
// one channel of that type, and protocol 156 served by libTarvicStubA.so.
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

constexpr int DEVICES = 128;
constexpr int ITEMS = 2000;

void EnsureQt()
{
    // Qt allows one application object per process, so a later world reuses the one that exists.
    if (QCoreApplication::instance())
        return;
    // A QT_QPA_PLATFORM that is already set is kept; otherwise the offscreen platform is chosen,
    // so no display is needed.
    if (!std::getenv("QT_QPA_PLATFORM"))
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // QApplication keeps argc and argv by reference, so they are static and outlive this call.
    static int argc = 1;
    static char name[] = "app_window_benchmark";
    static char* argv[] = {name, nullptr};
    // The application object is not deleted here; it lasts until the process ends.
    new QApplication(argc, argv);
}

// Item n is named "Item_<n>"; its offset cycles through 64 slots 8 apart, so n = 70 gets 8 * (70 %
// 64) = 48.
CTagItem Item(int n, int nIOType)
{
    CTagItem item{};
    std::snprintf(item.m_szName, sizeof item.m_szName, "Item_%d", n);
    item.m_nTagType = 1;
    item.m_dwOffset = static_cast<DWORD>(8 * (n % 64));
    item.m_nIOType = nIOType;
    item.m_enCategory = 1;
    item.m_dwNbIfArray = 1;
    item.m_nEditState = 5;
    return item;
}

// Holds an app with the catalogue loaded, module type 2 and protocol 156 set; Start builds and
// shows the main frame on top of it, and Stop removes the frame again.
struct CWindowWorld
{
    CTempDir dir;
    std::unique_ptr<CConsoleApp> pApp;
    int nBoxes = 0;

    CWindowWorld()
    {
        EnsureQt();
        ::unsetenv("TARVIC_STUB_DIR"); // the stub plug-in logs nothing
        SetMessageBoxHandler([this](const CString&, const CString&, UINT nType) {
            ++nBoxes;
            return DefaultMessageBoxAnswer(nType);
        });
        // Plug-ins are loaded from the stub folder until the destructor sets the folder back to
        // empty.
        CDllModule::SetFolder(TARVIC_STUB_PLUGIN_DIR);
        CTempDir::WriteText(dir.Path() / CAppInfo::FILE_NAME, kCatalogue);
        pApp = std::make_unique<CConsoleApp>();
        pApp->CreateXmlDocument();
        // Reads the catalogue that was just written to the temporary folder, into the app's own
        // XML document.
        pApp->GetAppInfo().Load(dir.Path().string(), 4, *pApp->GetXmlDocument());
        pApp->SetConfigDirectory(dir.Path().string());
        pApp->GetSettings().SetModuleType(2);
        pApp->GetSettings().SetProtocol(156);
    }
    ~CWindowWorld()
    {
        pApp.reset();
        // Queued Qt events run once the app is gone, before the plug-in folder and the box handler
        // are reset.
        QApplication::processEvents();
        CDllModule::SetFolder("");
        SetMessageBoxHandler(nullptr);
    }

    // The frame, shown, with its first update done (module 1, channel 0 open).
    CMainFrame* Start()
    {
        LoadFrameResources();
        auto* pFrame = new CMainFrame;
        AfxSetMainWnd(pFrame);
        if (!pFrame->LoadFrame(150, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU))
            return nullptr;
        pFrame->ShowWindow(SW_SHOWMAXIMIZED);
        // No event loop runs here, so the idle update is called directly to bring the frame to its
        // first-update state.
        pFrame->OnIdleUpdateCmdUI();
        return pFrame;
    }
    void Stop(CMainFrame* pFrame)
    {
        // All documents are closed before the main window is cleared and the frame destroyed; a
        // null frame from a failed Start is skipped.
        pApp->GetDocTemplate()->CloseAllDocuments(TRUE);
        AfxSetMainWnd(nullptr);
        if (pFrame)
            pFrame->DestroyWindow();
        QApplication::processEvents();
    }
    // 128 devices of the plug-in's tree, each with one block, and 2,000 items over them.
    static CTagEquipment* AddDevices(CTagDatabase* pBase, CTreeCtrl& tree, int nDevices, int nItems)
    {
        // The root node carries item data 1 and each device node carries 100 + d, so device 5
        // carries 105.
        HTREEITEM hRoot = tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, LPSTR_TEXTCALLBACK,
                                          I_IMAGECALLBACK, I_IMAGECALLBACK, 0, 0, 1, TVI_ROOT, TVI_LAST);
        std::vector<TAG_EQUIP_HANDLE> handles;
        for (int d = 0; d < nDevices; ++d) {
            HTREEITEM h = tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, LPSTR_TEXTCALLBACK,
                                          I_IMAGECALLBACK, I_IMAGECALLBACK, 0, 0, 100 + d, hRoot, TVI_LAST);
            // The device's tree item handle is reused as its equipment handle, so each device is
            // keyed by its own node.
            auto hEquip = reinterpret_cast<TAG_EQUIP_HANDLE>(h);
            // Each device is declared between ModuleBegin and ModuleEnd, with index d + 1 and one
            // topic "K1".
            pBase->ModuleBegin(hEquip, d + 1, -1, 1, 0);
            pBase->AddTopic("Block", 0, "K1", 2048, 2048);
            pBase->ModuleEnd();
            handles.push_back(hEquip);
        }
        // Items are added only after every device is declared and EnableItems has been called.
        pBase->EnableItems();
        for (int n = 0; n < nItems; ++n) {
            // Items go round-robin: item n reopens device n % nDevices, so with 128 devices item
            // 130 lands on the third device (index 3). n & 1 alternates the IO type, 0 for even
            // and 1 for odd.
            pBase->ModuleBegin(handles[static_cast<size_t>(n % nDevices)], n % nDevices + 1, -1, 1, 0);
            CTagItem item = Item(n, n & 1);
            pBase->InsertItem(&item, "K1");
        }
        tree.Expand(hRoot, TVE_EXPAND);
        // Returns the first device's equipment, found by its handle.
        return pBase->FindEquipment(handles.front());
    }
};

void BM_StartToShownWindowWithChannel(benchmark::State& state)
{
    CWindowWorld world;
    for (auto _ : state) {
        CMainFrame* pFrame = world.Start();
        // A failed Start gives a null frame, and each dynamic_cast gives null when the active
        // child or document is not of the channel type, so the one check below covers all three
        // cases.
        auto* pChild = pFrame ? dynamic_cast<CChildFrameChan*>(pFrame->MDIGetActive()) : nullptr;
        auto* pDoc = pChild ? dynamic_cast<CDocChan*>(pChild->GetActiveDocument()) : nullptr;
        if (!pDoc || !pChild->GetTreeView()) {
            state.SkipWithError("the channel did not open");
            world.Stop(pFrame);
            break;
        }
        // Timed: adding the devices and items, one forced repaint of the frame, and the pending
        // events.
        CWindowWorld::AddDevices(pDoc->GetTagDatabase(), pChild->GetTreeView()->GetTreeCtrl(), DEVICES, ITEMS);
        pFrame->GetSafeHwnd()->repaint();
        QApplication::processEvents();
        // Closing the documents and destroying the frame is kept out of the timing.
        state.PauseTiming();
        world.Stop(pFrame);
        state.ResumeTiming();
    }
    if (world.nBoxes)
        state.SkipWithError("a box was shown");
}
// Fixed at 5 iterations, since each one builds and destroys a whole frame.
BENCHMARK(BM_StartToShownWindowWithChannel)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_FillItemList(benchmark::State& state)
{
    CWindowWorld world;
    CMainFrame* pFrame = world.Start();
    auto* pChild = pFrame ? dynamic_cast<CChildFrameChan*>(pFrame->MDIGetActive()) : nullptr;
    auto* pDoc = pChild ? dynamic_cast<CDocChan*>(pChild->GetActiveDocument()) : nullptr;
    if (!pDoc) {
        state.SkipWithError("the channel did not open");
        world.Stop(pFrame);
        return;
    }
    // One device holding all 2,000 input items in its block.
    CTagEquipment* pEquip =
        CWindowWorld::AddDevices(pDoc->GetTagDatabase(), pChild->GetTreeView()->GetTreeCtrl(), 1, 2 * ITEMS);
    pChild->ShowItemPanes();
    CListViewTag* pList = pChild->GetUpperList();
    for (auto _ : state) {
        // Fill gets 0. The check below expects ITEMS, half of the 2 * ITEMS inserted, which
        // matches the even-numbered items that got IO type 0.
        pList->Fill(pEquip->m_hEquip, 0);
        benchmark::DoNotOptimize(pList->GetListCtrl().GetItemCount());
    }
    // Checked once, after the loop, on the count left by the last fill.
    if (pList->GetListCtrl().GetItemCount() != ITEMS)
        state.SkipWithError("the list does not hold 2,000 items");
    world.Stop(pFrame);
}
BENCHMARK(BM_FillItemList)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
