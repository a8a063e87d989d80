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

// The station record of an identity item that the stack's ListIdentity reader accepted; false
// for an item without an address.
bool StationFromIdentity(const eip::ST_LIST_IDENTITY_ITEM& item, ST_NETWORK_STATION& rStation);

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
