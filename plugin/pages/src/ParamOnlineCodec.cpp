/*
 * Converts parameter values to and from the bytes of online requests and replies. BuildRequestPath
 * turns hexadecimal text into a request path, padding the class, instance and attribute logical
 * segments when all three lead it. EncodeParamData lays out a value to write, and the two Decode
 * functions read reply bytes back into a value or a string. The functions share no state and may
 * be called in any order.
 */
#include "pages/ParamOnlineCodec.h"

#include "edscore/NumberParser.h"

#include <algorithm>
#include <cstring>

namespace {

// Spaces are skipped; every two characters are one byte; the parse stops at
// anything that is not a pair of hexadecimal digits.
std::vector<BYTE> ParseHex(const CString& strText)
{
    std::vector<BYTE> bytes;
    const char* p = strText.GetString();
    while (*p != '\0') {
        if (*p == ' ') {
            ++p;
            continue;
        }
        const int nHigh = HexDigit(p[0]);
        // p[1] is read only when p[0] is not the terminator, and a last lone digit ends the parse,
        // so "20 0" gives just the byte 0x20.
        const int nLow = p[1] != '\0' ? HexDigit(p[1]) : -1;
        if (nHigh < 0 || nLow < 0)
            break;
        bytes.push_back(static_cast<BYTE>(nHigh * 16 + nLow));
        p += 2;
    }
    return bytes;
}

// One logical segment of the type at the position; FALSE when it is not there.
bool TakeSegment(const std::vector<BYTE>& in, size_t& nPos, BYTE byType, std::vector<BYTE>& out)
{
    if (nPos >= in.size())
        return false;
    const BYTE b = in[nPos];
    // Bits 5 to 7 equal to 001 mark a logical segment, and bits 2 to 4 give its type, which must
    // match byType's. So 0x25 passes for byType 0x24 and 0x20 does not.
    if ((b & 0xE0) != 0x20 || (b & 0x1C) != (byType & 0x1C))
        return false;
    const int nFormat = b & 0x03;
    // Format 3 gives zero values and is refused, as is a value running past the end of the input.
    const size_t nValues = nFormat == 0 ? 1 : nFormat == 1 ? 2 : nFormat == 2 ? 4 : 0;
    if (nValues == 0 || nPos + 1 + nValues > in.size())
        return false;
    out.push_back(b);
    // Two- and four-byte values get a zero pad byte after the segment byte, so 25 34 12 becomes 25
    // 00 34 12.
    if (nFormat != 0)
        out.push_back(0x00);
    out.insert(out.end(), in.begin() + static_cast<long>(nPos) + 1,
               in.begin() + static_cast<long>(nPos + 1 + nValues));
    nPos += 1 + nValues;
    return true;
}

// Bytes at or past nLength count as zero, so {0x34, 0x12} with nLength 2 gives 0x1234, and nLength
// 0 gives 0 without reading p.
DWORD ReadLe32(const BYTE* p, int nLength)
{
    DWORD dw = 0;
    for (int i = 0; i < 4; ++i)
        if (i < nLength)
            dw |= static_cast<DWORD>(p[i]) << (8 * i);
    return dw;
}

} // namespace

// Bytes after the attribute segment are dropped by the rebuild; without all three segments, the
// parsed bytes go out unchanged. The returned size is in 16-bit words rounded up: 7 bytes give 4,
// and the 510-byte cut gives at most 255.
BYTE BuildRequestPath(const CString& strPath, CByteArray& arrPath)
{
    const std::vector<BYTE> parsed = ParseHex(strPath);
    std::vector<BYTE> rebuilt;
    size_t nPos = 0;
    const bool bAll = TakeSegment(parsed, nPos, 0x20, rebuilt) && TakeSegment(parsed, nPos, 0x24, rebuilt) &&
                      TakeSegment(parsed, nPos, 0x30, rebuilt);
    const std::vector<BYTE>& path = bAll ? rebuilt : parsed;
    // A request path size is one byte of words.
    const size_t nBytes = std::min<size_t>(path.size(), 510);
    arrPath.SetSize(static_cast<INT_PTR>(nBytes));
    for (size_t i = 0; i < nBytes; ++i)
        arrPath[static_cast<INT_PTR>(i)] = path[i];
    return static_cast<BYTE>((nBytes + 1) / 2);
}

