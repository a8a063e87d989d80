#include "platform/File.h"
#include "platform/ProfileFile.h"
#include "platform/SaveTransaction.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

std::set<std::string> Names(const CTempDir& dir)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        names.insert(entry.path().filename().string());
    return names;
}

void WriteAtomic(const std::string& strPath, const std::string& strText)
{
    CFile f(strPath.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic);
    f.Write(strText.data(), static_cast<UINT>(strText.size()));
    f.Close();
}

// Fails the operations the predicate picks while it lives.
class CFaults
{
public:
    explicit CFaults(tarvic::FileFaultHook fnHook) { tarvic::SetFileFaultHook(std::move(fnHook)); }
    ~CFaults() { tarvic::SetFileFaultHook({}); }
};

mode_t ModeOf(const std::string& strPath)
{
    struct stat st {};
    ::stat(strPath.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

// A save of three files (a block file, a profile file, a new file) fails at its
// last write: every old file is back, the new one is gone, no temporary is left.
TEST(SaveTransactionTest, AFailedPartPutsEveryOldFileBack)
{
    CTempDir dir;
    CTempDir::WriteText(dir.File("a.bin"), "old a");
    CTempDir::WriteText(dir.File("b.ini"), "[S]\r\nK=old\r\n");
    const auto before = Names(dir);
    {
        CSaveTransaction save;
        WriteAtomic(dir.File("a.bin"), "new a");
        ASSERT_TRUE(WritePrivateProfileString("S", "K", "new", dir.File("b.ini").c_str()));
        // What this save wrote is read back by the next part.
        EXPECT_EQ(CTempDir::ReadText(dir.File("a.bin")), "new a");
        CFaults faults([](tarvic::EN_FILE_OP enOp, const std::string&) { return enOp == tarvic::EN_FILE_OP::Write ? ENOSPC : 0; });
        CFile f(dir.File("c.new").c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeAtomic);
        EXPECT_THROW(f.Write("x", 1), CFileException);
        // The writer forgets the error: Close still refuses the cut-off file.
        EXPECT_THROW(f.Close(), CFileException);
        EXPECT_FALSE(save.Commit());
    }
    EXPECT_EQ(Names(dir), before);
    EXPECT_EQ(CTempDir::ReadText(dir.File("a.bin")), "old a");
    EXPECT_EQ(CTempDir::ReadText(dir.File("b.ini")), "[S]\r\nK=old\r\n");
}

TEST(SaveTransactionTest, ACommittedSaveKeepsTheNewFilesAndNothingElse)
{
    CTempDir dir;
    CTempDir::WriteText(dir.File("a.bin"), "old a");
    {
        CSaveTransaction save;
        WriteAtomic(dir.File("a.bin"), "new a");
        WriteAtomic(dir.File("a.bin"), "newer a");
        WriteAtomic(dir.File("b.bin"), "new b");
        {
            CSaveTransaction inner; // a part saved on its own joins the save
            WriteAtomic(dir.File("c.bin"), "new c");
            EXPECT_TRUE(inner.Commit());
        }
        EXPECT_TRUE(save.Commit());
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"a.bin", "b.bin", "c.bin"}));
    EXPECT_EQ(CTempDir::ReadText(dir.File("a.bin")), "newer a");
    // A failed rename, and a save not committed, both put the old files back.
    for (bool bRenameFails : {true, false}) {
        SCOPED_TRACE(bRenameFails);
        {
            CSaveTransaction save;
            WriteAtomic(dir.File("a.bin"), "lost");
            CFaults faults([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
                return bRenameFails && enOp == tarvic::EN_FILE_OP::Rename && strPath == dir.File("b.bin") ? EIO : 0;
            });
            if (bRenameFails) {
                EXPECT_THROW(WriteAtomic(dir.File("b.bin"), "lost"), CFileException);
            }
        }
        EXPECT_EQ(Names(dir), (std::set<std::string>{"a.bin", "b.bin", "c.bin"}));
        EXPECT_EQ(CTempDir::ReadText(dir.File("a.bin")), "newer a");
        EXPECT_EQ(CTempDir::ReadText(dir.File("b.bin")), "new b");
    }
}

// The temporaries of a save cut short are recognised and removed; other files stay.
TEST(SaveTransactionTest, StaleTemporariesAreRemoved)
{
    CTempDir dir;
    const std::string strTemp = std::string("EipIOBin.10") + TEMP_FILE_MARK + "Ab12Cd";
    CTempDir::WriteText(dir.File(strTemp), "half");
    CTempDir::WriteText(dir.File("EipIOBin.10"), "kept");
    CTempDir::WriteText(dir.File("notes.tmp"), "kept");
    std::filesystem::create_directory(dir.File(std::string("folder") + TEMP_FILE_MARK));
    EXPECT_TRUE(tarvic::IsTempFileName(strTemp));
    EXPECT_FALSE(tarvic::IsTempFileName("notes.tmp"));
    EXPECT_EQ(tarvic::RemoveStaleTempFiles(dir.Path().string()), 1);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"EipIOBin.10", "notes.tmp", std::string("folder") + TEMP_FILE_MARK}));
}

// A replaced file keeps its mode; a new one follows the umask.
TEST(SaveTransactionTest, ReplacedFilesKeepTheirModeNewOnesFollowTheUmask)
{
    CTempDir dir;
    const mode_t previous = ::umask(027);
    struct ST_CASE {
        mode_t modeBefore; // 0: no file before
        mode_t modeAfter;
    } const cases[] = {{0600, 0600}, {0664, 0664}, {0755, 0755}, {0, 0640}};
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.modeBefore);
        const std::string strPath = dir.File("f" + std::to_string(c.modeBefore));
        if (c.modeBefore != 0) {
            CTempDir::WriteText(strPath, "old");
            ::chmod(strPath.c_str(), c.modeBefore);
        }
        WriteAtomic(strPath, "new");
        EXPECT_EQ(ModeOf(strPath), c.modeAfter);
    }
    ::umask(previous);
}
