// The add-EDS wizard over the device library window: its pages and buttons,
// the choice of files and folders, the list of what was imported, Finish,
// and a run that is dropped leaving the library folder and catalogue as
// they were.
#include "LibraryFixtures.h"
#include "LinkTestSupport.h"
#include "UiTestSupport.h"

#include "pages/DevicePageDialogs.h"
#include "pages/EdsWizard.h"

#include "edscore/EdsKeys.h"
#include "edscore/UserResource.h"
#include "user/EdsLibrary.h"
#include "edscore/EdsServices.h"
#include "user/UserRuleLoadEds.h"

#include "common/PluginGlobals.h"

#include "platform/DesktopOpen.h"
#include "platform/FileDialog.h"
#include "platform/Format.h"
#include "platform/ProfileFile.h"
#include "platform/Resource.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/DrawnTexts.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include <fcntl.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Starts strExe with argv and env (no closing null needed), its output and errors into strLog; returns
// posix_spawn's result.
int SpawnToLog(const std::string& strExe, char* const argv[], std::vector<char*> env, const std::string& strLog,
               pid_t& pid)
{
    // posix_spawn needs a null-terminated environment array, so the terminator is appended here;
    // env is taken by value, so the caller's vector stays without it.
    env.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output (descriptor 1) is opened on strLog, created with mode 0600 and
    // truncated, so each spawn with the same log path leaves only that run's output in it.
    posix_spawn_file_actions_addopen(&actions, 1, strLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error is made a copy of descriptor 1. The open above has to come first, so that
    // descriptor 1 is already the log when it is duplicated; the other way round, errors would go
    // to the parent's output.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // strExe is used as the path itself, with no PATH search. posix_spawn returns 0 on success and
    // an error number otherwise, and pid is filled in only when it succeeds.
    const int nSpawned = ::posix_spawn(&pid, strExe.c_str(), &actions, nullptr, argv, env.data());
    // The file actions are released whether or not the spawn succeeded; the child already has its
    // own descriptors by then.
    posix_spawn_file_actions_destroy(&actions);
    return nSpawned;
}

// Fixture for the add-EDS wizard. It gives each test a library folder holding the shipped
// description and data files, an empty registry store and display options set to 0. It also swaps
// the ask dialog, the wait-box trace, the desktop opener and the file dialog for recorders, so
// tests choose files through m_chosen and answer questions through m_nAnswer. TearDown puts each
// swapped handler back.
class EdsWizardTest : public CLinkTest
{
protected:
    // The registry variable is changed before CLinkTest::SetUp, so the base setup and everything
    // after it already see the test's own empty store.
    void SetUp() override
    {
        // A registry store of its own, empty: no installation is registered, so the help has no
        // installed file, whatever the user who runs the test has installed.
        const char* pszStore = std::getenv("TARVIC_REGISTRY");
        // nullopt and an empty string are kept apart, so TearDown can unset a variable that was
        // unset before rather than set it to "".
        m_strOldRegistry = pszStore != nullptr ? std::optional<std::string>(pszStore) : std::nullopt;
        ::setenv("TARVIC_REGISTRY", Folder("registry.ini").c_str(), 1);
        CLinkTest::SetUp();
        // A fatal assertion in SetUp makes gtest skip the test body, so no test runs with the
        // library rule classes unregistered.
        ASSERT_TRUE(RegisterLibraryRuleClasses());
        // The installed library description with its rule slots and orders.
        CopyShipped("lib_tcp");
        const std::string strData = std::string(TARVIC_SOURCE_DIR) + "/data/eds/";
        // Each data file is copied over anything of the same name in the library folder
        // (overwrite_existing), so copy_file does not throw when the file is already there.
        for (const char* psz : {"template.qn", "rackopt.qn", "QNEMOnly.eds", "QNGeneric.eds", "QNAdvance.EDS",
                 "QNGenericChassis.eds", "QNLocalSlave.eds"})
            fs::copy_file(strData + psz, Library(psz), fs::copy_options::overwrite_existing);
        // The "Display" group holds four options, all set to 0 here. Tests then switch single
        // options on: DISPLAY_NOT_INSERTED in FinishAddsTheKeptEntriesOnly, and the insert options
        // that AnsweredQuestionIsKeptInTheInsertOptions expects to read back as 1.
        auto* pOptions = new CAppParamGroup("Display");
        pOptions->SetKey("DISPLAY_OPTIONS");
        for (const char* psz : {"DISPLAY_CATALOG_PRODUCT", "STORE_INSERT", "DISPLAY_ASK_INSERT", "DISPLAY_NOT_INSERTED"})
            pOptions->SetAt(psz, new CAppParamValue(psz))->SetValue(static_cast<UINT>(0));
        SetDisplayOptions(pOptions);
        // Opens the device list on the "lib_tcp" description copied above and picks option index
        // 0. The kill test's start lambda runs the same sequence again for each new start of the
        // library.
        Open(GetEquipListLink(), m_host, FALSE, "lib_tcp");
        GetEquipListLink()->SetOptionIndex(0);
        // The EDS services point at this window's library root, the test's output sink and the EDS
        // library path. They are set before OnUserActive, and TearDown resets them to an empty
        // struct.
        ST_EDS_SERVICES services;
        services.pLibraryRoot = GetLibraryRoot();
        services.pOutput = &m_output;
        services.strEdsLibraryPath = GetEdsLibraryPath();
        SetEdsServices(services);
        GetEquipListLink()->OnUserActive();
        // The replacement asks nothing. It records each bSame flag in m_asked, never ticks "do not
        // ask", and returns m_nAnswer (IDOK unless a test changes it). Tests count the questions
        // through m_asked.size().
        m_previousAsk = CEdsLibraryImport::SetAskDialog([this](BOOL bSame, const CString&, BOOL& bDoNotAsk) {
            m_asked.push_back(bSame);
            bDoNotAsk = FALSE;
            return m_nAnswer;
        });
        // Each line the wait box would show goes into m_wait; tests compare it with lines like
        // "Analyzing  (0) c.eds.".
        m_previousTrace = CPageDirectory::SetWaitTrace([this](const CString& str) { m_wait.emplace_back(str.GetString()); });
        // Opening a file on the desktop only records the path and reports success, so the View
        // test can check which copy would have been opened.
        m_previousOpen = SetDesktopOpenHandler([this](const CString& str) {
            m_opened.emplace_back(str.GetString());
            return TRUE;
        });
        // Each request is kept in m_requests so its title, filter, flags and start folder can be
        // checked. With nothing in m_chosen the dialog is cancelled. Otherwise the first path
        // becomes strFileName and all of them go to vecFileNames in order; for three files that is
        // the first path plus a list of three, then IDOK.
        m_previousFiles = SetFileDialogHandler([this](ST_FILE_DIALOG& request) {
            m_requests.push_back(request);
            if (m_chosen.empty())
                return static_cast<int>(IDCANCEL);
            request.strFileName = m_chosen.front().c_str();
            request.vecFileNames.clear();
            for (const std::string& str : m_chosen)
                request.vecFileNames.emplace_back(str.c_str());
            return static_cast<int>(IDOK);
        });
        // With no last location, the first Browse of a test starts at the home folder, as
        // ThreePickedFilesAreImportedInTheDialogsOrder and BrowseForAFolderAndHelp expect.
        SetLastEdsLocation(CString());
    }
    // Restores the four handlers in the reverse order SetUp replaced them, and empties the
    // catalogue and services before the base teardown. The registry variable is put back last,
    // after everything that could read it has ended.
    void TearDown() override
    {
        SetFileDialogHandler(m_previousFiles);
        SetDesktopOpenHandler(m_previousOpen);
        CPageDirectory::SetWaitTrace(m_previousTrace);
        CEdsLibraryImport::SetAskDialog(m_previousAsk);
        GetLibraryCatalog().Clear();
        SetEdsServices(ST_EDS_SERVICES());
        CLinkTest::TearDown();
        if (m_strOldRegistry)
            ::setenv("TARVIC_REGISTRY", m_strOldRegistry->c_str(), 1);
        else
            ::unsetenv("TARVIC_REGISTRY");
    }

    // Full path of pszName inside the test's library folder; Library("") gives the folder with a
    // trailing slash, as the messages expect.
    std::string Library(const char* pszName) const { return Folder("library") + "/" + pszName; }
    // Writes strText to a file under the test's "source" folder, creating any parent folders
    // first, so names like "dir/sub/d.Eds" work. Returns the full path, which is what the file
    // dialog hands back and what the rows and messages name.
    std::string Source(const std::string& strName, const std::string& strText) const
    {
        const std::string path = Folder("source") + "/" + strName;
        fs::create_directories(fs::path(path).parent_path());
        WriteFile(path, strText);
        return path;
    }
    // An EDS fixture that differs only in product code, product name and vendor; every other field
    // keeps ST_EDS_FIXTURE's default. Tests change strFileRevision afterwards to make another
    // revision of the same identity.
    static ST_EDS_FIXTURE Product(unsigned nCode, const char* pszName, const char* pszVendor = "Maker")
    {
        ST_EDS_FIXTURE f;
        f.nCode = nCode;
        f.strProdName = pszName;
        f.strVendName = pszVendor;
        return f;
    }

    // Runs the wizard; the action runs once it is shown, and Cancel ends what it left open.
    INT_PTR Run(const std::function<void(CWizardSheet&)>& act)
    {
        CWizardSheet sheet(" ", nullptr, 0, EdsWizardWatermarkImage(), EdsWizardHeaderImage());
        QTimer::singleShot(0, [&] {
            act(sheet);
            if (IsOpen(sheet))
                Click(sheet, IDCANCEL);
        });
        return sheet.DoModal();
    }
    // The wizard through the chosen files (Browse), their check and list, to Finish.
    INT_PTR RunChosenToFinish()
    {
        return Run([&](CWizardSheet& sheet) {
            Click(sheet, ID_WIZNEXT);
            Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
            Click(sheet, ID_WIZNEXT);
            Click(sheet, ID_WIZNEXT);
            Click(sheet, ID_WIZFINISH);
        });
    }
    // A window that never got a handle, or whose widget is hidden, counts as closed; a wizard
    // ended by Escape, Cancel or Finish is hidden.
    static bool IsOpen(CWnd& wnd) { return wnd.m_hWnd != nullptr && wnd.m_hWnd->isVisible(); }
    // After the command, pending events are processed, so work the click queued (page changes,
    // repaints) is done before the test's next step reads the window.
    static void Click(CWnd& wnd, UINT nId)
    {
        wnd.SendMessage(WM_COMMAND, MAKEWPARAM(nId, BN_CLICKED), 0);
        QApplication::processEvents();
    }
    // nSource 0 ticks "add files" and 1 "add folder"; any other value clears both. OnSourceChanged
    // is called once both buttons are set, so the page updates for the new source before the
    // subfolder box is set. PagesShowTheirButtonsAndKeysMoveOn shows that box enabled only for a
    // folder.
    static void Choose(CWizardSheet& sheet, int nSource, const std::string& strPath, BOOL bSubfolders = FALSE)
    {
        CPageDirectory& page = sheet.m_location;
        page.CheckDlgButton(CPageDirectory::IDC_ADD_FILES, nSource == 0 ? BST_CHECKED : BST_UNCHECKED);
        page.CheckDlgButton(CPageDirectory::IDC_ADD_FOLDER, nSource == 1 ? BST_CHECKED : BST_UNCHECKED);
        page.OnSourceChanged();
        page.m_chkSubfolders.SetCheck(bSubfolders ? BST_CHECKED : BST_UNCHECKED);
        page.m_edtPath.SetWindowText(strPath.c_str());
    }
    // True only when the control exists and is both visible and enabled; a button that is shown
    // but greyed counts as not shown.
    static bool Shown(CWnd& wnd, UINT nId)
    {
        CWnd* p = wnd.GetDlgItem(nId);
        return p != nullptr && p->IsWindowVisible() && p->IsWindowEnabled();
    }
    // Saves a PNG of the whole top-level window under the build folder's screenshots/plugin-pages,
    // creating the folder if needed. Events are processed first, so pending paints are in the
    // picture.
    static void Shot(CWnd& wnd, const char* pszName)
    {
        const QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-pages");
        QDir().mkpath(dir);
        QApplication::processEvents();
        wnd.m_hWnd->window()->grab().save(dir + "/" + pszName + ".png");
    }
    // Texts of one column of the result list for every row, in the list's current order, which
    // changes after a column click.
    std::vector<std::string> Rows(CWizardSheet& sheet, int nColumn) const
    {
        std::vector<std::string> rows;
        for (int r = 0; r < sheet.m_added.m_list.GetItemCount(); ++r)
            rows.emplace_back(sheet.m_added.m_list.GetItemText(r, nColumn).GetString());
        return rows;
    }
    // Walks the library root's EDS_GROUP* entries and collects the file name of each one that has
    // a group holding KEY_INF_FILE_NAME; other entries are skipped. Tests compare this list to see
    // whether the library tree gained a node.
    std::vector<std::string> LibraryNames() const
    {
        std::vector<std::string> names;
        POSITION pos = GetLibraryRoot()->GetStartPosition();
        while (CAppParam* p = GetLibraryRoot()->GetNextPtr("EDS_GROUP*", pos)) {
            CString str;
            if (p->GetGroup() != nullptr && p->GetGroup()->GetValue(KEY_INF_FILE_NAME, str))
                names.emplace_back(str.GetString());
        }
        return names;
    }
    // Counts the catalogue's Module entries under List_EDS whose FileName attribute equals
    // strName. A count above 1 would show one file catalogued twice, which the replace tests rule
    // out.
    static int CatalogueCount(const std::string& strName)
    {
        int n = 0;
        for (XML_ELEMENT* p = XmlGetFirstChild(GetLibraryCatalog().GetDocument(), "List_EDS\\Module"); p != nullptr;
             p = XmlGetNextSibling(p))
            n += CEdsCatalog::GetAttribute(p, "FileName") == strName ? 1 : 0;
        return n;
    }

    CTreeHost m_host;
    // One entry per question the replaced ask dialog got, holding its bSame flag.
    std::vector<BOOL> m_asked;
    // What the replaced ask dialog answers; IDOK accepts another revision or product of a
    // catalogued identity.
    int m_nAnswer = IDOK;
    std::vector<std::string> m_wait;
    std::vector<std::string> m_opened;
    // Paths the replaced file dialog returns, first to last; empty makes Browse a cancel.
    std::vector<std::string> m_chosen;
    std::vector<ST_FILE_DIALOG> m_requests;
    CEdsLibraryImport::AskDialog m_previousAsk;
    CPageDirectory::WaitTrace m_previousTrace;
    DesktopOpenHandler m_previousOpen;
    FileDialogHandler m_previousFiles;
    // The TARVIC_REGISTRY value before SetUp, or nullopt when it was not set.
    std::optional<std::string> m_strOldRegistry;
};

// The library file name the tests expect for product code 37 under the fixture's other defaults,
// as PagesShowTheirButtonsAndKeysMoveOn and the replace tests use it.
const std::string kAdapterName = "0001000C00250101.eds";

TEST_F(EdsWizardTest, PagesShowTheirButtonsAndKeysMoveOn)
{
    const std::string path = Source("adapter.eds", EdsText(Product(37, "Adapter")));
    Run([&](CWizardSheet& sheet) {
        EXPECT_EQ(0, sheet.GetActiveIndex());
        EXPECT_TRUE(Shown(sheet, ID_WIZNEXT));
        EXPECT_FALSE(Shown(sheet, ID_WIZBACK));
        // On the intro page Finish is hidden altogether, not only disabled, so IsWindowVisible is
        // checked rather than Shown.
        EXPECT_FALSE(sheet.GetDlgItem(ID_WIZFINISH)->IsWindowVisible());
        EXPECT_TRUE(Shown(sheet, IDHELP));
        EXPECT_EQ(std::string("EDS Management"), sheet.GetWindowText().GetString());
        Shot(sheet, "eds-wizard-intro");
        // Return is Next.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(sheet.m_hWnd, &key);
        // Return moved the sheet from the intro (page 0) to the location page (page 1).
        ASSERT_EQ(1, sheet.GetActiveIndex());
        EXPECT_TRUE(Shown(sheet, ID_WIZBACK) && Shown(sheet, ID_WIZNEXT));
        // "Look in Subfolders" only for a folder.
        EXPECT_FALSE(sheet.m_location.m_chkSubfolders.IsWindowEnabled());
        Choose(sheet, 1, Folder("source"));
        EXPECT_TRUE(sheet.m_location.m_chkSubfolders.IsWindowEnabled());
        Choose(sheet, 0, path);
        Shot(sheet, "eds-wizard-location");
        Click(sheet, ID_WIZNEXT);
        ASSERT_EQ(2, sheet.GetActiveIndex());
        Shot(sheet, "eds-wizard-list");
        Click(sheet, ID_WIZNEXT);
        // Page 3 is the completion page: Back and Finish are shown and Next is hidden.
        ASSERT_EQ(3, sheet.GetActiveIndex());
        EXPECT_TRUE(Shown(sheet, ID_WIZBACK) && Shown(sheet, ID_WIZFINISH));
        EXPECT_FALSE(sheet.GetDlgItem(ID_WIZNEXT)->IsWindowVisible());
        Shot(sheet, "eds-wizard-completion");
        // Escape is Cancel.
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(sheet.m_hWnd, &escape);
        // Escape closes the wizard from the completion page, so the run ends without Finish.
        EXPECT_FALSE(IsOpen(sheet));
    });
    // A wizard closed before Finish leaves no library node and no file under the expected name.
    EXPECT_TRUE(LibraryNames().empty());
    EXPECT_FALSE(fs::exists(Library(kAdapterName.c_str())));
    // The path typed last comes back on the next run.
    Run([&](CWizardSheet& sheet) {
        Click(sheet, ID_WIZNEXT);
        // The file path chosen in the first run comes back in the path box of a new wizard.
        EXPECT_EQ(path, sheet.m_location.m_edtPath.GetWindowText().GetString());
    });
}

TEST_F(EdsWizardTest, ThreePickedFilesAreImportedInTheDialogsOrder)
{
    m_chosen = {Source("c.eds", EdsText(Product(3, "Gamma"))), Source("a.eds", EdsText(Product(1, "Alpha"))),
        Source("b.eds", EdsText(Product(2, "Beta")))};
    Run([&](CWizardSheet& sheet) {
        Click(sheet, ID_WIZNEXT);
        Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
        ASSERT_EQ(1u, m_requests.size());
        // The first browse starts at the home folder because SetUp cleared the last location; the
        // filter string and the multi-select flag are checked on the same request.
        EXPECT_EQ(QDir::homePath().toStdString(), m_requests[0].strInitialDir.GetString()); // the first browse
        EXPECT_EQ(std::string("EtherNet/IP (*.eds)|*.eds|"), m_requests[0].strFilter.GetString());
        EXPECT_TRUE(m_requests[0].dwFlags & OFN_ALLOWMULTISELECT);
        // With several files chosen, the path box shows this fixed sentence instead of a path, and
        // the paths themselves go to the batch.
        EXPECT_EQ(std::string("Multiple selection. Files list in next page"),
            sheet.m_location.m_edtPath.GetWindowText().GetString());
        Click(sheet, ID_WIZNEXT);
        ASSERT_EQ(2, sheet.GetActiveIndex());
        // The batch keeps the dialog's order (c, a, b); the wait lines number them 0 to 2 in that
        // order as well.
        ASSERT_EQ(3u, sheet.m_location.GetBatch().size());
        EXPECT_EQ(m_chosen[0], sheet.m_location.GetBatch()[0].strPath.GetString());
        EXPECT_EQ(m_chosen[2], sheet.m_location.GetBatch()[2].strPath.GetString());
        EXPECT_EQ((std::vector<std::string>{"Analyzing  (0) c.eds.", "Analyzing  (1) a.eds.", "Analyzing  (2) b.eds."}),
            m_wait);
        // The list places its rows by product name.
        EXPECT_EQ((std::vector<std::string>{"Alpha", "Beta", "Gamma"}), Rows(sheet, 0));
        // The next browse starts where the files were.
        Click(sheet, ID_WIZBACK);
        Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
        // After a Browse that returned files, the next Browse starts in the folder of those files.
        EXPECT_EQ(Folder("source"), m_requests.back().strInitialDir.GetString());
    });
}

TEST_F(EdsWizardTest, FolderScanTakesEdsFilesOnlyAndSubfoldersWhenAsked)
{
    Source("dir/a.eds", EdsText(Product(1, "Alpha")));
    Source("dir/B.EDS", EdsText(Product(2, "Beta")));
    Source("dir/c.txt", EdsText(Product(3, "Text")));
    Source("dir/sub/d.Eds", EdsText(Product(4, "Delta")));
    const std::string strDir = Folder("source") + "/dir";
    // A link back up is scanned once; odd names are names.
    fs::create_directory_symlink("..", strDir + "/sub/up");
    // A name with shell syntax; the later check that "dir/sub/x" does not exist shows the name was
    // never run as a command.
    Source("dir/sub/$(touch x);'q'.eds", EdsText(Product(5, "Shell")));
    Source("dir/sub/\xff\xfe.eds", EdsText(Product(6, "Bytes")));
    // Bad files are rows that are not added.
    Source("dir/sub/binary.eds", std::string("\x00\x01\x02\xff\x7f[Device]\x00", 14));
    Source("dir/sub/truncated.eds", EdsText(Product(7, "Cut")).substr(0, 60));
    // 3u << 20 is 3 MiB (3,145,728 bytes) of 'A': a file of no EDS form, expected to fail.
    Source("dir/sub/huge.eds", std::string(3u << 20, 'A'));
    // An unreadable folder is reported and the scan goes on (root reads everything).
    fs::create_directories(strDir + "/sub/locked");
    Source("dir/sub/locked/e.eds", EdsText(Product(8, "Locked")));
    // With no permission bits the folder cannot be read, except by root, which reads everything;
    // bLockable records which case holds, so the checks below differ only by the e.eds row and the
    // message.
    fs::permissions(strDir + "/sub/locked", fs::perms::none);
    const bool bLockable = ::access((strDir + "/sub/locked").c_str(), R_OK) != 0;

    Run([&](CWizardSheet& sheet) {
        Click(sheet, ID_WIZNEXT);
        Choose(sheet, 1, strDir);
        Click(sheet, ID_WIZNEXT);
        ASSERT_EQ(2, sheet.GetActiveIndex());
        // Without subfolders only a.eds and B.EDS are found: c.txt is left out, the extension is
        // matched regardless of case, and sub is not entered.
        ASSERT_EQ(2u, sheet.m_location.GetBatch().size());
        std::vector<std::string> lines = m_wait;
        std::sort(lines.begin(), lines.end());
        // The wait lines show the names in capitals, and the scan order is not fixed, so both
        // orders are accepted after sorting.
        EXPECT_TRUE(lines == (std::vector<std::string>{"Analyzing  (0) A.EDS.", "Analyzing  (1) B.EDS."}) ||
                    lines == (std::vector<std::string>{"Analyzing  (0) B.EDS.", "Analyzing  (1) A.EDS."}));
        // Pointer to the first scan's first batch node, kept to check later that it was not null.
        CAppParamGroup* pFirst = sheet.m_location.GetBatch()[0].pNode;
        // Back, then Next again with subfolders: everything anew.
        Click(sheet, ID_WIZBACK);
        // Going Back empties the batch, so the next Next analyses everything again instead of
        // adding to the earlier result.
        EXPECT_TRUE(sheet.m_location.GetBatch().empty());
        Choose(sheet, 1, strDir, TRUE);
        m_wait.clear();
        Click(sheet, ID_WIZNEXT);
        ASSERT_EQ(2, sheet.GetActiveIndex());
        std::map<std::string, int> statuses;
        for (const ST_EDS_BATCH_ENTRY& entry : sheet.m_location.GetBatch())
            statuses[fs::path(entry.strPath.GetString()).filename().string()] = entry.byStatus;
        // Status 0 is added and 1 is failed. The three malformed files fail, while the oddly named
        // files, the file under the link loop and the mixed-case extensions are all added.
        std::map<std::string, int> expected = {{"a.eds", 0}, {"B.EDS", 0}, {"d.Eds", 0}, {"$(touch x);'q'.eds", 0},
            {"\xff\xfe.eds", 0}, {"binary.eds", 1}, {"truncated.eds", 1}, {"huge.eds", 1}};
        // e.eds appears only when the locked folder could still be read, that is when running as
        // root.
        if (!bLockable)
            expected["e.eds"] = 0;
        EXPECT_EQ(expected, statuses);
        EXPECT_NE(pFirst, nullptr);
        EXPECT_FALSE(fs::exists(Folder("source") + "/dir/sub/x"));
        // Rows of failed files are not kept.
        int nDropped = 0;
        for (UINT nKeep : sheet.m_added.m_keep)
            nDropped += nKeep == 0 ? 1 : 0;
        // Exactly three rows are not kept: binary.eds, truncated.eds and huge.eds. The locked
        // folder's file does not change this count, since it is either read and added or not
        // found.
        EXPECT_EQ(3, nDropped);
        if (bLockable) {
            // The unreadable folder is reported in the output view at level 1, and the scan goes
            // on with the rest.
            EXPECT_TRUE(m_output.Has("Impossible to open " + strDir + "/sub/locked.", 1));
        }
    });
    // Permissions are given back, so the test folder and its locked subfolder can be removed
    // afterwards.
    fs::permissions(strDir + "/sub/locked", fs::perms::owner_all);
}

TEST_F(EdsWizardTest, BrowseForAFolderAndHelp)
{
    m_chosen = {Folder("source")};
    CAppResources* pResources = GetEquipListLink()->GetResources();
    ASSERT_NE(nullptr, pResources);
    Run([&](CWizardSheet& sheet) {
        // Help opens the installed help entry's file at its context; there is none here, and the
        // library window says so.
        Click(sheet, IDHELP);
        ASSERT_EQ(1u, m_boxes.size());
        EXPECT_NE(std::string::npos, m_boxes[0].find("Tarvic.html"));
        Click(sheet, ID_WIZNEXT);
        // Folder mode with an empty path, so Browse asks for a folder; the fixture's dialog
        // returns the source folder, which then appears in the path box.
        Choose(sheet, 1, "");
        Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
        ASSERT_EQ(1u, m_requests.size());
        EXPECT_TRUE(m_requests[0].bFolder);
        EXPECT_EQ(std::string("Choose Folder"), m_requests[0].strTitle.GetString());
        EXPECT_EQ(std::string("Select"), m_requests[0].strOkLabel.GetString());
        EXPECT_EQ(QDir::homePath().toStdString(), m_requests[0].strInitialDir.GetString());
        EXPECT_EQ(Folder("source"), sheet.m_location.m_edtPath.GetWindowText().GetString());
        // F1 as well.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
        // F1 sent to the path box, a child control, reaches the same help handling and raises a
        // second box.
        QApplication::sendEvent(sheet.m_location.m_edtPath.m_hWnd, &key);
        ASSERT_EQ(2u, m_boxes.size());
        EXPECT_NE(std::string::npos, m_boxes[1].find("Tarvic.html"));
    });
}

TEST_F(EdsWizardTest, MissingFolderKeepsThePage)
{
    const std::string strDir = Folder("source") + "/nowhere";
    Run([&](CWizardSheet& sheet) {
        Click(sheet, ID_WIZNEXT);
        Choose(sheet, 1, strDir);
        Click(sheet, ID_WIZNEXT);
        // Next with a folder that does not exist keeps the location page (index 1) and shows a box
        // with the full path.
        EXPECT_EQ(1, sheet.GetActiveIndex());
        ASSERT_FALSE(m_boxes.empty());
        EXPECT_EQ("Directory " + strDir + " not found.", m_boxes.back());
    });
    // Every Next writes the insertion options.
    EXPECT_EQ(0u, GetPrivateProfileInt("Option", "STORE_INSERT", 7, Library("option.ini").c_str()));
}

TEST_F(EdsWizardTest, StatusesGiveTheirImagesTextsAndKeepFlags)
{
    struct
    {
        BYTE byStatus;
        const char* pszMessage;
        int nImage;
        const char* pszText;
        UINT nKeep;
    } const cases[] = {
        {0, "", 0, "Correctly added.", 1},
        {1, "Line one.\nLine two.\n", 1, "Line one.Line two. The EDS file is not added.", 0},
        {2, "", 2, "EDS file added but a warning is detected. See Output Message View.", 1},
        {3, "EDS already in the device library.", 3, "EDS already in the device library.", 0},
    };
    // For each status the call must set all three outputs. nImage starts at -1 and nKeep at 9, so
    // a value left unwritten fails. The image equals the status number, the rows of statuses 0 and
    // 2 are kept, and the message's line breaks are dropped before the not-added sentence.
    for (const auto& c : cases) {
        ST_EDS_BATCH_ENTRY entry;
        entry.byStatus = c.byStatus;
        entry.strMessage = c.pszMessage;
        int nImage = -1;
        CString strText;
        UINT nKeep = 9;
        CPageEDSAdded::DescribeStatus(entry, nImage, strText, nKeep);
        EXPECT_EQ(c.nImage, nImage) << int(c.byStatus);
        EXPECT_EQ(std::string(c.pszText), strText.GetString());
        EXPECT_EQ(c.nKeep, nKeep);
    }
}

// The result list in both languages, its first column as wide as products of several name lengths make it:
// no column is cut where the list's edge is (a head cut there reads as another), and the drawn texts are
// whole; the columns past the edge are reached by scrolling.
TEST_F(EdsWizardTest, TheResultListCutsNoColumnAtItsEdgeInBothLanguages)
{
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    // Each language runs with templates cleared after the switch; the language in force before the
    // test is restored at the end.
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        const std::string strLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Clear();
        int nShot = 0;
        for (const char* pszProduct : {"Adapter", "Tarvic Test Adapter", "An adapter whose product name runs long"}) {
            // Each product name rewrites the same adapter.eds, so one row is shown per run, with a
            // product name of growing length.
            const std::string path = Source("adapter.eds", EdsText(Product(37, pszProduct)));
            std::string strCut;
            Run([&](CWizardSheet& sheet) {
                Click(sheet, ID_WIZNEXT);
                Choose(sheet, 0, path);
                Click(sheet, ID_WIZNEXT);
                ASSERT_EQ(2, sheet.GetActiveIndex());
                // Every drawn text that CutTextsOfWindow reports as cut is added to the fault
                // string, one per line.
                for (const std::string& str : CutTextsOfWindow(*sheet.m_hWnd))
                    strCut += "\n  " + str;
                const QTreeWidget* pTree = sheet.m_added.m_list.GetTreeWidget();
                const QHeaderView* pHeader = pTree->header();
                const int nView = pTree->viewport()->width();
                // A column is cut at the edge when it starts inside the viewport and ends past it.
                // For example, a column at 300 px wide 150 px, with a viewport of 400 px, ends at
                // 450 and is reported; one starting at 400 or later is reached by scrolling and is
                // fine.
                for (int c = 0; c < pHeader->count(); ++c) {
                    const int nEnd = pHeader->sectionPosition(c) + pHeader->sectionSize(c);
                    if (pHeader->sectionPosition(c) < nView && nEnd > nView)
                        strCut += "\n  column " + std::to_string(c) + " ends at " + std::to_string(nEnd) +
                                  ", the list's edge at " + std::to_string(nView);
                }
                Shot(sheet, ("eds-wizard-result-" + strLanguage + "-" + std::to_string(++nShot)).c_str());
            });
            // The fault string must stay empty; the language and product name identify which run
            // failed.
            EXPECT_EQ(strCut, "") << strLanguage << ", " << pszProduct;
        }
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Clear();
}

// A folder with a file that is no EDS, one with no device class and one that replaces the library's file of
// its identity (another file revision), in both languages and for a short and a long product name: each row
// shows its product name and the start of its status in view, shortened where the edge comes with its tip
// whole, and the columns are as wide as their contents make them (the product name's not widened to the
// edge); nothing drawn is cut.
TEST_F(EdsWizardTest, EachRowShowsItsNameAndTheStartOfItsStatusInBothLanguages)
{
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    // Removed below from a valid EDS text to make a file with no device class; the assertion makes
    // sure the text was actually found.
    const std::string strClass = "[Device Classification]\n Class1 = EtherNetIP;\n";
    // Raised once per case, so the four cases use codes 41 to 44, each its own identity, and the
    // no-class file uses the code plus 100, so no case meets an earlier case's file.
    unsigned nCode = 40;
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        const std::string strLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Clear();
        for (const char* pszProduct : {"Pump A", "A pump whose product name runs long, past half of the list"}) {
            SCOPED_TRACE(strLanguage + ", " + pszProduct);
            ++nCode;
            m_chosen = {Source("first.eds", EdsText(Product(nCode, pszProduct)))};
            // First imports first.eds, so that replacing.eds below, with the same identity and
            // revision "2.0", replaces a catalogued file.
            RunChosenToFinish();
            const std::string strFolder = Folder(("folder-" + std::to_string(nCode)).c_str());
            fs::create_directories(strFolder);
            ST_EDS_FIXTURE replacing = Product(nCode, pszProduct);
            replacing.strFileRevision = "2.0";
            WriteFile(strFolder + "/replacing.eds", EdsText(replacing));
            WriteFile(strFolder + "/notes.eds", "Notes on the line's wiring, kept beside the descriptions.\n");
            std::string strNoClass = EdsText(Product(nCode + 100, "No Class Adapter"));
            const size_t nAt = strNoClass.find(strClass);
            ASSERT_NE(std::string::npos, nAt);
            strNoClass.erase(nAt, strClass.size());
            WriteFile(strFolder + "/noclass.eds", strNoClass);
            std::string strFault;
            Run([&](CWizardSheet& sheet) {
                Click(sheet, ID_WIZNEXT);
                Choose(sheet, 1, strFolder);
                Click(sheet, ID_WIZNEXT);
                ASSERT_EQ(2, sheet.GetActiveIndex());
                CListCtrl& list = sheet.m_added.m_list;
                const QTreeWidget* pTree = list.GetTreeWidget();
                const int nView = pTree->viewport()->width();
                EXPECT_EQ(0, pTree->horizontalScrollBar()->value());
                // Three rows are expected: the replacing file and the two files that fail, which
                // are notes.eds (no EDS) and noclass.eds.
                ASSERT_EQ(3, list.GetItemCount());
                int nFailed = 0;
                const char* pszNotAdded = enLanguage == LANGUAGE_FRENCH ? "Le fichier EDS n'est pas ajouté."
                                                                        : "The EDS file is not added.";
                for (const std::string& str : Rows(sheet, 1))
                    nFailed += str.find(pszNotAdded) != std::string::npos ? 1 : 0;
                // Two of the three statuses hold the "not added" sentence of the current language.
                EXPECT_EQ(2, nFailed);
                for (int r = 0; r < list.GetItemCount(); ++r) {
                    for (int c = 0; c < 2; ++c) {
                        const QModelIndex index = pTree->model()->index(r, c);
                        const QRect rc = pTree->visualRect(index);
                        const QString strText = index.data(Qt::DisplayRole).toString();
                        const QString strDrawn = DrawnCellText(*pTree, index);
                        // A trailing ellipsis (U+2026) marks a shortened cell; without it, what
                        // remains must be a start of the full text.
                        const QString strStart = strDrawn.endsWith(QChar(0x2026)) ? strDrawn.chopped(1) : strDrawn;
                        // In view, a start of eight characters at least (or the whole text), the tip whole.
                        if (rc.left() >= nView || rc.right() >= nView + 1 || !strText.startsWith(strStart) ||
                            strStart.size() < std::min<qsizetype>(8, strText.size()) ||
                            (strDrawn != strText && index.data(Qt::ToolTipRole).toString() != strText))
                            strFault += "\n  row " + std::to_string(r) + ", column " + std::to_string(c) + " at " +
                                        std::to_string(rc.left()) + ".." + std::to_string(rc.right()) +
                                        " (edge " + std::to_string(nView) + "): \"" + strDrawn.toStdString() + "\"";
                    }
                    if (list.GetItemText(r, 0).IsEmpty() && list.GetItemText(r, 1).IsEmpty())
                        strFault += "\n  row " + std::to_string(r) + " shows nothing";
                }
                // Sized to contents: the product name no wider than its widest name or head.
                int nName = list.GetStringWidth(enLanguage == LANGUAGE_FRENCH ? "Nom du produit" : "Product Name") + 12;
                for (int r = 0; r < list.GetItemCount(); ++r)
                    nName = std::max(nName, list.GetTextColumnWidth(r, 0, list.GetItemText(r, 0)));
                // The product name column must not be wider than its widest content, meaning it is
                // sized to contents rather than stretched to the list's edge.
                if (list.GetColumnWidth(0) > nName)
                    strFault += "\n  the product name's column is " + std::to_string(list.GetColumnWidth(0)) +
                                " px, its contents " + std::to_string(nName);
                for (const std::string& str : CutTextsOfWindow(*sheet.m_hWnd))
                    strFault += "\n  " + str;
                Shot(sheet, ("eds-wizard-statuses-" + strLanguage + "-" + std::to_string(nCode)).c_str());
            });
            EXPECT_EQ(strFault, "");
        }
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Clear();
}

// In French the result page's column heads and statuses and the box of another file version speak
// French, as the wizard's other texts do.
TEST_F(EdsWizardTest, FrenchResultPageAndVersionBox)
{
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    SetResourceLanguage(LANGUAGE_FRENCH);
    CDialogTemplates::Clear();
    const struct
    {
        BYTE byStatus;
        const char* pszMessage;
        const char* pszText;
    } cases[] = {
        {0, "", "Ajouté correctement."},
        {1, "Erreur.\n", "Erreur. Le fichier EDS n'est pas ajouté."},
        {2, "", "Fichier EDS ajouté mais un avertissement a été détecté. Voir la fenêtre des messages."},
    };
    for (const auto& c : cases) {
        ST_EDS_BATCH_ENTRY entry;
        entry.byStatus = c.byStatus;
        entry.strMessage = c.pszMessage;
        int nImage = -1;
        CString strText;
        UINT nKeep = 9;
        // In French the three status texts are checked on their own, without their images or keep
        // flags.
        CPageEDSAdded::DescribeStatus(entry, nImage, strText, nKeep);
        EXPECT_EQ(std::string(c.pszText), strText.GetString());
    }
    const std::string path = Source("adapter.eds", EdsText(Product(37, "Adapter")));
    std::vector<std::string> heads;
    Run([&](CWizardSheet& sheet) {
        Click(sheet, ID_WIZNEXT);
        Choose(sheet, 0, path);
        Click(sheet, ID_WIZNEXT);
        ASSERT_EQ(2, sheet.GetActiveIndex());
        // Reads up to eight column heads; GetColumn fails past the last column, so a list with
        // fewer columns gives a shorter vector, which the comparison below then catches.
        for (int n = 0; n < 8; ++n) {
            char szText[64] = {};
            LVCOLUMN column{};
            column.mask = LVCF_TEXT;
            column.pszText = szText;
            column.cchTextMax = static_cast<int>(sizeof(szText));
            if (sheet.m_added.m_list.GetColumn(n, &column))
                heads.emplace_back(szText);
        }
        EXPECT_EQ((std::vector<std::string>{"Ajouté correctement."}), Rows(sheet, 1));
        Shot(sheet, "eds-wizard-list-fr");
    });
    EXPECT_EQ((std::vector<std::string>{"Nom du produit", "Statut", "Révision majeure", "Révision mineure",
                  "Nom du constructeur", "Type de produit", "Révision EDS", "Description"}),
        heads);
    // The "file already exists" box is built directly. Its texts are read once it is up, and No
    // closes it, so DoModal returns.
    CAskInsertEdsDlg dlg;
    std::vector<std::string> texts;
    QTimer::singleShot(0, [&] {
        texts = {dlg.GetWindowText().GetString(), dlg.GetDlgItem(IDYES)->GetWindowText().GetString(),
            dlg.GetDlgItem(IDNO)->GetWindowText().GetString(),
            dlg.GetDlgItem(CAskInsertEdsDlg::IDC_DO_NOT_ASK)->GetWindowText().GetString()};
        Shot(dlg, "eds-wizard-ask-insert-fr");
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDNO, BN_CLICKED), 0);
    });
    dlg.DoModal();
    EXPECT_EQ((std::vector<std::string>{"Le fichier existe déjà", "Oui", "Non", "Ne plus demander"}), texts);
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Clear();
}

