/*
 * Keeps one ring queue of requests per registered application, one more for unconnected sends, and
 * a fixed table of pending records that ties each request id to its StackMessage until Reply
 * answers it. QueueApplicationRequest and QueueUnconnectedSend take a pending record and push a
 * copy of the request. Fetch and FetchUnconnectedSend pop the oldest entry into the caller's
 * buffer. Reply looks the id up, passes the trimmed reply to the router's SendPendingReply and
 * frees the message to the stack's pool. Init sizes every table and registers the stack itself as
 * an application, and HandleDriverEvent runs one whole fetch-and-reply cycle.
 */
#include "app/AppRequestQueue.h"

#include "router/MessageRouter.h"
#include "stack/EipStack.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace eip {

// Writes to the slot nCount past the head, wrapping: with nHead 14 and nCount 3 in 16 entries it
// lands in slot 1. A full queue sets bOverflow and stores nothing. Data longer than the entry's
// buffer is cut to it, and wLength keeps the stored size.
bool CAppRequestQueue::ST_QUEUE::Push(std::span<const std::uint8_t> data, std::uint16_t wId, std::uint16_t wConn)
{
    if (nCount == entries.size()) {
        bOverflow = true;
        return false;
    }
    ST_ENTRY& e = entries[(nHead + nCount) % entries.size()];
    const std::size_t n = std::min(data.size(), e.data.size());
    std::copy_n(data.begin(), n, e.data.begin());
    e.wLength = static_cast<std::uint16_t>(n);
    e.wRequestId = wId;
    e.wConnectionWord = wConn;
    e.bHasData = !data.empty();
    ++nCount;
    return true;
}

// Any exception while sizing the tables returns false before the ready flag and counters are set.
bool CAppRequestQueue::Init()
{
    try {
        m_apps.assign(APP_REGISTRY_SIZE, ST_APPLICATION{});
        for (auto& a : m_apps) {
            for (auto& e : a.queue.entries) {
                e.data.assign(MESSAGE_DATA_SIZE, 0);
            }
        }
        m_ucsQueue = ST_QUEUE{};
        for (auto& e : m_ucsQueue.entries) {
            e.data.assign(MESSAGE_DATA_SIZE, 0);
        }
        m_pending.assign(PENDING_RECORDS, ST_PENDING{});
        m_driverBuffer.assign(APP_REQUEST_BUFFER, 0);
    } catch (...) {
        return false;
    }
    m_bUcsReady = true;
    m_dwHandleCounter = 0;
    m_dwAppRequests = 0;
    m_dwUcsRequests = 0;
    // The registry was just refilled with free slots and the counter reset, so the stack takes the
    // first slot with handle 1.
    return RegisterApplication(m_dwStackHandle) == APP_OK;
}

void CAppRequestQueue::Exit()
{
    // Messages still awaiting a reply go back to the pool here, because clearing the records loses
    // their pointers.
    for (auto& p : m_pending) {
        if (p.bInUse) {
            m_stack.Pool().Free(p.pMsg);
        }
    }
    m_pending.clear();
    m_apps.clear();
    m_ucsQueue = ST_QUEUE{};
    m_bUcsReady = false;
    m_dwStackHandle = 0;
}

// Takes the first free slot and a handle from a counter that rises with each registration, so a
// reused slot gets a new handle. A full registry returns APP_NOTHING and leaves dwHandle
// untouched.
std::uint32_t CAppRequestQueue::RegisterApplication(std::uint32_t& dwHandle)
{
    auto it = std::find_if(m_apps.begin(), m_apps.end(), [](const ST_APPLICATION& a) { return !a.bInUse; });
    if (it == m_apps.end()) {
        return APP_NOTHING;
    }
    it->bInUse = true;
    it->dwHandle = ++m_dwHandleCounter;
    it->queue.nHead = 0;
    it->queue.nCount = 0;
    it->queue.bOverflow = false;
    dwHandle = it->dwHandle;
    return APP_OK;
}

// Refuses with APP_NOTHING while requests are still queued, because re-registering the slot would
// reset its queue and drop them. A handle that is unknown or already freed gives APP_UNKNOWN.
std::uint32_t CAppRequestQueue::UnregisterApplication(std::uint32_t dwHandle)
{
    for (auto& a : m_apps) {
        if (a.bInUse && a.dwHandle == dwHandle) {
            if (a.queue.nCount != 0) {
                return APP_NOTHING;
            }
            a.bInUse = false;
            return APP_OK;
        }
    }
    return APP_UNKNOWN;
}

