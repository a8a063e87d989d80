/*
 * Shows a structure group as a list with one row per member and its byte offset, plus a hex dump
 * of the whole image bound to a DumpExchStruct. The offset is a running sum of member bit sizes:
 * it is reset on activation and advanced in CanShowParam for each member visited. The check box
 * switches editing between the list and the hex dump. Turning it off writes the dump back to the
 * parameter and re-activates the page, so the list shows the new values.
 */
#include "AppLnkParamStruct.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/VantorResource.h"

#include "platform/Format.h"

#include "EditorTemplates.h"

IMPLEMENT_DYNCREATE(CAppLnkParamStruct, CAppLnkParamList)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamStruct, "Link STRUCT")

void CAppLnkParamStruct::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamStruct");
}

CAppLnkParamStruct::CAppLnkParamStruct() = default;

CAppLnkParamStruct::~CAppLnkParamStruct()
{
    m_pExchStruct = nullptr;
}

void CAppLnkParamStruct::OnUserCreate()
{
    EditorTemplates::Register();
    AddView(IDD_PAGE, CString());
}

BOOL CAppLnkParamStruct::OnUserInit()
{
    // The base creates the list first; if that fails, nothing else is added.
    if (!CAppLnkParamList::OnUserInit())
        return FALSE;
    AddCtrl(IDC_HEX_EDIT, new CAppCtrlCheck);
    CAppCtrlEditDump* pHex = AddCtrl(IDC_HEX, new CAppCtrlEditDump(1));
    pHex->ShowAddress(0);
    // Not registered with the view: this page moves the image itself.
    m_pExchStruct = new CAppToolsLnk::DumpExchStruct(pHex);
    m_pExchStruct->SetParam(GetUserParam());
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    // The page starts in list mode: the dump is read-only and the list is editable.
    SetReadOnly(pHex, TRUE);
    SetReadOnly(pList, FALSE);
    return TRUE;
}

void CAppLnkParamStruct::OnUserActive()
{
    // Offsets restart at zero on every activation; otherwise they would keep growing each time the
    // list is refilled.
    m_nBitOffset = 0;
    m_nLastBitSize = 0;
    CAppParamGroup* pGroup = nullptr;
    GetParam(pGroup);
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    CAppCtrlCheck* pCheck = nullptr;
    GetCtrl(IDC_HEX_EDIT, pCheck);
    CAppCtrlEditDump* pHex = nullptr;
    GetCtrl(IDC_HEX, pHex);
    const BOOL bGroupReadOnly = pGroup->IsFlagsEnable(EN_PARAM_READONLY);
    if (IsFlagsEnable(EN_FLAG_READONLY) || bGroupReadOnly) {
        DisableAllCtrl(TRUE);
    } else {
        SetReadOnly(pList, FALSE);
        SetReadOnly(pCheck, FALSE);
        SetReadOnly(pHex, TRUE);
    }
    // A read-only group also puts the list in disabled mode, even though its controls were
    // disabled above.
    pList->SetModeDisable(bGroupReadOnly);
    SetValue(pList, pGroup, m_pRule.Get(), m_strFilter);
    // The dump is refreshed from the parameter after the list, by hand, since the base's exchange
    // loop does not run this object.
    if (m_pExchStruct.Get() != nullptr)
        m_pExchStruct->ParamToCtrl();
}

BOOL CAppLnkParamStruct::OnUserChange(UINT nID)
{
    if (nID != IDC_HEX_EDIT)
        return CAppLnkParamList::OnUserChange(nID);
    CAppCtrlCheck* pCheck = nullptr;
    GetCtrl(IDC_HEX_EDIT, pCheck);
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    CAppCtrlEditDump* pHex = nullptr;
    GetCtrl(IDC_HEX, pHex);
    // In hex mode the list is locked and disabled, so the two views cannot be edited at the same
    // time.
    if (pCheck->GetValue() != 0) {
        SetReadOnly(pHex, FALSE);
        SetReadOnly(pList, TRUE);
        pList->SetModeDisable(TRUE);
    } else {
        if (m_pExchStruct.Get() != nullptr)
            m_pExchStruct->CtrlToParam();
        SetReadOnly(pHex, TRUE);
        SetReadOnly(pList, FALSE);
        OnActive();
    }
    return TRUE;
}

BOOL CAppLnkParamStruct::OnUserExit()
{
    CAppCtrlCheck* pCheck = nullptr;
    GetCtrl(IDC_HEX_EDIT, pCheck);
    // The hex view is being edited: the page cannot be left.
    if (pCheck->GetValue() != 0)
        return FALSE;
    return CAppLnkParamList::OnUserExit();
}

BOOL CAppLnkParamStruct::CanShowParam(CAppParam* pParam, CAppRuleFilter* pFilter)
{
    if (pParam == nullptr)
        throw CAppException("AppLnkParamStruct", __LINE__, "Bad pointer");
    // Every member moves the offset, shown or not.
    m_nBitOffset += m_nLastBitSize;
    // Example: members of 8, 16 and 8 bits get offsets of 0, 8 and 24 bits, shown as bytes 0, 1
    // and 3.
    m_nLastBitSize = pParam->GetBitSize();
    return CAppLnkParamList::CanShowParam(pParam, pFilter);
}

void CAppLnkParamStruct::DefaultNameColumn(CStringArray& arrTitles)
{
    // Titles follow the cell order of DefaultValueColumn; the value sits at index 2, the column
    // GetInPlaceColumn names.
    arrTitles.Add(VantorLoadString(IDS_APP_OFFSET));
    arrTitles.Add(VantorLoadString(IDS_APP_NAME));
    arrTitles.Add(VantorLoadString(IDS_APP_VALUE));
    arrTitles.Add(VantorLoadString(IDS_APP_UNIT));
}

void CAppLnkParamStruct::DefaultValueColumn(CStringArray& arrCells, CAppParam* pParam)
{
    // The offset column shows whole bytes, so a member starting at bit 12 shows 1.
    arrCells.Add(CheckedFormat("%3u", m_nBitOffset / 8));
    arrCells.Add(pParam->GetName(nullptr));
    arrCells.Add(pParam->GetFmtValue(GetResources()));
    arrCells.Add(pParam->GetUnit(GetResources()));
}
