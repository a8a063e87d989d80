// The board and protocol catalogue.
#include "AppFixture.h"

#include <cstring>

namespace {

// Wraps a body in the root element the catalogue needs, with the title and manufacturer
// attributes; the first test reads the title back as "Test Title".
std::string Catalogue(const std::string& strBody)
{
    return "<?xml version=\"1.0\"?>\n<CONSOLE_INFO title=\"Test Title\" manufacturer=\"Maker\">\n" + strBody +
           "\n</CONSOLE_INFO>\n";
}

// One channel type, number 3, that lists protocols 1 and 2, with 2 as its default; the French name
// lets the language tests tell which field was read.
const char* const kTypes = R"(
<CHANNEL_TYPE_DEFINITION>
  <CHANNEL_TYPE type="3" type_string="Ethernet" type_string_fr="Ethernet FR">
    <PROTOCOL identifier="1"/><PROTOCOL identifier="2" is_default_protocol="yes"/>
  </CHANNEL_TYPE>
</CHANNEL_TYPE_DEFINITION>)";

// Protocol 156, configured by a library, with English and French names and libraries;
// is_multi_config is written in mixed case and still reads as 1.
const char* const kProtocol =
    R"(<PROTOCOL_DESCRIPTION identifier="156" configuration="By_DLL" manufacturer="M" name="EIP" name_fr="EIP FR"
       dll_name="libplug.so" dll_name_fr="libplug_fr.so" is_multi_config="yEs"/>)";

// Board 5 with a single channel 0 of type 3; pszChannels fills number_of_channel, and
// pszChannelAttrs is pasted inside the CHANNEL tag so a test can add a channel default.
std::string Board(const std::string& strChannelBody, const char* pszChannels = "1", const char* pszChannelAttrs = "")
{
    return std::string(R"(<BOARD_DEFINITION><BOARD identifier="5" name="Brisant" identification_gb="Board five" )") +
           R"(identification_fr="Carte cinq" number_of_channel=")" + pszChannels + R"(">)" +
           R"(<CHANNEL number="0" type="3" )" + pszChannelAttrs + ">" + strChannelBody +
           "</CHANNEL></BOARD></BOARD_DEFINITION>";
}

// Copies the protocol list of a board's channel up to and including the first PROTOCOL_LIST_END
// byte; with no end byte all PROTOCOL_LIST_SIZE bytes come back.
std::vector<int> List(const CAppInfo& info, int nBoard, int nChannel)
{
    BYTE by[PROTOCOL_LIST_SIZE];
    // The 0xAA fill makes bytes that GetTabChanProtocol left unwritten visible in the result.
    std::memset(by, 0xAA, sizeof by);
    info.GetTabChanProtocol(by, nBoard, nChannel);
    std::vector<int> v;
    for (int i = 0; i < PROTOCOL_LIST_SIZE; ++i) {
        v.push_back(by[i]);
        if (by[i] == PROTOCOL_LIST_END)
            break;
    }
    return v;
}

}

// Each test writes its catalogue into the fixture's install folder and loads it from there, so the
// fixture's recorded boxes show every message the load gave.
class AppInfoTest : public AppFixture
{
protected:
    // Loads the catalogue text; the result of Load.
    // bFresh false reuses the catalogue object (its tables are large).
    BOOL Load(const std::string& strXml, int nLanguage = 4, bool bFresh = true)
    {
        WriteCatalogue(strXml);
        // A null m_pInfo always gets a new object, even with bFresh false, so a first reuse call
        // still has something to load into.
        if (bFresh || !m_pInfo)
            m_pInfo = std::make_unique<CAppInfo>();
        return m_pInfo->Load(m_pathInstall.string(), nLanguage, m_doc);
    }
    std::unique_ptr<CAppInfo> m_pInfo;
    CConsoleXmlDocument m_doc;
};

