// The installed program as a person starts it without a display.
#include "AppFixture.h"

#include <fstream>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

std::string LastLine(const std::string& strText)
{
    std::string s = strText;
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    size_t n = s.rfind('\n');
    return n == std::string::npos ? s : s.substr(n + 1);
}

// Width and height from the PNG header; false when the file is no PNG.
bool PngSize(const std::string& strPath, unsigned& nWidth, unsigned& nHeight)
{
    std::string s = CTempDir::ReadText(strPath);
    static const unsigned char kSignature[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
    if (s.size() < 24 || s.compare(0, 8, reinterpret_cast<const char*>(kSignature), 8) != 0 ||
        s.compare(12, 4, "IHDR") != 0)
        return false;
    auto be32 = [&](size_t i) {
        return (static_cast<unsigned>(static_cast<unsigned char>(s[i])) << 24) |
               (static_cast<unsigned>(static_cast<unsigned char>(s[i + 1])) << 16) |
               (static_cast<unsigned>(static_cast<unsigned char>(s[i + 2])) << 8) |
               static_cast<unsigned>(static_cast<unsigned char>(s[i + 3]));
    };
    nWidth = be32(16);
    nHeight = be32(20);
    return true;
}

}

class ProgramTest : public AppFixture
{
protected:
    ST_RUN_RESULT Run(const std::vector<std::string>& args)
    {
        std::vector<std::string> env = ChildEnvironment();
        env.push_back("TARVIC_SCREENSHOT=1");
        std::vector<std::string> argv {TARVIC_PROGRAM_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProgram(argv, env);
    }
};

TEST_F(ProgramTest, WithoutDisplaySavesTheMainWindowAndEndsNormally)
{
    InstallShippedCatalogue();
    std::string strFirst;
    for (int nRun = 0; nRun < 2; ++nRun) {
        SCOPED_TRACE(nRun);
        ST_RUN_RESULT r = Run({"/STEP_DEV"});
        ASSERT_EQ(r.nExit, 0) << r.strErr;
        EXPECT_EQ(r.strErr, "");
        std::string strPath = LastLine(r.strOut);
        ASSERT_EQ(strPath.rfind(m_pathState.string() + "/", 0), 0u) << strPath;
        unsigned nWidth = 0, nHeight = 0;
        ASSERT_TRUE(PngSize(strPath, nWidth, nHeight)) << strPath;
        EXPECT_GT(nWidth, 0u);
        EXPECT_GT(nHeight, 0u);
        if (nRun == 0) {
            strFirst = strPath;
            // For people to look at.
            std::filesystem::copy_file(strPath, std::filesystem::path(TARVIC_BINARY_DIR) / "app-main-window.png",
                                       std::filesystem::copy_options::overwrite_existing);
        } else {
            EXPECT_NE(strPath, strFirst);
            EXPECT_TRUE(std::filesystem::exists(strFirst));
        }
    }
    // The instance lock was given back at the normal exit: a third start runs too.
    EXPECT_EQ(Run({"/STEP_DEV"}).nExit, 0);
}

TEST_F(ProgramTest, EarlyEndsAreNonZeroAndBoxesGoToStandardError)
{
    ST_RUN_RESULT r = Run({});
    EXPECT_NE(r.nExit, 0);
    EXPECT_EQ(r.strOut, "");
    EXPECT_NE(r.strErr.find("This tool is not a stand alone tool."), std::string::npos) << r.strErr;

    CNamedMutex other(CConsoleApp::INSTANCE_MUTEX_NAME);
    ASSERT_EQ(other.Lock(0), WAIT_OBJECT_0);
    r = Run({"/step_dev"});
    EXPECT_NE(r.nExit, 0);
    EXPECT_NE(r.strErr.find("The previous instance of the Tarvic must be closed"), std::string::npos) << r.strErr;
    other.Unlock();
}

TEST_F(ProgramTest, SharedLockFolderOfAnotherKindFallsBackToAPrivateOne)
{
    // Without a runtime folder the locks go to /tmp/tarvic-<uid>. Each case runs in a
    // user and mount namespace of its own (uid 0 there) over a /tmp of its own, into
    // which every folder of the real /tmp is bound back (the build and the test's
    // folder may lie there), all but the two names the case makes; one that other work removes
    // meanwhile is left out. Not canonicalized: mount would resolve the old folder's path on the
    // new /tmp.
    struct Case {
        const char* pszName;
        const char* pszMake; // shell commands that make /tmp/tarvic-0 hostile
        const char* pszRuntime = nullptr; // a runtime folder given, not to be used either
    };
    const Case cases[] = {
        {"open to others", "mkdir /tmp/tarvic-0 && chmod 0777 /tmp/tarvic-0"},
        {"a link to elsewhere", "mkdir -m 0700 /tmp/elsewhere && ln -s /tmp/elsewhere /tmp/tarvic-0"},
        {"a plain file", ": > /tmp/tarvic-0"},
        {"and a runtime folder open to others",
         "mkdir -m 0777 /tmp/run && chmod 0777 /tmp/run && mkdir /tmp/tarvic-0 && chmod 0777 /tmp/tarvic-0", "/tmp/run"},
    };
    const std::string strScript =
        "exec 3</tmp && mount -t tmpfs tmpfs /tmp && "
        "for e in /proc/self/fd/3/* /proc/self/fd/3/.[!.]*; do n=${e##*/}; "
        "case $n in tarvic-0|elsewhere) continue;; esac; "
        "if [ -d \"$e\" ] && [ ! -L \"$e\" ]; then mkdir \"/tmp/$n\" && mount --no-canonicalize --rbind \"$e\" \"/tmp/$n\" "
        "|| [ ! -e \"$e\" ] || exit 1; fi; "
        "done; exec 3<&- && eval \"$MAKE\" && exec \"$@\"";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::filesystem::remove_all(m_pathState / "locks");
        std::vector<std::string> env = ChildEnvironment();
        std::erase_if(env, [](const std::string& s) { return s.rfind("XDG_RUNTIME_DIR=", 0) == 0; });
        env.push_back("TARVIC_SCREENSHOT=1");
        env.push_back(std::string("MAKE=") + c.pszMake);
        if (c.pszRuntime)
            env.push_back(std::string("XDG_RUNTIME_DIR=") + c.pszRuntime);
        ST_RUN_RESULT r = RunProgram({"/usr/bin/unshare", "-rm", "/bin/sh", "-c", strScript, "sh", TARVIC_PROGRAM_PATH,
                                      "/STEP_DEV"},
                                     env);
        ASSERT_EQ(r.nExit, 0) << r.strErr;
        EXPECT_EQ(r.strErr.find("The previous instance"), std::string::npos) << r.strErr;
        // The refused folder is named, and the user's own one that serves instead.
        EXPECT_NE(r.strErr.find("the lock folder /tmp/tarvic-0 is refused"), std::string::npos) << r.strErr;
        EXPECT_NE(r.strErr.find("lock files are made in " + (m_pathState / "locks").string()), std::string::npos)
            << r.strErr;
        if (c.pszRuntime)
            EXPECT_NE(r.strErr.find(std::string("the runtime folder ") + c.pszRuntime + " is refused"),
                      std::string::npos)
                << r.strErr;
    }
}

