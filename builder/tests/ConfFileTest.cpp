/*
 * Tests the builder's C entry points, EIP_CreateConfFile and ReadHeaderFromConfFile, against block
 * files written by CChannelFixture into a temporary folder. Each BuilderTest fills its fixture,
 * writes CNFMAST, CNFEIPIO and CNFEIPEM, calls Build and compares the image byte by byte or
 * through its header. SetUp installs a stored-data lookup that reads g_strStoredData, and clears
 * that string so no custom.ini applies unless a test sets it. Failing builds must leave the
 * previous image and no temporary file. Image bytes 4 to 11 hold the length and CRC, and the CRC
 * is checked against both Crc32 and zlib.
 */
#include "dravo/Dravo.h"

#include "ChannelFixture.h"
#include "Crc32.h"
#include "CustomVersion.h"
#include "tarvic/TempDir.h"
#include "blockfile/AuBf.h"
#include "platform/Registry.h"
#include "platform/SaveTransaction.h"

#include <gtest/gtest.h>

#include <functional>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using Bytes = std::vector<unsigned char>;

// Directory handed to the builder by FixtureStoredData; empty means the lookup fails.
std::string g_strStoredData;
// Returns false on an empty directory, which the builder treats as unreadable settings, so
// versions stay at their defaults.
bool FixtureStoredData(std::string& strDirectory)
{
    strDirectory = g_strStoredData;
    return !g_strStoredData.empty();
}

// zlib's crc32 of the image with its length and CRC fields zeroed, as an independent check.
DWORD PythonZlibCrc(const std::string& strPath)
{
    // The script zeroes d[4:12], the same eight header bytes the builder leaves out of its CRC. It
    // then prints zlib.crc32 in decimal for fscanf to read.
    std::string strCommand = "/usr/bin/python3 -c \"import sys,zlib; d=bytearray(open(sys.argv[1],'rb').read()); "
                             "d[4:12]=bytes(8); print(zlib.crc32(d))\" '" + strPath + "'";
    std::FILE* pPipe = popen(strCommand.c_str(), "r");
    // 0 comes back when the pipe can't be opened or no number is read, so a comparison with any
    // nonzero CRC then fails.
    if (pPipe == nullptr)
        return 0;
    unsigned long ulCrc = 0;
    if (std::fscanf(pPipe, "%lu", &ulCrc) != 1)
        ulCrc = 0;
    pclose(pPipe);
    return static_cast<DWORD>(ulCrc);
}

void Append(Bytes& out, const void* p, size_t n)
{
    const unsigned char* pby = static_cast<const unsigned char*>(p);
    out.insert(out.end(), pby, pby + n);
}
// Little-endian, low byte first: station 9 gives {9, 0}.
void AppendWord(Bytes& out, WORD w) { out.insert(out.end(), {BYTE(w), BYTE(w >> 8)}); }

class BuilderTest : public ::testing::Test
{
protected:
    // Cleared per test so an override from an earlier test can't leak into this one.
    void SetUp() override
    {
        g_strStoredData.clear();
        SetStoredDataDirectoryLookup(FixtureStoredData);
    }
    // Drops this fixture's lookup so tests outside BuilderTest, such as BuilderSettings, use the
    // builder's own.
    void TearDown() override { SetStoredDataDirectoryLookup(nullptr); }

    // Defaults match CChannelFixture::Write, so files written for board 1, channel 0 are the ones
    // read.
    DWORD Build(WORD wBoard = 1, WORD wChannel = 0)
    {
        // Seeded with 99 so a call that never sets the error shows up as a mismatch.
        DWORD dwError = 99;
        // The folder is passed with a trailing slash and the name is bare.
        BOOL bOk = EIP_CreateConfFile((m_dir.Path().string() + "/").c_str(), "Dravo.BIN", &dwError, wBoard, wChannel);
        // The BOOL result must agree with the error code: true exactly when it is DRAVO_OK.
        EXPECT_EQ(bOk != 0, dwError == DRAVO_OK);
        return dwError;
    }
    std::string Image() const { return m_dir.File("Dravo.BIN"); }
    // Nothing but the expected files: no temporary image is ever left behind.
    void ExpectNoTemporaryFiles() const
    {
        // Every entry is checked, including the block files, none of which have temporary names.
        for (const auto& entry : std::filesystem::directory_iterator(m_dir.Path()))
            EXPECT_FALSE(tarvic::IsTempFileName(entry.path().filename().string())) << entry.path();
    }

