#include "FolderCopy.h"

#include "platform/DiskFull.h"
#include "platform/NewFile.h"
#include "platform/SaveTransaction.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

std::atomic<unsigned> g_nStaging {0};

CFolderCopy::FileHook& Hook()
{
    static CFolderCopy::FileHook s_pfn;
    return s_pfn;
}

// A fresh name beside the folder, hidden, that no other run uses.
fs::path BesideName(const fs::path& folder, const char* pszKind)
{
    std::string strName = "." + folder.filename().string() + ".tarvic-" + pszKind + "-" +
                          std::to_string(::getpid()) + "-" + std::to_string(g_nStaging++);
    return folder.parent_path() / strName;
}

// Puts the staged folder in the destination's place, in one step where the file
// system can exchange them, else by two renames undone when the second fails.
// old receives where the previous contents now are (empty when there were none).
bool SwapIn(const fs::path& staged, const fs::path& destination, bool bDestinationExists, fs::path& old)
{
    old.clear();
    if (!bDestinationExists)
        return ::rename(staged.c_str(), destination.c_str()) == 0;
#ifdef RENAME_EXCHANGE
    if (::renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, destination.c_str(), RENAME_EXCHANGE) == 0) {
        old = staged;
        return true;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return false;
#endif
    const fs::path aside = BesideName(destination, "old");
    if (::rename(destination.c_str(), aside.c_str()) != 0)
        return false;
    if (::rename(staged.c_str(), destination.c_str()) != 0) {
        ::rename(aside.c_str(), destination.c_str());
        return false;
    }
    old = aside;
    return true;
}

// A plain name of one folder entry: no separator, not "." or "..".
bool IsPlainName(const std::string& strName)
{
    return !strName.empty() && strName != "." && strName != ".." && strName.find('/') == std::string::npos;
}

// Opens an entry of a folder for reading: a regular file only, no link followed, no FIFO waited on.
int OpenRegularAt(int nFolderFd, const std::string& strName, struct stat& st)
{
    return tarvic::KeepRegularFile(
        ::openat(nFolderFd, strName.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY), &st);
}

bool CopyBytes(int in, int out)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (!tarvic::WriteAllBytes(out, buf, static_cast<size_t>(n)))
            return false;
    }
}

// What the copy list keeps of each file it wrote: the file's identity, its size
// and date, so that only that very file is ever removed as the copy's own.
struct ST_COPY_ID {
    unsigned long long nInode = 0;
    unsigned long long nSize = 0;
    long long nModified = 0; // nanoseconds
    bool operator==(const ST_COPY_ID&) const = default;
};

