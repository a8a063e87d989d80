// The command-line driver over the shared library, end to end.
#include "SettingsFixture.h"

#include "platform/ProfileFile.h"
#include "platform/SaveTransaction.h"

#include <algorithm>
#include <array>
#include <map>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class SelvaneCtlTest : public SettingsFixture
{
protected:
    // Runs the driver with the arguments (each quoted) and returns its exit code and output.
    int Run(const std::vector<std::string>& args, std::string* out = nullptr)
    {
        std::vector<std::string> command = {SELVANECTL_PATH};
        command.insert(command.end(), args.begin(), args.end());
        return RunCommand(command, out);
    }
    // Runs the driver with a file system of 64 KiB of its own mounted on disk (in a user and mount
    // namespace of this run alone), full but for nLeft bytes. The output ends with what the disk then
    // holds: "on the disk: NAMES".
    int RunOnFullDisk(const fs::path& disk, size_t nLeft, const std::vector<std::string>& args,
                      std::string* out = nullptr)
    {
        const std::string strScript = "mount -t tmpfs -o size=64k tmpfs \"$0\" || exit 99; "
                                      "head -c \"$1\" /dev/zero > \"$0/filler\"; shift; \"$@\"; rc=$?; "
                                      "echo on the disk: $(ls -A \"$0\"); exit $rc";
        std::vector<std::string> command = {"/usr/bin/unshare", "-rm", "/bin/sh", "-c", strScript, disk.string(),
                                            std::to_string(65536 - nLeft), SELVANECTL_PATH};
        command.insert(command.end(), args.begin(), args.end());
        return RunCommand(command, out);
    }
    int RunCommand(const std::vector<std::string>& command, std::string* out)
    {
        std::string cmd;
        for (const auto& a : command)
            cmd += (cmd.empty() ? "'" : " '") + a + "'";
        cmd += " 2>&1";
        FILE* p = ::popen(cmd.c_str(), "r");
        if (!p)
            return -1;
        std::string text;
        std::array<char, 512> buf {};
        while (size_t n = std::fread(buf.data(), 1, buf.size(), p))
            text.append(buf.data(), n);
        int status = ::pclose(p);
        if (out)
            *out = text;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The test build's file layer counts the driver's file operations (write, sync, rename) into
    // TARVIC_TEST_FILE_LOG; the number of them a run of the arguments makes.
    int CountFileOperations(const std::vector<std::string>& args)
    {
        const fs::path log = m_pathDir / "operations.log";
        fs::remove(log);
        ::setenv("TARVIC_TEST_FILE_LOG", log.c_str(), 1);
        std::string out;
        const int rc = Run(args, &out);
        ::unsetenv("TARVIC_TEST_FILE_LOG");
        EXPECT_EQ(rc, 0) << out;
        int n = 0;
        std::string text = fs::exists(log) ? ReadFile(log) : std::string();
        for (char c : text)
            n += c == '\n';
        return n;
    }
    // Runs the arguments killed by SIGKILL at their file operation nAt (TARVIC_TEST_KILL_AT); true when killed.
    bool RunKilledAt(int nAt, const std::vector<std::string>& args)
    {
        ::setenv("TARVIC_TEST_KILL_AT", std::to_string(nAt).c_str(), 1);
        std::string out;
        const int rc = Run(args, &out);
        ::unsetenv("TARVIC_TEST_KILL_AT");
        // The shell between us and the driver tells a kill as 128 + the signal.
        return rc == 128 + SIGKILL;
    }
    std::set<std::string> Names(const fs::path& folder)
    {
        std::set<std::string> names;
        std::error_code ec;
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
            names.insert(it->path().filename().string());
        return names;
    }
    // A configuration with its description and two files of its own (written here: the kill loops start
    // from it again and again).
    void MakeSource(const std::string& strName)
    {
        fs::create_directories(m_pathRoot / strName);
        WriteFile(m_pathRoot / strName / "DescCnf.ini",
                  "[desccnf]\r\nCreate=01.02.2020\r\nModif=03.04.2021\r\nDescription=The source\r\n");
        WriteFile(m_pathRoot / strName / "CNFMAST.001", std::string(70000, 'm'));
        WriteFile(m_pathRoot / strName / "EipIOBin.10", "image");
    }
    void SetActive(const std::string& strName)
    {
        WriteFile(m_pathRoot / "configpath.ini", "[SYSTEM]\r\nConfigPath=" + strName + "\r\n");
    }
    // Whether folder holds what MakeSource put in a configuration, byte for byte.
    bool HoldsTheSource(const fs::path& folder)
    {
        return Names(folder) == std::set<std::string>{"CNFMAST.001", "DescCnf.ini", "EipIOBin.10"} &&
               ReadFile(folder / "CNFMAST.001") == std::string(70000, 'm') &&
               ReadFile(folder / "EipIOBin.10") == "image" &&
               ReadFile(folder / "DescCnf.ini").find("Description=The source") != std::string::npos;
    }
};

TEST_F(SelvaneCtlTest, RegisterWritesTheInstallersValues)
{
    fs::remove(m_pathDir / "registry.ini");
    fs::path stored = m_pathDir / "data";
    std::string out;
    ASSERT_EQ(Run({"register", "--prefix", "/opt/tarvic", "--version", "1.0", "--major", "1", "--minor", "2",
                   "--revision", "3", "--stored-data", stored.string()}, &out), 0) << out;
    EXPECT_TRUE(fs::is_directory(stored / "Config"));
    const struct { const char* id; const char* value; } cases[] = {
        {"2", "/opt/tarvic/share/tarvic"}, {"3", "/opt/tarvic/share/tarvic/help/"}, {"6", "ENG"},
        {"7", "0"}, {"8", "1"}, {"9", "2"}, {"10", "3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({"get", c.id}, &out), 0);
        EXPECT_EQ(out, std::string(c.value) + "\n") << c.id;
    }
    EXPECT_EQ(Run({"get", "5"}, &out), 0);
    EXPECT_EQ(out, stored.string() + "\n");
    // A second install keeps the user's language and data folder.
    SetSystem("sLanguage", "FRA");
    ASSERT_EQ(Run({"register", "--prefix", "/usr"}, &out), 0) << out;
    EXPECT_EQ(Run({"get", "6"}, &out), 0);
    EXPECT_EQ(out, "FRA\n");
    EXPECT_EQ(Run({"get", "5"}, &out), 0);
    EXPECT_EQ(out, stored.string() + "\n");
    EXPECT_EQ(Run({"get", "12"}, &out), 1);
    EXPECT_EQ(out, "selvanectl: L'ID 12 n'est pas supporté.\n");
}

// A text value of HKEY_LOCAL_MACHINE\<key>; empty when missing.
std::string RegText(const char* pszKey, const char* pszName)
{
    HKEY h = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, &h) != ERROR_SUCCESS)
        return {};
    char buf[256] = {};
    DWORD cb = sizeof buf - 1, type = 0;
    const LONG rc = RegQueryValueEx(h, pszName, nullptr, &type, reinterpret_cast<LPBYTE>(buf), &cb);
    RegCloseKey(h);
    return rc == ERROR_SUCCESS && type == REG_SZ ? std::string(buf) : std::string();
}

