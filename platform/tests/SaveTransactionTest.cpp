#include "platform/File.h"
#include "platform/ProfileFile.h"
#include "platform/SaveTransaction.h"

#include "tarvic/TempDir.h"

#include "AtomicWrite.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Fails the operations the predicate picks while it lives.
class CFaults
{
public:
    explicit CFaults(tarvic::FileFaultHook fnHook) { tarvic::SetFileFaultHook(std::move(fnHook)); }
    ~CFaults() { tarvic::SetFileFaultHook({}); }
};

// The device library's folder, known to the save while it lives.
class CLibraryRoot
{
public:
    explicit CLibraryRoot(const std::string& strFolder) { tarvic::SetSaveRootFolder(SAVE_ROOT_LIBRARY, strFolder, {"catalogue.xml"}); }
    ~CLibraryRoot() { tarvic::SetSaveRootFolder(SAVE_ROOT_LIBRARY, {}); }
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
// file in another folder (the device library), a folder built aside (the
// EDS copies) put in place of the old one and a file removed (a listing no
// longer written).
bool SaveEverything(const CTempDir& dir, const std::string& strConfig = "config")
{
    // Folders named as the program names them, with a trailing or doubled separator.
    CSaveTransaction save(dir.File(strConfig + "/"));
    WriteAtomic(dir.File(strConfig + "/a.bin"), "new a");
    if (!tarvic::RemoveFileInPlace(dir.File(strConfig + "/gone.lst")))
        return false;
    WriteAtomic(dir.File("library/catalogue.xml"), "new catalogue");
    WriteAtomic(dir.File(strConfig + "//c.new"), "new c");
    const std::string strEds = dir.File(strConfig + "/") + "EDS";
    const std::string strBuilt = tarvic::BuildingFolderName(strEds);
    std::filesystem::create_directory(strBuilt);
    CTempDir::WriteText(strBuilt + "/y.eds", "new eds");
    tarvic::PutFolderInPlace(strBuilt, strEds);
    WriteAtomic(dir.File(strConfig + "/b.ini"), "new b");
    return save.Commit();
}

const Snapshot OLD_SET = {{"config/", ""}, {"config/a.bin", "old a"}, {"config/b.ini", "old b"}, {"config/gone.lst", "old listing"}, {"config/EDS/", ""},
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

// The saves here run in folders made under the umask: under 002 their group can write them. That group
// is the user's alone, as a private group is, whatever accounts the machine running the tests has; the
// test of who may have written a journal says each case itself.
class CPrivateGroupEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        tarvic::SetGroupAccountsLookup([](gid_t) { return tarvic::ST_GROUP_ACCOUNTS{"me", {{::geteuid(), "me"}}}; });
    }
    void TearDown() override { tarvic::SetGroupAccountsLookup({}); }
};
[[maybe_unused]] const ::testing::Environment* const g_pPrivateGroup = ::testing::AddGlobalTestEnvironment(new CPrivateGroupEnvironment);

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
    const auto before = dir.Names();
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
    EXPECT_EQ(dir.Names(), before);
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
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin"}));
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
        EXPECT_EQ(dir.Names(), (std::set<std::string>{"a.bin", "b.bin", "c.bin"}));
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
    std::filesystem::create_directory(dir.File(std::string("full") + TEMP_FILE_MARK));
    CTempDir::WriteText(dir.File(std::string("full") + TEMP_FILE_MARK + "/kept"), "kept");
    EXPECT_TRUE(tarvic::IsTempFileName(strTemp));
    EXPECT_FALSE(tarvic::IsTempFileName("notes.tmp"));
    // An empty folder under a temporary's name goes; one that holds something is not ours to remove.
    EXPECT_EQ(tarvic::RemoveStaleTempFiles(dir.Path().string()), 2);
    EXPECT_EQ(dir.Names(), (std::set<std::string>{"EipIOBin.10", "notes.tmp", std::string("full") + TEMP_FILE_MARK}));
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
        // A writer that makes its temporary itself, as the block files' does (new, under the umask).
        const std::string strTemp = strPath + TEMP_FILE_MARK + "own";
        const int fd = ::open(strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        ASSERT_GE(fd, 0);
        ::close(fd);
        ASSERT_TRUE(tarvic::PutTempInPlace(strTemp, strPath));
        EXPECT_EQ(ModeOf(strPath), c.modeAfter);
    }
    // A temporary made private stays private whatever it replaces.
    std::string strTemp;
    const int fd = tarvic::CreateTempBeside(dir.File("f436"), strTemp);
    ASSERT_GE(fd, 0);
    ::fchmod(fd, 0600);
    ::close(fd);
    ASSERT_TRUE(tarvic::PutTempInPlace(strTemp, dir.File("f436")));
    EXPECT_EQ(ModeOf(dir.File("f436")), 0600u);
    ::umask(previous);
}

// The process killed at each write, sync and rename of a save in turn: the
// next start (RecoverUnfinishedSave) finds the configuration, the library and
// the EDS folder all old or all new, never a mix, and no temporary left; also
// when the configuration was renamed after the crash (its journal goes with it).
TEST(SaveTransactionTest, ASaveKilledAtAnyStepIsAllOldOrAllNewAfterTheNextStart)
{
    CTempDir dir;
    CLibraryRoot library(dir.File("library"));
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

        for (bool bRenamed : {false, true}) {
            std::set<bool> outcomes;
            for (int nKill = 1; nKill <= nOperations; nKill += (nKill + 3 >= nOperations ? 1 : nStep)) {
                SCOPED_TRACE("killed at operation " + std::to_string(nKill) + " of " + std::to_string(nOperations) +
                             (bRenamed ? ", renamed" : ""));
                Put(dir.Path(), old);
                ASSERT_TRUE(KilledAt(nKill, [&] { SaveEverything(dir); }));
                const std::string strConfig = dir.File(bRenamed ? "renamed" : "config");
                if (bRenamed)
                    std::filesystem::rename(dir.File("config"), strConfig);
                const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(strConfig);
                if (bRenamed)
                    std::filesystem::rename(strConfig, dir.File("config"));
                EXPECT_TRUE(recovery.bComplete);
                EXPECT_FALSE(recovery.bRefused);
                const Snapshot now = Take(dir.Path());
                EXPECT_TRUE(now == old || now == NEW_SET) << ::testing::PrintToString(now);
                EXPECT_FALSE(recovery.bCommitted && now != NEW_SET);
                outcomes.insert(now == NEW_SET);
            }
            EXPECT_EQ(outcomes, (std::set<bool>{false, true})) << "kills before and after the commit";
        }
    }
}

