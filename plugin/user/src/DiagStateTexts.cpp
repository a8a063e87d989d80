// Status descriptions of the diagnostic page.
#include "user/DiagStateTexts.h"

#include "platform/Resource.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace DiagStateTexts {
namespace {

// Frame joins start, title, middle and detail, e.g. "Status. General Description:
// OK\r\nComplementary Information: The IO data are correctly exchanged". These constants are also
// kFrench keys, so Text translates them like any other string.
constexpr const char* kFrameStart = "Status. General Description: ";
constexpr const char* kFrameMiddle = "\r\nComplementary Information: ";
constexpr const char* kNotConnectedCip = "Not connected (CIP). Forward Open response contains an error.";
constexpr const char* kNotConnected = "Not connected (CIP).";

// The page's own texts in French. The CIP descriptions of the general and extended statuses stay as the
// standard words them.
constexpr std::pair<const char*, const char*> kFrench[] = {
    {"Status. General Description: ", "Statut. Description générale : "},
    {"\r\nComplementary Information: ", "\r\nInformation complémentaire : "},
    {"Not connected (CIP). Forward Open response contains an error.",
     "Non connecté (CIP). La réponse au Forward Open contient une erreur."},
    {"Not connected (CIP).", "Non connecté (CIP)."},
    {"Status 0x%X General Status 0x%X. Extended Status 0x%X", "Statut 0x%X Statut général 0x%X. Statut étendu 0x%X"},
    {"Timeout for Fw_Open response", "Temps dépassé pour la réponse au Fw_Open"},
    {"Bad format of the Fw_Open response (so addr)", "Mauvais format de la réponse au Fw_Open (so addr)"},
    {"Bad parameters in the response (OT Net Par)", "Mauvais paramètres dans la réponse (OT Net Par)"},
    {"Bad parameters in the response (TO Net Par)", "Mauvais paramètres dans la réponse (TO Net Par)"},
    {"Asking port number different than 2222", "Numéro de port demandé différent de 2222"},
    {"Error in joining the UDP multicast group", "Erreur en rejoignant le groupe multicast UDP"},
    {"Optimization error / Unknown MAC address", "Erreur d'optimisation / Adresse MAC inconnue"},
    {"Time-Out", "Temps dépassé"},
    {"Timeout detected on consumption", "Temps dépassé détecté en consommation"},
    {"IDLE", "IDLE"},
    {"A IDLE notification is received", "Une notification IDLE est reçue"},
    {"A notification of IDLE is received", "Une notification IDLE est reçue"},
    {"Connection established", "Connexion établie"},
    {"The connection is established, but the IO data are not consumed yet",
     "La connexion est établie, mais les données d'E/S ne sont pas encore consommées"},
    {"Impossible to start the production", "Impossible de démarrer la production"},
    {"Impossible to start the consumption", "Impossible de démarrer la consommation"},
    {"Not enough resources to manage the connection", "Pas assez de ressources pour gérer la connexion"},
    {"TCP Error", "Erreur TCP"},
    {"Error (0x%x) on TCP connection", "Erreur (0x%x) sur la connexion TCP"},
    {"Connection establishing", "Connexion en cours d'établissement"},
    {"Connection is not yet opening", "La connexion n'est pas encore en ouverture"},
    {"Connection open is pending", "L'ouverture de la connexion est en attente"},
    {"Not connected (Session)", "Non connecté (session)"},
    {"Error in Encapsulation Layer (0x%x)", "Erreur dans la couche d'encapsulation (0x%x)"},
    {"Scanner stopped", "Scrutateur arrêté"},
    {"Connection closed", "Connexion fermée"},
    {"Unknown Status", "Statut inconnu"},
    {"No connection", "Pas de connexion"},
    {"No more resource to handle the connections", "Plus de ressource pour gérer les connexions"},
    {"Connections refused by bad format or params", "Connexions refusées pour mauvais format ou paramètres"},
    {"Connection in timeout", "Connexion en temps dépassé"},
    {"Timeout on consumption", "Temps dépassé en consommation"},
    {"Connection closed by a forward close", "Connexion fermée par un Forward Close"},
    {"Module in STOP", "Module en STOP"},
    {"Error (0x%x) from Encapsulation layer", "Erreur (0x%x) de la couche d'encapsulation"},
    {"Connection in progress", "Connexion en cours"},
    {"The connection is in progress, but the IO data are not consumed yet.",
     "La connexion est en cours, mais les données d'E/S ne sont pas encore consommées."},
    {"OK", "OK"},
    {"The IO data are correctly exchanged", "Les données d'E/S sont correctement échangées"},
    {"Bad Status", "Mauvais statut"},
};

// The text in the user's language: a text of the table above in French, any other as it is.
const char* Text(const char* pszText)
{
    // The lookup runs only when the resource language is French. It is a linear strcmp over every
    // pair where the first match wins, so a text with no entry comes back unchanged.
    if (GetResourceLanguage() == LANGUAGE_FRENCH)
        for (const auto& [pszEnglish, pszFrench] : kFrench)
            if (std::strcmp(pszEnglish, pszText) == 0)
                return pszFrench;
    return pszText;
}

std::uint16_t Word(const ST_DIAG_IO_CNX_STAT& st, int nOffset)
{
    // Reads two bytes at nOffset as a little-endian word: bytes 0x34 then 0x12 give 0x1234.
    return static_cast<std::uint16_t>(st.abyData[nOffset] | (st.abyData[nOffset + 1] << 8));
}

std::string Printf(const char* pszFormat, unsigned uValue)
{
    // The format is translated first, then filled with one unsigned value; snprintf cuts any
    // output past 159 characters.
    char sz[160];
    std::snprintf(sz, sizeof sz, Text(pszFormat), uValue);
    return sz;
}

std::string Numbers(std::uint16_t wState, const ST_DIAG_IO_CNX_STAT& st)
{
    char sz[96];
    // All three numbers are printed in hex. For example, state 0x41 with general 0x01 and extended
    // 0x0109 gives "Status 0x41 General Status 0x1. Extended Status 0x109".
    std::snprintf(sz, sizeof sz, Text("Status 0x%X General Status 0x%X. Extended Status 0x%X"), unsigned{wState},
                  unsigned{GeneralStatus(st)}, unsigned{ExtendedStatus(st)});
    return sz;
}

std::string Frame(const char* pszTitle, const std::string& strDetail)
{
    // Every piece goes through Text, detail included. A fixed detail such as "Connection closed"
    // is translated, while a detail already built by Printf or Numbers finds no entry and stays as
    // it is.
    return std::string(Text(kFrameStart)) + Text(pszTitle) + Text(kFrameMiddle) + Text(strDetail.c_str());
}

// Pairs an extended status code with its fixed text; ExtendedStatusText searches kNamedCodes
// linearly.
struct ST_NAMED_CODE {
    std::uint16_t wCode;
    const char* pszText;
};

// Connection Manager extended status codes of general status 0x01.
constexpr ST_NAMED_CODE kNamedCodes[] = {
    {0x0100, "CONNECTION IN USE OR DUPLICATE FORWARD OPEN. The connection is already in use, or the Forward Open "
             "duplicates one already open."},
    {0x0103, "TRANSPORT CLASS AND TRIGGER COMBINATION NOT SUPPORTED. The target does not support this transport "
             "class and trigger."},
    {0x0106, "OWNERSHIP CONFLICT. Another originator already owns the exclusive connection."},
    {0x0107, "TARGET CONNECTION NOT FOUND. The connection to close or reconfigure does not exist in the target."},
    {0x0108, "INVALID NETWORK CONNECTION PARAMETER. A connection type, priority or fixed/variable setting is not "
             "supported."},
    {0x0109, "INVALID CONNECTION SIZE. The requested connection size is not supported by the target."},
    {0x0110, "TARGET FOR CONNECTION NOT CONFIGURED. The target application has not been configured."},
    {0x0111, "RPI NOT SUPPORTED. The requested packet interval is outside what the target supports."},
    {0x0113, "OUT OF CONNECTIONS. The Connection Manager has no more connections available."},
    {0x0114, "VENDOR ID OR PRODUCT CODE MISMATCH. The electronic key does not match the target's vendor or "
             "product code."},
    {0x0115, "PRODUCT TYPE MISMATCH. The electronic key does not match the target's device type."},
    {0x0116, "REVISION MISMATCH. The electronic key does not match the target's revision."},
    {0x0117, "INVALID PRODUCED OR CONSUMED APPLICATION PATH. The connection points of the path are not valid "
             "in the target."},
    {0x0118, "INVALID OR INCONSISTENT CONFIGURATION APPLICATION PATH. The configuration path is not valid or "
             "does not match the connection."},
    {0x0119, "NON-LISTEN ONLY CONNECTION NOT OPENED. A listen-only connection needs an owning connection that is "
             "not open."},
    {0x011A, "TARGET OBJECT OUT OF CONNECTIONS. The target object cannot accept another connection."},
    {0x011B, "RPI IS SMALLER THAN THE PRODUCTION INHIBIT TIME. The packet interval is shorter than the "
             "production inhibit time."},
    {0x0203, "CONNECTION TIMED OUT. The connection timed out."},
    {0x0204, "UNCONNECTED REQUEST TIMED OUT. The unconnected request got no reply in time."},
    {0x0205, "PARAMETER ERROR IN UNCONNECTED REQUEST SERVICE. A parameter of the unconnected request is wrong."},
    {0x0206, "MESSAGE TOO LARGE FOR UNCONNECTED_SEND SERVICE. The message does not fit an unconnected send."},
    {0x0207, "UNCONNECTED ACKNOWLEDGE WITHOUT REPLY. The request was acknowledged but no reply came."},
    {0x0301, "NO BUFFER MEMORY AVAILABLE. The device has no memory left for the connection."},
    {0x0302, "NETWORK BANDWIDTH NOT AVAILABLE FOR DATA. The network cannot carry the requested data."},
    {0x0303, "NO CONSUMED CONNECTION ID FILTER AVAILABLE. The device has no filter left for the consumed "
             "connection."},
    {0x0304, "NOT CONFIGURED TO SEND SCHEDULED PRIORITY DATA. The device cannot send scheduled data."},
    {0x0305, "SCHEDULE SIGNATURE MISMATCH. The schedule signature differs from the network's."},
    {0x0306, "SCHEDULE SIGNATURE VALIDATION NOT POSSIBLE. The schedule signature could not be checked."},
    {0x0311, "PORT NOT AVAILABLE. A port of the path does not exist or is not available."},
    {0x0312, "LINK ADDRESS NOT VALID. A link address of the path is not valid."},
    {0x0315, "INVALID SEGMENT IN CONNECTION PATH. The connection path holds a segment that cannot be decoded."},
    {0x0316, "ERROR IN FORWARD CLOSE SERVICE CONNECTION PATH. The Forward Close path does not match the "
             "connection."},
    {0x0317, "SCHEDULING NOT SPECIFIED. The connection needs scheduling that was not given."},
    {0x0318, "LINK ADDRESS TO SELF INVALID. A path cannot route back to the same device."},
    {0x0319, "SECONDARY RESOURCES UNAVAILABLE. The redundant partner has no resources for the connection."},
    {0x031A, "RACK CONNECTION ALREADY ESTABLISHED. A rack connection already covers this module."},
    {0x031B, "MODULE CONNECTION ALREADY ESTABLISHED. A module connection already exists to this rack."},
    {0x031C, "MISCELLANEOUS. An error that no other code describes."},
    {0x031D, "REDUNDANT CONNECTION MISMATCH. The parameters differ from those of the redundant connection."},
    {0x031E, "NO MORE USER CONFIGURABLE LINK CONSUMER RESOURCES AVAILABLE IN THE PRODUCING MODULE. All the "
             "consumers that the producing module allows are in use."},
    {0x031F, "NO MORE USER CONFIGURABLE LINK CONSUMER RESOURCES AVAILABLE IN THE PRODUCING MODULE. The producing "
             "module has no consumers configured."},
    {0x0810, "NO TARGET APPLICATION DATA AVAILABLE. The target has no application data to produce yet."},
    {0x0811, "NO ORIGINATOR APPLICATION DATA AVAILABLE. The originator has no application data to produce yet."},
    {0x0813, "NOT CONFIGURED FOR OFF-SUBNET MULTICAST. The multicast connection cannot leave the subnet."},
};

bool IsReserved(std::uint16_t w)
{
    // Covers exactly the gaps from 0x0100 to 0xFCFF that are not named codes, not the vendor range
    // 0x0320-0x07FF and not 0x0800. For example, 0x010B and 0x0812 are reserved, while 0x0109,
    // 0x0320 and anything from 0xFD00 up are not.
    return w == 0x0101 || w == 0x0102 || w == 0x0104 || w == 0x0105 || w == 0x0112 || (w >= 0x010A && w <= 0x010F) ||
           (w >= 0x011C && w <= 0x0202) || (w >= 0x0208 && w <= 0x0300) || (w >= 0x0307 && w <= 0x0310) ||
           (w >= 0x0313 && w <= 0x0314) || (w >= 0x0801 && w <= 0x080F) || w == 0x0812 ||
           (w >= 0x0814 && w <= 0xFCFF);
}

std::string NotConnectedText(const ST_DIAG_IO_CNX_STAT& st)
{
    // Reached only from state 0x41 in IoCnxStateText. General status 0x01 uses the CIP text of the
    // extended status, and 0x09, 0x0C and 0x10 print the extended word into a fixed sentence. 0xFB
    // maps 0xFB01-0xFB07 to a local detail, and everything else falls back to the raw numbers.
    const std::uint16_t wExt = ExtendedStatus(st);
    switch (GeneralStatus(st)) {
    case 0x01: {
        const std::string strText = ExtendedStatusText(wExt);
        // An empty text means ExtendedStatusText has nothing for the code, e.g. 0xFD00, so the
        // numbers are shown instead; 65 is 0x41, the state that leads here.
        return Frame(kNotConnectedCip, strText.empty() ? Numbers(65, st) : strText);
    }
    // For 0x09 the extended word is printed in decimal as a byte position, while 0x0C and 0x10
    // print it in hex as a state.
    case 0x09:
        return Frame(kNotConnectedCip,
                     Printf("ERROR IN DATA SEGMENT. The service found an error in the data segment, at byte %u.",
                            wExt));
    case 0x0C:
        return Frame(kNotConnectedCip,
                     Printf("OBJECT STATE ERROR. The object cannot perform the service in its present state 0x%X.",
                            wExt));
    case 0x10:
        return Frame(kNotConnectedCip,
                     Printf("DEVICE STATE ERROR. The device cannot perform the service in its present state 0x%X.",
                            wExt));
    case 0xFB: {
        static constexpr const char* kDetails[] = {
            "Timeout for Fw_Open response",
            "Bad format of the Fw_Open response (so addr)",
            "Bad parameters in the response (OT Net Par)",
            "Bad parameters in the response (TO Net Par)",
            "Asking port number different than 2222",
            "Error in joining the UDP multicast group",
            "Optimization error / Unknown MAC address",
        };
        // The range check keeps the index within the seven entries: 0xFB03 gives index 2, "Bad
        // parameters in the response (OT Net Par)". Other 0xFB codes show the numbers.
        if (wExt >= 0xFB01 && wExt <= 0xFB07)
            return Frame(kNotConnected, kDetails[wExt - 0xFB01]);
        return Frame(kNotConnected, Numbers(65, st));
    }
    default:
        return Frame(kNotConnected, Numbers(65, st));
    }
}

} // namespace

