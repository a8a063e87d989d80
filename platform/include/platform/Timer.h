// The 1 ms multimedia timer: a thread that calls back on absolute deadlines,
// so the period does not drift with the callback's own time.
#pragma once

#include "platform/Types.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

class TARVIC_EXPORT CPeriodicTimer {
public:
    using Callback = std::function<void()>;

    CPeriodicTimer() = default;
    ~CPeriodicTimer();
    CPeriodicTimer(const CPeriodicTimer&) = delete;
    CPeriodicTimer& operator=(const CPeriodicTimer&) = delete;

    // Starts calling back every dwPeriodUs microseconds (at least 1000); false when
    // already running, the period is 0 or the thread cannot start.
    bool Start(DWORD dwPeriodUs, Callback callback);
    // Stops and joins the thread; no callback runs after it returns. Safe when stopped.
    void Stop();
    bool IsRunning() const { return m_bRunning; }
    // Callbacks made so far.
    ULONGLONG Fired() const { return m_nFired; }

private:
    void Run(DWORD dwPeriodUs);

    Callback m_callback;
    std::thread m_thread;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bStop = false;
    std::atomic<bool> m_bRunning{false};
    std::atomic<ULONGLONG> m_nFired{0};
};
