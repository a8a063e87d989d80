// The plug-in's start as the program pays for it: loading the shared object up
// to InitDLL returned, and taking a channel record with the shipped protocol
// description.
#include "../tests/PluginInstall.h"

#include "common/PluginInterface.h"

#include "vantor/AppDynamic.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/Module.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

class CSilentOutput : public COutputInfoInterface
{
public:
    void WriteMessage(CString, int) override { ++nLines; }
    void WriteTrace(CString, int, int) override {}
    int nLines = 0;
};

// The program has its libraries loaded and its application object made
// before it loads a plug-in; the figures start from there.
void StartLikeTheProgram()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    static int argc = 1;
    static char name[] = "plugin_core_benchmark";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    InitAppConfigLib();
}

void BM_LoadToInitDLL(benchmark::State& state)
{
    StartLikeTheProgram();
    CPluginInstall install;
    if (!install.IsValid() || !install.Register()) {
        state.SkipWithError("cannot make the installation");
        return;
    }
    CSilentOutput output;
    for (auto _ : state) {
        HMODULE hPlugin = LoadLibrary(TARVIC_PLUGIN_PATH);
        auto pfnInit = hPlugin != nullptr ? reinterpret_cast<PFN_InitDLL>(GetProcAddress(hPlugin, "InitDLL")) : nullptr;
        if (pfnInit == nullptr || !pfnInit(&output, 0)) {
            state.SkipWithError("cannot load the plug-in");
            break;
        }
        state.PauseTiming();
        FreeLibrary(hPlugin);
        state.ResumeTiming();
    }
    CPluginInstall::Unregister();
}
BENCHMARK(BM_LoadToInitDLL)->Unit(benchmark::kMillisecond);
// Run alone (--benchmark_filter=First) for the first load of the process.
BENCHMARK(BM_LoadToInitDLL)->Name("BM_FirstLoadToInitDLL")->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SetInfoWithShippedProtocol(benchmark::State& state)
{
    StartLikeTheProgram();
    CPluginInstall install;
    if (!install.IsValid() || !install.Register()) {
        state.SkipWithError("cannot make the installation");
        return;
    }
    CSilentOutput output;
    HMODULE hPlugin = LoadLibrary(TARVIC_PLUGIN_PATH);
    auto pfnInit = hPlugin != nullptr ? reinterpret_cast<PFN_InitDLL>(GetProcAddress(hPlugin, "InitDLL")) : nullptr;
    auto pfnSetInfo =
        hPlugin != nullptr ? reinterpret_cast<PFN_UserConfigSetInfo>(GetProcAddress(hPlugin, "UserConfigSetInfo")) : nullptr;
    if (pfnInit == nullptr || pfnSetInfo == nullptr || !pfnInit(&output, 0)) {
        state.SkipWithError("cannot load the plug-in");
        return;
    }
    ST_CONFIG_INFO info{};
    info.dwSize = sizeof(ST_CONFIG_INFO);
    info.dwBoard = 1;
    info.dwProtocol = 156;
    info.wVersion = 1;
    info.byAlignment = 2;
    for (auto _ : state)
        pfnSetInfo(&info);
    if (output.nLines != 0)
        state.SkipWithError("the record or the protocol description was refused");
    FreeLibrary(hPlugin);
    CPluginInstall::Unregister();
}
BENCHMARK(BM_SetInfoWithShippedProtocol)->Unit(benchmark::kMillisecond);

} // namespace