// A save marked as a restore of a backup and killed after its first rename (or after its commit mark) is
// undone (or finished) by the next start as any save, which tells it was a restore; a plain save's is not one.
TEST(SaveTransactionTest, ARestoresJournalTellsTheStartItWasARestore)
{
    CTempDir dir;
    std::filesystem::create_directories(dir.File("config"));
    const std::string strA = dir.File("config/a.bin");
    const std::string strB = dir.File("config/b.bin");
    auto restore = [&](bool bRestore) {
        CSaveTransaction save(dir.File("config"));
        if (bRestore)
            save.MarkRestore();
        WriteAtomic(strA, "new a");
        WriteAtomic(strB, "new b");
        save.Commit();
    };
    // The operations up to the first rename, and up to the last one (the sync after the commit mark).
    int nOperations = 0, nFirstRename = 0;
    CTempDir::WriteText(strA, "old a");
    CTempDir::WriteText(strB, "old b");
    tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string&) {
        ++nOperations;
        if (enOp == tarvic::EN_FILE_OP::Rename && nFirstRename == 0)
            nFirstRename = nOperations + 1;
        return 0;
    });
    restore(true);
    tarvic::SetFileFaultHook({});
    ASSERT_GT(nFirstRename, 0);
    for (const bool bRestore : {true, false}) {
        for (const int nKill : {nFirstRename, nOperations}) {
            SCOPED_TRACE(std::string(bRestore ? "a restore" : "a save") + " killed at operation " + std::to_string(nKill));
            CTempDir::WriteText(strA, "old a");
            CTempDir::WriteText(strB, "old b");
            ASSERT_TRUE(KilledAt(nKill, [&] { restore(bRestore); }));
            const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(dir.File("config"));
            EXPECT_TRUE(recovery.bFound);
            EXPECT_TRUE(recovery.bComplete);
            EXPECT_EQ(recovery.bRestore, bRestore);
            EXPECT_EQ(recovery.bCommitted, nKill == nOperations);
            EXPECT_EQ(CTempDir::ReadText(strA), nKill == nOperations ? "new a" : "old a");
            EXPECT_EQ(CTempDir::ReadText(strB), nKill == nOperations ? "new b" : "old b");
        }
    }
}

