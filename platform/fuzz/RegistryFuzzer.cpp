// libFuzzer entry for the registry store: the bytes as the store file, read through the calls
// the system makes, then one value written (the store rewritten with the lines it keeps).
#include "platform/Registry.h"

#include "tarvic/FuzzInput.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize)
{
    const std::string strStore = tarvic::fuzz::WriteInput("registry.ini", pData, nSize);
    ::setenv("TARVIC_REGISTRY", strStore.c_str(), 1);
    for (const char* pszKey : {"SOFTWARE\\Tarvic\\1.0\\SYSTEM", "SOFTWARE\\Tarvic", "A", "a\\b"}) {
        HKEY h = nullptr;
        if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, pszKey, 0, KEY_READ, &h) != ERROR_SUCCESS)
            continue;
        for (const char* pszValue : {"Path", "StoredDataDirectory", "MAJOR VERSION", "", "A"}) {
            BYTE abyData[64];
            DWORD dwType = 0;
            DWORD cbData = sizeof abyData;
            if (RegQueryValueEx(h, pszValue, nullptr, &dwType, abyData, &cbData) == ERROR_MORE_DATA) {
                std::string strBig(cbData, '\0');
                RegQueryValueEx(h, pszValue, nullptr, &dwType, reinterpret_cast<BYTE*>(strBig.data()), &cbData);
            }
        }
        RegCloseKey(h);
    }
    HKEY h = nullptr;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, "SOFTWARE\\Tarvic\\Fuzz", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h,
                       nullptr) == ERROR_SUCCESS) {
        const DWORD dwValue = static_cast<DWORD>(nSize);
        RegSetValueEx(h, "Size", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&dwValue), sizeof dwValue);
        RegCloseKey(h);
    }
    return 0;
}
