/*
 * Implements an address parameter made of a fixed number of parts, such as a dotted four-part
 * value, on top of the byte-array parameter. Each part is one byte of the inherited value array,
 * and a second array holds the defaults. Default and SetPartNumber size the arrays, and
 * LoadDefault copies between the value and the defaults. Serialize reads the part count first and
 * only then resizes the value through SetMaxSize. The display text joins the formatted parts with
 * the separator, unless a read-only text replaces it.
 */
#include "vantor/AppParamAddress.h"

#include "vantor/AppException.h"
#include "vantor/AppRecord.h"
#include "ParamSupport.h"

#include "platform/Format.h"

IMPLEMENT_DYNCREATE(CAppParamAddress, CAppParamArray)

IMPLEMENT_REGISTER_CLASS(CAppParamAddress, "Param Address")

CAppParamAddress::CAppParamAddress()
{
    Default();
}

CAppParamAddress::CAppParamAddress(CString strName)
{
    Default();
    SetName(strName);
}

CAppParamAddress::~CAppParamAddress() = default;

void CAppParamAddress::Default()
{
    m_strSeparator = ".";
    m_nMaxPartValue = 255;
    m_nPartNumber = 4;
    m_strReadOnlyValue.Empty();
    m_strFormat = "%3d";
    // SetMaxSize also resizes the value array, so a new object starts with a four-byte value, one
    // byte per part.
    SetMaxSize(4);
}

void CAppParamAddress::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateKindProfile(pResources, "CAppParamAddress", "Address", "Param Address", TRUE);
}

void CAppParamAddress::SetPartNumber(int nPartNumber)
{
    if (nPartNumber < 0)
        throw CAppException(__FILE__, __LINE__, "Invalid Data");
    m_nPartNumber = nPartNumber;
    // Negative counts are refused above; the value and the defaults are both resized so each part
    // keeps a default slot.
    m_arrValue.SetSize(nPartNumber);
    m_arrDefault.SetSize(nPartNumber);
}

void CAppParamAddress::LoadDefault(int nSave)
{
    if (nSave)
        m_arrDefault.Copy(m_arrValue);
    else
        m_arrValue.Copy(m_arrDefault);
}

BOOL CAppParamAddress::IsNull() const
{
    // An empty value also counts as null.
    for (BYTE by : m_arrValue)
        if (by != 0)
            return FALSE;
    return TRUE;
}

BOOL CAppParamAddress::IsSameAddress(CByteArray& arrAddress) const
{
    // Only the first GetSize bytes are compared, so a longer address with the same prefix matches
    // and a shorter one never does.
    if (arrAddress.GetSize() < m_arrValue.GetSize())
        return FALSE;
    for (INT_PTR i = 0; i < m_arrValue.GetSize(); ++i)
        if (m_arrValue[i] != arrAddress[i])
            return FALSE;
    return TRUE;
}

void CAppParamAddress::Serialize(CAppRecord* pRecord)
{
    CAppParamArray::Serialize(pRecord);
    // A part number read from storage sizes the value: take it only when sane.
    int nPartNumber = m_nPartNumber;
    pRecord->Do("PartNumber", nPartNumber);
    if (nPartNumber < 0 || nPartNumber > kMaxStoredParts)
        throw CAppException(__FILE__, __LINE__, "Invalid Data");
    m_nPartNumber = nPartNumber;
    pRecord->Do("Default", m_arrDefault);
    pRecord->Do("MaxPartValue", m_nMaxPartValue);
    pRecord->Do("Separator", m_strSeparator);
    pRecord->Do("ReadOnlyValue", m_strReadOnlyValue);
    // Resizes m_arrValue to the stored part count, unless a bit size read by the base class takes
    // precedence in GetMaxSize.
    SetMaxSize(static_cast<UINT>(m_nPartNumber));
}

BOOL CAppParamAddress::_GetFmtValue(CString& strText, CAppResources* /*pResources*/)
{
    if (IsFlagsEnable(EN_FLAG_READ_ONLY) && !m_strReadOnlyValue.IsEmpty()) {
        strText = m_strReadOnlyValue;
        return TRUE;
    }
    // With no parts, strText is returned exactly as the caller passed it in.
    if (m_nPartNumber == 0)
        return TRUE;
    // The format is stored data: it goes through the checked formatter.
    strText.Empty();
    for (int i = 0; i < m_nPartNumber; ++i) {
        if (i != 0)
            strText += m_strSeparator;
        // Parts beyond the value array show as 0: with four parts and a 2-byte value, the last two
        // parts read 0.
        const unsigned nPart = i < m_arrValue.GetSize() ? m_arrValue[i] : 0u;
        strText += CheckedFormat(m_strFormat, nPart);
    }
    return TRUE;
}

void CAppParamAddress::_Check()
{
    if (CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParamAddress), this) == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CAppParamArray::_Check();
}
