// Configured connections of devices and rack modules, and catalogue modules
// inserted into a rack.
#include "DeviceNodesFixture.h"

#include "edscore/ToolEIP.h"
#include "edscore/UserParamConnection.h"
#include "user/UserRuleCnfEtherNetIP.h"

#include "edscore/XmlTree.h"

namespace {

std::vector<std::string> Keys(CAppParamGroup* pGroup)
{
    std::vector<std::string> keys;
    // A null group starts the walk at a null position, so the loop never runs and the caller gets
    // an empty vector; tests can then compare a missing child group with an empty list.
    POSITION pos = pGroup != nullptr ? pGroup->GetStartPosition() : nullptr;
    while (pos != nullptr)
        if (CAppParam* p = pGroup->GetNextPtr(pos))
            keys.emplace_back(p->GetKey().GetString());
    return keys;
}

} // namespace

// Building the configured connections of a plain device picks exactly one exclusive-owner
// connection, stores it once under KEY_CONFIGURED_CONN and returns its display group; a repeated
// build adds nothing.
TEST_F(DeviceNodesTest, ADeviceIsConfiguredOnceWithItsBestConnection)
{
    WriteEds("00F3000C00490101.eds", DeviceEds(73));
    CAppParamGroup* pDevice = AddDevice("00F3000C00490101.eds");
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    EXPECT_EQ(GetConnectionType(pDisplay), EN_CONN_TYPE_EXCLUSIVE_OWNER);
    // The configured group holds a single entry, keyed Connection2_0, which is the connection
    // chosen from the device's EDS.
    EXPECT_EQ(Keys(ChildGroup(pDevice, KEY_CONFIGURED_CONN)), (std::vector<std::string>{"Connection2_0"}));
    CUserParamConnection* pConfigured = FindConfiguredConnection(pDisplay);
    ASSERT_NE(pConfigured, nullptr);
    EXPECT_EQ(pConfigured->GetName(nullptr), "Owner");
    // The kind reads 2 for a device configured with an ordinary owner connection, against 1 for a
    // rack-optimised one and 0 where nothing is configured.
    EXPECT_EQ(GetConfiguredConnectionsKind(pDevice), 2);
    // Built once.
    EXPECT_EQ(BuildConfiguredConnections(pDevice, 0), nullptr);
    EXPECT_EQ(Keys(ChildGroup(pDevice, KEY_CONFIGURED_CONN)).size(), 1u);
    // A display group without its key finds nothing.
    pDisplay->SetValue(KEY_KEY_CONN, CString());
    EXPECT_EQ(FindConfiguredConnection(pDisplay), nullptr);
    // The configuration root holds no configured connections, so its kind is 0.
    EXPECT_EQ(GetConfiguredConnectionsKind(m_pConfigRoot), 0);
}

// A listed rack-only adapter gets no connection in mode 0 and leaves its configured group empty;
// in mode 1 it gets the rack-optimised EDS connection and a kind of 1.
TEST_F(DeviceNodesTest, TheTwoRackOnlyAdaptersGetConnectionsOnlyInRackMode)
{
    const char* const pszFile = "0001000C006C0101.eds";
    // Listed as a rack-optimised adapter, so its EDS data holds the type-64 connection.
    CAppParamGroup* pAdapters = ChildGroup(GetDeviceLibraryRoot(), KEY_RACK_OPT_ADAPTERS);
    ASSERT_NE(pAdapters, nullptr);
    // The listing is set before the EDS is written and loaded, because the load is what puts the
    // rack-optimised connection into the device's EDS data.
    pAdapters->SetAt(pszFile, new CAppParamValue("RackAdapter"));
    WriteEds(pszFile, DeviceEds(108));
    CAppParamGroup* pDevice = AddDevice(pszFile);
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    EXPECT_EQ(BuildConfiguredConnections(pDevice, 0), nullptr);
    EXPECT_TRUE(Keys(ChildGroup(pDevice, KEY_CONFIGURED_CONN)).empty());
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 1);
    ASSERT_NE(pDisplay, nullptr);
    EXPECT_EQ(GetConnectionType(pDisplay), EN_CONN_TYPE_RACK_OPT_EDS);
    EXPECT_EQ(GetConfiguredConnectionsKind(pDevice), 1);
}

