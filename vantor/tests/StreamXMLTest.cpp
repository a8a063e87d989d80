/*
 * Checks CAppStreamXML::Save: the exact text it writes for a small tree, how each member type a
 * CAppRecord carries is written, and that a failing save leaves no file behind. CTestAllTypes
 * serializes one member of each such type after its base fields, and ExampleTree builds a root
 * group holding one value parameter. The round-trip test loads a hand-written file covering the
 * parameter kinds, then saves, loads and saves again and compares the two saved files. Finally it
 * reads CTestAllTypes back through a LoadRecord, since that class is read by calling its Serialize
 * directly.
 */
#include "XmlTestSupport.h"

#include "vantor/AppException.h"
#include "vantor/AppParamArray.h"
#include "vantor/AppParamListKey.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppStreamXML.h"

#include <memory>
#include <string>

namespace {

// A parameter with one member of every type the record knows, so that the
// writer's text of each is seen.
class CTestAllTypes : public CAppParam
{
public:
    // The base part is serialized first. The members follow under the names given here, which the
    // reader matches exactly.
    void Serialize(CAppRecord* pRecord) override
    {
        CAppParam::Serialize(pRecord);
        pRecord->Do("I1", m_i1);
        pRecord->Do("UI1", m_ui1);
        pRecord->Do("I2", m_i2);
        pRecord->Do("UI2", m_ui2);
        pRecord->Do("I4", m_i4);
        pRecord->Do("UI4", m_ui4);
        pRecord->Do("I8", m_i8);
        pRecord->Do("UI8", m_ui8);
        pRecord->Do("Text", m_str);
        pRecord->Do("Var", m_var);
        pRecord->Do("VType", m_type);
        pRecord->Do("Bytes", m_bytes);
        pRecord->Do("Words", m_words);
        pRecord->Do("Texts", m_texts);
        pRecord->Do("List", m_list);
    }
    // The writer upper-cases this into Type="CTESTALLTYPES".
    CString GetClassNameA() override { return "CTestAllTypes"; }

    // Every member starts at zero or empty, so the Zero save shows what default values write.
    signed char m_i1 = 0;
    unsigned char m_ui1 = 0;
    short m_i2 = 0;
    unsigned short m_ui2 = 0;
    int m_i4 = 0;
    unsigned int m_ui4 = 0;
    std::int64_t m_i8 = 0;
    std::uint64_t m_ui8 = 0;
    CString m_str;
    CAppVariant m_var;
    CAppTools::Type m_type;
    CByteArray m_bytes;
    CDWordArray m_words;
    CStringArray m_texts;
    CStringList m_list;
};

// Builds root SYS_ROOT, named Root, holding SPEED with flags 0x5, value 100, text limit 4 and bit
// size 32. WritesTheExampleTreeExactly expects this tree's text to the character.
std::unique_ptr<CAppParamGroup> ExampleTree()
{
    auto pRoot = std::make_unique<CAppParamGroup>();
    pRoot->SetKey("SYS_ROOT");
    pRoot->SetName("Root");
    // Made with new and passed to the group by SetAt. Only the group itself is held by the
    // unique_ptr.
    auto* pSpeed = new CAppParamValue;
    pSpeed->SetName("Speed");
    pSpeed->ModifyFlags(0, 0x5);
    CAppVariant value;
    value = static_cast<DWORD>(100);
    // The value is set as a DWORD through the CAppParam interface, and it is read back later as
    // text.
    static_cast<CAppParam*>(pSpeed)->SetVariant(value);
    pSpeed->SetTextLimit(4);
    pSpeed->SetBitSize(32);
    pRoot->SetAt("SPEED", pSpeed);
    return pRoot;
}

} // namespace

using StreamXMLWriterTest = XmlFolderTest;

