/*
 * Holds a fixed pool of connection objects, used both for connections this stack originates from
 * current CCO instances and for connections that peers open to it, and ties each open one to the
 * I/O layer m_io. On the originator side, StartAll claims an object and a device link per instance
 * and queues it. OpenQueueJob then sends one Forward_Open per call. The reply comes back through
 * OnOriginatorMessage, matched by sender context, and OnForwardOpenReply starts the I/O.
 * OriginatorEvent moves originators between lists, sets their status words and writes the CCO
 * status. Timer and watchdog steps close what timed out, and StopAll keeps device links until
 * their Forward_Close replies arrive.
 */
#include "objects/ConnectionObjects.h"

#include "common/ByteReader.h"
#include "common/CipCodes.h"
#include "cpf/Cpf.h"
#include "objects/Cco.h"
#include "router/MessageRouter.h"
#include "stack/EipStack.h"

#include <cstdio>
#include <cstring>

namespace eip {

namespace {

// Equals the CcoInstance default status. It is written back while a connection is queued or being
// opened.
constexpr std::uint8_t CCO_STATUS_NOT_STARTED = 0xD0;
constexpr std::uint16_t EXT_CONNECTION_TIMED_OUT = 0x0203;
constexpr std::uint16_t EXT_OPEN_TIMED_OUT = 0x0204;
constexpr std::uint16_t EXT_NOT_SENT = 796;
// The first two bytes of every originator request's sender context, so replies to this code can be
// told apart from other traffic on the link.
constexpr std::uint8_t CONTEXT_MARK[2] = {'I', 'O'};

std::uint16_t ConnectionType(std::uint16_t wParams)
{
    // The connection type sits in bits 13 and 14 of the network parameters. The code treats 0 as
    // no data, 1 as multicast and 2 as point-to-point, and refuses 3. Example: 0x4000 gives 2.
    return static_cast<std::uint16_t>((wParams >> 13) & 3);
}

bool IsClass1(std::uint8_t byTransport)
{
    return (byTransport & 0x0F) == 1;
}

// The data bytes of a direction: the connection size less the sequence count and the header.
std::uint16_t DataSize(std::uint16_t wParams, bool bClass1, EN_IO_HEADER_MODE eMode)
{
    // The low 9 bits hold the connection size. Example: params 0x4020 (32 bytes), class 1 and a
    // run/idle header give 32 − 2 − 4 = 26. Results below zero clamp to 0.
    const int n = static_cast<int>(wParams & 0x1FF) - (bClass1 ? 2 : 0) - (eMode == IO_HEADER_RUN_IDLE ? 4 : 0);
    return static_cast<std::uint16_t>(n > 0 ? n : 0);
}

// "a.b.c.d", nothing else: each part 1 to 3 digits, at most 255.
bool ParseDottedQuad(std::span<const std::uint8_t> text, std::uint32_t& dwAddr)
{
    std::uint32_t dw = 0;
    std::size_t nPart = 0, nDigits = 0;
    std::uint32_t dwValue = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        const int c = i < text.size() ? text[i] : '.';
        if (c >= '0' && c <= '9') {
            dwValue = dwValue * 10 + static_cast<std::uint32_t>(c - '0');
            // Caps each part at three digits and 255, so "256" and "0001" fail while "010" reads
            // as 10.
            if (++nDigits > 3 || dwValue > 255) {
                return false;
            }
        } else if (c == '.' && nDigits > 0) {
            dw = (dw << 8) | dwValue;
            ++nPart;
            nDigits = 0;
            dwValue = 0;
        } else {
            return false;
        }
    }
    dwAddr = dw;
    // Five or more parts fail here even though each one parsed.
    return nPart == 4;
}

// The port segment with an extended link address that starts a path: its length and the address.
bool LinkAddressOfPath(const std::vector<std::uint8_t>& path, std::size_t& nSegment, std::uint32_t& dwAddr)
{
    // The next byte after the port segment counts the address characters.
    if (path.size() < 2 || (path[0] & 0xF0) != 0x10) {
        return false;
    }
    const std::size_t n = path[1];
    // The address is padded to an even length: 8 characters give a 10-byte segment, 9 give 12.
    nSegment = 2 + n + (n & 1);
    // The length check comes first, so the parse never reads past the path.
    return nSegment <= path.size() && ParseDottedQuad({path.data() + 2, n}, dwAddr);
}

} // namespace

bool CConnectionObjects::Init()
{
    for (auto& o : m_objects) {
        o = ST_CONNECTION_OBJECT{};
    }
    // Statistics slot 0 holds totals and slot d + 1 holds device d. Count and OpenIo update both.
    m_statistics.fill(ST_CONN_STATISTICS{});
    m_devices.fill(0);
    m_closing.fill(0);
    m_waiting.clear();
    CStackPort& port = m_stack.Port();
    // m_io gets three callbacks. One sends a datagram to IO_PORT on the stack's I/O socket,
    // returning false while that socket is missing. One locks or unlocks the port mutex it names.
    // One reports received data.
    m_io.Init(
        [this](std::uint32_t dwAddr, std::span<const std::uint8_t> datagram) {
            const SOCKET s = m_stack.IoSocket();
            return s != INVALID_SOCKET && m_stack.Port().Send(s, true, dwAddr, IO_PORT, datagram.data(), datagram.size());
        },
        [&port](int nMutex, bool bLock) {
            if (bLock) {
                port.Lock(nMutex);
            } else {
                port.Unlock(nMutex);
            }
        },
        [](const std::uint8_t* p, std::size_t n) {
            if (n > 0) {
                std::printf("Received new data %02X\n", p[0]);
                std::fflush(stdout);
            }
        });
    return true;
}

void CConnectionObjects::Exit()
{
    for (auto& o : m_objects) {
        // I/O is closed only for objects in use, and then every slot is reset.
        if (o.bInUse) {
            CloseIo(o);
        }
        o = ST_CONNECTION_OBJECT{};
    }
    // Device slot 0 is never used. Each slot holding an address has its encapsulation link
    // cleared.
    for (std::size_t d = 1; d < m_devices.size(); ++d) {
        if (m_devices[d] != 0) {
            m_stack.Encap().ClearLink(d);
        }
    }
    m_devices.fill(0);
    m_closing.fill(0);
    m_waiting.clear();
    m_io.Exit();
}

