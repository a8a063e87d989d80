/*
 * Reads the catalogue XML into fixed-size tables: board types with their channels and conversions,
 * protocol lists per channel type, protocol descriptions, help contexts and tools. Lookups on
 * those tables check their ranges. Load checks the file, parses it, reads the root's texts, then
 * runs the group readers in a fixed order: channel types come before boards because each channel
 * copies its type's list. The readers share the cursor fields m_nCurChannelType, m_nCurBoardType
 * and m_nCurChannel, and m_strError. The first nonzero result stops the load with a message.
 * Protocol lists are byte arrays ended by PROTOCOL_LIST_END; a deleted entry becomes
 * PROTOCOL_REMOVED in place.
 */
#include "AppInfo.h"

#include "ConsoleResources.h"
#include "ConsoleXmlDocument.h"
#include "Resource.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/RegularFile.h"

#include <pugixml.hpp>

#include <algorithm>
#include <climits>
#include <cstring>
#include <unistd.h>

namespace {

// These two codes are the only nonzero results the readers return. Any nonzero result stops Load.
constexpr long S_FALSE_RESULT = 1;   // what the attribute lookup gives for an absent attribute
constexpr long E_RANGE_RESULT = -1;  // our own code for a value outside its table

// Decimal text as a number: leading digits after an optional sign; anything else counts as 0.
long long ParseNumber(const CString& strText)
{
    const char* p = strText.GetString();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool bNegative = false;
    if (*p == '-' || *p == '+')
        bNegative = *p++ == '-';
    long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        n = std::min<long long>(n * 10 + (*p - '0'), INT_MAX + 1LL);
    return bNegative ? -n : n;
}

// Cuts the text so that its terminating zero fits.
template <size_t N>
void CopyField(char (&field)[N], const CString& strValue)
{
    // Example: with N = 8, "ABCDEFGHIJ" keeps "ABCDEFG" followed by the terminating zero.
    size_t n = std::min<size_t>(static_cast<size_t>(strValue.GetLength()), N - 1);
    std::memcpy(field, strValue.GetString(), n);
    field[n] = '\0';
}

bool IsYes(const CString& strValue)
{
    // Case does not matter: "yes", "Yes" and "YES" all count.
    return strValue.CompareNoCase("YES") == 0;
}

int ConfigWord(const CString& strWord)
{
    static const struct {
        const char* pszWord;
        int nMode;
    } kWords[] = {{"None", CONFIG_MODE_NONE},     {"By_Appcnfg", CONFIG_MODE_BY_APPCNFG},
                  {"By_Pcconf", CONFIG_MODE_BY_PCCONF}, {"By_DLL", CONFIG_MODE_BY_DLL},
                  {"By_Old", CONFIG_MODE_BY_OLD}};
    // The match is exact and case-sensitive. Any other word gives CONFIG_MODE_UNKNOWN, which
    // ReadProtocol rejects.
    for (const auto& w : kWords)
        if (strWord == w.pszWord)
            return w.nMode;
    return CONFIG_MODE_UNKNOWN;
}

// Entries of a protocol list before its end byte.
int ListLength(const BYTE* pbyList)
{
    // Capped at PROTOCOL_LIST_SIZE so that a list with no end byte is not read past its end.
    // PROTOCOL_REMOVED entries are counted.
    int n = 0;
    while (n < PROTOCOL_LIST_SIZE && pbyList[n] != PROTOCOL_LIST_END)
        ++n;
    return n;
}

CString NotSupported(const char* pszFormat, int n)
{
    CString strText;
    strText.Format(pszFormat, n);
    return strText;
}

}

CAppInfo::CAppInfo()
{
    // Board type 0 is named "ABSENT" and all other names start empty. Every channel type's list
    // starts as end bytes, meaning empty. Each protocol stays PROTOCOL_NOT_DESCRIBED until the
    // catalogue describes it.
    std::memset(m_boards, 0, sizeof m_boards);
    std::strcpy(m_boards[0].szName, "ABSENT");
    std::memset(m_szChannelTypeName, 0, sizeof m_szChannelTypeName);
    std::memset(m_byChannelTypeProtocols, PROTOCOL_LIST_END, sizeof m_byChannelTypeProtocols);
    std::memset(m_byChannelTypeDefault, 0, sizeof m_byChannelTypeDefault);
    std::memset(m_protocols, 0, sizeof m_protocols);
    for (ST_PROTOCOL_INFO& p : m_protocols)
        p.nConfigMode = PROTOCOL_NOT_DESCRIBED;
}

