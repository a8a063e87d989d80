// CAppParamEnumMulti: several entries chosen out of a fixed list. Each entry
// is a value with a text and carries a current and a default number; an
// entry counts as chosen when its current number is not 0.
#pragma once

#include "vantor/AppParam.h"

class TARVIC_EXPORT CAppParamEnumMulti : public CAppParam
{
    DECLARE_DYNCREATE(CAppParamEnumMulti)

public:
    // What GetIndex gives for a value that no entry carries.
    static constexpr UINT NO_INDEX = 0xFFFF;

    CAppParamEnumMulti();
    explicit CAppParamEnumMulti(CString strName);
    ~CAppParamEnumMulti() override;

    void Serialize(CAppRecord* pRecord) override;

    // An empty text becomes the value in signed decimal.
    void AddEntry(DWORD dwDefault, DWORD dwCurrent, DWORD dwValue, CString strText);
    void SetSize(UINT nCount);
    void SetData(DWORD dwValue, UINT nIndex);
    void SetData(CString strText, UINT nIndex);
    void SetData(CDWordArray& arrValues);
    void SetData(CStringArray& arrTexts);
    using CAppParam::SetData;
    void SetNumber(UINT nIndex, DWORD dwNumber);
    void SetDefaultValue(UINT nIndex, DWORD dwNumber);

    UINT GetCount() const { return static_cast<UINT>(m_arrValues.GetSize()); }
    int GetDefaultSizeValue() const { return static_cast<int>(m_arrDefault.GetSize()); }
    void GetEntry(UINT nIndex, DWORD& dwDefault, DWORD& dwCurrent, DWORD& dwValue, CString& strText);
    DWORD GetNumber(UINT nIndex);
    DWORD GetDefaultValue(UINT nIndex);
    // The first entry with the value; NO_INDEX (65535) when none.
    UINT GetIndex(DWORD dwValue) const;
    void GetData(CDWordArray& arrValues) const { arrValues.Copy(m_arrValues); }
    void GetData(CStringArray& arrTexts) const { arrTexts.Copy(m_arrTexts); }
    using CAppParam::GetData;

    DECLARE_REGISTER_CLASS()

protected:
    BOOL _GetFmtValue(CString& strText, CAppResources* pResources) override;
    void _Check() override;
    using CAppParam::GetVariant;
    using CAppParam::SetVariant;
    // The entry's current number (VT_UI4); a bad index: reported, VT_I4 0.
    CAppVariant GetVariant(UINT nIndex) override;
    void SetVariant(CAppVariant vValue, UINT nIndex) override;

private:
    void Default();
    // TRUE when the index is an entry's; otherwise reported (13684).
    BOOL CheckIndex(UINT nIndex);
    // Reads that never pass the end of their own array (a loaded record may
    // bring arrays of other lengths until its check).
    static DWORD NumberAt(const CDWordArray& arr, UINT nIndex);
    CString TextAt(UINT nIndex) const;

    CDWordArray m_arrCurrent;
    CDWordArray m_arrDefault;
    CDWordArray m_arrValues;
    CStringArray m_arrTexts;
};
