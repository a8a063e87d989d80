#include "platform/Format.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

TEST(FormatTest, FillsAcceptedConversions)
{
    EXPECT_EQ(CheckedFormat("File %s. ", "a.eds"), "File a.eds. ");
    EXPECT_EQ(CheckedFormat("%04X|%-4d|%+d|%o", 0x1Fu, 7, 5, 8), "001F|7   |+5|10");
    EXPECT_EQ(CheckedFormat("%lu %I64u %llx", 0xFFFFFFFFu, 1ULL << 40, -1LL), "4294967295 1099511627776 ffffffffffffffff");
    EXPECT_EQ(CheckedFormat("%.2f %g %c", 3.14159, 100, 'A'), "3.14 100 A");
    EXPECT_EQ(CheckedFormat("100%% %s", CString("sure")), "100% sure");
    // Windows sizes: a plain %d of a 32-bit value, %hd cut to 16 bits, %hhu to 8.
    EXPECT_EQ(CheckedFormat("%d %hd %hhu", 0xFFFFFFFFu, 0x12345, 0x1FF), "-1 9029 255");
    EXPECT_EQ(CheckedFormat("%s", static_cast<const char*>(nullptr)), "(null)");
}

TEST(FormatTest, RefusesWhatItCannotCheckAndCopiesItAsItStands)
{
    struct Case
    {
        const char* pszFormat;
        const char* pszExpected;
    };
    // Each with the one argument 42.
    const Case cases[] = {
        {"%s", "%s"},            // a number for a text
        {"%n", "%n"},            // never written through
        {"%*d", "%*d"},          // widths from arguments are not taken
        {"%p", "%p"},
        {"%9999d", "%9999d"},    // width beyond the cap
        {"%d %d", "42 %d"},      // one argument too few
        {"50%", "50%"},          // a lone percent at the end
        {"%Lf", "%Lf"},
    };
    for (const Case& c : cases) {
        CString out;
        CFormatArg arg(42);
        EXPECT_FALSE(CheckedFormatList(out, c.pszFormat, &arg, 1)) << c.pszFormat;
        EXPECT_EQ(out, c.pszExpected) << c.pszFormat;
    }
    CString out;
    CFormatArg text("x");
    EXPECT_FALSE(CheckedFormatList(out, "%d", &text, 1));
    EXPECT_EQ(out, "%d");
    EXPECT_TRUE(CheckedFormatList(out, nullptr, nullptr, 0));
    EXPECT_EQ(out, "");
}

TEST(FormatTest, MutatedFormatsNeverReadPastTheArguments)
{
    std::mt19937 rng(5);
    const char alphabet[] = "%%%dsxXuclhI64.-+ #0123456789*nfgpL";
    for (int i = 0; i < 20000; ++i) {
        std::string fmt;
        const int n = static_cast<int>(rng() % 16);
        for (int k = 0; k < n; ++k)
            fmt += alphabet[rng() % (sizeof alphabet - 1)];
        const CFormatArg args[] = {CFormatArg(-1), CFormatArg("text"), CFormatArg(2.5)};
        CString out;
        CheckedFormatList(out, fmt.c_str(), args, rng() % 4);
        ASSERT_LT(out.GetLength(), 4096);
    }
}
