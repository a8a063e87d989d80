// The decoders on their own: bounded reader, CPF items, EPATH segments, ListIdentity items.
#include "common/ByteReader.h"
#include "common/CipCodes.h"
#include "cpf/Cpf.h"
#include "encap/EncapLayer.h"
#include "objects/ConnectionManager.h"
#include "router/Epath.h"

#include "StackClient.h"

#include <gtest/gtest.h>

using namespace eip;
using eiptest::Hex;

// 01 02 reads little-endian as 0x0201 and 03 04 big-endian as 0x0304. The U32 needs 4 bytes with 2
// left, so it fails and returns 0 without consuming anything: Remaining stays 2. Bytes(1) then
// comes back empty though a byte is there, so a failure sticks.
TEST(ByteReaderTest, ReadsLittleAndBigEndianAndFailsPastTheEnd)
{
    const auto b = Hex("01 02 03 04 05 06");
    CByteReader r(b.data(), b.size());
    EXPECT_EQ(r.U16(), 0x0201);
    EXPECT_EQ(r.U16Be(), 0x0304);
    EXPECT_TRUE(r.Ok());
    EXPECT_EQ(r.U32(), 0u); // only two bytes left
    EXPECT_FALSE(r.Ok());
    EXPECT_EQ(r.Remaining(), 2u);
    EXPECT_TRUE(r.Bytes(1).empty()); // a failed reader stays failed

    std::uint8_t buf[3];
    CByteWriter w(buf, sizeof buf);
    w.U16(0x1234);
    EXPECT_TRUE(w.Ok());
    // This U16 would need bytes 2 and 3 of a 3-byte buffer, so it fails and Pos stays at 2: no
    // half field is counted.
    w.U16(0x5678);
    EXPECT_FALSE(w.Ok());
    EXPECT_EQ(w.Pos(), 2u);
}

TEST(ByteReaderTest, WriterOnAVectorAppendsAndPatchesOnlyWhatItHolds)
{
    std::vector<std::uint8_t> v = Hex("AA");
    // Appends after the AA already held. 1234 lands at 1..2, 01020304 big-endian at 3..6 and 05 06
    // at 7..8, giving Pos 9. PatchU16(1) then overwrites 34 12 with EF BE, little-endian.
    CByteWriter w(v);
    w.U16(0x1234);
    w.U32Be(0x01020304);
    w.Bytes(Hex("05 06"));
    w.PatchU16(1, 0xBEEF);
    EXPECT_TRUE(w.Ok());
    EXPECT_EQ(w.Pos(), 9u);
    EXPECT_EQ(v, Hex("AA EF BE 01 02 03 04 05 06"));
    // A patch needs both bytes 8 and 9, but only 0..8 exist. Unlike an append, it does not grow
    // the vector, so the writer fails and the size stays 9.
    w.PatchU16(8, 0); // one byte short of a field
    EXPECT_FALSE(w.Ok());
    w.U8(7); // a failed writer stays failed
    EXPECT_EQ(v.size(), 9u);
}

// One row: the CPF body as hex, the fault and kind expected after parsing, and the length of the
// data item's payload.
struct ST_CPF_CASE {
    const char* pszName;
    const char* pszBody;
    EN_CPF_FAULT eFault;
    EN_CPF_KIND eKind;
    std::size_t nData;
};

