// The analyser's section, value, enumeration and parameter readers on small files.
#include "EdsTestSupport.h"

#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"

namespace {

// Runs the whole analyser on in-memory text and reads results from the m_root tree; messages go to
// the shared recording output and stay there between runs unless a test clears them.
class EdsReadersTest : public EdsTest
{
protected:
    // Analyses the text as "t.eds" in full mode into m_root.
    bool Analyse(const std::string& text, BOOL* pWarning = nullptr)
    {
        // A new analyser per call, so nothing carries over from an earlier Analyse.
        CAnalyzeEDS analyzer;
        EXPECT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
        m_root.RemoveAll();
        // ValidIdentity goes after the test's text, so line numbers in messages count from the
        // test's first line and a key the test already gave keeps its value.
        const std::string whole = text + ValidIdentity();
        const BOOL bOk = analyzer.RunMemory("t.eds", whole.data(), whole.size(), &m_root, pWarning);
        // Kept even on success so a failed assertion can print it.
        m_strError = analyzer.GetErrorText();
        return bOk != FALSE;
    }

    std::string Text(const char* pszPath)
    {
        CString s;
        // "(none)" marks an absent key, distinct from an empty value.
        if (!m_root.GetValue(pszPath, s))
            return "(none)";
        return s.str();
    }

    std::vector<std::pair<std::string, int>> Messages() const { return m_output.m_messages; }

