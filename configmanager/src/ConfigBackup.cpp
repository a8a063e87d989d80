// The backup container: a plain sequence of records, each a 260-byte head (a
// zero-terminated name in 256 bytes and a little-endian 32-bit number) and, for
// every record but the first, the file's bytes. No header, count or checksum.
#include "ConfigBuild.h"
#include "ConfigManagerApp.h"
#include "ConfigNames.h"

#include "platform/DiskFull.h"
#include "platform/MessageBox.h"
#include "platform/SaveTransaction.h"
#include "selvane/ConfigBackup.h"
#include "selvane/ConfigFolders.h"
#include "selvane/Selvane.h"
#include "selvane/SysParam.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kNameField = 256;
constexpr size_t kHeadSize = 260;
constexpr std::uint32_t kFirstNumber = 10;
constexpr size_t kMaxLabel = 49; // longer labels are replaced
constexpr const char kDefaultLabel[] = "Config Restore";

struct ST_BACKUP_HEAD
{
    std::string strName;
    std::uint32_t dwNumber = 0;
};

std::string EncodeHead(const ST_BACKUP_HEAD& head)
{
    std::string out(kHeadSize, '\0');
    std::memcpy(out.data(), head.strName.data(), std::min(head.strName.size(), kNameField - 1));
    for (int i = 0; i < 4; ++i)
        out[kNameField + static_cast<size_t>(i)] = static_cast<char>((head.dwNumber >> (8 * i)) & 0xFF);
    return out;
}

// False when the name field holds no terminator.
bool DecodeHead(const unsigned char* p, ST_BACKUP_HEAD& head)
{
    const void* end = std::memchr(p, 0, kNameField);
    if (!end)
        return false;
    head.strName.assign(reinterpret_cast<const char*>(p), static_cast<const unsigned char*>(end) - p);
    head.dwNumber = static_cast<std::uint32_t>(p[256]) | static_cast<std::uint32_t>(p[257]) << 8 |
                    static_cast<std::uint32_t>(p[258]) << 16 | static_cast<std::uint32_t>(p[259]) << 24;
    return true;
}

enum class EN_COPY { Done, ReadFailed, WriteFailed };

// Copies exactly size bytes from in (at offset, or from its position when offset < 0) to out, which the
// user knows as strOut. A write that fails leaves its errno.
EN_COPY CopyBytes(int in, off_t offset, int out, std::uint64_t size, const std::string& strOut)
{
    char buf[65536];
    while (size > 0) {
        size_t want = static_cast<size_t>(std::min<std::uint64_t>(size, sizeof buf));
        ssize_t n = offset < 0 ? ::read(in, buf, want) : ::pread(in, buf, want, offset);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return EN_COPY::ReadFailed; // an error, or the file ended early
        if (!tarvic::WriteAllBytes(out, buf, static_cast<size_t>(n), strOut))
            return EN_COPY::WriteFailed;
        if (offset >= 0)
            offset += n;
        size -= static_cast<std::uint64_t>(n);
    }
    return EN_COPY::Done;
}

void SetCreateMode(int fd)
{
    mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
}

// What stopped a backup: the file being handled, and the error of a write to the backup file (the source
// files are only read, so a full disk strikes the backup, never them).
struct ST_BACKUP_FAILURE
{
    std::string strPath;
    int nWriteErrno = 0; // 0: the backup file could not be made, or a source file not read
};

