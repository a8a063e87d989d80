/*
 * Checks the diagnostic texts built from a connection status record. Record places the two state
 * words, the general status and the extended status at their byte offsets, and StatusDescription,
 * IoCnxStateText and LocalSlaveStateText must return the framed "Status. General Description: …
 * Complementary Information: …" text. A table fixes the title and detail for chosen records and
 * modes. ExtendedStatusText is checked for every named code and swept over all 65536 values, and a
 * seeded random run checks that any record keeps the frame. The French test switches the resource
 * language and restores it before any check runs.
 */
#include "user/DiagStateTexts.h"

#include "platform/Resource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

namespace {

using namespace DiagStateTexts;

// kStart and kMiddle are the frame every description carries; Framed(title, "") is the whole text
// up to the detail, which is how the table test splits a result.
const std::string kStart = "Status. General Description: ";
const std::string kMiddle = "\r\nComplementary Information: ";

// Writes each 16-bit value little-endian: wFirst at bytes 22-23, wSecond at 24-25 and wExt at
// 148-149, with byGen alone at 146. For example, wExt 0xFD10 gives byte 148 = 0x10 and byte 149 =
// 0xFD, and every other byte stays zero from the memset.
ST_DIAG_IO_CNX_STAT Record(std::uint16_t wFirst, std::uint16_t wSecond, std::uint8_t byGen, std::uint16_t wExt)
{
    ST_DIAG_IO_CNX_STAT st;
    std::memset(&st, 0, sizeof st);
    st.abyData[22] = static_cast<std::uint8_t>(wFirst);
    st.abyData[23] = static_cast<std::uint8_t>(wFirst >> 8);
    st.abyData[24] = static_cast<std::uint8_t>(wSecond);
    st.abyData[25] = static_cast<std::uint8_t>(wSecond >> 8);
    st.abyData[146] = byGen;
    st.abyData[148] = static_cast<std::uint8_t>(wExt);
    st.abyData[149] = static_cast<std::uint8_t>(wExt >> 8);
    return st;
}

std::string Framed(const std::string& strTitle, const std::string& strDetail)
{
    return kStart + strTitle + kMiddle + strDetail;
}

// One expected text: the record's values, the mode passed to StatusDescription, and the title and
// detail it must give.
struct ST_TEXT_CASE {
    std::uint16_t wFirst, wSecond;
    std::uint8_t byGen;
    std::uint16_t wExt;
    int nMode;
    const char* pszTitle;
    const char* pszDetail; // whole detail, or its start when bPrefix
    // Set where the detail is a named extended status, whose text goes on after the name.
    bool bPrefix;
};

// Numbers in a detail are hexadecimal: state 65 reads 0x41, 54 reads 0x36 and 99 reads 0x63. One
// record can give other texts under other modes. State 33 with general 0xFB and extended 0xFB0B is
// "Time-Out" in mode 0 and "No connection" in mode 3, and state 65 with general status 0 is
// "Unknown Status" in mode 3. Where no text matches, the detail falls back to the three numbers,
// as for extended status 0xFD10, which ExtendedStatusText leaves empty.
const ST_TEXT_CASE kCases[] = {
    {0, 0, 0, 0, 0, "OK", "The IO data are correctly exchanged", false},
    {0, 0, 0, 0, 3, "OK", "The IO data are correctly exchanged", false},
    {0, 0, 0x01, 0, 0, "Bad Status", "Status 0x0 General Status 0x1. Extended Status 0x0", false},
    {0, 0, 0, 0x10, 3, "Bad Status", "Status 0x0 General Status 0x0. Extended Status 0x10", false},
    // Not connected, by the general status and the Connection Manager's extended status.
    {65, 0, 0x01, 0x0107, 0, "Not connected (CIP). Forward Open response contains an error.",
     "TARGET CONNECTION NOT FOUND", true},
    {65, 0, 0x01, 0x0101, 0, "Not connected (CIP). Forward Open response contains an error.", "Reserved by CIP",
     false},
    {65, 0, 0x01, 0x00FF, 0, "Not connected (CIP). Forward Open response contains an error.", "Obsolete CIP Error.",
     false},
    {65, 0, 0x01, 0x0400, 0, "Not connected (CIP). Forward Open response contains an error.",
     "Extended status 0x400. Vendor specific", false},
    {65, 0, 0x01, 0x0800, 0, "Not connected (CIP). Forward Open response contains an error.",
     "Network link in path to module is offline", false},
    {65, 0, 0x01, 0xFD10, 0, "Not connected (CIP). Forward Open response contains an error.",
     "Status 0x41 General Status 0x1. Extended Status 0xFD10", false},
    {65, 0, 0x09, 17, 1, "Not connected (CIP). Forward Open response contains an error.", "ERROR IN DATA SEGMENT",
     true},
    {65, 0, 0xFB, 0xFB05, 2, "Not connected (CIP).", "Asking port number different than 2222", false},
    {65, 0, 0xFB, 0xFB08, 2, "Not connected (CIP).", "Status 0x41 General Status 0xFB. Extended Status 0xFB08",
     false},
    {65, 0, 0x22, 0, 0, "Not connected (CIP).", "Status 0x41 General Status 0x22. Extended Status 0x0", false},
    // The module's own states of a connection.
    {54, 0, 0xFB, 0xFB08, 0, "Connection established", "Impossible to start the production", false},
    {54, 0, 0, 0, 0, "Connection established", "The connection is established, but the IO data are not consumed yet",
     false},
    {54, 0, 0, 5, 0, "Connection established", "Status 0x36 General Status 0x0. Extended Status 0x5", false},
    {33, 0, 0xFB, 0xFB0B, 0, "Time-Out", "Timeout detected on consumption", false},
    {33, 0, 0xFB, 0xFB0B, 3, "No connection", "Timeout on consumption", false},
    {33, 0, 0xFD, 0x64, 3, "No connection", "Error (0x64) from Encapsulation layer", false},
    {58, 0, 0xFE, 0x2A, 0, "TCP Error", "Error (0x2a) on TCP connection", false},
    {68, 0, 0xD0, 2, 0, "Connection establishing", "Connection open is pending", false},
    {70, 0, 0xFD, 3, 0, "Not connected (Session)", "Error in Encapsulation Layer (0x3)", false},
    {77, 0, 0x55, 9, 0, "Scanner stopped", "Connection closed", false},
    {53, 0, 0, 0, 3, "IDLE", "A notification of IDLE is received", false},
    {54, 0, 0, 0, 3, "Connection in progress", "The connection is in progress, but the IO data are not consumed yet.",
     false},
    // Both words set: the second word's text.
    {33, 77, 0, 0, 0, "Scanner stopped", "Connection closed", false},
    {0, 53, 0, 0, 0, "IDLE", "A IDLE notification is received", false},
    {99, 0, 0, 0, 0, "Unknown Status", "Status 0x63 General Status 0x0. Extended Status 0x0", false},
    {65, 0, 0, 0, 3, "Unknown Status", "Status 0x41 General Status 0x0. Extended Status 0x0", false},
};

TEST(DiagStateTexts, DescriptionsOfRecords)
{
    for (const ST_TEXT_CASE& c : kCases) {
        // Tags each failure with its case's values, since all cases run inside one test.
        SCOPED_TRACE(testing::Message() << c.wFirst << "/" << c.wSecond << " gen " << unsigned{c.byGen} << " ext "
                                        << c.wExt << " mode " << c.nMode);
        const std::string strText = StatusDescription(Record(c.wFirst, c.wSecond, c.byGen, c.wExt), c.nMode);
        const std::string strHead = Framed(c.pszTitle, "");
        // An ASSERT here ends the whole test at the first wrong head, because the detail sliced
        // below would otherwise start at the wrong place.
        ASSERT_EQ(strText.substr(0, strHead.size()), strHead);
        const std::string strDetail = strText.substr(strHead.size());
        // rfind(x, 0) == 0 only checks that the detail starts with x.
        if (c.bPrefix)
            EXPECT_EQ(strDetail.rfind(c.pszDetail, 0), 0u) << strDetail;
        else
            EXPECT_EQ(strDetail, c.pszDetail);
    }
}

TEST(DiagStateTexts, EveryNamedExtendedStatusHasItsName)
{
    const struct {
        std::uint16_t wCode;
        const char* pszName;
    } kNames[] = {
        {0x0100, "CONNECTION IN USE OR DUPLICATE FORWARD OPEN"},
        {0x0103, "TRANSPORT CLASS AND TRIGGER COMBINATION NOT SUPPORTED"},
        {0x0106, "OWNERSHIP CONFLICT"},
        {0x0107, "TARGET CONNECTION NOT FOUND"},
        {0x0108, "INVALID NETWORK CONNECTION PARAMETER"},
        {0x0109, "INVALID CONNECTION SIZE"},
        {0x0110, "TARGET FOR CONNECTION NOT CONFIGURED"},
        {0x0111, "RPI NOT SUPPORTED"},
        {0x0113, "OUT OF CONNECTIONS"},
        {0x0114, "VENDOR ID OR PRODUCT CODE MISMATCH"},
        {0x0115, "PRODUCT TYPE MISMATCH"},
        {0x0116, "REVISION MISMATCH"},
        {0x0117, "INVALID PRODUCED OR CONSUMED APPLICATION PATH"},
        {0x0118, "INVALID OR INCONSISTENT CONFIGURATION APPLICATION PATH"},
        {0x0119, "NON-LISTEN ONLY CONNECTION NOT OPENED"},
        {0x011A, "TARGET OBJECT OUT OF CONNECTIONS"},
        {0x011B, "RPI IS SMALLER THAN THE PRODUCTION INHIBIT TIME"},
        {0x0203, "CONNECTION TIMED OUT"},
        {0x0204, "UNCONNECTED REQUEST TIMED OUT"},
        {0x0205, "PARAMETER ERROR IN UNCONNECTED REQUEST SERVICE"},
        {0x0206, "MESSAGE TOO LARGE FOR UNCONNECTED_SEND SERVICE"},
        {0x0207, "UNCONNECTED ACKNOWLEDGE WITHOUT REPLY"},
        {0x0301, "NO BUFFER MEMORY AVAILABLE"},
        {0x0302, "NETWORK BANDWIDTH NOT AVAILABLE FOR DATA"},
        {0x0303, "NO CONSUMED CONNECTION ID FILTER AVAILABLE"},
        {0x0304, "NOT CONFIGURED TO SEND SCHEDULED PRIORITY DATA"},
        {0x0305, "SCHEDULE SIGNATURE MISMATCH"},
        {0x0306, "SCHEDULE SIGNATURE VALIDATION NOT POSSIBLE"},
        {0x0311, "PORT NOT AVAILABLE"},
        {0x0312, "LINK ADDRESS NOT VALID"},
        {0x0315, "INVALID SEGMENT IN CONNECTION PATH"},
        {0x0316, "ERROR IN FORWARD CLOSE SERVICE CONNECTION PATH"},
        {0x0317, "SCHEDULING NOT SPECIFIED"},
        {0x0318, "LINK ADDRESS TO SELF INVALID"},
        {0x0319, "SECONDARY RESOURCES UNAVAILABLE"},
        {0x031A, "RACK CONNECTION ALREADY ESTABLISHED"},
        {0x031B, "MODULE CONNECTION ALREADY ESTABLISHED"},
        {0x031C, "MISCELLANEOUS"},
        {0x031D, "REDUNDANT CONNECTION MISMATCH"},
        {0x031E, "NO MORE USER CONFIGURABLE LINK CONSUMER RESOURCES AVAILABLE IN THE PRODUCING MODULE"},
        {0x031F, "NO MORE USER CONFIGURABLE LINK CONSUMER RESOURCES AVAILABLE IN THE PRODUCING MODULE"},
        {0x0810, "NO TARGET APPLICATION DATA AVAILABLE"},
        {0x0811, "NO ORIGINATOR APPLICATION DATA AVAILABLE"},
        {0x0813, "NOT CONFIGURED FOR OFF-SUBNET MULTICAST"},
    };
    for (const auto& n : kNames) {
        const std::string strText = ExtendedStatusText(n.wCode);
        // Each named code's text must start with its name followed by ". ", with its description
        // after it; matching up to ". " keeps a name from passing as the start of a longer one.
        EXPECT_EQ(strText.rfind(std::string(n.pszName) + ". ", 0), 0u) << std::hex << n.wCode << ": " << strText;
    }
    // The two codes of one name still say which case they are.
    EXPECT_NE(ExtendedStatusText(0x031E), ExtendedStatusText(0x031F));
}

TEST(DiagStateTexts, EveryExtendedStatusFallsInOneClass)
{
    // Counts with unsigned, because a uint16_t counter would wrap from 0xFFFF back to 0 and the
    // loop would never end.
    for (unsigned u = 0; u <= 0xFFFF; ++u) {
        const std::string strText = ExtendedStatusText(static_cast<std::uint16_t>(u));
        // Three classes: below 0x0100 the obsolete text, from 0xFD00 up an empty text, and some
        // non-empty text for everything in between.
        if (u < 0x0100)
            EXPECT_EQ(strText, "Obsolete CIP Error.");
        else if (u >= 0xFD00)
            EXPECT_EQ(strText, "") << std::hex << u;
        else
            EXPECT_FALSE(strText.empty()) << std::hex << u;
    }
    // The edges of the middle class: 0x0320 and 0x07FF are vendor specific, printed in uppercase
    // hex without leading zeros. 0x0812 and 0x0314 lie between named codes, and 0xFCFF is the last
    // code below the empty class.
    EXPECT_EQ(ExtendedStatusText(0x0320), "Extended status 0x320. Vendor specific");
    EXPECT_EQ(ExtendedStatusText(0x07FF), "Extended status 0x7FF. Vendor specific");
    EXPECT_EQ(ExtendedStatusText(0x0812), "Reserved by CIP");
    EXPECT_EQ(ExtendedStatusText(0xFCFF), "Reserved by CIP");
    EXPECT_EQ(ExtendedStatusText(0x0314), "Reserved by CIP");
}

TEST(DiagStateTexts, RandomRecordsGiveAFramedText)
{
    // The fixed seed makes every run draw the same 20000 records, so any failure repeats.
    std::mt19937 gen(38);
    std::uniform_int_distribution<int> byte(0, 255);
    // Small state words hit the named states often.
    const std::uint16_t kStates[] = {0, 33, 53, 54, 58, 65, 68, 70, 77};
    for (int i = 0; i < 20000; ++i) {
        ST_DIAG_IO_CNX_STAT st;
        for (auto& b : st.abyData)
            b = static_cast<std::uint8_t>(byte(gen));
        // On odd i, the first state word is one of kStates with a zero high byte. When i % 4 == 1
        // the second word is cleared as well: the table shows that a set second word takes over
        // the text, so this is the only way the first word's text is reached.
        if (i % 2) {
            const std::uint16_t w = kStates[byte(gen) % 9];
            st.abyData[22] = static_cast<std::uint8_t>(w);
            st.abyData[23] = 0;
            st.abyData[24] = i % 4 == 1 ? 0 : st.abyData[24];
            st.abyData[25] = i % 4 == 1 ? 0 : st.abyData[25];
        }
        // All four modes must keep the frame, whatever the other bytes hold.
        for (int nMode = 0; nMode <= 3; ++nMode) {
            const std::string strText = StatusDescription(st, nMode);
            ASSERT_EQ(strText.rfind(kStart, 0), 0u);
            EXPECT_NE(strText.find(kMiddle), std::string::npos);
        }
        // IoCnxStateText and LocalSlaveStateText take their state word apart from the record, so
        // they get a random word of their own.
        const std::uint16_t wState = static_cast<std::uint16_t>(byte(gen) | byte(gen) << 8);
        EXPECT_EQ(IoCnxStateText(wState, st).rfind(kStart, 0), 0u);
        EXPECT_EQ(LocalSlaveStateText(wState, st).rfind(kStart, 0), 0u);
    }
}

} // namespace

