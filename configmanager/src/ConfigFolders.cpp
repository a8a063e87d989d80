#include "selvane/ConfigFolders.h"

#include "ConfigBuild.h"
#include "ConfigManagerApp.h"
#include "ConfigNames.h"

#include "platform/DiskFull.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/SaveTransaction.h"
#include "selvane/SysParam.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool LessNoCase(const std::string& a, const std::string& b)
{
    std::string ua = UpperAscii(a), ub = UpperAscii(b);
    return ua != ub ? ua < ub : a < b;
}

// The paths a source names: itself, or what the wildcard of its last component
// matches. pbListed, when given, tells whether the folder of a wildcard could be listed.
std::vector<fs::path> ExpandSource(const std::string& strSource, bool* pbListed = nullptr)
{
    if (pbListed)
        *pbListed = true;
    std::string s = strSource;
    std::replace(s.begin(), s.end(), '\\', '/');
    fs::path path(s);
    std::string leaf = path.filename().string();
    std::vector<fs::path> out;
    if (leaf.find_first_of("*?") == std::string::npos) {
        std::error_code ec;
        if (fs::symlink_status(path, ec).type() != fs::file_type::not_found)
            out.push_back(path);
        return out;
    }
    std::error_code ec;
    fs::path folder = path.parent_path();
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (MatchWildcard(leaf.c_str(), name.c_str()))
            out.push_back(it->path());
    }
    if (ec && pbListed)
        *pbListed = false;
    std::sort(out.begin(), out.end(),
              [](const fs::path& a, const fs::path& b) { return LessNoCase(a.filename(), b.filename()); });
    return out;
}

// Copies one regular file through a temporary name (one a start sweeps), keeping its time of modification.
bool CopyFileSafely(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::path temp = to;
    temp += std::string(TEMP_FILE_MARK) + "-copy";
    fs::copy_file(from, temp, fs::copy_options::overwrite_existing, ec);
    if (!ec) {
        auto when = fs::last_write_time(from, ec);
        if (!ec)
            fs::last_write_time(temp, when, ec);
        ec.clear();
        fs::rename(temp, to, ec);
    }
    if (ec) {
        std::error_code ignore;
        fs::remove(temp, ignore);
        return false;
    }
    return true;
}

bool CopyTree(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    if (fs::is_directory(from, ec)) {
        if (!fs::create_directory(to, ec) && !fs::is_directory(to))
            return false;
        for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
            if (!CopyTree(it->path(), to / it->path().filename()))
                return false;
        return !ec;
    }
    return CopyFileSafely(from, to);
}

// "X - Copy", "X - Copy (2)" ... the first name that does not exist.
fs::path FreeName(const fs::path& want)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(want, ec)))
        return want;
    std::string stem = fs::is_directory(want) ? want.filename().string() : want.stem().string();
    std::string ext = fs::is_directory(want) ? std::string() : want.extension().string();
    for (int n = 1;; ++n) {
        std::string name = stem + " - Copy" + (n > 1 ? " (" + std::to_string(n) + ")" : std::string()) + ext;
        fs::path p = want.parent_path() / name;
        if (!fs::exists(fs::symlink_status(p, ec)))
            return p;
    }
}

bool MoveItem(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::rename(from, to, ec);
    if (!ec)
        return true;
    if (ec.value() != EXDEV)
        return false;
    // Across file systems: copy, then remove the source.
    if (!CopyTree(from, to))
        return false;
    fs::remove_all(from, ec);
    return !ec;
}

mode_t FolderMode()
{
    // umask can only be read by setting it; /proc tells it without a race.
    unsigned int nMask = 022;
    if (std::FILE* pFile = std::fopen("/proc/self/status", "re")) {
        char szLine[256];
        while (std::fgets(szLine, sizeof szLine, pFile))
            if (std::sscanf(szLine, "Umask: %o", &nMask) == 1)
                break;
        std::fclose(pFile);
    }
    return static_cast<mode_t>(0777 & ~nMask);
}

