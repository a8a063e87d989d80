// ICMP_DiagPing: one echo request and its reply, through a raw socket where allowed, else an ICMP
// datagram socket. Independent of the EtherNet/IP stack.
#include "Ping.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <nethra/Nethra.h>

namespace nethra {

namespace {

// Every call shares these and takes them with fetch_add, so concurrent pings get distinct
// identifiers and sequences; both wrap from 65535 to 0.
std::atomic<std::uint16_t> g_wIdentifier{1};
std::atomic<std::uint16_t> g_wSequence{1};
// Read once per ping, when its wait starts, so a value set by SetPingTimeoutMs applies from the
// next ping on.
std::atomic<std::uint32_t> g_dwPingTimeoutMs{5000};

// Milliseconds of the steady clock cut to 32 bits; it wraps about every 49.7 days, but the
// unsigned difference of two readings still gives the elapsed time.
std::uint32_t TickCount()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

} // namespace

std::uint32_t SetPingTimeoutMs(std::uint32_t dwMs)
{
    // The exchange returns the old value in the same atomic step, so a test can put it back
    // afterwards.
    return g_dwPingTimeoutMs.exchange(dwMs);
}

// One's-complement sum of big-endian 16-bit words, with an odd trailing byte counted as the high
// half of a word; for example bytes 08 00 00 01 sum to 0x0801 and give 0xF7FE. The checksum field
// must be zero while it is summed.
std::uint16_t InternetChecksum(const std::uint8_t* pbyData, std::size_t nLength)
{
    std::uint32_t dwSum = 0;
    std::size_t i = 0;
    for (; i + 1 < nLength; i += 2)
        dwSum += static_cast<std::uint32_t>(pbyData[i] << 8 | pbyData[i + 1]);
    if (i < nLength)
        dwSum += static_cast<std::uint32_t>(pbyData[i] << 8);
    // Folds carries back in until the sum fits in 16 bits, e.g. 0x1FFFE becomes 0xFFFE + 1 =
    // 0xFFFF.
    while (dwSum >> 16)
        dwSum = (dwSum & 0xFFFF) + (dwSum >> 16);
    return static_cast<std::uint16_t>(~dwSum);
}

void BuildEchoRequest(std::uint8_t abyEcho[kEchoSize], std::uint16_t wIdentifier, std::uint16_t wSequence,
                      std::uint32_t dwSendTime)
{
    // Zeroing also clears the checksum field before the sum is taken.
    std::memset(abyEcho, 0, kEchoSize);
    // Type 8, code 0: an echo request.
    abyEcho[0] = 8;
    abyEcho[1] = 0;
    // Identifier and sequence in network order, as every receiver reads them.
    abyEcho[4] = static_cast<std::uint8_t>(wIdentifier >> 8);
    abyEcho[5] = static_cast<std::uint8_t>(wIdentifier);
    abyEcho[6] = static_cast<std::uint8_t>(wSequence >> 8);
    abyEcho[7] = static_cast<std::uint8_t>(wSequence);
    abyEcho[8] = 0;
    // Kept in host order: only this host reads it back from the echoed payload, with the same
    // memcpy.
    std::memcpy(abyEcho + 9, &dwSendTime, 4);
    // Pattern bytes 0x20..0x3F fill offsets 13 to 44, which makes 45 bytes in all (kEchoSize).
    for (int i = 0; i < 32; ++i)
        abyEcho[13 + i] = static_cast<std::uint8_t>(0x20 + i);
    // Summed over all 45 bytes, with the last byte padded; the result goes big-endian into bytes 2
    // and 3.
    const std::uint16_t wSum = InternetChecksum(abyEcho, kEchoSize);
    abyEcho[2] = static_cast<std::uint8_t>(wSum >> 8);
    abyEcho[3] = static_cast<std::uint8_t>(wSum);
}

bool MatchEchoReply(const std::uint8_t* pbyData, std::size_t nLength, bool bWithIpHeader, std::uint32_t dwSource,
                    std::uint16_t wIdentifier, bool bCheckId, std::uint16_t wSequence, std::uint8_t* pbyTtl,
                    std::uint32_t* pdwSendTime)
{
    std::size_t nOffset = 0;
    if (bWithIpHeader) {
        if (nLength < 20)
            return false;
        // The header length is counted in 32-bit words: a first byte of 0x45 gives 5 × 4 = 20
        // bytes, and options make it longer.
        const std::size_t nHeader = static_cast<std::size_t>(pbyData[0] & 0x0F) * 4;
        if ((pbyData[0] >> 4) != 4 || nHeader < 20 || nHeader > nLength || pbyData[9] != IPPROTO_ICMP)
            return false;
        std::uint32_t dwFrom = 0;
        std::memcpy(&dwFrom, pbyData + 12, 4);
        // The header carries the address in network order, while dwSource is in host order.
        if (ntohl(dwFrom) != dwSource)
            return false;
        *pbyTtl = pbyData[8];
        nOffset = nHeader;
    }
    // The checks above keep nOffset at or below nLength, so this difference cannot wrap.
    if (nLength - nOffset < kEchoSize)
        return false;
    const std::uint8_t* p = pbyData + nOffset;
    const std::uint16_t wId = static_cast<std::uint16_t>(p[4] << 8 | p[5]);
    const std::uint16_t wSeq = static_cast<std::uint16_t>(p[6] << 8 | p[7]);
    // Type 0 with code 0 marks an echo reply; a reply with another sequence, or on a raw socket
    // with another identifier, answers someone else's ping.
    if (p[0] != 0 || p[1] != 0 || wSeq != wSequence || (bCheckId && wId != wIdentifier))
        return false;
    // Copied byte by byte because the payload offset has no alignment.
    std::memcpy(pdwSendTime, p + 9, 4);
    return true;
}

} // namespace nethra