namespace {

// In French the page's own words are French; the standard's description of an extended status stays
// as the standard words it (it has no French text).
TEST(DiagStateTextsFrenchTest, ThePagesOwnWordsAreFrenchAndTheStandardsDescriptionsKept)
{
    // All four texts are built between the switch and the restore, so no expectation runs while
    // French is in force and later tests see the earlier language.
    const EN_LANGUAGE enPrevious = GetResourceLanguage();
    SetResourceLanguage(LANGUAGE_FRENCH);
    const std::string strOk = StatusDescription(Record(0, 0, 0, 0), 0);
    const std::string strNumbers = StatusDescription(Record(0, 0, 0x01, 0), 0);
    // State 0x41 with general 0x01 and extended 0x0109 takes the named extended-status text; state
    // 0x46 with general 0xFD takes the encapsulation-layer text.
    const std::string strCip = StatusDescription(Record(0x41, 0, 0x01, 0x0109), 0);
    const std::string strSession = StatusDescription(Record(0x46, 0, 0xFD, 0x22), 0);
    SetResourceLanguage(enPrevious);
    EXPECT_EQ(strOk, "Statut. Description générale : OK\r\nInformation complémentaire : Les données d'E/S sont "
                     "correctement échangées");
    EXPECT_EQ(strNumbers, "Statut. Description générale : Mauvais statut\r\nInformation complémentaire : Statut 0x0 "
                          "Statut général 0x1. Statut étendu 0x0");
    // The expected detail is ExtendedStatusText(0x0109), taken after the restore, so this check
    // proves the French description carries that text unchanged.
    EXPECT_EQ(strCip, "Statut. Description générale : Non connecté (CIP). La réponse au Forward Open contient une "
                      "erreur.\r\nInformation complémentaire : " + ExtendedStatusText(0x0109));
    EXPECT_EQ(strSession, "Statut. Description générale : Non connecté (session)\r\nInformation complémentaire : "
                          "Erreur dans la couche d'encapsulation (0x22)");
    // Back in English, the same records read as before.
    EXPECT_EQ(StatusDescription(Record(0, 0, 0, 0), 0), Framed("OK", "The IO data are correctly exchanged"));
}

} // namespace
