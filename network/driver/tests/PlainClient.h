// A plain encapsulation client over one TCP session, for round trips that do not go through the
// driver: to the test responder (what the device itself takes) and to the driver's own stack.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace nethra::test {

class CPlainClient {
public:
    CPlainClient() = default;
    CPlainClient(const CPlainClient&) = delete;
    CPlainClient& operator=(const CPlainClient&) = delete;
    ~CPlainClient()
    {
        if (m_iFd >= 0)
            ::close(m_iFd);
    }

    // Connects from the network namespace of nsPid (0: this one) to port 44818 and registers a
    // session; false on failure. Nothing waits longer than 20 s for a reply.
    bool Connect(pid_t nsPid, const char* pszAddress)
    {
        std::thread t([&] {
            if (nsPid > 0) {
                const int iNs = ::open(("/proc/" + std::to_string(nsPid) + "/ns/net").c_str(), O_RDONLY | O_CLOEXEC);
                const bool bIn = iNs >= 0 && ::setns(iNs, CLONE_NEWNET) == 0;
                if (iNs >= 0)
                    ::close(iNs);
                if (!bIn)
                    return;
            }
            m_iFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        });
        t.join();
        if (m_iFd < 0)
            return false;
        const int iOne = 1;
        ::setsockopt(m_iFd, IPPROTO_TCP, TCP_NODELAY, &iOne, sizeof iOne);
        timeval tv{20, 0};
        ::setsockopt(m_iFd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
        sockaddr_in sa{};
        sa.sin_family = AF_INET;
        sa.sin_port = htons(44818);
        ::inet_pton(AF_INET, pszAddress, &sa.sin_addr);
        if (::connect(m_iFd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0)
            return false;
        std::uint8_t abyHeader[24];
        std::vector<std::uint8_t> vecBody;
        if (!Exchange(Frame(0x65, {1, 0, 0, 0}), abyHeader, vecBody) || vecBody.size() != 4)
            return false;
        std::memcpy(&m_dwSession, abyHeader + 4, 4);
        return true;
    }

    // One SendRRData round trip with a Message Router request; the Message Router reply, empty
    // on failure.
    std::vector<std::uint8_t> Request(const std::vector<std::uint8_t>& vecRequest)
    {
        std::vector<std::uint8_t> vecBody{0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0xB2, 0x00,
                                          static_cast<std::uint8_t>(vecRequest.size()), 0};
        vecBody.insert(vecBody.end(), vecRequest.begin(), vecRequest.end());
        std::uint8_t abyHeader[24];
        std::vector<std::uint8_t> vecReply;
        if (!Exchange(Frame(0x6F, vecBody), abyHeader, vecReply) || vecReply.size() < 16)
            return {};
        return std::vector<std::uint8_t>(vecReply.begin() + 16, vecReply.end());
    }

    // Ends the session (UnRegisterSession has no reply) and closes the connection.
    void Unregister()
    {
        if (m_iFd < 0)
            return;
        const std::vector<std::uint8_t> vecFrame = Frame(0x66, {});
        ::send(m_iFd, vecFrame.data(), vecFrame.size(), MSG_NOSIGNAL);
        ::close(m_iFd);
        m_iFd = -1;
    }

private:
    std::vector<std::uint8_t> Frame(std::uint16_t wCommand, const std::vector<std::uint8_t>& vecBody) const
    {
        std::vector<std::uint8_t> v(24 + vecBody.size(), 0);
        v[0] = static_cast<std::uint8_t>(wCommand);
        v[1] = static_cast<std::uint8_t>(wCommand >> 8);
        v[2] = static_cast<std::uint8_t>(vecBody.size());
        v[3] = static_cast<std::uint8_t>(vecBody.size() >> 8);
        for (int i = 0; i < 4; ++i)
            v[4 + i] = static_cast<std::uint8_t>(m_dwSession >> (8 * i));
        std::copy(vecBody.begin(), vecBody.end(), v.begin() + 24);
        return v;
    }
    bool ReadExact(std::uint8_t* p, std::size_t n)
    {
        while (n > 0) {
            const ssize_t r = ::recv(m_iFd, p, n, 0);
            if (r <= 0)
                return false;
            p += r;
            n -= static_cast<std::size_t>(r);
        }
        return true;
    }
    bool Exchange(const std::vector<std::uint8_t>& vecFrame, std::uint8_t abyHeader[24], std::vector<std::uint8_t>& vecBody)
    {
        if (::send(m_iFd, vecFrame.data(), vecFrame.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(vecFrame.size()) ||
            !ReadExact(abyHeader, 24))
            return false;
        vecBody.resize(static_cast<std::size_t>(abyHeader[2] | (abyHeader[3] << 8)));
        return ReadExact(vecBody.data(), vecBody.size());
    }

    int m_iFd = -1;
    std::uint32_t m_dwSession = 0;
};

} // namespace nethra::test
