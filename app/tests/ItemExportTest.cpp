// The exports written after every save of the items: the variables exchange
// file for the host and the plain-text item listing.
#include "ExportResources.h"
#include "TagDatabase.h"
#include "XsyExport.h"

#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/TreeCtrl.h"
#include "tarvic/TempDir.h"
#include "vantor/OutputInfoInterface.h"
#include "TestItems.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <vector>

// Each test points this global output sink at its own recorder in SetUp and puts the earlier
// pointer back in TearDown, so the messages an export writes during a test land in m_output.
extern COutputInfoInterface* g_pOutputInfo;

namespace {

// Keeps the text of every WriteMessage call in call order and drops traces, so a test can count
// and read the messages an export sent.
class CRecordingOutput : public COutputInfoInterface
{
public:
    std::vector<std::string> m_messages;
    void WriteMessage(CString strText, int) override { m_messages.push_back(strText.GetString()); }
    void WriteTrace(CString, int, int) override {}
};

// Reads the whole file in binary mode so the \r\n line ends of the exports reach the comparisons
// unchanged; a file that cannot be opened yields an empty string.
std::string ReadText(const std::string& strPath)
{
    std::ifstream in(strPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Each needle found after the one before it.
::testing::AssertionResult InOrder(const std::string& strText, const std::vector<std::string>& needles)
{
    // nAt moves past the end of each match, so every needle must start after the previous one
    // ends: in "abab", {"ab", "ab"} passes with the second found at 2, while {"aba", "ba"} fails
    // because the search for "ba" starts at 3.
    size_t nAt = 0;
    for (const std::string& s : needles) {
        size_t n = strText.find(s, nAt);
        // The failure message carries the whole text, so a mismatch in a long export can be read
        // straight off the test output.
        if (n == std::string::npos) return ::testing::AssertionFailure() << "missing in order: " << s << "\n" << strText;
        nAt = n + s.size();
    }
    return ::testing::AssertionSuccess();
}

// Builds the opening of a structure member and its comment line as the XSY holds them, with \r\n
// and four tabs between; Member("Status", "BYTE", "x") gives <variables name="Status"
// typeName="BYTE">, a line break, the tabs and <comment>x</comment>.
std::string Member(const std::string& strName, const std::string& strType, const std::string& strComment)
{
    return "<variables name=\"" + strName + "\" typeName=\"" + strType + "\">\r\n\t\t\t\t<comment>" + strComment +
           "</comment>";
}

// Gives each test a database writing into its own scratch folder, a tree control whose items serve
// as device handles, recorded messages and boxes, and limits read from fields the test may change
// between writes.
class ItemExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT in SetUp ends the test before anything touches the folder.
        ASSERT_TRUE(m_dir.IsValid()) << "cannot make a scratch folder";
        // One QApplication serves the whole process and is never deleted; argc and argv are static
        // because Qt keeps using them for the application's lifetime, and later tests reuse the
        // instance already made.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "app_tests";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        ASSERT_TRUE(m_tree.Create(0, CRect(0, 0, 200, 200), nullptr, 1)) << "cannot make a tree control";
        // The earlier sink is kept before the swap so TearDown can put it back.
        m_pPreviousOutput = g_pOutputInfo;
        g_pOutputInfo = &m_output;
        // The handler records each box text and answers IDOK at once, so no box blocks a run and
        // Boxed can check what was said.
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_boxes.push_back(strText.GetString());
            return IDOK;
        });
        ST_TAG_DATABASE_LINKS links;
        // The lambda reads m_dwMaxConnections and m_byAlignment through this at each call, so a
        // test that changes them before the next write, as HealthTableFollowsTheConnectionLimit
        // does, gets the new limits without rebuilding the links.
        links.getLimits = [this](DWORD& dwOut, DWORD& dwIn, DWORD& dwMax, BYTE& byAlign) {
            dwOut = 20;
            dwIn = 10;
            dwMax = m_dwMaxConnections;
            byAlign = m_byAlignment;
        };
        links.getProtocol = [] { return WORD{0}; };
        links.isRackOptimisedTopicSize = [] { return FALSE; };
        links.getRackModules = [](const char*, std::vector<CTagROModule>&, int&) { return FALSE; };
        // The folder path is computed once here and captured by value.
        std::string strFolder = m_dir.File("");
        links.getConfigFolder = [strFolder] { return CString(strFolder.c_str()); };
        // These values come back in the listing header as "VERSION = V2.1 SERVICE PACK = 3".
        links.getVersion = [](CString& strVersion, DWORD& dwSp) {
            strVersion = "V2.1";
            dwSp = 3;
        };
        links.hasBoard = [](int) { return FALSE; };
        // Read at each call, so setting m_strModule before a write renames the exported variables;
        // the default "M" gives M_IN and ST_M_IN.
        links.getModuleName = [this] { return m_strModule; };
        // Follows the process-wide resource language, so SetResourceLanguage(LANGUAGE_FRENCH)
        // alone switches the listing to its French texts.
        links.isFrench = [] { return GetResourceLanguage() == LANGUAGE_FRENCH; };
        m_db.SetLinks(std::move(links));
        m_db.SetTreeCtrl(&m_tree);
        m_db.EnableItems();
    }
    void TearDown() override
    {
        // A test that switched to French would otherwise leave French texts to the tests after it.
        SetResourceLanguage(LANGUAGE_ENGLISH);
        // The devices go before the globals are restored, while the tree and the recording sink
        // still exist.
        m_db.RemoveAllEquipments();
        g_pOutputInfo = m_pPreviousOutput;
        SetMessageBoxHandler(m_previousBox);
    }

    // A device (its tree item is its handle) with input and output topics of the given sizes in bits.
    TAG_EQUIP_HANDLE Device(int nEquip, const std::vector<std::pair<int, int>>& topics, const char* pszLabel = "Device")
    {
        // The inserted tree item doubles as the equipment handle, so each call makes a distinct
        // device.
        HTREEITEM h = m_tree.InsertItem(pszLabel);
        const TAG_EQUIP_HANDLE hEquip = reinterpret_cast<TAG_EQUIP_HANDLE>(h);
        // ModuleBegin and ModuleEnd bracket the AddTopic calls of one device.
        m_db.ModuleBegin(hEquip, nEquip, -1, 1, 0);
        int n = 0;
        // Each pair is input bits then output bits; n is read for the key before the name
        // increments it, so the topics are K0/Block0, K1/Block1 and so on, and Insert's default
        // key "K0" lands on the first.
        for (auto [nIn, nOut] : topics) {
            const std::string strKey = "K" + std::to_string(n);
            const std::string strName = "Block" + std::to_string(n++);
            m_db.AddTopic(strName.c_str(), 0, strKey.c_str(), nIn, nOut);
        }
        m_db.ModuleEnd();
        return hEquip;
    }
    void Insert(CTagItem item, const char* pszKey = "K0")
    {
        // The address of a local copy is handed to the database; a failed ASSERT here only leaves
        // this helper, and the message names the item.
        ASSERT_EQ(m_db.InsertItem(&item, pszKey), TAG_INSERT_OK) << item.m_szName;
    }
    std::string Xsy()
    {
        // EXPECT rather than ASSERT, so a failed write is recorded and the caller still gets
        // whatever file is on disk.
        EXPECT_TRUE(CXsyExport().Write(m_db));
        return ReadText(m_dir.File("Dravo.XSY"));
    }
    bool WellFormed()
    {
        // xmllint --noout only parses, exit status 0 meaning the file parsed, and its error text
        // is discarded; the single quotes keep a path with spaces as one argument.
        const std::string strCommand = "xmllint --noout '" + m_dir.File("Dravo.XSY") + "' 2>/dev/null";
        return std::system(strCommand.c_str()) == 0;
    }
    std::string Listing()
    {
        m_db.WriteItemListing();
        // The listing file name holds a space, so it is passed whole to File.
        return ReadText(m_dir.File("item configuration.lst"));
    }
    bool Boxed(const std::string& s) const
    {
        // Matches a substring of any recorded box, so callers can check just the start of a long
        // message.
        for (const auto& b : m_boxes)
            if (b.find(s) != std::string::npos) return true;
        return false;
    }

    // Declared first, the scratch folder is built before and destroyed after the database and the
    // tree that use it.
    CTempDir m_dir;
    CTreeCtrl m_tree;
    CTagDatabase m_db;
    CRecordingOutput m_output;
    COutputInfoInterface* m_pPreviousOutput = nullptr;
    MessageBoxHandler m_previousBox;
    std::vector<std::string> m_boxes;
    // With these defaults the health table is 128 / 8 = 16 bytes, written as ARRAY[0..15] OF BYTE.
    BYTE m_byAlignment = 2;
    DWORD m_dwMaxConnections = 128;
    CString m_strModule = "M";
};

