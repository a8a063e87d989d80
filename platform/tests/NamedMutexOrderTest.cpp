// The order in which the threads of one process get a named mutex: first come, first served, also
// against a holder that lets go and asks again at once (the stack's scanner does, pass after pass).
#include "platform/Sync.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

class NamedMutexOrderTest : public ::testing::Test {
protected:
    void TearDown() override { ::unlink(m_mutex.Path().c_str()); }
    // Waits (at most 10 s) until fnDone holds; what it waits on is observable, never a pause.
    static bool WaitUntil(const std::function<bool()>& fnDone)
    {
        const auto tEnd = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fnDone()) {
            if (std::chrono::steady_clock::now() > tEnd)
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    CNamedMutex m_mutex{"tarvic-test-order-" + std::to_string(::getpid())};
};

TEST_F(NamedMutexOrderTest, WaitersAreServedInTheOrderTheyCameAndAGiveUpLeavesTheQueue)
{
    ASSERT_EQ(m_mutex.Lock(), WAIT_OBJECT_0);
    bool bHeld = true;
    std::mutex mtx;
    std::vector<int> vecOrder;
    std::vector<std::thread> vecThreads;
    // Whatever fails below, the mutex goes and every thread is joined.
    auto cleanUp = [&] {
        if (bHeld)
            m_mutex.Unlock();
        bHeld = false;
        for (auto& t : vecThreads)
            if (t.joinable())
                t.join();
    };
    struct CGuard {
        std::function<void()> fn;
        ~CGuard() { fn(); }
    } guard{cleanUp};
    // Thread 2 gives up after 200 ms; the ones behind it keep their places.
    const std::vector<DWORD> vecTimeouts{INFINITE, INFINITE, 200, INFINITE, INFINITE};
    std::atomic<DWORD> dwGaveUp{0};
    for (std::size_t i = 0; i < vecTimeouts.size(); ++i) {
        vecThreads.emplace_back([&, i] {
            const DWORD dw = m_mutex.Lock(vecTimeouts[i]);
            if (dw != WAIT_OBJECT_0) {
                dwGaveUp = dw;
                return;
            }
            {
                std::lock_guard lock(mtx);
                vecOrder.push_back(static_cast<int>(i));
            }
            m_mutex.Unlock();
        });
        ASSERT_TRUE(WaitUntil([&] { return m_mutex.Waiters() + (dwGaveUp.load() != 0 ? 1 : 0) == i + 1; }))
            << "thread " << i << " is not waiting";
    }
    vecThreads[2].join();
    EXPECT_EQ(dwGaveUp.load(), WAIT_TIMEOUT);
    EXPECT_EQ(m_mutex.Waiters(), 4u);
    cleanUp();
    EXPECT_EQ(vecOrder, (std::vector<int>{0, 1, 3, 4}));
    EXPECT_EQ(m_mutex.Waiters(), 0u);
}

TEST_F(NamedMutexOrderTest, AHolderThatAsksAgainQueuesBehindTheWaiter)
{
    constexpr int kRounds = 50;
    std::atomic<int> nTurns{0}, nRound{-1};
    std::atomic<bool> bAbort{false};
    ASSERT_EQ(m_mutex.Lock(), WAIT_OBJECT_0);
    std::thread caller([&] {
        for (int i = 0; i < kRounds; ++i) {
            if (!WaitUntil([&] { return nRound.load() == i || bAbort.load(); }) || bAbort.load() ||
                m_mutex.Lock() != WAIT_OBJECT_0)
                return;
            ++nTurns;
            m_mutex.Unlock();
        }
    });
    // The holder loops as the scanner does: let go, ask again at once.
    for (int i = 0; i < kRounds; ++i) {
        nRound = i;
        if (!WaitUntil([&] { return m_mutex.Waiters() == 1; })) {
            ADD_FAILURE() << "round " << i << ": the caller does not wait";
            break;
        }
        m_mutex.Unlock();
        if (m_mutex.Lock() != WAIT_OBJECT_0) {
            ADD_FAILURE() << "the holder cannot take it again";
            bAbort = true;
            caller.join();
            return;
        }
        EXPECT_EQ(nTurns.load(), i + 1) << "the holder came back before the waiter had its turn";
    }
    bAbort = true;
    m_mutex.Unlock();
    caller.join();
}

} // namespace
