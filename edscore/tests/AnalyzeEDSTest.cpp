/*
 * Checks CAnalyzeEDS through its public calls: Init picks a keyword list from the library root
 * held in the EDS services, and Run or RunMemory then reads an EDS text statement by statement
 * into a caller's CAppParamGroup. Each test builds its own analyser on the EdsTest fixture, whose
 * m_output and m_boxes record log lines and message boxes in order. The sink set with
 * SetStatementSink is called for each statement during a run, so tests use it to probe the log,
 * throw, or call Clear in mid-run. OpenFileCount and LogPrefix compare process state before and
 * after runs to show that files are closed and the log's file prefix removed after success, error,
 * exception and Clear.
 */
#include "EdsTestSupport.h"

#include "edscore/EdsKeys.h"
#include "vantor/AppParamValue.h"

#include <filesystem>
#include <stdexcept>

namespace {

// Counts the process's open descriptors by listing /proc/self/fd, so it works only where that
// directory exists; the listing's own descriptor is counted in each call, so two counts taken
// around a run are equal when the run leaves no file open.
size_t OpenFileCount()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++n;
    return n;
}

// What the library log puts in front of an error now.
std::string LogPrefix(CRecordingOutput& output)
{
    // Clearing first makes the probe the only recorded line, so back() is its text as the log
    // formats it now; earlier recorded messages are lost, so callers check theirs before calling
    // this.
    output.m_messages.clear();
    CAppLog::DisplayErrorMessage("probe");
    return output.m_messages.empty() ? std::string("(nothing)") : output.m_messages.back().first;
}

class AnalyzeEDSTest : public EdsTest
{
};

TEST_F(AnalyzeEDSTest, InitRefusesBadModesAndMissingLibraryData)
{
    {
        CAnalyzeEDS analyzer;
        // 3 is neither mode, so Init fails, leaves the object uninitialised and shows a box.
        EXPECT_FALSE(analyzer.Init(3));
        EXPECT_FALSE(analyzer.IsInit());
    }
    ST_EDS_SERVICES services = GetEdsServices();
    // With no library root Init cannot look up either list and fails before reading any keyword.
    services.pLibraryRoot = nullptr;
    SetEdsServices(services);
    {
        CAnalyzeEDS analyzer;
        EXPECT_FALSE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    }
    // An empty group is a root holding neither KEY_EDS_LIST_FULL nor KEY_EDS_LIST_FAST, so each
    // mode fails naming the list key it missed, and the error text follows the latest call.
    CAppParamGroup emptyLibrary;
    services.pLibraryRoot = &emptyLibrary;
    SetEdsServices(services);
    {
        CAnalyzeEDS analyzer;
        EXPECT_FALSE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
        EXPECT_STREQ(analyzer.GetErrorText(), "\"KEY_EDS_LIST_FULL\" not found in lib_tcp.xml. Bad version of lib_tcp.xml.");
        EXPECT_FALSE(analyzer.Init(CAnalyzeEDS::EN_MODE_FAST));
        EXPECT_STREQ(analyzer.GetErrorText(), "\"KEY_EDS_LIST_FAST\" not found in lib_tcp.xml. Bad version of lib_tcp.xml.");
    }
    // Each of the four failures above shows one box, in the order of the calls.
    EXPECT_EQ(m_boxes, std::vector<std::string>({"Error bad analyze type in CAnalyzeEDS::Init.",
                           "Error. Root Library not found.",
                           "\"KEY_EDS_LIST_FULL\" not found in lib_tcp.xml. Bad version of lib_tcp.xml.",
                           "\"KEY_EDS_LIST_FAST\" not found in lib_tcp.xml. Bad version of lib_tcp.xml."}));
}

TEST_F(AnalyzeEDSTest, TheFirstInitKeepsItsList)
{
    CAnalyzeEDS analyzer;
    // A second Init on an initialised object returns TRUE but changes nothing: the mode and table
    // stay those of the first call.
    ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FAST));
    EXPECT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    EXPECT_EQ(analyzer.GetMode(), CAnalyzeEDS::EN_MODE_FAST);
    EXPECT_NE(analyzer.GetKeyword("VendCode"), nullptr);
    EXPECT_EQ(analyzer.GetKeyword("Param"), nullptr); // only in the full list
    // Four sections, matching the four kind-0 entries the fast list is checked for in the data
    // tests.
    EXPECT_EQ(analyzer.GetSectionCount(), 4);
    // The table holds each entry under its own spelling and in capitals, and lookups compare
    // exactly, so an all-lowercase form finds nothing.
    EXPECT_NE(analyzer.GetKeyword("VENDCODE"), nullptr); // the capitals of each entry too
    EXPECT_EQ(analyzer.GetKeyword("vendcode"), nullptr);
}

