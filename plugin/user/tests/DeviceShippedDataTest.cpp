// The installed channel and library descriptions hold the constants the
// device tools copy: the rack, module and connection templates, the
// read-only connection help and the module's FTP folder. The fixture's
// templates made in code are replaced by what the shipped files load into
// each window's resources.
#include "DeviceNodesFixture.h"

#include "edscore/UserParamConnection.h"

#include "vantor/AppParamNumeric.h"
#include "vantor/AppStreamXML.h"

namespace {

std::string AdapterWithConnectionsEds()
{
    return DeviceSection(243, 12, 48, "Rack Adapter") + "[Device Classification]\n Class1 = EtherNetIP;\n" +
           ConnectionSections("Timeout") + "[Modular]\n Width = 1, 0;\n Rack1 = 1, 22, 33, 1, 1, , , , 1, 2, 3;\n";
}

CAppParamGroup* Child(CAppParamGroup* pNode, const char* pszKey)
{
    CAppParam* p = pNode != nullptr ? pNode->_GetAt(pszKey) : nullptr;
    return p != nullptr ? p->GetGroup() : nullptr;
}

CAppParamGroup* FirstChild(CAppParamGroup* pGroup)
{
    POSITION pos = pGroup != nullptr ? pGroup->GetStartPosition() : nullptr;
    CAppParam* p = pos != nullptr ? pGroup->GetNextPtr(pos) : nullptr;
    return p != nullptr ? p->GetGroup() : nullptr;
}

DWORD Number(CAppParamGroup* pNode, const char* pszKey)
{
    DWORD dw = 0xFFFFFFFFu;
    if (pNode != nullptr)
        pNode->GetValue(pszKey, dw);
    return dw;
}

} // namespace

class DeviceShippedDataTest : public DeviceNodesTest
{
protected:
    void SetUp() override
    {
        DeviceNodesTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(LoadShipped(GetUserConfigLink()->GetResources(), "conf_tcp"));
        ASSERT_NO_FATAL_FAILURE(LoadShipped(GetEquipListLink()->GetResources(), "lib_tcp"));
    }
    // Loads the installed description as a window does, filling its resources.
    void LoadShipped(CAppResources* pResources, const char* pszName)
    {
        ASSERT_NE(pResources, nullptr);
        pResources->RemoveParam("SYS_CONST");
        const std::string strFile = std::string(pszName) + ".xml";
        CopyShipped(pszName);
        std::unique_ptr<CAppParamGroup> pRoot;
        try {
            pRoot.reset(CAppStreamXML::Load(pszName, pResources, "SYS_ROOT"));
        } catch (CAppException& e) {
            FAIL() << strFile << ": " << static_cast<const char*>(e.GetMessage());
        }
        ASSERT_NE(pRoot, nullptr) << strFile;
        ASSERT_NE(pResources->_GetAt("SYS_CONST"), nullptr) << strFile;
    }
};

TEST_F(DeviceShippedDataTest, AModularDeviceGetsItsRackModuleAndConnectionFromTheInstalledTemplates)
{
    WriteEds(kRackAdapterFile, AdapterWithConnectionsEds());
    WriteEds(kPlainModuleFile, ModuleEds(80));
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);

    CAppParamGroup* pRack = GetRackGroup(pDevice);
    ASSERT_NE(pRack, nullptr);
    EXPECT_EQ(pRack->GetKey().Left(18), "GRP_CHASSISMODULE_");
    EXPECT_EQ(pRack->GetAlias(), "CHASSIS_INFOS");

    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    EXPECT_EQ(pDisplay->GetName(nullptr), "Owner");
    EXPECT_EQ(GetConnectionType(pDisplay), EN_CONN_TYPE_EXCLUSIVE_OWNER);
    EXPECT_EQ(Text(pDisplay, KEY_KEY_CONN), "Connection2_0");
    ASSERT_NE(FindConfiguredConnection(pDisplay), nullptr);
    EXPECT_NE(dynamic_cast<CAppParamNumeric*>(pDisplay->_GetAt(KEY_GEN_RPI)), nullptr);
    // A new connection's items are still to be made.
    EXPECT_EQ(Number(pDisplay, KEY_GENERATE_ITEM), 1u);

    CAppParamGroup* pModule = AddModuleToChassis("Counter", kPlainModuleFile, 2, pRack);
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(pModule->GetAlias(), "GRP_MODULE");
    EXPECT_EQ(pModule->GetName(nullptr), "Counter");
    EXPECT_EQ(Text(pModule, KEY_INF_FILE_NAME), kPlainModuleFile);
    EXPECT_EQ(Number(pModule, KEY_INDEX_SLOT), 2u);
    SetupModuleConnection(pModule, pDevice);
    CAppParamGroup* pModuleDisplay = FirstChild(Child(pModule, KEY_DISPLAYGRP_CONN));
    ASSERT_NE(pModuleDisplay, nullptr);
    EXPECT_NE(pModuleDisplay->_GetAt(KEY_KEY_CONN), nullptr);

    // The module's own analysis writes its kind into the template's value.
    pModule->SetValue(KEY_EDS_TYPE, static_cast<long>(7));
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    EXPECT_EQ(Number(pModule, KEY_EDS_TYPE), 1u);
}

TEST_F(DeviceShippedDataTest, ReadOnlyHelpAndFtpFolderAreInstalled)
{
    CAppParamValue param;
    SetReadOnlyConnectionHelp(&param);
    EXPECT_EQ(param.GetHelp(), "This connection is defined by the EDS file and cannot be changed.");
    CString strPath;
    ASSERT_TRUE(GetUserConfigLink()->GetResources()->GetValue("SYS_CONST\\FTP_PATH", strPath));
    EXPECT_EQ(strPath, "conf");
}

// The port configuration's group holds every key the port settings exchange
// with a device, under its four headings, which are never edited.
TEST_F(DeviceShippedDataTest, TheOnlineAddressGroupHoldsThePortSettings)
{
    CAppParam* pGroup = GetUserConfigLink()->GetResources()->_GetAt("SYS_CONST\\ONLINE_ADDRESS");
    ASSERT_NE(pGroup, nullptr);
    ASSERT_NE(pGroup->GetGroup(), nullptr);
    for (const char* pszKey : {"ENABLE_ADDRESS_TYPE", "ENABLE_DNS", "GEN_IPADDR", "GEN_NEWIPADDR", "GEN_IPMASK",
                               "GEN_IPGATEWAY", "GEN_PRIMARY_DNS", "GEN_SECONDARY_DNS", "GEN_DOMAIN", "NET_HOST",
                               "AUTO_PORT_DUPLEX", "PORT_SPEED", "DUPLEX"})
        EXPECT_NE(pGroup->GetGroup()->_GetAt(pszKey), nullptr) << pszKey;
    for (const char* pszKey : {"GENERAL_GRP", "IP_GRP", "HOST_GRP", "PHYS_GRP"}) {
        CAppParam* pHeading = pGroup->GetGroup()->_GetAt(pszKey);
        ASSERT_NE(pHeading, nullptr) << pszKey;
        EXPECT_EQ(pHeading->GetFlags() & 0x42, 0x42u) << pszKey;
    }
    CByteArray arr;
    pGroup->GetGroup()->_GetAt("GEN_NEWIPADDR")->GetData(arr);
    EXPECT_EQ(arr.GetSize(), 4);
}
