// One EDS file into the device library: its name, the duplicate checks of a
// batch and of the catalogue, revision suffixes, the copy and the tool's
// vendor and type texts.
#include "EdsTestSupport.h"
#include "LibraryFixtures.h"

#include "user/EdsLibrary.h"
#include "user/EdsLibraryImport.h"

#include "vantor/AppParamValue.h"

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// One recorded call of the ask dialog: whether it was the same-revision prompt, and the message it
// showed.
struct ST_ASKED
{
    BOOL bSameRevision;
    std::string strMessage;
};

// Sets up separate library and source directories under the temporary directory, an empty library
// catalogue, a fast analyzer, and vendor, type and option lists. It also swaps the ask dialog for
// a recorder that answers with m_nAnswer and m_bDoNotAsk. TearDown restores the previous dialog
// and clears the catalogue so later tests start clean.
class EdsLibraryImportTest : public EdsTest
{
protected:
    void SetUp() override
    {
        EdsTest::SetUp();
        fs::create_directories(m_tmp.File("library"));
        fs::create_directories(m_tmp.File("source"));
        ST_EDS_SERVICES services = GetEdsServices();
        // The trailing slash matters because library file names are appended directly to this
        // path.
        services.strEdsLibraryPath = (m_tmp.File("library") + "/").c_str();
        SetEdsServices(services);
        GetLibraryCatalog().Create();
        ASSERT_TRUE(m_analyzer.Init(CAnalyzeEDS::EN_MODE_FAST));
        m_vendors.SetAt("VENDOR_1", new CAppParamValue("v"))->SetValue(CString("Listed Vendor"));
        // The list keys are built from the product type in hex: type 12 finds "TYPE_0x0C" and
        // 0x10C finds "TYPE_0x10C".
        m_types.SetAt("TYPE_0x0C", new CAppParamValue("t"))->SetValue(CString("Communications Adapter (list)"));
        m_types.SetAt("TYPE_0x10C", new CAppParamValue("t"))->SetValue(CString("Wide Type (list)"));
        m_options.SetAt("DISPLAY_CATALOG_PRODUCT", new CAppParamValue("c"))->SetValue(0L);
        // Whatever the test sets in m_bDoNotAsk and m_nAnswer before an import is what the dialog
        // returns.
        m_oldAsk = CEdsLibraryImport::SetAskDialog([this](BOOL bSame, const CString& strMessage, BOOL& bDoNotAsk) {
            m_asked.push_back({bSame, strMessage.GetString()});
            bDoNotAsk = m_bDoNotAsk;
            return m_nAnswer;
        });
    }
    void TearDown() override
    {
        CEdsLibraryImport::SetAskDialog(m_oldAsk);
        GetLibraryCatalog().Clear();
        EdsTest::TearDown();
    }

    std::string Library(const std::string& strName) const { return m_tmp.File("library") + "/" + strName; }
    std::string Source(const std::string& strName, const ST_EDS_FIXTURE& f) const
    {
        const std::string path = m_tmp.File("source") + "/" + strName;
        CTempDir::WriteText(path, EdsText(f));
        return path;
    }

    // Imports and, when asked, catalogues the node; the node stays owned here.
    CAppParamGroup* Import(CEdsLibraryImport& import, const std::string& strPath, BYTE& byStatus,
        std::vector<CAppParamGroup*>* pBatch = nullptr, bool bCatalogue = false)
    {
        CString strError;
        CAppParamGroup* pNode = nullptr;
        // m_nStarted keeps the return value: 0 when the file could not be opened, and 1 once the
        // import ran, even when the status reports a duplicate or a failed analysis.
        m_nStarted = import.ImportEdsFile(pBatch, strPath.c_str(), &m_analyzer, strError, byStatus, pNode);
        m_strError = strError.GetString();
        if (pNode == nullptr)
            return nullptr;
        // Ownership moves to m_nodes, which frees the node at teardown or when a test clears the
        // vector.
        m_nodes.emplace_back(pNode);
        // Cataloguing happens only on request, so each test decides which earlier imports the
        // duplicate checks can see.
        if (bCatalogue) {
            ST_CATALOG_ENTRY entry;
            EXPECT_TRUE(MakeCatalogEntry(pNode, entry));
            EXPECT_TRUE(GetLibraryCatalog().AddEntry(entry));
        }
        return pNode;
    }

    static std::string Value(CAppParamGroup* pNode, const char* pszKey)
    {
        CString str;
        if (!pNode->GetValue(pszKey, str))
            return "<none>";
        return str.GetString();
    }

