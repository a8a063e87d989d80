// Rebuilding the configuration window's tree: 128 devices with 16 child
// nodes each, callback items, one sort option of two levels, every device
// declared to an item database that only counts.
#include "common/BaseLnkConfig.h"
#include "common/BaseRules.h"

#include "vantor/AppException.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/AppToolsXML.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TreeCtrl.h"

#include "tarvic/TempDir.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QByteArray>

#include <cstdlib>
#include <filesystem>

namespace {

// Each override here returns a fixed answer or does nothing, except ModuleBegin, which counts
// calls so the benchmark can report how many devices were declared.
class CCountingTags : public CInterfaceTagConsole
{
public:
    void ModuleBegin(TAG_EQUIP_HANDLE, int, int, int, int) override { ++m_nModules; }
    void AddTopic(const char*, int, const char*, int, int) override {}
    void ModuleEnd() override {}
    int InsertItem(CTagItem*, const char*) override { return 0; }
    void SetTagNameRoot(const char*, int) override {}
    BOOL SetEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return TRUE; }
    BOOL GetEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return TRUE; }
    void GetDefaultEquipmentName(CString&, int) override {}
    BOOL CheckEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return TRUE; }
    BOOL CheckItemName(CString&) override { return TRUE; }
    WORD GetAppType(int, int, int) override { return 0; }
    BOOL GetTagNameRoot(TAG_EQUIP_HANDLE, const char*, CString&) override { return FALSE; }
    void RemoveAllItems() override {}
    // Never reset inside a run, so it accumulates over all iterations; the kAvgIterations counter
    // later divides it by the iteration count.
    long m_nModules = 0;
};

// The program's tree: callback texts and images come from the window.
class CBenchTree : public CTreeCtrl
{
public:
    // Answers TVN_GETDISPINFO by asking the configuration link for the node's label and image;
    // every other message goes to the base class.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        // lParam is read as an NMHDR only after checking WM_NOTIFY, because other messages carry
        // no notify header there.
        if (message == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == TVN_GETDISPINFO) {
            auto* di = reinterpret_cast<NMTVDISPINFO*>(lParam);
            // The program's export guard stands here.
            try {
            if (di->item.mask & TVIF_TEXT) {
                const CString strText = GetUserConfigLink()->GetNodeLabel(di->item.hItem);
                // snprintf cuts labels longer than the tree's buffer and still terminates them,
                // e.g. cchTextMax 8 turns "Device 001" into "Device ".
                std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "%s", strText.GetString());
            }
            // Both image fields get the same index, so a selected node shows the same image as an
            // unselected one.
            if (di->item.mask & (TVIF_IMAGE | TVIF_SELECTEDIMAGE))
                di->item.iImage = di->item.iSelectedImage = static_cast<int>(GetUserConfigLink()->GetNodeImage(di->item.hItem));
            } catch (const CAppException& e) {
                // The exception is printed and swallowed so one failing node cannot break the
                // paint; the request still counts as handled.
                std::fprintf(stderr, "display: %s\n", static_cast<const char*>(e.GetMessageA()));
            }
            return TRUE;
        }
        return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
    }
};

} // namespace

// Groups devices by vendor, then family.
class CBenchSort : public CAppRuleFilter
{
    DECLARE_DYNCREATE(CBenchSort)
public:
    // Gives the sort key for level nIndex: "VENDOR" at level 0, "FAMILY" at level 1, and nullptr
    // for level 2 or more, a null parameter or one without a group.
    CAppParam* Find(CAppParam* pParam, UINT nIndex) override
    {
        CAppParamGroup* pGroup = pParam != nullptr ? pParam->GetGroup() : nullptr;
        CAppParam* pFound = nullptr;
        if (pGroup != nullptr && nIndex < 2)
            pGroup->GetAt(nIndex == 0 ? "VENDOR" : "FAMILY", pFound);
        return pFound;
    }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CBenchSort, CAppRuleFilter)
IMPLEMENT_REGISTER_CLASS(CBenchSort, "Rule BenchSort")
void CBenchSort::_ResourcesInit(CAppResources* p)
{
    // ROOT offers one sort option whose first rule is BenchSort; DEVICE names its tag console;
    // CHILD gets an empty profile.
    CAppParamGroup* pRoot = p->CreateProfile("ROOT");
    auto* pList = pRoot->SetAt("SYS_SORT_NAME", new CAppParamListKey());
    pList->InsertAfter("By vendor", nullptr);
    pRoot->SetAt("SYS_SORT_0", new CAppParamValue("BenchSort"));
    p->CreateProfile("DEVICE")->SetAt("SYS_TAG_CONSOLE", new CAppParamValue("Interface Tag Console"));
    p->CreateProfile("CHILD");
}

