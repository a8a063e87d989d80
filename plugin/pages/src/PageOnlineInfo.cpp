/*
 * Shows diagnostic data read from an EtherNet/IP device or module in a list: identity, connection
 * manager, TCP/IP interface or Ethernet link. SelectInfoObject copies a shipped parameter group
 * from the equipment library into m_pInfoGroup, marks its rows unknown and binds it to the list.
 * Opening the page online, Refresh and the object radio buttons all reach OnRefresh. OnRefresh
 * dispatches on m_nObject to a Read method. That method fetches a record through g_pInfoDriver, or
 * through COnlineDevice for a module in a chassis. It writes fields by key with Write, WriteText
 * or WriteBytes, then calls ReadDone. m_strNotRead is the reason the list is given for values not
 * read.
 */
#include "pages/PageOnlineInfo.h"

#include "pages/OnlinePagesResource.h"

#include "blockfile/CnfLib.h"
#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"
#include "user/DriverAccess.h"
#include "edscore/EdsKeys.h"
#include "edscore/NumberParser.h"
#include "user/OnlineDevice.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPStatus.h"

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppException.h"
#include "vantor/AppImageList.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"
#include "platform/ui/WaitCursor.h"

#include <algorithm>
#include <cstring>

// Each of the four methods forwards its arguments unchanged to the matching EIP diagnostic call.
// The page calls them only through g_pInfoDriver and treats a return of 0 as failure, with
// *pdwStatus giving the reason.
DWORD CInfoPageDriver::GetIdentity(DWORD dwAdrIP, ST_DIAG_IDENTITY* p, WORD* pwLength, DWORD* pdwStatus)
{
    return EIP_DiagGetIdentity(dwAdrIP, p, pwLength, pdwStatus);
}
DWORD CInfoPageDriver::GetConnectionManager(DWORD dwAdrIP, ST_DIAG_CONNECTION_MANAGER* p, WORD* pwLength,
                                            DWORD* pdwStatus)
{
    return EIP_DiagGetClassConnectionManager(dwAdrIP, p, pwLength, pdwStatus);
}
DWORD CInfoPageDriver::GetTcpIp(DWORD dwAdrIP, ST_DIAG_TCP_IP* p, WORD* pwLength, DWORD* pdwStatus)
{
    return EIP_DiagGetClassTcpIp(dwAdrIP, p, pwLength, pdwStatus);
}
DWORD CInfoPageDriver::GetEthernetLink(DWORD dwAdrIP, ST_DIAG_ETHERNET_LINK* p, WORD* pwLength, DWORD* pdwStatus)
{
    return EIP_DiagGetClassEthernetLink(dwAdrIP, p, pwLength, pdwStatus);
}

namespace {

// g_pInfoDriver is never null: SetInfoPageDriver maps a null argument back to this built-in
// object.
CInfoPageDriver g_realInfoDriver;
CInfoPageDriver* g_pInfoDriver = &g_realInfoDriver;

// Rows whose key equals one of these exactly are drawn as headings by SizeColumns.
const char* const kInfoHeadingKeys[] = {"NO_SHARP_STATUS",     "NO_SHARP_IDENTIFICATION", "NO_SHARP_ETH_ERRORS",
                                    "NO_SHARP_ETH_OUTPUT", "NO_SHARP_ETH_INPUT",      "NO_SHARP_ETH_GENERAL",
                                    "NO_SHARP_OPEN",       "NO_SHARP_CLOSE",          "NO_SHARP_OTHERS"};
// Indexed by object number 0 to 3, the same order as the radio buttons IDC_IDENTITY to
// IDC_ETHERNET and the cases of OnRefresh.
const char* const kGroupPaths[] = {"SYS_CONST\\MODULE_INFO", "SYS_CONST\\MANAGER_INFO", "SYS_CONST\\TCPIP_INFO",
                                   "SYS_CONST\\ETHERNET_INFO"};
constexpr COLORREF kInfoHeadingColour = 0x7FF6D9;
// MarkUnknown sets this flag on the value rows. Write, WriteText and WriteBytes clear it for each
// key they fill.
constexpr DWORD kUnknownFlag = 0x4000;
// The 15 fixed bytes DecodeIdentityReply needs plus 32 name bytes: 15 + 32 = 47.
constexpr int kRoutedIdentitySize = 47;

// Builds the page's dialog template in memory and registers it for this module instance. It runs
// from the constructor and from the template source at the end of the file.
void EnsureInfoTemplate()
{
    ST_DLG_TEMPLATE tpl;
    // Already registered, for example by an earlier page: the template is not built or registered
    // again.
    if (CDialogTemplates::Find(AfxGetThisInstance(), CPageOnlineInfo::IDD, tpl))
        return;
    using P = CPageOnlineInfo;
    auto text = [](UINT nId) { return LoadOnlineString(nId); };
    tpl.nID = P::IDD;
    tpl.strTitle = text(IDS_INFO_PAGE_TITLE);
    tpl.dwStyle = WS_CHILD | DS_SETFONT;
    tpl.cx = 432;
    tpl.cy = 299;
    tpl.strFontFace = "MS Sans Serif";
    tpl.nFontSize = 8;
    // The buttons take the module's longer texts ("Get Informations from Module", in French too) on one line;
    // the list shows its names, values and units side by side (an Ethernet link's, and the identity's longest
    // extended status beside its longest name, are the widest).
    tpl.items = {
        {P::IDC_LIST, WC_LISTVIEW, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0, 8, 8, 293,
         233},
        {P::IDC_REFRESH, "BUTTON", text(IDS_INFO_REFRESH), WS_VISIBLE | WS_TABSTOP, 0, 307, 29, 120, 20},
        {P::IDC_IDENTITY, "BUTTON", text(IDS_INFO_IDENTITY), WS_TABSTOP | WS_GROUP | BS_AUTORADIOBUTTON, 0, 312, 90,
         110, 10},
        {P::IDC_MANAGER, "BUTTON", text(IDS_INFO_MANAGER), BS_AUTORADIOBUTTON, 0, 312, 108, 110, 10},
        {P::IDC_TCPIP, "BUTTON", text(IDS_INFO_TCPIP), BS_AUTORADIOBUTTON, 0, 312, 126, 110, 10},
        {P::IDC_ETHERNET, "BUTTON", text(IDS_INFO_ETHERNET), BS_AUTORADIOBUTTON, 0, 312, 144, 110, 10},
        {P::IDC_OBJECT_GROUP, "BUTTON", text(IDS_INFO_OBJECT), BS_GROUPBOX, 0, 306, 75, 121, 88},
        {P::IDC_RESET, "BUTTON", text(IDS_INFO_RESET), WS_VISIBLE | WS_TABSTOP, 0, 307, 193, 120, 20},
        {P::IDC_DESCRIPTION_GROUP, "BUTTON", text(IDS_INFO_DESCRIPTION), WS_VISIBLE | BS_GROUPBOX, 0, 7, 246, 419, 45},
        {P::IDC_DESCRIPTION, "EDIT", "", WS_VISIBLE | ES_READONLY | ES_MULTILINE, 0, 12, 256, 410, 28},
    };
    // The radio buttons and the object group box lack WS_VISIBLE; OnInitDialog shows them only in
    // expert mode. OnInitDialog loops over IDC_IDENTITY to IDC_OBJECT_GROUP, and OnCommand
    // subtracts IDC_IDENTITY to get the object number. Those IDs must therefore stay consecutive
    // in this order.
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
}

// A prefix test, so it matches every heading key and any other key starting with "NO_SHARP".
// MarkUnknown leaves such rows alone.
BOOL IsNoSharp(const CString& strKey)
{
    return strKey.Left(8) == "NO_SHARP";
}

// Returns 0 or 1, for example Bit(0x24, 2) is 1 and Bit(0x24, 3) is 0.
DWORD Bit(DWORD dw, int n)
{
    return (dw >> n) & 1;
}

// The driver's 32-bit address, first octet most significant, as the 4 bytes.
void AddressBytes(DWORD dw, BYTE aby[4])
{
    // For example 0xC0A80001 gives the bytes C0, A8, 00, 01 in that order.
    aby[0] = static_cast<BYTE>(dw >> 24);
    aby[1] = static_cast<BYTE>(dw >> 16);
    aby[2] = static_cast<BYTE>(dw >> 8);
    aby[3] = static_cast<BYTE>(dw);
}

// Returns FALSE when the group is null, the key is absent, GetValue fails or throws. Callers chain
// it with && so one missing key skips the whole comparison.
BOOL ReadNumber(CAppParamGroup* pGroup, const char* pszKey, DWORD& dw)
{
    if (pGroup == nullptr || pGroup->_GetAt(pszKey) == nullptr)
        return FALSE;
    try {
        return pGroup->GetValue(pszKey, dw);
    } catch (...) {
        return FALSE;
    }
}

} // namespace

