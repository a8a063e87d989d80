/*
 * Exercises CEdsCatalog, an XML list of EDS files, and CEDSIdentity lookups against it. Each test
 * gets its own temporary directory and an empty catalogue from Create. Every message the catalogue
 * reports is collected as a number-and-text pair through the constructor callback. Tests add
 * entries built by Entry, save and reload them, and read attributes back through static helpers
 * such as GetAttribute and FindCatalogEntry. EdsIdentityTest reuses the same fixture for revision
 * matching, chassis and ExternalID lookups.
 */
#include "edscore/EdsCatalog.h"
#include "user/EDSIdentity.h"

#include "platform/SaveTransaction.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

// Returns the file's whole contents byte for byte. A missing file gives an empty string, because
// the unopened stream copies nothing.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Builds a minimal entry with vendor "Vendor"; callers override only the fields a test is about.
ST_CATALOG_ENTRY Entry(const std::string& strFileName, int nType = 2, const std::string& strProdName = "P")
{
    ST_CATALOG_ENTRY e;
    e.strFileName = strFileName;
    e.strProdName = strProdName;
    e.nEdsType = nType;
    e.strVendName = "Vendor";
    return e;
}

class EdsCatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process ID and the test name make the directory unique across parallel runs and
        // tests. remove_all first clears anything an earlier crashed run left behind.
        m_dir = std::filesystem::temp_directory_path()
            / ("edscat_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        ASSERT_TRUE(std::filesystem::create_directories(m_dir)) << "cannot make " << m_dir;
        m_catalog.Create();
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path m_dir;
    std::vector<std::pair<int, std::string>> m_vecMessages;
    // Declared after m_vecMessages, so the vector is constructed before the catalogue that may
    // call this callback.
    CEdsCatalog m_catalog{ [this](int n, const std::string& s) { m_vecMessages.emplace_back(n, s); } };
};

TEST(CatalogNameTest, FormsAndParsesBack)
{
    // Name layout in uppercase hex: vendor, product type and product code with four digits each,
    // then major and minor revision with two each. For example, 0x1A, 7, 0x0100, 3, 10 gives 001A,
    // 0007, 0100, 03, 0A.
    EXPECT_EQ(MakeCatalogFileName(0x1A, 7, 0x0100, 3, 10), "001A00070100030A.eds");
    EXPECT_EQ(MakeCatalogFileName(1, 12, 37, 2, 1), "0001000C00250201.eds");
    uint16_t v, t, c;
    uint8_t ma, mi;
    ASSERT_TRUE(ParseCatalogFileName("001A00070100030A.eds", v, t, c, ma, mi));
    EXPECT_EQ(v, 0x1A);
    EXPECT_EQ(t, 7);
    EXPECT_EQ(c, 0x100);
    EXPECT_EQ(ma, 3);
    EXPECT_EQ(mi, 10);
    // Parsing fails on a name that is too short and on a non-hex digit ('G').
    EXPECT_FALSE(ParseCatalogFileName("001A0007", v, t, c, ma, mi));
    EXPECT_FALSE(ParseCatalogFileName("001A00070100030G.eds", v, t, c, ma, mi));
}

TEST(CatalogNameTest, OnlyBareNamesAreUsed)
{
    // A name is accepted only as a single path component: spaces pass, while empty names, "..",
    // either slash, a newline and a drive-style colon are refused.
    for (const char* psz : { "0001000C00250201.eds", "QNAdvance.EDS", "a b.eds" })
        EXPECT_TRUE(CEdsCatalog::IsBareFileName(psz)) << psz;
    for (const char* psz : { "", "../x.eds", "..", "a/b.eds", "/etc/passwd", "a\\b.eds", "a\nb.eds", "c:x.eds" })
        EXPECT_FALSE(CEdsCatalog::IsBareFileName(psz)) << psz;
}

TEST_F(EdsCatalogTest, SpecialCharactersRoundTrip)
{
    ST_CATALOG_ENTRY e = Entry("0001000C00250201.eds", 2, "Prod & \"Q\" <x>");
    e.strVendName = "A & B";
    e.strCatalog = "cat'1'";
    ASSERT_TRUE(m_catalog.AddEntry(e));
    const auto path = m_dir / "edslist.xml";
    ASSERT_TRUE(m_catalog.Save(path, 3));
    // Checks the raw file as well as the read-back: '&' must be written escaped as &amp; and come
    // back unescaped.
    EXPECT_NE(ReadFile(path).find("VendName=\"A &amp; B\""), std::string::npos);
    CEdsCatalog again;
    ASSERT_TRUE(again.Load(path));
    XML_ELEMENT* pEntry = again.FindCatalogEntry("0001000C00250201.eds", 0);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(CEdsCatalog::GetAttribute(pEntry, "VendName"), "A & B");
    EXPECT_EQ(CEdsCatalog::GetAttribute(pEntry, "ProdName"), "Prod & \"Q\" <x>");
    EXPECT_EQ(CEdsCatalog::GetAttribute(pEntry, "Catalog"), "cat'1'");
}

