// The machine's IPv4 interfaces, from getifaddrs (the loopback interface included).
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

struct ST_NET_ADAPTER {
    std::string strName;
    DWORD dwAddress = 0; // host byte order
    DWORD dwMask = 0;    // host byte order
    bool bUp = false;
    bool bLoopback = false;
    bool bBroadcast = false;
};

// Every interface address of family IPv4, in the system's order. Empty when the
// list cannot be read.
TARVIC_EXPORT std::vector<ST_NET_ADAPTER> GetIPv4Adapters();
