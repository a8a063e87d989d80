#include "SettingsFixture.h"

#include "ConfigManagerApp.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/SaveTransaction.h"
#include "selvane/ConfigBackup.h"
#include "selvane/ConfigFolders.h"
#include "selvane/Selvane.h"

#include <fcntl.h>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <map>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One record of the container, as the format lays it out.
std::string Head(const std::string& name, std::uint32_t number)
{
    std::string h(260, '\0');
    h.replace(0, name.size(), name);
    for (int i = 0; i < 4; ++i)
        h[256 + static_cast<size_t>(i)] = static_cast<char>((number >> (8 * i)) & 0xFF);
    return h;
}
std::string Record(const std::string& name, const std::string& data)
{
    return Head(name, static_cast<std::uint32_t>(data.size())) + data;
}

// The top-level files of a folder and their contents.
std::map<std::string, std::string> Files(const fs::path& folder)
{
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::ifstream in(e.path(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        out[e.path().filename().string() + (e.is_directory() ? "/" : "")] = s.str();
    }
    return out;
}

class ConfigBackupTest : public SettingsFixture
{
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        GetConfigManagerApp().InitInstance();
        m_old = SetMessageBoxHandler([this](const CString& text, const CString&, UINT type) {
            m_boxes.push_back(text.str());
            m_types.push_back(type);
            return IDOK;
        });
        m_strBackup = (m_pathDir / "conf.apa").string();
    }
    void TearDown() override
    {
        SetMessageBoxHandler(m_old);
        SettingsFixture::TearDown();
    }
    fs::path MakeConfig(const std::string& name)
    {
        fs::path folder = m_pathRoot / name;
        fs::create_directories(folder / "sub");
        WriteFile(folder / "DescCnf.ini", "[desccnf]\r\nDescription=From the backup\r\n");
        WriteFile(folder / "ConfTag1_0.Bin", std::string("\x00\xFF\x10", 3));
        WriteFile(folder / "empty.dat", "");
        WriteFile(folder / "sub" / "inner.txt", "not saved");
        return folder;
    }
    std::string LastError() const
    {
        char text[1024];
        ConfigManagerGetLastError(text, sizeof text);
        return text;
    }

    std::vector<std::string> m_boxes;
    std::vector<UINT> m_types;
    MessageBoxHandler m_old;
    std::string m_strBackup;
};

TEST_F(ConfigBackupTest, RoundTripUnderANewName)
{
    fs::path src = MakeConfig("Conf1");
    INT error = -1;
    ASSERT_EQ(BackupConfigChoice(m_strBackup.c_str(), "Conf1", &error), 1);
    EXPECT_EQ(error, 0);
    ASSERT_EQ(RestoreConfigChoice(m_strBackup.c_str(), "Restored", &error), 1);
    EXPECT_EQ(error, 0);
    auto expected = Files(src);
    expected.erase("sub/");
    EXPECT_EQ(Files(m_pathRoot / "Restored"), expected); // the backup's "DescCnf.ini" included
    EXPECT_TRUE(m_boxes.empty());
    // A save's temporaries are not part of the configuration.
    WriteFile(src / (std::string("ConfTag1_0.Bin") + TEMP_FILE_MARK + "-old-1-0"), "old");
    ASSERT_EQ(BackupConfigChoice(m_strBackup.c_str(), "Conf1", &error), 1);
    fs::remove_all(m_pathRoot / "Restored");
    ASSERT_EQ(RestoreConfigChoice(m_strBackup.c_str(), "Restored", &error), 1);
    EXPECT_EQ(Files(m_pathRoot / "Restored"), expected);
}

