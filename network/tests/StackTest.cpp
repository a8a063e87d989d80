// The stack as a peer sees it: UDP list commands, TCP sessions, the message router and
// the objects, over loopback inside the test's own network namespace.
#include "StackClient.h"

#include "common/CipCodes.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace eiptest;

namespace {

const std::string kName = "Ostrel EtherNet/IP Stack";

Bytes NameBytes()
{
    Bytes b{static_cast<std::uint8_t>(kName.size())};
    b.insert(b.end(), kName.begin(), kName.end());
    return b;
}

// Each test talks to a stack of its own: the objects keep counters and
// settings that one test's requests would leave for the next.
class StackTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_pHost = new CStackHost;
        ASSERT_EQ(s_pHost->Start(), eip::STAT_OK);
        ASSERT_TRUE(m_client.Connect());
        m_dwSession = RegisterSession(m_client);
        ASSERT_NE(m_dwSession, 0u);
    }
    void TearDown() override
    {
        m_client.Close();
        delete s_pHost;
        s_pHost = nullptr;
    }
    Bytes Ask(const std::string& strCip) { return Request(m_client, m_dwSession, Hex(strCip)); }

    static CStackHost* s_pHost;
    CTcpClient m_client;
    std::uint32_t m_dwSession = 0;
};

CStackHost* StackTest::s_pHost = nullptr;

} // namespace

TEST_F(StackTest, UdpListIdentityAnswersTheIdentityItem)
{
    CUdpClient udp;
    ASSERT_TRUE(udp.SendTo(EncapFrame(0x63, 0, {}, 0x0102030405060708ull)));
    Bytes r = udp.Recv();
    ASSERT_EQ(r.size(), 88u);
    Bytes expected = Hex("63 00 40 00 00000000 00000000 0000000000000000 00000000"
                         "0100 0c00 3a00 0100 0002 af12 00000000 0000000000000000"
                         "4302 0c00 0400 01 0d 7000 87d61200");
    Bytes name = NameBytes();
    expected.insert(expected.end(), name.begin(), name.end());
    expected.push_back(3);
    // status: extended device status 7 (idle) once the stack has started
    EXPECT_EQ(ToHex(r), ToHex(expected));
}

TEST_F(StackTest, UdpListServicesAndListInterfaces)
{
    CUdpClient udp;
    ASSERT_TRUE(udp.SendTo(EncapFrame(0x04, 0, {}, 0x99)));
    Bytes r = udp.Recv();
    ASSERT_EQ(r.size(), 50u);
    EXPECT_EQ(ToHex(Bytes(r.begin(), r.begin() + 24)), ToHex(EncapFrame(0x04, 0, Bytes(26))).substr(0, 24 * 3 - 1));
    EXPECT_EQ(ToHex(Bytes(r.begin() + 24, r.end())),
              ToHex(Hex("0100 0001 1400 0100 2001 436f6d6d756e69636174696f6e730000")));

    ASSERT_TRUE(udp.SendTo(EncapFrame(0x64, 0, {})));
    r = udp.Recv();
    ASSERT_EQ(r.size(), 88u);
    EXPECT_EQ(U16(r, 0), 0x64);
    EXPECT_EQ(U16(r, 2), 64);
    EXPECT_EQ(U16(r, 24), 1);
    EXPECT_EQ(Bytes(r.begin() + 26, r.end()), Bytes(62, 0));
}

TEST_F(StackTest, UdpDatagramsThatAreNotQueriesGetNoReply)
{
    CUdpClient udp;
    // short; length past the datagram; unknown command; a ListIdentity reply (feeds detection)
    Bytes lying = EncapFrame(0x63, 0, {});
    lying[2] = 10;
    for (const Bytes& b : {Hex("63 00 00 00"), lying, EncapFrame(0x65, 0, Hex("01 00 00 00")), EncapFrame(0x99, 0, {})}) {
        ASSERT_TRUE(udp.SendTo(b));
        EXPECT_TRUE(udp.Recv(200).empty()) << ToHex(b);
    }
    ASSERT_TRUE(udp.SendTo(EncapFrame(0x63, 0, {})));
    EXPECT_EQ(udp.Recv().size(), 88u);
}