// Installs the driver the page reads through and returns the previously installed one. It returns
// null when the previous one was the built-in driver. Passing null restores the built-in driver;
// nothing here deletes a driver handed in.
CInfoPageDriver* SetInfoPageDriver(CInfoPageDriver* pDriver)
{
    CInfoPageDriver* pOld = g_pInfoDriver == &g_realInfoDriver ? nullptr : g_pInfoDriver;
    g_pInfoDriver = pDriver != nullptr ? pDriver : &g_realInfoDriver;
    return pOld;
}

BOOL DecodeIdentityReply(const BYTE* pReply, int nLength, ST_DIAG_IDENTITY& st)
{
    // The record is zeroed first, so on FALSE every field, the name included, is zero.
    st = ST_DIAG_IDENTITY{};
    // vendor, type, code, revision 2, status, serial, name length
    if (pReply == nullptr || nLength < 15)
        return FALSE;
    // Little-endian: bytes 0x34, 0x12 give 0x1234.
    auto u16 = [&](int n) { return static_cast<std::uint16_t>(pReply[n] | (pReply[n + 1] << 8)); };
    st.wVendorID = u16(0);
    st.wDeviceType = u16(2);
    st.wProductCode = u16(4);
    st.byMajorRevision = pReply[6];
    st.byMinorRevision = pReply[7];
    st.wStatus = u16(8);
    // Two 16-bit halves, low half first: bytes 78 56 34 12 at offset 10 give 0x12345678.
    st.dwSerialNumber = u16(10) | (static_cast<std::uint32_t>(u16(12)) << 16);
    // The name length is the smallest of the length byte, 32 and the bytes left after offset 15.
    // With a 47-byte reply a claimed 40 becomes 32, and a claimed 5 stays 5. Unused name bytes
    // stay zero from the reset above.
    const int nName = std::min({static_cast<int>(pReply[14]), 32, nLength - 15});
    st.byNameLength = static_cast<std::uint8_t>(nName);
    std::memcpy(st.szProductName, pReply + 15, static_cast<size_t>(nName));
    return TRUE;
}

// Bits 0 to 4 each add one text with a trailing space; higher bits are ignored. For example 0x05
// gives "BOOTP Client DHCP Client ", and 0 gives an empty string.
CString TcpIpCapabilityText(DWORD dwCapability)
{
    static const char* const kTexts[] = {"BOOTP Client ", "DNS Client ", "DHCP Client ", "DHCP-DNS Update ",
                                         "Configuration Settable "};
    CString str;
    for (int i = 0; i < 5; ++i)
        if (Bit(dwCapability, i))
            str += kTexts[i];
    return str;
}

// The template is made sure of before the base page creates its dialog from IDD.
CPageOnlineInfo::CPageOnlineInfo(CAppParam* pParam, CAppResources* pResources, const char* pszTopic)
    : CHelpPage(IDD), m_pParam(pParam), m_pResources(pResources)
{
    EnsureInfoTemplate();
    m_strHelpTopic = pszTopic;
}

