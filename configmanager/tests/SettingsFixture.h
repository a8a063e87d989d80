// A private registry store and stored-data directory for one test.
#pragma once

#include "platform/Registry.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

class SettingsFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes a text value under HKEY_LOCAL_MACHINE\<key>.
    static void SetRegString(const std::string& strKey, const std::string& strName, const std::string& strValue);
    static void SetRegNumber(const std::string& strKey, const std::string& strName, DWORD dwValue);
    static void DeleteRegValue(const std::string& strKey, const std::string& strName);
    // Writes a value under SOFTWARE\Tarvic\1.0\SYSTEM.
    static void SetSystem(const std::string& strName, const std::string& strValue);

    static std::string ReadFile(const std::filesystem::path& path) { return CTempDir::ReadText(path); }
    static void WriteFile(const std::filesystem::path& path, const std::string& strData)
    {
        CTempDir::WriteText(path, strData);
    }

    CTempDir m_dir;
    std::filesystem::path m_pathDir;    // everything of the test lives here
    std::filesystem::path m_pathStored; // the stored-data directory
    std::filesystem::path m_pathRoot;   // m_pathStored / "Config"
};