TEST_F(AnalyzeEDSTest, TableEntriesTakeKindNameAndTheLastOfAKey)
{
    CAppParamGroup library;
    // A hand-built library holding only the full list, so each entry added below shows how Init
    // turns a value into a kind and a minimum argument count.
    auto* pList = library.SetAt(KEY_EDS_LIST_FULL, new CAppParamGroup);
    ASSERT_NE(pList, nullptr);
    auto add = [&](const char* pszKey, const char* pszName, const char* pszValue) {
        auto* p = new CAppParamValue(pszName);
        if (pszValue != nullptr)
            p->SetValue(CString(pszValue));
        // SetAt keeps the node only when it returns it with pList as parent; otherwise the lambda
        // deletes it so nothing leaks.
        if (pList->SetAt(pszKey, p) == nullptr || p->GetParent() != pList)
            delete p;
    };
    // Kind 0 marks a section; 16, -1, no value and the text "two" are refused and leave no entry,
    // while " 8 " with spaces is read as 8.
    add("Device", "", "0");
    add("VendCode", "Vendor", "2");
    add("Bad", "", "16");
    add("Negative", "", "-1");
    add("NoValue", "", nullptr);
    add("Text", "", "two");
    add("Connection", "", " 8 ");
    ST_EDS_SERVICES services = GetEdsServices();
    services.pLibraryRoot = &library;
    SetEdsServices(services);

    CAnalyzeEDS analyzer;
    ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    const auto* pDevice = analyzer.GetKeyword("Device");
    ASSERT_NE(pDevice, nullptr);
    // An entry with an empty name takes its key as name.
    EXPECT_EQ(pDevice->m_strName, "Device"); // no name: the key
    // Minimum argument counts by kind as checked here: kind 0 needs 1 (the header alone), kind 2
    // needs 3, kind 8 needs 5.
    EXPECT_EQ(pDevice->m_nMinArgs, 1);
    const auto* pVendCode = analyzer.GetKeyword("VendCode");
    ASSERT_NE(pVendCode, nullptr);
    EXPECT_EQ(pVendCode->m_strName, "Vendor");
    EXPECT_EQ(pVendCode->m_nKind, 2);
    EXPECT_EQ(pVendCode->m_nMinArgs, 3);
    EXPECT_EQ(analyzer.GetKeyword("vendcode"), nullptr); // exact case
    for (const char* pszSkipped : {"Bad", "Negative", "NoValue", "Text"})
        EXPECT_EQ(analyzer.GetKeyword(pszSkipped), nullptr) << pszSkipped;
    ASSERT_NE(analyzer.GetKeyword("Connection"), nullptr);
    EXPECT_EQ(analyzer.GetKeyword("Connection")->m_nMinArgs, 5);
    // Only Device has kind 0, so one section.
    EXPECT_EQ(analyzer.GetSectionCount(), 1);
}

TEST_F(AnalyzeEDSTest, RunBeforeInitAndAMissingFile)
{
    CAnalyzeEDS analyzer;
    CAppParamGroup root;
    // Run before Init fails at once with a box and opens nothing.
    EXPECT_FALSE(analyzer.Run(m_tmp.File("t.eds").c_str(), &root, nullptr));
    EXPECT_EQ(m_boxes, std::vector<std::string>({"The function Init must be called before the function Run."}));

    ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    const std::string missing = m_tmp.File("missing.eds");
    // Starting at TRUE shows that Run writes FALSE to the warning flag even when the file cannot
    // be opened.
    BOOL bWarning = TRUE;
    EXPECT_FALSE(analyzer.Run(missing.c_str(), &root, &bWarning));
    EXPECT_FALSE(bWarning);
    const std::string text = "impossible to open " + missing + " file.\n";
    // The open failure text names the full path and is both the error text and the single log
    // line, recorded with 0.
    EXPECT_EQ(analyzer.GetErrorText(), text);
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_EQ(m_output.m_messages[0], std::make_pair(text, 0));
}

