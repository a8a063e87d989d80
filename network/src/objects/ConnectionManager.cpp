/*
 * Serves the target-side Connection Manager. Service sends instance requests to InstanceService,
 * which answers the counter attributes itself and passes Forward_Open, Forward_Close and
 * Unconnected_Send on. Forward_Open and Forward_Close read only the connection triad here, leave
 * the connection work to the stack's connection objects, and count each outcome in m_attr. Init
 * must run before requests arrive: it seeds the serial counter from the port and registers the
 * class with instance 1. Unconnected_Send is queued for the application and is not answered at
 * once.
 */
#include "objects/ConnectionManager.h"

#include "common/CipCodes.h"
#include "objects/Objects.h"
#include "router/MessageRouter.h"
#include "stack/EipStack.h"

namespace eip {

namespace {

// The fields of a Forward_Open / Forward_Close that every reply echoes.
struct ST_CONNECTION_TRIAD {
    // Only these three fields pick out a connection, and TargetForwardClose matches on all three.
    std::uint16_t wSerial = 0;
    std::uint16_t wVendorId = 0;
    std::uint32_t dwOriginatorSerial = 0;
};

// Writes the 10-byte failure body: the triad, the remaining path size taken from the request, and
// a reserved zero byte. The caller sets the status.
void WriteFailureReply(MrRequest& req, const ST_CONNECTION_TRIAD& triad, std::uint8_t byRemainingPath)
{
    CByteWriter w = req.ReplyWriter();
    w.U16(triad.wSerial);
    w.U16(triad.wVendorId);
    w.U32(triad.dwOriginatorSerial);
    w.U8(byRemainingPath);
    w.U8(0);
    req.nReplyLength = w.Pos();
}

} // namespace

bool CConnectionManager::Init()
{
    m_attr = ST_CM_ATTRIBUTES{};
    m_classAttr = {1, 1, 1, 7, 13};
    // The counter starts from a seed supplied by the port. NextSerial increments before use, so
    // the first serial is seed + 1.
    m_wSerial = m_stack.Port().SerialSeed();
    // Init fails if either registering the class or creating instance 1 fails.
    return m_stack.Registry().Register(CLASS_CONNECTION_MANAGER, false, &CConnectionManager::Service, 1, 0,
                                       &m_classAttr) &&
           m_stack.Registry().CreateInstance(CLASS_CONNECTION_MANAGER, 1) != nullptr;
}

void CConnectionManager::Exit()
{
    m_stack.Registry().Unregister(CLASS_CONNECTION_MANAGER);
}

std::uint16_t CConnectionManager::NextSerial()
{
    // Wraps past 0: from 0xFFFF the increment gives 0, which is skipped, so the next serial is 1.
    ++m_wSerial;
    if (m_wSerial == 0) {
        m_wSerial = 1;
    }
    return m_wSerial;
}

std::uint32_t CConnectionManager::TimeoutOf(std::uint32_t dwRpiUs, std::uint8_t byMultiplier)
{
    // Example: RPI 10000 µs with multiplier 2 gives 10000 × (4 << 2) = 160000 µs.
    if (byMultiplier > 7) {
        return dwRpiUs;
    }
    return dwRpiUs * (4u << byMultiplier);
}

void CConnectionManager::Service(CEipStack& stack, MrRequest& req)
{
    CConnectionManager& cm = stack.ConnectionManager();
    // InstanceService runs only when ServeClassOrFindInstance returns true.
    if (ServeClassOrFindInstance(req, cm.m_classAttr)) {
        cm.InstanceService(req);
    }
}

void CConnectionManager::InstanceService(MrRequest& req)
{
    CByteWriter w = req.ReplyWriter();
    // Attributes 1 to 8 in attribute order, so attribute n reads aCounters[n - 1].
    const std::uint16_t aCounters[8] = {m_attr.wOpenRequests,      m_attr.wOpenFormatRejects,
                                        m_attr.wOpenResourceRejects, m_attr.wOpenOtherRejects,
                                        m_attr.wCloseRequests,     m_attr.wCloseFormatRequests,
                                        m_attr.wCloseOtherRequests, m_attr.wConnectionTimeouts};
    switch (req.byService) {
    // 28 bytes: the eight counters, then fixed zeros for the list count, the utilization and the
    // two buffer sizes.
    case CIP_GET_ATTRIBUTES_ALL:
        for (std::uint16_t w16 : aCounters) {
            w.U16(w16);
        }
        w.U16(0); // connection entry list: count 0
        w.U16(0); // CPU utilization
        w.U32(0); // max buffer size
        w.U32(0); // buffer size remaining
        req.nReplyLength = w.Pos();
        req.SetStatus(CIP_OK);
        return;
    case CIP_GET_ATTRIBUTE_SINGLE:
        if (!RequireAttribute(req)) {
            return;
        }
        // Attributes 9, 11, 12 and 13 return zeros of their sizes. Attribute 10 and anything above
        // 13 get ATTRIBUTE_NOT_SUPPORTED.
        if (req.path.wAttribute >= 1 && req.path.wAttribute <= 8) {
            w.U16(aCounters[req.path.wAttribute - 1]);
        } else if (req.path.wAttribute == 9) {
            w.Fill(0, 6);
        } else if (req.path.wAttribute == 11) {
            w.U16(0);
        } else if (req.path.wAttribute == 12 || req.path.wAttribute == 13) {
            w.U32(0);
        } else {
            req.SetStatus(CIP_ATTRIBUTE_NOT_SUPPORTED);
            return;
        }
        req.nReplyLength = w.Pos();
        req.SetStatus(CIP_OK);
        return;
    case CIP_FORWARD_CLOSE:
        ForwardClose(req);
        return;
    case CIP_UNCONNECTED_SEND:
        UnconnectedSend(req);
        return;
    case CIP_FORWARD_OPEN:
        ForwardOpen(req);
        return;
    default:
        req.SetStatus(CIP_SERVICE_NOT_SUPPORTED);
        return;
    }
}

void CConnectionManager::ForwardOpen(MrRequest& req)
{
    // Counted before any check, so every request, malformed or not, appears in wOpenRequests.
    ++m_attr.wOpenRequests;
    // Priority/tick, time-out ticks, both connection IDs, the triad, multiplier, RPIs and
    // parameters, transport, path size: 36 bytes before the connection path.
    CByteReader r(req.requestData);
    r.Skip(10);
    ST_CONNECTION_TRIAD triad;
    triad.wSerial = r.U16();
    triad.wVendorId = r.U16();
    triad.dwOriginatorSerial = r.U32();
    r.Skip(17);
    const std::uint8_t byPathWords = r.U8();
    if (!r.Ok()) {
        // Too short to answer with its own triad.
        ++m_attr.wOpenFormatRejects;
        req.SetStatus(CIP_NOT_ENOUGH_DATA);
        return;
    }
    // Outside the running state the request is refused with the state-conflict status and the
    // triad echoed. The identity extended status is set to 7, as TargetForwardOpen's refusals also
    // do.
    if (m_stack.State().State() != STACK_RUNNING) {
        ++m_attr.wOpenOtherRejects;
        req.SetStatus(CIP_CONNECTION_FAILURE, CM_EXT_STATE_CONFLICT);
        WriteFailureReply(req, triad, byPathWords);
        m_stack.SetIdentityExtendedStatus(7);
        return;
    }
    // TargetForwardOpen writes the reply itself and sets nRejectKind on a refusal: 1 is a format
    // reject, 2 a resource reject, 3 any other. Other values count nothing.
    m_stack.Connections().TargetForwardOpen(req);
    switch (req.nRejectKind) {
    case 1:
        ++m_attr.wOpenFormatRejects;
        break;
    case 2:
        ++m_attr.wOpenResourceRejects;
        break;
    case 3:
        ++m_attr.wOpenOtherRejects;
        break;
    default:
        break;
    }
}

void CConnectionManager::ForwardClose(MrRequest& req)
{
    ++m_attr.wCloseRequests;
    // Bit 0x02 of the parsed segment flags refuses the close before its data is read.
    if ((req.path.wSegmentFlags & 0x02) != 0) {
        ++m_attr.wCloseFormatRequests;
        req.SetStatus(CIP_PATH_SEGMENT_ERROR);
        return;
    }
    CByteReader r(req.requestData);
    // Skips the priority/tick and time-out ticks bytes. Forward_Close has no connection IDs, so
    // the triad starts at offset 2.
    r.Skip(2);
    ST_CONNECTION_TRIAD triad;
    triad.wSerial = r.U16();
    triad.wVendorId = r.U16();
    triad.dwOriginatorSerial = r.U32();
    const std::uint8_t byPathWords = r.U8();
    if (!r.Ok()) {
        ++m_attr.wCloseFormatRequests;
        req.SetStatus(CIP_NOT_ENOUGH_DATA);
        return;
    }
    // Only a target connection with the same serial, vendor and originator serial is closed. The
    // success reply echoes the triad with no application data.
    if (m_stack.Connections().TargetForwardClose(triad.wSerial, triad.wVendorId, triad.dwOriginatorSerial)) {
        CByteWriter w = req.ReplyWriter();
        w.U16(triad.wSerial);
        w.U16(triad.wVendorId);
        w.U32(triad.dwOriginatorSerial);
        w.U8(0); // application reply size
        w.U8(0);
        req.nReplyLength = w.Pos();
        req.SetStatus(CIP_OK);
        return;
    }
    // An unknown triad counts as an other-reason close and is answered with CONNECTION_NOT_FOUND
    // and the triad.
    ++m_attr.wCloseOtherRequests;
    req.SetStatus(CIP_CONNECTION_FAILURE, CM_EXT_CONNECTION_NOT_FOUND);
    WriteFailureReply(req, triad, byPathWords);
}

void CConnectionManager::UnconnectedSend(MrRequest& req)
{
    CAppRequestQueue& app = m_stack.AppQueue();
    if (!app.UnconnectedSendQueueReady()) {
        // The route path size follows the embedded message (and its pad byte).
        CByteReader r(req.requestData);
        // Example: an embedded message size of 5 skips 6 bytes to reach the route path size. If
        // the request is too short, that byte is sent as 0.
        r.Skip(2);
        const std::uint16_t wSize = r.U16();
        r.Skip(wSize + (wSize & 1u));
        const std::uint8_t byRoute = r.U8();
        CByteWriter w = req.ReplyWriter();
        w.U8(r.Ok() ? byRoute : 0);
        req.nReplyLength = w.Pos();
        req.SetStatus(CIP_CONNECTION_FAILURE, CM_EXT_NO_APPLICATION);
        return;
    }
    // A full queue is answered with RESOURCE_UNAVAILABLE at once.
    if (!app.QueueUnconnectedSend(req.pMsg, req.rawRequest)) {
        req.SetStatus(CIP_RESOURCE_UNAVAILABLE);
        return;
    }
    // The router is told not to reply now. DeferEvent then raises the unconnected-send driver
    // event for the queued message.
    req.bReplyNow = false;
    m_stack.DeferEvent(DRIVER_EVENT_UNCONNECTED_SEND);
}

} // namespace eip