long CAppInfo::GetAttribute(const pugi::xml_node& node, const char* pszName, CString& strValue, bool bReport)
{
    // An absent attribute leaves strValue unchanged and returns S_FALSE_RESULT. The error text is
    // set only when bReport is true.
    pugi::xml_attribute attr = node.attribute(pszName);
    if (!attr) {
        if (bReport)
            m_strError.Format("Error reading EIP_Consoleinfo.xml file:\n \nFunction: %s\n\nReturned error %ld\n "
                              "\nElement in file: %s.",
                              "getNamedItem", S_FALSE_RESULT, pszName);
        return S_FALSE_RESULT;
    }
    strValue = attr.value();
    return 0;
}

long CAppInfo::OutOfRange(const char* pszElement, const char* pszAttribute, const CString& strValue)
{
    // The text names the value, the attribute and the element, and Load shows it.
    m_strError = CheckedFormat(LoadConsoleString(IDS_CATALOGUE_OUT_OF_RANGE), strValue, pszAttribute, pszElement);
    return E_RANGE_RESULT;
}

BOOL CAppInfo::Load(const CString& strInstallPath, int nLanguage, CConsoleXmlDocument& doc)
{
    // The language is stored before any reading, because every reader chooses between the French
    // and English attributes.
    m_nLanguage = nLanguage;
    CString strDir = strInstallPath;
    // Example: "/opt/x/" becomes "/opt/x/" followed by FILE_NAME, with a single separator.
    strDir.TrimRight('/');
    m_strFile = strDir + "/" + FILE_NAME;
    // The descriptor is used only as a check that the file opens, within MAX_XML_FILE_SIZE. It is
    // closed at once, and the file is parsed by name afterwards.
    if (const int fd = OpenRegularFile(m_strFile.GetString(), nullptr, MAX_XML_FILE_SIZE); fd >= 0) {
        ::close(fd);
    } else {
        AfxMessageBox(CheckedFormat(LoadConsoleString(IDS_CATALOGUE_NOT_OPENED), m_strFile));
        return FALSE;
    }
    doc.SetValidateOnParse(true);
    if (!doc.LoadFile(m_strFile)) {
        CheckXmlParseError(doc, m_strFile);
        doc.Abort();
        return FALSE;
    }
    pugi::xml_node root = doc.GetDocumentElement();
    CString strValue;
    // These root texts are optional. When one is absent, the value already held is kept.
    if (GetAttribute(root, "manufacturer", strValue, false) == 0)
        m_strManufacturer = strValue;
    if (GetAttribute(root, "title", strValue, false) == 0)
        m_strTitle = strValue;
    if (GetAttribute(root, "description", strValue, false) == 0)
        m_strDescription = strValue;
    // The configuration tree's two top labels have French editions too, as the other texts here.
    if (IsFrench() && GetAttribute(root, "description_fr", strValue, false) == 0)
        m_strDescription = strValue;

    // Channel types first: every channel copies its type's list.
    struct {
        const char* pszTag;
        long (CAppInfo::*pfnRead)(const pugi::xml_node&);
    } const kGroups[] = {
        {"CHANNEL_TYPE_DEFINITION", &CAppInfo::ReadChannelTypeDefinition},
        {"BOARD_DEFINITION", &CAppInfo::ReadBoardDefinition},
        {"HELP_DEFINITION", &CAppInfo::ReadHelpDefinition},
        {"PROTOCOL_DESCRIPTION", &CAppInfo::ReadProtocol},
        {"NODE_TOOLS", &CAppInfo::ReadTools},
    };
    // Groups are read in table order. Within a group, every element with the tag is read. The
    // first failure shows m_strError and stops the load.
    for (const auto& group : kGroups) {
        for (const pugi::xml_node& node : CConsoleXmlDocument::GetElementsByTagName(root, group.pszTag)) {
            if ((this->*group.pfnRead)(node) != 0) {
                AfxMessageBox(m_strError);
                doc.Abort();
                return FALSE;
            }
        }
    }
    // Abort is called on every exit after the document was opened, on success as well.
    doc.Abort();
    return TRUE;
}

