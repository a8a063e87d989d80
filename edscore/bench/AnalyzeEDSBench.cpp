// The EDS analyser's speed: the tokenizer alone, full and fast runs on the
// installed EDS files and on a generated EDS of more than 1 MB, files per second
// for the small files under one Init, every EDS file of the repository in one
// call, the synthetic files of about 1 MB and 10 MB, and the time per parameter
// from 1,000 to 52,000 parameters (it stays flat when the analysis is linear).
#include "edscore/AnalyzeEDS.h"
#include "edscore/EdsServices.h"
#include "edscore/EdsKeys.h"
#include "edscore/EdsTokenizer.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamConnection.h"
#include "edscore/UserParamEnumSingleEIP.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppStreamBin.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"
#include "vantor/OutputInfoInterface.h"

#include "tarvic/TempDir.h"

#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* const kDataFiles[] = {"QNGeneric.eds", "QNAdvance.EDS", "QNEMOnly.eds", "QNGenericChassis.eds",
    "QNLocalSlave.eds", "template.qn", "rackopt.qn"};

// Returns the directory with a trailing slash, so callers append bare names from kDataFiles
// directly.
std::string EdsDir()
{
    return std::string(TARVIC_SOURCE_DIR) + "/data/eds/";
}

// Messages are counted, not written: the benchmark measures the work, not a log.
class CCountingOutput : public COutputInfoInterface
{
public:
    // Each message only bumps the counter and traces are dropped, so an analysis run does no
    // output work.
    void WriteMessage(CString, int) override { ++m_nMessages; }
    void WriteTrace(CString, int, int) override {}
    size_t m_nMessages = 0;
};

// The device library tree, loaded once for the whole program.
CAppParamGroup* Library()
{
    // Built on the first call only; every later call returns the same tree. If Load returns null
    // the pointer stays empty, so the next call loads again and registers the services again. The
    // XML and schema paths set here are global, which is why BM_RoundTripGenerated saves and
    // restores them around its own changes.
    static std::unique_ptr<CAppParamGroup> s_pLibrary;
    if (s_pLibrary == nullptr) {
        const std::string dir = std::string(TARVIC_SOURCE_DIR) + "/data/xml/";
        CAppToolsXML::SetPath(dir.c_str());
        CAppToolsXML::SetSchemaPath(dir.c_str());
        s_pLibrary.reset(CAppStreamXML::Load("lib_tcp", nullptr, "SYS_ROOT"));
        // Static so the pointer stored in the services stays valid after this function returns.
        static CCountingOutput s_output;
        ST_EDS_SERVICES services;
        services.pLibraryRoot = s_pLibrary.get();
        services.pOutput = &s_output;
        SetEdsServices(services);
    }
    return s_pLibrary.get();
}

