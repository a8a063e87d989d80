// "Link Big_Group": the module's TCP/IP settings with the address mode; a
// mode other than static keeps only the address and its text in the list.
#include "pages/PagesResource.h"
#include "pages/UserLinks.h"

#include "user/ToolEIPChannel.h"

#include "common/CoreRegistration.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlTree.h"
#include "vantor/AppException.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

IMPLEMENT_DYNCREATE(CUserLnkTCPIPProperties, CAppLnkParamList)
IMPLEMENT_CORE_REGISTER_RECORD(CUserLnkTCPIPProperties, "Link Big_Group")

void CUserLnkTCPIPProperties::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserLnkTCPIPProperties");
}

void CUserLnkTCPIPProperties::OnUserCreate()
{
    // m_pGroup is stored here and read later by OnUserInit, OnUserExit and ShowAddressMode.
    GetParam(m_pGroup);
    CAppLnkParamList::RegisterTemplate();
    RegisterUserLinkTemplates();
    AddView(IDD_TCPIP, CString());
}

BOOL CUserLnkTCPIPProperties::OnUserInit()
{
    m_pCombo = AddCtrl(IDC_MODE, new CAppCtrlCombo());
    m_pStatic = AddCtrl(IDC_MODE_LABEL, new CAppCtrlStatic());
    // The three modes are added only to an empty combo, so a second init does not list them twice.
    if (m_pCombo->GetCount() == 0)
        for (UINT nMode : {IDS_PAGES_MODE_STATIC, IDS_PAGES_MODE_FLASH, IDS_PAGES_MODE_BOOTP})
            m_pCombo->AddItem(0, LoadPagesString(nMode));
    // Only the first link shows the mode; on the others the combo and its label are hidden, and
    // ADDR_MODE is neither read nor written.
    if (GetLinkIndex() == 0) {
        // Each item's value is its own index, so static, flash and bootp carry 0, 1 and 2, the
        // numbers ADDR_MODE holds.
        for (UINT i = 0; i < m_pCombo->GetCount(); ++i)
            m_pCombo->SetValue(i, static_cast<int>(i));
        CAppParamGroup* pGroup = nullptr;
        GetParam(pGroup);
        DWORD dwMode = 0;
        // If the group has no ADDR_MODE, the combo and the hidden flags stay as they are.
        if (m_pGroup->GetValue("ADDR_MODE", dwMode))
            ShowAddressMode(dwMode);
    } else {
        m_pCombo->ShowWindow(SW_HIDE);
        m_pStatic->ShowWindow(SW_HIDE);
    }
    return CAppLnkParamList::OnUserInit();
}

BOOL CUserLnkTCPIPProperties::OnUserExit()
{
    CAppParamGroup* pGroup = nullptr;
    GetParam(pGroup);
    if (GetLinkIndex() == 0)
        m_pGroup->SetValue("ADDR_MODE", m_pCombo->GetValue());
    CAppParamAddress* pAddress = nullptr;
    if (m_pGroup->GetAt("GEN_IPADDR", pAddress) && pAddress != nullptr) {
        CByteArray arrBytes;
        pAddress->GetData(arrBytes);
        // A stored address shorter than four bytes is no address.
        if (arrBytes.GetSize() < 4)
            return FALSE;
        const DWORD dwAddress = (DWORD(arrBytes[0]) << 24) | (DWORD(arrBytes[1]) << 16) | (DWORD(arrBytes[2]) << 8) |
                                DWORD(arrBytes[3]);
        // A failed class check returns FALSE without running the base class exit.
        if (!CheckIPAddressClass(dwAddress))
            return FALSE;
    }
    return CAppLnkParamList::OnUserExit();
}

BOOL CUserLnkTCPIPProperties::OnUserChange(UINT nID)
{
    if (nID == IDC_MODE && GetLinkIndex() == 0) {
        // The flags change first, then OnActive redraws the list so the shown rows follow the new
        // mode.
        ShowAddressMode(m_pCombo->GetValue());
        OnActive();
    }
    return CAppLnkParamList::OnUserChange(nID);
}

void CUserLnkTCPIPProperties::ShowAddressMode(DWORD dwMode)
{
    // A mode the drop-down does not offer leaves it without a selection.
    if (!m_pCombo->SetCurrentItem(dwMode))
        m_pCombo->SetCurSel(-1);
    // Only GEN_ parameters are visited, and a null pointer ends the walk early.
    POSITION pos = m_pGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pParam = m_pGroup->GetNextPtr("GEN_*", pos);
        if (pParam == nullptr)
            break;
        const CString strKey = pParam->GetKey();
        if (strKey.CompareNoCase("GEN_IPADDR") == 0 || strKey.CompareNoCase("GEN_TEXT_IP") == 0)
            continue;
        // For mode 0 (static), EN_FLAG_HIDDEN goes in the first argument and 0 in the second. Any
        // other mode swaps them. GEN_IPADDR and GEN_TEXT_IP are skipped above, so their flags
        // never change.
        pParam->ModifyFlags(dwMode == 0 ? CAppParam::EN_FLAG_HIDDEN : 0, dwMode == 0 ? 0 : CAppParam::EN_FLAG_HIDDEN);
    }
}
