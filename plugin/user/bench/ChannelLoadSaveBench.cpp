// A large channel through the load/save rule and the device declarations:
// 128 devices, each with a rack-optimised and a direct connection and a rack
// of an adapter and 8 modules. Times the save, the load of what was saved and
// the declarations the first activation makes.
#include "MasterRuleFixture.h"

#include "edscore/UserParamConnection.h"
#include "user/UserRules.h"

#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "common/PluginInterface.h"

#include "vantor/AppParamAddress.h"
#include "vantor/AppParamEnumSingle.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Each device's chassis holds the adapter in slot 0 and kModules modules in slots 1 to 8.
constexpr UINT kDevices = 128;
constexpr UINT kModules = 8;

// Counts what the rules declare; the program's console does the rest.
class CCountingTags : public CInterfaceTagConsole
{
public:
    void ModuleBegin(TAG_EQUIP_HANDLE, int, int, int, int) override {}
    // Only topics and inserted items are counted. Every name check passes and every insert
    // succeeds, so the rules never stop on the console's answer.
    void AddTopic(const char*, int, const char*, int, int) override { ++m_nTopics; }
    void ModuleEnd() override {}
    int InsertItem(CTagItem*, const char*) override
    {
        ++m_nItems;
        return TAG_INSERT_OK;
    }
    void SetTagNameRoot(const char*, int) override {}
    BOOL SetEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return TRUE; }
    BOOL GetEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return FALSE; }
    void GetDefaultEquipmentName(CString&, int) override {}
    BOOL CheckEquipmentName(TAG_EQUIP_HANDLE, CString&) override { return TRUE; }
    BOOL CheckItemName(CString&) override { return TRUE; }
    WORD GetAppType(int, int, int) override { return 0; }
    BOOL GetTagNameRoot(TAG_EQUIP_HANDLE, const char*, CString&) override { return FALSE; }
    void RemoveAllItems() override {}
    // These are running totals over all rounds; BM_ChannelFirstPublish divides them by the round
    // count.
    long m_nTopics = 0;
    long m_nItems = 0;
};

// Stores one value under pszKey; the type of T picks the SetValue overload.
template <class T>
void Put(CAppParamGroup* pGroup, const char* pszKey, T value)
{
    auto* pParam = new CAppParamValue(pszKey);
    pParam->SetValue(value);
    pGroup->SetAt(pszKey, pParam);
}

// Creates a group named and keyed strKey under pParent and returns it so calls can nest.
CAppParamGroup* Child(CAppParamGroup* pParent, const std::string& strKey)
{
    auto* pGroup = new CAppParamGroup(strKey.c_str());
    pGroup->SetKey(strKey.c_str());
    pParent->SetAt(strKey.c_str(), pGroup);
    return pGroup;
}

// The save test's channel, filled with the devices.
class CBigChannel : public MasterRuleFixture
{
public:
    // An empty body lets the fixture be built directly and driven through Open and Close in place
    // of a test runner.
    void TestBody() override {}
    // Open must come before any Save, Load or Publish and be paired with Close, because it
    // installs process-wide seams and the tag console that Close removes.
    bool Open()
    {
        SetUp();
        // Returns false when the fixture's setup failed, and the callers skip the benchmark.
        if (HasFatalFailure())
            return false;
        RegisterUserRuleClasses();
        SetTagConsoleInterface(&m_tags);
        // The load reads through the window's own resources, which the window owns.
        GetUserConfigLink()->SetResources(new CAppResources());
        AddDevices(GetConfigRoot());
        ST_LINK_SEAMS seams;
        // Gives the rules each chassis's modules from m_racks, adapter first and then slots 1 to
        // 8. A chassis not found there gets an empty list, because operator[] inserts one.
        seams.getModulesBySlot = [this](CAppParamGroup* pChassis, CPtrArray& arr) {
            for (CAppParamGroup* p : m_racks[pChassis])
                arr.Add(p);
        };
        SetLinkSeams(seams);
        ST_USER_RULE_SEAMS rules;
        // Item generation is replaced by a counter, so the publish timing excludes it and reports
        // how often it would run.
        rules.generateItems = [this](CUserParamConnection*, CAppParamGroup*, CAppParamGroup*, CAppParamGroup*,
                                     DWORD&, DWORD&) { ++m_nGenerated; };
        SetUserRuleSeams(rules);
        return true;
    }
    void Close()
    {
        // Undoes Open in the reverse order and turns the rack-optimised topic setting back off
        // before the fixture's TearDown.
        SetUserRuleSeams({});
        SetLinkSeams({});
        SetTagConsoleInterface(nullptr);
        SetRackOptimizedTopic(FALSE);
        TearDown();
    }
    BOOL Save()
    {
        // Saves whatever tree the link holds at that moment and returns the rule's result.
        CUserRuleLoadSave rule;
        rule.SetResources(&m_res);
        rule.SetLink(GetUserConfigLink());
        return rule.Save();
    }
    void Load()
    {
        // Each load starts from a fresh empty root keyed SYS_ROOT with alias ROOT_EIP, so every
        // timed load rebuilds the whole channel rather than adding to the last one.
        auto* pRoot = new CAppParamGroup("Channel");
        pRoot->SetKey("SYS_ROOT");
        pRoot->SetAlias("ROOT_EIP");
        GetUserConfigLink()->SetConfigRoot(pRoot);
        CUserRuleLoadSave rule;
        rule.SetResources(&m_res);
        rule.SetLink(GetUserConfigLink());
        rule.Load();
    }
    // What the first activation declares for every device, in number order.
    void Publish()
    {
        // m_devices keeps the order AddDevices used, DEV1 to DEV128, so devices publish in number
        // order and topics come before rack items for each device.
        for (CAppParamGroup* pDevice : m_devices) {
            CUserRuleInterfaceTagEthernetIP rule;
            rule.SetResources(&m_res);
            rule.SetNode(pDevice);
            rule.PublishTopics();
            rule.PublishRackItems();
        }
    }
    // Counts the regular files under the fixture's folder, including subfolders, as the save's
    // output size.
    size_t FileCount() const
    {
        size_t n = 0;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.Path()))
            n += entry.is_regular_file() ? 1 : 0;
        return n;
    }

    using MasterRuleFixture::m_output;
    // m_tags and m_nGenerated accumulate across rounds and are never reset between them.
    CCountingTags m_tags;
    long m_nGenerated = 0;
    std::vector<CAppParamGroup*> m_devices;

