// CAppParamValue: a parameter holding one variant of any type (most often a
// text), with a text limit for editors and a bit size for the binary image.
// Profiles also use it for single properties ("SYS_ICON_VALUE").
#pragma once

#include "vantor/AppParam.h"

class TARVIC_EXPORT CAppParamValue : public CAppParam
{
    DECLARE_DYNCREATE(CAppParamValue)

public:
    CAppParamValue();
    explicit CAppParamValue(CString strName);
    ~CAppParamValue() override;

    void DataSerialize(CAppDataRecord* pRecord) override;
    void SetBitSize(UINT nBits) override;
    UINT GetBitSize() override;
    void Serialize(CAppRecord* pRecord) override;

    // The editors' text limit; 255 when none is set.
    UINT GetTextLimit() const { return m_nTextLimit != 0 ? m_nTextLimit : 255; }
    void SetTextLimit(UINT nLimit) { m_nTextLimit = nLimit; }

    DECLARE_REGISTER_CLASS()

protected:
    void _Check() override;
    using CAppParam::GetVariant;
    using CAppParam::SetVariant;
    CAppVariant GetVariant() override;
    // Stores a copy unchanged: no conversion, no check.
    void SetVariant(CAppVariant vValue) override;

private:
    void Default();

    // First: it fills the base's tail padding, so the object is a word smaller.
    ULONG m_nTextLimit = 0;
    CAppVariant m_vValue;
    UINT m_nBitSize = 0;
};
