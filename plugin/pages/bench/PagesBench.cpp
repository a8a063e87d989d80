// The undo image and restore that a node sheet makes (a device with a rack of
// 16 modules and 128 configured connections), and the parameter list's fill
// of 1,000 parameters.
#include "pages/NextPrevSheet.h"
#include "pages/NodeSheets.h"
#include "pages/controls/MFCCtrlList.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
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
    static char name[] = "pages_bench";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// The group is keyed by strKey and attached to its parent under that key. With no parent, the
// caller keeps the pointer.
CAppParamGroup* Group(CAppParamGroup* pParent, const std::string& strKey, const char* pszAlias = nullptr)
{
    auto* pGroup = new CAppParamGroup(strKey.c_str());
    pGroup->SetKey(strKey.c_str());
    if (pszAlias != nullptr)
        pGroup->SetAlias(pszAlias);
    if (pParent != nullptr)
        pParent->SetAt(strKey.c_str(), pGroup);
    return pGroup;
}

// Adds nCount unsigned values VALUE_i = i*7, then one text parameter under INF_FILE_NAME, so the
// group gets nCount+1 entries; for example, Values(g, 20) adds 21.
void Values(CAppParamGroup* pGroup, int nCount)
{
    for (int i = 0; i < nCount; ++i) {
        const std::string strKey = "VALUE_" + std::to_string(i);
        auto* pValue = new CAppParamNumeric(strKey.c_str());
        pValue->SetType(VT_UI4);
        pValue->SetValue(static_cast<ULONG>(i * 7));
        pGroup->SetAt(strKey.c_str(), pValue);
    }
    auto* pText = new CAppParamValue("Name");
    pText->SetValue(CString("module name"));
    pGroup->SetAt("INF_FILE_NAME", pText);
}

// The tree carries 21 parameters on the device, 16 modules × 21 in the rack and 128 connections ×
// 13, which is 21 + 336 + 1664 = 2021 parameters in all.
CAppParamGroup* MakeDevice()
{
    CAppParamGroup* pDevice = Group(nullptr, "DEVICE", "EQUIPMENT_PROFILE_EIP");
    Values(pDevice, 20);
    CAppParamGroup* pRack = Group(pDevice, "GRP_CHASSISMODULE1");
    for (int n = 0; n < 16; ++n)
        Values(Group(pRack, "GRP_MODULE_" + std::to_string(n), "GRP_MODULE"), 20);
    CAppParamGroup* pConnections = Group(pDevice, "CONFIGURED_CONN");
    for (int n = 0; n < 128; ++n)
        Values(Group(pConnections, "CONN_" + std::to_string(n)), 12);
    return pDevice;
}

void BM_RunSheetUndoAndRestore(benchmark::State& state)
{
    EnsureApp();
    std::unique_ptr<CAppParamGroup> pDevice(MakeDevice());
    // The sheet is cancelled at once: the run is the undo image and the restore.
    CNodeSheets::SetSheetRunner([](CNextPrevSheet&) -> INT_PTR { return CNextPrevSheet::EN_RESULT_CANCEL; });
    CEDSSheet sheet("Device");
    for (auto _ : state) {
        // RunSheet takes the node by address, so each iteration starts from a fresh local that
        // points at the device.
        CAppParamGroup* pNode = pDevice.get();
        benchmark::DoNotOptimize(CNodeSheets::RunSheet(&pNode, sheet));
    }
    CNodeSheets::SetSheetRunner({});
}
BENCHMARK(BM_RunSheetUndoAndRestore)->Unit(benchmark::kMillisecond);

void BM_FillList1000(benchmark::State& state)
{
    EnsureApp();
    ST_DLG_TEMPLATE tpl;
    tpl.nID = 20994;
    tpl.dwStyle = WS_POPUP | WS_CAPTION | DS_SETFONT;
    tpl.cx = 260;
    tpl.cy = 200;
    // Control 13605 is a report-style list view filling most of the dialog.
    tpl.items.push_back({13605, "SysListView32", "", WS_VISIBLE | WS_BORDER | LVS_REPORT, 0, 4, 4, 250, 190});
    CDialogTemplates::Register(AfxGetThisInstance(), tpl);
    CAppResources resources;
    resources.Init();
    std::unique_ptr<CAppParamGroup> pGroup(Group(nullptr, "GROUP"));
    // 1000 numeric values plus the text parameter, 1001 entries in all.
    Values(pGroup.get(), 1000);
    CDialog dialog;
    dialog.Create(20994);
    CMFCCtrlList list;
    // The options button is turned off before subclassing; after one column is set up the group is
    // bound, so FillList has something to fill.
    list.SetOptionsButton(FALSE);
    list.SubclassDlgItem(13605, &dialog);
    list.InitColumns(1);
    list.SetParamGroup(nullptr, pGroup.get(), &resources);
    for (auto _ : state) {
        // The list is emptied first, so each iteration fills it from nothing.
        list.DeleteAllItems();
        list.FillList();
    }
    state.counters["rows"] = list.GetItemCount();
    list.DeleteAllItems();
    dialog.DestroyWindow();
}
BENCHMARK(BM_FillList1000)->Unit(benchmark::kMillisecond);

} // namespace