// A save fails at its last part and its roll-back's own renames fail from the
// k-th on (or the roll-back is killed there): the journal and the old copies
// stay, a clean-up removes none of them, and the next start finishes the roll-back.
TEST(SaveTransactionTest, ARollBackCutShortIsFinishedByTheNextStart)
{
    CTempDir dir;
    CLibraryRoot library(dir.File("library"));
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
// file is renamed or removed on its word, anywhere, and the start names the
// journal, which stays for the user.
TEST(SaveTransactionTest, AJournalThatIsNotOursChangesNothing)
{
    CTempDir dir;
    const std::string strA = dir.File("config/a.bin");
    const std::string strVictim = dir.File("outside/victim");
    auto Field = [](const std::string& s) { return " " + std::to_string(s.size()) + ":" + s; };
    // Each line bound as a save here binds it: "@root" and "@library" become the identities of the
    // journal's folder and of the library when the case runs, so that only what the case plants refuses it.
    auto Line = [&](char cKind, const std::string& strRole, const std::string& strTarget, const std::string& strBackup) {
        return std::string(1, cKind) + Field(strRole) + Field(strTarget) + Field(strBackup) +
               Field(strRole.empty() ? "@root" : "@library") + Field("1") + Field(strBackup.empty() ? "" : "2") + "\n";
    };
    auto Bind = [&](std::string strText, const std::string& strFolder) {
        for (const auto& [strMark, strPath] : {std::pair{Field("@root"), strFolder}, std::pair{Field("@library"), dir.File("library")}}) {
            struct stat st {};
            ::stat(strPath.c_str(), &st);
            for (size_t n; (n = strText.find(strMark)) != std::string::npos;)
                strText.replace(n, strMark.size(), Field(std::to_string(st.st_ino)));
        }
        return strText;
    };
    const std::string strHeader = "tarvic save journal 3\n";
    auto Old = [&](const std::string& strPath, const std::string& strNumber) {
        return "F" + Field("") + Field(strPath) + Field("") + Field(strNumber) + Field("1") + Field("") + "\n";
    };
    auto linkOut = [&] { std::filesystem::create_directory_symlink(dir.File("outside"), dir.File("config/out")); };
    struct ST_CASE {
        const char* pszWhat;
        std::string strJournal;
        std::function<void()> make; // more planted beside it
        const char* pszFolder = "config"; // where the journal lies
        bool bLibraryKnown = true;
    } const cases[] = {
        {"not a journal", "rm -rf /\n", {}},
        {"a journal of the first version (absolute names)",
         "tarvic save journal 1\nF" + Field(strA) + Field("") + "\n", {}},
        // Copied in with a configuration: it names the library and a file of the folder, as a save would have.
        {"a journal of the version before (no identities)",
         "tarvic save journal 2\nT 0: 0: 0:\nT 7:library 0: 0:\nF 7:library 20:00F3000C00300101.eds 0:\n"
         "F 7:library 13:catalogue.xml 0:\nF 0: 5:a.bin 0:\n", {}},
        {"written in another folder", strHeader + Old("a.bin", "1"), {}},
        {"a line without the folder's identity", strHeader + Old("a.bin", ""), {}},
        {"a library file that is not the one the save made", strHeader + Line('F', SAVE_ROOT_LIBRARY, "catalogue.xml", ""), {}},
        {"a file of the folder that is not the one the save made", strHeader + Line('F', "", "a.bin", ""), {}},
        {"an old copy that is not the one the save kept",
         strHeader + Line('F', "", "a.bin", std::string("a.bin") + TEMP_FILE_MARK + "-old-1-0"),
         [&] { CTempDir::WriteText(dir.File(std::string("config/a.bin") + TEMP_FILE_MARK + "-old-1-0"), "planted"); }},
        {"an absolute path outside", strHeader + Line('F', "", strVictim, ""), {}},
        {"a parent step", strHeader + Line('F', "", "../outside/victim", ""), {}},
        {"a link inside pointing out", strHeader + Line('F', "", "out/victim", ""), linkOut},
        {"a target that is a link",
         strHeader + Line('F', "", "link.bin", ""),
         [&] { std::filesystem::create_symlink(strVictim, dir.File("config/link.bin")); }},
        {"an old copy that is a link",
         strHeader + Line('F', "", "a.bin", std::string("a.bin") + TEMP_FILE_MARK + "-old-1-0"),
         [&] { std::filesystem::create_symlink(strVictim, dir.File(std::string("config/a.bin") + TEMP_FILE_MARK + "-old-1-0")); }},
        {"a T folder outside", strHeader + Line('T', "", "../outside", ""), {}},
        {"a T folder through a link", strHeader + Line('T', "", "out", ""), linkOut},
        {"an absolute T folder", strHeader + Line('T', "", dir.File("outside"), ""), {}},
        {"a library path that is not the library", strHeader + Line('F', SAVE_ROOT_LIBRARY, "../outside/victim", ""), {}},
        {"a role nobody registered", strHeader + Line('F', "home", "victim", ""), {}},
        {"the library while none is known", strHeader + Line('F', SAVE_ROOT_LIBRARY, "catalogue.xml", ""), {}, "config", false},
        {"an old copy elsewhere", strHeader + Line('F', "", "a.bin", "../library/catalogue.xml"), {}},
        {"a new folder outside the journal's folder", strHeader + Line('D', SAVE_ROOT_LIBRARY, "sub", ""), {}},
        {"a broken entry before a whole one", strHeader + "F 0: 99:a.bin\n" + Line('F', "", "a.bin", ""), {}},
        // A restore's mark comes once, before the entries.
        {"a restore's mark after an entry", strHeader + Line('T', "", "", "") + "R\n", {}},
        {"a restore's mark twice", strHeader + "R\nR\n", {}},
        {"a restore's mark with more on its line", strHeader + "R 0:\n", {}},
        {"too big to be ours", strHeader + Line('F', "", "a.bin", ""),
         [&] { std::filesystem::resize_file(dir.File(std::string("config/") + SAVE_JOURNAL_NAME), 17 * 1024 * 1024); }},
        {"a folder under the journal's name", "",
         [&] {
             std::filesystem::remove(dir.File(std::string("config/") + SAVE_JOURNAL_NAME));
             std::filesystem::create_directory(dir.File(std::string("config/") + SAVE_JOURNAL_NAME));
             CTempDir::WriteText(dir.File(std::string("config/") + SAVE_JOURNAL_NAME + "/a.bin"), "kept");
         }},
        {"planted in the library, naming the configuration", strHeader + Line('F', "", "../config/a.bin", ""), {}, "library"},
        {"planted in the library, a T folder above it", strHeader + Line('T', "", "..", ""), {}, "library"},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        Put(dir.Path(), OLD_SET);
        std::filesystem::create_directory(dir.File("outside"));
        CTempDir::WriteText(strVictim, "not ours");
        CTempDir::WriteText(dir.File(std::string("outside/victim") + TEMP_FILE_MARK + "1"), "not ours either");
        const std::string strJournal = dir.File(std::string(c.pszFolder) + "/" + SAVE_JOURNAL_NAME);
        CTempDir::WriteText(strJournal, Bind(c.strJournal, dir.File(c.pszFolder)));
        if (c.make)
            c.make();
        const Snapshot before = Take(dir.Path());
        std::optional<CLibraryRoot> library;
        if (c.bLibraryKnown)
            library.emplace(dir.File("library"));
        const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(dir.File(c.pszFolder));
        EXPECT_TRUE(recovery.bFound);
        EXPECT_TRUE(recovery.bRefused);
        EXPECT_FALSE(recovery.bComplete);
        EXPECT_EQ(recovery.strJournal, strJournal);
        EXPECT_EQ(Take(dir.Path()), before);
        // A save there is stopped too, before it writes anything, and says by which journal.
        {
            CSaveTransaction save(dir.File(c.pszFolder));
            EXPECT_FALSE(save.CanBegin());
            EXPECT_EQ(save.GetRefusedJournal(), strJournal);
        }
        {
            CSaveTransaction save(dir.File(c.pszFolder));
            EXPECT_THROW(WriteAtomic(dir.File(std::string(c.pszFolder) + "/new.bin"), "x"), CFileException);
            EXPECT_FALSE(save.Commit());
            EXPECT_EQ(save.GetRefusedJournal(), strJournal);
        }
        EXPECT_EQ(Take(dir.Path()), before);
    }
}

namespace {

// The number of the operation after which SaveEverything has renamed the file whose path ends in strPath (0: never).
int OperationsUntilRenamed(const CTempDir& dir, const std::string& strPath, const Snapshot& old = OLD_SET)
{
    Put(dir.Path(), old);
    int nOperations = 0;
    int nRenamed = 0;
    tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strOp) {
        ++nOperations;
        if (enOp == tarvic::EN_FILE_OP::Rename && strOp.size() >= strPath.size() &&
            strOp.compare(strOp.size() - strPath.size(), strPath.size(), strPath) == 0 && nRenamed == 0)
            nRenamed = nOperations;
        return 0;
    });
    SaveEverything(dir);
    tarvic::SetFileFaultHook({});
    return nRenamed;
}