fs::path ToPath(const char* psz)
{
    std::string s = psz ? psz : "";
    std::replace(s.begin(), s.end(), '\\', '/');
    return fs::path(s);
}

}

bool RenameNoReplace(const fs::path& from, const fs::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    std::error_code ec;
    if (fs::exists(fs::symlink_status(to, ec)))
        return false;
    fs::rename(from, to, ec);
    return !ec;
}

int MakeBuildingFolder(const fs::path& parent, fs::path& built, bool bRestore)
{
    std::string strTemplate = (parent / ((bRestore ? RestoreFolderPrefix() : CopyFolderPrefix()) + "XXXXXX")).string();
    if (!::mkdtemp(strTemplate.data())) {
        tarvic::NoteFileError(errno, parent.string());
        return -1;
    }
    built = strTemplate;
    const int fd = ::open(strTemplate.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || ::fchmod(fd, FolderMode()) != 0) {
        if (fd >= 0)
            ::close(fd);
        std::error_code ec;
        fs::remove_all(built, ec);
        return -1;
    }
    return fd;
}

namespace {

// Copies one regular file into the folder being built, with its mode and time of modification, on disk.
bool CopyIntoBuilt(const fs::path& from, const fs::path& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (in < 0 || ::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        if (in >= 0)
            ::close(in);
        return false;
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = out >= 0;
    if (!ok)
        tarvic::NoteFileError(errno, to.string());
    char buf[65536];
    while (ok) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        ok = tarvic::WriteAllBytes(out, buf, static_cast<size_t>(n), to.string());
    }
    ::close(in);
    if (ok) {
        const struct timespec times[2] = {st.st_atim, st.st_mtim};
        int nErr = ::fchmod(out, st.st_mode & 07777) == 0 && ::futimens(out, times) == 0 ? 0 : errno;
        if (!nErr)
            nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Sync, to.string());
        if (!nErr && ::fsync(out) != 0)
            nErr = errno;
        ok = tarvic::NoteFileError(nErr, to.string()) == 0;
    }
    if (out >= 0 && ::close(out) != 0) {
        tarvic::NoteFileError(errno, to.string());
        ok = false;
    }
    return ok;
}

// Whether the items go into the target folder or one item takes the target's name.
bool IntoFolder(const char* source, const std::vector<fs::path>& items, const fs::path& target)
{
    std::error_code ec;
    return fs::is_directory(target, ec) || items.size() > 1 ||
           ToPath(source).filename().string().find_first_of("*?") != std::string::npos;
}

// What a copy or move takes and where it puts each item; the target folder is made when the items go
// into it. False when there is nothing to take, no target, or the folder cannot be made.
bool PrepareTransfer(const char* source, const char* target, std::vector<fs::path>& items, fs::path& to,
                     bool& bIntoFolder)
{
    items = ExpandSource(source ? source : "");
    to = ToPath(target);
    if (items.empty() || to.empty())
        return false;
    std::error_code ec;
    bIntoFolder = IntoFolder(source, items, to);
    return !(bIntoFolder && !fs::is_directory(to, ec) && !fs::create_directories(to, ec));
}

}

BOOL IsValidConfigName(const char* name)
{
    return SysIsConfigName(name) ? TRUE : FALSE;
}

CString ReadDescCnf(const char* file, const char* key)
{
    char buf[1500] = {};
    GetPrivateProfileString(kDescCnfSection, key, "", buf, sizeof buf, file);
    return CString(buf);
}

BOOL WriteDescCnf(const char* file, const char* key, const char* value)
{
    return WritePrivateProfileString(kDescCnfSection, key, value, file);
}