long CAppInfo::ReadChannelTypeDefinition(const pugi::xml_node& node)
{
    for (const pugi::xml_node& type : CConsoleXmlDocument::GetElementsByTagName(node, "CHANNEL_TYPE")) {
        CString strValue;
        // Without a "type" attribute, the element adds to the channel type that was current before
        // it.
        if (GetAttribute(type, "type", strValue, false) == 0) {
            long long n = ParseNumber(strValue);
            if (n < 0 || n >= MAX_CHANNEL_TYPES)
                return OutOfRange("CHANNEL_TYPE", "type", strValue);
            m_nCurChannelType = static_cast<int>(n);
        }
        if (GetAttribute(type, "type_string", strValue, false) == 0)
            CopyField(m_szChannelTypeName[m_nCurChannelType], strValue);
        if (IsFrench() && GetAttribute(type, "type_string_fr", strValue, false) == 0)
            CopyField(m_szChannelTypeName[m_nCurChannelType], strValue);
        // The protocol count restarts at place 0 for each CHANNEL_TYPE element.
        m_nProtocolsInType = 0;
        BYTE* pbyList = m_byChannelTypeProtocols[m_nCurChannelType];
        for (const pugi::xml_node& protocol : CConsoleXmlDocument::GetElementsByTagName(type, "PROTOCOL")) {
            if (long rc = GetAttribute(protocol, "identifier", strValue))
                return rc;
            long long n = ParseNumber(strValue);
            if (n < 0 || n >= PROTOCOL_LIST_END)
                return OutOfRange("PROTOCOL", "identifier", strValue);
            // The last place always keeps the end byte.
            if (m_nProtocolsInType >= PROTOCOL_LIST_SIZE - 1)
                return OutOfRange("CHANNEL_TYPE", "PROTOCOL", strValue);
            pbyList[m_nProtocolsInType++] = static_cast<BYTE>(n);
            // When several protocols are marked as default, the last one wins.
            if (GetAttribute(protocol, "is_default_protocol", strValue, false) == 0 && IsYes(strValue))
                m_byChannelTypeDefault[m_nCurChannelType] = static_cast<BYTE>(n);
        }
    }
    return 0;
}

long CAppInfo::ReadBoardDefinition(const pugi::xml_node& node)
{
    CString strValue;
    if (GetAttribute(node, "max_number_of_configured_boards", strValue, false) == 0) {
        long long n = ParseNumber(strValue);
        // A value above the maximum is capped with a message. A negative value becomes 0.
        if (n > MAX_CONFIGURED_BOARDS) {
            n = MAX_CONFIGURED_BOARDS;
            AfxMessageBox(LoadConsoleString(IDS_CATALOGUE_BAD_MAX_BOARDS));
        }
        m_nMaxBoards = static_cast<int>(std::max(0LL, n));
    }
    if (GetAttribute(node, "board_configuration_name", strValue, false) == 0)
        m_strBoardConfigName = strValue;
    if (IsFrench() && GetAttribute(node, "board_configuration_name_fr", strValue, false) == 0)
        m_strBoardConfigName = strValue;
    for (const pugi::xml_node& board : CConsoleXmlDocument::GetElementsByTagName(node, "BOARD"))
        if (long rc = ReadBoard(board))
            return rc;
    return 0;
}

long CAppInfo::ReadBoard(const pugi::xml_node& node)
{
    CString strValue;
    long long nType = 0;
    // Without an identifier, nType stays 0, so the element fills board type 0.
    if (GetAttribute(node, "identifier", strValue, false) == 0)
        nType = ParseNumber(strValue);
    if (nType < 0 || nType >= MAX_BOARD_TYPES)
        return OutOfRange("BOARD", "identifier", strValue);
    m_nCurBoardType = static_cast<int>(nType);
    ST_BOARD_TYPE_INFO& board = m_boards[m_nCurBoardType];
    if (long rc = GetAttribute(node, "name", strValue))
        return rc;
    CopyField(board.szName, strValue);
    // Picks the French or English identification by language. Either one is required.
    if (long rc = GetAttribute(node, IsFrench() ? "identification_fr" : "identification_gb", strValue))
        return rc;
    CopyField(board.szIdentification, strValue);
    if (long rc = GetAttribute(node, "number_of_channel", strValue))
        return rc;
    long long nChannels = ParseNumber(strValue);
    if (nChannels < 0)
        return OutOfRange("BOARD", "number_of_channel", strValue);
    // A negative channel count is an error. Too large a count is capped with a message.
    if (nChannels > MAX_BOARD_CHANNELS) {
        nChannels = MAX_BOARD_CHANNELS;
        AfxMessageBox(LoadConsoleString(IDS_CATALOGUE_BAD_CHANNELS));
    }
    board.byNbChannels = static_cast<BYTE>(nChannels);
    if (long rc = ReadConversions(node))
        return rc;
    for (const pugi::xml_node& channel : CConsoleXmlDocument::GetElementsByTagName(node, "CHANNEL"))
        if (long rc = ReadChannel(channel))
            return rc;
    return 0;
}

