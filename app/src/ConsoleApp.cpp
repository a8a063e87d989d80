#include "ConsoleApp.h"
#include "ItemSheets.h"

#include "AboutDlg.h"
#include "AccessDLL.h"
#include "DocChan.h"
#include "ConsoleResources.h"
#include "ChildFrameChan.h"
#include "FolderCopy.h"
#include "FrameResources.h"
#include "MainConfigView.h"
#include "MainFrame.h"
#include "ProtocolListing.h"
#include "TreeViewChan.h"
#include "Resource.h"
#include "StartWindow.h"
#include "TpfOutReader.h"

#include "selvane/ConfigFolders.h"
#include "selvane/Selvane.h"
#include "selvane/SysParam.h"

#include "platform/DesktopOpen.h"
#include "platform/DiskFull.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Path.h"
#include "platform/ProfileFile.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/Document.h"
#include "platform/ui/WaitCursor.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <system_error>
#include <unistd.h>
#include <vector>

#ifndef TARVIC_VERSION_MAJOR
#define TARVIC_VERSION_MAJOR 1
#endif
#ifndef TARVIC_VERSION_MINOR
#define TARVIC_VERSION_MINOR 0
#endif

namespace fs = std::filesystem;

namespace {
// The protocol number of a key "PROTOCOL_%d"; 0 when it does not match.
int ProtocolOfKey(const CString& strKey)
{
    int nProtocol = 0;
    if (std::sscanf(strKey.GetString(), "PROTOCOL_%d", &nProtocol) != 1)
        return 0;
    return nProtocol;
}


CConsoleApp* g_pApp = nullptr;

bool RegistryFlagIsOne(const char* pszName)
{
    char szValue[SYS_VALUE_SIZE] = {};
    int nCode = 0;
    if (!SysReadRegValue(HKEY_LOCAL_MACHINE, CConsoleApp::SYSTEM_KEY, pszName, szValue, &nCode))
        return false;
    return CString(szValue) == "1";
}

CString CurrentDirectory()
{
    std::error_code ec;
    CString strDir = fs::current_path(ec).string();
    return strDir.GetLength() >= 512 ? strDir.Left(511) : strDir;
}

// The stored-data directory when the store names none.
CString DefaultStoredData()
{
    const char* pszData = std::getenv("XDG_DATA_HOME");
    if (pszData && pszData[0] == '/')
        return CString(pszData) + "/tarvic";
    const char* pszHome = std::getenv("HOME");
    return CString(pszHome ? pszHome : "") + "/.local/share/tarvic";
}

}

namespace {

// Stored paths may carry doubled separators; one is enough.
CString SingleSeparators(CString str)
{
    while (str.Replace("//", "/") > 0) {
    }
    return str;
}

// A dotted address as the plug-in formats it (parts may carry leading zeros); 0 when it is not four parts of 0-255.
DWORD DottedAddress(const CString& strText)
{
    unsigned int a[4] = {};
    char cEnd = 0;
    if (std::sscanf(strText.GetString(), "%u.%u.%u.%u%c", &a[0], &a[1], &a[2], &a[3], &cEnd) != 4)
        return 0;
    DWORD dwAddress = 0;
    for (unsigned int n : a) {
        if (n > 255)
            return 0;
        dwAddress = (dwAddress << 8) | n;
    }
    return dwAddress;
}

CString WithoutTrailingSeparators(CString str)
{
    str = SingleSeparators(str);
    while (str.GetLength() > 1 && str[str.GetLength() - 1] == '/')
        str = str.Left(str.GetLength() - 1);
    return str;
}

}

CConsoleApp* AfxGetConsoleApp()
{
    return g_pApp;
}

void WriteAppInformation(UINT nId)
{
    if (CConsoleApp* pApp = AfxGetConsoleApp())
        pApp->GetLogger().WriteMessage(LoadAppString(nId), 2);
}

void GetXsyFileName(CString& strName)
{
    const CConsoleApp* pApp = AfxGetConsoleApp();
    if (pApp && pApp->GetLaunchMode() == LAUNCH_TPF_IN)
        strName = pApp->GetTpfInParams().DeviceName + ".XSY";
    else
        strName = "Dravo.XSY";
}

CConsoleApp::CConsoleApp()
    : m_pAppInfo(std::make_unique<CAppInfo>()), m_settings(*this), m_tpfIn(*this), m_tpfOut(*this)
{
    m_pDocTemplate = std::make_unique<CMultiDocTemplate>(IDR_CHANNEL_TYPE, RUNTIME_CLASS(CDocChan),
                                                         RUNTIME_CLASS(CChildFrameChan), RUNTIME_CLASS(CTreeViewChan));
    ConsoleResources();
    g_pOutputInfo = &m_logger;
    g_pApp = this;
}

CConsoleApp::~CConsoleApp()
{
    ExitInstance();
    if (g_pApp == this)
        g_pApp = nullptr;
    if (g_pOutputInfo == &m_logger)
        g_pOutputInfo = nullptr;
}

CString CConsoleApp::StateDirectory()
{
    return AfxGetStateDirectory();
}

void CConsoleApp::ReadRegistryFlags()
{
    m_nNoErrorMutex = RegistryFlagIsOne("NoErrorMutex") ? 1 : 0;
    m_nDeleteTpfIn = RegistryFlagIsOne("NoDeleteTPF_IN") ? 0 : 1;
    m_nTraceOn = RegistryFlagIsOne("Log") ? 1 : 0;
}

void CConsoleApp::ReadFileVersion()
{
    m_strVersion.Format("V%u.%u", static_cast<unsigned>(TARVIC_VERSION_MAJOR),
                        static_cast<unsigned>(TARVIC_VERSION_MINOR));
}

