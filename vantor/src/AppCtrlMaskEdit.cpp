/*
 * Implements a segmented address entry: a parent window holds one edit per part and paints the
 * separator character between them. Each part edit (CAppMaskAddrEdit) handles its own keys, but
 * forwards separators, Tab, Enter, space, arrows at its edges and "part full" to the owner's
 * OnChildChar, which moves focus or commits. Text changes in the last part and pastes go through
 * CMaskAddrExtraPart, which tracks text past the last part so that reading the address refuses it.
 * GetAddress parses each part in the radix and against the maximum derived from the format.
 * In-place controls owned by a list commit through EndCurrentEdit and delete themselves when their
 * window is finally destroyed.
 */
#include "vantor/AppCtrlMaskEdit.h"

#include "vantor/AppCtrlButton.h"
#include "vantor/AppCtrlInPlace.h"
#include "vantor/AppCtrlList.h"
#include "vantor/AppException.h"
#include "vantor/AppResources.h"
#include "vantor/VantorResource.h"

#include "platform/Format.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/Dialog.h"

#include <QFrame>

#include <algorithm>
#include <cctype>

IMPLEMENT_CTRL_DYNCREATE(CAppMaskAddrEdit, CAppWndClasses::classCEdit)
IMPLEMENT_REGISTER_CLASS(CAppMaskAddrEdit, "")
IMPLEMENT_CTRL_DYNCREATE(CAppMaskAddrCtl, CAppWndClasses::classCWnd)
IMPLEMENT_REGISTER_CLASS(CAppMaskAddrCtl, "")

void CAppMaskAddrEdit::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CAppMaskAddrEdit"); }
void CAppMaskAddrCtl::_ResourcesInit(CAppResources* pResources) { pResources->CreateProfile("CAppMaskAddrCtl"); }

namespace {
// Ctrl+V as a character.
constexpr UINT CHAR_PASTE = 0x16;

// The style argument is ignored; a plain child widget of the parent is made for every window of
// the registered class name.
QWidget* MakeMaskAddrWidget(DWORD, QWidget* pParent)
{
    return new QWidget(pParent);
}

// The window class lives as long as the library.
struct CMaskAddrClass
{
    // Registering at static initialisation lets CreateEx find the class by VantorMaskAddrClassName
    // before any control is made; the destructor unregisters it at unload.
    CMaskAddrClass() { CAppMaskAddrCtl::RegisterWindowClass(); }
    ~CMaskAddrClass() { CAppMaskAddrCtl::UnregisterWindowClass(); }
} s_maskAddrClass;

// Null gives false; the class name is compared with the dialog class without regard to case.
bool IsDialogWindow(CWnd* pWnd)
{
    return pWnd != nullptr && pWnd->GetClassName().CompareNoCase(WC_DIALOG) == 0;
}

// A part's text as the control's format shows it, without the padding blanks
// that would not fit the part's character limit.
CString PartText(const CString& strFormat, UINT nValue)
{
    // For example, a format of "%3d" turns 7 into "  7", which is trimmed to "7".
    CString strText = CheckedFormat(strFormat, static_cast<int>(nValue));
    strText.Trim();
    return strText;
}
}

// --- text past the last part ---------------------------------------------------

void CMaskAddrExtraPart::SeparatorTyped(const CString& strLast)
{
    // A second separator leaves the first one's place.
    if (m_enKind == EN_TYPED || strLast.IsEmpty())
        return;
    // Records the last part as it stood at the separator, so Exists can later test whether more
    // was typed after it.
    m_enKind = EN_TYPED;
    m_strLast = strLast;
}

void CMaskAddrExtraPart::Pasted(const CString& strLast)
{
    // A paste replaces any typed state unconditionally, keeping the exact text it left in the last
    // part.
    m_enKind = EN_PASTED;
    m_strLast = strLast;
}

// Called by the owner after each text change in the last part.
void CMaskAddrExtraPart::LastPartChanged(const CString& strLast)
{
    // Text cut back to the separator, or retyped, is the last part again; any change to a pasted one too.
    if (m_enKind == EN_PASTED || !Exists(strLast))
        m_enKind = EN_NONE;
}

