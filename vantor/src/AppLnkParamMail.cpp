/*
 * Builds a page that edits a mail parameter. Each numeric field gets its own edit, accepting 1 to
 * 255 in decimal or hexadecimal, and a dump edit holds the data area. The field edits are filled
 * from the parameter once, at init. The data area instead goes through an exchange rule, which the
 * link runs on each activation and exit. Tooltips other than the data area fall back to the shared
 * description tips.
 */
#include "vantor/AppLnkParamMail.h"

#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppCtrlEditNumeric.h"
#include "vantor/AppParamMail.h"
#include "vantor/AppResources.h"
#include "vantor/AppToolsLnk.h"
#include "vantor/VantorResource.h"

#include "EditorSupport.h"
#include "EditorTemplates.h"

#include <memory>

IMPLEMENT_DYNCREATE(CAppLnkParamMail, CAppLnkSheet)
IMPLEMENT_REGISTER_CLASS(CAppLnkParamMail, "Link Mail")

const UINT CAppLnkParamMail::s_nCtrlIds[FIELD_COUNT + 1] = {13529, 13530, 13531, 13532, 13533, 13534, 13535,
                                                            13536, 13537, 13538, 13539, 13540, 13541, 13542,
                                                            13543, 13544, 13545, 13546, 13547, 13548, 13605};

void CAppLnkParamMail::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppLnkParamMail");
}

CAppLnkParamMail::CAppLnkParamMail() = default;
CAppLnkParamMail::~CAppLnkParamMail() = default;

void CAppLnkParamMail::OnUserCreate()
{
    EditorTemplates::Register();
    AddView(IDD_PAGE, CString());
}

BOOL CAppLnkParamMail::OnUserInit()
{
    CAppParamMail* pParam = nullptr;
    GetParam(pParam);
    // Field i is paired with s_nCtrlIds[i], so the id table must keep the parameter's field order.
    for (UINT i = 0; i < FIELD_COUNT; ++i) {
        CAppCtrlEditNumeric* pEdit = AddCtrl(s_nCtrlIds[i], new CAppCtrlEditNumeric(1, 255));
        pEdit->SetValue(pParam->GetField(static_cast<int>(i)));
        pEdit->SetValideBase(CAppTools::EN_BASE_DEC | CAppTools::EN_BASE_HEX);
    }
    CAppCtrlEditDump* pDump = AddCtrl(IDC_DATA, new CAppCtrlEditDump(1));
    // The exchange object stays in a unique_ptr until AddRule takes it, so it is freed if anything
    // before that throws.
    auto pExch = std::make_unique<CAppToolsLnk::DumpExchMail>(pDump);
    pExch->SetResources(GetResources());
    AddRule(pExch.release(), pParam, CString());
    CByteArray arrData;
    // The data area is read as field index FIELD_COUNT, the one right after the numeric fields.
    pParam->GetField(static_cast<int>(FIELD_COUNT), arrData);
    pDump->SetData(arrData);
    // The dump edit's length is capped at MAX_DATA.
    pDump->SetMaxLength(MAX_DATA);
    // The base hook runs last, so an init rule's page set-up finds every control already in place.
    return CAppLnkSheet::OnUserInit();
}

void CAppLnkParamMail::OnUserActive()
{
    CAppParamMail* pParam = nullptr;
    GetParam(pParam);
    SetDescription(pParam);
}

BOOL CAppLnkParamMail::OnUserExit()
{
    // The exchange object stores the data area; the field edits are shown only.
    return TRUE;
}

CString CAppLnkParamMail::OnUserToolTips(UINT nID)
{
    if (nID == IDC_DATA)
        return VantorLoadString(IDS_APP_TIP_MAIL_DATA);
    return EditorSupport::DescriptionTip(nID);
}
