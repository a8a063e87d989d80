// CAboutDlg: the program's title, version and manufacturer, the legal
// warning, and the licence document in the user's language.
#pragma once

#include "Label.h"

#include "platform/ui/Dialog.h"

class CAboutDlg : public CDialog
{
public:
    enum : UINT { IDD = 286 };
    enum : int { IDC_TITLE = 5404, IDC_WARNING = 5405, IDC_MANUFACTURER = 5406, IDC_VERSION = 5407,
                 IDC_LICENSE = 5370 };
    static constexpr UINT IDS_LEGAL_WARNING = 168;

    explicit CAboutDlg(CWnd* pParent = nullptr);

    CLabel m_title;
    CString m_strManufacturer;
    CString m_strVersion;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnLicense();
    // The licence document's path for a help folder and language (0 French).
    static CString LicensePath(const CString& strHelpPath, int nLanguage);
};
