/*
 * Shows the About dialog from a JSON template that is registered once per process. The constructor
 * registers the template. OnInitDialog picks the warning text by language and dresses the title
 * label. It sets the caption, then pushes the manufacturer and version into their fields through
 * DoDataExchange. OnCommand sends a click on the licence button to OnLicense. OnLicense builds the
 * path with LicensePath, checks that the file exists, hands it to the desktop viewer, and reports
 * any errno in a message box.
 */
#include "AboutDlg.h"
#include "platform/ui/TemplateSource.h"

#include "AppInfo.h"
#include "ConsoleApp.h"
#include "FrameResources.h"
#include "Resource.h"

#include "platform/DesktopOpen.h"
#include "platform/Format.h"
#include "platform/MessageBox.h"

#include <cerrno>
#include <sys/stat.h>

namespace {

// The dialog id and control ids must stay equal to IDD and the IDC_ values in the header. Controls
// with id -1 are labels and separators that the code never reaches by id.
const char kTemplate[] = R"JSON({"format": "tarvic-dialogs", "version": 1, "dialogs": [
 {"id": 286, "title": "About Tarvic", "size": [250, 160], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
  "controls": [
   {"id": 5404, "class": "STATIC", "text": "Tarvic", "style": ["SS_CENTER"], "rect": [10, 8, 230, 16]},
   {"id": -1, "class": "STATIC", "text": "", "style": ["SS_ETCHEDHORZ"], "rect": [10, 28, 230, 2]},
   {"id": -1, "class": "STATIC", "text": "Tarvic Version:", "style": [], "rect": [14, 38, 70, 10]},
   {"id": 5407, "class": "STATIC", "text": "", "style": ["SS_SUNKEN"], "rect": [90, 36, 146, 12]},
   {"id": -1, "class": "STATIC", "text": "Manufacturer:", "style": [], "rect": [14, 56, 70, 10]},
   {"id": 5406, "class": "STATIC", "text": "", "style": ["SS_SUNKEN"], "rect": [90, 54, 146, 12]},
   {"id": -1, "class": "STATIC", "text": "", "style": ["SS_ETCHEDHORZ"], "rect": [10, 74, 230, 2]},
   {"id": 5405, "class": "STATIC", "text": "", "style": ["SS_CENTER"], "rect": [14, 80, 222, 40]},
   {"id": -1, "class": "STATIC", "text": "", "style": ["SS_ETCHEDHORZ"], "rect": [10, 124, 230, 2]},
   {"id": 5370, "class": "BUTTON", "text": "See License ...", "style": ["WS_TABSTOP"], "rect": [10, 136, 80, 14]},
   {"id": 2, "class": "BUTTON", "text": "Close", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [180, 136, 60, 14]}]}
]})JSON";

const char kWarning[] = "Warning: this computer program is protected by copyright law and international treaties. "
                        "Unauthorized reproduction or distribution of this program, or any portion of it, may "
                        "result in severe civil and criminal penalties.";
// Chosen in OnInitDialog when the application's language is 0. With no application object, the
// English text is used.
const char kWarningFr[] = "Avertissement : ce programme est protégé par la loi sur le droit d'auteur et les traités "
                          "internationaux. Toute reproduction ou distribution non autorisée de ce programme, ou "
                          "d'une partie de celui-ci, expose à des poursuites civiles et pénales.";

// The function-local static makes the template load happen on the first call only, whether from
// the constructor or from the template source below. The template text passes through Localised
// before it is loaded.
void RegisterTemplate()
{
    static const bool s_bDone = CDialogTemplates::LoadJson(AfxGetThisInstance(), Localised(QByteArray(kTemplate)));
    (void)s_bDone;
}

} // namespace

// The template is registered before the dialog window can be created from IDD.
CAboutDlg::CAboutDlg(CWnd* pParent) : CDialog(IDD, pParent) { RegisterTemplate(); }

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // With UpdateData(FALSE), the two members are copied into the sunken static fields. Without an
    // application object, both stay empty.
    DDX_Text(pDX, IDC_MANUFACTURER, m_strManufacturer);
    DDX_Text(pDX, IDC_VERSION, m_strVersion);
}

BOOL CAboutDlg::OnInitDialog()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    // Language 0 means French, as in LicensePath. No application object means English.
    const bool bFrench = pApp && pApp->GetLanguage() == 0;
    SetDlgItemText(IDC_WARNING, bFrench ? kWarningFr : kWarning);
    // The label must be attached before it is dressed.
    m_title.SubclassDlgItem(IDC_TITLE, this);
    m_title.SetFontSize(14).SetFontBold(TRUE).SetTextColor(RGB(0, 0, 255));
    // An empty catalogue title still shows "Tarvic" in the label, but the caption then gets only
    // the resource string with nothing appended.
    CString strTitle = pApp ? pApp->GetAppInfo().GetTitle() : CString();
    m_title.SetText(strTitle.IsEmpty() ? CString("Tarvic") : strTitle);
    SetWindowText(LoadAppString(IDS_ABOUT_CAPTION) + strTitle);
    if (pApp) {
        m_strManufacturer = pApp->GetAppInfo().GetManufacturer();
        m_strVersion = pApp->GetVersionText();
    }
    // Pushes m_strManufacturer and m_strVersion into the controls. This must run after both are
    // set above.
    UpdateData(FALSE);
    return TRUE;
}

BOOL CAboutDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    // Only a click notification from the licence button is handled here. Every other command goes
    // to the base class, so the Close button (id 2) still ends the dialog.
    if (LOWORD(wParam) == IDC_LICENSE && HIWORD(wParam) == BN_CLICKED) {
        OnLicense();
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

CString CAboutDlg::LicensePath(const CString& strHelpPath, int nLanguage)
{
    // Example: help folder "/opt/help/" with language 4 gives "/opt/help//English License.pdf",
    // which collapses to "/opt/help/English License.pdf". The loop is needed because "///" becomes
    // "//" after one Replace. An empty help folder gives "/English License.pdf".
    CString strPath = strHelpPath + "/" + (nLanguage == 0 ? "French License.pdf" : "English License.pdf");
    // One separator, even when the help folder ends in one.
    while (strPath.Find("//") >= 0)
        strPath.Replace("//", "/");
    return strPath;
}

void CAboutDlg::OnLicense()
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    // Without an application object, language 4 selects the English document. Only the value 0
    // selects French.
    const int nLanguage = pApp ? pApp->GetLanguage() : 4;
    const CString strPath = LicensePath(pApp ? pApp->GetHelpPath() : CString(), nLanguage);
    const char* pszName = nLanguage == 0 ? "French License.pdf" : "English License.pdf";
    // The desktop's viewer reports nothing back, so a missing document is
    // found before it is handed over.
    struct stat st {};
    int nError = 0;
    // A stat failure reports its errno, for example ENOENT for a missing file. If the viewer call
    // fails without setting errno, ENOENT is reported.
    if (::stat(strPath.GetString(), &st) != 0)
        nError = errno;
    else if (!AfxDesktopOpen(strPath))
        nError = errno ? errno : ENOENT;
    if (nError)
        AfxMessageBox(CheckedFormat("Impossible to open %s. Error %d.", pszName, nError), MB_OK | MB_ICONEXCLAMATION);
}

// RegisterTemplate is also handed to the template source. Its static flag keeps the template from
// loading twice.
TARVIC_TEMPLATE_SOURCE(&RegisterTemplate);
