/*
 * Exercises CAppVariant conversions: ChangeTypeThrow with and without the cut flag, the cast
 * operators, the VARTYPE each assignment picks, and the < and > operators. Each converted result
 * is read back through a second conversion to VT_I4, so a single DWORD column can state every
 * expected value.
 */
#include "vantor/AppException.h"
#include "vantor/AppVariant.h"

#include "RecordingOutput.h"

#include <gtest/gtest.h>

namespace {
// These helpers build a text variant and a variant assigned a LONG, as sources for the cases
// below.
CAppVariant Text(const char* psz)
{
    return CAppVariant(CString(psz));
}
CAppVariant Long(LONG n)
{
    CAppVariant v;
    v = n;
    return v;
}
}

TEST(AppVariantTest, ConversionsWithAndWithoutCutting)
{
    struct Case
    {
        CAppVariant src;
        VARTYPE vt;
        int bCut;
        bool bOk;
        DWORD dwValue; // the result read as VT_UI4 after success
    };
    // With the cut flag an out-of-range value is truncated to the target width: 0x1FF becomes 255,
    // -1 as UI1 becomes 255, and 300 as UI1 becomes 300-256=44. Without the flag the same inputs
    // throw. The prefix 0x selects hex and B selects binary, so B101 is 5. Signed targets read
    // back sign-extended, so -3 as I1 gives 0xFFFFFFFD.
    const Case cases[] = {
        {Text("0x1FF"), VT_UI1, TRUE, true, 255},
        {Text("0x1FF"), VT_UI1, FALSE, false, 0},
        {Long(-1), VT_UI1, TRUE, true, 255},
        {Long(-1), VT_UI1, FALSE, false, 0},
        {Text("B101"), VT_I2, FALSE, true, 5},
        {Text("-3"), VT_I1, FALSE, true, 0xFFFFFFFD},
        {Text("0x10"), VT_UI2, FALSE, true, 16},
        {Text("0x8000"), VT_I2, TRUE, true, 0xFFFF8000},
        {Text("0x8000"), VT_I2, FALSE, false, 0},
        {Text("300"), VT_UI1, TRUE, true, 44},
        {Text("12"), VT_UI4, FALSE, true, 12}, // the platform's rules already take it
    };
    for (const Case& c : cases) {
        CAppVariant v(c.src);
        try {
            v.ChangeTypeThrow(c.vt, nullptr, c.bCut);
            EXPECT_TRUE(c.bOk) << CString(c.src).str() << " to " << c.vt;
            EXPECT_EQ(v.vt, c.vt);
            CAppVariant asLong;
            // v is read into asLong as VT_I4, which sign-extends the signed widths; that is why
            // 0x8000 as I2 reads back as 0xFFFF8000.
            asLong.ChangeTypeThrow(VT_I4, &v);
            EXPECT_EQ(static_cast<DWORD>(asLong.lVal), c.dwValue) << CString(c.src).str();
        } catch (const CAppException& e) {
            EXPECT_FALSE(c.bOk) << CString(c.src).str() << " to " << c.vt;
            EXPECT_EQ(e.GetMessageA(), "Exception >CAppVariant : can't make this kind of convertion");
        }
    }
    // A text that is no number lets the parser's failure out.
    CAppVariant bad = Text("abc");
    EXPECT_THROW(bad.ChangeTypeThrow(VT_I4), int);
    CAppVariant floating;
    floating = 1.5f;
    // An unknown target type is refused with a CAppException rather than with the parser's int.
    EXPECT_THROW(floating.ChangeTypeThrow(VT_BOOL + 100), CAppException);
}

