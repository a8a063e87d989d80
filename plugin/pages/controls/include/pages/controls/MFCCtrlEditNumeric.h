// CMFCCtrlEditNumeric: the edit with which the parameter list edits a number
// in place (or a dialog shows one), with a square button beside it that shows
// the number base ("d", "h", "o", "b", "E") and steps through the bases the
// parameter allows, writing the value again in each.
#pragma once

#include "vantor/AppTools.h"
#include "vantor/AppVariant.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Gdi.h"

class CMFCCtrlList;

class CMFCCtrlEditNumeric : public CEdit
{
public:
    class CBaseButton : public CButton
    {
    public:
        CBaseButton();
        BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

        int m_nCount = 5;
        int m_nCurrent = 0;
        CStringArray m_arCaption;
        CUIntArray m_arBase;
        CMFCCtrlEditNumeric* m_pEdit = nullptr;
    };

    explicit CMFCCtrlEditNumeric(BOOL bBaseButton = TRUE, UINT nTextLimit = 255);
    ~CMFCCtrlEditNumeric() override;

    void SetInPlace(BOOL bInPlace) { m_bInPlace = bInPlace; }
    void SetValue(CAppVariant value);
    void SetStart(const CString& strStart) { m_strStart = strStart; }
    void SetValideBase(UINT nMask);
    void SetBase(CAppTools::EN_BASE nBase);
    CAppTools::EN_BASE GetBase() const;
    // The text read in the current base, as the editor's type; sets the error flag (also for a
    // fraction that a whole-number type would drop).
    CAppVariant GetValue();
    // TRUE when the text is a decimal number with a fraction and the type holds whole numbers only.
    static BOOL DropsFraction(const CString& strText, UINT nType);
    BOOL IsError() const { return m_bError; }
    CAppVariant GetLastValue() const { return m_value; }
    CBaseButton* GetBaseButton() { return &m_button; }
    // The base button was clicked.
    void OnBaseClicked();
    // Hands a changed text or base to the list; TRUE when the edit is over.
    BOOL Commit();
    // The text a commit hands to the list.
    CString CommitText();

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnNcDestroy() override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;

private:
    void CreateBaseButton();
    void WriteValue();
    void ShowCaption();
    void Escape();
    void GrowToText();

    COLORREF m_clrErrorText;
    COLORREF m_clrErrorBk;
    CBrush m_brErrorBk;
    COLORREF m_clrText;
    COLORREF m_clrBk;
    CBrush m_brBk;
    COLORREF m_clrDisabledText;
    COLORREF m_clrDisabledBk;
    CBrush m_brDisabledBk;
    BOOL m_bError = FALSE;
    UINT m_nTextLimit;
    CAppVariant m_value;
    CAppTools::Type m_type;
    CString m_strText;
    BOOL m_bBaseButton;
    CBaseButton m_button;
    BOOL m_bSettingText = FALSE;
    BOOL m_bInPlace = FALSE;
    CString m_strStart;
    CMFCCtrlList* m_pList = nullptr;
    BOOL m_bNoCommit = TRUE;
    BOOL m_bCommitted = FALSE;
    // The text the list refused last: the user was told, a focus loss with it closes without asking again.
    BOOL m_bRefused = FALSE;
    CString m_strRefused;
};
