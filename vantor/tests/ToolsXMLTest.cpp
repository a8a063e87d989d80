#include "XmlTestSupport.h"

#include "vantor/AppException.h"

#include <string>

using Document = CAppToolsXML::Document;
using Element = CAppToolsXML::Element;
using ListElement = CAppToolsXML::ListElement;

namespace {

std::string Message(const CAppException& e)
{
    return static_cast<const char*>(e.GetMessage());
}

std::string Attribut(Element& element, const char* pszName)
{
    CAppVariant v;
    EXPECT_TRUE(element.GetAttribut(pszName, v)) << pszName;
    return static_cast<const char*>(v.GetText());
}

} // namespace

class ToolsXMLTest : public XmlFolderTest
{
protected:
    // The attribute v of the first element "a" (the root, or a child of it) of a
    // file of that text.
    std::string LoadedValue(const char* pszName, const std::string& text) const
    {
        WriteXml(pszName, text);
        Document doc;
        try {
            doc.Load(pszName, nullptr);
        } catch (const CAppException& e) {
            ADD_FAILURE() << pszName << ": " << Message(e);
            return std::string();
        }
        Element a;
        doc.GetRootElt(a);
        if (a.GetName() != "a") {
            ListElement list;
            if (!a.SelectChildrenByName("a", list)) {
                ADD_FAILURE() << pszName << ": no element a";
                return std::string();
            }
            list.GetAt(0, a);
        }
        return Attribut(a, "v");
    }
};

TEST_F(ToolsXMLTest, CreateThenSaveWritesOnlyAnEmptyDescription)
{
    Document doc;
    Element root;
    EXPECT_TRUE(doc.Create(root));
    EXPECT_EQ(root.GetName(), "Description");
    ASSERT_TRUE(doc.Save("Empty"));
    EXPECT_TRUE(XmlLint("Empty.xml"));

    Document back;
    ASSERT_TRUE(back.Load("Empty", nullptr));
    Element loaded;
    back.GetRootElt(loaded);
    EXPECT_EQ(loaded.GetName(), "Description");
    ListElement children;
    EXPECT_FALSE(loaded.Select("./node()", children));
    EXPECT_EQ(children.GetCount(), 0u);
    EXPECT_EQ(back.GetParseError(), "Unknown Parse Error\n");
}

TEST_F(ToolsXMLTest, ParseErrorGivesLineAndCharacterFromTheOffset)
{
    std::string text = "<Description>\n";
    for (int i = 2; i <= 11; ++i)
        text += "  <Param Key=\"K" + std::to_string(i) + "\"/>\n";
    text += "   <=bad/>\n</Description>\n";
    WriteXml("Broken", text);

    Document doc;
    try {
        doc.Load("Broken", nullptr);
        FAIL() << "no exception";
    } catch (const CAppException& e) {
        const std::string expected = "Parse Error at Position==>Line 12, Character 5 in file \"" + PathOf("Broken.xml")
            + "\"\nAssociated Message ==>";
        EXPECT_EQ(Message(e).rfind("Exception >" + expected, 0), 0u) << Message(e);
        EXPECT_EQ(std::string(doc.GetParseError()).rfind(expected, 0), 0u);
    }

    // Several lines of multi-byte text count characters, not bytes.
    WriteXml("Broken2", "<a>\n<b t=\"\xC3\xA9\xC3\xA9\" <\n</a>");
    try {
        doc.Load("Broken2", nullptr);
        FAIL() << "no exception";
    } catch (const CAppException& e) {
        EXPECT_NE(Message(e).find("Line 2, Character 11 "), std::string::npos) << Message(e);
    }
}

TEST_F(ToolsXMLTest, MissingFileThrowsTheSecondFormAndKeepsPercentSigns)
{
    Document doc;
    try {
        doc.Load("no%dsuch%20file", nullptr);
        FAIL() << "no exception";
    } catch (const CAppException& e) {
        // "%20" reads as a blank; any other percent sign stays as it is.
        EXPECT_EQ(Message(e), "Exception >(" + m_dir + "/no%dsuch file.xml) The system cannot locate the object specified.");
    }
}

TEST_F(ToolsXMLTest, WellFormednessErrorsAreRefused)
{
    const char* cases[] = {
        "",                                  // no root
        "<a></b>",                           // wrong nesting
        "<a><b></a></b>",                    // crossed nesting
        "<a/><b/>",                          // two roots
        "<a x='1' x='2'/>",                  // duplicate attribute
        "<a>&undefined;</a>",                // unknown entity
        "<a",                                // truncated
        "text<a/>",                          // text at the top
    };
    int n = 0;
    for (const char* text : cases) {
        const std::string name = "Bad" + std::to_string(n++);
        WriteXml(name, text);
        Document doc;
        EXPECT_THROW(doc.Load(name.c_str(), nullptr), CAppException) << text;
        EXPECT_NE(std::string(doc.GetParseError()), "Unknown Parse Error\n") << text;
    }
}

