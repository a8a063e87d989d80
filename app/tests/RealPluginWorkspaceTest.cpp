// The workspace bar with the real protocol plug-in: the library's filter combo
// starts on the choice stored in "option.ini".
#include "RealPluginFixture.h"

#include "MainConfigView.h"
#include "MainEquipView.h"
#include "MainFrame.h"
#include "TreeViewChan.h"
#include "WorkspaceBar.h"

#include <QApplication>
#include <QComboBox>

#include <filesystem>

class RealPluginWorkspaceTest : public RealPluginFixture
{
};

TEST_F(RealPluginWorkspaceTest, StoredChoiceOneStartsOnModulesAndChassis)
{
    // The stored choice has to be on disk before NewApp, because the library's filter combo takes
    // its starting entry from "option.ini" while the app starts; the lines end in "\r\n" like the
    // other ini files in these tests.
    WriteFile(m_pathLibrary / "option.ini", "[Option]\r\nChoice=1\r\n");
    m_pApp = NewApp();
    ASSERT_TRUE(m_pApp->InitInstance());
    // Module type, protocol and address are set after InitInstance and only take effect through
    // RebuildFromSettings below, which rebuilds the configuration view from them.
    m_pApp->GetSettings().SetModuleType(2);
    m_pApp->GetSettings().SetProtocol(156);
    m_pApp->GetSettings().SetIpAddress({10, 1, 2, 3});
    CMainFrame* pFrame = m_pApp->GetMainFrame();
    ASSERT_NE(pFrame, nullptr);
    pFrame->GetConfigView()->RebuildFromSettings();
    pFrame->OnIdleUpdateCmdUI();
    // Three passes over the event queue let work posted by the rebuild and by the idle update run
    // before the workspace bar is checked.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    ASSERT_NE(pFrame->GetActiveChannelTree(), nullptr);
    auto* pCombo = qobject_cast<QComboBox*>(pFrame->GetWorkspaceBar().GetDeviceCombo().GetSafeHwnd());
    ASSERT_NE(pCombo, nullptr);
    EXPECT_TRUE(pCombo->isVisible());
    // The combo holds three filters, and the stored Choice=1 must leave it on "Display Modules and
    // Chassis".
    ASSERT_EQ(pCombo->count(), 3);
    EXPECT_EQ(pCombo->currentText().toStdString(), "Display Modules and Chassis");
    auto* pLibrary = dynamic_cast<CMainEquipView*>(pFrame->GetEquipView());
    ASSERT_NE(pLibrary, nullptr);
    EXPECT_FALSE(pLibrary->IsNotAvailableShown());
    // Another choice is stored for the next start.
    pCombo->setCurrentIndex(2);
    // In Qt, setCurrentIndex does not emit activated, which fires only on a user pick, so the
    // signal is emitted by hand to run the handler that writes Choice=2 back to "option.ini".
    Q_EMIT pCombo->activated(2);
    EXPECT_NE(ReadFile(m_pathLibrary / "option.ini").find("Choice=2"), std::string::npos);
    pFrame->GetWorkspaceBar().RedrawNow();
    QWidget* pDock = pFrame->GetWorkspaceBar().GetDockWidget();
    const char* psz = TARVIC_BINARY_DIR;
    // A null TARVIC_BINARY_DIR falls back to the current directory, so the picture is always saved
    // somewhere.
    std::filesystem::path shots = psz ? std::filesystem::path(psz) : std::filesystem::current_path();
    std::filesystem::create_directories(shots / "gallery");
    pDock->grab().save(QString::fromStdString((shots / "gallery" / "workspace-real-plugin.png").string()));
    // gtest streams the message only when the check fails, so front() is reached only when at
    // least one box was recorded.
    EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().strText;
}
