#include "platform/SaveTransaction.h"

#include "platform/DiskFull.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <filesystem>
#include <grp.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <set>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvic {

namespace {

std::mutex& HookLock()
{
    static std::mutex s_lock;
    return s_lock;
}

FileFaultHook& Hook()
{
    static FileFaultHook s_fnHook;
    return s_fnHook;
}

mode_t NewFileMode()
{
    // umask can only be read by setting it; /proc tells it without a race.
    if (std::FILE* pFile = std::fopen("/proc/self/status", "re")) {
        char szLine[256];
        unsigned int nMask = 0;
        bool bFound = false;
        while (!bFound && std::fgets(szLine, sizeof szLine, pFile))
            bFound = std::sscanf(szLine, "Umask: %o", &nMask) == 1;
        std::fclose(pFile);
        if (bFound)
            return static_cast<mode_t>(0666 & ~nMask);
    }
    return 0644;
}

}

namespace detail {

// A copy for the rare folder that takes no hard links: it is on disk, with the
// original's mode, before the journal names it as what a recovery puts back.
bool CopyAside(const std::string& strFrom, const std::string& strTo)
{
    const int in = ::open(strFrom.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return false;
    struct stat st {};
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        errno = EINVAL;
        return false;
    }
    const int out = ::open(strTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool bOk = out >= 0;
    char buf[65536];
    ssize_t n = 0;
    while (bOk && (n = ::read(in, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        bOk = n > 0 && WriteAllBytes(out, buf, static_cast<size_t>(n), strTo);
    }
    int nErr = bOk ? 0 : (errno ? errno : EIO);
    ::close(in);
    if (bOk && ::fchmod(out, st.st_mode & 07777) != 0)
        nErr = errno;
    if (!nErr)
        nErr = InjectedFileFault(EN_FILE_OP::Sync, strTo);
    if (!nErr && ::fsync(out) != 0)
        nErr = errno;
    if (out >= 0 && ::close(out) != 0 && !nErr)
        nErr = errno;
    // Its name is durable too: the journal line that names it may reach the disk first.
    if (!nErr && !SyncPath(std::filesystem::path(strTo).parent_path().string()))
        nErr = errno ? errno : EIO;
    if (nErr) {
        if (out >= 0)
            ::unlink(strTo.c_str());
        errno = NoteFileError(nErr, strFrom);
        return false;
    }
    return true;
}

}

#ifdef TARVIC_TEST_HOOKS
namespace {

long EnvNumber(const char* pszName)
{
    const char* psz = std::getenv(pszName);
    return psz ? std::strtol(psz, nullptr, 10) : 0;
}

// The crash test's hook in a test build: TARVIC_TEST_FILE_LOG lists every
// operation, TARVIC_TEST_KILL_AT=N ends the process by SIGKILL at the N-th,
// (TARVIC_TEST_KILL_SIGNAL another signal), TARVIC_TEST_FAIL_AT=N fails the
// N-th, TARVIC_TEST_RESTORE_FAIL_FROM=K fails
// a roll-back's renames from its K-th on.
int EnvFileFault(EN_FILE_OP enOp, const std::string& strPath)
{
    static const long s_nKillAt = EnvNumber("TARVIC_TEST_KILL_AT");
    static const long s_nFailAt = EnvNumber("TARVIC_TEST_FAIL_AT");
    static const long s_nRestoreFailFrom = EnvNumber("TARVIC_TEST_RESTORE_FAIL_FROM");
    static const char* const s_pszLog = std::getenv("TARVIC_TEST_FILE_LOG");
    static long s_nOps = 0;
    static long s_nRestores = 0;
    const long nOp = ++s_nOps;
    if (s_pszLog && *s_pszLog) {
        static const char* const s_apszKinds[] = {"write", "sync", "rename", "restore", "commit", "link"};
        const int nKind = enOp == EN_FILE_OP::Write     ? 0
                          : enOp == EN_FILE_OP::Sync    ? 1
                          : enOp == EN_FILE_OP::Rename  ? 2
                          : enOp == EN_FILE_OP::Restore ? 3
                          : enOp == EN_FILE_OP::Commit  ? 4
                                                        : 5;
        const std::string strLine = std::to_string(nOp) + " " + s_apszKinds[nKind] + " " + strPath + "\n";
        const int fd = ::open(s_pszLog, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
        if (fd >= 0) {
            [[maybe_unused]] ssize_t n = ::write(fd, strLine.data(), strLine.size());
            ::close(fd);
        }
    }
    static const long s_nSignal = EnvNumber("TARVIC_TEST_KILL_SIGNAL");
    if (nOp == s_nKillAt)
        ::kill(::getpid(), s_nSignal > 0 ? static_cast<int>(s_nSignal) : SIGKILL);
    if (nOp == s_nFailAt)
        return enOp == EN_FILE_OP::Write ? ENOSPC : EIO;
    if (enOp == EN_FILE_OP::Restore && s_nRestoreFailFrom > 0 && ++s_nRestores >= s_nRestoreFailFrom)
        return EIO;
    return 0;
}

}
#endif

int InjectedFileFault(EN_FILE_OP enOp, const std::string& strPath)
{
#ifdef TARVIC_TEST_HOOKS
    if (int nErr = EnvFileFault(enOp, strPath))
        return nErr;
#endif
    std::lock_guard<std::mutex> lock(HookLock());
    return Hook() ? Hook()(enOp, strPath) : 0;
}

FileFaultHook SetFileFaultHook(FileFaultHook fnHook)
{
    std::lock_guard<std::mutex> lock(HookLock());
    FileFaultHook fnPrevious = std::move(Hook());
    Hook() = std::move(fnHook);
    return fnPrevious;
}

bool WriteAllBytes(int fd, const void* pData, size_t nSize, const std::string& strPath)
{
    if (nSize == 0)
        return true;
    auto fail = [&strPath](int nErr) {
        // A part of a save that could not be written fails the whole save.
        if (CSaveTransaction* pSave = CSaveTransaction::Current())
            pSave->SetFailed();
        errno = NoteFileError(nErr, strPath);
        return false;
    };
    if (int nErr = InjectedFileFault(EN_FILE_OP::Write, strPath))
        return fail(nErr);
    const char* p = static_cast<const char*>(pData);
    while (nSize > 0) {
        ssize_t n = ::write(fd, p, nSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(ENOSPC);
        p += n;
        nSize -= static_cast<size_t>(n);
    }
    return true;
}

namespace {
std::string FolderOf(const std::string& strPath);
std::string Absolute(const std::string& strPath);
}

int CreateTempBeside(const std::string& strTarget, std::string& strTemp)
{
    // A save names each folder it leaves temporaries in before the first one is made.
    if (CSaveTransaction* pSave = CSaveTransaction::Current(); pSave && !pSave->NoteFolder(FolderOf(Absolute(strTarget)))) {
        const int nErr = errno ? errno : EIO;
        pSave->SetFailed();
        strTemp.clear();
        errno = nErr;
        return -1;
    }
    strTemp = strTarget + TEMP_FILE_MARK + "XXXXXX";
    int fd = ::mkostemp(strTemp.data(), O_CLOEXEC);
    if (fd < 0) {
        strTemp.clear();
        errno = NoteFileError(errno, strTarget);
        return -1;
    }
    // The new file keeps the mode of the one it replaces; a new one follows the umask.
    struct stat st {};
    const mode_t mode = ::stat(strTarget.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    ::fchmod(fd, mode);
    return fd;
}

namespace {

std::string FolderOf(const std::string& strPath)
{
    const size_t n = strPath.find_last_of('/');
    if (n == std::string::npos)
        return ".";
    return n == 0 ? std::string("/") : strPath.substr(0, n);
}

// The journal names targets by absolute path (a start may run from anywhere),
// written one way: no doubled separator, no "." step, no trailing separator.
std::string Absolute(const std::string& strPath)
{
    std::string strFull = strPath;
    if (strFull.empty() || strFull[0] != '/') {
        char szCwd[4096];
        if (::getcwd(szCwd, sizeof szCwd))
            strFull = std::string(szCwd) + "/" + strFull;
    }
    std::string strOut;
    size_t nPos = 0;
    while (nPos <= strFull.size()) {
        const size_t nEnd = std::min(strFull.find('/', nPos), strFull.size());
        const std::string strStep = strFull.substr(nPos, nEnd - nPos);
        if (!strStep.empty() && strStep != ".")
            strOut += "/" + strStep;
        nPos = nEnd + 1;
    }
    return strOut.empty() ? std::string("/") : strOut;
}

bool Exists(const std::string& strPath)
{
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) == 0;
}

bool IsFolder(const std::string& strPath)
{
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Removes a folder and what it holds; links are removed, never followed.
bool RemoveTree(const std::string& strPath)
{
    std::error_code ec;
    std::filesystem::remove_all(strPath, ec);
    return !ec;
}

std::string RetiredFolderName(const std::string& strFolder)
{
    return strFolder + TEMP_FILE_MARK + "-old";
}

bool IsReplacementFolderName(std::string_view strName)
{
    const std::string strNew = std::string(TEMP_FILE_MARK) + "-new";
    const std::string strOld = std::string(TEMP_FILE_MARK) + "-old";
    auto endsWith = [&](const std::string& strEnd) {
        return strName.size() > strEnd.size() && strName.substr(strName.size() - strEnd.size()) == strEnd;
    };
    return endsWith(strNew) || endsWith(strOld);
}

// Old copies a failed recovery still needs: no clean-up of this process removes them.
std::mutex& PendingLock()
{
    static std::mutex s_lock;
    return s_lock;
}

std::set<std::string>& PendingBackups()
{
    static std::set<std::string> s_backups;
    return s_backups;
}

bool IsPendingBackup(const std::string& strPath)
{
    std::lock_guard<std::mutex> lock(PendingLock());
    return PendingBackups().count(strPath) != 0;
}

// The folders registered by role, beside the journal's own.
std::mutex& RootLock()
{
    static std::mutex s_lock;
    return s_lock;
}

struct ST_ROOT {
    std::string strFolder;
    std::set<std::string> files; // what a save replaces there
};

std::map<std::string, ST_ROOT>& Roots()
{
    static std::map<std::string, ST_ROOT> s_roots;
    return s_roots;
}

std::string RootFolder(const std::string& strRole)
{
    std::lock_guard<std::mutex> lock(RootLock());
    const auto it = Roots().find(strRole);
    return it == Roots().end() ? std::string() : it->second.strFolder;
}

bool IsRootFile(const std::string& strRole, const std::string& strName)
{
    std::lock_guard<std::mutex> lock(RootLock());
    const auto it = Roots().find(strRole);
    return it != Roots().end() && it->second.files.count(strName) != 0;
}

// strPath at or below strRoot: strRest receives the steps below it ("" for the root itself).
bool Below(const std::string& strPath, const std::string& strRoot, std::string& strRest)
{
    if (strRoot.empty())
        return false;
    if (strPath == strRoot) {
        strRest.clear();
        return true;
    }
    const std::string strPrefix = strRoot == "/" ? strRoot : strRoot + "/";
    if (strPath.compare(0, strPrefix.size(), strPrefix) != 0)
        return false;
    strRest = strPath.substr(strPrefix.size());
    return true;
}

// A descriptor closed when it goes.
class CFd
{
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd() { Reset(); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    CFd(CFd&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    void Reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    int Get() const { return m_fd; }

private:
    int m_fd;
};

bool ExistsAt(int fdFolder, const std::string& strName)
{
    struct stat st {};
    return ::fstatat(fdFolder, strName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Removes a folder below fdFolder and what it holds; links are removed, never followed.
bool RemoveTreeAt(int fdFolder, const std::string& strName, int nDepth = 0)
{
    const int fdSub = ::openat(fdFolder, strName.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fdSub < 0) {
        if (errno == ENOENT)
            return true;
        // Not a folder (a link among them): the name alone goes.
        return (errno == ENOTDIR || errno == ELOOP) && ::unlinkat(fdFolder, strName.c_str(), 0) == 0;
    }
    DIR* pDir = ::fdopendir(fdSub);
    if (!pDir) {
        ::close(fdSub);
        return false;
    }
    bool bOk = nDepth < 64;
    std::vector<std::string> names;
    while (const dirent* pEntry = ::readdir(pDir)) {
        const std::string strEntry = pEntry->d_name;
        if (strEntry != "." && strEntry != "..")
            names.push_back(strEntry);
    }
    for (const std::string& strEntry : names) {
        if (!bOk)
            break;
        struct stat st {};
        if (::fstatat(::dirfd(pDir), strEntry.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
            bOk = RemoveTreeAt(::dirfd(pDir), strEntry, nDepth + 1);
        else
            bOk = ::unlinkat(::dirfd(pDir), strEntry.c_str(), 0) == 0 || errno == ENOENT;
    }
    ::closedir(pDir);
    return bOk && (::unlinkat(fdFolder, strName.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// Opens the folder strRelative names below fdRoot step by step, never through
// a link ("" is the root). -1 with errno: ENOENT a step missing, ELOOP or ENOTDIR a link or a file.
int OpenBelow(int fdRoot, const std::string& strRelative)
{
    int fd = ::fcntl(fdRoot, F_DUPFD_CLOEXEC, 0);
    size_t nPos = 0;
    while (fd >= 0 && nPos < strRelative.size()) {
        const size_t nEnd = std::min(strRelative.find('/', nPos), strRelative.size());
        const std::string strStep = strRelative.substr(nPos, nEnd - nPos);
        const int fdNext = ::openat(fd, strStep.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int nErr = errno;
        ::close(fd);
        fd = fdNext;
        errno = nErr;
        nPos = nEnd + 1;
    }
    return fd;
}

// One line of the journal: the kind ('F' file, 'D' folder, 'T' a folder that
// may hold the save's temporaries), the role of the folder the names start from
// (empty: the journal's own folder), the target and its old copy below it, then
// the identities (inode numbers) of that folder, of what the save put under the
// target's name (for 'T' the folder itself) and of the old copy; each field as
// <length>:<bytes> (a name may hold any byte). A last line "C" marks the save
// decided: every new file is in place, the old copies are only to be removed.
// A line "R" after the token marks a restore of a backup (the start says so).
// The identities bind the journal to the folder it was written in (a copy of the
// folder has others, a rename keeps them) and to the files the save made: recovery
// removes or renames nothing that is not one of them. Device numbers are not kept:
// they may change when the machine starts again, which is when a journal is read.
// Last come the size and the modification time (ns) of the new file: a recovery puts
// a library file back only while it is still the file the save wrote (another
// configuration's save may have written it since). A file a save replaces twice
// gets a second line, with what it holds then.
std::string JournalLine(char cKind, const std::string& strRole, const std::string& strTarget, const std::string& strBackup,
                        ino_t nRoot, ino_t nNew, ino_t nBackup, unsigned long long nNewSize, unsigned long long nNewTime)
{
    std::string strLine(1, cKind);
    auto id = [](unsigned long long n) { return n == 0 ? std::string() : std::to_string(n); };
    for (const std::string& str : {strRole, strTarget, strBackup, id(nRoot), id(nNew), id(nBackup), id(nNewSize), id(nNewTime)})
        strLine += " " + std::to_string(str.size()) + ":" + str;
    return strLine + "\n";
}

struct ST_JOURNAL_ENTRY {
    char cKind = 'F';
    std::string strRole;
    std::string strTarget; // below the role's folder
    std::string strBackup; // the same; empty: none
    ino_t nRoot = 0;       // the role's folder when the save wrote the line
    ino_t nNew = 0;        // what the save put under the target's name (0: nothing)
    ino_t nBackup = 0;     // the old copy
    bool bStamped = false; // the size and time of the new file are known (not in a journal of version 3)
    unsigned long long nNewSize = 0;
    unsigned long long nNewTime = 0;
};

struct ST_JOURNAL {
    std::vector<ST_JOURNAL_ENTRY> entries; // 'F' and 'D'
    std::vector<ST_JOURNAL_ENTRY> folders; // 'T': every folder the save wrote in
    std::string strToken;                  // 'P': what the save's old copies are named with
    bool bRestore = false;                 // 'R': the save is a restore
    bool bCommitted = false;
};

// The name part "<mark>-old-<token>-" of the old copies of the save that token names.
std::string OldCopyPart(const std::string& strToken)
{
    return std::string(TEMP_FILE_MARK) + "-old-" + strToken + "-";
}

// Version 3 binds its entries to the folders and files the save made, version 4
// also to the new files' sizes and times (a journal of version 3 is still
// followed); version 2 named them only, version 1 by absolute names: neither is followed.
constexpr const char* JOURNAL_HEADER = "tarvic save journal 4\n";
constexpr const char* JOURNAL_HEADER_3 = "tarvic save journal 3\n";
constexpr size_t MAX_JOURNAL_SIZE = 16 * 1024 * 1024;

bool ParseField(const std::string& strData, size_t& nPos, std::string& strField)
{
    if (nPos >= strData.size() || strData[nPos] != ' ')
        return false;
    ++nPos;
    size_t nLength = 0;
    size_t nDigits = 0;
    while (nPos < strData.size() && strData[nPos] >= '0' && strData[nPos] <= '9' && nDigits < 8) {
        nLength = nLength * 10 + static_cast<size_t>(strData[nPos] - '0');
        ++nPos;
        ++nDigits;
    }
    if (nDigits == 0 || nPos >= strData.size() || strData[nPos] != ':' || strData.size() - nPos - 1 < nLength)
        return false;
    strField = strData.substr(nPos + 1, nLength);
    nPos += 1 + nLength;
    return strField.find('\0') == std::string::npos;
}

// A number field: decimal digits, or empty for none (0).
bool ParseNumber(const std::string& strData, size_t& nPos, unsigned long long& n)
{
    std::string strField;
    if (!ParseField(strData, nPos, strField) || strField.size() > 20)
        return false;
    n = 0;
    for (const char c : strField) {
        if (c < '0' || c > '9' || n > (~0ULL - 9) / 10)
            return false;
        n = n * 10 + static_cast<unsigned long long>(c - '0');
    }
    return true;
}

// An identity field: a number an inode number holds.
bool ParseIdentity(const std::string& strData, size_t& nPos, ino_t& nId)
{
    unsigned long long n = 0;
    if (!ParseNumber(strData, nPos, n))
        return false;
    nId = static_cast<ino_t>(n);
    return static_cast<unsigned long long>(nId) == n;
}

// A name below a folder as a save writes it: steps joined by one '/', none
// empty, "." or ".."; the empty name (the folder itself) only where allowed.
bool IsPlainRelative(const std::string& strPath, bool bFolderItself)
{
    if (strPath.empty())
        return bFolderItself;
    size_t nPos = 0;
    for (;;) {
        const size_t nEnd = std::min(strPath.find('/', nPos), strPath.size());
        const std::string_view step(strPath.data() + nPos, nEnd - nPos);
        if (step.empty() || step == "." || step == "..")
            return false;
        if (nEnd == strPath.size())
            return true;
        nPos = nEnd + 1;
    }
}

// An entry is believed only when it names what a save of ours would: a target
// below a folder this process knows, an old copy beside it under a
// temporary's name; a folder the save made new lies in the journal's own folder.
bool IsSoundEntry(const ST_JOURNAL_ENTRY& entry)
{
    if (!entry.strRole.empty() && RootFolder(entry.strRole).empty())
        return false;
    // Every line names the folder it was written in; what it removes or renames, by identity.
    if (entry.nRoot == 0 || (entry.strBackup.empty() != (entry.nBackup == 0)))
        return false;
    const std::string& t = entry.strTarget;
    // In a folder of a role (the library, which anyone may list and stat), only the
    // files a save replaces there, each with the old copy it kept, and that folder's
    // temporaries: nothing there is removed or made new on a journal's word.
    if (!entry.strRole.empty()) {
        if (entry.cKind == 'T')
            return t.empty() && entry.strBackup.empty();
        if (entry.cKind != 'F' || entry.strBackup.empty() || !IsRootFile(entry.strRole, t))
            return false;
    }
    if (entry.cKind == 'T')
        return IsPlainRelative(t, true) && entry.strBackup.empty();
    if (!IsPlainRelative(t, false))
        return false;
    if (entry.strBackup.empty())
        return entry.nNew != 0 && (entry.cKind == 'F' || (entry.strRole.empty() && t.find('/') == std::string::npos));
    if (entry.cKind == 'D')
        return entry.strBackup == RetiredFolderName(t);
    const std::string strPrefix = t + TEMP_FILE_MARK;
    return entry.strBackup.compare(0, strPrefix.size(), strPrefix) == 0 && entry.strBackup.find('/', strPrefix.size()) == std::string::npos;
}

// Reads the journal's complete entries; a last line cut short by a crash was
// written before its rename, so it is left out. False: not a journal of ours.
bool ParseJournal(const std::string& strData, ST_JOURNAL& journal)
{
    const std::string strHeader = JOURNAL_HEADER;
    const std::string strHeader3 = JOURNAL_HEADER_3;
    const bool bStamped = strData.compare(0, strHeader.size(), strHeader) == 0;
    // A journal cut short before its header was synced holds no rename yet.
    if (!bStamped && strData.compare(0, strHeader3.size(), strHeader3) != 0)
        return strHeader.compare(0, strData.size(), strData) == 0 || strHeader3.compare(0, strData.size(), strData) == 0;
    size_t nPos = strHeader.size();
    while (nPos < strData.size()) {
        if (journal.bCommitted)
            return false; // nothing follows the mark
        ST_JOURNAL_ENTRY entry;
        entry.cKind = strData[nPos++];
        if (entry.cKind == 'C') {
            if (nPos >= strData.size())
                return true; // the mark cut short: not decided
            if (strData[nPos++] != '\n')
                return false;
            journal.bCommitted = true;
            continue;
        }
        if (entry.cKind == 'P') {
            // The save's token: once, letters and digits.
            const size_t nStart = nPos;
            std::string strToken;
            if (!ParseField(strData, nPos, strToken) || nPos >= strData.size())
                return strData.find('\n', nStart) == std::string::npos;
            if (strData[nPos++] != '\n' || !journal.strToken.empty() || strToken.empty() ||
                !std::all_of(strToken.begin(), strToken.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
                return false;
            journal.strToken = strToken;
            continue;
        }
        if (entry.cKind == 'R') {
            // Once, before the entries; cut short it says nothing yet.
            if (nPos >= strData.size())
                return true;
            if (strData[nPos++] != '\n' || journal.bRestore || !journal.entries.empty() || !journal.folders.empty())
                return false;
            journal.bRestore = true;
            continue;
        }
        if (entry.cKind != 'F' && entry.cKind != 'D' && entry.cKind != 'T')
            return false;
        const size_t nStart = nPos;
        if (!ParseField(strData, nPos, entry.strRole) || !ParseField(strData, nPos, entry.strTarget) ||
            !ParseField(strData, nPos, entry.strBackup) || !ParseIdentity(strData, nPos, entry.nRoot) ||
            !ParseIdentity(strData, nPos, entry.nNew) || !ParseIdentity(strData, nPos, entry.nBackup) ||
            (bStamped && (!ParseNumber(strData, nPos, entry.nNewSize) || !ParseNumber(strData, nPos, entry.nNewTime))) ||
            nPos >= strData.size()) {
            // The last entry, cut short, announced a rename that never ran; a broken one before others is no journal of ours.
            return strData.find('\n', nStart) == std::string::npos;
        }
        if (strData[nPos++] != '\n' || !IsSoundEntry(entry))
            return false;
        entry.bStamped = bStamped;
        // A library file the save replaced again: what it holds now, with the old copy of the first time.
        const auto itSame = std::find_if(journal.entries.begin(), journal.entries.end(), [&](const ST_JOURNAL_ENTRY& other) {
            return entry.cKind == 'F' && !entry.strRole.empty() && other.cKind == 'F' && other.strRole == entry.strRole &&
                   other.strTarget == entry.strTarget;
        });
        if (itSame != journal.entries.end()) {
            if (itSame->strBackup != entry.strBackup || itSame->nBackup != entry.nBackup || itSame->nRoot != entry.nRoot)
                return false;
            *itSame = std::move(entry);
            continue;
        }
        (entry.cKind == 'T' ? journal.folders : journal.entries).push_back(std::move(entry));
    }
    return true;
}

// A replaced target as recovery reaches it: by the folder's handle and a name in it.
struct ST_ENTRY_AT {
    int fdFolder = -1;     // -1: the folder is gone, nothing of it to put back
    std::string strName;   // the target in it
    std::string strBackup; // its old copy in it (empty: none)
    bool bFolder = false;
    std::string strPath;       // the target's path, for messages and the hook
    std::string strBackupPath; // the old copy's, for the clean-ups of this process
    // A library file changed since the save wrote it: left as it is, its old copy goes.
    bool bLeave = false;
};

// The folders the entries lie in, opened once and closed together.
class CFolderHandles
{
public:
    // fdRoot (or the role's folder) then the steps of strRelative; -1 with errno as OpenBelow.
    int Open(int fdRoot, const std::string& strRootPath, const std::string& strRelative)
    {
        const std::string strKey = strRootPath + "\n" + strRelative;
        if (const auto it = m_opened.find(strKey); it != m_opened.end()) {
            errno = it->second.second;
            return it->second.first.Get();
        }
        const int fd = OpenBelow(fdRoot, strRelative);
        const int nErr = fd < 0 ? errno : 0;
        m_opened.emplace(strKey, std::make_pair(CFd(fd), nErr));
        errno = nErr;
        return fd;
    }
    // A folder by its own path (a save's own folders, or a role's folder).
    int OpenPath(const std::string& strPath)
    {
        const auto it = m_byPath.find(strPath);
        if (it != m_byPath.end())
            return it->second.Get();
        const int fd = ::open(strPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        m_byPath.emplace(strPath, CFd(fd));
        return fd;
    }

private:
    std::map<std::string, std::pair<CFd, int>> m_opened;
    std::map<std::string, CFd> m_byPath;
};

// A save's own entries (absolute names of this process) as recovery's.
std::vector<ST_ENTRY_AT> EntriesAt(const std::vector<CSaveTransaction::ST_REPLACED>& replaced, CFolderHandles& handles)
{
    std::vector<ST_ENTRY_AT> entries;
    for (const auto& r : replaced) {
        ST_ENTRY_AT entry;
        const std::string strFolder = FolderOf(r.strTarget);
        entry.fdFolder = handles.OpenPath(strFolder);
        entry.strName = r.strTarget.substr(r.strTarget.find_last_of('/') + 1);
        if (!r.strBackup.empty())
            entry.strBackup = r.strBackup.substr(r.strBackup.find_last_of('/') + 1);
        entry.bFolder = r.bFolder;
        entry.strPath = r.strTarget;
        entry.strBackupPath = r.strBackup;
        entries.push_back(std::move(entry));
    }
    return entries;
}

// After the mark: the old copies go.
void RemoveOldCopies(const std::vector<ST_ENTRY_AT>& entries)
{
    for (const auto& entry : entries) {
        if (entry.strBackup.empty() || entry.fdFolder < 0)
            continue;
        if (entry.bFolder)
            RemoveTreeAt(entry.fdFolder, entry.strBackup);
        else
            ::unlinkat(entry.fdFolder, entry.strBackup.c_str(), 0);
    }
}

// Puts one replaced target back as it was; true when it is (also when an
// earlier try already did). Safe to run again after a crash at any point.
bool RestoreEntry(const ST_ENTRY_AT& entry)
{
    if (entry.fdFolder < 0)
        return true;
    const int fd = entry.fdFolder;
    if (entry.bLeave) {
        if (!entry.strBackup.empty())
            ::unlinkat(fd, entry.strBackup.c_str(), 0);
        return true;
    }
    if (entry.strBackup.empty()) {
        // The save made it new: it goes.
        if (!ExistsAt(fd, entry.strName))
            return true;
        if (int nErr = InjectedFileFault(EN_FILE_OP::Restore, entry.strPath)) {
            errno = nErr;
            return false;
        }
        return entry.bFolder ? RemoveTreeAt(fd, entry.strName) : ::unlinkat(fd, entry.strName.c_str(), 0) == 0;
    }
    // No old copy aside: the target was never replaced, or is back already.
    if (!ExistsAt(fd, entry.strBackup))
        return true;
    if (int nErr = InjectedFileFault(EN_FILE_OP::Restore, entry.strPath)) {
        errno = nErr;
        return false;
    }
    if (entry.bFolder) {
        if (ExistsAt(fd, entry.strName) && !RemoveTreeAt(fd, entry.strName))
            return false;
        return ::renameat(fd, entry.strBackup.c_str(), fd, entry.strName.c_str()) == 0;
    }
    if (::renameat(fd, entry.strBackup.c_str(), fd, entry.strName.c_str()) != 0)
        return false;
    // A rename between two links of one file does nothing: the old copy is the target still.
    if (ExistsAt(fd, entry.strBackup))
        ::unlinkat(fd, entry.strBackup.c_str(), 0);
    return true;
}

bool SyncAt(int fd, const std::string& strPath)
{
    if (int nErr = InjectedFileFault(EN_FILE_OP::Sync, strPath)) {
        errno = nErr;
        return false;
    }
    return ::fsync(fd) == 0;
}

// The first folder that could not be synced goes to pstrFailed (when none is named there yet).
bool SyncFolders(const std::vector<ST_ENTRY_AT>& entries, std::string* pstrFailed = nullptr)
{
    std::map<int, std::string> folders;
    for (const auto& entry : entries)
        if (entry.fdFolder >= 0) // a folder gone since holds nothing to make durable
            folders.emplace(entry.fdFolder, FolderOf(entry.strPath));
    bool bOk = true;
    int nErr = 0;
    for (const auto& [fd, strFolder] : folders) {
        if (SyncAt(fd, strFolder))
            continue;
        if (bOk)
            nErr = NoteFileError(errno, strFolder);
        if (bOk && pstrFailed && pstrFailed->empty())
            *pstrFailed = strFolder;
        bOk = false;
    }
    if (!bOk)
        errno = nErr;
    return bOk;
}

// Restores every entry, last first; the first failure is named in strFailed.
bool RestoreAll(const std::vector<ST_ENTRY_AT>& entries, int& nRestored, std::string& strFailed)
{
    bool bOk = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const bool bReplaced =
            !it->bLeave && it->fdFolder >= 0 && ExistsAt(it->fdFolder, it->strBackup.empty() ? it->strName : it->strBackup);
        if (RestoreEntry(*it)) {
            nRestored += bReplaced ? 1 : 0;
            continue;
        }
        if (bOk)
            strFailed = it->strPath;
        NoteFileError(errno, it->strPath);
        bOk = false;
    }
    return SyncFolders(entries, &strFailed) && bOk;
}

// True when the contents of two files in a folder are the same bytes.
bool SameContentsAt(int fdFolder, const std::string& strOne, const std::string& strOther)
{
    CFd one(::openat(fdFolder, strOne.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    CFd other(::openat(fdFolder, strOther.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat stOne {}, stOther {};
    if (one.Get() < 0 || other.Get() < 0 || ::fstat(one.Get(), &stOne) != 0 || ::fstat(other.Get(), &stOther) != 0 ||
        !S_ISREG(stOne.st_mode) || !S_ISREG(stOther.st_mode) || stOne.st_size != stOther.st_size)
        return false;
    char bufOne[16384], bufOther[16384];
    for (off_t nAt = 0; nAt < stOne.st_size;) {
        const ssize_t n = ::pread(one.Get(), bufOne, sizeof bufOne, nAt);
        if (n <= 0 || ::pread(other.Get(), bufOther, static_cast<size_t>(n), nAt) != n ||
            std::memcmp(bufOne, bufOther, static_cast<size_t>(n)) != 0)
            return false;
        nAt += n;
    }
    return true;
}

// What a target holds is what the save put there (the very file, unchanged), or still the
// old file (the rename never ran): putting the old copy back then loses nothing written since.
bool IsTheSavesFile(int fdFolder, const std::string& strName, const std::string& strBackup, const struct stat* pTarget,
                    const ST_JOURNAL_ENTRY& entry)
{
    if (pTarget && pTarget->st_ino == entry.nBackup)
        return true;
    if (pTarget && pTarget->st_ino == entry.nNew) {
        const unsigned long long nTime = static_cast<unsigned long long>(pTarget->st_mtim.tv_sec) * 1000000000ULL +
                                         static_cast<unsigned long long>(pTarget->st_mtim.tv_nsec);
        if (!entry.bStamped ||
            (static_cast<unsigned long long>(pTarget->st_size) == entry.nNewSize && nTime == entry.nNewTime))
            return true;
    }
    // An old copy made by copying (no hard link there) is another file with the same bytes.
    return pTarget && SameContentsAt(fdFolder, strName, strBackup);
}

bool RemoveJournal(const std::string& strJournal)
{
    if (::unlink(strJournal.c_str()) != 0 && errno != ENOENT)
        return false;
    // The save is decided already: a folder that cannot be synced changes nothing of it.
    const int fd = ::open(FolderOf(strJournal).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    return true;
}

// The files of a folder built aside: one test-hook step for the folder, however many files it holds.
bool SyncUnhooked(const std::string& strPath)
{
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    const bool bOk = ::fstat(fd, &st) == 0 && (!S_ISREG(st.st_mode) || ::fsync(fd) == 0);
    ::close(fd);
    return bOk;
}

bool SyncTree(const std::string& strFolder)
{
    bool bOk = true;
    if (DIR* pDir = ::opendir(strFolder.c_str())) {
        while (const dirent* pEntry = ::readdir(pDir)) {
            const std::string strName = pEntry->d_name;
            if (strName != "." && strName != ".." && IsFolder(strFolder + "/" + strName))
                bOk = SyncTree(strFolder + "/" + strName) && bOk;
            else if (strName != "." && strName != "..")
                bOk = SyncUnhooked(strFolder + "/" + strName) && bOk;
        }
        ::closedir(pDir);
    }
    return SyncPath(strFolder) && bOk;
}

}

bool SyncPath(const std::string& strPath)
{
    if (int nErr = InjectedFileFault(EN_FILE_OP::Sync, strPath)) {
        errno = nErr;
        return false;
    }
    const int fd = ::open(strPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    // A FIFO or device under the name has nothing to sync.
    const bool bOk = ::fstat(fd, &st) == 0 && (!(S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) || ::fsync(fd) == 0);
    ::close(fd);
    return bOk;
}

namespace {

// A replaced file keeps its mode, whoever made the temporary; one made private stays private.
void TakeModeOf(const std::string& strTarget, const std::string& strTemp)
{
    struct stat stTarget {};
    if (::lstat(strTarget.c_str(), &stTarget) != 0 || !S_ISREG(stTarget.st_mode))
        return;
    CFd temp(::open(strTemp.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat stTemp {};
    if (temp.Get() < 0 || ::fstat(temp.Get(), &stTemp) != 0 || !S_ISREG(stTemp.st_mode))
        return;
    if ((stTemp.st_mode & 077) == 0)
        return; // made private on purpose (a store of secrets): it stays as its writer made it
    const mode_t mode = stTarget.st_mode & 07777;
    if ((stTemp.st_mode & 07777) != mode)
        ::fchmod(temp.Get(), mode);
}

// A replaced folder keeps its mode, and each file it held that the new one holds again keeps its own.
void TakeFolderModes(const std::string& strFolder, const std::string& strBuilt)
{
    CFd old(::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    CFd built(::open(strBuilt.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat stOld {};
    if (old.Get() < 0 || built.Get() < 0 || ::fstat(old.Get(), &stOld) != 0)
        return;
    const int fdList = ::fcntl(built.Get(), F_DUPFD_CLOEXEC, 0);
    DIR* pDir = fdList >= 0 ? ::fdopendir(fdList) : nullptr;
    if (!pDir && fdList >= 0)
        ::close(fdList);
    std::vector<std::string> names;
    while (pDir) {
        const dirent* pEntry = ::readdir(pDir);
        if (!pEntry)
            break;
        names.emplace_back(pEntry->d_name);
    }
    if (pDir)
        ::closedir(pDir);
    for (const std::string& strName : names) {
        struct stat stNew {}, stWas {};
        if (::fstatat(built.Get(), strName.c_str(), &stNew, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(stNew.st_mode) ||
            ::fstatat(old.Get(), strName.c_str(), &stWas, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(stWas.st_mode))
            continue;
        if ((stNew.st_mode & 07777) != (stWas.st_mode & 07777)) {
            CFd file(::openat(built.Get(), strName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
            if (file.Get() >= 0)
                ::fchmod(file.Get(), stWas.st_mode & 07777);
        }
    }
    // Last: a folder that was read-only still took its files' modes first.
    ::fchmod(built.Get(), stOld.st_mode & 07777);
}

}

bool PutTempInPlace(const std::string& strTemp, const std::string& strTarget)
{
    int nErr = 0;
    TakeModeOf(strTarget, strTemp);
    // The new contents are on disk before any name points at them.
    if (!SyncPath(strTemp))
        nErr = errno ? errno : EIO;
    CSaveTransaction* pSave = CSaveTransaction::Current();
    if (!nErr && pSave && !pSave->KeepOld(strTarget, strTemp))
        nErr = errno ? errno : EIO;
    if (!nErr)
        nErr = InjectedFileFault(EN_FILE_OP::Rename, strTarget);
    if (!nErr && ::rename(strTemp.c_str(), strTarget.c_str()) != 0)
        nErr = errno;
    if (nErr) {
        ::unlink(strTemp.c_str());
        if (pSave)
            pSave->SetFailed();
        errno = NoteFileError(nErr, strTarget);
        return false;
    }
    // Alone, the rename is the whole save: it is made durable now.
    if (!pSave)
        SyncPath(FolderOf(strTarget));
    return true;
}

bool RemoveFileInPlace(const std::string& strTarget)
{
    struct stat st {};
    if (::lstat(strTarget.c_str(), &st) != 0)
        return errno == ENOENT;
    CSaveTransaction* pSave = CSaveTransaction::Current();
    int nErr = 0;
    if (pSave && !pSave->KeepOld(strTarget, {}))
        nErr = errno ? errno : EIO;
    // The name goes as a rename's would: one step of the file layer.
    if (!nErr)
        nErr = InjectedFileFault(EN_FILE_OP::Rename, strTarget);
    if (!nErr && ::unlink(strTarget.c_str()) != 0 && errno != ENOENT)
        nErr = errno;
    if (nErr) {
        if (pSave)
            pSave->SetFailed();
        errno = NoteFileError(nErr, strTarget);
        return false;
    }
    if (!pSave)
        SyncPath(FolderOf(strTarget));
    return true;
}

std::string BuildingFolderName(const std::string& strFolder)
{
    return strFolder + TEMP_FILE_MARK + "-new";
}

bool PutFolderInPlace(const std::string& strBuilt, const std::string& strFolder)
{
    CSaveTransaction* pSave = CSaveTransaction::Current();
    auto fail = [&](int nErr) {
        if (!strBuilt.empty())
            RemoveTree(strBuilt);
        if (pSave)
            pSave->SetFailed();
        errno = NoteFileError(nErr ? nErr : EIO, strFolder);
        return false;
    };
    if (!strBuilt.empty())
        TakeFolderModes(strFolder, strBuilt);
    // The copies are on disk before the folder takes the name.
    if (!strBuilt.empty() && !SyncTree(strBuilt))
        return fail(errno);
    std::string strRetired;
    if (pSave) {
        if (!pSave->KeepOldFolder(strFolder, strBuilt, strRetired))
            return fail(errno);
    } else if (Exists(strFolder)) {
        strRetired = RetiredFolderName(strFolder);
        RemoveTree(strRetired);
    }
    if (!strRetired.empty()) {
        if (int nErr = InjectedFileFault(EN_FILE_OP::Rename, strFolder))
            return fail(nErr);
        if (::rename(strFolder.c_str(), strRetired.c_str()) != 0)
            return fail(errno);
    }
    if (!strBuilt.empty()) {
        int nErr = InjectedFileFault(EN_FILE_OP::Rename, strFolder);
        if (!nErr && ::rename(strBuilt.c_str(), strFolder.c_str()) != 0)
            nErr = errno;
        if (nErr) {
            // Alone, the old folder goes back at once; inside a save the roll-back does it.
            if (!pSave && !strRetired.empty())
                ::rename(strRetired.c_str(), strFolder.c_str());
            return fail(nErr);
        }
    }
    // Inside a save the renames must be durable before its commit: a folder not synced fails it.
    if (!SyncPath(FolderOf(strFolder)) && pSave) {
        pSave->SetFailed();
        return false;
    }
    if (!pSave && !strRetired.empty())
        RemoveTree(strRetired);
    return true;
}

bool IsTempFileName(std::string_view strName)
{
    return strName.find(TEMP_FILE_MARK) != std::string_view::npos;
}

void SetSaveRootFolder(const std::string& strRole, const std::string& strFolder, const std::vector<std::string>& files)
{
    std::lock_guard<std::mutex> lock(RootLock());
    if (strFolder.empty())
        Roots().erase(strRole);
    else
        Roots()[strRole] = ST_ROOT{Absolute(strFolder), std::set<std::string>(files.begin(), files.end())};
}

namespace {

// The temporaries left in the folder fdFolder reaches (strFolder its path). A
// folder under a temporary's name that no save of ours leaves, and that holds
// something, is not removed: it is named in pForeign.
// A folder at or below a folder registered by role (the device library): several
// configurations' saves write there, each with its journal in its own folder.
bool IsSharedFolder(const std::string& strFolder)
{
    std::lock_guard<std::mutex> lock(RootLock());
    std::string strRest;
    for (const auto& [strRole, root] : Roots())
        if (Below(strFolder, root.strFolder, strRest))
            return true;
    return false;
}

bool IsOldCopyName(const std::string& strName)
{
    return strName.find(std::string(TEMP_FILE_MARK) + "-old") != std::string::npos;
}

int RemoveStaleTempFilesAt(int fdFolder, const std::string& strFolder, std::vector<std::string>* pForeign,
                           const std::string& strToken = {})
{
    // In a shared folder an old copy may be what another configuration's unfinished save
    // puts back: only the recovery of the save that made it (strToken) removes it.
    const bool bShared = IsSharedFolder(strFolder);
    const std::string strOwn = strToken.empty() ? std::string() : OldCopyPart(strToken);
    // The old copies are what a recovery still needs.
    if (ExistsAt(fdFolder, SAVE_JOURNAL_NAME))
        return 0;
    const int fdList = ::fcntl(fdFolder, F_DUPFD_CLOEXEC, 0);
    DIR* pDir = fdList >= 0 ? ::fdopendir(fdList) : nullptr;
    if (!pDir) {
        if (fdList >= 0)
            ::close(fdList);
        return 0;
    }
    std::vector<std::string> names;
    while (const dirent* pEntry = ::readdir(pDir))
        if (IsTempFileName(pEntry->d_name))
            names.emplace_back(pEntry->d_name);
    ::closedir(pDir);
    int nRemoved = 0;
    for (const std::string& strName : names) {
        if (IsPendingBackup(strFolder + "/" + strName) ||
            (bShared && IsOldCopyName(strName) && (strOwn.empty() || strName.find(strOwn) == std::string::npos)))
            continue;
        struct stat st {};
        if (::fstatat(fdFolder, strName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Any kind of entry under a temporary's name goes (a link is removed, not followed);
        // of folders those a folder replacement leaves, and empty ones.
        if (!S_ISDIR(st.st_mode)) {
            nRemoved += ::unlinkat(fdFolder, strName.c_str(), 0) == 0 ? 1 : 0;
        } else if (IsReplacementFolderName(strName)) {
            nRemoved += RemoveTreeAt(fdFolder, strName) ? 1 : 0;
        } else if (::unlinkat(fdFolder, strName.c_str(), AT_REMOVEDIR) == 0) {
            ++nRemoved;
        } else if (pForeign) {
            pForeign->push_back(strFolder + "/" + strName);
        }
    }
    return nRemoved;
}

}

namespace {

std::atomic<uid_t>& JournalOwner()
{
    static std::atomic<uid_t> s_nOwner{static_cast<uid_t>(-1)};
    return s_nOwner;
}

uid_t BelievedOwner()
{
    const uid_t nOwner = JournalOwner().load();
    return nOwner == static_cast<uid_t>(-1) ? ::geteuid() : nOwner;
}

std::mutex& AccountsLock()
{
    static std::mutex s_lock;
    return s_lock;
}

GroupAccountsLookup& AccountsLookup()
{
    static GroupAccountsLookup s_fnLookup;
    return s_fnLookup;
}

std::string AccountName(uid_t nUid)
{
    std::vector<char> buffer(16384);
    struct passwd pw {};
    struct passwd* pResult = nullptr;
    if (::getpwuid_r(nUid, &pw, buffer.data(), buffer.size(), &pResult) == 0 && pResult)
        return pw.pw_name;
    return std::to_string(static_cast<unsigned long>(nUid));
}

// The group's listed members and every account whose primary group it is.
ST_GROUP_ACCOUNTS SystemGroupAccounts(gid_t nGroup)
{
    ST_GROUP_ACCOUNTS group;
    group.strName = std::to_string(static_cast<unsigned long>(nGroup));
    std::vector<char> buffer(65536);
    struct group gr {};
    struct group* pGroup = nullptr;
    if (::getgrgid_r(nGroup, &gr, buffer.data(), buffer.size(), &pGroup) == 0 && pGroup) {
        group.strName = gr.gr_name;
        for (char** ppszMember = gr.gr_mem; ppszMember && *ppszMember; ++ppszMember) {
            std::vector<char> pwBuffer(16384);
            struct passwd pw {};
            struct passwd* pResult = nullptr;
            const bool bKnown = ::getpwnam_r(*ppszMember, &pw, pwBuffer.data(), pwBuffer.size(), &pResult) == 0 && pResult;
            group.accounts.emplace_back(bKnown ? pw.pw_uid : static_cast<uid_t>(-1), *ppszMember);
        }
    }
    // The password entries are read as one walk: one walker at a time.
    std::lock_guard<std::mutex> lock(AccountsLock());
    ::setpwent();
    while (const struct passwd* pPw = ::getpwent())
        if (pPw->pw_gid == nGroup)
            group.accounts.emplace_back(pPw->pw_uid, pPw->pw_name);
    ::endpwent();
    return group;
}

ST_GROUP_ACCOUNTS GroupAccounts(gid_t nGroup)
{
    GroupAccountsLookup fnLookup;
    {
        std::lock_guard<std::mutex> lock(AccountsLock());
        fnLookup = AccountsLookup();
    }
    return fnLookup ? fnLookup(nGroup) : SystemGroupAccounts(nGroup);
}

// As ssh treats its keys: a journal someone else could have written or replaced is no
// record of the user's own save, whatever it says (root may own the folder, and may write
// anything anyway). A group is judged by who is in it: the user's private group, which a
// umask of 002 lets write every folder the program makes, holds nobody else.
ST_JOURNAL_WRITERS WritersOf(const std::string& strJournal, const struct stat& stJournal, const std::string& strFolder,
                             const struct stat& stFolder)
{
    const uid_t nOwner = BelievedOwner();
    ST_JOURNAL_WRITERS writers;
    if (stJournal.st_uid != nOwner) {
        writers.enWho = EN_JOURNAL_WRITERS::OtherOwner;
        writers.strPath = strJournal;
        writers.strOwner = AccountName(stJournal.st_uid);
        return writers;
    }
    if (stFolder.st_uid != nOwner && stFolder.st_uid != 0) {
        writers.enWho = EN_JOURNAL_WRITERS::FolderOwner;
        writers.strPath = strFolder;
        writers.strOwner = AccountName(stFolder.st_uid);
        return writers;
    }
    for (const auto& [pstrPath, pSt] : {std::pair{&strJournal, &stJournal}, std::pair{&strFolder, &stFolder}}) {
        if ((pSt->st_mode & S_IWOTH) != 0) {
            writers.enWho = EN_JOURNAL_WRITERS::Everyone;
            writers.strPath = *pstrPath;
            return writers;
        }
    }
    for (const auto& [pstrPath, pSt] : {std::pair{&strJournal, &stJournal}, std::pair{&strFolder, &stFolder}}) {
        if ((pSt->st_mode & S_IWGRP) == 0)
            continue;
        const ST_GROUP_ACCOUNTS group = GroupAccounts(pSt->st_gid);
        for (const auto& [nUid, strName] : group.accounts)
            if (nUid != nOwner && nUid != 0 &&
                std::find(writers.others.begin(), writers.others.end(), strName) == writers.others.end())
                writers.others.push_back(strName);
        if (!writers.others.empty()) {
            writers.enWho = EN_JOURNAL_WRITERS::SharedGroup;
            writers.strPath = *pstrPath;
            writers.strGroup = group.strName;
            return writers;
        }
    }
    return writers;
}

}

void SetJournalOwner(uid_t nOwner)
{
    JournalOwner().store(nOwner);
}

GroupAccountsLookup SetGroupAccountsLookup(GroupAccountsLookup fnLookup)
{
    std::lock_guard<std::mutex> lock(AccountsLock());
    std::swap(AccountsLookup(), fnLookup);
    return fnLookup;
}

ST_JOURNAL_WRITERS JournalWriters(const std::string& strJournal)
{
    const std::string strPath = Absolute(strJournal);
    const std::string strFolder = FolderOf(strPath);
    struct stat stJournal {}, stFolder {};
    if (::lstat(strPath.c_str(), &stJournal) != 0 || ::stat(strFolder.c_str(), &stFolder) != 0)
        return {};
    return WritersOf(strPath, stJournal, strFolder, stFolder);
}

bool OthersCouldWriteJournal(const std::string& strJournal)
{
    return JournalWriters(strJournal).enWho != EN_JOURNAL_WRITERS::Own;
}

int RemoveStaleTempFiles(const std::string& strFolder)
{
    CFd folder(::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folder.Get() < 0 ? 0 : RemoveStaleTempFilesAt(folder.Get(), Absolute(strFolder), nullptr);
}

ST_SAVE_RECOVERY RecoverUnfinishedSave(const std::string& strFolderIn)
{
    ST_SAVE_RECOVERY result;
    const std::string strFolder = Absolute(strFolderIn);
    const std::string strJournal = strFolder + "/" + SAVE_JOURNAL_NAME;
    // Everything below is reached from this handle: the folder's own, wherever it was named from.
    CFd root(::open(strFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.Get() < 0)
        return result;
    auto refuse = [&] {
        result.bRefused = true;
        result.bComplete = false;
        result.strFailed = strJournal;
        return result;
    };
    struct stat st {};
    if (::fstatat(root.Get(), SAVE_JOURNAL_NAME, &st, AT_SYMLINK_NOFOLLOW) != 0) {
        RemoveStaleTempFilesAt(root.Get(), strFolder, &result.foreignTemps);
        return result;
    }
    result.bFound = true;
    result.strJournal = strJournal;
    if (S_ISDIR(st.st_mode))
        return refuse();
    if (!S_ISREG(st.st_mode)) {
        // A save writes its journal as a file: a link or a FIFO there is no record of a save. Its name goes.
        if (::unlinkat(root.Get(), SAVE_JOURNAL_NAME, 0) != 0)
            return refuse();
        result.bRemovedOther = true;
        RemoveStaleTempFilesAt(root.Get(), strFolder, &result.foreignTemps);
        return result;
    }
    std::string strData;
    {
        CFd journalFile(::openat(root.Get(), SAVE_JOURNAL_NAME, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        if (journalFile.Get() < 0 || ::fstat(journalFile.Get(), &st) != 0 || !S_ISREG(st.st_mode) ||
            static_cast<unsigned long long>(st.st_size) > MAX_JOURNAL_SIZE)
            return refuse();
        // Not read at all when another user could have written it.
        struct stat stFolder {};
        if (::fstat(root.Get(), &stFolder) != 0 ||
            WritersOf(strJournal, st, strFolder, stFolder).enWho != EN_JOURNAL_WRITERS::Own) {
            result.bOthersCouldWrite = true;
            return refuse();
        }
        strData.resize(static_cast<size_t>(st.st_size));
        size_t nRead = 0;
        while (nRead < strData.size()) {
            const ssize_t n = ::read(journalFile.Get(), strData.data() + nRead, strData.size() - nRead);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            nRead += static_cast<size_t>(n);
        }
        strData.resize(nRead);
    }
    ST_JOURNAL journal;
    if (!ParseJournal(strData, journal))
        return refuse();

    // Every folder an entry names is reached now, before anything changes: one
    // that cannot be reached without a link refuses the whole journal.
    CFolderHandles handles;
    std::vector<ST_ENTRY_AT> entries;
    std::vector<std::pair<int, std::string>> folders{{root.Get(), strFolder}};
    bool bUnreachable = false;
    std::string strBlocked; // a folder that could not be opened (no right to it): tried again at the next start
    auto reach = [&](const ST_JOURNAL_ENTRY& entry, const std::string& strRelativeFolder, std::string& strRootPath) {
        strRootPath = entry.strRole.empty() ? strFolder : RootFolder(entry.strRole);
        const int fdRoot = entry.strRole.empty() ? root.Get() : handles.OpenPath(strRootPath);
        if (fdRoot < 0)
            return -1; // the library is not there: nothing of it to put back
        // Written in another folder (a copy of the configuration, another library): nothing of it is followed.
        struct stat stRoot {};
        if (::fstat(fdRoot, &stRoot) != 0 || stRoot.st_ino != entry.nRoot) {
            bUnreachable = true;
            return -1;
        }
        const int fd = handles.Open(fdRoot, strRootPath, strRelativeFolder);
        if (fd < 0 && (errno == ELOOP || errno == ENOTDIR))
            bUnreachable = true;
        else if (fd < 0 && errno != ENOENT && strBlocked.empty())
            strBlocked = strRelativeFolder.empty() ? strRootPath : strRootPath + "/" + strRelativeFolder;
        return fd;
    };
    for (const ST_JOURNAL_ENTRY& entry : journal.entries) {
        const size_t nSlash = entry.strTarget.find_last_of('/');
        ST_ENTRY_AT at;
        std::string strRootPath;
        at.fdFolder = reach(entry, nSlash == std::string::npos ? std::string() : entry.strTarget.substr(0, nSlash), strRootPath);
        at.strName = entry.strTarget.substr(nSlash == std::string::npos ? 0 : nSlash + 1);
        at.strBackup = entry.strBackup.empty() ? std::string() : entry.strBackup.substr(nSlash == std::string::npos ? 0 : nSlash + 1);
        at.bFolder = entry.cKind == 'D';
        at.strPath = strRootPath + "/" + entry.strTarget;
        at.strBackupPath = entry.strBackup.empty() ? std::string() : strRootPath + "/" + entry.strBackup;
        // A save puts only files and folders in place: anything else under a named entry is not its work.
        // What recovery would remove or rename is the very file or folder the save made or kept aside.
        bool bBackupThere = false;
        ino_t nTarget = 0;
        struct stat stTarget {};
        for (const std::string* pstrName : {&at.strName, &at.strBackup}) {
            if (at.fdFolder < 0 || pstrName->empty() || ::fstatat(at.fdFolder, pstrName->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (at.bFolder ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode))
                bUnreachable = true;
            if (pstrName == &at.strName) {
                nTarget = st.st_ino;
                stTarget = st;
            } else if (st.st_ino != entry.nBackup) {
                bUnreachable = true;
            } else {
                bBackupThere = true;
            }
        }
        // A target made new goes, and a folder gives way to its old copy: only when it is the save's.
        const bool bTargetGoes = at.strBackup.empty() || (at.bFolder && bBackupThere);
        if (nTarget != 0 && bTargetGoes && nTarget != entry.nNew)
            bUnreachable = true;
        // A library file is shared by every configuration: one written since this save (by another
        // configuration's) is newer than what this save's old copy would put back.
        if (!entry.strRole.empty() && bBackupThere && !journal.bCommitted &&
            !IsTheSavesFile(at.fdFolder, at.strName, at.strBackup, nTarget != 0 ? &stTarget : nullptr, entry))
            at.bLeave = true;
        entries.push_back(std::move(at));
    }
    for (const ST_JOURNAL_ENTRY& entry : journal.folders) {
        std::string strRootPath;
        const int fd = reach(entry, entry.strTarget, strRootPath);
        // A folder that is no longer the one the save wrote in is not cleaned.
        struct stat stNoted {};
        if (fd >= 0 && ::fstat(fd, &stNoted) == 0 && stNoted.st_ino == entry.nNew)
            folders.emplace_back(fd, entry.strTarget.empty() ? strRootPath : strRootPath + "/" + entry.strTarget);
    }
    if (bUnreachable)
        return refuse();
    if (!strBlocked.empty()) {
        result.bComplete = false;
        result.strFailed = strBlocked;
        return result;
    }

    result.bCommitted = journal.bCommitted;
    result.bRestore = journal.bRestore;
    if (journal.bCommitted) {
        RemoveOldCopies(entries);
    } else {
        for (const ST_ENTRY_AT& at : entries)
            if (at.bLeave)
                result.leftChanged.push_back(at.strPath);
        result.bComplete = RestoreAll(entries, result.nRestored, result.strFailed);
    }
    if (result.bComplete) {
        if (::unlinkat(root.Get(), SAVE_JOURNAL_NAME, 0) != 0 && errno != ENOENT) {
            NoteFileError(errno, strJournal);
            result.bComplete = false;
            result.strFailed = strJournal;
        } else {
            // The save is decided already: a folder that cannot be synced changes nothing of it.
            ::fsync(root.Get());
        }
    }
    {
        std::lock_guard<std::mutex> lock(PendingLock());
        for (const auto& entry : entries) {
            if (result.bComplete)
                PendingBackups().erase(entry.strBackupPath);
            else if (!entry.strBackupPath.empty())
                PendingBackups().insert(entry.strBackupPath);
        }
    }
    if (!result.bComplete)
        return result;
    std::set<std::string> cleaned;
    for (const auto& [fd, strPath] : folders)
        if (cleaned.insert(strPath).second)
            RemoveStaleTempFilesAt(fd, strPath, &result.foreignTemps, journal.strToken);
    return result;
}

}

namespace {

thread_local CSaveTransaction* t_pCurrent = nullptr;

}

CSaveTransaction::CSaveTransaction(std::string strJournalFolder) : m_pOuter(t_pCurrent)
{
    if (!m_pOuter) {
        t_pCurrent = this;
        if (!strJournalFolder.empty())
            m_strJournalFolder = tarvic::Absolute(strJournalFolder);
        // Unique among the saves of every process that shares a folder, across restarts too.
        const auto nNow = std::chrono::system_clock::now().time_since_epoch().count();
        char szToken[64];
        std::snprintf(szToken, sizeof szToken, "%ldx%llx", static_cast<long>(::getpid()), static_cast<unsigned long long>(nNow));
        m_strToken = szToken;
    }
}

CSaveTransaction::~CSaveTransaction()
{
    if (!m_bDone)
        Rollback();
    CloseJournal();
    if (t_pCurrent == this)
        t_pCurrent = nullptr;
}

CSaveTransaction* CSaveTransaction::Current()
{
    return t_pCurrent;
}

void CSaveTransaction::CloseJournal()
{
    if (m_nJournal >= 0)
        ::close(m_nJournal);
    m_nJournal = -1;
}

bool CSaveTransaction::OpenJournal(const std::string& strFolder)
{
    if (m_strJournalFolder.empty())
        m_strJournalFolder = strFolder;
    // Named only once it is ours: a roll-back removes the journal it names.
    const std::string strJournal = m_strJournalFolder + "/" + SAVE_JOURNAL_NAME;
    for (int nTry = 0; nTry < 2; ++nTry) {
        m_nJournal = ::open(strJournal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_nJournal >= 0 || errno != EEXIST || nTry > 0)
            break;
        // The journal of an earlier save whose roll-back could not finish: finished first.
        const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(m_strJournalFolder);
        if (recovery.bRefused)
            m_strRefusedJournal = recovery.strJournal;
        if (!recovery.bComplete) {
            errno = EEXIST;
            return false;
        }
    }
    if (m_nJournal < 0) {
        errno = tarvic::NoteFileError(errno, strJournal);
        return false;
    }
    m_strJournal = strJournal;
    std::string strHeader = std::string(tarvic::JOURNAL_HEADER) + "P " + std::to_string(m_strToken.size()) + ":" + m_strToken + "\n";
    if (m_bRestore)
        strHeader += "R\n";
    m_nJournalSize = static_cast<off_t>(strHeader.size());
    if (!tarvic::WriteAllBytes(m_nJournal, strHeader.data(), strHeader.size(), m_strJournal)) {
        const int nErr = errno;
        CloseJournal();
        ::unlink(m_strJournal.c_str());
        m_strJournal.clear();
        errno = nErr;
        return false;
    }
    return true;
}

// The entry is on disk, with the folder that holds the old copy, before the rename it announces.
bool CSaveTransaction::Record(const ST_REPLACED& replaced, char cKind)
{
    // A folder noted first holds the journal itself; else the first target's folder does.
    if (m_nJournal < 0 && !OpenJournal(cKind == 'T' ? replaced.strTarget : tarvic::FolderOf(replaced.strTarget)))
        return false;
    // Named below the journal's folder or a folder known by its role; nothing else can be put back.
    std::string strRole;
    std::string strRelative;
    bool bFound = tarvic::Below(replaced.strTarget, m_strJournalFolder, strRelative);
    if (!bFound) {
        std::lock_guard<std::mutex> lock(tarvic::RootLock());
        for (const auto& [strName, root] : tarvic::Roots())
            if ((bFound = tarvic::Below(replaced.strTarget, root.strFolder, strRelative)))
                strRole = strName;
    }
    if (!bFound || (strRelative.empty() && cKind != 'T')) {
        errno = EXDEV;
        return false;
    }
    // In a role's folder a save replaces only the files named for it (a recovery follows nothing else there).
    if (!strRole.empty() && cKind == 'T' && !strRelative.empty()) {
        errno = EXDEV;
        return false;
    }
    if (!strRole.empty() && cKind != 'T') {
        if (cKind != 'F' || !tarvic::IsRootFile(strRole, strRelative)) {
            errno = EXDEV;
            return false;
        }
        // Made new there (none before): a recovery would not remove it on a journal's word, so it is
        // not named; a roll-back of this process still removes it, a crash leaves it.
        if (replaced.strBackup.empty())
            return true;
    }
    const std::string strBackup =
        replaced.strBackup.empty() ? std::string() : strRelative + replaced.strBackup.substr(replaced.strTarget.size());
    const ino_t nRoot = RootIdentity(strRole);
    if (nRoot == 0)
        return false;
    const std::string strLine = tarvic::JournalLine(cKind, strRole, strRelative, strBackup, nRoot, replaced.nNew,
                                                    replaced.nBackup, replaced.nNewSize, replaced.nNewTime);
    if (!tarvic::WriteAllBytes(m_nJournal, strLine.data(), strLine.size(), m_strJournal))
        return false;
    m_nJournalSize += static_cast<off_t>(strLine.size());
    if (int nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Sync, m_strJournal)) {
        errno = tarvic::NoteFileError(nErr, m_strJournal);
        return false;
    }
    if (::fdatasync(m_nJournal) != 0) {
        errno = tarvic::NoteFileError(errno, m_strJournal);
        return false;
    }
    if (!m_bJournalSynced) {
        if (!tarvic::SyncPath(m_strJournalFolder))
            return false;
        m_bJournalSynced = true;
    }
    return replaced.strBackup.empty() || tarvic::SyncPath(tarvic::FolderOf(replaced.strTarget));
}

ino_t CSaveTransaction::RootIdentity(const std::string& strRole) const
{
    const std::string strRoot = strRole.empty() ? m_strJournalFolder : tarvic::RootFolder(strRole);
    struct stat st {};
    return !strRoot.empty() && ::stat(strRoot.c_str(), &st) == 0 ? st.st_ino : 0;
}

namespace {

// The identity of what a name holds now (no link followed); 0 with errno set when nothing.
ino_t IdentityOf(const std::string& strPath)
{
    struct stat st {};
    return ::lstat(strPath.c_str(), &st) == 0 ? st.st_ino : 0;
}

}

BOOL CSaveTransaction::KeepOld(const std::string& strTargetIn, const std::string& strNew)
{
    if (m_pOuter)
        return m_pOuter->KeepOld(strTargetIn, strNew);
    const std::string strTarget = tarvic::Absolute(strTargetIn);
    // The new file is recorded by its identity: a recovery removes that file, no other under its name.
    // None (a removal): the old copy alone is named, what a recovery puts back.
    struct stat stNew {};
    const ino_t nNew = strNew.empty() || ::lstat(strNew.c_str(), &stNew) != 0 ? 0 : stNew.st_ino;
    if (nNew == 0 && !strNew.empty())
        return FALSE;
    const unsigned long long nNewSize = nNew == 0 ? 0 : static_cast<unsigned long long>(stNew.st_size);
    const unsigned long long nNewTime = nNew == 0 ? 0 : static_cast<unsigned long long>(stNew.st_mtim.tv_sec) * 1000000000ULL +
                                                            static_cast<unsigned long long>(stNew.st_mtim.tv_nsec);
    std::string strRelative;
    for (ST_REPLACED& replaced : m_replaced) {
        if (replaced.strTarget != strTarget)
            continue;
        // A library file replaced again: the journal names what it holds now (a recovery checks it).
        if (nNew != 0 && !replaced.bFolder && !replaced.strBackup.empty() &&
            !tarvic::Below(strTarget, m_strJournalFolder, strRelative)) {
            ST_REPLACED again = replaced;
            again.nNew = nNew;
            again.nNewSize = nNewSize;
            again.nNewTime = nNewTime;
            if (!Record(again, 'F'))
                return FALSE;
            replaced = std::move(again);
        }
        return TRUE;
    }
    struct stat st {};
    if (::lstat(strTarget.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return FALSE;
        if (strNew.empty())
            return TRUE; // nothing to remove, nothing to keep
        ST_REPLACED replaced{strTarget, {}, false, nNew, 0, nNewSize, nNewTime};
        if (!Record(replaced, 'F'))
            return FALSE;
        m_replaced.push_back(std::move(replaced));
        return TRUE;
    }
    for (int n = 0; n < 1000; ++n) {
        std::string strBackup = strTarget + tarvic::OldCopyPart(m_strToken) + std::to_string(n);
        int nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Link, strBackup);
        if (!nErr && ::link(strTarget.c_str(), strBackup.c_str()) != 0)
            nErr = errno;
        if (!nErr || (nErr != EEXIST && tarvic::detail::CopyAside(strTarget, strBackup))) {
            ST_REPLACED replaced{strTarget, strBackup, false, nNew, IdentityOf(strBackup), nNewSize, nNewTime};
            if (!Record(replaced, 'F')) {
                const int nRecordErr = errno;
                ::unlink(strBackup.c_str());
                errno = nRecordErr;
                return FALSE;
            }
            m_replaced.push_back(std::move(replaced));
            return TRUE;
        }
        if (nErr != EEXIST)
            return FALSE;
    }
    return FALSE;
}

BOOL CSaveTransaction::KeepOldFolder(const std::string& strFolderIn, const std::string& strNew, std::string& strRetired)
{
    if (m_pOuter)
        return m_pOuter->KeepOldFolder(strFolderIn, strNew, strRetired);
    const std::string strFolder = tarvic::Absolute(strFolderIn);
    strRetired.clear();
    for (const ST_REPLACED& replaced : m_replaced)
        if (replaced.strTarget == strFolder) {
            errno = EEXIST; // once per save
            return FALSE;
        }
    ST_REPLACED replaced{strFolder, {}, true, strNew.empty() ? 0 : IdentityOf(strNew), 0};
    if (!strNew.empty() && replaced.nNew == 0)
        return FALSE;
    if (tarvic::Exists(strFolder)) {
        replaced.strBackup = tarvic::RetiredFolderName(strFolder);
        // The old folder keeps its identity under the name it goes to.
        replaced.nBackup = IdentityOf(strFolder);
        // A leftover of an earlier, finished save.
        tarvic::RemoveTree(replaced.strBackup);
    } else if (replaced.nNew == 0) {
        return TRUE; // nothing there, nothing put there
    }
    if (!Record(replaced, 'D'))
        return FALSE;
    strRetired = replaced.strBackup;
    m_replaced.push_back(std::move(replaced));
    return TRUE;
}

bool CSaveTransaction::NoteFolder(const std::string& strFolder)
{
    if (m_pOuter)
        return m_pOuter->NoteFolder(strFolder);
    if (m_folders.count(strFolder))
        return true;
    const ino_t nFolder = IdentityOf(strFolder);
    if (nFolder == 0 || !Record({strFolder, {}, false, nFolder, 0}, 'T'))
        return false;
    m_folders.insert(strFolder);
    return true;
}

BOOL CSaveTransaction::CanBegin()
{
    if (m_pOuter)
        return m_pOuter->CanBegin();
    if (m_nJournal >= 0 || m_strJournalFolder.empty())
        return TRUE;
    struct stat st {};
    const std::string strJournal = m_strJournalFolder + "/" + SAVE_JOURNAL_NAME;
    if (::lstat(strJournal.c_str(), &st) != 0)
        return TRUE;
    // The journal of an earlier save: finished first, or this save does not start.
    const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(m_strJournalFolder);
    if (recovery.bRefused)
        m_strRefusedJournal = recovery.strJournal;
    if (recovery.bComplete)
        return TRUE;
    SetFailed();
    return FALSE;
}

BOOL CSaveTransaction::Commit()
{
    if (m_pOuter) {
        m_bDone = true;
        return m_pOuter->m_bFailed ? FALSE : TRUE;
    }
    if (m_bFailed) {
        Rollback();
        return FALSE;
    }
    tarvic::CFolderHandles handles;
    const std::vector<tarvic::ST_ENTRY_AT> entries = tarvic::EntriesAt(m_replaced, handles);
    if (m_nJournal >= 0) {
        // Every new file is in place and durable before the mark: the mark,
        // synced, is the one step that decides the save.
        int nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Commit, m_strJournal);
        if (!nErr && !tarvic::SyncFolders(entries))
            nErr = errno ? errno : EIO;
        if (!nErr && ::write(m_nJournal, "C\n", 2) != 2)
            nErr = errno ? errno : ENOSPC;
        if (!nErr)
            nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Sync, m_strJournal);
        if (!nErr && ::fdatasync(m_nJournal) != 0)
            nErr = errno;
        if (nErr) {
            tarvic::NoteFileError(nErr, m_strJournal);
            m_bFailed = true;
            // A mark written but not synced is cut off, durably, before any old file goes back:
            // a mark that reached the disk after all would have the next start remove the old copies.
            const bool bCut = ::ftruncate(m_nJournal, m_nJournalSize) == 0 &&
                              tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Sync, m_strJournal) == 0 &&
                              ::fdatasync(m_nJournal) == 0;
            if (!bCut) {
                // Left as it is (all new, the journal with or without its mark): the next start decides.
                KeepForNextStart();
                return FALSE;
            }
            Rollback();
            return FALSE;
        }
        CloseJournal();
    }
    tarvic::RemoveOldCopies(entries);
    // A journal that stays now is finished by the next start: the save is kept all the same.
    if (!m_strJournal.empty())
        tarvic::RemoveJournal(m_strJournal);
    m_strJournal.clear();
    m_replaced.clear();
    m_bDone = true;
    return TRUE;
}

void CSaveTransaction::KeepForNextStart()
{
    CloseJournal();
    m_bRestored = false;
    {
        std::lock_guard<std::mutex> lock(tarvic::PendingLock());
        for (const auto& entry : m_replaced)
            if (!entry.strBackup.empty())
                tarvic::PendingBackups().insert(entry.strBackup);
    }
    m_strJournal.clear();
    m_replaced.clear();
    m_bFailed = true;
    m_bDone = true;
}

void CSaveTransaction::Rollback()
{
    m_bDone = true;
    if (m_pOuter) {
        m_pOuter->m_bFailed = true;
        return;
    }
    CloseJournal();
    int nRestored = 0;
    std::string strFailed;
    {
        tarvic::CFolderHandles handles;
        m_bRestored = tarvic::RestoreAll(tarvic::EntriesAt(m_replaced, handles), nRestored, strFailed);
    }
    // With an old file not back, the journal stays: the next start finishes the roll-back.
    if (m_bRestored && !m_strJournal.empty() && !tarvic::RemoveJournal(m_strJournal))
        m_bRestored = false;
    if (!m_bRestored) {
        KeepForNextStart();
        return;
    }
    m_strJournal.clear();
    m_replaced.clear();
    m_bFailed = true;
}