// The page owns m_pInfoGroup. SelectInfoObject replaces it and deletes the old one.
CPageOnlineInfo::~CPageOnlineInfo()
{
    delete m_pInfoGroup;
}

void CPageOnlineInfo::DoDataExchange(CDataExchange* pDX)
{
    CHelpPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_REFRESH, m_btnRefresh);
    DDX_Control(pDX, IDC_RESET, m_btnReset);
    DDX_Control(pDX, IDC_LIST, m_listInfo);
}

// The grandparent of m_pParam, which is the device a module in a chassis belongs to. It is null
// when any link is missing.
CAppParamGroup* CPageOnlineInfo::DeviceOfModule() const
{
    CAppParamGroup* pParent = m_pParam != nullptr ? m_pParam->GetParent() : nullptr;
    return pParent != nullptr ? pParent->GetParent() : nullptr;
}

BOOL CPageOnlineInfo::OnInitDialog()
{
    CHelpPage::OnInitDialog();
    m_listInfo.InitColumns(1);
    // Pages other than a device's get the module wording on both buttons.
    if (m_nKind != EN_KIND_DEVICE) {
        m_btnRefresh.SetWindowText(LoadOnlineString(IDS_INFO_GET_FROM_MODULE));
        m_btnReset.SetWindowText(LoadOnlineString(IDS_INFO_RESET_MODULE));
    }
    // A module in a chassis takes its adapter kind from the device holding it; other kinds from
    // their own group. Without a node the kind is 2, which takes neither the flex path nor the
    // same-file routing in ReadModuleIdentity.
    CAppParamGroup* pNode = m_nKind == EN_KIND_MODULE_IN_CHASSIS ? DeviceOfModule()
                                                                  : (m_pParam != nullptr ? m_pParam->GetGroup() : nullptr);
    m_nAdapterKind = pNode != nullptr ? GetEdsAdapterKind(pNode) : 2;
    // Only in expert mode, and never for a module in a chassis, can another object be chosen.
    // Otherwise the page stays on the identity.
    if (IsExpertMode() && m_nKind != EN_KIND_MODULE_IN_CHASSIS) {
        for (int nId = IDC_IDENTITY; nId <= IDC_OBJECT_GROUP; ++nId)
            if (CWnd* p = GetDlgItem(nId))
                p->ShowWindow(SW_SHOW);
        CheckDlgButton(IDC_IDENTITY, BST_CHECKED);
        m_nRadio = 0;
    }
    // The lambda reads m_strNotRead at each call. Later changes by SelectInfoObject,
    // ReportReadFailure and ReadDone therefore reach the list without registering it again.
    m_listInfo.SetNotReadReason([this](CAppParam*) { return m_strNotRead; });
    // The identity group is loaded at start, before any read, so the list is never empty of rows.
    SelectInfoObject(0);
    return TRUE;
}

BOOL CPageOnlineInfo::OnSetActive()
{
    // Both buttons follow the online state each time the page becomes active.
    const BOOL bOnline = GetDriverAccess().IsOnline();
    m_btnRefresh.EnableWindow(bOnline);
    m_btnReset.EnableWindow(bOnline);
    const BOOL bResult = CHelpPage::OnSetActive();
    // Online, the page reads the device when it first opens, as Refresh does.
    if (bOnline && !m_bReadOnOpen) {
        m_bReadOnOpen = TRUE;
        GuardedPageCall("CPageOnlineInfo::OnRefresh", [&] { OnRefresh(); });
    }
    return bResult;
}

CAppParamGroup* CPageOnlineInfo::GetHelpProfile()
{
    return m_pResources != nullptr && m_pParam != nullptr ? m_pResources->FindProfile(m_pParam) : nullptr;
}

BOOL CPageOnlineInfo::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only button clicks are handled here; everything else goes to the base class.
    if (HIWORD(wParam) == BN_CLICKED) {
        const int nId = LOWORD(wParam);
        // A handler's failure is written to the output; the page stays.
        if (nId == IDC_REFRESH) {
            GuardedPageCall("CPageOnlineInfo::OnRefresh", [&] { OnRefresh(); });
            return TRUE;
        }
        if (nId == IDC_RESET) {
            GuardedPageCall("CPageOnlineInfo::OnResetDevice", [&] { OnResetDevice(); });
            return TRUE;
        }
        // The object number is the offset from IDC_IDENTITY: IDC_MANAGER gives 1 and IDC_ETHERNET
        // gives 3.
        if (nId >= IDC_IDENTITY && nId <= IDC_ETHERNET) {
            GuardedPageCall("CPageOnlineInfo::SelectInfoObject", [&] {
                SelectInfoObject(nId - IDC_IDENTITY);
                // Online, the object chosen is read at once, as when the page opens.
                if (GetDriverAccess().IsOnline())
                    OnRefresh();
            });
            return TRUE;
        }
    }
    return CHelpPage::OnCommand(wParam, lParam);
}

