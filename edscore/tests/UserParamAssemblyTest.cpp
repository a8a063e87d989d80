// Assemblies and variants read from a small EDS: member kinds and sizes, the
// window a nested member takes, nesting limits, selectors and the choice of a
// variant's entry.
#include "EdsTestSupport.h"

#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserParamAssembly.h"
#include "edscore/UserParamVariant.h"
#include "edscore/UserResource.h"

#include "vantor/AppParamEnumSingle.h"

#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

#include <cstdint>

namespace {

using Messages = std::vector<std::pair<std::string, int>>;

std::uint64_t BitsValue(const CByteArray& arrBits)
{
    std::uint64_t ull = 0;
    for (INT_PTR i = 0; i < arrBits.GetSize() && i < 64; ++i)
        ull |= static_cast<std::uint64_t>(arrBits[i]) << i;
    return ull;
}

const char kEds[] = "[Params]\n"
                    "Param1 = 0,,,0,0xC7,2,\"Selector\",\"\",\"\",0,65535,0x3C;\n"
                    "Param2 = 0,,,0,0xC6,1,\"Second\",\"\",\"\",0,255,2;\n"
                    "Param3 = 0,,,0,0xC6,1,\"Third\",\"\",\"\",0,255,3;\n"
                    "Param4 = 0,,,0,0xC6,1,\"Fourth\",\"\",\"\",0,255,4;\n"
                    "[Assembly]\n"
                    "Assem1 = \"Constants\",,,,,, 0,1, 0,200, 0,300, 0,70000;\n"
                    "Assem2 = \"Bad\",,,,,, 0,abc;\n"
                    "Assem3 = \"Bytes\",,,,,, 0,\"01 02\";\n"
                    "Assem4 = \"Twelve\",,,,,, 12,\"01 02\";\n"
                    "Assem5 = \"Padded\",,4,,,, 20,5;\n"
                    "Assem6 = \"Self\",,,,,, 8,Assem6, 8,0xFF;\n"
                    "Assem20 = \"Window\",,,,,, 8,Assem21;\n"
                    "Assem21 = \"Word\",,,,,, 32,0x12345678;\n"
                    "Assem22 = \"Nested\",,,,,, 16,Assem23:8;\n"
                    "Assem23 = \"Two\",,,,,, 16,0x1234, 16,0x5678;\n"
                    "Assem24 = \"Param\",,,,,, 4,Param1:4, 0,Param2;\n"
                    "Assem25 = \"Trailing\",,,,,, 8,7, 8;\n"
                    "Assem30 = \"Long\",,,,,, 32,1, 32,2, 36,3;\n"
                    "Variant1 = \"Bits\",\"h\",,,,\"Param1:4:2\", 3,Param2, 4,Param3;\n"
                    "Variant2 = \"Far\",\"h\",,,,\"Param1:40\", 0,Param2, 1,Param3;\n"
                    "Variant3 = \"Beyond\",\"h\",,,,\"Assem30:70\", 0,Param2, 1,Param3;\n"
                    "Variant4 = \"Choice\",\"h\",,,,Param1, 60,Param2, 60,Param3, 61,Param4;\n"
                    "Variant5 = \"Three\",\"h\",,,,Param1, 60,Param2, 60,Param3, 60,Param4, 61,Param2, 61,Param3;\n"
                    "Assem40 = \"WithVariant\",,,,,, 8,Variant1;\n";

class AssemblyTest : public EdsTest
{
protected:
    void SetUp() override
    {
        EdsTest::SetUp();
        Analyse(kEds);
    }
    void Analyse(const std::string& text)
    {
        CAnalyzeEDS analyzer;
        ASSERT_TRUE(analyzer.Init(CAnalyzeEDS::EN_MODE_FULL));
        m_root.RemoveAll();
        m_output.m_messages.clear();
        const std::string whole = text + ValidIdentity();
        ASSERT_TRUE(analyzer.RunMemory("a.eds", whole.data(), whole.size(), &m_root, nullptr)) << analyzer.GetErrorText();
        m_analysisMessages = m_output.m_messages;
        m_output.m_messages.clear();
    }
    CUserParamAssembly* Assembly(const char* pszKey)
    {
        return dynamic_cast<CUserParamAssembly*>(m_root._GetAt(CString(EDS_ASSEMBLY) + "\\" + pszKey));
    }
    CUserParamVariant* Variant(const char* pszKey)
    {
        return dynamic_cast<CUserParamVariant*>(m_root._GetAt(CString(EDS_ASSEMBLY) + "\\" + pszKey));
    }
    // Builds in mode 1; the bits, and the size through *pSize.
    BOOL Build(const char* pszKey, CByteArray& arrBits, DWORD* pSize, DWORD dwWanted = 0, DWORD dwStart = 0)
    {
        CUserParamAssembly* pAssembly = Assembly(pszKey);
        EXPECT_NE(pAssembly, nullptr) << pszKey;
        if (pAssembly == nullptr)
            return FALSE;
        *pSize = dwWanted;
        return pAssembly->BuildData(arrBits, 1, pSize, &m_root, nullptr, nullptr, dwStart, FALSE, nullptr);
    }