// A configuration whose last save was cut short (its journal is there) holds files half saved: a backup
// of them, without the journal that puts them right, would restore a configuration half saved for good.
// The backup is refused as a duplicate is, saying what to do first in a box that says it is a refusal, and
// the earlier backup stays; once a start dealt with the save, the backup is made.
TEST_F(ConfigBackupTest, ABackupOfAConfigurationWhoseSaveWasCutShortIsRefused)
{
    fs::path src = MakeConfig("Conf1");
    INT error = -1;
    ASSERT_EQ(BackupConfigChoice(m_strBackup.c_str(), "Conf1", &error), 1);
    const std::string strEarlier = ReadFile(m_strBackup);
    WriteFile(src / SAVE_JOURNAL_NAME, "tarvic save journal 4\n");
    const std::string strSaid = "The configuration in " + src.string() + " was not copied: its last save was cut short";
    EXPECT_EQ(BackupConfigChoice(m_strBackup.c_str(), "Conf1", &error), 0);
    EXPECT_EQ(error, CONFIG_ERR_BACKUP_FILE);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].find(strSaid), 0u) << m_boxes[0];
    EXPECT_NE(m_boxes[0].find("Make it the active configuration and start Tarvic"), std::string::npos) << m_boxes[0];
    EXPECT_EQ(m_types[0], UINT(MB_OK | MB_ICONSTOP));
    char szLast[2048] = {};
    ConfigManagerGetLastError(szLast, sizeof szLast);
    EXPECT_EQ(std::string(szLast), m_boxes[0]);
    // The backup of a folder named by its path too.
    EXPECT_EQ(BakupFile("Conf1", m_strBackup.c_str(), src.c_str()), 0);
    ConfigManagerGetLastError(szLast, sizeof szLast);
    EXPECT_EQ(std::string(szLast).find(strSaid), 0u) << szLast;
    EXPECT_EQ(ReadFile(m_strBackup), strEarlier);

    fs::remove(src / SAVE_JOURNAL_NAME);
    EXPECT_EQ(BackupConfigChoice(m_strBackup.c_str(), "Conf1", &error), 1);
    EXPECT_EQ(m_boxes.size(), 1u);
}

TEST_F(ConfigBackupTest, ContainerLayoutIsByteExact)
{
    fs::create_directory(m_pathRoot / "Conf1");
    std::string desc = "[desccnf]\r\nCreate=01.02.2025\r\n";
    WriteFile(m_pathRoot / "Conf1" / "DescCnf.ini", desc);
    INT error = -1;
    ASSERT_EQ(BackupConfigChoice(m_strBackup.c_str(), "Conf1", &error), 1);
    EXPECT_EQ(ReadFile(m_strBackup), Head("Conf1", 10) + Record("DescCnf.ini", desc));
    std::string name;
    EXPECT_TRUE(ReadBackupName(m_strBackup.c_str(), name));
    EXPECT_EQ(name, "Conf1");
    WriteFile(m_pathDir / "short.apa", Head("Conf1", 10).substr(0, 259));
    EXPECT_FALSE(ReadBackupName((m_pathDir / "short.apa").c_str(), name));

    // The folder is found whatever the case of the name; the record keeps the name given.
    ASSERT_EQ(BackupConfigChoice(m_strBackup.c_str(), "CONF1", &error), 1);
    EXPECT_EQ(ReadFile(m_strBackup), Head("CONF1", 10) + Record("DescCnf.ini", desc));

    // A configuration whose folder does not exist: the first record alone.
    ASSERT_EQ(BackupConfigChoice(m_strBackup.c_str(), "Nowhere", &error), 1);
    EXPECT_EQ(ReadFile(m_strBackup), Head("Nowhere", 10));
}

TEST_F(ConfigBackupTest, LabelsOfFiftyCharactersAreReplaced)
{
    fs::create_directory(m_pathDir / "empty");
    std::string label49(49, 'L'), label50(50, 'L');
    ASSERT_EQ(BakupFile(label49.c_str(), m_strBackup.c_str(), (m_pathDir / "empty").c_str()), 1);
    EXPECT_EQ(ReadFile(m_strBackup), Head(label49, 10));
    ASSERT_EQ(BakupFile(label50.c_str(), m_strBackup.c_str(), (m_pathDir / "empty").c_str()), 1);
    EXPECT_EQ(ReadFile(m_strBackup), Head("Config Restore", 10));
}

