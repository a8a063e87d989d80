/*
 * Shows a byte array in a dump editor built on an edit window, with an address column, a data
 * column and a printable-character column, and lets the user move a caret, select whole words,
 * type digits or characters, insert, delete, copy, paste and undo one step. The bytes live in
 * m_arrData; BeginChange copies them to m_arrUndo before every change, so undo restores only the
 * state before the latest change. The view options (base, word format, words per row, byte order,
 * visible columns) are held in fields and mirrored as check marks in a popup menu, and every
 * option command updates both. Setters only set layout flags through Relayout; OnPaint measures
 * the font, updates the scroll bars and draws. The caret is a word index plus a character cell
 * inside that word, and a selection is a half-open range of words.
 */
#include "vantor/AppCtrlEditDump.h"

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppResources.h"
#include "vantor/AppTools.h"
#include "vantor/VantorResource.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/OffscreenDC.h"
#include "platform/ui/ScrollCaret.h"

#include <QWidget>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

IMPLEMENT_CTRL_DYNCREATE(CAppCtrlEditDump, CAppWndClasses::classCEdit)
IMPLEMENT_REGISTER_CLASS(CAppCtrlEditDump, "")

void CAppCtrlEditDump::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CAppCtrlEditDump");
}

namespace {
// No data length beyond this, whatever a minimum asks: a bound for bad settings.
constexpr int kLengthCap = 1 << 24;
// Hex digit characters, indexed by a nibble value 0 to 15 in GetWordText.
const char kDigits[] = "0123456789ABCDEF";

// Looks up the cells one word takes on screen, with the base as the row and the format as the
// column. Both indices are clamped, so bad settings can never read outside the table. The width
// includes one separator cell: GetWordText cuts text to width - 1, and RowText pads each word to
// width - 1 before adding a separator.
int CharPerWord(int nBase, int nFormat)
{
    static const int kTable[3][5] = {{9, 17, 33, 16, 2}, {3, 5, 9, 16, 2}, {5, 7, 12, 16, 2}};
    return kTable[std::clamp(nBase, 0, 2)][std::clamp(nFormat, 0, 4)];
}

// Only formats 1 and 2 give 16 and 32 bits. Every other format counts as 8 bits, so those formats
// always use one byte per word.
int BitsOf(int nFormat)
{
    return nFormat == 1 ? 16 : nFormat == 2 ? 32 : 8;
}
} // namespace

// The "..." button beside the editor: a click opens the option menu.
class CAppCtrlEditDump::COptionsButton : public CButton
{
public:
    explicit COptionsButton(CAppCtrlEditDump* pDump) : m_pDump(pDump) {}
    // Catches the click notification reflected back to the button and opens the dump's menu.
    // Returning TRUE stops further handling; all other messages go to the base button.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            m_pDump->PopupMenu();
            return TRUE;
        }
        return CButton::OnChildNotify(message, wParam, lParam, pResult);
    }

private:
    // Back pointer that the button does not own. The dump owns the button through m_pButton, so
    // the button is destroyed with the dump.
    CAppCtrlEditDump* m_pDump;
};

// Creates the fixed-pitch font and computes the word widths before any window exists, so the
// layout fields are valid even before Create or subclassing.
CAppCtrlEditDump::CAppCtrlEditDump(int nOptionsButton) : m_nOptionsButton(nOptionsButton)
{
    LOGFONT lf{};
    lf.lfHeight = -12;
    // lf is zero-initialised and the copy stops one byte short, so the face name always keeps its
    // terminating zero.
    std::strncpy(lf.lfFaceName, "Courier New", sizeof(lf.lfFaceName) - 1);
    m_font.CreateFontIndirect(&lf);
    SetCharPerWord();
}

CAppCtrlEditDump::~CAppCtrlEditDump()
{
    // The caret is shared by the whole application, so it is destroyed only when it belongs to
    // this window and a caret owned by another control is left alone.
    if (QWidget* pCaret = CaretWidget(); pCaret && m_hWnd && pCaret->parentWidget() == m_hWnd)
        DestroyCaret();
}

BOOL CAppCtrlEditDump::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                              CWnd* pParentWnd, UINT nID)
{
    // Both scroll bars are added whatever style the caller passes, because UpdateScrollbars always
    // configures them.
    if (!CWnd::Create(lpszClassName, lpszWindowName, dwStyle | WS_HSCROLL | WS_VSCROLL, rect, pParentWnd, nID))
        return FALSE;
    // The window font matches the font that Measure selects into its own DC.
    SetFont(&m_font);
    GetScrollPos(SB_VERT); // the bars exist from now on: the client area is known
    return TRUE;
}

// Runs for controls created from a dialog template, where Create is not called. It applies the
// same scroll-bar style, caches the control ID, builds the optional "..." button and builds the
// menu.
void CAppCtrlEditDump::PreSubclassWindow()
{
    CEdit::PreSubclassWindow();
    ModifyStyle(0, WS_HSCROLL | WS_VSCROLL);
    m_nCtrlId = GetDlgCtrlID();
    if (m_hWnd)
        GetScrollPos(SB_VERT); // the bars exist from now on: the client area is known
    if (m_nOptionsButton != 0 && GetParent() != nullptr) {
        CRect rc;
        // GetWindowRect gives screen coordinates. The button is a child of the parent, not of the
        // edit, so it is placed in the parent's client coordinates as an 18 by 18 square at the
        // edit's right edge.
        GetWindowRect(&rc);
        GetParent()->ScreenToClient(&rc);
        m_pButton = std::make_unique<COptionsButton>(this);
        m_pButton->CreateEx(WS_EX_STATICEDGE, "BUTTON", "...", WS_CHILD | WS_VISIBLE | BS_CENTER | BS_VCENTER,
                            CRect(rc.right, rc.top, rc.right + 18, rc.top + 18), GetParent(), 1);
    }
    // DessineMenu returns at once if the menu already exists, so the menu is built only once.
    DessineMenu();
}

CWnd* CAppCtrlEditDump::GetOptionsButton() const
{
    // Gives null until the button's window exists; PopupMenu relies on this to do nothing without
    // a button.
    return m_pButton && m_pButton->m_hWnd ? m_pButton.get() : nullptr;
}

// ---------------------------------------------------------------------------
// Data.

void CAppCtrlEditDump::BeginChange()
{
    // Only one level of undo: the whole array is copied before each change, which overwrites the
    // previous snapshot.
    m_arrUndo.Copy(m_arrData);
    // A nonzero value enables Undo in MenuContexte. SetData and OnEditUndo set it back to 0.
    m_nModified = 1;
}

void CAppCtrlEditDump::WriteByte(int nIndex, BYTE b)
{
    // Out-of-range writes return before BeginChange, so they leave the undo snapshot untouched.
    if (nIndex < 0 || nIndex >= GetDataLength())
        return;
    BeginChange();
    m_arrData[nIndex] = b;
}

// Used after the whole content is replaced: clears the selection, puts the caret on the first cell
// of the data column and scrolls to the first byte.
void CAppCtrlEditDump::ResetView()
{
    m_nSelStart = m_nSelEnd = -1;
    m_nCaretWord = m_nCaretByte = m_nCaretChar = 0;
    m_ptCaret = CPoint(0, 0);
    m_nCaretColumn = EN_COL_DATA;
    m_nFirstByte = 0;
    Relayout();
}

void CAppCtrlEditDump::SetData(const BYTE* pData, int nLength)
{
    // A null pointer counts as zero given bytes, and a negative length counts as zero.
    const int nGiven = pData ? std::max(0, nLength) : 0;
    int n = nGiven;
    // The maximum is applied first and the minimum second, so the minimum wins when they conflict.
    // Example: 3 bytes given with a minimum of 8 gives n = 8, bytes 0..2 copied and bytes 3..7
    // zero.
    if (m_nMaxLength >= 0 && n > m_nMaxLength)
        n = m_nMaxLength;
    if (m_nMinLength >= 0 && n < m_nMinLength)
        n = std::min(m_nMinLength, kLengthCap);
    BeginChange();
    m_arrData.SetSize(n);
    for (int i = 0; i < n; ++i)
        m_arrData[i] = i < nGiven ? pData[i] : 0;
    // The snapshot from BeginChange is kept, but the modified flag is cleared so the new content
    // counts as unmodified.
    m_nModified = 0;
    ResetView();
}

void CAppCtrlEditDump::SetData(CByteArray& arrData)
{
    // Truncates the caller's array in place to the limits, then passes it to the pointer overload,
    // which applies the same limits again.
    const int nSize = static_cast<int>(std::min<INT_PTR>(arrData.GetSize(), kLengthCap));
    if (m_nMaxLength >= 0 && nSize > m_nMaxLength)
        arrData.SetSize(m_nMaxLength);
    else if (m_nMinLength >= 0 && nSize < m_nMinLength)
        arrData.SetSize(std::min(m_nMinLength, kLengthCap));
    SetData(arrData.GetData(), static_cast<int>(arrData.GetSize()));
}

int CAppCtrlEditDump::GetData(CByteArray& arrData) const
{
    arrData.Copy(m_arrData);
    return GetDataLength();
}

int CAppCtrlEditDump::GetData(BYTE* pData, int nLength) const
{
    // Copies at most nLength bytes but always returns the full data length, so a caller can detect
    // a short buffer. Example: 100 bytes with nLength 16 copies 16 and returns 100.
    const int n = std::min(std::max(0, nLength), GetDataLength());
    if (pData && n > 0)
        std::memcpy(pData, m_arrData.GetData(), static_cast<size_t>(n));
    return GetDataLength();
}

void CAppCtrlEditDump::SetMaxLength(UINT nMax)
{
    // Any value above kLengthCap means no maximum (-1). A smaller maximum trims the data at once,
    // pulls the caret back and drops the selection.
    m_nMaxLength = nMax > static_cast<UINT>(kLengthCap) ? -1 : static_cast<int>(nMax);
    if (m_nMaxLength >= 0 && GetDataLength() > m_nMaxLength) {
        BeginChange();
        m_arrData.SetSize(m_nMaxLength);
        m_nCaretWord = std::min(m_nCaretWord, WordCount());
        SetSel(-1, -1);
    }
    if (m_hWnd)
        SendMessage(EM_SETREADONLY, m_nMaxLength == 0 && m_nMinLength == 0 ? TRUE : FALSE);
    Relayout();
    RedrawNow();
}

void CAppCtrlEditDump::SetMinLength(UINT nMin)
{
    // Above the bound it is no minimum: nobody can want gigabytes of zeros.
    m_nMinLength = nMin > static_cast<UINT>(kLengthCap) ? -1 : static_cast<int>(nMin);
    // A minimum above the current length grows the array at once, after taking an undo snapshot.
    if (m_nMinLength >= 0 && GetDataLength() < m_nMinLength) {
        BeginChange();
        m_arrData.SetSize(m_nMinLength);
    }
    if (m_hWnd)
        SendMessage(EM_SETREADONLY, m_nMaxLength == 0 && m_nMinLength == 0 ? TRUE : FALSE);
    Relayout();
    RedrawNow();
}

int CAppCtrlEditDump::WordCount() const
{
    // Rounds up, so a partial last word still counts. Example: 5 bytes at 2 bytes per word gives
    // (5 + 1) / 2 = 3 words.
    return (GetDataLength() + m_nBytePerWord - 1) / m_nBytePerWord;
}

int CAppCtrlEditDump::LastWord() const
{
    // 0 for empty data, so callers can clamp a word index with it without going negative.
    return std::max(0, WordCount() - 1);
}

int CAppCtrlEditDump::FirstVisibleWord() const
{
    // Exact when m_nFirstByte sits at a row start, which SetFormat and the scroll code keep true.
    return m_nFirstByte / m_nBytePerWord;
}

