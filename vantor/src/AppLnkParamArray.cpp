/*
 * Edits a byte-array parameter in a dump control. OnUserInit creates the control, loads the
 * parameter's bytes into it, and sets 16 bytes per row with the parameter's maximum size as the
 * length limit. OnUserActive only refreshes the description and the read-only state. OnUserExit
 * writes the bytes back once any check rule accepts them.
 */
#include "vantor/AppLnkParamArray.h"

#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppResources.h"
#include "vantor/VantorResource.h"

#include "EditorSupport.h"
#include "EditorTemplates.h"

IMPLEMENT_DYNCREATE(CAppLnkParamArray, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamArray, "Link Array")

void CAppLnkParamArray::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamArray");
}

CAppLnkParamArray::CAppLnkParamArray() = default;
CAppLnkParamArray::~CAppLnkParamArray() = default;

void CAppLnkParamArray::OnUserCreate()
{
    EditorTemplates::Register();
    AddView(IDD_PAGE, CString());
}

BOOL CAppLnkParamArray::OnUserInit()
{
    CAppParamArray* pParam = nullptr;
    GetParam(pParam);
    CAppCtrlEditDump* pDump = AddCtrl(IDC_DUMP, new CAppCtrlEditDump(1));
    // The bytes go in once here, not at each activation.
    CByteArray arrData;
    pParam->GetData(arrData);
    pDump->SetData(arrData);
    pDump->SetBPR(16);
    pDump->SetOptions(1, 1, 0, 0);
    pDump->SetMaxLength(pParam->GetMaxSize());
    return CAppLnkSheet::OnUserInit();
}

void CAppLnkParamArray::OnUserActive()
{
    CAppParamArray* pParam = nullptr;
    GetParam(pParam);
    SetDescription(pParam);
    if (EditorSupport::IsReadOnly(*this, *pParam))
        DisableAllCtrl(TRUE);
}

BOOL CAppLnkParamArray::OnUserExit()
{
    CAppParamArray* pParam = nullptr;
    GetParam(pParam);
    // A read-only parameter is never written, and exit is allowed.
    if (EditorSupport::IsReadOnly(*this, *pParam))
        return TRUE;
    CAppCtrlEditDump* pDump = nullptr;
    GetCtrl(IDC_DUMP, pDump);
    CByteArray arrData;
    // The dump's bytes are taken as they are; only the check rule can refuse them.
    pDump->GetData(arrData);
    if (GetCheckRule() != nullptr && !GetCheckRule()->IsDataValid(arrData))
        return FALSE;
    pParam->SetData(arrData);
    return TRUE;
}

CString CAppLnkParamArray::OnUserToolTips(UINT nID)
{
    if (nID == IDC_DUMP)
        return VantorLoadString(IDS_APP_TIP_DUMP_MENU);
    // Any other control falls back to the shared description tip.
    return EditorSupport::DescriptionTip(nID);
}
