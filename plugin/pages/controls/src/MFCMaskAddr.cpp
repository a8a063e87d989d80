/*
 * Implements a masked address entry control: a container window holding up to MAX_PARTS child
 * edits, with a separator character drawn between them, and each part accepting decimal or hex
 * digits depending on the format. The parts handle keys first and pass navigation, paste, Enter,
 * Tab and Escape to the owning control, which moves focus, commits or cancels. The address is read
 * and written through WM_GETADDRESS and WM_SETADDRESS, and each part is checked against a maximum
 * value. When hosted in place in a CMFCCtrlList, the control stores its value into the list on
 * Enter or when focus leaves, then destroys and deletes itself. m_extraPart records text typed or
 * pasted past the last part, so that an over-long address is rejected instead of being merged into
 * the last part.
 */
#include "pages/controls/MFCMaskAddr.h"

#include "pages/HelpPage.h"
#include "pages/PagesResource.h"
#include "pages/controls/MFCCtrlEditors.h"
#include "pages/controls/MFCCtrlList.h"

#include "vantor/AppCtrlInPlace.h"
#include "vantor/AppCtrlMaskEdit.h"
#include "vantor/AppException.h"
#include "vantor/AppTools.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Gdi.h"

#include <QWidget>

#include <algorithm>
#include <cctype>

namespace {

// Ctrl+V as a character.
constexpr UINT CHAR_PASTE = 0x16;

// Window factory passed to RegisterWindowClass; it ignores the DWORD argument and returns a plain
// child widget of the given parent.
QWidget* MakeAddressWidget(DWORD, QWidget* pParent)
{
    return new QWidget(pParent);
}

// Function-local static, so the handler exists on first use; it stays empty until SetBeepHandler
// installs one.
std::function<void()>& BeepHandler()
{
    static std::function<void()> s_handler;
    return s_handler;
}

// Uses the installed handler when there is one, otherwise the platform MessageBeep.
void Beep()
{
    if (BeepHandler())
        BeepHandler()();
    else
        MessageBeep(0xFFFFFFFF);
}

// True only for a non-null window whose class name equals the dialog class, compared
// case-insensitively.
BOOL IsDialogWindow(CWnd* pWnd)
{
    return pWnd != nullptr && pWnd->GetClassName().CompareNoCase(WC_DIALOG) == 0;
}

} // namespace

// --- part edits ------------------------------------------------------------------------

UINT CMFCMaskAddrEdit::OnGetDlgCode()
{
    // Enter, Escape and Tab reach the part, as in a multi-line edit.
    return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB;
}

// Navigation characters are routed to the control before default handling, so they never insert
// text. Then come paste, the character filter, uppercasing of hex letters and default handling,
// followed by a change notification and an automatic move to the next part once the part is full.
void CMFCMaskAddrEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CMFCMaskAddrCtl* pCtl = m_pCtl;
    GuardedPageCall("address part", [&] {
        // The throw is left to GuardedPageCall rather than escaping the message handler.
        if (pCtl == nullptr)
            throw CAppException(__FILE__, __LINE__, "Bad pointer");
        // The separator is widened through unsigned char, so a separator above 0x7F compares equal
        // to its character code instead of becoming a sign-extended value.
        if (nChar == VK_TAB || nChar == static_cast<UINT>(static_cast<unsigned char>(pCtl->GetSeparator())) ||
            nChar == ' ' || nChar == VK_RETURN) {
            pCtl->OnPartKey(*this, nChar);
            return;
        }
        // If PasteAddress declines, for example on empty clipboard text, Ctrl+V falls through as a
        // control character to the edit.
        if (nChar == CHAR_PASTE && !pCtl->IsReadOnly() && pCtl->PasteAddress(*this, GetClipboardText()))
            return;
        // Control characters such as Backspace reach the edit but skip the automatic advance
        // below.
        const BOOL bControl = nChar < 0x20;
        const BOOL bDigit = nChar >= '0' && nChar <= '9';
        // The check below 0x80 keeps std::isxdigit within the unsigned char range it accepts.
        const BOOL bHexLetter = pCtl->IsHex() && nChar < 0x80 && std::isxdigit(static_cast<int>(nChar));
        if (!bDigit && !bHexLetter && !bControl) {
            Beep();
            return;
        }
        // Hex letters are stored uppercase, matching ES_UPPERCASE and the uppercasing done on
        // paste.
        if (bHexLetter && !bDigit)
            nChar = static_cast<UINT>(std::toupper(static_cast<int>(nChar)));
        const CString strBefore = GetWindowText();
        CEdit::OnChar(nChar, nRepCnt, nFlags);
        // The window can be gone after default handling, so stop before touching it.
        if (m_hWnd == nullptr)
            return;
        // Only a real change is reported; the control uses it to track the last part's text.
        if (GetWindowText() != strBefore)
            pCtl->OnPartChanged(*this);
        if (bControl)
            return;
        int nStart = 0;
        int nEnd = 0;
        GetSel(nStart, nEnd);
        const int nLength = GetWindowTextLength();
        // Automatic advance: with a decimal maximum of 255, m_nMaxChars is 3, so typing "192" with
        // the caret at 3 moves focus to the next part. It does not move when the caret is not at
        // the end.
        if (nLength >= static_cast<int>(pCtl->GetMaxChars()) && nStart == nLength)
            pCtl->OnPartKey(*this, CMFCMaskAddrCtl::KEY_PART_FULL);
    });
}

