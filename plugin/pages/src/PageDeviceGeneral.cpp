/*
 * Provides the General tab of a device's property sheet, editing the name, comment, number, active
 * state and link parameters held in a parameter group node, and offering ping diagnostics for its
 * IP address. OnInitDialog copies node values into the controls, and OnKillActive validates them
 * and writes them back. While the link checkbox is checked, NET_HOST and NET_IPADDR follow the
 * name and number and are made read-only. A ping runs once on the UI thread or repeatedly on a
 * worker thread. Results queue in m_lstPending under a mutex and are posted to the Qt application
 * object through Post, which a shared alive flag guards after the page is destroyed.
 */
#include "pages/PageDeviceGeneral.h"

#include "pages/DevicePageDialogs.h"
#include "pages/NodeSheets.h"
#include "pages/PagesResource.h"

#include "common/BaseLnkConfig.h"
#include "common/DeviceNumbers.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "user/DriverAccess.h"
#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPChangeEds.h"
#include "user/ToolEIPChannel.h"
#include "user/ToolEIPDevice.h"
#include "user/UserRuleCommands.h"

#include "vantor/AppException.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppTools.h"

#include "platform/Format.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QApplication>
#include <QByteArray>
#include <QMetaObject>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

namespace {

// Returns TRUE only when the user configuration link exists and its tree holds an item for the
// node other than the root. Without a configuration link the answer is FALSE.
BOOL IsConfigurationNode(CAppParamGroup* pNode)
{
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    const HTREEITEM hItem = pConfig != nullptr ? pConfig->GetTreeNode()->FindItem(pNode) : nullptr;
    return hItem != nullptr && hItem != TVI_ROOT ? TRUE : FALSE;
}

// The ping list is as wide as its longest line in either language (a four-digit time, a three-digit TTL).
const char kDeviceGeneralTemplate[] = R"json({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{"id": 11011, "title": "General", "size": [372, 250],
    "font": {"face": "MS Sans Serif", "size": 8}, "style": ["WS_CHILD", "DS_SETFONT"],
    "controls": [
      {"id": -1, "class": "BUTTON", "text": "Device Designation", "style": ["BS_GROUPBOX"], "rect": [7, 4, 358, 78]},
      {"id": -1, "class": "STATIC", "text": "Device Name :", "style": ["SS_LEFT"], "rect": [14, 17, 56, 8]},
      {"id": 11018, "class": "EDIT", "style": ["ES_AUTOHSCROLL", "WS_TABSTOP"], "exstyle": ["WS_EX_CLIENTEDGE"],
       "rect": [72, 15, 74, 12]},
      {"id": -1, "class": "STATIC", "text": "Number :", "style": ["SS_LEFT"], "rect": [150, 17, 33, 8]},
      {"id": 11019, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_VSCROLL", "WS_TABSTOP"],
       "rect": [184, 15, 46, 120]},
      {"id": 11087, "class": "BUTTON", "text": "Link Parameters", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"],
       "rect": [236, 16, 84, 10]},
      {"id": -1, "class": "STATIC", "text": "Comment :", "style": ["SS_LEFT"], "rect": [14, 34, 56, 8]},
      {"id": 11020, "class": "EDIT", "style": ["ES_AUTOHSCROLL", "WS_TABSTOP"], "exstyle": ["WS_EX_CLIENTEDGE"],
       "rect": [72, 32, 290, 12]},
      {"id": 11022, "class": "BUTTON", "text": "Active Configuration", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"],
       "rect": [14, 50, 90, 10]},
      {"id": 11159, "class": "BUTTON", "text": "Change EDS File", "style": ["BS_PUSHBUTTON", "NOT WS_VISIBLE",
       "WS_TABSTOP"], "rect": [282, 62, 80, 14]},
      {"id": 13605, "class": "SysListView32", "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS",
       "WS_BORDER", "WS_TABSTOP"], "rect": [7, 86, 358, 70]},
      {"id": 13515, "class": "EDIT", "style": ["ES_MULTILINE", "ES_READONLY"], "exstyle": ["WS_EX_CLIENTEDGE"],
       "rect": [7, 158, 358, 16]},
      {"id": 11121, "class": "BUTTON", "text": "Ping", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [7, 180, 50, 14]},
      {"id": 11119, "class": "BUTTON", "text": "Loop", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [7, 198, 50, 10]},
      {"id": 11120, "class": "BUTTON", "text": "Stop on Error", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"],
       "rect": [7, 212, 72, 10]},
      {"id": 11174, "class": "BUTTON", "text": "Clear", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [7, 228, 50, 14]},
      {"id": 11118, "class": "SysListView32", "style": ["LVS_REPORT", "LVS_NOSORTHEADER", "WS_BORDER", "WS_TABSTOP"],
       "rect": [82, 180, 283, 64]}
    ]}]
})json";

