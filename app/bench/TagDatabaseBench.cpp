// The item database: the unique-name search of one name inserted 2,000 times
// into one device, the item files of 64 devices with 1,000 items each, and the
// two exports of every save for 128 devices and 10,000 items.
#include "TagDatabase.h"
#include "XsyExport.h"

#include "tarvic/TempDir.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

// Gives the database its callbacks: protocol 0, strFolder as the configuration folder, version
// "1.0" with 0, only board 1 present, and one channel per board.
void Links(CTagDatabase& db, const std::string& strFolder)
{
    ST_TAG_DATABASE_LINKS links;
    links.getProtocol = [] { return WORD{0}; };
    links.getConfigFolder = [strFolder] { return CString(strFolder.c_str()); };
    links.getVersion = [](CString& strVersion, DWORD& dwSp) {
        strVersion = "1.0";
        dwSp = 0;
    };
    links.hasBoard = [](int nBoard) { return nBoard == 1 ? TRUE : FALSE; };
    links.getChannelCount = [](int) { return 1; };
    // The item files alone; the exports have their own figures below.
    links.writeExports = [](CTagDatabase&) {};
    db.SetLinks(std::move(links));
}

// strncpy copies at most the buffer size minus one, and the {} initialisation leaves the last byte
// zero, so a long name is cut but still terminated.
CTagItem Item(const char* pszName, DWORD dwOffsetBits)
{
    CTagItem item{};
    std::strncpy(item.m_szName, pszName, sizeof item.m_szName - 1);
    item.m_nTagType = 1;
    item.m_enCategory = 1;
    item.m_dwNbIfArray = 1;
    item.m_dwOffset = dwOffsetBits;
    return item;
}

// Declares nDevices devices with handles 1000 + d and index d, each with one topic "Input" named
// "C1" of nItemBytes * 8 (2,000 gives 16,000).
void Declare(CTagDatabase& db, int nDevices, int nItemBytes)
{
    for (int d = 0; d < nDevices; ++d) {
        db.ModuleBegin(static_cast<TAG_EQUIP_HANDLE>(1000 + d), d, -1, 1, 0);
        db.AddTopic("Input", 0, "C1", nItemBytes * 8, 0);
        db.ModuleEnd();
    }
}

void BM_InsertOneName2000Times(benchmark::State& state)
{
    CTempDir dir;
    // A new database every iteration, so the 2,000 inserts of one name always start from an empty
    // database.
    for (auto _ : state) {
        CTagDatabase db;
        Links(db, dir.File(""));
        Declare(db, 1, 2000);
        db.EnableItems();
        for (int i = 0; i < 2000; ++i) {
            // The same name each time, at offsets 8 apart from 0 to 15,992; every duplicate must
            // still return TAG_INSERT_OK or the run is marked with an error.
            CTagItem item = Item("Speed", static_cast<DWORD>(i) * 8);
            if (db.InsertItem(&item, "C1") != TAG_INSERT_OK) state.SkipWithError("insert refused");
        }
    }
}
BENCHMARK(BM_InsertOneName2000Times)->Unit(benchmark::kMillisecond);

// 64 devices of 1,000 distinct items.
std::unique_ptr<CTagDatabase> BigDatabase(const std::string& strFolder)
{
    auto pDb = std::make_unique<CTagDatabase>();
    Links(*pDb, strFolder);
    Declare(*pDb, 64, 1000);
    pDb->EnableItems();
    for (int d = 0; d < 64; ++d) {
        // Each declared device is reopened, its topic "Input" is added again with 8000, and 1,000
        // items from Item_0 to Item_999 are inserted with a null topic name.
        pDb->ModuleBegin(static_cast<TAG_EQUIP_HANDLE>(1000 + d), d, -1, 1, 0);
        pDb->AddTopic("Input", 0, "C1", 8000, 0);
        for (int i = 0; i < 1000; ++i) {
            CTagItem item = Item(("Item_" + std::to_string(i)).c_str(), static_cast<DWORD>(i) * 8);
            pDb->InsertItem(&item, nullptr);
        }
        pDb->ModuleEnd();
    }
    return pDb;
}

void BM_Save64Devices1000Items(benchmark::State& state)
{
    CTempDir dir;
    // Built once, untimed; only the repeated SaveConfTag calls are measured.
    auto pDb = BigDatabase(dir.File(""));
    for (auto _ : state) {
        if (!pDb->SaveConfTag()) state.SkipWithError("save failed");
    }
}
BENCHMARK(BM_Save64Devices1000Items)->Unit(benchmark::kMillisecond);

