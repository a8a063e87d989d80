// Events and named mutexes with the Win32 wait contract.
// Waits return WAIT_OBJECT_0 when signalled, WAIT_TIMEOUT when the time ran out,
// WAIT_FAILED when the object is unusable. INFINITE waits without a time limit.
#pragma once

#include "platform/Types.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

inline constexpr DWORD INFINITE = 0xFFFFFFFF;
inline constexpr DWORD WAIT_OBJECT_0 = 0;
inline constexpr DWORD WAIT_TIMEOUT = 258;
inline constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;

// An event. Auto-reset: one successful wait consumes the signal. Manual-reset:
// stays signalled until Reset. Backed by an eventfd so a poll loop can wait on it
// together with sockets (PollHandle).
class TARVIC_EXPORT CEvent {
public:
    explicit CEvent(bool bManualReset = false, bool bInitialState = false);
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    bool IsValid() const { return m_nFd >= 0; }
    bool SetEvent();
    bool ResetEvent();
    DWORD Wait(DWORD dwTimeoutMs);
    // Readable while signalled; after poll() says so, call TryConsume.
    int PollHandle() const { return m_nFd; }
    // Consumes the signal of an auto-reset event if it is set; true when it was.
    bool TryConsume();

private:
    int m_nFd = -1;
    bool m_bManualReset;
};

// A mutex shared between processes by name: a lock file taken with flock, in
// $XDG_RUNTIME_DIR, else /tmp/tarvic-<uid> (made 0700 and refused unless it is
// our own private directory), else the user's own state folder's "locks" (0700). Recursive for the owning thread, as a Win32 mutex is.
// The threads of one process get it in the order they asked for it: a thread
// that lets go and asks again queues behind those already waiting.
class TARVIC_EXPORT CNamedMutex {
public:
    explicit CNamedMutex(const std::string& strName);
    ~CNamedMutex();
    CNamedMutex(const CNamedMutex&) = delete;
    CNamedMutex& operator=(const CNamedMutex&) = delete;

    // False when the lock file could not be made (then every Lock fails).
    bool IsValid() const { return m_nFd >= 0; }
    const std::string& Name() const { return m_strName; }
    const std::string& Path() const { return m_strPath; }

    DWORD Lock(DWORD dwTimeoutMs = INFINITE);
    // False when the calling thread does not own it.
    bool Unlock();
    // Threads of this process waiting for it.
    std::size_t Waiters();

    // The folder for lock files; empty when none can be used.
    static std::string LockDirectory();
    // The shared folder /tmp/tarvic-<uid> when it is the one to use but is
    // refused (another user's, open to others, or no folder); empty otherwise.
    static std::string RefusedDirectory();
    // A name reduced to one safe file-name component.
    static std::string SafeName(const std::string& strName);

private:
    std::string m_strName;
    std::string m_strPath;
    int m_nFd = -1;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    std::thread::id m_owner;
    unsigned m_nRecursion = 0;
    std::deque<std::uint64_t> m_queue; // tickets of the threads that wait, in order
    std::uint64_t m_qwNextTicket = 0;
};

// Holds a CNamedMutex for a scope (INFINITE wait).
class TARVIC_EXPORT CNamedMutexLock {
public:
    explicit CNamedMutexLock(CNamedMutex& mutex) : m_mutex(mutex), m_bOwned(mutex.Lock() == WAIT_OBJECT_0) {}
    ~CNamedMutexLock()
    {
        if (m_bOwned) {
            m_mutex.Unlock();
        }
    }
    CNamedMutexLock(const CNamedMutexLock&) = delete;
    CNamedMutexLock& operator=(const CNamedMutexLock&) = delete;
    bool Owned() const { return m_bOwned; }

private:
    CNamedMutex& m_mutex;
    bool m_bOwned;
};
