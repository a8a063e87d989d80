#include "PropChanAddCard.h"

#include "ConsoleApp.h"
#include "FrameResources.h"
#include "ListCtrlSort.h"
#include "Resource.h"

#include "platform/MessageBox.h"

#include <cstdio>

BOOL ParseIpAddress(const CString& strText, BYTE (&byAddress)[4])
{
    unsigned a[4] = {};
    char cExtra = 0;
    if (std::sscanf(strText.GetString(), "%u.%u.%u.%u%c", &a[0], &a[1], &a[2], &a[3], &cExtra) != 4)
        return FALSE;
    for (unsigned n : a)
        if (n > 255)
            return FALSE;
    for (int i = 0; i < 4; ++i)
        byAddress[i] = static_cast<BYTE>(a[i]);
    return TRUE;
}

CPageBoard::CPageBoard() : CPropertyPage(IDD_ADD_MODULE) {}

BOOL CPageBoard::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_list.SubclassDlgItem(5364, this);
    if (m_nNewModule == 0) {
        CString str;
        str.Format("%d.%d.%d.%d", m_byIpAddress[0], m_byIpAddress[1], m_byIpAddress[2], m_byIpAddress[3]);
        SetDlgItemText(5408, str);
    }
    SetDlgItemText(5403, LoadAppString(IDS_SELECT_MODULE));
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "Type", LVCFMT_LEFT, 120);
    m_list.InsertColumn(1, "Description", LVCFMT_LEFT, 200);
    CConsoleApp* pApp = AfxGetConsoleApp();
    for (int nType = 1; pApp && nType <= 254; ++nType) {
        ST_BOARD_TYPE_INFO info{};
        if (!pApp->GetAppInfo().GetTabCardInfo(info, nType) || info.byNbChannels == 0)
            continue;
        int nRow = m_list.InsertItem(m_list.GetItemCount(), info.szName);
        m_list.SetItemText(nRow, 1, info.szIdentification);
        m_list.SetItemData(nRow, static_cast<DWORD_PTR>(nType));
    }
    for (int r = 0; r < m_list.GetItemCount(); ++r)
        if (m_list.GetItemData(r) == m_byBoardType) {
            m_list.SetItemState(r, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            m_list.EnsureVisible(r, FALSE);
        }
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    m_list.SetColumnWidth(1, LVSCW_AUTOSIZE_USEHEADER);
    return TRUE;
}

BOOL CPageBoard::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    const auto* pHdr = reinterpret_cast<const NMHDR*>(lParam);
    if (pHdr && pHdr->code == LVN_COLUMNCLICK && pHdr->hwndFrom == m_list.GetSafeHwnd()) {
        int nColumn = reinterpret_cast<const NMLISTVIEW*>(lParam)->iSubItem;
        m_bySortAscending = (nColumn == m_nSortColumn) ? !m_bySortAscending : 1;
        m_nSortColumn = nColumn;
        CListCtrlSort sorter(&m_list, nColumn, FALSE);
        sorter.Sort(m_bySortAscending != 0);
        return TRUE;
    }
    return CPropertyPage::OnNotify(wParam, lParam, pResult);
}

BOOL CPageBoard::OnKillActive()
{
    int nRow = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (nRow < 0)
        return FALSE;
    CString strAddress;
    GetDlgItemText(5408, strAddress);
    ParseIpAddress(strAddress, m_byIpAddress);
    BYTE byType = static_cast<BYTE>(m_list.GetItemData(nRow));
    if (m_nNewModule) {
        m_nChanged = 1;
    } else if (byType != m_byBoardType) {
        if (AfxMessageBox(LoadAppString(IDS_TYPE_CHANGED), MB_OKCANCEL) != IDOK)
            return FALSE;
        m_nChanged = 1;
    }
    m_byBoardType = byType;
    return CPropertyPage::OnKillActive();
}

CPropChanAddCard::CPropChanAddCard(UINT nIDCaption, CWnd* pParent)
    : CPropertySheet(LoadAppString(nIDCaption), pParent)
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

void CPropChanAddCard::AddPageWithTitle(CPropertyPage* pPage, const CString& strTitle)
{
    m_tabTexts.push_back(strTitle);
    pPage->m_psp.dwFlags |= PSP_USETITLE;
    pPage->m_psp.pszTitle = m_tabTexts.back().GetString();
    AddPage(pPage);
}

BOOL CPropChanAddCard::OnInitDialog()
{
    BOOL b = CPropertySheet::OnInitDialog();
    if (CWnd* pCancel = GetDlgItem(IDCANCEL))
        pCancel->SetWindowText(LoadAppString(IDS_CANCEL));
    return b;
}
