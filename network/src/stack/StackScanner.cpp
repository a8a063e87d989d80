#include "stack/StackScanner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <poll.h>

namespace eip {

namespace {
constexpr DWORD kLockRetryMs = 50;
// A pass of the stop's wait for Forward_Close replies waits this long for a socket event.
constexpr int kCloseReplyPassMs = 10;

CStackScanner::FnThreadEntry& ThreadEntryHook()
{
    static CStackScanner::FnThreadEntry s_fn;
    return s_fn;
}

std::atomic<std::uint32_t> g_dwTickPeriodUs{0};
std::atomic<std::int64_t> g_llIdleWaitUs{0};
} // namespace

void CStackScanner::SetPace(std::uint32_t dwTickPeriodUs, std::int64_t llIdleWaitUs)
{
    g_dwTickPeriodUs = dwTickPeriodUs;
    g_llIdleWaitUs = llIdleWaitUs;
}

void CStackScanner::SetThreadEntryHook(FnThreadEntry fn)
{
    ThreadEntryHook() = std::move(fn);
}

CStackScanner::CStackScanner(std::string strStackMutex) : m_strMutexName(std::move(strStackMutex))
{
}

CStackScanner::~CStackScanner()
{
    Stop();
    if (m_bLeftRunning) {
        m_pStopped->Wait(INFINITE); // what the thread uses goes with this object
    }
}

std::uint32_t CStackScanner::Start(std::uint32_t dwTimeoutMs)
{
    if (IsRunning()) {
        return STAT_OK;
    }
    if (m_bLeftRunning) {
        // The thread a Stop gave up on still uses the stack: no second one beside it.
        if (m_pStopped->Wait(0) != WAIT_OBJECT_0) {
            std::printf("Interface_Init, the previous ThreadScanner has not ended\n");
            std::fflush(stdout);
            return STAT_RESSOURCE;
        }
        m_bLeftRunning = false;
    }
    if (m_thread.joinable()) {
        m_thread.join(); // a thread that ended after a failed start: it set its stopped event
    }
    m_dwTimeoutMs = dwTimeoutMs;
    m_bStopAsked = false;
    m_pStarted = std::make_unique<CEvent>();
    m_pStopped = std::make_unique<CEvent>(true);
    m_pFailed = std::make_unique<CEvent>();
    m_pStopWait = std::make_unique<CEvent>();
    if (!m_pStarted->IsValid() || !m_pStopped->IsValid() || !m_pFailed->IsValid() || !m_pStopWait->IsValid()) {
        std::printf("error exit CreateEvent\n");
        return STAT_ERR_FONC;
    }
    m_pStackMutex = std::make_unique<CNamedMutex>(m_strMutexName);
    if (!m_pStackMutex->IsValid()) {
        const std::string strRefused = CNamedMutex::RefusedDirectory();
        std::printf("error exit CreateMutex Rudo%s%s\n", strRefused.empty() ? "" : ", refused lock folder ",
                    strRefused.c_str());
        return STAT_ERR_FONC;
    }
    m_dwRunning = 1;
    try {
        m_thread = std::thread([this] { ThreadScanner(); });
    } catch (...) {
        m_dwRunning = 0;
        std::printf("error exit CreateThread\n");
        return STAT_ERR_FONC;
    }
    // Wait for the first locked pass; a failed start ends the wait at once.
    pollfd fds[2] = {{m_pStarted->PollHandle(), POLLIN, 0}, {m_pFailed->PollHandle(), POLLIN, 0}};
    int n = 0;
    do {
        n = ::poll(fds, 2, static_cast<int>(dwTimeoutMs > 0x7FFFFFFF ? 0x7FFFFFFF : dwTimeoutMs));
    } while (n < 0 && errno == EINTR);
    if (n > 0 && (fds[0].revents & POLLIN) != 0 && m_pStarted->TryConsume()) {
        return STAT_OK;
    }
    if (n == 0) {
        std::printf("Interface_Init, WaitForSingleObject, WAIT_TIMEOUT\n");
    }
    std::fflush(stdout);
    return STAT_RESSOURCE;
}

std::uint32_t CStackScanner::Stop()
{
    m_bStopAsked = true;
    if (!m_thread.joinable()) {
        m_dwRunning = 0;
        return STAT_OK;
    }
    // The stop event ends the thread's wait for work; every other wait of the thread is bounded
    // and looks at the request after it. This wait is bounded all the same: a window waits here.
    m_pStopWait->SetEvent();
    const std::uint32_t dwWaitMs = std::clamp(m_dwTimeoutMs, kStopWaitMs, kStopWaitMaxMs);
    if (m_pStopped->Wait(dwWaitMs) != WAIT_OBJECT_0) {
        std::printf("Interface_Exit, WaitForSingleObject, WAIT_TIMEOUT\n");
        std::fflush(stdout);
        m_thread.detach();
        m_bLeftRunning = true;
        m_dwRunning = 0;
        return STAT_TIMEOUT;
    }
    m_thread.join(); // past its stopped event: it ends at once
    m_dwRunning = 0;
    return STAT_OK;
}

void CStackScanner::ThreadScanner()
{
    if (const FnThreadEntry& fn = ThreadEntryHook()) {
        fn(*this);
    }
    if (m_bStopAsked.load()) {
        // Stopped before it began: nothing was started.
        m_pStopped->SetEvent();
        return;
    }
    m_scannerId = std::this_thread::get_id();
    const std::uint32_t dwTickPeriodUs = g_dwTickPeriodUs.load();
    if (!m_stack.Start(dwTickPeriodUs != 0 ? dwTickPeriodUs : DEFAULT_TICK_PERIOD_US, DEFAULT_EXPLICIT_TIMEOUT_MS)) {
        std::printf("Fatal Error: EIP_Init failed! \nCheck if the EtherNet/IP encapsulation port (44818) is available.\n");
        std::fflush(stdout);
        m_dwRunning = 0;
        m_scannerId = std::thread::id();
        m_pFailed->SetEvent();
        m_pStopped->SetEvent();
        return;
    }
    const std::uint32_t dwAddr = m_stack.Port().LocalAddress();
    std::printf("Local IP address %d.%d.%d.%d\n", static_cast<int>((dwAddr >> 24) & 0xFF),
                static_cast<int>((dwAddr >> 16) & 0xFF), static_cast<int>((dwAddr >> 8) & 0xFF),
                static_cast<int>(dwAddr & 0xFF));
    m_stack.Pass(0);
    std::printf("ThreadScanner is Started...\n");
    std::fflush(stdout);
    // The scanner waits for work without the stack mutex, so a caller never waits for a tick: it
    // waits at most for a pass. The wait is the pass's own (the sockets' readiness, the tick),
    // on the handles the last pass left; a socket that a caller closed since ends it, and so does
    // one a caller opened since (the port's wake handle): its connect goes on at once. The next
    // I/O datagram's deadline ends it too. Bounded only in case the ticks stop: the tick ends the
    // wait, and so does Stop.
    const std::int64_t llWaitUs = g_llIdleWaitUs.load() != 0 ? g_llIdleWaitUs.load() : 100000;
    std::int64_t llDeadlineUs = llWaitUs;
    std::vector<pollfd> vecWork;
    bool bFirst = true;
    bool bQueued = true; // the first pass runs at once
    while (!m_bStopAsked.load()) {
        if (!bQueued) {
            AwaitWork(vecWork, llDeadlineUs < llWaitUs ? llDeadlineUs : llWaitUs);
        }
        // A bounded wait: while another process holds the stack mutex, a Stop still ends the thread.
        const DWORD dwLock = m_pStackMutex->Lock(kLockRetryMs);
        if (dwLock == WAIT_TIMEOUT) {
            bQueued = true; // the work is still there: ask for the mutex again at once
            continue;
        }
        if (dwLock != WAIT_OBJECT_0) {
            break;
        }
        // What a pass read is answered by the next one under the same hold, unless a caller of
        // this process waits: it goes first.
        int nPasses = 0;
        do {
            m_stack.Pass(0);
        } while (++nPasses < MAX_PASSES_PER_HOLD && m_stack.Queue().Count() > 0 && m_pStackMutex->Waiters() == 0);
        // Ticks that came while passes were slow are consumed by the next passes, one each,
        // without waiting for another tick.
        bQueued = m_stack.Queue().Count() > 0 || m_stack.Port().TickWaiting();
        m_stack.Port().WorkHandles(vecWork);
        vecWork.push_back(pollfd{m_pStopWait->PollHandle(), POLLIN, 0});
        llDeadlineUs = m_stack.UsUntilNextDeadline();
        m_pStackMutex->Unlock();
        if (m_fnAfterPasses) {
            m_fnAfterPasses();
        }
        if (bFirst) {
            m_pStarted->SetEvent();
            bFirst = false;
        }
    }
    if (m_fnAfterPasses) {
        m_fnAfterPasses();
    }
    m_stack.LeaveOperational();
    WaitForCloseReplies();
    m_stack.Stop();
    std::printf("ThreadScanner is Stopped...\n");
    std::fflush(stdout);
    m_scannerId = std::thread::id();
    m_pStopped->SetEvent();
}

void CStackScanner::WaitForCloseReplies()
{
    // The stop's Forward_Close requests are answered before their links close (a reply that
    // finds its socket closed draws a reset); a peer that does not answer is not waited for long.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(FORWARD_CLOSE_REPLY_WAIT_US);
    while (std::chrono::steady_clock::now() < tEnd) {
        if (m_pStackMutex->Lock(kLockRetryMs) != WAIT_OBJECT_0) {
            continue;
        }
        const bool bPending = m_stack.Connections().ClosesPending();
        if (bPending) {
            m_stack.Pass(kCloseReplyPassMs);
        }
        m_pStackMutex->Unlock();
        if (!bPending) {
            return;
        }
    }
}

void CStackScanner::AwaitWork(std::vector<pollfd>& vecWork, std::int64_t llWaitUs)
{
    const int nTick = m_stack.Port().TickHandle();
    const int nWake = m_stack.Port().WakeHandle();
    // A wait resumed after a stale tick signal keeps its end, so an I/O deadline is never overrun.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::microseconds(llWaitUs);
    for (;;) {
        int n = 0;
        const auto llLeft =
            std::chrono::duration_cast<std::chrono::microseconds>(tEnd - std::chrono::steady_clock::now()).count();
        const std::int64_t llUs = llLeft > 0 ? llLeft : 0;
        const timespec ts{static_cast<time_t>(llUs / 1000000), static_cast<long>((llUs % 1000000) * 1000)};
        do {
            n = ::ppoll(vecWork.data(), static_cast<nfds_t>(vecWork.size()), &ts, nullptr);
        } while (n < 0 && errno == EINTR);
        if (n <= 0) {
            return;
        }
        for (const pollfd& fd : vecWork) {
            if (fd.fd == nWake && fd.revents != 0) {
                m_stack.Port().ClearWake();
                return;
            }
        }
        // The tick's signal alone, for a tick that a pass took already, is no work: the timer
        // counts a tick before it signals it, and a pass can come in between.
        bool bTickOnly = true;
        for (const pollfd& fd : vecWork) {
            bTickOnly = bTickOnly && (fd.revents == 0 || fd.fd == nTick);
        }
        if (!bTickOnly || m_stack.Port().ClearTickSignal()) {
            return;
        }
    }
}

} // namespace eip
