// A one-line edit for one numeric value of a given variant type, typed and
// shown in one of several bases; a small button beside it steps through the
// allowed bases. An invalid text is drawn in the selection colours and
// reported to the link with OnUserError. It also serves as an in-place
// editor of a CAppCtrlList cell.
#pragma once

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppLnkWnd.h"
#include "vantor/AppVariant.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"

class CAppCtrlEditNumeric;
class CAppCtrlList;
class CAppResources;

// The base button: its label is the letter of the current base.
class TARVIC_EXPORT CAppCtrlEditNumericBase : public CButton
{
public:
    CAppCtrlEditNumericBase();
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;

    int m_nCount = 5;
    int m_nIndex = 0;
    CStringArray m_strLabels;
    CUIntArray m_nBases;
    CAppCtrlEditNumeric* m_pEdit = nullptr;
};

class TARVIC_EXPORT CAppCtrlEditNumeric : public CEdit, public CObject
{
    DECLARE_DYNCREATE(CAppCtrlEditNumeric)

public:
    explicit CAppCtrlEditNumeric(int nBaseButton = 1, UINT nMaxLength = 255);
    ~CAppCtrlEditNumeric() override;

    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }
    void SetValue(CAppVariant value);
    CAppVariant GetValue() const { return m_value; }
    CAppVariant GetCtrlValue();
    BOOL IsError() const { return m_bError; }
    void SetBase(CAppTools::EN_BASE base);
    CAppTools::EN_BASE GetBase() const;
    void SetValideBase(int nMask);
    void SetIsEditInPlace(BOOL bInPlace) { m_bInPlace = bInPlace; }
    BOOL GetIsEditInPlace() const { return m_bInPlace; }
    void SetInPlaceDefaultText(CString strText) { m_strInPlaceDefault = strText; }
    BOOL EndCurrentEdit();
    CAppCtrlEditNumericBase* GetBaseButton() { return &m_button; }
    // The base button was clicked.
    void OnBaseClicked();

    void PreSubclassWindow() override;
    BOOL PreTranslateMessage(MSG* pMsg) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    HBRUSH CtlColor(CDC* pDC, UINT nCtlColor) override;
    int OnCreate(LPCREATESTRUCT lpCreateStruct) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnNcDestroy() override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;

    DECLARE_REGISTER_CLASS()

protected:
    void SetLock(BOOL bLock) { m_bLock = bLock; }
    BOOL IsLock() const { return m_bLock; }
    void OnUserCreate();
    void ResizeEdit();

private:
    void Refresh();
    void OnTextChange();
    void Relabel();

    COLORREF m_crErrorText;
    COLORREF m_crErrorBack;
    CBrush m_brError;
    COLORREF m_crNormalText;
    COLORREF m_crNormalBack;
    CBrush m_brNormal;
    COLORREF m_crDisabledText;
    COLORREF m_crDisabledBack;
    CBrush m_brDisabled;
    CAppVariant m_value;
    CAppTools::Type m_type;
    BOOL m_bError = FALSE;
    UINT m_nMaxLength;
    CAppCtrlEditNumericBase m_button;
    int m_nBaseButton;
    BOOL m_bLock = FALSE;
    int m_nCtrlId = 0;
    CAppLnkWnd* m_pLink = nullptr;
    BOOL m_bNotifyOnChange = TRUE;
    BOOL m_bInPlace = FALSE;
    CString m_strInPlaceDefault;
    CAppCtrlList* m_pInPlaceOwner = nullptr;
    BOOL m_bEnding = TRUE;
    BOOL m_bEditEnded = FALSE;
    CString m_strDisplay;
};
