/*
 * Checks the static helpers of CAppTools with tables of inputs and expected results: number
 * parsing in chosen bases, format, key and path parsing, bit masks and sign extension, flag sets,
 * name maps, byte lists, dotted IPv4 addresses and resource lookups. Each table row is run in a
 * loop, and every failure message carries the input so the failing row can be found. Helpers
 * signal bad input in two ways, some by throwing int and others by throwing CAppException, and
 * each test catches the kind that helper uses.
 */
#include "vantor/AppException.h"
#include "vantor/AppTools.h"

#include <gtest/gtest.h>

namespace {
// The bases are bit flags, combined with | for a set of allowed bases, as in HEX | OCT.
constexpr int BIN = CAppTools::EN_BASE_BIN, OCT = CAppTools::EN_BASE_OCT, DEC = CAppTools::EN_BASE_DEC,
              HEX = CAppTools::EN_BASE_HEX, ALL = CAppTools::EN_BASE_ALL;
}

TEST(ToolsTest, NumberTextsInEveryBase)
{
    struct Case
    {
        const char* pszText;
        int bSigned;
        int nBases;
        bool bOk;
        DWORD dwValue;
    };
    // A "0x" prefix selects hex, "B" binary and a leading "0" octal, within the allowed bases.
    // Blanks may group digits in binary and hex but not in decimal, and leading blanks are
    // skipped. Unsigned "-5" yields its two's complement 0xFFFFFFFB. Signed decimal is limited to
    // -2147483648..2147483647, while signed hex "0xFFFFFFFF" is accepted. Example: "B1010 0101" is
    // 0xA5, which is 165.
    const Case cases[] = {
        {"0x1F", 0, HEX, true, 31},
        {"1F", 0, HEX, true, 31},
        {"B1010 0101", 0, BIN, true, 165},
        {"  1010", 0, BIN, true, 10},
        {"017", 0, OCT, true, 15},
        {"-5", 0, DEC, true, 0xFFFFFFFB},
        {"+7", 0, DEC, true, 7},
        {"0", 0, DEC, true, 0},
        {"FF FF", 0, HEX, true, 65535},
        {"4294967295", 0, DEC, true, 0xFFFFFFFF},
        {"0x10", 1, ALL, true, 16},
        {"B101", 1, ALL, true, 5},
        {"-3", 1, ALL, true, 0xFFFFFFFD},
        {"-2147483648", 1, DEC, true, 0x80000000},
        {"0xFFFFFFFF", 1, ALL, true, 0xFFFFFFFF},
        {"12 34", 0, DEC, false, 0},
        {"4294967296", 0, DEC, false, 0},
        {"99999999999999999999999", 0, DEC, false, 0},
        {"2147483648", 1, DEC, false, 0},
        {"", 0, DEC, false, 0},
        {"   ", 0, DEC, false, 0},
        {"0x", 0, HEX, false, 0},
        {"-", 0, DEC, false, 0},
        {"12", 0, HEX | OCT, false, 0}, // no base chosen, decimal not allowed
        {"19", 0, OCT, false, 0},
        {"1G", 0, HEX, false, 0},
        {"0x1F", 0, DEC, false, 0},
    };
    // Bad input throws int 0; a bad row that returns instead fails EXPECT_TRUE(c.bOk).
    for (const Case& c : cases) {
        try {
            DWORD dw = CAppTools::StringToDwordThrow(c.pszText, c.bSigned, c.nBases);
            EXPECT_TRUE(c.bOk) << c.pszText;
            EXPECT_EQ(dw, c.dwValue) << c.pszText;
        } catch (int n) {
            EXPECT_FALSE(c.bOk) << c.pszText;
            EXPECT_EQ(n, 0);
        }
    }
    // For 64 bits, unsigned text goes up to 2^64-1 and signed text down to -2^63, which comes back
    // as the bit pattern 1 << 63; one step past either limit throws int.
    EXPECT_EQ(CAppTools::StringToInt64("18446744073709551615", 0, DEC), ~0ULL);
    EXPECT_EQ(CAppTools::StringToInt64("-9223372036854775808", 1, DEC), 1ULL << 63);
    EXPECT_THROW(CAppTools::StringToInt64("9223372036854775808", 1, DEC), int);
    EXPECT_THROW(CAppTools::StringToInt64("18446744073709551616", 0, DEC), int);
    EXPECT_EQ(CAppTools::StringToInt64("0xFFFF FFFF FFFF FFFF", 0, HEX), ~0ULL);
}

