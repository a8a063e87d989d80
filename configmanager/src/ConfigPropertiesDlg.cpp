#include "ConfigPropertiesDlg.h"

#include "ConfigManagerApp.h"
#include "ConfigNameDlg.h"
#include "SelvaneResources.h"
#include "selvane/ConfigFolders.h"

#include "platform/ui/Controls.h"


CConfigPropertiesDlg::CConfigPropertiesDlg(bool bNewMode, const std::string& strRoot, CWnd* pParentWnd)
    : CDialog(IDD_CONFIG_PROPERTIES, pParentWnd), m_bNewMode(bNewMode), m_strRoot(strRoot)
{
}

std::string CConfigPropertiesDlg::DescFile() const
{
    // Only a folder of the root, found without regard to case: a name is never a path.
    std::string strFolder = FindConfig(m_strRoot, m_strName.str());
    return strFolder.empty() ? std::string() : m_strRoot + strFolder + "/" + kDescCnfFile;
}

BOOL CConfigPropertiesDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(GetConfigManagerApp().LoadString(m_bNewMode ? IDS_TITLE_NEW : IDS_TITLE_PROPERTIES));
    if (m_bNewMode) {
        // The name field takes what the Duplicate and Rename fields take.
        if (CWnd* pEdit = GetDlgItem(IDC_NEW_NAME))
            pEdit->SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(kMaxConfigName));
    } else {
        std::string strFile = DescFile();
        m_strDescription = strFile.empty() ? CString() : ReadDescCnf(strFile.c_str(), kDescDescription);
        if (CWnd* pEdit = GetDlgItem(IDC_NEW_NAME))
            pEdit->SendMessage(EM_SETREADONLY, TRUE);
    }
    UpdateData(FALSE);
    if (CWnd* pEdit = GetDlgItem(m_bNewMode ? IDC_NEW_NAME : IDC_DESCRIPTION))
        GotoDlgCtrl(pEdit);
    return FALSE;
}

void CConfigPropertiesDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_NEW_NAME, m_strName);
    DDX_Text(pDX, IDC_DESCRIPTION, m_strDescription);
    if (pDX->m_bSaveAndValidate && m_bNewMode && !CheckMaxChars(m_strName, kMaxConfigName))
        pDX->Fail();
}

void CConfigPropertiesDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    if (m_bNewMode) {
        if (!CheckConfigName(m_strName))
            return; // stays open, with the reason
    } else {
        // A folder that does not exist gets no file: the description is dropped.
        std::string strFile = DescFile();
        if (!strFile.empty())
            WriteDescCnf(strFile.c_str(), kDescDescription, m_strDescription);
    }
    EndDialog(IDOK);
}
