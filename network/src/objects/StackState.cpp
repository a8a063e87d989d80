/*
 * Moves the stack from stopped through starting and idle to running and back. It reports each move
 * to the driver and updates the Identity extended status while starting.
 */
#include "objects/StackState.h"

#include "stack/EipStack.h"

namespace eip {

void CStackState::Event(std::uint16_t wEvent)
{
    switch (wEvent) {
    case STACK_EVENT_CLOSED:
        m_eState = STACK_STOPPED;
        m_stack.ReportEvent(DRIVER_EVENT_CLOSED);
        break;
    case STACK_EVENT_STARTING:
        m_eState = STACK_STARTING;
        // Both start conditions are cleared, so a restart waits for both events again.
        m_bSeenIoSocket = false;
        m_bSeenStarted = false;
        m_stack.ReportEvent(DRIVER_EVENT_READY);
        break;
    case STACK_EVENT_IO_SOCKET:
    case STACK_EVENT_STARTED: {
        if (m_eState != STACK_STARTING) {
            break; // after the move to idle: nothing
        }
        (wEvent == STACK_EVENT_IO_SOCKET ? m_bSeenIoSocket : m_bSeenStarted) = true;
        if (m_bSeenIoSocket && m_bSeenStarted) {
            m_eState = STACK_IDLE;
            m_stack.SetIdentityExtendedStatus(7);
            m_stack.ReportEvent(DRIVER_EVENT_STANDBY);
        } else {
            m_stack.SetIdentityExtendedStatus(3);
        }
        break;
    }
    case STACK_EVENT_START_SCANNING:
        // Only a host that acts as a scanner posts it; the driver never does.
        if (m_eState == STACK_IDLE && m_stack.Cco().Locked() && m_stack.Connections().StartAll()) {
            m_eState = STACK_RUNNING;
            m_stack.ReportEvent(DRIVER_EVENT_OPERATIONAL);
        }
        break;
    case STACK_EVENT_STOP_SCANNING:
        if (m_eState == STACK_RUNNING) {
            m_stack.Connections().StopAll();
            m_eState = STACK_IDLE;
            m_stack.ReportEvent(DRIVER_EVENT_STANDBY);
        }
        break;
    default:
        break;
    }
}

} // namespace eip
