/*
 * Implements a single-choice enumeration parameter. Parallel lists of values and texts define the
 * entries, and m_nCurrent and m_nDefault are indices into them, NO_INDEX when unset. Values are
 * set and read through FindIndex, so a value missing from the list is reported and falls back to
 * entry 0. AddEntryView and Reserve write straight into the lists' underlying vectors for bulk
 * loading. _Check fills in missing texts and pulls both indices back into range.
 */
#include "vantor/AppParamEnumSingle.h"

#include "vantor/AppDataRecord.h"
#include "vantor/AppException.h"
#include "vantor/AppRecord.h"
#include "EnumSupport.h"
#include "ParamSupport.h"

#include <algorithm>
#include <string>
#include <string_view>

IMPLEMENT_DYNCREATE(CAppParamEnumSingle, CAppParam)

IMPLEMENT_REGISTER_CLASS(CAppParamEnumSingle, "Param EnumSingle")

using EnumSupport::Report;

CAppParamEnumSingle::CAppParamEnumSingle()
{
    Default();
}

CAppParamEnumSingle::CAppParamEnumSingle(CString strName)
{
    Default();
    SetName(strName);
}

CAppParamEnumSingle::~CAppParamEnumSingle() = default;

void CAppParamEnumSingle::Default()
{
    m_nCurrent = NO_INDEX;
    m_nDefault = NO_INDEX;
    m_nBitSize = 0;
}

void CAppParamEnumSingle::_ResourcesInit(CAppResources* pResources)
{
    ParamSupport::CreateKindProfile(pResources, "CAppParamEnumSingle", "EnumSingle", "Param EnumSingle", TRUE);
}

void CAppParamEnumSingle::Serialize(CAppRecord* pRecord)
{
    CAppParam::Serialize(pRecord);
    pRecord->Do("Current", m_nCurrent);
    pRecord->Do("Default", m_nDefault);
    pRecord->Do("Value", m_arrValues);
    pRecord->Do("Comment", m_arrTexts);
    pRecord->Do("BitSize", m_nBitSize);
    pRecord->Do("Unit", m_strUnit);
}

void CAppParamEnumSingle::DataSerialize(CAppDataRecord* pRecord)
{
    DataSerializeVariant(pRecord);
}

void CAppParamEnumSingle::SetBitSize(UINT nBits)
{
    m_nBitSize = nBits;
}

UINT CAppParamEnumSingle::GetBitSize()
{
    return m_nBitSize;
}

void CAppParamEnumSingle::LoadDefault(int nSave)
{
    // A nonzero nSave stores the current index as the default; zero restores the current index
    // from the default.
    if (nSave != 0)
        m_nDefault = m_nCurrent;
    else
        m_nCurrent = m_nDefault;
}

CString CAppParamEnumSingle::TextAt(UINT nIndex) const
{
    if (nIndex < static_cast<UINT>(m_arrTexts.GetSize()))
        return m_arrTexts[nIndex];
    // Reached for indices below GetCount when the text list is shorter; the text is then built
    // from the value.
    return EnumSupport::ValueText(m_arrValues[nIndex]);
}

void CAppParamEnumSingle::AddEntry(DWORD dwValue, CString strText)
{
    if (strText.IsEmpty())
        strText = EnumSupport::ValueText(dwValue);
    m_arrValues.Add(dwValue);
    // Moved in rather than copied through the text list's pointer argument, which
    // ends a text at its first NUL: so does this.
    std::string& text = strText.str();
    // Everything from the first NUL onwards is dropped, so "ab\0c" is stored as "ab".
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    m_arrTexts.AddMoved(std::move(strText));
}

void CAppParamEnumSingle::AddEntryView(DWORD dwValue, std::string_view text)
{
    // An empty view goes through AddEntry, so it gets the text built from the value.
    if (text.empty()) {
        AddEntry(dwValue, CString());
        return;
    }
    // Straight into the list, which the caller has mostly reserved: through the array's
    // Add each value was a call of its own.
    m_arrValues.vec().push_back(dwValue);
    // Ends at a NUL, as AddEntry's texts do.
    const auto itEnd = std::find(text.begin(), text.end(), '\0');
    // The substring up to the NUL position keeps the text before it, or the whole view when it
    // holds no NUL.
    m_arrTexts.vec().emplace_back(text.substr(0, static_cast<size_t>(itEnd - text.begin())));
}

void CAppParamEnumSingle::SetSize(UINT nCount)
{
    m_arrValues.SetSize(nCount);
    m_arrTexts.SetSize(nCount);
}

void CAppParamEnumSingle::Reserve(UINT nCount)
{
    // Reserves capacity only: GetCount and the list sizes do not change.
    m_arrValues.vec().reserve(nCount);
    m_arrTexts.vec().reserve(nCount);
}

void CAppParamEnumSingle::SetEntryText(UINT nIndex, CString strText)
{
    // Both bounds are checked, so a text list shorter than the value list is reported rather than
    // written past its end.
    if (nIndex >= GetCount() || nIndex >= static_cast<UINT>(m_arrTexts.GetSize())) {
        Report(IDS_APP_ENUM_TEXT_INDEX, strText, nIndex, GetKey(), GetName(nullptr));
        return;
    }
    m_arrTexts[nIndex] = strText;
}

