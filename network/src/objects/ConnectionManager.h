// The Connection Manager object (class 0x06) on the target side.
#pragma once

#include "objects/ObjectRegistry.h"

#include <cstdint>

namespace eip {

class CEipStack;
struct MrRequest;

struct ST_CM_ATTRIBUTES {
    std::uint16_t wOpenRequests = 0;
    std::uint16_t wOpenFormatRejects = 0;
    std::uint16_t wOpenResourceRejects = 0;
    std::uint16_t wOpenOtherRejects = 0;
    std::uint16_t wCloseRequests = 0;
    std::uint16_t wCloseFormatRequests = 0;
    std::uint16_t wCloseOtherRequests = 0;
    std::uint16_t wConnectionTimeouts = 0;
};

class CConnectionManager {
public:
    explicit CConnectionManager(CEipStack& stack) : m_stack(stack) {}

    bool Init();
    void Exit();
    static void Service(CEipStack& stack, MrRequest& req);

    // The connection serial counter: never 0.
    std::uint16_t NextSerial();
    // RPI × 4 × 2^multiplier (multiplier 0 to 7), else the RPI itself.
    static std::uint32_t TimeoutOf(std::uint32_t dwRpiUs, std::uint8_t byMultiplier);

    const ST_CM_ATTRIBUTES& Attributes() const { return m_attr; }
    // A connection closed by its time-out (I/O watchdog, Forward_Open reply, explicit inactivity).
    void CountTimeout() { ++m_attr.wConnectionTimeouts; }

private:
    void ForwardOpen(MrRequest& req);
    void ForwardClose(MrRequest& req);
    void UnconnectedSend(MrRequest& req);
    void InstanceService(MrRequest& req);

    CEipStack& m_stack;
    ST_CM_ATTRIBUTES m_attr;
    ClassAttributes m_classAttr{1, 1, 1, 7, 13};
    std::uint16_t m_wSerial = 0;
};

} // namespace eip
