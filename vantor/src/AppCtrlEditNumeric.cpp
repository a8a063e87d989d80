/*
 * Edits a numeric variant as text in one of several bases, with an optional side button whose
 * clicks step through the allowed bases. Refresh formats m_value for GetBase into the window.
 * OnTextChange and GetCtrlValue go the other way: they parse the window text and set m_bError when
 * it fails. The base list, labels and current index live in m_button and are shared by GetBase,
 * SetBase, SetValideBase and OnBaseClicked. Standalone, the control reports values and errors to
 * m_pLink. In place, it hands its text to the owning list through EndCurrentEdit and deletes
 * itself once its window is destroyed.
 */
#include "vantor/AppCtrlEditNumeric.h"

#include "vantor/AppCtrlInPlace.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppResources.h"

#include "CtrlSupport.h"


IMPLEMENT_CTRL_DYNCREATE(CAppCtrlEditNumeric, CAppWndClasses::classCEdit)
IMPLEMENT_REGISTER_CLASS(CAppCtrlEditNumeric, "")

void CAppCtrlEditNumeric::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppCtrlEditNumeric");
}

// The shared table puts decimal first, so a control never given a mask can cycle through all five
// bases.
CAppCtrlEditNumericBase::CAppCtrlEditNumericBase()
{
    AppInitNumericBases(m_nBases, m_strLabels);
}

BOOL CAppCtrlEditNumericBase::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Reflected clicks go to the owning edit. The edit's destructor clears m_pEdit, so a click
    // after that reaches nobody.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (m_pEdit != nullptr)
            m_pEdit->OnBaseClicked();
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

// System colors are read once here. The three brushes are built from the background colors and
// handed out by CtlColor, so they live as long as the control.
CAppCtrlEditNumeric::CAppCtrlEditNumeric(int nBaseButton, UINT nMaxLength)
    : m_crErrorText(GetSysColor(COLOR_HIGHLIGHTTEXT)), m_crErrorBack(GetSysColor(COLOR_HIGHLIGHT)),
      m_brError(m_crErrorBack), m_crNormalText(GetSysColor(COLOR_WINDOWTEXT)),
      m_crNormalBack(GetSysColor(COLOR_WINDOW)), m_brNormal(m_crNormalBack),
      m_crDisabledText(GetSysColor(COLOR_GRAYTEXT)), m_crDisabledBack(GetSysColor(COLOR_BTNFACE)),
      m_brDisabled(m_crDisabledBack), m_nMaxLength(nMaxLength), m_nBaseButton(nBaseButton)
{
    m_value = static_cast<LONG>(0);
    m_button.m_pEdit = this;
}

CAppCtrlEditNumeric::~CAppCtrlEditNumeric()
{
    m_button.m_pEdit = nullptr;
}

CAppTools::EN_BASE CAppCtrlEditNumeric::GetBase() const
{
    // An index outside the list reads as decimal. This happens, for example, after a mask that
    // matched no base emptied the list.
    if (m_button.m_nIndex < 0 || m_button.m_nIndex >= m_button.m_nBases.GetSize())
        return CAppTools::EN_BASE_DEC;
    return static_cast<CAppTools::EN_BASE>(m_button.m_nBases[m_button.m_nIndex]);
}

void CAppCtrlEditNumeric::Relabel()
{
    if (m_button.m_hWnd != nullptr && m_button.m_nIndex < m_button.m_strLabels.GetSize())
        m_button.SetWindowText(m_button.m_strLabels[m_button.m_nIndex]);
}

// m_type follows the value, so GetCtrlValue later converts parsed text back to the same variant
// type.
void CAppCtrlEditNumeric::SetValue(CAppVariant value)
{
    m_bError = FALSE;
    m_value = value;
    m_type = value.GetType();
    Refresh();
}

void CAppCtrlEditNumeric::SetBase(CAppTools::EN_BASE base)
{
    // A base that is not in the list leaves the index unchanged, but the label and text are still
    // redrawn.
    for (int i = 0; i < m_button.m_nBases.GetSize(); ++i) {
        if (m_button.m_nBases[i] == static_cast<UINT>(base)) {
            m_button.m_nIndex = i;
            break;
        }
    }
    Relabel();
    Refresh();
}