TEST_F(ItemExportTest, XsyOfAnInputOnlyChannel)
{
    // A 16-bit input topic holding one word, and no output bits.
    Device(1, {{16, 0}});
    Insert(MakeTagItem("Speed", 2, 0));
    // SaveConfTag writes the XSY and the listing; both are checked below.
    ASSERT_TRUE(m_db.SaveConfTag()) << "the save writes both exports";
    const std::string s = ReadText(m_dir.File("Dravo.XSY"));
    // %MW10 here and %MW20 in the outputs test are the numbers getLimits hands back as dwIn and
    // dwOut.
    EXPECT_TRUE(InOrder(s, {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n",
                            "        <dataBlock>\r\n",
                            "                <variables name=\"M_IN\" typeName=\"ST_M_IN\" topologicalAddress=\"%MW10\">"
                            "</variables>\r\n        </dataBlock>\r\n",
                            "\t<DDTSource DDTName=\"ST_M_IN\" version=\"1.0\" dateTime=\"dt#",
                            "\t\t<structure>\r\n\t\t\t" +
                                Member("Status", "ARRAY[0..15] OF BYTE", "Connection Health Table"),
                            Member("DEVICE_A", "ST_M_IN_DEVICE_A", "Device DEVICE_A Input"),
                            "DDTName=\"ST_M_IN_DEVICE_A\"",
                            "<variables name=\"Speed\" typeName=\"WORD\"></variables>",
                            "</VariablesExchangeFile>\r\n"}));
    // Without output bits no text anywhere in the file contains "OUT".
    EXPECT_EQ(s.find("OUT"), std::string::npos) << "no output variable nor structure";
    // The DDT timestamp must have the form dt#YYYY-MM-DD-hh:mm:ss with digits in every place.
    EXPECT_TRUE(std::regex_search(s, std::regex("dateTime=\"dt#\\d{4}-\\d\\d-\\d\\d-\\d\\d:\\d\\d:\\d\\d\"")));
    EXPECT_TRUE(WellFormed());
    EXPECT_TRUE(std::filesystem::exists(m_dir.File("item configuration.lst")));
}

