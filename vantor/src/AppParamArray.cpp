/*
 * Implements a byte-array parameter whose value is a resizable byte list, shown as hex. SetMaxSize
 * sets its length, or a bit size does when one is set. Serialize stores the settings and bytes by
 * name. DataSerialize writes the raw bits through the data record, swapping byte order when the
 * swap flag is on. Before any data write, GetBitSize checks the bit size against the current byte
 * count.
 */
#include "vantor/AppParamArray.h"

#include "vantor/AppDataRecord.h"
#include "vantor/AppException.h"
#include "vantor/AppRecord.h"
#include "vantor/VantorResource.h"
#include "ParamSupport.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CAppParamArray, CAppParam)

IMPLEMENT_REGISTER_CLASS(CAppParamArray, "Param Array")

namespace {

constexpr UINT kIdsBitSizeError = IDS_APP_BIT_SIZE;
// Bytes shown before the display text is cut with "...".
constexpr INT_PTR kShownBytes = 10;

} // namespace

CAppParamArray::CAppParamArray()
{
    Default();
}

CAppParamArray::CAppParamArray(CString strName)
{
    Default();
    SetName(strName);
}

CAppParamArray::~CAppParamArray() = default;

void CAppParamArray::Default()
{
    m_strFormat = "%d";
    m_nMaxSize = 1024;
    m_nBitSize = 0;
    m_dwDumpOptions = 0;
}

void CAppParamArray::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateKindProfile(pResources, "CAppParamArray", "Array", "Param Array", TRUE);
}

void CAppParamArray::GetData(CByteArray& arrData)
{
    arrData.Copy(m_arrValue);
}

void CAppParamArray::SetData(CByteArray& arrData)
{
    m_arrValue.Copy(arrData);
}

void CAppParamArray::SetData(const void* pData, int nCount)
{
    m_arrValue.SetSize(nCount);
    // A null source leaves the array resized but not copied; nCount must not exceed the bytes at
    // pData.
    if (nCount > 0 && pData != nullptr)
        std::memcpy(m_arrValue.GetData(), pData, static_cast<size_t>(nCount));
}

BYTE* CAppParamArray::GetData()
{
    return m_arrValue.GetData();
}

ULONG CAppParamArray::GetSize() const
{
    return static_cast<ULONG>(m_arrValue.GetSize());
}

UINT CAppParamArray::GetMaxSize() const
{
    if (m_nBitSize != 0)
        return static_cast<UINT>((std::uint64_t(m_nBitSize) + 7) / 8);
    return m_nMaxSize;
}

void CAppParamArray::SetMaxSize(UINT nMaxSize)
{
    m_nMaxSize = nMaxSize;
    // The value follows GetMaxSize, not nMaxSize, so a bit size set earlier wins; SetBitSize alone
    // does not resize anything.
    m_arrValue.SetSize(static_cast<INT_PTR>(GetMaxSize()));
}

void CAppParamArray::SetBitSize(UINT nBits)
{
    m_nBitSize = nBits;
}

UINT CAppParamArray::GetBitSize()
{
    if (m_nBitSize == 0)
        return 0;
    // A bit size larger than the bytes can hold, e.g. 20 bits in a 2-byte value (16 bits), is
    // reported and treated as 0.
    if (std::uint64_t(m_nBitSize) > std::uint64_t(GetSize()) * 8) {
        ParamSupport::ReportError(kIdsBitSizeError, {GetKey()});
        return 0;
    }
    return m_nBitSize;
}

void CAppParamArray::DataSerialize(CAppDataRecord* pRecord)
{
    const UINT nBits = GetBitSize();
    // nBits is 0 when there is no bit size or when it did not fit the value.
    if (!IsDataSerializable(pRecord, nBits))
        return;
    pRecord->Do(m_arrValue, nBits, IsFlagsEnable(EN_FLAG_SWAP));
}

void CAppParamArray::Serialize(CAppRecord* pRecord)
{
    CAppParam::Serialize(pRecord);
    pRecord->Do("MaxSize", m_nMaxSize);
    pRecord->Do("Format", m_strFormat);
    pRecord->Do("Value", m_arrValue);
    pRecord->Do("DumpOptions", m_dwDumpOptions);
    pRecord->Do("BitSize", m_nBitSize);
}

BOOL CAppParamArray::_GetFmtValue(CString& strText, CAppResources* /*pResources*/)
{
    strText.Empty();
    const INT_PTR nSize = m_arrValue.GetSize();
    // At most ten bytes are shown, each as two hex digits and a space, so a 3-byte value gives "01
    // 02 0A "; a value of exactly ten bytes also gets "..." appended.
    const INT_PTR nShown = nSize < kShownBytes ? nSize : kShownBytes;
    for (INT_PTR i = 0; i < nShown; ++i)
        strText.AppendFormat("%02X ", static_cast<unsigned>(m_arrValue[i]));
    if (nSize >= kShownBytes)
        strText += "...";
    return TRUE;
}

void CAppParamArray::_Check()
{
    if (CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParamArray), this) == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CAppParam::_Check();
}