// The first rack-optimised module placed in an adapter that can carry it does not get its own
// configured connection. The adapter receives a rack connection instead, and the module receives
// one display group of the rack-optimised module type.
TEST_F(DeviceNodesTest, TheFirstRackOptimisedModuleGivesTheAdapterItsRackConnection)
{
    WriteEds(kCarryingAdapterFile, AdapterWithConnectionsEds());
    WriteEds(kRackModuleFile, ModuleEds(64));
    CAppParamGroup* pDevice = AddDevice(kCarryingAdapterFile);
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    ASSERT_NE(pRack, nullptr);
    CAppParamGroup* pModule = AddModuleToChassis("Module", kRackModuleFile, 1, pRack);
    ASSERT_NE(pModule, nullptr);
    SetupModuleConnection(pModule, pDevice);
    EXPECT_EQ(Keys(ChildGroup(pDevice, KEY_CONFIGURED_CONN)),
        (std::vector<std::string>{"243_Adapter_RackAdapter_Connection1_0"}));
    CAppParamGroup* pModuleDisplay = ChildGroup(pModule, KEY_DISPLAYGRP_CONN);
    ASSERT_EQ(Keys(pModuleDisplay).size(), 1u);
    EXPECT_EQ(GetConnectionType(ChildGroup(pModuleDisplay, Keys(pModuleDisplay)[0].c_str())), EN_CONN_TYPE_RACK_OPT_MODULE);
    // With no module excluded, the search finds the module's rack connection. With pModule itself
    // excluded, no other module shares it, so the result is false.
    EXPECT_TRUE(FindSameModuleConnection(pRack, pDevice, nullptr));
    EXPECT_FALSE(FindSameModuleConnection(pRack, pDevice, pModule));
    // The last rack-optimised slot follows the single module placed at slot 1.
    EXPECT_EQ(GetLastRackOptimizedSlot(pDevice), 1u);

    // Removing the adapter's rack connection removes its display groups.
    CAppParamGroup* pDisplay = ChildGroup(pDevice, KEY_DISPLAYGRP_CONN);
    ASSERT_NE(pDisplay, nullptr);
    // A second display group is built for the same configured connection, this time with a null
    // first argument, so that removal must clear both display groups and not just the first.
    CAppParamGroup* pCopy = AddConnectionDisplayGroup(nullptr, pDevice, FindConfiguredConnection(
                                                                           ChildGroup(pDisplay, Keys(pDisplay)[0].c_str())));
    ASSERT_NE(pCopy, nullptr);
    EXPECT_EQ(Keys(pDisplay).size(), 2u);
    // Removal succeeds once, emptying both the configured group and every display group; a second
    // call finds nothing left and returns false.
    EXPECT_TRUE(RemoveRackOptimizedConnection(pDevice));
    EXPECT_TRUE(Keys(ChildGroup(pDevice, KEY_CONFIGURED_CONN)).empty());
    EXPECT_TRUE(Keys(pDisplay).empty());
    EXPECT_FALSE(RemoveRackOptimizedConnection(pDevice));
}

// A listed adapter of no kind the save carries modules for: the module takes its own connection at
// once, with the reason, and the adapter no rack-optimised connection.
TEST_F(DeviceNodesTest, AnAdapterThatCannotCarryItsModulesGivesTheModuleItsOwnConnection)
{
    WriteEds(kRackAdapterFile, AdapterEds());
    WriteEds(kRackModuleFile, ModuleEds(64));
    // The name "Opt" passed here is the one the reason message quotes below.
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile, "Opt");
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    CAppParamGroup* pModule = AddModuleToChassis("Module", kRackModuleFile, 1, GetRackGroup(pDevice));
    ASSERT_NE(pModule, nullptr);
    SetupModuleConnection(pModule, pDevice);
    // The module's own key, Connection2_0, comes from the module's EDS, while the adapter keeps no
    // configured connection at all.
    EXPECT_EQ(Keys(ChildGroup(pModule, KEY_CONFIGURED_CONN)), (std::vector<std::string>{"Connection2_0"}));
    EXPECT_TRUE(Keys(ChildGroup(pDevice, KEY_CONFIGURED_CONN)).empty());
    EXPECT_TRUE(m_output.Has("Module. The adapter Opt cannot carry its modules by Rack Optimization: the module "
                             "takes a connection of its own EDS.", 1));
}

