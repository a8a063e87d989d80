// The waits of the driver's explicit connections, from the registry store (read at Interface_Init).
#pragma once

#include <cstdint>

namespace nethra {

// Number values under HKEY_LOCAL_MACHINE\SOFTWARE\Tarvic\1.0\Nethra, next to the FTP account.
constexpr const char* kClass3RpiValue = "Class3Rpi";                   // µs
constexpr const char* kForwardOpenTimeoutValue = "ForwardOpenTimeout"; // ms
constexpr std::uint32_t kDefaultClass3RpiUs = 30000000;                // idle close after 4 × RPI = 120 s
constexpr std::uint32_t kDefaultForwardOpenTimeoutMs = 4960;           // 2^5 × 155 ms, as the request announces

struct ST_DRIVER_TIMING {
    std::uint32_t dwClass3RpiUs = kDefaultClass3RpiUs;
    std::uint32_t dwForwardOpenTimeoutMs = kDefaultForwardOpenTimeoutMs;
};

// A value that is missing, not a number or zero gives its default.
ST_DRIVER_TIMING ReadDriverTiming();

} // namespace nethra