void CPageOnlineInfo::SelectInfoObject(int nObject)
{
    // Numbers outside 0 to 3 are ignored. m_nObject is set before the lookups below and stays set
    // if they fail.
    if (nObject < 0 || nObject > 3)
        return;
    m_nObject = nObject;
    CString strPath = kGroupPaths[nObject];
    // A module in a chassis with adapter kind 1, whose EDS file differs from its device's, shows
    // the flex group instead of the identity. ReadModuleIdentity takes ReadModuleFlexStatus under
    // the same conditions. That method fills MODULE_FLEX_STATUS and MODULE_FLEX_MATCH.
    if (nObject == 0 && m_nKind == EN_KIND_MODULE_IN_CHASSIS && m_nAdapterKind == 1 && m_pParam != nullptr &&
        m_pParam->GetGroup() != nullptr && DeviceOfModule() != nullptr &&
        IsSameEdsFile(m_pParam->GetGroup(), DeviceOfModule()) != 1)
        strPath = "SYS_CONST\\MODULE_FLEX_INFO";
    CBaseLnkConfig* pLibrary = GetEquipListLink();
    CAppResources* pLibResources = pLibrary != nullptr ? pLibrary->GetResources() : nullptr;
    CAppParam* pSource = pLibResources != nullptr ? pLibResources->_GetAt(strPath) : nullptr;
    if (pSource == nullptr || pSource->GetGroup() == nullptr)
        return;
    // The library group is copied, so values written by reads never change the shared library
    // group. If the copy is not a group, the previous group and list are kept.
    auto* pCopy = dynamic_cast<CAppParamGroup*>(CopyParamTree(pSource));
    if (pCopy == nullptr)
        return;
    // The old group is deleted only once its replacement exists, and the list is rebound to the
    // new one below.
    delete m_pInfoGroup;
    m_pInfoGroup = pCopy;
    // For a module's connection manager these three rows, when present, get flag 0x0001 set in
    // their copy.
    if (m_nKind == EN_KIND_MODULE && nObject == 1)
        for (const char* pszKey : {"CPU_UTILIZATION", "MAX_BUFFER_SIZE", "BUFSIZE_REMAINING"})
            if (CAppParam* p = m_pInfoGroup->_GetAt(pszKey))
                p->ModifyFlags(0, 0x0001);
    // The shipped group's values are no device's: nothing is shown before a read.
    MarkUnknown();
    // Until a read happens, unread rows are given the not-read-yet reason.
    m_strNotRead = LoadOnlineString(IDS_NOT_READ_YET);
    m_listInfo.DeleteAllItems();
    m_listInfo.SetParamGroup(&CPageOnlineInfo::SizeColumns, m_pInfoGroup, m_pResources);
    // The image list is set only when the resources have one and it could be built; otherwise the
    // list has none.
    if (m_pResources != nullptr && m_pResources->GetImageList() != nullptr &&
        AppBuildImageList(*m_pResources->GetImageList(), m_listImages))
        m_listInfo.SetImageList(&m_listImages);
    m_listInfo.FillList();
}

// The callback the list is bound with in SelectInfoObject. It colours and styles heading rows,
// then sizes each column to the wider of its contents and header.
void CPageOnlineInfo::SizeColumns(CMFCCtrlList* pList)
{
    if (pList == nullptr)
        return;
    for (int i = 0; i < pList->GetItemCount(); ++i) {
        CAppParam* p = pList->GetRowParam(i);
        if (p == nullptr)
            continue;
        const CString strKey = p->GetKey();
        // Exact key match, unlike the prefix test of IsNoSharp: a NO_SHARP key not in
        // kInfoHeadingKeys is not styled.
        if (std::none_of(std::begin(kInfoHeadingKeys), std::end(kInfoHeadingKeys),
                         [&](const char* psz) { return strKey == psz; }))
            continue;
        pList->SetRowBgColor(i, kInfoHeadingColour, false);
        pList->SetRowStyle(i, 0x21, true);
    }
    for (int nCol = 0; nCol < pList->GetColumnCount(); ++nCol)
        pList->SetColumnWidth(nCol, LVSCW_AUTOSIZE_USEHEADER);
}

void CPageOnlineInfo::OnRefresh()
{
    // For a module in a chassis only object 0 yields data. The other Read methods return at once
    // for that kind.
    switch (m_nObject) {
    case 0:
        if (m_nKind == EN_KIND_MODULE_IN_CHASSIS)
            ReadModuleIdentity();
        else
            ReadIdentity();
        break;
    case 1: ReadConnectionManager(); break;
    case 2: ReadTcpIpInterface(); break;
    case 3: ReadEthernetLink(); break;
    default: break;
    }
}

// A module reads the address from the configuration root's TCPIP\GEN_IPADDR. A device uses its own
// NET_IPADDR, and a module in a chassis uses its device's. FALSE when the parameter is missing.
BOOL CPageOnlineInfo::GetDeviceAddress(DWORD& dwAddress)
{
    CAppParam* pAddress = nullptr;
    if (m_nKind == EN_KIND_MODULE) {
        CBaseLnkConfig* pLink = GetUserConfigLink();
        CAppParamGroup* pRoot = pLink != nullptr ? pLink->GetConfigRoot() : nullptr;
        pAddress = pRoot != nullptr ? pRoot->_GetAt("TCPIP\\GEN_IPADDR") : nullptr;
    } else {
        CAppParamGroup* pNode =
            m_nKind == EN_KIND_DEVICE ? (m_pParam != nullptr ? m_pParam->GetGroup() : nullptr) : DeviceOfModule();
        pAddress = pNode != nullptr ? pNode->_GetAt("NET_IPADDR") : nullptr;
    }
    if (pAddress == nullptr)
        return FALSE;
    CByteArray arr;
    pAddress->GetData(arr);
    BYTE aby[4] = {};
    // Shorter data leaves the remaining bytes zero; longer data is cut to the first 4.
    std::memcpy(aby, arr.GetData(), static_cast<size_t>(std::min<INT_PTR>(4, arr.GetSize())));
    DWORD dw = 0;
    std::memcpy(&dw, aby, 4);
    dwAddress = SwapDWord(dw);
    return TRUE;
}

// Flags every row except NO_SHARP ones as unknown. Before a read, values left from an earlier read
// or from the shipped group are not shown as current.
void CPageOnlineInfo::MarkUnknown()
{
    if (m_pInfoGroup == nullptr)
        return;
    POSITION pos = m_pInfoGroup->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* p = m_pInfoGroup->GetNextPtr(pos);
        if (p != nullptr && !IsNoSharp(p->GetKey()))
            p->ModifyFlags(0, kUnknownFlag);
    }
}

// Keys the current group lacks are skipped silently, so the shipped group decides which fields
// appear. A written value also loses the unknown flag.
void CPageOnlineInfo::Write(const char* pszKey, DWORD dwValue)
{
    if (m_pInfoGroup == nullptr || m_pInfoGroup->_GetAt(pszKey) == nullptr)
        return;
    m_pInfoGroup->SetValue(pszKey, dwValue);
    m_pInfoGroup->FindResetFlags(pszKey, kUnknownFlag);
}

