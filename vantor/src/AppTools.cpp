/*
 * Provides the helpers behind CAppTools: a type descriptor that derives bit width, signedness and
 * masks from numeric type codes; two string maps, one giving sequential indices and one holding
 * case-insensitive integer references; and conversions between text and bytes, numbers, binary
 * strings and format bases. ParseNumber is the core parser. StringToDwordThrow and StringToInt64
 * fix its width at 32 or 64 bits, and StringToDword turns any failure into an error message and 0.
 * The remaining functions wrap string and resource loading, message boxes, IPv4 parsing and module
 * version queries.
 */
#include "vantor/AppTools.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Module.h"
#include "platform/Resource.h"
#include "vantor/AppException.h"
#include "vantor/AppLog.h"
#include "vantor/VantorResource.h"

#include <arpa/inet.h>
#include <cstring>

namespace {
// ASCII-only uppercase that does not depend on the locale; every byte outside 'a'..'z' passes
// through unchanged.
char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

struct ST_TYPE_NAME
{
    const char* pszName;
    UINT nType;
};
// Name/code pairs that StringToVT and VtToString both search, so a code missing here, such as 0x16
// which GetBitSize knows, can be neither named nor parsed.
const ST_TYPE_NAME kTypeNames[] = {{"I1", 0x10}, {"UI1", 0x11}, {"I2", 0x02}, {"UI2", 0x12}, {"I4", 0x03},
    {"UI4", 0x13}, {"I8", 0x14}, {"UI8", 0x15}, {"R4", 0x04}, {"R8", 0x05}};
}

// ---------------------------------------------------------------------------
// Type

UINT CAppTools::Type::GetBitSize() const
{
    // Only the low 12 bits choose the width, so flag bits above them are ignored: 0x2003 gives 32.
    // Unknown codes give 0, which GetMask and GetMask64 treat differently.
    switch (m_nType & 0x0FFF) {
    case 0x0002: return 16;
    case 0x0003: return 32;
    case 0x0004: return 32;
    case 0x0005: return 64;
    case 0x0010: return 8;
    case 0x0011: return 8;
    case 0x0012: return 16;
    case 0x0013: return 32;
    case 0x0014: return 64;
    case 0x0015: return 64;
    case 0x0016: return 32;
    case 0x0017: return 32;
    case 0x0801: return 32;
    case 0x0804: return 32;
    default: return 0;
    }
}

BOOL CAppTools::Type::IsSigned() const
{
    // Unlike GetBitSize, this switches on the full m_nType, so 0x2003 returns FALSE.
    switch (m_nType) {
    case 0x0002:
    case 0x0003:
    case 0x0004:
    case 0x0005:
    case 0x0010:
    case 0x0014:
    case 0x0016: return TRUE;
    default: return FALSE;
    }
}

DWORD CAppTools::Type::GetMask() const
{
    const UINT n = GetBitSize();
    // Guards against shifting a DWORD by 32 or more; an unknown width (0) also yields all ones.
    // Example: 16 bits gives 0xFFFF.
    if (n == 0 || n >= 32)
        return 0xFFFFFFFFu;
    return (DWORD(1) << n) - 1;
}

ULONGLONG CAppTools::Type::GetMask64() const
{
    const UINT n = GetBitSize();
    // Here width 0 is not special-cased: (1 << 0) - 1 gives a mask of 0.
    if (n >= 64)
        return ~ULONGLONG(0);
    return (ULONGLONG(1) << n) - 1;
}

void CAppTools::Type::StringToVT(const CString& strType)
{
    // Case-insensitive linear scan; on no match it throws and m_nType keeps its old value.
    for (const ST_TYPE_NAME& e : kTypeNames)
        if (strType.CompareNoCase(e.pszName) == 0) {
            m_nType = e.nType;
            return;
        }
    APP_THROW("Bad Type :%s", strType);
}

// ---------------------------------------------------------------------------
// MapStringToIndex, MapStringToRef

