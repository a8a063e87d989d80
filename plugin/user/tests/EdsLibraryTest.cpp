// The library catalogue as the plug-in reaches it: entries made from analysed
// library nodes, the lookups on it and the checks of library files.
#include "EdsTestSupport.h"
#include "LibraryFixtures.h"

#include "user/EDSIdentity.h"
#include "user/EdsLibrary.h"
#include "edscore/ToolEIP.h"

#include "nethra/Nethra.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppStreamBin.h"

#include <cstring>

namespace {

// Each test gets an empty catalogue whose library folder is the test's temporary directory.
// Library files, saved catalogues and the paths in message boxes all resolve against that folder,
// and TearDown clears the catalogue.
class EdsLibraryTest : public EdsTest
{
protected:
    void SetUp() override
    {
        EdsTest::SetUp();
        ST_EDS_SERVICES services = GetEdsServices();
        // The library folder becomes the temporary folder, with its trailing separator, so the box
        // texts below read as folder plus file name, for example folder + "missing.eds".
        services.strEdsLibraryPath = m_tmp.File("").c_str();
        SetEdsServices(services);
        // The catalogue is created only after the library path is set, so entries added by a test
        // go into a catalogue rooted in the temporary folder.
        GetLibraryCatalog().Create();
    }
    void TearDown() override
    {
        // The catalogue is cleared before the base fixture tears down, reversing the order used in
        // SetUp, so no entry carries over into the next test.
        GetLibraryCatalog().Clear();
        EdsTest::TearDown();
    }