// Registers the JSON layout under the page's IDD. It runs from every constructor and from the
// template source registration at the end of the file, so it can be called more than once.
void RegisterDeviceGeneralTemplate()
{
    EnsurePagesTemplate(CPageDeviceGeneral::IDD, kDeviceGeneralTemplate, "pagedevicegeneral", __LINE__);
}

// A function-local static holds the override ping function shared by every page. While it is
// empty, DoPing falls back to DriverPing.
CPageDeviceGeneral::PingFunction& PingFn()
{
    static CPageDeviceGeneral::PingFunction s_fn;
    return s_fn;
}

// The four address bytes are copied into the DWORD in memory order without byte swapping. The
// driver's status output is dropped and only its BOOL result is returned.
BOOL DriverPing(const BYTE* pbyAddress, DWORD* pdwTime, BYTE* pbyTtl, BYTE* pbyBytes)
{
    DWORD dwAddress = 0;
    std::memcpy(&dwAddress, pbyAddress, 4);
    DWORD dwStatus = 0;
    return GetDriverAccess().IcmpDiagPing(dwAddress, pdwTime, pbyTtl, pbyBytes, &dwStatus);
}

// Turns a missing node or key into a CAppException, so callers stop instead of dereferencing null.
// Calls reached from OnCommand run inside GuardedPageCall.
CAppParam* NeedParam(CAppParamGroup* pNode, const char* pszKey)
{
    CAppParam* p = pNode != nullptr ? pNode->_GetAt(pszKey) : nullptr;
    if (p == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    return p;
}

} // namespace

// Swaps in the new function and returns the old one so a caller can restore it. Passing an empty
// function returns pinging to the driver.
CPageDeviceGeneral::PingFunction CPageDeviceGeneral::SetPingFunction(PingFunction fn)
{
    PingFunction previous = PingFn();
    PingFn() = std::move(fn);
    return previous;
}

// The page keeps the parameter's group, not the parameter itself. A null parameter leaves the node
// null, and OnInitDialog then returns right after the base call.
CPageDeviceGeneral::CPageDeviceGeneral(CAppParam* pParam, CAppResources* pResources)
    : CHelpPage(IDD), m_pParam(pParam != nullptr ? pParam->GetGroup() : nullptr), m_pResources(pResources)
{
    RegisterDeviceGeneralTemplate();
    m_strHelpTopic = "Device General tab";
}

// The alive flag is cleared first so that Post lambdas still queued skip their calls on this
// destroyed page. The loop thread is then told to stop and joined, so it cannot keep calling
// DoPing on freed members.
CPageDeviceGeneral::~CPageDeviceGeneral()
{
    *m_pAlive = false;
    m_bStopPing = TRUE;
    if (m_thread.joinable())
        m_thread.join();
}

CAppParamGroup* CPageDeviceGeneral::GetHelpProfile()
{
    return m_pResources != nullptr && m_pParam != nullptr ? m_pResources->FindProfile(m_pParam) : nullptr;
}