// A copy of the folder as a copy from an archive or a share makes it: every entry, temporaries too.
void CopyWhole(const std::string& strFrom, const std::string& strTo)
{
    std::filesystem::copy(strFrom, strTo, std::filesystem::copy_options::recursive);
}

} // namespace

// Another user reads the inode numbers of the library's folder and files (stat needs no right to
// them) and plants a journal built from them in a configuration folder: it may name in the
// library only the file a save replaces there, with the old copy the save kept. Nothing of
// the library is removed, renamed or cleaned on its word.
TEST(SaveTransactionTest, AJournalForgedFromTheLibrarysIdentitiesChangesNothing)
{
    CTempDir dir;
    CLibraryRoot library(dir.File("library"));
    auto Field = [](const std::string& s) { return " " + std::to_string(s.size()) + ":" + s; };
    auto Id = [&](const std::string& strPath) {
        struct stat st {};
        ::lstat(dir.File(strPath).c_str(), &st);
        return std::to_string(st.st_ino);
    };
    // What stat tells anyone: each line bound to the real folders and files.
    auto Line = [&](char cKind, const std::string& strRole, const std::string& strTarget, const std::string& strBackup) {
        const std::string strRoot = strRole.empty() ? "config" : "library";
        return std::string(1, cKind) + Field(strRole) + Field(strTarget) + Field(strBackup) + Field(Id(strRoot)) +
               Field(Id(strRoot + "/" + strTarget)) +
               Field(strBackup.empty() ? "" : Id(strRoot + "/" + strBackup)) + "\n";
    };
    const std::string strHeader = "tarvic save journal 3\nP 3:abc\n";
    const std::string strOldEds = std::string("x.eds") + TEMP_FILE_MARK + "-old-abc-0";
    const std::string strSubTemp = std::string("sub/y.eds") + TEMP_FILE_MARK + "Ab12Cd";
    struct ST_CASE {
        const char* pszWhat;
        std::function<std::string()> journal;
    } const cases[] = {
        {"the catalogue made new by the save", [&] { return Line('F', SAVE_ROOT_LIBRARY, "catalogue.xml", ""); }},
        {"an EDS file made new by the save", [&] { return Line('F', SAVE_ROOT_LIBRARY, "x.eds", ""); }},
        {"an EDS file with an old copy", [&] { return Line('F', SAVE_ROOT_LIBRARY, "x.eds", strOldEds); }},
        {"both, after the folder's note", [&] {
             return Line('T', SAVE_ROOT_LIBRARY, "", "") + Line('F', SAVE_ROOT_LIBRARY, "x.eds", "") +
                    Line('F', SAVE_ROOT_LIBRARY, "catalogue.xml", "");
         }},
        {"a folder of the library to clean", [&] { return Line('T', SAVE_ROOT_LIBRARY, "sub", ""); }},
        {"a library folder made new", [&] { return Line('D', SAVE_ROOT_LIBRARY, "sub", ""); }},
        {"decided, an old copy to remove", [&] { return Line('F', SAVE_ROOT_LIBRARY, "x.eds", strOldEds) + "C\n"; }},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        Put(dir.Path(), OLD_SET);
        CTempDir::WriteText(dir.File("library/x.eds"), "an EDS file");
        CTempDir::WriteText(dir.File("library/" + strOldEds), "what looks like an old copy");
        std::filesystem::create_directory(dir.File("library/sub"));
        CTempDir::WriteText(dir.File("library/sub/y.eds"), "another EDS file");
        CTempDir::WriteText(dir.File("library/" + strSubTemp), "an import's file");
        const std::string strJournal = dir.File(std::string("config/") + SAVE_JOURNAL_NAME);
        CTempDir::WriteText(strJournal, strHeader + c.journal());
        const Snapshot before = Take(dir.Path());
        const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(dir.File("config"));
        EXPECT_TRUE(recovery.bRefused);
        EXPECT_FALSE(recovery.bOthersCouldWrite);
        EXPECT_EQ(recovery.strJournal, strJournal);
        EXPECT_EQ(Take(dir.Path()), before);
    }
}

// A save's own journal names a catalogue it made new (none before) nowhere: a save
// killed after that rename recovers, the new catalogue stays. A file of the library
// that no save replaces is not saved through the transaction.
TEST(SaveTransactionTest, ASaveNamesInTheLibraryOnlyTheCatalogueItReplaced)
{
    CTempDir dir;
    CLibraryRoot library(dir.File("library"));
    Snapshot withoutCatalogue = OLD_SET;
    withoutCatalogue.erase("library/catalogue.xml");
    const int nAfter = OperationsUntilRenamed(dir, "library/catalogue.xml", withoutCatalogue);
    ASSERT_GT(nAfter, 0);
    Put(dir.Path(), withoutCatalogue);
    ASSERT_TRUE(KilledAt(nAfter + 1, [&] { SaveEverything(dir); }));
    const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(dir.File("config"));
    EXPECT_FALSE(recovery.bRefused);
    EXPECT_TRUE(recovery.bComplete);
    Snapshot expected = withoutCatalogue;
    expected["library/catalogue.xml"] = "new catalogue";
    EXPECT_EQ(Take(dir.Path()), expected);

    Put(dir.Path(), OLD_SET);
    {
        CSaveTransaction save(dir.File("config"));
        WriteAtomic(dir.File("config/a.bin"), "new a");
        EXPECT_THROW(WriteAtomic(dir.File("library/other.eds"), "new eds"), CFileException);
        EXPECT_FALSE(save.Commit());
    }
    EXPECT_EQ(Take(dir.Path()), OLD_SET);
}

