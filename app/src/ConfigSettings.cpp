/*
 * Reads and writes the configuration's settings file (program version, logger options, view
 * switches, board type, protocol and IP address) and keeps up the description file beside it.
 * Reload is the entry point: it sets the folder, takes the folder lock, opens the log and calls
 * Read. Read starts from SetDefaults, applies the host's launch parameters and compares the stored
 * version with m_strProgramVersion, which SetProgramVersion sets. Write takes the board and
 * channel from the configuration tree when there is one, and otherwise from the values Read kept.
 * It clears the modified flag only when every write succeeded, and any failed write shows a
 * message box.
 */
#include "ConfigSettings.h"

#include "ConsoleApp.h"
#include "ConsoleResources.h"
#include "Resource.h"

#include "selvane/SysParam.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ProfileFile.h"
#include "platform/Resource.h"
#include "platform/Time.h"

#include <algorithm>
#include <climits>

namespace {

constexpr DWORD VALUE_SIZE = 100; // every value is read through a buffer of this size
constexpr const char* DESC_FILE = "DescCnf.ini";
constexpr const char* DESC_SECTION = "desccnf";
constexpr WORD HOST_DEFAULT_PROTOCOL = 156;
constexpr const char* NO_DESCRIPTION = "\xC2\xB5\xC2\xB5\xC2\xB5\xC2\xB5"; // four micro signs

CString ULongText(unsigned long ul)
{
    CString str;
    str.Format("%lu", ul);
    return str;
}

// Leading decimal digits as an unsigned number (clamped); no digits give 0.
unsigned long ParseULong(const char* p)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    bool bNegative = *p == '-';
    if (*p == '-' || *p == '+')
        ++p;
    // Digits beyond 32 bits clamp to 0xFFFFFFFF: "99999999999" gives 4294967295, "  42abc" gives
    // 42, and "-1" gives 0 - 1 taken as 32 bits, also 4294967295.
    unsigned long long n = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
        n = std::min<unsigned long long>(n * 10 + static_cast<unsigned>(*p - '0'), 0xFFFFFFFFull);
    // A negative text wraps as the C library's reading of an unsigned long does.
    return static_cast<unsigned long>(static_cast<std::uint32_t>(bNegative ? 0u - n : n));
}

void Warn(CConsoleApp& app, const CString& strText)
{
    app.GetLogger().WriteMessage(strText, 1);
}

}

CConfigSettings::CConfigSettings(CConsoleApp& app) : m_app(app) {}

void CConfigSettings::SetDefaults()
{
    // Read starts here, so every key missing from the file comes back as these values, and the
    // new, converted and modified flags start cleared.
    m_nShowWorkspace = 1;
    m_nShowMessageView = 1;
    m_strStoredVersion = "1.0";
    m_wStoredServicePack = 0;
    m_wModuleType = NONE;
    m_wProtocol = NONE;
    std::fill(std::begin(m_byIpAddress), std::end(m_byIpAddress), 0);
    m_nExpertMode = 0;
    m_nNewConfiguration = 0;
    m_nConverted = 0;
    m_nModified = 0;
}

void CConfigSettings::SetProgramVersion()
{
    int nMajor = 1, nMinor = 0, nRevision = 0, nServicePack = 0;
    // A parameter that cannot be read keeps its default, so the worst case is version 1.0 with
    // service pack 0.
    if (!SysGetParamInt(SYS_PARAM_MAJOR_VERSION, &nMajor, nullptr))
        nMajor = 1;
    if (!SysGetParamInt(SYS_PARAM_MINOR_VERSION, &nMinor, nullptr))
        nMinor = 0;
    if (!SysGetParamInt(SYS_PARAM_REVISION, &nRevision, nullptr))
        nRevision = 0;
    if (!SysGetParamInt(SYS_PARAM_SERVICE_PACK, &nServicePack, nullptr))
        nServicePack = 0;
    m_strProgramVersion.Format("%d.%d", nMajor, nMinor);
    // The service pack takes the low four bits and the revision the next four, cut to one byte:
    // revision 2 with service pack 3 gives 0x23, 35.
    m_wProgramServicePack = static_cast<WORD>((static_cast<unsigned>(nServicePack) |
                                               (static_cast<unsigned>(nRevision) << 4)) & 255u);
}

