// The library's two list controls: CListCtrlStyled, a report list whose
// cells, rows and columns each carry a style (font bits, an explicit font,
// colours, again for the selected state), and CAppCtrlList, the list bound
// to a link with check, select and disable modes and in-place editing.
#pragma once

#include "vantor/AppCtrlRuntime.h"
#include "vantor/AppDynamic.h"
#include "vantor/AppLnkWnd.h"
#include "vantor/AppVariant.h"

#include "platform/Collections.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"

#include <vector>

// Implements a report list in which each cell, row and column can carry its own style record (font
// bits, an explicit font, text and background colours, and a second set for the selected state),
// plus a list bound to a link that builds on it. CListCtrlStyled keeps an iLS_item record per item
// in the item's lParam and per column in m_columns, and picks and merges fonts from cell, row and
// column records while custom drawing. CAppCtrlList adds check, select and disable modes, an
// options button and menu, and in-place cell editors. The editors call back into it:
// AppSelectInPlaceRow reads GetInPlaceRow, and AppInPlaceChar calls OnEditInPlaceTab on Tab.
class CAppResources;

// The style record of a cell, a row or a column.
struct iLS_item
{
    LPARAM lParam = 0;          // the caller's data word
    bool bParamValid = false;   // the caller supplied one
    // Holds EN_STYLE_* bits; for example BOLD | ITALIC | EN_STYLE_TEXT_COLOR is 0x13, whose font
    // part (0x13 & EN_STYLE_FONT_MASK) is 0x03.
    DWORD dwStyle = 0;
    bool bFontWanted = false;
    COLORREF crText = 0;
    COLORREF crBack = 0;
    std::vector<iLS_item*> subItems; // in an item's record: entry n is sub-item n + 1
    iLS_item* pRow = nullptr;
    // The record used for the selected state, which the Set*Selected* setters address.
    iLS_item* pSelected = nullptr;
    CFont* pFont = nullptr;
    // Tells whether pFont belongs to this record rather than to the caller; Free_LS_font and
    // Free_LS_item act on records alone, with no list instance.
    bool bFontOwned = false;
    CFont* pMergedFont = nullptr;
};

class TARVIC_EXPORT CListCtrlStyled : public CListCtrl, public CObject
{
    DECLARE_DYNCREATE(CListCtrlStyled)

public:
    // The low four bits are the font bits that EN_STYLE_FONT_MASK (0x0F) keeps. The colour bits
    // mark crText and crBack as set. The two EN_STYLE_NO_* bits lie outside the font mask.
    enum : DWORD {
        EN_STYLE_BOLD = 0x01, EN_STYLE_ITALIC = 0x02, EN_STYLE_UNDERLINE = 0x04, EN_STYLE_STRIKE = 0x08,
        EN_STYLE_TEXT_COLOR = 0x10, EN_STYLE_BG_COLOR = 0x20, EN_STYLE_NO_COLUMN = 0x40, EN_STYLE_NO_ROW = 0x80,
        EN_STYLE_FONT_MASK = 0x0F
    };

    CListCtrlStyled();
    ~CListCtrlStyled() override;