// The image puts the inputs after one health bit per connection, in whole bytes: the table before the
// devices in the input structure has that size, none for a channel without connections. A table that
// is no whole number of PLC words would leave the devices where no structure can put them: refused,
// the previous file kept.
TEST_F(ItemExportTest, HealthTableFollowsTheConnectionLimit)
{
    // Each case traced against the rule above: 128 / 8 = 16 bytes gives 0..15; 144 gives 18 bytes,
    // 0..17; 129 rounds up to 17 bytes, fine for 1-byte words; 0xFFFFFFFF gives 536870912 bytes,
    // 0..536870911; 0 gives no table; 129 (17 bytes), 120 (15) and 1 (1 byte) are odd at alignment
    // 2, and 18 bytes are no whole number of 4-byte words.
    struct
    {
        DWORD dwMax;
        BYTE byAlignment;
        const char* pszTable; // nullptr: no table; "": refused
    } cases[] = {{128, 2, "ARRAY[0..15] OF BYTE"},
                 {144, 2, "ARRAY[0..17] OF BYTE"},
                 {129, 1, "ARRAY[0..16] OF BYTE"},
                 {0xFFFFFFFF, 2, "ARRAY[0..536870911] OF BYTE"},
                 {0, 2, nullptr},
                 {129, 2, ""},
                 {120, 2, ""},
                 {1, 2, ""},
                 {144, 4, ""}};
    Device(1, {{16, 0}});
    Insert(MakeTagItem("Speed", 2, 0));
    const std::string strHead = "DDTName=\"ST_M_IN\"";
    const std::string strDevice = Member("DEVICE_A", "ST_M_IN_DEVICE_A", "Device DEVICE_A Input");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dwMax) + " connections, alignment " + std::to_string(c.byAlignment));
        // Each case first writes a file with the default limits, so strPrevious is a known good
        // file to compare against after a refusal.
        m_dwMaxConnections = 128;
        m_byAlignment = 2;
        const std::string strPrevious = Xsy();
        m_dwMaxConnections = c.dwMax;
        m_byAlignment = c.byAlignment;
        // Boxes from the good write are cleared so only this case's messages count.
        m_boxes.clear();
        if (c.pszTable && !*c.pszTable) {
            // A refused write returns FALSE, names the connection count in its box and leaves the
            // earlier file byte for byte.
            EXPECT_FALSE(CXsyExport().Write(m_db));
            EXPECT_TRUE(Boxed("Dravo.XSY is not written: the connection health table of " + std::to_string(c.dwMax) +
                              " connections takes"));
            EXPECT_EQ(ReadText(m_dir.File("Dravo.XSY")), strPrevious);
            continue;
        }
        const std::string s = Xsy();
        // An accepted table raises no box at all.
        EXPECT_TRUE(m_boxes.empty());
        if (c.pszTable)
            EXPECT_TRUE(InOrder(s, {strHead, "<structure>\r\n\t\t\t" +
                                                 Member("Status", c.pszTable, "Connection Health Table"),
                                    strDevice}));
        else
            EXPECT_TRUE(InOrder(s, {strHead, "<structure>\r\n\t\t\t" + strDevice}));
        // A "Status" member appears exactly when the case expects a table.
        EXPECT_EQ(s.find("\"Status\"") == std::string::npos, c.pszTable == nullptr);
        EXPECT_TRUE(WellFormed());
    }
}

