/*
 * Reads the two connection waits from the registry key that also holds the FTP account, keeping
 * the struct's defaults when the key cannot be opened.
 */
#include "DriverSettings.h"

#include "FtpSettings.h"

#include <platform/Registry.h>

namespace nethra {

namespace {

// Only a 4-byte REG_DWORD counts. A stored 0 is treated as missing, so a wait can never be set to
// zero.
std::uint32_t QueryNumber(HKEY hKey, const char* pszName, std::uint32_t dwDefault)
{
    DWORD dwType = 0;
    DWORD dwValue = 0;
    DWORD cb = sizeof dwValue;
    if (RegQueryValueEx(hKey, pszName, nullptr, &dwType, reinterpret_cast<BYTE*>(&dwValue), &cb) != ERROR_SUCCESS ||
        dwType != REG_DWORD || cb != sizeof dwValue || dwValue == 0)
        return dwDefault;
    return dwValue;
}

} // namespace

ST_DRIVER_TIMING ReadDriverTiming()
{
    ST_DRIVER_TIMING st;
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kFtpSettingsKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return st;
    st.dwClass3RpiUs = QueryNumber(hKey, kClass3RpiValue, kDefaultClass3RpiUs);
    st.dwForwardOpenTimeoutMs = QueryNumber(hKey, kForwardOpenTimeoutValue, kDefaultForwardOpenTimeoutMs);
    RegCloseKey(hKey);
    return st;
}

} // namespace nethra