// An EDS of a few thousand parameters, several assemblies and connections.
const std::string& GeneratedEds()
{
    // Built once and returned by reference. The text is never empty once built, so the empty check
    // alone decides whether to build it.
    static std::string s_text;
    if (!s_text.empty())
        return s_text;
    std::string& t = s_text;
    t = "$ Generated for the benchmark\r\n[File]\r\n  DescText = \"Generated device\";\r\n  CreateDate = 01-15-2026;\r\n"
        "  CreateTime = 09:00:00;\r\n  Revision = 1.0;\r\n\r\n[Device]\r\n  VendCode = 243;\r\n  VendName = \"Tarvic\";\r\n"
        "  ProdType = 12;\r\n  ProdTypeStr = \"Communications Adapter\";\r\n  ProdCode = 77;\r\n  MajRev = 1;\r\n"
        "  MinRev = 1;\r\n  ProdName = \"Generated\";\r\n  Catalog = \"GEN-1\";\r\n\r\n[Device Classification]\r\n"
        "  Class1 = EtherNetIP;\r\n\r\n[Params]\r\n";
    // snprintf truncates instead of overflowing, so each formatted Param block must stay under 512
    // bytes or the file is cut short without any error.
    char line[512];
    // 4000 Param entries, plus an Enum after every tenth one (Param10, Param20, and so on), which
    // gives the 400 Enum entries counted in kGeneratedEntries. i & 0xFF keeps the path byte to two
    // hex digits: i = 300 gives 2C. The default is i % 1000.
    for (int i = 1; i <= 4000; ++i) {
        std::snprintf(line, sizeof(line),
            "  Param%d =\r\n    0,                   $ reserved\r\n    6,\"20 04 24 %02X 30 03\", $ link path\r\n"
            "    0x0010,              $ descriptor\r\n    0xC7,2,              $ UINT, 2 bytes\r\n"
            "    \"Parameter %d\",\"ms\",\"Help text of parameter %d, long enough to be real\",\r\n"
            "    0,65535,%d,          $ min, max, default\r\n    1,1,1,0,,,,,0;\r\n",
            i, i & 0xFF, i, i, i % 1000);
        t += line;
        if (i % 10 == 0) {
            std::snprintf(line, sizeof(line), "  Enum%d = 0,\"Off\",1,\"On\",2,\"Auto\";\r\n", i);
            t += line;
        }
    }
    // Assembly i lists Param(i*16+1) to Param(i*16+16). Assembly 1 uses Param17 to Param32 and
    // assembly 16 uses Param257 to Param272, all within the 4000 built above. The sixteenth member
    // ends with ';' and the others with ','.
    t += "\r\n[Assembly]\r\n";
    for (int i = 1; i <= 16; ++i) {
        std::snprintf(line, sizeof(line), "  Assem%d = \"Assembly %d\", \"20 04 24 %02X\", 32, 0x0000, ,,\r\n", i, i, 100 + i);
        t += line;
        for (int m = 0; m < 16; ++m) {
            std::snprintf(line, sizeof(line), "    16,Param%d%s\r\n", i * 16 + m + 1, m == 15 ? ";" : ",");
            t += line;
        }
    }
    t += "\r\n[Connection Manager]\r\n";
    // Connection i refers to Assem i and Assem i+1, so Connection12 uses Assem13, which exists
    // because 16 were written.
    for (int i = 1; i <= 12; ++i) {
        std::snprintf(line, sizeof(line),
            "  Connection%d =\r\n    0x04010002, 0x44640405,\r\n    Param1, 32, Assem%d,\r\n    Param2, 32, Assem%d,\r\n"
            "    ,,\r\n    ,,\r\n    \"Connection %d\", \"\",\r\n    \"20 04 24 %02X 2C %02X 2C %02X\";\r\n",
            i, i, i + 1, i, 150, 100 + i, 101 + i);
        t += line;
    }
    t += "\r\n[Capacity]\r\n  MaxCIPConnections = 32;\r\n  TSpec1 = TxRx, 32, 4000;\r\n";
    return t;
}

// An EDS of 500 connections and 500 assemblies of 64 members (the
// connections' data formats), over 1,000 parameters.
constexpr int kModelConnections = 500;
// The checks in BM_RunModel and BM_BuildConnectionGroups name Connection500 and Assem500 directly,
// so changing these counts also needs those paths changed.
constexpr int kModelAssemblies = 500;
constexpr int kModelMembers = 64;

