// The item database: declarations, insertion, names, offsets, pruning and its item files.
#include "TagDatabase.h"

#include "StructFileWriter.h"

#include "platform/MessageBox.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/TreeCtrl.h"
#include "tarvic/TempDir.h"
#include "vantor/OutputInfoInterface.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <random>
#include <string>
#include <vector>

// Global sink the database writes its messages to. SetUp points it at the fixture's recorder and
// TearDown puts the previous sink back, so nothing writes into a fixture that has already been
// destroyed.
extern COutputInfoInterface* g_pOutputInfo;

namespace {

// One captured message with the level it was written at. The tests check level 0 for a bad
// application type and level 1 for a damaged file pair.
struct ST_MESSAGE
{
    std::string strText;
    int nLevel;
};

// Keeps every WriteMessage call in arrival order, so Said can search all of them and back() gives
// the latest one; trace output is dropped.
class CRecordingOutput : public COutputInfoInterface
{
public:
    std::vector<ST_MESSAGE> m_messages;
    void WriteMessage(CString strText, int nLevel) override { m_messages.push_back({strText.GetString(), nLevel}); }
    void WriteTrace(CString, int, int) override {}
};

// Builds a record the way a caller hands it to InsertItem, with the offset in bits.
// Value-initialisation zeroes the name buffer and strncpy never writes its last byte, so the name
// stays terminated. The edit state of 5 lets InsertItemResults see insertion reset it to 0.
CTagItem Item(const char* pszName, int nType, DWORD dwOffsetBits, int nIOType = 0, int nCategory = 1, DWORD dwCount = 1)
{
    CTagItem item{};
    std::strncpy(item.m_szName, pszName, sizeof item.m_szName - 1);
    item.m_nTagType = nType;
    item.m_dwOffset = dwOffsetBits;
    item.m_nIOType = nIOType;
    item.m_enCategory = nCategory;
    item.m_dwNbIfArray = dwCount;
    item.m_nEditState = 5;
    return item;
}

// Each test gets a fresh scratch folder and a database m_db already linked to board 1, channel 0.
// The link lambdas read the fixture's limit, protocol and rack fields on every call, so a test may
// change m_bROTS or m_rackModules after Links and the database sees the new values.
class TagDatabaseTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Saves and loads write into this folder, so a test cannot go on without it.
        ASSERT_TRUE(m_dir.IsValid()) << "cannot make a scratch folder";
        m_pPreviousOutput = g_pOutputInfo;
        g_pOutputInfo = &m_output;
        // Every message box is recorded and answered with IDOK, so no dialog waits for a user;
        // Boxed searches these texts.
        m_previousBox = SetMessageBoxHandler([this](const CString& strText, const CString&, UINT) {
            m_boxes.push_back(strText.GetString());
            return IDOK;
        });
        // Only m_db is linked here. Every extra database a test creates calls Links itself.
        Links(m_db, 1, 0);
    }
    void TearDown() override
    {
        g_pOutputInfo = m_pPreviousOutput;
        SetMessageBoxHandler(m_previousBox);
    }

    void Links(CTagDatabase& db, int nBoard, int nChannel)
    {
        // Board 1 and channel 0 give the file names ConfTag1_0.Bin and ConfTag1_0.Def that the
        // save tests read back.
        db.SetBoard(nBoard);
        db.SetChannel(nChannel);
        ST_TAG_DATABASE_LINKS links;
        // With the defaults the output base is 0 words, the input base 10 words and the alignment
        // 2 bytes; Offsets traces these into its 192-bit start.
        links.getLimits = [this](DWORD& dwOut, DWORD& dwIn, DWORD& dwMax, BYTE& byAlign) {
            dwOut = m_dwOutput;
            dwIn = m_dwInput;
            dwMax = m_dwMaxConnections;
            byAlign = m_byAlignment;
        };
        links.getProtocol = [this] { return m_wProtocol; };
        links.isRackOptimisedTopicSize = [this] { return m_bROTS; };
        // The plug-in answers only for a device with a rack-optimised connection.
        links.getRackModules = [this](const char*, std::vector<CTagROModule>& modules, int& nFlag) {
            modules = m_rackModules;
            nFlag = 1;
            // With the default empty list the plug-in reports no rack-optimised connection at all.
            return m_rackModules.empty() ? FALSE : TRUE;
        };
        std::string strFolder = m_dir.File("");
        // The folder path is captured by value, so the lambda still holds it after Links returns
        // and strFolder is gone.
        links.getConfigFolder = [strFolder] { return CString(strFolder.c_str()); };
        links.getVersion = [](CString& strVersion, DWORD& dwSp) {
            strVersion = "1.0";
            dwSp = 33;
        };
        // Only board 1 exists. It has four channels, of which 0, 1 and 2 have a protocol and 3 has
        // none.
        links.hasBoard = [](int nBoard) { return nBoard == 1 ? TRUE : FALSE; };
        links.getChannelCount = [](int) { return 4; };
        links.channelHasProtocol = [](int, int nChannel) { return nChannel < 3 ? TRUE : FALSE; };
        db.SetLinks(std::move(links));
    }

    // One device with one 16-bit input topic "C1" and one 32-bit output topic "C2".
    void Declare(CTagDatabase& db, TAG_EQUIP_HANDLE h = 100, int nEquip = 1)
    {
        // The third argument -1 names no device to copy from; InsertItemResults passes 1 to copy
        // device 1. The fourth argument 1 marks the device active; DeviceNameRules passes 0 for an
        // inactive one.
        db.ModuleBegin(h, nEquip, -1, 1, 0);
        db.AddTopic("Input", 0, "C1", 16, 0);
        db.AddTopic("Output", 0, "C2", 0, 32);
        db.ModuleEnd();
    }

    // Names in stored order, which is what the ordering tests compare.
    static std::vector<std::string> Names(const CTagTopic& topic)
    {
        std::vector<std::string> names;
        for (const CTagItem& item : topic.m_items) names.push_back(item.m_szName);
        return names;
    }
    static std::vector<int> Types(const CTagTopic& topic)
    {
        std::vector<int> types;
        for (const CTagItem& item : topic.m_items) types.push_back(item.m_nTagType);
        return types;
    }
    // When the device or topic is missing, the EXPECTs fail without stopping the test and a shared
    // empty topic is returned, so the caller never dereferences null.
    CTagTopic& Topic(CTagDatabase& db, TAG_EQUIP_HANDLE h, const char* pszKey)
    {
        CTagEquipment* pEquipment = db.FindEquipment(h);
        EXPECT_NE(pEquipment, nullptr);
        CTagTopic* pTopic = pEquipment ? pEquipment->FindTopic(pszKey) : nullptr;
        EXPECT_NE(pTopic, nullptr);
        static CTagTopic none;
        return pTopic ? *pTopic : none;
    }
    // Matches a fragment anywhere in any recorded message, so a test needs neither the full
    // wording nor its position.
    bool Said(const std::string& strPart) const
    {
        for (const auto& m : m_output.m_messages) {
            if (m.strText.find(strPart) != std::string::npos) return true;
        }
        return false;
    }
    bool Boxed(const std::string& strPart) const
    {
        for (const auto& s : m_boxes) {
            if (s.find(strPart) != std::string::npos) return true;
        }
        return false;
    }

    CTempDir m_dir;
    CTagDatabase m_db;
    CRecordingOutput m_output;
    COutputInfoInterface* m_pPreviousOutput = nullptr;
    MessageBoxHandler m_previousBox;
    std::vector<std::string> m_boxes;
    // Defaults read by the getLimits lambda each time the database asks.
    DWORD m_dwOutput = 0, m_dwInput = 10, m_dwMaxConnections = 32;
    BYTE m_byAlignment = 2;
    WORD m_wProtocol = 156;
    BOOL m_bROTS = FALSE;
    std::vector<CTagROModule> m_rackModules;
};

