#include "user/LanguageNames.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The shipped descriptions and their French edition as the build writes it.
const CString kEnglish = TARVIC_SOURCE_DIR "/data/xml/";
const CString kFrench = TARVIC_BINARY_DIR "/data/XML_FR/";

const ST_TEMPLATE_TEXTS& Shipped()
{
    static const ST_TEMPLATE_TEXTS s_texts = ReadTemplateTexts(kEnglish, kFrench);
    return s_texts;
}

const ST_TEMPLATE_TEXTS* At(const ST_TEMPLATE_TEXTS& texts, std::initializer_list<const char*> keys)
{
    const ST_TEMPLATE_TEXTS* pTexts = &texts;
    for (const char* pszKey : keys) {
        CString strKey = pszKey;
        strKey.MakeUpper();
        const auto it = pTexts->members.find(strKey.GetString());
        if (it == pTexts->members.end())
            return nullptr;
        pTexts = &it->second;
    }
    return pTexts;
}

// Every text of the tree a reader sees, key by key: names, helps, units and choices.
void Dump(CAppParam* pParam, const std::string& strIndent, std::ostringstream& out)
{
    out << strIndent << pParam->GetKey().GetString() << " [" << pParam->GetName(nullptr).GetString() << "] {"
        << pParam->GetHelp().GetString() << "}";
    if (auto* pNumeric = dynamic_cast<CAppParamNumeric*>(pParam))
        out << " (" << pNumeric->GetUnit(nullptr).GetString() << ")";
    if (auto* pEnum = dynamic_cast<CAppParamEnumSingle*>(pParam))
        for (UINT i = 0; i < pEnum->GetCount(); ++i) {
            DWORD dwValue = 0;
            CString strText;
            pEnum->GetEntry(i, dwValue, strText);
            out << " " << dwValue << "=" << strText.GetString();
        }
    out << "\n";
    if (CAppParamGroup* pGroup = pParam->GetGroup())
        for (POSITION pos = pGroup->GetStartPosition(); pos != nullptr;)
            Dump(pGroup->GetNextPtr(pos), strIndent + "  ", out);
}

std::string Dump(CAppParam* pParam)
{
    std::ostringstream out;
    Dump(pParam, "", out);
    return out.str();
}

CAppParamEnumSingle* Choice(CAppParamGroup* pGroup, const char* pszKey, const char* pszName,
                            std::initializer_list<std::pair<DWORD, const char*>> entries)
{
    auto* pEnum = pGroup->SetAt(pszKey, new CAppParamEnumSingle(pszName));
    for (const auto& [dwValue, pszText] : entries)
        pEnum->AddEntry(dwValue, pszText);
    return pEnum;
}

CString Entry(CAppParamEnumSingle* pEnum, UINT nIndex)
{
    DWORD dwValue = 0;
    CString strText;
    pEnum->GetEntry(nIndex, dwValue, strText);
    return strText;
}

CString Name(CAppParamGroup* pGroup, const char* pszPath)
{
    CAppParam* pParam = pGroup->_GetAt(pszPath);
    return pParam != nullptr ? pParam->GetName(nullptr) : CString("(none)");
}

} // namespace

