// Save and load of a 100,000-parameter tree, to a file and to memory.
// Peak memory: run one benchmark per process (--benchmark_filter) and read the
// "peak_rss_MB" counter; "BM_BuildTree" gives the tree alone.
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppStreamBin.h"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kGroups = 100;
constexpr int kPerGroup = 1000; // 100 groups of 1,000: 100,100 parameters with the groups

std::unique_ptr<CAppParamGroup> BuildTree()
{
    auto pRoot = std::make_unique<CAppParamGroup>("Configuration");
    pRoot->SetKey("CONF");
    // Groups are keyed DEVICE_0 to DEVICE_99 under the root keyed CONF.
    for (int g = 0; g < kGroups; ++g) {
        CString strGroup;
        strGroup.Format("DEVICE_%d", g);
        auto* pGroup = pRoot->SetAt(strGroup, new CAppParamGroup("Device"));
        for (int i = 0; i < kPerGroup; ++i) {
            CString strKey;
            strKey.Format("ITEM_%d", i);
            // i % 3 rotates the kinds: of 1,000 items, 334 are text values (i = 0, 3, …, 999), 333
            // are numerics and 333 are enumerations.
            switch (i % 3) {
            case 0: {
                auto* p = pGroup->SetAt(strKey, new CAppParamValue("Name"));
                CString strValue;
                strValue.Format("device %d item %d", g, i);
                p->SetValue(strValue);
                break;
            }
            case 1: {
                auto* p = pGroup->SetAt(strKey, new CAppParamNumeric("Speed"));
                p->SetType(VT_I4);
                p->SetValue(static_cast<long>(i));
                break;
            }
            default: {
                // The enumerations only get their two entries; no value is set on them.
                auto* p = pGroup->SetAt(strKey, new CAppParamEnumSingle("Mode"));
                p->AddEntry(0, "Off");
                p->AddEntry(1, "On");
                break;
            }
            }
        }
    }
    return pRoot;
}

// On Linux ru_maxrss is in kilobytes, so dividing by 1024 gives MB. It is the peak since the
// process started, which is why the header asks for one benchmark per process.
double PeakRssMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const CString& FilePath()
{
    // The path is built once per process and includes the process id, so concurrent runs write to
    // different files.
    static const CString strPath(
        (std::filesystem::temp_directory_path() / ("streambin-bench-" + std::to_string(getpid()) + ".bin")).c_str());
    return strPath;
}

void BM_BuildTree(benchmark::State& state)
{
    // The temporary tree dies at the end of the statement, so both building and destroying it are
    // timed.
    for (auto _ : state)
        benchmark::DoNotOptimize(BuildTree());
    state.counters["peak_rss_MB"] = PeakRssMB();
}

void BM_SaveFile(benchmark::State& state)
{
    auto pTree = BuildTree();
    for (auto _ : state)
        CAppStreamBin::Save(pTree.get(), FilePath(), nullptr);
    // The size of the last saved file, divided by 1048576, gives MiB.
    state.counters["file_MB"] = std::filesystem::file_size(static_cast<const char*>(FilePath())) / 1048576.0;
    state.counters["peak_rss_MB"] = PeakRssMB();
    std::filesystem::remove(static_cast<const char*>(FilePath()));
}

void BM_LoadFile(benchmark::State& state)
{
    {
        auto pTree = BuildTree();
        CAppStreamBin::Save(pTree.get(), FilePath(), nullptr);
    }
    for (auto _ : state) {
        // Each loaded tree is deleted at the end of its iteration, so at most one is alive at a
        // time.
        std::unique_ptr<CAppParamGroup> pLoaded(CAppStreamBin::Load(FilePath()));
        benchmark::DoNotOptimize(pLoaded.get());
    }
    state.counters["peak_rss_MB"] = PeakRssMB();
    std::filesystem::remove(static_cast<const char*>(FilePath()));
}

void BM_SaveMemory(benchmark::State& state)
{
    auto pTree = BuildTree();
    for (auto _ : state) {
        // The image returned by CreateUndo is deleted here at the end of each iteration.
        std::unique_ptr<CAppToolsBin::Stream> pImage(CAppStreamBin::CreateUndo(pTree.get()));
        benchmark::DoNotOptimize(pImage.get());
    }
    state.counters["peak_rss_MB"] = PeakRssMB();
}

void BM_LoadMemory(benchmark::State& state)
{
    auto pTree = BuildTree();
    std::unique_ptr<CAppToolsBin::Stream> pImage(CAppStreamBin::CreateUndo(pTree.get()));
    for (auto _ : state) {
        // A load into a new tree, as a file load does.
        CAppParam* pRoot = nullptr;
        // The LoadStream object is made and destroyed in each iteration; the root it sets in pRoot
        // is freed by the line after.
        CAppStreamBin::LoadStream load(pImage.get(), pRoot);
        delete pRoot;
    }
    state.counters["peak_rss_MB"] = PeakRssMB();
}

void BM_MakeUndo(benchmark::State& state)
{
    auto pTree = BuildTree();
    std::unique_ptr<CAppToolsBin::Stream> pImage(CAppStreamBin::CreateUndo(pTree.get()));
    // The image is made once, untimed, and each iteration applies it to the same tree it came
    // from.
    for (auto _ : state)
        CAppStreamBin::MakeUndo(pImage.get(), pTree.get());
    state.counters["peak_rss_MB"] = PeakRssMB();
}

} // namespace

// Registration comes after the anonymous namespace, and every case reports in milliseconds.
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MakeUndo)->Unit(benchmark::kMillisecond);
