/*
 * Shows a device's online-readable parameters in a list, compares them with values read from the
 * device, and copies them one way or the other. FillParamList rebuilds m_arParams each time the
 * page is shown. Synchronize copies every list row into an ST_ROW and reads it through ReadRow. It
 * stops comparing at the first difference, asks for a direction through g_pfnChoose, and then
 * either sends rows with WriteRow or stores the read values into the parameters. Reads and writes
 * both go through SendParamRequest, which builds the path and routing and calls the replaceable
 * g_pSender.
 */
#include "pages/PageParamOnline.h"

#include "pages/DevicePageDialogs.h"
#include "pages/OnlinePagesResource.h"
#include "pages/ParamOnlineCodec.h"

#include "blockfile/CnfLib.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPStatus.h"
#include "edscore/UserParamEnumSingleEIP.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamPath.h"
#include "edscore/UserParamString.h"

#include "vantor/AppException.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppResources.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/MessageBox.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"
#include "platform/ui/WaitCursor.h"

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

// Default sender: passes every argument unchanged to EmUnconnectedSendReceive and returns its
// result.
BOOL CParamRequestSender::Send(DWORD dwAddress, const ST_EM_REQUEST* pRequest, const ST_EM_REQUEST* pWrapper,
                               DWORD dwTimeout, BYTE byRouteSize, const BYTE* pbyRoute, const BYTE* pbyData,
                               WORD wDataLength, BYTE* pbyReply, WORD wReplySize, WORD* pwReplyLength,
                               DWORD* pdwStatus, DWORD* pdwExtStatus, DWORD* pdwGeneralStatus,
                               BYTE* pbyAdditionalStatus)
{
    return EmUnconnectedSendReceive(dwAddress, pRequest, pWrapper, dwTimeout, byRouteSize, pbyRoute, pbyData,
                                    wDataLength, pbyReply, wReplySize, pwReplyLength, pdwStatus, pdwExtStatus,
                                    pdwGeneralStatus, pbyAdditionalStatus);
}

