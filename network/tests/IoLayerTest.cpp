// Implicit I/O without a network: crafted datagrams into a consumption entry, and what a
// production entry sends, through a recording sender.
#include "io/IoLayer.h"

#include "common/CipCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <vector>

using namespace eip;

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kPeer = 0x0A4D0002;
constexpr std::uint32_t kConnId = 0x00020001;

// A sequenced-address datagram with connected data.
Bytes Datagram(std::uint32_t dwConnId, std::uint32_t dwSequence, const Bytes& data)
{
    Bytes b;
    CByteWriter w(b);
    w.U16(2);
    w.U16(CPF_SEQUENCED_ADDRESS);
    w.U16(8);
    w.U32(dwConnId);
    w.U32(dwSequence);
    w.U16(CPF_CONNECTED_DATA);
    w.U16(static_cast<std::uint32_t>(data.size()));
    w.Bytes(data.data(), data.size());
    return b;
}

class IoLayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_io.Init(
            [this](std::uint32_t dwAddr, std::span<const std::uint8_t> d) {
                m_sent.emplace_back(d.begin(), d.end());
                m_sentTo.push_back(dwAddr);
                return !m_bFailSends;
            },
            nullptr, [this](const std::uint8_t* p, std::size_t) { m_newData.push_back(p[0]); });
        m_io.SetClock([this] { return m_llNowUs; });
    }
    // A class-1 consumption of 4 data bytes with a 32-bit run/idle header (or another mode).
    int AddConsumption(EN_IO_HEADER_MODE eMode = IO_HEADER_RUN_IDLE)
    {
        ST_IO_CONSUMPTION c;
        c.dwConnectionId = kConnId;
        c.dwPeerAddr = kPeer;
        c.dwReloadUs = 40000;
        c.pData = m_abyIn;
        c.wSize = sizeof m_abyIn;
        c.eMode = eMode;
        c.pwRunIdle = &m_wRunIdle;
        c.apCounters[0] = &m_counters;
        return m_io.AddConsumption(c);
    }
    // A datagram read now that reached the host at llArrivedUs (now unless told).
    EN_IO_DROP Feed(const Bytes& datagram, std::uint32_t dwFrom = kPeer, std::int64_t llArrivedUs = -1)
    {
        CpfContext ctx;
        if (!Cpf_Parse(ctx, datagram)) {
            return IO_DROP_NOT_SEQUENCED;
        }
        return m_io.Consume(ctx, dwFrom, llArrivedUs < 0 ? m_llNowUs : llArrivedUs);
    }

    CIoLayer m_io;
    std::uint8_t m_abyIn[4] = {};
    std::uint16_t m_wRunIdle = 0xFFFF;
    ST_IO_COUNTERS m_counters;
    std::vector<Bytes> m_sent;
    std::vector<std::uint32_t> m_sentTo;
    std::vector<std::uint8_t> m_newData;
    bool m_bFailSends = false;
    std::int64_t m_llNowUs = 1000000000; // the layer's clock, driven by the test
};

} // namespace