int CConnectionObjects::Take()
{
    for (std::size_t i = 0; i < m_objects.size(); ++i) {
        if (!m_objects[i].bInUse) {
            m_objects[i] = ST_CONNECTION_OBJECT{};
            m_objects[i].bInUse = true;
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CConnectionObjects::GiveBack(ST_CONNECTION_OBJECT& obj)
{
    // Leaving the lists first takes the index out of m_waiting before the reset clears eList.
    Move(obj, CONN_LIST_NONE);
    CloseIo(obj);
    obj = ST_CONNECTION_OBJECT{};
}

ST_CONNECTION_OBJECT* CConnectionObjects::ObjectOfInstance(std::uint16_t wInstance)
{
    for (auto& o : m_objects) {
        // Only originator objects carry a CCO instance number, so target connections are never
        // returned.
        if (o.bInUse && o.bOriginator && o.wCcoInstance == wInstance) {
            return &o;
        }
    }
    return nullptr;
}

bool CConnectionObjects::WriteOutput(ST_CONNECTION_OBJECT& obj, const std::uint8_t* p, std::size_t n)
{
    // An originator sends O->T data and a target sends T->O; OpenIo gives the production this same
    // buffer and mutex. Data longer than the buffer is refused, and shorter data leaves the rest
    // of the buffer unchanged.
    std::vector<std::uint8_t>& out = obj.bOriginator ? obj.otData : obj.toData;
    if (n > out.size()) {
        return false;
    }
    const int nMutex = obj.bOriginator ? MUTEX_DATA_OT : MUTEX_DATA_TO;
    m_stack.Port().Lock(nMutex);
    std::memcpy(out.data(), p, n);
    // Set under the mutex. The production reads this flag through pwNewData.
    obj.wNewData = 1;
    m_stack.Port().Unlock(nMutex);
    return true;
}

void CConnectionObjects::Move(ST_CONNECTION_OBJECT& obj, EN_CONN_LIST eList)
{
    const auto wIndex = static_cast<std::uint16_t>(Index(obj));
    // m_waiting changes only when the object enters or leaves the waiting list, so an index
    // appears there at most once.
    if (obj.eList == CONN_LIST_WAITING && eList != CONN_LIST_WAITING) {
        std::erase(m_waiting, wIndex);
    }
    if (eList == CONN_LIST_WAITING && obj.eList != CONN_LIST_WAITING) {
        m_waiting.push_back(wIndex);
    }
    obj.eList = eList;
}

void CConnectionObjects::CloseIo(ST_CONNECTION_OBJECT& obj)
{
    // Both handles return to -1, and a joined group is left while the socket exists. The object
    // stays in use and on its list.
    m_io.RemoveProduction(obj.nProduction);
    m_io.RemoveConsumption(obj.nConsumption);
    obj.nProduction = -1;
    obj.nConsumption = -1;
    if (obj.dwJoinedGroup != 0 && m_stack.IoSocket() != INVALID_SOCKET) {
        m_stack.Port().LeaveMulticast(m_stack.IoSocket(), obj.dwJoinedGroup);
    }
    obj.dwJoinedGroup = 0;
    obj.wChannelState = 0;
    obj.dwOpenCountdownUs = 0;
}

bool CConnectionObjects::OpenIo(ST_CONNECTION_OBJECT& obj, bool bOriginator, std::uint32_t dwProducedDest)
{
    const bool bClass1 = IsClass1(obj.byTransport);
    const std::size_t nObject = Index(obj);
    // Counters for the object's device (slot wDevice + 1) and for the totals (slot 0).
    ST_IO_COUNTERS* apCounters[2] = {&m_statistics[obj.wDevice + 1u].io, &m_statistics[0].io};
    // An originator produces O->T and consumes T->O; a target the reverse.
    const std::uint16_t wProducedParams = bOriginator ? obj.wOtParams : obj.wToParams;
    const std::uint16_t wConsumedParams = bOriginator ? obj.wToParams : obj.wOtParams;
    // Originator header modes come from flag bits 1–3 (produced) and 4–6 (consumed). A target
    // produces without a header and consumes with the run/idle header, which matches the buffer
    // sizes set in TargetForwardOpen.
    const EN_IO_HEADER_MODE eProduced =
        bOriginator ? IoHeaderMode(static_cast<std::uint16_t>((obj.wFlags >> 1) & 7)) : IO_HEADER_NONE;
    const EN_IO_HEADER_MODE eConsumed =
        bOriginator ? IoHeaderMode(static_cast<std::uint16_t>((obj.wFlags >> 4) & 7)) : IO_HEADER_RUN_IDLE;
    std::vector<std::uint8_t>& produced = bOriginator ? obj.otData : obj.toData;
    std::vector<std::uint8_t>& consumed = bOriginator ? obj.toData : obj.otData;
    // A direction of type 0 gets no production or consumption, so its handle stays -1.
    if (ConnectionType(wProducedParams) != 0) {
        ST_IO_PRODUCTION p;
        p.wOwner = static_cast<std::uint16_t>(nObject);
        p.dwConnectionId = bOriginator ? obj.dwOtConnId : obj.dwToConnId;
        p.dwDestAddr = dwProducedDest;
        p.dwIntervalUs = bOriginator ? obj.dwOtRpi : obj.dwToRpi;
        p.pData = produced.data();
        p.wSize = static_cast<std::uint16_t>(produced.size());
        p.eMode = eProduced;
        p.bClass1 = bClass1;
        p.nMutex = bOriginator ? MUTEX_DATA_OT : MUTEX_DATA_TO;
        p.pwNewData = &obj.wNewData;
        p.apCounters[0] = apCounters[0];
        p.apCounters[1] = apCounters[1];
        obj.nProduction = m_io.AddProduction(p);
        if (obj.nProduction < 0) {
            CloseIo(obj);
            return false;
        }
    }
    if (ConnectionType(wConsumedParams) != 0) {
        ST_IO_CONSUMPTION c;
        c.wOwner = static_cast<std::uint16_t>(nObject);
        c.dwConnectionId = bOriginator ? obj.dwToConnId : obj.dwOtConnId;
        c.dwPeerAddr = obj.dwDeviceAddr;
        // The consumer time-out comes from the peer's RPI. Example: 50000 µs with multiplier 1
        // reloads to 400000 µs.
        c.dwReloadUs = CConnectionManager::TimeoutOf(bOriginator ? obj.dwToRpi : obj.dwOtRpi, obj.byMultiplier);
        c.pData = consumed.data();
        c.wSize = static_cast<std::uint16_t>(consumed.size());
        c.eMode = eConsumed;
        c.bClass1 = bClass1;
        c.nMutex = bOriginator ? MUTEX_DATA_TO : MUTEX_DATA_OT;
        c.pwRunIdle = &obj.wRunIdle;
        c.apCounters[0] = apCounters[0];
        c.apCounters[1] = apCounters[1];
        obj.nConsumption = m_io.AddConsumption(c);
        // A failure also removes anything already added, such as the production.
        if (obj.nConsumption < 0) {
            CloseIo(obj);
            return false;
        }
    }
    // Channel state 3 marks running I/O. Elsewhere, 6 means waiting for a Forward_Open reply and
    // 0xFFFF means a busy link.
    obj.wChannelState = 3;
    return true;
}

void CConnectionObjects::SetWords(ST_CONNECTION_OBJECT& obj, std::uint16_t wWord)
{
    obj.wOtWord = wWord;
    obj.wToWord = wWord;
}

void CConnectionObjects::Count(ST_CONNECTION_OBJECT& obj, int nCounter)
{
    // Counter 0 counts failed sends and failed I/O set-ups, 1 counts time-outs and closes, and 2
    // counts refusals.
    ++m_statistics[obj.wDevice + 1u].awCounters[nCounter];
    ++m_statistics[0].awCounters[nCounter];
}

void CConnectionObjects::OriginatorEvent(ST_CONNECTION_OBJECT& obj, int nEvent, std::uint8_t byGeneral,
                                         std::uint16_t wExtended)
{
    // The CCO status is written for every event. A number with no current instance is skipped.
    if (CcoInstance* pInst = m_stack.Cco().Current(obj.wCcoInstance)) {
        pInst->byGeneralStatus = byGeneral;
        pInst->wExtendedStatus = wExtended;
    }
    // With general status 252 the status words show the extended status instead of a fixed word.
    // Otherwise this value is not used.
    const std::uint16_t wOrExtended = byGeneral == 252 ? wExtended : 0;
    // Events: 1 queued, 2 Forward_Open sent, 3 send failed, 4 refused or open timed out, 5 open, 6
    // I/O not started, 7 connection lost, 8 closing. Events 3, 4, 6 and 7 requeue with
    // OPEN_RETRY_SCANS calls to wait.
    switch (nEvent) {
    case 1:
        Move(obj, CONN_LIST_WAITING);
        SetWords(obj, CONN_WORD_WAITING);
        break;
    case 2:
        Move(obj, CONN_LIST_OPENING);
        break;
    case 3:
        Move(obj, CONN_LIST_WAITING);
        obj.wRetry = OPEN_RETRY_SCANS;
        Count(obj, 0);
        SetWords(obj, byGeneral == 252 ? wOrExtended : CONN_WORD_RUNNING);
        break;
    case 4:
        // A refusal during an open also stops the reply countdown, so ConnectionTimerStep does not
        // fire again for it.
        if (obj.wChannelState == 6) {
            obj.wChannelState = 0;
            obj.dwOpenCountdownUs = 0;
        }
        Move(obj, CONN_LIST_WAITING);
        obj.wRetry = OPEN_RETRY_SCANS;
        // Example: general status 1 with EXT_OPEN_TIMED_OUT counts as a time-out (counter 1). Any
        // other refusal counts as counter 2.
        Count(obj, byGeneral == 1 && wExtended == EXT_OPEN_TIMED_OUT ? 1 : 2);
        SetWords(obj, byGeneral == 252 ? wOrExtended : CONN_WORD_REFUSED);
        break;
    case 5:
        Move(obj, CONN_LIST_OPEN);
        SetWords(obj, CONN_WORD_RUNNING);
        break;
    case 6:
        Move(obj, CONN_LIST_WAITING);
        obj.wRetry = OPEN_RETRY_SCANS;
        Count(obj, 0);
        SetWords(obj, byGeneral == 252 ? wOrExtended : CONN_WORD_RUNNING);
        break;
    case 7:
        Move(obj, CONN_LIST_WAITING);
        obj.wRetry = OPEN_RETRY_SCANS;
        Count(obj, 1);
        SetWords(obj, CONN_WORD_WAITING);
        break;
    case 8:
        SetWords(obj, CONN_WORD_CLOSING);
        break;
    default:
        break;
    }
}

std::uint16_t CConnectionObjects::SetUpDevice(const CcoInstance& inst)
{
    if (inst.wMappingFormat == CCO_PATH_BY_INSTANCE) {
        // Nothing in the instance names the connection it refers to.
        std::printf("Connection Instance %d not found\n", 0);
        return 0xFFFF;
    }
    // Other mapping formats, and paths without a parseable nonzero address, return 0, which
    // StartAll treats as a failure.
    if (inst.wMappingFormat != CCO_PATH_WITH_ADDRESS) {
        return 0;
    }
    std::size_t nSegment = 0;
    std::uint32_t dwAddr = 0;
    if (!LinkAddressOfPath(inst.path, nSegment, dwAddr) || dwAddr == 0) {
        return 0;
    }
    // Connections to the same address share one device slot and link.
    for (std::uint16_t d = 1; d < m_devices.size(); ++d) {
        if (m_devices[d] == dwAddr) {
            return d;
        }
    }
    // New slots are searched from 1 up to one below the last index. When one is found, the
    // encapsulation link is aimed at the address on ENCAP_PORT.
    for (std::uint16_t d = 1; d < m_devices.size() - 1; ++d) {
        if (m_devices[d] == 0) {
            m_devices[d] = dwAddr;
            m_stack.Encap().SetLinkTarget(d, dwAddr, ENCAP_PORT);
            return d;
        }
    }
    std::printf("No more devices available!\n");
    return 0xFFFF;
}

bool CConnectionObjects::StartAll()
{
    // Links still waiting for the last stop's Forward_Close replies start afresh.
    for (std::size_t d = 1; d < m_closing.size(); ++d) {
        if (m_closing[d] != 0) {
            ReleaseDevice(d);
        }
    }
    CCco& cco = m_stack.Cco();
    for (std::uint16_t i = 1; i <= CCO_MAX_INSTANCES; ++i) {
        CcoInstance* pInst = cco.Current(i);
        if (pInst == nullptr) {
            continue;
        }
        // Instances with flag bit 0 set, or with a transport class above 1, are not started and
        // keep the not-started status.
        if ((pInst->wFlags & 1) != 0 || (pInst->byTransport & 0x0F) > 1) {
            pInst->byGeneralStatus = CCO_STATUS_NOT_STARTED;
            pInst->wExtendedStatus = 1;
            continue;
        }
        const int n = Take();
        // Device 0, or any number from ORIGINATOR_DEVICE_COUNT up, fails the whole start.
        const std::uint16_t wDevice = n < 0 ? 0 : SetUpDevice(*pInst);
        if (n < 0 || wDevice == 0 || wDevice >= ORIGINATOR_DEVICE_COUNT) {
            if (n >= 0) {
                GiveBack(m_objects[static_cast<std::size_t>(n)]);
            }
            StopAll(); // what started so far goes back too
            return false;
        }
        ST_CONNECTION_OBJECT& obj = m_objects[static_cast<std::size_t>(n)];
        obj.bOriginator = true;
        obj.wFlags = pInst->wFlags;
        obj.wCcoInstance = i;
        obj.wDevice = wDevice;
        obj.dwDeviceAddr = m_devices[wDevice];
        obj.byMultiplier = pInst->byTimeoutMultiplier;
        obj.byTransport = pInst->byTransport;
        obj.dwOtRpi = pInst->dwOtRpi;
        obj.dwToRpi = pInst->dwToRpi;
        obj.wOtParams = pInst->wOtParams;
        obj.wToParams = pInst->wToParams;
        obj.wVendor = pInst->wVendorId;
        // Every originator connection uses the port's originator serial. Together with the vendor
        // and the per-open serial, it forms the triad sent in Forward_Open and Forward_Close.
        obj.dwOriginatorSerial = m_stack.Port().OriginatorSerialNumber();
        const bool bClass1 = IsClass1(obj.byTransport);
        // The buffers hold only application data, sized by DataSize with the header modes that
        // OpenIo will use.
        obj.otData.assign(DataSize(obj.wOtParams, bClass1, IoHeaderMode((obj.wFlags >> 1) & 7)), 0);
        obj.toData.assign(DataSize(obj.wToParams, bClass1, IoHeaderMode((obj.wFlags >> 4) & 7)), 0);
        // Event 1 queues the object. OpenQueueJob sends its Forward_Open on a later call.
        OriginatorEvent(obj, 1, CCO_STATUS_NOT_STARTED, 1);
    }
    return true;
}

void CConnectionObjects::StopAll()
{
    for (auto& o : m_objects) {
        if (!o.bInUse) {
            continue;
        }
        if (o.bOriginator) {
            // Only open connections get a Forward_Close. The device's m_closing counts those
            // actually sent.
            if (o.eList == CONN_LIST_OPEN) {
                if (SendForwardClose(o) && o.wDevice < m_closing.size()) {
                    ++m_closing[o.wDevice];
                }
                CloseIo(o);
                OriginatorEvent(o, 8, 129, 0xFFFF);
            }
            GiveBack(o);
        } else {
            // Target connections are closed without any message to the originator.
            TargetClose(o);
        }
    }
    m_waiting.clear();
    // A link that carried a Forward_Close stays until its reply is read (or the link fails):
    // closed under an unread reply, it would end with a reset.
    for (std::size_t d = 1; d < m_devices.size(); ++d) {
        if (m_devices[d] != 0 && m_closing[d] == 0) {
            ReleaseDevice(d);
        }
    }
}

void CConnectionObjects::ReleaseDevice(std::size_t nDevice)
{
    m_stack.Encap().ClearLink(nDevice);
    m_devices[nDevice] = 0;
    m_closing[nDevice] = 0;
}

bool CConnectionObjects::ClosesPending() const
{
    for (std::uint16_t wClosing : m_closing) {
        if (wClosing != 0) {
            return true;
        }
    }
    return false;
}

void CConnectionObjects::OpenQueueJob()
{
    if (m_stack.State().State() != STACK_RUNNING) {
        return;
    }
    // Each call rotates the list at most once. Every waiting object ahead of the one sent has its
    // retry count lowered and goes to the back, and the loop stops after one send attempt.
    // Example: with retries 2 and 0, the first drops to 1 and moves back, and the second is tried.
    for (std::size_t k = m_waiting.size(); k > 0; --k) {
        const std::uint16_t wIndex = m_waiting.front();
        m_waiting.pop_front();
        ST_CONNECTION_OBJECT& obj = m_objects[wIndex];
        if (obj.wRetry > 0) {
            --obj.wRetry;
            m_waiting.push_back(wIndex);
            continue;
        }
        obj.eList = CONN_LIST_NONE; // off the waiting list while it is tried
        if (SendForwardOpen(obj)) {
            OriginatorEvent(obj, 2, CCO_STATUS_NOT_STARTED, 2);
        } else if (obj.wChannelState == 0xFFFF) {
            // The link to the device is still being opened for another connection: next scan.
            obj.wChannelState = 0;
            // Because eList was set to NONE, Move pushes the index back. Its retry count stays 0,
            // so it is tried again on the next call.
            Move(obj, CONN_LIST_WAITING);
        } else {
            // Any other failure counts as a failed send and waits OPEN_RETRY_SCANS calls.
            OriginatorEvent(obj, 3, 1, EXT_NOT_SENT);
        }
        break;
    }
}

bool CConnectionObjects::SendForwardOpen(ST_CONNECTION_OBJECT& obj)
{
    const CcoInstance* pInst = m_stack.Cco().Current(obj.wCcoInstance);
    StackMessage* pMsg = m_stack.Pool().Alloc();
    // Both lookups are checked together, and the pool message is handed back on this path too.
    if (pInst == nullptr || pMsg == nullptr) {
        m_stack.Pool().Free(pMsg);
        return false;
    }
    std::size_t nSkip = 0;
    std::uint32_t dwIgnored = 0;
    // For path-with-address instances the leading port segment is dropped, because the link
    // already goes to that device. If that segment can't be parsed, the whole path is sent.
    if (pInst->wMappingFormat == CCO_PATH_WITH_ADDRESS && !LinkAddressOfPath(pInst->path, nSkip, dwIgnored)) {
        nSkip = 0;
    }
    std::vector<std::uint8_t> path(pInst->path.begin() + static_cast<long>(nSkip), pInst->path.end());
    const std::size_t nConfig = pInst->config1.size() + pInst->config2.size();
    // Configuration data goes in a data segment (0x80) with a word count. Example: 3 bytes of
    // config1 and none of config2 give 0x80, 2, the 3 bytes, then a 0 pad byte.
    if (nConfig > 0) {
        path.push_back(0x80);
        path.push_back(static_cast<std::uint8_t>((nConfig + 1) / 2));
        path.insert(path.end(), pInst->config1.begin(), pInst->config1.end());
        path.insert(path.end(), pInst->config2.begin(), pInst->config2.end());
        if ((nConfig & 1) != 0) {
            path.push_back(0);
        }
    }
    const std::uint16_t wSerial = m_stack.ConnectionManager().NextSerial();
    const std::size_t nObject = Index(obj);
    obj.wSerial = wSerial;
    obj.dwOtConnId = 0;
    // The proposed T->O ID carries object index + 1 and the serial: object 2 with serial 7 gives
    // 0x00030007. O->T is left at 0 for the target to choose.
    obj.dwToConnId = (static_cast<std::uint32_t>(nObject + 1) << 16) | wSerial;

    std::array<std::uint8_t, 600> abyRequest{};
    CByteWriter r(abyRequest.data(), abyRequest.size());
    // Forward_Open to Connection Manager instance 1, through a 2-word path made of class segment
    // 0x20 and instance segment 0x24.
    r.U8(CIP_FORWARD_OPEN);
    r.U8(2);
    r.U8(0x20);
    r.U8(CLASS_CONNECTION_MANAGER);
    r.U8(0x24);
    r.U8(1);
    r.U8(5);   // priority/time tick
    r.U8(155); // time-out ticks: 2^5 × 155 ms
    r.U32(obj.dwOtConnId);
    r.U32(obj.dwToConnId);
    r.U16(wSerial);
    r.U16(obj.wVendor);
    r.U32(obj.dwOriginatorSerial);
    r.U8(obj.byMultiplier);
    r.Fill(0, 3);
    r.U32(obj.dwOtRpi);
    r.U16(obj.wOtParams);
    r.U32(obj.dwToRpi);
    r.U16(obj.wToParams);
    r.U8(obj.byTransport);
    // The path size is given in words, and only whole words are written.
    r.U8(static_cast<std::uint32_t>(path.size() / 2));
    r.Bytes(path.data(), path.size() & ~std::size_t{1});

    const bool bToPointToPoint = ConnectionType(obj.wToParams) == 2;
    const bool bOtMulticast = ConnectionType(obj.wOtParams) == 1;
    const bool bItems = bToPointToPoint || bOtMulticast;
    CByteWriter w(pMsg->abyData, MESSAGE_DATA_SIZE);
    // Either two items (null address and unconnected data), or four when two sockaddr items name
    // the multicast O->T group or this host for a point-to-point T->O.
    w.U16(bItems ? 4 : 2);
    w.U16(CPF_NULL_ADDRESS);
    w.U16(0);
    w.U16(CPF_UNCONNECTED_DATA);
    w.U16(static_cast<std::uint32_t>(r.Pos()));
    w.Bytes(abyRequest.data(), r.Pos());
    if (bItems) {
        const std::uint32_t dwOt = bOtMulticast ? m_stack.Port().MulticastAddress() : 0;
        const std::uint32_t dwTo = bToPointToPoint ? m_stack.Port().LocalAddress() : 0;
        Cpf_WriteSockaddrItems(w, dwOt, IO_PORT, dwTo, IO_PORT);
    }
    // If either writer overflows, the message is dropped and counts as a failed send.
    if (!r.Ok() || !w.Ok()) {
        m_stack.Pool().Free(pMsg);
        return false;
    }
    pMsg->nOffset = 0;
    pMsg->nLength = w.Pos();
    pMsg->byEnvelope = 1;
    pMsg->wRoute = ROUTE_ORIGINATOR;
    pMsg->wTransport = TRANSPORT_TCP;
    pMsg->link = obj.wDevice;
    // The sender context carries the mark, the object index and the serial, so OnOriginatorMessage
    // can match the reply to this attempt.
    const std::uint8_t abyContext[8] = {CONTEXT_MARK[0],
                                        CONTEXT_MARK[1],
                                        static_cast<std::uint8_t>(nObject),
                                        static_cast<std::uint8_t>(nObject >> 8),
                                        static_cast<std::uint8_t>(wSerial),
                                        static_cast<std::uint8_t>(wSerial >> 8),
                                        0,
                                        0};
    std::memcpy(pMsg->abySenderContext, abyContext, 8);
    const std::uint32_t dwError = m_stack.Encap().SendOriginatorRequest(pMsg);
    m_stack.Pool().Free(pMsg);
    // A busy link is flagged with channel state 0xFFFF, so OpenQueueJob requeues the object
    // without counting a failure.
    if (dwError == ENCAP_ERR_LINK_BUSY) {
        obj.wChannelState = 0xFFFF;
        return false;
    }
    if (dwError != ENCAP_ERR_NONE) {
        return false;
    }
    // State 6 and the countdown start ConnectionTimerStep's wait for the reply.
    obj.wChannelState = 6;
    obj.dwOpenCountdownUs = FORWARD_OPEN_REPLY_WAIT_US;
    return true;
}

bool CConnectionObjects::SendForwardClose(ST_CONNECTION_OBJECT& obj)
{
    StackMessage* pMsg = m_stack.Pool().Alloc();
    if (pMsg == nullptr) {
        return false;
    }
    // Priority/tick, time-out ticks, the triad in little-endian order, a path size of 0 and a
    // reserved byte.
    const std::uint8_t abyRequest[] = {CIP_FORWARD_CLOSE, 2, 0x20, CLASS_CONNECTION_MANAGER, 0x24, 1, 5, 155,
                                       static_cast<std::uint8_t>(obj.wSerial), static_cast<std::uint8_t>(obj.wSerial >> 8),
                                       static_cast<std::uint8_t>(obj.wVendor), static_cast<std::uint8_t>(obj.wVendor >> 8),
                                       static_cast<std::uint8_t>(obj.dwOriginatorSerial),
                                       static_cast<std::uint8_t>(obj.dwOriginatorSerial >> 8),
                                       static_cast<std::uint8_t>(obj.dwOriginatorSerial >> 16),
                                       static_cast<std::uint8_t>(obj.dwOriginatorSerial >> 24), 0, 0};
    CByteWriter w(pMsg->abyData, MESSAGE_DATA_SIZE);
    Cpf_WriteUnconnected(w, sizeof abyRequest);
    w.Bytes(abyRequest, sizeof abyRequest);
    pMsg->nOffset = 0;
    pMsg->nLength = w.Pos();
    pMsg->byEnvelope = 1;
    pMsg->wRoute = ROUTE_ORIGINATOR;
    pMsg->wTransport = TRANSPORT_TCP;
    pMsg->link = obj.wDevice;
    pMsg->abySenderContext[0] = CONTEXT_MARK[0];
    pMsg->abySenderContext[1] = CONTEXT_MARK[1];
    pMsg->abySenderContext[2] = 0xFF; // no object waits for the reply
    pMsg->abySenderContext[3] = 0xFF;
    const bool bSent = m_stack.Encap().SendOriginatorRequest(pMsg) == ENCAP_ERR_NONE;
    m_stack.Pool().Free(pMsg);
    return bSent;
}

bool CConnectionObjects::OnOriginatorMessage(StackMessage* pMsg)
{
    const std::size_t nDevice = pMsg->link;
    // Only messages on an active device link are taken here. Others return false and are left to
    // the caller.
    if (nDevice == 0 || nDevice >= m_devices.size() || m_devices[nDevice] == 0) {
        return false; // not a device of ours: the driver's
    }
    if (m_closing[nDevice] != 0) {
        // The link closes once every Forward_Close of the stop was answered, or when it failed.
        const bool bCloseReply = pMsg->abySenderContext[0] == CONTEXT_MARK[0] &&
                                 pMsg->abySenderContext[1] == CONTEXT_MARK[1] && pMsg->abySenderContext[2] == 0xFF &&
                                 pMsg->abySenderContext[3] == 0xFF;
        // The decrement runs only for a close reply, by short-circuit. Example: with two closes
        // sent, the first reply leaves 1 and the second reaches 0 and releases the link. A link
        // closure or an error releases it at once.
        if (pMsg->byKind == MSG_KIND_LINK_CLOSED || pMsg->dwError != 0 || (bCloseReply && --m_closing[nDevice] == 0)) {
            ReleaseDevice(nDevice);
        }
        return true;
    }
    // A failed or closed link ends every originator connection on it: an opening one as an open
    // time-out, an open one as lost. Queued connections stay queued.
    if (pMsg->byKind == MSG_KIND_LINK_CLOSED || pMsg->dwError != 0) {
        for (auto& o : m_objects) {
            if (!o.bInUse || !o.bOriginator || o.wDevice != nDevice) {
                continue;
            }
            if (o.eList == CONN_LIST_OPENING) {
                CloseIo(o);
                OriginatorEvent(o, 4, 1, EXT_OPEN_TIMED_OUT);
            } else if (o.eList == CONN_LIST_OPEN) {
                CloseIo(o);
                OriginatorEvent(o, 7, 1, EXT_CONNECTION_TIMED_OUT);
            }
        }
        return true;
    }
    // Messages without the mark are not replies to requests sent here.
    if (pMsg->abySenderContext[0] != CONTEXT_MARK[0] || pMsg->abySenderContext[1] != CONTEXT_MARK[1]) {
        return false;
    }
    const std::size_t nObject = pMsg->abySenderContext[2] | (pMsg->abySenderContext[3] << 8);
    const std::uint16_t wSerial =
        static_cast<std::uint16_t>(pMsg->abySenderContext[4] | (pMsg->abySenderContext[5] << 8));
    if (nObject < m_objects.size()) {
        ST_CONNECTION_OBJECT& obj = m_objects[nObject];
        // A reply counts only for an object still waiting with the same serial, so a late reply to
        // an earlier attempt is dropped.
        if (obj.bInUse && obj.bOriginator && obj.wChannelState == 6 && obj.wSerial == wSerial &&
            obj.eList == CONN_LIST_OPENING) {
            OnForwardOpenReply(obj, pMsg);
        }
    }
    return true;
}

void CConnectionObjects::OnForwardOpenReply(ST_CONNECTION_OBJECT& obj, StackMessage* pMsg)
{
    CpfContext ctx;
    if (!Cpf_Parse(ctx, {pMsg->Data(), pMsg->nLength}) || ctx.eKind != CPF_KIND_UNCONNECTED) {
        return; // not a reply to read: the open time-out ends it
    }
    CByteReader r(ctx.data);
    // Reply header: service, reserved byte, general status and additional-status word count. The
    // first extra word becomes the extended status (0xFFFF when there is none), and the rest are
    // skipped.
    const std::uint8_t byService = r.U8();
    r.U8();
    const std::uint8_t byGeneral = r.U8();
    const std::uint8_t byWords = r.U8();
    std::uint16_t wExtended = 0xFFFF;
    if (byWords > 0) {
        wExtended = r.U16();
        r.Skip(2u * (byWords - 1u));
    }
    if (!r.Ok() || byService != (CIP_FORWARD_OPEN | CIP_REPLY_FLAG)) {
        return;
    }
    // A refusal is passed on with the target's own status.
    if (byGeneral != 0) {
        CloseIo(obj);
        OriginatorEvent(obj, 4, byGeneral, wExtended);
        return;
    }
    const std::uint32_t dwOtId = r.U32();
    const std::uint32_t dwToId = r.U32();
    // Skips the echoed triad (8 bytes).
    r.Skip(8);
    r.Skip(8); // the two actual packet intervals
    ST_SOCKADDR_ITEM ot, to;
    // A reply with no sockaddr items is accepted, but any items present must parse.
    const bool bItems = ctx.sockaddr.empty() || Cpf_ReadSockaddrItems(ctx.sockaddr, ot, to);
    const std::uint16_t wOtType = ConnectionType(obj.wOtParams);
    const std::uint16_t wToType = ConnectionType(obj.wToParams);
    // O->T goes to the address the target named. Failing that, it goes to the stack's multicast
    // group for a multicast connection, else to the device itself.
    std::uint32_t dwOtDest = ot.bPresent && ot.dwAddr != 0 ? ot.dwAddr
                             : wOtType == 1                 ? m_stack.Port().MulticastAddress()
                                                            : obj.dwDeviceAddr;
    // Ports other than 0 or IO_PORT are refused, since datagrams are always sent to IO_PORT.
    const bool bPorts = (!ot.bPresent || ot.wPort == 0 || ot.wPort == IO_PORT) &&
                        (!to.bPresent || to.wPort == 0 || to.wPort == IO_PORT);
    if (!r.Ok() || !bItems || !bPorts || wOtType == 3 || wToType == 3) {
        CloseIo(obj);
        OriginatorEvent(obj, 4, CIP_CONNECTION_FAILURE, CM_EXT_NO_SOCKET);
        return;
    }
    obj.dwOtConnId = dwOtId;
    obj.dwToConnId = dwToId;
    // The stack's own group is joined from start to stop: never left with one connection.
    if (wToType == 1 && to.bPresent && to.dwAddr != 0 && to.dwAddr != m_stack.Port().MulticastAddress() &&
        m_stack.IoSocket() != INVALID_SOCKET && m_stack.Port().JoinMulticast(m_stack.IoSocket(), to.dwAddr)) {
        obj.dwJoinedGroup = to.dwAddr;
    }
    // A failed I/O start counts as a failed send and requeues the connection.
    if (!OpenIo(obj, true, dwOtDest)) {
        CloseIo(obj);
        OriginatorEvent(obj, 6, 1, EXT_NOT_SENT);
        return;
    }
    OriginatorEvent(obj, 5, 0, 0);
    // Directions of type 0 carry no data, so their status words show them as off instead of
    // running.
    if (wOtType == 0) {
        obj.wOtWord = CONN_WORD_OFF;
    }
    if (wToType == 0) {
        obj.wToWord = CONN_WORD_OFF;
    }
}

void CConnectionObjects::ConnectionTimerStep(std::uint32_t dwStepUs)
{
    for (auto& o : m_objects) {
        // Only objects waiting for a Forward_Open reply, with a countdown still running, are
        // checked.
        if (!o.bInUse || o.wChannelState != 6 || o.dwOpenCountdownUs == 0) {
            continue;
        }
        // Example: 250000 µs left with 100000 µs steps goes to 150000, then 50000, and the third
        // step times out.
        if (o.dwOpenCountdownUs > dwStepUs) {
            o.dwOpenCountdownUs -= dwStepUs;
            continue;
        }
        // The time-out is counted in the Connection Manager and then handled like a refusal with
        // EXT_OPEN_TIMED_OUT.
        m_stack.ConnectionManager().CountTimeout();
        CloseIo(o);
        OriginatorEvent(o, 4, 1, EXT_OPEN_TIMED_OUT);
    }
}

void CConnectionObjects::WatchdogStep(const CIoLayer::ReadWaiting& readWaiting)
{
    m_io.WatchdogStep(readWaiting, [this](std::uint16_t wOwner) {
        // The owner index comes from the I/O layer. Out-of-range or freed slots are ignored.
        if (wOwner >= m_objects.size() || !m_objects[wOwner].bInUse) {
            return;
        }
        ST_CONNECTION_OBJECT& obj = m_objects[wOwner];
        m_stack.ConnectionManager().CountTimeout();
        if (obj.bOriginator) {
            CloseIo(obj);
            OriginatorEvent(obj, 7, 1, EXT_CONNECTION_TIMED_OUT);
        } else {
            TargetClose(obj);
        }
    });
}

void CConnectionObjects::TargetClose(ST_CONNECTION_OBJECT& obj)
{
    // Counted as a close in the statistics, with the status words set to waiting, before the
    // object is freed.
    Count(obj, 1);
    SetWords(obj, CONN_WORD_WAITING);
    GiveBack(obj);
}

bool CConnectionObjects::TargetForwardClose(std::uint16_t wSerial, std::uint16_t wVendor,
                                            std::uint32_t dwOriginatorSerial)
{
    for (auto& o : m_objects) {
        // Only target connections match, and all three triad fields must agree.
        if (o.bInUse && !o.bOriginator && o.wSerial == wSerial && o.wVendor == wVendor &&
            o.dwOriginatorSerial == dwOriginatorSerial) {
            TargetClose(o);
            return true;
        }
    }
    return false;
}

void CConnectionObjects::TargetForwardOpen(MrRequest& req)
{
    // The caller checked the running state and read the triad; the whole request is read here.
    CByteReader r(req.requestData);
    r.Skip(2);
    const std::uint32_t dwOtRequested = r.U32();
    (void)dwOtRequested;
    const std::uint32_t dwToRequested = r.U32();
    const std::uint16_t wSerial = r.U16();
    const std::uint16_t wVendor = r.U16();
    const std::uint32_t dwOrigSerial = r.U32();
    const std::uint8_t byMultiplier = r.U8();
    r.Skip(3);
    const std::uint32_t dwOtRpi = r.U32();
    const std::uint16_t wOtParams = r.U16();
    const std::uint32_t dwToRpi = r.U32();
    const std::uint16_t wToParams = r.U16();
    const std::uint8_t byTransport = r.U8();
    const std::uint8_t byPathWords = r.U8();
    auto path = r.Bytes(2u * byPathWords);
    // Every refusal echoes the triad with the remaining path size, records the reject kind for the
    // Connection Manager's counters (1 format, 2 resource, 3 other) and sets identity extended
    // status 7.
    auto fail = [&](std::uint8_t byGeneral, std::uint16_t wExtended, int nReject) {
        req.SetStatus(byGeneral, wExtended);
        CByteWriter w = req.ReplyWriter();
        w.U16(wSerial);
        w.U16(wVendor);
        w.U32(dwOrigSerial);
        w.U8(byPathWords);
        w.U8(0);
        req.nReplyLength = w.Pos();
        req.nRejectKind = nReject;
        m_stack.SetIdentityExtendedStatus(7);
    };
    if (!r.Ok()) {
        fail(CIP_NOT_ENOUGH_DATA, CIP_NO_EXTENDED_STATUS, 1);
        return;
    }
    // The request must end exactly after the path.
    if (r.Remaining() > 0) {
        fail(CIP_TOO_MUCH_DATA, CIP_NO_EXTENDED_STATUS, 1);
        return;
    }
    // A triad already used by an open target connection is refused as a duplicate.
    for (const auto& o : m_objects) {
        if (o.bInUse && !o.bOriginator && o.wSerial == wSerial && o.wVendor == wVendor &&
            o.dwOriginatorSerial == dwOrigSerial) {
            fail(CIP_CONNECTION_FAILURE, CM_EXT_DUPLICATE_FORWARD_OPEN, 1);
            return;
        }
    }
    if (ConnectionType(wOtParams) == 3 || ConnectionType(wToParams) == 3) {
        fail(CIP_CONNECTION_FAILURE, CM_EXT_CONNECTION_TYPE, 1);
        return;
    }
    // A trigger (bits 4–6) above 2, or a transport class above 3, is refused.
    if (((byTransport >> 4) & 7) > 2 || (byTransport & 0x0F) > 3) {
        fail(CIP_CONNECTION_FAILURE, CM_EXT_TRANSPORT_TRIGGER, 1);
        return;
    }
    // The object is claimed here, so every later refusal must give it back.
    const int n = Take();
    if (n < 0) {
        fail(CIP_CONNECTION_FAILURE, CM_EXT_NO_CONNECTION_OBJECT, 2);
        return;
    }
    ST_CONNECTION_OBJECT& obj = m_objects[static_cast<std::size_t>(n)];
    auto writeSuccess = [&](std::uint32_t dwOt, std::uint32_t dwTo) {
        CByteWriter w = req.ReplyWriter();
        w.U32(dwOt);
        w.U32(dwTo);
        w.U16(wSerial);
        w.U16(wVendor);
        w.U32(dwOrigSerial);
        w.U32(dwOtRpi);
        w.U32(dwToRpi);
        w.U8(0);
        w.U8(0);
        req.nReplyLength = w.Pos();
        req.SetStatus(CIP_OK);
        m_stack.SetIdentityExtendedStatus(6);
    };
    // When both types are 0, the open succeeds with IDs 0 and keeps no object.
    if (ConnectionType(wOtParams) == 0 && ConnectionType(wToParams) == 0) {
        GiveBack(obj);
        writeSuccess(0, 0);
        return;
    }
    EpathInfo info;
    std::uint8_t byGeneral = 0;
    std::uint16_t wExtended = CIP_NO_EXTENDED_STATUS;
    if (!Epath_Parse(info, path, byGeneral, wExtended)) {
        GiveBack(obj);
        fail(byGeneral, wExtended, 1);
        return;
    }
    if (info.Has(EPATH_KEY)) {
        const ST_IDENTITY_DATA& id = m_stack.Identity();
        std::uint16_t wKeyFault = 0;
        // Zero key fields match anything. Example: key 2.3 with the compatibility bit passes
        // against revision 2.5. Against 2.1 it gives a revision fault, and without the bit
        // anything but 2.3 does.
        if (info.wKeyVendorId != 0 && info.wKeyVendorId != id.wVendorId) {
            wKeyFault = CM_EXT_VENDOR_OR_PRODUCT;
        } else if (info.wKeyDeviceType != 0 && info.wKeyDeviceType != id.wDeviceType) {
            wKeyFault = CM_EXT_DEVICE_TYPE;
        } else if (info.wKeyProductCode != 0 && info.wKeyProductCode != id.wProductCode) {
            wKeyFault = CM_EXT_VENDOR_OR_PRODUCT;
        } else if (info.byKeyMajor != 0 &&
                   (info.byKeyMajor != id.byMajorRevision ||
                    (info.byKeyMinor != 0 && (info.wKeyCompatibility != 0 ? info.byKeyMinor > id.byMinorRevision
                                                                          : info.byKeyMinor != id.byMinorRevision)))) {
            wKeyFault = CM_EXT_REVISION;
        }
        if (wKeyFault != 0) {
            GiveBack(obj);
            fail(CIP_CONNECTION_FAILURE, wKeyFault, 1);
            return;
        }
    }
    // The instance comes from an instance segment, else from the first connection point, else it
    // is 0.
    const std::uint16_t wInstance = info.Has(EPATH_INSTANCE) ? info.wInstance
                                    : info.wConnPointCount > 0 ? info.wConnPoint1
                                                               : 0;
    if (!info.Has(EPATH_CLASS) || !m_stack.Registry().IsConnectionTarget(info.wClass) ||
        m_stack.Registry().FindInstance(info.wClass, wInstance) == nullptr) {
        GiveBack(obj);
        fail(CIP_CONNECTION_FAILURE, CM_EXT_INVALID_SEGMENT, 1);
        return;
    }
    if ((byTransport & 0x0F) > 1) {
        // Explicit connections to this stack are not served.
        GiveBack(obj);
        fail(CIP_CONNECTION_FAILURE, CM_EXT_TRANSPORT_TRIGGER, 3);
        return;
    }
    // A connection to any other class is first offered to that class's handler as a Forward_Open
    // with status pending. Anything but CIP_OK refuses the open with the handler's status.
    if (info.wClass != CLASS_MESSAGE_ROUTER) {
        // The object itself accepts or refuses (the CCO refuses).
        MrRequest notice;
        notice.path = info;
        notice.byService = CIP_FORWARD_OPEN;
        notice.SetStatus(CIP_STATUS_PENDING);
        notice.pInstanceData = m_stack.Registry().FindInstance(info.wClass, wInstance);
        ObjectHandler handler = m_stack.Registry().Handler(info.wClass);
        if (handler == nullptr) {
            GiveBack(obj);
            fail(CIP_PRIVILEGE_VIOLATION, CIP_NO_EXTENDED_STATUS, 3);
            return;
        }
        handler(m_stack, notice);
        if (notice.byGeneralStatus != CIP_OK) {
            GiveBack(obj);
            fail(notice.byGeneralStatus, notice.wExtendedStatus, 3);
            return;
        }
    }
    obj.wSerial = wSerial;
    obj.wVendor = wVendor;
    obj.dwOriginatorSerial = dwOrigSerial;
    obj.byMultiplier = byMultiplier;
    obj.byTransport = byTransport;
    obj.dwOtRpi = dwOtRpi;
    obj.dwToRpi = dwToRpi;
    obj.wOtParams = wOtParams;
    obj.wToParams = wToParams;
    // Each ID combines the class with a fresh serial: class 0x04 with serial 0x0012 gives
    // 0x00040012. A nonzero T->O ID proposed by the originator is kept.
    obj.dwOtConnId = (static_cast<std::uint32_t>(info.wClass) << 16) | m_stack.ConnectionManager().NextSerial();
    obj.dwToConnId = dwToRequested != 0 ? dwToRequested
                                        : (static_cast<std::uint32_t>(info.wClass) << 16) |
                                              m_stack.ConnectionManager().NextSerial();
    // The originator's address: a point-to-point T->O item with address 0, or none, sends there.
    obj.dwDeviceAddr = m_stack.Encap().SessionPeerAddress(req.pMsg != nullptr ? req.pMsg->link : 0);
    ST_SOCKADDR_ITEM ot, to;
    if (req.pContext != nullptr && !req.pContext->sockaddr.empty() &&
        !Cpf_ReadSockaddrItems(req.pContext->sockaddr, ot, to)) {
        GiveBack(obj);
        fail(CIP_CONNECTION_FAILURE, CM_EXT_NO_SOCKET, 3);
        return;
    }
    const std::uint16_t wToType = ConnectionType(wToParams);
    // T->O goes to the stack's multicast group for multicast, to a nonzero address from a
    // point-to-point item, or else back to the session's peer.
    std::uint32_t dwToDest = obj.dwDeviceAddr;
    if (wToType == 1) {
        dwToDest = m_stack.Port().MulticastAddress();
    } else if (wToType == 2 && to.bPresent && to.dwAddr != 0) {
        dwToDest = to.dwAddr;
    }
    // Refused when the item names another port, when the I/O socket is missing, or when an active
    // T->O direction has nowhere to go.
    if ((to.bPresent && to.wPort != 0 && to.wPort != IO_PORT) || m_stack.IoSocket() == INVALID_SOCKET ||
        (wToType != 0 && dwToDest == 0)) {
        GiveBack(obj);
        fail(CIP_CONNECTION_FAILURE, CM_EXT_NO_SOCKET, 3);
        return;
    }
    // An O->T multicast group other than the stack's own is joined. A failed join is not treated
    // as an error.
    if (ConnectionType(wOtParams) == 1 && ot.bPresent && ot.dwAddr != 0 && ot.dwAddr != m_stack.Port().MulticastAddress() &&
        m_stack.Port().JoinMulticast(m_stack.IoSocket(), ot.dwAddr)) {
        obj.dwJoinedGroup = ot.dwAddr;
    }
    // Zeroed buffers of the requested sizes: the Message Router has no data of its own.
    const bool bClass1 = IsClass1(byTransport);
    obj.otData.assign(DataSize(wOtParams, bClass1, IO_HEADER_RUN_IDLE), 0);
    obj.toData.assign(DataSize(wToParams, bClass1, IO_HEADER_NONE), 0);
    if (!OpenIo(obj, false, dwToDest)) {
        GiveBack(obj);
        fail(CIP_CONNECTION_FAILURE, CM_EXT_NO_CONNECTION_RECORD, 2);
        return;
    }
    // The success reply and status are written only after the I/O is running.
    Move(obj, CONN_LIST_ACTIVE);
    SetWords(obj, CONN_WORD_RUNNING);
    writeSuccess(obj.dwOtConnId, obj.dwToConnId);
    // The reply carries where this side sends and receives.
    CByteWriter items(req.abyReplyItems.data(), req.abyReplyItems.size());
    // The items tell the originator an O->T address of 0 and the T->O destination, both on
    // IO_PORT. A T->O of type 0 sends 0.
    Cpf_WriteSockaddrItems(items, 0, IO_PORT, wToType == 0 ? 0 : dwToDest, IO_PORT);
    req.nReplyItems = items.Pos();
}

} // namespace eip
