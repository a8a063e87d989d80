#include "platform/NetAdapters.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

std::vector<ST_NET_ADAPTER> GetIPv4Adapters()
{
    std::vector<ST_NET_ADAPTER> adapters;
    ifaddrs* pList = nullptr;
    if (::getifaddrs(&pList) != 0) {
        // A failure gives the same empty list as a host with no IPv4 address.
        return adapters;
    }
    for (ifaddrs* p = pList; p != nullptr; p = p->ifa_next) {
        if (p->ifa_addr == nullptr || p->ifa_addr->sa_family != AF_INET) {
            continue;
        }
        ST_NET_ADAPTER a;
        a.strName = p->ifa_name != nullptr ? p->ifa_name : "";
        a.dwAddress = ntohl(reinterpret_cast<const sockaddr_in*>(p->ifa_addr)->sin_addr.s_addr);
        if (p->ifa_netmask != nullptr) {
            // An address without a netmask keeps the mask's default value.
            a.dwMask = ntohl(reinterpret_cast<const sockaddr_in*>(p->ifa_netmask)->sin_addr.s_addr);
        }
        a.bUp = (p->ifa_flags & IFF_UP) != 0;
        a.bLoopback = (p->ifa_flags & IFF_LOOPBACK) != 0;
        a.bBroadcast = (p->ifa_flags & IFF_BROADCAST) != 0;
        adapters.push_back(a);
    }
    ::freeifaddrs(pList);
    return adapters;
}
