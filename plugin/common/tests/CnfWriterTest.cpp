// The block-file writer: the walk over a channel's tree, rules shared by class,
// the device order, the split into further files, the size limits and the
// previous files kept whole when a build fails.
#include "CnfTestSupport.h"

#include "common/BaseCnfFile.h"
#include "common/CnfBlock.h"
#include "common/KeyedList.h"
#include "platform/SaveTransaction.h"

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <memory>

namespace {

// What the test rules were asked to do, in order.
std::vector<std::string> g_calls;

// The root's rule: one block of 4-byte records in "CNFTEST.001".
class CTestRootRule : public CBaseRuleCnf
{
    // Root rule that logs each call and holds no data from the tree.
    DECLARE_DYNCREATE(CTestRootRule)
public:
    // The name is set with sequence 000, yet the calls log shows the rule declaring CNFTEST.001,
    // so the writer numbers the file itself.
    CTestRootRule() { SetFileName("CNFTEST.000"); }
    void DeclareFiles() override
    {
        g_calls.push_back("root declare " + std::string(m_pCnfFile->GetName().GetString()));
        // The single ROOT record is added at declare time, so the root file has content although
        // WriteRecords adds none.
        m_pBlock = m_pCnfFile->AddBlock(4);
        m_pBlock->AddRecord(m_abyRecord);
    }
    void WriteRecords(CAppParamGroup* pNode) override { g_calls.push_back("root write " + Key(pNode)); }
    void Finish() override { g_calls.push_back("root finish"); }
    static std::string Key(CAppParamGroup* pNode) { return pNode->GetKey().GetString(); }
    DECLARE_REGISTER_CLASS()

private:
    CCnfBlock* m_pBlock = nullptr;
    // A member, so the record's bytes live as long as the rule does.
    BYTE m_abyRecord[4] = {'R', 'O', 'O', 'T'};
};
IMPLEMENT_DYNCREATE(CTestRootRule, CBaseRuleCnf)
IMPLEMENT_REGISTER_CLASS(CTestRootRule, "Rule TestRoot")
void CTestRootRule::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CTestRootRule"); }

// A node's rule: one block of s_nRecordSize-byte records in "CNFEIPEM.<n>01";
// each node adds one record filled with the first letter of its key, and an
// item of the node's "ITEM" bytes ("NULL_ITEM" sets a size without an item).
class CTestNodeRule : public CBaseRuleCnf
{
    // Node rule whose record size and item behaviour are driven by the test and by the node's
    // keys.
    DECLARE_DYNCREATE(CTestNodeRule)
public:
    CTestNodeRule() { SetFileName("CNFEIPEM.100"); }
    void DeclareFiles() override
    {
        g_calls.push_back("node declare " + std::string(m_pCnfFile->GetName().GetString()));
        m_pBlock = m_pCnfFile->AddBlock(s_nRecordSize);
    }
    void WriteRecords(CAppParamGroup* pNode) override
    {
        g_calls.push_back("node write " + std::string(pNode->GetKey().GetString()));
        // Each record is filled with the key's first character, e.g. node B gives eight 'B' bytes.
        // The buffers sit behind unique_ptr, so their addresses stay put while m_data grows.
        m_data.push_back(std::make_unique<Bytes>(s_nRecordSize, static_cast<BYTE>(pNode->GetKey()[0])));
        m_pBlock->AddRecord(m_data.back()->data());
        DWORD dwItem = 0;
        if (pNode->GetValue("ITEM", dwItem)) {
            m_data.push_back(std::make_unique<Bytes>(dwItem, 'I'));
            m_pBlock->SetItem(m_data.back()->data());
            m_pBlock->SetItemSize(dwItem);
        }
        // Sets a size with no item pointer; the failure test uses this to make the build throw
        // "Bad pointer".
        if (pNode->GetValue("NULL_ITEM", dwItem))
            m_pBlock->SetItemSize(dwItem);
        // Points the item at the record just added but sets no size.
        if (pNode->_GetAt("NO_ITEM_SIZE") != nullptr)
            m_pBlock->SetItem(m_data.back()->data());
    }
    static UINT s_nRecordSize;
    DECLARE_REGISTER_CLASS()

private:
    CCnfBlock* m_pBlock = nullptr;
    std::vector<std::unique_ptr<Bytes>> m_data;
};
// Default record size of 8; SetUp restores it because some tests change it.
UINT CTestNodeRule::s_nRecordSize = 8;
IMPLEMENT_DYNCREATE(CTestNodeRule, CBaseRuleCnf)
IMPLEMENT_REGISTER_CLASS(CTestNodeRule, "Rule TestNode")
void CTestNodeRule::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CTestNodeRule"); }

class CnfWriterTest : public CnfGlobalsFixture
{
protected:
    void SetUp() override
    {
        // The writer classes are registered once per process by a static initialiser, and each
        // SetUp asserts that it worked.
        static const BOOL s_bRegistered = RegisterCnfWriterClasses();
        ASSERT_TRUE(s_bRegistered);
        CnfGlobalsFixture::SetUp();
        g_calls.clear();
        CTestNodeRule::s_nRecordSize = 8;
        NameRule(m_res, "TEST_ROOT", "TestRoot");
        NameRule(m_res, "TEST_NODE", "TestNode");
        // The root's alias names the TEST_ROOT profile, which maps to the TestRoot rule.
        m_root.SetAlias("TEST_ROOT");
    }
    CAppParamGroup* Node(const CString& strKey) { return AddGroup(&m_root, strKey, "TEST_NODE"); }
    // A node with a device number. A negative nState leaves out the state key entirely.
    CAppParamGroup* Device(const CString& strKey, LONG nNumber, LONG nState)
    {
        CAppParamGroup* pDevice = Node(strKey);
        AddNumber(pDevice, "KESTRANE NUMBER", nNumber);
        if (nState >= 0)
            AddNumber(pDevice, "EQUIPMENT STATE", nState);
        return pDevice;
    }
    // The folder as the previous build left it.
    void WriteOldFiles()
    {
        CTempDir::WriteText(File("CNFTEST.001"), "old root");
        CTempDir::WriteText(File("CNFEIPEM.101"), "old node");
    }
    // Compares the exact folder listing, so a leftover temporary or new file fails the check, and
    // confirms the old contents are unchanged.
    void ExpectOldFilesOnly()
    {
        EXPECT_EQ(FolderNames(m_dir.Path()), (std::vector<std::string>{"CNFEIPEM.101", "CNFTEST.001"}));
        EXPECT_EQ(CTempDir::ReadText(File("CNFTEST.001")), "old root");
        EXPECT_EQ(CTempDir::ReadText(File("CNFEIPEM.101")), "old node");
    }
    BOOL Build()
    {
        CBaseCnfFile writer;
        return writer.Build(&m_root, &m_res);
    }

