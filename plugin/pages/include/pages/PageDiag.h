// CPageDiag: the "Diagnostic" page of a device, a module of its chassis or a
// local slave while the channel is in diagnostic mode. It polls the channel's
// communication module every 500 ms for the state, counters and data of the
// node's I/O connections (or of the local slave) and shows them.
#pragma once

#include "pages/HelpPage.h"
#include "pages/controls/MFCCtrlEditDump.h"
#include "pages/controls/MFCCtrlList.h"

#include "nethra/Nethra.h"

#include "vantor/AppToolsLnk.h"

#include "platform/ui/Controls.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/TreeCtrl.h"

#include <vector>

class CAppParam;
class CAppParamGroup;
class CAppResources;

// The driver's diagnostic functions the page calls; tests put a fake in.
class CDiagPageDriver
{
public:
    virtual ~CDiagPageDriver() = default;
    virtual DWORD GetIOCnxStat(DWORD dwAdrIP, WORD wId, ST_DIAG_IO_CNX_STAT* pSt, WORD* pwLength, DWORD* pdwStatus);
    virtual DWORD GetInputIOCnx(DWORD dwAdrIP, WORD wId, ST_DIAG_IN_OUT* pInOut, DWORD* pdwStatus);
    virtual DWORD GetOutputIOCnx(DWORD dwAdrIP, WORD wId, ST_DIAG_IN_OUT* pInOut, DWORD* pdwStatus);
    virtual DWORD GetLocalSlaveStat(DWORD dwAdrIP, WORD wId, ST_DIAG_IO_CNX_STAT* pSt, WORD* pwLength,
                                    DWORD* pdwStatus);
    virtual DWORD GetInputLocalSlave(DWORD dwAdrIP, WORD wId, ST_DIAG_IN_OUT* pInOut, DWORD* pdwStatus);
    virtual DWORD GetOutputLocalSlave(DWORD dwAdrIP, WORD wId, ST_DIAG_IN_OUT* pInOut, DWORD* pdwStatus);
    virtual DWORD SetIOCnxDiagCounters(DWORD dwAdrIP, WORD wId, DWORD* pdwStatus);
    virtual DWORD SetLocalSlaveDiagCounters(DWORD dwAdrIP, WORD wId, DWORD* pdwStatus);
    virtual DWORD SetIOCnxCheckingTime(DWORD dwAdrIP, WORD wId, WORD wState, DWORD* pdwStatus);
    virtual DWORD SetLocalSlaveCheckingTime(DWORD dwAdrIP, WORD wId, WORD wState, DWORD* pdwStatus);
};

// Replaces the driver the pages call (null: the network driver); returns the previous one.
CDiagPageDriver* SetDiagPageDriver(CDiagPageDriver* pDriver);

// One value of a status record: the list key and its text.
struct ST_DIAG_FIELD {
    const char* pszKey;
    CString strText;
    BOOL bConnectionLevel; // not read for a rack-optimisation entry
};

// The record's values in the order the page writes them (without the packet rates).
std::vector<ST_DIAG_FIELD> DecodeDiagRecord(const ST_DIAG_IO_CNX_STAT& st);
// Production plus consumption counter, wrapping at 32 bits.
DWORD DiagPacketSum(const ST_DIAG_IO_CNX_STAT& st);
// TRUE for the keys of the list's section headings.
BOOL IsDiagHeadingKey(const CString& strKey);

// The packets counted in the last second: each refresh (500 ms) compares the
// counter sum with the one kept two refreshes earlier.
class CDiagPacketRate
{
public:
    void Reset();
    // FALSE while there is nothing to compare yet.
    BOOL Next(DWORD dwSum, DWORD& dwPackets);

private:
    DWORD m_dwCountA = 0xFFFFFFFF;
    DWORD m_dwCountB = 0xFFFFFFFF;
    BYTE m_byPhase = 1;
};

