// The group list link refilling its list at activation: a group of 2,000
// numeric members with the default columns, on the offscreen platform.
#include "vantor/AppCtrlList.h"
#include "vantor/AppLnkParamList.h"
#include "vantor/AppPage.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppResources.h"
#include "vantor/AppSheet.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

// The final check compares the list's row count with this number, so changing it changes both the
// group that is built and the count that is expected.
constexpr int kMembers = 2000;

QApplication& App()
{
    // The application is made once per process and never deleted, because widgets need a
    // QApplication; the static lambda runs only on the first call, however often the benchmark
    // repeats.
    static QApplication* s_pApp = [] {
        // With overwrite 0, a QT_QPA_PLATFORM already set by the caller wins; otherwise no display
        // is needed.
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        // These are static because QApplication requires argc and argv to stay valid for its whole
        // lifetime.
        static int argc = 1;
        static char name[] = "vantor_link_benchmark";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *s_pApp;
}

void LinkListActivation(benchmark::State& state)
{
    App();
    CAppResources resources;
    resources.Init();
    CAppParamGroup group("Members");
    group.SetKey("MEMBERS");
    for (int i = 0; i < kMembers; ++i) {
        CString strKey;
        // Zero-padded keys P0000 to P1999 give every member a distinct key of the same width.
        strKey.Format("P%04d", i);
        auto* p = group.SetAt(strKey, new CAppParamNumeric(strKey));
        p->SetValue(static_cast<unsigned long>(i));
    }
    CAppSheet sheet;
    CAppLnkParamList link;
    link.SetUserParam(&group);
    CAppParamGroup* pProfile = nullptr;
    resources.GetAt("CAppLnkParamList", pProfile);
    link.SetProfile(pProfile);
    link.SetResources(&resources);
    link.SetSheet(&sheet);
    link.OnUserCreate();
    // The page's window without running the sheet: its initialisation binds the list.
    CAppPage* pPage = sheet.GetAppPage(0);
    if (pPage == nullptr || !pPage->Create(CAppLnkParamList::IDD_LINK_LIST, nullptr)) {
        state.SkipWithError("the page could not be made");
        return;
    }
    // Only OnActive is timed; the group, resources and page are built once before the loop.
    for (auto _ : state)
        link.OnActive();
    CAppCtrlList* pList = nullptr;
    link.GetCtrl(CAppLnkParamList::IDC_LIST, pList);
    // The row count is checked after timing, so a list short of kMembers rows marks the run as an
    // error.
    if (pList->GetCount() != kMembers)
        state.SkipWithError("the list does not hold every member");
    state.counters["rows"] = pList->GetCount();
    // The window is destroyed while the link, sheet and resources it was built from are still
    // alive.
    pPage->DestroyWindow();
}
BENCHMARK(LinkListActivation)->Unit(benchmark::kMillisecond);

} // namespace
