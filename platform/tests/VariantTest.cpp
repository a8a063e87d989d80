/*
 * Checks the variant port. BSTRs carry an explicit length and may be null. COleVariant copies and
 * assignments give each copy its own text. VariantChangeType is checked for its overflow, mismatch
 * and rounding results. The wrapper's ChangeType converts in place and throws COleException on
 * failure. Text and I4 are shorthands for a text variant and a four-byte integer variant.
 */
#include "platform/Variant.h"

#include <gtest/gtest.h>

namespace {
COleVariant Text(const char* psz)
{
    return COleVariant(psz);
}
COleVariant I4(LONG n)
{
    return COleVariant(n);
}
}

TEST(VariantTest, BstrKeepsLengthAndCopiesDeep)
{
    // The length is given explicitly, so the embedded NUL is kept and SysStringLen counts all 3
    // bytes.
    BSTR b = SysAllocStringByteLen("a\0b", 3);
    EXPECT_EQ(SysStringLen(b), 3u);
    SysFreeString(b);
    // A null BSTR has length 0, and freeing null is accepted.
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    SysFreeString(nullptr);

    COleVariant v("text");
    COleVariant copy(v);
    // Reassigning the original leaves the copy's text untouched, which shows the copy did not
    // share it.
    v = "other";
    EXPECT_EQ(copy.GetText(), "text");
    EXPECT_TRUE(copy == COleVariant("text"));
}

// Numbers are copied as bytes, texts as texts of their own: every pairing of the two.
TEST(VariantTest, CopiesAndAssignmentsOwnTheirTexts)
{
    // Text, integer, empty and empty text give 16 source and target pairings, so every move
    // between a text and a non-text is covered.
    const COleVariant kValues[] = {Text("abc"), I4(5), COleVariant(), Text("")};
    for (const COleVariant& source : kValues) {
        for (const COleVariant& target : kValues) {
            COleVariant assigned(target);
            assigned = source;
            EXPECT_TRUE(assigned == source);
            // The cast selects the constructor from a plain VARIANT rather than the copy
            // constructor, so both paths are checked.
            const COleVariant copied(static_cast<const VARIANT&>(source));
            EXPECT_TRUE(copied == source);
            if (source.vt == VT_BSTR) {
                // Different pointers show the text was duplicated, not shared.
                EXPECT_NE(assigned.bstrVal, source.bstrVal);
                EXPECT_NE(copied.bstrVal, source.bstrVal);
            }
        }
    }
    COleVariant self("self");
    const COleVariant& same = self;
    // Self-assignment through a reference must keep the text rather than free it before copying.
    self = same;
    EXPECT_EQ(self.GetText(), "self");
    // A VT_BSTR with a null pointer is copied as null, not turned into an empty text.
    VARIANT nullText{};
    nullText.vt = VT_BSTR;
    const COleVariant fromNull(nullText);
    EXPECT_EQ(fromNull.vt, VT_BSTR);
    EXPECT_EQ(fromNull.bstrVal, nullptr);
}

TEST(VariantTest, ChangeTypeFollowsThePlatformRules)
{
    struct Case
    {
        COleVariant src;
        VARTYPE vt;
        HRESULT hr;
        const char* pszText; // the result as text, when it succeeded
    };
    // Limits are exact: 255 fits VT_UI1 and 256 overflows; -2147483648 fits VT_I4 and 2147483648
    // overflows. Hex text needs "&H", so "&H1F" gives 31 and "0x1F" is a mismatch. Halves round to
    // even: 2.5 gives 2 and 3.5 gives 4. 1e39 exceeds the float range. True is -1. An empty
    // variant gives 0 or "".
    const Case cases[] = {
        {I4(255), VT_UI1, S_OK, "255"},
        {I4(256), VT_UI1, DISP_E_OVERFLOW, nullptr},
        {I4(-1), VT_UI4, DISP_E_OVERFLOW, nullptr},
        {Text(" 42 "), VT_I4, S_OK, "42"},
        {Text("-2147483648"), VT_I4, S_OK, "-2147483648"},
        {Text("2147483648"), VT_I4, DISP_E_OVERFLOW, nullptr},
        {Text("0x1F"), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {Text("&H1F"), VT_I4, S_OK, "31"},
        {Text("abc"), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {Text(""), VT_I4, DISP_E_TYPEMISMATCH, nullptr},
        {Text("2.5"), VT_I4, S_OK, "2"}, // half to even
        {Text("3.5"), VT_I2, S_OK, "4"},
        {Text("1e3"), VT_UI2, S_OK, "1000"},
        {COleVariant(0.1), VT_BSTR, S_OK, "0.1"},
        {COleVariant(1e20), VT_BSTR, S_OK, "1E+20"},
        {COleVariant(1.5f), VT_BSTR, S_OK, "1.5"},
        {COleVariant(3e38), VT_R4, S_OK, "3E+38"},
        {COleVariant(1e39), VT_R4, DISP_E_OVERFLOW, nullptr},
        {COleVariant(LONG(1), VT_BOOL), VT_I4, S_OK, "-1"},
        {Text("true"), VT_BOOL, S_OK, "-1"},
        {COleVariant(), VT_I4, S_OK, "0"},
        {COleVariant(), VT_BSTR, S_OK, ""},
    };
    for (const Case& c : cases) {
        COleVariant dst;
        // dst starts as text, so a failed conversion can be seen to leave it as it was.
        dst = "unchanged";
        HRESULT hr = VariantChangeType(&dst, &c.src, 0, c.vt);
        EXPECT_EQ(hr, c.hr) << c.vt;
        if (SUCCEEDED(hr)) {
            EXPECT_EQ(dst.vt, c.vt);
            COleVariant text;
            // Each result is turned back into text so that every case compares one string.
            ASSERT_EQ(VariantChangeType(&text, &dst, 0, VT_BSTR), S_OK);
            EXPECT_EQ(text.GetText(), c.pszText) << c.vt;
        } else {
            EXPECT_EQ(dst.GetText(), "unchanged"); // a failure changes nothing
        }
    }
}

TEST(VariantTest, WrapperConvertsInPlaceAndThrowsOnFailure)
{
    COleVariant v("17");
    v.ChangeType(VT_I2);
    EXPECT_EQ(v.vt, VT_I2);
    EXPECT_EQ(v.iVal, 17);
    COleVariant big(LONG(70000));
    // 70000 is above the VT_I2 maximum of 32767, so the conversion throws, and the variant keeps
    // its VT_I4 value.
    EXPECT_THROW(big.ChangeType(VT_I2), COleException);
    EXPECT_EQ(big.vt, VT_I4);
}