TEST_F(EdsWizardTest, ListSortsByVendorAndViewsACopyOfTheRowsFile)
{
    m_chosen = {Source("one.eds", EdsText(Product(1, "One", "Bravo"))),
        Source("node.eds", EdsText(Product(2, "Two", "Alpha"))), Source("three.eds", EdsText(Product(3, "Three", "Charlie")))};
    Run([&](CWizardSheet& sheet) {
        Click(sheet, ID_WIZNEXT);
        Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
        Click(sheet, ID_WIZNEXT);
        ASSERT_EQ(2, sheet.GetActiveIndex());
        CPageEDSAdded& page = sheet.m_added;
        // The header has eight columns; column 4 holds the vendor name.
        EXPECT_EQ(8, page.m_list.GetHeaderCtrl()->GetItemCount());
        // The first click sorts descending, the second ascending.
        page.OnColumnClick(4);
        EXPECT_EQ((std::vector<std::string>{"Charlie", "Bravo", "Alpha"}), Rows(sheet, 4));
        page.OnColumnClick(4);
        EXPECT_EQ((std::vector<std::string>{"Alpha", "Bravo", "Charlie"}), Rows(sheet, 4));
        // View without a row, then with the row of node.eds.
        Click(page, CPageEDSAdded::IDC_VIEW);
        ASSERT_FALSE(m_boxes.empty());
        EXPECT_EQ("Select the EDS file in the list.", m_boxes.back());
        // After the ascending vendor sort, row 0 is Alpha, which belongs to node.eds.
        page.m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        Click(page, CPageEDSAdded::IDC_VIEW);
        // View copies the row's file into the library's temp folder, under an upper-case name
        // ending in .txt, and opens that copy, not the source file.
        const std::string strCopy = Library("temp/NODE.txt");
        ASSERT_EQ(1u, m_opened.size());
        EXPECT_EQ(strCopy, m_opened[0]);
        EXPECT_EQ(CTempDir::ReadText(m_chosen[1]), CTempDir::ReadText(strCopy));
    });
}

