// The in-place editors of the parameter list: CMFCCtrlEditString (the text
// of a value parameter) and CMFCCtrlCombo (the entries of a single-choice
// enumeration). Enter commits, Escape cancels, Tab commits and moves to the
// next editable cell, losing the focus commits and closes; an editor opened
// in place deletes itself when its window goes.
#pragma once

#include "platform/Collections.h"
#include "platform/ui/Controls.h"

class CMFCCtrlList;

class CMFCCtrlEditString : public CEdit
{
public:
    explicit CMFCCtrlEditString(UINT nTextLimit = 255) : m_nTextLimit(nTextLimit) {}

    void SetIsEditInPlace(BOOL bInPlace) { m_bEditInPlace = bInPlace; }
    void SetValue(CString strValue);
    // Hands a changed text to the list; FALSE when it refused (the start text is back).
    BOOL EndCurrentEdit();

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnNcDestroy() override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;

    int m_nCtrlId = 0;
    UINT m_nTextLimit;
    BOOL m_bEditInPlace = FALSE;
    CString m_strValue;
    CMFCCtrlList* m_pList = nullptr;
    BOOL m_bEnding = TRUE;
    BOOL m_bEnded = FALSE;

private:
    void Escape();
    void GrowToText();
};

class CMFCCtrlCombo : public CComboBox
{
public:
    void SetIsEditInPlace(BOOL bInPlace) { m_bEditInPlace = bInPlace; }
    void FillList(CStringList& entries, int nCurrent);
    // Hands a changed choice to the list; FALSE when it refused (the start entry is back).
    BOOL EndEdit();

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnNcDestroy() override;

    int m_nCtrlId = 0;
    BOOL m_bEditInPlace = FALSE;
    UINT m_nInitialSel = 0;
    CMFCCtrlList* m_pList = nullptr;
    BOOL m_bEnding = FALSE;
};

// A text editor whose edit was taken closes: the list learns that no editor
// is open any more.
void ExitInPlaceEditor(CWnd& editor, CMFCCtrlList* pList);
// A text editor that lost the focus closes: the list repaints and learns
// that no editor is open any more.
void CloseInPlaceEditor(CWnd& editor, CMFCCtrlList* pList);
