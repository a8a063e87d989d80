// The Configuration Manager dialog and its name and description dialogs, run
// as real widgets (offscreen) over a stored-data directory of the test's own.
#include "DialogScript.h"
#include "SettingsFixture.h"

#include "ConfigManagerApp.h"
#include "ConfigManagerDlg.h"
#include "ConfigNameDlg.h"
#include "ConfigPropertiesDlg.h"
#include "SelvaneResources.h"
#include "selvane/ConfigBackup.h"
#include "selvane/ConfigFolders.h"
#include "selvane/Selvane.h"
#include "selvane/SysParam.h"

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DrawnTexts.h"
#include "platform/ui/Menu.h"
#include "platform/ui/QtMessageBox.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <cstdlib>
#include <deque>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Returns the process-wide QApplication, creating it only on the first call, so every test and
// fixture in the run shares one application object. qobject_cast yields null both when no
// application exists and when the existing one is not a widget application; only then is a new one
// made.
QApplication* EnsureApp()
{
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return app;
    // The offscreen platform is chosen only when QT_QPA_PLATFORM is unset, so a run that exports
    // another platform keeps its choice.
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // argc and argv are static because QApplication keeps using them after construction; locals
    // would dangle once this function returns.
    static int argc = 1;
    static char name[] = "selvane_dialog_tests";
    static char* argv[] = {name, nullptr};
    // Made with new and never deleted: the application lives until the process ends and serves all
    // later tests.
    auto* app = new QApplication(argc, argv);
    // The close box of the only window would quit the next dialog's loop otherwise.
    app->setQuitOnLastWindowClosed(false);
    return app;
}

// Exact texts the dialogs are expected to show; the tests compare recorded box texts to these
// character for character, so any change in wording must be made here too.
const char kBadName[] = "Bad Configuration Name.\nStart again this operation!";
const char kExists[] = "New Configuration already exists.\nStart again this operation!";
const char kTooLong[] = "The name must not exceed 250 characters";
// The two refusal texts differ only in the quoted name; the in-place rename cases compare the
// whole sentence, rules included.
const char kSlashRefused[] = "The configuration name \"a/b\" is not allowed: a name cannot be \".\", \"..\" or "
                             "\"DEFAULT\", and cannot hold a control character or any of \\ / : * ? \" < > |.";
const char kDefaultRefused[] = "The configuration name \"default\" is not allowed: a name cannot be \".\", \"..\" or "
                               "\"DEFAULT\", and cannot hold a control character or any of \\ / : * ? \" < > |.";
const char kNotCreated[] = "Error during creation of the new configuration";
const char kDeleteAsk[] = "Delete this configuration?";

// One recorded message box call: its text, its caption and the MB_ flags it was asked with, kept
// in call order in m_boxes.
struct ST_BOX
{
    std::string strText;
    std::string strCaption;
    UINT nType;
};

// Fixture for all dialog tests; its base supplies m_pathRoot, where configuration folders are
// made, and m_pathDir, used here for backup files outside that root. Message boxes, file dialogs
// and popup menus are routed through handlers the fixture controls, so no real modal prompt blocks
// a test unless a test installs one on purpose.
class ConfigManagerDlgTest : public SettingsFixture
{
protected:
    // Order matters: the base runs first so the data directory exists before the application
    // starts and InitInstance runs; the three handlers are swapped in last and the old ones kept
    // for TearDown.
    void SetUp() override
    {
        SettingsFixture::SetUp();
        EnsureApp();
        GetConfigManagerApp().InitInstance();
        // Each box is recorded and then answered from m_answers in FIFO order; once the queue is
        // empty the default answer for its type is used. Example: the Delete test queues {IDNO},
        // so the confirmation gets IDNO and any later box gets the default.
        m_oldBox = SetMessageBoxHandler([this](const CString& text, const CString& caption, UINT nType) {
            m_boxes.push_back({text.str(), caption.str(), nType});
            if (!m_answers.empty()) {
                int n = m_answers.front();
                m_answers.pop_front();
                return n;
            }
            return DefaultMessageBoxAnswer(nType);
        });
        // The request is recorded before it is filled, so m_fileRequests shows what the dialog was
        // opened with, including its preset file name. A missing queued path or an empty one both
        // give IDCANCEL; otherwise the path becomes the chosen file. Example: {strBackup, ""}
        // makes the first Backup write strBackup and the second cancel.
        m_oldFile = SetFileDialogHandler([this](ST_FILE_DIALOG& request) {
            m_fileRequests.push_back(request);
            if (m_filePaths.empty())
                return int(IDCANCEL);
            std::string strPath = m_filePaths.front();
            m_filePaths.pop_front();
            if (strPath.empty())
                return int(IDCANCEL);
            request.strFileName = strPath.c_str();
            return int(IDOK);
        });
        // A default-constructed handler replaces whatever was set; ContextMenuGreys installs its
        // own for the length of a single right click.
        m_oldMenu = SetPopupMenuHandler(PopupMenuHandler());
    }
    // Handlers go back before the base tears down, in the reverse role of SetUp; the file fault
    // hook used by the backup test is not restored here, so that test clears it itself.
    void TearDown() override
    {
        SetMessageBoxHandler(m_oldBox);
        SetFileDialogHandler(m_oldFile);
        SetPopupMenuHandler(m_oldMenu);
        SettingsFixture::TearDown();
    }

    // Makes a configuration folder whose DescCnf.ini always has fixed Create and Modif dates. The
    // Description and Board Number keys are written only when their argument is nonempty, so an
    // empty argument leaves the key absent, not empty.
    void MakeConfig(const std::string& strName, const std::string& strDesc = std::string(),
                    const std::string& strBoards = std::string())
    {
        fs::create_directories(m_pathRoot / strName);
        std::string text = "[desccnf]\r\nCreate=01.02.2020\r\nModif=03.04.2021\r\n";
        if (!strDesc.empty())
            text += "Description=" + strDesc + "\r\n";
        if (!strBoards.empty())
            text += "Board Number=" + strBoards + "\r\n";
        WriteFile(m_pathRoot / strName / "DescCnf.ini", text);
    }
    // Two folders under the temporary mark, "<kind>-Left01" that a cut-short copy or restore left and
    // "<kind>-Busy01" still being built (its builder's lock held through the returned descriptor).
    int MakeLeftAndBusyFolders(const std::string& strKind, fs::path& left, fs::path& building)
    {
        // Both names start with TEMP_FILE_MARK, so the manager's scan sees them as temporary
        // folders and not as configurations.
        left = m_pathRoot / (std::string(TEMP_FILE_MARK) + "-" + strKind + "-Left01");
        building = m_pathRoot / (std::string(TEMP_FILE_MARK) + "-" + strKind + "-Busy01");
        // Each gets a DescCnf.ini so that it would look like a configuration if it were wrongly
        // listed.
        for (const fs::path& p : {left, building}) {
            fs::create_directories(p);
            WriteFile(p / "DescCnf.ini", "[desccnf]\r\n");
        }
        // The exclusive flock on the building folder's descriptor stands for a builder still at
        // work. Returns -1 when the lock fails (the descriptor is closed first) and passes a
        // failed open's negative value through; otherwise the caller owns the descriptor and
        // releases the lock by closing it.
        const int fd = ::open(building.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && ::flock(fd, LOCK_EX) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    void SetActive(const std::string& strName)
    {
        ASSERT_TRUE(WritePrivateProfileString("SYSTEM", "ConfigPath", strName.c_str(),
                                              (m_pathRoot / "configpath.ini").c_str()));
    }
    // Reads the stored active name back; gives an empty string when the file or the key is
    // missing. Values longer than the 512-byte buffer are cut by the read.
    std::string StoredActive() const
    {
        char buf[512] = {};
        GetPrivateProfileString("SYSTEM", "ConfigPath", "", buf, sizeof buf, (m_pathRoot / "configpath.ini").c_str());
        return buf;
    }
    // The trailing slash lets Root() + name form a configuration path directly, and ListConfigs
    // and the displayed path are compared in that form.
    std::string Root() const { return m_pathRoot.string() + "/"; }
    // Texts of all recorded boxes in call order, to compare with a vector of expected texts.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> out;
        for (const auto& b : m_boxes)
            out.push_back(b.strText);
        return out;
    }

    // Runs the manager with the script; the result is the changed flag.
    bool RunManager(CDialogScript& script)
    {
        EXPECT_TRUE(LoadSelvaneResources());
        CConfigManagerDlg dlg;
        dlg.DoModal();
        EXPECT_EQ(script.Remaining(), 0u) << "a dialog the script waited for never came";
        return dlg.IsChanged();
    }

    // Column 0 (the folder name) of each row, in list order.
    static std::vector<std::string> Rows(CConfigManagerDlg& dlg)
    {
        std::vector<std::string> out;
        for (int i = 0; i < dlg.GetList().GetItemCount(); ++i)
            out.push_back(dlg.GetList().GetItemText(i, 0).str());
        return out;
    }
    // Name of the first selected row, or an empty string when no row is selected (GetNextItem
    // returns -1).
    static std::string Selected(CConfigManagerDlg& dlg)
    {
        int n = dlg.GetList().GetNextItem(-1, LVNI_SELECTED);
        return n < 0 ? std::string() : dlg.GetList().GetItemText(n, 0).str();
    }
    // The mask limits the change to the selected and focused bits: the matching row gets both,
    // every other row loses both. Matching is exact and case-sensitive; a name with no row leaves
    // no row selected.
    static void SelectByName(CConfigManagerDlg& dlg, const std::string& strName)
    {
        // As a click does: the other rows lose their selection.
        CListCtrl& list = dlg.GetList();
        for (int i = 0; i < list.GetItemCount(); ++i)
            list.SetItemState(i, list.GetItemText(i, 0).str() == strName ? LVIS_SELECTED | LVIS_FOCUSED : 0,
                              LVIS_SELECTED | LVIS_FOCUSED);
    }
    // The context menu as it would open: its grey items, through the test's menu handler.
    std::map<UINT, bool> ContextMenuGreys(CConfigManagerDlg& dlg)
    {
        std::map<UINT, bool> greys;
        PopupMenuHandler old = SetPopupMenuHandler([&](const CMenu& menu, CPoint) -> UINT {
            for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
                UINT nID = menu.GetMenuItemID(i);
                // The state is looked up by command ID, so two items with one ID would give a
                // single entry.
                greys[nID] = (menu.GetMenuState(nID, MF_BYCOMMAND) & MF_GRAYED) != 0;
            }
            return 0;
        });
        // hwndFrom, idFrom and code, as a list control would fill them for a right click.
        NMHDR hdr{dlg.GetList().m_hWnd, static_cast<UINT_PTR>(IDC_CONFIG_LIST), NM_RCLICK};
        dlg.SendMessage(WM_NOTIFY, IDC_CONFIG_LIST, reinterpret_cast<LPARAM>(&hdr));
        SetPopupMenuHandler(old);
        return greys;
    }

