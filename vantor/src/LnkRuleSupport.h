// The link windows' filter and sort rules: loaded by name from the profile,
// with a default name when none is given, and owned by the caller.
#pragma once

#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"

#include <memory>

namespace LnkRuleSupport {

// Null when there are no resources or the profile has no such rule.
inline std::unique_ptr<CAppRuleFilter> LoadFilter(CAppResources* pResources, CAppParamGroup* pProfile,
                                                  CString strName, const char* pszDefault)
{
    if (strName.IsEmpty())
        strName = pszDefault;
    CAppRuleFilter* pRule = nullptr;
    if (pResources != nullptr)
        pResources->LoadRule(pRule, strName, pProfile);
    return std::unique_ptr<CAppRuleFilter>(pRule);
}

} // namespace LnkRuleSupport
