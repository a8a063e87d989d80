/*
 * Edits one numeric parameter. Controls are created once in OnUserInit, then refilled on every
 * activation from the parameter's bounds, unit, value, allowed bases and default. OnUserChange
 * handles two controls: the default button loads the default into the edit, and each edit change
 * gets a bounds check. OnUserExit runs the optional check rule and only then stores the value and
 * the chosen base. A read-only parameter gets all controls disabled and nothing stored.
 */
#include "AppLnkParamNumeric.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditNumeric.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppResources.h"
#include "vantor/VantorResource.h"

#include "EditorSupport.h"
#include "EditorTemplates.h"

IMPLEMENT_DYNCREATE(CAppLnkParamNumeric, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamNumeric, "Link Numeric")

void CAppLnkParamNumeric::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamNumeric");
}

CAppLnkParamNumeric::CAppLnkParamNumeric() = default;
CAppLnkParamNumeric::~CAppLnkParamNumeric() = default;

void CAppLnkParamNumeric::OnUserCreate()
{
    EditorTemplates::Register();
    AddView(IDD_PAGE, CString());
}

BOOL CAppLnkParamNumeric::OnUserInit()
{
    AddCtrl(IDC_MAXIMUM, new CAppCtrlStatic);
    AddCtrl(IDC_MINIMUM, new CAppCtrlStatic);
    AddCtrl(IDC_UNIT, new CAppCtrlStatic);
    AddCtrl(IDC_EDIT, new CAppCtrlEditNumeric(1, 255));
    AddCtrl(IDC_DEFAULT, new CAppCtrlButton);
    return CAppLnkSheet::OnUserInit();
}

void CAppLnkParamNumeric::OnUserActive()
{
    CAppCtrlStatic* pMinimum = nullptr;
    GetCtrl(IDC_MINIMUM, pMinimum);
    CAppCtrlStatic* pMaximum = nullptr;
    GetCtrl(IDC_MAXIMUM, pMaximum);
    CAppCtrlStatic* pUnit = nullptr;
    GetCtrl(IDC_UNIT, pUnit);
    CAppCtrlEditNumeric* pEdit = nullptr;
    GetCtrl(IDC_EDIT, pEdit);
    CAppCtrlButton* pDefault = nullptr;
    GetCtrl(IDC_DEFAULT, pDefault);
    CAppParamNumeric* pParam = nullptr;
    GetParam(pParam);
    if (EditorSupport::IsReadOnly(*this, *pParam))
        DisableAllCtrl(TRUE);
    SetDescription(pParam);
    pMinimum->SetValue(static_cast<CString>(pParam->GetMinValue()));
    pMaximum->SetValue(static_cast<CString>(pParam->GetMaxValue()));
    pUnit->SetValue(pParam->GetUnit(GetResources()));
    CAppVariant vValue;
    pParam->GetValue(vValue);
    pEdit->SetValue(vValue);
    // Allowed bases and the current base come from the parameter through the resources; the base
    // the user ends on is saved back in OnUserExit.
    pEdit->SetValideBase(static_cast<int>(pParam->GetAllowedBases(GetResources())));
    pEdit->SetBase(pParam->GetBase(GetResources()));
    const CAppVariant vDefault = pParam->GetDefaultValue();
    // A parameter without a default (VT_EMPTY) leaves the button disabled; otherwise the button's
    // caption shows the default value.
    if (vDefault.vt == VT_EMPTY) {
        pDefault->EnableWindow(FALSE);
    } else {
        pDefault->SetWindowText(static_cast<CString>(vDefault));
    }
}

BOOL CAppLnkParamNumeric::OnUserChange(UINT nID)
{
    CAppParamNumeric* pParam = nullptr;
    GetParam(pParam);
    CAppCtrlEditNumeric* pEdit = nullptr;
    GetCtrl(IDC_EDIT, pEdit);
    // The default button only reloads the edit; the parameter itself changes only when the page is
    // left.
    if (nID == IDC_DEFAULT) {
        pEdit->SetValue(pParam->GetDefaultValue());
        return TRUE;
    }
    if (nID == IDC_EDIT) {
        CAppVariant vValue = pEdit->GetValue();
        CAppVariant vMinimum = pParam->GetMinValue();
        CAppVariant vMaximum = pParam->GetMaxValue();
        // Both bounds are allowed: with bounds 10 to 100, values 5 and 101 give FALSE, while 10
        // and 100 give TRUE.
        return (vValue < vMinimum || vMaximum < vValue) ? FALSE : TRUE;
    }
    return TRUE;
}

BOOL CAppLnkParamNumeric::OnUserExit()
{
    CAppParamNumeric* pParam = nullptr;
    GetParam(pParam);
    // A read-only parameter is neither checked nor stored, so leaving the page always succeeds.
    if (EditorSupport::IsReadOnly(*this, *pParam))
        return TRUE;
    CAppCtrlEditNumeric* pEdit = nullptr;
    GetCtrl(IDC_EDIT, pEdit);
    CAppVariant vValue = pEdit->GetValue();
    // Without a check rule any value passes; a rejected value gets its text selected, and FALSE
    // keeps the user on the page.
    if (GetCheckRule() != nullptr && !GetCheckRule()->IsValueValid(vValue)) {
        EditorSupport::SelectAll(*pEdit);
        return FALSE;
    }
    pParam->SetValue(vValue);
    // The base is stored after the value, so the parameter keeps the base the user last picked.
    pParam->SetBase(pEdit->GetBase(), GetResources());
    return TRUE;
}

CString CAppLnkParamNumeric::OnUserToolTips(UINT nID)
{
    switch (nID) {
    case IDC_DEFAULT: return VantorLoadString(IDS_APP_TIP_DEFAULT);
    case IDC_MAXIMUM: return VantorLoadString(IDS_APP_TIP_MAXIMUM);
    case IDC_MINIMUM: return VantorLoadString(IDS_APP_TIP_MINIMUM);
    case IDC_EDIT: return VantorLoadString(IDS_APP_TIP_NUMERIC);
    default: return EditorSupport::DescriptionTip(nID);
    }
}
