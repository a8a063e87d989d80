/*
 * Exercises the Winsock-style socket layer over POSIX descriptors, the event and named mutex
 * primitives, the periodic timer and the IPv4 adapter list. The socket checks use socketpair, so
 * no network is needed. The named mutex checks build names from the process id and unlink the
 * mutex's file at the end. One check forks a child to show that two handles in different processes
 * share one lock. The cross-process and timer checks wait with timeouts, so a failure shows as a
 * timeout.
 */
#include "platform/NetAdapters.h"
#include "platform/Socket.h"
#include "platform/Sync.h"
#include "platform/Timer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

TEST(SocketErrorTest, OneTableBothWays)
{
    // errno values map to Winsock codes through one table.
    EXPECT_EQ(WsaErrorFromErrno(EWOULDBLOCK), WSAEWOULDBLOCK);
    EXPECT_EQ(WsaErrorFromErrno(EINPROGRESS), WSAEWOULDBLOCK); // a connect under way counts as success
    EXPECT_EQ(WsaErrorFromErrno(EADDRINUSE), WSAEADDRINUSE);
    EXPECT_EQ(WsaErrorFromErrno(ECONNREFUSED), WSAECONNREFUSED);
    EXPECT_EQ(WsaErrorFromErrno(EPIPE), WSAECONNRESET);
    // An errno with no entry falls back to WSAEINVAL.
    EXPECT_EQ(WsaErrorFromErrno(12345), WSAEINVAL);
    EXPECT_STREQ(WsaErrorName(WSAEADDRINUSE), "WSAEADDRINUSE");
    // A code with no name gets the generic text rather than null, so it can always be printed.
    EXPECT_STREQ(WsaErrorName(1), "WSA error");
    // A failed call leaves its Winsock code behind.
    EXPECT_EQ(closesocket(-1), SOCKET_ERROR);
    // -1 is no descriptor, so the failure is recorded as WSAEBADF for WSAGetLastError to read
    // back.
    EXPECT_EQ(WSAGetLastError(), WSAEBADF);
}