void CPageOnlineInfo::WriteText(const char* pszKey, const CString& strText)
{
    if (m_pInfoGroup == nullptr || m_pInfoGroup->_GetAt(pszKey) == nullptr)
        return;
    m_pInfoGroup->SetValue(pszKey, strText);
    m_pInfoGroup->FindResetFlags(pszKey, kUnknownFlag);
}

// The caller guarantees pBytes holds nCount bytes; the row's data is replaced with exactly that
// many.
void CPageOnlineInfo::WriteBytes(const char* pszKey, const BYTE* pBytes, int nCount)
{
    CAppParam* p = m_pInfoGroup != nullptr ? m_pInfoGroup->_GetAt(pszKey) : nullptr;
    if (p == nullptr)
        return;
    CByteArray arr;
    arr.SetSize(nCount);
    for (int i = 0; i < nCount; ++i)
        arr[i] = pBytes[i];
    p->SetData(arr);
    m_pInfoGroup->FindResetFlags(pszKey, kUnknownFlag);
}

// Status bits used: 0 owned, 2 configured, 4 to 7 extended status, and 8 to 11 the four fault
// flags. Revision 2 and 5 shows as "V2.5".
void CPageOnlineInfo::WriteIdentity(const ST_DIAG_IDENTITY& st)
{
    CString strRevision;
    strRevision.Format("V%d.%d", st.byMajorRevision, st.byMinorRevision);
    WriteText("REVISION", strRevision);
    Write("VENDOR", st.wVendorID);
    Write("DEVICE_TYPE", st.wDeviceType);
    Write("PRODUCT_CODE", st.wProductCode);
    Write("SERIAL_NUMBER", st.dwSerialNumber);
    char szName[256] = {};
    // The name length byte is at most 255 and the buffer is zeroed with 256 bytes, so the copy
    // always ends with a zero.
    std::memcpy(szName, st.szProductName, std::min<size_t>(st.byNameLength, sizeof(st.szProductName)));
    WriteText("PRODUCT_NAME", szName);
    Write("OWNED", Bit(st.wStatus, 0));
    Write("CONFIGURED", Bit(st.wStatus, 2));
    // For example wStatus 0x0054 gives (0x54 >> 4) & 0x0F = 5.
    const DWORD dwExtended = (st.wStatus >> 4) & 0x0F;
    if (CAppParam* p = m_pInfoGroup != nullptr ? m_pInfoGroup->_GetAt("EXT_DEVICE_STATUS") : nullptr) {
        auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(p);
        // Values 8 to 15 all map to the enum's last entry. Its text is rewritten to hold the
        // actual number, for example 10 for wStatus 0x00A0. The value written is that entry's own
        // value, not the raw number.
        if (dwExtended >= 8 && pEnum != nullptr && pEnum->GetCount() > 0) {
            CString strText;
            strText.Format(LoadOnlineString(IDS_INFO_VENDOR_SPECIFIC), static_cast<int>(dwExtended));
            pEnum->SetEntryText(pEnum->GetCount() - 1, strText);
            DWORD dwLast = 0;
            CString strIgnored;
            pEnum->GetEntry(pEnum->GetCount() - 1, dwLast, strIgnored);
            Write("EXT_DEVICE_STATUS", dwLast);
        } else {
            Write("EXT_DEVICE_STATUS", dwExtended);
        }
    }
    Write("MINOR_FAULT", Bit(st.wStatus, 8));
    Write("MAJOR_FAULT", Bit(st.wStatus, 10));
    Write("MINOR_UNRECFAULT", Bit(st.wStatus, 9));
    Write("MAJOR_UNRECFAULT", Bit(st.wStatus, 11));
}

// Sets the not-read reason from the driver status and always shows a message box. The text goes to
// the output window only when bToOutput is set, which only the routed module read does. Callers
// refresh the list afterwards so unknown rows show the reason.
void CPageOnlineInfo::ReportReadFailure(DWORD dwStatus, BOOL bToOutput)
{
    CString strStatus;
    GetDriverStatusText(dwStatus, strStatus);
    m_strNotRead = CheckedFormat(LoadOnlineString(IDS_NOT_READ_BECAUSE).GetString(), strStatus);
    CString str;
    str.Format(LoadOnlineString(IDS_INFO_READ_ERROR), strStatus.GetString(), static_cast<int>(dwStatus));
    if (bToOutput && g_pOutputInfo != nullptr)
        g_pOutputInfo->WriteMessage(str, 0);
    AfxMessageBox(str, MB_OK);
}

// After a successful read, rows the device gave no value for carry the not-given reason instead of
// not-read-yet.
void CPageOnlineInfo::ReadDone()
{
    // What the device answered without a value is shown as not given, not as a value of the shipped group.
    m_strNotRead = LoadOnlineString(IDS_NOT_READ_NOT_GIVEN);
    m_listInfo.UpdateValues();
}

void CPageOnlineInfo::ReadIdentity()
{
    if (m_nKind == EN_KIND_MODULE_IN_CHASSIS)
        return;
    MarkUnknown();
    DWORD dwAddress = 0;
    if (!GetDeviceAddress(dwAddress))
        return;
    ST_DIAG_IDENTITY st{};
    WORD wLength = 271;
    DWORD dwStatus = 0;
    CWaitCursor wait;
    // A return of 0 is failure: dwStatus is reported and no field is written, so every row stays
    // unknown.
    if (g_pInfoDriver->GetIdentity(dwAddress, &st, &wLength, &dwStatus) == 0) {
        ReportReadFailure(dwStatus, FALSE);
        m_listInfo.UpdateValues();
        return;
    }
    WriteIdentity(st);
    ReadDone();
    CAppParamGroup* pNode = m_pParam != nullptr ? m_pParam->GetGroup() : nullptr;
    // The answer is compared with the configured identity only for a module or a device that is
    // not generic.
    if (m_nKind == EN_KIND_MODULE || (pNode != nullptr && !IsGenericDevice(pNode)))
        CheckIdentity(st);
}