// Writes the container of folder under the first record's name. The file is
// written under a temporary name and renamed at the end, so a failed backup
// leaves nothing and an older backup of that name stays.
bool WriteBackup(const std::string& strBackup, const std::string& strFirstName, const fs::path& folder,
                 ST_BACKUP_FAILURE& failure)
{
    failure = {strBackup, 0};
    // An error of the backup file itself; one that is no full disk on making or renaming it means the file
    // cannot be made there.
    auto backupFailed = [&](int nErr, bool bWrite) {
        nErr = tarvic::NoteFileError(nErr ? nErr : EIO, strBackup);
        failure = {strBackup, bWrite || tarvic::IsDiskFull(nErr) ? nErr : 0};
        return false;
    };
    std::string strTemp = strBackup + ".XXXXXX";
    int out = ::mkstemp(strTemp.data());
    if (out < 0)
        return backupFailed(errno, false);
    SetCreateMode(out);

    // The files lie directly in the folder; sub-folders are not saved. Name order keeps backups reproducible.
    // A folder that does not exist gives the first record alone; one that cannot be read is a failure.
    std::vector<fs::path> files;
    std::error_code ec;
    bool ok = true;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        // A link is left out like a sub-folder: what it points to is no file of the configuration.
        if (it->symlink_status(ec2).type() != fs::file_type::regular || ec2 ||
            tarvic::IsTempFileName(it->path().filename().string()))
            continue; // nor the temporaries of a save cut short
        if (fs::equivalent(it->path(), strTemp, ec2) || fs::equivalent(it->path(), strBackup, ec2))
            continue; // the backup being written, when it lies in the folder itself
        files.push_back(it->path());
    }
    if (ec && ec != std::errc::no_such_file_or_directory) {
        failure.strPath = folder.string();
        ok = false;
    }
    std::sort(files.begin(), files.end(), [](const fs::path& a, const fs::path& b) {
        std::string ua = a.filename(), ub = b.filename();
        for (auto* s : {&ua, &ub})
            for (char& c : *s)
                c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        return ua != ub ? ua < ub : a.filename() < b.filename();
    });

    if (ok && !tarvic::WriteAllBytes(out, EncodeHead({strFirstName, kFirstNumber}).data(), kHeadSize, strBackup))
        ok = backupFailed(errno, true);
    for (size_t i = 0; ok && i < files.size(); ++i) {
        failure.strPath = files[i].string();
        // A name with a backslash would be refused by every restore, so it cannot be saved.
        ok = files[i].filename().string().find('\\') == std::string::npos;
        // Not through a link swapped in since the listing, nor blocking on a FIFO.
        int in = ok ? ::open(files[i].c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK) : -1;
        struct stat st {};
        ok = in >= 0 && ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) &&
             static_cast<std::uint64_t>(st.st_size) <= UINT32_MAX;
        if (ok) {
            std::uint32_t dwLength = static_cast<std::uint32_t>(st.st_size);
            EN_COPY enCopy = tarvic::WriteAllBytes(out, EncodeHead({files[i].filename().string(), dwLength}).data(),
                                                   kHeadSize, strBackup)
                                 ? CopyBytes(in, -1, out, dwLength, strBackup)
                                 : EN_COPY::WriteFailed;
            if (enCopy == EN_COPY::WriteFailed)
                ok = backupFailed(errno, true);
            else
                ok = enCopy == EN_COPY::Done;
        }
        if (in >= 0)
            ::close(in);
    }
    if (ok) {
        failure.strPath = strBackup;
        int nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Sync, strBackup);
        if (nErr == 0 && ::fsync(out) != 0)
            nErr = errno;
        if (nErr != 0)
            ok = backupFailed(nErr, true);
    }
    if (::close(out) != 0 && ok)
        ok = backupFailed(errno, true);
    if (ok && ::rename(strTemp.c_str(), strBackup.c_str()) != 0)
        ok = backupFailed(errno, false);
    if (!ok)
        ::unlink(strTemp.c_str());
    return ok;
}

// The text of a failed backup: a full disk names the backup file, as does another error writing it; a
// file that could not be made or read is the open failure.
CString BackupFailureText(const ST_BACKUP_FAILURE& failure)
{
    const CConfigManagerApp& app = GetConfigManagerApp();
    if (tarvic::IsDiskFull(failure.nWriteErrno))
        return app.FormatString(IDS_BACKUP_DISK_FULL, failure.strPath.c_str());
    if (failure.nWriteErrno != 0)
        return app.FormatString(IDS_BACKUP_NOT_WRITTEN, failure.strPath.c_str(), std::strerror(failure.nWriteErrno));
    return app.FormatString(IDS_BACKUP_OPEN_FAILED, failure.strPath.c_str());
}

// A save or restore cut short left its files half written (its journal is there): the start that opens
// the folder puts them right first. A copy, a backup or a restore into it is refused with nTextId's words.
bool JournalLeft(const fs::path& folder, UINT nTextId, CString& strText)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(folder / SAVE_JOURNAL_NAME, ec)))
        return false;
    strText = GetConfigManagerApp().FormatString(nTextId, folder.c_str());
    return true;
}

