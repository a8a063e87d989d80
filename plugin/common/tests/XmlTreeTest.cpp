/*
 * Tests the XML tree library. Parsing puts a document under an unnamed holder element, and reads,
 * edits and lookups then go through backslash-separated paths taken from a start element. Calls
 * return number codes: 0 is success, 3 is a missing target or bad argument, and other values mark
 * particular refusals. Every parsed or created tree is owned by Tree, which frees the holder on
 * exit. XmlTreeFileTest gives each file test its own empty folder, so saved files and leftover
 * temporaries can be counted.
 */
#include "common/XmlTree.h"

#include "platform/SaveTransaction.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// Frees the whole element and everything under it. The empty path means the element itself, as
// when a detached element is removed at the end of StructureChanges.
struct TreeDeleter {
    void operator()(XML_ELEMENT* p) const { XmlRemoveElement(p, ""); }
};
using Tree = std::unique_ptr<XML_ELEMENT, TreeDeleter>;

// szError starts as "untouched", so a check of the returned text shows whether the parser wrote
// one. The returned Tree is null when parsing fails.
Tree Parse(const std::string& strText, std::string* pError = nullptr)
{
    char szError[128] = "untouched";
    Tree tree(XmlParseString(strText.c_str(), szError, sizeof(szError)));
    if (pError != nullptr)
        *pError = szError;
    return tree;
}

// Binary mode keeps the CRLF pairs, so the save checks see the exact bytes written.
std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class XmlTreeFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name joins the process id and the test name, so concurrent runs and separate
        // tests never share a folder. A leftover folder of the same name is removed first, so
        // create_directories can report a fresh folder.
        m_dir = std::filesystem::temp_directory_path()
            / ("xmltree_" + std::to_string(::getpid()) + "_"
                + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        ASSERT_TRUE(std::filesystem::create_directories(m_dir)) << "cannot make " << m_dir;
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path m_dir;
};

// Each case must both fail and give its exact text. A cut-off document, an empty text or a text
// that holds only a declaration and a comment all report the end-of-element text. Unnamed or
// dotted attributes, dotted names, duplicate attributes and a second top-level element all give
// the element syntax text.
TEST(XmlTreeTest, ParseFailuresGiveTheirTexts)
{
    const struct {
        const char* pszText;
        const char* pszError;
    } cases[] = {
        { "<a></b>", "Unexpeded endit of XML element" },
        { "</a>", "Invalid syntax" },
        { "", "Unexpected end of XML element" },
        { "<?xml version=\"1.0\"?><!-- only -->", "Unexpected end of XML element" },
        // Cut off inside an element, even one with a child: never taken as a
        // whole document.
        { "<a><b/>", "Unexpected end of XML element" },
        { "<a x=\"1", "Unexpected end of XML element" },
        { "<a x/>", "Invalid element syntax" },
        { "<a.b/>", "Invalid element syntax" },
        { "<a x.y=\"1\"/>", "Invalid element syntax" },
        { "<a x=\"1\" x=\"2\"/>", "Invalid element syntax" },
        { "<a/><b/>", "Invalid element syntax" },
    };
    for (const auto& c : cases) {
        std::string strError;
        EXPECT_EQ(Parse(c.pszText, &strError), nullptr) << c.pszText;
        EXPECT_EQ(strError, c.pszError) << c.pszText;
    }
}

TEST(XmlTreeTest, ErrorTextIsCutToTheBuffer)
{
    // The error text is cut to the buffer size minus its terminator. With 8 bytes the text keeps
    // its first 7 characters, "Unexpec". A null buffer of size 0 still fails the parse and writes
    // nothing.
    char szError[8];
    EXPECT_EQ(XmlParseString("", szError, sizeof(szError)), nullptr);
    EXPECT_STREQ(szError, "Unexpec");
    EXPECT_EQ(XmlParseString("", nullptr, 0), nullptr);
}

