/*
 * Reads and writes INI-style profile files behind the Win32-named profile functions. Each call
 * loads the whole file into a CProfile, a vector of lines each classed as a section header, a
 * key=value line or other text. It then works on that vector, and writers save it back whole.
 * Lines keep their stored text, so comments, blank lines and layout survive a rewrite; only lines
 * a writer touches are rebuilt. Section and key names match without regard to case and the first
 * match wins; every load and save runs under g_profileWriteMutex.
 */
#include "platform/ProfileFile.h"

#include "FileReplace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::mutex g_profileWriteMutex; // one read-modify-write at a time inside the process

using tarvic::detail::EqualNoCase;

// '\n' is not listed because Parse splits lines on it before anything is trimmed.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

enum EN_LINE_KIND { LINE_OTHER, LINE_SECTION, LINE_KEY };

// One line of the file. Format writes back only strText, so a changed name or value needs a
// rebuilt strText too, as WritePrivateProfileString does.
struct ST_PROFILE_LINE
{
    EN_LINE_KIND eKind = LINE_OTHER;
    std::string strText;  // the line as stored, without its end
    std::string strName;  // section or key name
    std::string strValue; // key value, trimmed
};

struct CProfile
{
    // Section membership is positional: a section owns every line after its header up to the next
    // header.
    std::vector<ST_PROFILE_LINE> lines;

    // Splits on '\n' and drops one trailing '\r' per line. A trimmed line starting with '[' is a
    // header; a line with '=' that does not start with ';' is a key; all else stays LINE_OTHER.
    // Example: "  Color = red ; x" gives key "Color" with value "red ; x", because no inline
    // comment is cut.
    void Parse(const std::string& text)
    {
        std::string_view all(text);
        if (all.substr(0, 3) == "\xEF\xBB\xBF")
            all.remove_prefix(3);
        size_t start = 0;
        // Text ending in '\n' yields no empty last line, since the loop stops once start reaches
        // the end.
        while (start < all.size()) {
            size_t end = all.find('\n', start);
            if (end == std::string_view::npos)
                end = all.size();
            std::string_view raw = all.substr(start, end - start);
            if (!raw.empty() && raw.back() == '\r')
                raw.remove_suffix(1);
            start = end + 1;
            ST_PROFILE_LINE line;
            line.strText = raw;
            std::string_view t = Trim(raw);
            if (!t.empty() && t.front() == '[') {
                t.remove_prefix(1);
                // With no ']', npos makes substr keep the rest of the line as the name.
                size_t close = t.find(']');
                line.eKind = LINE_SECTION;
                line.strName = Trim(t.substr(0, close));
            } else if (!t.empty() && t.front() != ';') {
                size_t eq = t.find('=');
                if (eq != std::string_view::npos) {
                    line.eKind = LINE_KEY;
                    line.strName = Trim(t.substr(0, eq));
                    line.strValue = Trim(t.substr(eq + 1));
                }
            }
            lines.push_back(std::move(line));
        }
    }

    // Every line, the last included, ends with "\r\n", whatever endings the file had when read.
    std::string Format() const
    {
        std::string out;
        for (const auto& l : lines)
            out += l.strText + "\r\n";
        return out;
    }

    // Index of the first section of that name, or -1.
    long FindSection(std::string_view name) const
    {
        for (size_t i = 0; i < lines.size(); ++i)
            if (lines[i].eKind == LINE_SECTION && EqualNoCase(lines[i].strName, name))
                return static_cast<long>(i);
        return -1;
    }

    // One past the last line of the section that starts at nSection.
    size_t SectionEnd(long nSection) const
    {
        // nSection must be a real header index, never -1.
        size_t i = static_cast<size_t>(nSection) + 1;
        while (i < lines.size() && lines[i].eKind != LINE_SECTION)
            ++i;
        return i;
    }

    // Only the first key of that name in the first section of that name is seen; later duplicates
    // are ignored by readers and writers.
    long FindKey(long nSection, std::string_view name) const
    {
        size_t end = SectionEnd(nSection);
        for (size_t i = static_cast<size_t>(nSection) + 1; i < end; ++i)
            if (lines[i].eKind == LINE_KEY && EqualNoCase(lines[i].strName, name))
                return static_cast<long>(i);
        return -1;
    }
};