// Builds a word's value from its bytes. Bytes past the end read as zero, so a partial last word
// shows as if zero-padded.
unsigned CAppCtrlEditDump::ReadWord(int nByte) const
{
    unsigned nValue = 0;
    for (int i = 0; i < m_nBytePerWord; ++i) {
        const int nIndex = nByte + i;
        const unsigned b = nIndex >= 0 && nIndex < GetDataLength() ? m_arrData[nIndex] : 0u;
        // In Intel order byte i goes into bits 8*i (the first byte is the least significant);
        // otherwise the first byte is the most significant. Example: bytes 12 34 in a 16-bit word
        // read as 0x3412 in Intel order and 0x1234 otherwise.
        if (m_bIntel)
            nValue |= b << (8 * i);
        else
            nValue = (nValue << 8) | b;
    }
    return nValue;
}

// Byte by byte from the first: each byte is a step of undo.
void CAppCtrlEditDump::WriteWord(int nByte, unsigned nValue)
{
    for (int i = 0; i < m_nBytePerWord; ++i) {
        // Mirrors ReadWord. Example: 0x1234 in Intel order writes 0x34 then 0x12, and otherwise
        // writes 0x12 then 0x34.
        const int nShift = m_bIntel ? 8 * i : 8 * (m_nBytePerWord - 1 - i);
        WriteByte(nByte + i, static_cast<BYTE>((nValue >> nShift) & 0xFF));
    }
}

// ---------------------------------------------------------------------------
// Options.

void CAppCtrlEditDump::SetCharPerWord()
{
    // Must run after any change to base, format or prefix, because text building, caret clamping
    // and layout all read these two fields.
    m_nCharPerWord = CharPerWord(m_nBase, m_nFormat);
    // The "0x" prefix takes two more cells, and only in hex.
    if (m_bHexPrefix && m_nBase == EN_HEXA)
        m_nCharPerWord += 2;
    m_nBytePerWord = BitsOf(m_nFormat) / 8;
}

void CAppCtrlEditDump::Relayout()
{
    // OnPaint measures again and updates the scroll bars only while a flag is set, and then clears
    // both flags. Nothing here repaints.
    m_bLayout[0] = m_bLayout[1] = TRUE;
}

void CAppCtrlEditDump::SetBase(int nBase)
{
    // Bases outside the binary-to-decimal range are ignored.
    if (nBase < EN_BINARY || nBase > EN_DECIMAL)
        return;
    // Column widths change with the base, so the caret, the horizontal and vertical scroll and the
    // selection all start over.
    m_nCaretWord = m_nCaretByte = m_nCaretChar = 0;
    m_nCaretColumn = EN_COL_DATA;
    m_ptCaret = CPoint(0, 0);
    m_nScrollX = 0;
    m_nFirstByte = 0;
    m_nSelStart = m_nSelEnd = -1;
    // The one-by-one and one-bit formats exist only in binary, so leaving binary falls back to 8
    // bits. Setting the field directly is enough because all three formats use one byte per word,
    // so no padding is needed.
    if (m_nBase == EN_BINARY && (m_nFormat == EN_ONE_BY_ONE || m_nFormat == EN_ONE_BIT) && nBase != EN_BINARY) {
        m_nFormat = EN_8BITS;
        for (UINT n = ID_8BITS; n <= ID_1BIT; ++n)
            MenuCheck(n, n == ID_8BITS);
    }
    m_nBase = nBase;
    for (UINT n = ID_BINARY; n <= ID_DECIMAL; ++n)
        MenuCheck(n, n == ID_BINARY + static_cast<UINT>(nBase));
    SetCharPerWord();
    Relayout();
}

void CAppCtrlEditDump::SetFormat(int nFormat)
{
    if (nFormat < EN_8BITS || nFormat > EN_ONE_BIT)
        return;
    m_nFormat = nFormat;
    // The opposite coupling to SetBase: choosing a format that exists only in binary forces the
    // binary base.
    if (m_nBase != EN_BINARY && (nFormat == EN_ONE_BY_ONE || nFormat == EN_ONE_BIT)) {
        m_nBase = EN_BINARY;
        for (UINT n = ID_BINARY; n <= ID_DECIMAL; ++n)
            MenuCheck(n, n == ID_BINARY);
    }
    SetCharPerWord();
    // When words grow, the data is padded with SetSize to a whole number of words, so every word
    // has all its bytes. Example: 5 bytes switched to 32 bits gives 2 words and 8 bytes.
    if (GetDataLength() % m_nBytePerWord != 0) {
        BeginChange();
        m_arrData.SetSize(WordCount() * m_nBytePerWord);
    }
    // Maps a format value to its menu ID. All five items are visited and only the current one
    // keeps its check.
    static const UINT kIds[] = {ID_8BITS, ID_16BITS, ID_32BITS, ID_ONE_BY_ONE, ID_1BIT};
    for (UINT n : {ID_8BITS, ID_16BITS, ID_32BITS, ID_1BIT, ID_ONE_BY_ONE})
        MenuCheck(n, n == kIds[nFormat]);
    // WordCount is allowed as the append position. The last allowed character cell is width - 2,
    // because the final cell is the separator.
    m_nCaretWord = std::clamp(m_nCaretWord, 0, WordCount());
    m_nCaretChar = std::clamp(m_nCaretChar, 0, m_nCharPerWord - 2);
    // Realigns the first shown byte to the start of a row of the new size. Example: byte 12 with
    // 8-byte rows becomes 8.
    m_nFirstByte -= m_nFirstByte % RowBytes();
    NormalizeSel();
    Relayout();
    RepositionCaret(m_nCaretWord);
}

void CAppCtrlEditDump::SetSigne(bool bSigned)
{
    m_bSigned = bSigned;
    MenuCheck(ID_SIGNED, bSigned);
    MenuCheck(ID_UNSIGNED, !bSigned);
    Relayout();
}

void CAppCtrlEditDump::SetTypeAffichage(int nType)
{
    // 0 selects Intel (least significant byte first in ReadWord); any other value selects
    // Motorola.
    m_bIntel = nType == 0;
    MenuCheck(ID_INTEL, m_bIntel);
    MenuCheck(ID_MOTOROLA, !m_bIntel);
    Relayout();
}

void CAppCtrlEditDump::SetBPR(int nWords)
{
    // A row holds at least one word; a few hundred is already more than a screen.
    m_nBPR = std::clamp(nWords, 1, 1024);
    m_nCaretWord = m_nCaretByte = m_nCaretChar = 0;
    m_nCaretColumn = EN_COL_DATA;
    m_ptCaret = CPoint(0, 0);
    m_nScrollX = 0;
    m_nFirstByte = 0;
    m_nSelStart = m_nSelEnd = -1;
    static const int kWords[] = {1, 2, 4, 8, 16};
    // The menu lists only 1, 2, 4, 8 and 16 words; any other count leaves every item unchecked.
    for (int i = 0; i < 5; ++i)
        MenuCheck(ID_BPR_1 + static_cast<UINT>(i), kWords[i] == m_nBPR);
    Relayout();
}

void CAppCtrlEditDump::SetOptions(BOOL bAddress, BOOL bData, BOOL bAscii, BOOL bEightDigits)
{
    // Each Show call stores its flag, sets the matching check mark and flags a new layout; none of
    // them repaints.
    ShowAddress(bAddress);
    ShowData(bData);
    ShowAscii(bAscii);
    ShowAddressWidth(bEightDigits);
}

void CAppCtrlEditDump::GetOptions(int& bAddress, int& bData, int& bAscii, int& bEightDigits) const
{
    // Reports the stored flags. The ASCII flag may be set even while the decimal base keeps that
    // column hidden.
    bAddress = m_bAddress;
    bData = m_bData;
    bAscii = m_bAscii;
    bEightDigits = m_b8Digits;
}

void CAppCtrlEditDump::ShowAddress(BOOL bShow)
{
    // Normalises any nonzero BOOL to TRUE before storing, here and in the other Show setters. The
    // caller has to repaint, as OnOptionCommand does at its end.
    m_bAddress = bShow != FALSE;
    MenuCheck(ID_ADDRESS, m_bAddress);
    Relayout();
}

void CAppCtrlEditDump::ShowData(BOOL bShow)
{
    m_bData = bShow != FALSE;
    MenuCheck(ID_DATA, m_bData);
    Relayout();
}

void CAppCtrlEditDump::ShowAscii(BOOL bShow)
{
    m_bAscii = bShow != FALSE;
    MenuCheck(ID_ASCII, m_bAscii);
    Relayout();
}

void CAppCtrlEditDump::ShowAddressWidth(BOOL bEightDigits)
{
    m_b8Digits = bEightDigits != FALSE;
    MenuCheck(ID_48, m_b8Digits);
    Relayout();
}

void CAppCtrlEditDump::SetHexaFormat(BOOL bPrefix)
{
    // The prefix changes the width only in hex. The caret cell is clamped again because the width
    // may have shrunk.
    m_bHexPrefix = bPrefix != FALSE;
    SetCharPerWord();
    m_nCaretChar = std::clamp(m_nCaretChar, 0, m_nCharPerWord - 2);
    Relayout();
}

void CAppCtrlEditDump::SetExclusiveMode(bool bExclusive)
{
    m_bExclusive = bExclusive;
    // Hidden items are removed from their menus and shown items are inserted again by
    // SetMenuVisible. In exclusive mode with the one-bit format only that item stays; in exclusive
    // mode otherwise, only the one-bit item goes.
    for (UINT n = ID_HEXADECIMAL; n <= ID_ONE_BY_ONE; ++n) {
        if (bExclusive && m_nFormat == EN_ONE_BIT)
            SetMenuVisible(n, n == ID_1BIT);
        else if (bExclusive)
            SetMenuVisible(n, n != ID_1BIT);
        else
            SetMenuVisible(n, true);
    }
}

// ---------------------------------------------------------------------------
// Menus.

CMenu* CAppCtrlEditDump::FindMenuOf(UINT nID, int* pPos) const
{
    // Searches the top menu and then the three popups, and returns the menu and position of the
    // first plain item with this ID. Every other menu helper works by this position, so a removed
    // or detached item is simply not found and the helper does nothing. The const_cast lets this
    // const method return a menu that callers can change.
    for (CMenu* pMenu : {const_cast<CMenu*>(&m_menu), m_pMenuBase, m_pMenuFormat, m_pMenuColumns}) {
        if (pMenu == nullptr || !pMenu->IsValid())
            continue;
        for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
            // Popup entries are skipped, and ID 0 is never matched because separators report 0.
            if (pMenu->GetSubMenu(i) == nullptr && pMenu->GetMenuItemID(i) == nID && nID != 0) {
                if (pPos)
                    *pPos = i;
                return pMenu;
            }
        }
    }
    return nullptr;
}

BOOL CAppCtrlEditDump::MenuHas(UINT nID) const
{
    return FindMenuOf(nID, nullptr) != nullptr;
}

BOOL CAppCtrlEditDump::IsMenuVisible(UINT nID) const
{
    // Hidden items are removed, not hidden, so being visible is the same as being present.
    return MenuHas(nID);
}

BOOL CAppCtrlEditDump::MenuChecked(UINT nID) const
{
    int nPos = 0;
    CMenu* pMenu = FindMenuOf(nID, &nPos);
    // The check state is read by position in the menu that holds the item; a missing item counts
    // as unchecked.
    return pMenu && (pMenu->GetMenuState(static_cast<UINT>(nPos), MF_BYPOSITION) & MF_CHECKED) ? TRUE : FALSE;
}

void CAppCtrlEditDump::MenuCheck(UINT nID, BOOL bCheck)
{
    int nPos = 0;
    if (CMenu* pMenu = FindMenuOf(nID, &nPos))
        pMenu->CheckMenuItem(static_cast<UINT>(nPos), MF_BYPOSITION | (bCheck ? MF_CHECKED : MF_UNCHECKED));
}

