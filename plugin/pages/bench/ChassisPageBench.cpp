// The chassis page on a 256-slot chassis with 500 catalogue modules: its
// initialisation (sheet shown, slots and available modules listed), one
// insert, and one module moved a whole lap round the chassis, slot by slot.
#include "DeviceNodesFixture.h"

#include "pages/NextPrevSheet.h"
#include "pages/PageChassis.h"

#include "edscore/UserParamRack.h"

#include "vantor/AppParamAddress.h"

#include "platform/MessageBox.h"

#include <QApplication>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

namespace {

// Slot 0 is where the adapter is allowed; modules may go in slots 1 to 255.
constexpr int kSlots = 256;
constexpr int kModules = 500;
constexpr char kChassisFile[] = "0001001600210101.eds";
constexpr char kAdapterFile[] = "0001000C00300101.eds";

// Creates one QApplication per process on the offscreen platform, unless QT_QPA_PLATFORM is
// already set (overwrite is 0). argc and argv are static because QApplication keeps them for its
// lifetime.
void EnsureApp()
{
    if (QCoreApplication::instance() != nullptr)
        return;
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "chassis_bench";
    static char* argv[] = {name, nullptr};
    // The application is never deleted. Later calls find it through instance() and return at once.
    new QApplication(argc, argv);
}

std::string ModuleFile(int i)
{
    char sz[32];
    // For i = 0 the value is 0x100, giving "000100070100" followed by "0101.eds". Up to i = 499
    // (0x2F3) it stays four hex digits, so every module file name is distinct and the same length.
    std::snprintf(sz, sizeof(sz), "00010007%04X0101.eds", static_cast<unsigned>(0x100 + i));
    return sz;
}

// The device-nodes fixture driven by hand, with the chassis, adapter and modules.
class CBenchChassis : public DeviceNodesTest
{
public:
    // The fixture is driven by hand, not by gtest: Open calls SetUp and Close calls TearDown.
    void TestBody() override {}
    void Open()
    {
        SetUp();
        // The catalogue is created before any entry is added, and cleared again in Close.
        GetLibraryCatalog().Create();
        std::vector<int> legal;
        for (int s = 1; s < kSlots; ++s)
            legal.push_back(s);
        AddEntry(kChassisFile, 0, "Chassis 256", {});
        AddEntry(kAdapterFile, 2, "Adapter", {{kChassisFile, {0}}});
        std::string strChassis = AdapterEds();
        // 10 is the length of "[Modular]\n", so the slot count becomes the first line of that
        // section.
        strChassis.insert(strChassis.find("[Modular]\n") + 10, " DefineSlotsInRack = 256;\n");
        WriteEds(kChassisFile, strChassis);
        WriteEds(kAdapterFile, Renamed("Adapter"));
        // Each module gets a catalogue entry of type 1, legal in slots 1 to 255 of the chassis,
        // and its own description file under its own name.
        for (int i = 0; i < kModules; ++i) {
            const std::string strName = "Module " + std::to_string(i);
            AddEntry(ModuleFile(i).c_str(), 1, strName.c_str(), {{kChassisFile, legal}});
            WriteEds(ModuleFile(i).c_str(), Renamed(strName.c_str()));
        }
        // The adapter device sits under the configuration root with its file name and a four-part
        // IP address.
        m_pDevice = m_pConfigRoot->SetAt("EQUIPMENT_1", new CAppParamGroup("Adapter"));
        m_pDevice->SetKey("EQUIPMENT_1");
        m_pDevice->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue(CString(kAdapterFile));
        auto* pAddress = new CAppParamAddress(KEY_NET_IPADDR);
        pAddress->SetPartNumber(4);
        const BYTE abyAddress[] = {192, 168, 1, 20};
        pAddress->SetData(abyAddress, 4);
        m_pDevice->SetAt(KEY_NET_IPADDR, pAddress);
        // The rack entry is filled from the field list, with null as the second argument.
        auto* pRack = m_pDevice->SetAt(EDS_MODULAR, new CAppParamGroup("Modular"))
                          ->SetAt("RACK33", new CUserParamRack());
        CStringArray fields;
        for (const char* p : {"Rack1", "1", "=", "1", "22", "33", "1", "1", "", "", "", "1"})
            fields.Add(p);
        pRack->ReadEdsFields(fields, nullptr);
        // The chassis group starts with an empty file name.
        m_pRack = m_pDevice->SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup("Rack"));
        m_pRack->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue(CString());
        // Every message box is answered IDOK so no dialog blocks the run. The previous handler is
        // restored in Close.
        m_previousBox = SetMessageBoxHandler([](const CString&, const CString&, UINT) { return IDOK; });
    }
    void Close()
    {
        SetMessageBoxHandler(m_previousBox);
        GetLibraryCatalog().Clear();
        TearDown();
    }

    // The page shown alone in a module sheet; the action runs on it.
    void Run(const std::function<void(CPageChassis&)>& act)
    {
        // The zero-delay timer fires inside DoModal's loop, after the sheet is shown. Page and
        // sheet are locals captured by reference; they are still alive then because DoModal has
        // not returned. EndDialog(2) ends the loop afterwards.
        CPageChassis page(m_pDevice, nullptr);
        CModuleSheet sheet("Adapter");
        sheet.AddPage(&page);
        QTimer::singleShot(0, [&] {
            act(page);
            sheet.CDialog::EndDialog(2);
        });
        sheet.DoModal();
    }

