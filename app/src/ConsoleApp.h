// CConsoleApp: the program's one application object. It owns what lives for
// the whole run (catalogue, settings, start-up trace, host exchange record,
// XML document, the two named mutexes) and runs the start-up in InitInstance.
#pragma once

#include "AppInfo.h"
#include "ConfigLock.h"
#include "FolderCopy.h"
#include "ConfigSettings.h"
#include "ConsoleXmlDocument.h"
#include "HostExchange.h"
#include "OutputLogger.h"
#include "TpfIn.h"
#include "TpfOut.h"
#include "TraceLog.h"

#include "platform/SaveTransaction.h"
#include "platform/Sync.h"

#include <functional>
#include <set>
#include <memory>
#include <string>
#include <vector>

class QWidget;
class CAccessDLL;
class CMultiDocTemplate;
class CMainFrame;

enum EN_LAUNCH_MODE : int { LAUNCH_STEP_DEV = 0, LAUNCH_TPF_IN = 1 };

constexpr DWORD RID_ADMINISTRATORS = 544;
constexpr DWORD RID_POWER_USERS = 547;

class CConsoleApp
{
public:
    CConsoleApp();
    ~CConsoleApp();
    CConsoleApp(const CConsoleApp&) = delete;
    CConsoleApp& operator=(const CConsoleApp&) = delete;

    // The command line as the program got it (its arguments joined by blanks).
    void SetCommandLine(const CString& strCommandLine) { m_strCommandLine = strCommandLine; }
    // TRUE when the main window is shown; FALSE ends the process (ExitInstance still runs).
    BOOL InitInstance();
    // Releases what the start took (mutexes, XML document); the exit code.
    int ExitInstance();

    BOOL ParseCommandLine(CString& strDirectory);
    BOOL CreateXmlDocument();
    BOOL CheckSingleInstance();
    // Takes the configuration folder's own lock: FALSE (told as a second
    // instance) when another program holds it.
    BOOL LockConfigFolder(const CString& strFolder);
    BOOL CheckUserRights();
    bool CheckConfigWritable();
    void ReadFileVersion();
    void ReleaseXmlDocument();
    // The registry's Log, NoErrorMutex and NoDeleteTPF_IN flags.
    void ReadRegistryFlags();

    // Help topic of the catalogue, opened through the desktop service.
    BOOL ShowHelpTopic(const char* pszTopic);
    void OnHelp() { ShowHelpTopic("Main GUI"); }
    BOOL IsHelpAvailable() const { return TRUE; }
    void SetChannelLimits(const ST_CHANNEL_LIMITS* pLimits);
    void GetChannelLimits(DWORD& dwOutputOffset, DWORD& dwInputOffset, BYTE& byAlignment) const;
    void SetChannelStatus(const CHostChannelStatus* pStatus);
    const CHostChannelStatus& GetChannelStatus() const { return m_channelStatus; }
    DWORD GetMaxConnections() const { return m_dwMaxConnections; }
    const CString& GetModuleName() const { return m_strModuleName; }

    // The plug-in of the current protocol key, loaded and started on first use;
    // null for an empty key or a plug-in that did not load. One at a time.
    CAccessDLL* GetAccessDLL();
    // The plug-in loaded now, if any; loads nothing.
    CAccessDLL* GetLoadedAccessDLL() const { return m_pAccessDLL.get(); }
    // Lets the protocol's plug-in delete the files of a removed channel.
    void DeleteChannelConfig(const CString& strProtocolKey, int nBoard, int nChannel, int nBoardType);
    // Opens the channel document "DLLCNF" when the current protocol is configured by its plug-in.
    void OpenProtocolConfiguration();
    CMultiDocTemplate* GetDocTemplate() const { return m_pDocTemplate.get(); }

    // The board node of the configuration tree (type and module address); until
    // the tree exists, board 1 is the settings' board. Never null.
    ST_CONFIG_NODE* FindBoardNode(int nBoardNumber);
    // A module's new address: the board's node takes it and shows it.
    void SetModuleIpAddress(int nBoardNumber, const BYTE* pbyAddress);
    // What the plug-in last reported of the online state, for the main frame.
    void SetOnlineState(DWORD dwCommMode, DWORD dwModuleState, DWORD dwDiagFlag);
    DWORD GetCommMode() const { return m_dwCommMode; }
    DWORD GetModuleState() const { return m_dwModuleState; }
    DWORD GetDiagFlag() const { return m_dwDiagFlag; }
    // The main window's caption back to the catalogue's title (when it has one).
    void ResetMainWindowCaption();
    // Seams of the main frame, until it exists: empties its device-library tree.
    void SetClearDeviceLibraryFunction(std::function<void()> pfn) { m_pfnClearDeviceLibrary = std::move(pfn); }
    void ClearDeviceLibraryTree()
    {
        if (m_pfnClearDeviceLibrary)
            m_pfnClearDeviceLibrary();
    }
    // The message view comes with the output bar; nothing to repaint before.
    void RepaintMessageView() {}