TEST_F(TagDatabaseTest, InsertItemResults)
{
    Declare(m_db);
    CTagItem before = Item("Early", 1, 0);
    // Before EnableItems, InsertItem still answers OK but stores nothing, as the next line checks.
    EXPECT_EQ(m_db.InsertItem(&before, "C1"), TAG_INSERT_OK) << "items not enabled yet";
    EXPECT_TRUE(Topic(m_db, 100, "C1").m_items.empty());
    m_db.EnableItems();

    CTagItem bit = Item("Ready", 0, 7);
    CTagItem byte = Item("Speed", 1, 8);
    EXPECT_EQ(m_db.InsertItem(&bit, "C1"), TAG_INSERT_OK);
    EXPECT_EQ(m_db.InsertItem(&byte, "C1"), TAG_INSERT_OK);
    // A byte item's offset is rewritten from bits to bytes, so 8 becomes 1, while a bit item keeps
    // its offset in bits (7).
    EXPECT_EQ(byte.m_dwOffset, 1u) << "the caller's record is converted to bytes";
    EXPECT_EQ(bit.m_dwOffset, 7u);
    const CTagTopic& input = Topic(m_db, 100, "C1");
    ASSERT_EQ(input.m_items.size(), 2u);
    // Speed comes first although it was inserted second. Ready has type 0, and a new item goes
    // after the first item of equal or greater type, or to the front when there is none, so type 1
    // lands ahead of type 0. Insertion also resets the stored edit state from 5 to 0.
    EXPECT_EQ(input.m_items.front().m_dwOffset, 1u);
    EXPECT_EQ(input.m_items.front().m_nEditState, 0);

    // Each case except the unknown key targets the 32-bit output topic C2, and C2 is checked empty
    // afterwards, so none of them stores an item, not even type 6 with its OK. A double word at
    // bit 16 would end at bit 48. Three type-2 elements do not fit, while two fit in SaveThenLoad.
    struct
    {
        const char* pszCase;
        CTagItem item;
        const char* pszKey;
        int nResult;
        DWORD dwOffsetAfter;
    } cases[] = {
        {"double word at 16 in 32 bits", Item("D", 3, 16, 1), "C2", TAG_INSERT_DOES_NOT_FIT, 16},
        {"category 3", Item("C", 1, 8, 1, 3), "C2", TAG_INSERT_BAD_CATEGORY, 1},
        {"a name with Padding", Item("MyPadding", 1, 16, 1), "C2", TAG_INSERT_BAD_NAME, 2},
        {"type 6", Item("None", 6, 0, 1), "C2", TAG_INSERT_OK, 0},
        {"unknown key", Item("K", 1, 0, 1), "C9", TAG_INSERT_NO_TOPIC, 0},
        {"array beyond the topic", Item("A", 2, 0, 1, 2, 3), "C2", TAG_INSERT_DOES_NOT_FIT, 0},
        {"unknown type code", Item("T", 9, 0, 1), "C2", TAG_INSERT_DOES_NOT_FIT, 0},
    };
    // The offsets after each call show the order of the checks. The double word keeps 16 because
    // the fit check fails before any conversion, while category 3 and the Padding name come back
    // as 1 and 2 bytes, so conversion comes before those checks.
    for (auto& c : cases) {
        EXPECT_EQ(m_db.InsertItem(&c.item, c.pszKey), c.nResult) << c.pszCase;
        EXPECT_EQ(c.item.m_dwOffset, c.dwOffsetAfter) << c.pszCase;
    }
    EXPECT_TRUE(Topic(m_db, 100, "C2").m_items.empty());
    // The name error goes to the output window, not to a message box.
    EXPECT_TRUE(Said("The item MyPadding has an invalid name. It will not be inserted in the configuration."));

    // A null key after ModuleEnd goes to the last topic declared.
    CTagItem out = Item("Out", 3, 0, 1);
    // Out is a type-3 item at bit 0 and exactly fills the 32 bits of C2.
    EXPECT_EQ(m_db.InsertItem(&out, nullptr), TAG_INSERT_OK);
    EXPECT_EQ(Names(Topic(m_db, 100, "C2")), std::vector<std::string>{"Out"});

    CTagDatabase empty;
    Links(empty, 1, 0);
    empty.EnableItems();
    CTagItem lone = Item("Lone", 1, 0);
    // A linked database with items enabled but no device declared answers NO_EQUIPMENT.
    EXPECT_EQ(empty.InsertItem(&lone, "C1"), TAG_INSERT_NO_EQUIPMENT);

    // While a device is being copied, items are ignored.
    m_db.ModuleBegin(200, 2, 1, 1, 0);
    m_db.AddTopic("Input", 0, "C1", 16, 0);
    CTagItem copied = Item("Ignored", 1, 0);
    // The insert is still answered OK even though the item is discarded.
    EXPECT_EQ(m_db.InsertItem(&copied, "C1"), TAG_INSERT_OK);
    m_db.ModuleEnd();
    EXPECT_EQ(Names(Topic(m_db, 200, "C1")), (std::vector<std::string>{"Speed", "Ready"})) << "copied from device 1";
}

