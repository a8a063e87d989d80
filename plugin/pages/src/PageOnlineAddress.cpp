/*
 * Shows and edits a device's port configuration: a list of the rows in its ONLINE_ADDRESS group,
 * with buttons to read them from the device, write one of four parts, or write them all.
 * OnSetActive copies the configured NET_IPADDR and NET_HOST into the online group, refills the
 * list, and reads the device if a read is pending. OnKillActive writes the online host back to
 * NET_HOST and, when it changed, turns off automatic linking. m_rows holds the read state and
 * performs every read and write. One shared query, which SetOnlineQuery can replace, decides
 * whether the tool counts as online.
 */
#include "pages/PageOnlineAddress.h"
#include "pages/PagesResource.h"

#include "user/DriverAccess.h"
#include "user/PortConfigRows.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"
#include "platform/ui/PropertySheet.h"

#include <algorithm>

namespace {

constexpr UINT kHidden = CPortConfigRows::EN_HIDDEN;
constexpr UINT kReadOnly = CPortConfigRows::EN_READ_ONLY;

CPageOnlineAddress::OnlineQuery& AddressPageOnlineQuery()
{
    // This function-local static is shared by every page. While it is empty, driver access
    // decides.
    static CPageOnlineAddress::OnlineQuery s_query;
    return s_query;
}

BOOL ToolOnline()
{
    return AddressPageOnlineQuery() ? AddressPageOnlineQuery()() : GetDriverAccess().IsOnline();
}


// The template is built in code, in dialog units, only if none is registered yet, and it is
// localised before it is registered.
void EnsureOnlineAddressTemplate()
{
    ST_DLG_TEMPLATE tpl;
    if (CDialogTemplates::Find(AfxGetThisInstance(), CPageOnlineAddress::IDD, tpl))
        return;
    tpl.nID = CPageOnlineAddress::IDD;
    tpl.strTitle = LoadPagesString(IDS_PAGES_PORT_PAGE_TITLE);
    tpl.dwStyle = WS_CHILD | DS_SETFONT;
    tpl.cx = 360;
    tpl.cy = 299;
    tpl.strFontFace = "MS Sans Serif";
    tpl.nFontSize = 8;
    const DWORD dwButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD dwRadio = WS_VISIBLE | BS_AUTORADIOBUTTON;
    using P = CPageOnlineAddress;
    tpl.items.push_back({P::IDC_LIST, "SysListView32", "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT, 0, 7, 7,
                         206, 222});
    tpl.items.push_back({P::IDC_GET, "BUTTON", "&Get Values from Device", dwButton, 0, 220, 7, 133, 16});
    tpl.items.push_back({-1, "BUTTON", "Set Part of Values", WS_VISIBLE | BS_GROUPBOX, 0, 220, 32, 133, 104});
    // WS_GROUP on the first radio makes the four buttons one group, so only one can be checked.
    tpl.items.push_back({P::IDC_PART_GENERAL, "BUTTON", "General Parameters", dwRadio | WS_GROUP | WS_TABSTOP, 0, 226,
                         45, 122, 12});
    tpl.items.push_back({P::IDC_PART_TCPIP, "BUTTON", "TCP/IP Parameters", dwRadio, 0, 226, 60, 122, 12});
    tpl.items.push_back({P::IDC_PART_HOST, "BUTTON", "Host Name", dwRadio, 0, 226, 75, 122, 12});
    tpl.items.push_back({P::IDC_PART_PHYSICAL, "BUTTON", "Physical Interface", dwRadio, 0, 226, 90, 122, 12});
    tpl.items.push_back({P::IDC_SET_PART, "BUTTON", "Set &Values to Device", dwButton, 0, 226, 112, 122, 16});
    tpl.items.push_back({P::IDC_SET_ALL, "BUTTON", "&Set All Values to Device", dwButton, 0, 220, 144, 133, 16});
    tpl.items.push_back({P::IDC_DESCRIPTION_BOX, "BUTTON", "Description", WS_VISIBLE | BS_GROUPBOX, 0, 7, 233, 346,
                         59});
    tpl.items.push_back({CMFCCtrlList::IDC_HELP_TEXT, "EDIT", "",
                         WS_VISIBLE | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 13, 245, 334, 42});
    LocalisePortTemplate(tpl);
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
}

// The configured address's raw bytes are copied as they are. Callers must pass two non-null
// parameters.
void CopyAddress(CAppParam* pFrom, CAppParam* pTo)
{
    CByteArray arr;
    pFrom->GetData(arr);
    pTo->SetData(arr);
}

// The position in this array is the part index: 0 for general, 1 for TCP/IP, 2 for host, 3 for
// physical. m_nPart passes this index to m_rows.Write.
const int kParts[] = {CPageOnlineAddress::IDC_PART_GENERAL, CPageOnlineAddress::IDC_PART_TCPIP,
                      CPageOnlineAddress::IDC_PART_HOST, CPageOnlineAddress::IDC_PART_PHYSICAL};

} // namespace

