/*
 * Collects local IPv4 adapter addresses and converts ListIdentity items into station records. It
 * also keeps a mutex-guarded first-in first-out list of at most kMaxStations stations, which Add
 * fills and TakeOldest drains.
 */
#include "Detection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>


namespace nethra {

// A getifaddrs failure yields an empty list. Entries without an address, or not IPv4, are skipped,
// and the list is always freed after the walk.
std::vector<std::uint32_t> LocalAdapterAddresses()
{
    std::vector<std::uint32_t> vec;
    ifaddrs* pList = nullptr;
    if (::getifaddrs(&pList) != 0)
        return vec;
    for (ifaddrs* p = pList; p && vec.size() < kMaxAdapters; p = p->ifa_next) {
        if (!p->ifa_addr || p->ifa_addr->sa_family != AF_INET)
            continue;
        std::uint32_t dw = ntohl(reinterpret_cast<sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr);
        if (dw != 0)
            vec.push_back(dw);
    }
    ::freeifaddrs(pList);
    return vec;
}

bool StationFromIdentity(const eip::ST_LIST_IDENTITY_ITEM& item, ST_NETWORK_STATION& rStation)
{
    if (item.dwSinAddrNet == 0)
        return false;
    // Zeroing first keeps szProductName terminated, because at most its size minus one bytes are
    // copied into it.
    std::memset(&rStation, 0, sizeof rStation);
    rStation.wEncapVersion = item.wProtocolVersion;
    // This differs from LocalAdapterAddresses, which converts to host order.
    std::memcpy(&rStation.dwAdrIP, &item.dwSinAddrNet, 4); // kept in network byte order
    rStation.wVendorID = item.wVendorId;
    rStation.wDeviceType = item.wDeviceType;
    rStation.wProductCode = item.wProductCode;
    rStation.byMajorRevision = item.byMajorRevision;
    rStation.byMinorRevision = item.byMinorRevision;
    rStation.wStatus = item.wStatus;
    rStation.dwSerialNumber = item.dwSerialNumber;
    rStation.byState = item.byState;
    std::memcpy(rStation.szProductName, item.strProductName.data(),
                std::min<std::size_t>(item.strProductName.size(), sizeof rStation.szProductName - 1));
    return true;
}

void CStationList::Clear()
{
    std::lock_guard lock(m_mtxList);
    m_dqStations.clear();
}

void CStationList::Add(const ST_NETWORK_STATION& stStation)
{
    std::lock_guard lock(m_mtxList);
    // Stations past kMaxStations are dropped without any report to the caller.
    if (m_dqStations.size() < kMaxStations)
        m_dqStations.push_back(stStation);
}

bool CStationList::TakeOldest(ST_NETWORK_STATION& rStation)
{
    std::lock_guard lock(m_mtxList);
    if (m_dqStations.empty())
        return false;
    rStation = m_dqStations.front();
    m_dqStations.pop_front();
    return true;
}

std::size_t CStationList::Count()
{
    std::lock_guard lock(m_mtxList);
    return m_dqStations.size();
}

} // namespace nethra