TEST(SocketErrorTest, PollingAClosedHandleOrAHungUpPeer)
{
    int fds[2];
    // socketpair gives two connected stream ends in one process, with no port to bind.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    closesocket(fds[1]);
    // The peer's hang-up makes the socket readable: the next read gives the end.
    EXPECT_EQ(SocketReadable(fds[0]), 1);
    closesocket(fds[0]);
    // Once the descriptor is closed, both checks report SOCKET_ERROR with WSAENOTSOCK instead of a
    // readiness value.
    EXPECT_EQ(SocketReadable(fds[0]), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
    EXPECT_EQ(SocketWritable(fds[0]), SOCKET_ERROR);
    EXPECT_EQ(WSAGetLastError(), WSAENOTSOCK);
}

TEST(SocketErrorTest, NonBlockingAndBytesWaiting)
{
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    ULONG nOn = 1;
    // A nonzero value through WSA_FIONBIO makes the end non-blocking, so the recv below on an
    // empty socket fails at once instead of hanging.
    EXPECT_EQ(ioctlsocket(fds[0], WSA_FIONBIO, &nOn), 0);
    char c;
    EXPECT_EQ(::recv(fds[0], &c, 1, 0), -1);
    EXPECT_EQ(WsaErrorFromErrno(errno), WSAEWOULDBLOCK);
    // 0 means nothing is waiting; the check returns without blocking.
    EXPECT_EQ(SocketReadable(fds[0]), 0);
    ASSERT_EQ(::send(fds[1], "abc", 3, 0), 3);
    ULONG nWaiting = 0;
    // WSA_FIONREAD reports the 3 queued bytes without consuming them, which is why the socket is
    // still readable on the next line.
    EXPECT_EQ(ioctlsocket(fds[0], WSA_FIONREAD, &nWaiting), 0);
    EXPECT_EQ(nWaiting, 3u);
    EXPECT_EQ(SocketReadable(fds[0]), 1);
    EXPECT_EQ(SocketWritable(fds[0]), 1);
    EXPECT_EQ(SocketType(fds[0]), SOCK_STREAM);
    // 0 means no error is pending on the socket.
    EXPECT_EQ(SocketPendingError(fds[0]), 0);
    closesocket(fds[0]);
    closesocket(fds[1]);
}

TEST(EventTest, AutoAndManualReset)
{
    CEvent autoEvent;
    // A default CEvent starts unsignalled, and this is the auto-reset kind, so a zero wait times
    // out.
    EXPECT_EQ(autoEvent.Wait(0), WAIT_TIMEOUT);
    autoEvent.SetEvent();
    autoEvent.SetEvent();
    EXPECT_EQ(autoEvent.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(autoEvent.Wait(0), WAIT_TIMEOUT); // one wait consumed both sets

    // The two true arguments give an event that starts signalled and stays signalled across waits
    // until ResetEvent is called.
    CEvent manual(true, true);
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    EXPECT_EQ(manual.Wait(0), WAIT_OBJECT_0);
    manual.ResetEvent();
    EXPECT_EQ(manual.Wait(10), WAIT_TIMEOUT);

    CEvent wake;
    // The set is kept even if the thread runs before Wait starts, so the INFINITE wait cannot miss
    // it.
    std::thread t([&wake] { wake.SetEvent(); });
    EXPECT_EQ(wake.Wait(INFINITE), WAIT_OBJECT_0);
    t.join();
}

TEST(NamedMutexTest, SafeNamesAndRecursion)
{
    EXPECT_EQ(CNamedMutex::SafeName("MUTEX_SYS"), "MUTEX_SYS");
    // Each slash becomes an underscore, so the name stays a single file name: "../etc/passwd"
    // becomes ".._etc_passwd".
    EXPECT_EQ(CNamedMutex::SafeName("../etc/passwd"), ".._etc_passwd");
    // A bare ".." gets a leading underscore, and an empty name becomes "_".
    EXPECT_EQ(CNamedMutex::SafeName(".."), "_..");
    EXPECT_EQ(CNamedMutex::SafeName(""), "_");

    // The process id in the name keeps parallel test runs from sharing one lock.
    CNamedMutex m("tarvic-test-recursion-" + std::to_string(::getpid()));
    ASSERT_TRUE(m.IsValid());
    EXPECT_EQ(m.Lock(), WAIT_OBJECT_0);
    EXPECT_EQ(m.Lock(0), WAIT_OBJECT_0); // the owner may take it again
    std::thread other([&m] {
        EXPECT_EQ(m.Lock(20), WAIT_TIMEOUT);
        EXPECT_FALSE(m.Unlock()); // not the owner
    });
    other.join();
    // Two locks by the owner need two unlocks; the third unlock fails because the mutex is no
    // longer held.
    EXPECT_TRUE(m.Unlock());
    EXPECT_TRUE(m.Unlock());
    EXPECT_FALSE(m.Unlock());
    ::unlink(m.Path().c_str());
}

TEST(NamedMutexTest, SharedBetweenProcesses)
{
    const std::string strName = "tarvic-test-shared-" + std::to_string(::getpid());
    CNamedMutex m(strName);
    ASSERT_EQ(m.Lock(), WAIT_OBJECT_0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    pid_t pid = ::fork();
    // The child reports each attempt through the pipe as one byte: 'T' for a timeout, 'L' for the
    // lock taken.
    if (pid == 0) {
        // Another process with its own handle on the same name.
        CNamedMutex child(strName);
        char by = child.Lock(50) == WAIT_TIMEOUT ? 'T' : 'L';
        (void)!::write(fds[1], &by, 1);
        // Waits until the parent lets go.
        by = child.Lock(5000) == WAIT_OBJECT_0 ? 'L' : 'T';
        (void)!::write(fds[1], &by, 1);
        ::_exit(0);
    }
    char by = 0;
    // The parent reads the first byte before it unlocks, so the child's 50 ms attempt surely falls
    // while the lock is still held.
    ASSERT_EQ(::read(fds[0], &by, 1), 1);
    EXPECT_EQ(by, 'T');
    // This release is what lets the child's 5-second wait succeed and send 'L'.
    m.Unlock();
    ASSERT_EQ(::read(fds[0], &by, 1), 1);
    EXPECT_EQ(by, 'L');
    int nStatus = 0;
    ::waitpid(pid, &nStatus, 0);
    ::unlink(m.Path().c_str());
}

TEST(PeriodicTimerTest, CallsBackUntilStopped)
{
    CPeriodicTimer timer;
    // A period of 0 is refused.
    EXPECT_FALSE(timer.Start(0, [] {}));
    CEvent fired;
    std::atomic<int> nCalls{0};
    // The callback runs on another thread, so the counter is atomic; the fifth call sets the
    // event.
    ASSERT_TRUE(timer.Start(1000, [&] {
        if (++nCalls == 5) {
            fired.SetEvent();
        }
    }));
    EXPECT_FALSE(timer.Start(1000, [] {})); // already running
    EXPECT_EQ(fired.Wait(10000), WAIT_OBJECT_0);
    timer.Stop();
    // Stop has returned here, so a callback firing in the 20 ms sleep would show up as a higher
    // count.
    const int nAfterStop = nCalls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(nCalls, nAfterStop); // nothing after Stop returned
    EXPECT_FALSE(timer.IsRunning());
    timer.Stop(); // twice is fine
}

TEST(NetAdaptersTest, LoopbackIsListed)
{
    bool bLoopback = false;
    for (const auto& a : GetIPv4Adapters()) {
        if (a.dwAddress == 0x7F000001) {
            bLoopback = a.bLoopback && a.dwMask == 0xFF000000;
        }
    }
    EXPECT_TRUE(bLoopback);
}
