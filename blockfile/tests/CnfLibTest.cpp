/*
 * Checks CnfLib byte by byte: the transport-area defaults for each kind, the typed value list with
 * its size limits and entry layout, the byte-order and copy helpers, and the record initialisers.
 * Records are prefilled with 0xAA so a test can tell bytes that were set or cleared from bytes
 * left untouched. Bytes turns a memory range into a vector, so ranges compare with EXPECT_EQ and
 * mismatches print byte by byte.
 */
#include "blockfile/CnfLib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<BYTE> Bytes(const void* p, size_t n)
{
    const BYTE* pby = static_cast<const BYTE*>(p);
    return {pby, pby + n};
}

TEST(CnfTransportDefaults, Kind6)
{
    BYTE abyArea[48] = {};
    // Byte 20 is set beforehand to show that the kind-6 defaults clear bytes 18 to 22.
    abyArea[20] = 1;
    CnfTransportDefaults(abyArea, 6, 39);
    EXPECT_EQ(Bytes(abyArea, 6), (std::vector<BYTE> {0x1e, 0x06, 0x10, 0x02, 0x08, 0xae}));
    for (int i = 18; i <= 22; ++i)
        EXPECT_EQ(abyArea[i], 0) << i;

    // A filled area keeps its kind-specific bytes and still gets marker, kind and port.
    abyArea[1] = 9;
    // Bytes 1, 4 and 5 are disturbed and come back; byte 19 is kept although the first call
    // cleared that range.
    abyArea[4] = abyArea[5] = 0;
    abyArea[19] = 0x55;
    CnfTransportDefaults(abyArea, 6, 39);
    EXPECT_EQ(Bytes(abyArea, 6), (std::vector<BYTE> {0x1e, 0x06, 0x10, 0x02, 0x08, 0xae}));
    EXPECT_EQ(abyArea[19], 0x55);
}