// Each case feeds its datagrams in order to a fresh entry (class 1, run/idle header, 4 bytes).
TEST_F(IoLayerTest, ConsumptionTakesWhatFitsAndDropsTheRest)
{
    const struct {
        const char* pszWhat;
        std::vector<std::pair<std::uint32_t, Bytes>> datagrams; // sequence number, connected data
        std::vector<EN_IO_DROP> results;
        Bytes in;
        std::uint16_t wRunIdle;
    } aCases[] = {
        {"run", {{1, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA1, 0xA2, 0xA3, 0xA4}}}, {IO_TAKEN},
         {0xA1, 0xA2, 0xA3, 0xA4}, 0},
        {"one byte short", {{1, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA1, 0xA2, 0xA3}}}, {IO_DROP_LENGTH},
         {0, 0, 0, 0}, 0xFFFF},
        {"one byte long", {{1, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5}}}, {IO_DROP_LENGTH},
         {0, 0, 0, 0}, 0xFFFF},
        {"run bit 0 is idle and still copies", {{1, {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB1, 0xB2, 0xB3, 0xB4}}},
         {IO_TAKEN}, {0xB1, 0xB2, 0xB3, 0xB4}, 53},
        {"equal sequence number is taken",
         {{7, {0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4}}, {7, {0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 5, 6, 7, 8}}},
         {IO_TAKEN, IO_TAKEN}, {5, 6, 7, 8}, 0},
        {"older sequence number is dropped",
         {{7, {0x07, 0x00, 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4}}, {6, {0x06, 0x00, 0x01, 0x00, 0x00, 0x00, 5, 6, 7, 8}}},
         {IO_TAKEN, IO_DROP_OLD_SEQUENCE}, {1, 2, 3, 4}, 0},
        {"after the wrap", {{0xFFFFFFF0, {0xF0, 0xFF, 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4}},
                            {0x00000005, {0x05, 0x00, 0x01, 0x00, 0x00, 0x00, 5, 6, 7, 8}},
                            {0xFFFFFFEF, {0xEF, 0xFF, 0x01, 0x00, 0x00, 0x00, 9, 9, 9, 9}}},
         {IO_TAKEN, IO_TAKEN, IO_DROP_OLD_SEQUENCE}, {5, 6, 7, 8}, 0},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        m_io.Exit();
        SetUp();
        std::fill(std::begin(m_abyIn), std::end(m_abyIn), 0);
        m_wRunIdle = 0xFFFF;
        const int n = AddConsumption();
        ASSERT_GE(n, 0);
        for (std::size_t i = 0; i < c.datagrams.size(); ++i) {
            m_io.Consumption(n)->llLastUs = 1234;
            m_llNowUs += 1000;
            const EN_IO_DROP e = Feed(Datagram(kConnId, c.datagrams[i].first, c.datagrams[i].second));
            EXPECT_EQ(e, c.results[i]) << i;
            // Only a datagram that is taken counts as the peer's last sign of life.
            EXPECT_EQ(m_io.Consumption(n)->llLastUs, e == IO_TAKEN ? m_llNowUs : 1234) << i;
        }
        EXPECT_EQ(Bytes(std::begin(m_abyIn), std::end(m_abyIn)), c.in);
        EXPECT_EQ(m_wRunIdle, c.wRunIdle);
    }
}

TEST_F(IoLayerTest, OnlyThePeersDatagramsOfTheConnectionAreTaken)
{
    AddConsumption();
    const Bytes data{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4};
    EXPECT_EQ(Feed(Datagram(kConnId, 1, data), kPeer + 1), IO_DROP_UNKNOWN_ID);
    EXPECT_EQ(Feed(Datagram(kConnId + 1, 1, data)), IO_DROP_UNKNOWN_ID);
    EXPECT_EQ(Feed(Datagram(kConnId, 1, data)), IO_TAKEN);
    EXPECT_EQ(m_counters.dwConsumed, 1u);
    EXPECT_EQ(m_counters.dwBytesConsumed, 4u);
    // New data reaches the hook once; the same data again does not.
    EXPECT_EQ(Feed(Datagram(kConnId, 2, data)), IO_TAKEN);
    EXPECT_EQ(m_newData, (std::vector<std::uint8_t>{1}));
}

// Targets choose their connection IDs: two peers may use the same one, and a removed entry must
// neither keep taking datagrams nor hide another entry of the same ID and sender.
TEST_F(IoLayerTest, TheLookupFollowsEntriesAddedAndRemoved)
{
    const Bytes data{0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4};
    const int nFirst = AddConsumption();
    ST_IO_CONSUMPTION other = *m_io.Consumption(nFirst);
    other.dwPeerAddr = kPeer + 1;
    const int nOther = m_io.AddConsumption(other);
    const int nSame = AddConsumption(); // the same ID and sender as the first
    ASSERT_GE(nSame, 0);
    EXPECT_EQ(m_io.FindConsumption(kConnId, kPeer), nFirst);
    EXPECT_EQ(m_io.FindConsumption(kConnId, kPeer + 1), nOther);
    EXPECT_EQ(m_io.FindConsumption(kConnId, kPeer + 2), -1);
    EXPECT_TRUE(m_io.Wanted(Datagram(kConnId, 1, data), kPeer + 1));
    EXPECT_FALSE(m_io.Wanted(Datagram(kConnId, 1, data), kPeer + 2));
    EXPECT_FALSE(m_io.Wanted(Datagram(kConnId + 1, 1, data), kPeer));
    // Cut before the connection ID, or another address item: junk.
    const Bytes whole = Datagram(kConnId, 1, data);
    EXPECT_FALSE(m_io.Wanted({whole.data(), 9}, kPeer));
    Bytes connected = whole;
    connected[2] = 0xA1; // a connected address item, not a sequenced one
    connected[3] = 0x00;
    EXPECT_FALSE(m_io.Wanted(connected, kPeer));
    m_io.RemoveConsumption(nFirst);
    EXPECT_EQ(m_io.FindConsumption(kConnId, kPeer), nSame);
    m_io.RemoveConsumption(nSame);
    EXPECT_EQ(m_io.FindConsumption(kConnId, kPeer), -1);
    EXPECT_EQ(Feed(Datagram(kConnId, 2, data)), IO_DROP_UNKNOWN_ID);
    EXPECT_EQ(Feed(Datagram(kConnId, 2, data), kPeer + 1), IO_TAKEN);
    m_io.Exit();
    EXPECT_EQ(m_io.FindConsumption(kConnId, kPeer + 1), -1);
}

