#include "FtpSettings.h"

#include <cstdint>

#include <platform/Types.h>

// The registry store lives in the platform library; the references are weak so that the driver
// still loads (and reports an FTP failure) where the store is not linked.
struct HKEY__;
using HKEY = HKEY__*;
extern "C++" {
LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD ulOptions, DWORD samDesired, HKEY* phkResult)
    __attribute__((weak));
LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, DWORD* lpReserved, DWORD* lpType, LPBYTE lpData,
                     DWORD* lpcbData) __attribute__((weak));
LONG RegCloseKey(HKEY hKey) __attribute__((weak));
}

namespace nethra {

namespace {

const HKEY kLocalMachine = reinterpret_cast<HKEY>(static_cast<std::uintptr_t>(0x80000002u));
constexpr DWORD kKeyRead = 0x20019;
constexpr DWORD kRegSz = 1;

bool QueryString(HKEY hKey, const char* pszName, std::string& rstrValue)
{
    char szBuf[256] = {};
    DWORD dwType = 0;
    DWORD cb = sizeof szBuf - 1;
    if (RegQueryValueEx(hKey, pszName, nullptr, &dwType, reinterpret_cast<LPBYTE>(szBuf), &cb) != 0 ||
        dwType != kRegSz)
        return false;
    rstrValue.assign(szBuf);
    return !rstrValue.empty();
}

} // namespace

bool ReadFtpCredentials(std::string& rstrUser, std::string& rstrPassword)
{
    if (!RegOpenKeyEx || !RegQueryValueEx || !RegCloseKey)
        return false;
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(kLocalMachine, kFtpSettingsKey, 0, kKeyRead, &hKey) != 0)
        return false;
    const bool bOk = QueryString(hKey, kFtpUserValue, rstrUser) && QueryString(hKey, kFtpPasswordValue, rstrPassword);
    RegCloseKey(hKey);
    return bOk;
}

} // namespace nethra