    // Counts Module entries whose FileName matches exactly; used to show that a replacement does
    // not add a second entry.
    int CatalogueEntries(const char* pszName) const
    {
        int n = 0;
        for (XML_ELEMENT* p = XmlGetFirstChild(GetLibraryCatalog().GetDocument(), "List_EDS\\Module"); p != nullptr;
             p = XmlGetNextSibling(p))
            n += CEdsCatalog::GetAttribute(p, "FileName") == pszName ? 1 : 0;
        return n;
    }

    CAnalyzeEDS m_analyzer;
    CAppParamGroup m_vendors{"Vendors"};
    CAppParamGroup m_types{"Types"};
    CAppParamGroup m_options{"Options"};
    std::vector<std::unique_ptr<CAppParamGroup>> m_nodes;
    std::vector<ST_ASKED> m_asked;
    BOOL m_bDoNotAsk = FALSE;
    int m_nAnswer = IDOK;
    int m_nStarted = -1;
    std::string m_strError;
    CEdsLibraryImport::AskDialog m_oldAsk;
};

TEST_F(EdsLibraryImportTest, TheSameFileTwiceInOneAskedBatchIsRefused)
{
    CEdsLibraryImport import(&m_vendors, &m_types, &m_options);
    ST_EDS_FIXTURE f;
    const std::string path = Source("adapter.eds", f);
    std::vector<CAppParamGroup*> batch;
    BYTE byStatus = 99;
    // The library name comes from the EDS identity (vendor 1, type 0x0C, code 0x25, revision 1.1),
    // and the file is copied there unchanged.
    CAppParamGroup* pFirst = Import(import, path, byStatus, &batch);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_IMPORTED);
    EXPECT_EQ(Value(pFirst, KEY_INF_FILE_NAME), "0001000C00250101.eds");
    EXPECT_EQ(CTempDir::ReadText(Library("0001000C00250101.eds")), EdsText(f));
    batch.push_back(pFirst);

    // With the first node already in the batch, the same file again is a same-revision duplicate.
    // The dialog is asked once, and the ticked box is stored for later imports.
    m_bDoNotAsk = TRUE;
    ASSERT_NE(Import(import, path, byStatus, &batch), nullptr);
    EXPECT_EQ(m_nStarted, 1);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_DUPLICATE);
    EXPECT_EQ(m_strError, "EDS already in the device library.");
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(m_asked[0].bSameRevision);
    EXPECT_EQ(m_asked[0].strMessage, "A duplicate EDS for the same Adapter device is already in the device "
                                     "library.\nThis file will not be inserted.");
    // Once the box was ticked, the same file is refused without asking.
    ASSERT_NE(Import(import, path, byStatus, &batch), nullptr);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_DUPLICATE);
    EXPECT_EQ(m_asked.size(), 1u);
}

