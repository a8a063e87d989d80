// selvanectl: the configuration manager from the command line, for scripts and
// tests, and the install step that writes the registry store.
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/Registry.h"
#include "selvane/ConfigBackup.h"
#include "selvane/ConfigFolders.h"
#include "selvane/Selvane.h"
#include "selvane/SysParam.h"

#include "platform/ui/QtFileDialog.h"
#include "platform/ui/QtMessageBox.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Printed to stdout with exit 0 for -h or --help, and to stderr with exit 2 when no command is
// given or a command has the wrong argument count.
const char kUsage[] =
    "usage: selvanectl COMMAND [ARGS]\n"
    "  get ID                      print system parameter ID (0-11)\n"
    "  set ID VALUE                write system parameter 4 or 11\n"
    "  list                        list the configurations (* marks the active one)\n"
    "  create NAME [DESCRIPTION]   create a configuration\n"
    "  duplicate SOURCE NAME       copy a configuration's files into a new one\n"
    "  rename OLD NEW              rename a configuration\n"
    "  delete NAME                 delete a configuration\n"
    "  activate NAME               make a configuration the active one\n"
    "  describe NAME [TEXT]        print or set a configuration's description\n"
    "  stamp                       stamp the active configuration as modified today\n"
    "  manager                     open the Configuration Manager dialog; print 1 when the\n"
    "                              active configuration changed, else 0\n"
    "  backup NAME FILE            back up a configuration into FILE\n"
    "  restore FILE [NAME]         restore FILE into configuration NAME (else the name it carries)\n"
    "  backup-folder LABEL FILE FOLDER\n"
    "  restore-folder FILE FOLDER\n"
    "  register [--prefix DIR] [--version V] [--major N] [--minor N] [--revision N]\n"
    "           [--service-pack N] [--language ENG|FRA] [--stored-data DIR] [--help-dir DIR]\n"
    "                              write the installation's values into the registry store\n";

// Returns 1 so callers can use the result as the command's exit code.
int Fail(const char* text)
{
    std::fprintf(stderr, "selvanectl: %s\n", text);
    return 1;
}

// Adds the library's last error text when there is one. A code of 0 leaves out the number:
// FailCode("restore", 0) with no last error prints "selvanectl: restore failed".
int FailCode(const char* what, INT code)
{
    char last[1024];
    ConfigManagerGetLastError(last, sizeof last);
    if (code != 0)
        std::fprintf(stderr, "selvanectl: %s failed (error %d)%s%s\n", what, static_cast<int>(code),
                     *last ? ": " : "", last);
    else
        std::fprintf(stderr, "selvanectl: %s failed%s%s\n", what, *last ? ": " : "", last);
    return 1;
}

std::string Upper(std::string s)
{
    // Only ASCII a–z are changed; every other byte stays as it is.
    for (char& c : s)
        c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    return s;
}

// The configuration root, without what a copy cut short left in it.
bool Root(std::string& root)
{
    // Zeroed so Fail prints an empty text if GetConfigRoot gives no message.
    char error[SYS_ERROR_SIZE] = {};
    if (!GetConfigRoot(root, error)) {
        Fail(error);
        return false;
    }
    std::vector<std::string> removed;
    // Leftovers of a restore that was cut short are removed before any command looks at the list,
    // and each removed folder is reported.
    SweepConfigRoot(root, &removed);
    // A restore into a new configuration cut short made none: said on the error output, the list stays clean.
    for (const std::string& folder : removed)
        std::fprintf(stderr,
                     "selvanectl: a restore into a new configuration was cut short before the configuration was "
                     "whole: what it had written (%s) was removed, and no configuration was made\n",
                     folder.c_str());
    return true;
}

// The name the manager accepts for a new configuration (upper-cased checks, as its dialogs do).
bool NewNameAllowed(const std::string& name)
{
    std::string up = Upper(name);
    // The length limit applies to the name as given, and the validity check to its upper-cased
    // form.
    return static_cast<int>(name.size()) <= kMaxConfigName && IsValidConfigName(up.c_str());
}

// A new configuration's name must be valid and not taken (in any case); 0 when it may be used.
int CheckNewName(const std::string& root, const std::string& name)
{
    if (!NewNameAllowed(name))
        return Fail("Bad Configuration Name.");
    // FindConfig matches in any case, so "conf1" is taken when "Conf1" exists.
    if (!FindConfig(root, name).empty())
        return Fail("New Configuration already exists.");
    return 0;
}

