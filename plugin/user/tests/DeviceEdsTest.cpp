// A device's EDS data loaded into its node and released again, with its
// rack's modules, the user's values kept in ParamsSaved, and the rack
// optimisation and connection display groups of that load.
#include "DeviceNodesFixture.h"

#include "edscore/ToolEIP.h"
#include "edscore/UserParamConnection.h"

namespace {

// The value starts at all ones, so a null node, or a read that leaves `dw` untouched, yields a
// value that no expectation in these tests matches.
DWORD ParamValue(CAppParamGroup* pNode, const char* pszPath)
{
    DWORD dw = 0xFFFFFFFFu;
    if (pNode != nullptr)
        pNode->GetValue(pszPath, dw);
    return dw;
}

std::vector<std::string> Racks(CAppParamGroup* pDevice)
{
    std::vector<std::string> keys;
    POSITION pos = pDevice->GetStartPosition();
    // The walk visits only children whose keys match PATTERN_GRP_CHASSISMODULE and stops at the
    // first null return.
    while (CAppParam* p = pDevice->GetNextPtr(PATTERN_GRP_CHASSISMODULE, pos))
        keys.emplace_back(p->GetKey().GetString());
    return keys;
}

} // namespace

TEST_F(DeviceNodesTest, LoadAndReleaseKeepTheUsersValuesInParamsSaved)
{
    WriteEds(kRackAdapterFile, AdapterEds());
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    EXPECT_EQ(pDevice->GetName(nullptr), "My device");
    // KEY_IS_MODULAR is added by the load and removed again by the release, as the check after the
    // release shows.
    EXPECT_NE(pDevice->_GetAt(KEY_IS_MODULAR), nullptr);
    // The rack's number is the configuration root's automatic index (the device took 0).
    EXPECT_EQ(Racks(pDevice), (std::vector<std::string>{"GRP_CHASSISMODULE_1"}));
    // The first load records the EDS defaults.
    EXPECT_EQ(ParamValue(pDevice, "Params\\Param1"), 10u);
    EXPECT_EQ(ParamValue(pDevice, "ParamsSaved\\Param1"), 10u);

    // The user's change survives a release and comes back at the next load.
    pDevice->SetValue("Params\\Param1", static_cast<DWORD>(42));
    // Release mode 0 copies Params into ParamsSaved, then drops the EDS data (vendor name, Params,
    // the modular flag) while keeping the rack group.
    ReleaseEquipmentEds(pDevice, 0);
    EXPECT_EQ(pDevice->_GetAt(EDS_DEVICE_VENDNAME), nullptr);
    EXPECT_EQ(pDevice->_GetAt(EDS_PARAMS), nullptr);
    EXPECT_EQ(pDevice->_GetAt(KEY_IS_MODULAR), nullptr);
    EXPECT_EQ(Racks(pDevice).size(), 1u);
    EXPECT_EQ(ParamValue(pDevice, "ParamsSaved\\Param1"), 42u);
    // The reload takes 42 from ParamsSaved rather than the EDS default of 10.
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    EXPECT_EQ(ParamValue(pDevice, "Params\\Param1"), 42u);
    EXPECT_EQ(Racks(pDevice), (std::vector<std::string>{"GRP_CHASSISMODULE_1"}));

    // Discarding forgets the change and keeps the earlier ParamsSaved.
    pDevice->SetValue("Params\\Param1", static_cast<DWORD>(7));
    // Release mode 2 drops the EDS data without saving, so the edit to 7 is lost and ParamsSaved
    // still holds 42.
    ReleaseEquipmentEds(pDevice, 2);
    EXPECT_EQ(pDevice->_GetAt(EDS_PARAMS), nullptr);
    EXPECT_EQ(ParamValue(pDevice, "ParamsSaved\\Param1"), 42u);
    // Releasing twice leaves ParamsSaved as the first release made it.
    ReleaseEquipmentEds(pDevice, 0);
    EXPECT_EQ(ParamValue(pDevice, "ParamsSaved\\Param1"), 42u);
    // Each load and release is wrapped in the wait display: "show" comes first and "hide" comes
    // last.
    EXPECT_EQ(m_wait.front(), "show Please wait analyzing EDS files");
    EXPECT_EQ(m_wait.back(), "hide");
}