    CAppParamGroup m_root;
    Messages m_analysisMessages;
};

TEST_F(AssemblyTest, ConstantsHexListsAndSizes)
{
    const struct
    {
        const char* pszKey;
        DWORD dwSize;
        std::uint64_t ullValue;
    } cases[] = {
        {"Assem1", 1 + 8 + 16 + 32, 1ull | (200ull << 1) | (300ull << 9) | (70000ull << 25)},
        {"Assem3", 16, 0x0201},
        {"Assem4", 12, 0x201},
        {"Assem5", 32, 5},            // 20 bits padded to the size field's 4 bytes
        {"Assem6", 16, 0xFF00},        // the self reference became 8 zero bits
        {"Assem20", 8, 0x78},          // the nested member takes only its 8 bits
        {"Assem22", 16, 0x0012},       // bits 8-15 of the first value, then 8 zeros
        {"Assem24", 12, 0x3 | (2 << 4)}, // bits 4-7 of 0x3C, then the whole byte of Param2
        {"Assem25", 16, 7},             // a trailing size is a filler
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszKey);
        CByteArray arrBits;
        DWORD dwSize = 0;
        ASSERT_TRUE(Build(c.pszKey, arrBits, &dwSize));
        EXPECT_EQ(dwSize, c.dwSize);
        EXPECT_EQ(static_cast<DWORD>(arrBits.GetSize()), c.dwSize);
        EXPECT_EQ(BitsValue(arrBits), c.ullValue);
    }
    EXPECT_TRUE(m_output.m_messages.empty());
    EXPECT_EQ(m_analysisMessages,
        (Messages{{"Warning: the assembly Assem6 contains reference on itself. This reference is not used.\n", 1}}));

    // Size only (mode 0).
    DWORD dwSize = 0;
    CByteArray arrNone;
    ASSERT_TRUE(Assembly("Assem1")->BuildData(arrNone, 0, &dwSize, &m_root, nullptr, nullptr, 0, FALSE, nullptr));
    EXPECT_EQ(dwSize, 57u);
    EXPECT_EQ(arrNone.GetSize(), 0);

    // A wanted window of 8 bits from a 32-bit member takes exactly those 8.
    CByteArray arrBits;
    ASSERT_TRUE(Build("Assem21", arrBits, &dwSize, 8, 0));
    EXPECT_EQ(arrBits.GetSize(), 8);
    EXPECT_EQ(BitsValue(arrBits), 0x78u);
    arrBits.RemoveAll();
    ASSERT_TRUE(Build("Assem21", arrBits, &dwSize, 8, 8));
    EXPECT_EQ(arrBits.GetSize(), 8);
    EXPECT_EQ(BitsValue(arrBits), 0x56u);
}