TEST_F(StreamXMLWriterTest, WritesTheExampleTreeExactly)
{
    std::unique_ptr<CAppParamGroup> pRoot = ExampleTree();
    ASSERT_TRUE(CAppStreamXML::Save("Example", pRoot.get()));
    // XmlLint checks that the output is well-formed before its exact text is compared.
    EXPECT_TRUE(XmlLint("Example.xml"));
    // Tabs indent each level and empty elements close with " />". Flags 0x5 become one Bit per set
    // bit, 0 and 2, and AutoIndex is written even at 0.
    EXPECT_EQ(Read("Example.xml"),
        "<?xml version=\"1.0\"?>\n"
        "<Description>\n"
        "\t<Param Type=\"PARAM GROUP\" Key=\"SYS_ROOT\">\n"
        "\t\t<Property Name=\"Name\" Value=\"Root\" />\n"
        "\t\t<Property Name=\"AutoIndex\" Value=\"0\" />\n"
        "\t\t<Param Type=\"PARAM VALUE\" Key=\"SPEED\">\n"
        "\t\t\t<Property Name=\"Name\" Value=\"Speed\" />\n"
        "\t\t\t<BitField Name=\"Flags\">\n"
        "\t\t\t\t<Bit Set=\"0\" />\n"
        "\t\t\t\t<Bit Set=\"2\" />\n"
        "\t\t\t</BitField>\n"
        "\t\t\t<Property Name=\"Value\" Value=\"100\" />\n"
        "\t\t\t<Property Name=\"MaxSize\" Value=\"4\" />\n"
        "\t\t\t<Property Name=\"BitSize\" Value=\"32\" />\n"
        "\t\t</Param>\n"
        "\t</Param>\n"
        "</Description>\n");

    // Read back: the variant comes back as text.
    std::unique_ptr<CAppParamGroup> pBack(CAppStreamXML::Load("Example", nullptr, "SYS_ROOT"));
    ASSERT_NE(pBack, nullptr);
    EXPECT_EQ(pBack->GetKey(), "SYS_ROOT");
    EXPECT_EQ(pBack->GetName(nullptr), "Root");
    CAppParamValue* pSpeed = nullptr;
    ASSERT_TRUE(pBack->GetAt("SPEED", pSpeed));
    EXPECT_EQ(pSpeed->GetName(nullptr), "Speed");
    EXPECT_EQ(pSpeed->GetFlags(), 0x5u);
    EXPECT_EQ(pSpeed->GetTextLimit(), 4u);
    EXPECT_EQ(pSpeed->GetBitSize(), 32u);
    CAppVariant v = static_cast<CAppParam*>(pSpeed)->GetVariant();
    // The DWORD written as 100 comes back as the BSTR "100".
    EXPECT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(v.GetText(), "100");
}

TEST_F(StreamXMLWriterTest, NullParameterAndEmptyName)
{
    // An empty file name fails without throwing.
    EXPECT_FALSE(CAppStreamXML::Save("", nullptr));
    ASSERT_TRUE(CAppStreamXML::Save("Null", nullptr));
    // A null parameter still gives a file: the declaration and an empty Description root.
    EXPECT_EQ(Read("Null.xml"), "<?xml version=\"1.0\"?>\n<Description />\n");
}

