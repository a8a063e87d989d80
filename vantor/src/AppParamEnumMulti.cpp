/*
 * Implements a multi-select enumeration parameter. Four parallel arrays hold, per entry, the
 * default number, the current number, the value and the text. AddEntry appends to all four, and
 * the SetData overloads replace one element or a whole array only when the index or size fits,
 * reporting otherwise. _Check brings the arrays to one length and fills missing current numbers
 * from the defaults. Getters read through NumberAt and TextAt, which give 0 or an empty text past
 * an array's end, and the display text lists the entries whose current number is nonzero.
 */
#include "vantor/AppParamEnumMulti.h"

#include "vantor/AppException.h"
#include "vantor/AppRecord.h"
#include "EnumSupport.h"
#include "ParamSupport.h"

IMPLEMENT_DYNCREATE(CAppParamEnumMulti, CAppParam)

IMPLEMENT_REGISTER_CLASS(CAppParamEnumMulti, "Param EnumMulti")

using EnumSupport::Report;

namespace {
constexpr int kDisplayLength = 20;
}

CAppParamEnumMulti::CAppParamEnumMulti()
{
    Default();
}

CAppParamEnumMulti::CAppParamEnumMulti(CString strName)
{
    Default();
    SetName(strName);
}

CAppParamEnumMulti::~CAppParamEnumMulti() = default;

void CAppParamEnumMulti::Default()
{
}

void CAppParamEnumMulti::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateKindProfile(pResources, "CAppParamEnumMulti", "EnumMulti", "Param EnumMulti", TRUE);
}

void CAppParamEnumMulti::Serialize(CAppRecord* pRecord)
{
    CAppParam::Serialize(pRecord);
    pRecord->Do("Current", m_arrCurrent);
    pRecord->Do("Default", m_arrDefault);
    pRecord->Do("Value", m_arrValues);
    pRecord->Do("Comment", m_arrTexts);
}

// Past the end gives 0, so entries of an array shorter than the others read as 0.
DWORD CAppParamEnumMulti::NumberAt(const CDWordArray& arr, UINT nIndex)
{
    return nIndex < static_cast<UINT>(arr.GetSize()) ? arr[nIndex] : 0;
}

CString CAppParamEnumMulti::TextAt(UINT nIndex) const
{
    return nIndex < static_cast<UINT>(m_arrTexts.GetSize()) ? m_arrTexts[nIndex] : CString();
}

BOOL CAppParamEnumMulti::CheckIndex(UINT nIndex)
{
    if (nIndex < GetCount())
        return TRUE;
    // Reports instead of throwing; callers then skip the write or return 0.
    Report(IDS_APP_INVALID_INDEX, nIndex, GetKey(), GetName(nullptr));
    return FALSE;
}

void CAppParamEnumMulti::AddEntry(DWORD dwDefault, DWORD dwCurrent, DWORD dwValue, CString strText)
{
    if (strText.IsEmpty())
        strText = EnumSupport::ValueText(dwValue);
    m_arrDefault.Add(dwDefault);
    m_arrCurrent.Add(dwCurrent);
    m_arrValues.Add(dwValue);
    m_arrTexts.Add(strText);
}

void CAppParamEnumMulti::SetSize(UINT nCount)
{
    m_arrCurrent.SetSize(nCount);
    m_arrDefault.SetSize(nCount);
    m_arrValues.SetSize(nCount);
    m_arrTexts.SetSize(nCount);
}

void CAppParamEnumMulti::SetData(DWORD dwValue, UINT nIndex)
{
    if (nIndex >= GetCount()) {
        Report(IDS_APP_SETDATA_INDEX, nIndex, GetKey(), GetName(nullptr));
        return;
    }
    m_arrValues[nIndex] = dwValue;
}

void CAppParamEnumMulti::SetData(CString strText, UINT nIndex)
{
    // Checked against the text array's own length rather than GetCount.
    if (nIndex >= static_cast<UINT>(m_arrTexts.GetSize())) {
        Report(IDS_APP_SETDATA_INDEX, nIndex, GetKey(), GetName(nullptr));
        return;
    }
    m_arrTexts[nIndex] = strText;
}

void CAppParamEnumMulti::SetData(CDWordArray& arrValues)
{
    // Whole-array replacement needs exactly the current length; an array of another length is
    // reported and ignored, so this can neither add nor drop entries.
    if (arrValues.GetSize() != m_arrValues.GetSize()) {
        Report(IDS_APP_DATA_SIZE, GetKey(), GetName(nullptr));
        return;
    }
    m_arrValues.Copy(arrValues);
}

void CAppParamEnumMulti::SetData(CStringArray& arrTexts)
{
    if (arrTexts.GetSize() != m_arrTexts.GetSize()) {
        Report(IDS_APP_DATA_SIZE, GetKey(), GetName(nullptr));
        return;
    }
    m_arrTexts.Copy(arrTexts);
}