// A member's kind is the kind of its reference as kept, whatever the case, blanks
// or offset of a parameter's name; a reference to the assembly itself is dropped.
TEST_F(AssemblyTest, EachMemberKeepsTheKindOfItsReference)
{
    Analyse("[Assembly]\n"
            "Assem50 = \"Kinds\",,,,,, 8,Param1, 8,param2, 8, Param3:4 , 8,PARAMETER9, 8,MyParam1, 8,Para,"
            " 8,Assem21, 8,Variant1, 8,0x12, 8,\"01 02\", 8,assem50;\n");
    CUserParamAssembly* pAssembly = Assembly("Assem50");
    ASSERT_NE(pAssembly, nullptr);
    const CStringArray& astrReferences = pAssembly->GetMemberReferences();
    const CByteArray& arrKinds = pAssembly->GetMemberKinds();
    const BYTE expected[] = {2, 2, 2, 2, 2, 1, 3, 5, 1, 4, 0};
    ASSERT_EQ(arrKinds.GetSize(), static_cast<INT_PTR>(std::size(expected)));
    ASSERT_EQ(astrReferences.GetSize(), arrKinds.GetSize());
    for (INT_PTR i = 0; i < arrKinds.GetSize(); ++i) {
        EXPECT_EQ(arrKinds[i], expected[i]) << astrReferences[i];
        EXPECT_EQ(arrKinds[i], GetMemberRefKind(astrReferences[i])) << astrReferences[i];
    }
}

TEST_F(AssemblyTest, FailuresAndNesting)
{
    CByteArray arrBits;
    DWORD dwSize = 0;
    EXPECT_FALSE(Build("Assem2", arrBits, &dwSize));
    EXPECT_EQ(m_output.m_messages, (Messages{{"Can not get numeric value in Bad.\n", 0}}));

    // A chain one level deeper than the limit fails with 11360 (box and report).
    std::string chain = "[Assembly]\n";
    const int nLevels = CUserParamAssembly::MAX_DEPTH + 2;
    for (int i = 0; i < nLevels; ++i)
        chain += "Assem" + std::to_string(100 + i) + " = \"L" + std::to_string(i) + "\",,,,,, 0,Assem" +
                 std::to_string(101 + i) + ";\n";
    chain += "Assem" + std::to_string(100 + nLevels) + " = \"Leaf\",,,,,, 8,1;\n";
    Analyse(chain);
    m_boxes.clear();
    EXPECT_FALSE(Build("Assem100", arrBits, &dwSize));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].rfind("Fatal Error. The assembly", 0), 0u);
    ASSERT_FALSE(m_output.m_messages.empty());
    EXPECT_NE(m_output.m_messages[0].first.find("has a member on itself"), std::string::npos);
    // From one level lower the leaf is at the limit and is built.
    arrBits.RemoveAll();
    EXPECT_TRUE(Build("Assem102", arrBits, &dwSize));
    EXPECT_EQ(dwSize, 8u);

    // Two assemblies naming each other stop at the depth limit instead of recursing for ever.
    Analyse("[Assembly]\nAssem1 = \"A\",,,,,, 0,Assem2;\nAssem2 = \"B\",,,,,, 0,Assem1;\n");
    m_boxes.clear();
    EXPECT_FALSE(Build("Assem1", arrBits, &dwSize));
    EXPECT_EQ(m_boxes.size(), 1u);
    CPtrArray arrParams;
    m_boxes.clear();
    EXPECT_FALSE(Assembly("Assem1")->CollectParams(arrParams, &m_root, nullptr, nullptr));
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(Assembly("Assem1")->GetMemberReferences()[0], "Assem2"); // every build put its members back

    // Members that fan out (20 times 20 ... ten levels deep) end on the work budget, not after 20^10 builds.
    std::string fan = "[Assembly]\n";
    for (int i = 1; i <= 10; ++i) {
        fan += "Assem" + std::to_string(i) + " = \"F\",,,,,,";
        for (int j = 0; j < 20; ++j)
            fan += std::string(j == 0 ? " " : ", ") + "0,Assem" + std::to_string(i + 1);
        fan += ";\n";
    }
    fan += "Assem11 = \"Leaf\",,,,,, 0,;\n"; // no bits: only the work grows
    Analyse(fan);
    EXPECT_FALSE(Build("Assem1", arrBits, &dwSize));
    EXPECT_EQ(m_output.m_messages,
        (Messages{{"The members nested in the assembly Assem1 are too many to build. It is not built.", 0}}));
    m_output.m_messages.clear();
    EXPECT_FALSE(Assembly("Assem1")->CollectParams(arrParams, &m_root, nullptr, nullptr));
    EXPECT_EQ(m_output.m_messages.size(), 1u);
    m_output.m_messages.clear();

    // A size field far beyond what the tool builds is refused, not padded.
    Analyse("[Assembly]\nAssem1 = \"Huge\",,4000000000,,,, 8,1;\n");
    EXPECT_FALSE(Build("Assem1", arrBits, &dwSize));
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_NE(m_output.m_messages[0].first.find("is larger than"), std::string::npos);
}