void CPageDeviceGeneral::DoDataExchange(CDataExchange* pDX)
{
    CHelpPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_NAME, m_edtName);
    DDX_Control(pDX, IDC_COMMENT, m_edtComment);
    DDX_Control(pDX, IDC_NUMBER, m_cboNumber);
    DDX_Control(pDX, IDC_LINK, m_chkLink);
    DDX_Control(pDX, IDC_ACTIVE, m_chkActive);
    DDX_Control(pDX, IDC_CHANGE_EDS, m_btnChangeEds);
    DDX_Control(pDX, IDC_PING, m_btnPing);
    DDX_Control(pDX, IDC_LOOP, m_chkLoop);
    DDX_Control(pDX, IDC_STOP_ON_ERROR, m_chkStopOnError);
    DDX_Control(pDX, IDC_CLEAR, m_btnClear);
    DDX_Control(pDX, IDC_RESULTS, m_lstResults);
    // Exchanges name and comment text. The limits checked below match the LimitText values set in
    // OnInitDialog.
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_Text(pDX, IDC_COMMENT, m_strComment);
    // A stored text longer than its edit takes is shown, but the page is not left with it.
    DDV_MaxChars(pDX, m_strName, 14);
    DDV_MaxChars(pDX, m_strComment, 255);
}

// Callback handed to SetParamKeys. It finds the page through the list's parent and decorates each
// NET_TEXT_DHCP row: it sets the row colour and style, sets its image from the equipment state
// through the configuration resources, and replaces the value text when the DHCP server is off. If
// the parent is not this page, no row is touched, but the column widths are still set.
void CPageDeviceGeneral::DecorateList(CMFCCtrlList* pList)
{
    auto* pPage = dynamic_cast<CPageDeviceGeneral*>(pList->GetParent());
    for (int nRow = 0; pPage != nullptr && nRow < pList->GetItemCount(); ++nRow) {
        CAppParam* pParam = pList->GetRowParam(nRow);
        if (pParam == nullptr || pParam->GetKey() != "NET_TEXT_DHCP")
            continue;
        pList->SetRowBgColor(nRow, 0xFFCC00);
        pList->SetRowStyle(nRow, 0x21);
        CBaseLnkConfig* pConfig = GetUserConfigLink();
        CAppResources* pConfigResources = pConfig != nullptr ? pConfig->GetResources() : nullptr;
        if (pPage->m_pEquipmentState != nullptr && pConfigResources != nullptr)
            pList->SetItem(nRow, 0, LVIF_IMAGE, nullptr,
                           static_cast<int>(pConfigResources->GetImageIndex(pPage->m_pEquipmentState, CString())), 0, 0,
                           0);
        if (pPage->m_bDhcpServerOff)
            pList->SetItemText(nRow, 1, LoadPagesString(IDS_PAGES_DHCP_DISABLED));
    }
    // The first column has a fixed width of 160. The others are fitted to their header and
    // content.
    pList->SetColumnWidth(0, 160);
    pList->SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    pList->SetColumnWidth(2, LVSCW_AUTOSIZE_USEHEADER);
}