// When the adapter already holds an ordinary owner connection, a module added afterwards gets its
// own owner connection. Both nodes hold the key Connection2_0, because keys are kept per node.
TEST_F(DeviceNodesTest, ADeviceWithOrdinaryConnectionsGivesTheModuleItsOwnerConnection)
{
    WriteEds(kRackAdapterFile, AdapterWithConnectionsEds());
    WriteEds(kRackModuleFile, ModuleEds(64));
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    ASSERT_NE(BuildConfiguredConnections(pDevice, 0), nullptr);
    CAppParamGroup* pModule = AddModuleToChassis("Module", kRackModuleFile, 1, GetRackGroup(pDevice));
    SetupModuleConnection(pModule, pDevice);
    EXPECT_EQ(Keys(ChildGroup(pModule, KEY_CONFIGURED_CONN)), (std::vector<std::string>{"Connection2_0"}));
    EXPECT_EQ(Keys(ChildGroup(pDevice, KEY_CONFIGURED_CONN)), (std::vector<std::string>{"Connection2_0"}));
}

// A catalogue entry of width 3 inserted at slot 4 fills slots 4, 5 and 6. Each slot gets slot
// index 4+i and multiple-slot index i, the XML's ConnectionSlot of 1, a shared identity, and the
// entry's Catalog and ProdName.
TEST_F(DeviceNodesTest, ACatalogueModuleFillsItsSlots)
{
    WriteEds(kRackAdapterFile, AdapterWithConnectionsEds());
    WriteEds(kPlainModuleFile, ModuleEds(80));
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    // On a parse failure the parser writes its error text here, and the assertion below prints it.
    char szError[256] = {};
    XML_ELEMENT* pDocument = XmlParseString(
        "<File FileName=\"00F3000700500101.eds\" Catalog=\"CAT-80\" ProdName=\"Counter\">"
        "<Chassis ConnectionSlot=\"1\" Width=\"3\"/></File>",
        szError, sizeof(szError));
    ASSERT_NE(pDocument, nullptr) << szError;
    // The arguments are first slot 4 and width 3, matching the Width attribute in the XML.
    AddCatalogModulesToChassis(XmlFindElement(pDocument, "File"), 4, 3, pRack);
    XmlFreeElement(pDocument, "");
    std::vector<CAppParamGroup*> modules;
    for (const std::string& strKey : Keys(pRack))
        modules.push_back(ChildGroup(pRack, strKey.c_str()));
    ASSERT_EQ(modules.size(), 3u);
    for (DWORD i = 0; i < 3; ++i) {
        EXPECT_EQ(NumberOrAllOnes(modules[i], KEY_INDEX_SLOT), 4 + i);
        EXPECT_EQ(NumberOrAllOnes(modules[i], KEY_MULTIPLE_SLOT), i);
        EXPECT_EQ(NumberOrAllOnes(modules[i], KEY_CONNECTING_SLOT), 1u);
        // Every slot of the inserted module carries the same identity value as the first slot,
        // which is what ties the three groups together.
        EXPECT_EQ(NumberOrAllOnes(modules[i], KEY_IDENTIFY_MODULE), NumberOrAllOnes(modules[0], KEY_IDENTIFY_MODULE));
        EXPECT_EQ(Text(modules[i], KEY_INF_CATALOG), "CAT-80");
        EXPECT_EQ(modules[i]->GetName(nullptr), "Counter");
    }
    // Only the first slot is set up with a connection.
    EXPECT_EQ(Keys(ChildGroup(modules[0], KEY_CONFIGURED_CONN)).size(), 1u);
    // Slots after the first get no KEY_CONFIGURED_CONN group at all, not even an empty one.
    EXPECT_EQ(ChildGroup(modules[1], KEY_CONFIGURED_CONN), nullptr);

    // Widths and slots beyond a rack insert nothing.
    pDocument = XmlParseString("<File FileName=\"x.eds\"/>", szError, sizeof(szError));
    // Each pair is (first slot, width). The cases are a huge width, a huge first slot, 250 plus 7
    // running past the rack's end, and a zero width. None of them adds a group, so the count stays
    // at 3.
    for (auto [dwFirst, dwWidth] : {std::pair<DWORD, DWORD>{0, 4000000000u}, {4000000000u, 1}, {250, 7}, {0, 0}})
        AddCatalogModulesToChassis(XmlFindElement(pDocument, "File"), dwFirst, dwWidth, pRack);
    XmlFreeElement(pDocument, "");
    EXPECT_EQ(Keys(pRack).size(), 3u);

    // Without the module template nothing is inserted.
    ASSERT_TRUE(GetEquipListLink()->GetResources()->RemoveParam(KEY_SYS_CONST_GRP_MODULE));
    pDocument = XmlParseString("<File FileName=\"x.eds\"/>", szError, sizeof(szError));
    AddCatalogModulesToChassis(XmlFindElement(pDocument, "File"), 8, 2, pRack);
    XmlFreeElement(pDocument, "");
    EXPECT_EQ(Keys(pRack).size(), 3u);
}

