/*
 * CNethraDriver runs a stack scanner thread and lets callers hold device slots, send one request
 * per slot and wait for its reply. A request is registered in the slot's mailbox under a fresh
 * sequence number and sent by the originator under the stack mutex. The caller then waits on a
 * condition variable until OnReply, the originator's reply callback, fills the mailbox, but only
 * if the sequence still matches. Init must come first: Hold, Free and SendReceive report
 * STAT_RESSOURCE while the scanner is not running. Exit stops the thread and the originator and
 * releases any waiting caller.
 */
#include "Driver.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include <nethra/Nethra.h>

#include "DriverSettings.h"
#include "StackTransport.h"
#include "encap/EncapLayer.h"
#include "platform/Sync.h"
#include "port/StackMessage.h"
#include "stack/StackScanner.h"

namespace nethra {

CNethraDriver::CNethraDriver()
    : m_pScanner(std::make_unique<eip::CStackScanner>(NETHRA_STACK_MUTEX)),
      m_pTransport(std::make_unique<CStackTransport>(m_pScanner->Stack()))
{
    // A pass that posted replies wakes its callers here, after it. exchange clears the flag, so a
    // pass without replies notifies nobody.
    m_pScanner->SetAfterPasses([this] {
        if (m_bRepliesPosted.exchange(false))
            m_cvReply.notify_all();
    });
}

namespace {
// Made on first use and destroyed by the unload handler, not by static destruction: the handler
// runs after static destructors may have run.
CNethraDriver* g_pDriver = nullptr;
std::mutex g_mtxInstance;
} // namespace

CNethraDriver::~CNethraDriver() = default;

CNethraDriver& CNethraDriver::Instance()
{
    std::lock_guard lock(g_mtxInstance);
    // The instance is made on the first call under the mutex, and later calls return the same
    // object until DestroyInstance.
    if (!g_pDriver)
        g_pDriver = new CNethraDriver;
    return *g_pDriver;
}

void CNethraDriver::DestroyInstance()
{
    std::lock_guard lock(g_mtxInstance);
    // Deleting a null pointer does nothing, so a second DestroyInstance is harmless.
    delete g_pDriver;
    g_pDriver = nullptr;
}

bool CNethraDriver::IsRunning() const
{
    return m_pScanner->IsRunning();
}

void CNethraDriver::ArmTimer()
{
    // The transactions' time-outs are checked on the stack's soft timer, inside a pass.
    m_pScanner->Stack().SetSoftTimer(0, 1, [this] {
        // The callback arms the timer again after each step, which keeps the time-out checks
        // repeating for as long as the stack runs its passes.
        m_originator.TimerStep();
        ArmTimer();
    });
}

bool CNethraDriver::Init(std::uint32_t dwTimeoutMs, std::uint32_t* pdwStatus)
{
    std::lock_guard lifecycle(m_mtxLifecycle);
    // A second Init while running succeeds and keeps the earlier timeout, slots and stations.
    if (m_pScanner->IsRunning()) {
        *pdwStatus = STAT_OK;
        return true;
    }
    // Every slot is free again, so Hold starts handing out from slot 1.
    m_abySlots.fill(0);
    m_stations.Clear();
    m_dwTimeoutMs = dwTimeoutMs;
    const ST_DRIVER_TIMING stTiming = ReadDriverTiming();
    m_dwClass3RpiUs = stTiming.dwClass3RpiUs;
    eip::CEipStack& stack = m_pScanner->Stack();
    // The connection serial numbers differ between runs of the stack.
    const auto wSeed = static_cast<std::uint16_t>(std::time(nullptr) ^ (std::clock() << 4));
    m_originator.Start(m_pTransport.get(), kStackExplicitTimeoutMs, wSeed,
                       [this](std::uint16_t s, std::uint16_t q, const std::uint8_t* d, std::uint16_t l,
                              std::uint32_t r, std::uint32_t st) { OnReply(s, q, d, l, r, st); });
    m_originator.SetForwardOpenTimeout(stTiming.dwForwardOpenTimeoutMs);
    stack.SetOriginatorHandler([this](eip::StackMessage* pMsg) {
        // Messages for links beyond the originator's device range are ignored. A link that closed
        // with error 0 is passed on as a socket error, so its transaction fails instead of looking
        // successful.
        if (pMsg->link < COriginator::kDeviceCount) {
            const std::uint32_t dwError = pMsg->byKind == eip::MSG_KIND_LINK_CLOSED && pMsg->dwError == 0
                                              ? IOriginatorTransport::kErrSocket
                                              : pMsg->dwError;
            m_originator.OnMessage(static_cast<std::uint16_t>(pMsg->link), pMsg->byEnvelope, dwError,
                                   pMsg->abySenderContext, pMsg->Data(), pMsg->nLength);
        }
        return false;
    });
    stack.Encap().SetStationSink([this](const eip::ST_LIST_IDENTITY_ITEM& item) {
        ST_NETWORK_STATION st;
        // Only identities that StationFromIdentity accepts enter the station list.
        if (StationFromIdentity(item, st))
            m_stations.Add(st);
    });
    const std::uint32_t dwStatus = m_pScanner->Start(dwTimeoutMs);
    if (dwStatus != STAT_OK) {
        // A start that failed or timed out leaves nothing running.
        m_pScanner->Stop();
        m_originator.Stop();
        *pdwStatus = dwStatus;
        return false;
    }
    {
        // The scanner thread already runs passes that use the stack, so the timer is armed under
        // the stack mutex.
        CNamedMutexLock lock(*m_pScanner->StackMutex());
        ArmTimer();
    }
    *pdwStatus = STAT_OK;
    return true;
}

void CNethraDriver::Exit()
{
    std::lock_guard lifecycle(m_mtxLifecycle);
    if (!m_pScanner->IsRunning())
        return;
    // The scanner thread is joined before anything it uses goes away.
    m_pScanner->Stop();
    {
        // An export still inside the stack finishes first.
        CNamedMutexLock lock(*m_pScanner->StackMutex());
        m_originator.Stop();
    }
    m_stations.Clear();
    // Callers blocked in SendReceive return STAT_RESSOURCE at once instead of waiting out their
    // timeout.
    ReleaseWaiters(STAT_RESSOURCE);
}

void CNethraDriver::ReleaseWaiters(std::uint32_t dwStatus)
{
    std::lock_guard lock(m_mtxReply);
    for (auto& m : m_aMailbox) {
        // Only a caller still waiting without an answer is finished. A length of 0 means
        // SendReceive returns no data.
        if (m.bAwaiting && !m.bDone) {
            m.bDone = true;
            m.dwStatus = dwStatus;
            m.dwExtStatus = 0;
            m.wLength = 0;
        }
    }
    m_cvReply.notify_all();
}

void CNethraDriver::OnReply(std::uint16_t wSlot, std::uint16_t wSequence, const std::uint8_t* pbyData,
                            std::uint16_t wLength, std::uint32_t dwResult, std::uint32_t dwStatus)
{
    if (wSlot >= kSlotCount)
        return;
    std::unique_lock lock(m_mtxReply);
    ST_MAILBOX& m = m_aMailbox[wSlot];
    // Only the request the slot's caller waits for is delivered.
    if (!m.bAwaiting || m.bDone || m.wSequence != wSequence)
        return;
    // A reply longer than abyData (kMaxReply bytes) is reported as STAT_BUG with no data, rather
    // than being copied past the buffer.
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
    // The mailbox lock is released before notifying, so the woken caller can take m_mtxReply
    // straight away.
    lock.unlock();
    // Inside a pass the caller is woken once the scanner has let go of the stack mutex: woken
    // now, its next call would find the mutex still held and sleep once more.
    if (m_pScanner->OnScannerThread())
        m_bRepliesPosted = true;
    else
        m_cvReply.notify_all();
}

bool CNethraDriver::Hold(std::uint32_t dwAdrIP, std::uint8_t* pbySlot, std::uint32_t* pdwStatus)
{
    if (!IsRunning()) {
        *pdwStatus = STAT_RESSOURCE;
        return false;
    }
    if (!pbySlot || dwAdrIP == 0) {
        *pdwStatus = STAT_PAR;
        return false;
    }
    ST_CONN_PARAM stParam; // the class-3 connection to the Message Router, instance 1
    stParam.dwOtRpi = stParam.dwToRpi = m_dwClass3RpiUs;
    CNamedMutexLock lock(*m_pScanner->StackMutex());
    int iSlot = 0;
    // The first free slot from 1 upward wins. With slots 1 and 2 held, slot 3 is chosen. Once all
    // 65 usable slots are held, the call reports STAT_RESSOURCE.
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
    // The slot is marked as held only after SetupDevice has succeeded.
    m_abySlots[iSlot] = 1;
    *pbySlot = static_cast<std::uint8_t>(iSlot);
    *pdwStatus = STAT_OK;
    return true;
}

bool CNethraDriver::Free(std::uint8_t bySlot, std::uint32_t* pdwStatus)
{
    if (!IsRunning()) {
        *pdwStatus = STAT_RESSOURCE;
        return false;
    }
    if (bySlot == 0 || bySlot >= kSlotCount) {
        *pdwStatus = STAT_PAR;
        return false;
    }
    CNamedMutexLock lock(*m_pScanner->StackMutex());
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
    if (!IsRunning()) {
        *pdwStatus = STAT_RESSOURCE;
        return false;
    }
    *pdwExtStatus = 0;
    // Accepted inputs are a request length from 1 to kMaxReply, a kind of 0 or 1, and a slot from
    // 1 to kSlotCount - 1.
    if (wLength == 0 || wLength > COriginator::kMaxReply || dwKind > 1 || bySlot == 0 || bySlot >= kSlotCount ||
        !pbyRequest || !pbyReply || !pwReplyLength) {
        *pdwStatus = STAT_PAR;
        return false;
    }
    std::uint16_t wSequence;
    {
        CNamedMutexLock lock(*m_pScanner->StackMutex());
        if (!m_abySlots[bySlot]) {
            *pdwStatus = STAT_RESSOURCE;
            return false;
        }
        {
            // The lock order is the stack mutex first, then m_mtxReply, the same order OnReply
            // uses inside a pass.
            std::lock_guard reply(m_mtxReply);
            ST_MAILBOX& m = m_aMailbox[bySlot];
            if (m.bAwaiting) {
                *pdwStatus = STAT_LOCK_DATA; // one request at a time per slot
                return false;
            }
            // A single counter serves all slots and wraps from 65535 to 0. A reply to a cancelled
            // earlier request therefore cannot match the new one unless the counter has wrapped.
            wSequence = ++m_wSequence;
            // The mailbox is armed before sending, so OnReply finds it ready whichever thread
            // delivers the reply.
            m.bAwaiting = true;
            m.bDone = false;
            m.wSequence = wSequence;
        }
        std::uint32_t dwStatus = STAT_OK;
        if (!m_originator.SendRequest(bySlot, dwKind, wSequence, pbyRequest, wLength, &dwStatus)) {
            std::lock_guard reply(m_mtxReply);
            // If the send fails, the mailbox is disarmed so the slot can take a new request.
            m_aMailbox[bySlot].bAwaiting = false;
            *pdwStatus = dwStatus;
            return false;
        }
    }
    std::unique_lock reply(m_mtxReply);
    ST_MAILBOX& m = m_aMailbox[bySlot];
    // The predicate covers a reply posted before the wait began and also spurious wakeups. The
    // wait lasts at most the timeout given to Init.
    const bool bDone = m_cvReply.wait_for(reply, std::chrono::milliseconds(m_dwTimeoutMs), [&m] { return m.bDone; });
    // The flag is cleared on both outcomes. A reply arriving later finds bAwaiting false and is
    // dropped.
    m.bAwaiting = false;
    if (!bDone) {
        // m_mtxReply is released before the stack mutex is taken, which keeps the lock order.
        reply.unlock();
        {
            CNamedMutexLock lock(*m_pScanner->StackMutex());
            m_originator.Cancel(bySlot, wSequence);
        }
        std::fputs("DynDevice_SendReceive, WaitForSingleObject, WAIT_TIMEOUT\n", stdout);
        *pdwStatus = STAT_TIMEOUT;
        return false;
    }
    *pdwStatus = m.dwStatus;
    *pdwExtStatus = m.dwExtStatus;
    // On an error status, no data is copied and *pwReplyLength is left untouched.
    if (m.dwStatus != STAT_OK)
        return false;
    *pwReplyLength = m.wLength;
    // pbyReply must have room for the reply length, which is at most kMaxReply bytes.
    std::copy(m.abyData.begin(), m.abyData.begin() + m.wLength, pbyReply);
    return true;
}

bool CNethraDriver::StartDetection()
{
    if (!IsRunning())
        return false;
    // The list is emptied before the broadcast. The answers then arrive through the station sink
    // set in Init.
    m_stations.Clear();
    bool bOk;
    {
        CNamedMutexLock lock(*m_pScanner->StackMutex());
        bOk = m_pScanner->Stack().Encap().BroadcastListIdentity();
    }
    if (!bOk)
        std::fputs("EPIC_ListIdentity Failed !\n", stdout);
    return bOk;
}

} // namespace nethra
