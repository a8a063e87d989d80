// The number parser of every numeric EDS field and typed number, and the two
// helpers for texts of hexadecimal bytes ("20 04 24 01"). All of them read
// exactly the characters they are given: no terminator is relied on.
#pragma once

#include "platform/String.h"

#include <cstddef>
#include <string_view>

// Base flags written through pBaseFlag (those of a numeric parameter).
enum EN_NUMBER_BASE : UINT {
    EN_NUMBER_BASE_BINARY = 1,
    EN_NUMBER_BASE_OCTAL = 2,
    EN_NUMBER_BASE_DECIMAL = 4,
    EN_NUMBER_BASE_HEX = 8,
};

// Decimal, signed, C-style hexadecimal ("0x1F") and octal ("017"), binary
// ("0b101", "B101"). Returns the value as 32 bits (a negative one in two's
// complement). On failure *pErrorId is set to 11065 (empty), 11066 (format:
// the value read before the bad character is returned) or 11067 (range: 0 is
// returned); on success it is left alone. bSignedRange limits decimal numbers
// to the signed 32-bit range. *pPosition gets the number of characters read,
// including the one that ended the parse; *pBaseFlag the base it was written in.
DWORD ParseNumber(std::string_view text, UINT* pErrorId, BOOL bSignedRange, int* pPosition = nullptr,
    UINT* pBaseFlag = nullptr);
inline DWORD ParseNumber(const CString& strText, UINT* pErrorId, BOOL bSignedRange, int* pPosition = nullptr,
    UINT* pBaseFlag = nullptr)
{
    return ParseNumber(std::string_view(strText.str()), pErrorId, bSignedRange, pPosition, pBaseFlag);
}

// The value of one hexadecimal digit (either case), -1 for any other character.
int HexDigit(char c);

// TRUE when, blanks trimmed, every third character from the third on is a
// blank ("20 04"); only the separators are tested. An empty text is a list.
BOOL IsHexByteList(std::string_view text);
inline BOOL IsHexByteList(const CString& strText) { return IsHexByteList(std::string_view(strText.str())); }

// Reads pairs of hexadecimal digits ("20662401" or "20 66 24 01"; "ABC" gives
// AB 0C) into the buffer and returns how many bytes it stored, never more than
// nBufferSize. A pair that cannot be read still takes its place and leaves
// that byte of the buffer as it was.
size_t HexTextToBytes(std::string_view text, BYTE* pBuffer, size_t nBufferSize);
inline size_t HexTextToBytes(const CString& strText, BYTE* pBuffer, size_t nBufferSize)
{
    return HexTextToBytes(std::string_view(strText.str()), pBuffer, nBufferSize);
}

// The catalogue name of an EDS file: "%04X%04X%04X%02X%02X.eds".
CString MakeEdsFileName(WORD wVendorId, WORD wDeviceType, WORD wProductCode, BYTE byMajorRevision,
    BYTE byMinorRevision);