TEST(ToolsTest, FormatsKeysAndBits)
{
    // The base follows the conversion letter, skipping flags, width, precision and size prefixes
    // ("%-8x", "%I64u", "%lu"); text with no percent sign, or with no letter after it ("%08"),
    // gives DEC.
    const std::pair<const char*, CAppTools::EN_BASE> bases[] = {{"%04X", CAppTools::EN_BASE_HEX},
        {"%I64u", CAppTools::EN_BASE_DEC}, {"%b", CAppTools::EN_BASE_BIN}, {"%.2f", CAppTools::EN_BASE_FLOAT},
        {"%-8x", CAppTools::EN_BASE_HEX}, {"%E", CAppTools::EN_BASE_FLOAT}, {"%o", CAppTools::EN_BASE_OCT},
        {"no percent", CAppTools::EN_BASE_DEC}, {"%08", CAppTools::EN_BASE_DEC}, {"%lu", CAppTools::EN_BASE_DEC}};
    for (const auto& [pszFormat, enBase] : bases)
        EXPECT_EQ(CAppTools::GetFormatBase(pszFormat), enBase) << pszFormat;

    // Digits are grouped in nibbles from the right, with a blank after each group and a shorter
    // group first: 257 gives "1 0000 0001 ". Zero gives "0" with no blank, and 64 bits of -1 give
    // 64 digits and 16 blanks, 80 characters.
    EXPECT_EQ(CAppTools::BinaryToString(257), "1 0000 0001 ");
    EXPECT_EQ(CAppTools::BinaryToString(0), "0");
    EXPECT_EQ(CAppTools::BinaryToString(0x80000000), "1000 0000 0000 0000 0000 0000 0000 0000 ");
    EXPECT_EQ(CAppTools::Binary64ToString(-1).GetLength(), 64 + 16);

    // A trailing "_digits" or lone "_" is cut off ("A_B_1" becomes "A_B"); a key beginning with
    // "_" or without an underscore stays whole.
    const std::pair<const char*, const char*> roots[] = {
        {"PORT_12", "PORT"}, {"PORT_", "PORT"}, {"PORT12", "PORT12"}, {"_12", "_12"}, {"A_B_1", "A_B"}, {"", ""}, {"7", "7"}};
    for (const auto& [pszKey, pszRoot] : roots)
        EXPECT_EQ(CAppTools::GetRootKey(pszKey), pszRoot) << pszKey;

    struct PathCase
    {
        const char* pszKey;
        std::vector<std::string> tokens;
        const char* pszLast;
    };
    // The last part stays in the key and the parts before it become tokens. A backslash after ".."
    // is kept as a token of its own, "." splits a name into name, "." and name, and a leading
    // backslash adds no token.
    const PathCase paths[] = {
        {"..\\..\\GROUP\\KEY", {"..", "\\", "..", "\\", "GROUP"}, "KEY"},
        {"KEY", {}, "KEY"},
        {"\\KEY", {}, "KEY"},
        {"TCPIP\\GEN_IPADDR", {"TCPIP"}, "GEN_IPADDR"},
        {"A.B\\C", {"A", ".", "B"}, "C"},
    };
    for (const PathCase& c : paths) {
        CStringArray tokens;
        CString key(c.pszKey);
        CAppTools::KeyToPaths(tokens, key);
        std::vector<std::string> got;
        for (const CString& t : tokens)
            got.push_back(t.str());
        EXPECT_EQ(got, c.tokens) << c.pszKey;
        EXPECT_EQ(key, c.pszLast);
    }

    // The value is cut to the given bit count and, when signed, extended from its top bit: 0x80 at
    // 8 bits becomes 0xFFFFFF80 and 0x1FF unsigned becomes 0xFF; 0 bits give 0 and 32 bits leave
    // the value unchanged.
    EXPECT_EQ(CAppTools::AllignType(0xFFFFFFFF, TRUE, 8), 0xFFFFFFFFu);
    EXPECT_EQ(CAppTools::AllignType(0x1FF, FALSE, 8), 0xFFu);
    EXPECT_EQ(CAppTools::AllignType(0x80, TRUE, 8), 0xFFFFFF80u);
    EXPECT_EQ(CAppTools::AllignType(0x12345, TRUE, 0), 0u);
    EXPECT_EQ(CAppTools::AllignType(0x12345, TRUE, 32), 0x12345u);
    // The third argument chooses a signed compare; compared unsigned, -1 is 0xFFFFFFFF and so lies
    // above 0.
    EXPECT_TRUE(CAppTools::IsInferiorTo(-1, 0, 1));
    EXPECT_FALSE(CAppTools::IsInferiorTo(-1, 0, 0));
    EXPECT_TRUE(CAppTools::IsSuperiorTo(-1, 0, 0));

    CByteArray bytes;
    bytes.Add(0x0A);
    bytes.Add(0xFF);
    // The format is applied to each byte in turn, and the results are joined.
    EXPECT_EQ(CAppTools::Dump(bytes, "%02X "), "0A FF ");
    EXPECT_EQ(CAppTools::Dump(bytes, "%s"), "%s%s"); // a format from data cannot misread its argument
    EXPECT_EQ(CAppTools::DwordToString(255, "0x%04X"), "0x00FF");
    // Lone "\n" becomes "\r\n", and the trailing "\r" after "c" is dropped.
    EXPECT_EQ(CAppTools::FormatReturn("a\r\nb\nc\r"), "a\r\nb\r\nc");
}

