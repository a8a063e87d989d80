/*
 * Reads and writes the system parameters. The table maps each id to a subkey and value name, and
 * says whether the value lives in configpath.ini under the configuration root. Registry reads go
 * through the version key, which is the base key plus the last installed version. The ini's place
 * comes from the registry's stored-data directory. The active-configuration pointer is a bare
 * folder name, resolved without regard to case. A rename of the active folder leaves a note; reads
 * fall back to it while the old folder is missing, and writing the pointer removes it. Error texts
 * follow the module's language.
 */
#include "selvane/SysParam.h"

#include "platform/ProfileFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

// Indexed by the SYS_PARAM ids. The last field picks the ini (1) or the registry (0), and the
// subkey is appended to the version key as written.
const ST_SYS_PARAM SysParamTable[SYS_PARAM_COUNT] = {
    {"", "SOFTWARE\\Tarvic", 'c', 0},
    {"", "SOFTWARE\\Tarvic", 'c', 0},
    {"\\SYSTEM", "Path", 'c', 0},
    {"\\SYSTEM", "HelpPath", 'c', 0},
    {"\\SYSTEM", "ConfigPath", 'c', 1},
    {"\\SYSTEM", "StoredDataDirectory", 'c', 0},
    {"\\SYSTEM", "sLanguage", 'c', 0},
    {"\\SYSTEM", "Service Pack", 'l', 0},
    {"\\SYSTEM", "MAJOR VERSION", 'l', 0},
    {"\\SYSTEM", "MINOR VERSION", 'l', 0},
    {"\\SYSTEM", "REVISION", 'l', 0},
    {"\\SYSTEM", "NoSplashscreen", 'c', 1},
};

namespace {

// Changed only by SysInitLanguage; English until it succeeds.
int g_nLanguage = SYS_LANGUAGE_ENGLISH; // this module's own copy

constexpr const char kBaseKey[] = "SOFTWARE\\Tarvic";
constexpr const char kLastVersion[] = "LastInstalledVersion";
constexpr const char kIniFile[] = "configpath.ini";
constexpr const char kIniSection[] = "SYSTEM";
// The note of a rename of the active configuration's folder (SysNoteConfigRename).
constexpr const char kRenameNote[] = "ConfigPathRenaming";
constexpr size_t kVersionSize = 10; // nine characters and the terminator

bool English() { return g_nLanguage != SYS_LANGUAGE_FRENCH; }

// A null error buffer is allowed; the text is formatted into at most SYS_ERROR_SIZE bytes.
void SetError(char* error, const char* english, const char* french, std::initializer_list<SysFormatArg> args = {})
{
    if (error)
        SysFormatText(error, SYS_ERROR_SIZE, English() ? english : french, args);
}

// Compares the lengths first, then each byte through toupper in the current C locale.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Upper case of the ASCII letters only, so the bytes of multibyte characters stay whole.
void MakeUpper(char* s)
{
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z')
            *s = static_cast<char>(*s - 'a' + 'A');
}

// Paths keep their case: they name folders on a case-sensitive file system.
bool IsPathParam(int id)
{
    return id == SYS_PARAM_PATH || id == SYS_PARAM_HELP_PATH || id == SYS_PARAM_CONFIG_PATH ||
           id == SYS_PARAM_STORED_DATA;
}

// Refuses rather than truncates: the text plus its terminator must fit, so SYS_VALUE_SIZE - 1
// bytes is the longest copy.
bool CopyOut(char* value, const std::string& s)
{
    if (s.size() >= SYS_VALUE_SIZE)
        return false;
    std::memcpy(value, s.c_str(), s.size() + 1);
    return true;
}

// The configuration root below the stored-data directory.
std::string ConfigRoot(const char* stored)
{
    // Example: "/data" and "/data/" both give "/data/Config/"; an empty directory gives
    // "/Config/".
    std::string root = stored;
    if (root.empty() || root.back() != '/')
        root += '/';
    return root + "Config/";
}

// Configuration names compare without regard to case: a stored name whose folder
// is spelled otherwise (as older files stored it, in upper case) finds that folder.
std::string ResolveFolderNoCase(const std::string& strRoot, const std::string& strName)
{
    std::error_code ec;
    // The exact spelling wins whenever it exists, even when it is not a directory.
    if (std::filesystem::exists(strRoot + strName, ec))
        return strName;
    // Otherwise the first case-blind match that is a directory is taken, in the iterator's order.
    // When nothing matches, or the root cannot be read, the name comes back unchanged.
    for (std::filesystem::directory_iterator it(strRoot, ec), end; !ec && it != end; it.increment(ec)) {
        std::string strEntry = it->path().filename().string();
        if (EqualNoCase(strEntry, strName) && it->is_directory(ec))
            return strEntry;
    }
    return strName;
}

void Unsupported(int id, char* error)
{
    SetError(error, "The ID %d is not supported.", "L'ID %d n'est pas supporté.", {id});
}

}