TEST_F(EdsCatalogTest, OldCatalogueLoads)
{
    const auto path = m_dir / "edslist.xml";
    // Older layout: CRLF line ends, a space after each '=', an empty Chassis section and a Choice
    // attribute. Load must still accept it and read Choice back.
    std::ofstream(path) << "<List_EDS XML_Version= \"1.0.0\" Choice=\"1\">\r\n  <Chassis>\r\n  </Chassis>\r\n"
                           "  <Module>\r\n    <File FileName= \"0001000C00250201.eds\" VendName= \"A &amp; B\" "
                           "ProdName= \"X\" EDS_Type= \"2\"/>\r\n  </Module>\r\n</List_EDS>\r\n";
    ASSERT_TRUE(m_catalog.Load(path));
    EXPECT_EQ(m_catalog.GetChoice(), 1);
    EXPECT_EQ(CEdsCatalog::GetAttribute(m_catalog.FindCatalogEntry("0001000C00250201.eds", 0), "VendName"), "A & B");
}

TEST_F(EdsCatalogTest, ModularEntryAndBadType)
{
    ST_CATALOG_ENTRY e = Entry("0001000C00250201.eds", 1);
    e.bModular = true;
    e.strWidth = "2";
    e.bHasConnectionSlot = true;
    e.strConnectionSlot = "4";
    e.vecRacks = { { "00010016000A0101.eds", { 1, 2, 3 } }, { "00010016000B0101.eds", {} } };
    ASSERT_TRUE(m_catalog.AddEntry(e));
    XML_ELEMENT* pEntry = m_catalog.FindCatalogEntry("0001000C00250201.eds", 0);
    ASSERT_NE(pEntry, nullptr);
    char sz[32];
    // Legal slots are written space-separated with a trailing space. Each rack in vecRacks becomes
    // its own Chassis child, including a rack with no slots, so two are counted.
    XmlGetAttribute(pEntry, "Chassis\\Chassis_Supported", "LegalSlot", sz, sizeof(sz), "");
    EXPECT_STREQ(sz, "1 2 3 ");
    int n = 0;
    for (XML_ELEMENT* p = XmlGetFirstChild(pEntry, "Chassis"); p != nullptr; p = XmlGetNextSibling(p))
        ++n;
    EXPECT_EQ(n, 2);
    int32_t nSlot = -1, nWidth = -1;
    // Slot and width come from strConnectionSlot and strWidth. The non-modular entry below falls
    // back to slot 0 and width 1.
    CEdsCatalog::GetRackSlotAndWidth(pEntry, nSlot, nWidth);
    EXPECT_EQ(nSlot, 4);
    EXPECT_EQ(nWidth, 2);

    ASSERT_TRUE(m_catalog.AddEntry(Entry("0001000C00260201.eds", 2)));
    CEdsCatalog::GetRackSlotAndWidth(m_catalog.FindCatalogEntry("0001000C00260201.eds", 0), nSlot, nWidth);
    EXPECT_EQ(nSlot, 0);
    EXPECT_EQ(nWidth, 1);

    ASSERT_TRUE(m_catalog.AddEntry(Entry("0001000500250201.eds", 5)));
    // EDS type 5 is reported once, as message number 0, and the file cannot be found as either
    // kind 0 or kind 1.
    ASSERT_EQ(m_vecMessages.size(), 1U);
    EXPECT_EQ(m_vecMessages[0], std::make_pair(0, std::string("Bad EDS type 5.")));
    EXPECT_NE(XmlFindElement(m_catalog.GetDocument(), "List_EDS\\File"), nullptr);
    EXPECT_EQ(m_catalog.FindCatalogEntry("0001000500250201.eds", 0), nullptr);
    EXPECT_EQ(m_catalog.FindCatalogEntry("0001000500250201.eds", 1), nullptr);
}

