/*
 * Implements four controls: an owner-drawn button with optional icons and a flat, hover-lit look;
 * a check box; a combo box; and a one-line edit. The combo and the edit can also act as in-place
 * editors inside a CAppCtrlList. All four treat wmReadOnly as a request to enable or disable
 * themselves. Each reports clicks or changes to its link object through OnChange, passing the
 * control id saved when the window was subclassed or created. An in-place editor sends its text to
 * the owning list's EndCurrentEdit on Enter or on focus loss, then destroys its window and deletes
 * itself in OnNcDestroy; m_bEnding keeps a commit from starting a second one.
 */
#include "vantor/AppCtrlButton.h"

#include "vantor/AppCtrlInPlace.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppResources.h"

#include "CtrlSupport.h"

#include "platform/ui/UiResources.h"

// Registers each class for dynamic creation over the platform window class it extends.
IMPLEMENT_CTRL_DYNCREATE(CAppCtrlButton, CAppWndClasses::classCButton)
IMPLEMENT_REGISTER_CLASS(CAppCtrlButton, "")
IMPLEMENT_CTRL_DYNCREATE(CAppCtrlCheck, CAppWndClasses::classCButton)
IMPLEMENT_REGISTER_CLASS(CAppCtrlCheck, "")
IMPLEMENT_CTRL_DYNCREATE(CAppCtrlCombo, CAppWndClasses::classCComboBox)
IMPLEMENT_REGISTER_CLASS(CAppCtrlCombo, "")
IMPLEMENT_CTRL_DYNCREATE(CAppCtrlEditString, CAppWndClasses::classCEdit)
IMPLEMENT_REGISTER_CLASS(CAppCtrlEditString, "")

void CAppCtrlButton::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CAppCtrlButton"); }
// Each control creates a resource profile under its own class name.
void CAppCtrlCheck::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CAppCtrlCheck"); }
void CAppCtrlCombo::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CAppCtrlCombo"); }
void CAppCtrlEditString::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CAppCtrlEditString"); }

// A nonzero wParam means read-only, so the window is disabled: wParam 1 gives EnableWindow(FALSE),
// and 0 enables it again. Returns TRUE when it handled the message, so the caller skips its base
// class.
BOOL AppHandleReadOnly(CWnd* pWnd, UINT message, WPARAM wParam, LRESULT* pResult)
{
    if (message != wmReadOnly)
        return FALSE;
    pWnd->EnableWindow(wParam == 0);
    if (pResult)
        *pResult = 0;
    return TRUE;
}

namespace {
// Reflected WM_COMMAND carries the notification code in HIWORD(wParam).
bool IsCommand(UINT message, WPARAM wParam, UINT nCode)
{
    return message == WM_COMMAND && HIWORD(wParam) == nCode;
}

// A control with no link reports nothing.
void Notify(CAppLnkWnd* pLink, int nCtrlId)
{
    if (pLink != nullptr)
        pLink->OnChange(static_cast<UINT>(nCtrlId));
}
}

// --- CAppCtrlButton ----------------------------------------------------------

CAppCtrlButton::CAppCtrlButton()
{
    // Repaint(FALSE) only stores the system colors; the window does not exist yet.
    SetDefaultInactiveBgColor(FALSE);
    SetDefaultInactiveFgColor(FALSE);
    SetDefaultActiveBgColor(FALSE);
    SetDefaultActiveFgColor(FALSE);
}

// When SetIcon was given no separate out icon, both members hold one handle, so it is destroyed
// only once.
CAppCtrlButton::~CAppCtrlButton()
{
    if (m_hIconOut != m_hIconIn)
        DestroyIcon(m_hIconOut);
    DestroyIcon(m_hIconIn);
}

void CAppCtrlButton::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    m_nCtrlId = GetDlgCtrlID();
}

void CAppCtrlButton::Repaint(BOOL bRepaint)
{
    // Repaints only when bRepaint is exactly 1 and a window exists, so setters called before
    // creation just store their value.
    if (bRepaint == 1 && m_hWnd != nullptr)
        Invalidate();
}