UINT CAppTools::MapStringToIndex::GetIndex(const CString& str, int bAdd)
{
    const std::string_view key(str.GetString());
    // The lookup is case-sensitive. A stored index that is not below the array count means the map
    // and the array have diverged, so it throws.
    const auto it = m_map.find(key);
    if (it != m_map.end()) {
        if (it->second >= GetCount())
            APP_THROW("Index Error");
        return it->second;
    }
    // With bAdd zero, an unknown string returns 0xFFFFFFFF and nothing is inserted.
    if (!bAdd)
        return 0xFFFFFFFFu;
    // The index is the array position from Add, so indices run 0, 1, 2... in insertion order.
    const UINT nIndex = static_cast<UINT>(m_strArray.Add(str));
    m_map.emplace(key, nIndex);
    return nIndex;
}

CString CAppTools::MapStringToIndex::GetString(UINT nIndex) const
{
    // Throws a plain int 0, not APP_THROW, so callers must catch both kinds.
    if (nIndex >= GetCount())
        throw 0;
    return m_strArray.GetAt(nIndex);
}

void CAppTools::MapStringToIndex::RemoveAll()
{
    // Both containers are cleared together so the map never holds indices past the array.
    m_strArray.RemoveAll();
    m_map.clear();
}

BOOL CAppTools::MapStringToRef::GetRef(const CString& strKey, UINT& nRef) const
{
    // Keys are uppercased in both GetRef and SetRef, which makes lookups case-insensitive. On a
    // miss, nRef is left unchanged.
    CString strUpper(strKey);
    strUpper.MakeUpper();
    void* p = nullptr;
    if (!m_map.Lookup(strUpper, p))
        return FALSE;
    // The reference is kept in the map's pointer slot and cast back here.
    nRef = static_cast<UINT>(reinterpret_cast<uintptr_t>(p));
    return TRUE;
}

void CAppTools::MapStringToRef::SetRef(const CString& strKey, UINT nRef)
{
    CString strUpper(strKey);
    strUpper.MakeUpper();
    void* p = nullptr;
    // Refuses to overwrite: a key already present in any letter case throws.
    if (m_map.Lookup(strUpper, p))
        APP_THROW("Key Error");
    m_map.SetAt(strUpper, reinterpret_cast<void*>(static_cast<uintptr_t>(nRef)));
}

// ---------------------------------------------------------------------------
// Texts and numbers

void CAppTools::GetData(CByteArray& data, const CString& strText, int nBase)
{
    // An unsupported base is reported and leaves data untouched; it does not throw.
    if (nBase != EN_BASE_DEC && nBase != EN_BASE_HEX) {
        CAppLog::DisplayErrorMessage(CheckedFormat(VantorLoadString(IDS_APP_BAD_BASE), static_cast<DWORD>(nBase), "CAppTools::GetData"));
        return;
    }
    const UINT nRadix = nBase == EN_BASE_DEC ? 10 : 16;
    bool bPending = false;
    UINT nValue = 0;
    for (int i = 0; i < strText.GetLength(); ++i) {
        const char c = Upper(strText.GetAt(i));
        // A space or comma ends the current byte; runs of separators add nothing because bPending
        // is false. Hex "1F, 2" gives 0x1F, 0x02.
        if (c == ' ' || c == ',') {
            if (bPending)
                data.Add(static_cast<BYTE>(nValue));
            bPending = false;
            nValue = 0;
            continue;
        }
        UINT nDigit;
        if (c >= '0' && c <= '9')
            nDigit = static_cast<UINT>(c - '0');
        else if (nRadix == 16 && c >= 'A' && c <= 'F')
            nDigit = static_cast<UINT>(c - 'A' + 10);
        else
            APP_THROW("Error");
        nValue = nValue * nRadix + nDigit;
        // Checked after every digit: decimal "256" goes 2, 25, 256 and throws. Bytes added before
        // the throw stay in data.
        if (nValue > 255)
            APP_THROW("Error");
        bPending = true;
    }
    // Flushes the last byte, since the text need not end with a separator.
    if (bPending)
        data.Add(static_cast<BYTE>(nValue));
}

void CAppTools::KeyToPaths(CStringArray& paths, CString& strKey)
{
    // Without a backslash, paths and strKey are both left unchanged.
    const int nLast = strKey.ReverseFind('\\');
    if (nLast < 0)
        return;
    const CString strHead = strKey.Left(nLast);
    // Splits the head into runs of dots, backslashes and other characters. "A\B.C\D" adds "A",
    // "\", "B", ".", "C" and leaves strKey "D"; ".." stays one element.
    auto classOf = [](char c) { return c == '.' ? 1 : (c == '\\' ? 2 : 0); };
    int nStart = 0;
    for (int i = 1; i <= strHead.GetLength(); ++i)
        if (i == strHead.GetLength() || classOf(strHead.GetAt(i)) != classOf(strHead.GetAt(nStart))) {
            paths.Add(strHead.Mid(nStart, i - nStart));
            nStart = i;
        }
    strKey = strKey.Mid(nLast + 1);
}