TEST_F(StackTest, RegisterSessionRules)
{
    // The fixture registered once: 28 bytes, status 0, a non-zero handle (checked in SetUp).
    // A second registration on the same connection is refused and the connection closes.
    ASSERT_TRUE(m_client.Send(EncapFrame(0x65, 0, Hex("01 00 00 00"), 42)));
    Bytes r = m_client.RecvEncap();
    ASSERT_EQ(r.size(), 28u);
    EXPECT_EQ(U32(r, 8), 0x69u);
    EXPECT_EQ(U32(r, 12), 42u); // sender context echoed
    EXPECT_TRUE(m_client.WaitClosed());

    CTcpClient c2;
    ASSERT_TRUE(c2.Connect());
    ASSERT_TRUE(c2.Send(EncapFrame(0x65, 0, Hex("02 00 00 00"))));
    r = c2.RecvEncap();
    ASSERT_EQ(r.size(), 28u);
    EXPECT_EQ(U32(r, 8), 0x69u);
    EXPECT_TRUE(c2.WaitClosed());

    CTcpClient c3;
    ASSERT_TRUE(c3.Connect());
    ASSERT_TRUE(c3.Send(EncapFrame(0x65, 0, Hex("01 00 01 00")))); // option flags must be 0
    r = c3.RecvEncap();
    ASSERT_EQ(r.size(), 28u);
    EXPECT_EQ(U32(r, 8), 0x69u);
}

TEST_F(StackTest, SendRRDataWithAForeignOrMissingSessionGets0x64)
{
    CTcpClient other;
    ASSERT_TRUE(other.Connect());
    const std::uint32_t dwOther = RegisterSession(other);
    ASSERT_NE(dwOther, 0u);
    ASSERT_NE(dwOther, m_dwSession);
    const Bytes cip = Hex("0e 03 20 01 24 01 30 07");
    ASSERT_TRUE(m_client.Send(EncapFrame(0x6F, dwOther, RRBody(cip), 7)));
    Bytes r = m_client.RecvEncap();
    ASSERT_EQ(r.size(), 24u);
    EXPECT_EQ(U16(r, 0), 0x6F);
    EXPECT_EQ(U32(r, 8), 0x64u);
    // The session stays open and still answers.
    EXPECT_FALSE(Ask("0e 03 20 01 24 01 30 07").empty());

    // A connection that never registered: handle 0 matches nothing.
    CTcpClient fresh;
    ASSERT_TRUE(fresh.Connect());
    ASSERT_TRUE(fresh.Send(EncapFrame(0x70, 0, RRBody(cip))));
    r = fresh.RecvEncap();
    ASSERT_EQ(r.size(), 24u);
    EXPECT_EQ(U16(r, 0), 0x70);
    EXPECT_EQ(U32(r, 8), 0x64u);
}

TEST_F(StackTest, ListCommandsOnTcpAndCommandsWithoutReply)
{
    ASSERT_TRUE(m_client.Send(EncapFrame(0x63, 0, {})));
    EXPECT_EQ(m_client.RecvEncap().size(), 88u);
    // NOP, IndicateStatus, Cancel, the legacy listing and an unknown command: no reply, session kept.
    for (std::uint16_t wCommand : {0x00, 0x72, 0x73, 0x01, 0x42}) {
        ASSERT_TRUE(m_client.Send(EncapFrame(wCommand, m_dwSession, Hex("00 00"))));
    }
    EXPECT_TRUE(m_client.Silent(200));
    EXPECT_FALSE(Ask("0e 03 20 01 24 01 30 01").empty());
}

struct ST_MR_CASE {
    const char* pszName;
    const char* pszRequest;
    const char* pszResponse;
};