// The previous query is returned so the caller can put it back.
CPageOnlineAddress::OnlineQuery CPageOnlineAddress::SetOnlineQuery(OnlineQuery query)
{
    OnlineQuery previous = AddressPageOnlineQuery();
    AddressPageOnlineQuery() = std::move(query);
    return previous;
}

CPageOnlineAddress::CPageOnlineAddress(CAppParam* pParam, CAppResources* pResources)
    : CHelpPage(IDD), m_pNode(pParam), m_pResources(pResources)
{
    EnsureOnlineAddressTemplate();
    m_strHelpTopic = "Port tab";
}

CAppParamGroup* CPageOnlineAddress::GetHelpProfile()
{
    if (m_pResources == nullptr || m_pNode == nullptr)
        return nullptr;
    return m_pResources->FindProfile(m_pNode);
}

void CPageOnlineAddress::DoDataExchange(CDataExchange* pDX)
{
    CHelpPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_SET_ALL, m_btnSetAll);
    DDX_Control(pDX, IDC_SET_PART, m_btnSetPart);
    DDX_Control(pDX, IDC_GET, m_btnGet);
    // The radio group as the index of its checked button.
    if (pDX->m_bSaveAndValidate) {
        // When no radio is checked, m_nPart becomes -1; a value outside 0..3 unchecks all four
        // buttons on the way out.
        m_nPart = CheckedPart();
    } else {
        for (int i = 0; i < 4; ++i)
            CheckDlgButton(kParts[i], i == m_nPart ? BST_CHECKED : BST_UNCHECKED);
    }
    DDX_Control(pDX, IDC_LIST, m_list);
}

int CPageOnlineAddress::CheckedPart() const
{
    for (int i = 0; i < 4; ++i)
        if (IsDlgButtonChecked(kParts[i]) == BST_CHECKED)
            return i;
    return -1;
}

BOOL CPageOnlineAddress::OnInitDialog()
{
    CHelpPage::OnInitDialog();
    m_list.InitColumns(1);
    CAppParamGroup* pNode = dynamic_cast<CAppParamGroup*>(m_pNode);
    // Without an ONLINE_ADDRESS subgroup, the list is not bound to any group.
    m_pOnline = pNode != nullptr ? dynamic_cast<CAppParamGroup*>(pNode->_GetAt("ONLINE_ADDRESS")) : nullptr;
    if (m_pOnline != nullptr) {
        // Rows are marked unknown before binding, so every value starts as unread.
        m_rows.MarkUnknown(m_pOnline);
        m_list.SetParamGroup(&CPageOnlineAddress::StyleRows, m_pOnline, m_pResources);
    }
    m_list.SetNotReadReason([this](CAppParam*) { return m_rows.NotReadReason(); });
    m_list.FillList();
    // General is checked at first, whatever m_nPart holds.
    CheckDlgButton(IDC_PART_GENERAL, BST_CHECKED);
    return TRUE;
}

BOOL CPageOnlineAddress::OnSetActive()
{
    // If the lambda returns early, bResult stays FALSE and the page is not activated.
    BOOL bResult = FALSE;
    GuardedPageCall("Port Configuration page", [&] {
        const BOOL bOnline = ToolOnline();
        // Get and both Set buttons work only while online.
        for (int nId : {IDC_GET, IDC_SET_PART, IDC_SET_ALL})
            if (CWnd* pButton = GetDlgItem(nId))
                pButton->EnableWindow(bOnline);
        CAppParamGroup* pNode = dynamic_cast<CAppParamGroup*>(m_pNode);
        if (pNode == nullptr)
            return;
        CAppParam* pNewAddress = pNode->_GetAt("ONLINE_ADDRESS\\GEN_NEWIPADDR");
        if (pNewAddress == nullptr)
            return; // the page cannot be shown without it
        CAppParam* pAddress = pNode->_GetAt("ONLINE_ADDRESS\\GEN_IPADDR");
        CAppParam* pConfigured = pNode->_GetAt("NET_IPADDR");
        if (pAddress != nullptr && pConfigured != nullptr) {
            // Both the current and the new address start as the configured address. The current
            // address is always read-only, and the new one is read-only exactly when the
            // configured address is.
            CopyAddress(pConfigured, pAddress);
            CopyAddress(pConfigured, pNewAddress);
            pAddress->ModifyFlags(0, kReadOnly);
            if (pConfigured->GetFlags() & kReadOnly)
                pNewAddress->ModifyFlags(0, kReadOnly);
            else
                pNewAddress->ModifyFlags(kReadOnly, 0);
        }
        CAppParam* pHost = pNode->_GetAt("NET_HOST");
        CAppParam* pOnlineHost = pNode->_GetAt("ONLINE_ADDRESS\\NET_HOST");
        if (pHost != nullptr && pOnlineHost != nullptr) {
            CString strHost;
            pHost->GetValue(strHost);
            pOnlineHost->SetValue(strHost);
            // The online host is made visible and editable.
            pOnlineHost->ModifyFlags(kReadOnly | kHidden, 0);
        }
        // The list is refilled with the copied values before the base activation.
        Refill();
        bResult = CHelpPage::OnSetActive();
        // Online, the page reads the device when it opens, as Get does: no value is shown unread.
        if (bOnline && m_rows.IsReadPending())
            OnGetValues();
    });
    return bResult;
}