TEST_F(AssemblyTest, ItemLayoutAndCollectedParameters)
{
    CStringArray astrNames;
    CDWordArray arrTypes;
    CDWordArray arrOffsets;
    CByteArray arrSizes;
    CDWordArray arrSlots;
    CDWordArray arrCounts;
    DWORD dwPosition = 12;
    ASSERT_TRUE(Assembly("Assem24")->BuildItemLayout(&dwPosition, 0, astrNames, arrTypes, arrOffsets, arrSizes,
        arrSlots, arrCounts, &m_root, nullptr, nullptr, FALSE, nullptr));
    EXPECT_EQ(dwPosition, 12u + 4 + 8);
    std::vector<std::string> names;
    for (const CString& s : astrNames)
        names.push_back(s.str());
    // The 4-bit field from offset 4 names bits 4 to 3 (none); Param2's byte starts on a byte boundary.
    EXPECT_EQ(names, std::vector<std::string>{"Second"});
    EXPECT_EQ(arrOffsets[0], 16u);
    EXPECT_EQ(arrSizes[0], 8);
    EXPECT_EQ(arrSlots[0], 0xFFFFFFFFu);
    EXPECT_EQ(arrCounts[0], 1u);

    // A byte that does not start on a byte boundary is no item.
    astrNames.RemoveAll();
    dwPosition = 16;
    ASSERT_TRUE(Assembly("Assem24")->BuildItemLayout(&dwPosition, 0, astrNames, arrTypes, arrOffsets, arrSizes,
        arrSlots, arrCounts, &m_root, nullptr, nullptr, FALSE, nullptr));
    EXPECT_EQ(astrNames.GetSize(), 0);

    CPtrArray arrParams;
    ASSERT_TRUE(Assembly("Assem40")->CollectParams(arrParams, &m_root, nullptr, nullptr));
    ASSERT_EQ(arrParams.GetSize(), 1);
    EXPECT_EQ(static_cast<CAppParam*>(arrParams[0])->GetKey(), "Param2"); // the variant's choice
}

TEST_F(AssemblyTest, VariantSelectors)
{
    ULONGLONG ullValue = 0;
    ASSERT_TRUE(Variant("Variant1")->GetSwitchValue(ullValue, &m_root, nullptr));
    EXPECT_EQ(ullValue, 3u);
    CString strEntry;
    Variant("Variant1")->SelectEntry(&m_root, nullptr, strEntry);
    EXPECT_EQ(strEntry, "Param2");

    // An assembly member that is a variant takes the chosen parameter.
    CByteArray arrBits;
    DWORD dwSize = 0;
    ASSERT_TRUE(Build("Assem40", arrBits, &dwSize));
    EXPECT_EQ(BitsValue(arrBits), 2u);
    EXPECT_EQ(Assembly("Assem40")->GetMemberReferences()[0], "Variant1"); // put back after the build

    EXPECT_FALSE(Variant("Variant2")->GetSwitchValue(ullValue, &m_root, nullptr));
    EXPECT_EQ(m_output.m_messages,
        (Messages{{"Error. The variant Variant2 contains a bit offset (40) bigger than the selector size (16).", 1}}));

    // An offset of 64 or more in a longer assembly selector is refused, never shifted by.
    m_output.m_messages.clear();
    strEntry = "unchanged";
    Variant("Variant3")->SelectEntry(&m_root, nullptr, strEntry);
    EXPECT_EQ(strEntry, "unchanged");
    EXPECT_EQ(m_output.m_messages,
        (Messages{{"The variant Variant3 contains a bit offset (70) + number of bits to use (0) bigger than the "
                   "selector size (100).",
            1}}));

    // Entries: 11 or 12 texts hold only one pair.
    for (int nTexts : {11, 12}) {
        CStringArray args;
        for (const char* p : {"Variant", "9", "=", "n", "h", " ", " ", " ", "Param1", "1", "Param2", "2"})
            args.Add(p);
        args.SetSize(nTexts);
        CUserParamVariant variant;
        UINT nError = 0;
        EXPECT_FALSE(variant.ReadEdsFields(args, &nError));
        EXPECT_EQ(nError, static_cast<UINT>(IDS_VARIANT_TWO_ENTRIES));
    }
}