TEST(XmlTreeTest, HolderDeclarationAndDocumentOrder)
{
    Tree tree = Parse("<?xml version=\"1.0\"?>\r\n<!-- note -->\r\n<a><b "
                      "x=\"1\"/><c/><b y=\"2\"/></a>");
    ASSERT_NE(tree, nullptr);
    // The parse result is the unnamed holder. The XML declaration and the comment make no element,
    // so the holder's first child is a.
    EXPECT_EQ(XmlGetName(tree.get()), nullptr);
    XML_ELEMENT* pA = XmlGetFirstChild(tree.get(), "");
    ASSERT_NE(pA, nullptr);
    EXPECT_STREQ(XmlGetName(pA), "a");
    std::string strOrder;
    for (XML_ELEMENT* p = XmlGetFirstChild(pA, ""); p != nullptr; p = XmlGetNextSibling(p))
        strOrder += XmlGetName(p);
    // Children keep document order, and the repeated name b appears twice, so the names read
    // "bcb".
    EXPECT_EQ(strOrder, "bcb");
    // The path a\b stops at the first b, so its first attribute is x, not y.
    EXPECT_STREQ(XmlGetName(XmlGetFirstAttribute(tree.get(), "a\\b")), "x");
}

TEST(XmlTreeTest, Paths)
{
    Tree tree = Parse("<Root><List_EDS><Module n=\"1\"/></List_EDS><Other/></Root>");
    ASSERT_NE(tree, nullptr);
    XML_ELEMENT* pHolder = tree.get();
    XML_ELEMENT* pModule = XmlFindElement(pHolder, "Root\\List_EDS\\Module");
    ASSERT_NE(pModule, nullptr);
    XML_ELEMENT* pOther = XmlFindElement(pHolder, "Root\\Other");
    // A leading backslash starts from the holder whatever the start element is. Empty segments and
    // "." are skipped, so the path at 463 still reaches Module.
    EXPECT_EQ(XmlFindElement(pOther, "\\Root\\List_EDS\\Module"), pModule);
    EXPECT_EQ(XmlFindElement(pModule, "\\Root\\\\List_EDS\\.\\Module"), pModule);
    // Each ".." climbs one parent: Module goes to List_EDS, then Root, and Other is found under
    // Root. At the holder, ".." stays put, as the next line shows.
    EXPECT_EQ(XmlFindElement(pModule, "..\\..\\Other"), pOther);
    EXPECT_EQ(XmlFindElement(pHolder, ".."), pHolder);
    EXPECT_EQ(XmlFindElement(pModule, "\\"), pHolder);
    EXPECT_EQ(XmlFindElement(pModule, ""), pModule);
    EXPECT_EQ(XmlFindElement(pModule, "."), pModule);
    EXPECT_EQ(XmlFindElement(pHolder, "root"), nullptr); // case-exact
    EXPECT_EQ(XmlFindElement(pHolder, "Root\\Missing\\Module"), nullptr);
    EXPECT_EQ(XmlFindElement(nullptr, ""), nullptr);
    // A null path gives null, unlike the empty path, which gives the start element itself.
    EXPECT_EQ(XmlGetFirstChild(pHolder, nullptr), nullptr);
    EXPECT_EQ(XmlFindElement(pHolder, std::string(300, 'x').c_str()), nullptr);
}