TEST_F(StreamXMLWriterTest, EachMemberTypeHasItsText)
{
    CTestAllTypes param;
    param.m_i1 = -5;
    param.m_ui1 = 200;
    param.m_i2 = -300;
    param.m_ui2 = 65000;
    param.m_i4 = -70000;
    param.m_ui4 = 4000000000u;
    param.m_i8 = -5000000000LL;
    param.m_ui8 = 18000000000000000000ULL;
    // Holds a double quote, a less-than, a greater-than and an ampersand so that the escaping can
    // be seen.
    param.m_str = "a \"quoted\" <text> & more";
    param.m_var = CString("var");
    param.m_type = 0x13;
    param.m_bytes.Add(1);
    param.m_bytes.Add(255);
    param.m_words.Add(70000);
    param.m_texts.Add("one");
    param.m_texts.Add("");
    param.m_texts.Add("three");
    param.m_list.AddTail("k1");
    // Bits 0 and 31, the two ends of the flags.
    param.ModifyFlags(0, 0x80000001);

    ASSERT_TRUE(CAppStreamXML::Save("All", &param));
    EXPECT_TRUE(XmlLint("All.xml"));
    const std::string text = Read("All.xml");
    // Quotes, < and & are escaped while > is left as is. Each integer is written in signed or
    // unsigned decimal according to its member's type, and an empty text keeps its own Element
    // inside the array.
    const char* expected[] = {
        "<Param Type=\"CTESTALLTYPES\" Key=\"\">",
        "<BitField Name=\"Flags\">\n\t\t\t<Bit Set=\"0\" />\n\t\t\t<Bit Set=\"31\" />\n\t\t</BitField>",
        "<Property Name=\"I1\" Value=\"-5\" />",
        "<Property Name=\"UI1\" Value=\"200\" />",
        "<Property Name=\"I2\" Value=\"-300\" />",
        "<Property Name=\"UI2\" Value=\"65000\" />",
        "<Property Name=\"I4\" Value=\"-70000\" />",
        "<Property Name=\"UI4\" Value=\"4000000000\" />",
        "<Property Name=\"I8\" Value=\"-5000000000\" />",
        "<Property Name=\"UI8\" Value=\"18000000000000000000\" />",
        "<Property Name=\"Text\" Value=\"a &quot;quoted&quot; &lt;text> &amp; more\" />",
        "<Property Name=\"Var\" Value=\"var\" />",
        "<Property Name=\"VType\" Value=\"UI4\" />",
        "<Array Name=\"Bytes\">\n\t\t\t<Element Value=\"1\" />\n\t\t\t<Element Value=\"255\" />\n\t\t</Array>",
        "<Array Name=\"Words\">\n\t\t\t<Element Value=\"70000\" />\n\t\t</Array>",
        "<Array Name=\"Texts\">\n\t\t\t<Element Value=\"one\" />\n\t\t\t<Element Value=\"\" />\n\t\t\t<Element Value=\"three\" />",
        "<Array Name=\"List\">\n\t\t\t<Element Value=\"k1\" />",
    };
    // Each piece is searched for on its own, so the order between pieces is not checked.
    for (const char* psz : expected)
        EXPECT_NE(text.find(psz), std::string::npos) << psz;
    // Empty texts (name, help, alias) write nothing.
    EXPECT_EQ(text.find("Name=\"Name\""), std::string::npos);
    EXPECT_EQ(text.find("Name=\"Help\""), std::string::npos);

    // Integers are written also when 0; empty arrays write nothing.
    CTestAllTypes zero;
    zero.SetKey("Z");
    zero.m_type = 0x13; // a type code without a name cannot be written
    // Key Z gives the Param element a key of its own.
    ASSERT_TRUE(CAppStreamXML::Save("Zero", &zero));
    const std::string zeroText = Read("Zero.xml");
    // Integers are written even at 0, and the 64-bit ones as well.
    EXPECT_NE(zeroText.find("<Property Name=\"UI4\" Value=\"0\" />"), std::string::npos);
    EXPECT_NE(zeroText.find("<Property Name=\"I8\" Value=\"0\" />"), std::string::npos);
    // There is no Array and no BitField at all, since empty arrays and zero flags write nothing.
    EXPECT_EQ(zeroText.find("<Array"), std::string::npos);
    EXPECT_EQ(zeroText.find("BitField"), std::string::npos);
}

TEST_F(StreamXMLWriterTest, AKeyFieldInAnyCaseIsTheKeyAttribute)
{
    class CKeyCase : public CAppParam
    {
    public:
        // Two fields named Key in different cases.
        void Serialize(CAppRecord* pRecord) override
        {
            pRecord->Do("KEY", m_a);
            pRecord->Do("key", m_b);
        }
        CString m_a = "FIRST";
        CString m_b = "second";
    } param;
    ASSERT_TRUE(CAppStreamXML::Save("KeyCase", &param));
    const std::string text = Read("KeyCase.xml");
    // Both are taken as the Key attribute, and the later Do call ("key", holding "second") wins.
    // Neither is written as a Property.
    EXPECT_NE(text.find("Key=\"second\""), std::string::npos) << text;
    EXPECT_EQ(text.find("Property"), std::string::npos);
}