void CAppCtrlEditDump::MenuEnable(UINT nID, BOOL bEnable)
{
    int nPos = 0;
    if (CMenu* pMenu = FindMenuOf(nID, &nPos))
        pMenu->EnableMenuItem(static_cast<UINT>(nPos), MF_BYPOSITION | (bEnable ? MF_ENABLED : MF_GRAYED | MF_DISABLED));
}

void CAppCtrlEditDump::DessineMenu()
{
    // Builds the menu only once. A second call returns before anything is appended, so items are
    // never doubled.
    if (!m_menu.IsValid())
        m_menu.CreatePopupMenu();
    else
        return;
    // VantorLoadString is the only source of item texts.
    auto text = [](UINT nId) { return VantorLoadString(nId); };
    m_menu.AppendMenu(MF_STRING, ID_EDIT_UNDO, text(IDS_APP_DUMP_UNDO));
    m_menu.AppendMenu(MF_SEPARATOR);
    m_menu.AppendMenu(MF_STRING, ID_EDIT_CUT, text(IDS_APP_DUMP_CUT));
    m_menu.AppendMenu(MF_STRING, ID_EDIT_COPY, text(IDS_APP_DUMP_COPY));
    m_menu.AppendMenu(MF_STRING, ID_EDIT_PASTE, text(IDS_APP_DUMP_PASTE));
    m_menu.AppendMenu(MF_STRING, ID_EDIT_CLEAR, text(IDS_APP_DUMP_DELETE));
    m_menu.AppendMenu(MF_SEPARATOR);
    m_menu.AppendMenu(MF_STRING, ID_EDIT_SELECT_ALL, text(IDS_APP_DUMP_SELECT_ALL));
    m_menu.AppendMenu(MF_SEPARATOR);

    // The context menu owns its popups, as a window menu does.
    m_pMenuBase = new CMenu;
    m_pMenuBase->CreatePopupMenu();
    m_pMenuBase->AppendMenu(MF_STRING, ID_BINARY, text(IDS_APP_DUMP_BINARY));
    m_pMenuBase->AppendMenu(MF_STRING, ID_HEXADECIMAL, text(IDS_APP_DUMP_HEXADECIMAL));
    m_pMenuBase->AppendMenu(MF_STRING, ID_DECIMAL, text(IDS_APP_DUMP_DECIMAL));
    m_pMenuBase->AppendMenu(MF_SEPARATOR);
    m_pMenuBase->AppendMenu(MF_STRING, ID_SIGNED, text(IDS_APP_DUMP_SIGNED));
    m_pMenuBase->AppendMenu(MF_STRING, ID_UNSIGNED, text(IDS_APP_DUMP_UNSIGNED));
    m_menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(m_pMenuBase), text(IDS_APP_DUMP_BASE));

    m_pMenuFormat = new CMenu;
    m_pMenuFormat->CreatePopupMenu();
    m_pMenuFormat->AppendMenu(MF_STRING, ID_8BITS, text(IDS_APP_DUMP_8BITS));
    m_pMenuFormat->AppendMenu(MF_STRING, ID_16BITS, text(IDS_APP_DUMP_16BITS));
    m_pMenuFormat->AppendMenu(MF_STRING, ID_32BITS, text(IDS_APP_DUMP_32BITS));
    m_pMenuFormat->AppendMenu(MF_STRING, ID_1BIT, text(IDS_APP_DUMP_1BIT));
    m_pMenuFormat->AppendMenu(MF_SEPARATOR);
    m_pMenuFormat->AppendMenu(MF_STRING, ID_INTEL, text(IDS_APP_DUMP_INTEL));
    m_pMenuFormat->AppendMenu(MF_STRING, ID_MOTOROLA, text(IDS_APP_DUMP_MOTOROLA));
    m_menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(m_pMenuFormat), text(IDS_APP_DUMP_FORMAT));

    m_menu.AppendMenu(MF_STRING, ID_ADDRESS, text(IDS_APP_DUMP_ADDRESS));
    m_menu.AppendMenu(MF_STRING, ID_DATA, text(IDS_APP_DUMP_DATA));
    m_menu.AppendMenu(MF_STRING, ID_ASCII, text(IDS_APP_DUMP_ASCII));
    m_menu.AppendMenu(MF_STRING, ID_48, text(IDS_APP_DUMP_48));

    m_pMenuColumns = new CMenu;
    m_pMenuColumns->CreatePopupMenu();
    m_pMenuColumns->AppendMenu(MF_STRING, ID_BPR_1, text(IDS_APP_DUMP_COLS_1));
    m_pMenuColumns->AppendMenu(MF_STRING, ID_BPR_2, text(IDS_APP_DUMP_COLS_2));
    m_pMenuColumns->AppendMenu(MF_STRING, ID_BPR_4, text(IDS_APP_DUMP_COLS_4));
    m_pMenuColumns->AppendMenu(MF_STRING, ID_BPR_8, text(IDS_APP_DUMP_COLS_8));
    m_pMenuColumns->AppendMenu(MF_STRING, ID_BPR_16, text(IDS_APP_DUMP_COLS_16));
    m_menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(m_pMenuColumns), text(IDS_APP_DUMP_NB_COLUMNS));

    // Check marks of the current state.
    for (UINT n = ID_BINARY; n <= ID_DECIMAL; ++n)
        MenuCheck(n, n == ID_BINARY + static_cast<UINT>(m_nBase));
    MenuCheck(ID_SIGNED, m_bSigned);
    MenuCheck(ID_UNSIGNED, !m_bSigned);
    // Signed and unsigned display matters only in decimal, so those items are enabled only there.
    MenuEnable(ID_SIGNED, m_nBase == EN_DECIMAL);
    MenuEnable(ID_UNSIGNED, m_nBase == EN_DECIMAL);
    // Indexed by m_nFormat, in the same order as kIds in SetFormat.
    static const UINT kFormatIds[] = {ID_8BITS, ID_16BITS, ID_32BITS, ID_ONE_BY_ONE, ID_1BIT};
    for (UINT n : kFormatIds)
        MenuCheck(n, n == kFormatIds[m_nFormat]);
    MenuCheck(ID_INTEL, m_bIntel);
    MenuCheck(ID_MOTOROLA, !m_bIntel);
    static const int kWords[] = {1, 2, 4, 8, 16};
    for (int i = 0; i < 5; ++i)
        MenuCheck(ID_BPR_1 + static_cast<UINT>(i), kWords[i] == m_nBPR);
    MenuCheck(ID_ADDRESS, m_bAddress);
    MenuCheck(ID_DATA, m_bData);
    // The ASCII column is not drawn in decimal, so its item is unchecked there even when m_bAscii
    // is set.
    MenuCheck(ID_ASCII, m_bAscii && m_nBase != EN_DECIMAL);
    MenuCheck(ID_48, m_b8Digits);
}

void CAppCtrlEditDump::SetMenuVisible(UINT nID, bool bVisible)
{
    // Does nothing before the menu is built.
    if (!m_menu.IsValid())
        return;
    int nPos = 0;
    CMenu* pMenu = FindMenuOf(nID, &nPos);
    // Hiding removes the item by the position FindMenuOf found.
    if (pMenu && !bVisible) {
        pMenu->RemoveMenu(static_cast<UINT>(nPos), MF_BYPOSITION);
        return;
    }
    // Nothing to do when the item is already shown, or when it is already absent and should be
    // hidden.
    if (pMenu || !bVisible)
        return;
    // Picks the menu that held the item and a position taken from the item's offset in its ID
    // group, so the item goes back near its old place.
    CMenu* pTarget = &m_menu;
    int nAt = static_cast<int>(nID) - ID_ADDRESS + 2; // 32792 is the context menu's position 0
    if ((nID >= ID_BINARY && nID <= ID_DECIMAL) || nID == ID_SIGNED || nID == ID_UNSIGNED) {
        pTarget = m_pMenuBase;
        nAt = static_cast<int>(nID - ID_BINARY);
    } else if ((nID >= ID_8BITS && nID <= ID_1BIT) || nID == ID_INTEL || nID == ID_MOTOROLA) {
        pTarget = m_pMenuFormat;
        nAt = static_cast<int>(nID) - static_cast<int>(ID_8BITS);
    } else if (nID >= ID_BPR_1 && nID <= ID_BPR_16) {
        pTarget = m_pMenuColumns;
        nAt = static_cast<int>(nID - ID_BPR_1);
    } else {
        nAt = static_cast<int>(nID) - static_cast<int>(ID_ASCII);
    }
    if (pTarget == nullptr)
        return;
    const CString strText = VantorLoadString(nID + 24925);
    // When that position is past the current end (for example because earlier items are also
    // removed), the item is appended instead.
    if (nAt < 0 || nAt >= pTarget->GetMenuItemCount())
        pTarget->AppendMenu(MF_STRING, nID, strText);
    else
        pTarget->InsertMenu(static_cast<UINT>(nAt), MF_BYPOSITION | MF_STRING, nID, strText);
}

void CAppCtrlEditDump::RemoveAllItems()
{
    if (!m_menu.IsValid())
        return;
    // Hides each option ID in this range, one by one.
    for (UINT n = ID_BINARY; n <= ID_UNSIGNED; ++n)
        SetMenuVisible(n, false);
    int nPos = 0;
    // A separator reports ID 0; that is how the separator after Select All is found and removed.
    if (FindMenuOf(ID_EDIT_SELECT_ALL, &nPos) == &m_menu && nPos + 1 < m_menu.GetMenuItemCount() &&
        m_menu.GetMenuItemID(nPos + 1) == 0)
        m_menu.RemoveMenu(static_cast<UINT>(nPos + 1), MF_BYPOSITION);
    // RemoveMenu detaches a popup without destroying it, so each detached popup is stored in
    // m_pDetached and freed from there.
    CMenu* subs[3] = {m_pMenuBase, m_pMenuFormat, m_pMenuColumns};
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < m_menu.GetMenuItemCount(); ++i) {
            if (subs[k] != nullptr && m_menu.GetSubMenu(i) == subs[k]) {
                m_menu.RemoveMenu(static_cast<UINT>(i), MF_BYPOSITION); // handed back: ours now
                m_pDetached[k].reset(subs[k]);
                break;
            }
        }
    }
}

void CAppCtrlEditDump::RemoveClipboardItems()
{
    if (!m_menu.IsValid())
        return;
    // Separators go first, because each is found by its position just after Undo, Clear or Select
    // All, which are removed next.
    for (UINT nAfter : {ID_EDIT_UNDO, ID_EDIT_CLEAR, ID_EDIT_SELECT_ALL}) {
        int nPos = 0;
        if (FindMenuOf(nAfter, &nPos) == &m_menu && nPos + 1 < m_menu.GetMenuItemCount() &&
            m_menu.GetSubMenu(nPos + 1) == nullptr && m_menu.GetMenuItemID(nPos + 1) == 0)
            m_menu.RemoveMenu(static_cast<UINT>(nPos + 1), MF_BYPOSITION);
    }
    for (UINT n : {ID_EDIT_UNDO, ID_EDIT_CUT, ID_EDIT_COPY, ID_EDIT_PASTE, ID_EDIT_CLEAR, ID_EDIT_SELECT_ALL}) {
        int nPos = 0;
        if (CMenu* pMenu = FindMenuOf(n, &nPos))
            pMenu->RemoveMenu(static_cast<UINT>(nPos), MF_BYPOSITION);
    }
}

void CAppCtrlEditDump::MenuContexte()
{
    // Run before each popup, from both the button and the right-click path, so the edit items
    // match the current data, clipboard and selection.
    MenuEnable(ID_EDIT_UNDO, m_nModified != 0 && !m_bReadOnly);
    MenuEnable(ID_EDIT_PASTE, m_arrClipboard.GetSize() > 0 && !m_bReadOnly);
    MenuEnable(ID_EDIT_COPY, IsSelected());
    MenuEnable(ID_EDIT_CLEAR, IsSelected() && !m_bReadOnly);
    MenuEnable(ID_EDIT_CUT, IsSelected() && !m_bReadOnly);
}