    // The configuration manager's dialog, until that library offers it: 0 = nothing chosen.
    using SelectDlgFunction = std::function<int(int nMode)>;
    void SetSelectDlgFunction(SelectDlgFunction pfn) { m_pfnSelectDlg = std::move(pfn); }
    // What ends the program's event loop once the main window closed (main() sets it).
    void SetEndMainLoopFunction(std::function<void()> pfn) { m_pfnEndMainLoop = std::move(pfn); }
    void EndMainLoop() { if (m_pfnEndMainLoop) m_pfnEndMainLoop(); }
    int DisplaySelectDlgBox(int nMode) { return m_pfnSelectDlg ? m_pfnSelectDlg(nMode) : 0; }

    // Host round trip. The tool's folder of a host project, prepared for the
    // opening mode and filled from the host's copy when that one is newer.
    BOOL OpenHostConfiguration();
    // TRUE when the folder does not exist or holds nothing.
    BOOL IsFolderEmpty(CString strFolder);
    // The [Synchro] ProjectTimeStamp of <folder>/Synchro.ini; FALSE when there
    // is none ("Empty") or DontUseTimeStamp is 1.
    BOOL ReadSynchroTimeStamp(CString strFolder, CString& strTimeStamp);
    // Replaces the destination's contents by the source's files (opening's messages).
    BOOL CopyFolderFromHost(CString strSource, CString strDestination, int nMandatory);
    // Opens a folder of the host's from its project folder (see CHostFolder); a refusal is
    // told (also as an error in the output with bOutput), a missing folder (ENOENT) left
    // to the caller. -1 with errno set.
    int OpenHostFolder(const CString& strFolder, bool bCreate, bool bOutput);
    // True while the host's project folder is still the one fixed at the start.
    bool IsHostProjectUnchanged();

    // Saves: asks (unless told not to), saves every channel, writes the
    // settings and the listing, stamps the configuration and reports to the host.
    // FALSE when the user cancelled or something could not be saved.
    BOOL SaveAllModified();
    // Puts back what a save cut short by a crash had replaced in the
    // configuration folder, and says so in the message view; FALSE when some
    // file could not be put back (the next start tries again). bLater: said by
    // ReportDeferredRecoveries (the start recovers before it opens the log, which
    // may be one of the files a restore replaced).
    BOOL RecoverUnfinishedSave(bool bLater = false);
    void ReportDeferredRecoveries();
    // Writes the configuration's modification date (inside the save that changed it).
    BOOL StampModificationDate();
    // Says in the message view that a journal of another origin stops the saves of its folder.
    void ReportRefusedJournal(const std::string& strJournal);
    // Mode 1: the configuration's copy in the host's folders and "TPF_OUT.XML".
    BOOL ReportSaveToHost();
    // Replaces the destination's contents by the source's files (save's messages).
    BOOL CopyConfigFolderToHost(CString strDestination, CString strSource, int nMandatory);
    BOOL CopyFolderContents(CString strSource, CString strDestination, int nMandatory);
    // Empties the folder, permanently.
    BOOL DeleteFolderContents(CString strFolder);
    BOOL CopyFileToFolder(CString strFile, CString strDestination);
    // "protocol configuration.lst" of the open channels (or of one).
    void WriteProtocolListing(int nBoard = -1, int nChannel = -1);

