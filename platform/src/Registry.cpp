/*
 * Emulates part of the Win32 registry API on one text file of [key] lines, each followed by @ or
 * "name", then '=', then a quoted text or dword: with hex digits. A handle is a heap object
 * holding a full key path and an access mask; g_handles records the handles not yet closed, and
 * the two predefined roots are recognised by value and never allocated. Reads parse the whole file
 * under g_storeMutex. Writes go through UpdateStore, which takes a FileLock, reloads, applies a
 * change lambda and rewrites the file only when the lambda reports a change. Key and value names
 * compare without case, and comments and unparsed lines are kept as raw values.
 */
#include "platform/Registry.h"

#include "FileReplace.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <pwd.h>
#include <set>
#include <string_view>
#include <unistd.h>
#include <vector>

// The resolved path has no trailing backslash; sam is the mask given at open time, checked by
// RegQueryValueEx, RegSetValueEx and RegDeleteValue.
struct HKEY__
{
    std::string strPath; // root name + "\" + key path
    REGSAM sam = 0;
};

namespace {

using tarvic::detail::FileLock;

std::mutex g_storeMutex;            // guards the handle set and in-process store cycles
std::set<HKEY__*> g_handles;   // keys opened and not yet closed

using tarvic::detail::EqualNoCase;
using tarvic::detail::Fold;

// True only for a strict descendant: the parent must be followed by a backslash, so "A\Bc" is not
// under "A\B", while "Root\A\B" is under "root\a".
bool StartsWithKey(std::string_view strKey, std::string_view strParent)
{
    return strKey.size() > strParent.size() && strKey[strParent.size()] == '\\' &&
           EqualNoCase(strKey.substr(0, strParent.size()), strParent);
}

// A raw entry uses only strRaw, and every lookup by name skips it.
struct ST_REG_VALUE
{
    std::string strName;
    DWORD dwType = REG_SZ;
    std::string strData;  // text, or the number as 4 little-endian bytes
    std::string strRaw;   // a line kept as it stands (comment or unknown)
    bool bRaw = false;
};

struct ST_REG_KEY
{
    std::string strPath;
    std::vector<ST_REG_VALUE> values;
};

struct ST_REG_STORE
{
    std::vector<std::string> head; // lines before the first key
    std::vector<ST_REG_KEY> keys;

    // Exact path match ignoring case; ParseStore merges a path named twice into one entry.
    ST_REG_KEY* Find(std::string_view strPath)
    {
        for (auto& k : keys)
            if (EqualNoCase(k.strPath, strPath))
                return &k;
        return nullptr;
    }
    // A key also exists when only its descendants are stored: "A" exists if "A\B" is listed even
    // though "A" has no line of its own.
    bool Exists(std::string_view strPath) const
    {
        for (const auto& k : keys)
            if (EqualNoCase(k.strPath, strPath) || StartsWithKey(k.strPath, strPath))
                return true;
        return false;
    }
};

// '\r' counts as a blank, so files with "\r\n" endings parse like ones with "\n".
std::string TrimLineBlanks(std::string_view s)
{
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r'))
        ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r'))
        --e;
    return std::string(s.substr(b, e - b));
}

// Reads a quoted text at s[pos] ("..." with \\ \" \n \r escapes); pos moves past it.
bool ParseQuoted(std::string_view s, size_t& pos, std::string& out)
{
    if (pos >= s.size() || s[pos] != '"')
        return false;
    out.clear();
    for (++pos; pos < s.size(); ++pos) {
        char c = s[pos];
        if (c == '"') {
            ++pos;
            return true;
        }
        if (c == '\\') {
            if (++pos >= s.size())
                return false;
            char e = s[pos];
            // Any other escaped character stands for itself, so \x reads as x.
            out += e == 'n' ? '\n' : e == 'r' ? '\r' : e;
        } else {
            out += c;
        }
    }
    return false;
}

// The inverse of ParseQuoted: backslash, quote, LF and CR are escaped and other bytes are copied.
std::string Quote(std::string_view s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '\\' || c == '"')
            out += '\\', out += c;
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out + '"';
}

