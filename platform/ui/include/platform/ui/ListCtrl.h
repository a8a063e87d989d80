// The report-view list control over a QTreeWidget. Rows carry a data word
// and an image index; state changes go through LVN_ITEMCHANGING (a non-zero
// answer refuses the change) and LVN_ITEMCHANGED, and every cell is painted
// after an NM_CUSTOMDRAW round (item, then sub-item stage) in which the
// handler can choose the colours and select a font into the cell's context.
// Column indexes are sub-item indexes: inserting or deleting a column moves
// the cells after it.
#pragma once

#include "platform/ui/Wnd.h"

#include <string_view>

class CEdit;
class CImageList;
using LPINT = int*;
class QHeaderView;
class QTreeWidget;

class TARVIC_EXPORT CHeaderCtrl
{
public:
    int GetItemCount() const;
    BOOL GetItemRect(int nIndex, LPRECT lpRect) const;
    QTreeWidget* m_pList = nullptr;
};

class TARVIC_EXPORT CListCtrl : public CWnd
{
public:
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    using CWnd::Create;
    CHeaderCtrl* GetHeaderCtrl();

    // Columns.
    int InsertColumn(int nCol, const LVCOLUMN* pColumn);
    int InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat = LVCFMT_LEFT, int nWidth = -1, int nSubItem = -1);
    BOOL DeleteColumn(int nCol);
    BOOL GetColumn(int nCol, LVCOLUMN* pColumn) const;
    // Heading text (LVCF_TEXT) and width (LVCF_WIDTH) of an existing column.
    BOOL SetColumn(int nCol, const LVCOLUMN* pColumn);
    int GetColumnWidth(int nCol) const;
    BOOL SetColumnWidth(int nCol, int cx);
    BOOL SetColumnOrderArray(int nCount, LPINT piArray);

    // Items.
    int GetItemCount() const;
    int InsertItem(const LVITEM* pItem);
    int InsertItem(int nItem, LPCTSTR lpszItem);
    int InsertItem(int nItem, LPCTSTR lpszItem, int nImage);
    int InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage, LPARAM lParam);
    BOOL SetItem(const LVITEM* pItem);
    BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                 LPARAM lParam);
    BOOL SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState, UINT nStateMask,
                 LPARAM lParam, int nIndent)
    {
        (void)nIndent;  // report rows are not indented here
        return SetItem(nItem, nSubItem, nMask, lpszItem, nImage, nState, nStateMask, lParam);
    }
    BOOL GetItem(LVITEM* pItem) const;
    BOOL SetItemText(int nItem, int nSubItem, LPCTSTR lpszText);
    CString GetItemText(int nItem, int nSubItem) const;
    // A cell wider than its column shows its start and "…"; one told to keep its end shows its last nChars
    // characters after the "…" too, where names of one kind differ (0: none). Its text stays whole.
    BOOL SetItemKeptEnd(int nItem, int nSubItem, int nChars);
    // A heading row: its first cell runs across the row, over the other columns. Sizing a column to its
    // texts leaves such a row out, and it is drawn shortened only when wider than the whole row.
    BOOL SetItemSpansRow(int nItem, BOOL bSpans);
    BOOL GetItemSpansRow(int nItem) const;
    // The text of a cell as the list draws it in a column nWidth wide (-1: its column as it is, or the whole
    // row for a heading row).
    CString GetItemDrawnText(int nItem, int nSubItem, int nWidth = -1) const;
    // The width a column of the cell needs to draw the text whole, in the cell's font with its picture.
    int GetTextColumnWidth(int nItem, int nSubItem, LPCTSTR lpszText) const;
    DWORD_PTR GetItemData(int nItem) const;
    BOOL SetItemData(int nItem, DWORD_PTR dwData);
    BOOL DeleteItem(int nItem);
    BOOL DeleteAllItems();
    UINT GetItemState(int nItem, UINT nMask) const;
    BOOL SetItemState(int nItem, UINT nState, UINT nMask);
    BOOL SetItemState(int nItem, LVITEM* pItem);
    int GetNextItem(int nItem, int nFlags) const;
    UINT GetSelectedCount() const;
    int GetSelectionMark() const;

    // Geometry and scrolling (client coordinates of the list).
    BOOL EnsureVisible(int nItem, BOOL bPartialOK);
    BOOL GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const;
    BOOL GetSubItemRect(int nItem, int nSubItem, int nArea, CRect& ref) const;
    int GetTopIndex() const;
    int GetCountPerPage() const;
    int HitTest(CPoint pt, UINT* pFlags = nullptr) const;
    int HitTest(LVHITTESTINFO* pInfo) const;
    int SubItemHitTest(LVHITTESTINFO* pInfo) const;
    int GetScrollPos(int nBar) const;
    BOOL Scroll(CSize size);
    BOOL RedrawItems(int nFirst, int nLast);
    BOOL Update(int nItem);

    // Looks.
    CImageList* SetImageList(CImageList* pImageList, int nImageListType);
    CImageList* GetImageList(int nImageListType) const;
    DWORD SetExtendedStyle(DWORD dwNewStyle);
    DWORD GetExtendedStyle() const;
    BOOL SetBkColor(COLORREF cr);
    COLORREF GetBkColor() const;
    BOOL SetTextColor(COLORREF cr);
    COLORREF GetTextColor() const;
    BOOL SetTextBkColor(COLORREF cr);
    COLORREF GetTextBkColor() const;
    int GetStringWidth(LPCTSTR lpsz) const;
    // A list whose rows read across, each a name beside its value and unit: none of its columns is to lie
    // past its edge, where the user would scroll sideways and lose the names. The drawn-text measure
    // (DrawnTexts.h) fails such a column that holds a text; the owner sizes the columns.
    void SetRowsReadAcross(BOOL bAcross);
    BOOL GetRowsReadAcross() const;
    // The width the rows are shown in: the list inside its frame, less the vertical scroll bar when the
    // rows need one (known before the bar shows, as the columns are sized).
    int GetViewWidth() const;

    // In-place label editing (ListLabelEdit.cpp): an edit over the row's first
    // cell, after LVN_BEGINLABELEDIT (a non-zero answer refuses it). Return or
    // leaving the edit ends it with the text, Escape with a null text
    // (LVN_ENDLABELEDIT); a TRUE answer keeps the new label. With
    // LVS_EDITLABELS, F2 and a second click on the selected row start it too.
    CEdit* EditLabel(int nItem);
    // The edit of the label being edited; null when none is.
    CEdit* GetEditControl() const;
    // Ends the edit as Escape does.
    void CancelEditLabel();

    // Sorting and searching by the rows' data words.
    BOOL SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData);
    int FindItem(LVFINDINFO* pFindInfo, int nStart = -1) const;

    QTreeWidget* GetTreeWidget() const;

private:
    CHeaderCtrl m_header;
};

// Whether a text cut before its byte nCut stops inside a number: between two of its digits, or at a point or
// comma between two digits. "Output 1…" cut from "Output 12" reads as output 1.
TARVIC_EXPORT bool StopsInsideNumber(std::string_view strText, size_t nCut);

