// Board numbers, extended values and the configuration window's parameter file.
#include "LinkTestSupport.h"

#include "common/DeviceNumbers.h"

#include "vantor/AppException.h"
#include "vantor/AppStreamBin.h"

#include "tarvic/FuzzInput.h"

#include <filesystem>
#include <fstream>
#include <memory>

// The fixture opens the configuration link, then replaces that link's SYS_CONST with the
// "conf_tcp" constants, where the extended values' templates are found.
class DeviceNumbersTest : public CLinkTest
{
protected:
    void SetUp() override
    {
        CLinkTest::SetUp();
        WriteDescription("Conf", "");
        Open(GetUserConfigLink(), m_host, TRUE, "Conf");
        // The extended values' templates as the channel window's installed constants hold them.
        CAppParamGroup* pConst = ShippedConstants("conf_tcp");
        ASSERT_NE(pConst, nullptr);
        // The old entry is removed first so that SetAt stores pConst itself; the ASSERT_EQ checks
        // that by comparing pointers.
        GetUserConfigLink()->GetResources()->RemoveParam("SYS_CONST");
        ASSERT_EQ(GetUserConfigLink()->GetResources()->SetAt("SYS_CONST", pConst), pConst);
        m_pRoot = GetUserConfigLink()->GetConfigRoot();
    }
    // Adds a device with the DEVICE profile, the given number and type (EQUIP_SERVER or
    // EQUIP_CLIENT) under the configuration root.
    CAppParamGroup* Add(const char* pszKey, UINT nNumber, const char* pszType)
    {
        return m_pRoot->SetAt(pszKey, MakeDevice(pszKey, "DEVICE", nNumber, pszType));
    }
    CTreeHost m_host;
    CAppParamGroup* m_pRoot = nullptr;
};

TEST_F(DeviceNumbersTest, FreeNumbersStartAtTheNextNumberAndWrap)
{
    Add("S1", 1, "EQUIP_SERVER");
    Add("S2", 2, "EQUIP_SERVER");
    Add("S4", 4, "EQUIP_SERVER");
    Add("OUT", 40, "EQUIP_SERVER"); // outside 1..32: not counted
    std::unique_ptr<CAppParamGroup> pNew(MakeDevice("NEW", "DEVICE", 0, "EQUIP_SERVER"));
    // Servers 1, 2 and 4 are taken. Start -1 searches from the minimum and gives 3; start 4 is
    // taken, so 5; start 32 is free and is returned; start 1000 lies past the range, so the search
    // begins at the minimum and gives 3.
    SetNextKestraneNumber(-1);
    EXPECT_EQ(GetFreeKestraneNumber(pNew.get()), 3u);
    SetNextKestraneNumber(4);
    EXPECT_EQ(GetFreeKestraneNumber(pNew.get()), 5u);
    SetNextKestraneNumber(32);
    EXPECT_EQ(GetFreeKestraneNumber(pNew.get()), 32u);
    SetNextKestraneNumber(1000);
    EXPECT_EQ(GetFreeKestraneNumber(pNew.get()), 3u) << "a start past the range begins at the minimum";

    // The used array gives one flag per number from the base, so with base 10 the indexes stand
    // for 10, 11 and 12. With flags 1,1,0, starts -1 and 11 both give 12; once all three are set,
    // the result is -1.
    CByteArray used;
    used.SetSize(3);
    used.SetAt(0, 1);
    used.SetAt(1, 1);
    used.SetAt(2, 0);
    EXPECT_EQ(FindFreeNumber(-1, 10, used), 12);
    EXPECT_EQ(FindFreeNumber(11, 10, used), 12);
    used.SetAt(2, 1);
    EXPECT_EQ(FindFreeNumber(-1, 10, used), -1);
}

