// The stack's port onto the machine: socket records and the one poll step per
// pass, the tick timer and its three mutexes, and the hooks through which the
// stack gets its identity and interface data. Runs on the scanner thread except
// the timer callback and the mutex helpers.
#pragma once

#include "platform/Socket.h"
#include "platform/Sync.h"
#include "platform/Timer.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace eip {

class CByteWriter;

inline constexpr std::size_t SOCKET_RECORD_COUNT = 260;
inline constexpr int ERROR_NO_SOCKET_RECORD = 10012; // reported when the record pool is empty
inline constexpr std::uint16_t ENCAP_PORT = 44818;
inline constexpr std::uint16_t IO_PORT = 2222;
inline constexpr std::size_t TCPIP_BLOCK_SIZE = 154;
inline constexpr std::size_t ETHLINK_BLOCK_SIZE = 106;
// Datagrams taken by one receive call of the batch read.
inline constexpr std::size_t DATAGRAM_BATCH = 64;

// Socket event codes of the poll step.
enum EN_SOCKET_EVENT : std::uint8_t {
    SOCK_EVENT_TICK = 1,
    SOCK_EVENT_TCP_READABLE = 0x65,   // 'e'
    SOCK_EVENT_UDP_READABLE = 0x66,   // 'f'
    SOCK_EVENT_CONNECTED = 0x67,      // 'g'
    SOCK_EVENT_CLOSED = 0x68,         // 'h' (the socket is already closed)
    SOCK_EVENT_ACCEPTED = 0x69,       // 'i' (the new socket)
    SOCK_EVENT_NONE = 0xFF,
};

enum EN_SOCKET_STATE : std::uint16_t { SOCK_CONNECTING = 0, SOCK_CONNECTED = 2, SOCK_READABLE = 7 };

// Indexes of the three named mutexes.
enum EN_STACK_MUTEX { MUTEX_SYS = 0, MUTEX_DATA_OT = 1, MUTEX_DATA_TO = 2 };

struct ST_SOCKET_EVENT {
    std::uint8_t byCode = SOCK_EVENT_NONE;
    SOCKET socket = INVALID_SOCKET;
};

struct ST_POLL_RESULT {
    ST_SOCKET_EVENT connect; // from the connecting check
    ST_SOCKET_EVENT ready;   // from the readiness step
};

// The identity the stack answers with (Identity instance 1, ListIdentity).
struct ST_IDENTITY_DATA {
    std::uint16_t wVendorId = 579;
    std::uint16_t wDeviceType = 12;
    std::uint16_t wProductCode = 4;
    std::uint8_t byMajorRevision = 1;
    std::uint8_t byMinorRevision = 13;
    std::uint16_t wStatus = 0;
    std::uint32_t dwSerialNumber = 1234567;
    std::string strProductName = "Ostrel EtherNet/IP Stack"; // sent as a short string

    // The name as sent: a short string holds 255 characters at most.
    std::size_t NameLength() const { return strProductName.size() > 255 ? 255 : strProductName.size(); }
    // Attributes 1 to 7 in wire order, as Get_Attributes_All and the ListIdentity item carry them.
    void Write(CByteWriter& w) const;
};

// One datagram of a batch read: its bytes (the batch's buffer), its real length (more than the
// buffer holds when it was cut), its sender (host byte order) and when it reached the host.
struct ST_DATAGRAM {
    const std::uint8_t* pData = nullptr;
    std::size_t nLength = 0;
    bool bTruncated = false;
    std::uint32_t dwAddr = 0;
    std::uint16_t wPort = 0;
    // Steady microseconds (the I/O layer's clock): the system's receive stamp on a socket that
    // stamps arrivals, else the time of the read.
    std::int64_t llArrivedUs = 0;
};

// Counted, never read by the stack itself.
struct ST_PORT_STATISTICS {
    std::uint32_t dwPacketsSent = 0;
    std::uint32_t dwBytesSent = 0;
    std::uint32_t dwOpenSockets = 0;
    std::uint32_t dwClosedSockets = 0;
    std::uint32_t dwSocketErrors = 0;
    std::uint32_t dwOptionErrors = 0;
    std::uint32_t dwNonBlockErrors = 0;
    std::uint32_t dwBindErrors = 0;
    std::uint32_t dwConnectErrors = 0;
    std::uint32_t dwSelectErrors = 0;
    std::uint32_t dwSendErrors = 0;
    std::uint32_t dwReceiveErrors = 0;
    std::uint32_t dwAcceptRefused = 0;
};

class CStackPort {
public:
    CStackPort();
    ~CStackPort();
    CStackPort(const CStackPort&) = delete;
    CStackPort& operator=(const CStackPort&) = delete;

    // --- start and stop
    bool Start();
    // Closes every socket of every list.
    void Stop();
    bool IsStarted() const { return m_bStarted; }

