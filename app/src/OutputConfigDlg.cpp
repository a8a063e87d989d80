/*
 * Builds the dialog that edits the message log's settings. An embedded JSON template with id 270
 * is loaded once. DoDataExchange moves the two check boxes and the size text between the controls
 * and the public fields. OnOK closes the dialog only when the parsed size lies within MIN_LOG_SIZE
 * to MAX_LOG_SIZE. A size that is not a number fails the exchange, and a number out of range only
 * shows a message, so the dialog stays open either way.
 */
#include "OutputConfigDlg.h"
#include "platform/ui/TemplateSource.h"

#include "FrameResources.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Control ids 5383 to 5385 here must match the ids that DoDataExchange reads and writes, and
// dialog id 270 must match IDD.
const char kTemplate[] = R"JSON({"format": "tarvic-dialogs", "version": 1, "dialogs": [
 {"id": 270, "title": "Output Message View Configuration", "size": [230, 104], "font": {"face": "MS Sans Serif", "size": 8},
  "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME", "DS_SETFONT"],
  "controls": [
   {"id": -1, "class": "BUTTON", "text": "Output Message View Configuration", "style": ["BS_GROUPBOX"], "rect": [7, 7, 216, 66]},
   {"id": -1, "class": "STATIC", "text": "Maximum Log File Size (1-2000000 KB)", "style": [], "rect": [15, 22, 150, 10]},
   {"id": 5383, "class": "EDIT", "text": "", "style": ["ES_AUTOHSCROLL", "ES_NUMBER", "WS_TABSTOP", "WS_BORDER"], "rect": [168, 20, 48, 13]},
   {"id": 5384, "class": "BUTTON", "text": "Add Date to Messages", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [15, 40, 150, 10]},
   {"id": 5385, "class": "BUTTON", "text": "Add Level to Messages", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [15, 56, 150, 10]},
   {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [112, 82, 50, 14]},
   {"id": 2, "class": "BUTTON", "text": "Cancel", "style": ["WS_TABSTOP"], "rect": [172, 82, 50, 14]}]}
]})JSON";

// The function-local static makes LoadJson run on the first call only, however many dialogs are
// built or however often the template source calls it.
void RegisterTemplate()
{
    static const bool s_bDone = CDialogTemplates::LoadJson(AfxGetThisInstance(), Localised(QByteArray(kTemplate)));
    (void)s_bDone;
}

} // namespace

// The template is registered before CDialog ever needs IDD, so the dialog can be created even when
// nothing else has loaded it yet.
COutputConfigDlg::COutputConfigDlg(CWnd* pParent) : CDialog(IDD, pParent) { RegisterTemplate(); }

void COutputConfigDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, 5384, m_bAddDate);
    DDX_Check(pDX, 5385, m_bAddLevel);
    // On load only the size text needs setting by hand; the check boxes were already filled by
    // DDX_Check above.
    if (!pDX->m_bSaveAndValidate) {
        SetDlgItemText(5383, CheckedFormat("%u", m_nMaxLogSize));
        return;
    }
    CString strSize;
    GetDlgItemText(5383, strSize);
    strSize.Trim();
    char* pEnd = nullptr;
    errno = 0;
    const unsigned long long n = std::strtoull(strSize.GetString(), &pEnd, 10);
    // A leading minus is refused explicitly because strtoull accepts it and wraps, so "-5" would
    // become a huge value. Trailing text fails through pEnd, so "12a" stops at 'a'. Values above
    // 32 bits are refused because they would not fit in UINT.
    if (strSize.IsEmpty() || strSize[0] == '-' || !pEnd || *pEnd != '\0' || errno == ERANGE || n > 0xFFFFFFFFull) {
        AfxMessageBox("Please enter an unsigned integer.", MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
        return;
    }
    m_nMaxLogSize = static_cast<UINT>(n);
}

void COutputConfigDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    // A value that parses but is out of range, such as 0 or 3000000, reaches this check; the
    // dialog then stays open with the range shown.
    if (m_nMaxLogSize < MIN_LOG_SIZE || m_nMaxLogSize > MAX_LOG_SIZE) {
        AfxMessageBox(CheckedFormat("Enter a number between %lu and %lu.", static_cast<unsigned long>(MIN_LOG_SIZE),
                                    static_cast<unsigned long>(MAX_LOG_SIZE)),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    EndDialog(IDOK);
}

TARVIC_TEMPLATE_SOURCE(&RegisterTemplate);
