// The scanner thread's loop: it waits for work without the stack mutex, so a caller never waits
// for a tick, and it keeps the stack's pace: a pass per tick when idle, the stack's time counted
// in ticks however many passes the traffic makes. A Stop ends it wherever the thread is.
#include "StackClient.h"
#include "tarvic/ThreadCount.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>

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
    // tick would see one raised during nearly every Lock.
    constexpr int kAttempts = 300;
    int nWaitedForTick = 0;
    for (int i = 0; i < kAttempts; ++i) {
        std::this_thread::sleep_for(std::chrono::microseconds(200 + 1300 * (i % 5)));
        const std::uint64_t nBefore = Ticks();
        {
            CNamedMutexLock lock(*Scanner().StackMutex());
            nWaitedForTick += Ticks() != nBefore;
        }
    }
    EXPECT_LT(nWaitedForTick, kAttempts / 20) << nWaitedForTick << " of " << kAttempts << " waited for a tick";
}

TEST_F(ScannerTest, BusyPassesDoNotMakeTheStacksTimeRunFaster)
{
    CTcpClient c;
    ASSERT_TRUE(c.Connect());
    const std::uint32_t dwSession = RegisterSession(c);
    const Bytes frame = EncapFrame(0x6F, dwSession, RRBody(Hex("0e 03 20 01 24 01 30 07")));
    // The soft timer's job runs every 100 consumed ticks: 200 tick periods fire on its second
    // run, after 101 to 200 ticks.
    const std::uint32_t dwCountdownUs = 200 * eip::DEFAULT_TICK_PERIOD_US;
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
