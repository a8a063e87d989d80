/*
 * Implements the text-editing members of CString on top of one std::string member, m_str. Indexes
 * and counts coming from callers are clamped or checked, so that out-of-range values turn into
 * no-ops, empty results or -1 instead of exceptions. Null character-set or text arguments are
 * treated as empty strings. GetBuffer, GetBufferSetLength and ReleaseBuffer let callers write
 * straight into m_str and then fix its length.
 */
#include "platform/String.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace {
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }
}

// Indexes outside 0..length-1 are silently ignored.
void CString::SetAt(int nIndex, char ch)
{
    if (nIndex >= 0 && nIndex < GetLength())
        m_str[static_cast<size_t>(nIndex)] = ch;
}

// Only grows the buffer; a request at or below the current length returns the data unchanged.
char* CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength > GetLength()) {
        size_t old = m_str.size();
        m_str.resize(static_cast<size_t>(nMinBufLength), '\0');
        // Keep the logical text visible to a caller that only appends.
        std::fill(m_str.begin() + static_cast<std::ptrdiff_t>(old), m_str.end(), '\0');
    }
    return m_str.data();
}

char* CString::GetBufferSetLength(int nNewLength)
{
    // A negative length empties the string.
    m_str.resize(static_cast<size_t>(std::max(nNewLength, 0)), '\0');
    return m_str.data();
}

// A negative length cuts the text at the first NUL written into the buffer. A length longer than
// the current size is ignored.
void CString::ReleaseBuffer(int nNewLength)
{
    if (nNewLength < 0) {
        size_t n = std::strlen(m_str.c_str());
        m_str.resize(n);
    } else if (static_cast<size_t>(nNewLength) <= m_str.size()) {
        m_str.resize(static_cast<size_t>(nNewLength));
    }
}