long CAppInfo::ReadConversions(const pugi::xml_node& node)
{
    // The place restarts at 0 on each call, so each call writes the current board type's
    // conversions from the first slot.
    int nPlace = 0;
    for (const pugi::xml_node& conversion : CConsoleXmlDocument::GetElementsByTagName(node, "CONVERSION")) {
        CString strValue;
        if (long rc = GetAttribute(conversion, "board_identifier", strValue))
            return rc;
        long long n = ParseNumber(strValue);
        if (n < 0 || n >= MAX_BOARD_TYPES)
            return OutOfRange("CONVERSION", "board_identifier", strValue);
        // At most MAX_CONVERSIONS entries are allowed; one more is reported as out of range.
        if (nPlace >= MAX_CONVERSIONS)
            return OutOfRange("BOARD", "CONVERSION", strValue);
        m_boards[m_nCurBoardType].byConversion[nPlace++] = static_cast<BYTE>(n);
    }
    return 0;
}

long CAppInfo::ReadChannel(const pugi::xml_node& node)
{
    CString strValue;
    if (long rc = GetAttribute(node, "number", strValue))
        return rc;
    long long nNumber = ParseNumber(strValue);
    if (nNumber < 0 || nNumber >= MAX_CHANNEL_NUMBERS)
        return OutOfRange("CHANNEL", "number", strValue);
    m_nCurChannel = static_cast<int>(nNumber);
    if (long rc = GetAttribute(node, "type", strValue))
        return rc;
    long long nType = ParseNumber(strValue);
    if (nType < 0 || nType >= MAX_CHANNEL_TYPES)
        return OutOfRange("CHANNEL", "type", strValue);
    // The channel belongs to the board type set by the ReadBoard call currently running.
    ST_BOARD_CHANNEL_INFO& channel = m_boards[m_nCurBoardType].channels[m_nCurChannel];
    channel.byChannelType = static_cast<BYTE>(nType);
    // Copies the type's whole list, end byte included. This is why channel types must be read
    // before boards.
    std::memcpy(channel.byProtocols, m_byChannelTypeProtocols[nType], PROTOCOL_LIST_SIZE);
    channel.byDefaultProtocol = m_byChannelTypeDefault[nType];
    // A per-channel default replaces the type's default. It is not checked against the channel's
    // list.
    if (GetAttribute(node, "default_protocol_identifier", strValue, false) == 0) {
        long long n = ParseNumber(strValue);
        if (n < 0 || n >= PROTOCOL_LIST_END)
            return OutOfRange("CHANNEL", "default_protocol_identifier", strValue);
        channel.byDefaultProtocol = static_cast<BYTE>(n);
    }
    // A conversion inside a channel counts its place within that channel.
    if (long rc = ReadConversions(node))
        return rc;
    for (const pugi::xml_node& del : CConsoleXmlDocument::GetElementsByTagName(node, "DELETE_PROTOCOL")) {
        if (long rc = GetAttribute(del, "identifier", strValue))
            return rc;
        long long n = ParseNumber(strValue);
        if (n < 0 || n >= PROTOCOL_LIST_END)
            return OutOfRange("DELETE_PROTOCOL", "identifier", strValue);
        // Only the first match is replaced, and the list length does not change, so the slot still
        // counts in ListLength. An identifier that is not in the list changes nothing.
        int nLength = ListLength(channel.byProtocols);
        for (int i = 0; i < nLength; ++i) {
            if (channel.byProtocols[i] == n) {
                channel.byProtocols[i] = PROTOCOL_REMOVED;
                break;
            }
        }
    }
    for (const pugi::xml_node& add : CConsoleXmlDocument::GetElementsByTagName(node, "ADD_PROTOCOL")) {
        if (long rc = GetAttribute(add, "identifier", strValue))
            return rc;
        long long n = ParseNumber(strValue);
        if (n < 0 || n >= PROTOCOL_LIST_END)
            return OutOfRange("ADD_PROTOCOL", "identifier", strValue);
        int nLength = ListLength(channel.byProtocols);
        // The last place is kept for the end byte, so an add to a full list is skipped without an
        // error.
        if (nLength >= PROTOCOL_LIST_SIZE - 1)
            continue;
        // Example: [3, 5, END] plus 7 gives [3, 3, 5] after the move, then [7, 3, 5, END]. Each
        // later ADD_PROTOCOL goes in front of the earlier ones.
        std::memmove(channel.byProtocols + 1, channel.byProtocols, static_cast<size_t>(nLength));
        channel.byProtocols[0] = static_cast<BYTE>(n);
        channel.byProtocols[nLength + 1] = PROTOCOL_LIST_END;
    }
    return 0;
}

