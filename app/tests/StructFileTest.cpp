// The structured file pair: exact sizes, the reader's checks, and broken pairs.
#include "StructFileReader.h"
#include "StructFileWriter.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Each test gets its own scratch folder, and the writer and the reader meet there through the same
// channel names.
class StructFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.IsValid()) << "cannot make a scratch folder"; }

    // The folder, the prefix "ConfTag" and the numbers 1 and 0 give the file names ConfTag1_0.Bin
    // and ConfTag1_0.Def.
    void Name(CStructFile& file) { file.SetChannelNames(m_dir.File("").c_str(), "ConfTag", 1, 0); }
    std::string Bin() const { return m_dir.File("ConfTag1_0.Bin"); }
    std::string Def() const { return m_dir.File("ConfTag1_0.Def"); }

    // HEADER, one TOPIC, one BLOCK and one TAG as the item files hold them.
    void WriteFourSections()
    {
        // Fields gather in the writer until WriteSection writes them as one section, so every
        // section's fields must be added just before its WriteSection call.
        CStructFileWriter writer;
        Name(writer);
        ASSERT_TRUE(writer.Open());
        writer.AddString("m_szVersion", "1.0");
        writer.AddValue("m_dwServicePack", DWORD{33});
        writer.AddValue("m_bIsIOFile", DWORD{1});
        // The last two arguments are the section's id and its parent's id: TOPIC 1 under 0, BLOCK
        // 2 under 1, and TAG 3 under 2.
        ASSERT_TRUE(writer.WriteSection("HEADER", 0, 0));
        writer.AddString("m_szName", "DEVICE_A");
        writer.AddValue("m_nEquip", DWORD{1});
        writer.AddValue("m_bActif", DWORD{1});
        ASSERT_TRUE(writer.WriteSection("TOPIC", 1, 0));
        writer.AddString("m_szTagNameRoot", "BLOCKA");
        writer.AddString("m_szIDModule", "Conn1");
        writer.AddValue("m_nInputSize", DWORD{16});
        writer.AddValue("m_nOutputSize", DWORD{0});
        ASSERT_TRUE(writer.WriteSection("BLOCK", 2, 1));
        WriteTag(writer, "Speed", 3, 2);
        ASSERT_TRUE(writer.CloseFiles());
    }

    // Writes the seven integers and the name of one TAG section.
    static void WriteTag(CStructFileWriter& writer, const char* pszName, DWORD dwId, DWORD dwParent)
    {
        writer.AddString("m_szName", pszName);
        writer.AddValue("m_dwOffset", DWORD{1});
        writer.AddValue("m_dwNbIfArray", DWORD{1});
        writer.AddValue("m_nIOType", DWORD{0});
        writer.AddValue("m_nTagType", DWORD{1});
        writer.AddValue("m_enCategory", DWORD{1});
        writer.AddValue("m_byIsReadOnly", DWORD{0});
        writer.AddValue("m_byOriginalType", DWORD{0});
        ASSERT_TRUE(writer.WriteSection("TAG", dwId, dwParent));
    }

    // Reads every section and every field the item files use; counts the sections.
    static int ReadAll(CStructFileReader& reader)
    {
        static const char* const kInts[] = {"m_dwServicePack", "m_bIsIOFile", "m_nEquip", "m_bActif", "m_nInputSize",
                                            "m_nOutputSize", "m_dwOffset", "m_dwNbIfArray", "m_nIOType",
                                            "m_nTagType", "m_enCategory", "m_byIsReadOnly", "m_byOriginalType"};
        static const char* const kTexts[] = {"m_szVersion", "m_szName", "m_szTagNameRoot", "m_szIDModule"};
        int nSections = 0;
        // Every field is asked for in every section, including fields the section lacks, and each
        // text is read into both a fixed buffer and a CString. This runs every read path on
        // damaged input.
        for (BOOL b = reader.First(); b; b = reader.Next()) {
            ++nSections;
            (void)reader.GetSectionName();
            for (const char* psz : kInts) {
                DWORD dw = 0;
                reader.ReadValue(psz, &dw, 4);
            }
            for (const char* psz : kTexts) {
                // The 33-byte buffer holds 32 characters plus the ending zero.
                char sz[33] = {};
                CString str;
                reader.ReadString(psz, sz, sizeof sz);
                reader.ReadString(psz, str);
            }
        }
        return nSections;
    }

    CTempDir m_dir;
};

