/*
 * Shared name checks and their message boxes, plus the base of the three name dialogs.
 * DoDataExchange enforces the character limit while the fields are read back, and OnOK then checks
 * the name itself before EndDialog, so a bad entry leaves the dialog open. The subclasses differ
 * only in template and limit: Duplicate and Rename take kMaxConfigName, while New Name passes 0
 * and so sets no limit of its own.
 */
#include "ConfigNameDlg.h"

#include "ConfigManagerApp.h"
#include "selvane/ConfigFolders.h"

#include "platform/MessageBox.h"
#include "platform/ui/Controls.h"

#include <string>

int CountChars(const CString& str)
{
    int n = 0;
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so each character counts
    // once; "é" is two bytes and one character.
    for (unsigned char c : str.str())
        if ((c & 0xC0) != 0x80)
            ++n;
    return n;
}

int SelvaneMessageBoxText(const CString& strText, UINT nType)
{
    return AfxMessageBox(strText, nType, "Information");
}

int SelvaneMessageBox(UINT nID, UINT nType)
{
    return SelvaneMessageBoxText(GetConfigManagerApp().LoadString(nID), nType);
}

BOOL CheckConfigName(const CString& strName, BOOL bAnyCase)
{
    CString strUpper = strName;
    strUpper.MakeUpper();
    // With bAnyCase the name must also pass once upper-cased, so a spelling that differs from a
    // refused name only by case is refused too.
    if (IsValidConfigName(strName) && (!bAnyCase || IsValidConfigName(strUpper)))
        return TRUE;
    // A name that is empty or all spaces gets the empty-name message; any other failure quotes the
    // name in the rules message.
    if (strName.str().find_first_not_of(' ') == std::string::npos)
        SelvaneMessageBox(IDS_CONFIG_NAME_EMPTY);
    else
        SelvaneMessageBoxText(GetConfigManagerApp().FormatString(IDS_CONFIG_NAME_RULES, strName.GetString()));
    return FALSE;
}

BOOL CheckMaxChars(const CString& str, int nMaxChars)
{
    // A limit of 0 or below means no check.
    if (nMaxChars <= 0 || CountChars(str) <= nMaxChars)
        return TRUE;
    SelvaneMessageBoxText(
        GetConfigManagerApp().FormatString(IDS_TEXT_TOO_LONG, std::to_string(nMaxChars).c_str()),
        MB_OK | MB_ICONEXCLAMATION);
    return FALSE;
}

CConfigNameDlg::CConfigNameDlg(UINT nIDTemplate, CWnd* pParentWnd, int nMaxChars)
    : CDialog(nIDTemplate, pParentWnd), m_nMaxChars(nMaxChars)
{
}

BOOL CConfigNameDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The edit control stops typing at the limit; DoDataExchange still recounts the text that is
    // read back.
    if (m_nMaxChars > 0)
        if (CWnd* pEdit = GetDlgItem(IDC_NEW_NAME))
            pEdit->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(m_nMaxChars));
    UpdateData(FALSE);
    if (CWnd* pEdit = GetDlgItem(IDC_NEW_NAME))
        GotoDlgCtrl(pEdit);
    // FALSE because focus was already moved to the name field.
    return FALSE;
}

void CConfigNameDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    // The source field is exchanged only when the template has that control.
    if (GetDlgItem(IDC_SOURCE_NAME))
        DDX_Text(pDX, IDC_SOURCE_NAME, m_strSource);
    DDX_Text(pDX, IDC_NEW_NAME, m_strNewName);
    // Fail keeps the dialog open after the too-long message.
    if (pDX->m_bSaveAndValidate && !CheckMaxChars(m_strNewName, m_nMaxChars))
        pDX->Fail();
}

void CConfigNameDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (!CheckConfigName(m_strNewName))
        return; // stays open, as the user may correct the name
    EndDialog(IDOK);
}

CDuplicateDlg::CDuplicateDlg(CWnd* pParentWnd) : CConfigNameDlg(IDD_DUPLICATE, pParentWnd, kMaxConfigName) {}
CRenameDlg::CRenameDlg(CWnd* pParentWnd) : CConfigNameDlg(IDD_RENAME, pParentWnd, kMaxConfigName) {}
CNewNameDlg::CNewNameDlg(CWnd* pParentWnd) : CConfigNameDlg(IDD_NEW_NAME, pParentWnd, 0) {}