    // m_boxes and m_answers are shared with the message box handler, m_fileRequests and
    // m_filePaths with the file dialog handler; tests that loop over cases clear or refill them at
    // each pass.
    std::vector<ST_BOX> m_boxes;
    std::deque<int> m_answers;
    std::vector<ST_FILE_DIALOG> m_fileRequests;
    std::deque<std::string> m_filePaths;
    MessageBoxHandler m_oldBox;
    FileDialogHandler m_oldFile;
    PopupMenuHandler m_oldMenu;
};

using Script = CDialogScript;

// Opening the manager lists every subfolder of the root, with or without a DescCnf.ini, and skips
// plain files. The expected order alpha, beta, CONF2 ignores case, as does matching the stored
// "conf2" to the CONF2 row. Columns 1 to 4 show creation date, modification date, description and
// board number, empty where the file or key is missing.
TEST_F(ConfigManagerDlgTest, FillListsEveryFolderWithItsDescriptionAndSelectsTheActiveOne)
{
    MakeConfig("alpha", "First one", "2");
    MakeConfig("CONF2", "Second");
    fs::create_directories(m_pathRoot / "beta");
    WriteFile(m_pathRoot / "notes.txt", "not a configuration");
    SetActive("conf2");
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"alpha", "beta", "CONF2"}));
        CListCtrl& list = dlg.GetList();
        EXPECT_EQ(list.GetItemText(0, 1).str(), "01.02.2020");
        EXPECT_EQ(list.GetItemText(0, 2).str(), "03.04.2021");
        EXPECT_EQ(list.GetItemText(0, 3).str(), "First one");
        EXPECT_EQ(list.GetItemText(0, 4).str(), "2");
        for (int c = 1; c <= 4; ++c)
            EXPECT_EQ(list.GetItemText(1, c).str(), "") << "beta has no DescCnf.ini, column " << c;
        EXPECT_EQ(list.GetItemText(2, 4).str(), "") << "no Board Number";
        EXPECT_EQ(Selected(dlg), "CONF2");
        EXPECT_EQ(Script::Text(dlg, IDC_ACTIVE_NAME), "CONF2");
        EXPECT_EQ(Script::Text(dlg, IDC_CONFIG_PATH), Root() + "CONF2");
        for (int nID : {IDC_NEW, IDC_DUPLICATE, IDC_RENAME, IDC_DELETE, IDC_PROPERTIES, IDC_BACKUP, IDC_RESTORE})
            EXPECT_TRUE(Script::Enabled(dlg, nID)) << nID;
        Script::Screenshot(dlg, "config_manager");
        Script::Click(dlg, IDCANCEL);
    });
    // Closing with the active row still selected reports no change, and ConfigPath keeps its
    // stored case because nothing rewrote it.
    EXPECT_FALSE(RunManager(script)) << "the active configuration, named in another case, is unchanged";
    EXPECT_EQ(StoredActive(), "conf2");
}

// With no stored active name, no row is selected, both path fields are empty, and only New and
// Restore stay available, in the buttons and in the context menu alike.
TEST_F(ConfigManagerDlgTest, WithoutConfigPathNothingIsSelectedAndOnlyNewAndRestoreAreEnabled)
{
    MakeConfig("alpha");
    MakeConfig("beta");
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        EXPECT_EQ(Selected(dlg), "");
        EXPECT_EQ(Script::Text(dlg, IDC_ACTIVE_NAME), "");
        EXPECT_EQ(Script::Text(dlg, IDC_CONFIG_PATH), "");
        EXPECT_TRUE(Script::Enabled(dlg, IDC_NEW));
        EXPECT_TRUE(Script::Enabled(dlg, IDC_RESTORE));
        for (int nID : {IDC_DUPLICATE, IDC_RENAME, IDC_DELETE, IDC_PROPERTIES, IDC_BACKUP})
            EXPECT_FALSE(Script::Enabled(dlg, nID)) << nID;
        std::map<UINT, bool> greys = ContextMenuGreys(dlg);
        EXPECT_FALSE(greys[ID_CONFIG_NEW]);
        for (UINT nID : {ID_CONFIG_DUPLICATE, ID_CONFIG_DELETE, ID_CONFIG_RENAME, ID_CONFIG_PROPERTIES})
            EXPECT_TRUE(greys[nID]) << nID;
        Script::Click(dlg, IDCANCEL);
    });
    EXPECT_FALSE(RunManager(script));
    EXPECT_EQ(StoredActive(), "");
}

// With a single configuration, Delete is disabled as a button, greyed in the menu and ignored from
// the keyboard, so no confirmation box appears and the folder survives.
TEST_F(ConfigManagerDlgTest, OneConfigurationCannotBeDeleted)
{
    MakeConfig("only");
    SetActive("only");
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        EXPECT_EQ(Selected(dlg), "only");
        EXPECT_FALSE(Script::Enabled(dlg, IDC_DELETE));
        EXPECT_TRUE(Script::Enabled(dlg, IDC_DUPLICATE));
        std::map<UINT, bool> greys = ContextMenuGreys(dlg);
        EXPECT_TRUE(greys[ID_CONFIG_DELETE]);
        EXPECT_FALSE(greys[ID_CONFIG_RENAME]);
        // The Delete key does nothing either.
        QTest::keyClick(dlg.GetList().m_hWnd, Qt::Key_Delete);
        Script::Click(dlg, IDCANCEL);
    });
    EXPECT_FALSE(RunManager(script));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(fs::is_directory(m_pathRoot / "only"));
}