TEST_F(StructFileTest, FourSectionsGiveTheExactSizes)
{
    WriteFourSections();
    auto def = CTempDir::Read(Def());
    auto bin = CTempDir::Read(Bin());
    // Each dictionary record takes 54 bytes, a 4-byte number and a 50-byte name, so 21 × 54 =
    // 1134.
    EXPECT_EQ(def.size(), 1134u) << "21 records: 4 section names and 17 field names";
    // HEADER: head 16 + "1.0" (12 + 4) + two integers (2 × 16).
    ASSERT_GE(bin.size(), 64u);
    // The length word leaves out its own 4 bytes, so the 64-byte HEADER section stores 60.
    EXPECT_EQ(StructGetDword(bin.data()), 60u);
    // TAG takes a 16-byte head, 18 bytes for "Speed" (12 + 5 characters + zero), and 7 × 16 for
    // the integers, 146 bytes in all, with 142 in its length word.
    size_t nTag = bin.size() - 146;
    EXPECT_EQ(StructGetDword(bin.data() + nTag), 142u) << "the TAG section of Speed is the last 146 bytes";

    CStructFileReader reader;
    Name(reader);
    ASSERT_TRUE(reader.Open());
    ASSERT_TRUE(reader.First());
    EXPECT_EQ(reader.GetSectionName(), "HEADER");
    CString strVersion;
    DWORD dwSp = 0;
    EXPECT_TRUE(reader.ReadString("m_szVersion", strVersion));
    EXPECT_TRUE(reader.ReadValue("m_dwServicePack", &dwSp, 4));
    EXPECT_EQ(strVersion, "1.0");
    EXPECT_EQ(dwSp, 33u);
    const char* const kOrder[] = {"TOPIC", "BLOCK", "TAG"};
    for (const char* psz : kOrder) {
        ASSERT_TRUE(reader.Next());
        EXPECT_EQ(reader.GetSectionName(), psz);
    }
    char szName[33] = "unchanged";
    EXPECT_TRUE(reader.ReadString("m_szName", szName, sizeof szName));
    EXPECT_STREQ(szName, "Speed");
    DWORD dwMissing = 77;
    // Asking for a field the section lacks still returns TRUE and leaves the caller's value as it
    // was.
    EXPECT_TRUE(reader.ReadValue("m_nEquip", &dwMissing, 4)) << "a field the section lacks";
    EXPECT_EQ(dwMissing, 77u);
    // After the last section Next returns FALSE, and the file does not count as broken.
    EXPECT_FALSE(reader.Next());
    EXPECT_FALSE(reader.IsBroken());
}

TEST_F(StructFileTest, EmptyDataFileHasNoSection)
{
    WriteFourSections();
    // A zero-length data file opens fine and simply has no sections.
    CTempDir::Write(Bin(), {});
    CStructFileReader reader;
    Name(reader);
    ASSERT_TRUE(reader.Open());
    EXPECT_FALSE(reader.First());
    EXPECT_FALSE(reader.IsBroken());
}

TEST_F(StructFileTest, DictionaryFaultsFailTheOpen)
{
    WriteFourSections();
    auto def = CTempDir::Read(Def());
    struct
    {
        const char* pszFault;
        std::vector<unsigned char> data;
    } cases[] = {
        {"55 bytes", std::vector<unsigned char>(def.begin(), def.begin() + 55)},
        {"name number beyond the records", def},
        {"name without its zero in 50 bytes", def},
    };
    // Record number 22 is past the 21 records the dictionary holds.
    StructPutDword(cases[1].data.data(), 22);
    // Bytes 4 to 53 are the first record's 50-byte name; filling them all leaves no ending zero.
    std::fill(cases[2].data.begin() + 4, cases[2].data.begin() + 54, 'x');
    // 55 bytes is one whole 54-byte record and one stray byte, and each fault must fail Open and
    // leave First returning FALSE.
    for (auto& c : cases) {
        CTempDir::Write(Def(), c.data);
        CStructFileReader reader;
        Name(reader);
        EXPECT_FALSE(reader.Open()) << c.pszFault;
        EXPECT_FALSE(reader.First()) << c.pszFault;
    }
    std::filesystem::remove(Def());
    CStructFileReader reader;
    Name(reader);
    EXPECT_FALSE(reader.Open()) << "no dictionary";
}

TEST_F(StructFileTest, LengthWordOfEightEndsTheReadingKeepingEarlierSections)
{
    WriteFourSections();
    auto bin = CTempDir::Read(Bin());
    size_t nTag = bin.size() - 146;
    // The TAG section's length word is set to 8, which breaks the TAG section.
    StructPutDword(bin.data() + nTag, 8);
    CTempDir::Write(Bin(), bin);
    CStructFileReader reader;
    Name(reader);
    ASSERT_TRUE(reader.Open());
    // HEADER, TOPIC and BLOCK are still read before the reader stops on TAG.
    EXPECT_EQ(ReadAll(reader), 3);
    EXPECT_TRUE(reader.IsBroken());
    EXPECT_FALSE(reader.Next()) << "stays failed";
}

