// The program with the real protocol plug-in: its XML library, and the
// installation's EDS files, which the plug-in seeds its stored library with.
#pragma once

#include "AppFixture.h"

#include "DllModule.h"

#include <filesystem>
#include <memory>

class RealPluginFixture : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        // Lays out the installation with the schema at its root and the four XML library files
        // under Device Library/EthernetIPxml/XML_UK.
        InstallShippedCatalogue();
        const std::filesystem::path data = std::filesystem::path(TARVIC_SOURCE_DIR) / "data";
        const std::filesystem::path xml = m_pathInstall / "Device Library" / "EthernetIPxml" / "XML_UK";
        std::filesystem::create_directories(xml);
        std::filesystem::copy_file(data / "xml" / "EIP-schDescription.xdr", m_pathInstall / "EIP-schDescription.xdr");
        for (const char* pszFile : {"Protocol.xml", "lib_tcp.xml", "conf_tcp.xml", "net_tcp.xml"})
            std::filesystem::copy_file(data / "xml" / pszFile, xml / pszFile);
        // Copies recursively, so subfolders come too. Neither this nor copy_file overwrites an
        // existing file, so SetUp expects a fresh installation folder.
        std::filesystem::copy(data / "eds", m_pathInstall / "eds", std::filesystem::copy_options::recursive);
        m_pathLibrary = m_pathStored / "Device Library" / "ETHERNET_IP_EDS";
        // The stored library folder starts empty.
        std::filesystem::create_directories(m_pathLibrary);
        CDllModule::SetFolder(TARVIC_REAL_PLUGIN_DIR);
    }
    void TearDown() override
    {
        // The app is destroyed before the loader folder is cleared and the base fixture tears
        // down.
        m_pApp.reset();
        CDllModule::SetFolder("");
        AppFixture::TearDown();
    }

    std::filesystem::path m_pathLibrary;
    std::unique_ptr<CConsoleApp> m_pApp;
};
