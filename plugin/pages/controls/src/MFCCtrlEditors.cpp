/*
 * Window classes for editing one value: a text edit and a drop-down list, each usable as a dialog
 * control or as an in-place editor over a cell of the parameter list. In place, each keeps a
 * pointer to the owning list. When an edit ends, each hands the typed text or chosen entry to the
 * list's EndCurrentEdit, and it restores the first value when the list refuses it. m_bEnding
 * blocks the focus-loss path while an edit is being ended, and in-place objects delete themselves
 * when their window is destroyed.
 */
#include "pages/controls/MFCCtrlEditors.h"

#include "pages/HelpPage.h"
#include "pages/controls/MFCCtrlList.h"

#include "vantor/AppCtrlInPlace.h"
#include "vantor/AppTools.h"

// The list is told first that its editor exits, then the window goes. For an in-place editor the
// destruction also deletes the object (see OnNcDestroy), so nothing may touch it after this call.
void ExitInPlaceEditor(CWnd& editor, CMFCCtrlList* pList)
{
    if (pList != nullptr)
        pList->OnExitInPlaceControl();
    editor.DestroyWindow();
}

void CloseInPlaceEditor(CWnd& editor, CMFCCtrlList* pList)
{
    // The whole list is repainted so the cell the editor covered is drawn again.
    if (pList != nullptr)
        pList->Invalidate(TRUE);
    ExitInPlaceEditor(editor, pList);
}

// --- string editor -------------------------------------------------------------------

void CMFCCtrlEditString::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    // An in-place editor skips this and takes its limit and id in OnCreate, where it also finds
    // its list.
    if (!m_bEditInPlace) {
        SetLimitText(m_nTextLimit);
        m_nCtrlId = GetDlgCtrlID();
    }
}

int CMFCCtrlEditString::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CEdit::OnCreate(lpCreateStruct) == -1)
        return -1;
    // m_pList may be null; every use of it checks.
    m_pList = AppAttachInPlace<CMFCCtrlList>(*this);
    SetLimitText(m_nTextLimit);
    m_nCtrlId = GetDlgCtrlID();
    return 0;
}

void CMFCCtrlEditString::SetValue(CString strValue)
{
    // m_strValue is the text EndCurrentEdit compares against and Escape restores; it holds the
    // text after FormatReturn, so an untouched edit compares equal.
    m_strValue = CAppTools::FormatReturn(strValue);
    SetWindowText(m_strValue);
}

BOOL CMFCCtrlEditString::EndCurrentEdit()
{
    // After a successful end, later calls (such as the focus loss that follows Enter) return TRUE
    // without storing again.
    if (m_bEnded)
        return TRUE;
    const CString strText = GetWindowText();
    // m_bEnding keeps OnKillFocus from ending the edit a second time while the list stores the
    // value, which may show a message box and take the focus.
    m_bEnding = TRUE;
    BOOL bResult = TRUE;
    // An unchanged text, or an editor without a list, ends without storing. If the list refuses
    // the text, the first value comes back, all selected, and the edit stays open.
    if (strText != m_strValue && m_pList != nullptr && !m_pList->EndCurrentEdit(strText)) {
        SetWindowText(m_strValue);
        SetSel(0, -1);
        bResult = FALSE;
    }
    m_bEnding = FALSE;
    if (bResult)
        m_bEnded = TRUE;
    return bResult;
}

BOOL CMFCCtrlEditString::PreTranslateMessage(MSG* pMsg)
{
    if (AppRouteInPlaceKey(pMsg, m_bEditInPlace, TRUE))
        return TRUE;
    return CEdit::PreTranslateMessage(pMsg);
}

void CMFCCtrlEditString::Escape()
{
    // The first text goes back before the window is destroyed, so the focus loss during
    // destruction finds the text unchanged and stores nothing.
    SetWindowText(m_strValue);
    ExitInPlaceEditor(*this, m_pList);
}

void CMFCCtrlEditString::GrowToText()
{
    CRect rcEdit;
    AppGrowEditToText(*this, rcEdit);
}

void CMFCCtrlEditString::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!m_bEditInPlace) {
        CEdit::OnChar(nChar, nRepCnt, nFlags);
        return;
    }
    // AppInPlaceChar picks one of three actions: end the edit and close, cancel through Escape, or
    // type the character and widen the box to the text.
    GuardedPageCall("string editor", [&] {
        AppInPlaceChar(
            m_pList, nChar,
            [&] {
                // The editor closes only when the list took the value; a refused value leaves it
                // open with the old text selected.
                if (EndCurrentEdit())
                    ExitInPlaceEditor(*this, m_pList);
            },
            [&] { Escape(); },
            [&] {
                CEdit::OnChar(nChar, nRepCnt, nFlags);
                GrowToText();
            });
    });
}