BOOL CPageDeviceGeneral::OnInitDialog()
{
    CHelpPage::OnInitDialog();
    if (m_pParam == nullptr)
        return TRUE;
    // The Change EDS button is shown only for generic devices, and enabled only while
    // GetCurrentCommand returns 20005.
    if (IsGenericDevice(m_pParam)) {
        m_btnChangeEds.ShowWindow(SW_SHOW);
        m_btnChangeEds.EnableWindow(GetCurrentCommand() == 20005);
    }
    m_lstResults.InsertColumn(0, LoadPagesString(IDS_PAGES_PING_RESULT));
    m_lstResults.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    m_edtName.LimitText(14);
    m_edtComment.LimitText(255);
    // A device of the configuration shows the name the item database keeps for it, a new one (duplicated,
    // inserted) a free name; a device of the other windows keeps what it holds.
    GuardedPageCall("device page", [this] { LoadExtended(m_pParam, !IsConfigurationNode(m_pParam)); });
    // Cached so that DecorateList can pick the image for the DHCP row.
    m_pEquipmentState = m_pParam->_GetAt("EQUIPMENT STATE");

    m_lstParams.SubclassDlgItem(IDC_PARAMS, this);
    m_lstParams.InitColumns(1);
    // Read from the sibling TCPIP group through a relative path. If the value is missing it stays
    // 0, and the full DHCP row set is shown.
    DWORD dwDhcpServerOff = 0;
    m_pParam->GetValue("..\\TCPIP\\DISABLE_DHCP_SERVER", dwDhcpServerOff);
    m_bDhcpServerOff = dwDhcpServerOff != 0;
    CStringArray keys;
    if (dwDhcpServerOff == 0) {
        for (const char* psz : {"NET_IPADDR", "NET_TEXT_DHCP", "NET_ENABLE_DHCP", "NET_DHCP_TYPE", "NET_HOST",
                                "NET_MAC_ADDRESS"})
            keys.Add(psz);
        // The identity rows follow the DHCP switch from the start, not only once the switch is changed:
        // a device that DHCP does not serve shows none of them.
        DWORD dwEnable = 0;
        CAppParam* pEnable = m_pParam->_GetAt("NET_ENABLE_DHCP");
        // ShowDhcpIdentityParams runs only when all four DHCP keys exist and the switch value can
        // be read.
        if (pEnable != nullptr && m_pParam->_GetAt("NET_DHCP_TYPE") != nullptr &&
            m_pParam->_GetAt("NET_HOST") != nullptr && m_pParam->_GetAt("NET_MAC_ADDRESS") != nullptr &&
            m_pParam->GetValue("NET_ENABLE_DHCP", dwEnable))
            ShowDhcpIdentityParams(pEnable, dwEnable);
    } else {
        keys.Add("NET_IPADDR");
        keys.Add("NET_TEXT_DHCP");
    }
    // The key order sets the row order, and DecorateList is called back to style the rows.
    m_lstParams.SetParamKeys(&DecorateList, m_pParam, keys, m_pResources);
    // Images are attached only when the resources have an image list and the copy succeeds.
    // Otherwise the list has no icons.
    if (m_pResources != nullptr && m_pResources->GetImageList() != nullptr &&
        AppBuildImageList(*m_pResources->GetImageList(), m_listImages))
        m_lstParams.SetImageList(&m_listImages);
    m_lstParams.FillList();

    // The state starts at 2, so a missing or out-of-range state leaves the checkbox untouched.
    // Only 0 and 1 set it.
    DWORD dwActive = 2;
    if (m_pParam->GetValue("EQUIPMENT STATE", dwActive) && dwActive <= 1)
        m_chkActive.SetCheck(static_cast<int>(dwActive));
    m_pParam->GetValue(KEY_COMMENT, m_strComment);
    CString strTemp;
    // A pending TOPIC_NAME_TEMP takes precedence over the stored name. It is promoted to TOPIC
    // NAME and removed, so it applies only once.
    if (m_pParam->GetValue("TOPIC_NAME_TEMP", strTemp)) {
        m_pParam->SetValue("TOPIC NAME", strTemp);
        m_strName = strTemp;
        m_pParam->RemoveParam("TOPIC_NAME_TEMP");
    } else {
        m_pParam->GetValue("TOPIC NAME", m_strName);
    }
    // 0xFFFF stays when no number is found, and InitLinkParameters then leaves the address byte
    // alone.
    DWORD dwNumber = 0xFFFF;
    GetFreeBoardNumber(dwNumber, &m_cboNumber, m_pParam);
    InitLinkParameters(dwNumber);

    // Diagnostic mode shows the values but blocks every edit, including the parameter list.
    if (IsDiagnosticMode()) {
        m_edtName.SetReadOnly(TRUE);
        m_edtComment.SetReadOnly(TRUE);
        for (CWnd* p : {static_cast<CWnd*>(&m_cboNumber), static_cast<CWnd*>(&m_chkLink),
                        static_cast<CWnd*>(&m_chkActive), static_cast<CWnd*>(&m_btnChangeEds)})
            p->EnableWindow(FALSE);
        m_lstParams.SetReadOnly(TRUE);
    }
    // Ping controls start disabled when the driver is offline. OnPing and OnLoop check again on
    // each click.
    if (!CNodeSheets::IsDriverOnline())
        for (CButton* p : {&m_btnPing, &m_chkLoop, &m_chkStopOnError, &m_btnClear})
            p->EnableWindow(FALSE);
    // Pushes m_strName and m_strComment, loaded above, into their edits.
    UpdateData(FALSE);
    return TRUE;
}

