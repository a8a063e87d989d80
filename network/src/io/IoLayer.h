// Implicit I/O on UDP port 2222: the production and consumption tables, the datagrams they send
// and take, and the watchdogs. Runs on the stack thread; buffers are copied under their data mutex.
#pragma once

#include "cpf/Cpf.h"

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <span>
#include <unordered_map>

namespace eip {

inline constexpr std::size_t IO_TABLE_SIZE = 256;
inline constexpr std::uint32_t IO_FIRST_DATAGRAM_WAIT_US = 10000000; // the first datagram may take 10 s
inline constexpr std::uint16_t IO_STATUS_RUN = 0;
inline constexpr std::uint16_t IO_STATUS_IDLE = 53;

// How the connected data starts after the sequence count.
enum EN_IO_HEADER_MODE : std::uint8_t {
    IO_HEADER_NONE = 0,        // the data alone
    IO_HEADER_RUN_IDLE = 1,    // a 32-bit run/idle header
    IO_HEADER_ZERO_LENGTH = 2, // no header; a datagram without data means idle
};

// Real-time format code (3 bits of the connection flags) to header mode.
EN_IO_HEADER_MODE IoHeaderMode(std::uint16_t wFormat);

// The traffic counters of a statistics record (after its three 16-bit counters).
struct ST_IO_COUNTERS {
    std::uint32_t dwProduced = 0;
    std::uint32_t dwConsumed = 0;
    std::uint32_t dwBytesProduced = 0;
    std::uint32_t dwBytesConsumed = 0;
    std::uint32_t dwSendFailures = 0;
};

struct ST_IO_PRODUCTION {
    bool bFree = true;
    std::uint16_t wOwner = 0; // the connection object
    std::uint32_t dwConnectionId = 0;
    std::uint32_t dwDestAddr = 0; // host order, port 2222
    std::int64_t llNextUs = 0;     // monotonic deadline of the next datagram; 0: at the next step
    std::uint32_t dwIntervalUs = 0;
    std::uint32_t dwSequence = 0;
    std::uint8_t* pData = nullptr;
    std::uint16_t wSize = 0;
    EN_IO_HEADER_MODE eMode = IO_HEADER_NONE;
    bool bClass1 = true;
    int nMutex = 0; // the data mutex of the buffer
    std::uint16_t* pwNewData = nullptr;
    ST_IO_COUNTERS* apCounters[2] = {}; // the device's and the stack's
};

struct ST_IO_CONSUMPTION {
    bool bFree = true;
    std::uint16_t wOwner = 0;
    std::uint32_t dwConnectionId = 0;
    std::uint32_t dwPeerAddr = 0; // only its datagrams are taken
    std::int64_t llLastUs = 0;    // monotonic arrival of the last datagram taken (the entry's start before one)
    std::uint32_t dwReloadUs = 0; // the connection's time-out
    std::uint32_t dwLastSequence = 0;
    bool bSequenceSeen = false;
    std::uint8_t* pData = nullptr;
    std::uint16_t wSize = 0;
    EN_IO_HEADER_MODE eMode = IO_HEADER_NONE;
    bool bClass1 = true;
    int nMutex = 0;
    std::uint16_t* pwRunIdle = nullptr;
    ST_IO_COUNTERS* apCounters[2] = {};