BOOL CConsoleApp::InitInstance()
{
    // Control containers, 3D controls and OLE have nothing to start here.
    ReadFileVersion();
    SysInitLanguage();
    ReadRegistryFlags();
    int nLanguage = 4;
    m_nLanguage = SysGetParamInt(SYS_PARAM_LANGUAGE, &nLanguage, nullptr) ? nLanguage : 4;
    char szValue[SYS_VALUE_SIZE] = {};
    m_strInstallPath = SysGetParam(SYS_PARAM_PATH, szValue, nullptr) ? CString(szValue) : CurrentDirectory();
    if (SysGetParam(SYS_PARAM_HELP_PATH, szValue, nullptr))
        m_strHelpPath = szValue;
    m_traceLog.SetEnabled(m_nTraceOn != 0);
    m_traceLog.SetDirectory(StateDirectory());
    Trace("Tarvic started");
    // French texts are the program's own bundle's second table.
    SetResourceLanguage(m_nLanguage == 0 ? LANGUAGE_FRENCH : LANGUAGE_ENGLISH);
    m_strTitle = LoadConsoleString(IDS_APP_TITLE);
    struct utsname name {};
    if (::uname(&name) != 0)
        AfxMessageBox("Error: GetVersionEx return FALSE!", MB_OK | MB_ICONEXCLAMATION);
    else
        m_strOsVersion = CString(name.sysname) + " " + name.release;
    if (!CreateXmlDocument()) {
        Trace("cannot load DOMDocument. Perhaps bad version of msxml3.dll");
        return FALSE;
    }
    CString strDirectory;
    if (!ParseCommandLine(strDirectory))
        return FALSE;
    if (m_nLaunchMode == LAUNCH_TPF_IN) {
        if (!RunTpfInSteps(strDirectory))
            return FALSE;
    } else {
        if (!CheckSingleInstance() || !CheckUserRights())
            return FALSE;
        RunStepDevSteps();
    }
    if (!LockConfigFolder(m_strConfigDirectory) || !CheckConfigWritable())
        return FALSE;
    Trace("files of the current cofiguration are correclty in read write mode");
    // Before anything reads the configuration, and before its log opens: a restore cut short may have
    // kept the old log aside under a second name. Said once the log is open.
    RecoverUnfinishedSave(true);
    m_logger.OpenLog(m_strConfigDirectory);
    if (!m_strMissingConfig.IsEmpty()) {
        m_strMessage = CheckedFormat(LoadConsoleString(IDS_CONFIG_DIR_MISSING), m_strMissingConfig);
        Trace(m_strMessage);
        m_logger.WriteMessage(m_strMessage, 1);
    }
    // A restore into a new configuration cut short made none: the user is told.
    for (const std::string& strRemoved : m_removedRestores)
        m_logger.WriteMessage(CheckedFormat(LoadConsoleString(IDS_RESTORE_CUT_REMOVED), CString(strRemoved.c_str())), 1);
    ReportDeferredRecoveries();
    m_pAppInfo->Load(m_strInstallPath, m_nLanguage, *m_pXmlDocument);
    if (!m_pAppInfo->GetTitle().IsEmpty())
        m_strTitle = m_pAppInfo->GetTitle();
    ShowSplash();
    m_settings.SetProgramVersion();
    if (!m_settings.Read())
        return FALSE;
    if (m_nSettingsModifiedAtOpen)
        m_settings.SetModified(1);
    if (!CreateMainWindow())
        return FALSE;
    m_logger.WriteMessage(LoadConsoleString(m_settings.GetExpertMode() == 1 ? IDS_ADVANCED_MODE : IDS_NORMAL_MODE), 2);
    m_logger.WriteMessage(LoadConsoleString(IDS_CONFIG_LOADED), 2);
    return TRUE;
}

void CConsoleApp::OnAppAbout()
{
    CAboutDlg dlg(m_pMainFrame);
    dlg.DoModal();
}

