#include "platform/SaveTransaction.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tarvic {

namespace {

std::mutex& HookLock()
{
    static std::mutex s_lock;
    return s_lock;
}

FileFaultHook& Hook()
{
    static FileFaultHook s_fnHook;
    return s_fnHook;
}

mode_t NewFileMode()
{
    // umask can only be read by setting it; /proc tells it without a race.
    if (std::FILE* pFile = std::fopen("/proc/self/status", "re")) {
        char szLine[256];
        unsigned int nMask = 0;
        bool bFound = false;
        while (!bFound && std::fgets(szLine, sizeof szLine, pFile))
            bFound = std::sscanf(szLine, "Umask: %o", &nMask) == 1;
        std::fclose(pFile);
        if (bFound)
            return static_cast<mode_t>(0666 & ~nMask);
    }
    return 0644;
}

}

namespace detail {

// A copy for the rare folder that takes no hard links.
bool CopyAside(const std::string& strFrom, const std::string& strTo)
{
    int in = ::open(strFrom.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    int out = ::open(strTo.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool bOk = out >= 0;
    char buf[65536];
    ssize_t n = 0;
    while (bOk && (n = ::read(in, buf, sizeof buf)) != 0) {
        if (n < 0 && errno == EINTR)
            continue;
        bOk = n > 0 && WriteAllBytes(out, buf, static_cast<size_t>(n));
    }
    ::close(in);
    if (out >= 0 && ::close(out) != 0)
        bOk = false;
    if (!bOk)
        ::unlink(strTo.c_str());
    return bOk;
}

}

int InjectedFileFault(EN_FILE_OP enOp, const std::string& strPath)
{
    std::lock_guard<std::mutex> lock(HookLock());
    return Hook() ? Hook()(enOp, strPath) : 0;
}

FileFaultHook SetFileFaultHook(FileFaultHook fnHook)
{
    std::lock_guard<std::mutex> lock(HookLock());
    FileFaultHook fnPrevious = std::move(Hook());
    Hook() = std::move(fnHook);
    return fnPrevious;
}

bool WriteAllBytes(int fd, const void* pData, size_t nSize, const std::string& strPath)
{
    if (nSize == 0)
        return true;
    auto fail = [](int nErr) {
        // A part of a save that could not be written fails the whole save.
        if (CSaveTransaction* pSave = CSaveTransaction::Current())
            pSave->SetFailed();
        errno = nErr;
        return false;
    };
    if (int nErr = InjectedFileFault(EN_FILE_OP::Write, strPath))
        return fail(nErr);
    const char* p = static_cast<const char*>(pData);
    while (nSize > 0) {
        ssize_t n = ::write(fd, p, nSize);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno);
        }
        if (n == 0)
            return fail(ENOSPC);
        p += n;
        nSize -= static_cast<size_t>(n);
    }
    return true;
}

int CreateTempBeside(const std::string& strTarget, std::string& strTemp)
{
    strTemp = strTarget + TEMP_FILE_MARK + "XXXXXX";
    int fd = ::mkostemp(strTemp.data(), O_CLOEXEC);
    if (fd < 0) {
        strTemp.clear();
        return -1;
    }
    // The new file keeps the mode of the one it replaces; a new one follows the umask.
    struct stat st {};
    const mode_t mode = ::stat(strTarget.c_str(), &st) == 0 ? (st.st_mode & 07777) : NewFileMode();
    ::fchmod(fd, mode);
    return fd;
}

bool PutTempInPlace(const std::string& strTemp, const std::string& strTarget)
{
    int nErr = InjectedFileFault(EN_FILE_OP::Rename, strTarget);
    CSaveTransaction* pSave = CSaveTransaction::Current();
    if (!nErr && pSave && !pSave->KeepOld(strTarget))
        nErr = errno ? errno : EIO;
    if (!nErr && ::rename(strTemp.c_str(), strTarget.c_str()) != 0)
        nErr = errno;
    if (nErr) {
        ::unlink(strTemp.c_str());
        if (pSave)
            pSave->SetFailed();
        errno = nErr;
        return false;
    }
    return true;
}

bool IsTempFileName(std::string_view strName)
{
    return strName.find(TEMP_FILE_MARK) != std::string_view::npos;
}

int RemoveStaleTempFiles(const std::string& strFolder)
{
    DIR* pDir = ::opendir(strFolder.c_str());
    if (!pDir)
        return 0;
    int nRemoved = 0;
    while (const dirent* pEntry = ::readdir(pDir)) {
        if (!IsTempFileName(pEntry->d_name))
            continue;
        struct stat st {};
        if (::fstatat(::dirfd(pDir), pEntry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            ::unlinkat(::dirfd(pDir), pEntry->d_name, 0) == 0)
            ++nRemoved;
    }
    ::closedir(pDir);
    return nRemoved;
}

}

namespace {

thread_local CSaveTransaction* t_pCurrent = nullptr;

}

CSaveTransaction::CSaveTransaction() : m_pOuter(t_pCurrent)
{
    if (!m_pOuter)
        t_pCurrent = this;
}

CSaveTransaction::~CSaveTransaction()
{
    if (!m_bDone)
        Rollback();
    if (t_pCurrent == this)
        t_pCurrent = nullptr;
}

CSaveTransaction* CSaveTransaction::Current()
{
    return t_pCurrent;
}

BOOL CSaveTransaction::KeepOld(const std::string& strTarget)
{
    for (const ST_REPLACED& replaced : m_replaced)
        if (replaced.strTarget == strTarget)
            return TRUE;
    struct stat st {};
    if (::lstat(strTarget.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return FALSE;
        m_replaced.push_back({strTarget, {}});
        return TRUE;
    }
    for (int n = 0; n < 1000; ++n) {
        std::string strBackup = strTarget + TEMP_FILE_MARK + "-old-" + std::to_string(::getpid()) + "-" + std::to_string(n);
        if (::link(strTarget.c_str(), strBackup.c_str()) == 0 || (errno != EEXIST && tarvic::detail::CopyAside(strTarget, strBackup))) {
            m_replaced.push_back({strTarget, strBackup});
            return TRUE;
        }
        if (errno != EEXIST)
            return FALSE;
    }
    return FALSE;
}

BOOL CSaveTransaction::Commit()
{
    if (m_pOuter) {
        m_bDone = true;
        return m_pOuter->m_bFailed ? FALSE : TRUE;
    }
    if (m_bFailed) {
        Rollback();
        return FALSE;
    }
    for (const ST_REPLACED& replaced : m_replaced)
        if (!replaced.strBackup.empty())
            ::unlink(replaced.strBackup.c_str());
    m_replaced.clear();
    m_bDone = true;
    return TRUE;
}

void CSaveTransaction::Rollback()
{
    m_bDone = true;
    if (m_pOuter) {
        m_pOuter->m_bFailed = true;
        return;
    }
    for (auto it = m_replaced.rbegin(); it != m_replaced.rend(); ++it) {
        if (it->strBackup.empty())
            ::unlink(it->strTarget.c_str());
        else
            ::rename(it->strBackup.c_str(), it->strTarget.c_str());
    }
    m_replaced.clear();
    m_bFailed = true;
}