void CPageOnlineInfo::CheckIdentity(const ST_DIAG_IDENTITY& st)
{
    DWORD dwVendor = 0;
    DWORD dwType = 0;
    DWORD dwProduct = 0;
    // A module compares against its own module numbers. A device compares against its DEVICE keys
    // and skips the check if any of the three is missing.
    if (m_nKind == EN_KIND_MODULE) {
        dwVendor = GetModuleVendorId();
        dwType = GetModuleDeviceType();
        dwProduct = GetModuleProductCode();
    } else {
        CAppParamGroup* pNode = m_pParam != nullptr ? m_pParam->GetGroup() : nullptr;
        if (!ReadNumber(pNode, "DEVICE\\VENDCODE", dwVendor) || !ReadNumber(pNode, "DEVICE\\PRODCODE", dwProduct) ||
            !ReadNumber(pNode, "DEVICE\\PRODTYPE", dwType))
            return;
    }
    if (st.wProductCode == dwProduct && st.wDeviceType == dwType && st.wVendorID == dwVendor)
        return;
    AfxMessageBox(LoadOnlineString(IDS_INFO_IDENTITY_DIFFERS), MB_OK);
    // After the warning box, both sets of numbers are reported against m_pParam in the order
    // product code, device type, vendor: device's first, then configured.
    g_strMessage.Format(LoadOnlineString(IDS_INFO_IDENTITY_NUMBERS), static_cast<unsigned long>(st.wProductCode),
                        static_cast<unsigned long>(st.wDeviceType), static_cast<unsigned long>(st.wVendorID),
                        static_cast<unsigned long>(dwProduct), static_cast<unsigned long>(dwType),
                        static_cast<unsigned long>(dwVendor));
    ReportParamError(g_strMessage, 1, m_pParam);
}