namespace {

// g_pSender points at this built-in sender until SetParamRequestSender installs another one, and
// points back here when given null.
CParamRequestSender g_realSender;
CParamRequestSender* g_pSender = &g_realSender;

// Returns FALSE when the dialog closes without OK, leaving nDirection untouched. Synchronize
// treats direction 0 as writing to the device and any other value as taking the device values.
BOOL AskDirection(int& nDirection)
{
    CSynchronizeDlg dlg;
    if (dlg.DoModal() != IDOK)
        return FALSE;
    nDirection = dlg.m_nDirection;
    return TRUE;
}

PFN_CHOOSE_SYNCHRONIZE g_pfnChoose = &AskDirection;

// Size of the reply buffer passed with every request; ReadRow also clamps the reported reply
// length to it.
constexpr int kReplySize = 530;
constexpr DWORD kTimeout = 5000;
const BYTE kUnconnectedSendPath[] = {0x20, 0x06, 0x24, 0x01};

// Only these four classes have a CIP path. Any other class gives an empty string, which makes
// FillParamList leave the parameter out.
CString CipPathOf(CAppParam* pParam)
{
    const CString strClass = pParam->GetClassNameA();
    if (strClass == "CUserParamNumericEIP")
        return static_cast<CUserParamNumericEIP*>(pParam)->GetCIPPath();
    if (strClass == "CUserParamEnumSingleEIP")
        return static_cast<CUserParamEnumSingleEIP*>(pParam)->GetCIPPath();
    if (strClass == "CUserParamString")
        return static_cast<CUserParamString*>(pParam)->GetCIPPath();
    if (strClass == "CUserParamPath")
        return static_cast<CUserParamPath*>(pParam)->GetCIPPath();
    return CString();
}

// Read value against configured value.
BOOL IsValueDifferent(const CAppVariant& vRead, const CAppVariant& vConfigured)
{
    // When only one side is a string, it is first converted to the other side's type. Both sides
    // are then widened: signed types to VT_I4, floating types to VT_R8, unsigned types to VT_UI4.
    // Example: a read VT_BSTR "12" against a configured VT_I2 12 becomes two VT_I4 values of 12
    // and counts as equal. Any other type, strings included, returns FALSE, so such rows never
    // mark the list as different.
    CAppVariant a = vRead;
    CAppVariant b = vConfigured;
    if (a.vt != b.vt) {
        if (a.vt == VT_BSTR)
            a.ChangeType(b.vt);
        else if (b.vt == VT_BSTR)
            b.ChangeType(a.vt);
    }
    switch (a.vt) {
    case VT_I1:
    case VT_I2:
    case VT_I4:
        a.ChangeType(VT_I4);
        b.ChangeType(VT_I4);
        return a.lVal != b.lVal;
    case VT_R4:
    case VT_R8:
        a.ChangeType(VT_R8);
        b.ChangeType(VT_R8);
        return a.dblVal != b.dblVal;
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
        a.ChangeType(VT_UI4);
        b.ChangeType(VT_UI4);
        return a.ulVal != b.ulVal;
    default:
        return FALSE;
    }
}

// Registers the page template for this module once. If one for IDD is already found it returns at
// once, so every constructor can call it.
void EnsureParamTemplate()
{
    ST_DLG_TEMPLATE tpl;
    if (CDialogTemplates::Find(AfxGetThisInstance(), CPageParamOnline::IDD, tpl))
        return;
    using P = CPageParamOnline;
    auto text = [](UINT nId) { return LoadOnlineString(nId); };
    tpl.nID = P::IDD;
    tpl.strTitle = text(IDS_PARAM_PAGE_TITLE);
    tpl.dwStyle = WS_CHILD | DS_SETFONT;
    tpl.cx = 360;
    tpl.cy = 299;
    tpl.strFontFace = "MS Sans Serif";
    tpl.nFontSize = 8;
    tpl.items = {
        {P::IDC_LIST, WC_LISTVIEW, "", WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL, 0, 8, 8, 251,
         233},
        {P::IDC_SYNCHRONIZE, "BUTTON", text(IDS_PARAM_SYNCHRONIZE), WS_VISIBLE | WS_TABSTOP, 0, 264, 27, 90, 17},
        {P::IDC_GET_EDS_VALUES, "BUTTON", text(IDS_PARAM_GET_EDS), WS_VISIBLE | WS_TABSTOP, 0, 264, 58, 90, 17},
        {P::IDC_DESCRIPTION_GROUP, "BUTTON", text(IDS_INFO_DESCRIPTION), WS_VISIBLE | BS_GROUPBOX, 0, 7, 246, 347, 45},
        {P::IDC_DESCRIPTION, "EDIT", "", WS_VISIBLE | ES_READONLY | ES_MULTILINE, 0, 12, 256, 338, 28},
    };
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
}

} // namespace

// Returns the previously installed replacement sender, or nullptr when the built-in sender was
// active; passing nullptr restores the built-in sender. Example: installing A returns nullptr,
// then B returns A, then nullptr returns B.
CParamRequestSender* SetParamRequestSender(CParamRequestSender* pSender)
{
    CParamRequestSender* pOld = g_pSender == &g_realSender ? nullptr : g_pSender;
    g_pSender = pSender != nullptr ? pSender : &g_realSender;
    return pOld;
}

// Unlike the sender swap, the previous prompt is returned as is, including the built-in
// AskDirection.
PFN_CHOOSE_SYNCHRONIZE SetSynchronizeChooser(PFN_CHOOSE_SYNCHRONIZE pfn)
{
    PFN_CHOOSE_SYNCHRONIZE pOld = g_pfnChoose;
    g_pfnChoose = pfn != nullptr ? pfn : &AskDirection;
    return pOld;
}

