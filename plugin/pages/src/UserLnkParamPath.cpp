// "Link ARRAYPARAMPATH": an EDS path in the dump editor, 16 bytes a row with
// addresses and without characters, bounded by the sizes the EDS gives.
#include "pages/UserLinks.h"

#include "edscore/UserParamPath.h"

#include "common/CoreRegistration.h"

#include "vantor/AppCtrlEditDump.h"
#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserLnkParamPath, CAppLnkParamArray)
IMPLEMENT_CORE_REGISTER_RECORD(CUserLnkParamPath, "Link ARRAYPARAMPATH")

void CUserLnkParamPath::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserLnkParamPath"); }

BOOL CUserLnkParamPath::OnUserInit()
{
    CUserParamPath* pParam = nullptr;
    GetParam(pParam);
    CAppCtrlEditDump* pDump = AddCtrl(IDC_DUMP, new CAppCtrlEditDump(1));
    CByteArray arrData;
    pParam->GetData(arrData);
    pDump->SetData(arrData);
    pDump->SetBPR(16);
    pDump->SetOptions(TRUE, TRUE, FALSE, FALSE);
    if (pParam->GetMaxSizePath() != 0xFFFFFFFF)
        pDump->SetMaxLength(pParam->GetMaxSizePath());
    if (pParam->GetMinSize() != 0xFFFFFFFF)
        pDump->SetMinLength(pParam->GetMinSize());
    return CAppLnkWnd::OnUserInit();
}
