/*
 * Checks how diagnostic states are set from a bitmap of running connections.
 * GetConnectionsDiagState turns one group's configured connections into a state, and
 * GetLocalSlaveDiagState does the same from a local slave's GEN_CONN_ID. EvaluateDiagStates writes
 * STATE_FOR_DIAG on the devices, modules and local slaves under a root, and ResetDiagStates puts
 * them back. The fixture builds these trees by hand and seeds each state with 0xEE, so a node that
 * still holds 0xEE was never written. A connection id n reads bit n - 1 (id 1 is byte 0 mask 0x01,
 * id 128 is byte 15 mask 0x80), while a local slave's id n reads bit n.
 */
#include "user/DiagStates.h"

#include "edscore/EdsKeys.h"
#include "edscore/UserParamConnection.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

using Bitmap = std::array<BYTE, DIAG_BITMAP_SIZE>;

constexpr DWORD kRack = 0x3F; // rack-optimised member connection

class DiagStatesTest : public ::testing::Test
{
protected:
    // The tree that AddNode fills and that EvaluateDiagStates and ResetDiagStates walk.
    CAppParamGroup m_root;

    static void SetNumber(CAppParamGroup* pGroup, const char* pszKey, DWORD dwValue)
    {
        auto* p = pGroup->SetAt(pszKey, new CAppParamNumeric());
        p->SetValue(dwValue);
    }

    static DWORD State(CAppParamGroup* pGroup)
    {
        // Also gives 0xEE when the group has no STATE_FOR_DIAG, so a missing value reads the same
        // as an untouched seed.
        DWORD dw = 0xEE;
        pGroup->GetValue("STATE_FOR_DIAG", dw);
        return dw;
    }

    // Each node gets KEY_EQUIPMENT_STATE, which is 1 unless given, plus a 0xEE state. The alias
    // decides how the evaluators treat the node, as the table test shows with its device,
    // SLAVE_EIP and NETEQUIP nodes.
    CAppParamGroup* AddNode(const char* pszKey, const char* pszAlias, DWORD dwEquipmentState = 1)
    {
        auto* pNode = m_root.SetAt(pszKey, new CAppParamGroup());
        pNode->SetAlias(pszAlias);
        SetNumber(pNode, KEY_EQUIPMENT_STATE, dwEquipmentState);
        SetNumber(pNode, "STATE_FOR_DIAG", 0xEE);
        return pNode;
    }

    // Connections by id; kRack in the list adds a rack-optimised member connection.
    static void AddConnections(CAppParamGroup* pOwner, const std::vector<DWORD>& adwIds)
    {
        auto* pConfigured = pOwner->SetAt(KEY_CONFIGURED_CONN, new CAppParamGroup());
        int n = 0;
        for (DWORD dwId : adwIds) {
            CString strKey;
            // Keys run Connection1, Connection2 and so on in list order, which is the order the
            // shown-connection test expects the connections to be reported in.
            strKey.Format("Connection%d", ++n);
            auto* pConnection = pConfigured->SetAt(strKey, new CUserParamConnection());
            // The marker kRack takes the rack-optimised defaults instead of an id, so 0x3F itself
            // is never set as a plain id.
            if (dwId == kRack)
                pConnection->SetRackOptimizedDefaults(nullptr);
            else
                pConnection->SetConnectionID(dwId);
        }
    }

    static CAppParamGroup* AddModule(CAppParamGroup* pDevice, const char* pszFile, DWORD dwEdsType)
    {
        CAppParamGroup* pRack = nullptr;
        // The first module creates GRP_CHASSISMODULE_1 and later ones reuse it, so every module of
        // a device sits in the same rack.
        if (!pDevice->GetAt("GRP_CHASSISMODULE_1", pRack) || pRack == nullptr)
            pRack = pDevice->SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup());
        // EN_ADD_AUTO_INDEX lets several modules share the key MODULE in one rack.
        auto* pModule = pRack->SetAt("MODULE", new CAppParamGroup(), CAppParamGroup::EN_ADD_AUTO_INDEX);
        auto* pFile = pModule->SetAt(KEY_INF_FILE_NAME, new CAppParamValue());
        pFile->SetValue(CString(pszFile));
        // In the table, EDS_TYPE 1 takes its state from the module's own connections, 2 gives 1
        // without reading them, and 0 leaves the module at 0.
        SetNumber(pModule, KEY_EDS_TYPE, dwEdsType);
        SetNumber(pModule, "STATE_FOR_DIAG", 0xEE);
        return pModule;
    }
};

