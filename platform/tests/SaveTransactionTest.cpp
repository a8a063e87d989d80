#include "platform/File.h"
#include "platform/ProfileFile.h"
#include "platform/SaveTransaction.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Every file below a folder (relative name to contents); a link or FIFO shows as such.
using Snapshot = std::map<std::string, std::string>;
Snapshot Take(const std::filesystem::path& root)
{
    Snapshot files;
    for (auto it = std::filesystem::recursive_directory_iterator(root); it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string strName = std::filesystem::relative(it->path(), root).string();
        if (it->is_symlink())
            files[strName] = "<link>";
        else if (it->is_directory())
            files[strName + "/"] = "";
        else if (it->is_regular_file())
            files[strName] = CTempDir::ReadText(it->path());
        else
            files[strName] = "<other>";
    }
    return files;
}

void Put(const std::filesystem::path& root, const Snapshot& files)
{
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    for (const auto& [strName, strData] : files) {
        if (!strName.empty() && strName.back() == '/')
            std::filesystem::create_directories(root / strName);
        else
            CTempDir::WriteText(root / strName, strData);
    }
}

// A save of the kinds a channel's save holds: a replaced file, a new file, a
// file in another folder (the device library) and a folder built aside (the
// EDS copies) put in place of the old one.
bool SaveEverything(const CTempDir& dir)
{
    // Folders named as the program names them, with a trailing or doubled separator.
    CSaveTransaction save(dir.File("config/"));
    WriteAtomic(dir.File("config/a.bin"), "new a");
    WriteAtomic(dir.File("library/catalogue.xml"), "new catalogue");
    WriteAtomic(dir.File("config//c.new"), "new c");
    const std::string strEds = dir.File("config/") + "EDS";
    const std::string strBuilt = tarvic::BuildingFolderName(strEds);
    std::filesystem::create_directory(strBuilt);
    CTempDir::WriteText(strBuilt + "/y.eds", "new eds");
    tarvic::PutFolderInPlace(strBuilt, strEds);
    WriteAtomic(dir.File("config/b.ini"), "new b");
    return save.Commit();
}

const Snapshot OLD_SET = {{"config/", ""}, {"config/a.bin", "old a"}, {"config/b.ini", "old b"}, {"config/EDS/", ""},
                          {"config/EDS/x.eds", "old eds"}, {"library/", ""}, {"library/catalogue.xml", "old catalogue"}};
const Snapshot NEW_SET = {{"config/", ""}, {"config/a.bin", "new a"}, {"config/b.ini", "new b"}, {"config/c.new", "new c"},
                          {"config/EDS/", ""}, {"config/EDS/y.eds", "new eds"}, {"library/", ""},
                          {"library/catalogue.xml", "new catalogue"}};

// Runs the body in a child process that the hook ends by SIGKILL at the
// operation nKillAt counts to; true when it was killed there.
template <class F> bool KilledAt(int nKillAt, F&& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int nSeen = 0;
        tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP, const std::string&) {
            if (++nSeen == nKillAt)
                ::raise(SIGKILL);
            return 0;
        });
        body();
        ::_exit(0);
    }
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    return WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL;
}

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

// The process killed at each write, sync and rename of a save in turn: the
// next start (RecoverUnfinishedSave) finds the configuration, the library and
// the EDS folder all old or all new, never a mix, and no temporary left.
TEST(SaveTransactionTest, ASaveKilledAtAnyStepIsAllOldOrAllNewAfterTheNextStart)
{
    CTempDir dir;
    // The EDS folder replaced, and made by the save (the first save of a channel with devices:
    // every other operation is enough there).
    Snapshot withoutEds = OLD_SET;
    withoutEds.erase("config/EDS/");
    withoutEds.erase("config/EDS/x.eds");
    for (const auto& [pOld, nStep] : {std::pair<const Snapshot*, int>{&OLD_SET, 1}, {&withoutEds, 2}}) {
        const Snapshot& old = *pOld;
        Put(dir.Path(), old);
        int nOperations = 0;
        tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP, const std::string&) { return ++nOperations, 0; });
        ASSERT_TRUE(SaveEverything(dir));
        tarvic::SetFileFaultHook({});
        ASSERT_EQ(Take(dir.Path()), NEW_SET);
        ASSERT_GT(nOperations, 15);

        std::set<bool> outcomes;
        for (int nKill = 1; nKill <= nOperations; nKill += (nKill + 3 >= nOperations ? 1 : nStep)) {
            SCOPED_TRACE("killed at operation " + std::to_string(nKill) + " of " + std::to_string(nOperations));
            Put(dir.Path(), old);
            ASSERT_TRUE(KilledAt(nKill, [&] { SaveEverything(dir); }));
            const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(dir.File("config"));
            EXPECT_TRUE(recovery.bComplete);
            const Snapshot now = Take(dir.Path());
            EXPECT_TRUE(now == old || now == NEW_SET) << ::testing::PrintToString(now);
            EXPECT_FALSE(recovery.bCommitted && now != NEW_SET);
            outcomes.insert(now == NEW_SET);
        }
        EXPECT_EQ(outcomes, (std::set<bool>{false, true})) << "kills before and after the commit";
    }
}

