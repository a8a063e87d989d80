/*
 * Lets the user pick a module's board type and enter its IP address on one property page, inside a
 * sheet without an Apply button. OnInitDialog fills the list from the application's board
 * catalogue and selects the row whose item data equals m_byBoardType. OnKillActive is the only
 * place the page's fields are written back. It refuses to leave the page until a row is selected,
 * the address control yields four bytes and, in static mode, ModuleAddressRefusal accepts the
 * address. Refusal texts come from a local English and French string bundle.
 */
#include "PropChanAddCard.h"

#include "ConsoleApp.h"
#include "FrameResources.h"
#include "ListCtrlSort.h"
#include "Resource.h"

#include "platform/MessageBox.h"
#include "platform/Resource.h"

#include <algorithm>
#include <iterator>

namespace {

enum : UINT { IDS_ADDRESS_FIRST_BYTE = 33700, IDS_ADDRESS_LOOPBACK = 33701, IDS_ADDRESS_BROADCAST = 33702 };

const ST_STRING_RESOURCE kModuleAddressEnglish[] = {
    {IDS_ADDRESS_FIRST_BYTE, "The IP address is not correct. First byte of this address should be between 1 and 223."},
    {IDS_ADDRESS_LOOPBACK, "The IP address cannot be a loopback address (127.0.0.0 to 127.255.255.255)."},
    {IDS_ADDRESS_BROADCAST, "Broadcast address is not allowed as IP Address."},
};
const ST_STRING_RESOURCE kModuleAddressFrench[] = {
    {IDS_ADDRESS_FIRST_BYTE,
     "L'adresse IP est incorrecte. Le premier octet de cette adresse doit être compris entre 1 et 223."},
    {IDS_ADDRESS_LOOPBACK,
     "L'adresse IP ne peut pas être une adresse de bouclage (127.0.0.0 à 127.255.255.255)."},
    {IDS_ADDRESS_BROADCAST, "Une adresse de broadcast n'est pas autorisée comme adresse IP."},
};

CResourceBundle g_addressBundle("TarvicModuleAddress", kModuleAddressEnglish, kModuleAddressFrench);

CString AddressText(UINT nId)
{
    CString str;
    g_addressBundle.LoadString(nId, str);
    return str;
}

} // namespace

UINT ModuleAddressRefusal(const BYTE (&byAddress)[4], DWORD dwMask)
{
    // The module is a unicast host: the same first-byte rules as a device's address.
    if (byAddress[0] == 0 || byAddress[0] > 223)
        return IDS_ADDRESS_FIRST_BYTE;
    // 127 lies inside 1..223, so loopback needs its own test after the first-byte range check.
    if (byAddress[0] == 127)
        return IDS_ADDRESS_LOOPBACK;
    // A host part of all ones is its network's broadcast, as the channel's own TCP/IP check says.
    const DWORD dwAddress = (DWORD(byAddress[0]) << 24) | (DWORD(byAddress[1]) << 16) | (DWORD(byAddress[2]) << 8) |
                            DWORD(byAddress[3]);
    const DWORD dwHostBits = ~dwMask;
    if (dwMask != 0 && dwHostBits != 0 && (dwAddress & dwHostBits) == dwHostBits)
        return IDS_ADDRESS_BROADCAST;
    return 0;
}

CPageBoard::CPageBoard() : CPropertyPage(IDD_ADD_MODULE) {}

BOOL CPageBoard::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_list.SubclassDlgItem(5364, this);
    m_address.SubclassDlgItem(5408, this);
    // Only an existing module has its stored address loaded; a new module starts with whatever the
    // control holds by default.
    if (m_nNewModule == 0) {
        CByteArray address;
        for (BYTE by : m_byIpAddress)
            address.Add(by);
        m_address.SetData(address);
    }
    SetDlgItemText(5403, LoadAppString(IDS_SELECT_MODULE));
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    m_list.InsertColumn(0, "Type", LVCFMT_LEFT, 120);
    m_list.InsertColumn(1, "Description", LVCFMT_LEFT, 200);
    CConsoleApp* pApp = AfxGetConsoleApp();
    // Types 1 to 254 are tried; unknown types and types with no channel get no row. Each row's
    // item data keeps its type, so it still matches its row after the list is re-sorted.
    for (int nType = 1; pApp && nType <= 254; ++nType) {
        ST_BOARD_TYPE_INFO info{};
        if (!pApp->GetAppInfo().GetTabCardInfo(info, nType) || info.byNbChannels == 0)
            continue;
        int nRow = m_list.InsertItem(m_list.GetItemCount(), info.szName);
        m_list.SetItemText(nRow, 1, info.szIdentification);
        m_list.SetItemData(nRow, static_cast<DWORD_PTR>(nType));
    }
    // Item data, holding a type from 1 to 254, is compared directly with m_byBoardType; the loop
    // does not stop at a match.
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
        // A click on the sorted column flips the order; a click on another column starts
        // ascending.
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
    // The address control says itself what is missing or out of range.
    CByteArray address;
    if (!m_address.GetData(address) || address.GetSize() < 4)
        return FALSE;
    BYTE byAddress[4] = {};
    for (int i = 0; i < 4; ++i)
        byAddress[i] = address[i];
    // Outside static mode the refusal is forced to 0, so any four bytes pass.
    if (const UINT nRefusal = m_bStaticAddress ? ModuleAddressRefusal(byAddress, m_dwIpMask) : 0) {
        AfxMessageBox(AddressText(nRefusal), MB_OK | MB_ICONEXCLAMATION);
        m_address.SetFocus();
        return FALSE;
    }
    BYTE byType = static_cast<BYTE>(m_list.GetItemData(nRow));
    // A new module is always marked changed. An existing one is marked changed only when its type
    // differs and the user answers OK; Cancel keeps the page active.
    if (m_nNewModule) {
        m_nChanged = 1;
    } else if (byType != m_byBoardType) {
        if (AfxMessageBox(LoadAppString(IDS_TYPE_CHANGED), MB_OKCANCEL) != IDOK)
            return FALSE;
        m_nChanged = 1;
    }
    // Reached only after every check has passed, so a refused leave keeps the previous type and
    // address.
    m_byBoardType = byType;
    std::copy(std::begin(byAddress), std::end(byAddress), m_byIpAddress);
    return CPropertyPage::OnKillActive();
}

CPropChanAddCard::CPropChanAddCard(UINT nIDCaption, CWnd* pParent)
    : CPropertySheet(LoadAppString(nIDCaption), pParent)
{
    m_psh.dwFlags |= PSH_NOAPPLYNOW;
}

void CPropChanAddCard::AddPageWithTitle(CPropertyPage* pPage, const CString& strTitle)
{
    // std::list keeps each element's address on push_back, so the pszTitle pointer stays valid
    // while more pages are added.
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
