// A private installation for the plug-in: a registry store, a tool folder with
// the schema and the English XML library (the shipped data files), a stored-data
// folder and an active configuration folder. The settings must be in place
// before the plug-in loads: it reads them while it loads.
#pragma once

#include "platform/Registry.h"
#include "tarvic/TempDir.h"

#include <cstdlib>
#include <filesystem>
#include <string>

class CPluginInstall
{
public:
    // Empty when the folders cannot be made; the caller checks IsValid().
    CPluginInstall()
    {
        if (!m_dir.IsValid())
            return;
        const std::filesystem::path root = m_dir.Path();
        m_tool = root / "Install";
        m_stored = root / "Stored";
        m_config = m_stored / "Config" / "Fixture";
        m_xml = m_tool / "Device Library" / "EthernetIPxml" / "XML_UK";
        std::error_code ec;
        std::filesystem::create_directories(m_config, ec);
        std::filesystem::create_directories(m_xml, ec);
        const std::filesystem::path data = std::filesystem::path(TARVIC_SOURCE_DIR) / "data" / "xml";
        std::filesystem::copy_file(data / "EIP-schDescription.xdr", m_tool / "EIP-schDescription.xdr", ec);
        for (const char* pszFile : {"Protocol.xml", "lib_tcp.xml", "conf_tcp.xml", "net_tcp.xml"})
            std::filesystem::copy_file(data / pszFile, m_xml / pszFile, ec);
        // The channel's display options, read when a channel opens.
        std::filesystem::copy_file(data / "DisplayOption.xml", m_xml / "DisplayOption.xml", ec);
        CTempDir::WriteText(m_stored / "Config" / "configpath.ini", "[SYSTEM]\r\nConfigPath=Fixture\r\n");
        m_bValid = !ec;
    }

    // Points the registry at this installation (before the plug-in loads);
    // false when a value cannot be written.
    bool Register() const
    {
        ::setenv("TARVIC_REGISTRY", (m_dir.Path() / "registry.ini").c_str(), 1);
        const std::string strSystem = "SOFTWARE\\Tarvic\\1.0\\SYSTEM";
        return SetText("SOFTWARE\\Tarvic", "LastInstalledVersion", "1.0") &&
               SetText(strSystem, "Path", m_tool.string()) &&
               SetText(strSystem, "HelpPath", (m_tool / "help").string()) &&
               SetText(strSystem, "StoredDataDirectory", m_stored.string()) &&
               SetText(strSystem, "sLanguage", "ENG");
    }
    static void Unregister() { ::unsetenv("TARVIC_REGISTRY"); }

    bool IsValid() const { return m_bValid; }
    const std::filesystem::path& ConfigFolder() const { return m_config; }
    const std::filesystem::path& XmlFolder() const { return m_xml; }
    const std::filesystem::path& ToolFolder() const { return m_tool; }
    std::filesystem::path EdsLibraryFolder() const { return m_stored / "Device Library" / "ETHERNET_IP_EDS"; }

private:
    static bool SetText(const std::string& strKey, const std::string& strName, const std::string& strValue)
    {
        HKEY h = nullptr;
        if (RegCreateKeyEx(HKEY_LOCAL_MACHINE, strKey.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &h, nullptr) !=
            ERROR_SUCCESS)
            return false;
        const bool bDone = RegSetValueEx(h, strName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(strValue.c_str()),
                                         static_cast<DWORD>(strValue.size() + 1)) == ERROR_SUCCESS;
        RegCloseKey(h);
        return bDone;
    }

    CTempDir m_dir;
    bool m_bValid = false;
    std::filesystem::path m_tool, m_stored, m_config, m_xml;
};