// Arrow keys cross into the neighbouring part at the text edges, and Escape cancels. Enter and Tab
// are left to OnChar. Shift+Insert pastes, and other keys get default handling with a change
// check.
void CMFCMaskAddrEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CMFCMaskAddrCtl* pCtl = m_pCtl;
    if (pCtl == nullptr) {
        // A part without its control: reported, the key handled as in any edit.
        ReportPageException("address part", "Bad pointer");
        CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    int nStart = 0;
    int nEnd = 0;
    GetSel(nStart, nEnd);
    const int nPart = pCtl->PartIndex(*this);
    // Left with the caret at position 0 moves to the previous part without selecting its text.
    if (nChar == VK_LEFT && nStart == 0 && nPart > 0) {
        pCtl->FocusPart(nPart - 1, FALSE);
        return;
    }
    // Right with the caret at the end moves on only when GetPart returns a following part.
    if (nChar == VK_RIGHT && nStart == GetWindowTextLength() && pCtl->GetPart(static_cast<UINT>(nPart + 1)) != nullptr) {
        pCtl->FocusPart(nPart + 1, FALSE);
        return;
    }
    if (nChar == VK_ESCAPE) {
        // Escape may destroy the control, so the call is guarded and nothing runs after it.
        GuardedPageCall("address part", [&] { pCtl->OnPartEscape(); });
        return;
    }
    if (nChar == VK_RETURN || nChar == VK_TAB)
        return; // they come as characters
    // Shift+Insert pastes here; Ctrl+V comes as its character.
    if (nChar == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && !pCtl->IsReadOnly() &&
        pCtl->PasteAddress(*this, GetClipboardText()))
        return;
    const CString strBefore = GetWindowText();
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
    // Keys such as Delete change the text without any WM_CHAR, so the change is checked here as
    // well.
    if (m_hWnd != nullptr && GetWindowText() != strBefore)
        pCtl->OnPartChanged(*this);
}

// Default handling runs first; the control then decides whether losing focus commits an in-place
// edit.
void CMFCMaskAddrEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    if (m_pCtl != nullptr)
        m_pCtl->OnPartKillFocus(*this, pNewWnd);
}

// --- the control --------------------------------------------------------------------------

CMFCMaskAddrCtl::CMFCMaskAddrCtl(UINT nParts, char chSeparator, const CString& strFormat, UINT nMaxValue)
    : m_nParts(std::clamp<UINT>(nParts, 1, MAX_PARTS)), m_nMaxValue(nMaxValue), m_strFormat(strFormat),
      m_chSeparator(chSeparator)
{
    // Hex mode is chosen when the format contains X in either case, e.g. "%02X". m_nMaxChars is
    // the digit count of the maximum in that base: 255 gives "255" (3 characters) in decimal and
    // "ff" (2) in hex. The part count is clamped to 1..MAX_PARTS.
    CString strUpper = strFormat;
    strUpper.MakeUpper();
    m_bHex = strUpper.Find('X') >= 0;
    m_nMaxChars = static_cast<UINT>(CheckedFormat(m_bHex ? "%x" : "%u", m_nMaxValue).GetLength());
}

