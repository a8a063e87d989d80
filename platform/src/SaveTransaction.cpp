#include "platform/SaveTransaction.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <csignal>
#include <filesystem>
#include <mutex>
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

// A copy for the rare folder that takes no hard links.
bool CopyAside(const std::string& strFrom, const std::string& strTo)
{
    int in = ::open(strFrom.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = ::open(strTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool bOk = out >= 0;
    char buf[65536];
    ssize_t n = 0;
    while (bOk && (n = ::read(in, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        bOk = n > 0 && WriteAllBytes(out, buf, static_cast<size_t>(n));
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0)
        bOk = false;
    if (!bOk)
        ::unlink(strTo.c_str());
    return bOk;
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
        static const char* const s_apszKinds[] = {"write", "sync", "rename", "restore", "commit"};
        const int nKind = enOp == EN_FILE_OP::Write    ? 0
                          : enOp == EN_FILE_OP::Sync   ? 1
                          : enOp == EN_FILE_OP::Rename ? 2
                          : enOp == EN_FILE_OP::Restore ? 3
                                                        : 4;
        const std::string strLine = std::to_string(nOp) + " " + s_apszKinds[nKind] + " " + strPath + "\n";
        const int fd = ::open(s_pszLog, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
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
    auto fail = [](int nErr) {
        // A part of a save that could not be written fails the whole save.
        if (CSaveTransaction* pSave = CSaveTransaction::Current())
            pSave->SetFailed();
        errno = nErr;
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

// One line of the journal: the kind ('F' file, 'D' folder, 'T' a folder that
// may hold the save's temporaries), then the target and its old copy, each as
// <length>:<bytes> (a name may hold any byte). A last line "C" marks the save
// decided: every new file is in place, the old copies are only to be removed.
std::string JournalLine(char cKind, const std::string& strTarget, const std::string& strBackup)
{
    std::string strLine(1, cKind);
    for (const std::string* pstr : {&strTarget, &strBackup})
        strLine += " " + std::to_string(pstr->size()) + ":" + *pstr;
    return strLine + "\n";
}

struct ST_JOURNAL {
    std::vector<CSaveTransaction::ST_REPLACED> entries;
    std::set<std::string> folders; // every folder the save wrote in
    bool bCommitted = false;
};

constexpr const char* JOURNAL_HEADER = "tarvic save journal 1\n";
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

bool HasParentStep(const std::string& strPath)
{
    return strPath.find("/../") != std::string::npos || (strPath.size() >= 3 && strPath.substr(strPath.size() - 3) == "/..");
}

// An entry is believed only when it names what a save of ours would: an
// absolute target and an old copy beside it under a temporary's name; a folder
// the save made new lies in the journal's own folder.
bool IsSoundEntry(const CSaveTransaction::ST_REPLACED& entry, const std::string& strJournalFolder)
{
    const std::string& t = entry.strTarget;
    if (t.size() < 2 || t[0] != '/' || t.back() == '/' || HasParentStep(t))
        return false;
    if (entry.strBackup.empty())
        return !entry.bFolder || FolderOf(t) == strJournalFolder;
    if (entry.bFolder)
        return entry.strBackup == RetiredFolderName(t);
    const std::string strPrefix = t + TEMP_FILE_MARK;
    return entry.strBackup.compare(0, strPrefix.size(), strPrefix) == 0 && entry.strBackup.find('/', strPrefix.size()) == std::string::npos;
}

// Reads the journal's complete entries; a last line cut short by a crash was
// written before its rename, so it is left out.
bool ReadJournal(const std::string& strJournal, ST_JOURNAL& journal)
{
    const int fd = ::open(strJournal.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) > MAX_JOURNAL_SIZE) {
        ::close(fd);
        return false;
    }
    std::string strData(static_cast<size_t>(st.st_size), '\0');
    size_t nRead = 0;
    while (nRead < strData.size()) {
        const ssize_t n = ::read(fd, strData.data() + nRead, strData.size() - nRead);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        nRead += static_cast<size_t>(n);
    }
    ::close(fd);
    strData.resize(nRead);
    const std::string strHeader = JOURNAL_HEADER;
    // A journal cut short before its header was synced holds no rename yet.
    if (strData.compare(0, strHeader.size(), strHeader) != 0)
        return strHeader.compare(0, strData.size(), strData) == 0;
    const std::string strFolder = FolderOf(strJournal);
    size_t nPos = strHeader.size();
    while (nPos < strData.size()) {
        if (journal.bCommitted)
            return false; // nothing follows the mark
        CSaveTransaction::ST_REPLACED entry;
        const char cKind = strData[nPos++];
        if (cKind == 'C') {
            if (nPos >= strData.size())
                return true; // the mark cut short: not decided
            if (strData[nPos++] != '\n')
                return false;
            journal.bCommitted = true;
            continue;
        }
        if (cKind != 'F' && cKind != 'D' && cKind != 'T')
            return false;
        entry.bFolder = cKind == 'D';
        const size_t nStart = nPos;
        if (!ParseField(strData, nPos, entry.strTarget) || !ParseField(strData, nPos, entry.strBackup) ||
            nPos >= strData.size()) {
            // The last entry, cut short, announced a rename that never ran; a broken one before others is no journal of ours.
            return strData.find('\n', nStart) == std::string::npos;
        }
        if (strData[nPos++] != '\n')
            return false;
        if (cKind == 'T') {
            if (entry.strTarget.empty() || entry.strTarget[0] != '/' || HasParentStep(entry.strTarget) || !entry.strBackup.empty())
                return false;
            journal.folders.insert(entry.strTarget);
            continue;
        }
        if (!IsSoundEntry(entry, strFolder))
            return false;
        journal.folders.insert(FolderOf(entry.strTarget));
        journal.entries.push_back(std::move(entry));
    }
    return true;
}

// After the mark: the old copies go.
void RemoveOldCopies(const std::vector<CSaveTransaction::ST_REPLACED>& entries)
{
    for (const auto& entry : entries) {
        if (entry.strBackup.empty())
            continue;
        if (entry.bFolder)
            RemoveTree(entry.strBackup);
        else
            ::unlink(entry.strBackup.c_str());
    }
}

// Puts one replaced target back as it was; true when it is (also when an
// earlier try already did). Safe to run again after a crash at any point.
bool RestoreEntry(const CSaveTransaction::ST_REPLACED& entry)
{
    if (entry.strBackup.empty()) {
        // The save made it new: it goes.
        if (!Exists(entry.strTarget))
            return true;
        if (int nErr = InjectedFileFault(EN_FILE_OP::Restore, entry.strTarget)) {
            errno = nErr;
            return false;
        }
        return entry.bFolder ? RemoveTree(entry.strTarget) : ::unlink(entry.strTarget.c_str()) == 0;
    }
    // No old copy aside: the target was never replaced, or is back already.
    if (!Exists(entry.strBackup))
        return true;
    if (int nErr = InjectedFileFault(EN_FILE_OP::Restore, entry.strTarget)) {
        errno = nErr;
        return false;
    }
    if (entry.bFolder) {
        if (Exists(entry.strTarget) && !RemoveTree(entry.strTarget))
            return false;
        return ::rename(entry.strBackup.c_str(), entry.strTarget.c_str()) == 0;
    }
    if (::rename(entry.strBackup.c_str(), entry.strTarget.c_str()) != 0)
        return false;
    // A rename between two links of one file does nothing: the old copy is the target still.
    if (Exists(entry.strBackup))
        ::unlink(entry.strBackup.c_str());
    return true;
}

bool SyncFolders(const std::vector<CSaveTransaction::ST_REPLACED>& entries)
{
    std::set<std::string> folders;
    for (const auto& entry : entries)
        folders.insert(FolderOf(entry.strTarget));
    bool bOk = true;
    // A folder gone since holds nothing to make durable.
    for (const std::string& strFolder : folders)
        bOk = (SyncPath(strFolder) || errno == ENOENT) && bOk;
    return bOk;
}

// Restores every entry, last first; the first failure is named in strFailed.
bool RestoreAll(const std::vector<CSaveTransaction::ST_REPLACED>& entries, int& nRestored, std::string& strFailed)
{
    bool bOk = true;
    for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
        const bool bReplaced = !it->strBackup.empty() ? Exists(it->strBackup) : Exists(it->strTarget);
        if (RestoreEntry(*it)) {
            nRestored += bReplaced ? 1 : 0;
            continue;
        }
        if (bOk)
            strFailed = it->strTarget;
        bOk = false;
    }
    return SyncFolders(entries) && bOk;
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

bool PutTempInPlace(const std::string& strTemp, const std::string& strTarget)
{
    int nErr = 0;
    // The new contents are on disk before any name points at them.
    if (!SyncPath(strTemp))
        nErr = errno ? errno : EIO;
    CSaveTransaction* pSave = CSaveTransaction::Current();
    if (!nErr && pSave && !pSave->KeepOld(strTarget))
        nErr = errno ? errno : EIO;
    if (!nErr)
        nErr = InjectedFileFault(EN_FILE_OP::Rename, strTarget);
    if (!nErr && ::rename(strTemp.c_str(), strTarget.c_str()) != 0)
        nErr = errno;
    if (nErr) {
        ::unlink(strTemp.c_str());
        if (pSave)
            pSave->SetFailed();
        errno = nErr;
        return false;
    }
    // Alone, the rename is the whole save: it is made durable now.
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
        errno = nErr ? nErr : EIO;
        return false;
    };
    // The copies are on disk before the folder takes the name.
    if (!strBuilt.empty() && !SyncTree(strBuilt))
        return fail(errno);
    std::string strRetired;
    if (pSave) {
        if (!pSave->KeepOldFolder(strFolder, strRetired))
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

int RemoveStaleTempFiles(const std::string& strFolder)
{
    // The old copies are what a recovery still needs.
    if (Exists(strFolder + "/" + SAVE_JOURNAL_NAME))
        return 0;
    DIR* pDir = ::opendir(strFolder.c_str());
    if (!pDir)
        return 0;
    std::vector<std::string> folders;
    int nRemoved = 0;
    while (const dirent* pEntry = ::readdir(pDir)) {
        if (!IsTempFileName(pEntry->d_name) || IsPendingBackup(Absolute(strFolder + "/" + pEntry->d_name)))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(pDir), pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // Any kind of entry under a temporary's name goes (a link is removed, not followed);
        // of folders only those a folder replacement leaves.
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(::dirfd(pDir), pEntry->d_name, 0) == 0)
                ++nRemoved;
        } else if (IsReplacementFolderName(pEntry->d_name)) {
            folders.push_back(strFolder + "/" + pEntry->d_name);
        }
    }
    ::closedir(pDir);
    for (const std::string& strPath : folders)
        nRemoved += RemoveTree(strPath) ? 1 : 0;
    return nRemoved;
}

ST_SAVE_RECOVERY RecoverUnfinishedSave(const std::string& strFolderIn)
{
    ST_SAVE_RECOVERY result;
    const std::string strFolder = Absolute(strFolderIn);
    const std::string strJournal = strFolder + "/" + SAVE_JOURNAL_NAME;
    if (!Exists(strJournal)) {
        RemoveStaleTempFiles(strFolder);
        return result;
    }
    result.bFound = true;
    ST_JOURNAL journal;
    if (!ReadJournal(strJournal, journal)) {
        // Not a journal of ours: nothing in it is believed, and it stays for a person to look at.
        result.bComplete = false;
        result.strFailed = strJournal;
        return result;
    }
    result.bCommitted = journal.bCommitted;
    if (journal.bCommitted)
        RemoveOldCopies(journal.entries);
    else
        result.bComplete = RestoreAll(journal.entries, result.nRestored, result.strFailed);
    if (result.bComplete && !RemoveJournal(strJournal)) {
        result.bComplete = false;
        result.strFailed = strJournal;
    }
    {
        std::lock_guard<std::mutex> lock(PendingLock());
        for (const auto& entry : journal.entries) {
            if (result.bComplete)
                PendingBackups().erase(entry.strBackup);
            else if (!entry.strBackup.empty())
                PendingBackups().insert(entry.strBackup);
        }
    }
    if (!result.bComplete)
        return result;
    journal.folders.insert(strFolder);
    for (const std::string& strWritten : journal.folders)
        RemoveStaleTempFiles(strWritten);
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

bool CSaveTransaction::OpenJournal(const std::string& strTarget)
{
    if (m_strJournalFolder.empty())
        m_strJournalFolder = tarvic::FolderOf(tarvic::Absolute(strTarget));
    // Named only once it is ours: a roll-back removes the journal it names.
    const std::string strJournal = m_strJournalFolder + "/" + SAVE_JOURNAL_NAME;
    for (int nTry = 0; nTry < 2; ++nTry) {
        m_nJournal = ::open(strJournal.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (m_nJournal >= 0 || errno != EEXIST || nTry > 0)
            break;
        // The journal of an earlier save whose roll-back could not finish: finished first.
        if (!tarvic::RecoverUnfinishedSave(m_strJournalFolder).bComplete) {
            errno = EEXIST;
            return false;
        }
    }
    if (m_nJournal < 0)
        return false;
    m_strJournal = strJournal;
    const std::string strHeader = tarvic::JOURNAL_HEADER;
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
    if (m_nJournal < 0 && !OpenJournal(replaced.strTarget))
        return false;
    const std::string strLine = tarvic::JournalLine(cKind, replaced.strTarget, replaced.strBackup);
    if (!tarvic::WriteAllBytes(m_nJournal, strLine.data(), strLine.size(), m_strJournal))
        return false;
    m_nJournalSize += static_cast<off_t>(strLine.size());
    if (int nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Sync, m_strJournal)) {
        errno = nErr;
        return false;
    }
    if (::fdatasync(m_nJournal) != 0)
        return false;
    if (!m_bJournalSynced) {
        if (!tarvic::SyncPath(m_strJournalFolder))
            return false;
        m_bJournalSynced = true;
    }
    return replaced.strBackup.empty() || tarvic::SyncPath(tarvic::FolderOf(replaced.strTarget));
}

BOOL CSaveTransaction::KeepOld(const std::string& strTargetIn)
{
    if (m_pOuter)
        return m_pOuter->KeepOld(strTargetIn);
    const std::string strTarget = tarvic::Absolute(strTargetIn);
    for (const ST_REPLACED& replaced : m_replaced)
        if (replaced.strTarget == strTarget)
            return TRUE;
    struct stat st {};
    if (::lstat(strTarget.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return FALSE;
        ST_REPLACED replaced{strTarget, {}, false};
        if (!Record(replaced, 'F'))
            return FALSE;
        m_replaced.push_back(std::move(replaced));
        return TRUE;
    }
    for (int n = 0; n < 1000; ++n) {
        std::string strBackup = strTarget + TEMP_FILE_MARK + "-old-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        if (::link(strTarget.c_str(), strBackup.c_str()) == 0 || (errno != EEXIST && tarvic::detail::CopyAside(strTarget, strBackup))) {
            ST_REPLACED replaced{strTarget, strBackup, false};
            if (!Record(replaced, 'F')) {
                const int nErr = errno;
                ::unlink(strBackup.c_str());
                errno = nErr;
                return FALSE;
            }
            m_replaced.push_back(std::move(replaced));
            return TRUE;
        }
        if (errno != EEXIST)
            return FALSE;
    }
    return FALSE;
}

BOOL CSaveTransaction::KeepOldFolder(const std::string& strFolderIn, std::string& strRetired)
{
    if (m_pOuter)
        return m_pOuter->KeepOldFolder(strFolderIn, strRetired);
    const std::string strFolder = tarvic::Absolute(strFolderIn);
    strRetired.clear();
    for (const ST_REPLACED& replaced : m_replaced)
        if (replaced.strTarget == strFolder) {
            errno = EEXIST; // once per save
            return FALSE;
        }
    ST_REPLACED replaced{strFolder, {}, true};
    if (tarvic::Exists(strFolder)) {
        replaced.strBackup = tarvic::RetiredFolderName(strFolder);
        // A leftover of an earlier, finished save.
        tarvic::RemoveTree(replaced.strBackup);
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
    if (!Record({strFolder, {}, false}, 'T'))
        return false;
    m_folders.insert(strFolder);
    return true;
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
    if (m_nJournal >= 0) {
        // Every new file is in place and durable before the mark: the mark,
        // synced, is the one step that decides the save.
        int nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Commit, m_strJournal);
        if (!nErr && !tarvic::SyncFolders(m_replaced))
            nErr = errno ? errno : EIO;
        if (!nErr && ::write(m_nJournal, "C\n", 2) != 2)
            nErr = errno ? errno : ENOSPC;
        if (!nErr)
            nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Sync, m_strJournal);
        if (!nErr && ::fdatasync(m_nJournal) != 0)
            nErr = errno;
        if (nErr) {
            // A mark written but not synced is cut off: the journal ends before it again.
            if (::ftruncate(m_nJournal, m_nJournalSize) != 0) {
            }
            m_bFailed = true;
            Rollback();
            return FALSE;
        }
        CloseJournal();
    }
    tarvic::RemoveOldCopies(m_replaced);
    // A journal that stays now is finished by the next start: the save is kept all the same.
    if (!m_strJournal.empty())
        tarvic::RemoveJournal(m_strJournal);
    m_strJournal.clear();
    m_replaced.clear();
    m_bDone = true;
    return TRUE;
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
    m_bRestored = tarvic::RestoreAll(m_replaced, nRestored, strFailed);
    // With an old file not back, the journal stays: the next start finishes the roll-back.
    if (m_bRestored && !m_strJournal.empty() && !tarvic::RemoveJournal(m_strJournal))
        m_bRestored = false;
    if (!m_bRestored) {
        std::lock_guard<std::mutex> lock(tarvic::PendingLock());
        for (const auto& entry : m_replaced)
            if (!entry.strBackup.empty())
                tarvic::PendingBackups().insert(entry.strBackup);
    }
    m_strJournal.clear();
    m_replaced.clear();
    m_bFailed = true;
}
