/*
 * Builds and runs an online diagnostics page that shows a tree of devices, connections and I/O
 * data items, and reads the selected item through a replaceable driver. The tree is filled once in
 * OnInitDialog, and each tree item carries its parameter group as item data. A timer tick, or
 * ReadNow, then does one of two things. For a connection it reads a binary status record, decodes
 * it by the fixed offsets in kFields into rows of a copied value group, and adds a theoretical and
 * a measured packet rate. For I/O data it reads the input and output buffers into two hex dumps.
 * OnSetActive reads at once and starts the timer, OnKillActive and StopOnCancel stop it, and
 * SetDiagPageDriver swaps the driver that every read and counter command goes through.
 */
#include "pages/PageDiag.h"

#include "pages/OnlinePagesResource.h"

#include "blockfile/CnfLib.h"
#include "common/BaseLnkConfig.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "user/DiagStateTexts.h"
#include "edscore/EdsKeys.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPChannel.h"
#include "user/ToolEIPDevice.h"
#include "edscore/UserParamConnection.h"
#include "user/UserRules.h"

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppException.h"
#include "vantor/AppImageList.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QImage>
#include <QPainter>

#include <cstring>
#include <exception>

// ---------------------------------------------------------------------------
// The driver.

DWORD CDiagPageDriver::GetIOCnxStat(DWORD dwAdrIP, WORD wId, ST_DIAG_IO_CNX_STAT* pSt, WORD* pwLength,
                                    DWORD* pdwStatus)
{
    // Each driver method passes its arguments unchanged to the EIP_Diag function of the same name
    // and returns its result, which DriverCall counts as success when nonzero.
    return EIP_DiagGetIOCnxStat(dwAdrIP, wId, pSt, pwLength, pdwStatus);
}
DWORD CDiagPageDriver::GetInputIOCnx(DWORD dwAdrIP, WORD wId, ST_DIAG_IN_OUT* pInOut, DWORD* pdwStatus)
{
    return EIP_DiagGetInputIOCnx(dwAdrIP, wId, pInOut, pdwStatus);
}
DWORD CDiagPageDriver::GetOutputIOCnx(DWORD dwAdrIP, WORD wId, ST_DIAG_IN_OUT* pInOut, DWORD* pdwStatus)
{
    return EIP_DiagGetOutputIOCnx(dwAdrIP, wId, pInOut, pdwStatus);
}
DWORD CDiagPageDriver::GetLocalSlaveStat(DWORD dwAdrIP, WORD wId, ST_DIAG_IO_CNX_STAT* pSt, WORD* pwLength,
                                         DWORD* pdwStatus)
{
    return EIP_DiagGetLocalSlaveStat(dwAdrIP, wId, pSt, pwLength, pdwStatus);
}
DWORD CDiagPageDriver::GetInputLocalSlave(DWORD dwAdrIP, WORD wId, ST_DIAG_IN_OUT* pInOut, DWORD* pdwStatus)
{
    return EIP_DiagGetInputLocalSlave(dwAdrIP, wId, pInOut, pdwStatus);
}
DWORD CDiagPageDriver::GetOutputLocalSlave(DWORD dwAdrIP, WORD wId, ST_DIAG_IN_OUT* pInOut, DWORD* pdwStatus)
{
    return EIP_DiagGetOutputLocalSlave(dwAdrIP, wId, pInOut, pdwStatus);
}
DWORD CDiagPageDriver::SetIOCnxDiagCounters(DWORD dwAdrIP, WORD wId, DWORD* pdwStatus)
{
    return EIP_DiagSetIOCnxDiagCounters(dwAdrIP, wId, pdwStatus);
}
DWORD CDiagPageDriver::SetLocalSlaveDiagCounters(DWORD dwAdrIP, WORD wId, DWORD* pdwStatus)
{
    return EIP_DiagSetLocalSlaveDiagCounters(dwAdrIP, wId, pdwStatus);
}
DWORD CDiagPageDriver::SetIOCnxCheckingTime(DWORD dwAdrIP, WORD wId, WORD wState, DWORD* pdwStatus)
{
    return EIP_DiagSetIOCnxCheckingTime(dwAdrIP, wId, wState, pdwStatus);
}
DWORD CDiagPageDriver::SetLocalSlaveCheckingTime(DWORD dwAdrIP, WORD wId, WORD wState, DWORD* pdwStatus)
{
    return EIP_DiagSetLocalSlaveCheckingTime(dwAdrIP, wId, wState, pdwStatus);
}

