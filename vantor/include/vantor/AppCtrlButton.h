// The bound simple controls: a flat owner-drawn push button with icons, a
// check box, a drop-down list and a one-line text edit. They tell their link
// by control id that the user changed something; the combo box and the
// text edit also serve as in-place editors of a CAppCtrlList cell.
#pragma once

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppLnkWnd.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"

// These are only declared, since this header uses them through pointers alone.
class CAppCtrlList;
class CAppResources;

// This class derives from CObject as well as CButton so that DECLARE_DYNCREATE can give it runtime
// creation.
class TARVIC_EXPORT CAppCtrlButton : public CButton, public CObject
{
    DECLARE_DYNCREATE(CAppCtrlButton)

public:
    CAppCtrlButton();
    ~CAppCtrlButton() override;

    // The link pointer is stored as given; nothing here deletes it.
    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }
    // One icon for the In state and one for the Out state; cx and cy are BYTE, so each side is at
    // most 255.
    void SetIcon(int nIconIn, int nIconOut, BYTE cx, BYTE cy);
    void SetFlat(BOOL bFlat);
    BOOL GetFlat() const { return m_bFlat; }
    void SetAlign(int nAlign);
    int GetAlign() const { return m_nAlign; }
    void SetShowText(BOOL bShow);
    BOOL GetShowText() const { return m_bShowText; }
    void DrawBorder(BOOL bDraw) { m_bDrawBorder = bDraw; }
    // The explicit colour setters repaint by default, while the SetDefault… variants below do not
    // unless asked.
    void SetInactiveBgColor(COLORREF cr, BOOL bRepaint = TRUE);
    void SetInactiveFgColor(COLORREF cr, BOOL bRepaint = TRUE);
    void SetActiveBgColor(COLORREF cr, BOOL bRepaint = TRUE);
    void SetActiveFgColor(COLORREF cr, BOOL bRepaint = TRUE);
    void SetDefaultInactiveBgColor(BOOL bRepaint = FALSE);
    void SetDefaultInactiveFgColor(BOOL bRepaint = FALSE);
    void SetDefaultActiveBgColor(BOOL bRepaint = FALSE);
    void SetDefaultActiveFgColor(BOOL bRepaint = FALSE);
    DWORD GetInactiveBgColor() const { return m_crInactiveBg; }
    DWORD GetInactiveFgColor() const { return m_crInactiveFg; }
    DWORD GetActiveBgColor() const { return m_crActiveBg; }
    DWORD GetActiveFgColor() const { return m_crActiveFg; }
    BOOL IsMouseOver() const { return m_bMouseOver; }
    // The same version is given twice, as the text "2.2" and as the number 22.
    static const char* GetVersionC() { return "2.2"; }
    static short GetVersionI() { return 22; }

    void PreSubclassWindow() override;
    void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnKillFocus(CWnd* pNewWnd) override;

    DECLARE_REGISTER_CLASS()

private:
    void Repaint(BOOL bRepaint);
    void DrawTheIcon(CDC* pDC, CRect& rCaption, const CRect& rItem, BOOL bPressed, BOOL bDisabled, BOOL bActive);

    // This is the id by which the link is told of a change; it is 0 until set.
    int m_nCtrlId = 0;
    CAppLnkWnd* m_pLink = nullptr;
    int m_nAlign = 0;
    // By default the button shows its text, draws its border and is not flat.
    BOOL m_bShowText = TRUE;
    BOOL m_bDrawBorder = TRUE;
    BOOL m_bFlat = FALSE;
    BOOL m_bMouseOver = FALSE;
    HICON m_hIconIn = nullptr;
    HICON m_hIconOut = nullptr;
    BYTE m_cyIcon = 0;
    BYTE m_cxIcon = 0;
    // All four colours start at 0 until a setter or SetDefault… call gives them a value.
    COLORREF m_crInactiveBg = 0;
    COLORREF m_crInactiveFg = 0;
    COLORREF m_crActiveBg = 0;
    COLORREF m_crActiveFg = 0;
};