std::uint32_t CConfigSettings::VersionNumber(const CString& strVersion)
{
    const char* p = strVersion.GetString();
    auto number = [&p](std::uint32_t& n) {
        if (*p < '0' || *p > '9')
            return false;
        n = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            n = n * 10 + static_cast<std::uint32_t>(*p - '0');
        return true;
    };
    // Only "digits.digits" counts, with optional blanks before each number; text after the minor
    // number is ignored, and any other form gives 0. "1.0" gives 65536 and "2.10" gives (2 << 16)
    // + 10 = 131082, so the major number always outweighs the minor.
    while (*p == ' ' || *p == '\t')
        ++p;
    std::uint32_t nMajor = 0, nMinor = 0;
    if (!number(nMajor) || *p++ != '.')
        return 0;
    while (*p == ' ' || *p == '\t')
        ++p;
    if (!number(nMinor))
        return 0;
    return (nMajor << 16) + nMinor;
}

CString CConfigSettings::IniPath() const
{
    return CString(m_app.GetConfigDirectory()) + "/" + FILE_NAME;
}

CString CConfigSettings::ReadValue(const char* pszSection, const char* pszKey, const CString& strDefault) const
{
    char szValue[VALUE_SIZE] = {};
    // The current text is passed as the default, so a missing key returns it unchanged; a longer
    // value is cut to VALUE_SIZE - 1 characters.
    GetPrivateProfileString(pszSection, pszKey, strDefault.GetString(), szValue, VALUE_SIZE, IniPath().GetString());
    return CString(szValue);
}

unsigned long CConfigSettings::ReadULong(const char* pszSection, const char* pszKey, unsigned long ulCurrent) const
{
    // The current value goes in as its own text, so an absent key gives back ulCurrent.
    return ParseULong(ReadValue(pszSection, pszKey, ULongText(ulCurrent)).GetString());
}

void CConfigSettings::ReadIpAddress(const CString& strText)
{
    const char* p = strText.GetString();
    long long nParts[4] = {};
    // The text must be four numbers separated by dots. A part that is not a number, or a missing
    // dot, returns before any byte changes.
    for (int i = 0; i < 4; ++i) {
        while (*p == ' ' || *p == '\t')
            ++p;
        bool bNegative = *p == '-';
        if (*p == '-' || *p == '+')
            ++p;
        if (*p < '0' || *p > '9')
            return; // not four numbers: the address stays as it is
        long long n = 0;
        for (; *p >= '0' && *p <= '9'; ++p)
            n = std::min<long long>(n * 10 + (*p - '0'), INT_MAX);
        nParts[i] = bNegative ? -n : n;
        if (i < 3 && *p++ != '.')
            return;
    }
    for (int i = 0; i < 4; ++i)
        if (nParts[i] >= 0 && nParts[i] <= 255)
            m_byIpAddress[i] = static_cast<BYTE>(nParts[i]);
}

void CConfigSettings::SetIpAddress(const BYTE (&by)[4])
{
    std::copy(std::begin(by), std::end(by), m_byIpAddress);
}

