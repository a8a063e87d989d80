// The load/save rule's save over a whole channel: block files, tree file and
// binary image, the host's image name, and images that cannot be made or are too big.
#include "MasterRuleFixture.h"

#include "user/UserRules.h"

#include "common/BaseRuleCnf.h"
#include "common/CnfBlock.h"
#include "common/CnfBlockFile.h"
#include "common/PluginGlobals.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A device rule whose channel makes an image over 64 Ko while every block file
// stays under it: 1,990 DHCP entries in CNFMAST and one device item of 1,990
// bytes in CNFEIPEM.
class CBigImageDeviceRule : public CBaseRuleCnf
{
    DECLARE_DYNCREATE(CBigImageDeviceRule)
public:
    // Each instance names its own configuration file, so the save writes this rule's blocks to a
    // file whose name starts with "CNFEIPEM".
    CBigImageDeviceRule() { SetFileName("CNFEIPEM.100"); }
    // Declares two blocks. The second is sized to one CNF_EIPEM_DEVICE record and is kept in
    // m_pDevices, because WriteRecords needs it later to add the device record and its item.
    void DeclareFiles() override
    {
        m_pCnfFile->AddBlock(4);
        m_pDevices = m_pCnfFile->AddBlock(sizeof(CNF_EIPEM_DEVICE));
    }
    // Adds one in-use remote equipment on station 1 to the master rule, then s_nDhcpEntries
    // extension entries, which are what make CNFMAST grow. It then writes one device record
    // carrying a 1,990-byte item, which makes the image large while each block file stays small.
    void WriteRecords(CAppParamGroup*) override
    {
        // The cast gives null when the root rule is not a master rule; writing records without a
        // master is refused by throwing.
        auto* pMaster = dynamic_cast<CMasterRuleCnf*>(GetRootRule());
        if (pMaster == nullptr)
            APP_THROW("Bad pointer");
        CNF_EQUIPMENT* pEquipment = pMaster->NewEquipment();
        pEquipment->byStation = 1;
        pEquipment->byInUse = 1;
        pEquipment->byDeviceKind = CNF_DEVICE_KIND_REMOTE;
        // At the default of 1,990 entries CNFMAST stays within its limit. The block-file test
        // raises this to 2,100 to push CNFMAST over 64 Ko.
        for (int i = 0; i < s_nDhcpEntries; ++i)
            pMaster->NewEquipmentExt();
        m_pDevices->AddRecord(&m_stDevice);
        // The item is 1,990 bytes of filler, and its first two bytes are then overwritten.
        m_item.assign(1990, 0x5A);
        // The first two bytes hold 1,988, the count of bytes after them (1,990 − 2), low byte
        // first: 1988 = 0x07C4, so 0xC4 then 0x07.
        m_item[0] = static_cast<BYTE>(1988 & 0xFF);
        m_item[1] = static_cast<BYTE>(1988 >> 8);
        m_pDevices->SetItem(m_item.data());
        m_pDevices->SetItemSize(static_cast<UINT>(m_item.size()));
    }
    DECLARE_REGISTER_CLASS()
    static inline int s_nDhcpEntries = 1990;

private:
    CCnfBlock* m_pDevices = nullptr;
    // A zero-filled record added as the device's fixed part; only the item carries data.
    CNF_EIPEM_DEVICE m_stDevice{};
    // A member, so the buffer handed to SetItem stays alive for as long as the rule does.
    std::vector<BYTE> m_item;
};
IMPLEMENT_DYNCREATE(CBigImageDeviceRule, CBaseRuleCnf)
IMPLEMENT_REGISTER_CLASS(CBigImageDeviceRule, "Rule BigImageDevice")
void CBigImageDeviceRule::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CBigImageDeviceRule"); }

// Holds the kind of every channel status reported during a test, in order. SetUp clears it, so
// each test sees only its own saves.
std::vector<DWORD> g_kinds;
void RecordKind(const CHostChannelStatus* pStatus) { g_kinds.push_back(pStatus->dwKind); }

// Reads the whole file as bytes; a missing file gives an empty string. The tests use it to compare
// images before and after a failed save.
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
    // Registers the user rule classes so titles resolve, and routes channel status reports into
    // g_kinds.
    void SetUp() override
    {
        MasterRuleFixture::SetUp();
        ASSERT_TRUE(RegisterUserRuleClasses());
        g_kinds.clear();
        SetChannelStatusCallback(&RecordKind);
    }
    // Clears the callback and the host-launch globals, so a host launch set up by one test cannot
    // rename the image in the next.
    void TearDown() override
    {
        SetChannelStatusCallback(nullptr);
        g_dwLaunchMode = 0;
        g_pTpfInParam = nullptr;
        MasterRuleFixture::TearDown();
    }
    // Runs one save with a fresh load/save rule, using the fixture's resources and the user
    // configuration link, and returns its result.
    BOOL Save()
    {
        CUserRuleLoadSave rule;
        rule.SetResources(&m_res);
        rule.SetLink(GetUserConfigLink());
        return rule.Save();
    }
    // Joins the configuration path and the name by plain concatenation, adding no separator.
    std::string Path(const char* pszName) const { return std::string(GetConfigPath().GetString()) + pszName; }
    // Host parameters; g_pTpfInParam points here only in tests that simulate a host launch.
    ST_TPF_IN_PARAM m_host;
};