// Accepts @ for the empty default name or a quoted name, then '=' with optional blanks, then
// either a quoted text with nothing after it or dword: with one to eight hex digits. Example:
// "Size"=dword:0000012c stores 0x12c as the bytes 2c 01 00 00. Anything else returns false, and
// the caller keeps the line raw.
bool ParseValueLine(std::string_view line, ST_REG_VALUE& v)
{
    size_t pos = 0;
    if (!line.empty() && line[0] == '@') {
        v.strName.clear();
        pos = 1;
    } else if (!ParseQuoted(line, pos, v.strName)) {
        return false;
    }
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    if (pos >= line.size() || line[pos] != '=')
        return false;
    ++pos;
    while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
        ++pos;
    std::string_view rest = line.substr(pos);
    if (!rest.empty() && rest[0] == '"') {
        size_t p = 0;
        if (!ParseQuoted(rest, p, v.strData) || !TrimLineBlanks(rest.substr(p)).empty())
            return false;
        v.dwType = REG_SZ;
        return true;
    }
    constexpr std::string_view kDword = "dword:";
    // dword: needs at least one digit after it, and the prefix matches in any case.
    if (rest.size() > kDword.size() && EqualNoCase(rest.substr(0, kDword.size()), kDword)) {
        std::string_view hex = rest.substr(kDword.size());
        if (hex.size() > 8)
            return false;
        DWORD n = 0;
        for (char c : hex) {
            int d = (c >= '0' && c <= '9') ? c - '0' : (Fold(c) >= 'A' && Fold(c) <= 'F') ? Fold(c) - 'A' + 10 : -1;
            if (d < 0)
                return false;
            n = (n << 4) | static_cast<DWORD>(d);
        }
        v.dwType = REG_DWORD;
        v.strData.assign(4, '\0');
        for (int i = 0; i < 4; ++i)
            v.strData[static_cast<size_t>(i)] = static_cast<char>((n >> (8 * i)) & 0xFF);
        return true;
    }
    return false;
}

void ParseStore(const std::string& text, ST_REG_STORE& store)
{
    size_t nCur = SIZE_MAX; // a key named twice gathers the values of both places
    size_t start = 0;
    // Runs while start <= size so a last line without a newline is still read; handling the line
    // at the end moves start past the text.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = TrimLineBlanks(std::string_view(text).substr(start, end - start));
        start = end + 1;
        if (line.empty()) {
            if (end == text.size())
                break;
            continue;
        }
        // A key line needs brackets at both ends after trimming, and the path inside is trimmed
        // too.
        if (line.front() == '[' && line.back() == ']') {
            std::string strPath = TrimLineBlanks(std::string_view(line).substr(1, line.size() - 2));
            if (ST_REG_KEY* k = store.Find(strPath)) {
                nCur = static_cast<size_t>(k - store.keys.data());
            } else {
                store.keys.push_back({strPath, {}});
                nCur = store.keys.size() - 1;
            }
            continue;
        }
        ST_REG_VALUE v;
        // Comments and lines that do not parse are kept verbatim; before the first key they go to
        // head, after it into the current key.
        if (line.front() == ';' || line.front() == '#' || !ParseValueLine(line, v)) {
            v = ST_REG_VALUE();
            v.bRaw = true;
            v.strRaw = line;
        }
        if (nCur == SIZE_MAX) {
            store.head.push_back(line);
            continue;
        }
        auto& values = store.keys[nCur].values;
        bool replaced = false;
        // A later value of the same name overwrites the earlier one in its place; raw lines are
        // never merged.
        if (!v.bRaw) {
            for (auto& old : values)
                if (!old.bRaw && EqualNoCase(old.strName, v.strName)) {
                    old = v;
                    replaced = true;
                    break;
                }
        }
        if (!replaced)
            values.push_back(v);
    }
}

// Writes head, then each key as a blank line and its [path] line followed by its values. Dwords
// are rebuilt from the 4 little-endian bytes and written as 8 lowercase hex digits, and the empty
// name as @. The default comment for an empty head is read back into head on the next load, so it
// is not added twice.
std::string FormatStore(const ST_REG_STORE& store)
{
    std::string out;
    if (store.head.empty())
        out += "; Tarvic registry store\n";
    for (const auto& l : store.head)
        out += l + '\n';
    for (const auto& k : store.keys) {
        out += "\n[" + k.strPath + "]\n";
        for (const auto& v : k.values) {
            if (v.bRaw) {
                out += v.strRaw + '\n';
                continue;
            }
            out += v.strName.empty() ? std::string("@") : Quote(v.strName);
            out += '=';
            if (v.dwType == REG_DWORD) {
                DWORD n = 0;
                for (int i = 3; i >= 0; --i)
                    n = (n << 8) | static_cast<BYTE>(v.strData[static_cast<size_t>(i)]);
                char buf[16];
                std::snprintf(buf, sizeof buf, "dword:%08x", n);
                out += buf;
            } else {
                out += Quote(v.strData);
            }
            out += '\n';
        }
    }
    return out;
}