// A journal another user could have written is refused whole, however sound it is
// (as ssh refuses a key in a folder others can write), and the refusal says who:
// the journal of a save killed half-way, not the user's own, in a folder others may
// write, or writable by a group that holds other accounts. A folder the user's private
// group may write (as a umask of 002 makes every folder) is the user's alone: its
// journal is followed. Once a refused journal is the user's alone, the next start recovers it.
TEST(SaveTransactionTest, AJournalIsBelievedOnlyWhenNoOtherAccountCouldHaveWrittenIt)
{
    CTempDir dir;
    CLibraryRoot library(dir.File("library"));
    const int nAfter = OperationsUntilRenamed(dir, "/c.new");
    ASSERT_GT(nAfter, 0);
    const std::string strConfig = dir.File("config");
    const std::string strJournal = strConfig + "/" + SAVE_JOURNAL_NAME;
    const uid_t nMe = ::geteuid();
    using Accounts = std::vector<std::pair<uid_t, std::string>>;
    const Accounts own{{nMe, "me"}};
    gid_t nAsked = 0;
    auto group = [&](const char* pszName, Accounts accounts) {
        tarvic::SetGroupAccountsLookup([&nAsked, strName = std::string(pszName), accounts](gid_t nGroup) {
            nAsked = nGroup;
            return tarvic::ST_GROUP_ACCOUNTS{strName, accounts};
        });
    };
    auto chmodBits = [](const std::string& strPath, mode_t nSet, mode_t nClear) {
        struct stat st {};
        ::stat(strPath.c_str(), &st);
        ::chmod(strPath.c_str(), ((st.st_mode & 07777) | nSet) & ~nClear);
    };
    using EN = tarvic::EN_JOURNAL_WRITERS;
    struct ST_CASE {
        const char* pszWhat;
        std::function<void()> make;
        EN enWho;
        std::string strPath;              // what the others could write
        std::vector<std::string> others;  // SharedGroup: who
        std::function<void()> undo;       // makes it the user's alone
    };
    std::vector<ST_CASE> cases = {
        {"the folder 0775, the user's private group", [&] { ::chmod(strConfig.c_str(), 0775); group("me", own); },
         EN::Own, {}, {}, {}},
        {"the folder 0775, a group root and the user are in", [&] { ::chmod(strConfig.c_str(), 0775); group("wheel", {{0, "root"}, {nMe, "me"}}); },
         EN::Own, {}, {}, {}},
        {"the folder 0775, a group that lists another member", [&] { ::chmod(strConfig.c_str(), 0775); group("plc", {{nMe, "me"}, {nMe + 1, "alice"}}); },
         EN::SharedGroup, strConfig, {"alice"}, [&] { group("me", own); }},
        {"the folder 0775, another account's primary group", [&] { ::chmod(strConfig.c_str(), 0775); group("users", {{nMe + 2, "bob"}}); },
         EN::SharedGroup, strConfig, {"bob"}, [&] { chmodBits(strConfig, 0, S_IWGRP); }},
        {"the folder 0775, a group listing a name no account has", [&] { ::chmod(strConfig.c_str(), 0775); group("old", {{static_cast<uid_t>(-1), "gone"}}); },
         EN::SharedGroup, strConfig, {"gone"}, [&] { chmodBits(strConfig, 0, S_IWGRP); }},
        {"the journal writable by a shared group", [&] { ::chmod(strJournal.c_str(), 0620); group("plc", {{nMe + 1, "alice"}}); },
         EN::SharedGroup, strJournal, {"alice"}, [&] { group("me", own); }},
        {"the folder writable by others", [&] { chmodBits(strConfig, S_IWOTH, 0); group("me", own); },
         EN::Everyone, strConfig, {}, [&] { chmodBits(strConfig, 0, S_IWOTH); }},
        {"the folder writable by all, sticky", [&] { ::chmod(strConfig.c_str(), 01777); group("me", own); },
         EN::Everyone, strConfig, {}, [&] { ::chmod(strConfig.c_str(), 0775); }},
        // Its owner another user than the one running: the effective user is named another.
        {"another user's journal", [&] { tarvic::SetJournalOwner(nMe + 1); },
         EN::OtherOwner, strJournal, {}, [&] { tarvic::SetJournalOwner(static_cast<uid_t>(-1)); }},
    };
    // Only root can give the folder to another user.
    if (nMe == 0)
        cases.push_back({"the folder another user's", [&] { ASSERT_EQ(::chown(strConfig.c_str(), 65534, static_cast<gid_t>(-1)), 0); },
                         EN::FolderOwner, strConfig, {}, [&] { ASSERT_EQ(::chown(strConfig.c_str(), 0, static_cast<gid_t>(-1)), 0); }});
    const tarvic::GroupAccountsLookup fnBefore = tarvic::SetGroupAccountsLookup({});
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        Put(dir.Path(), OLD_SET);
        group("me", own);
        ASSERT_TRUE(KilledAt(nAfter + 1, [&] { SaveEverything(dir); }));
        ASSERT_TRUE(std::filesystem::exists(strJournal));
        nAsked = 0;
        c.make();
        const Snapshot before = Take(dir.Path());
        const tarvic::ST_JOURNAL_WRITERS writers = tarvic::JournalWriters(strJournal);
        EXPECT_EQ(writers.enWho, c.enWho);
        EXPECT_EQ(writers.strPath, c.strPath);
        EXPECT_EQ(writers.others, c.others);
        if (c.enWho == EN::SharedGroup) {
            struct stat st {};
            ::stat(c.strPath.c_str(), &st);
            EXPECT_EQ(nAsked, st.st_gid) << "the group asked about is the one that can write";
        }
        if (c.enWho == EN::OtherOwner || c.enWho == EN::FolderOwner)
            EXPECT_FALSE(writers.strOwner.empty());
        EXPECT_EQ(tarvic::OthersCouldWriteJournal(strJournal), c.enWho != EN::Own);
        if (c.enWho != EN::Own) {
            const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(strConfig);
            EXPECT_TRUE(recovery.bRefused);
            EXPECT_TRUE(recovery.bOthersCouldWrite);
            EXPECT_EQ(recovery.strJournal, strJournal);
            EXPECT_EQ(Take(dir.Path()), before);
            {
                CSaveTransaction save(strConfig);
                EXPECT_FALSE(save.CanBegin());
                EXPECT_EQ(save.GetRefusedJournal(), strJournal);
            }
            EXPECT_EQ(Take(dir.Path()), before);
            c.undo();
        }
        const tarvic::ST_SAVE_RECOVERY own = tarvic::RecoverUnfinishedSave(strConfig);
        EXPECT_FALSE(own.bRefused);
        EXPECT_TRUE(own.bComplete);
        EXPECT_EQ(Take(dir.Path()), OLD_SET);
    }
    tarvic::SetGroupAccountsLookup(fnBefore);
}

