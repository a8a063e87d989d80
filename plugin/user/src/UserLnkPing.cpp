/*
 * A sheet page that pings an IP address once or in a loop and adds one result line per ping to a
 * list. Pings go to an installable function if one is set, otherwise to the driver's ICMP ping. A
 * single ping runs on the UI thread. Loop mode runs ThreadPing on a worker that pings with 100 ms
 * pauses until the stop event is set. Each line is posted as a queued call to m_pReceiver, so
 * AddLine runs on the UI thread and keeps the list capped with its column fitted. ReadAddress
 * copies the address into m_arrAddress before any ping, so DoPing reads no control; m_bClosing,
 * set by StopThread in the destructor, makes late queued calls do nothing.
 */
#include "user/UserLnkPing.h"

#include "user/DriverAccess.h"
#include "user/ToolEIPDevice.h"

#include "common/CoreRegistration.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppResources.h"
#include "vantor/VantorResource.h"

#include "platform/Format.h"
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"
#include "platform/ui/WaitCursor.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

#include <algorithm>
#include <cstring>

IMPLEMENT_DYNCREATE(CUserLnkPing, CAppLnkSheet)
IMPLEMENT_CORE_REGISTER_RECORD(CUserLnkPing, "Link Ping")

namespace {

// Arguments come from DoPing: four address bytes, byte count, the round trip (slow text only) and
// TTL.
const ST_STRING_RESOURCE kPingEnglish[] = {
    {CUserLnkPing::IDS_PING_FAST, "Try %03d.%03d.%03d.%03d: Success. %d bytes sent in <1 ms, TTL=%d."},
    {CUserLnkPing::IDS_PING_SLOW, "Try %03d.%03d.%03d.%03d: Success. %d bytes sent in %d ms, TTL=%d."},
    {CUserLnkPing::IDS_PING_TIMEOUT, "Try %03d.%03d.%03d.%03d: Device not found.Time out."},
    {CUserLnkPing::IDS_PING_HEADING, "Ping Result"},
};
const ST_STRING_RESOURCE kPingFrench[] = {
    {CUserLnkPing::IDS_PING_FAST, "Essai %03d.%03d.%03d.%03d : Succès. %d octets envoyés en <1 ms, TTL=%d."},
    {CUserLnkPing::IDS_PING_SLOW, "Essai %03d.%03d.%03d.%03d : Succès. %d octets envoyés en %d ms, TTL=%d."},
    {CUserLnkPing::IDS_PING_TIMEOUT, "Essai %03d.%03d.%03d.%03d : Equipement non trouvé. Temps dépassé."},
    {CUserLnkPing::IDS_PING_HEADING, "Résultat du Ping"},
};

// Called from both the UI thread and the loop worker. An unknown ID yields a placeholder text.
CString LoadPingString(unsigned nId)
{
    static const CResourceBundle s_bundle("Tarvic_VidaziduVAdu.ping", kPingEnglish, kPingFrench);
    CString strText;
    if (!s_bundle.LoadString(nId, strText))
        strText = CheckedFormat("String %d not found", static_cast<int>(nId));
    return strText;
}

// The window's own texts in French, as the device sheet's Ping page says them. Each button has a key of
// its own beside the sheet's (OK, Cancel, Help, Previous, Next) in either language.
const ST_TEMPLATE_TEXT kPingTemplateFrench[] = {
    {"Address", "Adresse"},
    {"IP Address :", "Adresse IP :"},
    {"&Loop", "En &boucle"},
    {"&Stop on Error", "A&rrêt sur erreur"},
    {"Cl&ear", "&Effacer"},
};

// A function-local static holds the optional override. When it is empty, pings go to the driver.
CUserLnkPing::PingFunction& PingFn()
{
    static CUserLnkPing::PingFunction s_fn;
    return s_fn;
}

// The driver's status output is discarded; only the BOOL result decides between the success and
// timeout lines.
BOOL Ping(DWORD dwAddress, DWORD* pdwRoundTrip, BYTE* pbyTtl, BYTE* pbyBytes)
{
    if (PingFn())
        return PingFn()(dwAddress, pdwRoundTrip, pbyTtl, pbyBytes);
    DWORD dwStatus = 0;
    return GetDriverAccess().IcmpDiagPing(dwAddress, pdwRoundTrip, pbyTtl, pbyBytes, &dwStatus);
}

// Same pattern as the action page: returns if already registered, otherwise builds the template,
// translates exact-match texts to French and registers it.
void EnsureTemplate()
{
    ST_DLG_TEMPLATE tpl;
    if (CDialogTemplates::Find(AfxGetThisInstance(), CUserLnkPing::IDD, tpl))
        return;
    tpl.nID = CUserLnkPing::IDD;
    tpl.dwStyle = WS_CHILD | DS_SETFONT;
    tpl.cx = 422;
    tpl.cy = 278;
    tpl.strFontFace = "MS Sans Serif";
    tpl.nFontSize = 8;
    tpl.items.push_back({13499, "BUTTON", "Address", WS_VISIBLE | BS_GROUPBOX, 0, 7, 7, 408, 34});
    tpl.items.push_back({-1, "STATIC", "IP Address :", WS_VISIBLE, 0, 16, 21, 50, 10});
    tpl.items.push_back({CUserLnkPing::IDC_ADDRESS, VantorMaskAddrClassName(), "", WS_VISIBLE | WS_TABSTOP | WS_BORDER,
                         0, 70, 19, 110, 13});
    tpl.items.push_back({-1, "BUTTON", "Ping", WS_VISIBLE | BS_GROUPBOX, 0, 7, 46, 408, 225});
    const DWORD dwButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    const DWORD dwCheck = WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX;
    tpl.items.push_back({CUserLnkPing::IDC_PING, "BUTTON", "P&ing", dwButton, 0, 16, 60, 60, 14});
    tpl.items.push_back({CUserLnkPing::IDC_LOOP, "BUTTON", "&Loop", dwCheck, 0, 86, 62, 50, 10});
    tpl.items.push_back({CUserLnkPing::IDC_STOP_ON_ERROR, "BUTTON", "&Stop on Error", dwCheck, 0, 140, 62, 90, 10});
    tpl.items.push_back({CUserLnkPing::IDC_CLEAR, "BUTTON", "Cl&ear", dwButton, 0, 346, 60, 60, 14});
    tpl.items.push_back({CUserLnkPing::IDC_LIST, "SysListView32", "",
                         WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS, 0, 16,
                         80, 390, 184});
    // "Ping" and "P&ing" have no entry, so they stay unchanged in French.
    if (GetResourceLanguage() == LANGUAGE_FRENCH)
        for (ST_DLG_ITEM& item : tpl.items)
            for (const ST_TEMPLATE_TEXT& text : kPingTemplateFrench)
                if (item.strText == text.pszText)
                    item.strText = text.pszOther;
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
}

} // namespace