TEST_F(EdsCatalogTest, LookupsAndRemoval)
{
    ASSERT_TRUE(m_catalog.AddEntry(Entry("0001000C00250201.eds", 2, "Module one")));
    ST_CATALOG_ENTRY chassis = Entry("0001000C00250201.eds", 0, "Chassis one");
    chassis.strCatalog = "  CAT-1  ";
    ASSERT_TRUE(m_catalog.AddEntry(chassis));
    EXPECT_EQ(m_catalog.FindCatalogEntry("0001000c00250201.eds", 1), nullptr); // case-exact
    // The entry added with type 0 is found as kind 1, and the module with type 2 as kind 0, so the
    // two duplicates are told apart by this argument.
    XML_ELEMENT* pChassis = m_catalog.FindCatalogEntry("0001000C00250201.eds", 1);
    ASSERT_NE(pChassis, nullptr);
    std::string strLabel;
    // Kind 1 labels with the catalogue number, trimmed of its surrounding spaces; kind 0 labels
    // with the product name.
    CEdsCatalog::GetCatalogEntryLabel(strLabel, pChassis, 1);
    EXPECT_EQ(strLabel, "CAT-1");
    CEdsCatalog::GetCatalogEntryLabel(strLabel, pChassis, 0);
    EXPECT_EQ(strLabel, "Chassis one");
    // Removal is case-blind and takes the Chassis duplicate first.
    EXPECT_TRUE(m_catalog.RemoveFileFromCatalog("0001000c00250201.EDS"));
    EXPECT_EQ(m_catalog.FindCatalogEntry("0001000C00250201.eds", 1), nullptr);
    EXPECT_NE(m_catalog.FindCatalogEntry("0001000C00250201.eds", 0), nullptr);
    EXPECT_TRUE(m_catalog.RemoveFileFromCatalog("0001000C00250201.eds"));
    EXPECT_FALSE(m_catalog.RemoveFileFromCatalog("0001000C00250201.eds"));
}

TEST_F(EdsCatalogTest, UnreadableCatalogueIsKeptAsideAndLibraryStartsEmpty)
{
    const auto path = m_dir / "edslist.xml";
    // Cut-off XML, plain text, a wrong root element and invalid bytes each fail to load. The file
    // is renamed to "edslist.xml.bad", exactly one number-0 message is reported, and the catalogue
    // is left with an empty List_EDS document that has no Module entries.
    for (const std::string& strText : { std::string("<List_EDS><Module><File FileName=\"a.eds\"/>"),
             std::string("garbage"), std::string("<Other/>"), std::string("\xE9\xFF<<<") }) {
        std::ofstream(path, std::ios::binary) << strText;
        m_vecMessages.clear();
        EXPECT_FALSE(m_catalog.Load(path));
        ASSERT_EQ(m_vecMessages.size(), 1U) << strText;
        EXPECT_EQ(m_vecMessages[0].first, 0);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_EQ(ReadFile(m_dir / "edslist.xml.bad"), strText);
        ASSERT_NE(m_catalog.GetDocument(), nullptr);
        EXPECT_EQ(XmlGetFirstChild(m_catalog.GetDocument(), "List_EDS\\Module"), nullptr);
    }
    // A missing file leaves no document: the caller tells it from one set aside.
    EXPECT_FALSE(m_catalog.Load(m_dir / "missing.xml"));
    EXPECT_EQ(m_catalog.GetDocument(), nullptr);
    // The single message is the one left from the last loop pass; loading the missing file
    // reported nothing new.
    EXPECT_TRUE(m_vecMessages.size() == 1U);
}

// What import stores, the catalogue reads back: over-long texts are cut (with a
// warning), escapes included, and never inside a character.
TEST_F(EdsCatalogTest, OverLongTextsAreCutAndTheCatalogueReadsBack)
{
    // 254 ASCII bytes followed by a two-byte character: a cut at 255 bytes would split that
    // character, so only the 254 x's are kept.
    const std::string strUtf8 = std::string(254, 'x') + "\xC3\xA9" + std::string(40000, 'y');
    struct {
        std::string strProdName;
        std::string strStored;
    } const cases[] = {
        {std::string(40000, '&'), std::string(255, '&')},
        {std::string(32543, 'P'), std::string(255, 'P')},
        {strUtf8, std::string(254, 'x')},
        {std::string(255, 'z'), std::string(255, 'z')},
    };
    const auto path = m_dir / "edslist.xml";
    for (const auto& c : cases) {
        m_catalog.Create();
        m_vecMessages.clear();
        ST_CATALOG_ENTRY e = Entry("0001000C00250201.eds", 2, c.strProdName);
        // The 33000-quote vendor name is cut in every case, so each case gets at least one
        // number-1 warning naming the file.
        e.strVendName = std::string(33000, '"');
        ASSERT_TRUE(m_catalog.AddEntry(e));
        ASSERT_TRUE(m_catalog.AddEntry(Entry("other.eds")));
        ASSERT_TRUE(m_catalog.Save(path, 3));
        CEdsCatalog again;
        ASSERT_TRUE(again.Load(path)) << c.strProdName.size();
        EXPECT_EQ(CEdsCatalog::GetAttribute(again.FindCatalogEntry("0001000C00250201.eds", 0), "ProdName", 100000),
            c.strStored);
        EXPECT_EQ(CEdsCatalog::GetAttribute(again.FindCatalogEntry("0001000C00250201.eds", 0), "VendName", 100000),
            std::string(255, '"'));
        EXPECT_NE(again.FindCatalogEntry("other.eds", 0), nullptr);
        // A second warning comes only when the product name was cut too. 255 'z' is exactly the
        // limit, so that case gets one warning.
        const size_t nCut = c.strStored.size() < c.strProdName.size() ? 2 : 1;
        ASSERT_EQ(m_vecMessages.size(), nCut);
        EXPECT_EQ(m_vecMessages[0].first, 1);
        EXPECT_NE(m_vecMessages[0].second.find("of 0001000C00250201.eds"), std::string::npos) << m_vecMessages[0].second;
    }
}