// The account comes from the installation data under <prefix>/share/tarvic.
TEST_F(SelvaneCtlTest, RegisterWritesTheDriversFtpAccountFromTheInstallationData)
{
    const char* const pszKey = "SOFTWARE\\Tarvic\\1.0\\Nethra";
    const fs::path prefix = m_pathDir / "prefix";
    fs::create_directories(prefix / "share" / "tarvic");
    const fs::path data = prefix / "share" / "tarvic" / "ftp-account.ini";
    std::string out;

    // The shipped file names both halves of the account.
    fs::copy_file(FTP_ACCOUNT_DATA, data);
    char shippedUser[64] = {}, shippedPassword[64] = {};
    GetPrivateProfileString("Nethra", "FtpUser", "", shippedUser, sizeof shippedUser, FTP_ACCOUNT_DATA);
    GetPrivateProfileString("Nethra", "FtpPassword", "", shippedPassword, sizeof shippedPassword, FTP_ACCOUNT_DATA);
    ASSERT_STRNE(shippedUser, "");
    ASSERT_STRNE(shippedPassword, "");
    fs::remove(m_pathDir / "registry.ini");
    // Whatever version is installed, the account goes where the driver reads it.
    ASSERT_EQ(Run({"register", "--prefix", prefix.string(), "--version", "2.0"}, &out), 0) << out;
    EXPECT_EQ(RegText(pszKey, "FtpUser"), shippedUser);
    EXPECT_EQ(RegText(pszKey, "FtpPassword"), shippedPassword);
    EXPECT_EQ(out.find(shippedPassword), std::string::npos) << out;

    const struct
    {
        const char* pszCase;
        const char* pszFile;     // null: no file
        const char* pszStoredUser; // already in the store (null: none)
        const char* pszStoredPassword;
        const char* pszUser;     // expected afterwards ("" none)
        const char* pszPassword;
        bool bWarns;
    } cases[] = {
        {"from the data", "[Nethra]\nFtpUser=site-user\nFtpPassword=site-pass\n", nullptr, nullptr, "site-user",
            "site-pass", false},
        {"a site's account survives", "[Nethra]\nFtpUser=new-user\nFtpPassword=new-pass\n", "own-user", "own-pass",
            "own-user", "own-pass", false},
        {"a missing half is filled in", "[Nethra]\nFtpUser=new-user\nFtpPassword=new-pass\n", nullptr, "own-pass",
            "new-user", "own-pass", false},
        {"no data file: nothing written", nullptr, nullptr, nullptr, "", "", true},
        {"a data file without the password", "[Nethra]\nFtpUser=only-user\n", nullptr, nullptr, "only-user", "", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        fs::remove(m_pathDir / "registry.ini");
        fs::remove(data);
        if (c.pszFile)
            WriteFile(data, c.pszFile);
        if (c.pszStoredUser)
            SetRegString(pszKey, "FtpUser", c.pszStoredUser);
        if (c.pszStoredPassword)
            SetRegString(pszKey, "FtpPassword", c.pszStoredPassword);
        ASSERT_EQ(Run({"register", "--prefix", prefix.string()}, &out), 0) << out;
        EXPECT_EQ(RegText(pszKey, "FtpUser"), c.pszUser);
        EXPECT_EQ(RegText(pszKey, "FtpPassword"), c.pszPassword);
        EXPECT_EQ(out.find("no FTP account in " + data.string()) != std::string::npos, c.bWarns) << out;
        EXPECT_EQ(out.find("-pass"), std::string::npos) << out;
    }
}

TEST_F(SelvaneCtlTest, RegisterWritesTheDriversWaitsWhenAbsent)
{
    const char* const pszKey = "SOFTWARE\\Tarvic\\1.0\\Nethra";
    auto number = [&](const char* pszName) {
        HKEY h = nullptr;
        DWORD dw = 0, cb = sizeof dw, type = 0;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, &h) != ERROR_SUCCESS)
            return DWORD{0};
        const LONG rc = RegQueryValueEx(h, pszName, nullptr, &type, reinterpret_cast<LPBYTE>(&dw), &cb);
        RegCloseKey(h);
        return rc == ERROR_SUCCESS && type == REG_DWORD ? dw : DWORD{0};
    };
    fs::remove(m_pathDir / "registry.ini");
    std::string out;
    ASSERT_EQ(Run({"register", "--prefix", "/usr"}, &out), 0) << out;
    EXPECT_EQ(number("Class3Rpi"), 30000000u);
    EXPECT_EQ(number("ForwardOpenTimeout"), 4960u);
    // A site's own value survives a new install.
    HKEY h = nullptr;
    ASSERT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_ALL_ACCESS, &h), ERROR_SUCCESS);
    const DWORD dwOwn = 250000;
    RegSetValueEx(h, "Class3Rpi", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwOwn), sizeof dwOwn);
    RegCloseKey(h);
    ASSERT_EQ(Run({"register", "--prefix", "/usr"}, &out), 0) << out;
    EXPECT_EQ(number("Class3Rpi"), 250000u);
}

