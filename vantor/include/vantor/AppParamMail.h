// CAppParamMail: the 1584-byte mailbox structure of the module, declared by
// its constructor (21 fields, packed, little-endian).
#pragma once

#include "vantor/AppParamStruct.h"

class TARVIC_EXPORT CAppParamMail : public CAppParamStruct
{
    DECLARE_DYNCREATE(CAppParamMail)

public:
    static constexpr WORD kMailSize = 1584;
    static constexpr WORD kMailFields = 21;

    CAppParamMail();
    ~CAppParamMail() override;

    void Serialize(CAppRecord* pRecord) override;

    DECLARE_REGISTER_CLASS()

protected:
    BOOL _GetFmtValue(CString& strText, CAppResources* pResources) override;
};
