#include "Detection.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "common/ByteReader.h"

namespace nethra {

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

EN_PARSE_ERROR ParseListIdentityReply(const std::uint8_t* pbyData, std::size_t nLength, ST_NETWORK_STATION& rStation)
{
    ST_ENCAP_HEADER h;
    if (!ReadEncapHeader(pbyData, nLength, h))
        return EN_PARSE_ERROR::ShortHeader;
    if (kEncapHeaderSize + h.wLength != nLength)
        return EN_PARSE_ERROR::LengthMismatch;
    eip::CByteReader r(pbyData + kEncapHeaderSize, h.wLength);
    const std::uint16_t wCount = r.U16();
    for (std::uint16_t i = 0; r.Ok() && i < wCount; ++i) {
        const std::uint16_t wType = r.U16();
        const std::uint16_t wLen = r.U16();
        if (!r.Has(wLen))
            return EN_PARSE_ERROR::ShortItem;
        if (wType != CPF_LIST_IDENTITY) {
            r.Skip(wLen);
            continue;
        }
        eip::CByteReader item(r.Here(), wLen);
        std::memset(&rStation, 0, sizeof rStation);
        rStation.wEncapVersion = item.U16();
        item.Skip(4); // family and port
        item.Copy(&rStation.dwAdrIP, 4);
        item.Skip(8);
        rStation.wVendorID = item.U16();
        rStation.wDeviceType = item.U16();
        rStation.wProductCode = item.U16();
        rStation.byMajorRevision = item.U8();
        rStation.byMinorRevision = item.U8();
        rStation.wStatus = item.U16();
        rStation.dwSerialNumber = item.U32();
        const std::uint8_t byNameLen = item.U8();
        if (!item.Copy(rStation.szProductName, byNameLen))
            return EN_PARSE_ERROR::BadIdentity;
        rStation.byState = item.U8();
        if (!item.Ok())
            return EN_PARSE_ERROR::BadIdentity;
        return EN_PARSE_ERROR::None;
    }
    return r.Ok() ? EN_PARSE_ERROR::MissingItem : EN_PARSE_ERROR::ShortItem;
}

void CStationList::Clear()
{
    std::lock_guard lock(m_mtxList);
    m_dqStations.clear();
}

void CStationList::Add(const ST_NETWORK_STATION& stStation)
{
    std::lock_guard lock(m_mtxList);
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
