// CUserParamString ("Param ParamString"): an EDS string parameter, its value
// the current text, with its length limits and its EDS default text.
#pragma once

#include "vantor/AppParamValue.h"

class CUserParamString : public CAppParamValue
{
    DECLARE_DYNCREATE(CUserParamString)

public:
    // The longest text a default is ever padded to, whatever the EDS asks.
    static constexpr DWORD MAX_PADDING = 65535;

    CUserParamString();
    explicit CUserParamString(CString strName);
    ~CUserParamString() override;

    void Serialize(CAppRecord* pRecord) override;

    // Fills the parameter from a [Params] entry; the default (field 14) is
    // padded and cut in the list itself. FALSE with 11177 in strError.
    BOOL ReadEdsFields(CStringArray& astrFields, CString& strError);

    DWORD GetMaxSize() const { return m_dwMaxSizeString; }
    DWORD GetMinSize() const { return m_dwMinSizeString; }
    void SetSizeBounds(DWORD dwMin, DWORD dwMax) { m_dwMinSizeString = dwMin; m_dwMaxSizeString = dwMax; }
    CString GetDefaultText() const { return m_strDefaultValue; }
    CString GetCIPPath() const { return m_strCIPPath; }
    BYTE GetPathSize() const { return m_byCIPPathSize; }
    WORD GetDescriptor() const { return m_wDescriptor; }

    DECLARE_REGISTER_CLASS()

private:
    void Init();

    CString m_strCIPPath;
    BYTE m_byCIPPathSize;
    WORD m_wDescriptor;
    unsigned int m_dwMaxSizeString;
    unsigned int m_dwMinSizeString;
    CString m_strDefaultValue;
};
