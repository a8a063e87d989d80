// The stack's port on its own: the poll step, the record pool, multicast and helpers.
#include "port/ByteHelpers.h"
#include "port/StackPort.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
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

// The I/O watchdog judges a peer by when its datagrams reached the host: a batch read long after
// tells each arrival, on the steady clock, not the time of the read. The system stamps them on the
// real-time clock, which may be set forward or back before the read: an arrival is then never put
// before its time, nor after the read.
TEST(StackPortTest, ABatchReadTellsWhenEachDatagramArrived)
{
    using namespace std::chrono;
    const auto steadyUs = [] { return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count(); };
    const auto realNs = [] { return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count(); };
    constexpr std::int64_t kJumpNs = 10'000'000'000;
    const struct {
        const char* pszWhat;
        std::int64_t llSetNs; // the real-time clock set by this after the sends
    } aCases[] = {{"clock kept", 0}, {"clock set forward", kJumpNs}, {"clock set back", -kJumpNs}};
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        CStackPort port;
        ASSERT_TRUE(port.Start());
        std::int64_t llSetNs = 0;
        port.SetRealtimeClock([&] { return realNs() + llSetNs; });
        SOCKET s = INVALID_SOCKET;
        ASSERT_EQ(port.OpenUdpSocket(0x7F000001, 0, s), 0);
        ASSERT_TRUE(port.StampArrivals(s));
        sockaddr_in to{};
        socklen_t nLen = sizeof to;
        ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&to), &nLen), 0);
        const int iPeer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(iPeer, 0);
        // Marks on the steady clock with pauses between them, a datagram sent half-way between two.
        const auto pause = [] { std::this_thread::sleep_for(milliseconds(10)); };
        std::int64_t allMarks[3] = {};
        for (std::uint8_t i = 0; i < 3; ++i) {
            pause();
            allMarks[i] = steadyUs();
            pause();
            if (i < 2) {
                const std::uint8_t byData = static_cast<std::uint8_t>(i + 1);
                ASSERT_EQ(::sendto(iPeer, &byData, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
            }
        }
        ::close(iPeer);
        llSetNs = c.llSetNs;
        std::span<const ST_DATAGRAM> batch;
        ASSERT_EQ(port.ReceiveDatagrams(s, 64, batch), 2);
        const std::int64_t llRead = steadyUs();
        for (std::size_t i = 0; i < batch.size(); ++i) {
            EXPECT_EQ(batch[i].pData[0], i + 1);
            EXPECT_GT(batch[i].llArrivedUs, allMarks[i]) << i;
            EXPECT_LE(batch[i].llArrivedUs, llRead) << i;
            // Set back, the clock makes the stamps look later than the read: the arrivals are put at it.
            if (c.llSetNs >= 0)
                EXPECT_LT(batch[i].llArrivedUs, allMarks[i + 1]) << i;
        }
        port.Stop();
    }
}

// On a driven steady clock (tests) a datagram arrives the age of its stamp, on the real-time clock at
// the read, before the driven now. A read tells up to where it took everything that reached the host:
// a full batch up to the arrival of its last datagram (the rest came after it), a read that empties
// the socket up to when it began.
TEST(StackPortTest, ADrivenClockTakesEachStampsAgeAndAReadTellsUpToWhereItTookAll)
{
    using namespace std::chrono;
    const auto realNs = [] { return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count(); };
    CStackPort port;
    ASSERT_TRUE(port.Start());
    std::int64_t llNowUs = 1000000000;
    std::int64_t llWaitedNs = 0; // how much later than the machine's the reads come
    port.SetSteadyClock([&] { return llNowUs; });
    port.SetRealtimeClock([&] { return realNs() + llWaitedNs; });
    SOCKET s = INVALID_SOCKET;
    ASSERT_EQ(port.OpenUdpSocket(0x7F000001, 0, s), 0);
    ASSERT_TRUE(port.StampArrivals(s));
    EXPECT_EQ(port.ReadUntilUs(s), llNowUs);
    sockaddr_in to{};
    socklen_t nLen = sizeof to;
    ASSERT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&to), &nLen), 0);
    const int iPeer = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(iPeer, 0);
    const std::int64_t llSentNs = realNs();
    constexpr std::size_t kSent = DATAGRAM_BATCH + 6;
    for (std::size_t i = 0; i < kSent; ++i) {
        const auto byData = static_cast<std::uint8_t>(i);
        ASSERT_EQ(::sendto(iPeer, &byData, 1, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), 1);
    }
    ::close(iPeer);
    // Read 500 ms later on the driven clock, 100 ms after the machine's time of the sends.
    llNowUs += 500000;
    llWaitedNs = 100000000;
    std::span<const ST_DATAGRAM> batch;
    ASSERT_EQ(port.ReceiveDatagrams(s, 64, batch), static_cast<int>(DATAGRAM_BATCH));
    const std::int64_t llMachineUs = (realNs() - llSentNs) / 1000; // the machine's time since the sends
    for (const ST_DATAGRAM& d : batch) {
        EXPECT_LE(d.llArrivedUs, llNowUs - 100000);
        EXPECT_GE(d.llArrivedUs, llNowUs - 100000 - llMachineUs);
    }
    EXPECT_EQ(port.ReadUntilUs(s), batch.back().llArrivedUs);
    llNowUs += 1000;
    ASSERT_EQ(port.ReceiveDatagrams(s, 64, batch), static_cast<int>(kSent - DATAGRAM_BATCH));
    EXPECT_EQ(port.ReadUntilUs(s), llNowUs);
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
