// The diagnostic page's tick over a fake driver (a status record decoded into
// the full shipped list, which is then updated), and the dump editor painting
// and scrolling 65,535 bytes in each base.
#include "pages/PageDiag.h"
#include "pages/controls/MFCCtrlEditDump.h"

#include "common/BaseLnkConfig.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "edscore/UserParamConnection.h"

#include "vantor/AppParamAddress.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/AppStreamXML.h"
#include "vantor/AppToolsXML.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Creates the QApplication once per process on the offscreen platform; the static argc and argv
// stay valid for as long as the application lives.
void EnsureApp()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "online_pages_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The group is named and keyed by the same string and is attached to its parent under that key.
// With no parent, the caller keeps the pointer: it is wrapped in a unique_ptr or handed to
// SetConfigRoot below.
CAppParamGroup* Group(CAppParamGroup* pParent, const char* pszKey, const char* pszAlias = nullptr)
{
    auto* pGroup = new CAppParamGroup(pszKey);
    pGroup->SetKey(pszKey);
    if (pszAlias != nullptr)
        pGroup->SetAlias(pszAlias);
    if (pParent != nullptr)
        pParent->SetAt(pszKey, pGroup);
    return pGroup;
}

// Adds a signed 32-bit numeric parameter, keyed by its own name.
void Number(CAppParamGroup* pGroup, const char* pszKey, long nValue)
{
    auto* p = new CAppParamNumeric(pszKey);
    p->SetType(VT_I4);
    p->SetValue(nValue);
    pGroup->SetAt(pszKey, p);
}

// Every record differs from the one before: the counters advance.
class CCountingDriver : public CDiagPageDriver
{
public:
    // Fills 150 bytes with the pattern i*7, then writes m_dwCount, low byte first, over bytes 6–9
    // and 10–13. For example, the first call has m_dwCount 100, so bytes 6–9 read 100,0,0,0. Each
    // call returns 1 with status 0 and length 150.
    DWORD GetIOCnxStat(DWORD, WORD, ST_DIAG_IO_CNX_STAT* pSt, WORD* pwLength, DWORD* pdwStatus) override
    {
        m_dwCount += 100;
        ST_DIAG_IO_CNX_STAT st{};
        for (int i = 0; i < 150; ++i)
            st.abyData[i] = static_cast<BYTE>(i * 7);
        for (int i = 0; i < 4; ++i) {
            st.abyData[6 + i] = static_cast<BYTE>(m_dwCount >> (8 * i));
            st.abyData[10 + i] = static_cast<BYTE>(m_dwCount >> (8 * i));
        }
        *pSt = st;
        *pwLength = 150;
        *pdwStatus = 0;
        return 1;
    }
    DWORD m_dwCount = 0;
};

void BM_DiagTick(benchmark::State& state)
{
    EnsureApp();
    // Any of the listed profiles not found in the CNF_TCP resources is created, so later lookups
    // by these keys find an entry.
    CAppResources resources;
    resources.SetKey("CNF_TCP");
    resources.Init();
    for (const char* pszKey : {"EQUIPMENT_PROFILE_EIP", "CAppParamGroup", "CAppParamValue", "CAppParamNumeric",
                               "CAppParamEnumSingle", "CAppParamAddress"}) {
        CAppParamGroup* pProfile = nullptr;
        if (!resources.GetAt(pszKey, pProfile) || pProfile == nullptr)
            resources.CreateProfile(pszKey);
    }
    CAppToolsXML::SetPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
    CAppToolsXML::SetSchemaPath(CString(TARVIC_SOURCE_DIR) + "/data/xml/");
    // pLoaded only keeps the loaded conf_tcp tree alive until the benchmark returns.
    std::unique_ptr<CAppParamGroup> pLoaded(CAppStreamXML::Load("conf_tcp", &resources, "SYS_ROOT"));
    CCountingDriver driver;
    // The fake driver and diagnostic mode are set before the page is created; both are undone
    // after the loop.
    SetDiagPageDriver(&driver);
    SetDiagnosticMode(TRUE);
    // The configuration root holds TCPIP/GEN_IPADDR = 192.168.1.20. At the end it is replaced by a
    // new empty "Channel" group.
    auto* pRoot = Group(nullptr, "SYS_ROOT");
    auto* pAddress = new CAppParamAddress("GEN_IPADDR");
    const BYTE abyIp[] = {192, 168, 1, 20};
    pAddress->SetData(abyIp, 4);
    Group(pRoot, "TCPIP")->SetAt("GEN_IPADDR", pAddress);
    GetUserConfigLink()->SetConfigRoot(pRoot);

    // The connection in DISPLAYGRP_CONN and the configured connection (ID 5) both use the key
    // CONN_1.
    std::unique_ptr<CAppParamGroup> pDevice(Group(nullptr, "ETHERNETIP_EDS1", "EQUIPMENT_PROFILE_EIP"));
    CAppParamGroup* pConn = Group(Group(pDevice.get(), "DISPLAYGRP_CONN"), "CONN_1");
    auto* pKey = new CAppParamValue("KEY_CONN");
    pKey->SetValue(CString("CONN_1"));
    pConn->SetAt("KEY_CONN", pKey);
    Number(pConn, "CONNTYPE", 1);
    Number(pConn, "GEN_RPI", 10);
    Number(pConn, "GEN_INPUT_MODE", 2);
    Number(pConn, "GEN_OUTPUT_MODE", 0);
    auto* pConfigured = new CUserParamConnection();
    pConfigured->SetKey("CONN_1");
    pConfigured->SetConnectionID(5);
    Group(pDevice.get(), "CONFIGURED_CONN")->SetAt("CONN_1", pConfigured);

    // Registers template 9979 so that dialog.Create(9979) can find it and host the page.
    ST_DLG_TEMPLATE host;
    host.nID = 9979;
    host.dwStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;
    host.cx = 370;
    host.cy = 310;
    CDialogTemplates::Register(AfxGetThisInstance(), host);
    CDialog dialog;
    dialog.Create(9979);
    auto pPage = std::make_unique<CPageDiag>(pDevice.get(), &resources);
    pPage->Create(CPageDiag::IDD, &dialog);
    dialog.ShowWindow(SW_SHOW);
    // Sending WM_TIMER with the page's timer ID runs one tick directly, without waiting on a real
    // timer.
    for (auto _ : state)
        pPage->SendMessage(WM_TIMER, CPageDiag::ID_TIMER);
    state.counters["rows"] = pPage->GetList().GetItemCount();
    // The driver adds 100 per call, so m_dwCount/100 is the number of calls; averaged over
    // iterations, one call per tick gives 1.
    state.counters["requests"] = benchmark::Counter(driver.m_dwCount / 100.0, benchmark::Counter::kAvgIterations);
    // The page is destroyed and freed before the dialog that parents it, and then the globals are
    // reset.
    pPage->DestroyWindow();
    pPage.reset();
    dialog.DestroyWindow();
    SetDiagPageDriver(nullptr);
    SetDiagnosticMode(FALSE);
    GetUserConfigLink()->SetConfigRoot(new CAppParamGroup("Channel"));
}
BENCHMARK(BM_DiagTick)->Unit(benchmark::kMicrosecond);