bool MatchWildcard(const char* pattern, const char* name)
{
    std::string p = pattern ? pattern : "", n = name ? name : "";
    if (p == "*.*" || p == "*")
        return true;
    // Iterative match with one back-tracking point for the last '*'.
    size_t pi = 0, ni = 0, star = std::string::npos, mark = 0;
    while (ni < n.size()) {
        if (pi < p.size() && (p[pi] == '?' || Upper(p[pi]) == Upper(n[ni]))) {
            ++pi, ++ni;
        } else if (pi < p.size() && p[pi] == '*') {
            star = pi++;
            mark = ni;
        } else if (star != std::string::npos) {
            pi = star + 1;
            ni = ++mark;
        } else {
            return false;
        }
    }
    // "name.*" also matches "name", as on Windows.
    while (pi < p.size() && (p[pi] == '*' || (p[pi] == '.' && pi + 1 < p.size() && p[pi + 1] == '*')))
        ++pi;
    return pi == p.size();
}

BOOL CopyFolderFiles(const char* sourcePattern, const char* targetFolder)
{
    SetConfigLastError(CString());
    // A full disk is said, naming the copy's target (what is written is a folder no list shows).
    CDiskFullWatch diskFull;
    fs::path target = ToPath(targetFolder);
    const fs::path source = ToPath(sourcePattern).parent_path();
    bool bListed = true;
    std::vector<fs::path> items = ExpandSource(sourcePattern ? sourcePattern : "", &bListed);
    std::error_code ec;
    if (!bListed || (items.empty() && !fs::exists(source, ec)))
        return FALSE; // no source folder to copy from
    // A save cut short left its files half written: the start that opens the folder puts them right first.
    if (fs::exists(fs::symlink_status(source / SAVE_JOURNAL_NAME, ec))) {
        SetConfigLastError(GetConfigManagerApp().FormatString(IDS_COPY_SAVE_CUT, source.c_str()));
        return FALSE;
    }
    // A name no list shows would be a configuration nobody sees.
    if (target.empty() || tarvic::IsTempFileName(target.filename().string()) ||
        fs::exists(fs::symlink_status(target, ec)))
        return FALSE; // it exists already
    const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    fs::path built;
    const int nLock = MakeBuildingFolder(parent, built, false);
    if (nLock < 0) {
        if (diskFull.IsDiskFull())
            SetConfigLastError(GetConfigManagerApp().FormatString(IDS_COPY_DISK_FULL, target.c_str()));
        return FALSE;
    }
    bool ok = true;
    for (const fs::path& p : items) {
        if (!ok)
            break;
        if (!fs::is_regular_file(fs::symlink_status(p, ec)))
            continue; // files only, never what a link points to
        // A save's temporaries belong to the folder they were written in, as in a backup.
        if (tarvic::IsTempFileName(p.filename().string()))
            continue;
        ok = CopyIntoBuilt(p, built / p.filename());
    }
    // Whole and on disk, the copy takes its name.
    if (ok && !tarvic::SyncPath(built.string())) {
        tarvic::NoteFileError(errno, target.string());
        ok = false;
    }
    if (ok) {
        int nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Rename, target.string());
        if (nErr == 0 && !RenameNoReplace(built, target))
            nErr = errno;
        ok = tarvic::NoteFileError(nErr, target.string()) == 0;
    }
    if (!ok) {
        fs::remove_all(built, ec);
        ::close(nLock);
        if (diskFull.IsDiskFull())
            SetConfigLastError(GetConfigManagerApp().FormatString(IDS_COPY_DISK_FULL, target.c_str()));
        return FALSE;
    }
    tarvic::SyncPath(parent.string());
    ::close(nLock);
    return TRUE;
}