TEST_F(DiagStatesTest, DeviceStatesFollowTheBitmap)
{
    const struct {
        std::vector<DWORD> adwIds;
        BYTE byBitmap0;
        DWORD dwExpected;
    } kCases[] = {
        {{1, 2}, 0x01, 3},  // connection 2 stopped
        {{1, 2}, 0x03, 2},  // both run
        {{}, 0xFF, 0},      // no connections, no chassis
        {{2, 1}, 0x01, 3},  // a failure stands though the last one runs
        {{0xFFFF, 1}, 0x01, 2}, // never saved: skipped
        {{129, 1}, 0x01, 2},    // beyond the bitmap: skipped
        {{0, 0xFFFF}, 0xFF, 0}, // only ids without a bit
    };
    for (const auto& c : kCases) {
        CAppParamGroup device;
        if (!c.adwIds.empty())
            AddConnections(&device, c.adwIds);
        Bitmap bitmap{};
        bitmap[0] = c.byBitmap0;
        DWORD dwState = 0xEE;
        GetConnectionsDiagState(&device, dwState, bitmap.data(), FALSE);
        EXPECT_EQ(dwState, c.dwExpected) << c.adwIds.size() << " " << int{c.byBitmap0};
    }
    // The highest id reads the last bit of the bitmap.
    CAppParamGroup device;
    AddConnections(&device, {128});
    Bitmap bitmap{};
    DWORD dwState = 0;
    GetConnectionsDiagState(&device, dwState, bitmap.data(), FALSE);
    EXPECT_EQ(dwState, 3u);
    bitmap[15] = 0x80;
    // This call starts from state 3 and returns 2, so the function replaces whatever state it is
    // given.
    GetConnectionsDiagState(&device, dwState, bitmap.data(), FALSE);
    EXPECT_EQ(dwState, 2u);
}

TEST_F(DiagStatesTest, ChannelStatesTable)
{
    CAppParamGroup* pPlain = AddNode("EQUIP_1", ALIAS_EQUIPMENT_PROFILE_EIP);
    AddConnections(pPlain, {1, 2});
    CAppParamGroup* pNoConn = AddNode("EQUIP_2", ALIAS_EQUIPMENT_PROFILE_EIP);
    CAppParamGroup* pOff = AddNode("EQUIP_3", ALIAS_EQUIPMENT_PROFILE_EIP, 0);
    AddConnections(pOff, {1});
    CAppParamGroup* pOffModule = AddModule(pOff, "A.eds", 1);
    AddConnections(pOffModule, {1});
    // Modules with only rack-optimised member connections.
    CAppParamGroup* pRackDevice = AddNode("EQUIP_4", ALIAS_EQUIPMENT_PROFILE_EIP);
    CAppParamGroup* pRackModule1 = AddModule(pRackDevice, "B.eds", 1);
    AddConnections(pRackModule1, {kRack});
    CAppParamGroup* pRackModule2 = AddModule(pRackDevice, "C.eds", 1);
    AddConnections(pRackModule2, {kRack});
    CAppParamGroup* pEmptySlot = AddModule(pRackDevice, "", 1);
    AddConnections(pEmptySlot, {3});
    // One module with a stopped connection; one that uses its device's connections.
    CAppParamGroup* pMixed = AddNode("EQUIP_5", ALIAS_EQUIPMENT_PROFILE_EIP);
    AddConnections(pMixed, {1});
    CAppParamGroup* pStopped = AddModule(pMixed, "D.eds", 1);
    AddConnections(pStopped, {3});
    CAppParamGroup* pDeviceOwned = AddModule(pMixed, "E.eds", 2);
    AddConnections(pDeviceOwned, {3}); // not read: EDS_TYPE 2 takes the device's
    CAppParamGroup* pOtherType = AddModule(pMixed, "F.eds", 0);
    AddConnections(pOtherType, {1});
    CAppParamGroup* pSlave4 = AddNode("SLAVE_1", "SLAVE_EIP");
    SetNumber(pSlave4, KEY_GEN_CONN_ID, 4);
    CAppParamGroup* pSlave5 = AddNode("SLAVE_2", "SLAVE_EIP");
    SetNumber(pSlave5, KEY_GEN_CONN_ID, 5);
    CAppParamGroup* pSlaveUnsaved = AddNode("SLAVE_3", "SLAVE_EIP");
    SetNumber(pSlaveUnsaved, KEY_GEN_CONN_ID, 0xFFFF);
    CAppParamGroup* pSlaveNoId = AddNode("SLAVE_4", "SLAVE_EIP");
    CAppParamGroup* pOther = AddNode("NET_1", "NETEQUIP");

    Bitmap bitmap{};
    bitmap[0] = 0x01 | 0x10; // connections 1 and 5 run; GEN_CONN_ID 4 is bit 4
    EvaluateDiagStates(&m_root, bitmap.data());

    // Connection 2 of pPlain is stopped, so it reads 3. pOff has KEY_EQUIPMENT_STATE 0, so it and
    // its module read 0 whatever their connections.
    EXPECT_EQ(State(pPlain), 3u);
    EXPECT_EQ(State(pNoConn), 0u);
    EXPECT_EQ(State(pOff), 0u);
    EXPECT_EQ(State(pOffModule), 0u);
    EXPECT_EQ(State(pRackModule1), 3u);
    EXPECT_EQ(State(pRackModule2), 3u);
    // The module with an empty file name reads 0 even though it has a connection.
    EXPECT_EQ(State(pEmptySlot), 0u);
    EXPECT_EQ(State(pRackDevice), 2u);
    // The module whose connection 3 has no running bit reads 2. Its device reads 3 although the
    // device's own connection 1 runs, so a stopped module decides the device, and modules and
    // devices use different numbers for a stopped connection.
    EXPECT_EQ(State(pStopped), 2u);
    EXPECT_EQ(State(pDeviceOwned), 1u);
    EXPECT_EQ(State(pOtherType), 0u);
    EXPECT_EQ(State(pMixed), 3u);
    // Slave id 4 reads bit 4, which is set; id 5 reads bit 5, which is clear. A slave with id
    // 0xFFFF or no id at all reads 1.
    EXPECT_EQ(State(pSlave4), 2u);
    EXPECT_EQ(State(pSlave5), 3u);
    EXPECT_EQ(State(pSlaveUnsaved), 1u);
    EXPECT_EQ(State(pSlaveNoId), 1u);
    // The NETEQUIP node is neither a device nor a local slave, so its seed stays.
    EXPECT_EQ(State(pOther), 0xEEu);

    // Module information unreadable: devices 1, modules 0, switched-off devices 0.
    EvaluateDiagStates(&m_root, nullptr);
    for (CAppParamGroup* p : {pPlain, pNoConn, pRackDevice, pMixed, pSlave4, pSlave5})
        EXPECT_EQ(State(p), 1u);
    for (CAppParamGroup* p : {pRackModule1, pStopped, pDeviceOwned, pOffModule})
        EXPECT_EQ(State(p), 0u);
    EXPECT_EQ(State(pOff), 0u);

    // The reset: devices and local slaves 1, modules 0, whatever they held.
    EvaluateDiagStates(&m_root, bitmap.data());
    ResetDiagStates(&m_root);
    for (CAppParamGroup* p : {pPlain, pNoConn, pOff, pRackDevice, pMixed, pSlave4, pSlaveNoId})
        EXPECT_EQ(State(p), 1u);
    for (CAppParamGroup* p : {pRackModule1, pRackModule2, pEmptySlot, pStopped, pDeviceOwned, pOffModule})
        EXPECT_EQ(State(p), 0u);
    EXPECT_EQ(State(pOther), 0xEEu);
}