TEST_F(EdsCatalogTest, FailedSaveKeepsTheOldFile)
{
    const auto path = m_dir / "edslist.xml";
    std::ofstream(path) << "<old/>";
    // The disk fills up while the new catalogue is written.
    tarvic::SetFileFaultHook([](tarvic::EN_FILE_OP, const std::string&) { return ENOSPC; });
    EXPECT_FALSE(m_catalog.Save(path, 3));
    tarvic::SetFileFaultHook({});
    EXPECT_EQ(ReadFile(path), "<old/>");
    // Only the original file may remain in the directory: the partly written new catalogue must be
    // removed.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1) << "no temporary left";
    ASSERT_EQ(m_vecMessages.size(), 1U);
    EXPECT_EQ(m_vecMessages[0], std::make_pair(0, "Impossible to save " + path.string() + "."));
    CEdsCatalog none;
    // A catalogue without a document saves successfully and writes no file.
    EXPECT_TRUE(none.Save(m_dir / "never.xml", 3));
    EXPECT_FALSE(std::filesystem::exists(m_dir / "never.xml"));
}

// Changes that could not be written are undone with the copy kept before them: the catalogue reads and
// saves as it did, entries, attributes and order alike; a copy dropped leaves the changes.
TEST_F(EdsCatalogTest, AKeptCopyPutsTheCatalogueBackAsItWas)
{
    ST_CATALOG_ENTRY modular = Entry("0001000C00020101.eds", 2, "Rack & <Co>");
    modular.bModular = true;
    modular.strWidth = "2";
    modular.vecRacks.push_back({"0001000C00030101.eds", {1, 2, 3}});
    // The type-5 entry is included so that the bad-type case is also part of what must be
    // restored.
    for (const ST_CATALOG_ENTRY& e : {Entry("0001000C00010101.eds"), modular, Entry("0001000C00040101.eds", 5)})
        ASSERT_TRUE(m_catalog.AddEntry(e));
    ASSERT_TRUE(m_catalog.Save(m_dir / "before.xml", 1));
    ASSERT_TRUE(m_catalog.KeepCopy());
    EXPECT_TRUE(m_catalog.RemoveFileFromCatalog("0001000C00010101.eds"));
    EXPECT_TRUE(m_catalog.AddEntry(Entry("0001000C00050101.eds")));
    XmlSetAttribute(m_catalog.FindCatalogEntry("0001000C00020101.eds", 0), "", "ProdName", "changed");
    m_catalog.RestoreCopy();
    ASSERT_TRUE(m_catalog.Save(m_dir / "after.xml", 1));
    // A byte-for-byte equal save shows that entries, attributes and order were all restored.
    EXPECT_EQ(ReadFile(m_dir / "before.xml"), ReadFile(m_dir / "after.xml"));
    EXPECT_EQ(m_catalog.FindCatalogEntry("0001000C00050101.eds", 0), nullptr);
    EXPECT_EQ(CEdsCatalog::GetAttribute(m_catalog.FindCatalogEntry("0001000C00020101.eds", 0), "ProdName"), "Rack & <Co>");

    ASSERT_TRUE(m_catalog.KeepCopy());
    EXPECT_TRUE(m_catalog.RemoveFileFromCatalog("0001000C00010101.eds"));
    // After DropCopy there is no copy left, so RestoreCopy changes nothing and the removal stands.
    m_catalog.DropCopy();
    m_catalog.RestoreCopy();
    EXPECT_EQ(m_catalog.FindCatalogEntry("0001000C00010101.eds", 0), nullptr);
    EXPECT_NE(m_catalog.FindCatalogEntry("0001000C00020101.eds", 0), nullptr);
}