TEST(XmlTreeTest, AttributeReads)
{
    Tree tree = Parse("<a n=\"12\" x=\"12x\" h=\"0x10\" e=\"\" m=\"-7\" "
                      "big=\"99999999999\" t=\"&amp;lt;&lt;\"/>");
    ASSERT_NE(tree, nullptr);
    XML_ELEMENT* pA = XmlGetFirstChild(tree.get(), "");
    const struct {
        const char* pszName;
        int32_t nValue;
        uint16_t wResult;
    } cases[] = { { "n", 12, 0 }, { "x", -1, 3 }, { "h", -1, 3 }, { "e", 0, 0 }, { "m", -7, 0 }, { "big", -1, 3 },
        { "no", -1, 3 } };
    for (const auto& c : cases) {
        int32_t n = 55;
        // Code 0 means a whole decimal number was read, with the sign kept (m gives -7). Trailing
        // text, hex and a value beyond 32 bits give code 3 with the default -1 stored. An empty
        // value reads as 0 with code 0.
        EXPECT_EQ(XmlGetAttributeLong(pA, "", c.pszName, &n, -1), c.wResult) << c.pszName;
        EXPECT_EQ(n, c.nValue) << c.pszName;
    }
    int32_t nUntouched = 55;
    // With no attribute name the output is not written at all, so the 55 survives.
    EXPECT_EQ(XmlGetAttributeLong(pA, "", nullptr, &nUntouched, -1), 3);
    EXPECT_EQ(nUntouched, 55);

    char sz[16];
    EXPECT_EQ(XmlGetAttribute(pA, "", "t", sz, sizeof(sz), "d"), 0);
    // The stored text &amp;lt;&lt; is decoded once, giving &lt;<.
    EXPECT_STREQ(sz, "&lt;<"); // one decoding pass only
    EXPECT_EQ(XmlGetAttribute(pA, "", "none", sz, sizeof(sz), "dflt"), 3);
    EXPECT_STREQ(sz, "dflt");
    EXPECT_EQ(XmlGetAttribute(pA, "nowhere", "n", sz, sizeof(sz), "d2"), 3);
    EXPECT_STREQ(sz, "d2");
    char szSmall[3];
    // The copy keeps size minus one characters (3 bytes hold "99") and still counts as found, code
    // 0.
    EXPECT_EQ(XmlGetAttribute(pA, "", "big", szSmall, sizeof(szSmall), ""), 0);
    EXPECT_STREQ(szSmall, "99");
    EXPECT_EQ(XmlGetAttribute(pA, "", "n", nullptr, 4, ""), 3);
}

TEST(XmlTreeTest, AttributeChanges)
{
    Tree tree = Parse("<a x=\"1\"/>");
    ASSERT_NE(tree, nullptr);
    XML_ELEMENT* pA = XmlGetFirstChild(tree.get(), "");
    // Setting a missing attribute gives 3 and adds nothing. The check below confirms x is still
    // the only attribute.
    EXPECT_EQ(XmlSetAttribute(pA, "", "missing", "v"), 3);
    EXPECT_EQ(XmlGetFirstAttribute(pA, "")->pNext, nullptr);
    // XmlAddAttribute refuses an existing name (12), a dotted or hyphenated name (11), a null
    // value (8) and a path to no element (3).
    EXPECT_EQ(XmlAddAttribute(pA, "", "x", "2"), 12);
    EXPECT_EQ(XmlAddAttribute(pA, "", "y.z", "2"), 11);
    EXPECT_EQ(XmlAddAttribute(pA, "", "y-z", "2"), 11);
    EXPECT_EQ(XmlAddAttribute(pA, "", "y", nullptr), 8);
    EXPECT_EQ(XmlAddAttribute(pA, "nowhere", "y", "1"), 3);
    EXPECT_EQ(XmlSetAttribute(pA, "", "x", "a<b & \"c\" 'd' >"), 0);
    // The value is stored with all five entities escaped. XmlGetAttribute decodes them back to the
    // text as set.
    EXPECT_STREQ(XmlGetFirstAttribute(pA, "")->pszValue, "a&lt;b &amp; &quot;c&quot; &apos;d&apos; &gt;");
    char sz[64];
    XmlGetAttribute(pA, "", "x", sz, sizeof(sz), "");
    EXPECT_STREQ(sz, "a<b & \"c\" 'd' >");
    // The number is stored as decimal text, which XmlGetAttributeLong reads back as -42.
    EXPECT_EQ(XmlSetAttributeLong(pA, "", "x", -42), 0);
    int32_t n = 0;
    EXPECT_EQ(XmlGetAttributeLong(pA, "", "x", &n, 0), 0);
    EXPECT_EQ(n, -42);
}

