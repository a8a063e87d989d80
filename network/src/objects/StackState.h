// The stack state machine: when the stack accepts connections and when it scans.
#pragma once

#include <cstdint>

namespace eip {

class CEipStack;

enum EN_STACK_STATE : std::uint8_t { STACK_STOPPED = 0, STACK_STARTING = 1, STACK_IDLE = 2, STACK_RUNNING = 3 };

enum EN_STACK_EVENT : std::uint16_t {
    STACK_EVENT_CLOSED = 0,
    STACK_EVENT_STARTING = 1,
    STACK_EVENT_IO_SOCKET = 2,
    STACK_EVENT_STARTED = 4,
    STACK_EVENT_START_SCANNING = 8,
    STACK_EVENT_STOP_SCANNING = 16,
};

// The driver events the stack reports (low 16 bits of the callback's word).
enum EN_DRIVER_EVENT : std::uint32_t {
    DRIVER_EVENT_READY = 256,
    DRIVER_EVENT_STANDBY = 257,
    DRIVER_EVENT_OPERATIONAL = 258,
    DRIVER_EVENT_CLOSED = 259,
    DRIVER_EVENT_APP_REQUEST = 512,
    DRIVER_EVENT_UNCONNECTED_SEND = 768,
};

class CStackState {
public:
    explicit CStackState(CEipStack& stack) : m_stack(stack) {}
    void Event(std::uint16_t wEvent);
    EN_STACK_STATE State() const { return m_eState; }

private:
    CEipStack& m_stack;
    EN_STACK_STATE m_eState = STACK_STOPPED;
    bool m_bSeenIoSocket = false;
    bool m_bSeenStarted = false;
};

} // namespace eip