    CAppParamGroup m_root{"SYS_ROOT"};
};

// Add returns null for a name that matches an existing one in upper case, for an empty name and
// for a null object. A position inserts after it, and Find upper-cases the caller's string.
TEST(CnfKeyedList, NamesAreUpperCasedUniqueAndKeptInOrder)
{
    CKeyedList<std::string> list(FALSE);
    std::string a = "a", b = "b", c = "c";
    EXPECT_NE(list.Add("First", &a), nullptr);
    POSITION posFirst = list.GetHeadPosition();
    EXPECT_NE(list.Add("third", &c), nullptr);
    // Inserted after First and before third, which gives the order a, b, c.
    EXPECT_NE(list.Add("Second", &b, posFirst), nullptr);
    EXPECT_EQ(list.Add("FIRST", &b), nullptr);  // names compare upper-cased
    EXPECT_EQ(list.Add("", &b), nullptr);
    EXPECT_EQ(list.Add("Other", nullptr), nullptr);

    std::vector<std::string> order;
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;)
        order.push_back(*list.GetNext(pos));
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c"}));

    CString strName = "second";
    EXPECT_EQ(list.Find(strName), &b);
    EXPECT_EQ(strName, "SECOND");  // the caller's string is upper-cased
    CString strMissing = "none";
    EXPECT_EQ(list.Find(strMissing), nullptr);

    // An owning list destroys its objects.
    auto* pOwned = new CKeyedList<std::string>(TRUE);
    pOwned->Add("x", new std::string("x"));
    delete pOwned;  // LeakSanitizer sees the string go
}