namespace {

// The built-in driver; g_pDriver points at it unless SetDiagPageDriver has installed another one.
CDiagPageDriver g_realDriver;
CDiagPageDriver* g_pDriver = &g_realDriver;

// Every read, reset and counter command goes through this, so a replacement driver takes effect on
// the next call.
CDiagPageDriver& Driver()
{
    return *g_pDriver;
}

// Runs one driver call; an exception counts as a failure.
template <class F>
BOOL DriverCall(F&& fn)
{
    // Callers set their status out-parameter to 0 first, so after an exception the reported status
    // is whatever the call had written, 0 if it wrote nothing.
    try {
        return fn() != 0;
    } catch (...) {
        return FALSE;
    }
}

// Little-endian: the byte at nOffset is the low half. Bytes 0x34, 0x12 at offset 22 give 0x1234,
// shown as 4660.
DWORD U16(const ST_DIAG_IO_CNX_STAT& st, int nOffset)
{
    return static_cast<DWORD>(st.abyData[nOffset]) | (static_cast<DWORD>(st.abyData[nOffset + 1]) << 8);
}

// Two 16-bit halves, the lower at nOffset. Bytes 01 00 00 00 at offset 6 give 1, and bytes 00 00
// 01 00 give 65536.
DWORD U32(const ST_DIAG_IO_CNX_STAT& st, int nOffset)
{
    return U16(st, nOffset) | (U16(st, nOffset + 2) << 16);
}

CString Decimal(DWORD dw)
{
    CString str;
    str.Format("%lu", static_cast<unsigned long>(dw));
    return str;
}

CString Hexadecimal(DWORD dw)
{
    CString str;
    str.Format("0x%X", static_cast<unsigned>(dw));
    return str;
}

CString Dotted(DWORD dw)
{
    CString str;
    str.Format("%d.%d.%d.%d", static_cast<int>((dw >> 24) & 0xFF), static_cast<int>((dw >> 16) & 0xFF),
               static_cast<int>((dw >> 8) & 0xFF), static_cast<int>(dw & 0xFF));
    return str;
}

// Says how a field's bytes are read and printed: 16- or 32-bit decimal, 8-, 16- or 32-bit
// hexadecimal, or dotted quad.
enum EN_SHOW { EN_DEC16, EN_DEC32, EN_HEX8, EN_HEX16, EN_HEX32, EN_IP };

// pszKey names the row in the value group, nOffset is the byte offset into abyData, and
// bConnection marks connection-level rows, which RefreshItem leaves unread for rack entries.
// Offsets 146 and 148 each appear under two keys, so the same bytes fill both a status row and a
// connection-level row.
struct ST_FIELD_DEF {
    const char* pszKey;
    int nOffset;
    EN_SHOW nShow;
    BOOL bConnection;
};

// In the order the page writes them.
const ST_FIELD_DEF kFields[] = {
    {"INPUT_STATUS", 22, EN_DEC16, FALSE},
    {"OUTPUT_STATUS", 24, EN_DEC16, FALSE},
    {"GENERAL_STATUS", 146, EN_HEX8, FALSE},
    {"EXTENDED_STATUS", 148, EN_HEX16, FALSE},
    {"FRAME_ERROR_COUNTER", 0, EN_DEC16, FALSE},
    {"TIME_OUT_COUNTER", 2, EN_DEC16, FALSE},
    {"REFUSED_COUNTER", 4, EN_DEC16, FALSE},
    {"PRODUCTION_COUNTER", 6, EN_DEC32, FALSE},
    {"CONSUMPTION_COUNTER", 10, EN_DEC32, FALSE},
    {"PROD_BYTE_COUNTER", 14, EN_DEC32, FALSE},
    {"CONS_BYTE_COUNTER", 18, EN_DEC32, FALSE},
    {"CIP_STATUS", 146, EN_HEX8, TRUE},
    {"EXT_STATUS", 148, EN_HEX16, TRUE},
    {"PROD_CONN_ID", 30, EN_HEX32, TRUE},
    {"CONS_CONN_ID", 34, EN_HEX32, TRUE},
    {"OT_API", 38, EN_DEC32, TRUE},
    {"TO_API", 42, EN_DEC32, TRUE},
    {"OT_RPI", 46, EN_DEC32, TRUE},
    {"TO_RPI", 50, EN_DEC32, TRUE},
    {"SOCKET_ID", 54, EN_HEX32, TRUE},
    {"REMOTE_IP", 58, EN_IP, TRUE},
    {"REMOTE_PORT", 62, EN_DEC16, TRUE},
    {"LOCAL_IP", 64, EN_IP, TRUE},
    {"LOCAL_PORT", 68, EN_DEC16, TRUE},
    {"CURRENT_TIME_PROD", 72, EN_DEC32, TRUE},
    {"PROD_TIME", 76, EN_DEC32, TRUE},
    {"PROD_SEQUENCE_NUMBER", 80, EN_DEC32, TRUE},
    {"PROD_LAST_TIME", 84, EN_DEC32, TRUE},
    {"PROD_MAX_TIME", 88, EN_DEC32, TRUE},
    {"PROD_MIN_TIME", 92, EN_DEC32, TRUE},
    {"PROD_RPI", 96, EN_DEC32, TRUE},
    {"PROD_OVERRUN", 100, EN_DEC16, TRUE},
    {"PROD_UNDERRUN", 102, EN_DEC16, TRUE},
    {"PROD_CURRENT_TIME2", 104, EN_DEC32, TRUE},
    {"CONS_CURRENT_TIME_CONS", 110, EN_DEC32, TRUE},
    {"CONS_TIME", 114, EN_DEC32, TRUE},
    {"CONS_SEQUENCE_NUMBER", 118, EN_DEC32, TRUE},
    {"CONS_LAST_TIME", 122, EN_DEC32, TRUE},
    {"CONS_MAX_TIME", 126, EN_DEC32, TRUE},
    {"CONS_MIN_TIME", 130, EN_DEC32, TRUE},
    {"CONS_RPI", 134, EN_DEC32, TRUE},
    {"CONS_OVERRUN", 138, EN_DEC16, TRUE},
    {"CONS_UNDERRUN", 140, EN_DEC16, TRUE},
    {"CONS_CURRENT_TIME2", 142, EN_DEC32, TRUE},
};

// Keys of the heading rows in the value list: they are never marked not-read, and StyleRows
// colours them.
const char* const kHeadingKeys[] = {"STATUS", "COUNTER", "DIAGNOSTIC", "SOCKET_DIAG", "PROD", "CONS"};

// Passed unchanged to SetRowBgColor for each heading row; kHeadingStyle below goes to SetRowStyle
// the same way.
constexpr COLORREF kHeadingColour = 0x00CC99;
// The parameter flag of a value not read: the list shows it empty, with the reason.
constexpr UINT kNotRead = 0x4000;
constexpr DWORD kHeadingStyle = 0x21;
// The capacity of the zeroed stack buffer that RefreshData gives the driver for each side, and the
// most bytes a dump shows.
constexpr int kDataSize = 600;

// The page's template: tree on the left; status, list or data on the right.
void EnsureDiagTemplate()
{
    // Registers the template once per instance: when Find succeeds, an earlier call has already
    // registered it, so the function returns at once. Sizes and positions are in dialog units.
    ST_DLG_TEMPLATE tpl;
    if (CDialogTemplates::Find(AfxGetThisInstance(), CPageDiag::IDD, tpl))
        return;
    using P = CPageDiag;
    tpl.nID = P::IDD;
    // The title and the control captions below come from the string table through
    // LoadOnlineString.
    tpl.strTitle = LoadOnlineString(IDS_DIAG_PAGE_TITLE);
    tpl.dwStyle = WS_CHILD | DS_SETFONT;
    tpl.cx = 360;
    tpl.cy = 299;
    tpl.strFontFace = "MS Sans Serif";
    tpl.nFontSize = 8;
    const DWORD dwTree = WS_VISIBLE | WS_BORDER | WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT |
                         TVS_SHOWSELALWAYS;
    // The status and the description wrap their lines: a state's text is longer than the box is wide.
    const DWORD dwRoText = WS_VISIBLE | WS_BORDER | ES_READONLY | ES_MULTILINE;
    auto text = [](UINT nId) { return LoadOnlineString(nId); };
    // The counters group and the input group share a position (124, 62), and the list lies over
    // the no-information text. ShowForSelection shows only one of each pair at a time. The
    // controls that lack WS_VISIBLE start hidden until it does.
    tpl.items = {
        {P::IDC_TREE, WC_TREEVIEW, "", dwTree, 0, 7, 7, 112, 285},
        {P::IDC_GROUP_STATUS, "BUTTON", text(IDS_DIAG_GROUP_STATUS), WS_VISIBLE | BS_GROUPBOX, 0, 124, 3, 229, 42},
        {P::IDC_STATUS, "EDIT", "", dwRoText | WS_VSCROLL, 0, 130, 13, 217, 28},
        {P::IDC_REFRESH_500, "BUTTON", text(IDS_DIAG_REFRESH_500), WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, 124,
         49, 120, 10},
        {P::IDC_REFRESH_COUNT, "STATIC", "0", WS_VISIBLE | SS_RIGHT, 0, 290, 50, 60, 8},
        {P::IDC_GROUP_COUNTERS, "BUTTON", text(IDS_DIAG_GROUP_COUNTERS), BS_GROUPBOX, 0, 124, 62, 229, 26},
        {P::IDC_COUNTERS_REFRESH, "BUTTON", text(IDS_DIAG_COUNTERS_REFRESH), WS_TABSTOP | BS_AUTOCHECKBOX, 0, 132,
         73, 80, 10},
        {P::IDC_COUNTERS_RESET, "BUTTON", text(IDS_DIAG_COUNTERS_RESET), WS_TABSTOP | BS_PUSHBUTTON, 0, 290, 71, 55,
         13},
        {P::IDC_LIST, WC_LISTVIEW, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0, 124, 92,
         229, 160},
        {P::IDC_DESCRIPTION, "EDIT", "", dwRoText, 0, 124, 256, 229, 36},
        {P::IDC_NO_INFO, "STATIC", text(IDS_DIAG_NO_INFO), WS_VISIBLE, 0, 130, 96, 217, 10},
        {P::IDC_GROUP_INPUT, "BUTTON", text(IDS_DIAG_GROUP_INPUT), BS_GROUPBOX, 0, 124, 62, 229, 113},
        {P::IDC_DUMP_INPUT, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 130, 73, 146, 97},
        // The dump's options button takes the corner beside it: the length and status below the button.
        {P::IDC_LABEL_LENGTH_IN, "STATIC", text(IDS_DIAG_LENGTH), 0, 0, 282, 87, 66, 8},
        {P::IDC_LENGTH_IN, "EDIT", "", WS_BORDER | ES_READONLY, 0, 282, 97, 50, 12},
        {P::IDC_LABEL_STATUS_IN, "STATIC", text(IDS_DIAG_STATUS), 0, 0, 282, 115, 66, 8},
        {P::IDC_STATUS_IN, "EDIT", "", WS_BORDER | ES_READONLY, 0, 282, 125, 50, 12},
        {P::IDC_GROUP_OUTPUT, "BUTTON", text(IDS_DIAG_GROUP_OUTPUT), BS_GROUPBOX, 0, 124, 179, 229, 113},
        {P::IDC_DUMP_OUTPUT, "EDIT", "", WS_BORDER | WS_TABSTOP, 0, 130, 190, 146, 97},
        {P::IDC_LABEL_LENGTH_OUT, "STATIC", text(IDS_DIAG_LENGTH), 0, 0, 282, 204, 66, 8},
        {P::IDC_LENGTH_OUT, "EDIT", "", WS_BORDER | ES_READONLY, 0, 282, 214, 50, 12},
        {P::IDC_LABEL_STATUS_OUT, "STATIC", text(IDS_DIAG_STATUS), 0, 0, 282, 232, 66, 8},
        {P::IDC_STATUS_OUT, "EDIT", "", WS_BORDER | ES_READONLY, 0, 282, 242, 50, 12},
    };
    // Every later construction of the page finds this entry in the Find call above.
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
}

// The tree's images: a device, a connection and the data, at 0, 1 and 6.
QImage TreeStrip()
{
    // Seven 16-pixel cells side by side. Cells 2 to 5 stay plain white, and since white is the
    // mask colour passed to m_images.Add they show as blank.
    QImage strip(16 * 7, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.setPen(Qt::black);
    p.setBrush(QColor(0x40, 0x70, 0xB0));
    p.drawRect(2, 3, 11, 9);
    p.setBrush(QColor(0x30, 0xA0, 0x30));
    p.drawEllipse(16 + 3, 3, 9, 9);
    p.setBrush(QColor(0xE0, 0xB0, 0x20));
    p.drawRect(6 * 16 + 2, 2, 5, 12);
    p.drawRect(6 * 16 + 9, 2, 5, 12);
    return strip;
}

} // namespace

// Returns the replacement that was installed before, or nullptr if the built-in driver was active.
// Passing nullptr restores the built-in driver. For example, Set(&fake) returns nullptr and a
// later Set(nullptr) returns &fake. Only the pointer is stored, so the caller keeps ownership and
// the driver must outlive its use.
CDiagPageDriver* SetDiagPageDriver(CDiagPageDriver* pDriver)
{
    CDiagPageDriver* pOld = g_pDriver == &g_realDriver ? nullptr : g_pDriver;
    g_pDriver = pDriver != nullptr ? pDriver : &g_realDriver;
    return pOld;
}

// Produces one entry per kFields row, in table order, whatever the bytes hold. A field of kind
// EN_HEX8 reads a single byte: 0x01 at offset 146 gives "0x1".
std::vector<ST_DIAG_FIELD> DecodeDiagRecord(const ST_DIAG_IO_CNX_STAT& st)
{
    std::vector<ST_DIAG_FIELD> fields;
    fields.reserve(std::size(kFields));
    for (const ST_FIELD_DEF& f : kFields) {
        CString str;
        switch (f.nShow) {
        case EN_DEC16: str = Decimal(U16(st, f.nOffset)); break;
        case EN_DEC32: str = Decimal(U32(st, f.nOffset)); break;
        case EN_HEX8: str = Hexadecimal(st.abyData[f.nOffset]); break;
        case EN_HEX16: str = Hexadecimal(U16(st, f.nOffset)); break;
        case EN_HEX32: str = Hexadecimal(U32(st, f.nOffset)); break;
        case EN_IP: str = Dotted(U32(st, f.nOffset)); break;
        }
        fields.push_back({f.pszKey, str, f.bConnection});
    }
    return fields;
}

// Adds the 32-bit values at offsets 6 and 10, the rows kFields names PRODUCTION_COUNTER and
// CONSUMPTION_COUNTER, modulo 2^32. 100 and 250 give 350.
DWORD DiagPacketSum(const ST_DIAG_IO_CNX_STAT& st)
{
    return static_cast<DWORD>(U32(st, 6) + U32(st, 10));
}

// An exact CString comparison, so case matters.
BOOL IsDiagHeadingKey(const CString& strKey)
{
    for (const char* psz : kHeadingKeys)
        if (strKey == psz)
            return TRUE;
    return FALSE;
}

// 0xFFFFFFFF marks both slots empty, and phase 1 makes slot A the next one used.
void CDiagPacketRate::Reset()
{
    m_dwCountA = m_dwCountB = 0xFFFFFFFF;
    m_byPhase = 1;
}

// The slots alternate, so each call compares with the sum stored two calls earlier, and ReadNow
// keeps calls a full period apart. Trace after Reset: Next(100) stores A and returns FALSE, and
// Next(160) stores B and returns FALSE. Next(230) finds A=100, gives 130 and returns TRUE.
// Next(300) finds B=160 and gives 140. The unsigned subtraction still gives the right difference
// after a counter wraps.
BOOL CDiagPacketRate::Next(DWORD dwSum, DWORD& dwPackets)
{
    BOOL bValue = FALSE;
    DWORD& dwKept = m_byPhase == 1 ? m_dwCountA : m_dwCountB;
    if (dwKept != 0xFFFFFFFF) {
        dwPackets = static_cast<DWORD>(dwSum - dwKept);
        // A difference of exactly 0xFFFFFFFF is not reported as a value.
        bValue = dwPackets != 0xFFFFFFFF;
    }
    dwKept = dwSum;
    m_byPhase = m_byPhase == 1 ? 2 : 1;
    return bValue;
}

// ---------------------------------------------------------------------------
// CPageDiag

CPageDiag::CPageDiag(CAppParam* pNode, CAppResources* pResources)
    : CHelpPage(IDD), m_pResources(pResources), m_pNode(pNode)
{
    // Must run before the dialog is created from IDD, because the dialog is built from the
    // registered template.
    EnsureDiagTemplate();
    m_strHelpTopic = "Diag param tab";
    auto* pGroup = pNode != nullptr ? pNode->GetGroup() : nullptr;
    // Three cases pick the mode. A key containing KEY_ETHERNETIP_EDS makes this the device, and
    // the alias SLAVE_EIP makes it the local slave; in both, the node's own group is the device.
    // Otherwise the node is a module whose device is its grandparent group, and it is a head
    // module when IsSameEdsFile returns 1.
    if (pNode != nullptr && pNode->GetKey().Find(KEY_ETHERNETIP_EDS) >= 0) {
        m_nMode = EN_MODE_DEVICE;
        m_pDevice = pGroup;
    } else if (pNode != nullptr && pNode->GetAlias() == "SLAVE_EIP") {
        m_nMode = EN_MODE_LOCAL_SLAVE;
        m_pDevice = pGroup;
    } else {
        CAppParamGroup* pParent = pNode != nullptr ? pNode->GetParent() : nullptr;
        m_pDevice = pParent != nullptr ? pParent->GetParent() : nullptr;
        m_nMode = pGroup != nullptr && m_pDevice != nullptr && IsSameEdsFile(pGroup, m_pDevice) == 1
                      ? EN_MODE_HEAD_MODULE
                      : EN_MODE_MODULE;
    }
    // The value list shows no options button.
    m_list.SetOptionsButton(FALSE);
}

CPageDiag::~CPageDiag() = default;

// Only these controls are bound to members; the length and status edits of the dumps are reached
// by ID through SetDlgItemText.
void CPageDiag::DoDataExchange(CDataExchange* pDX)
{
    CHelpPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_STATUS, m_editStatus);
    DDX_Control(pDX, IDC_REFRESH_COUNT, m_staticRefreshCount);
    DDX_Control(pDX, IDC_REFRESH_500, m_checkRefresh);
    DDX_Control(pDX, IDC_TREE, m_tree);
    DDX_Control(pDX, IDC_DUMP_INPUT, m_dumpInput);
    DDX_Control(pDX, IDC_DUMP_OUTPUT, m_dumpOutput);
    DDX_Control(pDX, IDC_LIST, m_list);
}