TEST_F(ItemExportTest, XsyLayoutOfATopic)
{
    // Each case builds one device with one input topic of nTopicBits and checks the member
    // sequence written for its items at the given alignment.
    struct ST_CASE
    {
        const char* pszCase;
        BYTE byAlignment;
        int nTopicBits;
        std::vector<CTagItem> items;
        std::vector<std::string> expected;
    };
    // The cases, traced: in a 32-bit topic a word not at the start is preceded by a two-byte
    // Padding0; a bit inside that gap turns its byte into BitArray0 naming the bit and the other
    // gap byte into BitArray1; in a 24-bit topic one byte is followed by three padding bytes,
    // reaching 4 bytes at alignment 2; bits inside a double word are named in its comment in
    // ascending order whatever the insertion order; three words (6 bytes) at alignment 4 get two
    // padding bytes to reach 8.
    const std::vector<ST_CASE> cases = {
        {"gap before a word", 2, 32, {MakeTagItem("W", 2, 16)},
         {Member("Padding0", "ARRAY[0..1] OF BYTE", "Padding"), "<variables name=\"W\" typeName=\"WORD\"></variables>"}},
        {"bit inside the gap", 2, 32, {MakeTagItem("W", 2, 16), MakeTagItem("B", 0, 3)},
         {Member("BitArray0", "BYTE", "Bit 3=B. Padding"), Member("BitArray1", "BYTE", "Padding"),
          "<variables name=\"W\" typeName=\"WORD\"></variables>"}},
        {"end of the topic and alignment", 2, 24, {MakeTagItem("Y", 1, 0)},
         {"<variables name=\"Y\" typeName=\"BYTE\"></variables>",
          Member("Padding0", "ARRAY[0..2] OF BYTE", "Padding") + "\r\n\t\t\t</variables>\r\n\t\t</structure>"}},
        {"bits inside a double word", 2, 32, {MakeTagItem("D", 3, 0), MakeTagItem("B17", 0, 17), MakeTagItem("B0", 0, 0)},
         {Member("D", "DWORD", "Bit 0=B0. Bit 17=B17. ")}},
        {"array of words, alignment 4", 4, 48, {MakeTagItem("A", 2, 0, 0, 2, 3)},
         {"<variables name=\"A\" typeName=\"ARRAY[0..2] OF WORD\"></variables>",
          Member("Padding0", "ARRAY[0..1] OF BYTE", "Padding")}},
    };
    for (const ST_CASE& c : cases) {
        // Each case starts from an empty database so devices of earlier cases do not shift the
        // layout.
        m_db.RemoveAllEquipments();
        m_byAlignment = c.byAlignment;
        Device(1, {{c.nTopicBits, 0}});
        for (const CTagItem& item : c.items) Insert(item);
        const std::string s = Xsy();
        EXPECT_TRUE(InOrder(s, c.expected)) << c.pszCase;
        EXPECT_TRUE(WellFormed()) << c.pszCase;
    }
}