BOOL CConfigSettings::Read()
{
    SetDefaults();
    const ST_TPF_IN_PARAM& host = m_app.GetTpfInParams();
    if (host.ProjectOpeningMode == "New")
        m_nNewConfiguration = 1;

    COutputLogger& logger = m_app.GetLogger();
    m_strStoredVersion = ReadValue("Version", "Version", m_strStoredVersion);
    m_wStoredServicePack = static_cast<WORD>(ReadULong("Version", "Service_pack", m_wStoredServicePack));
    m_nExpertMode = static_cast<int>(ReadULong("General_parameters", "Expert_mode", m_nExpertMode));
    // The stored size is clamped to INT_MAX before it becomes an int, and a negative current size
    // is offered as 0.
    logger.SetMaxLogSize(static_cast<int>(
        std::min<unsigned long>(ReadULong("General_parameters", "Maximum_log_file_size",
                                          static_cast<unsigned long>(std::max(0, logger.GetMaxLogSize()))),
                                INT_MAX)));
    logger.SetAddDate(static_cast<BOOL>(ReadULong("General_parameters", "Add_date_to_messages", logger.GetAddDate())));
    logger.SetAddLevel(
        static_cast<BOOL>(ReadULong("General_parameters", "Add_level_to_messages", logger.GetAddLevel())));
    m_nShowWorkspace = static_cast<int>(ReadULong("General_parameters", "Show_workspace", m_nShowWorkspace));
    m_nShowMessageView = static_cast<int>(ReadULong("General_parameters", "Show_message_view", m_nShowMessageView));

    bool bHost = m_app.GetLaunchMode() == LAUNCH_TPF_IN;
    m_wModuleType = static_cast<WORD>(ReadULong("Configuration", "Module_type", m_wModuleType));
    // When launched by the host, its platform family overrides the module type read from the file:
    // "Corvel" gives 2, "Brisant" gives 1, and any other family keeps the file's value.
    if (bHost) {
        if (host.PLC_PlateformFamily == "Corvel")
            m_wModuleType = 2;
        else if (host.PLC_PlateformFamily == "Brisant")
            m_wModuleType = 1;
    }
    // Families are compared only when the host gave one, and only for a board
    // the configuration has: nothing to warn about otherwise.
    if (!host.PLC_PlateformFamily.IsEmpty() && m_wModuleType != NONE) {
        ST_BOARD_TYPE_INFO* pInfo = new ST_BOARD_TYPE_INFO;
        // The warning is written only when the board table knows the type and the host's family
        // text does not contain that board's name.
        if (m_app.GetAppInfo().GetTabCardInfo(*pInfo, m_wModuleType) &&
            host.PLC_PlateformFamily.Find(pInfo->szName) < 0)
            Warn(m_app, LoadConsoleString(IDS_SETTINGS_PLC_DIFFERS));
        delete pInfo;
    }

    CString strDefault = ULongText(m_wProtocol);
    CString strProtocol = ReadValue("Configuration", "Protocol", strDefault);
    m_wProtocol = static_cast<WORD>(ParseULong(strProtocol.GetString()));
    // Under the host, a protocol text equal to the default text, which includes an absent key, is
    // replaced by HOST_DEFAULT_PROTOCOL.
    if (bHost && strProtocol == strDefault)
        m_wProtocol = HOST_DEFAULT_PROTOCOL;

    ReadIpAddress(ReadValue("Configuration", "IP_address", "0.0.0.0"));

    // A new configuration has nothing stored to compare, so no version check is made.
    if (m_nNewConfiguration)
        return TRUE;
    std::uint32_t nStored = VersionNumber(m_strStoredVersion);
    std::uint32_t nProgram = VersionNumber(m_strProgramVersion);
    // Versions compare by VersionNumber and then by service pack: stored "1.0" with pack 0 against
    // program "1.0" with pack 35 counts as older.
    bool bOlder = nStored < nProgram || (nStored == nProgram && m_wStoredServicePack < m_wProgramServicePack);
    bool bNewer = nStored > nProgram || (nStored == nProgram && m_wStoredServicePack > m_wProgramServicePack);
    if (bOlder) {
        Warn(m_app, CheckedFormat(LoadConsoleString(IDS_SETTINGS_OLDER), m_strStoredVersion,
                                  static_cast<int>(m_wStoredServicePack), m_strProgramVersion,
                                  static_cast<int>(m_wProgramServicePack)));
        // An older file is accepted but marked converted and modified.
        m_nConverted = 1;
        m_nModified = 1;
        return TRUE;
    }
    if (bNewer) {
        Warn(m_app, CheckedFormat(LoadConsoleString(IDS_SETTINGS_NEWER), m_strStoredVersion,
                                  static_cast<int>(m_wStoredServicePack), m_strProgramVersion,
                                  static_cast<int>(m_wProgramServicePack)));
        // A newer file is refused: after the box the selection dialog is shown, and returning
        // FALSE makes Reload suppress saving.
        AfxMessageBox(LoadConsoleString(IDS_SETTINGS_NEWER_BOX), MB_OK | MB_ICONWARNING);
        m_app.DisplaySelectDlgBox(0);
        return FALSE;
    }
    return TRUE;
}

BOOL CConfigSettings::FindNode(int nKind, ST_CONFIG_NODE& node) const
{
    if (CConfigTreeLink* pTree = m_app.GetConfigView())
        return pTree->GetFirstNode(nKind, node);
    // No tree yet: the configuration's own board and channel, as read.
    if (m_wModuleType == NONE || (nKind == 2 && m_wProtocol == NONE))
        return FALSE;
    // Built from the read values with board number 1 and the file's address; a channel also needs
    // a protocol.
    node = ST_CONFIG_NODE();
    node.nKind = nKind;
    node.wBoardType = m_wModuleType;
    node.nBoardNumber = 1;
    node.wProtocol = m_wProtocol;
    std::copy(std::begin(m_byIpAddress), std::end(m_byIpAddress), node.byIpAddress);
    return TRUE;
}

