// Pieces of the stack without the network: the application request queue, the timer
// step's dividers and soft timer, the object registry and the state machine.
#include "StackClient.h"

#include "common/CipCodes.h"
#include "objects/Objects.h"
#include "stack/EipStack.h"

#include <gtest/gtest.h>

using namespace eip;
using eiptest::Hex;

// The queue is used without starting the stack. Each fetch hands back one queued request whole and
// sets APP_FLAG_MORE only while others still wait.
TEST(AppRequestQueueTest, FlagsOverflowAndReplies)
{
    CEipStack stack; // not started: the queue alone
    CAppRequestQueue& q = stack.AppQueue();
    ASSERT_TRUE(q.Init());
    const auto request = Hex("52 02 20 06 24 01");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(q.QueueUnconnectedSend(nullptr, request));
    }
    std::uint8_t buf[511];
    std::uint16_t wId = 0;
    std::uint16_t wFlags = 0;
    // It starts at 99, so the check below shows the fetch wrote APP_OK itself rather than leaving
    // an earlier value.
    std::uint32_t dwStatus = 99;
    EXPECT_EQ(q.FetchUnconnectedSend(wId, wFlags, buf, sizeof buf, dwStatus), request.size());
    EXPECT_EQ(dwStatus, APP_OK);
    EXPECT_EQ(wFlags, APP_FLAG_MORE);
    q.FetchUnconnectedSend(wId, wFlags, buf, sizeof buf, dwStatus);
    EXPECT_EQ(wFlags, APP_FLAG_MORE);
    q.FetchUnconnectedSend(wId, wFlags, buf, sizeof buf, dwStatus);
    EXPECT_EQ(wFlags, 0);
    EXPECT_EQ(q.FetchUnconnectedSend(wId, wFlags, buf, sizeof buf, dwStatus), 0);
    EXPECT_EQ(dwStatus, APP_NOTHING);

    // The pending requests are still waiting for their replies: answer them.
    EXPECT_EQ(q.PendingCount(), 3u);
    // Fetching does not end a request: all three still count as pending. An id that was never
    // handed out gets APP_NOT_PENDING and leaves the count unchanged.
    EXPECT_EQ(q.Reply(0x7777, Hex("d2 00 00 00")), APP_NOT_PENDING);
    // wId holds the id from the last fetch. This reply is refused as APP_BUG, yet it still takes
    // that request off the pending list, as the count of two below shows.
    EXPECT_EQ(q.Reply(wId, Hex("d2 00")), APP_BUG); // too short to be a reply
    EXPECT_EQ(q.PendingCount(), 2u);

    // 16 fit; the 17th is refused and the next fetch reports the overflow once.
    CAppRequestQueue& q2 = stack.AppQueue();
    // Exit followed by Init empties the queue before the capacity check, so the two requests still
    // pending do not count against the sixteen.
    q2.Exit();
    ASSERT_TRUE(q2.Init());
    for (int i = 0; i < 16; ++i) {
        ASSERT_TRUE(q2.QueueUnconnectedSend(nullptr, request));
    }
    EXPECT_FALSE(q2.QueueUnconnectedSend(nullptr, request));
    q2.FetchUnconnectedSend(wId, wFlags, buf, sizeof buf, dwStatus);
    EXPECT_EQ(wFlags, APP_FLAG_OVERFLOW | APP_FLAG_MORE);
    q2.FetchUnconnectedSend(wId, wFlags, buf, sizeof buf, dwStatus);
    EXPECT_EQ(wFlags, APP_FLAG_MORE);
    // Never more than the caller's buffer.
    EXPECT_EQ(q2.FetchUnconnectedSend(wId, wFlags, buf, 2, dwStatus), 2);
    q2.Exit();
}

TEST(AppRequestQueueTest, RegistryAndApplicationQueue)
{
    CEipStack stack;
    CAppRequestQueue& q = stack.AppQueue();
    ASSERT_TRUE(q.Init());
    EXPECT_NE(q.StackHandle(), 0u);
    std::uint32_t dwHandle = 0;
    // The loop starts at 1 because, after Init, the stack's own handle already holds one of the
    // sixteen slots, leaving fifteen for applications.
    for (int i = 1; i < 16; ++i) {
        ASSERT_EQ(q.RegisterApplication(dwHandle), APP_OK);
    }
    EXPECT_EQ(q.RegisterApplication(dwHandle), APP_NOTHING); // 16 registered
    // This goes to the last handle registered. Fetch returns 0x1234 as the connection value.
    ASSERT_TRUE(q.QueueApplicationRequest(dwHandle, nullptr, Hex("0e 03 20 64 24 01 30 01"), 0x1234));
    EXPECT_EQ(q.UnregisterApplication(dwHandle), APP_NOTHING); // still holds a request
    std::uint8_t buf[16];
    std::uint16_t wId = 0, wFlags = 0, wConn = 0;
    std::uint32_t dwStatus = 0;
    EXPECT_EQ(q.Fetch(dwHandle, wId, wFlags, wConn, buf, sizeof buf, dwStatus), 8);
    EXPECT_EQ(wConn, 0x1234);
    // An unknown handle returns no bytes and sets dwStatus to APP_UNKNOWN.
    EXPECT_EQ(q.Fetch(0xBAD, wId, wFlags, wConn, buf, sizeof buf, dwStatus), 0);
    EXPECT_EQ(dwStatus, APP_UNKNOWN);
    // Unregistering now succeeds because Fetch took the request. A second call finds the handle
    // gone.
    EXPECT_EQ(q.UnregisterApplication(dwHandle), APP_OK);
    EXPECT_EQ(q.UnregisterApplication(dwHandle), APP_UNKNOWN);
    q.Exit();
}

