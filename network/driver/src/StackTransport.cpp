/*
 * Maps the originator's transport calls onto the stack's encapsulation layer by slot. SetTarget,
 * Clear and the reset go straight to that slot's link. Send copies the CPF items into a message
 * from the stack's pool, marks it for the originator route over TCP with the caller's sender
 * context, hands it to the layer and frees it at once.
 */
#include "StackTransport.h"

#include <cstring>

#include "encap/EncapLayer.h"
#include "port/StackMessage.h"
#include "stack/EipStack.h"

namespace nethra {

void CStackTransport::SetTarget(std::uint16_t wSlot, std::uint32_t dwAdrIP, std::uint16_t wPort)
{
    m_rStack.Encap().ClearLink(wSlot);
    m_rStack.Encap().SetLinkTarget(wSlot, dwAdrIP, wPort);
}

void CStackTransport::Clear(std::uint16_t wSlot)
{
    m_rStack.Encap().ClearLink(wSlot);
}

bool CStackTransport::ResetIfOutOfStep(std::uint16_t wSlot)
{
    return m_rStack.Encap().ResetLinkIfStalled(wSlot);
}

std::uint32_t CStackTransport::Send(std::uint16_t wSlot, std::uint8_t byEnvelope, const std::uint8_t abyContext[8],
                                    const std::vector<std::uint8_t>& vecItems)
{
    // An item list larger than one stack message fails before any buffer is taken, as kErrSocket
    // with no socket error added.
    if (vecItems.size() > eip::MESSAGE_DATA_SIZE)
        return kErrSocket;
    eip::StackMessage* pMsg = m_rStack.Pool().Alloc();
    if (!pMsg)
        return kErrSocket + 105; // no buffer space
    std::memcpy(pMsg->abyData, vecItems.data(), vecItems.size());
    pMsg->nOffset = 0;
    pMsg->nLength = vecItems.size();
    pMsg->byEnvelope = byEnvelope;
    pMsg->wRoute = eip::ROUTE_ORIGINATOR;
    pMsg->wTransport = eip::TRANSPORT_TCP;
    pMsg->link = wSlot;
    std::memcpy(pMsg->abySenderContext, abyContext, 8);
    // The encapsulation layer copies what it keeps.
    const std::uint32_t dwError = m_rStack.Encap().SendOriginatorRequest(pMsg);
    // Freed on success and failure alike; the layer's code (0, kLinkBusy or an error) is returned
    // as it is.
    m_rStack.Pool().Free(pMsg);
    return dwError;
}

} // namespace nethra
