// Truncated and mutated EDS texts through the whole run: no crash, no hang, no
// leak (under the sanitizers), the file closed, and a result either way.
#include "EdsModelExercise.h"
#include "EdsTestSupport.h"

#include "edscore/EdsKeys.h"
#include "vantor/AppParamValue.h"

#include <filesystem>
#include <random>

namespace {

std::vector<std::string> Seeds()
{
    std::vector<std::string> seeds;
    for (const std::string& dir : {DataDir() + "/eds", FixtureDir()})
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::vector<unsigned char> bytes = CTempDir::Read(entry.path());
            seeds.emplace_back(bytes.begin(), bytes.end());
        }
    // Open quotes, comments and sections, and statements without their end.
    seeds.push_back("[Device]\nVendName = \"open quote\nVendCode = 1;\n");
    seeds.push_back("[Dev$ice]\n[\n]\n[[]]\nKey = a]b[c;\n= = = ;;;, , ,\n\"\"\"\"");
    seeds.push_back("Param1 = 0,,,0x0000,0xC8,4,\"A\"\"B\" $ c\n \"C\"\r\n,1,2,3\rParam2 = ;");
    return seeds;
}

class EdsFuzzTest : public EdsTest
{
protected:
    void RunAll(const std::string& text)
    {
        for (CAnalyzeEDS* pAnalyzer : {&m_full, &m_fast}) {
            CAppParamGroup root;
            BOOL bWarning = FALSE;
            pAnalyzer->RunMemory("f.eds", text.data(), text.size(), &root, &bWarning);
            ExerciseEdsModel(root);
        }
        m_output.m_messages.clear();
        ++m_nRuns;
    }

    void SetUp() override
    {
        EdsTest::SetUp();
        ASSERT_TRUE(m_full.Init(CAnalyzeEDS::EN_MODE_FULL));
        ASSERT_TRUE(m_fast.Init(CAnalyzeEDS::EN_MODE_FAST));
    }

    CAnalyzeEDS m_full;
    CAnalyzeEDS m_fast;
    size_t m_nRuns = 0;
};

// Each cut costs a run over the whole prefix, so every prefix of every seed would take minutes under
// the sanitizers: the seeds are cut next to each byte that ends or opens something (where a cut
// leaves a quote, section or statement open) and every 7 bytes between; the fuzz target does the rest.
TEST_F(EdsFuzzTest, SeedsCutNextToEveryDelimiter)
{
    static const std::string kMarks = "\n\r\";,=[]$";
    auto isMark = [](char c) { return kMarks.find(c) != std::string::npos; };
    for (const std::string& seed : Seeds())
        for (size_t n = 0; n <= seed.size(); ++n)
            if (n % 7 == 0 || (n > 0 && isMark(seed[n - 1])) || (n < seed.size() && isMark(seed[n])))
                RunAll(seed.substr(0, n));
    EXPECT_GT(m_nRuns, 1000u);
}

TEST_F(EdsFuzzTest, MutatedCopies)
{
    static const unsigned char kBytes[] = {0, 0x0D, 0x0A, '"', '$', '[', ']', ';', ',', '=', ' ', '\t', 0x80, 0x9F,
        0xC3, 0xE2, 0xEF, 0xFF, '0', 'x'};
    std::mt19937 random(20260115);
    const std::vector<std::string> seeds = Seeds();
    for (int nRound = 0; nRound < 3000; ++nRound) {
        std::string text = seeds[random() % seeds.size()];
        const int nEdits = 1 + static_cast<int>(random() % 8);
        for (int e = 0; e < nEdits; ++e) {
            const size_t nPos = text.empty() ? 0 : random() % (text.size() + 1);
            switch (random() % 5) {
            case 0: // one byte replaced
                if (nPos < text.size())
                    text[nPos] = static_cast<char>(kBytes[random() % sizeof(kBytes)]);
                break;
            case 1: // one byte inserted
                text.insert(nPos, 1, static_cast<char>(kBytes[random() % sizeof(kBytes)]));
                break;
            case 2: // a piece removed
                text.erase(nPos, random() % 64);
                break;
            case 3: // a piece repeated
                if (nPos < text.size())
                    text.insert(nPos, text.substr(nPos, random() % 200));
                break;
            case 4: // a random byte
                if (nPos < text.size())
                    text[nPos] = static_cast<char>(random() & 0xFF);
                break;
            }
        }
        RunAll(text);
    }
}

TEST_F(EdsFuzzTest, HugeTokensLinesAndStatements)
{
    RunAll("Key = " + std::string(3 * CEdsTokenizer::BUFFER_SIZE + 7, 'A') + ";\n");
    RunAll("Key = \"" + std::string(2 * CEdsTokenizer::BUFFER_SIZE, 'q') + "\n");
    RunAll("$" + std::string(100000, 'c'));
    RunAll(std::string(100000, ','));
    RunAll(std::string(50000, '\n') + "Key = ;");
    std::string longStatement = "Param1 =";
    for (int i = 0; i < 20000; ++i)
        longStatement += "\n  1,";
    RunAll(longStatement);
    std::string digits(40000, '7');
    RunAll(digits + " = 1;\n"); // a keyword that is all number
    RunAll(std::string(CEdsTokenizer::BUFFER_SIZE - 1, ' ') + "\xEF\xBB\xBF[Device]\nVendCode = ;\n");
    EXPECT_EQ(m_nRuns, 8u);
}

