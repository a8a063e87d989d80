/*
 * Drives RunDiagTick against a fake CDiagSeam that records each visible side effect as a text
 * line. Each test checks that log, the global g_bDiagMode, g_bDiagFirstTick and g_bDiagBusy flags,
 * and the device's STATE_FOR_DIAG value. SetUp builds a one-device parameter tree with a
 * configured connection and arms diagnostic mode with the first tick pending. TearDown clears all
 * three flags so no test inherits another's state. A first tick checks identity and image before
 * reading module information; later ticks go straight to the module information.
 */
#include "user/DiagTick.h"

#include "user/EdsKeys.h"
#include "user/UserParamConnection.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The fake reports these same values as both the device's answer and the tool's own identity and
// image, so by default every check matches and a case overrides only the field it tests.
constexpr WORD kVendor = 0x1234;
constexpr WORD kProduct = 0x0042;
constexpr DWORD kCrc = 0xCAFEBABE;
constexpr WORD kVersion = 7;

// The public fields are the knobs. bIdentity and bInfo set what the two driver calls return,
// nDriverCalls counts those calls, and log holds the ordered side effects the tests compare.
class CFakeDiagSeam : public CDiagSeam
{
public:
    BOOL bWorker = FALSE;
    BOOL bIdentity = TRUE;
    BOOL bInfo = TRUE;
    WORD wVendor = kVendor;
    WORD wProduct = kProduct;
    DWORD dwNoTest = 0;
    ST_DIAG_MODULE_INFO stInfo{};
    DWORD dwImageCrc = kCrc;
    WORD wImageVersion = kVersion;
    int nDriverCalls = 0;
    std::vector<std::string> log;

    // Default module information: state word 0x0105, version and CRC equal to the image's, and
    // first bitmap byte 0x01.
    CFakeDiagSeam() { SetInfo(0x0105, kVersion, kCrc, 0x01); }

    // Packs little-endian fields into abyData: bytes 0–1 state word, 2–3 version, 4–7 CRC, byte 10
    // first bitmap byte, and every other byte zero. For example, state 0x0105 gives abyData[0] =
    // 0x05 and abyData[1] = 0x01.
    void SetInfo(WORD wState, WORD wVersion, DWORD dwCrc, BYTE byBitmap0)
    {
        stInfo = {};
        stInfo.abyData[0] = static_cast<BYTE>(wState);
        stInfo.abyData[1] = static_cast<BYTE>(wState >> 8);
        stInfo.abyData[2] = static_cast<BYTE>(wVersion);
        stInfo.abyData[3] = static_cast<BYTE>(wVersion >> 8);
        // Byte i holds bits 8*i upward, so 0xCAFEBABE lands as BE, BA, FE, CA in bytes 4 to 7.
        for (int i = 0; i < 4; ++i)
            stInfo.abyData[4 + i] = static_cast<BYTE>(dwCrc >> (8 * i));
        stInfo.abyData[10] = byBitmap0;
    }