// Registration happens once; later calls return TRUE without registering again.
BOOL CMFCMaskAddrCtl::RegisterWindowClass()
{
    if (IsWindowClassRegistered(kWindowClass))
        return TRUE;
    return ::RegisterWindowClass(kWindowClass, &MakeAddressWidget);
}

BOOL CMFCMaskAddrCtl::UnregisterWindowClass()
{
    return ::UnregisterWindowClass(kWindowClass);
}

// The previous handler is returned so the caller can restore it.
std::function<void()> CMFCMaskAddrCtl::SetBeepHandler(std::function<void()> handler)
{
    std::function<void()> previous = BeepHandler();
    BeepHandler() = std::move(handler);
    return previous;
}

BOOL CMFCMaskAddrCtl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwExStyle)
{
    // The class is registered first so CreateEx can find it; m_pList stays null when the parent is
    // not a CMFCCtrlList.
    RegisterWindowClass();
    m_pList = dynamic_cast<CMFCCtrlList*>(pParentWnd);
    return CreateEx(dwExStyle, kWindowClass, "", dwStyle, rect, pParentWnd, nID);
}

// Idempotent through m_bPartsMade, because both OnCreate and PreSubclassWindow call it. Each part
// gets ID_FIRST_PART + n, a back pointer, the character limit and the parent's font. Parts start
// with an empty rect and LayOut sizes them.
void CMFCMaskAddrCtl::CreateParts()
{
    if (m_bPartsMade)
        return;
    ModifyStyleEx(0, WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY);
    CWnd* pParent = GetParent();
    for (UINT n = 0; n < m_nParts; ++n) {
        m_arEdit[n].Create(WS_CHILD | WS_VISIBLE | ES_CENTER | ES_MULTILINE | ES_UPPERCASE, CRect(0, 0, 0, 0), this,
                           ID_FIRST_PART + n);
        m_arEdit[n].m_pCtl = this;
        m_arEdit[n].SetLimitText(m_nMaxChars);
        if (pParent != nullptr)
            m_arEdit[n].SetFont(pParent->GetFont(), FALSE);
    }
    m_bPartsMade = TRUE;
}

// Splits the client width evenly among the parts after reserving the separator width between them.
// Example: width 200, 4 parts, separator 4 px gives (200 - 12) / 4 = 47, with parts at x = 0, 51,
// 102, 153. Leftover pixels stay at the right, and max(0, ...) prevents negative widths.
void CMFCMaskAddrCtl::LayOut()
{
    if (!m_bPartsMade)
        return;
    CClientDC dc(this);
    const int nSeparator = dc.GetTextExtent(CString(m_chSeparator, 1)).cx;
    CRect rcClient;
    GetClientRect(&rcClient);
    const int nParts = static_cast<int>(m_nParts);
    const int nPart = std::max(0, (rcClient.Width() - (nParts - 1) * nSeparator) / nParts);
    const int nTop = GetSystemMetrics(SM_CYEDGE);
    for (int n = 0; n < nParts; ++n) {
        const int x = n * (nPart + nSeparator);
        m_rcPart[n] = CRect(x, nTop, x + nPart, rcClient.Height());
        m_arEdit[n].MoveWindow(&m_rcPart[n], TRUE);
        if (n + 1 < nParts)
            m_rcSeparator[n] = CRect(x + nPart, 0, x + nPart + nSeparator, rcClient.Height());
    }
}

// Parts are built here when an existing window is subclassed; in-place controls skip this step.
void CMFCMaskAddrCtl::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    if (!m_bInPlace) {
        CreateParts();
        LayOut();
    }
}

int CMFCMaskAddrCtl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    CreateParts();
    return 0;
}

// Only in-place instances are deleted here, and the flag is copied before the base call.
void CMFCMaskAddrCtl::OnNcDestroy()
{
    const BOOL bInPlace = m_bInPlace;
    CWnd::OnNcDestroy();
    if (bInPlace)
        delete this;
}

void CMFCMaskAddrCtl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    LayOut();
}

