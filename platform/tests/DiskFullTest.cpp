// A full disk is kept as the file it struck, for the message the user reads, and the save it stopped
// leaves every file as it was.
#include "platform/DiskFull.h"
#include "platform/File.h"
#include "platform/SaveTransaction.h"

#include "tarvic/TempDir.h"

#include "AtomicWrite.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

TEST(DiskFullTest, ASaveStoppedByAFullDiskNamesTheFileAndStaysOld)
{
    struct Case {
        const char* pszName;
        tarvic::EN_FILE_OP enOp;
        const char* pszFile; // the operation on this file fails
        int nErr;
        const char* pszPlace; // what the watch names below the folder ("." the folder; empty: no full disk)
    };
    const Case kCases[] = {
        {"a write of the second file", tarvic::EN_FILE_OP::Write, "b.cnf", ENOSPC, "b.cnf"},
        {"the journal's sync, over quota", tarvic::EN_FILE_OP::Sync, SAVE_JOURNAL_NAME, EDQUOT, "."},
        {"the second file's rename", tarvic::EN_FILE_OP::Rename, "b.cnf", ENOSPC, "b.cnf"},
        {"the commit mark", tarvic::EN_FILE_OP::Commit, SAVE_JOURNAL_NAME, ENOSPC, "."},
        {"an input/output error", tarvic::EN_FILE_OP::Write, "b.cnf", EIO, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        CTempDir dir;
        ASSERT_TRUE(dir.IsValid());
        CTempDir::WriteText(dir.File("a.cnf"), "old a");
        CTempDir::WriteText(dir.File("b.cnf"), "old b");
        CDiskFullWatch watch;
        {
            CSaveTransaction save(dir.Path().string());
            const std::string strFailing = dir.File(c.pszFile);
            tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
                return enOp == c.enOp && strPath == strFailing ? c.nErr : 0;
            });
            try {
                WriteAtomic(dir.File("a.cnf"), "new a");
                WriteAtomic(dir.File("b.cnf"), "new b");
            } catch (const CFileException& e) {
                EXPECT_EQ(e.m_cause == CFileException::diskFull, *c.pszPlace != '\0');
            }
            EXPECT_FALSE(save.Commit());
            tarvic::SetFileFaultHook({});
        }
        const std::string strPlace = std::string(c.pszPlace) == "." ? dir.Path().string() : *c.pszPlace ? dir.File(c.pszPlace) : "";
        EXPECT_EQ(watch.GetPlace(), strPlace);
        EXPECT_EQ(CTempDir::ReadText(dir.File("a.cnf")), "old a");
        EXPECT_EQ(CTempDir::ReadText(dir.File("b.cnf")), "old b");
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"a.cnf", "b.cnf"}));
    }
}

// Each watch sees what happens while it lives, nested ones too: what a full disk struck before is no
// cause of a later failure.
TEST(DiskFullTest, AWatchSeesOnlyWhatHappensWhileItLives)
{
    CDiskFullWatch outer;
    {
        CDiskFullWatch inner;
        // A temporary is named by its target.
        EXPECT_EQ(tarvic::NoteFileError(ENOSPC, std::string("/full/first.bin") + TEMP_FILE_MARK + "a1B2c3"), ENOSPC);
        tarvic::NoteFileError(ENOSPC, "/full/second");
        EXPECT_EQ(inner.GetPlace(), "/full/first.bin");
    }
    EXPECT_EQ(outer.GetPlace(), "/full/first.bin");
    CDiskFullWatch later;
    tarvic::NoteFileError(EACCES, "/denied");
    EXPECT_FALSE(later.IsDiskFull());
    outer.Reset();
    tarvic::NoteFileError(EDQUOT, "/quota");
    EXPECT_EQ(outer.GetPlace(), "/quota");
    EXPECT_EQ(later.GetPlace(), "/quota");
}
