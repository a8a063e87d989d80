// CAppParamArray: a parameter whose value is a sequence of bytes, with a
// maximum size, an optional bit size in the fixed image and the dump editor's
// saved display options. Base of the address, structure and mailbox kinds.
#pragma once

#include "vantor/AppParam.h"

class TARVIC_EXPORT CAppParamArray : public CAppParam
{
    DECLARE_DYNCREATE(CAppParamArray)

public:
    CAppParamArray();
    explicit CAppParamArray(CString strName);
    ~CAppParamArray() override;

    void DataSerialize(CAppDataRecord* pRecord) override;
    void SetBitSize(UINT nBits) override;
    UINT GetBitSize() override;
    void Serialize(CAppRecord* pRecord) override;
    void GetData(CByteArray& arrData) override;
    void SetData(CByteArray& arrData) override;

    void SetData(const void* pData, int nCount);
    BYTE* GetData();
    ULONG GetSize() const;
    // The size that SetMaxSize gives the value: the bit size's bytes when a
    // bit size is set, else the maximum size.
    UINT GetMaxSize() const;
    void SetMaxSize(UINT nMaxSize);
    void GetFormat(CString& strFormat) const { strFormat = m_strFormat; }
    void SetDumpOptions(ULONG dwOptions) { m_dwDumpOptions = dwOptions; }
    ULONG GetDumpOptions() const { return m_dwDumpOptions; }

    DECLARE_REGISTER_CLASS()

protected:
    BOOL _GetFmtValue(CString& strText, CAppResources* pResources) override;
    void _Check() override;

    CByteArray m_arrValue;
    CString m_strFormat;
    UINT m_nMaxSize = 0;
    UINT m_nBitSize = 0;
    ULONG m_dwDumpOptions = 0;

private:
    void Default();
};