bool SysIsConfigName(const char* name)
{
    if (!name)
        return false;
    const std::string_view s = name;
    if (s.empty() || s == "DEFAULT" || s == ".." || s == ".")
        return false;
    if (s.find_first_not_of(' ') == std::string_view::npos)
        return false;
    for (char c : s) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::strchr("\\/:*?\"<>|", c) != nullptr)
            return false;
    }
    return true;
}

void SysLogRefusedConfigName(const char* source, const char* name)
{
    // Control bytes, DEL and backslashes are written as \xNN, so the log entry stays on one line;
    // a tab shows as \x09.
    std::string shown;
    for (const char* p = name ? name : ""; *p; ++p) {
        const auto u = static_cast<unsigned char>(*p);
        if (u < 0x20 || u == 0x7F || u == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", u);
            shown += hex;
        } else {
            shown += *p;
        }
    }
    std::fprintf(stderr, "selvane: configuration name \"%s\" from %s refused; treated as absent\n", shown.c_str(),
        source ? source : "");
}

int SysGetLanguage(void)
{
    return g_nLanguage;
}

void SysInitLanguage(void)
{
    char value[SYS_VALUE_SIZE];
    // On failure the language stays as it was; any value other than FRA, in any case, means
    // English.
    if (SysGetParam(SYS_PARAM_LANGUAGE, value, nullptr))
        g_nLanguage = EqualNoCase(value, "FRA") ? SYS_LANGUAGE_FRENCH : SYS_LANGUAGE_ENGLISH;
}

void SysGetErrorText(int code, const char* name, char* text)
{
    if (!text)
        return;
    // Codes not listed below keep this generic text.
    const char* english = "Error unknown.";
    const char* french = "Erreur inconnue.";
    // The name fills the %s of the chosen message; messages without a %s ignore it.
    switch (code) {
    case SYS_ERR_NONE:
        english = french = "";
        break;
    case SYS_ERR_READ_PARAM:
        english = "Read param failure: %s failed";
        french = "Echec à la lecture du paramètre : %s";
        break;
    case SYS_ERR_OPEN_KEY:
        english = "Can not open registry key which contains parameter : %s.";
        french = "Impossible d'ouvrir la clef de la base de registre qui contient le parametre : %s.";
        break;
    case SYS_ERR_OPEN_REGISTRY:
        english = "Open registry failed";
        french = "Echec à l'ouverture de la registry.";
        break;
    case SYS_ERR_MISSING_INI:
        english = "Unable to delete the registry key %s.";
        french = "Impossible de supprimer la clef %s dans la base de registre.";
        break;
    case SYS_ERR_WRITE_REGISTRY:
        english = "Writing in registry is not allowed.";
        french = "L'écriture dans la base de registre n'est pas autorisée.";
        break;
    default:
        break;
    }
    SysFormatText(text, SYS_ERROR_SIZE, English() ? english : french, {name ? name : ""});
}

int SysReadRegValue(HKEY root, const char* subkey, const char* valueName, char* value, int* code)
{
    int nDummy = 0;
    // A null code is allowed; the result then goes to a local variable.
    int& rc = code ? *code : nDummy;
    rc = SYS_ERR_NONE;
    HKEY hKey = nullptr;
    // The key is closed right after the query, so no later return leaves it open.
    if (RegOpenKeyEx(root, subkey, 0, KEY_READ, &hKey) != ERROR_SUCCESS) {
        rc = SYS_ERR_OPEN_KEY;
        return 0;
    }
    // One byte more than the read size, so a string that fills the read still gets a terminator.
    BYTE data[SYS_REG_LIMIT + 1] = {};
    DWORD cb = SYS_REG_LIMIT;
    DWORD type = REG_NONE;
    LONG r = RegQueryValueEx(hKey, valueName, nullptr, &type, data, &cb);
    RegCloseKey(hKey);
    // Only string and 32-bit number values are accepted; a number becomes decimal text, so 3 gives
    // "3".
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_DWORD)) {
        rc = SYS_ERR_READ_PARAM;
        return 0;
    }
    if (value) {
        if (type == REG_DWORD) {
            std::int32_t n = 0;
            std::memcpy(&n, data, sizeof n);
            SysFormatText(value, SYS_VALUE_SIZE, "%d", {static_cast<int>(n)});
        } else {
            // cb is capped to the buffer before the terminator is placed after the bytes returned.
            data[std::min<DWORD>(cb, SYS_REG_LIMIT)] = 0;
            // value must hold SYS_REG_LIMIT + 1 bytes, the most this copy can write.
            std::strcpy(value, reinterpret_cast<const char*>(data));
        }
    }
    return 1;
}