TEST_F(StackTest, MessageRouterAnswers)
{
    const std::string strName = ToHex(NameBytes());
    const ST_MR_CASE aCases[] = {
        {"identity vendor", "0e 03 20 01 24 01 30 01", "8e 00 00 00 43 02"},
        {"identity revision", "0e 03 20 01 24 01 30 04", "8e 00 00 00 01 0d"},
        {"identity status idle", "0e 03 20 01 24 01 30 05", "8e 00 00 00 70 00"},
        {"identity serial", "0e 03 20 01 24 01 30 06", "8e 00 00 00 87 d6 12 00"},
        {"identity attribute 8", "0e 03 20 01 24 01 30 08", "8e 00 14 00"},
        {"identity class revision", "0e 03 20 01 24 00 30 01", "8e 00 00 00 01 00"},
        {"identity class max instance", "0e 03 20 01 24 00 30 02", "8e 00 00 00 01 00"},
        {"identity class attribute 3", "0e 03 20 01 24 00 30 03", "8e 00 14 00"},
        {"identity class get all", "01 02 20 01 24 00", "81 00 00 00 01 00 01 00"},
        {"identity instance 2", "0e 03 20 01 24 02 30 01", "8e 00 05 00"},
        {"identity no instance", "0e 02 20 01 30 01", "8e 00 04 00"},
        {"identity no attribute", "0e 02 20 01 24 01", "8e 00 04 00"},
        {"identity 16-bit attribute", "0e 04 20 01 24 01 31 00 01 00", "8e 00 04 00"},
        {"identity reset type 2", "05 02 20 01 24 01 02", "85 00 20 00"},
        {"identity reset type 1", "05 02 20 01 24 01 01", "85 00 00 00"},
        {"identity reset no data", "05 02 20 01 24 01", "85 00 00 00"},
        {"identity set", "10 03 20 01 24 01 30 01 00 00", "90 00 08 00"},
        {"16-bit class and instance", "0e 05 21 00 01 00 25 00 01 00 30 01", "8e 00 00 00 43 02"},
        {"unknown class", "0e 03 20 99 24 01 30 01", "8e 00 05 00"},
        {"two class segments", "0e 03 20 01 20 01 24 01", "8e 00 04 00"},
        {"two instance segments", "0e 03 20 01 24 01 24 01", "8e 00 04 00"},
        {"no class (unknown path)", "0e 01 24 01", "8e 00 04 00"},
        {"key format 5", "0e 06 34 05 00 00 00 00 00 00 00 00 20 01", "8e 00 01 01 15 03"},
        {"path past the request", "0e 05 20 01 24 01", "8e 00 04 00"},
        {"truncated 16-bit class", "0e 01 21 00", "8e 00 04 00"},
        {"message router object", "01 02 20 02 24 01", "81 00 08 00"},
        {"message router class", "01 02 20 02 24 00", "81 00 08 00"},
        {"message router instance 2", "01 02 20 02 24 02", "81 00 05 00"},
        {"assembly class", "01 02 20 04 24 00", "81 00 00 00 02 00 00 00"},
        {"assembly class attribute", "0e 03 20 04 24 00 30 01", "8e 00 14 00"},
        {"assembly instance", "0e 03 20 04 24 64 30 03", "8e 00 05 00"},
        {"connection manager counters", "0e 03 20 06 24 01 30 01", "8e 00 00 00 00 00"},
        {"connection manager attribute 9", "0e 03 20 06 24 01 30 09", "8e 00 00 00 00 00 00 00 00 00"},
        {"connection manager attribute 10", "0e 03 20 06 24 01 30 0a", "8e 00 14 00"},
        {"connection manager attribute 12", "0e 03 20 06 24 01 30 0c", "8e 00 00 00 00 00 00 00"},
        {"connection manager service 0x5b", "5b 02 20 06 24 01", "db 00 08 00"},
        {"connection manager class", "01 02 20 06 24 00", "81 00 00 00 01 00 01 00"},
        {"forward close of nothing",
         "4e 02 20 06 24 01 0a 0e 34 12 cd ab 78 56 34 12 00 00",
         "ce 00 01 01 07 01 34 12 cd ab 78 56 34 12 00 00"},
        {"forward close via a port", "4e 03 01 00 20 06 24 01 0a 0e 34 12 cd ab 78 56 34 12 00 00", "ce 00 04 00"},
        {"forward open too short", "54 02 20 06 24 01 0a 0e", "d4 00 13 00"},
        {"tcpip status", "0e 03 20 f5 24 01 30 01", "8e 00 00 00 00 00 00 00"},
        {"tcpip capability", "0e 03 20 f5 24 01 30 02", "8e 00 00 00 10 00 00 00"},
        {"tcpip link path", "0e 03 20 f5 24 01 30 04", "8e 00 00 00 02 00 20 f6 24 01"},
        {"tcpip attribute 7", "0e 03 20 f5 24 01 30 07", "8e 00 14 00"},
        {"tcpip class", "0e 03 20 f5 24 00 30 01", "8e 00 00 00 01 00"},
        {"tcpip set control 0x12", "10 03 20 f5 24 01 30 03 12 00 00 00", "90 00 09 00"},
        {"tcpip set control short", "10 03 20 f5 24 01 30 03 01 00", "90 00 09 00"},
        {"tcpip set control 3", "10 03 20 f5 24 01 30 03 03 00 00 00", "90 00 09 00"},
        {"tcpip set host name", "10 03 20 f5 24 01 30 06 01 00 41 00", "90 00 14 00"},
        {"tcpip set over 70 bytes", "10 03 20 f5 24 01 30 05 00000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000000",
         "90 00 03 00"},
        {"tcpip set domain longer than sent", "10 03 20 f5 24 01 30 05 00000000 00000000 00000000 00000000 00000000 0a00 4142",
         "90 00 09 00"},
        {"tcpip set without the domain length", "10 03 20 f5 24 01 30 05 00000000 00000000", "90 00 13 00"},
        {"ethernet link speed", "0e 03 20 f6 24 01 30 01", "8e 00 00 00 00 00 00 00"},
        {"ethernet link address", "0e 03 20 f6 24 01 30 03", "8e 00 00 00 00 00 00 00 00 00"},
        {"ethernet link attribute 6", "0e 03 20 f6 24 01 30 06", "8e 00 14 00"},
        {"ethernet link set", "10 03 20 f6 24 01 30 01 00 00 00 00", "90 00 08 00"},
        {"ethernet link class", "0e 03 20 f6 24 00 30 01", "8e 00 00 00 02 00"},
        {"cco class", "0e 03 20 f3 24 00 30 01", "8e 00 00 00 02 00"},
        {"cco instance", "0e 03 20 f3 24 01 30 01", "8e 00 05 00"},
    };
    for (const auto& c : aCases) {
        EXPECT_EQ(ToHex(Ask(c.pszRequest)), ToHex(Hex(c.pszResponse))) << c.pszName;
    }
    EXPECT_EQ(ToHex(Ask("0e 03 20 01 24 01 30 07")), "8e 00 00 00 " + strName);
    EXPECT_EQ(Ask("0e 03 20 f6 24 01 30 04").size(), 4u + 44u);
    EXPECT_EQ(Ask("0e 03 20 f6 24 01 30 05").size(), 4u + 48u);
    EXPECT_EQ(Ask("01 02 20 f6 24 01").size(), 4u + 106u);
    EXPECT_EQ(ToHex(Ask("01 02 20 01 24 01")),
              "81 00 00 00 43 02 0c 00 04 00 01 0d 70 00 87 d6 12 00 " + strName);
}

