/*
 * Tests the text and numeric parameters: the text limit, data images with bit size and byte swap,
 * bounds filled from type extremes, range checks across mixed integer types, value and default
 * conversion, and display formats and units read from profiles. Var, VarU and Value build and read
 * variants. Numeric fixes key "K", which shows up in every check message, and sets the type.
 * NumericFormatTest puts a SYS_FORMAT_VALUE list on the "CAppParamNumeric" profile; a parameter's
 * base index picks one entry of that list.
 */
#include "vantor/AppDataRecord.h"
#include "vantor/AppParamNumeric.h"
#include "ProfileFixture.h"

#include <cfloat>

namespace {

// Var and VarU differ only in the argument type, which picks the variant assignment used, so
// bounds can be built signed or unsigned.
CAppVariant Var(LONG n)
{
    CAppVariant v;
    v = n;
    return v;
}

CAppVariant VarU(DWORD n)
{
    CAppVariant v;
    v = n;
    return v;
}

CAppVariant Value(CAppParam& param)
{
    CAppVariant v;
    param.GetValue(v);
    return v;
}

struct Numeric : CAppParamNumeric
{
    explicit Numeric(UINT nType = VT_I4)
    {
        SetKey("K");
        SetType(nType);
    }
    void Bounds(CAppVariant vMin, CAppVariant vMax)
    {
        SetMinValue(vMin);
        SetMaxValue(vMax);
    }
};

} // namespace

TEST(ParamValue, TextLimitBitSizeAndImage)
{
    CAppParamValue value("Name");
    EXPECT_EQ(value.GetName(nullptr), "Name");
    // A new value allows 255 characters until it is given a limit.
    EXPECT_EQ(value.GetTextLimit(), 255u);
    value.SetTextLimit(16);
    EXPECT_EQ(value.GetTextLimit(), 16u);
    value.SetValue(CString("text"));
    EXPECT_EQ(Value(value).vt, VT_BSTR);
    EXPECT_EQ(ThrownText([&] { value.Check(nullptr); }), "no exception");

    // Bit size 0 keeps the value out of the image.
    CAppDataRecord save(FALSE);
    // A bit size of 0 writes nothing: the record's position stays 0, so the same record holds only
    // the word written next.
    value.DataSerialize(&save);
    EXPECT_EQ(save.GetPosition(), 0u);

    CAppParamValue word;
    // 0x1234 at 16 bits with EN_FLAG_SWAP comes out as 0x12 then 0x34, the high byte first.
    word.SetBitSize(16);
    word.SetValue(static_cast<DWORD>(0x1234));
    word.ModifyFlags(0, CAppParam::EN_FLAG_SWAP);
    word.DataSerialize(&save);
    CByteArray image;
    save.GetData(image);
    ASSERT_EQ(image.GetSize(), 2);
    EXPECT_EQ(image[0], 0x12);
    EXPECT_EQ(image[1], 0x34);
}

TEST(ParamNumeric, NewParameterChecksToTheTypeExtremes)
{
    Numeric param;
    // Check on a new VT_I4 parameter sets the bounds to the type's extremes, and the value and
    // default take the minimum.
    param.Check(nullptr);
    EXPECT_EQ(param.GetMinValue().vt, VT_I4);
    // The minimum is written as -2147483647 - 1 because the literal 2147483648 does not fit an
    // int.
    EXPECT_EQ(param.GetMinValue().lVal, -2147483647 - 1);
    EXPECT_EQ(param.GetMaxValue().lVal, 2147483647);
    EXPECT_EQ(Value(param).lVal, -2147483647 - 1);
    EXPECT_EQ(param.GetDefaultValue().lVal, -2147483647 - 1);

    const struct {
        UINT nType;
        double dMin;
        double dMax;
    } cases[] = {{VT_I1, -128, 127}, {VT_UI1, 0, 255}, {VT_I2, -32768, 32767}, {VT_UI2, 0, 65535},
        {VT_UI4, 0, 4294967295.0}, {VT_R4, -FLT_MAX, FLT_MAX}, {VT_R8, -DBL_MAX, DBL_MAX}};
    for (const auto& c : cases) {
        Numeric typed(c.nType);
        typed.Check(nullptr);
        COleVariant vMin, vMax;
        CAppVariant vFrom = typed.GetMinValue(), vTo = typed.GetMaxValue();
        EXPECT_EQ(vFrom.vt, c.nType);
        // Both bounds go through VT_R8, so each type's extremes compare as doubles; VT_UI4 tops
        // out at 4294967295.
        ASSERT_TRUE(SUCCEEDED(VariantChangeType(&vMin, &vFrom, 0, VT_R8)));
        ASSERT_TRUE(SUCCEEDED(VariantChangeType(&vMax, &vTo, 0, VT_R8)));
        EXPECT_EQ(vMin.dblVal, c.dMin) << c.nType;
        EXPECT_EQ(vMax.dblVal, c.dMax) << c.nType;
    }

    // Types without extremes keep empty bounds and enforce no range.
    Numeric wide(VT_I8);
    wide.Check(nullptr);
    EXPECT_TRUE(wide.GetMinValue().IsEmpty());
    EXPECT_TRUE(wide.GetMaxValue().IsEmpty());
}