// Produces the base key, a backslash and the LastInstalledVersion string.
int SysGetVersionKey(char* key, char* error)
{
    char szKey[SYS_VALUE_SIZE];
    std::strcpy(szKey, kBaseKey);
    HKEY hBase = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, szKey, 0, KEY_READ, &hBase) != ERROR_SUCCESS) {
        SysGetErrorText(SYS_ERR_OPEN_REGISTRY, nullptr, error);
        return 0;
    }
    BYTE version[kVersionSize + 1] = {};
    DWORD cb = kVersionSize;
    DWORD type = REG_NONE;
    LONG r = RegQueryValueEx(hBase, kLastVersion, nullptr, &type, version, &cb);
    RegCloseKey(hBase);
    if (r != ERROR_SUCCESS || type != REG_SZ) {
        SysGetErrorText(SYS_ERR_READ_PARAM, kLastVersion, error);
        return 0;
    }
    // key may be null, which only tests that the version can be read.
    if (key)
        SysFormatText(key, SYS_VALUE_SIZE, "%s\\%s", {szKey, reinterpret_cast<const char*>(version)});
    return 1;
}

int SysGetRegParam(int id, char* value, char* error)
{
    if (id < 0 || id >= SYS_PARAM_COUNT) {
        Unsupported(id, error);
        return 0;
    }
    const ST_SYS_PARAM& entry = SysParamTable[id];
    char key[SYS_VALUE_SIZE];
    // Every registry parameter lies below the version key, so an unreadable version fails them
    // all.
    if (!SysGetVersionKey(key, error))
        return 0;
    // For this id the value buffer is left untouched; only success is reported.
    if (id == SYS_PARAM_VERSION_KEY)
        return 1;
    std::string strKey = std::string(key) + entry.szSubKey;
    char read[SYS_VALUE_SIZE] = {};
    int code = SYS_ERR_NONE;
    SysReadRegValue(HKEY_LOCAL_MACHINE, strKey.c_str(), entry.szValueName, read, &code);
    if (code != SYS_ERR_NONE) {
        SysGetErrorText(code, entry.szValueName, error);
        return 0;
    }
    // Values other than paths are upper-cased in ASCII, so a stored "fra" reads as "FRA".
    if (!IsPathParam(id))
        MakeUpper(read);
    if (value)
        std::strcpy(value, read);
    return 1;
}

int SysGetIniParam(int id, char* value, char* error)
{
    if (id < 0 || id >= SYS_PARAM_COUNT) {
        Unsupported(id, error);
        return 0;
    }
    const ST_SYS_PARAM& entry = SysParamTable[id];
    char stored[SYS_VALUE_SIZE];
    // The ini's location comes from the registry, so a registry failure fails every ini parameter
    // too.
    if (!SysGetRegParam(SYS_PARAM_STORED_DATA, stored, error))
        return 0;
    std::string strRoot = ConfigRoot(stored);
    std::string strFile = strRoot + kIniFile;
    char read[SYS_VALUE_SIZE] = {};
    GetPrivateProfileString(kIniSection, entry.szValueName, "", read, SYS_VALUE_SIZE, strFile.c_str());
    // An empty or absent entry counts as missing.
    if (read[0] == '\0') {
        SysGetErrorText(SYS_ERR_MISSING_INI, entry.szValueName, error);
        return 0;
    }
    std::string result;
    if (id == SYS_PARAM_CONFIG_PATH) {
        // A name that would lead out of the root is as good as none.
        if (!SysIsConfigName(read)) {
            SysLogRefusedConfigName(strFile.c_str(), read);
            SysGetErrorText(SYS_ERR_MISSING_INI, entry.szValueName, error);
            return 0;
        }
        // Example: a stored "PROD" with only a folder "Prod" on disk resolves to "Prod"; the
        // result is the full path, root plus folder.
        std::string strFolder = ResolveFolderNoCase(strRoot, read);
        std::error_code ec;
        if (!std::filesystem::exists(strRoot + strFolder, ec)) {
            // A rename of this folder cut short before the pointer followed it: the folder under its new name.
            char note[SYS_VALUE_SIZE] = {};
            GetPrivateProfileString(kIniSection, kRenameNote, "", note, SYS_VALUE_SIZE, strFile.c_str());
            // The note is checked like the pointer and used only when it names an existing
            // directory; otherwise the missing old path is returned as it is.
            if (note[0] != '\0' && SysIsConfigName(note)) {
                std::string strRenamed = ResolveFolderNoCase(strRoot, note);
                if (std::filesystem::is_directory(strRoot + strRenamed, ec))
                    strFolder = strRenamed;
            }
        }
        result = strRoot + strFolder;
    } else {
        MakeUpper(read);
        result = read;
    }
    // Refused when the full path leaves no room for its terminator.
    if (result.size() >= SYS_VALUE_SIZE) {
        SysGetErrorText(SYS_ERR_READ_PARAM, entry.szValueName, error);
        return 0;
    }
    if (value)
        CopyOut(value, result);
    return 1;
}