    std::uint16_t HeaderLength() const
    {
        return static_cast<std::uint16_t>((bClass1 ? 2 : 0) + (eMode == IO_HEADER_RUN_IDLE ? 4 : 0));
    }
};

// Why a datagram was not taken.
enum EN_IO_DROP : std::uint8_t {
    IO_TAKEN = 0,
    IO_DROP_UNKNOWN_ID,    // no consumption of that connection ID from that sender
    IO_DROP_LENGTH,        // data length other than expected
    IO_DROP_OLD_SEQUENCE,  // sequence number behind the last taken (modulo 2^32)
    IO_DROP_NOT_SEQUENCED, // not a sequenced address item with connected data
};

class CIoLayer {
public:
    // Sends one datagram to (address, 2222); false when it could not go.
    using Sender = std::function<bool(std::uint32_t dwAddr, std::span<const std::uint8_t> datagram)>;
    // Takes and gives back a data mutex.
    using Locker = std::function<void(int nMutex, bool bLock)>;
    // New data arrived in a consumed buffer.
    using NewDataHook = std::function<void(const std::uint8_t* p, std::size_t n)>;
    using TimeoutHandler = std::function<void(std::uint16_t wOwner)>;
    // Takes in what waits unread; gives the instant (this layer's clock) before which every datagram
    // that reached the host has been taken.
    using ReadWaiting = std::function<std::int64_t()>;
    // Monotonic microseconds.
    using Clock = std::function<std::int64_t()>;
    static constexpr std::int64_t NO_DEADLINE = std::numeric_limits<std::int64_t>::max();
    static std::int64_t SteadyNowUs();

    void Init(Sender sender, Locker locker, NewDataHook hook);
    void Exit();

    // Index of the entry, -1 when the table is full.
    int AddProduction(const ST_IO_PRODUCTION& entry);
    int AddConsumption(const ST_IO_CONSUMPTION& entry);
    void RemoveProduction(int nIndex);
    void RemoveConsumption(int nIndex);
    ST_IO_PRODUCTION* Production(int nIndex);
    ST_IO_CONSUMPTION* Consumption(int nIndex);

    // Tests drive the time themselves.
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Sends what is due: each connection at its own interval from a monotonic clock, however
    // the passes fall (a tick count would round every interval up to whole ticks).
    void ProductionStep();
    // The earliest production deadline, NO_DEADLINE when nothing is produced.
    std::int64_t NextProductionUs() const;
    // Times out each connection whose peer's last datagram reached this host longer than its time-out
    // ago. Before it does, readWaiting takes in what waits, each datagram with the time it arrived: a
    // peer whose datagrams waited while this stack was kept from running is live; one silent for its
    // time-out is timed out at this step, however late the step comes. Judged at the step's start, or
    // earlier when datagrams that came before it are still unread (the read stopped at its limit): the
    // read's own length, and what it could not take yet, never count against a peer.
    void WatchdogStep(const ReadWaiting& readWaiting, const TimeoutHandler& onTimeout);
    // A datagram received on the I/O socket from dwSender (host order) that reached the host at
    // llArrivedUs (this layer's clock).
    EN_IO_DROP Consume(const CpfContext& ctx, std::uint32_t dwSender, std::int64_t llArrivedUs);
    // Whether a received datagram may be for a consumption: a sequenced address item whose
    // connection ID and sender an entry has. Costs one lookup, so junk is dropped before anything
    // else is done with it.
    bool Wanted(std::span<const std::uint8_t> datagram, std::uint32_t dwSender) const;
    // The entry consuming that connection ID from that sender, -1 when none does.
    int FindConsumption(std::uint32_t dwConnectionId, std::uint32_t dwSender) const;
    // Builds and sends one datagram of the entry.
    void Produce(ST_IO_PRODUCTION& entry);

    std::size_t ConsumptionsInUse() const;

private:
    // Silent for its time-out at llAtUs.
    static bool Expired(const ST_IO_CONSUMPTION& e, std::int64_t llAtUs);
    static std::uint64_t ConsumerKey(std::uint32_t dwConnectionId, std::uint32_t dwSender)
    {
        return (static_cast<std::uint64_t>(dwConnectionId) << 32) | dwSender;
    }

    std::array<ST_IO_PRODUCTION, IO_TABLE_SIZE> m_productions{};
    std::array<ST_IO_CONSUMPTION, IO_TABLE_SIZE> m_consumptions{};
    // (connection ID, sender) to the first entry that has them: the lookup of every datagram.
    std::unordered_map<std::uint64_t, int> m_consumerIndex;
    Sender m_sender;
    Locker m_locker;
    NewDataHook m_newData;
    Clock m_clock = SteadyNowUs;
};

} // namespace eip