void CAppCtrlEditDump::PopupMenu()
{
    // Needs the options button, since the menu opens under its lower-left corner.
    if (m_nOptionsButton == 0 || !m_menu.IsValid() || !GetOptionsButton())
        return;
    MenuContexte();
    CRect rc;
    m_pButton->GetWindowRect(&rc);
    // This window owns the popup, so the chosen command arrives in OnCommand.
    m_menu.TrackPopupMenu(TPM_RIGHTBUTTON, rc.left, rc.bottom, this);
}

// Works from the menu check marks, not the fields. Callers update the marks first, call this, and
// then apply the new field value.
void CAppCtrlEditDump::ApplyBinaryRestrictions()
{
    if (!MenuHas(ID_BINARY) || !MenuHas(ID_32BITS) || !MenuHas(ID_BPR_16))
        return;
    // Binary at 32 bits disables 16 words per row and falls back to 8 if 16 was chosen; 16 per row
    // in binary disables 32 bits in the same way.
    if (MenuChecked(ID_BINARY) && MenuChecked(ID_32BITS)) {
        MenuEnable(ID_BPR_16, FALSE);
        if (MenuChecked(ID_BPR_16)) {
            MenuCheck(ID_BPR_16, FALSE);
            MenuCheck(ID_BPR_8, TRUE);
            // SetBPR also resets the caret, scroll and selection.
            SetBPR(8);
        }
    } else {
        MenuEnable(ID_BPR_16, TRUE);
    }
    if (MenuChecked(ID_BPR_16) && MenuChecked(ID_BINARY)) {
        MenuCheck(ID_32BITS, FALSE);
        MenuEnable(ID_32BITS, FALSE);
    } else {
        MenuEnable(ID_32BITS, TRUE);
    }
}

void CAppCtrlEditDump::OnOptionCommand(UINT nID)
{
    if (nID >= ID_ADDRESS && nID <= ID_48) {
        // The new state is the opposite of the check mark, not of the field, so the mark and the
        // field are kept in step here.
        const BOOL bNew = !MenuChecked(nID);
        MenuCheck(nID, bNew);
        if (nID == ID_ADDRESS) {
            ShowAddress(bNew);
        } else if (nID == ID_DATA) {
            ShowData(bNew);
        } else if (nID == ID_48) {
            ShowAddressWidth(bNew);
        } else {
            // Toggling ASCII forces 8-bit words and leaves decimal for hex, since the column is
            // drawn only outside decimal.
            if (m_nFormat != EN_8BITS)
                SetFormat(EN_8BITS);
            if (m_nBase == EN_DECIMAL)
                SetBase(EN_HEXA);
            ShowAscii(bNew);
        }
    } else if (nID >= ID_BINARY && nID <= ID_DECIMAL) {
        for (UINT n = ID_BINARY; n <= ID_DECIMAL; ++n)
            MenuCheck(n, n == nID);
        MenuEnable(ID_SIGNED, nID == ID_DECIMAL);
        MenuEnable(ID_UNSIGNED, nID == ID_DECIMAL);
        // In decimal the ASCII mark is cleared while m_bAscii is kept, so returning to another
        // base shows the column again.
        MenuCheck(ID_ASCII, nID == ID_DECIMAL ? FALSE : m_bAscii);
        ApplyBinaryRestrictions();
        SetBase(static_cast<int>(nID - ID_BINARY));
    } else if (nID >= ID_8BITS && nID <= ID_ONE_BY_ONE) {
        for (UINT n = ID_8BITS; n <= ID_1BIT; ++n)
            MenuCheck(n, n == nID);
        if (nID != ID_8BITS) {
            // Formats wider than a byte turn the ASCII column off directly; the Relayout inside
            // SetFormat covers the layout.
            m_bAscii = FALSE;
            MenuCheck(ID_ASCII, FALSE);
        } else if (MenuChecked(ID_ASCII)) {
            m_bAscii = TRUE;
        }
        ApplyBinaryRestrictions();
        // Maps each ID's offset from ID_8BITS to the format value that SetFormat expects.
        static const int kFormats[] = {EN_8BITS, EN_16BITS, EN_32BITS, EN_ONE_BIT, EN_ONE_BY_ONE};
        SetFormat(kFormats[nID - ID_8BITS]);
    } else if (nID == ID_SIGNED || nID == ID_UNSIGNED) {
        SetSigne(nID == ID_SIGNED);
    } else if (nID == ID_INTEL || nID == ID_MOTOROLA) {
        SetTypeAffichage(nID == ID_INTEL ? 0 : 1);
    } else if (nID >= ID_BPR_1 && nID <= ID_BPR_16) {
        for (UINT n = ID_BPR_1; n <= ID_BPR_16; ++n)
            MenuCheck(n, n == nID);
        ApplyBinaryRestrictions();
        static const int kWords[] = {1, 2, 4, 8, 16};
        SetBPR(kWords[nID - ID_BPR_1]);
    }
    // One repaint after any option, since the setters only flag a new layout.
    RedrawNow();
}

BOOL CAppCtrlEditDump::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nID = LOWORD(wParam);
    // A single range check sends every option ID to OnOptionCommand; the edit IDs go to their
    // handlers and anything else to the base edit.
    if (nID >= ID_BINARY && nID <= ID_48) {
        OnOptionCommand(nID);
        return TRUE;
    }
    switch (nID) {
    case ID_EDIT_CLEAR: OnEditClear(); return TRUE;
    case ID_EDIT_COPY: OnEditCopy(); return TRUE;
    case ID_EDIT_CUT: OnEditCut(); return TRUE;
    case ID_EDIT_PASTE: OnEditPaste(); return TRUE;
    case ID_EDIT_SELECT_ALL: OnEditSelectAll(); return TRUE;
    case ID_EDIT_UNDO: OnEditUndo(); return TRUE;
    default: return CEdit::OnCommand(wParam, lParam);
    }
}

// ---------------------------------------------------------------------------
// Text.

CString CAppCtrlEditDump::GetWordText(int nWord) const
{
    const int nByte = nWord * m_nBytePerWord;
    const int nBits = BitsOf(m_nFormat);
    std::string s;
    // One-by-one format: the byte's bits with the lowest first, joined by m_cSpace, giving 8
    // digits and 7 separators.
    if (m_nBase == EN_BINARY && m_nFormat == EN_ONE_BY_ONE) {
        const unsigned b = nByte >= 0 && nByte < GetDataLength() ? m_arrData[nByte] : 0u;
        for (int i = 0; i < 8; ++i) {
            s += (b >> i) & 1 ? '1' : '0';
            if (i < 7)
                s += m_cSpace;
        }
    } else if (m_nBase == EN_BINARY && m_nFormat == EN_ONE_BIT) {
        const unsigned b = nByte >= 0 && nByte < GetDataLength() ? m_arrData[nByte] : 0u;
        // One-bit format shows only bit 0 of the word's byte.
        s += (b & 1) ? '1' : '0';
    } else if (m_nBase == EN_BINARY) {
        const unsigned v = ReadWord(nByte);
        // Plain binary prints nBits digits with the most significant first.
        for (int i = nBits - 1; i >= 0; --i)
            s += (v >> i) & 1 ? '1' : '0';
    } else if (m_nBase == EN_HEXA) {
        if (m_bHexPrefix)
            s += "0x";
        const unsigned v = ReadWord(nByte);
        // Hex prints nBits / 4 digits after the optional prefix. Example: a 16-bit value 0x3412
        // gives "3412".
        for (int i = nBits / 4 - 1; i >= 0; --i)
            s += kDigits[(v >> (4 * i)) & 0xF];
    } else {
        const unsigned v = ReadWord(nByte);
        // The precision pads the digits with zeros. Signed values get '+' or '-' and unsigned ones
        // a leading space, so cell 0 is always the sign cell that OnChar expects.
        const int nPrecision = m_nCharPerWord - 2;
        char buf[40];
        if (m_bSigned) {
            // The value is first narrowed to the word width, so an 8-bit 0xFF shows as a negative
            // 1.
            const long n = nBits == 8 ? static_cast<signed char>(v) : nBits == 16 ? static_cast<short>(v)
                                                                                : static_cast<int>(v);
            std::snprintf(buf, sizeof(buf), "%+.*ld", nPrecision, n);
        } else {
            std::snprintf(buf, sizeof(buf), " %.*lu", nPrecision, static_cast<unsigned long>(v));
        }
        s = buf;
    }
    // The text never reaches the separator cell.
    if (static_cast<int>(s.size()) > m_nCharPerWord - 1)
        s.resize(static_cast<size_t>(m_nCharPerWord - 1));
    return CString(s.c_str());
}

CString CAppCtrlEditDump::GetAddressText(int nByte) const
{
    CString str;
    // Adds m_nAddressOffset to the byte offset. Four digits keep only the low 16 bits. Example:
    // offset 0x10000 and byte 0x20 shows "0020".
    const unsigned n = static_cast<unsigned>(nByte) + static_cast<unsigned>(m_nAddressOffset);
    if (m_b8Digits)
        str.Format("%08X", n);
    else
        str.Format("%04X", n & 0xFFFF);
    return str;
}

CString CAppCtrlEditDump::RowText(int nRowByte, bool bAscii) const
{
    std::string s;
    // One character per byte for m_nBPR bytes: non-printable bytes show as '.', and positions past
    // the end show as spaces.
    if (bAscii) {
        for (int k = 0; k < m_nBPR; ++k) {
            const int nIndex = nRowByte + k;
            if (nIndex >= GetDataLength()) {
                s += ' ';
                continue;
            }
            const int c = m_arrData[nIndex];
            s += std::isprint(c) ? static_cast<char>(c) : '.';
        }
        return CString(s.c_str());
    }
    const int nFirstWord = nRowByte / m_nBytePerWord;
    // Each word is padded to width - 1 cells and followed by m_cSpace, with a plain space after
    // the last word; words past the end are blank, so every row has the same width.
    for (int w = 0; w < m_nBPR; ++w) {
        const int nWord = nFirstWord + w;
        std::string t = nWord * m_nBytePerWord < GetDataLength() ? std::string(GetWordText(nWord).GetString()) : "";
        t.resize(static_cast<size_t>(m_nCharPerWord - 1), ' ');
        s += t;
        s += w + 1 < m_nBPR ? m_cSpace : ' ';
    }
    return CString(s.c_str());
}

// ---------------------------------------------------------------------------
// Layout and painting.

void CAppCtrlEditDump::Measure()
{
    // Needs a window for the DC. It measures "0" in the fixed font, and every column is counted in
    // cells of that width.
    if (!m_hWnd)
        return;
    CClientDC dc(this);
    dc.SelectObject(&m_font);
    const CSize sz = dc.GetTextExtent("0");
    m_nCharWidth = std::max(1, static_cast<int>(sz.cx));
    m_nLineHeight = std::max(1, static_cast<int>(sz.cy));
    // The address column takes 9 or 5 cells: 8 or 4 digits plus one gap cell.
    m_nAddressWidth = m_bAddress ? (m_b8Digits ? 9 : 5) * m_nCharWidth : 0;
    const int nDataWidth = m_bData ? m_nBPR * m_nCharPerWord * m_nCharWidth : 0;
    m_nAsciiPos = m_nAddressWidth + nDataWidth;
    CRect rc;
    GetClientRect(&rc);
    // Only whole lines count as visible rows.
    m_nVisibleRows = std::max(0, rc.Height() / m_nLineHeight);
}

int CAppCtrlEditDump::GetLineHeight()
{
    // Measures again on every call, so the result follows font and option changes.
    Measure();
    return m_nLineHeight;
}

int CAppCtrlEditDump::GetCharWidth()
{
    Measure();
    return m_nCharWidth;
}