// Fixed offsets into abyData: the two state words at 22 and 24, the general status byte at 146 and
// the extended status word at 148.
std::uint16_t FirstStateWord(const ST_DIAG_IO_CNX_STAT& st) { return Word(st, 22); }
std::uint16_t SecondStateWord(const ST_DIAG_IO_CNX_STAT& st) { return Word(st, 24); }
std::uint8_t GeneralStatus(const ST_DIAG_IO_CNX_STAT& st) { return st.abyData[146]; }
std::uint16_t ExtendedStatus(const ST_DIAG_IO_CNX_STAT& st) { return Word(st, 148); }

// Checks run in this order: codes below 0x0100 are obsolete, then the named table, the reserved
// gaps, the vendor range 0x0320-0x07FF and finally 0x0800. Only 0xFD00 and above are left, and
// they return an empty string. For example, 0x0400 gives "Extended status 0x400. Vendor specific".
std::string ExtendedStatusText(std::uint16_t wExtended)
{
    if (wExtended < 0x0100)
        return "Obsolete CIP Error.";
    for (const ST_NAMED_CODE& code : kNamedCodes)
        if (code.wCode == wExtended)
            return code.pszText;
    if (IsReserved(wExtended))
        return "Reserved by CIP";
    if (wExtended >= 0x0320 && wExtended <= 0x07FF)
        return Printf("Extended status 0x%X. Vendor specific", wExtended);
    if (wExtended == 0x0800)
        return "Network link in path to module is offline";
    return {};
}

