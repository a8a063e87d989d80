// The originator transactions' view of the stack's encapsulation links.
#pragma once

#include "Originator.h"

namespace eip {
class CEipStack;
}

namespace nethra {

// The IOriginatorTransport that COriginator drives when it runs on the stack; every call goes
// through one CEipStack.
class CStackTransport : public IOriginatorTransport {
public:
    explicit CStackTransport(eip::CEipStack& rStack) : m_rStack(rStack) {}
    void SetTarget(std::uint16_t wSlot, std::uint32_t dwAdrIP, std::uint16_t wPort) override;
    void Clear(std::uint16_t wSlot) override;
    std::uint32_t Send(std::uint16_t wSlot, std::uint8_t byEnvelope, const std::uint8_t abyContext[8],
                       const std::vector<std::uint8_t>& vecItems) override;
    bool ResetIfOutOfStep(std::uint16_t wSlot) override;

private:
    // Held by reference, so the stack must outlive this transport.
    eip::CEipStack& m_rStack;
};

} // namespace nethra