TEST(ParamNumeric, RangeChecks)
{
    const struct {
        LONG nMin, nMax, nValue;
        const char* pszMessage;
    } cases[] = {
        {5, 10, 4, "Exception >Check Error : K=4 < Min(5)"},
        {5, 10, 11, "Exception >Check Error : K=11 > Max(10)"},
        {5, 10, 5, "no exception"},
        {5, 10, 10, "no exception"},
        {10, 5, 7, "Exception >Check Error : CAppParamNumeric(Key=K) Min <= Max  Not TRUE"},
    };
    for (const auto& c : cases) {
        Numeric param;
        param.Bounds(Var(c.nMin), Var(c.nMax));
        param.SetValue(c.nValue);
        EXPECT_EQ(ThrownText([&] { param.Check(nullptr); }), c.pszMessage) << c.nValue;
    }

    Numeric withDefault;
    withDefault.Bounds(Var(0), Var(10));
    // The value 3 is in range, but a default of 20 is above the maximum 10 and fails; -1 is below
    // the minimum 0 and fails too.
    CAppVariant vDefault = Var(20);
    withDefault.SetDefaultValue(vDefault);
    withDefault.SetValue(static_cast<LONG>(3));
    EXPECT_EQ(ThrownText([&] { withDefault.Check(nullptr); }),
        "Exception >Check Error : CAppParamNumeric(Key=K) Defaut <= Max Not TRUE");
    vDefault = Var(-1);
    withDefault.SetDefaultValue(vDefault);
    EXPECT_EQ(ThrownText([&] { withDefault.Check(nullptr); }),
        "Exception >Check Error : CAppParamNumeric(Key=K) Min <= Defaut Not TRUE");

    // Unsigned bounds compare as unsigned.
    Numeric big(VT_UI4);
    // 0xFFFFFFF0 passes only because the bounds compare unsigned; as a signed 32-bit number it
    // would be -16, below 0.
    big.SetValue(static_cast<DWORD>(0xFFFFFFF0));
    big.Bounds(VarU(0), VarU(0xFFFFFFFF));
    EXPECT_EQ(ThrownText([&] { big.Check(nullptr); }), "no exception");
}

