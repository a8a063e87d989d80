/*
 * Checks CAppDataRecord, which packs values into a byte image bit by bit in save mode and reads
 * them back in the same order in load mode. The constructor flag picks the mode: FALSE saves, TRUE
 * loads, and SetModeLoad switches it later. Each Do call moves the record's bit position by the
 * width asked for, and SetData and GetData move the image in and out. The cases cover packing
 * order and byte reversal, how loading treats the variant type, size errors and where they leave
 * the position, byte arrays that end inside a byte, the static CopyData bit copier, and a
 * parameter group serialized through one record.
 */
#include "vantor/AppDataRecord.h"
#include "vantor/AppException.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamGroup.h"
#include "ThrownMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the record's current image into a vector so EXPECT_EQ can compare and print whole images.
std::vector<BYTE> Image(const CAppDataRecord& record)
{
    CByteArray arr;
    record.GetData(arr);
    return {arr.begin(), arr.end()};
}

// Builds the variant by assignment from a ULONG, the type the load loop expects to find after
// reading.
CAppVariant Ui4(ULONG n)
{
    CAppVariant v;
    v = n;
    return v;
}

// One packed value: its number, its width in bits, and the flag passed to Do as the swap argument.
struct ST_VALUE
{
    ULONG nValue;
    UINT nBits;
    int bSwap;
};

} // namespace

TEST(DataRecord, PacksValuesBitByBitAndLoadsThemBack)
{
    // Bits are packed from the least significant end: in the first case 0xA fills bits 0 to 3 and
    // the low nibble 3 of 0x123 fills bits 4 to 7, giving 0x3A, then 0x12; 0xBEEF follows low byte
    // first as EF BE. In the last case 1 + 7 + 2 + 9 = 19 set bits fill 0xFF, 0xFF and the low 3
    // bits 0x07.
    struct Case {
        std::vector<ST_VALUE> values;
        std::vector<BYTE> image;
    } cases[] = {
        {{{0xA, 4, 0}, {0x123, 12, 0}, {0xBEEF, 16, 0}}, {0x3A, 0x12, 0xEF, 0xBE}},
        {{{0xBEEF, 16, 1}}, {0xBE, 0xEF}},
        {{{0x123456, 24, 1}}, {0x12, 0x34, 0x56}},
        {{{0x12345678, 32, 1}}, {0x12, 0x34, 0x56, 0x78}},
        {{{0x123, 12, 1}}, {0x23, 0x01}}, // only 16, 24 and 32 bits are reversed
        {{{0x1, 1, 0}, {0x7F, 7, 0}, {0x3, 2, 0}, {0x1FF, 9, 0}}, {0xFF, 0xFF, 0x07}},
    };
    for (const Case& c : cases) {
        // Save mode: each Do appends the value's bits to the image.
        CAppDataRecord save(FALSE);
        for (ST_VALUE v : c.values) {
            CAppVariant var = Ui4(v.nValue);
            save.Do(var, v.nBits, v.bSwap);
        }
        EXPECT_EQ(Image(save), c.image);

        // Load mode replays the same widths and flags over the image just produced; each read must
        // return the value that was saved.
        CAppDataRecord load(TRUE);
        CByteArray arr;
        for (BYTE by : c.image)
            arr.Add(by);
        load.SetData(arr);
        for (ST_VALUE v : c.values) {
            CAppVariant var = Ui4(0);
            load.Do(var, v.nBits, v.bSwap);
            EXPECT_EQ(var.vt, VT_UI4);
            EXPECT_EQ(var.ulVal, v.nValue) << v.nBits << " bits";
        }
    }
}