// A backup would keep the half-written files without the journal that puts them right, as a copy would.
bool LastSaveCutShort(const fs::path& folder, CString& strText)
{
    return JournalLeft(folder, IDS_COPY_SAVE_CUT, strText);
}

struct ST_BACKUP_RECORD
{
    std::string strName;
    off_t nOffset = 0;
    std::uint32_t dwLength = 0;
};

// A record's name must be one file name inside the target folder.
bool IsSafeFileName(const std::string& s)
{
    return !s.empty() && s != "." && s != ".." && s.find_first_of("/\\") == std::string::npos;
}

// Reads every record head and checks the whole container before anything is
// written. On failure strError holds the text.
bool ReadBackupIndex(int fd, const std::string& strBackup, ST_BACKUP_HEAD& first,
                     std::vector<ST_BACKUP_RECORD>& records, CString& strError)
{
    const CConfigManagerApp& app = GetConfigManagerApp();
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        strError = app.FormatString(IDS_BACKUP_UNREADABLE, strBackup.c_str());
        return false;
    }
    const off_t size = st.st_size;
    unsigned char head[kHeadSize];
    if (size < static_cast<off_t>(kHeadSize) || ::pread(fd, head, kHeadSize, 0) != static_cast<ssize_t>(kHeadSize)) {
        strError = app.FormatString(IDS_BACKUP_UNREADABLE, strBackup.c_str());
        return false;
    }
    if (!DecodeHead(head, first)) {
        strError = app.FormatString(IDS_BACKUP_DAMAGED, strBackup.c_str(), "name without end");
        return false;
    }
    off_t pos = kHeadSize;
    // A head cut short at the end of the file ends the data.
    while (size - pos >= static_cast<off_t>(kHeadSize)) {
        if (::pread(fd, head, kHeadSize, pos) != static_cast<ssize_t>(kHeadSize)) {
            strError = app.FormatString(IDS_BACKUP_UNREADABLE, strBackup.c_str());
            return false;
        }
        ST_BACKUP_HEAD h;
        if (!DecodeHead(head, h)) {
            strError = app.FormatString(IDS_BACKUP_DAMAGED, strBackup.c_str(), "name without end");
            return false;
        }
        if (!IsSafeFileName(h.strName)) {
            strError = app.FormatString(IDS_BACKUP_BAD_RECORD, strBackup.c_str(), h.strName.c_str());
            return false;
        }
        // A journal restored would be followed at the next start; a backup leaves these names out.
        if (tarvic::IsTempFileName(h.strName)) {
            strError = app.FormatString(IDS_BACKUP_TEMP_RECORD, strBackup.c_str(), h.strName.c_str());
            return false;
        }
        pos += static_cast<off_t>(kHeadSize);
        if (static_cast<std::uint64_t>(size - pos) < h.dwNumber) {
            strError = app.FormatString(IDS_BACKUP_DAMAGED, strBackup.c_str(), "a file runs past its end");
            return false;
        }
        records.push_back({h.strName, pos, h.dwNumber});
        pos += static_cast<off_t>(h.dwNumber);
    }
    return true;
}

// The message of a restore's failure at the file p (errno nErr, 0: none known).
CString RestoreFailureText(const fs::path& p, int nErr)
{
    const CConfigManagerApp& app = GetConfigManagerApp();
    tarvic::NoteFileError(nErr, p.string());
    if (tarvic::IsDiskFull(nErr))
        return app.FormatString(IDS_RESTORE_DISK_FULL, p.c_str());
    if (nErr != 0)
        return app.FormatString(IDS_FILE_NOT_WRITTEN_WHY, p.c_str(), std::strerror(nErr));
    return app.FormatString(IDS_FILE_NOT_WRITTEN, p.c_str());
}

