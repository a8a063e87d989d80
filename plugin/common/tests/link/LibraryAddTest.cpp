// Adding EDS files to the device library, and the file-exists question.
#include "LinkTestSupport.h"

#include "common/BaseRules.h"
#include "common/FileExistDialog.h"
#include "common/LinkResource.h"

#include <QAbstractButton>
#include <QDir>
#include <QTimer>

#include <filesystem>

namespace {
// Read by CTestAddLoadSave. When FALSE, it makes no node, so a test can see what an add does
// without a new node. SetUp sets it back to TRUE for each test.
BOOL g_bCreateNodes = TRUE;
} // namespace

// Makes the library node of a file: a group under the root with its name.
class CTestAddLoadSave : public CBaseRuleLoadSave
{
    DECLARE_DYNCREATE(CTestAddLoadSave)
public:
    // Adds the node under key "EDS" with an automatic index, so many library files can coexist
    // under one key. It then inserts the node's tree item with the file name as label. It returns
    // null, making nothing, when switched off or when given no profile.
    CAppParamGroup* CreateNodeFromFile(CAppParamGroup* pProfile, CString strFile) override
    {
        if (!g_bCreateNodes || pProfile == nullptr)
            return nullptr;
        CBaseLnkConfig* pLink = GetLink();
        auto* pNode = new CAppParamGroup(strFile);
        pNode->SetKey("EDS");
        pNode->SetAlias("EDS_ENTRY");
        pNode->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(strFile);
        // From here on the pointer SetAt hands back is used, and that is the node whose item is
        // inserted and returned.
        pNode = pLink->GetConfigRoot()->SetAt("EDS", pNode, CAppParamGroup::EN_ADD_AUTO_INDEX);
        pLink->InsertEquipmentNode(pNode, strFile, pLink->GetConfigRoot(), TRUE);
        return pNode;
    }
    DECLARE_REGISTER_CLASS()
};
IMPLEMENT_DYNCREATE(CTestAddLoadSave, CBaseRuleLoadSave)
IMPLEMENT_REGISTER_CLASS(CTestAddLoadSave, "Rule TestAddLoadSave")
void CTestAddLoadSave::_ResourcesInit(CAppResources*) {}

class LibraryAddTest : public CLinkTest
{
protected:
    void SetUp() override
    {
        CLinkTest::SetUp();
        g_bCreateNodes = TRUE;
        // Must be set before Open, because Open runs OnUserInit, where the window's resources are
        // built. The filler names this rule as SYS_LOADSAVE and provides an EQUIPMENT_FILE
        // profile.
        SetResourcesFiller([](CAppResources* p) {
            AddEntry(ProfileOf(p, "SYS_CONFIG"), "SYS_LOADSAVE", "TestAddLoadSave");
            ProfileOf(p, "EQUIPMENT_FILE");
        });
        WriteDescription("Lib", "");
        Open(GetEquipListLink(), m_host, FALSE, "Lib");
        GetEquipListLink()->OnUserActive();
        // The file-exists question is answered by a lambda that records the asked name and returns
        // the fixture's scripted answers. CLinkTest::TearDown clears it again before the fixture
        // goes away.
        CBaseLnkConfig::SetAskFileExists([this](const CString& strFile, int& nChoice, BOOL& bDontAsk) {
            m_asked.emplace_back(strFile.GetString());
            nChoice = m_nChoice;
            bDontAsk = m_bDontAsk;
            return m_nEnd;
        });
    }
    std::string Library(const char* pszName) const { return Folder("library") + "/" + pszName; }
    std::string Source(const char* pszName) const { return Folder("source") + "/" + pszName; }
    // The library nodes' file names, in the root's order.
    std::vector<std::string> Nodes() const
    {
        std::vector<std::string> names;
        CAppParamGroup* pRoot = GetEquipListLink()->GetConfigRoot();
        POSITION pos = pRoot->GetStartPosition();
        while (pos != nullptr) {
            CString strName;
            pRoot->GetNextPtr(pos)->GetGroup()->GetValue("INF_FILE_NAME", strName);
            names.emplace_back(strName.GetString());
        }
        return names;
    }
    // An empty path ends the current sequence of adds, as the sequence test shows: the next
    // existing file is asked about again.
    void Add(const std::string& strPath) { GetEquipListLink()->AddEquipment(strPath.c_str()); }

    CTreeHost m_host;
    // The file names the question was asked about, in order.
    std::vector<std::string> m_asked;
    // The defaults add a clashing file beside the old one, ask again next time, and answer IDNO.
    int m_nChoice = CBaseLnkConfig::ADD_BESIDE;
    BOOL m_bDontAsk = FALSE;
    int m_nEnd = IDNO;
};

