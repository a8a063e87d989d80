// A connection's parameters: collected from its path and fields, ordered
// under the EDS's parameter groups and written as its listing text; and the
// device texts.
#include "DeviceNodesFixture.h"

#include "edscore/UserParamConnection.h"
#include "user/UserRules.h"

#include "vantor/AppParamEnumSingle.h"

namespace {

// Reads each entry as a CAppParam and returns the keys in array order, so that comparisons check
// the order as well as the contents.
std::vector<std::string> KeysOf(const CPtrArray& arr)
{
    std::vector<std::string> keys;
    for (INT_PTR i = 0; i < arr.GetSize(); ++i)
        keys.emplace_back(static_cast<CAppParam*>(arr[i])->GetKey().GetString());
    return keys;
}

// The text given to the value's constructor becomes its name, and the key is separate from it.
CAppParam* AddNamed(CAppParamGroup* pGroup, const char* pszKey, const char* pszName)
{
    return pGroup->SetAt(pszKey, new CAppParamValue(pszName));
}

// A node with Params 1 to 3, Param0 and Config1, and the EDS group "Group1" of 1 and 2.
struct ST_NODE
{
    // Group1's entries "1" and "2" put Param1 and Param2 under the header named "Setup". Param0
    // and Config1 belong to no group.
    explicit ST_NODE(CAppParamGroup* pParent, const char* pszKey)
    {
        pNode = pParent->SetAt(pszKey, new CAppParamGroup());
        pParams = pNode->SetAt(EDS_PARAMS, new CAppParamGroup());
        for (const char* psz : {"Param1", "Param2", "Param3", "Param0", "Config1"})
            AddNamed(pParams, psz, psz);
        auto* pGroups = pNode->SetAt("GROUPS", new CAppParamGroup());
        auto* pGroup = pGroups->SetAt("Group1", new CAppParamEnumSingle("Setup"));
        pGroup->AddEntry(0, "1");
        pGroup->AddEntry(1, "Variant2");
        pGroup->AddEntry(2, "2");
    }
    // Looks the key up in this node's EDS_PARAMS group.
    CAppParam* Param(const char* pszKey) const { return pParams->_GetAt(pszKey); }
    CAppParamGroup* pNode;
    CAppParamGroup* pParams;
};

} // namespace

TEST_F(DeviceNodesTest, ParametersAreOrderedUnderTheirEdsGroups)
{
    ST_NODE device(m_pConfigRoot, "DEVICE");
    ST_NODE module(device.pNode, "MODULE");
    CAppParamGroup display;
    // The root returned here is where the placements below put their headers.
    CAppParamGroup* pRoot = ResetDisplayGroupRoot(&display);
    ASSERT_NE(pRoot, nullptr);
    CPtrArray arr;
    for (const char* psz : {"Param1", "Param2", "Param0", "Config1"})
        PlaceParamInDisplayGroups(device.Param(psz), pRoot, device.pNode, arr, device.pNode, 1);
    // Each goes right behind its header; a later header goes to the front.
    EXPECT_EQ(KeysOf(arr), (std::vector<std::string>{"NOT_SPECIFIED_GRP", "Config1", "TS_Group1", "Param2", "Param1"}));
    EXPECT_EQ(static_cast<CAppParam*>(arr[0])->GetName(nullptr), "No Group Specified");
    EXPECT_EQ(static_cast<CAppParam*>(arr[2])->GetName(nullptr), "Setup");
    // The device's group header takes the group's name and is left visible.
    EXPECT_TRUE(static_cast<CAppParam*>(arr[2])->IsFlagsEnable(0x40));
    EXPECT_FALSE(static_cast<CAppParam*>(arr[2])->IsFlagsEnable(CAppParam::EN_FLAG_HIDDEN));
    // A module's parameter gets a header of its own.
    PlaceParamInDisplayGroups(module.Param("Param1"), pRoot, module.pNode, arr, device.pNode, 0);
    EXPECT_EQ(KeysOf(arr).front(), "MODULE_Group1");
    EXPECT_TRUE(static_cast<CAppParam*>(arr[0])->IsFlagsEnable(CAppParam::EN_FLAG_HIDDEN));
    // Hidden parameters are left out.
    device.Param("Param3")->ModifyFlags(0, CAppParam::EN_FLAG_HIDDEN);
    const INT_PTR nBefore = arr.GetSize();
    PlaceParamInDisplayGroups(device.Param("Param3"), pRoot, device.pNode, arr, device.pNode, 1);
    EXPECT_EQ(arr.GetSize(), nBefore);

    // Repeats keep their first place.
    CPtrArray repeats;
    for (const char* psz : {"Param1", "Param2", "Param1", "Param1"})
        repeats.Add(device.Param(psz));
    BOOL bRemoved = FALSE;
    // The first call reports a removal through bRemoved. After the second call, only the first
    // Param1 and Param2 are left, still in their original order.
    RemoveDuplicateParams(repeats, 0, repeats[0], bRemoved);
    EXPECT_TRUE(bRemoved);
    RemoveDuplicateParams(repeats, 0, repeats[0], bRemoved);
    EXPECT_EQ(KeysOf(repeats), (std::vector<std::string>{"Param1", "Param2"}));
}