long CAppInfo::ReadHelpDefinition(const pugi::xml_node& node)
{
    CString strValue;
    // The help file name is required, and its attribute is chosen by language.
    if (long rc = GetAttribute(node, IsFrench() ? "chm_fr" : "chm", strValue))
        return rc;
    m_strHelpFile = strValue;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling()) {
        // A node without attributes (a comment, say) ends the entries.
        if (!child.first_attribute())
            break;
        CString strId, strName;
        // Elements without an identifier or a name are skipped without an error.
        if (child.type() != pugi::node_element || GetAttribute(child, "identifier", strId, false) != 0 ||
            GetAttribute(child, "name", strName, false) != 0)
            continue;
        ST_HELP_ENTRY entry {};
        // Identifiers beyond the 32-bit range are clamped to its ends.
        entry.nId = static_cast<std::int32_t>(std::clamp<long long>(ParseNumber(strId), INT_MIN, INT_MAX));
        CopyField(entry.szName, strName);
        m_listHelp.push_back(entry);
    }
    return 0;
}

long CAppInfo::ReadProtocol(const pugi::xml_node& node)
{
    CString strValue;
    if (long rc = GetAttribute(node, "identifier", strValue))
        return rc;
    long long nId = ParseNumber(strValue);
    if (nId < 0 || nId >= MAX_PROTOCOLS)
        return OutOfRange("PROTOCOL_DESCRIPTION", "identifier", strValue);
    // A protocol described twice gets its fields overwritten. Fields that the second description
    // does not read keep their earlier values.
    ST_PROTOCOL_INFO& p = m_protocols[nId];
    if (long rc = GetAttribute(node, "configuration", strValue))
        return rc;
    // The mode is stored before it is checked, so an unknown word leaves CONFIG_MODE_UNKNOWN in
    // the table when the load stops.
    p.nConfigMode = ConfigWord(strValue);
    if (p.nConfigMode == CONFIG_MODE_UNKNOWN)
        return OutOfRange("PROTOCOL_DESCRIPTION", "configuration", strValue);
    if (long rc = GetAttribute(node, "manufacturer", strValue))
        return rc;
    CopyField(p.szManufacturer, strValue);
    if (IsFrench() && GetAttribute(node, "manufacturer_fr", strValue, false) == 0)
        CopyField(p.szManufacturer, strValue);
    // Without this Empty, an absent comment would copy the manufacturer text still held in
    // strValue.
    if (GetAttribute(node, IsFrench() ? "comment_fr" : "comment", strValue, false) != 0)
        strValue.Empty();
    CopyField(p.szComment, strValue);
    if (long rc = GetAttribute(node, "name", strValue))
        return rc;
    CopyField(p.szName, strValue);
    // Both names are required, whatever the language.
    if (long rc = GetAttribute(node, "name_fr", strValue))
        return rc;
    CopyField(p.szNameFr, strValue);
    // Library names and the multi-configuration flag are read only for By_DLL protocols.
    if (p.nConfigMode != CONFIG_MODE_BY_DLL)
        return 0;
    if (long rc = GetAttribute(node, "dll_name", strValue))
        return rc;
    CopyField(p.szDllName, strValue);
    if (long rc = GetAttribute(node, "dll_name_fr", strValue))
        return rc;
    CopyField(p.szDllNameFr, strValue);
    // nMultiConfig is 1 only when the flag reads "yes"; a missing flag gives 0.
    p.nMultiConfig = GetAttribute(node, "is_multi_config", strValue, false) == 0 && IsYes(strValue) ? 1 : 0;
    return 0;
}

