/*
 * Answers explicit requests arriving on target sessions. HandleTargetRequest parses the message's
 * CPF data and accepts only unconnected or connected items. A connected request always gets a
 * connection failure. An unconnected one goes to RouteRequest, which splits off the service, path
 * and data, parses the path and dispatches to the registered class handler. WriteResponse frames
 * the result, and SendReply wraps it in CPF for the encapsulation layer. A handler can keep a
 * request pending and answer later through SendPendingReply.
 */
#include "router/MessageRouter.h"

#include "common/CipCodes.h"
#include "stack/EipStack.h"

#include <array>

namespace eip {

bool CMessageRouter::WriteResponse(CByteWriter& w, const MrRequest& req)
{
    // The header is four bytes: the service with the reply bit, a reserved zero, the general
    // status, and the additional status size in words. That size is 1 only when an extended status
    // was set.
    w.U8(req.byService | CIP_REPLY_FLAG);
    w.U8(0);
    w.U8(req.byGeneralStatus);
    if (req.wExtendedStatus != CIP_NO_EXTENDED_STATUS) {
        w.U8(1);
        w.U16(req.wExtendedStatus);
    } else {
        w.U8(0);
    }
    w.Bytes(req.pReply, req.nReplyLength);
    return w.Ok();
}

bool CMessageRouter::HandleTargetRequest(StackMessage* pMsg)
{
    CpfContext ctx;
    ctx.pMsg = pMsg;
    // Malformed CPF data gets no reply.
    if (!Cpf_Parse(ctx, {pMsg->Data(), pMsg->nLength}) ||
        (ctx.eKind != CPF_KIND_UNCONNECTED && ctx.eKind != CPF_KIND_CONNECTED) || ctx.data.empty()) {
        ++m_dwDropped;
        return false;
    }
    const std::uint8_t byService = ctx.data[0];
    if ((byService & CIP_REPLY_FLAG) != 0) {
        ++m_dwDropped; // a reply is not a request
        return false;
    }
    // Handlers write response data into this buffer through req.pReply; it lives only for this
    // call.
    std::array<std::uint8_t, MR_REPLY_CAPACITY> abyReply{};
    MrRequest req;
    req.pContext = &ctx;
    req.pMsg = pMsg;
    req.pReply = abyReply.data();
    req.nReplyCapacity = abyReply.size();
    req.byService = byService;
    // Pending marks a request that no handler answered. Dispatch turns a pending status, with
    // bReplyNow still set, into service not supported.
    req.SetStatus(CIP_STATUS_PENDING);
    if (ctx.eKind == CPF_KIND_UNCONNECTED) {
        RouteRequest(req, ctx.data);
    } else {
        // No connection is open to this stack while it does not run: nothing matches the ID.
        req.SetStatus(CIP_CONNECTION_FAILURE);
    }
    // A handler that cleared bReplyNow has taken over the message. Returning true tells the caller
    // not to free it.
    if (!req.bReplyNow) {
        return true; // pending: the message belongs to the pending record now
    }
    // Six extra bytes cover the four header bytes plus one word of extended status.
    std::array<std::uint8_t, MR_REPLY_CAPACITY + 6> abyResponse{};
    CByteWriter w(abyResponse.data(), abyResponse.size());
    if (!WriteResponse(w, req)) {
        return false;
    }
    SendReply(pMsg, ctx, {abyResponse.data(), w.Pos()}, {req.abyReplyItems.data(), req.nReplyItems});
    return false;
}

bool CMessageRouter::SendReply(StackMessage* pMsg, const CpfContext& ctx, std::span<const std::uint8_t> response,
                               std::span<const std::uint8_t> items)
{
    std::array<std::uint8_t, MESSAGE_DATA_SIZE> abyData{};
    CByteWriter w(abyData.data(), abyData.size());
    if (ctx.eKind == CPF_KIND_CONNECTED) {
        Cpf_WriteConnected(w, ctx.dwConnectionId, ctx.wSequenceCount, response.size());
    } else {
        Cpf_WriteUnconnected(w, response.size());
    }
    w.Bytes(response);
    if (!items.empty() && ctx.eKind != CPF_KIND_CONNECTED) {
        // Offset 0 holds the CPF item count: the address and data items, plus one per 20-byte
        // item. So 40 bytes of items give a count of 4. Connected replies never carry these items.
        w.PatchU16(0, 2 + items.size() / 20); // each sockaddr info item is 20 bytes
        w.Bytes(items);
    }
    if (!w.Ok()) {
        return false;
    }
    return m_stack.Encap().SendTargetReply(pMsg, {abyData.data(), w.Pos()});
}

bool CMessageRouter::SendPendingReply(StackMessage* pMsg, std::span<const std::uint8_t> reply)
{
    CpfContext ctx;
    // A pending reply is always framed as unconnected and carries no extra items.
    ctx.eKind = CPF_KIND_UNCONNECTED;
    return SendReply(pMsg, ctx, reply);
}

void CMessageRouter::RouteRequest(MrRequest& req, std::span<const std::uint8_t> request)
{
    CByteReader r(request);
    req.rawRequest = request;
    req.byService = r.U8();
    // The path size is in 16-bit words, so a size byte of 3 takes 6 path bytes.
    const std::uint8_t byWords = r.U8();
    auto path = r.Bytes(2u * byWords);
    if (!r.Ok()) {
        // The path size is missing or the path runs past the request.
        req.SetStatus(CIP_PATH_SEGMENT_ERROR);
        return;
    }
    req.requestData = r.Rest();
    std::uint8_t byGeneral = 0;
    std::uint16_t wExtended = CIP_NO_EXTENDED_STATUS;
    if (!Epath_Parse(req.path, path, byGeneral, wExtended)) {
        req.SetStatus(byGeneral, wExtended);
        return;
    }
    if (!req.path.Has(EPATH_CLASS)) {
        // An unknown path: the platform's hook only traces it, so it is answered as preset.
        if (!m_stack.AppQueue().PendingAvailable()) {
            req.SetStatus(CIP_RESOURCE_UNAVAILABLE);
            return;
        }
        m_stack.Port().UnknownPathHook(path.data(), path.size());
        req.SetStatus(CIP_PATH_SEGMENT_ERROR);
        req.nReplyLength = 0;
        return;
    }
    Dispatch(req);
}

void CMessageRouter::Dispatch(MrRequest& req)
{
    const ClassRecord* pClass = m_stack.Registry().Find(req.path.wClass);
    if (pClass == nullptr || pClass->handler == nullptr) {
        req.SetStatus(CIP_PATH_DESTINATION_UNKNOWN);
        return;
    }
    req.pClassData = pClass->pClassData;
    // Instance data is looked up only when the path names an instance; otherwise the handler gets
    // null.
    req.pInstanceData = req.path.Has(EPATH_INSTANCE) ? m_stack.Registry().FindInstance(req.path.wClass, req.path.wInstance)
                                                    : nullptr;
    pClass->handler(m_stack, req);
    if (req.bReplyNow && req.byGeneralStatus == CIP_STATUS_PENDING) {
        req.SetStatus(CIP_SERVICE_NOT_SUPPORTED);
    }
    // If a handler reports more data than the buffer holds, its data is dropped and the status
    // becomes resource unavailable.
    if (req.nReplyLength > req.nReplyCapacity) {
        req.nReplyLength = 0;
        req.SetStatus(CIP_RESOURCE_UNAVAILABLE);
    }
}

} // namespace eip
