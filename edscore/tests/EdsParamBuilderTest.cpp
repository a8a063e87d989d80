// The [Params] builder on entries as the tokenizer cuts them.
#include "EdsTestSupport.h"

#include "edscore/EdsParamBuilder.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamPath.h"
#include "edscore/UserParamString.h"

namespace {

// Each test feeds single statements, cut as the analyser would cut them, to BuildParamFromEdsEntry
// and inspects what lands in m_params. Parameters pile up in that one group for the whole test, so
// entries use distinct keys unless a repeated key is the point.
class EdsParamBuilderTest : public EdsTest
{
protected:
    // The builder's out-values for one call. They stay at these defaults when the text does not
    // give a statement, so bBuilt false can also mean a bad test entry.
    struct ST_RESULT
    {
        bool bBuilt = false;
        BOOL bWarning = FALSE;
        std::string strError;
        // Null after a successful call whose key was already in the group (see
        // AUsedKeyKeepsItsFirstParameterSilently).
        CAppParam* pParam = nullptr;
        WORD wDescriptor = 0;
    };

    // One "ParamN = fields;" statement through the builder into m_params.
    ST_RESULT Build(const std::string& entry)
    {
        ST_RESULT r;
        // "Param1 = 0,,5;" arrives as "Param", "1", "=", then one token per field, with a blank "
        // " for each empty field.
        const std::vector<ST_STATEMENT> statements = Statements(entry);
        EXPECT_EQ(statements.size(), 1u) << entry;
        // Only the empty case stops here; with several statements the first is still built after
        // the count expectation fails.
        if (statements.empty())
            return r;
        CStringArray tokens;
        for (const std::string& s : statements[0].args)
            tokens.Add(s.c_str());
        CString strError;
        r.bBuilt = BuildParamFromEdsEntry(tokens, &m_params, strError, r.pParam, r.wDescriptor, r.bWarning);
        r.strError = strError.str();
        return r;
    }

    template <class T>
    T* Param(const char* pszKey)
    {
        T* p = nullptr;
        // A missing key records a test failure and leaves null, so callers ASSERT_NE before
        // dereferencing.
        EXPECT_TRUE(m_params.GetAt(pszKey, p)) << pszKey;
        return p;
    }

    // Shared by every Build in a test, so each entry must use a distinct key unless the test is
    // about a repeated key.
    CAppParamGroup m_params;
};

TEST_F(EdsParamBuilderTest, FieldCountAndEqualsSign)
{
    // After "Param", "1" and "=" this gives 11 fields, 14 tokens in all, one short of the default
    // value, so nothing is added.
    ST_RESULT r = Build("Param1 = 0,,,0,0xC6,1,\"N\",\"\",\"\",0,10;");
    EXPECT_FALSE(r.bBuilt);
    EXPECT_EQ(r.strError, "Error. The number of fields of Param1 does not contain default value. ");
    EXPECT_EQ(m_params.GetCount(), 0u);

    r = Build("Param1 = 0,,,0,0xC6,1,\"N\",\"\",\"\",0,10,5;"); // 15 texts, no scaling fields
    EXPECT_TRUE(r.bBuilt);
    EXPECT_FALSE(r.bWarning) << r.strError;
    auto* p = Param<CUserParamNumericEIP>("Param1");
    ASSERT_NE(p, nullptr);
    DWORD dwValue = 0;
    p->GetValue(dwValue);
    // The twelfth field, 5, is the default and becomes the value.
    EXPECT_EQ(dwValue, 5u);
    EXPECT_EQ(p->GetAlias(), "ALIAS__NUMERIC");
    EXPECT_TRUE(m_output.m_messages.empty());

    // The scaling fields that the descriptor asks for are missing: a warning, never a read past the list.
    r = Build("Param2 = 0,,,0x0004,0xC6,1,\"N\",\"\",\"\",0,10,5;");
    EXPECT_TRUE(r.bBuilt);
    EXPECT_TRUE(r.bWarning);
    EXPECT_EQ(r.strError, "Empty value.");

    // Built by hand so that the third token is ":" instead of "="; with 15 tokens the count passes
    // and only the equals sign is at fault.
    CStringArray tokens;
    for (const char* psz : {"Param", "3", ":", "0", " ", " ", "0", "0xC6", "1", "N", " ", " ", "0", "1", "0"})
        tokens.Add(psz);
    CString strError;
    CAppParam* pParam = nullptr;
    WORD wDescriptor = 0;
    BOOL bWarning = FALSE;
    EXPECT_FALSE(BuildParamFromEdsEntry(tokens, &m_params, strError, pParam, wDescriptor, bWarning));
    EXPECT_EQ(strError, "Syntax Error");
}

TEST_F(EdsParamBuilderTest, DataTypesAndTheirLimits)
{
    // No data type: 32-bit unsigned shown in decimal, 11398 reported at level 1, 11397 returned.
    ST_RESULT r = Build("Param1 = 0,,,0,,4,\"Speed\",\"\",\"\",0,100,7;");
    ASSERT_TRUE(r.bBuilt);
    EXPECT_TRUE(r.bWarning);
    EXPECT_EQ(r.strError,
        "The required data type of the param Param1 is not specified. The default data type used will be a DWORD.");
    // The logged line differs from the returned text: it quotes the parameter's text "Speed" and
    // is written at level 1.
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_EQ(m_output.m_messages[0],
        std::make_pair(std::string("The required data type of the param Param1 \"Speed\" is not a numeric value. The "
                                   "default data type used will be a DWORD.\n"),
            1));
    auto* p = Param<CUserParamNumericEIP>("Param1");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetType().Get(), static_cast<UINT>(VT_UI4));
    // The missing type is stored as 0xC8, which EdsTypeToBase maps to decimal display.
    EXPECT_EQ(p->GetEdsType(), 0xC8u);
    EXPECT_EQ(EdsTypeToBase(p->GetEdsType()), static_cast<UINT>(CAppTools::EN_BASE_DEC));