TEST(CpfTest, ParseTable)
{
    // Each body is an item-count word followed by items, each a type word, a length word and that
    // many bytes. A length one above or one below the bytes present is a mismatch either way, not
    // a short read. A count of 4 passes only when the two extra items are really there.
    const ST_CPF_CASE aCases[] = {
        {"unconnected", "0200 0000 0000 b200 0200 0e03", CPF_FAULT_NONE, CPF_KIND_UNCONNECTED, 2},
        {"unconnected empty data", "0200 0000 0000 b200 0000", CPF_FAULT_NONE, CPF_KIND_UNCONNECTED, 0},
        {"item count 3", "0300 0000 0000 b200 0000", CPF_FAULT_ITEM_COUNT, CPF_KIND_NONE, 0},
        {"short", "0200 0000 0000 b200", CPF_FAULT_SHORT, CPF_KIND_NONE, 0},
        {"length one more", "0200 0000 0000 b200 0300 0e03", CPF_FAULT_LENGTH_MISMATCH, CPF_KIND_NONE, 0},
        {"length one less", "0200 0000 0000 b200 0100 0e03", CPF_FAULT_LENGTH_MISMATCH, CPF_KIND_NONE, 0},
        {"null item with length", "0200 0000 0200 b200 0000", CPF_FAULT_ADDRESS_LENGTH, CPF_KIND_NONE, 0},
        {"wrong data item", "0200 0000 0000 b100 0000", CPF_FAULT_DATA_TYPE, CPF_KIND_NONE, 0},
        {"unknown address item", "0200 0500 0000 b200 0000", CPF_FAULT_ADDRESS_TYPE, CPF_KIND_NONE, 0},
        {"connected", "0200 a100 0400 78563412 b100 0400 0700 0e01", CPF_FAULT_NONE, CPF_KIND_CONNECTED, 2},
        {"connected without sequence count", "0200 a100 0400 78563412 b100 0000", CPF_FAULT_LENGTH_MISMATCH,
         CPF_KIND_NONE, 0},
        {"connected address length 2", "0200 a100 0200 7856 b100 0200 0700", CPF_FAULT_ADDRESS_LENGTH, CPF_KIND_NONE, 0},
        {"sequenced", "0200 0280 0800 01000000 02000000 b100 0100 aa", CPF_FAULT_NONE, CPF_KIND_SEQUENCED, 1},
        {"count 4 with sockaddr items",
         "0400 0000 0000 b200 0100 aa 0080 1000 0002 08ae 00000000 0000000000000000 0180 1000 0002 08ae 00000000 "
         "0000000000000000",
         CPF_FAULT_NONE, CPF_KIND_UNCONNECTED, 1},
        {"count 4 without them", "0400 0000 0000 b200 0100 aa", CPF_FAULT_LENGTH_MISMATCH, CPF_KIND_NONE, 0},
    };
    for (const auto& c : aCases) {
        const auto body = Hex(c.pszBody);
        // A fresh context for each row, so a fault or data from one row cannot leak into the next.
        CpfContext ctx;
        const bool bOk = Cpf_Parse(ctx, body);
        // The result must be true exactly when no fault is recorded. Every failing row also
        // expects kind NONE and empty data, so a failed parse leaves nothing half filled.
        EXPECT_EQ(bOk, c.eFault == CPF_FAULT_NONE) << c.pszName;
        EXPECT_EQ(ctx.eFault, c.eFault) << c.pszName << ": " << CpfFaultName(ctx.eFault);
        EXPECT_EQ(ctx.eKind, c.eKind) << c.pszName;
        EXPECT_EQ(ctx.data.size(), c.nData) << c.pszName;
    }
}

