// The host round trip on a configuration of 300 files (20 MB, 128 of them in
// its "EDS" folder): the save's report to the host (mode 1) and the "Open"
// copy from the host's tool folder.
#include "ConsoleApp.h"

#include "platform/MessageBox.h"

#include "tarvic/TempDir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kTopFiles = 172;
constexpr int kEdsFiles = 128;
// Spreads 20 MiB over the 300 files: 20 * 1024 * 1024 / 300 = 69,905 bytes each after integer
// division, just under 20 MiB in all.
constexpr size_t kFileSize = 20u * 1024 * 1024 / (kTopFiles + kEdsFiles);

// Creates the folder, then writes nCount files named prefix, index and ".dat", each kFileSize
// bytes of 'x'.
void Fill(const fs::path& folder, const char* pszPrefix, int nCount)
{
    fs::create_directories(folder);
    const std::string strData(kFileSize, 'x');
    for (int i = 0; i < nCount; ++i)
        CTempDir::WriteText(folder / (pszPrefix + std::to_string(i) + ".dat"), strData);
}

struct CBenchWorld
{
    CTempDir dir;
    std::unique_ptr<CConsoleApp> pApp;
    // Counts the message boxes raised while the world exists; both benchmarks treat any nonzero
    // count as a failure.
    int nBoxes = 0;
    fs::path config, project, tool;

    CBenchWorld()
    {
        // Each box gets its default answer, so nothing waits for a click. The lambda captures
        // this, which is why the destructor clears the handler before the world goes away.
        SetMessageBoxHandler([this](const CString&, const CString&, UINT nType) {
            ++nBoxes;
            return DefaultMessageBoxAnswer(nType);
        });
        // The folder name joins the DeviceName "PLC_1" and the ProjectUniqueID "P-1" that are
        // given to the host parameters below.
        config = dir.Path() / "Config" / "PLC_1_P-1";
        project = dir.Path() / "project";
        tool = project / "Tools" / "Eip";
        Fill(config, "cfg", kTopFiles);
        Fill(config / "EDS", "eds", kEdsFiles);
        CTempDir::WriteText(config / "PLC_1.XSY", "xsy");
        CTempDir::WriteText(config / "PLC_1.BIN", "bin");
        fs::create_directories(project);
        pApp = std::make_unique<CConsoleApp>();
        pApp->SetLaunchMode(LAUNCH_TPF_IN);
        pApp->SetConfigDirectory(config.string());
        ST_TPF_IN_PARAM& host = pApp->GetTpfIn().GetParams();
        host.DeviceName = "PLC_1";
        host.ProjectUniqueID = "P-1";
        host.ProjectRelatedPath = project.string();
        host.ProjectFilesRelatedSaveDir = tool.string();
        host.ProjectTimeStamp = "46000.25";
    }
    ~CBenchWorld()
    {
        // The app goes first, while the counting handler is still installed, so a box raised
        // during its teardown is still answered and counted.
        pApp.reset();
        SetMessageBoxHandler(nullptr);
    }
};

void BM_SaveReportToHost(benchmark::State& state)
{
    CBenchWorld world;
    for (auto _ : state) {
        // Every iteration repeats the whole report into the tool folder; the first failure stops
        // the loop.
        if (!world.pApp->ReportSaveToHost()) {
            state.SkipWithError("the report failed");
            break;
        }
    }
    // Checked after timing: eds127, the last of the kEdsFiles EDS files, must have reached the
    // tool folder's EDS subfolder.
    if (world.nBoxes || !fs::exists(world.tool / "EDS" / "eds127.dat"))
        state.SkipWithError("a box was shown or the copy is incomplete");
}
BENCHMARK(BM_SaveReportToHost)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCopyFromHost(benchmark::State& state)
{
    CBenchWorld world;
    // The host's tool folder holds the configuration; ours is replaced by it.
    world.pApp->ReportSaveToHost();
    // A second project ID gives a destination that differs from the configuration the report was
    // made from.
    const fs::path local = world.dir.Path() / "Config" / "PLC_1_P-2";
    for (auto _ : state) {
        // The top folder and its EDS subfolder are copied by two separate calls; if either fails,
        // the loop ends.
        if (!world.pApp->CopyFolderFromHost(world.tool.string(), local.string(), 1) ||
            !world.pApp->CopyFolderFromHost((world.tool / "EDS").string(), (local / "EDS").string(), 0)) {
            state.SkipWithError("the copy failed");
            break;
        }
    }
    if (world.nBoxes || !fs::exists(local / "EDS" / "eds127.dat"))
        state.SkipWithError("a box was shown or the copy is incomplete");
}
BENCHMARK(BM_OpenCopyFromHost)->Unit(benchmark::kMillisecond)->UseRealTime();

}
