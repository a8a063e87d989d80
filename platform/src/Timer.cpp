/*
 * Calls a callback from its own thread at a fixed period: Start launches Run, which waits on the
 * condition variable for each deadline, and Stop sets the flag under the mutex, wakes the thread
 * and joins it.
 */
#include "platform/Timer.h"

#include <chrono>

CPeriodicTimer::~CPeriodicTimer()
{
    Stop();
}

bool CPeriodicTimer::Start(DWORD dwPeriodUs, Callback callback)
{
    if (m_bRunning || dwPeriodUs == 0 || !callback) {
        return false;
    }
    if (dwPeriodUs < 1000) {
        dwPeriodUs = 1000; // the timer's resolution is 1 ms
    }
    m_callback = std::move(callback);
    m_bStop = false;
    try {
        m_thread = std::thread([this, dwPeriodUs] { Run(dwPeriodUs); });
    } catch (...) {
        return false;
    }
    m_bRunning = true;
    return true;
}

void CPeriodicTimer::Stop()
{
    {
        std::lock_guard lock(m_mutex);
        m_bStop = true;
    }
    m_cv.notify_all();
    if (m_thread.joinable()) {
        m_thread.join();
    }
    m_bRunning = false;
}

void CPeriodicTimer::Run(DWORD dwPeriodUs)
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::microseconds(dwPeriodUs);
    auto next = Clock::now() + period;
    std::unique_lock lock(m_mutex);
    for (;;) {
        // The predicate makes Stop wake the thread at once instead of at the next deadline.
        if (m_cv.wait_until(lock, next, [this] { return m_bStop; })) {
            return;
        }
        lock.unlock();
        m_callback();
        ++m_nFired;
        lock.lock();
        // Deadlines advance by the period, not from the callback's end, so time spent in the
        // callback adds no drift.
        next += period;
        // After a long stall (suspend, debugger) start again from now instead of firing a burst.
        auto now = Clock::now();
        if (now - next > 10 * period) {
            next = now + period;
        }
    }
}