TEST(EpathTest, SegmentsAndFaults)
{
    struct {
        const char* pszName;
        const char* pszPath;
        bool bOk;
        std::uint8_t byGeneral;
        std::uint16_t wExtended;
    } const aCases[] = {
        {"16-bit class, 8-bit instance", "21 00 06 00 24 01", true, 0, 0xFFFF},
        {"two classes", "20 01 20 02", false, 0x04, 0xFFFF},
        {"two attributes", "20 01 24 01 30 01 30 02", false, 0x04, 0xFFFF},
        {"two ports", "01 00 01 00 20 01", false, 0x04, 0xFFFF},
        {"three connection points", "2c 01 2c 02 2c 03", false, 0x04, 0xFFFF},
        {"key format 5", "34 05 00 00 00 00 00 00 00 00", false, 0x01, 0x0315},
        {"truncated key", "34 04 43 02 0c 00", false, 0x04, 0xFFFF},
        {"truncated 16-bit instance", "20 01 25 00 01", false, 0x04, 0xFFFF},
        {"8-bit class missing its value", "20", false, 0x04, 0xFFFF},
        {"extended port past the end", "11 06 0a 00 00 01", false, 0x04, 0xFFFF},
        {"data segment past the end", "80 03 01 00", false, 0x04, 0xFFFF},
        {"16-bit attribute stops the parse", "20 01 24 01 31 00 01 00", true, 0, 0xFFFF},
        {"network segment stops the parse", "20 01 43 01 30 01", true, 0, 0xFFFF},
        {"0x91 read as a simple data segment", "91 02 61 62 63 00", true, 0, 0xFFFF},
    };
    for (const auto& c : aCases) {
        const auto path = Hex(c.pszPath);
        EpathInfo info;
        // 0xAA is a value no row expects, so a parse that never writes the general status is
        // caught. Accepted paths leave it 0 and the extended status 0xFFFF; a refused one gives
        // 0x04 except for the key of format 5.
        std::uint8_t byGeneral = 0xAA;
        std::uint16_t wExtended = 0;
        EN_EPATH_FAULT eFault = EPATH_FAULT_NONE;
        EXPECT_EQ(Epath_Parse(info, path, byGeneral, wExtended, &eFault), c.bOk) << c.pszName;
        EXPECT_EQ(byGeneral, c.byGeneral) << c.pszName << ": " << EpathFaultName(eFault);
        EXPECT_EQ(wExtended, c.wExtended) << c.pszName;
    }

    EpathInfo info;
    std::uint8_t byGeneral = 0;
    std::uint16_t wExtended = 0;
    ASSERT_TRUE(Epath_Parse(info, Hex("21 00 06 00 24 01"), byGeneral, wExtended));
    EXPECT_EQ(info.wClass, 6);
    EXPECT_EQ(info.wInstance, 1);
    EXPECT_FALSE(info.Has(EPATH_ATTRIBUTE));
    // Without a connection-point segment, wConnPoint1 keeps 0xFFFF.
    EXPECT_EQ(info.wConnPoint1, 0xFFFF);

    EpathInfo key;
    ASSERT_TRUE(Epath_Parse(key, Hex("12 06 0a 00 00 01 00 00 34 04 43 02 0c 00 04 00 81 0d 20 02 24 01 2c 64 2c 65 80 01 aa bb"),
                            byGeneral, wExtended));
    EXPECT_EQ(key.wSegmentFlags, 0x03);
    // Key fields read little-endian: "43 02" gives 579. The byte 0x81 yields both major 1 and
    // compatibility 1, the compatibility coming from its top bit.
    EXPECT_EQ(key.wKeyVendorId, 579);
    EXPECT_EQ(key.wKeyDeviceType, 12);
    EXPECT_EQ(key.wKeyProductCode, 4);
    EXPECT_EQ(key.byKeyMajor, 1);
    EXPECT_EQ(key.wKeyCompatibility, 1);
    EXPECT_EQ(key.byKeyMinor, 13);
    EXPECT_EQ(key.wClass, 2);
    EXPECT_EQ(key.wConnPointCount, 2);
    EXPECT_EQ(key.wConnPoint1, 100);
    EXPECT_EQ(key.wConnPoint2, 101);
    EXPECT_EQ(key.wDataSize, 1);
    // wDataSize counts words: a data segment announcing 1 holds the 2 bytes aa bb.
    EXPECT_EQ(key.dataSegment.size(), 2u);
}

TEST(ListIdentityReplyTest, ReadsTheItemAndRefusesShortOnes)
{
    const auto body = Hex("0100 0c00 2500 0100 0002 af12 c0a8010a 0000000000000000 0100 0c00 2a00 02 05 3000 "
                          "11223344 03 414243 03");
    ST_LIST_IDENTITY_ITEM item;
    ASSERT_EQ(ParseListIdentityReply(body, item), EN_IDENTITY_FAULT::None);
    EXPECT_EQ(item.wItemLength, 37);
    // The port is read big-endian from "af12" (0xAF12 = 44818), while the serial is little-endian:
    // 11223344 gives 0x44332211.
    EXPECT_EQ(item.wSinPort, 44818);
    EXPECT_EQ(item.wVendorId, 1);
    EXPECT_EQ(item.wProductCode, 42);
    EXPECT_EQ(item.dwSerialNumber, 0x44332211u);
    EXPECT_EQ(item.strProductName, "ABC");
    EXPECT_EQ(item.byState, 3);
    // The address stays in network byte order, so its first byte in memory is 192.
    const std::uint8_t* pAddr = reinterpret_cast<const std::uint8_t*>(&item.dwSinAddrNet);
    EXPECT_EQ(pAddr[0], 192);
    EXPECT_EQ(pAddr[3], 10);
    // Every truncation is refused, none reads past the end.
    for (std::size_t n = 0; n < body.size(); ++n) {
        ST_LIST_IDENTITY_ITEM cut;
        EXPECT_NE(ParseListIdentityReply({body.data(), n}, cut), EN_IDENTITY_FAULT::None) << n;
    }
}