// Reads the profile; a missing or unreadable file is an empty one. bMissing tells which.
CProfile Load(const char* pszFile, bool* pbReadable = nullptr)
{
    CProfile p;
    std::string text;
    bool ok = tarvic::detail::ReadWholeFile(pszFile, text);
    if (pbReadable)
        *pbReadable = ok || errno == ENOENT;
    if (ok)
        p.Parse(text);
    return p;
}

// Removes one pair of matching outer quotes, single or double: 'abc' gives abc, while "abc' stays
// as it is.
std::string Unquote(std::string_view v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

// Copies at most nSize-1 characters, adds a NUL and returns the count without it. Example: "hello"
// with nSize 4 gives "hel" and returns 3.
DWORD CopyText(std::string_view s, LPSTR buf, DWORD nSize)
{
    if (!buf || nSize == 0)
        return 0;
    size_t n = std::min<size_t>(s.size(), nSize - 1);
    std::memcpy(buf, s.data(), n);
    buf[n] = '\0';
    return static_cast<DWORD>(n);
}

// Copies a list of zero-ended texts with a final zero; cut lists end in two zeros.
DWORD CopyList(const std::vector<std::string>& items, LPSTR buf, DWORD nSize)
{
    if (!buf || nSize == 0)
        return 0;
    if (nSize == 1) {
        buf[0] = '\0';
        return 0;
    }
    size_t pos = 0;
    for (const auto& s : items) {
        // An item that does not fit together with the final zero cuts the list: what fits before
        // nSize-2 is copied and the last two bytes become zeros. Example: "ab","cd" with nSize 6:
        // "ab" fills 3 bytes; "cd" needs 3+2+1=6 > 5, so n=1, "c" goes to byte 3, bytes 4 and 5
        // are zero, and 4 is returned.
        if (pos + s.size() + 1 > nSize - 1) {
            size_t n = pos < nSize - 2 ? nSize - 2 - pos : 0;
            std::memcpy(buf + pos, s.data(), std::min(n, s.size()));
            buf[nSize - 2] = '\0';
            buf[nSize - 1] = '\0';
            return nSize - 2;
        }
        std::memcpy(buf + pos, s.data(), s.size());
        pos += s.size();
        buf[pos++] = '\0';
    }
    // The list ends with one zero after the last item's own; the returned count leaves that final
    // zero out, so an empty list is a single zero and returns 0.
    buf[pos] = '\0';
    return static_cast<DWORD>(pos == 0 ? 0 : pos);
}

bool HasLineEnd(const char* psz)
{
    return psz && std::strpbrk(psz, "\r\n") != nullptr;
}

bool Save(const char* pszFile, const CProfile& p)
{
    return tarvic::detail::ReplaceFileContents(pszFile, p.Format());
}

}

// A null lpAppName lists section names, and a null lpKeyName lists the key names of the first
// matching section, both as zero-separated lists. Otherwise the result is the key's value with one
// pair of outer quotes removed, or lpDefault with trailing blanks and tabs cut. A null lpFileName
// reads as an empty profile.
DWORD GetPrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpDefault, LPSTR lpReturnedString,
                              DWORD nSize, LPCSTR lpFileName)
{
    if (!lpReturnedString || nSize == 0)
        return 0;
    // Reads take the same lock as writes, so within the process they are ordered against them.
    std::lock_guard<std::mutex> guard(g_profileWriteMutex);
    CProfile p = lpFileName ? Load(lpFileName) : CProfile();
    if (!lpAppName) {
        std::vector<std::string> names;
        for (const auto& l : p.lines)
            if (l.eKind == LINE_SECTION)
                names.push_back(l.strName);
        return CopyList(names, lpReturnedString, nSize);
    }
    long nSection = p.FindSection(lpAppName);
    if (!lpKeyName) {
        std::vector<std::string> keys;
        if (nSection >= 0)
            for (size_t i = static_cast<size_t>(nSection) + 1; i < p.SectionEnd(nSection); ++i)
                if (p.lines[i].eKind == LINE_KEY)
                    keys.push_back(p.lines[i].strName);
        return CopyList(keys, lpReturnedString, nSize);
    }
    long nKey = nSection >= 0 ? p.FindKey(nSection, lpKeyName) : -1;
    if (nKey >= 0)
        return CopyText(Unquote(p.lines[static_cast<size_t>(nKey)].strValue), lpReturnedString, nSize);
    // Only trailing blanks and tabs of the default are cut; leading ones stay.
    std::string_view def = lpDefault ? lpDefault : "";
    while (!def.empty() && (def.back() == ' ' || def.back() == '\t'))
        def.remove_suffix(1);
    return CopyText(def, lpReturnedString, nSize);
}