// The journal of a save killed after it replaced the library's catalogue and made a
// new file: in a copy of the configuration it is refused whole (the copy and the
// library stay as they are, the journal stays for the user); renamed, the
// configuration itself still recovers from it.
TEST(SaveTransactionTest, AJournalActsOnlyInTheFolderItWasWrittenIn)
{
    CTempDir dir;
    CLibraryRoot library(dir.File("library"));
    const int nAfter = OperationsUntilRenamed(dir, "/c.new");
    ASSERT_GT(nAfter, 0);
    Put(dir.Path(), OLD_SET);
    ASSERT_TRUE(KilledAt(nAfter + 1, [&] { SaveEverything(dir); }));
    ASSERT_TRUE(std::filesystem::exists(dir.File(std::string("config/") + SAVE_JOURNAL_NAME)));
    CopyWhole(dir.File("config"), dir.File("copy"));
    const Snapshot before = Take(dir.Path());
    ASSERT_EQ(before.at("library/catalogue.xml"), "new catalogue");
    ASSERT_EQ(before.at("copy/c.new"), "new c");
    const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(dir.File("copy"));
    EXPECT_TRUE(recovery.bRefused);
    EXPECT_EQ(recovery.strJournal, dir.File(std::string("copy/") + SAVE_JOURNAL_NAME));
    EXPECT_EQ(Take(dir.Path()), before);

    std::filesystem::rename(dir.File("config"), dir.File("renamed"));
    const tarvic::ST_SAVE_RECOVERY own = tarvic::RecoverUnfinishedSave(dir.File("renamed"));
    EXPECT_FALSE(own.bRefused);
    EXPECT_TRUE(own.bComplete);
    std::filesystem::rename(dir.File("renamed"), dir.File("config"));
    Snapshot expected = OLD_SET;
    for (const auto& [strName, strData] : before)
        if (strName.rfind("copy/", 0) == 0)
            expected[strName] = strData;
    EXPECT_EQ(Take(dir.Path()), expected);
}

// Configuration A's save is killed once the library's catalogue was replaced: a
// start on configuration B (the library's recovery and clean-up among it)
// leaves the library's old copy that A's journal puts back.
TEST(SaveTransactionTest, AnotherConfigurationsStartLeavesTheOldCopiesAJournalNeeds)
{
    CTempDir dir;
    CLibraryRoot library(dir.File("library"));
    const int nAfter = OperationsUntilRenamed(dir, "library/catalogue.xml");
    ASSERT_GT(nAfter, 0);
    Put(dir.Path(), OLD_SET);
    ASSERT_TRUE(KilledAt(nAfter + 1, [&] { SaveEverything(dir); }));
    std::filesystem::create_directory(dir.File("other"));
    const std::string strStale = dir.File(std::string("library/stale.xml") + TEMP_FILE_MARK + "Ab12Cd");
    CTempDir::WriteText(strStale, "half");
    EXPECT_FALSE(tarvic::RecoverUnfinishedSave(dir.File("other")).bFound);
    EXPECT_FALSE(tarvic::RecoverUnfinishedSave(dir.File("library")).bFound);
    tarvic::RemoveStaleTempFiles(dir.File("library"));
    EXPECT_FALSE(std::filesystem::exists(strStale)) << "a temporary of no save's is still removed";
    const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(dir.File("config"));
    EXPECT_TRUE(recovery.bComplete);
    EXPECT_EQ(Take(dir.Path()), [] {
        Snapshot expected = OLD_SET;
        expected["other/"] = "";
        return expected;
    }());
}

namespace {

// The journal as a program that wrote version 3 wrote it: no size nor time of the new files.
void MakeVersion3(const std::string& strJournal)
{
    const std::string strData = CTempDir::ReadText(strJournal);
    std::string strOut;
    size_t nPos = 0;
    while (nPos < strData.size()) {
        size_t nEnd = strData.find('\n', nPos);
        nEnd = nEnd == std::string::npos ? strData.size() : nEnd;
        std::string strLine = strData.substr(nPos, nEnd - nPos);
        if (strLine == "tarvic save journal 4") {
            strLine = "tarvic save journal 3";
        } else if (!strLine.empty() && (strLine[0] == 'F' || strLine[0] == 'D' || strLine[0] == 'T')) {
            // Fields " <length>:<bytes>": the first six stay.
            size_t nAt = 1;
            for (int nField = 0; nField < 6; ++nField) {
                const size_t nColon = strLine.find(':', nAt);
                nAt = nColon + 1 + std::stoul(strLine.substr(nAt + 1, nColon - nAt - 1));
            }
            strLine.resize(nAt);
        }
        strOut += strLine + (nEnd < strData.size() ? "\n" : "");
        nPos = nEnd + 1;
    }
    CTempDir::WriteText(strJournal, strOut);
}

} // namespace

