// Test helpers: a running stack on its own scanner thread, and plain socket clients
// that speak to it the way a peer would.
#pragma once

#include "stack/StackScanner.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace eiptest {

using Bytes = std::vector<std::uint8_t>;

// How long a client waits for what must come: a bound for a stack starved of CPU (sanitizers, a
// loaded machine), never reached when things work. Checks that nothing comes give their own wait.
constexpr int kReplyWaitMs = 20000;

// "63 00 0a" -> bytes
Bytes Hex(const std::string& strHex);
std::string ToHex(const Bytes& b);

// The stack on its scanner thread, with a stack mutex of its own.
class CStackHost {
public:
    CStackHost();
    ~CStackHost();
    std::uint32_t Start(std::uint32_t dwTimeoutMs = 5000);
    void Stop();
    eip::CStackScanner& Scanner() { return *m_pScanner; }

private:
    std::unique_ptr<eip::CStackScanner> m_pScanner;
};

class CTcpClient {
public:
    ~CTcpClient();
    bool Connect(std::uint16_t wPort = 44818, std::uint32_t dwAddr = 0x7F000001);
    bool Send(const Bytes& data);
    // Exactly n bytes, or fewer when the peer closes or nothing comes for nTimeoutMs.
    Bytes Recv(std::size_t n, int nTimeoutMs = kReplyWaitMs);
    // One encapsulation message (header and body).
    Bytes RecvEncap(int nTimeoutMs = kReplyWaitMs);
    // True when the peer closed the connection within nTimeoutMs.
    bool WaitClosed(int nTimeoutMs = kReplyWaitMs);
    // Nothing arrives for nTimeoutMs.
    bool Silent(int nTimeoutMs = 300);
    void Close();
    int Fd() const { return m_nFd; }

private:
    int m_nFd = -1;
};

class CUdpClient {
public:
    CUdpClient();
    ~CUdpClient();
    bool SendTo(const Bytes& data, std::uint16_t wPort = 44818, std::uint32_t dwAddr = 0x7F000001);
    // One datagram, or empty after nTimeoutMs.
    Bytes Recv(int nTimeoutMs = kReplyWaitMs);

private:
    int m_nFd = -1;
};

// Frames and helpers.
Bytes EncapFrame(std::uint16_t wCommand, std::uint32_t dwSession, const Bytes& body, std::uint64_t qwContext = 0,
                 std::uint32_t dwStatus = 0, std::uint32_t dwOptions = 0);
std::uint16_t U16(const Bytes& b, std::size_t nPos);
std::uint32_t U32(const Bytes& b, std::size_t nPos);
// RegisterSession; 0 on failure.
std::uint32_t RegisterSession(CTcpClient& c);
// A SendRRData body (interface handle, time-out, unconnected CPF) around a CIP request.
Bytes RRBody(const Bytes& cip);
// Sends a CIP request by SendRRData and returns the Message Router response (empty when
// none came or the reply was not a well-formed SendRRData).
Bytes Request(CTcpClient& c, std::uint32_t dwSession, const Bytes& cip);

} // namespace eiptest