CString CAppTools::GetRootKey(const CString& strKey)
{
    // Drops a digit suffix only when an underscore precedes it: "PORT_12" gives "PORT", "PORT12"
    // and "_12" come back unchanged. Index 0 is never examined.
    for (int i = strKey.GetLength() - 1; i >= 1; --i) {
        const char c = strKey.GetAt(i);
        if (c >= '0' && c <= '9')
            continue;
        return c == '_' ? strKey.Left(i) : strKey;
    }
    return strKey;
}

CString CAppTools::Dump(const CByteArray& data, const CString& strFormat)
{
    CString strOut;
    // The format is applied once per byte with the byte as UINT, so "%02X " gives "0A FF ".
    for (INT_PTR i = 0; i < data.GetSize(); ++i)
        strOut += CheckedFormat(strFormat, static_cast<UINT>(data[i]));
    return strOut;
}

CString CAppTools::DwordToString(DWORD dwValue, const CString& strFormat)
{
    return CheckedFormat(strFormat, dwValue);
}

CString CAppTools::Binary64ToString(LONGLONG nValue)
{
    // The value is read as unsigned, so a negative input prints all 64 bits.
    const ULONGLONG u = static_cast<ULONGLONG>(nValue);
    if (u == 0)
        return "0";
    int nHigh = 63;
    while (!((u >> nHigh) & 1))
        --nHigh;
    CString strOut;
    for (int nBit = nHigh; nBit >= 0; --nBit) {
        strOut += ((u >> nBit) & 1) ? '1' : '0';
        // A space follows every bit index divisible by 4, grouping from the low end and leaving a
        // trailing space: 0x12 gives "1 0010 ".
        if (nBit % 4 == 0)
            strOut += ' ';
    }
    return strOut;
}

CString CAppTools::BinaryToString(UINT nValue)
{
    // Zero-extends first, so a UINT with its top bit set is not sign-extended.
    return Binary64ToString(static_cast<LONGLONG>(static_cast<ULONGLONG>(nValue)));
}

DWORD CAppTools::AllignType(DWORD dwValue, int bSigned, UINT nBits)
{
    if (nBits >= 32)
        return dwValue;
    if (nBits == 0)
        return 0;
    DWORD dwCut = dwValue & ((DWORD(1) << nBits) - 1);
    // Example: nBits 8 and 0x1F0 cut to 0xF0; bit 7 is set, so 0x100 is subtracted.
    if (bSigned && ((dwCut >> (nBits - 1)) & 1))
        dwCut -= DWORD(1) << nBits; // wraps: the value sign-extended to 32 bits
    return dwCut;
}

