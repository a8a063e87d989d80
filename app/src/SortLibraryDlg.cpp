/*
 * Shows the plug-in's sort orders in a one-column list with the current order selected. On OK it
 * passes a different selection back to the plug-in and sets m_nChanged to 1.
 */
#include "SortLibraryDlg.h"

#include "AccessDLL.h"
#include "ConsoleApp.h"
#include "FrameResources.h"
#include "Resource.h"

#include <cstring>

CSortLibraryDlg::CSortLibraryDlg(CWnd* pParent) : CDialog(IDD_SORT_LIBRARY, pParent) {}

BOOL CSortLibraryDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CConsoleApp* pApp = AfxGetConsoleApp())
        m_pAccess = pApp->GetAccessDLL();
    m_list.SubclassDlgItem(5244, this);
    CRect rc;
    m_list.GetClientRect(&rc);
    m_list.InsertColumn(0, LoadAppString(IDS_CHOOSE_SORT), LVCFMT_LEFT, rc.Width());
    // The value 255 marks unused entries. Rows are added up to the first 255 or up to MAX_ORDERS,
    // and without the plug-in the list stays empty.
    char szNames[MAX_ORDERS][50] = {};
    int nValues[MAX_ORDERS];
    for (int& n : nValues)
        n = 255;
    m_nCurrent = 0;
    if (m_pAccess)
        m_pAccess->EquipListGetFilter(szNames, nValues, &m_nCurrent);
    for (int i = 0; i < MAX_ORDERS && nValues[i] != 255; ++i) {
        // A name without its end in its 50 bytes is cut there.
        int nRow = m_list.InsertItem(i, CString(szNames[i], static_cast<int>(::strnlen(szNames[i], 50))));
        m_list.SetItemData(nRow, static_cast<DWORD_PTR>(nValues[i]));
    }
    // The current order is selected only when it indexes an existing row.
    if (m_nCurrent >= 0 && m_nCurrent < m_list.GetItemCount())
        m_list.SetItemState(m_nCurrent, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    return TRUE;
}

void CSortLibraryDlg::OnOK()
{
    int nRow = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (nRow >= 0 && nRow != m_nCurrent && m_pAccess) {
        // The row index, not the value kept as item data, is what goes to the plug-in.
        m_pAccess->EquipListSetFilter(nRow);
        m_nChanged = 1;
    }
    CDialog::OnOK();
}
