#include "ConfigLock.h"

#include "platform/NewFile.h"

#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the lock file as a regular file, never through a link. A link, a FIFO or
// a socket under its name is no lock anybody holds (only regular files are made
// here): it is removed and the file made anew. -1 with errno set.
int OpenLockFile(int fdParent, const std::string& strName)
{
    for (int nTry = 0; nTry < 2; ++nTry) {
        const int nCreate = nTry == 0 ? O_CREAT : O_CREAT | O_EXCL;
        const int fd = ::openat(fdParent, strName.c_str(), O_RDWR | nCreate | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
        if (fd < 0 && errno != ELOOP)
            return -1;
        if (tarvic::KeepRegularFile(fd) >= 0)
            return fd;
        if (nTry == 0 && ::unlinkat(fdParent, strName.c_str(), 0) != 0 && errno != ENOENT)
            return -1;
    }
    errno = EINVAL;
    return -1;
}

bool SameFile(int fdA, int fdB)
{
    struct stat stA {}, stB {};
    return fdA >= 0 && fdB >= 0 && ::fstat(fdA, &stA) == 0 && ::fstat(fdB, &stB) == 0 && stA.st_dev == stB.st_dev &&
           stA.st_ino == stB.st_ino;
}

// The folder's name in its parent as it is now (after a rename, or behind a link), found by its inode.
std::string NameInParent(int fdFolder, int fdParent)
{
    struct stat stFolder {};
    const int fdList = ::fcntl(fdParent, F_DUPFD_CLOEXEC, 0);
    DIR* pDir = fdList >= 0 ? ::fdopendir(fdList) : nullptr;
    if (!pDir || ::fstat(fdFolder, &stFolder) != 0) {
        if (pDir)
            ::closedir(pDir);
        else if (fdList >= 0)
            ::close(fdList);
        return {};
    }
    std::string strName;
    while (const dirent* pEntry = ::readdir(pDir)) {
        struct stat st {};
        if (std::string(pEntry->d_name) != "." && std::string(pEntry->d_name) != ".." &&
            ::fstatat(fdParent, pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == stFolder.st_dev &&
            st.st_ino == stFolder.st_ino) {
            strName = pEntry->d_name;
            break;
        }
    }
    ::closedir(pDir);
    return strName;
}

// Takes an exclusive lock without waiting; 0, or EWOULDBLOCK when another holds it.
int LockNow(int fd)
{
    int nResult = 0;
    do {
        nResult = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (nResult != 0 && errno == EINTR);
    return nResult == 0 ? 0 : errno;
}

}

CConfigLock::~CConfigLock()
{
    Release();
}

CString CConfigLock::LockFilePath(const CString& strFolder)
{
    std::filesystem::path folder = std::filesystem::path(strFolder.str()).lexically_normal();
    if (!folder.has_filename())
        folder = folder.parent_path();
    const std::filesystem::path parent = folder.has_parent_path() ? folder.parent_path() : std::filesystem::path(".");
    return CString((parent / ("." + folder.filename().string() + ".lock")).string().c_str());
}

CConfigLock::EN_RESULT CConfigLock::Take(const CString& strFolder)
{
    // The folder itself is locked through its own handle: by any path to it, under any
    // name it takes later, it is the same lock. The file beside it stays where a
    // host's "Open" replaces the folder.
    const int fdFolder = ::open(strFolder.GetString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int fdFile = -1;
    if (fdFolder >= 0) {
        const int fdParent = ::openat(fdFolder, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        const std::string strName = fdParent >= 0 ? NameInParent(fdFolder, fdParent) : std::string();
        if (!strName.empty())
            fdFile = OpenLockFile(fdParent, "." + strName + ".lock");
        const int nErr = errno;
        if (fdParent >= 0)
            ::close(fdParent);
        errno = nErr;
        if (strName.empty())
            fdFile = -2; // not found by its handle: by its path
    }
    if (fdFile == -2 || fdFolder < 0) {
        const std::filesystem::path file(LockFilePath(strFolder).str());
        const int fdParent = ::open(file.parent_path().empty() ? "." : file.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        fdFile = fdParent >= 0 ? OpenLockFile(fdParent, file.filename().string()) : -1;
        const int nErr = errno;
        if (fdParent >= 0)
            ::close(fdParent);
        errno = nErr;
    }
    if (fdFile < 0) {
        const bool bNotAFile = errno == EISDIR;
        if (fdFolder >= 0)
            ::close(fdFolder);
        return bNotAFile ? LOCK_NOT_A_FILE : LOCK_NOT_POSSIBLE;
    }
    // What this object holds already is kept (a descriptor of its own would conflict with ours).
    bool bHeld = false;
    bool bLocked = false;
    auto take = [&](int& fd, int fdHeld) {
        if (fd < 0)
            return;
        if (SameFile(fd, fdHeld)) {
            ::close(fd);
            fd = ::fcntl(fdHeld, F_DUPFD_CLOEXEC, 0);
            bLocked = true;
            return;
        }
        const int nErr = LockNow(fd);
        bHeld = bHeld || nErr == EWOULDBLOCK;
        bLocked = bLocked || nErr == 0;
        if (nErr != 0) {
            ::close(fd);
            fd = -1;
        }
    };
    int fdNewFolder = fdFolder;
    take(fdFile, m_nFd);
    take(fdNewFolder, m_nFolderFd);
    if (bHeld || !bLocked) {
        if (fdFile >= 0)
            ::close(fdFile);
        if (fdNewFolder >= 0)
            ::close(fdNewFolder);
        return bHeld ? LOCK_HELD_ELSEWHERE : LOCK_NOT_POSSIBLE;
    }
    Release();
    m_nFd = fdFile;
    m_nFolderFd = fdNewFolder;
    return LOCK_TAKEN;
}

void CConfigLock::Release()
{
    // Closing the last descriptor gives up the flock.
    for (int* pfd : {&m_nFd, &m_nFolderFd}) {
        if (*pfd >= 0)
            ::close(*pfd);
        *pfd = -1;
    }
}