void BM_DecodeDiagRecord(benchmark::State& state)
{
    // The same 150-byte pattern as the driver, but the counters never change, so only the decode
    // is measured.
    ST_DIAG_IO_CNX_STAT st{};
    for (int i = 0; i < 150; ++i)
        st.abyData[i] = static_cast<BYTE>(i * 7);
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeDiagRecord(st));
}
BENCHMARK(BM_DecodeDiagRecord)->Unit(benchmark::kMicrosecond);

// Each iteration scrolls a page down (back to the top at the end) and paints the editor.
void BM_DumpPaintAndScroll(benchmark::State& state)
{
    EnsureApp();
    ST_DLG_TEMPLATE tpl;
    tpl.nID = 9978;
    tpl.dwStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;
    tpl.cx = 320;
    tpl.cy = 200;
    tpl.items.push_back({200, "EDIT", "", WS_VISIBLE | WS_BORDER, 0, 4, 4, 310, 190});
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
    CDialog dialog;
    dialog.Create(9978);
    CMFCCtrlEditDump dump;
    dump.SubclassDlgItem(200, &dialog);
    dialog.ShowWindow(SW_SHOW);
    std::vector<BYTE> bytes(65535);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 31);
    const UINT anBase[] = {CAppCtrlEditDump::ID_HEXADECIMAL, CAppCtrlEditDump::ID_DECIMAL, CAppCtrlEditDump::ID_BINARY};
    // range(0) picks hexadecimal, decimal or binary (0, 1, 2) before the data is loaded; the label
    // at the end follows the same order.
    dump.SendMessage(WM_COMMAND, anBase[state.range(0)]);
    // bKeepPosition is left FALSE, so the view starts at the top.
    dump.SetData(bytes.data(), static_cast<int>(bytes.size()));
    // m_hWnd is cast to a QWidget pointer so the loop can render the widget with grab().
    auto* pWidget = reinterpret_cast<QWidget*>(dump.m_hWnd);
    // Lets the pending show and layout events run before timing starts.
    QApplication::processEvents();
    for (auto _ : state) {
        const int nBefore = dump.GetFirstVisibleByte();
        dump.SendMessage(WM_VSCROLL, SB_PAGEDOWN);
        // At the last page SB_PAGEDOWN leaves the first visible byte unchanged, so the view jumps
        // back to the top and the loop cycles through all 65,535 bytes.
        if (dump.GetFirstVisibleByte() == nBefore)
            dump.SendMessage(WM_VSCROLL, SB_TOP);
        // grab() renders the widget into a pixmap, which forces a full paint each iteration.
        benchmark::DoNotOptimize(pWidget->grab());
    }
    state.SetLabel(state.range(0) == 0 ? "hexadecimal" : state.range(0) == 1 ? "decimal" : "binary");
    dialog.DestroyWindow();
}
BENCHMARK(BM_DumpPaintAndScroll)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