TEST_F(DeviceNumbersTest, ServersAndClientsAreCountedApart)
{
    // All 32 server numbers are taken, so a new server has no free number, while a client, counted
    // separately, still gets 1.
    for (UINT n = 1; n <= 32; ++n)
        Add(CheckedFormat("S%u", n).GetString(), n, "EQUIP_SERVER");
    std::unique_ptr<CAppParamGroup> pServer(MakeDevice("NEW", "DEVICE", 0, "EQUIP_SERVER"));
    EXPECT_EQ(Thrown([&] { GetFreeKestraneNumber(pServer.get()); }), "key not found");
    std::unique_ptr<CAppParamGroup> pClient(MakeDevice("NEWC", "DEVICE", 0, "EQUIP_CLIENT"));
    EXPECT_EQ(GetFreeKestraneNumber(pClient.get()), 1u);
    // A group with no number value makes GetFreeKestraneNumber throw "key not found" and
    // GetKestraneNumber throw "KestraneNumber Error".
    std::unique_ptr<CAppParamGroup> pNoKey(new CAppParamGroup("none"));
    EXPECT_EQ(Thrown([&] { GetFreeKestraneNumber(pNoKey.get()); }), "key not found");
    EXPECT_EQ(Thrown([&] { GetKestraneNumber(pNoKey.get()); }), "KestraneNumber Error");
}

TEST_F(DeviceNumbersTest, NumberFreeTestIncludesTheMinimum)
{
    Add("S3", 3, "EQUIP_SERVER");
    std::unique_ptr<CAppParamGroup> pNew(MakeDevice("NEW", "DEVICE", 0, "EQUIP_SERVER"));
    // Free means inside 1..32 inclusive and unused: 3 is used, while 0, 33 and 65536 lie outside
    // the range.
    const struct {
        UINT nNumber;
        BOOL bFree;
    } kCases[] = {{1, TRUE}, {2, TRUE}, {3, FALSE}, {32, TRUE}, {33, FALSE}, {0, FALSE}, {65536, FALSE}};
    for (const auto& c : kCases)
        EXPECT_EQ(IsKestraneNumberFree(pNew.get(), c.nNumber), c.bFree) << c.nNumber;
}

TEST_F(DeviceNumbersTest, TopicNamesComeFromTheItemDatabase)
{
    CAppParamGroup* pServer = Add("SRV", 5, "EQUIP_SERVER");
    // With both values removed, LoadExtended must recreate them: the topic comes from the item
    // database and AUTOLINK from SYS_CONST.
    pServer->RemoveParam("TOPIC NAME");
    pServer->RemoveParam("AUTOLINK");
    GetUserConfigLink()->OnUserActive();

    // The current command decides the topic source: 20005 gives FROM_DATABASE, and 20002 gives
    // DEVICE_A.
    SetCurrentCommand(20005);
    LoadExtended(pServer, FALSE);
    CString strTopic;
    ASSERT_TRUE(pServer->GetValue("TOPIC NAME", strTopic));
    EXPECT_EQ(strTopic, "FROM_DATABASE");
    long nAutoLink = 0;
    EXPECT_TRUE(pServer->GetValue("AUTOLINK", nAutoLink)) << "completed from SYS_CONST";

    SetCurrentCommand(20002);
    LoadExtended(pServer, FALSE);
    pServer->GetValue("TOPIC NAME", strTopic);
    EXPECT_EQ(strTopic, "DEVICE_A");

    // Keeping the values only completes the keys.
    pServer->SetValue("TOPIC NAME", CString("MINE"));
    // With TRUE, an existing topic stays as MINE; only missing keys are filled in.
    LoadExtended(pServer, TRUE);
    pServer->GetValue("TOPIC NAME", strTopic);
    EXPECT_EQ(strTopic, "MINE");
}

TEST_F(DeviceNumbersTest, SaveExtendedNamesServersOnly)
{
    CAppParamGroup* pServer = Add("SRV", 5, "EQUIP_SERVER");
    CAppParamGroup* pClient = Add("CLI", 6, "EQUIP_CLIENT");
    GetUserConfigLink()->OnUserActive();
    m_tags.m_names.clear();
    // Saving a client names no equipment in the tag database, yet marks the document modified and
    // sets the next number to the client's 6; saving server 5 names one TOPIC and sets it to 5.
    SaveExtended(pClient, nullptr);
    EXPECT_TRUE(m_tags.m_names.empty());
    EXPECT_TRUE(IsModified());
    EXPECT_EQ(GetNextKestraneNumber(), 6);
    SaveExtended(pServer, nullptr);
    ASSERT_EQ(m_tags.m_names.size(), 1u);
    EXPECT_EQ(m_tags.m_names[0].second, "TOPIC");
    EXPECT_EQ(GetNextKestraneNumber(), 5);
    // Without COMMENT, saving throws "SaveExtended Error".
    pClient->RemoveParam("COMMENT");
    EXPECT_EQ(Thrown([&] { SaveExtended(pClient, nullptr); }), "SaveExtended Error");
}