int SysGetParam(int id, char* value, char* error)
{
    // Cleared first, so a success leaves the error text empty.
    if (error)
        error[0] = '\0';
    if (id < 0 || id >= SYS_PARAM_COUNT) {
        Unsupported(id, error);
        return 0;
    }
    // The table's flag alone picks the source.
    return SysParamTable[id].nFromIni ? SysGetIniParam(id, value, error) : SysGetRegParam(id, value, error);
}

int SysGetParamInt(int id, int* number, char* error)
{
    char value[SYS_VALUE_SIZE];
    if (!SysGetParam(id, value, error))
        return 0;
    int n = 0;
    // The language maps "FRA" in any case to French and anything else to English, rather than
    // parsing digits.
    if (id == SYS_PARAM_LANGUAGE) {
        n = EqualNoCase(value, "FRA") ? SYS_LANGUAGE_FRENCH : SYS_LANGUAGE_ENGLISH;
    } else {
        const char* s = value;
        // Parsed like atoi but saturating: leading whitespace, one sign, then digits up to the
        // first other character. "-99999999999" gives INT_MIN and "12ab" gives 12.
        while (*s == ' ' || *s == '\t' || *s == '\n' || *s == '\r' || *s == '\v' || *s == '\f')
            ++s;
        bool neg = false;
        if (*s == '-' || *s == '+')
            neg = *s++ == '-';
        long long v = 0;
        while (*s >= '0' && *s <= '9') {
            v = v * 10 + (*s++ - '0');
            // Capping at INT_MAX + 1 keeps the sum from overflowing and lets "-2147483648" come
            // out exact; positive values clamp to INT_MAX.
            if (v > static_cast<long long>(INT_MAX) + 1)
                v = static_cast<long long>(INT_MAX) + 1;
        }
        v = neg ? -v : v;
        n = static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
    }
    if (number)
        *number = n;
    return 1;
}

int SysWriteIniParam(const char* key, const char* value, char* error)
{
    char stored[SYS_VALUE_SIZE];
    if (!SysGetRegParam(SYS_PARAM_STORED_DATA, stored, error))
        return 0;
    std::string strFile = ConfigRoot(stored) + kIniFile;
    // A null value writes an empty string; it does not remove the entry.
    if (!WritePrivateProfileString(kIniSection, key, value ? value : "", strFile.c_str())) {
        SetError(error, "Impossible to write %s in ini file.", "Impossible d'écrire %s dans le fichier ini.",
                 {key ? key : ""});
        return 0;
    }
    return 1;
}

