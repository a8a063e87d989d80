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

// The connection page is built; its header stays reachable from here.
#include "pages/PageConnection.h"

#include "pages/PageOnlineAddress.h"