void CConsoleApp::ShowSplash()
{
    int nNoSplash = 0;
    if (!SysGetParamInt(SYS_PARAM_NO_SPLASHSCREEN, &nNoSplash, nullptr))
        nNoSplash = 0;
    if (nNoSplash != 0)
        return;
    CStartWindow::EnableStartWindow(TRUE);
    // The picture may be the only window when it goes: that ends nothing.
    const bool bQuitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    struct ST_RESTORE {
        bool b;
        ~ST_RESTORE() { QGuiApplication::setQuitOnLastWindowClosed(b); }
    } restore{bQuitOnLast};
    CStartWindow::ShowStartWindow(nullptr, m_strInstallPath, m_strTitle, m_strVersion);
    QWidget* pSplash = CStartWindow::GetStartWindow();
    if (!pSplash)
        return; // nothing to look at: no reason to wait
    // The pause keeps the event loop running, so the picture paints and a
    // key or click can end it early.
    QEventLoop loop;
    QTimer::singleShot(SPLASH_PAUSE_MS, &loop, &QEventLoop::quit);
    QObject::connect(pSplash, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    CStartWindow::HideStartWindow();
}

BOOL CConsoleApp::RunTpfInSteps(const CString& strDirectory)
{
    if (!m_tpfIn.Load(strDirectory)) {
        m_strMessage.Format("Error: file %s not loaded", strDirectory.GetString());
        Trace(m_strMessage);
        return FALSE;
    }
    // Only the flag it sets counts.
    CTpfOutReader reader(*this);
    reader.IsToBeSynchronized();

    // The host made its lock before starting us; a lock file we would create ourselves means it did not.
    const CString& strName = m_tpfIn.GetParams().ProjectExistanceSemaphoreName;
    std::string strLockDir = CNamedMutex::LockDirectory();
    std::string strLockFile = strLockDir + "/" + CNamedMutex::SafeName(strName.str()) + ".lock";
    std::error_code ec;
    bool bExisted = !strLockDir.empty() && fs::exists(strLockFile, ec);
    auto pHost = std::make_unique<CNamedMutex>(strName.str());
    if (!pHost->IsValid() || (!bExisted && !m_nNoErrorMutex)) {
        pHost.reset();
        if (!bExisted && !strLockDir.empty())
            ::unlink(strLockFile.c_str());
        m_strMessage = CheckedFormat(LoadConsoleString(IDS_HOST_MUTEX_ERROR), strName);
        Trace(m_strMessage);
        AfxMessageBox(m_strMessage);
        return FALSE;
    }
    m_pHostMutex = std::move(pHost);
    m_pHostMutex->Lock(1); // the outcome is not used: the host may hold it

    if (!CheckSingleInstance() || !CheckUserRights())
        return FALSE;
    m_strHostStatus.Empty();
    // Fixed now: a project folder replaced later is refused, not followed.
    m_hostFolder.Fix(m_tpfIn.GetParams().ProjectRelatedPath);
    m_strMessage.Format("File %s successfully loaded", strDirectory.GetString());
    Trace(m_strMessage);
    return OpenHostConfiguration();
}

void CConsoleApp::RunStepDevSteps()
{
    char szValue[SYS_VALUE_SIZE] = {};
    CString strDirectory;
    bool bRecord = false;
    // A rename of the active configuration cut short: the pointer takes the folder's name.
    SysSettleConfigPath(nullptr);
    // A copy of a configuration cut short is no configuration: what it left goes.
    std::string strRoot;
    if (GetConfigRoot(strRoot)) {
        if (int nSwept = SweepConfigRoot(strRoot, &m_removedRestores))
            Trace(CheckedFormat("%d entries left by commands cut short removed from %s", nSwept, CString(strRoot.c_str())));
    }
    if (SysGetParam(SYS_PARAM_CONFIG_PATH, szValue, nullptr)) {
        strDirectory = szValue;
    } else {
        CString strStored = SysGetParam(SYS_PARAM_STORED_DATA, szValue, nullptr) ? CString(szValue)
                                                                                  : DefaultStoredData();
        strStored.TrimRight('/');
        strDirectory = strStored + "/Config/config01";
        bRecord = true;
    }
    std::error_code ec;
    if (!fs::is_directory(strDirectory.GetString(), ec)) {
        // The folder the pointer names is gone: the empty one made in its place is said, once the log is open.
        if (!bRecord)
            m_strMissingConfig = strDirectory;
        ec.clear();
        fs::create_directories(strDirectory.GetString(), ec);
        if (ec && ec != std::errc::file_exists) {
            m_strMessage = CheckedFormat(LoadConsoleString(IDS_CONFIG_DIR_NOT_CREATED), strDirectory,
                                         static_cast<unsigned long>(ec.value()));
            Trace(m_strMessage);
            AfxMessageBox(m_strMessage);
        }
    }
    if (bRecord)
        SysSetParam(SYS_PARAM_CONFIG_PATH, strDirectory.GetString(), nullptr);
    m_strMessage.Format("%s is current configuration directory", strDirectory.GetString());
    Trace(m_strMessage);
    m_strConfigDirectory = strDirectory;
}

int CConsoleApp::ExitInstance()
{
    // Once per run: the destructor calls it again.
    if (m_bExited)
        return 0;
    m_bExited = true;
    // The frame closes its channels before the application ends.
    if (m_pDocTemplate)
        m_pDocTemplate->CloseAllDocuments(TRUE);
    if (m_pMainFrame) {
        CMainFrame* pFrame = m_pMainFrame;
        m_pMainFrame = nullptr;
        if (AfxGetMainWnd() == pFrame)
            AfxSetMainWnd(nullptr);
        pFrame->DestroyWindow();
    }
    // A run that reported no save tells the host that nothing new waits, in the
    // project folder fixed at the start only (never through one replaced since).
    if (m_strHostStatus.IsEmpty() && m_nLaunchMode == LAUNCH_TPF_IN && IsHostProjectUnchanged())
        m_tpfOut.Write(m_nHostSaidSynchronized ? "ToBeSynchronized" : "UpToDate",
                       m_tpfIn.GetParams().ProjectTimeStamp.GetString());
    if (m_pInstanceMutex) {
        m_pInstanceMutex->Unlock();
        m_pInstanceMutex.reset();
    }
    if (m_pHostMutex) {
        m_pHostMutex->Unlock();
        m_pHostMutex.reset();
        Trace("Mutex released");
    }
    m_pAccessDLL.reset();
    ReleaseXmlDocument();
    return 0;
}

BOOL CConsoleApp::CreateXmlDocument()
{
    m_pXmlDocument = std::make_unique<CConsoleXmlDocument>();
    return TRUE;
}

void CConsoleApp::ReleaseXmlDocument()
{
    m_pXmlDocument.reset();
}

BOOL CConsoleApp::ParseCommandLine(CString& strDirectory)
{
    CString strLine = m_strCommandLine;
    strLine.Trim();
    // Switches match without regard to case; the directory keeps its own.
    CString strUpper = strLine;
    strUpper.MakeUpper();
    Trace("Command line: " + strLine);
    if (strUpper == "/STEP_DEV") {
        Trace("Step Dev");
        m_nLaunchMode = LAUNCH_STEP_DEV;
        return TRUE;
    }
    static const char kPrefix[] = "/TPF_IN:";
    if (strUpper.Find(kPrefix) != 0) {
        Trace("unknown command line. Supported command line: /STEP_DEV and /TPF_IN");
        AfxMessageBox(LoadConsoleString(IDS_NOT_STAND_ALONE));
        return FALSE;
    }
    strDirectory = strLine.Mid(static_cast<int>(sizeof kPrefix) - 1);
    strDirectory.TrimLeft();
    m_nLaunchMode = LAUNCH_TPF_IN;
    Trace("Step Final");
    return TRUE;
}

BOOL CConsoleApp::CheckSingleInstance()
{
    // Tested and taken in one step: of two starts at once, only one gets it.
    auto pMutex = std::make_unique<CNamedMutex>(INSTANCE_MUTEX_NAME);
    // No lock folder at all is no second instance: the message names the refused one.
    const std::string strRefused = pMutex->IsValid() || !CNamedMutex::LockDirectory().empty()
                                       ? std::string()
                                       : CNamedMutex::RefusedDirectory();
    if (!strRefused.empty()) {
        m_strMessage = CheckedFormat(LoadConsoleString(IDS_LOCK_FOLDER_REFUSED), strRefused);
        Trace(m_strMessage);
        AfxMessageBox(m_strMessage);
        return FALSE;
    }
    if (!pMutex->IsValid() || pMutex->Lock(0) != WAIT_OBJECT_0) {
        AfxMessageBox(LoadConsoleString(IDS_SECOND_INSTANCE));
        return FALSE;
    }
    m_pInstanceMutex = std::move(pMutex);
    return TRUE;
}

BOOL CConsoleApp::LockConfigFolder(const CString& strFolder)
{
    switch (m_configLock.Take(strFolder)) {
    case CConfigLock::LOCK_TAKEN:
        return TRUE;
    case CConfigLock::LOCK_HELD_ELSEWHERE:
        Trace(CheckedFormat("%s is open in another instance", strFolder));
        AfxMessageBox(LoadConsoleString(IDS_SECOND_INSTANCE));
        return FALSE;
    case CConfigLock::LOCK_NOT_A_FILE:
        m_strMessage = CheckedFormat(LoadConsoleString(IDS_LOCK_FILE_NOT_A_FILE), CConfigLock::LockFilePath(strFolder));
        Trace(m_strMessage);
        AfxMessageBox(m_strMessage);
        return FALSE;
    case CConfigLock::LOCK_NOT_POSSIBLE:
        break;
    }
    // A file system without locks (or no folder yet) guards nothing: the run goes on.
    Trace(CheckedFormat("%s cannot be locked", strFolder));
    return TRUE;
}

BOOL CConsoleApp::CheckUserRights()
{
    DWORD dwRid = GetUserGroupRid();
    if (dwRid == RID_POWER_USERS) {
        m_nPowerUser = 1;
    } else if (dwRid != RID_ADMINISTRATORS) {
        CString strText = LoadConsoleString(IDS_NO_RIGHTS);
        AfxMessageBox(strText, MB_OK | MB_ICONSTOP);
        Trace(strText);
        return FALSE;
    }
    m_strMessage.Format("User logging Windows %lu", static_cast<unsigned long>(dwRid));
    Trace(m_strMessage);
    return TRUE;
}

bool CConsoleApp::CheckConfigWritable()
{
    // The folder itself first: a read-only one would be found out only at the first save.
    struct stat stFolder {};
    if (::stat(m_strConfigDirectory.GetString(), &stFolder) == 0 && S_ISDIR(stFolder.st_mode) &&
        ((stFolder.st_mode & S_IWUSR) == 0 || ::access(m_strConfigDirectory.GetString(), W_OK | X_OK) != 0)) {
        m_strMessage = CheckedFormat(LoadConsoleString(IDS_FOLDER_READ_ONLY), m_strConfigDirectory);
        Trace(m_strMessage);
        AfxMessageBox(m_strMessage);
        return false;
    }
    std::error_code ec;
    for (fs::directory_iterator it(m_strConfigDirectory.GetString(), ec), end; !ec && it != end; it.increment(ec)) {
        struct stat st {};
        if (::stat(it->path().c_str(), &st) != 0 || S_ISDIR(st.st_mode))
            continue;
        // The owner's write bit, as the read-only attribute: root passes access() checks.
        if ((st.st_mode & S_IWUSR) == 0) {
            m_strMessage = CheckedFormat(LoadConsoleString(IDS_FILE_READ_ONLY), it->path().string());
            Trace(m_strMessage);
            AfxMessageBox(m_strMessage);
            return false;
        }
    }
    return true;
}

QWidget* CConsoleApp::GetMainWindow() const
{
    return m_pMainFrame ? m_pMainFrame->GetSafeHwnd() : nullptr;
}

BOOL CConsoleApp::CreateMainWindow()
{
    LoadFrameResources();
    InstallItemSheets();
    auto* pFrame = new CMainFrame;
    AfxSetMainWnd(pFrame);
    if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_CAPTION | WS_THICKFRAME | WS_SYSMENU)) {
        AfxSetMainWnd(nullptr);
        return FALSE;
    }
    m_pMainFrame = pFrame;
    pFrame->SetWindowText(m_strTitle);
    pFrame->ShowWindow(SW_SHOWMAXIMIZED);
    return TRUE;
}