// Typed: extra text exists only while the last part strictly extends the recorded text, e.g.
// recorded "4" gives true for "45", false for "4" or "34". Pasted: only while the text is
// unchanged.
bool CMaskAddrExtraPart::Exists(const CString& strLast) const
{
    switch (m_enKind) {
    case EN_TYPED:
        return strLast.GetLength() > m_strLast.GetLength() && strLast.Left(m_strLast.GetLength()) == m_strLast;
    case EN_PASTED:
        return strLast == m_strLast;
    default:
        return false;
    }
}

// Each piece must be no longer than one part's character count and made only of decimal (or hex)
// digits; empty pieces and an empty array pass.
bool CMaskAddrExtraPart::PiecesFit(const CStringArray& pieces, UINT nCharsPerPart, BOOL bHexa)
{
    for (INT_PTR i = 0; i < pieces.GetSize(); ++i) {
        const CString& strPiece = pieces[i];
        if (strPiece.GetLength() > static_cast<int>(nCharsPerPart))
            return false;
        for (int c = 0; c < strPiece.GetLength(); ++c) {
            // The cast to unsigned char keeps characters above 0x7F out of the negative range,
            // which <cctype> functions do not accept.
            const int ch = static_cast<unsigned char>(strPiece[c]);
            if (!(bHexa ? std::isxdigit(ch) : std::isdigit(ch)))
                return false;
        }
    }
    return true;
}

// Text without the separator yields no pieces, so the caller treats it as an ordinary paste.
// Otherwise each stretch between separators becomes a trimmed piece, e.g. " 1. 2.3" gives "1",
// "2", "3", and "1..2" gives an empty middle piece.
CStringArray CMaskAddrExtraPart::SplitPasted(const CString& strText, char cSeparator)
{
    CStringArray pieces;
    CString strAll = strText;
    strAll.Trim();
    if (strAll.Find(cSeparator) < 0)
        return pieces;
    int nStart = 0;
    for (;;) {
        const int nAt = strAll.Find(cSeparator, nStart);
        CString strPiece = nAt < 0 ? strAll.Mid(nStart) : strAll.Mid(nStart, nAt - nStart);
        // Trim works on strPiece itself and returns it, so the trimmed text is what is added.
        pieces.Add(strPiece.Trim());
        if (nAt < 0)
            break;
        nStart = nAt + 1;
    }
    return pieces;
}

void CAppMaskAddrCtl::RegisterWindowClass()
{
    ::RegisterWindowClass(VantorMaskAddrClassName(), MakeMaskAddrWidget);
}

void CAppMaskAddrCtl::UnregisterWindowClass()
{
    ::UnregisterWindowClass(VantorMaskAddrClassName());
}

// --- part edits ----------------------------------------------------------------