// Without a value type each side keeps its own integer type: the order is that
// of both sides widened to the first side's type, a value the widening does not
// keep wrapping around as the library's conversion cuts it.
TEST(ParamNumeric, MixedIntegerTypesOrderByTheFirstSideType)
{
    // Writes n into the union member that matches vt, cut to that member's width; any other type,
    // VT_UI4 included, goes to ulVal.
    auto typed = [](VARTYPE vt, LONGLONG n) {
        CAppVariant v;
        v.vt = vt;
        switch (vt) {
        case VT_I1: v.cVal = static_cast<CHAR>(n); break;
        case VT_I2: v.iVal = static_cast<SHORT>(n); break;
        case VT_I4: v.lVal = static_cast<LONG>(n); break;
        case VT_UI1: v.bVal = static_cast<BYTE>(n); break;
        case VT_UI2: v.uiVal = static_cast<USHORT>(n); break;
        default: v.ulVal = static_cast<ULONG>(n); break;
        }
        return v;
    };
    const struct {
        VARTYPE vtMin;
        LONGLONG nMin;
        VARTYPE vtMax;
        LONGLONG nMax;
        VARTYPE vtValue;
        LONGLONG nValue;
        const char* pszMessage;
    } cases[] = {
        // 2^31 as a signed 32-bit number is -2^31, below the minimum.
        {VT_I4, 0, VT_UI4, 0x80000000LL, VT_I4, 0, "Exception >Check Error : CAppParamNumeric(Key=K) Min <= Max  Not TRUE"},
        // -1 as an unsigned 32-bit number is the greatest: above 5 and 6.
        {VT_UI4, 5, VT_I4, -1, VT_UI4, 6, "no exception"},
        // The unsigned value puts the signed minimum -5 at 2^32 - 5.
        {VT_I2, -5, VT_UI2, 10, VT_UI1, 7, "Exception >Check Error : K=7 < Min(-5)"},
        {VT_I1, -128, VT_UI4, 0x7FFFFFFF, VT_I4, -128, "no exception"},
        {VT_UI1, 0, VT_UI2, 65535, VT_I4, 70000, "Exception >Check Error : K=70000 > Max(65535)"},
    };
    for (const auto& c : cases) {
        // Type 0 is VT_EMPTY, which leaves each bound and the value in the type the lambda gave
        // it.
        Numeric param(0);
        param.Bounds(typed(c.vtMin, c.nMin), typed(c.vtMax, c.nMax));
        param.SetValue(typed(c.vtValue, c.nValue));
        EXPECT_EQ(ThrownText([&] { param.Check(nullptr); }), c.pszMessage) << c.nMin << " " << c.nMax << " " << c.nValue;
    }
}

TEST(ParamNumeric, NoRangeFlagSkipsTheValueButNotTheBounds)
{
    // With EN_FLAG_NO_RANGE_CHECK set, the text bounds are still converted to VT_I2, and the value
    // 50 above the maximum 10 passes.
    Numeric param(VT_I2);
    param.ModifyFlags(0, CAppParamNumeric::EN_FLAG_NO_RANGE_CHECK);
    CAppVariant vMin(CString("0")), vMax(CString("10"));
    param.Bounds(vMin, vMax);
    param.SetValue(static_cast<LONG>(50));
    EXPECT_EQ(ThrownText([&] { param.Check(nullptr); }), "no exception");
    EXPECT_EQ(Value(param).iVal, 50);
    EXPECT_EQ(param.GetMaxValue().vt, VT_I2);

    // Reversed bounds still fail, since the flag skips only the value's own check.
    param.Bounds(Var(10), Var(0));
    EXPECT_EQ(ThrownText([&] { param.Check(nullptr); }),
        "Exception >Check Error : CAppParamNumeric(Key=K) Min <= Max  Not TRUE");
}

TEST(ParamNumeric, ValuesConvertToTheTypeAndDefaultsFillIn)
{
    Numeric small(VT_I2);
    // The text "12" is stored as a VT_I2 of 12.
    small.SetValue(CString("12"));
    EXPECT_EQ(Value(small).vt, VT_I2);
    EXPECT_EQ(Value(small).iVal, 12);

    Numeric onlyDefault;
    CAppVariant vDefault(CString("7"));
    onlyDefault.SetDefaultValue(vDefault);
    // With only a default of "7", Check converts the default to VT_I4 and copies it into the empty
    // value.
    onlyDefault.Check(nullptr);
    EXPECT_EQ(Value(onlyDefault).lVal, 7);
    EXPECT_EQ(onlyDefault.GetDefaultValue().vt, VT_I4);

    onlyDefault.SetValue(static_cast<LONG>(9));
    // LoadDefault(0) puts the default back into the value (9 becomes 7); LoadDefault(1) copies the
    // value 9 into the default.
    onlyDefault.LoadDefault(0);
    EXPECT_EQ(Value(onlyDefault).lVal, 7);
    onlyDefault.SetValue(static_cast<LONG>(9));
    onlyDefault.LoadDefault(1);
    EXPECT_EQ(onlyDefault.GetDefaultValue().lVal, 9);
}