TEST_F(ToolsXMLTest, ContentChecksNameTheFirstBadCharacterAndItsPlace)
{
    // The checks pass long plain runs whole: the place must still be that of
    // the first bad character, wherever it falls in such a run.
    const std::string run(38, 'x');
    struct Case {
        std::string text;
        const char* pszPlace;  // "Line L, Character C", or null for a good file
        const char* pszReason;
    } cases[] = {
        {"<a>" + run + "\x01</a>", "Line 1, Character 42", "An invalid character was found in text content"},
        {"<a>\n\xC3\xA9\xC3\xA9\xC3\xA9\x02</a>", "Line 2, Character 4", "An invalid character was found in text content"},
        {"<a v=\"" + run + "<\"/>", "Line 1, Character 45", "A '<' character cannot be used in attribute value"},
        {"<a v='say \"hi\" <'/>", "Line 1, Character 16", "A '<' character cannot be used in attribute value"},
        {"<a v=\"&nope;\"/>", "Line 1, Character 7", "Reference to undefined entity"},
        {"<a>x &amp; " + run + "&bad;</a>", "Line 1, Character 50", "Reference to undefined entity"},
        {"<!DOCTYPE a><a/>", "Line 1, Character 1", "DTD is prohibited"},
        // The parser's own error, placed in the text as the file has it (the parser
        // turns the line ends of a value into blanks where it works).
        {"<a v='1\n2\r\n3'>\n<b></a>", "Line 4, Character 6", "Start-end tags mismatch"},
        {"<a>\n <b x='1' y='2' x='3'/></a>", "Line 2, Character 3", "Duplicate attribute"},
        // Short and long attribute lists, the repeat last, and many names of one first letter.
        {"<a>\n\n <b a1='' a2='' a3='' a4='' a5='' a6='' a7='' a1=''/></a>", "Line 3, Character 3", "Duplicate attribute"},
        {"<a><b a1='' a2='' a3='' a4='' a5='' a6='' a7='' a8='' a9=''/><c a1='' a2='' a3='' a4='' a5='' a6=''"
         " a7='' a8='' a9='' a10='' a2=''/></a>", "Line 1, Character 63", "Duplicate attribute"},
        {"<a a1='' a2='' a3='' a4='' a5='' a6='' a7='' a8='' a9='' a10='' a11=''><b x='' y=''/></a>", nullptr, nullptr},
        // Names read from the text: blanks and line ends around '=', quotes and '=' in values,
        // names that only begin alike or differ in case, the same names on other tags.
        {"<a>\n <b x = '1'\n\ty\t=\"'=\"  x\n=\n'3'/></a>", "Line 2, Character 3", "Duplicate attribute"},
        {"<a v='>' w='\"' v='1'/>", "Line 1, Character 2", "Duplicate attribute"},
        // The tag's own name is not one of its attributes; blanks of every kind between them.
        {"<x\n\tx='1'\ty='' xx=''\r\n/>", nullptr, nullptr},
        {"<x\n\tx='1'\ty='' x=''/>", "Line 1, Character 2", "Duplicate attribute"},
        {"<x y='1'\tx='' y=''/>", "Line 1, Character 2", "Duplicate attribute"},
        {"<a x='' xx='' X='' x-y='' y.x='' v='x=\"1\"'><b x='' xx=''/><c xx='' x=''/></a>", nullptr, nullptr},
        // Names of a word's length and longer, alike but for their last letter, then the same.
        {"<a abcdefgh='' bcdefgh='' abcdefghi='' abcdefghj='' xabcdefgh=''/>", nullptr, nullptr},
        {"<a abcdefgh='' bcdefgh='' abcdefghi='' abcdefghj='' abcdefghi=''/>", "Line 1, Character 2",
            "Duplicate attribute"},
        {"<a bcdefgh='' abcdefgh='' bcdefgh=''/>", "Line 1, Character 2", "Duplicate attribute"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<a \xE9='1' b='' \xE9='2'/>", "Line 2, Character 2",
            "Duplicate attribute"},
        {"<a v=\"1 &gt; 0 &#x41; '>'\" w='\"'>" + run + "<!-- <not> & --><![CDATA[<&>]]>&lt;&#65;\t\r\n</a>",
            nullptr, nullptr},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "Content" + std::to_string(n++);
        WriteXml(name, c.text);
        Document doc;
        if (c.pszPlace == nullptr) {
            ASSERT_NO_APP_THROW(doc.Load(name.c_str(), nullptr));
            continue;
        }
        EXPECT_THROW(doc.Load(name.c_str(), nullptr), CAppException) << c.text;
        const std::string error(doc.GetParseError());
        EXPECT_NE(error.find(std::string(c.pszPlace) + " in file"), std::string::npos) << c.text << "\n" << error;
        EXPECT_NE(error.find(std::string("Associated Message ==>") + c.pszReason + "."), std::string::npos)
            << c.text << "\n" << error;
    }
}

