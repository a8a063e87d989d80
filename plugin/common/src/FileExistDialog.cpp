/*
 * Asks whether a file already in the device library should be replaced, with a "Do Not Ask Again"
 * check box. The dialog's layout is a JSON template that is loaded for IDD_FILE_EXIST the first
 * time it is needed and translated to French when that is the resource language. Ask is the entry
 * point: it builds the dialog over the main window, sets the file name, and runs it modally. On
 * the way in, DoDataExchange fills the message. OnCommand records the choice, and Ask copies it
 * back to the caller only when the dialog ended with Yes or No.
 */
#include "common/FileExistDialog.h"

#include "common/LinkResource.h"

#include "vantor/AppException.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/TemplateSource.h"

#include <QByteArray>

#include <iterator>

namespace {

// Buttons 6 and 7 are the Windows IDYES and IDNO ids, so their clicks reach OnCommand as those
// commands. The "XXX.EDS" text is only a placeholder that DoDataExchange replaces with the real
// message.
const char kTemplate[] = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 11216, "title": "File Already Exist", "size": [177, 102],
    "font": {"face": "MS Sans Serif", "size": 8},
    "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
    "controls": [
      {"id": 11220, "class": "STATIC", "text": "XXX.EDS", "style": ["SS_LEFT"], "rect": [7, 7, 163, 48]},
      {"id": 11219, "class": "BUTTON", "text": "Do Not Ask Again", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"],
       "rect": [7, 60, 163, 12]},
      {"id": 6, "class": "BUTTON", "text": "Yes", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [33, 81, 50, 14]},
      {"id": 7, "class": "BUTTON", "text": "No", "style": ["BS_PUSHBUTTON", "WS_TABSTOP"], "rect": [94, 81, 50, 14]}
    ]
  }]
})";

// The French of the template's texts.
const ST_TEMPLATE_TEXT kFrenchTemplateTexts[] = {
    {"File Already Exist", "Le fichier existe déjà"}, {"Do Not Ask Again", "Ne plus demander"},
    {"Yes", "Oui"}, {"No", "Non"},
};

} // namespace

void CFileExistDialog::RegisterTemplate()
{
    ST_DLG_TEMPLATE tpl;
    // Registration happens only once per module instance: once the template is found, later
    // constructions reuse it.
    if (CDialogTemplates::Find(AfxGetThisInstance(), IDD_FILE_EXIST, tpl))
        return;
    CString strError;
    QByteArray json(kTemplate);
    if (GetResourceLanguage() == LANGUAGE_FRENCH)
        json = CDialogTemplates::TranslateTexts(json, kFrenchTemplateTexts, std::size(kFrenchTemplateTexts));
    if (!CDialogTemplates::LoadJson(AfxGetThisInstance(), json, &strError))
        throw CAppException("fileexistdialog", __LINE__, strError);
}

CFileExistDialog::CFileExistDialog(CWnd* pParent) : CDialog(IDD_FILE_EXIST, pParent)
{
    // The template must be registered before DoModal looks it up by IDD_FILE_EXIST.
    RegisterTemplate();
    SetDefID(IDYES);
}

BOOL CFileExistDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    return TRUE;
}

void CFileExistDialog::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_FILE_EXIST_DONT_ASK, m_bDontAsk);
    // The message is written only when the data flows into the controls; on the save pass, just
    // the check box is read back.
    if (!pDX->m_bSaveAndValidate) {
        CString strText = CheckedFormat(LinkLoadString(IDS_LINK_FILE_EXISTS).GetString(), m_strFileName);
        DDX_Text(pDX, IDC_FILE_EXIST_TEXT, strText);
    }
}

BOOL CFileExistDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nId = LOWORD(wParam);
    if (nId == IDYES || nId == IDNO) {
        // If validation fails, the dialog stays open and nothing is recorded.
        if (!UpdateData(TRUE))
            return TRUE;
        // Yes is stored as 0 and No as 1, separately from the end code Ask returns.
        m_nChoice = nId == IDYES ? 0 : 1;
        EndDialog(static_cast<int>(nId));
        return TRUE;
    }
    // Return without a focused button answers as Yes.
    if (nId == IDOK) {
        // This re-enters with IDYES, so Return follows exactly the Yes path, validation included.
        return OnCommand(MAKEWPARAM(IDYES, 0), lParam);
    }
    return CDialog::OnCommand(wParam, lParam);
}

int CFileExistDialog::Ask(const CString& strFile, int& nChoice, BOOL& bDontAsk)
{
    CFileExistDialog dialog(AfxGetMainWnd());
    dialog.m_strFileName = strFile;
    const int nEnd = static_cast<int>(dialog.DoModal());
    // Any other end, such as a close or cancel, leaves nChoice and bDontAsk as the caller passed
    // them.
    if (nEnd == IDYES || nEnd == IDNO) {
        nChoice = dialog.m_nChoice;
        bDontAsk = dialog.m_bDontAsk ? TRUE : FALSE;
    }
    return nEnd;
}

// Handing RegisterTemplate to this macro lets it run outside the constructor too; the Find check
// keeps repeated calls harmless.
TARVIC_TEMPLATE_SOURCE(&CFileExistDialog::RegisterTemplate);
