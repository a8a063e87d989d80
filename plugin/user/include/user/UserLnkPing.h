// CUserLnkPing ("Link Ping"): pings an IPv4 address once or in a loop on a
// worker thread, one result line per ping. The worker touches no widget: its
// lines and its end reach the window as queued calls, and the window's own
// manual-reset event stops it; closing joins it.
#pragma once

#include "vantor/AppLnkSheet.h"

#include "platform/Collections.h"
#include "platform/Sync.h"

#include <QPointer>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <thread>

class CAppCtrlButton;
class CAppCtrlCheck;
class CAppCtrlList;
class CAppMaskAddrCtl;
class QObject;

class CUserLnkPing : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CUserLnkPing)

public:
    enum : UINT
    {
        IDD = 20153,
        IDC_ADDRESS = 11225,
        IDC_PING = 11121,
        IDC_LOOP = 11119,
        IDC_STOP_ON_ERROR = 11120,
        IDC_CLEAR = 11174,
        IDC_LIST = 13606,
    };
    // Texts of the result lines and the list's heading.
    enum : unsigned
    {
        IDS_PING_FAST = 11457,
        IDS_PING_SLOW = 11458,
        IDS_PING_TIMEOUT = 11459,
        IDS_PING_HEADING = 11460,
    };
    // The list is trimmed to this many lines before each new one.
    static constexpr int MAX_LINES = 500;

    // Its window's template in the language set, made once (opening the window makes it too).
    static void RegisterTemplate();

    CUserLnkPing();
    ~CUserLnkPing() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    BOOL OnUserChange(UINT nID) override;

    void OnPing();
    void OnLoop();
    // Ends the loop and joins its thread.
    void StopThread();
    BOOL IsThreadRunning() const { return m_bThreadRunning; }

    // The ping itself: the driver's unless a test sets one.
    using PingFunction = std::function<BOOL(DWORD dwAddress, DWORD* pdwRoundTrip, BYTE* pbyTtl, BYTE* pbyBytes)>;
    static PingFunction SetPingFunction(PingFunction fn);

    DECLARE_REGISTER_CLASS()

private:
    void ThreadPing();
    // One ping; the line goes to the window as a queued call.
    void DoPing();
    void AddLine(const CString& strLine);
    void LoopEnded();
    void ReadAddress();

    CByteArray m_arrAddress;
    CAppMaskAddrCtl* m_pAddress = nullptr;
    CAppCtrlButton* m_pPing = nullptr;
    CAppCtrlCheck* m_pLoop = nullptr;
    CAppCtrlButton* m_pClear = nullptr;
    CAppCtrlCheck* m_pStopOnError = nullptr;
    CAppCtrlList* m_pList = nullptr;
    std::atomic<BOOL> m_bStopOnError{FALSE};
    std::atomic<BOOL> m_bLoopMode{FALSE};
    std::atomic<BOOL> m_bThreadRunning{FALSE};
    std::atomic<BOOL> m_bClosing{FALSE};
    // The width of each line, oldest first, and what the column was last fitted to: fitting it measures
    // every line, so it is fitted again only when the widest line or the list's width changes.
    std::deque<int> m_dqLineWidths;
    int m_nFittedWidest = -1;
    int m_nFittedView = -1;
    CEvent m_stop{true, false};
    std::thread m_thread;
    // Receives the worker's queued calls on the user-interface thread; gone
    // with the window, so that late calls are dropped.
    std::unique_ptr<QObject> m_pReceiver;
};