TEST_F(ConfigBackupTest, FailedBackupLeavesNoFileAndSaysWhichFile)
{
    fs::path src = MakeConfig("Conf1");
    // A file too large for the 32-bit length (sparse, so it costs no space).
    fs::path big = src / "huge.bin";
    {
        int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::ftruncate(fd, (off_t{1} << 32) + 1), 0);
        ::close(fd);
    }
    WriteFile(m_strBackup, "an older backup");
    INT error = 0;
    EXPECT_EQ(BackupConfigChoice(m_strBackup.c_str(), "Conf1", &error), 0);
    EXPECT_EQ(error, CONFIG_ERR_BACKUP_FILE);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], "The file " + big.string() +
                              " can not be opened. Check access rights on this file. Close applications using this "
                              "file and retry to backup the configuration.");
    EXPECT_EQ(m_types[0], static_cast<UINT>(MB_OK | MB_ICONSTOP)); // a failure's box
    EXPECT_EQ(ReadFile(m_strBackup), "an older backup"); // neither replaced nor half written
    EXPECT_EQ(BakupFile("label", m_strBackup.c_str(), src.c_str()), 0);
    EXPECT_EQ(ReadFile(m_strBackup), "an older backup");
    EXPECT_EQ(m_boxes.size(), 1u); // BakupFile shows nothing

    // A name that no restore would accept is not saved either.
    fs::remove(big);
    WriteFile(src / "a\\b", "x");
    EXPECT_EQ(BakupFile("label", m_strBackup.c_str(), src.c_str()), 0);
    EXPECT_NE(LastError().find(src.string() + "/a\\b"), std::string::npos) << LastError();
    EXPECT_EQ(ReadFile(m_strBackup), "an older backup");
    fs::remove(src / "a\\b");
    // A folder that cannot be listed (here a file in its place) is a failure, not an empty backup.
    EXPECT_EQ(BakupFile("label", m_strBackup.c_str(), (src / "empty.dat").c_str()), 0);
    EXPECT_EQ(ReadFile(m_strBackup), "an older backup");

    // A backup file that cannot be created is named itself, in the library's language.
    SetSystem("sLanguage", "FRA");
    GetConfigManagerApp().InitInstance();
    std::string nowhere = (m_pathDir / "no folder" / "x.apa").string();
    EXPECT_EQ(BackupConfigChoice(nowhere.c_str(), "Conf1", &error), 0);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].rfind("Le fichier " + nowhere + " ne peut pas être ouvert.", 0), 0u);
    SetSystem("sLanguage", "ENG");
    GetConfigManagerApp().InitInstance();
    for (const auto& e : fs::directory_iterator(m_pathDir))
        EXPECT_EQ(e.path().filename().string().rfind("conf.apa.", 0), std::string::npos) << e.path(); // no temporary file
}

TEST_F(ConfigBackupTest, RestoreKeepsOtherFilesAndFindsTheConfigurationInAnyCase)
{
    MakeConfig("Conf1");
    INT error = -1;
    ASSERT_EQ(BackupConfigChoice(m_strBackup.c_str(), "Conf1", &error), 1);
    fs::path target = m_pathRoot / "Target";
    fs::create_directory(target);
    WriteFile(target / "own.txt", "kept");
    WriteFile(target / "empty.dat", "will be emptied");
    ASSERT_EQ(RestoreConfigChoice(m_strBackup.c_str(), "TARGET", &error), 1);
    EXPECT_FALSE(fs::exists(m_pathRoot / "TARGET"));
    EXPECT_EQ(ReadFile(target / "own.txt"), "kept");
    EXPECT_EQ(ReadFile(target / "empty.dat"), "");
    EXPECT_EQ(ReadFile(target / "ConfTag1_0.Bin"), std::string("\x00\xFF\x10", 3));
}

TEST_F(ConfigBackupTest, RestoreIntoANewConfigurationWithoutDescription)
{
    fs::create_directory(m_pathDir / "plain");
    WriteFile(m_pathDir / "plain" / "a.txt", "A");
    ASSERT_EQ(BakupFile("x", m_strBackup.c_str(), (m_pathDir / "plain").c_str()), 1);
    INT error = -1;
    ASSERT_EQ(RestoreConfigChoice(m_strBackup.c_str(), "Fresh", &error), 1);
    std::string today = ConfigDateToday().str();
    EXPECT_EQ(ReadFile(m_pathRoot / "Fresh" / "DescCnf.ini"),
              "[desccnf]\r\nCreate=" + today + "\r\nModif=" + today + "\r\nDescription=Description Configuration Fresh\r\n");
    EXPECT_EQ(ReadFile(m_pathRoot / "Fresh" / "a.txt"), "A");
}