// Linear search by address; returns -1 for an edit this control does not own.
int CMFCMaskAddrCtl::PartIndex(const CMFCMaskAddrEdit& part) const
{
    for (UINT n = 0; n < m_nParts; ++n)
        if (&m_arEdit[n] == &part)
            return static_cast<int>(n);
    return -1;
}

// Out-of-range indexes and parts not yet created are ignored.
void CMFCMaskAddrCtl::FocusPart(int nPart, BOOL bSelectAll)
{
    if (nPart < 0 || static_cast<UINT>(nPart) >= m_nParts || m_arEdit[nPart].m_hWnd == nullptr)
        return;
    m_arEdit[nPart].SetFocus();
    if (bSelectAll)
        m_arEdit[nPart].SetSel(0, -1);
}

// Focus given to the container passes to the first part with its text selected.
void CMFCMaskAddrCtl::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    FocusPart(0, TRUE);
    m_bOutside = FALSE;
    if (m_bInPlace)
        AppSelectInPlaceRow(m_pList);
}

// Only the separators are drawn, in grey while disabled; the parts paint themselves.
void CMFCMaskAddrCtl::OnPaint()
{
    CPaintDC dc(this);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(GetSysColor(m_bEnabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    const CString strSeparator(m_chSeparator, 1);
    for (UINT n = 0; n + 1 < m_nParts; ++n) {
        CRect rc = m_rcSeparator[n];
        dc.DrawText(strSeparator, &rc, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    }
}

// The parts are toggled only when the state actually changes, but the control always repaints so
// the separator colour follows.
void CMFCMaskAddrCtl::OnEnable(BOOL bEnable)
{
    CWnd::OnEnable(bEnable);
    if ((bEnable != FALSE) != (m_bEnabled != FALSE)) {
        m_bEnabled = bEnable;
        for (UINT n = 0; n < m_nParts; ++n)
            if (m_arEdit[n].m_hWnd != nullptr)
                m_arEdit[n].EnableWindow(bEnable);
    }
    Invalidate();
}

// Uses the window colour when editable and the button face colour when disabled or read-only;
// returning TRUE skips the default erase.
BOOL CMFCMaskAddrCtl::OnEraseBkgnd(CDC* pDC)
{
    CRect rc;
    GetClientRect(&rc);
    if (pDC != nullptr)
        pDC->FillSolidRect(&rc, GetSysColor(m_bEnabled && !m_bReadOnly ? COLOR_WINDOW : COLOR_BTNFACE));
    return TRUE;
}

// Handled messages return TRUE with lResult stored through pResult. Other messages go to CWnd.
// WM_SETFONT is only forwarded to the parts.
BOOL CMFCMaskAddrCtl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    if (message == WM_GETADDRESS) {
        lResult = ReadAddress(wParam != 0, reinterpret_cast<ST_ADDRESS*>(lParam));
    } else if (message == WM_SETADDRESS) {
        lResult = WriteAddress(reinterpret_cast<const BYTE*>(lParam));
    } else if (message == WM_SETREADONLY) {
        m_bReadOnly = wParam != 0;
        for (UINT n = 0; n < m_nParts; ++n)
            if (m_arEdit[n].m_hWnd != nullptr)
                m_arEdit[n].SetReadOnly(m_bReadOnly);
        Invalidate();
        lResult = TRUE;
    } else if (message == WM_CHAR && wParam == VK_RETURN && m_bInPlace && m_bPartsMade) {
        // The list commits an open edit this way, as if Enter had been pressed in a part.
        GuardedPageCall("address control", [&] { OnPartKey(m_arEdit[0], VK_RETURN); });
    } else if (message == WM_SETFONT) {
        for (UINT n = 0; n < m_nParts; ++n)
            if (m_arEdit[n].m_hWnd != nullptr)
                m_arEdit[n].SendMessage(WM_SETFONT, wParam, lParam);
    } else {
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
    if (pResult != nullptr)
        *pResult = lResult;
    return TRUE;
}

// Parts are checked in order: each is trimmed, parsed in the control's base and compared with the
// maximum. The first failing part sets the 1-based dwBadPart and returns FALSE; with a maximum of
// 255, "300" in the second part gives dwBadPart 2. bReport adds a message and focuses that part.
LRESULT CMFCMaskAddrCtl::ReadAddress(BOOL bReport, ST_ADDRESS* pAddress)
{
    if (pAddress == nullptr)
        return FALSE;
    *pAddress = ST_ADDRESS{};
    // Values are gathered locally, so pAddress->byParts is filled only on success.
    BYTE byParts[MAX_PARTS] = {};
    for (UINT n = 0; n < m_nParts; ++n) {
        CString strText = m_arEdit[n].m_hWnd != nullptr ? m_arEdit[n].GetWindowText() : CString();
        strText.Trim();
        const BOOL bEmpty = strText.IsEmpty();
        BOOL bValid = !bEmpty;
        DWORD dwValue = 0;
        if (bValid) {
            try {
                dwValue = CAppTools::StringToDwordThrow(strText, FALSE,
                                                        m_bHex ? CAppTools::EN_BASE_HEX : CAppTools::EN_BASE_DEC);
                bValid = dwValue <= m_nMaxValue;
            } catch (...) {
                bValid = FALSE;
            }
        }
        if (!bValid) {
            pAddress->dwBadPart = n + 1;
            if (bReport) {
                CString strMessage;
                if (bEmpty) {
                    strMessage = LoadPagesString(IDS_PAGES_ADDRESS_MISSING);
                } else {
                    // The message shows the maximum written in the control's own format.
                    const CString strMax = CheckedFormat(m_strFormat.GetString(), static_cast<int>(m_nMaxValue));
                    strMessage = CheckedFormat(LoadPagesString(IDS_PAGES_ADDRESS_INVALID).GetString(),
                                               static_cast<int>(dwValue), strMax);
                }
                CAppTools::MessageBoxA(strMessage, MB_ICONEXCLAMATION);
                FocusPart(static_cast<int>(n), TRUE);
            }
            return FALSE;
        }
        byParts[n] = static_cast<BYTE>(dwValue);
    }
    // "1.2.3.4.5" typed would otherwise stand as 1.2.3.45: an address the user did not type.
    if (m_arEdit[m_nParts - 1].m_hWnd != nullptr && m_extraPart.Exists(m_arEdit[m_nParts - 1].GetWindowText())) {
        // The last part is marked bad because that is where the extra text was entered.
        pAddress->dwBadPart = m_nParts;
        if (bReport) {
            CAppTools::MessageBoxA(
                CheckedFormat(LoadPagesString(IDS_PAGES_ADDRESS_TOO_MANY).GetString(), static_cast<int>(m_nParts)),
                MB_ICONEXCLAMATION);
            FocusPart(static_cast<int>(m_nParts) - 1, TRUE);
        }
        return FALSE;
    }
    std::copy(byParts, byParts + m_nParts, pAddress->byParts);
    pAddress->dwBadPart = 0;
    return TRUE;
}

// Extra-part state is cleared first because the new text replaces anything typed past the last
// part. Each byte goes through the control's format.
LRESULT CMFCMaskAddrCtl::WriteAddress(const BYTE* pbyParts)
{
    if (pbyParts == nullptr)
        return FALSE;
    m_extraPart.Clear();
    for (UINT n = 0; n < m_nParts; ++n) {
        if (m_arEdit[n].m_hWnd == nullptr)
            continue;
        CString strText = CheckedFormat(m_strFormat.GetString(), static_cast<int>(pbyParts[n]));
        // The format's padding blanks do not fit the part's limit.
        strText.Trim();
        m_arEdit[n].SetWindowText(strText);
    }
    return TRUE;
}

// Missing bytes stay 0 and extra bytes are ignored; sending the message keeps this on the same
// path as an external WM_SETADDRESS.
void CMFCMaskAddrCtl::SetAddress(const CByteArray& arrBytes)
{
    BYTE byParts[MAX_PARTS] = {};
    for (UINT n = 0; n < m_nParts && static_cast<INT_PTR>(n) < arrBytes.GetSize(); ++n)
        byParts[n] = arrBytes[static_cast<INT_PTR>(n)];
    SendMessage(WM_SETADDRESS, 0, reinterpret_cast<LPARAM>(byParts));
}

// wParam TRUE asks for error reporting. Bytes are appended, and arrBytes is not cleared first.
BOOL CMFCMaskAddrCtl::GetAddress(CByteArray& arrBytes)
{
    ST_ADDRESS address{};
    if (!SendMessage(WM_GETADDRESS, TRUE, reinterpret_cast<LPARAM>(&address)))
        return FALSE;
    for (UINT n = 0; n < m_nParts; ++n)
        arrBytes.Add(address.byParts[n]);
    return TRUE;
}

// m_bOutside is set while storing so that a focus loss caused by the message box or the list does
// not start a second commit through OnPartKillFocus. If the list rejects the value, the start
// address is restored and FALSE is returned.
BOOL CMFCMaskAddrCtl::StoreValue()
{
    m_bOutside = TRUE;
    BOOL bResult = FALSE;
    CByteArray arrBytes;
    if (GetAddress(arrBytes)) {
        if (m_pList != nullptr)
            m_pList->SetInPlaceArray(arrBytes);
        if (m_pList != nullptr && !m_pList->EndCurrentEdit(CString()))
            SetAddress(m_arStart);
        else
            bResult = TRUE;
    }
    m_bOutside = FALSE;
    return bResult;
}

// For an in-place control, m_bActive is cleared first so that focus moving to the list does not
// commit. Otherwise, when the control sits in a dialog nested in another dialog, IDCANCEL is sent
// to the outer one.
void CMFCMaskAddrCtl::OnPartEscape()
{
    if (m_bInPlace) {
        m_bActive = FALSE;
        if (m_pList != nullptr) {
            m_pList->OnExitInPlaceControl();
            m_pList->SetFocus();
        }
        DestroyWindow();
        return;
    }
    CWnd* pParent = GetParent();
    CWnd* pOuter = pParent != nullptr ? pParent->GetParent() : nullptr;
    if (IsDialogWindow(pParent) && IsDialogWindow(pOuter)) {
        CWnd* pCancel = pOuter->GetDlgItem(IDCANCEL);
        pOuter->SendMessage(WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(pCancel ? pCancel->m_hWnd : nullptr));
    }
}

// Commits an in-place edit only when focus leaves for a window outside this control. It does
// nothing while storing, when inactive, or after Enter has already stored the value.
void CMFCMaskAddrCtl::OnPartKillFocus(CMFCMaskAddrEdit&, CWnd* pNewWnd)
{
    if (!m_bInPlace || m_bOutside || !m_bActive || m_bStored)
        return;
    // Another part of this control keeps the edit going.
    if (pNewWnd != nullptr && pNewWnd->GetParent() == this)
        return;
    // The window is destroyed whether or not the store succeeded; on failure the list is also told
    // to leave in-place mode.
    const BOOL bStored = StoreValue();
    m_bActive = FALSE;
    if (!bStored && m_pList != nullptr)
        m_pList->OnExitInPlaceControl();
    DestroyWindow();
}

void CMFCMaskAddrCtl::OnPartKey(CMFCMaskAddrEdit& part, UINT nKey)
{
    const int n = PartIndex(part);
    if (n < 0)
        return;
    const BOOL bLast = static_cast<UINT>(n) + 1 >= m_nParts;
    // In place, the list handles Tab. Otherwise the next tab stop is searched from the grandparent
    // when there is one, and Shift reverses the direction.
    if (nKey == VK_TAB) {
        if (m_bInPlace) {
            if (m_pList != nullptr)
                m_pList->OnEditInPlaceTab();
            return;
        }
        CWnd* pParent = GetParent();
        CWnd* pOuter = pParent != nullptr ? pParent->GetParent() : nullptr;
        CWnd* pHolder = pOuter != nullptr ? pOuter : pParent;
        if (pHolder != nullptr) {
            CWnd* pFrom = pOuter != nullptr ? pParent : this;
            if (CWnd* pNext = pHolder->GetNextDlgTabItem(pFrom, GetKeyState(VK_SHIFT) < 0))
                pNext->SetFocus();
        }
        return;
    }
    // In place, m_bStored stops OnPartKillFocus from committing a second time as focus moves to
    // the list. Otherwise IDOK goes to the parent if it has an OK button, and to the grandparent
    // if not.
    if (nKey == VK_RETURN) {
        if (m_bInPlace) {
            if (StoreValue()) {
                m_bStored = TRUE;
                if (m_pList != nullptr) {
                    m_pList->SetFocus();
                    m_pList->OnExitInPlaceControl();
                }
                DestroyWindow();
            }
            return;
        }
        CWnd* pParent = GetParent();
        CWnd* pOuter = pParent != nullptr ? pParent->GetParent() : nullptr;
        CWnd* pHolder = pOuter != nullptr && pParent->GetDlgItem(IDOK) == nullptr ? pOuter : pParent;
        if (pHolder != nullptr && pHolder->GetDlgItem(IDOK) != nullptr)
            pHolder->SendMessage(WM_COMMAND, IDOK,
                                 reinterpret_cast<LPARAM>(pHolder->GetDlgItem(IDOK)->m_hWnd));
        return;
    }
    // Space, '-' when it is the separator, and the full-part signal move to the next part; on the
    // last part they do nothing.
    if (nKey == ' ' || (nKey == '-' && m_chSeparator == '-') || nKey == KEY_PART_FULL) {
        if (!bLast)
            FocusPart(n + 1, TRUE);
        return;
    }
    // '.' moves on only from a non-empty part with no selection. It does not return, so it still
    // reaches the separator check below.
    if (nKey == '.') {
        int nStart = 0;
        int nEnd = 0;
        part.GetSel(nStart, nEnd);
        if (!bLast && part.GetWindowTextLength() > 0 && nStart == nEnd)
            FocusPart(n + 1, TRUE);
    }
    // A separator typed at the end of the last part is recorded, and ReadAddress later rejects the
    // address through m_extraPart.Exists.
    if (bLast && nKey == static_cast<UINT>(static_cast<unsigned char>(m_chSeparator))) {
        int nStart = 0;
        int nEnd = 0;
        part.GetSel(nStart, nEnd);
        if (nStart == nEnd && nEnd == part.GetWindowTextLength())
            m_extraPart.SeparatorTyped(part.GetWindowText());
    }
}

// Only changes to the last part matter for the extra-part check.
void CMFCMaskAddrCtl::OnPartChanged(CMFCMaskAddrEdit& part)
{
    if (PartIndex(part) == static_cast<int>(m_nParts) - 1)
        m_extraPart.LastPartChanged(part.GetWindowText());
}

// Returns TRUE whenever the paste is handled, including a rejected one. Pieces fill the parts from
// the current part onward, and overflow goes to m_extraPart. Example: pasting "10.0.0.1.5" into
// part 0 of 4 fills four parts and records the fifth piece.
BOOL CMFCMaskAddrCtl::PasteAddress(CMFCMaskAddrEdit& part, const CString& strText)
{
    const int nFirst = PartIndex(part);
    const CStringArray arPieces = CMaskAddrExtraPart::SplitPasted(strText, m_chSeparator);
    if (nFirst < 0 || arPieces.IsEmpty())
        return FALSE;
    // Parts cut to fit, or that the keys could not type, would paste another address: nothing is pasted.
    if (!CMaskAddrExtraPart::PiecesFit(arPieces, m_nMaxChars, m_bHex)) {
        Beep();
        return TRUE;
    }
    UINT n = static_cast<UINT>(nFirst);
    for (INT_PTR i = 0; i < arPieces.GetSize() && n < m_nParts; ++i, ++n) {
        CString strPiece = arPieces[i];
        if (m_bHex)
            strPiece.MakeUpper();
        m_arEdit[n].SetWindowText(strPiece);
    }
    // n ends one past the last part written; at least one piece is written, since there is at
    // least one piece and nFirst is a valid index.
    const UINT nLast = n - 1;
    if (static_cast<INT_PTR>(m_nParts) - nFirst < arPieces.GetSize())
        m_extraPart.Pasted(m_arEdit[m_nParts - 1].GetWindowText());
    else if (nLast + 1 == m_nParts)
        m_extraPart.Clear();
    // Focus ends in the last written part with the caret after its text.
    FocusPart(static_cast<int>(nLast), FALSE);
    const int nLength = m_arEdit[nLast].GetWindowTextLength();
    m_arEdit[nLast].SetSel(nLength, nLength);
    return TRUE;
}
