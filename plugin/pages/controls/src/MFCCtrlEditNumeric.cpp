/*
 * A numeric edit with a base button that steps its text through the bases the parameter allows,
 * used in a dialog or opened in place over a cell of the parameter list. The value lives in
 * m_value with its variant type m_type; WriteValue writes it in the current base, and GetValue
 * reads the text back, setting m_bError on a failed parse or a dropped fraction. In place, Commit
 * hands the text and base to the list's EndCurrentEdit; Enter and focus loss commit, Escape and
 * the mouse wheel restore the start text, and the editor deletes itself when its window goes. In a
 * dialog, each change updates m_value and recolors the edit on error.
 */
#include "pages/controls/MFCCtrlEditNumeric.h"

#include "pages/HelpPage.h"
#include "pages/controls/MFCCtrlEditors.h"
#include "pages/controls/MFCCtrlList.h"

#include "vantor/AppCtrlInPlace.h"

#include "platform/Format.h"

#include <cmath>
#include <cstdlib>

CMFCCtrlEditNumeric::CBaseButton::CBaseButton()
{
    // The base list and captions come from the shared helper; SetValideBase can narrow them later.
    AppInitNumericBases(m_arBase, m_arCaption);
}

BOOL CMFCCtrlEditNumeric::CBaseButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A click is handled here and not passed on: it steps the edit to its next base.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (m_pEdit != nullptr)
            GuardedPageCall("numeric editor", [&] { m_pEdit->OnBaseClicked(); });
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

CMFCCtrlEditNumeric::CMFCCtrlEditNumeric(BOOL bBaseButton, UINT nTextLimit)
    : m_clrErrorText(GetSysColor(COLOR_HIGHLIGHTTEXT)), m_clrErrorBk(GetSysColor(COLOR_HIGHLIGHT)),
      m_brErrorBk(m_clrErrorBk), m_clrText(GetSysColor(COLOR_WINDOWTEXT)), m_clrBk(GetSysColor(COLOR_WINDOW)),
      m_brBk(m_clrBk), m_clrDisabledText(GetSysColor(COLOR_GRAYTEXT)), m_clrDisabledBk(GetSysColor(COLOR_BTNFACE)),
      m_brDisabledBk(m_clrDisabledBk), m_nTextLimit(nTextLimit), m_bBaseButton(bBaseButton)
{
    // A LONG zero gives the edit a type before any SetValue, so GetValue and the hex width have
    // one to use.
    m_value = static_cast<LONG>(0);
    m_type = m_value.GetType();
    m_button.m_pEdit = this;
}

CMFCCtrlEditNumeric::~CMFCCtrlEditNumeric()
{
    // Cleared so that the button's click handler, which checks for null, does nothing once the
    // edit is gone.
    m_button.m_pEdit = nullptr;
}

CAppTools::EN_BASE CMFCCtrlEditNumeric::GetBase() const
{
    // An index out of range, such as when no base is left, reads as decimal.
    if (m_button.m_nCurrent < 0 || m_button.m_nCurrent >= m_button.m_arBase.GetSize())
        return CAppTools::EN_BASE_DEC;
    return static_cast<CAppTools::EN_BASE>(m_button.m_arBase[m_button.m_nCurrent]);
}

void CMFCCtrlEditNumeric::ShowCaption()
{
    // Before the button window exists, only the index is kept, and CreateBaseButton shows its
    // caption.
    if (m_button.m_hWnd != nullptr && m_button.m_nCurrent < m_button.m_arCaption.GetSize())
        m_button.SetWindowText(m_button.m_arCaption[m_button.m_nCurrent]);
}

void CMFCCtrlEditNumeric::SetValue(CAppVariant value)
{
    m_bError = FALSE;
    m_value = value;
    m_type = value.GetType();
    WriteValue();
}

void CMFCCtrlEditNumeric::SetValideBase(UINT nMask)
{
    // A zero mask leaves the bases as they are rather than allowing none.
    if (nMask == 0)
        return;
    AppMaskNumericBases(nMask, m_button.m_arBase, m_button.m_arCaption);
    m_button.m_nCount = static_cast<int>(m_button.m_arBase.GetSize());
    m_button.m_nCurrent = 0;
    ShowCaption();
    if (m_button.m_hWnd != nullptr)
        m_button.EnableWindow(m_button.m_nCount >= 2);
}

