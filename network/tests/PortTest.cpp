// The stack's port on its own: the poll step, the record pool, multicast and helpers.
#include "port/ByteHelpers.h"
#include "port/StackPort.h"

#include <gtest/gtest.h>
#include <vector>

using namespace eip;

TEST(StackPortTest, IdlePollStepWaitsForTheTick)
{
    CStackPort port;
    ASSERT_TRUE(port.Start());
    ASSERT_TRUE(port.TimerStart(7000));
    // Nothing open, nothing pending: the step blocks until a tick and reports code 1.
    ST_POLL_RESULT r = port.PollStep(20000);
    EXPECT_EQ(r.connect.byCode, SOCK_EVENT_NONE);
    EXPECT_EQ(r.ready.byCode, SOCK_EVENT_TICK);
    // The tick is counted before its event is set (the timer's own count follows the callback).
    EXPECT_GE(port.PendingTicks(), 1u);
    port.TimerStop();
    EXPECT_FALSE(port.TimerStart(999)); // below the 1 ms resolution
    port.Stop();
}

TEST(StackPortTest, RecordPoolOf260)
{
    CStackPort port;
    ASSERT_TRUE(port.Start());
    std::vector<SOCKET> sockets;
    for (std::size_t i = 0; i < SOCKET_RECORD_COUNT; ++i) {
        SOCKET s = INVALID_SOCKET;
        ASSERT_EQ(port.OpenUdpSocket(0x7F000001, 0, s), 0) << i;
        sockets.push_back(s);
    }
    SOCKET s = INVALID_SOCKET;
    EXPECT_EQ(port.OpenUdpSocket(0x7F000001, 0, s), ERROR_NO_SOCKET_RECORD);
    EXPECT_EQ(port.OpenClientSocket(0, 0x7F000001, 1, s), ERROR_NO_SOCKET_RECORD);
    port.CloseSocket(sockets.back());
    EXPECT_EQ(port.OpenUdpSocket(0x7F000001, 0, s), 0);
    EXPECT_EQ(port.OpenSocketCount(), SOCKET_RECORD_COUNT);
    port.Stop();
    EXPECT_EQ(port.OpenSocketCount(), 0u);
}

TEST(StackPortTest, UdpClientSocketBecomesUsableThroughTheConnectingCheck)
{
    CStackPort port;
    ASSERT_TRUE(port.Start());
    SOCKET s = INVALID_SOCKET;
    ASSERT_EQ(port.OpenClientSocket(1, 0x7F000001, 0, s), 0);
    EXPECT_FALSE(port.InDataList(s));
    ST_POLL_RESULT r = port.PollStep(0);
    EXPECT_EQ(r.connect.byCode, SOCK_EVENT_NONE); // nothing is reported for a datagram socket
    EXPECT_TRUE(port.InDataList(s));
    EXPECT_TRUE(port.IsDatagram(s));
    port.Stop();
}

TEST(StackPortTest, MulticastAddressAndJoin)
{
    CStackPort port;
    ASSERT_TRUE(port.Start());
    EXPECT_EQ(port.MulticastAddress(), 0xEFC00000u); // 239.192.0.0 for the local address 0.0.0.0
    SOCKET s = INVALID_SOCKET;
    ASSERT_EQ(port.OpenUdpSocket(0, 0, s), 0);
    EXPECT_TRUE(port.JoinMulticast(s, port.MulticastAddress())); // a refused membership is ignored
    port.Stop();
}

TEST(ByteHelpersTest, LimitsAndCompare)
{
    EXPECT_EQ(AllocZeroed(65535), nullptr);
    StackBlock p = AllocZeroed(65534);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p.get()[65533], 0);
    const std::uint8_t a[3] = {1, 2, 3};
    const std::uint8_t b[3] = {1, 2, 4};
    EXPECT_EQ(CompareBytes(a, b, 0), 1);
    EXPECT_EQ(CompareBytes(a, b, 2), 1);
    EXPECT_EQ(CompareBytes(a, b, 3), 0);
    EXPECT_EQ(SwapWord(0x1234), 0x3412);
}