// Broken entries of the fuzz fixtures, one at a time: each gives its message
// (with file and line where the run writes it) and the run ends as it should.
TEST_F(EdsFuzzTest, BrokenEntriesGiveTheirMessages)
{
    const struct {
        const char* pszText;
        bool bOk;
        std::vector<std::pair<std::string, int>> messages;
    } kCases[] = {
        {"[Params]\nParam1 = 0,,,0,0xC6,1,\"N\";\n", false,
            {{"Error during f.eds file analyze line 2. Error. The number of fields of Param1 does not contain default "
              "value.  \n",
                0}}},
        {"[Params]\nParam1 = 0,,,0,0xC6,99999999999,\"N\",\"\",\"\",0,9,1;\n", true,
            {{"Warning in file f.eds at line 2 : Range error. \n", 0}}},
        {"[Params]\nParam1 = 0,,,0x0044,0xC6,1,\"N\",\"\",\"\",0,9,1;\n", true,
            {{"Warning in file f.eds at line 2 : Empty value. \n", 0}}},
        {"[Params]\nParam1 = 0,,,0,0xD0,1,\"S\",\"\",\"\",0xFFFFFFFF,0xFFFFFFFF,\"a\";\n", true, {}},
        {"[Params]\nParam1 = 0,,,0,0xDC,0xFFFF,\"P\",\"\",\"\",0xFFFFFFFF,,\"0G 1 222\";\n", true,
            {{"The path 0G 1 222 has an unexpected format. Expected format is two adjacent hexadecimal characters "
              "separated by a space.",
                1}}},
        {"[Params]\nParam1 = 0,,,0,0xC6,1,\"N\",\"\",\"\",0,9,1;\n[EnumPar]\nParam9 = \"x\";\n", true,
            {{"No Param associated to Param9 could be found in the EDS f.eds.", 1}}},
        {"[Groups]\nGroup1 = \"G\";\n", false,
            {{"Error during f.eds file analyze line 2. The key Group has insufficient number of argument. \n", 0}}},
        {"[Device]\nVendCode = 99999999999;\n", false,
            {{"Warning in file f.eds at line 2 : Range error. \n", 1},
                {"Error during f.eds file analyze line 2. Range error. \n", 0}}},
        // The readers of ports, connections, assemblies, variants and capacity.
        // A dropped connection is reported once, with its line, whichever word is wrong.
        {"[Connection Manager]\nConnection1 = 0x104010002, 0x1, , , , , , , , , , , \"C\", \"h\";\n", true,
            {{"Error during f.eds file analyze line 2. Error: \"Trigger And Transport\" field is not a 32 bits in "
              "C:Connection1. This connection is deleted from available connexion list. \n",
                0}}},
        {"[Connection Manager]\nConnection1 = 0x04010002, 0x1Z, , , , , , , , , , , \"C\", \"h\";\n", true,
            {{"Error during f.eds file analyze line 2. Error: \"Connection\" field is not a 32 bits in "
              "C:Connection1. This connection is deleted from available connexion list. \n",
                0}}},
        {"[Connection Manager]\nConnection1 = 0x1, 0x1, , , , , , , , , , \"C\", \"h\";\n", false,
            {{"Error during f.eds file analyze line 2. Syntax Error \n", 0}}},
        {"[Port]\nPort1 = TCP, \"E\";\n", false, {{"Error during f.eds file analyze line 2. Syntax Error \n", 0}}},
        {"[Capacity]\nTSpec1 = Tx, 32;\n", false, {{"Error during f.eds file analyze line 2. Syntax Error \n", 0}}},
        {"[Assembly]\nVariant1 = \"v\", \"h\", , , , Param1, 0x1G, Param2, 1, Param3;\n", false,
            {{"Error during f.eds file analyze line 2. Format error. \n", 0}}},
        {"[Assembly]\nVariant1 = \"v\", \"h\", , , , Param1, 1, Param2;\n", false,
            {{"Error during f.eds file analyze line 2. Error in Variant. Two entries shall be required. \n \n", 0}}},
        {"[Assembly]\nAssem1 = \"a\", \"\", , , , , 8, Assem1;\n", true,
            {{"Warning: the assembly Assem1 contains reference on itself. This reference is not used.\n", 1}}},
        {"[EnumPar]\nParam1 = \"x\";\n", false,
            {{"Error during f.eds file analyze line 1. The section EnumPar exists but the section Params is not found. "
              "\n",
                0}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszText);
        m_output.m_messages.clear();
        CAppParamGroup root;
        const std::string text = c.pszText;
        const std::string whole = text + ValidIdentity();
        EXPECT_EQ(m_full.RunMemory("f.eds", whole.data(), whole.size(), &root, nullptr) != FALSE, c.bOk);
        EXPECT_EQ(m_output.m_messages, c.messages);
    }
}

// A message written while a file is analysed names that file, though its data has
// no file name yet.
TEST_F(EdsFuzzTest, MessagesOfARunNameTheAnalysedFile)
{
    CAppParamGroup root;
    root.SetAt(KEY_INF_FILE_NAME, new CAppParamValue());
    const std::string whole = std::string("[Assembly]\nAssem1 = \"a\", \"\", , , , , 8, Assem1;\n") + ValidIdentity();
    EXPECT_TRUE(m_full.RunMemory("dev.eds", whole.data(), whole.size(), &root, nullptr));
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_EQ(m_output.m_messages[0].first.rfind("File dev.eds. ", 0), 0u) << m_output.m_messages[0].first;
    EXPECT_NE(m_output.m_messages[0].first.find("Assem1 contains reference on itself"), std::string::npos);
}

} // namespace
