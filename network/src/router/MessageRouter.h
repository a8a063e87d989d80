// The message router: a Message Router request (service, path, data) to the class
// that serves it, and the Message Router response back.
#pragma once

#include "common/ByteReader.h"
#include "cpf/Cpf.h"
#include "router/Epath.h"

#include <array>
#include <cstdint>
#include <span>

namespace eip {

class CEipStack;
struct StackMessage;

inline constexpr std::size_t MR_REPLY_CAPACITY = 1400;

struct MrRequest {
    CpfContext* pContext = nullptr;
    StackMessage* pMsg = nullptr;
    EpathInfo path;
    std::span<const std::uint8_t> requestData; // what follows the request path
    std::span<const std::uint8_t> rawRequest;  // from the service byte on
    std::uint8_t* pReply = nullptr;            // the handler's response data
    std::size_t nReplyCapacity = 0;
    std::size_t nReplyLength = 0;
    std::uint8_t byService = 0;
    std::uint8_t byGeneralStatus = 0xFF;
    std::uint16_t wExtendedStatus = 0xFFFF;
    bool bReplyNow = true;
    void* pClassData = nullptr;
    void* pInstanceData = nullptr;
    // Sockaddr info items that follow the data item of the reply (a Forward_Open's).
    std::array<std::uint8_t, 40> abyReplyItems{};
    std::size_t nReplyItems = 0;
    int nRejectKind = 0; // Forward_Open refusals: 1 format, 2 resource, 3 other

    CByteWriter ReplyWriter() { return CByteWriter(pReply, nReplyCapacity); }
    void SetStatus(std::uint8_t byGeneral, std::uint16_t wExtended = 0xFFFF)
    {
        byGeneralStatus = byGeneral;
        wExtendedStatus = wExtended;
    }
};

class CMessageRouter {
public:
    explicit CMessageRouter(CEipStack& stack) : m_stack(stack) {}

    // A SendRRData/SendUnitData request of a target session: parsed, dispatched, answered.
    // True when the message was kept (answered later).
    bool HandleTargetRequest(StackMessage* pMsg);
    // Routes an unconnected request (service, path size, path, data) and fills req.
    void RouteRequest(MrRequest& req, std::span<const std::uint8_t> request);
    // Builds the Message Router response (service | 0x80, 0, status, additional status,
    // data) into w; false when it does not fit.
    static bool WriteResponse(CByteWriter& w, const MrRequest& req);
    // Answers a request kept pending: reply is a complete Message Router response.
    bool SendPendingReply(StackMessage* pMsg, std::span<const std::uint8_t> reply);

private:
    void Dispatch(MrRequest& req);
    bool SendReply(StackMessage* pMsg, const CpfContext& ctx, std::span<const std::uint8_t> response,
                   std::span<const std::uint8_t> items = {});

    CEipStack& m_stack;
    std::uint32_t m_dwDropped = 0;
};

} // namespace eip
