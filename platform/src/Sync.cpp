#include "platform/Sync.h"

#include "platform/NewFile.h"
#include "platform/Path.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : static_cast<int>(left > 0x7FFFFFFF ? 0x7FFFFFFF : left);
}

} // namespace

CEvent::CEvent(bool bManualReset, bool bInitialState) : m_bManualReset(bManualReset)
{
    m_nFd = ::eventfd(bInitialState ? 1 : 0, EFD_NONBLOCK | EFD_CLOEXEC);
}

CEvent::~CEvent()
{
    if (m_nFd >= 0) {
        ::close(m_nFd);
    }
}

bool CEvent::SetEvent()
{
    if (m_nFd < 0) {
        return false;
    }
    uint64_t one = 1;
    // A full counter (EAGAIN) is still signalled.
    return ::write(m_nFd, &one, sizeof one) == sizeof one || errno == EAGAIN;
}

bool CEvent::ResetEvent()
{
    if (m_nFd < 0) {
        return false;
    }
    uint64_t value = 0;
    while (::read(m_nFd, &value, sizeof value) == sizeof value) {
    }
    return true;
}

bool CEvent::TryConsume()
{
    if (m_nFd < 0) {
        return false;
    }
    if (m_bManualReset) {
        pollfd fd{m_nFd, POLLIN, 0};
        return ::poll(&fd, 1, 0) == 1;
    }
    uint64_t value = 0;
    return ::read(m_nFd, &value, sizeof value) == sizeof value;
}

DWORD CEvent::Wait(DWORD dwTimeoutMs)
{
    if (m_nFd < 0) {
        return WAIT_FAILED;
    }
    const bool bInfinite = dwTimeoutMs == INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(bInfinite ? 0 : dwTimeoutMs);
    for (;;) {
        if (TryConsume()) {
            return WAIT_OBJECT_0;
        }
        int nWait = bInfinite ? -1 : RemainingMs(deadline);
        pollfd fd{m_nFd, POLLIN, 0};
        int n = ::poll(&fd, 1, nWait);
        if (n < 0 && errno != EINTR) {
            return WAIT_FAILED;
        }
        // Another waiter may take the signal first: then wait again until the deadline.
        if (n == 0 && !bInfinite) {
            return TryConsume() ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
        }
    }
}

std::string CNamedMutex::SafeName(const std::string& strName)
{
    std::string strSafe;
    for (char c : strName) {
        bool bOk = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                   c == '-' || c == '.';
        strSafe += bOk ? c : '_';
    }
    if (strSafe.empty() || strSafe == "." || strSafe == "..") {
        strSafe = "_" + strSafe;
    }
    return strSafe;
}

