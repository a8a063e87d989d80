// The I/O watchdog of a whole stack, its clock and its passes in the test's hands: no scanner thread,
// nothing waits on the machine, so a busy machine gives the same passes at the same instants. Peers
// open their connections over TCP as devices do; their datagrams reach the I/O socket on loopback.
#include "StackClient.h"

#include <gtest/gtest.h>

#include <linux/sock_diag.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

using namespace eiptest;

namespace {

// The watchdog's spacing: two tick periods.
constexpr std::int64_t kStepUs = 2 * static_cast<std::int64_t>(eip::DEFAULT_TICK_PERIOD_US);

// One datagram of a connection: its sequence number, run, 4 bytes of byData.
Bytes RunDatagram(std::uint32_t dwId, std::uint32_t dwSequence, std::uint8_t byData)
{
    Bytes b = Hex("02 00 02 80 08 00");
    const auto put = [&b](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(dwId, 4);
    put(dwSequence, 4);
    put(0x000A00B1, 4); // connected data, 10 bytes
    put(dwSequence, 2);
    put(1, 4); // run
    put(byData * 0x01010101u, 4);
    return b;
}

// A stack on the test's clock, started without a scanner thread; a pass runs when the test says. The
// system stamps each datagram's arrival on the real-time clock; here that clock stands at the stack's
// start: a datagram the test sends arrives, for the stack, when it is read (never before the stack last
// saw its socket empty), however long the machine took meanwhile.
class CDrivenStack {
public:
    CDrivenStack()
    {
        m_stack.SetClock([this] { return m_llNowUs += m_llLookUs; });
        timespec ts{};
        ::clock_gettime(CLOCK_REALTIME, &ts);
        const std::int64_t llRealNs = static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
        m_stack.Port().SetRealtimeClock([llRealNs] { return llRealNs; });
    }
    ~CDrivenStack() { m_stack.Stop(); }
    CDrivenStack(const CDrivenStack&) = delete;
    CDrivenStack& operator=(const CDrivenStack&) = delete;

    eip::CEipStack& Stack() { return m_stack; }
    std::int64_t Now() const { return m_llNowUs; }
    void PassAt(std::int64_t llUs)
    {
        m_llNowUs = llUs;
        m_stack.Pass(0);
    }
    // Each look at the clock finds it this much later: a stack that works slowly (0: it stands still).
    void SetLookCost(std::int64_t llUs) { m_llLookUs = llUs; }

    // Started, with an empty configuration locked and scanning: it takes peers' Forward_Opens. The
    // clock stands still meanwhile.
    bool StartScanning()
    {
        if (!m_stack.Start() || !m_client.Connect())
            return false;
        const Bytes r = Exchange(EncapFrame(0x65, 0, Hex("01 00 00 00")));
        m_dwSession = r.size() == 28 && U32(r, 8) == 0 ? U32(r, 4) : 0;
        if (m_dwSession == 0 || Status(Hex("4f 02 20 f3 24 00")) != 0 || Status(Hex("51 02 20 f3 24 00 00 00")) != 0)
            return false;
        m_stack.StateEvent(eip::STACK_EVENT_START_SCANNING);
        return m_stack.State().State() == eip::STACK_RUNNING;
    }

    // A class-1 connection a peer opens (O->T only, its time-out four RPIs): its O->T ID, 0 when refused.
    std::uint32_t Open(std::uint16_t wSerial, std::uint32_t dwRpiUs)
    {
        Bytes cip = Hex("54 02 20 06 24 01 0a 0e 00000000 00000000");
        cip.push_back(static_cast<std::uint8_t>(wSerial));
        cip.push_back(static_cast<std::uint8_t>(wSerial >> 8));
        const Bytes mid = Hex("cd ab 78 56 34 12 00 00 00 00");
        cip.insert(cip.end(), mid.begin(), mid.end());
        for (int i = 0; i < 4; ++i)
            cip.push_back(static_cast<std::uint8_t>(dwRpiUs >> (8 * i)));
        const Bytes rest = Hex("0a40 204e0000 0000 01 02 20 02 24 01");
        cip.insert(cip.end(), rest.begin(), rest.end());
        // The reply's data item comes first: its status, then the O->T ID.
        const Bytes r = Exchange(EncapFrame(0x6F, m_dwSession, RRBody(cip)));
        return r.size() >= 48 && U16(r, 36) == 0xB2 && r[42] == 0 ? U32(r, 44) : 0;
    }

    // Sends a connection's datagram and runs passes, the clock standing still, until the stack took it.
    bool Deliver(std::uint32_t dwId, std::uint32_t dwSequence, std::uint8_t byData)
    {
        if (!m_udp.SendTo(RunDatagram(dwId, dwSequence, byData), 2222))
            return false;
        for (int i = 0; i < 10000 && Data(dwId) != Bytes(4, byData); ++i)
            m_stack.Pass(2);
        return Data(dwId) == Bytes(4, byData);
    }

    CUdpClient& Udp() { return m_udp; }

    // The peer's connection while it is open.
    const eip::ST_CONNECTION_OBJECT* Find(std::uint32_t dwId)
    {
        for (std::size_t n = 0; n < eip::CONNECTION_OBJECT_COUNT; ++n) {
            const eip::ST_CONNECTION_OBJECT* p = m_stack.Connections().Object(n);
            if (p != nullptr && !p->bOriginator && p->dwOtConnId == dwId)
                return p;
        }
        return nullptr;
    }
    Bytes Data(std::uint32_t dwId)
    {
        const eip::ST_CONNECTION_OBJECT* p = Find(dwId);
        return p != nullptr ? p->otData : Bytes{};
    }

private:
    // The reply to a request, the stack's passes run until it came.
    Bytes Exchange(const Bytes& frame)
    {
        if (!m_client.Send(frame))
            return {};
        pollfd fd{m_client.Fd(), POLLIN, 0};
        for (int i = 0; i < 10000 && ::poll(&fd, 1, 0) == 0; ++i)
            m_stack.Pass(2);
        return m_client.RecvEncap();
    }
    // The general status of a request's Message Router response.
    int Status(const Bytes& cip)
    {
        const Bytes r = Exchange(EncapFrame(0x6F, m_dwSession, RRBody(cip)));
        return r.size() >= 44 && U16(r, 36) == 0xB2 ? r[42] : -1;
    }

    std::int64_t m_llNowUs = 1000000000;
    std::int64_t m_llLookUs = 0;
    eip::CEipStack m_stack;
    CTcpClient m_client;
    CUdpClient m_udp;
    std::uint32_t m_dwSession = 0;
};

// Passes every nStepMs from nFromMs to nToMs (included).
std::vector<int> Every(int nFromMs, int nToMs, int nStepMs)
{
    std::vector<int> v;
    for (int n = nFromMs; n <= nToMs; n += nStepMs)
        v.push_back(n);
    return v;
}

std::vector<int> Joined(std::vector<int> a, const std::vector<int>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace

// Peers whose time-outs fall at different phases of the watchdog's steps send their last datagram as
// the stack starts to run, then stop. Whatever the passes do, each is timed out at the first pass past
// its time-out when that pass came a step or more after the one before it (late, starved, the
// resume after a stall): a step is due there. Passes on time time it out within one step.
TEST(WatchdogTest, AStoppedPeerIsTimedOutAtTheFirstPassPastItsTimeOutHoweverThePassesCome)
{
    // Time-outs of 64 to 104 ms, 8 ms apart.
    const std::uint32_t adwRpiUs[] = {16000, 18000, 20000, 22000, 24000, 26000};
    const struct {
        const char* pszWhat;
        std::vector<int> passesMs; // after the peers' last datagram
    } aCases[] = {
        {"on time, a pass each millisecond", Every(1, 200, 1)},
        {"late, a pass every 20 ms", Every(20, 240, 20)},
        {"starved, a pass every 40 to 100 ms", {40, 95, 140, 181, 281, 330}},
        {"on time, then a stall of 60 ms", Joined(Every(1, 30, 1), Every(90, 200, 1))},
        {"a stall of 150 ms, then on time", Every(150, 250, 1)},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        CDrivenStack s;
        ASSERT_TRUE(s.StartScanning());
        std::vector<std::uint32_t> ids;
        for (std::uint32_t dwRpi : adwRpiUs) {
            ids.push_back(s.Open(static_cast<std::uint16_t>(0x1234 + ids.size()), dwRpi));
            ASSERT_NE(ids.back(), 0u) << "Forward_Open refused";
        }
        for (std::uint32_t dwId : ids)
            ASSERT_TRUE(s.Deliver(dwId, 1, 0x11)) << "the peer's datagram was not taken";
        const std::int64_t llLast = s.Now();
        std::vector<std::int64_t> timedOut(ids.size(), -1); // the pass's instant
        for (int nMs : c.passesMs) {
            s.PassAt(llLast + nMs * 1000LL);
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (timedOut[i] < 0 && s.Find(ids[i]) == nullptr)
                    timedOut[i] = s.Now() - llLast;
        }
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::int64_t llTimeoutUs = 4LL * adwRpiUs[i];
            SCOPED_TRACE("time-out " + std::to_string(llTimeoutUs / 1000) + " ms");
            const auto due = std::find_if(c.passesMs.begin(), c.passesMs.end(),
                                          [&](int nMs) { return nMs * 1000LL >= llTimeoutUs; });
            ASSERT_NE(due, c.passesMs.end());
            ASSERT_GE(timedOut[i], 0) << "never timed out";
            const std::int64_t llDueUs = *due * 1000LL;
            const std::int64_t llGapUs = due == c.passesMs.begin() ? llDueUs : llDueUs - *(due - 1) * 1000LL;
            if (llGapUs >= kStepUs) {
                EXPECT_EQ(timedOut[i], llDueUs) << "timed out " << (timedOut[i] - llDueUs) / 1000
                                                << " ms after the first pass past its time-out";
            } else {
                EXPECT_GE(timedOut[i], llTimeoutUs) << "timed out before its time-out";
                EXPECT_LT(timedOut[i], llTimeoutUs + kStepUs) << "timed out more than a step after its time-out";
            }
        }
    }
}

// A stack kept from running past its peers' time-outs while junk floods its I/O port: more than a pass
// reads waits in the buffer, a live peer's datagram behind it. The step that comes at the resume reads
// all that waits before it judges: the live peer stays, the one that stopped is timed out.
TEST(WatchdogTest, TheCatchUpAfterAStallReadsAllThatWaitsBeforeItJudges)
{
    CDrivenStack s;
    ASSERT_TRUE(s.StartScanning());
    const std::uint32_t dwLive = s.Open(0x1234, 20000), dwStopped = s.Open(0x1235, 20000); // 80 ms each
    ASSERT_NE(dwLive, 0u);
    ASSERT_NE(dwStopped, 0u);
    ASSERT_TRUE(s.Deliver(dwLive, 1, 0x11));
    ASSERT_TRUE(s.Deliver(dwStopped, 1, 0x11));
    const std::int64_t llLast = s.Now();
    // Datagrams of a connection ID the stack does not have, then the live peer's next one.
    const std::size_t nJunk = eip::IO_READ_LIMIT_PER_PASS + 2 * eip::DATAGRAM_BATCH;
    for (std::size_t n = 0; n < nJunk; ++n)
        ASSERT_TRUE(s.Udp().SendTo(RunDatagram(~dwLive, static_cast<std::uint32_t>(n), 0x99), 2222));
    ASSERT_TRUE(s.Udp().SendTo(RunDatagram(dwLive, 2, 0x22), 2222));
    std::uint32_t adwMem[SK_MEMINFO_VARS] = {};
    socklen_t nLen = sizeof adwMem;
    ASSERT_EQ(::getsockopt(s.Stack().IoSocket(), SOL_SOCKET, SO_MEMINFO, adwMem, &nLen), 0);
    // A system that caps buffers (net.core.rmem_max) keeps fewer datagrams than a pass reads.
    ASSERT_EQ(adwMem[SK_MEMINFO_DROPS], 0u)
        << "the I/O socket's buffer of " << adwMem[SK_MEMINFO_RCVBUF] << " bytes dropped junk";
    s.PassAt(llLast + 100000);
    EXPECT_NE(s.Find(dwLive), nullptr) << "timed out while its datagram waited behind the junk";
    EXPECT_EQ(s.Data(dwLive), Bytes(4, 0x22));
    EXPECT_EQ(s.Find(dwStopped), nullptr) << "a peer silent past its time-out stays";
}

// The same stall, and a stack that reads slowly once it resumes: the junk behind the live peer's
// datagram takes longer than the peer's time-out to read. The peer is judged by what had reached the
// host when the step began: the catch-up's own length never counts against it.
TEST(WatchdogTest, ALivePeerBehindABacklogThatTakesLongerToReadThanItsTimeOutIsKept)
{
    CDrivenStack s;
    ASSERT_TRUE(s.StartScanning());
    const std::uint32_t dwLive = s.Open(0x1234, 20000), dwStopped = s.Open(0x1235, 20000); // 80 ms each
    ASSERT_NE(dwLive, 0u);
    ASSERT_NE(dwStopped, 0u);
    ASSERT_TRUE(s.Deliver(dwStopped, 1, 0x11));
    const std::int64_t llStoppedLast = s.Now();
    s.PassAt(llStoppedLast + 40000);
    ASSERT_TRUE(s.Deliver(dwLive, 1, 0x11));
    const std::int64_t llLiveLast = s.Now();
    // A batch of junk, the live peer's next datagram, then 20 batches of junk behind it.
    const auto junk = [&](std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_TRUE(s.Udp().SendTo(RunDatagram(~dwLive, static_cast<std::uint32_t>(i), 0x99), 2222));
    };
    junk(eip::DATAGRAM_BATCH);
    ASSERT_TRUE(s.Udp().SendTo(RunDatagram(dwLive, 2, 0x22), 2222));
    junk(20 * eip::DATAGRAM_BATCH);
    std::uint32_t adwMem[SK_MEMINFO_VARS] = {};
    socklen_t nLen = sizeof adwMem;
    ASSERT_EQ(::getsockopt(s.Stack().IoSocket(), SOL_SOCKET, SO_MEMINFO, adwMem, &nLen), 0);
    ASSERT_EQ(adwMem[SK_MEMINFO_DROPS], 0u)
        << "the I/O socket's buffer of " << adwMem[SK_MEMINFO_RCVBUF] << " bytes dropped junk";
    // The stopped peer ran out 20 ms before the resume, the live one is 20 ms short of it; each look
    // at the clock costs 2 ms from then on.
    const std::int64_t llResume = llLiveLast + 60000;
    ASSERT_EQ(llResume - llStoppedLast, 100000);
    s.SetLookCost(2000);
    s.PassAt(llResume);
    s.SetLookCost(0);
    ASSERT_GT(s.Now() - llResume, 80000) << "the pass read the backlog faster than the time-out";
    EXPECT_NE(s.Find(dwLive), nullptr) << "timed out while the stack read the junk behind its datagram, "
                                       << (s.Now() - llResume) / 1000 << " ms";
    EXPECT_EQ(s.Data(dwLive), Bytes(4, 0x22));
    EXPECT_EQ(s.Find(dwStopped), nullptr) << "a peer silent past its time-out stays";
}
