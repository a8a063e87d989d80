/*
 * Base listing rule that the listing writers build on, registered at load time through its static
 * record. Its write and end hooks do nothing here. GetEquipmentState reads a node's equipment
 * state for them.
 */
#include "common/BaseRuleListing.h"

#include "vantor/AppException.h"
#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CBaseRuleListing, CAppRule)

// Registered with an empty title, so that no profile can name the base itself.
CAppDynamic::ST_REGISTER_CLASS CBaseRuleListing::m_stRegisterClass = {RUNTIME_CLASS(CBaseRuleListing),
    &CBaseRuleListing::_ResourcesInit, ""};

// Hands the base class's registration record to the load-time registry and returns its result.
BOOL RegisterListingWriterClasses()
{
    return CAppDynamic::SetRegisterClassAtLoad(&CBaseRuleListing::m_stRegisterClass);
}

void CBaseRuleListing::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CBaseRuleListing");
}

CBaseRuleListing::CBaseRuleListing() = default;

CBaseRuleListing::~CBaseRuleListing() = default;

// No-op default; a listing rule that writes nothing keeps these.
void CBaseRuleListing::WriteListing(CAppParamGroup* /*pNode*/, CBaseLstFile* /*pFile*/) {}

void CBaseRuleListing::EndListing(CBaseLstFile* /*pFile*/) {}

// TRUE only when the node's "EQUIPMENT STATE" reads exactly 1; a missing key or any other value
// gives FALSE, and a null node throws.
BOOL CBaseRuleListing::GetEquipmentState(CAppParamGroup* pNode)
{
    if (pNode == nullptr)
        throw CAppException("baselstfile", __LINE__, "Bad pointer");
    DWORD dwState = 0;
    if (!pNode->GetValue("EQUIPMENT STATE", dwState))
        return FALSE;
    return dwState == 1 ? TRUE : FALSE;
}
