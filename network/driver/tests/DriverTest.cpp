// Driver start and stop, and the device slots. Each test runs in a network namespace of its own.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include <nethra/Nethra.h>

#include "NetLab.h"
#include "platform/Sync.h"
#include "stack/StackScanner.h"
#include "tarvic/ThreadCount.h"

using namespace nethra::test;

namespace {

class DriverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Never outside a namespace of its own: a test that cannot make one fails.
        if (!EnterIsolatedHost())
            FAIL() << "cannot make a network namespace for this test (unshare(CLONE_NEWNET) and "
                      "\"ip link set lo up\" need root or CAP_SYS_ADMIN and iproute2)";
    }
    void TearDown() override
    {
        DWORD dwStatus = 0;
        Interface_Exit(&dwStatus);
    }
};

} // namespace

TEST_F(DriverTest, InitTwiceStartsOneThreadAndExitStopsIt)
{
    const int iBefore = ThreadCount();
    DWORD dwStatus = 99;
    EXPECT_EQ(Interface_Init(0, 5000, nullptr), 0u);
    EXPECT_EQ(ThreadCount(), iBefore);
    ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
    EXPECT_EQ(dwStatus, STAT_OK);
    // The scanner thread and the stack's tick timer.
    const int iRunning = ThreadCount();
    EXPECT_EQ(iRunning, iBefore + 2);
    dwStatus = 99;
    ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
    EXPECT_EQ(dwStatus, STAT_OK);
    EXPECT_EQ(ThreadCount(), iRunning);

    ASSERT_EQ(Interface_Exit(&dwStatus), 1u);
    EXPECT_EQ(dwStatus, STAT_OK);
    // The scanner thread is joined before Exit returns.
    EXPECT_EQ(ThreadCount(), iBefore);

    BYTE bySlot = 0;
    EXPECT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_RESSOURCE);
    ST_NETWORK_STATION st;
    WORD wSize = sizeof st;
    EXPECT_EQ(NetWork_GetStation(&wSize, &st, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_LOCK_DATA);
    EXPECT_EQ(NetWork_StartDetection(), 0u);
    BYTE abyReq[] = {0x0E, 0x02, 0x20, 0x01, 0x24, 0x01};
    BYTE abyRep[512];
    WORD wRep = 0;
    DWORD dwExt = 0;
    EXPECT_EQ(DynDevice_SendReceive(1, 0, sizeof abyReq, abyReq, &wRep, abyRep, &dwStatus, &dwExt), 0u);
    EXPECT_EQ(dwStatus, STAT_RESSOURCE);

    // Exit when stopped, and a restart, both succeed.
    EXPECT_EQ(Interface_Exit(&dwStatus), 1u);
    EXPECT_EQ(dwStatus, STAT_OK);
    ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
    EXPECT_EQ(ThreadCount(), iRunning);
}

