// CUserParamNumericEIP ("Param NumEIP"): a numeric [Params] entry of a device's
// EDS, with where it lives in the device (CIP path, path size), how it is
// described (descriptor, data size, EDS data type) and the EDS scaling through
// which the user sees it. Numbers are read and shown with a '.' whatever the
// user's locale is.
#pragma once

#include "vantor/AppParamNumeric.h"

class CUserParamNumericEIP : public CAppParamNumeric
{
    DECLARE_DYNCREATE(CUserParamNumericEIP)

public:
    CUserParamNumericEIP();
    explicit CUserParamNumericEIP(CString strName);
    ~CUserParamNumericEIP() override;

    void Serialize(CAppRecord* pRecord) override;
    // Decimal only while scaling is set.
    UINT GetAllowedBases(CAppResources* pResources) override;

    // Fills the EDS members from a [Params] entry; the value type is already
    // set. FALSE with the number parser's id on the first field that does not parse.
    // The CIP path field may move into the object (left empty in astrFields).
    BOOL ReadEdsFields(CStringArray& astrFields, DWORD dwEdsType, UINT* pError);

    BOOL IsScaling() const;
    // The display text of a raw value; *pDone tells whether scaling (or the
    // REAL format) made it.
    CString FormatScaledValue(CAppVariant vValue, BOOL* pDone);
    CString FormatFloatValue(CAppVariant vValue, BOOL* pDone);
    // The raw value of a displayed text, in the parameter's type. FALSE when
    // the raw value does not fit the type (nothing is written then).
    BOOL ParseScaledValue(const CString& strText, CAppVariant& vRaw);
    static BOOL IsScaledText(const CString& strText);

    CString GetCIPPath() const { return m_strCIPPath; }
    // Gives the CIP path up (left empty), to an enumeration that takes this one's place.
    CString TakeCIPPath() { return std::move(m_strCIPPath); }
    WORD GetDescriptor() const { return m_wDescriptor; }
    WORD GetDataSize() const { return m_wDataSize; }
    DWORD GetEdsType() const { return m_nEdsType; }
    BYTE GetPathSize() const { return m_byPathSize; }
    BYTE GetDecimalPrecision() const { return m_byDecimalPrecision; }
    WORD GetFloatDigits() const { return m_wFloatDigits; }
    void SetScaling(WORD wMultiplier, WORD wDivider, WORD wBase, short nOffset, BYTE byPrecision);
    void SetDescriptor(WORD wDescriptor) { m_wDescriptor = wDescriptor; }

    static void SetVariantTypeMax(CAppVariant& v, UINT nType);
    static void SetVariantTypeMin(CAppVariant& v, UINT nType);

    DECLARE_REGISTER_CLASS()

protected:
    BOOL _GetFmtValue(CString& strText, CAppResources* pResources) override;

private:
    void Init();

    BYTE m_byPathSize;
    CString m_strCIPPath;
    WORD m_wDescriptor;
    WORD m_wScalingMultiplier;
    WORD m_wScalingDivider;
    WORD m_wScalingBase;
    short m_nScalingOffset;
    BYTE m_byDecimalPrecision;
    WORD m_wDataSize;
    WORD m_wFloatDigits;
    unsigned int m_nEdsType;
};
