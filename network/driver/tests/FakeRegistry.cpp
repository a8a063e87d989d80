// The FTP account for the tests: the driver reads it through the registry store's functions.
#include <cstdint>
#include <cstring>
#include <string>

#include <platform/Types.h>

#include "FakeRegistry.h"

struct HKEY__ {
    int iUnused;
};
using HKEY = HKEY__*;

namespace nethra::test {
std::string g_strFtpUser = "tarvic";
std::string g_strFtpPassword = "lab-secret";
} // namespace nethra::test

namespace {
HKEY__ g_key;
}

// Succeeds only when the subkey path matches one fixed string exactly; every other path returns 2,
// and each successful open yields the same static key object.
LONG RegOpenKeyEx(HKEY, LPCSTR lpSubKey, DWORD, DWORD, HKEY* phkResult)
{
    if (std::strcmp(lpSubKey, "SOFTWARE\\Tarvic\\1.0\\Nethra") != 0)
        return 2;
    *phkResult = &g_key;
    return 0;
}

LONG RegQueryValueEx(HKEY, LPCSTR lpValueName, DWORD*, DWORD* lpType, LPBYTE lpData, DWORD* lpcbData)
{
    const std::string* p = nullptr;
    if (std::strcmp(lpValueName, "FtpUser") == 0)
        p = &nethra::test::g_strFtpUser;
    else if (std::strcmp(lpValueName, "FtpPassword") == 0)
        p = &nethra::test::g_strFtpPassword;
    // Any value name other than the two account names returns 2, leaving the outputs untouched.
    if (!p)
        return 2;
    // The size counts the terminator: a 6-character value needs 7 bytes, so a 5-byte buffer gets
    // *lpcbData set to 7 and return 234.
    if (*lpcbData < p->size() + 1) {
        *lpcbData = static_cast<DWORD>(p->size() + 1);
        return 234;
    }
    std::memcpy(lpData, p->c_str(), p->size() + 1);
    *lpcbData = static_cast<DWORD>(p->size() + 1);
    *lpType = 1;
    return 0;
}

LONG RegCloseKey(HKEY)
{
    return 0;
}