TEST_F(TagDatabaseTest, NamesAreNormalisedAndMadeUnique)
{
    Declare(m_db);
    m_db.EnableItems();
    const std::string str32(32, 'L');
    // All six items sit on bit 0 of C1 and every insert is accepted; only their names differ.
    const char* const kGiven[] = {"Speed", "Speed", "2 motor-speed", str32.c_str(), str32.c_str(), "a__b_"};
    for (const char* psz : kGiven) {
        CTagItem item = Item(psz, 0, 0);
        ASSERT_EQ(m_db.InsertItem(&item, "C1"), TAG_INSERT_OK) << psz;
    }
    std::vector<std::string> names = Names(Topic(m_db, 100, "C1"));
    std::sort(names.begin(), names.end());
    // The second Speed gets the suffix A. In "2 motor-speed" the space and hyphen become
    // underscores and the leading digit becomes A. The second 32-letter name has its last letter
    // replaced by the suffix so it stays at 32. Doubled underscores collapse and the trailing one
    // goes. Both lists are sorted because only the set of names is checked.
    std::vector<std::string> expected = {"A_motor_speed", str32, std::string(31, 'L') + "A", "Speed", "SpeedA", "a_b"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names, expected);
    CTagItem item = Item("speed", 0, 1);
    m_db.InsertItem(&item, "C1");
    // Speed and SpeedA are already taken, so lower-case speed gets the next suffix, B, and
    // InsertItem writes that name back into the caller's record.
    EXPECT_STREQ(item.m_szName, "speedB") << "compared without regard to case; the caller gets the stored name";

    // Suffixes count like column letters: after Z comes AA, so 26 gives AA and 27 gives AB.
    EXPECT_EQ(CTagDatabase::LetterSuffix(0), "A");
    EXPECT_EQ(CTagDatabase::LetterSuffix(25), "Z");
    EXPECT_EQ(CTagDatabase::LetterSuffix(26), "AA");
    EXPECT_EQ(CTagDatabase::LetterSuffix(27), "AB");
}

TEST_F(TagDatabaseTest, InsertionOrderFollowsTypes)
{
    struct
    {
        std::vector<int> given;
        std::vector<int> expected;
    } cases[] = {{{3, 1, 2}, {3, 2, 1}}, {{1, 3}, {3, 1}}};
    for (auto& c : cases) {
        CTagDatabase db;
        Links(db, 1, 0);
        db.ModuleBegin(1, 1, -1, 1, 0);
        db.AddTopic("T", 0, "K", 64, 0);
        db.ModuleEnd();
        db.EnableItems();
        for (int nType : c.given) {
            CTagItem item = Item("I", nType, 0);
            ASSERT_EQ(db.InsertItem(&item, "K"), TAG_INSERT_OK);
        }
        // Trace of the first case. 3 gives [3]. Then 1 goes after 3, the first item of type 1 or
        // more, giving [3,1]. Then 2 goes after 3 again, giving [3,2,1]. In the second case 3
        // finds no item of type 3 or more and goes to the front.
        EXPECT_EQ(Types(Topic(db, 1, "K")), c.expected);
    }
}

TEST_F(TagDatabaseTest, DeclarationsKeepAndDropWhatTheyShould)
{
    Declare(m_db);
    m_db.EnableItems();
    CTagItem item = Item("Speed", 1, 0, 1);
    ASSERT_EQ(m_db.InsertItem(&item, "C2"), TAG_INSERT_OK);
    CString strName("MOTOR_1");
    // The name is set before the redeclaration, so the test can check that the redeclaration keeps
    // it.
    ASSERT_TRUE(m_db.SetEquipmentName(100, strName));

    // A new device number for a known handle keeps name and items.
    m_db.ModuleBegin(100, 7, -1, 1, 0);
    m_db.AddTopic("Input", 0, "C1", 16, 0);
    m_db.AddTopic("Output", 0, "C2", 0, 32);
    m_db.ModuleEnd();
    CString strGot;
    EXPECT_TRUE(m_db.GetEquipmentName(100, strGot));
    EXPECT_EQ(strGot, "MOTOR_1");
    // The handle stays the key; only the device number changes, from 1 to 7.
    EXPECT_EQ(m_db.FindEquipment(100)->m_nEquip, 7);
    EXPECT_EQ(Names(Topic(m_db, 100, "C2")), std::vector<std::string>{"Speed"});

    // A topic not declared again goes with its items.
    m_db.ModuleBegin(100, 7, -1, 1, 0);
    m_db.AddTopic("Input", 0, "C1", 16, 0);
    m_db.ModuleEnd();
    // C2 was not declared this time, so it is removed together with its item Speed.
    EXPECT_EQ(m_db.FindEquipment(100)->m_topics.size(), 1u);
    EXPECT_EQ(m_db.FindEquipment(100)->FindTopic("C2"), nullptr);

    // Declared in another order: topics take the positions of this declaration.
    m_db.ModuleBegin(100, 7, -1, 1, 0);
    m_db.AddTopic("B", 0, "C3", 8, 0);
    m_db.AddTopic("Input", 0, "C1", 16, 0);
    m_db.ModuleEnd();
    const auto& topics = m_db.FindEquipment(100)->m_topics;
    ASSERT_EQ(topics.size(), 2u);
    // C3 is new and declared first, so it takes position 0 ahead of the existing C1.
    EXPECT_EQ(topics[0]->m_strKey, "C3");
    EXPECT_EQ(topics[1]->m_strKey, "C1");

    // Device number -1 removes the device.
    m_db.ModuleBegin(100, -1, -1, 1, 0);
    m_db.ModuleEnd();
    // After removal the map is empty, and both name lookups and name changes on handle 100 fail.
    EXPECT_EQ(m_db.FindEquipment(100), nullptr);
    EXPECT_EQ(m_db.GetEquipmentMap().GetCount(), 0);
    CString strNone;
    EXPECT_FALSE(m_db.GetEquipmentName(100, strNone));
    // The failed SetEquipmentName is what shows the box checked on the next line.
    EXPECT_FALSE(m_db.SetEquipmentName(100, strName));
    EXPECT_TRUE(Boxed("Error: the device is not found in the map."));
}