TEST_F(EdsLibraryImportTest, RevisionsOfOneProductGetDistinctNames)
{
    CEdsLibraryImport import(&m_vendors, &m_types, &m_options);
    ST_EDS_FIXTURE f;
    BYTE byStatus = 0;
    ASSERT_NE(Import(import, Source("r11.eds", f), byStatus, nullptr, true), nullptr);
    // Revision 1.2 of an already catalogued product gets " Revision 1.2" added to its name and
    // catalogue number. The catalogued 1.1 entry is renamed to match.
    f.nMinor = 2;
    CAppParamGroup* p12 = Import(import, Source("r12.eds", f), byStatus, nullptr, true);
    ASSERT_NE(p12, nullptr);
    EXPECT_STREQ(p12->GetName(nullptr), "Adapter Revision 1.2");
    EXPECT_EQ(Value(p12, EDS_DEVICE_PRODNAME), "Adapter Revision 1.2");
    EXPECT_EQ(Value(p12, KEY_INF_CATALOG), "CAT-1 Revision 1.2");
    XML_ELEMENT* p11 = FindCatalogEntry("0001000C00250101.eds", 0);
    ASSERT_NE(p11, nullptr);
    EXPECT_EQ(CEdsCatalog::GetAttribute(p11, "ProdName"), "Adapter Revision 1.1");
    EXPECT_EQ(CEdsCatalog::GetAttribute(p11, "Catalog"), "CAT-1 Revision 1.1");

    f.nMinor = 3;
    // Revision 1.3 is not catalogued but still gets a suffix. The earlier entries keep theirs, and
    // no dialog appears.
    CAppParamGroup* p13 = Import(import, Source("r13.eds", f), byStatus);
    ASSERT_NE(p13, nullptr);
    EXPECT_STREQ(p13->GetName(nullptr), "Adapter Revision 1.3");
    EXPECT_EQ(CEdsCatalog::GetAttribute(p11, "ProdName"), "Adapter Revision 1.1");
    EXPECT_EQ(CEdsCatalog::GetAttribute(p11, "Catalog"), "CAT-1 Revision 1.1");
    EXPECT_EQ(CEdsCatalog::GetAttribute(FindCatalogEntry("0001000C00250102.eds", 0), "ProdName"),
        "Adapter Revision 1.2");
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(EdsLibraryImportTest, VendorAndTypeTextsComeFromTheToolsLists)
{
    CEdsLibraryImport import(&m_vendors, &m_types, &m_options);
    struct
    {
        unsigned nVendor;
        unsigned nType;
        const char* pszProdTypeStr;
        const char* pszVendor;
        const char* pszType;
    } cases[] = {
        {1, 12, "Own", "Listed Vendor", "Communications Adapter (list)"},
        {2, 0x10C, "", "Maker", "Wide Type (list)"},
        {2, 0x10D, "", "Maker", "Unknown Product Type 269"},
        {2, 0x10D, "  Own text  ", "Maker", "  Own text  "},
    };
    // The product code increases per case so that each import gets a different library name.
    unsigned nCode = 1;
    // Vendor 1 is listed, so "Listed Vendor" replaces the EDS's own "Maker"; unlisted vendor 2
    // keeps "Maker". A listed type text wins even over the EDS's own "Own". Type 0x10D (269) is
    // not listed, so an empty text becomes "Unknown Product Type 269", while a non-empty one is
    // kept verbatim, spaces included.
    for (const auto& c : cases) {
        ST_EDS_FIXTURE f;
        f.nVendor = c.nVendor;
        f.nType = c.nType;
        f.nCode = nCode++;
        f.strProdTypeStr = c.pszProdTypeStr;
        BYTE byStatus = 99;
        CAppParamGroup* pNode = Import(import, Source("t.eds", f), byStatus);
        ASSERT_NE(pNode, nullptr);
        EXPECT_EQ(byStatus, CEdsLibraryImport::EN_IMPORTED) << m_strError;
        EXPECT_EQ(Value(pNode, EDS_DEVICE_VENDNAME), c.pszVendor) << c.nType;
        EXPECT_EQ(Value(pNode, EDS_DEVICE_PRODTYPESTR), c.pszType) << c.nType;
    }
    // Without lists the EDS's own texts stay; an empty type text is still named.
    CEdsLibraryImport bare;
    ST_EDS_FIXTURE f;
    f.nType = 0x10C;
    f.strProdTypeStr.clear();
    BYTE byStatus = 0;
    // The import is built without lists; type 0x10C (268) then has no list text to use.
    CAppParamGroup* pNode = Import(bare, Source("u.eds", f), byStatus);
    ASSERT_NE(pNode, nullptr);
    EXPECT_EQ(Value(pNode, EDS_DEVICE_PRODTYPESTR), "Unknown Product Type 268");
    EXPECT_EQ(Value(pNode, EDS_DEVICE_VENDNAME), "Maker");
}

TEST_F(EdsLibraryImportTest, FileAlreadyInPlaceIsNotCopiedAndSilentReimportReplaces)
{
    CEdsLibraryImport import(&m_vendors, &m_types, &m_options);
    import.SetSilent();
    ST_EDS_FIXTURE f;
    CTempDir::WriteText(Library("0001000C00250101.eds"), EdsText(f));
    const auto before = fs::last_write_time(Library("0001000C00250101.eds"));
    BYTE byStatus = 99;
    // Importing the library file itself copies nothing: the write time is unchanged and no .bak is
    // made.
    ASSERT_NE(Import(import, Library("0001000C00250101.eds"), byStatus, nullptr, true), nullptr);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_IMPORTED);
    EXPECT_EQ(fs::last_write_time(Library("0001000C00250101.eds")), before);
    EXPECT_FALSE(fs::exists(Library("0001000C00250101.eds.bak")));

    // The catalogued name again, silently: copied over, the old file kept aside, no new entry needed.
    f.strFileRevision = "1.1";
    // Silent mode replaces without asking: the new text goes in, the previous one is kept in .bak,
    // and the catalogue still holds a single entry.
    ASSERT_NE(Import(import, Source("again.eds", f), byStatus), nullptr);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_REPLACED);
    EXPECT_EQ(CTempDir::ReadText(Library("0001000C00250101.eds")), EdsText(f));
    EXPECT_NE(CTempDir::ReadText(Library("0001000C00250101.eds.bak")).find("Revision = 1.0;"), std::string::npos);
    EXPECT_EQ(CatalogueEntries("0001000C00250101.eds"), 1);
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(EdsLibraryImportTest, AcceptedRevisionUnderACataloguedNameLeavesOneEntry)
{
    CEdsLibraryImport import(&m_vendors, &m_types, &m_options);
    ST_EDS_FIXTURE f;
    BYTE byStatus = 0;
    ASSERT_NE(Import(import, Source("old.eds", f), byStatus, nullptr, true), nullptr);
    f.strFileRevision = "2.0";
    // Refused first: nothing changes.
    m_nAnswer = IDCANCEL;
    ASSERT_NE(Import(import, Source("new.eds", f), byStatus), nullptr);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_DUPLICATE);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_FALSE(m_asked[0].bSameRevision);
    EXPECT_EQ(m_asked[0].strMessage, "An EDS for the same Adapter device but with different file version is already "
                                     "device library.\nDo you want to add this file?");
    EXPECT_NE(CTempDir::ReadText(Library("0001000C00250101.eds")).find("Revision = 1.0;"), std::string::npos);
    // Accepted, with "do not ask": the stored answer serves the next time.
    m_nAnswer = IDOK;
    m_bDoNotAsk = TRUE;
    // After an accept with "do not ask", the old file goes to .bak and the catalogue keeps one
    // entry. The 3.0 import below reuses the stored answer, so m_asked stays at 2.
    ASSERT_NE(Import(import, Source("new.eds", f), byStatus, nullptr, true), nullptr);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_IMPORTED);
    EXPECT_EQ(CatalogueEntries("0001000C00250101.eds"), 1);
    EXPECT_NE(CTempDir::ReadText(Library("0001000C00250101.eds.bak")).find("Revision = 1.0;"), std::string::npos);
    EXPECT_NE(CTempDir::ReadText(Library("0001000C00250101.eds")).find("Revision = 2.0;"), std::string::npos);
    f.strFileRevision = "3.0";
    ASSERT_NE(Import(import, Source("newer.eds", f), byStatus, nullptr, true), nullptr);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_IMPORTED);
    EXPECT_EQ(m_asked.size(), 2u);
    EXPECT_EQ(CatalogueEntries("0001000C00250101.eds"), 1);
}