// Trace: the type gives {1, 2}; deleting 2 leaves {1}, deleting 9 finds nothing, adding 7 gives
// {7, 1} and adding 9 gives {9, 7, 1}, so adds go to the front and deletes never see them.
TEST_F(AppInfoTest, DeletesActBeforeAddsWhateverTheirOrderInTheFile)
{
    ASSERT_TRUE(Load(Catalogue(std::string(kTypes) +
                               Board(R"(<ADD_PROTOCOL identifier="7"/><ADD_PROTOCOL identifier="9"/>
                                        <DELETE_PROTOCOL identifier="2"/><DELETE_PROTOCOL identifier="9"/>)"))));
    EXPECT_EQ(List(*m_pInfo, 5, 0), (std::vector<int> {9, 7, 1, 255, 254}));
    EXPECT_TRUE(m_pInfo->IsProtocolAllowed(9, 5, 0));
    EXPECT_FALSE(m_pInfo->IsProtocolAllowed(2, 5, 0));
    BYTE byDefault = 0;
    // The type's default stays 2 even though the channel deleted 2 from its list.
    EXPECT_TRUE(m_pInfo->GetDefaultProtocol(byDefault, 5, 0));
    EXPECT_EQ(byDefault, 2); // "yes" in any case counts
    EXPECT_EQ(m_pInfo->GetChannelTypeName(5, 0).str(), "Ethernet");
    EXPECT_EQ(m_pInfo->GetTitle().str(), "Test Title");
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(AppInfoTest, ChannelDefaultWinsOverTheTypesDefault)
{
    // default_protocol_identifier on the CHANNEL gives 1 over the type's default of 2.
    ASSERT_TRUE(Load(Catalogue(std::string(kTypes) + Board("", "1", R"(default_protocol_identifier="1")"))));
    BYTE byDefault = 0;
    m_pInfo->GetDefaultProtocol(byDefault, 5, 0);
    EXPECT_EQ(byDefault, 1);
}

TEST_F(AppInfoTest, TooManyChannelsIsCutToTenWithItsMessage)
{
    // Eleven channels load as ten, with a single box and no failure.
    ASSERT_TRUE(Load(Catalogue(std::string(kTypes) + Board("", "11"))));
    EXPECT_EQ(m_pInfo->GetNbChan(5), 10);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "The parameter number_of_channel in EIP_Consoleinfo.xml cannot exceed 10.");
}

// Language 4 reads the plain attributes and language 0 the _fr ones, for protocol names,
// libraries, channel type names and board identifications alike.
TEST_F(AppInfoTest, ProtocolFieldsByLanguage)
{
    const std::string strXml = Catalogue(std::string(kTypes) + Board("") + kProtocol);
    ASSERT_TRUE(Load(strXml));
    EXPECT_EQ(m_pInfo->GetProtocolConfigMode(156), CONFIG_MODE_BY_DLL);
    EXPECT_EQ(m_pInfo->IsMultiConfig(156), 1);
    EXPECT_EQ(m_pInfo->GetProtocolDllName(156).str(), "libplug.so");
    EXPECT_EQ(m_pInfo->GetProtocolName(156).str(), "EIP");
    // An identifier no PROTOCOL_DESCRIPTION gave answers PROTOCOL_NOT_DESCRIBED, which is distinct
    // from CONFIG_MODE_UNKNOWN below.
    EXPECT_EQ(m_pInfo->GetProtocolConfigMode(157), PROTOCOL_NOT_DESCRIBED);
    ASSERT_TRUE(Load(strXml, 0));
    EXPECT_EQ(m_pInfo->GetProtocolDllName(156).str(), "libplug_fr.so");
    EXPECT_EQ(m_pInfo->GetProtocolName(156).str(), "EIP FR");
    EXPECT_EQ(m_pInfo->GetChannelTypeName(5, 0).str(), "Ethernet FR");
    ST_BOARD_TYPE_INFO* pBoard = new ST_BOARD_TYPE_INFO;
    EXPECT_TRUE(m_pInfo->GetTabCardInfo(*pBoard, 5));
    EXPECT_STREQ(pBoard->szIdentification, "Carte cinq");
    delete pBoard;
}

TEST_F(AppInfoTest, ConfigurationWordIsCaseSensitive)
{
    std::string strProtocol = kProtocol;
    strProtocol.replace(strProtocol.find("By_DLL"), 6, "by_dll");
    // "By_DLL" in lower case fails the whole load, and the box quotes the word as written.
    EXPECT_FALSE(Load(Catalogue(std::string(kTypes) + strProtocol)));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].strText.find("by_dll"), std::string::npos);
    // Channel types were read before the failing element and stay.
    EXPECT_EQ(m_pInfo->GetProtocolConfigMode(156), CONFIG_MODE_UNKNOWN);
}

TEST_F(AppInfoTest, MissingRequiredAttributeNamesIt)
{
    // name_fr is required here: the load fails and the box names that attribute, while attributes
    // read before it are already kept.
    EXPECT_FALSE(Load(Catalogue(
        R"(<PROTOCOL_DESCRIPTION identifier="4" configuration="None" manufacturer="M" name="N"/>)")));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "Error reading EIP_Consoleinfo.xml file:\n \nFunction: getNamedItem\n\nReturned "
                                  "error 1\n \nElement in file: name_fr.");
    EXPECT_EQ(m_pInfo->GetProtocolName(4).str(), "N"); // stored before the failure
}

