/*
 * Holds received messages in a fixed ring of pointers, indexed by a head position and a count.
 * Post appends at (head + count) modulo the ring size, and Pop takes from the head. When the ring
 * is full, the message goes back to the pool and is counted as lost. Init must run before Post.
 */
#include "router/MessageQueue.h"

#include "port/StackMessage.h"

namespace eip {

void CMessageQueue::Init(CMessagePool* pPool)
{
    m_pPool = pPool;
    m_nHead = 0;
    m_nCount = 0;
    m_dwLost = 0;
}

void CMessageQueue::Exit()
{
    // Every message still queued is returned to the pool before the pool is detached.
    while (StackMessage* p = Pop()) {
        if (m_pPool != nullptr) {
            m_pPool->Free(p);
        }
    }
    m_pPool = nullptr;
}

bool CMessageQueue::Post(StackMessage* pMsg, std::uint32_t dwError)
{
    if (pMsg == nullptr) {
        return false;
    }
    pMsg->dwError = dwError;
    if (dwError != 0) {
        pMsg->nLength = 0;
        pMsg->byEnvelope = 0;
    }
    if (m_nCount == m_ring.size()) {
        ++m_dwLost;
        if (m_pPool != nullptr) {
            m_pPool->Free(pMsg);
        }
        return false;
    }
    // With head 250 and count 10 in a 256-slot ring, the message lands in slot 4.
    m_ring[(m_nHead + m_nCount) % m_ring.size()] = pMsg;
    ++m_nCount;
    return true;
}

StackMessage* CMessageQueue::Pop()
{
    if (m_nCount == 0) {
        return nullptr;
    }
    StackMessage* p = m_ring[m_nHead];
    m_ring[m_nHead] = nullptr;
    m_nHead = (m_nHead + 1) % m_ring.size();
    --m_nCount;
    return p;
}

} // namespace eip