TEST_F(StackTest, ForwardOpenIsRefusedWhileTheStackIsIdle)
{
    // class 3 to the Message Router, with the triad 0x1234 / 0xABCD / 0x12345678
    const Bytes fo = Hex("54 02 20 06 24 01 0a 0e 00000000 01000000 3412 cdab 78563412 03 000000"
                         "80841e00 f443 80841e00 f443 a3 02 20 02 24 01");
    Bytes before = Ask("0e 03 20 06 24 01 30 04");
    Bytes r = Request(m_client, m_dwSession, fo);
    EXPECT_EQ(ToHex(r), ToHex(Hex("d4 00 01 01 10 01 3412 cdab 78563412 02 00")));
    Bytes after = Ask("0e 03 20 06 24 01 30 04");
    ASSERT_EQ(before.size(), 6u);
    ASSERT_EQ(after.size(), 6u);
    EXPECT_EQ(U16(after, 4), U16(before, 4) + 1); // one more Open Other Reject
}

// The I/O watchdog judges a peer by when its datagrams reached the host, not when the stack, kept
// from running, read them: the system stamps every datagram of the I/O socket.
TEST_F(StackTest, TheIoSocketHasItsArrivalsStamped)
{
    SOCKET s = INVALID_SOCKET;
    // Opened through the stack's queue, at a pass soon after the start.
    for (int i = 0; i < 2000 && s == INVALID_SOCKET; ++i) {
        {
            CNamedMutexLock lock(*s_pHost->Scanner().StackMutex());
            s = s_pHost->Scanner().Stack().IoSocket();
        }
        if (s == INVALID_SOCKET)
            ::usleep(5000);
    }
    ASSERT_NE(s, INVALID_SOCKET);
    int nOn = 0;
    socklen_t nLen = sizeof nOn;
    ASSERT_EQ(::getsockopt(s, SOL_SOCKET, SO_TIMESTAMPNS, &nOn, &nLen), 0);
    EXPECT_EQ(nOn, 1);
}