TEST_F(ItemExportTest, FillerNamesAvoidTheDevicesItems)
{
    // Two input topics: K0 of 32 bits holds a word and a bit, K1 of 8 bits holds the byte named
    // bitarray0.
    Device(1, {{32, 0}, {8, 0}});
    Insert(MakeTagItem("W", 2, 16));
    Insert(MakeTagItem("B", 0, 3));
    Insert(MakeTagItem("bitarray0", 1, 0), "K1");
    const std::string s = Xsy();
    // An item of the device differing only in letter case keeps the filler off that name: no
    // member is named exactly BitArray0, yet one name still starts with BitArray0 and the next
    // filler keeps BitArray1.
    EXPECT_EQ(s.find("name=\"BitArray0\""), std::string::npos) << s;
    EXPECT_TRUE(InOrder(s, {"<variables name=\"BitArray0", "Bit 3=B. Padding", "name=\"BitArray1\""}));
    EXPECT_TRUE(WellFormed());
}

TEST_F(ItemExportTest, XsyWithOutputsAndEscapedTexts)
{
    // The module name holds each of the five characters XML escapes, so every place it is written
    // shows whether it was escaped.
    m_strModule = "M&<\"'>";
    Device(1, {{8, 16}});
    Insert(MakeTagItem("In", 1, 0));
    Insert(MakeTagItem("Out", 2, 0, 1));
    ASSERT_TRUE(m_db.SaveConfTag()) << "the save keeps the size of the outputs";
    const std::string s = Xsy();
    EXPECT_TRUE(InOrder(s, {"name=\"M&amp;&lt;&quot;&apos;&gt;_IN\"", "name=\"M&amp;&lt;&quot;&apos;&gt;_OUT\"",
                            "topologicalAddress=\"%MW20\"", "DDTName=\"ST_M&amp;&lt;&quot;&apos;&gt;_OUT\"",
                            "Device DEVICE_A Output", "<variables name=\"Out\" typeName=\"WORD\">"}));
    // Searching from the output device structure onwards finds no "In" member: inputs stay in the
    // input structures.
    EXPECT_EQ(s.find("name=\"In\"", s.find("_OUT_DEVICE_A")), std::string::npos) << "inputs stay in their structure";
    EXPECT_TRUE(WellFormed());
    // EscapeXml maps &, <, >, " and ' to their entities and leaves the other characters as they
    // are.
    EXPECT_EQ(CXsyExport::EscapeXml("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
}

TEST_F(ItemExportTest, DamagedItemsAreSkippedOrStopTheDirection)
{
    const TAG_EQUIP_HANDLE h = Device(1, {{32, 32}});
    Insert(MakeTagItem("Good", 1, 0));
    Insert(MakeTagItem("Out", 1, 0, 1));
    ASSERT_TRUE(m_db.SaveConfTag());
    // Records as a damaged item file could leave them.
    CTagTopic* pTopic = m_db.FindEquipment(h)->FindTopic("K0");
    // Empty is an array with no elements, Far lies past the 32-bit topic, and the third name fills
    // its whole field with no terminating zero; pushing them straight into m_items skips
    // InsertItem's checks.
    CTagItem empty = MakeTagItem("Empty", 2, 1, 0, 2, 0);
    CTagItem far = MakeTagItem("Far", 2, 40);
    CTagItem unterminated = MakeTagItem("", 1, 3);
    std::memset(unterminated.m_szName, 'N', sizeof unterminated.m_szName);
    pTopic->m_items.push_back(empty);
    pTopic->m_items.push_back(far);
    pTopic->m_items.push_back(unterminated);
    std::string s = Xsy();
    // The zero-element array must not reach the file as an upper bound of zero minus one, which is
    // 4294967295 in 32-bit unsigned arithmetic.
    EXPECT_EQ(s.find("4294967295"), std::string::npos);
    EXPECT_EQ(s.find("\"Empty\""), std::string::npos);
    EXPECT_EQ(s.find("\"Far\""), std::string::npos);
    EXPECT_NE(s.find("name=\"" + std::string(33, 'N') + "\""), std::string::npos) << "the name ends with its field";
    EXPECT_TRUE(WellFormed());
    EXPECT_EQ(m_output.m_messages.size(), 2u);
    // The listing is written over the same damaged records; here it only has to return.
    m_db.WriteItemListing();

    // A type code outside 1 to 4 stops the inputs' structures; the file stays well-formed, the outputs follow.
    CTagItem bad = MakeTagItem("Bad", 7, 2);
    pTopic->m_items.push_back(bad);
    s = Xsy();
    EXPECT_TRUE(Boxed("The item Bad has a bad type 7."));
    EXPECT_TRUE(WellFormed());
    // The output device structure still follows the stopped input structures.
    EXPECT_NE(s.find("DDTName=\"ST_M_OUT_DEVICE_A\""), std::string::npos);
    // The listing still names the good item while a record of a bad type sits beside it.
    EXPECT_NE(Listing().find("<ITEM NAME = Good >"), std::string::npos);
}

TEST_F(ItemExportTest, FailedExportsKeepThePreviousFiles)
{
    // The first good write of each file gives copies to compare against after the failures.
    Device(1, {{8, 0}});
    Insert(MakeTagItem("Y", 1, 0));
    Xsy();
    Listing();
    const std::string strXsy = ReadText(m_dir.File("Dravo.XSY"));
    const std::string strLst = ReadText(m_dir.File("item configuration.lst"));
    // 200 devices of 64 input bits each make the new files far larger than the 64-byte limit set
    // below.
    for (int i = 0; i < 200; ++i) {
        CString strName;
        strName.Format("D%d", i);
        Device(i + 2, {{64, 0}}, strName);
    }
    // Files may not grow past 64 bytes for a while: every write of the new files fails.
    struct rlimit old {};
    // With RLIMIT_FSIZE lowered, a write past 64 bytes fails and raises SIGXFSZ, whose default
    // action ends the process; the signal is ignored meanwhile, and both the limit and the handler
    // are restored right after the two writes, before any EXPECT.
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const BOOL bXsy = CXsyExport().Write(m_db);
    m_db.WriteItemListing();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    EXPECT_FALSE(bXsy);
    EXPECT_TRUE(Boxed("An error occurred during "));
    EXPECT_TRUE(Boxed("LOGGER File Error : Listing File closed"));
    EXPECT_EQ(ReadText(m_dir.File("Dravo.XSY")), strXsy);
    EXPECT_EQ(ReadText(m_dir.File("item configuration.lst")), strLst);
    size_t nFiles = 0;
    for (const auto& e : std::filesystem::directory_iterator(m_dir.Path())) {
        (void)e;
        ++nFiles;
    }
    // Only the two export files are in the folder, so nothing written during the failed attempts
    // is left beside them.
    EXPECT_EQ(nFiles, 2u) << "no temporary file is left behind";

    // A full disk is said, with the file it struck.
    const std::string strPath = m_dir.File("Dravo.XSY");
    // The hook fails every write to the XSY path with ENOSPC and lets all other operations
    // through; the empty function set afterwards removes it.
    tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strFile) {
        return enOp == tarvic::EN_FILE_OP::Write && strFile == strPath ? ENOSPC : 0;
    });
    const BOOL bFull = CXsyExport().Write(m_db);
    tarvic::SetFileFaultHook({});
    EXPECT_FALSE(bFull);
    // The box names the path twice and says the earlier file is kept, which the next line checks.
    EXPECT_TRUE(Boxed("An error occurred during " + strPath + " writing: the disk is full (no space left to write " +
                      strPath + "). The previous file is kept."));
    EXPECT_EQ(ReadText(strPath), strXsy);

    // A folder standing where the file goes: the creation fails with its message.
    std::filesystem::remove(m_dir.File("Dravo.XSY"));
    std::filesystem::create_directories(m_dir.File("Dravo.XSY/inside"));
    EXPECT_FALSE(CXsyExport().Write(m_db));
    EXPECT_TRUE(std::filesystem::is_directory(m_dir.File("Dravo.XSY/inside")));
}