void CMFCCtrlEditNumeric::SetBase(CAppTools::EN_BASE nBase)
{
    // A base not in the allowed list leaves the current one unchanged; the text is rewritten
    // either way.
    for (int i = 0; i < m_button.m_arBase.GetSize(); ++i) {
        if (m_button.m_arBase[i] == static_cast<UINT>(nBase)) {
            m_button.m_nCurrent = i;
            break;
        }
    }
    ShowCaption();
    WriteValue();
}

CAppVariant CMFCCtrlEditNumeric::GetValue()
{
    const CString strText = GetWindowText();
    CAppVariant result;
    try {
        // A throw from the parse marks the text as an error and returns an empty variant.
        result = AppReadNumericText(strText, m_type, GetBase());
        // "2.5" must not become 2 behind the user's back: the list refuses the text itself.
        m_bError = DropsFraction(strText, m_type.Get());
    } catch (...) {
        m_bError = TRUE;
    }
    return result;
}

BOOL CMFCCtrlEditNumeric::DropsFraction(const CString& strText, UINT nType)
{
    // Floating types keep fractions, so for them no text counts as dropping one.
    if (nType == VT_R4 || nType == VT_R8)
        return FALSE;
    const CString strTrimmed = CString(strText).Trim();
    if (strTrimmed.IsEmpty())
        return FALSE;
    char* pEnd = nullptr;
    const double dValue = std::strtod(strTrimmed.GetString(), &pEnd);
    // Text that strtod can't read to its end, or that is not finite, is not flagged here and is
    // left to the parse.
    if (pEnd == nullptr || *pEnd != '\0' || !std::isfinite(dValue))
        return FALSE;
    // For an integer type, "2.5" gives 2.5 != 2 and is an error, while "3.0" is whole and passes.
    return dValue != std::trunc(dValue) ? TRUE : FALSE;
}

void CMFCCtrlEditNumeric::WriteValue()
{
    CString strText;
    try {
        // Binary, octal and hexadecimal write the value's bits as a 32-bit number.
        auto bits = [this]() {
            CAppVariant wide;
            wide.ChangeTypeThrow(VT_R8, &m_value);
            // Values outside -2^31..2^32-1 throw, and the catch falls back to the plain string
            // form.
            if (!(wide.dblVal >= -2147483648.0 && wide.dblVal <= 4294967295.0))
                throw 0;
            CAppVariant v;
            // Negatives go through a signed 32-bit conversion, so -1 gives all ones, which masks
            // to 0xFFFF for a 16-bit type.
            if (wide.dblVal < 0) {
                v.ChangeTypeThrow(VT_I4, &m_value);
                return static_cast<UINT>(v.lVal);
            }
            v.ChangeTypeThrow(VT_UI4, &m_value);
            return static_cast<UINT>(v.ulVal);
        };
        switch (GetBase()) {
        case CAppTools::EN_BASE_BIN:
            strText = CAppTools::BinaryToString(bits() & m_type.GetMask());
            break;
        case CAppTools::EN_BASE_OCT:
            strText = CheckedFormat("%o", bits());
            break;
        case CAppTools::EN_BASE_HEX: {
            // The doubled %% keeps one %, so a 16-bit type builds "0x%04X" and pads to four hex
            // digits.
            const CString strFormat = CheckedFormat("0x%%0%uX", static_cast<unsigned>(m_type.GetBitSize() / 4));
            strText = CheckedFormat(strFormat.GetString(), bits() & m_type.GetMask());
            break;
        }
        default:
            strText = static_cast<CString>(m_value);
            break;
        }
    } catch (...) {
        strText = static_cast<CString>(m_value);
    }
    m_strText = strText;
    // m_bSettingText keeps the EN_CHANGE that this SetWindowText causes from being read back as a
    // user edit.
    m_bSettingText = TRUE;
    SetWindowText(m_strText);
    m_bSettingText = FALSE;
}

