// Truncated and mutated encapsulation and CIP packets, made from the valid ones of the
// other tests, sent to a running stack (under ASan/UBSan in CI): no crash, no leak, and
// the stack still answers a valid request after each batch.
#include "StackClient.h"

#include <gtest/gtest.h>
#include <random>

using namespace eiptest;

namespace {

const char* const kCipRequests[] = {
    "0e 03 20 01 24 01 30 07",
    "01 02 20 01 24 01",
    "05 02 20 01 24 01 01",
    "0e 05 21 00 01 00 25 00 01 00 30 01",
    "0e 06 34 04 43 02 0c 00 04 00 81 0d 20 01",
    "10 03 20 f5 24 01 30 05 0302010a 00ffffff 0102010a 00000000 00000000 0200 6162",
    "10 03 20 f5 24 01 30 03 02 00 00 00",
    "01 02 20 f5 24 01",
    "0e 03 20 f6 24 01 30 04",
    "54 02 20 06 24 01 0a 0e 00000000 01000000 3412 cdab 78563412 03 000000 80841e00 f443 80841e00 f443 a3 02 20 02 24 01",
    "4e 02 20 06 24 01 0a 0e 34 12 cd ab 78 56 34 12 00 00",
    "52 02 20 06 24 01 0a 0e 0800 0e 03 20 01 24 01 30 01 01 00 01 00",
    "0e 01 24 01",
    "08 02 20 f3 24 00 0000 0200 0200 1000 0600 0200 20022401",
    "02 02 20 f3 24 01 0000 0000000000000000 ffffffff 00 01 40420f00 0a48 40420f00 0a48 01 00 2001 0000 0000 0000 6500 0000 0000000000000000",
    "50 02 20 f3 24 00 01000000",
    "51 02 20 f3 24 00 0100",
    "10 03 20 f3 24 00 30 09 78563412",
};

Bytes Mutate(Bytes b, std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind(0, 5);
    const int nOps = 1 + static_cast<int>(rng() % 3);
    for (int i = 0; i < nOps && !b.empty(); ++i) {
        const std::size_t nPos = rng() % b.size();
        switch (kind(rng)) {
        case 0: // truncate
            b.resize(nPos);
            break;
        case 1: // flip a bit
            b[nPos] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
            break;
        case 2: // a random byte
            b[nPos] = static_cast<std::uint8_t>(rng());
            break;
        case 3: // an interesting byte
        {
            const std::uint8_t aEdge[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
            b[nPos] = aEdge[rng() % sizeof aEdge];
            break;
        }
        case 4: // insert
            b.insert(b.begin() + static_cast<long>(nPos), static_cast<std::uint8_t>(rng()));
            break;
        default: // duplicate a tail
            b.insert(b.end(), b.begin() + static_cast<long>(nPos), b.end());
            break;
        }
    }
    return b;
}

// Keeps the encapsulation and CPF lengths right so the mutated CIP reaches the router.
Bytes WrapCip(const Bytes& cip, std::uint32_t dwSession, std::uint64_t qwContext)
{
    return EncapFrame(0x6F, dwSession, RRBody(cip), qwContext);
}

class StackFuzzTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(m_host.Start(), eip::STAT_OK); }

    void ExpectAlive()
    {
        CTcpClient c;
        ASSERT_TRUE(c.Connect());
        const std::uint32_t dwSession = RegisterSession(c);
        ASSERT_NE(dwSession, 0u);
        EXPECT_EQ(ToHex(Request(c, dwSession, Hex("0e 03 20 01 24 01 30 01"))), "8e 00 00 00 43 02");
        CUdpClient udp;
        ASSERT_TRUE(udp.SendTo(EncapFrame(0x63, 0, {})));
        EXPECT_EQ(udp.Recv().size(), 88u);
    }

    CStackHost m_host;
};

} // namespace