TEST_F(EdsWizardTest, FinishAddsTheKeptEntriesOnly)
{
    ST_EDS_FIXTURE other = Product(9, "Other");
    m_chosen = {Source("first.eds", EdsText(Product(1, "First"))), Source("again.eds", EdsText(Product(1, "First"))),
        Source("third.eds", EdsText(Product(3, "Third"))), Source("fourth.eds", EdsText(other))};
    // The same file again is refused without a question once that was ticked.
    GetDisplayOptions()->SetValue("DISPLAY_NOT_INSERTED", static_cast<UINT>(1));
    const std::string strFirst = "0001000C00010101.eds";
    const std::string strThird = "0001000C00030101.eds";
    const std::string strFourth = "0001000C00090101.eds";
    Run([&](CWizardSheet& sheet) {
        Click(sheet, ID_WIZNEXT);
        Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
        Click(sheet, ID_WIZNEXT);
        ASSERT_EQ(4u, sheet.m_location.GetBatch().size());
        // Statuses 0, 3, 0, 0: again.eds is the same file as first.eds and is refused as a
        // duplicate; the other three are staged.
        EXPECT_EQ((std::vector<BYTE>{0, 3, 0, 0}), (std::vector<BYTE>{sheet.m_location.GetBatch()[0].byStatus,
            sheet.m_location.GetBatch()[1].byStatus, sheet.m_location.GetBatch()[2].byStatus,
            sheet.m_location.GetBatch()[3].byStatus}));
        EXPECT_TRUE(m_asked.empty());
        // Nothing reached the library yet: the copies wait in the staging folder.
        EXPECT_TRUE(fs::exists((CPageDirectory::GetStagingFolder() + strFirst.c_str()).GetString()));
        EXPECT_FALSE(fs::exists(Library(strFirst.c_str())));
        EXPECT_EQ(0, CatalogueCount(strFirst));
        // The fourth loses its EDS type; the third is of another type.
        sheet.m_location.GetBatch()[3].pNode->RemoveParam(KEY_EDS_TYPE);
        sheet.m_location.GetBatch()[2].pNode->SetValue(KEY_EDS_TYPE, 5L);
        Click(sheet, ID_WIZNEXT);
        Click(sheet, ID_WIZFINISH);
        EXPECT_FALSE(IsOpen(sheet));
    });
    std::vector<std::string> names = LibraryNames();
    std::sort(names.begin(), names.end());
    EXPECT_EQ((std::vector<std::string>{strFirst, strThird}), names);
    POSITION pos = GetLibraryRoot()->GetStartPosition();
    while (CAppParam* p = GetLibraryRoot()->GetNextPtr("EDS_GROUP*", pos)) {
        CString strName;
        p->GetGroup()->GetValue(KEY_INF_FILE_NAME, strName);
        EXPECT_EQ(strName.GetString() == strFirst ? CString(KEY_ETHERNETIP) : CString(KEY_OTHER_EDS), p->GetGroup()->GetRef());
        // Each node added at Finish has flag 1 cleared.
        EXPECT_FALSE(p->IsFlagsEnable(1));
    }
    EXPECT_TRUE(m_output.Has("EDS_TYPE parameter not found in Other.\n", 0));
    EXPECT_TRUE(fs::exists(Library(strFirst.c_str())) && fs::exists(Library(strThird.c_str())));
    EXPECT_FALSE(fs::exists(Library(strFourth.c_str())));
    // After Finish the staging folder and the import note are gone, and the fourth file never
    // reached the library folder.
    EXPECT_FALSE(fs::exists(CPageDirectory::GetStagingFolder().GetString()));
    EXPECT_FALSE(fs::exists(Library(CEdsLibraryImport::IMPORT_NOTE_NAME)));
    // Finish wrote the catalogue already: a program ended from outside now keeps the import.
    EXPECT_NE(std::string::npos, CTempDir::ReadText(Library("edslist.xml")).find(strFirst));
    EXPECT_TRUE(GetEquipListLink()->GetLoadSaveRule()->Save());
    const std::string strCatalogue = CTempDir::ReadText(Library("edslist.xml"));
    EXPECT_NE(std::string::npos, strCatalogue.find(strFirst));
    EXPECT_NE(std::string::npos, strCatalogue.find(strThird));
    EXPECT_EQ(std::string::npos, strCatalogue.find(strFourth));
}