static void BM_ConfigurationRebuild(benchmark::State& state)
{
    // The QApplication is created once and kept, so later repetitions reuse it; argc and argv are
    // static because Qt keeps referring to them.
    if (QCoreApplication::instance() == nullptr) {
        // Falls back to the offscreen platform unless the caller chose one, so no display is
        // needed.
        if (!std::getenv("QT_QPA_PLATFORM"))
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "plugin_link_benchmark";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    RegisterPluginCoreClasses();
    CTempDir dir;
    // The minimal configuration holds one group, SYS_ROOT, whose alias ROOT matches the profile
    // set up by the sort rule.
    CTempDir::WriteText(dir.Path() / "EIP-schDescription.xdr", "<Schema name=\"Description\"/>\n");
    CTempDir::WriteText(dir.Path() / "Conf.xml",
                        "<?xml version=\"1.0\"?>\n<Description>\n<Group Key=\"SYS_ROOT\" Name=\"Root\" "
                        "Alias=\"ROOT\"/>\n</Description>\n");
    // All three paths point at the temporary directory, so the files just written are the ones the
    // link reads.
    CAppToolsXML::SetPath((dir.Path().string() + "/").c_str());
    CAppToolsXML::SetSchemaPath((dir.Path().string() + "/").c_str());
    SetConfigPath((dir.Path().string() + "/").c_str());
    CCountingTags tags;
    // tags lives on this stack frame; it is unregistered before the function returns.
    SetTagConsoleInterface(&tags);

    // Dialog 9871 holds one tree control, id 100, filling the whole 200 by 300 dialog.
    CDialogTemplates::LoadJson(AfxGetThisInstance(),
                               QByteArray(R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [{
      "id": 9871, "title": "Channel", "size": [200, 300], "style": ["WS_POPUP", "WS_CAPTION"],
      "controls": [{"id": 100, "class": "SysTreeView32", "style": ["TVS_HASBUTTONS", "TVS_LINESATROOT"],
                    "rect": [0, 0, 200, 300]}]}]})"));
    CDialog host;
    host.Create(9871);
    CBenchTree tree;
    // Subclassing sends the tree's notifications to CBenchTree::OnChildNotify.
    tree.SubclassDlgItem(100, &host);
    host.ShowWindow(SW_SHOW);

    CBaseLnkConfig* pLink = GetUserConfigLink();
    pLink->SetXmlFile("Conf");
    pLink->InitTree(&tree, TRUE, "SYS_ROOT");
    pLink->OnUserInit();
    // Index 0 is the only option, "By vendor".
    pLink->SetOptionIndex(0);
    CAppParamGroup* pRoot = pLink->GetConfigRoot();
    const char* const kVendors[] = {"Acme", "Borel", "Corda", "Delta"};
    const char* const kFamilies[] = {"Drives", "Valves", "Sensors"};
    // Vendors cycle by d % 4 and families by d % 3, so device 5 gets Borel and Sensors, and its
    // Number is 6.
    for (int d = 0; d < 128; ++d) {
        const CString strKey = CheckedFormat("DEVICE_%d", d);
        auto* pDevice = new CAppParamGroup(CheckedFormat("Device %03d", d));
        pDevice->SetAlias("DEVICE");
        auto* pNumber = new CAppParamNumeric("Number");
        pNumber->SetValue(static_cast<DWORD>(d + 1));
        pDevice->SetAt("KESTRANE NUMBER", pNumber);
        pDevice->SetAt("VENDOR", new CAppParamValue("Vendor"))->SetValue(CString(kVendors[d % 4]));
        pDevice->SetAt("FAMILY", new CAppParamValue("Family"))->SetValue(CString(kFamilies[d % 3]));
        pRoot->SetAt(strKey, pDevice);
        for (int c = 0; c < 16; ++c) {
            // Each child names its device key as second argument, e.g. CHILD_5_3 under DEVICE_5;
            // 128 × 16 gives 2048 children.
            auto* pChild = new CAppParamGroup(CheckedFormat("Child %02d", c), strKey);
            pChild->SetAlias("CHILD");
            pRoot->SetAt(CheckedFormat("CHILD_%d_%d", d, c), pChild);
        }
    }

    // processEvents runs the display requests queued by OnUserActive, so the callbacks fall inside
    // the timed loop.
    for (auto _ : state) {
        pLink->OnUserActive();
        QApplication::processEvents();
    }
    // Read once after the last iteration, so it shows the final tree size, not a sum.
    state.counters["items"] = static_cast<double>(tree.GetCount());
    // kAvgIterations divides the running count by the 20 iterations, e.g. 2560 declarations become
    // 128 per rebuild.
    state.counters["declared"] = benchmark::Counter(static_cast<double>(tags.m_nModules), benchmark::Counter::kAvgIterations);

    // Teardown detaches the tree and clears the tag console before tags and host go out of scope.
    pLink->OnUserExit();
    pLink->InitTree(nullptr, FALSE, "SYS_ROOT");
    pLink->Reset();
    SetTagConsoleInterface(nullptr);
    host.DestroyWindow();
}
// Each of the three repetitions reruns the whole function, setup included, but only the loop body
// is timed.
BENCHMARK(BM_ConfigurationRebuild)->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(3);
