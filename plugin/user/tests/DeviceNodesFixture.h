// Device nodes over the two link windows: the device library (the installed
// "lib_tcp.xml" and library folder) and a channel configuration whose
// resources hold the installed connection, rack and module templates. EDS fixtures: a
// modular adapter listed for rack optimisation, modules with exclusive-owner
// and input-only connections, and proxy and proxied entries.
#pragma once

#include "LibraryFixtures.h"
#include "LinkTestSupport.h"
#include "ShippedDescription.h"

#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "edscore/EdsServices.h"
#include "edscore/ToolEIP.h"
#include "user/ToolEIPDevice.h"
#include "user/UserRuleLoadEds.h"

#include "common/PluginGlobals.h"

#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// The adapter listed under RACK_OPTIMIZATION\ADAPTERS and two modules under MODULES.
inline constexpr char kRackAdapterFile[] = "00F3000C00300101.eds";
// Listed too, and of the adapter kind whose rack-optimised connection carries its modules.
inline constexpr char kCarryingAdapterFile[] = "00F30001000C005A.eds";
inline constexpr char kRackModuleFile[] = "00F3000700400101.eds";
inline constexpr char kOtherModuleFile[] = "00F3000700410101.eds";
inline constexpr char kPlainModuleFile[] = "00F3000700500101.eds";

inline std::string DeviceSection(unsigned nVendor, unsigned nType, unsigned nCode, const char* pszName)
{
    return "[File]\n DescText = \"fixture\";\n CreateDate = 01-15-2026;\n CreateTime = 09:00:00;\n Revision = 1.0;\n"
           "[Device]\n VendCode = " + std::to_string(nVendor) + ";\n VendName = \"Maker\";\n ProdType = " +
           std::to_string(nType) + ";\n ProdTypeStr = \"Type\";\n ProdCode = " + std::to_string(nCode) +
           ";\n MajRev = 1;\n MinRev = 1;\n ProdName = \"" + pszName + "\";\n Catalog = \"CAT-" + std::to_string(nCode) +
           "\";\n";
}

// A modular EtherNet/IP adapter with one parameter and optional extra sections.
inline std::string AdapterEds(const std::string& strExtra = {})
{
    return DeviceSection(243, 12, 48, "Rack Adapter") +
           "[Device Classification]\n Class1 = EtherNetIP;\n"
           "[Params]\n Param1 = 0,,,0x0000,0xC8,4,\"Timeout\",\"ms\",\"\",0,100,10;\n"
           "[Modular]\n Width = 1, 0;\n Rack1 = 1, 22, 33, 1, 1, , , , 1, 2, 3;\n" +
           strExtra;
}

// Parameters, assemblies and an input-only then an exclusive-owner connection.
inline std::string ConnectionSections(const char* pszParamName = "Gain")
{
    return std::string("[Params]\n Param1 = 0,,,0x0000,0xC8,4,\"") + pszParamName + "\",\"\",\"\",0,100,4;\n"
           "[Assembly]\n Assem100 = \"In\",,,,,, 32,1;\n Assem150 = \"Out\",,,,,, 32,1;\n"
           "[Connection Manager]\n"
           " Connection1 = 0x02010002, 0x44240405, Param1,8,Assem150, Param1,8,Assem100, ,, ,, \"Input\", \"h\","
           " \"20 04 24 01 2C 96 2C 64\";\n"
           " Connection2 = 0x04010002, 0x44240405, Param1,8,Assem150, Param1,8,Assem100, ,, ,, \"Owner\", \"h\","
           " \"20 04 24 01 2C 96 2C 64\";\n";
}

// A module of a rack with an exclusive-owner and an input-only connection.
inline std::string ModuleEds(unsigned nCode, const std::string& strExtra = {})
{
    return DeviceSection(243, 7, nCode, "Module") + ConnectionSections() + strExtra +
           "[Modular]\n Width = 1, 0;\n Rack1 = 1, 22, 33, 1, 1, , , , 1, 2, 3;\n";
}

// The rack-optimised adapter, with ordinary connections of its own too.
inline std::string AdapterWithConnectionsEds()
{
    return DeviceSection(243, 12, 48, "Rack Adapter") + "[Device Classification]\n Class1 = EtherNetIP;\n" +
           ConnectionSections("Timeout") + "[Modular]\n Width = 1, 0;\n Rack1 = 1, 22, 33, 1, 1, , , , 1, 2, 3;\n";
}

// A plain EtherNet/IP device (no rack) with the same connections.
inline std::string DeviceEds(unsigned nCode)
{
    return DeviceSection(243, 12, nCode, "Device") + "[Device Classification]\n Class1 = EtherNetIP;\n" +
           ConnectionSections("Timeout");
}

// A number value of the node; all ones when the node or the key is missing.
inline DWORD NumberOrAllOnes(CAppParamGroup* pNode, const char* pszKey)
{
    DWORD dw = 0xFFFFFFFFu;
    if (pNode != nullptr)
        pNode->GetValue(pszKey, dw);
    return dw;
}