// A Finish that replaces a catalogued file by another revision ("File Already Exist" > Yes) and adds a new
// one, killed (SIGKILL) at each write, sync, link and rename it makes, in a run of this test program of
// its own that takes the library folder over. The next start (the library folder's recovery, as the
// plug-in's load runs it first, then the library's load) leaves the library all as before or all imported:
// each file agreeing with its catalogue entry, the replaced one kept as ".bak" only once imported, nothing
// left over, and one message saying which, at its level.
TEST_F(EdsWizardTest, AFinishKilledAtAnyStepLeavesTheLibraryAndItsCatalogueAgreeing)
{
    ST_EDS_FIXTURE adapter = Product(37, "Adapter");
    const std::string strOld = EdsText(adapter);
    adapter.strFileRevision = "2.0";
    const std::string strNew = EdsText(adapter);
    const std::string strFresh = "0001000C00280101.eds";
    const std::string strFreshText = EdsText(Product(40, "Fresh"));
    const std::string strLibrary = Folder("library");
    // The next start of the library: its recovery, then its load (a new window on it).
    const auto start = [&] {
        m_output.m_messages.clear();
        tarvic::RecoverUnfinishedSave(strLibrary);
        GetLibraryCatalog().Clear();
        Open(GetEquipListLink(), m_host, FALSE, "lib_tcp");
        GetEquipListLink()->SetOptionIndex(0);
        ST_EDS_SERVICES services;
        services.pLibraryRoot = GetLibraryRoot();
        services.pOutput = &m_output;
        services.strEdsLibraryPath = GetEdsLibraryPath();
        SetEdsServices(services);
        GetEquipListLink()->OnUserActive();
    };
    // When this variable is set, the test runs as the child started by runKilled below: it works
    // on the parent's library folder and then gives it back.
    if (const char* pszTaken = std::getenv("TARVIC_FINISH_KILL_LIBRARY")) {
        // The run killed: the library folder given in place of its own, loaded, then the wizard to Finish,
        // the process killed at the Finish's n-th file step (0: none; it then gives the folder back).
        const int nKill = std::atoi(std::getenv("TARVIC_FINISH_KILL_AT"));
        // The place file records the child's own library path. If the child is killed, the parent
        // reads it to move the library folder back where it belongs.
        WriteFile(std::getenv("TARVIC_FINISH_KILL_PLACE"), strLibrary);
        fs::remove_all(strLibrary);
        // The child's own library folder is replaced by the parent's, moved in whole, so the
        // parent's files are the ones the Finish works on.
        fs::rename(pszTaken, strLibrary);
        start();
        m_chosen = {Source("new.eds", strNew), Source("fresh.eds", strFreshText)};
        std::string strLog;
        int nStep = 0;
        Run([&](CWizardSheet& sheet) {
            Click(sheet, ID_WIZNEXT);
            Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
            Click(sheet, ID_WIZNEXT);
            Click(sheet, ID_WIZNEXT);
            // The hook counts every file operation of Finish and kills the process at step nKill,
            // before that step is logged or done. With nKill 0 it never matches, since counting
            // starts at 1, so the whole run is logged.
            tarvic::SetFileFaultHook([&](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
                if (++nStep == nKill)
                    ::kill(::getpid(), SIGKILL);
                strLog += std::to_string(static_cast<int>(enOp)) + " " + strPath + "\n";
                return 0;
            });
            Click(sheet, ID_WIZFINISH);
            tarvic::SetFileFaultHook({});
            EXPECT_FALSE(IsOpen(sheet));
        });
        // Only a run that was not killed gets here: it writes the "operation path" lines of each
        // step and moves the library folder back to the parent.
        WriteFile(std::getenv("TARVIC_FINISH_KILL_STEPS"), strLog);
        fs::rename(strLibrary, pszTaken);
        return;
    }

    // The parent first imports revision 1.0 of the adapter and keeps a copy of that library as the
    // state a dropped Finish must return to.
    m_chosen = {Source("old.eds", strOld)};
    RunChosenToFinish();
    const std::string strBefore = Folder("library-before");
    fs::copy(strLibrary, strBefore, fs::copy_options::recursive);
    const auto folderNames = [](const std::string& strFolder) {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(strFolder))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const std::vector<std::string> before = folderNames(strBefore);
    // A whole import adds exactly two names to the folder: the fresh file and the ".bak" of the
    // replaced adapter file.
    std::vector<std::string> after = before;
    for (const std::string& strName : {strFresh, kAdapterName + ".bak"})
        after.push_back(strName);
    std::sort(after.begin(), after.end());
    const std::string strSteps = Folder("steps.txt");
    const std::string strRuns = Folder("runs");
    fs::create_directories(strRuns);
    // Runs the test program on the library folder, killed at the Finish's nKill-th file step (0: none),
    // and takes the folder back; the run not killed writes the steps it made. Returns its wait status.
    const auto runKilled = [&](int nKill) {
        char szExe[4096] = {};
        // readlink does not add a terminator, so one byte is kept back; the zeroed buffer supplies
        // it.
        if (::readlink("/proc/self/exe", szExe, sizeof szExe - 1) <= 0)
            return -1;
        const std::string strPlace = Folder("taken-by.txt");
        const std::string strLog = Folder("run.log");
        std::string strSelf = szExe;
        std::string strFilter = "--gtest_filter=EdsWizardTest.AFinishKilledAtAnyStepLeavesTheLibraryAndItsCatalogueAgreeing";
        std::vector<std::string> vars = {"TARVIC_FINISH_KILL_LIBRARY=" + strLibrary,
            "TARVIC_FINISH_KILL_AT=" + std::to_string(nKill), "TARVIC_FINISH_KILL_PLACE=" + strPlace,
            "TARVIC_FINISH_KILL_STEPS=" + strSteps, "TMPDIR=" + strRuns};
        char* argv[] = {strSelf.data(), strFilter.data(), nullptr};
        std::vector<char*> env;
        for (std::string& str : vars)
            env.push_back(str.data());
        // The parent's TMPDIR is left out, so the child's temporaries go under "runs" and no
        // second TMPDIR entry can compete with the one set above.
        for (char** p = environ; *p != nullptr; ++p)
            if (std::strncmp(*p, "TMPDIR=", 7) != 0)
                env.push_back(*p);
        pid_t pid = 0;
        if (SpawnToLog(strSelf, argv, env, strLog, pid) != 0)
            return -1;
        int status = 0;
        // A run that hangs is ended, and fails the test, after 10 minutes.
        int nWaited = 0;
        // Polls every 10 ms, at most 60000 times, which is 600 s or 10 minutes; past that the loop
        // ends with nWaited at 60001 and the run is killed.
        while (::waitpid(pid, &status, WNOHANG) == 0 && nWaited++ < 60000)
            ::usleep(10000);
        if (nWaited > 60000) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            ADD_FAILURE() << "the run did not end";
        }
        // A killed child cannot move the library folder back. If the folder is missing here, it is
        // moved back from the path the child wrote to the place file.
        if (!fs::exists(strLibrary) && fs::exists(strPlace))
            fs::rename(CTempDir::ReadText(strPlace), strLibrary);
        // A run that was not killed must have printed gtest's one-test pass line; otherwise its
        // whole log becomes the failure message.
        if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) &&
            CTempDir::ReadText(strLog).find("[  PASSED  ] 1 test.") == std::string::npos)
            ADD_FAILURE() << CTempDir::ReadText(strLog);
        return status;
    };

    const int nWhole = runKilled(0);
    // The run with no kill must end normally with status 0; its logged steps give the number of
    // kill points.
    ASSERT_TRUE(WIFEXITED(nWhole) && WEXITSTATUS(nWhole) == 0) << nWhole;
    const std::string strLog = CTempDir::ReadText(strSteps);
    std::vector<std::string> steps;
    std::istringstream log(strLog);
    for (std::string strLine; std::getline(log, strLine);)
        steps.push_back(strLine);
    // At least ten file steps are expected; fewer would mean most of the Finish is not being
    // exercised.
    ASSERT_GE(steps.size(), 10u) << strLog;
    std::map<std::string, int> outcomes;
    // nKill 0 checks the state the whole run left; each later value restores the pre-import copy,
    // kills the child at that step, and checks what the next start makes of it.
    for (size_t nKill = 0; nKill <= steps.size(); ++nKill) {
        SCOPED_TRACE(nKill == 0 ? std::string("not killed") : "killed at step " + std::to_string(nKill) + ": " + steps[nKill - 1]);
        if (nKill > 0) {
            fs::remove_all(strLibrary);
            fs::copy(strBefore, strLibrary, fs::copy_options::recursive);
            const int nStatus = runKilled(static_cast<int>(nKill));
            // Every run with a kill point must actually have been killed by SIGKILL, so each step
            // is truly tested as a cut.
            ASSERT_TRUE(WIFSIGNALED(nStatus) && WTERMSIG(nStatus) == SIGKILL) << nStatus;
        }
        start();
        CEdsCatalog catalogue;
        ASSERT_TRUE(catalogue.Load(Library("edslist.xml")));
        XML_ELEMENT* pEntry = catalogue.FindCatalogEntry(kAdapterName, 0);
        ASSERT_NE(pEntry, nullptr);
        // The revision in the adapter's catalogue entry decides the outcome: "2.0" means imported,
        // anything else means as before.
        const bool bImported = CEdsCatalog::GetAttribute(pEntry, "Revision").find("2.0") != std::string::npos;
        outcomes[bImported ? "imported" : "as before"]++;
        // In either outcome the file on disk must match its catalogue entry. The fresh file is
        // catalogued only when imported, and the ".bak" holds the old text only then.
        EXPECT_EQ(bImported ? strNew : strOld, CTempDir::ReadText(Library(kAdapterName.c_str())));
        EXPECT_EQ(bImported, catalogue.FindCatalogEntry(strFresh, 0) != nullptr);
        if (bImported) {
            EXPECT_EQ(strFreshText, CTempDir::ReadText(Library(strFresh.c_str())));
            EXPECT_EQ(strOld, CTempDir::ReadText(Library((kAdapterName + ".bak").c_str())));
        } else {
            EXPECT_EQ(CTempDir::ReadText(Folder("library-before/edslist.xml")), CTempDir::ReadText(Library("edslist.xml")));
        }
        // Nothing else: no journal, old copy, temporary, note or staged copy.
        EXPECT_EQ(bImported ? after : before, folderNames(strLibrary));
        const std::vector<std::string> tree = LibraryNames();
        EXPECT_EQ(bImported, std::count(tree.begin(), tree.end(), strFresh) == 1);
        EXPECT_EQ(1, std::count(tree.begin(), tree.end(), kAdapterName));
        const std::string strNames = kAdapterName + ", " + strFresh;
        // Expected message: level 2 when the start finished the import, level 1 when it rolled
        // back, each naming both files and the library folder.
        const std::vector<std::pair<std::string, int>> told = {
            bImported ? std::pair<std::string, int>("An import into the device library was cut short at its end and has "
                                                    "been finished: the EDS files " + strNames + " are in the library "
                                                    "folder " + Library("") + " and in its catalogue.", 2)
                      : std::pair<std::string, int>("An import into the device library was cut short before its end: the "
                                                    "EDS files " + strNames + " are not added, and the library folder " +
                                                    Library("") + " and its catalogue are as they were before it. Add "
                                                    "the files again with Library > Add.", 1)};
        std::vector<std::pair<std::string, int>> said;
        for (const auto& message : m_output.m_messages)
            if (message.first.find("import") != std::string::npos)
                said.push_back(message);
        // An uncut Finish leaves nothing to recover, so its start says nothing about an import.
        if (nKill == 0)
            EXPECT_TRUE(said.empty()) << ::testing::PrintToString(said);
        else
            EXPECT_EQ(told, said);
    }
    // The kill points must give each outcome at least twice: cuts early in the Finish roll back,
    // and cuts late in it complete the import.
    EXPECT_GE(outcomes["imported"], 2) << ::testing::PrintToString(outcomes);
    EXPECT_GE(outcomes["as before"], 2) << ::testing::PrintToString(outcomes);
}