// Writes the records into folder: each into a temporary beside its file first, then all are put in place.
// Into a configuration that exists (bJournal) they are one save, whose journal names every file replaced:
// a failure puts every old file back, and a kill at any point leaves the journal, through which the next
// start finishes the restore or undoes it and says so. A folder being built needs none: its rename is the
// one step. shown, when given, is the folder the user knows (a new configuration's name): the messages name
// its files. A full disk is said naming the file it struck, another error with the system's words.
bool RestoreRecords(int fd, const std::vector<ST_BACKUP_RECORD>& records, const fs::path& folder,
                    const fs::path& shown, bool bJournal, CString& strError)
{
    std::optional<CSaveTransaction> save;
    if (bJournal) {
        save.emplace(folder.string());
        save->MarkRestore();
    }
    std::vector<std::pair<std::string, fs::path>> written; // temporary file, final path, not yet in place
    auto named = [&](const fs::path& p) { return shown.empty() ? p : shown / p.filename(); };
    auto fail = [&](const fs::path& p, int nErr) {
        for (const auto& w : written)
            ::unlink(w.first.c_str());
        // The save, not committed, puts every old file back as it ends.
        strError = RestoreFailureText(named(p), nErr);
        return false;
    };
    if (save && !save->CanBegin())
        return fail(folder / SAVE_JOURNAL_NAME, EEXIST);
    for (const auto& r : records) {
        fs::path dest = folder / r.strName;
        std::error_code ec;
        if (fs::is_directory(fs::symlink_status(dest, ec)))
            return fail(dest, 0);
        std::string strTemp;
        int out = tarvic::CreateTempBeside(dest.string(), strTemp);
        if (out < 0)
            return fail(dest, errno);
        written.emplace_back(strTemp, dest);
        EN_COPY enCopy = CopyBytes(fd, r.nOffset, out, r.dwLength, named(dest).string());
        int nErr = enCopy == EN_COPY::WriteFailed ? errno : 0;
        if (::close(out) != 0 && nErr == 0)
            nErr = errno;
        if (enCopy != EN_COPY::Done || nErr != 0)
            return fail(dest, nErr);
    }
    while (!written.empty()) {
        const auto [strTemp, dest] = written.front();
        written.erase(written.begin());
        // Its temporary goes on a failure.
        if (!tarvic::PutTempInPlace(strTemp, dest.string()))
            return fail(dest, errno);
    }
    if (save && !save->Commit()) {
        const int nErr = errno;
        return fail(folder, nErr);
    }
    return true;
}

// Checks the whole backup, then writes its files into folder (see RestoreRecords).
bool RestoreInto(const std::string& strBackup, const fs::path& folder, const fs::path& shown, bool bJournal,
                 CString& strError)
{
    int fd = ::open(strBackup.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        strError = GetConfigManagerApp().FormatString(IDS_BACKUP_UNREADABLE, strBackup.c_str());
        return false;
    }
    ST_BACKUP_HEAD first;
    std::vector<ST_BACKUP_RECORD> records;
    bool ok = ReadBackupIndex(fd, strBackup, first, records, strError) &&
              RestoreRecords(fd, records, folder, shown, bJournal, strError);
    ::close(fd);
    return ok;
}

bool RestoreRefused(const fs::path& folder, CString& strText)
{
    return JournalLeft(folder, IDS_RESTORE_SAVE_CUT, strText);
}

// A path below built, as the user knows it: below target.
std::string ShownPath(const std::string& strPath, const fs::path& built, const fs::path& target)
{
    const std::string strBuilt = built.string() + "/";
    return strPath.compare(0, strBuilt.size(), strBuilt) == 0 ? (target / strPath.substr(strBuilt.size())).string()
                                                               : strPath;
}

