// The dump editor: a byte array shown and edited as rows of words with an
// address column, a data column (binary, hexadecimal or decimal; 8, 16 or
// 32 bits, bit by bit) and an ASCII column. It paints everything itself;
// the edit control underneath only gives the window, focus and keys.
#pragma once

#include "vantor/AppDynamic.h"
#include "vantor/AppLnkWnd.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menu.h"

#include <memory>

class TARVIC_EXPORT CAppCtrlEditDump : public CEdit, public CObject
{
    DECLARE_DYNCREATE(CAppCtrlEditDump)

public:
    // Option commands of the context menu.
    enum : UINT {
        ID_BINARY = 32773, ID_HEXADECIMAL = 32774, ID_DECIMAL = 32775, ID_INTEL = 32776, ID_MOTOROLA = 32777,
        ID_SIGNED = 32778, ID_UNSIGNED = 32779, ID_8BITS = 32780, ID_16BITS = 32781, ID_32BITS = 32782,
        ID_1BIT = 32783, ID_ONE_BY_ONE = 32784, ID_BPR_1 = 32785, ID_BPR_2 = 32786, ID_BPR_4 = 32787, ID_BPR_8 = 32788,
        ID_BPR_16 = 32789, ID_ADDRESS = 32790, ID_DATA = 32791, ID_ASCII = 32792, ID_48 = 32793
    };
    // The framework's edit commands.
    enum : UINT {
        ID_EDIT_CLEAR = 57632, ID_EDIT_COPY = 57634, ID_EDIT_CUT = 57635, ID_EDIT_PASTE = 57637,
        ID_EDIT_SELECT_ALL = 57642, ID_EDIT_UNDO = 57643
    };
    enum EN_BASE { EN_BINARY = 0, EN_HEXA = 1, EN_DECIMAL = 2 };
    enum EN_FORMAT { EN_8BITS = 0, EN_16BITS = 1, EN_32BITS = 2, EN_ONE_BY_ONE = 3, EN_ONE_BIT = 4 };
    enum EN_COLUMN { EN_COL_ADDRESS = 0, EN_COL_ASCII = 1, EN_COL_DATA = 2 };

    // A non-zero argument gives the "..." options button (on a dialog).
    explicit CAppCtrlEditDump(int nOptionsButton = 1);
    ~CAppCtrlEditDump() override;