CPageParamOnline::CPageParamOnline(CAppParam* pParam, CAppResources* pResources)
    : CHelpPage(IDD), m_pParam(pParam), m_pResources(pResources)
{
    EnsureParamTemplate();
    m_strHelpTopic = "Param online tab";
}

CPageParamOnline::~CPageParamOnline()
{
    m_arParams.RemoveAll();
}

void CPageParamOnline::DoDataExchange(CDataExchange* pDX)
{
    CHelpPage::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_DESCRIPTION, m_editDescription);
    DDX_Control(pDX, IDC_GET_EDS_VALUES, m_btnGetEdsValues);
    DDX_Control(pDX, IDC_SYNCHRONIZE, m_btnSynchronize);
    DDX_Control(pDX, IDC_LIST, m_listParams);
}

BOOL CPageParamOnline::OnInitDialog()
{
    CHelpPage::OnInitDialog();
    m_listParams.InitColumns(1);
    // The page's group is the device when it holds "KESTRANE NUMBER"; otherwise the device is the
    // grandparent of the parameter. m_pDevice supplies NET_IPADDR to Synchronize and decides
    // routing in SendParamRequest.
    CAppParamGroup* pNode = m_pParam != nullptr ? m_pParam->GetGroup() : nullptr;
    m_bIsDevice = pNode != nullptr && pNode->_GetAt("KESTRANE NUMBER") != nullptr ? 1 : 0;
    if (m_bIsDevice) {
        m_pDevice = pNode;
    } else {
        CAppParamGroup* pParent = m_pParam != nullptr ? m_pParam->GetParent() : nullptr;
        m_pDevice = pParent != nullptr ? pParent->GetParent() : nullptr;
    }
    if (g_bDiagMode) {
        m_btnSynchronize.EnableWindow(FALSE);
        m_btnGetEdsValues.EnableWindow(FALSE);
        m_listParams.SetReadOnly(TRUE);
    }
    return TRUE;
}

CAppParamGroup* CPageParamOnline::GetHelpProfile()
{
    return m_pResources != nullptr && m_pParam != nullptr ? m_pResources->FindProfile(m_pParam) : nullptr;
}

// Keeps only parameters of the "Params" subgroup that have a non-blank CIP path, a key not
// starting with "579_" or "243_", and flag bit 0x0001 clear. Without that subgroup nothing is
// cleared and the previous list stays. An empty result disables both buttons.
void CPageParamOnline::FillParamList()
{
    CAppParamGroup* pNode = m_pParam != nullptr ? m_pParam->GetGroup() : nullptr;
    CAppParam* pParamsParam = pNode != nullptr ? pNode->_GetAt("Params") : nullptr;
    CAppParamGroup* pParams = pParamsParam != nullptr ? pParamsParam->GetGroup() : nullptr;
    if (pParams == nullptr)
        return;
    m_arParams.RemoveAll();
    m_listParams.DeleteAllItems();
    POSITION pos = pParams->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* p = pParams->GetNextPtr(pos);
        if (p == nullptr)
            continue;
        const CString strKey = p->GetKey();
        if (CipPathOf(p).Trim().IsEmpty() || strKey.Left(4) == "579_" || strKey.Left(4) == "243_" ||
            (p->GetFlags() & 0x0001) != 0)
            continue;
        m_arParams.Add(p);
    }
    if (m_arParams.IsEmpty()) {
        m_btnGetEdsValues.EnableWindow(FALSE);
        m_btnSynchronize.EnableWindow(FALSE);
        return;
    }
    CPtrArray arrCopy;
    arrCopy.Copy(m_arParams);
    m_listParams.SetParamArray(nullptr, arrCopy, m_pResources, 1);
    m_listParams.FillList();
}