TEST(ToolsTest, TypesFlagsAndNames)
{
    // A type the helper does not name throws with the message "Exception >Error".
    EXPECT_EQ(CAppTools::VtToString(0x13), "UI4");
    try {
        CAppTools::VtToString(0x08);
        ADD_FAILURE();
    } catch (const CAppException& e) {
        EXPECT_EQ(e.GetMessageA(), "Exception >Error");
    }
    // Type names are read regardless of case; an unknown name throws with that name in the
    // message.
    EXPECT_EQ(CAppTools::Type(CString("ui8")).Get(), 0x15u);
    try {
        CAppTools::Type t(CString("U9"));
        ADD_FAILURE();
    } catch (const CAppException& e) {
        EXPECT_EQ(e.GetMessageA(), "Exception >Bad Type :U9");
    }
    CAppTools::Type t;
    // A short is sign-extended to 32 bits, and converting back to unsigned short keeps the low 16
    // bits.
    t = static_cast<short>(-1);
    EXPECT_EQ(t.Get(), 0xFFFFFFFFu);
    EXPECT_EQ(static_cast<unsigned short>(t), 0xFFFF);
    EXPECT_EQ(CAppTools::Type(0x2013).GetBitSize(), 32u);
    EXPECT_FALSE(CAppTools::Type(0x2003).IsSigned());
    EXPECT_TRUE(CAppTools::Type(0x14).IsSigned());
    // GetMask is 0xFFFFFFFF for VT_R8 and the width mask for an integer type; GetMask64 is 0 for
    // VT_BSTR and all ones for VT_I8.
    EXPECT_EQ(CAppTools::Type(VT_R8).GetMask(), 0xFFFFFFFFu);
    EXPECT_EQ(CAppTools::Type(VT_UI2).GetMask(), 0xFFFFu);
    EXPECT_EQ(CAppTools::Type(VT_BSTR).GetMask64(), 0u);
    EXPECT_EQ(CAppTools::Type(VT_I8).GetMask64(), ~0ULL);

    CAppTools::Flags f;
    // An empty request always counts as enabled; ModifyFlags(remove, add) takes out 0x3 and then
    // adds 0x2, and IsFlagsEnable needs every requested bit, so 0x31 fails on 0xF0.
    EXPECT_TRUE(f.IsFlagsEnable(0));
    f.ModifyFlags(0x3, 0x2);
    EXPECT_EQ(static_cast<DWORD>(f), 0x2u);
    f = 0xF0u;
    f.ModifyFlags(0x10, 0x10);
    EXPECT_TRUE(f.IsFlagsEnable(0x30));
    EXPECT_FALSE(f.IsFlagsEnable(0x31));

    CAppTools::MapStringToIndex names;
    // With TRUE, an unseen name gets the next index and a known one keeps its index; with FALSE,
    // an unseen name gives 0xFFFFFFFF, and an index past the end throws int.
    EXPECT_EQ(names.GetIndex("Conn", TRUE), 0u);
    EXPECT_EQ(names.GetIndex("conn", TRUE), 1u); // exact: case matters
    EXPECT_EQ(names.GetIndex("Conn", TRUE), 0u);
    EXPECT_EQ(names.GetIndex("x", FALSE), 0xFFFFFFFFu);
    EXPECT_EQ(names.GetString(1), "conn");
    EXPECT_THROW(names.GetString(2), int);

    CAppTools::MapStringToRef refs;
    // Keys match regardless of case: "KEY" finds "Key", and setting "key" again throws instead of
    // overwriting; a miss leaves the out value as it was.
    refs.SetRef("Key", 5);
    UINT n = 9;
    EXPECT_TRUE(refs.GetRef("KEY", n));
    EXPECT_EQ(n, 5u);
    EXPECT_THROW(refs.SetRef("key", 6), CAppException);
    n = 9;
    EXPECT_FALSE(refs.GetRef("other", n));
    EXPECT_EQ(n, 9u);
}

