#include "vantor/AppCtrlEditNumeric.h"

#include "vantor/AppCtrlList.h"
#include "vantor/AppResources.h"

#include "CtrlSupport.h"

#include <algorithm>

IMPLEMENT_CTRL_DYNCREATE(CAppCtrlEditNumeric, CAppWndClasses::classCEdit)
IMPLEMENT_REGISTER_CLASS(CAppCtrlEditNumeric, "")

void CAppCtrlEditNumeric::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppCtrlEditNumeric");
}

CAppCtrlEditNumericBase::CAppCtrlEditNumericBase()
{
    const UINT bases[] = {CAppTools::EN_BASE_DEC, CAppTools::EN_BASE_HEX, CAppTools::EN_BASE_OCT, CAppTools::EN_BASE_BIN,
                          CAppTools::EN_BASE_FLOAT};
    const char* labels[] = {"d", "h", "o", "b", "E"};
    for (int i = 0; i < 5; ++i) {
        m_nBases.Add(bases[i]);
        m_strLabels.Add(labels[i]);
    }
}

BOOL CAppCtrlEditNumericBase::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (m_pEdit != nullptr)
            m_pEdit->OnBaseClicked();
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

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
    if (m_button.m_nIndex < 0 || m_button.m_nIndex >= m_button.m_nBases.GetSize())
        return CAppTools::EN_BASE_DEC;
    return static_cast<CAppTools::EN_BASE>(m_button.m_nBases[m_button.m_nIndex]);
}

void CAppCtrlEditNumeric::Relabel()
{
    if (m_button.m_hWnd != nullptr && m_button.m_nIndex < m_button.m_strLabels.GetSize())
        m_button.SetWindowText(m_button.m_strLabels[m_button.m_nIndex]);
}

void CAppCtrlEditNumeric::SetValue(CAppVariant value)
{
    m_bError = FALSE;
    m_value = value;
    m_type = value.GetType();
    Refresh();
}

void CAppCtrlEditNumeric::SetBase(CAppTools::EN_BASE base)
{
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
    if (nMask == 0)
        return;
    static const struct { UINT nBase; const char* pszLabel; } order[] = {
        {CAppTools::EN_BASE_DEC, "d"}, {CAppTools::EN_BASE_HEX, "h"}, {CAppTools::EN_BASE_BIN, "b"},
        {CAppTools::EN_BASE_OCT, "o"}, {CAppTools::EN_BASE_FLOAT, "E"}};
    m_button.m_nBases.RemoveAll();
    m_button.m_strLabels.RemoveAll();
    for (const auto& entry : order) {
        if (static_cast<UINT>(nMask) & entry.nBase) {
            m_button.m_nBases.Add(entry.nBase);
            m_button.m_strLabels.Add(entry.pszLabel);
        }
    }
    m_button.m_nCount = static_cast<int>(m_button.m_nBases.GetSize());
    m_button.m_nIndex = 0;
    if (m_button.m_hWnd != nullptr)
        m_button.EnableWindow(m_button.m_nCount >= 2);
}

CAppVariant CAppCtrlEditNumeric::GetCtrlValue()
{
    const CString strText = GetWindowText();
    CAppVariant result;
    try {
        const CAppTools::EN_BASE base = GetBase();
        if (base == CAppTools::EN_BASE_BIN || base == CAppTools::EN_BASE_OCT || base == CAppTools::EN_BASE_HEX)
            result = static_cast<DWORD>(CAppTools::StringToDwordThrow(strText, m_type.IsSigned(), base));
        else
            result = strText;
        result.ChangeTypeThrow(static_cast<USHORT>(m_type.Get()));
        m_bError = FALSE;
    } catch (...) {
        m_bError = TRUE;
    }
    return result;
}

