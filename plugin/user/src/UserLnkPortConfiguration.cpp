/*
 * A property page that shows and sets a network node's online port configuration. When the page is
 * created, it copies a shipped online-address parameter tree into m_pOnline, flags every value as
 * unknown through m_rows, and stores the node's IP address in GEN_IPADDR. Reads and writes go
 * through m_rows with the four-byte address from ReadAddress. A read runs from "Get Values from
 * Device", or runs by itself on activation while a read is pending. A write sends either every
 * group or the group chosen by the radio buttons in m_nPart. The chassis size is prefilled from
 * the network tree and sent on its own.
 */
#include "user/UserLnkPortConfiguration.h"

#include "user/OnlineLinks.h"
#include "user/DriverAccess.h"
#include "user/PortConfigAccess.h"
#include "user/PortConfigRows.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPDevice.h"
#include "user/ToolEIPStatus.h"

#include "common/AppCtrlTreeViewNode.h"
#include "common/BaseLnkConfig.h"
#include "common/CoreRegistration.h"
#include "common/PluginGlobals.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlEditNumeric.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"
#include "platform/ui/TreeCtrl.h"

#include <cerrno>
#include <cstdlib>

IMPLEMENT_DYNCREATE(CUserLnkPortConfiguration, CAppLnkParamList)
IMPLEMENT_CORE_REGISTER_RECORD(CUserLnkPortConfiguration, "Link OnlinePortConfiguration")

namespace {

// The English and French tables are keyed by the same string id, so each id added to one table
// belongs in the other.
const ST_STRING_RESOURCE kPortLinkEnglish[] = {
    {CUserLnkPortConfiguration::IDS_CHASSIS_NOT_NUMERIC, "The chassis size must be a numeric value"},
};
const ST_STRING_RESOURCE kPortLinkFrench[] = {
    {CUserLnkPortConfiguration::IDS_CHASSIS_NOT_NUMERIC, "La taille du châssis doit être une valeur numérique"},
};

// The bundle is a function-local static, so it is built on the first call only. An id that is not
// found gives a visible text instead of an empty one: for example, id 7 gives "String 7 not
// found".
CString LoadLinkString(unsigned nId)
{
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.portlink", kPortLinkEnglish, kPortLinkFrench);
    CString strText;
    if (!s_bundle.LoadString(nId, strText))
        strText = CheckedFormat("String %d not found", static_cast<int>(nId));
    return strText;
}


// Called from RegisterTemplate, from OnUserCreate and through the template source at the end of
// the file. The Find check makes every call after the first one return without registering the
// template again for this module instance.
void EnsurePortLinkTemplate()
{
    ST_DLG_TEMPLATE tpl;
    if (CDialogTemplates::Find(AfxGetThisInstance(), CUserLnkPortConfiguration::IDD, tpl))
        return;
    tpl.nID = CUserLnkPortConfiguration::IDD;
    tpl.dwStyle = WS_CHILD | DS_SETFONT;
    tpl.cx = 422;
    tpl.cy = 278;
    tpl.strFontFace = "MS Sans Serif";
    tpl.nFontSize = 8;
    const DWORD dwButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    // Only the first radio button has WS_GROUP, so the four part buttons form a single group in
    // which one button is checked at a time.
    const DWORD dwRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
    tpl.items.push_back({CAppLnkParamList::IDC_LIST, "SysListView32", "",
                         WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 7,
                         7, 256, 200});
    tpl.items.push_back({CUserLnkPortConfiguration::IDC_GET, "BUTTON", "&Get Values from Device", dwButton, 0, 275, 7, 140, 16});
    tpl.items.push_back({-1, "BUTTON", "Set Part of Values", WS_VISIBLE | BS_GROUPBOX, 0, 275, 30, 140, 104});
    tpl.items.push_back(
        {CUserLnkPortConfiguration::IDC_PART_GENERAL, "BUTTON", "General Parameters", dwRadio | WS_GROUP | WS_TABSTOP, 0, 281, 43, 128, 12});
    tpl.items.push_back({CUserLnkPortConfiguration::IDC_PART_TCPIP, "BUTTON", "TCP/IP Parameters", dwRadio, 0, 281, 58, 128, 12});
    tpl.items.push_back({CUserLnkPortConfiguration::IDC_PART_HOST, "BUTTON", "Device Name", dwRadio, 0, 281, 73, 128, 12});
    tpl.items.push_back({CUserLnkPortConfiguration::IDC_PART_PHYSICAL, "BUTTON", "Physical Interface", dwRadio, 0, 281, 88, 128, 12});
    tpl.items.push_back(
        {CUserLnkPortConfiguration::IDC_SET_PART, "BUTTON", "Set &Values to Device", dwButton, 0, 281, 108, 128, 20});
    tpl.items.push_back({CUserLnkPortConfiguration::IDC_SET_ALL, "BUTTON", "&Set All Values to Device", dwButton, 0, 275, 140, 140, 16});
    tpl.items.push_back({CUserLnkPortConfiguration::IDC_CHASSIS_BOX, "BUTTON", "Chassis Size (decimal)", WS_VISIBLE | BS_GROUPBOX, 0, 271,
                         162, 148, 45});
    tpl.items.push_back({CUserLnkPortConfiguration::IDC_CHASSIS_SIZE, "EDIT", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP, 0, 275, 173, 140, 12});
    tpl.items.push_back(
        {CUserLnkPortConfiguration::IDC_SET_CHASSIS, "BUTTON", "Set Ch&assis Size in the Device", dwButton, 0, 275, 188, 140, 14});
    tpl.items.push_back({CUserLnkPortConfiguration::IDC_DESCRIPTION_BOX, "BUTTON", "Description", WS_VISIBLE | BS_GROUPBOX, 0, 7, 212, 408,
                         59});
    tpl.items.push_back({13515, "EDIT", "", WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 13, 224, 396,
                         42});
    // Localisation runs before Register, so the registered template already holds the translated
    // texts.
    LocalisePortTemplate(tpl);
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
}

// Returns null when the network link is missing, when it has no selected node, or when that node
// has no group.
CAppParamGroup* SelectedNetNode()
{
    CBaseLnkConfig* pNetwork = GetNetConfigLink();
    CAppParam* pNode = pNetwork != nullptr ? pNetwork->GetSelectedNode() : nullptr;
    return pNode != nullptr ? pNode->GetGroup() : nullptr;
}

} // namespace