// An empty file counts 122 bytes and a four-byte block raises it to 138. One record plus an item
// size of 10 gives 152, i.e. 14 more. SetItemSize or GetLastIndex with no record throws, and Write
// outside a build throws.
TEST(CnfBlockArgs, RefusedSizesAndMissingRecords)
{
    EXPECT_EQ(ThrownText([] { CCnfBlockFile file(nullptr); }), "Bad pointer");
    EXPECT_EQ(ThrownText([] { CCnfBlock block(nullptr, 4); }), "Bad pointer");
    CBaseCnfFile writer;
    CCnfBlockFile file(&writer);
    EXPECT_EQ(file.GetSize(), 122u);
    EXPECT_EQ(ThrownText([&] { file.AddBlock(0); }), "Error");
    CCnfBlock* pBlock = file.AddBlock(4);
    EXPECT_EQ(file.GetSize(), 138u);
    EXPECT_EQ(ThrownText([&] { pBlock->GetLastIndex(); }), "Error");
    EXPECT_EQ(ThrownText([&] { pBlock->SetItemSize(3); }), "Error");
    EXPECT_EQ(ThrownText([&] { pBlock->AddRecord(nullptr); }), "Bad pointer");
    BYTE abyRecord[4] = {};
    pBlock->AddRecord(abyRecord);
    pBlock->SetItemSize(10);
    EXPECT_EQ(file.GetSize(), 152u);
    EXPECT_TRUE(pBlock->HasItems());
    EXPECT_EQ(ThrownText([&] { file.Write(); }), "WriteFile error");

    CBaseRuleCnf base;
    EXPECT_EQ(ThrownText([&] { base.DeclareFiles(); }), "Base class call not allowed");
    EXPECT_EQ(ThrownText([&] { base.WriteRecords(nullptr); }), "Base class call not allowed");
    EXPECT_EQ(ThrownText([&] { base.WriteNode(nullptr); }), "Bad pointer");
}

// With no rule found through the root's alias, the build throws before any rule call or file. Null
// tree or resources are refused too.
TEST_F(CnfWriterTest, RootWithoutRuleThrowsAndWritesNothing)
{
    m_root.SetAlias("NO_SUCH_PROFILE");
    Node("A");
    EXPECT_EQ(ThrownText([&] { Build(); }), "Bad pointer");
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(FolderNames(m_dir.Path()).empty());

    CBaseCnfFile writer;
    EXPECT_EQ(ThrownText([&] { writer.Build(nullptr, &m_res); }), "Bad pointer");
    EXPECT_EQ(ThrownText([&] { writer.Build(&m_root, nullptr); }), "Bad pointer");
}

// A and B share one rule instance: it declares once and writes two records into one file, with B
// as record 1. PLAIN has no alias and is skipped.
TEST_F(CnfWriterTest, GroupsNamingOneRuleShareItAndItDeclaresOnce)
{
    Node("A");
    AddGroup(&m_root, "PLAIN");  // its profile names no rule: skipped
    Node("B");
    ASSERT_TRUE(Build());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root declare CNFTEST.001", "node declare CNFEIPEM.101",
                           "node write A", "node write B", "root finish"}));
    const CnfFileImage image = ReadCnfFile(File("CNFEIPEM.101"));
    ASSERT_TRUE(image.bOpen);
    EXPECT_EQ(image.recordCounts, std::vector<WORD>{2});
    EXPECT_EQ(image.Record(0, 1), Bytes(8, 'B'));
    EXPECT_EQ(FolderNames(m_dir.Path()), (std::vector<std::string>{"CNFEIPEM.101", "CNFTEST.001"}));
}

// Non-devices are written first. Devices follow in ascending number, with equal numbers kept in
// tree order (E5A before G5B). Devices whose state is 0 or missing (OFF, NONE) are skipped.
TEST_F(CnfWriterTest, DevicesGoInNumberOrderAndSwitchedOffOnesAreSkipped)
{
    Device("E5A", 5, 1);
    Device("F2", 2, 1);
    Device("OFF", 3, 0);
    Device("G5B", 5, 1);
    Device("NONE", 4, -1);
    Device("H1", 1, 1);
    Node("CHANNEL");  // not a device: first pass, before every device
    ASSERT_TRUE(Build());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root declare CNFTEST.001", "node declare CNFEIPEM.101",
                           "node write CHANNEL", "node write H1", "node write F2", "node write E5A",
                           "node write G5B", "root finish"}));
}

// Channel 4 is refused before any rule is called or any file created.
TEST_F(CnfWriterTest, RefusedBoardOrChannelStopsBeforeAnyFile)
{
    Node("A");
    SetChannelNumber(4);
    EXPECT_EQ(ThrownText([&] { Build(); }), "Error");
    EXPECT_TRUE(g_calls.empty());
    EXPECT_TRUE(FolderNames(m_dir.Path()).empty());
}