BOOL CPageDiag::OnInitDialog()
{
    CHelpPage::OnInitDialog();
    // Refreshing starts switched on, so the first tick already reads.
    m_checkRefresh.SetCheck(BST_CHECKED);

    // If TCPIP\GEN_IPADDR is missing or shorter than four bytes, the address stays 0 and every
    // driver call is made with 0.
    m_dwAdrIP = 0;
    CBaseLnkConfig* pLink = GetUserConfigLink();
    CAppParamGroup* pRoot = pLink != nullptr ? pLink->GetConfigRoot() : nullptr;
    if (CAppParam* pAddress = pRoot != nullptr ? pRoot->_GetAt("TCPIP\\GEN_IPADDR") : nullptr) {
        CByteArray arr;
        pAddress->GetData(arr);
        if (arr.GetSize() >= 4) {
            DWORD dw = 0;
            std::memcpy(&dw, arr.GetData(), 4);
            m_dwAdrIP = SwapDWord(dw);
        }
    }

    m_dumpInput.ShowAddress(FALSE);
    m_dumpOutput.ShowAddress(FALSE);
    m_list.InitColumns(0);
    m_images.Create(16, 16, ILC_MASK | ILC_COLOR, 0, 1);

    // Without SYS_CONST\DIAG_LIST, m_pDiagValues stays null. Reads and failure reports still
    // happen, but no row is written.
    CAppParamGroup* pList = nullptr;
    if (m_pResources != nullptr)
        if (CAppParam* p = m_pResources->_GetAt("SYS_CONST\\DIAG_LIST"))
            pList = p->GetGroup();

    // The counter controls exist only in support mode 1. When they are hidden, the list is
    // stretched up to the top of the counters group box so no gap is left.
    const BOOL bSupport = GetSupportMode() == 1;
    Show(IDC_GROUP_COUNTERS, bSupport);
    Show(IDC_COUNTERS_REFRESH, bSupport);
    Show(IDC_COUNTERS_RESET, bSupport);
    if (!bSupport) {
        CWnd* pGroupBox = GetDlgItem(IDC_GROUP_COUNTERS);
        if (pGroupBox != nullptr && m_list.m_hWnd != nullptr) {
            CRect rcBox;
            CRect rcList;
            pGroupBox->GetWindowRect(&rcBox);
            m_list.GetWindowRect(&rcList);
            ScreenToClient(&rcBox);
            ScreenToClient(&rcList);
            rcList.top = rcBox.top;
            m_list.MoveWindow(&rcList);
        }
    }

    if (pList != nullptr) {
        // dynamic_cast gives null when the copy is not a group. All later SetValue and flag
        // changes go to this copy, not to pList.
        m_pDiagValues = dynamic_cast<CAppParamGroup*>(CopyParamTree(pList));
        if (m_pDiagValues != nullptr) {
            // The shipped values are no module's: every value row waits for its first read.
            MarkValueRowsNotRead(LoadOnlineString(IDS_NOT_READ_YET));
            // The list asks NotReadReason for the text to show in each row that carries kNotRead.
            m_list.SetNotReadReason([this](CAppParam* p) { return NotReadReason(p); });
            // StyleRows is the callback that colours the heading rows and sizes the columns.
            m_list.SetParamGroup(&CPageDiag::StyleRows, m_pDiagValues, m_pResources);
            if (m_pResources != nullptr && m_pResources->GetImageList() != nullptr &&
                AppBuildImageList(*m_pResources->GetImageList(), m_listImages))
                m_list.SetImageList(&m_listImages);
            m_list.FillList();
        }
    }

    // White is the mask colour, so the white background of TreeStrip is drawn transparent.
    m_images.Add(TreeStrip(), 0xFFFFFF);
    m_tree.SetImageList(&m_images, TVSIL_NORMAL);

    // The chassis is the first child of the device that matches GRP_CHASSISMODULE*. The local
    // slave never has one.
    m_pChassis = nullptr;
    if (m_nMode != EN_MODE_LOCAL_SLAVE && m_pDevice != nullptr) {
        POSITION pos = m_pDevice->GetStartPosition();
        if (CAppParam* p = m_pDevice->GetNextPtr("GRP_CHASSISMODULE*", pos))
            m_pChassis = p->GetGroup();
    }

    // FillTree selects an item, but that selection does not run ShowForSelection (see OnNotify),
    // so it is called explicitly below.
    FillTree();
    // Without g_bDiagMode the refresh checkbox is greyed out, and OnTimer returns at once.
    if (!g_bDiagMode)
        m_checkRefresh.EnableWindow(FALSE);
    m_list.SetReadOnly(TRUE);
    m_dumpInput.MySetReadOnly(true);
    m_dumpOutput.MySetReadOnly(true);
    ShowForSelection();
    return TRUE;
}

