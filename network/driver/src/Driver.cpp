#include "Driver.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <vector>

#include <sys/eventfd.h>
#include <unistd.h>

#include <nethra/Nethra.h>

namespace nethra {

CNethraDriver& CNethraDriver::Instance()
{
    // Never destroyed: the unload handler still needs it after static destructors may have run.
    static CNethraDriver* s_pDriver = new CNethraDriver;
    return *s_pDriver;
}

bool CNethraDriver::Init(std::uint32_t dwTimeoutMs, std::uint32_t* pdwStatus)
{
    std::lock_guard lifecycle(m_mtxLifecycle);
    if (m_bRunning.load()) {
        *pdwStatus = STAT_OK;
        return true;
    }
    {
        std::lock_guard lock(m_mtxStack);
        m_abySlots.fill(0);
    }
    m_stations.Clear();
    m_dwTimeoutMs = dwTimeoutMs;
    m_iWakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_iWakeFd < 0) {
        std::fputs("error exit CreateEvent\n", stdout);
        *pdwStatus = STAT_ERR_FONC;
        return false;
    }
    {
        std::lock_guard lock(m_mtxStart);
        m_iStartState = 0;
    }
    m_bStop = false;
    m_bRunning = true; // the thread's first action; set here so that a second Init sees it at once
    try {
        m_thread = std::thread(&CNethraDriver::ThreadScanner, this);
    } catch (const std::system_error&) {
        std::fputs("error exit CreateThread\n", stdout);
        m_bRunning = false;
        ::close(m_iWakeFd);
        m_iWakeFd = -1;
        *pdwStatus = STAT_ERR_FONC;
        return false;
    }
    std::unique_lock lock(m_mtxStart);
    const bool bSignalled = m_cvStart.wait_for(lock, std::chrono::milliseconds(dwTimeoutMs),
                                                [this] { return m_iStartState != 0; });
    const int iState = m_iStartState;
    lock.unlock();
    if (bSignalled && iState == 1) {
        *pdwStatus = STAT_OK;
        return true;
    }
    if (!bSignalled)
        std::fputs("Interface_Init, WaitForSingleObject, WAIT_TIMEOUT\n", stdout);
    // Whatever was started is stopped and joined before the failure is reported.
    m_bStop = true;
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    m_bRunning = false;
    ::close(m_iWakeFd);
    m_iWakeFd = -1;
    *pdwStatus = STAT_RESSOURCE;
    return false;
}

void CNethraDriver::Exit()
{
    std::lock_guard lifecycle(m_mtxLifecycle);
    if (!m_bRunning.load())
        return;
    m_bStop = true;
    Wake();
    if (m_thread.joinable())
        m_thread.join();
    m_bRunning = false;
    m_stations.Clear();
    ::close(m_iWakeFd);
    m_iWakeFd = -1;
    // Callers still waiting on a slot are released.
    std::lock_guard lock(m_mtxReply);
    for (auto& m : m_aMailbox) {
        if (m.bAwaiting && !m.bDone) {
            m.bDone = true;
            m.dwStatus = STAT_RESSOURCE;
            m.dwExtStatus = 0;
            m.wLength = 0;
        }
    }
    m_cvReply.notify_all();
}

void CNethraDriver::Wake()
{
    if (m_iWakeFd >= 0) {
        std::uint64_t qw = 1;
        [[maybe_unused]] ssize_t n = ::write(m_iWakeFd, &qw, sizeof qw);
    }
}

