// The node pages that the sheets hold, as stand-ins until each page is built:
// a help page that names its class and carries its help topic and tab
// caption. Each real page replaces its stand-in class here.
#pragma once

#include "pages/HelpPage.h"

class CAppParam;
class CAppParamGroup;
class CAppResources;
class CEDSSheet;

class CStandInPage : public CHelpPage
{
public:
    // The template the stand-ins share (one label that names the class).
    static constexpr UINT IDD_STAND_IN = 20990;
    static constexpr int IDC_STAND_IN_LABEL = 1000;

    CStandInPage(const char* pszClass, const char* pszTopic, const CString& strCaption, CAppParam* pParam,
                 CAppResources* pResources);

    CString GetPageClass() const { return m_strClass; }
    CString GetCaption() const { return m_strCaption; }
    CAppParam* GetParam() const { return m_pParam; }
    // The profile of the page's parameter.
    CAppParamGroup* GetHelpProfile() override;
    BOOL OnInitDialog() override;

protected:
    CString m_strClass;
    CString m_strCaption;
    CAppParam* m_pParam;
    CAppResources* m_pResources;
};

class CPageOnlineInfo : public CStandInPage
{
public:
    enum EN_KIND : int { EN_KIND_MODULE = 0, EN_KIND_DEVICE = 1, EN_KIND_MODULE_IN_CHASSIS = 2 };
    CPageOnlineInfo(CAppParam* pParam, CAppResources* pResources, const char* pszTopic);
    void SetKind(EN_KIND nKind) { m_nKind = nKind; }
    EN_KIND GetKind() const { return m_nKind; }

private:
    EN_KIND m_nKind = EN_KIND_MODULE;
};

class CPageDiag : public CStandInPage
{
public:
    CPageDiag(CAppParam* pParam, CAppResources* pResources);
};

class CPageGeneralModule : public CStandInPage
{
public:
    CPageGeneralModule(CAppParam* pParam, CAppResources* pResources);
};

class CPageConnection : public CStandInPage
{
public:
    CPageConnection(CAppParam* pParam, CAppResources* pResources);
};

class CPageParamOnline : public CStandInPage
{
public:
    CPageParamOnline(CAppParam* pParam, CAppResources* pResources);
};

// Seeing the chassis is what a new device's sheet asks before it takes OK.
class CPageChassis : public CStandInPage
{
public:
    CPageChassis(CAppParam* pDevice, CAppResources* pResources, BOOL bAddModule = FALSE);
    BOOL IsAddModuleMode() const { return m_bAddModule; }
    BOOL OnInitDialog() override;

private:
    BOOL m_bAddModule;
};

class CPageDeviceGeneral : public CStandInPage
{
public:
    CPageDeviceGeneral(CAppParam* pParam, CAppResources* pResources);
};

class CPageOnlineAddress : public CStandInPage
{
public:
    CPageOnlineAddress(CAppParam* pParam, CAppResources* pResources);
};
