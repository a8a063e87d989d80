// CSortLibraryDlg: "Sort Device Library": the plug-in's sort orders, the
// current one selected; another choice goes to the plug-in.
#pragma once

#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"

class CAccessDLL;

class CSortLibraryDlg : public CDialog
{
public:
    static constexpr int MAX_ORDERS = 10;
    explicit CSortLibraryDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;

    CListCtrl m_list;
    CAccessDLL* m_pAccess = nullptr;
    int m_nCurrent = 0;
    int m_nChanged = 0;
};