void CNethraDriver::ThreadScanner()
{
    bool bStarted;
    {
        std::lock_guard lock(m_mtxStack);
        // The connection serial numbers differ between runs of the stack.
        const auto seed = static_cast<std::uint16_t>(std::time(nullptr) ^ (std::clock() << 4));
        m_originator.SetDevicePort(m_wDevicePort);
        m_originator.Start(kStackExplicitTimeoutMs, seed,
                           [this](std::uint16_t s, std::uint16_t q, const std::uint8_t* d, std::uint16_t l,
                                  std::uint32_t r, std::uint32_t st) { OnReply(s, q, d, l, r, st); });
        bStarted = m_detection.Open();
    }
    if (!bStarted) {
        std::fputs("Fatal Error: EIP_Init failed! \nCheck if the EtherNet/IP encapsulation port (44818) is "
                   "available.\n",
                   stdout);
        std::fflush(stdout);
        std::lock_guard lock(m_mtxStack);
        m_originator.Stop();
        std::lock_guard start(m_mtxStart);
        m_iStartState = -1;
        m_cvStart.notify_all();
        return;
    }
    // The stack binds every interface: its own address is 0.0.0.0.
    std::printf("Local IP address %d.%d.%d.%d\n", 0, 0, 0, 0);
    std::fputs("ThreadScanner is Started...\n", stdout);
    std::fflush(stdout);

    std::vector<pollfd> vecFds;
    bool bFirst = true;
    while (!m_bStop.load()) {
        {
            std::lock_guard lock(m_mtxStack);
            for (const pollfd& p : vecFds) {
                if (p.revents == 0 || p.fd == m_iWakeFd)
                    continue;
                if (!m_detection.OnPollEvent(p.fd, p.revents))
                    m_originator.OnPollEvent(p.fd, p.revents);
            }
            m_originator.TimerStep();
            vecFds.clear();
            vecFds.push_back(pollfd{m_iWakeFd, POLLIN, 0});
            m_detection.CollectPoll(vecFds);
            m_originator.CollectPoll(vecFds);
        }
        if (bFirst) {
            bFirst = false;
            std::lock_guard start(m_mtxStart);
            m_iStartState = 1;
            m_cvStart.notify_all();
        }
        // Waits for a socket, for an export's wake-up or for the next tick.
        ::poll(vecFds.data(), vecFds.size(), static_cast<int>(kTickPeriodUs / 1000));
        if (vecFds[0].revents & POLLIN) {
            std::uint64_t qw;
            [[maybe_unused]] ssize_t n = ::read(m_iWakeFd, &qw, sizeof qw);
        }
    }
    {
        std::lock_guard lock(m_mtxStack);
        m_originator.Stop();
        m_detection.Close();
    }
    std::fputs("ThreadScanner is Stopped...\n", stdout);
    std::fflush(stdout);
}

void CNethraDriver::OnReply(std::uint16_t wSlot, std::uint16_t wSequence, const std::uint8_t* pbyData,
                            std::uint16_t wLength, std::uint32_t dwResult, std::uint32_t dwStatus)
{
    if (wSlot >= kSlotCount)
        return;
    std::lock_guard lock(m_mtxReply);
    ST_MAILBOX& m = m_aMailbox[wSlot];
    // Only the request the slot's caller waits for is delivered.
    if (!m.bAwaiting || m.bDone || m.wSequence != wSequence)
        return;
    if (wLength > m.abyData.size()) {
        m.dwStatus = STAT_BUG;
        m.dwExtStatus = 0;
        m.wLength = 0;
    } else {
        m.dwStatus = dwResult;
        m.dwExtStatus = dwStatus;
        m.wLength = wLength;
        if (wLength && pbyData)
            std::copy(pbyData, pbyData + wLength, m.abyData.begin());
    }
    m.bDone = true;
    m_cvReply.notify_all();
}

bool CNethraDriver::Hold(std::uint32_t dwAdrIP, std::uint8_t* pbySlot, std::uint32_t* pdwStatus)
{
    if (!m_bRunning.load()) {
        *pdwStatus = STAT_RESSOURCE;
        return false;
    }
    if (!pbySlot || dwAdrIP == 0) {
        *pdwStatus = STAT_PAR;
        return false;
    }
    ST_CONN_PARAM stParam; // the class-3 connection to the Message Router, instance 1
    std::lock_guard lock(m_mtxStack);
    int iSlot = 0;
    for (int i = 1; i < kSlotCount; ++i) {
        if (!m_abySlots[i]) {
            iSlot = i;
            break;
        }
    }
    if (iSlot == 0) {
        *pdwStatus = STAT_RESSOURCE;
        return false;
    }
    if (!m_originator.SetupDevice(static_cast<std::uint16_t>(iSlot), dwAdrIP, stParam)) {
        std::fputs("Fatal error: configure device failed!\n", stdout);
        *pdwStatus = STAT_ERR_FONC;
        return false;
    }
    m_abySlots[iSlot] = 1;
    *pbySlot = static_cast<std::uint8_t>(iSlot);
    *pdwStatus = STAT_OK;
    return true;
}