    // Out-of-range limits and defaults are clamped to the type and reported; pszWarning null means
    // bWarning must stay FALSE. Param2: default 256 over 255 warns and the value ends at 0, not at
    // the limit. Param5: minimum -200 is below the VT_I1 floor, so it becomes -128. Param6: empty
    // minimum and default both take -32768 and 40000 is cut to 32767. Param7: empty limits give
    // the full 0..65535.
    const struct {
        const char* pszEntry;
        const char* pszKey;
        const char* pszWarning; // null: none
        UINT nType;
        LONG nValue;
        LONG nMin;
        LONG nMax;
    } kCases[] = {
        {"Param2 = 0,,,0,0xC6,1,\"U\",\"\",\"\",0,255,256;", "Param2",
            "Parameter Param2. The default value is superior to the maximum value calculated from the parameter type.",
            VT_UI1, 0, 0, 255},
        {"Param3 = 0,,,0,0xC6,1,\"U\",\"\",\"\",0,255,255;", "Param3", nullptr, VT_UI1, 255, 0, 255},
        {"Param4 = 0,,,0,0xC3,2,\"I\",\"\",\"\",-40,100,-3;", "Param4", nullptr, VT_I2, -3, -40, 100},
        {"Param5 = 0,,,0,0xC2,1,\"S\",\"\",\"\",-200,5,0;", "Param5",
            "Parameter Param5. The minimum value is inferior to the minimum value calculated from the parameter type.",
            VT_I1, 0, -128, 5},
        {"Param6 = 0,,,0,0x03,2,\"I\",\"\",\"\",,40000,;", "Param6",
            "Parameter Param6. The maximum value is superior to the maximum value calculated from the parameter type.",
            VT_I2, -32768, -32768, 32767},
        {"Param7 = 0,,,0,0xD2,2,\"W\",\"\",\"\",,,9;", "Param7", nullptr, VT_UI2, 9, 0, 65535},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszEntry);
        // Messages are cleared per case, while m_params keeps the earlier cases, whose keys all
        // differ.
        m_output.m_messages.clear();
        r = Build(c.pszEntry);
        ASSERT_TRUE(r.bBuilt) << r.strError;
        EXPECT_EQ(r.bWarning, c.pszWarning != nullptr);
        if (c.pszWarning != nullptr)
            EXPECT_EQ(r.strError, c.pszWarning);
        auto* pNumeric = Param<CUserParamNumericEIP>(c.pszKey);
        ASSERT_NE(pNumeric, nullptr);
        EXPECT_EQ(pNumeric->GetType().Get(), c.nType);
        LONG nValue = 0;
        pNumeric->GetValue(nValue);
        EXPECT_EQ(nValue, c.nValue);
        EXPECT_EQ(static_cast<LONG>(pNumeric->GetMinValue()), c.nMin);
        EXPECT_EQ(static_cast<LONG>(pNumeric->GetMaxValue()), c.nMax);
        // The stored minimum is a VARIANT whose vt matches the parameter type, not a widened LONG.
        EXPECT_EQ(pNumeric->GetMinValue().vt, c.nType);
    }

    // REAL: limits and default read with a '.', kept as single precision.
    r = Build("Param8 = 0,,,0,0xCA,4,\"R\",\"V\",\"\",-1.5,2.5e3,0.25;");
    ASSERT_TRUE(r.bBuilt);
    EXPECT_FALSE(r.bWarning) << r.strError;
    auto* pReal = Param<CUserParamNumericEIP>("Param8");
    ASSERT_NE(pReal, nullptr);
    EXPECT_EQ(pReal->GetType().Get(), static_cast<UINT>(VT_R4));
    EXPECT_FLOAT_EQ(pReal->GetMinValue().fltVal, -1.5f);
    EXPECT_FLOAT_EQ(pReal->GetMaxValue().fltVal, 2500.0f);
    // A REAL gets no alias, unlike the "ALIAS__NUMERIC" of the integer entries.
    EXPECT_EQ(pReal->GetAlias(), "");
    // The eighth field, "V", is the unit.
    EXPECT_EQ(pReal->GetUnit(nullptr), "V");
    // 1e39 exceeds the single-precision range, so the maximum draws the same warning as the
    // integer cases.
    r = Build("Param9 = 0,,,0,0xCA,4,\"R\",\"V\",\"\",-1.5,1e39,0.25;");
    EXPECT_TRUE(r.bWarning);
    EXPECT_EQ(r.strError,
        "Parameter Param9. The maximum value is superior to the maximum value calculated from the parameter type.");
}

