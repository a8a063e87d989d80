/*
 * Edits one text parameter in a single edit whose length limit comes from the parameter. The edit
 * is refilled on each activation. On exit the optional check rule must accept the text before it
 * is stored. A read-only parameter disables the controls and stores nothing.
 */
#include "vantor/AppLnkParamString.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/VantorResource.h"

#include "EditorSupport.h"
#include "EditorTemplates.h"

IMPLEMENT_DYNCREATE(CAppLnkParamString, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamString, "Link String")

void CAppLnkParamString::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamString");
}

CAppLnkParamString::CAppLnkParamString() = default;
CAppLnkParamString::~CAppLnkParamString() = default;

void CAppLnkParamString::OnUserCreate()
{
    EditorTemplates::Register();
    AddView(IDD_PAGE, CString());
}

BOOL CAppLnkParamString::OnUserInit()
{
    CAppParamValue* pParam = nullptr;
    GetParam(pParam);
    // The limit is read once at init, so a later change to the parameter's limit does not reach
    // the edit.
    AddCtrl(IDC_EDIT, new CAppCtrlEditString(pParam->GetTextLimit()));
    return CAppLnkSheet::OnUserInit();
}

void CAppLnkParamString::OnUserActive()
{
    CAppParamValue* pParam = nullptr;
    GetParam(pParam);
    CAppCtrlEditString* pEdit = nullptr;
    GetCtrl(IDC_EDIT, pEdit);
    CString strValue;
    pParam->GetValue(strValue);
    pEdit->SetValue(strValue);
    SetDescription(pParam);
    // The value is loaded before the controls are disabled, so a read-only parameter still shows
    // its text.
    if (EditorSupport::IsReadOnly(*this, *pParam))
        DisableAllCtrl(TRUE);
}

BOOL CAppLnkParamString::OnUserExit()
{
    CAppParamValue* pParam = nullptr;
    GetParam(pParam);
    if (EditorSupport::IsReadOnly(*this, *pParam))
        return TRUE;
    CAppCtrlEditString* pEdit = nullptr;
    GetCtrl(IDC_EDIT, pEdit);
    CAppVariant vValue;
    vValue = pEdit->GetValue();
    // A rejected value gets its text selected, and FALSE keeps the page open.
    if (GetCheckRule() != nullptr && !GetCheckRule()->IsValueValid(vValue)) {
        EditorSupport::SelectAll(*pEdit);
        return FALSE;
    }
    pParam->SetValue(vValue);
    return TRUE;
}

CString CAppLnkParamString::OnUserToolTips(UINT nID)
{
    if (nID == IDC_EDIT)
        return VantorLoadString(IDS_APP_TIP_STRING);
    return EditorSupport::DescriptionTip(nID);
}
