// The scanner thread's loop: it waits for work without the stack mutex, so a caller never waits
// for a tick, and it keeps the stack's pace: a pass per tick when idle, the stack's time counted
// in ticks however many passes the traffic makes. A Stop ends it wherever the thread is.
#include "StackClient.h"
#include "tarvic/ThreadCount.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace eiptest;

namespace {

class ScannerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_host.Start(), eip::STAT_OK); }
    eip::CStackScanner& Scanner() { return m_host.Scanner(); }
    // The pass counter is the scanner's: read under the stack mutex.
    std::uint64_t Passes()
    {
        CNamedMutexLock lock(*Scanner().StackMutex());
        return Scanner().Stack().Passes();
    }
    std::uint64_t Ticks() { return Scanner().Stack().Port().TicksRaised(); }
    bool WaitForTick()
    {
        const std::uint64_t n = Ticks();
        for (int i = 0; i < 20000 && Ticks() == n; ++i)
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        return Ticks() != n;
    }

    // Written by a callback on the scanner thread: they outlive the host.
    std::atomic<bool> m_bFired{false};
    std::atomic<std::uint64_t> m_nFiredAt{0};
    CStackHost m_host;
};

} // namespace

TEST_F(ScannerTest, IdleScannerRunsOnePassPerTick)
{
    ASSERT_TRUE(WaitForTick()) << "the stack's timer does not tick";
    const std::uint64_t nPasses = Passes(), nTicks = Ticks();
    std::this_thread::sleep_for(std::chrono::seconds(10));
    const std::uint64_t nTickCount = Ticks() - nTicks;
    const std::uint64_t nPassCount = Passes() - nPasses;
    std::printf("%llu passes for %llu ticks in 10 s\n", static_cast<unsigned long long>(nPassCount),
                static_cast<unsigned long long>(nTickCount));
    // About 1,430 ticks at 7 ms; a pass may be one tick behind at either end, and a loaded
    // machine may wake the scanner a few times more or less. A spinning scanner makes many
    // times more passes, one that misses ticks falls far behind.
    EXPECT_GT(nTickCount, 1000u);
    const std::uint64_t nSlack = 2 + nTickCount / 100;
    EXPECT_LE(nPassCount, nTickCount + nSlack) << "the idle scanner spins";
    EXPECT_GE(nPassCount + nSlack, nTickCount) << "the idle scanner misses ticks";
}

TEST_F(ScannerTest, ACallerNeverWaitsForTheTick)
{
    // Each attempt at another point of the tick; a caller that had to wait for the scanner's
    // tick would see one raised during nearly every Lock. An attempt during which this thread was
    // preempted (a busy machine) tells nothing of the scanner and is not counted: a wait for the
    // mutex is a voluntary switch, a preemption an involuntary one.
    const auto preempted = [] {
        rusage usage{};
        getrusage(RUSAGE_THREAD, &usage);
        return usage.ru_nivcsw;
    };
    constexpr int kAttempts = 300;
    int nCounted = 0;
    int nWaitedForTick = 0;
    for (int i = 0; nCounted < kAttempts && i < 20 * kAttempts; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200 + 1300 * (i % 5)));
        const long lPreempted = preempted();
        const std::uint64_t nBefore = Ticks();
        bool bTicked = false;
        {
            CNamedMutexLock lock(*Scanner().StackMutex());
            bTicked = Ticks() != nBefore;
        }
        if (preempted() != lPreempted)
            continue;
        ++nCounted;
        nWaitedForTick += bTicked;
    }
    ASSERT_EQ(nCounted, kAttempts) << "this thread was preempted in nearly every attempt";
    EXPECT_LT(nWaitedForTick, kAttempts / 20) << nWaitedForTick << " of " << kAttempts << " waited for a tick";
}

