/*
 * Exercises the AuBf block-file library through its C-style calls. A header is prepared, blocks
 * are added and the file is created; the handle then stays open for record, block and item writes
 * until AuBfFileClose, and AuBfFileOpen reads the file back. The checked layout is a 16-byte
 * header, then one 16-byte descriptor per block plus one for the item store, then the file-info
 * area, then each block's records followed by its item index, with the item store last. Further
 * tests cover the size and block limits, full-disk reporting through a file hook, byte-identical
 * whole-block writes, name templating, and files refused at open.
 */
#include "blockfile/AuBf.h"
#include "platform/DiskFull.h"
#include "platform/SaveTransaction.h"
#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <functional>

#include <cstring>

namespace {

// The fields go in order to AuBfHeaderAddBlock as record count, record size and item flag. A
// nonzero dwItems gives the block an item index with one 6-byte entry per record.
struct BlockSpec
{
    WORD wCount;
    WORD wSize;
    DWORD dwItems;
};

// Prepares and creates a file with the given blocks; the handle stays open.
DWORD Create(AUBF_HANDLE& h, const std::string& strPath, WORD wInfo, WORD wStore, std::vector<BlockSpec> blocks)
{
    DWORD dwStatus = 99;
    EXPECT_TRUE(AuBfHeaderPrepare(wInfo, wStore, &h, &dwStatus));
    for (const BlockSpec& b : blocks)
        EXPECT_TRUE(AuBfHeaderAddBlock(&h, b.wCount, b.wSize, b.dwItems, &dwStatus));
    // The result of AuBfFileCreate is dropped; callers compare the returned status, which is how
    // create failures such as AUBF_ERR_TOO_BIG are seen.
    AuBfFileCreate(&h, strPath.c_str(), &dwStatus);
    return dwStatus;
}

TEST(AuBf, EmptyFileIsExactly74Bytes)
{
    CTempDir dir;
    AUBF_HANDLE h;
    // 42 bytes of file info, no item store and no blocks.
    ASSERT_EQ(Create(h, dir.File("e"), 42, 0, {}), AUBF_OK);
    DWORD dwStatus = 0;
    AuBfFileClose(&h, &dwStatus);
    auto bytes = CTempDir::Read(dir.File("e"));
    // 74 = 16-byte header + 16-byte item-store descriptor + 42-byte info area.
    ASSERT_EQ(bytes.size(), 74u);
    const std::vector<unsigned char> head = {0x41, 0x50, 0x50, 0x42, 0x46, 0x00, 0x01, 0x06, 0x98, 0x19, 0x00, 0x2a,
                                             0x00, 0x00, 0x00, 0xcd, 0x02, 0x4a, 0x00, 0x00, 0x00, 0x00, 0x00, 0xcd};
    // Only the first 24 bytes are compared; bytes 24 to 31 are not checked.
    EXPECT_EQ(std::vector<unsigned char>(bytes.begin(), bytes.begin() + 24), head);
    // The info area, bytes 32 to 73, holds the 0xCD fill because nothing was written to it.
    for (size_t i = 32; i < 74; ++i)
        EXPECT_EQ(bytes[i], 0xCD) << i;
}

TEST(AuBf, WriteAndReadBackRecordsAndItems)
{
    CTempDir dir;
    const std::string strPath = dir.File("CNFTEST.001");
    AUBF_HANDLE h;
    // A block of 0 records takes no room; block 2 carries an item index.
    ASSERT_EQ(Create(h, strPath, 4, 20, {{2, 3, 0}, {0, 50, 0}, {3, 2, 1}}), AUBF_OK);
    // 84 = 16 header bytes + 4 descriptors × 16 (three blocks and the item store) + 4 info bytes.
    EXPECT_EQ(DWORD(h.astBlock[0].dwDataOffset), 16u + 64 + 4);
    // Block 0 holds 2 records of 3 bytes, so block 1 starts 6 bytes later at 90.
    EXPECT_EQ(DWORD(h.astBlock[1].dwDataOffset), 84u + 6);
    // Block 1 has no records and takes no room, so block 2 also starts at 90.
    EXPECT_EQ(DWORD(h.astBlock[2].dwDataOffset), 90u);
    // Block 2's 3 two-byte records take 6 bytes and its index takes 3 × 6 = 18, so the store
    // starts at 114.
    EXPECT_EQ(DWORD(h.astBlock[3].dwDataOffset), 90u + 6 + 18);  // item store
    EXPECT_EQ(AuBfBlockOffset(&h, 3), 114u);

    DWORD dwStatus = 0;
    const BYTE abyInfo[4] = {1, 2, 3, 4};
    ASSERT_TRUE(AuBfFileInfoWrite(&h, abyInfo, &dwStatus));
    const BYTE abyRec[3] = {7, 8, 9};
    ASSERT_TRUE(AuBfItemWrite(&h, 0, 1, abyRec, &dwStatus));
    BYTE abyBack[3] = {};
    ASSERT_TRUE(AuBfItemRead(&h, 0, 0, abyBack, &dwStatus));
    EXPECT_EQ(abyBack[0], 0xCD);  // never written

    WORD wSize = 0;
    // Item 0 has no reserved entry yet, so asking for its size is refused.
    EXPECT_FALSE(AuBfItemExSize(&h, 2, 0, &wSize, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_ARG);
    // Reserves 5 bytes for item 1 of block 2; reserving the same item again is refused.
    ASSERT_TRUE(AuBfItemExAdd(&h, 2, 1, 5, &dwStatus));
    EXPECT_FALSE(AuBfItemExAdd(&h, 2, 1, 5, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_ARG);
    ASSERT_TRUE(AuBfItemExWrite(&h, 2, 1, "hello", &dwStatus));
    // The store descriptor's wRecordCount holds the free store bytes: 20 − 5 = 15.
    EXPECT_EQ(WORD(h.astBlock[3].wRecordCount), 15);
    // Exactly the free size is accepted and leaves 0; one more byte is refused.
    EXPECT_FALSE(AuBfItemExAdd(&h, 2, 2, 16, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_FULL);
    ASSERT_TRUE(AuBfItemExAdd(&h, 2, 2, 15, &dwStatus));
    EXPECT_EQ(WORD(h.astBlock[3].wRecordCount), 0);
    // With no free bytes left, even a 1-byte add for the still unreserved item 0 reports FULL
    // rather than ARG.
    EXPECT_FALSE(AuBfItemExAdd(&h, 2, 0, 1, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_FULL);
    AuBfFileClose(&h, &dwStatus);
    // Closing marks the handle closed by setting iFile to -1.
    EXPECT_EQ(h.iFile, -1);

    AUBF_HANDLE r;
    // The reopened handle takes its layout and the store's free count from the file written above.
    ASSERT_TRUE(AuBfFileOpen(strPath.c_str(), &r, &dwStatus));
    BYTE abyInfoBack[4] = {};
    ASSERT_TRUE(AuBfFileInfoRead(&r, abyInfoBack, &dwStatus));
    EXPECT_EQ(0, std::memcmp(abyInfo, abyInfoBack, 4));
    ASSERT_TRUE(AuBfItemRead(&r, 0, 1, abyBack, &dwStatus));
    EXPECT_EQ(0, std::memcmp(abyRec, abyBack, 3));
    ASSERT_TRUE(AuBfItemExSize(&r, 2, 1, &wSize, &dwStatus));
    EXPECT_EQ(wSize, 5);
    char achItem[5] = {};
    ASSERT_TRUE(AuBfItemExRead(&r, 2, 1, achItem, &dwStatus));
    EXPECT_EQ(std::string(achItem, 5), "hello");
    EXPECT_EQ(WORD(r.astBlock[3].wRecordCount), 0);  // the store's descriptor was written back

    struct Case
    {
        WORD wBlock, wRecord;
        DWORD dwExpected;
    } cases[] = {{3, 0, AUBF_ERR_BLOCK}, {0, 2, AUBF_ERR_ARG}, {1, 0, AUBF_ERR_ARG}};
    for (const Case& c : cases) {
        EXPECT_FALSE(AuBfItemRead(&r, c.wBlock, c.wRecord, abyBack, &dwStatus));
        EXPECT_EQ(dwStatus, c.dwExpected) << c.wBlock << "/" << c.wRecord;
    }
    // Item operations on a block without an index.
    EXPECT_FALSE(AuBfItemExAdd(&r, 0, 0, 1, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_BLOCK);
    EXPECT_FALSE(AuBfItemExRead(&r, 0, 0, achItem, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_BLOCK);
    AuBfFileClose(&r, &dwStatus);
    // A closed handle refuses reads with AUBF_ERR_STATE.
    EXPECT_FALSE(AuBfItemRead(&r, 0, 0, abyBack, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_STATE);

    // Readers need no write access to the file.
    std::filesystem::permissions(strPath, std::filesystem::perms::owner_read);
    ASSERT_TRUE(AuBfFileOpen(strPath.c_str(), &r, &dwStatus));
    ASSERT_TRUE(AuBfItemRead(&r, 0, 1, abyBack, &dwStatus));
    EXPECT_EQ(0, std::memcmp(abyRec, abyBack, 3));
    AuBfFileClose(&r, &dwStatus);
}

TEST(AuBf, FileEndLimitAndBlockLimit)
{
    CTempDir dir;
    AUBF_HANDLE h;
    // 16 + 16 + 42 = 74 bytes before the store: 65,460 more puts the end at 65,534.
    EXPECT_EQ(Create(h, dir.File("a"), 42, 65460, {}), AUBF_OK);
    DWORD dwStatus = 0;
    AuBfFileClose(&h, &dwStatus);
    // The file is written out to its full size, store included.
    EXPECT_EQ(CTempDir::Read(dir.File("a")).size(), 65534u);

    // One more byte passes the 65,534 limit: create fails, the handle is left closed, and only 16
    // bytes have reached the file.
    EXPECT_EQ(Create(h, dir.File("b"), 42, 65461, {}), AUBF_ERR_TOO_BIG);
    EXPECT_EQ(h.iFile, -1);
    EXPECT_EQ(CTempDir::Read(dir.File("b")).size(), 16u);

    // A store size of 0xFFFF is refused as an argument before any file is created.
    EXPECT_EQ(Create(h, dir.File("c"), 42, 0xFFFF, {}), AUBF_ERR_ARG);
    EXPECT_FALSE(std::filesystem::exists(dir.File("c")));

    ASSERT_TRUE(AuBfHeaderPrepare(42, 0, &h, &dwStatus));
    // Fifteen blocks fit in the header; the sixteenth is refused with AUBF_ERR_FILE and the count
    // stays at 15.
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(AuBfHeaderAddBlock(&h, 1, 1, 0, &dwStatus));
    EXPECT_FALSE(AuBfHeaderAddBlock(&h, 1, 1, 0, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_FILE);
    EXPECT_EQ(h.stHeader.byBlockCount, 15);
    // Many large blocks: offsets that would overflow 32 bits are still refused as too big.
    ASSERT_TRUE(AuBfHeaderPrepare(42, 0, &h, &dwStatus));
    for (int i = 0; i < 15; ++i)
        ASSERT_TRUE(AuBfHeaderAddBlock(&h, 0xFFFF, 0xFFFF, 1, &dwStatus));
    EXPECT_FALSE(AuBfFileCreate(&h, dir.File("d").c_str(), &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_TOO_BIG);

    // An empty path is refused as an argument.
    EXPECT_FALSE(AuBfFileCreate(&h, "", &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_ARG);
}

// A write of a block file stopped by a full disk is kept for the save's message as the file it struck: the
// temporary a block file is written as is known by its target. Another error is no full disk.
TEST(AuBf, AFullDiskIsKeptAsTheFileItStruck)
{
    CTempDir dir;
    // Named as the system knows the file (the writer holds only its descriptor).
    const std::string strTarget = (std::filesystem::canonical(dir.Path()) / "CNFADMIO.101").string();
    // The file is written under a temporary name built from the target and TEMP_FILE_MARK, yet the
    // place expected in every full-disk case is the target itself.
    const std::string strTemp = strTarget + TEMP_FILE_MARK + "Ab12Cd";
    const BYTE abyRecords[6] = {1, 2, 3, 4, 5, 6};
    const struct
    {
        const char* pszWhat;
        int nFailAt; // the write that fails, from the header's
        int nErr;
        // Empty when the error is no full disk, as with EIO.
        std::string strPlace;
    } cases[] = {
        {"the header", 1, ENOSPC, strTarget},
        {"the descriptors, over quota", 2, EDQUOT, strTarget},
        {"the item store's fill", 3, ENOSPC, strTarget},
        {"a block", 4, ENOSPC, strTarget},
        {"an input/output error", 1, EIO, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        int nWrites = 0;
        // The hook counts only writes to the temporary and returns the case's errno on the
        // nFailAt-th of them; 0 lets every other operation through.
        tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
            return enOp == tarvic::EN_FILE_OP::Write && strPath == strTemp && ++nWrites == c.nFailAt ? c.nErr : 0;
        });
        CDiskFullWatch watch;
        AUBF_HANDLE h;
        // Failing writes 1 to 3 stop AuBfFileCreate itself. With the fourth, create succeeds and
        // the block write is the one that fails.
        DWORD dwStatus = Create(h, strTemp, 4, 20, {{2, 3, 0}});
        if (dwStatus == AUBF_OK) {
            EXPECT_FALSE(AuBfBlockWrite(&h, 0, abyRecords, &dwStatus));
            // Closed with no status pointer, so dwStatus keeps the block write's error.
            AuBfFileClose(&h, nullptr);
        }
        // The hook is cleared before the checks so it cannot reach the next case or later tests.
        tarvic::SetFileFaultHook({});
        // Every case, EIO included, reports AUBF_ERR_FILE; only the watch tells a full disk from
        // other errors.
        EXPECT_EQ(dwStatus, DWORD(AUBF_ERR_FILE));
        EXPECT_EQ(watch.GetPlace(), c.strPlace);
    }
}

// A block written whole gives the file that record and item calls one by one give.
TEST(AuBf, WholeBlocksWriteTheSameBytesAsSingleCalls)
{
    CTempDir dir;
    // Block 1 has an item index but no records.
    const std::vector<BlockSpec> blocks = {{2, 3, 0}, {0, 4, 1}, {4, 2, 1}};
    const BYTE abyRecords0[6] = {1, 2, 3, 4, 5, 6};
    const BYTE abyRecords2[8] = {7, 8, 9, 10, 11, 12, 13, 14};
    // One size per record of block 2. A size of 0 means that record gets no item, and its pointer
    // is null.
    const WORD awSizes[4] = {3, 0, 5, 1};
    const void* apItems[4] = {"abc", nullptr, "hello", "z"};
    DWORD dwStatus = 0;

    AUBF_HANDLE h;
    // A 12-byte store; the items take 3 + 5 + 1 = 9 of it.
    ASSERT_EQ(Create(h, dir.File("single"), 2, 12, blocks), AUBF_OK);
    for (WORD r = 0; r < 2; ++r)
        ASSERT_TRUE(AuBfItemWrite(&h, 0, r, abyRecords0 + 3 * r, &dwStatus));
    for (WORD r = 0; r < 4; ++r) {
        ASSERT_TRUE(AuBfItemWrite(&h, 2, r, abyRecords2 + 2 * r, &dwStatus));
        // Zero-sized items are not reserved, matching what AuBfItemExWriteAll is given for record
        // 1.
        if (awSizes[r] == 0)
            continue;
        ASSERT_TRUE(AuBfItemExAdd(&h, 2, r, awSizes[r], &dwStatus));
        ASSERT_TRUE(AuBfItemExWrite(&h, 2, r, apItems[r], &dwStatus));
    }
    AuBfFileClose(&h, &dwStatus);

    ASSERT_EQ(Create(h, dir.File("whole"), 2, 12, blocks), AUBF_OK);
    ASSERT_TRUE(AuBfBlockWrite(&h, 0, abyRecords0, &dwStatus));
    ASSERT_TRUE(AuBfBlockWrite(&h, 1, nullptr, &dwStatus));  // no records
    // A block with no records takes null for both arrays.
    ASSERT_TRUE(AuBfItemExWriteAll(&h, 1, nullptr, nullptr, &dwStatus));
    ASSERT_TRUE(AuBfBlockWrite(&h, 2, abyRecords2, &dwStatus));
    ASSERT_TRUE(AuBfItemExWriteAll(&h, 2, awSizes, apItems, &dwStatus));
    // 12 − 9 = 3 store bytes remain free.
    EXPECT_EQ(WORD(h.astBlock[3].wRecordCount), 3);
    // Item 0 now has its entry: writing the items again is refused and changes nothing.
    EXPECT_FALSE(AuBfItemExWriteAll(&h, 2, awSizes, apItems, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_FULL);
    const WORD awSmall[4] = {0, 1, 0, 0};
    const void* apSmall[4] = {nullptr, "q", nullptr, nullptr};
    const WORD awTaken[4] = {1, 0, 0, 0};
    EXPECT_FALSE(AuBfItemExWriteAll(&h, 2, awTaken, apSmall, &dwStatus));  // item 0 without bytes
    EXPECT_EQ(dwStatus, AUBF_ERR_ARG);
    EXPECT_FALSE(AuBfItemExWriteAll(&h, 2, awTaken, apItems, &dwStatus));  // item 0 already reserved
    EXPECT_EQ(dwStatus, AUBF_ERR_ARG);
    EXPECT_FALSE(AuBfItemExWriteAll(&h, 0, awSmall, apSmall, &dwStatus));  // no item index
    EXPECT_EQ(dwStatus, AUBF_ERR_BLOCK);
    // Index 3 is the item store, not a block that can be written.
    EXPECT_FALSE(AuBfBlockWrite(&h, 3, abyRecords0, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_BLOCK);
    AuBfFileClose(&h, &dwStatus);
    EXPECT_FALSE(AuBfBlockWrite(&h, 0, abyRecords0, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_STATE);
    EXPECT_FALSE(AuBfItemExWriteAll(&h, 2, awSmall, apSmall, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_STATE);

    // Both ways of writing must leave byte-identical files.
    EXPECT_EQ(CTempDir::Read(dir.File("whole")), CTempDir::Read(dir.File("single")));
}

TEST(AuBf, FileNames)
{
    struct Case
    {
        const char* pszTemplate;
        WORD wBoard, wChannel;
        const char* pszExpected;  // null: refused with 32
    } cases[] = {
        {"CNFMAST.000", 1, 0, "CNFMAST.001"},   {"CNFEIPIO.1CB", 1, 0, "CNFEIPIO.101"},
        {"CNFEIPEM.100", 8, 3, "CNFEIPEM.138"}, {"CNFEIPEM.100", 15, 15, "CNFEIPEM.1FF"},
        {"CNFMAST.000", 0, 0, nullptr},         {"CNFMAST.000", 9, 0, nullptr},
        {"CNFMAST.000", 1, 4, nullptr},         {"AB", 1, 0, nullptr},
        {"ABC", 2, 1, "A12"},                   {"0123456789ABCDEF", 1, 0, nullptr},
    };
    // The test expects the last two characters of the template to become the channel, then the
    // board, as hex digits, with the third-last character kept. For example, board 8 and channel 3
    // turn "CNFEIPEM.100" into "CNFEIPEM.138", and board 2 and channel 1 turn "ABC" into "A12".
    // The accepted ranges differ by template: 15/15 passes for CNFEIPEM, but board 9 or channel 4
    // is refused for CNFMAST.
    for (const Case& c : cases) {
        char achName[AUBF_NAME_SIZE] = {};
        DWORD dwStatus = 0;
        BOOL bOk = AuBfFileNameSet(c.pszTemplate, c.wBoard, c.wChannel, achName, &dwStatus);
        // The two-character and the sixteen-character templates are refused.
        if (c.pszExpected) {
            EXPECT_TRUE(bOk) << c.pszTemplate;
            EXPECT_STREQ(achName, c.pszExpected);
        } else {
            EXPECT_FALSE(bOk) << c.pszTemplate << " " << c.wBoard << " " << c.wChannel;
            EXPECT_EQ(dwStatus, AUBF_ERR_ARG);
        }
    }
}

// The fixture's file lays out as: header 0–16, two descriptors 16–48 (block 0, then the store),
// info bytes 48–50, records 50–58, item index 58–70, store 70–78.
class AuBfBadFile : public ::testing::Test
{
protected:
    // A valid file with one indexed block of two 4-byte records and a reserved item.
    void SetUp() override
    {
        AUBF_HANDLE h;
        ASSERT_EQ(Create(h, m_strPath, 2, 8, {{2, 4, 1}}), AUBF_OK);
        DWORD dwStatus = 0;
        ASSERT_TRUE(AuBfItemExAdd(&h, 0, 0, 4, &dwStatus));
        AuBfFileClose(&h, &dwStatus);
        m_bytes = CTempDir::Read(m_strPath);
    }
    // Writes the bytes over the file and opens it into m_h; the handle stays open for the test or
    // TearDown to close.
    DWORD Open(const std::vector<unsigned char>& bytes)
    {
        CTempDir::Write(m_strPath, bytes);
        DWORD dwStatus = 0;
        AuBfFileOpen(m_strPath.c_str(), &m_h, &dwStatus);
        return dwStatus;
    }
    void TearDown() override
    {
        DWORD dwStatus = 0;
        AuBfFileClose(&m_h, &dwStatus);
    }
    CTempDir m_dir;
    // Must stay declared after m_dir, whose File it calls during construction.
    std::string m_strPath = m_dir.File("f");
    std::vector<unsigned char> m_bytes;
    AUBF_HANDLE m_h {};
};

TEST_F(AuBfBadFile, RefusedAtOpen)
{
    ASSERT_EQ(Open(m_bytes), AUBF_OK);
    DWORD dwStatus = 0;
    AuBfFileClose(&m_h, &dwStatus);

    struct Case
    {
        const char* pszWhat;
        std::function<void(std::vector<unsigned char>&)> mutate;
    } cases[] = {
        {"magic", [](auto& b) { b[4] = 'X'; }},
        {"magic NUL", [](auto& b) { b[5] = ' '; }},
        {"16 blocks", [](auto& b) { b[10] = 16; }},
        {"255 blocks", [](auto& b) { b[10] = 255; }},
        {"truncated header", [](auto& b) { b.resize(10); }},
        {"truncated descriptors", [](auto& b) { b.resize(40); }},
        {"file-info past end", [](auto& b) { b[11] = 0xFF; b[12] = 0xFF; }},
        {"block past end", [](auto& b) { b[17 + 3] = 0x7F; }},
        {"record count past end", [](auto& b) { b[21] = 0xFF; }},
        {"block before file-info", [](auto& b) { b[17] = 4; }},
        {"item store past end", [](auto& b) { b[33] = 0xF0; }},
        {"cut file", [](auto& b) { b.resize(b.size() - 9); }},
        {"empty file", [](auto& b) { b.clear(); }},
    };
    // The offsets follow the layout: block count at byte 10, info size at 11–12, block 0's
    // descriptor at 16 with its data offset at 17 and record count at 21, and the store's
    // descriptor at 32 with its offset at 33. For example, "block before file-info" turns offset
    // 50 into 4, inside the header, and "cut file" leaves 78 − 9 = 69 bytes, ending inside the
    // store.
    for (const Case& c : cases) {
        auto bytes = m_bytes;
        c.mutate(bytes);
        EXPECT_EQ(Open(bytes), AUBF_ERR_FILE) << c.pszWhat;
        // A refused open leaves the handle closed.
        EXPECT_EQ(m_h.iFile, -1) << c.pszWhat;
    }
}

TEST_F(AuBfBadFile, ItemsOutsideTheItemStoreAreRefusedAtOpen)
{
    // Item 0's index entry lies after the two records (16 + 32 + 2 + 8 = 58); the item store
    // spans 70 to 78, item 0 takes its first 4 bytes.
    struct Case
    {
        const char* pszWhat;
        DWORD dwOffset;
        WORD wSize;
    } cases[] = {
        {"past the file", 0x00010000, 4},
        {"size past the file", 70, 0xFFF0},
        {"into the file header", 0, 4},
        {"into the descriptors", 20, 8},
        {"into the file-info area", 48, 2},
        {"into its own block's records", 50, 4},
        {"into the item index", 60, 4},
        {"starts in the store, runs past it", 76, 4},
    };
    for (const Case& c : cases) {
        auto bytes = m_bytes;
        // The entry is a 4-byte little-endian offset at 58 followed by a 2-byte size at 62.
        PutLeDWord(&bytes[58], c.dwOffset);
        PutLeWord(&bytes[62], c.wSize);
        EXPECT_EQ(Open(bytes), AUBF_ERR_FILE) << c.pszWhat;
        EXPECT_EQ(m_h.iFile, -1) << c.pszWhat;
    }
    // The whole store, its used and its free part, is a place an item may name.
    auto bytes = m_bytes;
    // Size 8 from offset 70 covers the whole store, 70 to 78, including the 4 bytes still free.
    PutLeWord(&bytes[62], 8);
    ASSERT_EQ(Open(bytes), AUBF_OK);
    WORD wSize = 0;
    DWORD dwStatus = 0;
    EXPECT_TRUE(AuBfItemExSize(&m_h, 0, 0, &wSize, &dwStatus));
    EXPECT_EQ(wSize, 8);
}

// A file cut after it was opened: what lies past its new end is neither read nor written.
TEST_F(AuBfBadFile, CutAfterOpenFailsReadsAndWritesPastTheEnd)
{
    ASSERT_EQ(Open(m_bytes), AUBF_OK);
    // 54 = 50 + 4: record 0 (50–54) survives whole, while record 1 (54–58) and everything after it
    // are gone.
    std::filesystem::resize_file(m_strPath, 54);  // inside record 1, before the item index
    DWORD dwStatus = 0;
    BYTE aby[4] = {};
    EXPECT_TRUE(AuBfItemRead(&m_h, 0, 0, aby, &dwStatus));
    EXPECT_FALSE(AuBfItemRead(&m_h, 0, 1, aby, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_FILE);
    WORD wSize = 0;
    // Item 0's index entry at 58 now lies past the end.
    EXPECT_FALSE(AuBfItemExSize(&m_h, 0, 0, &wSize, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_FILE);
    EXPECT_FALSE(AuBfItemExRead(&m_h, 0, 0, aby, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_FILE);
    // Writes past the new end fail instead of growing the file, as the size check below confirms.
    EXPECT_FALSE(AuBfItemWrite(&m_h, 0, 1, aby, &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_FILE);
    // An 8-byte block write would cover 50 to 58, past the end at 54.
    EXPECT_FALSE(AuBfBlockWrite(&m_h, 0, "12345678", &dwStatus));
    EXPECT_EQ(dwStatus, AUBF_ERR_FILE);
    EXPECT_EQ(std::filesystem::file_size(m_strPath), 54u);
}

TEST_F(AuBfBadFile, OverlappingBlocksAreRefusedAtOpen)
{
    // Two blocks of two 4-byte records (50 to 58, 58 to 66), the first with an index (58 to 70
    // then; the second block follows at 70), and an 8-byte store with one 4-byte item.
    AUBF_HANDLE h;
    ASSERT_EQ(Create(h, m_strPath, 2, 8, {{2, 4, 1}, {2, 4, 0}}), AUBF_OK);
    DWORD dwStatus = 0;
    ASSERT_TRUE(AuBfItemExAdd(&h, 0, 0, 4, &dwStatus));
    AuBfFileClose(&h, &dwStatus);
    const auto original = CTempDir::Read(m_strPath);
    ASSERT_EQ(Open(original), AUBF_OK);
    AuBfFileClose(&m_h, &dwStatus);
    // Descriptors: block 0 at 16, block 1 at 32, the store at 48 (data offset at +1, free bytes at +5).
    ASSERT_EQ(GetLeDWord(&original[17]), 66u);
    ASSERT_EQ(GetLeDWord(&original[33]), 86u);
    ASSERT_EQ(GetLeDWord(&original[49]), 98u);

    struct Case
    {
        const char* pszWhat;
        std::function<void(std::vector<unsigned char>&)> mutate;
    } cases[] = {
        {"block 1 on block 0's records", [](auto& b) { PutLeDWord(&b[33], 70); }},
        {"block 1 on block 0's item index", [](auto& b) { PutLeDWord(&b[33], 80); }},
        {"block 0 moved onto block 1", [](auto& b) { PutLeDWord(&b[17], 70); }},
        {"both at one place", [](auto& b) { PutLeDWord(&b[33], 66); }},
        {"block 1 on the item store", [](auto& b) { PutLeDWord(&b[33], 92); }},
        {"store moved back over block 1", [](auto& b) { PutLeDWord(&b[49], 96); PutLeWord(&b[53], 2); }},
        {"store bigger than declared", [](auto& b) { PutLeDWord(&b[49], 90); PutLeWord(&b[53], 12); }},
    };
    for (const Case& c : cases) {
        auto bytes = original;
        c.mutate(bytes);
        EXPECT_EQ(Open(bytes), AUBF_ERR_FILE) << c.pszWhat;
        EXPECT_EQ(m_h.iFile, -1) << c.pszWhat;
    }
}

TEST(AuBfHelpers, StrCopy)
{
    char ach[8] = {};
    // Returns the number of characters copied, 3 for "abc".
    EXPECT_EQ(AuBfStrCopy(ach, "abc", 8), 3);
    EXPECT_STREQ(ach, "abc");
    // A source that does not fit in the given size returns 0.
    EXPECT_EQ(AuBfStrCopy(ach, "abcdefgh", 4), 0);
}

}  // namespace