TEST_F(ConfigBackupTest, RefusedNamesWriteNothing)
{
    MakeConfig("Conf1");
    INT error = -1;
    ASSERT_EQ(BackupConfigChoice(m_strBackup.c_str(), "Conf1", &error), 1);
    for (const char* name : {"DEFAULT", "", ".", "..", "a/b", "x:y"}) {
        EXPECT_EQ(RestoreConfigChoice(m_strBackup.c_str(), name, &error), 0) << name;
        EXPECT_EQ(error, CONFIG_ERR_BAD_NAME);
    }
    EXPECT_EQ(ListConfigs(m_pathRoot.string() + "/"), std::vector<std::string>{"Conf1"});
}

TEST_F(ConfigBackupTest, HostileOrDamagedContainersAreRefusedWholly)
{
    fs::path target = m_pathDir / "target";
    fs::create_directory(target);
    WriteFile(target / "a.txt", "original");
    std::string good = Record("a.txt", "overwritten");
    const struct { std::string data; const char* error; } cases[] = {
        {Head("L", 10) + good + Record("../evil", "x"), "\"../evil\""},
        {Head("L", 10) + good + Record("/tmp/evil", "x"), "\"/tmp/evil\""},
        {Head("L", 10) + good + Record("sub/evil", "x"), "\"sub/evil\""},
        {Head("L", 10) + good + Record("sub\\evil", "x"), "\"sub\\evil\""},
        {Head("L", 10) + good + Record("..", "x"), "\"..\""},
        {Head("L", 10) + good + Record("", "x"), "\"\""},
        // The names of a save's journal and temporaries: a start would follow a journal restored.
        {Head("L", 10) + good + Record(SAVE_JOURNAL_NAME, "tarvic save journal 2\nF 0: 9:../a.txt 0:\n"),
         "\"tarvic-save.tarvic-tmp-journal\", whose name is that of a temporary file or save journal"},
        {Head("L", 10) + good + Record(std::string("a.txt") + TEMP_FILE_MARK + "-old-1-0", "x"), "a.txt.tarvic-tmp-old-1-0"},
        {Head("L", 10) + good + Head("b.txt", 100) + "short", "damaged"},
        {Head("L", 10) + good + std::string(260, 'N'), "damaged"},
        {std::string(260, 'N'), "damaged"},
        {"", "can not be read"},
        {Head("L", 10).substr(0, 259), "can not be read"},
    };
    for (const auto& c : cases) {
        WriteFile(m_strBackup, c.data);
        EXPECT_EQ(RestoreFiles(m_strBackup.c_str(), target.c_str()), 0) << c.error;
        EXPECT_NE(LastError().find(c.error), std::string::npos) << LastError();
        EXPECT_EQ(Files(target), (std::map<std::string, std::string>{{"a.txt", "original"}}));
        INT error = 0;
        EXPECT_EQ(RestoreConfigChoice(m_strBackup.c_str(), "NewOne", &error), 0);
        EXPECT_EQ(error, CONFIG_ERR_BACKUP_FILE);
        EXPECT_FALSE(fs::exists(m_pathRoot / "NewOne"));
    }
    EXPECT_FALSE(fs::exists(m_pathDir / "evil"));
    // A head cut short at the end only ends the data.
    WriteFile(m_strBackup, Head("L", 10) + good + std::string(259, 'x'));
    EXPECT_EQ(RestoreFiles(m_strBackup.c_str(), target.c_str()), 1);
    EXPECT_EQ(ReadFile(target / "a.txt"), "overwritten");
    EXPECT_EQ(RestoreFiles(m_strBackup.c_str(), (m_pathDir / "missing").c_str()), 0);
}