void CAppCtrlButton::SetIcon(int nIconIn, int nIconOut, BYTE cx, BYTE cy)
{
    // The old icons are released under the same shared-handle rule as in the destructor.
    if (m_hIconOut != m_hIconIn)
        DestroyIcon(m_hIconOut);
    DestroyIcon(m_hIconIn);
    m_hIconIn = LoadUiIcon(static_cast<UINT>(nIconIn));
    // An nIconOut of 0 makes the hover/pressed and normal states share one icon.
    m_hIconOut = nIconOut != 0 ? LoadUiIcon(static_cast<UINT>(nIconOut)) : m_hIconIn;
    m_cxIcon = cx;
    m_cyIcon = cy;
}

void CAppCtrlButton::SetFlat(BOOL bFlat)
{
    m_bFlat = bFlat;
    Repaint(TRUE);
}

void CAppCtrlButton::SetAlign(int nAlign)
{
    // Only 0 (icon left of the caption) and 1 (icon above it) are kept, since those are the two
    // layouts DrawTheIcon draws; any other value leaves the alignment unchanged but still
    // repaints.
    if (nAlign == 0 || nAlign == 1)
        m_nAlign = nAlign;
    Repaint(TRUE);
}

void CAppCtrlButton::SetShowText(BOOL bShow)
{
    m_bShowText = bShow;
    Repaint(TRUE);
}

void CAppCtrlButton::SetInactiveBgColor(COLORREF cr, BOOL bRepaint) { m_crInactiveBg = cr; Repaint(bRepaint); }
void CAppCtrlButton::SetInactiveFgColor(COLORREF cr, BOOL bRepaint) { m_crInactiveFg = cr; Repaint(bRepaint); }
void CAppCtrlButton::SetActiveBgColor(COLORREF cr, BOOL bRepaint) { m_crActiveBg = cr; Repaint(bRepaint); }
void CAppCtrlButton::SetActiveFgColor(COLORREF cr, BOOL bRepaint) { m_crActiveFg = cr; Repaint(bRepaint); }
// The defaults read the system button colors at the time of the call; a later system color change
// is not followed.
void CAppCtrlButton::SetDefaultInactiveBgColor(BOOL bRepaint) { SetInactiveBgColor(GetSysColor(COLOR_BTNFACE), bRepaint); }
void CAppCtrlButton::SetDefaultInactiveFgColor(BOOL bRepaint) { SetInactiveFgColor(GetSysColor(COLOR_BTNTEXT), bRepaint); }
void CAppCtrlButton::SetDefaultActiveBgColor(BOOL bRepaint) { SetActiveBgColor(GetSysColor(COLOR_BTNFACE), bRepaint); }
void CAppCtrlButton::SetDefaultActiveFgColor(BOOL bRepaint) { SetActiveFgColor(GetSysColor(COLOR_BTNTEXT), bRepaint); }