    // Adds WS_HSCROLL and WS_VSCROLL; no menus on this path.
    using CEdit::Create;
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd,
                UINT nID) override;
    void PreSubclassWindow() override;

    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }
    CAppLnkWnd* GetLink() const { return m_pLink; }
    void SetOnChangeType(CAppLnkWnd::EN_OPERATION_TYPE eType) { m_eChangeType = eType; }
    CAppLnkWnd::EN_OPERATION_TYPE GetOnChangeType() const { return m_eChangeType; }
    void MySetReadOnly(bool bReadOnly) { m_bReadOnly = bReadOnly; }
    bool IsReadOnly() const { return m_bReadOnly; }

    // Data. The length is cut to the maximum and raised to the minimum.
    void SetData(const BYTE* pData, int nLength);
    void SetData(CByteArray& arrData);
    int GetData(CByteArray& arrData) const;
    // Copies at most nLength bytes; returns the whole data length.
    int GetData(BYTE* pData, int nLength) const;
    int GetDataLength() const { return static_cast<int>(m_arrData.GetSize()); }
    void SetMaxLength(UINT nMax);
    void SetMinLength(UINT nMin);
    int GetMaxLength() const { return m_nMaxLength; }
    int GetMinLength() const { return m_nMinLength; }
    // TRUE when the data changed since the last SetData or undo.
    BOOL IsModified() const { return m_nModified != 0; }

    // Options.
    void SetBase(int nBase);
    int GetBase() const { return m_nBase; }
    void SetFormat(int nFormat);
    int GetFormat() const { return m_nFormat; }
    void SetSigne(bool bSigned);
    bool GetSigne() const { return m_bSigned; }
    void SetTypeAffichage(int nType);
    int GetTypeAffichage() const { return m_bIntel ? 0 : 1; }
    void SetBPR(int nWords);
    int GetBPR() const { return m_nBPR; }
    void SetOptions(BOOL bAddress, BOOL bData, BOOL bAscii, BOOL bEightDigits);
    void GetOptions(int& bAddress, int& bData, int& bAscii, int& bEightDigits) const;
    void ShowAddress(BOOL bShow);
    void ShowData(BOOL bShow);
    void ShowAscii(BOOL bShow);
    void ShowAddressWidth(BOOL bEightDigits);
    BOOL IsShownAddress() const { return m_bAddress; }
    BOOL IsShownData() const { return m_bData; }
    BOOL IsShownAscii() const { return m_bAscii; }
    BOOL IsShownAddressWidth() const { return m_b8Digits; }
    void SetOffsetAdresse(UINT nOffset) { m_nAddressOffset = static_cast<int>(nOffset); Relayout(); }
    void SetSpaceChar(char c) { m_cSpace = c; }
    char GetSpaceChar() const { return m_cSpace; }
    void SetHexaFormat(BOOL bPrefix);
    void SetHexaFormat(bool bPrefix) { SetHexaFormat(bPrefix ? TRUE : FALSE); }
    void SetExclusiveMode(bool bExclusive);
    int GetCharPerWord() const { return m_nCharPerWord; }
    int GetBytePerWord() const { return m_nBytePerWord; }

    // Menus (they exist when the editor was subclassed on a dialog).
    void SetMenuVisible(UINT nID, bool bVisible);
    BOOL IsMenuVisible(UINT nID) const;
    void RemoveAllItems();
    void RemoveClipboardItems();
    void PopupMenu();
    CMenu* GetContextMenu() { return m_menu.IsValid() ? &m_menu : nullptr; }
    // Puts the edit commands' enabled states in line (before showing the menu).
    void MenuContexte();
    CWnd* GetOptionsButton() const;

    // What is shown: one word's text (without separator), a row's address.
    CString GetWordText(int nWord) const;
    CString GetAddressText(int nByte) const;

    // The caret and the selection, for the link and tests.
    int GetCaretWord() const { return m_nCaretWord; }
    int GetCaretChar() const { return m_nCaretChar; }
    int GetCaretColumn() const { return m_nCaretColumn; }
    int GetFirstVisibleByte() const { return m_nFirstByte; }
    // Puts the top row back at a byte (a reload that keeps its place).
    void SetFirstVisibleByte(int nByte) { ScrollToRow(nByte / RowBytes()); Relayout(); }
    CSize GetSel() const { return CSize(m_nSelStart, m_nSelEnd); }
    const CByteArray& GetClipboard() const { return m_arrClipboard; }
    int GetLineHeight();
    int GetCharWidth();
    // Places the caret (column data or ASCII) without the mouse.
    void SetCaret(int nColumn, int nWord, int nChar);

    // Commands.
    void OnEditClear();
    void OnEditCopy();
    void OnEditCut();
    void OnEditPaste();
    void OnEditSelectAll();
    void OnEditUndo();

    DECLARE_REGISTER_CLASS()

