/*
 * Edits a multi-choice enumeration as a checkable list with one row per entry. OnUserActive fills
 * the rows from each entry's current number, which serves as both the row's value and its image
 * index. The default button rewrites every row from the entries' defaults and then runs OnExit.
 * OnUserExit reads each row's image index back as that entry's number and writes all of them after
 * the check rule accepts the whole set.
 */
#include "vantor/AppLnkParamEnumMulti.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppParamEnumMulti.h"
#include "vantor/AppResources.h"
#include "vantor/VantorResource.h"

#include "EditorSupport.h"
#include "EditorTemplates.h"

IMPLEMENT_DYNCREATE(CAppLnkParamEnumMulti, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamEnumMulti, "Link EnumMulti")

void CAppLnkParamEnumMulti::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamEnumMulti");
}

CAppLnkParamEnumMulti::CAppLnkParamEnumMulti() = default;
CAppLnkParamEnumMulti::~CAppLnkParamEnumMulti() = default;

void CAppLnkParamEnumMulti::OnUserCreate()
{
    EditorTemplates::Register();
    AddView(IDD_PAGE, CString());
}

BOOL CAppLnkParamEnumMulti::OnUserInit()
{
    CAppParamEnumMulti* pParam = nullptr;
    GetParam(pParam);
    CAppCtrlList* pList = EditorSupport::AddChoiceCtrls(*this, IDC_LIST, IDC_DEFAULT);
    pList->SetModeCheck();
    pList->AddColumn(VantorLoadString(IDS_APP_VALUE));
    return CAppLnkSheet::OnUserInit();
}

void CAppLnkParamEnumMulti::OnUserActive()
{
    CAppParamEnumMulti* pParam = nullptr;
    CAppCtrlButton* pDefault = nullptr;
    CAppCtrlList* pList = EditorSupport::ShowChoicePage(*this, IDC_LIST, IDC_DEFAULT, pParam, pDefault);
    for (UINT i = 0; i < pParam->GetCount(); ++i) {
        DWORD dwDefault = 0;
        DWORD dwCurrent = 0;
        DWORD dwValue = 0;
        CString strComment;
        pParam->GetEntry(i, dwDefault, dwCurrent, dwValue, strComment);
        pList->AddItem(dwCurrent, strComment, static_cast<int>(dwCurrent));
    }
    if (pParam->GetDefaultSizeValue() == 0)
        pDefault->ShowWindow(SW_HIDE);
}

BOOL CAppLnkParamEnumMulti::OnUserChange(UINT nID)
{
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    if (nID == IDC_DEFAULT) {
        CAppParamEnumMulti* pParam = nullptr;
        GetParam(pParam);
        // The loop stops at the shorter of the entry count and the row count, so a list with fewer
        // rows than entries is never indexed past its end.
        for (UINT i = 0; i < pParam->GetCount() && static_cast<int>(i) < pList->GetCount(); ++i) {
            DWORD dwDefault = 0;
            DWORD dwCurrent = 0;
            DWORD dwValue = 0;
            CString strComment;
            pParam->GetEntry(i, dwDefault, dwCurrent, dwValue, strComment);
            pList->SetValue(dwDefault, static_cast<int>(i));
            pList->SetImageIndex(dwDefault, static_cast<int>(i));
        }
        // The defaults are stored at once, before OK or Cancel.
        return OnExit();
    }
    if (nID == IDC_LIST && pList->GetOnChangeType() == EN_OPERATION_PROPERTIES) {
        const int nRow = pList->GetCurrentItem();
        // Flips bit 0 of the selected row's value, so 0 becomes 1 and 3 becomes 2. Nothing happens
        // when no row is selected (-1).
        if (nRow >= 0)
            pList->SetValue(pList->GetValue(nRow) ^ 1u, nRow);
    }
    return TRUE;
}

BOOL CAppLnkParamEnumMulti::OnUserExit()
{
    CAppParamEnumMulti* pParam = nullptr;
    GetParam(pParam);
    // Read-only parameters are never written, and exit is allowed.
    if (EditorSupport::IsReadOnly(*this, *pParam))
        return TRUE;
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    CDWordArray arrNumbers;
    arrNumbers.SetSize(static_cast<INT_PTR>(pParam->GetCount()));
    for (UINT i = 0; i < pParam->GetCount(); ++i) {
        // A negative image index is stored as 0.
        const int nImage = pList->GetImageIndex(static_cast<int>(i));
        arrNumbers[static_cast<INT_PTR>(i)] = nImage > 0 ? static_cast<DWORD>(nImage) : 0u;
    }
    // Every number is checked as one set before any SetNumber call, so a refused set leaves the
    // parameter unchanged.
    if (GetCheckRule() != nullptr && !GetCheckRule()->IsEnumMultiValid(arrNumbers))
        return FALSE;
    for (UINT i = 0; i < pParam->GetCount(); ++i)
        pParam->SetNumber(i, arrNumbers[static_cast<INT_PTR>(i)]);
    return TRUE;
}

CString CAppLnkParamEnumMulti::OnUserToolTips(UINT nID)
{
    return EditorSupport::ChoiceTip(nID, IDC_LIST, IDC_DEFAULT, IDS_APP_TIP_ENUM_MULTI);
}