TEST(DataRecord, LoadKeepsTheVariantTypeButTextBecomesUi4)
{
    // Image FF FF 34 12: the first 16 bits read into a VT_I2 variant stay VT_I2 and give 0xFFFF as
    // -1.
    CAppDataRecord record(TRUE);
    const BYTE abyImage[] = {0xFF, 0xFF, 0x34, 0x12};
    record.SetData(abyImage, 4);

    CAppVariant vShort;
    vShort.vt = VT_I2;
    vShort.iVal = 0;
    record.Do(vShort, 16, FALSE);
    EXPECT_EQ(vShort.vt, VT_I2);
    EXPECT_EQ(vShort.iVal, -1);

    // Saving takes the value as 32 bits unsigned, whatever its type.
    CAppDataRecord save(FALSE);
    save.Do(vShort, 16, FALSE);
    CAppVariant vHex(CString("0x1234"));
    // The text "0x1234" is saved as the number 0x1234, and with the flag set its 16 bits come out
    // high byte first as 12 34.
    save.Do(vHex, 16, TRUE);
    EXPECT_EQ(Image(save), (std::vector<BYTE>{0xFF, 0xFF, 0x12, 0x34}));

    CAppVariant vText(CString("abc"));
    // The next 16 bits of the load image are 34 12, read as 0x1234; a text variant cannot hold it
    // and comes back as VT_UI4.
    record.Do(vText, 16, FALSE);
    EXPECT_EQ(vText.vt, VT_UI4);
    EXPECT_EQ(vText.ulVal, 0x1234u);
}

TEST(DataRecord, SizeErrorsAndTheirPositions)
{
    // A variant is at most 32 bits; a byte array may be wider.
    CAppDataRecord save(FALSE);
    CAppVariant var = Ui4(1);
    // 40 bits exceed a variant's 32 and throw, yet the position still moves by 40 while no byte is
    // written.
    EXPECT_EQ(ThrownMessage([&] { save.Do(var, 40, FALSE); }), "Exception >Size Error");
    EXPECT_EQ(save.GetPosition(), 40u); // the failed value still consumed its bits
    EXPECT_EQ(save.GetSize(), 0u);

    CAppDataRecord wide(FALSE);
    CByteArray arr;
    for (BYTE by : {1, 2, 3, 4, 5})
        arr.Add(by);
    wide.Do(arr, 40, FALSE);
    EXPECT_EQ(Image(wide), (std::vector<BYTE>{1, 2, 3, 4, 5}));

    // Save: the array must hold the bits asked for.
    CByteArray small;
    small.Add(1);
    // Asking for 9 bits from a one-byte array fails, because the array holds only 8.
    EXPECT_EQ(ThrownMessage([&] { wide.Do(small, 9, FALSE); }), "Exception >Size Error");

    // Load: the image must hold them.
    CAppDataRecord load(TRUE);
    load.SetData(arr);
    CAppVariant out = Ui4(0);
    // The first 32 of the 40 loaded bits read fine; only 8 remain, so both 9-bit reads below fail,
    // for a variant and for an array alike.
    load.Do(out, 32, FALSE);
    EXPECT_EQ(ThrownMessage([&] { load.Do(out, 9, FALSE); }), "Exception >Size Error");
    EXPECT_EQ(ThrownMessage([&] { load.Do(arr, 9, FALSE); }), "Exception >Size Error");

    BYTE abyBuffer[4];
    // The record already holds at least the five bytes written above, more than the 4-byte buffer
    // can take.
    EXPECT_EQ(ThrownMessage([&] { wide.GetData(abyBuffer, 4); }), "Exception >GetData Error");
}

TEST(DataRecord, ByteArraysOfPartialBytes)
{
    CAppDataRecord save(FALSE);
    const BYTE abyOld[] = {0xFF, 0xFF, 0xFF};
    save.SetData(abyOld, 3);
    CByteArray arr;
    arr.Add(0x00);
    arr.Add(0xF0); // only the low 4 bits of byte 1 are taken
    // The write starts at bit 4 of the old image: the low nibble 0xF of byte 0 survives, bits 4 to
    // 15 become zero, and byte 2 is never touched, giving 0F 00 FF.
    save.Shift(4);
    save.Do(arr, 12, FALSE);
    EXPECT_EQ(Image(save), (std::vector<BYTE>{0x0F, 0x00, 0xFF}));

    CAppDataRecord load(TRUE);
    const BYTE abyImage[] = {0xAB, 0xFF};
    load.SetData(abyImage, 2);
    CByteArray out;
    // 12 bits from AB FF fill one whole byte 0xAB and the low 4 bits of the next; the upper bits
    // of the last byte come back as zero, so it is 0x0F.
    load.Do(out, 12, FALSE);
    ASSERT_EQ(out.GetSize(), 2);
    EXPECT_EQ(out[0], 0xAB);
    EXPECT_EQ(out[1], 0x0F);
}

