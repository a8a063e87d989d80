/*
 * Reads the FTP user and password as registry string values, failing when the key or either value
 * is missing, not a string or empty.
 */
#include "FtpSettings.h"

#include <vector>

#include <platform/Registry.h>

namespace nethra {

namespace {

// Asks for the size first, then reads into a zeroed buffer one byte longer, so the text ends in a
// NUL even if it was stored without one; assign stops at the first NUL.
bool QueryString(HKEY hKey, const char* pszName, std::string& rstrValue)
{
    DWORD dwType = 0;
    DWORD cb = 0;
    if (RegQueryValueEx(hKey, pszName, nullptr, &dwType, nullptr, &cb) != ERROR_SUCCESS || dwType != REG_SZ ||
        cb == 0)
        return false;
    std::vector<BYTE> vecBuf(cb + 1, 0);
    if (RegQueryValueEx(hKey, pszName, nullptr, &dwType, vecBuf.data(), &cb) != ERROR_SUCCESS || dwType != REG_SZ)
        return false;
    rstrValue.assign(reinterpret_cast<const char*>(vecBuf.data()));
    return !rstrValue.empty();
}

} // namespace

bool ReadFtpCredentials(std::string& rstrUser, std::string& rstrPassword)
{
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kFtpSettingsKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return false;
    const bool bOk = QueryString(hKey, kFtpUserValue, rstrUser) && QueryString(hKey, kFtpPasswordValue, rstrPassword);
    RegCloseKey(hKey);
    return bOk;
}

} // namespace nethra