// Configuration A's save is killed once it replaced the library's catalogue; before A is opened
// again, configuration B's save writes the catalogue (a device added to the library). A's recovery
// puts A's files back but leaves the catalogue B wrote and names it; a catalogue still the one A's
// save wrote, or the old one still, is put back. The catalogue rewritten in its own file (same
// identity, other size and time) is changed too. A journal of version 3 is still followed.
TEST(SaveTransactionTest, ARecoveryPutsALibraryFileBackOnlyWhileItIsTheOneTheCutSaveWrote)
{
    CTempDir dir;
    CLibraryRoot library(dir.File("library"));
    const int nAfter = OperationsUntilRenamed(dir, "/c.new");
    ASSERT_GT(nAfter, 0);
    const std::string strCatalogue = dir.File("library/catalogue.xml");
    const std::string strJournal = dir.File(std::string("config/") + SAVE_JOURNAL_NAME);
    auto otherSave = [&] {
        std::filesystem::create_directories(dir.File("other"));
        CSaveTransaction other(dir.File("other"));
        WriteAtomic(strCatalogue, "catalogue with a device added");
        ASSERT_TRUE(other.Commit());
    };
    auto inPlace = [&] {
        const int fd = ::open(strCatalogue.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, "edited by hand", 14), 14);
        ::close(fd);
    };
    struct ST_CASE {
        const char* pszWhat;
        std::function<void()> after; // between the kill and the next start of A
        bool bVersion3;
        const char* pszCatalogue;    // what the library holds after A's recovery
    } const cases[] = {
        {"nothing else ran", [] {}, false, "old catalogue"},
        {"B's save wrote the catalogue", otherSave, false, "catalogue with a device added"},
        {"the catalogue rewritten in its own file", inPlace, false, "edited by hand"},
        {"a journal of version 3, nothing else ran", [] {}, true, "old catalogue"},
        {"a journal of version 3, B's save wrote the catalogue", otherSave, true, "catalogue with a device added"},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        std::filesystem::remove_all(dir.File("other"));
        Put(dir.Path(), OLD_SET);
        ASSERT_TRUE(KilledAt(nAfter + 1, [&] { SaveEverything(dir); }));
        ASSERT_EQ(CTempDir::ReadText(strCatalogue), "new catalogue");
        if (c.bVersion3)
            MakeVersion3(strJournal);
        c.after();
        const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(dir.File("config"));
        EXPECT_TRUE(recovery.bComplete);
        EXPECT_FALSE(recovery.bRefused);
        const bool bLeft = std::string(c.pszCatalogue) != "old catalogue";
        EXPECT_EQ(recovery.leftChanged, bLeft ? std::vector<std::string>{strCatalogue} : std::vector<std::string>{});
        Snapshot expected = OLD_SET;
        expected["library/catalogue.xml"] = c.pszCatalogue;
        if (std::filesystem::exists(dir.File("other")))
            expected["other/"] = "";
        EXPECT_EQ(Take(dir.Path()), expected) << "A's files old, the catalogue as B left it, no old copy left";
    }

    // The catalogue replaced twice by one save: the journal follows it to its last contents.
    Put(dir.Path(), OLD_SET);
    ASSERT_TRUE(KilledAt(1000000, [&] {
        CSaveTransaction save(dir.File("config"));
        WriteAtomic(dir.File("config/a.bin"), "new a");
        WriteAtomic(strCatalogue, "new catalogue");
        WriteAtomic(strCatalogue, "newer catalogue");
        ::raise(SIGKILL);
    }));
    const tarvic::ST_SAVE_RECOVERY twice = tarvic::RecoverUnfinishedSave(dir.File("config"));
    EXPECT_TRUE(twice.bComplete);
    EXPECT_TRUE(twice.leftChanged.empty());
    EXPECT_EQ(Take(dir.Path()), OLD_SET);
}

// A link under the journal's name is no record of a save: the link goes, what
// it points at stays; a folder under a temporary's name that holds something is
// named, an empty one goes.
TEST(SaveTransactionTest, WhatOnlyLooksLikeOursIsRemovedOrNamed)
{
    CTempDir dir;
    Put(dir.Path(), OLD_SET);
    std::filesystem::create_directory(dir.File("outside"));
    CTempDir::WriteText(dir.File("outside/victim"), "not ours");
    std::filesystem::create_symlink(dir.File("outside/victim"), dir.File(std::string("config/") + SAVE_JOURNAL_NAME));
    const std::string strTaken = dir.File(std::string("config/CNFMAST.001") + TEMP_FILE_MARK);
    std::filesystem::create_directory(strTaken);
    CTempDir::WriteText(strTaken + "/kept", "kept");
    std::filesystem::create_directory(dir.File(std::string("config/empty") + TEMP_FILE_MARK));
    const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(dir.File("config"));
    EXPECT_TRUE(recovery.bFound);
    EXPECT_TRUE(recovery.bRemovedOther);
    EXPECT_TRUE(recovery.bComplete);
    EXPECT_FALSE(recovery.bRefused);
    EXPECT_EQ(recovery.foreignTemps, std::vector<std::string>{strTaken});
    Snapshot expected = OLD_SET;
    expected["outside/"] = "";
    expected["outside/victim"] = "not ours";
    expected["config/CNFMAST.001" + std::string(TEMP_FILE_MARK) + "/"] = "";
    expected["config/CNFMAST.001" + std::string(TEMP_FILE_MARK) + "/kept"] = "kept";
    EXPECT_EQ(Take(dir.Path()), expected);
}

namespace {

// What a save's file operations rely on, checked in the order they ran: the
// new contents and every old copy made by copying are synced before a journal
// line or a rename relies on them, the journal before each rename, the folders
// after their renames and before the commit mark, and a mark that failed is cut
// off durably before any old file goes back.
class CDurability
{
public:
    CDurability(std::vector<std::string> folders, int nFailMarkSync) : m_folders(std::move(folders)), m_nFailMarkSync(nFailMarkSync)
    {
        tarvic::SetFileFaultHook([this](tarvic::EN_FILE_OP enOp, const std::string& strPath) { return Step(enOp, strPath); });
    }
    ~CDurability() { tarvic::SetFileFaultHook({}); }
    const std::vector<std::string>& Faults() const { return m_faults; }
    int Copies() const { return static_cast<int>(m_copies.size()); }

private:
    static bool IsJournal(const std::string& strPath) { return strPath.ends_with(std::string("/") + SAVE_JOURNAL_NAME); }
    static std::string Folder(const std::string& strPath) { return std::filesystem::path(strPath).parent_path().string(); }
    void Fault(const std::string& strText) { m_faults.push_back(std::to_string(m_nStep) + ": " + strText); }

