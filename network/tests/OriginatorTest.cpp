// The originator side of the encapsulation layer: a link to a device is connected,
// announced and registered before its waiting request goes out; failures come back
// through the queue with their internal error.
#include "StackClient.h"

#include "common/CipCodes.h"
#include "cpf/Cpf.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/socket.h>
#include <future>
#include <thread>
#include <cstdlib>
#include <unistd.h>

using namespace eiptest;

namespace {

struct ST_SEEN {
    std::uint8_t byKind;
    std::uint32_t dwError;
    std::uintptr_t link;
    Bytes data;
    Bytes context;
};

class OriginatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_host.Scanner().Stack().SetOriginatorHandler([this](eip::StackMessage* p) {
            std::lock_guard lock(m_mutex);
            m_seen.push_back({p->byKind, p->dwError, p->link, Bytes(p->Data(), p->Data() + p->nLength),
                              Bytes(p->abySenderContext, p->abySenderContext + 8)});
            return false;
        });
        ASSERT_EQ(m_host.Start(), eip::STAT_OK);
    }
    // The scanner stops before the handler's list goes: a link closed at the end of a test
    // still reaches the handler.
    void TearDown() override { m_host.Stop(); }

    // Sends a CIP request to device nDevice at (dwAddr, wPort) from under the stack mutex.
    std::uint32_t Send(std::size_t nDevice, std::uint32_t dwAddr, std::uint16_t wPort, const Bytes& cip)
    {
        CNamedMutexLock lock(*m_host.Scanner().StackMutex());
        eip::CEipStack& stack = m_host.Scanner().Stack();
        stack.Encap().SetLinkTarget(nDevice, dwAddr, wPort);
        eip::StackMessage* p = stack.Pool().Alloc();
        eip::CByteWriter w(p->abyData, eip::MESSAGE_DATA_SIZE);
        eip::Cpf_WriteUnconnected(w, cip.size());
        w.Bytes(cip.data(), cip.size());
        p->nLength = w.Pos();
        p->byEnvelope = 1;
        p->link = nDevice;
        for (int i = 0; i < 8; ++i) {
            p->abySenderContext[i] = static_cast<std::uint8_t>(0xA0 + i);
        }
        const std::uint32_t dwError = stack.Encap().SendOriginatorRequest(p);
        stack.Pool().Free(p);
        return dwError;
    }

    bool WaitSeen(std::size_t n)
    {
        for (int i = 0; i < kReplyWaitMs / 10; ++i) {
            {
                std::lock_guard lock(m_mutex);
                if (m_seen.size() >= n) {
                    return true;
                }
            }
            usleep(10000);
        }
        return false;
    }

    CStackHost m_host;
    std::mutex m_mutex;
    std::vector<ST_SEEN> m_seen;
};

// Up to n bytes from a device's connection: fewer when it closes first.
Bytes RecvAll(int c, std::size_t n)
{
    Bytes in(n);
    std::size_t nGot = 0;
    while (nGot < n) {
        ssize_t r = ::recv(c, in.data() + nGot, n - nGot, 0);
        if (r <= 0) {
            break;
        }
        nGot += static_cast<std::size_t>(r);
    }
    in.resize(nGot);
    return in;
}

