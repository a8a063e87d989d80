/*
 * Dialogs that ask for an item name. The shared base fills the edit with a proposal, checks the
 * typed name through CItemDefineRules, shows help for the Help button or F1, and keeps the
 * accepted name in m_strName. The numeric variant also offers type and kind radio buttons whose
 * enabled and checked states come from CItemDefineRules. Each click on these buttons updates the
 * choices and replaces the edit text with a fresh proposal.
 */
#include "DlgItemName.h"

#include "ConsoleApp.h"
#include "ItemDialogResources.h"
#include "TagDatabase.h"

#include "platform/MessageBox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"

namespace {
// The index in these arrays is the type or kind number held in m_choices, so the button order must
// match those numbers.
const int kTypeButtons[] = {IDC_TYPE_BYTE, IDC_TYPE_WORD, IDC_TYPE_DWORD, IDC_TYPE_REAL};
const int kKindButtons[] = {IDC_KIND_SINGLE, IDC_KIND_ARRAY};
} // namespace

CDlgItemName::CDlgItemName(UINT nIdTemplate, CWnd* pParent) : CDialog(nIdTemplate, pParent) {}

INT_PTR CDlgItemName::DoModal()
{
    // The dialog templates are loaded before the base DoModal needs one.
    LoadItemDialogTemplates();
    return CDialog::DoModal();
}

CString CDlgItemName::Root() const
{
    return m_pTopic ? m_pTopic->m_strRoot : CString();
}

BOOL CDlgItemName::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (CWnd* pEdit = GetDlgItem(IDC_ITEM_NAME_EDIT)) pEdit->SendMessage(EM_LIMITTEXT, CItemDefineRules::MAX_NAME);
    SetDlgItemText(IDC_ITEM_NAME_EDIT, Proposal());
    return TRUE;
}

void CDlgItemName::OnOK()
{
    CString strName;
    GetDlgItemText(IDC_ITEM_NAME_EDIT, strName);
    // AcceptName returns 0 for an accepted name, a positive string id to show as the reason, or a
    // negative value that refuses without a box here. Without a database the database check
    // passes; a name counts as taken only when it is in m_pNames.
    const int nRefused = CItemDefineRules::AcceptName(
        strName, IsOneElement(), m_nRows, m_nFirst,
        [this](CString& str) { return m_pDb ? m_pDb->CheckItemName(str) : TRUE; },
        [this](const CString& str) { return m_pNames && m_pNames->count(str.GetString()) ? TRUE : FALSE; });
    if (nRefused > 0)
        AfxMessageBox(LoadItemDialogString(static_cast<UINT>(nRefused)), MB_OK | MB_ICONSTOP,
                      LoadItemDialogString(IDS_NAME_ERROR_TITLE));
    if (nRefused != 0) return;
    m_strName = strName;
    // The dialog ends with 0, not IDOK, so DoModal returns 0 when a name is accepted.
    EndDialog(0);
}

BOOL CDlgItemName::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (LOWORD(wParam) == IDHELP && HIWORD(wParam) == BN_CLICKED) {
        if (CConsoleApp* pApp = AfxGetConsoleApp()) pApp->ShowHelpTopic(HelpTopic());
        return TRUE;
    }
    return CDialog::OnCommand(wParam, lParam);
}

CDlgDiscreteItemName::CDlgDiscreteItemName(CWnd* pParent) : CDlgItemName(IDD_DISCRETE_ITEM_NAME, pParent) {}

CString CDlgDiscreteItemName::Proposal() const
{
    return CItemDefineRules::ProposeDiscrete(Root(), m_nDirection, m_nRows, m_nFirst);
}

CDlgNumericItemName::CDlgNumericItemName(CWnd* pParent) : CDlgItemName(IDD_NUMERIC_ITEM_NAME, pParent) {}