    // --- opening sockets (IPv4). Each returns 0 and the socket, or a Winsock code.
    int OpenServerSocket(int nType, std::uint16_t wPort, SOCKET& sOut); // 0 TCP, 1 UDP
    // TCP: a non-blocking connect to (dwAddr, wPort); UDP: bound to (dwAddr, wPort) with
    // re-use and broadcast. The record starts in the connecting list.
    int OpenClientSocket(int nType, std::uint32_t dwAddr, std::uint16_t wPort, SOCKET& sOut);
    // A UDP socket bound on every address, straight into the data list (the I/O socket).
    int OpenUdpSocket(std::uint32_t dwAddr, std::uint16_t wPort, SOCKET& sOut);
    void CloseSocket(SOCKET s, bool bCountClosed = true);

    // --- data
    // TCP: the whole buffer goes out or the socket is closed and false returned.
    // UDP: sendto (dwAddr, wPort); a datagram that cannot go now is dropped.
    bool Send(SOCKET s, bool bUdp, std::uint32_t dwAddr, std::uint16_t wPort, const std::uint8_t* p, std::size_t n);
    // Bytes waiting on the socket (0 when none or on error).
    std::size_t Available(SOCKET s);
    // Reads at most n bytes of a stream socket; false (and the socket closed) when the
    // peer has closed or the read failed.
    bool ReceiveStream(SOCKET s, std::uint8_t* p, std::size_t n, std::size_t& nRead);
    // One datagram with its sender (host byte order); false on a receive error.
    bool ReceiveDatagram(SOCKET s, std::uint8_t* p, std::size_t n, std::size_t& nRead, std::uint32_t& dwAddr,
                         std::uint16_t& wPort);
    // Up to DATAGRAM_BATCH datagrams in one call, each in a buffer of nEach bytes that stays valid
    // until the next call; 0 when none waits, -1 on a receive error.
    int ReceiveDatagrams(SOCKET s, std::size_t nEach, std::span<const ST_DATAGRAM>& batch);
    // Has the system stamp each datagram of the socket as it arrives, so a batch read tells when each
    // reached the host however long it waited; false when it cannot (the reads then stamp).
    bool StampArrivals(SOCKET s);
    // Real-time nanoseconds: the clock of the system's stamps (tests set it back or forward).
    using RealtimeClock = std::function<std::int64_t()>;
    void SetRealtimeClock(RealtimeClock clock) { m_realtime = std::move(clock); }
    // Steady microseconds: the time a read gives its datagrams (tests drive it). The system does not
    // stamp by a driven clock: a stamp's age on the real-time clock at the read is taken from it.
    using SteadyClock = std::function<std::int64_t()>;
    void SetSteadyClock(SteadyClock clock) { m_steady = std::move(clock); }
    // Steady microseconds (the driven clock when there is one) before which every datagram that
    // reached the host on the socket has been read: the time a read that emptied it began, or, on a
    // socket that stamps arrivals, the arrival of the last datagram read. 0 before any read.
    std::int64_t ReadUntilUs(SOCKET s) const;
    // Asks for a receive buffer of nBytes; a system that caps buffers gives less, quietly. The
    // size granted (as the system counts it).
    std::size_t SetReceiveBuffer(SOCKET s, std::size_t nBytes);

    // --- the poll step. nWaitMs bounds the wait for the tick when nothing is ready
    // (0: do not wait).
    ST_POLL_RESULT PollStep(int nWaitMs);
    // What gives a pass work: the sockets of the poll step (connecting ones for writing)
    // and the tick. Taken under the stack mutex, for a wait without it.
    void WorkHandles(std::vector<pollfd>& vecOut) const;
    // The handle that ends the scanner's wait when a socket was opened between passes (a caller
    // that starts a connect must not wait for the next tick to see it go on). -1 before Start.
    int WakeHandle() const { return m_pWake != nullptr ? m_pWake->PollHandle() : -1; }
    void ClearWake()
    {
        if (m_pWake != nullptr) {
            m_pWake->TryConsume();
        }
    }

    // --- multicast
    bool JoinMulticast(SOCKET s, std::uint32_t dwGroup);
    bool LeaveMulticast(SOCKET s, std::uint32_t dwGroup);
    std::uint32_t MulticastAddress();

    // --- timer and mutexes
    bool TimerStart(std::uint32_t dwTickPeriodUs);
    void TimerStop();
    bool TimerRunning() const { return m_timer.IsRunning(); }
    // Takes one tick if there is one (the timer step's first half).
    bool ConsumeTick();
    void ResetTicks();
    std::uint32_t PendingTicks();
    // A tick waits to be consumed (read without MUTEX_SYS: a hint for the scanner).
    bool TickWaiting() const { return m_dwTicks.load() != 0; }
    // The tick event's handle; -1 while the timer is stopped.
    int TickHandle() const { return m_pTickEvent != nullptr ? m_pTickEvent->PollHandle() : -1; }
    // Clears the tick event, then tells whether a tick waits: false when the signal was for a
    // tick that a pass has consumed already (the scanner thread only).
    bool ClearTickSignal();
    // Ticks raised so far, for tests and traces.
    std::uint64_t TicksRaised() const { return m_timer.Fired(); }
    bool Lock(int nIndex);
    void Unlock(int nIndex);