// eds-tool's way (silent): a file whose identity is catalogued for another product is copied over
// it; the one entry then describes the product the file holds, and the import says which.
TEST_F(EdsLibraryImportTest, AnotherProductUnderACataloguedNameLeavesOneEntryForIt)
{
    CEdsLibraryImport import(&m_vendors, &m_types, &m_options);
    import.SetSilent();
    ST_EDS_FIXTURE f;
    f.strProdName = "Pump A";
    BYTE byStatus = 99;
    ASSERT_NE(Import(import, Source("pump.eds", f), byStatus, nullptr, true), nullptr);
    // The first import replaced nothing, so its description is empty.
    EXPECT_TRUE(CEdsLibraryImport::DescribeReplacement(import.GetCatalogChanges(), m_nodes.back().get()).IsEmpty());
    f.strProdName = "Valve B";
    f.strFileRevision = "2.0";
    // The new product name with the same identity gives the same library name. In silent mode this
    // replaces the file, and the single entry then takes the new product's name and the listed
    // vendor text.
    CAppParamGroup* pValve = Import(import, Source("valve.eds", f), byStatus);
    ASSERT_NE(pValve, nullptr);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_REPLACED);
    EXPECT_EQ(CTempDir::ReadText(Library("0001000C00250101.eds")), EdsText(f));
    ASSERT_EQ(CatalogueEntries("0001000C00250101.eds"), 1);
    XML_ELEMENT* pEntry = FindCatalogEntry("0001000C00250101.eds", 0);
    EXPECT_EQ(CEdsCatalog::GetAttribute(pEntry, "ProdName"), "Valve B");
    EXPECT_EQ(CEdsCatalog::GetAttribute(pEntry, "VendName"), "Listed Vendor");
    EXPECT_EQ(std::string(CEdsLibraryImport::DescribeReplacement(import.GetCatalogChanges(), pValve).GetString()),
        "The device library now holds Valve B for 0001000C00250101.eds, in place of Pump A.");
    EXPECT_TRUE(m_asked.empty());
}