// Runs on every activation, so the list follows edits made on other pages. The buttons are enabled
// only when the driver is online, at least one parameter is listed and diagnostic mode is off.
BOOL CPageParamOnline::OnSetActive()
{
    FillParamList();
    BOOL bEnable = GetDriverAccess().IsOnline();
    if (m_arParams.IsEmpty()) {
        m_editDescription.SetWindowText(LoadOnlineString(IDS_PARAM_NONE));
        bEnable = FALSE;
    }
    if (g_bDiagMode)
        bEnable = FALSE;
    m_btnGetEdsValues.EnableWindow(bEnable);
    m_btnSynchronize.EnableWindow(bEnable);
    return CHelpPage::OnSetActive();
}

BOOL CPageParamOnline::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Getting EDS values runs under GuardedPageCall; synchronising handles its own exceptions in
    // OnSynchronize.
    if (HIWORD(wParam) == BN_CLICKED) {
        if (LOWORD(wParam) == IDC_GET_EDS_VALUES) {
            GuardedPageCall("CPageParamOnline::OnGetValuesFromEds", [&] { OnGetValuesFromEds(); });
            return TRUE;
        }
        if (LOWORD(wParam) == IDC_SYNCHRONIZE) {
            OnSynchronize();
            return TRUE;
        }
    }
    return CHelpPage::OnCommand(wParam, lParam);
}

BOOL CPageParamOnline::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // WM_USER refreshes one row: wParam carries the parameter and lParam the row index. The
    // message is reported as handled with result 0, even when wParam is null.
    if (message == WM_USER) {
        auto* pParam = reinterpret_cast<CAppParam*>(wParam);
        if (pParam != nullptr) {
            m_listParams.SetItemText(static_cast<int>(lParam), 1, pParam->GetFmtValue(m_pResources));
            m_listParams.FitToView();
        }
        if (pResult != nullptr)
            *pResult = 0;
        return TRUE;
    }
    return CHelpPage::OnWndMsg(message, wParam, lParam, pResult);
}

void CPageParamOnline::RewriteValues()
{
    // Rows without a parameter are skipped; values are formatted without the resource table,
    // unlike the WM_USER refresh.
    for (int i = 0; i < m_listParams.GetItemCount(); ++i)
        if (CAppParam* p = m_listParams.GetRowParam(i))
            m_listParams.SetItemText(i, 1, p->GetFmtValue(nullptr));
    // Values read may be longer: the columns share the room again and the cut ones get their tips.
    m_listParams.FitToView();
}

void CPageParamOnline::OnGetValuesFromEds()
{
    // Resets each listed parameter to the default from its own description, chosen by class; other
    // classes are left unchanged. Only the configuration changes, and nothing is sent to the
    // device.
    for (INT_PTR i = 0; i < m_arParams.GetSize(); ++i) {
        auto* p = static_cast<CAppParam*>(m_arParams[i]);
        const CString strClass = p->GetClassNameA();
        if (strClass == "CUserParamNumericEIP") {
            p->SetValue(static_cast<CAppParamNumeric*>(p)->GetDefaultValue());
        } else if (strClass == "CUserParamEnumSingleEIP") {
            p->SetValue(static_cast<CAppParamEnumSingle*>(p)->GetDefaultValue());
        } else if (strClass == "CUserParamPath") {
            CByteArray arr;
            arr.Copy(static_cast<CUserParamPath*>(p)->GetDefaultBytes());
            p->SetData(arr);
        } else if (strClass == "CUserParamString") {
            p->SetValue(static_cast<CUserParamString*>(p)->GetDefaultText());
        }
    }
    RewriteValues();
}

void CPageParamOnline::OnSynchronize()
{
    // Any exception escaping Synchronize, such as a missing address, ends in one generic error
    // box.
    try {
        Synchronize();
    } catch (...) {
        AfxMessageBox(LoadOnlineString(IDS_PARAM_SYNC_ERROR), MB_OK);
    }
}

