/*
 * Checks number-text parsing, hex byte lists and catalogue file names through ParseNumber,
 * IsHexByteList, HexTextToBytes and MakeEdsFileName. The first test runs one table: each row gives
 * a text and a signed flag, plus the value, error resource id and base flag expected back.
 * ParseNumber hands back the error, end position and base through pointers, any of which may be
 * null. The later tests fix how the position is counted, how the byte conversion treats the buffer
 * size and unreadable pairs, and the hexadecimal layout of the file name.
 */
#include "edscore/NumberParser.h"
#include "edscore/UserResource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One parser row. The value is compared even when an error is expected, so each row records what
// the parser returns after stopping: "1A" gives 1 with a format error and "12345678x" gives
// 12345678, while every range error gives 0.
struct ST_NUMBER_CASE
{
    const char* pszText;
    BOOL bSigned;
    DWORD dwValue;
    UINT nError;    // 0: none
    UINT nBaseFlag; // 0: not written
};

// Worked bounds: the eleven octal digits "037777777777" equal 2^32-1, and unsigned "-5" wraps to
// 2^32-5 = 0xFFFFFFFB. "0x0FFFFFFFF" passes with nine digits, so the limit is on the value, not
// the digit count. The signed flag caps decimal at 0x7FFFFFFF and -2^31, yet signed "0xFFFFFFFF"
// is accepted. A tab is a format error where leading spaces are skipped, and a leading 0 selects
// octal even before twenty-one more zeros.
const ST_NUMBER_CASE kCases[] = {
    // Empty texts, and a sign or prefix without a digit.
    {"", FALSE, 0, IDS_NUMBER_EMPTY, 0},
    {"   ", FALSE, 0, IDS_NUMBER_EMPTY, 0},
    {"+", FALSE, 0, IDS_NUMBER_EMPTY, 0},
    {"-", FALSE, 0, IDS_NUMBER_EMPTY, 0},
    {"B", FALSE, 0, IDS_NUMBER_EMPTY, 0},
    {"0x", FALSE, 0, IDS_NUMBER_EMPTY, 0},
    // Octal, with a lone 0 a valid octal zero.
    {"0", FALSE, 0, 0, EN_NUMBER_BASE_OCTAL},
    {"010", FALSE, 8, 0, EN_NUMBER_BASE_OCTAL},
    {"08", FALSE, 0, IDS_NUMBER_FORMAT, EN_NUMBER_BASE_OCTAL},
    {"037777777777", FALSE, 0xFFFFFFFF, 0, EN_NUMBER_BASE_OCTAL},
    {"040000000000", FALSE, 0, IDS_NUMBER_RANGE, EN_NUMBER_BASE_OCTAL},
    // Hexadecimal, blanks between digits allowed.
    {"0x1F", FALSE, 31, 0, EN_NUMBER_BASE_HEX},
    {"0X1f", FALSE, 31, 0, EN_NUMBER_BASE_HEX},
    {"0x 1F", FALSE, 31, 0, EN_NUMBER_BASE_HEX},
    {"0x12 34", FALSE, 0x1234, 0, EN_NUMBER_BASE_HEX},
    {"0xFFFFFFFF", TRUE, 0xFFFFFFFF, 0, EN_NUMBER_BASE_HEX},
    {"0x0FFFFFFFF", FALSE, 0xFFFFFFFF, 0, EN_NUMBER_BASE_HEX},
    {"0x123456789", FALSE, 0, IDS_NUMBER_RANGE, 0},
    {"0x1G", FALSE, 1, IDS_NUMBER_FORMAT, EN_NUMBER_BASE_HEX},
    // Binary.
    {"0b101", FALSE, 5, 0, EN_NUMBER_BASE_BINARY},
    {"b101", FALSE, 5, 0, EN_NUMBER_BASE_BINARY},
    {"B1 01", FALSE, 5, 0, EN_NUMBER_BASE_BINARY},
    {"0b11111111111111111111111111111111", FALSE, 0xFFFFFFFF, 0, EN_NUMBER_BASE_BINARY},
    {"0b111111111111111111111111111111111", FALSE, 0, IDS_NUMBER_RANGE, 0},
    {"B2", FALSE, 0, IDS_NUMBER_FORMAT, EN_NUMBER_BASE_BINARY},
    // Decimal and signs; a sign and a prefix do not combine.
    {"-5", FALSE, 0xFFFFFFFB, 0, EN_NUMBER_BASE_DECIMAL},
    {"  +7", FALSE, 7, 0, EN_NUMBER_BASE_DECIMAL},
    {"\t7", FALSE, 0, IDS_NUMBER_FORMAT, EN_NUMBER_BASE_DECIMAL},
    {"12 34", FALSE, 12, IDS_NUMBER_FORMAT, EN_NUMBER_BASE_DECIMAL},
    {"1A", FALSE, 1, IDS_NUMBER_FORMAT, EN_NUMBER_BASE_DECIMAL},
    {"-0x10", FALSE, 0, IDS_NUMBER_FORMAT, EN_NUMBER_BASE_DECIMAL},
    {"\xE9", FALSE, 0, IDS_NUMBER_FORMAT, EN_NUMBER_BASE_DECIMAL},
    // The unsigned range: the true bound, the last digit included.
    {"4294967295", FALSE, 0xFFFFFFFF, 0, EN_NUMBER_BASE_DECIMAL},
    {"4294967296", FALSE, 0, IDS_NUMBER_RANGE, 0},
    {"4294967300", FALSE, 0, IDS_NUMBER_RANGE, 0},
    {"429496730", FALSE, 429496730, 0, EN_NUMBER_BASE_DECIMAL},
    {"7", TRUE, 7, 0, EN_NUMBER_BASE_DECIMAL},
    {"999999999", TRUE, 999999999, 0, EN_NUMBER_BASE_DECIMAL},
    {"1000000000", TRUE, 1000000000, 0, EN_NUMBER_BASE_DECIMAL},
    {"12345678x", FALSE, 12345678, IDS_NUMBER_FORMAT, EN_NUMBER_BASE_DECIMAL},
    {"00000000000000000000001", FALSE, 1, 0, EN_NUMBER_BASE_OCTAL},
    // The signed range, both ends.
    {"2147483647", TRUE, 0x7FFFFFFF, 0, EN_NUMBER_BASE_DECIMAL},
    {"2147483648", TRUE, 0, IDS_NUMBER_RANGE, 0},
    {"2147483649", TRUE, 0, IDS_NUMBER_RANGE, 0},
    {"2147483650", TRUE, 0, IDS_NUMBER_RANGE, 0},
    {"-2147483648", TRUE, 0x80000000, 0, EN_NUMBER_BASE_DECIMAL},
    {"-2147483649", TRUE, 0, IDS_NUMBER_RANGE, 0},
    {"2147483648", FALSE, 0x80000000, 0, EN_NUMBER_BASE_DECIMAL},
};