TEST_F(StackFuzzTest, MutatedCipRequestsOnOneSession)
{
    std::mt19937 rng(20261212);
    CTcpClient c;
    ASSERT_TRUE(c.Connect());
    std::uint32_t dwSession = RegisterSession(c);
    ASSERT_NE(dwSession, 0u);
    const Bytes marker = Hex("0e 03 20 01 24 01 30 01");
    for (int i = 0; i < 1500; ++i) {
        const Bytes cip = Mutate(Hex(kCipRequests[rng() % std::size(kCipRequests)]), rng);
        ASSERT_TRUE(c.Send(WrapCip(cip, dwSession, 1)));
        // A valid request behind it: its reply shows the stack got past the mutated one.
        ASSERT_TRUE(c.Send(WrapCip(marker, dwSession, 0xFEED)));
        bool bMarker = false;
        for (int nReplies = 0; nReplies < 2 && !bMarker; ++nReplies) {
            Bytes r = c.RecvEncap();
            ASSERT_GE(r.size(), 24u) << "no reply after " << ToHex(cip);
            ASSERT_EQ(U32(r, 8), 0u);
            bMarker = U32(r, 12) == 0xFEED;
        }
        ASSERT_TRUE(bMarker) << ToHex(cip);
    }
    ExpectAlive();
}

TEST_F(StackFuzzTest, MutatedEncapsulationAndCpfOnFreshConnections)
{
    std::mt19937 rng(4242);
    for (int nBatch = 0; nBatch < 8; ++nBatch) {
        for (int i = 0; i < 60; ++i) {
            CTcpClient c;
            ASSERT_TRUE(c.Connect());
            const std::uint32_t dwSession = RegisterSession(c);
            ASSERT_NE(dwSession, 0u);
            Bytes packet;
            switch (rng() % 4) {
            case 0:
                packet = WrapCip(Hex(kCipRequests[rng() % std::size(kCipRequests)]), dwSession, 5);
                break;
            case 1:
                packet = EncapFrame(0x65, 0, Hex("01 00 00 00"));
                break;
            case 2:
                packet = EncapFrame(0x70, dwSession, RRBody(Hex("0e 03 20 01 24 01 30 07")));
                break;
            default:
                packet = EncapFrame(0x63, 0, {});
                break;
            }
            ASSERT_TRUE(c.Send(Mutate(packet, rng)));
            c.Recv(4096, 5); // take what comes at once; a cut packet waits for bytes that never come
        }
        ExpectAlive();
    }
}

TEST_F(StackFuzzTest, MutatedDatagrams)
{
    std::mt19937 rng(777);
    CUdpClient udp;
    const Bytes aSeeds[] = {EncapFrame(0x63, 0, {}), EncapFrame(0x04, 0, {}), EncapFrame(0x64, 0, {}),
                            EncapFrame(0x63, 0,
                                       Hex("0100 0c00 2500 0100 0002 af12 c0a8010a 0000000000000000 0100 0c00 2a00 02 "
                                           "05 3000 11223344 03 414243 03"))};
    CUdpClient barrier;
    for (int i = 0; i < 1500; ++i) {
        ASSERT_TRUE(udp.SendTo(Mutate(aSeeds[rng() % std::size(aSeeds)], rng)));
        // Also at the I/O port, which takes any datagram.
        ASSERT_TRUE(udp.SendTo(Mutate(aSeeds[rng() % std::size(aSeeds)], rng), 2222));
        while (!udp.Recv(0).empty()) {
        }
        if (i % 25 == 24) {
            // The stack reads its socket in order: once a valid request behind the batch is answered,
            // the batch was read. A slow stack thus never has its socket buffer overflow, which
            // would drop the final check's request.
            ASSERT_TRUE(barrier.SendTo(EncapFrame(0x63, 0, {})));
            ASSERT_EQ(barrier.Recv().size(), 88u) << "no answer after datagram " << i;
        }
    }
    ExpectAlive();
}