// Loads the store; a missing file is an empty store. False when it exists but cannot be read.
bool LoadStore(const std::string& strFile, ST_REG_STORE& store)
{
    std::string text;
    if (!tarvic::detail::ReadWholeFile(strFile, text))
        return errno == ENOENT || errno == ENOTDIR;
    ParseStore(text, store);
    return true;
}

// Null for anything but the two predefined roots, which are compared by value and so need no entry
// in g_handles.
const char* RootName(HKEY h)
{
    if (h == HKEY_LOCAL_MACHINE)
        return "HKEY_LOCAL_MACHINE";
    if (h == HKEY_CURRENT_USER)
        return "HKEY_CURRENT_USER";
    return nullptr;
}

// The full path of hKey + subkey; false for an unknown handle.
bool ResolveKey(HKEY hKey, LPCSTR lpSubKey, std::string& strPath, REGSAM* pSam = nullptr)
{
    // A root grants KEY_ALL_ACCESS; an opened handle passes on the mask it was opened with.
    if (const char* root = RootName(hKey)) {
        strPath = root;
        if (pSam)
            *pSam = KEY_ALL_ACCESS;
    } else {
        // A handle must be listed in g_handles, so a closed or unknown pointer is refused before
        // it is dereferenced; every caller holds g_storeMutex.
        if (hKey == nullptr || g_handles.count(hKey) == 0)
            return false;
        strPath = hKey->strPath;
        if (pSam)
            *pSam = hKey->sam;
    }
    std::string_view sub = lpSubKey ? lpSubKey : "";
    size_t start = 0;
    // Empty pieces are skipped, so leading, trailing or doubled backslashes vanish. Example:
    // HKEY_CURRENT_USER with "\Soft\\App\" gives "HKEY_CURRENT_USER\Soft\App".
    while (start <= sub.size()) {
        size_t end = sub.find('\\', start);
        if (end == std::string_view::npos)
            end = sub.size();
        if (end > start)
            strPath += '\\', strPath += sub.substr(start, end - start);
        start = end + 1;
    }
    return true;
}

// The store is a line-based text: a name holding a line break (or, in a key
// name, the bracket that closes a key line) would rewrite its structure when
// saved. Control characters are refused in every name; a NUL cannot reach us
// inside a C string.
bool IsStorableName(std::string_view name, bool bKey)
{
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || (bKey && c == ']'))
            return false;
    }
    return true;
}

// The handle stays in g_handles until RegCloseKey deletes it; both callers hold g_storeMutex.
HKEY NewHandle(std::string strPath, REGSAM sam)
{
    auto* h = new HKEY__{std::move(strPath), sam};
    g_handles.insert(h);
    return h;
}

// HOME first, then the password entry of the current user, then /tmp.
std::string HomeDir()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return pw->pw_dir;
    return "/tmp";
}

// Read-modify-write of the store under the process-wide lock.
template <typename F>
LONG UpdateStore(F&& change)
{
    std::string strFile = RegistryStorePath();
    std::error_code ec;
    std::filesystem::path parent = std::filesystem::path(strFile).parent_path();
    if (!parent.empty())
        std::filesystem::create_directories(parent, ec);
    // The lock is held from load through save, so the change applies to the file as it is under
    // that lock.
    FileLock lock(strFile);
    ST_REG_STORE store;
    // An existing store that cannot be read is never overwritten.
    if (!LoadStore(strFile, store))
        return ERROR_ACCESS_DENIED;
    bool bChanged = false;
    LONG rc = change(store, bChanged);
    // A failing or no-op change leaves the file unwritten.
    if (rc != ERROR_SUCCESS || !bChanged)
        return rc;
    return tarvic::detail::ReplaceFileContents(strFile, FormatStore(store), true) ? ERROR_SUCCESS : ERROR_WRITE_FAULT;
}

}

std::string RegistryStorePath()
{
    // The first variable wins when set and non-empty; otherwise XDG_CONFIG_HOME if it is absolute,
    // else .config under the home directory.
    if (const char* p = std::getenv("TARVIC_REGISTRY"); p && *p)
        return p;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base = (xdg && xdg[0] == '/') ? std::string(xdg) : HomeDir() + "/.config";
    return base + "/tarvic/registry.ini";
}

// The checks and the store path of a key to open or create, under g_mutex;
// *phkResult is cleared first.
static LONG SubKeyPath(HKEY hKey, LPCSTR lpSubKey, PHKEY phkResult, std::string& strPath)
{
    if (!phkResult)
        return ERROR_INVALID_PARAMETER;
    *phkResult = nullptr;
    if (lpSubKey && !IsStorableName(lpSubKey, true))
        return ERROR_INVALID_PARAMETER;
    if (!ResolveKey(hKey, lpSubKey, strPath))
        return ERROR_INVALID_HANDLE;
    return ERROR_SUCCESS;
}

