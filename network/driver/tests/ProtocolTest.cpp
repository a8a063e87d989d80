// Encodings and decoders that need no network: time-out encoding, Forward_Open layout, echo
// request, ListIdentity reply parsing with truncated and mutated input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include <nethra/Nethra.h>

#include "common/ByteReader.h"
#include "Detection.h"
#include "EncapFrame.h"
#include "Originator.h"
#include "Ping.h"

using namespace nethra;

TEST(TimeTicks, EncodesTimeouts)
{
    struct {
        DWORD dwMs;
        BYTE byTick;
        BYTE byTicks;
    } const aCases[] = {{0, 0, 0}, {254, 0, 254}, {255, 1, 127}, {1000, 2, 250}, {5000, 5, 156},
                        {8355839, 15, 254}};
    for (const auto& c : aCases) {
        BYTE byTick = 0xEE, byTicks = 0xEE;
        ASSERT_EQ(CalculTimeTickAndTimeoutTicks(c.dwMs, &byTick, &byTicks), 1u) << c.dwMs;
        EXPECT_EQ(byTick, c.byTick) << c.dwMs;
        EXPECT_EQ(byTicks, c.byTicks) << c.dwMs;
    }
}

TEST(TimeTicks, RefusesWhatFourBitsCannotHold)
{
    BYTE byTick = 0, byTicks = 0;
    // 255 × 2^15 ms is the first time-out the 4-bit tick cannot express.
    EXPECT_EQ(CalculTimeTickAndTimeoutTicks(8355840, &byTick, &byTicks), 0u);
    EXPECT_EQ(CalculTimeTickAndTimeoutTicks(16711679, &byTick, &byTicks), 0u);
    EXPECT_EQ(CalculTimeTickAndTimeoutTicks(100, nullptr, &byTicks), 0u);
}

TEST(ForwardOpen, LayoutOfTheClassThreeRequest)
{
    ST_CONN_PARAM st;
    const std::vector<std::uint8_t> v = BuildForwardOpen(st, 0x1234, 0x00031234);
    const std::vector<std::uint8_t> expected = {
        0x54, 0x02, 0x20, 0x06, 0x24, 0x01, // Forward_Open to the Connection Manager
        0x05, 0x9B,                         // tick 2^5 ms, 155 ticks
        0x00, 0x00, 0x00, 0x00,             // O->T ID chosen by the target
        0x34, 0x12, 0x03, 0x00,             // T->O ID: channel 3, serial
        0x34, 0x12, 0x43, 0x02,             // serial, vendor 579
        0xFF, 0xFF, 0xFF, 0xFF,             // originator serial
        0x00, 0x00, 0x00, 0x00,             // multiplier, reserved
        0x80, 0xC3, 0xC9, 0x01, 0xFF, 0x41, // O->T RPI 30 s, 0x41FF
        0x80, 0xC3, 0xC9, 0x01, 0xFF, 0x41, // T->O RPI 30 s, 0x41FF
        0xA3, 0x02, 0x20, 0x02, 0x24, 0x01, // class 3 server, path to the Message Router
    };
    EXPECT_EQ(v, expected);
    EXPECT_EQ(CmTimeoutOf(30000000, 0), 120000000u);
    EXPECT_EQ(CmTimeoutOf(10000, 2), 160000u);
    EXPECT_EQ(CmTimeoutOf(10000, 9), 10000u);
}

