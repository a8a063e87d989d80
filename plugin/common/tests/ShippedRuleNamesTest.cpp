// Every rule and link the plug-in and the library register under a title is
// named by a profile of the installed descriptions, or stands in the short
// table below with the reason it is reached another way. The titles are read
// from the class registry of the plug-in as the program loads it, so a rule
// registered tomorrow fails here until a profile names it; a rule's code and
// tests alone cannot show that the installed program ever runs it.
#include "PluginInstall.h"

#include "vantor/AppDynamic.h"
#include "vantor/AppLnkWnd.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"

#include "platform/Module.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Titles no profile names, each with the reason.
struct ST_UNNAMED
{
    const char* pszTitle;
    const char* pszReason;
};
const ST_UNNAMED kUnnamed[] = {
    // The plug-in's bases: the EtherNet/IP profiles name their EtherNet/IP kinds.
    {"Rule ", "the class of an empty rule name: there is no title to name"},
    {"Rule Equipment Icon", "base of the icon rules; devices name Equipment Icon Diag"},
    {"Rule Interface Tag Console", "base of the item-database rules"},
    {"Rule Kestrane Number", "the framework's number text; the EtherNet/IP labels make their own"},
    {"Rule Link Info", "the framework's linked-parameter guard; no EtherNet/IP parameter is linked so"},
    {"Rule Command EDS Management", "a library command the plug-in does not bind"},
    // The library's general kinds that the EtherNet/IP descriptions do not use.
    {"Rule Multi Columns", "library kind"},
    {"Rule Multi Columns by Group", "library kind"},
    {"Rule Filter By Alias", "library kind"},
    {"Rule Filter By Value", "library kind"},
    {"Rule Array Dump Ext", "library kind"},
    {"Link ConfigList", "library kind"},
    {"Link List Filter", "library kind"},
    {"Link List Multi Columns", "library kind"},
    {"Link Tree", "library kind"},
    {"Link Debug", "the debug sheet is created by its class, not by title"},
    {"Link STRUCT", "a structure definition names its editor STRUCT__, which is no title"},
};

// The names of the SYS_ entries of every profile of one installed description.
void CollectProfileNames(const std::filesystem::path& file, std::vector<std::string>& names)
{
    QFile xml(QString::fromStdString(file.string()));
    ASSERT_TRUE(xml.open(QIODevice::ReadOnly)) << file;
    QXmlStreamReader reader(&xml);
    int nResourcesDepth = 0;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (nResourcesDepth > 0 || reader.name() == QLatin1String("Resources"))
                ++nResourcesDepth;
            const QXmlStreamAttributes attributes = reader.attributes();
            if (nResourcesDepth > 0 && attributes.value("Key").startsWith(QLatin1String("SYS_")) &&
                attributes.hasAttribute("Name"))
                names.push_back(attributes.value("Name").toString().toStdString());
        } else if (reader.isEndElement() && nResourcesDepth > 0) {
            --nResourcesDepth;
        }
    }
    ASSERT_FALSE(reader.hasError()) << file << ": " << reader.errorString().toStdString();
}

// The names of the SYS_ entries under a group, at any depth.
void CollectEntryNames(CAppParamGroup* pGroup, std::vector<std::string>& names)
{
    for (POSITION pos = pGroup->GetStartPosition(); pos != nullptr;) {
        CAppParam* pParam = pGroup->GetNextPtr(pos);
        if (pParam == nullptr)
            continue;
        if (pParam->GetKey().Left(4).CompareNoCase("SYS_") == 0)
            names.emplace_back(pParam->GetName(nullptr).GetString());
        if (CAppParamGroup* pChild = pParam->GetGroup())
            CollectEntryNames(pChild, names);
    }
}

class ShippedRuleNamesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_install.IsValid()) << "cannot make the installation folders";
        ASSERT_TRUE(m_install.Register()) << "cannot write the registry store";
        m_hPlugin = LoadLibrary(TARVIC_PLUGIN_PATH);
        ASSERT_NE(m_hPlugin, nullptr) << "cannot load " << TARVIC_PLUGIN_PATH;
    }
    void TearDown() override
    {
        if (m_hPlugin != nullptr)
            FreeLibrary(m_hPlugin);
        CPluginInstall::Unregister();
    }

    // Title -> upper-cased class name of every rule and link the loaded plug-in can create by title.
    static std::map<std::string, std::string> RegisteredTitles()
    {
        std::map<std::string, std::string> titles;
        CAppDynamic::KEY_REGISTER_CLASS* pContext = CAppDynamic::GetCurrentContext();
        if (pContext == nullptr)
            return titles;
        for (POSITION pos = pContext->m_pClassTable->GetStartPosition(); pos != nullptr;) {
            const CString strClass = pContext->m_pClassTable->GetKeyAt(pos);
            const CAppDynamic::ST_REGISTER_CLASS* pRecord = pContext->m_pClassTable->GetNext(pos);
            if (pRecord == nullptr || pRecord->m_lpszAlias == nullptr || *pRecord->m_lpszAlias == '\0')
                continue;
            if (CAppDynamic::IsDerivedFrom(pRecord->m_pRuntimeClass, CAppRule::GetThisClass()) ||
                CAppDynamic::IsDerivedFrom(pRecord->m_pRuntimeClass, CAppLnkWnd::GetThisClass()))
                titles.emplace(pRecord->m_lpszAlias, strClass.GetString());
        }
        return titles;
    }

    // The classes the profiles name, found as the library finds them: the installed
    // descriptions' profiles and those the classes give themselves (a parameter kind's
    // profile names its editing link).
    std::set<std::string> NamedClasses()
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_install.XmlFolder()))
            if (entry.path().extension() == ".xml")
                CollectProfileNames(entry.path(), names);
        CAppResources resources;
        resources.Init();
        CollectEntryNames(&resources, names);
        std::set<std::string> classes;
        for (const std::string& strName : names)
            for (const char* pszPrefix : {"Rule ", "Link "})
                classes.insert(CAppDynamic::GetClassByAlias(strName.c_str(), pszPrefix).GetString());
        return classes;
    }

    CPluginInstall m_install;
    HMODULE m_hPlugin = nullptr;
};

TEST_F(ShippedRuleNamesTest, EveryRegisteredRuleAndLinkIsNamedByAProfile)
{
    const std::map<std::string, std::string> titles = RegisteredTitles();
    // The plug-in's own rules are there: the registry was read after it loaded.
    ASSERT_EQ(titles.count("Rule Load Save"), 1u);
    ASSERT_EQ(titles.count("Link Ping"), 1u);

    const std::set<std::string> named = NamedClasses();
    std::set<std::string> unnamed;
    for (const ST_UNNAMED& entry : kUnnamed)
        unnamed.insert(entry.pszTitle);
    std::string strFaults;
    for (const auto& [strTitle, strClass] : titles) {
        const bool bNamed = named.count(strClass) != 0;
        if (unnamed.count(strTitle) != 0 && bNamed)
            strFaults += "  " + strTitle + ": named by a profile now, take it out of the table\n";
        else if (unnamed.count(strTitle) == 0 && !bNamed)
            strFaults += "  " + strTitle + " (" + strClass + "): registered, and no profile names it\n";
    }
    for (const std::string& strTitle : unnamed)
        if (titles.count(strTitle) == 0)
            strFaults += "  " + strTitle + ": in the table, and no longer registered\n";
    EXPECT_EQ(strFaults, "");
}

} // namespace