TEST_F(SelvaneCtlTest, ManagesConfigurationsThroughTheLibrary)
{
    std::string out;
    ASSERT_EQ(Run({"create", "Conf1", "First"}), 0);
    ASSERT_EQ(Run({"create", "conf1"}, &out), 1); // exists, in any case
    ASSERT_EQ(Run({"create", "default"}, &out), 1);
    ASSERT_EQ(Run({"activate", "CONF1"}), 0);
    ASSERT_EQ(Run({"duplicate", "Conf1", "Conf2"}), 0);
    ASSERT_EQ(Run({"rename", "Conf1", "Main"}), 0); // the active one: stays active
    EXPECT_EQ(Run({"get", "4"}, &out), 0);
    EXPECT_EQ(out, (m_pathRoot / "Main").string() + "\n");
    ASSERT_EQ(Run({"stamp"}), 0);
    std::string backup = (m_pathDir / "main.apa").string();
    ASSERT_EQ(Run({"backup", "Main", backup}, &out), 0) << out;
    ASSERT_EQ(Run({"restore", backup, "Copy"}, &out), 0) << out;
    ASSERT_EQ(Run({"delete", "Main"}), 0);
    ASSERT_EQ(Run({"restore", backup}, &out), 0) << out; // under the name it carries
    ASSERT_TRUE(fs::is_directory(m_pathRoot / "Main"));
    ASSERT_EQ(Run({"activate", "Main"}), 0);
    EXPECT_EQ(Run({"describe", "copy"}, &out), 0);
    EXPECT_EQ(out, "First\n");
    ASSERT_EQ(Run({"delete", "Main"}), 0); // the first remaining one becomes active
    EXPECT_EQ(Run({"list"}, &out), 0);
    EXPECT_EQ(out.substr(0, 7), "* Conf2");
    EXPECT_NE(out.find("  Copy\t"), std::string::npos);
    EXPECT_EQ(Run({"restore", backup, "DEFAULT"}, &out), 1);
    EXPECT_NE(out.find("error 10026"), std::string::npos) << out;
    EXPECT_EQ(Run({"bogus"}), 2);
}