TEST(TimerStepTest, SoftTimerFiresAfter86RunsOfItsJob)
{
    CEipStack stack; // the dividers run without the network
    int nFired = 0;
    stack.SetSoftTimer(0, 60000000, [&nFired] { ++nFired; });
    stack.SetSoftTimer(1, 1, [&nFired] { nFired += 100; }); // slot 1 is never served
    stack.SetSoftTimer(2, 1, [&nFired] { nFired += 1000; }); // ignored
    // With the job run once every 100 ticks, 8500 ticks are 85 runs, and the timer in slot 0 must
    // still be silent.
    for (int i = 0; i < 85 * 100; ++i) {
        stack.ProcessTick();
    }
    EXPECT_EQ(nFired, 0);
    for (int i = 0; i < 100; ++i) {
        stack.ProcessTick();
    }
    EXPECT_EQ(nFired, 1);
    // Another 1000 ticks leave the count at 1: slot 0 does not rearm, and slots 1 and 2 never add
    // their 100 or 1000.
    for (int i = 0; i < 1000; ++i) {
        stack.ProcessTick();
    }
    EXPECT_EQ(nFired, 1); // one-shot
}

TEST(ObjectRegistryTest, LimitsAndInstances)
{
    CObjectRegistry reg;
    reg.Init();
    // attr is passed by pointer, and the registry keeps its wNumInstances current as instances are
    // created and deleted.
    ClassAttributes attr{1, 2, 0, 7, 7};
    EXPECT_FALSE(reg.Register(0, false, Identity_Service, 1, 0, &attr));
    // The 2 here limits the instances: instance 3 is refused as full below.
    ASSERT_TRUE(reg.Register(CLASS_IDENTITY, false, Identity_Service, 2, 8, &attr));
    // Registering the same class a second time is refused.
    EXPECT_FALSE(reg.Register(CLASS_IDENTITY, false, Identity_Service, 1, 0, &attr));
    for (std::uint16_t w = 0x100; reg.Count() < MAX_CLASSES; ++w) {
        ASSERT_TRUE(reg.Register(w, false, Identity_Service, 1, 0, nullptr));
    }
    EXPECT_FALSE(reg.Register(0x99, false, Identity_Service, 1, 0, nullptr)); // the 33rd
    EXPECT_NE(reg.CreateInstance(CLASS_IDENTITY, 1), nullptr);
    EXPECT_EQ(reg.CreateInstance(CLASS_IDENTITY, 1), nullptr); // exists
    // Instance number 0 is refused.
    EXPECT_EQ(reg.CreateInstance(CLASS_IDENTITY, 0), nullptr);
    EXPECT_NE(reg.CreateInstance(CLASS_IDENTITY, 2), nullptr);
    EXPECT_EQ(reg.CreateInstance(CLASS_IDENTITY, 3), nullptr); // full
    EXPECT_EQ(attr.wNumInstances, 2);
    EXPECT_TRUE(reg.DeleteInstance(CLASS_IDENTITY, 1));
    EXPECT_EQ(reg.FindInstance(CLASS_IDENTITY, 1), nullptr);
    EXPECT_EQ(attr.wNumInstances, 1);
    // Unregistering also removes the handler, so Handler returns nullptr afterwards.
    EXPECT_TRUE(reg.Unregister(CLASS_IDENTITY));
    EXPECT_EQ(reg.Handler(CLASS_IDENTITY), nullptr);
    reg.Exit();
}

TEST(StackStateTest, EventsAndIdentityStatus)
{
    CEipStack stack;
    std::vector<std::uint32_t> events;
    stack.SetEventCallback([&events](std::uint32_t e) { events.push_back(e); });
    CStackState& state = stack.State();
    state.Event(STACK_EVENT_STARTING);
    EXPECT_EQ(state.State(), STACK_STARTING);
    state.Event(STACK_EVENT_STARTED);
    // Only the 0xF0 bits of the Identity status are checked: 0x30 after STARTED and 0x70 once the
    // IO socket event moves the stack to idle.
    EXPECT_EQ(stack.Identity().wStatus & 0xF0, 0x30);
    state.Event(STACK_EVENT_IO_SOCKET);
    EXPECT_EQ(state.State(), STACK_IDLE);
    EXPECT_EQ(stack.Identity().wStatus & 0xF0, 0x70);
    state.Event(STACK_EVENT_IO_SOCKET); // after the move to idle: nothing
    state.Event(STACK_EVENT_START_SCANNING); // the CCO is not locked: stays idle
    EXPECT_EQ(state.State(), STACK_IDLE);
    state.Event(STACK_EVENT_STOP_SCANNING); // not running: nothing
    state.Event(STACK_EVENT_CLOSED);
    EXPECT_EQ(state.State(), STACK_STOPPED);
    // Seven Event calls produce just these three driver events, in this order.
    EXPECT_EQ(events, (std::vector<std::uint32_t>{DRIVER_EVENT_READY, DRIVER_EVENT_STANDBY, DRIVER_EVENT_CLOSED}));
}