long CAppInfo::ReadTools(const pugi::xml_node& node)
{
    for (const pugi::xml_node& tool : CConsoleXmlDocument::GetElementsByTagName(node, "TOOL")) {
        ST_TOOL_INFO info {};
        CString strValue;
        // All three tool attributes are required. A tool missing one stops the whole load.
        if (long rc = GetAttribute(tool, IsFrench() ? "name_fr" : "name", strValue))
            return rc;
        CopyField(info.szName, strValue);
        if (long rc = GetAttribute(tool, IsFrench() ? "comment_fr" : "comment", strValue))
            return rc;
        CopyField(info.szComment, strValue);
        if (long rc = GetAttribute(tool, "execute", strValue))
            return rc;
        CopyField(info.szCommand, strValue);
        m_listTools.push_back(info);
    }
    return 0;
}

const ST_BOARD_CHANNEL_INFO* CAppInfo::Channel(int nBoardType, int nChannel) const
{
    // Returns null outside the tables. Callers treat null as an empty channel.
    if (nBoardType < 0 || nBoardType >= MAX_BOARD_TYPES || nChannel < 0 || nChannel >= MAX_CHANNEL_NUMBERS)
        return nullptr;
    return &m_boards[nBoardType].channels[nChannel];
}

BOOL CAppInfo::GetTabCardInfo(ST_BOARD_TYPE_INFO& info, int nBoardType) const
{
    if (nBoardType < 0 || nBoardType >= MAX_BOARD_TYPES) {
        AfxMessageBox(NotSupported("ERROR CAppInfo::GetTabCardInfo: BOARD TYPE %d NOT SUPPORTED\n", nBoardType));
        return FALSE;
    }
    info = m_boards[nBoardType];
    return TRUE;
}

BYTE CAppInfo::GetNbChan(BYTE byBoardType) const
{
    // The byte is unsigned, so only the upper bound needs checking.
    if (byBoardType >= MAX_BOARD_TYPES) {
        AfxMessageBox(NotSupported("ERROR CAppInfo::GetNbChan: BOARD TYPE %d NOT SUPPORTED\n", byBoardType));
        return 0;
    }
    return m_boards[byBoardType].byNbChannels;
}

BOOL CAppInfo::GetTabProtocolInfo(ST_PROTOCOL_INFO& info, int nProtocol) const
{
    if (nProtocol < 0 || nProtocol >= MAX_PROTOCOLS) {
        AfxMessageBox(NotSupported("ERROR CAppInfo::GetTabProtocolInfo: PROTOCOL %d NOT SUPPORTED\n", nProtocol));
        return FALSE;
    }
    info = m_protocols[nProtocol];
    return TRUE;
}

void CAppInfo::GetTabChanProtocol(BYTE* pbyList, int nBoardType, int nChannel) const
{
    const ST_BOARD_CHANNEL_INFO* pChannel = Channel(nBoardType, nChannel);
    if (!pChannel) {
        // With no channel, the result is an empty list: just the end byte.
        pbyList[0] = PROTOCOL_LIST_END;
        return;
    }
    // Copies the entries plus the end byte, capped at the full size. Example: 2 entries copy 3
    // bytes, so the caller's buffer must hold PROTOCOL_LIST_SIZE bytes.
    int n = std::min(ListLength(pChannel->byProtocols) + 1, PROTOCOL_LIST_SIZE);
    std::memcpy(pbyList, pChannel->byProtocols, static_cast<size_t>(n));
}

BOOL CAppInfo::IsProtocolAllowed(BYTE byProtocol, int nBoardType, int nChannel) const
{
    const ST_BOARD_CHANNEL_INFO* pChannel = Channel(nBoardType, nChannel);
    // Identifiers at or above the end byte are refused. The search covers only the entries before
    // the end byte.
    if (!pChannel || byProtocol >= PROTOCOL_LIST_END)
        return FALSE;
    int n = ListLength(pChannel->byProtocols);
    return std::find(pChannel->byProtocols, pChannel->byProtocols + n, byProtocol) != pChannel->byProtocols + n;
}

