#include "FileReplace.h"

#include "platform/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvic::detail {

bool ReadWholeFile(const std::string& strPath, std::string& strData)
{
    return ReadRegularFile(strPath.c_str(), strData) != FALSE;
}

bool ReplaceFileContents(const std::string& strPath, const std::string& strData, bool bPrivate)
{
    std::string strTemp = strPath + ".XXXXXX";
    int fd = ::mkstemp(strTemp.data());
    if (fd < 0)
        return false;
    // Keep the old file's permissions when there is one, else the usual 0644 under umask.
    struct stat st {};
    if (bPrivate) {
        ::fchmod(fd, 0600);
    } else if (::stat(strPath.c_str(), &st) == 0) {
        ::fchmod(fd, st.st_mode & 07777);
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    const char* p = strData.data();
    size_t left = strData.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ok = false;
            break;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    if (ok && ::fsync(fd) != 0)
        ok = false;
    int e = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (ok && ::rename(strTemp.c_str(), strPath.c_str()) != 0) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(strTemp.c_str());
        errno = e;
    }
    return ok;
}

FileLock::FileLock(const std::string& strPath)
{
    std::string strLock = strPath + ".lock";
    m_nFd = ::open(strLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_nFd >= 0) {
        while (::flock(m_nFd, LOCK_EX) != 0 && errno == EINTR) {
        }
    }
}

FileLock::~FileLock()
{
    if (m_nFd >= 0) {
        ::flock(m_nFd, LOCK_UN);
        ::close(m_nFd);
    }
}

}