    // Item operations: the record pointer lives in lParam, the caller's word in the record.
    int InsertItem(const LVITEM* pItem);
    int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
    int InsertItem(int nItem, LPCTSTR lpszItem);
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    BOOL SetItem(const LVITEM* pItem);
    BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                 LPARAM lParam);
    BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                 LPARAM lParam, int nIndent);
    BOOL GetItem(LVITEM* pItem) const;
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    int InsertColumn(int nCol, const LVCOLUMN* pColumn);
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1,
                     int nSubItem = -1);
    BOOL DeleteColumn(int nCol);
    BOOL SetColumnOrderArray(int nCount, LPINT piArray);
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
    int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const;

    // Style setters; bRedraw repaints what changed.
    void SetItemStyle(int nItem, int nSubItem, DWORD dwStyle, bool bRedraw = true);
    // As with SetItemStyle, nSubItem 0 addresses the item's own record, and nSubItem n addresses
    // subItems[n - 1] of that record.
    void SetItemTxtColor(int nItem, int nSubItem, COLORREF cr, bool bRedraw = true);
    void SetItemBgColor(int nItem, int nSubItem, COLORREF cr, bool bRedraw = true);
    void SetItemFont(int nItem, int nSubItem, CFont* pFont, bool bRedraw = true);
    void SetItemSelectedStyle(int nItem, int nSubItem, DWORD dwStyle, bool bRedraw = true);
    void SetItemSelectedTxtColor(int nItem, int nSubItem, COLORREF cr, bool bRedraw = true);
    void SetItemSelectedBgColor(int nItem, int nSubItem, COLORREF cr, bool bRedraw = true);
    void SetItemSelectedFont(int nItem, int nSubItem, CFont* pFont, bool bRedraw = true);
    // Row setters take no sub-item, since one record covers the whole row.
    void SetRowStyle(int nItem, DWORD dwStyle, bool bRedraw = true);
    void SetRowTxtColor(int nItem, COLORREF cr, bool bRedraw = true);
    void SetRowBgColor(int nItem, COLORREF cr, bool bRedraw = true);
    void SetRowFont(int nItem, CFont* pFont, bool bRedraw = true);
    void SetRowSelectedStyle(int nItem, DWORD dwStyle, bool bRedraw = true);
    void SetRowSelectedTxtColor(int nItem, COLORREF cr, bool bRedraw = true);
    void SetRowSelectedBgColor(int nItem, COLORREF cr, bool bRedraw = true);
    void SetRowSelectedFont(int nItem, CFont* pFont, bool bRedraw = true);
    // Column setters address the record at nCol in m_columns, not any item's record.
    void SetColStyle(int nCol, DWORD dwStyle, bool bRedraw = true);
    void SetColTxtColor(int nCol, COLORREF cr, bool bRedraw = true);
    void SetColBgColor(int nCol, COLORREF cr, bool bRedraw = true);
    void SetColFont(int nCol, CFont* pFont, bool bRedraw = true);
    void SetColSelectedStyle(int nCol, DWORD dwStyle, bool bRedraw = true);
    void SetColSelectedTxtColor(int nCol, COLORREF cr, bool bRedraw = true);
    void SetColSelectedBgColor(int nCol, COLORREF cr, bool bRedraw = true);
    void SetColSelectedFont(int nCol, CFont* pFont, bool bRedraw = true);
    void SetHighlightColor(COLORREF cr) { m_crHighlight = cr; }
    void SetHighlightTextColor(COLORREF cr) { m_crHighlightText = cr; }

    // Widens each column to the texts of its bold rows: a column sized to its texts measures
    // them in the list's font, and a heading row drawn bold needs more.
    void FitBoldRows();
    // -1 without a header.
    int GetColumnCount();

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    void OnDestroy() override;

    DECLARE_REGISTER_CLASS()

protected:
    LRESULT OnCustomdraw(NMLVCUSTOMDRAW* pDraw);
    // The record of an item; null for a row that does not exist.
    iLS_item* ItemRecord(int nItem) const;
    // The record of a cell (sub-item 0: the item's own); null when missing.
    iLS_item* CellRecord(int nItem, int nSubItem) const;

private:
    // One kind for each pair of cell, row or column with normal or selected. TargetRecord maps a
    // kind and its indices to the record that a setter changes, and RedrawTarget repaints the
    // matching extent when bRedraw is set.
    enum EN_KIND { EN_CELL, EN_CELL_SELECTED, EN_ROW, EN_ROW_SELECTED, EN_COL, EN_COL_SELECTED };
    iLS_item* TargetRecord(EN_KIND kind, int nIndex, int nSubItem);
    void ApplyStyle(iLS_item* p, DWORD dwStyle);
    void ApplyFont(iLS_item* p, CFont* pFont);
    void RedrawTarget(EN_KIND kind, int nItem, bool bRedraw);
    CFont* FontForItem(int nItem, int nSubItem, iLS_item* pItem, NMLVCUSTOMDRAW* pDraw);
    // Both take the cell, row and column fonts in that order of precedence. SelectFont chooses one
    // of them, while MergeFont builds a combined font whose LOGFONT fields come from MergeLogFont.
    CFont* SelectFont(CFont* pCell, CFont* pRow, CFont* pCol);
    CFont* MergeFont(CFont* pCell, CFont* pRow, CFont* pCol);
    // Copies what pFrom specifies into pInto, leaving pFrom unchanged.
    void MergeLogFont(const LOGFONT* pFrom, LOGFONT* pInto) const;
    CFont* CreateFontA(DWORD dwStyle);
    CFont* RecordFont(iLS_item* p, bool& bCreated);
    static void Free_LS_font(iLS_item* p, DWORD dwMask);
    static void Free_LS_item(iLS_item* p);
    void TakeBaseFont(CDC* pDC);

    // Fonts that custom draw replaced in the device context, with the flags below telling whether
    // an item or sub-item font is currently selected and needs restoring.
    CFont* m_pOldItemFont = nullptr;
    CFont* m_pOldSubItemFont = nullptr;
    CFont* m_pBaseFont = nullptr;
    CFont m_baseFont;
    // The list's own font as a LOGFONT; it is the starting point that TakeBaseFont fills from a
    // drawing context before style bits are applied.
    LOGFONT m_baseLogFont{};
    bool m_bDrawingSelected = false;
    bool m_bItemFontSelected = false;
    bool m_bSubItemFontSelected = false;
    COLORREF m_crHighlight;
    COLORREF m_crHighlightText;
    // Column style records, indexed by column for the EN_COL and EN_COL_SELECTED kinds.
    std::vector<iLS_item*> m_columns;
};