int SweepConfigRoot(const std::string& root, std::vector<std::string>* pRestores)
{
    std::vector<fs::path> found;
    std::error_code ec;
    int nRemoved = 0;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string strName = it->path().filename().string();
        std::error_code ecEntry;
        if (strName.rfind(CopyFolderPrefix(), 0) == 0 || strName.rfind(RestoreFolderPrefix(), 0) == 0)
            found.push_back(it->path());
        else if (tarvic::IsTempFileName(strName) && it->symlink_status(ecEntry).type() == fs::file_type::regular &&
                 fs::remove(it->path(), ecEntry))
            ++nRemoved; // a write of "configpath.ini" cut short
    }
    for (const fs::path& p : found) {
        const int fd = ::open(p.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue; // gone, or no folder of ours
        // A copy still being built holds the lock.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ecRemove;
            fs::remove_all(p, ecRemove);
            if (!ecRemove)
                ++nRemoved;
            // A restore cut short is said: the user asked for a configuration that was not made.
            if (!ecRemove && pRestores && p.filename().string().rfind(RestoreFolderPrefix(), 0) == 0)
                pRestores->push_back(p.string());
        }
        ::close(fd);
    }
    return nRemoved;
}

BOOL ShellRename(const char* oldFolder, const char* newFolder)
{
    fs::path from = ToPath(oldFolder), to = ToPath(newFolder);
    if (from.empty() || to.empty())
        return FALSE;
    return RenameNoReplace(from, to) ? TRUE : FALSE;
}

BOOL RenameConfigFolder(const std::string& root, const std::string& from, const std::string& to, const char* activeName)
{
    SetConfigLastError(CString());
    // A full disk is said, naming the file it struck (the pointer's file, or the folder's new name).
    CDiskFullWatch diskFull;
    auto fail = [&diskFull] {
        if (diskFull.IsDiskFull())
            SetConfigLastError(GetConfigManagerApp().FormatString(IDS_RENAME_DISK_FULL, diskFull.GetPlace().c_str()));
        return FALSE;
    };
    // The folder renamed may have a name made outside (any one folder of the root); the new one is checked.
    if (from.empty() || from == "." || from == ".." || from.find('/') != std::string::npos ||
        !IsValidConfigName(to.c_str()) || tarvic::IsTempFileName(to))
        return FALSE;
    const fs::path base(root);
    // The pointer's note first: whatever instant a kill comes, the pointer finds the folder.
    if (activeName && !SysNoteConfigRename(to.c_str(), nullptr))
        return fail();
    const fs::path target = base / to;
    int nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Rename, target.string());
    if (nErr == 0 && !RenameNoReplace(base / from, target))
        nErr = errno ? errno : EIO;
    if (nErr != 0) {
        tarvic::NoteFileError(nErr, target.string());
        if (activeName)
            SysNoteConfigRename(nullptr, nullptr);
        return fail();
    }
    // The new name is on disk before the pointer names it.
    tarvic::SyncPath(base.string());
    // A pointer that cannot be written keeps its note, which names the folder.
    if (activeName)
        SysSetParam(SYS_PARAM_CONFIG_PATH, activeName, nullptr);
    return TRUE;
}

BOOL ShellDelete(const char* folder, BOOL confirm)
{
    std::vector<fs::path> items = ExpandSource(folder ? folder : "");
    if (items.empty())
        return FALSE;
    if (confirm) {
        CString text = CString("Do you want to delete '") + (folder ? folder : "") + "'?";
        if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return FALSE;
    }
    std::error_code ec;
    for (const fs::path& p : items) {
        fs::remove_all(p, ec);
        if (ec)
            return FALSE;
    }
    return TRUE;
}

BOOL ShellCopy(const char* source, const char* target, BOOL)
{
    std::vector<fs::path> items;
    fs::path to;
    bool bIntoFolder = false;
    if (!PrepareTransfer(source, target, items, to, bIntoFolder))
        return FALSE;
    for (const fs::path& p : items) {
        fs::path dest = FreeName(bIntoFolder ? to / p.filename() : to);
        if (!CopyTree(p, dest))
            return FALSE;
    }
    return TRUE;
}

