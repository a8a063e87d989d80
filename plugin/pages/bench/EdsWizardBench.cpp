// The add-EDS wizard's speed: Next on a folder of 500 generated EDS files
// (scan, analysis and staged copy of each) up to the filled list page, then
// Cancel (the batch and its staged copies dropped).
#include "pages/EdsWizard.h"

#include "common/PluginGlobals.h"

#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "edscore/EdsServices.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/MessageBox.h"

#include "tarvic/TempDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// Output sink for the benchmark: each message only increments m_nMessages, and traces are dropped.
class CCountingOutput : public COutputInfoInterface
{
public:
    void WriteMessage(CString, int) override { ++m_nMessages; }
    void WriteTrace(CString, int, int) override {}
    size_t m_nMessages = 0;
};

// One instance for the whole run, registered both as the output interface and in the EDS services;
// the output registration is cleared to nullptr when the benchmark ends.
CCountingOutput g_output;

// Creates the QApplication once per process on the offscreen platform; passing 0 to setenv keeps
// any QT_QPA_PLATFORM that is already set. argc and argv are static because Qt requires them to
// stay valid for the application's lifetime.
void EnsureApp()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "eds_wizard_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Every identifying field (ProdCode, ProdName, Catalog) carries nCode, so each generated file
// describes a distinct adapter. The fixed text plus three numbers fits in 1024 bytes; snprintf
// would truncate anything longer.
std::string AdapterEds(unsigned nCode)
{
    char sz[1024];
    std::snprintf(sz, sizeof(sz),
        "[File]\n DescText = \"generated\";\n CreateDate = 01-15-2026;\n CreateTime = 09:00:00;\n Revision = 1.0;\n"
        "[Device]\n VendCode = 1;\n VendName = \"Maker\";\n ProdType = 12;\n ProdTypeStr = \"Adapter\";\n"
        " ProdCode = %u;\n MajRev = 1;\n MinRev = 1;\n ProdName = \"Adapter %u\";\n Catalog = \"CAT-%u\";\n"
        "[Device Classification]\n Class1 = EtherNetIP;\n",
        nCode, nCode, nCode);
    return sz;
}

void BM_WizardImportOf500FileFolder(benchmark::State& state)
{
    EnsureApp();
    // Every message box is answered OK at once, so no prompt blocks the modal wizard.
    SetMessageBoxHandler([](const CString&, const CString&, UINT) { return static_cast<int>(IDOK); });
    const std::string dir = std::string(TARVIC_SOURCE_DIR) + "/data/xml/";
    CAppToolsXML::SetPath(dir.c_str());
    CAppToolsXML::SetSchemaPath(dir.c_str());
    CTempDir sources;
    // The 500 sources are written once, outside the timed loop; file fN.eds gets code N+1, so
    // f0.eds has ProdCode 1.
    for (unsigned n = 0; n < 500; ++n)
        CTempDir::WriteText(sources.File("f" + std::to_string(n) + ".eds"), AdapterEds(n + 1));
    SetOutputInterface(&g_output);
    size_t nAdded = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh empty library directory for each iteration, so copies staged by an earlier run
        // cannot affect this one. The library path is given a trailing slash.
        CTempDir library;
        SetEdsLibraryPath((library.Path().string() + "/").c_str());
        std::unique_ptr<CAppParamGroup> pRoot(CAppStreamXML::Load("lib_tcp", nullptr, LIB_ROOT_KEY));
        ST_EDS_SERVICES services;
        services.pLibraryRoot = pRoot.get();
        services.pOutput = &g_output;
        services.strEdsLibraryPath = GetEdsLibraryPath();
        SetEdsServices(services);
        GetLibraryCatalog().Create();
        state.ResumeTiming();
        {
            CWizardSheet sheet(" ", nullptr, 0, QImage(), QImage());
            // The clicks are queued on a zero-delay timer, which fires inside DoModal's event
            // loop, so they act on the sheet once it is shown.
            QTimer::singleShot(0, [&] {
                auto click = [&](UINT nId) { sheet.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), 0); };
                click(ID_WIZNEXT);
                // Between the two Next clicks, folder mode replaces file mode and the path is set
                // to the generated folder.
                sheet.m_location.CheckDlgButton(CPageDirectory::IDC_ADD_FILES, BST_UNCHECKED);
                sheet.m_location.CheckDlgButton(CPageDirectory::IDC_ADD_FOLDER, BST_CHECKED);
                sheet.m_location.m_edtPath.SetWindowText(sources.Path().string().c_str());
                click(ID_WIZNEXT);
                // The row count is read before Cancel, which drops the batch.
                nAdded = static_cast<size_t>(sheet.m_added.m_list.GetItemCount());
                // Cancel ends DoModal, so the sheet is destroyed inside the timed scope.
                click(IDCANCEL);
            });
            sheet.DoModal();
        }
        state.PauseTiming();
        SetEdsServices(ST_EDS_SERVICES());
        GetLibraryCatalog().Clear();
        state.ResumeTiming();
    }
    // Reports the count taken in the last iteration.
    state.counters["rows"] = static_cast<double>(nAdded);
    SetOutputInterface(nullptr);
}
BENCHMARK(BM_WizardImportOf500FileFolder)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