// A save fails at its last part and its roll-back's own renames fail from the
// k-th on (or the roll-back is killed there): the journal and the old copies
// stay, a clean-up removes none of them, and the next start finishes the roll-back.
TEST(SaveTransactionTest, ARollBackCutShortIsFinishedByTheNextStart)
{
    CTempDir dir;
    const std::string strJournal = dir.File(std::string("config/") + SAVE_JOURNAL_NAME);
    const auto FailingSave = [&](int nRestoreFailsFrom, bool bKill) {
        int nRestores = 0;
        tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
            if (enOp == tarvic::EN_FILE_OP::Write && strPath == dir.File("config/b.ini"))
                return ENOSPC;
            if (enOp == tarvic::EN_FILE_OP::Restore && ++nRestores >= nRestoreFailsFrom) {
                if (bKill)
                    ::raise(SIGKILL);
                return EIO;
            }
            return 0;
        });
        CSaveTransaction save(dir.File("config"));
        try {
            SaveEverything(dir);
        } catch (const CFileException&) {
        }
        const bool bCommitted = save.Commit();
        tarvic::SetFileFaultHook({});
        return !bCommitted && !save.IsRestored();
    };
    for (bool bKill : {false, true}) {
        for (int nFrom = 1; nFrom <= 4; ++nFrom) { // the four parts replaced before the failure
            SCOPED_TRACE(std::string(bKill ? "killed" : "failing") + " from restore " + std::to_string(nFrom));
            Put(dir.Path(), OLD_SET);
            if (bKill) {
                ASSERT_TRUE(KilledAt(0, [&] { FailingSave(nFrom, true); }));
            } else {
                ASSERT_TRUE(FailingSave(nFrom, false));
                // The rest of this run leaves what the next start needs.
                EXPECT_EQ(tarvic::RemoveStaleTempFiles(dir.File("config")), 0);
                EXPECT_EQ(tarvic::RemoveStaleTempFiles(dir.File("library")), 0);
            }
            ASSERT_TRUE(std::filesystem::exists(strJournal));
            const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(dir.File("config"));
            EXPECT_TRUE(recovery.bFound);
            EXPECT_TRUE(recovery.bComplete) << recovery.strFailed;
            EXPECT_EQ(Take(dir.Path()), OLD_SET);
        }
    }
}

// A journal the program did not write as it writes them is not followed: no
// file is renamed or removed on its word, and the start says it could not finish.
TEST(SaveTransactionTest, AJournalThatIsNotOursChangesNothing)
{
    CTempDir dir;
    Put(dir.Path(), OLD_SET);
    const std::string strConfig = dir.File("config");
    const std::string strA = dir.File("config/a.bin");
    const std::string strLibrary = dir.File("library");
    auto Field = [](const std::string& s) { return " " + std::to_string(s.size()) + ":" + s; };
    const std::string strHeader = "tarvic save journal 1\n";
    struct ST_CASE {
        const char* pszWhat;
        std::string strJournal;
    } const cases[] = {
        {"not a journal", "rm -rf /\n"},
        {"a relative target", strHeader + "F" + Field("a.bin") + Field("") + "\n"},
        {"an old copy elsewhere", strHeader + "F" + Field(strA) + Field(dir.File("library/catalogue.xml")) + "\n"},
        {"a new folder outside the journal's folder", strHeader + "D" + Field(strLibrary) + Field("") + "\n"},
        {"a parent step", strHeader + "F" + Field(strConfig + "/../library/catalogue.xml") + Field("") + "\n"},
        {"a broken entry before a whole one",
         strHeader + "F 99:" + strA + "\nF" + Field(strA) + Field("") + "\n"},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        Put(dir.Path(), OLD_SET);
        CTempDir::WriteText(dir.File(std::string("config/") + SAVE_JOURNAL_NAME), c.strJournal);
        const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(strConfig);
        EXPECT_TRUE(recovery.bFound);
        EXPECT_FALSE(recovery.bComplete);
        Snapshot expected = OLD_SET;
        expected[std::string("config/") + SAVE_JOURNAL_NAME] = c.strJournal;
        EXPECT_EQ(Take(dir.Path()), expected);
    }
}
