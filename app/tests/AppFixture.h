// A private world for one test: registry store, stored data, install folder
// with a catalogue, state and lock folders, recorded boxes and desktop opens.
#pragma once

#include "ConsoleApp.h"

#include "platform/DesktopOpen.h"
#include "platform/MessageBox.h"
#include "platform/Registry.h"
#include "platform/Resource.h"

#include "tarvic/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

struct ST_BOX
{
    std::string strText;
    UINT nType;
};

class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    static void SetRegString(const std::string& strKey, const std::string& strName, const std::string& strValue);
    static void SetRegNumber(const std::string& strKey, const std::string& strName, DWORD dwValue);
    static void SetSystem(const std::string& strName, const std::string& strValue)
    {
        SetRegString(CConsoleApp::SYSTEM_KEY, strName, strValue);
    }
    static void SetSystemNumber(const std::string& strName, DWORD dwValue)
    {
        SetRegNumber(CConsoleApp::SYSTEM_KEY, strName, dwValue);
    }
    static std::string ReadFile(const std::filesystem::path& path) { return CTempDir::ReadText(path); }
    static void WriteFile(const std::filesystem::path& path, const std::string& strData)
    {
        CTempDir::WriteText(path, strData);
    }
    // Writes the installation's catalogue.
    void WriteCatalogue(const std::string& strXml) { WriteFile(m_pathInstall / CAppInfo::FILE_NAME, strXml); }
    // The shipped catalogue, copied into the installation folder.
    void InstallShippedCatalogue();
    std::unique_ptr<CConsoleApp> NewApp(const char* pszCommandLine = "/STEP_DEV");
    // The start-up trace's text.
    std::string TraceText() const { return ReadFile(m_pathState / "Tarvic.log"); }
    bool BoxShown(const std::string& strPart) const;
    // The name of a group the user belongs to.
    static std::string OwnGroupName();
    // Environment of the child processes: everything of this world.
    std::vector<std::string> ChildEnvironment() const;

    CTempDir m_dir;
    std::filesystem::path m_pathRoot, m_pathStored, m_pathConfigRoot, m_pathInstall, m_pathHelp, m_pathState,
        m_pathRuntime;
    std::vector<ST_BOX> m_boxes;
    std::vector<std::string> m_opened;
    std::map<UINT, int> m_answers; // box type -> answer; default answer otherwise

private:
    std::map<std::string, std::string> m_savedEnv;
    MessageBoxHandler m_previousBox;
    DesktopOpenHandler m_previousOpen;
};

// One parameter item of "TPF_IN.XML" (name and value as written, unescaped).
using TpfParam = std::pair<std::string, std::string>;
// A complete, valid set of the host's parameters.
std::vector<TpfParam> ValidTpfParams();
// The text of a "TPF_IN.XML": the project path, the device name and the items
// in that order; a null path or name leaves that attribute out.
std::string TpfInXml(const char* pszProjectPath, const char* pszDeviceName, const std::vector<TpfParam>& params);

// Runs a program with an environment; its exit code, standard output and error.
struct ST_RUN_RESULT
{
    int nExit = -1;
    std::string strOut;
    std::string strErr;
};
// strDirectory, when given, is the folder it starts in.
ST_RUN_RESULT RunProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                         const std::string& strDirectory = std::string());