// New from the manager: what each entered name gives.
TEST_F(ConfigManagerDlgTest, NewChecksTheNameAndSelectsTheNewRow)
{
    // Each pass reuses the same root; only the last case creates conf3, so the listing holds one
    // configuration until then and two after it.
    struct ST_CASE
    {
        const char* pszName; // null: Cancel
        const char* pszBox;  // null: no box
        bool bCreated;
    };
    // The expected boxes show that "default" passes this dialog and is refused afterwards with
    // kBadName, and "conf2" matches CONF2 regardless of case; either way the properties dialog has
    // closed, since the manager's next step runs.
    const ST_CASE cases[] = {
        {"default", kBadName, false},
        {"conf2", kExists, false},
        {nullptr, nullptr, false},
        {"conf3", nullptr, true},
    };
    MakeConfig("CONF2");
    SetActive("CONF2");
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName ? c.pszName : "(cancel)");
        // Only the boxes are reset per case; the folder set carries over from one case to the
        // next.
        m_boxes.clear();
        Script script;
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDC_NEW); });
        // New opens the properties dialog under the title "New Configuration" with an editable
        // name field and a description field.
        script.On<CConfigPropertiesDlg>([&](CConfigPropertiesDlg& dlg) {
            EXPECT_EQ(dlg.m_hWnd->windowTitle().toStdString(), "New Configuration");
            if (!c.pszName) {
                Script::Click(dlg, IDCANCEL);
                return;
            }
            Script::SetText(dlg, IDC_NEW_NAME, c.pszName);
            Script::SetText(dlg, IDC_DESCRIPTION, "made here");
            if (c.bCreated)
                Script::Screenshot(dlg, "new_configuration");
            Script::Click(dlg, IDOK);
        });
        bool bSelectedNew = false;
        // The second manager step runs after the child dialog has closed; it records whether the
        // new row was selected before closing the manager.
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            bSelectedNew = Selected(dlg) == "conf3";
            Script::Click(dlg, IDCANCEL);
        });
        bool bChanged = RunManager(script);
        // At most one box per case, always an information box with an OK button under the caption
        // "Information".
        EXPECT_EQ(Texts(), c.pszBox ? std::vector<std::string>{c.pszBox} : std::vector<std::string>{});
        for (const ST_BOX& b : m_boxes) {
            EXPECT_EQ(b.strCaption, "Information");
            EXPECT_EQ(b.nType, UINT(MB_OK | MB_ICONINFORMATION));
        }
        EXPECT_EQ(bChanged, c.bCreated);
        EXPECT_EQ(bSelectedNew, c.bCreated);
        EXPECT_EQ(fs::is_directory(m_pathRoot / "conf3"), c.bCreated);
        // One folder for the existing CONF2 plus conf3 once it is made.
        EXPECT_EQ(ListConfigs(Root()).size(), c.bCreated ? 2u : 1u);
    }
    // The description typed in the dialog is what the new DescCnf.ini holds.
    EXPECT_EQ(ReadDescCnf((m_pathRoot / "conf3" / "DescCnf.ini").c_str(), kDescDescription).str(), "made here");
    // The new row was selected, so closing made it active, stored in upper case.
    EXPECT_EQ(StoredActive(), "CONF3") << "closing made the new row active";
}

TEST_F(ConfigManagerDlgTest, NewKeepsTheDialogOpenAndSaysWhyForARefusedName)
{
    // Shared tail of the refusal text; each case prefixes it with the quoted name.
    const std::string strRules = "\" is not allowed: a name cannot be \".\", \"..\" or \"DEFAULT\", and cannot hold a "
                                 "control character or any of \\ / : * ? \" < > |.";
    const std::string strEmpty = "Please enter a name for the configuration.";
    // "DEFAULT" in exactly this case is refused here by the dialog itself, while lower-case
    // "default" got kBadName in the previous test. Blank and whitespace-only names give the same
    // request to enter a name, so surrounding spaces are not counted as a name.
    const std::pair<const char*, std::string> cases[] = {
        {"DEFAULT", "The configuration name \"DEFAULT" + strRules},
        {"a/b", "The configuration name \"a/b" + strRules},
        {"..", "The configuration name \".." + strRules},
        {"", strEmpty},
        {"   ", strEmpty},
    };
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDC_NEW); });
    script.On<CConfigPropertiesDlg>([&](CConfigPropertiesDlg& dlg) {
        // All cases run in a single showing of the dialog, so each refused OK must leave it open
        // for the next one; the check after each OK confirms that.
        for (const auto& [pszName, strBox] : cases) {
            m_boxes.clear();
            Script::SetText(dlg, IDC_NEW_NAME, pszName);
            dlg.SendMessage(WM_COMMAND, IDOK, 0);
            EXPECT_TRUE(dlg.m_hWnd && dlg.m_hWnd->isVisible()) << pszName;
            EXPECT_EQ(Texts(), std::vector<std::string>{strBox}) << pszName;
        }
        Script::Click(dlg, IDCANCEL);
    });
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDCANCEL); });
    // Every attempt was refused and the dialog was cancelled, so no folder was made and nothing
    // changed.
    EXPECT_FALSE(RunManager(script));
    EXPECT_TRUE(ListConfigs(Root()).empty());
}

TEST_F(ConfigManagerDlgTest, NewIntoAFolderThatCannotBeMadeShowsBox53)
{
    // "Config" is a plain file: nothing can be made inside it.
    fs::remove_all(m_pathRoot);
    // With the root replaced by a plain file, making any configuration folder under it fails,
    // which must give kNotCreated and no change.
    WriteFile(m_pathRoot, "in the way");
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDC_NEW); });
    script.On<CConfigPropertiesDlg>([&](CConfigPropertiesDlg& dlg) {
        Script::SetText(dlg, IDC_NEW_NAME, "conf9");
        Script::Click(dlg, IDOK);
    });
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDCANCEL); });
    EXPECT_FALSE(RunManager(script));
    EXPECT_EQ(Texts(), std::vector<std::string>{kNotCreated});
}

// The first duplicate from CONF2 makes copy1 and selects it, so the next Duplicate takes copy1 as
// its source. "ALPHA" is refused because alpha exists in another case. Removing copy1 while its
// dialog is open makes the third copy fail with kBadName and leave no copy2; the run still reports
// a change because copy1 was made.
TEST_F(ConfigManagerDlgTest, DuplicateCopiesTheTopLevelFilesWithTheDescription)
{
    MakeConfig("CONF2", "Source text", "3");
    WriteFile(m_pathRoot / "CONF2" / "C1C0.xml", "<x/>");
    fs::create_directories(m_pathRoot / "CONF2" / "sub");
    WriteFile(m_pathRoot / "CONF2" / "sub" / "deep.txt", "deep");
    MakeConfig("alpha");
    SetActive("CONF2");
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDC_DUPLICATE); });
    script.On<CDuplicateDlg>([&](CDuplicateDlg& dlg) {
        EXPECT_EQ(Script::Text(dlg, IDC_SOURCE_NAME), "CONF2");
        Script::SetText(dlg, IDC_NEW_NAME, "copy1");
        Script::Screenshot(dlg, "duplicate_configuration");
        Script::Click(dlg, IDOK);
    });
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        EXPECT_EQ(Selected(dlg), "copy1");
        Script::Click(dlg, IDC_DUPLICATE);
    });
    // A name that exists in another case.
    script.On<CDuplicateDlg>([&](CDuplicateDlg& dlg) {
        EXPECT_EQ(Script::Text(dlg, IDC_SOURCE_NAME), "copy1");
        Script::SetText(dlg, IDC_NEW_NAME, "ALPHA");
        Script::Click(dlg, IDOK);
    });
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDC_DUPLICATE); });
    // The source goes away before OK: the copy fails and leaves nothing.
    script.On<CDuplicateDlg>([&](CDuplicateDlg& dlg) {
        fs::remove_all(m_pathRoot / "copy1");
        Script::SetText(dlg, IDC_NEW_NAME, "copy2");
        Script::Click(dlg, IDOK);
    });
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDCANCEL); });
    EXPECT_TRUE(RunManager(script));
    EXPECT_EQ(Texts(), (std::vector<std::string>{kExists, kBadName}));
    EXPECT_FALSE(fs::exists(m_pathRoot / "copy2"));
    EXPECT_FALSE(fs::exists(m_pathRoot / "ALPHA"));
}

// Duplicate reached through the menu command ID: the copy holds the top-level files byte for byte,
// DescCnf.ini included, and not the sub folder.
TEST_F(ConfigManagerDlgTest, DuplicatedFolderHoldsTheSourcesFilesOnly)
{
    MakeConfig("CONF2", "Source text", "3");
    WriteFile(m_pathRoot / "CONF2" / "C1C0.xml", "<x/>");
    fs::create_directories(m_pathRoot / "CONF2" / "sub");
    WriteFile(m_pathRoot / "CONF2" / "sub" / "deep.txt", "deep");
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        SelectByName(dlg, "CONF2");
        Script::Click(dlg, ID_CONFIG_DUPLICATE);
    });
    script.On<CDuplicateDlg>([&](CDuplicateDlg& dlg) {
        Script::SetText(dlg, IDC_NEW_NAME, "copy1");
        Script::Click(dlg, IDOK);
    });
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDCANCEL); });
    EXPECT_TRUE(RunManager(script));
    EXPECT_EQ(ReadFile(m_pathRoot / "copy1" / "DescCnf.ini"), ReadFile(m_pathRoot / "CONF2" / "DescCnf.ini"));
    EXPECT_EQ(ReadFile(m_pathRoot / "copy1" / "C1C0.xml"), "<x/>");
    EXPECT_FALSE(fs::exists(m_pathRoot / "copy1" / "sub"));
}