void CMFCCtrlEditString::OnSetFocus(CWnd* pOldWnd)
{
    CEdit::OnSetFocus(pOldWnd);
    // Regaining the focus clears m_bEnding, so a later focus loss ends the edit again.
    m_bEnding = FALSE;
    if (m_bEditInPlace)
        AppSelectInPlaceRow(m_pList);
}

void CMFCCtrlEditString::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    // A focus loss while the edit is being ended is ignored; a dialog control never ends this way.
    if (!m_bEditInPlace || m_bEnding)
        return;
    // Whatever EndCurrentEdit returns, the editor then closes, so on focus loss a value the list
    // refuses is dropped and the old text stays.
    GuardedPageCall("string editor", [&] { EndCurrentEdit(); });
    CloseInPlaceEditor(*this, m_pList);
}

void CMFCCtrlEditString::OnNcDestroy()
{
    // Read before the base call. Only in-place editors are made with new by the list, so only they
    // delete themselves.
    const BOOL bInPlace = m_bEditInPlace;
    CEdit::OnNcDestroy();
    if (bInPlace)
        delete this;
}

BOOL CMFCCtrlEditString::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (!m_bEditInPlace)
        return CEdit::OnMouseWheel(nFlags, zDelta, pt);
    // A wheel over an in-place editor cancels the edit instead of scrolling the list under it.
    Escape();
    return TRUE;
}

// --- drop-down list ------------------------------------------------------------------

void CMFCCtrlCombo::PreSubclassWindow()
{
    CComboBox::PreSubclassWindow();
    m_nCtrlId = GetDlgCtrlID();
}

void CMFCCtrlCombo::FillList(CStringList& entries, int nCurrent)
{
    // The list is found as the parent window; a combo whose parent is not a CMFCCtrlList gets a
    // null list and stores nothing.
    m_pList = dynamic_cast<CMFCCtrlList*>(GetParent());
    AppFillInPlaceCombo(*this, m_pList, entries);
    // The entry shown at opening, which EndEdit compares against and restores on refusal.
    m_nInitialSel = static_cast<UINT>(nCurrent);
    SetCurSel(nCurrent);
}

BOOL CMFCCtrlCombo::EndEdit()
{
    const CString strText = GetWindowText();
    m_bEnding = TRUE;
    const int nSel = GetCurSel();
    BOOL bResult = TRUE;
    // Only a changed choice is stored, and a refused one snaps back to the first entry; an
    // unchanged choice just tells the list the control exits.
    if (nSel != static_cast<int>(m_nInitialSel)) {
        if (m_pList != nullptr && !m_pList->EndCurrentEdit(strText)) {
            SetCurSel(static_cast<int>(m_nInitialSel));
            bResult = FALSE;
        }
    } else if (m_pList != nullptr) {
        m_pList->OnExitInPlaceControl();
    }
    m_bEnding = FALSE;
    return bResult;
}

BOOL CMFCCtrlCombo::PreTranslateMessage(MSG* pMsg)
{
    if (AppRouteInPlaceKey(pMsg, m_bEditInPlace, FALSE))
        return TRUE;
    return CComboBox::PreTranslateMessage(pMsg);
}

void CMFCCtrlCombo::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!m_bEditInPlace) {
        CComboBox::OnChar(nChar, nRepCnt, nFlags);
        return;
    }
    GuardedPageCall("drop-down list", [&] {
        AppComboInPlaceChar(*this, m_pList, static_cast<int>(m_nInitialSel), nChar,
                            [&] { CComboBox::OnChar(nChar, nRepCnt, nFlags); });
    });
}

void CMFCCtrlCombo::OnSetFocus(CWnd* pOldWnd)
{
    CComboBox::OnSetFocus(pOldWnd);
    m_bEnding = FALSE;
    if (m_bEditInPlace)
        AppSelectInPlaceRow(m_pList);
}

void CMFCCtrlCombo::OnKillFocus(CWnd* pNewWnd)
{
    CComboBox::OnKillFocus(pNewWnd);
    if (!m_bEditInPlace || m_bEnding)
        return;
    GuardedPageCall("drop-down list", [&] { EndEdit(); });
    // Unlike the text edit, the combo is destroyed straight away after ending, whatever EndEdit
    // returned.
    if (m_pList != nullptr)
        m_pList->Invalidate(TRUE);
    DestroyWindow();
}

void CMFCCtrlCombo::OnNcDestroy()
{
    // Read before the base call; only in-place combos delete themselves.
    const BOOL bInPlace = m_bEditInPlace;
    CComboBox::OnNcDestroy();
    if (bInPlace)
        delete this;
}