// A backup holds the configuration's own files: what a link in it points to is never stored.
TEST_F(SelvaneCtlTest, BackupLeavesLinksOut)
{
    ASSERT_EQ(Run({"create", "Linked"}), 0);
    const fs::path folder = m_pathRoot / "Linked";
    WriteFile((folder / "own.ini").string(), "ours");
    const fs::path secret = m_pathDir / "secret.txt";
    WriteFile(secret.string(), "someone else's");
    fs::create_symlink(secret, folder / "linked.ini");
    fs::create_symlink("/dev/zero", folder / "zero.ini");
    ASSERT_EQ(::mkfifo((folder / "fifo.ini").c_str(), 0600), 0);
    const std::string backup = (m_pathDir / "linked.apa").string();
    std::string out;
    ASSERT_EQ(Run({"backup", "Linked", backup}, &out), 0) << out;
    EXPECT_EQ(ReadFile(backup).find("someone else's"), std::string::npos);
    ASSERT_EQ(Run({"restore", backup, "Restored"}, &out), 0) << out;
    EXPECT_EQ(ReadFile((m_pathRoot / "Restored" / "own.ini").string()), "ours");
    for (const char* pszName : {"linked.ini", "zero.ini", "fifo.ini"})
        EXPECT_FALSE(fs::exists(fs::symlink_status(m_pathRoot / "Restored" / pszName))) << pszName;
}

// A duplicate, as a backup, takes the configuration's own files: a save's temporaries belong to
// the folder they were written in.
TEST_F(SelvaneCtlTest, DuplicateLeavesTemporariesOut)
{
    ASSERT_EQ(Run({"create", "Source"}), 0);
    const fs::path folder = m_pathRoot / "Source";
    WriteFile((folder / "CNFMAST.001").string(), "ours");
    for (const std::string& strName : {std::string("CNFMAST.001") + TEMP_FILE_MARK + "-old-1x2-0",
                                      std::string("EipIOBin.10") + TEMP_FILE_MARK + "Ab12Cd"})
        WriteFile((folder / strName).string(), "half written\n");
    std::string out;
    ASSERT_EQ(Run({"duplicate", "Source", "Twin"}, &out), 0) << out;
    EXPECT_EQ(Names(m_pathRoot / "Twin"), (std::set<std::string>{"CNFMAST.001", "DescCnf.ini"}));
    EXPECT_EQ(ReadFile((m_pathRoot / "Twin" / "CNFMAST.001").string()), "ours");
}

// A configuration whose last save was cut short (its journal is there) holds files half saved: a duplicate
// or a backup would keep them without the journal that puts them right. Both are refused, saying what to
// do first.
TEST_F(SelvaneCtlTest, DuplicateRefusesAConfigurationWhoseSaveWasCutShort)
{
    MakeSource("Source");
    const fs::path folder = m_pathRoot / "Source";
    // The journal, or a link under its name: either way the start has something to do first.
    for (bool bLink : {false, true}) {
        SCOPED_TRACE(bLink ? "a link" : "a journal");
        fs::remove(folder / SAVE_JOURNAL_NAME);
        if (bLink)
            fs::create_symlink("/dev/null", folder / SAVE_JOURNAL_NAME);
        else
            WriteFile(folder / SAVE_JOURNAL_NAME, "tarvic save journal 3\n");
        std::string out;
        EXPECT_EQ(Run({"duplicate", "Source", "Twin"}, &out), 1) << out;
        EXPECT_NE(out.find("The configuration in " + folder.string() + " was not copied: its last save was cut short"),
                  std::string::npos) << out;
        EXPECT_NE(out.find("Make it the active configuration and start Tarvic"), std::string::npos) << out;
        EXPECT_EQ(Names(m_pathRoot), (std::set<std::string>{"Source"}));
        const fs::path backup = m_pathDir / "source.apa";
        std::string backedUp;
        EXPECT_EQ(Run({"backup", "Source", backup.string()}, &backedUp), 1) << backedUp;
        // Said once, as the command's failure.
        const std::string strRefused = "The configuration in " + folder.string() + " was not copied: its last save was cut short";
        EXPECT_EQ(backedUp.find("selvanectl: backup failed (error "), 0u) << backedUp;
        EXPECT_NE(backedUp.find(strRefused), std::string::npos) << backedUp;
        EXPECT_EQ(backedUp.find(strRefused, backedUp.find(strRefused) + 1), std::string::npos) << backedUp;
        EXPECT_FALSE(fs::exists(backup));
    }
    // Once the start dealt with the save, the copy is made.
    fs::remove(folder / SAVE_JOURNAL_NAME);
    std::string out;
    ASSERT_EQ(Run({"duplicate", "Source", "Twin"}, &out), 0) << out;
    EXPECT_TRUE(HoldsTheSource(m_pathRoot / "Twin"));
}