    // Holds the block files and the image; Build reads from it and writes to it.
    CTempDir m_dir;
    CChannelFixture m_fixture;
};

TEST(Crc32, CheckValue)
{
    const char* psz = "123456789";
    // 0xCBF43926 is the well-known CRC-32 check value for "123456789". An empty input must give 0
    // and must not dereference the null pointer.
    EXPECT_EQ(Crc32(reinterpret_cast<const BYTE*>(psz), 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(nullptr, 0), 0u);
}

// Two remote devices, a local slave, an unused record, two DHCP entries, two connections and four
// assemblies give one image. It is rebuilt here field by field.
TEST_F(BuilderTest, ChannelImageLayout)
{
    const std::vector<BYTE> path = {0x20, 0x02, 0x24, 0x01};
    m_fixture.AddRemoteDevice(3, {10, 0, 0, 3}, path);
    m_fixture.AddLocalSlave(5);
    m_fixture.AddRemoteDevice(9, {10, 0, 0, 9}, {0x20, 0x02, 0x24, 0x01, 0x30, 0x03});
    // A record not in use neither gives a block nor takes a position.
    CNF_EQUIPMENT stUnused = m_fixture.m_equipment[0];
    stUnused.byInUse = 0;
    // The copy goes in at position 1, between devices 3 and 9, so position counting past it is
    // exercised.
    m_fixture.m_equipment.insert(m_fixture.m_equipment.begin() + 1, stUnused);
    m_fixture.AddDhcpEntry(31);
    m_fixture.AddDhcpEntry(32);
    m_fixture.AddConnection(3, 1, {0x20, 0x04, 0x24, 0x65}, {1, 2, 3}, "In", {9, 8}, 20, 0, 10, 0);
    m_fixture.AddConnection(9, 2, {0x20, 0x04, 0x24, 0x66}, {}, "", {}, 4, 20, 0, 10);
    m_fixture.AddAssembly(100, 2, 16, 24, 1, 3);
    m_fixture.AddAssembly(150, 3, 8, 10, 1, 3);
    m_fixture.AddAssembly(151, 1, 4, 40, 1, 3);
    m_fixture.AddAssembly(152, 4, 0, 0, 1, 0);
    ASSERT_TRUE(m_fixture.Write(m_dir.Path().string()));

    ASSERT_EQ(Build(), DRAVO_OK);
    Bytes image = CTempDir::Read(Image());
    ExpectNoTemporaryFiles();

    const CNF_GENERAL& g = m_fixture.m_stGeneral;
    // File version 0x0100, little-endian, then ten zero bytes; bytes 4 to 11 are zeroed in the
    // image before comparison.
    Bytes expected = {0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), {0, 5, 0, 0});  // address mode 0, baud rate 5
    Append(expected, g.abyIpAddr, 4);
    Append(expected, g.abyMask, 4);
    Append(expected, g.abyGateway, 4);
    // 124 bytes copied from offset 949 of the general record, so image offset 152 follows.
    Append(expected, reinterpret_cast<const BYTE*>(&g) + 949, 124);
    // The DHCP count as a DWORD at offset 152: two entries of 32 bytes each follow.
    expected.insert(expected.end(), {2, 0, 0, 0});
    for (const auto& st : m_fixture.m_extensions)
        Append(expected, &st, 32);
    // EIP version 0x0101, then counts of 2 devices, 2 connections and 4 assemblies, then 8 zero
    // bytes. The local slave is not counted.
    expected.insert(expected.end(), {0x01, 0x01, 2, 0, 2, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    Append(expected, reinterpret_cast<const BYTE*>(&g) + 1073, 32);
    // Only records 0 and 2 are remote devices, and each is written in station order with its path
    // item.
    for (size_t d : {size_t(0), size_t(2)}) {
        const CNF_EIPEM_DEVICE& dev = m_fixture.m_devices[d];
        AppendWord(expected, d == 0 ? 3 : 9);
        Append(expected, dev.abyIpAddr, 4);
        expected.insert(expected.end(), {7, 200});
        Append(expected, reinterpret_cast<const BYTE*>(&dev) + 88, 28);
        const Bytes& item = m_fixture.m_deviceItems[d];
        Append(expected, item.data(), item.size());
        expected.insert(expected.end(), {0, 0, 0, 0});
    }
    // Configuration 1 and configuration 2 each carry a length word before their bytes. The name is
    // a character count followed by two bytes per character.
    const Bytes connection0 = {
        // bytes 4 to 33 of the record
        0x14, 0x00, 0x01, 0x00, 0x0C, 0x00, 0x65, 0x00, 0x02, 0x03, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x01, 0x20, 0x4E,
        0x00, 0x00, 0x22, 0x48, 0x20, 0x4E, 0x00, 0x00, 0x16, 0x28, 0x02, 0x00,
        0x20, 0x04, 0x24, 0x65,  // path
        3, 0, 1, 2, 3,           // configuration 1
        2, 0, 'I', 0, 'n', 0,    // name
        102, 0, 12, 0, 1, 0, 3, 0, 20, 0, 0, 0, 10, 0, 0, 0,
        2, 0, 9, 8,                          // configuration 2
        0x0B, 0x0A, 0, 0, 0, 0, 0, 9,        // proxy device id
    };
    expected.insert(expected.end(), connection0.begin(), connection0.end());
    ASSERT_GT(image.size(), expected.size());
    // The second connection's first 30 bytes, its fixed record part, are skipped. The following 30
    // bytes run from its path to the start of its proxy id.
    const size_t nConnection1 = expected.size() + 30;
    // The 16-byte block here reads number 2, station 9, input 4 at 20, output 0 at 10, matching
    // AddConnection(9, 2, ..., 4, 20, 0, 10).
    EXPECT_EQ(Bytes(image.begin() + nConnection1, image.begin() + nConnection1 + 30),
              (Bytes {0x20, 0x04, 0x24, 0x66, 0, 0, 0, 0, 102, 0, 12, 0, 2, 0, 9, 0, 4, 0, 20, 0, 0, 0, 10, 0, 0, 0,
                      0x0B, 0x0A, 0, 0}));
    // The second connection, 30 fixed bytes plus 34 variable ones, is taken from the image as
    // already checked.
    expected.insert(expected.end(), image.begin() + expected.size(), image.begin() + expected.size() + 30 + 34);
    // Each assembly is 14 bytes. The type turns into the second and third words: 2 gives 19 and 0,
    // 3 gives 2 and 2, 1 gives 1 and 0xFFFF, 4 gives 51 and 3.
    const Bytes assemblies = {100, 0, 19, 0, 0, 0, 16, 0, 1, 0, 3, 0, 24, 0,       //
                              150, 0, 2, 0, 2, 0, 8, 0, 1, 0, 3, 0, 10, 0,         //
                              151, 0, 1, 0, 0xFF, 0xFF, 4, 0, 1, 0, 3, 0, 40, 0,   //
                              152, 0, 51, 0, 3, 0, 0, 0, 1, 0, 0, 0, 0, 0};
    expected.insert(expected.end(), assemblies.begin(), assemblies.end());

    ASSERT_EQ(image.size(), expected.size());
    // Length and CRC are saved before zeroing, because the CRC is defined over the image with
    // those eight bytes zeroed.
    Bytes head(image.begin() + 4, image.begin() + 12);
    std::fill(image.begin() + 4, image.begin() + 12, 0);
    EXPECT_EQ(image, expected);
    // The length field holds the whole image size, header included.
    EXPECT_EQ(GetLeDWord(head.data()), image.size());
    const DWORD dwCrc = GetLeDWord(head.data() + 4);
    EXPECT_EQ(dwCrc, Crc32(image.data(), image.size()));
    EXPECT_EQ(dwCrc, PythonZlibCrc(Image()));

    DWORD dwReadCrc = 0;
    WORD wVersion = 0;
    // The reader must return the stored CRC and the EIP version at offset 156 + 32 × 2, not the
    // file version 0x0100.
    ReadHeaderFromConfFile(Image().c_str(), &dwReadCrc, &wVersion);
    EXPECT_EQ(dwReadCrc, dwCrc);
    EXPECT_EQ(wVersion, 0x0101);
}

// With no devices or connections the builder does without CNFEIPEM. One DHCP entry makes the base
// 204 bytes plus 32.
TEST_F(BuilderTest, EmptyChannelNeedsNoDeviceFile)
{
    m_fixture.AddDhcpEntry(40);
    m_fixture.m_bWriteEipem = false;
    ASSERT_TRUE(m_fixture.Write(m_dir.Path().string()));
    ASSERT_EQ(Build(), DRAVO_OK);
    Bytes image = CTempDir::Read(Image());
    ASSERT_EQ(image.size(), 204u + 32);
    EXPECT_EQ(Bytes(image.begin() + 190, image.begin() + 196), Bytes(6, 0));  // the three counts
    EXPECT_EQ(GetLeDWord(image.data() + 4), image.size());
    EXPECT_EQ(GetLeDWord(image.data() + 8), PythonZlibCrc(Image()));
}

// A local slave alone still requires CNFEIPEM, even though it adds nothing to the image.
TEST_F(BuilderTest, LocalSlaveOnlyStillNeedsDeviceFile)
{
    m_fixture.AddLocalSlave(1);
    m_fixture.m_bWriteEipem = false;
    ASSERT_TRUE(m_fixture.Write(m_dir.Path().string()));
    // A failed build must not create the image when none existed.
    EXPECT_EQ(Build(), DRAVO_ERR_OPEN_BLOCK_FILE);
    EXPECT_FALSE(std::filesystem::exists(Image()));

    m_fixture.m_bWriteEipem = true;
    ASSERT_TRUE(m_fixture.Write(m_dir.Path().string()));
    ASSERT_EQ(Build(), DRAVO_OK);
    Bytes image = CTempDir::Read(Image());
    EXPECT_EQ(image.size(), 204u);
    // The device count at 158 stays 0 because a local slave is not listed.
    EXPECT_EQ(GetLeWord(image.data() + 158), 0);
}

// Each case first builds a valid image from a fresh fixture, then spoils one thing. The rebuild
// must fail with the given code and leave the image as it was.
TEST_F(BuilderTest, IncoherentOrUnreadableFilesKeepThePreviousImage)
{
    struct Case
    {
        const char* pszWhat;
        std::function<void(CChannelFixture&)> spoil;
        DWORD dwExpected;
    } cases[] = {
        {"device list index", [](CChannelFixture& f) { f.m_devices[0].byDeviceListIndex = 7; }, DRAVO_ERR_INCOHERENT},
        {"device without path item", [](CChannelFixture& f) { f.m_deviceItems[0].clear(); }, DRAVO_ERR_READ_BLOCK_FILE},
        {"device item over 2,000 bytes", [](CChannelFixture& f) { f.m_deviceItems[0].resize(2001); },
         DRAVO_ERR_INCOHERENT},
        {"path longer than its item", [](CChannelFixture& f) { PutLeWord(f.m_deviceItems[0].data(), 40); },
         DRAVO_ERR_INCOHERENT},
        {"assembly type 5", [](CChannelFixture& f) { f.AddAssembly(1, 5, 0, 0, 1, 0); }, DRAVO_ERR_INCOHERENT},
        {"assembly type 0", [](CChannelFixture& f) { f.AddAssembly(1, 0, 0, 0, 1, 0); }, DRAVO_ERR_INCOHERENT},
        {"connection parts past the item", [](CChannelFixture& f) { PutLeWord(f.m_connectionItems[0].data(), 500); },
         DRAVO_ERR_INCOHERENT},
        {"short implementation block", [](CChannelFixture& f) { PutLeWord(f.m_connectionItems[0].data() + 8, 20); },
         DRAVO_ERR_INCOHERENT},
        {"connection without item", [](CChannelFixture& f) { f.m_connectionItems[0].clear(); },
         DRAVO_ERR_READ_BLOCK_FILE},
        {"no device file", [](CChannelFixture& f) { f.m_bWriteEipem = false; }, DRAVO_ERR_OPEN_BLOCK_FILE},
    };
    for (const Case& c : cases) {
        CChannelFixture fixture;
        fixture.AddRemoteDevice(1, {10, 0, 0, 1}, {0x20, 0x02, 0x24, 0x01});
        fixture.AddConnection(1, 1, {0x20, 0x04, 0x24, 0x65}, {}, "A", {}, 2, 0, 2, 0);
        ASSERT_TRUE(fixture.Write(m_dir.Path().string()));
        ASSERT_EQ(Build(), DRAVO_OK) << c.pszWhat;
        const Bytes previous = CTempDir::Read(Image());

        // Removed so the "no device file" case, whose Write skips CNFEIPEM, cannot pick up the one
        // from the valid build.
        std::filesystem::remove(m_dir.File("CNFEIPEM.101"));
        c.spoil(fixture);
        ASSERT_TRUE(fixture.Write(m_dir.Path().string())) << c.pszWhat;
        EXPECT_EQ(Build(), c.dwExpected) << c.pszWhat;
        EXPECT_EQ(CTempDir::Read(Image()), previous) << c.pszWhat;
        ExpectNoTemporaryFiles();
    }
}

// For board 1, channel 0 the files are CNFMAST.001, CNFEIPIO.101 and CNFEIPEM.101. Other board or
// channel numbers must not fall back to them.
TEST_F(BuilderTest, MissingOrDamagedBlockFiles)
{
    m_fixture.AddRemoteDevice(1, {10, 0, 0, 1}, {0x20, 0x02, 0x24, 0x01});
    m_fixture.AddConnection(1, 1, {0x20, 0x04, 0x24, 0x65}, {1}, "Abc", {2, 3}, 2, 0, 2, 0);
    m_fixture.AddAssembly(100, 2, 16, 24, 1, 3);
    m_fixture.AddDhcpEntry(3);
    ASSERT_TRUE(m_fixture.Write(m_dir.Path().string()));
    EXPECT_EQ(Build(1, 1), DRAVO_ERR_OPEN_BLOCK_FILE);  // another channel's files are never used
    EXPECT_EQ(Build(9, 0), DRAVO_ERR_OPEN_BLOCK_FILE);
    ASSERT_EQ(Build(), DRAVO_OK);

    // Cut and flipped block files give an error or a valid image, never a crash or a read outside them.
    for (const char* pszName : {"CNFMAST.001", "CNFEIPIO.101", "CNFEIPEM.101"}) {
        const std::string strPath = m_dir.File(pszName);
        const Bytes original = CTempDir::Read(strPath);
        // Every cut at a multiple of 7 bytes, from an empty file up, must fail.
        for (size_t nCut = 0; nCut < original.size(); nCut += 7) {
            CTempDir::Write(strPath, Bytes(original.begin(), original.begin() + nCut));
            EXPECT_NE(Build(), DRAVO_OK) << pszName << " cut at " << nCut;
        }
        // Flipping each of the first 400 bytes may still give a valid image. The status must be
        // DRAVO_OK or one of the codes up to DRAVO_ERR_TOO_BIG.
        for (size_t i = 0; i < std::min<size_t>(original.size(), 400); ++i) {
            Bytes spoilt = original;
            spoilt[i] ^= 0xA5;
            CTempDir::Write(strPath, spoilt);
            DWORD dwError = Build();
            EXPECT_LE(dwError, DRAVO_ERR_TOO_BIG);
            if (dwError == DRAVO_OK) {
                EXPECT_EQ(GetLeDWord(CTempDir::Read(Image()).data() + 8), PythonZlibCrc(Image()))
                    << pszName << " byte " << i;
                break;  // one independent check of a changed image is enough
            }
        }
        // The original is restored so the next file is spoilt against a valid set.
        CTempDir::Write(strPath, original);
    }
    ExpectNoTemporaryFiles();
}

// Offsets that make blocks overlap, or that make items overlap headers or records, must be
// rejected as read errors, and the previous image must be kept.
TEST_F(BuilderTest, OverlappingBlocksOrStrayItemsAreReadErrors)
{
    m_fixture.AddRemoteDevice(1, {10, 0, 0, 1}, {0x20, 0x02, 0x24, 0x01});
    m_fixture.AddConnection(1, 1, {0x20, 0x04, 0x24, 0x65}, {1}, "Abc", {2, 3}, 2, 0, 2, 0);
    m_fixture.AddDhcpEntry(3);
    ASSERT_TRUE(m_fixture.Write(m_dir.Path().string()));
    ASSERT_EQ(Build(), DRAVO_OK);
    const Bytes previous = CTempDir::Read(Image());

    // Descriptor b of a block file starts at 16 + 16 b; its data offset follows the kind byte.
    auto DataOffset = [](Bytes& b, WORD wBlock) { return b.data() + 16 + 16 * wBlock + 1; };
    // The item index of block b of an opened file: its first entry follows the block's records.
    auto FirstIndexEntry = [](const std::string& strPath, WORD wBlock) {
        AUBF_HANDLE h;
        DWORD dwStatus = 0;
        EXPECT_TRUE(AuBfFileOpen(strPath.c_str(), &h, &dwStatus));
        // Records of the block fill dwDataOffset onward, so the item index starts after record
        // count × record size bytes.
        const DWORD dwEntry = DWORD(h.astBlock[wBlock].dwDataOffset) +
                              DWORD(WORD(h.astBlock[wBlock].wRecordCount)) * WORD(h.astBlock[wBlock].wRecordSize);
        AuBfFileClose(&h, &dwStatus);
        return dwEntry;
    };
    struct Case
    {
        const char* pszWhat;
        const char* pszFile;
        std::function<void(Bytes&, const std::string&)> spoil;
    } cases[] = {
        {"DHCP block over the device records", "CNFMAST.001",
         [&](Bytes& b, const std::string&) {
             // The DHCP block's data offset is set to the equipment block's, so both claim the
             // same bytes.
             PutLeDWord(DataOffset(b, CNFMAST_BLOCK_EQUIPMENT_EXT), GetLeDWord(DataOffset(b, CNFMAST_BLOCK_EQUIPMENT)));
         }},
        {"device item in the file header", "CNFEIPEM.101",
         [&](Bytes& b, const std::string& strPath) {
             // An item offset of 0 points into the file header.
             PutLeDWord(b.data() + FirstIndexEntry(strPath, CNFEIPEM_BLOCK_DEVICE), 0);
         }},
        {"connection item over its own record", "CNFEIPIO.101",
         [&](Bytes& b, const std::string& strPath) {
             // The first connection's item is pointed at the start of the connection records.
             PutLeDWord(b.data() + FirstIndexEntry(strPath, CNFEIPIO_BLOCK_CONNECTION),
                        GetLeDWord(DataOffset(b, CNFEIPIO_BLOCK_CONNECTION)));
         }},
    };
    for (const Case& c : cases) {
        const std::string strPath = m_dir.File(c.pszFile);
        const Bytes original = CTempDir::Read(strPath);
        Bytes spoilt = original;
        c.spoil(spoilt, strPath);
        // Guards against a spoil that writes the value already there and so tests nothing.
        ASSERT_NE(spoilt, original) << c.pszWhat;
        CTempDir::Write(strPath, spoilt);
        EXPECT_EQ(Build(), DRAVO_ERR_READ_BLOCK_FILE) << c.pszWhat;
        EXPECT_EQ(CTempDir::Read(Image()), previous) << c.pszWhat;
        CTempDir::Write(strPath, original);
        // The restored file must build again, so the next case starts from a valid image.
        ASSERT_EQ(Build(), DRAVO_OK) << c.pszWhat;
    }
    ExpectNoTemporaryFiles();
}

TEST_F(BuilderTest, ImageSizeLimit)
{
    // 2,000 DHCP entries bring the image to 64,204 bytes; one connection of 60 + C2 bytes completes it.
    for (int i = 0; i < 2000; ++i)
        m_fixture.AddDhcpEntry(static_cast<BYTE>(i));
    // 65535 − 64204 − 60 = 1271 bytes of configuration 2. With empty path, configuration 1 and
    // name, the connection takes 30 + 2 + 2 + 16 + 2 + 8 = 60 bytes.
    m_fixture.AddConnection(1, 1, {}, {}, "", Bytes(65535 - 64204 - 60, 0x5A), 0, 0, 0, 0);
    ASSERT_TRUE(m_fixture.Write(m_dir.Path().string()));
    ASSERT_EQ(Build(), DRAVO_OK);
    const Bytes accepted = CTempDir::Read(Image());
    // 65535 bytes is accepted as the largest image.
    ASSERT_EQ(accepted.size(), 65535u);
    EXPECT_EQ(GetLeDWord(accepted.data() + 8), PythonZlibCrc(Image()));

    CChannelFixture bigger = m_fixture;
    bigger.m_connections.clear();
    bigger.m_connectionItems.clear();
    // One byte more in configuration 2 makes the image 65536 bytes.
    bigger.AddConnection(1, 1, {}, {}, "", Bytes(65535 - 64204 - 60 + 1, 0x5A), 0, 0, 0, 0);
    ASSERT_TRUE(bigger.Write(m_dir.Path().string()));
    EXPECT_EQ(Build(), DRAVO_ERR_TOO_BIG);
    EXPECT_EQ(CTempDir::Read(Image()), accepted);
    ExpectNoTemporaryFiles();
}

TEST_F(BuilderTest, OtherBoardAndChannelUseTheirOwnFiles)
{
    // Board 1 files are written too, so the build for board 2, channel 3 must choose its own.
    m_fixture.Write(m_dir.Path().string(), 1, 0);
    CChannelFixture other;
    other.m_stGeneral.abyIpAddr[3] = 77;
    other.m_stGeneral.wEipHeaderVersion = 0x0202;
    ASSERT_TRUE(other.Write(m_dir.Path().string(), 2, 3));
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("CNFMAST.032")));
    ASSERT_EQ(Build(2, 3), DRAVO_OK);
    Bytes image = CTempDir::Read(Image());
    // The IP address occupies offsets 16 to 19, after the 12-byte header and 4 mode bytes.
    EXPECT_EQ(image[19], 77);
    // With no DHCP entries, the EIP version sits at 156.
    EXPECT_EQ(GetLeWord(image.data() + 156), 0x0202);
}