TEST_F(TagDatabaseTest, DefaultRootsSkipThoseTaken)
{
    m_db.ModuleBegin(1, 1, -1, 1, 0);
    m_db.AddTopic("T", 0, "K1", 8, 0);
    m_db.AddTopic("T", 0, "K2", 8, 0);
    m_db.AddTopic("T", 0, "K3", 8, 0);
    // The root applies to the most recently added topic, K3, and replaces its default; K1 and K2
    // keep the first two defaults, BLOCKA and BLOCKB.
    m_db.SetTagNameRoot("BLOCKD", 0);
    m_db.ModuleEnd();
    // K3 now carries BLOCKD; a fourth topic starts again from A and takes the first free root.
    m_db.ModuleBegin(1, 1, -1, 1, 0);
    m_db.AddTopic("T", 0, "K1", 8, 0);
    m_db.AddTopic("T", 0, "K2", 8, 0);
    m_db.AddTopic("T", 0, "K3", 8, 0);
    m_db.AddTopic("T", 0, "K4", 8, 0);
    m_db.ModuleEnd();
    // K4 starts from A, skips BLOCKA and BLOCKB held by K1 and K2, and takes BLOCKC, because
    // BLOCKD is still K3's.
    const char* const kRoots[][2] = {{"K1", "BLOCKA"}, {"K2", "BLOCKB"}, {"K3", "BLOCKD"}, {"K4", "BLOCKC"}};
    for (const auto& r : kRoots) {
        CString strRoot;
        EXPECT_TRUE(m_db.GetTagNameRoot(1, r[0], strRoot));
        EXPECT_STREQ(strRoot.GetString(), r[1]) << r[0];
    }

    // Beside a topic rooted BLOCKD, three new topics get A, B and C and a fourth E.
    CTagDatabase db;
    Links(db, 1, 0);
    db.ModuleBegin(1, 1, -1, 1, 0);
    db.AddTopic("T", 0, "K0", 8, 0);
    db.SetTagNameRoot("BLOCKD", 0);
    db.ModuleEnd();
    db.ModuleBegin(1, 1, -1, 1, 0);
    // K0 keeps BLOCKD. K1 to K3 take A, B and C, and K4 skips the taken D and gets E.
    for (const char* pszKey : {"K0", "K1", "K2", "K3", "K4"}) db.AddTopic("T", 0, pszKey, 8, 0);
    db.ModuleEnd();
    const char* const kExpected[][2] = {{"K0", "BLOCKD"}, {"K1", "BLOCKA"}, {"K2", "BLOCKB"}, {"K3", "BLOCKC"},
                                        {"K4", "BLOCKE"}};
    CString strRoot;
    for (const auto& r : kExpected) {
        EXPECT_TRUE(db.GetTagNameRoot(1, r[0], strRoot));
        EXPECT_STREQ(strRoot.GetString(), r[1]) << r[0];
    }
    // An undeclared key returns FALSE.
    EXPECT_FALSE(db.GetTagNameRoot(1, "K9", strRoot));
}

TEST_F(TagDatabaseTest, RenamingTheRootRenamesItsItems)
{
    Declare(m_db);
    m_db.EnableItems();
    // Only C1 is declared here, so it is the last topic, null-key inserts go to it, and C2 is
    // dropped at ModuleEnd. C1 still has its default root BLOCKA as the first topic.
    m_db.ModuleBegin(100, 1, -1, 1, 0);
    m_db.AddTopic("Input", 0, "C1", 16, 0);
    CTagItem a = Item("BLOCKA_Speed", 1, 0);
    CTagItem b = Item("Other", 1, 8);
    m_db.InsertItem(&a, nullptr);
    m_db.InsertItem(&b, nullptr);
    // The second argument 1 also renames items. BLOCKA_Speed starts with the old root, so it
    // becomes the new root plus "_Speed". The new root has 31 characters, the underscore makes 32,
    // and "Speed" is cut off. Other has no root prefix and stays unchanged.
    m_db.SetTagNameRoot("PUMP_WITH_A_VERY_LONG_ROOT_NAME", 1);
    m_db.ModuleEnd();
    std::vector<std::string> names = Names(Topic(m_db, 100, "C1"));
    EXPECT_EQ(names, (std::vector<std::string>{"PUMP_WITH_A_VERY_LONG_ROOT_NAME_", "Other"})) << "cut to 32";
}

TEST_F(TagDatabaseTest, DefaultDeviceNames)
{
    std::vector<std::string> names;
    // Each handle is a new device numbered i with no name set, so GetEquipmentName returns the
    // default it received.
    for (int i = 0; i < 256; ++i) {
        m_db.ModuleBegin(static_cast<TAG_EQUIP_HANDLE>(1000 + i), i, -1, 1, 0);
        m_db.ModuleEnd();
        CString str;
        ASSERT_TRUE(m_db.GetEquipmentName(static_cast<TAG_EQUIP_HANDLE>(1000 + i), str));
        names.push_back(str.GetString());
    }
    EXPECT_EQ(names[0], "DEVICE_A");
    EXPECT_EQ(names[25], "DEVICE_Z");
    EXPECT_EQ(names[26], "DEVICEA_A");
    // There are 26 names per prefix. 26 = 1 × 26 + 0 gives prefix A and letter A. 255 = 9 × 26 +
    // 21: quotient 9 picks the ninth letter, I, and remainder 21 picks the 22nd, V.
    EXPECT_EQ(names[255], "DEVICEI_V");
    // The 257th finds none free: the last candidate, and the loop ends.
    CString strLast;
    m_db.GetDefaultEquipmentName(strLast, 999);
    EXPECT_EQ(strLast, "DEVICEI_V");
    // A pointer-sized handle keeps every digit in its key.
    EXPECT_EQ(CTagDatabase::EquipmentKey(static_cast<TAG_EQUIP_HANDLE>(0x123456789ULL)), "hEquip 4886718345");
}

TEST_F(TagDatabaseTest, DeviceNameRules)
{
    Declare(m_db);
    struct
    {
        const char* pszName;
        const char* pszMessage; // null: accepted
    } cases[] = {
        {"MOTOR_1", nullptr},
        {"STATUS", "must not be equal to \"Status\""},
        {"status", "must not be equal to \"Status\""},
        {"Motor__1", "two consecutive characters"},
        {"Motor-1", "can only contain letters"},
        {"ABCDEFGHIJKLMNO", "The device name is too long. The maximum size is 14."},
        {"", "must not be empty"},
        {"1Motor", "must not begin with a numeral"},
        {"Motor_", "must not finish with the character"},
    };
    // Each case starts with no recorded boxes, and every rejected name must show exactly one box.
    // The 15 letters exceed the limit of 14, and both STATUS and status are rejected, so that
    // comparison ignores case.
    for (auto& c : cases) {
        m_boxes.clear();
        CString strName(c.pszName);
        EXPECT_EQ(m_db.CheckEquipmentName(100, strName), c.pszMessage ? FALSE : TRUE) << c.pszName;
        if (c.pszMessage) {
            ASSERT_EQ(m_boxes.size(), 1u) << c.pszName;
            EXPECT_NE(m_boxes[0].find(c.pszMessage), std::string::npos) << m_boxes[0];
        }
    }

    // Another device of this channel with the name (exact case), then an active one in another channel's files.
    CString strName("MOTOR_1");
    ASSERT_TRUE(m_db.SetEquipmentName(100, strName));
    m_db.ModuleBegin(200, 2, -1, 1, 0);
    m_db.ModuleEnd();
    m_boxes.clear();
    // Device 200 on the same channel cannot take MOTOR_1 while device 100 holds it.
    EXPECT_FALSE(m_db.CheckEquipmentName(200, strName));
    EXPECT_TRUE(Boxed("Error: this device name already exists for another device."));

    // A second database on board 1, channel 2 saves its own pair of files into the same folder,
    // and m_db, on channel 0, consults them. Device 6 is declared with 0 as its fourth argument,
    // which makes it inactive.
    CTagDatabase other;
    Links(other, 1, 2);
    other.ModuleBegin(5, 1, -1, 1, 0);
    other.ModuleBegin(6, 2, -1, 0, 0);
    other.ModuleEnd();
    CString strPump("Pump_3"), strIdle("IDLE_9");
    ASSERT_TRUE(other.SetEquipmentName(5, strPump));
    ASSERT_TRUE(other.SetEquipmentName(6, strIdle));
    ASSERT_TRUE(other.SaveConfTag());
    m_boxes.clear();
    CString strUpper("PUMP_3");
    // A name held by an active device on another channel is rejected even in a different case.
    EXPECT_FALSE(m_db.CheckEquipmentName(200, strUpper)) << "active in channel 2, other case";
    EXPECT_TRUE(Boxed("already exists"));
    CString strIdleHere("Idle_9");
    // The name of the inactive device 6 stays free, even though it differs only in case.
    EXPECT_TRUE(m_db.CheckEquipmentName(200, strIdleHere)) << "an inactive device does not count";
}

