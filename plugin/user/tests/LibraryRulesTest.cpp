// The device library window with its own rules: the library's load from the
// catalogue, the full analysis of a library file, the catalogue's save and
// removals.
#include "LibraryFixtures.h"
#include "LinkTestSupport.h"

#include "edscore/AnalyzeEDS.h"
#include "edscore/EdsKeys.h"
#include "user/EdsLibrary.h"
#include "edscore/EdsServices.h"
#include "user/UserRuleCommands.h"
#include "user/UserRuleLoadEds.h"

#include "common/PluginGlobals.h"

#include "platform/ProfileFile.h"
#include "platform/Resource.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/Controls.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppException.h"
#include "vantor/AppParamValue.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// TARVIC_SOURCE_DIR comes from the build and points at the source tree, whose data folder holds
// the shipped library files the tests copy in.
std::string DataDir()
{
    return std::string(TARVIC_SOURCE_DIR) + "/data";
}

// Each test starts with a library folder holding the shipped templates and generic EDS files.
// Wait-window calls are recorded in order, and display options are installed before the library
// window is opened.
class LibraryRulesTest : public CLinkTest
{
protected:
    void SetUp() override
    {
        CLinkTest::SetUp();
        // An ASSERT in SetUp ends the setup, and gtest then skips the test body.
        ASSERT_TRUE(RegisterLibraryRuleClasses());
        // The config EDS folder is where UseConfiguration's files are written for the
        // project-import tests.
        fs::create_directories(Folder("config") + "/EDS");
        // The installed library description with its rule slots and orders.
        CopyShipped("lib_tcp");
        // These seven files are what a normal load expects. Single tests delete one of them, such
        // as rackopt.qn or QNAdvance.EDS, to reach the error paths.
        for (const char* psz : {"template.qn", "rackopt.qn", "QNEMOnly.eds", "QNGeneric.eds", "QNAdvance.EDS",
                 "QNGenericChassis.eds", "QNLocalSlave.eds"})
            fs::copy_file(DataDir() + "/eds/" + psz, Library(psz), fs::copy_options::overwrite_existing);
        // DISPLAY_CATALOG_PRODUCT starts at 0, so labels show the product name until a test sets
        // it to 1.
        auto* pOptions = new CAppParamGroup("Display");
        pOptions->SetKey("DISPLAY_OPTIONS");
        pOptions->SetAt("DISPLAY_CATALOG_PRODUCT", new CAppParamValue("Catalog"))->SetValue(static_cast<UINT>(0));
        SetDisplayOptions(pOptions);
        // The show, text and hide callbacks each push one line into m_wait. A test can then
        // compare the exact sequence, or check that no wait window was used.
        SetLibraryWait({[this](const CString& strTitle, const CString& strText) {
                            m_wait.push_back("show " + std::string(strTitle.GetString()) + " | " + strText.GetString());
                        },
            [this](const CString& strText) { m_wait.push_back(strText.GetString()); },
            [this] { m_wait.emplace_back("hide"); }});
    }
    // The globals point into this fixture (m_tpfIn) or hold callbacks that capture this. They are
    // reset before the base teardown so no later test sees them.
    void TearDown() override
    {
        g_dwLaunchMode = 0;
        g_pTpfInParam = nullptr;
        SetLibraryWait({});
        SetEdsServices(ST_EDS_SERVICES());
        CLinkTest::TearDown();
    }

    // Library("") gives the folder path with its trailing slash, which the messages in the tests
    // expect.
    std::string Library(const char* pszName) const { return Folder("library") + "/" + pszName; }

    // Opens the library window and activates it once (its first load).
    void OpenLibrary(bool bActivate = true)
    {
        // Open must come before the services are built, because GetLibraryRoot and
        // GetEdsLibraryPath answer for the window this call opens.
        Open(GetEquipListLink(), m_host, FALSE, "lib_tcp");
        // The window keeps its option across tests.
        GetEquipListLink()->SetOptionIndex(0);
        // The services tie the EDS code to this window's library root and path, and send its
        // messages to m_output where tests search them.
        ST_EDS_SERVICES services;
        services.pLibraryRoot = GetLibraryRoot();
        services.pOutput = &m_output;
        services.strEdsLibraryPath = GetEdsLibraryPath();
        SetEdsServices(services);
        // Inside a void helper, a failed ASSERT only returns from the helper, so the window is
        // then left unactivated.
        ASSERT_NE(GetLoadEdsRule(), nullptr);
        // Passing false leaves the first load undone, for tests that read the option names or
        // activate later themselves.
        if (bActivate)
            GetEquipListLink()->OnUserActive();
    }

    // Collects the root's direct children whose key matches EDS_GROUP*, in the root's own order,
    // which the tests compare with the catalogue order.
    std::vector<CAppParamGroup*> Entries() const
    {
        std::vector<CAppParamGroup*> entries;
        CAppParamGroup* pRoot = GetLibraryRoot();
        POSITION pos = pRoot->GetStartPosition();
        // GetNextPtr advances pos and returns null after the last match, which ends the loop.
        while (CAppParam* p = pRoot->GetNextPtr("EDS_GROUP*", pos))
            entries.push_back(p->GetGroup());
        return entries;
    }

    static std::string Value(CAppParamGroup* pGroup, const char* pszKey)
    {
        CString str;
        if (!pGroup->GetValue(pszKey, str))
            return "<none>";
        return str.GetString();
    }

    void WriteLibraryEds(const char* pszName, const ST_EDS_FIXTURE& f) const { WriteFile(Library(pszName), EdsText(f)); }

    // The open configuration uses these EDS files; the host started the tool in the mode.
    void UseConfiguration(std::initializer_list<const char*> files, DWORD dwLaunchMode, const char* pszOpening)
    {
        // Builds SYS_ROOT, then CHANNEL, then an EDS list holding the given names with indices 0,
        // 1, 2 and so on, in the order given. This is where the library looks for the
        // configuration's EDS files.
        auto* pRoot = new CAppParamGroup("Root");
        pRoot->SetKey("SYS_ROOT");
        auto* pChannel = new CAppParamGroup("Channel");
        pRoot->SetAt("CHANNEL", pChannel);
        auto* pList = new CAppParamEnumSingle("EDS");
        DWORD dw = 0;
        for (const char* psz : files)
            pList->AddEntry(dw++, psz);
        pChannel->SetAt("EDS", pList);
        GetUserConfigLink()->SetConfigRoot(pRoot);
        // The launch mode and the opening mode together decide whether the library import runs.
        // OtherStartsImportNothing changes one of them at a time.
        g_dwLaunchMode = dwLaunchMode;
        m_tpfIn.ProjectOpeningMode = pszOpening;
        // The global points at the member, so m_tpfIn must outlive the test body. TearDown clears
        // the pointer.
        g_pTpfInParam = &m_tpfIn;
    }
    std::string ConfigEds(const char* pszName) const { return Folder("config") + "/EDS/" + pszName; }