TEST_F(ScannerTest, BusyPassesDoNotMakeTheStacksTimeRunFaster)
{
    // Ticks five times the shipped period, so that requests back to back outnumber them however little
    // time a busy machine gives the client; what is judged is counted in ticks, whatever their length.
    constexpr std::uint32_t kTickPeriodUs = 5 * eip::DEFAULT_TICK_PERIOD_US;
    struct SPaceGuard {
        ~SPaceGuard() { eip::CStackScanner::SetPace(0, 0); }
    } paceGuard;
    m_host.Stop();
    eip::CStackScanner::SetPace(kTickPeriodUs, 0);
    ASSERT_EQ(m_host.Start(), eip::STAT_OK);
    CTcpClient c;
    ASSERT_TRUE(c.Connect());
    const std::uint32_t dwSession = RegisterSession(c);
    const Bytes frame = EncapFrame(0x6F, dwSession, RRBody(Hex("0e 03 20 01 24 01 30 07")));
    // The soft timer's job runs every 100 consumed ticks: 200 tick periods fire on its second
    // run, after 101 to 200 ticks.
    const std::uint32_t dwCountdownUs = 200 * kTickPeriodUs;
    std::uint64_t nSetAt = 0, nPassesAtSet = 0;
    {
        CNamedMutexLock lock(*Scanner().StackMutex());
        nSetAt = Ticks();
        nPassesAtSet = Scanner().Stack().Passes();
        Scanner().Stack().SetSoftTimer(0, dwCountdownUs, [this] {
            m_nFiredAt = Ticks();
            m_bFired = true;
        });
    }
    // Requests, back to back, make many passes per tick until the timer fires.
    int nRequests = 0;
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!m_bFired.load() && std::chrono::steady_clock::now() < tEnd) {
        ASSERT_TRUE(c.Send(frame));
        ASSERT_EQ(c.RecvEncap().size(), 24u + 16 + 4 + 25);
        ++nRequests;
    }
    ASSERT_TRUE(m_bFired.load());
    const std::uint64_t nPassCount = Passes() - nPassesAtSet;
    const std::uint64_t nTickCount = m_nFiredAt.load() - nSetAt;
    EXPECT_GE(nTickCount, 100u) << "fired after " << nTickCount << " ticks in " << nPassCount << " passes";
    EXPECT_LE(nTickCount, 205u);
    EXPECT_GT(nPassCount, 2 * nTickCount) << "the requests did not make the passes busy";
    EXPECT_GT(nRequests, 100);
}