TEST_F(TagDatabaseTest, ItemNameRulesAndTypes)
{
    struct
    {
        const char* pszName;
        const char* pszMessage;
    } cases[] = {
        {"Speed_1", nullptr},
        {"MyPadding", "must not contain the word \"Padding\""},
        {"Speed 1", "can only contain letters"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFG", "The item name is too long. The maximum size is 32."},
        {"", "must not be empty"},
        {"Speed_", "must not finish"},
        {"Sp__eed", "two consecutive"},
        {"1Speed", "must not begin with a number"},
    };
    // Each rejected item name shows exactly one box. The long case has 33 letters, one over the
    // limit.
    for (auto& c : cases) {
        m_boxes.clear();
        CString strName(c.pszName);
        EXPECT_EQ(m_db.CheckItemName(strName), c.pszMessage ? FALSE : TRUE) << c.pszName;
        if (c.pszMessage) {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_NE(m_boxes[0].find(c.pszMessage), std::string::npos) << m_boxes[0];
        }
    }
    EXPECT_FALSE(m_db.CheckTagNameRoot("9Root"));
    EXPECT_TRUE(Boxed("The items name root must not begin with a number."));
    // An empty root is accepted, unlike an empty item name.
    EXPECT_TRUE(m_db.CheckTagNameRoot(""));

    EXPECT_EQ(m_db.GetAppType(3, 1, 1), 4401);
    EXPECT_EQ(m_db.GetAppType(0, 0, 1), 4100);
    EXPECT_EQ(m_db.GetAppType(4, 1, 0), 17);
    // Type code 7 gives 9999, and the rejection is logged at level 0, as the next lines check.
    EXPECT_EQ(m_db.GetAppType(7, 0, 1), 9999);
    ASSERT_FALSE(m_output.m_messages.empty());
    EXPECT_EQ(m_output.m_messages.back().strText, "GetAppType: Bad type");
    EXPECT_EQ(m_output.m_messages.back().nLevel, 0);
}

TEST_F(TagDatabaseTest, Offsets)
{
    m_db.ModuleBegin(1, 1, -1, 1, 0);
    m_db.AddTopic("A", 0, "A", 12, 8);
    m_db.AddTopic("B", 0, "B", 8, 8);
    m_db.ModuleEnd();
    // Device number 0 is declared after device 1 yet gets the lowest offsets, as the expectations
    // below show.
    m_db.ModuleBegin(2, 0, -1, 1, 0);
    m_db.AddTopic("Z", 0, "Z", 24, 0);
    m_db.ModuleEnd();
    CTagEquipment* pFirst = m_db.FindEquipment(2);
    CTagEquipment* pSecond = m_db.FindEquipment(1);
    DWORD dwBits = 0;
    // Device 0 comes first: its 24 bits start at (10 + 20/16 rounded up) words × 2 bytes.
    EXPECT_TRUE(m_db.GetItemOffset(dwBits, pFirst->FindTopic("Z"), FALSE));
    // 12 words × 2 bytes = 24 bytes, and 24 × 8 = 192 bits.
    EXPECT_EQ(dwBits, 192u);
    EXPECT_TRUE(m_db.GetItemOffset(dwBits, pSecond->FindTopic("A"), FALSE));
    // Z's 24 bits round up to the 2-byte alignment, 32 bits, so A starts at bit 224.
    EXPECT_EQ(dwBits, 192u + 32);
    EXPECT_TRUE(m_db.GetItemOffset(dwBits, pSecond->FindTopic("B"), FALSE));
    EXPECT_EQ(dwBits, 192u + 32 + 16) << "the 12-bit topic moves the next by 16";
    EXPECT_TRUE(m_db.GetItemOffset(dwBits, pSecond->FindTopic("B"), TRUE));
    // TRUE gives the offset within its own device: A's 12 bits rounded up to 16.
    EXPECT_EQ(dwBits, 16u);
    // Topic offsets are in bytes: B's 16 bits are 2 bytes, and A, the first topic, is at 0.
    EXPECT_EQ(m_db.GetTopicOffset(pSecond, pSecond->FindTopic("B"), FALSE), 2u);
    EXPECT_EQ(m_db.GetTopicOffset(pSecond, pSecond->FindTopic("A"), FALSE), 0u);
}

TEST_F(TagDatabaseTest, SmallerTopicsLoseTheItemsBeyondThem)
{
    for (BOOL bROTS : {FALSE, TRUE}) {
        CTagDatabase db;
        Links(db, 1, 0);
        // The flag is set after Links, and the lambda reads it when ModuleEnd asks.
        m_bROTS = bROTS;
        m_output.m_messages.clear();
        Declare(db);
        db.EnableItems();
        CTagItem low = Item("Low", 1, 0);
        CTagItem high = Item("High", 1, 8);
        db.InsertItem(&low, "C1");
        db.InsertItem(&high, "C1");
        db.ModuleBegin(100, 1, -1, 1, 0);
        // C1 shrinks from 16 to 8 bits. High, at byte 1, now lies beyond it, while Low, at byte 0,
        // still fits.
        db.AddTopic("Input", 0, "C1", 8, 0);
        db.AddTopic("Output", 0, "C2", 0, 32);
        db.ModuleEnd();
        if (bROTS) {
            EXPECT_EQ(Topic(db, 100, "C1").m_items.size(), 2u) << "kept while the plug-in says rack-optimised";
        } else {
            EXPECT_EQ(Names(Topic(db, 100, "C1")), std::vector<std::string>{"Low"});
            EXPECT_TRUE(Said("The item High is deleted because it was out of memory mapping of the device."));
        }
    }
}

TEST_F(TagDatabaseTest, RackOptimisedModulesMoveOrTakeTheirItems)
{
    // Each entry gives a module name, a size of 8 bits and a slot.
    m_rackModules = {{"ModA", 8, 2}, {"ModB", 8, 4}};
    m_db.ModuleBegin(1, 1, -1, 1, 0);
    m_db.AddTopic("Rack", 0, "R", 128, 0);
    m_db.ModuleEnd();
    m_db.EnableItems();
    // Slot 2 of 8 bits: bits 64 + 16 .. 64 + 23; slot 4: 64 + 32 ..
    CTagItem a = Item("Slot02_X", 1, 80);
    CTagItem b = Item("Slot04_Y", 0, 97);
    ASSERT_EQ(m_db.InsertItem(&a, "R"), TAG_INSERT_OK);
    ASSERT_EQ(m_db.InsertItem(&b, "R"), TAG_INSERT_OK);

    // ModA moves from slot 2 to slot 3, and ModB is gone.
    m_rackModules = {{"ModA", 8, 3}};
    m_db.ModuleBegin(1, 1, -1, 1, 0);
    m_db.AddTopic("Rack", 0, "R", 128, 0);
    m_db.ModuleEnd();
    const CTagTopic& topic = Topic(m_db, 1, "R");
    ASSERT_EQ(topic.m_items.size(), 1u);
    EXPECT_STREQ(topic.m_items.front().m_szName, "Slot03_X");
    // Bit 80 is byte 10. Moving one 8-bit slot gives byte 11, and the slot number in the name
    // follows, from 02 to 03.
    EXPECT_EQ(topic.m_items.front().m_dwOffset, 11u) << "one byte further";
    EXPECT_TRUE(Said("The item Slot04_Y is deleted because it was linked to a deleted Rack Optimization connection."));
}

TEST_F(TagDatabaseTest, SaveThenLoadRestoresNamesRootsAndItems)
{
    Declare(m_db);
    Declare(m_db, 300, 3);
    m_db.EnableItems();
    CString strName("PUMP");
    ASSERT_TRUE(m_db.SetEquipmentName(100, strName));
    m_db.ModuleBegin(100, 1, -1, 1, 0);
    m_db.AddTopic("Input", 0, "C1", 16, 0);
    // The root is set right after C1 is added, so it lands on C1 and not on C2.
    m_db.SetTagNameRoot("IN", 0);
    m_db.AddTopic("Output", 0, "C2", 0, 32);
    m_db.ModuleEnd();
    CTagItem items[] = {Item("Speed", 1, 8), Item("Ready", 0, 3), Item("Level", 2, 0, 1, 2, 2)};
    m_db.InsertItem(&items[0], "C1");
    m_db.InsertItem(&items[1], "C1");
    m_db.InsertItem(&items[2], "C2");
    ASSERT_TRUE(m_db.SaveConfTag());
    // Two devices, each with a 32-bit output topic, give 64.
    EXPECT_EQ(m_db.GetTotalOutputSize(), 64u);

    CTagDatabase loaded;
    Links(loaded, 1, 0);
    // The same devices are declared before LoadConfTag. UndeclaredDeviceIsSkipped shows that saved
    // data for an undeclared device is not restored.
    Declare(loaded);
    Declare(loaded, 300, 3);
    ASSERT_TRUE(loaded.LoadConfTag());
    // Loading enables items itself; EnableItems is never called on this database.
    EXPECT_TRUE(loaded.AreItemsEnabled());
    CString strGot;
    EXPECT_TRUE(loaded.GetEquipmentName(100, strGot));
    EXPECT_EQ(strGot, "PUMP");
    EXPECT_TRUE(loaded.GetTagNameRoot(100, "C1", strGot));
    EXPECT_EQ(strGot, "IN");
    EXPECT_EQ(Names(Topic(loaded, 100, "C1")), (std::vector<std::string>{"Speed", "Ready"}));
    const CTagItem& level = Topic(loaded, 100, "C2").m_items.front();
    EXPECT_STREQ(level.m_szName, "Level");
    EXPECT_EQ(level.m_enCategory, 2);
    EXPECT_EQ(level.m_dwNbIfArray, 2u);
    EXPECT_EQ(level.m_nIOType, 1);
    // A clean round trip writes no message at all.
    EXPECT_TRUE(m_output.m_messages.empty());
}

// The insertion rule (after the first item of an equal or greater type) orders items a user adds; a load
// gives back the file's own order, so an unchanged configuration saves the same bytes.
TEST_F(TagDatabaseTest, LoadKeepsTheFilesOrderAndTheSaveItsBytes)
{
    struct ST_CASE
    {
        const char* pszCase;
        std::vector<CTagItem> items;
    };
    std::vector<CTagItem> bytes;
    // Byte0 to Byte7 at bits 0 to 56 fill C1's 64 bits. Each later byte goes right after Byte0, so
    // the stored order is Byte0, Byte7, Byte6 … Byte1, which is not offset order. Only a load that
    // keeps the file's order can reproduce it.
    for (int n = 0; n < 8; ++n) bytes.push_back(Item(("Byte" + std::to_string(n)).c_str(), 1, 8 * n));
    const std::vector<ST_CASE> cases = {
        {"eight bytes", bytes},
        {"words and bits", {Item("W1", 2, 0), Item("B1", 0, 19), Item("W2", 2, 32), Item("B2", 0, 21),
                            Item("W3", 2, 48), Item("D1", 3, 0, 1), Item("D2", 3, 32, 1)}},
    };
    // The listing without its date line, which each save writes anew.
    auto listing = [this] {
        std::string strText = CTempDir::ReadText(m_dir.File("item configuration.lst"));
        const size_t nDate = strText.find("| DATE    = ");
        // The date line is erased up to, but not including, its CRLF. A text without a date line
        // is returned unchanged.
        if (nDate != std::string::npos) strText.erase(nDate, strText.find("\r\n", nDate) - nDate);
        return strText;
    };
    auto declare = [](CTagDatabase& db) {
        db.ModuleBegin(100, 1, -1, 1, 0);
        db.AddTopic("Input", 0, "C1", 64, 0);
        db.AddTopic("Output", 0, "C2", 0, 64);
        db.ModuleEnd();
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CTagDatabase added;
        Links(added, 1, 0);
        declare(added);
        added.EnableItems();
        // Each item is copied, so its converted offset never touches the case table. Items with IO
        // type 1 go to the output topic C2.
        for (CTagItem item : c.items) ASSERT_EQ(added.InsertItem(&item, item.m_nIOType ? "C2" : "C1"), TAG_INSERT_OK);
        ASSERT_TRUE(added.SaveConfTag());
        const auto bin = CTempDir::Read(m_dir.File("ConfTag1_0.Bin"));
        const auto def = CTempDir::Read(m_dir.File("ConfTag1_0.Def"));
        const std::string strListing = listing();

        CTagDatabase loaded;
        Links(loaded, 1, 0);
        declare(loaded);
        ASSERT_TRUE(loaded.LoadConfTag());
        for (const char* pszKey : {"C1", "C2"})
            EXPECT_EQ(Names(Topic(loaded, 100, pszKey)), Names(Topic(added, 100, pszKey))) << pszKey;
        ASSERT_TRUE(loaded.SaveConfTag());
        // The second save must match the first byte for byte in both files and in the listing.
        EXPECT_EQ(CTempDir::Read(m_dir.File("ConfTag1_0.Bin")), bin);
        EXPECT_EQ(CTempDir::Read(m_dir.File("ConfTag1_0.Def")), def);
        EXPECT_EQ(listing(), strListing);
        EXPECT_TRUE(m_output.m_messages.empty());
    }
}

TEST_F(TagDatabaseTest, UndeclaredDeviceIsSkippedAndLaterOnesLoad)
{
    Declare(m_db, 100, 1);
    Declare(m_db, 200, 2);
    Declare(m_db, 300, 3);
    m_db.EnableItems();
    for (TAG_EQUIP_HANDLE h : {100, 200, 300}) {
        // h / 100 gives device numbers 1, 2 and 3, the same ones Declare used, so only the topics
        // and items change.
        m_db.ModuleBegin(h, static_cast<int>(h / 100), -1, 1, 0);
        m_db.AddTopic("Input", 0, "C1", 16, 0);
        CTagItem item = Item("Value", 1, 0);
        // The item is inserted while its device is open and C1 has just been redeclared.
        ASSERT_EQ(m_db.InsertItem(&item, "C1"), TAG_INSERT_OK);
        m_db.AddTopic("Output", 0, "C2", 0, 32);
        m_db.ModuleEnd();
    }
    ASSERT_TRUE(m_db.SaveConfTag());

    CTagDatabase loaded;
    Links(loaded, 1, 0);
    Declare(loaded, 100, 1);
    // Handle 200 (device 2) is not declared, so its saved section has nothing to attach to.
    Declare(loaded, 300, 3);
    ASSERT_TRUE(loaded.LoadConfTag());
    EXPECT_EQ(Topic(loaded, 100, "C1").m_items.size(), 1u);
    EXPECT_EQ(Topic(loaded, 300, "C1").m_items.size(), 1u) << "device 3 is read after the missing device 2";
    ASSERT_TRUE(loaded.SaveConfTag());
    CTagDatabase again;
    Links(again, 1, 0);
    Declare(again, 300, 3);
    // The result is not asserted; only the item count of device 3 is checked.
    again.LoadConfTag();
    EXPECT_EQ(Topic(again, 300, "C1").m_items.size(), 1u) << "and the next save keeps it";
}

TEST_F(TagDatabaseTest, FailedSaveKeepsThePreviousPair)
{
    Links(m_db, 1, 0);
    int nExports = 0;
    // These links replace the ones from SetUp. Only the folder, version, board check and exports
    // are set.
    ST_TAG_DATABASE_LINKS links;
    std::string strFolder = m_dir.File("");
    links.getConfigFolder = [strFolder] { return CString(strFolder.c_str()); };
    links.getVersion = [](CString& strVersion, DWORD& dwSp) {
        strVersion = "1.0";
        dwSp = 0;
    };
    links.hasBoard = [](int) { return FALSE; };
    // Counts the calls, so the test can tell whether a save reached the export step.
    links.writeExports = [&nExports](CTagDatabase&) { ++nExports; };
    m_db.SetLinks(links);
    Declare(m_db);
    ASSERT_TRUE(m_db.SaveConfTag());
    EXPECT_EQ(nExports, 1) << "the exports follow a written pair";
    const auto bin = CTempDir::Read(m_dir.File("ConfTag1_0.Bin"));
    const auto def = CTempDir::Read(m_dir.File("ConfTag1_0.Def"));
    // A folder in the way of the new dictionary: the data file is written, the dictionary is not.
    std::filesystem::create_directory(m_dir.File(std::string("ConfTag1_0.Def") + TEMP_FILE_MARK));
    Declare(m_db, 200, 2);
    EXPECT_FALSE(m_db.SaveConfTag());
    EXPECT_TRUE(Boxed("could not be written"));
    // Both final files keep the bytes of the last good save, and the next check finds no leftover
    // temporary data file.
    EXPECT_EQ(CTempDir::Read(m_dir.File("ConfTag1_0.Bin")), bin);
    EXPECT_EQ(CTempDir::Read(m_dir.File("ConfTag1_0.Def")), def);
    EXPECT_FALSE(std::filesystem::exists(m_dir.File(std::string("ConfTag1_0.Bin") + TEMP_FILE_MARK)));
    EXPECT_EQ(nExports, 1) << "and only a written pair";
    // The folder is removed so that the saves below can succeed.
    std::filesystem::remove(m_dir.File(std::string("ConfTag1_0.Def") + TEMP_FILE_MARK));

    // A link or a FIFO left under either temporary name is removed, never written through nor waited on.
    CTempDir outside;
    const std::string strOutside = outside.File("victim");
    // Four runs: each of the two temporary names, once as a symbolic link and once as a FIFO.
    for (const char* pszFile : {"ConfTag1_0.Bin", "ConfTag1_0.Def"}) {
        for (const bool bLink : {true, false}) {
            SCOPED_TRACE(std::string(pszFile) + (bLink ? " link" : " FIFO"));
            CTempDir::WriteText(strOutside, "not ours");
            const std::string strTemp = m_dir.File(std::string(pszFile) + TEMP_FILE_MARK);
            if (bLink)
                std::filesystem::create_symlink(strOutside, strTemp);
            else
                ASSERT_EQ(::mkfifo(strTemp.c_str(), 0600), 0);
            // The save still succeeds. The outside file keeps its text, both final files are
            // regular files rather than links, and the temporary name no longer exists.
            ASSERT_TRUE(m_db.SaveConfTag());
            EXPECT_EQ(CTempDir::ReadText(strOutside), "not ours");
            for (const char* pszName : {"ConfTag1_0.Bin", "ConfTag1_0.Def"})
                EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(m_dir.File(pszName))));
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(strTemp)));
        }
    }
}