TEST_F(AnalyzeEDSTest, AShortStatementStopsTheRunWithFileAndLine)
{
    const std::string path = Write("t.eds", "$ test file\n"
                                            "[File]\n"
                                            "        DescText = \"t\";\n"
                                            "\n"
                                            "[Device]\n"
                                            "        VendName = \"Tarvic\";\n"
                                            "        VendCode = ;\n"
                                            "        ProdCode = 1;\n");
    CAnalyzeEDS analyzer;
    ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    CAppParamGroup root;
    const size_t nFiles = OpenFileCount();
    EXPECT_FALSE(analyzer.Run(path.c_str(), &root, nullptr));
    // The failed run has closed its file.
    EXPECT_EQ(OpenFileCount(), nFiles);
    const std::string text = "Error during t.eds file analyze line 7. The key VendCode has insufficient number of argument. \n";
    EXPECT_EQ(analyzer.GetErrorText(), text);
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_EQ(m_output.m_messages[0], std::make_pair(text, 0));
    // After the run the log prefix no longer names t.eds.
    EXPECT_EQ(LogPrefix(m_output), "Error: probe");
}

TEST_F(AnalyzeEDSTest, MinimumArgumentsPerKind)
{
    struct
    {
        const char* pszStatement;
        bool bOk;
    } cases[] = {
        {"[Device]", true},
        {"VendName = \"x\";", true},
        {"VendName =;", false},
        {"VendName = \"\";", true},     // the empty string is a field
        {"Class1 = ;", true},           // Class, 1, = already makes three
        {"Connection1 = a;", false},    // kind 8 needs five
        {"Connection1 = a, b;", true},
        {"TSpec1 = ;", false},           // kind 15 needs four
        {"TSpec1 = TxRx;", true},
        {"Unknown = ;", true},           // not listed: ignored
    };
    CAnalyzeEDS analyzer;
    ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    // Each statement is followed by a complete identity so only the statement under test can make
    // the run fail; a fresh root per case keeps cases apart.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszStatement);
        CAppParamGroup root;
        const std::string text = std::string(c.pszStatement) + "\n" + ValidIdentity();
        // Worked counts: Connection1 = a, b; splits into Connection, 1, =, a, b, the five kind 8
        // needs; TSpec1 = TxRx; gives the four kind 15 needs; VendName = ""; gives three because
        // the empty quoted string is still a field.
        EXPECT_EQ(analyzer.RunMemory("k.eds", text.data(), text.size(), &root, nullptr), c.bOk ? TRUE : FALSE);
    }
}

TEST_F(AnalyzeEDSTest, AZeroByteBeforeTheEndIsAFormatError)
{
    std::string text = "[Device]\nVendName = \"a\";\n";
    text += '\0';
    text += "VendCode = 1;\n";
    CAnalyzeEDS analyzer;
    ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    CAppParamGroup root;
    const std::string path = Write("z.eds", text);
    EXPECT_FALSE(analyzer.Run(path.c_str(), &root, nullptr));
    EXPECT_STREQ(analyzer.GetErrorText(), "Error during z.eds file analyze line 3. Format error. \n");

    // Zero padding after the last statement is only an end.
    std::string padded = "[Device]\nVendName = \"a\";\n" + ValidIdentity();
    // Only zeros follow the last statement here, and the run succeeds into the same root used
    // above.
    padded.append(100, '\0');
    EXPECT_TRUE(analyzer.Run(Write("p.eds", padded).c_str(), &root, nullptr));
}

