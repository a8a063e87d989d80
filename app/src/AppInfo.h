// CAppInfo: the board and protocol catalogue read once at start from
// "EIP_Consoleinfo.xml" in the installation folder: board types and their
// channels, channel types, protocols with their plug-ins, help topics, tools.
#pragma once

#include "platform/String.h"

#include <cstdint>
#include <functional>
#include <list>

class CConsoleXmlDocument;
namespace pugi {
class xml_node;
}

constexpr int MAX_BOARD_TYPES = 255;
constexpr int MAX_CHANNEL_TYPES = 20;
constexpr int MAX_PROTOCOLS = 255;
constexpr int MAX_BOARD_CHANNELS = 10;   // channels of one board type
constexpr int MAX_CHANNEL_NUMBERS = 255; // channel records of one board type
constexpr int MAX_CONVERSIONS = 10;
constexpr int MAX_CONFIGURED_BOARDS = 9;
constexpr int PROTOCOL_LIST_SIZE = 255;
constexpr BYTE PROTOCOL_LIST_END = 254;
constexpr BYTE PROTOCOL_REMOVED = 255;
// Same value, 254, as PROTOCOL_LIST_END, but typed int rather than BYTE.
constexpr int PROTOCOL_NOT_DESCRIBED = 254;

// The underlying type is int, so each value, CONFIG_MODE_UNKNOWN included, fits an int32 such as
// nConfigMode without narrowing.
enum EN_CONFIG_MODE : int {
    CONFIG_MODE_NONE = 0,
    CONFIG_MODE_BY_APPCNFG = 1,
    CONFIG_MODE_BY_PCCONF = 2,
    CONFIG_MODE_BY_DLL = 3,
    CONFIG_MODE_BY_OLD = 4,
    CONFIG_MODE_UNKNOWN = 123789,
};

#pragma pack(push, 1)
// With one-byte packing a record is exactly 255 + 1 + 1 = 257 bytes, with no padding between or
// after the fields.
struct ST_BOARD_CHANNEL_INFO
{
    BYTE byProtocols[PROTOCOL_LIST_SIZE]; // ends at 254; 255 marks a removed entry
    BYTE byDefaultProtocol;
    BYTE byChannelType;
};

// Packed to 1 + 10 + 255 + 30 + 255 × 257 = 65,831 bytes; byNbChannels is a BYTE, so its largest
// value, 255, equals the number of channel records.
struct ST_BOARD_TYPE_INFO
{
    BYTE byNbChannels;
    BYTE byConversion[MAX_CONVERSIONS];
    char szIdentification[255];
    char szName[30];
    ST_BOARD_CHANNEL_INFO channels[MAX_CHANNEL_NUMBERS];
};

// Packed to 40 + 50 + 50 + 4 + 30 + 30 + 255 + 4 = 463 bytes, with the two int32 fields unaligned.
struct ST_PROTOCOL_INFO
{
    char szManufacturer[40];
    char szName[50];
    char szNameFr[50];
    std::int32_t nConfigMode;
    char szDllName[30];
    char szDllNameFr[30];
    char szComment[255];
    std::int32_t nMultiConfig;
};

// Packed to 60 + 100 + 30 = 190 bytes; kept in a std::list that GetToolList hands out by const
// reference.
struct ST_TOOL_INFO
{
    char szName[60];
    char szComment[100];
    char szCommand[30];
};

// Packed to 4 + 255 = 259 bytes; entries live in m_listHelp.
struct ST_HELP_ENTRY
{
    std::int32_t nId;
    char szName[255];
};
#pragma pack(pop)

class CAppInfo
{
public:
    CAppInfo();
    // Copying is deleted: the object holds the catalogue in fixed arrays, m_boards alone taking
    // 255 × 65,831 = 16,786,905 bytes.
    CAppInfo(const CAppInfo&) = delete;
    CAppInfo& operator=(const CAppInfo&) = delete;

    // Reads <install path>/EIP_Consoleinfo.xml with the shared document; language 0 is French.
    // A failure is shown in a box; what was read before it stays.
    BOOL Load(const CString& strInstallPath, int nLanguage, CConsoleXmlDocument& doc);