TEST_F(ConfigBackupTest, FailedRestoreRemovesWhatItWrote)
{
    fs::path target = m_pathRoot / "Target";
    fs::create_directories(target / "blocker"); // a folder where the backup has a file
    WriteFile(target / "a.txt", "original");
    WriteFile(m_strBackup, Head("L", 10) + Record("a.txt", "new") + Record("b.txt", "B") + Record("blocker", "x"));
    EXPECT_EQ(RestoreFiles(m_strBackup.c_str(), target.c_str()), 0);
    EXPECT_EQ(Files(target), (std::map<std::string, std::string>{{"a.txt", "original"}, {"blocker/", ""}}));
    INT error = 0;
    EXPECT_EQ(RestoreConfigChoice(m_strBackup.c_str(), "target", &error), 0);
    EXPECT_EQ(error, CONFIG_ERR_BACKUP_FILE);
    EXPECT_EQ(Files(target), (std::map<std::string, std::string>{{"a.txt", "original"}, {"blocker/", ""}}));
}


// Fails the nAt-th operation enOp on strPath (counted from 1, and again from 1 after each Reset) with nErrno,
// while it lives.
class CFailingFileOp
{
public:
    CFailingFileOp(tarvic::EN_FILE_OP enOp, std::string strPath, int nAt, int nErrno)
    {
        tarvic::SetFileFaultHook(
            [this, enOp, strPath, nAt, nErrno](tarvic::EN_FILE_OP enSeen, const std::string& strSeen) {
                return enSeen == enOp && strSeen == strPath && ++m_nSeen == nAt ? nErrno : 0;
            });
    }
    ~CFailingFileOp() { tarvic::SetFileFaultHook({}); }
    void Reset() { m_nSeen = 0; }

private:
    int m_nSeen = 0;
};

// The library's texts in both languages, a %s standing for the file.
struct ST_SAID
{
    const char* pszLanguage;
    const char* pszText;
};

std::string Said(const char* pszText, const std::string& strFile)
{
    std::string s = pszText;
    s.replace(s.find("%s"), 2, strFile);
    return s;
}

// A backup whose writing fails names the backup file, not the file of the configuration being read: a full
// disk (or a used-up quota) says so and what to do, another error gives the system's words. The
// failure strikes the first record, a file's head or bytes, or the sync at the end; the box is a
// failure's, and an older backup stays whole.
TEST_F(ConfigBackupTest, AFailedWriteOfTheBackupNamesTheBackupFile)
{
    MakeConfig("Conf1");
    const ST_SAID full[] = {
        {"ENG", "The backup could not be made: the disk is full (no space left to write %s). Nothing was written: "
                "free some space on that disk, then make the backup again."},
        {"FRA", "La sauvegarde n'a pas pu être faite : le disque est plein (plus de place pour écrire %s). Rien n'a "
                "été écrit : libérez de la place sur ce disque, puis refaites la sauvegarde."},
    };
    const ST_SAID other[] = {
        {"ENG", "The backup file %s can not be written (Input/output error). Nothing was written."},
        {"FRA", "Le fichier de sauvegarde %s ne peut pas être écrit (Input/output error). Rien n'a été écrit."},
    };
    // The writes: the first record, then each file's head and bytes (ConfTag1_0.Bin first).
    const struct
    {
        tarvic::EN_FILE_OP enOp;
        int nAt;
        int nErrno;
        const ST_SAID* pSaid;
    } cases[] = {
        {tarvic::EN_FILE_OP::Write, 1, ENOSPC, full}, {tarvic::EN_FILE_OP::Write, 3, ENOSPC, full},
        {tarvic::EN_FILE_OP::Write, 2, EDQUOT, full}, {tarvic::EN_FILE_OP::Sync, 1, ENOSPC, full},
        {tarvic::EN_FILE_OP::Write, 3, EIO, other},   {tarvic::EN_FILE_OP::Sync, 1, EIO, other},
    };
    WriteFile(m_strBackup, "an older backup");
    for (int nLanguage : {0, 1}) {
        SetSystem("sLanguage", full[nLanguage].pszLanguage);
        GetConfigManagerApp().InitInstance();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(full[nLanguage].pszLanguage) + ": operation " +
                         std::to_string(static_cast<int>(c.enOp)) + " #" + std::to_string(c.nAt) + ", errno " +
                         std::to_string(c.nErrno));
            const std::string strSaid = Said(c.pSaid[nLanguage].pszText, m_strBackup);
            CFailingFileOp failing(c.enOp, m_strBackup, c.nAt, c.nErrno);
            m_boxes.clear();
            m_types.clear();
            INT error = 0;
            EXPECT_EQ(BackupConfigChoice(m_strBackup.c_str(), "Conf1", &error), 0);
            EXPECT_EQ(error, CONFIG_ERR_BACKUP_FILE);
            EXPECT_EQ(m_boxes, std::vector<std::string>{strSaid});
            EXPECT_EQ(m_types, std::vector<UINT>{MB_OK | MB_ICONSTOP});
            EXPECT_EQ(LastError(), strSaid);
            failing.Reset();
            EXPECT_EQ(BakupFile("label", m_strBackup.c_str(), (m_pathRoot / "Conf1").c_str()), 0);
            EXPECT_EQ(LastError(), strSaid);
            EXPECT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(ReadFile(m_strBackup), "an older backup");
            for (const auto& e : fs::directory_iterator(m_pathDir))
                EXPECT_EQ(e.path().filename().string().rfind("conf.apa.", 0), std::string::npos) << e.path();
        }
    }
    // The library's language is the process's: the tests after this one speak English.
    SetSystem("sLanguage", "ENG");
    GetConfigManagerApp().InitInstance();
}

