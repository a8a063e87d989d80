/*
 * Matches names against case-insensitive wildcard patterns, maps a path to the spelling that
 * exists on disk when only the case differs, turns stored backslash paths into forward-slash ones,
 * and picks the per-user state directory. AfxMatchWildcard runs the matcher Match once and, for
 * patterns ending in ".*", once more without that suffix. AfxResolvePathNoCase walks the path one
 * component at a time and scans a directory only when the exact spelling is absent.
 */
#include "platform/Path.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {
// The cast to unsigned char keeps std::tolower defined for bytes above 127, which are negative in
// a signed char.
char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// On a mismatch after a '*', the star takes one more character of s and matching resumes. Example:
// "a*c" against "abbc": the star starts empty, 'c' fails on each 'b' as sStar advances, then 'c'
// matches 'c' and the pattern is used up.
bool Match(const char* p, const char* s)
{
    // Iterative matcher with one backtrack point: linear in practice, no recursion.
    const char* pStar = nullptr;
    const char* sStar = nullptr;
    while (*s) {
        if (*p == '*') {
            pStar = p++;
            sStar = s;
        } else if (*p == '?' || (*p && Lower(*p) == Lower(*s))) {
            ++p;
            ++s;
        } else if (pStar) {
            p = pStar + 1;
            s = ++sStar;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc".
    while (*p == '*')
        ++p;
    return *p == '\0';
}
}

BOOL AfxMatchWildcard(const char* pszPattern, const char* pszName)
{
    if (!pszPattern || !pszName)
        return FALSE;
    if (Match(pszPattern, pszName))
        return TRUE;
    // "name.*" and "*.*" also take names without an extension, as on Windows.
    const size_t n = std::char_traits<char>::length(pszPattern);
    // Example: "readme.*" fails Match on "readme" because the dot is missing; shorter is "readme",
    // and since the name has no dot it is matched again and accepted. A name containing a dot
    // never gets this second try.
    if (n >= 2 && pszPattern[n - 1] == '*' && pszPattern[n - 2] == '.') {
        std::string shorter(pszPattern, n - 2);
        const char* pDot = std::char_traits<char>::find(pszName, std::char_traits<char>::length(pszName), '.');
        if (!pDot)
            return Match(shorter.c_str(), pszName);
    }
    return FALSE;
}

// Returns strPath unchanged when it exists as given or when some component has no case-insensitive
// match. Otherwise it returns the path rebuilt with the spellings found on disk, taking the first
// entry the iterator yields.
CString AfxResolvePathNoCase(const CString& strPath)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path path(strPath.str());
    if (fs::exists(path, ec))
        return strPath;
    fs::path resolved = path.root_path();
    for (const fs::path& part : path.relative_path()) {
        const fs::path exact = resolved / part;
        if (fs::exists(exact, ec)) {
            resolved = exact;
            continue;
        }
        bool bFound = false;
        // A relative path has an empty root, so its first component is looked up in the current
        // directory.
        const fs::path dir = resolved.empty() ? fs::path(".") : resolved;
        // An error opening or advancing the iterator ends the scan and counts as not found.
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            if (CString(name).CompareNoCase(part.string().c_str()) == 0) {
                resolved /= name;
                bFound = true;
                break;
            }
        }
        if (!bFound)
            return strPath;
    }
    return CString(resolved.string());
}

CString AfxFromStoredPath(const CString& strPath)
{
    CString s(strPath);
    s.Replace('\\', '/');
    return s;
}

CString AfxGetStateDirectory()
{
    const char* pszState = std::getenv("XDG_STATE_HOME");
    // XDG_STATE_HOME is used only when it is absolute; with HOME unset the result starts at
    // "/.local".
    if (pszState && pszState[0] == '/')
        return CString(pszState) + "/tarvic";
    const char* pszHome = std::getenv("HOME");
    return CString(pszHome ? pszHome : "") + "/.local/state/tarvic";
}