TEST_F(StreamXMLWriterTest, AFailingParameterWritesNoFile)
{
    class CThrows : public CAppParam
    {
    public:
        void Serialize(CAppRecord* pRecord) override
        {
            CAppParam::Serialize(pRecord);
            // Throws after the base fields were already handed to the record.
            APP_THROW("broken");
        }
    } param;
    EXPECT_THROW(CAppStreamXML::Save("Broken", &param), CAppException);
    // No partial file is left behind.
    EXPECT_FALSE(std::filesystem::exists(PathOf("Broken.xml")));

    // A text XML cannot carry ends the save; nothing is written.
    CAppParamValue value;
    // \x02 is a control character that XML 1.0 cannot hold in any form.
    value.SetName("bad\x02name");
    EXPECT_THROW(CAppStreamXML::Save("BadText", &value), CAppException);
    EXPECT_FALSE(std::filesystem::exists(PathOf("BadText.xml")));
}

// Writer then reader then writer: the same file, for every parameter kind.
TEST_F(StreamXMLWriterTest, RoundTripOfEveryKind)
{
    // The input has no XML declaration and uses short forms (Group, Define, ListKey, texts in
    // attributes), so only the writer's outputs are compared with each other.
    WriteXml("Kinds",
        "<Description>\n"
        "<Group Key=\"SYS_ROOT\" Name=\"Root\" Help=\"root help\" Alias=\"R\" Flags=\"0x10\" Parent=\"UP\">\n"
        " <Param Type=\"CAppParam\" Key=\"PLAIN\" Name=\"Plain\" Flags=\"2\"/>\n"
        " <Param Type=\"Value\" Key=\"VALUE\" Name=\"Text value\" Value=\"hello\">\n"
        "  <Property Name=\"MaxSize\" Value=\"12\"/><Property Name=\"BitSize\" Value=\"16\"/>\n"
        " </Param>\n"
        " <Param Type=\"Numeric\" Key=\"NUM\" Value=\"7\">\n"
        "  <Property Name=\"Base\" Value=\"8\"/><Property Name=\"Unit\" Value=\"ms\"/>\n"
        "  <Property Name=\"Max\" Value=\"100\"/><Property Name=\"Min\" Value=\"1\"/>\n"
        "  <Property Name=\"Default\" Value=\"5\"/><Property Name=\"Type\" Value=\"UI2\"/>\n"
        " </Param>\n"
        " <Param Type=\"EnumSingle\" Key=\"ENUM1\">\n"
        "  <Property Name=\"Current\" Value=\"1\"/><Property Name=\"Default\" Value=\"0\"/>\n"
        "  <Array Name=\"Value\"><Element Value=\"10\"/><Element Value=\"20\"/></Array>\n"
        "  <Array Name=\"Comment\"><Element Value=\"ten\"/><Element Value=\"\"/></Array>\n"
        "  <Property Name=\"BitSize\" Value=\"8\"/><Property Name=\"Unit\" Value=\"x\"/>\n"
        " </Param>\n"
        " <Param Type=\"EnumMulti\" Key=\"ENUM2\">\n"
        "  <Array Name=\"Current\"><Element Value=\"1\"/></Array>\n"
        "  <Array Name=\"Default\"><Element Value=\"0\"/></Array>\n"
        "  <Array Name=\"Value\"><Element Value=\"1\"/><Element Value=\"2\"/></Array>\n"
        "  <Array Name=\"Comment\"><Element Value=\"a\"/><Element Value=\"b\"/></Array>\n"
        " </Param>\n"
        " <Param Type=\"Array\" Key=\"ARR\">\n"
        "  <Property Name=\"MaxSize\" Value=\"4\"/><Property Name=\"Format\" Value=\"%02X\"/>\n"
        "  <Property Name=\"Value\" HexValue=\"01 FF 7f\"/>\n"
        "  <Property Name=\"DumpOptions\" Value=\"3\"/><Property Name=\"BitSize\" Value=\"24\"/>\n"
        " </Param>\n"
        " <Param Type=\"Address\" Key=\"ADDR\">\n"
        "  <Property Name=\"Value\" Value=\"192, 168, 1, 2\"/><Property Name=\"PartNumber\" Value=\"4\"/>\n"
        "  <Property Name=\"Default\" Value=\"0 0 0 0\"/><Property Name=\"MaxPartValue\" Value=\"255\"/>\n"
        "  <Property Name=\"Separator\" Value=\".\"/>\n"
        " </Param>\n"
        " <Param Type=\"Fields\" Key=\"STRUCT\"><Property Name=\"Value\" Value=\"1 2\"/></Param>\n"
        " <Param Type=\"Mail\" Key=\"MAIL\"><Property Name=\"Value\" Value=\"3\"/></Param>\n"
        " <ListKey Key=\"KEYS\"><Element Value=\"A\"/><Element Value=\"B\"/></ListKey>\n"
        " <Group Key=\"SUB\"><Define Key=\"D\" Value=\"1\"/></Group>\n"
        "</Group>\n"
        "</Description>\n");

    std::unique_ptr<CAppParamGroup> pFirst;
    ASSERT_NO_APP_THROW(pFirst.reset(CAppStreamXML::Load("Kinds", nullptr, "SYS_ROOT")));
    ASSERT_NE(pFirst, nullptr);
    // PLAIN, VALUE, NUM, ENUM1, ENUM2, ARR, ADDR, STRUCT, MAIL, KEYS and SUB.
    EXPECT_EQ(pFirst->GetCount(), 11u);
    ASSERT_TRUE(CAppStreamXML::Save("Kinds1", pFirst.get()));
    EXPECT_TRUE(XmlLint("Kinds1.xml"));

    std::unique_ptr<CAppParamGroup> pSecond;
    ASSERT_NO_APP_THROW(pSecond.reset(CAppStreamXML::Load("Kinds1", nullptr, "SYS_ROOT")));
    ASSERT_NE(pSecond, nullptr);
    ASSERT_TRUE(CAppStreamXML::Save("Kinds2", pSecond.get()));
    // Equal texts show that a file written by the writer reads back to a tree that writes the same
    // text again.
    EXPECT_EQ(Read("Kinds1.xml"), Read("Kinds2.xml"));

    // Spot checks of what went through both ways.
    const std::string text = Read("Kinds2.xml");
    // A Define inside SUB is written as a PARAM VALUE. A plain CAppParam keeps its upper-cased
    // class name as its Type.
    const char* expected[] = {
        "<Param Type=\"PARAM GROUP\" Key=\"SYS_ROOT\">",
        "<Property Name=\"Help\" Value=\"root help\" />",
        "<Property Name=\"Parent\" Value=\"UP\" />",
        "<Param Type=\"CAPPPARAM\" Key=\"PLAIN\">",
        "<Param Type=\"PARAM NUMERIC\" Key=\"NUM\">",
        "<Property Name=\"Type\" Value=\"UI2\" />",
        "<Param Type=\"PARAM ENUMSINGLE\" Key=\"ENUM1\">",
        "<Param Type=\"PARAM LISTKEY\" Key=\"KEYS\">",
        "<Param Type=\"PARAM VALUE\" Key=\"D\">",
    };
    for (const char* psz : expected)
        EXPECT_NE(text.find(psz), std::string::npos) << psz << "\n" << text;

    EXPECT_EQ(pSecond->GetFlags(), 0x10u);
    EXPECT_EQ(pSecond->GetRef(), "UP");
    CAppParamArray* pArray = nullptr;
    ASSERT_TRUE(pSecond->GetAt("ARR", pArray));
    CByteArray bytes;
    pArray->GetData(bytes);
    ASSERT_EQ(bytes.GetSize(), 3);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(bytes[1], 255);
    // "7f" in lowercase hex reads as 0x7F.
    EXPECT_EQ(bytes[2], 0x7F);
    CAppParamListKey* pKeys = nullptr;
    ASSERT_TRUE(pSecond->GetAt("KEYS", pKeys));
    POSITION pos = pKeys->GetStartPosition();
    EXPECT_EQ(pKeys->GetNext(pos), "A");
    EXPECT_EQ(pKeys->GetNext(pos), "B");

    // Every member type of the record, through writer and reader.
    CTestAllTypes all;
    all.SetKey("ALL");
    all.m_i1 = -5;
    all.m_ui1 = 200;
    all.m_i2 = -300;
    all.m_ui2 = 65000;
    all.m_i4 = -70000;
    all.m_ui4 = 4000000000u;
    all.m_i8 = -5000000000LL;
    all.m_ui8 = 18000000000000000000ULL;
    all.m_str = "text";
    all.m_type = 0x12;
    all.m_bytes.Add(9);
    all.m_words.Add(70000);
    all.m_texts.Add("x");
    all.m_texts.Add("");
    all.m_list.AddTail("k");
    ASSERT_TRUE(CAppStreamXML::Save("AllTypes", &all));

    // The class is not registered: its element is read through a record.
    CAppStreamXML::DocumentCache cache(TRUE);
    CAppToolsXML::SchemaCollection schema;
    ASSERT_TRUE(schema.Create());
    // Not deleted here; RemoveAll below clears it.
    auto* pStream = new CAppStreamXML::LoadStream("AllTypes", nullptr, &cache, &schema);
    CAppToolsXML::Document doc;
    doc.Load("AllTypes", nullptr);
    CAppToolsXML::Element root;
    CAppToolsXML::Element element;
    doc.GetRootElt(root);
    // The element is picked among the root's children by its Key attribute, ALL.
    ASSERT_TRUE(root.SelectChild("Key", "ALL", element));
    CTestAllTypes loaded;
    {
        // The record lives in its own block, so it is destroyed before RemoveAll clears the stream
        // it uses.
        CAppStreamXML::LoadRecord record(pStream, element);
        loaded.Serialize(&record);
    }
    CAppStreamXML::LoadStream::RemoveAll(TRUE);
    EXPECT_EQ(loaded.m_i1, -5);
    EXPECT_EQ(loaded.m_ui1, 200);
    EXPECT_EQ(loaded.m_i2, -300);
    EXPECT_EQ(loaded.m_ui2, 65000);
    EXPECT_EQ(loaded.m_i4, -70000);
    EXPECT_EQ(loaded.m_ui4, 4000000000u);
    EXPECT_EQ(loaded.m_i8, -5000000000LL);
    EXPECT_EQ(loaded.m_ui8, 18000000000000000000ULL);
    EXPECT_EQ(loaded.m_str, "text");
    EXPECT_EQ(loaded.m_type.Get(), 0x12u);
    ASSERT_EQ(loaded.m_bytes.GetSize(), 1);
    EXPECT_EQ(loaded.m_bytes[0], 9);
    ASSERT_EQ(loaded.m_words.GetSize(), 1);
    EXPECT_EQ(loaded.m_words[0], 70000u);
    // The empty second text comes back as an element of its own.
    ASSERT_EQ(loaded.m_texts.GetSize(), 2);
    EXPECT_EQ(loaded.m_texts[1], "");
    ASSERT_EQ(loaded.m_list.GetCount(), 1);
    EXPECT_EQ(loaded.m_list.GetHead(), "k");
    // A variant comes back as text: the empty one as an empty text.
    EXPECT_EQ(loaded.m_var.vt, VT_BSTR);
    EXPECT_EQ(loaded.m_var.GetText(), "");
}