namespace {

// Holds a mutex from a thread of its own, while the test waits or reads what the mutex guards.
class CGate {
public:
    explicit CGate(CNamedMutex& mutex) : m_thread([this, &mutex] { Run(mutex); }) {}
    ~CGate()
    {
        m_nCommand = kEnd;
        m_thread.join();
    }
    CGate(const CGate&) = delete;
    CGate& operator=(const CGate&) = delete;
    // Asks for the mutex (queued behind those waiting), Wait until it has it.
    void Ask() { Command(kAsk); }
    void Wait() const
    {
        while (!m_bHeld.load())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    void Take()
    {
        Ask();
        Wait();
    }
    void Release()
    {
        Command(kRelease);
        while (m_bHeld.load())
            std::this_thread::sleep_for(std::chrono::microseconds(50));
    }

private:
    enum { kNone, kAsk, kRelease, kEnd };
    void Command(int n)
    {
        while (m_nCommand.load() != kNone)
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        m_nCommand = n;
    }
    void Run(CNamedMutex& mutex)
    {
        for (;;) {
            const int n = m_nCommand.load();
            if (n == kAsk) {
                mutex.Lock();
                m_bHeld = true;
            } else if (n == kRelease) {
                mutex.Unlock();
                m_bHeld = false;
            } else if (n == kEnd) {
                if (m_bHeld.load())
                    mutex.Unlock();
                return;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            int nDone = n;
            m_nCommand.compare_exchange_strong(nDone, kNone); // an end asked meanwhile stays
        }
    }

    std::atomic<int> m_nCommand{kNone};
    std::atomic<bool> m_bHeld{false};
    std::thread m_thread;
};

} // namespace

// A stack kept from running but for a pass now and then (a machine that gives the scanner a
// millisecond every 40 to 100 ms): the test holds the stack mutex and lets it go for one pass at a
// time. A peer that stopped is timed out at the first pass past its time-out, whatever the ticks
// did meanwhile, and not before.
TEST_F(ScannerTest, StarvedAStoppedPeerIsTimedOutAtTheFirstPassPastItsTimeOut)
{
    using Clock = std::chrono::steady_clock;
    CTcpClient c;
    ASSERT_TRUE(c.Connect());
    const std::uint32_t dwSession = RegisterSession(c);
    ASSERT_NE(dwSession, 0u);
    const auto status = [&](const std::string& strCip) {
        const Bytes r = Request(c, dwSession, Hex(strCip));
        return r.size() >= 4 ? r[2] : 0xFF;
    };
    // An empty configuration, locked: the stack scans and takes peers' Forward_Opens.
    ASSERT_EQ(status("4f 02 20 f3 24 00"), 0);
    ASSERT_EQ(status("51 02 20 f3 24 00 00 00"), 0);
    {
        CNamedMutexLock lock(*Scanner().StackMutex());
        Scanner().Stack().StateEvent(eip::STACK_EVENT_START_SCANNING);
        ASSERT_EQ(Scanner().Stack().State().State(), eip::STACK_RUNNING);
    }
    // Two class-1 connections from this host, O->T only, RPI 20 ms x4: an 80 ms time-out each.
    const auto kTimeout = std::chrono::milliseconds(80);
    std::uint32_t adwId[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(c.Send(EncapFrame(
            0x6F, dwSession,
            RRBody(Hex(std::string("54 02 20 06 24 01 0a 0e 00000000 00000000 ") + (i == 0 ? "3412" : "3512") +
                       " cdab 78563412 00 000000 204e0000 0a40 204e0000 0000 01 02 20 02 24 01")))));
        // The reply's data item comes first, the sockaddr items after it: its status, then the O->T ID.
        const Bytes r = c.RecvEncap();
        ASSERT_GE(r.size(), 48u);
        ASSERT_EQ(U16(r, 36), 0xB2);
        ASSERT_EQ(r[42], 0) << ToHex(r);
        adwId[i] = U32(r, 44);
    }
    // One datagram of a connection (sequence 1, run, 4 bytes).
    const auto datagram = [](std::uint32_t dwId) {
        Bytes b = Hex("02 00 02 80 08 00");
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<std::uint8_t>(dwId >> (8 * i)));
        const Bytes rest = Hex("01 00 00 00 b1 00 0a 00 01 00 01 00 00 00 01 02 03 04");
        b.insert(b.end(), rest.begin(), rest.end());
        return b;
    };
    // The connection while it is open; its data once the datagram was taken.
    const auto find = [this](std::uint32_t dwId) -> const eip::ST_CONNECTION_OBJECT* {
        for (std::size_t n = 0; n < eip::CONNECTION_OBJECT_COUNT; ++n) {
            const eip::ST_CONNECTION_OBJECT* p = Scanner().Stack().Connections().Object(n);
            if (p != nullptr && !p->bOriginator && p->dwOtConnId == dwId)
                return p;
        }
        return nullptr;
    };
    struct ST_WINDOW {
        Clock::time_point tOpen; // let go after a hold of dHeldS, held again at tClose
        Clock::time_point tClose;
        double dHeldS = 0;
        std::uint64_t nPasses = 0;
        bool abOpen[2] = {};
        bool abTaken[2] = {};
    };
    std::vector<ST_WINDOW> windows;
    // Two gates hold the mutex in turn. A window: the other gate asks for the mutex behind the
    // scanner, which asked for it as its last pass ended; the holder lets go, the scanner makes one
    // pass (one: a caller waits) and the other gate has it. Asked again until the scanner passed.
    CNamedMutex& mutex = *Scanner().StackMutex();
    CGate aGates[2] = {CGate(mutex), CGate(mutex)};
    int iHolder = 0;
    aGates[0].Take();
    Clock::time_point tHeld = Clock::now();
    const auto window = [&] {
        ST_WINDOW w;
        const std::uint64_t n0 = Scanner().Stack().Passes();
        w.tOpen = Clock::now();
        w.dHeldS = std::chrono::duration<double>(w.tOpen - tHeld).count();
        for (int i = 0; i < 100 && Scanner().Stack().Passes() == n0; ++i) {
            aGates[1 - iHolder].Ask();
            for (int k = 0; k < 1000 && mutex.Waiters() < 2; ++k)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            aGates[iHolder].Release();
            aGates[1 - iHolder].Wait();
            iHolder = 1 - iHolder;
        }
        tHeld = w.tClose = Clock::now();
        w.nPasses = Scanner().Stack().Passes() - n0;
        for (int i = 0; i < 2; ++i) {
            const eip::ST_CONNECTION_OBJECT* p = find(adwId[i]);
            w.abOpen[i] = p != nullptr;
            w.abTaken[i] =
                p == nullptr || p->otData == Bytes{1, 2, 3, 4} || (!windows.empty() && windows.back().abTaken[i]);
        }
        windows.push_back(w);
    };
    // Each connection's one datagram, 40 ms apart, each sent while the stack stands still.
    CUdpClient udp;
    Clock::time_point atBefore[2], atAfter[2];
    for (int i = 0; i < 2; ++i) {
        atBefore[i] = Clock::now();
        EXPECT_TRUE(udp.SendTo(datagram(adwId[i]), 2222));
        atAfter[i] = Clock::now();
        std::this_thread::sleep_until(atAfter[i] + std::chrono::milliseconds(40));
        window();
    }
    // Then a pass as each time-out ran out (the system stamped the datagram as it was sent; 2 ms
    // for reading the clocks), held at least 15 ms: the watchdog's step is due at each of them.
    const auto tEnd = Clock::now() + std::chrono::seconds(3);
    while ((windows.back().abOpen[0] || windows.back().abOpen[1]) && Clock::now() < tEnd) {
        // A connection left open past its time-out gets a pass every 40 ms.
        Clock::time_point tNext = Clock::time_point::max();
        for (int i = 0; i < 2; ++i) {
            const auto tDue = atAfter[i] + kTimeout + std::chrono::milliseconds(2);
            if (windows.back().abOpen[i])
                tNext = std::min(tNext, tDue > Clock::now() ? tDue : Clock::now() + std::chrono::milliseconds(40));
        }
        std::this_thread::sleep_until(std::max(tNext, tHeld + std::chrono::milliseconds(15)));
        window();
    }
    aGates[iHolder].Release();
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "the first connection" : "the second connection");
        const auto tDue = atAfter[i] + kTimeout + std::chrono::milliseconds(2);
        std::size_t nDue = windows.size(), nOut = windows.size();
        for (std::size_t n = 0; n < windows.size(); ++n) {
            const ST_WINDOW& w = windows[n];
            // Due: the first pass past the time-out, a step after the last, with the datagram taken
            // before (the system may hand a datagram to the socket long after it stamped it).
            if (nDue == windows.size() && w.tOpen >= tDue && w.dHeldS >= 0.014 && w.nPasses > 0 && n > 0 &&
                windows[n - 1].abTaken[i])
                nDue = n;
            if (nOut == windows.size() && !w.abOpen[i])
                nOut = n;
        }
        ASSERT_LT(nOut, windows.size()) << "never timed out";
        const auto ms = [&](Clock::time_point t) {
            return std::chrono::duration<double, std::milli>(t - atBefore[i]).count();
        };
        std::printf("connection %d: timed out in the window let go %.1f ms after its datagram (passes %llu, held "
                    "%.1f ms); the first due let go at %.1f ms\n",
                    i + 1, ms(windows[nOut].tOpen), static_cast<unsigned long long>(windows[nOut].nPasses),
                    windows[nOut].dHeldS * 1000, nDue < windows.size() ? ms(windows[nDue].tOpen) : ms(tDue));
        EXPECT_LE(nOut, nDue) << "timed out " << nOut - nDue << " windows late";
        // Not before: the window ended after the time-out had run from the send.
        EXPECT_GE(windows[nOut].tClose - atBefore[i], kTimeout);
    }
}

