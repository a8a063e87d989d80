// A modular device's rack: the slot list from its EDS or the network, module
// groups, modules by slot and the labels of slots and modules.
#include "DeviceNodesFixture.h"

#include "vantor/AppParamEnumSingle.h"
#include "tarvic/StringArray.h"

namespace {

// Returns the texts of the slot list in order, or an empty vector when the key is missing or holds
// another kind of parameter. It also checks that each entry's value equals its position.
std::vector<std::string> SlotEntries(CAppParamGroup* pDevice)
{
    std::vector<std::string> texts;
    CAppParam* p = pDevice->_GetAt(KEY_DISPLAY_SLOT);
    auto* pSlots = dynamic_cast<CAppParamEnumSingle*>(p);
    for (UINT i = 0; pSlots != nullptr && i < pSlots->GetCount(); ++i) {
        DWORD dw = 0;
        CString str;
        pSlots->GetEntry(i, dw, str);
        EXPECT_EQ(dw, i);
        texts.emplace_back(str.GetString());
    }
    return texts;
}

// Replaces the slot list with the given labels, numbered from 0 in the order given.
void SetSlots(CAppParamGroup* pDevice, std::initializer_list<const char*> labels)
{
    auto* pSlots = new CAppParamEnumSingle();
    DWORD dw = 0;
    for (const char* psz : labels)
        pSlots->AddEntry(dw++, psz);
    pDevice->SetAt(KEY_DISPLAY_SLOT, pSlots);
}

// Adds a named module group to the rack with its slot index set.
CAppParamGroup* AddSlotModule(CAppParamGroup* pRack, const char* pszKey, DWORD dwSlot, const char* pszName = "M")
{
    auto* pModule = pRack->SetAt(pszKey, new CAppParamGroup(pszName));
    pModule->SetAt(KEY_INDEX_SLOT, new CAppParamNumeric())->SetValue(dwSlot);
    return pModule;
}

} // namespace