using namespace nethra;

// Returns 1 with the round trip in ms, the TTL and 32 data bytes, else 0 with the status set;
// without pdwStatus nothing is written and 0 is returned.
DWORD ICMP_DiagPing(DWORD dwAdrIP, DWORD* pdwRoundTrip, BYTE* pbyTimeToLive, BYTE* pbyByteCount, DWORD* pdwStatus)
{
    if (!pdwStatus)
        return 0;
    if (dwAdrIP == 0 || !pdwRoundTrip || !pbyTimeToLive || !pbyByteCount) {
        *pdwStatus = STAT_PAR;
        return 0;
    }
    *pdwRoundTrip = 0;
    *pbyTimeToLive = 0;
    *pbyByteCount = 0;
    bool bRaw = true;
    // A raw socket needs privilege; when the kernel refuses it, an ICMP datagram socket is tried
    // instead.
    int iFd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (iFd < 0) {
        bRaw = false;
        iFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    }
    // A ping that gets no socket at all reports the same time-out as an unanswered one.
    if (iFd < 0) {
        *pdwStatus = STAT_TIMEOUT;
        return 0;
    }
    if (!bRaw) {
        // A datagram socket delivers no IP header, so the TTL is requested as an IP_TTL control
        // message; if the option is refused the TTL stays 0.
        int iOne = 1;
        ::setsockopt(iFd, IPPROTO_IP, IP_RECVTTL, &iOne, sizeof iOne);
    }
    const std::uint16_t wId = g_wIdentifier.fetch_add(1);
    // On a datagram socket the kernel sets the identifier itself, so only the sequence identifies
    // the reply there.
    const std::uint16_t wSeq = g_wSequence.fetch_add(1);
    std::uint8_t abyEcho[kEchoSize];
    BuildEchoRequest(abyEcho, wId, wSeq, TickCount());
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(dwAdrIP);
    // A failed send still waits: the outcome is the same time-out.
    [[maybe_unused]] ssize_t nSent = ::sendto(iFd, abyEcho, sizeof abyEcho, 0, reinterpret_cast<sockaddr*>(&sa), sizeof sa);

    // Foreign ICMP traffic (other pings, errors) is skipped until our reply or the time-out.
    const auto tEnd = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_dwPingTimeoutMs.load());
    bool bAnswered = false;
    std::uint8_t byTtl = 0;
    std::uint32_t dwSendTime = 0;
    while (!bAnswered) {
        // Recomputed on each pass, so skipped foreign datagrams never stretch the total wait past
        // tEnd.
        const auto tLeft = std::chrono::duration_cast<std::chrono::milliseconds>(tEnd - std::chrono::steady_clock::now());
        if (tLeft.count() <= 0)
            break;
        pollfd pfd{iFd, POLLIN, 0};
        int iRc = ::poll(&pfd, 1, static_cast<int>(tLeft.count()));
        // After a signal the wait resumes with the time left; a poll time-out or any other error
        // ends it.
        if (iRc < 0 && errno == EINTR)
            continue;
        if (iRc <= 0)
            break;
        std::uint8_t abyBuf[576];
        std::uint8_t abyControl[64];
        sockaddr_in from{};
        iovec iov{abyBuf, sizeof abyBuf};
        msghdr msg{};
        msg.msg_name = &from;
        msg.msg_namelen = sizeof from;
        msg.msg_iov = &iov;
        msg.msg_iovlen = 1;
        msg.msg_control = abyControl;
        msg.msg_controllen = sizeof abyControl;
        ssize_t n = ::recvmsg(iFd, &msg, 0);
        // A failed read is skipped; the wait still ends at tEnd.
        if (n < 0)
            continue;
        if (!bRaw) {
            // With no IP header the sender is checked from the recvmsg address instead.
            if (ntohl(from.sin_addr.s_addr) != dwAdrIP)
                continue;
            for (cmsghdr* c = CMSG_FIRSTHDR(&msg); c; c = CMSG_NXTHDR(&msg, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_TTL) {
                    int iTtl = 0;
                    std::memcpy(&iTtl, CMSG_DATA(c), sizeof iTtl);
                    byTtl = static_cast<std::uint8_t>(iTtl);
                }
            }
        }
        // bRaw is passed twice: only a raw socket delivers the IP header, and only there is the
        // identifier ours to check.
        bAnswered = MatchEchoReply(abyBuf, static_cast<std::size_t>(n), bRaw, dwAdrIP, wId, bRaw, wSeq, &byTtl,
                                   &dwSendTime);
    }
    if (::close(iFd) != 0)
        bAnswered = false;
    if (!bAnswered) {
        *pdwStatus = STAT_TIMEOUT;
        return 0;
    }
    *pdwRoundTrip = TickCount() - dwSendTime;
    *pbyTimeToLive = byTtl;
    *pbyByteCount = 32;
    *pdwStatus = STAT_OK;
    return 1;
}