    BOOL GetTabCardInfo(ST_BOARD_TYPE_INFO& info, int nBoardType) const;
    BYTE GetNbChan(BYTE byBoardType) const;
    BOOL GetTabProtocolInfo(ST_PROTOCOL_INFO& info, int nProtocol) const;
    void GetTabChanProtocol(BYTE* pbyList, int nBoardType, int nChannel) const;
    BOOL IsProtocolAllowed(BYTE byProtocol, int nBoardType, int nChannel) const;
    BOOL GetDefaultProtocol(BYTE& byProtocol, int nBoardType, int nChannel) const;
    CString GetChannelTypeName(int nBoardType, int nChannel) const;
    int GetProtocolConfigMode(int nProtocol) const;
    int IsMultiConfig(int nProtocol) const;
    CString GetProtocolManufacturer(int nProtocol) const;
    CString GetProtocolName(int nProtocol) const;
    CString GetProtocolComment(int nProtocol) const;
    CString GetProtocolDllName(int nProtocol) const;
    CString GetDefaultProtocolDllName() const;
    // pfnProtocolOf(board number, channel) gives the protocol the configuration tree holds.
    BOOL IsConversionRefused(int nFromType, int nToType, int nBoardNumber,
                             const std::function<int(int, int)>& pfnProtocolOf) const;
    BOOL GetHelpContext(const CString& strTopic, int& nId) const;

    int GetMaxConfiguredBoards() const { return m_nMaxBoards; }
    const CString& GetBoardConfigurationName() const { return m_strBoardConfigName; }
    const CString& GetManufacturer() const { return m_strManufacturer; }
    const CString& GetTitle() const { return m_strTitle; }
    const CString& GetDescription() const { return m_strDescription; }
    const CString& GetHelpFileName() const { return m_strHelpFile; }
    const std::list<ST_TOOL_INFO>& GetToolList() const { return m_listTools; }

    static constexpr const char* FILE_NAME = "EIP_Consoleinfo.xml";

private:

    // Language 0 is French; with m_nLanguage starting at 4, this is false until another language
    // number is stored.
    bool IsFrench() const { return m_nLanguage == 0; }
    // Each returns 0 or the code of the failure, with m_strError set.
    long ReadChannelTypeDefinition(const pugi::xml_node& node);
    long ReadBoardDefinition(const pugi::xml_node& node);
    long ReadBoard(const pugi::xml_node& node);
    long ReadConversions(const pugi::xml_node& node);
    long ReadChannel(const pugi::xml_node& node);
    long ReadHelpDefinition(const pugi::xml_node& node);
    long ReadProtocol(const pugi::xml_node& node);
    long ReadTools(const pugi::xml_node& node);
    long GetAttribute(const pugi::xml_node& node, const char* pszName, CString& strValue, bool bReport = true);
    long OutOfRange(const char* pszElement, const char* pszAttribute, const CString& strValue);
    const ST_BOARD_CHANNEL_INFO* Channel(int nBoardType, int nChannel) const;

    CString m_strFile;
    // Private state starting at 0, reachable only by CAppInfo's own members such as the Read
    // methods.
    int m_nCurChannelType = 0;
    int m_nProtocolsInType = 0;
    int m_nCurChannel = 0;
    CString m_strError;
    int m_nCurBoardType = 0;
    // MAX_BOARD_TYPES records of 65,831 bytes each.
    ST_BOARD_TYPE_INFO m_boards[MAX_BOARD_TYPES];
    // One name per channel type, with room for 29 characters and a terminating null each.
    char m_szChannelTypeName[MAX_CHANNEL_TYPES][30];
    // One protocol list per channel type, PROTOCOL_LIST_SIZE bytes like
    // ST_BOARD_CHANNEL_INFO::byProtocols, with one default byte per type beside it in
    // m_byChannelTypeDefault.
    BYTE m_byChannelTypeProtocols[MAX_CHANNEL_TYPES][PROTOCOL_LIST_SIZE];
    BYTE m_byChannelTypeDefault[MAX_CHANNEL_TYPES];
    // MAX_PROTOCOLS records of 463 bytes.
    ST_PROTOCOL_INFO m_protocols[MAX_PROTOCOLS];
    std::list<ST_TOOL_INFO> m_listTools;
    std::list<ST_HELP_ENTRY> m_listHelp;
    // Starts at MAX_CONFIGURED_BOARDS, 9, and the board configuration name starts at its English
    // text; both are returned as they stand by their getters.
    int m_nMaxBoards = MAX_CONFIGURED_BOARDS;
    CString m_strBoardConfigName = "Boards Configuration";
    CString m_strManufacturer;
    CString m_strTitle;
    CString m_strDescription;
    CString m_strHelpFile;
    int m_nLanguage = 4;
};
