// A connection's I/O items through the item database, and the node utilities
// that name them: slots, topics, prefixes and board numbers.
#include "DeviceNodesFixture.h"

#include "edscore/UserParamConnection.h"
#include "edscore/UserParamNumericEIP.h"
#include "edscore/UserParamPath.h"
#include "user/UserRules.h"

#include "platform/ui/Controls.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamEnumSingle.h"

#include <cstring>

namespace {

// One item as the console received it; the defaulted operator== compares every field, so a whole
// vector of items can be checked in one EXPECT_EQ, order included.
struct ST_ITEM
{
    std::string strName;
    // The start bit of the item within its direction's data. In the first test, Level's input
    // offset is 40 because Mode's 8 bits and Speed's 32 bits come before it in Assem100.
    DWORD dwOffset;
    DWORD dwCount;
    int nCategory;
    // Follows the parameter's type as seen in the tests: Mode gives 1, Level and Param4 give 2.
    int nType;
    // 0 for items of the T->O (input) format and 1 for items of the O->T (output) format.
    int nIO;
    // The key passed with the item, which is the connection topic built from the slot number and
    // the display group key.
    std::string strTopic;
    bool operator==(const ST_ITEM&) const = default;
};

class CItemTags : public CRecordingTags
{
public:
    // Records each inserted item and returns 0. Every item the connection makes passes through
    // here while the fixture has this object installed as the console.
    int InsertItem(CTagItem* pItem, const char* pszKey) override
    {
        // The buffer has 34 bytes, and only 33 of them are copied, so the last byte stays zero.
        // The name therefore ends even when all 33 copied bytes are non-zero.
        char szName[34] = {};
        std::memcpy(szName, pItem->m_szName, 33);
        m_items.push_back({szName, pItem->m_dwOffset, pItem->m_dwNbIfArray, pItem->m_enCategory, pItem->m_nTagType,
            pItem->m_nIOType, pszKey});
        return 0;
    }
    std::vector<ST_ITEM> m_items;
};

// Parameters of each kind and an input assembly of a byte, a double and a word.
std::string ItemsEds()
{
    // Assem100 packs Mode in 8 bits, Speed in 32 bits and Level in 16 bits. That places Mode at
    // bit 0 and Level at bit 40. Param4's 40-character name tests how long an item name can be.
    return DeviceSection(243, 12, 90, "Device") + "[Device Classification]\n Class1 = EtherNetIP;\n"
           "[Params]\n"
           " Param1 = 0,,,0x0000,0xC6,1,\"Mode\",\"\",\"\",0,255,1;\n"
           " Param2 = 0,,,0x0000,0xC8,4,\"Speed\",\"\",\"\",0,100,1;\n"
           " Param3 = 0,,,0x0000,0xC7,2,\"Level\",\"\",\"\",0,100,1;\n"
           " Param4 = 0,,,0x0000,0xC7,2,\"A_name_of_forty_characters_exactly_here!\",\"\",\"\",0,100,1;\n"
           "[Assembly]\n Assem100 = \"In\",,,,,, 8,Param1, 32,Param2, 16,Param3;\n";
}

} // namespace

class DeviceItemsTest : public DeviceNodesTest
{
protected:
    void SetUp() override
    {
        DeviceNodesTest::SetUp();
        // Every item made from now on lands in m_items. TearDown hands the console back to m_tags
        // before the base tear-down runs.
        SetTagConsoleInterface(&m_items);
        WriteEds("00F3000C005A0101.eds", ItemsEds());
        m_pDevice = AddDevice("00F3000C005A0101.eds");
        // The EDS data must be loaded into the node, because the tests look up "Params\\ParamN"
        // under the device.
        ASSERT_EQ(LoadEquipmentEds(m_pDevice), 1);
        m_pConfigured = m_pDevice->SetAt(KEY_CONFIGURED_CONN, new CAppParamGroup());
        m_pConnection = m_pConfigured->SetAt("Connection1", new CUserParamConnection("Connection"));
        // The key of this display group, DISPLAY_CONN_0, ends the topic of every item the
        // connection makes.
        m_pGroup = m_pDevice->SetAt(KEY_DISPLAYGRP_CONN, new CAppParamGroup())->SetAt("DISPLAY_CONN_0", new CAppParamGroup());
        // Items are made only while this flag is set. A generation clears it, as the first test
        // shows.
        m_pGroup->SetAt(KEY_GENERATE_ITEM, new CAppParamValue())->SetValue(static_cast<long>(1));
        // Both sizes are in bytes. A generation moves the input offset forward by 7 * 8 = 56 bits
        // and the output offset by 2 * 8 = 16 bits.
        m_pGroup->SetAt(KEY_GEN_INPUT_SIZE, new CAppParamValue())->SetValue(static_cast<DWORD>(7));
        m_pGroup->SetAt(KEY_GEN_OUTPUT_SIZE, new CAppParamValue())->SetValue(static_cast<DWORD>(2));
    }
    void TearDown() override
    {
        SetTagConsoleInterface(&m_tags);
        DeviceNodesTest::TearDown();
    }
    // Runs one generation from the given start offsets and keeps the offsets GenerateItems leaves
    // behind. The tests read those end offsets from m_dwInput and m_dwOutput.
    void Generate(DWORD dwInput = 0, DWORD dwOutput = 0)
    {
        // The device is passed again as the node that names the topic and slot. The module test
        // passes a module in that place instead.
        m_pConnection->GenerateItems(m_pGroup, m_pDevice, m_pDevice, dwInput, dwOutput);
        m_dwInput = dwInput;
        m_dwOutput = dwOutput;
    }

