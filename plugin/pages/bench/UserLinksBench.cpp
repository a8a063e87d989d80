// The DHCP list of 128 devices: the refill after a click on "Disable DHCP
// Server", and the restore of the devices' settings when the sheet is cancelled.
#include "pages/UserLinks.h"

#include "common/BaseLnkConfig.h"
#include "common/PluginGlobals.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/AppSheet.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

namespace {

// Creates the QApplication once per process on the offscreen platform; the static argc and argv
// stay valid while it lives.
void EnsureApp()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "user_links_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Sets the parameter's key and stores it in the group under the same key; it returns the typed
// pointer so callers can go on configuring it.
template <class T>
T* Add(CAppParamGroup* pGroup, const char* pszKey, T* pParam)
{
    pParam->SetKey(pszKey);
    pGroup->SetAt(pszKey, pParam);
    return pParam;
}

CAppParamNumeric* Number(CAppParamGroup* pGroup, const char* pszKey, long nValue)
{
    auto* p = Add(pGroup, pszKey, new CAppParamNumeric(pszKey));
    p->SetType(VT_I4);
    p->SetValue(nValue);
    return p;
}

// An enumeration with the entries 0 = psz0 and 1 = psz1, set to dwValue.
CAppParamEnumSingle* Choice(CAppParamGroup* pGroup, const char* pszKey, DWORD dwValue, const char* psz0,
                            const char* psz1)
{
    auto* p = Add(pGroup, pszKey, new CAppParamEnumSingle(pszKey));
    p->AddEntry(0, psz0);
    p->AddEntry(1, psz1);
    p->SetValue(dwValue);
    return p;
}

// A channel of 128 devices under the configuration window; the module's group.
CAppParamGroup* MakeChannel()
{
    // The root is installed in the user config link at once; afterwards it is reachable only
    // through that link, and each benchmark calls Reset at its end.
    auto* pRoot = new CAppParamGroup("Root");
    pRoot->SetKey("SYS_ROOT");
    GetUserConfigLink()->SetConfigRoot(pRoot);
    auto* pModule = Add(pRoot, "DHCP_SERVER", new CAppParamGroup("DHCP"));
    Number(pModule, "DISABLE_DHCP_SERVER", 0);
    for (int i = 1; i <= 128; ++i) {
        const std::string strKey = "DEV" + std::to_string(i);
        auto* pDevice = Add(pRoot, strKey.c_str(), new CAppParamGroup(strKey.c_str()));
        pDevice->SetAlias("EQUIPMENT_PROFILE_EIP");
        Number(pDevice, "EQUIPMENT STATE", 1);
        Number(pDevice, "KESTRANE NUMBER", i);
        auto* pAddress = Add(pDevice, "NET_IPADDR", new CAppParamAddress("NET_IPADDR"));
        const BYTE abyAddress[4] = {192, 168, static_cast<BYTE>(i / 200), static_cast<BYTE>(i % 200 + 1)};
        pAddress->SetData(abyAddress, 4);
        // Odd devices have DHCP on and even ones off; multiples of 3 use the host-name type (1),
        // all others the MAC type (0).
        Choice(pDevice, "NET_ENABLE_DHCP", static_cast<DWORD>(i % 2), "No", "Yes");
        Choice(pDevice, "NET_DHCP_TYPE", static_cast<DWORD>(i % 3 == 0), "MAC Address", "Host Name");
        Add(pDevice, "NET_MAC_ADDRESS", new CAppParamValue("Mac"))->SetValue(CString("00-80-F4-01-02-03"));
        Add(pDevice, "NET_HOST", new CAppParamValue("Host"))->SetValue(CString("device_host"));
        Number(pDevice, "AUTOLINK", 1);
    }
    return pModule;
}

void BM_DhcpListFillOnDisable(benchmark::State& state)
{
    EnsureApp();
    CAppResources resources;
    resources.SetKey("CNF_TCP");
    resources.Init();
    for (const char* pszClass : {"CAppParamGroup", "CAppParamValue", "CAppParamNumeric", "CAppParamEnumSingle",
                                 "CAppParamAddress", "CAppLnkSheet"}) {
        CAppParamGroup* pFound = nullptr;
        if (!resources.GetAt(pszClass, pFound) || pFound == nullptr)
            resources.CreateProfile(pszClass);
    }
    CAppParamGroup* pModule = MakeChannel();
    CAppSheet sheet;
    CUserLnkDHCPList link;
    link.SetUserParam(pModule);
    CAppParamGroup* pProfile = nullptr;
    resources.GetAt("CAppLnkSheet", pProfile);
    link.SetProfile(pProfile);
    link.SetResources(&resources);
    link.SetSheet(&sheet);
    // OnUserCreate is called only after the user parameter, profile, resources and sheet have been
    // set.
    link.OnUserCreate();
    QTimer timer;
    timer.setSingleShot(true);
    // The whole measured loop runs inside the timer callback, which fires once DoModal's event
    // loop is running, so the link works against a live sheet. OnClickOK then ends the modal loop.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        CAppCtrlCheck* pCheck = nullptr;
        link.GetCtrl(CUserLnkDHCPList::IDC_DISABLE, pCheck);
        int nCheck = 0;
        for (auto _ : state) {
            // The check flips 1, 0, 1, … so each OnChange sees a state that differs from the one
            // before.
            nCheck = 1 - nCheck;
            pCheck->SetCheck(nCheck);
            link.OnChange(CUserLnkDHCPList::IDC_DISABLE);
        }
        sheet.OnClickOK();
    });
    timer.start(0);
    sheet.DoModal();
    GetUserConfigLink()->Reset();
}
BENCHMARK(BM_DhcpListFillOnDisable)->Unit(benchmark::kMicrosecond);

void BM_DhcpListCancelRestore(benchmark::State& state)
{
    EnsureApp();
    CAppParamGroup* pModule = MakeChannel();
    for (auto _ : state) {
        state.PauseTiming();
        // The link is created and SaveDevices is called untimed; only OnCancel, which restores the
        // saved settings, is measured. The same channel is reused in every iteration.
        auto* pLink = new CUserLnkDHCPList();
        pLink->SetUserParam(pModule);
        pLink->SaveDevices();
        state.ResumeTiming();
        pLink->OnCancel();
        state.PauseTiming();
        delete pLink;
        state.ResumeTiming();
    }
    GetUserConfigLink()->Reset();
}
BENCHMARK(BM_DhcpListCancelRestore)->Unit(benchmark::kMicrosecond);

} // namespace

// Defines main, which runs every benchmark registered in the program.
BENCHMARK_MAIN();