class DeviceNodesTest : public CLinkTest
{
protected:
    void SetUp() override
    {
        CLinkTest::SetUp();
        ASSERT_TRUE(RegisterLibraryRuleClasses());
        SetResourcesFiller([](CAppResources* p) { AddEntry(ProfileOf(p, "SYS_CONFIG"), "SYS_LOADSAVE", "Load Eds"); });
        const std::string strData = std::string(TARVIC_SOURCE_DIR) + "/data";
        const std::string text = CTempDir::ReadText(strData + "/xml/lib_tcp.xml");
        // The library body after the root's opening tag, whatever attributes it carries.
        const size_t nRoot = text.find("<Group Key=\"SYS_ROOT\"");
        const size_t nStart = nRoot == std::string::npos ? nRoot : text.find('>', nRoot);
        const size_t nEnd = text.rfind("</Group>");
        ASSERT_TRUE(nStart != std::string::npos && nEnd != std::string::npos && nEnd > nStart);
        WriteDescription("Lib", text.substr(nStart + 1, nEnd - nStart - 1));
        for (const char* psz : {"template.qn", "rackopt.qn"})
            std::filesystem::copy_file(strData + "/eds/" + psz, Library(psz),
                std::filesystem::copy_options::overwrite_existing);
        SetLibraryWait({[this](const CString&, const CString& strText) { m_wait.push_back(std::string("show ") + strText.GetString()); },
            [this](const CString& strText) { m_wait.emplace_back(strText.GetString()); },
            [this] { m_wait.emplace_back("hide"); }});
        Open(GetEquipListLink(), m_host, FALSE, "Lib");
        ST_EDS_SERVICES services;
        services.pLibraryRoot = GetEquipListLink()->GetConfigRoot();
        services.pOutput = &m_output;
        services.strEdsLibraryPath = GetEdsLibraryPath();
        SetEdsServices(services);
        ASSERT_NE(GetLoadEdsRule(), nullptr);

        // The channel window's templates and the check rules of the keying entries, and the library
        // window's module template and read-only help: the installed descriptions' own.
        CBaseLnkConfig* pConfig = GetUserConfigLink();
        pConfig->SetResources(new CAppResources());
        ASSERT_NO_FATAL_FAILURE(
            LoadShipped(pConfig->GetResources(), "conf_tcp", {"SYS_CONST", "KEYING", "KEYING_CUSTOM"}, &m_pShippedRoot));
        m_pConfigRoot = new CAppParamGroup("Root");
        m_pConfigRoot->SetKey("SYS_ROOT");
        pConfig->SetConfigRoot(m_pConfigRoot);
        if (CAppResources* pLibrary = GetEquipListLink()->GetResources(); pLibrary != nullptr)
            ASSERT_NO_FATAL_FAILURE(LoadShipped(pLibrary, "lib_tcp", {"SYS_CONST"}, nullptr));
    }
    // Moves the entries of an installed description's resources into the window's.
    static void LoadShipped(CAppResources* pTarget, const char* pszName, std::initializer_list<const char*> entries,
        std::unique_ptr<CAppParamGroup>* pKeepRoot)
    {
        CAppResources loaded;
        std::unique_ptr<CAppParamGroup> pRoot = LoadShippedDescription(pszName, loaded);
        ASSERT_NE(pRoot, nullptr);
        ASSERT_TRUE(MoveShippedEntries(loaded, pTarget, entries));
        if (pKeepRoot != nullptr)
            *pKeepRoot = std::move(pRoot);
    }
    // The installed channel group (its general totals, Ethernet and EtherNet/IP groups) put
    // into the configuration root.
    CAppParamGroup* AddShippedChannel()
    {
        CAppParam* pChannel = m_pShippedRoot != nullptr ? m_pShippedRoot->DetachParam("CHANNEL") : nullptr;
        return pChannel != nullptr ? m_pConfigRoot->SetAt("CHANNEL", pChannel->GetGroup()) : nullptr;
    }
    void TearDown() override
    {
        SetLibraryWait({});
        SetEdsServices(ST_EDS_SERVICES());
        CLinkTest::TearDown();
    }

    std::string Library(const char* pszName) const { return Folder("library") + "/" + pszName; }
    void WriteEds(const char* pszName, const std::string& strText) const { WriteFile(Library(pszName), strText); }

    // A device or module node on the file, made from the library's template as
    // the library makes them, named as the user named it.
    CAppParamGroup* AddNode(CAppParamGroup* pParent, const char* pszKey, const char* pszFile, const char* pszName)
    {
        CAppParam* pCopy = CopyParamTree(GetDeviceLibraryRoot()->_GetAt(KEY_ETHERNETIP_EDS));
        if (pCopy == nullptr || pCopy->GetGroup() == nullptr) {
            delete pCopy;
            return nullptr;
        }
        CAppParamGroup* pNode = pCopy->GetGroup();
        pNode->SetName(pszName);
        SetNodeText(pNode, KEY_INF_FILE_NAME, pszFile);
        SetNodeText(pNode, KEY_INF_CATALOG, "");
        // Stored as a configuration keeps it: without EDS data.
        CAppParam* pList = GetDeviceLibraryRoot()->_GetAt(KEY_EDS_LIST_FULL);
        DropEdsGroups(pList != nullptr ? pList->GetGroup() : nullptr, pNode, 2);
        return pParent->SetAt(pszKey, pNode, CAppParamGroup::EN_ADD_AUTO_INDEX);
    }
    CAppParamGroup* AddDevice(const char* pszFile, const char* pszName = "My device")
    {
        return AddNode(m_pConfigRoot, "EQUIPMENT", pszFile, pszName);
    }

    static std::string Text(CAppParamGroup* pGroup, const char* pszKey)
    {
        CString str;
        if (pGroup == nullptr || !pGroup->GetValue(pszKey, str))
            return "<none>";
        return str.GetString();
    }

    CTreeHost m_host;
    CAppParamGroup* m_pConfigRoot = nullptr;
    std::unique_ptr<CAppParamGroup> m_pShippedRoot; // the installed channel tree, for AddShippedChannel
    std::vector<std::string> m_wait;
};