void CAppCtrlEditNumeric::SetValideBase(int nMask)
{
    // A zero mask is ignored and the current list stays. Otherwise the list is filtered and its
    // first entry becomes current. The button is enabled only with two or more bases, since
    // cycling a single base does nothing.
    if (nMask == 0)
        return;
    AppMaskNumericBases(static_cast<UINT>(nMask), m_button.m_nBases, m_button.m_strLabels);
    m_button.m_nCount = static_cast<int>(m_button.m_nBases.GetSize());
    m_button.m_nIndex = 0;
    if (m_button.m_hWnd != nullptr)
        m_button.EnableWindow(m_button.m_nCount >= 2);
}

CAppVariant CAppCtrlEditNumeric::GetCtrlValue()
{
    const CString strText = GetWindowText();
    CAppVariant result;
    // Any exception while parsing marks the text invalid and returns a default-constructed
    // variant, so callers check m_bError before using the result.
    try {
        result = AppReadNumericText(strText, m_type, GetBase());
        m_bError = FALSE;
    } catch (...) {
        m_bError = TRUE;
    }
    return result;
}

void CAppCtrlEditNumeric::Refresh()
{
    // Binary and hex are cut to the type's mask. Hex is zero-padded to GetBitSize()/4 digits, so a
    // 16-bit type shows at least four digits after 0x.
    m_strDisplay.Empty();
    try {
        // The value read as a signed 32-bit integer; one that does not fit cannot be shown.
        auto asLong = [this]() {
            CAppVariant wide;
            wide.ChangeTypeThrow(VT_R8, &m_value);
            // The negated range test also rejects NaN, which fails both comparisons. A value such
            // as 3e9 ends as ### too.
            if (!(wide.dblVal >= -2147483648.0 && wide.dblVal <= 2147483647.0))
                throw 0;
            CAppVariant v;
            v.ChangeTypeThrow(VT_I4, &m_value);
            return static_cast<LONG>(v.lVal);
        };
        switch (GetBase()) {
        case CAppTools::EN_BASE_BIN:
            m_strDisplay = CAppTools::BinaryToString(static_cast<UINT>(asLong()) & m_type.GetMask());
            break;
        case CAppTools::EN_BASE_OCT:
            // Octal is not masked, so -1 shows as 37777777777 whatever the type width.
            m_strDisplay.Format("%o", static_cast<unsigned>(asLong()));
            break;
        case CAppTools::EN_BASE_DEC:
        case CAppTools::EN_BASE_FLOAT:
            m_strDisplay = static_cast<CString>(m_value);
            break;
        case CAppTools::EN_BASE_HEX: {
            const int nDigits = static_cast<int>(m_type.GetBitSize() / 4);
            m_strDisplay.Format("0x%0*X", nDigits, static_cast<unsigned>(static_cast<UINT>(asLong()) & m_type.GetMask()));
            break;
        }
        default:
            break;
        }
    } catch (...) {
        m_strDisplay = "###";
    }
    // SetLock brackets the write so that the EN_CHANGE it raises is not parsed back by
    // OnTextChange, which returns while m_bLock is set.
    SetLock(TRUE);
    SetWindowText(m_strDisplay);
    SetLock(FALSE);
    // m_bError itself is reset only by SetValue or a successful parse.
    if (!m_bInPlace && m_pLink != nullptr)
        m_pLink->OnUserError(static_cast<UINT>(m_nCtrlId), FALSE);
}

void CAppCtrlEditNumeric::OnTextChange()
{
    // In place, nothing is parsed per keystroke; EndCurrentEdit reads the text once.
    if (m_bLock || m_bInPlace)
        return;
    const CAppVariant value = GetCtrlValue();
    if (!m_bError) {
        // The link sees the new value while it decides; a refused one is not kept.
        const CAppVariant previous = m_value;
        m_value = value;
        // An OnChange result of 0 is a refusal: the control turns to error colors and keeps the
        // previous value.
        if (m_bNotifyOnChange && m_pLink != nullptr && m_pLink->OnChange(static_cast<UINT>(m_nCtrlId)) == 0) {
            m_bError = TRUE;
            m_value = previous;
        }
    }
    if (m_pLink != nullptr)
        m_pLink->OnUserError(static_cast<UINT>(m_nCtrlId), m_bError);
    // Repaints so that CtlColor picks error or normal colors.
    Invalidate();
}