// As these cases expect, the section and key names ignore case and spaces around = are allowed. A
// value counts only with a lowercase 0x followed by at least one hex digit, and reading stops at
// the first non-hex character, keeping the low 16 bits. Without custom.ini the defaults are 0x0100
// and 0x0101.
TEST_F(BuilderTest, CustomIniVersionOverrides)
{
    ASSERT_TRUE(m_fixture.Write(m_dir.Path().string()));
    CTempDir stored;
    std::filesystem::create_directories(stored.Path() / "Config");
    const std::string strIni = (stored.Path() / "Config" / "custom.ini").string();

    struct Case
    {
        const char* pszIni;  // null: no file
        WORD wFileVersion, wEipVersion;
    } cases[] = {
        {nullptr, 0x0100, 0x0101},
        {"[Version]\r\nST_GENERAL_HEADER.wFileVersion=0x0203\r\nST_EIP_HEADER.wVersion=0x1A2B\r\n", 0x0203, 0x1A2B},
        {"[version]\nst_eip_header.wversion = 0x12345\n", 0x0100, 0x2345},
        {"[Version]\nST_EIP_HEADER.wVersion=0X0203\nST_GENERAL_HEADER.wFileVersion=0203\n", 0x0100, 0x0101},
        {"[Version]\nST_EIP_HEADER.wVersion=0x\nST_GENERAL_HEADER.wFileVersion=0xZZ\n", 0x0100, 0x0101},
        {"[Version]\nST_EIP_HEADER.wVersion=0x7fzz\n", 0x0100, 0x007F},
        {"[Other]\nST_EIP_HEADER.wVersion=0x0505\n", 0x0100, 0x0101},
        {"[Version]\n", 0x0100, 0x0101},
    };
    // Makes the lookup succeed and point at the folder holding Config/custom.ini.
    g_strStoredData = stored.Path().string();
    for (const Case& c : cases) {
        // Clears the previous case's file; the null case then has none.
        std::filesystem::remove(strIni);
        if (c.pszIni)
            std::ofstream(strIni, std::ios::binary) << c.pszIni;
        ASSERT_EQ(Build(), DRAVO_OK);
        Bytes image = CTempDir::Read(Image());
        EXPECT_EQ(GetLeWord(image.data()), c.wFileVersion) << (c.pszIni ? c.pszIni : "no file");
        EXPECT_EQ(GetLeWord(image.data() + 156), c.wEipVersion) << (c.pszIni ? c.pszIni : "no file");
    }

    // The stored-data directory as the settings give it may differ in case from the folder on disk.
    std::ofstream(strIni, std::ios::binary) << "[Version]\nST_EIP_HEADER.wVersion=0x0909\n";
    std::string strUpper = stored.Path().string();
    for (char& ch : strUpper)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    g_strStoredData = strUpper;
    ASSERT_EQ(Build(), DRAVO_OK);
    EXPECT_EQ(GetLeWord(CTempDir::Read(Image()).data() + 156), 0x0909);

    g_strStoredData.clear();  // the settings cannot be read: nothing changes
    ASSERT_EQ(Build(), DRAVO_OK);
    EXPECT_EQ(GetLeWord(CTempDir::Read(Image()).data() + 156), 0x0101);
}