    // m_host supplies the tree control and dialog that the library window draws into. Dump and
    // Shot read it back.
    CTreeHost m_host;
    std::vector<std::string> m_wait;
    ST_TPF_IN_PARAM m_tpfIn;
};

// Message at kind 2 that the project import writes once it has copied files into the library.
const char* const kUpdated =
    "This Tarvic has updated the device library with the EDS files needed to the configuration.";

// One chassis entry and two module entries, with CRLF line ends and Choice 1. The adapter entry
// carries an escaped ampersand and the non-numeric type "2x". The last entry has only a file name,
// a product name and a type.
const char* const kCatalogue =
    "<List_EDS XML_Version=\"1.0.0\" Choice=\"1\">\r\n"
    "  <Chassis>\r\n"
    "    <File FileName=\"0001001600200101.eds\" VendCode=\"1\" ProdName=\"Rack 4\" MajRev=\"1\" MinRev=\"1\" "
    "EDS_Type=\"0\"/>\r\n"
    "  </Chassis>\r\n"
    "  <Module>\r\n"
    "    <File FileName=\"0001000C00250201.eds\" VendCode=\"1\" VendName=\"M &amp; N\" Catalog=\"C-1\" ProdType=\"12\" "
    "ProdTypeStr=\"Adapter\" MajRev=\"2\" MinRev=\"1\" ProdName=\"Adapter X\" EDS_Type=\"2x\"/>\r\n"
    "    <File FileName=\"0001001600210101.eds\" ProdName=\"Module\" EDS_Type=\"1\"/>\r\n"
    "  </Module>\r\n"
    "</List_EDS>\r\n";

TEST_F(LibraryRulesTest, LoadBuildsOneEntryPerCatalogueEntryWithoutOpeningTheirFiles)
{
    // Without QNAdvance.EDS the load reports its absence at kind 1, with no box, and still goes on
    // to read the catalogue.
    fs::remove(Library("QNAdvance.EDS"));
    WriteFile(Library("edslist.xml"), kCatalogue);
    OpenLibrary();

    const std::string strAdvance = Library("QNAdvance.EDS");
    ASSERT_FALSE(m_output.m_messages.empty());
    EXPECT_TRUE(m_output.Has("The generic EDS " + strAdvance + " is not found.\n", 1));
    EXPECT_TRUE(m_boxes.empty());
    // One "Adding node" line per catalogue entry, in file order, between one show and one hide.
    // None of the three listed files exists in the folder, so entries come from the catalogue
    // alone.
    EXPECT_EQ(m_wait, (std::vector<std::string>{"show Loading XML base | Please wait loading of device library:",
                          "Adding node for 0001001600200101.eds", "Adding node for 0001000C00250201.eds",
                          "Adding node for 0001001600210101.eds", "hide"}));
    // Choice="1" in the catalogue overrides the index 0 that OpenLibrary set.
    EXPECT_EQ(GetEquipListLink()->GetOptionIndex(), 1u);

    const std::vector<CAppParamGroup*> entries = Entries();
    ASSERT_EQ(entries.size(), 3u);
    // The chassis entry (type 0) and the type-1 module entry both land under KEY_OTHER_EDS. Only
    // the type-2 adapter goes under KEY_ETHERNETIP.
    EXPECT_STREQ(entries[0]->GetRef(), KEY_OTHER_EDS);
    EXPECT_EQ(Value(entries[0], KEY_EDS_TYPE), "0");
    CAppParamGroup* pAdapter = entries[1];
    EXPECT_STREQ(pAdapter->GetName(nullptr), "Adapter X");
    EXPECT_STREQ(pAdapter->GetRef(), KEY_ETHERNETIP); // "2x" is no number: type 2
    EXPECT_EQ(Value(pAdapter, KEY_EDS_TYPE), "2");
    // The catalogue's &amp; is decoded when the value is stored.
    EXPECT_EQ(Value(pAdapter, EDS_DEVICE_VENDNAME), "M & N");
    EXPECT_EQ(Value(pAdapter, EDS_DEVICE_MAJREV), "2");
    EXPECT_EQ(Value(pAdapter, EDS_DEVICE_PRODTYPESTR), "Adapter");
    EXPECT_EQ(Value(pAdapter, KEY_INF_CATALOG), "C-1");
    EXPECT_EQ(Value(pAdapter, KEY_INF_FILE_NAME), "0001000C00250201.eds");
    // Flag 1 is the hidden mark that the display filter sets. A freshly loaded entry does not
    // carry it.
    EXPECT_FALSE(pAdapter->IsFlagsEnable(1));
    EXPECT_STREQ(entries[2]->GetRef(), KEY_OTHER_EDS);

    // The second activation only rebuilds the tree.
    m_wait.clear();
    // A second activation must not show the wait window again or duplicate entries.
    GetEquipListLink()->OnUserActive();
    EXPECT_TRUE(m_wait.empty());
    EXPECT_EQ(Entries().size(), 3u);
}

TEST_F(LibraryRulesTest, InsertOptionsComeFromOptionIniAndGoBack)
{
    // The group must already hold these keys: only keys present in the group take values from
    // option.ini.
    for (const char* psz : {"STORE_INSERT", "DISPLAY_ASK_INSERT"})
        GetDisplayOptions()->SetAt(psz, new CAppParamValue(psz))->SetValue(static_cast<UINT>(0));
    const std::string strIni = Library("option.ini");
    WritePrivateProfileString("Option", "STORE_INSERT", "1", strIni.c_str());
    // 9999 and a key the group lacks show the two cases the load passes over.
    WritePrivateProfileString("Option", "DISPLAY_ASK_INSERT", "9999", strIni.c_str());
    WritePrivateProfileString("Option", "DISPLAY_NOT_INSERTED", "1", strIni.c_str());
    OpenLibrary();
    UINT nValue = 7;
    ASSERT_TRUE(GetDisplayOptions()->GetValue("STORE_INSERT", nValue));
    EXPECT_EQ(nValue, 1u);
    ASSERT_TRUE(GetDisplayOptions()->GetValue("DISPLAY_ASK_INSERT", nValue));
    EXPECT_EQ(nValue, 0u); // 9999 counts as absent
    EXPECT_EQ(GetDisplayOptions()->_GetAt("DISPLAY_NOT_INSERTED"), nullptr); // the group lacks it: passed over

    GetDisplayOptions()->SetValue("DISPLAY_ASK_INSERT", static_cast<UINT>(1));
    // The save writes the group's values back. DISPLAY_NOT_INSERTED, which the group lacks, keeps
    // its 1 in the file.
    SaveInsertOptions();
    EXPECT_EQ(GetPrivateProfileInt("Option", "DISPLAY_ASK_INSERT", 0, strIni.c_str()), 1u);
    EXPECT_EQ(GetPrivateProfileInt("Option", "DISPLAY_NOT_INSERTED", 0, strIni.c_str()), 1u);
}