TEST_F(ToolsXMLTest, ContentChecksPlaceTheBadCharacterWhereverItFallsInAWord)
{
    // The markup scan passes text a word at a time: a bad character at each
    // place in a word, and in the short tail after the last whole word.
    for (size_t nPad = 0; nPad < 20; ++nPad) {
        const std::string pad(nPad, 'x');
        const struct {
            std::string text;
            size_t nColumn;
            const char* pszReason;
        } cases[] = {
            {"<a v=\"" + pad + "<\"/>", 7 + nPad, "A '<' character cannot be used in attribute value"},
            {"<a v='" + pad + "\"&x;'/>", 8 + nPad, "Reference to undefined entity"},
            {"<a>" + pad + "&x;</a>", 4 + nPad, "Reference to undefined entity"},
        };
        for (const auto& c : cases) {
            WriteXml("Offset", c.text);
            Document doc;
            EXPECT_THROW(doc.Load("Offset", nullptr), CAppException) << c.text;
            const std::string error(doc.GetParseError());
            const std::string place = "Line 1, Character " + std::to_string(c.nColumn) + " in file";
            EXPECT_NE(error.find(place), std::string::npos) << c.text << "\n" << error;
            EXPECT_NE(error.find(c.pszReason), std::string::npos) << c.text << "\n" << error;
        }
    }
}

TEST_F(ToolsXMLTest, SelectsThePathFormsTheStreamUses)
{
    WriteXml("Sel",
        "<Description><Param Key=\"A\" Name=\"n1\"><Bit Set=\"1\"/><Bit Set=\"2\"/></Param>"
        "<Group Key=\"a\"/><Resources Profile=\"P\"/><Element Value=\"1\"/><Element Value=\"2\"/>"
        "<Param Name=\"x\"/></Description>");
    Document doc;
    doc.Load("Sel", nullptr);
    Element root;
    doc.GetRootElt(root);

    Element found;
    ASSERT_TRUE(root.Select("./*[@Key = \"A\"]", found));
    EXPECT_EQ(Attribut(found, "Name"), "n1");
    ASSERT_TRUE(root.Select("./*[@Key = \"a\"]", found));
    EXPECT_EQ(found.GetName(), "Group");

    ListElement list;
    EXPECT_TRUE(root.Select("./*[@Key]", list));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_TRUE(root.Select("./*[@Name]", list));
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_TRUE(root.Select("./Element", list));
    ASSERT_EQ(list.GetCount(), 2u);
    Element second;
    list.GetAt(1, second);
    EXPECT_EQ(Attribut(second, "Value"), "2");
    EXPECT_TRUE(root.Select("./Resources", list));
    EXPECT_EQ(list.GetCount(), 1u);

    Element param;
    root.Select("./*[@Key = \"A\"]", param);
    EXPECT_TRUE(param.Select("Bit", list));
    EXPECT_EQ(list.GetCount(), 2u);

    // Nothing selected: FALSE and an empty result.
    EXPECT_FALSE(root.Select("./*[@Key = \"Z\"]", found));
    EXPECT_TRUE(found == 0);
    EXPECT_FALSE(found != 0);
    EXPECT_FALSE(root.Select("./Nothing", list));
    // A path the selection cannot read is a miss, not a crash.
    EXPECT_FALSE(root.Select("./*[", found));

    // The code-side lookups take any value, quotes included.
    EXPECT_FALSE(root.SelectChild("Key", "A\"] | //*[\"", found));
    EXPECT_TRUE(root.SelectChild("Key", "a", found));
    EXPECT_EQ(found.GetName(), "Group");
}