TEST_F(StackTest, TcpIpInterfaceConfigurationCanBeSetAndRead)
{
    // 10.1.2.3 / 255.255.255.0 / gw 10.1.2.1 / dns 0 / 0, domain "ab"
    const std::string strConfig = "0302010a 00ffffff 0102010a 00000000 00000000 0200 6162";
    EXPECT_EQ(ToHex(Ask("10 03 20 f5 24 01 30 05 " + strConfig)), "90 00 00 00");
    EXPECT_EQ(ToHex(Ask("0e 03 20 f5 24 01 30 05")), ToHex(Hex("8e 00 00 00 " + strConfig)));
    EXPECT_EQ(ToHex(Ask("10 03 20 f5 24 01 30 03 02 00 00 00")), "90 00 00 00");
    EXPECT_EQ(ToHex(Ask("0e 03 20 f5 24 01 30 03")), "8e 00 00 00 02 00 00 00");
    Bytes all = Ask("01 02 20 f5 24 01");
    // status, capability, control, path size and path, interface configuration, host name (empty)
    EXPECT_EQ(ToHex(all), ToHex(Hex("81 00 00 00 00000000 10000000 02000000 0200 20f62401 " + strConfig + " 0000")));
    // Back to the state at start for the other tests.
    EXPECT_EQ(ToHex(Ask("10 03 20 f5 24 01 30 05 00000000 00000000 00000000 00000000 00000000 0000")), "90 00 00 00");
    EXPECT_EQ(ToHex(Ask("10 03 20 f5 24 01 30 03 00 00 00 00")), "90 00 00 00");
}

TEST_F(StackTest, TcpIpHostNameIsPaddedInGetAttributesAll)
{
    eip::CStackPort& port = s_pHost->Scanner().Stack().Port();
    std::uint8_t abyBlock[eip::TCPIP_BLOCK_SIZE];
    {
        CNamedMutexLock lock(*s_pHost->Scanner().StackMutex());
        port.TcpIpDataOut(abyBlock);
        abyBlock[88] = 3; // host name length, then the characters
        abyBlock[90] = 'a';
        abyBlock[91] = 'b';
        abyBlock[92] = 'c';
        port.TcpIpDataIn(abyBlock);
    }
    Bytes all = Ask("01 02 20 f5 24 01");
    ASSERT_GE(all.size(), 6u);
    EXPECT_EQ(ToHex(Bytes(all.end() - 6, all.end())), "03 00 61 62 63 00");
    EXPECT_EQ(ToHex(Ask("0e 03 20 f5 24 01 30 06")), "8e 00 00 00 03 00 61 62 63");
    CNamedMutexLock lock(*s_pHost->Scanner().StackMutex());
    abyBlock[88] = 0;
    port.TcpIpDataIn(abyBlock);
}

TEST_F(StackTest, UnconnectedSendIsAnsweredByTheApplication)
{
    // Unconnected_Send with an embedded Get_Attribute_Single and a route to port 1, slot 0
    Bytes r = Ask("52 02 20 06 24 01 0a 0e 0800 0e 03 20 01 24 01 30 01 01 00 01 00");
    EXPECT_EQ(ToHex(r), "d2 00 00 00");
}

TEST_F(StackTest, ConnectedRequestsWithoutAConnectionGetConnectionFailure)
{
    // 0x00A1 with an unknown connection ID, then 0x00B1 with sequence count and request
    Bytes body = Hex("00000000 0000 0200 a100 0400 78563412 b100 0a00 0100 0e 03 20 01 24 01 30 01");
    ASSERT_TRUE(m_client.Send(EncapFrame(0x70, m_dwSession, body)));
    Bytes r = m_client.RecvEncap();
    ASSERT_EQ(r.size(), 24u + 6 + 16 + 4);
    EXPECT_EQ(U16(r, 0), 0x70);
    EXPECT_EQ(ToHex(Bytes(r.end() - 4, r.end())), "8e 00 01 00");
}