// Same cache-once pattern as GeneratedEds, but kept in a separate static string.
const std::string& GeneratedModelEds()
{
    static std::string s_text;
    if (!s_text.empty())
        return s_text;
    std::string& t = s_text;
    t = "[File]\r\n  DescText = \"Model\";\r\n  CreateDate = 01-15-2026;\r\n  CreateTime = 09:00:00;\r\n"
        "  Revision = 1.0;\r\n[Device]\r\n  VendCode = 243;\r\n  VendName = \"Tarvic\";\r\n  ProdType = 12;\r\n"
        "  ProdTypeStr = \"Adapter\";\r\n  ProdCode = 78;\r\n  MajRev = 1;\r\n  MinRev = 1;\r\n"
        "  ProdName = \"Model\";\r\n[Device Classification]\r\n  Class1 = EtherNetIP;\r\n[Params]\r\n";
    // Each assembly line is appended member by member, so the buffer only has to hold one piece,
    // not a whole 64-member line.
    char line[512];
    for (int i = 1; i <= 1000; ++i) {
        // The default i % 256 stays inside the declared range of 0 to 255.
        std::snprintf(line, sizeof(line), "  Param%d = 0,,,0x0000,0xC6,1,\"P%d\",\"\",\"\",0,255,%d;\r\n", i, i, i % 256);
        t += line;
    }
    t += "[Assembly]\r\n";
    for (int i = 1; i <= kModelAssemblies; ++i) {
        std::snprintf(line, sizeof(line), "  Assem%d = \"Assembly %d\", \"20 04 24 %02X\", , 0x0000, ,,", i, i, i & 0xFF);
        t += line;
        for (int m = 0; m < kModelMembers; ++m) {
            // Member m of assembly i is Param((i*7+m) % 1000 + 1), always between 1 and 1000. For
            // example, i = 1, m = 0 gives Param8, and i = 500, m = 63 gives Param564.
            std::snprintf(line, sizeof(line), "%s8,Param%d", m == 0 ? " " : ", ", (i * 7 + m) % 1000 + 1);
            t += line;
        }
        t += ";\r\n";
    }
    t += "[Connection Manager]\r\n";
    // The modulo wraps the second assembly, so Connection500 uses Assem500 and Assem1.
    for (int i = 1; i <= kModelConnections; ++i) {
        std::snprintf(line, sizeof(line),
            "  Connection%d = 0x04010002, 0x44240405, 10000,, Assem%d, 20000,, Assem%d, ,, ,, \"C%d\", \"\", "
            "\"20 04 24 01 2C 02 2C 03\";\r\n",
            i, (i - 1) % kModelAssemblies + 1, i % kModelAssemblies + 1, i);
        t += line;
    }
    return t;
}

// The Param and Enum entries of the generated file.
constexpr double kGeneratedEntries = 4000 + 400;

// Reads the whole file into a string. Here it serves only to get its size, outside the timed
// loops.
std::string ReadFile(const std::string& path)
{
    const std::vector<unsigned char> bytes = CTempDir::Read(path);
    return std::string(bytes.begin(), bytes.end());
}

// One tokenizer is reused: each iteration opens the same buffer, reads statements until GetArg
// stops returning EN_READ_MORE, and then closes it before the next open. nStatements grows across
// all iterations, and DoNotOptimize keeps that count from being optimized away.
void BM_Tokenizer(benchmark::State& state)
{
    const std::string& text = GeneratedEds();
    CEdsTokenizer tokenizer;
    CStringArray args;
    size_t nStatements = 0;
    for (auto _ : state) {
        tokenizer.OpenMemory(text.data(), text.size());
        while (tokenizer.GetArg(args, 1) == CEdsTokenizer::EN_READ_MORE)
            ++nStatements;
        tokenizer.Close();
    }
    benchmark::DoNotOptimize(nStatements);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_Tokenizer)->Unit(benchmark::kMillisecond);