// The unknown class is reported in upper case, and the previous files stay whole.
TEST_F(CnfWriterTest, UnknownRuleClassStopsTheBuild)
{
    NameRule(m_res, "TEST_NODE", "No Such Rule");
    Node("A");
    WriteOldFiles();
    EXPECT_EQ(ThrownText([&] { Build(); }),
        "Rule error on name:No Such Rule, no configuration-file rule of class NO SUCH RULE");
    ExpectOldFilesOnly();
}

// At 30000 bytes, two records make a file of 90 + 60000 bytes; a third would pass the limit. The
// rule is therefore declared again for CNFEIPEM.201, which takes C.
TEST_F(CnfWriterTest, NodesThatFillAFileMoveOnToTheNextSequence)
{
    CTestNodeRule::s_nRecordSize = 30000;
    Node("A");
    Node("B");
    Node("C");
    ASSERT_TRUE(Build());
    EXPECT_EQ(g_calls, (std::vector<std::string>{"root declare CNFTEST.001", "node declare CNFEIPEM.101",
                           "node write A", "node write B", "node declare CNFEIPEM.201", "node write C",
                           "root finish"}));
    const CnfFileImage first = ReadCnfFile(File("CNFEIPEM.101"));
    const CnfFileImage second = ReadCnfFile(File("CNFEIPEM.201"));
    EXPECT_EQ(first.recordCounts, std::vector<WORD>{2});
    EXPECT_EQ(first.raw.size(), 90u + 60000);
    EXPECT_EQ(second.recordCounts, std::vector<WORD>{1});
    EXPECT_EQ(second.Record(0, 0), Bytes(30000, 'C'));
}

// Each case starts from an empty folder and tree with the old files present. One record of 65381
// bytes builds; 65382 to 65444 throw; 65445 and 70000 return FALSE with one box and one log line.
// Every failure keeps the old files.
TEST_F(CnfWriterTest, FileSizeLimits)
{
    // One record of n bytes: the file ends at 90 + n.
    const struct
    {
        UINT nRecordSize;
        BOOL bResult;
        const char* pszThrown;
    } cases[] = {
        {65381, TRUE, "no exception"},      // ends at 65,471
        {65382, FALSE, "File size error"},  // ends at 65,472
        {65444, FALSE, "File size error"},  // ends at 65,534
        {65445, FALSE, "no exception"},     // ends at 65,535: too big, reported
        {70000, FALSE, "no exception"},     // a record size the format cannot hold
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nRecordSize);
        // Recreating the folder and clearing the tree keeps one case's files from feeding the
        // next.
        std::filesystem::remove_all(m_dir.Path());
        std::filesystem::create_directories(m_dir.Path());
        m_root.RemoveAll();
        Node("A");
        WriteOldFiles();
        m_boxes.clear();
        m_output.lines.clear();
        CTestNodeRule::s_nRecordSize = c.nRecordSize;
        BOOL bResult = FALSE;
        EXPECT_EQ(ThrownText([&] { bResult = Build(); }), c.pszThrown);
        EXPECT_EQ(bResult, c.bResult);
        if (c.bResult) {
            EXPECT_EQ(CTempDir::Read(File("CNFEIPEM.101")).size(), 65471u);
            continue;
        }
        ExpectOldFilesOnly();
        if (std::string(c.pszThrown) == "no exception") {
            const std::string strText =
                "Error during the saving of the configuration. A configuration file is bigger than 64 Ko.";
            EXPECT_EQ(m_boxes, (std::vector<std::pair<std::string, UINT>>{{strText, MB_OK}}));
            EXPECT_EQ(m_output.lines, (std::vector<std::pair<std::string, int>>{{strText, 0}}));
        }
    }
}

// A 70000-byte item makes Build return FALSE with one box and one log line, keeping the old files.
TEST_F(CnfWriterTest, ItemsOverTheItemStoreLimitAreTooBig)
{
    AddNumber(Node("A"), "ITEM", 70000);
    WriteOldFiles();
    EXPECT_FALSE(Build());
    ExpectOldFilesOnly();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_output.lines.size(), 1u);
}

