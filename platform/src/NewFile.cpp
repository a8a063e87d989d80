/*
 * Creates files that must be new and never reuses or follows what is already at the name.
 * CreateNewFile opens exclusively and, once, removes an existing non-directory entry before trying
 * again. CopyToNewFile copies an opened regular source into such a new file and deletes the copy
 * on any read, write or close failure, keeping the error in errno. KeepRegularFile takes ownership
 * of a descriptor, closes it unless it refers to a regular file, and puts a kept one back in
 * blocking mode.
 */
#include "platform/NewFile.h"

#include "platform/DiskFull.h"
#include "platform/RegularFile.h"
#include "platform/SaveTransaction.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvic {

int CreateNewFile(const std::string& strPath, int nAccess, mode_t mode)
{
    if (strPath.empty()) {
        errno = ENOENT;
        return -1;
    }
    // O_EXCL with O_NOFOLLOW means an existing file is never opened and a link at the name is
    // never followed.
    const int nFlags = (nAccess & O_ACCMODE) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
    // Once: a name planted again between the removal and the open is refused.
    for (int nTry = 0; nTry < 2; ++nTry) {
        const int fd = ::open(strPath.c_str(), nFlags, mode);
        // The second attempt returns whatever open gives, including EEXIST.
        if (fd >= 0 || errno != EEXIST || nTry > 0)
            return fd;
        struct stat st {};
        if (::lstat(strPath.c_str(), &st) != 0)
            continue; // gone meanwhile
        if (S_ISDIR(st.st_mode)) {
            errno = EISDIR;
            return -1;
        }
        // unlink removes a link itself, never its target.
        if (::unlink(strPath.c_str()) != 0 && errno != ENOENT)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

bool CopyToNewFile(const std::string& strSource, const std::string& strPath)
{
    const int src = OpenRegularFile(strSource.c_str());
    if (src < 0)
        return false;
    const int dst = CreateNewFile(strPath, O_WRONLY);
    if (dst < 0) {
        // A disk without a free entry is full too.
        const int nError = NoteFileError(errno, strPath);
        ::close(src);
        errno = nError;
        return false;
    }
    char buf[65536];
    bool bOk = true;
    for (;;) {
        const ssize_t n = ::read(src, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // Zero is end of file and success, and a negative count is a read error.
        if (n <= 0) {
            bOk = n == 0;
            break;
        }
        if (!WriteAllBytes(dst, buf, static_cast<size_t>(n), strPath)) {
            bOk = false;
            break;
        }
    }
    // errno is saved before the closes can overwrite it.
    int nError = errno;
    ::close(src);
    // A disk that delays its writes may say at the close that it is full.
    if (::close(dst) != 0 && bOk) {
        nError = NoteFileError(errno, strPath);
        bOk = false;
    }
    if (!bOk) {
        ::unlink(strPath.c_str());
        // EIO stands in when no error code was recorded.
        errno = nError ? nError : EIO;
    }
    return bOk;
}

int KeepRegularFile(int fd, struct stat* pStat)
{
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // fstat runs again to tell apart a failed call, a directory (EISDIR) and any other
        // non-regular type, such as a FIFO (EINVAL).
        const int nError = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = nError;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (pStat)
        *pStat = st;
    return fd;
}

}
