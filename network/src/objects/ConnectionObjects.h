// Connection objects: the I/O connections that peers open to the stack (target) and those the
// stack opens itself from its CCO instances (originator), with their lists, status words,
// statistics and the originator's open queue.
#pragma once

#include "io/IoLayer.h"

#include <array>
#include <cstdint>
#include <deque>
#include <vector>

namespace eip {

class CEipStack;
struct MrRequest;
struct StackMessage;
struct CcoInstance;

inline constexpr std::size_t CONNECTION_OBJECT_COUNT = 256;
inline constexpr std::size_t ORIGINATOR_DEVICE_COUNT = 129;
inline constexpr std::uint16_t OPEN_RETRY_SCANS = 100;
inline constexpr std::uint32_t FORWARD_OPEN_REPLY_WAIT_US = 4960000;
// How long a stop waits for the replies to its Forward_Close requests before closing their links.
inline constexpr std::uint32_t FORWARD_CLOSE_REPLY_WAIT_US = 1000000;

// Status words of a connection's buffers.
enum EN_CONN_WORD : std::uint16_t {
    CONN_WORD_OFF = 0,
    CONN_WORD_WAITING = 33,
    CONN_WORD_RUNNING = 54,
    CONN_WORD_REFUSED = 65,
    CONN_WORD_CLOSING = 77,
};

enum EN_CONN_LIST : std::uint8_t { CONN_LIST_NONE, CONN_LIST_ACTIVE, CONN_LIST_WAITING, CONN_LIST_OPENING, CONN_LIST_OPEN };

// Per device (index 0: the whole stack): open failures, time-outs and losses, refusals, traffic.
struct ST_CONN_STATISTICS {
    std::uint16_t awCounters[3] = {};
    ST_IO_COUNTERS io;
};

struct ST_CONNECTION_OBJECT {
    bool bInUse = false;
    bool bOriginator = false;
    EN_CONN_LIST eList = CONN_LIST_NONE;
    std::uint16_t wFlags = 0;
    std::uint16_t wCcoInstance = 0;
    std::uint16_t wDevice = 0;
    std::uint32_t dwDeviceAddr = 0; // host order
    std::uint8_t byMultiplier = 0;
    std::uint8_t byTransport = 0;
    std::uint32_t dwOtRpi = 0;
    std::uint32_t dwToRpi = 0;
    std::uint16_t wOtParams = 0;
    std::uint16_t wToParams = 0;
    std::uint32_t dwOtConnId = 0;
    std::uint32_t dwToConnId = 0;
    std::uint16_t wSerial = 0;
    std::uint16_t wVendor = 0;
    std::uint32_t dwOriginatorSerial = 0;
    std::uint16_t wChannelState = 0; // 0 closed, 3 open, 6 Forward_Open sent
    std::uint32_t dwOpenCountdownUs = 0;
    std::uint16_t wRetry = 0;
    std::vector<std::uint8_t> otData; // produced by an originator, consumed by a target
    std::vector<std::uint8_t> toData;
    std::uint16_t wOtWord = 0;
    std::uint16_t wToWord = 0;
    std::uint16_t wRunIdle = 0;
    std::uint16_t wNewData = 0;
    int nProduction = -1;
    int nConsumption = -1;
    std::uint32_t dwJoinedGroup = 0;
};

class CConnectionObjects {
public:
    explicit CConnectionObjects(CEipStack& stack) : m_stack(stack) {}

    bool Init();
    void Exit();

    // --- originator (state events 8 and 16)
    bool StartAll();
    void StopAll();
    // True while a link still waits for the reply to the Forward_Close that StopAll sent on it.
    bool ClosesPending() const;
    void OpenQueueJob();
    // True when the message is an answer to, or the link failure of, one of our connections.
    bool OnOriginatorMessage(StackMessage* pMsg);

    // --- target
    // A peer's Forward_Open while the stack runs, its fields read; fills the reply.
    void TargetForwardOpen(MrRequest& req);
    // False when no target connection has that triad.
    bool TargetForwardClose(std::uint16_t wSerial, std::uint16_t wVendor, std::uint32_t dwOriginatorSerial);

    // --- timer jobs and datagrams
    void ConnectionTimerStep(std::uint32_t dwStepUs);
    void SetClock(CIoLayer::Clock clock) { m_io.SetClock(std::move(clock)); }
    void ProductionStep() { m_io.ProductionStep(); }
    std::int64_t NextProductionUs() const { return m_io.NextProductionUs(); }
    void WatchdogStep(const CIoLayer::ReadWaiting& readWaiting);
    EN_IO_DROP Consume(const CpfContext& ctx, std::uint32_t dwSender, std::int64_t llArrivedUs)
    {
        return m_io.Consume(ctx, dwSender, llArrivedUs);
    }
    bool Wanted(std::span<const std::uint8_t> datagram, std::uint32_t dwSender) const
    {
        return m_io.Wanted(datagram, dwSender);
    }

    // --- for the host of the stack (under its mutex) and tests
    ST_CONNECTION_OBJECT* Object(std::size_t n) { return n < m_objects.size() && m_objects[n].bInUse ? &m_objects[n] : nullptr; }
    // The originator object started from a CCO instance; null when none.
    ST_CONNECTION_OBJECT* ObjectOfInstance(std::uint16_t wInstance);
    // Writes produced data of an object (under its data mutex); false when the size does not fit.
    bool WriteOutput(ST_CONNECTION_OBJECT& obj, const std::uint8_t* p, std::size_t n);
    const ST_CONN_STATISTICS& Statistics(std::size_t nDevice) const { return m_statistics[nDevice < m_statistics.size() ? nDevice : 0]; }

private:
    int Take();
    void GiveBack(ST_CONNECTION_OBJECT& obj);
    std::size_t Index(const ST_CONNECTION_OBJECT& obj) const { return static_cast<std::size_t>(&obj - m_objects.data()); }
    void Move(ST_CONNECTION_OBJECT& obj, EN_CONN_LIST eList);
    void CloseIo(ST_CONNECTION_OBJECT& obj);
    bool OpenIo(ST_CONNECTION_OBJECT& obj, bool bOriginator, std::uint32_t dwOtDest);
    void OriginatorEvent(ST_CONNECTION_OBJECT& obj, int nEvent, std::uint8_t byGeneral, std::uint16_t wExtended);
    void SetWords(ST_CONNECTION_OBJECT& obj, std::uint16_t wWord);
    void Count(ST_CONNECTION_OBJECT& obj, int nCounter);
    std::uint16_t SetUpDevice(const CcoInstance& inst);
    bool SendForwardOpen(ST_CONNECTION_OBJECT& obj);
    bool SendForwardClose(ST_CONNECTION_OBJECT& obj);
    void ReleaseDevice(std::size_t nDevice);
    void OnForwardOpenReply(ST_CONNECTION_OBJECT& obj, StackMessage* pMsg);
    void TargetClose(ST_CONNECTION_OBJECT& obj);

    CEipStack& m_stack;
    CIoLayer m_io;
    std::array<ST_CONNECTION_OBJECT, CONNECTION_OBJECT_COUNT> m_objects{};
    std::array<ST_CONN_STATISTICS, ORIGINATOR_DEVICE_COUNT + 1> m_statistics{};
    std::array<std::uint32_t, ORIGINATOR_DEVICE_COUNT> m_devices{}; // address of each device entry, 0: free
    std::array<std::uint16_t, ORIGINATOR_DEVICE_COUNT> m_closing{}; // Forward_Close replies its link waits for
    std::deque<std::uint16_t> m_waiting;
};

} // namespace eip
