// CUserParamProx ("Param ProxyElement"): a proxy or proxied entry of an
// adapter's or module's EDS kept whole as its statement's texts, merged later.
#pragma once

#include "vantor/AppParam.h"

class CUserParamProx : public CAppParam
{
    DECLARE_DYNCREATE(CUserParamProx)

public:
    CUserParamProx();
    explicit CUserParamProx(CString strName);
    ~CUserParamProx() override;

    void Serialize(CAppRecord* pRecord) override;

    BOOL SetArrayFields(const CStringArray& astrFields, UINT* pReason);
    void GetArrayFields(CStringArray& astrFields) const;
    void SetArrayOrigin(const CByteArray& arrOrigin);
    const CByteArray& GetArrayOrigin() const { return m_oArrayOrigin; }

    DECLARE_REGISTER_CLASS()

private:
    CStringArray m_strArrayFields;
    CByteArray m_oArrayOrigin;
};
