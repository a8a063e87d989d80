// CAppParamAddress: an address made of a fixed number of byte parts (four,
// as an IP address, by default), shown with a separator between the parts.
#pragma once

#include "vantor/AppParamArray.h"

class TARVIC_EXPORT CAppParamAddress : public CAppParamArray
{
    DECLARE_DYNCREATE(CAppParamAddress)

public:
    // Largest part number accepted from stored data.
    static constexpr int kMaxStoredParts = 16;

    CAppParamAddress();
    explicit CAppParamAddress(CString strName);
    ~CAppParamAddress() override;

    void Serialize(CAppRecord* pRecord) override;
    void LoadDefault(int nSave) override;

    int GetPartNumber() const { return m_nPartNumber; }
    void SetPartNumber(int nPartNumber);
    int GetMax() const { return m_nMaxPartValue; }
    void SetMax(int nMax) { m_nMaxPartValue = nMax; }
    void GetSeparator(CString& strSeparator) const { strSeparator = m_strSeparator; }
    void SetSeparator(CString strSeparator) { m_strSeparator = strSeparator; }
    void SetReadOnlyValue(CString strValue) { m_strReadOnlyValue = strValue; }
    void GetDefaultValue(CByteArray& arrDefault) const { arrDefault.Copy(m_arrDefault); }
    void SetDefaultValue(CByteArray& arrDefault) { m_arrDefault.Copy(arrDefault); }
    BOOL IsNull() const;
    // TRUE when every byte of the value equals the one at the same place of
    // the given array; an array shorter than the value never matches.
    BOOL IsSameAddress(CByteArray& arrAddress) const;

    DECLARE_REGISTER_CLASS()

protected:
    BOOL _GetFmtValue(CString& strText, CAppResources* pResources) override;
    void _Check() override;

private:
    void Default();

    CByteArray m_arrDefault;
    CString m_strSeparator;
    int m_nMaxPartValue = 0;
    int m_nPartNumber = 0;
    CString m_strReadOnlyValue;
};