TEST_F(LibraryRulesTest, MissingRackTemplateStopsTheLoadWithAnEmptyLibrary)
{
    fs::remove(Library("rackopt.qn"));
    WriteFile(Library("edslist.xml"), kCatalogue);
    OpenLibrary();
    ASSERT_EQ(m_boxes.size(), 1u);
    // A missing rackopt.qn is fatal: one box naming the full path, no entries and no wait window.
    EXPECT_EQ(m_boxes[0], "Fatal error. Impossible to open " + Library("rackopt.qn") +
                              ". This file is necessary to use this Tarvic.");
    EXPECT_TRUE(Entries().empty());
    EXPECT_TRUE(m_wait.empty());
    // No catalogue was loaded: the save writes nothing and keeps the file.
    EXPECT_TRUE(GetEquipListLink()->GetLoadSaveRule()->Save());
    EXPECT_EQ(CTempDir::ReadText(Library("edslist.xml")), kCatalogue);
}

TEST_F(LibraryRulesTest, WithoutChoiceTheFourthOptionIsSelected)
{
    // With no Choice attribute the option index falls to 3, and empty Chassis and Module give no
    // entries.
    WriteFile(Library("edslist.xml"), "<List_EDS><Chassis/><Module/></List_EDS>");
    OpenLibrary();
    EXPECT_EQ(GetEquipListLink()->GetOptionIndex(), 3u);
    EXPECT_TRUE(Entries().empty());
}

// A catalogue that cannot be read is kept aside and made again from the library's files, on disk at once;
// the files are only read: a replaced revision's ".bak" and a file whose identity names another file are
// left as they are and not catalogued.
TEST_F(LibraryRulesTest, UnreadableCatalogueIsKeptAsideAndMadeAgainFromTheLibraryFiles)
{
    // This file is written first with revision 2. The .bak copy differs only by file revision 0.9
    // and must be ignored by the rebuild.
    ST_EDS_FIXTURE f;
    f.nMajor = 2;
    f.strProdName = "Adapter X";
    WriteLibraryEds("0001000C00250201.eds", f);
    f.strFileRevision = "0.9";
    WriteLibraryEds("0001000C00250201.eds.bak", f);
    f.nMajor = 1;
    f.nCode = 38;
    f.strProdName = "Second";
    // Two MODULE texts follow: one named after its own identity, and one named 0099 whose identity
    // (code 39) names another file.
    f.nKind = ST_EDS_FIXTURE::MODULE;
    WriteLibraryEds("0001000C00260101.eds", f);
    f.nCode = 39;
    WriteLibraryEds("0001000C00990101.eds", f); // its identity names 0001000C00270101.eds
    const std::string strBak = CTempDir::ReadText(Library("0001000C00250201.eds.bak"));
    // The first 120 characters stop inside the first File element, so the XML is left unclosed and
    // cannot be read.
    const std::string strCut(kCatalogue, 120);
    WriteFile(Library("edslist.xml"), strCut);

    OpenLibrary();
    // The damaged catalogue is moved aside byte for byte before a new one is written.
    EXPECT_EQ(CTempDir::ReadText(Library("edslist.xml.bad")), strCut);
    const std::string strCatalogue = Library("edslist.xml");
    // Two entries: the .bak and the file whose name disagrees with its identity are left out. The
    // message is at kind 1.
    EXPECT_TRUE(m_output.Has("The damaged device library catalogue " + strCatalogue + " was set aside as " +
                                 strCatalogue + ".bad and made again from the EDS files of the library folder: 2 entries.",
                             1));
    std::vector<std::string> names;
    for (CAppParamGroup* pEntry : Entries())
        names.push_back(Value(pEntry, KEY_INF_FILE_NAME) + " " + pEntry->GetName(nullptr).GetString());
    EXPECT_EQ(names, (std::vector<std::string>{"0001000C00250201.eds Adapter X", "0001000C00260101.eds Second"}));

    // Written before anything else is done, and read back whole by the next start.
    CEdsCatalog again;
    // A fresh CEdsCatalog reads the rebuilt file from disk, showing it was written during the load
    // and not at a later save. The streamed text shows the file when the load fails.
    ASSERT_TRUE(again.Load(strCatalogue)) << CTempDir::ReadText(strCatalogue);
    EXPECT_NE(again.FindCatalogEntry("0001000C00250201.eds", 0), nullptr);
    EXPECT_NE(again.FindCatalogEntry("0001000C00260101.eds", 0), nullptr);
    EXPECT_EQ(again.FindCatalogEntry("0001000C00270101.eds", 0), nullptr);
    // The rebuild only reads: the .bak keeps its content and the mismatched file is not renamed to
    // its identity's name.
    EXPECT_EQ(CTempDir::ReadText(Library("0001000C00250201.eds.bak")), strBak);
    EXPECT_FALSE(fs::exists(Library("0001000C00270101.eds")));
    EXPECT_TRUE(m_boxes.empty());
}