ST_COPY_ID CopyIdOf(const struct stat& st)
{
    return {static_cast<unsigned long long>(st.st_ino), static_cast<unsigned long long>(st.st_size),
            static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

// Writes the bytes of in to a new file beside strName in the folder; its name goes to strTemp, its identity to pId.
bool WriteTempInFolder(int nFolderFd, const std::string& strName, int in, mode_t mode, std::string& strTemp,
                       ST_COPY_ID* pId = nullptr)
{
    strTemp = "." + strName + ".tarvic-new-" + std::to_string(::getpid()) + "-" + std::to_string(g_nStaging++);
    // A full disk is said by the file the copy was writing.
    const int out = ::openat(nFolderFd, strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        tarvic::NoteFileErrorAt(errno, nFolderFd, strName);
        return false;
    }
    bool bOk = CopyBytes(in, out);
    if (!bOk)
        tarvic::NoteFileErrorAt(errno, nFolderFd, strName);
    bOk = bOk && ::fchmod(out, mode & 07777) == 0;
    // The copy keeps the file's dates, as the desktop's copy does: the library compares a configuration's
    // descriptions with its own by their modification times.
    struct stat stIn {};
    if (bOk && ::fstat(in, &stIn) == 0) {
        const struct timespec times[2] = {stIn.st_atim, stIn.st_mtim};
        ::futimens(out, times);
    }
    struct stat stOut {};
    if (bOk && pId)
        bOk = ::fstat(out, &stOut) == 0;
    if (bOk && pId)
        *pId = CopyIdOf(stOut);
    if (::close(out) != 0 && bOk) {
        tarvic::NoteFileErrorAt(errno, nFolderFd, strName);
        bOk = false;
    }
    if (!bOk)
        ::unlinkat(nFolderFd, strTemp.c_str(), 0);
    return bOk;
}

// Writes the bytes of in under strName in the folder: a new file beside it, renamed in place.
bool WriteIntoFolder(int nFolderFd, const std::string& strName, int in, mode_t mode)
{
    std::string strTemp;
    if (!WriteTempInFolder(nFolderFd, strName, in, mode, strTemp))
        return false;
    if (::renameat(nFolderFd, strTemp.c_str(), nFolderFd, strName.c_str()) == 0)
        return true;
    ::unlinkat(nFolderFd, strTemp.c_str(), 0);
    return false;
}

// The names of the folder's entries (not "." and ".."), or false.
bool ListFolder(int nFolderFd, std::vector<std::string>& names)
{
    const int fd = ::dup(nFolderFd);
    DIR* pDir = fd >= 0 ? ::fdopendir(fd) : nullptr;
    if (pDir == nullptr) {
        if (fd >= 0)
            ::close(fd);
        return false;
    }
    ::rewinddir(pDir);
    while (dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != "..")
            names.push_back(strName);
    }
    ::closedir(pDir);
    std::sort(names.begin(), names.end());
    return true;
}

// The files the previous copy listed, each with its identity: a line "<inode> <size> <date> <name>".
// An unreadable or odd list gives none, and a line of another form names no file (nothing then is removed).
std::map<std::string, ST_COPY_ID> ReadCopyList(int nFolderFd)
{
    std::map<std::string, ST_COPY_ID> files;
    struct stat st {};
    const int fd = OpenRegularAt(nFolderFd, CFolderCopy::COPY_LIST_NAME, st);
    if (fd < 0)
        return files;
    std::string strText;
    if (st.st_size <= (1 << 20)) {
        char buf[65536];
        ssize_t n = 0;
        while (strText.size() <= static_cast<size_t>(st.st_size) && (n = ::read(fd, buf, sizeof buf)) > 0)
            strText.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    size_t nStart = 0;
    while (nStart < strText.size()) {
        size_t nEnd = strText.find('\n', nStart);
        if (nEnd == std::string::npos)
            nEnd = strText.size();
        const std::string strLine = strText.substr(nStart, nEnd - nStart);
        nStart = nEnd + 1;
        ST_COPY_ID id;
        int nUsed = 0;
        if (std::sscanf(strLine.c_str(), "%llu %llu %lld %n", &id.nInode, &id.nSize, &id.nModified, &nUsed) != 3 ||
            nUsed <= 0 || static_cast<size_t>(nUsed) > strLine.size() || strLine[static_cast<size_t>(nUsed) - 1] != ' ')
            continue;
        const std::string strName = strLine.substr(static_cast<size_t>(nUsed));
        if (IsPlainName(strName) && strName != CFolderCopy::COPY_LIST_NAME)
            files[strName] = id;
    }
    return files;
}

bool WriteCopyList(int nFolderFd, const std::map<std::string, ST_COPY_ID>& files)
{
    std::string strText;
    for (const auto& [strName, id] : files)
        strText += std::to_string(id.nInode) + " " + std::to_string(id.nSize) + " " + std::to_string(id.nModified) +
                   " " + strName + "\n";
    const std::string strTemp = std::string(".") + CFolderCopy::COPY_LIST_NAME + ".tarvic-new-" +
                                std::to_string(::getpid()) + "-" + std::to_string(g_nStaging++);
    const int out = ::openat(nFolderFd, strTemp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (out < 0) {
        tarvic::NoteFileErrorAt(errno, nFolderFd, CFolderCopy::COPY_LIST_NAME);
        return false;
    }
    bool bOk = tarvic::WriteAllBytes(out, strText.data(), strText.size());
    int nError = bOk ? 0 : errno;
    if (::close(out) != 0 && bOk) {
        nError = errno;
        bOk = false;
    }
    if (!bOk)
        tarvic::NoteFileErrorAt(nError, nFolderFd, CFolderCopy::COPY_LIST_NAME);
    if (bOk && ::renameat(nFolderFd, strTemp.c_str(), nFolderFd, CFolderCopy::COPY_LIST_NAME) == 0)
        return true;
    ::unlinkat(nFolderFd, strTemp.c_str(), 0);
    return false;
}
}

CFolderCopy::FileHook CFolderCopy::SetFileHook(FileHook pfn)
{
    FileHook previous = std::move(Hook());
    Hook() = std::move(pfn);
    return previous;
}

BOOL CFolderCopy::IsFolder(const CString& strPath)
{
    std::error_code ec;
    return fs::is_directory(strPath.GetString(), ec) ? TRUE : FALSE;
}

BOOL CFolderCopy::CreateFolder(const CString& strFolder)
{
    std::error_code ec;
    fs::create_directories(strFolder.GetString(), ec);
    return IsFolder(strFolder);
}

BOOL CFolderCopy::IsEmpty(const CString& strFolder)
{
    DIR* pDir = ::opendir(strFolder.GetString());
    if (!pDir)
        return TRUE;
    BOOL bEmpty = TRUE;
    while (dirent* pEntry = ::readdir(pDir)) {
        const std::string strName = pEntry->d_name;
        if (strName != "." && strName != "..") {
            bEmpty = FALSE;
            break;
        }
    }
    ::closedir(pDir);
    return bEmpty;
}

BOOL CFolderCopy::DeleteContents(const CString& strFolder)
{
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(strFolder.GetString(), ec)))
        return TRUE;
    bool bOk = true;
    fs::directory_iterator it(strFolder.GetString(), ec), end;
    if (ec)
        return FALSE;
    for (; it != end; it.increment(ec)) {
        if (ec)
            return FALSE;
        std::error_code ecEntry;
        // remove_all takes a link itself away, never what it points to.
        fs::remove_all(it->path(), ecEntry);
        if (ecEntry)
            bOk = false;
    }
    return bOk && !ec ? TRUE : FALSE;
}