// A backup onto a full disk says so, naming the backup file (never a file of the configuration it was
// reading), whether no byte fits or the first write stops part way, and leaves nothing on that disk.
TEST_F(SelvaneCtlTest, ABackupOntoAFullDiskNamesTheDiskAndTheBackupFile)
{
    MakeSource("Source");
    const fs::path disk = m_pathDir / "disk";
    fs::create_directory(disk);
    const std::string strBackup = (disk / "c1.bak").string();
    const struct
    {
        const char* pszLanguage;
        std::string strSaid;
    } languages[] = {
        {"ENG", "The backup could not be made: the disk is full (no space left to write " + strBackup +
                    "). Nothing was written: free some space on that disk, then make the backup again."},
        {"FRA", "La sauvegarde n'a pas pu être faite : le disque est plein (plus de place pour écrire " + strBackup +
                    "). Rien n'a été écrit : libérez de la place sur ce disque, puis refaites la sauvegarde."},
    };
    for (const auto& l : languages) {
        SetSystem("sLanguage", l.pszLanguage);
        for (size_t nLeft : {size_t(0), size_t(4096)}) {
            SCOPED_TRACE(std::string(l.pszLanguage) + ", bytes left: " + std::to_string(nLeft));
            std::string out;
            EXPECT_EQ(RunOnFullDisk(disk, nLeft, {"backup", "Source", strBackup}, &out), 1);
            EXPECT_EQ(out, "selvanectl: backup failed (error 10057): " + l.strSaid + "\non the disk: filler\n");
            const std::string strFolder = (m_pathRoot / "Source").string();
            EXPECT_EQ(RunOnFullDisk(disk, nLeft, {"backup-folder", "label", strBackup, strFolder}, &out), 1);
            EXPECT_EQ(out, "selvanectl: backup failed: " + l.strSaid + "\non the disk: filler\n");
        }
    }
}

// A restore onto a full disk says so, naming the file it was writing, and leaves the disk as it was: into
// an existing configuration (the first file of the backup is larger than the disk), and into a new one
// (its description, written first).
TEST_F(SelvaneCtlTest, ARestoreOntoAFullDiskNamesTheDiskAndTheFileItWrote)
{
    MakeSource("Source");
    const std::string strBackup = (m_pathDir / "source.apa").string();
    std::string out;
    ASSERT_EQ(Run({"backup", "Source", strBackup}, &out), 0) << out;
    fs::create_directory(m_pathRoot / "Target");
    const struct
    {
        const char* pszLanguage;
        const char* pszSaid; // with the file struck
    } languages[] = {
        {"ENG", "The backup could not be restored: the disk is full (no space left to write %s). Nothing was "
                "restored: free some space on that disk, then restore it again."},
        {"FRA", "La sauvegarde n'a pas pu être restaurée : le disque est plein (plus de place pour écrire %s). Rien "
                "n'a été restauré : libérez de la place sur ce disque, puis restaurez-la de nouveau."},
    };
    const struct
    {
        const char* pszName;
        fs::path disk;   // mounted here
        fs::path struck; // the file the full disk stops
        int nError;
    } targets[] = {
        {"Target", m_pathRoot / "Target", m_pathRoot / "Target" / "CNFMAST.001", 10057},
        {"Fresh", m_pathRoot, m_pathRoot / "Fresh" / "DescCnf.ini", 10029},
    };
    for (const auto& l : languages) {
        SetSystem("sLanguage", l.pszLanguage);
        for (const auto& t : targets)
            for (size_t nLeft : {size_t(0), size_t(4096)}) {
                SCOPED_TRACE(std::string(l.pszLanguage) + ", " + t.pszName + ", bytes left: " + std::to_string(nLeft));
                std::string strSaid = l.pszSaid;
                strSaid.replace(strSaid.find("%s"), 2, t.struck.string());
                EXPECT_EQ(RunOnFullDisk(t.disk, nLeft, {"restore", strBackup, t.pszName}, &out), 1);
                EXPECT_EQ(out, "selvanectl: restore failed (error " + std::to_string(t.nError) + "): " + strSaid +
                                   "\non the disk: filler\n");
            }
    }
}