TEST_F(ItemExportTest, ListingOfAnEmptyChannel)
{
    // No device at all: the listing holds the header and zero totals only.
    const std::string s = Listing();
    EXPECT_TRUE(InOrder(s, {"+---------------------------------------------------------------+\r\n"
                            "|                                                               |\r\n"
                            "| Item configuration listing                                    |\r\n",
                            "| DATE    = ", "| VERSION = V2.1 SERVICE PACK = 3\r\n"}));
    const std::string strTail = "| VERSION = V2.1 SERVICE PACK = 3\r\n"
                                "+---------------------------------------------------------------+\r\n"
                                "\r\n----------------------------------------------------------------\r\n\r\n"
                                "=================================================================\r\n"
                                "Total Input         = 0  Byte(s)\r\n"
                                "Total Output        = 0  Byte(s)\r\n"
                                "=================================================================\r\n";
    ASSERT_GE(s.size(), strTail.size());
    // The file must end exactly with the version line, the closing frames and the two zero totals.
    EXPECT_EQ(s.substr(s.size() - strTail.size()), strTail);
    EXPECT_EQ(s.find("<Equipment"), std::string::npos);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(s, m, std::regex("\\| DATE    = (.*)\r\n")));
    // The date follows the C asctime layout: weekday and month abbreviations, the day padded to
    // two places with a space, the time and a four-digit year.
    EXPECT_TRUE(std::regex_match(m[1].str(), std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3]\\d \\d\\d:\\d\\d:\\d\\d \\d{4}")))
        << m[1].str();
}