TEST_F(TagDatabaseTest, DamagedPairsWarnAndKeepWhatWasRead)
{
    Declare(m_db);
    m_db.EnableItems();
    CTagItem a = Item("Alpha", 1, 0);
    CTagItem b = Item("Beta", 1, 8);
    m_db.InsertItem(&a, "C1");
    m_db.InsertItem(&b, "C1");
    ASSERT_TRUE(m_db.SaveConfTag());
    const std::string strBin = m_dir.File("ConfTag1_0.Bin");
    const std::string strDef = m_dir.File("ConfTag1_0.Def");
    const auto bin = CTempDir::Read(strBin);
    const auto def = CTempDir::Read(strDef);

    // The last section (the BLOCK of C2) cut short: the items before it stay, and a warning names the pair.
    CTempDir::Write(strBin, std::vector<unsigned char>(bin.begin(), bin.end() - 10));
    CTagDatabase cut;
    Links(cut, 1, 0);
    Declare(cut);
    EXPECT_TRUE(cut.LoadConfTag());
    EXPECT_EQ(Names(Topic(cut, 100, "C1")), (std::vector<std::string>{"Alpha", "Beta"}));
    ASSERT_FALSE(m_output.m_messages.empty());
    // The warning is written at level 1 and names the data file.
    EXPECT_EQ(m_output.m_messages.back().nLevel, 1);
    EXPECT_NE(m_output.m_messages.back().strText.find("ConfTag1_0.Bin are damaged"), std::string::npos);

    // Truncations and random changes of both files: never a crash, at most the two items.
    std::mt19937 rng(7);
    for (int i = 0; i < 400; ++i) {
        auto b2 = bin;
        auto d2 = def;
        if (i < 100) {
            // The first 100 runs cut the data file to i percent of its length, from empty up to 99
            // percent.
            b2.resize(static_cast<size_t>(i) * b2.size() / 100);
        } else {
            // The later runs overwrite three random bytes: in the dictionary on every fourth run
            // and in the data file otherwise. A write may put back the same value.
            auto& target = (i % 4 == 0) ? d2 : b2;
            for (int k = 0; k < 3; ++k) target[rng() % target.size()] = static_cast<unsigned char>(rng());
        }
        CTempDir::Write(strBin, b2);
        CTempDir::Write(strDef, d2);
        CTagDatabase db;
        Links(db, 1, 0);
        Declare(db);
        // Every damaged pair must still load with TRUE and give C1 at most the two items that were
        // saved.
        EXPECT_TRUE(db.LoadConfTag());
        EXPECT_LE(Topic(db, 100, "C1").m_items.size(), 2u);
    }
}