// The Duplicate of a configuration whose last save was cut short is refused with what to do first; what a
// copy cut short left is neither listed nor kept, while a copy still being built is left to its builder.
TEST_F(ConfigManagerDlgTest, DuplicateRefusesASaveCutShortAndNoHalfCopyIsListed)
{
    // A save journal in the source folder marks its last save as cut short, so Duplicate must
    // refuse with one box and make no folder.
    MakeConfig("CONF2", "Source text");
    WriteFile(m_pathRoot / "CONF2" / SAVE_JOURNAL_NAME, "tarvic save journal 3\n");
    fs::path left, building;
    const int fd = MakeLeftAndBusyFolders("copy", left, building);
    ASSERT_GE(fd, 0);
    SetActive("CONF2");
    Script script;
    // By the time the manager shows, its opening has removed the left-over copy folder and kept
    // the locked one; neither is listed.
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        EXPECT_EQ(Rows(dlg), std::vector<std::string>{"CONF2"});
        EXPECT_FALSE(fs::exists(left));
        EXPECT_TRUE(fs::exists(building / "DescCnf.ini"));
        Script::Click(dlg, IDC_DUPLICATE);
    });
    script.On<CDuplicateDlg>([&](CDuplicateDlg& dlg) {
        Script::SetText(dlg, IDC_NEW_NAME, "copy1");
        Script::Click(dlg, IDOK);
    });
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        EXPECT_EQ(Rows(dlg), std::vector<std::string>{"CONF2"});
        Script::Click(dlg, IDCANCEL);
    });
    EXPECT_FALSE(RunManager(script));
    ::close(fd);
    ASSERT_EQ(Texts().size(), 1u);
    // The refusal names the source folder's full path and says what to do before copying again.
    EXPECT_EQ(Texts()[0], "The configuration in " + (m_pathRoot / "CONF2").string() +
                              " was not copied: its last save was cut short, and its files may be half saved until "
                              "Tarvic deals with that save. Make it the active configuration and start Tarvic (the "
                              "start finishes or undoes that save and says so), then copy it again.");
    EXPECT_FALSE(fs::exists(m_pathRoot / "copy1"));
}

// What a restore into a new configuration cut short left is neither listed nor kept: the manager's opening
// removes it and says, in a warning's box, that no configuration was made; one still being built is left.
TEST_F(ConfigManagerDlgTest, ARestoreCutShortIsRemovedAtOpeningAndSaid)
{
    // The same pair of temporary folders, of restore kind: the manager's opening removes the left
    // one and keeps the locked one.
    MakeConfig("CONF2");
    SetActive("CONF2");
    fs::path left, building;
    const int fd = MakeLeftAndBusyFolders("restore", left, building);
    ASSERT_GE(fd, 0);
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        EXPECT_EQ(Rows(dlg), std::vector<std::string>{"CONF2"});
        Script::Click(dlg, IDCANCEL);
    });
    EXPECT_FALSE(RunManager(script));
    ::close(fd);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(building / "DescCnf.ini"));
    // Exactly one box, a warning with an exclamation icon, naming the removed folder's path.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "A restore into a new configuration was cut short before the configuration was whole: "
                                  "what it had written (" + left.string() +
                                  ") was removed, and no configuration was made. Restore the backup again.");
    EXPECT_EQ(m_boxes[0].nType, UINT(MB_OK | MB_ICONEXCLAMATION));
}

TEST_F(ConfigManagerDlgTest, RenameThroughTheDialog)
{
    // conf2 is active; other exists so a rename has somewhere to collide.
    MakeConfig("conf2");
    MakeConfig("other");
    SetActive("conf2");
    Script script;
    // The same name in another case counts as existing: the row itself is one.
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDC_RENAME); });
    script.On<CRenameDlg>([&](CRenameDlg& dlg) {
        EXPECT_EQ(Script::Text(dlg, IDC_SOURCE_NAME), "conf2");
        Script::SetText(dlg, IDC_NEW_NAME, "CONF2");
        Script::Screenshot(dlg, "rename_configuration");
        Script::Click(dlg, IDOK);
    });
    // The refused rename showed kExists and kept the dialog flow going; the second Rename then
    // renames to prod.
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        EXPECT_EQ(Texts(), std::vector<std::string>{kExists});
        Script::Click(dlg, IDC_RENAME);
    });
    script.On<CRenameDlg>([&](CRenameDlg& dlg) {
        Script::SetText(dlg, IDC_NEW_NAME, "prod");
        Script::Click(dlg, IDOK);
    });
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        // The active one was renamed: it is active under its new name at once.
        EXPECT_EQ(StoredActive(), "PROD");
        EXPECT_EQ(Selected(dlg), "prod");
        Script::Click(dlg, IDCANCEL);
    });
    EXPECT_TRUE(RunManager(script));
    EXPECT_TRUE(fs::is_directory(m_pathRoot / "prod"));
    EXPECT_FALSE(fs::exists(m_pathRoot / "conf2"));
    // SysGetParam resolves the stored upper-case name to the folder as it exists on disk, "prod".
    char value[SYS_VALUE_SIZE] = {};
    ASSERT_TRUE(SysGetParam(SYS_PARAM_CONFIG_PATH, value, nullptr));
    EXPECT_EQ(std::string(value), Root() + "prod");
}

// Both name dialogs run alone, without the manager; the script answers each by its type. The
// rename dialog's edit limits input to kMaxConfigName characters, and the new-name dialog shows
// the preset m_strNewName in its name field.
TEST_F(ConfigManagerDlgTest, NameDialogsLimitTheNewNameTo250Characters)
{
    EnsureApp();
    ASSERT_TRUE(LoadSelvaneResources());
    Script script;
    script.On<CRenameDlg>([&](CRenameDlg& dlg) {
        auto* pEdit = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_NEW_NAME)->m_hWnd);
        ASSERT_NE(pEdit, nullptr);
        EXPECT_EQ(pEdit->maxLength(), kMaxConfigName);
        Script::Click(dlg, IDCANCEL);
    });
    script.On<CNewNameDlg>([&](CNewNameDlg& dlg) {
        EXPECT_EQ(Script::Text(dlg, IDC_NEW_NAME), "From backup");
        Script::Screenshot(dlg, "new_name");
        Script::Click(dlg, IDOK);
    });
    CRenameDlg rename;
    EXPECT_EQ(rename.DoModal(), IDCANCEL);
    CNewNameDlg newName;
    newName.m_strNewName = "From backup";
    EXPECT_EQ(newName.DoModal(), IDOK);
    EXPECT_EQ(script.Remaining(), 0u);
    // A text set past the field's limit is refused with the framework's message.
    m_boxes.clear();
    // 251 characters exceed the limit and give one box; 250 pass and give none, so Texts() holds a
    // single entry.
    EXPECT_FALSE(CheckMaxChars(std::string(251, 'x').c_str(), kMaxConfigName));
    EXPECT_TRUE(CheckMaxChars(std::string(250, 'x').c_str(), kMaxConfigName));
    EXPECT_EQ(Texts(), std::vector<std::string>{"Please enter no more than 250 characters."});
}

// In-place rename through the context menu's Rename: each typed text and what it gives.
TEST_F(ConfigManagerDlgTest, RenameInPlace)
{
    // Each case starts from a fresh root with conf2 and other, other active; pszFolder is where
    // conf2's folder must be afterwards.
    struct ST_CASE
    {
        std::string strTyped;
        const char* pszBox;
        const char* pszFolder; // the folder afterwards
    };
    // 251 characters go one past the 250 limit; "OTHER" collides with other regardless of case;
    // typing conf2 again is no rename at all and shows no box.
    const ST_CASE cases[] = {
        {std::string(251, 'n'), kTooLong, "conf2"},
        {"a/b", kSlashRefused, "conf2"},
        {"default", kDefaultRefused, "conf2"},
        {"OTHER", kExists, "conf2"},
        {"conf2", nullptr, "conf2"}, // left as it was: nothing happens
        {"renamed", nullptr, "renamed"},
    };
    for (const ST_CASE& c : cases) {
        // Only the first 20 characters are traced so the long-name case stays readable.
        SCOPED_TRACE(c.strTyped.substr(0, 20));
        fs::remove_all(m_pathRoot);
        MakeConfig("conf2");
        MakeConfig("other");
        SetActive("other");
        m_boxes.clear();
        const bool bRenames = std::string(c.pszFolder) != "conf2";
        Script script;
        // The first step starts the in-place edit from the menu command; the second runs with the
        // label edit open.
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            SelectByName(dlg, "conf2");
            Script::Click(dlg, ID_CONFIG_RENAME);
        });
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            CEdit* pEdit = dlg.GetList().GetEditControl();
            ASSERT_NE(pEdit, nullptr);
            EXPECT_EQ(pEdit->GetWindowText().str(), "conf2");
            auto* pLine = qobject_cast<QLineEdit*>(pEdit->m_hWnd);
            ASSERT_NE(pLine, nullptr);
            // The text is set straight on the line edit, then Return ends the edit; afterwards the
            // list must have no edit control and the dialog must still be shown.
            pLine->setText(QString::fromStdString(c.strTyped));
            if (bRenames)
                Script::Screenshot(dlg, "config_manager_rename_in_place");
            QTest::keyClick(pLine, Qt::Key_Return);
            EXPECT_EQ(dlg.GetList().GetEditControl(), nullptr);
            EXPECT_TRUE(dlg.m_hWnd->isVisible()) << "Return ended the edit, not the dialog";
            // A valid name is the active one at once, before the dialog closes.
            EXPECT_EQ(StoredActive(), bRenames ? "RENAMED" : "other");
            Script::Click(dlg, IDCANCEL);
        });
        bool bChanged = RunManager(script);
        EXPECT_EQ(Texts(), c.pszBox ? std::vector<std::string>{c.pszBox} : std::vector<std::string>{});
        EXPECT_TRUE(fs::is_directory(m_pathRoot / c.pszFolder));
        // Closing applies the selection: conf2 (or its new name) was selected.
        EXPECT_TRUE(bChanged);
        EXPECT_EQ(StoredActive(), bRenames ? "RENAMED" : "CONF2");
    }
}