    static void Select(CListCtrl& list, int nRow)
    {
        // All rows lose selection and focus first, so exactly one row is selected afterwards.
        for (int i = 0; i < list.GetItemCount(); ++i)
            list.SetItemState(i, 0, LVIS_SELECTED | LVIS_FOCUSED);
        list.SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }

    CAppParamGroup* m_pDevice = nullptr;
    CAppParamGroup* m_pRack = nullptr;

private:
    // Type 0, the chassis, is the only entry not marked modular. Every entry gets width "1" and
    // connection slot "0".
    static void AddEntry(const char* pszFile, int nType, const char* pszName, std::vector<ST_CATALOG_RACK> racks)
    {
        ST_CATALOG_ENTRY entry;
        entry.strFileName = pszFile;
        entry.strProdName = pszName;
        entry.nEdsType = nType;
        entry.bModular = nType != 0;
        entry.strWidth = "1";
        entry.bHasConnectionSlot = true;
        entry.strConnectionSlot = "0";
        entry.vecRacks = std::move(racks);
        GetLibraryCatalog().AddEntry(entry);
    }
    // Replaces the first occurrence of each of the two strings in the adapter description; both
    // must be present.
    static std::string Renamed(const char* pszName)
    {
        std::string strEds = AdapterEds();
        for (const char* pszOld : {"CAT-48", "Rack Adapter"})
            strEds.replace(strEds.find(pszOld), std::strlen(pszOld), pszName);
        return strEds;
    }
    MessageBoxHandler m_previousBox;
};

void BM_ChassisPageInit256Slots500Modules(benchmark::State& state)
{
    EnsureApp();
    CBenchChassis bench;
    bench.Open();
    int nRows = 0;
    int nAvailable = 0;
    // Each iteration builds a new sheet and page, so the timing covers showing the sheet and the
    // page's whole initialisation.
    for (auto _ : state)
        bench.Run([&](CPageChassis& page) {
            nRows = page.m_lstConfigured.GetItemCount();
            nAvailable = page.m_lstAvailable.GetItemCount();
        });
    // Every slot must be a row, and at least all the modules must be listed as available.
    if (nRows != kSlots || nAvailable < kModules)
        state.SkipWithError(("rows " + std::to_string(nRows) + ", available " + std::to_string(nAvailable)).c_str());
    bench.Close();
}
BENCHMARK(BM_ChassisPageInit256Slots500Modules)->Unit(benchmark::kMillisecond);

// One module inserted at the middle of the chassis (and removed untimed).
void BM_ChassisPageInsertOne(benchmark::State& state)
{
    EnsureApp();
    CBenchChassis bench;
    bench.Open();
    bench.Run([&](CPageChassis& page) {
        // The loop runs inside one shown sheet, so only selection and insertion are timed.
        for (auto _ : state) {
            // Row 250 of the available list, into row 128 of the chassis.
            CBenchChassis::Select(page.m_lstAvailable, kModules / 2);
            CBenchChassis::Select(page.m_lstConfigured, kSlots / 2);
            page.OnInsertModule();
            state.PauseTiming();
            // Column 1 of the target row must now name a module.
            if (page.m_lstConfigured.GetItemText(kSlots / 2, 1).Find("Module") < 0)
                state.SkipWithError("not inserted");
            // Removing it untimed means every iteration inserts into the same empty slot.
            page.OnRemoveModule();
            state.ResumeTiming();
        }
    });
    bench.Close();
}
BENCHMARK(BM_ChassisPageInsertOne)->Unit(benchmark::kMillisecond);

// One module moved up slot by slot a whole lap: from slot 1 it wraps to the
// last slot and comes back to slot 1 (255 legal slots, 255 moves).
void BM_ChassisPageMoveRoundTheChassis(benchmark::State& state)
{
    EnsureApp();
    CBenchChassis bench;
    bench.Open();
    bench.Run([&](CPageChassis& page) {
        // The first available module goes into row 1, i.e. slot 1.
        CBenchChassis::Select(page.m_lstAvailable, 0);
        CBenchChassis::Select(page.m_lstConfigured, 1);
        page.OnInsertModule();
        // Returns the first row whose column 1 names a module, or -1 if none does.
        auto where = [&] {
            for (int r = 0; r < page.m_lstConfigured.GetItemCount(); ++r)
                if (page.m_lstConfigured.GetItemText(r, 1).Find("Module") >= 0)
                    return r;
            return -1;
        };
        int nRow = 1;
        for (auto _ : state) {
            for (int i = 0; i < kSlots - 1; ++i) {
                page.MoveModule(TRUE);
                // The page leaves the old row selected as well; after the wrap that
                // row would come first, so it is cleared as a click on the new row would.
                page.m_lstConfigured.SetItemState(nRow, 0, LVIS_SELECTED | LVIS_FOCUSED);
                // Tracks where the module should be. From 1 it wraps to 255, then counts down:
                // 1→255 is one move, and 254 more bring it back to 1, for 255 in all.
                nRow = nRow == 1 ? kSlots - 1 : nRow - 1;
            }
            state.PauseTiming();
            if (where() != 1 || nRow != 1) {
                state.SkipWithError("the module is not back at slot 1");
                break;
            }
            state.ResumeTiming();
        }
        // Iterations × 255 moves; kIsRate divides by elapsed time, giving moves per second.
        state.counters["moves/s"] =
            benchmark::Counter(static_cast<double>(state.iterations() * (kSlots - 1)), benchmark::Counter::kIsRate);
    });
    bench.Close();
}
BENCHMARK(BM_ChassisPageMoveRoundTheChassis)->Unit(benchmark::kMillisecond);

} // namespace