// Uses the file name as product name in callers, so GetProductName shows which entry a lookup
// chose.
class EdsIdentityTest : public EdsCatalogTest {
protected:
    void Add(const char* pszName, int nType, const char* pszProduct, const char* pszExternal = "")
    {
        ST_CATALOG_ENTRY e = Entry(pszName, nType, pszProduct);
        e.strExternalID = pszExternal;
        ASSERT_TRUE(m_catalog.AddEntry(e));
    }
};

TEST_F(EdsIdentityTest, FirstEqualOrLowerWins)
{
    const struct {
        std::vector<const char*> entries;
        const char* pszFound;
        bool bResult;
    } cases[] = {
        { { "0001000C00250201.eds", "0001000C00250203.eds" }, "0001000C00250201.eds", true },
        { { "0001000C00250203.eds", "0001000C00250201.eds" }, "0001000C00250203.eds", true },
        { { "0001000C00250205.eds", "0001000C00250204.eds" }, "0001000C00250204.eds", false },
        { { "0001000C00250301.eds", "0001000C00250303.eds" }, "", false },
    };
    for (const auto& c : cases) {
        m_catalog.Create();
        for (const char* psz : c.entries)
            Add(psz, 2, psz);
        CEDSIdentity id;
        id.SetIdentity(1, 12, 37, 2, 3);
        EXPECT_EQ(id.FindInCatalog(m_catalog, 2), c.bResult) << c.entries[0];
        EXPECT_EQ(id.GetFoundFileName(), c.pszFound) << c.entries[0];
        if (*c.pszFound != '\0')
            EXPECT_EQ(id.GetProductName(), c.pszFound);
    }
}

TEST_F(EdsIdentityTest, ChassisAndModuleLookups)
{
    CEDSIdentity chassis;
    // Vendor 1, type 0x16, code 10, revision 1.1 correspond to the rack file 00010016000A0101.eds.
    chassis.SetIdentity(1, 0x16, 10, 1, 1);
    EXPECT_FALSE(chassis.IsFileInLibrary(m_dir.string() + "/"));
    EXPECT_FALSE(chassis.FindInCatalog(m_catalog, 0));
    // With the rack neither in the library directory nor in the catalogue, the lookup fails and
    // the product name falls back to "Unknow chassis".
    EXPECT_EQ(chassis.GetProductName(), "Unknow chassis");

    ST_CATALOG_ENTRY module = Entry("0001000D00300101.eds", 1, "Module");
    module.strExternalID = "AbC";
    module.bModular = true;
    module.vecRacks = { { "00010016000A0101.eds", { 1 } } };
    ASSERT_TRUE(m_catalog.AddEntry(module));
    Add("00010016000A0101.eds", 0, "Rack");
    ASSERT_TRUE(chassis.FindInCatalog(m_catalog, 0));
    EXPECT_EQ(chassis.GetProductName(), "Rack");

    CEDSIdentity wrongCase;
    wrongCase.SetExternalId("abc");
    // ExternalID matching is case-exact: "abc" does not find "AbC", and the failure text names the
    // ID that was searched for.
    EXPECT_FALSE(wrongCase.FindModuleInCatalog(m_catalog, chassis));
    EXPECT_EQ(wrongCase.m_strLastMessage, "No EDS file in base of module with ExternalID= abc\n");
    CEDSIdentity found;
    found.SetExternalId("AbC");
    ASSERT_TRUE(found.FindModuleInCatalog(m_catalog, chassis));
    EXPECT_EQ(found.GetFoundFileName(), "0001000D00300101.eds");
    EXPECT_EQ(found.GetFileName(), "0001000D00300101.eds");
    // IsFileInLibrary checks for the found file in the given directory, so the test creates it
    // there first.
    std::ofstream(m_dir / "0001000D00300101.eds") << "x";
    EXPECT_TRUE(found.IsFileInLibrary(m_dir.string() + "/"));

    CEdsCatalog none;
    CEDSIdentity id;
    // A catalogue without a document makes the lookup fail with the error text about an empty or
    // unreachable EDS base.
    EXPECT_FALSE(id.FindInCatalog(none, 2));
    EXPECT_EQ(id.m_strLastMessage, "Error. The EDS base is empty or access to the EDS base returns an error.\n");
}

} // namespace
