#include "edscore/NumberParser.h"

#include "edscore/UserResource.h"

#include <cstdint>

namespace {

// Reads the text one upper-cased character at a time; past its end it reads 0.
class CNumberReader
{
public:
    explicit CNumberReader(std::string_view text) : m_text(text) {}
    unsigned char Next()
    {
        const size_t n = m_nRead++;
        if (n >= m_text.size())
            return 0;
        const unsigned char c = static_cast<unsigned char>(m_text[n]);
        return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    }
    int Read() const { return static_cast<int>(m_nRead); }

private:
    std::string_view m_text;
    size_t m_nRead = 0;
};

// A lone "0", a decimal of up to nine digits not starting with 0, or "0x" and up to
// eight hexadecimal digits; false for any other text.
bool ReadPlainNumber(std::string_view text, DWORD& dwValue, UINT& nFlag)
{
    dwValue = 0;
    if (text.size() - 1 < 9 && text[0] >= '1' && text[0] <= '9') {
        for (const char c : text) {
            if (c < '0' || c > '9')
                return false;
            dwValue = dwValue * 10 + static_cast<DWORD>(c - '0');
        }
        nFlag = EN_NUMBER_BASE_DECIMAL;
        return true;
    }
    if (text == "0") {
        nFlag = EN_NUMBER_BASE_OCTAL;
        return true;
    }
    if (text.size() - 3 < 8 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        for (const char c : text.substr(2)) {
            const int nDigit = HexDigit(c);
            if (nDigit < 0)
                return false;
            dwValue = dwValue * 16 + static_cast<DWORD>(nDigit);
        }
        nFlag = EN_NUMBER_BASE_HEX;
        return true;
    }
    return false;
}

// Any number text, with sign, base prefix, blanks and range checks.
[[gnu::noinline]] DWORD ParseFullNumber(std::string_view text, UINT* pErrorId, BOOL bSignedRange, int* pPosition,
    UINT* pBaseFlag)
{
    if (pPosition != nullptr)
        *pPosition = 0;
    auto fail = [&](UINT nId) {
        if (pErrorId != nullptr)
            *pErrorId = nId;
    };
    CNumberReader reader(text);
    unsigned char c = reader.Next();
    while (c == ' ')
        c = reader.Next();
    if (c == 0) {
        fail(IDS_NUMBER_EMPTY);
        return 0;
    }

    std::uint64_t nBase = 10;
    UINT nFlag = EN_NUMBER_BASE_DECIMAL;
    bool bNegative = false;
    bool bDigitSeen = false;
    if (c == '+') {
        c = reader.Next();
    } else if (c == '-') {
        bNegative = true;
        c = reader.Next();
    } else if (c == 'B') {
        nBase = 2;
        nFlag = EN_NUMBER_BASE_BINARY;
        c = reader.Next();
    } else if (c == '0') {
        c = reader.Next();
        if (c == 'X') {
            nBase = 16;
            nFlag = EN_NUMBER_BASE_HEX;
            c = reader.Next();
        } else if (c == 'B') {
            nBase = 2;
            nFlag = EN_NUMBER_BASE_BINARY;
            c = reader.Next();
        } else {
            // A lone 0 is a valid octal zero.
            nBase = 8;
            nFlag = EN_NUMBER_BASE_OCTAL;
            if (pBaseFlag != nullptr)
                *pBaseFlag = nFlag;
            bDigitSeen = true;
        }
    }

    // The true bound of the result: a negative signed decimal may reach 2^31.
    std::uint64_t nMax = 0xFFFFFFFFu;
    if (bSignedRange && nBase == 10)
        nMax = bNegative ? 0x80000000u : 0x7FFFFFFFu;

    std::uint64_t nValue = 0;
    bool bFormatError = false;
    while (c != 0) {
        if (c == ' ') {
            if (nBase == 2 || nBase == 16) {
                c = reader.Next();
                continue;
            }
            bFormatError = true;
            break;
        }
        const unsigned nDigit = c >= 'A' ? static_cast<unsigned>(c) - 55u : static_cast<unsigned>(c) - 48u;
        if (nDigit >= nBase) {
            bFormatError = true;
            break;
        }
        nValue = nValue * nBase + nDigit;
        if (nValue > nMax) {
            fail(IDS_NUMBER_RANGE);
            if (pPosition != nullptr)
                *pPosition = reader.Read();
            return 0;
        }
        bDigitSeen = true;
        c = reader.Next();
    }
    if (pPosition != nullptr)
        *pPosition = reader.Read();
    if (bFormatError) {
        fail(IDS_NUMBER_FORMAT);
    } else if (!bDigitSeen) {
        fail(IDS_NUMBER_EMPTY);
        if (pPosition != nullptr)
            *pPosition = 0;
        return 0;
    }
    if (pBaseFlag != nullptr)
        *pBaseFlag = nFlag;
    const DWORD dwValue = static_cast<DWORD>(nValue);
    return bNegative ? static_cast<DWORD>(0u - dwValue) : dwValue;
}

} // namespace