// A listening socket on 127.0.0.1:wPort for a device that a test plays.
int ListenOn(std::uint16_t wPort)
{
    int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int nOne = 1;
    ::setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &nOne, sizeof nOne);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_port = htons(wPort);
    sa.sin_addr.s_addr = htonl(0x7F000001);
    if (::bind(s, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0 || ::listen(s, 1) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

} // namespace

TEST_F(OriginatorTest, RequestGoesOutOnceTheLinkIsRegistered)
{
    {
        // Both under one hold of the stack mutex, so no pass can open the link in between.
        CNamedMutexLock hold(*m_host.Scanner().StackMutex());
        // The stack's own target side plays the device.
        ASSERT_EQ(Send(5, 0x7F000001, 44818, Hex("0e 03 20 01 24 01 30 01")), 0u);
        // A second request while the first waits for the link is refused at once.
        EXPECT_EQ(Send(5, 0x7F000001, 44818, Hex("0e 03 20 01 24 01 30 01")), eip::ENCAP_ERR_LINK_BUSY);
    }
    ASSERT_TRUE(WaitSeen(1));
    {
        std::lock_guard lock(m_mutex);
        const ST_SEEN& r = m_seen[0];
        EXPECT_EQ(r.byKind, eip::MSG_KIND_RECEIVED);
        EXPECT_EQ(r.dwError, 0u);
        EXPECT_EQ(r.link, 5u);
        EXPECT_EQ(ToHex(r.context), "a0 a1 a2 a3 a4 a5 a6 a7");
        EXPECT_EQ(ToHex(r.data), "02 00 00 00 00 00 b2 00 06 00 8e 00 00 00 43 02");
    }
    const eip::EncapClientLink* pLink = m_host.Scanner().Stack().Encap().Link(5);
    EXPECT_EQ(pLink->wState, 4);
    EXPECT_NE(pLink->dwSession, 0u);
    // The registered link carries the next request at once.
    ASSERT_EQ(Send(5, 0x7F000001, 44818, Hex("0e 03 20 01 24 01 30 06")), 0u);
    ASSERT_TRUE(WaitSeen(2));
    std::lock_guard lock(m_mutex);
    EXPECT_EQ(ToHex(m_seen[1].data), "02 00 00 00 00 00 b2 00 08 00 8e 00 00 00 87 d6 12 00");
}

TEST_F(OriginatorTest, RefusedSessionFailsTheRequestAndTheNextRegistersAgain)
{
    const int nListener = ListenOn(45001);
    ASSERT_GE(nListener, 0);
    std::promise<void> refused;
    std::thread device([nListener, &refused] {
        int c = ::accept(nListener, nullptr, nullptr);
        auto recvAll = [c](std::size_t n) { return RecvAll(c, n); };
        Bytes in = recvAll(24 + 24 + 28);
        EXPECT_EQ(U16(in, 0), 0x0001);
        EXPECT_EQ(U16(in, 24), 0x0004);
        EXPECT_EQ(U16(in, 48), 0x0065);
        Bytes reply = EncapFrame(0x65, 0, Hex("01 00 00 00"), 0, 0x69);
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        refused.set_value();
        // The stack keeps the connection and asks for a session again with the next request.
        in = recvAll(28);
        ASSERT_EQ(in.size(), 28u);
        EXPECT_EQ(U16(in, 0), 0x0065);
        reply = EncapFrame(0x65, 0x1234, Hex("01 00 00 00"), 0, 0);
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        in = recvAll(24 + 6 + 10 + 8);
        ASSERT_EQ(in.size(), 48u);
        EXPECT_EQ(U16(in, 0), 0x006F);
        EXPECT_EQ(U16(in, 4), 0x1234); // on the new session
        ::close(c);
    });
    ASSERT_EQ(Send(7, 0x7F000001, 45001, Hex("0e 03 20 01 24 01 30 01")), 0u);
    ASSERT_TRUE(WaitSeen(1));
    refused.get_future().wait();
    {
        std::lock_guard lock(m_mutex);
        EXPECT_EQ(m_seen[0].dwError, eip::ENCAP_ERR_SESSION_REFUSED);
        EXPECT_EQ(m_seen[0].link, 7u);
    }
    ASSERT_EQ(Send(7, 0x7F000001, 45001, Hex("0e 03 20 01 24 01 30 01")), 0u);
    device.join();
    ::close(nListener);
}

TEST_F(OriginatorTest, StatusWithoutBodyReachesTheOriginator)
{
    const int nListener = ListenOn(45003);
    ASSERT_GE(nListener, 0);
    std::thread device([nListener] {
        int c = ::accept(nListener, nullptr, nullptr);
        auto recvAll = [c](std::size_t n) { return RecvAll(c, n); };
        Bytes setup = recvAll(24 + 24 + 28);
        ASSERT_EQ(setup.size(), 76u);
        Bytes reply = EncapFrame(0x65, 0x1234, Hex("01 00 00 00"));
        ::send(c, reply.data(), reply.size(), MSG_NOSIGNAL);
        Bytes h = recvAll(24);
        ASSERT_EQ(h.size(), 24u);
        EXPECT_EQ(U16(h, 0), 0x006F);
        recvAll(U16(h, 2));
        // The device refuses the request: its status, the request's context, no body.
        Bytes refusal(h.begin(), h.begin() + 24);
        refusal[2] = refusal[3] = 0;
        refusal[8] = 0x64;
        ::send(c, refusal.data(), refusal.size(), MSG_NOSIGNAL);
        pollfd fd{c, POLLIN, 0};
        ::poll(&fd, 1, kReplyWaitMs); // until the stack is done with the link
        ::close(c);
    });
    ASSERT_EQ(Send(8, 0x7F000001, 45003, Hex("0e 03 20 01 24 01 30 01")), 0u);
    ASSERT_TRUE(WaitSeen(1));
    {
        std::lock_guard lock(m_mutex);
        EXPECT_EQ(m_seen[0].byKind, eip::MSG_KIND_RECEIVED);
        EXPECT_EQ(m_seen[0].dwError, eip::ENCAP_ERR_STATUS + 0x64u);
        EXPECT_EQ(m_seen[0].link, 8u);
        EXPECT_EQ(ToHex(m_seen[0].context), "a0 a1 a2 a3 a4 a5 a6 a7");
        EXPECT_TRUE(m_seen[0].data.empty());
    }
    {
        CNamedMutexLock lock(*m_host.Scanner().StackMutex());
        m_host.Scanner().Stack().Encap().ClearLink(8);
    }
    device.join();
    ::close(nListener);
}

TEST_F(OriginatorTest, ConnectToAClosedPortEndsInALinkClosedNotice)
{
    ASSERT_EQ(Send(9, 0x7F000001, 45002, Hex("0e 03 20 01 24 01 30 01")), 0u);
    ASSERT_TRUE(WaitSeen(1));
    std::lock_guard lock(m_mutex);
    EXPECT_EQ(m_seen[0].byKind, eip::MSG_KIND_LINK_CLOSED);
    EXPECT_EQ(m_seen[0].dwError, eip::ENCAP_ERR_SOCKET + static_cast<std::uint32_t>(WSAECONNREFUSED));
    EXPECT_EQ(m_seen[0].link, 9u);
    EXPECT_EQ(m_host.Scanner().Stack().Encap().Link(9)->socket, INVALID_SOCKET);
}

TEST(DetectionTest, BroadcastListIdentityFindsTheStackItself)
{
    // Inside this namespace 255.255.255.255 goes out on lo: the stack's own wildcard socket
    // answers its broadcast, and the answer feeds the station sink like any device's.
    ASSERT_EQ(std::system("ip route replace default dev lo"), 0);
    CStackHost host;
    std::mutex mutex;
    std::vector<eip::ST_LIST_IDENTITY_ITEM> stations;
    host.Scanner().Stack().Encap().SetStationSink([&](const eip::ST_LIST_IDENTITY_ITEM& item) {
        std::lock_guard lock(mutex);
        stations.push_back(item);
    });
    ASSERT_EQ(host.Start(), eip::STAT_OK);
    bool bSent = false;
    for (int i = 0; i < kReplyWaitMs / 10 && !bSent; ++i) {
        {
            CNamedMutexLock lock(*host.Scanner().StackMutex());
            // The adapter sockets join the data list one per pass; wait until lo's has.
            const auto& udp = host.Scanner().Stack().Encap().UdpSockets();
            if (!udp.empty() && host.Scanner().Stack().Port().InDataList(udp.front())) {
                EXPECT_TRUE(host.Scanner().Stack().Encap().BroadcastListIdentity());
                bSent = true;
            }
        }
        usleep(10000);
    }
    ASSERT_TRUE(bSent);
    for (int i = 0; i < kReplyWaitMs / 10; ++i) {
        {
            std::lock_guard lock(mutex);
            if (!stations.empty()) {
                break;
            }
        }
        usleep(10000);
    }
    std::lock_guard lock(mutex);
    ASSERT_EQ(stations.size(), 1u);
    EXPECT_EQ(stations[0].wVendorId, 579);
    EXPECT_EQ(stations[0].strProductName, "Ostrel EtherNet/IP Stack");
    EXPECT_EQ(stations[0].byState, 3);
    EXPECT_EQ(stations[0].dwSinAddrNet, 0u); // the stack's own address is 0.0.0.0
}
