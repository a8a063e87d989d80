/*
 * Gives a byte array parameter a record layout: DeclareStructure installs a table of field
 * descriptions, and the getters read fields out of the stored bytes at their offsets. Field yields
 * null for an undeclared layout or an index out of range, so each getter then returns an empty
 * value or zero. Every read is checked against the bytes actually held.
 */
#include "vantor/AppParamStruct.h"

#include "vantor/AppRecord.h"
#include "ParamSupport.h"
#include "TypeCodes.h"

#include <cstring>

IMPLEMENT_DYNCREATE(CAppParamStruct, CAppParamArray)

IMPLEMENT_REGISTER_CLASS(CAppParamStruct, "Param Fields")

namespace {

// Longest text a VT_LPSTR field gives.
constexpr UINT kMaxFieldText = 100;

} // namespace

CAppParamStruct::CAppParamStruct()
{
    m_nMaxSize = 0;
}

CAppParamStruct::~CAppParamStruct() = default;

void CAppParamStruct::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateEmptyProfile(pResources, "CAppParamStruct");
}

void CAppParamStruct::DeclareStructure(const ST_STRUCTDESC* pDesc, WORD wCount, WORD wSize)
{
    m_pDesc = pDesc;
    // A null table counts as zero fields, so Field refuses every index.
    m_wCount = pDesc != nullptr ? wCount : 0;
    m_wStructSize = wSize;
    SetMaxSize(wSize);
}

void CAppParamStruct::Serialize(CAppRecord* pRecord)
{
    CAppParamArray::Serialize(pRecord);
    // Stored data may hold fewer bytes than the declared layout reads.
    if (m_arrValue.GetSize() < m_wStructSize)
        m_arrValue.SetSize(m_wStructSize);
}

const CAppParamStruct::ST_STRUCTDESC* CAppParamStruct::Field(int nIndex) const
{
    if (m_pDesc == nullptr || nIndex < 0 || nIndex >= m_wCount)
        return nullptr;
    return &m_pDesc[nIndex];
}

UINT CAppParamStruct::FieldBytes(const ST_STRUCTDESC& desc)
{
    // The array flag is masked off, so an array's byte count is its element count times the
    // element width: a kVtUI4 field with size 3 spans 12 bytes. Types not listed, text included,
    // count one byte per unit of size.
    switch (desc.wType & ~TypeCodes::kVtArray) {
    case TypeCodes::kVtI2:
    case TypeCodes::kVtUI2:
        return desc.wSize * 2u;
    case TypeCodes::kVtI4:
    case TypeCodes::kVtUI4:
        return desc.wSize * 4u;
    default:
        return desc.wSize;
    }
}

CAppVariant CAppParamStruct::GetField(int nIndex) const
{
    const ST_STRUCTDESC* pField = Field(nIndex);
    if (pField == nullptr)
        return CAppVariant();
    const UINT nOffset = pField->wOffset;
    const UINT nValueSize = static_cast<UINT>(m_arrValue.GetSize());
    // Subtracting rather than adding keeps a large offset from wrapping around.
    auto fits = [&](UINT nBytes) { return nOffset <= nValueSize && nBytes <= nValueSize - nOffset; };
    // An out-of-range offset points p at the start, so no pointer past the data is formed; fits
    // rejects such a field before any read.
    const BYTE* p = m_arrValue.GetData() + (nOffset <= nValueSize ? nOffset : 0);
    auto read = [&](UINT nBytes) {
        UINT nValue = 0;
        for (UINT i = 0; i < nBytes; ++i)
            nValue |= UINT(p[i]) << (8 * i);
        return nValue;
    };

    // The switch uses the full type with the array flag included, so array fields fall to the
    // empty default and are read with the byte overload instead.
    switch (pField->wType) {
    case TypeCodes::kVtI2:
    case TypeCodes::kVtUI2:
        return fits(2) ? ParamSupport::MakeVariant(pField->wType, read(2)) : CAppVariant();
    case TypeCodes::kVtI4:
    case TypeCodes::kVtUI4:
        return fits(4) ? ParamSupport::MakeVariant(pField->wType, read(4)) : CAppVariant();
    case TypeCodes::kVtI1:
    case TypeCodes::kVtUI1:
        return fits(1) ? ParamSupport::MakeVariant(pField->wType, read(1)) : CAppVariant();
    case TypeCodes::kVtLpstr: {
        if (!fits(0))
            return CAppVariant();
        // Text stops at the first zero byte, at the end of the data or after kMaxFieldText bytes,
        // whichever comes first.
        const UINT nRoom = nValueSize - nOffset < kMaxFieldText ? nValueSize - nOffset : kMaxFieldText;
        UINT nLength = 0;
        while (nLength < nRoom && p[nLength] != 0)
            ++nLength;
        return CAppVariant(CString(reinterpret_cast<const char*>(p), static_cast<int>(nLength)));
    }
    default:
        return CAppVariant();
    }
}

void CAppParamStruct::GetField(int nIndex, CByteArray& arrField) const
{
    arrField.RemoveAll();
    const ST_STRUCTDESC* pField = Field(nIndex);
    if (pField == nullptr)
        return;
    const UINT nOffset = pField->wOffset;
    const UINT nBytes = FieldBytes(*pField);
    const UINT nValueSize = static_cast<UINT>(m_arrValue.GetSize());
    if (nOffset > nValueSize || nBytes > nValueSize - nOffset)
        return;
    arrField.SetSize(nBytes);
    if (nBytes != 0)
        std::memcpy(arrField.GetData(), m_arrValue.GetData() + nOffset, nBytes);
}

CString CAppParamStruct::GetFieldName(int nIndex) const
{
    const ST_STRUCTDESC* pField = Field(nIndex);
    if (pField == nullptr)
        return CString();
    // strnlen bounded by the name buffer keeps a name that fills it without a terminator from
    // being read past its end.
    return CString(pField->szName, static_cast<int>(strnlen(pField->szName, sizeof(pField->szName))));
}

WORD CAppParamStruct::GetFieldOffset(int nIndex) const
{
    const ST_STRUCTDESC* pField = Field(nIndex);
    return pField != nullptr ? pField->wOffset : 0;
}

WORD CAppParamStruct::GetFieldSize(int nIndex) const
{
    const ST_STRUCTDESC* pField = Field(nIndex);
    return pField != nullptr ? pField->wSize : 0;
}

WORD CAppParamStruct::GetFieldType(int nIndex) const
{
    const ST_STRUCTDESC* pField = Field(nIndex);
    return pField != nullptr ? pField->wType : 0;
}
