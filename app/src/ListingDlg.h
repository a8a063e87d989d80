// CListingDlg: "Preview or Print Listings": the devices or items listing of
// the configuration folder shown by the desktop's viewer or printed.
#pragma once

#include "platform/ui/Dialog.h"

class CListingDlg : public CDialog
{
public:
    explicit CListingDlg(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Preview (bPrint FALSE) or print the listing (0 devices, 1 items); FALSE when it is missing.
    static BOOL ShowListing(int nListing, BOOL bPrint, BOOL bSilent);
    static void PrintAll();
};