void CAppCtrlEditNumeric::Refresh()
{
    m_strDisplay.Empty();
    try {
        // The value read as a signed 32-bit integer; one that does not fit cannot be shown.
        auto asLong = [this]() {
            CAppVariant wide;
            wide.ChangeTypeThrow(VT_R8, &m_value);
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
    SetLock(TRUE);
    SetWindowText(m_strDisplay);
    SetLock(FALSE);
    if (!m_bInPlace && m_pLink != nullptr)
        m_pLink->OnUserError(static_cast<UINT>(m_nCtrlId), FALSE);
}

void CAppCtrlEditNumeric::OnTextChange()
{
    if (m_bLock || m_bInPlace)
        return;
    const CAppVariant value = GetCtrlValue();
    if (!m_bError) {
        // The link sees the new value while it decides; a refused one is not kept.
        const CAppVariant previous = m_value;
        m_value = value;
        if (m_bNotifyOnChange && m_pLink != nullptr && m_pLink->OnChange(static_cast<UINT>(m_nCtrlId)) == 0) {
            m_bError = TRUE;
            m_value = previous;
        }
    }
    if (m_pLink != nullptr)
        m_pLink->OnUserError(static_cast<UINT>(m_nCtrlId), m_bError);
    Invalidate();
}

void CAppCtrlEditNumeric::OnBaseClicked()
{
    const int nCount = static_cast<int>(m_button.m_nBases.GetSize());
    if (nCount == 0)
        return;
    if (!m_bInPlace) {
        m_button.m_nIndex = (m_button.m_nIndex + 1) % nCount;
        Relabel();
        Refresh();
        return;
    }
    const CAppVariant value = GetCtrlValue();
    if (m_bError) {
        SetFocus();
        return;
    }
    m_button.m_nIndex = (m_button.m_nIndex + 1) % nCount;
    Relabel();
    SetValue(value);
    Refresh();
    SetFocus();
}

BOOL CAppCtrlEditNumeric::EndCurrentEdit()
{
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
    m_bEnding = TRUE;
    if (m_pInPlaceOwner != nullptr &&
        (strText != m_strInPlaceDefault || m_pInPlaceOwner->GetInPlaceBase() != GetBase())) {
        m_pInPlaceOwner->SetInPlaceBase(GetBase());
        if (!m_pInPlaceOwner->EndCurrentEdit(strText)) {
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
    if (m_nBaseButton != 0 && pParent != nullptr && m_button.m_hWnd == nullptr) {
        CRect r;
        GetWindowRect(&r);
        pParent->ScreenToClient(&r);
        m_button.SetOwner(this);
        CRect rButton(r.right, r.top, r.right + r.Height(), r.bottom);
        if (m_bInPlace) {
            rButton.top -= 1;
            rButton.bottom += 1;
        }
        const CString strLabel = m_button.m_nIndex < m_button.m_strLabels.GetSize()
                                     ? m_button.m_strLabels[m_button.m_nIndex] : CString();
        m_button.CreateEx(WS_EX_STATICEDGE, WC_BUTTON, strLabel, WS_CHILD | WS_VISIBLE, rButton, pParent, 1);
        m_button.EnableWindow(m_button.m_nBases.GetSize() >= 2);
    }
    SetLimitText(m_nMaxLength);
    m_nCtrlId = GetDlgCtrlID();
}

void CAppCtrlEditNumeric::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    if (!m_bInPlace)
        OnUserCreate();
}

int CAppCtrlEditNumeric::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CEdit::OnCreate(lpCreateStruct) == -1)
        return -1;
    if (CWnd* pParent = GetParent())
        SetFont(pParent->GetFont(), TRUE);
    OnUserCreate();
    m_pInPlaceOwner = dynamic_cast<CAppCtrlList*>(GetParent());
    m_bNotifyOnChange = FALSE;
    return 0;
}

BOOL CAppCtrlEditNumeric::PreTranslateMessage(MSG* pMsg)
{
    if (m_bInPlace && pMsg->message == WM_KEYDOWN &&
        (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_DELETE || pMsg->wParam == VK_ESCAPE ||
         pMsg->wParam == VK_TAB || GetKeyState(VK_CONTROL) != 0)) {
        TranslateMessage(pMsg);
        DispatchMessage(pMsg);
        return TRUE;
    }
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
        if (CWnd* pNext = pParent->GetNextDlgGroupItem(this, GetKeyState(VK_SHIFT) < 0)) {
            pNext->SetFocus();
            return;
        }
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CAppCtrlEditNumeric::ResizeEdit()
{
    CWnd* pParent = GetParent();
    if (pParent == nullptr)
        return;
    CClientDC dc(pParent);
    if (pParent->GetFont() != nullptr)
        dc.SelectObject(pParent->GetFont());
    const int nWidth = dc.GetTextExtent(GetWindowText()).cx + 5;
    CRect rEdit, rParent;
    GetWindowRect(&rEdit);
    pParent->ScreenToClient(&rEdit);
    pParent->GetClientRect(&rParent);
    if (nWidth <= rEdit.Width())
        return;
    rEdit.right = rEdit.left + nWidth < rParent.right ? rEdit.left + nWidth : rParent.right;
    MoveWindow(&rEdit, TRUE);
    if (m_button.m_hWnd != nullptr)
        m_button.MoveWindow(rEdit.right, rEdit.top, rEdit.Height(), rEdit.Height(), TRUE);
}

void CAppCtrlEditNumeric::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (!m_bInPlace) {
        CEdit::OnChar(nChar, nRepCnt, nFlags);
        return;
    }
    switch (nChar) {
    case VK_TAB:
        if (m_pInPlaceOwner != nullptr)
            m_pInPlaceOwner->OnEditInPlaceTab();
        break;
    case VK_RETURN:
        if (EndCurrentEdit())
            DestroyWindow();
        break;
    case VK_ESCAPE:
        SetLock(TRUE);
        SetWindowText(m_strInPlaceDefault);
        SetLock(FALSE);
        m_bEnding = TRUE;
        DestroyWindow();
        break;
    default:
        CEdit::OnChar(nChar, nRepCnt, nFlags);
        ResizeEdit();
        break;
    }
}

void CAppCtrlEditNumeric::OnSetFocus(CWnd* pOldWnd)
{
    CEdit::OnSetFocus(pOldWnd);
    m_bEnding = FALSE;
    if (m_bInPlace && m_pInPlaceOwner != nullptr && m_pInPlaceOwner->GetInPlaceRow() >= 0)
        m_pInPlaceOwner->SetItemState(m_pInPlaceOwner->GetInPlaceRow(), LVIS_SELECTED | LVIS_FOCUSED,
                                      LVIS_SELECTED | LVIS_FOCUSED);
}

void CAppCtrlEditNumeric::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    if (m_bInPlace) {
        if (pNewWnd != nullptr && pNewWnd->m_hWnd != nullptr && pNewWnd->m_hWnd == m_button.m_hWnd)
            m_bEnding = TRUE;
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