TEST_F(TagDatabaseTest, BadTagsAreDroppedWithAWarning)
{
    Declare(m_db);
    CStructFileWriter writer;
    // The writer uses the database's naming: ConfTag with board 1 and channel 0, in the scratch
    // folder.
    writer.SetChannelNames(m_dir.File("").c_str(), "ConfTag", 1, 0);
    ASSERT_TRUE(writer.Open());
    writer.AddString("m_szName", "DEVICE_A");
    writer.AddValue("m_nEquip", DWORD{1});
    writer.AddValue("m_bActif", DWORD{1});
    // Fields added before WriteSection go into that section. The ids chain section 1, then BLOCK 2
    // with parent 1, then the TAGs 3 to 7 with parent 2.
    writer.WriteSection("TOPIC", 1, 0);
    writer.AddString("m_szTagNameRoot", "BLOCKA");
    writer.AddString("m_szIDModule", "C1");
    writer.WriteSection("BLOCK", 2, 1);
    struct
    {
        DWORD dwType, dwCategory, dwCount;
    } tags[] = {{1, 1, 1}, {5, 1, 1}, {1, 3, 1}, {2, 2, 0}, {0, 1, 1}};
    DWORD dwId = 3;
    for (auto& t : tags) {
        writer.AddString("m_szName", "T");
        writer.AddValue("m_nTagType", t.dwType);
        writer.AddValue("m_enCategory", t.dwCategory);
        writer.AddValue("m_dwNbIfArray", t.dwCount);
        writer.WriteSection("TAG", dwId++, 2);
    }
    ASSERT_TRUE(writer.CloseFiles());
    EXPECT_TRUE(m_db.LoadConfTag());
    EXPECT_EQ(Types(Topic(m_db, 100, "C1")), (std::vector<int>{1, 0}));
    EXPECT_TRUE(Said("are damaged"));
}

