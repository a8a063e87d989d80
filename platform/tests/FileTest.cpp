/*
 * Tests CFile and the lower file helpers beside it, each in a temporary folder: plain reads,
 * writes and seeks, open failures mapped to CFileException causes, sharing modes, and the atomic
 * mode that writes elsewhere and replaces the target only on Close. Further tests cover the
 * refusal of anything but regular files and of files above a size cap, and the creation of a file
 * under a fixed name that never writes through what is already there. Each test checks both the
 * returned values and what is left on disk.
 */
#include "platform/File.h"
#include "platform/NewFile.h"
#include "platform/RegularFile.h"
#include "platform/SaveTransaction.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TEST(FileTest, WritesSeeksAndReadsBytes)
{
    CTempDir dir;
    const std::string path = dir.File("a.bin");
    {
        CFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        // Eleven bytes are written, then position 6 is overwritten with "W", so the length stays
        // 11 and the text reads "hello World".
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        f.Seek(6, CFile::begin);
        f.Write("W", 1);
        f.Close();
    }
    CFile f(path.c_str(), CFile::modeRead);
    char buf[32] = {};
    // 32 bytes are asked for but only the 11 in the file come back; buf was zeroed, so it reads as
    // a C string.
    EXPECT_EQ(f.Read(buf, sizeof buf), 11u);
    EXPECT_STREQ(buf, "hello World");
    // At the end of the file Read returns 0 instead of throwing.
    EXPECT_EQ(f.Read(buf, 4), 0u);
    // Five back from the end of 11 bytes is position 6, which Seek returns.
    EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
    // Only the last component of the path is returned.
    EXPECT_EQ(f.GetFileName(), "a.bin");
}

TEST(FileTest, ReportsOpenFailuresAndClosedUse)
{
    CTempDir dir;
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(dir.File("missing").c_str(), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    // An empty name gives the folder itself, which is reported as accessDenied, not fileNotFound.
    EXPECT_FALSE(f.Open(dir.File("").c_str(), CFile::modeRead, &e)); // a folder
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    char c;
    // After a failed Open the object stays closed, and Read on it throws.
    EXPECT_THROW(f.Read(&c, 1), CFileException);
    // The opening constructor throws where Open would return false.
    EXPECT_THROW(CFile(dir.File("missing").c_str(), CFile::modeRead), CFileException);
}

TEST(FileTest, SharingModesRefuseConflictingOpensWithoutTruncating)
{
    CTempDir dir;
    const std::string path = dir.File("shared.txt");
    CTempDir::WriteText(path, "keep");
    CFile reader;
    ASSERT_TRUE(reader.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    CFile second;
    // Two readers that each deny writing can both hold the file.
    EXPECT_TRUE(second.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    CFile writer;
    CFileException e;
    // The exclusive writer is refused while readers hold the file, before modeCreate could
    // truncate it, so it still reads "keep".
    EXPECT_FALSE(writer.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive, &e));
    EXPECT_EQ(e.m_cause, CFileException::sharingViolation);
    EXPECT_EQ(CTempDir::ReadText(path), "keep");
}

TEST(FileTest, AtomicWriteReplacesOnCloseAndKeepsTheOldFileOtherwise)
{
    CTempDir dir;
    const std::string path = dir.File("conf.bin");
    CTempDir::WriteText(path, "old");
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic);
        f.Write("half", 4);
        // Until Close the target keeps its old contents.
        EXPECT_EQ(CTempDir::ReadText(path), "old");
        // destroyed without Close: discarded
    }
    EXPECT_EQ(CTempDir::ReadText(path), "old");
    {
        CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic);
        f.Write("new", 3);
        f.Close();
    }
    EXPECT_EQ(CTempDir::ReadText(path), "new");
    {
        // Without truncation the atomic mode starts from the current contents, so "er" appended to
        // "new" gives "newer".
        CFile f(path.c_str(), CFile::modeWrite | CFile::modeNoTruncate | CFile::modeAtomic);
        f.SeekToEnd();
        f.Write("er", 2);
        f.Close();
    }
    EXPECT_EQ(CTempDir::ReadText(path), "newer");
    size_t nFiles = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++nFiles;
    EXPECT_EQ(nFiles, 1u); // no temporary left behind
}