// A run over the generated file, read from disk as the plug-in reads it.
void BM_RunGenerated(benchmark::State& state)
{
    // Called first so the library tree and services are in place before Init.
    Library();
    CTempDir dir;
    const std::string path = dir.File("generated.eds");
    // Written once before the loop, so file creation is not timed; only Run's read of the file is.
    CTempDir::WriteText(path, GeneratedEds());
    CAnalyzeEDS analyzer;
    // range(0) is the Init mode: 1 is labelled full and 2 fast. Returning right after
    // SkipWithError keeps the timed loop from running.
    if (!analyzer.Init(static_cast<int>(state.range(0)))) {
        state.SkipWithError("Init failed");
        return;
    }
    for (auto _ : state) {
        // A fresh root per iteration keeps results from piling up, and its destruction at the end
        // of the body is timed too.
        CAppParamGroup root;
        if (!analyzer.Run(path.c_str(), &root, nullptr))
            state.SkipWithError(analyzer.GetErrorText());
        // A full run builds every Param entry and folds the Enum entries into them.
        if (state.range(0) == 1 && dynamic_cast<CUserParamEnumSingleEIP*>(root._GetAt("Params\\Param4000")) == nullptr)
            state.SkipWithError("the Param and Enum entries were not built");
    }
    // GeneratedEds returns the cached string here, so this costs no rebuild.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(GeneratedEds().size()));
    // The entry rate is reported only in full mode, the only mode whose result is checked for
    // Param4000.
    if (state.range(0) == 1)
        state.counters["entries"] = benchmark::Counter(static_cast<double>(state.iterations()) * kGeneratedEntries,
            benchmark::Counter::kIsRate);
    state.SetLabel(state.range(0) == 1 ? "full" : "fast");
}
BENCHMARK(BM_RunGenerated)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A full analysis of the file of 500 connections and 500 assemblies.
void BM_RunModel(benchmark::State& state)
{
    // Unlike BM_RunGenerated, the text goes through RunMemory and no file is touched.
    Library();
    const std::string& text = GeneratedModelEds();
    CAnalyzeEDS analyzer;
    if (!analyzer.Init(CAnalyzeEDS::EN_MODE_FULL)) {
        state.SkipWithError("Init failed");
        return;
    }
    for (auto _ : state) {
        CAppParamGroup root;
        if (!analyzer.RunMemory("model.eds", text.data(), text.size(), &root, nullptr))
            state.SkipWithError(analyzer.GetErrorText());
        // Spot-checks the last connection and the last assembly, keyed under CONNECTIONMANAGER and
        // Assembly.
        if (root._GetAt("CONNECTIONMANAGER\\Connection500") == nullptr || root._GetAt("Assembly\\Assem500") == nullptr)
            state.SkipWithError("the connections and assemblies were not built");
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_RunModel)->Unit(benchmark::kMillisecond);

// Every connection of the analysed file given a fresh connection display group
// (RPI, modes, priorities, trigger, both sizes from a 64-member assembly, path).
void BM_BuildConnectionGroups(benchmark::State& state)
{
    // The analysis runs once before timing; only BuildConnectionGroup is measured.
    Library();
    const std::string& text = GeneratedModelEds();
    CAnalyzeEDS analyzer;
    CAppParamGroup root;
    if (!analyzer.Init(CAnalyzeEDS::EN_MODE_FULL) ||
        !analyzer.RunMemory("model.eds", text.data(), text.size(), &root, nullptr)) {
        state.SkipWithError("the model does not analyse");
        return;
    }
    // The 500 connection pointers are looked up once, so the timed loop does no path lookups.
    std::vector<CUserParamConnection*> connections;
    for (int i = 1; i <= kModelConnections; ++i)
        connections.push_back(
            dynamic_cast<CUserParamConnection*>(root._GetAt(("CONNECTIONMANAGER\\Connection" + std::to_string(i)).c_str())));
    // DWORD values to match the VT_UI4 type given to the RPI entry below. They bound the RPI to 1
    // through 3200.
    CAppVariant vMin;
    vMin = static_cast<DWORD>(1);
    CAppVariant vMax;
    vMax = static_cast<DWORD>(3200);
    for (auto _ : state) {
        for (CUserParamConnection* pConnection : connections) {
            // Each pass seeds a new group with the connection-type, key and bounded RPI entries,
            // then hands it to BuildConnectionGroup with the analysed root. The run is marked
            // failed if no input-size entry comes back.
            CAppParamGroup group;
            group.SetAt(KEY_CONNTYPE, new CAppParamValue());
            group.SetAt(KEY_KEY_CONN, new CAppParamValue());
            auto* pRpi = group.SetAt(KEY_GEN_RPI, new CAppParamNumeric());
            pRpi->SetType(VT_UI4);
            pRpi->SetMinValue(vMin);
            pRpi->SetMaxValue(vMax);
            pConnection->BuildConnectionGroup(&group, nullptr, &root);
            if (group._GetAt(KEY_GEN_INPUT_SIZE) == nullptr)
                state.SkipWithError("no input size");
        }
    }
    // The rate is iterations times 500 connections over elapsed time.
    state.counters["connections"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kModelConnections, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuildConnectionGroups)->Unit(benchmark::kMillisecond);

// The analysed generated file saved and loaded again, in binary (arg 0) or XML (arg 1).
void BM_RoundTripGenerated(benchmark::State& state)
{
    Library();
    CTempDir dir;
    const std::string path = dir.File("generated.eds");
    CTempDir::WriteText(path, GeneratedEds());
    CAnalyzeEDS analyzer;
    CAppParamGroup root;
    // The saved root carries the SYS_ROOT key, the same key the XML load below is given.
    root.SetKey("SYS_ROOT");
    // The analysis runs once before timing, and this early return comes before the global XML
    // paths change, so nothing needs restoring on that path.
    if (!analyzer.Init(CAnalyzeEDS::EN_MODE_FULL) || !analyzer.Run(path.c_str(), &root, nullptr)) {
        state.SkipWithError("the generated file does not analyse");
        return;
    }
    const bool bXml = state.range(0) == 1;
    // The XML paths are global and were set by Library(), so they are saved here, pointed at the
    // temporary directory for the loop, and restored afterwards. A break out of the loop still
    // reaches the restore.
    const CString strOldPath = CAppToolsXML::GetPath();
    const CString strOldSchema = CAppToolsXML::GetSchemaPath();
    CAppToolsXML::SetPath((dir.Path().string() + "/").c_str());
    CAppToolsXML::SetSchemaPath((dir.Path().string() + "/").c_str());
    // A minimal schema file is written into the temporary directory, which is now the schema path.
    CTempDir::WriteText(dir.File("EIP-schDescription.xdr"), "<Schema name=\"Description\"/>\n");
    const CString strBin(dir.File("round.bin").c_str());
    size_t nBytes = 0;
    for (auto _ : state) {
        std::unique_ptr<CAppParamGroup> pBack;
        try {
            if (bXml) {
                // Saves under the name round in the current XML path; after the loop the size is
                // read from round.xml in the same directory.
                CAppStreamXML::Save("round", &root);
                pBack.reset(CAppStreamXML::Load("round", nullptr, "SYS_ROOT"));
            } else {
                CAppStreamBin::Save(&root, strBin, nullptr);
                pBack.reset(CAppStreamBin::Load(strBin));
            }
        } catch (...) {
            state.SkipWithError("the round trip failed");
            break;
        }
        // The last parameter is checked to show that the whole Params branch came back.
        if (pBack == nullptr || pBack->_GetAt("Params\\Param4000") == nullptr) {
            state.SkipWithError("the round trip lost parameters");
            break;
        }
    }
    // The size is taken from the file of the last save, after timing ends.
    nBytes = ReadFile(bXml ? dir.File("round.xml") : dir.File("round.bin")).size();
    CAppToolsXML::SetPath(strOldPath);
    CAppToolsXML::SetSchemaPath(strOldSchema);
    state.counters["file_bytes"] = static_cast<double>(nBytes);
    state.counters["entries"] = benchmark::Counter(static_cast<double>(state.iterations()) * kGeneratedEntries,
        benchmark::Counter::kIsRate);
    state.SetLabel(bXml ? "XML save and load" : "binary save and load");
}
BENCHMARK(BM_RoundTripGenerated)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each installed file, full and fast.
void BM_RunDataFile(benchmark::State& state)
{
    Library();
    // range(1) indexes kDataFiles, and ArgsProduct pairs both modes with indexes 0 to 6, which
    // gives 14 runs. A new file must get its index added there.
    const std::string path = EdsDir() + kDataFiles[state.range(1)];
    CAnalyzeEDS analyzer;
    if (!analyzer.Init(static_cast<int>(state.range(0)))) {
        state.SkipWithError("Init failed");
        return;
    }
    for (auto _ : state) {
        CAppParamGroup root;
        if (!analyzer.Run(path.c_str(), &root, nullptr))
            state.SkipWithError(analyzer.GetErrorText());
    }
    // The file is read here only for its size, after the timed loop.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(ReadFile(path).size()));
    state.SetLabel(std::string(kDataFiles[state.range(1)]) + (state.range(0) == 1 ? " full" : " fast"));
}
BENCHMARK(BM_RunDataFile)->ArgsProduct({{1, 2}, {0, 1, 2, 3, 4, 5, 6}})->Unit(benchmark::kMicrosecond);

// Files per second: the small files one after the other under one Init, as the library lists them.
void BM_SmallFilesPerSecond(benchmark::State& state)
{
    Library();
    CAnalyzeEDS analyzer;
    // One Init serves every file, the way a library scan analyses file after file.
    if (!analyzer.Init(static_cast<int>(state.range(0)))) {
        state.SkipWithError("Init failed");
        return;
    }
    std::vector<std::string> paths;
    for (const char* pszFile : kDataFiles)
        paths.push_back(EdsDir() + pszFile);
    for (auto _ : state) {
        for (const std::string& path : paths) {
            CAppParamGroup root;
            // Run's result is not checked, so every file attempted counts as an item.
            analyzer.Run(path.c_str(), &root, nullptr);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(paths.size()));
    state.SetLabel(state.range(0) == 1 ? "files, full" : "files, fast");
}
BENCHMARK(BM_SmallFilesPerSecond)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A file of N parameters, each with an enumeration, one assembly of 16 members for
// every 16 parameters and one connection for every 100 (at least one).
std::string SyntheticEds(int nParams)
{
    // Unlike GeneratedEds, every parameter gets its own Enum, and its default i % 3 is one of the
    // enum values 0, 1 and 2.
    std::string t = "[File]\r\n  DescText = \"Synthetic\";\r\n  CreateDate = 01-15-2026;\r\n  CreateTime = 09:00:00;\r\n"
                    "  Revision = 1.0;\r\n[Device]\r\n  VendCode = 243;\r\n  VendName = \"Tarvic\";\r\n  ProdType = 12;\r\n"
                    "  ProdTypeStr = \"Adapter\";\r\n  ProdCode = 79;\r\n  MajRev = 1;\r\n  MinRev = 1;\r\n"
                    "  ProdName = \"Synthetic\";\r\n  Catalog = \"SYN-1\";\r\n[Device Classification]\r\n"
                    "  Class1 = EtherNetIP;\r\n[Params]\r\n";
    // About 420 bytes per parameter plus room for the header is reserved, to avoid repeated
    // regrowth on the large sizes.
    t.reserve(static_cast<size_t>(nParams) * 420 + 4096);
    char line[512];
    for (int i = 1; i <= nParams; ++i) {
        std::snprintf(line, sizeof(line),
            "  Param%d =\r\n    0,                   $ reserved\r\n    6,\"20 04 24 %02X 30 03\", $ link path\r\n"
            "    0x0010,              $ descriptor\r\n    0xC7,2,              $ UINT, 2 bytes\r\n"
            "    \"Parameter %d\",\"ms\",\"Help text of parameter %d\",\r\n"
            "    0,65535,%d,          $ min, max, default\r\n    1,1,1,0,,,,,0;\r\n"
            "  Enum%d = 0,\"Off\",1,\"On\",2,\"Auto\";\r\n",
            i, i & 0xFF, i, i, i % 3, i);
        t += line;
    }
    // nParams / 16 assemblies with a minimum of one. For example, 1000 parameters give 62
    // assemblies.
    const int nAssemblies = nParams / 16 > 0 ? nParams / 16 : 1;
    t += "[Assembly]\r\n";
    for (int a = 1; a <= nAssemblies; ++a) {
        std::snprintf(line, sizeof(line), "  Assem%d = \"Assembly %d\", \"20 04 24 %02X\", , 0x0000, ,,", a, a, a & 0xFF);
        t += line;
        for (int m = 0; m < 16; ++m) {
            // Member m of assembly a is Param(((a-1)*16+m) % nParams + 1). With 10 parameters, the
            // single assembly's members 10 to 15 wrap back to Param1 to Param6.
            std::snprintf(line, sizeof(line), "%s16,Param%d", m == 0 ? " " : ", ", ((a - 1) * 16 + m) % nParams + 1);
            t += line;
        }
        t += ";\r\n";
    }
    // One connection per 100 parameters with a minimum of one. For example, 1000 parameters give
    // 10 connections.
    const int nConnections = nParams / 100 > 0 ? nParams / 100 : 1;
    t += "[Connection Manager]\r\n";
    for (int c = 1; c <= nConnections; ++c) {
        std::snprintf(line, sizeof(line),
            "  Connection%d = 0x04010002, 0x44240405, Param1, 32, Assem%d, Param2, 32, Assem%d, ,, ,, \"C%d\", \"\", "
            "\"20 04 24 01 2C 02 2C 03\";\r\n",
            c, (c - 1) % nAssemblies + 1, c % nAssemblies + 1, c);
        t += line;
    }
    return t;
}

// The number of parameters that makes a synthetic file of about the given size.
int ParamsForBytes(size_t nBytes)
{
    // The per-parameter size comes from a 100-parameter sample, which also spreads the header and
    // its six assemblies and one connection over those 100. The sample is rebuilt on every call,
    // and integer division rounds both steps down, so the size is only approximate.
    const size_t nPerParam = SyntheticEds(100).size() / 100;
    return static_cast<int>(nBytes / nPerParam);
}

// One full analysis of a synthetic file, in memory; the result must hold the last
// parameter folded into its enumeration.
void RunSynthetic(benchmark::State& state, int nParams)
{
    Library();
    // The text and the checked path are built before Init, so neither is timed.
    const std::string text = SyntheticEds(nParams);
    const std::string strLast = "Params\\Param" + std::to_string(nParams);
    CAnalyzeEDS analyzer;
    if (!analyzer.Init(CAnalyzeEDS::EN_MODE_FULL)) {
        state.SkipWithError("Init failed");
        return;
    }
    for (auto _ : state) {
        CAppParamGroup root;
        // The break after SkipWithError ends the loop at once instead of repeating the failure.
        if (!analyzer.RunMemory("synthetic.eds", text.data(), text.size(), &root, nullptr)) {
            state.SkipWithError(analyzer.GetErrorText());
            break;
        }
        // The check passes only when the last parameter's node is a CUserParamEnumSingleEIP.
        if (dynamic_cast<CUserParamEnumSingleEIP*>(root._GetAt(strLast.c_str())) == nullptr) {
            state.SkipWithError("the parameters were not folded into their enumerations");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["bytes"] = static_cast<double>(text.size());
    // params records the size. The per_param counter below multiplies nParams by the iterations
    // and divides by elapsed time, and kInvert turns that rate into seconds per parameter.
    state.counters["params"] = static_cast<double>(nParams);
    // Seconds per parameter: flat from 1,000 to 52,000 parameters when the analysis is linear.
    state.counters["per_param"] = benchmark::Counter(static_cast<double>(nParams),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The synthetic files of about 1 MB and 10 MB (argument: megabytes).
void BM_SyntheticFile(benchmark::State& state)
{
    // Megabytes are decimal here: an argument of 10 asks ParamsForBytes for 10,000,000 bytes.
    RunSynthetic(state, ParamsForBytes(static_cast<size_t>(state.range(0)) * 1000 * 1000));
}
BENCHMARK(BM_SyntheticFile)->Arg(1)->Arg(10)->Unit(benchmark::kMillisecond);

// Time per parameter (argument: parameters).
void BM_SyntheticParams(benchmark::State& state)
{
    // The argument is the parameter count, from 1,000 up to 52,000, which doubles from 13,000 on.
    RunSynthetic(state, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_SyntheticParams)->Arg(1000)->Arg(13000)->Arg(26000)->Arg(52000)->Unit(benchmark::kMillisecond);

// Every EDS file of the repository (the real-file shapes: a few KB each) in one call,
// under one Init, read from disk.
void BM_RepositoryFiles(benchmark::State& state)
{
    Library();
    std::vector<std::string> paths;
    int64_t nBytes = 0;
    // The error_code form of the iterator constructor makes a missing directory give no entries
    // instead of throwing.
    for (const char* pszDir : {"/data/eds", "/edscore/tests/fixtures", "/scripts/e2e/devices/base"}) {
        std::error_code ec;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::string(TARVIC_SOURCE_DIR) + pszDir, ec)) {
            // The extension is lowercased, so names such as QNAdvance.EDS match ".eds" too.
            std::string strExt = entry.path().extension().string();
            for (char& c : strExt)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (entry.is_regular_file() && strExt == ".eds") {
                paths.push_back(entry.path().string());
                // Sizes are summed once here for the bytes-processed figure, not read again after
                // timing.
                nBytes += static_cast<int64_t>(entry.file_size());
            }
        }
    }
    CAnalyzeEDS analyzer;
    // With no files found there is nothing to measure, so this case is skipped like a failed Init.
    if (paths.empty() || !analyzer.Init(CAnalyzeEDS::EN_MODE_FULL)) {
        state.SkipWithError("no files, or Init failed");
        return;
    }
    for (auto _ : state) {
        for (const std::string& path : paths) {
            CAppParamGroup root;
            // Run's result is ignored, so a file that fails to analyse still counts in the totals.
            analyzer.Run(path.c_str(), &root, nullptr);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(paths.size()));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * nBytes);
    // The label reports how many files were found, since that depends on the tree at run time.
    state.SetLabel(std::to_string(paths.size()) + " files");
}
BENCHMARK(BM_RepositoryFiles)->Unit(benchmark::kMillisecond);

} // namespace