BOOL CConsoleApp::ShowHelpTopic(const char* pszTopic)
{
    if (!IsHelpAvailable())
        return TRUE;
    int nId = 0;
    if (!m_pAppInfo->GetHelpContext(pszTopic, nId)) {
        m_logger.WriteMessage(CheckedFormat(LoadConsoleString(IDS_HELP_ID_NOT_FOUND), pszTopic), 1);
        return FALSE;
    }
    CString strFile = m_pAppInfo->GetHelpFileName();
    while (strFile.Replace("\\\\", "\\") > 0) {
    }
    strFile.Replace('\\', '/');
    CString strPath = m_strHelpPath;
    if (!strPath.IsEmpty() && strPath[strPath.GetLength() - 1] != '/')
        strPath += '/';
    strPath += strFile;
    while (strPath.Replace("//", "/") > 0) {
    }
    std::error_code ec;
    CString strTarget;
    strTarget.Format("%s#%d", strPath.GetString(), nId);
    if (!fs::is_regular_file(strPath.GetString(), ec) || !AfxDesktopOpen(strTarget))
        AfxMessageBox(CheckedFormat(LoadConsoleString(IDS_HELP_NOT_OPENED), strPath));
    return TRUE;
}

void CConsoleApp::SetChannelLimits(const ST_CHANNEL_LIMITS* pLimits)
{
    if (!pLimits)
        return;
    m_dwOutputOffset = pLimits->dwOutputOffset;
    m_dwInputOffset = pLimits->dwInputOffset;
    m_dwMaxConnections = pLimits->dwMaxConnections;
    m_strModuleName = pLimits->pszModuleName ? pLimits->pszModuleName : "";
}

void CConsoleApp::GetChannelLimits(DWORD& dwOutputOffset, DWORD& dwInputOffset, BYTE& byAlignment) const
{
    dwOutputOffset = m_dwOutputOffset;
    dwInputOffset = m_dwInputOffset;
    byAlignment = m_byPlcAlignment;
}

void CConsoleApp::SetChannelStatus(const CHostChannelStatus* pStatus)
{
    if (!pStatus)
        return;
    m_channelStatus = *pStatus;
    // The module sheet checks the address class only of a module that keeps its own address.
    if (m_pMainFrame && m_pMainFrame->GetConfigView())
        if (CMainConfigView::ST_NODE* pNode = m_pMainFrame->GetConfigView()->FindBoardNode(m_nCurrentBoard)) {
            pNode->strAddressMode = pStatus->strAddressMode;
            pNode->dwIpMask = DottedAddress(pStatus->strIpMask);
        }
}

CAccessDLL* CConsoleApp::GetAccessDLL()
{
    if (m_strCurrentProtocolKey.IsEmpty())
        return nullptr;
    int nProtocol = ProtocolOfKey(m_strCurrentProtocolKey);
    CString strName = m_pAppInfo->GetProtocolDllName(nProtocol);
    if (m_pAccessDLL) {
        if (m_pAccessDLL->GetName() == strName)
            return m_pAccessDLL.get();
        m_pAccessDLL.reset();
    }
    m_pAccessDLL = std::make_unique<CAccessDLL>();
    m_pAccessDLL->SetMultiConfig(m_pAppInfo->IsMultiConfig(nProtocol));
    m_pAccessDLL->SetName(strName);
    if (!m_pAccessDLL->LoadPlugin(TRUE)) {
        m_pAccessDLL.reset();
        return nullptr;
    }
    return m_pAccessDLL.get();
}

void CConsoleApp::DeleteChannelConfig(const CString& strProtocolKey, int nBoard, int nChannel, int nBoardType)
{
    if (strProtocolKey.IsEmpty())
        return;
    int nProtocol = ProtocolOfKey(strProtocolKey);
    CString strName = m_pAppInfo->GetProtocolDllName(nProtocol);
    CAccessDLL* pAccess = nullptr;
    std::unique_ptr<CAccessDLL> pTemporary;
    if (m_pAccessDLL && m_pAccessDLL->GetName() == strName) {
        pAccess = m_pAccessDLL.get();
    } else {
        if (m_pAccessDLL && m_pAccessDLL->GetName() != m_pAppInfo->GetDefaultProtocolDllName())
            return;
        pTemporary = std::make_unique<CAccessDLL>();
        pTemporary->SetMultiConfig(m_pAppInfo->IsMultiConfig(nProtocol));
        pTemporary->SetName(strName);
        if (!pTemporary->Load(TRUE))
            return;
        pAccess = pTemporary.get();
    }
    if (!pAccess->LoadForDelete())
        return;
    pAccess->DeleteChannelConfig(static_cast<DWORD>(nBoard), static_cast<DWORD>(nChannel),
                                 static_cast<DWORD>(nBoardType));
}

void CConsoleApp::OpenProtocolConfiguration()
{
    if (m_pAppInfo->GetProtocolConfigMode(m_wCurrentProtocol) != CONFIG_MODE_BY_DLL)
        return;
    CString strKey;
    strKey.Format("PROTOCOL_%d", static_cast<int>(m_wCurrentProtocol));
    SetCurrentProtocolKey(strKey);
    m_pDocTemplate->OpenDocumentFile("DLLCNF", TRUE);
    if (m_pMainFrame)
        m_pMainFrame->SetWindowText(m_strTitle);
}

ST_CONFIG_NODE* CConsoleApp::FindBoardNode(int nBoardNumber)
{
    if (m_pMainFrame && m_pMainFrame->GetConfigView())
        if (ST_CONFIG_NODE* pNode = m_pMainFrame->GetConfigView()->FindBoardNode(nBoardNumber))
            return pNode;
    if (nBoardNumber < 1 || nBoardNumber > 8)
        nBoardNumber = 0; // a node of nothing: type 0, address 0.0.0.0
    ST_CONFIG_NODE& node = m_boardNodes[nBoardNumber];
    node.nKind = 1;
    node.nBoardNumber = nBoardNumber;
    if (nBoardNumber == 1) {
        node.wBoardType = m_settings.GetModuleType();
        std::memcpy(node.byIpAddress, m_settings.GetIpAddress(), sizeof node.byIpAddress);
    }
    return &node;
}