void CPageParamOnline::Synchronize()
{
    const int nRows = m_listParams.GetItemCount();
    if (nRows == 0)
        return;
    // At most the first 4 bytes of NET_IPADDR are copied into a zeroed DWORD, so a shorter value
    // leaves the remaining bytes zero. The result passes through SwapDWord. A missing address
    // throws, which OnSynchronize turns into an error box.
    CAppParam* pAddress = m_pDevice != nullptr ? m_pDevice->_GetAt("NET_IPADDR") : nullptr;
    if (pAddress == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    CByteArray arrAddress;
    pAddress->GetData(arrAddress);
    DWORD dwRaw = 0;
    std::memcpy(&dwRaw, arrAddress.GetData(), static_cast<size_t>(std::min<INT_PTR>(4, arrAddress.GetSize())));
    const DWORD dwAddress = SwapDWord(dwRaw);

    // Phase one reads every row under a wait cursor and keeps the configured value next to the
    // read one. Rows without a parameter, or whose read fails, keep bRead false and are ignored
    // afterwards.
    std::vector<ST_ROW> rows(static_cast<size_t>(nRows));
    {
        CWaitCursor wait;
        for (int i = 0; i < nRows; ++i) {
            ST_ROW& row = rows[static_cast<size_t>(i)];
            row.pParam = m_listParams.GetRowParam(i);
            if (row.pParam == nullptr)
                continue;
            row.strPath = CipPathOf(row.pParam);
            row.bPath = row.pParam->GetClassNameA() == "CUserParamPath";
            if (row.bPath)
                row.pParam->GetData(row.arrConfigured);
            else
                row.pParam->GetValue(row.vConfigured);
            row.bRead = ReadRow(dwAddress, row);
        }
    }
    // One differing row is enough, so the scan stops there. Path rows differ unless both their
    // sizes and their bytes match.
    BOOL bRead = FALSE;
    BOOL bDifferent = FALSE;
    for (const ST_ROW& row : rows) {
        if (!row.bRead)
            continue;
        bRead = TRUE;
        const BOOL bRowDiffers = row.bPath ? !(row.arrRead.GetSize() == row.arrConfigured.GetSize() &&
                                               std::memcmp(row.arrRead.GetData(), row.arrConfigured.GetData(),
                                                           static_cast<size_t>(row.arrRead.GetSize())) == 0)
                                           : IsValueDifferent(row.vRead, row.vConfigured);
        if (bRowDiffers) {
            bDifferent = TRUE;
            break;
        }
    }
    if (!bRead) {
        AfxMessageBox(LoadOnlineString(IDS_PARAM_NOTHING_READ), MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (!bDifferent) {
        AfxMessageBox(LoadOnlineString(IDS_PARAM_SAME), MB_OK | MB_ICONINFORMATION);
        return;
    }
    int nDirection = 0;
    if (!g_pfnChoose(nDirection))
        return;
    CString strCount;
    // Direction 0 sends configured values, skipping unread rows and rows with flag bit 0x0002. The
    // success box needs every tried row to be sent. Example: three read rows with one flagged
    // gives two tries; if one fails, the count is 1 and no box appears.
    if (nDirection == 0) {
        CWaitCursor wait;
        int nSent = 0;
        int nTried = 0;
        for (ST_ROW& row : rows) {
            if (!row.bRead || (row.pParam->GetFlags() & 0x0002) != 0)
                continue;
            ++nTried;
            if (WriteRow(dwAddress, row))
                ++nSent;
        }
        strCount.Format(LoadOnlineString(IDS_PARAM_SET_IN_DEVICE), nSent);
        if (g_pOutputInfo != nullptr)
            g_pOutputInfo->WriteMessage(strCount, 2);
        if (nSent == nTried)
            AfxMessageBox(LoadOnlineString(IDS_PARAM_SENT), MB_OK | MB_ICONINFORMATION);
    } else {
        // Any other direction stores the read values; string rows are never stored. A row whose
        // store throws gets its own message and the loop continues, and only stored rows are
        // counted.
        int nTaken = 0;
        for (ST_ROW& row : rows) {
            if (!row.bRead || row.pParam->GetClassNameA() == "CUserParamString")
                continue;
            try {
                if (row.bPath)
                    row.pParam->SetData(row.arrRead);
                else
                    row.pParam->SetValue(row.vRead);
                ++nTaken;
            } catch (...) {
                CString str;
                str.Format(LoadOnlineString(IDS_PARAM_UNEXPECTED), row.pParam->GetName(nullptr).GetString());
                AfxMessageBox(str, MB_OK);
            }
        }
        RewriteValues();
        strCount.Format(LoadOnlineString(IDS_PARAM_SET_IN_TARVIC), nTaken);
        if (g_pOutputInfo != nullptr)
            g_pOutputInfo->WriteMessage(strCount, 2);
    }
}

// Sends the request with no data. Path rows keep the raw reply bytes, string rows decode text up
// to the parameter's maximum size, and other rows decode into the configured variant's type. A
// decode failure is reported and counts as not read, just like a failed request.
BOOL CPageParamOnline::ReadRow(DWORD dwAddress, ST_ROW& row)
{
    BYTE abyReply[kReplySize] = {};
    WORD wReplyLength = 0;
    if (!SendParamRequest(row.strPath, dwAddress, row.pParam, IDS_PARAM_GET_COMMAND, 0x0E, wReplyLength, abyReply, 0,
                          nullptr))
        return FALSE;
    const int nLength = std::min<int>(wReplyLength, kReplySize);
    const CString strClass = row.pParam->GetClassNameA();
    if (row.bPath) {
        for (int i = 0; i < nLength; ++i)
            row.arrRead.Add(abyReply[i]);
        return TRUE;
    }
    if (strClass == "CUserParamString") {
        CString str;
        DecodeStringReply(abyReply, nLength, static_cast<CUserParamString*>(row.pParam)->GetMaxSize(), str);
        row.vRead = str;
        return TRUE;
    }
    if (!DecodeNumericReply(row.vConfigured.vt, abyReply, nLength, row.vRead)) {
        CString str;
        str.Format(LoadOnlineString(IDS_PARAM_FORMAT), row.pParam->GetName(nullptr).GetString());
        ReportParamError(str, 0, m_pParam);
        return FALSE;
    }
    return TRUE;
}

// Path rows encode their byte array; other rows encode their variant, using the parameter's EIP
// data type and size. An unsupported type shows a box. A too-long value is reported with its byte
// count: the path size, or the string length plus 2. In both cases nothing is sent.
BOOL CPageParamOnline::WriteRow(DWORD dwAddress, ST_ROW& row)
{
    try {
        CByteArray arrData;
        const EN_PARAM_ENCODE nResult =
            EncodeParamData(GetEipParamDataType(row.pParam), GetEipParamDataSize(row.pParam), row.vConfigured,
                            row.bPath ? &row.arrConfigured : nullptr, arrData);
        if (nResult == EN_ENCODE_UNSUPPORTED) {
            CString str;
            str.Format(LoadOnlineString(IDS_PARAM_FORMAT), row.pParam->GetName(nullptr).GetString());
            AfxMessageBox(str, MB_OK);
            return FALSE;
        }
        if (nResult == EN_ENCODE_TOO_LONG) {
            // The request holds 500 bytes of data: nothing is sent.
            const int nBytes = row.bPath ? static_cast<int>(row.arrConfigured.GetSize())
                                         : static_cast<CString>(row.vConfigured).GetLength() + 2;
            CString str;
            str.Format(LoadOnlineString(IDS_PARAM_TOO_LONG), row.pParam->GetName(nullptr).GetString(), nBytes);
            ReportParamError(str, 0, m_pParam);
            return FALSE;
        }
        BYTE abyReply[kReplySize] = {};
        WORD wReplyLength = 0;
        const BOOL bOk = SendParamRequest(row.strPath, dwAddress, row.pParam, IDS_PARAM_SET_COMMAND, 0x10,
                                          wReplyLength, abyReply, static_cast<WORD>(arrData.GetSize()),
                                          arrData.GetData());
        // A fixed 200 ms pause follows every send, whether it succeeded or not.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return bOk;
    } catch (...) {
        AfxMessageBox(LoadOnlineString(IDS_PARAM_SEND_ERROR), MB_OK);
        return FALSE;
    }
}

// The path length in words comes from BuildRequestPath. The function returns TRUE only when the
// sender succeeds; every other outcome is reported and returns FALSE.
BOOL CPageParamOnline::SendParamRequest(const CString& strPath, DWORD dwAddress, CAppParam* pParam, UINT nCommand,
                                        BYTE byService, WORD& wReplyLength, BYTE* pbyReply, WORD wDataLength,
                                        const BYTE* pbyData)
{
    try {
        CByteArray arrPath;
        const BYTE byWords = BuildRequestPath(strPath, arrPath);
        const ST_EM_REQUEST request{byService, byWords, arrPath.GetData()};
        const ST_EM_REQUEST wrapper{0x52, 2, kUnconnectedSendPath};
        BYTE abyRoute[2] = {0x01, 0x00};
        BOOL bRouted = FALSE;
        CAppParamGroup* pNode = m_pParam != nullptr ? m_pParam->GetGroup() : nullptr;
        // Routing applies only when the page's node is not the device and holds an INDEX_SLOT from
        // 0 to 255. The route becomes {0x01, slot}, for example slot 3 gives {0x01, 0x03}, and the
        // request is wrapped. Otherwise the request goes direct with route size 0.
        if (m_pDevice != nullptr && pNode != m_pDevice && pNode != nullptr && pNode->_GetAt("INDEX_SLOT") != nullptr) {
            long nSlot = -1;
            pNode->GetValue("INDEX_SLOT", nSlot);
            if (nSlot >= 0 && nSlot <= 255) {
                abyRoute[1] = static_cast<BYTE>(nSlot);
                bRouted = TRUE;
            }
        }
        DWORD dwStatus = 0;
        DWORD dwExt = 0;
        DWORD dwGeneral = 0;
        BYTE byAdditional = 0;
        // The driver call refuses null buffers, even empty ones.
        const BYTE byNoData = 0;
        if (g_pSender->Send(dwAddress, &request, bRouted ? &wrapper : nullptr, kTimeout, bRouted ? 1 : 0, abyRoute,
                            pbyData != nullptr ? pbyData : &byNoData, wDataLength, pbyReply, kReplySize,
                            &wReplyLength, &dwStatus, &dwExt, &dwGeneral, &byAdditional))
            return TRUE;
        // The status text comes from the driver status when it is non-zero, otherwise from the
        // general CIP status. All four codes go into the message.
        CString strStatus;
        if (dwStatus != 0)
            GetDriverStatusText(dwStatus, strStatus);
        else
            GetCipStatusText(dwGeneral, strStatus);
        g_strMessage.Format(LoadOnlineString(IDS_PARAM_COMMUNICATION), pParam->GetKey().GetString(),
                            pParam->GetName(nullptr).GetString(), LoadOnlineString(nCommand).GetString(),
                            strStatus.GetString(), static_cast<int>(dwStatus), static_cast<int>(dwExt),
                            static_cast<int>(dwGeneral), static_cast<int>(byAdditional));
        ReportParamError(g_strMessage, 0, m_pParam);
        return FALSE;
    } catch (...) {
        AfxMessageBox(LoadOnlineString(IDS_PARAM_SEND_ERROR), MB_OK);
        return FALSE;
    }
}

TARVIC_TEMPLATE_SOURCE(&EnsureParamTemplate);