// What a Finish killed halfway leaves: files in the library folder its catalogue does not list, a
// partial copy, the staging folder and the note of the names it was placing.
TEST_F(LibraryRulesTest, AnImportCutShortIsCleanedAndWhatItPlacedIsNamed)
{
    WriteFile(Library("edslist.xml"), kCatalogue);
    ST_EDS_FIXTURE f;
    f.nCode = 38;
    // This file stands for one an interrupted import placed in the library but never catalogued.
    WriteLibraryEds("0001000C00260101.eds", f);
    const std::string strPlaced = CTempDir::ReadText(Library("0001000C00260101.eds"));
    // A partial copy of a name in the import note is deleted. readme.part, which the note does not
    // name, stays.
    WriteFile(Library("0001000C00270101.eds.part"), strPlaced.substr(0, 40));
    WriteFile(Library("readme.part"), "not a copy of ours");
    fs::create_directories(Library(".eds-wizard-staging"));
    WriteFile(Library(".eds-wizard-staging/0001000C00270101.eds"), strPlaced);
    // Placed and not catalogued; catalogued; never placed; no file name.
    WriteFile(Library(".eds-wizard-import"),
              "0001000C00260101.eds\n0001000C00250201.eds\n0001000C00270101.eds\n../edslist.xml\n");

    OpenLibrary();
    // Only 0260101 is reported: 0250201 is in the catalogue, 0270101 was only staged, and the
    // escaping name is not a file name. The message is at kind 1.
    EXPECT_TRUE(m_output.Has("An import into the device library did not finish: the EDS files 0001000C00260101.eds "
                             "of the library folder " + Library("") + " are not in its catalogue. Add them again with "
                             "Library > Add, or delete them from that folder.", 1));
    // The placed file is kept untouched so the user can add it again or delete it.
    EXPECT_EQ(CTempDir::ReadText(Library("0001000C00260101.eds")), strPlaced);
    EXPECT_FALSE(fs::exists(Library("0001000C00270101.eds.part")));
    EXPECT_TRUE(fs::exists(Library("readme.part")));
    // The staging folder and the note are removed once the report is made.
    EXPECT_FALSE(fs::exists(Library(".eds-wizard-staging")));
    EXPECT_FALSE(fs::exists(Library(".eds-wizard-import")));
    EXPECT_EQ(CTempDir::ReadText(Library("edslist.xml")), kCatalogue);
    EXPECT_TRUE(m_boxes.empty());
}

// A journal of the library folder that the start could not act on (here no save's: refused) stops the
// load's cleaning: the note and the staged copies stay for a later start, and the user is told, as an error.
TEST_F(LibraryRulesTest, AnImportWhoseSaveWasNotPutBackIsLeftAndNamed)
{
    WriteFile(Library("edslist.xml"), kCatalogue);
    // A journal file that cannot be read as a journal is refused. That refusal blocks the rest of
    // the import cleanup.
    WriteFile(Library("tarvic-save.tarvic-tmp-journal"), "not a journal");
    fs::create_directories(Library(".eds-wizard-staging"));
    WriteFile(Library(".eds-wizard-staging/0001000C00270101.eds"), "staged");
    WriteFile(Library(".eds-wizard-import"), "0001000C00270101.eds\n");

    OpenLibrary();
    const std::string strFolder = Library("");
    // Kind 0 is the one the comment above calls an error. The message names the folder and the
    // journal's full path.
    EXPECT_TRUE(m_output.Has("An import into the device library was cut short and could not be undone: the library "
                             "folder " + strFolder + " stays as the import left it, with its journal " + strFolder +
                             "tarvic-save.tarvic-tmp-journal, until a start can put it back.", 0));
    // Note, staged copy and catalogue all stay for a later start to resolve.
    EXPECT_TRUE(fs::exists(Library(".eds-wizard-import")));
    EXPECT_TRUE(fs::exists(Library(".eds-wizard-staging/0001000C00270101.eds")));
    EXPECT_EQ(CTempDir::ReadText(Library("edslist.xml")), kCatalogue);
}

TEST_F(LibraryRulesTest, MissingCatalogueStartsEmptyAndSaveWritesIt)
{
    OpenLibrary();
    EXPECT_TRUE(Entries().empty());
    // Even with no catalogue file the window holds an empty document, so the save has something to
    // write.
    ASSERT_NE(GetLibraryCatalog().GetDocument(), nullptr);
    GetEquipListLink()->SetOptionIndex(2);
    ASSERT_TRUE(GetEquipListLink()->GetLoadSaveRule()->Save());
    const std::string saved = CTempDir::ReadText(Library("edslist.xml"));
    // The saved Choice records the current option index.
    EXPECT_NE(saved.find("Choice=\"2\""), std::string::npos) << saved;
}

TEST_F(LibraryRulesTest, FailedSaveKeepsTheOldCatalogue)
{
    WriteFile(Library("edslist.xml"), kCatalogue);
    OpenLibrary();
    // The disk is full while the new catalogue is written.
    tarvic::SetFileFaultHook([](tarvic::EN_FILE_OP, const std::string&) { return ENOSPC; });
    const BOOL bSaved = GetEquipListLink()->GetLoadSaveRule()->Save();
    // The hook is cleared before the checks because TearDown does not clear it and it would affect
    // later tests.
    tarvic::SetFileFaultHook({});
    EXPECT_FALSE(bSaved);
    // The failure is reported at kind 0 and the old catalogue keeps its bytes.
    EXPECT_TRUE(m_output.Has("Impossible to save " + Library("edslist.xml") + ".", 0));
    EXPECT_EQ(CTempDir::ReadText(Library("edslist.xml")), kCatalogue);
}

TEST_F(LibraryRulesTest, LoadEdsAnalysesInFullAndMarksModularAdapters)
{
    OpenLibrary();
    // The configuration window's rack template.
    CBaseLnkConfig* pConfig = GetUserConfigLink();
    // Gives the configuration link a SYS_CONST group holding GRP_CHASSISMODULE and a SYS_ROOT
    // root, so the modular adapter's analysis finds the rack template.
    pConfig->SetResources(new CAppResources());
    auto* pConst = new CAppParamGroup("Constants");
    pConfig->GetResources()->SetAt("SYS_CONST", pConst);
    pConst->SetAt("GRP_CHASSISMODULE", new CAppParamGroup("Rack"));
    auto* pConfigRoot = new CAppParamGroup("Root");
    pConfigRoot->SetKey("SYS_ROOT");
    pConfig->SetConfigRoot(pConfigRoot);

    ST_EDS_FIXTURE f;
    f.nKind = ST_EDS_FIXTURE::MODULAR_ADAPTER;
    WriteLibraryEds("0001000C00250101.eds", f);
    // With null as the second argument LoadEds returns a new node that the caller owns, here
    // through unique_ptr.
    std::unique_ptr<CAppParamGroup> pNode(GetLoadEdsRule()->LoadEds("0001000C00250101.eds", nullptr));
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(Value(pNode.get(), KEY_INF_FILE_NAME), "0001000C00250101.eds");
    EXPECT_NE(pNode->_GetAt(KEY_IS_MODULAR), nullptr);
    EXPECT_NE(pNode->_GetAt("GRP_CHASSISMODULE_0"), nullptr);
    // Again on the same node: the marker stays, no second rack.
    ASSERT_EQ(GetLoadEdsRule()->LoadEds("0001000C00250101.eds", pNode.get()), pNode.get());
    EXPECT_EQ(pNode->_GetAt("GRP_CHASSISMODULE_1"), nullptr);

    // A full analysis reads the connections that the library's fast list leaves out.
    f.nKind = ST_EDS_FIXTURE::ADAPTER;
    WriteLibraryEds("0001000C00250102.eds", f);
    std::unique_ptr<CAppParamGroup> pAdapter(GetLoadEdsRule()->LoadEds("0001000C00250102.eds", nullptr));
    ASSERT_NE(pAdapter, nullptr);
    // The full analysis stores the [Connection Manager] entry as a nested group, reached here by a
    // backslash path.
    EXPECT_NE(pAdapter->_GetAt("CONNECTIONMANAGER\\CONNECTION1"), nullptr);
    EXPECT_EQ(pAdapter->_GetAt(KEY_IS_MODULAR), nullptr);

    // Nothing to read, or a name that leaves the folder: no node.
    EXPECT_EQ(GetLoadEdsRule()->LoadEds("", nullptr), nullptr);
    EXPECT_EQ(GetLoadEdsRule()->LoadEds("missing.eds", nullptr), nullptr);
    EXPECT_EQ(GetLoadEdsRule()->LoadEds("../0001000C00250102.eds", nullptr), nullptr);
}