void CUserLnkPortConfiguration::RegisterTemplate()
{
    EnsurePortLinkTemplate();
}

void CUserLnkPortConfiguration::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserLnkPortConfiguration");
}

// A value not yet read is also read-only in this window until the first read.
CUserLnkPortConfiguration::CUserLnkPortConfiguration() : m_rows(CPortConfigRows::EN_READ_ONLY) {}

CUserLnkPortConfiguration::~CUserLnkPortConfiguration() = default;

// If there is no shipped address tree, or its copy is not a group, the method returns early and
// leaves m_pOnline empty. After that, any read or write of the address throws in ReadAddress.
void CUserLnkPortConfiguration::OnUserCreate()
{
    CAppParamGroup* pShipped = FindShippedOnlineAddress();
    if (pShipped == nullptr)
        return;
    m_pOnline.reset(dynamic_cast<CAppParamGroup*>(CopyParamTree(pShipped)));
    if (!m_pOnline)
        return;
    // Values are flagged unknown before the tree is handed to the list, so the list's first
    // display already shows them as not read.
    m_rows.MarkUnknown(m_pOnline.get());
    SetUserParam(m_pOnline.get());
    if (CAppParam* pHost = m_pOnline->_GetAt("NET_HOST"))
        pHost->ModifyFlags(CPortConfigRows::EN_HIDDEN, 0);
    CByteArray arrAddress;
    GetNodeIPAddress(arrAddress);
    CAppParam* pAddress = m_pOnline->_GetAt("GEN_IPADDR");
    if (pAddress == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    pAddress->SetData(arrAddress);
    // The template must exist before AddView creates the page from IDD.
    EnsurePortLinkTemplate();
    AddView(IDD, CString());
}

// All controls are registered before PrepareChassisSize, which depends on m_pChassisSize. The base
// class initialisation runs last.
BOOL CUserLnkPortConfiguration::OnUserInit()
{
    AddCtrl(IDC_GET, new CAppCtrlButton);
    AddCtrl(IDC_SET_ALL, new CAppCtrlButton);
    AddCtrl(IDC_SET_PART, new CAppCtrlButton);
    m_pFirstRadio = AddCtrl(IDC_PART_GENERAL, new CAppCtrlCheck);
    AddCtrl(IDC_PART_TCPIP, new CAppCtrlCheck);
    AddCtrl(IDC_PART_PHYSICAL, new CAppCtrlCheck);
    AddCtrl(IDC_PART_HOST, new CAppCtrlCheck);
    m_pChassisSize = AddCtrl(IDC_CHASSIS_SIZE, new CAppCtrlEditNumeric(0));
    AddCtrl(IDC_SET_CHASSIS, new CAppCtrlButton);
    m_pFirstRadio->SetValue(BST_CHECKED);
    PrepareChassisSize();
    return CAppLnkParamList::OnUserInit();
}

// If the selected node has a nonzero adapter kind, all three chassis controls are hidden.
// Otherwise, the method acts only on a node whose key contains NET_EQUIP. It counts that node's
// children in the tree and shows one less than the count: for example, a count of 5 shows 4. A
// node with no children leaves the field at 0.
void CUserLnkPortConfiguration::PrepareChassisSize()
{
    CAppParamGroup* pNode = SelectedNetNode();
    if (pNode == nullptr)
        return;
    if (GetEdsAdapterKind(pNode) != 0) {
        CWnd* pPage = m_pChassisSize->GetParent();
        for (UINT nId : {UINT(IDC_SET_CHASSIS), UINT(IDC_CHASSIS_SIZE), UINT(IDC_CHASSIS_BOX)})
            if (CWnd* pWnd = pPage != nullptr ? pPage->GetDlgItem(static_cast<int>(nId)) : nullptr)
                pWnd->ShowWindow(SW_HIDE);
        return;
    }
    if (CString(pNode->GetKey()).Find("NET_EQUIP") < 0)
        return;
    CBaseLnkConfig* pNetwork = GetNetConfigLink();
    CAppCtrlTreeViewNode* pTreeNode = pNetwork->GetTreeNode();
    CTreeCtrl* pTree = pTreeNode != nullptr ? pTreeNode->GetTreeCtrl() : nullptr;
    HTREEITEM hItem = pTreeNode != nullptr ? pTreeNode->FindItem(pNode->GetKey()) : nullptr;
    HTREEITEM hFirst = pTree != nullptr && hItem != nullptr ? pTree->GetChildItem(hItem) : nullptr;
    if (hFirst == nullptr)
        return;
    const int nCount = CountTreeChildren(hFirst, pTree);
    if (nCount > 0)
        m_pChassisSize->SetValue(CAppVariant(COleVariant(static_cast<LONG>(nCount - 1))));
}

void CUserLnkPortConfiguration::OnUserActive()
{
    // Opened online, the window reads the device at once, as "Get Values from Device" does.
    if (m_rows.IsReadPending() && m_pOnline != nullptr && GetDriverAccess().IsOnline()) {
        // OnGetValues calls back into this method. The second pass reaches the styling code below
        // only once IsReadPending is false.
        OnGetValues();
        return;
    }
    CAppLnkParamList::OnUserActive();
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    CBaseLnkConfig* pNetwork = GetNetConfigLink();
    // The lambda maps a row index to its parameter so that m_rows can style each row. The
    // resources argument is null when there is no network link.
    m_rows.StyleRows(pList, [this, pList](int nRow) { return GetParam(pList, nRow); },
                     pNetwork != nullptr ? pNetwork->GetResources() : nullptr);
    pList->SizeColumns();
    // The selected row's reason follows its value when a read changes it.
    ShowDescription(GetParam(pList, pList->GetCurrentItem()));
    pList->UpdateWindow();
}

// Cell 1 is the value column. The size check guards lists that have fewer cells.
void CUserLnkPortConfiguration::DefaultValueColumn(CStringArray& arrCells, CAppParam* pParam)
{
    CAppLnkParamList::DefaultValueColumn(arrCells, pParam);
    // A value not read shows empty; the description says why.
    if (pParam->IsFlagsEnable(CPortConfigRows::EN_UNKNOWN) && arrCells.GetSize() > 1)
        arrCells[1].Empty();
}

// The parameter's own help comes first and the not-read reason is added on a new line. If the help
// is empty, only the reason is shown.
void CUserLnkPortConfiguration::ShowDescription(CAppParam* pParam)
{
    if (pParam == nullptr)
        return;
    SetDescription(pParam);
    if (!pParam->IsFlagsEnable(CPortConfigRows::EN_UNKNOWN))
        return;
    const CString strHelp = pParam->GetHelp();
    const CString strReason = m_rows.NotReadReason();
    SetHelpValue(strHelp.IsEmpty() ? strReason : strHelp + "\r\n" + strReason);
}

BOOL CUserLnkPortConfiguration::OnUserExit()
{
    return CAppLnkParamList::OnUserExit();
}

// Throws when there is no online tree or it has no GEN_IPADDR. SetSize truncates or zero-pads the
// data to exactly four bytes.
void CUserLnkPortConfiguration::ReadAddress(CByteArray& arrAddress)
{
    CAppParam* pAddress = m_pOnline != nullptr ? m_pOnline->_GetAt("GEN_IPADDR") : nullptr;
    if (pAddress == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    pAddress->GetData(arrAddress);
    arrAddress.SetSize(4);
}

void CUserLnkPortConfiguration::OnGetValues()
{
    CByteArray arrAddress;
    ReadAddress(arrAddress);
    m_rows.Read(m_pOnline.get(), arrAddress);
    OnUserActive();
}

BOOL CUserLnkPortConfiguration::OnListChange()
{
    CAppCtrlList* pList = nullptr;
    GetCtrl(IDC_LIST, pList);
    const CAppLnkWnd::EN_OPERATION_TYPE type = pList->GetOnChangeType();
    // The edited row is taken before the base handler runs, so it is the row whose in-place edit
    // is ending.
    CAppParam* pEdited = type == EN_OPERATION_END_EDIT ? GetParam(pList, pList->GetInPlaceRow()) : nullptr;
    const BOOL bResult = CAppLnkParamList::OnUserChange(IDC_LIST);
    // The unknown flag is cleared only when the base handler accepted the edit.
    if (bResult && pEdited != nullptr && pEdited->IsFlagsEnable(CPortConfigRows::EN_UNKNOWN)) {
        // What the user typed is shown as typed, no longer as a value not read.
        pEdited->ModifyFlags(CPortConfigRows::EN_UNKNOWN, 0);
        OnUserActive();
    }
    if (type == EN_OPERATION_SELECT)
        ShowDescription(GetParam(pList, pList->GetCurrentItem()));
    return bResult;
}

// Validation examples: "12" sends 12 and " 7 " is trimmed to 7. The values "", "-3", "12a" and
// "65535" all show the message. The explicit '-' test is needed because strtoul would otherwise
// accept a negated value. The largest size accepted is 65534, since 65534 + 1 still fits in 16
// bits.
BOOL CUserLnkPortConfiguration::OnSetChassisSize()
{
    CByteArray arrAddress;
    ReadAddress(arrAddress);
    const CString strText = m_pChassisSize->GetWindowText().Trim();
    char* pszEnd = nullptr;
    errno = 0;
    const unsigned long ulSize = std::strtoul(strText.GetString(), &pszEnd, 10);
    // The device takes the size plus one in a 16-bit word.
    if (strText.IsEmpty() || strText[0] == '-' || pszEnd == nullptr || *pszEnd != '\0' || errno != 0 ||
        ulSize >= 0xFFFF) {
        AfxMessageBox(LoadLinkString(IDS_CHASSIS_NOT_NUMERIC), MB_OK);
        return FALSE;
    }
    SetChassisSizeOnline(static_cast<WORD>(ulSize), arrAddress.GetData());
    return TRUE;
}

// A radio button only records its group in m_nPart and then falls through to the base handler. A
// failed part write, or a rejected chassis size, returns TRUE without calling the base handler.
// "Set All" passes -1 as the group and never calls the base handler.
BOOL CUserLnkPortConfiguration::OnUserChange(UINT nID)
{
    switch (nID) {
    case IDC_LIST:
        return OnListChange();
    case IDC_GET:
        OnGetValues();
        return TRUE;
    case IDC_PART_GENERAL:
        m_nPart = CPortConfigAccess::GROUP_GENERAL;
        break;
    case IDC_PART_TCPIP:
        m_nPart = CPortConfigAccess::GROUP_TCPIP;
        break;
    case IDC_PART_HOST:
        m_nPart = CPortConfigAccess::GROUP_HOST_NAME;
        break;
    case IDC_PART_PHYSICAL:
        m_nPart = CPortConfigAccess::GROUP_PHYSICAL;
        break;
    case IDC_SET_PART:
        if (!m_rows.Write(m_pOnline.get(), static_cast<int>(m_nPart)))
            return TRUE;
        OnUserActive();
        break;
    case IDC_SET_ALL:
        if (m_rows.Write(m_pOnline.get(), -1))
            OnUserActive();
        return TRUE;
    case IDC_SET_CHASSIS:
        if (!OnSetChassisSize())
            return TRUE;
        break;
    default:
        break;
    }
    return CAppLnkParamList::OnUserChange(nID);
}

// Registers EnsurePortLinkTemplate as a further template source. The Find check at its start keeps
// this from registering the template twice.
TARVIC_TEMPLATE_SOURCE(&EnsurePortLinkTemplate);