ULONGLONG CAppTools::ParseNumber(const CString& strText, int bSigned, int nBases, UINT nBits)
{
    const char* p = strText.GetString();
    const char* const pEnd = p + strText.GetLength();
    // Leading spaces are skipped. Empty or all-space text throws int 0, as does every failure
    // below.
    while (p < pEnd && *p == ' ')
        ++p;
    if (p == pEnd)
        throw 0;

    UINT nBase = 0;
    bool bNegative = false;
    unsigned __int128 nValue = 0;
    int nDigits = 0;
    const char c0 = Upper(*p);
    // A sign counts only when decimal is allowed. "0x" selects hex; any other leading 0 selects
    // octal when allowed. A leading 'B' selects binary.
    if (c0 == '+' && (nBases & EN_BASE_DEC)) {
        nBase = 10;
        ++p;
    } else if (c0 == '-' && (nBases & EN_BASE_DEC)) {
        nBase = 10;
        bNegative = true;
        ++p;
    } else if (c0 == '0') {
        ++p;
        if (p < pEnd && Upper(*p) == 'X' && (nBases & EN_BASE_HEX)) {
            nBase = 16;
            ++p;
        } else {
            // The lone 0 counts as a digit so that "0" parses, while a bare "0x" still fails the
            // digit check.
            nDigits = 1; // the 0 itself
            if (nBases & EN_BASE_OCT)
                nBase = 8;
        }
    } else if (c0 == 'B' && (nBases & EN_BASE_BIN)) {
        // This applies even if hex is also allowed: "BA" becomes binary and then fails on 'A'.
        nBase = 2;
        ++p;
    }
    if (nBase == 0) {
        // Unprefixed text uses a base only when the mask, limited to EN_BASE_ALL, is exactly that
        // base; otherwise it falls back to decimal if allowed, else it throws.
        const int nNumeric = nBases & EN_BASE_ALL;
        if (nNumeric == EN_BASE_BIN)
            nBase = 2;
        else if (nNumeric == EN_BASE_OCT)
            nBase = 8;
        else if (nNumeric == EN_BASE_HEX)
            nBase = 16;
        else if (nBases & EN_BASE_DEC)
            nBase = 10;
        else
            throw 0;
    }

    // The 128-bit accumulator lets 64-bit overflow be caught before wrapping. Signed limits apply
    // only in decimal: at 8 bits "127" and "-128" pass, "128" throws, and hex "0xFF" passes.
    unsigned __int128 nBound = nBits >= 64 ? ~ULONGLONG(0) : (ULONGLONG(1) << nBits) - 1;
    if (bSigned && nBase == 10)
        nBound = (unsigned __int128)(ULONGLONG(1) << (nBits - 1)) - 1 + (bNegative ? 1 : 0);

    for (; p < pEnd; ++p) {
        const char c = Upper(*p);
        // Spaces between digits are allowed only in binary and hex, as in Binary64ToString output;
        // decimal "1 0" throws.
        if (c == ' ') {
            if (nBase == 2 || nBase == 16)
                continue;
            throw 0;
        }
        UINT nDigit;
        if (c >= '0' && c <= '9')
            nDigit = static_cast<UINT>(c - '0');
        else if (c >= 'A' && c <= 'F')
            nDigit = static_cast<UINT>(c - 'A' + 10);
        else
            throw 0;
        // Letters up to F are read first and then rejected by base, so "9" throws in octal.
        if (nDigit >= nBase)
            throw 0;
        nValue = nValue * nBase + nDigit;
        if (nValue > nBound)
            throw 0;
        ++nDigits;
    }
    if (nDigits == 0)
        throw 0;
    ULONGLONG nResult = static_cast<ULONGLONG>(nValue);
    // Unsigned negation gives two's complement: "-5" becomes 0xFFFFFFFFFFFFFFFB, which
    // StringToDwordThrow cuts to 0xFFFFFFFB.
    if (bNegative)
        nResult = 0 - nResult;
    return nResult;
}

DWORD CAppTools::StringToDwordThrow(const CString& strText, int bSigned, int nBases)
{
    return static_cast<DWORD>(ParseNumber(strText, bSigned, nBases, 32));
}

ULONGLONG CAppTools::StringToInt64(const CString& strText, int bSigned, int nBases)
{
    return ParseNumber(strText, bSigned, nBases, 64);
}

DWORD CAppTools::StringToDword(const CString& strText, int bSigned, int nBases)
{
    try {
        return StringToDwordThrow(strText, bSigned, nBases);
    } catch (...) {
        CAppLog::DisplayErrorMessage(VantorLoadString(IDS_APP_EMPTY_DWORD));
        return 0;
    }
}

BOOL CAppTools::IsSuperiorTo(LONGLONG a, LONGLONG b, int bSigned)
{
    // Compares signed only when bSigned is exactly 1; otherwise -1 counts as the largest value.
    return bSigned == 1 ? a > b : static_cast<ULONGLONG>(a) > static_cast<ULONGLONG>(b);
}

BOOL CAppTools::IsInferiorTo(LONGLONG a, LONGLONG b, int bSigned)
{
    return bSigned == 1 ? a < b : static_cast<ULONGLONG>(a) < static_cast<ULONGLONG>(b);
}

