// "Link DHCP List": the enabled EtherNet/IP devices of the channel with the
// settings the module's DHCP server hands them, edited in place; the device
// settings are copied when the page opens and put back by a cancel.
#include "pages/UserLinks.h"

#include "user/PageRuleResource.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPChannel.h"

#include "common/CoreRegistration.h"
#include "common/PluginGlobals.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"

IMPLEMENT_DYNCREATE(CUserLnkDHCPList, CAppLnkSheet)
IMPLEMENT_CORE_REGISTER_RECORD(CUserLnkDHCPList, "Link DHCP List")

namespace {

// The order of these keys must match the slot order in SavedSlot, since both are indexed by the
// same 0 to 5 key number.
const char* const kSavedKeys[] = {"NET_IPADDR", "NET_ENABLE_DHCP", "NET_DHCP_TYPE", "NET_MAC_ADDRESS", "NET_HOST",
                                  "AUTOLINK"};

// nKey must lie in 0 to 5; it selects the field of pSaved that holds the copy for
// kSavedKeys[nKey].
CAppParam** SavedSlot(ST_DHCP_SAVED_DEVICE* pSaved, int nKey)
{
    CAppParam** apSlots[] = {&pSaved->pIpAddress, &pSaved->pEnableDhcp, &pSaved->pDhcpType, &pSaved->pMacAddress,
                             &pSaved->pHost, &pSaved->pAutoLink};
    return apSlots[nKey];
}

// Returns FALSE for a missing key, for a group, or for a value that cannot convert to an unsigned
// 32-bit number, and then leaves dwValue unchanged. Callers' initial values therefore act as
// defaults.
BOOL ReadNumber(CAppParamGroup* pDevice, const char* pszKey, DWORD& dwValue)
{
    CAppParam* pParam = pDevice->_GetAt(pszKey);
    if (pParam == nullptr || pParam->GetGroup() != nullptr)
        return FALSE;
    CAppVariant v = pParam->GetVariant();
    if (!TryChangeType(v, VT_UI4))
        return FALSE;
    dwValue = v.ulVal;
    return TRUE;
}

// The devices the list shows, in the root's order.
template <class F>
void ForEachListedDevice(CAppParamGroup* pRoot, F&& fn)
{
    POSITION pos = pRoot->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* pChild = pRoot->GetNextPtr(pos);
        CAppParamGroup* pDevice = pChild != nullptr ? pChild->GetGroup() : nullptr;
        if (pDevice == nullptr || pDevice->GetAlias() != "EQUIPMENT_PROFILE_EIP")
            continue;
        // Starting at 1 keeps a device whose state is missing or unreadable in the list; only a
        // state that reads 0 hides it.
        DWORD dwState = 1;
        if (ReadNumber(pDevice, "EQUIPMENT STATE", dwState) && dwState == 0)
            continue;
        fn(pDevice);
    }
}

} // namespace

void CUserLnkDHCPList::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CUserLnkDHCPList"); }

CUserLnkDHCPList::CUserLnkDHCPList() = default;

CUserLnkDHCPList::~CUserLnkDHCPList()
{
    // Until OnCancel hands the copies to the devices, the page owns them and frees them here.
    // After a cancel, m_bRestored is set and only the records themselves are freed.
    for (INT_PTR i = 0; i < m_arSaved.GetSize(); ++i) {
        auto* pSaved = static_cast<ST_DHCP_SAVED_DEVICE*>(m_arSaved[i]);
        if (!m_bRestored)
            for (int nKey = 0; nKey < 6; ++nKey)
                delete *SavedSlot(pSaved, nKey);
        delete pSaved;
    }
    m_arSaved.RemoveAll();
}

void CUserLnkDHCPList::OnUserCreate()
{
    RegisterUserLinkTemplates();
    AddView(IDD_DHCP, CString());
}

BOOL CUserLnkDHCPList::OnUserInit()
{
    // The list and check box are fetched again by id in the other handlers, so they are added
    // here, before any of those handlers runs.
    CAppCtrlList* pList = AddCtrl(IDC_LIST, new CAppCtrlList());
    m_pCheck = AddCtrl(IDC_DISABLE, new CAppCtrlCheck());
    if (GetResources() != nullptr && !m_imageList.IsValid())
        AppBuildImageList(*GetResources()->GetImageList(), m_imageList);
    if (m_imageList.IsValid())
        pList->SetImageList(&m_imageList);
    pList->SetModeEditInPlace(TRUE);
    // The five column titles come from consecutive string ids starting at IDS_PAGE_DHCP_NUMBER.
    // Their order matches the columns FillList writes: number, address, DHCP enable, type and
    // identifier.
    for (unsigned i = 0; i < 5; ++i)
        pList->AddColumn(LoadPageRuleString(IDS_PAGE_DHCP_NUMBER + i));
    // The snapshot is taken at init, before any in-place edit, so a cancel goes back to the values
    // the page opened with.
    SaveDevices();
    return CAppLnkSheet::OnUserInit();
}