bool CNethraDriver::Free(std::uint8_t bySlot, std::uint32_t* pdwStatus)
{
    if (!m_bRunning.load()) {
        *pdwStatus = STAT_RESSOURCE;
        return false;
    }
    if (bySlot == 0 || bySlot >= kSlotCount) {
        *pdwStatus = STAT_PAR;
        return false;
    }
    std::lock_guard lock(m_mtxStack);
    if (!m_abySlots[bySlot]) {
        *pdwStatus = STAT_RESSOURCE;
        return false;
    }
    m_abySlots[bySlot] = 0;
    if (!m_originator.ClearDevice(bySlot)) {
        std::fputs("Fatal error: Clear device failed!\n", stdout);
        *pdwStatus = STAT_ERR_FONC;
        return false;
    }
    *pdwStatus = STAT_OK;
    return true;
}

bool CNethraDriver::SendReceive(std::uint8_t bySlot, std::uint32_t dwKind, std::uint16_t wLength,
                                const std::uint8_t* pbyRequest, std::uint16_t* pwReplyLength, std::uint8_t* pbyReply,
                                std::uint32_t* pdwStatus, std::uint32_t* pdwExtStatus)
{
    if (!m_bRunning.load()) {
        *pdwStatus = STAT_RESSOURCE;
        return false;
    }
    *pdwExtStatus = 0;
    if (wLength == 0 || wLength > COriginator::kMaxReply || dwKind > 1 || bySlot == 0 || bySlot >= kSlotCount ||
        !pbyRequest || !pbyReply || !pwReplyLength) {
        *pdwStatus = STAT_PAR;
        return false;
    }
    std::uint16_t wSequence;
    {
        std::lock_guard lock(m_mtxStack);
        if (!m_abySlots[bySlot]) {
            *pdwStatus = STAT_RESSOURCE;
            return false;
        }
        {
            std::lock_guard reply(m_mtxReply);
            ST_MAILBOX& m = m_aMailbox[bySlot];
            if (m.bAwaiting) {
                *pdwStatus = STAT_LOCK_DATA; // one request at a time per slot
                return false;
            }
            wSequence = ++m_wSequence;
            m.bAwaiting = true;
            m.bDone = false;
            m.wSequence = wSequence;
        }
        std::uint32_t dwStatus = STAT_OK;
        if (!m_originator.SendRequest(bySlot, dwKind, wSequence, pbyRequest, wLength, &dwStatus)) {
            std::lock_guard reply(m_mtxReply);
            m_aMailbox[bySlot].bAwaiting = false;
            *pdwStatus = dwStatus;
            return false;
        }
    }
    Wake();
    std::unique_lock reply(m_mtxReply);
    ST_MAILBOX& m = m_aMailbox[bySlot];
    const bool bDone = m_cvReply.wait_for(reply, std::chrono::milliseconds(m_dwTimeoutMs), [&m] { return m.bDone; });
    m.bAwaiting = false;
    if (!bDone) {
        std::fputs("DynDevice_SendReceive, WaitForSingleObject, WAIT_TIMEOUT\n", stdout);
        *pdwStatus = STAT_TIMEOUT;
        return false;
    }
    *pdwStatus = m.dwStatus;
    *pdwExtStatus = m.dwExtStatus;
    if (m.dwStatus != STAT_OK)
        return false;
    *pwReplyLength = m.wLength;
    std::copy(m.abyData.begin(), m.abyData.begin() + m.wLength, pbyReply);
    return true;
}

bool CNethraDriver::StartDetection()
{
    if (!m_bRunning.load())
        return false;
    m_stations.Clear();
    bool bOk;
    {
        std::lock_guard lock(m_mtxStack);
        bOk = m_detection.Broadcast();
    }
    Wake();
    if (!bOk)
        std::fputs("EPIC_ListIdentity Failed !\n", stdout);
    return bOk;
}

} // namespace nethra