BOOL CDlgNumericItemName::IsOneElement() const
{
    // An array counts as one element whatever its type; otherwise the type and row count decide.
    return m_nKind == CItemDefineRules::KIND_ARRAY || CItemDefineRules::IsOneElement(m_nType, m_nRows);
}

CString CDlgNumericItemName::Proposal() const
{
    return CItemDefineRules::ProposeNumeric(Root(), m_nDirection, m_nType, m_nKind, m_nRows, m_nFirst);
}

BOOL CDlgNumericItemName::OnInitDialog()
{
    // Without a preset alignment, the application's PLC alignment is used, or 2 when no
    // application object exists.
    if (m_nAlignment <= 0) {
        CConsoleApp* pApp = AfxGetConsoleApp();
        m_nAlignment = pApp ? pApp->GetPlcAlignment() : 2;
    }
    m_choices = CItemDefineRules::OpeningChoices(m_nRows, m_nOffsetConnection, m_nAlignment);
    m_nType = m_choices.nType;
    m_nKind = m_choices.nKind;
    // Type and kind are set before the base OnInitDialog runs, because it fills the edit with
    // Proposal, which reads them.
    ShowChoices();
    return CDlgItemName::OnInitDialog();
}

void CDlgNumericItemName::ShowChoices()
{
    for (int i = 0; i < 4; ++i) {
        if (CWnd* p = GetDlgItem(kTypeButtons[i])) p->EnableWindow(m_choices.bType[i]);
        CheckDlgButton(kTypeButtons[i], i == m_choices.nType ? BST_CHECKED : BST_UNCHECKED);
    }
    // Only the array button's enabled state changes; the single button stays as the template has
    // it.
    if (CWnd* p = GetDlgItem(IDC_KIND_ARRAY)) p->EnableWindow(m_choices.bArray);
    for (int i = 0; i < 2; ++i)
        CheckDlgButton(kKindButtons[i], i == m_choices.nKind ? BST_CHECKED : BST_UNCHECKED);
    m_nType = m_choices.nType;
    m_nKind = m_choices.nKind;
}

void CDlgNumericItemName::ChooseType(int nType)
{
    if (nType < 0 || nType > 3 || !m_choices.bType[nType]) return;
    m_choices.nType = nType;
    // A new type can change whether an array is allowed, so the rule runs before the buttons are
    // redrawn. The new proposal then replaces whatever the user typed.
    CItemDefineRules::ApplyArrayRule(m_choices, m_nRows);
    ShowChoices();
    SetDlgItemText(IDC_ITEM_NAME_EDIT, Proposal());
}

void CDlgNumericItemName::ChooseKind(int nKind)
{
    if (nKind < 0 || nKind > 1 || (nKind == CItemDefineRules::KIND_ARRAY && !m_choices.bArray)) return;
    m_choices.nKind = nKind;
    // A new kind can likewise change which types are allowed.
    CItemDefineRules::ApplyTypeRules(m_choices, m_nRows, m_nOffsetConnection, m_nAlignment);
    ShowChoices();
    SetDlgItemText(IDC_ITEM_NAME_EDIT, Proposal());
}

BOOL CDlgNumericItemName::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (HIWORD(wParam) == BN_CLICKED) {
        const int nId = LOWORD(wParam);
        for (int i = 0; i < 4; ++i)
            if (nId == kTypeButtons[i]) {
                ChooseType(i);
                return TRUE;
            }
        for (int i = 0; i < 2; ++i)
            if (nId == kKindButtons[i]) {
                ChooseKind(i);
                return TRUE;
            }
    }
    return CDlgItemName::OnCommand(wParam, lParam);
}

BOOL CDlgItemName::PreTranslateMessage(MSG* pMsg)
{
    // F1 asks for the same help as the Help button.
    if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_F1) {
        // The message goes through the virtual OnCommand, so a derived class sees it like a Help
        // click. Returning TRUE keeps the key from reaching the dialog.
        SendMessage(WM_COMMAND, MAKEWPARAM(IDHELP, BN_CLICKED), 0);
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}