TEST_F(EdsParamBuilderTest, FlagsHelpAndLinkPath)
{
    // Fields: path size 4, a four-word link path, descriptor 0x0010, type, size, name, empty unit,
    // help. The help's two-character \n escape comes back as a real line break, and the matching
    // size logs nothing.
    ST_RESULT r = Build("Param1 = 0,4,\"20 04 24 01\",0x0010,0xC6,1,\"N\",\"\",\"a\\nb\",0,9,1;");
    ASSERT_TRUE(r.bBuilt);
    EXPECT_EQ(r.wDescriptor, 0x0010);
    EXPECT_TRUE(r.pParam->IsFlagsEnable(CAppParam::EN_FLAG_READ_ONLY));
    EXPECT_FALSE(r.pParam->IsFlagsEnable(CAppParam::EN_FLAG_HIDDEN));
    EXPECT_EQ(r.pParam->GetHelp(), "a\nb");
    EXPECT_EQ(r.pParam->GetName(nullptr), "N");
    EXPECT_TRUE(m_output.m_messages.empty());

    // Size 6 against four words logs one level-1 warning naming the parameter by its text "Two";
    // descriptor 0x0210 adds the 0x0200 bit to 0x0010.
    r = Build("Param2 = 0,6,\"20 04 24 01\",0x0210,0xC6,1,\"Two\",\"\",\"Plain help\",0,9,1;");
    ASSERT_TRUE(r.bBuilt);
    EXPECT_EQ(r.pParam->GetHelp(), "Plain help");
    EXPECT_TRUE(r.pParam->IsFlagsEnable(CAppParam::EN_FLAG_READ_ONLY | CAppParam::EN_FLAG_HIDDEN));
    ASSERT_EQ(m_output.m_messages.size(), 1u);
    EXPECT_EQ(m_output.m_messages[0],
        std::make_pair(std::string("\n Warning : Two :  \"LinkPath Size\" does not match string length \"LinkPath\".\n"), 1));

    // A numeric entry whose fields stop reading before the descriptor (a path size that is
    // no number), and a string entry, still give the descriptor and its flags.
    for (const char* pszEntry : {"Param3 = 0,x,\"\",0x0210,0xC6,1,\"N\",\"\",\"\",0,9,1;",
             "Param4 = 0,,,0x0210,0xD0,1,\"T\",\"\",\"\",4,8,\"ab\";"}) {
        SCOPED_TRACE(pszEntry);
        r = Build(pszEntry);
        ASSERT_TRUE(r.bBuilt);
        // Both report 0x0210 through the out-value even though Param3's reading stopped early at
        // its size field "x".
        EXPECT_EQ(r.wDescriptor, 0x0210);
        EXPECT_TRUE(r.pParam->IsFlagsEnable(CAppParam::EN_FLAG_READ_ONLY | CAppParam::EN_FLAG_HIDDEN));
    }
    EXPECT_EQ(Param<CUserParamNumericEIP>("Param3")->GetDescriptor(), 0) << "the numeric one stopped before it";
}

