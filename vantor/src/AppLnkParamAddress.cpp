/*
 * Edits an address parameter on a page that holds a masked address control, a default button and
 * the button's label. OnUserInit builds the control from the parameter's part count, separator,
 * format and maximum. OnUserActive loads the parameter's bytes into the control each time the page
 * is shown and writes the default address on the button, or hides the button and label when there
 * is no default. The default button only refills the control; OnUserExit is the one step that
 * writes bytes back to the parameter, after the control and any check rule accept them.
 */
#include "AppLnkParamAddress.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppResources.h"
#include "vantor/VantorResource.h"

#include "platform/Format.h"

#include "EditorSupport.h"
#include "EditorTemplates.h"

IMPLEMENT_DYNCREATE(CAppLnkParamAddress, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamAddress, "Link Address")

void CAppLnkParamAddress::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamAddress");
}

CAppLnkParamAddress::CAppLnkParamAddress() = default;
CAppLnkParamAddress::~CAppLnkParamAddress() = default;

void CAppLnkParamAddress::OnUserCreate()
{
    EditorTemplates::Register();
    AddView(IDD_PAGE, CString());
}

CString CAppLnkParamAddress::DefaultText(CAppParamAddress& param)
{
    CByteArray arrDefault;
    param.GetDefaultValue(arrDefault);
    if (arrDefault.GetSize() == 0)
        return CString();
    CString strSeparator;
    param.GetSeparator(strSeparator);
    CString strFormat;
    param.GetFormat(strFormat);
    // The format is stored data: the checked formatter fills it.
    const int nParts = param.GetPartNumber() > 0 ? param.GetPartNumber() : 1;
    CString strText;
    for (int i = 0; i < nParts; ++i) {
        if (i != 0)
            strText += strSeparator;
        const unsigned nPart = i < arrDefault.GetSize() ? arrDefault[i] : 0u;
        strText += CheckedFormat(strFormat, nPart);
    }
    return strText;
}

BOOL CAppLnkParamAddress::OnUserInit()
{
    CAppParamAddress* pParam = nullptr;
    GetParam(pParam);
    CString strSeparator;
    pParam->GetSeparator(strSeparator);
    CString strFormat;
    pParam->GetFormat(strFormat);
    const char cSeparator = strSeparator.IsEmpty() ? '\0' : strSeparator.GetString()[0];
    const int nParts = pParam->GetPartNumber();
    // Only the first character of the separator reaches the control, and an empty separator
    // becomes '\0'. A part count of zero or less is passed as 0 here, while DefaultText treats the
    // same count as one part.
    AddCtrl(IDC_ADDRESS, new CAppMaskAddrCtl(nParts > 0 ? static_cast<UINT>(nParts) : 0u, cSeparator, strFormat,
                                             static_cast<UINT>(pParam->GetMax())));
    AddCtrl(IDC_DEFAULT, new CAppCtrlButton);
    AddCtrl(IDC_DEFAULT_LABEL, new CAppCtrlStatic);
    return CAppLnkSheet::OnUserInit();
}

void CAppLnkParamAddress::OnUserActive()
{
    CAppMaskAddrCtl* pAddress = nullptr;
    GetCtrl(IDC_ADDRESS, pAddress);
    CAppCtrlButton* pDefault = nullptr;
    GetCtrl(IDC_DEFAULT, pDefault);
    CAppParamAddress* pParam = nullptr;
    GetParam(pParam);
    if (EditorSupport::IsReadOnly(*this, *pParam))
        DisableAllCtrl(TRUE);
    const CString strDefault = DefaultText(*pParam);
    if (strDefault.IsEmpty()) {
        ShowWindow(IDC_DEFAULT, SW_HIDE);
        ShowWindow(IDC_DEFAULT_LABEL, SW_HIDE);
    } else {
        pDefault->SetWindowText(strDefault);
    }
    SetDescription(pParam);
    CByteArray arrData;
    pParam->GetData(arrData);
    pAddress->SetData(arrData);
}

BOOL CAppLnkParamAddress::OnUserChange(UINT nID)
{
    if (nID == IDC_DEFAULT) {
        CAppMaskAddrCtl* pAddress = nullptr;
        GetCtrl(IDC_ADDRESS, pAddress);
        CAppParamAddress* pParam = nullptr;
        GetParam(pParam);
        CByteArray arrDefault;
        pParam->GetDefaultValue(arrDefault);
        // Only the control changes here; the parameter keeps its old value until OnUserExit stores
        // what the control holds.
        pAddress->SetData(arrDefault);
    }
    return TRUE;
}

BOOL CAppLnkParamAddress::OnUserExit()
{
    CAppParamAddress* pParam = nullptr;
    GetParam(pParam);
    if (EditorSupport::IsReadOnly(*this, *pParam))
        return TRUE;
    CAppMaskAddrCtl* pAddress = nullptr;
    GetCtrl(IDC_ADDRESS, pAddress);
    CByteArray arrData;
    // If the control cannot produce bytes, the method returns FALSE without touching the
    // parameter. A check rule, when present, must also accept the bytes before SetData runs.
    if (!pAddress->GetData(arrData))
        return FALSE;
    if (GetCheckRule() != nullptr && !GetCheckRule()->IsDataValid(arrData))
        return FALSE;
    pParam->SetData(arrData);
    return TRUE;
}

CString CAppLnkParamAddress::OnUserToolTips(UINT nID)
{
    if (nID == IDC_DEFAULT)
        return VantorLoadString(IDS_APP_TIP_DEFAULT);
    if (nID == IDC_ADDRESS)
        return VantorLoadString(IDS_APP_TIP_ADDRESS);
    return CString();
}