TEST(XmlTreeTest, StructureChanges)
{
    // Creating with a null parent makes a new holder whose one child is List_EDS. The Tree then
    // owns the holder.
    Tree tree(XmlCreateElement(nullptr, "", "List_EDS"));
    ASSERT_NE(tree, nullptr);
    XML_ELEMENT* pList = XmlGetFirstChild(tree.get(), "");
    EXPECT_EQ(XmlCreateElement(pList, "", "a.b"), nullptr);
    EXPECT_EQ(XmlCreateElement(pList, "", "a-b"), nullptr);
    EXPECT_EQ(XmlCreateElement(pList, "nowhere", "x"), nullptr);
    XML_ELEMENT* pSecond = XmlCreateElement(nullptr, "", "Second");
    ASSERT_NE(pSecond, nullptr);
    // A holder takes only one element and already has List_EDS, so the add gives 10. pSecond stays
    // detached and is freed on the next line.
    EXPECT_EQ(OstrelXML_AddElement(tree.get(), "", pSecond),
        10); // the holder's one element exists
    XmlRemoveElement(pSecond, "");

    // A fragment from a template text is grafted under an element.
    XML_ELEMENT* pFragment = XmlParseString("<Module FileName=\"f.eds\"/>", nullptr, 0);
    ASSERT_NE(pFragment, nullptr);
    // The parsed fragment's Module ends up directly under List_EDS. The check below shows its
    // parent is now pList.
    ASSERT_EQ(OstrelXML_AddElement(pList, "", pFragment), 0);
    ASSERT_NE(XmlCreateElement(pList, "", "Chassis"), nullptr);
    EXPECT_EQ(XmlFindElement(pList, "Module")->pParent, pList);
    EXPECT_EQ(XmlRemoveElement(pList, "Module"), 0);
    EXPECT_STREQ(XmlGetName(XmlGetFirstChild(pList, "")), "Chassis");
    // The first remove by path gives 0. A second one finds nothing and gives 3.
    EXPECT_EQ(XmlRemoveElement(pList, "Module"), 3);
    // Adding the tree's own holder under one of its descendants gives 3 and changes nothing.
    EXPECT_EQ(OstrelXML_AddElement(pList, "", tree.get()),
        3); // never into itself
}

TEST(XmlTreeTest, FreeElementUnlinksTheChainItFrees)
{
    Tree tree = Parse("<a><b/><c><d/></c><e/></a>");
    ASSERT_NE(tree, nullptr);
    XML_ELEMENT* pA = XmlGetFirstChild(tree.get(), "");
    // Freeing from c also frees every sibling after it, so e goes and b is left with no next
    // sibling.
    XmlFreeElement(pA, "c"); // c and e go, b stays
    ASSERT_NE(XmlGetFirstChild(pA, ""), nullptr);
    EXPECT_EQ(XmlGetNextSibling(XmlGetFirstChild(pA, "")), nullptr);
    // A path that finds nothing and a null element are both ignored.
    XmlFreeElement(pA, "missing");
    XmlFreeElement(nullptr, "");
    XmlFreeElement(pA, "b");
    EXPECT_EQ(XmlGetFirstChild(pA, ""), nullptr);
}