TEST_F(DeviceNumbersTest, ClearingANodeEmptiesItsModule)
{
    CAppParamGroup* pServer = Add("SRV", 5, "EQUIP_SERVER");
    GetUserConfigLink()->OnUserActive();
    m_tags.m_begins.clear();
    m_tags.m_nEnds = 0;
    // Clearing a node sends one ModuleBegin with equipment and copy source both -1, followed by
    // exactly one ModuleEnd.
    ClearNodeItems(pServer);
    ASSERT_EQ(m_tags.m_begins.size(), 1u);
    EXPECT_EQ(m_tags.m_begins[0].nEquip, -1);
    EXPECT_EQ(m_tags.m_begins[0].nCopyFrom, -1);
    EXPECT_EQ(m_tags.m_nEnds, 1);
    // A device never added to the tree makes both ClearNodeItems and NotifyServerNode throw "Bad
    // pointer".
    std::unique_ptr<CAppParamGroup> pLoose(MakeDevice("LOOSE", "DEVICE", 2, "EQUIP_SERVER"));
    EXPECT_EQ(Thrown([&] { ClearNodeItems(pLoose.get()); }), "Bad pointer");
    EXPECT_EQ(Thrown([&] { NotifyServerNode(pLoose.get()); }), "Bad pointer");
}

TEST_F(DeviceNumbersTest, ParameterFileKeepsFlaggedValuesAndDamagedFilesThrow)
{
    CAppParamGroup* pServer = Add("SRV", 5, "EQUIP_SERVER");
    CAppParam* pNumber = nullptr;
    ASSERT_TRUE(pServer->GetAt("KESTRANE NUMBER", pNumber));
    // Only values carrying flag 0x200 go into the parameter file, so KESTRANE NUMBER is saved and
    // COMMENT is not.
    pNumber->ModifyFlags(0, 0x200);
    SaveExtendedParams();
    const std::string strFile = GetUserConfigLink()->GetExtendParamFileName().GetString();
    ASSERT_TRUE(std::filesystem::exists(strFile));
    LoadExtendedParams();
    ASSERT_NE(GetExtendedTree(), nullptr);
    UINT nNumber = 0;
    EXPECT_TRUE(GetExtendedTree()->GetValue("SRV\\KESTRANE NUMBER", nNumber));
    EXPECT_EQ(nNumber, 5u);
    CAppParam* pComment = nullptr;
    EXPECT_FALSE(GetExtendedTree()->GetAt("SRV\\COMMENT", pComment)) << "only flagged values are saved";

    // Damaged files: an exception for the export's guard, never a crash.
    const std::vector<unsigned char> good = CTempDir::Read(strFile);
    ASSERT_GT(good.size(), 24u);
    // Damaged inputs are an empty file, two bytes, the first half of the good file, and copies
    // with one byte inverted at every seventh offset. Each load may succeed or throw
    // CAppException, and nothing else is allowed.
    std::vector<std::vector<unsigned char>> damaged = {{}, {0x78, 0x56}};
    damaged.emplace_back(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2));
    for (size_t i = 0; i < good.size(); i += 7) {
        std::vector<unsigned char> mutated = good;
        mutated[i] ^= 0xFF;
        damaged.push_back(mutated);
    }
    for (const auto& bytes : damaged) {
        CTempDir::Write(strFile, bytes);
        try {
            LoadExtendedParams();
        } catch (const CAppException&) {
        }
    }
    // After the file is deleted, loading leaves no extended tree.
    std::filesystem::remove(strFile);
    LoadExtendedParams();
    EXPECT_EQ(GetExtendedTree(), nullptr) << "a missing file leaves no tree";
}