TEST_F(StructFileTest, FieldReadsCheckTheirLengths)
{
    CStructFileWriter writer;
    Name(writer);
    ASSERT_TRUE(writer.Open());
    unsigned char eight[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    writer.AddValue("m_dwOffset", eight, 8);
    writer.AddValue("m_nEquip", DWORD{5});
    // A 33-character name needs 34 bytes with its zero, one more than the 33-byte buffer below.
    writer.AddString("m_szName", CString('N', 33));
    writer.AddString("m_szVersion", "");
    ASSERT_TRUE(writer.WriteSection("TAG", 1, 0));
    ASSERT_TRUE(writer.CloseFiles());

    CStructFileReader reader;
    Name(reader);
    ASSERT_TRUE(reader.Open());
    ASSERT_TRUE(reader.First());
    CString strEmpty("x");
    EXPECT_TRUE(reader.ReadString("m_szVersion", strEmpty));
    EXPECT_EQ(strEmpty, "");
    CString strLong;
    EXPECT_TRUE(reader.ReadString("m_szName", strLong));
    EXPECT_EQ(strLong.GetLength(), 33);
    char szName[33];
    // The failed fit marks the reader broken, yet the CString read of the same field just above
    // succeeded.
    EXPECT_FALSE(reader.ReadString("m_szName", szName, sizeof szName)) << "33 characters do not fit 32";
    EXPECT_TRUE(reader.IsBroken());

    // After the failed string read, First still finds the section.
    ASSERT_TRUE(reader.First());
    DWORD dw = 0;
    // Asking for 4 bytes of a field stored with 8 fails and leaves the reader invalid. From then
    // on even a field of the right size is refused.
    EXPECT_FALSE(reader.ReadValue("m_dwOffset", &dw, 4)) << "size 4 on 8 data bytes";
    EXPECT_FALSE(reader.IsValid());
    EXPECT_FALSE(reader.ReadValue("m_nEquip", &dw, 4)) << "a broken file answers FALSE";
}

TEST_F(StructFileTest, WriterFailsCleanlyWhereNothingCanBeCreated)
{
    CStructFileWriter writer;
    // The folder does not exist, so Open fails, and every later call returns FALSE instead of
    // writing.
    writer.SetChannelNames((m_dir.File("missing") + "/").c_str(), "ConfTag", 1, 0);
    EXPECT_FALSE(writer.Open());
    EXPECT_FALSE(writer.AddValue("m_nEquip", DWORD{1}));
    EXPECT_FALSE(writer.WriteSection("TOPIC", 1, 0));
    EXPECT_FALSE(writer.CloseFiles());

    // The data file is made, the dictionary's folder is not there.
    writer.SetFileNames(CString(Bin().c_str()), CString((m_dir.File("missing") + "/x.Def").c_str()));
    // Open succeeds with the dictionary's folder missing, and only CloseFiles fails, so the
    // dictionary is created when the files are closed.
    ASSERT_TRUE(writer.Open());
    writer.AddValue("m_nEquip", DWORD{1});
    EXPECT_TRUE(writer.WriteSection("TOPIC", 1, 0));
    EXPECT_FALSE(writer.CloseFiles());
    EXPECT_FALSE(writer.WriteSection("TOPIC", 1, 0)) << "the section needs fields and an open writer";
}

TEST_F(StructFileTest, TruncatedAndMutatedPairsNeverCrash)
{
    WriteFourSections();
    const auto bin = CTempDir::Read(Bin());
    const auto def = CTempDir::Read(Def());
    // Every prefix of the data file, with the dictionary left whole, must open and give at most
    // the four sections written.
    for (size_t n = 0; n < bin.size(); ++n) {
        CTempDir::Write(Bin(), std::vector<unsigned char>(bin.begin(), bin.begin() + static_cast<long>(n)));
        CStructFileReader reader;
        Name(reader);
        ASSERT_TRUE(reader.Open());
        EXPECT_LE(ReadAll(reader), 4);
    }
    // A fixed seed makes the 800 mutations the same on every run, so a failure can be repeated.
    std::mt19937 rng(19);
    for (int i = 0; i < 800; ++i) {
        auto b = bin;
        auto d = def;
        // One run in three damages the dictionary; the rest damage the data file.
        auto& target = (i % 3 == 0) ? d : b;
        // Each run changes 1 to 4 bytes, alternating between 0xff and a random byte.
        int nChanges = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < nChanges; ++k) {
            size_t at = rng() % target.size();
            // Lengths and numbers are the interesting bytes: push them to their extremes too.
            target[at] = (k % 2) ? static_cast<unsigned char>(rng()) : static_cast<unsigned char>(0xff);
        }
        CTempDir::Write(Bin(), b);
        CTempDir::Write(Def(), d);
        CStructFileReader reader;
        Name(reader);
        // A damaged dictionary may make Open fail; only files that open are read, and they may
        // never give more than four sections.
        if (reader.Open()) {
            EXPECT_LE(ReadAll(reader), 4);
        }
    }
}

} // namespace