namespace {

// The stack's port is free again: no socket of the stack listens there (connections of earlier
// tests may still wait out their close on it).
bool PortFree()
{
    const int iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int iOn = 1;
    ::setsockopt(iFd, SOL_SOCKET, SO_REUSEADDR, &iOn, sizeof iOn);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(44818);
    const bool bFree = ::bind(iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) == 0;
    ::close(iFd);
    return bFree;
}

} // namespace

TEST(ScannerStopTest, AStopBeforeTheThreadsFirstLineEndsIt)
{
    // The thread's first line comes only once the stop was asked: the latest a Stop can be lost.
    std::atomic<int> nEntries{0};
    eip::CStackScanner::SetThreadEntryHook([&nEntries](const eip::CStackScanner& scanner) {
        ++nEntries;
        for (int i = 0; i < 2000 && !scanner.StopAsked(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    const int iBefore = ThreadCount();
    CStackHost host;
    // A start that waits 0 ms times out; its Stop must end the thread. Run aside, so a lost Stop
    // fails here instead of hanging the test.
    auto startStop = std::async(std::launch::async, [&host] {
        const std::uint32_t dwStart = host.Scanner().Start(0);
        return std::make_pair(dwStart, host.Scanner().Stop());
    });
    if (startStop.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "FAILED: the Stop still waits for the scanner thread after 60 s\n");
        std::fflush(nullptr);
        std::_Exit(1);
    }
    eip::CStackScanner::SetThreadEntryHook(nullptr);
    const auto [dwStart, dwStop] = startStop.get();
    EXPECT_EQ(dwStart, eip::STAT_RESSOURCE);
    EXPECT_EQ(dwStop, eip::STAT_OK);
    EXPECT_EQ(nEntries.load(), 1);
    EXPECT_FALSE(host.Scanner().IsRunning());
    EXPECT_EQ(ThreadCount(), iBefore) << "the scanner thread did not end";
    EXPECT_TRUE(PortFree());
    // Started again, it runs.
    EXPECT_EQ(host.Start(5000), eip::STAT_OK);
    EXPECT_FALSE(PortFree());
    host.Stop();
    EXPECT_TRUE(PortFree());
}

TEST(ScannerStopTest, AThreadThatOutlivesTheStopsWaitKeepsASecondOneOut)
{
    // The first thread is held until the test lets it go, stop or no stop; the next ones run. The
    // hook owns what it reads: a thread may still be in it when the test ends.
    struct ST_HOLD {
        std::atomic<bool> bRelease{false};
        std::atomic<int> nEntries{0};
    };
    const auto pHold = std::make_shared<ST_HOLD>();
    std::atomic<bool>& bRelease = pHold->bRelease;
    std::atomic<int>& nEntries = pHold->nEntries;
    eip::CStackScanner::SetThreadEntryHook([pHold](const eip::CStackScanner&) {
        if (++pHold->nEntries == 1)
            while (!pHold->bRelease.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
    });
    const int iBefore = ThreadCount();
    CStackHost host;
    EXPECT_EQ(host.Scanner().Start(0), eip::STAT_RESSOURCE);
    // Stop gives up after its wait: run aside, so an endless Stop fails here (once the thread is let go).
    const auto tStop = std::chrono::steady_clock::now();
    auto stop = std::async(std::launch::async, [&host] { return host.Scanner().Stop(); });
    const bool bReturned =
        stop.wait_for(std::chrono::milliseconds(eip::CStackScanner::kStopWaitMs) + std::chrono::seconds(20)) ==
        std::future_status::ready;
    const double dStopS = std::chrono::duration<double>(std::chrono::steady_clock::now() - tStop).count();
    if (!bReturned)
        bRelease = true;
    const std::uint32_t dwStop = stop.get();
    ASSERT_TRUE(bReturned) << "Stop still waited for the scanner thread " << dStopS << " s after it was called";
    EXPECT_EQ(dwStop, eip::STAT_TIMEOUT);
    EXPECT_GE(dStopS, eip::CStackScanner::kStopWaitMs / 1000.0 - 0.01) << "Stop did not wait for the thread";
    EXPECT_FALSE(host.Scanner().IsRunning());
    EXPECT_EQ(ThreadCount(), iBefore + 1) << "the held thread is not the one left";
    // Beside the thread still alive, a start is refused and says why; no second thread is made.
    ::testing::internal::CaptureStdout();
    const std::uint32_t dwBeside = host.Scanner().Start(5000);
    const std::string strSaid = ::testing::internal::GetCapturedStdout();
    if (dwBeside == eip::STAT_OK)
        host.Scanner().Stop(); // the second thread ends before the first is let go
    EXPECT_EQ(dwBeside, eip::STAT_RESSOURCE);
    EXPECT_NE(strSaid.find("the previous ThreadScanner has not ended"), std::string::npos) << strSaid;
    EXPECT_EQ(nEntries.load(), 1);
    EXPECT_TRUE(PortFree());
    // Let go, the thread ends on its own; a start then runs the stack.
    bRelease = true;
    for (int i = 0; i < 6000 && ThreadCount() != iBefore; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(ThreadCount(), iBefore) << "the held thread did not end once let go";
    EXPECT_EQ(host.Start(5000), eip::STAT_OK);
    EXPECT_EQ(nEntries.load(), 2);
    EXPECT_FALSE(PortFree());
    EXPECT_EQ(host.Scanner().Stop(), eip::STAT_OK);
    EXPECT_TRUE(PortFree());
    eip::CStackScanner::SetThreadEntryHook(nullptr);
}
