// The profile every EDS parameter class builds: its link kind, its title as
// icon value and the three icons of a value kind. Shared by the class files.
#pragma once

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

namespace UserParamProfile {

inline void Create(CAppResources* pResources, const char* pszClass, const char* pszSource, const char* pszLink,
    const char* pszTitle)
{
    if (pResources == nullptr)
        throw CAppException(pszSource, __LINE__, "Bad pointer");
    CAppParamGroup* pProfile = pResources->CreateProfile(pszClass);
    if (pProfile == nullptr)
        throw CAppException(pszSource, __LINE__, "Bad pointer");
    if (pszLink == nullptr)
        return;
    if (pProfile->SetAt("SYS_LINK", new CAppParamGroup(pszLink), CAppParamGroup::EN_ADD_AUTO_INDEX) == nullptr)
        throw CAppException(pszSource, __LINE__, "Bad pointer");
    CAppParamValue* pIcon = new CAppParamValue(pszTitle);
    if (pProfile->SetAt("SYS_ICON_VALUE", pIcon, CAppParamGroup::EN_ADD_KEY) == nullptr) {
        delete pIcon;
        throw CAppException(pszSource, __LINE__, "Bad pointer");
    }
    pResources->AddIcon(pszTitle, "", 13607u, TRUE);
    pResources->AddIcon(pszTitle, "RO", 13613u, TRUE);
    pResources->AddIcon(pszTitle, "EX", 13630u, TRUE);
}

} // namespace UserParamProfile