// With bReadOnly TRUE, EN_FLAG_READ_ONLY is passed as the second ModifyFlags argument; with FALSE,
// as the first. A missing key throws through NeedParam.
void CPageDeviceGeneral::SetFlagOf(const char* pszKey, BOOL bReadOnly)
{
    CAppParam* p = NeedParam(m_pParam, pszKey);
    if (bReadOnly)
        p->ModifyFlags(0, CAppParam::EN_FLAG_READ_ONLY);
    else
        p->ModifyFlags(CAppParam::EN_FLAG_READ_ONLY, 0);
}

// Without AUTOLINK the checkbox is hidden and nothing else changes. NeedParam throws for a missing
// NET_HOST before any flag is touched.
void CPageDeviceGeneral::InitLinkParameters(DWORD dwNumber)
{
    if (m_pParam->_GetAt("AUTOLINK") == nullptr) {
        m_chkLink.ShowWindow(SW_HIDE);
        return;
    }
    NeedParam(m_pParam, "NET_HOST");
    DWORD dwLink = 0;
    m_pParam->GetValue("AUTOLINK", dwLink);
    // Linked: host and address are locked, and the address's last byte takes the number's low byte
    // (number 0x0107 gives 7). The host copies TOPIC NAME.
    if (dwLink == 1) {
        SetFlagOf("NET_HOST", TRUE);
        SetFlagOf("NET_IPADDR", TRUE);
        if (dwNumber != 0xFFFF)
            if (auto* pAddress = dynamic_cast<CAppParamArray*>(m_pParam->_GetAt("NET_IPADDR")))
                if (pAddress->GetSize() >= 4)
                    pAddress->GetData()[3] = static_cast<BYTE>(dwNumber & 0xFF);
        CString strName;
        m_pParam->GetValue("TOPIC NAME", strName);
        m_pParam->SetValue("NET_HOST", strName);
        m_chkLink.SetCheck(BST_CHECKED);
    } else {
        SetFlagOf("NET_HOST", FALSE);
        SetFlagOf("NET_IPADDR", FALSE);
        m_chkLink.SetCheck(BST_UNCHECKED);
    }
}

// The address flag is set before the number is applied, and the host flag before the name. When
// unchecking, both fields become editable but keep their linked values.
void CPageDeviceGeneral::OnLinkParameters()
{
    const BOOL bLinked = m_chkLink.GetCheck() == BST_CHECKED;
    SetFlagOf("NET_IPADDR", bLinked);
    if (bLinked)
        OnNumberChange();
    SetFlagOf("NET_HOST", bLinked);
    if (bLinked)
        OnNameChange();
    RefreshList();
}

// Runs only while linked. The combo item data holds the number; with no selection or 0xFFFF the
// address is unchanged.
void CPageDeviceGeneral::OnNumberChange()
{
    if (m_chkLink.GetCheck() != BST_CHECKED)
        return;
    SetFlagOf("NET_IPADDR", TRUE);
    const int nSel = m_cboNumber.GetCurSel();
    if (nSel < 0)
        return;
    const DWORD dwNumber = static_cast<DWORD>(m_cboNumber.GetItemData(nSel));
    if (dwNumber == 0xFFFF)
        return;
    // Only the low byte is used: item data 300 gives 300 & 0xFF = 44 as the last address byte.
    if (auto* pAddress = dynamic_cast<CAppParamArray*>(m_pParam->_GetAt("NET_IPADDR")))
        if (pAddress->GetSize() >= 4)
            pAddress->GetData()[3] = static_cast<BYTE>(dwNumber & 0xFF);
    RefreshList();
}

