/*
 * Hands out StackMessage buffers from one vector made by Init. A free list of pointers into that
 * vector serves Alloc and Free last in, first out. Exit releases everything, so no message may
 * still be in use after it.
 */
#include "port/StackMessage.h"

#include <algorithm>

namespace eip {

bool CMessagePool::Init(std::size_t nCount)
{
    try {
        m_messages.assign(nCount, StackMessage{});
        m_free.clear();
        m_free.reserve(nCount);
        // The pointers are pushed in reverse, so the first Alloc returns the first message in the
        // vector.
        for (auto it = m_messages.rbegin(); it != m_messages.rend(); ++it) {
            m_free.push_back(&*it);
        }
    } catch (...) {
        // On an allocation failure both vectors are released, leaving an empty pool.
        Exit();
        return false;
    }
    return true;
}

void CMessagePool::Exit()
{
    m_free.clear();
    m_free.shrink_to_fit();
    m_messages.clear();
    m_messages.shrink_to_fit();
}

StackMessage* CMessagePool::Alloc()
{
    if (m_free.empty()) {
        return nullptr;
    }
    StackMessage* p = m_free.back();
    m_free.pop_back();
    // The data area is not cleared: every user writes before it reads.
    p->wRoute = 0;
    p->byKind = 0;
    p->byEnvelope = 0;
    p->dwError = 0;
    p->wTransport = 0;
    p->link = 0;
    p->dwSession = 0;
    std::fill(std::begin(p->abySenderContext), std::end(p->abySenderContext), 0);
    p->dwPeerAddr = 0;
    p->wPeerPort = 0;
    p->socket = INVALID_SOCKET;
    p->wPort = 0;
    p->nOffset = 0;
    p->nLength = 0;
    p->nHeld = 0;
    p->nDrain = 0;
    p->bInUse = true;
    return p;
}

void CMessagePool::Free(StackMessage* pMsg)
{
    if (pMsg == nullptr || m_messages.empty()) {
        return;
    }
    // A pointer outside the vector, or a message already free, is ignored, so a double Free cannot
    // put one message on the list twice.
    if (pMsg < m_messages.data() || pMsg >= m_messages.data() + m_messages.size() || !pMsg->bInUse) {
        return;
    }
    pMsg->bInUse = false;
    m_free.push_back(pMsg);
}

} // namespace eip