// A rename of the active configuration killed at each of its file operations: the pointer always names the
// folder, under whichever name it then has, holding the configuration (never an empty one made in its place).
TEST_F(SelvaneCtlTest, ARenameOfTheActiveConfigurationKilledAnywhereKeepsThePointerOnItsFolder)
{
    auto setUp = [&] {
        fs::remove_all(m_pathRoot);
        fs::create_directories(m_pathRoot);
        MakeSource("Main");
        fs::create_directories(m_pathRoot / "Other");
        SetActive("Main");
    };
    setUp();
    const int nOperations = CountFileOperations({"rename", "Main", "Prod"});
    ASSERT_TRUE(HoldsTheSource(m_pathRoot / "Prod"));
    // The folder's rename and the pointer's file at least: the file layer's hook is in this build.
    ASSERT_GE(nOperations, 4);
    for (int nAt = 1; nAt <= nOperations; ++nAt) {
        SCOPED_TRACE("killed at operation " + std::to_string(nAt));
        setUp();
        ASSERT_TRUE(RunKilledAt(nAt, {"rename", "Main", "Prod"}));
        const bool bRenamed = fs::exists(m_pathRoot / "Prod");
        EXPECT_NE(bRenamed, fs::exists(m_pathRoot / "Main"));
        const fs::path folder = m_pathRoot / (bRenamed ? "Prod" : "Main");
        EXPECT_TRUE(HoldsTheSource(folder));
        std::string out;
        EXPECT_EQ(Run({"get", "4"}, &out), 0) << out;
        EXPECT_EQ(out, folder.string() + "\n");
        EXPECT_EQ(Run({"list"}, &out), 0) << out;
        EXPECT_NE(out.find("* " + folder.filename().string() + "\t"), std::string::npos) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '*'), 1) << out;
        // The list swept what a write of the pointer's file cut short left.
        EXPECT_EQ(Names(m_pathRoot), (std::set<std::string>{folder.filename().string(), "Other", "configpath.ini"}));
        // The rename done again (or its rest) ends where a whole one ends.
        if (!bRenamed)
            EXPECT_EQ(Run({"rename", "Main", "Prod"}, &out), 0) << out;
        EXPECT_EQ(Run({"get", "4"}, &out), 0) << out;
        EXPECT_EQ(out, (m_pathRoot / "Prod").string() + "\n");
    }
}

// A duplicate killed at each of its file operations: the copy is listed only whole, and what a killed one
// left goes at the next command; the source is never touched.
TEST_F(SelvaneCtlTest, ADuplicateKilledAnywhereIsListedOnlyWholeAndItsRestIsSwept)
{
    auto setUp = [&] {
        fs::remove_all(m_pathRoot);
        fs::create_directories(m_pathRoot);
        MakeSource("Source");
        SetActive("Source");
    };
    setUp();
    const int nOperations = CountFileOperations({"duplicate", "Source", "Twin"});
    ASSERT_TRUE(HoldsTheSource(m_pathRoot / "Twin"));
    // A write and a sync of each file, the folder's sync, its rename and the root's sync.
    ASSERT_GE(nOperations, 9);
    for (int nAt = 1; nAt <= nOperations; ++nAt) {
        SCOPED_TRACE("killed at operation " + std::to_string(nAt));
        setUp();
        ASSERT_TRUE(RunKilledAt(nAt, {"duplicate", "Source", "Twin"}));
        EXPECT_TRUE(HoldsTheSource(m_pathRoot / "Source"));
        const bool bWhole = fs::exists(m_pathRoot / "Twin");
        if (bWhole)
            EXPECT_TRUE(HoldsTheSource(m_pathRoot / "Twin"));
        std::string out;
        EXPECT_EQ(Run({"list"}, &out), 0) << out;
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), bWhole ? 2 : 1) << out;
        EXPECT_EQ(out.find(TEMP_FILE_MARK), std::string::npos) << out;
        // The list swept what the killed copy left; a copy made now is whole.
        const std::set<std::string> expected = bWhole ? std::set<std::string>{"Source", "Twin", "configpath.ini"}
                                                      : std::set<std::string>{"Source", "configpath.ini"};
        EXPECT_EQ(Names(m_pathRoot), expected);
        if (!bWhole) {
            EXPECT_EQ(Run({"duplicate", "Source", "Twin"}, &out), 0) << out;
            EXPECT_TRUE(HoldsTheSource(m_pathRoot / "Twin"));
        }
    }
}

