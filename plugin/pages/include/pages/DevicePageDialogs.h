// The small dialogs of the device pages: the connection to add, the EDS of a
// generic device, the direction of a synchronisation, and the modeless busy
// window of long library loads (it disables its owner while shown).
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/TypeAhead.h"

#include <memory>

struct XML_ELEMENT;
class CAppParamGroup;
class CUserParamConnection;

class CSelectConnectionDlg : public CDialog
{
public:
    static constexpr UINT IDD = 280;
    static constexpr int IDC_CONNECTIONS = 11142;

    explicit CSelectConnectionDlg(CWnd* pParent = nullptr);

    void SetNode(CAppParamGroup* pNode) { m_pNode = pNode; }
    void SetRack(CAppParamGroup* pRack) { m_pRack = pRack; }
    void SetDevice(CAppParamGroup* pDevice) { m_pDevice = pDevice; }
    CUserParamConnection* GetSelection() const { return m_pSelected; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CComboBox m_cboConnections;
    int m_nSelection = -1;

private:
    CAppParamGroup* m_pNode = nullptr;
    CAppParamGroup* m_pRack = nullptr;
    CAppParamGroup* m_pDevice = nullptr;
    CUserParamConnection* m_pSelected = nullptr;
};

class CChooseEdsDlg : public CDialog
{
public:
    static constexpr UINT IDD = 11491;
    static constexpr int IDC_EDS = 11490;

    explicit CChooseEdsDlg(CWnd* pParent = nullptr);
    XML_ELEMENT* GetSelection() const { return m_pSelected; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    CComboBox m_cboEds;
    int m_nSelection = 0;

private:
    XML_ELEMENT* m_pSelected = nullptr;
};

class CSynchronizeDlg : public CDialog
{
public:
    static constexpr UINT IDD = 284;
    static constexpr int IDC_SEND = 11149;
    static constexpr int IDC_RECEIVE = 11150;

    explicit CSynchronizeDlg(CWnd* pParent = nullptr);
    void DoDataExchange(CDataExchange* pDX) override;

    // 0 send the values to the device, 1 take the device's.
    int m_nDirection = 0;
};

class CWaitLoadDlg : public CDialog
{
public:
    static constexpr UINT IDD = 11302;
    static constexpr int IDC_LINE = 11144;
    static constexpr int IDC_TITLE = 11143;

    CWaitLoadDlg();
    ~CWaitLoadDlg() override;
    CWaitLoadDlg(const CWaitLoadDlg&) = delete;
    CWaitLoadDlg& operator=(const CWaitLoadDlg&) = delete;

    // Shown with its two texts already in place: the waiting messages it lets run draw it whole.
    void Show(const CString& strLine = CString(), const CString& strTitle = CString());
    // The lower and the upper line; both let the waiting messages run first.
    void SetText1(const CString& strText);
    void SetText2(const CString& strText);
    BOOL IsOwnerDisabled() const { return m_bOwnerDisabled; }

    void OnCancel() override;
    BOOL DestroyWindow() override;

private:
    void GiveOwnerBack();
    void SetLine(const CString& strText);

    CWnd* m_pOwner = nullptr;
    BOOL m_bOwnerDisabled = FALSE;
    // What the user types while the load runs goes to the owner once it has the keyboard back.
    std::unique_ptr<CTypeAhead> m_pTypeAhead;
};

// The library loads and EDS analyses show a CWaitLoadDlg from now on.
void InstallWaitLoadDlg();
// Registers the dialogs' templates (once).
void RegisterDevicePageDialogs();
