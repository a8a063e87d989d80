// custom.ini version overrides.
#include "CustomVersion.h"

#include "platform/ProfileFile.h"
#include "selvane/SysParam.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string_view>

namespace {

// A null pointer means the shared settings are asked. SetStoredDataDirectoryLookup replaces it.
PFN_STORED_DATA_LOOKUP g_pfnLookup = nullptr;

// The one place that asks the shared settings for the stored-data directory (setting 5).
bool SharedSettingsStoredDataDirectory(std::string& strDirectory)
{
    char szValue[SYS_VALUE_SIZE] = {};
    char szError[SYS_ERROR_SIZE] = {};  // not shown: a missing setting only means no override
    if (!SysGetParam(SYS_PARAM_STORED_DATA, szValue, szError))
        return false;
    strDirectory = szValue;
    return true;
}

// Lengths must match, then each byte is compared through tolower, so only single-byte case
// differences are ignored.
bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

void SetStoredDataDirectoryLookup(PFN_STORED_DATA_LOOKUP pfnLookup) { g_pfnLookup = pfnLookup; }

// A path that exists is returned as it is. Otherwise each component is kept when it exists, or
// replaced by the first entry of its parent directory that matches without regard to case, so
// config/Custom.INI finds Config/custom.ini. A component with no match returns the input
// unchanged.
std::string ResolvePathNoCase(const std::string& strPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path path(strPath);
    if (fs::exists(path, ec))
        return strPath;
    fs::path resolved = path.root_path();
    for (const fs::path& component : path.relative_path()) {
        fs::path candidate = resolved / component;
        if (!fs::exists(candidate, ec)) {
            fs::path match;
            // A relative path has an empty root, so its first component is looked up in the
            // current directory.
            for (fs::directory_iterator it(resolved.empty() ? fs::path(".") : resolved, ec), end; !ec && it != end;
                 it.increment(ec)) {
                if (EqualNoCase(it->path().filename().string(), component.string())) {
                    match = resolved / it->path().filename();
                    break;
                }
            }
            if (match.empty())
                return strPath;
            candidate = match;
        }
        resolved = candidate;
    }
    return resolved.string();
}

void ApplyCustomVersion(const char* pszKey, WORD* pwValue)
{
    std::string strDirectory;
    PFN_STORED_DATA_LOOKUP pfnLookup = g_pfnLookup ? g_pfnLookup : SharedSettingsStoredDataDirectory;
    if (!pfnLookup(strDirectory) || strDirectory.empty())
        return;
    std::string strIni = ResolvePathNoCase((std::filesystem::path(strDirectory) / "Config" / "custom.ini").string());
    char szValue[200] = {};
    // The default text does not begin with 0x, so a missing key leaves the value untouched.
    GetPrivateProfileString("Version", pszKey, "aaaaaaaaaa", szValue, sizeof(szValue), strIni.c_str());
    const std::string strValue = szValue;
    if (strValue.size() < 2 || strValue[0] != '0' || strValue[1] != 'x')
        return;
    // Read as "0x%X" would: blanks, a sign and a second prefix are taken, then hexadecimal digits.
    const char* pszDigits = strValue.c_str() + 2;
    char* pszEnd = nullptr;
    // 0x1A2 gives 0x01A2, 0x12345 keeps 0x2345, and 0x-1 wraps to 0xFFFF. 0X10 was already refused
    // by the lowercase prefix check.
    unsigned long ulValue = std::strtoul(pszDigits, &pszEnd, 16);
    if (pszEnd == pszDigits)
        return;
    *pwValue = static_cast<WORD>(ulValue & 0xFFFF);
}
