// The question a library add asks when its file is already in the library:
// Yes replaces the library's file (choice 0), No adds the new one beside it
// (choice 1), Escape cancels; "Do Not Ask Again" keeps the answer for the
// rest of the add sequence.
#pragma once

#include "platform/ui/Dialog.h"

class CFileExistDialog : public CDialog
{
public:
    explicit CFileExistDialog(CWnd* pParent = nullptr);

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    // Shows the dialog for the file; the dialog's ending (IDYES, IDNO or
    // IDCANCEL) with the choice and the check box.
    static int Ask(const CString& strFile, int& nChoice, BOOL& bDontAsk);
    // Makes the template known (once per process is enough, again is harmless).
    static void RegisterTemplate();

    int m_bDontAsk = FALSE;
    CString m_strFileName;
    int m_nChoice = 0;
};