void CUserLnkPing::RegisterTemplate()
{
    EnsureTemplate();
}

void CUserLnkPing::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CUserLnkPing");
}

// Returns the previous function so a caller can put it back. Installing an empty function restores
// driver pings.
CUserLnkPing::PingFunction CUserLnkPing::SetPingFunction(PingFunction fn)
{
    PingFunction previous = PingFn();
    PingFn() = std::move(fn);
    return previous;
}

// Queued calls aimed at this receiver run in the constructing thread's event loop.
CUserLnkPing::CUserLnkPing() : m_pReceiver(std::make_unique<QObject>()) {}

CUserLnkPing::~CUserLnkPing()
{
    StopThread();
}

void CUserLnkPing::OnUserCreate()
{
    EnsureTemplate();
    AddView(IDD, CString());
}

// The address is set from GetNodeIPAddress only when it gives four bytes or more; otherwise the
// control keeps its default. The one column is sized to its heading.
BOOL CUserLnkPing::OnUserInit()
{
    m_pAddress = AddCtrl(IDC_ADDRESS, new CAppMaskAddrCtl(4, '.', "%03d", 255));
    m_pList = AddCtrl(IDC_LIST, new CAppCtrlList);
    m_pPing = AddCtrl(IDC_PING, new CAppCtrlButton);
    m_pClear = AddCtrl(IDC_CLEAR, new CAppCtrlButton);
    m_pLoop = AddCtrl(IDC_LOOP, new CAppCtrlCheck);
    m_pStopOnError = AddCtrl(IDC_STOP_ON_ERROR, new CAppCtrlCheck);
    m_pList->InsertColumn(0, LoadPingString(IDS_PING_HEADING), LVCFMT_LEFT, -1);
    m_pList->SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    CByteArray arrAddress;
    GetNodeIPAddress(arrAddress);
    if (arrAddress.GetSize() >= 4)
        m_pAddress->SetData(arrAddress);
    return CAppLnkSheet::OnUserInit();
}