// Entries planted under the lock files' names, and folders no start can use: each
// start says what is wrong; none says an instance runs when none does.
TEST_F(ProgramTest, LockFilesOfAnotherKindAndUnusableFoldersAreNamed)
{
    InstallShippedCatalogue();
    ASSERT_EQ(Run({"/STEP_DEV"}).nExit, 0); // makes "config01"
    const std::filesystem::path config = m_pathConfigRoot / "config01";
    ASSERT_TRUE(std::filesystem::is_directory(config));
    const std::filesystem::path instanceLock =
        m_pathRuntime / (CNamedMutex::SafeName(CConsoleApp::INSTANCE_MUTEX_NAME) + ".lock");
    const std::filesystem::path configLock = m_pathConfigRoot / ".config01.lock";
    const std::filesystem::path victim = m_pathRoot / "victim";
    struct Case {
        const char* pszName;
        std::function<void()> make;
        int nExit;              // 0: the program runs
        std::string strErr;     // what standard error must hold
    };
    auto link = [&](const std::filesystem::path& path) {
        std::filesystem::remove_all(path);
        std::filesystem::create_symlink(victim, path);
    };
    auto fifo = [&](const std::filesystem::path& path) {
        std::filesystem::remove_all(path);
        ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    };
    auto folder = [&](const std::filesystem::path& path) {
        std::filesystem::remove_all(path);
        std::filesystem::create_directory(path);
    };
    const std::string strFallBack = "lock files are made in " + (m_pathState / "locks").string();
    const Case cases[] = {
        {"instance lock a link", [&] { link(instanceLock); }, 0, strFallBack},
        {"instance lock a FIFO", [&] { fifo(instanceLock); }, 0, strFallBack},
        {"instance lock a folder", [&] { folder(instanceLock); }, 0, strFallBack},
        {"configuration lock a link", [&] { link(configLock); }, 0, ""},
        {"configuration lock a FIFO", [&] { fifo(configLock); }, 0, ""},
        {"configuration lock a folder", [&] { folder(configLock); }, 1,
         ".config01.lock of the configuration is a folder, not a file"},
        {"read-only configuration folder",
         [&] { std::filesystem::permissions(config, std::filesystem::perms::owner_write, std::filesystem::perm_options::remove); },
         1, "config01 can not be written."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        CTempDir::WriteText(victim, "not ours");
        c.make();
        ST_RUN_RESULT r = Run({"/STEP_DEV"});
        EXPECT_EQ(r.nExit != 0, c.nExit != 0) << r.strErr;
        EXPECT_EQ(r.strErr.find("The previous instance"), std::string::npos) << r.strErr;
        EXPECT_NE(r.strErr.find(c.strErr), std::string::npos) << r.strErr;
        EXPECT_EQ(CTempDir::ReadText(victim), "not ours");
        // Put right for the next case.
        std::filesystem::permissions(config, std::filesystem::perms::owner_all);
        std::filesystem::remove_all(instanceLock);
        std::filesystem::remove_all(configLock);
        std::filesystem::remove_all(m_pathState / "locks");
    }
}

TEST_F(ProgramTest, EdsToolEndsOnFilesThatNeverEndAndWritesNothingWhereItStarts)
{
    // Started in an empty folder, which must stay empty.
    const std::filesystem::path start = m_pathRoot / "start";
    const std::filesystem::path files = m_pathRoot / "files";
    std::filesystem::create_directories(start);
    std::filesystem::create_directories(files);
    ASSERT_EQ(::mkfifo((files / "fifo.eds").c_str(), 0600), 0);
    std::filesystem::create_directory(files / "folder.eds");
    // Sparse: refused from its size before a byte is read.
    WriteFile(files / "big.eds", "");
    std::filesystem::resize_file(files / "big.eds", std::uintmax_t{6} << 30);
    // Library folders whose catalogue is no file to read whole.
    const std::filesystem::path fifoLibrary = m_pathRoot / "fifo-library", zeroLibrary = m_pathRoot / "zero-library",
                                bigLibrary = m_pathRoot / "big-library";
    for (const auto& folder : {fifoLibrary, zeroLibrary, bigLibrary})
        std::filesystem::create_directories(folder);
    ASSERT_EQ(::mkfifo((fifoLibrary / "edslist.xml").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", zeroLibrary / "edslist.xml");
    WriteFile(bigLibrary / "edslist.xml", "<List_EDS>");
    std::filesystem::resize_file(bigLibrary / "edslist.xml", std::uintmax_t{6} << 30);
    const std::string strLib = std::string(TARVIC_SOURCE_DIR) + "/data/xml/lib_tcp.xml";
    const std::string strNotRegular = "cannot be read (The file is not a regular file)";
    struct Case {
        const char* pszName;
        std::vector<std::string> args;
        int nExit;
        std::string strSaid; // on either output
    };
    const Case cases[] = {
        {"/dev/zero", {"--lib", strLib, "/dev/zero"}, 1, "not a regular file"},
        {"FIFO", {"--lib", strLib, (files / "fifo.eds").string()}, 1, "not a regular file"},
        {"folder", {"--lib", strLib, (files / "folder.eds").string()}, 1, "not a regular file"},
        {"sparse 6 GB file", {"--lib", strLib, (files / "big.eds").string()}, 1, "is larger than 64 MB"},
        {"FIFO to import", {"--lib", strLib, "--import", (m_pathRoot / "library").string(),
                            (files / "fifo.eds").string()}, 1, "not a regular file"},
        // The library file that cannot be loaded: its failure goes to the trace folder.
        {"missing library file", {"--lib", (m_pathRoot / "none.xml").string(), "/dev/zero"}, 2, "no device library"},
        {"catalogue a FIFO", {"--lib", strLib, "--list", fifoLibrary.string()}, 0, strNotRegular},
        {"catalogue a link to /dev/zero", {"--lib", strLib, "--list", zeroLibrary.string()}, 0, strNotRegular},
        {"sparse 6 GB catalogue", {"--lib", strLib, "--list", bigLibrary.string()}, 0,
         "cannot be read (The file is larger than 64 MB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pszName);
        std::vector<std::string> args {TARVIC_EDS_TOOL_PATH};
        args.insert(args.end(), c.args.begin(), c.args.end());
        ST_RUN_RESULT r = RunProgram(args, ChildEnvironment(), start.string());
        EXPECT_EQ(r.nExit, c.nExit) << r.strOut << r.strErr;
        EXPECT_NE((r.strOut + r.strErr).find(c.strSaid), std::string::npos) << r.strOut << r.strErr;
        EXPECT_TRUE(std::filesystem::is_empty(start));
    }
    // None of them held the gigabytes in memory.
    struct rusage usage {};
    ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
    EXPECT_LT(usage.ru_maxrss, 2L << 20) << "kB";
}