TEST(AppVariantTest, ReadingAsNumbersAndText)
{
    CRecordingOutput out;
    CAppVariant v = Text("0x1FF");
    EXPECT_EQ(static_cast<BYTE>(v), 255); // cutting allowed
    // The DWORD cast of the same text keeps all nine bits, 511.
    EXPECT_EQ(static_cast<DWORD>(v), 511u);
    EXPECT_EQ(static_cast<LONG>(Text("-7")), -7);
    EXPECT_EQ(static_cast<LONG>(Text("junk")), 0); // logged, 0
    // The one message is the log entry from the unreadable "junk".
    EXPECT_EQ(out.m_messages.size(), 1u);
    CAppVariant n;
    // 4000000000 does not fit a LONG, so assigning a DWORD must keep VT_UI4 for the value to print
    // unsigned.
    n = static_cast<DWORD>(4000000000u);
    EXPECT_EQ(n.GetType().Get(), static_cast<UINT>(VT_UI4));
    EXPECT_EQ(static_cast<CString>(n), "4000000000");
    n = static_cast<USHORT>(7);
    EXPECT_EQ(n.vt, VT_UI2);
    EXPECT_FALSE(n.IsEmpty());
    EXPECT_TRUE(CAppVariant().IsEmpty());
    CAppVariant same = Text("5");
    same.ChangeType(VT_BSTR); // already that type: nothing happens
    EXPECT_EQ(static_cast<CString>(same), "5");
}

// A text operand is converted in place to the other side's numeric type before comparing. Two UI4
// values compare unsigned, so 0xFFFFFFFF is not below 1. A float compares with a text "2.5"
// numerically.
TEST(AppVariantTest, LessThanConvertsTextSides)
{
    CAppVariant a = Long(-1), b = Long(2);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    CAppVariant text = Text("10");
    CAppVariant ten;
    ten = static_cast<DWORD>(9);
    EXPECT_FALSE(text < ten);
    EXPECT_EQ(text.vt, VT_UI4); // the left text side was converted in place
    CAppVariant u1, u2;
    u1 = static_cast<DWORD>(0xFFFFFFFF);
    u2 = static_cast<DWORD>(1);
    EXPECT_FALSE(u1 < u2); // unsigned comparison
    CAppVariant r1, r2;
    r1 = 1.5f;
    r2 = Text("2.5");
    EXPECT_TRUE(r1 < r2);
    EXPECT_FALSE(Text("a") < Text("b")); // texts are never less
}

// These are the same rules seen from the other side. A text right operand is compared numerically
// too, so 9 > "8" holds, and an equal value is not greater.
TEST(AppVariantTest, GreaterThanMirrorsLessThan)
{
    CAppVariant a = Long(-1), b = Long(2);
    EXPECT_TRUE(b > a);
    EXPECT_FALSE(a > b);
    EXPECT_FALSE(a > Long(-1)); // equal is not greater
    CAppVariant text = Text("10");
    CAppVariant nine;
    nine = static_cast<DWORD>(9);
    EXPECT_TRUE(text > nine);
    EXPECT_EQ(text.vt, VT_UI4); // the left text side was converted in place
    EXPECT_TRUE(nine > Text("8"));
    CAppVariant big, one;
    big = static_cast<DWORD>(0xFFFFFFFF);
    one = static_cast<DWORD>(1);
    EXPECT_TRUE(big > one); // unsigned comparison
    EXPECT_FALSE(Text("b") > Text("a"));
}

// Each assignment operator picks the VARTYPE of its argument's width and signedness, and the casts
// read the value back unchanged.
TEST(AppVariantTest, AssignedNumbersKeepTheirWidth)
{
    CAppVariant v;
    v = static_cast<BYTE>(200);
    EXPECT_EQ(v.vt, VT_UI1);
    EXPECT_EQ(static_cast<DWORD>(v), 200u);
    v = static_cast<SHORT>(-300);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(static_cast<LONG>(v), -300);
    v = static_cast<USHORT>(60000);
    EXPECT_EQ(v.vt, VT_UI2);
    v = 2.25;
    EXPECT_EQ(v.vt, VT_R8);
    EXPECT_DOUBLE_EQ(v.dblVal, 2.25);
    v = 1.5f;
    EXPECT_EQ(v.vt, VT_R4);
}