BOOL CConfigSettings::WriteIniString(const char* pszSection, const char* pszKey, const char* pszValue,
                                     const CString& strFile)
{
    // A failed write shows a box and returns FALSE. Write's && chain then stops, so one failure
    // gives one box.
    if (WritePrivateProfileString(pszSection, pszKey, pszValue, strFile.GetString()))
        return TRUE;
    AfxMessageBox(LoadConsoleString(IDS_SETTINGS_WRITE_ERROR));
    return FALSE;
}

BOOL CConfigSettings::WriteIniULong(const char* pszSection, const char* pszKey, unsigned long ulValue,
                                    const CString& strFile)
{
    return WriteIniString(pszSection, pszKey, ULongText(ulValue).GetString(), strFile);
}

bool CConfigSettings::Write()
{
    ST_CONFIG_NODE board, channel;
    BOOL bBoard = FindNode(1, board);
    BOOL bChannel = FindNode(2, channel);
    const CString strFile = IniPath();
    const COutputLogger& logger = m_app.GetLogger();
    // The program's own version and service pack are stored, so after a successful write the next
    // Read finds them equal.
    bool ok = WriteIniString("Version", "Version", m_strProgramVersion.GetString(), strFile) &&
              WriteIniULong("Version", "Service_pack", m_wProgramServicePack, strFile) &&
              WriteIniULong("General_parameters", "Expert_mode", static_cast<unsigned long>(m_nExpertMode), strFile) &&
              WriteIniULong("General_parameters", "Maximum_log_file_size",
                            static_cast<unsigned long>(logger.GetMaxLogSize()), strFile) &&
              WriteIniULong("General_parameters", "Add_date_to_messages",
                            static_cast<unsigned long>(logger.GetAddDate()), strFile) &&
              WriteIniULong("General_parameters", "Add_level_to_messages",
                            static_cast<unsigned long>(logger.GetAddLevel()), strFile) &&
              WriteIniULong("General_parameters", "Show_workspace", static_cast<unsigned long>(m_nShowWorkspace),
                            strFile) &&
              WriteIniULong("General_parameters", "Show_message_view",
                            static_cast<unsigned long>(m_nShowMessageView), strFile);
    // Module type, protocol, address and board count are written only for the nodes FindNode
    // found; otherwise those keys keep what the file had.
    if (ok && bBoard)
        ok = WriteIniULong("Configuration", "Module_type", board.wBoardType, strFile);
    if (ok && bChannel)
        ok = WriteIniULong("Configuration", "Protocol", channel.wProtocol, strFile);
    if (ok && bBoard) {
        CString strIp;
        strIp.Format("%d.%d.%d.%d", board.byIpAddress[0], board.byIpAddress[1], board.byIpAddress[2],
                     board.byIpAddress[3]);
        ok = WriteIniString("Configuration", "IP_address", strIp.GetString(), strFile);
    }
    if (ok && bBoard)
        ok = WriteBoardNumber();
    // m_nModified is cleared only when every write succeeded.
    if (ok)
        m_nModified = 0;
    return ok;
}

void CConfigSettings::Reload(int* pnFlag, WPARAM, LPARAM)
{
    char szDirectory[SYS_VALUE_SIZE] = {};
    // When the system parameter is set, its folder replaces the current one before anything is
    // locked or read.
    if (SysGetParam(SYS_PARAM_CONFIG_PATH, szDirectory, nullptr))
        m_app.SetConfigDirectory(szDirectory);
    // Another instance's configuration is only looked at, never saved over.
    const BOOL bLocked = m_app.LockConfigFolder(m_app.GetConfigDirectory());
    // The log is opened before Read, whose warnings go to the logger.
    m_app.GetLogger().OpenLog(m_app.GetConfigDirectory());
    // A configuration this version must not write over: nothing is saved for the rest of the run.
    if (!Read() || !bLocked)
        m_app.SetSaveSuppressed(1);
    // The tree, if there is one, is rebuilt from the values just read.
    if (CConfigTreeLink* pTree = m_app.GetConfigView())
        pTree->RebuildFromSettings();
    if (pnFlag)
        *pnFlag = 0;
}