void CConsoleApp::SetModuleIpAddress(int nBoardNumber, const BYTE* pbyAddress)
{
    if (!pbyAddress || nBoardNumber < 1 || nBoardNumber > 8)
        return;
    if (m_pMainFrame && m_pMainFrame->GetConfigView())
        m_pMainFrame->GetConfigView()->SetModuleIpAddress(nBoardNumber, pbyAddress);
    ST_CONFIG_NODE& node = m_boardNodes[nBoardNumber];
    std::memcpy(node.byIpAddress, pbyAddress, sizeof node.byIpAddress);
    if (nBoardNumber == 1) {
        BYTE by[4];
        std::memcpy(by, pbyAddress, sizeof by);
        m_settings.SetIpAddress(by);
    }
}

void CConsoleApp::SetOnlineState(DWORD dwCommMode, DWORD dwModuleState, DWORD dwDiagFlag)
{
    m_dwCommMode = dwCommMode;
    m_dwModuleState = dwModuleState;
    m_dwDiagFlag = dwDiagFlag;
}

void CConsoleApp::ResetMainWindowCaption()
{
    const CString& strTitle = m_pAppInfo->GetTitle();
    if (m_pMainFrame && !strTitle.IsEmpty())
        m_pMainFrame->SetWindowText(strTitle);
}

// ---- Host configuration opening ----

BOOL CConsoleApp::IsFolderEmpty(CString strFolder)
{
    return CFolderCopy::IsEmpty(strFolder);
}

BOOL CConsoleApp::ReadSynchroTimeStamp(CString strFolder, CString& strTimeStamp)
{
    const CString strFile = strFolder + "/" + CTpfOut::SYNCHRO_FILE;
    if (GetPrivateProfileInt("Synchro", "DontUseTimeStamp", 0, strFile.GetString()) == 1)
        return FALSE;
    char szStamp[100] = {};
    GetPrivateProfileString("Synchro", "ProjectTimeStamp", "Empty", szStamp, sizeof szStamp, strFile.GetString());
    if (CString(szStamp) == "Empty")
        return FALSE;
    strTimeStamp = szStamp;
    return TRUE;
}

void CConsoleApp::Fail(const CString& strText, bool bOutput)
{
    Trace(strText);
    AfxMessageBox(strText);
    if (bOutput)
        m_logger.WriteMessage(strText, 0);
}

int CConsoleApp::OpenHostFolder(const CString& strFolder, bool bCreate, bool bOutput)
{
    const ST_TPF_IN_PARAM& host = m_tpfIn.GetParams();
    if (!m_hostFolder.IsFixed())
        m_hostFolder.Fix(host.ProjectRelatedPath);
    const int fd = m_hostFolder.Open(strFolder, bCreate);
    if (fd >= 0 || errno == ENOENT)
        return fd;
    const int nError = errno;
    if (nError == EXDEV)
        Fail(CheckedFormat(LoadConsoleString(IDS_HOST_FOLDER_OUTSIDE), strFolder, host.ProjectRelatedPath), bOutput);
    else if (nError == ESTALE || nError == ELOOP)
        Fail(CheckedFormat(LoadConsoleString(IDS_HOST_FOLDER_REPLACED), strFolder), bOutput);
    else
        Fail(CheckedFormat(LoadConsoleString(IDS_HOST_DIR_NOT_CREATED), strFolder), bOutput);
    errno = nError;
    return -1;
}

bool CConsoleApp::IsHostProjectUnchanged()
{
    if (!m_hostFolder.IsFixed())
        m_hostFolder.Fix(m_tpfIn.GetParams().ProjectRelatedPath);
    const int fd = m_hostFolder.Open(m_tpfIn.GetParams().ProjectRelatedPath, false);
    if (fd < 0) {
        Trace(CheckedFormat("%s is no longer the project folder of the start", m_tpfIn.GetParams().ProjectRelatedPath));
        return false;
    }
    ::close(fd);
    return true;
}

BOOL CConsoleApp::CopyFolderFromHost(CString strSource, CString strDestination, int nMandatory)
{
    // Reached from the project folder fixed at the start, with no link followed:
    // a folder linked to outside the project is not copied.
    const int fd = OpenHostFolder(strSource, false, false);
    if (fd < 0) {
        if (errno != ENOENT)
            return FALSE;
        if (nMandatory == 1)
            Fail(CheckedFormat(LoadConsoleString(IDS_HOST_DIR_ABSENT), strSource), false);
        return nMandatory != 1;
    }
    Trace(CheckedFormat("%s found", strSource));
    CWaitCursor wait;
    const CFolderCopy::EN_RESULT eResult = !CFolderCopy::CreateFolder(strDestination)
                                               ? CFolderCopy::COPY_NOT_CREATED
                                               : CFolderCopy::ReplaceWithFiles(fd, strDestination);
    ::close(fd);
    if (eResult == CFolderCopy::COPY_NOT_CREATED) {
        Trace(CheckedFormat("Cannot create %s", strDestination));
        Fail(CheckedFormat(LoadConsoleString(IDS_OPEN_DIR_NOT_CREATED), strDestination), false);
        return FALSE;
    }
    if (eResult != CFolderCopy::COPY_OK) {
        Fail(CheckedFormat(LoadConsoleString(IDS_COPY_ERROR), strSource, strDestination), false);
        return FALSE;
    }
    Trace("Configuration successfully copied");
    return TRUE;
}