TEST(ParamNumeric, TextThatDoesNotConvertIsRefusedByTheCheck)
{
    CRecordingOutput output;
    Numeric param;
    // "abc" cannot convert: SetValue reports one error and keeps the text as VT_BSTR, and Check
    // then refuses it.
    param.SetValue(CString("abc"));
    ASSERT_EQ(Messages(output).size(), 1u);
    EXPECT_EQ(Messages(output)[0], "Error: Error changing type of a variant.");
    EXPECT_EQ(ThrownText([&] { param.Check(nullptr); }),
        "Exception >Check Error : CAppParamNumeric(Key=K) Can not convert Min,Max,Value or defaut to Type");
    // Nothing was stored over it.
    EXPECT_EQ(Value(param).vt, VT_BSTR);
    EXPECT_TRUE(param.GetDefaultValue().IsEmpty());

    Numeric badBound;
    // An unconvertible bound fails Check with the same message.
    CAppVariant vMin(CString("low"));
    badBound.SetMinValue(vMin);
    EXPECT_EQ(ThrownText([&] { badBound.Check(nullptr); }),
        "Exception >Check Error : CAppParamNumeric(Key=K) Can not convert Min,Max,Value or defaut to Type");
}

class NumericFormatTest : public ResourcesFixture
{
protected:
    void SetUp() override
    {
        ResourcesFixture::SetUp();
        m_pFormats = AddList(Profile("CAppParamNumeric"), "SYS_FORMAT_VALUE", {"%d", "%04X", "%b"});
    }
    CAppParamListKey* m_pFormats = nullptr;
};

TEST_F(NumericFormatTest, FormatsFromTheProfile)
{
    Numeric param;
    param.SetValue(static_cast<LONG>(255));
    // The allowed bases come from the list's formats: %d is decimal, %04X hexadecimal and %b
    // binary.
    EXPECT_EQ(param.GetAllowedBases(&m_res),
        static_cast<UINT>(CAppTools::EN_BASE_DEC | CAppTools::EN_BASE_HEX | CAppTools::EN_BASE_BIN));
    EXPECT_EQ(param.GetFmtValue(&m_res), "255");
    // Hexadecimal selects entry 1, "%04X", so 255 prints as "00FF".
    param.SetBase(CAppTools::EN_BASE_HEX, &m_res);
    EXPECT_EQ(param.GetBaseIndex(), 1u);
    EXPECT_EQ(param.GetBase(&m_res), CAppTools::EN_BASE_HEX);
    EXPECT_EQ(param.GetFmtValue(&m_res), "00FF");
    param.SetBase(CAppTools::EN_BASE_BIN, &m_res);
    EXPECT_EQ(param.GetFmtValue(&m_res), CAppTools::BinaryToString(255));
    // Octal has no entry, so the index stays at 2, where the binary choice left it.
    param.SetBase(CAppTools::EN_BASE_OCT, &m_res);
    EXPECT_EQ(param.GetBaseIndex(), 2u);

    // Without resources: plain text, index back to 0.
    EXPECT_EQ(param.GetFmtValue(nullptr), "255");
    EXPECT_EQ(param.GetBaseIndex(), 0u);
    param.SetBase(CAppTools::EN_BASE_HEX, &m_res);
    param.SetBase(CAppTools::EN_BASE_HEX, nullptr);
    EXPECT_EQ(param.GetBaseIndex(), 0u);
    EXPECT_EQ(param.GetAllowedBases(nullptr), static_cast<UINT>(CAppTools::EN_BASE_DEC));

    // An index past the list's end: plain text, index reset.
    param.SetBase(CAppTools::EN_BASE_BIN, &m_res);
    // Removing the last entry, "%b", leaves index 2 past the end, so the base reads as decimal,
    // the text is plain, and the index is reset.
    m_pFormats->RemoveAt(m_pFormats->GetEndPosition());
    EXPECT_EQ(param.GetBase(&m_res), CAppTools::EN_BASE_DEC);
    EXPECT_EQ(param.GetFmtValue(&m_res), "255");
    EXPECT_EQ(param.GetBaseIndex(), 0u);

    Numeric real(VT_R8);
    real.SetValue(CString("1.5"));
    // A VT_R8 value allows only the float base.
    EXPECT_EQ(real.GetAllowedBases(&m_res), static_cast<UINT>(CAppTools::EN_BASE_FLOAT));
    EXPECT_EQ(real.GetFmtValue(&m_res), "1.5");
}