int SysSetParam(int id, const char* value, char* error)
{
    if (error)
        error[0] = '\0';
    // The version key and ids out of range are refused without any error text.
    if (id == SYS_PARAM_VERSION_KEY || id < 0 || id >= SYS_PARAM_COUNT)
        return 0;
    const ST_SYS_PARAM& entry = SysParamTable[id];
    // Only ini parameters can be written.
    if (!entry.nFromIni) {
        SysGetErrorText(SYS_ERR_WRITE_REGISTRY, entry.szValueName, error);
        return 0;
    }
    std::string strValue = value ? value : "";
    if (id == SYS_PARAM_CONFIG_PATH) {
        // Only the folder name is stored; the folder lies in the configuration root.
        size_t sep = strValue.find_last_of("/\\");
        if (sep != std::string::npos)
            strValue.erase(0, sep + 1);
        // Empty clears the active configuration; anything else must be a name.
        if (!strValue.empty() && !SysIsConfigName(strValue.c_str())) {
            SetError(error, "The configuration name %s is not allowed.",
                "Le nom de configuration %s n'est pas autorisé.", {strValue.c_str()});
            return 0;
        }
    }
    // The value is written under the table's value name in configpath.ini.
    if (!SysWriteIniParam(entry.szValueName, strValue.c_str(), error))
        return 0;
    // The pointer written supersedes a rename's note.
    if (id == SYS_PARAM_CONFIG_PATH)
        SysNoteConfigRename(nullptr, nullptr);
    return 1;
}

int SysNoteConfigRename(const char* newName, char* error)
{
    if (error)
        error[0] = '\0';
    // Null or empty removes the note; anything else must pass SysIsConfigName.
    if (newName && *newName && !SysIsConfigName(newName)) {
        SetError(error, "The configuration name %s is not allowed.", "Le nom de configuration %s n'est pas autorisé.",
            {newName});
        return 0;
    }
    char stored[SYS_VALUE_SIZE];
    if (!SysGetRegParam(SYS_PARAM_STORED_DATA, stored, error))
        return 0;
    std::string strFile = ConfigRoot(stored) + kIniFile;
    // Removing a note that is not there writes nothing.
    if (!WritePrivateProfileString(kIniSection, kRenameNote, newName && *newName ? newName : nullptr, strFile.c_str())) {
        SetError(error, "Impossible to write %s in ini file.", "Impossible d'écrire %s dans le fichier ini.",
            {kRenameNote});
        return 0;
    }
    return 1;
}

int SysSettleConfigPath(char* error)
{
    if (error)
        error[0] = '\0';
    char stored[SYS_VALUE_SIZE];
    if (!SysGetRegParam(SYS_PARAM_STORED_DATA, stored, error))
        return 0;
    std::string strFile = ConfigRoot(stored) + kIniFile;
    char note[SYS_VALUE_SIZE] = {};
    GetPrivateProfileString(kIniSection, kRenameNote, "", note, SYS_VALUE_SIZE, strFile.c_str());
    // With no note there is nothing to settle.
    if (note[0] == '\0')
        return 1;
    char value[SYS_VALUE_SIZE] = {};
    // No pointer to settle (or none that can be read): only the note goes.
    if (!SysGetParam(SYS_PARAM_CONFIG_PATH, value, nullptr))
        return SysNoteConfigRename(nullptr, error);
    // The read already follows the note while the old folder is missing. Writing the result back
    // stores that folder's name, and SysSetParam then removes the note.
    return SysSetParam(SYS_PARAM_CONFIG_PATH, value, error);
}

int SysOpenHelpFile(const char* relativePath, char* error)
{
    if (error)
        error[0] = '\0';
    char help[SYS_VALUE_SIZE];
    if (!SysGetParam(SYS_PARAM_HELP_PATH, help, error))
        return 0;
    std::string strRel = relativePath ? relativePath : "";
    // Backslashes become slashes so the relative path can be joined to the help directory.
    for (char& c : strRel)
        if (c == '\\')
            c = '/';
    std::string strPath = std::string(help) + strRel; // appended as it stands
    int err = 0;
    struct stat st {};
    // The file must exist before the opener starts; otherwise stat's errno is reported.
    if (::stat(strPath.c_str(), &st) != 0) {
        err = errno;
    } else {
        // The desktop's opener, started with an argument list (never through a shell).
        char arg0[] = "xdg-open";
        char* argv[] = {arg0, strPath.data(), nullptr};
        pid_t pid = 0;
        err = ::posix_spawnp(&pid, arg0, nullptr, nullptr, argv, environ);
        // A detached thread waits for the child so it does not stay as a zombie; the opener's exit
        // status is not checked.
        if (err == 0)
            std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
    }
    if (err != 0) {
        // err holds either stat's errno or the value posix_spawnp returned.
        SetError(error, "Impossible to open %s. Error %d.", "Impossible d'ouvrir %s. Error %d.",
                 {relativePath ? relativePath : "", err});
        return 0;
    }
    return 1;
}
