// The scanner thread that owns the stack: starts it, runs its passes under the stack
// mutex, stops it. The driver's Interface_Init / Interface_Exit sit on Start / Stop.
#pragma once

#include "platform/Sync.h"
#include "stack/EipStack.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>

namespace eip {

// Driver status codes.
enum EN_DRIVER_STATUS : std::uint32_t {
    STAT_OK = 0,
    STAT_ERR_FONC = 1,
    STAT_LOCK_DATA = 4,
    STAT_PAR = 32,
    STAT_TIMEOUT = 33,
    STAT_ESCL_INCONNU = 36,
    STAT_BUG = 52,
    STAT_NET_NO_READY = 58,
    STAT_NOT_CONNECT = 65,
    STAT_RESSOURCE = 66,
    STAT_ABORT_USER = 70,
};

class CStackScanner {
public:
    explicit CStackScanner(std::string strStackMutex = "RovevEvaz");
    ~CStackScanner();
    CStackScanner(const CStackScanner&) = delete;
    CStackScanner& operator=(const CStackScanner&) = delete;

    // Starts the thread and waits at most dwTimeoutMs for its first locked pass:
    // STAT_OK, STAT_ERR_FONC (thread, event or mutex), STAT_RESSOURCE (the stack did not
    // start, or not in time). Already running: STAT_OK and nothing else.
    std::uint32_t Start(std::uint32_t dwTimeoutMs);
    // Asks the thread to stop, whenever it is at (before its first line too), and waits a bounded
    // time for it to end (the start's time-out, within kStopWaitMs..kStopWaitMaxMs): STAT_OK, also when not
    // running. A thread that did not end in time is left to end on its own (STAT_TIMEOUT): no start
    // is made until it has.
    std::uint32_t Stop();
    bool IsRunning() const { return m_dwRunning.load() != 0; }
    // A stop was asked since the last Start.
    bool StopAsked() const { return m_bStopAsked.load(); }

    // Called first on every scanner thread, before it looks at anything: a test makes the thread
    // start late. Set only while no scanner thread runs.
    using FnThreadEntry = std::function<void(const CStackScanner&)>;
    static void SetThreadEntryHook(FnThreadEntry fn);

    // The tick period and the bound of the idle wait for work of the threads started from now on;
    // 0: the defaults. A test gives a tick and a bound that never come, so that whatever still gets
    // done was done without waiting for either.
    static void SetPace(std::uint32_t dwTickPeriodUs, std::int64_t llIdleWaitUs);

    // The least a Stop waits for the thread: its last passes wait up to a second for the peers'
    // Forward_Close replies.
    static constexpr std::uint32_t kStopWaitMs = 5000;
    static constexpr std::uint32_t kStopWaitMaxMs = 60000;

    CEipStack& Stack() { return m_stack; }
    // Held by the thread for each pass (not while it waits for work); an export takes it for each
    // call into the stack.
    CNamedMutex* StackMutex() { return m_pStackMutex.get(); }
    // Called on the scanner thread each time it has let go of the stack mutex after its passes
    // (set before Start): what a pass made ready for a caller is best signalled there, when the
    // caller can take the mutex at once.
    void SetAfterPasses(std::function<void()> fn) { m_fnAfterPasses = std::move(fn); }
    bool OnScannerThread() const { return std::this_thread::get_id() == m_scannerId.load(); }

private:
    void ThreadScanner();
    // Blocks until one of the handles is ready or llWaitUs have passed.
    void AwaitWork(std::vector<pollfd>& vecWork, std::int64_t llWaitUs);
    // After the stack left the operational state: passes until its Forward_Close replies came, bounded.
    void WaitForCloseReplies();

    // Passes in one hold of the stack mutex while messages wait in the stack's queue.
    static constexpr int MAX_PASSES_PER_HOLD = 4;

    std::string m_strMutexName;
    CEipStack m_stack;
    std::atomic<std::uint32_t> m_dwRunning{0};
    // Written by Start (before the thread exists) and Stop only: the thread reads it, so a Stop
    // that comes before the thread's first line is not lost.
    std::atomic<bool> m_bStopAsked{false};
    // A thread a Stop stopped waiting for: it still owns the events and the stack until it ends.
    bool m_bLeftRunning = false;
    std::uint32_t m_dwTimeoutMs = 0;
    std::unique_ptr<CEvent> m_pStarted;
    std::unique_ptr<CEvent> m_pStopped; // manual-reset: set as the thread's last act, however it ends
    std::unique_ptr<CEvent> m_pFailed;
    std::unique_ptr<CEvent> m_pStopWait; // ends the wait for work when Stop asks
    std::unique_ptr<CNamedMutex> m_pStackMutex;
    std::function<void()> m_fnAfterPasses;
    std::atomic<std::thread::id> m_scannerId{};
    std::thread m_thread;
};

} // namespace eip