std::string ActiveName(const std::string& root)
{
    char value[SYS_VALUE_SIZE];
    // A failed read gives an empty name, so no configuration is marked active.
    if (!SysGetParam(SYS_PARAM_CONFIG_PATH, value, nullptr))
        return std::string();
    std::string path = value;
    // Strips the root prefix when the value starts with it, otherwise keeps the last path part.
    // With root "/d/Config/" and value "/d/Config/Conf2" the result is "Conf2".
    return path.compare(0, root.size(), root) == 0 ? path.substr(root.size()) : fs::path(path).filename().string();
}

int SetActive(const std::string& root, const std::string& name)
{
    char error[SYS_ERROR_SIZE] = {};
    // The full path is passed, and SysSetParam stores only its last folder name.
    if (!SysSetParam(SYS_PARAM_CONFIG_PATH, (root + name).c_str(), error))
        return Fail(error);
    return 0;
}

std::string DescFile(const std::string& root, const std::string& name)
{
    // Joined without a separator after root, as SetActive does, so root has to end with one for
    // these paths to be right.
    return root + name + "/" + kDescCnfFile;
}

int CmdList()
{
    std::string root;
    if (!Root(root))
        return 1;
    std::string active = Upper(ActiveName(root));
    for (const auto& name : ListConfigs(root)) {
        std::string file = DescFile(root, name);
        // One line per configuration: "*" for the active one, then name, creation date,
        // modification date, board number and description, separated by tabs.
        std::printf("%c %s\t%s\t%s\t%s\t%s\n", Upper(name) == active ? '*' : ' ', name.c_str(),
                    ReadDescCnf(file.c_str(), kDescCreate).GetString(), ReadDescCnf(file.c_str(), kDescModif).GetString(),
                    ReadDescCnf(file.c_str(), kDescBoardNumber).GetString(),
                    ReadDescCnf(file.c_str(), kDescDescription).GetString());
    }
    return 0;
}

int CmdCreate(const std::string& name, const char* description)
{
    std::string root;
    if (!Root(root))
        return 1;
    if (int rc = CheckNewName(root, name))
        return rc;
    std::error_code ec;
    // The root is made if missing; errors here are ignored, because CreateConfigFolder reports the
    // failure that matters.
    fs::create_directories(root, ec);
    if (!CreateConfigFolder(root, name, description))
        return Fail("Error during creation of the new configuration");
    return 0;
}

int CmdDuplicate(const std::string& source, const std::string& name)
{
    std::string root;
    if (!Root(root))
        return 1;
    std::string from = FindConfig(root, source);
    if (from.empty())
        return Fail("No such configuration.");
    if (int rc = CheckNewName(root, name))
        return rc;
    // The source is given as a "*.*" file pattern and the new folder by its path.
    if (!CopyFolderFiles((root + from + "/*.*").c_str(), (root + name).c_str())) {
        char why[1024] = {};
        ConfigManagerGetLastError(why, sizeof why);
        return Fail(*why ? why : "The configuration could not be copied.");
    }
    return 0;
}

int CmdRename(const std::string& old, const std::string& name)
{
    std::string root;
    if (!Root(root))
        return 1;
    std::string from = FindConfig(root, old);
    if (from.empty())
        return Fail("No such configuration.");
    if (int rc = CheckNewName(root, name))
        return rc;
    // Decided before the rename, case-insensitively, because the rename changes the folder the
    // pointer names.
    bool wasActive = Upper(ActiveName(root)) == Upper(from);
    // The active one: the pointer follows the folder whenever the rename is cut short.
    if (!RenameConfigFolder(root, from, name, wasActive ? name.c_str() : nullptr)) {
        char why[1024] = {};
        ConfigManagerGetLastError(why, sizeof why);
        return Fail(*why ? why : "The configuration could not be renamed.");
    }
    return 0;
}

int CmdDelete(const std::string& old)
{
    std::string root;
    if (!Root(root))
        return 1;
    std::string name = FindConfig(root, old);
    if (name.empty())
        return Fail("No such configuration.");
    // At least one configuration must remain.
    if (ListConfigs(root).size() < 2)
        return Fail("The last configuration can not be deleted.");
    // Worked out before the folder is removed, while it can still be found by name.
    bool wasActive = Upper(ActiveName(root)) == Upper(name);
    if (!ShellDelete((root + name).c_str(), FALSE))
        return Fail("The configuration could not be deleted.");
    // As in the manager: when the active one goes, the first remaining one becomes active.
    if (wasActive) {
        auto rest = ListConfigs(root);
        // The first name from ListConfigs becomes active; if none are left the pointer is left
        // alone.
        if (!rest.empty())
            return SetActive(root, rest.front());
    }
    return 0;
}