TEST_F(LibraryRulesTest, CataloguedNodesAreSavedAndRemovedWithTheirGroup)
{
    OpenLibrary();
    ST_EDS_FIXTURE f;
    f.nKind = ST_EDS_FIXTURE::ADAPTER;
    f.strProdName = "First & one";
    WriteLibraryEds("0001000C00250101.eds", f);
    f.nCode = 38;
    f.strProdName = "Second";
    WriteLibraryEds("0001000C00260101.eds", f);
    // Each node is loaded, placed under the EtherNet/IP reference and attached to the root, which
    // then owns it, and is then entered in the catalogue.
    for (const char* psz : {"0001000C00250101.eds", "0001000C00260101.eds"}) {
        CAppParamGroup* pNode = GetLoadEdsRule()->LoadEds(psz, nullptr);
        ASSERT_NE(pNode, nullptr);
        pNode->SetRef(KEY_ETHERNETIP);
        // EN_ADD_AUTO_INDEX lets both nodes share the EDS_GROUP key without replacing each other.
        GetLibraryRoot()->SetAt("EDS_GROUP", pNode, CAppParamGroup::EN_ADD_AUTO_INDEX);
        GetLoadEdsRule()->AddNodeToCatalog(pNode);
    }
    ASSERT_TRUE(GetEquipListLink()->GetLoadSaveRule()->Save());
    std::string saved = CTempDir::ReadText(Library("edslist.xml"));
    // The save escapes the ampersand in the product name.
    EXPECT_NE(saved.find("ProdName=\"First &amp; one\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("0001000C00260101.eds"), std::string::npos) << saved;

    // Activation rebuilds the tree, so the root holds a KEY_ETHERNETIP group with both entries for
    // RemoveNodeFromCatalog.
    GetEquipListLink()->OnUserActive();
    CAppParamGroup* pDevices = nullptr;
    ASSERT_TRUE(GetLibraryRoot()->GetAt(KEY_ETHERNETIP, pDevices));
    // Removing the group takes each of its entries out of the catalogue. The next save drops both
    // file names.
    GetLoadEdsRule()->RemoveNodeFromCatalog(pDevices);
    EXPECT_EQ(FindCatalogEntry("0001000C00250101.eds", 0), nullptr);
    EXPECT_EQ(FindCatalogEntry("0001000C00260101.eds", 0), nullptr);
    ASSERT_TRUE(GetEquipListLink()->GetLoadSaveRule()->Save());
    saved = CTempDir::ReadText(Library("edslist.xml"));
    EXPECT_EQ(saved.find("0001000C"), std::string::npos) << saved;
}

TEST_F(LibraryRulesTest, OpeningAProjectImportsTheEdsFilesOnlyItsFolderHolds)
{
    // An empty catalogue with Choice 0, so any entry after the load comes from the import.
    WriteFile(Library("edslist.xml"), "<List_EDS Choice=\"0\"><Chassis/><Module/></List_EDS>");
    ST_EDS_FIXTURE f;
    WriteFile(ConfigEds("0001000C00250101.eds"), EdsText(f));
    f.nCode = 38;
    WriteFile(ConfigEds("0001000C00260101.eds"), EdsText(f));
    WriteFile(Library("0001000C00260101.eds"), EdsText(f)); // in both folders, not catalogued: left as it is
    // Five names: one only in the config folder (imported), one in both folders (left), a shipped
    // generic file, one in neither folder (reported), and one escaping the folder (skipped).
    // Launch mode 1 with "Open" is the start that imports.
    UseConfiguration({"0001000C00250101.eds", "0001000C00260101.eds", "QNGeneric.eds", "0001000C00270101.eds",
                         "../escape.eds"},
        1, "Open");
    OpenLibrary();

    ASSERT_TRUE(fs::exists(Library("0001000C00250101.eds")));
    // The import copies the file's bytes unchanged from the config folder.
    EXPECT_EQ(CTempDir::ReadText(Library("0001000C00250101.eds")), CTempDir::ReadText(ConfigEds("0001000C00250101.eds")));
    const std::vector<CAppParamGroup*> entries = Entries();
    // Only the imported file becomes an entry. The file already in the library is neither
    // catalogued nor listed.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(Value(entries[0], KEY_INF_FILE_NAME), "0001000C00250101.eds");
    EXPECT_STREQ(entries[0]->GetRef(), KEY_ETHERNETIP);
    EXPECT_NE(FindCatalogEntry("0001000C00250101.eds", 0), nullptr);
    EXPECT_EQ(FindCatalogEntry("0001000C00260101.eds", 0), nullptr);
    EXPECT_TRUE(m_output.Has(kUpdated, 2));
    // A file in neither folder: told in the output and in a box; a name leaving the folder is skipped.
    const std::string strAbsent = "The file 0001000C00270101.eds is absent. This file is needed for the configuration. "
                                  "Please find this file and insert it in device library.";
    EXPECT_TRUE(m_output.Has(strAbsent, 0));
    EXPECT_EQ(m_boxes, (std::vector<std::string>{strAbsent}));
    EXPECT_TRUE(m_output.Has("The name ../escape.eds from the configuration is not a plain file name; it is skipped.", 0));
    // The catalogue reaches the file at the next save only.
    EXPECT_EQ(CTempDir::ReadText(Library("edslist.xml")).find("0001000C00250101"), std::string::npos);
}

TEST_F(LibraryRulesTest, OtherStartsImportNothing)
{
    const struct
    {
        DWORD dwLaunchMode;
        const char* pszOpening;
    } cases[] = {{0, "Open"}, {1, "New"}, {1, "Recovery"}};
    for (const auto& c : cases) {
        // The links, output and catalogue are reset on each pass, because all cases share one
        // fixture and one library folder.
        GetEquipListLink()->Reset();
        GetUserConfigLink()->Reset();
        m_output.m_messages.clear();
        WriteFile(Library("edslist.xml"), "<List_EDS Choice=\"0\"><Chassis/><Module/></List_EDS>");
        ST_EDS_FIXTURE f;
        WriteFile(ConfigEds("0001000C00250101.eds"), EdsText(f));
        UseConfiguration({"0001000C00250101.eds"}, c.dwLaunchMode, c.pszOpening);
        OpenLibrary();
        EXPECT_TRUE(Entries().empty()) << c.pszOpening;
        EXPECT_FALSE(fs::exists(Library("0001000C00250101.eds"))) << c.pszOpening;
        EXPECT_FALSE(m_output.Has(kUpdated, 2)) << c.pszOpening;
    }
}

// Three devices of two vendors, in no order; the catalogue chose the vendor order (1).
const char* const kThreeDevices =
    "<List_EDS Choice=\"1\"><Chassis/><Module>"
    "<File FileName=\"0001000200260101.eds\" VendName=\"Beta\" ProdTypeStr=\"Drive\" ProdName=\"Zeta\" "
    "EDS_Type=\"2\"/>"
    "<File FileName=\"0001000C00250101.eds\" VendName=\"Beta\" ProdTypeStr=\"Adapter\" ProdName=\"Alpha\" "
    "EDS_Type=\"2\"/>"
    "<File FileName=\"0002000200250101.eds\" VendName=\"Acme\" ProdTypeStr=\"Drive\" ProdName=\"Mid\" "
    "EDS_Type=\"2\"/>"
    "</Module></List_EDS>";

// In French the Sort dialog's orders are named in French; the order kept is still its number.
TEST_F(LibraryRulesTest, TheOrdersAreNamedInTheLanguage)
{
    // The language is restored right after the names are read, before any check. TearDown does not
    // restore it.
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    SetResourceLanguage(LANGUAGE_FRENCH);
    WriteFile(Library("edslist.xml"), kThreeDevices);
    // No activation is needed: the option names exist once the window is open.
    OpenLibrary(false);
    CBaseLnkConfig* pLink = GetEquipListLink();
    std::vector<std::string> names;
    for (UINT n = 0; n < pLink->GetOptionCount(); ++n)
        names.emplace_back(pLink->GetOptionName(n).GetString());
    SetResourceLanguage(enPrevious);
    EXPECT_EQ((std::vector<std::string>{"Par nom", "Par constructeur", "Par fichier EDS",
                  "Par constructeur et type d'équipement"}),
        names);
}

// The installed orders: by name (0), flat and sorted; folders by vendor (1), and by vendor and device
// type (3), sorted and folded; the file-name order (2) neither sorts nor folds.
TEST_F(LibraryRulesTest, TheInstalledOrdersSortFoldAndLabelTheTree)
{
    WriteFile(Library("edslist.xml"), kThreeDevices);
    OpenLibrary(false);
    CBaseLnkConfig* pLink = GetEquipListLink();
    ASSERT_TRUE(pLink->HasOptions());
    EXPECT_STREQ(pLink->GetOptionName(0), "By Name");
    EXPECT_STREQ(pLink->GetOptionName(1), "By Vendor");
    pLink->OnUserActive();
    // The catalogue's Choice 1 selects the vendor order on activation.
    EXPECT_EQ(pLink->GetOptionIndex(), 1u);
    // Vendors are sorted (Acme before Beta), products are sorted inside each vendor, and the empty
    // Modules and Chassis group still shows.
    EXPECT_EQ(m_host.Dump(),
        "EtherNet/IP Devices\n  Acme\n    Mid\n  Beta\n    Alpha\n    Zeta\nModules and Chassis\n");
    CAppCtrlTreeViewNode* pTreeNode = pLink->GetTreeNode();
    HTREEITEM hDevices = pTreeNode->FindItem(KEY_ETHERNETIP);
    ASSERT_NE(hDevices, nullptr);
    // The second child of the devices group is Beta, since Acme sorts first. It starts folded.
    HTREEITEM hBeta = m_host.Tree().GetNextSiblingItem(m_host.Tree().GetChildItem(hDevices));
    ASSERT_NE(hBeta, nullptr);
    EXPECT_EQ(m_host.Tree().GetItemState(hBeta, TVIS_EXPANDED), 0u);
    m_host.Tree().Expand(hDevices, TVE_EXPAND);
    m_host.Tree().Expand(hBeta, TVE_EXPAND);
    // Shot records the tree drawn with the devices group and Beta open.
    m_host.Shot("library-tree-sorted");

    // Opened by the user, a vendor folder is folded again at the next rebuild.
    ASSERT_NE(m_host.Tree().GetItemState(hBeta, TVIS_EXPANDED), 0u);
    // A standalone rule on the same tree node runs the fold-and-sort step that a rebuild performs.
    CUserRuleExpandLibrary rule;
    rule.SetTreeNode(pTreeNode);
    rule.SortExpand();
    EXPECT_EQ(m_host.Tree().GetItemState(hBeta, TVIS_EXPANDED), 0u);

    pLink->SetOptionIndex(3);
    pLink->OnUserActive();
    // Order 3 adds one folder level per device type under each vendor, each level sorted.
    EXPECT_EQ(m_host.Dump(), "EtherNet/IP Devices\n  Acme\n    Drive\n      Mid\n  Beta\n    Adapter\n      Alpha\n"
                             "    Drive\n      Zeta\nModules and Chassis\n");

    // The file-name order leaves the tree as built, each entry labelled with its file.
    pLink->SetOptionIndex(2);
    pLink->OnUserActive();
    // The file-name order keeps the catalogue's order. Each label is the file name, three spaces,
    // then the product name.
    EXPECT_EQ(m_host.Dump(), "EtherNet/IP Devices\n  0001000200260101.eds   Zeta\n  0001000C00250101.eds   Alpha\n"
                             "  0002000200250101.eds   Mid\nModules and Chassis\n");
    hDevices = pTreeNode->FindItem(KEY_ETHERNETIP);
    m_host.Tree().Expand(hDevices, TVE_EXPAND);
    rule.SortExpand();
    // Here SortExpand leaves the user's expansion of the devices group as it is.
    EXPECT_NE(m_host.Tree().GetItemState(hDevices, TVIS_EXPANDED), 0u);

    pLink->SetOptionIndex(0);
    pLink->OnUserActive();
    // Order 0 lists the products flat, sorted by name, with no vendor folders.
    EXPECT_EQ(m_host.Dump(), "EtherNet/IP Devices\n  Alpha\n  Mid\n  Zeta\nModules and Chassis\n");
}

TEST_F(LibraryRulesTest, EdsNodeLabels)
{
    OpenLibrary();
    CAppParamGroup node("X");
    node.SetAt(KEY_INF_FILE_NAME, new CAppParamValue("File"))->SetValue(CString("0001000C00250201.eds"));
    node.SetAt(KEY_INF_CATALOG, new CAppParamValue("Catalog"))->SetValue(CString("C-7"));
    CAppParamGroup plain("Plain");
    CUserRuleEDSNodeName rule;
    // In any order other than 2 the label is the group's name. A group without a file name keeps
    // its plain name in every order.
    EXPECT_STREQ(rule.GetValue(&node), "X");
    EXPECT_STREQ(rule.GetValue(&plain), "Plain");
    GetEquipListLink()->SetOptionIndex(2);
    EXPECT_STREQ(rule.GetValue(&node), "0001000C00250201.eds   X");
    EXPECT_STREQ(rule.GetValue(&plain), "Plain");
    GetDisplayOptions()->SetValue("DISPLAY_CATALOG_PRODUCT", static_cast<UINT>(1));
    // With DISPLAY_CATALOG_PRODUCT at 1 the catalogue number replaces the product name after the
    // file name.
    EXPECT_STREQ(rule.GetValue(&node), "0001000C00250201.eds   C-7");
    CUserRuleInsertNode filter;
    // For this node the insert filter returns the node itself.
    EXPECT_EQ(filter.Find(&node, 0), &node);

    // A catalogue entry's label follows the same display option.
    XML_ELEMENT* pHolder = XmlParseString("<File Catalog=\" C-9 \" ProdName=\" P \"/>", nullptr, 0);
    ASSERT_NE(pHolder, nullptr);
    XML_ELEMENT* pEntry = XmlFindElement(pHolder, "File");
    CString strLabel;
    GetCatalogEntryDisplayName(strLabel, pEntry);
    // Option 1 takes Catalog and trims it: " C-9 " gives "C-9". Option 0 takes ProdName untrimmed,
    // so " P " stays " P ".
    EXPECT_STREQ(strLabel, "C-9");
    GetDisplayOptions()->SetValue("DISPLAY_CATALOG_PRODUCT", static_cast<UINT>(0));
    GetCatalogEntryDisplayName(strLabel, pEntry);
    EXPECT_STREQ(strLabel, " P ");
    XmlRemoveElement(pHolder, "");
}

TEST_F(LibraryRulesTest, DisplayFilterStartsFromOptionIniAndHidesItsGroup)
{
    OpenLibrary();
    const std::string strIni = Library("option.ini");
    // The stored choice is written before the combo is shown, so the show reads it.
    WritePrivateProfileString("Option", "Choice", "1", strIni.c_str());
    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | CBS_DROPDOWNLIST, CRect(0, 0, 200, 24), &m_host.Dialog(), 720));
    ShowLibraryFilterCombo(&combo);
    // Three filter items, with item data equal to the index, as item 2 shows. The stored 1 selects
    // the item that shows modules and chassis and hides the devices group.
    ASSERT_EQ(combo.GetCount(), 3);
    CString strText;
    combo.GetLBText(1, strText);
    EXPECT_STREQ(strText, "Display Modules and Chassis");
    EXPECT_EQ(combo.GetItemData(2), 2u);
    EXPECT_EQ(combo.GetCurSel(), 1);
    CAppParamGroup* pDevices = nullptr;
    CAppParamGroup* pOthers = nullptr;
    ASSERT_TRUE(GetLibraryRoot()->GetAt(KEY_ETHERNETIP, pDevices));
    ASSERT_TRUE(GetLibraryRoot()->GetAt(KEY_OTHER_EDS, pOthers));
    EXPECT_TRUE(pDevices->IsFlagsEnable(1));
    EXPECT_FALSE(pOthers->IsFlagsEnable(1));

    combo.SetCurSel(0);
    // A change applies the selection to both groups at once and writes it to option.ini. The
    // default 9 tells a missing key apart from 0.
    OnLibraryFilterChanged(&combo);
    EXPECT_FALSE(pDevices->IsFlagsEnable(1));
    EXPECT_TRUE(pOthers->IsFlagsEnable(1));
    EXPECT_EQ(GetPrivateProfileInt("Option", "Choice", 9, strIni.c_str()), 0u);

    // A stored choice outside the list selects nothing and changes no group.
    WritePrivateProfileString("Option", "Choice", "7", strIni.c_str());
    ShowLibraryFilterCombo(&combo);
    EXPECT_EQ(combo.GetCurSel(), -1);
    EXPECT_FALSE(pDevices->IsFlagsEnable(1));
    EXPECT_TRUE(pOthers->IsFlagsEnable(1));

    // Without its display groups the library still keeps the choice.
    GetLibraryRoot()->RemoveParam(KEY_ETHERNETIP);
    combo.SetCurSel(2);
    OnLibraryFilterChanged(&combo);
    EXPECT_EQ(GetPrivateProfileInt("Option", "Choice", 9, strIni.c_str()), 2u);
    // A null combo must be accepted by both calls.
    ShowLibraryFilterCombo(nullptr);
    OnLibraryFilterChanged(nullptr);
}