void BM_Load64Devices1000Items(benchmark::State& state)
{
    CTempDir dir;
    // The item files are written once, before the loop, into the folder the loaded databases use.
    if (!BigDatabase(dir.File(""))->SaveConfTag()) state.SkipWithError("save failed");
    for (auto _ : state) {
        // Building and declaring each new database is paused, so only LoadConfTag is timed.
        state.PauseTiming();
        CTagDatabase db;
        Links(db, dir.File(""));
        Declare(db, 64, 1000);
        state.ResumeTiming();
        db.LoadConfTag();
        state.PauseTiming();
        // Handle 1063 is the last device (1000 + 63); its first topic must hold all 1,000 items
        // once loading is done.
        if (db.FindEquipment(1063)->m_topics[0]->m_items.size() != 1000) state.SkipWithError("items missing");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Load64Devices1000Items)->Unit(benchmark::kMillisecond);

// 128 devices of 78 or 79 items (10,000 in all): words with a bit in every fourth byte gap.
std::unique_ptr<CTagDatabase> ExportDatabase(const std::string& strFolder)
{
    auto pDb = std::make_unique<CTagDatabase>();
    Links(*pDb, strFolder);
    ST_TAG_DATABASE_LINKS links;
    links.getProtocol = [] { return WORD{0}; };
    links.getConfigFolder = [strFolder] { return CString(strFolder.c_str()); };
    links.getModuleName = [] { return CString("M"); };
    // Reports zero for the three limits and 2 for alignment.
    links.getLimits = [](DWORD& dwOut, DWORD& dwIn, DWORD& dwMax, BYTE& byAlign) {
        dwOut = 0;
        dwIn = 0;
        dwMax = 0;
        byAlign = 2;
    };
    links.hasBoard = [](int) { return FALSE; };
    links.writeExports = [](CTagDatabase&) {};
    pDb->SetLinks(std::move(links));
    pDb->EnableItems();
    // nLeft / (128 - d) spreads 10,000 items: device 0 gets 10000 / 128 = 78, leaving 9,922; later
    // devices get 78 or 79, and the last takes what remains, so the total is exactly 10,000.
    int nLeft = 10000;
    for (int d = 0; d < 128; ++d) {
        const int nItems = nLeft / (128 - d);
        nLeft -= nItems;
        pDb->ModuleBegin(static_cast<TAG_EQUIP_HANDLE>(1000 + d), d, -1, 1, 0);
        // The input topic has nItems * 32 so each item has its own slot 32 apart; the output topic
        // "C2" gets 0 and 64.
        pDb->AddTopic("Input", 0, "C1", nItems * 32, 0);
        pDb->AddTopic("Output", 0, "C2", 0, 64);
        for (int i = 0; i < nItems; ++i) {
            CTagItem item = Item(("Item_" + std::to_string(i)).c_str(), static_cast<DWORD>(i) * 32);
            // Every fourth item (i = 3, 7, 11, ...) becomes tag type 0 at slot start plus 19, so i
            // = 3 gets 96 + 19 = 115; the others are type 2 at the slot start.
            if (i % 4 == 3) {
                item.m_nTagType = 0;
                item.m_dwOffset += 19;
            } else {
                item.m_nTagType = 2;
            }
            pDb->InsertItem(&item, "C1");
        }
        pDb->ModuleEnd();
    }
    // SaveConfTag runs here, untimed, before either export is measured.
    pDb->SaveConfTag();
    return pDb;
}

void BM_XsyExport128Devices10000Items(benchmark::State& state)
{
    CTempDir dir;
    auto pDb = ExportDatabase(dir.File(""));
    for (auto _ : state) {
        // A new exporter every iteration; a failed write marks the run with an error.
        if (!CXsyExport().Write(*pDb)) state.SkipWithError("export failed");
    }
}
BENCHMARK(BM_XsyExport128Devices10000Items)->Unit(benchmark::kMillisecond);

void BM_ItemListing128Devices10000Items(benchmark::State& state)
{
    CTempDir dir;
    auto pDb = ExportDatabase(dir.File(""));
    // Each iteration writes the full item listing; its result is not checked.
    for (auto _ : state) pDb->WriteItemListing();
}
BENCHMARK(BM_ItemListing128Devices10000Items)->Unit(benchmark::kMillisecond);

} // namespace