TEST(NumberParserTest, ParsesEveryNotationWithItsErrorsAndBase)
{
    for (const ST_NUMBER_CASE& c : kCases) {
        // All rows share one test, so the trace names the text and signed flag of any failing row.
        SCOPED_TRACE(std::string("text \"") + c.pszText + "\" signed " + std::to_string(c.bSigned));
        // The outputs start at 0, 0 and -1. A row whose base flag is 0 then shows that nBase was
        // left unwritten, and the -1 shows that the position really was written as 0 on the empty
        // error.
        UINT nError = 0;
        UINT nBase = 0;
        int nPosition = -1;
        // Arguments in order: text, error out, signed flag, position out, base out. The returned
        // value is compared even when an error is set.
        const DWORD dwValue = ParseNumber(std::string_view(c.pszText), &nError, c.bSigned, &nPosition, &nBase);
        EXPECT_EQ(dwValue, c.dwValue);
        EXPECT_EQ(nError, c.nError);
        EXPECT_EQ(nBase, c.nBaseFlag);
        // The position is checked only for the empty error, where it must be 0.
        if (c.nError == IDS_NUMBER_EMPTY) {
            EXPECT_EQ(nPosition, 0);
        }
    }
}

TEST(NumberParserTest, SuccessLeavesTheErrorAndCountsTheEndAsRead)
{
    // Preset to 12345 so that a success which wrote the error would show: success leaves it as it
    // was.
    UINT nError = 12345;
    int nPosition = 0;
    // The position counts one past the last character: "123" has three characters and gives 4,
    // "0x1F" gives 5 and "0" gives 2.
    EXPECT_EQ(ParseNumber(CString("123"), &nError, FALSE, &nPosition, nullptr), 123u);
    EXPECT_EQ(nError, 12345u);
    EXPECT_EQ(nPosition, 4);
    EXPECT_EQ(ParseNumber(CString("0x1F"), &nError, FALSE, &nPosition, nullptr), 31u);
    EXPECT_EQ(nPosition, 5);
    EXPECT_EQ(ParseNumber(CString("0"), &nError, FALSE, &nPosition, nullptr), 0u);
    EXPECT_EQ(nPosition, 2);
    EXPECT_EQ(ParseNumber(CString("0x1 F"), &nError, FALSE, &nPosition, nullptr), 31u);
    EXPECT_EQ(nPosition, 6);
    EXPECT_EQ(nError, 12345u);

    // Only the characters given are read: the digits after the view's end are not.
    const char szText[] = "12345";
    nError = 0;
    // The view covers only "12" of "12345". Value 12 and position 3 show that the parser stops at
    // the view's length.
    EXPECT_EQ(ParseNumber(std::string_view(szText, 2), &nError, FALSE, &nPosition, nullptr), 12u);
    EXPECT_EQ(nError, 0u);
    EXPECT_EQ(nPosition, 3);
    // Null outputs are allowed.
    EXPECT_EQ(ParseNumber(std::string_view("0x10"), nullptr, FALSE), 16u);
}