    // Accessors.
    const ST_TPF_IN_PARAM& GetTpfInParams() const { return m_tpfIn.GetParams(); }
    CTpfIn& GetTpfIn() { return m_tpfIn; }
    CTpfOut& GetTpfOut() { return m_tpfOut; }
    int GetLaunchMode() const { return m_nLaunchMode; }
    void SetLaunchMode(int n) { m_nLaunchMode = n; }
    const char* GetConfigDirectory() const { return m_strConfigDirectory.GetString(); }
    void SetConfigDirectory(const CString& str) { m_strConfigDirectory = str; }
    const CString& GetInstallPath() const { return m_strInstallPath; }
    const CString& GetHelpPath() const { return m_strHelpPath; }
    int GetLanguage() const { return m_nLanguage; }
    CConfigSettings& GetSettings() { return m_settings; }
    CAppInfo& GetAppInfo() { return *m_pAppInfo; }
    CTraceLog& GetTraceLog() { return m_traceLog; }
    COutputLogger& GetLogger() { return m_logger; }
    CConsoleXmlDocument* GetXmlDocument() { return m_pXmlDocument.get(); }
    WORD GetCurrentProtocol() const { return m_wCurrentProtocol; }
    void SetCurrentProtocol(WORD w) { m_wCurrentProtocol = w; }
    void SetCurrentProtocolKey(const CString& str) { m_strCurrentProtocolKey = str; }
    // The About box, modal over the main window.
    void OnAppAbout();
    BOOL IsPowerUser() const { return m_nPowerUser; }
    void SetPowerUser(int n) { m_nPowerUser = n; }
    BYTE GetPlcAlignment() const { return m_byPlcAlignment; }
    void SetPlcAlignment(BYTE by) { m_byPlcAlignment = by; }
    BOOL IsTraceLogOn() const { return m_nTraceOn; }
    // 0 when "TPF_IN.XML" is kept after it was read (registry value NoDeleteTPF_IN).
    int GetDeleteTpfIn() const { return m_nDeleteTpfIn; }
    void SetCurrentChannel(int nBoard, int nChannel, WORD wProtocol)
    {
        m_nCurrentBoard = nBoard;
        m_nCurrentChannel = nChannel;
        m_wCurrentProtocol = wProtocol;
    }
    int GetCurrentBoard() const { return m_nCurrentBoard; }
    int GetCurrentChannel() const { return m_nCurrentChannel; }
    int GetChannelUpdated() const { return m_nChannelUpdated; }
    void SetChannelUpdated(int n) { m_nChannelUpdated = n; }
    // The string id of the next save's question; callers put 32083 back afterwards.
    int GetSavePromptId() const { return m_nSavePromptId; }
    void SetSavePrompt(int nId) { m_nSavePromptId = nId; }
    void SetSavePromptId(int nId) { m_nSavePromptId = nId; }
    int GetSaveWithoutPrompt() const { return m_nSaveWithoutPrompt; }
    void SetSaveWithoutPrompt(int n) { m_nSaveWithoutPrompt = n; }
    // 1: SaveAllModified saves nothing and reports success (for the rest of the run).
    int IsSaveSuppressed() const { return m_nSavingSuppressed; }
    void SetSaveSuppressed(int n) { m_nSavingSuppressed = n; }
    const CString& GetCurrentProtocolKey() const { return m_strCurrentProtocolKey; }
    int IsHostSaidToBeSynchronized() const { return m_nHostSaidSynchronized; }
    // The previous "TPF_OUT.XML" said "ToBeSynchronized" (set once, at a host start).
    void SetToBeSynchronized() { m_nHostSaidSynchronized = 1; }
    const CString& GetHostStatus() const { return m_strHostStatus; }
    const CString& GetVersionText() const { return m_strVersion; }
    const CString& GetTitle() const { return m_strTitle; }
    CConfigTreeLink* GetConfigView() const { return m_pConfigView; }
    void SetConfigView(CConfigTreeLink* p) { m_pConfigView = p; }
    // The main frame's window; null before it exists.
    QWidget* GetMainWindow() const;
    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    CNamedMutex* GetInstanceMutex() const { return m_pInstanceMutex.get(); }
    CNamedMutex* GetHostMutex() const { return m_pHostMutex.get(); }

