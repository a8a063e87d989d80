// Malformed and hostile files: each gives a tree or a CAppException with a
// message, never a crash, another exception type or an endless load.
#include "XmlTestSupport.h"

#include "vantor/AppResources.h"
#include "vantor/AppStreamXML.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// A file that loads, touching each element kind the loader reads: a group with flags, values with
// properties and bit fields, numeric, enumeration and address parameters, a key list, references
// within the file and to the file "Other", a dummy, a define and a resources profile. Truncating
// or mutating it therefore reaches each parse path.
const char* const kGood =
    "<?xml version=\"1.0\"?>\n"
    "<Description>\n"
    "<Group Key=\"SYS_ROOT\" Name=\"Root\" Flags=\"0x10\">\n"
    " <Param Type=\"Value\" Key=\"V\" Name=\"v\" Value=\"1\"><Property Name=\"MaxSize\" Value=\"4\"/>"
    "<BitField Name=\"Flags\"><Bit Set=\"3\"/><Bit Clr=\"0\"/></BitField></Param>\n"
    " <Param Type=\"Numeric\" Key=\"N\"><Property Name=\"Type\" Value=\"UI2\"/><Property Name=\"Base\" Value=\"4\"/></Param>\n"
    " <Param Type=\"EnumSingle\" Key=\"E\"><Array Name=\"Value\"><Element Value=\"1\"/></Array>"
    "<Array Name=\"Comment\"><Element Value=\"one\"/></Array></Param>\n"
    " <Param Type=\"Address\" Key=\"A\"><Property Name=\"Value\" HexValue=\"C0 A8 01 02\"/>"
    "<Property Name=\"PartNumber\" Value=\"4\"/></Param>\n"
    " <ListKey Key=\"L\"><Element Value=\"X\"/></ListKey>\n"
    " <ParamRef Key=\"R\" Ref=\"SHARED\" Name=\"r\"/>\n"
    " <ParamRef Key=\"O\" File=\"Other\"/>\n"
    " <Dummy Key=\"D\" Data=\"1\"/>\n"
    "</Group>\n"
    "<Define Key=\"SHARED\" Value=\"s\"/>\n"
    "<Resources Profile=\"Extra\"><Define Key=\"SYS_X\" Value=\"x\"/></Resources>\n"
    "</Description>\n";

} // namespace

class XMLBadInputTest : public XmlFolderTest
{
protected:
    void SetUp() override
    {
        XmlFolderTest::SetUp();
        // The reference to File="Other" in kGood needs this file, so the untouched text loads as a
        // tree.
        WriteXml("Other", "<Description><Group Key=\"SYS_ROOT\"><Define Key=\"Z\"/></Group></Description>");
    }

    // Loads the text as file "In", with resources; the outcome is a tree or a
    // message.
    void Feed(const std::string& text, const std::string& label)
    {
        WriteXml("In", text);
        CAppResources resources;
        resources.Init();
        try {
            // The unique_ptr deletes the loaded tree at once, since only the outcome is counted.
            std::unique_ptr<CAppParamGroup> p(CAppStreamXML::Load("In", &resources, "SYS_ROOT"));
            ++m_nTrees;
        } catch (const CAppException& e) {
            EXPECT_GT(e.GetMessage().GetLength(), static_cast<int>(std::string("Exception >").size())) << label;
            m_strLast = static_cast<const char*>(e.GetMessage());
            ++m_nErrors;
        } catch (...) {
            ADD_FAILURE() << "not a CAppException: " << label;
        }
        // Checked after every outcome, success or throw: no load stream may stay registered.
        EXPECT_EQ(CAppStreamXML::LoadStream::GetRegisteredCount(), 0) << label;
    }

    std::string m_strLast;
    int m_nTrees = 0;
    int m_nErrors = 0;
};

TEST_F(XMLBadInputTest, EveryTruncationOfAGoodFile)
{
    const std::string good = kGood;
    Feed(good, "whole");
    // The untouched file must give a tree; otherwise the truncation results below would mean
    // nothing.
    ASSERT_EQ(m_nTrees, 1) << "the untouched file must load: " << m_strLast;
    // Cuts at every third byte: 0, 3, 6, and so on, below the full length, so the empty text is
    // fed first.
    for (size_t n = 0; n < good.size(); n += 3)
        Feed(good.substr(0, n), "truncated at " + std::to_string(n));
    EXPECT_GT(m_nErrors, 0);
}