EN_PARAM_ENCODE EncodeParamData(DWORD dwType, DWORD dwSize, const CAppVariant& vValue, const CByteArray* pBytes,
                                CByteArray& arrData)
{
    arrData.RemoveAll();
    if (pBytes != nullptr) {
        if (pBytes->GetSize() > PARAM_REQUEST_DATA_MAX)
            return EN_ENCODE_TOO_LONG;
        arrData.Copy(*pBytes);
        return EN_ENCODE_OK;
    }
    CAppVariant v = vValue;
    switch (dwType) {
    case VT_R4: {
        v.ChangeType(VT_R4);
        float f = v.fltVal;
        BYTE aby[4];
        std::memcpy(aby, &f, 4);
        for (BYTE b : aby)
            arrData.Add(b);
        return EN_ENCODE_OK;
    }
    case VT_BSTR: {
        const CString str = static_cast<CString>(v);
        const int nLength = str.GetLength();
        // The two extra bytes are the little-endian length prefix written below.
        if (nLength + 2 > PARAM_REQUEST_DATA_MAX)
            return EN_ENCODE_TOO_LONG;
        arrData.Add(static_cast<BYTE>(nLength));
        arrData.Add(static_cast<BYTE>(nLength >> 8));
        for (int i = 0; i < nLength; ++i)
            arrData.Add(static_cast<BYTE>(str[i]));
        return EN_ENCODE_OK;
    }
    case VT_I1:
    case VT_I2:
    case VT_I4:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4: {
        const bool bSigned = dwType == VT_I1 || dwType == VT_I2 || dwType == VT_I4;
        v.ChangeType(bSigned ? VT_I4 : VT_UI4, nullptr, TRUE);
        const DWORD dw = bSigned ? static_cast<DWORD>(v.lVal) : static_cast<DWORD>(v.ulVal);
        // The value's low bytes go first, dwSize of them clamped to 1..4. So -2 with size 2 gives
        // FE FF, and a size of 0 still writes one byte.
        const DWORD nBytes = std::clamp<DWORD>(dwSize, 1, 4);
        for (DWORD i = 0; i < nBytes; ++i)
            arrData.Add(static_cast<BYTE>(dw >> (8 * i)));
        return EN_ENCODE_OK;
    }
    default:
        return EN_ENCODE_UNSUPPORTED;
    }
}

// A null reply is read as empty, and missing high bytes are zero, so a short reply is
// zero-extended before the conversion to dwType. For an unsupported type, vValue is left as it
// was.
BOOL DecodeNumericReply(DWORD dwType, const BYTE* pReply, int nLength, CAppVariant& vValue)
{
    if (pReply == nullptr)
        nLength = 0;
    const DWORD dw = ReadLe32(pReply, nLength);
    CAppVariant v;
    switch (dwType) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
        v = static_cast<LONG>(dw);
        v.ChangeType(static_cast<USHORT>(dwType), nullptr, TRUE);
        break;
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        v.vt = VT_UI4;
        v.ulVal = dw;
        v.ChangeType(static_cast<USHORT>(dwType), nullptr, TRUE);
        break;
    case VT_R4: {
        float f = 0;
        std::memcpy(&f, &dw, 4);
        v.vt = VT_R4;
        v.fltVal = f;
        break;
    }
    case VT_BSTR: {
        int n = 0;
        while (n < nLength && pReply[n] != 0)
            ++n;
        v = CString(reinterpret_cast<const char*>(pReply), n);
        break;
    }
    default:
        return FALSE;
    }
    vValue = v;
    return TRUE;
}

// The reply starts with a two-byte little-endian length. Characters are taken only from bytes that
// arrived, so 03 00 61 62 gives "ab". On FALSE, strText stays empty.
BOOL DecodeStringReply(const BYTE* pReply, int nLength, DWORD dwMaxSize, CString& strText)
{
    strText.Empty();
    if (pReply == nullptr || nLength < 2)
        return FALSE;
    const DWORD dwLength = pReply[0] | (static_cast<DWORD>(pReply[1]) << 8);
    if (dwLength >= 530 || dwLength > dwMaxSize)
        return FALSE;
    // Characters only inside what arrived, up to the first zero.
    const int nAvailable = std::min<int>(static_cast<int>(dwLength), nLength - 2);
    int n = 0;
    while (n < nAvailable && pReply[2 + n] != 0)
        ++n;
    strText = CString(reinterpret_cast<const char*>(pReply + 2), n);
    return TRUE;
}