BOOL CConsoleApp::OpenHostConfiguration()
{
    if (m_nLaunchMode == LAUNCH_STEP_DEV)
        return TRUE;
    const ST_TPF_IN_PARAM& host = m_tpfIn.GetParams();
    Trace(CheckedFormat("Opening Mode %s", host.ProjectOpeningMode));
    Trace("Test if copy Kestrane config from Merin directory to Kestrane Directory");
    char szStored[SYS_VALUE_SIZE] = {};
    if (!SysGetParam(SYS_PARAM_STORED_DATA, szStored, nullptr)) {
        AfxMessageBox(LoadConsoleString(IDS_STORED_DATA_NOT_READ));
        return FALSE;
    }
    const CString strName = host.DeviceName + "_" + host.ProjectUniqueID;
    const CString strFolder = WithoutTrailingSeparators(AfxFromStoredPath(szStored)) + "/Config/" + strName;
    // The folder lies directly under "Config" and is recorded by its name: one
    // that is no configuration name could not be made there nor recorded.
    if (!SysIsConfigName(strName.GetString())) {
        Fail(CheckedFormat(LoadConsoleString(IDS_LOCAL_DIR_NOT_CREATED), strFolder), false);
        return FALSE;
    }
    // Another program on this folder is told before anything in it changes; the lock
    // file lies beside the folder, which the "Open" copy replaces.
    CFolderCopy::CreateFolder(WithoutTrailingSeparators(AfxFromStoredPath(szStored)) + "/Config");
    if (!LockConfigFolder(strFolder))
        return FALSE;
    const CString strHostFolder = host.ProjectFilesRelatedSaveDir;
    const CString& strMode = host.ProjectOpeningMode;
    if (strMode == "Recovery") {
        Trace(CheckedFormat("Test if %s exist", strFolder));
        if (IsFolderEmpty(strFolder))
            AfxMessageBox(LoadConsoleString(IDS_LOCAL_CONFIG_NOT_FOUND));
        if (!CFolderCopy::IsFolder(strFolder)) {
            if (!CFolderCopy::CreateFolder(strFolder)) {
                Fail(CheckedFormat(LoadConsoleString(IDS_LOCAL_DIR_NOT_CREATED), strFolder), false);
                return FALSE;
            }
            Trace(CheckedFormat("Create %s", strFolder));
        }
    } else if (strMode == "New") {
        Trace(CheckedFormat("Test if %s exist", strFolder));
        if (CFolderCopy::IsFolder(strFolder)) {
            Trace(CheckedFormat("Delete contents of %s", strFolder));
            if (!DeleteFolderContents(strFolder)) {
                Fail(CheckedFormat(LoadConsoleString(IDS_OPEN_DELETE_ERROR), strFolder), false);
                return FALSE;
            }
        }
        if (!CFolderCopy::CreateFolder(strFolder)) {
            Fail(CheckedFormat(LoadConsoleString(IDS_LOCAL_DIR_NOT_CREATED), strFolder), false);
            return FALSE;
        }
        Trace(CheckedFormat("Create %s", strFolder));
    } else {
        // "Open": the host's copy is wanted unless both are known to be the same.
        bool bCopy = true;
        if (IsFolderEmpty(strFolder)) {
            AfxMessageBox(LoadConsoleString(IDS_HOST_CONFIG_TAKEN));
        } else {
            CString strOwnStamp, strHostStamp;
            if (ReadSynchroTimeStamp(strFolder, strOwnStamp)) {
                Trace(CheckedFormat("TimeStamp in Kestrane directory %s", strFolder));
                if (ReadSynchroTimeStamp(strHostFolder, strHostStamp)) {
                    Trace(CheckedFormat("TimeStamp in Merin Pro directory %s", strHostStamp));
                    if (strOwnStamp == strHostStamp) {
                        bCopy = false;
                    } else if (AfxMessageBox(LoadConsoleString(IDS_UPDATE_FROM_HOST), MB_YESNO | MB_ICONQUESTION) !=
                               IDYES) {
                        // Ours is kept: the next save hands it back to the host.
                        bCopy = false;
                        m_nSettingsModifiedAtOpen = 1;
                    }
                }
            }
        }
        if (bCopy) {
            Trace(CheckedFormat("Start to copy config from %s to %s", strHostFolder, strFolder));
            if (!CopyFolderFromHost(strHostFolder, strFolder, 1))
                return FALSE;
            CopyFolderFromHost(strHostFolder + "/EDS", SingleSeparators(strFolder + "/EDS"), 0);
        }
    }
    char szError[SYS_ERROR_SIZE] = {};
    if (!SysSetParam(SYS_PARAM_CONFIG_PATH, strFolder.GetString(), szError))
        Trace(CheckedFormat("%s not recorded as current configuration directory: %s", strFolder, szError));
    Trace(CheckedFormat("%s written in registry as current configuration directory", strFolder));
    m_strConfigDirectory = strFolder;
    return TRUE;
}

// ---- Save and the report to the host ----

BOOL CConsoleApp::DeleteFolderContents(CString strFolder)
{
    CWaitCursor wait;
    return CFolderCopy::DeleteContents(strFolder);
}

BOOL CConsoleApp::CopyFileToFolder(CString strFile, CString strDestination)
{
    CWaitCursor wait;
    const int fd = OpenHostFolder(strDestination, false, true);
    if (fd < 0)
        return FALSE;
    const BOOL bCopied = CFolderCopy::CopyFileToFolder(strFile, fd);
    ::close(fd);
    if (!bCopied)
        return FALSE;
    Trace(CheckedFormat("Copy file %s to %s", strFile, strDestination));
    return TRUE;
}

BOOL CConsoleApp::CopyFolderContents(CString strSource, CString strDestination, int nMandatory)
{
    const ST_TPF_IN_PARAM& host = m_tpfIn.GetParams();
    if (!CFolderCopy::IsFolder(strSource)) {
        if (nMandatory == 1)
            Fail(CheckedFormat(LoadConsoleString(IDS_DIR_ABSENT), strSource), false);
        return nMandatory != 1;
    }
    Trace(CheckedFormat("%s found", strSource));
    // Reached from the project folder fixed at the start, no link followed, made where missing.
    const int fd = OpenHostFolder(strDestination, true, true);
    if (fd < 0) {
        if (errno == ENOENT)
            Fail(CheckedFormat(LoadConsoleString(IDS_HOST_DIR_NOT_CREATED), strDestination), true);
        return FALSE;
    }
    Trace(CheckedFormat("%s Created", strDestination));
    // Without a save folder of its own the host gives its project folder: the
    // host's project files live there, and are not named as others' files.
    const bool bProjectFolder =
        WithoutTrailingSeparators(strDestination) == WithoutTrailingSeparators(host.ProjectRelatedPath);
    CWaitCursor wait;
    // Only what the previous copy wrote is removed; everything else stays and is named.
    std::vector<CString> kept;
    CDiskFullWatch diskFull;
    const CFolderCopy::EN_RESULT eResult = CFolderCopy::CopyIntoHostFolder(strSource, fd, !bProjectFolder, &kept);
    ::close(fd);
    for (const CString& strName : kept)
        m_logger.WriteMessage(CheckedFormat(LoadConsoleString(IDS_HOST_FILE_KEPT), strName, strDestination), 1);
    if (eResult != CFolderCopy::COPY_OK) {
        Fail(diskFull.IsDiskFull() ? CheckedFormat(LoadConsoleString(IDS_HOST_COPY_DISK_FULL), strSource, strDestination,
                                                   diskFull.GetPlace().c_str())
                                   : CheckedFormat(LoadConsoleString(IDS_COPY_ERROR), strSource, strDestination),
             true);
        return FALSE;
    }
    Trace("Configuration successfully copied");
    return TRUE;
}

BOOL CConsoleApp::CopyConfigFolderToHost(CString strDestination, CString strSource, int nMandatory)
{
    Trace(CheckedFormat("Create Directory %s", strDestination));
    Trace(CheckedFormat("Copy contents of %s to %s", m_strConfigDirectory, strDestination));
    return CopyFolderContents(strSource, strDestination, nMandatory);
}