TEST_F(IoLayerTest, ZeroLengthFormatTakesAnEmptyDatagramAsIdle)
{
    AddConsumption(IO_HEADER_ZERO_LENGTH);
    EXPECT_EQ(Feed(Datagram(kConnId, 1, {0x01, 0x00, 9, 8, 7, 6})), IO_TAKEN);
    EXPECT_EQ(m_wRunIdle, 0);
    EXPECT_EQ(Feed(Datagram(kConnId, 2, {0x02, 0x00})), IO_TAKEN);
    EXPECT_EQ(m_wRunIdle, 53);
    EXPECT_EQ(Bytes(std::begin(m_abyIn), std::end(m_abyIn)), (Bytes{9, 8, 7, 6})); // kept
    EXPECT_EQ(Feed(Datagram(kConnId, 3, {0x03, 0x00, 9})), IO_DROP_LENGTH);
}

TEST_F(IoLayerTest, WatchdogJudgesByTheTimeOfTheLastDatagram)
{
    const int n = AddConsumption();
    std::vector<std::uint16_t> timedOut;
    auto onTimeout = [&](std::uint16_t w) {
        timedOut.push_back(w);
        m_io.RemoveConsumption(n);
    };
    // What waits unread is asked for only when a connection ran out; here it holds datagrams
    // while `waiting` counts.
    int nReads = 0;
    int nWaiting = 0;
    std::uint32_t dwSeq = 0;
    const auto readWaiting = [&] {
        ++nReads;
        for (; nWaiting > 0; --nWaiting)
            EXPECT_EQ(Feed(Datagram(kConnId, ++dwSeq, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4})), IO_TAKEN);
        return m_llNowUs; // all that came was taken
    };
    // The first datagram may take 10 s.
    m_llNowUs += IO_FIRST_DATAGRAM_WAIT_US - 1;
    m_io.WatchdogStep(readWaiting, onTimeout);
    EXPECT_TRUE(timedOut.empty());
    EXPECT_EQ(nReads, 0);
    ASSERT_EQ(Feed(Datagram(kConnId, ++dwSeq, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4})), IO_TAKEN);
    // However often the step runs, only the time since that datagram counts.
    for (int i = 0; i < 100; ++i)
        m_io.WatchdogStep(readWaiting, onTimeout);
    m_llNowUs += 39999;
    m_io.WatchdogStep(readWaiting, onTimeout);
    EXPECT_TRUE(timedOut.empty());
    EXPECT_EQ(nReads, 0);
    // A stack kept from running for many time-outs while its peer produced: what waits is taken
    // before the judgement, and the connection stays.
    m_llNowUs += 1000000;
    nWaiting = 3;
    m_io.WatchdogStep(readWaiting, onTimeout);
    EXPECT_TRUE(timedOut.empty());
    EXPECT_EQ(nReads, 1);
    EXPECT_EQ(m_counters.dwConsumed, 4u);
    // A peer that stopped is timed out at its time-out, not a moment later.
    m_llNowUs += 39999;
    m_io.WatchdogStep(readWaiting, onTimeout);
    EXPECT_TRUE(timedOut.empty());
    m_llNowUs += 1;
    m_io.WatchdogStep(readWaiting, onTimeout);
    EXPECT_EQ(nReads, 2);
    EXPECT_EQ(timedOut.size(), 1u);
    EXPECT_EQ(m_io.ConsumptionsInUse(), 0u);
}