TEST_F(BuilderTest, ReadHeaderOfMissingShortOrDamagedImages)
{
    m_fixture.AddDhcpEntry(1);
    m_fixture.AddDhcpEntry(2);
    ASSERT_TRUE(m_fixture.Write(m_dir.Path().string()));
    ASSERT_EQ(Build(), DRAVO_OK);
    const Bytes image = CTempDir::Read(Image());

    DWORD dwCrc = 0;
    WORD wVersion = 0;
    ReadHeaderFromConfFile(m_dir.File("missing.BIN").c_str(), &dwCrc, &wVersion);
    EXPECT_EQ(dwCrc, 0xFFFFFFFFu);
    EXPECT_EQ(wVersion, 0xFFFF);

    const std::string strCopy = m_dir.File("copy.BIN");
    // Lengths 0, 11, 155 and 235 all end before the EIP version, which with two DHCP entries sits
    // at 220.
    for (size_t nLength : {size_t(0), size_t(11), size_t(155), size_t(156 + 64 + 15)}) {
        CTempDir::Write(strCopy, Bytes(image.begin(), image.begin() + nLength));
        dwCrc = 0;
        wVersion = 0;
        ReadHeaderFromConfFile(strCopy.c_str(), &dwCrc, &wVersion);
        EXPECT_EQ(dwCrc, 0xFFFFFFFFu) << nLength;
        EXPECT_EQ(wVersion, 0xFFFF) << nLength;
    }
    // A count of 4 puts the version at 156 + 128 = 284, past the 268-byte image. 0x08000000 × 32
    // wraps to 0 in 32 bits. Each count must be refused.
    for (DWORD dwCount : {0xFFFFFFFFu, 0x08000000u, 4u}) {
        Bytes spoilt = image;
        PutLeDWord(spoilt.data() + 152, dwCount);
        CTempDir::Write(strCopy, spoilt);
        ReadHeaderFromConfFile(strCopy.c_str(), &dwCrc, &wVersion);
        EXPECT_EQ(dwCrc, 0xFFFFFFFFu) << dwCount;
        EXPECT_EQ(wVersion, 0xFFFF) << dwCount;
    }
    ReadHeaderFromConfFile(Image().c_str(), &dwCrc, &wVersion);
    EXPECT_EQ(dwCrc, GetLeDWord(image.data() + 8));
    EXPECT_EQ(wVersion, 0x0101);
}

}  // namespace

