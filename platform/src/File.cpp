/*
 * Wraps a POSIX file descriptor in the CFile contract: failures throw CFileException with a cause
 * mapped from errno, and disk-full errors are reported through NoteFileError. Open has three
 * paths. An atomic write goes into a temporary beside the target, which Close syncs and puts in
 * place, while Abort or the destructor discards it. A new-file create goes through CreateNewFile.
 * A plain open takes flock-based sharing. m_nWriteError ties Write to Close, so a failed write is
 * never committed even when its exception was caught.
 */
#include "platform/File.h"

#include "platform/DiskFull.h"
#include "platform/NewFile.h"
#include "platform/SaveTransaction.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

CString CFileException::GetErrorMessage() const
{
    // kCauses is indexed by m_cause directly, so its entries must stay in the order of the cause
    // values; any cause outside 0..endOfFile reads as "unspecified error". For example, diskFull
    // on "a.txt" gives "disk full: a.txt".
    static const char* const kCauses[] = {"no error", "unspecified error", "file not found", "bad path",
        "too many open files", "access denied", "invalid file", "cannot remove the current directory",
        "directory full", "bad seek", "input/output error", "sharing violation", "lock violation", "disk full",
        "end of file"};
    const char* pszCause = m_cause >= 0 && m_cause <= endOfFile ? kCauses[m_cause] : "unspecified error";
    CString s(pszCause);
    if (!m_strFileName.IsEmpty())
        s += CString(": ") + m_strFileName;
    return s;
}

int CFileException::OsErrorToCause(int nErrno)
{
    // Several errno values share one cause, EFBIG counts as disk full, and any errno not listed
    // becomes genericException. EWOULDBLOCK is what a refused non-blocking flock gives, hence
    // sharingViolation.
    switch (nErrno) {
    case 0: return none;
    case ENOENT: return fileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return badPath;
    case EMFILE:
    case ENFILE: return tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return accessDenied;
    case EBADF: return invalidFile;
    case EBUSY: return removeCurrentDir;
    case ESPIPE:
    case EINVAL: return badSeek;
    case EIO: return hardIO;
    case EWOULDBLOCK: return sharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return diskFull;
    default: return genericException;
    }
}

namespace {

// What src holds, written to fd; false (errno set) when a read or a write fails:
// an old content cut short would replace the whole file on Close. Its buffer lies in
// a frame of its own: in Open's frame every open, for reading too, reached 64 KiB
// down the stack and touched pages there for the first time.
[[gnu::noinline]] bool CopyContents(int src, int fd, const std::string& strTarget)
{
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(src, buf, sizeof buf);
        if (n == 0)
            return true;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (!tarvic::WriteAllBytes(fd, buf, static_cast<size_t>(n), strTarget))
            return false;
    }
}

} // namespace

CFile::CFile(const char* lpszFileName, UINT nOpenFlags)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        throw e;
}

CFile::~CFile()
{
    // Destruction without Close never commits an atomic write.
    Abort();
}