// Each case puts the stated size in the path-size field; exactly one message is expected only when
// it differs from the word count. For example "20   04" has two words, so size 1 warns, and
// "20-04,24;01" is one word.
TEST_F(EdsParamBuilderTest, LinkPathSizeCountsTheWordsOfThePath)
{
    // Words are cut at blanks only; blanks before, after and between count for nothing.
    const struct {
        const char* pszPath;
        int nSize;
        bool bWarned;
    } kCases[] = {
        {"", 0, false},
        {"   ", 0, false},
        {"20", 1, false},
        {"  20 04  ", 2, false},
        {"20   04", 1, true},
        {"20 04 24 01 30 03", 6, false},
        {"20 04 24 01 30 03", 5, true},
        {"20040401", 1, false},
        {"2004040 1", 2, false},
        {"20-04,24;01", 1, false},
    };
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszPath);
        m_output.m_messages.clear();
        // Keys Param1..Param10, so no case is skipped as a repeated key.
        const std::string key = "Param" + std::to_string(++n);
        const ST_RESULT r = Build(key + " = 0," + std::to_string(c.nSize) + ",\"" + c.pszPath +
            "\",0,0xC6,1,\"N\",\"\",\"\",0,9,1;");
        ASSERT_TRUE(r.bBuilt);
        EXPECT_EQ(m_output.m_messages.size(), c.bWarned ? 1u : 0u);
    }
}

TEST_F(EdsParamBuilderTest, StringsAndByteStrings)
{
    // 0xC5 becomes a byte path of the declared size 8; its default -1 is not read as a number, and
    // the warning says so.
    ST_RESULT r = Build("Param1 = 0,,,0,0xC5,8,\"Big\",\"\",\"\",,,-1;");
    ASSERT_TRUE(r.bBuilt);
    EXPECT_TRUE(r.bWarning);
    EXPECT_EQ(r.strError, "The data type of the param Param1 is not edited as a number; its value is kept as bytes.");
    auto* pPath = Param<CUserParamPath>("Param1");
    ASSERT_NE(pPath, nullptr);
    EXPECT_EQ(pPath->GetSize(), 8u);
    EXPECT_EQ(pPath->GetAlias(), "ARRAYPARAMPATH");

    // 0xDC with the default "20 04 24 01" gives four bytes from four words, with no warning.
    r = Build("Param2 = 0,,,0,0xDC,1,\"Path\",\"\",\"\",0,8,\"20 04 24 01\";");
    ASSERT_TRUE(r.bBuilt);
    EXPECT_FALSE(r.bWarning) << r.strError;
    pPath = Param<CUserParamPath>("Param2");
    ASSERT_NE(pPath, nullptr);
    EXPECT_EQ(pPath->GetSize(), 4u);

    // The default "ab" comes back as "ab00", four characters, equal to the 4 in the minimum field.
    r = Build("Param3 = 0,,,0,0xD0,1,\"Text\",\"\",\"\",4,8,\"ab\";");
    ASSERT_TRUE(r.bBuilt);
    EXPECT_FALSE(r.bWarning) << r.strError;
    auto* pString = Param<CUserParamString>("Param3");
    ASSERT_NE(pString, nullptr);
    EXPECT_EQ(pString->GetDefaultText(), "ab00");
    EXPECT_EQ(pString->GetAlias(), "ALIAS_PARAMSTRING");
}

// Once a key is in the group, a later entry with the same key succeeds without building, checking
// or reporting anything.
TEST_F(EdsParamBuilderTest, AUsedKeyKeepsItsFirstParameterSilently)
{
    ASSERT_TRUE(Build("Param1 = 0,,,0,0xC6,1,\"First\",\"\",\"\",0,9,1;").bBuilt);
    // A type that would be reported, and each kind of parameter that would be made.
    for (const char* pszType : {"", "0xC6", "0xD0", "0xC5"}) {
        SCOPED_TRACE(pszType);
        // The empty type and the default 400 over maximum 9 would each warn if the entry were
        // processed. Messages are never cleared here, so an empty list also shows the first build
        // logged nothing.
        const ST_RESULT r = Build(std::string("Param1 = 0,,,0,") + pszType + ",1,\"Second\",\"\",\"\",0,9,400;");
        EXPECT_TRUE(r.bBuilt);
        EXPECT_FALSE(r.bWarning);
        EXPECT_EQ(r.pParam, nullptr);
        EXPECT_TRUE(r.strError.empty());
        EXPECT_TRUE(m_output.m_messages.empty());
        // The original "First" is kept and the count stays at 1.
        EXPECT_EQ(Param<CUserParamNumericEIP>("Param1")->GetName(nullptr), "First");
        EXPECT_EQ(m_params.GetCount(), 1u);
    }
}

TEST_F(EdsParamBuilderTest, AFailedCheckFailsTheEntry)
{
    // Minimum above maximum: the parameter's own check refuses it.
    const ST_RESULT r = Build("Param1 = 0,,,0,0xC6,1,\"Bad\",\"\",\"\",9,1,5;");
    EXPECT_FALSE(r.bBuilt);
    // The message names the parameter by its text "Bad", not by its key.
    EXPECT_EQ(r.strError, "The check of the parameter Bad returns an error. Please correct this parameter in the EDS "
                          "and retry your action.");
}

} // namespace