TEST(ToolsTest, ByteListsAndAddresses)
{
    CByteArray data;
    data.Add(9);
    // Values are appended after the 9 already present, and the empty field between commas adds
    // nothing, so the size is 4. A value above 0xFF throws even behind leading zeros, and so does
    // a separator other than a comma.
    CAppTools::GetData(data, "1, 2,,3 ", CAppTools::EN_BASE_DEC);
    ASSERT_EQ(data.GetSize(), 4);
    EXPECT_EQ(data[3], 3);
    CAppTools::GetData(data, "ff,0A", CAppTools::EN_BASE_HEX);
    EXPECT_EQ(data[4], 0xFF);
    EXPECT_EQ(data[5], 0x0A);
    EXPECT_THROW(CAppTools::GetData(data, "1FF", CAppTools::EN_BASE_HEX), CAppException);
    EXPECT_THROW(CAppTools::GetData(data, "0000000000000000000256", CAppTools::EN_BASE_DEC), CAppException);
    EXPECT_THROW(CAppTools::GetData(data, "12;3", CAppTools::EN_BASE_DEC), CAppException);

    struct Case
    {
        const char* pszText;
        bool bOk;
        DWORD dwValue;
    };
    const Case cases[] = {
        {"192.168.1.2", true, 0x0201A8C0},
        {"0.0.0.0", true, 0},
        {"255.255.255.255", true, 0xFFFFFFFF},
        {"256.1.1.1", false, 0},
        {"192.168.1", false, 0},
        {"1.2.3.4.5", false, 0},
        {"1.2.3.-4", false, 0},
        {"a.b.c.d", false, 0},
        {" 1.2.3.4", false, 0},
        {"", false, 0},
    };
    for (const Case& c : cases) {
        DWORD dw = 0xDEADBEEF;
        EXPECT_EQ(CAppTools::IPStringToDword(c.pszText, dw), c.bOk ? TRUE : FALSE) << c.pszText;
        EXPECT_EQ(dw, c.bOk ? c.dwValue : 0xDEADBEEF) << c.pszText;
    }
    DWORD dw = 0;
    EXPECT_FALSE(CAppTools::IPStringToDword(nullptr, dw));
}

TEST(ToolsTest, ResourcesAndVersions)
{
    // A missing resource gives empty text or leaves the target unchanged rather than throwing.
    EXPECT_EQ(CAppTools::LoadStringA(13690), "Error: ");
    EXPECT_EQ(CAppTools::LoadStringA(1), "");
    CString xml("unchanged");
    CAppTools::LoadXML(1, xml);
    EXPECT_EQ(xml, "unchanged");
    EXPECT_EQ(CAppTools::GetDllVersion("Comctl32"), 0u);
    EXPECT_EQ(CAppTools::GetCtrlDllVersion(), 0x60000u);
}