class TARVIC_EXPORT CAppCtrlCheck : public CButton, public CObject
{
    DECLARE_DYNCREATE(CAppCtrlCheck)

public:
    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }
    // The value is the check state as GetCheck gives it, and SetValue hands it straight back to
    // SetCheck.
    UINT GetValue() const { return static_cast<UINT>(GetCheck()); }
    void SetValue(UINT nValue) { SetCheck(static_cast<int>(nValue)); }

    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    DECLARE_REGISTER_CLASS()

private:
    int m_nCtrlId = 0;
    CAppLnkWnd* m_pLink = nullptr;
};

class TARVIC_EXPORT CAppCtrlCombo : public CComboBox, public CObject
{
    DECLARE_DYNCREATE(CAppCtrlCombo)

public:
    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }
    int AddItem(DWORD dwData, CString strText);
    void RemoveAll() { ResetContent(); }
    // This hides CComboBox::GetCount and returns the count as unsigned.
    UINT GetCount() const { return static_cast<UINT>(CComboBox::GetCount()); }
    int GetCurrentItem() const { return m_nCurrentItem; }
    BOOL SetCurrentItem(UINT n);
    DWORD GetValue(int n = -1) const;
    void SetValue(DWORD dwData, int n = -1);
    void SetIsEditInPlace(BOOL bInPlace) { m_bInPlace = bInPlace; }
    BOOL GetIsEditInPlace() const { return m_bInPlace; }
    void FillInPlaceCombo(CStringList& list, int nSel);
    BOOL EndCurrentEdit();

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnNcDestroy() override;

    DECLARE_REGISTER_CLASS()

private:
    // -1 means no item is current, which holds until an item is set.
    int m_nCurrentItem = -1;
    int m_nCtrlId = 0;
    CAppLnkWnd* m_pLink = nullptr;
    BOOL m_bInPlace = FALSE;
    int m_nInPlaceInitial = 0;
    // This is the list whose cell is being edited in place; it is null when the combo is used as a
    // plain control.
    CAppCtrlList* m_pInPlaceOwner = nullptr;
    // This flag starts FALSE here but TRUE in CAppCtrlEditString.
    BOOL m_bEnding = FALSE;
};

class TARVIC_EXPORT CAppCtrlEditString : public CEdit, public CObject
{
    DECLARE_DYNCREATE(CAppCtrlEditString)

public:
    // m_nMaxLength has no default member initializer, so this constructor is the only place it is
    // set; it defaults to 255.
    explicit CAppCtrlEditString(UINT nMaxLength = 255) : m_nMaxLength(nMaxLength) {}

    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }
    void SetValue(CString strValue);
    // The value is read from the window text, not from m_strValue.
    CString GetValue() const { return GetWindowText(); }
    // Kill-focus notification is off by default, as m_bNotifyOnKillFocus starts FALSE.
    void SetModeOnKillFocus(BOOL bNotify) { m_bNotifyOnKillFocus = bNotify; }
    void SetIsEditInPlace(BOOL bInPlace) { m_bInPlace = bInPlace; }
    BOOL GetIsEditInPlace() const { return m_bInPlace; }
    BOOL EndCurrentEdit();

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnNcDestroy() override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;

    DECLARE_REGISTER_CLASS()

protected:
    void OnUserCreate();

private:
    void ResizeEdit();

    BOOL m_bNotifyOnKillFocus = FALSE;
    int m_nCtrlId = 0;
    UINT m_nMaxLength;
    CAppLnkWnd* m_pLink = nullptr;
    BOOL m_bInPlace = FALSE;
    // This is kept apart from the window text, which GetValue reads instead.
    CString m_strValue;
    CAppCtrlList* m_pInPlaceOwner = nullptr;
    // Editing starts marked as ending and not yet ended.
    BOOL m_bEnding = TRUE;
    BOOL m_bEditEnded = FALSE;
};