CAppTools::EN_BASE CAppTools::GetFormatBase(const CString& strFormat)
{
    // Only the first '%' is read. Flags, width, precision and size letters (including uppercase F)
    // are skipped, and the first other character decides: "%08lX" gives hex. Without a '%', or
    // with nothing after the skipped characters, the result is decimal.
    const int nPercent = strFormat.Find('%');
    if (nPercent < 0)
        return EN_BASE_DEC;
    for (const char* p = strFormat.GetString() + nPercent + 1; *p; ++p) {
        if (std::strchr("-+ #*.0123456789FILNhl", *p))
            continue;
        switch (*p) {
        case 'b':
        case 'B': return EN_BASE_BIN;
        case 'o': return EN_BASE_OCT;
        case 'x':
        case 'X': return EN_BASE_HEX;
        case 'e':
        case 'E':
        case 'f':
        case 'g':
        case 'G': return EN_BASE_FLOAT;
        default: return EN_BASE_DEC;
        }
    }
    return EN_BASE_DEC;
}

CString CAppTools::VtToString(UINT nType)
{
    // Matches the exact code, so a code with flag bits set throws.
    for (const ST_TYPE_NAME& e : kTypeNames)
        if (e.nType == nType)
            return e.pszName;
    APP_THROW("Error");
}

CString CAppTools::FormatReturn(const CString& strText)
{
    CString strOut;
    // CR is dropped and LF becomes CRLF, so "a\r\nb\rc" gives "a\r\nbc".
    for (int i = 0; i < strText.GetLength(); ++i) {
        const char c = strText.GetAt(i);
        if (c == '\r')
            continue;
        if (c == '\n')
            strOut += "\r\n";
        else
            strOut += c;
    }
    return strOut;
}

BOOL CAppTools::IPStringToDword(const char* pszText, DWORD& dwAddress)
{
    in_addr addr{};
    // Accepts only dotted-quad IPv4 text. On a null or invalid string it returns FALSE and leaves
    // dwAddress untouched.
    if (!pszText || ::inet_pton(AF_INET, pszText, &addr) != 1)
        return FALSE;
    const BYTE* b = reinterpret_cast<const BYTE*>(&addr.s_addr);
    dwAddress = DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
    return TRUE;
}

CString CAppTools::LoadStringA(UINT nId)
{
    CString strText;
    AfxLoadString(nId, strText);
    return strText;
}

void CAppTools::LoadXML(WORD nId, CString& strText)
{
    const void* pData = nullptr;
    UINT nSize = 0;
    // A missing resource leaves strText unchanged.
    if (!AfxFindResourceData(nId, RT_HTML, pData, nSize) || !pData)
        return;
    const char* psz = static_cast<const char*>(pData);
    // Text ends at the first NUL or at the resource size, whichever comes first.
    const void* pZero = std::memchr(psz, 0, nSize);
    strText = CString(psz, pZero ? static_cast<int>(static_cast<const char*>(pZero) - psz) : static_cast<int>(nSize));
}

int CAppTools::MessageBoxA(const CString& strText, UINT nType)
{
    return AfxMessageBox(strText, nType);
}

DWORD CAppTools::GetDllVersion(const CString& strModule)
{
    struct ST_DLLVERSIONINFO
    {
        DWORD cbSize;
        DWORD dwMajorVersion;
        DWORD dwMinorVersion;
        DWORD dwBuildNumber;
        DWORD dwPlatformID;
    };
    using PFN_DLLGETVERSION = HRESULT (*)(ST_DLLVERSIONINFO*);
    // The module is loaded only for this query and then freed. A result of 0 means load, lookup or
    // call failed.
    HMODULE hModule = LoadLibrary(strModule);
    if (!hModule)
        return 0;
    DWORD dwVersion = 0;
    if (auto pfn = reinterpret_cast<PFN_DLLGETVERSION>(GetProcAddress(hModule, "DllGetVersion"))) {
        ST_DLLVERSIONINFO info{};
        info.cbSize = sizeof info;
        if (SUCCEEDED(pfn(&info)))
            dwVersion = (info.dwMajorVersion << 16) | (info.dwMinorVersion & 0xFFFF);
    }
    FreeLibrary(hModule);
    return dwVersion;
}

// Uses the same packing as GetDllVersion, major 6 shifted 16 bits with minor 0, so the two values
// compare directly.
DWORD CAppTools::GetCtrlDllVersion()
{
    // The list and tree controls are the window layer's own and have every
    // feature the newest common controls gave: the cap, version 6.0.
    return 0x60000;
}