BOOL CConfigSettings::GetBoardNode(ST_CONFIG_NODE& node) const
{
    // Fails when IsConfigured is false; otherwise the node is board 1 with the type and address
    // read from the file.
    if (!IsConfigured())
        return FALSE;
    node = ST_CONFIG_NODE();
    node.nKind = 1;
    node.wBoardType = m_wModuleType;
    node.nBoardNumber = 1;
    std::copy(std::begin(m_byIpAddress), std::end(m_byIpAddress), node.byIpAddress);
    return TRUE;
}

BOOL CConfigSettings::GetChannelNode(ST_CONFIG_NODE& node, int nBoardNumber, int nChannel) const
{
    if (!IsConfigured())
        return FALSE;
    // The caller supplies the board number and channel; the type and protocol are the
    // configuration's, and no address is set.
    node = ST_CONFIG_NODE();
    node.nKind = 2;
    node.wBoardType = m_wModuleType;
    node.nBoardNumber = nBoardNumber;
    node.nChannel = nChannel;
    node.wProtocol = m_wProtocol;
    return TRUE;
}

void CConfigSettings::EnsureDescription(const CString& strConfigName)
{
    CString strFile = CString(m_app.GetConfigDirectory()) + "/" + DESC_FILE;
    char szValue[VALUE_SIZE] = {};
    // Dates are written as day.month.year.
    CString strToday = CTime::GetCurrentTime().Format("%d.%m.%Y");
    GetPrivateProfileString(DESC_SECTION, "Create", "No Date", szValue, VALUE_SIZE, strFile.GetString());
    // "No Date" marks an absent key. The creation date is written once, and the default
    // description built from the configuration name is written only when the file had neither a
    // creation date nor a description.
    if (CString(szValue) == "No Date") {
        WritePrivateProfileString(DESC_SECTION, "Create", strToday.GetString(), strFile.GetString());
        GetPrivateProfileString(DESC_SECTION, "Description", NO_DESCRIPTION, szValue, VALUE_SIZE,
                                strFile.GetString());
        if (CString(szValue) == NO_DESCRIPTION) {
            CString strDescription = "Description Configuration " + strConfigName;
            WritePrivateProfileString(DESC_SECTION, "Description", strDescription.GetString(), strFile.GetString());
        }
    }
    // The modification date is also written only when absent, so an existing one is not changed
    // here.
    GetPrivateProfileString(DESC_SECTION, "Modif", "No Date", szValue, VALUE_SIZE, strFile.GetString());
    if (CString(szValue) == "No Date")
        WritePrivateProfileString(DESC_SECTION, "Modif", strToday.GetString(), strFile.GetString());
}

BOOL CConfigSettings::WriteBoardNumber()
{
    int nBoards = 0;
    // The count is the tree's board count; without a tree it is 1 when a module type was read and
    // 0 otherwise.
    if (CConfigTreeLink* pTree = m_app.GetConfigView())
        nBoards = pTree->GetBoardCount();
    else
        nBoards = m_wModuleType != NONE ? 1 : 0;
    CString strFile = CString(m_app.GetConfigDirectory()) + "/" + DESC_FILE;
    CString strValue;
    strValue.Format("%i", nBoards);
    if (WritePrivateProfileString(DESC_SECTION, "Board Number", strValue.GetString(), strFile.GetString()))
        return TRUE;
    // The key's name is formatted into the error text.
    AfxMessageBox(CheckedFormat(LoadConsoleString(IDS_BOARD_NUMBER_WRITE_ERROR), "Board Number"),
                  MB_OK | MB_ICONSTOP);
    return FALSE;
}

BOOL CConfigSettings::LoadHtmlResource(UINT nId, CString& strText)
{
    ConsoleResources(); // the program's bundle is in the chain
    const void* pData = nullptr;
    UINT nSize = 0;
    // Returns FALSE when no HTML resource has that id or its data is null.
    if (!AfxFindResourceData(nId, RT_HTML, pData, nSize) || !pData)
        return FALSE;
    // The size is passed explicitly, so the data needs no terminating zero.
    strText = CString(static_cast<const char*>(pData), static_cast<int>(nSize));
    return TRUE;
}