void CPageOnlineInfo::ReadModuleIdentity()
{
    // Reads a chassis module's identity by a request to its device's address with the module's
    // slot. With no INDEX_SLOT the slot stays -1, which the BYTE cast turns into 255.
    CWaitCursor wait;
    CAppParamGroup* pDevice = DeviceOfModule();
    CAppParamGroup* pModule = m_pParam != nullptr ? m_pParam->GetGroup() : nullptr;
    long nSlot = -1;
    if (pModule != nullptr && pModule->_GetAt("INDEX_SLOT") != nullptr)
        pModule->GetValue("INDEX_SLOT", nSlot);
    CAppParam* pAddress = pDevice != nullptr ? pDevice->_GetAt("NET_IPADDR") : nullptr;
    // The throw is caught by GuardedPageCall, which wraps every path into OnRefresh.
    if (pAddress == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CByteArray arrAddress;
    pAddress->GetData(arrAddress);
    // bSame needs adapter kind 0 or 1, a module node, and IsSameEdsFile returning exactly 1. It is
    // passed as the second argument of Open.
    const BOOL bSame = (m_nAdapterKind == 0 || m_nAdapterKind == 1) && pModule != nullptr &&
                       IsSameEdsFile(pModule, pDevice) == 1;
    if (m_nAdapterKind == 1 && !bSame) {
        ReadModuleFlexStatus(arrAddress, static_cast<int>(nSlot));
        return;
    }
    COnlineDevice device;
    BYTE abyReply[kRoutedIdentitySize] = {};
    device.Open(arrAddress, bSame);
    device.SendObjectRequest(KIND_IDENTITY_GET_ALL, 1, static_cast<BYTE>(nSlot), abyReply, sizeof(abyReply));
    device.Close();
    // A nonzero driver status is reported as the reason. When only the device's own status is
    // nonzero, its CIP status text replaces the reason instead.
    if (device.GetStatus() != 0 || device.GetEipStatus() != 0) {
        ReportReadFailure(device.GetStatus(), TRUE);
        if (device.GetStatus() == 0) {
            // The device answered with an error of its own: that is why nothing was read.
            CString strStatus;
            GetCipStatusText(device.GetEipStatus(), strStatus);
            m_strNotRead = CheckedFormat(LoadOnlineString(IDS_NOT_READ_BECAUSE).GetString(), strStatus);
        }
        m_listInfo.UpdateValues();
        return;
    }
    ST_DIAG_IDENTITY st{};
    if (!DecodeIdentityReply(abyReply, sizeof(abyReply), st)) {
        ReadDone();
        return;
    }
    MarkUnknown();
    WriteIdentity(st);
    ReadDone();
    DWORD dwVendor = 0;
    DWORD dwProduct = 0;
    DWORD dwType = 0;
    // A mismatch here only shows a box; unlike CheckIdentity, nothing is reported against a
    // parameter.
    if (pModule != nullptr && !IsGenericDevice(pModule) && ReadNumber(pModule, "DEVICE\\VENDCODE", dwVendor) &&
        ReadNumber(pModule, "DEVICE\\PRODCODE", dwProduct) && ReadNumber(pModule, "DEVICE\\PRODTYPE", dwType) &&
        (st.wProductCode != dwProduct || st.wDeviceType != dwType || st.wVendorID != dwVendor))
        AfxMessageBox(LoadOnlineString(IDS_INFO_MODULE_DIFFERS), MB_OK);
}

// Sends two requests with service 0x0E to paths that differ only in their last byte. The slot goes
// in as two hex digits, so slot 3 gives 03 and slot -1 gives FF. The reply buffer is refilled with
// 0xCD before each request.
void CPageOnlineInfo::ReadModuleFlexStatus(const CByteArray& arrAddress, int nSlot)
{
    COnlineDevice device;
    device.Open(arrAddress, FALSE);
    device.SetSendMode(0);
    BYTE abyReply[1584];
    CString strPath;
    std::memset(abyReply, 0xCD, sizeof(abyReply));
    strPath.Format("20 7D 24 %02X 30 06", nSlot & 0xFF);
    device.SendRequest(strPath, 0x0E, "", abyReply, sizeof(abyReply));
    if (device.GetEipStatus() == 0 && device.GetStatus() == 0) {
        // The first two reply bytes, little-endian, are kept when 0, 1 or 2; any other value is
        // written as 0xFFFF.
        const DWORD v = abyReply[0] | (abyReply[1] << 8);
        Write("MODULE_FLEX_STATUS", v <= 2 ? v : 0xFFFF);
    }
    std::memset(abyReply, 0xCD, sizeof(abyReply));
    strPath.Format("20 7D 24 %02X 30 07", nSlot & 0xFF);
    device.SendRequest(strPath, 0x0E, "", abyReply, sizeof(abyReply));
    CAppParamGroup* pModule = m_pParam != nullptr ? m_pParam->GetGroup() : nullptr;
    CString strExternal;
    if (device.GetEipStatus() == 0 && device.GetStatus() == 0 && pModule != nullptr &&
        pModule->_GetAt("MODULAR\\EXTERNALID") != nullptr && pModule->GetValue("MODULAR\\EXTERNALID", strExternal)) {
        BYTE abyId[64] = {};
        // The module's EXTERNALID text is turned into at most 64 bytes. The row gets 0 when the
        // reply's first n bytes equal them and 1 otherwise.
        const size_t n = HexTextToBytes(strExternal, abyId, sizeof(abyId));
        Write("MODULE_FLEX_MATCH", std::memcmp(abyReply, abyId, n) == 0 ? 0 : 1);
    }
    // ReadDone runs whatever the two requests returned. Rows a failed request did not fill keep
    // their unknown flag.
    ReadDone();
    device.Close();
}

template <class T>
BOOL CPageOnlineInfo::FetchRecord(DWORD (CInfoPageDriver::*pfnGet)(DWORD, T*, WORD*, DWORD*), T& st)
{
    // Shared start of the driver reads. It refuses a module in a chassis, marks rows unknown,
    // finds the address and calls the member function given through g_pInfoDriver. wLength starts
    // as the record's size. On FALSE the caller writes nothing, and on a driver failure the reason
    // has already been reported.
    if (m_nKind == EN_KIND_MODULE_IN_CHASSIS)
        return FALSE;
    MarkUnknown();
    DWORD dwAddress = 0;
    if (!GetDeviceAddress(dwAddress))
        return FALSE;
    WORD wLength = sizeof(st);
    DWORD dwStatus = 0;
    CWaitCursor wait;
    if ((g_pInfoDriver->*pfnGet)(dwAddress, &st, &wLength, &dwStatus) == 0) {
        ReportReadFailure(dwStatus, FALSE);
        m_listInfo.UpdateValues();
        return FALSE;
    }
    return TRUE;
}

void CPageOnlineInfo::ReadConnectionManager()
{
    ST_DIAG_CONNECTION_MANAGER st{};
    if (!FetchRecord(&CInfoPageDriver::GetConnectionManager, st))
        return;
    Write("OPEN_REQUESTS", st.wOpenRequests);
    Write("OPEN_FORMAT_REJECTS", st.wOpenFormatRejects);
    Write("OPEN_RESOURCE_REJECTS", st.wOpenResourceRejects);
    Write("OPEN_OTHER_REJECTS", st.wOpenOtherRejects);
    Write("CLOSE_REQUESTS", st.wCloseRequests);
    Write("CLOSE_FORMAT_REJECTS", st.wCloseFormatRequests);
    Write("CLOSE_OTHER_REJECTS", st.wCloseOtherRequests);
    Write("CONNECTION_TIMEOUT", st.wConnectionTimeouts);
    Write("CONNECTION_NUMBER", st.wNumConnEntries);
    Write("CPU_UTILIZATION", st.wCpuUtilization);
    Write("MAX_BUFFER_SIZE", st.dwMaxBufferSize);
    Write("BUFSIZE_REMAINING", st.dwBufferSizeRemaining);
    ReadDone();
}

void CPageOnlineInfo::ReadTcpIpInterface()
{
    ST_DIAG_TCP_IP st{};
    if (!FetchRecord(&CInfoPageDriver::GetTcpIp, st))
        return;
    Write("TCPIP_STATUS", st.dwStatus);
    WriteText("TCPIP_CONF_CAPA", TcpIpCapabilityText(st.dwConfigCapability));
    // The low three bits of the control word are written only when 0 to 2; otherwise the row stays
    // unknown. For example 0x13 gives 3, which is not written, and DNS bit 4 is 1.
    if ((st.dwConfigControl & 0x07) <= 2)
        Write("TCPIP_CONF_CONTROL", st.dwConfigControl & 0x07);
    Write("TCPIP_DNS_ENABLE", Bit(st.dwConfigControl, 4));
    // The record holds 12 path bytes at most, whatever size the device claims.
    const int nPath = std::min<int>(st.wPhysLinkPathSize * 2, sizeof(st.abyPhysLinkPath));
    WriteBytes("TCPIP_PATH", st.abyPhysLinkPath, nPath);
    const std::pair<const char*, DWORD> addresses[] = {{"TCPIP_IPADDRESS", static_cast<DWORD>(st.dwIpAddress)},
                                                       {"TCPIP_MASK", static_cast<DWORD>(st.dwNetworkMask)},
                                                       {"TCPIP_GATEWAY", static_cast<DWORD>(st.dwGatewayAddress)},
                                                       {"TCPIP_PRIMARY", static_cast<DWORD>(st.dwNameServer)},
                                                       {"TCPIP_SECONDARY", static_cast<DWORD>(st.dwNameServer2)}};
    // Each address is written first octet first through AddressBytes.
    for (const auto& [pszKey, dw] : addresses) {
        BYTE aby[4];
        AddressBytes(dw, aby);
        WriteBytes(pszKey, aby, 4);
    }
    // Lengths are cut to what the record holds.
    if (st.wDomainNameLength != 0)
        WriteText("TCPIP_DOMAIN",
                  CString(st.szDomainName, std::min<int>(st.wDomainNameLength, sizeof(st.szDomainName))));
    if (st.wHostNameLength != 0)
        WriteText("TCPIP_HOST", CString(st.szHostName, std::min<int>(st.wHostNameLength, sizeof(st.szHostName))));
    // Optional attributes are written only when the record's read marker is nonzero. Otherwise the
    // row stays unknown and shows the not-given reason after ReadDone.
    if (st.dwSafetyNetworkNumberRead != 0)
        WriteBytes("TCPIP_SAFETY", st.abySafetyNetworkNumber, 6);
    if (st.dwTtlRead != 0)
        Write("TCPIP_TTL", st.byMulticastTtl);
    if (st.dwMulticastConfigRead != 0) {
        Write("TCPIP_MCAST_CONTROL", st.abyMulticastConfig[0]);
        // Byte 0 is the control, bytes 2 and 3 a little-endian count, and bytes 4 to 7 the
        // address.
        Write("TCPIP_MCAST_NUM", static_cast<DWORD>(st.abyMulticastConfig[2] | (st.abyMulticastConfig[3] << 8)));
        WriteBytes("TCPIP_MCAST_ADDRESS", st.abyMulticastConfig + 4, 4);
    }
    ReadDone();
}

void CPageOnlineInfo::ReadEthernetLink()
{
    if (m_nKind == EN_KIND_MODULE_IN_CHASSIS)
        return;
    // Calls the driver directly rather than through FetchRecord. Rows keep the flags they had;
    // SelectInfoObject marked them unknown when this object was chosen.
    DWORD dwAddress = 0;
    if (!GetDeviceAddress(dwAddress))
        return;
    ST_DIAG_ETHERNET_LINK st{};
    WORD wLength = sizeof(st);
    DWORD dwStatus = 0;
    if (g_pInfoDriver->GetEthernetLink(dwAddress, &st, &wLength, &dwStatus) == 0) {
        ReportReadFailure(dwStatus, FALSE);
        m_listInfo.UpdateValues();
        return;
    }
    Write("ETH_SPEED", st.dwInterfaceSpeed);
    Write("ETH_FLAGS_STATUS", Bit(st.dwInterfaceFlags, 0));
    Write("ETH_FLAGS_DUPLEX", Bit(st.dwInterfaceFlags, 1));
    // Three bits from bit 2: flags 0x0F give (0x0F >> 2) & 0x07 = 3.
    Write("ETH_FLAGS_NEGO", (st.dwInterfaceFlags >> 2) & 0x07);
    Write("ETH_FLAGS_SETTING", Bit(st.dwInterfaceFlags, 5));
    Write("ETH_FLAGS_FAULT", Bit(st.dwInterfaceFlags, 6));
    WriteBytes("ETH_ADDRESS", st.abyPhysicalAddress, 6);
    static const char* const kInterface[] = {"ETH_IN_OCTETS",   "ETH_IN_VCAST",     "ETH_IN_NVCAST",  "ETH_IN_DISCARDS",
                                             "ETH_IN_ERRORS",   "ETH_IN_PROTOS",    "ETH_OUT_OCTETS", "ETH_OUT_VCAST",
                                             "ETH_OUT_NVCAST",  "ETH_OUT_DISCARDS", "ETH_OUT_ERRORS"};
    static const char* const kMedia[] = {"ETH_ALIGNMENT", "ETH_FCS",         "ETH_SINGLE_COLLIS", "ETH_MULT_COLLIS",
                                         "ETH_SQE",       "ETH_DEFERRED",    "ETH_LATE_COLLIS",   "ETH_EXC_COLLIS",
                                         "ETH_MAC_TRANSMIT", "ETH_CARRIER", "ETH_FRAME",         "ETH_MAC_REC"};
    // The loop counts equal the name tables, and counter i is written under the i-th name.
    for (int i = 0; i < 11; ++i)
        Write(kInterface[i], st.adwInterfaceCounters[i]);
    for (int i = 0; i < 12; ++i)
        Write(kMedia[i], st.adwMediaCounters[i]);
    ReadDone();
}

void CPageOnlineInfo::OnResetDevice()
{
    // Nothing is sent unless the user answers Yes to the question matching the page kind.
    const UINT nQuestion = m_nKind == EN_KIND_MODULE_IN_CHASSIS ? IDS_INFO_RESET_MODULE_QUESTION
                                                                 : IDS_INFO_RESET_DEVICE_QUESTION;
    if (AfxMessageBox(LoadOnlineString(nQuestion), MB_YESNO) != IDYES)
        return;
    CWaitCursor wait;
    DWORD dwAddress = 0;
    // A module in a chassis must have its device's address, or the reset throws to
    // GuardedPageCall. Other kinds continue with address 0.
    if (!GetDeviceAddress(dwAddress)) {
        if (m_nKind == EN_KIND_MODULE_IN_CHASSIS)
            throw CAppException(__FILE__, __LINE__, "Bad pointer");
        dwAddress = 0;
    }
    long nSlot = -1;
    BOOL bDirect = TRUE;
    // A module in a chassis is reset by a routed request to its slot, with no INDEX_SLOT giving
    // byte 255. Other kinds are reset directly.
    if (m_nKind == EN_KIND_MODULE_IN_CHASSIS) {
        CAppParamGroup* pModule = m_pParam != nullptr ? m_pParam->GetGroup() : nullptr;
        if (pModule != nullptr && pModule->_GetAt("INDEX_SLOT") != nullptr)
            pModule->GetValue("INDEX_SLOT", nSlot);
        bDirect = FALSE;
    }
    COnlineDevice device;
    // The address from GetDeviceAddress goes through SwapDWord once more before Open.
    device.Open(SwapDWord(dwAddress), bDirect);
    device.SendObjectRequest(KIND_IDENTITY_RESET, 1, static_cast<BYTE>(nSlot), nullptr, 0);
    device.Close();
    // The outcome of the reset is checked and reported from the device's status after Close.
    CheckOnlineCommandStatus(device, IDS_INFO_RESET_COMMAND);
}

TARVIC_TEMPLATE_SOURCE(&EnsureInfoTemplate);
