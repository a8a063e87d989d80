// CPageOnlineInfo: the "Module Information" page. It reads what the channel's
// module, a device on the network or a module of a device's chassis reports
// about itself (Identity, Connection Manager, TCP/IP Interface, Ethernet
// Link), shows it in a private copy of a shipped group, compares the identity
// with the configuration and can reset the device or module.
#pragma once

#include "pages/HelpPage.h"
#include "pages/controls/MFCCtrlList.h"

#include "nethra/Nethra.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ImageList.h"

#include <vector>

class CAppParam;
class CAppParamGroup;
class CAppResources;

// The driver's object reads the page calls; tests put a fake in.
class CInfoPageDriver
{
public:
    virtual ~CInfoPageDriver() = default;
    virtual DWORD GetIdentity(DWORD dwAdrIP, ST_DIAG_IDENTITY* p, WORD* pwLength, DWORD* pdwStatus);
    virtual DWORD GetConnectionManager(DWORD dwAdrIP, ST_DIAG_CONNECTION_MANAGER* p, WORD* pwLength,
                                       DWORD* pdwStatus);
    virtual DWORD GetTcpIp(DWORD dwAdrIP, ST_DIAG_TCP_IP* p, WORD* pwLength, DWORD* pdwStatus);
    virtual DWORD GetEthernetLink(DWORD dwAdrIP, ST_DIAG_ETHERNET_LINK* p, WORD* pwLength, DWORD* pdwStatus);
};

// Replaces the driver the page calls (null: the network driver); returns the previous one.
CInfoPageDriver* SetInfoPageDriver(CInfoPageDriver* pDriver);

// A routed Get_Attributes_All reply of the Identity object, read only inside
// what arrived; the name takes min(length byte, 32, what is left) characters.
// FALSE when the fixed fields are not all there.
BOOL DecodeIdentityReply(const BYTE* pReply, int nLength, ST_DIAG_IDENTITY& st);
// The text of the TCP/IP configuration capability bits.
CString TcpIpCapabilityText(DWORD dwCapability);

class CPageOnlineInfo : public CHelpPage
{
public:
    enum EN_KIND : int { EN_KIND_MODULE = 0, EN_KIND_DEVICE = 1, EN_KIND_MODULE_IN_CHASSIS = 2 };
    enum : UINT { IDD = 20142 };
    enum : int {
        IDC_REFRESH = 11131, IDC_RESET = 11145, IDC_IDENTITY = 11179, IDC_MANAGER = 11180, IDC_TCPIP = 11181,
        IDC_ETHERNET = 11182, IDC_OBJECT_GROUP = 11183, IDC_LIST = 13605, IDC_DESCRIPTION = 13515,
        IDC_DESCRIPTION_GROUP = 13524
    };

    CPageOnlineInfo(CAppParam* pParam, CAppResources* pResources, const char* pszTopic);
    ~CPageOnlineInfo() override;

    void SetKind(EN_KIND nKind) { m_nKind = nKind; }
    CString GetPageClass() const { return "CPageOnlineInfo"; }
    int GetObject() const { return m_nObject; }
    CAppParamGroup* GetInfoGroup() const { return m_pInfoGroup; }
    CMFCCtrlList& GetList() { return m_listInfo; }

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    CAppParamGroup* GetHelpProfile() override;
    void SelectInfoObject(int nObject);

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

private:
    static void SizeColumns(CMFCCtrlList* pList);
    void OnRefresh();
    void OnResetDevice();
    BOOL GetDeviceAddress(DWORD& dwAddress);
    CAppParamGroup* DeviceOfModule() const;
    void MarkUnknown();
    // Writes a value and clears its "unknown" flag; a key the group lacks is skipped.
    void Write(const char* pszKey, DWORD dwValue);
    void WriteText(const char* pszKey, const CString& strText);
    void WriteBytes(const char* pszKey, const BYTE* pBytes, int nCount);
    void WriteIdentity(const ST_DIAG_IDENTITY& st);
    void ReportReadFailure(DWORD dwStatus, BOOL bToOutput);
    // After a read the device answered: the values it did not give are shown as not given.
    void ReadDone();
    void ReadIdentity();
    void CheckIdentity(const ST_DIAG_IDENTITY& st);
    void ReadModuleIdentity();
    void ReadModuleFlexStatus(const CByteArray& arrAddress, int nSlot);
    // The shared start of the object reads: marks the values unknown and reads the record; FALSE,
    // with the failure shown, when there is nothing to write.
    template <class T>
    BOOL FetchRecord(DWORD (CInfoPageDriver::*pfnGet)(DWORD, T*, WORD*, DWORD*), T& st);
    void ReadConnectionManager();
    void ReadTcpIpInterface();
    void ReadEthernetLink();

    CButton m_btnRefresh;
    CButton m_btnReset;
    int m_nRadio = -1;
    CMFCCtrlList m_listInfo;
    CAppParam* m_pParam;
    CAppResources* m_pResources;
    EN_KIND m_nKind = EN_KIND_DEVICE;
    int m_nObject = 0;
    BOOL m_bReadOnOpen = FALSE; // the first read, when the page first opens online
    CAppParamGroup* m_pInfoGroup = nullptr;
    CString m_strNotRead; // why the values shown empty were not read
    int m_nAdapterKind = 2;
    CImageList m_listImages;
};
