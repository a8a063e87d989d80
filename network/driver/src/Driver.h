// The driver's global state: the scanner thread that runs the stack, the device slots and the
// per-slot reply mailboxes.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Detection.h"
#include "Originator.h"

namespace nethra {

constexpr int kSlotCount = 66; // slot 0 is never handed out
constexpr std::uint32_t kTickPeriodUs = 7000;
constexpr std::uint32_t kStackExplicitTimeoutMs = 5000;

class CNethraDriver {
public:
    static CNethraDriver& Instance();

    // Starts the scanner thread and waits for its first locked pass; status as the export reports it.
    bool Init(std::uint32_t dwTimeoutMs, std::uint32_t* pdwStatus);
    void Exit();
    bool IsRunning() const { return m_bRunning.load(); }
    std::uint32_t Timeout() const { return m_dwTimeoutMs; }

    bool Hold(std::uint32_t dwAdrIP, std::uint8_t* pbySlot, std::uint32_t* pdwStatus);
    bool Free(std::uint8_t bySlot, std::uint32_t* pdwStatus);
    bool SendReceive(std::uint8_t bySlot, std::uint32_t dwKind, std::uint16_t wLength, const std::uint8_t* pbyRequest,
                     std::uint16_t* pwReplyLength, std::uint8_t* pbyReply, std::uint32_t* pdwStatus,
                     std::uint32_t* pdwExtStatus);
    bool StartDetection();

    CStationList& Stations() { return m_stations; }
    // Port of the devices' encapsulation service (44818; the test responder may use another).
    void SetDevicePort(std::uint16_t wPort) { m_wDevicePort = wPort; }

private:
    struct ST_MAILBOX {
        bool bAwaiting = false;
        bool bDone = false;
        std::uint16_t wSequence = 0;
        std::uint32_t dwStatus = 0;
        std::uint32_t dwExtStatus = 0;
        std::uint16_t wLength = 0;
        std::array<std::uint8_t, COriginator::kMaxReply> abyData{};
    };

    void ThreadScanner();
    void OnReply(std::uint16_t wSlot, std::uint16_t wSequence, const std::uint8_t* pbyData, std::uint16_t wLength,
                 std::uint32_t dwResult, std::uint32_t dwStatus);
    void Wake();

    std::atomic<bool> m_bRunning{false};
    std::atomic<bool> m_bStop{false};
    std::uint32_t m_dwTimeoutMs = 5000;
    std::thread m_thread;
    std::mutex m_mtxLifecycle;            // one Init or Exit at a time
    std::mutex m_mtxStack;                // "RovevEvaz"
    std::mutex m_mtxStart;
    std::condition_variable m_cvStart;
    int m_iStartState = 0;                // 0 pending, 1 started, -1 failed
    int m_iWakeFd = -1;

    std::array<std::uint8_t, kSlotCount> m_abySlots{};
    std::uint16_t m_wSequence = 0;
    std::mutex m_mtxReply;
    std::condition_variable m_cvReply;
    std::array<ST_MAILBOX, kSlotCount> m_aMailbox{};

    COriginator m_originator;
    CStationList m_stations;
    CDetection m_detection{m_stations};
    std::uint16_t m_wDevicePort = 44818;
};

} // namespace nethra