DWORD ParseNumber(std::string_view text, UINT* pErrorId, BOOL bSignedRange, int* pPosition, UINT* pBaseFlag)
{
    // Most fields are short numbers without sign or blanks, which cannot leave any range:
    // they are read at once, with what the full reading leaves for them. The full reading
    // is a call of its own, so that this path saves and restores few registers.
    DWORD dwPlain = 0;
    UINT nPlainFlag = 0;
    if (ReadPlainNumber(text, dwPlain, nPlainFlag)) {
        if (pPosition != nullptr)
            *pPosition = static_cast<int>(text.size()) + 1; // the full reading counts the end it meets
        if (pBaseFlag != nullptr)
            *pBaseFlag = nPlainFlag;
        return dwPlain;
    }
    return ParseFullNumber(text, pErrorId, bSignedRange, pPosition, pBaseFlag);
}

BOOL IsHexByteList(std::string_view text)
{
    size_t nFirst = 0;
    size_t nEnd = text.size();
    while (nFirst < nEnd && (text[nFirst] == ' ' || text[nFirst] == '\t'))
        ++nFirst;
    while (nEnd > nFirst && (text[nEnd - 1] == ' ' || text[nEnd - 1] == '\t'))
        --nEnd;
    for (size_t i = nFirst + 2; i < nEnd; i += 3)
        if (text[i] != ' ')
            return FALSE;
    return TRUE;
}

size_t HexTextToBytes(std::string_view text, BYTE* pBuffer, size_t nBufferSize)
{
    size_t nPos = 0;
    size_t nCount = 0;
    while (nPos < text.size() && nCount < nBufferSize) {
        if (text[nPos] == ' ') {
            ++nPos;
            continue;
        }
        const int nHigh = HexDigit(text[nPos]);
        if (nHigh >= 0) {
            int nValue = nHigh;
            if (nPos + 1 < text.size()) {
                const int nLow = HexDigit(text[nPos + 1]);
                if (nLow >= 0)
                    nValue = nHigh * 16 + nLow;
            }
            if (pBuffer != nullptr)
                pBuffer[nCount] = static_cast<BYTE>(nValue);
        }
        ++nPos;
        // Only bytes that fit are counted: the caller reads what was stored.
        ++nCount;
        if (nPos >= text.size())
            break;
        ++nPos;
    }
    return nCount;
}

CString MakeEdsFileName(WORD wVendorId, WORD wDeviceType, WORD wProductCode, BYTE byMajorRevision,
    BYTE byMinorRevision)
{
    CString strName;
    strName.Format("%04X%04X%04X%02X%02X.eds", wVendorId, wDeviceType, wProductCode, byMajorRevision,
        byMinorRevision);
    return strName;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}