TEST_F(EdsLibraryImportTest, AnOldEntryWithoutRevisionIsTakenOverNotDoubled)
{
    // A bare File element with only a FileName, placed under Module, which a later import must
    // take over rather than duplicate.
    XML_ELEMENT* pFile = XmlCreateElement(nullptr, "", "File");
    XmlAddAttribute(pFile, "File", "FileName", "0001000C00250101.eds");
    ASSERT_EQ(OstrelXML_AddElement(GetLibraryCatalog().GetDocument(), "List_EDS\\Module", pFile), XML_OK);
    CEdsLibraryImport import(&m_vendors, &m_types, &m_options);
    import.SetSilent();
    ST_EDS_FIXTURE f;
    BYTE byStatus = 99;
    ASSERT_NE(Import(import, Source("a.eds", f), byStatus, nullptr, true), nullptr);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_IMPORTED);
    EXPECT_EQ(CatalogueEntries("0001000C00250101.eds"), 1);
    // The taken-over entry now carries the product name from the imported EDS.
    EXPECT_EQ(CEdsCatalog::GetAttribute(FindCatalogEntry("0001000C00250101.eds", 0), "ProdName"), "Adapter");
}

TEST_F(EdsLibraryImportTest, FailuresSayWhy)
{
    CEdsLibraryImport import(&m_vendors, &m_types, &m_options);
    BYTE byStatus = 99;
    // The empty path and the missing file each return no node with m_nStarted 0, and each shows
    // one box, in this order.
    EXPECT_EQ(Import(import, "", byStatus), nullptr);
    EXPECT_EQ(m_nStarted, 0);
    EXPECT_EQ(Import(import, m_tmp.File("source") + "/absent.eds", byStatus), nullptr);
    EXPECT_EQ(m_nStarted, 0);
    EXPECT_EQ(m_boxes, (std::vector<std::string>{"Error. EDS file not found.", "Impossible to open absent.eds."}));

    const std::string strBad = m_tmp.File("source") + "/bad.eds";
    // An unparseable EDS still starts an import and returns a node, but its status reports the
    // failed analysis along with a text.
    CTempDir::WriteText(strBad, "[Device]\nVendCode = ;\n");
    ASSERT_NE(Import(import, strBad, byStatus), nullptr);
    EXPECT_EQ(m_nStarted, 1);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_ANALYSIS_FAILED);
    EXPECT_FALSE(m_strError.empty());

    // A copy that cannot be made is no import.
    ST_EDS_FIXTURE f;
    // A directory in the way of the ".part" name stops the copy: the status is EN_ANALYSIS_FAILED
    // and no library file appears.
    fs::create_directory(Library("0001000C00250101.eds.part"));
    ASSERT_NE(Import(import, Source("a.eds", f), byStatus), nullptr);
    EXPECT_EQ(byStatus, CEdsLibraryImport::EN_ANALYSIS_FAILED);
    EXPECT_EQ(m_strError.rfind("Impossible to copy ", 0), 0u) << m_strError;
    EXPECT_FALSE(fs::exists(Library("0001000C00250101.eds")));
}