BOOL CAppCtrlButton::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (AppHandleReadOnly(this, message, wParam, pResult))
        return TRUE;
    return CButton::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CAppCtrlButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Returning TRUE consumes the reflected click, so after the link is told the parent does not
    // get the click again.
    if (IsCommand(message, wParam, BN_CLICKED)) {
        Notify(m_pLink, m_nCtrlId);
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

// Hover tracking for flat buttons works through mouse capture, so that leaving the button is still
// seen. A drag with the left button down that did not begin over the button is ignored.
void CAppCtrlButton::OnMouseMove(UINT nFlags, CPoint point)
{
    CButton::OnMouseMove(nFlags, point);
    if ((nFlags & MK_LBUTTON) && !m_bMouseOver)
        return;
    if (!m_bFlat)
        return;
    CWnd* pOwner = GetOwner() ? GetOwner() : GetParent();
    // First move over the button: mark it hovered, take the capture and redraw it lit.
    if (GetCapture() != this && GetActiveWindow() != nullptr && pOwner != nullptr) {
        m_bMouseOver = TRUE;
        SetCapture();
        Invalidate();
        return;
    }
    CRect rClient;
    GetClientRect(&rClient);
    // A move outside the client area ends the hover. While the left button is held the capture is
    // kept, so the click can still complete.
    if (!rClient.PtInRect(point)) {
        if (m_bMouseOver) {
            m_bMouseOver = FALSE;
            Invalidate();
        }
        if (!(nFlags & MK_LBUTTON))
            ReleaseCapture();
    }
}

void CAppCtrlButton::OnKillFocus(CWnd* pNewWnd)
{
    CButton::OnKillFocus(pNewWnd);
    // Losing focus also drops the hover look, since a focus change can happen without any mouse
    // move.
    if (m_bFlat && m_bMouseOver) {
        m_bMouseOver = FALSE;
        Invalidate();
    }
}

// Lays out the icon inside rItem and moves rCaption, which is passed by reference, out of the
// icon's way. Align 0 with a caption puts the icon 3 px from the left and moves the caption's left
// edge by cx + 3. Align 0 with no caption centres the icon: width 100 and cx 16 give an offset of
// 42. Align 1 centres the icon horizontally and pushes the caption down by cy.
void CAppCtrlButton::DrawTheIcon(CDC* pDC, CRect& rCaption, const CRect& rItem, BOOL bPressed, BOOL bDisabled,
                                 BOOL bActive)
{
    CRect rIcon = rItem;
    const bool bNoCaption = rCaption.IsRectEmpty() || !m_bShowText || GetWindowText().IsEmpty();
    if (m_nAlign == 0) {
        if (bNoCaption) {
            rIcon.left += (rIcon.Width() - m_cxIcon) / 2;
        } else {
            rIcon.left += 3;
            rCaption.left += m_cxIcon + 3;
        }
        rIcon.top += (rIcon.Height() - m_cyIcon) / 2;
    } else {
        rIcon.left += (rIcon.Width() - m_cxIcon) / 2;
        if (bNoCaption)
            rIcon.top += (rIcon.Height() - m_cyIcon) / 2;
        else
            rCaption.top += m_cyIcon;
    }
    // Pressed shifts the icon one pixel down and right, as the caption does, for a pushed-in look.
    if (bPressed)
        rIcon.OffsetRect(1, 1);
    pDC->DrawState(rIcon.TopLeft(), CSize(m_cxIcon, m_cyIcon), bActive ? m_hIconIn : m_hIconOut,
                   DST_ICON | (bDisabled ? DSS_DISABLED : DSS_NORMAL));
}

// Draws in this order: black focus frame, background, edges, focus rectangle, icon, caption. A
// pressed flat button is drawn sunken; a pressed normal button gets a shadow frame. A flat button
// shows raised edges only while hovered, and only when m_bDrawBorder is set. A normal button gets
// a raised edge drawn with four pens.
void CAppCtrlButton::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (lpDrawItemStruct == nullptr)
        return;
    CDC* pDC = CDC::FromHandle(lpDrawItemStruct->hDC);
    const BOOL bPressed = (lpDrawItemStruct->itemState & ODS_SELECTED) != 0;
    const BOOL bFocused = (lpDrawItemStruct->itemState & ODS_FOCUS) != 0;
    const BOOL bDisabled = (lpDrawItemStruct->itemState & ODS_DISABLED) != 0;
    // Hover or press selects the active colors and the in icon.
    const BOOL bActive = m_bMouseOver || bPressed;
    CRect r = lpDrawItemStruct->rcItem;
    const CRect rItem = r;

    // The black frame takes one pixel, so every later edge is drawn inside the deflated rectangle.
    if (!m_bFlat && bFocused) {
        CBrush black(RGB(0, 0, 0));
        pDC->FrameRect(&r, &black);
        r.DeflateRect(1, 1);
    }
    pDC->FillSolidRect(&r, bActive ? m_crActiveBg : m_crInactiveBg);
    CPen penHighlight(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen penLight(PS_SOLID, 1, GetSysColor(COLOR_3DLIGHT));
    CPen penShadow(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    CPen penDark(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
    auto edge = [&](CPen& pen, int x0, int y0, int x1, int y1, int x2, int y2) {
        CPen* pOld = pDC->SelectObject(&pen);
        pDC->MoveTo(x0, y0);
        pDC->LineTo(x1, y1);
        pDC->LineTo(x2, y2);
        pDC->SelectObject(pOld);
    };
    if (bPressed) {
        if (m_bFlat && m_bDrawBorder) {
            edge(penShadow, r.left, r.bottom - 1, r.left, r.top, r.right, r.top);
            edge(penHighlight, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1);
        } else if (!m_bFlat) {
            CBrush shadow(GetSysColor(COLOR_BTNSHADOW));
            pDC->FrameRect(&r, &shadow);
        }
    } else if (m_bFlat) {
        if (m_bMouseOver && m_bDrawBorder) {
            edge(penHighlight, r.left, r.bottom - 1, r.left, r.top, r.right, r.top);
            edge(penShadow, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1);
        }
    } else {
        edge(penHighlight, r.left, r.bottom - 1, r.left, r.top, r.right, r.top);
        edge(penLight, r.left + 1, r.bottom - 1, r.left + 1, r.top + 1, r.right, r.top + 1);
        edge(penDark, r.left, r.bottom - 1, r.right - 1, r.bottom - 1, r.right - 1, r.top - 1);
        edge(penShadow, r.left + 1, r.bottom - 2, r.right - 2, r.bottom - 2, r.right - 2, r.top);
    }
    if (!m_bFlat && bFocused) {
        CRect rFocus = r;
        rFocus.DeflateRect(3, 3);
        pDC->DrawFocusRect(&rFocus);
    }
    const CString strCaption = m_bShowText ? GetWindowText() : CString();
    CRect rCaption = rItem;
    if (m_hIconIn != nullptr)
        DrawTheIcon(pDC, rCaption, rItem, bPressed, bDisabled, bActive);
    if (!strCaption.IsEmpty()) {
        if (bPressed)
            rCaption.OffsetRect(1, 1);
        pDC->SetTextColor(bActive ? m_crActiveFg : m_crInactiveFg);
        pDC->SetBkColor(bActive ? m_crActiveBg : m_crInactiveBg);
        const CRect rKeep = rCaption;
        // DT_CALCRECT only measures, shrinking rCaption to the text. The next line centres that
        // box in the kept rectangle: widths 80 and 40 give a shift of 20.
        pDC->DrawText(strCaption, &rCaption, DT_SINGLELINE | DT_CALCRECT);
        rCaption.OffsetRect((rKeep.Width() - rCaption.Width()) / 2, (rKeep.Height() - rCaption.Height()) / 2);
        pDC->DrawState(rCaption.TopLeft(), rCaption.Size(), strCaption, bDisabled ? DSS_DISABLED : DSS_NORMAL, TRUE);
    }
}

// --- CAppCtrlCheck -----------------------------------------------------------

void CAppCtrlCheck::PreSubclassWindow()
{
    CButton::PreSubclassWindow();
    // Saved here for the link notification.
    m_nCtrlId = GetDlgCtrlID();
}

BOOL CAppCtrlCheck::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (AppHandleReadOnly(this, message, wParam, pResult))
        return TRUE;
    return CButton::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CAppCtrlCheck::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (IsCommand(message, wParam, BN_CLICKED)) {
        Notify(m_pLink, m_nCtrlId);
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

// --- CAppCtrlCombo -----------------------------------------------------------

void CAppCtrlCombo::PreSubclassWindow()
{
    CComboBox::PreSubclassWindow();
    m_nCtrlId = GetDlgCtrlID();
}

// Returns the index AddString chose (in a sorted combo this need not be the last index), or -1 on
// failure.
int CAppCtrlCombo::AddItem(DWORD dwData, CString strText)
{
    const int n = AddString(strText);
    if (n == CB_ERR)
        return -1;
    if (SetItemData(n, dwData) == CB_ERR)
        return -1;
    return n;
}

BOOL CAppCtrlCombo::SetCurrentItem(UINT n)
{
    // An index at or past the count is refused and changes nothing.
    if (n >= GetCount())
        return FALSE;
    // With the link's activate flag on, only the index is stored and the list's selection is left
    // as it is.
    if (m_pLink != nullptr && m_pLink->IsFlagsEnable(CAppLnkWnd::EN_FLAG_ACTIVATE)) {
        m_nCurrentItem = static_cast<int>(n);
        return TRUE;
    }
    if (SetCurSel(static_cast<int>(n)) == CB_ERR)
        return FALSE;
    m_nCurrentItem = static_cast<int>(n);
    return TRUE;
}

DWORD CAppCtrlCombo::GetValue(int n) const
{
    // n == -1 means the current item. An index out of range gives 0, which a caller cannot tell
    // apart from stored data of 0.
    const int nItem = n == -1 ? m_nCurrentItem : n;
    if (nItem < 0 || nItem >= CComboBox::GetCount())
        return 0;
    return static_cast<DWORD>(GetItemData(nItem));
}

void CAppCtrlCombo::SetValue(DWORD dwData, int n)
{
    const int nItem = n == -1 ? m_nCurrentItem : n;
    if (nItem < 0 || nItem >= CComboBox::GetCount())
        return;
    SetItemData(nItem, dwData);
}

void CAppCtrlCombo::FillInPlaceCombo(CStringList& list, int nSel)
{
    // The owner is the parent only when it is a CAppCtrlList; otherwise it is null and edits are
    // never sent anywhere.
    m_pInPlaceOwner = dynamic_cast<CAppCtrlList*>(GetParent());
    AppFillInPlaceCombo(*this, m_pInPlaceOwner, list);
    // The initial selection is kept so EndCurrentEdit can detect a change and undo a rejected one.
    m_nInPlaceInitial = nSel;
    SetCurSel(nSel);
}

BOOL CAppCtrlCombo::EndCurrentEdit()
{
    const CString strText = GetWindowText();
    BOOL bResult = TRUE;
    // While the owner handles the commit, a focus loss it causes must not start another commit:
    // OnKillFocus checks m_bEnding.
    m_bEnding = TRUE;
    // Only a changed selection reaches the owner; a rejected one restores the initial selection
    // and returns FALSE.
    if (GetCurSel() != m_nInPlaceInitial && m_pInPlaceOwner != nullptr) {
        if (!m_pInPlaceOwner->EndCurrentEdit(strText)) {
            SetCurSel(m_nInPlaceInitial);
            bResult = FALSE;
        }
    }
    m_bEnding = FALSE;
    return bResult;
}

BOOL CAppCtrlCombo::PreTranslateMessage(MSG* pMsg)
{
    if (AppRouteInPlaceKey(pMsg, m_bInPlace, FALSE))
        return TRUE;
    return CComboBox::PreTranslateMessage(pMsg);
}

BOOL CAppCtrlCombo::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (AppHandleReadOnly(this, message, wParam, pResult))
        return TRUE;
    // Redraw stays off between the begin and end messages, so the box does not flicker while it is
    // filled.
    if (message == wmCtrlBeginActivate) {
        SetRedraw(FALSE);
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    if (message == wmCtrlEndActivate) {
        SetRedraw(TRUE);
        UpdateWindow();
        if (GetCount() > 0) {
            // The UINT cast also turns -1 (no current item) into a huge value, so both -1 and a
            // stale index fall back to item 0.
            if (static_cast<UINT>(m_nCurrentItem) >= GetCount())
                m_nCurrentItem = 0;
            SetCurrentItem(static_cast<UINT>(m_nCurrentItem));
        }
        if (pResult)
            *pResult = 0;
        return TRUE;
    }
    return CComboBox::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CAppCtrlCombo::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (IsCommand(message, wParam, CBN_SELENDOK)) {
        m_nCurrentItem = GetCurSel();
        // An in-place combo does not notify the link; its change goes to the owning list through
        // EndCurrentEdit.
        if (!m_bInPlace)
            Notify(m_pLink, m_nCtrlId);
        return TRUE;
    }
    return CComboBox::OnChildNotify(message, wParam, lParam, pResult);
}

void CAppCtrlCombo::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!m_bInPlace) {
        CComboBox::OnChar(nChar, nRepCnt, nFlags);
        return;
    }
    // The lambda gives the helper access to the base class's normal key handling.
    AppComboInPlaceChar(*this, m_pInPlaceOwner, m_nInPlaceInitial, nChar,
                        [&] { CComboBox::OnChar(nChar, nRepCnt, nFlags); });
}

void CAppCtrlCombo::OnSetFocus(CWnd* pOldWnd)
{
    CComboBox::OnSetFocus(pOldWnd);
    m_bEnding = FALSE;
    if (m_bInPlace)
        AppSelectInPlaceRow(m_pInPlaceOwner);
}

void CAppCtrlCombo::OnKillFocus(CWnd* pNewWnd)
{
    CComboBox::OnKillFocus(pNewWnd);
    // Focus loss commits the in-place edit, repaints the owner and destroys the editor, unless a
    // commit is already under way.
    if (m_bInPlace && !m_bEnding) {
        EndCurrentEdit();
        if (m_pInPlaceOwner != nullptr)
            m_pInPlaceOwner->Invalidate(TRUE);
        DestroyWindow();
    }
}

void CAppCtrlCombo::OnNcDestroy()
{
    // The flag is read before the base call, because delete this must be the last use of the
    // object. In-place controls own themselves and are freed here.
    const BOOL bInPlace = m_bInPlace;
    CComboBox::OnNcDestroy();
    if (bInPlace)
        delete this;
}

// --- CAppCtrlEditString --------------------------------------------------------

void CAppCtrlEditString::OnUserCreate()
{
    SetLimitText(m_nMaxLength);
    m_nCtrlId = GetDlgCtrlID();
}

void CAppCtrlEditString::PreSubclassWindow()
{
    // A control that is not in place is set up at subclass time; an in-place one is set up in
    // OnCreate. Either way OnUserCreate runs once.
    CEdit::PreSubclassWindow();
    if (!m_bInPlace)
        OnUserCreate();
}

int CAppCtrlEditString::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CEdit::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_pInPlaceOwner = AppAttachInPlace<CAppCtrlList>(*this);
    OnUserCreate();
    return 0;
}

void CAppCtrlEditString::SetValue(CString strValue)
{
    // m_strValue holds the text exactly as shown, so EndCurrentEdit can compare the window text
    // with it.
    m_strValue = CAppTools::FormatReturn(strValue);
    SetWindowText(m_strValue);
}

BOOL CAppCtrlEditString::EndCurrentEdit()
{
    // m_bEditEnded lets a commit happen only once. After Enter commits, DestroyWindow brings on
    // the focus loss, and this returns TRUE at once. A rejection leaves the flag clear and the
    // edit open, with the old text restored and selected.
    if (m_bEditEnded)
        return TRUE;
    const CString strText = GetWindowText();
    BOOL bResult = TRUE;
    m_bEnding = TRUE;
    if (strText != m_strValue && m_pInPlaceOwner != nullptr) {
        if (!m_pInPlaceOwner->EndCurrentEdit(strText)) {
            SetWindowText(m_strValue);
            SetSel(0, -1);
            bResult = FALSE;
        }
    }
    m_bEnding = FALSE;
    if (bResult)
        m_bEditEnded = TRUE;
    return bResult;
}

BOOL CAppCtrlEditString::PreTranslateMessage(MSG* pMsg)
{
    if (AppRouteInPlaceKey(pMsg, m_bInPlace, TRUE))
        return TRUE;
    return CEdit::PreTranslateMessage(pMsg);
}

BOOL CAppCtrlEditString::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (AppHandleReadOnly(this, message, wParam, pResult))
        return TRUE;
    return CEdit::OnWndMsg(message, wParam, lParam, pResult);
}

