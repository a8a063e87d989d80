#include "DocChan.h"

#include "AccessDLL.h"
#include "ConfigInfoCallbacks.h"
#include "ConsoleApp.h"
#include "ConsoleResources.h"
#include "FrameResources.h"
#include "Resource.h"
#include "TreeViewChan.h"

#include "platform/DiskFull.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/WaitCursor.h"

#include <cstring>
#include <utility>

IMPLEMENT_DYNCREATE(CDocChan, CDocTag)

namespace {
CDocChan::OpenChannelFunction& ChannelOpener()
{
    static CDocChan::OpenChannelFunction s_pfn;
    return s_pfn;
}

template <class T> std::uintptr_t Address(T* p)
{
    return reinterpret_cast<std::uintptr_t>(p);
}
} // namespace

CDocChan::CDocChan() = default;

// The configuration tree shows the channel closed once it exists.
CDocChan::~CDocChan() = default;

CDocChan::OpenChannelFunction CDocChan::SetOpenChannelFunction(OpenChannelFunction pfn)
{
    OpenChannelFunction previous = std::move(ChannelOpener());
    ChannelOpener() = std::move(pfn);
    return previous;
}

void CDocChan::SetTitle(LPCTSTR lpszTitle)
{
    CDocTag::SetTitle(lpszTitle);
    if (CConsoleApp* pApp = AfxGetConsoleApp())
        pApp->ResetMainWindowCaption();
}

BOOL CDocChan::IsModified()
{
    if (m_nTagModified == 1)
        return TRUE;
    if (m_pAccessDLL)
        return m_pAccessDLL->UserConfigIsModified();
    return m_bModified;
}

void CDocChan::SetModifiedFlag(BOOL bModified)
{
    m_bModified = bModified;
}

BOOL CDocChan::OnOpenDocument(LPCTSTR lpszPathName)
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return FALSE;
    pApp->ResetMainWindowCaption();
    m_strDocPath = lpszPathName;
    m_pAccessDLL = pApp->GetAccessDLL();
    if (!m_pAccessDLL)
        return FALSE;
    m_nProtocol = static_cast<short>(pApp->GetCurrentProtocol());

    ST_CONFIG_NODE* pNode = pApp->FindBoardNode(m_nBoard);
    ST_BOARD_TYPE_INFO boardInfo{};
    pApp->GetAppInfo().GetTabCardInfo(boardInfo, pNode->wBoardType);

    ST_CONFIG_INFO info;
    std::memset(&info, 0, sizeof info);
    info.dwSize = sizeof(ST_CONFIG_INFO);
    info.dwBoard = static_cast<DWORD>(m_nBoard);
    info.dwBoardType = pNode->wBoardType;
    info.dwChannel = static_cast<DWORD>(m_nChannel);
    info.dwProtocol = static_cast<DWORD>(m_nProtocol);
    info.dwExpertMode = pApp->GetSettings().GetExpertMode() ? 1 : 0;
    info.dwSupportMode = 0;
    info.wVersion = CONFIG_INFO_VERSION;
    info.dwConverted = pApp->GetSettings().IsConverted() ? 1 : 0;
    info.pModuleIpAddress = Address(pNode->byIpAddress);
    info.pfnSetIpAddress = reinterpret_cast<std::uintptr_t>(&ConfigInfoSetIpAddress);
    info.pfnSetOnlineState = reinterpret_cast<std::uintptr_t>(&ConfigInfoSetOnlineState);
    info.pfnSetChannelLimits = reinterpret_cast<std::uintptr_t>(&ConfigInfoSetChannelLimits);
    info.byAlignment = pApp->GetPlcAlignment();
    info.dwLaunchMode = static_cast<DWORD>(pApp->GetLaunchMode());
    info.pfnSetChannelStatus = reinterpret_cast<std::uintptr_t>(&ConfigInfoSetChannelStatus);
    info.pTpfInParam = Address(&pApp->GetTpfIn().GetParams());

    m_pAccessDLL->UserConfigSetInfo(&info);
    m_pAccessDLL->EquipListSetProtocol(m_nProtocol);
    // Outside a host launch the mode is the plug-in's own default, "Open".
    CString strMode = pApp->GetTpfInParams().ProjectOpeningMode;
    if (strMode.IsEmpty())
        strMode = "Open";
    // The host's word, in the user's language (the check of the exchange admits only these three).
    for (const auto& [pszMode, nId] : {std::pair{"New", IDS_OPENING_MODE_NEW}, std::pair{"Open", IDS_OPENING_MODE_OPEN},
                                       std::pair{"Recovery", IDS_OPENING_MODE_RECOVERY}})
        if (strMode == pszMode) {
            strMode = LoadConsoleString(nId);
            break;
        }
    pApp->GetLogger().WriteMessage(CheckedFormat(LoadConsoleString(IDS_OPENING_MODE), strMode), 2);
    return OpenChannel();
}

