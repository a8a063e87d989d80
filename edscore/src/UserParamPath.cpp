/*
 * Describes a byte-array parameter read from one EDS entry. ReadEdsLinkFields first reads the
 * fields shared with string parameters: name, help, path size, path and descriptor. ReadEdsFields
 * then uses the entry's data type code to either set only size limits or turn the default text in
 * field 14 into a fixed-length little-endian byte value. ReadEdsHexFields instead reads field 14
 * as hex bytes within the count limits of fields 12 and 13. Both readers end in SetValueBytes,
 * which keeps m_oByteArrayDefault equal to the data just set.
 */
#include "edscore/UserParamPath.h"

#include "edscore/EdsFields.h"
#include "edscore/ToolEIP.h"
#include "edscore/UserResource.h"
#include "NumberText.h"
#include "UserParamProfile.h"

#include "platform/Format.h"
#include "vantor/AppRecord.h"

#include <algorithm>
#include <cstring>
#include <vector>

IMPLEMENT_DYNCREATE(CUserParamPath, CAppParamArray)
IMPLEMENT_REGISTER_CLASS(CUserParamPath, "Param EDSPath")

namespace {

// Number of value bytes of a data type code; 0 for the string rows and codes
// without a value of their own.
enum class EN_CONVERT { NONE, INT64, UINT64, DOUBLE, INT32, UINT32, ZERO, STRING };

struct ST_PATH_TYPE
{
    EN_CONVERT nConvert;
    int nBytes;
};

// Maps an EDS data type code to a conversion and a byte count. Unlisted codes give NONE. The ZERO
// rows give a zero-filled value of the listed length, because no conversion case sets their bits.
ST_PATH_TYPE PathType(DWORD dwType)
{
    switch (dwType) {
    case 7: case 0xC5: case 16: case 0xD7: return {EN_CONVERT::INT64, 8};
    case 10: case 0xC9: case 26: case 0xD4: return {EN_CONVERT::UINT64, 8};
    case 0xCB: return {EN_CONVERT::DOUBLE, 8};
    case 0xCC: case 15: case 0xD6: case 14: case 0xDB: return {EN_CONVERT::INT32, 4};
    case 13: case 0xD8: return {EN_CONVERT::INT32, 2};
    case 0xDD: return {EN_CONVERT::UINT32, 2};
    case 17: case 0xCD: return {EN_CONVERT::ZERO, 2};
    case 18: case 0xCE: return {EN_CONVERT::ZERO, 4};
    case 19: case 0xCF: return {EN_CONVERT::ZERO, 6};
    case 21: case 22: case 0xD5: case 0xD9: case 23: case 0xDA: return {EN_CONVERT::STRING, 0};
    default: return {EN_CONVERT::NONE, 0};
    }
}

} // namespace

CUserParamPath::CUserParamPath()
{
    Init();
}

CUserParamPath::CUserParamPath(CString strName)
{
    Init();
    SetName(strName);
}

CUserParamPath::~CUserParamPath()
{
    m_oByteArrayDefault.RemoveAll();
}

void CUserParamPath::Init()
{
    m_strCIPPath.Empty();
    m_byCIPPathSize = 0;
    m_wDescriptor = 0;
    m_dwMaxSizePath = 0xFFFFFFFFu;
    m_dwMinSizePath = 0;
    m_oByteArrayDefault.RemoveAll();
}

void CUserParamPath::_ResourcesInit(CAppResources* pResources)
{
    UserParamProfile::Create(pResources, "CUserParamPath", "UserParamPath", "Array", "Param EDSPath");
}

void CUserParamPath::Serialize(CAppRecord* pRecord)
{
    CAppParamArray::Serialize(pRecord);
    pRecord->Do("m_strCIPPath", m_strCIPPath);
    pRecord->Do("m_byCIPPathSize", m_byCIPPathSize);
    pRecord->Do("m_dwMinSizePath", m_dwMinSizePath);
    pRecord->Do("m_dwMaxSizePath", m_dwMaxSizePath);
    pRecord->Do("m_wDescriptor", m_wDescriptor);
    pRecord->Do("m_oByteArrayDefault", m_oByteArrayDefault);
}