// The body is valid when its item length is 37 (0x25). 38 and 0xFFFF run past the reply; 2, 0, 33
// (0x21, ending before the name) and 36 (0x24, ending before the state) are too short to hold the
// identity. 39 with two extra bytes is accepted and its extra bytes are ignored. Another item
// ahead of it is skipped by its own length.
TEST(ListIdentityReplyTest, TheItemLengthMustFitTheReplyAndHoldTheIdentity)
{
    const std::string strIdentity = "0100 0002 af12 c0a8010a 0000000000000000 0100 0c00 2a00 02 05 3000 "
                                    "11223344 03 414243 03";
    struct Case {
        const char* pszWhat;
        std::string strBody;
        EN_IDENTITY_FAULT eExpected;
    } cases[] = {
        {"item length 0xFFFF", "0100 0c00 ffff " + strIdentity, EN_IDENTITY_FAULT::ShortItem},
        {"item length 38, one past the reply", "0100 0c00 2600 " + strIdentity, EN_IDENTITY_FAULT::ShortItem},
        {"item length 2", "0100 0c00 0200 " + strIdentity, EN_IDENTITY_FAULT::BadIdentity},
        {"item length 0", "0100 0c00 0000 " + strIdentity, EN_IDENTITY_FAULT::BadIdentity},
        {"name and state past the item", "0100 0c00 2100 " + strIdentity, EN_IDENTITY_FAULT::BadIdentity},
        {"state past the item", "0100 0c00 2400 " + strIdentity, EN_IDENTITY_FAULT::BadIdentity},
        {"no items", "0000", EN_IDENTITY_FAULT::MissingItem},
        {"only another item", "0100 0001 0200 aabb", EN_IDENTITY_FAULT::MissingItem},
        {"no item count", "01", EN_IDENTITY_FAULT::ShortItem},
        {"another item first", "0200 0001 0200 aabb 0c00 2500 " + strIdentity, EN_IDENTITY_FAULT::None},
        {"a longer item keeps its extra bytes to itself", "0100 0c00 2700 " + strIdentity + " eeee",
         EN_IDENTITY_FAULT::None},
    };
    for (const Case& c : cases) {
        ST_LIST_IDENTITY_ITEM item;
        const auto body = Hex(c.strBody);
        EXPECT_EQ(ParseListIdentityReply(body, item), c.eExpected) << c.pszWhat;
        if (c.eExpected == EN_IDENTITY_FAULT::None) {
            EXPECT_EQ(item.strProductName, "ABC") << c.pszWhat;
            EXPECT_EQ(item.byState, 3) << c.pszWhat;
        }
    }
}

TEST(ConnectionManagerTest, TimeoutAndCodeNames)
{
    // TimeoutOf multiplies the first argument by 4 << index: index 0 gives ×4 (40000), 2 gives ×16
    // (160000) and 7 gives ×512 (5120000). Index 8 gives ×1 (10000).
    EXPECT_EQ(CConnectionManager::TimeoutOf(10000, 2), 160000u);
    EXPECT_EQ(CConnectionManager::TimeoutOf(10000, 0), 40000u);
    EXPECT_EQ(CConnectionManager::TimeoutOf(10000, 7), 5120000u);
    EXPECT_EQ(CConnectionManager::TimeoutOf(10000, 8), 10000u);
    EXPECT_STREQ(EncapCommandName(0x63), "ListIdentity");
    EXPECT_STREQ(EncapStatusName(0x69), "Unsupported protocol revision");
    EXPECT_STREQ(CipServiceName(0x8E), "Get_Attribute_Single");
    EXPECT_STREQ(CipStatusName(0x05), "Path destination unknown");
    // A status code with no name comes back as "unknown".
    EXPECT_STREQ(CipStatusName(0x77), "unknown");
}