TEST_F(DeviceNodesTest, PathParametersAreCollectedInTheirOrder)
{
    WriteEds("00F3000C00490101.eds",
        DeviceSection(243, 12, 73, "Device") + "[Device Classification]\n Class1 = EtherNetIP;\n"
        "[Params]\n Param1 = 0,,,0x0000,0xC8,4,\"Timeout\",\"ms\",\"\",0,100,10;\n"
        " Param2 = 0,,,0x0000,0xC8,4,\"Rate\",\"\",\"\",0,100,3;\n"
        "[Assembly]\n Assem100 = \"In\",,,,,, 32,Param1;\n"
        "[Connection Manager]\n"
        " Connection1 = 0x04010002, 0x44240405, ,4,Assem100, ,4,Assem100, ,Param2, ,, \"Owner\", \"h\","
        " \"20 04 24 01 Param1 2C 96 Param2 579_Param9\";\n");
    CAppParamGroup* pDevice = AddDevice("00F3000C00490101.eds");
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    CUserParamConnection* pConnection = FindConfiguredConnection(pDisplay);
    ASSERT_NE(pConnection, nullptr);
    CPtrArray arr;
    // The parameters come back in the order the path text names them.
    CollectPathParams("Param", pConnection, pDevice, pDevice, arr);
    EXPECT_EQ(KeysOf(arr), (std::vector<std::string>{"Param1", "Param2"}));

    // Param2 is named by the path and a configuration field: listed once.
    CollectConnectionDisplayGroups(pDisplay, pConnection, FALSE, FALSE, pDevice, arr, 1);
    // The EDS has no parameter groups, so both parameters go under the no-group header. Param2 was
    // placed second, so it comes before Param1.
    EXPECT_EQ(KeysOf(arr), (std::vector<std::string>{"NOT_SPECIFIED_GRP", "Param2", "Param1"}));

    CString strLine;
    ASSERT_EQ(FormatParamListingLine(pDevice->_GetAt("Params\\Param1"), strLine, 1, nullptr), 1);
    // The value 10 is Param1's default, followed by its unit "ms", and the line ends with CRLF.
    EXPECT_EQ(strLine, "       Timeout                          = 10 ms\r\n");
    ASSERT_EQ(FormatParamListingLine(pDevice->_GetAt("Params\\Param1"), strLine, 2, nullptr), 1);
    // At level 2 the line starts two spaces further left and pads the name with two more spaces,
    // so the "=" stays in the same column.
    EXPECT_EQ(strLine, "     Timeout                            = 10 ms\r\n");
    CAppParamValue unnamed;
    // A parameter without a name yields 0 and no line.
    EXPECT_EQ(FormatParamListingLine(&unnamed, strLine, 1, nullptr), 0);

    // The listing text is stored as LST_PARAM in the display group.
    WriteConnectionParamsListing(pDisplay, pConnection, pDevice);
    CString strListing;
    ASSERT_TRUE(pDisplay->GetValue("LST_PARAM", strListing));
    EXPECT_NE(strListing.Find("Timeout"), -1);
    EXPECT_NE(strListing.Find("Rate"), -1);

    // A connection without parameters stores an empty text.
    pConnection->SetPath("20 04 24 01", 4);
    pConnection->SetConfig1Format("", 0);
    WriteConnectionParamsListing(pDisplay, pConnection, pDevice);
    ASSERT_TRUE(pDisplay->GetValue("LST_PARAM", strListing));
    EXPECT_EQ(strListing, "");
}