int CAppCtrlEditDump::TotalWidth() const
{
    int n = m_nAsciiPos;
    // The ASCII column adds one cell per row slot, and only when it is drawn.
    if (m_bAscii && m_nBase != EN_DECIMAL)
        n += m_nBPR * m_nCharWidth;
    return n;
}

void CAppCtrlEditDump::UpdateScrollbars()
{
    if (!m_hWnd)
        return;
    const int nRow = RowBytes();
    // The vertical bar counts rows: range up to length / row bytes + 1, page equal to the visible
    // rows, position equal to the first shown row.
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, GetDataLength() / nRow + 1,
                  static_cast<UINT>(m_nVisibleRows), m_nFirstByte / nRow, 0};
    SetScrollInfo(SB_VERT, &si);
    EnableScrollBarCtrl(SB_VERT, TRUE);
    CRect rc;
    GetClientRect(&rc);
    const int nTotal = TotalWidth();
    // The horizontal bar counts pixels. The page is the whole cells that fit minus one cell.
    // Example: 405 px with 8 px cells gives 400 - 8 = 392.
    const int nPage = std::max(0, (rc.Width() / m_nCharWidth) * m_nCharWidth - m_nCharWidth);
    SCROLLINFO sh{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, nTotal, static_cast<UINT>(nPage), m_nScrollX, 0};
    SetScrollInfo(SB_HORZ, &sh);
    // The horizontal bar is enabled only when the content is wider than that page.
    EnableScrollBarCtrl(SB_HORZ, nTotal > nPage);
}

void CAppCtrlEditDump::RedrawNow()
{
    if (!m_hWnd)
        return;
    // Paints at once rather than waiting for the next paint message.
    Invalidate();
    UpdateWindow();
}

BOOL CAppCtrlEditDump::OnEraseBkgnd(CDC*)
{
    // OnPaint fills the whole client area itself, so the background is not cleared first.
    return TRUE;
}

UINT CAppCtrlEditDump::OnGetDlgCode()
{
    // Asks for every key so that Tab and the arrow keys reach OnKeyDown instead of dialog
    // navigation.
    return DLGC_WANTALLKEYS;
}

void CAppCtrlEditDump::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    COffscreenDC mem(&dc, rc);
    // Read-only content gets the button-face background.
    const COLORREF crBack = GetSysColor(m_bReadOnly ? COLOR_BTNFACE : COLOR_WINDOW);
    mem.FillSolidRect(&rc, crBack);
    mem.SelectObject(&m_font);
    // Empty data shows only the background.
    if (GetDataLength() == 0)
        return;
    // Measures, updates the bars, and measures again, because showing or hiding a scroll bar
    // changes the client area and so the number of visible rows.
    if (m_bLayout[0] || m_bLayout[1]) {
        Measure();
        m_bLayout[0] = m_bLayout[1] = FALSE;
        UpdateScrollbars();
        Measure();
    }
    mem.SetBkColor(crBack);
    const int nRow = RowBytes();
    const UINT nFormat = DT_SINGLELINE | DT_NOPREFIX;
    auto rowRect = [&](int x, int nLine) {
        // The right edge goes far beyond the client area, so DrawText never clips a long row when
        // scrolled sideways.
        return CRect(x, nLine * m_nLineHeight, rc.right + m_nScrollX + 4096, (nLine + 1) * m_nLineHeight);
    };
    if (m_bAddress) {
        mem.SetTextColor(GetSysColor(m_bReadOnly ? COLOR_GRAYTEXT : COLOR_BTNFACE));
        for (int nLine = 0, nByte = m_nFirstByte; nLine < m_nVisibleRows && nByte < GetDataLength();
             ++nLine, nByte += nRow) {
            CRect r = rowRect(-m_nScrollX, nLine);
            mem.DrawText(GetAddressText(nByte), &r, nFormat);
        }
    }
    // Normalised here so the bounds stay valid after the data shrank.
    NormalizeSel();
    const int nSelLo = std::min(m_nSelStart, m_nSelEnd);
    const int nSelHi = std::max(m_nSelStart, m_nSelEnd);
    // The selection is drawn only when both ends are set. It covers words lo up to hi - 1.
    const bool bSel = m_nSelStart != -1 && m_nSelEnd != -1;
    auto drawSelected = [&](int x, int y, const CString& str, bool bOn) {
        mem.SetTextColor(GetSysColor(bOn ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        mem.SetBkColor(bOn ? GetSysColor(COLOR_HIGHLIGHT) : crBack);
        mem.TextOut(x, y, str);
    };
    if (m_bData) {
        mem.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
        for (int nLine = 0, nByte = m_nFirstByte; nLine < m_nVisibleRows && nByte < GetDataLength();
             ++nLine, nByte += nRow) {
            // Whole rows are drawn in one call unless a selection shows in this column; the
            // highlight appears only in the column the caret is in.
            if (!bSel || m_nCaretColumn != EN_COL_DATA) {
                CRect r = rowRect(m_nAddressWidth - m_nScrollX, nLine);
                mem.DrawText(RowText(nByte, false), &r, nFormat);
                continue;
            }
            const int nFirstWord = nByte / m_nBytePerWord;
            for (int w = 0; w < m_nBPR && (nFirstWord + w) * m_nBytePerWord < GetDataLength(); ++w) {
                const int nWord = nFirstWord + w;
                // The word's x position: address width plus w word widths, minus the horizontal
                // scroll.
                const int x = m_nAddressWidth + w * m_nCharPerWord * m_nCharWidth - m_nScrollX;
                CString str = GetWordText(nWord);
                str += w + 1 < m_nBPR ? CString(m_cSpace) : CString(" ");
                drawSelected(x, nLine * m_nLineHeight, str, nWord >= nSelLo && nWord < nSelHi);
            }
            mem.SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
            mem.SetBkColor(crBack);
        }
    }
    if (m_bAscii && m_nBase != EN_DECIMAL) {
        mem.SetTextColor(GetSysColor(m_bReadOnly ? COLOR_GRAYTEXT : COLOR_ACTIVECAPTION));
        for (int nLine = 0, nByte = m_nFirstByte; nLine < m_nVisibleRows && nByte < GetDataLength();
             ++nLine, nByte += nRow) {
            if (!bSel || m_nCaretColumn != EN_COL_ASCII) {
                CRect r = rowRect(m_nAsciiPos - m_nScrollX, nLine);
                mem.DrawText(RowText(nByte, true), &r, nFormat);
                continue;
            }
            const CString strRow = RowText(nByte, true);
            // Each ASCII byte is highlighted when the word it belongs to, (byte + k) / bytes per
            // word, is selected.
            for (int k = 0; k < m_nBPR && nByte + k < GetDataLength(); ++k) {
                const int nWord = (nByte + k) / m_nBytePerWord;
                const int x = m_nAsciiPos + k * m_nCharWidth - m_nScrollX;
                drawSelected(x, nLine * m_nLineHeight, CString(strRow.GetString()[k]), nWord >= nSelLo && nWord < nSelHi);
            }
            mem.SetTextColor(GetSysColor(m_bReadOnly ? COLOR_GRAYTEXT : COLOR_ACTIVECAPTION));
            mem.SetBkColor(crBack);
        }
    }
}

// ---------------------------------------------------------------------------
// Caret and selection.

void CAppCtrlEditDump::SetSel(int nStart, int nEnd)
{
    // Stores the ends as given, with -1 meaning unset. NormalizeSel clamps them later, before
    // drawing and editing.
    m_nSelStart = nStart;
    m_nSelEnd = nEnd;
}

// Keeps both bounds inside the words (the end may be the append position).
void CAppCtrlEditDump::NormalizeSel()
{
    // An unset start means no selection. A set start with an unset end is an anchor without an
    // end, which OnSetFocus checks for.
    if (m_nSelStart == -1)
        return;
    const int nWords = WordCount();
    m_nSelStart = std::clamp(m_nSelStart, 0, nWords);
    if (m_nSelEnd != -1)
        m_nSelEnd = std::clamp(m_nSelEnd, 0, nWords);
}

void CAppCtrlEditDump::CreateAddressCaret()
{
    // Read-only windows never get a caret.
    if (m_bReadOnly || !m_hWnd)
        return;
    Measure();
    // As wide as the 8 or 4 address digits, so the address shows as one block.
    CreateSolidCaret((m_b8Digits ? 8 : 4) * m_nCharWidth, m_nLineHeight);
}

void CAppCtrlEditDump::CreateEditCaret()
{
    if (m_bReadOnly || !m_hWnd)
        return;
    Measure();
    CreateSolidCaret(m_nCharWidth, m_nLineHeight);
}

void CAppCtrlEditDump::SetCaret(int nColumn, int nWord, int nChar)
{
    // The column is clamped to 0..2, and the word may equal WordCount (the append position).
    m_nCaretColumn = std::clamp(nColumn, 0, 2);
    m_nCaretWord = std::clamp(nWord, 0, WordCount());
    m_nCaretChar = std::clamp(nChar, 0, m_nCharPerWord - 2);
    RepositionCaret(m_nCaretWord);
}

void CAppCtrlEditDump::RepositionCaret(int nWord)
{
    m_nCaretWord = std::clamp(nWord, 0, WordCount());
    // For hex in Motorola order the byte under the caret is the word start plus cell / 2, since
    // each byte shows as two digits from left to right. The result is clamped to the last byte.
    m_nCaretByte = std::min(m_nCaretWord * m_nBytePerWord + (m_nBase == EN_HEXA && !m_bIntel ? m_nCaretChar / 2 : 0),
                            std::max(0, GetDataLength() - 1));
    if (!m_hWnd)
        return;
    Measure();
    const int nRel = m_nCaretWord - FirstVisibleWord();
    // Words before the visible area get row -1, so the caret is hidden.
    const int nRow = nRel >= 0 ? nRel / m_nBPR : -1;
    const int nSlot = nRel >= 0 ? nRel % m_nBPR : 0;
    int x = 0;
    if (m_nCaretColumn == EN_COL_ASCII)
        x = m_nAsciiPos + nSlot * m_nCharWidth;
    else if (m_nCaretColumn == EN_COL_DATA)
        x = m_nAddressWidth + (nSlot * m_nCharPerWord + m_nCaretChar) * m_nCharWidth;
    x -= m_nScrollX;
    const int y = nRow * m_nLineHeight;
    m_ptCaret = CPoint(x, y);
    CRect rc;
    GetClientRect(&rc);
    // The caret is shown only inside the client area, with data present, not read-only and no
    // selection showing; otherwise it is hidden.
    if (nRow >= 0 && nRow < m_nVisibleRows && x >= 0 && x < rc.right && y < rc.bottom && GetDataLength() > 0) {
        SetCaretPos(m_ptCaret);
        if (!m_bReadOnly && !IsSelected())
            ShowCaret();
    } else {
        HideCaret();
    }
}

void CAppCtrlEditDump::Move(int dx, int dy)
{
    const int nLast = m_nCharPerWord - 2;
    // Any move from the address column only enters the data column.
    if (m_nCaretColumn == EN_COL_ADDRESS) {
        m_nCaretColumn = EN_COL_DATA;
    } else if (m_nCaretColumn == EN_COL_ASCII) {
        // The ASCII column moves by whole words, one row being m_nBPR words.
        m_nCaretWord += dx + dy * m_nBPR;
    } else if (m_nCaretChar == 0 && dx == -1) {
        if (m_nCaretWord > 0) {
            --m_nCaretWord;
            m_nCaretChar = nLast;
        }
    } else if (m_nCaretChar == nLast && dx == 1) {
        ++m_nCaretWord;
        m_nCaretChar = 0;
    } else {
        if (m_nFormat == EN_ONE_BY_ONE)
            dx *= 2; // the separators are skipped
        // One-bit words have one cell, so moving sideways steps whole words.
        if (m_nFormat == EN_ONE_BIT) {
            m_nCaretChar = 0;
            m_nCaretWord += dx;
        } else {
            m_nCaretChar += dx;
        }
        m_nCaretWord += dy * m_nBPR;
    }
    // A cell past the digits, on the separator, carries over to the next word's first cell.
    if (m_nCaretChar >= m_nCharPerWord - 1) {
        ++m_nCaretWord;
        m_nCaretChar = 0;
    }
    if (m_nCaretChar < 0)
        m_nCaretChar = 0;
    // Moving past the data lands on the append position, WordCount, at cell 0.
    if (m_nCaretWord * m_nBytePerWord >= GetDataLength()) {
        m_nCaretWord = WordCount();
        m_nCaretChar = 0;
    }
    if (m_nCaretWord < 0)
        m_nCaretWord = 0;

    // Only keyboard moves scroll to follow the caret, one line or one cell at a time. Mouse drags
    // scroll in OnMouseMove.
    if (m_bKeyboard && m_hWnd) {
        Measure();
        CRect rc;
        GetClientRect(&rc);
        if (m_nCaretWord < FirstVisibleWord())
            OnVScroll(SB_LINEUP, 0, nullptr);
        else if (m_nCaretWord >= FirstVisibleWord() + m_nBPR * (rc.Height() / m_nLineHeight))
            OnVScroll(SB_LINEDOWN, 0, nullptr);
        const int nSlot = (m_nCaretWord - FirstVisibleWord()) % std::max(1, m_nBPR);
        int x = m_nCaretColumn == EN_COL_ASCII ? m_nAsciiPos + nSlot * m_nCharWidth
                                               : m_nAddressWidth + (nSlot * m_nCharPerWord + m_nCaretChar) * m_nCharWidth;
        x -= m_nScrollX;
        const int nLeft = m_bAscii ? (m_b8Digits ? 8 : 4) : 0;
        if (x <= nLeft && m_nScrollX > 0)
            OnHScroll(SB_LINELEFT, 0, nullptr);
        else if (x >= rc.Width() - m_nCharPerWord * m_nCharWidth)
            OnHScroll(SB_LINERIGHT, 0, nullptr);
    }
    RepositionCaret(m_nCaretWord);
}

void CAppCtrlEditDump::ScrollIntoView(int nOffset)
{
    const int nRow = RowBytes();
    // Does nothing when the offset is already on screen.
    if (nOffset >= m_nFirstByte && nOffset < m_nFirstByte + m_nVisibleRows * nRow)
        return;
    // Otherwise the offset's row is placed some rows down. Example: 16-byte rows, offset 100, 20
    // visible rows and width 5 give 96 - (20 / 5) * 16 = 32.
    m_nFirstByte = std::max(0, nOffset - nOffset % nRow - (m_nVisibleRows / m_nCharPerWord) * nRow);
    UpdateScrollbars();
    RedrawNow();
}

// Maps a client point to a column, word and cell, and stores them as the caret. On FALSE none of
// the caret fields change.
BOOL CAppCtrlEditDump::CalcPos(int x, int y)
{
    Measure();
    if (y < 0)
        return FALSE;
    const int nLine = y / m_nLineHeight;
    if (nLine >= m_nVisibleRows)
        return FALSE;
    const int nRowByte = m_nFirstByte + nLine * RowBytes();
    if (nRowByte >= GetDataLength())
        return FALSE;
    // The cell index within the scrolled content.
    const int nCell = (x + m_nScrollX) / m_nCharWidth;
    if (x + m_nScrollX < 0)
        return FALSE;
    const int nAddrCells = m_bAddress ? (m_b8Digits ? 8 : 4) : 0;
    const int nDataCell = m_nAddressWidth / m_nCharWidth;
    const int nAsciiCell = m_nAsciiPos / m_nCharWidth;
    const int nRowWord = nRowByte / m_nBytePerWord;
    // The gap cell after the address belongs to no column, so a click there returns FALSE.
    if (m_bAddress && nCell < nAddrCells) {
        m_nCaretColumn = EN_COL_ADDRESS;
        m_nCaretWord = nRowWord;
        m_nCaretChar = 0;
    } else if (m_bData && nCell >= nDataCell && nCell < nDataCell + m_nBPR * m_nCharPerWord) {
        const int nRel = nCell - nDataCell;
        int nWord = nRowWord + nRel / m_nCharPerWord;
        int nChar = nRel % m_nCharPerWord;
        // A click on the separator cell selects the next word. Example: width 5 and relative cell
        // 9 gives word + 1 and cell 4, the separator, so the result is word + 2, cell 0.
        if (nChar >= m_nCharPerWord - 1) {
            ++nWord;
            nChar = 0;
        }
        m_nCaretColumn = EN_COL_DATA;
        m_nCaretWord = std::min(nWord, WordCount());
        // A click past the data clamps to the append position at cell 0.
        m_nCaretChar = m_nCaretWord == nWord ? nChar : 0;
    } else if (m_bAscii && m_nBase != EN_DECIMAL && nCell >= nAsciiCell && nCell < nAsciiCell + m_nBPR) {
        m_nCaretColumn = EN_COL_ASCII;
        // ASCII cell k is byte row start + k, mapped to the word that holds it.
        m_nCaretWord = std::min((nRowByte + nCell - nAsciiCell) / m_nBytePerWord, WordCount());
        m_nCaretChar = 0;
    } else {
        return FALSE;
    }
    // The caret snaps to the cell grid.
    m_ptCaret = CPoint(nCell * m_nCharWidth - m_nScrollX, nLine * m_nLineHeight);
    return TRUE;
}

void CAppCtrlEditDump::LoseFocus(BOOL bPrevious)
{
    // Passes focus to the next or previous control in the group, as Tab would, then drops the
    // caret.
    if (CWnd* pParent = GetParent())
        if (CWnd* pNext = pParent->GetNextDlgGroupItem(this, bPrevious); pNext && pNext != this)
            pNext->SetFocus();
    DestroyCaret();
}

// ---------------------------------------------------------------------------
// Messages.

BOOL CAppCtrlEditDump::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A private message sets read-only from wParam, hides the caret and repaints with the
    // read-only colours.
    if (message == wmReadOnly) {
        m_bReadOnly = wParam != 0;
        if (m_bReadOnly)
            HideCaret();
        RedrawNow();
        *pResult = 0;
        return TRUE;
    }
    if (message == WM_CONTEXTMENU) {
        // The coordinates are read as signed shorts, so screen positions left of or above the
        // primary display stay negative. OnContextMenu handles -1, -1.
        OnContextMenu(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)),
                      CPoint(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))));
        *pResult = 0;
        return TRUE;
    }
    return CEdit::OnWndMsg(message, wParam, lParam, pResult);
}

