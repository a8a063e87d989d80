// The device library's speed: a silent import of 1,000 generated EDS files
// into a library folder (analysis, copy and catalogue entry), and the load,
// lookups and save of a catalogue of 10,000 entries.
#include "edscore/AnalyzeEDS.h"
#include "user/EDSIdentity.h"
#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "user/EdsLibraryImport.h"
#include "edscore/EdsServices.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"
#include "vantor/OutputInfoInterface.h"

#include "tarvic/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Counts the messages the library writes and discards the traces.
class CCountingOutput : public COutputInfoInterface
{
public:
    void WriteMessage(CString, int) override { ++m_nMessages; }
    void WriteTrace(CString, int, int) override {}
    size_t m_nMessages = 0;
};

// The services keep this pointer, so the output lives as long as the program.
CCountingOutput g_output;

// The device library tree, loaded once for the whole program, with the library folder given.
void UseLibrary(const std::string& strFolder)
{
    // Static, so the library tree is read from XML on the first call only; later calls just point
    // the services at another folder.
    static std::unique_ptr<CAppParamGroup> s_pLibrary;
    if (s_pLibrary == nullptr) {
        const std::string dir = std::string(TARVIC_SOURCE_DIR) + "/data/xml/";
        // The XML and schema paths must both be set before Load, which reads lib_tcp from that
        // folder.
        CAppToolsXML::SetPath(dir.c_str());
        CAppToolsXML::SetSchemaPath(dir.c_str());
        s_pLibrary.reset(CAppStreamXML::Load("lib_tcp", nullptr, LIB_ROOT_KEY));
    }
    ST_EDS_SERVICES services;
    services.pLibraryRoot = s_pLibrary.get();
    services.pOutput = &g_output;
    // A trailing slash is appended so that file names can be joined straight onto the folder.
    services.strEdsLibraryPath = (strFolder + "/").c_str();
    // Each call replaces the services as a whole, so the last folder given is the one in use.
    SetEdsServices(services);
}

std::string AdapterEds(unsigned nCode, unsigned nMinor)
{
    // Each generated file stays well under 1024 bytes for codes up to 1000; a longer one would be
    // truncated by snprintf.
    char sz[1024];
    std::snprintf(sz, sizeof(sz),
        "[File]\n DescText = \"generated\";\n CreateDate = 01-15-2026;\n CreateTime = 09:00:00;\n Revision = 1.0;\n"
        "[Device]\n VendCode = 1;\n VendName = \"Maker & Co\";\n ProdType = 12;\n ProdTypeStr = \"Adapter\";\n"
        " ProdCode = %u;\n MajRev = 1;\n MinRev = %u;\n ProdName = \"Adapter %u\";\n Catalog = \"CAT-%u\";\n"
        "[Device Classification]\n Class1 = EtherNetIP;\n",
        nCode, nMinor, nCode, nCode);
    return sz;
}

// Silent import of 1,000 files, each copied in and catalogued, into an empty library.
void BM_ImportThousandFiles(benchmark::State& state)
{
    CTempDir sources;
    std::vector<std::string> paths;
    for (unsigned n = 0; n < 1000; ++n) {
        paths.push_back(sources.File("f" + std::to_string(n) + ".eds"));
        // Product codes run from 1 to 1000, and minor revisions cycle 1, 2, 3: file 0 gets minor 1
        // and file 4 gets minor 2.
        CTempDir::WriteText(paths.back(), AdapterEds(n + 1, 1 + n % 3));
    }
    for (auto _ : state) {
        // The fresh library folder, the empty catalogue, the analyzer and the importer are all set
        // up untimed, so each timed pass imports into an empty library.
        state.PauseTiming();
        CTempDir library;
        UseLibrary(library.Path().string());
        GetLibraryCatalog().Create();
        CAnalyzeEDS analyzer;
        analyzer.Init(CAnalyzeEDS::EN_MODE_FAST);
        CEdsLibraryImport import;
        import.SetSilent();
        state.ResumeTiming();
        for (const std::string& path : paths) {
            CString strError;
            BYTE byStatus = 0;
            CAppParamGroup* pNode = nullptr;
            import.ImportEdsFile(nullptr, path.c_str(), &analyzer, strError, byStatus, pNode);
            // pHold takes ownership of the returned node, so it is deleted once this file has been
            // catalogued.
            std::unique_ptr<CAppParamGroup> pHold(pNode);
            ST_CATALOG_ENTRY entry;
            // A file is catalogued only if a node came back, its analysis did not fail and an
            // entry could be built from it.
            if (pNode != nullptr && byStatus != CEdsLibraryImport::EN_ANALYSIS_FAILED && MakeCatalogEntry(pNode, entry))
                GetLibraryCatalog().AddEntry(entry);
        }
        state.PauseTiming();
        // Clearing is untimed; the temporary library folder goes away when the iteration's scope
        // ends.
        GetLibraryCatalog().Clear();
        state.ResumeTiming();
    }
    // Each iteration imports 1000 files, which gives the items-per-second figure.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1000);
}
BENCHMARK(BM_ImportThousandFiles)->Unit(benchmark::kMillisecond);