TEST_F(UserRuleSaveTest, SaveWritesBlockFilesTreeFileAndImage)
{
    EXPECT_TRUE(Save());
    for (const char* psz : {"CNFMAST.001", "EipIOBin.10", "Dravo.BIN"})
        EXPECT_TRUE(fs::exists(Path(psz))) << psz;
    // A successful save reports exactly one channel status, and its kind is 3.
    EXPECT_EQ(g_kinds, std::vector<DWORD>{3});
    // Without devices the configuration has no EDS folder.
    EXPECT_FALSE(fs::exists(Path("EDS")));
}

TEST_F(UserRuleSaveTest, HostLaunchNamesTheImageAfterTheDevice)
{
    m_host.DeviceName = "PLC1";
    // Launch mode 1 together with host parameters is what makes the image take the host's device
    // name, here PLC1.BIN.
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
    // Only the boxes shown by this save are checked.
    m_boxes.clear();
    EXPECT_FALSE(Save());
    const std::string strExpected =
        "Impossible to create Dravo.BIN file. Error 5. Error writing in binary file.";
    bool bWritten = false;
    // The error may sit among other output lines; only a level-0 line containing the exact text
    // counts.
    for (const auto& [text, level] : m_output.lines)
        bWritten = bWritten || (level == 0 && text.find(strExpected) != std::string::npos);
    EXPECT_TRUE(bWritten);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].first, strExpected);
    // A save that fails reports no channel status at all.
    EXPECT_TRUE(g_kinds.empty());
}

TEST_F(UserRuleSaveTest, AnImageOver64KoIsReportedAndLeavesTheChannelUnsaved)
{
    // Binds the title "BigImageDevice" to the rule key BIG_DEVICE, so the DEV1 group below is
    // saved by CBigImageDeviceRule.
    NameRule(m_res, "BIG_DEVICE", "BigImageDevice");
    CAppParamGroup* pDevice = AddGroup(GetConfigRoot(), "DEV1", "BIG_DEVICE");
    AddNumber(pDevice, "KESTRANE NUMBER", 1);
    AddNumber(pDevice, "EQUIPMENT STATE", 1);
    m_boxes.clear();
    EXPECT_FALSE(Save());
    // The block files were within their limit; only the image is too big.
    EXPECT_LT(fs::file_size(Path("CNFMAST.001")), 65472u);
    EXPECT_TRUE(fs::exists(Path("CNFEIPEM.101")));
    EXPECT_FALSE(fs::exists(Path("Dravo.BIN")));
    const std::string strExpected = "Impossible to create Dravo.BIN file. Error 7. The binary file size must not be "
                                    "superior to 64 Ko. Reduce your configuration and retry to save.";
    EXPECT_EQ(m_output.lines, (std::vector<std::pair<std::string, int>>{{strExpected, 0}}));
    // The same text reaches the output once and one MB_OK box, and nothing else is written to
    // either.
    EXPECT_EQ(m_boxes, (std::vector<std::pair<std::string, UINT>>{{strExpected, MB_OK}}));
    EXPECT_TRUE(g_kinds.empty());
}

TEST_F(UserRuleSaveTest, ABlockFileOver64KoLeavesTheChannelUnsavedAndItsFiles)
{
    // A first, normal save leaves block files and an image. The failing save must leave these
    // exactly as they are.
    ASSERT_TRUE(Save());
    const std::string strImage = ReadAll(Path("Dravo.BIN"));
    NameRule(m_res, "BIG_DEVICE", "BigImageDevice");
    CAppParamGroup* pDevice = AddGroup(GetConfigRoot(), "DEV1", "BIG_DEVICE");
    AddNumber(pDevice, "KESTRANE NUMBER", 1);
    AddNumber(pDevice, "EQUIPMENT STATE", 1);
    // 2,100 extension entries push CNFMAST over the limit; the default is restored right after
    // Save, and EXPECT does not stop the test before that line.
    CBigImageDeviceRule::s_nDhcpEntries = 2100;  // CNFMAST grows past 64 Ko
    m_boxes.clear();
    m_output.lines.clear();
    g_kinds.clear();
    EXPECT_FALSE(Save());
    CBigImageDeviceRule::s_nDhcpEntries = 1990;
    const std::string strExpected =
        "Error during the saving of the configuration. A configuration file is bigger than 64 Ko.";
    EXPECT_EQ(m_output.lines, (std::vector<std::pair<std::string, int>>{{strExpected, 0}}));
    EXPECT_EQ(m_boxes, (std::vector<std::pair<std::string, UINT>>{{strExpected, MB_OK}}));
    EXPECT_LT(fs::file_size(Path("CNFMAST.001")), 65472u);  // the previous file
    // The failed save left the earlier image byte for byte.
    EXPECT_EQ(ReadAll(Path("Dravo.BIN")), strImage);
    EXPECT_TRUE(g_kinds.empty());
}

} // namespace
