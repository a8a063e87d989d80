/*
 * Tests two helpers on parameter trees built in memory. ParseEquipHandle takes a handle from an
 * "hEquip" text read only up to a given length; CollectRackOptimizedModules lists member modules
 * found under a device's chassis group. The helpers below build a device with its first connection
 * under KEY_DISPLAYGRP_CONN and a GRP_CHASSISMODULE_1 group of modules. Each module carries a file
 * name, a slot and its own first connection, and a test may leave out the file name or the slot.
 * Results are compared per entry, along with the collector's BOOL result and the flag it sets.
 */
#include "user/RackOptimizedModules.h"

#include "edscore/EdsKeys.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

void SetText(CAppParamGroup* pGroup, const char* pszKey, const char* pszText)
{
    pGroup->SetAt(pszKey, new CAppParamValue())->SetValue(CString(pszText));
}

void SetNumber(CAppParamGroup* pGroup, const char* pszKey, DWORD dwValue)
{
    pGroup->SetAt(pszKey, new CAppParamNumeric())->SetValue(dwValue);
}

// A first connection of the given type under DISPLAYGRP_CONN.
void AddFirstConnection(CAppParamGroup* pNode, const char* pszKey, DWORD dwType)
{
    auto* pDisplay = pNode->SetAt(KEY_DISPLAYGRP_CONN, new CAppParamGroup());
    auto* pConnection = pDisplay->SetAt(pszKey, new CAppParamGroup());
    SetNumber(pConnection, KEY_CONNTYPE, dwType);
}

// A null file name leaves out KEY_INF_FILE_NAME and a negative slot leaves out KEY_INDEX_SLOT;
// these are the two gaps the tests use to get a module skipped or the list refused.
CAppParamGroup* AddModule(CAppParamGroup* pRack, const char* pszKey, const char* pszFile, int nSlot, DWORD dwType)
{
    auto* pModule = pRack->SetAt(pszKey, new CAppParamGroup());
    if (pszFile != nullptr)
        SetText(pModule, KEY_INF_FILE_NAME, pszFile);
    if (nSlot >= 0)
        SetNumber(pModule, KEY_INDEX_SLOT, static_cast<DWORD>(nSlot));
    AddFirstConnection(pModule, "DISPLAY_CONN1", dwType);
    return pModule;
}

TEST(RackOptimizedModules, HandleTextIsParsedWithinItsLength)
{
    const struct {
        const char* pszText;
        int nLength; // -1: whole text
        BOOL bOk;
        // Failing cases all expect 0 although nHandle starts at 77, so a failed parse also resets
        // the handle; with a length of 8, "hEquip 123" is read as "hEquip 1" and gives 1.
        DWORD_PTR hEquip;
    } kCases[] = {
        {"hEquip 12", -1, TRUE, 12}, {"hEquip 0", -1, FALSE, 0}, {"hEquip ", -1, FALSE, 0},
        {"hEquip x", -1, FALSE, 0},  {"hEquip 123", 8, TRUE, 1}, {"hEquip -4", -1, FALSE, 0},
        {"hequip 3", -1, FALSE, 0},  {"", -1, FALSE, 0},
        // A 64-bit tree item, and one digit more than a handle holds.
        {"hEquip 18446744073709551615", -1, TRUE, 18446744073709551615ull},
        {"hEquip 18446744073709551616", -1, FALSE, 0},
    };
    for (const auto& c : kCases) {
        DWORD_PTR nHandle = 77;
        // A length below zero stands for the whole text, measured with strlen.
        const int nLength = c.nLength < 0 ? static_cast<int>(std::strlen(c.pszText)) : c.nLength;
        EXPECT_EQ(ParseEquipHandle(c.pszText, nLength, nHandle), c.bOk) << c.pszText;
        EXPECT_EQ(nHandle, c.hEquip) << c.pszText;
    }
    DWORD_PTR nHandle = 0;
    // A null text of length zero is refused.
    EXPECT_FALSE(ParseEquipHandle(nullptr, 0, nHandle));
}