void CMFCCtrlEditNumeric::OnBaseClicked()
{
    const int nCount = static_cast<int>(m_button.m_arBase.GetSize());
    if (nCount == 0)
        return;
    // In a dialog, the current m_value is simply rewritten in the next base.
    if (!m_bInPlace) {
        m_button.m_nCurrent = (m_button.m_nCurrent + 1) % nCount;
        ShowCaption();
        WriteValue();
        return;
    }
    // In place, the typed text is parsed in the old base first; text that doesn't parse keeps the
    // base and returns the focus to the edit.
    const CAppVariant value = GetValue();
    if (m_bError) {
        SetFocus();
        return;
    }
    // The parsed value is then written in the new base: for a VT_UI1 value, "255" in decimal
    // becomes "0xFF" in hexadecimal.
    m_button.m_nCurrent = (m_button.m_nCurrent + 1) % nCount;
    ShowCaption();
    SetValue(value);
    SetFocus();
}

BOOL CMFCCtrlEditNumeric::Commit()
{
    // A second commit after a successful one, such as Enter followed by the focus loss of closing,
    // stores nothing twice.
    if (m_bCommitted)
        return TRUE;
    const CString strText = CommitText();
    // Held while the list stores the text, so that a focus loss inside that call doesn't commit
    // again.
    m_bNoCommit = TRUE;
    BOOL bResult = TRUE;
    // Nothing is sent when neither the text nor the base changed; a base change alone is still
    // sent.
    if (m_pList != nullptr && (strText != m_strStart || m_pList->GetInPlaceBase() != GetBase())) {
        m_pList->SetInPlaceBase(GetBase());
        if (!m_pList->EndCurrentEdit(strText)) {
            // On refusal the text is selected for retyping and remembered, so that a later focus
            // loss doesn't offer it again.
            SetSel(0, -1);
            m_bRefused = TRUE;
            m_strRefused = strText;
            bResult = FALSE;
        }
    }
    m_bNoCommit = FALSE;
    if (bResult)
        m_bCommitted = TRUE;
    return bResult;
}

CString CMFCCtrlEditNumeric::CommitText()
{
    const CAppVariant value = GetValue();
    // Text that doesn't parse goes as typed, for the list to refuse; parsed text goes in the
    // value's own string form, whatever base it was typed in.
    if (m_bError)
        return GetWindowText();
    return static_cast<CString>(CAppVariant(value));
}

void CMFCCtrlEditNumeric::CreateBaseButton()
{
    CWnd* pParent = GetParent();
    // Created once, only when asked for, and only with a parent to hold it.
    if (!m_bBaseButton || pParent == nullptr || m_button.m_hWnd != nullptr)
        return;
    const CString strCaption =
        m_button.m_nCurrent < m_button.m_arCaption.GetSize() ? m_button.m_arCaption[m_button.m_nCurrent] : CString();
    AppCreateBaseButton(*this, m_button, m_bInPlace, strCaption, m_button.m_arBase.GetSize() >= 2);
}

void CMFCCtrlEditNumeric::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    // A dialog's edit is subclassed rather than created, so OnCreate doesn't run and the button
    // and text limit are set up here instead.
    if (!m_bInPlace) {
        CreateBaseButton();
        SetLimitText(m_nTextLimit);
    }
}

int CMFCCtrlEditNumeric::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CEdit::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_pList = AppAttachInPlace<CMFCCtrlList>(*this);
    CreateBaseButton();
    SetLimitText(m_nTextLimit);
    return 0;
}

BOOL CMFCCtrlEditNumeric::PreTranslateMessage(MSG* pMsg)
{
    if (AppRouteInPlaceKey(pMsg, m_bInPlace, TRUE))
        return TRUE;
    return CEdit::PreTranslateMessage(pMsg);
}

BOOL CMFCCtrlEditNumeric::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        // In a dialog, a user edit updates m_value only when it parses; the repaint shows the
        // error colors by m_bError.
        if (!m_bInPlace && !m_bSettingText) {
            const CAppVariant value = GetValue();
            if (!m_bError)
                m_value = value;
            Invalidate();
        }
        // EN_CHANGE is consumed here, so the parent never sees it.
        return TRUE;
    }
    return CEdit::OnChildNotify(message, wParam, lParam, pResult);
}