BOOL CDocChan::OpenChannel()
{
    // A save cut short by a crash is undone before the channel is read.
    if (CConsoleApp* pApp = AfxGetConsoleApp())
        pApp->RecoverUnfinishedSave();
    if (m_pChannelView)
        return m_pChannelView->OpenChannel();
    if (ChannelOpener())
        return ChannelOpener()(*this);
    CConsoleApp* pApp = AfxGetConsoleApp();
    DWORD dwModified = 0;
    DWORD dwBoardType = pApp ? pApp->FindBoardNode(m_nBoard)->wBoardType : 0;
    m_pAccessDLL->UserConfigOpen(static_cast<DWORD>(m_nBoard), static_cast<DWORD>(m_nChannel), dwBoardType, nullptr,
                                 &dwModified, GetTagDatabase());
    // The devices are declared; now the items come: none yet for a new project, else from the item files.
    if (pApp && pApp->GetTpfInParams().ProjectOpeningMode == "New") {
        GetTagDatabase()->EnableItems();
    } else if (!GetTagDatabase()->LoadConfTag()) {
        SetTagModified();
    }
    return TRUE;
}

BOOL CDocChan::OnSaveDocument(LPCTSTR)
{
    CWaitCursor wait;
    if (!m_pAccessDLL)
        return FALSE;
    // Every file of the channel is replaced, or none: a failed part puts the old ones back.
    CConsoleApp* pApp = AfxGetConsoleApp();
    CSaveTransaction save(pApp ? pApp->GetConfigDirectory() : "");
    CDiskFullWatch diskFull;
    // A journal it cannot follow stops the save before any part of it runs.
    BOOL bSaved = save.CanBegin() && m_pAccessDLL->UserConfigSave() && SaveConfTag() && save.Commit();
    // Saved alone, it says what journal or full disk stopped it; inside the program's whole save, that save does.
    if (!bSaved && pApp && CSaveTransaction::Current() == &save && !save.GetRefusedJournal().empty())
        pApp->ReportRefusedJournal(save.GetRefusedJournal());
    else if (!bSaved && pApp && CSaveTransaction::Current() == &save && diskFull.IsDiskFull())
        pApp->GetLogger().WriteMessage(
            CheckedFormat(LoadConsoleString(IDS_SAVE_DISK_FULL), diskFull.GetPlace().c_str()), 0);
    // Items the file writer could not write stay to be saved (and asked about at exit).
    m_nTagModified = bSaved ? 0 : 1;
    return bSaved;
}

void CDocChan::OnCloseDocument()
{
    if (m_pAccessDLL)
        m_pAccessDLL->UserConfigClose();
    CConsoleApp* pApp = AfxGetConsoleApp();
    CDocTag::OnCloseDocument(); // may delete this
    if (pApp)
        pApp->ResetMainWindowCaption();
}

BOOL CDocChan::SaveModified()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (pApp && pApp->GetSaveWithoutPrompt() == 1)
        return DoSave(m_strPathName, FALSE);
    UINT nPrompt = pApp ? static_cast<UINT>(pApp->GetSavePromptId()) : IDS_SAVE_MODIFICATIONS;
    switch (AfxMessageBox(LoadAppString(nPrompt), MB_YESNOCANCEL)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoSave(m_strPathName, FALSE);
    default:
        return TRUE;
    }
}

void CDocChan::OnFileSave()
{
    if (IsModified())
        DoSave(m_strPathName, FALSE);
    // Saved or not, the listing shows what the plug-in holds.
    if (CConsoleApp* pApp = AfxGetConsoleApp())
        pApp->WriteProtocolListing(m_nBoard, m_nChannel);
}

void CDocChan::WriteChannelListing(CFile* pFile)
{
    if (m_pAccessDLL)
        m_pAccessDLL->UserConfigWriteChannelLSTFile(pFile);
}