TEST_F(LibraryAddTest, ANewFileIsCopiedAndGetsItsNode)
{
    WriteFile(Source("Pump.eds"), "pump");
    Add(Source("Pump.eds"));
    // A file not yet in the library is copied without a question and gets its node and a selected
    // tree item.
    EXPECT_EQ(CTempDir::ReadText(Library("Pump.eds")), "pump");
    EXPECT_EQ(Nodes(), (std::vector<std::string>{"Pump.eds"}));
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(m_host.Dump(), "Pump.eds\n");
    EXPECT_NE(m_host.Tree().GetSelectedItem(), nullptr);
}

TEST_F(LibraryAddTest, AddBesideTakesTheFirstFreePrefix)
{
    WriteFile(Library("X.eds"), "old");
    WriteFile(Library("1_X.eds"), "older");
    WriteFile(Source("X.eds"), "new");
    Add(Source("X.eds"));
    // The question names the plain file name, not its path.
    EXPECT_EQ(m_asked, (std::vector<std::string>{"X.eds"}));
    // X.eds and 1_X.eds are taken, so the first free prefix is 2, giving 2_X.eds. The old X.eds
    // keeps its text.
    EXPECT_EQ(CTempDir::ReadText(Library("2_X.eds")), "new");
    EXPECT_EQ(CTempDir::ReadText(Library("X.eds")), "old");
    EXPECT_EQ(Nodes(), (std::vector<std::string>{"2_X.eds"}));
    EXPECT_EQ(m_host.Dump(), "2_X.eds\n");
}

TEST_F(LibraryAddTest, ReplaceCopiesOverAndReplacesTheNode)
{
    WriteFile(Source("X.eds"), "first");
    Add(Source("X.eds"));
    WriteFile(Source("X.eds"), "second");
    // Choosing ADD_REPLACE and answering IDYES copies over the old file.
    m_nChoice = CBaseLnkConfig::ADD_REPLACE;
    m_nEnd = IDYES;
    Add(Source("X.eds"));
    EXPECT_EQ(CTempDir::ReadText(Library("X.eds")), "second");
    EXPECT_EQ(Nodes(), (std::vector<std::string>{"X.eds"}));
    EXPECT_EQ(m_host.Tree().GetCount(), 1u);
    // No temporary file is left beside it.
    int nFiles = 0;
    // Only one regular file may remain in the library after the replace.
    for (const auto& entry : std::filesystem::directory_iterator(Folder("library")))
        nFiles += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(nFiles, 1);
}

TEST_F(LibraryAddTest, AFileOfTheLibraryItselfCopiesNothingAndReplacesItsNode)
{
    WriteFile(Source("X.eds"), "x");
    Add(Source("X.eds"));
    POSITION first = GetEquipListLink()->GetConfigRoot()->GetStartPosition();
    CAppParam* pOld = GetEquipListLink()->GetConfigRoot()->GetNextPtr(first);
    // A file already in the library needs no copy and no question, yet its node is made anew: the
    // first child of the root is a different object afterwards.
    Add(Library("X.eds"));
    EXPECT_TRUE(m_asked.empty());
    EXPECT_EQ(Nodes(), (std::vector<std::string>{"X.eds"}));
    POSITION pos = GetEquipListLink()->GetConfigRoot()->GetStartPosition();
    EXPECT_NE(GetEquipListLink()->GetConfigRoot()->GetNextPtr(pos), pOld);
    EXPECT_EQ(m_host.Tree().GetCount(), 1u);
}

TEST_F(LibraryAddTest, TheAnswerHoldsForTheSequenceOnly)
{
    for (const char* psz : {"A.eds", "B.eds", "C.eds"}) {
        WriteFile(Library(psz), "old");
        WriteFile(Source(psz), "new");
    }
    // With "don't ask" set, the answer given for A.eds is reused for B.eds, which goes beside as
    // 1_B.eds without a question.
    m_bDontAsk = TRUE;
    Add(Source("A.eds"));
    Add(Source("B.eds"));
    EXPECT_EQ(m_asked, (std::vector<std::string>{"A.eds"}));
    EXPECT_EQ(CTempDir::ReadText(Library("1_B.eds")), "new");
    Add("");
    // After Add(""), C.eds is asked about again, although "don't ask" is still set.
    Add(Source("C.eds"));
    EXPECT_EQ(m_asked, (std::vector<std::string>{"A.eds", "C.eds"}));

    // Cancel skips the rest of its sequence.
    Add("");
    m_asked.clear();
    // Cancel applies to A.eds, which would have become 2_A.eds because 1_A.eds was made above.
    // D.eds is still copied, as it needs no answer.
    m_nEnd = IDCANCEL;
    WriteFile(Source("D.eds"), "d");
    Add(Source("A.eds"));
    Add(Source("D.eds"));
    EXPECT_EQ(m_asked, (std::vector<std::string>{"A.eds"}));
    EXPECT_FALSE(std::filesystem::exists(Library("2_A.eds")));
    EXPECT_TRUE(std::filesystem::exists(Library("D.eds"))) << "a file not in the library yet needs no answer";
}