private:
    // Builds 128 devices, keyed DEV1 to DEV128, under pRoot.
    void AddDevices(CAppParamGroup* pRoot)
    {
        for (UINT n = 1; n <= kDevices; ++n) {
            char szKey[16];
            // "DEV128" plus its terminator fits easily in 16 bytes.
            std::snprintf(szKey, sizeof szKey, "DEV%u", n);
            CAppParamGroup* pDevice = Child(pRoot, szKey);
            pDevice->SetAlias("EQUIPMENT_PROFILE_EIP");
            auto* pNumber = new CAppParamNumeric("Number");
            pNumber->SetValue(static_cast<ULONG>(n));
            pDevice->SetAt("KESTRANE NUMBER", pNumber);
            Put(pDevice, "TOPIC NAME", CString("TOPIC"));
            Put(pDevice, "COMMENT", CString(""));
            auto* pAddress = new CAppParamAddress("NET_IPADDR");
            // For numbers up to 128 the third byte is 0 and the fourth is n + 1; device 5 gets
            // 192.168.0.6.
            const BYTE bytes[4] = {192, 168, static_cast<BYTE>(n / 200), static_cast<BYTE>(n % 200 + 1)};
            pAddress->SetPartNumber(4);
            pAddress->SetSeparator(".");
            pAddress->SetData(bytes, 4);
            pDevice->SetAt("NET_IPADDR", pAddress);
            Put(pDevice, "INF_FILE_NAME", CString("adapter.eds"));
            Put(pDevice, "IDENTIFY_MODULE", static_cast<UINT>(0));
            // Slot choices 0 to kModules, nine entries in all.
            auto* pSlots = new CAppParamEnumSingle("Slots");
            for (DWORD dw = 0; dw <= kModules; ++dw)
                pSlots->AddEntry(dw, std::to_string(dw).c_str());
            pDevice->SetAt("DISPLAY_SLOT", pSlots);

            // One connection carries the rack, the other talks to the adapter directly.
            CAppParamGroup* pConnections = Child(pDevice, "DISPLAYGRP_CONN");
            // The rack connection has type 0x40 and zero sizes and asks for items to be generated;
            // the direct connection carries 8 bytes in and 4 out.
            CAppParamGroup* pRack = Child(pConnections, "DISPLAY_CONN1");
            Put(pRack, "CONNTYPE", static_cast<BYTE>(0x40));
            Put(pRack, "GENERATE_ITEM", 1);
            Put(pRack, "GEN_INPUT_SIZE", 0);
            Put(pRack, "GEN_OUTPUT_SIZE", 0);
            CAppParamGroup* pDirect = Child(pConnections, "DISPLAY_CONN2");
            Put(pDirect, "GEN_INPUT_SIZE", 8);
            Put(pDirect, "GEN_OUTPUT_SIZE", 4);

            CAppParamGroup* pChassis = Child(pDevice, "GRP_CHASSISMODULE");
            // The chassis's module list is filled as its groups are made, so it stays in slot
            // order.
            std::vector<CAppParamGroup*>& modules = m_racks[pChassis];
            CAppParamGroup* pAdapter = Child(pChassis, "GRP_MODULE0");
            Put(pAdapter, "INDEX_SLOT", static_cast<UINT>(0));
            Put(pAdapter, "INF_FILE_NAME", CString("adapter.eds"));
            modules.push_back(pAdapter);
            for (UINT nSlot = 1; nSlot <= kModules; ++nSlot) {
                CAppParamGroup* pModule = Child(pChassis, "GRP_MODULE" + std::to_string(nSlot));
                Put(pModule, "INDEX_SLOT", nSlot);
                Put(pModule, "INF_FILE_NAME", CString("module.eds"));
                Put(pModule, "IDENTIFY_MODULE", nSlot);
                CAppParamGroup* pDisplay = Child(Child(pModule, "DISPLAYGRP_CONN"), "DISPLAY_CONN1");
                Put(pDisplay, "CONNTYPE", static_cast<BYTE>(0x3F));
                Put(pDisplay, "KEY_CONN", CString("CONN1"));
                // KEY_CONN's value CONN1 is also the key of the connection object stored under
                // CONFIGURED_CONN.
                Child(pModule, "CONFIGURED_CONN")->SetAt("CONN1", new CUserParamConnection());
                modules.push_back(pModule);
            }
            m_devices.push_back(pDevice);
        }
    }
    // Maps each chassis group to its modules, adapter first, for the getModulesBySlot seam.
    std::map<CAppParamGroup*, std::vector<CAppParamGroup*>> m_racks;
};