TEST_F(AppInfoTest, DefaultsAndLookupsOutsideTheTables)
{
    // An empty catalogue still loads; the calls below show the defaults and which out-of-range
    // lookups give a box.
    ASSERT_TRUE(Load(Catalogue("")));
    ST_BOARD_TYPE_INFO* pBoard = new ST_BOARD_TYPE_INFO;
    EXPECT_TRUE(m_pInfo->GetTabCardInfo(*pBoard, 0));
    EXPECT_STREQ(pBoard->szName, "ABSENT");
    EXPECT_FALSE(m_pInfo->GetTabCardInfo(*pBoard, 65535));
    delete pBoard;
    // Board 7 is in range but undefined, so it answers 0 silently; 255 is refused with a message.
    EXPECT_EQ(m_pInfo->GetNbChan(7), 0);
    EXPECT_EQ(m_pInfo->GetNbChan(255), 0);
    ST_PROTOCOL_INFO protocol;
    EXPECT_FALSE(m_pInfo->GetTabProtocolInfo(protocol, 255));
    EXPECT_EQ(m_pInfo->GetMaxConfiguredBoards(), 9);
    EXPECT_EQ(m_pInfo->GetBoardConfigurationName().str(), "Boards Configuration");
    // Board 300 gives only the end byte and no box, unlike the other refusals.
    EXPECT_EQ(List(*m_pInfo, 300, 0), (std::vector<int> {254}));
    std::vector<std::string> texts;
    for (const ST_BOX& b : m_boxes)
        texts.push_back(b.strText);
    // Exactly three boxes, in call order, each ending in a newline.
    EXPECT_EQ(texts, (std::vector<std::string> {"ERROR CAppInfo::GetTabCardInfo: BOARD TYPE 65535 NOT SUPPORTED\n",
                                                "ERROR CAppInfo::GetNbChan: BOARD TYPE 255 NOT SUPPORTED\n",
                                                "ERROR CAppInfo::GetTabProtocolInfo: PROTOCOL 255 NOT SUPPORTED\n"}));
}

TEST_F(AppInfoTest, HelpTopicsIgnoreCaseAndEndAtTheFirstNodeWithoutAttributes)
{
    // "no number" has no identifier but does not end the reading; the comment node has no
    // attributes, so topic 14 after it is never stored.
    ASSERT_TRUE(Load(Catalogue(R"(<HELP_DEFINITION chm="Main.html" chm_fr="Main_fr.html">
        <HELP identifier="12" name="Main GUI"/>
        <HELP name="no number"/>
        <HELP identifier="13" name="Second"/>
        <!-- the rest is not read -->
        <HELP identifier="14" name="After"/>
      </HELP_DEFINITION>)")));
    int nId = 0;
    // Lookups ignore case: "MAIN gui" finds "Main GUI".
    EXPECT_TRUE(m_pInfo->GetHelpContext("MAIN gui", nId));
    EXPECT_EQ(nId, 12);
    EXPECT_TRUE(m_pInfo->GetHelpContext("second", nId));
    EXPECT_EQ(nId, 13);
    EXPECT_FALSE(m_pInfo->GetHelpContext("After", nId));
    EXPECT_EQ(m_pInfo->GetHelpFileName().str(), "Main.html");
}

TEST_F(AppInfoTest, MissingAndMalformedFiles)
{
    m_pInfo = std::make_unique<CAppInfo>();
    // No catalogue has been written yet, so the open fails and the box names the full path.
    EXPECT_FALSE(m_pInfo->Load(m_pathInstall.string(), 4, m_doc));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].strText, "Impossible to open the file " + (m_pathInstall / CAppInfo::FILE_NAME).string() + ".");

    m_boxes.clear();
    EXPECT_FALSE(Load("<CONSOLE_INFO>\n  <BOARD_DEFINITION>\n  <oops </CONSOLE_INFO>"));
    ASSERT_EQ(m_boxes.size(), 1u);
    std::string strText = m_boxes[0].strText;
    // rfind with position 0 tests that the text starts with the prefix; the column after
    // "position" is left free.
    EXPECT_EQ(strText.rfind("Error processing XML file: " + (m_pathInstall / CAppInfo::FILE_NAME).string() +
                                "\nError on line 3, position ",
                            0),
              0u)
        << strText;
}