TEST(EchoRequest, LayoutAndChecksum)
{
    std::uint8_t aby[kEchoSize];
    BuildEchoRequest(aby, 1, 2, 0x11223344);
    EXPECT_EQ(aby[0], 8);
    EXPECT_EQ(aby[1], 0);
    EXPECT_EQ(aby[13], 0x20);
    EXPECT_EQ(aby[44], 0x3F);
    // A receiver summing the whole message, checksum included, gets 0xFFFF (complement 0).
    EXPECT_EQ(InternetChecksum(aby, kEchoSize), 0);

    // The reply check: type, sequence, identifier, and the IP header's own length.
    std::vector<std::uint8_t> reply(24 + kEchoSize, 0);
    reply[0] = 0x46; // IPv4, 24-byte header (one option word)
    reply[8] = 61;
    reply[9] = 1;
    reply[12] = 10; reply[13] = 77; reply[14] = 0; reply[15] = 2;
    std::memcpy(reply.data() + 24, aby, kEchoSize);
    reply[24] = 0; // echo reply
    std::uint8_t byTtl = 0;
    std::uint32_t dwSent = 0;
    EXPECT_TRUE(MatchEchoReply(reply.data(), reply.size(), true, 0x0A4D0002, 1, true, 2, &byTtl, &dwSent));
    EXPECT_EQ(byTtl, 61);
    EXPECT_EQ(dwSent, 0x11223344u);
    EXPECT_FALSE(MatchEchoReply(reply.data(), reply.size(), true, 0x0A4D0003, 1, true, 2, &byTtl, &dwSent));
    EXPECT_FALSE(MatchEchoReply(reply.data(), reply.size(), true, 0x0A4D0002, 9, true, 2, &byTtl, &dwSent));
    EXPECT_FALSE(MatchEchoReply(reply.data(), reply.size(), true, 0x0A4D0002, 1, true, 3, &byTtl, &dwSent));
    reply[24] = 8; // our own request seen on the raw socket
    EXPECT_FALSE(MatchEchoReply(reply.data(), reply.size(), true, 0x0A4D0002, 1, true, 2, &byTtl, &dwSent));
    reply[24] = 0;
    EXPECT_FALSE(MatchEchoReply(reply.data(), 30, true, 0x0A4D0002, 1, true, 2, &byTtl, &dwSent));
}

namespace {

std::vector<std::uint8_t> IdentityReply(const std::string& strName, std::uint32_t dwAddr = 0x0A4D0002)
{
    std::vector<std::uint8_t> item;
    eip::CByteWriter w(item);
    w.U16(1);
    const std::uint8_t abySa[16] = {0, 2, 0xAF, 0x12, static_cast<std::uint8_t>(dwAddr >> 24),
                                    static_cast<std::uint8_t>(dwAddr >> 16), static_cast<std::uint8_t>(dwAddr >> 8),
                                    static_cast<std::uint8_t>(dwAddr)};
    w.Bytes(abySa, 16);
    w.U16(47);
    w.U16(12);
    w.U16(1001);
    w.U8(2);
    w.U8(7);
    w.U16(0x30);
    w.U32(0x12345678);
    w.U8(static_cast<std::uint8_t>(strName.size()));
    w.Bytes(strName.data(), strName.size());
    w.U8(3);
    std::vector<std::uint8_t> payload;
    eip::CByteWriter p(payload);
    p.U16(1);
    p.U16(CPF_LIST_IDENTITY);
    p.U16(static_cast<std::uint16_t>(item.size()));
    p.Bytes(item.data(), item.size());
    std::vector<std::uint8_t> frame;
    ST_ENCAP_HEADER h;
    h.wCommand = ENCAP_LIST_IDENTITY;
    h.wLength = static_cast<std::uint16_t>(payload.size());
    WriteEncapHeader(frame, h);
    frame.insert(frame.end(), payload.begin(), payload.end());
    return frame;
}

} // namespace

// Detection reads replies with the stack's one ListIdentity reader and makes the station record.
static EN_PARSE_ERROR StationOf(const std::vector<std::uint8_t>& frame, std::size_t nLength, ST_NETWORK_STATION& rStation)
{
    eip::ST_LIST_IDENTITY_ITEM item;
    const std::size_t nBody = nLength < kEncapHeaderSize ? 0 : nLength - kEncapHeaderSize;
    const auto eFault = eip::ParseListIdentityReply({frame.data() + std::min(nLength, kEncapHeaderSize), nBody}, item);
    if (eFault != eip::EN_IDENTITY_FAULT::None)
        return eFault == eip::EN_IDENTITY_FAULT::MissingItem ? EN_PARSE_ERROR::MissingItem : EN_PARSE_ERROR::ShortItem;
    return StationFromIdentity(item, rStation) ? EN_PARSE_ERROR::None : EN_PARSE_ERROR::MissingItem;
}