TEST_F(StackTest, MalformedCpfGetsNoReply)
{
    const Bytes cip = Hex("0e 03 20 01 24 01 30 07");
    Bytes items3 = RRBody(cip);
    items3[6] = 3; // item count 3
    Bytes lengthOff = RRBody(cip);
    lengthOff[14] += 1; // 0x00B2 length one more than the data
    Bytes shortBody = Hex("00 00 00 00 0a 00 02 00");
    Bytes noIface = Hex("00 00");
    Bytes replyService = RRBody(Hex("8e 00 00 00"));
    for (const Bytes& body : {items3, lengthOff, shortBody, noIface, replyService}) {
        ASSERT_TRUE(m_client.Send(EncapFrame(0x6F, m_dwSession, body)));
    }
    // A request without interface handle and time-out stays dropped whatever status it carries.
    ASSERT_TRUE(m_client.Send(EncapFrame(0x6F, m_dwSession, noIface, 0, 0x64)));
    ASSERT_TRUE(m_client.Send(EncapFrame(0x6F, m_dwSession, {}, 0, 0x64)));
    EXPECT_TRUE(m_client.Silent(300));
    EXPECT_FALSE(Ask("0e 03 20 01 24 01 30 07").empty());
}

TEST_F(StackTest, FramingAcrossSegmentsAndOversizedBodies)
{
    const Bytes frame = EncapFrame(0x6F, m_dwSession, RRBody(Hex("0e 03 20 01 24 01 30 01")));
    // header in two pieces, then the body; each piece is sent once the stack holds the one before
    auto waitHeld = [](std::size_t nHeld) {
        for (int i = 0; i < kReplyWaitMs / 10; ++i) {
            {
                CNamedMutexLock lock(*s_pHost->Scanner().StackMutex());
                for (std::size_t n = 0; n < eip::SESSION_COUNT; ++n) {
                    const eip::EncapSession* p = s_pHost->Scanner().Stack().Encap().Session(n);
                    if (p->bInUse && p->pPending != nullptr && p->pPending->nHeld == nHeld) {
                        return true;
                    }
                }
            }
            usleep(10000);
        }
        return false;
    };
    ASSERT_TRUE(m_client.Send(Bytes(frame.begin(), frame.begin() + 10)));
    ASSERT_TRUE(waitHeld(10));
    ASSERT_TRUE(m_client.Send(Bytes(frame.begin() + 10, frame.begin() + 24)));
    ASSERT_TRUE(waitHeld(24));
    ASSERT_TRUE(m_client.Send(Bytes(frame.begin() + 24, frame.end())));
    Bytes r = m_client.RecvEncap();
    ASSERT_EQ(r.size(), 24u + 16 + 6);
    EXPECT_EQ(ToHex(Bytes(r.end() - 6, r.end())), "8e 00 00 00 43 02");

    // A body of 1,483 bytes is delivered (the request carries trailing data the service ignores).
    Bytes cip = Hex("0e 03 20 01 24 01 30 01");
    Bytes big = RRBody(cip);
    Bytes pad(1483 - big.size(), 0);
    Bytes cipPadded = cip;
    cipPadded.insert(cipPadded.end(), pad.begin(), pad.end());
    big = RRBody(cipPadded);
    ASSERT_EQ(big.size(), 1483u);
    ASSERT_TRUE(m_client.Send(EncapFrame(0x6F, m_dwSession, big)));
    r = m_client.RecvEncap();
    ASSERT_EQ(r.size(), 24u + 16 + 6);

    // One of 1,484 bytes is drained without a reply, and the stream stays in step.
    cipPadded.push_back(0);
    Bytes tooBig = RRBody(cipPadded);
    ASSERT_EQ(tooBig.size(), 1484u);
    ASSERT_TRUE(m_client.Send(EncapFrame(0x6F, m_dwSession, tooBig)));
    EXPECT_TRUE(m_client.Silent(200));
    EXPECT_EQ(ToHex(Ask("0e 03 20 01 24 01 30 01")), "8e 00 00 00 43 02");
}

TEST_F(StackTest, UnRegisterSessionClosesTheConnection)
{
    ASSERT_TRUE(m_client.Send(EncapFrame(0x66, m_dwSession, {})));
    EXPECT_TRUE(m_client.WaitClosed());
}