BOOL CConsoleApp::ReportSaveToHost()
{
    if (m_nLaunchMode == LAUNCH_STEP_DEV)
        return TRUE;
    const ST_TPF_IN_PARAM& host = m_tpfIn.GetParams();
    // Nothing is written through a project folder replaced since the start; the exit writes nothing either.
    if (!IsHostProjectUnchanged()) {
        m_strHostStatus = "InProgess";
        Fail(CheckedFormat(LoadConsoleString(IDS_HOST_FOLDER_REPLACED), host.ProjectRelatedPath), true);
        return FALSE;
    }
    CString strStamp;
    m_tpfOut.GetTimeStamp(&strStamp);
    m_tpfOut.Write("InProgess", strStamp.GetString());
    m_tpfOut.WriteSynchroTimeStamp("InProgess", m_strConfigDirectory.GetString(), strStamp.GetString());
    m_strHostStatus = "InProgess";

    const CString strHostFolder = host.ProjectFilesRelatedSaveDir;
    if (!CopyConfigFolderToHost(strHostFolder, m_strConfigDirectory, 1))
        return FALSE;
    CopyConfigFolderToHost(strHostFolder + "/EDS", m_strConfigDirectory + "/EDS", 0);
    const CString strProject = WithoutTrailingSeparators(host.ProjectRelatedPath);
    CString strXsy;
    GetXsyFileName(strXsy);
    // A file the save did not make is nothing to hand over; one that is there must arrive.
    for (const CString& strFile : {SingleSeparators(m_strConfigDirectory + "/" + strXsy),
                                   SingleSeparators(m_strConfigDirectory + "/" + host.DeviceName + ".BIN")}) {
        std::error_code ec;
        CDiskFullWatch diskFull;
        if (fs::exists(fs::symlink_status(strFile.GetString(), ec)) && !CopyFileToFolder(strFile, strProject)) {
            Fail(diskFull.IsDiskFull() ? CheckedFormat(LoadConsoleString(IDS_HOST_COPY_DISK_FULL), strFile, strProject,
                                                       diskFull.GetPlace().c_str())
                                       : CheckedFormat(LoadConsoleString(IDS_HOST_FILE_NOT_COPIED), strFile, strProject),
                 true);
            return FALSE;
        }
    }

    CString strDone;
    m_tpfOut.GetTimeStamp(&strDone);
    m_tpfOut.Write("ToBeSynchronized", strDone.GetString());
    m_tpfOut.WriteSynchroTimeStamp("ToBeSynchronized", m_strConfigDirectory.GetString(), strDone.GetString());
    m_tpfOut.WriteSynchroTimeStamp("ToBeSynchronized", strHostFolder.GetString(), strDone.GetString());
    m_strHostStatus = "ToBeSynchronized";
    return TRUE;
}

void CConsoleApp::WriteProtocolListing(int nBoard, int nChannel)
{
    CProtocolListing(*this).Write(nBoard, nChannel);
}

BOOL CConsoleApp::RecoverUnfinishedSave(bool bLater)
{
    if (m_strConfigDirectory.IsEmpty())
        return TRUE;
    // A journal names the device library by its role: the library is known before any journal is read.
    char szStored[SYS_VALUE_SIZE] = {};
    CString strLibrary;
    if (SysGetParam(SYS_PARAM_STORED_DATA, szStored, nullptr) && szStored[0] != '\0') {
        strLibrary = szStored;
        strLibrary.TrimRight('/');
        strLibrary += CString("/") + SYS_EDS_LIBRARY_FOLDER;
        tarvic::SetSaveRootFolder(SAVE_ROOT_LIBRARY, strLibrary.str(), {SAVE_LIBRARY_CATALOGUE});
    }
    CDiskFullWatch diskFull;
    const tarvic::ST_SAVE_RECOVERY recovery = tarvic::RecoverUnfinishedSave(m_strConfigDirectory.str());
    const BOOL bComplete = recovery.bComplete || !recovery.bFound ? TRUE : FALSE;
    m_deferredRecoveries.push_back({m_strConfigDirectory, recovery, diskFull.IsDiskFull()});
    // An import cut short in the library is finished before the plug-in reads its catalogue.
    if (!strLibrary.IsEmpty()) {
        diskFull.Reset();
        const tarvic::ST_SAVE_RECOVERY library = tarvic::RecoverUnfinishedSave(strLibrary.str());
        // An import finished or undone is told by the library's load, which names its files: here only
        // what went wrong.
        const bool bDone = library.bFound && library.bComplete && !library.bRefused && !library.bRemovedOther &&
                           library.leftChanged.empty() && library.foreignTemps.empty();
        if (!bDone)
            m_deferredRecoveries.push_back({strLibrary, library, diskFull.IsDiskFull()});
    }
    if (!bLater)
        ReportDeferredRecoveries();
    return bComplete;
}

void CConsoleApp::ReportDeferredRecoveries()
{
    std::vector<ST_DEFERRED_RECOVERY> deferred;
    deferred.swap(m_deferredRecoveries);
    for (const ST_DEFERRED_RECOVERY& d : deferred)
        ReportRecovery(d.strFolder, d.recovery, d.bDiskFull);
}

BOOL CConsoleApp::ReportRecovery(const CString& strFolder, const tarvic::ST_SAVE_RECOVERY& recovery, bool bDiskFull)
{
    for (const std::string& strTaken : recovery.foreignTemps)
        if (m_namedEntries.insert(strTaken).second)
            m_logger.WriteMessage(CheckedFormat(LoadConsoleString(IDS_TEMP_NAME_TAKEN), CString(strTaken.c_str())), 1);
    if (!recovery.bFound)
        return TRUE;
    if (recovery.bRefused) {
        if (m_namedEntries.insert(recovery.strJournal).second)
            ReportRefusedJournal(recovery.strJournal);
    } else if (recovery.bRemovedOther)
        m_logger.WriteMessage(CheckedFormat(LoadConsoleString(IDS_SAVE_JOURNAL_REMOVED), CString(recovery.strJournal.c_str())), 1);
    else if (recovery.bComplete && recovery.bCommitted)
        m_logger.WriteMessage(
            CheckedFormat(LoadConsoleString(recovery.bRestore ? IDS_RESTORE_FINISHED : IDS_SAVE_FINISHED), strFolder), 1);
    else if (recovery.bComplete)
        m_logger.WriteMessage(CheckedFormat(LoadConsoleString(recovery.bRestore ? IDS_RESTORE_RECOVERED : IDS_SAVE_RECOVERED),
                                            strFolder, recovery.nRestored),
                              1);
    else
        m_logger.WriteMessage(CheckedFormat(LoadConsoleString(bDiskFull ? IDS_SAVE_NOT_RECOVERED_DISK_FULL
                                                                        : IDS_SAVE_NOT_RECOVERED),
                                            strFolder, CString(recovery.strFailed.c_str())),
                              0);
    // A library file another configuration wrote since the save was cut short is newer than its old copy.
    for (const std::string& strLeft : recovery.leftChanged)
        m_logger.WriteMessage(CheckedFormat(LoadConsoleString(IDS_LIBRARY_FILE_KEPT), strFolder, CString(strLeft.c_str())), 1);
    Trace(recovery.bRefused    ? "a save journal of another origin was left as it is"
          : recovery.bComplete ? "an unfinished save was rolled back"
                               : "an unfinished save could not be rolled back");
    return recovery.bComplete ? TRUE : FALSE;
}