TEST_F(TagDatabaseTest, TreeNodesForFoldersAndTopics)
{
    // The application is created only when none exists in the process. argc and argv are static
    // because QApplication needs them to stay valid as long as it exists.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "app_tests";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(0, CRect(0, 0, 200, 200), nullptr, 1)) << "cannot make a tree control";
    HTREEITEM hDevice = tree.InsertItem("Device");
    HTREEITEM hPlugin = tree.InsertItem("Plug-in child", hDevice);
    ASSERT_TRUE(hDevice && hPlugin);
    m_db.SetTreeCtrl(&tree);
    // The device's own tree item serves as its handle, so the database builds its folder under
    // that item.
    const TAG_EQUIP_HANDLE h = reinterpret_cast<TAG_EQUIP_HANDLE>(hDevice);
    m_db.ModuleBegin(h, 1, -1, 1, 3);
    m_db.AddTopic("Input", 4, "C1", 16, 0);
    m_db.AddTopic("Output", 5, "C2", 0, 16);
    m_db.ModuleEnd();
    // Device, plug-in child, folder and two topic nodes make 5.
    EXPECT_EQ(tree.GetCount(), 5u);
    CTagTopic& input = Topic(m_db, h, "C1");
    ASSERT_NE(input.m_hItem, nullptr);
    HTREEITEM hFolder = tree.GetParentItem(input.m_hItem);
    EXPECT_EQ(tree.GetParentItem(hFolder), hDevice);
    // No name was set, so the folder shows the default DEVICE_A.
    EXPECT_EQ(m_db.GetNodeText(tree.GetItemData(hFolder)), "Item Configuration  Device Name: DEVICE_A");
    EXPECT_EQ(m_db.GetNodeText(tree.GetItemData(input.m_hItem)), "Position: 000  Input");
    // An item the database did not create gives empty text.
    EXPECT_EQ(m_db.GetNodeText(tree.GetItemData(hPlugin)), "");

    // Declared again: the folder is found, not made twice; a dropped topic takes its item.
    tree.DeleteItem(hPlugin);
    m_db.ModuleBegin(h, 1, -1, 1, 3);
    m_db.AddTopic("Input", 4, "C1", 16, 0);
    m_db.ModuleEnd();
    // The plug-in child was deleted and C2 was dropped, leaving Device, the folder found again,
    // and C1.
    EXPECT_EQ(tree.GetCount(), 3u);

    m_db.ModuleBegin(h, -1, -1, 1, 0);
    m_db.ModuleEnd();
    // Removing the device removes its folder and topic nodes from the tree.
    EXPECT_EQ(tree.GetCount(), 1u) << "only the plug-in's own item stays";
    EXPECT_EQ(m_db.FindEquipment(h), nullptr);
}

} // namespace