int CString::Compare(const char* psz) const
{
    int r = std::strcmp(m_str.c_str(), psz ? psz : "");
    // The strcmp result is reduced to -1, 0 or 1, and a null argument compares as an empty string.
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

int CString::CompareNoCase(const char* psz) const
{
    const char* a = m_str.c_str();
    const char* b = psz ? psz : "";
    for (;; ++a, ++b) {
        int ca = static_cast<unsigned char>(LowerChar(*a));
        int cb = static_cast<unsigned char>(LowerChar(*b));
        // Characters are compared after lowering them, as unsigned bytes. The loop ends at the
        // first difference, or when both strings reach their terminator together.
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

CString CString::Left(int nCount) const
{
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(m_str.substr(0, static_cast<size_t>(nCount)));
}

CString CString::Right(int nCount) const
{
    // The clamp keeps the subtraction below from going negative; Right(10) on "abc" returns "abc".
    nCount = std::clamp(nCount, 0, GetLength());
    return CString(m_str.substr(m_str.size() - static_cast<size_t>(nCount)));
}

CString CString::Mid(int nFirst) const
{
    return Mid(nFirst, GetLength());
}

CString CString::Mid(int nFirst, int nCount) const
{
    nFirst = std::clamp(nFirst, 0, GetLength());
    // For example, Mid(3, 10) on "hello" clamps the count to 2 and returns "lo", and a start past
    // the end returns an empty string.
    nCount = std::clamp(nCount, 0, GetLength() - nFirst);
    return CString(m_str.substr(static_cast<size_t>(nFirst), static_cast<size_t>(nCount)));
}

CString CString::SpanIncluding(const char* pszCharSet) const
{
    // When every character is in the set, npos makes substr return the whole string. An empty or
    // null set returns an empty result.
    size_t n = m_str.find_first_not_of(pszCharSet ? pszCharSet : "");
    return CString(m_str.substr(0, n));
}

CString CString::SpanExcluding(const char* pszCharSet) const
{
    size_t n = m_str.find_first_of(pszCharSet ? pszCharSet : "");
    return CString(m_str.substr(0, n));
}

// Skips leading separators, returns the next token and moves iStart past its separator. With
// "a,,b" and ",": starting at 0 gives "a" and iStart 2; the next call gives "b" and iStart 5,
// beyond the length 4; the call after that returns empty with iStart -1, which marks the end.
CString CString::Tokenize(const char* pszTokens, int& iStart) const
{
    const char* tokens = pszTokens ? pszTokens : "";
    if (iStart < 0 || iStart > GetLength()) {
        iStart = -1;
        return CString();
    }
    size_t from = m_str.find_first_not_of(tokens, static_cast<size_t>(iStart));
    if (from == std::string::npos) {
        iStart = -1;
        return CString();
    }
    size_t to = m_str.find_first_of(tokens, from);
    if (to == std::string::npos)
        to = m_str.size();
    // The min keeps iStart at most length+1 when the token ends at the end of the string.
    iStart = static_cast<int>(std::min(to + 1, m_str.size() + 1));
    return CString(m_str.substr(from, to - from));
}

int CString::Find(char ch, int nStart) const
{
    if (nStart < 0 || nStart > GetLength())
        return -1;
    size_t n = m_str.find(ch, static_cast<size_t>(nStart));
    return n == std::string::npos ? -1 : static_cast<int>(n);
}

int CString::Find(const char* pszSub, int nStart) const
{
    if (!pszSub || nStart < 0 || nStart > GetLength())
        return -1;
    size_t n = m_str.find(pszSub, static_cast<size_t>(nStart));
    return n == std::string::npos ? -1 : static_cast<int>(n);
}

int CString::ReverseFind(char ch) const
{
    // memrchr reads a word at a time: the tree's keys are searched for their last separator often.
    const void* p = ::memrchr(m_str.data(), ch, m_str.size());
    // Returns the offset of the last occurrence, or -1 when the character is absent or the string
    // is empty.
    return p != nullptr ? static_cast<int>(static_cast<const char*>(p) - m_str.data()) : -1;
}

int CString::FindOneOf(const char* pszCharSet) const
{
    size_t n = m_str.find_first_of(pszCharSet ? pszCharSet : "");
    return n == std::string::npos ? -1 : static_cast<int>(n);
}

CString& CString::MakeUpper()
{
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), UpperChar);
    return *this;
}

CString& CString::MakeLower()
{
    std::transform(m_str.begin(), m_str.end(), m_str.begin(), LowerChar);
    return *this;
}

CString& CString::MakeReverse()
{
    std::reverse(m_str.begin(), m_str.end());
    return *this;
}

CString& CString::TrimLeft()
{
    auto it = std::find_if_not(m_str.begin(), m_str.end(), IsSpace);
    m_str.erase(m_str.begin(), it);
    return *this;
}

CString& CString::TrimLeft(char chTarget)
{
    size_t n = m_str.find_first_not_of(chTarget);
    // If every character matches, npos means the whole string is erased.
    m_str.erase(0, n == std::string::npos ? m_str.size() : n);
    return *this;
}

CString& CString::TrimLeft(const char* pszTargets)
{
    size_t n = m_str.find_first_not_of(pszTargets ? pszTargets : "");
    m_str.erase(0, n == std::string::npos ? m_str.size() : n);
    return *this;
}

CString& CString::TrimRight()
{
    while (!m_str.empty() && IsSpace(m_str.back()))
        m_str.pop_back();
    return *this;
}

CString& CString::TrimRight(char chTarget)
{
    while (!m_str.empty() && m_str.back() == chTarget)
        m_str.pop_back();
    return *this;
}

CString& CString::TrimRight(const char* pszTargets)
{
    size_t n = m_str.find_last_not_of(pszTargets ? pszTargets : "");
    // npos here means every character is a target, so erase(0) clears the string.
    m_str.erase(n == std::string::npos ? 0 : n + 1);
    return *this;
}

int CString::Replace(char chOld, char chNew)
{
    int count = 0;
    for (char& c : m_str)
        if (c == chOld) {
            c = chNew;
            ++count;
        }
    return count;
}

int CString::Replace(const char* pszOld, const char* pszNew)
{
    if (!pszOld || !*pszOld)
        return 0;
    std::string from(pszOld), to(pszNew ? pszNew : "");
    int count = 0;
    // The next search starts after the inserted text, so a replacement that contains pszOld is not
    // replaced again. For example, "aaa" with "a" to "aa" makes 3 replacements and gives "aaaaaa".
    for (size_t pos = m_str.find(from); pos != std::string::npos; pos = m_str.find(from, pos + to.size())) {
        m_str.replace(pos, from.size(), to);
        ++count;
    }
    return count;
}

int CString::Remove(char ch)
{
    size_t before = m_str.size();
    m_str.erase(std::remove(m_str.begin(), m_str.end(), ch), m_str.end());
    return static_cast<int>(before - m_str.size());
}

int CString::Insert(int nIndex, char ch)
{
    // Out-of-range indexes are clamped, so the text is added at the start or the end; the new
    // length is returned.
    nIndex = std::clamp(nIndex, 0, GetLength());
    m_str.insert(static_cast<size_t>(nIndex), 1, ch);
    return GetLength();
}

int CString::Insert(int nIndex, const char* psz)
{
    nIndex = std::clamp(nIndex, 0, GetLength());
    m_str.insert(static_cast<size_t>(nIndex), psz ? psz : "");
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    // A count running past the end deletes up to the end, because std::string::erase limits the
    // count; a bad index changes nothing.
    if (nIndex >= 0 && nIndex < GetLength() && nCount > 0)
        m_str.erase(static_cast<size_t>(nIndex), static_cast<size_t>(nCount));
    return GetLength();
}

void CString::FormatV(const char* pszFormat, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    // A first pass on a copy of the list measures the output, because formatting uses up a
    // va_list. A format error leaves the string empty.
    int n = std::vsnprintf(nullptr, 0, pszFormat, copy);
    va_end(copy);
    if (n < 0) {
        m_str.clear();
        return;
    }
    // One extra byte holds vsnprintf's terminator, which the resize then drops.
    std::string out(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), pszFormat, args);
    out.resize(static_cast<size_t>(n));
    m_str = std::move(out);
}

void CString::Format(const char* pszFormat, ...)
{
    va_list args;
    va_start(args, pszFormat);
    FormatV(pszFormat, args);
    va_end(args);
}

void CString::AppendFormat(const char* pszFormat, ...)
{
    // Formats into a temporary, so a failed format leaves the existing text untouched.
    CString tail;
    va_list args;
    va_start(args, pszFormat);
    tail.FormatV(pszFormat, args);
    va_end(args);
    m_str += tail.m_str;
}