TEST(RackOptimizedModules, OneEntryPerMemberModule)
{
    // A device file starting with 0001000C006C gets a member slot size of 8; any other device file
    // gets 16.
    for (const char* pszDeviceFile : {"0001000C006C0101.eds", "other.eds"}) {
        CAppParamGroup device;
        SetText(&device, KEY_INF_FILE_NAME, pszDeviceFile);
        AddFirstConnection(&device, "DISPLAY_CONN1", 0x40);
        auto* pRack = device.SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup());
        // Of the six modules only MOD_1 and MOD_5 are collected: MOD_0 shares the device's file,
        // MOD_2 has no slot, MOD_3 an empty file name and MOD_4 connection type 0x01.
        AddModule(pRack, "MOD_0", pszDeviceFile, 0, 0x3F); // the device's own EDS
        AddModule(pRack, "MOD_1", "in.eds", 1, 0x3F);
        AddModule(pRack, "MOD_2", "noslot.eds", -1, 0x3F);
        AddModule(pRack, "MOD_3", "", 3, 0x3F);             // empty slot
        AddModule(pRack, "MOD_4", "direct.eds", 4, 0x01);   // not a member
        AddModule(pRack, "MOD_5", "out.eds", 5, 0x3F);
        std::vector<ST_RO_MODULE> aModules;
        int nFlag = 0;
        ASSERT_TRUE(CollectRackOptimizedModules(&device, aModules, nFlag));
        EXPECT_EQ(nFlag, 1);
        const int nSize = std::strncmp(pszDeviceFile, "0001000C006C", 12) == 0 ? 8 : 16;
        ASSERT_EQ(aModules.size(), 2u) << pszDeviceFile;
        // An entry's name is the module key followed by the key of the module's first connection.
        EXPECT_EQ(aModules[0].strName, CString("MOD_1DISPLAY_CONN1"));
        EXPECT_EQ(aModules[0].nSlotSize, nSize);
        EXPECT_EQ(aModules[0].nSlot, 1);
        EXPECT_EQ(aModules[1].strName, CString("MOD_5DISPLAY_CONN1"));
        EXPECT_EQ(aModules[1].nSlot, 5);
    }
}

TEST(RackOptimizedModules, RefusalsLeaveTheFlagAsTheyFindIt)
{
    std::vector<ST_RO_MODULE> aModules;
    // The flag starts at 5 to show that refusing a null device sets it to 0.
    int nFlag = 5;
    EXPECT_FALSE(CollectRackOptimizedModules(nullptr, aModules, nFlag));
    EXPECT_EQ(nFlag, 0);
    CAppParamGroup direct;
    AddFirstConnection(&direct, "DISPLAY_CONN1", 0x01);
    EXPECT_FALSE(CollectRackOptimizedModules(&direct, aModules, nFlag));
    EXPECT_EQ(nFlag, 0);
    CAppParamGroup none;
    // A device without any connection group is refused too; the flag is not checked here.
    EXPECT_FALSE(CollectRackOptimizedModules(&none, aModules, nFlag));
    // A module without INF_FILE_NAME ends the list with FALSE.
    CAppParamGroup device;
    SetText(&device, KEY_INF_FILE_NAME, "dev.eds");
    AddFirstConnection(&device, "DISPLAY_CONN1", 0x40);
    auto* pRack = device.SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup());
    AddModule(pRack, "MOD_1", nullptr, 1, 0x3F);
    // The module without a file name makes the whole call fail, yet the flag is already 1 and
    // nothing is collected.
    EXPECT_FALSE(CollectRackOptimizedModules(&device, aModules, nFlag));
    EXPECT_EQ(nFlag, 1);
    EXPECT_TRUE(aModules.empty());
}

} // namespace
