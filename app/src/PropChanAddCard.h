// CPropChanAddCard and CPageBoard: the module sheet of the configuration
// tree. The page lists every board type of the catalogue that has a channel
// and takes the module's IP address.
#pragma once

#include "vantor/AppCtrlMaskEdit.h"

#include "platform/ui/ListCtrl.h"
#include "platform/ui/PropertySheet.h"

#include <list>

class CPageBoard : public CPropertyPage
{
public:
    CPageBoard();
    BOOL OnInitDialog() override;
    BOOL OnKillActive() override;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    BYTE m_bySortAscending = 1;
    int m_nNewModule = 0;
    BYTE m_byBoardType = 0;
    int m_nChanged = 0;
    BYTE m_byIpAddress[4] = {};
    // Static TCP/IP mode: the address is the module's own, so its first byte must name a unicast
    // host; in Flash or BOOTP mode the module takes another and the address is not checked so.
    BOOL m_bStaticAddress = TRUE;
    // The module's subnet mask as its channel last reported it; 0 while unknown.
    DWORD m_dwIpMask = 0;
    CListCtrl m_list;
    CAppMaskAddrCtl m_address{4, '.', "%d", 255};
    int m_nSortColumn = -1;
};

class CPropChanAddCard : public CPropertySheet
{
public:
    CPropChanAddCard(UINT nIDCaption, CWnd* pParent);
    // The page with its tab text (kept by the sheet).
    void AddPageWithTitle(CPropertyPage* pPage, const CString& strTitle);
    BOOL OnInitDialog() override;

    std::list<CString> m_tabTexts; // the pages keep pointers into it
    CString m_strField1;
    CString m_strField2;
};

// The text id that says why the module cannot take the address; 0 when it can. dwMask: the module's
// subnet mask (first byte most significant), 0 when unknown.
UINT ModuleAddressRefusal(const BYTE (&byAddress)[4], DWORD dwMask = 0);