TEST_F(LibraryAddTest, AFailedCopyIsSaidAndKeepsTheOldNode)
{
    WriteFile(Source("X.eds"), "x");
    Add(Source("X.eds"));
    m_nChoice = CBaseLnkConfig::ADD_REPLACE;
    m_nEnd = IDYES;
    // A source that does not exist cannot be copied. The message comes at level 0, and the node
    // and library file stay as they were.
    Add(Folder("source") + "/gone/X.eds");
    EXPECT_TRUE(m_output.Has("gone/X.eds could not be copied into the device library", 0));
    EXPECT_EQ(Nodes(), (std::vector<std::string>{"X.eds"}));
    EXPECT_EQ(CTempDir::ReadText(Library("X.eds")), "x");

    // No node made: the old one stays.
    Add("");
    // With node creation off, re-adding the library's own file keeps the old node and its single
    // tree item.
    g_bCreateNodes = FALSE;
    Add(Library("X.eds"));
    EXPECT_EQ(Nodes(), (std::vector<std::string>{"X.eds"}));
    EXPECT_EQ(m_host.Tree().GetCount(), 1u);
}

TEST_F(LibraryAddTest, StoredFileNamesArePlainNamesOfTheLibrary)
{
    WriteFile(Library("Here.eds"), "h");
    WriteFile(Folder("config") + "/Outside.eds", "o");
    CAppParamGroup* pRoot = GetEquipListLink()->GetConfigRoot();
    // Only plain names of files present in the library count as found. Paths leading out of it, in
    // either separator, names inside subfolders and ".." do not. The empty name is expected to
    // count as found.
    const struct {
        const char* pszName;
        BOOL bFound;
    } kCases[] = {{"Here.eds", TRUE},         {"", TRUE},
                  {"Missing.eds", FALSE},     {"../config/Outside.eds", FALSE},
                  {"..\\config\\Outside.eds", FALSE}, {"sub/Here.eds", FALSE},
                  {"..", FALSE}};
    int n = 0;
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.pszName);
        auto* pNode = new CAppParamGroup(c.pszName);
        pNode->SetAt("INF_FILE_NAME", new CAppParamValue("File"))->SetValue(CString(c.pszName));
        // Keys N0, N1, and so on keep every case in a node of its own.
        pNode = pRoot->SetAt(CheckedFormat("N%d", n++), pNode);
        CString strName;
        EXPECT_EQ(GetEquipListLink()->FindEquipmentFile(pNode, strName), c.bFound);
        HTREEITEM hItem = GetEquipListLink()->InsertEquipmentNode(pNode, "Label", pRoot, TRUE);
        // An item whose file is not found shows " EDS not found" after its label.
        EXPECT_EQ(m_host.Tree().GetItemText(hItem), c.bFound ? "Label" : "Label EDS not found");
        EXPECT_FALSE(GetEquipListLink()->GetTreeNode()->IsCallbackItems()) << "the library tree keeps fixed texts";
    }
}

TEST_F(LibraryAddTest, TheQuestionDialog)
{
    for (int nButton : {IDYES, IDNO}) {
        // The dialog is built afresh for each button, so the check box starts clear each time.
        CFileExistDialog dialog;
        dialog.m_strFileName = "Pump P-20.eds";
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            CString strText;
            dialog.GetDlgItemText(IDC_FILE_EXIST_TEXT, strText);
            EXPECT_EQ(strText, "Pump P-20.eds already exists in the device library. Replace it?");
            // The "don't ask" box is ticked only on the IDNO pass, and that pass also saves the
            // screenshot.
            if (nButton == IDNO) {
                dialog.CheckDlgButton(IDC_FILE_EXIST_DONT_ASK, BST_CHECKED);
                const QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/screenshots/plugin-link");
                QDir().mkpath(dir);
                dialog.m_hWnd->grab().save(dir + "/file-exists.png");
            }
            auto* pButton = qobject_cast<QAbstractButton*>(dialog.GetDlgItem(nButton)->m_hWnd);
            ASSERT_NE(pButton, nullptr);
            pButton->click();
        });
        // A single-shot timer of zero fires once the modal loop runs, so the lambda reads and
        // clicks the dialog from inside DoModal.
        timer.start(0);
        EXPECT_EQ(dialog.DoModal(), nButton);
        // IDYES is expected to give choice 0 and IDNO choice 1. m_bDontAsk is expected to be 1
        // only when the box was ticked.
        EXPECT_EQ(dialog.m_nChoice, nButton == IDYES ? 0 : 1);
        EXPECT_EQ(dialog.m_bDontAsk, nButton == IDNO ? 1 : 0);
    }
}
