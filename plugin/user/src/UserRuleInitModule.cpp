// "Init Module": a module's page only for a module with an EDS, not for the slots it spans.
#include "user/UserRules.h"

#include "PageRuleSupport.h"

#include "common/CoreRegistration.h"

#include "vantor/AppResources.h"

using namespace PageRules;

IMPLEMENT_DYNCREATE(CUserRuleInitModule, CAppRuleInitParam)
IMPLEMENT_CORE_REGISTER_RECORD(CUserRuleInitModule, "Init Module")

void CUserRuleInitModule::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserRuleInitModule"); }

BOOL CUserRuleInitModule::ShowLink()
{
    CAppParam* pParam = GetParam();
    if (pParam == nullptr)
        return TRUE;
    CAppParamGroup* pGroup = pParam->GetGroup();
    CString strFile;
    CAppParam* pFile = pGroup != nullptr ? pGroup->_GetAt("INF_FILE_NAME") : nullptr;
    if (pFile != nullptr && pFile->GetGroup() == nullptr)
        ToText(pFile->GetVariant(), strFile);
    if (strFile.IsEmpty())
        return FALSE;
    return ReadLong(pGroup, "CONNECTING_SLOT") == ReadLong(pGroup, "MULTIPLE_SLOT");
}