// An ID with no control is ignored.
void CPageDiag::Show(int nId, BOOL bShow)
{
    if (CWnd* p = GetDlgItem(nId))
        p->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
}

void CPageDiag::AddNodeItems(CAppParamGroup* pNode)
{
    // The node item carries data 0, so SelectedGroup returns null for it and nothing is read while
    // it is selected.
    const HTREEITEM hNode = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                              GetDeviceDisplayName(pNode, m_pResources), IMAGE_DEVICE, IMAGE_DEVICE, 0,
                                              0, 0, TVI_ROOT, TVI_LAST);
    CAppParamGroup* pConns = nullptr;
    if (CAppParam* p = pNode->_GetAt(KEY_DISPLAYGRP_CONN))
        pConns = p->GetGroup();
    if (pConns != nullptr) {
        POSITION pos = pConns->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* pConn = pConns->GetNextPtr(pos);
            // GetNextPtr returning null ends the walk early, even if pos is not yet null.
            if (pConn == nullptr)
                break;
            CAppParamGroup* pConnGroup = pConn->GetGroup();
            const HTREEITEM hConn = m_tree.InsertItem(
                TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, pConn->GetName(nullptr), IMAGE_CONNECTION,
                IMAGE_CONNECTION, 0, 0, reinterpret_cast<LPARAM>(pConnGroup), hNode, TVI_LAST);
            // A connection of type 63 gets no I/O data child. In RefreshItem the same type leaves
            // its connection-level rows unread as a rack entry.
            if (pConnGroup != nullptr && GetConnectionType(pConnGroup) != 63) {
                m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                  LoadOnlineString(IDS_DIAG_IO_DATA), IMAGE_IO_DATA, IMAGE_IO_DATA, 0, 0,
                                  reinterpret_cast<LPARAM>(pConnGroup), hConn, TVI_LAST);
                m_tree.Expand(hConn, TVE_EXPAND);
            }
        }
    }
    // A node with no connection child gets a placeholder with data 0. When it is selected,
    // ShowForSelection shows the no-information text instead of the list.
    if (m_tree.GetChildItem(hNode) == nullptr)
        m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                          LoadOnlineString(IDS_DIAG_NO_CONNECTION), IMAGE_CONNECTION, IMAGE_CONNECTION, 0, 0, 0,
                          hNode, TVI_LAST);
    m_tree.Expand(hNode, TVE_EXPAND);
}