TEST_F(ToolsXMLTest, AttributesReadAndWritten)
{
    Document doc;
    Element root;
    doc.Create(root);
    Element child;
    doc.CreateElement("Param", child, &root);

    CAppVariant negative;
    negative = static_cast<LONG>(-12);
    doc.CreateAttribut("A", negative, &child);
    doc.CreateAttribut("B", CAppVariant(CString("first")), &child);
    doc.CreateAttribut("B", CAppVariant(CString("second <&\"> ok")), &child);
    doc.CreateAttribut("Empty", CAppVariant(CString()), &child);
    CAppVariant unsignedValue;
    unsignedValue = static_cast<DWORD>(4000000000u);
    doc.CreateAttribut("C", unsignedValue, &child);

    EXPECT_EQ(Attribut(child, "A"), "-12");
    EXPECT_EQ(Attribut(child, "B"), "second <&\"> ok");
    EXPECT_EQ(Attribut(child, "C"), "4000000000");
    EXPECT_EQ(Attribut(child, "Empty"), "");

    CAppVariant missing;
    EXPECT_FALSE(child.GetAttribut("Missing", missing));
    EXPECT_EQ(missing.vt, VT_NULL);
    EXPECT_FALSE(child.GetAttribut("b", missing)); // attribute names are exact

    ASSERT_TRUE(doc.Save("Attr"));
    EXPECT_TRUE(XmlLint("Attr.xml"));
    const std::string text = Read("Attr.xml");
    EXPECT_EQ(text.find("first"), std::string::npos);

    // Names and texts XML cannot carry are refused rather than written.
    EXPECT_THROW(doc.CreateElement("1bad", child, &root), CAppException);
    EXPECT_THROW(doc.CreateAttribut("bad name", CAppVariant(CString("x")), &child), CAppException);
    EXPECT_THROW(doc.CreateAttribut("Ctl", CAppVariant(CString("a\x01")), &child), CAppException);
    EXPECT_THROW(doc.CreateAttribut("Utf", CAppVariant(CString("\xC3")), &child), CAppException);
    // A second root is refused.
    EXPECT_THROW(doc.CreateElement("Other", child, nullptr), CAppException);
}

TEST_F(ToolsXMLTest, WrappersShareTheirDocument)
{
    Element kept;
    {
        Document doc;
        Element root;
        doc.Create(root);
        Document copy(doc);
        doc.CreateElement("Child", kept, &root);
        ASSERT_TRUE(copy.Save("Shared"));
    }
    // The element keeps the document alive after its wrapper is gone.
    EXPECT_EQ(kept.GetName(), "Child");
    EXPECT_NE(Read("Shared.xml").find("<Child"), std::string::npos);
}

TEST_F(ToolsXMLTest, MisuseThrowsItsMessages)
{
    Element empty;
    try {
        (void)(empty == 1);
        FAIL();
    } catch (const CAppException& e) {
        EXPECT_EQ(Message(e), "Exception >Only for NULL test");
    }
    EXPECT_THROW((void)(empty != 2), CAppException);

    Element result;
    CAppVariant v;
    EXPECT_THROW(empty.Select("./*", result), CAppException);
    EXPECT_THROW(empty.GetAttribut("Key", v), CAppException);

    Document doc;
    Element root;
    doc.Create(root);
    ListElement list;
    EXPECT_FALSE(root.Select("./*", list));
    try {
        list.GetAt(0, result);
        FAIL();
    } catch (const CAppException& e) {
        EXPECT_EQ(Message(e), "Exception >Bad pointer");
    }

    try {
        CAppToolsXML::TestHR(static_cast<long>(0x80004005));
        FAIL();
    } catch (const CAppException& e) {
        EXPECT_EQ(Message(e), "Exception >CAppToolsXML Exception hr=0x80004005");
    }
    EXPECT_NO_THROW(CAppToolsXML::TestHR(0));
    EXPECT_NO_THROW(CAppToolsXML::TestHR(1));
}

TEST_F(ToolsXMLTest, SchemaFilesAreTakenFromThePlainPrefix)
{
    CAppToolsXML::SchemaCollection schema;
    EXPECT_FALSE(schema.Add("", "EIP-schDescription")); // not created
    EXPECT_EQ(schema.GetPtr(), nullptr);
    ASSERT_TRUE(schema.Create());
    EXPECT_TRUE(schema.Add("", "EIP-schDescription"));
    EXPECT_FALSE(schema.Add("", "Missing"));
    Write("Broken.xdr", "<Schema");
    EXPECT_FALSE(schema.Add("", "Broken"));
    ASSERT_EQ(schema.GetFiles().GetSize(), 1);
    EXPECT_EQ(schema.GetFiles()[0], CString((m_dir + "/EIP-schDescription.xdr").c_str()));

    // The prefix is not a folder: it is put in front unchanged.
    Write("preX.xdr", "<Schema/>");
    CAppToolsXML::SetSchemaPath((m_dir + "/pre").c_str());
    EXPECT_TRUE(schema.Add("", "X"));
}