TEST(DataRecord, CopyDataKeepsTheNeighbouringBits)
{
    // Every start bit 0 to 15 on either side against counts up to 17 reaches at most bit 31,
    // inside the 48 bits of the buffers, and mixes aligned and unaligned starts.
    for (UINT nDest = 0; nDest < 16; ++nDest) {
        for (UINT nSrc = 0; nSrc < 16; ++nSrc) {
            for (UINT nCount : {1u, 7u, 8u, 13u, 17u}) {
                BYTE abySrc[6] = {0x5A, 0xC3, 0x96, 0x3C, 0xA5, 0x69};
                BYTE abyDest[6] = {0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00};
                BYTE abyExpect[6];
                std::memcpy(abyExpect, abyDest, 6);
                for (UINT i = 0; i < nCount; ++i) {
                    // Reference copy one bit at a time, bit n being bit n % 8 of byte n / 8; the
                    // alternating destination pattern shows any bit CopyData touches outside its
                    // range.
                    const UINT s = nSrc + i, d = nDest + i;
                    const bool bit = abySrc[s / 8] >> (s % 8) & 1;
                    abyExpect[d / 8] = static_cast<BYTE>((abyExpect[d / 8] & ~(1 << (d % 8))) | (bit << (d % 8)));
                }
                CAppDataRecord::CopyData(abyDest, abySrc, nDest, nSrc, nCount);
                EXPECT_EQ(0, std::memcmp(abyDest, abyExpect, 6)) << nDest << " " << nSrc << " " << nCount;
            }
        }
    }
}

TEST(DataRecord, GroupImageSkipsExcludedMembersButKeepsTheirPlace)
{
    CAppParamGroup root;
    auto* pA = root.SetAt("A", new CAppParamArray);
    auto* pB = root.SetAt("B", new CAppParamArray);
    auto* pC = root.SetAt("C", new CAppParamArray);
    for (CAppParamArray* p : {pA, pB, pC}) {
        p->SetMaxSize(1);
        p->SetBitSize(8);
    }
    BYTE by = 0x11;
    pA->SetData(&by, 1);
    by = 0x22;
    pB->SetData(&by, 1);
    by = 0x33;
    pC->SetData(&by, 1);
    // After this call B is skipped by DataSerialize, as the expectations below show: its byte
    // keeps 0xEE in the saved image, and its data keeps 0x22 on load.
    pB->ModifyFlags(0, 0x100);

    CAppDataRecord record(FALSE);
    const BYTE abyOld[] = {0, 0xEE, 0};
    record.SetData(abyOld, 3);
    // A, B and C hold 8 bits each and are laid out in insertion order, so each owns one byte of
    // the image.
    root.DataSerialize(&record);
    EXPECT_EQ(Image(record), (std::vector<BYTE>{0x11, 0xEE, 0x33}));

    const BYTE abyNew[] = {0x44, 0x55, 0x66};
    record.SetModeLoad(TRUE);
    record.SetData(abyNew, 3);
    root.DataSerialize(&record);
    EXPECT_EQ(pA->GetData()[0], 0x44);
    EXPECT_EQ(pB->GetData()[0], 0x22);
    EXPECT_EQ(pC->GetData()[0], 0x66);

    // A null record is rejected with an exception rather than dereferenced.
    EXPECT_EQ(ThrownMessage([&] { root.DataSerialize(nullptr); }), "Exception >Bad pointer");
}