TEST(NumberParserTest, HexByteListsAndTheirBytes)
{
    EXPECT_TRUE(IsHexByteList(std::string_view("")));
    EXPECT_TRUE(IsHexByteList(std::string_view("20 04")));
    EXPECT_TRUE(IsHexByteList(std::string_view("  20 04 24 01  ")));
    // Both rejected texts hold a four-digit run. The accepted ones are two-digit pairs between
    // blanks, with blanks allowed at either end.
    EXPECT_FALSE(IsHexByteList(std::string_view("2004")));
    EXPECT_FALSE(IsHexByteList(std::string_view("20 0424")));

    // HexTextToBytes is looser than IsHexByteList: "20662401" converts though unseparated. Digits
    // pair from the left, so "ABC" gives AB then 0C, and a lone digit stands as its own byte, as
    // the 7 in "  2c 7".
    struct
    {
        const char* pszText;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"ABC", {0xAB, 0x0C}},
        {"20662401", {0x20, 0x66, 0x24, 0x01}},
        {"20 66 24 01", {0x20, 0x66, 0x24, 0x01}},
        {"  2c 7", {0x2C, 0x07}},
        {"", {}},
        // A pair that cannot be read still takes its place, its byte unchanged (0xEE).
        {"20 ZZ 01", {0x20, 0xEE, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszText);
        BYTE buffer[8];
        // The 0xEE fill makes any slot the conversion skipped visible; slots past the returned
        // count are not compared.
        std::fill(std::begin(buffer), std::end(buffer), 0xEE);
        // The count includes a pair that could not be read, since that pair still takes a slot.
        const size_t n = HexTextToBytes(std::string_view(c.pszText), buffer, sizeof(buffer));
        EXPECT_EQ(std::vector<BYTE>(buffer, buffer + n), c.bytes);
    }
}

TEST(NumberParserTest, HexBytesStopAtTheBufferAndCountPastEightBits)
{
    // A buffer of 2 takes two bytes of four; the byte after it stays untouched.
    BYTE buffer[3] = {0, 0, 0x5A};
    // With a size of 2 the conversion stops after two of the four pairs and returns 2, the bytes
    // stored, leaving the 0x5A guard alone.
    EXPECT_EQ(HexTextToBytes(std::string_view("01 02 03 04"), buffer, 2), 2u);
    EXPECT_EQ(buffer[0], 0x01);
    EXPECT_EQ(buffer[1], 0x02);
    EXPECT_EQ(buffer[2], 0x5A);

    // 300 bytes are counted as 300, not as 300 cut to 8 bits.
    std::string text;
    // 300 "A5 " groups, 900 characters, push the count well past 255.
    for (int i = 0; i < 300; ++i)
        text += "A5 ";
    std::vector<BYTE> big(300);
    EXPECT_EQ(HexTextToBytes(std::string_view(text), big.data(), big.size()), 300u);
    EXPECT_EQ(big[299], 0xA5);
}

TEST(NumberParserTest, CatalogueFileName)
{
    // Traced: 1, 12 and 37 become four uppercase hex digits each (0001, 000C, 0025), and 2 and 1
    // become two each (02, 01), then ".eds" follows. The second call fills each field to its full
    // width, FFFF and FF.
    EXPECT_EQ(MakeEdsFileName(1, 12, 37, 2, 1), "0001000C00250201.eds");
    EXPECT_EQ(MakeEdsFileName(0xFFFF, 0, 0xABCD, 0xFF, 0), "FFFF0000ABCDFF00.eds");
}

} // namespace
