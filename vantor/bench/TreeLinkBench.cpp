// The tree link filling its tree at activation, on the offscreen platform:
// the flat layout of 10,000 referencing groups with two sort levels, and the
// hierarchical layout of 10,000 members.
#include "vantor/AppCtrlTree.h"
#include "vantor/AppLnkParamTree.h"
#include "vantor/AppPage.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/AppSheet.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int kGroups = 10000;

QApplication& App()
{
    static QApplication* s_pApp = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        static int argc = 1;
        static char name[] = "vantor_tree_benchmark";
        static char* argv[] = {name, nullptr};
        return new QApplication(argc, argv);
    }();
    return *s_pApp;
}

UINT CountNodes(CAppCtrlTree* pTree, HTREEITEM hItem)
{
    UINT n = 0;
    for (; hItem != nullptr; hItem = pTree->GetNextSiblingItem(hItem))
        n += 1 + CountNodes(pTree, pTree->GetChildItem(hItem));
    return n;
}

// Runs the link's activation on its page, made without running the sheet.
// The flat layout sorts by two keys of each group.
void Fill(benchmark::State& state, CAppParamGroup& group, bool bFlat, UINT nExpected)
{
    App();
    CAppResources resources;
    resources.Init();
    // The link's entry lives in a profile of the resources, as the properties machinery finds it.
    auto& entry = *resources.CreateProfile("BenchTree")->SetAt("SYS_LINK_0", new CAppParamGroup("Tree"));
    if (bFlat) {
        entry.SetAt("SYS_FLAT_TREE", new CAppParamValue());
        auto* pSort = entry.SetAt("SYS_SORT_0", new CAppParamListKey("Filter By Key in Param"));
        pSort->InsertAfter("TYPE", nullptr);
        pSort->InsertAfter("AREA", nullptr);
    }
    CAppSheet sheet;
    CAppLnkParamTree link;
    link.SetUserParam(&group);
    link.SetProfile(&entry);
    link.SetResources(&resources);
    link.SetSheet(&sheet);
    link.OnUserCreate();
    CAppPage* pPage = sheet.GetAppPage(0);
    if (pPage == nullptr || !pPage->Create(CAppLnkParamTree::IDD_PAGE, nullptr)) {
        state.SkipWithError("the page could not be made");
        return;
    }
    for (auto _ : state)
        link.OnActive();
    const UINT nNodes = CountNodes(link.GetTree(), link.GetTree()->GetRootItem());
    if (nNodes != nExpected) {
        std::fprintf(stderr, "%u nodes where %u were expected\n", nNodes, nExpected);
        state.SkipWithError("the tree does not hold the expected nodes");
    }
    state.counters["nodes"] = nNodes;
    pPage->DestroyWindow();
}

void FlatTreeWithSortNodes(benchmark::State& state)
{
    CAppParamGroup root("Root");
    root.SetKey("ROOT");
    auto* pGroup = root.SetAt("G", new CAppParamGroup("Devices"));
    // Every tenth group hangs under the root, the nine after it each under the one before.
    for (int i = 0; i < kGroups; ++i) {
        CString strKey;
        strKey.Format("N%05d", i);
        CString strRef;
        if (i % 10 == 0)
            strRef = "..\\G";
        else
            strRef.Format("N%05d", i - 1);
        auto* p = pGroup->SetAt(strKey, new CAppParamGroup(strKey, strRef));
        p->SetAt("TYPE", new CAppParamValue("Type"))->SetValue(CString(i % 2 != 0 ? "Input" : "Output"));
        CString strArea;
        strArea.Format("Area %d", i % 3);
        p->SetAt("AREA", new CAppParamValue("Area"))->SetValue(strArea);
    }
    // The root, each group, and under every referenced group its sort nodes:
    // at the root one type (every tenth group is even) and its 3 areas; under
    // each chained group one type and one area.
    const UINT nExpected = 1 + kGroups + (1 + 3) + 2 * 9 * (kGroups / 10);
    Fill(state, *pGroup, true, nExpected);
}
BENCHMARK(FlatTreeWithSortNodes)->Unit(benchmark::kMillisecond);

void HierarchicalTree(benchmark::State& state)
{
    CAppParamGroup root("Root");
    root.SetKey("ROOT");
    auto* pGroup = root.SetAt("G", new CAppParamGroup("Devices"));
    for (int g = 0; g < 100; ++g) {
        CString strGroup;
        strGroup.Format("D%03d", g);
        auto* pDevice = pGroup->SetAt(strGroup, new CAppParamGroup(strGroup));
        for (int i = 0; i < 100; ++i) {
            CString strKey;
            strKey.Format("P%03d", i);
            pDevice->SetAt(strKey, new CAppParamNumeric(strKey))->SetValue(static_cast<unsigned long>(i));
        }
    }
    Fill(state, *pGroup, false, 1 + 100 + 100 * 100);
}
BENCHMARK(HierarchicalTree)->Unit(benchmark::kMillisecond);

} // namespace