    BOOL IsExplicitWorkerRunning() override { return bWorker; }
    BOOL GetModuleAddress(DWORD& dwAdrIP) override
    {
        dwAdrIP = 0x0A000002;
        return TRUE;
    }
    BOOL GetIdentity(DWORD, ST_DIAG_IDENTITY& st) override
    {
        // Counted so the busy and worker test can show that no driver function was reached.
        ++nDriverCalls;
        // Logged even on success; FirstTickOutcomes drops this entry unless the identity read
        // fails.
        log.push_back("identity");
        st.wVendorID = wVendor;
        st.wProductCode = wProduct;
        return bIdentity;
    }
    BOOL GetModuleInfo(DWORD, ST_DIAG_MODULE_INFO& st) override
    {
        ++nDriverCalls;
        st = stInfo;
        return bInfo;
    }
    BOOL ReadImageHeader(DWORD& dwCrc, WORD& wVersion) override
    {
        dwCrc = dwImageCrc;
        wVersion = wImageVersion;
        return dwImageCrc != 0xFFFFFFFF; // all ones: the image could not be read
    }
    DWORD GetNoTestFlag() override { return dwNoTest; }
    WORD GetVendorId() override { return kVendor; }
    WORD GetProductCode() override { return kProduct; }
    void ShowBox(UINT nId) override { log.push_back("box " + std::to_string(nId)); }
    void WriteNoTest() override { log.push_back("notest"); }
    void StopPolling() override
    {
        log.push_back("stop");
        // Clearing the global here lets the tests see a stopped tick through g_bDiagMode.
        g_bDiagMode = FALSE;
    }
    void RedrawTree() override { log.push_back("redraw"); }
    void OnlineState(int a, int b, int c) override
    {
        log.push_back("state " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
};

class DiagTickTest : public ::testing::Test
{
protected:
    CAppParamGroup m_root;
    CAppParamGroup* m_pDevice = nullptr;
    CFakeDiagSeam m_seam;

    void SetUp() override
    {
        g_bDiagMode = TRUE;
        g_bDiagFirstTick = TRUE;
        g_bDiagBusy = FALSE;
        m_pDevice = m_root.SetAt("EQUIP_1", new CAppParamGroup());
        m_pDevice->SetAlias(ALIAS_EQUIPMENT_PROFILE_EIP);
        m_pDevice->SetAt(KEY_EQUIPMENT_STATE, new CAppParamNumeric())->SetValue(DWORD{1});
        // 0xEE marks "never written": finding it unchanged shows the tick wrote no device state.
        m_pDevice->SetAt("STATE_FOR_DIAG", new CAppParamNumeric())->SetValue(DWORD{0xEE});
        auto* pConfigured = m_pDevice->SetAt(KEY_CONFIGURED_CONN, new CAppParamGroup());
        pConfigured->SetAt("Connection1", new CUserParamConnection())->SetConnectionID(1);
    }
    void TearDown() override
    {
        g_bDiagMode = FALSE;
        g_bDiagFirstTick = FALSE;
        g_bDiagBusy = FALSE;
    }

    // Returns 0 if the key cannot be read, because dw starts at 0.
    DWORD DeviceState()
    {
        DWORD dw = 0;
        m_pDevice->GetValue("STATE_FOR_DIAG", dw);
        return dw;
    }
};

TEST_F(DiagTickTest, FirstTickOutcomes)
{
    // Each case breaks one check. The "state 4 261 1" lines carry 261, the default state word
    // 0x0105. With dwNoTest set, the mismatches come out as "notest" lines instead of a box and a
    // stop, and the tick goes on to redraw and report state.
    const struct {
        const char* pszName;
        BOOL bIdentity;
        WORD wVendor, wProduct;
        DWORD dwImageCrc;
        DWORD dwNoTest;
        std::vector<std::string> expected;
    } kCases[] = {
        {"all match", TRUE, kVendor, kProduct, kCrc, 0, {"redraw", "state 4 261 1"}},
        {"no identity", FALSE, kVendor, kProduct, kCrc, 0, {"identity", "box 11420", "stop"}},
        {"other vendor", TRUE, 1, kProduct, kCrc, 0, {"box 11464", "stop"}},
        {"other product", TRUE, kVendor, 1, kCrc, 0, {"box 11464", "stop"}},
        {"other CRC", TRUE, kVendor, kProduct, 1, 0, {"box 11465", "stop"}},
        {"no image", TRUE, kVendor, kProduct, 0xFFFFFFFF, 0, {"box 11547", "stop"}},
        {"no test", TRUE, 1, 1, 1, 1, {"notest", "notest", "redraw", "state 4 261 1"}},
    };
    for (const auto& c : kCases) {
        // Re-armed for every case: a tick clears g_bDiagFirstTick, and a stopping case also clears
        // g_bDiagMode through StopPolling.
        g_bDiagMode = TRUE;
        g_bDiagFirstTick = TRUE;
        // A fresh seam per case keeps logs and settings from carrying over; m_root is shared
        // across the cases.
        CFakeDiagSeam seam;
        seam.bIdentity = c.bIdentity;
        seam.wVendor = c.wVendor;
        seam.wProduct = c.wProduct;
        seam.dwImageCrc = c.dwImageCrc;
        seam.dwNoTest = c.dwNoTest;
        RunDiagTick(seam, &m_root);
        // Keeps the expected lists to outcomes only. "identity" stays in the log only when the
        // identity read was made to fail, as in "no identity".
        std::vector<std::string> log;
        for (const std::string& s : seam.log)
            if (s != "identity" || !c.bIdentity)
                log.push_back(s);
        EXPECT_EQ(log, c.expected) << c.pszName;
        EXPECT_FALSE(g_bDiagBusy) << c.pszName;
        EXPECT_FALSE(g_bDiagFirstTick) << c.pszName;
    }
}

TEST_F(DiagTickTest, LaterTicksSkipTheIdentityAndKeepPolling)
{
    // The first tick, with bitmap byte 0x01, leaves STATE_FOR_DIAG at 2. Cleared bitmap bytes on
    // the next tick give 3.
    RunDiagTick(m_seam, &m_root);
    EXPECT_EQ(DeviceState(), 2u);
    m_seam.log.clear();
    m_seam.SetInfo(0x0105, kVersion, kCrc, 0x00);
    RunDiagTick(m_seam, &m_root);
    EXPECT_EQ(DeviceState(), 3u);
    // This log is not filtered, so the absence of "identity" shows that later ticks skip the
    // identity read.
    EXPECT_EQ(m_seam.log, (std::vector<std::string>{"redraw", "state 4 261 1"}));
    // Unreadable (or short) module information: nothing evaluated, state word 4.
    m_seam.log.clear();
    m_seam.bInfo = FALSE;
    RunDiagTick(m_seam, &m_root);
    // Unreadable module information sets the device state to 1 and reports the state word as 4.
    EXPECT_EQ(DeviceState(), 1u);
    EXPECT_EQ(m_seam.log, (std::vector<std::string>{"redraw", "state 4 4 1"}));
    // With NoTest a changed configuration writes the line on each tick.
    m_seam.bInfo = TRUE;
    m_seam.dwNoTest = 1;
    m_seam.dwImageCrc = 5;
    // The image CRC 5 no longer matches, and with NoTest set each of two ticks writes one "notest"
    // line before the usual redraw and state.
    for (int i = 0; i < 2; ++i) {
        m_seam.log.clear();
        RunDiagTick(m_seam, &m_root);
        EXPECT_EQ(m_seam.log, (std::vector<std::string>{"notest", "redraw", "state 4 261 1"}));
    }
}

TEST_F(DiagTickTest, BusyOrExplicitWorkerCallsNoDriverFunction)
{
    // While a tick is marked busy, RunDiagTick reaches no driver function and leaves the busy flag
    // as it was.
    g_bDiagBusy = TRUE;
    RunDiagTick(m_seam, &m_root);
    EXPECT_EQ(m_seam.nDriverCalls, 0);
    EXPECT_TRUE(g_bDiagBusy);
    g_bDiagBusy = FALSE;
    // A running explicit worker also suppresses the tick entirely: no driver calls, no log lines,
    // and the 0xEE marker untouched.
    m_seam.bWorker = TRUE;
    RunDiagTick(m_seam, &m_root);
    EXPECT_EQ(m_seam.nDriverCalls, 0);
    EXPECT_TRUE(m_seam.log.empty());
    EXPECT_EQ(DeviceState(), 0xEEu);
}

} // namespace