// Also used by CUserParamString. Name and help come from fields 9 and 11, the path size from field
// 4, the path from field 5 and the descriptor from field 6. A bad path size or descriptor puts a
// message naming the entry into strError and returns FALSE. An empty or absent path size leaves
// byCIPPathSize unchanged.
BOOL ReadEdsLinkFields(CAppParam* pParam, CStringArray& astrFields, CString& strError, BYTE& byCIPPathSize,
                       CString& strCIPPath, WORD& wDescriptor)
{
    pParam->SetName(EdsField(astrFields, 9));
    pParam->SetHelp(EdsField(astrFields, 11));
    UINT nError = 0;
    if (astrFields.GetSize() > 4) {
        // Trims the caller's field 4 in place, so the caller sees the trimmed text afterwards.
        astrFields[4].Trim();
        if (!astrFields[4].IsEmpty()) {
            const DWORD dwSize = ParseNumber(astrFields[4], &nError, FALSE);
            if (nError != 0) {
                strError = CheckedFormat(LoadUserString(IDS_PARAM_NOT_A_DWORD), EdsEntryName(astrFields), "Link path size");
                return FALSE;
            }
            // Narrowed to 8 bits, so a path size of 260 is stored as 4.
            byCIPPathSize = static_cast<BYTE>(dwSize);
        }
    }
    strCIPPath = EdsField(astrFields, 5);
    strCIPPath.Trim();
    const DWORD dwDescriptor = EdsFieldNumber(astrFields, 6, &nError);
    if (nError != 0) {
        strError = CheckedFormat(LoadUserString(IDS_PARAM_NOT_A_DWORD), EdsEntryName(astrFields), "Descriptor");
        return FALSE;
    }
    wDescriptor = static_cast<WORD>(dwDescriptor);
    ReportDescriptorWarnings(wDescriptor, pParam);
    return TRUE;
}

BOOL CUserParamPath::ReadCommonEdsFields(CStringArray& astrFields, CString& strError)
{
    return ReadEdsLinkFields(this, astrFields, strError, m_byCIPPathSize, m_strCIPPath, m_wDescriptor);
}

// Computes the byte limits as the element size (field 8) times the minimum and maximum counts
// (fields 12, 13). nError is checked once after all three reads; if it is nonzero, dwMin and dwMax
// keep the values the caller passed in.
void CUserParamPath::GetEdsSizeLimits(const CStringArray& astrFields, DWORD& dwMin, DWORD& dwMax)
{
    UINT nError = 0;
    const DWORD dwElement = EdsFieldNumber(astrFields, 8, &nError);
    const DWORD dwMinCount = EdsFieldNumber(astrFields, 12, &nError);
    const DWORD dwMaxCount = EdsFieldNumber(astrFields, 13, &nError);
    if (nError != 0)
        return;
    dwMin = dwMinCount * dwElement;
    dwMax = dwMaxCount * dwElement;
}

// Reads the data back after SetData, so the stored default is whatever SetData kept rather than
// the caller's array.
void CUserParamPath::SetValueBytes(const CByteArray& arrBytes)
{
    CByteArray arrValue;
    arrValue.Copy(arrBytes);
    SetData(arrValue);
    m_oByteArrayDefault.RemoveAll();
    CAppParamArray::GetData(m_oByteArrayDefault);
}