// Rebuilds the tree from scratch each time it is called.
void CPageDiag::FillTree()
{
    m_tree.DeleteAllItems();
    if (m_nMode == EN_MODE_LOCAL_SLAVE) {
        // In local slave mode, the connection item and its I/O data child both carry the slave's
        // group, so both read through LOCAL_SLAVE_ID.
        auto* pSlave = m_pNode != nullptr ? m_pNode->GetGroup() : nullptr;
        const HTREEITEM hRoot = m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM,
                                                  LoadOnlineString(IDS_DIAG_LOCAL_SLAVE), IMAGE_CONNECTION,
                                                  IMAGE_CONNECTION, 0, 0, reinterpret_cast<LPARAM>(pSlave), TVI_ROOT,
                                                  TVI_LAST);
        m_tree.InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, LoadOnlineString(IDS_DIAG_IO_DATA),
                          IMAGE_IO_DATA, IMAGE_IO_DATA, 0, 0, reinterpret_cast<LPARAM>(pSlave), hRoot, TVI_LAST);
        m_tree.Expand(hRoot, TVE_EXPAND);
        m_tree.SelectItem(hRoot);
        m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
        return;
    }
    if (m_pDevice == nullptr)
        return;
    CString strFile;
    // Accepts a module only if it names an EDS file and that file differs from the device's, so
    // modules already described by the device's file get no node of their own.
    auto isOtherEds = [&](CAppParamGroup* pModule) {
        CString strName;
        return pModule->GetValue(KEY_INF_FILE_NAME, strName) && !strName.IsEmpty() &&
               IsSameEdsFile(pModule, m_pDevice) != 1;
    };
    if (m_nMode == EN_MODE_DEVICE || m_nMode == EN_MODE_HEAD_MODULE) {
        AddNodeItems(m_pDevice);
        if (m_nMode == EN_MODE_DEVICE && m_pChassis != nullptr) {
            CPtrArray arrModules;
            // Adds the chassis modules in slot order, and only those that IsConnectingSlotOfModule
            // accepts.
            GetModulesBySlot(arrModules, m_pChassis);
            for (INT_PTR i = 0; i < arrModules.GetSize(); ++i) {
                auto* pModule = static_cast<CAppParamGroup*>(arrModules[i]);
                if (pModule != nullptr && isOtherEds(pModule) && IsConnectingSlotOfModule(pModule))
                    AddNodeItems(pModule);
            }
        }
    } else if (m_pChassis != nullptr) {
        // In module mode, the only node added is m_pNode itself, and only if it is found among the
        // chassis children.
        POSITION pos = m_pChassis->GetStartPosition();
        while (pos != nullptr) {
            CAppParam* p = m_pChassis->GetNextPtr(pos);
            CAppParamGroup* pModule = p != nullptr ? p->GetGroup() : nullptr;
            if (pModule != nullptr && pModule == m_pNode && isOtherEds(pModule))
                AddNodeItems(pModule);
        }
    }
    // The root is the first node added. Selecting its first child shows a connection, or the
    // placeholder, rather than the device item.
    const HTREEITEM hRoot = m_tree.GetRootItem();
    const HTREEITEM hFirst = hRoot != nullptr ? m_tree.GetChildItem(hRoot) : nullptr;
    if (hFirst != nullptr) {
        m_tree.SelectItem(hFirst);
        if (m_tree.GetItemData(hFirst) != 0)
            m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    }
}

// The selected item's image picks one of three layouts. A device shows only the no-information
// text. A connection shows the list and description, plus the counters in support mode. An I/O
// data item shows the two dump groups. Any other image leaves the layout unchanged.
void CPageDiag::ShowForSelection()
{
    const HTREEITEM hItem = m_tree.GetSelectedItem();
    int nImage = 0;
    int nSelected = 0;
    if (hItem == nullptr || !m_tree.GetItemImage(hItem, nImage, nSelected))
        return;
    const BOOL bSupport = GetSupportMode() == 1;
    const int kDataIds[] = {IDC_GROUP_INPUT,     IDC_GROUP_OUTPUT,     IDC_LABEL_LENGTH_IN, IDC_LABEL_LENGTH_OUT,
                            IDC_LENGTH_IN,       IDC_LENGTH_OUT,       IDC_LABEL_STATUS_IN, IDC_LABEL_STATUS_OUT,
                            IDC_STATUS_IN,       IDC_STATUS_OUT,       IDC_DUMP_INPUT,      IDC_DUMP_OUTPUT};
    auto showData = [&](BOOL bShow) {
        for (int nId : kDataIds)
            Show(nId, bShow);
        // The dumps' options buttons are windows of their own and not in kDataIds, so they are
        // shown and hidden here.
        for (CMFCCtrlEditDump* pDump : {&m_dumpInput, &m_dumpOutput})
            if (CWnd* pButton = pDump->GetOptionsButton())
                pButton->ShowWindow(bShow ? SW_SHOW : SW_HIDE);
    };
    auto showCounters = [&](BOOL bShow) {
        Show(IDC_GROUP_COUNTERS, bShow);
        Show(IDC_COUNTERS_REFRESH, bShow);
        Show(IDC_COUNTERS_RESET, bShow);
    };
    if (nImage == IMAGE_DEVICE) {
        Show(IDC_LIST, FALSE);
        showData(FALSE);
        showCounters(FALSE);
        Show(IDC_DESCRIPTION, FALSE);
        Show(IDC_NO_INFO, TRUE);
    } else if (nImage == IMAGE_CONNECTION) {
        const BOOL bData = m_tree.GetItemData(hItem) != 0;
        Show(IDC_LIST, bData);
        Show(IDC_NO_INFO, !bData);
        // Selecting row 0 brings the first row's description into view.
        if (bData)
            m_list.SelectRow(0);
        showData(FALSE);
        Show(IDC_DESCRIPTION, TRUE);
        showCounters(bSupport);
    } else if (nImage == IMAGE_IO_DATA) {
        Show(IDC_NO_INFO, FALSE);
        Show(IDC_LIST, FALSE);
        showData(TRUE);
        showCounters(FALSE);
        Show(IDC_DESCRIPTION, FALSE);
    }
}