HBRUSH CMFCCtrlEditNumeric::CtlColor(CDC* pDC, UINT)
{
    // The error colors are used only in a dialog; in place, the list refuses a bad text instead.
    if (m_bError && !m_bInPlace) {
        pDC->SetTextColor(m_clrErrorText);
        pDC->SetBkColor(m_clrErrorBk);
        return &m_brErrorBk;
    }
    if (IsWindowEnabled()) {
        pDC->SetTextColor(m_clrText);
        pDC->SetBkColor(m_clrBk);
        return &m_brBk;
    }
    pDC->SetTextColor(m_clrDisabledText);
    pDC->SetBkColor(m_clrDisabledBk);
    return &m_brDisabledBk;
}

void CMFCCtrlEditNumeric::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CWnd* pParent = GetParent();
    if (!m_bInPlace && nChar == VK_TAB && pParent != nullptr) {
        // Tab moves to the next tab stop, or to the previous one with Shift; when there is none,
        // the key goes to the edit.
        if (CWnd* pNext = pParent->GetNextDlgTabItem(this, GetKeyState(VK_SHIFT) < 0)) {
            pNext->SetFocus();
            return;
        }
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CMFCCtrlEditNumeric::GrowToText()
{
    // Stretched to the list's edge at most; the button stays at the edit's right.
    CRect rcEdit;
    if (AppGrowEditToText(*this, rcEdit) && m_button.m_hWnd != nullptr)
        m_button.MoveWindow(rcEdit.right, rcEdit.top - 1, rcEdit.Height() + 2, rcEdit.Height() + 2, TRUE);
}

void CMFCCtrlEditNumeric::Escape()
{
    m_bSettingText = TRUE;
    SetWindowText(m_strStart);
    m_bSettingText = FALSE;
    // Marked so that the focus loss of closing doesn't commit the restored text.
    m_bNoCommit = TRUE;
    ExitInPlaceEditor(*this, m_pList);
}

void CMFCCtrlEditNumeric::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!m_bInPlace) {
        CEdit::OnChar(nChar, nRepCnt, nFlags);
        return;
    }
    GuardedPageCall("numeric editor", [&] {
        AppInPlaceChar(
            m_pList, nChar,
            [&] {
                // The editor closes only when the list took the text; a refused text keeps it
                // open.
                if (Commit())
                    ExitInPlaceEditor(*this, m_pList);
            },
            [&] { Escape(); },
            [&] {
                CEdit::OnChar(nChar, nRepCnt, nFlags);
                GrowToText();
            });
    });
}

void CMFCCtrlEditNumeric::OnSetFocus(CWnd* pOldWnd)
{
    CEdit::OnSetFocus(pOldWnd);
    // Getting the focus back, for example from the base button, turns commit on focus loss on
    // again.
    m_bNoCommit = FALSE;
    if (m_bInPlace)
        AppSelectInPlaceRow(m_pList);
}

void CMFCCtrlEditNumeric::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    if (!m_bInPlace)
        return;
    // Focus moving to the base button leaves the edit open and uncommitted; OnSetFocus clears the
    // mark when the focus returns.
    if (pNewWnd != nullptr && pNewWnd->m_hWnd != nullptr && pNewWnd->m_hWnd == m_button.m_hWnd) {
        m_bNoCommit = TRUE;
        return;
    }
    if (m_bNoCommit)
        return;
    GuardedPageCall("numeric editor", [&] {
        // The value refused on Enter is not offered again: the editor closes with the value it had.
        if (!m_bRefused || CommitText() != m_strRefused)
            Commit();
    });
    // The editor closes whether or not the commit succeeded.
    CloseInPlaceEditor(*this, m_pList);
}

void CMFCCtrlEditNumeric::OnNcDestroy()
{
    // Only an in-place editor deletes itself; a dialog's edit is left to its owner.
    const BOOL bInPlace = m_bInPlace;
    CEdit::OnNcDestroy();
    if (bInPlace)
        delete this;
}

BOOL CMFCCtrlEditNumeric::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (!m_bInPlace)
        return CEdit::OnMouseWheel(nFlags, zDelta, pt);
    // In place, the wheel cancels the edit and closes the editor, and returning TRUE keeps the
    // wheel from scrolling.
    Escape();
    return TRUE;
}
