// The connection page of a device with a 16-slot rack of modules, each on an EDS
// of its own (loaded), 32 configured connections in all: the tree's build, and
// the fill of a Configuration Setting list of 200 parameters.
#include "DeviceNodesFixture.h"
#include "UiTestSupport.h"

#include "pages/NextPrevSheet.h"
#include "pages/PageConnection.h"

#include "edscore/ToolEIP.h"
#include "edscore/UserParamConnection.h"

#include "vantor/AppParamEnumSingle.h"

#include "platform/Format.h"

#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>

namespace {

// Slot 0 holds the adapter and slots 1 to 15 the modules.
constexpr DWORD kSlots = 16;
constexpr int kParams = 200;

// Exposes the fixture's protected AddNode and WriteEds and its configuration root, for driving it
// by hand.
class CBenchNodes : public DeviceNodesTest
{
public:
    void TestBody() override {}
    void Open() { SetUp(); }
    void Close() { TearDown(); }
    using DeviceNodesTest::AddNode;
    using DeviceNodesTest::WriteEds;
    CAppParamGroup* Root() const { return m_pConfigRoot; }
};

// Only missing groups are created; existing ones are kept.
void AddConnectionGroups(CAppParamGroup* pNode)
{
    for (const char* pszKey : {KEY_CONFIGURED_CONN, KEY_DISPLAYGRP_CONN})
        if (pNode->_GetAt(pszKey) == nullptr)
            pNode->SetAt(pszKey, new CAppParamGroup());
}

// The adapter with its connection's path naming 200 parameters.
std::string AdapterEdsWithParams()
{
    std::string strParams = "[Params]\n";
    std::string strPath = "20 04 24 01";
    // Each parameter adds a line to [Params] and its name to the connection path, so the one
    // connection names all 200.
    for (int i = 1; i <= kParams; ++i) {
        strParams += " Param" + std::to_string(i) + " = 0,,,0x0000,0xC8,4,\"Value " + std::to_string(i) +
                     "\",\"ms\",\"\",0,1000,10;\n";
        strPath += " Param" + std::to_string(i);
    }
    return DeviceSection(243, 12, 48, "Rack Adapter") + "[Device Classification]\n Class1 = EtherNetIP;\n" +
           strParams + "[Assembly]\n Assem100 = \"In\",,,,,, 32,Param1;\n"
           "[Connection Manager]\n"
           " Connection1 = 0x04010002, 0x44240405, ,4,Assem100, ,4,Assem100, ,, ,, \"Owner\", \"h\", \"" +
           strPath + "\";\n[Modular]\n Width = 1, 0;\n Rack1 = 1, 22, 33, 1, 1, , , , 1, 2, 3;\n";
}

// Runs the device's connection page in a sheet; the action gets it once shown.
void WithPage(CBenchNodes& nodes, CAppParamGroup* pDevice, const std::function<void(CPageConnection&)>& act)
{
    (void)nodes;
    CPageConnection page(pDevice, nullptr);
    CEDSSheet sheet("Device");
    sheet.AddPage(&page);
    // The zero-delay timer runs the action inside DoModal's loop once the sheet is shown; EndSheet
    // then ends that loop.
    QTimer::singleShot(0, [&] {
        act(page);
        sheet.EndSheet(CNextPrevSheet::EN_RESULT_CANCEL);
    });
    sheet.DoModal();
}

// 15 modules with two connections each and the adapter with two: 32 connections.
CAppParamGroup* MakeRack(CBenchNodes& nodes, benchmark::State& state)
{
    EnsureApp();
    nodes.WriteEds(kRackAdapterFile, AdapterEdsWithParams());
    CAppParamGroup* pDevice = nodes.AddNode(nodes.Root(), KEY_ETHERNETIP_EDS, kRackAdapterFile, "Adapter");
    // The adapter's description must load with a result of exactly 1.
    if (pDevice == nullptr || LoadEquipmentEds(pDevice) != 1) {
        state.SkipWithError("the adapter does not load");
        return nullptr;
    }
    AddConnectionGroups(pDevice);
    // Slot labels "00" to "15" from %02d.
    auto* pLabels = pDevice->SetAt(KEY_DISPLAY_SLOT, new CAppParamEnumSingle("Slot"));
    for (DWORD i = 0; i < kSlots; ++i)
        pLabels->AddEntry(i, CheckedFormat("%02d", static_cast<int>(i)));
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    // Modules 1 to 15, each written to its own file, from 0x101 to 0x10F.
    for (DWORD i = 1; i < kSlots; ++i) {
        char szFile[32];
        std::snprintf(szFile, sizeof(szFile), "00F30007%04X0101.eds", static_cast<unsigned>(0x100 + i));
        nodes.WriteEds(szFile, ModuleEds(0x100 + i));
        CAppParamGroup* pModule = AddModuleToChassis("Module", szFile, i, pRack);
        if (pModule == nullptr || !BuildDeviceFromEds(pModule, pDevice, FALSE)) {
            state.SkipWithError("a module does not load");
            return nullptr;
        }
        AddConnectionGroups(pModule);
        // Two connections per module: 15 × 2 = 30.
        for (const char* pszKey : {"Connection1", "Connection2"}) {
            auto* pOffer = dynamic_cast<CUserParamConnection*>(pModule->_GetAt(CString(EDS_CONNECTIONMANAGER) + "\\" +
                                                                               pszKey));
            if (pOffer == nullptr ||
                AddConfiguredConnection(pOffer, pModule, ChildGroup(pModule, KEY_CONFIGURED_CONN), pDevice) == nullptr) {
                state.SkipWithError("a module connection cannot be configured");
                return nullptr;
            }
        }
    }
    // The adapter's own two connections make 32.
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    // pOwner is only checked for presence. The adapter's Connection1 is then configured once more.
    CUserParamConnection* pOwner = pDisplay != nullptr ? FindConfiguredConnection(pDisplay) : nullptr;
    auto* pOffer = dynamic_cast<CUserParamConnection*>(pDevice->_GetAt(CString(EDS_CONNECTIONMANAGER) + "\\Connection1"));
    if (pOwner == nullptr || pOffer == nullptr ||
        AddConfiguredConnection(pOffer, pDevice, ChildGroup(pDevice, KEY_CONFIGURED_CONN), pDevice) == nullptr) {
        state.SkipWithError("the adapter's connections cannot be configured");
        return nullptr;
    }
    return pDevice;
}

void BM_BuildTreeRackOf16With32Connections(benchmark::State& state)
{
    CBenchNodes nodes;
    nodes.Open();
    // A failed build has already skipped the benchmark; Close still runs.
    if (CAppParamGroup* pDevice = MakeRack(nodes, state)) {
        WithPage(nodes, pDevice, [&](CPageConnection& page) {
            for (auto _ : state) {
                // OnSetActive builds the tree. The untimed ClearTree means each iteration builds
                // from empty.
                page.OnSetActive();
                state.PauseTiming();
                page.ClearTree();
                state.ResumeTiming();
            }
            // One more build after the loop, so the item counter reads a built tree.
            page.OnSetActive();
            state.counters["items"] = static_cast<double>(page.GetTree().GetCount());
        });
    }
    nodes.Close();
}
BENCHMARK(BM_BuildTreeRackOf16With32Connections)->Unit(benchmark::kMillisecond);

void BM_FillConfigurationSettingOf200Parameters(benchmark::State& state)
{
    CBenchNodes nodes;
    nodes.Open();
    if (CAppParamGroup* pDevice = MakeRack(nodes, state)) {
        WithPage(nodes, pDevice, [&](CPageConnection& page) {
            CTreeCtrl& tree = page.GetTree();
            HTREEITEM hConfig = nullptr;
            // Looks among the children of the root's first child; if several carry the text, the
            // last one wins.
            for (HTREEITEM h = tree.GetChildItem(tree.GetChildItem(tree.GetRootItem())); h != nullptr;
                 h = tree.GetNextSiblingItem(h))
                if (tree.GetItemText(h) == "Configuration Setting")
                    hConfig = h;
            if (hConfig == nullptr) {
                state.SkipWithError("no Configuration Setting item");
                return;
            }
            // Each iteration selects the item as a user would, which refills the list.
            for (auto _ : state)
                page.SelectByUser(hConfig);
            state.counters["rows"] = static_cast<double>(page.GetList().GetItemCount());
        });
    }
    nodes.Close();
}
BENCHMARK(BM_FillConfigurationSettingOf200Parameters)->Unit(benchmark::kMillisecond);

} // namespace