// Clear also empties the width history and sets both fitted values to -1, which forces the next
// AddLine to refit the column.
BOOL CUserLnkPing::OnUserChange(UINT nID)
{
    switch (nID) {
    case IDC_PING:
        OnPing();
        break;
    case IDC_LOOP:
        OnLoop();
        break;
    case IDC_STOP_ON_ERROR:
        m_bStopOnError = m_pStopOnError->GetValue() == BST_CHECKED;
        break;
    case IDC_CLEAR:
        m_pList->DeleteAllItems();
        m_dqLineWidths.clear();
        m_nFittedWidest = m_nFittedView = -1;
        break;
    default:
        break;
    }
    return CAppLnkSheet::OnUserChange(nID);
}

void CUserLnkPing::ReadAddress()
{
    CByteArray arr;
    if (m_pAddress->GetData(arr) && arr.GetSize() >= 4)
        m_arrAddress.Copy(arr);
}

// Does nothing while the driver is offline, even when an override is installed. Otherwise it locks
// the address and loop box and pings synchronously under a wait cursor.
void CUserLnkPing::OnPing()
{
    if (!GetDriverAccess().IsOnline())
        return;
    m_pAddress->SetReadOnly(TRUE);
    m_pLoop->EnableWindow(FALSE);
    ReadAddress();
    {
        CWaitCursor wait;
        DoPing();
    }
    // The single ping's line is queued like the loop's: deliver it now.
    QCoreApplication::sendPostedEvents(m_pReceiver.get(), QEvent::MetaCall);
    m_pLoop->EnableWindow(TRUE);
    m_pAddress->SetReadOnly(FALSE);
}

// Unchecking while the loop runs sets stop and disables the box until LoopEnded. Checking while
// idle joins any ended worker and starts a new one. Unchecking when idle, or checking while
// running, does nothing.
void CUserLnkPing::OnLoop()
{
    m_bLoopMode = m_pLoop->GetValue() == BST_CHECKED;
    if (!m_bLoopMode && m_bThreadRunning) {
        m_stop.SetEvent();
        m_pLoop->EnableWindow(FALSE); // enabled again when the thread has ended
        return;
    }
    if (!m_bLoopMode || m_bThreadRunning)
        return;
    if (m_thread.joinable())
        m_thread.join(); // a loop that has ended
    m_pPing->EnableWindow(FALSE);
    m_pAddress->SetReadOnly(TRUE);
    ReadAddress(); // the worker reads no control
    m_stop.ResetEvent();
    m_bThreadRunning = TRUE;
    // The worker reads m_arrAddress, m_stop, m_bStopOnError and m_bLoopMode. Only the address is
    // fixed before it starts.
    m_thread = std::thread([this] { ThreadPing(); });
}

// The first check catches a stop that DoPing set itself on error, before any pause. The second is
// the 100 ms pause, which stop cuts short. The time between pings is therefore the ping's own
// duration plus up to 100 ms. LoopEnded is posted unless the page is closing.
void CUserLnkPing::ThreadPing()
{
    for (;;) {
        DoPing();
        if (m_stop.Wait(0) == WAIT_OBJECT_0)
            break;
        if (m_stop.Wait(100) == WAIT_OBJECT_0)
            break;
    }
    if (!m_bClosing)
        QMetaObject::invokeMethod(m_pReceiver.get(), [this] { LoopEnded(); }, Qt::QueuedConnection);
    m_bThreadRunning = FALSE;
}

// Resets stop so that DoPing does not drop the line of a later single ping. Then it re-enables the
// controls unless the page is closing.
void CUserLnkPing::LoopEnded()
{
    m_stop.ResetEvent();
    if (m_bClosing)
        return;
    m_pLoop->EnableWindow(TRUE);
    m_pPing->EnableWindow(TRUE);
    m_pAddress->SetReadOnly(FALSE);
}