// Skips leading blanks and tabs, takes an optional sign, then decimal digits up to the first other
// character, so "12abc" gives 12 and "abc" gives 0. A missing key or a null name gives nDefault.
// The magnitude is capped at 0xFFFFFFFF and negated before the cast, so "-1" returns 0xFFFFFFFF.
UINT GetPrivateProfileInt(LPCSTR lpAppName, LPCSTR lpKeyName, INT nDefault, LPCSTR lpFileName)
{
    if (!lpAppName || !lpKeyName)
        return static_cast<UINT>(nDefault);
    // A marker that no stored text can equal tells "missing" from "empty".
    static const char kMissing[] = "\x01\x02missing";
    char buf[256];
    GetPrivateProfileString(lpAppName, lpKeyName, kMissing, buf, sizeof buf, lpFileName);
    if (std::strcmp(buf, kMissing) == 0)
        return static_cast<UINT>(nDefault);
    const char* s = buf;
    while (*s == ' ' || *s == '\t')
        ++s;
    bool neg = false;
    if (*s == '-' || *s == '+')
        neg = *s++ == '-';
    long long n = 0;
    while (*s >= '0' && *s <= '9') {
        n = n * 10 + (*s++ - '0');
        // Capping after each digit keeps n from overflowing, however many digits follow.
        if (n > 0xFFFFFFFFLL)
            n = 0xFFFFFFFFLL;
    }
    return static_cast<UINT>(neg ? -n : n);
}

// Returns each key of the first matching section as name=value, with both sides trimmed and quotes
// kept. Comments and other lines are left out; a missing section, a null section name or a null
// file gives an empty list.
DWORD GetPrivateProfileSection(LPCSTR lpAppName, LPSTR lpReturnedString, DWORD nSize, LPCSTR lpFileName)
{
    if (!lpReturnedString || nSize == 0)
        return 0;
    std::lock_guard<std::mutex> guard(g_profileWriteMutex);
    CProfile p = (lpFileName && lpAppName) ? Load(lpFileName) : CProfile();
    std::vector<std::string> items;
    long nSection = lpAppName ? p.FindSection(lpAppName) : -1;
    if (nSection >= 0)
        for (size_t i = static_cast<size_t>(nSection) + 1; i < p.SectionEnd(nSection); ++i)
            if (p.lines[i].eKind == LINE_KEY)
                items.push_back(p.lines[i].strName + "=" + p.lines[i].strValue);
    return CopyList(items, lpReturnedString, nSize);
}

DWORD GetPrivateProfileSectionNames(LPSTR lpszReturnBuffer, DWORD nSize, LPCSTR lpFileName)
{
    return GetPrivateProfileString(nullptr, nullptr, nullptr, lpszReturnBuffer, nSize, lpFileName);
}