// The stack's watchdog steps come every 14 ms when it runs on time; a peer produces every 10 ms with
// an 80 ms time-out (×8). The stack runs a pass at each of the instants a case gives: a watchdog
// step, then a read of all that waits on the socket, each datagram with the instant it reached the
// host. Whenever the passes come (steadily late, after a stall, starved in cycles), a live peer is
// never timed out and a stopped one is timed out at the first pass its silence reached its time-out:
// within its time-out, one step and the stall under way, never before.
TEST_F(IoLayerTest, SilenceIsJudgedByArrivalsHoweverLateTheStepsCome)
{
    constexpr std::int64_t kStepUs = 14000;
    constexpr std::int64_t kRpiUs = 10000;
    constexpr std::uint32_t kTimeoutUs = 80000;
    constexpr std::int64_t kSpanUs = 2000000;
    const std::int64_t llStart = m_llNowUs;
    // The passes of a stack that runs in windows of llRunUs every llCycleUs: one as each window
    // begins, then every step while it lasts.
    const auto windows = [&](std::int64_t llCycleUs, std::int64_t llRunUs) {
        std::vector<std::int64_t> v;
        for (std::int64_t llWindow = llStart + llCycleUs - llRunUs; llWindow < llStart + kSpanUs; llWindow += llCycleUs)
            for (std::int64_t t = llWindow; t < llWindow + std::max(llRunUs, std::int64_t{1}); t += kStepUs)
                v.push_back(t);
        return v;
    };
    // On time, but for one stall of 240 ms from 1 s on.
    std::vector<std::int64_t> stall;
    for (std::int64_t t = llStart + kStepUs; t < llStart + kSpanUs; t += kStepUs)
        if (t <= llStart + 1000000 || t >= llStart + 1240000)
            stall.push_back(t);
    stall.push_back(llStart + 1240000); // the resume
    std::sort(stall.begin(), stall.end());
    const struct {
        const char* pszWhat;
        std::vector<std::int64_t> passes;
    } aCases[] = {
        // Exactly twice the step is the one spacing a bound of two steps lets through.
        {"every 2 steps", windows(2 * kStepUs, 0)},
        {"every 2 steps and 1 us", windows(2 * kStepUs + 1, 0)},
        {"every 50 ms", windows(50000, 0)},
        {"every 100 ms", windows(100000, 0)},
        {"one stall of 240 ms", stall},
        {"starved 30 ms, running 10 ms", windows(40000, 10000)},
        {"starved 45 ms, running 5 ms", windows(50000, 5000)},
    };
    // The pass at which the peer was timed out, -1 when none was; llLast: its last datagram's arrival.
    const auto play = [&](const std::vector<std::int64_t>& passes, std::int64_t llStopUs, std::int64_t& llLast) {
        m_io.Exit();
        SetUp();
        m_llNowUs = llStart;
        AddConsumption();
        m_io.Consumption(0)->dwReloadUs = kTimeoutUs;
        std::int64_t llNext = llStart + 3; // the peer's next datagram
        std::uint32_t dwSeq = 0;
        const auto readWaiting = [&] {
            for (; llNext <= m_llNowUs && llNext < llStopUs; llNext += kRpiUs) {
                ++dwSeq;
                const Bytes data{static_cast<std::uint8_t>(dwSeq), 0x00, 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4};
                EXPECT_EQ(Feed(Datagram(kConnId, dwSeq, data), kPeer, llNext), IO_TAKEN);
                llLast = llNext;
            }
            return m_llNowUs;
        };
        std::int64_t llTimedOut = -1;
        for (const std::int64_t t : passes) {
            m_llNowUs = t;
            m_io.WatchdogStep(readWaiting, [&](std::uint16_t) {
                llTimedOut = t;
                m_io.RemoveConsumption(0);
            });
            if (llTimedOut >= 0)
                break;
            readWaiting();
        }
        return llTimedOut;
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        // A live peer, its datagrams waiting in the buffer while the stack stands still.
        std::int64_t llLast = 0;
        EXPECT_EQ(play(c.passes, std::numeric_limits<std::int64_t>::max(), llLast), -1);
        // Peers that stop at every phase of the passes, from well before the stall to after it.
        for (std::int64_t llStop = llStart + 850000; llStop < llStart + 1400000; llStop += 5003) {
            const std::int64_t llTimedOut = play(c.passes, llStop, llLast);
            const auto due = std::find_if(c.passes.begin(), c.passes.end(),
                                          [&](std::int64_t t) { return t - llLast >= kTimeoutUs; });
            ASSERT_NE(due, c.passes.end());
            EXPECT_EQ(llTimedOut, *due) << "stopped at +" << llStop - llStart << " us, last datagram at +"
                                        << llLast - llStart << " us, timed out at +" << llTimedOut - llStart
                                        << " us";
            if (llTimedOut != *due)
                break; // one report per case
        }
    }
}