    CItemTags m_items;
    CAppParamGroup* m_pDevice = nullptr;
    CAppParamGroup* m_pConfigured = nullptr;
    CAppParamGroup* m_pGroup = nullptr;
    CUserParamConnection* m_pConnection = nullptr;
    DWORD m_dwInput = 0;
    DWORD m_dwOutput = 0;
};

TEST_F(DeviceItemsTest, AnAssemblyGivesOneItemPerMemberOnce)
{
    // The whole input assembly becomes input items, while the output side takes the single
    // parameter Param3.
    m_pConnection->SetTOFormat("Assem100", 3);
    m_pConnection->SetOTFormat("Param3", 2);
    // A member of a type without a width makes no item; the others still do.
    auto* pSpeed = dynamic_cast<CUserParamNumericEIP*>(m_pDevice->_GetAt("Params\\Param2"));
    ASSERT_NE(pSpeed, nullptr);
    // Making Speed a double leaves it without an item. Its 32 bits are still skipped, which is why
    // Level's input item sits at bit 40.
    pSpeed->SetType(VT_R8);
    Generate(0, 16);
    // The number 4294967295 is the all-ones slot of a device that is not modular, and it is
    // followed by the display group's key.
    const std::string strTopic = "MODULE_4294967295DISPLAY_CONN_0";
    EXPECT_EQ(m_items.m_items, (std::vector<ST_ITEM>{{"Mode", 0, 1, 1, 1, 0, strTopic},
                                   {"Level", 40, 1, 1, 2, 0, strTopic}, {"Level", 16, 1, 1, 2, 1, strTopic}}));
    // The input offset started at 0 and moved by 7 bytes: 0 + 56 = 56.
    EXPECT_EQ(m_dwInput, 56u);
    // The output offset started at 16 and moved by 2 bytes: 16 + 16 = 32.
    EXPECT_EQ(m_dwOutput, 32u);
    DWORD dwFlag = 1;
    m_pGroup->GetValue(KEY_GENERATE_ITEM, dwFlag);
    // The generation cleared the flag, so a second call makes nothing.
    EXPECT_EQ(dwFlag, 0u);
    // Once only.
    m_items.m_items.clear();
    Generate();
    EXPECT_TRUE(m_items.m_items.empty());
    // Without the flag, none.
    m_pGroup->RemoveParam(KEY_GENERATE_ITEM);
    Generate();
    EXPECT_TRUE(m_items.m_items.empty());
}

TEST_F(DeviceItemsTest, ParameterItemsArraysNamesAndBounds)
{
    // A path parameter of 6 bytes gives one array item, with a count of 6 and a category of 2.
    auto* pPath = m_pDevice->SetAt("Params\\Param9", new CUserParamPath());
    pPath->SetName("Bytes");
    const BYTE abyBytes[6] = {1, 2, 3, 4, 5, 6};
    static_cast<CAppParamArray*>(pPath)->SetData(abyBytes, 6);
    m_pConnection->SetTOFormat("Param9", 2);
    // Param4's 40-character name comes back cut to its first 32 characters.
    m_pConnection->SetOTFormat("Param4", 2);
    Generate();
    EXPECT_EQ(m_items.m_items, (std::vector<ST_ITEM>{{"Bytes", 0, 6, 2, 1, 0, "MODULE_4294967295DISPLAY_CONN_0"},
                                   {"A_name_of_forty_characters_exact", 0, 1, 1, 2, 1,
                                       "MODULE_4294967295DISPLAY_CONN_0"}}));
    // The offsets advance by the direction's bits.
    EXPECT_EQ(m_dwInput, 56u);
    EXPECT_EQ(m_dwOutput, 16u);

    // An item past its direction's data is not made.
    m_items.m_items.clear();
    // The flag has to be set again, because the generation above cleared it.
    m_pGroup->SetValue(KEY_GENERATE_ITEM, static_cast<long>(1));
    // The input now holds 40 bits, which is too few for the 48 bits of Bytes. The single output
    // byte is also too small for Param4, so neither item is made.
    m_pGroup->SetValue(KEY_GEN_INPUT_SIZE, static_cast<DWORD>(5));
    m_pGroup->SetValue(KEY_GEN_OUTPUT_SIZE, static_cast<DWORD>(1));
    Generate();
    EXPECT_TRUE(m_items.m_items.empty());
}