// A null lpKeyName deletes the first matching section, and a null lpString deletes the key's first
// line. Otherwise the key is replaced in place, added to its section, or written under a new
// header at the end. Deleting something absent succeeds without touching the file.
BOOL WritePrivateProfileString(LPCSTR lpAppName, LPCSTR lpKeyName, LPCSTR lpString, LPCSTR lpFileName)
{
    if (!lpFileName || !*lpFileName)
        return FALSE;
    if (!lpAppName)
        return FALSE; // a flush: nothing is cached here
    // A line end inside a name or value would write lines of its own into the file.
    if (HasLineEnd(lpAppName) || HasLineEnd(lpKeyName) || HasLineEnd(lpString))
        return FALSE;
    std::lock_guard<std::mutex> guard(g_profileWriteMutex);
    bool bReadable = true;
    CProfile p = Load(lpFileName, &bReadable);
    if (!bReadable)
        return FALSE; // never replace a file we could not read
    long nSection = p.FindSection(lpAppName);
    if (!lpKeyName) {
        if (nSection < 0)
            return TRUE;
        // Removes the header and every line up to the next header, comments included; a later
        // section of the same name stays.
        p.lines.erase(p.lines.begin() + nSection, p.lines.begin() + static_cast<long>(p.SectionEnd(nSection)));
        return Save(lpFileName, p) ? TRUE : FALSE;
    }
    long nKey = nSection >= 0 ? p.FindKey(nSection, lpKeyName) : -1;
    if (!lpString) {
        if (nKey < 0)
            return TRUE;
        p.lines.erase(p.lines.begin() + nKey);
        return Save(lpFileName, p) ? TRUE : FALSE;
    }
    ST_PROFILE_LINE line;
    line.eKind = LINE_KEY;
    // An existing key keeps its stored spelling; only its value changes.
    line.strName = nKey >= 0 ? p.lines[static_cast<size_t>(nKey)].strName : std::string(lpKeyName);
    line.strValue = lpString;
    // The line is rebuilt as name=value with no spaces around '=', and quotes in lpString are
    // stored as given.
    line.strText = line.strName + "=" + lpString;
    if (nKey >= 0) {
        p.lines[static_cast<size_t>(nKey)] = line;
    } else if (nSection >= 0) {
        // After the section's last non-blank line, so a blank line before the next section stays there.
        size_t at = p.SectionEnd(nSection);
        while (at > static_cast<size_t>(nSection) + 1 && Trim(p.lines[at - 1].strText).empty())
            --at;
        p.lines.insert(p.lines.begin() + static_cast<long>(at), line);
    } else {
        // With no such section, a new header and the key go at the end of the file.
        ST_PROFILE_LINE head;
        head.eKind = LINE_SECTION;
        head.strName = lpAppName;
        head.strText = std::string("[") + lpAppName + "]";
        p.lines.push_back(head);
        p.lines.push_back(line);
    }
    return Save(lpFileName, p) ? TRUE : FALSE;
}

// lpString is a series of zero-ended lines closed by an empty one. It replaces the body of the
// first matching section, or goes under a new header at the end; a null lpString deletes the
// section. Lines without '=', or starting with ';', are kept as plain text.
BOOL WritePrivateProfileSection(LPCSTR lpAppName, LPCSTR lpString, LPCSTR lpFileName)
{
    if (!lpFileName || !*lpFileName || !lpAppName || HasLineEnd(lpAppName))
        return FALSE;
    // Every line is checked before the lock is taken, so one bad entry leaves the file untouched.
    for (const char* s = lpString; s && *s; s += std::strlen(s) + 1)
        if (HasLineEnd(s))
            return FALSE;
    std::lock_guard<std::mutex> guard(g_profileWriteMutex);
    bool bReadable = true;
    CProfile p = Load(lpFileName, &bReadable);
    if (!bReadable)
        return FALSE;
    long nSection = p.FindSection(lpAppName);
    // The file is saved even when no section matched, which rewrites it in the formatted form with
    // "\r\n" endings.
    if (!lpString) {
        if (nSection >= 0)
            p.lines.erase(p.lines.begin() + nSection, p.lines.begin() + static_cast<long>(p.SectionEnd(nSection)));
        return Save(lpFileName, p) ? TRUE : FALSE;
    }
    std::vector<ST_PROFILE_LINE> body;
    for (const char* s = lpString; *s; s += std::strlen(s) + 1) {
        ST_PROFILE_LINE line;
        line.strText = s;
        std::string_view t = Trim(s);
        size_t eq = t.find('=');
        if (eq != std::string_view::npos && !t.empty() && t.front() != ';') {
            line.eKind = LINE_KEY;
            line.strName = Trim(t.substr(0, eq));
            line.strValue = Trim(t.substr(eq + 1));
        }
        body.push_back(std::move(line));
    }
    if (nSection < 0) {
        ST_PROFILE_LINE head;
        head.eKind = LINE_SECTION;
        head.strName = lpAppName;
        head.strText = std::string("[") + lpAppName + "]";
        p.lines.push_back(head);
        p.lines.insert(p.lines.end(), body.begin(), body.end());
    } else {
        size_t end = p.SectionEnd(nSection);
        // The header line itself is kept, so its spelling and text stay as they were.
        p.lines.erase(p.lines.begin() + nSection + 1, p.lines.begin() + static_cast<long>(end));
        p.lines.insert(p.lines.begin() + nSection + 1, body.begin(), body.end());
    }
    return Save(lpFileName, p) ? TRUE : FALSE;
}
