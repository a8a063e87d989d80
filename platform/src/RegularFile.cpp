#include "platform/RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const char* pszPath, std::uint64_t* pnSize)
{
    if (!pszPath || !*pszPath) {
        errno = ENOENT;
        return -1;
    }
    // Non-blocking: opening a FIFO without a writer would wait for one.
    int fd = ::open(pszPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int nError = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = nError;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (pnSize)
        *pnSize = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

BOOL ReadRegularFile(const char* pszPath, std::string& strData)
{
    strData.clear();
    std::uint64_t nSize = 0;
    const int fd = OpenRegularFile(pszPath, &nSize);
    if (fd < 0)
        return FALSE;
    char buf[65536];
    while (strData.size() < nSize) {
        const std::uint64_t nLeft = nSize - strData.size();
        const ssize_t n = ::read(fd, buf, nLeft < sizeof buf ? static_cast<size_t>(nLeft) : sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int nError = errno;
            ::close(fd);
            errno = nError;
            return FALSE;
        }
        if (n == 0)
            break; // cut shorter since: what is there is the file
        strData.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return TRUE;
}