namespace {

// The value length includes the terminating NUL. A failed create returns from this helper at once
// through ASSERT.
void SetRegString(const std::string& strKey, const char* pszName, const std::string& strValue)
{
    HKEY h = nullptr;
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueEx(h, pszName, 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                            static_cast<DWORD>(strValue.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(h);
}

// The stored-data directory comes from the shared settings (the registry store) by default.
TEST(BuilderSettings, CustomIniFoundThroughTheSharedSettings)
{
    CTempDir dir;
    CTempDir stored;
    std::filesystem::create_directories(stored.Path() / "Config");
    std::ofstream((stored.Path() / "Config" / "custom.ini").string(), std::ios::binary)
        << "[Version]\r\nST_GENERAL_HEADER.wFileVersion=0x0304\r\n";
    ::setenv("TARVIC_REGISTRY", dir.File("registry.ini").c_str(), 1);
    // LastInstalledVersion names the subkey "1.0", whose SYSTEM key gives the stored-data
    // directory.
    SetRegString("SOFTWARE\\Tarvic", "LastInstalledVersion", "1.0");
    SetRegString("SOFTWARE\\Tarvic\\1.0\\SYSTEM", "StoredDataDirectory", stored.Path().string());

    CChannelFixture fixture;
    ASSERT_TRUE(fixture.Write(dir.Path().string()));
    DWORD dwError = 99;
    // No lookup is installed here, so the builder reads the directory from the registry store that
    // TARVIC_REGISTRY points at.
    EXPECT_TRUE(EIP_CreateConfFile((dir.Path().string() + "/").c_str(), "Dravo.BIN", &dwError, 1, 0));
    // The file version at offset 0 comes from custom.ini in the stored-data folder.
    EXPECT_EQ(GetLeWord(CTempDir::Read(dir.File("Dravo.BIN")).data()), 0x0304);
    ::unsetenv("TARVIC_REGISTRY");
}

}  // namespace
