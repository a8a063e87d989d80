/*
 * Lets the user pick one of two listing files in the configuration directory, then preview it
 * through the desktop or send it to printing; a third command prints both.
 */
#include "ListingDlg.h"

#include "ConsoleApp.h"
#include "FrameResources.h"
#include "Resource.h"

#include "platform/DesktopOpen.h"
#include "platform/MessageBox.h"
#include "platform/Print.h"

#include <filesystem>

CListingDlg::CListingDlg(CWnd* pParent) : CDialog(IDD_LISTING, pParent) {}

BOOL CListingDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Button 5290 starts checked; OnCommand reads only 5291, so any other state picks listing 0.
    CheckDlgButton(5290, BST_CHECKED);
    return TRUE;
}

BOOL CListingDlg::ShowListing(int nListing, BOOL bPrint, BOOL bSilent)
{
    CConsoleApp* pApp = AfxGetConsoleApp();
    if (!pApp)
        return FALSE;
    CString strPath = CString(pApp->GetConfigDirectory()) +
                      (nListing == 0 ? "/protocol configuration.lst" : "/item configuration.lst");
    std::error_code ec;
    if (!std::filesystem::is_regular_file(strPath.GetString(), ec)) {
        if (!bSilent)
            AfxMessageBox(LoadAppString(IDS_LISTING_NOT_FOUND));
        return FALSE;
    }
    // Preview goes to the desktop's viewer, printing to the print service.
    return bPrint ? AfxPrintFile(strPath) : AfxDesktopOpen(strPath);
}

void CListingDlg::PrintAll()
{
    // Both calls are silent, so a missing first listing shows no message and does not stop the
    // second.
    ShowListing(0, TRUE, TRUE);
    ShowListing(1, TRUE, TRUE);
}

BOOL CListingDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
    int nListing = IsDlgButtonChecked(5291) == BST_CHECKED ? 1 : 0;
    switch (LOWORD(wParam)) {
    case 1003:
        ShowListing(nListing, FALSE, FALSE);
        return TRUE;
    case 1004:
        ShowListing(nListing, TRUE, FALSE);
        return TRUE;
    case 5294:
        PrintAll();
        return TRUE;
    case 9:
        if (CConsoleApp* pApp = AfxGetConsoleApp())
            pApp->ShowHelpTopic("Listing Window");
        return TRUE;
    default:
        return CDialog::OnCommand(wParam, lParam);
    }
}