// Copies at most 16 characters of the edit text into NET_HOST. The list is refreshed only when
// that write succeeds and NET_DHCP_TYPE reads 1.
void CPageDeviceGeneral::OnNameChange()
{
    if (m_chkLink.GetCheck() != BST_CHECKED)
        return;
    const CString strName = m_edtName.GetWindowText().Left(16);
    DWORD dwType = 0;
    if (m_pParam->SetValue("NET_HOST", strName) && m_pParam->GetValue("NET_DHCP_TYPE", dwType) && dwType == 1)
        RefreshList();
}

// Rebuilds the rows because values changed under the list, then reselects the previous row index.
void CPageDeviceGeneral::RefreshList()
{
    const int nRow = m_lstParams.GetCurrentRow();
    m_lstParams.DeleteAllItems();
    m_lstParams.FillList();
    if (nRow >= 0)
        m_lstParams.SelectRow(nRow);
}

// Refilled on every activation so changes made by other pages show, and the first row is selected.
BOOL CPageDeviceGeneral::OnSetActive()
{
    m_lstParams.DeleteAllItems();
    m_lstParams.FillList();
    m_lstParams.SelectRow(0);
    return CHelpPage::OnSetActive();
}

// Stops any ping first. Checks run in this order: DDX validation, address check, topic validity.
// Any failure returns FALSE and keeps the page active, though TOPIC NAME is already written by
// then. The other values are stored only after every check passes.
BOOL CPageDeviceGeneral::OnKillActive()
{
    StopPing();
    if (!UpdateData(TRUE))
        return FALSE;
    m_pParam->SetValue("TOPIC NAME", m_strName);
    if (auto* pAddress = dynamic_cast<CAppParamArray*>(m_pParam->_GetAt("NET_IPADDR")))
        if (pAddress->GetSize() >= 4 && !CheckTCPIPAddresses(pAddress->GetData(), TRUE))
            return FALSE;
    if (!IsTopicValid(m_pParam))
        return FALSE;
    const int nSel = m_cboNumber.GetCurSel();
    if (nSel >= 0)
        m_pParam->SetValue(KEY_KESTRANE_NUMBER, static_cast<DWORD>(m_cboNumber.GetItemData(nSel)));
    const int nLink = m_chkLink.GetCheck() == BST_CHECKED ? 1 : 0;
    m_pParam->SetValue("AUTOLINK", static_cast<DWORD>(nLink));
    // The next device inserted from the library starts with the state confirmed here.
    SetRememberedAutoLink(nLink);
    m_pParam->SetValue("EQUIPMENT STATE", static_cast<DWORD>(m_chkActive.GetCheck() == BST_CHECKED ? 1 : 0));
    m_pParam->SetValue(KEY_COMMENT, m_strComment);
    return CHelpPage::OnKillActive();
}

// Asks for confirmation, lets the user pick an EDS, and commits this page through OnKillActive
// before replacing anything. A failed commit or a failed replacement leaves m_pParam as it was.
void CPageDeviceGeneral::OnChangeEdsFile()
{
    if (m_pParam == nullptr || CAppTools::MessageBoxA(LoadPagesString(IDS_PAGES_CHANGE_EDS_ASK), MB_OKCANCEL) != IDOK)
        return;
    CChooseEdsDlg dlg(this);
    if (dlg.DoModal() != IDOK || dlg.GetSelection() == nullptr)
        return;
    if (!OnKillActive())
        return;
    // Replaced, the old node is gone: this page must not reach it again.
    if (ChangeDeviceEdsFile(GetParentSheet(), m_pParam, dlg.GetSelection()))
        m_pParam = nullptr;
}

// The alive flag is copied into the lambda so it outlives the page. The queued call runs on the Qt
// application object's thread, and fn runs only while the page is alive, so the worker thread
// never touches controls directly.
void CPageDeviceGeneral::Post(std::function<void()> fn)
{
    std::shared_ptr<std::atomic<bool>> pAlive = m_pAlive;
    QObject* pTarget = QApplication::instance();
    QMetaObject::invokeMethod(
        pTarget, [pAlive, fn = std::move(fn)] {
            if (*pAlive)
                fn();
        },
        Qt::QueuedConnection);
}