TEST(CnfTransportDefaults, OtherKinds)
{
    struct Case
    {
        WORD wKind, wCode;
        std::vector<BYTE> expected;  // first 12 bytes
    } cases[] = {
        {1, 5, {30, 1, 16, 2, 0x01, 0xF6, 0, 0, 0, 0, 0, 0}},
        {1, 2, {30, 1, 16, 2, 0x00, 0x01, 0, 0, 0, 0, 0x00, 0x01}},
        {1, 13, {30, 1, 16, 2, 0x47, 0x45, 0, 0, 0, 0, 0, 0}},
        {4, 0, {30, 4, 16, 2, 0x01, 0xF6, 0, 0, 0, 0, 0, 0}},
        {7, 0, {30, 7, 16, 2, 0x25, 0x80, 0, 0, 0, 0, 0x25, 0x80}},
        {0, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {5, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {8, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    // Kinds 0, 5 and 8 leave the zeroed area as it is. For kind 1, the code changes bytes 4–5 and
    // 10–11.
    for (const Case& c : cases) {
        BYTE abyArea[48] = {};
        CnfTransportDefaults(abyArea, c.wKind, c.wCode);
        EXPECT_EQ(Bytes(abyArea, 12), c.expected) << c.wKind << "/" << c.wCode;
    }
}

TEST(TypedValueList, LimitsAndLayout)
{
    BYTE abyList[200];
    AtInitVarList(abyList);
    const DWORD dw = 0x11223344;
    // A DWORD entry takes 6 bytes: a length byte, a type byte and the little-endian value, as
    // checked below.
    ASSERT_EQ(nAtAppendVar(abyList, AT_VAR_DWORD, &dw), 0);
    const WORD w = 0;
    for (int i = 1; i < 8; ++i)
        ASSERT_EQ(nAtAppendVar(abyList, AT_VAR_WORD, &w), 0) << i;
    BYTE abyBefore[64];
    std::memcpy(abyBefore, abyList, 64);
    // With 34 bytes used, even a BYTE entry is refused, and the refusal leaves the first 64 bytes
    // unchanged.
    EXPECT_EQ(nAtAppendVar(abyList, AT_VAR_BYTE, &dw), AT_VAR_REFUSED);
    EXPECT_EQ(0, std::memcmp(abyBefore, abyList, 64));
    EXPECT_EQ(Bytes(abyList, 6), (std::vector<BYTE> {6, 3, 0x44, 0x33, 0x22, 0x11}));
    // A 0 follows the last entry.
    EXPECT_EQ(abyList[34], 0);
    // Five 6-byte entries take 30 bytes, a sixth starts past 32: refused.
    AtInitVarList(abyList);
    // Six DWORDs fit, the sixth starting at 30; the seventh would start at 36 and is refused.
    for (int i = 0; i < 6; ++i)
        ASSERT_EQ(nAtAppendVar(abyList, AT_VAR_DWORD, &dw), 0) << i;
    EXPECT_EQ(nAtAppendVar(abyList, AT_VAR_DWORD, &dw), AT_VAR_REFUSED);

    AtInitVarList(abyList);
    std::string str128(128, 'x');
    ASSERT_EQ(nAtAppendVar(abyList, AT_VAR_STRING, str128.c_str()), 0);
    // A 128-character string entry is 130 bytes long with type byte 5, and a 0 follows it at 130.
    EXPECT_EQ(abyList[0], 130);
    EXPECT_EQ(abyList[1], 5);
    EXPECT_EQ(abyList[130], 0);
    // Already 130 bytes used: nothing more fits.
    EXPECT_EQ(nAtAppendVar(abyList, AT_VAR_BYTE, &dw), AT_VAR_REFUSED);

    AtInitVarList(abyList);
    std::string str129(129, 'y');
    // 129 characters is one too many; type codes 6 and 0 are refused too, and the list stays
    // empty.
    EXPECT_EQ(nAtAppendVar(abyList, AT_VAR_STRING, str129.c_str()), AT_VAR_REFUSED);
    EXPECT_EQ(nAtAppendVar(abyList, 6, &dw), AT_VAR_REFUSED);
    EXPECT_EQ(nAtAppendVar(abyList, 0, &dw), AT_VAR_REFUSED);
    EXPECT_EQ(abyList[0], 0);
}

TEST(ByteOrder, SwapsAndCopies)
{
    EXPECT_EQ(SwapWord(0x1234), 0x3412);
    EXPECT_EQ(SwapDWord(0x11223344), 0x44332211u);

    const BYTE abyIp[4] = {192, 168, 1, 10};
    BYTE abyOut[4] = {};
    // Each 4-byte group is reversed into the destination.
    SwapDWordArray(abyOut, abyIp, 1);
    EXPECT_EQ(Bytes(abyOut, 4), (std::vector<BYTE> {10, 1, 168, 192}));

    const BYTE abySix[6] = {1, 2, 3, 4, 5, 6};
    BYTE abySwapped[6] = {};
    // Count 2 and size 3: each 3-byte element is reversed on its own.
    SwapElements(abySwapped, abySix, 2, 3);
    EXPECT_EQ(Bytes(abySwapped, 6), (std::vector<BYTE> {3, 2, 1, 6, 5, 4}));
    BYTE abyUntouched[6] = {};
    // One element of 9 bytes writes nothing.
    SwapElements(abyUntouched, abySix, 1, 9);
    EXPECT_EQ(Bytes(abyUntouched, 6), std::vector<BYTE>(6, 0));

    const BYTE abyBits[2] = {0xFF, 0xFF};
    BYTE abyDest[3] = {0, 0, 0x77};
    // With 0 as the last argument, the test expects a count in bits: 12 bits fill one byte and the
    // low four bits of the next, and the third byte is untouched.
    CopyElements(abyDest, abyBits, 12, 0);
    EXPECT_EQ(Bytes(abyDest, 3), (std::vector<BYTE> {0xFF, 0x0F, 0x77}));
    // One element of 2 bytes.
    CopyElements(abyDest, abySix, 1, 2);
    EXPECT_EQ(Bytes(abyDest, 3), (std::vector<BYTE> {1, 2, 0x77}));
    CopyBytes(abyDest, abySix + 3, 3);
    EXPECT_EQ(Bytes(abyDest, 3), (std::vector<BYTE> {4, 5, 6}));
}

TEST(RecordDefaults, GeneralRecord)
{
    CNF_GENERAL st;
    // The 0xAA fill shows which bytes the defaults set and which they clear, as checked at 736 and
    // 1114.
    std::memset(&st, 0xAA, sizeof(st));
    CnfGeneralDefaults(&st);
    const BYTE* p = reinterpret_cast<const BYTE*>(&st);
    EXPECT_EQ(p[2], 73);
    EXPECT_EQ(std::string(st.szProductTag), "MULTI-MSG ETH  ");
    EXPECT_EQ(GetLeWord(p + 256), 128);
    EXPECT_EQ(Bytes(p + 260, 6), (std::vector<BYTE> {40, 10, 24, 2, 1, 1}));
    EXPECT_EQ(Bytes(p + 296, 4), (std::vector<BYTE> {0xFF, 0xFF, 0xFF, 0}));
    EXPECT_EQ(Bytes(p + 360, 9), (std::vector<BYTE> {8, 'R', 'E', 'A', 'D', 'R', 'E', 'A', 'D'}));
    EXPECT_EQ(GetLeDWord(p + 779), 0x001F8240u);
    EXPECT_EQ(GetLeDWord(p + 771), 0xFFFFFFFFu);
    EXPECT_EQ(Bytes(p + 957, 7), (std::vector<BYTE> {'t', 'e', 's', 's', 'e', 'l', 0}));
    EXPECT_EQ(Bytes(p + 1085, 4), (std::vector<BYTE> {5, 155, 10, 0}));
    // Each of the eight 42-byte entries at 400 is 6 bytes, then 8 groups of 4, then 4 zeros: 6 +
    // 32 + 4 = 42.
    std::vector<BYTE> table = {1, 0, 1, 0, 0, 0};
    for (int i = 0; i < 8; ++i)
        table.insert(table.end(), {4, 2, 0, 0});
    table.insert(table.end(), {0, 0, 0, 0});
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Bytes(p + 400 + 42 * i, 42), table) << i;
    EXPECT_EQ(p[736], 0);
    EXPECT_EQ(p[1114], 0);
}

TEST(RecordDefaults, DeviceAndMessagingRecords)
{
    CNF_EIPEM_DEVICE stDevice;
    std::memset(&stDevice, 0xAA, sizeof(stDevice));
    CnfEipemDeviceDefaults(&stDevice);
    const BYTE* p = reinterpret_cast<const BYTE*>(&stDevice);
    EXPECT_EQ(Bytes(p + 50, 4), (std::vector<BYTE> {1, 0, 10, 1}));
    EXPECT_EQ(GetLeWord(p + 135), 511);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[156], 0);

    CNF_MSGEIP stMsg;
    // Not prefilled, so only the values the defaults set are checked.
    CnfMsgEipDefaults(&stMsg);
    const BYTE* m = reinterpret_cast<const BYTE*>(&stMsg);
    EXPECT_EQ(m[0], 0x38);
    EXPECT_EQ(m[5], 27);
    EXPECT_EQ(GetLeWord(m + 6), 39);
    EXPECT_STREQ(reinterpret_cast<const char*>(m + 30), "PARNOVA.DLL");
    EXPECT_STREQ(reinterpret_cast<const char*>(m + 44), "ETHERNET/IP");
    EXPECT_EQ(GetLeWord(m + 62), 0x2FC0);
    EXPECT_EQ(GetLeWord(m + 146), 1);
    EXPECT_EQ(GetLeWord(m + 256), 128);
    EXPECT_EQ(GetLeWord(m + 258), 0x0630);

    CNF_EQUIPMENT stEquipment;
    std::memset(&stEquipment, 0xAA, sizeof(stEquipment));
    CnfEquipmentDefaults(&stEquipment);
    EXPECT_EQ(stEquipment.byInUse, 1);
    EXPECT_EQ(stEquipment.byStation, 0);

    CNF_SERV_GENERAL stServ;
    CnfServGeneralDefaults(&stServ);
    const BYTE* s = reinterpret_cast<const BYTE*>(&stServ);
    EXPECT_EQ(Bytes(s, 14), (std::vector<BYTE> {128, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 1, 2, 0}));
}

// The initialisers of the records without defaults of their own clear the whole record; the server
// entry's carries three values.
TEST(RecordDefaults, RecordsClearedBeforeUse)
{
    // The record is taken by value and prefilled with 0xAA, so an all-zero result proves that the
    // initialiser wrote every byte.
    auto cleared = [](auto record, auto pfnDefaults) {
        std::memset(&record, 0xAA, sizeof(record));
        pfnDefaults(&record);
        return Bytes(reinterpret_cast<const BYTE*>(&record), sizeof(record));
    };
    EXPECT_EQ(cleared(CNF_EIPIO_DEVICE {}, CnfEipioDeviceDefaults), std::vector<BYTE>(10, 0));
    EXPECT_EQ(cleared(CNF_EIPIO_INSTANCE {}, CnfEipioInstanceDefaults), std::vector<BYTE>(4, 0));
    EXPECT_EQ(cleared(CNF_EIPIO_ASSEMBLY {}, CnfEipioAssemblyDefaults), std::vector<BYTE>(14, 0));
    EXPECT_EQ(cleared(CNF_EIPIO_LOCAL_SLAVE {}, CnfEipioLocalSlaveDefaults), std::vector<BYTE>(16, 0));
    EXPECT_EQ(cleared(CNF_ADMIO_ENTRY {}, CnfAdmioEntryDefaults), std::vector<BYTE>(56, 0));

    // 66 bytes, all zero but three.
    std::vector<BYTE> serv(66, 0);
    serv[51] = 1;
    serv[54] = 5;
    serv[56] = 2;
    EXPECT_EQ(cleared(CNF_SERV_ENTRY {}, CnfServEntryDefaults), serv);
}

}  // namespace