    // The fixture analysed into a copy of the library's node template.
    std::unique_ptr<CAppParamGroup> Analyse(const ST_EDS_FIXTURE& f, const char* pszName = "fixture.eds")
    {
        CAppParam* pCopy = nullptr;
        CAppStreamBin::CloneRecord clone;
        // The library's ETHERNETIP_EDS node is cloned, so the analysis fills a fresh tree and the
        // shared template stays as loaded for the next call.
        clone.GetClone(pCopy, m_pLibrary->_GetAt(KEY_ETHERNETIP_EDS));
        // The unique_ptr takes the cloned group. If there is no clone or no group, the result is
        // null, which every caller asserts against.
        std::unique_ptr<CAppParamGroup> pNode(pCopy != nullptr ? pCopy->GetGroup() : nullptr);
        if (pNode == nullptr)
            return nullptr;
        CAnalyzeEDS analyzer;
        if (!analyzer.Init(CAnalyzeEDS::EN_MODE_FAST))
            return nullptr;
        BOOL bWarning = FALSE;
        // Write stores the fixture's generated EDS text under pszName in the temporary folder, and
        // the analyser reads that file. A failed run is reported with the analyser's own error
        // text as a non-fatal failure, and the warning flag is ignored.
        if (!analyzer.Run(Write(pszName, EdsText(f)).c_str(), pNode.get(), &bWarning)) {
            ADD_FAILURE() << analyzer.GetErrorText();
            return nullptr;
        }
        // The file name is set after the analysis, so catalogue entries and lookups use the name
        // given here, such as "0001000C00250101.eds".
        pNode->SetValue(KEY_INF_FILE_NAME, CString(pszName));
        return pNode;
    }
};

TEST_F(EdsLibraryTest, ModularAdapterEntryListsEveryRackAndSpecialTextsRoundTrip)
{
    ST_EDS_FIXTURE f;
    f.nKind = ST_EDS_FIXTURE::MODULAR_ADAPTER;
    // Ampersands in both names check that saving escapes them and loading restores them.
    f.strProdName = "A & B";
    f.strVendName = "V & W";
    auto pNode = Analyse(f, "0001000C00250101.eds");
    ASSERT_NE(pNode, nullptr);
    // Quotes and "<" cannot come from an EDS string; a node's text may still hold them.
    ASSERT_TRUE(pNode->SetValue("DEVICE\\PRODNAME", CString("A & B \"Q\" <1>")));
    ST_CATALOG_ENTRY entry;
    ASSERT_TRUE(MakeCatalogEntry(pNode.get(), entry));
    EXPECT_EQ(entry.nEdsType, 2);
    EXPECT_EQ(entry.strVendCode, "1");
    EXPECT_EQ(entry.strCatalog, "CAT-1"); // from the EDS, by the analyser
    ASSERT_TRUE(GetLibraryCatalog().AddEntry(entry));

    const std::string path = m_tmp.File("edslist.xml");
    // The lookups below run after saving to and loading from edslist.xml, so they check the round
    // trip and not only the in-memory entry.
    ASSERT_TRUE(GetLibraryCatalog().Save(path, 2));
    const std::string saved = CTempDir::ReadText(path);
    // In the saved attribute, "&" appears escaped as "&amp;".
    EXPECT_NE(saved.find("VendName=\"V &amp; W\""), std::string::npos) << saved;
    ASSERT_TRUE(GetLibraryCatalog().Load(path));

    XML_ELEMENT* pEntry = FindCatalogEntry("0001000C00250101.eds", 0);
    ASSERT_NE(pEntry, nullptr);
    // Lookups match the file name case-sensitively and also match the second argument: the entry
    // is found under 0 but not under 1.
    EXPECT_EQ(FindCatalogEntry("0001000c00250101.eds", 0), nullptr); // names compare exactly
    EXPECT_EQ(FindCatalogEntry("0001000C00250101.eds", 1), nullptr);
    EXPECT_EQ(CEdsCatalog::GetAttribute(pEntry, "ProdName"), "A & B \"Q\" <1>");
    EXPECT_EQ(CEdsCatalog::GetAttribute(pEntry, "VendName"), "V & W");
    int nSlot = -1;
    int nWidth = -1;
    // An adapter entry sits in slot 0 with a width of 1.
    GetRackSlotAndWidth(pEntry, nSlot, nWidth);
    EXPECT_EQ(nSlot, 0);
    EXPECT_EQ(nWidth, 1);
    int nRacks = 0;
    // Each of the 10 rack elements under the entry lists its legal slots as "1 2 3 ", with a
    // trailing space.
    for (XML_ELEMENT* p = XmlGetFirstChild(pEntry, "Chassis"); p != nullptr; p = XmlGetNextSibling(p)) {
        char sz[64];
        ASSERT_EQ(XmlGetAttribute(p, "", "LegalSlot", sz, sizeof(sz), ""), XML_OK);
        EXPECT_STREQ(sz, "1 2 3 ");
        ++nRacks;
    }
    EXPECT_EQ(nRacks, 10);
}

TEST_F(EdsLibraryTest, ModuleEntryKeepsConnectionSlotAndChassisHaveNoChassisElement)
{
    ST_EDS_FIXTURE f;
    f.nKind = ST_EDS_FIXTURE::MODULE;
    // The catalogue text is padded with spaces on both sides; the label fetched with argument 1
    // comes back trimmed to "M-2".
    f.strCatalog = "  M-2  ";
    auto pModule = Analyse(f, "0001001600210101.eds");
    ASSERT_NE(pModule, nullptr);
    f.nKind = ST_EDS_FIXTURE::CHASSIS;
    auto pChassis = Analyse(f, "0001001600200101.eds");
    ASSERT_NE(pChassis, nullptr);
    pModule->SetValue(KEY_INF_CATALOG, CString("  M-2  "));
    // The module and the chassis go into the same catalogue. The lookups show the module filed
    // under 0 and the chassis under 1.
    for (CAppParamGroup* pNode : {pModule.get(), pChassis.get()}) {
        ST_CATALOG_ENTRY entry;
        ASSERT_TRUE(MakeCatalogEntry(pNode, entry));
        ASSERT_TRUE(GetLibraryCatalog().AddEntry(entry));
    }
    XML_ELEMENT* pEntry = FindCatalogEntry("0001001600210101.eds", 0);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(CEdsCatalog::GetAttribute(pEntry, "ExternalID"), "MOD-7");
    int nSlot = 0;
    int nWidth = 0;
    GetRackSlotAndWidth(pEntry, nSlot, nWidth);
    EXPECT_EQ(nSlot, 1);
    EXPECT_EQ(nWidth, 2);
    CString strLabel;
    // With argument 1 the label is the trimmed catalogue text. With 0 the same entry gives
    // "Adapter".
    GetCatalogEntryLabel(strLabel, pEntry, 1);
    EXPECT_STREQ(strLabel, "M-2");
    GetCatalogEntryLabel(strLabel, pEntry, 0);
    EXPECT_STREQ(strLabel, "Adapter");
    XML_ELEMENT* pChassisEntry = FindCatalogEntry("0001001600200101.eds", 1);
    ASSERT_NE(pChassisEntry, nullptr);
    // A chassis entry has no child element of any name.
    EXPECT_EQ(XmlGetFirstChild(pChassisEntry, ""), nullptr);
}

TEST_F(EdsLibraryTest, NodeWithoutEdsTypeIsReportedAndNotCatalogued)
{
    CAppParamGroup node("Lonely");
    // The node carries only a file name and lacks the EDS type parameter. The message therefore
    // names the file, the node and the missing parameter, at level 0.
    node.SetAt(KEY_INF_FILE_NAME, new CAppParamValue("File"))->SetValue(CString("x.eds"));
    ST_CATALOG_ENTRY entry;
    EXPECT_FALSE(MakeCatalogEntry(&node, entry));
    ASSERT_FALSE(m_output.m_messages.empty());
    EXPECT_EQ(m_output.m_messages.back().first, "File x.eds. Lonely. EDS_TYPE parameter not found in Lonely.\n");
    EXPECT_EQ(m_output.m_messages.back().second, 0);
}

TEST_F(EdsLibraryTest, LibraryFileChecksShowTheirBoxes)
{
    Write("present.eds", "x");
    // A present file passes both checks with 1 and shows no box.
    EXPECT_EQ(CheckLibraryFileExists("present.eds"), 1);
    EXPECT_EQ(CheckRequiredLibraryFile("present.eds"), 1);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(CheckLibraryFileExists("missing.eds"), 0);
    // A missing required file gives 0 and a box that calls the error fatal.
    EXPECT_EQ(CheckRequiredLibraryFile("rackopt.qn"), 0);
    // A name that leaves the folder is never opened.
    EXPECT_EQ(CheckLibraryFileExists("../present.eds"), 0);
    const std::string folder = m_tmp.File("");
    // The third box comes from the name that leaves the folder; its text is not checked here.
    ASSERT_EQ(m_boxes.size(), 3u);
    EXPECT_EQ(m_boxes[0], "Impossible to open " + folder + "missing.eds.");
    EXPECT_EQ(m_boxes[1],
        "Fatal error. Impossible to open " + folder + "rackopt.qn. This file is necessary to use this Tarvic.");
    // A name with a path separator is refused, and a message names both the name and the source
    // passed in.
    EXPECT_FALSE(CheckBareFileName("a/b.eds", "the catalogue"));
    EXPECT_EQ(m_output.m_messages.back().first, "The name a/b.eds from the catalogue is not a plain file name; it is skipped.");
}

TEST(EdsIdentityRecordsTest, IdentitiesFromTheDriversRecords)
{
    ST_NETWORK_STATION station{};
    station.wVendorID = 0x1A;
    station.wDeviceType = 7;
    station.wProductCode = 0x100;
    station.byMajorRevision = 3;
    station.byMinorRevision = 10;
    const CEDSIdentity fromStation(station);
    // The file name is vendor, device type and product code as four upper-case hex digits each,
    // then major and minor revision as two digits each: 0x1A→001A, 7→0007, 0x100→0100, 3→03,
    // 10→0A.
    EXPECT_EQ(fromStation.GetFileName(), "001A00070100030A.eds");
    EXPECT_EQ(fromStation.GetProductName(), "");

    // The identity sits at bytes 4–11, little-endian: vendor 0x0001, device type 0x0016, product
    // 0x0021, major 1, minor 2, giving "0001001600210102.eds". Thirteen bytes are refused.
    const uint8_t module[14] = {0, 0, 0, 0, 0x01, 0x00, 0x16, 0x00, 0x21, 0x00, 0x01, 0x02, 0, 0};
    CEDSIdentity fromModule;
    EXPECT_FALSE(fromModule.SetIdentity(module, 13));
    ASSERT_TRUE(fromModule.SetIdentity(module, sizeof(module)));
    EXPECT_EQ(fromModule.GetFileName(), "0001001600210102.eds");

    ST_DIAG_IDENTITY identity{};
    identity.wVendorID = 1;
    identity.wDeviceType = 12;
    identity.wProductCode = 37;
    identity.byMajorRevision = 2;
    identity.byMinorRevision = 1;
    // The product name is filled to the last byte with no terminating zero. It reads back as
    // exactly the array's length, so reading stops at the array's end.
    std::memset(identity.szProductName, 'N', sizeof(identity.szProductName)); // no terminating zero
    CEDSIdentity fromDevice;
    ASSERT_TRUE(fromDevice.SetFromDeviceIdentity(identity));
    // Vendor 1, type 12→000C, product 37→0025, revision 2.1→0201.
    EXPECT_EQ(fromDevice.GetFileName(), "0001000C00250201.eds");
    EXPECT_EQ(fromDevice.GetProductName(), std::string(sizeof(identity.szProductName), 'N'));
    // A shorter, terminated name replaces the earlier full-length one.
    std::strcpy(identity.szProductName, "Pump");
    ASSERT_TRUE(fromDevice.SetFromDeviceIdentity(identity));
    EXPECT_EQ(fromDevice.GetProductName(), "Pump");

    // Same vendor, type, code and major revision: the minor revision does not count.
    identity.byMinorRevision = 7;
    CEDSIdentity newerMinor;
    ASSERT_TRUE(newerMinor.SetFromDeviceIdentity(identity));
    EXPECT_TRUE(fromDevice.IsSameMajorRevision(newerMinor));
    identity.byMajorRevision = 3;
    CEDSIdentity otherMajor;
    ASSERT_TRUE(otherMajor.SetFromDeviceIdentity(identity));
    EXPECT_FALSE(fromDevice.IsSameMajorRevision(otherMajor));
}

} // namespace