// Copies the first four bytes of NET_IPADDR. It returns FALSE when the node is null, for example
// after an EDS change, or when the array is shorter than four bytes.
BOOL CPageDeviceGeneral::ReadAddress(BYTE aby[4])
{
    auto* pAddress = dynamic_cast<CAppParamArray*>(m_pParam != nullptr ? m_pParam->_GetAt("NET_IPADDR") : nullptr);
    if (pAddress == nullptr || pAddress->GetSize() < 4)
        return FALSE;
    std::memcpy(aby, pAddress->GetData(), 4);
    return TRUE;
}

// Runs on the UI thread for a single ping and on the worker thread in loop mode, so controls are
// reached only through Post. A time below 1 selects the format without a time value.
void CPageDeviceGeneral::DoPing(const BYTE aby[4])
{
    DWORD dwTime = 0;
    BYTE byTtl = 0;
    BYTE byBytes = 0;
    const BOOL bOk = PingFn() ? PingFn()(aby, &dwTime, &byTtl, &byBytes) : DriverPing(aby, &dwTime, &byTtl, &byBytes);
    CString strLine;
    if (bOk && dwTime < 1)
        strLine = CheckedFormat(LoadPagesString(IDS_PAGES_PING_FAST), aby[0], aby[1],
                                aby[2], aby[3], byBytes, byTtl);
    else if (bOk)
        strLine = CheckedFormat(LoadPagesString(IDS_PAGES_PING_SLOW), aby[0], aby[1],
                                aby[2], aby[3], byBytes, static_cast<int>(dwTime), byTtl);
    else
        strLine = CheckedFormat(LoadPagesString(IDS_PAGES_PING_TIMEOUT), aby[0], aby[1], aby[2], aby[3]);
    // Stop-on-error applies only in loop mode. The stop flag ends the loop after this call, and
    // the UI reset is posted.
    if (!bOk && m_bStopOnError && m_bLoop) {
        m_bStopPing = TRUE;
        Post([this] {
            m_chkLoop.SetCheck(BST_UNCHECKED);
            m_bLoop = FALSE;
            m_btnPing.EnableWindow(TRUE);
        });
    }
    {
        // Lines are pushed at the front and taken from the back in OnPingResult, so they come out
        // in order. Each push is paired with one posted call.
        std::lock_guard<std::mutex> lock(m_mutexPending);
        m_lstPending.push_front(strLine);
    }
    Post([this] { OnPingResult(); });
}

// An empty queue, for example after StopPing cleared it, returns without changes.
void CPageDeviceGeneral::OnPingResult()
{
    CString strLine;
    {
        std::lock_guard<std::mutex> lock(m_mutexPending);
        if (m_lstPending.empty())
            return;
        strLine = m_lstPending.back();
        m_lstPending.pop_back();
    }
    // Rows are trimmed while the count exceeds MAX_RESULT_LINES, so after the insert the list can
    // hold MAX_RESULT_LINES + 1 rows. m_dqResultWidths is kept parallel to the rows.
    while (m_lstResults.GetItemCount() > MAX_RESULT_LINES) {
        m_lstResults.DeleteItem(0);
        if (!m_dqResultWidths.empty())
            m_dqResultWidths.pop_front();
    }
    const int nRow = m_lstResults.InsertItem(m_lstResults.GetItemCount(), strLine);
    m_dqResultWidths.push_back(m_lstResults.GetStringWidth(strLine));
    const int nWidest = *std::max_element(m_dqResultWidths.begin(), m_dqResultWidths.end());
    const int nView = m_lstResults.GetViewWidth();
    // The column is refitted only when the widest line or the view width changes, not on every new
    // line.
    if (nWidest != m_nFittedWidest || nView != m_nFittedView) {
        m_lstResults.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
        m_nFittedWidest = nWidest;
        m_nFittedView = nView;
    }
    m_lstResults.EnsureVisible(nRow, FALSE);
}