// The two editions are paired by key path: a template's texts in English and French, its choices' by
// value. Texts two keys share in French ("Constructeur" for "Vendor" and "Manufacturer", "DNS activé")
// stay apart, each with its own English; "Owned" and "Reserved" differ in French too; the French
// edition carries the connection rows' helps in French.
TEST(LanguageNames, TheEditionsArePairedByKey)
{
    struct ST_CASE
    {
        std::initializer_list<const char*> path;
        const char* pszEnglish;
        const char* pszFrench;
    };
    const ST_CASE kCases[] = {
        {{"conf_tcp.xml", "SYS_ROOT", "CHANNEL", "GEN_GROUP_ETHERNET_IP", "STOP_BEHAVIOR"}, "Behaviour at Stop",
         "Comportement à l'arrêt"},
        {{"conf_tcp.xml", "SYS_ROOT"}, "EtherNet/IP Configuration", "Configuration EtherNet/IP"},
        {{"lib_tcp.xml", "SYS_ROOT", "ETHERNETIP_EDS", "NET_ENABLE_DHCP"}, "DHCP Enabled", "DHCP activé"},
        {{"conf_tcp.xml", "@SYS_CONST", "EXP_CONN_PROPERTIES", "EXP_CONN_OTRESERVED"}, "  Reserved", "  Réservé"},
        {{"lib_tcp.xml", "@SYS_CONST", "MODULE_INFO", "OWNED"}, "  Owned", "  Possédé"},
        {{"conf_tcp.xml", "@SYS_CONST", "CONN_TEMP", "KEYING_VENDOR"}, "Vendor", "Constructeur"},
        {{"conf_tcp.xml", "@SYS_CONST", "ONLINE_ADDRESS", "ENABLE_DNS"}, "DNS Enabled", "DNS activé"},
        {{"lib_tcp.xml", "@SYS_CONST", "TCPIP_INFO", "TCPIP_DNS_ENABLE"}, "  DNS Enable", "  DNS activé"},
        // A name holding "->" is a name like any other in the French edition.
        {{"conf_tcp.xml", "@SYS_CONST", "EXP_CONN_PROPERTIES", "EXP_CONN_FLAGS_TO_REAL_TIME_FORMAT"},
         "  T->O Real Time Format", "  Format temps réel T->O"},
    };
    for (const ST_CASE& c : kCases) {
        const ST_TEMPLATE_TEXTS* pTexts = At(Shipped(), c.path);
        ASSERT_NE(nullptr, pTexts) << c.pszEnglish;
        EXPECT_EQ(CString(c.pszEnglish), pTexts->astrName[LANGUAGE_ENGLISH]);
        EXPECT_EQ(CString(c.pszFrench), pTexts->astrName[LANGUAGE_FRENCH]);
    }

    const ST_TEMPLATE_TEXTS* pType = At(Shipped(), {"conf_tcp.xml", "@SYS_CONST", "CONN_TEMP", "CONNTYPE"});
    ASSERT_NE(nullptr, pType);
    ASSERT_EQ(1u, pType->entries.count(8));
    EXPECT_EQ(CString("Redundant Owner"), pType->entries.at(8).first);
    EXPECT_EQ(CString("Propriétaire redondant"), pType->entries.at(8).second);

    // A unit is paired as a name is.
    const ST_TEMPLATE_TEXTS* pMax =
        At(Shipped(), {"conf_tcp.xml", "SYS_ROOT", "CHANNEL", "GEN_GROUP_GENERAL", "GEN_INPUT_MAX_SIZE"});
    ASSERT_NE(nullptr, pMax);
    EXPECT_EQ(CString("words"), pMax->astrUnit[LANGUAGE_ENGLISH]);
    EXPECT_EQ(CString("mots"), pMax->astrUnit[LANGUAGE_FRENCH]);

    // Every help of a connection's rows has its French.
    const ST_TEMPLATE_TEXTS* pConnection = At(Shipped(), {"conf_tcp.xml", "@SYS_CONST", "CONN_TEMP"});
    ASSERT_NE(nullptr, pConnection);
    int nHelps = 0;
    for (const auto& [key, row] : pConnection->members)
        if (!row.astrHelp[LANGUAGE_ENGLISH].IsEmpty()) {
            ++nHelps;
            EXPECT_NE(row.astrHelp[LANGUAGE_ENGLISH], row.astrHelp[LANGUAGE_FRENCH]) << key;
        }
    EXPECT_GE(nHelps, 3);
    EXPECT_EQ(CString("Le bit d'état de la connexion dans l'image d'entrée du module, donné à l'enregistrement de la "
                      "configuration."),
              pConnection->members.at("GEN_CONN_ID").astrHelp[LANGUAGE_FRENCH]);
    // A help topic names a section of the help file in both editions.
    const ST_TEMPLATE_TEXTS* pTopic = At(Shipped(), {"conf_tcp.xml", "@CHANNEL", "SYS_HELP_CHM1"});
    ASSERT_NE(nullptr, pTopic);
    EXPECT_EQ(CString("General tab"), pTopic->astrHelp[LANGUAGE_FRENCH]);

    EXPECT_TRUE(ReadTemplateTexts(kEnglish, kEnglish).members.empty());
    EXPECT_TRUE(ReadTemplateTexts(kEnglish, "/nonexistent/").members.empty());
}

