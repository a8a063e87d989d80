/*
 * Tests the configuration-folder helpers: the check of configuration names, Windows-style wildcard
 * matching, and the creation, listing, lookup, copy, rename and deletion of folders under the
 * fixture's root, plus the single-file copy, move and delete helpers. ScriptedBoxes replaces the
 * message-box handler for its lifetime, so a test sees each box and picks the button pressed. Some
 * tests install a file fault hook that makes chosen operations fail with ENOSPC. Each test then
 * checks both the text the library reports and that nothing on disk changed.
 */
#include "SettingsFixture.h"

#include "platform/MessageBox.h"
#include "platform/SaveTransaction.h"
#include "selvane/ConfigFolders.h"
#include "selvane/Selvane.h"

#include <cerrno>

#include <vector>

namespace fs = std::filesystem;

namespace {

// One box that was shown: its text and the type flags it was shown with.
struct ST_BOX
{
    std::string strText;
    UINT nType;
};

// Records every message box and answers with the given button.
class ScriptedBoxes
{
public:
    // The handler captures this, so the object must stay where it was built while the handler is
    // installed.
    explicit ScriptedBoxes(int nAnswer)
    {
        m_old = SetMessageBoxHandler([this, nAnswer](const CString& text, const CString&, UINT type) {
            m_boxes.push_back({text.str(), type});
            return nAnswer;
        });
    }
    // Nested instances unwind in reverse order: in the loop below, ok's destructor gives back
    // cancel's handler, then cancel gives back the one before it.
    ~ScriptedBoxes() { SetMessageBoxHandler(m_old); }
    std::vector<ST_BOX> m_boxes;

private:
    MessageBoxHandler m_old;
};

class ConfigFoldersTest : public SettingsFixture
{
protected:
    // The root with a trailing slash, the form GetConfigRoot reports and ListConfigs and
    // FindConfig are given.
    std::string Root() const { return m_pathRoot.string() + "/"; }
};

TEST(ConfigNameTest, ReservedNamesAndCharacters)
{
    // Refused: the reserved DEFAULT, empty and dot names, path separators, characters Windows
    // forbids, names of blanks only and control characters. The reserved name is matched
    // case-sensitively, since "default" passes below.
    for (const char* bad : {"DEFAULT", "", "..", ".", "a\\b", "a/b", "a:b", "a*b", "a?b", "a\"b", "a<b", "a>b", "a|b",
             " ", "   ", "a\nb", "a\rb", "\tname", "esc\x1b", "del\x7f", "\x01"})
        EXPECT_FALSE(IsValidConfigName(bad)) << bad;
    EXPECT_FALSE(IsValidConfigName(nullptr));
    // Leading or trailing blanks, a dot inside a name, three dots and UTF-8 bytes are all
    // accepted.
    for (const char* good : {"default", "Default", "Conf 1", "a.b", "...", " lead", "trail ", "Caf\xc3\xa9"})
        EXPECT_TRUE(IsValidConfigName(good)) << good;
}

TEST(WildcardTest, WindowsRules)
{
    // '*' matches any run, the empty one included, and '?' exactly one character. Case is ignored,
    // so "*.ini" matches "A.INI", and "*.*" or "name.*" match a name without a dot, as on Windows.
    const struct { const char* pattern; const char* name; bool match; } cases[] = {
        {"*.*", "DescCnf.ini", true}, {"*.*", "noext", true}, {"*.ini", "A.INI", true}, {"*.ini", "a.inix", false},
        {"c?nf*", "conf", true}, {"c?nf*", "cnf", false}, {"name.*", "name", true}, {"a*b*c", "aXbYbZc", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MatchWildcard(c.pattern, c.name), c.match) << c.pattern << " " << c.name;
}

TEST_F(ConfigFoldersTest, CreatedFolderCarriesItsDescription)
{
    std::string root;
    ASSERT_TRUE(GetConfigRoot(root));
    EXPECT_EQ(root, Root());
    // An empty description is replaced by "Description Configuration" followed by the name.
    ASSERT_TRUE(CreateConfigFolder(root, "Conf1", ""));
    std::string today = ConfigDateToday().str();
    // Only the shape of the date is checked: ten characters with a dot at index 2.
    ASSERT_EQ(today.size(), 10u);
    EXPECT_EQ(today[2], '.');
    EXPECT_EQ(ReadFile(m_pathRoot / "Conf1" / "DescCnf.ini"),
              "[desccnf]\r\nCreate=" + today + "\r\nModif=" + today + "\r\nDescription=Description Configuration Conf1\r\n");
    EXPECT_FALSE(CreateConfigFolder(root, "Conf1", "again")); // exists
    ASSERT_TRUE(CreateConfigFolder(root, "Conf2", "My text"));
    std::string file = (m_pathRoot / "Conf2" / "DescCnf.ini").string();
    EXPECT_EQ(ReadDescCnf(file.c_str(), "Description"), "My text");
    EXPECT_EQ(ReadDescCnf(file.c_str(), "Board Number"), "");
    EXPECT_TRUE(WriteDescCnf(file.c_str(), "Board Number", "2"));
    EXPECT_EQ(ReadDescCnf(file.c_str(), "board number"), "2");

    // A name that is not one folder inside the root makes nothing.
    for (const char* pszName : {"..", "../Outside", "/tmp/x", "  ", "a\nb", "DEFAULT"}) {
        EXPECT_FALSE(CreateConfigFolder(root, pszName, "")) << pszName;
    }
    EXPECT_FALSE(fs::exists(m_pathStored / "Outside"));
    // None of the refused names left a folder, so the two valid ones are the whole list.
    EXPECT_EQ(ListConfigs(root), (std::vector<std::string>{"Conf1", "Conf2"}));
}

TEST_F(ConfigFoldersTest, ConfigurationsAreTheFoldersOfTheRoot)
{
    fs::create_directory(m_pathRoot / "beta");
    fs::create_directory(m_pathRoot / "Alpha");
    // A plain file in the root is not a configuration, so neither listing nor lookup returns it.
    WriteFile(m_pathRoot / "configpath.ini", "[SYSTEM]\r\n");
    EXPECT_EQ(ListConfigs(Root()), (std::vector<std::string>{"Alpha", "beta"}));
    // Lookup ignores case and returns the folder's own spelling.
    EXPECT_EQ(FindConfig(Root(), "ALPHA"), "Alpha");
    EXPECT_EQ(FindConfig(Root(), "Beta"), "beta");
    EXPECT_EQ(FindConfig(Root(), "configpath.ini"), "");
}

TEST_F(ConfigFoldersTest, CopyTakesTopLevelFilesIntoANewFolderOnly)
{
    fs::path src = m_pathRoot / "Src";
    fs::create_directories(src / "sub");
    WriteFile(src / "a.bin", std::string("\0\1\2", 3));
    WriteFile(src / "DescCnf.ini", "[desccnf]\r\n");
    WriteFile(src / "sub" / "deep.txt", "x");
    // "*.*" selects only the top-level files, so the subfolder is not copied.
    std::string pattern = (src / "*.*").string();
    ASSERT_TRUE(CopyFolderFiles(pattern.c_str(), (m_pathRoot / "Copy").c_str()));
    EXPECT_EQ(ReadFile(m_pathRoot / "Copy" / "a.bin"), std::string("\0\1\2", 3));
    EXPECT_TRUE(fs::exists(m_pathRoot / "Copy" / "DescCnf.ini"));
    EXPECT_FALSE(fs::exists(m_pathRoot / "Copy" / "sub"));
    // From a folder that is not there: refused, nothing made.
    std::string missing = (m_pathRoot / "Missing" / "*.*").string();
    // A missing source leaves no destination folder behind.
    EXPECT_FALSE(CopyFolderFiles(missing.c_str(), (m_pathRoot / "Copy2").c_str()));
    EXPECT_FALSE(fs::exists(m_pathRoot / "Copy2"));
    // Into an existing folder: refused, nothing copied.
    fs::create_directory(m_pathRoot / "Existing");
    EXPECT_FALSE(CopyFolderFiles(pattern.c_str(), (m_pathRoot / "Existing").c_str()));
    EXPECT_TRUE(fs::is_empty(m_pathRoot / "Existing"));
}

TEST_F(ConfigFoldersTest, RenameNeverReplaces)
{
    fs::create_directory(m_pathRoot / "A");
    fs::create_directory(m_pathRoot / "Empty");
    WriteFile(m_pathRoot / "A" / "f", "1");
    // Even an empty folder is not replaced by a rename.
    EXPECT_FALSE(ShellRename((m_pathRoot / "A").c_str(), (m_pathRoot / "Empty").c_str()));
    EXPECT_TRUE(fs::exists(m_pathRoot / "A" / "f"));
    EXPECT_TRUE(ShellRename((m_pathRoot / "A").c_str(), (m_pathRoot / "B").c_str()));
    EXPECT_EQ(ReadFile(m_pathRoot / "B" / "f"), "1");
    EXPECT_FALSE(ShellRename((m_pathRoot / "Missing").c_str(), (m_pathRoot / "C").c_str()));
}

// A copy or a rename a full disk stops says so, naming where, and changes nothing: the copy leaves no
// folder, the configuration keeps its name.
TEST_F(ConfigFoldersTest, AFullDiskIsSaidByCopyAndRenameAndChangesNothing)
{
    const fs::path src = m_pathRoot / "Src";
    fs::create_directories(src);
    WriteFile(src / "a.bin", "old");
    WriteFile(src / "DescCnf.ini", "[desccnf]\r\n");
    auto LastError = [] {
        char szText[2048] = {};
        ConfigManagerGetLastError(szText, sizeof szText);
        return std::string(szText);
    };
    std::string strStruck; // the file the full disk struck
    // Installs a hook that fails with ENOSPC every operation of kind enFull on a path ending in
    // strEnd, and records that path. strStruck is captured by reference, so the hook is removed
    // before the lambda's scope ends.
    auto FullAt = [&](tarvic::EN_FILE_OP enFull, const std::string& strEnd) {
        tarvic::SetFileFaultHook([&strStruck, enFull, strEnd](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
            if (enOp != enFull || strPath.size() < strEnd.size() ||
                strPath.compare(strPath.size() - strEnd.size(), strEnd.size(), strEnd) != 0)
                return 0;
            strStruck = strPath;
            return ENOSPC;
        });
    };
    const std::string strPattern = (src / "*.*").string();
    const std::string strCopy = (m_pathRoot / "Copy").string();
    for (tarvic::EN_FILE_OP enOp : {tarvic::EN_FILE_OP::Write, tarvic::EN_FILE_OP::Sync, tarvic::EN_FILE_OP::Rename}) {
        SCOPED_TRACE(static_cast<int>(enOp));
        // A Rename fails on the copy folder's final rename, which ends in "Copy"; a Write or Sync
        // fails on a.bin. Either way the message names the destination folder, not the file
        // struck.
        FullAt(enOp, enOp == tarvic::EN_FILE_OP::Rename ? "Copy" : "a.bin");
        EXPECT_FALSE(CopyFolderFiles(strPattern.c_str(), strCopy.c_str()));
        tarvic::SetFileFaultHook({});
        EXPECT_FALSE(strStruck.empty());
        EXPECT_EQ(LastError(), "The configuration could not be copied: the disk is full (no space left to write " +
                                   strCopy + "). Nothing was copied: free some space on that disk, then copy it again.");
        // Only Src remains: no copy folder and no temporaries.
        EXPECT_EQ(std::distance(fs::directory_iterator(m_pathRoot), fs::directory_iterator()), 1);
    }
    // Renamed while active: the pointer's note is written first; not active: the folder's rename itself.
    for (bool bActive : {true, false}) {
        SCOPED_TRACE(bActive ? "the active configuration" : "another configuration");
        strStruck.clear();
        // With a fourth argument, configpath.ini is written before the folder is renamed, so
        // failing that write must stop the rename. Without it, the folder's rename is what fails.
        FullAt(bActive ? tarvic::EN_FILE_OP::Write : tarvic::EN_FILE_OP::Rename,
               bActive ? "configpath.ini" : "Renamed");
        EXPECT_FALSE(RenameConfigFolder(Root(), "Src", "Renamed", bActive ? "RENAMED" : nullptr));
        tarvic::SetFileFaultHook({});
        ASSERT_FALSE(strStruck.empty());
        // Unlike the copy, the rename's message names the very file the full disk struck.
        EXPECT_EQ(LastError(), "The configuration could not be renamed: the disk is full (no space left to write " +
                                   strStruck + "). It keeps its name: free some space on that disk, then rename it "
                                               "again.");
        EXPECT_EQ(ReadFile(src / "a.bin"), "old");
        EXPECT_FALSE(fs::exists(m_pathRoot / "Renamed"));
    }
    // Another failure keeps no text of a full disk from before.
    EXPECT_FALSE(RenameConfigFolder(Root(), "Missing", "Other", nullptr));
    EXPECT_EQ(LastError(), "");
}

TEST_F(ConfigFoldersTest, DeleteAsksOnlyWhenToldTo)
{
    fs::create_directories(m_pathRoot / "A" / "sub");
    {
        ScriptedBoxes boxes(IDNO);
        // Answering No to the question leaves the folder in place.
        EXPECT_FALSE(ShellDelete((m_pathRoot / "A").c_str(), TRUE));
        ASSERT_EQ(boxes.m_boxes.size(), 1u);
        EXPECT_EQ(boxes.m_boxes[0].nType, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        EXPECT_TRUE(fs::exists(m_pathRoot / "A"));
    }
    ScriptedBoxes boxes(IDYES);
    // With FALSE no question is asked, and the folder goes with its subfolder.
    EXPECT_TRUE(ShellDelete((m_pathRoot / "A").c_str(), FALSE));
    EXPECT_TRUE(boxes.m_boxes.empty());
    EXPECT_FALSE(fs::exists(m_pathRoot / "A"));
    EXPECT_FALSE(ShellDelete((m_pathRoot / "A").c_str(), FALSE)); // nothing there
}

TEST_F(ConfigFoldersTest, ShellCopyRenamesOnCollisionAndMoveReplaces)
{
    fs::create_directory(m_pathDir / "from");
    fs::create_directory(m_pathDir / "to");
    WriteFile(m_pathDir / "from" / "x.eds", "new");
    WriteFile(m_pathDir / "to" / "x.eds", "old");
    std::string pattern = (m_pathDir / "from" / "*.eds").string();
    // With an existing file of that name, the copy keeps it and stores the new one as "x -
    // Copy.eds"; the move below replaces it instead.
    EXPECT_TRUE(ShellCopy(pattern.c_str(), (m_pathDir / "to").c_str(), FALSE));
    EXPECT_EQ(ReadFile(m_pathDir / "to" / "x.eds"), "old");
    EXPECT_EQ(ReadFile(m_pathDir / "to" / "x - Copy.eds"), "new");
    EXPECT_TRUE(ShellMove(pattern.c_str(), (m_pathDir / "to").c_str(), FALSE));
    EXPECT_EQ(ReadFile(m_pathDir / "to" / "x.eds"), "new");
    EXPECT_FALSE(fs::exists(m_pathDir / "from" / "x.eds"));
}

TEST_F(ConfigFoldersTest, SingleFileFailuresAskToGoOn)
{
    std::string missing = (m_pathDir / "missing.txt").string();
    std::string target = (m_pathDir / "t.txt").string();
    // Each operation, with the start of the text its failure box shows.
    const struct { BOOL (*op)(const char*, const char*); const char* text; } cases[] = {
        {CopyOneFile, "Failure to copy '"}, {MoveOneFile, "Failure to move '"},
    };
    for (const auto& c : cases) {
        ScriptedBoxes cancel(IDCANCEL);
        // Cancel makes the call report failure, while OK below makes the same failure report
        // success, so OK means go on.
        EXPECT_FALSE(c.op(missing.c_str(), target.c_str()));
        ASSERT_EQ(cancel.m_boxes.size(), 1u);
        EXPECT_EQ(cancel.m_boxes[0].strText, c.text + missing + "'");
        EXPECT_EQ(cancel.m_boxes[0].nType, static_cast<UINT>(MB_OKCANCEL | MB_ICONSTOP));
        // Declared after cancel, so its handler takes over until it is destroyed at the end of the
        // iteration.
        ScriptedBoxes ok(IDOK);
        EXPECT_TRUE(c.op(missing.c_str(), target.c_str()));
    }
    ScriptedBoxes cancel(IDCANCEL);
    EXPECT_FALSE(DeleteOneFile(missing.c_str()));
    EXPECT_EQ(cancel.m_boxes.at(0).strText, "Failure to delete '" + missing + "'");

    WriteFile(m_pathDir / "s.txt", "data");
    WriteFile(target, "old");
    // An existing target is overwritten by the copy.
    EXPECT_TRUE(CopyOneFile((m_pathDir / "s.txt").c_str(), target.c_str()));
    EXPECT_EQ(ReadFile(target), "data");
    EXPECT_TRUE(MoveOneFile((m_pathDir / "s.txt").c_str(), (m_pathDir / "m.txt").c_str()));
    EXPECT_TRUE(DeleteOneFile((m_pathDir / "m.txt").c_str()));
    // The calls that succeeded showed no box: only the delete failure's box was recorded.
    EXPECT_EQ(cancel.m_boxes.size(), 1u);
}

}