void CUserLnkDHCPList::OnUserActive()
{
    CAppParamGroup* pGroup = nullptr;
    GetParam(pGroup);
    // The list is rebuilt on every activation and after each toggle of the check box.
    FillList();
}

BOOL CUserLnkDHCPList::OnUserExit()
{
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    // Any open in-place edit is ended before the rule is checked.
    pList->OnExitInPlaceControl();
    CAppParam* pParam = GetUserParam();
    if (IsFlagsEnable(EN_FLAG_READONLY) || (pParam != nullptr && pParam->IsFlagsEnable(EN_PARAM_READONLY)) ||
        GetCheckRule() == nullptr)
        return TRUE;
    return GetCheckRule()->IsValid();
}

BOOL CUserLnkDHCPList::OnUserChange(UINT nID)
{
    if (nID == IDC_DISABLE) {
        const UINT nCheck = m_pCheck->GetValue();
        // Any check value other than 0 or 1 writes nothing.
        if (nCheck == 0 || nCheck == 1) {
            CAppParamGroup* pGroup = nullptr;
            GetParam(pGroup);
            pGroup->SetValue("DISABLE_DHCP_SERVER", static_cast<DWORD>(nCheck));
            // Refilling updates the columns that depend on whether the server is disabled.
            OnUserActive();
        }
        return TRUE;
    }
    if (nID == IDC_LIST) {
        CAppCtrlList* pList = nullptr;
        GetCtrl(IDC_LIST, pList);
        // A double click opens no properties here.
        if (pList->GetOnChangeType() == EN_OPERATION_PROPERTIES)
            return TRUE;
        // Every other list operation goes to OnListChange with the multi-column data.
        return OnListChange(nID, m_pMultiColumns.Get());
    }
    return TRUE;
}

void CUserLnkDHCPList::FillList()
{
    CAppParamGroup* pGroup = nullptr;
    GetParam(pGroup);
    // When the flag is missing or unreadable it stays 0, so the server counts as on.
    DWORD dwDisabled = 0;
    ReadNumber(pGroup, "DISABLE_DHCP_SERVER", dwDisabled);
    m_pCheck->SetValue(dwDisabled);
    CAppParamGroup* pRoot = GetConfigRoot();
    if (pRoot == nullptr)
        return;
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    pList->RemoveAll();
    CAppResources* pResources = GetResources();
    const int nImage = pResources != nullptr ? static_cast<int>(pResources->GetImageIndex(CString("None"), CString())) : 0;
    ForEachListedDevice(pRoot, [&](CAppParamGroup* pDevice) {
        CString strText;
        pDevice->FindFmtValue("KESTRANE NUMBER", strText, pResources);
        // Each row's item data is the device group itself, so later in-place edits can work on
        // that device.
        const int nRow = pList->AddItem(reinterpret_cast<DWORD_PTR>(static_cast<CObject*>(pDevice)), strText, nImage);
        strText.Empty();
        pDevice->FindFmtValue("NET_IPADDR", strText, pResources);
        pList->SetText(strText, nRow, 1);
        DWORD dwEnable = 0;
        // Columns 3 and 4 get text only when the server is on and the device's NET_ENABLE_DHCP
        // reads 1. With the server disabled, column 2 shows ### and columns 3 and 4 stay empty.
        const BOOL bEnabled = dwDisabled == 0 && ReadNumber(pDevice, "NET_ENABLE_DHCP", dwEnable) && dwEnable == 1;
        strText.Empty();
        if (dwDisabled != 0)
            strText = "###";
        else
            pDevice->FindFmtValue("NET_ENABLE_DHCP", strText, pResources);
        pList->SetText(strText, nRow, 2);
        CString strType;
        CString strIdentifier;
        if (bEnabled) {
            pDevice->FindFmtValue("NET_DHCP_TYPE", strType, pResources);
            DWORD dwType = 0;
            const BOOL bType = ReadNumber(pDevice, "NET_DHCP_TYPE", dwType);
            // A type of 0, or an unreadable type, shows the MAC address; any other type shows the
            // host name.
            pDevice->FindFmtValue(!bType || dwType == 0 ? "NET_MAC_ADDRESS" : "NET_HOST", strIdentifier, pResources);
        }
        pList->SetText(strType, nRow, 3);
        pList->SetText(strIdentifier, nRow, 4);
    });
}

