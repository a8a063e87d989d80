// The small name dialogs: Duplicate (2015), Rename (2016) and New Name (2017).
// OK closes them only for a name that passes IsValidConfigName; otherwise they
// say why and stay open.
#pragma once

#include "SelvaneResources.h"

#include "platform/ui/Dialog.h"

class CConfigNameDlg : public CDialog
{
public:
    // nMaxChars: the limit of the new-name field (0: none of its own).
    CConfigNameDlg(UINT nIDTemplate, CWnd* pParentWnd, int nMaxChars);

    CString m_strSource;  // 2047: the source or old name (Duplicate, Rename)
    CString m_strNewName; // 2048

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

private:
    int m_nMaxChars;
};

class CDuplicateDlg : public CConfigNameDlg
{
public:
    explicit CDuplicateDlg(CWnd* pParentWnd = nullptr);
};

class CRenameDlg : public CConfigNameDlg
{
public:
    explicit CRenameDlg(CWnd* pParentWnd = nullptr);
};

class CNewNameDlg : public CConfigNameDlg
{
public:
    explicit CNewNameDlg(CWnd* pParentWnd = nullptr);
};

// Characters of a UTF-8 text (not bytes): what the length limits count.
int CountChars(const CString& str);
// The framework's check of a field's length: the standard message and FALSE when it is too long.
BOOL CheckMaxChars(const CString& str, int nMaxChars);
// A box of the library: a text of its string table, caption "Information".
int SelvaneMessageBox(UINT nID, UINT nType = MB_OK | MB_ICONINFORMATION);
int SelvaneMessageBoxText(const CString& strText, UINT nType = MB_OK | MB_ICONINFORMATION);
// TRUE for a name IsValidConfigName takes (with bAnyCase, also written in capitals: the reserved word in
// any spelling); otherwise tells the user why (empty, or what a name cannot be).
BOOL CheckConfigName(const CString& strName, BOOL bAnyCase = FALSE);