TEST_F(ItemExportTest, ListingOfDevicesAndItems)
{
    // The label becomes the device heading in the listing; its topics of 12 and 16 input bits take
    // 2 bytes each, hence "Input = 4 byte(s)" with Block0 at offset 0 and Block1 at 2.
    Device(1, {{12, 0}, {16, 0}}, "Position: 001  Scanner");
    Insert(MakeTagItem("Flag", 0, 13), "K1");
    // Second device: 64 output bits on K0 (8 bytes) and 16 input bits on K1, so the totals are 4 +
    // 2 = 6 input bytes and 8 output bytes.
    Device(2, {{0, 64}, {16, 0}});
    Insert(MakeTagItem("Words", 2, 0, 1, 2, 4), "K0");
    Insert(MakeTagItem("One", 1, 8, 0, 2, 1), "K1");
    // Equipment number 300 leaves no trace in the listing, neither its label nor its bytes in the
    // totals.
    Device(300, {{8, 8}}, "Far away");
    const std::string s = Listing();
    // Flag at 13 is listed as OFFSET / MODULE 1 and BIT IN THE BYTE 5, since 13 = 1 × 8 + 5.
    EXPECT_TRUE(InOrder(s, {"\r\n----------------------------------------------------------------\r\nPosition: 001  Scanner",
                            "\r\n       ---------------------------------------------------------\r\n"
                            "       Input  =    4 byte(s)                      Offset  Size"
                            "\r\n       ---------------------------------------------------------"
                            "\r\n       Block0                                        0      2"
                            "\r\n       Block1                                        2      2"
                            "\r\n       ---------------------------------------------------------\r\n\r\n",
                            "Device", "\r\n       Output =    8 byte(s)",
                            "Total Input         = 6  Byte(s)\r\nTotal Output        = 8  Byte(s)\r\n",
                            "\r\n  <Equipment 1 >\r\n    DEVICE NAME    = DEVICE_A\r\n",
                            "\r\n    <ITEM NAME = Flag >\r\n      OFFSET / MODULE = 1\r\n      BIT IN THE BYTE = 5\r\n"
                            "      DATA TYPE       = Input bit\r\n",
                            "<Equipment 2 >", "DATA TYPE       = Array of 4 output words\r\n",
                            "DATA TYPE       = Array of 1 input byte\r\n"}));
    // The first device has no output: its second dashed line stays, its output block does not.
    const size_t nFirst = s.find("Position: 001  Scanner"), nSecond = s.find("\r\nDevice");
    // strFirst spans the first device's block only, up to the next device heading.
    ASSERT_LT(nFirst, nSecond);
    const std::string strFirst = s.substr(nFirst, nSecond - nFirst);
    EXPECT_EQ(strFirst.find("Output ="), std::string::npos);
    EXPECT_TRUE(InOrder(strFirst, {"      2\r\n       ---------------------------------------------------------\r\n\r\n"}));
    EXPECT_EQ(s.find("300"), std::string::npos);
    EXPECT_EQ(s.find("Far away"), std::string::npos);

    SetResourceLanguage(LANGUAGE_FRENCH);
    const std::string f = Listing();
    // Only the start of the French type text is matched.
    EXPECT_NE(f.find("DATA TYPE       = bit Entr"), std::string::npos) << f;
}

} // namespace