void CAppCtrlEditNumeric::OnBaseClicked()
{
    const int nCount = static_cast<int>(m_button.m_nBases.GetSize());
    if (nCount == 0)
        return;
    if (!m_bInPlace) {
        // Standalone, the stored value is simply redisplayed in the next base, wrapping round.
        // With three bases, index 2 becomes (2 + 1) % 3 = 0.
        m_button.m_nIndex = (m_button.m_nIndex + 1) % nCount;
        Relabel();
        Refresh();
        return;
    }
    // In place, the text is parsed in the old base first. Invalid text keeps the base; valid text
    // is re-rendered in the new base through SetValue.
    const CAppVariant value = GetCtrlValue();
    if (m_bError) {
        SetFocus();
        return;
    }
    m_button.m_nIndex = (m_button.m_nIndex + 1) % nCount;
    Relabel();
    SetValue(value);
    Refresh();
    // OnKillFocus treated the move to the button as ending, so the editor survived, and OnSetFocus
    // clears that flag.
    SetFocus();
}

BOOL CAppCtrlEditNumeric::EndCurrentEdit()
{
    // Once an edit has ended, such as Enter followed by the focus loss it causes, later calls
    // return TRUE without notifying the owner again.
    if (m_bEditEnded)
        return TRUE;
    const CAppVariant value = GetCtrlValue();
    CString strText;
    try {
        strText = static_cast<CString>(value);
    } catch (...) {
        strText.Empty();
    }
    BOOL bResult = TRUE;
    // m_bEnding stays TRUE while the owner decides, so a focus loss the owner causes is not taken
    // by OnKillFocus as another end.
    m_bEnding = TRUE;
    if (m_pInPlaceOwner != nullptr &&
        (strText != m_strInPlaceDefault || m_pInPlaceOwner->GetInPlaceBase() != GetBase())) {
        // The owner learns the base before it reads the text.
        m_pInPlaceOwner->SetInPlaceBase(GetBase());
        if (!m_pInPlaceOwner->EndCurrentEdit(strText)) {
            // A refused value is selected whole and m_bEditEnded stays FALSE, so the user can
            // correct the text and end again.
            SetSel(0, -1);
            bResult = FALSE;
        }
    }
    m_bEnding = FALSE;
    if (bResult)
        m_bEditEnded = TRUE;
    return bResult;
}

void CAppCtrlEditNumeric::OnUserCreate()
{
    CWnd* pParent = GetParent();
    // The button is made once, only when the constructor asked for it and a parent exists.
    if (m_nBaseButton != 0 && pParent != nullptr && m_button.m_hWnd == nullptr) {
        m_button.SetOwner(this);
        const CString strLabel = m_button.m_nIndex < m_button.m_strLabels.GetSize()
                                     ? m_button.m_strLabels[m_button.m_nIndex] : CString();
        AppCreateBaseButton(*this, m_button, m_bInPlace, strLabel, m_button.m_nBases.GetSize() >= 2);
    }
    SetLimitText(m_nMaxLength);
    m_nCtrlId = GetDlgCtrlID();
}

void CAppCtrlEditNumeric::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    // Subclassed dialog controls initialise here; in-place editors are made with Create and
    // initialise in OnCreate instead.
    if (!m_bInPlace)
        OnUserCreate();
}

int CAppCtrlEditNumeric::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CEdit::OnCreate(lpCreateStruct) == -1)
        return -1;
    m_pInPlaceOwner = AppAttachInPlace<CAppCtrlList>(*this);
    OnUserCreate();
    // Controls built with Create stop per-keystroke OnChange; when standalone, OnKillFocus sends a
    // single one instead.
    m_bNotifyOnChange = FALSE;
    return 0;
}

BOOL CAppCtrlEditNumeric::PreTranslateMessage(MSG* pMsg)
{
    if (AppRouteInPlaceKey(pMsg, m_bInPlace, TRUE))
        return TRUE;
    return CEdit::PreTranslateMessage(pMsg);
}