TEST(XmlTreeTest, DeepAndLongInputsAreRefusedOrKept)
{
    std::string strDeep;
    for (int i = 0; i < 100000; ++i)
        strDeep += "<a>";
    // 100000 unclosed openings are refused. The next case is well formed but nested XML_MAX_DEPTH
    // + 5 deep, and is refused with the element syntax text.
    EXPECT_EQ(Parse(strDeep), nullptr);
    std::string strNested;
    for (int i = 0; i < XML_MAX_DEPTH + 5; ++i)
        strNested += "<a>";
    strNested += "<b/>";
    for (int i = 0; i < XML_MAX_DEPTH + 5; ++i)
        strNested += "</a>";
    std::string strError;
    EXPECT_EQ(Parse(strNested, &strError), nullptr);
    EXPECT_EQ(strError, "Invalid element syntax");
    // An attribute value of 40000 characters and an element name of 300 characters are refused
    // too.
    EXPECT_EQ(Parse("<a x=\"" + std::string(40000, 'v') + "\"/>"), nullptr);
    EXPECT_EQ(Parse("<" + std::string(300, 'n') + "/>"), nullptr);
    // Windows-1252 bytes pass through unchanged.
    Tree tree = Parse("<a v=\"caf\xE9 \x80\"/>");
    ASSERT_NE(tree, nullptr);
    char sz[16];
    XmlGetAttribute(tree.get(), "a", "v", sz, sizeof(sz), "");
    // Bytes above 127 are copied as they are, with no conversion between encodings.
    EXPECT_STREQ(sz, "caf\xE9 \x80");
}

TEST_F(XmlTreeFileTest, SaveWritesCrlfLinesWithIndentation)
{
    Tree tree = Parse("<a><b x=\"1\"></b></a>");
    ASSERT_NE(tree, nullptr);
    const auto path = m_dir / "out.xml";
    // From any element, the whole document is written.
    ASSERT_EQ(XmlSaveFile(path.c_str(), XmlFindElement(tree.get(), "a\\b")), 0);
    EXPECT_EQ(ReadFile(path), "<a>\r\n  <b x=\"1\"/>\r\n</a>\r\n");
    // A null path or a null element gives 3. The reload then checks that the saved text parses
    // back to the same path.
    EXPECT_EQ(XmlSaveFile(nullptr, tree.get()), 3);
    EXPECT_EQ(XmlSaveFile(path.c_str(), nullptr), 3);
    char szError[64];
    Tree again(XmlLoadFile(path.c_str(), szError, sizeof(szError)));
    ASSERT_NE(again, nullptr) << szError;
    EXPECT_NE(XmlFindElement(again.get(), "a\\b"), nullptr);
}

TEST_F(XmlTreeFileTest, FailedSaveKeepsTheOldFile)
{
    Tree tree = Parse("<a/>");
    ASSERT_NE(tree, nullptr);
    const auto path = m_dir / "keep.xml";
    {
        std::ofstream(path) << "<old/>";
    }
    // The disk is full while the new file is written.
    tarvic::SetFileFaultHook([](tarvic::EN_FILE_OP, const std::string&) { return ENOSPC; });
    // The save gives 9, the old text is still in place and the folder still holds only keep.xml.
    // The hook is cleared before reading, so the checks themselves do real file reads.
    EXPECT_EQ(XmlSaveFile(path.c_str(), tree.get()), 9);
    tarvic::SetFileFaultHook({});
    EXPECT_EQ(ReadFile(path), "<old/>");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_dir), {}), 1) << "no temporary left";
    // A folder that does not exist also gives 9.
    EXPECT_EQ(XmlSaveFile((m_dir / "no" / "dir.xml").c_str(), tree.get()), 9);
}

TEST_F(XmlTreeFileTest, LoadMissingFile)
{
    char szError[64] = "";
    EXPECT_EQ(XmlLoadFile((m_dir / "none.xml").c_str(), szError, sizeof(szError)), nullptr);
    EXPECT_STREQ(szError, "Error openning XML file");
}

TEST(XmlTreeTest, RegistryElementChangesTheTreeOnly)
{
    Tree tree = Parse("<REGISTRY ProductName=\"P\"><Path v=\"/x\"/></REGISTRY>");
    ASSERT_NE(tree, nullptr);
    // The REGISTRY element is edited like any other element, and the new value reads back from the
    // tree.
    EXPECT_EQ(XmlSetAttribute(tree.get(), "REGISTRY\\Path", "v", "/elsewhere"), 0);
    char sz[32];
    XmlGetAttribute(tree.get(), "REGISTRY\\Path", "v", sz, sizeof(sz), "");
    EXPECT_STREQ(sz, "/elsewhere");
}

} // namespace
