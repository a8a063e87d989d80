// One diagnostic tick over a full channel, without the driver's round trips:
// it runs on the user-interface thread every second.
// 128 devices: 96 with 3 connections (12 of them with a 4th), 32 with a rack
// of 4 modules carrying their own connection (every other one a rack-optimised
// member) besides the device's own: 460 connections.
#include "user/DiagStates.h"
#include "user/DiagTick.h"
#include "user/EdsKeys.h"
#include "user/UserParamConnection.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"

#include "platform/Format.h"

#include <benchmark/benchmark.h>

namespace {

// The module info and the image header both report this CRC and version, so the two always agree.
constexpr DWORD kCrc = 0x5EED1234;
constexpr WORD kVersion = 3;

// Answers every diagnostic query from memory with fixed values, so a tick measures only the tree
// walk and the state updates.
class CQuietSeam : public CDiagSeam
{
public:
    ST_DIAG_MODULE_INFO stInfo{};
    CQuietSeam()
    {
        // The version goes in byte 2, and the CRC fills bytes 4 to 7 with the least significant
        // byte first.
        stInfo.abyData[2] = kVersion;
        for (int i = 0; i < 4; ++i)
            stInfo.abyData[4 + i] = static_cast<BYTE>(kCrc >> (8 * i));
        // Every other connection runs.
        for (int i = 0; i < DIAG_BITMAP_SIZE; ++i)
            stInfo.abyData[10 + i] = 0x55;
    }
    BOOL IsExplicitWorkerRunning() override { return FALSE; }
    BOOL GetModuleAddress(DWORD& dwAdrIP) override
    {
        dwAdrIP = 0x0A4D0002;
        return TRUE;
    }
    BOOL GetIdentity(DWORD, ST_DIAG_IDENTITY&) override { return TRUE; }
    BOOL GetModuleInfo(DWORD, ST_DIAG_MODULE_INFO& st) override
    {
        // Every module index gets the same block, so each owner sees the same version, CRC and
        // running bitmap.
        st = stInfo;
        return TRUE;
    }
    BOOL ReadImageHeader(DWORD& dwCrc, WORD& wVersion) override
    {
        dwCrc = kCrc;
        wVersion = kVersion;
        return TRUE;
    }
    DWORD GetNoTestFlag() override { return 0; }
    WORD GetVendorId() override { return 0; }
    WORD GetProductCode() override { return 0; }
    void ShowBox(UINT) override {}
    void WriteNoTest() override {}
    void StopPolling() override {}
    void RedrawTree() override {}
    void OnlineState(int, int, int) override {}
};

// SetAt stores the new numeric, and the pointer it returns is used to set the value.
void SetNumber(CAppParamGroup* pGroup, const char* pszKey, DWORD dwValue)
{
    pGroup->SetAt(pszKey, new CAppParamNumeric(pszKey))->SetValue(dwValue);
}

class CChannel
{
public:
    // Owns the whole tree that the tick walks and that the reset clears.
    CAppParamGroup root;
    int nConnections = 0;

    // Devices 0 to 11 hold 4 connections and devices 12 to 95 hold 3. Devices 96 to 127 hold 1 of
    // their own plus 1 on each of their 4 modules. That gives 48 + 252 + 160 = 460.
    CChannel()
    {
        for (int nDevice = 0; nDevice < 128; ++nDevice) {
            const CString strKey = CheckedFormat("EQUIP_%d", nDevice);
            auto* pDevice = root.SetAt(strKey, new CAppParamGroup(strKey));
            pDevice->SetAlias(ALIAS_EQUIPMENT_PROFILE_EIP);
            SetNumber(pDevice, KEY_EQUIPMENT_STATE, 1);
            SetNumber(pDevice, "STATE_FOR_DIAG", 1);
            // The last 32 devices are the rack devices.
            const bool bRack = nDevice >= 96;
            const int nOwn = bRack ? 1 : (nDevice < 12 ? 4 : 3);
            AddConnections(pDevice, nOwn, false);
            if (!bRack)
                continue;
            auto* pRack = pDevice->SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup("GRP_CHASSISMODULE_1"));
            for (int nSlot = 1; nSlot <= 4; ++nSlot) {
                const CString strModule = CheckedFormat("GRP_MODULE_%d", nSlot);
                auto* pModule = pRack->SetAt(strModule, new CAppParamGroup(strModule));
                pModule->SetAt(KEY_INF_FILE_NAME, new CAppParamValue(KEY_INF_FILE_NAME))->SetValue(CString("m.eds"));
                SetNumber(pModule, KEY_EDS_TYPE, EN_EDS_TYPE_MODULE);
                SetNumber(pModule, "STATE_FOR_DIAG", 0);
                // Only slots 2 and 4 carry rack-optimised connections.
                AddConnections(pModule, 1, nSlot % 2 == 0);
            }
        }
    }

private:
    void AddConnections(CAppParamGroup* pOwner, int nCount, bool bMember)
    {
        auto* pConfigured = pOwner->SetAt(KEY_CONFIGURED_CONN, new CAppParamGroup(KEY_CONFIGURED_CONN));
        for (int i = 0; i < nCount; ++i) {
            const CString strKey = CheckedFormat("CONNECTION_%d", i);
            auto* pConnection = pConfigured->SetAt(strKey, new CUserParamConnection());
            if (bMember)
                pConnection->SetRackOptimizedDefaults(nullptr);
            // IDs cycle from 1 to 128 across the channel, so they repeat: the 129th connection
            // (nConnections 128) gets 128 % 128 + 1 = 1 again.
            pConnection->SetConnectionID(static_cast<DWORD>(nConnections % 128 + 1));
            ++nConnections;
        }
    }
};

void BM_DiagTickFullChannel(benchmark::State& state)
{
    CChannel channel;
    CQuietSeam seam;
    // Diagnostic mode stays on for every tick and is turned off only after the loop.
    g_bDiagMode = TRUE;
    for (auto _ : state) {
        // The first-tick flag is cleared before every tick, so each timed tick starts with it
        // false, whatever the previous tick left.
        g_bDiagFirstTick = FALSE;
        RunDiagTick(seam, &channel.root);
    }
    g_bDiagMode = FALSE;
    state.counters["connections"] = channel.nConnections;
}
BENCHMARK(BM_DiagTickFullChannel)->Unit(benchmark::kMicrosecond);

void BM_DiagResetFullChannel(benchmark::State& state)
{
    CChannel channel;
    // The reset runs without a seam or diagnostic mode and only walks the same 460-connection
    // tree.
    for (auto _ : state)
        ResetDiagStates(&channel.root);
}
BENCHMARK(BM_DiagResetFullChannel)->Unit(benchmark::kMicrosecond);

} // namespace