// A bare root always opens. A deeper path fails with ERROR_FILE_NOT_FOUND unless it is stored or
// is an ancestor of a stored key, and an unreadable store reads as empty here. The reserved option
// is ignored.
LONG RegOpenKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, REGSAM samDesired, PHKEY phkResult)
{
    std::lock_guard<std::mutex> guard(g_storeMutex);
    std::string strPath;
    if (const LONG rc = SubKeyPath(hKey, lpSubKey, phkResult, strPath); rc != ERROR_SUCCESS)
        return rc;
    ST_REG_STORE store;
    LoadStore(RegistryStorePath(), store);
    if (strPath.find('\\') != std::string::npos && !store.Exists(strPath))
        return ERROR_FILE_NOT_FOUND;
    *phkResult = NewHandle(strPath, samDesired);
    return ERROR_SUCCESS;
}

// A bare root opens without touching the file. An existing path, or an ancestor of a stored key,
// is only opened; otherwise one empty key entry is appended and saved, without separate entries
// for its missing ancestors.
LONG RegCreateKeyEx(HKEY hKey, LPCSTR lpSubKey, DWORD, LPSTR, DWORD, REGSAM samDesired, void*, PHKEY phkResult,
                    DWORD* lpdwDisposition)
{
    std::lock_guard<std::mutex> guard(g_storeMutex);
    std::string strPath;
    if (const LONG rc = SubKeyPath(hKey, lpSubKey, phkResult, strPath); rc != ERROR_SUCCESS)
        return rc;
    bool bCreated = false;
    LONG rc = ERROR_SUCCESS;
    if (strPath.find('\\') != std::string::npos) {
        rc = UpdateStore([&](ST_REG_STORE& store, bool& bChanged) {
            if (!store.Exists(strPath)) {
                store.keys.push_back({strPath, {}});
                bChanged = bCreated = true;
            }
            return static_cast<LONG>(ERROR_SUCCESS);
        });
    }
    if (rc != ERROR_SUCCESS)
        return rc;
    if (lpdwDisposition)
        *lpdwDisposition = bCreated ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    *phkResult = NewHandle(strPath, samDesired);
    return ERROR_SUCCESS;
}

