// "Link NumEIP": one EDS numeric parameter with its bounds, default and unit,
// typed in engineering units when the EDS scales it.
#include "pages/UserLinks.h"

#include "edscore/UserParamNumericEIP.h"

#include "common/CoreRegistration.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditNumeric.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"

#include <cstdlib>

IMPLEMENT_DYNCREATE(CUserLnkParamNumEIP, CAppLnkSheet)
IMPLEMENT_CORE_REGISTER_RECORD(CUserLnkParamNumEIP, "Link NumEIP")

namespace {
// When this descriptor bit is set, the value travels as text through FormatScaledValue and
// ParseScaledValue and is checked against the shown bounds as floats; otherwise it travels as a
// variant.
constexpr WORD kScalingBit = 0x04;

BOOL IsReadOnlyLink(CAppLnkWnd& link, CAppParam* pParam)
{
    // The page is read-only if either the link or the parameter carries its read-only flag.
    return link.IsFlagsEnable(CAppLnkWnd::EN_FLAG_READONLY) || pParam->IsFlagsEnable(CAppLnkWnd::EN_PARAM_READONLY);
}
} // namespace

void CUserLnkParamNumEIP::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserLnkParamNumEIP");
}

void CUserLnkParamNumEIP::OnUserCreate()
{
    RegisterUserLinkTemplates();
    AddView(IDD_NUMEIP, CString());
}

BOOL CUserLnkParamNumEIP::OnUserInit()
{
    AddCtrl(IDC_MAXIMUM, new CAppCtrlStatic());
    AddCtrl(IDC_MINIMUM, new CAppCtrlStatic());
    AddCtrl(IDC_UNIT, new CAppCtrlStatic());
    AddCtrl(IDC_VALUE, new CAppCtrlEditNumeric(1, 255));
    AddCtrl(IDC_DEFAULT, new CAppCtrlButton());
    return CAppLnkWnd::OnUserInit();
}

void CUserLnkParamNumEIP::OnUserActive()
{
    CUserParamNumericEIP* pParam = nullptr;
    GetParam(pParam);
    // A read-only page still shows every value; only its controls are disabled.
    if (IsReadOnlyLink(*this, pParam))
        DisableAllCtrl(TRUE);
    SetDescription(pParam);
    CAppCtrlStatic* pMax = nullptr;
    CAppCtrlStatic* pMin = nullptr;
    CAppCtrlStatic* pUnit = nullptr;
    CAppCtrlEditNumeric* pEdit = nullptr;
    CAppCtrlButton* pDefault = nullptr;
    GetCtrl(IDC_MAXIMUM, pMax);
    GetCtrl(IDC_MINIMUM, pMin);
    GetCtrl(IDC_UNIT, pUnit);
    GetCtrl(IDC_VALUE, pEdit);
    GetCtrl(IDC_DEFAULT, pDefault);
    BOOL bDone = FALSE;
    // The formatted bounds are kept because OnUserChange checks scaled text against these exact
    // strings.
    m_strMin = pParam->FormatScaledValue(pParam->GetMinValue(), &bDone);
    m_strMax = pParam->FormatScaledValue(pParam->GetMaxValue(), &bDone);
    pMin->SetWindowText(m_strMin);
    pMax->SetWindowText(m_strMax);
    pUnit->SetWindowText(pParam->GetUnit(GetResources()));
    CAppVariant vValue = static_cast<CAppParam*>(pParam)->GetVariant();
    const CString strValue = pParam->FormatScaledValue(vValue, &bDone);
    pEdit->SetValideBase(static_cast<int>(pParam->GetAllowedBases(GetResources())));
    pEdit->SetBase(pParam->GetBase(GetResources()));
    // bDone here comes from formatting the current value, the last call before this test: scaled
    // text is shown when formatting succeeded, otherwise the raw variant.
    if (bDone) {
        CAppVariant vText;
        vText = strValue;
        pEdit->SetValue(vText);
    } else {
        pEdit->SetValue(vValue);
    }
    const CAppVariant vDefault = pParam->GetDefaultValue();
    // Without a default the button is disabled; otherwise its caption is the formatted default,
    // which a click copies into the value edit.
    if (vDefault.IsEmpty()) {
        pDefault->EnableWindow(FALSE);
    } else {
        pDefault->SetWindowText(pParam->FormatScaledValue(vDefault, &bDone));
    }
}

BOOL CUserLnkParamNumEIP::OnUserChange(UINT nID)
{
    CUserParamNumericEIP* pParam = nullptr;
    GetParam(pParam);
    CAppCtrlEditNumeric* pEdit = nullptr;
    GetCtrl(IDC_VALUE, pEdit);
    if (nID == IDC_DEFAULT) {
        CAppCtrlButton* pDefault = nullptr;
        GetCtrl(IDC_DEFAULT, pDefault);
        CAppVariant vText;
        vText = pDefault->GetWindowText();
        // The default is copied as text; it is checked like typed text when the value changes and
        // again at exit.
        pEdit->SetValue(vText);
        return TRUE;
    }
    if (nID != IDC_VALUE)
        return TRUE;
    // Scaled text must pass IsScaledText and lie within the shown bounds: with a minimum of "0.0"
    // and a maximum of "10.5", the text "10.6" is refused.
    if ((pParam->GetDescriptor() & kScalingBit) != 0) {
        // The shown bounds read back as floats, so the shown maximum itself is accepted.
        const float fMin = static_cast<float>(std::atof(m_strMin.GetString()));
        const float fMax = static_cast<float>(std::atof(m_strMax.GetString()));
        const CString strText = pEdit->GetWindowText();
        if (!CUserParamNumericEIP::IsScaledText(strText))
            return FALSE;
        const float fValue = static_cast<float>(std::atof(strText.GetString()));
        return fValue < fMin || fMax < fValue ? FALSE : TRUE;
    }
    CAppVariant vValue = pEdit->GetCtrlValue();
    if (pEdit->IsError())
        return FALSE;
    CAppVariant vMin = pParam->GetMinValue();
    CAppVariant vMax = pParam->GetMaxValue();
    // Any exception from comparing the variants counts as out of range.
    try {
        if (vValue < vMin || vMax < vValue)
            return FALSE;
    } catch (...) {
        return FALSE;
    }
    return TRUE;
}

BOOL CUserLnkParamNumEIP::OnUserExit()
{
    CUserParamNumericEIP* pParam = nullptr;
    GetParam(pParam);
    if (IsReadOnlyLink(*this, pParam))
        return TRUE;
    CAppCtrlEditNumeric* pEdit = nullptr;
    GetCtrl(IDC_VALUE, pEdit);
    CAppVariant vValue;
    if ((pParam->GetDescriptor() & kScalingBit) != 0) {
        if (!pParam->ParseScaledValue(pEdit->GetWindowText(), vValue))
            return FALSE;
    } else {
        vValue = pEdit->GetCtrlValue();
        if (pEdit->IsError())
            return FALSE;
    }
    // When the rule refuses the value, focus returns to the edit with all its text selected and
    // exit is blocked.
    if (CAppRuleCheckParam* pRule = GetCheckRule(); pRule != nullptr && !pRule->IsValueValid(vValue)) {
        pEdit->SetFocus();
        pEdit->SetSel(0, -1);
        return FALSE;
    }
    // The value is written before the number base, and only after every check has passed.
    static_cast<CAppParam*>(pParam)->SetVariant(vValue);
    pParam->SetBase(pEdit->GetBase(), GetResources());
    return TRUE;
}