void CAppParamEnumSingle::SetData(DWORD dwValue, UINT nIndex)
{
    if (nIndex >= GetCount()) {
        Report(IDS_APP_SETDATA_INDEX, nIndex, GetKey(), GetName(nullptr));
        return;
    }
    m_arrValues[nIndex] = dwValue;
}

void CAppParamEnumSingle::SetData(CString strText, UINT nIndex)
{
    if (nIndex >= static_cast<UINT>(m_arrTexts.GetSize())) {
        Report(IDS_APP_SETDATA_INDEX, nIndex, GetKey(), GetName(nullptr));
        return;
    }
    m_arrTexts[nIndex] = strText;
}

void CAppParamEnumSingle::SetData(CDWordArray& arrValues)
{
    if (arrValues.GetSize() != m_arrValues.GetSize()) {
        Report(IDS_APP_DATA_SIZE, GetKey(), GetName(nullptr));
        return;
    }
    m_arrValues.Copy(arrValues);
}

void CAppParamEnumSingle::SetData(CStringArray& arrTexts)
{
    if (arrTexts.GetSize() != m_arrTexts.GetSize()) {
        Report(IDS_APP_DATA_SIZE, GetKey(), GetName(nullptr));
        return;
    }
    m_arrTexts.Copy(arrTexts);
}

void CAppParamEnumSingle::GetEntry(UINT nIndex, DWORD& dwValue, CString& strText)
{
    if (nIndex >= GetCount()) {
        Report(IDS_APP_ENUM_NO_ENTRY, nIndex, GetKey(), GetName(nullptr));
        return;
    }
    dwValue = m_arrValues[nIndex];
    strText = TextAt(nIndex);
}

UINT CAppParamEnumSingle::FindIndex(DWORD dwValue) const
{
    const UINT nCount = GetCount();
    for (UINT i = 0; i < nCount; ++i) {
        if (m_arrValues[i] == dwValue)
            return i;
    }
    return NO_INDEX;
}

DWORD CAppParamEnumSingle::GetDefaultValue() const
{
    // An unset or out-of-range default reads as 0.
    return m_nDefault < GetCount() ? m_arrValues[m_nDefault] : 0;
}

void CAppParamEnumSingle::SetDefaultValue(DWORD dwValue)
{
    // If values repeat, the first matching entry becomes the default.
    UINT nIndex = FindIndex(dwValue);
    if (nIndex == NO_INDEX) {
        Report(IDS_APP_ENUM_DEFAULT_NOT_IN, dwValue, GetKey(), GetName(nullptr));
        // Falls back to entry 0 after the report, or stays NO_INDEX when the list is empty.
        if (GetCount() > 0)
            nIndex = 0;
    }
    m_nDefault = nIndex;
}

CAppVariant CAppParamEnumSingle::GetVariant()
{
    CAppVariant v;
    // With no valid selection, the variant is returned as constructed.
    if (m_nCurrent < GetCount())
        v = static_cast<DWORD>(m_arrValues[m_nCurrent]);
    return v;
}

void CAppParamEnumSingle::SetVariant(CAppVariant vValue)
{
    SetCurrentValue(static_cast<DWORD>(vValue));
}

void CAppParamEnumSingle::SetCurrentValue(DWORD dwValue)
{
    UINT nIndex = FindIndex(dwValue);
    if (nIndex == NO_INDEX) {
        Report(IDS_APP_ENUM_VALUE_NOT_IN, dwValue, GetKey(), GetName(nullptr));
        if (GetCount() > 0)
            nIndex = 0;
    }
    m_nCurrent = nIndex;
}

BOOL CAppParamEnumSingle::_GetFmtValue(CString& strText, CAppResources* /*pResources*/)
{
    strText = m_nCurrent < GetCount() ? TextAt(m_nCurrent) : CString("???");
    return TRUE;
}

CString CAppParamEnumSingle::_GetUnit(CAppResources* /*pResources*/)
{
    return m_strUnit;
}

void CAppParamEnumSingle::_Check()
{
    if (CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParamEnumSingle), this) == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CAppParam::_Check();

    const UINT n = GetCount();
    const UINT m = static_cast<UINT>(m_arrTexts.GetSize());
    // Texts must be either absent or one per value; a partial text list throws.
    if (m != 0 && m != n)
        throw CAppException(__FILE__, __LINE__, "Array Size Error");
    if (m == 0) {
        // Missing texts are generated from the values, so afterwards TextAt finds every text in
        // the list.
        for (UINT i = 0; i < n; ++i)
            m_arrTexts.Add(EnumSupport::ValueText(m_arrValues[i]));
    }

    UINT c = m_nCurrent;
    UINT d = m_nDefault;
    // Out-of-range indices fall back to each other, then to 0: with 3 entries, current 5 and
    // default 1 give c = d = 1, and both out of range give 0 and 0.
    if (c >= n)
        c = d < n ? d : 0;
    if (d >= n)
        d = c;

    DWORD dwValue = 0;
    CString strText;
    // Setting by value rather than by index runs FindIndex again, so with duplicate values the
    // index moves to the first entry holding that value. With an empty list, GetEntry and
    // SetCurrentValue both report and the index stays NO_INDEX.
    GetEntry(c, dwValue, strText);
    CAppVariant v;
    v = dwValue;
    SetVariant(v);
    // Reset so that a failed GetEntry leaves 0 rather than the current value.
    dwValue = 0;
    GetEntry(d, dwValue, strText);
    SetDefaultValue(dwValue);
}