// Resetting the fitted values to -1 forces a refit on the next result.
void CPageDeviceGeneral::ClearResults()
{
    m_lstResults.DeleteAllItems();
    m_dqResultWidths.clear();
    m_nFittedWidest = m_nFittedView = -1;
}

// Pings synchronously on the UI thread, with the loop checkbox disabled so a loop cannot start
// during the call.
void CPageDeviceGeneral::OnPing()
{
    if (!CNodeSheets::IsDriverOnline())
        return;
    BYTE aby[4];
    if (!ReadAddress(aby))
        return;
    m_chkLoop.EnableWindow(FALSE);
    DoPing(aby);
    m_chkLoop.EnableWindow(TRUE);
}

// Unchecking stops the loop. m_bLoopRunning prevents a second thread from starting. A finished
// thread is joined before reassignment, since assigning over a joinable std::thread terminates the
// program.
void CPageDeviceGeneral::OnLoop()
{
    if (!CNodeSheets::IsDriverOnline())
        return;
    m_bLoop = m_chkLoop.GetCheck() == BST_CHECKED;
    if (!m_bLoop) {
        StopPing();
        return;
    }
    if (m_bLoopRunning)
        return;
    m_btnPing.EnableWindow(FALSE);
    if (m_thread.joinable())
        m_thread.join();
    // The thread pings the address as it is now and reads nothing of the tree.
    std::array<BYTE, 4> address{};
    if (!ReadAddress(address.data())) {
        m_btnPing.EnableWindow(TRUE);
        return;
    }
    m_bStopPing = FALSE;
    m_bLoopRunning = TRUE;
    // The stop flag is checked after each ping, before the 100 ms sleep. A stop set during the
    // sleep still allows one more ping.
    m_thread = std::thread([this, address] {
        for (;;) {
            DoPing(address.data());
            if (m_bStopPing)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        m_bLoopRunning = FALSE;
    });
}

// Joins the thread before resetting the flags, then clears the pending lines, so lines already
// posted find an empty queue. Controls are reset only while the window exists.
void CPageDeviceGeneral::StopPing()
{
    if (m_thread.joinable()) {
        m_bStopPing = TRUE;
        // The loop's last calls wait in the queue: they run after this.
        m_thread.join();
    }
    m_bLoopRunning = FALSE;
    m_bStopPing = FALSE;
    {
        std::lock_guard<std::mutex> lock(m_mutexPending);
        m_lstPending.clear();
    }
    if (m_hWnd != nullptr) {
        m_chkLoop.SetCheck(BST_UNCHECKED);
        m_bLoop = FALSE;
        m_btnPing.EnableWindow(CNodeSheets::IsDriverOnline());
    }
}

// Dispatches inside GuardedPageCall. Commands not handled here go to the base class.
BOOL CPageDeviceGeneral::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nId = LOWORD(wParam);
    const UINT nCode = HIWORD(wParam);
    BOOL bHandled = TRUE;
    GuardedPageCall("device page", [&] {
        if (nCode == BN_CLICKED) {
            switch (nId) {
            case IDC_LINK: OnLinkParameters(); break;
            case IDC_CHANGE_EDS: OnChangeEdsFile(); break;
            case IDC_PING: OnPing(); break;
            case IDC_CLEAR: ClearResults(); break;
            case IDC_LOOP: OnLoop(); break;
            // Cached in a member so the worker thread reads it without touching the control.
            case IDC_STOP_ON_ERROR: m_bStopOnError = m_chkStopOnError.GetCheck() == BST_CHECKED; break;
            default: bHandled = FALSE; break;
            }
        } else if (nId == IDC_NUMBER && nCode == CBN_SELENDOK) {
            OnNumberChange();
        } else if (nId == IDC_NAME && nCode == EN_CHANGE) {
            OnNameChange();
        } else {
            bHandled = FALSE;
        }
    });
    return bHandled ? TRUE : CHelpPage::OnCommand(wParam, lParam);
}

// Registers the template function with the template source, so the layout is available before any
// page is built.
TARVIC_TEMPLATE_SOURCE(&RegisterDeviceGeneralTemplate);
