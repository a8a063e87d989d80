// The driver's global state: the stack's scanner thread, the device slots and the per-slot reply
// mailboxes, the originator transactions and the station list.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "Detection.h"
#include "Originator.h"

namespace eip {
class CStackScanner;
}

namespace nethra {

constexpr int kSlotCount = 66; // slot 0 is never handed out
constexpr std::uint32_t kTickPeriodUs = 7000;
constexpr std::uint32_t kStackExplicitTimeoutMs = 5000;

class CStackTransport;

class CNethraDriver {
public:
    static CNethraDriver& Instance();
    // At unload, after Exit: nothing of the driver may outlive the library.
    static void DestroyInstance();

    // Starts the scanner thread and waits for its first locked pass; the status the export reports.
    bool Init(std::uint32_t dwTimeoutMs, std::uint32_t* pdwStatus);
    void Exit();
    bool IsRunning() const;
    std::uint32_t Timeout() const { return m_dwTimeoutMs; }

    bool Hold(std::uint32_t dwAdrIP, std::uint8_t* pbySlot, std::uint32_t* pdwStatus);
    bool Free(std::uint8_t bySlot, std::uint32_t* pdwStatus);
    bool SendReceive(std::uint8_t bySlot, std::uint32_t dwKind, std::uint16_t wLength, const std::uint8_t* pbyRequest,
                     std::uint16_t* pwReplyLength, std::uint8_t* pbyReply, std::uint32_t* pdwStatus,
                     std::uint32_t* pdwExtStatus);
    bool StartDetection();

    CStationList& Stations() { return m_stations; }

    ~CNethraDriver();

private:
    CNethraDriver();

    struct ST_MAILBOX {
        bool bAwaiting = false;
        bool bDone = false;
        std::uint16_t wSequence = 0;
        std::uint32_t dwStatus = 0;
        std::uint32_t dwExtStatus = 0;
        std::uint16_t wLength = 0;
        std::array<std::uint8_t, COriginator::kMaxReply> abyData{};
    };

    void OnReply(std::uint16_t wSlot, std::uint16_t wSequence, const std::uint8_t* pbyData, std::uint16_t wLength,
                 std::uint32_t dwResult, std::uint32_t dwStatus);
    void ArmTimer();
    void ReleaseWaiters(std::uint32_t dwStatus);

    std::unique_ptr<eip::CStackScanner> m_pScanner;
    std::unique_ptr<CStackTransport> m_pTransport;
    std::uint32_t m_dwTimeoutMs = 5000;
    std::uint32_t m_dwClass3RpiUs = 30000000; // from the store at Init
    std::mutex m_mtxLifecycle; // one Init or Exit at a time

    std::array<std::uint8_t, kSlotCount> m_abySlots{};
    std::uint16_t m_wSequence = 0;
    std::mutex m_mtxReply;
    std::condition_variable m_cvReply;
    std::atomic<bool> m_bRepliesPosted{false}; // a pass delivered replies: wake the callers after it
    std::array<ST_MAILBOX, kSlotCount> m_aMailbox{};

    COriginator m_originator;
    CStationList m_stations;
};

} // namespace nethra
