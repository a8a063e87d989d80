// Switching between two plug-ins (unload, load, 44 look-ups, InitDLL), and
// open, save and close of a channel document through a plug-in.
#include "AccessDLL.h"
#include "ConsoleApp.h"
#include "DocChan.h"

#include "platform/MessageBox.h"
#include "platform/ui/Document.h"

#include "tarvic/TempDir.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

// Two protocols, 156 and 157, each served by a library of its own, so moving between them changes
// the loaded plug-in.
const char kCatalogue[] = R"(<CONSOLE_INFO title="Bench">
<BOARD_DEFINITION max_number_of_configured_boards="1" board_configuration_name="Boards">
<BOARD identifier="2" name="Corvel" identification_gb="C" number_of_channel="1"><CHANNEL number="0" type="0"/></BOARD>
</BOARD_DEFINITION>
<PROTOCOL_DESCRIPTION identifier="156" configuration="By_DLL" manufacturer="T" name="A" name_fr="A"
  dll_name="libTarvicStubA.so" dll_name_fr="libTarvicStubA.so"/>
<PROTOCOL_DESCRIPTION identifier="157" configuration="By_DLL" manufacturer="T" name="B" name_fr="B"
  dll_name="libTarvicStubB.so" dll_name_fr="libTarvicStubB.so"/>
</CONSOLE_INFO>)";

struct CBenchWorld
{
    CTempDir dir;
    std::unique_ptr<CConsoleApp> pApp;
    int nBoxes = 0;

    CBenchWorld()
    {
        ::unsetenv("TARVIC_STUB_DIR"); // the stub plug-ins log nothing
        SetMessageBoxHandler([this](const CString&, const CString&, UINT nType) {
            ++nBoxes;
            return DefaultMessageBoxAnswer(nType);
        });
        // Plug-ins come from the stub folder until the destructor sets it back to empty.
        CDllModule::SetFolder(TARVIC_STUB_PLUGIN_DIR);
        CTempDir::WriteText(dir.Path() / CAppInfo::FILE_NAME, kCatalogue);
        pApp = std::make_unique<CConsoleApp>();
        pApp->CreateXmlDocument();
        pApp->GetAppInfo().Load(dir.Path().string(), 4, *pApp->GetXmlDocument());
        pApp->GetSettings().SetModuleType(2);
    }
    ~CBenchWorld()
    {
        pApp.reset();
        CDllModule::SetFolder("");
        SetMessageBoxHandler(nullptr);
    }
};

void BM_SwitchPlugin(benchmark::State& state)
{
    CBenchWorld world;
    // n & 1 alternates the keys: iterations 0, 2, 4 use 156 and 1, 3, 5 use 157, so every
    // iteration after the first changes protocol.
    const char* keys[] = {"PROTOCOL_156", "PROTOCOL_157"};
    int n = 0;
    for (auto _ : state) {
        world.pApp->SetCurrentProtocolKey(keys[n++ & 1]);
        // The plug-in is fetched after the key change; a null result ends the loop with an error.
        CAccessDLL* pAccess = world.pApp->GetAccessDLL();
        if (!pAccess) {
            state.SkipWithError("a stub plug-in did not load");
            break;
        }
    }
    if (world.nBoxes)
        state.SkipWithError("a box was shown");
}
BENCHMARK(BM_SwitchPlugin)->Unit(benchmark::kMicrosecond);

void BM_OpenSaveCloseChannel(benchmark::State& state)
{
    CBenchWorld world;
    // The channel is selected once with protocol 156, before timing.
    world.pApp->SetCurrentChannel(1, 0, 156);
    for (auto _ : state) {
        world.pApp->OpenProtocolConfiguration();
        CMultiDocTemplate* pTemplate = world.pApp->GetDocTemplate();
        // Exactly one open document is expected; any other count counts as a failure.
        CDocument* pDoc = pTemplate->GetDocumentCount() == 1 ? pTemplate->GetDocument(0) : nullptr;
        // Saves the document to its own path, with FALSE as the second argument.
        if (!pDoc || !pDoc->DoSave(pDoc->GetPathName(), FALSE)) {
            state.SkipWithError("the channel did not open or save");
            break;
        }
        // Closed within the iteration, so the next open starts again from no documents and the
        // count stays at one.
        pDoc->OnCloseDocument();
    }
    if (world.nBoxes)
        state.SkipWithError("a box was shown");
}
BENCHMARK(BM_OpenSaveCloseChannel)->Unit(benchmark::kMicrosecond);

}
