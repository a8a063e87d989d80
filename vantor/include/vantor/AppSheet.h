// CAppSheet: the library's modal property sheet. Its own five buttons replace
// the framework's row: "&OK" (1), "&Cancel" (2), "&Help", "&Previous" (500)
// and "&Next" (501); every way of closing goes through EndDialog, which the
// pages and an exit rule may refuse. Previous and Next close the sheet so
// that the caller can open the sheet of the neighbouring item.
#pragma once

#include "vantor/AppDynamic.h"
#include "vantor/AppToolsLnk.h"

#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"

#include <vector>

class CAppPage;
class CAppRuleCheckParam;

class TARVIC_EXPORT CAppSheet : public CPropertySheet, public CObject
{
    DECLARE_DYNCREATE(CAppSheet)

public:
    // Control identifiers of the sheet's own five buttons; they are not the values that EndDialog
    // receives, which are the EN_RESULT_ codes below.
    enum : UINT { IDC_PREVIOUS = 1000, IDC_NEXT = 1001, IDC_OK2 = 1002, IDC_CANCEL2 = 1003, IDC_HELP_BUTTON = 1004 };
    // The codes that the OnClick handlers pass to EndDialog; CAppResources::OnProperties reports
    // the same four numbers (1 OK, 2 cancel, 500 previous, 501 next) to its caller.
    enum : int { EN_RESULT_OK = 1, EN_RESULT_CANCEL = 2, EN_RESULT_PREVIOUS = 500, EN_RESULT_NEXT = 501 };

    explicit CAppSheet(int nUnused = 0);
    ~CAppSheet() override;

    INT_PTR DoModal() override;
    // The link index names the profile's link entry that the page shows; GetLnkIndex returns it
    // for a page position.
    void AddAppPage(CAppPage* pPage, UINT nLnkIndex);
    // -1: the active page.
    CAppPage* GetAppPage(int nIndex);
    UINT GetLnkIndex(int nIndex);
    void SetName(CString strName);
    CString GetName() const { return m_strName; }
    void SetButtonNameHelp(CString strText) { m_strHelpText = strText; }
    void EnableNext(BOOL bEnable);
    void EnablePrevious(BOOL bEnable);
    void EnableOk(BOOL bEnable);
    void EnableHelp(BOOL bEnable);
    void EnableClose(BOOL bEnable) { m_bCloseMode = bEnable; }
    // The rule is one of the refusals that EndDialog may meet: its verdict on the page data can
    // keep the sheet open, whichever button was pressed.
    void SetRuleExit(CAppRuleCheckParam* pRule);
    void SetReadOnly(BOOL bReadOnly) { m_bReadOnly = bReadOnly; }
    BOOL IsReadOnly() const { return m_bReadOnly; }
    void SetShiftPos(UINT nShift) { m_nShift = nShift; }
    void SetCurrentPageName(CString strName) { m_strCurrentPage = strName; }
    void SetCurrentPageNumber(UINT nPage);
    CString GetCurrentPageName() const { return m_strCurrentPage; }
    UINT GetCurrentPageNumber() const { return m_nCurrentPage; }
    CAppSheet* GetParentSheet() const { return m_pParentSheet; }
    BOOL IsButtonsLocked() const { return m_bLocked; }
    BOOL IsNextEnabled() const { return m_bNextEnabled; }
    BOOL IsPreviousEnabled() const { return m_bPreviousEnabled; }

    void LockButton();
    void UnLockButton();
    LRESULT OnError(WPARAM wParam, LPARAM lParam);
    // Removes and deletes every page.
    void RemoveAll();
    void EndDialog(int nResult);
    BOOL InitButton();

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnClickOK() { EndDialog(EN_RESULT_OK); }
    void OnClickCancel() { EndDialog(EN_RESULT_CANCEL); }
    void OnClickPrevious() { EndDialog(EN_RESULT_PREVIOUS); }
    void OnClickNext() { EndDialog(EN_RESULT_NEXT); }
    void OnClickHelp();

    // The flag is static, so the setting holds for every sheet in the process, not for this one
    // alone.
    static void SetModeMultiLine(BOOL bMultiLine) { m_bIsMultiLineMode = bMultiLine; }
    // It only clears the flag; this class declares no call that sets it again.
    static void DisableCancel() { m_bPostEnableCancel = 0; }
    static int m_bIsMultiLineMode;
    static int m_bPostEnableCancel;

    DECLARE_REGISTER_CLASS()

private:
    // Places the window's bottom-left corner (frame included).
    void MoveBottomLeft(int nLeft, int nBottom);

    CAppAutoPtr<CAppRuleCheckParam> m_pRuleExit;
    CAppSheet* m_pParentSheet = nullptr;
    CString m_strName;
    // The shift that SetShiftPos replaces; 20 when the caller sets none.
    UINT m_nShift = 20;
    BOOL m_bPositionSaved = FALSE;
    CRect m_rcSaved{0, 0, 0, 0};
    // Next, Help and Previous start disabled and OK enabled, so a new sheet offers none of the
    // first three until the caller enables them.
    BOOL m_bNextEnabled = FALSE;
    BOOL m_bHelpEnabled = FALSE;
    BOOL m_bPreviousEnabled = FALSE;
    BOOL m_bCancelEnabled;
    BOOL m_bOkEnabled = TRUE;
    BOOL m_bReadOnly = FALSE;
    CString m_strCurrentPage;
    UINT m_nCurrentPage = 0;
    BOOL m_bCloseMode = FALSE;
    CWnd* m_pHelp;
    CWnd* m_pCancel;
    CWnd* m_pOk;
    CWnd* m_pPrevious;
    CWnd* m_pNext;
    // The sheet's own button controls, one for each IDC_ identifier above; they replace the
    // framework's row of buttons.
    CButton m_btnHelp;
    CButton m_btnCancel;
    CButton m_btnOk;
    CButton m_btnPrevious;
    CButton m_btnNext;
    BOOL m_bButtonsCreated = FALSE;
    BOOL m_bLocked = FALSE;
    // One link index per page added through AddAppPage, which GetLnkIndex reads back.
    std::vector<UINT> m_linkIndexes;
    CString m_strHelpText;
};