std::size_t CAppRequestQueue::PendingCount() const
{
    return static_cast<std::size_t>(
        std::count_if(m_pending.begin(), m_pending.end(), [](const ST_PENDING& p) { return p.bInUse; }));
}

// Claims the first free record and the next request id. The counter goes from 65535 to 0 and is
// then set to 1, so an id of 0 is never handed out. Returns null when every record is in use.
CAppRequestQueue::ST_PENDING* CAppRequestQueue::TakePending(StackMessage* pMsg)
{
    for (auto& p : m_pending) {
        if (!p.bInUse) {
            p.bInUse = true;
            p.pMsg = pMsg;
            if (++m_wRequestIdCounter == 0) {
                m_wRequestIdCounter = 1;
            }
            p.wRequestId = m_wRequestIdCounter;
            return &p;
        }
    }
    return nullptr;
}

bool CAppRequestQueue::QueueApplicationRequest(std::uint32_t dwHandle, StackMessage* pMsg,
                                               std::span<const std::uint8_t> request, std::uint16_t wConnectionWord)
{
    for (auto& a : m_apps) {
        if (!a.bInUse || a.dwHandle != dwHandle) {
            continue;
        }
        // Room is checked before a record is taken, so a request that cannot be queued never holds
        // a pending record, and the Push below cannot fail.
        if (a.queue.nCount == a.queue.entries.size()) {
            a.queue.bOverflow = true;
            return false;
        }
        ST_PENDING* p = TakePending(pMsg);
        if (p == nullptr) {
            return false;
        }
        a.queue.Push(request, p->wRequestId, wConnectionWord);
        return true;
    }
    return false;
}

bool CAppRequestQueue::QueueUnconnectedSend(StackMessage* pMsg, std::span<const std::uint8_t> request)
{
    if (m_ucsQueue.nCount == m_ucsQueue.entries.size()) {
        m_ucsQueue.bOverflow = true;
        return false;
    }
    ST_PENDING* p = TakePending(pMsg);
    if (p == nullptr) {
        return false;
    }
    m_ucsQueue.Push(request, p->wRequestId, 0);
    return true;
}

// Pops the oldest entry. The overflow flag is reported once and cleared on every call, even on an
// empty queue. Returns the bytes copied: a 300-byte entry fetched into a 100-byte buffer yields
// 100, and the rest is lost because the entry is already removed.
std::uint16_t CAppRequestQueue::FetchFrom(ST_QUEUE& q, std::uint16_t& wRequestId, std::uint16_t& wFlags,
                                          std::uint16_t& wConnectionWord, std::uint8_t* pBuffer, std::size_t nBufferSize,
                                          std::uint32_t& dwStatus)
{
    wFlags = q.bOverflow ? APP_FLAG_OVERFLOW : 0;
    q.bOverflow = false;
    if (q.nCount == 0) {
        dwStatus = APP_NOTHING;
        return 0;
    }
    ST_ENTRY& e = q.entries[q.nHead];
    q.nHead = (q.nHead + 1) % q.entries.size();
    --q.nCount;
    // The entry is consumed before this check, so an entry without data is discarded, not returned
    // again.
    if (!e.bHasData) {
        dwStatus = APP_BUG;
        return 0;
    }
    // Never more than the caller's buffer holds.
    const std::size_t n = pBuffer == nullptr ? 0 : std::min<std::size_t>(e.wLength, nBufferSize);
    if (n != 0) {
        std::memcpy(pBuffer, e.data.data(), n);
    }
    wRequestId = e.wRequestId;
    wConnectionWord = e.wConnectionWord;
    if (q.nCount != 0) {
        wFlags |= APP_FLAG_MORE;
    }
    dwStatus = APP_OK;
    return static_cast<std::uint16_t>(n);
}

std::uint16_t CAppRequestQueue::Fetch(std::uint32_t dwHandle, std::uint16_t& wRequestId, std::uint16_t& wFlags,
                                      std::uint16_t& wConnectionWord, std::uint8_t* pBuffer, std::size_t nBufferSize,
                                      std::uint32_t& dwStatus)
{
    for (auto& a : m_apps) {
        if (a.bInUse && a.dwHandle == dwHandle) {
            return FetchFrom(a.queue, wRequestId, wFlags, wConnectionWord, pBuffer, nBufferSize, dwStatus);
        }
    }
    dwStatus = APP_UNKNOWN;
    return 0;
}