// Damaged catalogues: cut anywhere, oversized, deeply nested, with Windows-1252 bytes or odd values.
TEST_F(LibraryRulesTest, DamagedCataloguesNeverCrashAndNeverLoseTheFile)
{
    std::vector<std::string> variants;
    const std::string strGood = kCatalogue;
    // Prefixes of the good catalogue every 7 characters, starting with the empty text.
    for (size_t n = 0; n < strGood.size(); n += 7)
        variants.push_back(strGood.substr(0, n));
    // One product name of 100000 characters.
    variants.push_back("<List_EDS><Module><File FileName=\"0001000C00250101.eds\" ProdName=\"" + std::string(100000, 'x') +
                       "\" EDS_Type=\"2\"/></Module></List_EDS>");
    // 300 nested File elements inside Module.
    std::string strDeep = "<List_EDS><Module>";
    for (int n = 0; n < 300; ++n)
        strDeep += "<File>";
    for (int n = 0; n < 300; ++n)
        strDeep += "</File>";
    variants.push_back(strDeep + "</Module></List_EDS>");
    variants.push_back("<List_EDS><Module><File FileName=\"0001000C00250101.eds\" ProdName=\"Caf\xE9 \x80\" "
                       "VendName=\"\xFF\xFE\" EDS_Type=\"2\"/></Module></List_EDS>");
    // A path outside the folder, numbers out of range, negative or in hex, an empty File element
    // and an unknown section.
    variants.push_back("<List_EDS><Module><File FileName=\"../../etc/passwd\" ProdName=\"Escape\"/>"
                       "<File FileName=\"0001000C00250101.eds\" MajRev=\"99999999999\" MinRev=\"-3\" VendCode=\"0x10\" "
                       "EDS_Type=\"-1\"/><File/></Module><Other><File FileName=\"x.eds\"/></Other></List_EDS>");
    for (const std::string& strText : variants) {
        // Each variant starts from a reset window, and an earlier .bad is removed so the check
        // below sees only this variant's copy.
        GetEquipListLink()->Reset();
        fs::remove(Library("edslist.xml.bad"));
        WriteFile(Library("edslist.xml"), strText);
        OpenLibrary();
        // The original bytes must survive either in place or moved to .bad, depending on whether
        // the load rejected the text.
        const bool bKeptAside = fs::exists(Library("edslist.xml.bad"));
        const std::string strOnDisk = CTempDir::ReadText(Library(bKeptAside ? "edslist.xml.bad" : "edslist.xml"));
        EXPECT_EQ(strOnDisk, strText) << strText.substr(0, 80);
        for (CAppParamGroup* pEntry : Entries()) {
            const std::string strFile = Value(pEntry, KEY_INF_FILE_NAME);
            // No entry may carry a file name with a path in it.
            EXPECT_TRUE(strFile.empty() || CEdsCatalog::IsBareFileName(strFile)) << strText.substr(0, 80);
        }
        ASSERT_TRUE(GetEquipListLink()->GetLoadSaveRule()->Save()) << strText.substr(0, 80);
    }
}

} // namespace