std::string IoCnxStateText(std::uint16_t wState, const ST_DIAG_IO_CNX_STAT& st)
{
    // Each case picks its detail from the pair of general and extended status, and a pair that
    // does not match shows the raw numbers. For example, state 0x21 with general 0xFB and extended
    // 0xFB0B gives "Time-Out" with "Timeout detected on consumption".
    const std::uint8_t byGen = GeneralStatus(st);
    const std::uint16_t wExt = ExtendedStatus(st);
    // Built once before the switch because most branches fall back to it.
    const std::string strNumbers = Numbers(wState, st);
    switch (wState) {
    case 0x21:
        return Frame("Time-Out", byGen == 0xFB && wExt == 0xFB0B ? "Timeout detected on consumption" : strNumbers);
    case 0x35:
        // The IDLE detail needs both statuses zero.
        return Frame("IDLE", byGen == 0 && wExt == 0 ? "A IDLE notification is received" : strNumbers);
    case 0x36: {
        std::string strDetail = strNumbers;
        // Tests run in order and the first match wins; an 0xFB extension outside 0xFB08-0xFB0A
        // keeps the numbers.
        if (byGen == 0 && wExt == 0)
            strDetail = "The connection is established, but the IO data are not consumed yet";
        else if (byGen == 0xFB && wExt == 0xFB08)
            strDetail = "Impossible to start the production";
        else if (byGen == 0xFB && wExt == 0xFB09)
            strDetail = "Impossible to start the consumption";
        else if (byGen == 0xFB && wExt == 0xFB0A)
            strDetail = "Not enough resources to manage the connection";
        return Frame("Connection established", strDetail);
    }
    case 0x3A:
        // General status 0xFE carries a TCP error in the extended word, printed in hex; any other
        // general status shows the numbers.
        return Frame("TCP Error", byGen == 0xFE ? Printf("Error (0x%x) on TCP connection", wExt) : strNumbers);
    case 0x41:
        // The not-connected state takes its whole text, title included, from the general and
        // extended status.
        return NotConnectedText(st);
    case 0x44: {
        std::string strDetail = strNumbers;
        // Both detail texts need general status 0xD0; extended 1 or 2 chooses between them.
        if (byGen == 0xD0 && wExt == 1)
            strDetail = "Connection is not yet opening";
        else if (byGen == 0xD0 && wExt == 2)
            strDetail = "Connection open is pending";
        return Frame("Connection establishing", strDetail);
    }
    case 0x46:
        // General status 0xFD puts the encapsulation error of the extended word in hex.
        return Frame("Not connected (Session)",
                     byGen == 0xFD ? Printf("Error in Encapsulation Layer (0x%x)", wExt) : strNumbers);
    case 0x4D:
        // Fixed text with no numbers, whatever the statuses hold.
        return Frame("Scanner stopped", "Connection closed");
    default:
        // States not listed get the title Unknown Status with the numbers as detail.
        return Frame("Unknown Status", strNumbers);
    }
}