TEST_F(AnalyzeEDSTest, ARunEndsWithTheRootShownAndTheLogCleared)
{
    // CRLF endings: each CRLF counts as one line and the CR is in no argument, as seen[1] shows.
    const std::string path = Write("ok.eds", "[Device]\r\nVendName = \"Tarvic\";\r\n" + ValidIdentity());
    CAnalyzeEDS analyzer;
    ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    CAppParamGroup root;
    // The run sets the root's flags and name: afterwards only READ_ONLY of these two flags is set,
    // and the name equals the Device\ProdName value put in the tree here.
    root.ModifyFlags(0, CAppParam::EN_FLAG_HIDDEN | CAppParam::EN_FLAG_READ_ONLY);
    // The caller's template may already carry the product name.
    auto* pDevice = root.SetAt("Device", new CAppParamGroup);
    auto* pName = pDevice->SetAt("ProdName", new CAppParamValue);
    pName->SetValue(CString("Widget 3000"));

    std::vector<std::string> prefixes;
    std::vector<ST_STATEMENT> seen;
    // The sink sees each statement, section headers included, with its line number and its
    // arguments without quotes, and probes the log prefix while the run is in progress.
    analyzer.SetStatementSink([&](int nLine, const CStringArray& args) {
        ST_STATEMENT s{nLine, {}};
        for (const CString& a : args)
            s.args.push_back(a.str());
        seen.push_back(s);
        prefixes.push_back(LogPrefix(m_output));
    });
    BOOL bWarning = TRUE;
    const size_t nFiles = OpenFileCount();
    EXPECT_TRUE(analyzer.Run(path.c_str(), &root, &bWarning));
    EXPECT_EQ(OpenFileCount(), nFiles);
    EXPECT_FALSE(bWarning);
    EXPECT_EQ(root.GetName(nullptr), "Widget 3000");
    EXPECT_EQ(root.GetFlags() & (CAppParam::EN_FLAG_HIDDEN | CAppParam::EN_FLAG_READ_ONLY), CAppParam::EN_FLAG_READ_ONLY);
    // Two statements of this text, [Device] and VendName, plus those of the identity.
    ASSERT_EQ(seen.size(), 2u + Statements(ValidIdentity()).size());
    EXPECT_EQ(seen[1].nLine, 2);
    EXPECT_EQ(seen[1].args, std::vector<std::string>({"VendName", "=", "Tarvic"}));
    // During the run the log names the file; afterwards nothing.
    EXPECT_EQ(prefixes[0], "Error: File ok.eds. probe");
    EXPECT_EQ(LogPrefix(m_output), "Error: probe");
}

TEST_F(AnalyzeEDSTest, AnExceptionIsReportedAndClosesTheFile)
{
    const std::string path = Write("x.eds", "[Device]\nVendName = \"a\";\n" + ValidIdentity());
    CAnalyzeEDS analyzer;
    ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    // The throw in the first statement is caught by Run, which returns FALSE, closes the file and
    // logs a generic error naming the file.
    analyzer.SetStatementSink([](int, const CStringArray&) { throw std::runtime_error("boom"); });
    CAppParamGroup root;
    const size_t nFiles = OpenFileCount();
    EXPECT_FALSE(analyzer.Run(path.c_str(), &root, nullptr));
    EXPECT_EQ(OpenFileCount(), nFiles);
    ASSERT_FALSE(m_output.m_messages.empty());
    EXPECT_EQ(m_output.m_messages.back(),
        std::make_pair(std::string("Unexpected error with file x.eds in the function CAnalyzeEDS::Run."), 0));
    EXPECT_EQ(LogPrefix(m_output), "Error: probe");

    // A null root is no tree to fill.
    analyzer.SetStatementSink(nullptr);
    // A null root fails without leaving a file open.
    EXPECT_FALSE(analyzer.Run(path.c_str(), nullptr, nullptr));
    EXPECT_EQ(OpenFileCount(), nFiles);

    // The object is good for the next file.
    EXPECT_TRUE(analyzer.Run(path.c_str(), &root, nullptr));
    EXPECT_STREQ(analyzer.GetErrorText(), "");
}

TEST_F(AnalyzeEDSTest, ClearClosesAnOpenFileAndEmptiesTheTable)
{
    CAnalyzeEDS analyzer;
    ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
    const std::string path = Write("c.eds", "[Device]\nVendCode = ;\n");
    // The sink clears the object in mid-run: the file is closed at once, the
    // statement being read is gone (an error of the run), and the object
    // stays initialised with an empty table.
    const size_t nFiles = OpenFileCount();
    // Clear inside the sink closes the file before Run returns, as the count in the callback
    // shows; Run then fails with the generic error.
    analyzer.SetStatementSink([&](int, const CStringArray&) {
        analyzer.Clear();
        EXPECT_EQ(OpenFileCount(), nFiles);
    });
    CAppParamGroup root;
    EXPECT_FALSE(analyzer.Run(path.c_str(), &root, nullptr));
    EXPECT_STREQ(analyzer.GetErrorText(), "Unexpected error with file c.eds in the function CAnalyzeEDS::Run.");
    // Clear keeps the object initialised but empties its table, so later lookups find nothing.
    EXPECT_TRUE(analyzer.IsInit());
    EXPECT_EQ(analyzer.GetKeyword("VendCode"), nullptr);
}

} // namespace
