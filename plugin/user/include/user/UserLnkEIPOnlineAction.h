// CUserLnkEIPOnlineAction ("Link Online EIP Action"): sends an explicit CIP
// request to a device, once on the user-interface thread or every 500 ms on
// a worker thread, and shows the reply as a dump and the statuses as text.
// The worker touches no widget: its texts reach the window as queued calls;
// the window's own manual-reset event stops it, and closing joins it.
#pragma once

#include "vantor/AppLnkSheet.h"

#include "platform/Collections.h"
#include "platform/Sync.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

class CAppCtrlButton;
class CAppCtrlCheck;
class CAppCtrlCombo;
class CAppCtrlEditDump;
class CAppCtrlEditNumeric;
class CAppCtrlEditString;
class CAppCtrlStatic;
class CAppMaskAddrCtl;
class QObject;

class CUserLnkEIPOnlineAction : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CUserLnkEIPOnlineAction)

public:
    enum : UINT
    {
        IDD = 20136,
        IDC_PATH = 11105,
        IDC_ENTER_PATH = 11108,
        IDC_ATTRIBUTE_CHECK = 11109,
        IDC_STATUS = 11095,
        IDC_CONTINUE = 11119,
        IDC_CONNECTED = 11168,
        IDC_UNCONNECTED = 11169,
        IDC_COUNTER = 11196,
        IDC_ADDRESS = 11225,
        IDC_RECEIVE = 13426,
        IDC_DATA = 13473,
        IDC_SERVICE_NAME = 13475,
        IDC_SERVICE_NUMBER = 13481,
        IDC_CLASS = 13484,
        IDC_INSTANCE = 13487,
        IDC_ATTRIBUTE = 13490,
        IDC_SEND = 13492,
    };
    // Largest path and data the editors hand to a request.
    static constexpr int MAX_PATH_BYTES = 256;
    static constexpr int MAX_DATA_BYTES = 511;

    // Its window's template in the language set, made once (opening the window makes it too).
    static void RegisterTemplate();

    CUserLnkEIPOnlineAction();
    ~CUserLnkEIPOnlineAction() override;

    void OnUserCreate() override;
    BOOL OnUserInit() override;
    BOOL OnUserExit() override;
    BOOL OnUserChange(UINT nID) override;
    void OnUserError(UINT, BOOL) override {}

    void BuildPath();
    void Send();
    void EnableInputs(BOOL bEnable);
    void OnServiceSelect();
    void OnEnterPath();
    void OnAttributeCheck();
    void OnContinue();
    BOOL ValidateObjectFields();
    // Ends the repeated requests and joins their thread.
    void StopThread();
    BOOL IsThreadRunning() const { return m_bThreadRunning; }
    DWORD GetSendMode() const { return m_dwSendMode; }

    // The message router request: service, path size in words, the path
    // (an odd one padded with one zero byte) and the data.
    static std::vector<std::uint8_t> BuildRequest(BYTE byService, const CByteArray& arrPath, const CByteArray& arrData);

    DECLARE_REGISTER_CLASS()

private:
    struct ST_REQUEST_COPY
    {
        BYTE abyAddress[4] = {};
        std::vector<std::uint8_t> request;
        DWORD dwSendMode = 0;
    };
    // FALSE (after its box) when "Number" is not a service code.
    BOOL ReadService(BYTE& byService);
    BOOL ReadAddress(BYTE* pbyAddress);
    void StartThread();
    void SendThread(ST_REQUEST_COPY copy);
    void ShowReply(const CString& strStatus, const CByteArray& arrData, DWORD dwCount, BOOL bCount);

    DWORD m_dwClass = 0;
    DWORD m_dwInstance = 0;
    DWORD m_dwAttribute = 0;
    BOOL m_bAttribute = FALSE;
    DWORD m_dwSendMode = 0;
    BOOL m_abEnabled[10] = {};
    bool m_bPathReadOnly = true;
    bool m_bDataReadOnly = false;

    CAppMaskAddrCtl* m_pAddress = nullptr;
    CAppCtrlEditNumeric* m_pClass = nullptr;
    CAppCtrlEditNumeric* m_pInstance = nullptr;
    CAppCtrlCheck* m_pAttributeCheck = nullptr;
    CAppCtrlEditNumeric* m_pAttribute = nullptr;
    CAppCtrlEditNumeric* m_pNumber = nullptr;
    CAppCtrlCombo* m_pName = nullptr;
    CAppCtrlCheck* m_pEnterPath = nullptr;
    CAppCtrlEditDump* m_pPath = nullptr;
    CAppCtrlEditDump* m_pData = nullptr;
    CAppCtrlCheck* m_pConnected = nullptr;
    CAppCtrlCheck* m_pUnconnected = nullptr;
    CAppCtrlButton* m_pSend = nullptr;
    CAppCtrlCheck* m_pContinue = nullptr;
    CAppCtrlStatic* m_pCounter = nullptr;
    CAppCtrlEditDump* m_pReceive = nullptr;
    CAppCtrlEditString* m_pStatus = nullptr;

    std::atomic<BOOL> m_bThreadRunning{FALSE};
    std::atomic<BOOL> m_bClosing{FALSE};
    CEvent m_stop{true, false};
    std::thread m_thread;
    // Receives the worker's queued calls on the user-interface thread; gone
    // with the window, so that late calls are dropped.
    std::unique_ptr<QObject> m_pReceiver;
};