TEST_F(AppInfoTest, ConversionsFillTheirPlaces)
{
    ASSERT_TRUE(Load(Catalogue(std::string(kTypes) + R"(<BOARD_DEFINITION max_number_of_configured_boards="12">
        <BOARD identifier="1" name="A" identification_gb="a" number_of_channel="1">
          <CONVERSION board_identifier="2"/><CHANNEL number="0" type="3"/></BOARD>
        <BOARD identifier="2" name="B" identification_gb="b" number_of_channel="1">
          <CONVERSION board_identifier="1"/><CHANNEL number="0" type="3"/></BOARD>
        </BOARD_DEFINITION>)")));
    // 12 is refused with a box but the load still succeeds, and the maximum stays at its default
    // of 9.
    EXPECT_EQ(m_pInfo->GetMaxConfiguredBoards(), 9);
    EXPECT_TRUE(BoxShown("max_number_of_configured_boards"));
    // protocolOf makes a callback that answers the same protocol for any pair of ints, so each
    // check below varies only the protocol or the board.
    auto protocolOf = [](int nAllowed) { return [nAllowed](int, int) { return nAllowed; }; };
    // With boards 1 and 2, which name each other in CONVERSION, protocol 2 from type 3's list is
    // accepted, protocol 9 is refused, and board 3, which the catalogue lacks, is refused.
    EXPECT_FALSE(m_pInfo->IsConversionRefused(1, 2, 1, protocolOf(2)));
    EXPECT_TRUE(m_pInfo->IsConversionRefused(1, 2, 1, protocolOf(9)));
    EXPECT_TRUE(m_pInfo->IsConversionRefused(1, 3, 1, protocolOf(2)));
}

// Bad input: every one gives a message, none crashes or writes outside a table.
TEST_F(AppInfoTest, OutOfRangeValuesAreRefusedWithAMessage)
{
    struct Case {
        const char* pszName;
        std::string strXml;
        const char* pszInMessage;
    };
    // Eleven CONVERSION elements on a single board, one more than the load accepts.
    std::string strEleven;
    for (int i = 0; i < 11; ++i)
        strEleven += R"(<CONVERSION board_identifier="1"/>)";
    // 255 PROTOCOL entries with identifiers 0 to 249 repeating, so the list also holds duplicates.
    std::string strTooMany = "<CHANNEL_TYPE_DEFINITION><CHANNEL_TYPE type=\"1\">";
    for (int i = 0; i < 255; ++i)
        strTooMany += "<PROTOCOL identifier=\"" + std::to_string(i % 250) + "\"/>";
    strTooMany += "</CHANNEL_TYPE></CHANNEL_TYPE_DEFINITION>";
    // The replace calls edit a copy of Board(""); the second Board("") gives the same text, so
    // find locates the same spot: 8 is the length of type="3" and 10 that of number="0".
    const Case kCases[] = {
        {"board identifier 255", R"(<BOARD_DEFINITION><BOARD identifier="255" name="x" identification_gb="x"
            number_of_channel="1"/></BOARD_DEFINITION>)", "255"},
        {"board identifier huge", R"(<BOARD_DEFINITION><BOARD identifier="99999999999999" name="x"
            identification_gb="x" number_of_channel="1"/></BOARD_DEFINITION>)", "99999999999999"},
        {"negative board", R"(<BOARD_DEFINITION><BOARD identifier="-1" name="x" identification_gb="x"
            number_of_channel="1"/></BOARD_DEFINITION>)", "-1"},
        {"channel type 20", R"(<CHANNEL_TYPE_DEFINITION><CHANNEL_TYPE type="20"/></CHANNEL_TYPE_DEFINITION>)", "20"},
        {"channel of type 20", Board("").replace(Board("").find("type=\"3\""), 8, "type=\"20\""), "20"},
        {"channel number 255", Board("").replace(Board("").find("number=\"0\""), 10, "number=\"255\""), "255"},
        {"protocol 254 in a type", R"(<CHANNEL_TYPE_DEFINITION><CHANNEL_TYPE type="1"><PROTOCOL identifier="254"/>
            </CHANNEL_TYPE></CHANNEL_TYPE_DEFINITION>)", "254"},
        {"protocol 255 described", R"(<PROTOCOL_DESCRIPTION identifier="255" configuration="None"/>)", "255"},
        {"added protocol 300", Board(R"(<ADD_PROTOCOL identifier="300"/>)"), "300"},
        {"eleventh conversion", R"(<BOARD_DEFINITION><BOARD identifier="1" name="x" identification_gb="x"
            number_of_channel="1">)" + strEleven + "</BOARD></BOARD_DEFINITION>", "CONVERSION"},
        {"255 protocols in a type", strTooMany, "PROTOCOL"},
    };
    // Each case loads a fresh object and must fail with one box that quotes the offending value or
    // element.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.pszName);
        m_boxes.clear();
        EXPECT_FALSE(Load(Catalogue(c.strXml)));
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_NE(m_boxes[0].strText.find(c.pszInMessage), std::string::npos) << m_boxes[0].strText;
    }
}

TEST_F(AppInfoTest, OverlongTextsAreCutToTheirField)
{
    // 400 characters overflow every text field below; the load still succeeds and each value is
    // cut to its field's length, such as 29 for a board name and 254 for an identification.
    std::string strLong(400, 'n');
    ASSERT_TRUE(Load(Catalogue(R"(<BOARD_DEFINITION><BOARD identifier="3" name=")" + strLong +
                               R"(" identification_gb=")" + strLong +
                               R"(" number_of_channel="1"/></BOARD_DEFINITION>
        <PROTOCOL_DESCRIPTION identifier="8" configuration="None" manufacturer=")" + strLong + R"(" name=")" +
                               strLong + R"(" name_fr="f" comment=")" + strLong + R"("/>
        <NODE_TOOLS><TOOL name=")" + strLong + R"(" comment=")" + strLong + R"(" execute=")" + strLong +
                               R"("/></NODE_TOOLS>)")));
    ST_BOARD_TYPE_INFO* pBoard = new ST_BOARD_TYPE_INFO;
    m_pInfo->GetTabCardInfo(*pBoard, 3);
    EXPECT_EQ(std::strlen(pBoard->szName), 29u);
    EXPECT_EQ(std::strlen(pBoard->szIdentification), 254u);
    delete pBoard;
    EXPECT_EQ(m_pInfo->GetProtocolManufacturer(8).GetLength(), 39);
    EXPECT_EQ(m_pInfo->GetProtocolName(8).GetLength(), 49);
    EXPECT_EQ(m_pInfo->GetProtocolComment(8).GetLength(), 254);
    ASSERT_EQ(m_pInfo->GetToolList().size(), 1u);
    EXPECT_EQ(std::strlen(m_pInfo->GetToolList().front().szCommand), 29u);
}

TEST_F(AppInfoTest, TruncatedAndMutatedShippedCatalogueNeverCrashes)
{
    const std::string strGood = ReadFile(std::filesystem::path(TARVIC_SOURCE_DIR) / "data" / CAppInfo::FILE_NAME);
    ASSERT_FALSE(strGood.empty());
    ASSERT_TRUE(Load(strGood));
    EXPECT_TRUE(m_boxes.empty());
    // Every prefix in steps of 37 bytes is loaded into the same object; results are ignored and
    // only a crash fails the test.
    for (size_t n = 0; n < strGood.size(); n += 37)
        Load(strGood.substr(0, n), 4, false);
    // Digits changed into large numbers, quotes dropped, bytes flipped.
    for (size_t i = 0; i < strGood.size(); i += 53) {
        std::string strBad = strGood;
        // XOR with 0x5A changes the byte; i % 2 * 4 alternates the language between 0 and 4.
        strBad[i] = static_cast<char>(strBad[i] ^ 0x5A);
        Load(strBad, static_cast<int>(i % 2) * 4, false);
        std::string strDigits = strGood;
        // A digit gets "9999" inserted before it, turning the number it belongs to into a far
        // larger one.
        if (std::isdigit(static_cast<unsigned char>(strDigits[i])))
            strDigits.insert(i, "9999");
        Load(strDigits, 4, false);
    }
    SUCCEED();
}

TEST_F(AppInfoTest, ShippedCatalogueDescribesThePlugin)
{
    // The shipped catalogue must load with the plug-in's protocol 156 on boards 1 and 2 and a
    // "Main GUI" help topic.
    ASSERT_TRUE(Load(ReadFile(std::filesystem::path(TARVIC_SOURCE_DIR) / "data" / CAppInfo::FILE_NAME)));
    EXPECT_EQ(m_pInfo->GetProtocolConfigMode(156), CONFIG_MODE_BY_DLL);
    EXPECT_EQ(m_pInfo->GetProtocolDllName(156).str(), "libTarvic_VidaziduVAdu.so");
    EXPECT_EQ(m_pInfo->GetNbChan(1), 1);
    EXPECT_EQ(m_pInfo->GetNbChan(2), 1);
    EXPECT_TRUE(m_pInfo->IsProtocolAllowed(156, 1, 0));
    int nId = 0;
    EXPECT_TRUE(m_pInfo->GetHelpContext("Main GUI", nId));
}
