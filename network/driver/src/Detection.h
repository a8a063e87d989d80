// Network detection: the stations that answered the stack's ListIdentity broadcast, oldest first.
#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include <nethra/Nethra.h>

#include "EncapFrame.h"

namespace nethra {

constexpr int kMaxAdapters = 10;
// Replies beyond this are dropped: a broadcast storm must not exhaust memory.
constexpr std::size_t kMaxStations = 1024;

// Local IPv4 adapter addresses (host byte order), 0.0.0.0 skipped, at most 10, in system order.
std::vector<std::uint32_t> LocalAdapterAddresses();

// Reads the identity item of a ListIdentity reply into a station record.
EN_PARSE_ERROR ParseListIdentityReply(const std::uint8_t* pbyData, std::size_t nLength, ST_NETWORK_STATION& rStation);

class CStationList {
public:
    void Clear();
    void Add(const ST_NETWORK_STATION& stStation);
    bool TakeOldest(ST_NETWORK_STATION& rStation);
    std::size_t Count();

private:
    std::mutex m_mtxList; // "MutexListIdentity"
    std::deque<ST_NETWORK_STATION> m_dqStations;
};

} // namespace nethra
