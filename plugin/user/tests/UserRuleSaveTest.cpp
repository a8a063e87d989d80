// The load/save rule's save over a whole channel: block files, tree file and
// binary image, the host's image name, and an image that cannot be made.
#include "MasterRuleFixture.h"

#include "user/UserRules.h"

#include "common/PluginGlobals.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::vector<DWORD> g_kinds;
void RecordKind(const CHostChannelStatus* pStatus) { g_kinds.push_back(pStatus->dwKind); }

std::string ReadAll(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class UserRuleSaveTest : public MasterRuleFixture
{
protected:
    void SetUp() override
    {
        MasterRuleFixture::SetUp();
        ASSERT_TRUE(RegisterUserRuleClasses());
        g_kinds.clear();
        SetChannelStatusCallback(&RecordKind);
    }
    void TearDown() override
    {
        SetChannelStatusCallback(nullptr);
        g_dwLaunchMode = 0;
        g_pTpfInParam = nullptr;
        MasterRuleFixture::TearDown();
    }
    BOOL Save()
    {
        CUserRuleLoadSave rule;
        rule.SetResources(&m_res);
        rule.SetLink(GetUserConfigLink());
        return rule.Save();
    }
    std::string Path(const char* pszName) const { return std::string(GetConfigPath().GetString()) + pszName; }
    ST_TPF_IN_PARAM m_host;
};

TEST_F(UserRuleSaveTest, SaveWritesBlockFilesTreeFileAndImage)
{
    EXPECT_TRUE(Save());
    for (const char* psz : {"CNFMAST.001", "EipIOBin.10", "Dravo.BIN"})
        EXPECT_TRUE(fs::exists(Path(psz))) << psz;
    EXPECT_EQ(g_kinds, std::vector<DWORD>{3});
    // Without devices the configuration has no EDS folder.
    EXPECT_FALSE(fs::exists(Path("EDS")));
}

TEST_F(UserRuleSaveTest, HostLaunchNamesTheImageAfterTheDevice)
{
    m_host.DeviceName = "PLC1";
    g_dwLaunchMode = 1;
    g_pTpfInParam = &m_host;
    EXPECT_TRUE(Save());
    EXPECT_TRUE(fs::exists(Path("PLC1.BIN")));
    EXPECT_FALSE(fs::exists(Path("Dravo.BIN")));
}

TEST_F(UserRuleSaveTest, AnImageThatCannotBeMadeLeavesTheChannelUnsaved)
{
    // The image's place is taken by a folder, so the builder cannot create it.
    fs::create_directories(Path("Dravo.BIN"));
    m_boxes.clear();
    EXPECT_FALSE(Save());
    const std::string strExpected =
        "Impossible to create Dravo.BIN file. Error 5. Error writing in binary file.";
    bool bWritten = false;
    for (const auto& [text, level] : m_output.lines)
        bWritten = bWritten || (level == 0 && text.find(strExpected) != std::string::npos);
    EXPECT_TRUE(bWritten);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].first, strExpected);
    EXPECT_TRUE(g_kinds.empty());
}

} // namespace