class CPageDiag : public CHelpPage
{
public:
    enum : UINT { IDD = 20151, ID_TIMER = 1475, TIMER_PERIOD = 500 };
    enum : int {
        IDC_STATUS = 11200, IDC_REFRESH_COUNT = 11199, IDC_REFRESH_500 = 11119, IDC_TREE = 11128,
        IDC_DUMP_INPUT = 11184, IDC_DUMP_OUTPUT = 11187, IDC_LIST = 11173, IDC_GROUP_INPUT = 11189,
        IDC_GROUP_OUTPUT = 11188, IDC_LABEL_LENGTH_IN = 11198, IDC_LABEL_LENGTH_OUT = 11197,
        IDC_LENGTH_IN = 11196, IDC_LENGTH_OUT = 11195, IDC_LABEL_STATUS_IN = 11185, IDC_LABEL_STATUS_OUT = 11190,
        IDC_STATUS_IN = 11186, IDC_STATUS_OUT = 11191, IDC_NO_INFO = 11192, IDC_GROUP_COUNTERS = 11194,
        IDC_COUNTERS_REFRESH = 11193, IDC_COUNTERS_RESET = 11121, IDC_DESCRIPTION = 13515, IDC_GROUP_STATUS = 13524
    };
    enum EN_MODE : int { EN_MODE_DEVICE = 0, EN_MODE_MODULE = 1, EN_MODE_HEAD_MODULE = 2, EN_MODE_LOCAL_SLAVE = 3 };
    enum : int { IMAGE_DEVICE = 0, IMAGE_CONNECTION = 1, IMAGE_IO_DATA = 6 };

    CPageDiag(CAppParam* pNode, CAppResources* pResources);
    ~CPageDiag() override;

    CString GetPageClass() const { return "CPageDiag"; }
    EN_MODE GetMode() const { return m_nMode; }
    DWORD GetModuleAddress() const { return m_dwAdrIP; }
    CAppParamGroup* GetDiagValues() const { return m_pDiagValues; }
    CTreeCtrl& GetTree() { return m_tree; }
    CMFCCtrlList& GetList() { return m_list; }
    CMFCCtrlEditDump& GetInputDump() { return m_dumpInput; }
    CMFCCtrlEditDump& GetOutputDump() { return m_dumpOutput; }

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    void StopOnCancel() override;
    CAppParamGroup* GetHelpProfile() override;
    CString GetHelpTopic() override;

protected:
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnTimer(UINT_PTR nIDEvent) override;

private:
    static void StyleRows(CMFCCtrlList* pList);
    void StartTimer();
    void StopTimer();
    void FillTree();
    void AddNodeItems(CAppParamGroup* pNode);
    void ShowForSelection();
    void Show(int nId, BOOL bShow);
    void Tick();
    void ReadNow();
    // Every value row shown empty as not read, for the reason given.
    void MarkValueRowsNotRead(const CString& strReason);
    void ClearValueRows(const CString& strReason);
    CString NotReadReason(CAppParam* pParam) const;
    void SetNotRead(const char* pszKey);
    void RefreshItem(CAppParamGroup* pGroup);
    void RefreshData(CAppParamGroup* pGroup);
    BOOL ReadStat(CAppParamGroup* pGroup, ST_DIAG_IO_CNX_STAT& st);
    BOOL ReadData(CAppParamGroup* pGroup, BOOL bInput, ST_DIAG_IN_OUT& io);
    // The identifier the module knows the item by; FALSE when it has none.
    BOOL ItemIdentifier(CAppParamGroup* pGroup, WORD& wId, BOOL bBoxWhenMissing);
    void SetValue(const char* pszKey, const CString& strText);
    void SetStatusText(const CString& strText);
    void ReportFailure(CAppParamGroup* pGroup, const CString& strText);
    CAppParamGroup* SelectedGroup(int* pnImage = nullptr);
    void OnReset();
    void OnCountersRefresh();

    CEdit m_editStatus;
    CStatic m_staticRefreshCount;
    CString m_strRefreshCount;
    CButton m_checkRefresh;
    CTreeCtrl m_tree;
    CMFCCtrlEditDump m_dumpInput;
    CMFCCtrlEditDump m_dumpOutput;
    CMFCCtrlList m_list;
    CAppResources* m_pResources;
    CAppParamGroup* m_pChassis = nullptr;
    CAppParamGroup* m_pDevice = nullptr;
    CAppParam* m_pNode;
    EN_MODE m_nMode = EN_MODE_DEVICE;
    CImageList m_images;
    CImageList m_listImages;
    BOOL m_bInTick = FALSE;
    UINT_PTR m_nTimer = 0;
    CAppAutoPtr<CAppParamGroup> m_pDiagValues;
    int m_nLastRefreshCheck = -1;
    CDiagPacketRate m_packetRate;
    DWORD m_dwAdrIP = 0;
    DWORD m_dwRefreshCounter = 0;
    CString m_strNotRead;     // why the value rows shown empty were not read; empty after a read
    CString m_strReadFailure; // why the last status read failed
    BOOL m_bRackEntry = FALSE; // the last read was a module's rack-optimisation entry
};