class CAppCtrlList;

// The small button beside the list that opens the options menu.
class TARVIC_EXPORT CAppCtrlListButton : public CButton
{
public:
    // Back pointer to the list whose options menu this button opens.
    CAppCtrlList* m_pList = nullptr;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class TARVIC_EXPORT CAppCtrlList : public CListCtrlStyled
{
    DECLARE_DYNCREATE(CAppCtrlList)

public:
    // The first four values identify child windows: the options button and the three kinds of
    // in-place editor. ID_MENU_PROPERTIES and ID_MENU_EDIT share their values with
    // CAppCtrlEditDump's ID_BINARY and ID_HEXADECIMAL, so a handler must know which control's menu
    // sent the command.
    enum : UINT {
        ID_OPTIONS_BUTTON = 2000, ID_EDIT_INPLACE = 2001, ID_COMBO_INPLACE = 2002, ID_ADDRESS_INPLACE = 2003,
        ID_MENU_PROPERTIES = 32773, ID_MENU_EDIT = 32774
    };

    explicit CAppCtrlList(int nOptionsButton = 1);
    ~CAppCtrlList() override;

    void SetLink(CAppLnkWnd* pLink) { m_pLink = pLink; }
    CAppLnkWnd* GetLink() const { return m_pLink; }
    // Unlike SetModeSelect, which only sets a flag, check mode is set by an out-of-line method.
    void SetModeCheck();
    void SetModeSelect() { m_bSelectMode = TRUE; }
    void SetModeDisable(BOOL bDisable) { m_bDisableMode = bDisable; }
    BOOL GetModeDisable() const { return m_bDisableMode; }
    void SetModeEditInPlace(BOOL bEdit) { m_bEditInPlace = bEdit; }
    void SetImageList(CImageList* pImageList);
    void InitMode();
    BOOL IsReadOnly() const { return m_bReadOnly; }

    // Columns and rows.
    void AddColumn(CString strTitle);
    // The row's data word is pointer-sized: links keep the row's parameter there.
    int AddItem(DWORD_PTR dwValue, CString strText, int nImage);
    void SetText(CString strText, int nRow, int nColumn);
    // The row index defaults to -1 here, as it does in GetValue, SetImageIndex and GetImageIndex.
    void SetValue(DWORD_PTR dwValue, int nRow = -1);
    DWORD_PTR GetValue(int nRow = -1) const;
    void SetImageIndex(UINT nImage, int nRow = -1);
    int GetImageIndex(int nRow = -1) const;
    void RemoveItem(int nRow);
    void RemoveAll();
    int GetCount() const { return GetItemCount(); }
    // Each column to its texts and heading, the last filling the list, bold rows whole.
    void SizeColumns();
    int GetCurrentItem() const { return m_nCurrentItem; }
    BOOL SetCurrentItem(UINT nRow);
    int GetNextItem(UINT nRow) const;
    int GetPreviousItem(UINT nRow) const;
    void SetOnChangeType(CAppLnkWnd::EN_OPERATION_TYPE type) { m_changeType = type; }
    CAppLnkWnd::EN_OPERATION_TYPE GetOnChangeType() const { return m_changeType; }

    // In-place editing.
    int EditSubItem(int nRow, int nColumn);
    void ShowEditString(DWORD dwMaxLength);
    void ShowEditNumeric(UINT nValidBases, CAppTools::EN_BASE base, CAppVariant value, CString strDefault,
                         DWORD dwMaxLength);
    void ShowCombo(CStringList& entries, int nSelection);
    void ShowAddressEdit(CByteArray& bytes, int nParts, char cSeparator, CString strFormat, int nMaxPartValue);
    int EndCurrentEdit(CString strValue);
    // Called by AppInPlaceChar when Tab is pressed in an in-place editor, to move editing to the
    // next cell.
    void OnEditInPlaceTab();
    // Gives the focus back to the list itself. AppComboInPlaceChar does the same through the
    // combo's parent on Enter and Escape.
    void OnExitInPlaceControl() { SetFocus(); }
    int HitTestEx(CPoint& point, int& nRow, int& nColumn);
    bool EnsureColumnVisible(int nColumn, bool bPartialOK);
    void SetInPlaceRow(int n) { m_nInPlaceRow = n; }
    // AppSelectInPlaceRow selects and focuses this row only when it is 0 or more, so -1 means no
    // row is being edited.
    int GetInPlaceRow() const { return m_nInPlaceRow; }
    void SetInPlaceColumn(int n) { m_nInPlaceColumn = n; }
    int GetInPlaceColumn() const { return m_nInPlaceColumn; }
    void SetInPlaceValue(const CString& str) { m_strInPlaceValue = str; }
    CString GetInPlaceValue() const { return m_strInPlaceValue; }
    void SetInPlaceBase(CAppTools::EN_BASE base) { m_inPlaceBase = base; }
    CAppTools::EN_BASE GetInPlaceBase() const { return m_inPlaceBase; }
    void SetInPlaceArray(const CByteArray& bytes) { m_inPlaceBytes.Copy(bytes); }
    void GetInPlaceArray(CByteArray& bytes) const { bytes.Copy(m_inPlaceBytes); }
    // The in-place editor open now; null when none.
    CWnd* GetInPlaceEditor() const;

    // The options menu.
    void DessineMenu();
    void PopupMenu();
    void OnMenuOptions(UINT nId);
    CMenu* GetOptionsMenu() { return &m_menu; }
    CAppCtrlListButton* GetOptionsButton() { return &m_button; }
    void OnProperties();

    void PreSubclassWindow() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;

    DECLARE_REGISTER_CLASS()

private:
    LRESULT OnItemChanging(NMLISTVIEW* pNM);
    void OnItemChange(NMLISTVIEW* pNM);
    void ReportChange(CAppLnkWnd::EN_OPERATION_TYPE type);
    void ToggleCheck();
    BOOL IsActivating() const;
    bool ColumnOffset(int nColumn, int& nOffset);
    bool InPlaceRect(CRect& rect, int nMinWidth);

    BOOL m_bCheckMode = FALSE;
    BOOL m_bSelectMode = FALSE;
    BOOL m_bDisableMode = FALSE;
    BOOL m_bReadOnly = FALSE;
    int m_nColumnCount = 0;
    UINT m_nCtrlId = 0;
    CAppLnkWnd* m_pLink = nullptr;
    // -1 while no row is current.
    int m_nCurrentItem = -1;
    CAppCtrlListButton m_button;
    int m_nOptionsButton;
    CMenu m_menu;
    CAppLnkWnd::EN_OPERATION_TYPE m_changeType = CAppLnkWnd::EN_OPERATION_PROPERTIES;
    // Both stay at -1 while no cell is being edited.
    int m_nInPlaceRow = -1;
    int m_nInPlaceColumn = -1;
    CString m_strInPlaceValue;
    CByteArray m_inPlaceBytes;
    // Starts as the EN_BASE value 0 until SetInPlaceBase stores a numeric editor's base.
    CAppTools::EN_BASE m_inPlaceBase = static_cast<CAppTools::EN_BASE>(0);
    // Set while the list itself is changing items, so that item-change notifications can tell its
    // own changes from the user's.
    BOOL m_bChanging = FALSE;
    BOOL m_bEditInPlace = FALSE;
};