TEST_F(XMLBadInputTest, MutatedBytes)
{
    const std::string good = kGood;
    // A fixed seed makes the 400 mutants the same on every run, so a failing mutant's label can be
    // fed again.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // Dropping the low 8 bits avoids the short cycles of the low bits of a power-of-two
        // modulus generator.
        return seed >> 8;
    };
    // The characters that change the structure most: markup, quotes, entity start, digits, a
    // space, NUL and a byte above 0x7F. The array holds 13 chars with no terminator, so sizeof
    // gives 13.
    const char replacements[] = {'<', '>', '"', '/', '&', '=', '0', 'x', '\0', ' ', '\xFF', '-', '9'};
    for (int i = 0; i < 400; ++i) {
        std::string text = good;
        // Between one and three bytes change per mutant.
        const int nChanges = 1 + static_cast<int>(next() % 3);
        for (int k = 0; k < nChanges; ++k)
            text[next() % text.size()] = replacements[next() % sizeof(replacements)];
        Feed(text, "mutant " + std::to_string(i));
    }
}

TEST_F(XMLBadInputTest, HandWrittenHostileFiles)
{
    // 4 MiB of digits for a number, 2 MiB of text for a name and a key, and 200000 "FF " groups
    // (600000 chars) for a hex list.
    const std::string hugeValue(4 * 1024 * 1024, '7');
    const std::string hugeText(2 * 1024 * 1024, 'a');
    std::string hugeHex;
    for (int i = 0; i < 200000; ++i)
        hugeHex += "FF ";
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"wrong nesting", "<Description><Group Key=\"SYS_ROOT\"><Param></Group></Param></Description>"},
        {"unclosed", "<Description><Group Key=\"SYS_ROOT\">"},
        {"empty root", "<Description/>"},
        {"not xml", "\x01\x02\x03"},
        {"utf16 bom only", "\xFF\xFE"},
        {"huge flags", "<D><Group Key=\"SYS_ROOT\" Flags=\"" + hugeValue + "\"/></D>"},
        {"huge name", "<D><Group Key=\"SYS_ROOT\" Name=\"" + hugeText + "\"/></D>"},
        {"huge key", "<D><Group Key=\"" + hugeText + "\"/></D>"},
        {"huge hex list", "<D><Group Key=\"SYS_ROOT\"><Param Type=\"Array\" Key=\"A\"><Property Name=\"Value\" HexValue=\""
             + hugeHex + "\"/></Param></Group></D>"},
        {"bad hex", "<D><Group Key=\"SYS_ROOT\"><Param Type=\"Array\" Key=\"A\"><Property Name=\"Value\" HexValue=\"GG\"/></Param></Group></D>"},
        {"bad decimal list", "<D><Group Key=\"SYS_ROOT\"><Param Type=\"Array\" Key=\"A\"><Property Name=\"Value\" Value=\"-1,,300\"/></Param></Group></D>"},
        {"bad flags", "<D><Group Key=\"SYS_ROOT\" Flags=\"zz\"/></D>"},
        {"bad bit", "<D><Group Key=\"SYS_ROOT\"><BitField Name=\"Flags\"><Bit Set=\"-1\"/><Bit Clr=\"x\"/><Bit Set=\"99999999999\"/></BitField></Group></D>"},
        {"bad type code", "<D><Group Key=\"SYS_ROOT\"><Param Type=\"Numeric\" Key=\"N\"><Property Name=\"Type\" Value=\"WHAT\"/></Param></Group></D>"},
        {"huge part number", "<D><Group Key=\"SYS_ROOT\"><Param Type=\"Address\" Key=\"A\"><Property Name=\"PartNumber\" Value=\"2147483647\"/></Param></Group></D>"},
        {"negative part number", "<D><Group Key=\"SYS_ROOT\"><Param Type=\"Address\" Key=\"A\"><Property Name=\"PartNumber\" Value=\"-1\"/></Param></Group></D>"},
        {"huge number", "<D><Group Key=\"SYS_ROOT\"><Property Name=\"AutoIndex\" Value=\"999999999999999999999999\"/></Group></D>"},
        {"key with path", "<D><Group Key=\"SYS_ROOT\"><Define Key=\"A\\B\"/></Group></D>"},
        {"empty child key", "<D><Group Key=\"SYS_ROOT\"><Define Key=\"\"/></Group></D>"},
        {"duplicate child keys", "<D><Group Key=\"SYS_ROOT\"><Define Key=\"A\"/><Define Key=\"a\"/></Group></D>"},
        {"entity", "<!DOCTYPE D [<!ENTITY x \"y\">]><D><Group Key=\"SYS_ROOT\" Name=\"&x;\"/></D>"},
        {"param field on value", "<D><Group Key=\"SYS_ROOT\"><Param Type=\"Value\" Key=\"V\"><Param Name=\"Value\" Key=\"Q\"/></Param></Group></D>"},
        {"array on variant", "<D><Group Key=\"SYS_ROOT\"><Param Type=\"Value\" Key=\"V\"><Array Name=\"Value\"/></Param></Group></D>"},
        {"type on plain param", "<D><Group Key=\"SYS_ROOT\"><Param Type=\"CAppResources\" Key=\"R\"/></Group></D>"},
        {"type of a rule", "<D><Group Key=\"SYS_ROOT\"><Param Type=\"CAppDataRecord\" Key=\"R\"/></Group></D>"},
        {"resources without profile", "<D><Group Key=\"SYS_ROOT\"/><Resources/></D>"},
        {"resources path", "<D><Group Key=\"SYS_ROOT\"/><Resources Profile=\"..\\X\"/></D>"},
        {"reference to missing file", "<D><Group Key=\"SYS_ROOT\"><ParamRef Key=\"A\" File=\"Nothing\"/></Group></D>"},
        {"reference to a broken file", "<D><Group Key=\"SYS_ROOT\"><ParamRef Key=\"A\" File=\"In\" Ref=\"X\"/></Group><Group Key=\"X\"><ParamRef Key=\"B\" File=\"In\" Ref=\"SYS_ROOT\"/></Group></D>"},
    };
    for (const auto& c : cases)
        Feed(c.second, c.first);
    // Each case passes through Feed's checks; at least one must end in an error rather than a
    // tree.
    EXPECT_GT(m_nErrors, 0);
}

