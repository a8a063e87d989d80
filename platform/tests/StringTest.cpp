/*
 * Checks the CString port against the behaviour its callers rely on. Extraction and search clamp
 * positions that are out of range instead of failing. Case folding touches only ASCII letters.
 * Trim, Replace and Tokenize are checked, and ReleaseBuffer measures a buffer that was written to
 * directly. Each test builds its own strings, so no state is shared.
 */
#include "platform/String.h"

#include <gtest/gtest.h>

TEST(CStringTest, ExtractionClampsLikeMfc)
{
    CString s("TCPIP\\GEN_IPADDR");
    EXPECT_EQ(s.Left(5), "TCPIP");
    EXPECT_EQ(s.Mid(6), "GEN_IPADDR");
    // The string has 16 characters (the "\\" is one backslash), so a count of 100 is clamped to 16
    // and the whole string comes back.
    EXPECT_EQ(s.Right(100), s);
    // A start past the end gives an empty string rather than an error, whatever the count.
    EXPECT_EQ(s.Mid(50, 2), "");
    EXPECT_EQ(s.Find('\\'), 5);
    // The start index is inclusive: searching from 3 finds "IP" at index 3 itself, not at the
    // later "IP" at 10.
    EXPECT_EQ(s.Find("IP", 3), 3);
    EXPECT_EQ(s.ReverseFind('_'), 9);
    EXPECT_EQ(s.ReverseFind('P'), 11);
    EXPECT_EQ(s.ReverseFind('T'), 0);
    EXPECT_EQ(s.ReverseFind('x'), -1);
    EXPECT_EQ(CString().ReverseFind('x'), -1);
    EXPECT_EQ(s.Find('x'), -1);
    EXPECT_EQ(s.GetAt(0), 'T');
    EXPECT_EQ(s.GetAt(s.GetLength() - 1), 'R');
    // GetAt answers NUL for any index outside 0..length-1, both one past the end and below zero.
    EXPECT_EQ(s.GetAt(s.GetLength()), '\0');
    EXPECT_EQ(s.GetAt(-1), '\0');
}

TEST(CStringTest, CaseTrimReplaceTokenize)
{
    CString s("  conn_0 ");
    s.Trim();
    EXPECT_EQ(s, "conn_0");
    EXPECT_EQ(s.CompareNoCase("CONN_0"), 0);
    EXPECT_EQ(CString(s).MakeUpper(), "CONN_0");
    // Only ASCII letters fold: the bytes of a multi-byte UTF-8 character stay as they are.
    EXPECT_EQ(CString("gr\xC3\xBC\xC3\x9F").MakeUpper(), "GR\xC3\xBC\xC3\x9F");
    EXPECT_EQ(CString("\xC3\x84x").MakeLower(), "\xC3\x84x");
    // Non-ASCII bytes are compared unfolded: the second bytes differ, 0xA4 above 0x84, so the
    // result is 1 rather than 0.
    EXPECT_EQ(CString("\xC3\xA4").CompareNoCase("\xC3\x84"), 1);
    CString r("a.b.c");
    // Replace returns the number of replacements made, here one for each of the two dots.
    EXPECT_EQ(r.Replace(".", "\\"), 2);
    EXPECT_EQ(r, "a\\b\\c");
    int pos = 0;
    CString t("1, 2,,255");
    // The delimiter argument is a set of characters, and runs of them are skipped: "2,,255" yields
    // "2" then "255", never an empty token.
    EXPECT_EQ(t.Tokenize(", ", pos), "1");
    EXPECT_EQ(t.Tokenize(", ", pos), "2");
    EXPECT_EQ(t.Tokenize(", ", pos), "255");
    // Once the text is used up, Tokenize returns an empty string and sets pos to -1, which ends
    // the loop for a caller.
    EXPECT_EQ(t.Tokenize(", ", pos), "");
    EXPECT_EQ(pos, -1);
}

TEST(CStringTest, BufferAndFormat)
{
    CString s;
    // GetBuffer(16) leaves room for 16 characters plus the terminator, hence the 17 given to
    // snprintf.
    char* p = s.GetBuffer(16);
    std::snprintf(p, 17, "%s", "abc");
    // Without an argument, ReleaseBuffer takes the length up to the first NUL, so the length
    // becomes 3, not 16.
    s.ReleaseBuffer();
    EXPECT_EQ(s.GetLength(), 3);
    s.Format("%s:%04d", "count", 3);
    EXPECT_EQ(s, "count:0003");
}
