// The installed channel and library descriptions hold the constants the
// device tools copy: the rack, module and connection templates, the
// read-only connection help and the module's FTP folder, as the fixture
// loads them into each window's resources.
#include "DeviceNodesFixture.h"

#include "edscore/ToolEIP.h"
#include "edscore/UserParamConnection.h"

#include "user/LanguageNames.h"

#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamArray.h"

namespace {

CAppParamGroup* FirstChild(CAppParamGroup* pGroup)
{
    POSITION pos = pGroup != nullptr ? pGroup->GetStartPosition() : nullptr;
    CAppParam* p = pos != nullptr ? pGroup->GetNextPtr(pos) : nullptr;
    return p != nullptr ? p->GetGroup() : nullptr;
}

// Every text of the tree a reader sees, key by key: names, helps, units and choices.
void DumpTexts(CAppParam* pParam, const std::string& strIndent, std::string& strOut)
{
    strOut += strIndent + pParam->GetKey().GetString() + " [" + pParam->GetName(nullptr).GetString() + "] {" +
              pParam->GetHelp().GetString() + "}";
    if (auto* pNumeric = dynamic_cast<CAppParamNumeric*>(pParam))
        strOut += std::string(" (") + pNumeric->GetUnit(nullptr).GetString() + ")";
    if (auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pParam))
        for (UINT i = 0; i < pEnum->GetCount(); ++i) {
            DWORD dwValue = 0;
            CString strText;
            pEnum->GetEntry(i, dwValue, strText);
            strOut += " " + std::to_string(dwValue) + "=" + strText.GetString();
        }
    strOut += "\n";
    if (CAppParamGroup* pGroup = pParam->GetGroup())
        for (POSITION pos = pGroup->GetStartPosition(); pos != nullptr;)
            DumpTexts(pGroup->GetNextPtr(pos), strIndent + "  ", strOut);
}

