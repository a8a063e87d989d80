#include "ConfigLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CConfigLock::~CConfigLock()
{
    Release();
}

CConfigLock::EN_RESULT CConfigLock::Take(const CString& strFolder)
{
    const int fd = ::open(strFolder.GetString(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return LOCK_NOT_POSSIBLE;
    // The same folder (a descriptor of its own would conflict with ours).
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