    // --- hooks
    const ST_IDENTITY_DATA& IdentityData() const { return m_identity; }
    ST_IDENTITY_DATA& IdentityData() { return m_identity; }
    std::uint32_t LocalAddress();  // host byte order; 0.0.0.0 in this system
    std::uint32_t SubnetMask();    // host byte order
    std::uint32_t OriginatorSerialNumber() const { return 0xFFFFFFFF; }
    bool TcpIpDataOut(std::uint8_t* p) const;
    bool TcpIpDataIn(const std::uint8_t* p);
    bool EthernetLinkDataOut(std::uint8_t* p) const;
    // Traces a request whose path names no class; 1 = answered now, never deferred.
    int UnknownPathHook(const std::uint8_t* pPath, std::size_t nPath);
    std::uint16_t SerialSeed() const { return m_wSerialSeed; }

    const ST_PORT_STATISTICS& Statistics() const { return m_stats; }
    // Sockets in the lists, for tests.
    std::size_t OpenSocketCount() const;
    bool IsDatagram(SOCKET s) const;
    bool InDataList(SOCKET s) const;

private:
    enum EN_LIST : std::uint8_t { LIST_FREE, LIST_CONNECTING, LIST_DATA, LIST_LISTENING };
    struct ST_SOCKET_RECORD {
        std::uint16_t wState = 0;
        SOCKET socket = INVALID_SOCKET;
        bool bDatagram = false;
        EN_LIST list = LIST_FREE;
        bool bStamped = false;     // the system stamps its datagrams' arrivals
        std::int64_t llEmptyUs = 0; // steady time it was last seen empty: what waits came after
        std::int64_t llLeadNs = 0;  // the real-time clock's lead over the steady one at the last read
        std::int64_t llReadUntilUs = 0; // steady time before which all that arrived was read
    };

    ST_SOCKET_RECORD* TakeRecord();
    ST_SOCKET_RECORD* FindRecord(SOCKET s);
    const ST_SOCKET_RECORD* FindRecord(SOCKET s) const;
    void MoveTo(ST_SOCKET_RECORD* pRec, EN_LIST list);
    void ReleaseRecord(ST_SOCKET_RECORD* pRec);
    int FailOpen(SOCKET s, std::uint32_t& dwCounter);
    int NewSocket(bool bUdp, SOCKET& s);
    int BindBroadcast(SOCKET s, std::uint32_t dwAddr, std::uint16_t wPort);
    void Adopt(SOCKET s, bool bDatagram, std::uint16_t wState, EN_LIST list);
    ST_SOCKET_EVENT ConnectingCheck();

    bool m_bStarted = false;
    std::vector<ST_SOCKET_RECORD> m_records;
    std::vector<ST_SOCKET_RECORD*> m_free;
    std::vector<ST_SOCKET_RECORD*> m_connecting;
    std::vector<ST_SOCKET_RECORD*> m_data;
    std::vector<ST_SOCKET_RECORD*> m_listening;
    int m_nCursor = -1;     // connecting list position checked last
    std::size_t m_nRotate = 0; // where the readiness step starts, so no socket starves
    std::vector<pollfd> m_pollFds;
    // The batch read's buffers and its results.
    std::vector<std::uint8_t> m_batchBytes;
    std::array<ST_DATAGRAM, DATAGRAM_BATCH> m_batch{};
    RealtimeClock m_realtime;
    SteadyClock m_steady;
    std::int64_t RealtimeLeadNs(std::int64_t& llSteadyNs) const;
    std::int64_t SteadyUs() const;

    CPeriodicTimer m_timer;
    std::uint32_t m_dwTickPeriodUs = 0;
    std::atomic<std::uint32_t> m_dwTicks{0}; // changed under MUTEX_SYS; read without it to skip an empty step
    std::unique_ptr<CEvent> m_pTickEvent;
    std::unique_ptr<CEvent> m_pWake; // set by every open: the scanner's wait takes the new socket in
    std::array<std::unique_ptr<CNamedMutex>, 3> m_mutexes;

    ST_IDENTITY_DATA m_identity;
    std::uint32_t m_dwLocalAddress = 0;
    std::uint32_t m_dwMask = 0;
    std::array<std::uint8_t, TCPIP_BLOCK_SIZE> m_tcpIp{};
    std::array<std::uint8_t, ETHLINK_BLOCK_SIZE> m_ethLink{};
    std::uint16_t m_wSerialSeed = 0;
    ST_PORT_STATISTICS m_stats;
};

} // namespace eip