namespace {

// A folder of the user's own that nobody else can write into, made 0700 when missing.
bool IsPrivateFolder(const std::string& strDir)
{
    ::mkdir(strDir.c_str(), 0700);
    struct stat st {};
    // Someone else's folder, one open to others, or a link planted there is not used.
    return ::lstat(strDir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 0022) == 0;
}

std::string SharedTmpDirectory()
{
    return "/tmp/tarvic-" + std::to_string(::getuid());
}

// $XDG_RUNTIME_DIR when it names an existing folder of this user's that nobody
// else can write into; empty otherwise (the shared folder serves then).
std::string RuntimeDirectory()
{
    const char* pszRuntime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    if (pszRuntime == nullptr || pszRuntime[0] != '/' || ::stat(pszRuntime, &st) != 0 || !S_ISDIR(st.st_mode)) {
        return std::string();
    }
    if (st.st_uid != ::getuid() || (st.st_mode & 0022) != 0) {
        static std::once_flag s_told;
        std::call_once(s_told, [&] {
            std::fprintf(stderr, "tarvic: the runtime folder %s is refused (not a private folder of this user)\n",
                         pszRuntime);
        });
        return std::string();
    }
    return pszRuntime;
}

// The user's own lock folder, the last one to turn to.
std::string OwnLockDirectory()
{
    const std::string strState = AfxGetStateDirectory().str();
    std::error_code ec;
    std::filesystem::create_directories(strState, ec);
    return strState + "/locks";
}

// Opens a lock file, never through a link and only as a regular file; -1 with
// errno set (ELOOP for a link, EISDIR for a folder, EINVAL for another kind).
int OpenLockFile(const std::string& strPath)
{
    return tarvic::KeepRegularFile(::open(strPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
}

} // namespace

std::string CNamedMutex::LockDirectory()
{
    if (std::string strRuntime = RuntimeDirectory(); !strRuntime.empty()) {
        return strRuntime;
    }
    const std::string strDir = SharedTmpDirectory();
    if (IsPrivateFolder(strDir)) {
        return strDir;
    }
    // Another user can make that name first: the user's own state folder serves instead.
    const std::string strOwn = OwnLockDirectory();
    if (!IsPrivateFolder(strOwn)) {
        return std::string();
    }
    static std::once_flag s_told;
    std::call_once(s_told, [&] {
        std::fprintf(stderr, "tarvic: the lock folder %s is refused (not a private folder of this user); lock files "
                             "are made in %s\n",
                     strDir.c_str(), strOwn.c_str());
    });
    return strOwn;
}

std::string CNamedMutex::RefusedDirectory()
{
    if (!RuntimeDirectory().empty()) {
        return std::string();
    }
    const std::string strDir = SharedTmpDirectory();
    return IsPrivateFolder(strDir) ? std::string() : strDir;
}

CNamedMutex::CNamedMutex(const std::string& strName) : m_strName(strName)
{
    std::string strDir = LockDirectory();
    if (strDir.empty()) {
        return;
    }
    m_strPath = strDir + "/" + SafeName(strName) + ".lock";
    m_nFd = OpenLockFile(m_strPath);
    const int nError = errno;
    // A link, a folder or a FIFO under the lock's name is no lock anybody holds: said,
    // and the user's own lock folder serves instead, where every program of ours meets too.
    const std::string strOwn = OwnLockDirectory();
    if (m_nFd < 0 && (nError == ELOOP || nError == EISDIR || nError == EINVAL) && strDir != strOwn &&
        IsPrivateFolder(strOwn)) {
        std::fprintf(stderr, "tarvic: the lock file %s is not a regular file (%s); lock files are made in %s\n",
                     m_strPath.c_str(), nError == ELOOP ? "a link" : nError == EISDIR ? "a folder" : "another kind",
                     strOwn.c_str());
        m_strPath = strOwn + "/" + SafeName(strName) + ".lock";
        m_nFd = OpenLockFile(m_strPath);
    }
}

CNamedMutex::~CNamedMutex()
{
    if (m_nFd >= 0) {
        ::close(m_nFd); // also drops the flock
    }
}

DWORD CNamedMutex::Lock(DWORD dwTimeoutMs)
{
    if (m_nFd < 0) {
        return WAIT_FAILED;
    }
    const bool bInfinite = dwTimeoutMs == INFINITE;
    const auto deadline = Clock::now() + std::chrono::milliseconds(bInfinite ? 0 : dwTimeoutMs);
    const auto self = std::this_thread::get_id();
    std::unique_lock lock(m_mutex);
    if (m_nRecursion > 0 && m_owner == self) {
        ++m_nRecursion;
        return WAIT_OBJECT_0;
    }
    // First the threads of this process, in the order they came, then the other processes.
    const std::uint64_t qwTicket = m_qwNextTicket++;
    m_queue.push_back(qwTicket);
    auto ourTurn = [&] { return m_nRecursion == 0 && m_queue.front() == qwTicket; };
    while (!ourTurn()) {
        if (bInfinite) {
            m_cv.wait(lock);
        } else if (m_cv.wait_until(lock, deadline) == std::cv_status::timeout && !ourTurn()) {
            m_queue.erase(std::find(m_queue.begin(), m_queue.end(), qwTicket));
            m_cv.notify_all(); // the one behind may be first now
            return WAIT_TIMEOUT;
        }
    }
    m_queue.pop_front();
    m_owner = self;
    m_nRecursion = 1;
    lock.unlock();

    bool bLocked = false;
    if (bInfinite) {
        for (;;) {
            if (::flock(m_nFd, LOCK_EX) == 0) {
                bLocked = true;
                break;
            }
            if (errno != EINTR) {
                break;
            }
        }
    } else {
        for (;;) {
            if (::flock(m_nFd, LOCK_EX | LOCK_NB) == 0) {
                bLocked = true;
                break;
            }
            if (errno != EWOULDBLOCK && errno != EINTR) {
                break;
            }
            if (Clock::now() >= deadline) {
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    if (!bLocked) {
        lock.lock();
        m_nRecursion = 0;
        m_owner = {};
        m_cv.notify_all();
        return WAIT_TIMEOUT;
    }
    return WAIT_OBJECT_0;
}

bool CNamedMutex::Unlock()
{
    std::unique_lock lock(m_mutex);
    if (m_nRecursion == 0 || m_owner != std::this_thread::get_id()) {
        return false;
    }
    if (--m_nRecursion == 0) {
        ::flock(m_nFd, LOCK_UN);
        m_owner = {};
        const bool bWaiters = !m_queue.empty();
        lock.unlock();
        if (bWaiters) {
            m_cv.notify_all(); // the first in the queue goes; the others wait again
        }
    }
    return true;
}

std::size_t CNamedMutex::Waiters()
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}