TEST_F(DeviceItemsTest, AModulesItemsTakeItsSlotPrefix)
{
    // The key only has to be present for the device to count as modular.
    m_pDevice->SetAt(KEY_IS_MODULAR, new CAppParamValue());
    auto* pSlots = new CAppParamEnumSingle();
    for (DWORD i = 0; i < 4; ++i)
        pSlots->AddEntry(i, CheckedFormat("%d", static_cast<int>(i)));
    m_pDevice->SetAt(KEY_DISPLAY_SLOT, pSlots);
    auto* pRack = m_pDevice->SetAt("GRP_CHASSISMODULE_5", new CAppParamGroup());
    auto* pModule = pRack->SetAt("GRP_MODULE_6_0", new CAppParamGroup());
    // The slot index 3 makes the "Slot3_" prefix on the item name. The module identity 12 takes
    // the place of the all-ones number in the topic.
    pModule->SetAt(KEY_INDEX_SLOT, new CAppParamNumeric())->SetValue(static_cast<DWORD>(3));
    pModule->SetAt(KEY_IDENTIFY_MODULE, new CAppParamNumeric())->SetValue(static_cast<DWORD>(12));
    // The module's connection finds its parameters in the device here (same EDS data).
    m_pConnection->SetTOFormat("Param1", 2);
    DWORD dwInput = 0;
    DWORD dwOutput = 0;
    // Here the module, not the device, is passed as the node that names the slot and topic.
    m_pConnection->GenerateItems(m_pGroup, m_pDevice, pModule, dwInput, dwOutput);
    ASSERT_EQ(m_items.m_items.size(), 1u);
    EXPECT_EQ(m_items.m_items[0].strName, "Slot3_Mode");
    EXPECT_EQ(m_items.m_items[0].strTopic, "MODULE_12DISPLAY_CONN_0");
}

TEST_F(DeviceNodesTest, NodeUtilities)
{
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    auto* pModule = pDevice->SetAt("M", new CAppParamGroup());
    pModule->SetAt(KEY_INDEX_SLOT, new CAppParamNumeric())->SetValue(static_cast<DWORD>(2));
    DWORD dwSlot = 0;
    GetModuleSlotIndex(pDevice, pModule, dwSlot);
    // While the device is not modular, the slot comes back as all ones and the module's own slot
    // index is ignored.
    EXPECT_EQ(dwSlot, 4294967295u);
    pDevice->SetAt(KEY_IS_MODULAR, new CAppParamValue());
    GetModuleSlotIndex(pDevice, pModule, dwSlot);
    EXPECT_EQ(dwSlot, 2u);
    // The module has no identity number, so the topic uses all ones followed by the module's key,
    // "M".
    EXPECT_EQ(MakeConnectionTopicName(pDevice, pModule), "MODULE_4294967295M");
    // A module without a multiple-slot entry counts as its own connecting slot.
    EXPECT_TRUE(IsConnectingSlotOfModule(pModule));
    pModule->SetAt(KEY_MULTIPLE_SLOT, new CAppParamNumeric())->SetValue(static_cast<DWORD>(1));
    EXPECT_FALSE(IsConnectingSlotOfModule(pModule));
    // A connecting-slot value of 1 makes the module the connecting slot again. The rack test's
    // value of 0 gives a taken-slot label instead.
    pModule->SetAt(KEY_CONNECTING_SLOT, new CAppParamNumeric())->SetValue(static_cast<DWORD>(1));
    EXPECT_TRUE(IsConnectingSlotOfModule(pModule));
    CString strPrefix = "kept";
    // This device has no slot list, so the prefix text is left as it was.
    MakeSlotPrefix(strPrefix, 2, pDevice);
    EXPECT_EQ(strPrefix, "kept");

    DWORD dwValue = 0;
    // Surrounding spaces are accepted when parsing.
    EXPECT_TRUE(ParseUnsignedText(" 42 ", dwValue));
    EXPECT_EQ(dwValue, 42u);
    EXPECT_FALSE(ParseUnsignedText("abc", dwValue));
    // A failed parse leaves the previous value in place.
    EXPECT_EQ(dwValue, 42u);
}

