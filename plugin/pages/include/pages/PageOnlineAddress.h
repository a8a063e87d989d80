// CPageOnlineAddress: the "Port Configuration" page of a device's sheet. With
// the tool online it reads the device's port settings into the node's
// ONLINE_ADDRESS group, lists them, and writes a part of them or all of them
// back to the device.
#pragma once

#include "pages/HelpPage.h"
#include "pages/controls/MFCCtrlList.h"

#include "user/PortConfigRows.h"

#include <functional>

class CAppParam;
class CAppParamGroup;
class CAppResources;

class CPageOnlineAddress : public CHelpPage
{
public:
    enum : UINT { IDD = 20146 };
    enum : int
    {
        IDC_SET_ALL = 11128,
        IDC_SET_PART = 11129,
        IDC_GET = 11131,
        IDC_PART_GENERAL = 11195,
        IDC_PART_TCPIP = 11196,
        IDC_PART_PHYSICAL = 11197,
        IDC_PART_HOST = 11198,
        IDC_DESCRIPTION_BOX = 13524,
        IDC_LIST = 13605,
        IDC_LINK_PARAMETERS = 11087, // the " Link Parameters" box of the device general page
    };

    CPageOnlineAddress(CAppParam* pParam, CAppResources* pResources);

    BOOL OnInitDialog() override;
    BOOL OnSetActive() override;
    BOOL OnKillActive() override;
    CAppParamGroup* GetHelpProfile() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    void OnGetValues();
    void OnSetValues();
    void OnSetAllValues();

    CMFCCtrlList& GetList() { return m_list; }
    BOOL IsReadPending() const { return m_rows.IsReadPending(); }

    // Whether the tool is online; the driver's state unless a test sets it.
    using OnlineQuery = std::function<BOOL()>;
    static OnlineQuery SetOnlineQuery(OnlineQuery query);

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    static void StyleRows(CMFCCtrlList* pList);
    void Refill();
    int CheckedPart() const;

    CButton m_btnSetAll;
    CButton m_btnSetPart;
    CButton m_btnGet;
    int m_nPart = 0;
    CMFCCtrlList m_list;
    CAppParam* m_pNode;
    CAppResources* m_pResources;
    CAppParamGroup* m_pOnline = nullptr;
    CPortConfigRows m_rows; // which values were read, and why one was not
};
