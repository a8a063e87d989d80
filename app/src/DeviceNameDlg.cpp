/*
 * Edits a device name: the text is limited to 14 characters. When a tag database is set, the name
 * must also pass the database's check and be unused by other devices before the dialog closes with
 * it.
 */
#include "DeviceNameDlg.h"

#include "FrameResources.h"
#include "Resource.h"
#include "TagDatabase.h"

#include "platform/MessageBox.h"
#include "platform/ui/Controls.h"

namespace {
constexpr int MAX_DEVICE_NAME = 14;
}

CDeviceNameDlg::CDeviceNameDlg(CWnd* pParent) : CDialog(IDD_DEVICE_NAME, pParent) {}

BOOL CDeviceNameDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* pEdit = GetDlgItem(5297)) {
        pEdit->SendMessage(EM_LIMITTEXT, MAX_DEVICE_NAME, 0);
        pEdit->SetWindowText(m_strName);
    }
    return TRUE;
}

void CDeviceNameDlg::OnOK()
{
    CString strName;
    GetDlgItemText(5297, strName);
    if (m_pTagDatabase) {
        // The database says why it refuses a name.
        if (!m_pTagDatabase->IsValidDeviceName(strName))
            return;
        // An unknown handle passes -1 as the equipment number to the uniqueness check. Each early
        // return keeps the dialog open with the typed text.
        CTagEquipment* pEquipment = m_pTagDatabase->FindEquipment(m_hEquip);
        if (m_pTagDatabase->IsDeviceNameUsed(pEquipment ? pEquipment->m_nEquip : -1, strName)) {
            AfxMessageBox(LoadAppString(IDS_DEVICE_NAME_USED));
            return;
        }
    }
    m_strName = strName;
    CDialog::OnOK();
}