TEST(ListIdentity, ReadsTheStationRecord)
{
    const std::string strName(255, 'N');
    const auto frame = IdentityReply(strName);
    ST_NETWORK_STATION st;
    ASSERT_EQ(StationOf(frame, frame.size(), st), EN_PARSE_ERROR::None);
    EXPECT_EQ(+st.wEncapVersion, 1);
    const std::uint8_t abyAddr[4] = {10, 77, 0, 2};
    EXPECT_EQ(std::memcmp(&st.dwAdrIP, abyAddr, 4), 0); // network byte order as received
    EXPECT_EQ(+st.wVendorID, 47);
    EXPECT_EQ(+st.wProductCode, 1001);
    EXPECT_EQ(+st.dwSerialNumber, 0x12345678u);
    EXPECT_EQ(+st.byState, 3);
    EXPECT_EQ(std::string(st.szProductName), strName);
    EXPECT_EQ(+st.szProductName[255], 0);
    // A station without an address is no station.
    EXPECT_NE(StationOf(IdentityReply("A", 0), IdentityReply("A", 0).size(), st), EN_PARSE_ERROR::None);
}

TEST(ListIdentity, TruncatedAndMutatedRepliesFailCleanly)
{
    const auto frame = IdentityReply("Adapter");
    ST_NETWORK_STATION st;
    for (std::size_t n = 0; n < frame.size(); ++n)
        EXPECT_NE(StationOf(frame, n, st), EN_PARSE_ERROR::None) << n;
    // A name length that runs past the item.
    auto bad = frame;
    bad[24 + 6 + 2 + 16 + 14] = 200;
    EXPECT_NE(StationOf(bad, bad.size(), st), EN_PARSE_ERROR::None);
    // An item length beyond the frame.
    bad = frame;
    bad[24 + 4] = 0xFF;
    EXPECT_EQ(StationOf(bad, bad.size(), st), EN_PARSE_ERROR::ShortItem);
    // Random mutations never read outside the buffer (the sanitizers watch).
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        auto m = frame;
        for (int k = 0; k < 4; ++k)
            m[rng() % m.size()] = static_cast<std::uint8_t>(rng());
        std::vector<std::uint8_t> copy(m.begin(), m.begin() + static_cast<long>(rng() % (m.size() + 1)));
        StationOf(copy, copy.size(), st);
    }
}

TEST(CpfReply, RefusesShortItems)
{
    const std::uint8_t abyReply[] = {0x8E, 0, 0, 0, 0x2F, 0};
    const std::vector<std::uint8_t> payload = BuildUnconnectedItems(abyReply, sizeof abyReply);
    ST_CPF_REPLY r;
    ASSERT_EQ(ParseCpfReply(payload.data(), payload.size(), false, r), EN_PARSE_ERROR::None);
    EXPECT_EQ(r.nLength, 6u);
    EXPECT_EQ(r.pbyData[0], 0x8E);
    for (std::size_t n = 0; n < payload.size(); ++n) {
        ST_CPF_REPLY t;
        EXPECT_NE(ParseCpfReply(payload.data(), n, false, t), EN_PARSE_ERROR::None) << n;
    }
}

TEST(StationList, IsBoundedAndOldestFirst)
{
    CStationList list;
    ST_NETWORK_STATION st{};
    for (std::uint32_t i = 0; i < kMaxStations + 100; ++i) {
        st.dwSerialNumber = i;
        list.Add(st);
    }
    EXPECT_EQ(list.Count(), kMaxStations);
    ASSERT_TRUE(list.TakeOldest(st));
    EXPECT_EQ(+st.dwSerialNumber, 0u);
    ASSERT_TRUE(list.TakeOldest(st));
    EXPECT_EQ(+st.dwSerialNumber, 1u);
    list.Clear();
    EXPECT_FALSE(list.TakeOldest(st));
}
