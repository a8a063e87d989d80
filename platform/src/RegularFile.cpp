/*
 * Opens a file for reading only when its size is within a cap, reads it whole into a string, and
 * turns the errno of a refusal into a short message. OpenRegularFile checks the size in st before
 * it hands back the descriptor. ReadRegularFile reads at most that many bytes, and
 * RefusedFileReason renders EFBIG with the cap in megabytes.
 */
#include "platform/RegularFile.h"

#include "platform/NewFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int OpenRegularFile(const char* pszPath, std::uint64_t* pnSize, std::uint64_t nMaxSize)
{
    // A null path fails the same way as an empty one, with ENOENT, so callers see a single errno
    // for both.
    if (!pszPath || !*pszPath) {
        errno = ENOENT;
        return -1;
    }
    // Non-blocking: opening a FIFO without a writer would wait for one.
    struct stat st {};
    const int fd = tarvic::KeepRegularFile(::open(pszPath, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY), &st);
    if (fd < 0)
        return -1;
    // Refused at once from its size: a sparse file of gigabytes costs nothing to find.
    if (static_cast<std::uint64_t>(st.st_size) > nMaxSize) {
        ::close(fd);
        errno = EFBIG;
        return -1;
    }
    // pnSize may be null when the caller needs only the descriptor.
    if (pnSize)
        *pnSize = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

BOOL ReadRegularFile(const char* pszPath, std::string& strData, std::uint64_t nMaxSize)
{
    strData.clear();
    std::uint64_t nSize = 0;
    // nSize caps the loop: a file that grew after the stat is read only up to the size it had
    // then.
    const int fd = OpenRegularFile(pszPath, &nSize, nMaxSize);
    if (fd < 0)
        return FALSE;
    char buf[65536];
    while (strData.size() < nSize) {
        const std::uint64_t nLeft = nSize - strData.size();
        // Each read asks for the smaller of what is left and the buffer; for nSize 100000 that is
        // 65536, then 34464.
        const ssize_t n = ::read(fd, buf, nLeft < sizeof buf ? static_cast<size_t>(nLeft) : sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // errno is saved first because close may overwrite it.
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

std::string RefusedFileReason(int nErrno, std::uint64_t nMaxSize)
{
    // The shift rounds down, so a cap of 1572864 bytes reads "1 MB".
    if (nErrno == EFBIG)
        return "is larger than " + std::to_string(nMaxSize >> 20) + " MB";
    if (nErrno == EINVAL || nErrno == EISDIR)
        return "is not a regular file";
    return std::strerror(nErrno);
}
