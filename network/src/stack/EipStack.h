// The EtherNet/IP stack: start, one pass at a time, stop. One instance per driver;
// every call runs on the scanner thread (or under the driver's stack mutex).
#pragma once

#include "app/AppRequestQueue.h"
#include "encap/EncapLayer.h"
#include "objects/Cco.h"
#include "objects/ConnectionManager.h"
#include "objects/ConnectionObjects.h"
#include "objects/ObjectRegistry.h"
#include "objects/StackState.h"
#include "port/StackMessage.h"
#include "port/StackPort.h"
#include "router/MessageQueue.h"
#include "router/MessageRouter.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace eip {

inline constexpr std::uint32_t DEFAULT_TICK_PERIOD_US = 7000;
inline constexpr std::uint32_t DEFAULT_EXPLICIT_TIMEOUT_MS = 5000;
inline constexpr std::size_t MESSAGE_POOL_SIZE = 320;
// The I/O socket's receive buffer: room for 16 datagrams of every connection the consumption table
// holds, at about 1 KB each as the system counts a small datagram (its bookkeeping included).
inline constexpr std::size_t IO_RECEIVE_BUFFER_BYTES = IO_TABLE_SIZE * 16 * 1024;
// A pass reads the I/O socket until it is empty, but at most this many datagrams: the other sockets
// get their turn while the port is flooded.
inline constexpr std::size_t IO_READ_LIMIT_PER_PASS = 16 * DATAGRAM_BATCH;

class CEipStack {
public:
    using EventCallback = std::function<void(std::uint32_t dwEvent)>;
    using SoftTimerCallback = std::function<void()>;
    // Replies and failures of the originator side (TCP, route 0): replies of devices, failed
    // requests (error set) and link-closed notices (kind 7). True when the handler keeps the
    // message (it then gives it back to the pool itself).
    using OriginatorHandler = std::function<bool(StackMessage* pMsg)>;
    // A datagram a consumption took, from dwSender (host order), that reached the host at llArrivedUs
    // (the stack's clock): tests tell from it how long a peer's data waited to be read.
    using ConsumedHook = std::function<void(std::uint32_t dwSender, std::int64_t llArrivedUs)>;
    // A batch of nDatagrams read from the I/O socket, by a pass or by the watchdog's catch-up, called
    // before any of them is taken: tests tell from it how much lay ahead of a datagram in the socket and
    // how fast the passes read.
    using IoReadHook = std::function<void(std::size_t nDatagrams, bool bCatchUp)>;

    CEipStack();
    ~CEipStack();
    CEipStack(const CEipStack&) = delete;
    CEipStack& operator=(const CEipStack&) = delete;

    // The driver's event callback; without one the stack answers with DefaultEventHandler.
    void SetEventCallback(EventCallback callback) { m_eventCallback = std::move(callback); }
    void SetOriginatorHandler(OriginatorHandler handler) { m_originatorHandler = std::move(handler); }
    void SetConsumedHook(ConsumedHook hook) { m_consumedHook = std::move(hook); }
    void SetIoReadHook(IoReadHook hook) { m_ioReadHook = std::move(hook); }
    // Prints the module state lines and answers application requests (512, 768).
    void DefaultEventHandler(std::uint32_t dwEvent);

    // Starts everything; false leaves nothing running and nothing allocated.
    bool Start(std::uint32_t dwTickPeriodUs = DEFAULT_TICK_PERIOD_US,
               std::uint32_t dwExplicitTimeoutMs = DEFAULT_EXPLICIT_TIMEOUT_MS);
    void Stop();
    bool IsStarted() const { return m_bStarted; }

    // The timer step's work for one consumed tick: the dividers and their jobs.
    void ProcessTick();
    // One pass: timer step, the queued messages, one poll step. nWaitMs bounds the wait
    // for the next tick when no socket is ready.
    void Pass(int nWaitMs = 100);
    // Microseconds until the next I/O datagram is due (0 when overdue), CIoLayer::NO_DEADLINE when
    // none is produced: the scanner's wait for work ends there.
    std::int64_t UsUntilNextDeadline() const;
    // Tests drive the stack's steady clock (the watchdog's steps, production, the arrivals of
    // datagrams) and run its passes themselves, without a scanner thread. Set before Start.
    void SetClock(CIoLayer::Clock clock);
    // Leaves the running state before the stop (state event 16).
    void LeaveOperational();
    void SetSoftTimer(std::uint16_t wSlot, std::uint32_t dwCountdownUs, SoftTimerCallback callback);