// An edit that ends after the selection moved (a click elsewhere ends it) renames the row edited, and a name
// left as it was is no "already exists".
TEST_F(ConfigManagerDlgTest, AnInPlaceRenameActsOnTheRowEdited)
{
    // Each case starts from a fresh root; selection moves to other before Return, yet the edit
    // must apply to conf2, the row it began on.
    for (const char* pszTyped : {"conf2", "renamed"}) {
        SCOPED_TRACE(pszTyped);
        fs::remove_all(m_pathRoot);
        MakeConfig("conf2");
        MakeConfig("other");
        SetActive("other");
        m_boxes.clear();
        Script script;
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            SelectByName(dlg, "conf2");
            // EditLabel opens the edit on the selected row's index, conf2 at that moment.
            CEdit* pEdit = dlg.GetList().EditLabel(dlg.GetList().GetNextItem(-1, LVNI_SELECTED));
            ASSERT_NE(pEdit, nullptr);
            pEdit->SetWindowText(pszTyped);
            SelectByName(dlg, "other");
            QTest::keyClick(pEdit->m_hWnd, Qt::Key_Return);
            Script::Click(dlg, IDCANCEL);
        });
        RunManager(script);
        // The streamed message is built only on failure, when m_boxes is nonempty, so front() has
        // an element there.
        EXPECT_TRUE(m_boxes.empty()) << Texts().front();
        // Typing conf2 leaves the folder as it was; typing renamed moves it; other is untouched in
        // both.
        EXPECT_TRUE(fs::is_directory(m_pathRoot / pszTyped));
        EXPECT_TRUE(fs::is_directory(m_pathRoot / "other"));
    }
}

TEST_F(ConfigManagerDlgTest, EscapeCancelsAnInPlaceRename)
{
    MakeConfig("conf2");
    MakeConfig("other");
    SetActive("conf2");
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        // The edit opens on the active row conf2, which the opening selected.
        CEdit* pEdit = dlg.GetList().EditLabel(dlg.GetList().GetNextItem(-1, LVNI_SELECTED));
        ASSERT_NE(pEdit, nullptr);
        pEdit->SetWindowText("changed");
        QTest::keyClick(pEdit->m_hWnd, Qt::Key_Escape);
        EXPECT_TRUE(dlg.m_hWnd->isVisible()) << "Escape ended the edit, not the dialog";
        EXPECT_EQ(Rows(dlg), (std::vector<std::string>{"conf2", "other"}));
        Script::Click(dlg, IDCANCEL);
    });
    // Escape discards the typed text: no box, rows unchanged, folder kept, no change reported.
    EXPECT_FALSE(RunManager(script));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(fs::is_directory(m_pathRoot / "conf2"));
}

// Delete: the answer, the row, and what becomes active.
TEST_F(ConfigManagerDlgTest, Delete)
{
    // pszActiveAfter is compared raw: a name the manager rewrote comes back upper case, one it
    // never touched keeps the case SetActive gave it.
    struct ST_CASE
    {
        const char* pszDelete;
        int nAnswer;
        bool bChanged;
        const char* pszActiveAfter; // "ConfigPath" after the dialog
    };
    // Deleting the active beta makes alpha, the first remaining row, active at once; deleting
    // gamma leaves beta active and selected; answering No keeps everything.
    const ST_CASE cases[] = {
        {"beta", IDYES, true, "ALPHA"},  // the active one: the first remaining row becomes active
        {"gamma", IDYES, false, "beta"}, // another one: the active stays selected
        {"beta", IDNO, false, "beta"},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(std::string(c.pszDelete) + (c.nAnswer == IDYES ? " yes" : " no"));
        fs::remove_all(m_pathRoot);
        for (const char* psz : {"alpha", "beta", "gamma"})
            MakeConfig(psz);
        SetActive("beta");
        m_boxes.clear();
        // The single queued answer goes to the delete confirmation.
        m_answers = {c.nAnswer};
        Script script;
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            SelectByName(dlg, c.pszDelete);
            // The Delete key in the list runs the command while it is enabled.
            QTest::keyClick(dlg.GetList().m_hWnd, Qt::Key_Delete);
            EXPECT_EQ(StoredActive(), c.pszActiveAfter) << "applied at once, or not at all";
            const bool bDeleted = c.nAnswer == IDYES;
            EXPECT_EQ(Rows(dlg).size(), bDeleted ? 2u : 3u);
            // After Yes the selection is alpha when the active row went, otherwise beta, the
            // active one; after No it stays on the row the test selected.
            EXPECT_EQ(Selected(dlg), bDeleted ? (c.bChanged ? "alpha" : "beta") : c.pszDelete);
            // Selecting beta again after No makes closing a no-change close.
            if (!bDeleted)
                SelectByName(dlg, "beta");
            Script::Click(dlg, IDCANCEL);
        });
        // One confirmation box per case, whatever the answer: a yes/no question under the caption
        // "Information".
        EXPECT_EQ(RunManager(script), c.bChanged);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].strText, kDeleteAsk);
        EXPECT_EQ(m_boxes[0].nType, UINT(MB_YESNO | MB_ICONQUESTION));
        EXPECT_EQ(m_boxes[0].strCaption, "Information");
        EXPECT_EQ(fs::exists(m_pathRoot / c.pszDelete), c.nAnswer != IDYES);
        EXPECT_EQ(StoredActive(), c.pszActiveAfter);
    }
}

// Starts with an empty root; Insert in the list opens New, and closing with OK applies the new
// row, stored in upper case.
TEST_F(ConfigManagerDlgTest, InsertKeyInTheListRunsNew)
{
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        // Posted: New opens a modal dialog of its own.
        QWidget* pList = dlg.GetList().m_hWnd;
        QMetaObject::invokeMethod(pList, [pList] { QTest::keyClick(pList, Qt::Key_Insert); }, Qt::QueuedConnection);
    });
    script.On<CConfigPropertiesDlg>([&](CConfigPropertiesDlg& dlg) {
        Script::SetText(dlg, IDC_NEW_NAME, "fromkey");
        Script::Click(dlg, IDOK);
    });
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDOK); });
    EXPECT_TRUE(RunManager(script));
    EXPECT_EQ(StoredActive(), "FROMKEY");
}

TEST_F(ConfigManagerDlgTest, PropertiesEditTheDescription)
{
    MakeConfig("conf2", "Old text");
    SetActive("conf2");
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        // A double click on the row opens the properties.
        NMHDR hdr{dlg.GetList().m_hWnd, static_cast<UINT_PTR>(IDC_CONFIG_LIST), NM_DBLCLK};
        NMLISTVIEW nm{};
        nm.hdr = hdr;
        nm.iItem = 0;
        // nm is captured by value because the local one is gone when the queued call runs; the
        // lambda is mutable so &nm can point at its own copy.
        QMetaObject::invokeMethod(dlg.m_hWnd, [&dlg, nm]() mutable {
            dlg.SendMessage(WM_NOTIFY, IDC_CONFIG_LIST, reinterpret_cast<LPARAM>(&nm));
        }, Qt::QueuedConnection);
    });
    script.On<CConfigPropertiesDlg>([&](CConfigPropertiesDlg& dlg) {
        // The same dialog class as New, but titled for properties, with the name field read-only
        // and the description editable.
        EXPECT_EQ(dlg.m_hWnd->windowTitle().toStdString(), "Configuration Properties");
        EXPECT_EQ(Script::Text(dlg, IDC_NEW_NAME), "conf2");
        EXPECT_EQ(Script::Text(dlg, IDC_DESCRIPTION), "Old text");
        auto* pName = qobject_cast<QLineEdit*>(dlg.GetDlgItem(IDC_NEW_NAME)->m_hWnd);
        EXPECT_TRUE(pName && pName->isReadOnly());
        Script::SetText(dlg, IDC_DESCRIPTION, "New text");
        Script::Screenshot(dlg, "configuration_properties");
        Script::Click(dlg, IDOK);
    });
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        // Column 3 shows the new description and the row stays selected; a description edit counts
        // as a change for the run's result.
        EXPECT_EQ(dlg.GetList().GetItemText(0, 3).str(), "New text");
        EXPECT_EQ(Selected(dlg), "conf2");
        Script::Click(dlg, IDCANCEL);
    });
    EXPECT_TRUE(RunManager(script));
}

