// Requests that no object of the stack serves, queued for the application (the
// driver), which fetches each one and answers it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace eip {

class CEipStack;
struct StackMessage;

inline constexpr std::size_t APP_REGISTRY_SIZE = 16;
inline constexpr std::size_t APP_QUEUE_SIZE = 16;
inline constexpr std::size_t PENDING_RECORDS = 129;
inline constexpr std::size_t APP_REQUEST_BUFFER = 511;

// Status codes of the queue's operations.
enum EN_APP_STATUS : std::uint32_t {
    APP_OK = 0,
    APP_NOTHING = 4,      // nothing queued / registry full / queue still holds requests
    APP_UNKNOWN = 32,     // unknown handle
    APP_BUG = 52,         // an entry without data; a reply that cannot be built or sent
    APP_RESOURCE = 66,
    APP_NOT_PENDING = 68, // no pending request with that id
};

inline constexpr std::uint16_t APP_FLAG_OVERFLOW = 0x8000;
inline constexpr std::uint16_t APP_FLAG_MORE = 0x0001;

class CAppRequestQueue {
public:
    explicit CAppRequestQueue(CEipStack& stack) : m_stack(stack) {}

    bool Init();
    void Exit();

    std::uint32_t RegisterApplication(std::uint32_t& dwHandle);
    std::uint32_t UnregisterApplication(std::uint32_t dwHandle);
    bool UnconnectedSendQueueReady() const { return m_bUcsReady; }

    // Queuing (the message stays pending until answered). False when the queue or the
    // pending records are full (the overflow flag is then set).
    bool QueueApplicationRequest(std::uint32_t dwHandle, StackMessage* pMsg, std::span<const std::uint8_t> request,
                                 std::uint16_t wConnectionWord);
    bool QueueUnconnectedSend(StackMessage* pMsg, std::span<const std::uint8_t> request);

    // Fetch: copies at most nBufferSize bytes; the length written is the request's.
    std::uint16_t Fetch(std::uint32_t dwHandle, std::uint16_t& wRequestId, std::uint16_t& wFlags,
                        std::uint16_t& wConnectionWord, std::uint8_t* pBuffer, std::size_t nBufferSize,
                        std::uint32_t& dwStatus);
    std::uint16_t FetchUnconnectedSend(std::uint16_t& wRequestId, std::uint16_t& wFlags, std::uint8_t* pBuffer,
                                       std::size_t nBufferSize, std::uint32_t& dwStatus);
    // reply: service, reserved, general status, additional size, additional words, data.
    std::uint32_t Reply(std::uint16_t wRequestId, std::span<const std::uint8_t> reply);

    std::size_t PendingCount() const;
    bool PendingAvailable() const { return PendingCount() < m_pending.size(); }
    std::uint32_t StackHandle() const { return m_dwStackHandle; }

    // The driver's answers to events 512 and 768: success with no data.
    void HandleDriverEvent(std::uint32_t dwEvent);

private:
    struct ST_ENTRY {
        std::vector<std::uint8_t> data; // sized once, APP_REQUEST_BUFFER
        std::uint16_t wLength = 0;
        std::uint16_t wRequestId = 0;
        std::uint16_t wConnectionWord = 0;
        bool bHasData = false;
    };
    struct ST_QUEUE {
        std::array<ST_ENTRY, APP_QUEUE_SIZE> entries;
        std::size_t nHead = 0;
        std::size_t nCount = 0;
        bool bOverflow = false;
        bool Push(std::span<const std::uint8_t> data, std::uint16_t wId, std::uint16_t wConn);
    };
    struct ST_APPLICATION {
        bool bInUse = false;
        std::uint32_t dwHandle = 0;
        ST_QUEUE queue;
    };
    struct ST_PENDING {
        bool bInUse = false;
        std::uint16_t wRequestId = 0;
        StackMessage* pMsg = nullptr;
    };

    ST_PENDING* TakePending(StackMessage* pMsg);
    std::uint16_t FetchFrom(ST_QUEUE& q, std::uint16_t& wRequestId, std::uint16_t& wFlags,
                            std::uint16_t& wConnectionWord, std::uint8_t* pBuffer, std::size_t nBufferSize,
                            std::uint32_t& dwStatus);

    CEipStack& m_stack;
    std::vector<ST_APPLICATION> m_apps;
    ST_QUEUE m_ucsQueue;
    bool m_bUcsReady = false;
    std::vector<ST_PENDING> m_pending;
    std::uint32_t m_dwHandleCounter = 0;
    std::uint16_t m_wRequestIdCounter = 0;
    std::uint32_t m_dwStackHandle = 0;
    std::uint32_t m_dwAppRequests = 0;
    std::uint32_t m_dwUcsRequests = 0;
    std::vector<std::uint8_t> m_driverBuffer;
};

} // namespace eip