// A restore into an existing configuration killed at each of its file operations (every write, sync, link and
// rename): the next start, through the journal the restore left, makes the configuration all as it was or all
// restored, says it was a restore it finished or undid, and leaves no temporary. The list shows it all along.
TEST_F(SelvaneCtlTest, ARestoreKilledAnywhereIsFinishedOrUndoneWholeThroughItsJournal)
{
    MakeSource("Source");
    const std::string strBackup = (m_pathDir / "source.apa").string();
    std::string out;
    ASSERT_EQ(Run({"backup", "Source", strBackup}, &out), 0) << out;
    const fs::path target = m_pathRoot / "Target";
    // The target's own files: two the backup replaces, one it does not hold.
    const std::map<std::string, std::string> old = {
        {"CNFMAST.001", std::string(5000, 'o')},
        {"DescCnf.ini", "[desccnf]\r\nDescription=The target\r\n"},
        {"keep.txt", "kept"},
    };
    auto setUp = [&] {
        fs::remove_all(target);
        fs::create_directories(target);
        for (const auto& [name, data] : old)
            WriteFile(target / name, data);
        SetActive("Target");
    };
    auto holdsOld = [&] {
        std::map<std::string, std::string> now;
        for (const auto& e : fs::directory_iterator(target))
            now[e.path().filename().string()] = ReadFile(e.path());
        return now == old;
    };
    auto holdsNew = [&] {
        return Names(target) == std::set<std::string>{"CNFMAST.001", "DescCnf.ini", "EipIOBin.10", "keep.txt"} &&
               ReadFile(target / "CNFMAST.001") == std::string(70000, 'm') &&
               ReadFile(target / "EipIOBin.10") == "image" && ReadFile(target / "keep.txt") == "kept" &&
               ReadFile(target / "DescCnf.ini").find("Description=The source") != std::string::npos;
    };
    setUp();
    const int nOperations = CountFileOperations({"restore", strBackup, "Target"});
    ASSERT_TRUE(holdsNew());
    // Three files written, synced and renamed, each with its journal line: the hook is in this build.
    ASSERT_GE(nOperations, 12);
    int nUndone = 0, nFinished = 0;
    for (int nAt = 1; nAt <= nOperations; ++nAt) {
        SCOPED_TRACE("killed at operation " + std::to_string(nAt));
        setUp();
        ASSERT_TRUE(RunKilledAt(nAt, {"restore", strBackup, "Target"}));
        EXPECT_EQ(Run({"list"}, &out), 0) << out;
        EXPECT_NE(out.find("* Target\t"), std::string::npos) << out;
        EXPECT_EQ(out.find(TEMP_FILE_MARK), std::string::npos) << out;
        // A journal killed before its first line reached the disk announces nothing yet.
        std::error_code ec;
        const bool bAnnounced = fs::file_size(target / SAVE_JOURNAL_NAME, ec) > 0 && !ec;
        // What the program's start does before it reads the configuration.
        const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(target.string());
        EXPECT_TRUE(recovery.bComplete) << recovery.strFailed;
        EXPECT_FALSE(recovery.bRefused);
        EXPECT_EQ(recovery.bRestore, bAnnounced) << "a restore's journal says it is one";
        const bool bNew = holdsNew();
        EXPECT_TRUE(bNew || holdsOld()) << "neither all old nor all restored";
        // With a journal, its commit mark decides; without one the restore had not begun or had ended.
        if (recovery.bFound) {
            EXPECT_EQ(bNew, recovery.bCommitted);
            ++(bNew ? nFinished : nUndone);
        }
        for (const std::string& strName : Names(target))
            EXPECT_EQ(strName.find(TEMP_FILE_MARK), std::string::npos) << strName;
    }
    // The kills struck before the decision and after it.
    EXPECT_GT(nUndone, 0);
    EXPECT_GT(nFinished, 0);
}

// A restore into a new configuration killed at each of its file operations: the configuration is listed only
// whole; what a killed restore left is removed by the next command, which says so, and the restore made again
// is whole.
TEST_F(SelvaneCtlTest, ARestoreIntoANewConfigurationKilledAnywhereIsNeverListedHalfMade)
{
    MakeSource("Source");
    SetActive("Source");
    const std::string strBackup = (m_pathDir / "source.apa").string();
    std::string out;
    ASSERT_EQ(Run({"backup", "Source", strBackup}, &out), 0) << out;
    const int nOperations = CountFileOperations({"restore", strBackup, "Fresh"});
    ASSERT_TRUE(HoldsTheSource(m_pathRoot / "Fresh"));
    ASSERT_GE(nOperations, 8);
    for (int nAt = 1; nAt <= nOperations; ++nAt) {
        SCOPED_TRACE("killed at operation " + std::to_string(nAt));
        fs::remove_all(m_pathRoot / "Fresh");
        ASSERT_TRUE(RunKilledAt(nAt, {"restore", strBackup, "Fresh"}));
        const bool bWhole = fs::exists(m_pathRoot / "Fresh");
        if (bWhole)
            EXPECT_TRUE(HoldsTheSource(m_pathRoot / "Fresh"));
        bool bLeft = false;
        for (const std::string& strName : Names(m_pathRoot))
            bLeft = bLeft || strName.find(TEMP_FILE_MARK) != std::string::npos;
        EXPECT_EQ(Run({"list"}, &out), 0) << out;
        EXPECT_EQ(out.find(std::string("\n  Fresh\t")) != std::string::npos ||
                      out.rfind("  Fresh\t", 0) == 0,
                  bWhole)
            << out;
        EXPECT_EQ(out.find("a restore into a new configuration was cut short") != std::string::npos, bLeft) << out;
        const std::set<std::string> expected = bWhole ? std::set<std::string>{"Source", "Fresh", "configpath.ini"}
                                                      : std::set<std::string>{"Source", "configpath.ini"};
        EXPECT_EQ(Names(m_pathRoot), expected);
        if (!bWhole) {
            EXPECT_EQ(Run({"restore", strBackup, "Fresh"}, &out), 0) << out;
            EXPECT_TRUE(HoldsTheSource(m_pathRoot / "Fresh"));
        }
    }
}