// The import's copies beside a library file ("NAME.eds.part", "NAME.eds.bak"):
// what was planted under their names is never written through nor waited on.
TEST_F(EdsLibraryImportTest, PlantedEntriesUnderTheCopiesNamesAreNeverWrittenThrough)
{
    CEdsLibraryImport import(&m_vendors, &m_types, &m_options);
    import.SetSilent();
    const std::string strOutside = m_tmp.File("victim");
    const std::string strName = "0001000C00250101.eds";
    struct Case {
        const char* pszSuffix;
        const char* pszKind;
        bool bReplaced;
    };
    const Case cases[] = {
        {".part", "link", true}, {".part", "FIFO", true}, {".part", "folder", false},
        {".bak", "link", true},  {".bak", "FIFO", true},  {".bak", "folder", false},
    };
    // Each case imports revision 1.n and then 2.n, so every second import differs from the file in
    // place. Only the first import is catalogued, which makes every later import under this name a
    // replacement.
    int nRevision = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pszSuffix) + " " + c.pszKind);
        CTempDir::WriteText(strOutside, "not ours");
        ST_EDS_FIXTURE f;
        const bool bFirst = nRevision == 0;
        f.strFileRevision = "1." + std::to_string(nRevision++);
        BYTE byStatus = 99;
        // Catalogued once: later imports under that name replace a catalogued file.
        ASSERT_NE(Import(import, Source("old.eds", f), byStatus, nullptr, bFirst), nullptr);
        // Leftovers from the previous case are removed so only the planted entry sits under a
        // copy's name.
        for (const char* pszSuffix : {".part", ".bak"})
            fs::remove_all(Library(strName + pszSuffix));
        const std::string strOld = CTempDir::ReadText(Library(strName));
        const std::string strPlanted = Library(strName + c.pszSuffix);
        // The planted entry is a symlink to a file outside the library, a FIFO, or a directory.
        if (std::string(c.pszKind) == "link")
            fs::create_symlink(strOutside, strPlanted);
        else if (std::string(c.pszKind) == "FIFO")
            ASSERT_EQ(::mkfifo(strPlanted.c_str(), 0600), 0);
        else
            fs::create_directory(strPlanted);
        f.strFileRevision = "2." + std::to_string(nRevision);
        m_strError.clear();
        ASSERT_NE(Import(import, Source("new.eds", f), byStatus), nullptr);
        // The link's target must keep its text, and the library file must remain a regular file,
        // not a link.
        EXPECT_EQ(CTempDir::ReadText(strOutside), "not ours");
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Library(strName))));
        // A link or FIFO does not stop the replacement, and the old text ends up in a real .bak. A
        // directory blocks the copy and leaves the old file in place.
        if (c.bReplaced) {
            EXPECT_EQ(CTempDir::ReadText(Library(strName)), EdsText(f));
            EXPECT_EQ(CTempDir::ReadText(Library(strName + ".bak")), strOld);
        } else {
            EXPECT_EQ(m_strError.rfind("Impossible to copy ", 0), 0u) << m_strError;
            EXPECT_EQ(CTempDir::ReadText(Library(strName)), strOld);
        }
        // After each import, neither copy name may be a link or a FIFO.
        for (const char* pszSuffix : {".part", ".bak"}) {
            const fs::file_status st = fs::symlink_status(Library(strName + pszSuffix));
            EXPECT_FALSE(fs::is_symlink(st) || fs::is_fifo(st)) << pszSuffix;
        }
    }
}

TEST_F(EdsLibraryImportTest, CutAndDamagedEdsFilesAreRefusedOrImportedWhole)
{
    CEdsLibraryImport import(&m_vendors, &m_types, &m_options);
    import.SetSilent();
    ST_EDS_FIXTURE f;
    f.nKind = ST_EDS_FIXTURE::MODULAR_ADAPTER;
    const std::string strGood = EdsText(f);
    std::vector<std::string> variants;
    // The variants are every 13-byte prefix of a modular adapter EDS, a copy with a byte from 0x80
    // to 0xFE written at every 17th position (position 5 gets 0x85), and a copy with a second
    // [Device] section holding a 70000-character ProdName.
    for (size_t n = 0; n < strGood.size(); n += 13)
        variants.push_back(strGood.substr(0, n));
    std::string strBytes = strGood;
    for (size_t n = 5; n < strBytes.size(); n += 17)
        strBytes[n] = static_cast<char>(0x80 + n % 0x7F);
    variants.push_back(strBytes);
    variants.push_back(strGood + "[Device]\n ProdName = \"" + std::string(70000, 'p') + "\";\n");
    for (const std::string& strText : variants) {
        const std::string path = m_tmp.File("source") + "/cut.eds";
        CTempDir::WriteText(path, strText);
        BYTE byStatus = 99;
        CAppParamGroup* pNode = Import(import, path, byStatus);
        ASSERT_EQ(m_nStarted, 1);
        ASSERT_NE(pNode, nullptr);
        // Every variant must start and return a node with a status no higher than EN_REPLACED. A
        // failed analysis must explain itself; any other status must leave the named file in the
        // library.
        EXPECT_LE(byStatus, CEdsLibraryImport::EN_REPLACED);
        if (byStatus == CEdsLibraryImport::EN_ANALYSIS_FAILED)
            EXPECT_FALSE(m_strError.empty());
        else
            EXPECT_TRUE(fs::exists(Library(Value(pNode, KEY_INF_FILE_NAME))));
        // Frees this variant's node before the next import.
        m_nodes.clear();
    }
}

} // namespace