std::string DumpTexts(CAppParam* pParam)
{
    std::string strOut;
    DumpTexts(pParam, "", strOut);
    return strOut;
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
    EXPECT_EQ(NumberOrAllOnes(pDisplay, KEY_GENERATE_ITEM), 1u);

    CAppParamGroup* pModule = AddModuleToChassis("Counter", kPlainModuleFile, 2, pRack);
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(pModule->GetAlias(), "GRP_MODULE");
    EXPECT_EQ(pModule->GetName(nullptr), "Counter");
    EXPECT_EQ(Text(pModule, KEY_INF_FILE_NAME), kPlainModuleFile);
    EXPECT_EQ(NumberOrAllOnes(pModule, KEY_INDEX_SLOT), 2u);
    SetupModuleConnection(pModule, pDevice);
    CAppParamGroup* pModuleDisplay = FirstChild(ChildGroup(pModule, KEY_DISPLAYGRP_CONN));
    ASSERT_NE(pModuleDisplay, nullptr);
    EXPECT_NE(pModuleDisplay->_GetAt(KEY_KEY_CONN), nullptr);

    // The module's own analysis writes its kind into the template's value.
    pModule->SetValue(KEY_EDS_TYPE, static_cast<long>(7));
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    EXPECT_EQ(NumberOrAllOnes(pModule, KEY_EDS_TYPE), 1u);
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

// A connection's display group gets the keying, time-out and identifier entries
// in the kinds their readers take: the check rules want enumerations, the
// block-file writer a keying kind 0 to 4 and a multiplier code 0 to 7.
TEST_F(DeviceShippedDataTest, TheConnectionTemplateCarriesKeyingTimeoutAndIdentifier)
{
    WriteEds(kRackAdapterFile, AdapterWithConnectionsEds());
    CAppParamGroup* pDevice = AddDevice(kRackAdapterFile);
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);

    auto values = [&](const char* pszKey) {
        std::vector<DWORD> values;
        auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pDisplay->_GetAt(pszKey));
        for (UINT i = 0; pEnum != nullptr && i < pEnum->GetCount(); ++i) {
            DWORD dw = 0;
            CString str;
            pEnum->GetEntry(i, dw, str);
            values.push_back(dw);
        }
        return values;
    };
    EXPECT_EQ(values(KEY_KEYING), (std::vector<DWORD>{0, 1, 2, 3, 4}));
    EXPECT_EQ(NumberOrAllOnes(pDisplay, KEY_KEYING), 1u);
    EXPECT_EQ(values(KEY_GEN_TIMEOUT_MULT), (std::vector<DWORD>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(NumberOrAllOnes(pDisplay, KEY_GEN_TIMEOUT_MULT), 0u);
    EXPECT_EQ(NumberOrAllOnes(pDisplay, KEY_GEN_CONN_ID), 0xFFFFu);
    EXPECT_EQ(values(KEY_KEYING_CUSTOM), (std::vector<DWORD>{0, 1}));
    // The custom key's entries start hidden (the kind is not custom) and ignore their field.
    for (const char* pszKey : {KEY_KEYING_CUSTOM, KEY_KEYING_VENDOR, KEY_KEYING_PRODUCT_TYPE, KEY_KEYING_PRODUCT_CODE,
                               KEY_KEYING_MAJOR_VERSION, KEY_KEYING_MINOR_VERSION}) {
        ASSERT_NE(pDisplay->_GetAt(pszKey), nullptr) << pszKey;
        EXPECT_TRUE(pDisplay->_GetAt(pszKey)->GetFlags() & CAppParam::EN_FLAG_HIDDEN) << pszKey;
        if (CString(pszKey) != KEY_KEYING_CUSTOM) {
            EXPECT_EQ(values(pszKey), (std::vector<DWORD>{0, 1})) << pszKey;
            EXPECT_EQ(NumberOrAllOnes(pDisplay, pszKey), 1u) << pszKey;
        }
    }
    EXPECT_NE(dynamic_cast<CAppParamArray*>(pDisplay->_GetAt(KEY_DISPLAY_PATH)), nullptr);
    // Each keying entry's profile names its check rule.
    for (const auto& [pszKey, pszRule] : {std::pair{KEY_KEYING, "Rule Valid Keying"},
                                          std::pair{KEY_KEYING_CUSTOM, "Rule Valid Custom Keying"}}) {
        CAppParamGroup* pProfile = GetUserConfigLink()->GetResources()->FindProfile(pDisplay->_GetAt(pszKey));
        ASSERT_NE(pProfile, nullptr) << pszKey;
        CString strRule;
        ASSERT_TRUE(pProfile->FindName("SYS_VALID", strRule, nullptr)) << pszKey;
        EXPECT_EQ(strRule, pszRule);
    }
}

// A device whose EDS file names its connection as the descriptions name a connection type ("Redundant
// Owner"), inserted in English and opened in French: the connection the block files and the image
// name, its display group and the device keep their names; the rows the descriptions and the analyser
// give read French. Opened in English again, every text is the one saved.
TEST_F(DeviceShippedDataTest, AConnectionNamedAsADescriptionTextKeepsItsNameInEitherLanguage)
{
    std::string strEds = DeviceEds(73);
    const size_t nAt = strEds.find("\"Owner\"");
    ASSERT_NE(nAt, std::string::npos);
    strEds.replace(nAt, 7, "\"Redundant Owner\"");
    WriteEds("00F3000C00490101.eds", strEds);
    CAppParamGroup* pDevice = AddDevice("00F3000C00490101.eds", "Vendor");
    ASSERT_EQ(LoadEquipmentEds(pDevice), 1);
    CAppParamGroup* pDisplay = BuildConfiguredConnections(pDevice, 0);
    ASSERT_NE(pDisplay, nullptr);
    CUserParamConnection* pConfigured = FindConfiguredConnection(pDisplay);
    ASSERT_NE(pConfigured, nullptr);
    ASSERT_EQ(pConfigured->GetName(nullptr), "Redundant Owner");
    const ST_TEMPLATE_TEXTS texts =
        ReadTemplateTexts(TARVIC_SOURCE_DIR "/data/xml/", TARVIC_BINARY_DIR "/data/XML_FR/");
    const std::string strSaved = DumpTexts(m_pConfigRoot);

    TakeLanguageNames(m_pConfigRoot, texts, LANGUAGE_FRENCH);
    EXPECT_EQ(pConfigured->GetName(nullptr), "Redundant Owner");
    EXPECT_EQ(pDisplay->GetName(nullptr), "Redundant Owner");
    EXPECT_EQ(pDevice->GetName(nullptr), "Vendor");
    const struct
    {
        const char* pszKey;
        const char* pszFrench;
    } kRows[] = {{KEY_GEN_RPI, "  RPI"}, {"GEN_CONN_ID", "Identifiant de connexion"},
                 {KEY_GEN_INPUT_MODE, "  Mode d'entrée"}, {KEY_GEN_INPUT_TRIGGER, "  Type de déclenchement"},
                 {KEY_GEN_INPUT_SIZE, "  Taille d'entrée"}};
    for (const auto& row : kRows) {
        CAppParam* pRow = pDisplay->_GetAt(row.pszKey);
        ASSERT_NE(pRow, nullptr) << row.pszKey;
        EXPECT_EQ(pRow->GetName(nullptr), row.pszFrench) << row.pszKey;
    }
    auto* pSize = dynamic_cast<CAppParamNumeric*>(pDisplay->_GetAt(KEY_GEN_INPUT_SIZE));
    ASSERT_NE(pSize, nullptr);
    EXPECT_EQ(pSize->GetUnit(nullptr), "octets");
    EXPECT_EQ(pDisplay->_GetAt("GEN_CONN_ID")->GetHelp(),
              "Le bit d'état de la connexion dans l'image d'entrée du module, donné à l'enregistrement de la "
              "configuration.");

    TakeLanguageNames(m_pConfigRoot, texts, LANGUAGE_ENGLISH);
    EXPECT_EQ(DumpTexts(m_pConfigRoot), strSaved);
}