// A catalogue of 10,000 entries, written once.
const std::string& BigCatalogue()
{
    // s_dir and s_path are static and an empty s_path means the catalogue is not yet written, so
    // all three benchmarks share one file built on first use.
    static CTempDir s_dir;
    static std::string s_path;
    if (s_path.empty()) {
        UseLibrary(s_dir.Path().string());
        GetLibraryCatalog().Create();
        for (unsigned n = 0; n < 10000; ++n) {
            ST_CATALOG_ENTRY entry;
            // Four entries share each product code, with minor revisions 0 to 3. For example, n =
            // 9960 to 9963 give product code 2491, so the codes run from 1 to 2500.
            entry.strFileName = MakeCatalogFileName(1, 12, static_cast<uint16_t>(n / 4 + 1), 1, static_cast<uint8_t>(n % 4));
            entry.strVendCode = "1";
            entry.strVendName = "Maker & Co";
            entry.strProdType = "12";
            entry.strProdName = "Adapter " + std::to_string(n);
            entry.strMajRev = "1";
            entry.strMinRev = std::to_string(n % 4);
            entry.strRevision = "1.0";
            entry.nEdsType = 2;
            GetLibraryCatalog().AddEntry(entry);
        }
        s_path = s_dir.File("edslist.xml");
        GetLibraryCatalog().Save(s_path, 3);
        // The catalogue is cleared after saving, so each benchmark starts empty and loads the file
        // itself.
        GetLibraryCatalog().Clear();
    }
    return s_path;
}

void BM_LoadCatalogue(benchmark::State& state)
{
    const std::string& path = BigCatalogue();
    for (auto _ : state) {
        // Only the load is timed; clearing the catalogue before the next load is not.
        benchmark::DoNotOptimize(GetLibraryCatalog().Load(path));
        state.PauseTiming();
        GetLibraryCatalog().Clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadCatalogue)->Unit(benchmark::kMillisecond);

// One entry by name and one identity by revision, both near the end of the catalogue.
void BM_LookupPair(benchmark::State& state)
{
    GetLibraryCatalog().Load(BigCatalogue());
    // Product 2490 with minor 2 is entry n = 2489 × 4 + 2 = 9958, near the end of the 10,000
    // entries.
    const CString strName = MakeCatalogFileName(1, 12, 2490, 1, 2).c_str();
    for (auto _ : state) {
        benchmark::DoNotOptimize(FindCatalogEntry(strName, 0));
        CEDSIdentity identity;
        // Minor 3 of the same product is entry 9959.
        identity.SetIdentity(1, 12, 2490, 1, 3);
        benchmark::DoNotOptimize(identity.FindInCatalog(GetLibraryCatalog(), 2));
    }
    GetLibraryCatalog().Clear();
}
BENCHMARK(BM_LookupPair)->Unit(benchmark::kMillisecond);

void BM_SaveCatalogue(benchmark::State& state)
{
    // The catalogue is loaded once, and each iteration saves it over the same target file.
    GetLibraryCatalog().Load(BigCatalogue());
    CTempDir target;
    const std::string path = target.File("edslist.xml");
    for (auto _ : state)
        benchmark::DoNotOptimize(GetLibraryCatalog().Save(path, 3));
    GetLibraryCatalog().Clear();
}
BENCHMARK(BM_SaveCatalogue)->Unit(benchmark::kMillisecond);

} // namespace
