// CPageDeviceGeneral: the first page of a device's sheet. It edits the
// device's designation (name, number, linked network settings, active
// configuration, comment), lists its network settings, and pings the device
// once or in a loop while online. The loop runs on a thread of its own that
// touches no widget: lines and button states reach the page by queued calls.
#pragma once

#include "pages/HelpPage.h"
#include "pages/controls/MFCCtrlList.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ListCtrl.h"

#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

class CAppParam;
class CAppParamGroup;
class CAppResources;

class CPageDeviceGeneral : public CHelpPage
{
public:
    static constexpr UINT IDD = 11011;
    static constexpr int IDC_NAME = 11018;
    static constexpr int IDC_NUMBER = 11019;
    static constexpr int IDC_COMMENT = 11020;
    static constexpr int IDC_ACTIVE = 11022;
    static constexpr int IDC_LINK = 11087;
    static constexpr int IDC_CHANGE_EDS = 11159;
    static constexpr int IDC_PING = 11121;
    static constexpr int IDC_LOOP = 11119;
    static constexpr int IDC_STOP_ON_ERROR = 11120;
    static constexpr int IDC_CLEAR = 11174;
    static constexpr int IDC_RESULTS = 11118;
    static constexpr int IDC_PARAMS = 13605;
    static constexpr int MAX_RESULT_LINES = 500;

    // One echo: TRUE on success, with the time in ms, the TTL and the bytes sent.
    using PingFunction = std::function<BOOL(const BYTE* pbyAddress, DWORD* pdwTime, BYTE* pbyTtl, BYTE* pbyBytes)>;
    // Tests script the echo; an empty function asks the driver. Returns the previous one.
    static PingFunction SetPingFunction(PingFunction fn);

    CPageDeviceGeneral(CAppParam* pParam, CAppResources* pResources);
    ~CPageDeviceGeneral() override;

    CAppParamGroup* GetHelpProfile() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void StopOnCancel() override { StopPing(); }

    void OnLinkParameters();
    void OnNumberChange();
    void OnNameChange();
    // Asks, lets the user choose a library EDS and replaces the device by one
    // built from it; the sheet ends with Cancel once the old device is replaced.
    void OnChangeEdsFile();
    void OnPing();
    void OnLoop();
    void StopPing();
    BOOL IsLoopRunning() const { return m_bLoopRunning; }

    CEdit m_edtName;
    CEdit m_edtComment;
    CComboBox m_cboNumber;
    CButton m_chkLink;
    CButton m_chkActive;
    CButton m_btnChangeEds;
    CButton m_btnPing;
    CButton m_chkLoop;
    CButton m_chkStopOnError;
    CButton m_btnClear;
    CListCtrl m_lstResults;
    CMFCCtrlList m_lstParams;
    CString m_strName;
    CString m_strComment;

private:
    void InitLinkParameters(DWORD dwNumber);
    void SetFlagOf(const char* pszKey, BOOL bReadOnly);
    void RefreshList();
    BOOL ReadAddress(BYTE aby[4]);
    // Runs on the calling thread; the line goes to the page by a queued call.
    void DoPing(const BYTE aby[4]);
    void OnPingResult();
    void ClearResults();
    void Post(std::function<void()> fn);
    static void DecorateList(CMFCCtrlList* pList);

    CAppParamGroup* m_pParam;
    CAppResources* m_pResources;
    BOOL m_bDhcpServerOff = FALSE;
    // Its state's image decorates the DHCP text row.
    CAppParam* m_pEquipmentState = nullptr;
    CImageList m_listImages;
    std::thread m_thread;
    std::atomic<BOOL> m_bStopPing{FALSE};
    std::atomic<BOOL> m_bLoopRunning{FALSE};
    std::atomic<BOOL> m_bLoop{FALSE};
    std::atomic<BOOL> m_bStopOnError{FALSE};
    std::mutex m_mutexPending;
    std::deque<CString> m_lstPending;
    // The width of each result line, oldest first, and what the column was last fitted to: fitting it
    // measures every line, so it is fitted again only when the widest line or the list's width changes.
    std::deque<int> m_dqResultWidths;
    int m_nFittedWidest = -1;
    int m_nFittedView = -1;
    // Queued calls check it: the page may be gone when they run.
    std::shared_ptr<std::atomic<bool>> m_pAlive = std::make_shared<std::atomic<bool>>(true);
};
