// CConfigSettings: the settings of the current configuration, kept in its
// "configuration.ini": the version that saved it, the message view and bar
// preferences, the expert mode, and its one board and channel protocol.
#pragma once

#include "platform/String.h"

#include <cstdint>

class CConsoleApp;

// A board (kind 1) or channel (kind 2) node of the configuration tree.
struct ST_CONFIG_NODE
{
    int nKind = 0;
    WORD wBoardType = 0;
    int nBoardNumber = 0;
    int nChannel = 0;
    WORD wProtocol = 0;
    BYTE byIpAddress[4] = {};
};

// What the settings need of the configuration tree; the tree registers itself
// with the application once it exists.
class CConfigTreeLink
{
public:
    // The first node of that kind; FALSE when there is none.
    virtual BOOL GetFirstNode(int nKind, ST_CONFIG_NODE& node) = 0;
    virtual int GetBoardCount() = 0;
    // The configuration was read again: the tree rebuilds itself from the settings.
    virtual void RebuildFromSettings() = 0;

protected:
    ~CConfigTreeLink() = default;
};

class CConfigSettings
{
public:
    static constexpr WORD NONE = 65535;
    static constexpr const char* FILE_NAME = "configuration.ini";

    explicit CConfigSettings(CConsoleApp& app);

    void SetDefaults();
    // Program version "%d.%d" of the major and minor version, service pack
    // (service pack | revision << 4) & 255.
    void SetProgramVersion();
    // Reads configuration.ini and checks its version; FALSE: this program must not open it.
    BOOL Read();
    // Writes configuration.ini; true when every key (and the board number) was written.
    bool Write();
    // After the configuration manager changed the current configuration.
    void Reload(int* pnFlag, WPARAM wParam = 0, LPARAM lParam = 0);
    BOOL GetBoardNode(ST_CONFIG_NODE& node) const;
    BOOL GetChannelNode(ST_CONFIG_NODE& node, int nBoardNumber, int nChannel) const;
    BOOL IsConfigured() const { return m_wModuleType < NONE && m_wProtocol < NONE; }

    BOOL WriteIniString(const char* pszSection, const char* pszKey, const char* pszValue, const CString& strFile);
    BOOL WriteIniULong(const char* pszSection, const char* pszKey, unsigned long ulValue, const CString& strFile);
    void EnsureDescription(const CString& strConfigName);
    BOOL WriteBoardNumber();
    // The HTML resource of that number from the program's resources, as text.
    static BOOL LoadHtmlResource(UINT nId, CString& strText);

    void SetModified(int nModified) { m_nModified = nModified; }
    int IsModified() const { return m_nModified; }
    int GetExpertMode() const { return m_nExpertMode; }
    void SetExpertMode(int n) { m_nExpertMode = n; }
    int GetShowWorkspace() const { return m_nShowWorkspace; }
    void SetShowWorkspace(int n) { m_nShowWorkspace = n; }
    int GetShowMessageView() const { return m_nShowMessageView; }
    void SetShowMessageView(int n) { m_nShowMessageView = n; }
    WORD GetModuleType() const { return m_wModuleType; }
    void SetModuleType(WORD w) { m_wModuleType = w; }
    WORD GetProtocol() const { return m_wProtocol; }
    void SetProtocol(WORD w) { m_wProtocol = w; }
    const BYTE* GetIpAddress() const { return m_byIpAddress; }
    void SetIpAddress(const BYTE (&by)[4]);
    int IsNewConfiguration() const { return m_nNewConfiguration; }
    int IsConverted() const { return m_nConverted; }
    void SetConverted(int n) { m_nConverted = n; }
    const CString& GetProgramVersion() const { return m_strProgramVersion; }
    WORD GetProgramServicePack() const { return m_wProgramServicePack; }
    const CString& GetStoredVersion() const { return m_strStoredVersion; }
    WORD GetStoredServicePack() const { return m_wStoredServicePack; }

    // "major.minor" as (major << 16) + minor; 0 for any other text.
    static std::uint32_t VersionNumber(const CString& strVersion);

private:
    CString IniPath() const;
    CString ReadValue(const char* pszSection, const char* pszKey, const CString& strDefault) const;
    unsigned long ReadULong(const char* pszSection, const char* pszKey, unsigned long ulCurrent) const;
    void ReadIpAddress(const CString& strText);
    // The nodes to save: the tree's, or this object's own while no tree exists.
    BOOL FindNode(int nKind, ST_CONFIG_NODE& node) const;

    CConsoleApp& m_app;
    int m_nShowWorkspace = 1;
    int m_nShowMessageView = 1;
    CString m_strProgramVersion;
    WORD m_wProgramServicePack = 0;
    CString m_strStoredVersion = "1.0";
    WORD m_wStoredServicePack = 0;
    WORD m_wModuleType = NONE;
    WORD m_wProtocol = NONE;
    BYTE m_byIpAddress[4] = {};
    int m_nExpertMode = 0;
    int m_nNewConfiguration = 0;
    int m_nConverted = 0;
    int m_nModified = 0;
};