// A file that is no description gives no texts; the other file's still pair.
TEST(LanguageNames, AFileThatIsNoDescriptionIsLeftOut)
{
    namespace fs = std::filesystem;
    const CTempDir folder;
    ASSERT_TRUE(folder.IsValid());
    fs::copy_file(fs::path(kFrench.GetString()) / "conf_tcp.xml", folder.Path() / "conf_tcp.xml");
    std::ofstream(folder.Path() / "lib_tcp.xml") << "<Description><Group Key=\"SYS_ROOT\" Name=\"broken\"";
    const ST_TEMPLATE_TEXTS texts = ReadTemplateTexts(kEnglish, folder.File("").c_str());
    EXPECT_EQ(nullptr, At(texts, {"lib_tcp.xml"}));
    ASSERT_NE(nullptr, At(texts, {"conf_tcp.xml", "SYS_ROOT"}));
}

// A channel saved in English, opened in French: the rows the descriptions and the analyser give take
// their French texts; the names an EDS file or the user gave stay, even those that read as texts of the
// descriptions ("Redundant Owner", "Connection", "Chassis"). Opened in English again, every text is the
// one saved.
TEST(LanguageNames, RowsTakeTheLanguageAndNamesFromTheEdsStay)
{
    auto pRoot = std::make_unique<CAppParamGroup>("EtherNet/IP Configuration");
    pRoot->SetAt("CHANNEL", new CAppParamGroup("Channel"))
        ->SetAt("GEN_GROUP_ETHERNET_IP", new CAppParamGroup("EtherNet/IP"))
        ->SetAt("STOP_BEHAVIOR", new CAppParamNumeric("Behaviour at Stop"));

    auto* pDevice = pRoot->SetAt("EQUIPMENT_1", new CAppParamGroup("Redundant Owner"));
    pDevice->SetAlias("EQUIPMENT_PROFILE_EIP");
    pDevice->SetAt("COMMENT", new CAppParamNumeric("Comment"));
    Choice(pDevice, "NET_ENABLE_DHCP", "DHCP Enabled", {{0, "No"}, {1, "Yes"}});
    auto* pPort = pDevice->SetAt("ONLINE_ADDRESS", new CAppParamGroup("Port Configuration"));
    Choice(pPort, "ENABLE_DNS", "DNS Enabled", {{0, "No"}, {1, "Yes"}});
    // The EDS file's sections and keywords, and a connection of its own name.
    auto* pSection = pDevice->SetAt("Device", new CAppParamGroup("Device"));
    pSection->SetAt("VendName", new CAppParamNumeric("Vendor Name"));
    auto* pManager = pDevice->SetAt("ConnectionManager", new CAppParamGroup("Connection Manager"));
    pManager->SetAt("Connection1", new CAppParamGroup("Redundant Owner"));

    auto* pDisplay = pDevice->SetAt("DISPLAYGRP_CONN", new CAppParamGroup());
    auto* pOwner = pDisplay->SetAt("DISPLAY_CONN1", new CAppParamGroup("Redundant Owner"));
    pOwner->SetHelp("Redundant Owner");
    Choice(pOwner, "CONNTYPE", "Connection Type", {{1, "Listen Only"}, {8, "Redundant Owner"}});
    pOwner->SetAt("GEN_CONN_ID", new CAppParamNumeric("Connection ID"))
        ->SetHelp("The connection's health bit in the module's input image, given when the configuration is saved.");
    Choice(pOwner, "KEYING_VENDOR", "Vendor", {{0, "Must Match"}});
    Choice(pOwner, "GEN_INPUT_MODE", "  Input Mode", {{2, "Multicast"}, {4, "Point to Point"}})
        ->SetHelp("Transmission mode of the packets that carry the input data: point to point, multicast or null.");
    Choice(pOwner, "GEN_INPUT_TRIGGER", "  Trigger Type", {{1, "Cyclic"}, {2, "Change of State"}});
    Choice(pOwner, "GEN_INPUT_PRIORITY", "  Priority", {{4, "Scheduled"}});
    Choice(pOwner, "GEN_INPUT_TYPE", "  Input Type", {{1, "Fixed"}});
    auto* pSize = pOwner->SetAt("GEN_INPUT_SIZE", new CAppParamNumeric("  Input Size"));
    pSize->SetUnit("bytes");
    pSize->SetHelp("Input size in bytes.\r\nThe default size in the EDS file is 8 bytes.");
    pOwner->SetAt("EXP_CONN_PROPERTIES", new CAppParamGroup("Connection Information"))
        ->SetAt("EXP_CONN_OTRESERVED", new CAppParamNumeric("  Reserved"));
    pDisplay->SetAt("DISPLAY_CONN2", new CAppParamGroup("Connection"));

    auto* pRack = pDevice->SetAt("GRP_CHASSISMODULE_1", new CAppParamGroup("Chassis"));
    auto* pModule = pRack->SetAt("GRP_MODULE_1", new CAppParamGroup("Module"));
    pModule->SetAlias("GRP_MODULE");
    pModule->SetAt("INF_FILE_NAME", new CAppParamNumeric("EDS File"));

    const std::string strSaved = Dump(pRoot.get());
    TakeLanguageNames(pRoot.get(), Shipped(), LANGUAGE_FRENCH);

    struct ST_ROW
    {
        const char* pszPath;
        const char* pszFrench;
    };
    const ST_ROW kRows[] = {
        {"CHANNEL\\GEN_GROUP_ETHERNET_IP\\STOP_BEHAVIOR", "Comportement à l'arrêt"},
        {"EQUIPMENT_1\\NET_ENABLE_DHCP", "DHCP activé"},
        {"EQUIPMENT_1\\ONLINE_ADDRESS\\ENABLE_DNS", "DNS activé"},
        {"EQUIPMENT_1\\Device\\VendName", "Nom du constructeur"},
        {"EQUIPMENT_1\\DISPLAYGRP_CONN\\DISPLAY_CONN1\\CONNTYPE", "Type de connexion"},
        {"EQUIPMENT_1\\DISPLAYGRP_CONN\\DISPLAY_CONN1\\KEYING_VENDOR", "Constructeur"},
        {"EQUIPMENT_1\\DISPLAYGRP_CONN\\DISPLAY_CONN1\\GEN_INPUT_MODE", "  Mode d'entrée"},
        {"EQUIPMENT_1\\DISPLAYGRP_CONN\\DISPLAY_CONN1\\GEN_INPUT_TRIGGER", "  Type de déclenchement"},
        {"EQUIPMENT_1\\DISPLAYGRP_CONN\\DISPLAY_CONN1\\GEN_INPUT_SIZE", "  Taille d'entrée"},
        {"EQUIPMENT_1\\DISPLAYGRP_CONN\\DISPLAY_CONN1\\EXP_CONN_PROPERTIES\\EXP_CONN_OTRESERVED", "  Réservé"},
        {"EQUIPMENT_1\\GRP_CHASSISMODULE_1\\GRP_MODULE_1\\INF_FILE_NAME", "Fichier EDS"},
        // The names the EDS file and the user gave.
        {"EQUIPMENT_1", "Redundant Owner"},
        {"EQUIPMENT_1\\ConnectionManager\\Connection1", "Redundant Owner"},
        {"EQUIPMENT_1\\DISPLAYGRP_CONN\\DISPLAY_CONN1", "Redundant Owner"},
        {"EQUIPMENT_1\\DISPLAYGRP_CONN\\DISPLAY_CONN2", "Connection"},
        {"EQUIPMENT_1\\GRP_CHASSISMODULE_1", "Chassis"},
        {"EQUIPMENT_1\\GRP_CHASSISMODULE_1\\GRP_MODULE_1", "Module"},
    };
    for (const ST_ROW& row : kRows)
        EXPECT_EQ(CString(row.pszFrench), Name(pRoot.get(), row.pszPath)) << row.pszPath;
    EXPECT_EQ(CString("Configuration EtherNet/IP"), pRoot->GetName(nullptr));

    auto* pType = dynamic_cast<CAppParamEnumSingle*>(pOwner->_GetAt("CONNTYPE"));
    EXPECT_EQ(CString("Propriétaire redondant"), Entry(pType, 1));
    EXPECT_EQ(CString("Point à point"), Entry(dynamic_cast<CAppParamEnumSingle*>(pOwner->_GetAt("GEN_INPUT_MODE")), 1));
    EXPECT_EQ(CString("Cyclique"), Entry(dynamic_cast<CAppParamEnumSingle*>(pOwner->_GetAt("GEN_INPUT_TRIGGER")), 0));
    EXPECT_EQ(CString("Planifiée"), Entry(dynamic_cast<CAppParamEnumSingle*>(pOwner->_GetAt("GEN_INPUT_PRIORITY")), 0));
    EXPECT_EQ(CString("Fixe"), Entry(dynamic_cast<CAppParamEnumSingle*>(pOwner->_GetAt("GEN_INPUT_TYPE")), 0));
    EXPECT_EQ(CString("octets"), pSize->GetUnit(nullptr));
    EXPECT_EQ(CString("Taille d'entrée en octets.\r\nLa taille par défaut dans le fichier EDS est 8 octets."),
              pSize->GetHelp());
    EXPECT_EQ(CString("Le bit d'état de la connexion dans l'image d'entrée du module, donné à l'enregistrement de la "
                      "configuration."),
              pOwner->_GetAt("GEN_CONN_ID")->GetHelp());
    EXPECT_EQ(CString("Redundant Owner"), pOwner->GetHelp());

    // Back in English every text is the saved one, each of the rows that share a French text its own.
    TakeLanguageNames(pRoot.get(), Shipped(), LANGUAGE_ENGLISH);
    EXPECT_EQ(strSaved, Dump(pRoot.get()));
    // A tree already in the language changes nothing.
    TakeLanguageNames(pRoot.get(), Shipped(), LANGUAGE_ENGLISH);
    EXPECT_EQ(strSaved, Dump(pRoot.get()));
}