// A text value needs its length plus one for the NUL, and a dword needs 4 bytes. With lpData null
// only the type and size come back; with too small a buffer *lpcbData gets the needed size and
// ERROR_MORE_DATA is returned. Example: "abc" needs 4. A key known only through descendants has no
// entry, so querying it gives ERROR_FILE_NOT_FOUND.
LONG RegQueryValueEx(HKEY hKey, LPCSTR lpValueName, DWORD*, DWORD* lpType, LPBYTE lpData, DWORD* lpcbData)
{
    if (lpData && !lpcbData)
        return ERROR_INVALID_PARAMETER;
    std::lock_guard<std::mutex> guard(g_storeMutex);
    std::string strPath;
    REGSAM sam = 0;
    if (!ResolveKey(hKey, nullptr, strPath, &sam))
        return ERROR_INVALID_HANDLE;
    if ((sam & KEY_QUERY_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    ST_REG_STORE store;
    LoadStore(RegistryStorePath(), store);
    const ST_REG_KEY* key = store.Find(strPath);
    if (!key)
        return ERROR_FILE_NOT_FOUND;
    std::string_view name = lpValueName ? lpValueName : "";
    for (const auto& v : key->values) {
        if (v.bRaw || !EqualNoCase(v.strName, name))
            continue;
        DWORD cb = static_cast<DWORD>(v.strData.size() + (v.dwType == REG_SZ ? 1 : 0));
        if (lpType)
            *lpType = v.dwType;
        if (!lpData) {
            if (lpcbData)
                *lpcbData = cb;
            return ERROR_SUCCESS;
        }
        if (*lpcbData < cb) {
            *lpcbData = cb;
            return ERROR_MORE_DATA;
        }
        std::memcpy(lpData, v.strData.data(), v.strData.size());
        if (v.dwType == REG_SZ)
            lpData[v.strData.size()] = 0;
        *lpcbData = cb;
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;
}

// The name and data are checked before locking. REG_SZ data stops at the first NUL or after cbData
// bytes, REG_DWORD takes the first 4 bytes, and other types are refused. Values cannot be set on a
// bare root. The key entry is created if absent, and bChanged is set in every case, so the file is
// rewritten even when the value is unchanged.
LONG RegSetValueEx(HKEY hKey, LPCSTR lpValueName, DWORD, DWORD dwType, const BYTE* lpData, DWORD cbData)
{
    ST_REG_VALUE nv;
    nv.strName = lpValueName ? lpValueName : "";
    if (!IsStorableName(nv.strName, false))
        return ERROR_INVALID_PARAMETER;
    nv.dwType = dwType;
    if (dwType == REG_SZ) {
        if (lpData) {
            const char* p = reinterpret_cast<const char*>(lpData);
            nv.strData.assign(p, strnlen(p, cbData));
        }
    } else if (dwType == REG_DWORD) {
        if (!lpData || cbData < 4)
            return ERROR_INVALID_PARAMETER;
        nv.strData.assign(reinterpret_cast<const char*>(lpData), 4);
    } else {
        return ERROR_INVALID_PARAMETER; // only the two kinds the system stores
    }
    std::lock_guard<std::mutex> guard(g_storeMutex);
    std::string strPath;
    REGSAM sam = 0;
    if (!ResolveKey(hKey, nullptr, strPath, &sam))
        return ERROR_INVALID_HANDLE;
    if ((sam & KEY_SET_VALUE) == 0 || strPath.find('\\') == std::string::npos)
        return ERROR_ACCESS_DENIED;
    return UpdateStore([&](ST_REG_STORE& store, bool& bChanged) {
        ST_REG_KEY* key = store.Find(strPath);
        if (!key) {
            store.keys.push_back({strPath, {}});
            key = &store.keys.back();
        }
        bChanged = true;
        for (auto& v : key->values)
            if (!v.bRaw && EqualNoCase(v.strName, nv.strName)) {
                nv.strName = v.strName; // keep the stored spelling
                v = nv;
                return static_cast<LONG>(ERROR_SUCCESS);
            }
        key->values.push_back(nv);
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

// Removes the first value of that name; a null name means the @ value. A missing key or value
// gives ERROR_FILE_NOT_FOUND and no write.
LONG RegDeleteValue(HKEY hKey, LPCSTR lpValueName)
{
    std::lock_guard<std::mutex> guard(g_storeMutex);
    std::string strPath;
    REGSAM sam = 0;
    if (!ResolveKey(hKey, nullptr, strPath, &sam))
        return ERROR_INVALID_HANDLE;
    if ((sam & KEY_SET_VALUE) == 0)
        return ERROR_ACCESS_DENIED;
    std::string_view name = lpValueName ? lpValueName : "";
    return UpdateStore([&](ST_REG_STORE& store, bool& bChanged) {
        ST_REG_KEY* key = store.Find(strPath);
        if (!key)
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        for (auto it = key->values.begin(); it != key->values.end(); ++it)
            if (!it->bRaw && EqualNoCase(it->strName, name)) {
                key->values.erase(it);
                bChanged = true;
                return static_cast<LONG>(ERROR_SUCCESS);
            }
        return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
    });
}

LONG RegDeleteKey(HKEY hKey, LPCSTR lpSubKey)
{
    std::lock_guard<std::mutex> guard(g_storeMutex);
    std::string strPath;
    // An empty or null subkey is refused, so a handle can never delete its own key.
    if (!lpSubKey || !*lpSubKey || !IsStorableName(lpSubKey, true))
        return ERROR_INVALID_PARAMETER;
    if (!ResolveKey(hKey, lpSubKey, strPath))
        return ERROR_INVALID_HANDLE;
    return UpdateStore([&](ST_REG_STORE& store, bool& bChanged) {
        if (!store.Exists(strPath))
            return static_cast<LONG>(ERROR_FILE_NOT_FOUND);
        // Any stored descendant blocks the delete with ERROR_ACCESS_DENIED.
        for (const auto& k : store.keys)
            if (StartsWithKey(k.strPath, strPath))
                return static_cast<LONG>(ERROR_ACCESS_DENIED); // has subkeys, as on Windows
        if (ST_REG_KEY* k = store.Find(strPath)) {
            store.keys.erase(store.keys.begin() + (k - store.keys.data()));
            bChanged = true;
        }
        return static_cast<LONG>(ERROR_SUCCESS);
    });
}

// Closing a root is a no-op success; an unknown or already closed handle gives
// ERROR_INVALID_HANDLE instead of a second delete.
LONG RegCloseKey(HKEY hKey)
{
    if (RootName(hKey))
        return ERROR_SUCCESS;
    std::lock_guard<std::mutex> guard(g_storeMutex);
    auto it = g_handles.find(hKey);
    if (it == g_handles.end())
        return ERROR_INVALID_HANDLE;
    g_handles.erase(it);
    delete hKey;
    return ERROR_SUCCESS;
}