TEST_F(ConfigManagerDlgTest, BackupAsksASaveDialogWithTheDefaultNameAndTheOverwritePrompt)
{
    MakeConfig("CONF2", "Saved");
    SetActive("CONF2");
    // The backup file is placed outside the configuration root.
    std::string strBackup = (m_pathDir / "out.apa").string();
    m_filePaths = {strBackup, ""};
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        dlg.OnBackup();
        dlg.OnBackup(); // cancelled
        Script::Click(dlg, IDCANCEL);
    });
    EXPECT_FALSE(RunManager(script));
    // Two requests show both Backup calls reached the file dialog; only the first got a path.
    ASSERT_EQ(m_fileRequests.size(), 2u);
    const ST_FILE_DIALOG& r = m_fileRequests[0];
    EXPECT_FALSE(r.bOpenFileDialog);
    // Recorded before the handler filled in the chosen path, so this is the preset name: the
    // active configuration's name plus ".apa".
    EXPECT_EQ(r.strFileName.str(), "CONF2.apa");
    EXPECT_TRUE(r.dwFlags & OFN_OVERWRITEPROMPT);
    EXPECT_TRUE(r.dwFlags & OFN_HIDEREADONLY);
    EXPECT_EQ(r.strFilter.str(), "");
    std::string name;
    // The written backup carries the configuration's name, CONF2.
    ASSERT_TRUE(ReadBackupName(strBackup.c_str(), name));
    EXPECT_EQ(name, "CONF2");
    EXPECT_TRUE(m_boxes.empty());
}

// A backup that fails shows one box, a failure's (the stop icon), naming the backup file: one that cannot be
// made there keeps the open failure's words; one a full disk stops names the full disk and the backup file,
// never a file of the configuration it was reading.
TEST_F(ConfigManagerDlgTest, ABackupThatCannotBeWrittenShowsOneErrorBox)
{
    MakeConfig("CONF2");
    WriteFile(m_pathRoot / "CONF2" / "C1C0.xml", std::string(10000, 'c'));
    SetActive("CONF2");
    // strNoFolder points into a folder that does not exist, so the backup cannot even be opened;
    // strFull is where a full disk is faked.
    const std::string strNoFolder = (m_pathDir / "no such folder" / "out.apa").string();
    const std::string strFull = (m_pathDir / "out.apa").string();
    const struct
    {
        std::string strBackup;
        int nFullAtWrite; // a full disk at this write of the backup (0: none)
        std::string strSaid;
    } cases[] = {
        {strNoFolder, 0,
         "The file " + strNoFolder +
             " can not be opened. Check access rights on this file. Close applications using this file and retry "
             "to backup the configuration."},
        // The first write, and the one of the configuration's first file's bytes.
        {strFull, 1, "The backup could not be made: the disk is full (no space left to write " + strFull +
                         "). Nothing was written: free some space on that disk, then make the backup again."},
        {strFull, 3, "The backup could not be made: the disk is full (no space left to write " + strFull +
                         "). Nothing was written: free some space on that disk, then make the backup again."},
    };
    // Taking the fixture's recording handler out, by setting null and keeping the return, lets
    // each case wrap it with one that also shows a real box.
    const MessageBoxHandler recording = SetMessageBoxHandler(nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strSaid);
        m_boxes.clear();
        m_filePaths = {c.strBackup};
        // Counts writes to strFull within the case; nWrites starts at 0 each pass.
        int nWrites = 0;
        tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
            // Only writes to strFull are counted, and only the nFullAtWrite-th gets ENOSPC.
            // Example: with 3, writes one and two succeed, the third fails, and later ones succeed
            // again since the counter has passed 3. With 0 no write ever matches, and strNoFolder
            // never equals strFull.
            return enOp == tarvic::EN_FILE_OP::Write && strPath == strFull && ++nWrites == c.nFullAtWrite ? ENOSPC
                                                                                                          : 0;
        });
        // The box as the user sees it, recorded too.
        QMessageBox::Icon enIcon = QMessageBox::NoIcon;
        SetMessageBoxHandler([&](const CString& strText, const CString& strCaption, UINT nType) {
            recording(strText, strCaption, nType);
            // The zero-delay timer fires inside the box's own modal loop, reads the icon the user
            // would see, then clicks OK so ShowQtMessageBox returns.
            QTimer::singleShot(0, [&] {
                auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(pBox, nullptr);
                enIcon = pBox->icon();
                if (c.nFullAtWrite == 1)
                    Script::ScreenshotWidget(*pBox, "backup_disk_full");
                pBox->button(QMessageBox::Ok)->click();
            });
            // The real box is shown so its icon can be checked against the MB_ICONSTOP flag.
            return ShowQtMessageBox(strText, strCaption, nType);
        });
        Script script;
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            dlg.OnBackup();
            Script::Click(dlg, IDCANCEL);
        });
        EXPECT_FALSE(RunManager(script));
        // The recorder goes back and the fault hook is cleared before the assertions, so a failed
        // ASSERT cannot leave faults active; TearDown does not clear the hook.
        SetMessageBoxHandler(recording);
        tarvic::SetFileFaultHook({});
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].strText, c.strSaid);
        EXPECT_EQ(m_boxes[0].nType, UINT(MB_OK | MB_ICONSTOP));
        // The caption must differ from the one information boxes use.
        EXPECT_NE(m_boxes[0].strCaption, "Information");
        EXPECT_EQ(enIcon, QMessageBox::Critical);
        // No backup file is left behind, neither from the failed open nor from a write cut short.
        EXPECT_FALSE(fs::exists(c.strBackup));
    }
}

// Each restore test starts with a backup made from "source", whose folder is then removed, so the
// backup names a configuration absent from disk. CONF2 is active with its own C1C0.xml and an
// extra keep.txt.
class ConfigManagerRestoreTest : public ConfigManagerDlgTest
{
protected:
    void SetUp() override
    {
        ConfigManagerDlgTest::SetUp();
        MakeConfig("source", "From the backup");
        WriteFile(m_pathRoot / "source" / "C1C0.xml", "<saved/>");
        m_strBackup = (m_pathDir / "saved.apa").string();
        INT nError = -1;
        // nError receives an error code; the backup must succeed for any restore test to mean
        // anything.
        ASSERT_TRUE(BackupConfigChoice(m_strBackup.c_str(), "source", &nError));
        fs::remove_all(m_pathRoot / "source");
        MakeConfig("CONF2", "Mine");
        WriteFile(m_pathRoot / "CONF2" / "C1C0.xml", "<mine/>");
        WriteFile(m_pathRoot / "CONF2" / "keep.txt", "kept");
        SetActive("CONF2");
    }
    // Restores through the dialog under strName (null: Cancel in the name dialog).
    bool Restore(const char* pszName)
    {
        Script script;
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDC_RESTORE); });
        // Checked before the run consumes the path: an empty or missing path cancels the file
        // dialog, so no name dialog follows and none is expected.
        if (!m_filePaths.empty() && !m_filePaths.front().empty())
            script.On<CNewNameDlg>([&](CNewNameDlg& dlg) {
                // The name the dialog proposed before any typing, read from the backup.
                m_strPreset = Script::Text(dlg, IDC_NEW_NAME);
                if (!pszName) {
                    Script::Click(dlg, IDCANCEL);
                    return;
                }
                Script::SetText(dlg, IDC_NEW_NAME, pszName);
                Script::Click(dlg, IDOK);
            });
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            // The row selected once the restore is done, then OK closes and applies it.
            m_strSelected = Selected(dlg);
            Script::Click(dlg, IDOK);
        });
        return RunManager(script);
    }
    std::string m_strBackup;
    std::string m_strPreset;
    std::string m_strSelected;
};