void CAppCtrlEditString::ResizeEdit()
{
    CRect rEdit;
    AppGrowEditToText(*this, rEdit);
}

void CAppCtrlEditString::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!m_bInPlace) {
        CEdit::OnChar(nChar, nRepCnt, nFlags);
        return;
    }
    // Three actions: commit (the window closes only when the owner accepts), cancel, and ordinary
    // typing, after which the edit grows to fit its text.
    AppInPlaceChar(
        m_pInPlaceOwner, nChar,
        [&] {
            if (EndCurrentEdit())
                DestroyWindow();
        },
        [&] {
            // The value shown again: the commit that the focus loss makes finds nothing changed.
            SetWindowText(m_strValue);
            DestroyWindow();
        },
        [&] {
            CEdit::OnChar(nChar, nRepCnt, nFlags);
            ResizeEdit();
        });
}

void CAppCtrlEditString::OnSetFocus(CWnd* pOldWnd)
{
    CEdit::OnSetFocus(pOldWnd);
    m_bEnding = FALSE;
    if (m_bInPlace)
        AppSelectInPlaceRow(m_pInPlaceOwner);
}

void CAppCtrlEditString::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    // Outside a list, focus loss may notify the link, depending on m_bNotifyOnKillFocus.
    if (!m_bInPlace) {
        if (m_bNotifyOnKillFocus)
            Notify(m_pLink, m_nCtrlId);
        return;
    }
    if (!m_bEnding) {
        EndCurrentEdit();
        if (m_pInPlaceOwner != nullptr)
            m_pInPlaceOwner->Invalidate(TRUE);
        DestroyWindow();
    }
}

void CAppCtrlEditString::OnNcDestroy()
{
    const BOOL bInPlace = m_bInPlace;
    CEdit::OnNcDestroy();
    if (bInPlace)
        delete this;
}

BOOL CAppCtrlEditString::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (!m_bInPlace)
        return CEdit::OnMouseWheel(nFlags, zDelta, pt);
    // In place, the wheel cancels the edit as Escape does and never reaches the base class.
    OnChar(VK_ESCAPE, 1, 0);
    return TRUE;
}