// A full disk on the library's disk, in both languages: when the copy is staged (Next), at the first
// write of Finish, or at its catalogue while it replaces an older revision. A file is said added only
// once it is in the library and its catalogue written; otherwise its row says it is not, and why, the
// full disk named with the file it struck, and the library folder, its catalogue and its tree stay as
// they were. Finish then ends the wizard with nothing added.
TEST_F(EdsWizardTest, AFullDiskLeavesTheLibraryAsItWasAndTheRowsSaySo)
{
    ST_EDS_FIXTURE adapter = Product(37, "Adapter");
    const std::string strOld = EdsText(adapter);
    m_chosen = {Source("old.eds", strOld)};
    RunChosenToFinish();
    ASSERT_EQ(strOld, CTempDir::ReadText(Library(kAdapterName.c_str())));
    adapter.strFileRevision = "2.0";
    const std::string strFresh = "0001000C00280101.eds";
    m_chosen = {Source("new.eds", EdsText(adapter)), Source("fresh.eds", EdsText(Product(40, "Fresh")))};
    const std::string strCatalogue = CTempDir::ReadText(Library("edslist.xml"));
    const std::vector<std::string> tree = LibraryNames();
    // The library state that every failing case must leave: the old adapter text, no fresh file,
    // no leftovers, the same catalogue text with one adapter entry at revision 1.0 and none for
    // the fresh file, and the same tree.
    const auto libraryAsBefore = [&] {
        EXPECT_EQ(strOld, CTempDir::ReadText(Library(kAdapterName.c_str())));
        EXPECT_FALSE(fs::exists(Library(strFresh.c_str())));
        for (const std::string& strLeft : {kAdapterName + ".bak", kAdapterName + ".bak.part",
                 std::string(CEdsLibraryImport::IMPORT_NOTE_NAME)})
            EXPECT_FALSE(fs::exists(Library(strLeft.c_str()))) << strLeft;
        EXPECT_EQ(strCatalogue, CTempDir::ReadText(Library("edslist.xml")));
        EXPECT_EQ(1, CatalogueCount(kAdapterName));
        EXPECT_EQ(0, CatalogueCount(strFresh));
        EXPECT_NE(std::string::npos, CEdsCatalog::GetAttribute(GetLibraryCatalog().FindCatalogEntry(kAdapterName, 0),
            "Revision").find("1.0"));
        EXPECT_EQ(tree, LibraryNames());
    };
    const std::string strStaged = CPageDirectory::GetStagingFolder().GetString();
    const std::string strLibrary = Library("");
    enum EN_WHERE { AT_STAGING, AT_FINISH, AT_CATALOGUE };
    const struct
    {
        EN_WHERE enWhere;
        int nErrno;
        const char* pszWhat;
    } cases[] = {
        {AT_STAGING, ENOSPC, "the copy staged at Next"},
        {AT_FINISH, ENOSPC, "every write into the library folder at Finish"},
        {AT_CATALOGUE, ENOSPC, "the catalogue at Finish"},
        {AT_CATALOGUE, EIO, "the catalogue at Finish, the disk not full"},
    };
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        const bool bFrench = enLanguage == LANGUAGE_FRENCH;
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Clear();
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(bFrench ? "French, " : "English, ") + c.pszWhat);
            m_output.m_messages.clear();
            std::vector<std::string> full; // the files the fault stopped a write to
            // Installs a hook that fails only write operations, with the case's errno, and records
            // each path it failed. A path counts as staged when it starts with the staging folder,
            // using the rfind(…, 0) == 0 prefix test. AT_FINISH fails writes under the library
            // path but not staged ones, and AT_CATALOGUE fails writes to any path containing
            // "edslist.xml".
            const auto fill = [&](EN_WHERE enWhere) {
                tarvic::SetFileFaultHook([&full, enWhere, strStaged, strLibrary, nErrno = c.nErrno](
                                             tarvic::EN_FILE_OP enOp, const std::string& strPath) {
                    const bool bStaged = strPath.rfind(strStaged, 0) == 0;
                    const bool bHit = enOp == tarvic::EN_FILE_OP::Write &&
                                      (enWhere == AT_STAGING    ? bStaged
                                       : enWhere == AT_FINISH   ? strPath.rfind(strLibrary, 0) == 0 && !bStaged
                                                                : strPath.find("edslist.xml") != std::string::npos);
                    if (bHit)
                        full.push_back(strPath);
                    return bHit ? nErrno : 0;
                });
            };
            std::vector<std::string> statuses;
            Run([&](CWizardSheet& sheet) {
                Click(sheet, ID_WIZNEXT);
                Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
                // The staging fault is set before the Next that analyses the files, so both copies
                // fail at staging and the list shows them not added.
                if (c.enWhere == AT_STAGING)
                    fill(c.enWhere);
                Click(sheet, ID_WIZNEXT);
                ASSERT_EQ(2, sheet.GetActiveIndex());
                if (c.enWhere != AT_STAGING) {
                    // The other cases stage both files, so both are kept before the fault is set
                    // for Finish.
                    EXPECT_EQ((std::vector<UINT>{1, 1}), sheet.m_added.m_keep);
                    fill(c.enWhere);
                    Click(sheet, ID_WIZNEXT);
                    Click(sheet, ID_WIZFINISH);
                    // Not added: the wizard stays, back on its list.
                    ASSERT_TRUE(IsOpen(sheet));
                    ASSERT_EQ(2, sheet.GetActiveIndex());
                }
                tarvic::SetFileFaultHook({});
                libraryAsBefore();
                EXPECT_EQ((std::vector<UINT>{0, 0}), sheet.m_added.m_keep);
                statuses = Rows(sheet, 1);
                // The picture shows the statuses, past the product names.
                QTreeWidget* pTree = sheet.m_added.m_list.GetTreeWidget();
                // Scrolls the list so the status column starts at the left edge and the picture
                // shows the statuses rather than the product names.
                pTree->horizontalScrollBar()->setValue(pTree->header()->sectionPosition(1));
                Shot(sheet, (std::string("eds-wizard-disk-full-") + (bFrench ? "fr-" : "en-") +
                             std::to_string(&c - cases)).c_str());
                // With the fault removed, Next and Finish end the wizard; nothing is kept, so the
                // library stays as it was.
                Click(sheet, ID_WIZNEXT);
                Click(sheet, ID_WIZFINISH);
                EXPECT_FALSE(IsOpen(sheet));
            });
            tarvic::SetFileFaultHook({});
            libraryAsBefore();
            EXPECT_FALSE(fs::exists(strStaged));
            ASSERT_FALSE(full.empty());
            // The row of each file, by product name ("Adapter" first), and the message view's Error lines.
            std::vector<std::string> expected;
            for (const std::string& strSource : m_chosen) {
                // By default the first path the hook failed is named. The staging case instead
                // names the staged copy of each file, and the Finish cases the catalogue or the
                // import note.
                std::string strPlace = full.front();
                if (c.enWhere == AT_STAGING) {
                    // The first chosen file is the adapter, staged under the adapter's library
                    // name; the second is staged under the fresh file's name.
                    strPlace = strStaged + (strSource == m_chosen[0] ? kAdapterName : strFresh);
                    expected.push_back(bFrench ? "Le disque est plein : impossible de copier " + strSource + " vers " +
                                                     strPlace + " (plus de place pour écrire " + strPlace +
                                                     "). Le fichier EDS n'est pas ajouté."
                                               : "The disk is full: impossible to copy " + strSource + " to " + strPlace +
                                                     " (no space left to write " + strPlace +
                                                     "). The EDS file is not added.");
                    continue;
                }
                strPlace = c.enWhere == AT_CATALOGUE ? Library("edslist.xml")
                                                     : Library(CEdsLibraryImport::IMPORT_NOTE_NAME);
                // EIO gives a plain "could not be written" reason, and ENOSPC a full-disk reason
                // that asks for space to be freed. The reason alone, ending with a newline, must
                // also be in the output at level 0.
                const std::string strReason =
                    c.nErrno != ENOSPC
                        ? strSource + (bFrench ? " n'a pas pu être mis dans la bibliothèque d'équipements : " + strPlace +
                                                     " n'a pas pu être écrit."
                                               : " could not be put into the device library: " + strPlace +
                                                     " could not be written.")
                    : bFrench ? "Le disque est plein : " + strSource + " n'a pas pu être mis dans la bibliothèque "
                                "d'équipements (plus de place pour écrire " + strPlace + "). Libérez de la place sur "
                                "ce disque, puis ajoutez de nouveau le fichier."
                            : "The disk is full: " + strSource + " could not be put into the device library (no space "
                                "left to write " + strPlace + "). Free some space on that disk, then add the file "
                                "again.";
                expected.push_back(strReason + (bFrench ? " Le fichier EDS n'est pas ajouté." : " The EDS file is not added."));
                EXPECT_TRUE(m_output.Has(strReason + "\n", 0)) << strReason;
            }
            EXPECT_EQ(expected, statuses);
        }
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Clear();
}