TEST_F(ConfigManagerRestoreTest, UnderANewNameTheFolderIsMadeAndSelected)
{
    // The file dialog opens for reading with the backup filter; the name proposed is "source"; the
    // restored folder gets the backed-up files and description and becomes active in upper case.
    m_filePaths = {m_strBackup};
    EXPECT_TRUE(Restore("restored"));
    ASSERT_EQ(m_fileRequests.size(), 1u);
    EXPECT_TRUE(m_fileRequests[0].bOpenFileDialog);
    EXPECT_EQ(m_fileRequests[0].strFilter.str(), "Backup Files (*.apa)|*.apa||");
    EXPECT_EQ(m_strPreset, "source");
    EXPECT_EQ(m_strSelected, "restored");
    EXPECT_EQ(ReadFile(m_pathRoot / "restored" / "C1C0.xml"), "<saved/>");
    EXPECT_EQ(ReadDescCnf((m_pathRoot / "restored" / "DescCnf.ini").c_str(), kDescDescription).str(),
              "From the backup");
    EXPECT_EQ(StoredActive(), "RESTORED");
    EXPECT_TRUE(m_boxes.empty());
}

// "conf2" matches the existing CONF2 regardless of case, so the restore writes into that folder
// and makes no new one. Backed-up files replace existing ones, and files absent from the backup,
// such as keep.txt, stay.
TEST_F(ConfigManagerRestoreTest, UnderAnExistingNameInAnotherCaseThatConfigurationIsOverwritten)
{
    m_filePaths = {m_strBackup};
    EXPECT_TRUE(Restore("conf2")) << "the active configuration's files changed: the caller reloads";
    EXPECT_EQ(m_strSelected, "CONF2");
    EXPECT_FALSE(fs::exists(m_pathRoot / "conf2"));
    EXPECT_EQ(ReadFile(m_pathRoot / "CONF2" / "C1C0.xml"), "<saved/>");
    EXPECT_EQ(ReadFile(m_pathRoot / "CONF2" / "keep.txt"), "kept");
}

TEST_F(ConfigManagerRestoreTest, CancelInEitherDialogWritesNothing)
{
    // The first run cancels in the file dialog, the second in the name dialog; neither writes
    // anything.
    std::string before = ReadFile(m_pathRoot / "CONF2" / "C1C0.xml");
    m_filePaths = {""};
    EXPECT_FALSE(Restore(nullptr));
    m_filePaths = {m_strBackup};
    EXPECT_FALSE(Restore(nullptr));
    // The proposed name comes from the second run, the only one that reached the name dialog.
    EXPECT_EQ(m_strPreset, "source");
    EXPECT_EQ(ListConfigs(Root()), std::vector<std::string>{"CONF2"});
    EXPECT_EQ(ReadFile(m_pathRoot / "CONF2" / "C1C0.xml"), before);
    EXPECT_TRUE(m_boxes.empty());
}

// A restore that fails shows one box with the failure's text, a failure's (the stop icon, as the backup's),
// and leaves the target as it was.
TEST_F(ConfigManagerRestoreTest, AFailedRestoreShowsOneErrorBoxAndLeavesTheTargetAsItWas)
{
    // A damaged backup: its last record claims more bytes than the file holds.
    std::string data = ReadFile(m_strBackup);
    // Cutting the last three bytes leaves the final record claiming more data than remains;
    // plain.apa holds a few bytes that are no backup at all, so no name is asked for it.
    std::string damaged = data.substr(0, data.size() - 3);
    std::string strDamaged = (m_pathDir / "damaged.apa").string();
    WriteFile(strDamaged, damaged);
    std::string strNoBackup = (m_pathDir / "plain.apa").string();
    WriteFile(strNoBackup, "short");
    const std::string before = ReadFile(m_pathRoot / "CONF2" / "C1C0.xml");
    struct ST_CASE
    {
        std::string strFile;
        const char* pszTarget;
    };
    // The damaged backup is tried into a new name and over the active CONF2; the non-backup file
    // fails before the name dialog.
    const ST_CASE cases[] = {{strDamaged, "brandnew"}, {strDamaged, "CONF2"}, {strNoBackup, nullptr}};
    const MessageBoxHandler recording = SetMessageBoxHandler(nullptr);
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.strFile + " -> " + (c.pszTarget ? c.pszTarget : "(no name asked)"));
        m_boxes.clear();
        m_filePaths = {c.strFile};
        // The box as the user sees it, recorded too.
        QMessageBox::Icon enIcon = QMessageBox::NoIcon;
        SetMessageBoxHandler([&](const CString& strText, const CString& strCaption, UINT nType) {
            recording(strText, strCaption, nType);
            // Same real-box pattern as the backup test: the timer fires inside the box's loop,
            // reads its icon and clicks OK.
            QTimer::singleShot(0, [&] {
                auto* pBox = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                ASSERT_NE(pBox, nullptr);
                enIcon = pBox->icon();
                if (c.pszTarget && std::string(c.pszTarget) == "CONF2")
                    Script::ScreenshotWidget(*pBox, "restore_failed");
                pBox->button(QMessageBox::Ok)->click();
            });
            return ShowQtMessageBox(strText, strCaption, nType);
        });
        Script script;
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDC_RESTORE); });
        if (c.pszTarget)
            script.On<CNewNameDlg>([&](CNewNameDlg& dlg) {
                Script::SetText(dlg, IDC_NEW_NAME, c.pszTarget);
                Script::Click(dlg, IDOK);
            });
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            EXPECT_EQ(Selected(dlg), "CONF2");
            Script::Click(dlg, IDCANCEL);
        });
        EXPECT_FALSE(RunManager(script));
        SetMessageBoxHandler(recording);
        ASSERT_EQ(m_boxes.size(), 1u);
        // The failure text must contain the backup file's path, whatever else it says.
        EXPECT_NE(m_boxes[0].strText.find(c.strFile), std::string::npos) << m_boxes[0].strText;
        EXPECT_EQ(m_boxes[0].nType, UINT(MB_OK | MB_ICONSTOP));
        EXPECT_NE(m_boxes[0].strCaption, "Information");
        EXPECT_EQ(enIcon, QMessageBox::Critical);
        // Only CONF2 is listed and its file is unchanged: a failed restore neither creates
        // brandnew nor alters an existing target.
        EXPECT_EQ(ListConfigs(Root()), std::vector<std::string>{"CONF2"});
        EXPECT_EQ(ReadFile(m_pathRoot / "CONF2" / "C1C0.xml"), before);
        // No file or folder under the root still carries TEMP_FILE_MARK, so nothing half-written
        // is left anywhere.
        for (const auto& e : fs::recursive_directory_iterator(m_pathRoot))
            EXPECT_EQ(e.path().string().find(TEMP_FILE_MARK), std::string::npos) << e.path();
    }
}

// Closing: every way of closing makes the selected row active; the result tells whether it changed.
TEST_F(ConfigManagerDlgTest, CloseAppliesTheSelection)
{
    struct ST_CASE
    {
        // pszSelect picks conf2 while first is active; leaving the selection alone keeps first,
        // the active row, selected.
        const char* pszSelect; // null: leave the selection alone
        int nButton;           // IDOK, IDCANCEL (Close), or 0 for the close box
        bool bChanged;
    };
    // OK, Close and the close box all apply a selection that differs from the active one; closing
    // with the active row still selected reports no change.
    const ST_CASE cases[] = {
        {"conf2", IDCANCEL, true}, {"conf2", IDOK, true}, {"conf2", 0, true}, {nullptr, IDCANCEL, false},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(std::to_string(c.nButton) + (c.pszSelect ? " select" : ""));
        // Each case starts from a fresh root with first active.
        fs::remove_all(m_pathRoot);
        MakeConfig("conf2");
        MakeConfig("first");
        SetActive("first");
        Script script;
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            if (c.pszSelect)
                SelectByName(dlg, c.pszSelect);
            if (c.nButton)
                Script::Click(dlg, c.nButton);
            else
                dlg.PostMessage(WM_CLOSE); // what the close box sends
        });
        EXPECT_EQ(RunManager(script), c.bChanged);
        // A changed run stores the upper-case name; an unchanged one keeps first as SetActive
        // wrote it.
        EXPECT_EQ(StoredActive(), c.bChanged ? "CONF2" : "first");
        // The stored upper-case name reads as the folder, whatever its case.
        char value[SYS_VALUE_SIZE] = {};
        ASSERT_TRUE(SysGetParam(SYS_PARAM_CONFIG_PATH, value, nullptr));
        EXPECT_EQ(std::string(value), Root() + (c.bChanged ? "conf2" : "first"));
    }
}

// The exported entry point runs the same manager and returns 1 when the active configuration
// changed, 0 otherwise; the argument 0 is passed as is.
TEST_F(ConfigManagerDlgTest, DisplaySelectDlgBoxDLLReturnsTheChangedFlag)
{
    MakeConfig("conf2");
    MakeConfig("first");
    SetActive("first");
    {
        Script script;
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) { Script::Click(dlg, IDCANCEL); });
        EXPECT_EQ(DisplaySelectDlgBoxDLL(0), 0);
        EXPECT_EQ(script.Remaining(), 0u);
    }
    {
        Script script;
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            SelectByName(dlg, "conf2");
            Script::Click(dlg, IDCANCEL);
        });
        // conf2 was selected against active first, so the call reports a change.
        EXPECT_EQ(DisplaySelectDlgBoxDLL(0), 1);
        EXPECT_EQ(script.Remaining(), 0u);
    }
    EXPECT_EQ(StoredActive(), "CONF2");
    {
        // The automation object's method is the same call.
        Script script;
        // The third run opens with conf2 selected, showing the stored CONF2 matched the folder
        // regardless of case; this call's result is not checked.
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            EXPECT_EQ(Selected(dlg), "conf2");
            Script::Click(dlg, IDCANCEL);
        });
        CMultiConfigMgr().DisplaySelectDlgBox();
        EXPECT_EQ(script.Remaining(), 0u);
    }
}

