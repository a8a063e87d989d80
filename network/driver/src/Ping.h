// ICMP echo: the request layout and the reply check, shared with the tests.
#pragma once

#include <cstddef>
#include <cstdint>

namespace nethra {

constexpr std::size_t kEchoSize = 45;

std::uint16_t InternetChecksum(const std::uint8_t* pbyData, std::size_t nLength);
void BuildEchoRequest(std::uint8_t abyEcho[kEchoSize], std::uint16_t wIdentifier, std::uint16_t wSequence,
                      std::uint32_t dwSendTime);

// Finds the echo reply in a received datagram. bWithIpHeader: a raw socket delivers the IP header
// (its length taken from the header itself). The identifier is checked unless bCheckId is false
// (the kernel chooses it for datagram sockets).
bool MatchEchoReply(const std::uint8_t* pbyData, std::size_t nLength, bool bWithIpHeader, std::uint32_t dwSource,
                    std::uint16_t wIdentifier, bool bCheckId, std::uint16_t wSequence, std::uint8_t* pbyTtl,
                    std::uint32_t* pdwSendTime);

// The wait for the echo reply, 5000 ms as shipped: tests of a silent address shorten it. Returns the one set
// before.
std::uint32_t SetPingTimeoutMs(std::uint32_t dwMs);

} // namespace nethra