BOOL CPageOnlineAddress::OnKillActive()
{
    GuardedPageCall("Port Configuration page", [&] {
        CAppParamGroup* pNode = dynamic_cast<CAppParamGroup*>(m_pNode);
        CAppParam* pOnlineHost = pNode != nullptr ? pNode->_GetAt("ONLINE_ADDRESS\\NET_HOST") : nullptr;
        // The host is synchronised only while online and when the online host row exists.
        if (!ToolOnline() || pOnlineHost == nullptr)
            return;
        CString strOnline;
        pOnlineHost->GetValue(strOnline);
        CAppParam* pHost = pNode->_GetAt("NET_HOST");
        CString strHost;
        if (pHost != nullptr)
            pHost->GetValue(strHost);
        // A changed host turns automatic linking off in both the node and the first page's
        // checkbox, and makes NET_HOST editable.
        if (strOnline != strHost) {
            if (CAppParam* pAutoLink = pNode->_GetAt("AUTOLINK"))
                pAutoLink->SetValue(DWORD{0});
            CPropertySheet* pSheet = GetParentSheet();
            CPropertyPage* pFirst = pSheet != nullptr ? pSheet->GetPage(0) : nullptr;
            if (pFirst != nullptr && pFirst->GetDlgItem(IDC_LINK_PARAMETERS) != nullptr)
                pFirst->CheckDlgButton(IDC_LINK_PARAMETERS, BST_UNCHECKED);
            if (pHost != nullptr)
                pHost->ModifyFlags(kReadOnly, 0);
        }
        // NET_HOST always takes the online value, even when it did not change.
        if (pHost != nullptr)
            pHost->SetValue(strOnline);
    });
    // The base call is made outside the guard, so it runs even when the guarded body fails.
    return CHelpPage::OnKillActive();
}

BOOL CPageOnlineAddress::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        switch (LOWORD(wParam)) {
        case IDC_GET:
            GuardedPageCall("Port Configuration page", [this] { OnGetValues(); });
            return TRUE;
        case IDC_SET_PART:
            GuardedPageCall("Port Configuration page", [this] { OnSetValues(); });
            return TRUE;
        case IDC_SET_ALL:
            GuardedPageCall("Port Configuration page", [this] { OnSetAllValues(); });
            return TRUE;
        default:
            break;
        }
    }
    return CHelpPage::OnCommand(wParam, lParam);
}

void CPageOnlineAddress::OnGetValues()
{
    CAppParamGroup* pDevice = m_pOnline != nullptr ? m_pOnline->GetParent() : nullptr;
    // The read goes to the configured NET_IPADDR, not to the new address shown in the list.
    CAppParam* pConfigured = pDevice != nullptr ? pDevice->_GetAt("NET_IPADDR") : nullptr;
    if (pConfigured == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CByteArray arrAddress;
    pConfigured->GetData(arrAddress);
    // The address is forced to exactly 4 bytes before the read.
    arrAddress.SetSize(4);
    m_rows.Read(m_pOnline, arrAddress);
    Refill();
}

void CPageOnlineAddress::OnSetValues()
{
    // The radio choice is read from the controls only when no read is pending; otherwise m_nPart
    // keeps its previous value.
    if (!m_rows.IsReadPending())
        UpdateData(TRUE);
    // The list shows new values only when the write reports success.
    if (m_rows.Write(m_pOnline, m_nPart))
        m_list.UpdateValues();
}

void CPageOnlineAddress::OnSetAllValues()
{
    // Part -1 asks m_rows to write every part.
    if (m_rows.Write(m_pOnline, -1))
        m_list.UpdateValues();
}

void CPageOnlineAddress::Refill()
{
    m_list.DeleteAllItems();
    m_list.FillList();
}

// This is a static callback, so the page is found through the list's parent window. Column 0 is
// sized to fit first; if it comes out under 130 pixels it is widened by 15%, so 100 becomes 115.
void CPageOnlineAddress::StyleRows(CMFCCtrlList* pList)
{
    // The pictures of the resources whose image list the list draws from: the channel configuration's.
    if (auto* pPage = dynamic_cast<CPageOnlineAddress*>(pList->GetParent()))
        pPage->m_rows.StyleRows(pList, [pList](int nRow) { return pList->GetRowParam(nRow); }, pPage->m_pResources);
    pList->SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    const int nWidth = pList->GetColumnWidth(0);
    if (nWidth < 130)
        pList->SetColumnWidth(0, static_cast<int>(nWidth * 1.15));
    pList->SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    pList->SetColumnWidth(2, LVSCW_AUTOSIZE_USEHEADER);
}

// This registers the template builder as a template source, so the template can be produced
// without a page being constructed.
TARVIC_TEMPLATE_SOURCE(&EnsureOnlineAddressTemplate);
