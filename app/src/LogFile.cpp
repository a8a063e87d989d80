#include "LogFile.h"

#include "platform/NewFile.h"

#include <cerrno>
#include <ctime>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

class CFd
{
public:
    explicit CFd(int fd = -1) : m_fd(fd) {}
    ~CFd() { Close(); }
    CFd(const CFd&) = delete;
    CFd& operator=(const CFd&) = delete;
    int Get() const { return m_fd; }
    void Reset(int fd)
    {
        Close();
        m_fd = fd;
    }
    bool Close()
    {
        bool ok = true;
        if (m_fd >= 0)
            ok = ::close(m_fd) == 0;
        m_fd = -1;
        return ok;
    }

private:
    int m_fd;
};

bool WriteAll(int fd, const char* p, size_t n)
{
    while (n > 0) {
        ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

// Copies the log (st its status, locked by the caller) to a file of one link under strTemp, with its mode,
// and renames that over strPath: the log keeps its history, and the file's other name (a snapshot's hard
// link) is never written. Only while strPath still names that very file.
bool CopyToOwnFile(const struct stat& st, const std::string& strPath, const std::string& strTemp)
{
    CFd in(::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat stIn {};
    if (in.Get() < 0 || ::fstat(in.Get(), &stIn) != 0 || stIn.st_ino != st.st_ino || stIn.st_dev != st.st_dev)
        return false;
    CFd out(tarvic::CreateNewFile(strTemp, O_WRONLY, 0600));
    if (out.Get() < 0)
        return false;
    bool bOk = true;
    char buf[65536];
    while (bOk) {
        const ssize_t n = ::read(in.Get(), buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            bOk = n == 0;
            break;
        }
        bOk = WriteAll(out.Get(), buf, static_cast<size_t>(n));
    }
    bOk = bOk && ::fchmod(out.Get(), st.st_mode & 07777) == 0 && ::fsync(out.Get()) == 0;
    bOk = out.Close() && bOk && ::rename(strTemp.c_str(), strPath.c_str()) == 0;
    if (!bOk)
        ::unlink(strTemp.c_str());
    return bOk;
}

// Opens the file to append to, never through a link: a symbolic link or another entry that is no file
// under the name is removed (what it points to stays as it is) and a new file begun; pbRefused tells that
// it happened. A file with another name besides this one (a hard link: a snapshot's, or someone's file)
// is first copied to a file of its own under this name (strTemp the copy's temporary), so its history
// stays here and the other name is never written; pbCopied tells that it happened.
int OpenLocked(const std::string& strPath, const std::string& strTemp, bool* pbRefused, bool* pbCopied)
{
    const int nFlags = O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = -1;
    for (int nTry = 0; fd < 0 && nTry < 3; ++nTry) {
        fd = ::open(strPath.c_str(), nFlags | O_CREAT, 0644);
        struct stat st {};
        if (fd >= 0 && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink <= 1)
            break;
        const bool bLinked = fd >= 0 && S_ISREG(st.st_mode) && st.st_nlink > 1;
        if (bLinked) {
            // Copied under the lock, so the lines of another writer of this log are in the copy.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            const bool bCopied = CopyToOwnFile(st, strPath, strTemp);
            ::close(fd);
            fd = -1;
            if (bCopied && pbCopied)
                *pbCopied = true;
            struct stat stName {};
            // Not copied: only when another writer put a file of its own there meanwhile is it tried again.
            if (!bCopied && (::lstat(strPath.c_str(), &stName) != 0 || stName.st_ino == st.st_ino))
                return -1;
            continue;
        }
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        struct stat stName {};
        if (::lstat(strPath.c_str(), &stName) != 0 || S_ISDIR(stName.st_mode))
            return -1;
        // A plain file is no link: it is not removed.
        if (S_ISREG(stName.st_mode))
            return -1;
        if (::unlink(strPath.c_str()) != 0)
            return -1;
        if (pbRefused)
            *pbRefused = true;
    }
    if (fd < 0)
        return -1;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Writers take the file in turn; readers are never held up.
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno != EINTR) {
            ::close(fd);
            return -1;
        }
    }
    return fd;
}

// Copies the newer two thirds of the file into the temporary file and renames it over the file.
// A file far over its limit (copied in, or grown under a larger limit) keeps only two thirds of the
// limit, so that one roll-over brings it under and the next lines do not roll it again.
bool RollOver(const std::string& strPath, const std::string& strTemp, std::uint64_t nLength, std::uint64_t nLimit)
{
    CFd in(::open(strPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (in.Get() < 0)
        return false;
    // Made new: a link or a FIFO left under the temporary's name is removed, never written through.
    CFd out(tarvic::CreateNewFile(strTemp, O_WRONLY, 0644));
    if (out.Get() < 0)
        return false;
    std::uint64_t nKeep = nLength - nLength / 3;
    if (nKeep > nLimit)
        nKeep = nLimit - nLimit / 3;
    if (::lseek(in.Get(), static_cast<off_t>(nLength - nKeep), SEEK_SET) < 0)
        return false;
    char buf[4096];
    while (nKeep > 0) {
        ssize_t r = ::read(in.Get(), buf, nKeep < sizeof buf ? static_cast<size_t>(nKeep) : sizeof buf);
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return false;
        if (r == 0)
            break;
        if (!WriteAll(out.Get(), buf, static_cast<size_t>(r)))
            return false;
        nKeep -= static_cast<std::uint64_t>(r);
    }
    if (!WriteAll(out.Get(), "\n", 1) || ::fsync(out.Get()) != 0 || !out.Close()) {
        ::unlink(strTemp.c_str());
        return false;
    }
    if (::rename(strTemp.c_str(), strPath.c_str()) != 0) {
        ::unlink(strTemp.c_str());
        return false;
    }
    return true;
}

}

bool AppendLogLine(const std::string& strPath, const std::string& strTemp, std::uint64_t nLimit,
                   const std::string& strLine, bool* pbRolledOver, bool* pbRefusedLink, bool* pbCopiedLink)
{
    if (pbRolledOver)
        *pbRolledOver = false;
    if (pbRefusedLink)
        *pbRefusedLink = false;
    if (pbCopiedLink)
        *pbCopiedLink = false;
    CFd fd(OpenLocked(strPath, strTemp, pbRefusedLink, pbCopiedLink));
    if (fd.Get() < 0)
        return false;
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0)
        return false;
    if (static_cast<std::uint64_t>(st.st_size) > nLimit) {
        // The lock is held while the new file replaces the old one; later
        // writers open the new file by name.
        if (!RollOver(strPath, strTemp, static_cast<std::uint64_t>(st.st_size), nLimit))
            return false;
        fd.Reset(OpenLocked(strPath, strTemp, pbRefusedLink, pbCopiedLink));
        if (fd.Get() < 0)
            return false;
        if (pbRolledOver)
            *pbRolledOver = true;
    }
    if (!WriteAll(fd.Get(), strLine.data(), strLine.size()))
        return false;
    return fd.Close();
}

std::string LocalTimeText()
{
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    ::localtime_r(&now, &tm);
    char sz[128] = {};
    std::strftime(sz, sizeof sz, "%c", &tm);
    return sz;
}