std::uint16_t CAppRequestQueue::FetchUnconnectedSend(std::uint16_t& wRequestId, std::uint16_t& wFlags,
                                                     std::uint8_t* pBuffer, std::size_t nBufferSize,
                                                     std::uint32_t& dwStatus)
{
    std::uint16_t wConnection = 0;
    return FetchFrom(m_ucsQueue, wRequestId, wFlags, wConnection, pBuffer, nBufferSize, dwStatus);
}

// The record is cleared before sending, so an id can be answered only once, and the message is
// freed whatever the outcome.
std::uint32_t CAppRequestQueue::Reply(std::uint16_t wRequestId, std::span<const std::uint8_t> reply)
{
    auto it = std::find_if(m_pending.begin(), m_pending.end(),
                           [wRequestId](const ST_PENDING& p) { return p.bInUse && p.wRequestId == wRequestId; });
    if (it == m_pending.end()) {
        return APP_NOT_PENDING;
    }
    StackMessage* pMsg = it->pMsg;
    *it = ST_PENDING{};
    std::uint32_t dwStatus = APP_OK;
    // service, reserved, general status, additional size in words, the words, then data.
    const std::size_t nAdditional = reply.size() >= 4 ? 2u * reply[3] : 0;
    // Example: reply S 00 08 01 AA BB CC carries one additional word, so nAdditional is 2 and the
    // header part is 6 bytes. Because the status is nonzero, only those 6 bytes are sent and CC is
    // dropped. With status 0 all 7 bytes go out.
    if (reply.size() < 4 || 4 + nAdditional > reply.size()) {
        dwStatus = APP_BUG;
    } else {
        const std::size_t nUsed = reply[2] == 0 ? reply.size() : 4 + nAdditional;
        if (!m_stack.Router().SendPendingReply(pMsg, reply.first(nUsed))) {
            dwStatus = APP_BUG;
        }
    }
    m_stack.Pool().Free(pMsg);
    return dwStatus;
}

// The counter rises before the fetch, so failed fetches are numbered too. Every event other than
// the unconnected-send one reads the stack's own application queue.
void CAppRequestQueue::HandleDriverEvent(std::uint32_t dwEvent)
{
    const bool bUcs = dwEvent == DRIVER_EVENT_UNCONNECTED_SEND;
    std::uint32_t& dwCounter = bUcs ? m_dwUcsRequests : m_dwAppRequests;
    ++dwCounter;
    std::uint16_t wId = 0;
    std::uint16_t wFlags = 0;
    std::uint16_t wConnection = 0;
    std::uint32_t dwStatus = 0;
    const std::uint16_t wLength =
        bUcs ? FetchUnconnectedSend(wId, wFlags, m_driverBuffer.data(), m_driverBuffer.size(), dwStatus)
             : Fetch(m_dwStackHandle, wId, wFlags, wConnection, m_driverBuffer.data(), m_driverBuffer.size(), dwStatus);
    if (dwStatus != APP_OK || wLength == 0) {
        std::printf(bUcs ? "Failed receiving Unconnected Send Message\n" : "Failed receiving New EM Request %d\n",
                    static_cast<int>(dwCounter));
        return;
    }
    std::printf(bUcs ? "EVENT: Received New Unconnected Send Message %d, Status %d\n"
                     : "EVENT: Received New EM Request %d, Status %d\n",
                static_cast<int>(dwCounter), static_cast<int>(dwStatus));
    // Success and no data, for the request's own service.
    m_driverBuffer[0] |= 0x80;
    // The fetched request's service byte stays in place with bit 7 set, and the next three bytes
    // zero the status and additional size. Reply sees status 0 and sends exactly these 4 bytes. An
    // empty fetch was already refused above, so these bytes are written over a real request.
    m_driverBuffer[1] = 0;
    m_driverBuffer[2] = 0;
    m_driverBuffer[3] = 0;
    const std::uint32_t dwReply = Reply(wId, {m_driverBuffer.data(), 4});
    if (dwReply != APP_OK) {
        std::printf(bUcs ? "Failed replying Unconnected Message\n" : "Failed replying Unsolicited Message\n");
        return;
    }
    std::printf(bUcs ? "EVENT: Replied Unconnected Message, Status %d\n"
                     : "EVENT: Replied Unsolicited Message, Status %d\n",
                static_cast<int>(dwReply));
}

} // namespace eip
