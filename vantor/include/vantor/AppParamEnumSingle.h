// CAppParamEnumSingle: one entry chosen from an ordered list of (value, text)
// entries, with current and default positions, a unit and a bit size for the
// binary image. A value that no entry carries is reported and the first
// entry is taken instead.
#pragma once

#include "vantor/AppParam.h"

#include <string_view>

class TARVIC_EXPORT CAppParamEnumSingle : public CAppParam
{
    DECLARE_DYNCREATE(CAppParamEnumSingle)

public:
    static constexpr UINT NO_INDEX = 0xFFFFFFFF;

    CAppParamEnumSingle();
    explicit CAppParamEnumSingle(CString strName);
    ~CAppParamEnumSingle() override;

    void DataSerialize(CAppDataRecord* pRecord) override;
    void SetBitSize(UINT nBits) override;
    UINT GetBitSize() override;
    void Serialize(CAppRecord* pRecord) override;
    // Non-zero copies the current position into the default, zero back.
    void LoadDefault(int nSave) override;

    // An empty text becomes the value in signed decimal.
    void AddEntry(DWORD dwValue, CString strText);
    // As AddEntry, for a text the caller keeps: made once, in its place in the list.
    void AddEntryView(DWORD dwValue, std::string_view text);
    void SetSize(UINT nCount);
    // Room for nCount entries, for one who adds them knowing how many will come.
    void Reserve(UINT nCount);
    void SetEntryText(UINT nIndex, CString strText);
    void SetData(DWORD dwValue, UINT nIndex);
    void SetData(CString strText, UINT nIndex);
    void SetData(CDWordArray& arrValues);
    void SetData(CStringArray& arrTexts);
    using CAppParam::SetData;
    void SetUnit(CString strUnit) { m_strUnit = strUnit; }

    UINT GetCount() const { return static_cast<UINT>(m_arrValues.GetSize()); }
    void GetEntry(UINT nIndex, DWORD& dwValue, CString& strText);
    void GetData(CDWordArray& arrValues) const { arrValues.Copy(m_arrValues); }
    void GetData(CStringArray& arrTexts) const { arrTexts.Copy(m_arrTexts); }
    using CAppParam::GetData;
    // The first entry with the value; NO_INDEX when none.
    UINT FindIndex(DWORD dwValue) const;
    UINT GetCurrentIndex() const { return m_nCurrent; }
    UINT GetDefaultIndex() const { return m_nDefault; }
    // Makes the first entry with the value the current one; a value no entry
    // carries is reported and the first entry taken (as SetValue would).
    void SetCurrentValue(DWORD dwValue);
    // The default entry's value; 0 when there is no default entry.
    DWORD GetDefaultValue() const;
    void SetDefaultValue(DWORD dwValue);

    DECLARE_REGISTER_CLASS()

protected:
    BOOL _GetFmtValue(CString& strText, CAppResources* pResources) override;
    CString _GetUnit(CAppResources* pResources) override;
    void _Check() override;
    using CAppParam::GetVariant;
    using CAppParam::SetVariant;
    CAppVariant GetVariant() override;
    void SetVariant(CAppVariant vValue) override;

private:
    void Default();
    // The entry's text; a record loaded with fewer texts than values shows
    // the value instead of reading past them.
    CString TextAt(UINT nIndex) const;

    // The words together ahead of the rest: no padding between members.
    UINT m_nCurrent = NO_INDEX;
    UINT m_nDefault = NO_INDEX;
    UINT m_nBitSize = 0;
    CDWordArray m_arrValues;
    CStringArray m_arrTexts;
    CString m_strUnit;
};