BOOL CPageDiag::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
    // Only a selection change in the tree is handled here; the base class never sees it.
    if (pHdr != nullptr && pHdr->idFrom == static_cast<UINT_PTR>(IDC_TREE) && pHdr->code == TVN_SELCHANGED) {
        if (pResult != nullptr)
            *pResult = 0;
        // Counter sums of two connections are not compared.
        m_packetRate.Reset();
        // A selection made in code, such as FillTree's SelectItem, is reported with TVC_UNKNOWN.
        // Only a change by mouse or keyboard re-marks the rows, changes the layout and reads
        // again.
        if (reinterpret_cast<NMTREEVIEW*>(lParam)->action != TVC_UNKNOWN) {
            // The values shown were another item's: the new one is read at once.
            if (m_pDiagValues != nullptr) {
                MarkValueRowsNotRead(LoadOnlineString(IDS_NOT_READ_YET));
                m_list.UpdateValues();
            }
            ShowForSelection();
            // The immediate read happens only while the timer runs, that is, while the page is
            // active.
            if (m_nTimer != 0)
                ReadNow();
        }
        return TRUE;
    }
    return CHelpPage::OnNotify(wParam, lParam, pResult);
}

BOOL CPageDiag::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDC_COUNTERS_RESET) {
            // Each handler runs inside GuardedPageCall under its name label.
            GuardedPageCall("CPageDiag::OnReset", [&] { OnReset(); });
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_COUNTERS_REFRESH) {
            GuardedPageCall("CPageDiag::OnCountersRefresh", [&] { OnCountersRefresh(); });
            return TRUE;
        }
    }
    return CHelpPage::OnCommand(wParam, lParam);
}

void CPageDiag::StartTimer()
{
    // m_nTimer 0 means no timer. SetTimer returns 0 on failure, so a failed start looks stopped
    // and the next call tries again.
    if (m_nTimer == 0)
        m_nTimer = SetTimer(ID_TIMER, TIMER_PERIOD);
}

void CPageDiag::StopTimer()
{
    if (m_nTimer != 0) {
        KillTimer(m_nTimer);
        m_nTimer = 0;
    }
}

BOOL CPageDiag::OnSetActive()
{
    const BOOL bResult = CHelpPage::OnSetActive();
    // The page reads when it opens, as each refresh does, rather than half a period later.
    ReadNow();
    return bResult;
}

void CPageDiag::ReadNow()
{
    // The next refreshes follow a full period after this one, so that the packet rate still spans one second.
    StopTimer();
    // Calling OnTimer directly keeps its g_bDiagMode and re-entry checks for this read too.
    OnTimer(ID_TIMER);
    StartTimer();
}

BOOL CPageDiag::OnKillActive()
{
    // Stopping first means no tick can arrive for a page that is no longer shown.
    StopTimer();
    return CHelpPage::OnKillActive();
}

void CPageDiag::StopOnCancel()
{
    StopTimer();
}

CAppParamGroup* CPageDiag::GetHelpProfile()
{
    // Needs both the resources and the node; otherwise there is no profile.
    return m_pResources != nullptr && m_pNode != nullptr ? m_pResources->FindProfile(m_pNode) : nullptr;
}

CString CPageDiag::GetHelpTopic()
{
    // Worked out again from the current selection on each call. Before the tree window exists, it
    // falls back to the parameter topic.
    int nImage = -1;
    int nSelected = 0;
    const HTREEITEM hItem = m_tree.m_hWnd != nullptr ? m_tree.GetSelectedItem() : nullptr;
    const BOOL bData = m_pNode != nullptr && hItem != nullptr && m_tree.GetItemImage(hItem, nImage, nSelected) &&
                       nImage == IMAGE_IO_DATA;
    m_strHelpTopic = bData ? "Diag IO tab" : "Diag param tab";
    return m_strHelpTopic;
}

void CPageDiag::OnTimer(UINT_PTR nIDEvent)
{
    // m_bInTick blocks re-entry. AfxMessageBox in ItemIdentifier runs a modal loop that still
    // dispatches WM_TIMER, so without the flag a second tick could start inside the first.
    if (!g_bDiagMode || nIDEvent != ID_TIMER || m_bInTick)
        return;
    m_bInTick = TRUE;
    // Any exception from Tick is caught, so m_bInTick is always cleared afterwards.
    try {
        Tick();
    } catch (...) {
    }
    m_bInTick = FALSE;
}

CAppParamGroup* CPageDiag::SelectedGroup(int* pnImage)
{
    const HTREEITEM hItem = m_tree.GetSelectedItem();
    if (hItem == nullptr)
        return nullptr;
    int nImage = 0;
    int nSelected = 0;
    if (!m_tree.GetItemImage(hItem, nImage, nSelected))
        return nullptr;
    if (pnImage != nullptr)
        *pnImage = nImage;
    // Null for device items and the placeholder. The image is set even when the data is null.
    return reinterpret_cast<CAppParamGroup*>(m_tree.GetItemData(hItem));
}

void CPageDiag::Tick()
{
    int nImage = -1;
    CAppParamGroup* pGroup = SelectedGroup(&nImage);
    if (pGroup == nullptr)
        return;
    const int nCheck = m_checkRefresh.GetCheck() == BST_CHECKED ? 1 : 0;
    // Only the tick where the box changes from checked to unchecked blanks a connection's rows
    // with the paused reason. Every unchecked tick resets the packet rate, so a resumed refresh
    // starts a new measurement.
    if (nCheck == 0) {
        if (nCheck != m_nLastRefreshCheck && nImage == IMAGE_CONNECTION)
            ClearValueRows(LoadOnlineString(IDS_DIAG_NOT_READ_PAUSED));
        m_packetRate.Reset();
    } else {
        if (nImage == IMAGE_CONNECTION) {
            RefreshItem(pGroup);
        } else if (nImage == IMAGE_IO_DATA) {
            RefreshData(pGroup);
            // No counter sums are read for I/O data, so the packet rate starts over when a
            // connection is selected again.
            m_packetRate.Reset();
        }
        // After 0xFFFFFFFF the counter goes to 0 and is then incremented, so the next value shown
        // is 1.
        if (m_dwRefreshCounter == 0xFFFFFFFF)
            m_dwRefreshCounter = 0;
        ++m_dwRefreshCounter;
        m_strRefreshCount = Decimal(m_dwRefreshCounter);
        m_staticRefreshCount.SetWindowText(m_strRefreshCount);
    }
    // Reads the checkbox again instead of reusing nCheck, so the state remembered is the one at
    // the end of the tick.
    m_nLastRefreshCheck = m_checkRefresh.GetCheck() == BST_CHECKED ? 1 : 0;
}

void CPageDiag::MarkValueRowsNotRead(const CString& strReason)
{
    // Resets the rack-entry state as well, since the next read decides it again. Nothing is
    // repainted here; callers call UpdateValues.
    m_strNotRead = strReason;
    m_bRackEntry = FALSE;
    if (m_pDiagValues == nullptr)
        return;
    POSITION pos = m_pDiagValues->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* p = m_pDiagValues->GetNextPtr(pos);
        // Heading rows never get kNotRead, so they keep their text.
        if (p != nullptr && !IsDiagHeadingKey(p->GetKey()))
            p->ModifyFlags(0, kNotRead);
    }
}

void CPageDiag::ClearValueRows(const CString& strReason)
{
    // Does nothing without a value group, so the stored reason is not changed either.
    if (m_pDiagValues == nullptr)
        return;
    MarkValueRowsNotRead(strReason);
    m_list.UpdateValues();
}