TEST_F(XMLBadInputTest, DeepNestingEndsWithAMessage)
{
    std::string deep = "<D>";
    const int nLevels = 50000;
    deep += "<Group Key=\"SYS_ROOT\">";
    for (int i = 0; i < nLevels; ++i)
        deep += "<Group Key=\"G\">";
    for (int i = 0; i < nLevels; ++i)
        deep += "</Group>";
    deep += "</Group></D>";
    WriteXml("Deep", deep);
    try {
        // Loaded without resources; with 50000 levels, the expected message names the limit of 200
        // and the file.
        std::unique_ptr<CAppParamGroup> p(CAppStreamXML::Load("Deep", nullptr, "SYS_ROOT"));
        ADD_FAILURE() << "no exception";
    } catch (const CAppException& e) {
        EXPECT_EQ(std::string(e.GetMessage()), "Exception >Nesting deeper than 200 levels on file : Deep.XML");
    }

    // Deep elements that are not parameters are never walked.
    std::string inert = "<D><Group Key=\"SYS_ROOT\"><Other Name=\"x\">";
    for (int i = 0; i < nLevels; ++i)
        inert += "<x>";
    for (int i = 0; i < nLevels; ++i)
        inert += "</x>";
    inert += "</Other></Group></D>";
    // Counts as a tree: the deep elements sit inside a non-parameter element under a group.
    Feed(inert, "inert depth");

    // Nesting below the limit loads.
    std::string fine = "<D><Group Key=\"SYS_ROOT\">";
    for (int i = 0; i < 150; ++i)
        fine += "<Group Key=\"G\">";
    for (int i = 0; i < 150; ++i)
        fine += "</Group>";
    fine += "</Group></D>";
    Feed(fine, "150 levels");
    // The two trees are the inert file and the 150-level file; the deep file is not fed through
    // Feed.
    EXPECT_EQ(m_nTrees, 2) << m_strLast;
}

TEST_F(XMLBadInputTest, ReferencesThatMultiplyAreCut)
{
    // Each layer names the next one twice: 2^24 reads if nothing stops them.
    std::string text = "<D><Group Key=\"SYS_ROOT\"><ParamRef Key=\"A\" Ref=\"L0\"/><ParamRef Key=\"B\" Ref=\"L0\"/></Group>";
    for (int i = 0; i < 24; ++i) {
        const std::string next = "L" + std::to_string(i + 1);
        text += "<Group Key=\"L" + std::to_string(i) + "\"><ParamRef Key=\"A\" Ref=\"" + next + "\"/><ParamRef Key=\"B\" Ref=\""
            + next + "\"/></Group>";
    }
    text += "<Group Key=\"L24\"/></D>";
    WriteXml("Bomb", text);
    // Lowers the limit so the load stops after 5000 parameters instead of counting up to the
    // default; the old value is restored after the catch.
    const UINT nOld = CAppStreamXML::SetElementLimit(5000);
    try {
        std::unique_ptr<CAppParamGroup> p(CAppStreamXML::Load("Bomb", nullptr, "SYS_ROOT"));
        ADD_FAILURE() << "no exception";
    } catch (const CAppException& e) {
        EXPECT_EQ(std::string(e.GetMessage()), "Exception >More than 5000 parameters on file : Bomb.XML");
    }
    CAppStreamXML::SetElementLimit(nOld);
    // Even after a throw from deep within the references, no load stream stays registered.
    EXPECT_EQ(CAppStreamXML::LoadStream::GetRegisteredCount(), 0);
}