// A channel saved in French reads in English: the rows that share a French text ("Réservé" for the
// two "Reserved" rows, "Constructeur") each take their own English.
TEST(LanguageNames, TextsOneFrenchGivesTwoRowsGoBackToTheirOwn)
{
    auto pRoot = std::make_unique<CAppParamGroup>("Configuration EtherNet/IP");
    auto* pDevice = pRoot->SetAt("EQUIPMENT_1", new CAppParamGroup("Vendor"));
    pDevice->SetAlias("EQUIPMENT_PROFILE_EIP");
    auto* pConnection =
        pDevice->SetAt("DISPLAYGRP_CONN", new CAppParamGroup())->SetAt("DISPLAY_CONN1", new CAppParamGroup("Owned"));
    pConnection->SetAt("KEYING_VENDOR", new CAppParamNumeric("Constructeur"));
    auto* pProperties = pConnection->SetAt("EXP_CONN_PROPERTIES", new CAppParamGroup("Informations de connexion"));
    pProperties->SetAt("EXP_CONN_OTRESERVED", new CAppParamNumeric("  Réservé"));
    pProperties->SetAt("EXP_CONN_TORESERVED", new CAppParamNumeric("  Réservé"));

    TakeLanguageNames(pRoot.get(), Shipped(), LANGUAGE_ENGLISH);
    EXPECT_EQ(CString("Vendor"), Name(pConnection, "KEYING_VENDOR"));
    EXPECT_EQ(CString("  Reserved"), Name(pProperties, "EXP_CONN_OTRESERVED"));
    EXPECT_EQ(CString("  Reserved"), Name(pProperties, "EXP_CONN_TORESERVED"));
    EXPECT_EQ(CString("Vendor"), pDevice->GetName(nullptr));
    EXPECT_EQ(CString("Owned"), pConnection->GetName(nullptr));
}