// A restore whose writing fails says why, naming the file it was writing, and leaves the target as it was.
TEST_F(ConfigBackupTest, AFailedWriteOfARestoreSaysWhy)
{
    fs::path target = m_pathRoot / "Target";
    fs::create_directory(target);
    WriteFile(target / "a.txt", "original");
    WriteFile(m_strBackup, Head("L", 10) + Record("a.txt", "new") + Record("b.txt", "B"));
    const ST_SAID full[] = {
        {"ENG", "The backup could not be restored: the disk is full (no space left to write %s). Nothing was "
                "restored: free some space on that disk, then restore it again."},
        {"FRA", "La sauvegarde n'a pas pu être restaurée : le disque est plein (plus de place pour écrire %s). Rien "
                "n'a été restauré : libérez de la place sur ce disque, puis restaurez-la de nouveau."},
    };
    const ST_SAID other[] = {
        {"ENG", "The file %s can not be written (Input/output error). Nothing was restored."},
        {"FRA", "Le fichier %s ne peut pas être écrit (Input/output error). Rien n'a été restauré."},
    };
    const std::string strStruck = (target / "b.txt").string();
    for (int nLanguage : {0, 1}) {
        SetSystem("sLanguage", full[nLanguage].pszLanguage);
        GetConfigManagerApp().InitInstance();
        for (int nErrno : {ENOSPC, EIO}) {
            SCOPED_TRACE(std::string(full[nLanguage].pszLanguage) + ", errno " + std::to_string(nErrno));
            const std::string strSaid = Said((nErrno == ENOSPC ? full : other)[nLanguage].pszText, strStruck);
            CFailingFileOp failing(tarvic::EN_FILE_OP::Write, strStruck, 1, nErrno);
            EXPECT_EQ(RestoreFiles(m_strBackup.c_str(), target.c_str()), 0);
            EXPECT_EQ(LastError(), strSaid);
            failing.Reset();
            INT error = 0;
            EXPECT_EQ(RestoreConfigChoice(m_strBackup.c_str(), "Target", &error), 0);
            EXPECT_EQ(error, CONFIG_ERR_BACKUP_FILE);
            EXPECT_EQ(LastError(), strSaid);
            EXPECT_EQ(Files(target), (std::map<std::string, std::string>{{"a.txt", "original"}}));
        }
    }
    SetSystem("sLanguage", "ENG");
    GetConfigManagerApp().InitInstance();
}
}