std::string LocalSlaveStateText(std::uint16_t wState, const ST_DIAG_IO_CNX_STAT& st)
{
    // Used by StatusDescription for mode 3, with its own titles for the same state values: 0x21 is
    // "No connection" here, not "Time-Out".
    const std::uint8_t byGen = GeneralStatus(st);
    const std::uint16_t wExt = ExtendedStatus(st);
    const std::string strNumbers = Numbers(wState, st);
    switch (wState) {
    case 0x21: {
        std::string strDetail = strNumbers;
        // The general status picks the detail first; only 0xFB looks at the extended word, and an
        // 0xFB code not listed below keeps the numbers.
        if (byGen == 0x02)
            strDetail = "No more resource to handle the connections";
        else if (byGen == 0x20)
            strDetail = "Connections refused by bad format or params";
        else if (byGen == 0xFB) {
            switch (wExt) {
            case 0xFB01: strDetail = "Connection in timeout"; break;
            case 0xFB07: strDetail = "Optimization error / Unknown MAC address"; break;
            case 0xFB0B: strDetail = "Timeout on consumption"; break;
            case 0xFB0C: strDetail = "Connection closed by a forward close"; break;
            case 0xFB0E: strDetail = "Module in STOP"; break;
            default: break;
            }
        } else if (byGen == 0xFD)
            strDetail = Printf("Error (0x%x) from Encapsulation layer", wExt);
        else if (byGen == 0xFE)
            strDetail = Printf("Error (0x%x) on TCP connection", wExt);
        return Frame("No connection", strDetail);
    }
    case 0x35:
        return Frame("IDLE", byGen == 0 && wExt == 0 ? "A notification of IDLE is received" : strNumbers);
    case 0x36:
        return Frame("Connection in progress",
                     byGen == 0 && wExt == 0 ? "The connection is in progress, but the IO data are not consumed yet."
                                             : strNumbers);
    default:
        return Frame("Unknown Status", strNumbers);
    }
}

std::string StatusDescription(const ST_DIAG_IO_CNX_STAT& st, int nMode)
{
    // Both words zero means no state is reported, so only the statuses decide: both zero is OK,
    // and anything else is Bad Status with state 0 in the numbers.
    const std::uint16_t wFirst = FirstStateWord(st);
    const std::uint16_t wSecond = SecondStateWord(st);
    if (wFirst == 0 && wSecond == 0) {
        if (GeneralStatus(st) == 0 && ExtendedStatus(st) == 0)
            return Frame("OK", "The IO data are correctly exchanged");
        return Frame("Bad Status", Numbers(0, st));
    }
    // Mode 3 selects the local slave texts; every other mode uses the IO connection texts.
    auto stateText = [&](std::uint16_t w) { return nMode == 3 ? LocalSlaveStateText(w, st) : IoCnxStateText(w, st); };
    std::string strText;
    // When both words are nonzero the second overwrites the first, so wFirst 0x36 with wSecond
    // 0x41 gives only the not-connected text.
    if (wFirst != 0)
        strText = stateText(wFirst);
    if (wSecond != 0)
        strText = stateText(wSecond);
    return strText;
}

} // namespace DiagStateTexts
