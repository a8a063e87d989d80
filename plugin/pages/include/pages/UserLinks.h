// The link windows of the module's TCP/IP, DHCP and SNMP settings and of the
// EDS numeric and path parameters, created by their titles from the profiles.
#pragma once

#include "vantor/AppToolsLnk.h"
#include "vantor/AppLnkParamArray.h"
#include "vantor/AppLnkParamList.h"

#include "platform/Collections.h"
#include "platform/ui/ImageList.h"

class CAppCtrlCheck;
class CAppCtrlCombo;
class CAppCtrlStatic;
class CAppParamGroup;
class CAppRuleMultiColumns;

// "Link Big_Group": the module's TCPIP group as a list, with the address mode.
class CUserLnkTCPIPProperties : public CAppLnkParamList
{
    DECLARE_DYNCREATE(CUserLnkTCPIPProperties)
public:
    enum : UINT { IDD_TCPIP = 20135, IDC_MODE = 11111, IDC_MODE_LABEL = 11112 };
    void OnUserCreate() override;
    BOOL OnUserInit() override;
    BOOL OnUserExit() override;
    BOOL OnUserChange(UINT nID) override;
    void ShowAddressMode(DWORD dwMode);
    DECLARE_REGISTER_CLASS()

private:
    CAppCtrlCombo* m_pCombo = nullptr;
    CAppCtrlStatic* m_pStatic = nullptr;
    CAppParamGroup* m_pGroup = nullptr;
};

// One device's address settings as the module's DHCP server hands them out.
struct ST_DHCP_SAVED_DEVICE
{
    CAppParam* pIpAddress = nullptr;
    CAppParam* pEnableDhcp = nullptr;
    CAppParam* pDhcpType = nullptr;
    CAppParam* pMacAddress = nullptr;
    CAppParam* pHost = nullptr;
    CAppParam* pAutoLink = nullptr;
    CAppParamGroup* pDevice = nullptr; // borrowed
};

// "Link DHCP List": the channel's enabled devices and the server switch.
class CUserLnkDHCPList : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CUserLnkDHCPList)
public:
    enum : UINT { IDD_DHCP = 20155, IDC_DISABLE = 11119, IDC_LIST = 13605 };
    CUserLnkDHCPList();
    ~CUserLnkDHCPList() override;
    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    BOOL OnUserChange(UINT nID) override;
    CString OnUserToolTips(UINT) override { return CString(); }
    BOOL GetCustomInPlaceParam(CAppParam*& pParam, int nRow, int nColumn, BOOL bBegin) override;
    void OnCancel() override;
    void FillList();
    void SaveDevices();
    DECLARE_REGISTER_CLASS()

private:
    CAppAutoPtr<CAppRuleMultiColumns> m_pMultiColumns;
    CPtrArray m_arSaved;
    BOOL m_bRestored = FALSE;
    CAppCtrlCheck* m_pCheck = nullptr;
    CImageList m_imageList;
};

// "Link SNMP": the SNMP group as a list whose four title rows stand out.
class CUserLnkSNMP : public CAppLnkParamList
{
    DECLARE_DYNCREATE(CUserLnkSNMP)
public:
    enum : UINT { IDD_SNMP = 20154 };
    static constexpr COLORREF TITLE_BACKGROUND = 0xFFCC00; // red 0, green 204, blue 255
    void OnUserCreate() override;
    void OnUserActive() override;
    DECLARE_REGISTER_CLASS()

private:
    CAppParamGroup* m_pGroup = nullptr;
};

// "Link NumEIP": one EDS numeric parameter, in engineering units when scaled.
class CUserLnkParamNumEIP : public CAppLnkSheet
{
    DECLARE_DYNCREATE(CUserLnkParamNumEIP)
public:
    enum : UINT {
        IDD_NUMEIP = 20149, IDC_DEFAULT = 13501, IDC_MAXIMUM = 13521, IDC_MINIMUM = 13522, IDC_UNIT = 13525,
        IDC_VALUE = 13605
    };
    void OnUserCreate() override;
    BOOL OnUserInit() override;
    void OnUserActive() override;
    BOOL OnUserExit() override;
    BOOL OnUserChange(UINT nID) override;
    CString OnUserToolTips(UINT) override { return CString(); }
    DECLARE_REGISTER_CLASS()

private:
    CString m_strMin;
    CString m_strMax;
};

// "Link ARRAYPARAMPATH": an EDS path in the dump editor, bounded by the EDS sizes.
class CUserLnkParamPath : public CAppLnkParamArray
{
    DECLARE_DYNCREATE(CUserLnkParamPath)
public:
    BOOL OnUserInit() override;
    DECLARE_REGISTER_CLASS()
};

// Registers the five windows; once is enough.
BOOL RegisterUserLinkClasses();
// The four page templates, registered on first use.
void RegisterUserLinkTemplates();
