// The online parameter requests: path building, the data of a write (with its
// 500-byte bound) and the values read back, from replies of any length.
#include "pages/ParamOnlineCodec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the array's bytes into a vector, so that gtest compares and prints a whole result at
// once.
std::vector<BYTE> Bytes(const CByteArray& a)
{
    return std::vector<BYTE>(a.GetData(), a.GetData() + a.GetSize());
}

TEST(ParamOnlineCodecTest, PathsAreRebuiltFromTheirSegmentsOrSentAsParsed)
{
    // In every case nWords is the byte count of the path rounded up to 16-bit words: 6 bytes give
    // 3, 8 give 4, 3 give 2, 1 gives 1 and the empty text gives 0.
    struct ST_CASE {
        const char* pszText;
        std::vector<BYTE> path;
        int nWords;
    };
    const ST_CASE cases[] = {
        {"20 01 24 01 30 07", {0x20, 0x01, 0x24, 0x01, 0x30, 0x07}, 3},
        {"2001 2401 3007", {0x20, 0x01, 0x24, 0x01, 0x30, 0x07}, 3},
        // A 16-bit class gets its pad byte.
        {"21 6F 01 24 01 30 07", {0x21, 0x00, 0x6F, 0x01, 0x24, 0x01, 0x30, 0x07}, 4},
        // Not class, instance, attribute: as parsed, odd lengths rounded up.
        {"20 01 30 07", {0x20, 0x01, 0x30, 0x07}, 2},
        {"20 01 24", {0x20, 0x01, 0x24}, 2},
        // A truncated 16-bit segment is not read past the text.
        {"20 01 24 01 31 07", {0x20, 0x01, 0x24, 0x01, 0x31, 0x07}, 3},
        {"20 0G 24", {0x20}, 1},
        {"", {}, 0},
    };
    for (const ST_CASE& c : cases) {
        // Labels each failure with the case's text, since every case reports from the same lines.
        SCOPED_TRACE(c.pszText);
        CByteArray a;
        EXPECT_EQ(c.nWords, BuildRequestPath(c.pszText, a));
        EXPECT_EQ(c.path, Bytes(a));
    }
}

TEST(ParamOnlineCodecTest, WriteDataByTypeAndTheRequestBound)
{
    // The same array takes every result; the exact-byte checks after each call show that each call
    // replaces what it held.
    CByteArray a;
    CAppVariant v;
    v = CString("ABC");
    ASSERT_EQ(EN_ENCODE_OK, EncodeParamData(VT_BSTR, 3, v, nullptr, a));
    // A string is its length on two little-endian bytes (3 gives 03 00), then its characters.
    EXPECT_EQ((std::vector<BYTE>{0x03, 0x00, 0x41, 0x42, 0x43}), Bytes(a));
    // A VT_I2 of -2 is two's complement, low byte first: FE FF.
    v = static_cast<LONG>(-2);
    ASSERT_EQ(EN_ENCODE_OK, EncodeParamData(VT_I2, 2, v, nullptr, a));
    EXPECT_EQ((std::vector<BYTE>{0xFE, 0xFF}), Bytes(a));
    // A VT_UI4 is written low byte first: 0x12345678 gives 78 56 34 12.
    v = static_cast<LONG>(0x12345678);
    ASSERT_EQ(EN_ENCODE_OK, EncodeParamData(VT_UI4, 4, v, nullptr, a));
    EXPECT_EQ((std::vector<BYTE>{0x78, 0x56, 0x34, 0x12}), Bytes(a));
    // VT_R8 is refused, though v still holds a number.
    EXPECT_EQ(EN_ENCODE_UNSUPPORTED, EncodeParamData(VT_R8, 8, v, nullptr, a));

    // Over 500 bytes of data: refused, nothing to send.
    v = CString(std::string(499, 'x').c_str());
    // 499 characters plus the two length bytes make 501, one over the bound.
    EXPECT_EQ(EN_ENCODE_TOO_LONG, EncodeParamData(VT_BSTR, 499, v, nullptr, a));
    v = CString(std::string(498, 'x').c_str());
    // 498 plus 2 makes exactly 500, which is accepted and filled in full.
    EXPECT_EQ(EN_ENCODE_OK, EncodeParamData(VT_BSTR, 498, v, nullptr, a));
    EXPECT_EQ(500, a.GetSize());
    CByteArray path;
    path.SetSize(501);
    // When a path is passed, a path of 501 bytes is refused and one of 500 is accepted.
    EXPECT_EQ(EN_ENCODE_TOO_LONG, EncodeParamData(VT_UI1, 501, v, &path, a));
    path.SetSize(500);
    EXPECT_EQ(EN_ENCODE_OK, EncodeParamData(VT_UI1, 500, v, &path, a));
}

TEST(ParamOnlineCodecTest, ReadValuesStayInsideTheReply)
{
    // The two bytes of -2, low byte first.
    const BYTE minusTwo[] = {0xFE, 0xFF};
    CAppVariant v;
    ASSERT_TRUE(DecodeNumericReply(VT_I2, minusTwo, 2, v));
    EXPECT_EQ(VT_I2, v.vt);
    EXPECT_EQ(-2, static_cast<LONG>(v));
    // A short reply: the missing bytes count as 0.
    ASSERT_TRUE(DecodeNumericReply(VT_UI4, minusTwo, 2, v));
    EXPECT_EQ(0xFFFEu, static_cast<ULONG>(v.ulVal));
    // A zero-length reply still succeeds: VT_UI1 reads 0.
    ASSERT_TRUE(DecodeNumericReply(VT_UI1, minusTwo, 0, v));
    EXPECT_EQ(0, static_cast<LONG>(v));
    EXPECT_FALSE(DecodeNumericReply(VT_R8, minusTwo, 2, v));

    struct ST_CASE {
        const char* pszName;
        std::vector<BYTE> reply;
        DWORD dwMax;
        BOOL bOk;
        const char* pszText;
    };
    // A string reply is a two-byte length, low byte first, then characters. 0x12 0x02 is 0x0212,
    // that is 530. A single byte has no full length.
    const ST_CASE cases[] = {
        {"whole", {0x03, 0x00, 'A', 'B', 'C'}, 10, TRUE, "ABC"},
        {"length past the reply", {0x09, 0x00, 'A', 'B'}, 10, TRUE, "AB"},
        {"stops at a zero", {0x03, 0x00, 'A', 0, 'C'}, 10, TRUE, "A"},
        {"above the maximum", {0x03, 0x00, 'A', 'B', 'C'}, 2, FALSE, ""},
        {"530 or more", {0x12, 0x02, 'A'}, 1000, FALSE, ""},
        {"no length", {0x03}, 10, FALSE, ""},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Starting from "old" shows that each refused reply leaves the string empty and does not
        // keep the old value.
        CString str = "old";
        EXPECT_EQ(c.bOk, DecodeStringReply(c.reply.data(), static_cast<int>(c.reply.size()), c.dwMax, str));
        EXPECT_STREQ(c.pszText, str.GetString());
    }
}

} // namespace