// The two flags follow the values of the group's entries: "Input Status" sets the status flag, and
// an entry named "Data" then sets the data flag. The flags are not reset between the calls here.
TEST_F(DeviceNodesTest, StatusParametersAreToldByTheirNames)
{
    CAppParamGroup group;
    group.SetAt("A", new CAppParamValue("Input Status"));
    BOOL bData = FALSE;
    BOOL bStatus = FALSE;
    FindStatusParams(bData, bStatus, &group);
    EXPECT_FALSE(bData);
    EXPECT_TRUE(bStatus);
    group.SetAt("B", new CAppParamValue("Data"));
    FindStatusParams(bData, bStatus, &group);
    EXPECT_TRUE(bData);
    EXPECT_TRUE(bStatus);
}

// An advanced generic device whose path names its instances: the bytes are the values typed on the
// connection (the display group's clones of Param4 to Param6), and nothing is reported.
TEST_F(DeviceNodesTest, AnAdvancedGenericPathTakesTheInstancesOfItsConnection)
{
    // The lambda builds one EDS parameter line from a number, a name and a default. With it,
    // Param4, Param5 and Param6 default to 120, 110 and 130.
    auto param = [](int n, const char* pszName, int nDefault) {
        return " Param" + std::to_string(n) + " = 0,,,0x0000,0xC7,2,\"" + pszName + "\",\"\",\"\",0,65535," +
               std::to_string(nDefault) + ";\n";
    };
    WriteEds("002F000C04B20101.eds",
        DeviceSection(47, 12, 1202, "Advanced") + " 243_AdvanceGeneric = 1;\n"
        "[Device Classification]\n Class1 = EtherNetIP;\n"
        "[Params]\n Param1 = 0,,,0x0000,0xC8,4,\"RPI\",\"\",\"\",2000,1000000,20000;\n" +
        param(3, "Setup Size", 0) + param(4, "Consumed", 120) + param(5, "Produced", 110) + param(6, "Setup", 130) +
        "[Connection Manager]\n Connection1 = 0x04010002, 0x44240405, Param1,8,, Param1,8,, Param3,, ,, \"Owner\", \"\","
        " \"20 04 24 [Param6] 2C [Param4] 2C [Param5]\";\n");
    CAppParamGroup* pDevice = AddDevice("002F000C04B20101.eds");
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1) << (m_output.m_messages.empty() ? "" : m_output.m_messages[0].first);
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    // The display group holds clones of the parameters under Params_cloned. Editing a clone
    // changes what the path takes, while the EDS default stays as it was.
    CAppParam* pTyped = pDisplay->_GetAt("Params_cloned\\Param4");
    ASSERT_NE(pTyped, nullptr);
    pTyped->SetValue(static_cast<long>(121));
    ASSERT_TRUE(pDisplay->SetValue("KEYING", static_cast<DWORD>(4)));
    // Messages from loading and building are cleared so that only the path build is checked for
    // reports.
    m_output.m_messages.clear();

    CUserRuleCnfEtherNetIP rule;
    std::vector<BYTE> path;
    rule.BuildConnectionPath(path, pDisplay, FindConfiguredConnection(pDisplay), CNF_EIPIO_CONNECTION{}, 2, -1);
    // A trace of the bytes: 20 04 24 are copied as they stand. [Param6] gives 130 as two bytes,
    // low byte first (130, 0). The edited Param4 gives 121, 0, not its default of 120. Param5
    // gives 110, 0.
    EXPECT_EQ(path, (std::vector<BYTE>{0x20, 0x04, 0x24, 130, 0, 0x2C, 121, 0, 0x2C, 110, 0, 0}));
    // Any message recorded during the path build fails the test, with its level and text shown.
    for (const auto& [strText, nLevel] : m_output.m_messages)
        ADD_FAILURE() << nLevel << " " << strText;
}