TEST_F(DeviceNodesTest, DeviceTextsAndTreeChildren)
{
    auto* pOptions = new CAppParamGroup("Display");
    // This option makes the display name prefer the catalogue number over the user's name.
    pOptions->SetAt("DISPLAY_CATALOG_PRODUCT", new CAppParamValue())->SetValue(static_cast<long>(1));
    SetDisplayOptions(pOptions);
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile, "Named");
    pDevice->SetValue(KEY_INF_CATALOG, CString("   "));
    // A catalogue number made only of spaces counts as missing, so the node's name is shown.
    EXPECT_EQ(GetDeviceDisplayName(pDevice, nullptr), "Named");
    pDevice->SetValue(KEY_INF_CATALOG, CString("CAT-9"));
    EXPECT_EQ(GetDeviceDisplayName(pDevice, nullptr), "CAT-9");

    // The catalogue number comes from the EDS only when there is none.
    WriteEds(kRackAdapterFile, AdapterEds());
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    // The node already has "CAT-9", so the catalogue from the EDS is not applied.
    SetCatalogFromEds(pDevice);
    EXPECT_EQ(Text(pDevice, KEY_INF_CATALOG), "CAT-9");
    pDevice->SetValue(KEY_INF_CATALOG, CString());
    SetCatalogFromEds(pDevice);
    // With the field now empty, it is filled from the adapter EDS's Catalog entry, which
    // DeviceSection builds from the product code 48.
    EXPECT_EQ(Text(pDevice, KEY_INF_CATALOG), "CAT-48");

    CTreeCtrl& tree = m_host.Tree();
    HTREEITEM hRoot = tree.InsertItem("root");
    // Only the direct children of the given item are counted.
    EXPECT_EQ(CountTreeChildren(hRoot, &tree), 0);
    tree.InsertItem("a", hRoot);
    tree.InsertItem("b", hRoot);
    EXPECT_EQ(CountTreeChildren(hRoot, &tree), 2);
}

TEST_F(DeviceNodesTest, TypeConfusedAndMissingKeysAreReadAsAbsent)
{
    // Every key the tools read holds the wrong kind of parameter.
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    // Each of these keys holds a plain text value where a group or a list is read, and every
    // reader below takes it as absent.
    for (const char* pszKey : {KEY_DISPLAY_SLOT, KEY_CONFIGURED_CONN, KEY_DISPLAYGRP_CONN, KEY_PARAMS_SAVED, "GROUPS"})
        pDevice->SetAt(pszKey, new CAppParamValue(pszKey))->SetValue(CString("x"));
    auto* pRack = pDevice->SetAt("GRP_CHASSISMODULE_3", new CAppParamGroup());
    pRack->SetAt(KEY_ONLINE_CHASSIS_SIZE, new CAppParamGroup());
    auto* pModule = pRack->SetAt("GRP_MODULE_1", new CAppParamGroup("M"));
    // The slot index is a group, so the module has no slot for any of the readers.
    pModule->SetAt(KEY_INDEX_SLOT, new CAppParamGroup());
    pModule->SetAt(KEY_INF_FILE_NAME, new CAppParamGroup());
    pModule->SetAt(KEY_DISPLAYGRP_CONN, new CAppParamValue());
    auto* pStray = pRack->SetAt("GRP_MODULE_2", new CAppParamGroup("N"));
    // The stray module's slot is text, so GetModulesBySlot still returns an empty array.
    pStray->SetAt(KEY_INDEX_SLOT, new CAppParamValue())->SetValue(CString("not a number"));

    EXPECT_EQ(GetSlotText(pDevice, 0), "");
    EXPECT_EQ(GetRackSlotCount(pDevice), 0u);
    CPtrArray arr;
    GetModulesBySlot(arr, pRack);
    EXPECT_EQ(arr.GetSize(), 0);
    // Without a readable slot, the label is just the module's name.
    EXPECT_EQ(GetSlotLabel(pModule), "M");
    EXPECT_EQ(GetModuleSlotText(pModule), "");
    EXPECT_EQ(GetAdapterSlotText(pDevice), "");
    EXPECT_EQ(GetLastRackOptimizedSlot(pDevice), 0u);
    EXPECT_EQ(GetConfiguredConnectionsKind(pDevice), 0);
    EXPECT_FALSE(RemoveRackOptimizedConnection(pDevice));
    EXPECT_EQ(BuildConfiguredConnections(pDevice, 0), nullptr);
    EXPECT_FALSE(FindSameModuleConnection(pRack, pDevice, nullptr));
    CString strPrefix;
    MakeSlotPrefix(strPrefix, 0, pDevice);
    EXPECT_EQ(strPrefix, "");
    RestoreSavedParams(pDevice);
    ReleaseEquipmentEds(pDevice, 0);
    CStringArray astrLabels;
    DWORD dwCount = 0;
    WriteEds(kRackAdapterFile, AdapterEds());
    BuildChassisFromEds(kRackAdapterFile, pDevice, astrLabels, dwCount);
    // The adapter EDS sets no slot count, and the rack's chassis size is a group. The count
    // therefore stays all ones.
    EXPECT_EQ(dwCount, 0xFFFFFFFFu);
    CAppParamGroup display;
    CPtrArray list;
    // Without a connection, nothing is collected.
    CollectConnectionDisplayGroups(&display, nullptr, FALSE, FALSE, pDevice, list, 0);
    EXPECT_EQ(list.GetSize(), 0);
    EXPECT_EQ(AddModuleToChassis("x", "y.eds", 0, nullptr), nullptr);
    EXPECT_FALSE(BuildDeviceFromEds(nullptr, nullptr, FALSE));
    EXPECT_EQ(LoadEquipmentEds(nullptr), 0);
}