// A step after a stall: a second connection, silent for a second, sends it to read what waits. The
// read may stop at its limit with datagrams that came before the step still unread, or take long. A
// connection is judged by what had reached the host up to the instant the read gives (the step's
// start at the latest), never by datagrams still unread nor by the read's own length.
TEST_F(IoLayerTest, TheStepJudgesUpToWhatItsReadTookAndNeverPastItsStart)
{
    constexpr std::int64_t kMs = 1000;
    const struct {
        const char* pszWhat;
        std::int64_t llLastMs;             // the connection's last datagram before the step
        std::vector<std::int64_t> takenMs; // arrivals of its datagrams the read takes
        std::int64_t llReadUntilMs;        // what the read gives
        std::int64_t llReadTakesMs;        // the clock's advance during the read
        bool bTimedOut;
    } aCases[] = {
        {"stopped at its limit behind the peer's datagrams", -100, {-90, -80, -70, -60}, -55, 1, false},
        {"stopped at its limit, the peer silent before", -100, {}, -55, 1, true},
        {"stopped at its limit, the peer silent up to there", -95, {}, -55, 1, true},
        {"a read longer than the time-out", -10, {}, 100, 100, false},
        {"a read longer than the time-out, the peer short of it by 1 us at the start", -40, {}, 100, 100, false},
        {"silent for its time-out at the start", -40, {}, 0, 0, true},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(c.pszWhat);
        m_io.Exit();
        SetUp();
        const std::int64_t llStep = m_llNowUs + 2000 * kMs;
        // The other connection, its one datagram a second before the step.
        ST_IO_CONSUMPTION other;
        other.wOwner = 1;
        other.dwConnectionId = kConnId + 1;
        other.dwPeerAddr = kPeer;
        other.dwReloadUs = 40000;
        other.pData = m_abyIn;
        other.wSize = sizeof m_abyIn;
        other.eMode = IO_HEADER_RUN_IDLE;
        const int nOther = m_io.AddConsumption(other);
        const int n = AddConsumption(); // a 40 ms time-out
        ASSERT_GE(nOther, 0);
        ASSERT_GE(n, 0);
        std::uint32_t dwSeq = 0;
        const auto feed = [&](std::uint32_t dwId, std::int64_t llAtUs) {
            ++dwSeq;
            const Bytes data{static_cast<std::uint8_t>(dwSeq), 0x00, 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4};
            EXPECT_EQ(Feed(Datagram(dwId, dwSeq, data), kPeer, llAtUs), IO_TAKEN);
        };
        feed(kConnId + 1, llStep - 1000 * kMs);
        // 1 us short of the time-out where a case says so.
        feed(kConnId, llStep + c.llLastMs * kMs + (c.llLastMs == -40 && !c.bTimedOut ? 1 : 0));
        m_llNowUs = llStep;
        int nReads = 0;
        std::vector<std::uint16_t> timedOut;
        m_io.WatchdogStep(
            [&] {
                ++nReads;
                for (const std::int64_t llMs : c.takenMs)
                    feed(kConnId, llStep + llMs * kMs);
                m_llNowUs += c.llReadTakesMs * kMs;
                return llStep + c.llReadUntilMs * kMs;
            },
            [&](std::uint16_t w) {
                timedOut.push_back(w);
                m_io.RemoveConsumption(w == 1 ? nOther : n);
            });
        EXPECT_EQ(nReads, 1);
        EXPECT_EQ(m_io.Consumption(nOther), nullptr) << "the connection silent for a second stays";
        EXPECT_EQ(m_io.Consumption(n) == nullptr, c.bTimedOut);
    }
}