// The library folder on a real disk that fills up: a tmpfs of its own, in a user and mount namespace the
// test starts itself in, with from no free page to a few. At every size the file is added whole (in the
// folder, the catalogue and the tree, the wizard ended) or not at all, its row naming the full disk with
// the library's file it struck; both ends happen in both languages, a Finish stopped among them.
TEST_F(EdsWizardTest, OnARealFullDiskAFileIsAddedWholeOrNotAtAll)
{
    // Outside the namespace this test only starts itself again under "unshare -rm": a new user
    // namespace mapping the current user to root, and a new mount namespace, so it can mount a
    // tmpfs without real root. The exit status and the pass line are then checked.
    if (std::getenv("TARVIC_LIBRARY_ON_TMPFS") == nullptr) {
        char szExe[4096] = {};
        ASSERT_GT(::readlink("/proc/self/exe", szExe, sizeof szExe - 1), 0);
        const std::string strLog = Folder("namespace.log");
        std::string strUnshare = "/usr/bin/unshare", strOptions = "-rm", strSelf = szExe;
        std::string strFilter = "--gtest_filter=EdsWizardTest.OnARealFullDiskAFileIsAddedWholeOrNotAtAll";
        std::string strEnv = "TARVIC_LIBRARY_ON_TMPFS=1";
        char* argv[] = {strUnshare.data(), strOptions.data(), strSelf.data(), strFilter.data(), nullptr};
        std::vector<char*> env{strEnv.data()};
        for (char** p = environ; *p != nullptr; ++p)
            env.push_back(*p);
        pid_t pid = 0;
        ASSERT_EQ(SpawnToLog(strUnshare, argv, env, strLog, pid), 0);
        int status = 0;
        // Waits with no time limit; the outer run reports whatever the inner one logged.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        const std::string strOut = CTempDir::ReadText(strLog);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << strOut;
        EXPECT_NE(strOut.find("[  PASSED  ] 1 test."), std::string::npos) << strOut;
        return;
    }
    // In the namespace: the library folder's files go onto a tmpfs mounted over it.
    const std::string strLibrary = Folder("library");
    const std::string strKept = Folder("library-files");
    fs::copy(strLibrary, strKept, fs::copy_options::recursive);
    // Mounting hides the folder's files, so they were copied aside before and are copied onto the
    // 1 MiB tmpfs after.
    ASSERT_EQ(::mount("tmpfs", strLibrary.c_str(), "tmpfs", 0, "size=1m,mode=0755"), 0) << std::strerror(errno);
    fs::copy(strKept, strLibrary, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    const std::string strFiller = Folder("library/filler");
    // Leaves that many pages free (the filler is outside what the wizard touches).
    const auto leaveFree = [&](unsigned long nPages) {
        fs::remove(strFiller);
        struct statvfs st {};
        ASSERT_EQ(::statvfs(strLibrary.c_str(), &st), 0);
        ASSERT_GE(st.f_bavail, nPages);
        const std::string strZeros((st.f_bavail - nPages) * st.f_frsize, '\0');
        std::ofstream(strFiller, std::ios::binary).write(strZeros.data(), static_cast<std::streamsize>(strZeros.size()));
        ASSERT_EQ(::statvfs(strLibrary.c_str(), &st), 0);
        ASSERT_EQ(st.f_bavail, nPages);
    };
    // Names in the library folder, leaving out the filler and option.ini, which every Next writes
    // and which therefore changes even when nothing is added.
    const auto folderNames = [&] {
        std::vector<std::string> names;
        for (const fs::directory_entry& e : fs::directory_iterator(strLibrary))
            if (e.path().filename() != "filler" && e.path().filename() != "option.ini")
                names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    };
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    unsigned nCode = 100;
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        const bool bFrench = enLanguage == LANGUAGE_FRENCH;
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Clear();
        std::map<std::string, int> outcomes;
        // From 0 to 5 free pages, each run with a new product code, so every run imports a file
        // not yet in the library.
        for (unsigned long nFree = 0; nFree <= 5; ++nFree) {
            SCOPED_TRACE(std::string(bFrench ? "French, " : "English, ") + std::to_string(nFree) + " pages free");
            const ST_EDS_FIXTURE product = Product(++nCode, "Product");
            m_chosen = {Source("product.eds", EdsText(product))};
            const std::string strName = MakeCatalogFileName(1, 12, static_cast<uint16_t>(nCode), 1, 1);
            const std::vector<std::string> before = folderNames();
            // The catalogue may not exist on the tmpfs yet; an empty string then stands for its
            // absence in the later comparison.
            const std::string strCatalogue = fs::exists(Library("edslist.xml")) ? CTempDir::ReadText(Library("edslist.xml")) : "";
            const std::vector<std::string> tree = LibraryNames();
            ASSERT_NO_FATAL_FAILURE(leaveFree(nFree));
            std::string strStatus;
            bool bStoppedAtFinish = false;
            const INT_PTR nEnd = Run([&](CWizardSheet& sheet) {
                Click(sheet, ID_WIZNEXT);
                Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
                Click(sheet, ID_WIZNEXT);
                ASSERT_EQ(2, sheet.GetActiveIndex());
                strStatus = Rows(sheet, 1).at(0);
                Click(sheet, ID_WIZNEXT);
                Click(sheet, ID_WIZFINISH);
                // A wizard still open after Finish was stopped there. The status shown then is
                // recorded, and a second Next and Finish end it with nothing added.
                if (IsOpen(sheet)) {
                    bStoppedAtFinish = true;
                    EXPECT_EQ(2, sheet.GetActiveIndex());
                    strStatus = Rows(sheet, 1).at(0);
                    Click(sheet, ID_WIZNEXT);
                    Click(sheet, ID_WIZFINISH);
                }
                EXPECT_FALSE(IsOpen(sheet));
            });
            // Every run ends through Finish, added or not, never through Cancel.
            EXPECT_EQ(nEnd, ID_WIZFINISH);
            fs::remove(strFiller);
            EXPECT_FALSE(fs::exists(Library(CEdsLibraryImport::IMPORT_NOTE_NAME)));
            EXPECT_FALSE(fs::exists(CPageDirectory::GetStagingFolder().GetString()));
            // The added status must mean the file is in the folder with its full text, catalogued
            // once, and in the tree.
            if (strStatus == (bFrench ? "Ajouté correctement." : "Correctly added.")) {
                outcomes["added"]++;
                EXPECT_EQ(EdsText(product), CTempDir::ReadText(Library(strName.c_str())));
                EXPECT_NE(CTempDir::ReadText(Library("edslist.xml")).find(strName), std::string::npos);
                EXPECT_EQ(1, CatalogueCount(strName));
                EXPECT_EQ(tree.size() + 1, LibraryNames().size());
                continue;
            }
            outcomes[bStoppedAtFinish ? "stopped at Finish" : "not staged"]++;
            const std::string strFull = bFrench ? "Le disque est plein : " : "The disk is full: ";
            // A file of the library folder, or the folder itself for the journal of Finish's save.
            const std::string strPlace = bFrench ? "(plus de place pour écrire " + strLibrary
                                                 : "(no space left to write " + strLibrary;
            const std::string strNotAdded = bFrench ? " Le fichier EDS n'est pas ajouté." : " The EDS file is not added.";
            EXPECT_EQ(strStatus.rfind(strFull, 0), 0u) << strStatus;
            const size_t nPlace = strStatus.find(strPlace);
            ASSERT_NE(nPlace, std::string::npos) << strStatus;
            EXPECT_NE(std::string("/)").find(strStatus.at(nPlace + strPlace.size())), std::string::npos) << strStatus;
            EXPECT_NE(strStatus.find(m_chosen[0]), std::string::npos) << strStatus;
            EXPECT_EQ(strStatus.size() > strNotAdded.size() ? strStatus.substr(strStatus.size() - strNotAdded.size()) : "",
                      strNotAdded);
            // A run that was not added leaves the folder names, the catalogue text and the tree as
            // they were before it.
            EXPECT_EQ(before, folderNames());
            EXPECT_EQ(strCatalogue, fs::exists(Library("edslist.xml")) ? CTempDir::ReadText(Library("edslist.xml")) : "");
            EXPECT_EQ(0, CatalogueCount(strName));
            EXPECT_EQ(tree, LibraryNames());
        }
        // In each language the free space must produce all three outcomes: added, failed at
        // staging, and stopped at Finish.
        EXPECT_GE(outcomes["added"], 1) << ::testing::PrintToString(outcomes);
        EXPECT_GE(outcomes["not staged"], 1) << ::testing::PrintToString(outcomes);
        EXPECT_GE(outcomes["stopped at Finish"], 1) << ::testing::PrintToString(outcomes);
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Clear();
    // MNT_DETACH unmounts even while a file on the tmpfs is still open.
    EXPECT_EQ(::umount2(strLibrary.c_str(), MNT_DETACH), 0) << std::strerror(errno);
}

// An accepted other file revision replaces the catalogued file at Finish only;
// Back and Cancel leave the library folder and the catalogue as they were.
TEST_F(EdsWizardTest, ADroppedRunLeavesTheLibraryAsItWas)
{
    ST_EDS_FIXTURE f = Product(37, "Adapter");
    const std::string strOld = EdsText(f);
    m_chosen = {Source("old.eds", strOld)};
    RunChosenToFinish();
    // Saving here lets the catalogue text be compared after the dropped runs, byte for byte.
    ASSERT_TRUE(GetEquipListLink()->GetLoadSaveRule()->Save());
    const std::string strCatalogue = CTempDir::ReadText(Library("edslist.xml"));
    ASSERT_EQ(strOld, CTempDir::ReadText(Library(kAdapterName.c_str())));

    f.strFileRevision = "2.0";
    const std::string strNew = EdsText(f);
    m_chosen = {Source("new.eds", strNew)};
    const auto libraryAsBefore = [&] {
        EXPECT_EQ(strOld, CTempDir::ReadText(Library(kAdapterName.c_str())));
        EXPECT_EQ(1, CatalogueCount(kAdapterName));
        EXPECT_NE(std::string::npos, CEdsCatalog::GetAttribute(GetLibraryCatalog().FindCatalogEntry(kAdapterName, 0),
            "Revision").find("1.0"));
        EXPECT_FALSE(fs::exists(Library((kAdapterName + ".bak").c_str())));
    };
    // One run is ended by Back from the list and one by Cancel. The replaced ask dialog accepts
    // revision 2.0 in each, so the file is staged and reported as imported, yet nothing of it
    // reaches the library.
    for (UINT nEnd : {ID_WIZBACK, static_cast<UINT>(IDCANCEL)}) {
        Run([&](CWizardSheet& sheet) {
            Click(sheet, ID_WIZNEXT);
            Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
            Click(sheet, ID_WIZNEXT);
            ASSERT_EQ(2, sheet.GetActiveIndex());
            EXPECT_EQ(CEdsLibraryImport::EN_IMPORTED, sheet.m_location.GetBatch()[0].byStatus);
            libraryAsBefore();
            Click(sheet, nEnd);
            // Dropping the run removes the staging folder right away, whether it was ended by Back
            // or by Cancel.
            EXPECT_FALSE(fs::exists(CPageDirectory::GetStagingFolder().GetString()));
            libraryAsBefore();
        });
        libraryAsBefore();
    }
    // One question per dropped run, two in all, each answered with IDOK.
    EXPECT_EQ(2u, m_asked.size());
    ASSERT_TRUE(GetEquipListLink()->GetLoadSaveRule()->Save());
    EXPECT_EQ(strCatalogue, CTempDir::ReadText(Library("edslist.xml")));

    // Finish: the new file is in, the old one kept aside, one catalogue entry.
    RunChosenToFinish();
    EXPECT_EQ(strNew, CTempDir::ReadText(Library(kAdapterName.c_str())));
    EXPECT_EQ(strOld, CTempDir::ReadText(Library((kAdapterName + ".bak").c_str())));
    EXPECT_EQ(1, CatalogueCount(kAdapterName));
    EXPECT_NE(std::string::npos, CEdsCatalog::GetAttribute(GetLibraryCatalog().FindCatalogEntry(kAdapterName, 0),
        "Revision").find("2.0"));
}

// Two files with one identity but different products, the second accepted with "Yes": in one
// batch or in a later run, the library then holds one file under that name, with one catalogue
// entry and one library node, both for the second product, and the user is told so.
TEST_F(EdsWizardTest, AnAcceptedOtherProductOfTheSameIdentityReplacesTheFirst)
{
    for (const bool bOneBatch : {true, false}) {
        SCOPED_TRACE(bOneBatch ? "one batch" : "two runs");
        // Each case its own identity: product code 37 or 38.
        const unsigned nCode = bOneBatch ? 37 : 38;
        const std::string strName = bOneBatch ? kAdapterName : "0001000C00260101.eds";
        ST_EDS_FIXTURE second = Product(nCode, "Valve B");
        second.strFileRevision = "2.0";
        const std::string strSecond = EdsText(second);
        const std::string strTold = "The device library now holds Valve B for " + strName + ", in place of Pump A.";
        // Imports m_chosen through the list. When bToldInList is true, the single row must read
        // "Correctly added." followed by the replacement sentence, and its tooltip must show the
        // whole text.
        const auto importChosen = [&](bool bToldInList) {
            Run([&](CWizardSheet& sheet) {
                Click(sheet, ID_WIZNEXT);
                Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
                Click(sheet, ID_WIZNEXT);
                // The list holds one row: the first file of a batch leaves it for the second.
                ASSERT_EQ(1u, Rows(sheet, 0).size());
                if (bToldInList) {
                    EXPECT_EQ("Correctly added. " + strTold, Rows(sheet, 1)[0]);
                    // Longer than the list: its tip shows it whole.
                    EXPECT_EQ(std::vector<std::string>{}, CutTextsOfWindow(*sheet.m_hWnd));
                    Shot(sheet, "eds-wizard-list-replaced");
                }
                Click(sheet, ID_WIZNEXT);
                Click(sheet, ID_WIZFINISH);
            });
        };
        const std::string strFirstPath = Source("first.eds", EdsText(Product(nCode, "Pump A")));
        const std::string strSecondPath = Source("second.eds", strSecond);
        // In one batch both files are chosen together, and the second meets the first within that
        // batch; in two runs the first is imported on its own before the second replaces it.
        if (bOneBatch) {
            m_chosen = {strFirstPath, strSecondPath};
        } else {
            m_chosen = {strFirstPath};
            importChosen(false);
            m_chosen = {strSecondPath};
        }
        importChosen(true);
        EXPECT_EQ(strSecond, CTempDir::ReadText(Library(strName.c_str())));
        ASSERT_EQ(1, CatalogueCount(strName));
        EXPECT_EQ("Valve B", CEdsCatalog::GetAttribute(GetLibraryCatalog().FindCatalogEntry(strName, 0), "ProdName"));
        const std::vector<std::string> names = LibraryNames();
        EXPECT_EQ(1, std::count(names.begin(), names.end(), strName));
        // After either path the library holds the second product alone, and the output tells it at
        // level 2.
        EXPECT_TRUE(m_output.Has(strTold + "\n", 2));
    }
    // One question per case: each second product is asked about once.
    EXPECT_EQ(2u, m_asked.size());
}

// The number of characters of strWhole that strShown, read from its start, holds: a line break shown stands
// for the spaces at which the line was broken (none where a word was); -1 when it holds other text.
qsizetype HeldStart(const QString& strWhole, const QString& strShown)
{
    qsizetype nWhole = 0;
    for (const QChar ch : strShown) {
        if (ch == QLatin1Char('\n')) {
            while (nWhole < strWhole.size() && strWhole.at(nWhole).isSpace())
                ++nWhole;
        } else if (nWhole < strWhole.size() && strWhole.at(nWhole) == ch) {
            ++nWhole;
        } else {
            return -1;
        }
    }
    return nWhole;
}

// Reversing both texts lets HeldStart measure how much of the end of the text a shortened line
// shows, reading from its last character.
QString Reversed(QString str)
{
    std::reverse(str.begin(), str.end());
    return str;
}

// What is wrong with the wait box's line as it shows strWhole ("" when nothing): the line has two lines' room;
// a text they hold is shown whole, without a tip; a longer one is shown on both lines as a start and an end of
// it with "…" between them, its tip whole, and no room left: the same with one more character of its start, or
// one more of its end, does not fit in two lines. Whether a text fits is worked out here from the widths of its
// parts, against the room QLabel gives the text (half an "x" in from its frame) less the two pixels the box
// keeps free at the lines' ends and one for rounding.
std::string WaitLineFault(const QLabel& line, const QString& strWhole)
{
    const QFontMetricsF fm(line.font());
    // QLabel leaves an indent of half an "x" when it has a frame, and none otherwise.
    const int nIndent = line.frameWidth() > 0 ? QFontMetrics(line.font()).horizontalAdvance(QLatin1Char('x')) / 2 : 0;
    // The usable width is the label's contents less that indent and 3 px: 2 px the box keeps free
    // plus 1 px for rounding.
    const qreal rRoom = line.contentsRect().width() - nIndent - 3;
    // The first line as long as it may be leaves the second the least (a start grows, spaces at its end left out).
    const auto fitsTwoLines = [&](const QString& str) {
        qsizetype nFirst = 0;
        for (qsizetype nTooLong = str.size() + 1; nTooLong - nFirst > 1;) {
            const qsizetype n = (nFirst + nTooLong) / 2;
            if (fm.horizontalAdvance(str.left(n).trimmed()) <= rRoom)
                nFirst = n;
            else
                nTooLong = n;
        }
        return fm.horizontalAdvance(str.mid(nFirst).trimmed()) <= rRoom;
    };
    const QString strShown = line.text();
    const auto said = [&](const std::string& strWhat) {
        return strWhat + ": the line shows \"" + strShown.toStdString() + "\", its tip \"" +
               line.toolTip().toStdString() + "\"";
    };
    // Line breaks plus one is the number of lines shown; an ellipsis (U+2026) marks a shortened
    // text.
    const qsizetype nLines = strShown.count(QLatin1Char('\n')) + 1;
    const qsizetype nMark = strShown.indexOf(QChar(0x2026));
    // An unshortened line must hold all of strWhole, allowing for wraps at spaces, on at most two
    // lines, and with no tooltip.
    if (nMark < 0) {
        if (HeldStart(strWhole, strShown) != strWhole.size() || nLines > 2 || !line.toolTip().isEmpty())
            return said("not the whole text on at most two lines without a tip");
        return "";
    }
    if (fitsTwoLines(strWhole))
        return said("shortened though it fits in two lines");
    // nStart counts the characters of the text's start before the ellipsis, and nEnd those of its
    // end after it, found through the reversed texts.
    const qsizetype nStart = HeldStart(strWhole, strShown.left(nMark));
    const qsizetype nEnd = HeldStart(Reversed(strWhole), Reversed(strShown.mid(nMark + 1)));
    // A proper shortening keeps more than 8 characters of the start and at least one of the end,
    // leaves out at least one character, and has the whole text as its tooltip.
    if (nStart <= 8 || nEnd <= 0 || nStart + nEnd >= strWhole.size() || line.toolTip() != strWhole)
        return said("not a start and an end of the text, its tip whole");
    if (nLines != 2)
        return said("shortened on " + std::to_string(nLines) + " line(s), not on both");
    const QString strMark(QChar(0x2026));
    // The shortening must leave no room. If the text with one more character of its start, or one
    // more of its end, still fits in two lines, the line gives away space. The check applies only
    // when at least two characters are left out.
    if (nStart + nEnd + 1 < strWhole.size() &&
        (fitsTwoLines(strWhole.left(nStart + 1) + strMark + strWhole.right(nEnd)) ||
         fitsTwoLines(strWhole.left(nStart) + strMark + strWhole.right(nEnd + 1))))
        return said("shortened with room left for more of it");
    return "";
}

// The wait box's line while the question about another file revision is up, for file names of 70 to 150
// characters with and without spaces, in both languages: every text of the box drawn whole, and the line
// whole on its two lines, or shortened in its middle filling both (WaitLineFault).
TEST_F(EdsWizardTest, TheAnalysedFilesLineReadsWholeWhileTheReplaceQuestionIsUp)
{
    ST_EDS_FIXTURE f = Product(37, "Adapter");
    m_chosen = {Source("old.eds", EdsText(f))};
    RunChosenToFinish();
    f.strFileRevision = "2.0";
    const std::string strNew = EdsText(f);
    // A second file is chosen with each name, and the question about the adapter's other revision
    // comes up while the wait box is still showing the first file's line.
    const std::string strOther = EdsText(Product(38, "Other"));
    const char* const kNames[] = {"Adapter family X200 EtherNet-IP, two port switch, firmware 2 rev 3.eds",
                                  "ADAPTER_FAMILY_X200_ETHERNET_IP_TWO_PORT_SWITCH_FIRMWARE_2_REV_3.eds",
                                  "Adapter_family_X200_EtherNet-IP_two_port_switch_firmware_2_revision_3_for_the_line.eds",
                                  "ADAPTER FAMILY X200 ETHERNET-IP, TWO PORT SWITCH WITH RING, FIRMWARE 2 REVISION 3.eds",
                                  ("Adapter family X200 EtherNet-IP, two port switch with its ring, firmware 2 revision 3 "
                                   "for the packaging line of the second hall.eds")};
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    const QString strShots = QString::fromUtf8(TARVIC_BINARY_DIR) + "/screenshots/plugin-pages/";
    QDir().mkpath(strShots);
    std::string strFault;
    int nAsked = 0;
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        const std::string strLanguage = enLanguage == LANGUAGE_FRENCH ? "fr" : "en";
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Clear();
        int nName = 0;
        for (const char* pszName : kNames) {
            const std::string strCase = strLanguage + ", \"" + pszName + "\"";
            // The expected line is the analysing text for batch index 0 with the long file name,
            // in the current language.
            const QString strWhole =
                QString::fromUtf8(CheckedFormat(LoadUserString(IDS_DEV_ANALYZING), 0, CString(pszName)).GetString());
            const std::string strShot = "eds-wizard-wait-" + strLanguage + "-" + std::to_string(++nName);
            // Takes the place of the fixture's ask dialog for this name. It finds the visible
            // window holding the wait box's IDC_LINE control, records any cut text or fault in
            // that line, saves a picture, and accepts. TearDown still restores the handler saved
            // in SetUp.
            CEdsLibraryImport::SetAskDialog([&](BOOL, const CString&, BOOL& bDoNotAsk) {
                bDoNotAsk = FALSE;
                ++nAsked;
                QLabel* pLine = nullptr;
                for (QWidget* pWindow : QApplication::topLevelWidgets())
                    for (QWidget* pChild : pWindow->findChildren<QWidget*>())
                        if (pWindow->isVisible() && CWnd::FromHandle(pChild)->GetDlgCtrlID() == CWaitLoadDlg::IDC_LINE)
                            pLine = qobject_cast<QLabel*>(pChild);
                if (pLine == nullptr) {
                    strFault += "\n  " + strCase + ": no wait box";
                    return IDCANCEL;
                }
                for (const std::string& str : CutTextsOfWindow(*pLine->window()))
                    strFault += "\n  " + strCase + ": " + str;
                if (const std::string str = WaitLineFault(*pLine, strWhole); !str.empty())
                    strFault += "\n  " + strCase + ": " + str;
                pLine->window()->grab().save(strShots + QString::fromStdString(strShot) + ".png");
                return IDOK;
            });
            m_chosen = {Source(pszName, strNew), Source("other.eds", strOther)};
            Run([&](CWizardSheet& sheet) {
                Click(sheet, ID_WIZNEXT);
                Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
                Click(sheet, ID_WIZNEXT);
            });
            // The long-named source is removed after its run, so the source folder holds one of
            // these names at a time.
            fs::remove(Folder("source") + "/" + pszName);
        }
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Clear();
    // Two languages times five names gives ten questions, one per run.
    EXPECT_EQ(2 * static_cast<int>(std::size(kNames)), nAsked);
    EXPECT_EQ(strFault, "");
}

// The same line over generated file names, in both languages: every length from one that fits on one line to
// one far too long for two, words of small letters, of capitals (wider) and names without spaces. Some are
// shown whole and some shortened, each as WaitLineFault asks.
TEST_F(EdsWizardTest, TheAnalysedFilesLineFillsBothLinesBeforeItIsShortened)
{
    const std::string strWords = "Adapter family X200 EtherNet-IP two port switch with its ring firmware 2 revision 3 "
                                 "for the packaging line of the second hall beside the filling station";
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    std::string strFault;
    int nWhole = 0;
    int nShortened = 0;
    for (const EN_LANGUAGE enLanguage : {LANGUAGE_ENGLISH, LANGUAGE_FRENCH}) {
        SetResourceLanguage(enLanguage);
        CDialogTemplates::Clear();
        // The wait box is shown on its own, without a wizard, and only its line is changed for
        // each generated name.
        CWaitLoadDlg wait;
        wait.Show(CString(), LoadUserString(IDS_DEV_WAIT_ANALYZING));
        auto* pLine = qobject_cast<QLabel*>(wait.GetDlgItem(CWaitLoadDlg::IDC_LINE)->m_hWnd);
        ASSERT_NE(pLine, nullptr);
        // Lengths go from 30 characters up to the whole word list in steps of 5, each in three
        // forms: lower case, upper case (wider), and with spaces turned into underscores, so the
        // line cannot wrap at a space.
        for (size_t nLength = 30; nLength <= strWords.size(); nLength += 5) {
            std::string strLower = strWords.substr(0, nLength);
            std::string strUpper = strLower;
            std::string strJoined = strLower;
            std::transform(strUpper.begin(), strUpper.end(), strUpper.begin(),
                           [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
            std::replace(strJoined.begin(), strJoined.end(), ' ', '_');
            for (const std::string& strName : {strLower, strUpper, strJoined}) {
                // Index 7 sets the number shown in the line; only the line's text and layout are
                // checked here.
                const CString strText =
                    CheckedFormat(LoadUserString(IDS_DEV_ANALYZING), 7, CString((strName + ".eds").c_str()));
                wait.SetText1(strText);
                const QString strWhole = QString::fromUtf8(strText.GetString());
                if (pLine->text().contains(QChar(0x2026)))
                    ++nShortened;
                else
                    ++nWhole;
                for (const std::string& str : CutTextsOfWindow(*pLine->window()))
                    strFault += "\n  " + strName + ": " + str;
                if (const std::string str = WaitLineFault(*pLine, strWhole); !str.empty())
                    strFault += "\n  " + strName + ": " + str;
            }
        }
    }
    SetResourceLanguage(enPrevious);
    CDialogTemplates::Clear();
    // Over ten whole lines and over ten shortened ones are required, so both branches of
    // WaitLineFault are exercised.
    EXPECT_GT(nWhole, 10);
    EXPECT_GT(nShortened, 10);
    EXPECT_EQ(strFault, "");
}

// Through the plug-in's own questions: "Yes" with the box ticked is remembered
// in the options and in "option.ini", and the next revision is not asked about.
TEST_F(EdsWizardTest, AnsweredQuestionIsKeptInTheInsertOptions)
{
    // This test uses the plug-in's own question boxes, not the fixture's recording handler.
    InstallEdsImportDialogs();
    ST_EDS_FIXTURE f = Product(37, "Adapter");
    m_chosen = {Source("old.eds", EdsText(f))};
    RunChosenToFinish();
    std::vector<std::string> asked;
    QTimer answer;
    // Every 20 ms the timer looks for a modal box with the "do not ask" control. It records that
    // box's message, ticks the control and answers Yes; other modal windows are left alone.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* pModal = QApplication::activeModalWidget();
        CWnd* pDlg = pModal != nullptr ? CWnd::FromHandlePermanent(pModal) : nullptr;
        if (pDlg == nullptr || pDlg->GetDlgItem(CAskInsertEdsDlg::IDC_DO_NOT_ASK) == nullptr)
            return;
        asked.emplace_back(pDlg->GetDlgItem(CAskInsertEdsDlg::IDC_MESSAGE)->GetWindowText().GetString());
        static_cast<CDialog*>(pDlg)->CheckDlgButton(CAskInsertEdsDlg::IDC_DO_NOT_ASK, BST_CHECKED);
        pDlg->SendMessage(WM_COMMAND, MAKEWPARAM(IDYES, BN_CLICKED), 0);
    });
    answer.start(20);
    // Revision 2.0 raises the question, and the ticked answer is then kept, so 3.0 is added with
    // no question; a single entry in asked shows this.
    for (const char* pszRevision : {"2.0", "3.0"}) {
        f.strFileRevision = pszRevision;
        m_chosen = {Source(std::string("rev") + pszRevision + ".eds", EdsText(f))};
        Run([&](CWizardSheet& sheet) {
            Click(sheet, ID_WIZNEXT);
            Click(sheet.m_location, CPageDirectory::IDC_BROWSE);
            Click(sheet, ID_WIZNEXT);
            ASSERT_EQ(1u, sheet.m_location.GetBatch().size());
            EXPECT_EQ(CEdsLibraryImport::EN_IMPORTED, sheet.m_location.GetBatch()[0].byStatus);
        });
    }
    answer.stop();
    ASSERT_EQ(1u, asked.size());
    EXPECT_EQ("An EDS for the same Adapter device but with different file version is already device library.\n"
              "Do you want to add this file?", asked[0]);
    UINT nValue = 0;
    GetDisplayOptions()->GetValue("DISPLAY_ASK_INSERT", nValue);
    EXPECT_EQ(1u, nValue);
    GetDisplayOptions()->GetValue("STORE_INSERT", nValue);
    EXPECT_EQ(1u, nValue);
    // Both options are 1 in memory and in option.ini, so the choice outlives the window.
    EXPECT_EQ(1u, GetPrivateProfileInt("Option", "DISPLAY_ASK_INSERT", 0, Library("option.ini").c_str()));
    EXPECT_EQ(1u, GetPrivateProfileInt("Option", "STORE_INSERT", 0, Library("option.ini").c_str()));
}

TEST_F(EdsWizardTest, InsertOptionsLoadWhatTheFileHasAndSaveAllThree)
{
    // The file holds only DISPLAY_ASK_INSERT. STORE_INSERT is set to 5 in memory and is expected
    // to keep that value, since a key absent from the file leaves its option unchanged.
    fs::remove(Library("option.ini"));
    WritePrivateProfileString("Option", "DISPLAY_ASK_INSERT", "1", Library("option.ini").c_str());
    GetDisplayOptions()->SetValue("STORE_INSERT", static_cast<UINT>(5));
    LoadInsertOptions();
    UINT nValue = 0;
    GetDisplayOptions()->GetValue("DISPLAY_ASK_INSERT", nValue);
    EXPECT_EQ(1u, nValue);
    GetDisplayOptions()->GetValue("STORE_INSERT", nValue);
    EXPECT_EQ(5u, nValue);
    SaveInsertOptions();
    // 9999 is returned only for an absent key, so each of the three options must have been written
    // by the save.
    for (const char* psz : {"DISPLAY_NOT_INSERTED", "DISPLAY_ASK_INSERT", "STORE_INSERT"})
        EXPECT_NE(9999u, GetPrivateProfileInt("Option", psz, 9999, Library("option.ini").c_str())) << psz;
}

TEST_F(EdsWizardTest, FileAlreadyExistDialogsReadTheBoxOnYesAndCloseOnly)
{
    // The box is ticked before either button. On No the dialog ends with IDCANCEL and m_bDoNotAsk
    // stays FALSE; only Yes, ending with IDOK, takes the ticked box.
    for (UINT nButton : {static_cast<UINT>(IDNO), static_cast<UINT>(IDYES)}) {
        CAskInsertEdsDlg dlg;
        dlg.m_strMessage = "An EDS for the same Adapter device but with different file version is already device "
                           "library.\nDo you want to add this file?";
        QTimer::singleShot(0, [&] {
            dlg.CheckDlgButton(CAskInsertEdsDlg::IDC_DO_NOT_ASK, BST_CHECKED);
            if (nButton == IDNO)
                Shot(dlg, "eds-wizard-ask-insert");
            dlg.SendMessage(WM_COMMAND, MAKEWPARAM(nButton, BN_CLICKED), 0);
        });
        const INT_PTR nEnd = dlg.DoModal();
        EXPECT_EQ(nButton == IDYES ? IDOK : IDCANCEL, nEnd);
        EXPECT_EQ(nButton == IDYES ? TRUE : FALSE, dlg.m_bDoNotAsk);
    }
    // The duplicate box offers only OK, and OK takes the ticked "do not ask" box.
    CDuplicateEdsDlg dlg;
    dlg.m_strMessage = "A duplicate EDS for the same Adapter device is already in the device library.\nThis file will "
                       "not be inserted.";
    QTimer::singleShot(0, [&] {
        dlg.CheckDlgButton(CDuplicateEdsDlg::IDC_DO_NOT_ASK, BST_CHECKED);
        Shot(dlg, "eds-wizard-duplicate");
        dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    dlg.DoModal();
    EXPECT_TRUE(dlg.m_bDoNotAsk);
}

} // namespace
