#include "platform/File.h"
#include "platform/RegularFile.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>

TEST(FileTest, WritesSeeksAndReadsBytes)
{
    CTempDir dir;
    const std::string path = dir.File("a.bin");
    {
        CFile f;
        ASSERT_TRUE(f.Open(path.c_str(), CFile::modeCreate | CFile::modeWrite));
        f.Write("hello world", 11);
        EXPECT_EQ(f.GetLength(), 11u);
        f.Seek(6, CFile::begin);
        f.Write("W", 1);
        f.Close();
    }
    CFile f(path.c_str(), CFile::modeRead);
    char buf[32] = {};
    EXPECT_EQ(f.Read(buf, sizeof buf), 11u);
    EXPECT_STREQ(buf, "hello World");
    EXPECT_EQ(f.Read(buf, 4), 0u);
    EXPECT_EQ(f.Seek(-5, CFile::end), 6u);
    EXPECT_EQ(f.GetFileName(), "a.bin");
}

TEST(FileTest, ReportsOpenFailuresAndClosedUse)
{
    CTempDir dir;
    CFile f;
    CFileException e;
    EXPECT_FALSE(f.Open(dir.File("missing").c_str(), CFile::modeRead, &e));
    EXPECT_EQ(e.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(f.Open(dir.File("").c_str(), CFile::modeRead, &e)); // a folder
    EXPECT_EQ(e.m_cause, CFileException::accessDenied);
    char c;
    EXPECT_THROW(f.Read(&c, 1), CFileException);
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
    EXPECT_TRUE(second.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite));
    CFile writer;
    CFileException e;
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
    ASSERT_EQ(::mkfifo(strFifo.c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", strZero);
    CTempDir::WriteText(strPlain, "plain");
    // A FIFO without a writer would block the opening; /dev/zero never ends.
    for (const std::string& strPath : {strFifo, strZero, dir.File("")}) {
        SCOPED_TRACE(strPath);
        CFile file;
        EXPECT_FALSE(file.Open(strPath.c_str(), CFile::modeRead));
        std::string strData = "left over";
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