TEST_F(LibraryRulesTest, DeletingAFoldersEntriesKeepsTheGenericOnesAndTheFiles)
{
    // The delete commands are looked up by alias, which needs the command rule classes registered.
    ASSERT_TRUE(RegisterCommandRuleClasses());
    OpenLibrary();
    // The nodes below point their reference at FOLDER, so the tree shows them all under this one
    // folder item.
    auto* pFolder = GetLibraryRoot()->SetAt("FOLDER", new CAppParamGroup("Folder"));
    ASSERT_NE(pFolder, nullptr);
    ST_EDS_FIXTURE f;
    const char* const files[] = {"0001000C00250101.eds", "0001000C00260101.eds"};
    for (const char* psz : files) {
        WriteLibraryEds(psz, f);
        // Incrementing the code gives the second file another identity: codes 37 and 38.
        ++f.nCode;
    }
    for (const char* pszKey : {"GENERIC_EDS", "GENERIC_EM_ONLY_EDS", "GENERIC_ADVANCE_EDS", "EDS_A", "EDS_B"}) {
        // Only EDS_A and EDS_B start with EDS_. The three GENERIC keys are attached but never
        // catalogued.
        const bool bFile = std::string(pszKey).rfind("EDS_", 0) == 0;
        // pszKey[4] is 'B' only for EDS_B, which loads the second file. GENERIC_EDS has 'R' there
        // and EDS_A has 'A', so both load the first.
        CAppParamGroup* pNode = GetLoadEdsRule()->LoadEds(files[pszKey[4] == 'B' ? 1 : 0], nullptr);
        ASSERT_NE(pNode, nullptr);
        pNode->SetRef("FOLDER");
        ASSERT_NE(GetLibraryRoot()->SetAt(pszKey, pNode), nullptr);
        if (bFile)
            GetLoadEdsRule()->AddNodeToCatalog(pNode);
    }
    GetEquipListLink()->OnUserActive();
    CAppCtrlTreeViewNode* pTreeNode = GetEquipListLink()->GetTreeNode();
    const HTREEITEM hFolder = pTreeNode->FindItem(pFolder);
    ASSERT_NE(hFolder, nullptr);
    m_host.Tree().SelectItem(hFolder);

    const CString strClass = CAppDynamic::GetClassByAlias("Command Delete All Eds Files", "Rule ");
    CBaseRuleCommand* pRule = nullptr;
    ASSERT_TRUE(CAppDynamic::GetRegisterClass(pRule, strClass));
    std::unique_ptr<CBaseRuleCommand> pHold(pRule);
    // Mode 0 runs the command as a query: it answers TRUE and removes nothing.
    SetExecuteMode(0);
    EXPECT_TRUE(pRule->Execute(GetEquipListLink()));
    EXPECT_NE(GetLibraryRoot()->_GetAt("EDS_A"), nullptr) << "a query removes nothing";
    SetExecuteMode(1);
    EXPECT_TRUE(pRule->Execute(GetEquipListLink()));
    // The bulk delete keeps the generic entries and removes only the catalogued ones.
    for (const char* pszKey : {"GENERIC_EDS", "GENERIC_EM_ONLY_EDS", "GENERIC_ADVANCE_EDS"})
        EXPECT_NE(GetLibraryRoot()->_GetAt(pszKey), nullptr) << pszKey;
    EXPECT_EQ(GetLibraryRoot()->_GetAt("EDS_A"), nullptr);
    EXPECT_EQ(GetLibraryRoot()->_GetAt("EDS_B"), nullptr);
    // The files stay on disk. Only their catalogue entries are gone.
    for (const char* psz : files) {
        EXPECT_TRUE(fs::exists(Library(psz))) << psz;
        EXPECT_EQ(FindCatalogEntry(psz, 0), nullptr) << psz;
    }

    // One entry with nothing selected: nothing removed, FALSE.
    m_host.Tree().SelectItem(nullptr);
    const CString strOne = CAppDynamic::GetClassByAlias("Command Delete Equipment File", "Rule ");
    CBaseRuleCommand* pOne = nullptr;
    ASSERT_TRUE(CAppDynamic::GetRegisterClass(pOne, strOne));
    std::unique_ptr<CBaseRuleCommand> pHoldOne(pOne);
    // With no selection the single delete returns FALSE. A null link throws CAppException.
    EXPECT_FALSE(pOne->Execute(GetEquipListLink()));
    EXPECT_THROW(pOne->Execute(nullptr), CAppException);
    m_host.Tree().SelectItem(pTreeNode->FindItem(GetLibraryRoot()->_GetAt("GENERIC_EDS")));
    // Unlike the bulk command, the single delete removes a generic entry once it is selected.
    EXPECT_TRUE(pOne->Execute(GetEquipListLink()));
    EXPECT_EQ(GetLibraryRoot()->_GetAt("GENERIC_EDS"), nullptr);
}