// Missing address bytes stay 0. The four bytes go into the DWORD in the order the control holds
// them. A round trip of 0 selects the "<1 ms" text.
void CUserLnkPing::DoPing()
{
    BYTE aby[4] = {};
    for (INT_PTR i = 0; i < 4 && i < m_arrAddress.GetSize(); ++i)
        aby[i] = m_arrAddress[i];
    DWORD dwAddress = 0;
    std::memcpy(&dwAddress, aby, 4);
    DWORD dwRoundTrip = 0;
    BYTE byTtl = 0;
    BYTE byBytes = 0;
    CString strLine;
    if (Ping(dwAddress, &dwRoundTrip, &byTtl, &byBytes)) {
        strLine = dwRoundTrip == 0 ? CheckedFormat(LoadPingString(IDS_PING_FAST), unsigned(aby[0]), unsigned(aby[1]),
                                                   unsigned(aby[2]), unsigned(aby[3]), unsigned(byBytes), unsigned(byTtl))
                                   : CheckedFormat(LoadPingString(IDS_PING_SLOW), unsigned(aby[0]), unsigned(aby[1]),
                                                   unsigned(aby[2]), unsigned(aby[3]), unsigned(byBytes),
                                                   static_cast<int>(dwRoundTrip), unsigned(byTtl));
    } else {
        // Applies only in loop mode and only when no stop is already pending. Setting stop makes
        // ThreadPing exit at its first check. Unchecking the box is posted to the UI thread,
        // because this runs on the worker.
        if (m_bStopOnError && m_bLoopMode && m_stop.Wait(0) != WAIT_OBJECT_0) {
            // The loop ends at its first failure; that ping gives no line.
            m_stop.SetEvent();
            m_bLoopMode = FALSE;
            QMetaObject::invokeMethod(m_pReceiver.get(), [this] {
                if (!m_bClosing)
                    m_pLoop->SetValue(BST_UNCHECKED);
            }, Qt::QueuedConnection);
        }
        // Any FALSE result from Ping, whether from the driver or an override, gives the timeout
        // text.
        strLine = CheckedFormat(LoadPingString(IDS_PING_TIMEOUT), unsigned(aby[0]), unsigned(aby[1]), unsigned(aby[2]),
                                unsigned(aby[3]));
    }
    if (m_stop.Wait(0) == WAIT_OBJECT_0)
        return; // a stop was asked: the line is dropped
    // A single ping's line is posted too; OnPing delivers it right away.
    QMetaObject::invokeMethod(m_pReceiver.get(), [this, strLine] { AddLine(strLine); }, Qt::QueuedConnection);
}

// Drops the oldest rows while the count exceeds MAX_LINES, so at most MAX_LINES + 1 rows remain
// after the insert. m_dqLineWidths mirrors the rows, so its maximum is the widest line. The column
// is refitted only when that maximum or the view width changed since the last fit.
void CUserLnkPing::AddLine(const CString& strLine)
{
    if (m_bClosing || m_pList == nullptr || m_pList->m_hWnd == nullptr)
        return;
    while (m_pList->GetItemCount() > MAX_LINES) {
        m_pList->DeleteItem(0);
        if (!m_dqLineWidths.empty())
            m_dqLineWidths.pop_front();
    }
    const int nItem = m_pList->InsertItem(LVIF_TEXT, m_pList->GetItemCount(), strLine, 0, 0, 0, 0);
    m_dqLineWidths.push_back(m_pList->GetStringWidth(strLine));
    // The deque is never empty here, because of the push_back just above, so dereferencing
    // max_element is defined.
    const int nWidest = *std::max_element(m_dqLineWidths.begin(), m_dqLineWidths.end());
    const int nView = m_pList->GetViewWidth();
    if (nWidest != m_nFittedWidest || nView != m_nFittedView) {
        m_pList->SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
        m_nFittedWidest = nWidest;
        m_nFittedView = nView;
    }
    m_pList->EnsureVisible(nItem, FALSE);
}

// m_bClosing makes AddLine, LoopEnded and the queued uncheck do nothing, and it stops ThreadPing
// from posting LoopEnded. The destructor calls this.
void CUserLnkPing::StopThread()
{
    m_bClosing = TRUE;
    m_stop.SetEvent();
    if (m_thread.joinable()) {
        CWaitCursor wait;
        m_thread.join();
    }
    m_bThreadRunning = FALSE;
}

TARVIC_TEMPLATE_SOURCE(&EnsureTemplate);