void CAppCtrlEditDump::OnDestroy()
{
    if (QWidget* pCaret = CaretWidget(); pCaret && pCaret->parentWidget() == m_hWnd)
        DestroyCaret();
    CEdit::OnDestroy();
}

void CAppCtrlEditDump::OnSetFocus(CWnd* pOldWnd)
{
    CEdit::OnSetFocus(pOldWnd);
    // Empty data gets no caret.
    if (GetDataLength() == 0)
        return;
    // With an anchor and no end, only a repaint is done and no caret is created.
    if (m_nSelStart != -1 && m_nSelEnd == -1) {
        RedrawNow();
        return;
    }
    Measure();
    // A caret at x 0 with addresses shown sits in the address column, so it gets the wide caret.
    if (m_ptCaret.x == 0 && m_bAddress)
        CreateAddressCaret();
    else
        CreateEditCaret();
    if (!m_bReadOnly) {
        SetCaretPos(m_ptCaret);
        ShowCaret();
    }
    RedrawNow();
}

void CAppCtrlEditDump::OnKillFocus(CWnd* pNewWnd)
{
    // Destroys the caret so it does not stay blinking in a control without focus.
    if (QWidget* pCaret = CaretWidget(); pCaret && pCaret->parentWidget() == m_hWnd)
        DestroyCaret();
    RedrawNow();
    CEdit::OnKillFocus(pNewWnd);
}

void CAppCtrlEditDump::OnLButtonDown(UINT nFlags, CPoint point)
{
    SetFocus();
    if (GetDataLength() == 0)
        return;
    const bool bShift = (nFlags & MK_SHIFT) != 0;
    // Shift-click anchors at the old caret word, before CalcPos moves it. LastWord pulls the
    // append position back onto the last real word.
    if (bShift)
        m_nSelStart = std::min(m_nCaretWord, LastWord());
    if (CalcPos(point.x, point.y)) {
        if (m_nCaretColumn == EN_COL_ADDRESS)
            CreateAddressCaret();
        else
            CreateEditCaret();
        SetCaretPos(m_ptCaret);
        if (bShift) {
            // In the data column the end is one past the clicked word, so that word is included in
            // the half-open range.
            m_nSelEnd = std::min(m_nCaretWord, LastWord()) + (m_nCaretColumn == EN_COL_DATA ? 1 : 0);
            RedrawNow();
        } else if (DragDetect(point)) {
            m_nSelStart = m_nSelEnd = std::min(m_nCaretWord, LastWord());
            SetCapture();
        } else if (IsSelected()) {
            SetSel(-1, -1);
            RedrawNow();
        }
    }
    if (!IsSelected() && !m_bReadOnly)
        ShowCaret();
}

void CAppCtrlEditDump::OnLButtonUp(UINT, CPoint)
{
    // The capture taken for a drag is released only when a selection exists.
    if (IsSelected() && GetCapture() == this)
        ReleaseCapture();
}

void CAppCtrlEditDump::OnLButtonDblClk(UINT, CPoint) {}

void CAppCtrlEditDump::OnMouseMove(UINT nFlags, CPoint point)
{
    // Acts only while dragging a selection with the left button down.
    if (!(nFlags & MK_LBUTTON) || GetDataLength() == 0 || m_nSelStart == -1)
        return;
    CRect rc;
    GetClientRect(&rc);
    // Outside the client area the view scrolls one line or one cell per move, and the point is
    // clamped to the edge so CalcPos gets a real cell.
    if (point.y < 0) {
        OnVScroll(SB_LINEUP, 0, nullptr);
        point.y = 0;
    } else if (point.y >= rc.bottom) {
        OnVScroll(SB_LINEDOWN, 0, nullptr);
        point.y = rc.bottom - 1;
    }
    if (point.x < 0) {
        OnHScroll(SB_LINELEFT, 0, nullptr);
        point.x = 0;
    } else if (point.x >= rc.right) {
        OnHScroll(SB_LINERIGHT, 0, nullptr);
        point.x = rc.right - 1;
    }
    const int nOld = m_nSelEnd;
    if (CalcPos(point.x, point.y))
        m_nSelEnd = m_nCaretWord + (m_nCaretColumn == EN_COL_DATA ? 1 : 0);
    if (IsSelected())
        if (QWidget* pCaret = CaretWidget(); pCaret && pCaret->parentWidget() == m_hWnd)
            DestroyCaret();
    if (nOld != m_nSelEnd)
        RedrawNow();
}

BOOL CAppCtrlEditDump::OnMouseWheel(UINT, short zDelta, CPoint)
{
    if (GetDataLength() == 0)
        return FALSE;
    // One line per 120 units of delta; anything smaller, such as 60, scrolls nothing.
    const int nLines = std::abs(static_cast<int>(zDelta)) / 120;
    for (int i = 0; i < nLines; ++i)
        OnVScroll(zDelta < 0 ? SB_LINEDOWN : SB_LINEUP, 0, nullptr);
    return TRUE;
}

void CAppCtrlEditDump::ScrollToRow(int nRow)
{
    // Clamps to the start of the last row. Example: 100 bytes with 16-byte rows caps at byte 96.
    // Negative rows become 0.
    m_nFirstByte = std::min(std::max(0, nRow) * RowBytes(), GetDataLength() - GetDataLength() % RowBytes());
    m_nFirstByte = std::max(0, m_nFirstByte);
}