TEST_F(DriverTest, SlotsAreHandedOutLowestFirstAndChecked)
{
    DWORD dwStatus = 0;
    ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
    for (int i = 1; i <= 65; ++i) {
        BYTE bySlot = 0;
        ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u) << i;
        EXPECT_EQ(bySlot, i);
    }
    BYTE bySlot = 0;
    EXPECT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_RESSOURCE);

    ASSERT_EQ(DynDevice_Free(7, &dwStatus), 1u);
    EXPECT_EQ(DynDevice_Free(7, &dwStatus), 0u); // no longer held
    EXPECT_EQ(dwStatus, STAT_RESSOURCE);
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u);
    EXPECT_EQ(bySlot, 7);

    for (BYTE byBad : {BYTE{0}, BYTE{66}}) {
        EXPECT_EQ(DynDevice_Free(byBad, &dwStatus), 0u);
        EXPECT_EQ(dwStatus, STAT_PAR);
    }
    EXPECT_EQ(DynDevice_Hold(0, &bySlot, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    EXPECT_EQ(DynDevice_Hold(kPeerIp, nullptr, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    EXPECT_EQ(DynDevice_Hold(kPeerIp, &bySlot, nullptr), 0u);
}

TEST_F(DriverTest, SendReceiveChecksItsArguments)
{
    DWORD dwStatus = 0;
    DWORD dwExt = 0;
    ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
    BYTE bySlot = 0;
    ASSERT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 1u);
    BYTE abyReq[512] = {0x0E, 0x02, 0x20, 0x01, 0x24, 0x01};
    BYTE abyRep[512];
    WORD wRep = 0;
    struct {
        BYTE bySlot;
        DWORD dwKind;
        WORD wLength;
        DWORD dwExpected;
    } const aCases[] = {
        {bySlot, 0, 512, STAT_PAR}, {bySlot, 0, 0, STAT_PAR}, {bySlot, 2, 6, STAT_PAR},
        {0, 0, 6, STAT_PAR},        {66, 0, 6, STAT_PAR},
        {static_cast<BYTE>(bySlot + 1), 0, 6, STAT_RESSOURCE}, // never held
    };
    for (const auto& c : aCases) {
        dwExt = 77;
        EXPECT_EQ(DynDevice_SendReceive(c.bySlot, c.dwKind, c.wLength, abyReq, &wRep, abyRep, &dwStatus, &dwExt), 0u);
        EXPECT_EQ(dwStatus, c.dwExpected) << int(c.bySlot) << " " << c.dwKind << " " << c.wLength;
        EXPECT_EQ(dwExt, 0u);
    }
    EXPECT_EQ(DynDevice_SendReceive(bySlot, 0, 6, nullptr, &wRep, abyRep, &dwStatus, &dwExt), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    EXPECT_EQ(DynDevice_SendReceive(bySlot, 0, 6, abyReq, &wRep, abyRep, nullptr, &dwExt), 0u);
    EXPECT_EQ(DynDevice_SendReceive(bySlot, 0, 6, abyReq, &wRep, abyRep, &dwStatus, nullptr), 0u);
}

TEST_F(DriverTest, StationRecordsNeedRoom)
{
    ST_NETWORK_STATION st;
    WORD wSize = 276;
    DWORD dwStatus = 0;
    EXPECT_EQ(NetWork_GetStation(&wSize, &st, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    EXPECT_EQ(NetWork_GetStation(nullptr, &st, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    EXPECT_EQ(NetWork_GetStation(&wSize, &st, nullptr), 0u);
}

TEST_F(DriverTest, PingsItsOwnLoopback)
{
    DWORD dwRtt = 99;
    BYTE byTtl = 0, byBytes = 0;
    DWORD dwStatus = 99;
    ASSERT_EQ(ICMP_DiagPing(0x7F000001, &dwRtt, &byTtl, &byBytes, &dwStatus), 1u);
    EXPECT_EQ(dwStatus, STAT_OK);
    EXPECT_EQ(byBytes, 32);
    EXPECT_EQ(byTtl, 64);
    EXPECT_EQ(ICMP_DiagPing(0, &dwRtt, &byTtl, &byBytes, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
    EXPECT_EQ(ICMP_DiagPing(0x7F000001, nullptr, &byTtl, &byBytes, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_PAR);
}

TEST_F(DriverTest, FailedStartLeavesNothingRunning)
{
    // Another program holds the encapsulation port: the stack cannot start.
    int iFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(44818);
    ASSERT_EQ(::bind(iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(iFd, 1), 0);
    const int iBefore = ThreadCount();
    DWORD dwStatus = 0;
    EXPECT_EQ(Interface_Init(0, 2000, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_RESSOURCE);
    EXPECT_EQ(ThreadCount(), iBefore);
    BYTE bySlot = 0;
    EXPECT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_RESSOURCE);
    ::close(iFd);
    ASSERT_EQ(Interface_Init(0, 2000, &dwStatus), 1u);
    EXPECT_EQ(dwStatus, STAT_OK);
}

TEST_F(DriverTest, InitThatTimesOutGivesSixtySixAndLeavesNothingRunning)
{
    // Another holder of the stack's mutex: the scanner's first pass never comes.
    CNamedMutex holder("RovevEvaz");
    ASSERT_TRUE(holder.IsValid());
    ASSERT_EQ(holder.Lock(INFINITE), WAIT_OBJECT_0);
    const int iBefore = ThreadCount();
    DWORD dwStatus = 0;
    EXPECT_EQ(Interface_Init(0, 300, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_RESSOURCE);
    EXPECT_EQ(ThreadCount(), iBefore);
    BYTE bySlot = 0;
    EXPECT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_RESSOURCE);
    holder.Unlock();
    ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
    EXPECT_EQ(dwStatus, STAT_OK);
}

TEST_F(DriverTest, InitWithNoWaitStopsTheThreadItStartedAndLeavesNothingRunning)
{
    // The scanner thread's first line comes only once the timed-out start asked it to stop, as
    // on a busy machine (or on one core, where a wait of 0 ms lets the thread no time at all).
    std::atomic<int> nEntries{0};
    eip::CStackScanner::SetThreadEntryHook([&nEntries](const eip::CStackScanner& scanner) {
        ++nEntries;
        for (int i = 0; i < 2000 && !scanner.StopAsked(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    const int iBefore = ThreadCount();
    DWORD dwStatus = 0;
    // Run aside, so a start that never returns fails here instead of hanging the test.
    auto init = std::async(std::launch::async, [&dwStatus] { return Interface_Init(0, 0, &dwStatus); });
    if (init.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: Interface_Init(0, 0) has not returned after 60 s\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
    eip::CStackScanner::SetThreadEntryHook(nullptr);
    EXPECT_EQ(init.get(), 0u);
    EXPECT_EQ(dwStatus, STAT_RESSOURCE);
    EXPECT_EQ(nEntries.load(), 1);
    EXPECT_EQ(ThreadCount(), iBefore) << "the scanner thread did not end";
    // No socket of the stack is left: its port can be bound.
    const int iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int iOn = 1;
    ::setsockopt(iFd, SOL_SOCKET, SO_REUSEADDR, &iOn, sizeof iOn);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(44818);
    EXPECT_EQ(::bind(iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ::close(iFd);
    BYTE bySlot = 0;
    EXPECT_EQ(DynDevice_Hold(kPeerIp, &bySlot, &dwStatus), 0u);
    EXPECT_EQ(dwStatus, STAT_RESSOURCE);
    // Go Online can be tried again.
    ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
    EXPECT_EQ(dwStatus, STAT_OK);
}

TEST_F(DriverTest, InitThatCannotMakeItsEventsMutexOrThreadGivesOne)
{
    namespace fs = std::filesystem;
    const std::string strLocks = std::getenv("XDG_RUNTIME_DIR") ? std::getenv("XDG_RUNTIME_DIR") : "";
    const bool bState = std::getenv("XDG_STATE_HOME") != nullptr;
    const std::string strState = bState ? std::getenv("XDG_STATE_HOME") : "";
    const fs::path dirBlocked = fs::temp_directory_path() / ("nethra-blocked-" + std::to_string(::getpid()));
    rlimit stFiles{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &stFiles), 0);
    pthread_attr_t stDefault;
    ASSERT_EQ(::pthread_getattr_default_np(&stDefault), 0);
    struct Case {
        const char* pszWhat;
        std::function<void()> make;
        std::function<void()> undo;
    } cases[] = {
        {"no descriptor left for an event",
         [&] {
             // The lowest free descriptor becomes the limit: nothing more can be opened.
             const int iFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
             ::close(iFree);
             rlimit st = stFiles;
             st.rlim_cur = static_cast<rlim_t>(iFree);
             ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &st), 0);
         },
         [&] { ::setrlimit(RLIMIT_NOFILE, &stFiles); }},
        {"the mutex's lock file cannot be made",
         [&] {
             fs::create_directories(dirBlocked / "RovevEvaz.lock");
             ::setenv("XDG_RUNTIME_DIR", dirBlocked.c_str(), 1);
             // A folder in the lock file's place sends the lock to the user's own lock folder: none can be made.
             ::close(::open((dirBlocked / "state").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
             ::setenv("XDG_STATE_HOME", (dirBlocked / "state").c_str(), 1);
         },
         [&] {
             ::setenv("XDG_RUNTIME_DIR", strLocks.c_str(), 1);
             if (bState)
                 ::setenv("XDG_STATE_HOME", strState.c_str(), 1);
             else
                 ::unsetenv("XDG_STATE_HOME");
             fs::remove_all(dirBlocked);
         }},
        {"no thread can start",
         [&] {
             // Every new thread asks for a stack no machine has.
             pthread_attr_t st;
             ::pthread_attr_init(&st);
             ::pthread_attr_setstacksize(&st, std::size_t(1) << 46);
             ASSERT_EQ(::pthread_setattr_default_np(&st), 0);
             ::pthread_attr_destroy(&st);
         },
         [&] { ::pthread_setattr_default_np(&stDefault); }},
    };
    // The driver ran before, so its objects exist (and the sanitizers' checks of them, which need
    // descriptors of their own, are done); the next start meets the shortage.
    DWORD dwStatus = 99;
    ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u);
    Interface_Exit(&dwStatus);
    for (const Case& c : cases) {
        const int iBefore = ThreadCount();
        dwStatus = 99;
        c.make();
        const DWORD dwResult = Interface_Init(0, 2000, &dwStatus);
        c.undo();
        EXPECT_EQ(dwResult, 0u) << c.pszWhat;
        EXPECT_EQ(dwStatus, STAT_ERR_FONC) << c.pszWhat;
        EXPECT_EQ(ThreadCount(), iBefore) << c.pszWhat;
        // Once the cause is gone the driver starts.
        ASSERT_EQ(Interface_Init(0, 5000, &dwStatus), 1u) << c.pszWhat;
        Interface_Exit(&dwStatus);
    }
    ::pthread_attr_destroy(&stDefault);
}

TEST_F(DriverTest, PingsThroughTheDatagramSocketWithoutRawRights)
{
    // In this namespace only: members of group 0 may open ICMP datagram sockets.
    int iStatus = -1;
    RunCommand("sysctl -qw net.ipv4.ping_group_range='0 0'", &iStatus);
    ASSERT_EQ(iStatus, 0);
    const std::string strCli = std::string("setpriv --bounding-set -net_raw ") + NETHRA_CLI + " ping 127.0.0.1";
    const std::string strOut = RunCommand(strCli, &iStatus);
    EXPECT_EQ(iStatus, 0) << strOut;
    EXPECT_NE(strOut.find("bytes=32"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("ttl=64"), std::string::npos) << strOut;
    // Neither socket allowed: the ping fails with 33.
    RunCommand("sysctl -qw net.ipv4.ping_group_range='1 0'", &iStatus);
    RunCommand(strCli + " 2>&1", &iStatus);
    EXPECT_EQ(iStatus, 1);
}

TEST_F(DriverTest, UnloadingTheLibraryStopsTheScanner)
{
    const int iBefore = ThreadCount();
    void* pLib = ::dlopen(NETHRA_LIB, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(pLib, nullptr) << ::dlerror();
    using FnInit = DWORD (*)(DWORD, DWORD, DWORD*);
    using FnHold = DWORD (*)(DWORD, BYTE*, DWORD*);
    auto pfnInit = reinterpret_cast<FnInit>(::dlsym(pLib, "Interface_Init"));
    auto pfnHold = reinterpret_cast<FnHold>(::dlsym(pLib, "DynDevice_Hold"));
    ASSERT_NE(pfnInit, nullptr);
    ASSERT_NE(pfnHold, nullptr);
    DWORD dwStatus = 0;
    ASSERT_EQ(pfnInit(0, 5000, &dwStatus), 1u);
    BYTE bySlot = 0;
    ASSERT_EQ(pfnHold(kPeerIp, &bySlot, &dwStatus), 1u);
    EXPECT_GT(ThreadCount(), iBefore);
    // The caller forgot to free its slot and to go offline.
    ASSERT_EQ(::dlclose(pLib), 0);
    EXPECT_EQ(ThreadCount(), iBefore);
}
