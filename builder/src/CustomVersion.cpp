// custom.ini version overrides.
#include "CustomVersion.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>

namespace {

PFN_STORED_DATA_LOOKUP g_pfnLookup = nullptr;

// The one place that asks the shared settings for the stored-data directory (setting 5).
bool SharedSettingsStoredDataDirectory(std::string& strDirectory)
{
    (void)strDirectory;
    return false;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string_view Trim(std::string_view s)
{
    const char* pszSpace = " \t\r\n";
    size_t nFirst = s.find_first_not_of(pszSpace);
    if (nFirst == std::string_view::npos)
        return {};
    size_t nLast = s.find_last_not_of(pszSpace);
    return s.substr(nFirst, nLast - nFirst + 1);
}

}  // namespace

void SetStoredDataDirectoryLookup(PFN_STORED_DATA_LOOKUP pfnLookup) { g_pfnLookup = pfnLookup; }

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

bool ReadProfileString(const std::string& strPath, const char* pszSection, const char* pszKey, size_t nMax,
                       std::string& strValue)
{
    std::ifstream in(strPath, std::ios::binary);
    if (!in)
        return false;
    std::string strLine;
    bool bInSection = false;
    bool bSeenSection = false;
    while (std::getline(in, strLine)) {
        std::string_view line = Trim(strLine);
        if (line.empty() || line.front() == ';')
            continue;
        if (line.front() == '[') {
            size_t nClose = line.find(']');
            if (nClose == std::string_view::npos)
                continue;
            // Only the first section of that name counts, as with private profile files.
            bool bMatch = EqualNoCase(Trim(line.substr(1, nClose - 1)), pszSection);
            if (bInSection)
                return false;
            bInSection = bMatch && !bSeenSection;
            bSeenSection = bSeenSection || bMatch;
            continue;
        }
        if (!bInSection)
            continue;
        size_t nEqual = line.find('=');
        if (nEqual == std::string_view::npos || !EqualNoCase(Trim(line.substr(0, nEqual)), pszKey))
            continue;
        std::string_view value = Trim(line.substr(nEqual + 1));
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (nMax > 0 && value.size() > nMax - 1)
            value = value.substr(0, nMax - 1);
        strValue.assign(value);
        return true;
    }
    return false;
}

void ApplyCustomVersion(const char* pszKey, WORD* pwValue)
{
    std::string strDirectory;
    PFN_STORED_DATA_LOOKUP pfnLookup = g_pfnLookup ? g_pfnLookup : SharedSettingsStoredDataDirectory;
    if (!pfnLookup(strDirectory) || strDirectory.empty())
        return;
    std::string strIni = ResolvePathNoCase((std::filesystem::path(strDirectory) / "Config" / "custom.ini").string());
    std::string strValue = "aaaaaaaaaa";
    ReadProfileString(strIni, "Version", pszKey, 200, strValue);
    if (strValue.size() < 2 || strValue[0] != '0' || strValue[1] != 'x')
        return;
    // Read as "0x%X" would: blanks, a sign and a second prefix are taken, then hexadecimal digits.
    const char* pszDigits = strValue.c_str() + 2;
    char* pszEnd = nullptr;
    unsigned long ulValue = std::strtoul(pszDigits, &pszEnd, 16);
    if (pszEnd == pszDigits)
        return;
    *pwValue = static_cast<WORD>(ulValue & 0xFFFF);
}