void CAppCtrlEditDump::OnVScroll(UINT nSBCode, UINT, CWnd*)
{
    if (GetDataLength() == 0)
        return;
    Measure();
    const int nRow = RowBytes();
    const int nOld = m_nFirstByte;
    const int nLen = GetDataLength();
    switch (nSBCode) {
    case SB_LINEUP:
        if (m_nFirstByte > 0)
            m_nFirstByte = std::max(0, m_nFirstByte - nRow);
        break;
    case SB_LINEDOWN:
        // Moves down only while there is more to show past the visible rows.
        if (m_nFirstByte <= nLen - m_nVisibleRows * nRow)
            m_nFirstByte += nRow;
        break;
    case SB_PAGEUP:
        if (m_nFirstByte > 0)
            m_nFirstByte = std::max(0, m_nFirstByte - m_nVisibleRows * nRow);
        break;
    case SB_PAGEDOWN:
        if (m_nFirstByte <= nLen - m_nVisibleRows * nRow)
            m_nFirstByte += m_nVisibleRows * nRow;
        break;
    case SB_THUMBTRACK: {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(SB_VERT, &si);
        // The thumb position is a row number, matching UpdateScrollbars.
        ScrollToRow(si.nTrackPos);
        break;
    }
    default:
        return;
    }
    SetScrollPos(SB_VERT, m_nFirstByte / nRow);
    // A mouse scroll moves the caret word by the same amount, keeping its place on screen.
    // Example: one line with 16-byte rows and 2-byte words moves it 8 words.
    if (!m_bKeyboard)
        m_nCaretWord = std::clamp(m_nCaretWord + (m_nFirstByte - nOld) / m_nBytePerWord, 0, WordCount());
    RepositionCaret(m_nCaretWord);
    RedrawNow();
}

void CAppCtrlEditDump::OnHScroll(UINT nSBCode, UINT, CWnd*)
{
    if (GetDataLength() == 0)
        return;
    Measure();
    CRect rc;
    GetClientRect(&rc);
    const int nTotal = TotalWidth();
    const int nPage = std::max(0, (rc.Width() / m_nCharWidth) * m_nCharWidth - m_nCharWidth);
    // A page jump is the content width minus the page, rounded down to whole cells.
    const int nJump = std::max(0, ((nTotal - nPage) / m_nCharWidth) * m_nCharWidth);
    switch (nSBCode) {
    case SB_LINELEFT: m_nScrollX = std::max(0, m_nScrollX - m_nCharWidth); break;
    case SB_LINERIGHT:
        if (m_nScrollX <= nTotal - rc.Width())
            m_nScrollX += m_nCharWidth;
        break;
    case SB_PAGELEFT: m_nScrollX = std::max(0, m_nScrollX - nJump); break;
    case SB_PAGERIGHT: m_nScrollX += nJump; break;
    case SB_THUMBTRACK: {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_TRACKPOS, 0, 0, 0, 0, 0};
        GetScrollInfo(SB_HORZ, &si);
        // The thumb snaps to whole cells.
        m_nScrollX = (std::max(0, si.nTrackPos) / m_nCharWidth) * m_nCharWidth;
        break;
    }
    case SB_LEFT: m_nScrollX = 0; break;
    case SB_RIGHT: m_nScrollX = nTotal; break;
    default: return;
    }
    // SB_RIGHT and page jumps may overshoot; this clamp keeps the scroll within the content width.
    m_nScrollX = std::clamp(m_nScrollX, 0, std::max(0, nTotal));
    SetScrollPos(SB_HORZ, m_nScrollX);
    RepositionCaret(m_nCaretWord);
    RedrawNow();
}

void CAppCtrlEditDump::KeyEnd(bool bCtrl)
{
    if (!bCtrl) {
        // Without Ctrl: the last word of the caret's row, never past the last word.
        const int nRowStart = (m_nCaretWord / m_nBPR) * m_nBPR;
        m_nCaretWord = std::min(nRowStart + m_nBPR - 1, LastWord());
    } else {
        m_nCaretWord = LastWord();
        // With Ctrl the last rows fill the view. Example: 400 words, 8 per row and 20 visible rows
        // give row (400 + 4) / 8 - 20 = 30; a negative row clamps to 0.
        ScrollToRow((WordCount() + m_nBPR / 2) / m_nBPR - m_nVisibleRows);
        SetScrollPos(SB_VERT, m_nFirstByte / RowBytes());
    }
    m_nCaretChar = 0;
    RepositionCaret(m_nCaretWord);
}

void CAppCtrlEditDump::KeyHome(bool bCtrl)
{
    if (!bCtrl) {
        // Without Ctrl: the first word of the caret's row.
        m_nCaretWord = (m_nCaretWord / m_nBPR) * m_nBPR;
    } else {
        ScrollToRow(0);
        SetScrollPos(SB_VERT, 0);
        m_nCaretWord = 0;
    }
    m_nCaretChar = 0;
    RepositionCaret(m_nCaretWord);
}

void CAppCtrlEditDump::OnKeyDown(UINT nChar, UINT, UINT)
{
    // Set for the whole key so that Move scrolls to follow the caret and OnVScroll leaves the
    // caret word alone.
    m_bKeyboard = TRUE;
    Measure();
    const bool bShift = GetKeyState(VK_SHIFT) < 0;
    const bool bCtrl = GetKeyState(VK_CONTROL) < 0;
    const bool bData = m_nCaretColumn == EN_COL_DATA;
    const bool bAsciiShown = m_bAscii && m_nBase != EN_DECIMAL;
    // With Shift the anchor is set once and the end follows the caret; bPlusOne keeps the current
    // word inside the half-open range for Right and Down in the data column. Without Shift the
    // selection is dropped.
    auto move = [&](auto fn, bool bPlusOne) {
        if (bShift && GetDataLength() > 0) {
            if (!IsSelected())
                m_nSelStart = std::min(m_nCaretWord, LastWord());
            fn();
            m_nSelEnd = std::min(m_nCaretWord, LastWord()) + (bPlusOne && m_nCaretColumn == EN_COL_DATA ? 1 : 0);
        } else {
            SetSel(-1, -1);
            fn();
        }
        RedrawNow();
    };
    switch (nChar) {
    case VK_TAB:
        // Tab goes from data to ASCII when that column shows, and otherwise leaves the control;
        // Shift+Tab does the reverse.
        if (!bShift) {
            if (bData && bAsciiShown) {
                m_nCaretColumn = EN_COL_ASCII;
                RepositionCaret(m_nCaretWord);
            } else {
                LoseFocus(FALSE);
            }
        } else {
            if (!bData && m_bData) {
                m_nCaretColumn = EN_COL_DATA;
                RepositionCaret(m_nCaretWord);
            } else {
                LoseFocus(TRUE);
            }
        }
        RedrawNow();
        break;
    case VK_PRIOR:
    case VK_NEXT:
        move([&] {
            OnVScroll(nChar == VK_PRIOR ? SB_PAGEUP : SB_PAGEDOWN, 0, nullptr);
            // Move(0, 0) after a page scroll runs the caret through Move's bounds checks.
            Move(0, 0);
        }, false);
        break;
    case VK_END: move([&] { KeyEnd(bCtrl); }, false); break;
    case VK_HOME: move([&] { KeyHome(bCtrl); }, false); break;
    case VK_LEFT:
    case VK_RIGHT:
        // Ctrl+Left or Ctrl+Right switches between the data and ASCII columns.
        if (bCtrl && !bShift) {
            m_nCaretColumn = m_nCaretColumn == EN_COL_DATA && bAsciiShown ? EN_COL_ASCII : EN_COL_DATA;
            SetSel(-1, -1);
            RepositionCaret(m_nCaretWord);
            RedrawNow();
        } else {
            move([&] { Move(nChar == VK_LEFT ? -1 : 1, 0); }, nChar == VK_RIGHT);
        }
        break;
    case VK_UP: move([&] { Move(0, -1); }, false); break;
    case VK_DOWN: move([&] { Move(0, 1); }, true); break;
    case VK_INSERT:
        // Inserts zero bytes at the caret: as many words as are selected, otherwise one word.
        // SelInsert caps the count at the maximum.
        if (!m_bReadOnly && (m_nMaxLength == -1 || GetDataLength() < m_nMaxLength)) {
            NormalizeSel();
            const int nWords = IsSelected() && m_nSelEnd != -1 ? std::max(1, std::abs(m_nSelEnd - m_nSelStart)) : 1;
            SelInsert(std::min(m_nCaretWord * m_nBytePerWord, GetDataLength()), nWords * m_nBytePerWord);
            RepositionCaret(m_nCaretWord);
            RedrawNow();
        }
        break;
    case VK_DELETE:
        // Deletes the selection or the caret's word, only while above the minimum length;
        // SelDelete checks the minimum again.
        if (!m_bReadOnly && (m_nMinLength == -1 || GetDataLength() > m_nMinLength)) {
            if (IsSelected() && m_nSelEnd != -1)
                OnEditClear();
            else if (m_nCaretWord < WordCount())
                SelDelete(m_nCaretWord * m_nBytePerWord, (m_nCaretWord + 1) * m_nBytePerWord);
            RedrawNow();
        }
        break;
    default: break;
    }
    m_bKeyboard = FALSE;
}

// Appends one zero word when the caret is at the append position; FALSE
// when there is still no word to type into.
bool CAppCtrlEditDump::AppendWordIfNeeded()
{
    if (GetDataLength() == 0 || m_nCaretWord >= WordCount()) {
        const int nLen = GetDataLength();
        // When the maximum forbids growth, the caret falls back to the last word, so typing
        // overwrites it. With empty data the index becomes -1 and the result is FALSE.
        if (m_nMaxLength == -1 || nLen + m_nBytePerWord <= m_nMaxLength) {
            BeginChange();
            m_arrData.SetSize(nLen + m_nBytePerWord);
            Relayout();
        }
        if (m_nCaretWord >= WordCount())
            m_nCaretWord = WordCount() - 1;
    }
    return m_nCaretWord >= 0 && WordCount() > 0;
}