CFolderCopy::EN_RESULT CFolderCopy::ReplaceWithFiles(const CString& strSource, const CString& strDestination)
{
    const int fd = ::open(strSource.GetString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return COPY_SOURCE_MISSING;
    const EN_RESULT eResult = ReplaceWithFiles(fd, strDestination);
    ::close(fd);
    return eResult;
}

CFolderCopy::EN_RESULT CFolderCopy::ReplaceWithFiles(int nSourceFd, const CString& strDestination)
{
    std::error_code ec;
    fs::path destination(strDestination.GetString());
    while (!destination.empty() && !destination.has_filename())
        destination = destination.parent_path();
    // A destination reached through a link keeps its link: the folder it names is replaced.
    if (fs::is_symlink(destination, ec))
        destination = fs::canonical(destination, ec);
    if (ec || destination.empty())
        return COPY_NOT_CREATED;
    const auto status = fs::symlink_status(destination, ec);
    const bool bExists = fs::exists(status);
    if (bExists && !fs::is_directory(status))
        return COPY_NOT_CREATED;
    ec.clear();
    if (!destination.parent_path().empty())
        fs::create_directories(destination.parent_path(), ec);
    const fs::path staged = BesideName(destination, "new");
    if (ec || !fs::create_directory(staged, ec) || ec)
        return COPY_NOT_CREATED;
    // The folder keeps the access it had.
    if (bExists)
        fs::permissions(staged, status.permissions(), ec);
    ec.clear();

    // Only the source's regular files, each opened with no link followed.
    std::vector<std::string> names;
    bool bCopied = ListFolder(nSourceFd, names);
    const int nStagedFd = bCopied ? ::open(staged.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    bCopied = bCopied && nStagedFd >= 0;
    for (size_t i = 0; bCopied && i < names.size(); ++i) {
        const std::string& strName = names[i];
        if (tarvic::IsTempFileName(strName) || strName == COPY_LIST_NAME)
            continue;
        struct stat st {};
        const int in = OpenRegularAt(nSourceFd, strName, st);
        if (in < 0)
            continue; // links, folders, FIFOs and devices are no files of the configuration
        bCopied = (!Hook() || Hook()(CString((fs::path(strDestination.GetString()) / strName).string().c_str()))) &&
                  WriteIntoFolder(nStagedFd, strName, in, st.st_mode);
        ::close(in);
    }
    if (nStagedFd >= 0)
        ::close(nStagedFd);
    fs::path old;
    if (!bCopied || !SwapIn(staged, destination, bExists, old)) {
        fs::remove_all(staged, ec);
        return COPY_FAILED;
    }
    if (!old.empty())
        fs::remove_all(old, ec);
    return COPY_OK;
}

CFolderCopy::EN_RESULT CFolderCopy::CopyIntoHostFolder(const CString& strSource, int nDestinationFd, bool bNameOthers,
                                                       std::vector<CString>* pKept)
{
    const int nSourceFd = ::open(strSource.GetString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (nSourceFd < 0)
        return COPY_SOURCE_MISSING;
    std::vector<std::string> sources, present;
    if (!ListFolder(nSourceFd, sources) || !ListFolder(nDestinationFd, present)) {
        ::close(nSourceFd);
        return COPY_FAILED;
    }
    std::set<std::string> copied;
    for (const std::string& strName : sources) {
        struct stat st {};
        if (!tarvic::IsTempFileName(strName) && strName != COPY_LIST_NAME &&
            ::fstatat(nSourceFd, strName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            copied.insert(strName);
    }
    // Every file is written beside its place first: a copy that fails leaves the folder as it was.
    std::vector<std::pair<std::string, std::string>> staged; // temporary, final name
    std::map<std::string, ST_COPY_ID> written;
    bool bOk = true;
    for (auto it = copied.begin(); bOk && it != copied.end(); ++it) {
        struct stat st {};
        const int in = OpenRegularAt(nSourceFd, *it, st);
        std::string strTemp;
        bOk = in >= 0 && (!Hook() || Hook()(CString((fs::path(strSource.GetString()) / *it).string().c_str()))) &&
              WriteTempInFolder(nDestinationFd, *it, in, st.st_mode, strTemp, &written[*it]);
        if (in >= 0)
            ::close(in);
        if (bOk)
            staged.emplace_back(strTemp, *it);
    }
    ::close(nSourceFd);
    const std::map<std::string, ST_COPY_ID> previous = ReadCopyList(nDestinationFd);
    // Listed before they take their places, so a copy cut short still knows every file of its own.
    std::map<std::string, ST_COPY_ID> listed = previous;
    for (const auto& [strName, id] : written)
        listed[strName] = id;
    bOk = bOk && WriteCopyList(nDestinationFd, listed);
    for (size_t i = 0; bOk && i < staged.size(); ++i)
        bOk = ::renameat(nDestinationFd, staged[i].first.c_str(), nDestinationFd, staged[i].second.c_str()) == 0;
    if (!bOk) {
        for (const auto& [strTemp, strName] : staged)
            ::unlinkat(nDestinationFd, strTemp.c_str(), 0);
        return COPY_FAILED;
    }
    for (const std::string& strName : present) {
        if (copied.count(strName) || strName == COPY_LIST_NAME)
            continue;
        struct stat st {};
        const bool bFile = ::fstatat(nDestinationFd, strName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                           S_ISREG(st.st_mode);
        // Only a file of ours that this copy no longer has goes: the very file the list names (a list
        // copied in, or a file put in place of ours, names another). Anything else is the host's or the user's.
        const auto itListed = previous.find(strName);
        const bool bOurs = itListed != previous.end() && bFile && itListed->second == CopyIdOf(st);
        if (bOurs) {
            ::unlinkat(nDestinationFd, strName.c_str(), 0);
        } else if (pKept && itListed != previous.end() && bFile) {
            pKept->push_back(CString(strName.c_str()));
        } else if (bNameOthers && pKept && itListed == previous.end() && !(S_ISDIR(st.st_mode) && strName == "EDS")) {
            pKept->push_back(CString(strName.c_str()));
        }
    }
    return WriteCopyList(nDestinationFd, written) ? COPY_OK : COPY_FAILED;
}

BOOL CFolderCopy::CopyFileToFolder(const CString& strFile, int nFolderFd)
{
    const int in = ::open(strFile.GetString(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    struct stat st {};
    if (in < 0)
        return FALSE;
    const bool bOk = ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && (!Hook() || Hook()(strFile)) &&
                     WriteIntoFolder(nFolderFd, fs::path(strFile.GetString()).filename().string(), in, st.st_mode);
    ::close(in);
    return bOk ? TRUE : FALSE;
}

BOOL CFolderCopy::IsInsideFolder(const CString& strFolder, const CString& strParent)
{
    std::error_code ec;
    const fs::path parent = fs::canonical(strParent.GetString(), ec);
    if (ec || !fs::is_directory(parent, ec) || ec)
        return FALSE;
    fs::path existing = fs::absolute(strFolder.GetString(), ec);
    if (ec)
        return FALSE;
    while (!existing.has_filename() && existing.has_relative_path())
        existing = existing.parent_path();
    // The part that exists is resolved (a dangling link or a loop fails there);
    // the rest will be made as plain folders.
    fs::path rest;
    while (!fs::exists(fs::symlink_status(existing, ec)) && existing.has_relative_path()) {
        rest = rest.empty() ? existing.filename() : existing.filename() / rest;
        existing = existing.parent_path();
    }
    fs::path folder = fs::canonical(existing, ec);
    if (ec)
        return FALSE;
    for (const fs::path& part : rest) {
        if (part == "." || part == "..")
            return FALSE;
        folder /= part;
    }
    // Whole components only: "/p/ab" is not inside "/p/a".
    auto itFolder = folder.begin();
    for (const fs::path& part : parent) {
        if (itFolder == folder.end() || *itFolder != part)
            return FALSE;
        ++itFolder;
    }
    return itFolder != folder.end() ? TRUE : FALSE;
}

CHostFolder::~CHostFolder()
{
    if (m_nFd >= 0)
        ::close(m_nFd);
}

BOOL CHostFolder::Fix(const CString& strProject)
{
    if (m_nFd >= 0)
        ::close(m_nFd);
    m_strProject = strProject;
    m_nFd = ::open(strProject.GetString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return m_nFd >= 0 ? TRUE : FALSE;
}

int CHostFolder::Open(const CString& strFolder, bool bCreate) const
{
    if (m_nFd < 0) {
        errno = ESTALE;
        return -1;
    }
    // The project's name must still lead to the folder fixed: one replaced (by a link
    // among others) is no longer the host's project.
    struct stat stFixed {}, stNamed {};
    if (::fstat(m_nFd, &stFixed) != 0 || ::stat(m_strProject.GetString(), &stNamed) != 0 ||
        stFixed.st_dev != stNamed.st_dev || stFixed.st_ino != stNamed.st_ino) {
        errno = ESTALE;
        return -1;
    }
    const fs::path project = fs::path(m_strProject.GetString()).lexically_normal();
    fs::path relative = fs::path(strFolder.GetString()).lexically_normal().lexically_relative(project);
    if (relative.empty() || *relative.begin() == "..") {
        errno = EXDEV;
        return -1;
    }
    int fd = ::dup(m_nFd);
    for (const fs::path& part : relative) {
        const std::string strPart = part.string();
        if (fd < 0 || strPart.empty() || strPart == ".")
            continue;
        if (strPart == "..") {
            ::close(fd);
            errno = EXDEV;
            return -1;
        }
        int next = ::openat(fd, strPart.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0 && errno == ENOENT && bCreate && ::mkdirat(fd, strPart.c_str(), 0777) == 0)
            next = ::openat(fd, strPart.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        int nError = errno;
        // A link on the way is never followed; it is told apart from a file in the way.
        struct stat st {};
        if (next < 0 && ::fstatat(fd, strPart.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
            nError = ELOOP;
        ::close(fd);
        fd = next;
        if (fd < 0) {
            errno = nError;
            return -1;
        }
    }
    return fd;
}