BOOL CFile::Open(const char* lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    // Every failure of Open goes through here: it reports the path for disk-full tracking, fills
    // pError when one is given, and returns FALSE with the object left as it was.
    auto fail = [&](int nErrno) {
        tarvic::NoteFileError(nErrno, lpszFileName ? lpszFileName : "");
        if (pError)
            *pError = CFileException(CFileException::OsErrorToCause(nErrno), nErrno, lpszFileName ? lpszFileName : "");
        return FALSE;
    };
    if (IsOpen())
        return fail(EBUSY);
    if (!lpszFileName || !*lpszFileName)
        return fail(ENOENT);

    int oflags = O_CLOEXEC;
    // The low two bits select the access; any value other than modeWrite or modeReadWrite, 3
    // included, opens for reading.
    switch (nOpenFlags & 3) {
    case modeWrite: oflags |= O_WRONLY; break;
    case modeReadWrite: oflags |= O_RDWR; break;
    default: oflags |= O_RDONLY; break;
    }
    // modeAtomic on a read-only open is ignored, and the plain path is taken.
    const bool bAtomic = (nOpenFlags & modeAtomic) && (nOpenFlags & 3) != modeRead;
    CString strTarget(lpszFileName);
    CString strOpen = strTarget;
    if (bAtomic) {
        // The temporary sits beside the target, so the rename stays on one file system.
        std::string tmpl;
        int fd = tarvic::CreateTempBeside(strTarget.str(), tmpl);
        if (fd < 0)
            return fail(errno);
        if ((nOpenFlags & modeCreate) && !(nOpenFlags & modeNoTruncate)) {
            // Starts empty: the new contents replace the old file on Close.
        } else {
            // Keep the old contents for an update in place (of a regular file: a FIFO would block).
            int src = tarvic::KeepRegularFile(::open(strTarget, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
            if (src >= 0) {
                const bool bCopied = CopyContents(src, fd, strTarget.str());
                const int err = errno;
                ::close(src);
                // The errno saved right after the copy is the one reported, since the closes below
                // may change errno; no temporary is left behind.
                if (!bCopied) {
                    ::close(fd);
                    ::unlink(tmpl.c_str());
                    return fail(err);
                }
            } else if (!(nOpenFlags & modeCreate)) {
                int err = errno;
                ::close(fd);
                ::unlink(tmpl.c_str());
                return fail(err);
            }
            ::lseek(fd, 0, SEEK_SET);
        }
        // A non-empty m_strTempName is what marks an atomic write for Close and Abort.
        m_hFile = fd;
        m_nWriteError = 0;
        m_strTempName = CString(tmpl);
        m_strFileName = strTarget;
        return TRUE;
    }

    // modeCreateNew goes through CreateNewFile only when writing; a read-only open ignores it.
    if ((nOpenFlags & modeCreateNew) && (nOpenFlags & 3) != modeRead) {
        const int fd = tarvic::CreateNewFile(strTarget.str(), oflags & O_ACCMODE, 0644);
        if (fd < 0)
            return fail(errno);
        m_hFile = fd;
        m_nWriteError = 0;
        m_strFileName = strTarget;
        m_strTempName.Empty();
        return TRUE;
    }
    if (nOpenFlags & modeCreate) {
        oflags |= O_CREAT;
        if (!(nOpenFlags & modeNoTruncate))
            oflags |= O_TRUNC;
    }
    // A file only read must be a regular one: a FIFO or a device would never
    // end (or not even open, hence the non-blocking open).
    const bool bReadOnly = (oflags & O_ACCMODE) == O_RDONLY;
    // Take the sharing lock before truncating, so a refused open changes nothing.
    // A file written in place (appended to, updated) is never reached through a link.
    int fd = ::open(strOpen, (oflags & ~O_TRUNC) | (bReadOnly ? O_NONBLOCK : O_NOFOLLOW), 0644);
    if (fd < 0)
        return fail(errno);
    struct stat st{};
    // A directory is refused for any access, and a read-only open also refuses anything that is
    // not a regular file; when fstat itself fails, the open goes on.
    if (::fstat(fd, &st) == 0 && (S_ISDIR(st.st_mode) || (bReadOnly && !S_ISREG(st.st_mode)))) {
        ::close(fd);
        return fail(S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
    }
    // Blocking mode comes back, so later reads wait for data as usual.
    if (bReadOnly)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // Bits 0x70 hold the share mode. Exclusive and deny-read take an exclusive flock, deny-write
    // takes a shared one, and any other value takes none. LOCK_NB makes a held lock fail at once
    // rather than wait.
    const UINT share = nOpenFlags & 0x70;
    int lockOp = 0;
    if (share == shareExclusive || share == shareDenyRead)
        lockOp = LOCK_EX;
    else if (share == shareDenyWrite)
        lockOp = LOCK_SH;
    if (lockOp && ::flock(fd, lockOp | LOCK_NB) != 0) {
        int err = errno;
        ::close(fd);
        return fail(err == EWOULDBLOCK ? EWOULDBLOCK : err);
    }
    // O_TRUNC was kept out of the open, so truncation happens only here, once the lock is held.
    if ((oflags & O_TRUNC) && ::ftruncate(fd, 0) != 0) {
        int err = errno;
        ::close(fd);
        return fail(err);
    }
    m_hFile = fd;
    m_strFileName = strTarget;
    m_strTempName.Empty();
    return TRUE;
}

void CFile::ThrowErrno(int nErrno) const
{
    tarvic::NoteFileError(nErrno, m_strFileName.str());
    throw CFileException(CFileException::OsErrorToCause(nErrno), nErrno, m_strFileName);
}

void CFile::CheckOpen() const
{
    if (!IsOpen())
        throw CFileException(CFileException::invalidFile, EBADF, m_strFileName);
}

UINT CFile::Read(void* lpBuf, UINT nCount)
{
    CheckOpen();
    if (nCount == 0)
        return 0;
    if (!lpBuf)
        ThrowErrno(EINVAL);
    size_t nDone = 0;
    // Loops until nCount bytes or end of file, so a count below nCount means the file ended; EINTR
    // retries.
    while (nDone < nCount) {
        ssize_t n = ::read(m_hFile, static_cast<char*>(lpBuf) + nDone, nCount - nDone);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowErrno(errno);
        }
        if (n == 0)
            break;
        nDone += static_cast<size_t>(n);
    }
    return static_cast<UINT>(nDone);
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    CheckOpen();
    if (nCount == 0)
        return;
    if (!lpBuf)
        ThrowErrno(EINVAL);
    if (!tarvic::WriteAllBytes(m_hFile, lpBuf, nCount, m_strFileName.str())) {
        // Remembered: a writer that swallows the exception must not commit a cut-off file.
        m_nWriteError = errno;
        ThrowErrno(errno);
    }
}

ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    CheckOpen();
    // Any nFrom other than current or end seeks from the beginning.
    int whence = nFrom == current ? SEEK_CUR : (nFrom == end ? SEEK_END : SEEK_SET);
    off_t r = ::lseek(m_hFile, static_cast<off_t>(lOff), whence);
    if (r < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetPosition() const
{
    CheckOpen();
    off_t r = ::lseek(m_hFile, 0, SEEK_CUR);
    if (r < 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(r);
}

ULONGLONG CFile::GetLength() const
{
    CheckOpen();
    struct stat st{};
    if (::fstat(m_hFile, &st) != 0)
        ThrowErrno(errno);
    return static_cast<ULONGLONG>(st.st_size);
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    CheckOpen();
    if (::ftruncate(m_hFile, static_cast<off_t>(dwNewLen)) != 0)
        ThrowErrno(errno);
}

void CFile::Flush()
{
    CheckOpen();
    // EINVAL means the descriptor does not support syncing, for example a pipe; it is not treated
    // as an error.
    if (::fsync(m_hFile) != 0 && errno != EINVAL)
        ThrowErrno(errno);
}

void CFile::Close()
{
    if (!IsOpen())
        return;
    // The handle is cleared first, so a throw below still leaves the object closed and the
    // destructor's Abort does nothing.
    int fd = m_hFile;
    m_hFile = -1;
    if (m_strTempName.IsEmpty()) {
        if (::close(fd) != 0 && errno != EINTR)
            ThrowErrno(errno);
        return;
    }
    CString strTemp = m_strTempName;
    m_strTempName.Empty();
    // The first error wins: an earlier write failure, then fsync, then close. Any of them discards
    // the temporary and marks the current save transaction failed, so the target keeps its old
    // contents.
    int err = m_nWriteError;
    if (!err && ::fsync(fd) != 0)
        err = errno;
    if (::close(fd) != 0 && !err && errno != EINTR)
        err = errno;
    if (err) {
        ::unlink(strTemp);
        if (CSaveTransaction* pSave = CSaveTransaction::Current())
            pSave->SetFailed();
        ThrowErrno(err);
    }
    // Only after a clean sync and close does the temporary go over the target.
    if (!tarvic::PutTempInPlace(strTemp.str(), m_strFileName.str()))
        ThrowErrno(errno);
}

// Closes without syncing or checking for errors and removes any temporary, so the target is
// untouched.
void CFile::Abort()
{
    if (!IsOpen())
        return;
    ::close(m_hFile);
    m_hFile = -1;
    if (!m_strTempName.IsEmpty()) {
        ::unlink(m_strTempName);
        m_strTempName.Empty();
    }
}

CString CFile::GetFileName() const
{
    // Only '/' separates: "dir/a.txt" gives "a.txt", and a name with no slash is returned whole.
    int n = m_strFileName.ReverseFind('/');
    return n < 0 ? m_strFileName : m_strFileName.Mid(n + 1);
}

void CFile::Remove(const char* lpszFileName)
{
    // Remove and Rename throw instead of returning a status, with the cause mapped from errno.
    if (!lpszFileName || ::unlink(lpszFileName) != 0)
        throw CFileException(CFileException::OsErrorToCause(lpszFileName ? errno : ENOENT), errno, lpszFileName ? lpszFileName : "");
}

void CFile::Rename(const char* lpszOldName, const char* lpszNewName)
{
    if (!lpszOldName || !lpszNewName || ::rename(lpszOldName, lpszNewName) != 0)
        throw CFileException(CFileException::OsErrorToCause(lpszOldName ? errno : ENOENT), errno, lpszOldName ? lpszOldName : "");
}