// A thrown error ends the benchmark with its text and the channel's last messages.
template <class F>
void Guarded(benchmark::State& state, CBigChannel& channel, F body)
{
    // Only CAppException is caught; any other exception passes through.
    try {
        body();
    } catch (CAppException& e) {
        std::string strText = e.GetMessageA().GetString();
        // The fixture's output lines are added after the message, each after " | ".
        for (const auto& [text, level] : channel.m_output.lines)
            strText += " | " + text;
        state.SkipWithError(strText.c_str());
    }
}

// Each round saves the full 128-device channel built by Open.
void BM_ChannelSave(benchmark::State& state)
{
    CBigChannel channel;
    if (!channel.Open()) {
        state.SkipWithError("cannot make the channel");
        return;
    }
    Guarded(state, channel, [&] {
        BOOL bSaved = TRUE;
        // After a failed save the && skips the rest of the saves, but the loop still runs to the
        // end of its rounds.
        for (auto _ : state)
            bSaved = bSaved && channel.Save();
        if (!bSaved)
            state.SkipWithError("the save failed");
    });
    // The file count and the number of output lines at level 0 are reported beside the timing.
    state.counters["files"] = static_cast<double>(channel.FileCount());
    double dErrors = 0;
    for (const auto& [text, level] : channel.m_output.lines)
        dErrors += level == 0 ? 1 : 0;
    state.counters["errors"] = dErrors;
    channel.Close();
}

// One untimed save writes the files, then every timed round loads them back into a fresh root.
void BM_ChannelLoad(benchmark::State& state)
{
    CBigChannel channel;
    if (!channel.Open()) {
        state.SkipWithError("cannot make the channel");
        return;
    }
    bool bLoaded = false;
    Guarded(state, channel, [&] {
        if (!channel.Save()) {
            state.SkipWithError("the save failed");
            return;
        }
        // bLoaded stays false if the save failed or a load threw, so no device count is reported
        // for a broken run.
        for (auto _ : state)
            channel.Load();
        bLoaded = true;
    });
    if (!bLoaded) {
        channel.Close();
        return;
    }
    // Counts the loaded root's groups whose key starts with "DEV"; a complete load gives 128.
    UINT nDevices = 0;
    POSITION pos = GetConfigRoot()->GetStartPosition();
    while (pos != nullptr) {
        CAppParam* p = GetConfigRoot()->GetNextPtr(pos);
        nDevices += (p != nullptr && p->GetGroup() != nullptr && p->GetGroup()->GetKey().Left(3) == "DEV") ? 1 : 0;
    }
    state.counters["devices"] = nDevices;
    channel.Close();
}

// Each round declares the topics and rack items of all 128 devices.
void BM_ChannelFirstPublish(benchmark::State& state)
{
    CBigChannel channel;
    if (!channel.Open()) {
        state.SkipWithError("cannot make the channel");
        return;
    }
    long nRounds = 0;
    Guarded(state, channel, [&] {
        for (auto _ : state) {
            channel.Publish();
            ++nRounds;
        }
    });
    // Divides the totals by nRounds to give per-round values, with the division truncated; the
    // check avoids dividing by zero when no round ran.
    if (nRounds > 0) {
        state.counters["topics"] = static_cast<double>(channel.m_tags.m_nTopics / nRounds);
        state.counters["items"] = static_cast<double>(channel.m_tags.m_nItems / nRounds);
        state.counters["generated"] = static_cast<double>(channel.m_nGenerated / nRounds);
    }
    channel.Close();
}

} // namespace

// Each benchmark builds and tears down its own channel, so the order of registration does not
// carry state from one to the next.
BENCHMARK(BM_ChannelLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelFirstPublish)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChannelSave)->Unit(benchmark::kMillisecond);