BOOL CAppCtrlEditNumeric::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (AppHandleReadOnly(this, message, wParam, pResult))
        return TRUE;
    return CEdit::OnWndMsg(message, wParam, lParam, pResult);
}

BOOL CAppCtrlEditNumeric::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        OnTextChange();
        return TRUE;
    }
    return CEdit::OnChildNotify(message, wParam, lParam, pResult);
}

HBRUSH CAppCtrlEditNumeric::CtlColor(CDC* pDC, UINT)
{
    // Error colors win over disabled ones and are never used in place.
    if (m_bError && !m_bInPlace) {
        pDC->SetTextColor(m_crErrorText);
        pDC->SetBkColor(m_crErrorBack);
        return &m_brError;
    }
    if (!IsWindowEnabled()) {
        pDC->SetTextColor(m_crDisabledText);
        pDC->SetBkColor(m_crDisabledBack);
        return &m_brDisabled;
    }
    pDC->SetTextColor(m_crNormalText);
    pDC->SetBkColor(m_crNormalBack);
    return &m_brNormal;
}

void CAppCtrlEditNumeric::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CWnd* pParent = GetParent();
    if (!m_bInPlace && nChar == VK_TAB && pParent != nullptr) {
        // Shift held moves backwards. If the group yields no item, the edit handles the key
        // itself.
        if (CWnd* pNext = pParent->GetNextDlgGroupItem(this, GetKeyState(VK_SHIFT) < 0)) {
            pNext->SetFocus();
            return;
        }
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CAppCtrlEditNumeric::ResizeEdit()
{
    CRect rEdit;
    if (AppGrowEditToText(*this, rEdit) && m_button.m_hWnd != nullptr)
        m_button.MoveWindow(rEdit.right, rEdit.top, rEdit.Height(), rEdit.Height(), TRUE);
}

void CAppCtrlEditNumeric::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!m_bInPlace) {
        CEdit::OnChar(nChar, nRepCnt, nFlags);
        return;
    }
    // The callbacks passed to AppInPlaceChar, in order, do three things. The first commits and
    // then destroys. The second restores the default text and destroys without committing. The
    // third types the character and grows the edit to fit.
    AppInPlaceChar(
        m_pInPlaceOwner, nChar,
        [&] {
            if (EndCurrentEdit())
                DestroyWindow();
        },
        [&] {
            SetLock(TRUE);
            SetWindowText(m_strInPlaceDefault);
            SetLock(FALSE);
            // Prevents the focus loss during DestroyWindow from committing the restored text.
            m_bEnding = TRUE;
            DestroyWindow();
        },
        [&] {
            CEdit::OnChar(nChar, nRepCnt, nFlags);
            ResizeEdit();
        });
}

void CAppCtrlEditNumeric::OnSetFocus(CWnd* pOldWnd)
{
    CEdit::OnSetFocus(pOldWnd);
    m_bEnding = FALSE;
    if (m_bInPlace)
        AppSelectInPlaceRow(m_pInPlaceOwner);
}

void CAppCtrlEditNumeric::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    if (m_bInPlace) {
        if (pNewWnd != nullptr && pNewWnd->m_hWnd != nullptr && pNewWnd->m_hWnd == m_button.m_hWnd)
            m_bEnding = TRUE;
        // Any other focus loss commits whatever the owner answers, repaints the list and destroys
        // the editor.
        if (!m_bEnding) {
            EndCurrentEdit();
            if (m_pInPlaceOwner != nullptr)
                m_pInPlaceOwner->Invalidate(TRUE);
            DestroyWindow();
        }
        return;
    }
    if (!m_bNotifyOnChange && m_pLink != nullptr)
        m_pLink->OnChange(static_cast<UINT>(m_nCtrlId));
}

void CAppCtrlEditNumeric::OnNcDestroy()
{
    // The flag is read before the base call. In-place editors are allocated with new by the list
    // and delete themselves here, so no member may be touched afterwards.
    const BOOL bInPlace = m_bInPlace;
    CEdit::OnNcDestroy();
    if (bInPlace)
        delete this;
}

BOOL CAppCtrlEditNumeric::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (!m_bInPlace)
        return CEdit::OnMouseWheel(nFlags, zDelta, pt);
    OnChar(VK_ESCAPE, 1, 0);
    return TRUE;
}