void CConsoleApp::ReportRefusedJournal(const std::string& strJournal)
{
    // Refused for who could have written it, the user is told who, and how to make the place safe when the
    // journal may be the user's own; else it is no save's journal.
    const tarvic::ST_JOURNAL_WRITERS writers = tarvic::JournalWriters(strJournal);
    const CString strFile(strJournal.c_str());
    const CString strPath(writers.strPath.c_str());
    CString strText;
    switch (writers.enWho) {
    case tarvic::EN_JOURNAL_WRITERS::OtherOwner:
        strText = CheckedFormat(LoadConsoleString(IDS_SAVE_JOURNAL_OTHERS), strFile, CString(writers.strOwner.c_str()));
        break;
    case tarvic::EN_JOURNAL_WRITERS::FolderOwner:
        strText = CheckedFormat(LoadConsoleString(IDS_SAVE_JOURNAL_FOLDER_OWNER), strFile, strPath,
                                CString(writers.strOwner.c_str()));
        break;
    case tarvic::EN_JOURNAL_WRITERS::Everyone:
        strText = CheckedFormat(LoadConsoleString(IDS_SAVE_JOURNAL_EVERYONE), strFile, strPath, strPath, strPath);
        break;
    case tarvic::EN_JOURNAL_WRITERS::SharedGroup: {
        std::string strOthers;
        for (size_t i = 0; i < writers.others.size() && i < 5; ++i)
            strOthers += (i == 0 ? "" : ", ") + writers.others[i];
        if (writers.others.size() > 5)
            strOthers += ", ...";
        strText = CheckedFormat(LoadConsoleString(IDS_SAVE_JOURNAL_GROUP), strFile, CString(writers.strGroup.c_str()),
                                strPath, CString(strOthers.c_str()), strPath, strPath);
        break;
    }
    case tarvic::EN_JOURNAL_WRITERS::Own:
        strText = CheckedFormat(LoadConsoleString(IDS_SAVE_JOURNAL_REFUSED), strFile);
        break;
    }
    m_logger.WriteMessage(strText, 0);
}

BOOL CConsoleApp::StampModificationDate()
{
    if (IsActiveConfiguration())
        return UpdateConfigDLL();
    // Another configuration than the active one: its own date, in its own folder (a folder
    // that is no configuration of the manager's, without "DescCnf.ini", gets none).
    const CString strDesc = m_strConfigDirectory + "/" + kDescCnfFile;
    struct stat st {};
    if (::lstat(strDesc.GetString(), &st) != 0)
        return TRUE;
    return WriteDescCnf(strDesc.GetString(), kDescModif, ConfigDateToday());
}

bool CConsoleApp::IsActiveConfiguration() const
{
    // The same folder, however either was named.
    char szActive[SYS_VALUE_SIZE] = {};
    struct stat stActive {}, stOwn {};
    return SysGetParam(SYS_PARAM_CONFIG_PATH, szActive, nullptr) && ::stat(szActive, &stActive) == 0 &&
           ::stat(m_strConfigDirectory.GetString(), &stOwn) == 0 && stActive.st_dev == stOwn.st_dev &&
           stActive.st_ino == stOwn.st_ino;
}

BOOL CConsoleApp::SaveAllModified()
{
    if (m_nSavingSuppressed == 1)
        return TRUE;
    if (m_nSaveWithoutPrompt == 0) {
        int nAnswer = AfxMessageBox(LoadAppString(static_cast<UINT>(m_nSavePromptId)),
                                    MB_YESNOCANCEL | MB_ICONQUESTION);
        if (nAnswer == IDCANCEL)
            return FALSE;
        if (nAnswer != IDYES)
            return TRUE;
    }
    m_nSaveWithoutPrompt = 1;
    // What is modified now stays so unless the save ends new: each document clears its flag (the
    // plug-in's among them) as it is written, before the steps after it can still fail.
    std::vector<CDocument*> modified;
    for (int i = 0; m_pDocTemplate && i < m_pDocTemplate->GetDocumentCount(); ++i)
        if (CDocument* pDoc = m_pDocTemplate->GetDocument(i); pDoc->IsModified())
            modified.push_back(pDoc);
    const int nSettingsModified = m_settings.IsModified();
    BOOL bSaved = TRUE;
    BOOL bBlocked = FALSE;
    std::string strRefusedJournal;
    const unsigned nErrorsBefore = m_logger.GetErrorCount();
    // A full disk anywhere in the save (the plug-in's files among them) is said, with the file it struck.
    CDiskFullWatch diskFull;
    {
        // The channels' files and "configuration.ini" are one save: all new, or all as they were.
        CSaveTransaction save(m_strConfigDirectory.str());
        // A journal left by another save is dealt with first: a journal it cannot follow stops the save
        // before any part of it runs, and is the one thing said.
        bBlocked = !save.CanBegin();
        bSaved = !bBlocked && (m_pDocTemplate ? m_pDocTemplate->SaveAllModified() : TRUE);
        // Settings that could not be written are a failed save: nothing is handed on.
        if (bSaved && !m_settings.Write())
            bSaved = FALSE;
        // The listing tells what was saved: it is new exactly when the rest is.
        if (bSaved)
            WriteProtocolListing();
        // So does the configuration's modification date.
        if (bSaved && !StampModificationDate())
            bSaved = FALSE;
        if (!bSaved)
            save.SetFailed();
        bSaved = save.Commit() && bSaved;
        strRefusedJournal = save.GetRefusedJournal();
    }
    if (!bSaved) {
        // The files are as before the save: so are the flags. Only the documents still open are touched.
        for (int i = 0; m_pDocTemplate && i < m_pDocTemplate->GetDocumentCount(); ++i)
            if (auto* pDoc = dynamic_cast<CDocTag*>(m_pDocTemplate->GetDocument(i));
                pDoc && std::find(modified.begin(), modified.end(), pDoc) != modified.end())
                pDoc->SetTagModified();
        if (nSettingsModified != 0)
            m_settings.SetModified(nSettingsModified);
    }
    if (bSaved) {
        // Errors written while the channels were saved are parts the files do not hold: the files are
        // written all the same (the user's work is kept), but the save does not say all went well.
        const unsigned nErrors = m_logger.GetErrorCount() - nErrorsBefore;
        if (nErrors == 0)
            m_logger.WriteMessage(LoadConsoleString(IDS_CONFIG_SAVED), 2);
        else
            m_logger.WriteMessage(
                CheckedFormat(LoadConsoleString(IDS_CONFIG_SAVED_WITH_ERRORS), static_cast<int>(nErrors)), 1);
        Trace("configuration saved in Kestrane config directory");
        ReportSaveToHost();
    } else if (bBlocked && !strRefusedJournal.empty()) {
        ReportRefusedJournal(strRefusedJournal);
    } else if (diskFull.IsDiskFull()) {
        m_logger.WriteMessage(CheckedFormat(LoadConsoleString(IDS_SAVE_DISK_FULL), diskFull.GetPlace().c_str()), 0);
        if (!strRefusedJournal.empty())
            ReportRefusedJournal(strRefusedJournal);
    } else {
        m_logger.WriteMessage(LoadConsoleString(IDS_SAVE_ERROR), 2);
        if (!strRefusedJournal.empty())
            ReportRefusedJournal(strRefusedJournal);
    }
    m_nSaveWithoutPrompt = 0;
    return bSaved;
}