protected:
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC* pDC) override;
    UINT OnGetDlgCode() override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnKillFocus(CWnd* pNewWnd) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnLButtonDblClk(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnContextMenu(CWnd* pWnd, CPoint point);
    void OnDestroy() override;

    void Move(int dx, int dy);
    void SetSel(int nStart, int nEnd);
    void NormalizeSel();
    BOOL IsSelected() const { return m_nSelStart != -1; }
    void RepositionCaret(int nWord);
    void ScrollIntoView(int nOffset);
    BOOL CalcPos(int x, int y);
    void CreateAddressCaret();
    void CreateEditCaret();
    void LoseFocus(BOOL bPrevious);
    void SelDelete(int nFrom, int nTo);
    void SelInsert(int nAt, int nCount);
    void FromHexa(int nDigit, int nPos);
    void FromBinaire(int nDigit, int nPos);
    void FromDecimal(char cChar);

private:
    class COptionsButton;
    friend class COptionsButton;

    void DessineMenu();
    void OnOptionCommand(UINT nID);
    void ApplyBinaryRestrictions();
    BOOL MenuHas(UINT nID) const;
    BOOL MenuChecked(UINT nID) const;
    void MenuCheck(UINT nID, BOOL bCheck);
    void MenuEnable(UINT nID, BOOL bEnable);
    CMenu* FindMenuOf(UINT nID, int* pPos) const;
    void SetCharPerWord();
    void Relayout();
    void ResetView();
    void Measure();
    void UpdateScrollbars();
    void RedrawNow();
    int WordCount() const;
    int LastWord() const;
    int FirstVisibleWord() const;
    int RowBytes() const { return m_nBPR * m_nBytePerWord; }
    int TotalWidth() const;
    bool AppendWordIfNeeded();
    unsigned ReadWord(int nByte) const;
    void WriteWord(int nByte, unsigned nValue);
    void WriteByte(int nIndex, BYTE b);
    CString RowText(int nRowByte, bool bAscii) const;
    void ExtendOrPlain(bool bShift, bool bPlusOne, void (CAppCtrlEditDump::*pfnMove)(bool), bool bCtrl);
    void KeyEnd(bool bCtrl);
    void KeyHome(bool bCtrl);
    void ScrollToRow(int nRow);

    // The data buffer: one step of undo, each change a step.
    void BeginChange();

    CMenu m_menu;
    CMenu* m_pMenuBase = nullptr;
    CMenu* m_pMenuFormat = nullptr;
    CMenu* m_pMenuColumns = nullptr;
    std::unique_ptr<CMenu> m_pDetached[3]; // submenus taken off the context menu
    CByteArray m_arrData;
    CByteArray m_arrUndo;
    int m_nModified = 0;
    CByteArray m_arrClipboard;
    int m_nFirstByte = 0;
    int m_nScrollX = 0;
    int m_nCaretWord = 0;
    int m_nCaretByte = 0;
    int m_nCaretChar = 0;
    int m_nCaretColumn = EN_COL_DATA;
    int m_nSelStart = -1;
    int m_nSelEnd = -1;
    int m_nBPR = 8;
    int m_nVisibleRows = 0;
    BOOL m_bAddress = TRUE;
    BOOL m_bAscii = TRUE;
    BOOL m_bData = TRUE;
    BOOL m_b8Digits = TRUE;
    BOOL m_bHexPrefix = FALSE;
    bool m_bExclusive = true;
    int m_nBase = EN_HEXA;
    bool m_bIntel = true;
    bool m_bSigned = true;
    int m_nFormat = EN_8BITS;
    int m_nCharPerWord = 3;
    int m_nBytePerWord = 1;
    int m_nAddressOffset = 0;
    int m_nMaxLength = 65535;
    int m_nMinLength = -1;
    bool m_bReadOnly = false;
    int m_bKeyboard = FALSE;
    CFont m_font;
    int m_nLineHeight = 0;
    int m_nCharWidth = 0;
    BOOL m_bLayout[2] = {TRUE, TRUE};
    int m_nAddressWidth = 0;
    int m_nAsciiPos = 0;
    CPoint m_ptCaret;
    std::unique_ptr<COptionsButton> m_pButton;
    int m_nOptionsButton;
    char m_cSpace = ' ';
    CAppLnkWnd::EN_OPERATION_TYPE m_eChangeType = CAppLnkWnd::EN_OPERATION_PROPERTIES;
    int m_nCtrlId = 0;
    CAppLnkWnd* m_pLink = nullptr;
};