int CmdActivate(const std::string& want)
{
    std::string root;
    if (!Root(root))
        return 1;
    std::string name = FindConfig(root, want);
    if (name.empty())
        return Fail("No such configuration.");
    return SetActive(root, name);
}

int CmdDescribe(const std::string& want, const char* text)
{
    std::string root;
    if (!Root(root))
        return 1;
    std::string name = FindConfig(root, want);
    if (name.empty())
        return Fail("No such configuration.");
    std::string file = DescFile(root, name);
    if (!text) {
        std::printf("%s\n", ReadDescCnf(file.c_str(), kDescDescription).GetString());
        return 0;
    }
    return WriteDescCnf(file.c_str(), kDescDescription, text) ? 0 : Fail("The description could not be written.");
}

std::string DefaultStoredData()
{
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // XDG_DATA_HOME is used only when it is absolute. Otherwise HOME/.local/share is used, and
    // /tmp when HOME is unset or empty.
    if (xdg && xdg[0] == '/')
        return std::string(xdg) + "/tarvic";
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/.local/share/tarvic";
}

LONG SetText(HKEY h, const char* name, const std::string& value)
{
    // The length includes the terminating zero.
    return RegSetValueEx(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                         static_cast<DWORD>(value.size() + 1));
}

LONG SetNumber(HKEY h, const char* name, DWORD value)
{
    return RegSetValueEx(h, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

bool HasValue(HKEY h, const char* name)
{
    DWORD cb = 0;
    // With no data buffer the query only asks for the size, so success means the value exists.
    return RegQueryValueEx(h, name, nullptr, nullptr, nullptr, &cb) == ERROR_SUCCESS;
}

// The network driver's FTP account of the modules, where the driver reads it (whatever the
// version being installed). A site that changed it keeps its own. The default comes from the
// installation data, never from this program.
const char kNethraKey[] = "SOFTWARE\\Tarvic\\1.0\\Nethra";
const char kFtpAccountFile[] = "ftp-account.ini";
const char kFtpAccountSection[] = "Nethra";

LONG RegisterFtpAccount(const std::string& dataDir)
{
    // A missing file or entry reads as an empty string.
    const std::string file = dataDir + "/" + kFtpAccountFile;
    char user[256] = {}, password[256] = {};
    GetPrivateProfileString(kFtpAccountSection, "FtpUser", "", user, sizeof user, file.c_str());
    GetPrivateProfileString(kFtpAccountSection, "FtpPassword", "", password, sizeof password, file.c_str());
    HKEY h = nullptr;
    LONG rc = RegCreateKeyEx(HKEY_LOCAL_MACHINE, kNethraKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr);
    if (rc != ERROR_SUCCESS)
        return rc;
    // Existing values are kept: each entry is written only when the key lacks it and the file
    // supplies one.
    const bool bHasUser = HasValue(h, "FtpUser"), bHasPassword = HasValue(h, "FtpPassword");
    if (!bHasUser && *user)
        rc = SetText(h, "FtpUser", user);
    // Once a write fails, the later writes are skipped and that failure is returned.
    if (rc == ERROR_SUCCESS && !bHasPassword && *password)
        rc = SetText(h, "FtpPassword", password);
    // The warning is shown when either entry is absent from both the key and the file.
    if ((!bHasUser && !*user) || (!bHasPassword && !*password))
        std::fprintf(stderr, "selvanectl: no FTP account in %s; downloads to the modules need FtpUser and "
                             "FtpPassword under HKEY_LOCAL_MACHINE\\%s\n", file.c_str(), kNethraKey);
    // The waits of the driver's explicit connections: a class-3 RPI (µs) and the Forward_Open reply (ms).
    if (rc == ERROR_SUCCESS && !HasValue(h, "Class3Rpi"))
        rc = SetNumber(h, "Class3Rpi", 30000000);
    if (rc == ERROR_SUCCESS && !HasValue(h, "ForwardOpenTimeout"))
        rc = SetNumber(h, "ForwardOpenTimeout", 4960);
    RegCloseKey(h);
    return rc;
}

// Writes what an installer writes. Values the user may have changed since an
// earlier install (stored-data directory, language) are kept unless given.
int CmdRegister(const std::vector<std::string>& args)
{
    std::map<std::string, std::string> opt;
    // Arguments must come in --name value pairs; an odd count or a pair without "--" fails, and a
    // repeated option keeps its last value.
    for (size_t i = 0; i < args.size(); i += 2) {
        if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size())
            return Fail("register: options come as --name value");
        opt[args[i].substr(2)] = args[i + 1];
    }
    for (const auto& [k, v] : opt)
        if (k != "prefix" && k != "version" && k != "major" && k != "minor" && k != "revision" &&
            k != "service-pack" && k != "language" && k != "stored-data" && k != "help-dir")
            return Fail(("register: unknown option --" + k).c_str());
    std::string prefix = opt.count("prefix") ? opt["prefix"] : "/usr/local";
    std::string version = opt.count("version") ? opt["version"] : "1.0";
    // Readers fail once the version has ten or more characters, and a backslash would split the
    // key path.
    if (version.empty() || version.size() > 9 || version.find('\\') != std::string::npos)
        return Fail("register: the version is one to nine characters without a backslash");
    std::string help = opt.count("help-dir") ? opt["help-dir"] : prefix + "/share/tarvic/help/";
    // For example "/opt/h" becomes "/opt/h/", because file names are appended directly.
    if (help.empty() || help.back() != '/')
        help += '/'; // help documents are appended to it as they stand

    HKEY base = nullptr, sys = nullptr;
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\Tarvic", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &base,
                       nullptr) != ERROR_SUCCESS)
        return Fail(("cannot write the registry store " + RegistryStorePath()).c_str());
    std::string sysKey = "SOFTWARE\\Tarvic\\" + version + "\\SYSTEM";
    if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, sysKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &sys,
                       nullptr) != ERROR_SUCCESS) {
        RegCloseKey(base);
        return Fail(("cannot write the registry store " + RegistryStorePath()).c_str());
    }
    std::string stored = opt.count("stored-data") ? opt["stored-data"] : std::string();
    // A given directory always wins; without one, the default is written only when no earlier
    // install left a value.
    if (stored.empty() && !HasValue(sys, "StoredDataDirectory"))
        stored = DefaultStoredData();
    auto number = [&](const char* key, DWORD def) {
        // Text that is not a number parses as 0; an absent option gives the default.
        return opt.count(key) ? static_cast<DWORD>(std::strtoul(opt[key].c_str(), nullptr, 10)) : def;
    };
    LONG rc = ERROR_SUCCESS;
    // Keeps the last failing code and lets the remaining writes go on, so the outcome is reported
    // once at the end.
    auto check = [&](LONG r) {
        if (r != ERROR_SUCCESS)
            rc = r;
    };
    const std::string dataDir = prefix + "/share/tarvic"; // the installation data
    check(SetText(sys, "Path", dataDir));
    check(SetText(sys, "HelpPath", help));
    if (!stored.empty())
        check(SetText(sys, "StoredDataDirectory", stored));
    if (opt.count("language"))
        check(SetText(sys, "sLanguage", opt["language"]));
    else if (!HasValue(sys, "sLanguage"))
        check(SetText(sys, "sLanguage", "ENG"));
    check(SetNumber(sys, "Service Pack", number("service-pack", 0)));
    check(SetNumber(sys, "MAJOR VERSION", number("major", 1)));
    check(SetNumber(sys, "MINOR VERSION", number("minor", 0)));
    check(SetNumber(sys, "REVISION", number("revision", 0)));
    check(RegisterFtpAccount(dataDir));
    // Readers build the version key from this value, so it is switched only after the version's
    // SYSTEM key has been filled.
    check(SetText(base, "LastInstalledVersion", version)); // last, once the version's key is complete
    RegCloseKey(sys);
    RegCloseKey(base);
    if (rc != ERROR_SUCCESS)
        return Fail(("cannot write the registry store " + RegistryStorePath()).c_str());
    // The configuration root, where "configpath.ini" and the configurations live.
    char value[SYS_VALUE_SIZE];
    // Reads the stored-data directory back through the same path the library uses, and makes its
    // Config folder; a failure there is ignored.
    if (SysGetParam(SYS_PARAM_STORED_DATA, value, nullptr)) {
        std::error_code ec;
        fs::create_directories(fs::path(value) / "Config", ec);
    }
    std::printf("registry store %s: SOFTWARE\\Tarvic\\%s\n", RegistryStorePath().c_str(), version.c_str());
    return 0;
}

}