    CAppParamGroup m_root;
    std::string m_strError;
};

// Identity keys placed first so that their values, such as VendName "First", win over those in
// ValidIdentity.
const char kDevice[] = "[Device]\n"
                       "VendCode = 1;\n"
                       "VendName = \"First\";\n"
                       "ProdType = 12;\n"
                       "ProdCode = 37;\n"
                       "MajRev = 2;\n"
                       "MinRev = 1;\n";

TEST_F(EdsReadersTest, IdentityNumbersStopTheRunOthersOnlyWarn)
{
    EXPECT_FALSE(Analyse("[Device]\nVendCode = 0x1G;\nProdType = 12;\n"));
    EXPECT_EQ(m_root._GetAt("Device\\VendCode"), nullptr);
    EXPECT_EQ(Messages(), (std::vector<std::pair<std::string, int>>{
                              {"Warning in file t.eds at line 2 : Format error. \n", 1},
                              {"Error during t.eds file analyze line 2. Format error. \n", 0}}));

    m_output.m_messages.clear();
    BOOL bWarning = FALSE;
    // The same text in [Capacity] only warns: the run succeeds, bWarning is set, and "0x1G" is
    // stored as 1.
    EXPECT_TRUE(Analyse("[Capacity]\nMaxCIPConnections = 0x1G;\n", &bWarning));
    EXPECT_TRUE(bWarning);
    DWORD dwValue = 0;
    ASSERT_TRUE(m_root.GetValue("Capacity\\MaxCIPConnections", dwValue));
    EXPECT_EQ(dwValue, 1u);
    EXPECT_EQ(Messages(), (std::vector<std::pair<std::string, int>>{
                              {"Warning in file t.eds at line 2 : Format error. \n", 1}}));
}

TEST_F(EdsReadersTest, SectionsValuesAndFirstStatementsWin)
{
    m_output.m_messages.clear();
    BOOL bWarning = FALSE;
    // VendName comes twice in [Device], ProdName holds < and >, and [Device] is opened again after
    // [File].
    ASSERT_TRUE(Analyse(std::string(kDevice) + "VendName = \"Second\";\nProdName = \"A<B>\";\nCatalog = \"C-1\";\n"
                                               "[File]\nDescText = \"d\";\n[Device]\nIcon = \"i.ico\";\n",
        &bWarning))
        << m_strError;
    EXPECT_EQ(Text("Device\\VendName"), "First");
    // Each < and > becomes a space, so "A<B>" gives "A B ".
    EXPECT_EQ(Text("Device\\ProdName"), "A B ");
    EXPECT_EQ(Text("Device\\Icon"), "i.ico"); // a section met again goes on in its group
    EXPECT_EQ(Text("File\\DescText"), "d");
    EXPECT_EQ(m_root._GetAt("Device")->GetName(nullptr), "Device");
    EXPECT_EQ(m_root._GetAt("Device\\VendName")->GetName(nullptr), "Vendor Name");
    EXPECT_TRUE(bWarning);
    EXPECT_EQ(Messages(), (std::vector<std::pair<std::string, int>>{
                              {"Warning in file t.eds at line 9 : The characters > and < are not supported by this "
                               "Tarvic in the EDS strings. There will be replaced by space character. \n",
                                  1}}));
    DWORD dwCode = 0;
    ASSERT_TRUE(m_root.GetValue("Device\\ProdCode", dwCode));
    EXPECT_EQ(dwCode, 37u);
}

TEST_F(EdsReadersTest, ClassesGroupsAndEnumerations)
{
    ASSERT_TRUE(Analyse("[Device Classification]\nClass1 = EtherNetIP;\nClass2 = A, B;\n"
                        "[Params]\n"
                        "Param1 = 0,,,0,0xC7,2,\"P\",\"\",\"\",0,9,1;\n"
                        "Enum1 = 0,\"Off\",1,\"On\",2;\n"
                        "[Groups]\nGroup1 = \"Main\",2,1,2;\n"))
        << m_strError;
    CAppParamEnumSingle* pClass = nullptr;
    // The header "Device Classification" is looked up as "DeviceClassification", with its blank
    // removed.
    ASSERT_TRUE(m_root.GetAt("DeviceClassification\\Class1", pClass));
    EXPECT_EQ(pClass->GetName(nullptr), "Class1");
    ASSERT_EQ(pClass->GetCount(), 1u);
    // Preset to 9 so that reading 0 proves GetEntry wrote it.
    DWORD dwValue = 9;
    CString strText;
    pClass->GetEntry(0, dwValue, strText);
    EXPECT_EQ(dwValue, 0u);
    EXPECT_EQ(strText, "EtherNetIP");
    ASSERT_TRUE(m_root.GetAt("DeviceClassification\\Class2", pClass));
    // "A, B" gives two entries.
    EXPECT_EQ(pClass->GetCount(), 2u);

    // An odd field count: the last value gets an empty text. At the end of
    // the file the enumeration is folded into its parameter.
    EXPECT_EQ(m_root._GetAt("Params\\Enum1"), nullptr);
    // Enum1 shares its number with Param1, which becomes an enumeration parameter holding Enum1's
    // entries.
    auto* pFolded = dynamic_cast<CUserParamEnumSingleEIP*>(m_root._GetAt("Params\\Param1"));
    ASSERT_NE(pFolded, nullptr);
    ASSERT_EQ(pFolded->GetCount(), 3u);
    const std::pair<DWORD, const char*> kEntries[] = {{0, "Off"}, {1, "On"}, {2, "2"}};
    for (UINT i = 0; i < 3; ++i) {
        pFolded->GetEntry(i, dwValue, strText);
        EXPECT_EQ(dwValue, kEntries[i].first);
        EXPECT_EQ(strText, kEntries[i].second); // an empty text shows its value
    }

    CAppParamEnumSingle* pGroup = nullptr;
    ASSERT_TRUE(m_root.GetAt("Groups\\Group1", pGroup));
    EXPECT_EQ(pGroup->GetName(nullptr), "Main");
    ASSERT_EQ(pGroup->GetCount(), 2u);
    // "Main",2,1,2 gives the name and two entries, the second with text "2".
    pGroup->GetEntry(1, dwValue, strText);
    EXPECT_EQ(strText, "2");
}

TEST_F(EdsReadersTest, ParamsAndEnumPar)
{
    m_output.m_messages.clear();
    // Param9's default 300 over 255 warns, and Param5 in [EnumPar] has no parameter of that key.
    ASSERT_TRUE(Analyse("[Params]\n"
                        "Param7 = 0,,,0,0xC6,1,\"Mode\",\"\",\"\",0,1,0;\n"
                        "Param8 = 0,,,0,0xD1,1,\"Bits\",\"\",\"\",0,3,0;\n"
                        "Param9 = 0,,,0,0xC6,1,\"Big\",\"\",\"\",0,255,300;\n"
                        "[EnumPar]\n"
                        "Param7 = \"Off\", \"On\";\n"
                        "Param8 = \"a\", \"b\", \"c\";\n"
                        "Param5 = \"x\";\n"))
        << m_strError;
    // [EnumPar] texts are numbered from the minimum and folded into their parameters.
    EXPECT_EQ(m_root._GetAt("Params")->GetName(nullptr), "Parameters");
    const struct
    {
        const char* pszKey;
        std::vector<std::pair<DWORD, std::string>> entries;
    } kFolded[] = {
        {"Params\\Param7", {{0, "Off"}, {1, "On"}}},
        // A binary parameter with maximum 3 (2 bits) numbers two of its three texts.
        {"Params\\Param8", {{0, "a"}, {1, "b"}, {0, "c"}}},
    };
    for (const auto& folded : kFolded) {
        SCOPED_TRACE(folded.pszKey);
        auto* pEnum = dynamic_cast<CUserParamEnumSingleEIP*>(m_root._GetAt(folded.pszKey));
        ASSERT_NE(pEnum, nullptr);
        std::vector<std::pair<DWORD, std::string>> entries;
        for (UINT i = 0; i < pEnum->GetCount(); ++i) {
            DWORD dwValue = 9;
            CString strText;
            pEnum->GetEntry(i, dwValue, strText);
            entries.emplace_back(dwValue, strText.str());
        }
        // Compares the (value, text) pairs in order, so a renumbered or missing text shows up.
        EXPECT_EQ(entries, folded.entries);
    }
    EXPECT_EQ(m_root._GetAt("Params\\Enum7"), nullptr);

    // In a full run the range warning is logged at level 0 with its line, while the missing Param5
    // is logged at level 1 without a line.
    EXPECT_EQ(Messages(),
        (std::vector<std::pair<std::string, int>>{
            {"Warning in file t.eds at line 4 : Parameter Param9. The default value is superior to the maximum value "
             "calculated from the parameter type. \n",
                0},
            {"No Param associated to Param5 could be found in the EDS t.eds.", 1}}));

    m_output.m_messages.clear();
    EXPECT_FALSE(Analyse("[EnumPar]\nParam1 = \"a\";\n[Params]\n"));
    EXPECT_EQ(m_strError, "Error during t.eds file analyze line 1. The section EnumPar exists but the section Params is "
                          "not found. \n");
}

TEST_F(EdsReadersTest, FailuresStopWithTheirText)
{
    // Each case fails the run, and the error wraps the reader's own text with the file name and
    // the statement's line. A number after a key that takes none ("VendName 1") and a Group with
    // no number both give Syntax Error.
    const std::pair<const char*, const char*> kCases[] = {
        {"[Params]\nParam1 = 0,,,0,0xC6,1,\"N\",\"\",\"\",0,9;\n",
            "Error during t.eds file analyze line 2. Error. The number of fields of Param1 does not contain default "
            "value.  \n"},
        {"[Device]\nVendName 1 = \"x\";\n", "Error during t.eds file analyze line 2. Syntax Error \n"},
        {"[Groups]\nGroup = \"G\",1,2;\n", "Error during t.eds file analyze line 2. Syntax Error \n"},
    };
    for (const auto& [text, error] : kCases) {
        EXPECT_FALSE(Analyse(text)) << text;
        EXPECT_EQ(m_strError, error);
    }
    // Statements outside any known section are ignored.
    EXPECT_TRUE(Analyse("VendCode = 0x1G;\n[Unknown]\nParam1 = 1;\n"));
    EXPECT_EQ(m_root._GetAt("Unknown"), nullptr);
    DWORD dwVendor = 0;
    ASSERT_TRUE(m_root.GetValue("Device\\VendCode", dwVendor));
    EXPECT_EQ(dwVendor, 1u);
}

} // namespace