// An item pointer with no size reads back as AUBF_ERR_ARG for item 0, while item 1 holds its five
// 'I' bytes. Both files carry the same 42-byte info area, with a six-letter name at its start and
// 1 at byte 32.
TEST_F(CnfWriterTest, ItemsOnlyWithASizeAndEmptyBlocksStayDeclared)
{
    AddNumber(Node("A"), "NO_ITEM_SIZE", 1);  // an item pointer, no size
    AddNumber(Node("B"), "ITEM", 5);
    ASSERT_TRUE(Build());
    const CnfFileImage image = ReadCnfFile(File("CNFEIPEM.101"));
    DWORD dwStatus = 0;
    EXPECT_TRUE(image.Item(0, 0, &dwStatus).empty());
    EXPECT_EQ(dwStatus, AUBF_ERR_ARG);
    EXPECT_EQ(image.Item(0, 1), Bytes(5, 'I'));
    // The file-info area of every file of the process.
    Bytes info(42, 0);
    std::memcpy(info.data(), "Tarvic", 6);
    info[32] = 1;
    EXPECT_EQ(image.info, info);
    EXPECT_EQ(ReadCnfFile(File("CNFTEST.001")).info, info);
}

// A size with no item pointer throws and keeps the old files. After B is removed, one writer
// builds twice: it declares again each time, and the second file holds one record, not two.
TEST_F(CnfWriterTest, AFailureWhileWritingKeepsThePreviousFiles)
{
    Node("A");
    AddNumber(Node("B"), "NULL_ITEM", 4);
    WriteOldFiles();
    EXPECT_EQ(ThrownText([&] { Build(); }), "Bad pointer");
    ExpectOldFilesOnly();

    // The same writer builds again from empty lists.
    m_root.RemoveParam("B");
    g_calls.clear();
    CBaseCnfFile writer;
    ASSERT_TRUE(writer.Build(&m_root, &m_res));
    ASSERT_TRUE(writer.Build(&m_root, &m_res));
    EXPECT_EQ(std::count(g_calls.begin(), g_calls.end(), "node declare CNFEIPEM.101"), 2);
    EXPECT_EQ(ReadCnfFile(File("CNFEIPEM.101")).recordCounts, std::vector<WORD>{1});
    EXPECT_EQ(FolderNames(m_dir.Path()), (std::vector<std::string>{"CNFEIPEM.101", "CNFTEST.001"}));
}

// A link, a FIFO or a folder left under a block file's temporary name: never
// written through, never waited on; a folder stops the build with the old files whole.
TEST_F(CnfWriterTest, WhatIsPlantedUnderATemporaryNameIsNeverWrittenThrough)
{
    CTempDir outside;
    const std::string strOutside = outside.File("victim.bin");
    Node("A");
    struct Case {
        const char* pszName;
        void (*plant)(const std::string& strTemp, const std::string& strOutside);
        bool bBuilt;
    };
    const Case cases[] = {
        {"link", [](const std::string& t, const std::string& o) { std::filesystem::create_symlink(o, t); }, true},
        {"FIFO", [](const std::string& t, const std::string&) { ASSERT_EQ(::mkfifo(t.c_str(), 0600), 0); }, true},
        {"folder", [](const std::string& t, const std::string&) { std::filesystem::create_directory(t); }, false},
    };
    for (const char* pszFile : {"CNFTEST.001", "CNFEIPEM.101"}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(pszFile) + ": " + c.pszName);
            CTempDir::WriteText(strOutside, "not ours");
            WriteOldFiles();
            const std::string strTemp = File(pszFile) + TEMP_FILE_MARK;
            c.plant(strTemp, strOutside);
            BOOL bBuilt = FALSE;
            const std::string strThrown = ThrownText([&] { bBuilt = Build(); });
            EXPECT_EQ(bBuilt != FALSE, c.bBuilt) << strThrown;
            EXPECT_EQ(CTempDir::ReadText(strOutside), "not ours");
            if (c.bBuilt) {
                for (const char* pszName : {"CNFTEST.001", "CNFEIPEM.101"})
                    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(File(pszName))));
                EXPECT_TRUE(ReadCnfFile(File("CNFEIPEM.101")).bOpen);
                EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(strTemp)));
            } else {
                // The folder is removed before checking, because ExpectOldFilesOnly compares the
                // exact listing.
                std::filesystem::remove(strTemp);
                ExpectOldFilesOnly();
            }
        }
    }
}

} // namespace