void CAppCtrlEditDump::OnChar(UINT nChar, UINT, UINT)
{
    const bool bCtrl = GetKeyState(VK_CONTROL) < 0;
    // Ctrl+letter arrives as codes 1 to 26, which are mapped back to 'A' to 'Z'.
    const UINT nLetter = nChar >= 1 && nChar <= 26 ? 'A' + nChar - 1 : static_cast<UINT>(std::toupper(static_cast<int>(nChar & 0xFF)));
    // Read-only allows only copying.
    if (m_bReadOnly) {
        if (bCtrl && nLetter == 'C' && IsSelected())
            OnEditCopy();
        return;
    }
    if (nChar == VK_TAB)
        return;
    if (bCtrl) {
        switch (nLetter) {
        case 'A': OnEditSelectAll(); return;
        case 'C': if (IsSelected()) OnEditCopy(); return;
        case 'V': OnEditPaste(); return;
        case 'X': if (IsSelected()) OnEditCut(); return;
        case 'Z': OnEditUndo(); return;
        default: break;
        }
    }
    // Backspace removes the whole word before the caret.
    if (nChar == VK_BACK) {
        if (m_nCaretWord > 0) {
            --m_nCaretWord;
            if (m_nCaretWord < WordCount())
                SelDelete(m_nCaretWord * m_nBytePerWord, (m_nCaretWord + 1) * m_nBytePerWord);
        }
        RepositionCaret(m_nCaretWord);
        RedrawNow();
        return;
    }
    if (m_nMaxLength == 0)
        return;
    SetSel(-1, -1);
    // The address column takes no typing.
    if (m_nCaretColumn == EN_COL_ADDRESS) {
        RedrawNow();
        return;
    }
    if (m_nCaretColumn == EN_COL_ASCII) {
        if (AppendWordIfNeeded()) {
            // The typed character's low byte replaces the first byte of the caret word, and the
            // caret moves on.
            WriteByte(m_nCaretWord * m_nBytePerWord, static_cast<BYTE>(nChar & 0xFF));
            m_bKeyboard = TRUE;
            Move(1, 0);
            m_bKeyboard = FALSE;
        }
        RedrawNow();
        return;
    }
    // Letters count as digits from 10 up and are refused unless below the radix. Example: 'G' (16)
    // is refused in hex and '2' in binary.
    const int c = std::toupper(static_cast<int>(nChar & 0xFF));
    int nDigit = -1;
    if (c >= '0' && c <= '9')
        nDigit = c - '0';
    else if (c >= 'A' && c <= 'Z')
        nDigit = c - 'A' + 10;
    const int nRadix = m_nBase == EN_BINARY ? 2 : m_nBase == EN_HEXA ? 16 : 10;
    const bool bSign = m_nBase == EN_DECIMAL && (c == '+' || c == '-');
    if (!bSign && (nDigit < 0 || nDigit >= nRadix)) {
        RedrawNow();
        return;
    }
    if (!AppendWordIfNeeded()) {
        RedrawNow();
        return;
    }
    // In unsigned decimal cell 0 is the blank sign cell, so typing starts at cell 1.
    if (m_nBase == EN_DECIMAL && !m_bSigned && m_nCaretChar == 0)
        m_nCaretChar = 1;
    // Typing skips the "0x" cells, and nPos is the digit index inside the value.
    const int nPrefix = m_bHexPrefix && m_nBase == EN_HEXA ? 2 : 0;
    if (m_nCaretChar < nPrefix)
        m_nCaretChar = nPrefix;
    const int nPos = m_nCaretChar - nPrefix;
    if (m_nBase == EN_DECIMAL) {
        // Signs are accepted only in cell 0, and digits only elsewhere.
        if (bSign != (m_nCaretChar == 0)) {
            RedrawNow();
            return;
        }
        FromDecimal(static_cast<char>(c));
    } else if (m_nBase == EN_HEXA) {
        FromHexa(nDigit, nPos);
    } else {
        FromBinaire(nDigit, nPos);
    }
    m_bKeyboard = TRUE;
    Move(1, 0);
    m_bKeyboard = FALSE;
    RedrawNow();
}

void CAppCtrlEditDump::FromHexa(int nDigit, int nPos)
{
    const int nByte = m_nCaretWord * m_nBytePerWord;
    const int nBits = BitsOf(m_nFormat);
    if (nPos < 0 || nPos >= nBits / 4)
        return;
    if (m_bIntel) {
        // In Intel order the digit index counts from the value's most significant nibble. Example:
        // 16 bits at position 1 gives a shift of 8.
        const int nShift = nBits - 4 - 4 * nPos;
        unsigned v = ReadWord(nByte);
        v = (v & ~(0xFu << nShift)) | (static_cast<unsigned>(nDigit) << nShift);
        WriteWord(nByte, v);
    } else {
        // In Motorola order digit pos falls in byte pos / 2: an even position is the high nibble
        // and an odd one the low nibble.
        const int nIndex = nByte + nPos / 2;
        if (nIndex >= GetDataLength())
            return;
        BYTE b = m_arrData[nIndex];
        b = nPos % 2 == 0 ? static_cast<BYTE>((b & 0x0F) | (nDigit << 4)) : static_cast<BYTE>((b & 0xF0) | nDigit);
        WriteByte(nIndex, b);
    }
}

void CAppCtrlEditDump::FromBinaire(int nDigit, int nPos)
{
    const int nByte = m_nCaretWord * m_nBytePerWord;
    if (nByte >= GetDataLength() || nPos < 0)
        return;
    if (m_nFormat == EN_ONE_BY_ONE) {
        // Each bit takes two cells (digit plus separator), and GetWordText prints bit i at cell
        // 2i, lowest first.
        const int nBit = nPos / 2;
        if (nBit > 7)
            return;
        BYTE b = m_arrData[nByte];
        b = static_cast<BYTE>(nDigit ? b | (1 << nBit) : b & ~(1 << nBit));
        WriteByte(nByte, b);
    } else if (m_nFormat == EN_ONE_BIT) {
        // A one-bit word's whole byte becomes 0 or 1.
        WriteByte(nByte, static_cast<BYTE>(nDigit));
    } else {
        const int nBits = BitsOf(m_nFormat);
        if (nPos >= nBits)
            return;
        if (m_bIntel) {
            // In Intel order the bit index counts from the value's most significant bit; otherwise
            // cell pos falls in byte pos / 8, bit 7 - pos % 8.
            const int nBit = nBits - 1 - nPos;
            unsigned v = ReadWord(nByte);
            v = nDigit ? v | (1u << nBit) : v & ~(1u << nBit);
            WriteWord(nByte, v);
        } else {
            const int nIndex = nByte + nPos / 8;
            if (nIndex >= GetDataLength())
                return;
            const int nBit = 7 - nPos % 8;
            BYTE b = m_arrData[nIndex];
            b = static_cast<BYTE>(nDigit ? b | (1 << nBit) : b & ~(1 << nBit));
            WriteByte(nIndex, b);
        }
    }
}

void CAppCtrlEditDump::FromDecimal(char cChar)
{
    const int nByte = m_nCaretWord * m_nBytePerWord;
    std::string s = GetWordText(m_nCaretWord).GetString();
    if (m_nCaretChar < 0 || m_nCaretChar >= static_cast<int>(s.size()))
        return;
    // Replaces the caret's cell in the shown text and parses it again, so the sign cell and zero
    // padding parse as well.
    s[static_cast<size_t>(m_nCaretChar)] = cChar;
    const long n = std::atol(s.c_str());
    const int nBits = BitsOf(m_nFormat);
    // Narrow words are masked to their width. Example: 300 in an 8-bit word is stored as 300 &
    // 0xFF = 44.
    const unsigned v = nBits == 32 ? static_cast<unsigned>(n) : static_cast<unsigned>(n) & ((1u << nBits) - 1);
    WriteWord(nByte, v);
}

// ---------------------------------------------------------------------------
// Deleting, inserting, clipboard.

void CAppCtrlEditDump::SelDelete(int nFrom, int nTo)
{
    const int nLen = GetDataLength();
    // Removes bytes from nFrom up to nTo. It does nothing when read-only or when both ends are
    // past the data.
    if (m_bReadOnly || (nFrom >= nLen && nTo >= nLen))
        return;
    if (nFrom > nTo)
        std::swap(nFrom, nTo);
    nFrom = std::max(0, nFrom);
    nTo = std::min(nTo, nLen);
    int nCount = std::max(0, nTo - nFrom);
    // A removal that would go below the minimum removes nothing, but the snapshot and the cleared
    // selection still happen.
    if (m_nMinLength != -1 && nLen - nCount < m_nMinLength)
        nCount = 0;
    BeginChange();
    m_arrData.RemoveAt(nFrom, nCount);
    SetSel(-1, -1);
    // The caret is pulled back to the last word left.
    if (m_nCaretWord >= WordCount()) {
        m_nCaretWord = std::max(0, WordCount() - 1);
        RepositionCaret(m_nCaretWord);
    }
    Relayout();
}

void CAppCtrlEditDump::SelInsert(int nAt, int nCount)
{
    if (m_nMaxLength != -1)
        nCount = std::min(nCount, m_nMaxLength - GetDataLength());
    if (nCount <= 0)
        return;
    BeginChange();
    m_arrData.InsertAt(std::clamp(nAt, 0, GetDataLength()), 0, nCount);
    SetSel(-1, -1);
    Relayout();
}

void CAppCtrlEditDump::OnEditClear()
{
    NormalizeSel();
    if (!IsSelected() || m_nSelEnd == -1)
        return;
    const int nLo = std::min(m_nSelStart, m_nSelEnd);
    const int nHi = std::max(m_nSelStart, m_nSelEnd);
    m_nCaretWord = std::max(0, nLo);
    // Deletes the selected words from lo up to hi - 1, and the caret goes to the first of them.
    SelDelete(nLo * m_nBytePerWord, nHi * m_nBytePerWord);
    RepositionCaret(m_nCaretWord);
    RedrawNow();
}

void CAppCtrlEditDump::OnEditCopy()
{
    NormalizeSel();
    if (!IsSelected() || m_nSelEnd == -1)
        return;
    const int nLo = std::min(m_nSelStart, m_nSelEnd);
    const int nHi = std::max(m_nSelStart, m_nSelEnd);
    const int nFrom = std::min(nLo * m_nBytePerWord, GetDataLength());
    const int nTo = std::min(nHi * m_nBytePerWord, GetDataLength());
    // The internal clipboard keeps the raw bytes, which OnEditPaste uses. The system clipboard
    // only gets a hex text dump.
    m_arrClipboard.SetSize(nTo - nFrom);
    for (int i = nFrom; i < nTo; ++i)
        m_arrClipboard[i - nFrom] = m_arrData[i];
    SetClipboardText(CAppTools::Dump(m_arrClipboard, "%02X "));
}

void CAppCtrlEditDump::OnEditCut()
{
    if (m_bReadOnly)
        return;
    // Clearing honours the minimum length, so a cut may copy without removing.
    OnEditCopy();
    OnEditClear();
    RedrawNow();
}

// What fits is inserted; the internal clipboard stays whole for the next paste.
void CAppCtrlEditDump::OnEditPaste()
{
    if (m_bReadOnly)
        return;
    NormalizeSel();
    int nAt = std::min(m_nCaretWord * m_nBytePerWord, GetDataLength());
    // A selection is deleted first, and the paste goes at its start.
    if (IsSelected() && m_nSelEnd != -1) {
        const int nLo = std::min(m_nSelStart, m_nSelEnd);
        const int nHi = std::max(m_nSelStart, m_nSelEnd);
        SelDelete(nLo * m_nBytePerWord, nHi * m_nBytePerWord);
        nAt = std::min(nLo * m_nBytePerWord, GetDataLength());
        m_nCaretWord = nLo;
    }
    int nCount = static_cast<int>(m_arrClipboard.GetSize());
    // Example: maximum 10, length 8 and 5 clipboard bytes insert 2.
    if (m_nMaxLength != -1)
        nCount = std::clamp(m_nMaxLength - GetDataLength(), 0, nCount);
    if (nCount > 0) {
        BeginChange();
        for (int i = 0; i < nCount; ++i)
            m_arrData.InsertAt(nAt + i, m_arrClipboard[i]);
    }
    SetSel(-1, -1);
    Relayout();
    RepositionCaret(m_nCaretWord);
    RedrawNow();
}

void CAppCtrlEditDump::OnEditSelectAll()
{
    // Selects words 0 up to WordCount and removes the caret while the selection shows.
    SetSel(0, WordCount());
    if (QWidget* pCaret = CaretWidget(); pCaret && m_hWnd && pCaret->parentWidget() == m_hWnd)
        DestroyCaret();
    RedrawNow();
}

void CAppCtrlEditDump::OnEditUndo()
{
    // Copies the snapshot back without swapping, so a second undo gives the same state again.
    m_arrData.Copy(m_arrUndo);
    m_nModified = 0;
    m_nCaretWord = std::min(m_nCaretWord, WordCount());
    SetSel(-1, -1);
    Relayout();
    RepositionCaret(m_nCaretWord);
    RedrawNow();
}

void CAppCtrlEditDump::OnContextMenu(CWnd*, CPoint point)
{
    if (!m_menu.IsValid())
        return;
    // A context menu opened from the keyboard arrives at -1, -1 and opens 5 pixels inside the
    // client corner instead.
    if (point.x == -1 && point.y == -1) {
        point = CPoint(5, 5);
        ClientToScreen(&point);
    }
    MenuContexte();
    m_menu.TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
}
