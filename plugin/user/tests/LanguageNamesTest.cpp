#include "user/LanguageNames.h"

#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The shipped descriptions and their French edition as the build writes it.
const CString kEnglish = TARVIC_SOURCE_DIR "/data/xml/";
const CString kFrench = TARVIC_BINARY_DIR "/data/XML_FR/";

CString At(const std::map<CString, CString>& names, const char* pszText)
{
    const auto it = names.find(pszText);
    return it == names.end() ? CString("(none)") : it->second;
}

} // namespace

// Each way, rows, values and the blanks that lead a name; names of the standard and codes stay out.
TEST(LanguageNames, PairTheTwoEditionsNameForName)
{
    const std::map<CString, CString> toFrench = ReadLanguageNames(kFrench, kEnglish);
    const std::map<CString, CString> toEnglish = ReadLanguageNames(kEnglish, kFrench);
    struct ST_CASE { const char* pszEnglish; const char* pszFrench; } const kCases[] = {
        {"Behaviour at Stop", "Comportement à l'arrêt"},  // conf_tcp.xml
        {"DHCP Enabled", "DHCP activé"},                   // lib_tcp.xml
        {"No", "Non"},                                     // an enumeration's text
        {"  IP Address", "  Adresse IP"},                  // a row under a heading
        {"EtherNet/IP Network", "Réseau EtherNet/IP"},     // net_tcp.xml
    };
    for (const ST_CASE& c : kCases) {
        EXPECT_EQ(CString(c.pszFrench), At(toFrench, c.pszEnglish)) << c.pszEnglish;
        EXPECT_EQ(CString(c.pszEnglish), At(toEnglish, c.pszFrench)) << c.pszFrench;
    }
    for (const char* pszKept : {"EtherNet/IP", "TCP/IP", "EQUIP_SERVER", "Rule Load Save"})
        EXPECT_EQ(0u, toFrench.count(pszKept)) << pszKept;
    EXPECT_TRUE(ReadLanguageNames(kEnglish, kEnglish).empty());
    EXPECT_TRUE(ReadLanguageNames(kFrench, "/nonexistent/").empty());
}

// A French file of another layout (one row more) cannot be paired: its names are not taken, the
// other files' are; a file that is not XML gives none either.
TEST(LanguageNames, AFileOfAnotherLayoutIsLeftOut)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(TARVIC_BINARY_DIR) / "language-names-test";
    fs::remove_all(folder);
    fs::create_directories(folder);
    for (const char* pszFile : {"lib_tcp.xml", "net_tcp.xml"})
        fs::copy_file(fs::path(kFrench.GetString()) / pszFile, folder / pszFile);
    std::ifstream in(fs::path(kFrench.GetString()) / "conf_tcp.xml");
    std::stringstream text;
    text << in.rdbuf();
    std::string strConf = text.str();
    const size_t nAt = strConf.find("<Param ");
    ASSERT_NE(std::string::npos, nAt);
    strConf.insert(nAt, "<Param Type=\"Value\" Key=\"EXTRA\" Name=\"En plus\" Value=\"\"/>");
    std::ofstream(folder / "conf_tcp.xml") << strConf;

    const std::map<CString, CString> toFrench = ReadLanguageNames((folder.string() + "/").c_str(), kEnglish);
    EXPECT_EQ(CString("(none)"), At(toFrench, "Behaviour at Stop"));
    EXPECT_EQ(CString("DHCP activé"), At(toFrench, "DHCP Enabled"));

    std::ofstream(folder / "lib_tcp.xml") << "<Description><Group Name=\"broken\"";
    EXPECT_EQ(CString("(none)"), At(ReadLanguageNames((folder.string() + "/").c_str(), kEnglish), "DHCP Enabled"));
    fs::remove_all(folder);
}

// A tree saved in English takes the French names of its rows and enumeration texts; a name the
// descriptions do not give (a device's, the user's) stays.
TEST(LanguageNames, ATreeTakesTheNamesItHolds)
{
    const std::map<CString, CString> toFrench = ReadLanguageNames(kFrench, kEnglish);
    auto pRoot = std::make_unique<CAppParamGroup>("EtherNet/IP Configuration");
    auto* pStop = pRoot->SetAt("STOP_BEHAVIOR", new CAppParamNumeric("Behaviour at Stop"));
    auto* pDhcp = pRoot->SetAt("NET_ENABLE_DHCP", new CAppParamEnumSingle("DHCP Enabled"));
    pDhcp->AddEntry(0, "No");
    pDhcp->AddEntry(1, "Yes");
    auto* pDevice = pRoot->SetAt("EQUIPMENT_1", new CAppParamGroup("Tarvic Test Adapter"));
    pDevice->SetAt("COMMENT", new CAppParamNumeric("Press line 2"));

    TakeLanguageNames(pRoot.get(), toFrench);
    EXPECT_EQ(CString("Configuration EtherNet/IP"), pRoot->GetName(nullptr));
    EXPECT_EQ(CString("Comportement à l'arrêt"), pStop->GetName(nullptr));
    EXPECT_EQ(CString("DHCP activé"), pDhcp->GetName(nullptr));
    DWORD dwValue = 0;
    CString strText;
    pDhcp->GetEntry(1, dwValue, strText);
    EXPECT_EQ(CString("Oui"), strText);
    EXPECT_EQ(1u, dwValue);
    EXPECT_EQ(CString("Tarvic Test Adapter"), pDevice->GetName(nullptr));

    TakeLanguageNames(pRoot.get(), ReadLanguageNames(kEnglish, kFrench));
    EXPECT_EQ(CString("Behaviour at Stop"), pStop->GetName(nullptr));
    pDhcp->GetEntry(0, dwValue, strText);
    EXPECT_EQ(CString("No"), strText);
}