TEST_F(StackTest, ConnectionsBeyondTheSessionTableAreClosed)
{
    std::vector<std::unique_ptr<CTcpClient>> clients;
    // The fixture holds one session; fill the other 127 and check the next is closed at once.
    for (int i = 0; i < 127; ++i) {
        auto c = std::make_unique<CTcpClient>();
        ASSERT_TRUE(c->Connect());
        clients.push_back(std::move(c));
    }
    // Each accepted connection answers: make sure all are taken before the extra one.
    ASSERT_NE(RegisterSession(*clients.back()), 0u);
    CTcpClient extra;
    ASSERT_TRUE(extra.Connect());
    EXPECT_TRUE(extra.WaitClosed());
    clients.clear();
    // Slots come free again once the stack has seen the peers close (only the fixture's stays).
    bool bFreed = false;
    for (int i = 0; i < 3000 && !bFreed; ++i) {
        {
            CNamedMutexLock lock(*s_pHost->Scanner().StackMutex());
            bFreed = s_pHost->Scanner().Stack().Encap().SessionsInUse() == 1;
        }
        if (!bFreed) {
            usleep(10000);
        }
    }
    ASSERT_TRUE(bFreed);
    CTcpClient again;
    ASSERT_TRUE(again.Connect());
    EXPECT_NE(RegisterSession(again), 0u);
}

TEST(StackStartTest, PortHeldByAnotherSocketFailsTheStart)
{
    int nHolder = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(44818);
    int nOne = 1;
    ::setsockopt(nHolder, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof nOne); // past TIME_WAIT of earlier tests
    ASSERT_EQ(::bind(nHolder, reinterpret_cast<sockaddr*>(&sa), sizeof sa), 0);
    ASSERT_EQ(::listen(nHolder, 1), 0);
    {
        CStackHost host;
        ::testing::internal::CaptureStdout();
        const std::uint32_t dwStatus = host.Start(2000);
        const std::string strOut = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(dwStatus, eip::STAT_RESSOURCE);
        EXPECT_NE(strOut.find("Fatal Error: EIP_Init failed! \nCheck if the EtherNet/IP encapsulation port (44818) is "
                              "available.\n"),
                  std::string::npos)
            << strOut;
        EXPECT_FALSE(host.Scanner().IsRunning());
        EXPECT_FALSE(host.Scanner().Stack().IsStarted());
        EXPECT_EQ(host.Scanner().Stack().Port().OpenSocketCount(), 0u);
    }
    ::close(nHolder);
    // With the port free again the same start succeeds, and stops cleanly.
    CStackHost host;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(host.Start(), eip::STAT_OK);
    host.Stop();
    const std::string strOut = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(strOut.find("Local IP address 0.0.0.0\n"), std::string::npos) << strOut;
    EXPECT_NE(strOut.find("ThreadScanner is Started...\n"), std::string::npos);
    EXPECT_NE(strOut.find("EVENT: Module State StandBy...\n"), std::string::npos);
    EXPECT_NE(strOut.find("ThreadScanner is Stopped...\n"), std::string::npos);
    EXPECT_NE(strOut.find("EVENT: Module State Closed\n"), std::string::npos);
}

TEST(StackStartTest, ATimerThatCannotStartFailsTheStart)
{
    // A tick below the timer's 1 ms resolution cannot be made: the start fails and undoes itself.
    eip::CEipStack stack;
    std::vector<std::uint32_t> events;
    stack.SetEventCallback([&events](std::uint32_t e) { events.push_back(e); });
    EXPECT_FALSE(stack.Start(500));
    EXPECT_FALSE(stack.IsStarted());
    EXPECT_EQ(stack.Port().OpenSocketCount(), 0u);
    EXPECT_FALSE(stack.Port().TimerRunning());
    EXPECT_EQ(events, (std::vector<std::uint32_t>{eip::DRIVER_EVENT_READY, eip::DRIVER_EVENT_CLOSED}));
    // The same object starts afterwards with a real tick.
    EXPECT_TRUE(stack.Start(7000));
    stack.Stop();
}

TEST(StackStartTest, StartTwiceAndStopWithoutStart)
{
    CStackHost host;
    EXPECT_EQ(host.Scanner().Stop(), eip::STAT_OK);
    EXPECT_EQ(host.Start(), eip::STAT_OK);
    EXPECT_EQ(host.Start(), eip::STAT_OK);
    EXPECT_TRUE(host.Scanner().IsRunning());
    host.Stop();
    EXPECT_FALSE(host.Scanner().IsRunning());
    // Started again while loaded.
    EXPECT_EQ(host.Start(), eip::STAT_OK);
}