namespace {

// Cut and changed containers: a clean refusal or files inside the target, nothing else.
TEST_F(ConfigBackupTest, MutatedContainersStayInsideTheTarget)
{
    const std::string valid = Head("Conf1", 10) + Record("a.txt", "alpha") + Record("b.txt", std::string(40, 'b'));
    fs::path target = m_pathDir / "target";
    fs::create_directory(target);
    auto check = [&](const std::string& data) {
        WriteFile(m_strBackup, data);
        RestoreFiles(m_strBackup.c_str(), target.c_str());
        for (const auto& e : fs::directory_iterator(target)) {
            EXPECT_TRUE(e.is_regular_file()) << e.path();
            EXPECT_EQ(e.path().filename().string().rfind(".restore-", 0), std::string::npos) << e.path();
        }
    };
    for (size_t len = 0; len < valid.size(); ++len)
        check(valid.substr(0, len));
    // Changes in the heads: the start of each name (its terminator included) and each number.
    std::vector<size_t> positions;
    for (size_t head : {size_t{0}, size_t{260}, size_t{260 + 260 + 5}})
        for (size_t i = 0; i < 260; ++i)
            if (i < 12 || i >= 256)
                positions.push_back(head + i);
    for (size_t pos : positions)
        for (char value : {'\0', '/', '.', '\xFF'}) {
            std::string data = valid;
            data[pos] = value;
            check(data);
        }
    std::vector<std::string> top;
    for (const auto& e : fs::directory_iterator(m_pathDir))
        top.push_back(e.path().filename().string());
    std::sort(top.begin(), top.end());
    EXPECT_EQ(top, (std::vector<std::string>{"Stored Data", "conf.apa", "registry.ini", "registry.ini.lock", "target"}));
}

}

namespace {

// Backup, restore and the name a container carries obey the one name rule:
// nothing outside the configuration root is read or written.
TEST_F(ConfigBackupTest, NamesThatLeaveTheRootAreRefusedEverywhere)
{
    MakeConfig("Conf1");
    WriteFile(m_pathStored / "secret.txt", "outside the root");
    const struct
    {
        const char* pszName;
        bool bRestoreToo; // names the restore refused already are not repeated there
    } cases[] = {
        {"..", false}, {"../..", false}, {"/etc", false}, {"Conf1/../..", false}, {"a\\b", false}, {"", false},
        {"DEFAULT", false}, {"   ", true}, {" ", true}, {"line\nbreak", true}, {"tab\tname", true},
        {"esc\x1b", true}, {"del\x7f", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        INT error = -1;
        EXPECT_EQ(BackupConfigChoice(m_strBackup.c_str(), c.pszName, &error), 0);
        EXPECT_EQ(error, CONFIG_ERR_BAD_NAME);
        EXPECT_FALSE(fs::exists(m_strBackup));
        EXPECT_NE(LastError().find("is not allowed"), std::string::npos) << LastError();
        if (c.bRestoreToo) {
            ASSERT_EQ(BakupFile("Conf1", m_strBackup.c_str(), (m_pathRoot / "Conf1").c_str()), 1);
            EXPECT_EQ(RestoreConfigChoice(m_strBackup.c_str(), c.pszName, &error), 0);
            EXPECT_EQ(error, CONFIG_ERR_BAD_NAME);
            fs::remove(m_strBackup);
        }
    }
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(ListConfigs(m_pathRoot.string() + "/"), std::vector<std::string>{"Conf1"});

    // A container that carries such a name offers none.
    for (const char* pszStored : {"../..", "/tmp", "   ", "x\x01y"}) {
        SCOPED_TRACE(pszStored);
        WriteFile(m_strBackup, Head(pszStored, 10) + Record("a.txt", "A"));
        std::string name = "preset";
        ::testing::internal::CaptureStderr();
        EXPECT_TRUE(ReadBackupName(m_strBackup.c_str(), name));
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(name, "");
        EXPECT_NE(log.find("refused"), std::string::npos) << log;
    }
    WriteFile(m_strBackup, Head("Config Restore", 10) + Record("a.txt", "A"));
    std::string name;
    EXPECT_TRUE(ReadBackupName(m_strBackup.c_str(), name));
    EXPECT_EQ(name, "Config Restore");
    EXPECT_EQ(ReadFile(m_pathStored / "secret.txt"), "outside the root");
}

}