TEST_F(DeviceNodesTest, FreeBoardNumbersKeepTheNodesOwn)
{
    // Each number is limited to the range 1 to 5, so any value outside that range plays no part in
    // the free list.
    auto addNumbered = [this](const char* pszKey, DWORD dwNumber) {
        auto* pNode = m_pConfigRoot->SetAt(pszKey, new CAppParamGroup());
        auto* pNumber = pNode->SetAt(KEY_KESTRANE_NUMBER, new CAppParamNumeric());
        CAppVariant vMin;
        vMin = static_cast<DWORD>(1);
        CAppVariant vMax;
        vMax = static_cast<DWORD>(5);
        pNumber->SetMinValue(vMin);
        pNumber->SetMaxValue(vMax);
        pNumber->SetValue(dwNumber);
        return pNode;
    };
    addNumbered("A", 2);
    addNumbered("B", 4);
    addNumbered("C", 9); // outside the range: ignored
    CAppParamGroup* pOwn = addNumbered("D", 3);
    CComboBox combo;
    // The combo box is created as a child of the host dialog, so it has a window for the list
    // calls that follow.
    ASSERT_TRUE(combo.Create(WS_CHILD, CRect(0, 0, 100, 100), &m_host.Dialog(), 1001));
    DWORD dwCurrent = 0;
    GetFreeBoardNumber(dwCurrent, &combo, pOwn);
    std::vector<std::string> texts;
    for (int i = 0; i < combo.GetCount(); ++i) {
        CString str;
        combo.GetLBText(i, str);
        texts.emplace_back(str.GetString());
    }
    // Out of 1 to 5, the numbers 2 and 4 are taken by other nodes. The node's own number, 3, stays
    // in the list, and each number is written with three digits.
    EXPECT_EQ(texts, (std::vector<std::string>{"001", "003", "005"}));
    // The node's own number is selected, and its item data and the current value both hold 3.
    EXPECT_EQ(combo.GetCurSel(), 1);
    EXPECT_EQ(combo.GetItemData(1), 3u);
    EXPECT_EQ(dwCurrent, 3u);
    pOwn->SetValue(KEY_KESTRANE_NUMBER, static_cast<DWORD>(0xFFFF));
    GetFreeBoardNumber(dwCurrent, &combo, pOwn);
    // An own number outside the range leaves the list empty, and the three earlier entries are
    // cleared.
    EXPECT_EQ(combo.GetCount(), 0);
}

TEST_F(DeviceNodesTest, AConfiguredConnectionsDisplayGroupMakesItsItems)
{
    CItemTags items;
    SetTagConsoleInterface(&items);
    std::string strEds = DeviceEds(73);
    // This swaps "32,1" for "32,Param1" in Assem100, so that the input assembly's single member is
    // the Timeout parameter.
    strEds.replace(strEds.find("32,1;\n Assem150"), 4, "32,Param1");
    WriteEds("00F3000C00490101.eds", strEds);
    CAppParamGroup* pDevice = AddDevice("00F3000C00490101.eds");
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    DWORD dwSize = 0;
    EXPECT_TRUE(pDisplay->GetValue(KEY_GEN_INPUT_SIZE, dwSize));
    EXPECT_EQ(dwSize, 8u); // the size field
    // The flag is set by hand, because items are made only while it is present and set.
    pDisplay->SetValue(KEY_GENERATE_ITEM, static_cast<long>(1));
    DWORD dwInput = 0;
    DWORD dwOutput = 0;
    FindConfiguredConnection(pDisplay)->GenerateItems(pDisplay, pDevice, pDevice, dwInput, dwOutput);
    // The console is restored before the asserts. That way an early ASSERT return cannot leave it
    // pointing at the local items.
    SetTagConsoleInterface(&m_tags);
    ASSERT_EQ(items.m_items.size(), 1u);
    EXPECT_EQ(items.m_items[0].strName, "Timeout");
    EXPECT_EQ(items.m_items[0].strTopic, "MODULE_4294967295" + std::string(pDisplay->GetKey().GetString()));
}