// The dialog needs the window system; its answer is the exit's only output.
int Manager(int argc, char** argv)
{
    // The application object has to exist before any dialog; the handlers send message boxes and
    // file dialogs to Qt.
    QApplication app(argc, argv);
    InstallQtMessageBoxHandler();
    InstallQtFileDialogHandler();
    BOOL bChanged = DisplaySelectDlgBoxDLL(0);
    // Prints 1 when the active configuration changed, else 0; the exit code is 0 either way.
    std::printf("%d\n", bChanged ? 1 : 0);
    return 0;
}

int main(int argc, char** argv)
{
    // The arguments after the program name; args[0] is the command.
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "-h" || args[0] == "--help") {
        std::fputs(kUsage, args.empty() ? stderr : stdout);
        return args.empty() ? 2 : 0;
    }
    // Read first so that library texts and error messages follow sLanguage.
    SysInitLanguage();
    const std::string& cmd = args[0];
    // Each command checks its exact argument count below; a wrong count falls through to the usage
    // text and exit 2.
    size_t n = args.size() - 1;
    auto arg = [&](size_t i) { return args[i].c_str(); };
    if (cmd == "get" && n == 1) {
        char value[SYS_VALUE_SIZE] = {}, error[SYS_ERROR_SIZE] = {};
        // Non-numeric ids parse as 0 through atoi.
        if (!SysGetParam(std::atoi(arg(1)), value, error))
            return Fail(error);
        std::printf("%s\n", value);
        return 0;
    }
    if (cmd == "set" && n == 2) {
        char error[SYS_ERROR_SIZE] = {};
        if (!SysSetParam(std::atoi(arg(1)), arg(2), error))
            return Fail(*error ? error : "This parameter can not be written.");
        return 0;
    }
    if (cmd == "list" && n == 0)
        return CmdList();
    if (cmd == "create" && (n == 1 || n == 2))
        return CmdCreate(args[1], n == 2 ? arg(2) : nullptr);
    if (cmd == "duplicate" && n == 2)
        return CmdDuplicate(args[1], args[2]);
    if (cmd == "rename" && n == 2)
        return CmdRename(args[1], args[2]);
    if (cmd == "delete" && n == 1)
        return CmdDelete(args[1]);
    if (cmd == "activate" && n == 1)
        return CmdActivate(args[1]);
    if (cmd == "describe" && (n == 1 || n == 2))
        return CmdDescribe(args[1], n == 2 ? arg(2) : nullptr);
    if (cmd == "manager" && n == 0)
        return Manager(argc, argv);
    if (cmd == "stamp" && n == 0)
        return UpdateConfigDLL() ? 0 : 1;
    if (cmd == "backup" && n == 2) {
        // What the backup refuses it shows in a box and keeps as the last error: said once, below.
        const MessageBoxHandler previous = SetMessageBoxHandler(
            [](const CString&, const CString&, UINT nType) { return DefaultMessageBoxAnswer(nType); });
        INT error = 0;
        const BOOL bDone = BackupConfigChoice(arg(2), arg(1), &error);
        SetMessageBoxHandler(previous);
        return bDone ? 0 : FailCode("backup", error);
    }
    if (cmd == "restore" && (n == 1 || n == 2)) {
        std::string name;
        if (n == 2)
            name = args[2];
        else if (!ReadBackupName(arg(1), name))
            return Fail("This file is not a configuration backup.");
        INT error = 0;
        return RestoreConfigChoice(arg(1), name.c_str(), &error) ? 0 : FailCode("restore", error);
    }
    if (cmd == "backup-folder" && n == 3)
        return BakupFile(arg(1), arg(2), arg(3)) ? 0 : FailCode("backup", 0);
    if (cmd == "restore-folder" && n == 2)
        return RestoreFiles(arg(1), arg(2)) ? 0 : FailCode("restore", 0);
    if (cmd == "register")
        return CmdRegister(std::vector<std::string>(args.begin() + 1, args.end()));
    std::fputs(kUsage, stderr);
    return 2;
}
