// CPageParamOnline: the "Online Parameters" page of a device or of a module of
// its chassis. It lists the EDS parameters that carry a CIP path, resets them
// to the EDS defaults, and synchronises them with the device: every value is
// read, compared, then sent to the device or taken from it.
#pragma once

#include "pages/HelpPage.h"
#include "pages/controls/MFCCtrlList.h"

#include "user/DriverAccess.h"

#include "vantor/AppVariant.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"

class CAppParam;
class CAppParamGroup;
class CAppResources;

// The explicit requests the page sends; tests put a fake in.
class CParamRequestSender
{
public:
    virtual ~CParamRequestSender() = default;
    virtual BOOL Send(DWORD dwAddress, const ST_EM_REQUEST* pRequest, const ST_EM_REQUEST* pWrapper, DWORD dwTimeout,
                      BYTE byRouteSize, const BYTE* pbyRoute, const BYTE* pbyData, WORD wDataLength, BYTE* pbyReply,
                      WORD wReplySize, WORD* pwReplyLength, DWORD* pdwStatus, DWORD* pdwExtStatus,
                      DWORD* pdwGeneralStatus, BYTE* pbyAdditionalStatus);
};
CParamRequestSender* SetParamRequestSender(CParamRequestSender* pSender);

// Asks which way to synchronise (0 send, 1 receive); FALSE when cancelled. The
// synchronise dialog by default; tests put a script in.
using PFN_CHOOSE_SYNCHRONIZE = BOOL (*)(int& nDirection);
PFN_CHOOSE_SYNCHRONIZE SetSynchronizeChooser(PFN_CHOOSE_SYNCHRONIZE pfn);

class CPageParamOnline : public CHelpPage
{
public:
    enum : UINT { IDD = 20144 };
    enum : int {
        IDC_LIST = 13605, IDC_GET_EDS_VALUES = 11122, IDC_SYNCHRONIZE = 11129, IDC_DESCRIPTION = 13515,
        IDC_DESCRIPTION_GROUP = 13524
    };

    CPageParamOnline(CAppParam* pParam, CAppResources* pResources);
    ~CPageParamOnline() override;

    CString GetPageClass() const { return "CPageParamOnline"; }
    const CPtrArray& GetParams() const { return m_arParams; }
    CMFCCtrlList& GetList() { return m_listParams; }

    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    CAppParamGroup* GetHelpProfile() override;

protected:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

private:
    struct ST_ROW {
        CAppParam* pParam = nullptr;
        CString strPath;
        BOOL bPath = FALSE;
        CByteArray arrRead;
        CByteArray arrConfigured;
        CAppVariant vRead;
        CAppVariant vConfigured;
        BOOL bRead = FALSE;
    };

    void FillParamList();
    void OnGetValuesFromEds();
    void OnSynchronize();
    void Synchronize();
    BOOL ReadRow(DWORD dwAddress, ST_ROW& row);
    BOOL WriteRow(DWORD dwAddress, ST_ROW& row);
    BOOL SendParamRequest(const CString& strPath, DWORD dwAddress, CAppParam* pParam, UINT nCommand, BYTE byService,
                          WORD& wReplyLength, BYTE* pbyReply, WORD wDataLength, const BYTE* pbyData);
    void RewriteValues();

    CEdit m_editDescription;
    CButton m_btnGetEdsValues;
    CButton m_btnSynchronize;
    CMFCCtrlList m_listParams;
    CAppParamGroup* m_pDevice = nullptr;
    CAppParam* m_pParam;
    BYTE m_bIsDevice = 1;
    CPtrArray m_arParams;
    CAppResources* m_pResources;
};
