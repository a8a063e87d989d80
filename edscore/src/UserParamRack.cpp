/*
 * Describes a parameter holding a rack's identity and its legal slots, read from an EDS entry's
 * fields and recorded under the names below. GetEdsFileName builds a file name from the five
 * identity values.
 */
#include "edscore/UserParamRack.h"

#include "edscore/EdsFields.h"
#include "UserParamProfile.h"

#include "vantor/AppRecord.h"

IMPLEMENT_DYNCREATE(CUserParamRack, CAppParam)
// The rack's title; the variant class has "Param EDSVariant".
IMPLEMENT_REGISTER_CLASS(CUserParamRack, "Param Variant")

CUserParamRack::CUserParamRack() = default;

CUserParamRack::CUserParamRack(CString strName)
{
    SetName(strName);
}

CUserParamRack::~CUserParamRack()
{
    LegalSlot.RemoveAll();
}

void CUserParamRack::_ResourcesInit(CAppResources* pResources)
{
    UserParamProfile::Create(pResources, "CUserParamRack", "UserParamRack", nullptr, nullptr);
}

void CUserParamRack::Serialize(CAppRecord* pRecord)
{
    CAppParam::Serialize(pRecord);
    pRecord->Do("VendorID", VendorID);
    pRecord->Do("ProductType", ProductType);
    pRecord->Do("ProductCode", ProductCode);
    pRecord->Do("MajorRevision", MajorRevision);
    pRecord->Do("MinorRevision", MinorRevision);
    pRecord->Do("LegalSlot", LegalSlot);
}

BOOL CUserParamRack::ReadEdsFields(const CStringArray& astrFields, UINT* pError)
{
    // The name is taken from the parameter's key, not from a field.
    SetName(GetKey());
    UINT nError = 0;
    // nError is reset before each field, so the error reported through pError belongs to the field
    // that failed.
    auto read = [&](INT_PTR nIndex, DWORD& dwValue) {
        nError = 0;
        dwValue = EdsFieldNumber(astrFields, nIndex, &nError);
        if (nError != 0 && pError != nullptr)
            *pError = nError;
        return nError == 0;
    };
    DWORD dw = 0;
    if (!read(3, dw))
        return FALSE;
    VendorID = static_cast<WORD>(dw);
    if (!read(4, dw))
        return FALSE;
    ProductType = static_cast<WORD>(dw);
    if (!read(5, dw))
        return FALSE;
    ProductCode = static_cast<WORD>(dw);
    if (!read(6, dw))
        return FALSE;
    MajorRevision = static_cast<BYTE>(dw);
    if (!read(7, dw))
        return FALSE;
    MinorRevision = static_cast<BYTE>(dw);
    // Every field from 11 on is a legal slot. Each is parsed, stored at its position and masked to
    // 16 bits; for example, field 13 becomes LegalSlot[2]. The array only grows, so entries past
    // the last field read stay as they were.
    for (INT_PTR i = 0; astrFields.GetSize() > 11 + i; ++i) {
        if (!read(11 + i, dw))
            return FALSE;
        if (LegalSlot.GetSize() <= i)
            LegalSlot.SetSize(i + 1);
        LegalSlot[i] = dw & 0xFFFF;
    }
    return TRUE;
}

CString CUserParamRack::GetEdsFileName() const
{
    return MakeEdsFileName(VendorID, ProductType, ProductCode, MajorRevision, MinorRevision);
}
