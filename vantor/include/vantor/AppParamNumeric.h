// CAppParamNumeric: a typed number with bounds, a default, a unit and a
// display base. Its check converts everything to the value type, fills the
// missing bounds and default, and enforces the range; its display follows
// the "SYS_FORMAT_VALUE" list of its profile.
#pragma once

#include "vantor/AppParamValue.h"

class CAppParamListKey;

class TARVIC_EXPORT CAppParamNumeric : public CAppParamValue
{
    DECLARE_DYNCREATE(CAppParamNumeric)

public:
    // The check converts and bounds-checks the bounds and default only.
    static constexpr UINT EN_FLAG_NO_RANGE_CHECK = 0x800;

    CAppParamNumeric();
    explicit CAppParamNumeric(CString strName);
    ~CAppParamNumeric() override;

    void Serialize(CAppRecord* pRecord) override;
    // Non-zero copies the value into the default, zero the default into the value.
    void LoadDefault(int nSave) override;

    CAppVariant GetDefaultValue() const { return m_vDefault; }
    CAppVariant GetMinValue() const { return m_vMin; }
    CAppVariant GetMaxValue() const { return m_vMax; }
    void SetDefaultValue(CAppVariant& vValue) { m_vDefault = vValue; }
    void SetMinValue(CAppVariant& vValue) { m_vMin = vValue; }
    void SetMaxValue(CAppVariant& vValue) { m_vMax = vValue; }
    CAppTools::Type GetType() const { return CAppTools::Type(m_nType); }
    void SetType(UINT nType) { m_nType = nType; }
    void SetUnit(CString strUnit) { m_strUnit = std::move(strUnit); }
    UINT GetBaseIndex() const { return m_nBase; }

    CAppTools::EN_BASE GetBase(CAppResources* pResources);
    // Selects the first display format of that base; no list: the first format.
    void SetBase(CAppTools::EN_BASE nBase, CAppResources* pResources);
    virtual UINT GetAllowedBases(CAppResources* pResources);

    // TRUE when the display format is one this class applies: exactly one
    // integer or floating conversion, or "%b".
    static BOOL IsUsableFormat(const CString& strFormat);

    DECLARE_REGISTER_CLASS()

protected:
    BOOL _GetFmtValue(CString& strText, CAppResources* pResources) override;
    CString _GetUnit(CAppResources* pResources) override;
    void _Check() override;
    using CAppParamValue::SetVariant;
    // Converts to the value type (a failure is reported), then stores.
    void SetVariant(CAppVariant vValue) override;

private:
    void Default();
    // The profile's display formats; null without resources or list.
    CAppParamListKey* GetFormatList(CAppResources* pResources);
    // The value through one display format of the list.
    CString FormatValue(const CString& strFormat, const CString& strPlain);

    CAppVariant m_vDefault;
    CAppVariant m_vMin;
    CAppVariant m_vMax;
    CString m_strUnit;
    // A plain word, not a CAppTools::Type (which carries a virtual table): a
    // description builds tens of thousands of these.
    UINT m_nType = VT_I4;
    ULONG m_nBase = 0;
};
