#include "ConfigLock.h"

#include "platform/NewFile.h"

#include <cerrno>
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
int OpenLockFile(const std::string& strPath)
{
    for (int nTry = 0; nTry < 2; ++nTry) {
        const int nCreate = nTry == 0 ? O_CREAT : O_CREAT | O_EXCL;
        const int fd = ::open(strPath.c_str(), O_RDWR | nCreate | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
        if (fd < 0 && errno != ELOOP)
            return -1;
        if (tarvic::KeepRegularFile(fd) >= 0)
            return fd;
        if (nTry == 0 && ::unlink(strPath.c_str()) != 0 && errno != ENOENT)
            return -1;
    }
    errno = EINVAL;
    return -1;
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
    const int fd = OpenLockFile(LockFilePath(strFolder).str());
    if (fd < 0)
        return errno == EISDIR ? LOCK_NOT_A_FILE : LOCK_NOT_POSSIBLE;
    // The same lock file (a descriptor of its own would conflict with ours).
    struct stat stNew {}, stHeld {};
    if (m_nFd >= 0 && ::fstat(fd, &stNew) == 0 && ::fstat(m_nFd, &stHeld) == 0 && stNew.st_dev == stHeld.st_dev &&
        stNew.st_ino == stHeld.st_ino) {
        ::close(fd);
        return LOCK_TAKEN;
    }
    int nResult = 0;
    do {
        nResult = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (nResult != 0 && errno == EINTR);
    if (nResult != 0) {
        const bool bHeld = errno == EWOULDBLOCK;
        ::close(fd);
        return bHeld ? LOCK_HELD_ELSEWHERE : LOCK_NOT_POSSIBLE;
    }
    Release();
    m_nFd = fd;
    return LOCK_TAKEN;
}

void CConfigLock::Release()
{
    if (m_nFd >= 0)
        ::close(m_nFd); // also gives up the flock
    m_nFd = -1;
}
