/*
 * Replaces a file's contents by writing a temporary file beside it, syncing it and moving it into
 * place, so a failed write leaves the old file. FileLock serialises read-modify-write cycles
 * between processes with flock on a separate ".lock" file.
 */
#include "FileReplace.h"

#include "platform/RegularFile.h"
#include "platform/SaveTransaction.h"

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
    std::string strTemp;
    int fd = CreateTempBeside(strPath, strTemp);
    if (fd < 0)
        return false;
    if (bPrivate)
        ::fchmod(fd, 0600);
    bool ok = WriteAllBytes(fd, strData.data(), strData.size(), strPath) && ::fsync(fd) == 0;
    // The write error is saved before close can change errno, and a close error is reported only
    // when the write itself succeeded.
    int e = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        e = errno;
    }
    if (!ok) {
        ::unlink(strTemp.c_str());
        errno = e;
        return false;
    }
    return PutTempInPlace(strTemp, strPath);
}

FileLock::FileLock(const std::string& strPath)
{
    std::string strLock = strPath + ".lock";
    m_nFd = ::open(strLock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (m_nFd >= 0) {
        // Interrupted waits are retried, and any other failure leaves the file open but unlocked.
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
