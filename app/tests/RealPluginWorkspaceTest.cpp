// The workspace bar with the real protocol plug-in: the library's filter combo
// starts on the choice stored in "option.ini".
#include "AppFixture.h"

#include "MainConfigView.h"
#include "MainEquipView.h"
#include "MainFrame.h"
#include "TreeViewChan.h"
#include "WorkspaceBar.h"

#include "DllModule.h"

#include <QApplication>
#include <QComboBox>

#include <filesystem>

class RealPluginWorkspaceTest : public AppFixture
{
protected:
    void SetUp() override
    {
        AppFixture::SetUp();
        InstallShippedCatalogue();
        // The plug-in's own installation: the XML library and the stored EDS library.
        const std::filesystem::path data = std::filesystem::path(TARVIC_SOURCE_DIR) / "data";
        const std::filesystem::path xml = m_pathInstall / "Device Library" / "EthernetIPxml" / "XML_UK";
        std::filesystem::create_directories(xml);
        std::filesystem::copy_file(data / "xml" / "EIP-schDescription.xdr", m_pathInstall / "EIP-schDescription.xdr");
        for (const char* pszFile : {"Protocol.xml", "lib_tcp.xml", "conf_tcp.xml", "net_tcp.xml"})
            std::filesystem::copy_file(data / "xml" / pszFile, xml / pszFile);
        // The installation's own EDS files, which the plug-in seeds its library with.
        std::filesystem::copy(data / "eds", m_pathInstall / "eds", std::filesystem::copy_options::recursive);
        m_pathLibrary = m_pathStored / "Device Library" / "ETHERNET_IP_EDS";
        std::filesystem::create_directories(m_pathLibrary);
        CDllModule::SetFolder(TARVIC_REAL_PLUGIN_DIR);
    }
    void TearDown() override
    {
        m_pApp.reset();
        CDllModule::SetFolder("");
        AppFixture::TearDown();
    }

    std::filesystem::path m_pathLibrary;
    std::unique_ptr<CConsoleApp> m_pApp;
};

TEST_F(RealPluginWorkspaceTest, StoredChoiceOneStartsOnModulesAndChassis)
{
    WriteFile(m_pathLibrary / "option.ini", "[Option]\r\nChoice=1\r\n");
    m_pApp = NewApp();
    ASSERT_TRUE(m_pApp->InitInstance());
    m_pApp->GetSettings().SetModuleType(2);
    m_pApp->GetSettings().SetProtocol(156);
    m_pApp->GetSettings().SetIpAddress({10, 1, 2, 3});
    CMainFrame* pFrame = m_pApp->GetMainFrame();
    ASSERT_NE(pFrame, nullptr);
    pFrame->GetConfigView()->RebuildFromSettings();
    pFrame->OnIdleUpdateCmdUI();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    ASSERT_NE(pFrame->GetActiveChannelTree(), nullptr);
    auto* pCombo = qobject_cast<QComboBox*>(pFrame->GetWorkspaceBar().GetDeviceCombo().GetSafeHwnd());
    ASSERT_NE(pCombo, nullptr);
    EXPECT_TRUE(pCombo->isVisible());
    ASSERT_EQ(pCombo->count(), 3);
    EXPECT_EQ(pCombo->currentText().toStdString(), "Display Modules and Chassis");
    auto* pLibrary = dynamic_cast<CMainEquipView*>(pFrame->GetEquipView());
    ASSERT_NE(pLibrary, nullptr);
    EXPECT_FALSE(pLibrary->IsNotAvailableShown());
    // Another choice is stored for the next start.
    pCombo->setCurrentIndex(2);
    emit pCombo->activated(2);
    EXPECT_NE(ReadFile(m_pathLibrary / "option.ini").find("Choice=2"), std::string::npos);
    pFrame->GetWorkspaceBar().RedrawNow();
    QWidget* pDock = pFrame->GetWorkspaceBar().GetDockWidget();
    const char* psz = std::getenv("TARVIC_BINARY_DIR");
    std::filesystem::path shots = psz ? std::filesystem::path(psz) : std::filesystem::current_path();
    std::filesystem::create_directories(shots / "gallery");
    pDock->grab().save(QString::fromStdString((shots / "gallery" / "workspace-real-plugin.png").string()));
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().strText;
}