void CUserLnkDHCPList::SaveDevices()
{
    CAppParamGroup* pRoot = GetConfigRoot();
    if (pRoot == nullptr)
        return;
    // This uses the same filter as FillList, so the saved devices are the ones listed when the
    // page opened.
    ForEachListedDevice(pRoot, [&](CAppParamGroup* pDevice) {
        auto* pSaved = new ST_DHCP_SAVED_DEVICE;
        // A key the device lacks gets no copy, and OnCancel touches only keys whose slot holds a
        // copy.
        for (int nKey = 0; nKey < 6; ++nKey)
            if (CAppParam* pParam = pDevice->_GetAt(kSavedKeys[nKey]))
                *SavedSlot(pSaved, nKey) = CopyParamTree(pParam);
        pSaved->pDevice = pDevice;
        m_arSaved.Add(pSaved);
    });
}

BOOL CUserLnkDHCPList::GetCustomInPlaceParam(CAppParam*& pParam, int, int nColumn, BOOL bBegin)
{
    // On entry pParam is the row's device; on exit it is the parameter to edit, or null when the
    // cell may not be edited.
    CAppParamGroup* pDevice = pParam != nullptr ? pParam->GetGroup() : nullptr;
    pParam = nullptr;
    if (pDevice == nullptr)
        return FALSE;
    // Without a check box, the server counts as on.
    const BOOL bServerOn = m_pCheck == nullptr || m_pCheck->GetValue() == 0;
    DWORD dwEnable = 0;
    const BOOL bEnabled = bServerOn && ReadNumber(pDevice, "NET_ENABLE_DHCP", dwEnable) && dwEnable == 1;
    CAppParam* pChosen = nullptr;
    switch (nColumn) {
    case 1:
        // At the end of an address edit, bBegin is FALSE and the entered bytes must number at
        // least 4 and pass CheckTCPIPAddresses, or the edit is refused.
        if (!bBegin) {
            CAppCtrlList* pList = nullptr;
            GetCtrl(IDC_LIST, pList);
            CByteArray arrBytes;
            pList->GetInPlaceArray(arrBytes);
            if (arrBytes.GetSize() < 4 || !CheckTCPIPAddresses(arrBytes.GetData(), TRUE))
                return FALSE;
        }
        pChosen = pDevice->_GetAt("NET_IPADDR");
        break;
    case 2:
        if (bServerOn)
            pChosen = pDevice->_GetAt("NET_ENABLE_DHCP");
        break;
    case 3:
        if (bEnabled)
            pChosen = pDevice->_GetAt("NET_DHCP_TYPE");
        break;
    case 4: {
        DWORD dwType = 0;
        // Unlike FillList, this column needs a readable type; an unreadable type makes the cell
        // not editable.
        if (bEnabled && ReadNumber(pDevice, "NET_DHCP_TYPE", dwType))
            pChosen = pDevice->_GetAt(dwType == 0 ? "NET_MAC_ADDRESS" : "NET_HOST");
        break;
    }
    default:
        break;
    }
    // This runs at both the start and the end of an edit, so even an edit that is abandoned clears
    // the flags. These three keys are among the saved ones, so a cancel puts them back.
    if (pChosen != nullptr) {
        // An edited device is no longer taken over by the automatic link.
        pDevice->FindResetFlags("NET_IPADDR", CAppParam::EN_FLAG_READ_ONLY);
        pDevice->FindResetFlags("NET_HOST", CAppParam::EN_FLAG_READ_ONLY);
        pDevice->SetValue("AUTOLINK", static_cast<DWORD>(0));
    }
    pParam = pChosen;
    return pChosen != nullptr;
}

void CUserLnkDHCPList::OnCancel()
{
    // Restoring happens at most once, because the copies change owner on the first run.
    if (m_bRestored)
        return;
    for (INT_PTR i = 0; i < m_arSaved.GetSize(); ++i) {
        auto* pSaved = static_cast<ST_DHCP_SAVED_DEVICE*>(m_arSaved[i]);
        for (int nKey = 0; nKey < 6; ++nKey) {
            CAppParam*& pCopy = *SavedSlot(pSaved, nKey);
            if (pCopy == nullptr)
                continue;
            // The current parameter is removed first, so SetAt with EN_ADD_KEY adds the copy under
            // a key that no longer exists. The device then owns the copy, which is why the
            // destructor stops deleting copies once m_bRestored is set.
            pSaved->pDevice->RemoveParam(kSavedKeys[nKey]);
            pSaved->pDevice->SetAt(kSavedKeys[nKey], pCopy, CAppParamGroup::EN_ADD_KEY);
        }
    }
    m_bRestored = TRUE;
}