// A bad type field returns FALSE without setting strError. Unknown type codes keep only the common
// fields, and string codes only update the size limits.
BOOL CUserParamPath::ReadEdsFields(CStringArray& astrFields, CString& strError)
{
    if (!ReadCommonEdsFields(astrFields, strError))
        return FALSE;
    UINT nError = 0;
    const DWORD dwType = EdsFieldNumber(astrFields, 7, &nError);
    if (nError != 0)
        return FALSE;
    const ST_PATH_TYPE type = PathType(dwType);
    if (type.nConvert == EN_CONVERT::NONE)
        return TRUE;
    if (type.nConvert == EN_CONVERT::STRING) {
        DWORD dwMin = m_dwMinSizePath;
        DWORD dwMax = m_dwMaxSizePath;
        GetEdsSizeLimits(astrFields, dwMin, dwMax);
        m_dwMinSizePath = dwMin;
        m_dwMaxSizePath = dwMax;
        return TRUE;
    }

    const CString strDefault = EdsField(astrFields, 14);
    ULONGLONG ullBits = 0;
    switch (type.nConvert) {
    case EN_CONVERT::INT64:
    case EN_CONVERT::UINT64:
        try {
            // Any exception from the 64-bit parse, such as on malformed text, yields a zero
            // default instead of failing the read.
            ullBits = CAppTools::StringToInt64(strDefault, type.nConvert == EN_CONVERT::INT64, CAppTools::EN_BASE_ALL);
        } catch (...) {
            ullBits = 0;
        }
        break;
    case EN_CONVERT::DOUBLE: {
        const double d = NumberText::Leading(strDefault);
        // The double's own bit pattern is stored, so its bytes are laid out by the same
        // little-endian loop below.
        std::memcpy(&ullBits, &d, sizeof d);
        break;
    }
    case EN_CONVERT::INT32:
    case EN_CONVERT::UINT32: {
        const DWORD dw = ParseNumber(strDefault, &nError, type.nConvert == EN_CONVERT::INT32);
        // A parse error here gives a zero default, and the read still succeeds.
        ullBits = nError == 0 ? dw : 0;
        break;
    }
    default: break;
    }
    CByteArray arrBytes;
    arrBytes.SetSize(type.nBytes);
    // Low byte first. For example, a 2-byte INT32 row with default 4660 (0x1234) gives the bytes
    // 0x34, 0x12.
    for (int i = 0; i < type.nBytes; ++i)
        arrBytes[i] = static_cast<BYTE>(ullBits >> (8 * i));
    // Min and max are both the byte count, so a converted path has a fixed length.
    m_dwMinSizePath = static_cast<DWORD>(type.nBytes);
    m_dwMaxSizePath = static_cast<DWORD>(type.nBytes);
    SetValueBytes(arrBytes);
    return TRUE;
}

// Reads the default as a hex byte list instead of a typed number. A bad element size counts as 1
// byte, a bad minimum count as 0, and a bad maximum count keeps the previous maximum.
BOOL CUserParamPath::ReadEdsHexFields(CStringArray& astrFields, CString& strError)
{
    if (!ReadCommonEdsFields(astrFields, strError))
        return FALSE;
    UINT nError = 0;
    DWORD dwElement = EdsFieldNumber(astrFields, 8, &nError);
    if (nError != 0)
        dwElement = 1;
    const DWORD dwMinCount = EdsFieldNumber(astrFields, 12, &nError);
    m_dwMinSizePath = nError == 0 ? dwMinCount * dwElement : 0;
    UINT nMaxError = 0;
    const DWORD dwMaxCount = EdsFieldNumber(astrFields, 13, &nMaxError);
    if (nMaxError == 0)
        m_dwMaxSizePath = dwMaxCount * dwElement;

    const CString strDefault = EdsField(astrFields, 14);
    // A malformed hex default is reported, but reading goes on with whatever bytes HexTextToBytes
    // gets from it.
    if (!IsHexByteList(strDefault)) {
        CString strTrimmed = strDefault;
        strTrimmed.Trim();
        ReportParamError(CheckedFormat(LoadUserString(IDS_PARAM_BAD_HEX_PATH), strTrimmed), 1, this);
    }
    // Any length reads whole; a short default is completed with zero bytes.
    std::vector<BYTE> buffer(static_cast<size_t>(strDefault.GetLength()) / 2 + 1);
    // Two text characters per byte plus one leaves room for an odd trailing digit.
    const size_t nBytes = HexTextToBytes(strDefault, buffer.data(), buffer.size());
    CByteArray arrBytes;
    arrBytes.SetSize(static_cast<INT_PTR>(nBytes));
    for (size_t i = 0; i < nBytes; ++i)
        arrBytes[static_cast<INT_PTR>(i)] = buffer[i];
    // Example: a default yielding 2 bytes, with a minimum of 4 and a maximum of 8, gets two zero
    // bytes appended to reach 4.
    const DWORD dwComplete = std::min({m_dwMinSizePath, m_dwMaxSizePath, MAX_COMPLETION});
    while (static_cast<DWORD>(arrBytes.GetSize()) < dwComplete)
        arrBytes.Add(0);
    SetValueBytes(arrBytes);
    return TRUE;
}