void CAppParamEnumMulti::SetNumber(UINT nIndex, DWORD dwNumber)
{
    // An entry without a current number (a record not yet checked) is
    // refused like a bad index rather than written past the array.
    if (nIndex < GetCount() && nIndex >= static_cast<UINT>(m_arrCurrent.GetSize())) {
        Report(IDS_APP_INVALID_INDEX, nIndex, GetKey(), GetName(nullptr));
        return;
    }
    if (CheckIndex(nIndex))
        m_arrCurrent[nIndex] = dwNumber;
}

void CAppParamEnumMulti::SetDefaultValue(UINT nIndex, DWORD dwNumber)
{
    if (nIndex < GetCount() && nIndex >= static_cast<UINT>(m_arrDefault.GetSize())) {
        Report(IDS_APP_INVALID_INDEX, nIndex, GetKey(), GetName(nullptr));
        return;
    }
    if (CheckIndex(nIndex))
        m_arrDefault[nIndex] = dwNumber;
}

void CAppParamEnumMulti::GetEntry(UINT nIndex, DWORD& dwDefault, DWORD& dwCurrent, DWORD& dwValue, CString& strText)
{
    if (!CheckIndex(nIndex))
        return;
    dwDefault = NumberAt(m_arrDefault, nIndex);
    dwCurrent = NumberAt(m_arrCurrent, nIndex);
    dwValue = NumberAt(m_arrValues, nIndex);
    strText = TextAt(nIndex);
}

DWORD CAppParamEnumMulti::GetNumber(UINT nIndex)
{
    return CheckIndex(nIndex) ? NumberAt(m_arrCurrent, nIndex) : 0;
}

DWORD CAppParamEnumMulti::GetDefaultValue(UINT nIndex)
{
    return CheckIndex(nIndex) ? NumberAt(m_arrDefault, nIndex) : 0;
}

UINT CAppParamEnumMulti::GetIndex(DWORD dwValue) const
{
    const UINT nCount = GetCount();
    for (UINT i = 0; i < nCount; ++i) {
        // If values repeat, the first entry holding the value wins; NO_INDEX means no entry holds
        // it.
        if (m_arrValues[i] == dwValue)
            return i;
    }
    return NO_INDEX;
}

CAppVariant CAppParamEnumMulti::GetVariant(UINT nIndex)
{
    CAppVariant v;
    // A bad index yields a LONG zero while a good one yields a DWORD, so the variant's type
    // differs between the two cases.
    if (!CheckIndex(nIndex)) {
        v = static_cast<LONG>(0);
        return v;
    }
    v = static_cast<DWORD>(NumberAt(m_arrCurrent, nIndex));
    return v;
}

void CAppParamEnumMulti::SetVariant(CAppVariant vValue, UINT nIndex)
{
    if (!CheckIndex(nIndex))
        return;
    // SetNumber checks the index again and also refuses an entry beyond the current-number array.
    SetNumber(nIndex, static_cast<DWORD>(vValue));
}

BOOL CAppParamEnumMulti::_GetFmtValue(CString& strText, CAppResources* /*pResources*/)
{
    strText.Empty();
    bool bFirst = true;
    const UINT nCount = GetCount();
    for (UINT i = 0; i < nCount; ++i) {
        // Entries whose current number is 0 are not selected and are left out of the text.
        if (NumberAt(m_arrCurrent, i) == 0)
            continue;
        if (!bFirst)
            strText += ", ";
        bFirst = false;
        strText += TextAt(i);
        // The cut comes after the entry that pushed the text past 20 characters: "Alpha, Beta"
        // (11) stays whole, a longer list becomes its first 20 characters plus "...", and later
        // entries are dropped.
        if (strText.GetLength() > kDisplayLength) {
            strText = strText.Left(kDisplayLength) + "...";
            break;
        }
    }
    return TRUE;
}

void CAppParamEnumMulti::_Check()
{
    if (CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParamEnumMulti), this) == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CAppParam::_Check();

    // Taken before resizing, because an empty current array is filled from the defaults at the
    // end.
    const bool bNoCurrent = m_arrCurrent.IsEmpty();
    const INT_PTR lengths[] = {m_arrCurrent.GetSize(), m_arrDefault.GetSize(), m_arrValues.GetSize(),
        m_arrTexts.GetSize()};
    // n is the first nonzero length in the order current, default, value, text, and 0 when all
    // four are empty.
    INT_PTR n = 0;
    for (INT_PTR nLength : lengths) {
        if (nLength != 0) {
            n = nLength;
            break;
        }
    }
    // Every nonzero length must equal n: lengths 0, 3, 3, 0 give n = 3 and pass, while 3 and 2
    // together throw.
    for (INT_PTR nLength : lengths) {
        if (nLength != 0 && nLength != n)
            throw CAppException(__FILE__, __LINE__, "Array Size Error");
    }
    // Empty arrays grow to n, so the 0, 3, 3, 0 case gets three empty texts and then current
    // numbers copied from the defaults.
    m_arrCurrent.SetSize(n);
    m_arrDefault.SetSize(n);
    m_arrValues.SetSize(n);
    m_arrTexts.SetSize(n);
    if (bNoCurrent)
        m_arrCurrent.Copy(m_arrDefault);
}