    // Traces the text (when the trace is on).
    void Trace(const CString& strText) { m_traceLog.Write(strText); }
    // The folder of the start-up trace: $XDG_STATE_HOME/tarvic.
    static CString StateDirectory();
    // Where registry flags live.
    static constexpr const char* SYSTEM_KEY = "SOFTWARE\\Tarvic\\1.0\\SYSTEM";
    static constexpr const char* INSTANCE_MUTEX_NAME = "Tarvic_CONSOLE";

private:
    BOOL RunTpfInSteps(const CString& strDirectory);
    void RunStepDevSteps();
    BOOL CreateMainWindow();
    // The splash picture for a moment, unless "NoSplashscreen" says otherwise.
    void ShowSplash();
    static constexpr int SPLASH_PAUSE_MS = 2000;
    // Shows the text in a box, traces it and, when bOutput, writes it as an error.
    void Fail(const CString& strText, bool bOutput);
    // Says what a start's recovery of strFolder found; FALSE when a save is still not put back.
    // bDiskFull: a full disk stopped what could not be put back.
    BOOL ReportRecovery(const CString& strFolder, const tarvic::ST_SAVE_RECOVERY& recovery, bool bDiskFull = false);
    // The configuration Selvane holds active is this run's folder.
    bool IsActiveConfiguration() const;

    CString m_strCommandLine;
    CString m_strVersion;
    CString m_strOsVersion;
    std::unique_ptr<CAppInfo> m_pAppInfo; // large fixed tables: kept off the stack
    CTraceLog m_traceLog;
    // The journals and folders a start named already: each opening of a channel looks again.
    std::set<std::string> m_namedEntries;
    CString m_strMessage;
    COutputLogger m_logger;
    CConfigSettings m_settings;
    int m_nSettingsModifiedAtOpen = 0;
    int m_nLaunchMode = LAUNCH_STEP_DEV;
    int m_nChannelUpdated = 0;
    int m_nSavePromptId = 32083;
    CString m_strHostStatus = "CONSOLE NOT READY";
    std::unique_ptr<CNamedMutex> m_pInstanceMutex;
    std::unique_ptr<CNamedMutex> m_pHostMutex;
    CConfigLock m_configLock;
    CHostFolder m_hostFolder; // the host's project folder, fixed at the start
    CConfigTreeLink* m_pConfigView = nullptr;
    int m_nCurrentBoard = 0;
    int m_nCurrentChannel = 0;
    WORD m_wCurrentProtocol = 0;
    CString m_strConfigDirectory;
    CString m_strMissingConfig; // the current configuration's folder, when the start found it gone
    std::vector<std::string> m_removedRestores; // what restores into new configurations cut short left, removed
    struct ST_DEFERRED_RECOVERY {
        CString strFolder;
        tarvic::ST_SAVE_RECOVERY recovery;
        bool bDiskFull = false;
    };
    std::vector<ST_DEFERRED_RECOVERY> m_deferredRecoveries;
    int m_nSaveWithoutPrompt = 0;
    CString m_strInstallPath;
    int m_nLanguage = 4;
    int m_nSavingSuppressed = 0;
    CString m_strCurrentProtocolKey;
    int m_nTraceOn = 0;
    int m_nDeleteTpfIn = 1;
    int m_nNoErrorMutex = 0;
    int m_nPowerUser = 0;
    int m_nHostSaidSynchronized = 0;
    DWORD m_dwOutputOffset = 0;
    DWORD m_dwInputOffset = 0;
    DWORD m_dwMaxConnections = 0;
    BYTE m_byPlcAlignment = 2;
    CString m_strModuleName;
    CHostChannelStatus m_channelStatus;
    CTpfIn m_tpfIn;
    CTpfOut m_tpfOut;
    std::unique_ptr<CConsoleXmlDocument> m_pXmlDocument;
    CString m_strHelpPath;
    CString m_strTitle;
    SelectDlgFunction m_pfnSelectDlg;
    std::function<void()> m_pfnEndMainLoop;
    CMainFrame* m_pMainFrame = nullptr; // deletes itself with its window
    DWORD m_dwCommMode = 1;
    DWORD m_dwModuleState = 0;
    DWORD m_dwDiagFlag = 0;
    ST_CONFIG_NODE m_boardNodes[9];
    std::function<void()> m_pfnClearDeviceLibrary;
    // Documents go before the plug-in they call.
    std::unique_ptr<CAccessDLL> m_pAccessDLL;
    std::unique_ptr<CMultiDocTemplate> m_pDocTemplate;
    bool m_bExited = false;
};

// The application object of the process (the one constructed last), or null.
CConsoleApp* AfxGetConsoleApp();
// The program's string of the id, written to the message view as information; nothing without the
// application object.
void WriteAppInformation(UINT nId);

// The group number of the user: 544 administrator, 547 power user, else 0.
DWORD GetUserGroupRid();

// The file name of the variables-exchange export: "<device name>.XSY" for a host
// start, "Dravo.XSY" otherwise.
void GetXsyFileName(CString& strName);