// Restores into the new configuration root/name: built aside under a temporary's name (its description
// first, then the backup's files), it takes its name by one rename once whole, so a failure or a kill
// leaves no configuration of that name; what a kill left goes at the next sweep of the root, which says so.
bool RestoreIntoNew(const std::string& strBackup, const std::string& strRoot, const std::string& strName,
                    INT& rError, CString& strError)
{
    const CConfigManagerApp& app = GetConfigManagerApp();
    const fs::path target = fs::path(strRoot) / strName;
    std::error_code ec;
    fs::create_directories(strRoot, ec);
    // A name no list shows would be a configuration nobody sees.
    if (!IsValidConfigName(strName.c_str()) || tarvic::IsTempFileName(strName)) {
        strError = app.FormatString(IDS_FOLDER_NOT_CREATED, target.c_str());
        rError = CONFIG_ERR_NOT_CREATED;
        return false;
    }
    fs::path built;
    // Its description is written first: a full disk may strike there.
    CDiskFullWatch diskFull;
    const int nLock = MakeBuildingFolder(strRoot, built, true);
    if (nLock < 0 || !WriteNewDescCnf(built, strName, nullptr)) {
        strError = diskFull.IsDiskFull()
                       ? app.FormatString(IDS_RESTORE_DISK_FULL, ShownPath(diskFull.GetPlace(), built, target).c_str())
                       : app.FormatString(IDS_FOLDER_NOT_CREATED, target.c_str());
        rError = CONFIG_ERR_NOT_CREATED;
        if (nLock >= 0) {
            fs::remove_all(built, ec);
            ::close(nLock);
        }
        return false;
    }
    bool ok = RestoreInto(strBackup, built, target, false, strError);
    // Whole and on disk, the configuration takes its name.
    if (ok && !tarvic::SyncPath(built.string())) {
        strError = RestoreFailureText(target, errno);
        ok = false;
    }
    if (ok) {
        int nErr = tarvic::InjectedFileFault(tarvic::EN_FILE_OP::Rename, target.string());
        if (nErr == 0 && !RenameNoReplace(built, target))
            nErr = errno ? errno : EIO;
        if (nErr != 0) {
            strError = nErr == EEXIST || nErr == ENOTEMPTY ? app.FormatString(IDS_FOLDER_NOT_CREATED, target.c_str())
                                                           : RestoreFailureText(target, nErr);
            ok = false;
        }
    }
    if (!ok) {
        fs::remove_all(built, ec);
        ::close(nLock);
        rError = CONFIG_ERR_BACKUP_FILE;
        return false;
    }
    tarvic::SyncPath(strRoot);
    ::close(nLock);
    return true;
}

}

bool ReadBackupName(const char* backupPath, std::string& name)
{
    name.clear();
    int fd = backupPath ? ::open(backupPath, O_RDONLY | O_CLOEXEC) : -1;
    if (fd < 0)
        return false;
    unsigned char head[kHeadSize];
    ST_BACKUP_HEAD first;
    bool ok = ::pread(fd, head, kHeadSize, 0) == static_cast<ssize_t>(kHeadSize) && DecodeHead(head, first);
    ::close(fd);
    if (ok && !IsValidConfigName(first.strName.c_str())) {
        // A stored name that would lead out of the root is as good as none.
        SysLogRefusedConfigName(backupPath, first.strName.c_str());
        first.strName.clear();
    }
    if (ok)
        name = first.strName;
    return ok;
}

