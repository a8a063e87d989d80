// The stack's message queue: every received message passes through it, oldest first.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace eip {

struct StackMessage;
class CMessagePool;

inline constexpr std::size_t MESSAGE_QUEUE_SIZE = 256;

class CMessageQueue {
public:
    void Init(CMessagePool* pPool);
    void Exit();
    // Stores the error in the message (a nonzero error also clears its data and envelope) and
    // appends it; a full queue returns the message to the pool. False when it was lost.
    bool Post(StackMessage* pMsg, std::uint32_t dwError);
    StackMessage* Pop();
    std::size_t Count() const { return m_nCount; }
    std::uint32_t Lost() const { return m_dwLost; }

private:
    CMessagePool* m_pPool = nullptr;
    std::array<StackMessage*, MESSAGE_QUEUE_SIZE> m_ring{};
    std::size_t m_nHead = 0;
    std::size_t m_nCount = 0;
    std::uint32_t m_dwLost = 0;
};

} // namespace eip