    // The old copies there now: made by copying unless they share the target's file.
    void CheckOldCopies()
    {
        for (const std::string& strFolder : m_folders) {
            for (const auto& entry : std::filesystem::directory_iterator(strFolder)) {
                const std::string strCopy = entry.path().string();
                const size_t nMark = strCopy.find(std::string(TEMP_FILE_MARK) + "-old-");
                if (nMark == std::string::npos || entry.is_directory())
                    continue;
                // Each when the journal first names it: its target is replaced soon after.
                if (!m_seen.insert(strCopy).second)
                    continue;
                const std::string strTarget = strCopy.substr(0, nMark);
                struct stat stCopy {}, stTarget {};
                if (::lstat(strCopy.c_str(), &stCopy) != 0 || ::lstat(strTarget.c_str(), &stTarget) != 0 ||
                    stCopy.st_ino == stTarget.st_ino)
                    continue;
                m_copies.insert(strCopy);
                if (!m_synced.count(strCopy) || m_dirty.count(strCopy))
                    Fault("the journal names " + strCopy + ", not synced");
                if (!m_folderSynced.count(strCopy))
                    Fault("the journal names " + strCopy + ", its folder not synced since it was made");
                if ((stCopy.st_mode & 07777) != (stTarget.st_mode & 07777))
                    Fault(strCopy + " has not the mode of " + strTarget);
            }
        }
    }

    int Step(tarvic::EN_FILE_OP enOp, const std::string& strPath)
    {
        ++m_nStep;
        using tarvic::EN_FILE_OP;
        switch (enOp) {
        case EN_FILE_OP::Write:
            m_dirty.insert(strPath);
            if (strPath.find(std::string(TEMP_FILE_MARK) + "-old-") != std::string::npos)
                m_folderSynced.erase(strPath);
            break;
        case EN_FILE_OP::Link:
            m_folderSynced.erase(strPath);
            break;
        case EN_FILE_OP::Sync: {
            // A temporary's sync makes its target's new contents durable.
            const size_t nMark = strPath.find(TEMP_FILE_MARK);
            const std::string strData = nMark != std::string::npos && strPath.find("-old-", nMark) == std::string::npos
                                            ? strPath.substr(0, nMark)
                                            : strPath;
            m_dirty.erase(strData);
            m_synced.insert(strPath);
            for (auto it = m_renamedInto.begin(); it != m_renamedInto.end();)
                it = *it == strPath ? m_renamedInto.erase(it) : std::next(it);
            for (const std::string& strCopy : m_copies)
                if (Folder(strCopy) == strPath)
                    m_folderSynced.insert(strCopy);
            if (std::filesystem::is_directory(strPath))
                for (const auto& entry : std::filesystem::directory_iterator(strPath))
                    m_folderSynced.insert(entry.path().string());
            if (IsJournal(strPath)) {
                if (m_bCommitting && !m_renamedInto.empty())
                    Fault("the commit mark before the folder " + *m_renamedInto.begin() + " was synced");
                if (m_bCommitting && ++m_nMarkSyncs == m_nFailMarkSync)
                    return EIO;
                CheckOldCopies();
            }
            break;
        }
        case EN_FILE_OP::Rename:
            if (m_dirty.count(strPath))
                Fault("renamed over " + strPath + " before its new contents were synced");
            for (const std::string& strDirty : m_dirty)
                if (IsJournal(strDirty))
                    Fault("renamed over " + strPath + " before the journal line was synced");
            m_renamedInto.insert(Folder(strPath));
            break;
        case EN_FILE_OP::Commit:
            m_bCommitting = true;
            break;
        case EN_FILE_OP::Restore:
            if (m_nFailMarkSync > 0 && m_nMarkSyncs <= m_nFailMarkSync)
                Fault("an old file put back before the failed mark was cut off durably");
            break;
        }
        if (enOp == EN_FILE_OP::Sync && IsJournal(strPath))
            m_dirty.erase(strPath);
        return 0;
    }

    std::vector<std::string> m_folders;
    int m_nFailMarkSync;
    int m_nStep = 0;
    int m_nMarkSyncs = 0;
    bool m_bCommitting = false;
    std::set<std::string> m_dirty, m_synced, m_folderSynced, m_copies, m_seen, m_renamedInto;
    std::vector<std::string> m_faults;
};

} // namespace

// The order of a save's writes, syncs and renames holds against a power loss
// (a kill keeps the page cache, so only the order shows a missing sync): with
// old copies kept by hard links, by copies where links fail (a FAT or exFAT
// folder), and with a commit mark whose sync fails.
TEST(SaveTransactionTest, ASaveSyncsWhatEachStepReliesOn)
{
    CTempDir dir;
    CLibraryRoot library(dir.File("library"));
    struct ST_CASE {
        const char* pszWhat;
        bool bLinksFail;
        int nFailMarkSync; // 0: the mark is synced
    } const cases[] = {
        {"old copies by links", false, 0},
        {"old copies by copying", true, 0},
        {"the mark's sync fails", true, 1},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        Put(dir.Path(), OLD_SET);
        ::chmod(dir.File("config/a.bin").c_str(), 0640);
        bool bSaved = false;
        int nCopies = 0;
        {
            CDurability durability({dir.File("config"), dir.File("library")}, c.nFailMarkSync);
            auto previous = tarvic::SetFileFaultHook({});
            tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
                return c.bLinksFail && enOp == tarvic::EN_FILE_OP::Link ? EPERM : previous(enOp, strPath);
            });
            bSaved = SaveEverything(dir);
            EXPECT_EQ(durability.Faults(), std::vector<std::string>{});
            nCopies = durability.Copies();
        }
        EXPECT_EQ(nCopies, c.bLinksFail ? 4 : 0);
        EXPECT_EQ(bSaved, c.nFailMarkSync == 0);
        EXPECT_EQ(Take(dir.Path()), bSaved ? NEW_SET : OLD_SET);
        // An old file put back from its copy keeps its mode.
        EXPECT_EQ(ModeOf(dir.File("config/a.bin")), bSaved ? 0640u : 0640u);
    }
}