void CAppMaskAddrEdit::SetOwnerCtl(CAppMaskAddrCtl* pOwner)
{
    // Throws CAppException on null instead of leaving the part without an owner.
    if (pOwner == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    m_pOwner = pOwner;
    // Limits the part to the length of the largest value's text, so one part cannot take more
    // characters than a part needs.
    SetLimitText(pOwner->GetNbCharMax());
    if (CWnd* pParent = pOwner->GetParent())
        SetFont(pParent->GetFont(), FALSE);
}

UINT CAppMaskAddrEdit::OnGetDlgCode()
{
    // Like a multi-line edit: Enter, Escape and Tab reach the part.
    return DLGC_WANTALLKEYS | DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_WANTTAB;
}

void CAppMaskAddrEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Before SetOwnerCtl attaches an owner the part behaves as a plain edit.
    if (m_pOwner == nullptr) {
        CEdit::OnChar(nChar, nRepCnt, nFlags);
        return;
    }
    // These keys never enter text; the separator is compared through unsigned char so it matches
    // even above 0x7F.
    if (nChar == VK_TAB || nChar == static_cast<UINT>(static_cast<unsigned char>(m_pOwner->GetSeparator())) ||
        nChar == ' ' || nChar == VK_RETURN) {
        m_pOwner->OnChildChar(nChar, nRepCnt, nFlags, *this);
        return;
    }
    // If PasteAddress declines (text has no separator), Ctrl+V is still a control character and
    // falls through to the default edit paste.
    if (nChar == CHAR_PASTE && !m_pOwner->IsReadOnly() && m_pOwner->PasteAddress(*this, GetClipboardText()))
        return;
    // The nChar < 0x80 tests keep isdigit and isxdigit within the range they accept.
    const bool bDigit = nChar < 0x80 && std::isdigit(static_cast<int>(nChar));
    const bool bHexLetter = m_pOwner->IsHexa() && nChar < 0x80 && std::isxdigit(static_cast<int>(nChar));
    const bool bControl = nChar < 0x20;
    // A minus sign before the digits stays in the part, so "-1" is refused as typed rather than read as 1.
    int nSelStart = 0, nSelEnd = 0;
    GetSel(nSelStart, nSelEnd);
    // A minus is accepted only at the start of the text with no other minus after the selection,
    // so a part holds at most one leading sign.
    const bool bSign = nChar == '-' && nSelStart == 0 && GetWindowText().Mid(nSelEnd).Find('-') < 0;
    if (!bDigit && !bHexLetter && !bControl && !bSign) {
        MessageBeep(static_cast<UINT>(-1));
        return;
    }
    const CString strBefore = GetWindowText();
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    // Stops if the window no longer exists after default handling, before any further call on it.
    if (m_hWnd == nullptr)
        return;
    if (GetWindowText() != strBefore)
        m_pOwner->OnPartChanged(*this);
    int nStart = 0, nEnd = 0;
    GetSel(nStart, nEnd);
    const int nLength = GetWindowTextLength();
    // Auto-advance: once the part is at its length limit with the caret at the end, the owner
    // moves to the next part; control characters such as Backspace never trigger it.
    if (!bControl && nLength >= static_cast<int>(m_pOwner->GetNbCharMax()) && nStart == nLength)
        m_pOwner->OnChildChar(CAppMaskAddrCtl::CODE_PART_FULL, nRepCnt, nFlags, *this);
}

void CAppMaskAddrEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (m_pOwner == nullptr) {
        CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
        return;
    }
    int nStart = 0, nEnd = 0;
    GetSel(nStart, nEnd);
    // Left at the start or Right at the end moves to the neighbouring part instead of staying in
    // this one.
    if ((nChar == VK_LEFT && nStart == 0) || (nChar == VK_RIGHT && nStart == GetWindowTextLength())) {
        CAppMaskAddrCtl* pOwner = m_pOwner;
        pOwner->OnChildChar(nChar, nRepCnt, nFlags, *this);
        return;
    }
    if (nChar == VK_ESCAPE) {
        CAppMaskAddrCtl* pOwner = m_pOwner;
        // In-place Escape discards: clearing the save flag stops OnKillFocus from committing,
        // focus returns to the list first, then the window is destroyed and deleted in
        // OnNcDestroy.
        if (pOwner->IsEditInPlace()) {
            pOwner->SetSave(FALSE);
            if (CWnd* pList = pOwner->GetParent())
                pList->SetFocus();
            pOwner->DestroyWindow();
        } else {
            CWnd* pParent = pOwner->GetParent();
            CWnd* pGrand = pParent ? pParent->GetParent() : nullptr;
            // Otherwise Escape cancels only when both parent and grandparent are dialog-class
            // windows, by sending IDCANCEL to the grandparent as a button click would.
            if (IsDialogWindow(pParent) && IsDialogWindow(pGrand)) {
                CWnd* pCancel = pGrand->GetDlgItem(IDCANCEL);
                pGrand->SendMessage(WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(pCancel ? pCancel->m_hWnd : nullptr));
            }
        }
        return;
    }
    if (nChar == VK_RETURN || nChar == VK_TAB)
        return; // handled as characters
    // Shift+Insert pastes here; Ctrl+V comes as its character.
    if (nChar == VK_INSERT && GetKeyState(VK_SHIFT) < 0 && !m_pOwner->IsReadOnly() &&
        m_pOwner->PasteAddress(*this, GetClipboardText()))
        return;
    // Keys such as Delete change the text here rather than in OnChar, so the change is reported
    // from this path too.
    const CString strBefore = GetWindowText();
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
    if (m_hWnd != nullptr && GetWindowText() != strBefore)
        m_pOwner->OnPartChanged(*this);
}

void CAppMaskAddrEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    CAppMaskAddrCtl* pOwner = m_pOwner;
    // Focus loss commits only for an in-place control that still wants saving, is not already
    // being torn down and is not inside EndCurrentEdit's ignore window.
    if (pOwner == nullptr || !pOwner->IsEditInPlace() || pOwner->IsInvalidKillFocus() || !pOwner->GetSave() ||
        pOwner->IsDestroyWindow())
        return;
    // Another part of the same control keeps the edit going.
    if (pNewWnd != nullptr && pNewWnd->GetParent() == pOwner)
        return;
    // The save flag is cleared after committing so no later focus loss commits a second time
    // before the window is destroyed.
    pOwner->EndCurrentEdit();
    pOwner->SetSave(FALSE);
    pOwner->DestroyWindow();
}

// --- the control ---------------------------------------------------------------

CAppMaskAddrCtl::CAppMaskAddrCtl(UINT nParts, char cSeparator, CString strFormat, UINT nMaxPartValue)
    : m_nParts(std::clamp<UINT>(nParts, 1, MAX_PARTS)), m_cSeparator(cSeparator),
      m_nMaxPartValue(std::min<UINT>(nMaxPartValue, 255)), m_strFormat(strFormat)
{
    // Hex mode comes from any 'x' or 'X' in the format. Characters per part are the length of the
    // maximum value in that radix: 255 gives 3 in decimal and "ff", 2, in hex; the maximum is
    // capped at 255 so each part fits a byte.
    CString strUpper = strFormat;
    strUpper.MakeUpper();
    m_bHexa = strUpper.Find('X') >= 0;
    CString strMax;
    strMax.Format(m_bHexa ? "%x" : "%u", m_nMaxPartValue);
    m_nCharsPerPart = static_cast<UINT>(strMax.GetLength());
}

CAppMaskAddrCtl::~CAppMaskAddrCtl() = default;

BOOL CAppMaskAddrCtl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, DWORD dwExStyle)
{
    // Null when the parent is not a CAppCtrlList; every list use below checks for that.
    m_pList = dynamic_cast<CAppCtrlList*>(pParentWnd);
    return CreateEx(dwExStyle, VantorMaskAddrClassName(), "", dwStyle, rect, pParentWnd, nID);
}

void CAppMaskAddrCtl::CreateEditZone()
{
    // Guards against making edits twice when both OnCreate and PreSubclassWindow run.
    if (m_bEditsMade)
        return;
    ModifyStyleEx(0, WS_EX_CLIENTEDGE | WS_EX_NOPARENTNOTIFY);
    for (UINT n = 0; n < m_nParts; ++n) {
        // Part IDs run consecutively from ID_FIRST_PART.
        m_edits[n].Create(0x5000000D, CRect(0, 0, 0, 0), this, ID_FIRST_PART + n);
        m_edits[n].SetOwnerCtl(this);
    }
    m_bEditsMade = TRUE;
}

