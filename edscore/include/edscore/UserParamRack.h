// CUserParamRack (registered as "Param Variant"): the identity of a chassis a
// module may sit in, and the slots legal for the module in it.
#pragma once

#include "vantor/AppParam.h"

class CUserParamRack : public CAppParam
{
    DECLARE_DYNCREATE(CUserParamRack)

public:
    CUserParamRack();
    explicit CUserParamRack(CString strName);
    ~CUserParamRack() override;

    void Serialize(CAppRecord* pRecord) override;

    // FALSE with the number parser's id on a field that does not parse.
    BOOL ReadEdsFields(const CStringArray& astrFields, UINT* pError);
    CString GetEdsFileName() const;
    CDWordArray& GetLegalSlots() { return LegalSlot; }

    WORD GetProductCode() const { return ProductCode; }

    DECLARE_REGISTER_CLASS()

private:
    // The stored keys are these names.
    WORD VendorID = 0;
    WORD ProductType = 0;
    WORD ProductCode = 0;
    BYTE MajorRevision = 0;
    BYTE MinorRevision = 0;
    CDWordArray LegalSlot;
};