BOOL BakupFile(const char* label, const char* backupPath, const char* sourceFolder)
{
    try {
        SetConfigLastError(CString());
        std::string strLabel = label ? label : "";
        if (strLabel.size() > kMaxLabel)
            strLabel = kDefaultLabel;
        ST_BACKUP_FAILURE failure;
        CString strCut;
        if (sourceFolder && LastSaveCutShort(sourceFolder, strCut)) {
            SetConfigLastError(strCut);
            return FALSE;
        }
        if (!backupPath || !*backupPath || !sourceFolder ||
            !WriteBackup(backupPath, strLabel, sourceFolder, failure)) {
            SetConfigLastError(BackupFailureText(failure));
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}

BOOL BackupConfigChoice(const char* backupPath, const char* configName, INT* error)
{
    INT nDummy = 0;
    INT& rError = error ? *error : nDummy;
    try {
        SetConfigLastError(CString());
        std::string strRoot;
        char szError[SYS_ERROR_SIZE] = {};
        std::string strName = configName ? configName : "";
        ST_BACKUP_FAILURE failure {backupPath ? backupPath : "", 0};
        bool ok = false;
        // The name must stay one folder inside the root, as a restore demands.
        if (!IsValidConfigName(strName.c_str())) {
            SetConfigLastError(GetConfigManagerApp().FormatString(IDS_CONFIG_NAME_REFUSED, strName.c_str()));
            rError = CONFIG_ERR_BAD_NAME;
            return FALSE;
        }
        if (!GetConfigRoot(strRoot, szError)) {
            SetConfigLastError(szError);
        } else if (strName.size() < kNameField && backupPath && *backupPath) {
            // Names compare without regard to case, as on the file system the format comes from.
            std::string strFolder = FindConfig(strRoot, strName);
            const fs::path folder = fs::path(strRoot) / (strFolder.empty() ? strName : strFolder);
            CString strCut;
            if (LastSaveCutShort(folder, strCut)) {
                // A refusal, not news: the box says so.
                AfxMessageBox(strCut, MB_OK | MB_ICONSTOP);
                SetConfigLastError(strCut);
                rError = CONFIG_ERR_BACKUP_FILE;
                return FALSE;
            }
            ok = WriteBackup(backupPath, strName, folder, failure);
        }
        if (!ok) {
            CString strText = BackupFailureText(failure);
            // A failure, not news: the box says so.
            AfxMessageBox(strText, MB_OK | MB_ICONSTOP);
            SetConfigLastError(strText);
            rError = CONFIG_ERR_BACKUP_FILE;
            return FALSE;
        }
        rError = CONFIG_ERR_NONE;
        return TRUE;
    } catch (...) {
        rError = CONFIG_ERR_BACKUP_FILE;
        return FALSE;
    }
}

BOOL RestoreConfigChoice(const char* backupPath, const char* configName, INT* error)
{
    INT nDummy = 0;
    INT& rError = error ? *error : nDummy;
    try {
        SetConfigLastError(CString());
        const CConfigManagerApp& app = GetConfigManagerApp();
        std::string strName = configName ? configName : "";
        std::string strUpper = UpperAscii(strName);
        if (!IsValidConfigName(strName.c_str()) || strUpper.empty() || strUpper == ".." || strUpper == ".") {
            SetConfigLastError(app.FormatString(IDS_CONFIG_NAME_REFUSED, strName.c_str()));
            rError = CONFIG_ERR_BAD_NAME;
            return FALSE;
        }
        std::string strRoot;
        char szError[SYS_ERROR_SIZE] = {};
        if (!GetConfigRoot(strRoot, szError)) {
            SetConfigLastError(szError);
            rError = CONFIG_ERR_NOT_CREATED;
            return FALSE;
        }
        std::string strBackup = backupPath ? backupPath : "";
        // Check the backup before any folder is made.
        {
            int fd = ::open(strBackup.c_str(), O_RDONLY | O_CLOEXEC);
            CString strError = app.FormatString(IDS_BACKUP_UNREADABLE, strBackup.c_str());
            ST_BACKUP_HEAD first;
            std::vector<ST_BACKUP_RECORD> records;
            bool ok = fd >= 0 && ReadBackupIndex(fd, strBackup, first, records, strError);
            if (fd >= 0)
                ::close(fd);
            if (!ok) {
                SetConfigLastError(strError);
                rError = CONFIG_ERR_BACKUP_FILE;
                return FALSE;
            }
        }
        std::string strFolder = FindConfig(strRoot, strName);
        CString strError;
        if (strFolder.empty()) {
            if (!RestoreIntoNew(strBackup, strRoot, strName, rError, strError)) {
                SetConfigLastError(strError);
                return FALSE;
            }
        } else if (RestoreRefused(fs::path(strRoot) / strFolder, strError) ||
                   !RestoreInto(strBackup, fs::path(strRoot) / strFolder, {}, true, strError)) {
            SetConfigLastError(strError);
            rError = CONFIG_ERR_BACKUP_FILE;
            return FALSE;
        }
        rError = CONFIG_ERR_NONE;
        return TRUE;
    } catch (...) {
        rError = CONFIG_ERR_BACKUP_FILE;
        return FALSE;
    }
}

BOOL RestoreFiles(const char* backupPath, const char* destFolder)
{
    try {
        SetConfigLastError(CString());
        std::error_code ec;
        if (!backupPath || !destFolder || !fs::is_directory(destFolder, ec)) {
            SetConfigLastError(GetConfigManagerApp().FormatString(IDS_FILE_NOT_WRITTEN, destFolder ? destFolder : ""));
            return FALSE;
        }
        CString strError;
        if (RestoreRefused(destFolder, strError) || !RestoreInto(backupPath, destFolder, {}, true, strError)) {
            SetConfigLastError(strError);
            return FALSE;
        }
        return TRUE;
    } catch (...) {
        return FALSE;
    }
}