TEST_F(DiagStatesTest, LocalSlaveIdsOutsideTheBitmapKeepTheState)
{
    Bitmap bitmap;
    // With every bit set, any id that had a bit would read 2; ids from 128 up leave the given 1 in
    // place.
    bitmap.fill(0xFF);
    for (DWORD dwId : {128u, 0xFFFFu, 0xFFFFFFFFu}) {
        CAppParamGroup slave;
        SetNumber(&slave, KEY_GEN_CONN_ID, dwId);
        DWORD dwState = 1;
        GetLocalSlaveDiagState(&slave, dwState, bitmap.data());
        EXPECT_EQ(dwState, 1u) << dwId;
    }
    CAppParamGroup slave;
    SetNumber(&slave, KEY_GEN_CONN_ID, 127);
    DWORD dwState = 1;
    GetLocalSlaveDiagState(&slave, dwState, bitmap.data());
    EXPECT_EQ(dwState, 2u);
    // 0x7F clears the top bit of byte 15, which is the bit of id 127, so the state turns to 3.
    bitmap[15] = 0x7F;
    GetLocalSlaveDiagState(&slave, dwState, bitmap.data());
    EXPECT_EQ(dwState, 3u);
}

TEST_F(DiagStatesTest, EachEvaluatedConnectionIsShown)
{
    // A lambda without captures can be stored in the function pointer and still reach a static
    // local, which is why the record is static.
    static std::vector<std::pair<DWORD, BOOL>> s_shown;
    s_shown.clear();
    g_pfnShowConnectionDiagImage = [](CUserParamConnection*, DWORD dwState, BOOL bModule) {
        s_shown.emplace_back(dwState, bModule);
    };
    CAppParamGroup device;
    AddConnections(&device, {1, 0xFFFF, 2});
    Bitmap bitmap{};
    bitmap[0] = 0x02;
    DWORD dwState = 0;
    GetConnectionsDiagState(&device, dwState, bitmap.data(), FALSE);
    // Cleared right after the call so that no other test reports into this lambda.
    g_pfnShowConnectionDiagImage = nullptr;
    EXPECT_EQ(dwState, 3u);
    // Only ids 1 and 2 are shown, in list order and with the FALSE that was passed; 0xFFFF is
    // skipped here just as it is for the state.
    const std::vector<std::pair<DWORD, BOOL>> expected = {{3, FALSE}, {2, FALSE}};
    EXPECT_EQ(s_shown, expected);
}

} // namespace
