// The key readers: exact field widths, missing keys, arrays held to their
// fields, and the typed-value lists.
#include "CnfTestSupport.h"

#include "common/BaseRuleCnf.h"
#include "common/BaseWriteCnfFileTools.h"
#include "common/StaticMapStringToRef.h"

#include "blockfile/CnfLib.h"

#include <cstring>

namespace {

// Each test gets a fresh group keyed NODE to read from and a base rule whose ReadCnfKey overloads
// are under test. The globals fixture adds the recording output and the captured message boxes.
class CnfKeyReadersTest : public CnfGlobalsFixture
{
protected:
    CnfKeyReadersTest() { m_node.SetKey("NODE"); }
    CAppParamGroup m_node{"NODE"};
    CBaseRuleCnf m_rule;
};

// Copies a field's bytes in memory order, so expectations show the low-byte-first layout of LEWORD
// and LEDWORD, e.g. 0x234 in two bytes reads back as 34 02.
template <class T>
Bytes FieldBytes(const T& field)
{
    const auto* p = reinterpret_cast<const unsigned char*>(&field);
    return Bytes(p, p + sizeof field);
}

// The same number 0x234 is cut to each field's width: one byte keeps 0x34, two give 34 02, four
// give 34 02 00 00. The fields start as 0xEE, so any byte left unwritten would show.
TEST_F(CnfKeyReadersTest, NumbersTakeTheFieldsWidth)
{
    AddNumber(&m_node, "N", 0x234);
    BYTE by = 0xEE;
    LEWORD w = {{0xEE, 0xEE}};
    LEDWORD dw = {{0xEE, 0xEE, 0xEE, 0xEE}};
    m_rule.ReadCnfKey(by, &m_node, "N", TRUE);
    m_rule.ReadCnfKey(w, &m_node, "N", TRUE);
    m_rule.ReadCnfKey(dw, &m_node, "N", TRUE);
    EXPECT_EQ(FieldBytes(by), (Bytes{0x34}));
    EXPECT_EQ(FieldBytes(w), (Bytes{0x34, 0x02}));
    EXPECT_EQ(FieldBytes(dw), (Bytes{0x34, 0x02, 0, 0}));

    // A key path below the node; a negative number keeps its low bytes.
    AddNumber(AddGroup(&m_node, "SUB"), "M", -2);
    // The key is stored as LONG -2, and reading it into a four-byte DWORD yields 0xFFFFFFFE.
    DWORD dwNative = 0;
    m_rule.ReadCnfKey(dwNative, &m_node, "SUB\\M", TRUE);
    EXPECT_EQ(dwNative, 0xFFFFFFFEu);

    // Missing: a mandatory key stops, an optional one leaves the field.
    EXPECT_EQ(ThrownText([&] { m_rule.ReadCnfKey(by, &m_node, "GEN_MAX_REQ", TRUE); }),
        "Error cnf file on key :GEN_MAX_REQ");
    // An optional missing key neither throws nor writes, so w keeps the 34 02 from the first read.
    m_rule.ReadCnfKey(w, &m_node, "ABSENT", FALSE);
    EXPECT_EQ(FieldBytes(w), (Bytes{0x34, 0x02}));
}

// A 16-byte field pre-filled with 0x55: a short text is followed by zeros, a 16-character text
// fills it with no terminator, an 18-character text is cut to 16, and an empty text gives all
// zeros.
TEST_F(CnfKeyReadersTest, TextsAreZeroFilledAndCutToTheField)
{
    const struct
    {
        const char* pszText;
        Bytes expected;
    } cases[] = {
        {"ABC", {'A', 'B', 'C', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"0123456789ABCDEF", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'}},
        {"0123456789ABCDEFGH", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'}},
        {"", Bytes(16, 0)},
    };
    for (const auto& c : cases) {
        AddText(&m_node, "T", c.pszText);
        char szField[16];
        // The 0x55 fill shows any byte the reader skips, since none of the expected results
        // contain it.
        std::memset(szField, 0x55, sizeof szField);
        m_rule.ReadCnfKey(szField, &m_node, "T", TRUE);
        EXPECT_EQ(FieldBytes(szField), c.expected) << c.pszText;
    }
}

// A 2-byte array in a 4-byte field is followed by zeros, while in the 278-byte area only its own
// bytes change. An oversized array throws naming both sizes, and a class other than an array is
// refused.
TEST_F(CnfKeyReadersTest, ArraysAreHeldToTheirField)
{
    AddArray(&m_node, "A2", {0xC0, 0xA8});
    BYTE abyField[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(m_rule.ReadCnfKey(abyField, &m_node, "A2", TRUE), 2u);
    EXPECT_EQ(FieldBytes(abyField), (Bytes{0xC0, 0xA8, 0, 0}));

    // A path into a larger area: its bytes, no zeros after them.
    AddArray(&m_node, "A6", {1, 2, 3, 4, 5, 6});
    BYTE abyPath[278];
    std::memset(abyPath, 0xEE, sizeof abyPath);
    EXPECT_EQ(m_rule.ReadCnfKey(abyPath, &m_node, "A6", TRUE), 6u);
    EXPECT_EQ(Slice(FieldBytes(abyPath), 0, 8), (Bytes{1, 2, 3, 4, 5, 6, 0xEE, 0xEE}));

    // An array larger than its field is refused by name and writes nothing.
    AddArray(&m_node, "A5", {1, 2, 3, 4, 5});
    std::memset(abyField, 0xEE, sizeof abyField);
    EXPECT_EQ(ThrownText([&] { m_rule.ReadCnfKey(abyField, &m_node, "A5", TRUE); }),
        "Error cnf file on key :A5 holds 5 bytes, its field 4");
    // The refused read left the field unchanged: all four bytes are still 0xEE.
    EXPECT_EQ(FieldBytes(abyField), Bytes(4, 0xEE));
    EXPECT_EQ(m_rule.ReadCnfKey(abyField, &m_node, "ABSENT", FALSE), 0u);

    // Another class than an array.
    AddNumber(&m_node, "N", 1);
    EXPECT_EQ(ThrownText([&] { m_rule.ReadCnfKey(abyField, &m_node, "N", TRUE); }),
        "Not an derived class for this pointer");
}

// The ReadConfig helpers throw a general text but first log the missing key and its group at level
// 0.
TEST_F(CnfKeyReadersTest, InsistingReadersReportTheMissingKey)
{
    EXPECT_EQ(ThrownText([&] { ReadConfigDword("DISPLAY_ADDRESS", &m_node); }), "Error during configuration reading");
    EXPECT_EQ(m_output.lines, (std::vector<std::pair<std::string, int>>{
                                  {"ERROR reading configuration: DISPLAY_ADDRESS key not found in group NODE. \n", 0}}));

    AddNumber(&m_node, "D", 7);
    EXPECT_EQ(ReadConfigDword("D", &m_node), 7u);

    AddArray(&m_node, "MAC", {1, 2, 3, 4, 5, 6, 7});
    BYTE abyMac[6] = {};
    EXPECT_EQ(ThrownText([&] { ReadConfigArray("MAC", abyMac, sizeof abyMac, &m_node); }),
        "Error during configuration reading: key MAC holds 7 bytes, its field 6");
    // The seven-byte array was refused before copying, so the zero-initialised field stays zero.
    EXPECT_EQ(FieldBytes(abyMac), Bytes(6, 0));
    AddArray(&m_node, "MAC", {1, 2, 3, 4, 5, 6});
    ReadConfigArray("MAC", abyMac, sizeof abyMac, &m_node);
    EXPECT_EQ(FieldBytes(abyMac), (Bytes{1, 2, 3, 4, 5, 6}));

    // The count byte stays when its key is missing; the array follows it.
    BYTE abyCounted[5] = {0x77, 0, 0, 0, 0};
    AddArray(&m_node, "LIST", {9, 8});
    ReadConfigCountedArray("LIST", "COUNT", abyCounted, sizeof abyCounted, &m_node);
    EXPECT_EQ(FieldBytes(abyCounted), (Bytes{0x77, 9, 8, 0, 0}));
    AddNumber(&m_node, "COUNT", 2);
    ReadConfigCountedArray("LIST", "COUNT", abyCounted, sizeof abyCounted, &m_node);
    EXPECT_EQ(abyCounted[0], 2);
}

// Each call appends a four-byte entry with the word cut to 0x0203 low byte first, so eight calls
// fill bytes 0 to 31. The ninth shows one box with 32 and leaves byte 32 at zero instead of
// throwing. A missing key still throws.
TEST_F(CnfKeyReadersTest, AFullTypedValueListWarnsAndGoesOn)
{
    BYTE abyList[36] = {};
    AtInitVarList(abyList);
    AddNumber(&m_node, "W", 0x10203);
    for (int i = 0; i < 8; ++i)
        ReadConfigWordVar("W", 0, abyList, &m_node);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Slice(FieldBytes(abyList), 0, 5), (Bytes{4, 2, 0x03, 0x02, 4}));
    ReadConfigWordVar("W", 0, abyList, &m_node);
    EXPECT_EQ(m_boxes, (std::vector<std::pair<std::string, UINT>>{{"Error nAtAppendVar: 32", MB_ICONEXCLAMATION}}));
    EXPECT_EQ(abyList[32], 0);
    EXPECT_EQ(ThrownText([&] { ReadConfigWordVar("ABSENT", 0, abyList, &m_node); }),
        "Error during configuration reading");
}

// Lookups ignore case, so "tcpip" finds TCPIP. A miss returns false. Two names that differ only in
// case make the constructor throw "Key Error".
TEST(CnfStaticMap, FilledFromItsTable)
{
    static const ST_STRING_TO_REF kTable[] = {{"CHANNEL", 0}, {"TCPIP", 1}};
    const CStaticMapStringToRef map(kTable);
    // Preset to 99, so the test sees the found value 1 replace it.
    UINT nRef = 99;
    EXPECT_TRUE(map.GetRef("tcpip", nRef));
    EXPECT_EQ(nRef, 1u);
    EXPECT_FALSE(map.GetRef("DEVICE", nRef));
    static const ST_STRING_TO_REF kTwice[] = {{"A", 0}, {"a", 1}};
    EXPECT_EQ(ThrownText([] { CStaticMapStringToRef twice(kTwice); }), "Key Error");
}

} // namespace
