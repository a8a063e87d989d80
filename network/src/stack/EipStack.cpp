#include "stack/EipStack.h"

#include "common/CipCodes.h"
#include "cpf/Cpf.h"
#include "objects/Objects.h"

#include <algorithm>
#include <cstdio>

namespace eip {

namespace {

constexpr std::array<std::uint16_t, 5> s_aDividerReload = {2, 1, 2, 10, 100};
// The least the system counts for one datagram in a receive buffer: the buffer's size over it bounds
// what can wait on the socket.
constexpr std::size_t SMALLEST_DATAGRAM_COST = 256;

} // namespace

CEipStack::CEipStack() : m_encap(*this), m_router(*this), m_cm(*this), m_state(*this), m_cco(*this), m_connections(*this), m_app(*this)
{
}

CEipStack::~CEipStack()
{
    Stop();
}

void CEipStack::ReportEvent(std::uint32_t dwEvent)
{
    if (m_eventCallback) {
        m_eventCallback(dwEvent);
    } else {
        DefaultEventHandler(dwEvent);
    }
}

void CEipStack::DefaultEventHandler(std::uint32_t dwEvent)
{
    switch (dwEvent & 0xFFFF) {
    case DRIVER_EVENT_READY:
        std::printf("EVENT: Module State Ready...\n");
        break;
    case DRIVER_EVENT_STANDBY:
        std::printf("EVENT: Module State StandBy...\n");
        break;
    case DRIVER_EVENT_OPERATIONAL:
        std::printf("EVENT: Module State Operational\n");
        break;
    case DRIVER_EVENT_CLOSED:
        std::printf("EVENT: Module State Closed\n");
        break;
    case DRIVER_EVENT_APP_REQUEST:
    case DRIVER_EVENT_UNCONNECTED_SEND:
        m_app.HandleDriverEvent(dwEvent & 0xFFFF);
        break;
    default:
        std::printf("EVENT Unknown Event %d\n", static_cast<int>(dwEvent & 0xFFFF));
        break;
    }
    std::fflush(stdout);
}

void CEipStack::Identity_SetStatus(std::uint16_t wMask, std::uint16_t wValue)
{
    m_identity.wStatus = static_cast<std::uint16_t>((m_identity.wStatus & ~wMask) | (wValue & wMask));
}

bool CEipStack::CreateObjects()
{
    m_registry.Init();
    m_identity = m_port.IdentityData();
    m_identityClass = {1, 1, 1, 7, 7};
    m_tcpIpClass = {1, 1, 1, 7, 5};
    m_ethLinkClass = {2, 1, 1, 7, 5};
    m_assemblyClass = {2, 0, 0, 7, 3};
    bool bOk = m_cm.Init() && m_registry.Register(CLASS_IDENTITY, false, Identity_Service, 1, 0, &m_identityClass) &&
               m_registry.CreateInstance(CLASS_IDENTITY, 1) != nullptr &&
               m_registry.Register(CLASS_MESSAGE_ROUTER, true, MrObject_Service, 1, 0, nullptr) &&
               m_registry.CreateInstance(CLASS_MESSAGE_ROUTER, 1) != nullptr &&
               m_registry.Register(CLASS_ASSEMBLY, true, Assembly_Service, 384, 0, &m_assemblyClass) &&
               m_registry.Register(CLASS_TCPIP, false, TcpIp_Service, 1, 0, &m_tcpIpClass) &&
               m_registry.CreateInstance(CLASS_TCPIP, 1) != nullptr &&
               m_registry.Register(CLASS_ETHERNET_LINK, false, EthLink_Service, 1, 0, &m_ethLinkClass) &&
               m_registry.CreateInstance(CLASS_ETHERNET_LINK, 1) != nullptr && m_app.Init();
    m_port.ResetTicks();
    if (!bOk) {
        FreeObjects();
    }
    return bOk;
}

void CEipStack::FreeObjects()
{
    m_app.Exit();
    m_cm.Exit();
    m_registry.Exit();
}

bool CEipStack::Start(std::uint32_t dwTickPeriodUs, std::uint32_t dwExplicitTimeoutMs)
{
    if (m_bStarted) {
        return true;
    }
    // 1. the message pool and queue
    if (!m_pool.Init(MESSAGE_POOL_SIZE)) {
        return false;
    }
    m_queue.Init(&m_pool);
    // 2. the objects
    if (!CreateObjects()) {
        m_queue.Exit();
        m_pool.Exit();
        return false;
    }
    auto undoTables = [this] {
        FreeObjects();
        m_queue.Exit();
        m_pool.Exit();
    };
    // 5. the platform
    if (!m_port.Start()) {
        undoTables();
        return false;
    }
    bool bStateStarted = false;
    auto undoSockets = [this, &undoTables, &bStateStarted] {
        m_port.TimerStop();
        m_encap.Exit();
        CloseSockets();
        m_port.Stop();
        if (bStateStarted) {
            m_state.Event(STACK_EVENT_CLOSED);
        }
        undoTables();
    };
    // 6. the TCP listener on 44818, then the encapsulation layer's UDP sockets
    if (m_tcpListener == INVALID_SOCKET && m_port.OpenServerSocket(0, ENCAP_PORT, m_tcpListener) != 0) {
        m_tcpListener = INVALID_SOCKET;
        undoSockets();
        return false;
    }
    if (!m_encap.Init()) {
        undoSockets();
        return false;
    }
    // 7. ready
    m_state.Event(STACK_EVENT_STARTING);
    bStateStarted = true;
    // 8. the tick (a timer that does not start fails the start: nothing would ever time out)
    m_dwTickPeriodUs = dwTickPeriodUs;
    m_dividers = s_aDividerReload;
    m_llWatchdogDueUs = 0;
    m_softTimers = {};
    if (!m_port.TimerStart(dwTickPeriodUs)) {
        undoSockets();
        return false;
    }
    m_dwExplicitTimeoutUs = dwExplicitTimeoutMs * 1000u;
    // 9. the I/O socket on UDP 2222, opened through the queue
    StackMessage* pOpen = m_pool.Alloc();
    if (pOpen == nullptr) {
        undoSockets();
        return false;
    }
    pOpen->wRoute = ROUTE_UDP;
    pOpen->byKind = MSG_KIND_OPEN_UDP;
    pOpen->wPort = IO_PORT;
    SendMessage(pOpen);
    // 10. started
    m_state.Event(STACK_EVENT_STARTED);
    // 11. the CCO class
    if (!m_cco.Init() || !m_connections.Init()) {
        undoSockets();
        return false;
    }
    m_bStarted = true;
    return true;
}

void CEipStack::CloseSockets()
{
    if (m_tcpListener != INVALID_SOCKET) {
        m_port.CloseSocket(m_tcpListener);
        m_tcpListener = INVALID_SOCKET;
    }
    if (m_ioSocket != INVALID_SOCKET) {
        m_port.CloseSocket(m_ioSocket);
        m_ioSocket = INVALID_SOCKET;
    }
}

void CEipStack::Stop()
{
    if (!m_bStarted) {
        return;
    }
    m_port.TimerStop();
    m_queue.Exit();
    m_connections.Exit();
    m_encap.Exit();
    m_cco.Exit();
    FreeObjects();
    CloseSockets();
    m_port.Stop();
    m_state.Event(STACK_EVENT_CLOSED);
    m_pool.Exit();
    m_softTimers = {};
    m_bStarted = false;
}

void CEipStack::LeaveOperational()
{
    m_state.Event(STACK_EVENT_STOP_SCANNING);
}

void CEipStack::SetSoftTimer(std::uint16_t wSlot, std::uint32_t dwCountdownUs, SoftTimerCallback callback)
{
    if (wSlot >= m_softTimers.size()) {
        return;
    }
    m_softTimers[wSlot].dwCountdownUs = dwCountdownUs;
    m_softTimers[wSlot].callback = std::move(callback);
}

void CEipStack::SetClock(CIoLayer::Clock clock)
{
    // None: the machine's again, and the port takes the system's arrival stamps again.
    m_port.SetSteadyClock(clock);
    m_clock = clock ? std::move(clock) : CIoLayer::Clock(CIoLayer::SteadyNowUs);
    m_connections.SetClock(m_clock);
}

void CEipStack::TimerStep()
{
    if (m_port.ConsumeTick()) {
        ProcessTick();
    }
}

void CEipStack::WatchdogWhenDue()
{
    // By the clock, not by ticks: a stack starved in windows gets a step in each of them (after a
    // long stall the timer gives one tick, not those it missed, and every second tick would judge
    // every second window only).
    const std::int64_t llStepUs = 2 * static_cast<std::int64_t>(m_dwTickPeriodUs);
    const std::int64_t llNow = m_clock();
    if (llNow < m_llWatchdogDueUs) {
        return;
    }
    // On time the steps keep their spacing; a step later than one spacing starts again from now.
    m_llWatchdogDueUs = llNow - m_llWatchdogDueUs < llStepUs ? m_llWatchdogDueUs + llStepUs : llNow + llStepUs;
    m_connections.WatchdogStep([this] { return TakeWaitingDatagrams(); });
}

void CEipStack::ProcessTick()
{
    for (std::size_t i = 0; i < m_dividers.size(); ++i) {
        if (m_dividers[i] > 1) {
            --m_dividers[i];
            continue;
        }
        m_dividers[i] = s_aDividerReload[i];
        switch (i) {
        case 0:
            m_connections.ConnectionTimerStep(2u * m_dwTickPeriodUs);
            break;
        case 1:
            break; // production keeps its own deadlines (every pass)
        case 2:
            break; // the watchdog keeps its own clock (WatchdogWhenDue, every pass)
        case 3:
            m_connections.OpenQueueJob();
            break;
        case 4: {
            m_cco.TimerStep(100u * m_dwTickPeriodUs);
            ST_SOFT_TIMER& t = m_softTimers[0];
            const std::uint32_t dwStep = 100u * m_dwTickPeriodUs;
            if (t.dwCountdownUs == 0) {
                break;
            }
            if (t.dwCountdownUs <= dwStep) {
                t.dwCountdownUs = 0;
                if (t.callback) {
                    auto callback = t.callback;
                    callback();
                }
            } else {
                t.dwCountdownUs -= dwStep;
            }
            break;
        }
        default:
            break;
        }
    }
}

void CEipStack::SendMessage(StackMessage* pMsg)
{
    if (pMsg == nullptr) {
        return;
    }
    if (pMsg->wRoute == ROUTE_UDP && pMsg->byKind == MSG_KIND_OPEN_UDP) {
        // One I/O socket: a second request is refused.
        SOCKET s = INVALID_SOCKET;
        int nError = m_ioSocket != INVALID_SOCKET ? WSAEADDRINUSE : m_port.OpenUdpSocket(INADDR_ANY, pMsg->wPort, s);
        if (nError == 0) {
            // Room for the connections' datagrams while junk floods the port; a system that caps
            // buffers gives less.
            const std::size_t nGranted = m_port.SetReceiveBuffer(s, IO_RECEIVE_BUFFER_BYTES);
            // The watchdog judges a peer by when its datagrams arrived, not when the stack read them.
            m_port.StampArrivals(s);
            m_nIoBacklogLimit = std::max<std::size_t>(nGranted / SMALLEST_DATAGRAM_COST, IO_READ_LIMIT_PER_PASS);
        }
        pMsg->byKind = MSG_KIND_UDP_OPENED;
        pMsg->socket = s;
        m_queue.Post(pMsg, nError == 0 ? 0 : 4);
        return;
    }
    if (pMsg->wRoute == ROUTE_UDP && pMsg->byKind == MSG_KIND_SEND_UDP) {
        m_port.Send(pMsg->socket, true, pMsg->dwPeerAddr, pMsg->wPeerPort, pMsg->Data(), pMsg->nLength);
    }
    if (pMsg->wRoute == ROUTE_ORIGINATOR) {
        const std::uint32_t dwError = m_encap.SendOriginatorRequest(pMsg);
        if (dwError != 0) {
            pMsg->wRoute = 0;
            pMsg->byKind = MSG_KIND_RECEIVED;
            pMsg->wTransport = TRANSPORT_TCP;
            m_queue.Post(pMsg, dwError);
            return;
        }
    }
    m_pool.Free(pMsg);
}

void CEipStack::DispatchOne(StackMessage* pMsg)
{
    if (pMsg->byKind == MSG_KIND_UDP_OPENED) {
        if (pMsg->dwError == 0) {
            m_ioSocket = pMsg->socket;
            // The stack's own group, where multicast connections of this stack are produced.
            m_port.JoinMulticast(m_ioSocket, m_port.MulticastAddress());
            m_state.Event(STACK_EVENT_IO_SOCKET);
        }
        m_pool.Free(pMsg);
        return;
    }
    bool bKept = false;
    if (pMsg->byKind == MSG_KIND_RECEIVED && pMsg->wTransport == TRANSPORT_TCP && (pMsg->wRoute & ROUTE_TARGET) != 0 &&
        pMsg->dwError == 0) {
        bKept = m_router.HandleTargetRequest(pMsg);
    } else if ((pMsg->byKind == MSG_KIND_RECEIVED || pMsg->byKind == MSG_KIND_LINK_CLOSED) &&
               pMsg->wTransport == TRANSPORT_TCP && (pMsg->wRoute & ROUTE_TARGET) == 0) {
        // The stack's own I/O connections take theirs; the explicit transactions the others.
        if (!m_connections.OnOriginatorMessage(pMsg)) {
            bKept = m_originatorHandler && m_originatorHandler(pMsg);
        }
    }
    if (!bKept) {
        m_pool.Free(pMsg);
    }
}

void CEipStack::DispatchQueued()
{
    for (std::size_t n = m_queue.Count(); n > 0; --n) {
        StackMessage* p = m_queue.Pop();
        if (p == nullptr) {
            break;
        }
        DispatchOne(p);
        while (!m_deferredEvents.empty()) {
            std::uint32_t dwEvent = m_deferredEvents.front();
            m_deferredEvents.erase(m_deferredEvents.begin());
            ReportEvent(dwEvent);
        }
    }
}

std::int64_t CEipStack::TakeWaitingDatagrams()
{
    // After a stall the I/O socket may hold a full buffer: everything that waits is taken, so a
    // peer is judged by what reached the host, however much junk came with it. A flood that goes on
    // may keep it from emptying: what is left came after the last datagram read.
    if (m_ioSocket == INVALID_SOCKET) {
        return m_clock();
    }
    ReadIoSocket(m_nIoBacklogLimit, false);
    DispatchQueued();
    return m_port.ReadUntilUs(m_ioSocket);
}

std::size_t CEipStack::ReadIoSocket(std::size_t nLimit, bool bYield)
{
    std::size_t nRead = 0;
    while (m_ioSocket != INVALID_SOCKET && nRead < nLimit) {
        std::span<const ST_DATAGRAM> batch;
        const int n = m_port.ReceiveDatagrams(m_ioSocket, MESSAGE_DATA_SIZE, batch);
        if (n <= 0) {
            break;
        }
        if (m_ioReadHook) {
            m_ioReadHook(batch.size(), !bYield);
        }
        for (const ST_DATAGRAM& d : batch) {
            TakeIoDatagram(d);
        }
        nRead += static_cast<std::size_t>(n);
        // A batch that was not full emptied the socket.
        if (static_cast<std::size_t>(n) < DATAGRAM_BATCH) {
            break;
        }
        if (bYield && (m_port.TickWaiting() || UsUntilNextDeadline() == 0)) {
            break;
        }
        // A catch-up that goes on sends what falls due meanwhile: the peers judge this stack too.
        if (!bYield && UsUntilNextDeadline() == 0) {
            m_connections.ProductionStep();
        }
    }
    return nRead;
}

void CEipStack::TakeIoDatagram(const ST_DATAGRAM& d)
{
    // Consumed only while the stack runs; junk (a datagram cut short, another item, an unknown
    // connection ID or sender) costs a lookup at most.
    if (d.bTruncated || m_state.State() != STACK_RUNNING ||
        !m_connections.Wanted({d.pData, d.nLength}, d.dwAddr)) {
        return;
    }
    CpfContext ctx;
    if (Cpf_Parse(ctx, {d.pData, d.nLength}) && m_connections.Consume(ctx, d.dwAddr, d.llArrivedUs) == IO_TAKEN &&
        m_consumedHook) {
        m_consumedHook(d.dwAddr, d.llArrivedUs);
    }
}

void CEipStack::HandleSocketEvent(const ST_SOCKET_EVENT& ev)
{
    switch (ev.byCode) {
    case SOCK_EVENT_ACCEPTED:
        m_encap.OnAccept(ev.socket);
        break;
    case SOCK_EVENT_TCP_READABLE:
        m_encap.OnTcpReceive(ev.socket);
        break;
    case SOCK_EVENT_UDP_READABLE:
        if (ev.socket == m_ioSocket) {
            ReadIoSocket(IO_READ_LIMIT_PER_PASS, true);
        } else {
            m_encap.OnUdpReceive(ev.socket);
        }
        break;
    case SOCK_EVENT_CONNECTED:
        m_encap.OnConnected(ev.socket);
        break;
    case SOCK_EVENT_CLOSED:
        m_encap.OnClose(ev.socket);
        break;
    default:
        break;
    }
}

std::int64_t CEipStack::UsUntilNextDeadline() const
{
    const std::int64_t llNext = m_connections.NextProductionUs();
    if (llNext == CIoLayer::NO_DEADLINE) {
        return CIoLayer::NO_DEADLINE;
    }
    const std::int64_t llLeft = llNext - m_clock();
    return llLeft > 0 ? llLeft : 0;
}

int CEipStack::WaitBoundMs(int nWaitMs) const
{
    const std::int64_t llLeft = UsUntilNextDeadline();
    if (llLeft == CIoLayer::NO_DEADLINE) {
        return nWaitMs;
    }
    // Rounded up: waking a little late is corrected by the next deadline, waking early only costs a pass.
    const std::int64_t llMs = (llLeft + 999) / 1000;
    return llMs < nWaitMs ? static_cast<int>(llMs) : nWaitMs;
}

void CEipStack::Pass(int nWaitMs)
{
    if (!m_bStarted) {
        return;
    }
    ++m_nPasses;
    TimerStep();
    WatchdogWhenDue();
    m_connections.ProductionStep();
    // Every message queued before this pass is dispatched in it.
    DispatchQueued();
    ST_POLL_RESULT result = m_port.PollStep(m_queue.Count() > 0 ? 0 : WaitBoundMs(nWaitMs));
    HandleSocketEvent(result.connect);
    HandleSocketEvent(result.ready);
}

} // namespace eip