TEST_F(AssemblyTest, SeveralCandidatesAskOnceAndTheChoiceIsKept)
{
    CAppResources resources;
    ST_EDS_SERVICES services = GetEdsServices();
    services.pResources = &resources;
    SetEdsServices(services);
    int nAsked = 0;
    std::string strTitle;
    std::vector<std::string> choices;
    CAppResources::ST_SHEET_HANDLERS handlers;
    handlers.onProperties = [&](CAppResources*, CAppParam* pParam, CAppSheet*) -> UINT {
        ++nAsked;
        strTitle = pParam->GetName(nullptr).str();
        auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pParam);
        if (pEnum != nullptr)
            for (UINT i = 0; i < pEnum->GetCount(); ++i) {
                DWORD dw = 0;
                CString strText;
                pEnum->GetEntry(i, dw, strText);
                choices.push_back(strText.str());
            }
        pParam->SetValue(static_cast<DWORD>(1));
        return 1;
    };
    const CAppResources::ST_SHEET_HANDLERS previous = CAppResources::SetSheetHandlers(handlers);
    struct CRestore
    {
        CAppResources::ST_SHEET_HANDLERS handlers;
        ~CRestore() { CAppResources::SetSheetHandlers(handlers); }
    } restore{previous};

    CAppParamGroup device;
    device.SetAt(KEY_KESTRANE_NUMBER, new CAppParamValue())->SetValue(static_cast<long>(5));
    CUserParamVariant* pVariant = Variant("Variant4");
    CString strEntry;
    pVariant->SelectEntry(&m_root, &device, strEntry);
    EXPECT_EQ(strEntry, "Param3");
    EXPECT_EQ(nAsked, 1);
    EXPECT_EQ(strTitle, "Device number 5.  Select a parameter in this variant");
    EXPECT_EQ(choices, (std::vector<std::string>{"Second", "Third"}));
    strEntry.Empty();
    pVariant->SelectEntry(&m_root, &device, strEntry);
    EXPECT_EQ(strEntry, "Param3");
    EXPECT_EQ(nAsked, 1); // the same candidates: the choice is kept

    // A unique match forgets the choice; the pair is asked for again afterwards.
    m_root._GetAt("Params\\Param1")->SetValue(static_cast<DWORD>(61));
    pVariant->SelectEntry(&m_root, &device, strEntry);
    EXPECT_EQ(strEntry, "Param4");
    EXPECT_EQ(pVariant->GetLastChoice(), -1);
    m_root._GetAt("Params\\Param1")->SetValue(static_cast<DWORD>(60));
    pVariant->SelectEntry(&m_root, &device, strEntry);
    EXPECT_EQ(nAsked, 2);

    // Remembered candidates that begin with the current ones, but a choice beyond them: asked again.
    m_root._GetAt("Params\\Param1")->SetValue(static_cast<DWORD>(60));
    handlers.onProperties = [&](CAppResources*, CAppParam* pParam, CAppSheet*) -> UINT {
        ++nAsked;
        pParam->SetValue(static_cast<DWORD>(2));
        return 1;
    };
    CAppResources::SetSheetHandlers(handlers);
    CUserParamVariant* pThree = Variant("Variant5");
    nAsked = 0;
    pThree->SelectEntry(&m_root, &device, strEntry);
    EXPECT_EQ(strEntry, "Param4");
    m_root._GetAt("Params\\Param1")->SetValue(static_cast<DWORD>(61));
    pThree->SelectEntry(&m_root, &device, strEntry);
    EXPECT_EQ(nAsked, 2);
    EXPECT_EQ(strEntry, "Param2"); // the answer 2 is no candidate now: the first stands

    // No candidate: a warning, the entry unchanged.
    m_root._GetAt("Params\\Param1")->SetValue(static_cast<DWORD>(7));
    m_output.m_messages.clear();
    strEntry = "kept";
    pVariant->SelectEntry(&m_root, &device, strEntry);
    EXPECT_EQ(strEntry, "kept");
    EXPECT_EQ(m_output.m_messages,
        (Messages{{"The variant Variant4:Choice has no field corresponding to the switch selector.", 1}}));
}

} // namespace