    // --- services of the layers for each other
    void ReportEvent(std::uint32_t dwEvent);
    // Reported once the message being dispatched is settled (an event whose handler
    // answers at once must not find the request half-handled).
    void DeferEvent(std::uint32_t dwEvent) { m_deferredEvents.push_back(dwEvent); }
    void StateEvent(std::uint16_t wEvent) { m_state.Event(wEvent); }
    void SetIdentityExtendedStatus(std::uint16_t wValue) { Identity_SetStatus(0x00F0, static_cast<std::uint16_t>(wValue << 4)); }
    void Identity_SetStatus(std::uint16_t wMask, std::uint16_t wValue);
    bool PostMessage(StackMessage* pMsg, std::uint32_t dwError) { return m_queue.Post(pMsg, dwError); }
    // Sends a stack message by its route and takes it: route 1 to its device's link (a request
    // that cannot go comes back through the queue with its error), route 2 opens a UDP socket
    // or sends a datagram.
    void SendMessage(StackMessage* pMsg);

    CStackPort& Port() { return m_port; }
    CMessagePool& Pool() { return m_pool; }
    CMessageQueue& Queue() { return m_queue; }
    CEncapLayer& Encap() { return m_encap; }
    CMessageRouter& Router() { return m_router; }
    CObjectRegistry& Registry() { return m_registry; }
    CConnectionManager& ConnectionManager() { return m_cm; }
    CStackState& State() { return m_state; }
    CAppRequestQueue& AppQueue() { return m_app; }
    ST_IDENTITY_DATA& Identity() { return m_identity; }
    ClassAttributes& IdentityClass() { return m_identityClass; }
    ClassAttributes& TcpIpClass() { return m_tcpIpClass; }
    ClassAttributes& EthLinkClass() { return m_ethLinkClass; }
    ClassAttributes& AssemblyClass() { return m_assemblyClass; }
    CCco& Cco() { return m_cco; }
    CConnectionObjects& Connections() { return m_connections; }
    SOCKET IoSocket() const { return m_ioSocket; }
    std::uint64_t Passes() const { return m_nPasses; }

private:
    bool CreateObjects();
    void FreeObjects();
    void TimerStep();
    // The I/O watchdog's step, every two tick periods by the clock, at the first pass once due.
    void WatchdogWhenDue();
    void DispatchOne(StackMessage* pMsg);
    void DispatchQueued();
    // Before a connection is timed out: the I/O datagrams that reached the host, read and dispatched.
    // The instant (the stack's clock) before which every one that reached the host was taken.
    std::int64_t TakeWaitingDatagrams();
    // Reads the I/O socket in batches until it is empty or nLimit datagrams were read. bYield ends
    // the read when a tick or a datagram to produce is due, so a flood never holds back the pass;
    // without it (the watchdog's catch-up) what falls due is produced between batches. The
    // datagrams read.
    std::size_t ReadIoSocket(std::size_t nLimit, bool bYield);
    void TakeIoDatagram(const ST_DATAGRAM& datagram);
    void HandleSocketEvent(const ST_SOCKET_EVENT& ev);
    void CloseSockets();
    int WaitBoundMs(int nWaitMs) const;

    bool m_bStarted = false;
    CStackPort m_port;
    CMessagePool m_pool;
    CMessageQueue m_queue;
    CEncapLayer m_encap;
    CMessageRouter m_router;
    CObjectRegistry m_registry;
    CConnectionManager m_cm;
    CStackState m_state;
    CCco m_cco;
    CConnectionObjects m_connections;
    CAppRequestQueue m_app;
    EventCallback m_eventCallback;
    OriginatorHandler m_originatorHandler;
    ConsumedHook m_consumedHook;
    IoReadHook m_ioReadHook;

    ST_IDENTITY_DATA m_identity;
    ClassAttributes m_identityClass{1, 1, 1, 7, 7};
    ClassAttributes m_tcpIpClass{1, 1, 1, 7, 5};
    ClassAttributes m_ethLinkClass{2, 1, 1, 7, 5};
    ClassAttributes m_assemblyClass{2, 0, 0, 7, 3};

    SOCKET m_tcpListener = INVALID_SOCKET;
    SOCKET m_ioSocket = INVALID_SOCKET;
    std::size_t m_nIoBacklogLimit = 0; // the datagrams the I/O socket's buffer can hold at most
    std::uint32_t m_dwTickPeriodUs = DEFAULT_TICK_PERIOD_US;
    std::uint32_t m_dwExplicitTimeoutUs = DEFAULT_EXPLICIT_TIMEOUT_MS * 1000u;
    std::array<std::uint16_t, 5> m_dividers{};
    CIoLayer::Clock m_clock = CIoLayer::SteadyNowUs;
    std::int64_t m_llWatchdogDueUs = 0; // steady clock
    struct ST_SOFT_TIMER {
        std::uint32_t dwCountdownUs = 0;
        SoftTimerCallback callback;
    };
    std::array<ST_SOFT_TIMER, 2> m_softTimers{};
    std::uint64_t m_nPasses = 0;
    std::vector<std::uint32_t> m_deferredEvents;
};

} // namespace eip