TEST_F(DeviceNodesTest, FailedLoadsReportAndStop)
{
    CAppParamGroup* pMissing = AddDevice("00F3000C00990101.eds");
    // A file that cannot be read returns 0 and raises exactly one message box naming that file.
    EXPECT_EQ(LoadEquipmentEds(pMissing), 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Error analyzing file 00F3000C00990101.eds."}));
    // A stored name that climbs out of the library folder is never opened.
    m_boxes.clear();
    CAppParamGroup* pClimbing = AddDevice("../00F3000C00300101.eds");
    WriteEds(kRackAdapterFile, AdapterEds());
    EXPECT_EQ(LoadEquipmentEds(pClimbing), 0);
    EXPECT_EQ(pClimbing->_GetAt(EDS_DEVICE_VENDNAME), nullptr);
    // Without a file name there is nothing to load, and no message.
    m_boxes.clear();
    auto* pBare = m_pConfigRoot->SetAt("BARE", new CAppParamGroup("Bare"));
    // A node with no file name returns FALSE at once and raises no message box.
    EXPECT_FALSE(BuildDeviceFromEds(pBare, pBare, FALSE));
    EXPECT_TRUE(m_boxes.empty());
}

// A second load of an already loaded device loads only those rack modules whose file names are
// set. The empty name and the adapter's own file are not loaded into their modules.
TEST_F(DeviceNodesTest, ARackLoadsTheModulesWithFilesOfTheirOwn)
{
    WriteEds(kRackAdapterFile, AdapterEds());
    WriteEds(kPlainModuleFile, ModuleEds(80));
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    CAppParamGroup* pRack = GetRackGroup(pDevice);
    ASSERT_NE(pRack, nullptr);
    auto addModule = [this, pRack](const char* pszKey, const char* pszFile) {
        return AddNode(pRack, pszKey, pszFile, "Module");
    };
    CAppParamGroup* pFirst = addModule("GRP_MODULE_1", kPlainModuleFile);
    CAppParamGroup* pEmpty = addModule("GRP_MODULE_2", "");
    CAppParamGroup* pOwn = addModule("GRP_MODULE_3", kRackAdapterFile);
    CAppParamGroup* pSecond = addModule("GRP_MODULE_4", kPlainModuleFile);
    m_wait.clear();
    // The device is loaded already: only its modules are.
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    const std::string strModule = std::string(kPlainModuleFile);
    // Analysis is numbered 0 to 2 over the three modules with file names, so the module with an
    // empty name gets no step.
    EXPECT_EQ(m_wait, (std::vector<std::string>{"show Please wait analyzing EDS files",
                          "Analyzing  (0) " + strModule + ".", "Analyzing  (1) " + std::string(kRackAdapterFile) + ".",
                          "Analyzing  (2) " + strModule + ".", "hide"}));
    EXPECT_NE(pFirst->_GetAt(EDS_DEVICE_VENDNAME), nullptr);
    EXPECT_NE(pSecond->_GetAt(EDS_DEVICE_VENDNAME), nullptr);
    EXPECT_EQ(pEmpty->_GetAt(EDS_DEVICE_VENDNAME), nullptr);
    EXPECT_EQ(pOwn->_GetAt(EDS_DEVICE_VENDNAME), nullptr);
    EXPECT_NE(pFirst->_GetAt(KEY_PARAMS_SAVED), nullptr);

    // The release also clears the EDS data of the rack's modules, such as the vendor name and the
    // connection manager, but leaves each module's ParamsSaved in place.
    ReleaseEquipmentEds(pDevice, 0);
    EXPECT_EQ(pFirst->_GetAt(EDS_DEVICE_VENDNAME), nullptr);
    EXPECT_EQ(pSecond->_GetAt(EDS_CONNECTIONMANAGER), nullptr);
    EXPECT_NE(pSecond->_GetAt(KEY_PARAMS_SAVED), nullptr);
}

TEST_F(DeviceNodesTest, WithoutTheFullKeywordListReleaseDoesNothing)
{
    WriteEds(kRackAdapterFile, AdapterEds());
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    // The list is read at release time, after the load used it.
    CAppParamGroup* pLibrary = GetDeviceLibraryRoot();
    // With KEY_EDS_LIST_FULL removed from the library, the release below changes nothing: the
    // vendor name and the modular flag stay on the device.
    ASSERT_TRUE(pLibrary->RemoveParam(KEY_EDS_LIST_FULL));
    ReleaseEquipmentEds(pDevice, 0);
    EXPECT_NE(pDevice->_GetAt(EDS_DEVICE_VENDNAME), nullptr);
    EXPECT_NE(pDevice->_GetAt(KEY_IS_MODULAR), nullptr);
}

TEST_F(DeviceNodesTest, ModulesOfARackOptimisedAdapterGetTheirRackOptimisedConnection)
{
    WriteEds(kRackAdapterFile, AdapterEds());
    WriteEds(kRackModuleFile, ModuleEds(64));
    WriteEds(kPlainModuleFile, ModuleEds(80));
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    // The adapter's load must already hold its rack-optimised connection, since the module's copy
    // below is taken from it.
    ASSERT_NE(pDevice->_GetAt("CONNECTIONMANAGER\\243_Adapter_RackAdapter_Connection1"), nullptr);

    CAppParamGroup* pModule = AddNode(m_pConfigRoot, "MODULE", kRackModuleFile, "Module");
    // The adapter is passed as the second argument, so the module's load can take the adapter's
    // rack connection.
    ASSERT_TRUE(BuildDeviceFromEds(pModule, pDevice, FALSE));
    auto* pRack = dynamic_cast<CUserParamConnection*>(
        pModule->_GetAt("CONNECTIONMANAGER\\243_Module_Connection1Connection2"));
    ASSERT_NE(pRack, nullptr);
    // Only the Connection1Connection2 form of the rack connection exists on the module; the
    // Connection1Connection1 form is absent.
    EXPECT_EQ(pModule->_GetAt("CONNECTIONMANAGER\\243_Module_Connection1Connection1"), nullptr);
    EXPECT_EQ(pRack->GetName(nullptr), "Rack Optimization");
    EXPECT_EQ(pRack->GetHelp(), "This connection is defined by the EDS file and cannot be changed.");
    EXPECT_EQ(pRack->GetRackOptimization(), CUserParamConnection::RACK_OPT_MODULE);

    // A module the list does not name loads without one.
    CAppParamGroup* pPlain = AddNode(m_pConfigRoot, "PLAIN", kPlainModuleFile, "Plain");
    ASSERT_TRUE(BuildDeviceFromEds(pPlain, pDevice, FALSE));
    CAppParamGroup* pConnections = nullptr;
    ASSERT_TRUE(pPlain->GetAt(EDS_CONNECTIONMANAGER, pConnections));
    POSITION pos = pConnections->GetStartPosition();
    // No connection key of the plain module matches 243_MODULE*, so no rack connection was added
    // to it.
    EXPECT_EQ(pConnections->GetNextPtr("243_MODULE*", pos), nullptr);

    // Without the library's list the load fails with 11303.
    ASSERT_TRUE(GetDeviceLibraryRoot()->RemoveParam(KEY_RACK_OPT_MODULES));
    EXPECT_FALSE(BuildDeviceFromEds(pModule, pDevice, FALSE));
    EXPECT_TRUE(m_output.Has("File " + std::string(kRackModuleFile) +
                                 ". Module. Error during testing or adding rack optimization.\n",
        0));
}

// The adapter's file is not listed under ADAPTERS, so the adapter has no type-64 connection and
// the module's load has nothing to copy.
TEST_F(DeviceNodesTest, AnAdapterWithoutARackOptimisedConnectionGivesNoCopy)
{
    // Not listed under ADAPTERS: no type-64 connection.
    WriteEds("00F3000C00310101.eds", AdapterEds());
    WriteEds(kRackModuleFile, ModuleEds(64));
    CAppParamGroup* pDevice = AddDevice("00F3000C00310101.eds");
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    CAppParamGroup* pModule = AddNode(m_pConfigRoot, "MODULE", kRackModuleFile, "Module");
    ASSERT_TRUE(BuildDeviceFromEds(pModule, pDevice, FALSE));
    EXPECT_EQ(pModule->_GetAt("CONNECTIONMANAGER\\243_Module_Connection1Connection2"), nullptr);
}

// Each display group added for a connection takes the next free DISPLAY_CONN_n key (0, 1, 2), the
// connection's name "Owner", and type 4.
TEST_F(DeviceNodesTest, DisplayGroupsAreKeyedUniquelyAndTakeTheConnectionsName)
{
    WriteEds(kPlainModuleFile, ModuleEds(80));
    CAppParamGroup* pDevice = AddDevice(kPlainModuleFile);
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    auto* pConnection = dynamic_cast<CUserParamConnection*>(pDevice->_GetAt("CONNECTIONMANAGER\\Connection2"));
    ASSERT_NE(pConnection, nullptr);
    std::vector<std::string> keys;
    for (int i = 0; i < 3; ++i) {
        CAppParamGroup* pGroup = AddConnectionDisplayGroup(pDevice, pDevice, pConnection);
        ASSERT_NE(pGroup, nullptr);
        EXPECT_EQ(pGroup->GetName(nullptr), "Owner");
        EXPECT_EQ(GetConnectionType(pGroup), 4);
        keys.emplace_back(pGroup->GetKey().GetString());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"DISPLAY_CONN_0", "DISPLAY_CONN_1", "DISPLAY_CONN_2"}));
    // No template, no group.
    ASSERT_TRUE(GetUserConfigLink()->GetResources()->RemoveParam(KEY_SYS_CONST_CONN_TEMP));
    // Once KEY_SYS_CONST_CONN_TEMP is gone from the user configuration's resources, no display
    // group is built and the call returns null.
    EXPECT_EQ(AddConnectionDisplayGroup(pDevice, pDevice, pConnection), nullptr);
}