TEST_F(NumericFormatTest, HighUnsignedAndSmallSignedValuesFormatAsHeld)
{
    const struct {
        UINT nType;
        CAppVariant vValue;
        const char* texts[6];
    } cases[] = {
        {VT_UI4, VarU(0xFFFFFFF0), {"4294967280", "FFFFFFF0", "37777777760",
                                       "1111 1111 1111 1111 1111 1111 1111 0000 ", "4294967280", "???"}},
        {VT_UI4, VarU(0x80000000), {"2147483648", "80000000", "20000000000",
                                       "1000 0000 0000 0000 0000 0000 0000 0000 ", "2147483648", "???"}},
        {VT_I2, Var(-1), {"4294967295", "0000FFFF", "177777", "1111 1111 1111 1111 ", "-1", "???"}},
        {VT_I4, Var(-2), {"4294967294", "FFFFFFFE", "37777777776",
                             "1111 1111 1111 1111 1111 1111 1111 1110 ", "-2", "???"}},
    };
    const char* formats[6] = {"%u", "%08X", "%o", "%b", "%d", "%f"};
    for (const auto& c : cases) {
        Numeric param(c.nType);
        param.SetValue(CAppVariant(c.vValue));
        // Each format is made the list's only entry, so index 0 selects it.
        for (UINT i = 0; i < 6; ++i) {
            m_pFormats->RemoveAll();
            m_pFormats->InsertAfter(formats[i], nullptr);
            EXPECT_EQ(param.GetFmtValue(&m_res), c.texts[i]) << c.nType << " " << formats[i];
        }
    }
}

TEST_F(NumericFormatTest, UnusableFormatsFallBackToThePlainText)
{
    const char* bad[] = {"%s", "%d and %d", "%n", "%*d", "no conversion", "%lld", "%c", "%5", "%p"};
    Numeric param;
    param.SetValue(static_cast<LONG>(42));
    for (const char* psz : bad) {
        // Each rejected format falls back to the plain "42", and the debug log keeps the rejection
        // together with the key.
        EXPECT_FALSE(CAppParamNumeric::IsUsableFormat(psz)) << psz;
        m_pFormats->RemoveAll();
        m_pFormats->InsertAfter(psz, nullptr);
        EXPECT_EQ(param.GetFmtValue(&m_res), "42") << psz;
    }
    EXPECT_TRUE(DebugLogHas("Bad display format:%s for key:K"));
    // Literal text, flags, widths, precision, length modifiers and "%%" are accepted as long as
    // there is exactly one numeric conversion.
    for (const char* psz : {"%d", "0x%04X", "%-8o", "%b", "%lu", "%hd", "%5.2f", "%%%d%%"})
        EXPECT_TRUE(CAppParamNumeric::IsUsableFormat(psz)) << psz;

    // A text that is no number keeps its text under a hexadecimal format.
    m_pFormats->RemoveAll();
    m_pFormats->InsertAfter("%X", nullptr);
    // The recorder catches the conversion error that SetValue reports for "abc".
    CRecordingOutput output;
    param.SetValue(CString("abc"));
    EXPECT_EQ(param.GetFmtValue(&m_res), "abc");
}

TEST_F(NumericFormatTest, ProfileFormatsFollowTheDefaultChainAndUnitsComeFromTheProfile)
{
    CAppParamGroup* pAlias = m_res.CreateProfile("SpeedProfile");
    // The alias profile has no format list of its own; "0010" (16 under "%04X" at index 1) shows
    // that the lookup went through SYS_DEFAULT to the list on the "CAppParamNumeric" profile.
    AddConst(pAlias, "SYS_DEFAULT", "Numeric");
    Numeric param;
    param.SetAlias("SpeedProfile");
    param.SetValue(static_cast<LONG>(16));
    param.SetBase(CAppTools::EN_BASE_HEX, &m_res);
    EXPECT_EQ(param.GetFmtValue(&m_res), "0010");

    param.SetUnit("rpm");
    EXPECT_EQ(param.GetUnit(&m_res), "rpm");
    // A SYS_UNIT_VALUE in the profile takes the place of the parameter's own unit.
    AddConst(pAlias, "SYS_UNIT_VALUE", "1/min");
    EXPECT_EQ(param.GetUnit(&m_res), "1/min");
}
