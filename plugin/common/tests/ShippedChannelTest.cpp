// A channel driven through the entry points over the installed data only (the
// shipped descriptions and EDS files), with the property sheets and boxes
// answered as a user would.
#define TARVIC_PLUGIN_SIDE
#include "PluginInstall.h"

#include "PluginModule.h"

#include "common/BaseLnkConfig.h"
#include "common/LinkSeams.h"
#include "common/PluginGlobals.h"
#include "common/PluginInterface.h"

#include "vantor/AppParamGroup.h"
#include "vantor/OutputInfoInterface.h"

#include "platform/MessageBox.h"
#include "platform/ui/TreeCtrl.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <string>
#include <vector>

extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

namespace {

class CRecordingOutput : public COutputInfoInterface
{
public:
    void WriteMessage(CString strText, int nLevel) override { lines.emplace_back(std::to_string(nLevel) + " " + strText.GetString()); }
    void WriteTrace(CString, int, int) override {}
    std::vector<std::string> lines;
};

void EnsureApplication()
{
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "shipped_channel_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

} // namespace

class ShippedChannelTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_install.IsValid());
        ASSERT_TRUE(m_install.Register());
        ReadPluginFolderSettings();
        // The installation step puts the shipped EDS files into the library folder.
        const std::filesystem::path library = m_install.ConfigFolder().parent_path().parent_path() / "Device Library" /
                                              "ETHERNET_IP_EDS";
        std::filesystem::create_directories(library);
        for (const auto& entry : std::filesystem::directory_iterator(std::string(TARVIC_SOURCE_DIR) + "/data/eds"))
            std::filesystem::copy_file(entry.path(), library / entry.path().filename());
        EnsureApplication();
        SetMessageBoxHandler([this](const CString& strText, const CString&, UINT nType) {
            m_boxes.emplace_back(strText.GetString());
            return DefaultMessageBoxAnswer(nType);
        });
        CNodeProperties::ST_HANDLERS handlers;
        handlers.showNodeSheet = [this](CNodeProperties&, CAppParamGroup** ppNode, CAppResources*, int nMode,
                                        HTREEITEM*, HTREEITEM*) -> UINT {
            m_sheets.push_back(std::string((*ppNode)->GetName(nullptr).GetString()) + " mode " + std::to_string(nMode));
            return 1;
        };
        handlers.showChassisSheet = [this](CNodeProperties&, CAppParamGroup* pDevice, CAppResources*) -> UINT {
            m_sheets.push_back(std::string("chassis ") + pDevice->GetName(nullptr).GetString());
            return 1;
        };
        CNodeProperties::SetHandlers(handlers);
        ASSERT_TRUE(m_config.Create(0, CRect(0, 0, 300, 400), nullptr, 1));
        ASSERT_TRUE(m_library.Create(0, CRect(0, 0, 300, 400), nullptr, 2));
    }
    void TearDown() override
    {
        CNodeProperties::SetHandlers({});
        SetMessageBoxHandler(nullptr);
        CPluginInstall::Unregister();
    }
    void Open()
    {
        ASSERT_TRUE(InitDLL(&m_output, 0));
        ST_CONFIG_INFO info{};
        info.dwSize = sizeof(ST_CONFIG_INFO);
        info.dwBoard = 1;
        info.dwProtocol = 156;
        info.wVersion = 1;
        info.byAlignment = 2;
        UserConfigSetInfo(&info);
        ASSERT_TRUE(EquipListInit(&m_library));
        ASSERT_TRUE(UserConfigOpen(1, 0, 0, &m_config, nullptr, nullptr));
    }

    CPluginInstall m_install;
    CRecordingOutput m_output;
    CTreeCtrl m_config;
    CTreeCtrl m_library;
    std::vector<std::string> m_boxes;
    std::vector<std::string> m_sheets;
};

// A new channel opens over the installed descriptions alone, with no message.
TEST_F(ShippedChannelTest, ANewChannelOpensOverTheInstalledData)
{
    ASSERT_NO_FATAL_FAILURE(Open());
    EXPECT_EQ(m_output.lines, std::vector<std::string>{});
    EXPECT_TRUE(m_boxes.empty());
    CAppParamGroup* pRoot = GetUserConfigLink()->GetConfigRoot();
    ASSERT_NE(pRoot, nullptr);
    EXPECT_EQ(pRoot->GetName(nullptr), "EtherNet/IP Configuration");
    ASSERT_NE(GetDisplayOptions(), nullptr);
    UserConfigClose();
}