void CAppMaskAddrCtl::SetPosForEditZone()
{
    if (!m_bEditsMade)
        return;
    CClientDC dc(this);
    // Example: client width 200, 4 parts, separator 6 px wide: each part is (200 - 18) / 4 = 45
    // px, part n starts at n * 51, and separator n at 45 + n * 51, right after part n.
    const int nSeparator = dc.GetTextExtent(CString(m_cSeparator, 1)).cx;
    CRect rClient;
    GetClientRect(&rClient);
    const int nParts = static_cast<int>(m_nParts);
    // Clamped at zero so a control narrower than its separators gets empty parts rather than
    // negative widths.
    const int nPart = std::max(0, (rClient.Width() - (nParts - 1) * nSeparator) / nParts);
    const int nTop = GetSystemMetrics(SM_CYEDGE);
    for (int n = 0; n < nParts; ++n) {
        const int x = n * (nPart + nSeparator);
        m_partRects[n] = CRect(x, nTop, x + nPart, rClient.Height());
        m_edits[n].MoveWindow(&m_partRects[n], TRUE);
        if (n < nParts - 1) {
            const int xs = nPart + n * (nPart + nSeparator);
            m_separatorRects[n] = CRect(xs, 0, xs + nSeparator, rClient.Height());
        }
    }
}

CAppMaskAddrEdit* CAppMaskAddrCtl::GetEditControl(UINT n)
{
    // Index is 1-based here, unlike FocusPart's 0-based one; 0 or past the count gives null.
    return (n >= 1 && n <= m_nParts) ? &m_edits[n - 1] : nullptr;
}

void CAppMaskAddrCtl::PreSubclassWindow()
{
    CWnd::PreSubclassWindow();
    // A subclassed dialog control gets no OnCreate, so its edits are made here and placed at its
    // existing size; in-place controls are skipped.
    if (!m_bInPlace) {
        CreateEditZone();
        SetPosForEditZone();
    }
}

int CAppMaskAddrCtl::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    CreateEditZone();
    return 0;
}

void CAppMaskAddrCtl::OnNcDestroy()
{
    // Read before the base call because an in-place control owns itself and is deleted here; no
    // member may be touched after that.
    const BOOL bInPlace = m_bInPlace;
    CWnd::OnNcDestroy();
    if (bInPlace)
        delete this;
}

void CAppMaskAddrCtl::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    SetPosForEditZone();
}

void CAppMaskAddrCtl::FocusPart(UINT n, bool bSelectAll)
{
    // 0-based; an index out of range or a part without a window is ignored.
    if (n >= m_nParts || m_edits[n].m_hWnd == nullptr)
        return;
    m_edits[n].SetFocus();
    if (bSelectAll)
        m_edits[n].SetSel(0, -1);
}

void CAppMaskAddrCtl::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    // Focus given to the control goes to the first part with its text selected.
    FocusPart(0, true);
    m_bIgnoreKillFocus = FALSE;
    if (m_bInPlace)
        AppSelectInPlaceRow(m_pList);
}