CString CPageDiag::NotReadReason(CAppParam* pParam) const
{
    const CString strKey = pParam->GetKey();
    // The order of checks matters. A rack entry's connection-level rows always show the rack-entry
    // text. Then any stored reason applies. After a good read the reason is empty, and only
    // REAL_PACKETS explains itself: it stays unread until the third read after a reset, when Next
    // first returns a value.
    if (m_bRackEntry) {
        for (const ST_FIELD_DEF& f : kFields)
            if (f.bConnection && strKey == f.pszKey)
                return LoadOnlineString(IDS_DIAG_NOT_READ_RACK_ENTRY);
    }
    if (m_strNotRead.IsEmpty())
        return strKey == "REAL_PACKETS" ? LoadOnlineString(IDS_DIAG_NOT_MEASURED_YET) : CString();
    return m_strNotRead;
}

void CPageDiag::SetValue(const char* pszKey, const CString& strText)
{
    // A key missing from the value group is skipped. Callers make sure m_pDiagValues is not null
    // first.
    if (CAppParam* p = m_pDiagValues->_GetAt(pszKey)) {
        p->SetValue(strText);
        p->ModifyFlags(kNotRead, 0);
    }
}

void CPageDiag::SetNotRead(const char* pszKey)
{
    if (CAppParam* p = m_pDiagValues->_GetAt(pszKey))
        p->ModifyFlags(0, kNotRead);
}

void CPageDiag::SetStatusText(const CString& strText)
{
    CString strOld;
    m_editStatus.GetWindowText(strOld);
    // Writing only on change keeps the edit's scroll position while the same status repeats on
    // every tick.
    if (strOld != strText)
        m_editStatus.SetWindowText(strText);
}

void CPageDiag::RefreshItem(CAppParamGroup* pGroup)
{
    ST_DIAG_IO_CNX_STAT st{};
    // The read happens even without a value group, so failures are still reported.
    const BOOL bRead = ReadStat(pGroup, st);
    if (m_pDiagValues == nullptr)
        return;
    if (!bRead) {
        // m_strReadFailure was set by ReadStat on each failure path, so the rows show why the read
        // failed.
        ClearValueRows(m_strReadFailure);
        return;
    }
    CString strState(DiagStateTexts::StatusDescription(st, m_nMode).c_str());
    // Turning CRLF into LF first and then LF into CRLF gives CRLF everywhere without doubling a
    // CR: "a\r\nb\nc" becomes "a\r\nb\r\nc".
    strState.Replace("\r\n", "\n");
    strState.Replace("\n", "\r\n");
    SetStatusText(strState);

    // Outside local slave mode, a connection of type 63 counts as a rack entry: its
    // connection-level rows stay unread while the others are filled.
    const BOOL bRackEntry = m_nMode != EN_MODE_LOCAL_SLAVE && GetConnectionType(pGroup) == 63;
    for (const ST_DIAG_FIELD& f : DecodeDiagRecord(st)) {
        if (bRackEntry && f.bConnectionLevel)
            SetNotRead(f.pszKey);
        else
            SetValue(f.pszKey, f.strText);
    }
    // An empty reason after a good read means the rows still flagged are explained by
    // NotReadReason's own cases.
    m_strNotRead.Empty();
    m_bRackEntry = bRackEntry;

    DWORD dwTheo = 0;
    if (m_nMode == EN_MODE_LOCAL_SLAVE) {
        // Offsets 38 and 42 are the rows kFields names OT_API and TO_API. Intervals of 10 and 20
        // give 100 + 50 = 150, with any fraction dropped.
        const DWORD dwOt = U32(st, 38);
        const DWORD dwTo = U32(st, 42);
        // A direction without an interval adds nothing.
        double d = 0;
        if (dwOt != 0)
            d += 1000.0 / dwOt;
        if (dwTo != 0)
            d += 1000.0 / dwTo;
        dwTheo = static_cast<DWORD>(d);
    } else {
        double d = 0;
        // A rate that is negative or does not fit in a DWORD leaves the theoretical value at 0.
        if (GetConnectionPacketRate(d, pGroup) && d >= 0 && d < 4294967296.0)
            dwTheo = static_cast<DWORD>(d);
    }
    SetValue("THEO_PACKETS", Decimal(dwTheo));

    DWORD dwReal = 0;
    // When Next gives no value, REAL_PACKETS keeps its earlier value and flag.
    if (m_packetRate.Next(DiagPacketSum(st), dwReal))
        SetValue("REAL_PACKETS", Decimal(dwReal));
    m_list.UpdateValues();
}

void CPageDiag::RefreshData(CAppParamGroup* pGroup)
{
    struct ST_SIDE {
        BOOL bInput;
        int nStatus;
        int nLength;
        CMFCCtrlEditDump* pDump;
    };
    // The input side is read first, then the output side.
    const ST_SIDE sides[] = {{TRUE, IDC_STATUS_IN, IDC_LENGTH_IN, &m_dumpInput},
                             {FALSE, IDC_STATUS_OUT, IDC_LENGTH_OUT, &m_dumpOutput}};
    for (const ST_SIDE& side : sides) {
        // Each side gets a fresh zeroed buffer. wLength goes in as the buffer's capacity and comes
        // back as the data length; pyBuffer carries the buffer's address as an integer.
        BYTE abyBuffer[kDataSize] = {};
        ST_DIAG_IN_OUT io{};
        io.wLength = kDataSize;
        io.pyBuffer = reinterpret_cast<std::uintptr_t>(abyBuffer);
        if (ReadData(pGroup, side.bInput, io)) {
            // A driver that claims more than the buffer holds shows what the buffer holds.
            const int nLength = std::min<int>(io.wLength, kDataSize);
            SetDlgItemText(side.nStatus, Decimal(io.wWord0));
            // The length field shows the driver's figure even when the dump shows fewer bytes.
            SetDlgItemText(side.nLength, Decimal(io.wLength));
            side.pDump->SetData(abyBuffer, nLength, TRUE);
        } else {
            SetDlgItemText(side.nStatus, "");
            SetDlgItemText(side.nLength, "");
            // On failure, both fields are emptied and the dump is given no data.
            side.pDump->SetData(abyBuffer, 0, FALSE);
        }
    }
}

BOOL CPageDiag::ItemIdentifier(CAppParamGroup* pGroup, WORD& wId, BOOL bBoxWhenMissing)
{
    if (m_nMode == EN_MODE_LOCAL_SLAVE) {
        DWORD dwId = 0;
        // The slave ID is read from LOCAL_SLAVE_ID and cut to 16 bits: 0x10005 becomes 5. When it
        // is missing, the box is shown on each call that asks for it, including every tick through
        // ReadStat and ReadData.
        if (pGroup->_GetAt("LOCAL_SLAVE_ID") == nullptr || !pGroup->GetValue("LOCAL_SLAVE_ID", dwId)) {
            if (bBoxWhenMissing)
                AfxMessageBox(LoadOnlineString(IDS_DIAG_NO_SLAVE_ID), MB_OK);
            return FALSE;
        }
        wId = static_cast<WORD>(dwId);
        return TRUE;
    }
    // Without a configured connection this returns FALSE and shows no box, whatever
    // bBoxWhenMissing says. The connection ID is also cut to 16 bits.
    CUserParamConnection* pConn = FindConfiguredConnection(pGroup);
    if (pConn == nullptr)
        return FALSE;
    wId = static_cast<WORD>(pConn->GetConnectionID());
    return TRUE;
}

void CPageDiag::ReportFailure(CAppParamGroup* pGroup, const CString& strText)
{
    // g_strMessage is a shared global, overwritten by every failure report. A local slave reports
    // only to the output window, and only if one exists; other modes attach the report to the
    // group.
    g_strMessage = strText + "\n";
    if (m_nMode == EN_MODE_LOCAL_SLAVE) {
        if (g_pOutputInfo != nullptr)
            g_pOutputInfo->WriteMessage(g_strMessage, 0);
    } else {
        ReportParamError(g_strMessage, 0, pGroup);
    }
    CString strBox = g_strMessage;
    strBox.Replace("\n", "\r\n");
    SetStatusText(strBox);
}