TEST_F(DeviceNodesTest, ANumericSlotRuleGivesItsRangeAsLabels)
{
    // The rule is read from the file alone: the device needs no EDS data.
    std::string strEds = AdapterEds();
    // The insert position is just past the 10 characters of "[Modular]\n", at the start of the
    // section body.
    strEds.insert(strEds.find("[Modular]\n") + 10, " SlotDisplayRule = Param1;\n");
    // This changes Param1's range to 1 to 8 with a default of 1.
    strEds.replace(strEds.find("0,100,10"), 8, "1,8,1");
    WriteEds(kRackAdapterFile, strEds);
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    CStringArray astrLabels;
    DWORD dwCount = 0;
    BuildChassisFromEds(kRackAdapterFile, pDevice, astrLabels, dwCount);
    // The count follows the maximum, 8, while the labels run from the minimum, 1, up to 7, which
    // makes seven entries.
    EXPECT_EQ(dwCount, 8u);
    EXPECT_EQ(Texts(astrLabels), (std::vector<std::string>{"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_EQ(SlotEntries(pDevice).size(), 7u);
    EXPECT_EQ(SlotEntries(pDevice).front(), "1");
}

TEST_F(DeviceNodesTest, WithoutARuleTheNetworksSizeWinsOverTheEds)
{
    std::string strEds = AdapterEds();
    // This is a slot count written in the EDS and used when no rule is given.
    strEds.insert(strEds.find("[Modular]\n") + 10, " DefineSlotsInRack = 12;\n");
    WriteEds(kRackAdapterFile, strEds);
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    CStringArray astrLabels;
    DWORD dwCount = 0;
    // No rack yet: the EDS's count.
    BuildChassisFromEds(kRackAdapterFile, pDevice, astrLabels, dwCount);
    EXPECT_EQ(dwCount, 12u);
    EXPECT_EQ(SlotEntries(pDevice).size(), 12u);
    // The labels have two digits and start at "00", so twelve slots end at "11".
    EXPECT_EQ(SlotEntries(pDevice).back(), "11");

    auto* pRack = pDevice->SetAt("GRP_CHASSISMODULE_9", new CAppParamGroup("Rack"));
    auto* pSize = pRack->SetAt(KEY_ONLINE_CHASSIS_SIZE, new CAppParamNumeric());
    // A chassis size reported by the network replaces the EDS's 12.
    pSize->SetValue(static_cast<DWORD>(5));
    BuildChassisFromEds(kRackAdapterFile, pDevice, astrLabels, dwCount);
    EXPECT_EQ(dwCount, 5u);
    EXPECT_EQ(SlotEntries(pDevice), (std::vector<std::string>{"00", "01", "02", "03", "04"}));

    // A size over 256, from the network or a file, is reported and changes nothing.
    for (DWORD dwHuge : {257u, 4000000000u}) {
        m_output.m_messages.clear();
        pSize->SetValue(dwHuge);
        BuildChassisFromEds(kRackAdapterFile, pDevice, astrLabels, dwCount);
        EXPECT_EQ(astrLabels.GetSize(), 0);
        EXPECT_EQ(SlotEntries(pDevice).size(), 5u);
        // Each refused size produces exactly one message.
        ASSERT_EQ(m_output.m_messages.size(), 1u);
        EXPECT_EQ(m_output.m_messages[0].second, 0);
    }
    // Without any count, or without a readable file, the list stays.
    pRack->RemoveParam(KEY_ONLINE_CHASSIS_SIZE);
    WriteEds(kRackAdapterFile, AdapterEds());
    BuildChassisFromEds(kRackAdapterFile, pDevice, astrLabels, dwCount);
    // With neither a rule nor a count, the count comes back as all ones.
    EXPECT_EQ(dwCount, 0xFFFFFFFFu);
    BuildChassisFromEds("missing.eds", pDevice, astrLabels, dwCount);
    BuildChassisFromEds("../x.eds", pDevice, astrLabels, dwCount);
    EXPECT_EQ(SlotEntries(pDevice).size(), 5u);
}

TEST_F(DeviceNodesTest, AHugeSlotRuleIsRefused)
{
    std::string strEds = AdapterEds();
    strEds.insert(strEds.find("[Modular]\n") + 10, " SlotDisplayRule = Param1;\n");
    strEds.replace(strEds.find("0,100,10"), 8, "0,100000,1");
    WriteEds(kRackAdapterFile, strEds);
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    SetSlots(pDevice, {"00"});
    CStringArray astrLabels;
    DWORD dwCount = 0;
    BuildChassisFromEds(kRackAdapterFile, pDevice, astrLabels, dwCount);
    // The rule's range is too large, so the existing slot list stays as it was and a message is
    // written.
    EXPECT_EQ(SlotEntries(pDevice), (std::vector<std::string>{"00"}));
    EXPECT_FALSE(m_output.m_messages.empty());
}

TEST_F(DeviceNodesTest, ModulesBySlotLabelsAndTheLastRackOptimisedSlot)
{
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    auto* pRack = pDevice->SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup("Rack"));
    SetSlots(pDevice, {"00", "01", "02", "03"});
    CAppParamGroup* p0 = AddSlotModule(pRack, "A", 0);
    CAppParamGroup* p2 = AddSlotModule(pRack, "B", 2);
    AddSlotModule(pRack, "C", 7);
    pRack->SetAt("D", new CAppParamGroup("No slot"));
    CPtrArray arr;
    // The array has one entry per slot in the list, each holding the module at that slot or null.
    // The module at slot 7 lies beyond the four slots, and "D" has no slot, so neither of them
    // appears.
    GetModulesBySlot(arr, pRack);
    ASSERT_EQ(arr.GetSize(), 4);
    EXPECT_EQ(arr[0], p0);
    EXPECT_EQ(arr[1], nullptr);
    EXPECT_EQ(arr[2], p2);
    EXPECT_EQ(arr[3], nullptr);

    CAppParamGroup* p3 = AddSlotModule(pRack, "E", 3, "Counter");
    // The label is the two-digit slot in brackets, followed by two spaces and the module's name.
    EXPECT_EQ(GetSlotLabel(p3), "[03]  Counter");
    EXPECT_EQ(GetModuleSlotText(p3), "03");
    EXPECT_EQ(GetSlotLabel(pRack->_GetAt("D")->GetGroup()), "No slot");
    p3->SetAt(KEY_MULTIPLE_SLOT, new CAppParamNumeric())->SetValue(static_cast<DWORD>(1));
    p3->SetAt(KEY_CONNECTING_SLOT, new CAppParamNumeric())->SetValue(static_cast<DWORD>(0));
    // A module that spans several slots and is not the connecting slot is labelled as taking the
    // slot.
    EXPECT_EQ(GetSlotLabel(p3), "[03]  Slot taken by the module Counter");

    // The module on the device's own file gives the adapter's slot.
    EXPECT_EQ(GetAdapterSlotText(pDevice), "");
    SetNodeText(p2, KEY_INF_FILE_NAME, kRackAdapterFile);
    // The module using the device's own EDS file gives the adapter's slot, which is "02".
    EXPECT_EQ(GetAdapterSlotText(pDevice), "02");

    // No module has a connection of this type yet, so the result is 0.
    EXPECT_EQ(GetLastRackOptimizedSlot(pDevice), 0u);
    for (CAppParamGroup* pModule : {p2, AddSlotModule(pRack, "F", 5)}) {
        auto* pDisplay = pModule->SetAt(KEY_DISPLAYGRP_CONN, new CAppParamGroup());
        auto* pGroup = pDisplay->SetAt("DISPLAY_CONN_0", new CAppParamGroup());
        pGroup->SetAt(KEY_CONNTYPE, new CAppParamValue())->SetValue(static_cast<long>(63));
    }
    // The result is the highest slot among the modules whose DISPLAY_CONN_0 has connection type
    // 63: slots 2 and 5 give 5.
    EXPECT_EQ(GetLastRackOptimizedSlot(pDevice), 5u);
}

TEST_F(DeviceNodesTest, AModuleGroupIsACopyOfTheLibrarysTemplate)
{
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    auto* pRack = pDevice->SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup("Rack"));
    const DWORD dwIndex = m_pConfigRoot->GetAutoIndex();
    CAppParamGroup* pModule = AddModuleToChassis("Counter", kPlainModuleFile, 3, pRack);
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(pModule->GetParent(), pRack);
    // The key is built from the configuration root's auto index, which the call then increases by
    // one.
    EXPECT_EQ(pModule->GetKey(), CheckedFormat("GRP_MODULE_%d_0", static_cast<int>(dwIndex)));
    EXPECT_EQ(m_pConfigRoot->GetAutoIndex(), dwIndex + 1);
    EXPECT_EQ(pModule->GetName(nullptr), "Counter");
    EXPECT_EQ(Text(pModule, KEY_INF_FILE_NAME), kPlainModuleFile);
    DWORD dwSlot = 0;
    EXPECT_TRUE(pModule->GetValue(KEY_INDEX_SLOT, dwSlot));
    EXPECT_EQ(dwSlot, 3u);
    // Once the library's module template is removed, no module can be made and the call returns
    // null.
    ASSERT_TRUE(GetEquipListLink()->GetResources()->RemoveParam(KEY_SYS_CONST_GRP_MODULE));
    EXPECT_EQ(AddModuleToChassis("Counter", kPlainModuleFile, 4, pRack), nullptr);
}