BOOL ShellMove(const char* source, const char* target, BOOL confirm)
{
    std::vector<fs::path> items;
    fs::path to;
    bool bIntoFolder = false;
    if (!PrepareTransfer(source, target, items, to, bIntoFolder))
        return FALSE;
    std::error_code ec;
    for (const fs::path& p : items) {
        fs::path dest = bIntoFolder ? to / p.filename() : to;
        if (fs::exists(fs::symlink_status(dest, ec))) {
            if (confirm) {
                CString text = CString("Do you want to replace '") + dest.c_str() + "'?";
                if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
                    continue;
            }
            if (fs::is_directory(dest, ec) != fs::is_directory(p, ec))
                return FALSE;
            fs::remove_all(dest, ec);
        }
        if (!MoveItem(p, dest))
            return FALSE;
    }
    return TRUE;
}

BOOL CopyOneFile(const char* source, const char* target)
{
    std::error_code ec;
    fs::path from = ToPath(source);
    if (fs::is_regular_file(from, ec) && CopyFileSafely(from, ToPath(target)))
        return TRUE;
    CString text = CString("Failure to copy '") + (source ? source : "") + "'";
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONSTOP) == IDCANCEL ? FALSE : TRUE;
}

BOOL MoveOneFile(const char* source, const char* target)
{
    std::error_code ec;
    fs::path from = ToPath(source), to = ToPath(target);
    if (fs::is_regular_file(from, ec) && !fs::is_directory(to, ec) && MoveItem(from, to))
        return TRUE;
    CString text = CString("Failure to move '") + (source ? source : "") + "'";
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONSTOP) == IDCANCEL ? FALSE : TRUE;
}

BOOL DeleteOneFile(const char* file)
{
    std::error_code ec;
    fs::path p = ToPath(file);
    if (!fs::is_directory(p, ec) && fs::remove(p, ec) && !ec)
        return TRUE;
    CString text = CString("Failure to delete '") + (file ? file : "") + "'";
    return AfxMessageBox(text, MB_OKCANCEL | MB_ICONSTOP) == IDCANCEL ? FALSE : TRUE;
}

CString ConfigDateToday()
{
    std::time_t now = std::time(nullptr);
    std::tm tmNow {};
    ::localtime_r(&now, &tmNow);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d.%m.%Y", &tmNow);
    return CString(buf);
}

bool GetConfigRoot(std::string& root, char* error)
{
    char stored[SYS_VALUE_SIZE];
    if (!SysGetParam(SYS_PARAM_STORED_DATA, stored, error))
        return false;
    root = stored;
    if (root.empty() || root.back() != '/')
        root += '/';
    root += "Config/";
    return true;
}

std::vector<std::string> ListConfigs(const std::string& root)
{
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !tarvic::IsTempFileName(it->path().filename().string()))
            out.push_back(it->path().filename().string());
    std::sort(out.begin(), out.end(), LessNoCase);
    return out;
}

std::string FindConfig(const std::string& root, const std::string& name)
{
    std::string want = UpperAscii(name);
    for (const auto& n : ListConfigs(root))
        if (UpperAscii(n) == want)
            return n;
    return std::string();
}

BOOL CreateConfigFolder(const std::string& root, const std::string& name, const char* description)
{
    // Whoever calls, the new folder is one folder inside the root.
    // A temporary's name is no configuration: no list would show it.
    if (!IsValidConfigName(name.c_str()) || tarvic::IsTempFileName(name))
        return FALSE;
    fs::path folder = fs::path(root) / name;
    if (::mkdir(folder.c_str(), 0777) != 0)
        return FALSE;
    if (!WriteNewDescCnf(folder, name, description)) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        return FALSE;
    }
    return TRUE;
}

bool WriteNewDescCnf(const fs::path& folder, const std::string& name, const char* description)
{
    std::string file = (folder / kDescCnfFile).string();
    CString today = ConfigDateToday();
    std::string text = description ? description : "";
    if (text.empty())
        text = "Description Configuration " + name;
    return WriteDescCnf(file.c_str(), kDescCreate, today) && WriteDescCnf(file.c_str(), kDescModif, today) &&
           WriteDescCnf(file.c_str(), kDescDescription, text.c_str());
}
