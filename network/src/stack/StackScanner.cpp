#include "stack/StackScanner.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>

namespace eip {

CStackScanner::CStackScanner(std::string strStackMutex) : m_strMutexName(std::move(strStackMutex))
{
}

CStackScanner::~CStackScanner()
{
    Stop();
}

std::uint32_t CStackScanner::Start(std::uint32_t dwTimeoutMs)
{
    if (IsRunning()) {
        return STAT_OK;
    }
    if (m_thread.joinable()) {
        m_thread.join(); // a thread that ended after a failed start
    }
    m_dwTimeoutMs = dwTimeoutMs;
    m_pStarted = std::make_unique<CEvent>();
    m_pStopped = std::make_unique<CEvent>();
    m_pFailed = std::make_unique<CEvent>();
    if (!m_pStarted->IsValid() || !m_pStopped->IsValid() || !m_pFailed->IsValid()) {
        std::printf("error exit CreateEvent\n");
        return STAT_ERR_FONC;
    }
    // Waiting callers end a pass's wait and go before the next pass (hand-over).
    m_pStackMutex = std::make_unique<CNamedMutex>(m_strMutexName, true);
    if (!m_pStackMutex->IsValid()) {
        std::printf("error exit CreateMutex Rudo\n");
        return STAT_ERR_FONC;
    }
    m_dwRunning = 1; // before the thread runs, so a quick Stop is not lost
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
    if (m_dwRunning.exchange(0) != 0 && m_pStopped != nullptr) {
        m_pStopped->Wait(m_dwTimeoutMs);
    }
    // A pass waits at most its bounded poll, so the join ends.
    if (m_thread.joinable()) {
        m_thread.join();
    }
    return STAT_OK;
}

void CStackScanner::ThreadScanner()
{
    m_dwRunning = 1;
    if (!m_stack.Start(DEFAULT_TICK_PERIOD_US, DEFAULT_EXPLICIT_TIMEOUT_MS)) {
        std::printf("Fatal Error: EIP_Init failed! \nCheck if the EtherNet/IP encapsulation port (44818) is available.\n");
        std::fflush(stdout);
        m_dwRunning = 0;
        m_pFailed->SetEvent();
        return;
    }
    const std::uint32_t dwAddr = m_stack.Port().LocalAddress();
    std::printf("Local IP address %d.%d.%d.%d\n", static_cast<int>((dwAddr >> 24) & 0xFF),
                static_cast<int>((dwAddr >> 16) & 0xFF), static_cast<int>((dwAddr >> 8) & 0xFF),
                static_cast<int>(dwAddr & 0xFF));
    m_stack.Pass(0);
    std::printf("ThreadScanner is Started...\n");
    std::fflush(stdout);
    // From here on a thread that waits for the stack mutex ends the pass's wait.
    m_stack.Port().SetHandOver(m_pStackMutex.get());
    const int nWaitMs = static_cast<int>(DEFAULT_TICK_PERIOD_US / 1000 + 1);
    std::vector<pollfd> vecWork;
    bool bFirst = true;
    while (m_dwRunning.load() != 0) {
        if (!m_pStackMutex->TryLockUnwanted()) {
            // Held or asked for by another thread, here or in another process: that one goes
            // first. Without the mutex, wait until this stack has work (a socket, the tick),
            // then queue for it like any caller; the holder's pass lets go when asked.
            if (!bFirst) {
                AwaitWork(vecWork, nWaitMs);
            }
            if (m_pStackMutex->Lock(INFINITE) != WAIT_OBJECT_0) {
                break;
            }
        }
        m_stack.Pass(nWaitMs);
        m_stack.Port().WorkHandles(vecWork);
        m_pStackMutex->Unlock();
        if (bFirst) {
            m_pStarted->SetEvent();
            bFirst = false;
        }
    }
    m_stack.Port().SetHandOver(nullptr);
    m_stack.LeaveOperational();
    m_stack.Stop();
    std::printf("ThreadScanner is Stopped...\n");
    std::fflush(stdout);
    m_pStopped->SetEvent();
}

void CStackScanner::AwaitWork(std::vector<pollfd>& vecWork, int nWaitMs)
{
    // The handles were the stack's at the end of the last pass; a socket closed since reports
    // itself (POLLNVAL) and one opened since waits for the tick at most.
    int n = 0;
    do {
        n = ::poll(vecWork.data(), static_cast<nfds_t>(vecWork.size()), nWaitMs);
    } while (n < 0 && errno == EINTR);
}

} // namespace eip