// NewConfig: each answer of the dialog and its result and error code.
TEST_F(ConfigManagerDlgTest, NewConfigExport)
{
    // Each case runs the exported NewConfig, which opens only the properties dialog, without the
    // manager.
    struct ST_CASE
    {
        const char* pszName; // null: Cancel
        bool bBlockRoot;     // "Config" is a plain file
        BOOL bResult;
        INT nError;
    };
    // The same outcomes as New in the manager, now as error codes: bad name, existing name in
    // another case, a root that is a plain file, Cancel, and success.
    const ST_CASE cases[] = {
        {"default", false, FALSE, CONFIG_ERR_BAD_NAME}, {"conf2", false, FALSE, CONFIG_ERR_EXISTS},
        {"conf9", true, FALSE, CONFIG_ERR_NOT_CREATED}, {nullptr, false, FALSE, CONFIG_ERR_CANCELLED},
        {"conf3", false, TRUE, CONFIG_ERR_NONE},
    };
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName ? c.pszName : "(cancel)");
        // A fresh root per case; for the blocked case the root becomes a plain file so no folder
        // can be made.
        fs::remove_all(m_pathRoot);
        if (c.bBlockRoot) {
            WriteFile(m_pathRoot, "in the way");
        } else {
            MakeConfig("CONF2");
        }
        Script script;
        script.On<CConfigPropertiesDlg>([&](CConfigPropertiesDlg& dlg) {
            if (!c.pszName) {
                Script::Click(dlg, IDCANCEL);
                return;
            }
            Script::SetText(dlg, IDC_NEW_NAME, c.pszName);
            Script::Click(dlg, IDOK);
        });
        // Pre-filled so the test can see the buffer is written only on success, with the name as
        // typed.
        char name[CONFIG_NAME_BUFFER] = "untouched";
        INT nError = -1;
        EXPECT_EQ(NewConfig(name, &nError), c.bResult);
        EXPECT_EQ(nError, c.nError);
        EXPECT_EQ(script.Remaining(), 0u);
        EXPECT_EQ(std::string(name), c.bResult ? c.pszName : "untouched");
        // Errors reach the caller only through nError and the return value.
        EXPECT_TRUE(m_boxes.empty()) << "the export shows no box of its own";
    }
    std::string file = (m_pathRoot / "conf3" / "DescCnf.ini").string();
    // A new configuration gets today's date as both Create and Modif, and a default description
    // built from its name.
    std::string today = ConfigDateToday().str();
    EXPECT_EQ(ReadDescCnf(file.c_str(), kDescCreate).str(), today);
    EXPECT_EQ(ReadDescCnf(file.c_str(), kDescModif).str(), today);
    EXPECT_EQ(ReadDescCnf(file.c_str(), kDescDescription).str(), "Description Configuration conf3");
    // Today's local date, day first.
    std::time_t now = std::time(nullptr);
    std::tm tmNow{};
    ::localtime_r(&now, &tmNow);
    char expect[16];
    std::snprintf(expect, sizeof expect, "%02d.%02d.%04d", tmNow.tm_mday, tmNow.tm_mon + 1, tmNow.tm_year + 1900);
    EXPECT_EQ(today, expect);
}

TEST_F(ConfigManagerDlgTest, ConfigurationPropertiesExport)
{
    // A configuration with a known description and a byte copy of its file to compare against.
    MakeConfig("conf2", "Before");
    const std::string file = (m_pathRoot / "conf2" / "DescCnf.ini").string();
    const std::string before = ReadFile(file);
    {
        Script script;
        script.On<CConfigPropertiesDlg>([&](CConfigPropertiesDlg& dlg) {
            Script::SetText(dlg, IDC_DESCRIPTION, "Changed then cancelled");
            // Cancel returns FALSE with CONFIG_ERR_CANCELLED and leaves the file byte for byte as
            // it was, although the field was edited.
            Script::Click(dlg, IDCANCEL);
        });
        INT nError = -1;
        EXPECT_EQ(ConfigurationProperties("conf2", &nError), FALSE);
        EXPECT_EQ(nError, CONFIG_ERR_CANCELLED);
        EXPECT_EQ(ReadFile(file), before);
    }
    {
        Script script;
        script.On<CConfigPropertiesDlg>([&](CConfigPropertiesDlg& dlg) {
            EXPECT_EQ(Script::Text(dlg, IDC_DESCRIPTION), "Before");
            Script::SetText(dlg, IDC_DESCRIPTION, "After");
            // OK returns TRUE and writes the edited description.
            Script::Click(dlg, IDOK);
        });
        INT nError = -1;
        EXPECT_EQ(ConfigurationProperties("conf2", &nError), TRUE);
        EXPECT_EQ(nError, CONFIG_ERR_NONE);
        EXPECT_EQ(ReadDescCnf(file.c_str(), kDescDescription).str(), "After");
    }
    {
        // A missing folder: an empty description, and OK writes nothing anywhere.
        Script script;
        script.On<CConfigPropertiesDlg>([&](CConfigPropertiesDlg& dlg) {
            EXPECT_EQ(Script::Text(dlg, IDC_DESCRIPTION), "");
            Script::SetText(dlg, IDC_DESCRIPTION, "Lost");
            Script::Click(dlg, IDOK);
        });
        INT nError = -1;
        // For a folder that does not exist the dialog shows an empty description, and OK still
        // reports success without creating the folder.
        EXPECT_EQ(ConfigurationProperties("missing", &nError), TRUE);
        EXPECT_EQ(nError, CONFIG_ERR_NONE);
        EXPECT_FALSE(fs::exists(m_pathRoot / "missing"));
    }
}

// Every head and cell of the list, every label and button shows whole, in both languages: a new
// configuration's description ("Description Configuration <name>") and its dates included.
TEST_F(ConfigManagerDlgTest, EveryTextShowsWholeInBothLanguages)
{
    // Each language is set in the system settings and applied by InitInstance before the manager
    // opens; the same folders are rewritten in the second pass.
    for (const char* pszLanguage : {"ENG", "FRA"}) {
        SetSystem("sLanguage", pszLanguage);
        GetConfigManagerApp().InitInstance();
        MakeConfig("E2E", "Description Configuration E2E", "1");
        MakeConfig("MGR", "Description Configuration MGR", "12");
        SetActive("E2E");
        std::vector<std::string> cut;
        Script script;
        script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
            // Pending events are processed first so the layout is final before texts are measured.
            QApplication::processEvents();
            cut = CutTextsOfWindow(*dlg.m_hWnd);
            Script::Screenshot(dlg, std::string("config_manager_whole_") + pszLanguage);
            Script::Click(dlg, IDCANCEL);
        });
        RunManager(script);
        // Cut texts are joined, one per line, so a failure lists each of them and a pass compares
        // an empty string.
        std::string strCut;
        for (const std::string& str : cut)
            strCut += "\n  " + str;
        EXPECT_EQ(strCut, "") << pszLanguage;
    }
    // English is restored and applied so later tests see the English texts they compare against.
    SetSystem("sLanguage", "ENG");
    GetConfigManagerApp().InitInstance();
    ASSERT_TRUE(LoadSelvaneResources()); // English again for the tests after this one
}

TEST_F(ConfigManagerDlgTest, FrenchTextsUnderTheSameIds)
{
    // French is applied the same way; the control IDs stay the same and only their texts change.
    SetSystem("sLanguage", "FRA");
    GetConfigManagerApp().InitInstance();
    MakeConfig("conf2", "Une description", "1");
    SetActive("conf2");
    Script script;
    script.On<CConfigManagerDlg>([&](CConfigManagerDlg& dlg) {
        EXPECT_EQ(dlg.m_hWnd->windowTitle().toStdString(), "Gestionnaire de configurations");
        EXPECT_EQ(Script::Text(dlg, IDCANCEL), "Fermer");
        Script::Screenshot(dlg, "config_manager_fr");
        Script::Click(dlg, IDCANCEL);
    });
    RunManager(script);
    // English is set again and applied before the resources reload.
    SetSystem("sLanguage", "ENG");
    GetConfigManagerApp().InitInstance();
    ASSERT_TRUE(LoadSelvaneResources()); // English again for the tests after this one
}

}