void CAppMaskAddrCtl::OnPaint()
{
    CPaintDC dc(this);
    const int nOldMode = dc.SetBkMode(TRANSPARENT);
    // Separators are drawn in grey text while the control is disabled.
    const COLORREF crOld = dc.SetTextColor(GetSysColor(m_bEnabled ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    const CString strSeparator(m_cSeparator, 1);
    for (UINT n = 0; n + 1 < m_nParts; ++n) {
        CRect r = m_separatorRects[n];
        dc.DrawText(strSeparator, &r, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
    }
    dc.SetBkMode(nOldMode);
    dc.SetTextColor(crOld);
    // The sunken frame is drawn by hand whenever the client-edge style is set.
    if (GetExStyle() & WS_EX_CLIENTEDGE) {
        CRect rClient;
        GetClientRect(&rClient);
        dc.Draw3dRect(&rClient, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
    }
}

void CAppMaskAddrCtl::OnEnable(BOOL bEnable)
{
    CWnd::OnEnable(bEnable);
    // Compared as booleans since any nonzero BOOL means enabled.
    if ((bEnable != 0) != (m_bEnabled != 0)) {
        m_bEnabled = bEnable;
        for (UINT n = 0; n < m_nParts; ++n)
            if (m_edits[n].m_hWnd != nullptr)
                m_edits[n].EnableWindow(bEnable);
    }
    // Repaints in every case so separator colours follow the state.
    Invalidate();
}

BOOL CAppMaskAddrCtl::OnEraseBkgnd(CDC* pDC)
{
    CRect r;
    GetClientRect(&r);
    if (pDC != nullptr)
        pDC->FillSolidRect(&r, GetSysColor(m_bEnabled && !m_bReadOnly ? COLOR_WINDOW : COLOR_BTNFACE));
    return TRUE;
}

BOOL CAppMaskAddrCtl::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    LRESULT lResult = 0;
    if (message == WM_MA_GETADDRESS) {
        lResult = OnGetAddress(wParam, reinterpret_cast<tagMASK_ADDR*>(lParam));
    } else if (message == WM_MA_SETADDRESS) {
        lResult = OnSetAddress(reinterpret_cast<tagMASK_ADDR*>(lParam));
    } else if (message == WM_MA_SETREADONLY || message == wmReadOnly) {
        m_bReadOnly = wParam != 0;
        for (UINT n = 0; n < m_nParts; ++n)
            if (m_edits[n].m_hWnd != nullptr)
                m_edits[n].SetReadOnly(m_bReadOnly);
        Invalidate();
        lResult = TRUE;
    } else if (message == WM_SETFONT) {
        for (UINT n = 0; n < m_nParts; ++n)
            if (m_edits[n].m_hWnd != nullptr)
                m_edits[n].SendMessage(WM_SETFONT, wParam, lParam);
        lResult = 0;
    } else {
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
    // pResult may be null; the message still counts as handled.
    if (pResult)
        *pResult = lResult;
    return TRUE;
}

LRESULT CAppMaskAddrCtl::OnGetAddress(WPARAM wParam, tagMASK_ADDR* pAddress)
{
    // Returns 1 with the values filled, or 0 with nInvalidPart set to the 1-based bad part; a
    // nonzero wParam also shows a message and selects that part.
    if (pAddress == nullptr)
        return 0;
    *pAddress = tagMASK_ADDR{};
    DWORD values[MAX_PARTS] = {};
    for (UINT n = 0; n < m_nParts; ++n) {
        const CString strText = m_edits[n].m_hWnd ? m_edits[n].GetWindowText().Trim() : CString();
        bool bEmpty = strText.IsEmpty();
        bool bValid = !bEmpty;
        DWORD dwValue = 0xFFFFFFFF;
        // A sign alone is no value yet.
        if (strText == "-")
            bEmpty = true, bValid = false;
        if (bValid) {
            // A typed sign is read with the number, which is then refused as the negative value it makes.
            const BOOL bNegative = strText[0] == '-' ? TRUE : FALSE;
            try {
                dwValue = CAppTools::StringToDwordThrow(strText, bNegative,
                                                        m_bHexa ? CAppTools::EN_BASE_HEX : CAppTools::EN_BASE_DEC);
                // A negative result and any value above the maximum are refused, e.g. "256" parses
                // but fails against 255.
                bValid = !bNegative && dwValue <= m_nMaxPartValue;
            } catch (...) {
                // A text that does not parse is no address part.
                bValid = false;
            }
        }
        if (!bValid) {
            pAddress->nInvalidPart = n + 1;
            if (wParam != 0) {
                CString strMessage;
                if (bEmpty) {
                    strMessage = VantorLoadString(IDS_APP_ADDR_MISSING);
                } else {
                    const CString strMax = CheckedFormat(m_strFormat, static_cast<int>(m_nMaxPartValue));
                    strMessage = CheckedFormat(VantorLoadString(IDS_APP_ADDR_INVALID), static_cast<int>(dwValue), strMax);
                }
                CAppTools::MessageBoxA(strMessage, MB_ICONEXCLAMATION);
                FocusPart(n, true);
            }
            return 0;
        }
        values[n] = dwValue;
    }
    // "1.2.3.4.5" typed would otherwise stand as 1.2.3.45: an address the user did not type.
    if (m_nParts > 0 && m_edits[m_nParts - 1].m_hWnd != nullptr &&
        m_extraPart.Exists(m_edits[m_nParts - 1].GetWindowText())) {
        // Extra text is reported against the last part.
        pAddress->nInvalidPart = m_nParts;
        if (wParam != 0) {
            CAppTools::MessageBoxA(CheckedFormat(VantorLoadString(IDS_APP_ADDR_TOO_MANY), static_cast<int>(m_nParts)),
                                   MB_ICONEXCLAMATION);
            FocusPart(m_nParts - 1, true);
        }
        return 0;
    }
    for (UINT n = 0; n < m_nParts; ++n)
        pAddress->nValues[n] = static_cast<BYTE>(values[n]);
    pAddress->nInvalidPart = 0;
    return 1;
}

LRESULT CAppMaskAddrCtl::OnSetAddress(tagMASK_ADDR* pAddress)
{
    if (pAddress == nullptr)
        return FALSE;
    // Setting a whole address drops any pending extra text.
    m_extraPart.Clear();
    for (UINT n = 0; n < m_nParts; ++n)
        if (m_edits[n].m_hWnd != nullptr)
            m_edits[n].SetWindowText(PartText(m_strFormat, pAddress->nValues[n]));
    return TRUE;
}

BOOL CAppMaskAddrCtl::GetData(CByteArray& data)
{
    tagMASK_ADDR address{};
    if (!GetAddress(TRUE, &address))
        return FALSE;
    for (UINT n = 0; n < m_nParts; ++n)
        data.InsertAt(static_cast<INT_PTR>(n), address.nValues[n]);
    return TRUE;
}

void CAppMaskAddrCtl::SetData(CByteArray& data)
{
    tagMASK_ADDR address{};
    // Missing bytes show as 0 rather than being read past the array.
    for (UINT n = 0; n < m_nParts && static_cast<INT_PTR>(n) < data.GetSize(); ++n)
        address.nValues[n] = data[static_cast<INT_PTR>(n)];
    SetAddress(&address);
}

// Parts are matched by address, not by ID or text.
int CAppMaskAddrCtl::PartIndex(const CAppMaskAddrEdit& part) const
{
    for (UINT n = 0; n < m_nParts; ++n)
        if (&m_edits[n] == &part)
            return static_cast<int>(n);
    return -1;
}

void CAppMaskAddrCtl::OnChildChar(UINT nCode, UINT, UINT, CAppMaskAddrEdit& part)
{
    const int n = PartIndex(part);
    if (n < 0)
        return;
    const bool bLast = static_cast<UINT>(n) + 1 >= m_nParts;
    // A separator typed with an empty selection at the end of the last part marks possible extra
    // text.
    if (bLast && nCode == static_cast<UINT>(static_cast<unsigned char>(m_cSeparator))) {
        int nStart = 0, nEnd = 0;
        part.GetSel(nStart, nEnd);
        if (nStart == nEnd && nEnd == part.GetWindowTextLength())
            m_extraPart.SeparatorTyped(part.GetWindowText());
    }
    // '.' advances only from a non-empty part with no selection, and never from the last part.
    if (nCode == '.') {
        int nStart = 0, nEnd = 0;
        part.GetSel(nStart, nEnd);
        if (!bLast && part.GetWindowTextLength() > 0 && nStart == nEnd)
            FocusPart(static_cast<UINT>(n + 1), true);
    } else if (nCode == ' ' || nCode == '-' || nCode == CODE_PART_FULL) {
        if (!bLast)
            FocusPart(static_cast<UINT>(n + 1), true);
    } else if (nCode == VK_RIGHT) {
        if (!bLast)
            FocusPart(static_cast<UINT>(n + 1), false);
    } else if (nCode == VK_LEFT) {
        if (n > 0)
            FocusPart(static_cast<UINT>(n - 1), false);
    } else if (nCode == VK_TAB) {
        // In-place Tab is left to the list; otherwise a dialog parent moves focus, backwards with
        // Shift held.
        if (m_bInPlace) {
            if (m_pList != nullptr)
                m_pList->OnEditInPlaceTab();
        } else if (CWnd* pGrand = GetParent()) {
            if (auto* pDialog = dynamic_cast<CDialog*>(pGrand)) {
                if (GetKeyState(VK_SHIFT) < 0)
                    pDialog->PrevDlgCtrl();
                else
                    pDialog->NextDlgCtrl();
            } else if (CWnd* pNext = pGrand->GetNextDlgTabItem(this, GetKeyState(VK_SHIFT) < 0)) {
                pNext->SetFocus();
            }
        }
    } else if (nCode == VK_RETURN) {
        // In-place Enter closes only when the commit succeeds; on failure the control stays open
        // for correction.
        if (m_bInPlace) {
            if (EndCurrentEdit()) {
                m_bBeingDestroyed = TRUE;
                if (CWnd* pParent = GetParent())
                    pParent->SetFocus();
                DestroyWindow();
            }
        } else if (CWnd* pGrand = GetParent()) {
            // Outside a list, Enter acts as a click on the grandparent's IDOK.
            CWnd* pOk = pGrand->GetDlgItem(IDOK);
            pGrand->SendMessage(WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(pOk ? pOk->m_hWnd : nullptr));
        }
    }
}

void CAppMaskAddrCtl::OnPartChanged(CAppMaskAddrEdit& part)
{
    // Only changes in the last part can create or remove extra text.
    if (PartIndex(part) == static_cast<int>(m_nParts) - 1)
        m_extraPart.LastPartChanged(part.GetWindowText());
}

BOOL CAppMaskAddrCtl::PasteAddress(CAppMaskAddrEdit& part, const CString& strText)
{
    const int nFirst = PartIndex(part);
    const CStringArray pieces = CMaskAddrExtraPart::SplitPasted(strText, m_cSeparator);
    // Text without a separator returns FALSE, so the caller pastes it as plain text.
    if (nFirst < 0 || pieces.IsEmpty())
        return FALSE;
    // A part too long for its edit would be cut to another address, and a part the keys could not type is
    // no address: nothing is pasted.
    if (!CMaskAddrExtraPart::PiecesFit(pieces, m_nCharsPerPart, m_bHexa)) {
        MessageBeep(static_cast<UINT>(-1));
        // Returns TRUE after the beep so the caller does not paste the raw text either.
        return TRUE;
    }
    UINT n = static_cast<UINT>(nFirst);
    // Pieces fill parts from the one pasted into; pieces past the last part are not shown.
    for (INT_PTR i = 0; i < pieces.GetSize() && n < m_nParts; ++i, ++n) {
        CString strPiece = pieces[i];
        if (m_bHexa)
            strPiece.MakeUpper();
        m_edits[n].SetWindowText(strPiece);
    }
    const UINT nLast = n - 1;
    // Example with 4 parts: "1.2.3.4.5" pasted in part 0 gives 4 - 0 < 5, so the last part "4" is
    // recorded and GetAddress refuses until it changes; "3.4" pasted in part 2 reaches the last
    // part and clears the state; "1.2" in part 0 leaves it as it was.
    if (static_cast<INT_PTR>(m_nParts) - nFirst < pieces.GetSize())
        m_extraPart.Pasted(m_edits[m_nParts - 1].GetWindowText());
    else if (nLast + 1 == m_nParts)
        m_extraPart.Clear();
    // The caret ends after the last part filled.
    FocusPart(nLast, false);
    m_edits[nLast].SetSel(m_edits[nLast].GetWindowTextLength(), m_edits[nLast].GetWindowTextLength());
    return TRUE;
}

BOOL CAppMaskAddrCtl::EndCurrentEdit()
{
    // Set while GetData may show message boxes, so the focus loss they cause does not commit or
    // destroy the control mid-edit.
    m_bIgnoreKillFocus = TRUE;
    BOOL bResult = FALSE;
    CByteArray data;
    if (GetData(data)) {
        if (m_pList != nullptr)
            m_pList->SetInPlaceArray(data);
        // If the list refuses the value, the default bytes are shown again and FALSE is returned;
        // with no list, valid data alone counts as success.
        if (m_pList != nullptr && !m_pList->EndCurrentEdit(CString())) {
            SetData(m_defaultData);
        } else {
            bResult = TRUE;
        }
    }
    m_bIgnoreKillFocus = FALSE;
    return bResult;
}
