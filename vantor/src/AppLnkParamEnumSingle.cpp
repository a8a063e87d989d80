/*
 * Edits a single-choice enumeration as a select-mode list whose rows carry the entries' values and
 * texts. OnUserActive adds one row per entry and selects the parameter's current index. The
 * default button selects the default index and then runs OnExit. OnUserExit wraps the list's value
 * as an unsigned long and writes it once any check rule accepts it.
 */
#include "AppLnkParamEnumSingle.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppResources.h"
#include "vantor/VantorResource.h"

#include "EditorSupport.h"
#include "EditorTemplates.h"

IMPLEMENT_DYNCREATE(CAppLnkParamEnumSingle, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamEnumSingle, "Link EnumSingle")

void CAppLnkParamEnumSingle::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamEnumSingle");
}

CAppLnkParamEnumSingle::CAppLnkParamEnumSingle() = default;
CAppLnkParamEnumSingle::~CAppLnkParamEnumSingle() = default;

void CAppLnkParamEnumSingle::OnUserCreate()
{
    EditorTemplates::Register();
    AddView(IDD_PAGE, CString());
}

BOOL CAppLnkParamEnumSingle::OnUserInit()
{
    CAppParamEnumSingle* pParam = nullptr;
    GetParam(pParam);
    CAppCtrlList* pList = EditorSupport::AddChoiceCtrls(*this, IDC_LIST, IDC_DEFAULT);
    pList->SetModeSelect();
    pList->AddColumn(VantorLoadString(IDS_APP_NAME));
    return CAppLnkSheet::OnUserInit();
}

void CAppLnkParamEnumSingle::OnUserActive()
{
    CAppParamEnumSingle* pParam = nullptr;
    CAppCtrlButton* pDefault = nullptr;
    CAppCtrlList* pList = EditorSupport::ShowChoicePage(*this, IDC_LIST, IDC_DEFAULT, pParam, pDefault);
    for (UINT i = 0; i < pParam->GetCount(); ++i) {
        DWORD dwValue = 0;
        CString strText;
        pParam->GetEntry(i, dwValue, strText);
        // Each row is added with an empty text and image 0. Its text is then set in column 0, the
        // only column OnUserInit creates.
        const int nRow = pList->AddItem(dwValue, CString(), 0);
        pList->SetText(strText, nRow, 0);
    }
    // Because this runs on every activation, the selected row always matches the parameter's
    // stored choice when the page is shown.
    pList->SetCurrentItem(pParam->GetCurrentIndex());
}

BOOL CAppLnkParamEnumSingle::OnUserChange(UINT nID)
{
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    if (nID == IDC_DEFAULT) {
        CAppParamEnumSingle* pParam = nullptr;
        GetParam(pParam);
        pList->SetCurrentItem(pParam->GetDefaultIndex());
        // The default is stored at once, before OK or Cancel.
        return OnExit();
    }
    // A properties operation on the list closes the whole dialog with the OK result.
    if (nID == IDC_LIST && pList->GetOnChangeType() == EN_OPERATION_PROPERTIES)
        EndDialog(EN_RESULT_OK);
    return TRUE;
}

BOOL CAppLnkParamEnumSingle::OnUserExit()
{
    CAppParamEnumSingle* pParam = nullptr;
    GetParam(pParam);
    // Read-only parameters are left as they are, and exit is allowed.
    if (EditorSupport::IsReadOnly(*this, *pParam))
        return TRUE;
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    CAppVariant vValue;
    vValue = static_cast<ULONG>(pList->GetValue(-1));
    if (GetCheckRule() != nullptr && !GetCheckRule()->IsValueValid(vValue))
        return FALSE;
    pParam->SetValue(vValue);
    return TRUE;
}

CString CAppLnkParamEnumSingle::OnUserToolTips(UINT nID)
{
    return EditorSupport::ChoiceTip(nID, IDC_LIST, IDC_DEFAULT, IDS_APP_TIP_ENUM_SINGLE);
}