BOOL CPageDiag::ReadStat(CAppParamGroup* pGroup, ST_DIAG_IO_CNX_STAT& st)
{
    WORD wId = 0;
    if (!ItemIdentifier(pGroup, wId, TRUE)) {
        // Both failure paths set m_strReadFailure, because RefreshItem shows it in every value
        // row.
        m_strReadFailure = m_nMode == EN_MODE_LOCAL_SLAVE
                               ? CheckedFormat(LoadOnlineString(IDS_NOT_READ_BECAUSE).GetString(),
                                               LoadOnlineString(IDS_DIAG_NO_SLAVE_ID))
                               : LoadOnlineString(IDS_DIAG_NOT_READ_NO_ID);
        return FALSE;
    }
    DWORD dwStatus = 0;
    // On input wLength gives the size of st, so the driver knows how much room the record has.
    WORD wLength = sizeof(st);
    const BOOL bSlave = m_nMode == EN_MODE_LOCAL_SLAVE;
    const BOOL bOk = DriverCall([&] {
        return bSlave ? Driver().GetLocalSlaveStat(m_dwAdrIP, wId, &st, &wLength, &dwStatus)
                      : Driver().GetIOCnxStat(m_dwAdrIP, wId, &st, &wLength, &dwStatus);
    });
    if (bOk)
        return TRUE;
    CString str;
    if (bSlave)
        str.Format(LoadOnlineString(IDS_DIAG_SLAVE_STAT_FAILED), static_cast<int>(dwStatus));
    else
        str.Format(LoadOnlineString(IDS_DIAG_CNX_STAT_FAILED), pGroup->GetName(nullptr).GetString(),
                   static_cast<int>(dwStatus));
    ReportFailure(pGroup, str);
    m_strReadFailure = CheckedFormat(LoadOnlineString(IDS_NOT_READ_BECAUSE).GetString(), str);
    return FALSE;
}

BOOL CPageDiag::ReadData(CAppParamGroup* pGroup, BOOL bInput, ST_DIAG_IN_OUT& io)
{
    WORD wId = 0;
    // Unlike ReadStat, this leaves m_strReadFailure unchanged; RefreshData empties the side's
    // fields itself.
    if (!ItemIdentifier(pGroup, wId, TRUE))
        return FALSE;
    DWORD dwStatus = 0;
    const BOOL bSlave = m_nMode == EN_MODE_LOCAL_SLAVE;
    const BOOL bOk = DriverCall([&] {
        if (bSlave)
            return bInput ? Driver().GetInputLocalSlave(m_dwAdrIP, wId, &io, &dwStatus)
                          : Driver().GetOutputLocalSlave(m_dwAdrIP, wId, &io, &dwStatus);
        return bInput ? Driver().GetInputIOCnx(m_dwAdrIP, wId, &io, &dwStatus)
                      : Driver().GetOutputIOCnx(m_dwAdrIP, wId, &io, &dwStatus);
    });
    if (bOk)
        return TRUE;
    CString str;
    if (bSlave)
        str.Format(LoadOnlineString(IDS_DIAG_SLAVE_DATA_FAILED), static_cast<int>(dwStatus));
    else
        str.Format(LoadOnlineString(IDS_DIAG_CNX_DATA_FAILED), pGroup->GetName(nullptr).GetString(),
                   static_cast<int>(dwStatus));
    ReportFailure(pGroup, str);
    return FALSE;
}

void CPageDiag::OnReset()
{
    CAppParamGroup* pGroup = SelectedGroup();
    WORD wId = 0;
    // Does nothing when no item with a group is selected or the item has no ID.
    if (pGroup == nullptr || !ItemIdentifier(pGroup, wId, TRUE))
        return;
    DWORD dwStatus = 0;
    const BOOL bSlave = m_nMode == EN_MODE_LOCAL_SLAVE;
    const BOOL bOk = DriverCall([&] {
        return bSlave ? Driver().SetLocalSlaveDiagCounters(m_dwAdrIP, wId, &dwStatus)
                      : Driver().SetIOCnxDiagCounters(m_dwAdrIP, wId, &dwStatus);
    });
    if (bOk)
        return;
    // Reports only on failure. The status is formatted unsigned and goes through ReportParamError
    // in every mode, not through ReportFailure.
    CString str;
    str.Format(LoadOnlineString(IDS_DIAG_RESET_FAILED), static_cast<unsigned long>(dwStatus));
    g_strMessage = str + "\n";
    ReportParamError(g_strMessage, 0, pGroup);
    CString strBox = g_strMessage;
    strBox.Replace("\n", "\r\n");
    SetStatusText(strBox);
}

void CPageDiag::OnCountersRefresh()
{
    if (GetDlgItem(IDC_COUNTERS_REFRESH) == nullptr)
        return;
    // The checkbox state is sent as 1 or 0.
    const int nState = IsDlgButtonChecked(IDC_COUNTERS_REFRESH) == BST_CHECKED ? 1 : 0;
    CAppParamGroup* pGroup = SelectedGroup();
    WORD wId = 0;
    if (pGroup == nullptr || !ItemIdentifier(pGroup, wId, TRUE))
        return;
    DWORD dwStatus = 0;
    const BOOL bSlave = m_nMode == EN_MODE_LOCAL_SLAVE;
    const BOOL bOk = DriverCall([&] {
        return bSlave ? Driver().SetLocalSlaveCheckingTime(m_dwAdrIP, wId, static_cast<WORD>(nState), &dwStatus)
                      : Driver().SetIOCnxCheckingTime(m_dwAdrIP, wId, static_cast<WORD>(nState), &dwStatus);
    });
    if (bOk)
        return;
    CString str;
    str.Format(LoadOnlineString(IDS_DIAG_COUNTERS_FAILED), static_cast<unsigned long>(dwStatus));
    g_strMessage = str + "\n";
    ReportParamError(g_strMessage, 0, pGroup);
    CString strBox = g_strMessage;
    strBox.Replace("\n", "\r\n");
    SetStatusText(strBox);
    // On failure the checkbox goes back to its previous state, so it still matches what the device
    // has.
    CheckDlgButton(IDC_COUNTERS_REFRESH, nState == 1 ? BST_UNCHECKED : BST_CHECKED);
}

void CPageDiag::StyleRows(CMFCCtrlList* pList)
{
    if (pList == nullptr)
        return;
    for (int i = 0; i < pList->GetItemCount(); ++i) {
        CAppParam* p = pList->GetRowParam(i);
        // Only heading rows are coloured and styled; all other rows stay as the list drew them.
        if (p == nullptr || !IsDiagHeadingKey(p->GetKey()))
            continue;
        pList->SetRowBgColor(i, kHeadingColour, false);
        pList->SetRowStyle(i, kHeadingStyle, true);
    }
    // The first three columns are sized to the wider of their header and their content.
    for (int nCol = 0; nCol < 3; ++nCol)
        pList->SetColumnWidth(nCol, LVSCW_AUTOSIZE_USEHEADER);
}

// EnsureDiagTemplate can run more than once, here and from the constructor, because every call
// after the first finds the template and returns.
TARVIC_TEMPLATE_SOURCE(&EnsureDiagTemplate);