TEST_F(ToolsXMLTest, FileNamesFromStoredDataFindTheFileWhateverItsCase)
{
    WriteXml("Protocol", "<Description/>");
    // A stored folder with backslashes, a name in another case.
    CString strStored = CString(m_dir.c_str());
    strStored.Replace('/', '\\');
    CAppToolsXML::SetPath(strStored + "\\");
    Document doc;
    EXPECT_TRUE(doc.Load("PROTOCOL", nullptr));
}

TEST_F(ToolsXMLTest, SaveFailureKeepsThePreviousFile)
{
    Document doc;
    Element root;
    doc.Create(root);
    ASSERT_TRUE(doc.Save("Keep"));
    const std::string before = Read("Keep.xml");
    CAppToolsXML::SetPath((m_dir + "/missing-folder/").c_str());
    EXPECT_FALSE(doc.Save("Keep"));
    EXPECT_EQ(Read("Keep.xml"), before);
    Document never;
    EXPECT_FALSE(never.Save("Never"));
}

TEST_F(ToolsXMLTest, TextsArriveAsUtf8WhateverTheFileDeclares)
{
    struct Case {
        const char* pszName;
        std::string text;
    } cases[] = {
        {"Latin", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a v=\"\xE9t\xE9\"/>"},
        {"Windows", "<?xml version='1.0' encoding='windows-1252'?><a v='\xE9t\xE9'/>"},
        {"Utf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a v=\"\xC3\xA9t\xC3\xA9\"/>"},
        {"Bom", "\xEF\xBB\xBF<a v=\"\xC3\xA9t\xC3\xA9\"/>"},
        {"Utf16", std::string("\xFF\xFE<\0a\0 \0v\0=\0\"\0\xE9\0t\0\xE9\0\"\0/\0>\0", 26)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadedValue(c.pszName, c.text), "\xC3\xA9t\xC3\xA9") << c.pszName;
    // Bytes that are not UTF-8 in a file that says it is.
    WriteXml("NotUtf8", "<a v=\"\xE9t\xE9\"/>");
    Document doc;
    EXPECT_THROW(doc.Load("NotUtf8", nullptr), CAppException);
}

// References, line ends and blanks in values are converted as XML says, wherever
// they stand; a file without any is read as it is.
TEST_F(ToolsXMLTest, ValuesGetTheirReferencesLineEndsAndBlanksConverted)
{
    struct Case {
        const char* pszName;
        std::string text;
        const char* pszValue;
    } cases[] = {
        {"Plain", "<a v=\"plain  value\"/>", "plain  value"},
        {"Reference", "<a v=\"x &amp; y&#9;z\"/>", "x & y\tz"},
        {"ReferenceInText", "<r>&lt;<a v=\"x\ty\"/></r>", "x y"},
        {"Tab", "<a v=\"x\ty\"/>", "x y"},
        {"LineFeed", "<a v=\"x\ny\"/>", "x y"},
        {"CarriageReturnLineFeed", "<a v=\"x\r\ny\"/>", "x y"},
        {"Apostrophes", "<a v='x\ty'/>", "x y"},
        {"LineEndsOutsideValues", "<a\r\n v=\"xy\"\r\n/>\r\n", "xy"},
        {"ReferenceAfterPlainValues", "<r><b w=\"1\"/><a v=\"2\"/><c u=\"&quot;\"/></r>", "2"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoadedValue(c.pszName, c.text), c.pszValue) << c.pszName;
}

TEST_F(ToolsXMLTest, ChildLookupByAttributeFollowsChanges)
{
    Document doc;
    Element root;
    doc.Create(root);
    Element first;
    Element second;
    Element found;
    doc.CreateElement("A", first, &root);
    doc.CreateAttribut("Key", CAppVariant(CString("K")), &first);
    EXPECT_TRUE(root.SelectChild("Key", "K", found));
    EXPECT_FALSE(root.SelectChild("Key", "L", found));
    // A change to the document is seen by the next lookup.
    doc.CreateElement("B", second, &root);
    doc.CreateAttribut("Key", CAppVariant(CString("L")), &second);
    ASSERT_TRUE(root.SelectChild("Key", "L", found));
    EXPECT_EQ(found.GetName(), "B");
    // Two children with one value: the first in document order.
    doc.CreateAttribut("Key", CAppVariant(CString("K")), &second);
    ASSERT_TRUE(root.SelectChild("Key", "K", found));
    EXPECT_EQ(found.GetName(), "A");
    EXPECT_FALSE(root.SelectChild("Key", "L", found));
    EXPECT_TRUE(found == 0);
}
