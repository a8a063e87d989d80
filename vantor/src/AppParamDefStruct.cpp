/*
 * Registers the class profile of the data-less structure parameter: a group entry under an
 * auto-indexed key, an icon-value entry and two icons. AddEntry owns each new entry until the
 * profile accepts it, so an entry the profile refuses is freed before the exception is thrown.
 */
#include "AppParamDefStruct.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

#include <memory>

IMPLEMENT_DYNCREATE(CAppParamDefStruct, CAppParam)
IMPLEMENT_REGISTER_CLASS(CAppParamDefStruct, "Param STRUCT")

namespace {

void AddEntry(CAppParamGroup* pProfile, const char* pszKey, CAppParam* pEntry, CAppParamGroup::EN_ADD_MODE nMode)
{
    // Frees the entry if SetAt returns anything else, such as nullptr for a refused key; ownership
    // is released only once the profile has returned the same pointer.
    std::unique_ptr<CAppParam> pHold(pEntry);
    if (pProfile->SetAt(pszKey, pEntry, nMode) != pEntry)
        throw CAppException("AppParamDefStruct", __LINE__, "Bad pointer");
    pHold.release();
}

} // namespace

void CAppParamDefStruct::_ResourcesInit(CAppResources* pResources)
{
    if (pResources == nullptr)
        throw CAppException("AppParamDefStruct", __LINE__, "Bad pointer");
    CAppParamGroup* pProfile = pResources->CreateProfile("CAppParamDefStruct");
    if (pProfile == nullptr)
        throw CAppException("AppParamDefStruct", __LINE__, "Bad pointer");
    // Auto-index mode stores this under SYS_LINK plus an underscore and the profile's counter,
    // e.g. SYS_LINK_3 when the counter is 3.
    AddEntry(pProfile, "SYS_LINK", new CAppParamGroup("STRUCT__"), CAppParamGroup::EN_ADD_AUTO_INDEX);
    AddEntry(pProfile, "SYS_ICON_VALUE", new CAppParamValue("Param STRUCT"), CAppParamGroup::EN_ADD_KEY);
    pResources->AddIcon("Param STRUCT", "", 13580u, TRUE);
    pResources->AddIcon("Param STRUCT", "RO", 13581u, TRUE);
}

CAppParamDefStruct::CAppParamDefStruct() = default;
CAppParamDefStruct::~CAppParamDefStruct() = default;