// A copy still being built holds its folder's lock: no other command sweeps it away.
TEST_F(SelvaneCtlTest, ACopyBeingBuiltIsNotSwept)
{
    ASSERT_EQ(Run({"create", "Source"}), 0);
    const fs::path building = m_pathRoot / (std::string(TEMP_FILE_MARK) + "-copy-Ab12Cd");
    fs::create_directories(building);
    WriteFile(building / "CNFMAST.001", "half");
    const int fd = ::open(building.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    std::string out;
    EXPECT_EQ(Run({"list"}, &out), 0) << out;
    EXPECT_EQ(out.find(TEMP_FILE_MARK), std::string::npos) << out;
    EXPECT_EQ(ReadFile(building / "CNFMAST.001"), "half");
    ::close(fd);
    // Its builder gone, the next command removes it.
    EXPECT_EQ(Run({"list"}, &out), 0) << out;
    EXPECT_FALSE(fs::exists(building));
}

// Names from the command line and from a backup stay inside the configuration root.
TEST_F(SelvaneCtlTest, NamesThatLeaveTheRootAreRefused)
{
    std::string out;
    ASSERT_EQ(Run({"create", "Conf1"}), 0);
    ASSERT_EQ(Run({"activate", "Conf1"}), 0);
    WriteFile(m_pathStored / "outside.txt", "not a configuration");
    const std::string backup = (m_pathDir / "b.apa").string();
    const struct
    {
        std::vector<std::string> args;
        const char* pszOutput; // a text the refusal shows
    } cases[] = {
        {{"backup", "..", backup}, "error 10026"},
        {{"backup", "../..", backup}, "error 10026"},
        {{"backup", m_pathDir.string(), backup}, "error 10026"},
        {{"create", "   "}, "Bad Configuration Name."},
        {{"create", "new\nline"}, "Bad Configuration Name."},
        {{"create", "bell\a"}, "Bad Configuration Name."},
        {{"rename", "Conf1", "  "}, "Bad Configuration Name."},
        {{"rename", "Conf1", "del\x7f"}, "Bad Configuration Name."},
        {{"duplicate", "Conf1", "esc\x1b"}, "Bad Configuration Name."},
        // A temporary's name: no list would show it.
        {{"create", "x.tarvic-tmp-copy-ab"}, "Error during creation"},
        {{"duplicate", "Conf1", "x.tarvic-tmp"}, "could not be copied"},
        {{"rename", "Conf1", "y.tarvic-tmp"}, "could not be renamed"},
        {{"set", "4", ".."}, "is not allowed"},
    };
    for (const auto& c : cases) {
        const std::vector<std::string>& args = c.args;
        SCOPED_TRACE(args[0] + " " + args[1]);
        EXPECT_EQ(Run(args, &out), 1) << out;
        EXPECT_NE(out.find(c.pszOutput), std::string::npos) << out;
        EXPECT_FALSE(fs::exists(backup));
    }
    EXPECT_EQ(Run({"list"}, &out), 0);
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out; // Conf1 alone
    EXPECT_EQ(Run({"get", "4"}, &out), 0) << out;
    EXPECT_EQ(out, (m_pathRoot / "Conf1").string() + "\n");

    // A backup that carries such a name offers none: a name must be given.
    {
        std::string head(260, '\0');
        head.replace(0, 5, "../..");
        head[256] = 10;
        WriteFile(backup, head);
    }
    EXPECT_EQ(Run({"restore", backup}, &out), 1);
    EXPECT_NE(out.find("error 10026"), std::string::npos) << out;
    EXPECT_NE(out.find("refused"), std::string::npos) << out;
    EXPECT_EQ(ReadFile(m_pathStored / "outside.txt"), "not a configuration");
    EXPECT_FALSE(fs::exists(m_pathDir / "DescCnf.ini"));
    EXPECT_EQ(Run({"restore", backup, "Back"}, &out), 0) << out;
    EXPECT_TRUE(fs::is_directory(m_pathRoot / "Back"));
}

TEST(SelvaneLibraryTest, ExportsTheLibraryInterface)
{
    // Kept loaded: unloading it would make what its globals hold look leaked to the leak checker.
    void* lib = ::dlopen(SELVANE_PATH, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(lib, nullptr) << ::dlerror();
    for (const char* name : {"UpdateConfigDLL", "BackupConfigChoice", "RestoreConfigChoice", "BakupFile",
                             "RestoreFiles", "ConfigManagerGetLastError"})
        EXPECT_NE(::dlsym(lib, name), nullptr) << name;
    // Each deliverable keeps its own settings helpers: the library does not export them.
    EXPECT_EQ(::dlsym(lib, "SysGetParam"), nullptr);
    ::dlclose(lib);
}

}