TEST(FileTest, AnUpdateInPlaceThatCannotReadTheOldContentsFails)
{
    // A directory opens but cannot be read: the update must not start from an
    // empty copy that Close would put in the old file's place.
    CTempDir dir;
    const std::string path = dir.File("conf.bin");
    std::filesystem::create_directory(path);
    CFile f;
    CFileException e;
    // The open fails and the folder standing at the target's path is left in place.
    EXPECT_FALSE(f.Open(path.c_str(), CFile::modeReadWrite | CFile::modeNoTruncate | CFile::modeAtomic, &e));
    EXPECT_TRUE(std::filesystem::is_directory(path));
    size_t nFiles = 0;
    for ([[maybe_unused]] auto& entry : std::filesystem::directory_iterator(dir.Path()))
        ++nFiles;
    EXPECT_EQ(nFiles, 1u); // no temporary left behind
}

TEST(FileTest, ReadingTakesRegularFilesOnlyAndNeverWaits)
{
    CTempDir dir;
    const std::string strFifo = dir.File("fifo"), strZero = dir.File("zero"), strPlain = dir.File("plain");
    // A FIFO, a link to /dev/zero and the folder itself are each paths a reader must refuse.
    ASSERT_EQ(::mkfifo(strFifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", strZero);
    CTempDir::WriteText(strPlain, "plain");
    // A FIFO without a writer would block the opening; /dev/zero never ends.
    for (const std::string& strPath : {strFifo, strZero, dir.File("")}) {
        SCOPED_TRACE(strPath);
        CFile file;
        EXPECT_FALSE(file.Open(strPath.c_str(), CFile::modeRead));
        std::string strData = "left over";
        // A refused read clears strData instead of leaving what it held.
        EXPECT_FALSE(ReadRegularFile(strPath.c_str(), strData));
        EXPECT_TRUE(strData.empty());
        EXPECT_EQ(OpenRegularFile(strPath.c_str()), -1);
    }
    std::string strData;
    EXPECT_TRUE(ReadRegularFile(strPlain.c_str(), strData));
    EXPECT_EQ(strData, "plain");
    CFile file;
    EXPECT_TRUE(file.Open(strPlain.c_str(), CFile::modeRead));
}

TEST(FileTest, ReadersRefuseAFileAboveTheirCapFromItsSize)
{
    CTempDir dir;
    const std::string strHuge = dir.File("huge.xml");
    CTempDir::WriteText(strHuge, "<a/>");
    // Sparse: six gigabytes that take no disk and would take all the memory.
    std::filesystem::resize_file(strHuge, std::uint64_t{6} << 30);
    std::string strData = "left over";
    errno = 0;
    // The file is refused from its size before any reading, with errno set to EFBIG, which
    // RefusedFileReason turns into the message naming the cap.
    EXPECT_FALSE(ReadRegularFile(strHuge.c_str(), strData, MAX_XML_FILE_SIZE));
    EXPECT_EQ(errno, EFBIG);
    EXPECT_TRUE(strData.empty());
    EXPECT_EQ(RefusedFileReason(EFBIG, MAX_XML_FILE_SIZE), "is larger than 64 MB");
    std::uint64_t nSize = 0;
    // The opening helper applies a cap of its own and refuses the same file under
    // MAX_DESCRIPTION_FILE_SIZE.
    EXPECT_EQ(OpenRegularFile(strHuge.c_str(), &nSize, MAX_DESCRIPTION_FILE_SIZE), -1);
    // At the cap itself the file is read.
    std::filesystem::resize_file(strHuge, 4096);
    // Shrinking to 4096 keeps "<a/>" and pads with zero bytes; all 4096 come back under a cap of
    // 4096.
    EXPECT_TRUE(ReadRegularFile(strHuge.c_str(), strData, 4096));
    EXPECT_EQ(strData.size(), 4096u);
}

// A temporary under a fixed name never writes through what was planted there.
TEST(FileTest, NewFileUnderAFixedNameRemovesWhatWasPlantedAndRefusesAFolder)
{
    CTempDir dir;
    const std::string strOutside = dir.File("outside.txt");
    // A fixed name, so each case can plant something there before the file is created.
    const std::string strTemp = dir.File("ConfTag1_0.Bin.tarvic-tmp");
    struct Case {
        const char* pszName;
        void (*plant)(const std::string& strTemp, const std::string& strOutside);
        // Whether CreateNewFile is expected to succeed over what was planted.
        bool bCreated;
    };
    const Case cases[] = {
        {"nothing", [](const std::string&, const std::string&) {}, true},
        {"a crash's file", [](const std::string& t, const std::string&) { CTempDir::WriteText(t, "old"); }, true},
        {"link to a file outside",
         [](const std::string& t, const std::string& o) { std::filesystem::create_symlink(o, t); }, true},
        {"dangling link",
         [](const std::string& t, const std::string& o) { std::filesystem::create_symlink(o + ".new", t); }, true},
        {"FIFO", [](const std::string& t, const std::string&) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }, true},
        {"folder", [](const std::string& t, const std::string&) { std::filesystem::create_directory(t); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Each case starts from nothing at the fixed name, no file behind the dangling link, and
        // fresh outside contents.
        std::filesystem::remove_all(strTemp);
        std::filesystem::remove(strOutside + ".new");
        CTempDir::WriteText(strOutside, "not ours");
        c.plant(strTemp, strOutside);
        errno = 0;
        // Only the planted folder makes creation fail, with EISDIR; anything else gives a new
        // file.
        const int fd = tarvic::CreateNewFile(strTemp, O_WRONLY);
        EXPECT_EQ(fd >= 0, c.bCreated);
        if (fd >= 0) {
            EXPECT_TRUE(tarvic::WriteAllBytes(fd, "new", 3));
            ::close(fd);
            // symlink_status does not follow links, so a regular file here shows the planted link
            // or FIFO was replaced, not written through.
            EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(strTemp)));
            EXPECT_EQ(CTempDir::ReadText(strTemp), "new");
        } else {
            EXPECT_EQ(errno, EISDIR);
        }
        EXPECT_EQ(CTempDir::ReadText(strOutside), "not ours");
        // The target of the dangling link is never created.
        EXPECT_FALSE(std::filesystem::exists(strOutside + ".new"));
    }
    // The same through CFile and the copy helper.
    std::filesystem::remove_all(strTemp);
    std::filesystem::create_symlink(strOutside, strTemp);
    CFile file;
    // modeCreateNew over a link to the outside file writes a file of its own and leaves the
    // outside one as it was.
    ASSERT_TRUE(file.Open(strTemp.c_str(), CFile::modeCreateNew | CFile::modeWrite));
    file.Write("abc", 3);
    file.Close();
    EXPECT_EQ(CTempDir::ReadText(strOutside), "not ours");
    std::filesystem::remove(strTemp);
    std::filesystem::create_symlink(strOutside, strTemp);
    EXPECT_FALSE(tarvic::CopyToNewFile(dir.File("missing"), strTemp));
    CTempDir::WriteText(dir.File("source"), "copied");
    // Copying to the fixed name also replaces the planted link instead of writing into its target.
    ASSERT_TRUE(tarvic::CopyToNewFile(dir.File("source"), strTemp));
    EXPECT_EQ(CTempDir::ReadText(strTemp), "copied");
    EXPECT_EQ(CTempDir::ReadText(strOutside), "not ours");
}