TEST_F(DeviceNodesTest, SameEdsFilesGenericMarksAndAdapterKinds)
{
    auto* pA = m_pConfigRoot->SetAt("A", new CAppParamGroup());
    auto* pB = m_pConfigRoot->SetAt("B", new CAppParamGroup());
    // Two nodes that both lack a file name count as the same file. Names that differ only in
    // letter case count as different files, so the comparison is case-sensitive.
    EXPECT_TRUE(IsSameEdsFile(pA, pB));
    pA->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue(CString("0001000c006c0101.eds"));
    pB->SetAt(KEY_INF_FILE_NAME, new CAppParamValue())->SetValue(CString("0001000C006C0101.eds"));
    EXPECT_FALSE(IsSameEdsFile(pA, pB));
    // The adapter kind and the slot data layout are chosen by file name. pA's name gives kind 0
    // with a size of 8 at offset 64. pB's name gives kind 1 with a size of 16 at offset 32. The
    // root, which has no name, gives kind 2.
    EXPECT_EQ(GetEdsAdapterKind(pA), 0);
    EXPECT_EQ(GetAdapterSlotDataSize(pA), 8);
    EXPECT_EQ(GetAdapterSlotDataOffset(pA), 64);
    pB->SetValue(KEY_INF_FILE_NAME, CString("0001000C005A0101.eds"));
    EXPECT_EQ(GetEdsAdapterKind(pB), 1);
    EXPECT_EQ(GetAdapterSlotDataSize(pB), 16);
    EXPECT_EQ(GetAdapterSlotDataOffset(pB), 32);
    EXPECT_EQ(GetEdsAdapterKind(m_pConfigRoot), 2);

    auto* pDevice = pA->SetAt("DEVICE", new CAppParamGroup());
    auto* pMark = pDevice->SetAt("579_Generic", new CAppParamNumeric());
    // The 579_Generic mark makes the node generic when its value is 1 but not when it is 2.
    pMark->SetValue(static_cast<long>(1));
    EXPECT_TRUE(IsGenericDevice(pA));
    pMark->SetValue(static_cast<long>(2));
    EXPECT_FALSE(IsGenericDevice(pA));
    pDevice->SetAt("243_GenericDisplayAll", new CAppParamNumeric())->SetValue(static_cast<long>(1));
    EXPECT_TRUE(IsGenericDisplayAll(pA));
    // Setting 243_GenericDisplayAll does not make the device advanced generic, because that needs
    // its own mark.
    EXPECT_FALSE(IsAdvanceGenericDevice(pA));
    // pB has no DEVICE child, so it carries no generic mark.
    EXPECT_FALSE(IsGenericDevice(pB));
}