BOOL CAppInfo::GetDefaultProtocol(BYTE& byProtocol, int nBoardType, int nChannel) const
{
    const ST_BOARD_CHANNEL_INFO* pChannel = Channel(nBoardType, nChannel);
    // Always returns TRUE. A channel outside the tables gives protocol 0.
    byProtocol = pChannel ? pChannel->byDefaultProtocol : 0;
    return TRUE;
}

CString CAppInfo::GetChannelTypeName(int nBoardType, int nChannel) const
{
    const ST_BOARD_CHANNEL_INFO* pChannel = Channel(nBoardType, nChannel);
    // A channel whose type lies outside the name table gets an empty name.
    if (!pChannel || pChannel->byChannelType >= MAX_CHANNEL_TYPES)
        return CString();
    return CString(m_szChannelTypeName[pChannel->byChannelType]);
}

int CAppInfo::GetProtocolConfigMode(int nProtocol) const
{
    // Protocols outside the table read as PROTOCOL_NOT_DESCRIBED.
    return nProtocol >= 0 && nProtocol < MAX_PROTOCOLS ? m_protocols[nProtocol].nConfigMode : PROTOCOL_NOT_DESCRIBED;
}

int CAppInfo::IsMultiConfig(int nProtocol) const
{
    return nProtocol >= 0 && nProtocol < MAX_PROTOCOLS ? m_protocols[nProtocol].nMultiConfig : 0;
}

CString CAppInfo::GetProtocolManufacturer(int nProtocol) const
{
    return nProtocol >= 0 && nProtocol < MAX_PROTOCOLS ? CString(m_protocols[nProtocol].szManufacturer) : CString();
}

CString CAppInfo::GetProtocolName(int nProtocol) const
{
    if (nProtocol < 0 || nProtocol >= MAX_PROTOCOLS)
        return CString();
    return CString(IsFrench() ? m_protocols[nProtocol].szNameFr : m_protocols[nProtocol].szName);
}

CString CAppInfo::GetProtocolComment(int nProtocol) const
{
    return nProtocol >= 0 && nProtocol < MAX_PROTOCOLS ? CString(m_protocols[nProtocol].szComment) : CString();
}

CString CAppInfo::GetProtocolDllName(int nProtocol) const
{
    if (nProtocol < 0 || nProtocol >= MAX_PROTOCOLS)
        return CString();
    return CString(IsFrench() ? m_protocols[nProtocol].szDllNameFr : m_protocols[nProtocol].szDllName);
}

CString CAppInfo::GetDefaultProtocolDllName() const
{
    // The default library name follows the language.
    return IsFrench() ? "Pelloryfr.dll" : "Pellory.dll";
}

BOOL CAppInfo::IsConversionRefused(int nFromType, int nToType, int nBoardNumber,
                                   const std::function<int(int, int)>& pfnProtocolOf) const
{
    // The conversion is refused when either type is out of range, when the target type is not in
    // the source's conversion list, or when a target channel's protocol is not allowed there.
    // Example: for a target with 2 channels where the callback gives 3 and 9, it is refused if
    // channel 1 does not list 9. With no callback, the protocol is -1, which refuses every target
    // that has a channel.
    if (nFromType < 0 || nFromType >= MAX_BOARD_TYPES || nToType < 0 || nToType >= MAX_BOARD_TYPES)
        return TRUE;
    const BYTE* pbyConversion = m_boards[nFromType].byConversion;
    if (std::find(pbyConversion, pbyConversion + MAX_CONVERSIONS, nToType) == pbyConversion + MAX_CONVERSIONS)
        return TRUE;
    for (int nChannel = 0; nChannel < m_boards[nToType].byNbChannels; ++nChannel) {
        int nProtocol = pfnProtocolOf ? pfnProtocolOf(nBoardNumber, nChannel) : -1;
        if (nProtocol < 0 || nProtocol >= PROTOCOL_LIST_END ||
            !IsProtocolAllowed(static_cast<BYTE>(nProtocol), nToType, nChannel))
            return TRUE;
    }
    return FALSE;
}

BOOL CAppInfo::GetHelpContext(const CString& strTopic, int& nId) const
{
    // The first case-insensitive match wins. nId is left untouched when no entry matches.
    for (const ST_HELP_ENTRY& entry : m_listHelp) {
        if (strTopic.CompareNoCase(entry.szName) == 0) {
            nId = entry.nId;
            return TRUE;
        }
    }
    return FALSE;
}