TEST_F(IoLayerTest, ProductionKeepsItsIntervalAndRetriesAFailedSend)
{
    std::uint8_t abyOut[3] = {0x11, 0x22, 0x33};
    ST_IO_PRODUCTION p;
    p.dwConnectionId = 0x12345678;
    p.dwDestAddr = kPeer;
    p.dwIntervalUs = 10000;
    p.pData = abyOut;
    p.wSize = sizeof abyOut;
    p.eMode = IO_HEADER_RUN_IDLE;
    p.apCounters[0] = &m_counters;
    ASSERT_GE(m_io.AddProduction(p), 0);
    m_io.ProductionStep(); // the first goes at once
    ASSERT_EQ(m_sent.size(), 1u);
    EXPECT_EQ(m_sent[0], (Bytes{0x02, 0x00, 0x02, 0x80, 0x08, 0x00, 0x78, 0x56, 0x34, 0x12, 0x01, 0x00, 0x00, 0x00,
                                0xB1, 0x00, 0x09, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 0x11, 0x22, 0x33}));
    EXPECT_EQ(m_sentTo[0], kPeer);
    EXPECT_EQ(m_io.NextProductionUs(), m_llNowUs + 10000);
    m_llNowUs += 9999;
    m_io.ProductionStep();
    EXPECT_EQ(m_sent.size(), 1u);
    // Steps that come late do not push the schedule back: 100 intervals give 100 datagrams
    // whatever the lateness of each step (below one interval).
    const std::int64_t llStart = m_llNowUs + 1;
    for (int i = 0; i < 100; ++i) {
        m_llNowUs = llStart + 10000LL * i + (i * 7919) % 9000;
        m_io.ProductionStep();
    }
    EXPECT_EQ(m_sent.size(), 101u);
    EXPECT_EQ(m_io.NextProductionUs(), llStart + 10000LL * 100);
    // A step a whole interval late sends once and starts again from there, without a burst.
    m_llNowUs = llStart + 10000LL * 100 + 25000;
    m_io.ProductionStep();
    m_io.ProductionStep();
    EXPECT_EQ(m_sent.size(), 102u);
    EXPECT_EQ(m_io.NextProductionUs(), m_llNowUs + 10000);
    // A send that fails is counted and the next interval sends again.
    m_bFailSends = true;
    m_llNowUs += 10000;
    m_io.ProductionStep();
    ASSERT_EQ(m_sent.size(), 103u);
    EXPECT_EQ(m_counters.dwSendFailures, 1u);
    m_bFailSends = false;
    m_llNowUs += 10000;
    m_io.ProductionStep();
    ASSERT_EQ(m_sent.size(), 104u);
    EXPECT_EQ(m_sent[103][10], 104); // the sequence number rose with every attempt
    EXPECT_EQ(m_counters.dwProduced, 103u);
}

TEST_F(IoLayerTest, TruncatedAndMutatedDatagramsAreDroppedCleanly)
{
    const int n = AddConsumption();
    std::mt19937 rng(26);
    const Bytes good = Datagram(kConnId, 1, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 1, 2, 3, 4});
    for (int i = 0; i < 20000; ++i) {
        Bytes b = good;
        const int nOps = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < nOps && !b.empty(); ++k) {
            const std::size_t nPos = rng() % b.size();
            switch (rng() % 3) {
            case 0:
                b.resize(nPos);
                break;
            case 1:
                b[nPos] = static_cast<std::uint8_t>(rng());
                break;
            default:
                b.insert(b.begin() + static_cast<long>(nPos), static_cast<std::uint8_t>(rng()));
                break;
            }
        }
        Feed(b);
    }
    // A valid datagram is still taken afterwards (by a fresh entry: a mutated sequence number
    // may have been taken as the newest).
    m_io.RemoveConsumption(n);
    AddConsumption();
    EXPECT_EQ(Feed(Datagram(kConnId, 0x7FFFFFFF, {0x01, 0x00, 0x01, 0x00, 0x00, 0x00, 9, 9, 9, 9})), IO_TAKEN);
}
