/*
 * Extends the list control with bold, italic, underline, strike-out, text-colour and background
 * styles for cells, rows and columns, each with a separate set used while the row is selected, and
 * applies them in the list's custom-draw notifications. Each row's item data holds a record owned
 * by the control. The caller's own parameter is kept inside that record, and the item methods swap
 * it in and out so callers never see the record. A record also carries a sub-record per further
 * column, an optional row record and selected-state records, while column records sit in m_columns
 * by column index. Setters create records on demand and drop cached fonts. Drawing then resolves a
 * cell's colours and font from its cell, row and column, merging fonts when several apply, and
 * insertions, deletions, reorders and sorts keep the records in step with the rows.
 */
#include "vantor/AppCtrlList.h"

#include "vantor/AppResources.h"

#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

IMPLEMENT_CTRL_DYNCREATE(CListCtrlStyled, CAppWndClasses::classCListCtrl)
IMPLEMENT_REGISTER_CLASS(CListCtrlStyled, "")

void CListCtrlStyled::_ResourcesInit(CAppResources* pResources)
{
    pResources->CreateProfile("CListCtrlStyled");
}

namespace {
// The caller's comparison while a sort runs (one sort at a time, on the UI thread).
PFNLVCOMPARE g_pfnCompare = nullptr;

// The list hands the sort its records; the caller's comparison gets its own parameters instead, or
// 0 for a row without a record.
int CompareRecords(LPARAM l1, LPARAM l2, LPARAM lData)
{
    auto* p1 = reinterpret_cast<iLS_item*>(l1);
    auto* p2 = reinterpret_cast<iLS_item*>(l2);
    return g_pfnCompare(p1 ? p1->lParam : 0, p2 ? p2->lParam : 0, lData);
}

// Relative luminance and contrast ratio as the WCAG define them.
double Luminance(COLORREF cr)
{
    auto channel = [](BYTE v) {
        // Each channel is linearised from 0..255 before weighting, so luminance runs from 0 for
        // black to 1 for white and contrast from 1 to 21.
        const double c = v / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(GetRValue(cr)) + 0.7152 * channel(GetGValue(cr)) + 0.0722 * channel(GetBValue(cr));
}

double Contrast(COLORREF a, COLORREF b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The readable ratio of text to its background (WCAG level AA).
constexpr double kMinContrast = 4.5;

// The background moved towards black (under light text) or white (under dark
// text) until the text reads at kMinContrast; one of the two always gets there.
COLORREF ReadableBack(COLORREF crText, COLORREF crBack)
{
    // A pair that already reads at 4.5:1 keeps its background unchanged.
    if (Contrast(crText, crBack) >= kMinContrast)
        return crBack;
    // The direction is whichever extreme contrasts more with the text: black text has 1:1 against
    // black and 21:1 against white, so its background is lightened.
    const bool bDarken = Contrast(crText, RGB(0, 0, 0)) >= Contrast(crText, RGB(255, 255, 255));
    const int nTarget = bDarken ? 0 : 255;
    COLORREF cr = crBack;
    // Ten steps of a tenth each move toward the target, step 10 being the pure target. Black text
    // on black gives 26, 51, 77, 102 and then 128 per channel, and the 128 grey is the first to
    // read at 4.5:1 or more.
    for (int nStep = 1; nStep <= 10; ++nStep) {
        auto blend = [&](BYTE v) { return static_cast<int>(std::lround(v + (nTarget - v) * nStep / 10.0)); };
        cr = RGB(blend(GetRValue(crBack)), blend(GetGValue(crBack)), blend(GetBValue(crBack)));
        if (Contrast(crText, cr) >= kMinContrast)
            break;
    }
    return cr;
}
}

// The desktop's highlight colours are read once, at construction, and become a selected row's
// default text and background.
CListCtrlStyled::CListCtrlStyled()
    : m_crHighlight(GetSysColor(COLOR_HIGHLIGHT)), m_crHighlightText(GetSysColor(COLOR_HIGHLIGHTTEXT))
{
}

CListCtrlStyled::~CListCtrlStyled()
{
    // The window may outlive us as a plain widget: its rows must not point at freed records.
    if (m_hWnd != nullptr)
        DeleteAllItems();
    for (iLS_item* p : m_columns)
        Free_LS_item(p);
    m_columns.clear();
}

void CListCtrlStyled::OnDestroy()
{
    // Records are freed while the window still exists, by deleting every row before the base class
    // destroys the window.
    DeleteAllItems();
    CListCtrl::OnDestroy();
}

// --- records ---------------------------------------------------------------

int CListCtrlStyled::GetColumnCount()
{
    // -1 when the list has no header; FitBoldRows then measures no column.
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    return pHeader != nullptr ? pHeader->GetItemCount() : -1;
}

void CListCtrlStyled::FitBoldRows()
{
    CFont* pFont = GetFont();
    LOGFONT lf{};
    if (pFont == nullptr || pFont->GetLogFont(&lf) == 0)
        return;
    lf.lfWeight = FW_BOLD;
    CFont bold;
    if (!bold.CreateFontIndirect(&lf))
        return;
    int cxImage = 0;
    int cyImage = 0;
    // Without a small image list, cxImage is -4, so the first column's extra cxImage + 4 adds
    // nothing; with 16-pixel images it adds 20.
    if (CImageList* pImages = GetImageList(LVSIL_SMALL); pImages == nullptr || !pImages->GetImageSize(cxImage, cyImage))
        cxImage = -4;
    // The base font must exist before FontForItem can build style fonts from it; with no DC it is
    // taken from the widget's font.
    TakeBaseFont(nullptr);
    CClientDC dc(this);
    CFont* pOld = dc.SelectObject(&bold);
    const int nColumns = GetColumnCount();
    bool bWidened = false;
    int nLastNeeded = 0;
    for (int nCol = 0; nCol < nColumns; ++nCol) {
        int nNeeded = 0;
        for (int nRow = 0; nRow < GetItemCount(); ++nRow) {
            iLS_item* pRecord = ItemRecord(nRow);
            // A heading row that runs across the row sets no column's width.
            if (pRecord == nullptr || pRecord->pRow == nullptr || (pRecord->pRow->dwStyle & EN_STYLE_BOLD) == 0 ||
                GetItemSpansRow(nRow))
                continue;
            // In the font the cell is drawn in (a column's own font made bold), with the margins of the
            // list's own sizing and the row's picture in the first column.
            CFont* pDrawn = FontForItem(nRow, nCol, pRecord, nullptr);
            dc.SelectObject(pDrawn != nullptr ? pDrawn : &bold);
            // Text in the cell's drawing font plus 12 of margin, plus the picture and 4 more in
            // column 0: text 80 wide with 16-pixel images needs 80 + 12 + 20 = 112.
            const int nWidth = dc.GetTextExtent(GetItemText(nRow, nCol)).cx + 12 + (nCol == 0 ? cxImage + 4 : 0);
            nNeeded = std::max(nNeeded, nWidth);
        }
        // Columns only grow. Widening any column but the last marks the list as widened, and
        // nLastNeeded ends as the last column's need.
        if (nNeeded > GetColumnWidth(nCol)) {
            bWidened = bWidened || nCol < nColumns - 1;
            SetColumnWidth(nCol, nNeeded);
        }
        nLastNeeded = nNeeded;
    }
    dc.SelectObject(pOld);
    // The last column fills what the others leave of the list: it gives back the room they took,
    // down to what its own texts and heading need, so the rows stay as wide as the list.
    if (bWidened) {
        SetColumnWidth(nColumns - 1, LVSCW_AUTOSIZE_USEHEADER);
        if (GetColumnWidth(nColumns - 1) < nLastNeeded)
            SetColumnWidth(nColumns - 1, nLastNeeded);
    }
}

iLS_item* CListCtrlStyled::ItemRecord(int nItem) const
{
    // Out-of-range rows, and rows whose item data can't be read, give null.
    if (nItem < 0 || nItem >= GetItemCount())
        return nullptr;
    LVITEM item{};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    if (!CListCtrl::GetItem(&item))
        return nullptr;
    return reinterpret_cast<iLS_item*>(item.lParam);
}

iLS_item* CListCtrlStyled::CellRecord(int nItem, int nSubItem) const
{
    iLS_item* p = ItemRecord(nItem);
    if (p == nullptr || nSubItem < 0)
        return nullptr;
    // Column 0's cell is the row's record itself; column n maps to subItems[n - 1].
    if (nSubItem == 0)
        return p;
    const size_t n = static_cast<size_t>(nSubItem - 1);
    return n < p->subItems.size() ? p->subItems[n] : nullptr;
}

void CListCtrlStyled::Free_LS_font(iLS_item* p, DWORD dwMask)
{
    if (p == nullptr)
        return;
    // Bit 1 frees the record's font only when the control created it, leaving a caller's font in
    // place. Bit 2 frees the merged font, which the control always creates itself.
    if ((dwMask & 1) && p->bFontOwned) {
        delete p->pFont;
        p->pFont = nullptr;
        p->bFontOwned = false;
    }
    if (dwMask & 2) {
        delete p->pMergedFont;
        p->pMergedFont = nullptr;
    }
}

void CListCtrlStyled::Free_LS_item(iLS_item* p)
{
    if (p == nullptr)
        return;
    // Frees recursively: the sub-records, both fonts, the row record and the selected record with
    // whatever they hold, then the record itself.
    for (iLS_item* pSub : p->subItems)
        Free_LS_item(pSub);
    p->subItems.clear();
    Free_LS_font(p, 3);
    Free_LS_item(p->pRow);
    Free_LS_item(p->pSelected);
    delete p;
}

// --- items -----------------------------------------------------------------

int CListCtrlStyled::InsertItem(const LVITEM* pItem)
{
    if (pItem == nullptr)
        return -1;
    // The record gets one sub-record per column beyond the first, matching CellRecord's indexing.
    // The caller's parameter is kept only when LVIF_PARAM is given, and bParamValid records
    // whether it was.
    auto* pRecord = new iLS_item;
    if (pItem->mask & LVIF_PARAM) {
        pRecord->lParam = pItem->lParam;
        pRecord->bParamValid = true;
    }
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    const int nColumns = pHeader ? pHeader->GetItemCount() : 0;
    for (int i = 1; i < nColumns; ++i)
        pRecord->subItems.push_back(new iLS_item);
    LVITEM item = *pItem;
    item.iSubItem = 0;
    // The list's own item data always becomes the record, since GetItem, the setters and drawing
    // all look the record up through it.
    item.mask |= LVIF_PARAM;
    item.lParam = reinterpret_cast<LPARAM>(pRecord);
    const int nResult = CListCtrl::InsertItem(&item);
    // The list refused the row, so nothing else refers to the record.
    if (nResult == -1)
        Free_LS_item(pRecord);
    return nResult;
}

int CListCtrlStyled::InsertItem(UINT nMask, int nItem, LPCTSTR lpszItem, UINT nState, UINT nStateMask, int nImage,
                                LPARAM lParam)
{
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    if ((nMask & LVIF_TEXT) && lpszItem != nullptr)
        item.cchTextMax = static_cast<int>(std::strlen(lpszItem));
    item.state = nState;
    item.stateMask = nStateMask;
    item.iImage = nImage;
    item.lParam = lParam;
    return InsertItem(&item);
}

int CListCtrlStyled::InsertItem(int nItem, LPCTSTR lpszItem)
{
    return InsertItem(LVIF_TEXT, nItem, lpszItem, 0, 0, 0, 0);
}

int CListCtrlStyled::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    return InsertItem(LVIF_TEXT | LVIF_IMAGE, nItem, lpszItem, 0, 0, nImage, 0);
}

BOOL CListCtrlStyled::SetItem(const LVITEM* pItem)
{
    if (pItem == nullptr)
        return FALSE;
    // Without LVIF_PARAM the list's item data is not touched, so the call goes straight to the
    // base class.
    if (!(pItem->mask & LVIF_PARAM))
        return CListCtrl::SetItem(pItem);
    iLS_item* pRecord = ItemRecord(pItem->iItem);
    if (pRecord == nullptr)
        return FALSE;
    pRecord->lParam = pItem->lParam;
    pRecord->bParamValid = true;
    LVITEM item = *pItem;
    // The flag is stripped so the list's data keeps pointing at the record. A call that only set
    // the parameter leaves nothing for the list and succeeds.
    item.mask &= ~static_cast<UINT>(LVIF_PARAM);
    if (item.mask == 0)
        return TRUE;
    return CListCtrl::SetItem(&item);
}

BOOL CListCtrlStyled::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                              UINT nStateMask, LPARAM lParam)
{
    return SetItem(nItem, nSubItem, nMask, lpszItem, nImage, nState, nStateMask, lParam, 0);
}

BOOL CListCtrlStyled::SetItem(int nItem, int nSubItem, UINT nMask, LPCTSTR lpszItem, int nImage, UINT nState,
                              UINT nStateMask, LPARAM lParam, int nIndent)
{
    LVITEM item{};
    item.mask = nMask;
    item.iItem = nItem;
    item.iSubItem = nSubItem;
    item.pszText = const_cast<LPSTR>(lpszItem);
    item.iImage = nImage;
    item.state = nState;
    item.stateMask = nStateMask;
    item.lParam = lParam;
    item.iIndent = nIndent;
    return SetItem(&item);
}

BOOL CListCtrlStyled::GetItem(LVITEM* pItem) const
{
    if (pItem == nullptr)
        return FALSE;
    // The item data is always fetched because it is the record. The caller then gets the record's
    // parameter, or 0 with LVIF_PARAM cleared when the row was inserted without one.
    pItem->mask |= LVIF_PARAM;
    if (!CListCtrl::GetItem(pItem))
        return FALSE;
    auto* pRecord = reinterpret_cast<iLS_item*>(pItem->lParam);
    if (pRecord != nullptr && pRecord->bParamValid) {
        pItem->lParam = pRecord->lParam;
    } else {
        pItem->lParam = 0;
        pItem->mask &= ~static_cast<UINT>(LVIF_PARAM);
    }
    return TRUE;
}

DWORD_PTR CListCtrlStyled::GetItemData(int nItem) const
{
    iLS_item* p = ItemRecord(nItem);
    return (p != nullptr && p->bParamValid) ? static_cast<DWORD_PTR>(p->lParam) : 0;
}

BOOL CListCtrlStyled::SetItemData(int nItem, DWORD_PTR dwData)
{
    iLS_item* p = ItemRecord(nItem);
    // Only a row whose parameter was set at insertion or through SetItem accepts data; otherwise
    // nothing is stored and the result is FALSE.
    if (p == nullptr || !p->bParamValid)
        return FALSE;
    p->lParam = static_cast<LPARAM>(dwData);
    return TRUE;
}

BOOL CListCtrlStyled::DeleteItem(int nItem)
{
    iLS_item* p = ItemRecord(nItem);
    if (p == nullptr)
        return FALSE;
    // The record is looked up first and freed only after the list has let go of the row, so a
    // refused delete leaves it intact.
    const BOOL bDone = CListCtrl::DeleteItem(nItem);
    if (bDone)
        Free_LS_item(p);
    return bDone;
}

BOOL CListCtrlStyled::DeleteAllItems()
{
    // Rows go one at a time from the top so that each record is freed; the base call then acts on
    // an empty list.
    for (int n = GetItemCount(); n > 0; --n)
        DeleteItem(0);
    return CListCtrl::DeleteAllItems();
}

// --- columns ---------------------------------------------------------------

int CListCtrlStyled::InsertColumn(int nCol, const LVCOLUMN* pColumn)
{
    const int nResult = CListCtrl::InsertColumn(nCol, pColumn);
    if (nResult == -1)
        return nResult;
    // m_columns gets an empty slot at the new column's index, clamped to its end, and is then
    // padded to the header's count.
    const size_t nAt = std::min(static_cast<size_t>(nResult), m_columns.size());
    m_columns.insert(m_columns.begin() + static_cast<std::ptrdiff_t>(nAt), nullptr);
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    const size_t nCount = static_cast<size_t>(pHeader ? std::max(0, pHeader->GetItemCount()) : 0);
    if (m_columns.size() < nCount)
        m_columns.resize(nCount, nullptr);
    // A new first column of a list that had none is the items' own record.
    if (nCount <= 1)
        return nResult;
    // Column n > 0 takes subItems[n - 1] in every row, clamped to the end, so the sub-records of
    // later columns shift along with their columns.
    const size_t nSub = nResult > 0 ? static_cast<size_t>(nResult - 1) : 0;
    for (int i = 0; i < GetItemCount(); ++i) {
        iLS_item* p = ItemRecord(i);
        if (p == nullptr)
            continue;
        p->subItems.insert(p->subItems.begin() + static_cast<std::ptrdiff_t>(std::min(nSub, p->subItems.size())),
                           new iLS_item);
    }
    return nResult;
}

int CListCtrlStyled::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    LVCOLUMN column{};
    column.mask = LVCF_FMT | LVCF_TEXT;
    column.fmt = nFormat;
    column.pszText = const_cast<LPSTR>(lpszColumnHeading);
    if (nWidth != -1) {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1) {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return InsertColumn(nCol, &column);
}

BOOL CListCtrlStyled::DeleteColumn(int nCol)
{
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    const int nColumns = pHeader ? pHeader->GetItemCount() : 0;
    if (nCol < 0 || nCol >= nColumns)
        return FALSE;
    if (static_cast<size_t>(nCol) < m_columns.size()) {
        // The column's style record is freed with the column.
        Free_LS_item(m_columns[static_cast<size_t>(nCol)]);
        m_columns.erase(m_columns.begin() + nCol);
    }
    // Removing the only column removes every row as well.
    if (nCol == 0 && nColumns == 1) {
        DeleteAllItems();
    } else {
        const size_t nSub = nCol > 0 ? static_cast<size_t>(nCol - 1) : 0;
        for (int i = 0; i < GetItemCount(); ++i) {
            iLS_item* p = ItemRecord(i);
            if (p == nullptr || nSub >= p->subItems.size())
                continue;
            Free_LS_item(p->subItems[nSub]);
            p->subItems.erase(p->subItems.begin() + static_cast<std::ptrdiff_t>(nSub));
        }
    }
    return CListCtrl::DeleteColumn(nCol);
}

BOOL CListCtrlStyled::SetColumnOrderArray(int nCount, LPINT piArray)
{
    if (piArray == nullptr || nCount < 0)
        return FALSE;
    // Slot i takes the record that was at piArray[i]: with records A, B, C and the order 2, 0, 1,
    // the slots become C, A, B. Entries out of range leave their slot as it was, and the base call
    // decides the result.
    std::vector<iLS_item*> old = m_columns;
    for (int i = 0; i < nCount && static_cast<size_t>(i) < m_columns.size(); ++i) {
        const int nFrom = piArray[i];
        if (nFrom >= 0 && static_cast<size_t>(nFrom) < old.size())
            m_columns[static_cast<size_t>(i)] = old[static_cast<size_t>(nFrom)];
    }
    return CListCtrl::SetColumnOrderArray(nCount, piArray);
}

BOOL CListCtrlStyled::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData)
{
    if (pfnCompare == nullptr)
        return FALSE;
    // The caller's function is kept in a global for the length of the sort, because CompareRecords
    // has no other way to reach it, and it is cleared as soon as the sort returns.
    g_pfnCompare = pfnCompare;
    const BOOL bResult = CListCtrl::SortItems(CompareRecords, dwData);
    g_pfnCompare = nullptr;
    return bResult;
}

int CListCtrlStyled::FindItem(LVFINDINFO* pFindInfo, int nStart) const
{
    if (pFindInfo == nullptr)
        return -1;
    if (!(pFindInfo->flags & LVFI_PARAM))
        return CListCtrl::FindItem(pFindInfo, nStart);
    // With LVFI_PARAM the list's item data holds records, so the search runs over the records'
    // parameters itself, starting after nStart; -1 or less starts at row 0.
    for (int i = std::max(nStart, -1) + 1; i < GetItemCount(); ++i) {
        iLS_item* p = ItemRecord(i);
        if (p != nullptr && p->lParam == pFindInfo->lParam)
            return i;
    }
    return -1;
}

// --- styles ----------------------------------------------------------------

iLS_item* CListCtrlStyled::TargetRecord(EN_KIND kind, int nIndex, int nSubItem)
{
    iLS_item* p = nullptr;
    switch (kind) {
    case EN_CELL:
    case EN_CELL_SELECTED:
        // Cell records are never created here; they come from InsertItem or InsertColumn, and a
        // missing one makes the setter do nothing.
        p = CellRecord(nIndex, nSubItem);
        break;
    case EN_ROW:
    case EN_ROW_SELECTED:
        p = ItemRecord(nIndex);
        if (p == nullptr)
            return nullptr;
        // Row, column and selected records are created on first use.
        if (p->pRow == nullptr)
            p->pRow = new iLS_item;
        p = p->pRow;
        break;
    case EN_COL:
    case EN_COL_SELECTED: {
        CHeaderCtrl* pHeader = GetHeaderCtrl();
        const int nColumns = pHeader ? pHeader->GetItemCount() : 0;
        if (nIndex < 0 || nIndex >= nColumns)
            return nullptr;
        // m_columns is padded to the header's count before it is indexed.
        if (m_columns.size() < static_cast<size_t>(nColumns))
            m_columns.resize(static_cast<size_t>(nColumns), nullptr);
        iLS_item*& rCol = m_columns[static_cast<size_t>(nIndex)];
        if (rCol == nullptr)
            rCol = new iLS_item;
        p = rCol;
        break;
    }
    }
    if (p == nullptr)
        return nullptr;
    // Selected kinds descend one level into pSelected, creating it if needed, so a target's normal
    // and selected styles stay apart.
    if (kind == EN_CELL_SELECTED || kind == EN_ROW_SELECTED || kind == EN_COL_SELECTED) {
        if (p->pSelected == nullptr)
            p->pSelected = new iLS_item;
        p = p->pSelected;
    }
    return p;
}

void CListCtrlStyled::ApplyStyle(iLS_item* p, DWORD dwStyle)
{
    p->dwStyle = dwStyle;
    // bFontWanted tells the selected-state lookup whether this record brings a font of its own.
    p->bFontWanted = (dwStyle & EN_STYLE_FONT_MASK) != 0;
    // Dropping the owned and merged fonts makes the next draw rebuild them from the new style. A
    // font set through ApplyFont is not owned, so it stays, and RecordFont keeps returning it
    // ahead of the style's bits.
    Free_LS_font(p, 3);
}

void CListCtrlStyled::ApplyFont(iLS_item* p, CFont* pFont)
{
    // The caller keeps ownership of pFont; the control never deletes it.
    Free_LS_font(p, 3);
    p->pFont = pFont;
    p->bFontOwned = false;
    p->bFontWanted = true;
}

void CListCtrlStyled::RedrawTarget(EN_KIND kind, int nItem, bool bRedraw)
{
    if (!bRedraw || m_hWnd == nullptr)
        return;
    if (kind == EN_COL || kind == EN_COL_SELECTED) {
        // A column change touches every row; the other targets repaint only their row.
        RedrawItems(0, GetItemCount() - 1);
        UpdateWindow();
    } else {
        Update(nItem);
    }
}

// Each target kind gets four setters: style, text colour, background colour and font. A colour is
// only stored; it shows when the target's style has the matching EN_STYLE_TEXT_COLOR or
// EN_STYLE_BG_COLOR bit.
#define APP_STYLED_SETTERS(Name, kind, Args, Index, Sub)                                              \
    void CListCtrlStyled::Set##Name##Style(Args, DWORD dwStyle, bool bRedraw)                         \
    {                                                                                                 \
        if (iLS_item* p = TargetRecord(kind, Index, Sub)) {                                           \
            ApplyStyle(p, dwStyle);                                                                   \
            RedrawTarget(kind, Index, bRedraw);                                                       \
        }                                                                                             \
    }                                                                                                 \
    void CListCtrlStyled::Set##Name##TxtColor(Args, COLORREF cr, bool bRedraw)                        \
    {                                                                                                 \
        if (iLS_item* p = TargetRecord(kind, Index, Sub)) {                                           \
            p->crText = cr;                                                                           \
            RedrawTarget(kind, Index, bRedraw);                                                       \
        }                                                                                             \
    }                                                                                                 \
    void CListCtrlStyled::Set##Name##BgColor(Args, COLORREF cr, bool bRedraw)                         \
    {                                                                                                 \
        if (iLS_item* p = TargetRecord(kind, Index, Sub)) {                                           \
            p->crBack = cr;                                                                           \
            RedrawTarget(kind, Index, bRedraw);                                                       \
        }                                                                                             \
    }                                                                                                 \
    void CListCtrlStyled::Set##Name##Font(Args, CFont* pFont, bool bRedraw)                           \
    {                                                                                                 \
        if (iLS_item* p = TargetRecord(kind, Index, Sub)) {                                           \
            ApplyFont(p, pFont);                                                                      \
            RedrawTarget(kind, Index, bRedraw);                                                       \
        }                                                                                             \
    }

// APP_COMMA lets a two-parameter list pass as one macro argument.
#define APP_COMMA ,
APP_STYLED_SETTERS(Item, EN_CELL, int nItem APP_COMMA int nSubItem, nItem, nSubItem)
APP_STYLED_SETTERS(ItemSelected, EN_CELL_SELECTED, int nItem APP_COMMA int nSubItem, nItem, nSubItem)
APP_STYLED_SETTERS(Row, EN_ROW, int nItem, nItem, 0)
APP_STYLED_SETTERS(RowSelected, EN_ROW_SELECTED, int nItem, nItem, 0)
APP_STYLED_SETTERS(Col, EN_COL, int nCol, nCol, 0)
APP_STYLED_SETTERS(ColSelected, EN_COL_SELECTED, int nCol, nCol, 0)
#undef APP_COMMA
#undef APP_STYLED_SETTERS

// --- drawing ---------------------------------------------------------------

BOOL CListCtrlStyled::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Custom draw is handled entirely here and never reaches the base class; every other
    // notification does.
    if (message == WM_NOTIFY && lParam != 0) {
        auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
        if (pHeader->code == NM_CUSTOMDRAW) {
            LRESULT lResult = OnCustomdraw(reinterpret_cast<NMLVCUSTOMDRAW*>(lParam));
            if (pResult)
                *pResult = lResult;
            return TRUE;
        }
    }
    return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
}

void CListCtrlStyled::TakeBaseFont(CDC* pDC)
{
    // The base font is taken once and kept, so later changes of the DC's or the widget's font
    // don't reach it.
    if (m_pBaseFont != nullptr)
        return;
    CFont* pCurrent = pDC ? pDC->GetCurrentFont() : nullptr;
    if (pCurrent != nullptr && pCurrent->IsValid())
        m_baseFont = CFont(pCurrent->GetQFont());
    else
        m_baseFont = CFont(m_hWnd ? m_hWnd->font() : QFont());
    // m_baseLogFont is the template CreateFontA starts from and the reference MergeLogFont
    // compares against.
    m_pBaseFont = &m_baseFont;
    m_pBaseFont->GetLogFont(&m_baseLogFont);
}

LRESULT CListCtrlStyled::OnCustomdraw(NMLVCUSTOMDRAW* pDraw)
{
    CDC* pDC = CDC::FromHandle(pDraw->nmcd.hdc);
    const int nItem = static_cast<int>(pDraw->nmcd.dwItemSpec);
    LRESULT lResult = CDRF_DODEFAULT;
    switch (pDraw->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        // A new paint cycle starts with no font to put back.
        m_pOldItemFont = nullptr;
        m_pOldSubItemFont = nullptr;
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        m_pOldItemFont = nullptr;
        lResult = CDRF_NOTIFYSUBITEMDRAW;
        TakeBaseFont(pDC);
        // The list draws no highlight of its own for a row we draw selected.
        m_bDrawingSelected = (pDraw->nmcd.uItemState & CDIS_SELECTED) != 0;
        if (m_bDrawingSelected) {
            pDraw->nmcd.uItemState &= ~static_cast<UINT>(CDIS_SELECTED);
            lResult |= CDRF_NOTIFYPOSTPAINT;
        }
        // Column 0's font and the row's colours are set at item level, and the post-paint
        // notification is requested so the previous font can be restored.
        if (CFont* pFont = FontForItem(nItem, 0, ItemRecord(nItem), pDraw)) {
            m_pOldItemFont = pDC ? pDC->SelectObject(pFont) : nullptr;
            m_bItemFontSelected = true;
            lResult |= CDRF_NOTIFYPOSTPAINT | CDRF_NEWFONT;
        } else {
            m_bItemFontSelected = false;
        }
        return lResult;
    }
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM: {
        m_pOldSubItemFont = nullptr;
        m_bSubItemFontSelected = false;
        if (CFont* pFont = FontForItem(nItem, pDraw->iSubItem, ItemRecord(nItem), pDraw)) {
            m_pOldSubItemFont = pDC ? pDC->SelectObject(pFont) : nullptr;
            m_bSubItemFontSelected = true;
            return CDRF_NOTIFYPOSTPAINT | CDRF_NEWFONT;
        }
        // A subitem without a font of its own must not inherit the item-level font still selected,
        // so the font that was there before is put back for it.
        if (m_bItemFontSelected) {
            if (pDC)
                pDC->SelectObject(m_pOldItemFont);
            return CDRF_NOTIFYPOSTPAINT | CDRF_NEWFONT;
        }
        return CDRF_DODEFAULT;
    }
    case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM:
        if (m_bSubItemFontSelected && pDC)
            pDC->SelectObject(m_pOldSubItemFont);
        m_pOldSubItemFont = nullptr;
        m_bSubItemFontSelected = false;
        return CDRF_DODEFAULT;
    case CDDS_ITEMPOSTPAINT:
        if (m_bItemFontSelected && pDC)
            pDC->SelectObject(m_pOldItemFont);
        m_pOldItemFont = nullptr;
        m_bItemFontSelected = false;
        // The selected flag lasts for one row, and FontForItem reads it for that row's subitems.
        m_bDrawingSelected = false;
        return CDRF_DODEFAULT;
    default:
        return CDRF_DODEFAULT;
    }
}

CFont* CListCtrlStyled::RecordFont(iLS_item* p, bool& bCreated)
{
    if (p == nullptr)
        return nullptr;
    // A font already set, whether the caller's or one created earlier, wins. Otherwise one is
    // created from the style's font bits, owned by the record, and bCreated tells FontForItem that
    // a new font appeared.
    if (p->pFont != nullptr)
        return p->pFont;
    if (p->dwStyle & EN_STYLE_FONT_MASK) {
        p->pFont = CreateFontA(p->dwStyle);
        p->bFontOwned = true;
        bCreated = true;
    }
    return p->pFont;
}

CFont* CListCtrlStyled::FontForItem(int nItem, int nSubItem, iLS_item* pItem, NMLVCUSTOMDRAW* pDraw)
{
    iLS_item* pCell = nullptr;
    iLS_item* pRow = nullptr;
    if (pItem != nullptr) {
        if (nSubItem == 0)
            pCell = pItem;
        else if (nSubItem > 0 && static_cast<size_t>(nSubItem - 1) < pItem->subItems.size())
            pCell = pItem->subItems[static_cast<size_t>(nSubItem - 1)];
        pRow = pItem->pRow;
    }
    (void)nItem;
    // Column records are indexed by subitem, while cell records sit at subitem - 1 under the row's
    // record.
    iLS_item* pCol =
        (nSubItem >= 0 && static_cast<size_t>(nSubItem) < m_columns.size()) ? m_columns[static_cast<size_t>(nSubItem)] : nullptr;
    // The normal records are kept so that a selected state without a font of its own can fall back
    // to them.
    iLS_item* pNormal[3] = {pCell, pRow, pCol};
    if (m_bDrawingSelected) {
        pCell = pCell ? pCell->pSelected : nullptr;
        pRow = pRow ? pRow->pSelected : nullptr;
        pCol = pCol ? pCol->pSelected : nullptr;
    }

    // The cell's EN_STYLE_NO_COLUMN and EN_STYLE_NO_ROW switch off the column and the row. Then
    // the row may switch off the column, and the column the row, each only while neither is off
    // yet. When row and column refuse each other, the row's refusal is applied first and the row
    // stays.
    auto permissions = [](iLS_item* c, iLS_item* r, iLS_item* k, bool& bUseCol, bool& bUseRow) {
        bUseCol = true;
        bUseRow = true;
        if (c != nullptr) {
            bUseCol = !(c->dwStyle & EN_STYLE_NO_COLUMN);
            bUseRow = !(c->dwStyle & EN_STYLE_NO_ROW);
        }
        if (r != nullptr && bUseCol && bUseRow)
            bUseCol = !(r->dwStyle & EN_STYLE_NO_COLUMN);
        if (k != nullptr && bUseCol && bUseRow)
            bUseRow = !(k->dwStyle & EN_STYLE_NO_ROW);
    };
    bool bUseCol = true, bUseRow = true;
    permissions(pCell, pRow, pCol, bUseCol, bUseRow);

    if (pDraw != nullptr) {
        // Colours are taken from the cell, then the row, then the column, each only when its style
        // bit is set and it isn't switched off; a selected row starts from the highlight colours.
        COLORREF crText = m_bDrawingSelected ? m_crHighlightText : GetTextColor();
        if (pCell && (pCell->dwStyle & EN_STYLE_TEXT_COLOR))
            crText = pCell->crText;
        else if (bUseRow && pRow && (pRow->dwStyle & EN_STYLE_TEXT_COLOR))
            crText = pRow->crText;
        else if (bUseCol && pCol && (pCol->dwStyle & EN_STYLE_TEXT_COLOR))
            crText = pCol->crText;
        COLORREF crBack = m_bDrawingSelected ? m_crHighlight : GetTextBkColor();
        if (pCell && (pCell->dwStyle & EN_STYLE_BG_COLOR))
            crBack = pCell->crBack;
        else if (bUseRow && pRow && (pRow->dwStyle & EN_STYLE_BG_COLOR))
            crBack = pRow->crBack;
        else if (bUseCol && pCol && (pCol->dwStyle & EN_STYLE_BG_COLOR))
            crBack = pCol->crBack;
        // A selected row's colours come from the desktop's highlight and the
        // selected styles: the pair is made readable whatever they are.
        if (m_bDrawingSelected)
            crBack = ReadableBack(crText, crBack);
        pDraw->clrText = crText;
        pDraw->clrTextBk = crBack;
    }

    if (m_bDrawingSelected) {
        // A selected state without a font of its own draws in the normal one.
        iLS_item** pp[3] = {&pCell, &pRow, &pCol};
        for (int i = 0; i < 3; ++i)
            if (*pp[i] == nullptr || !(*pp[i])->bFontWanted)
                *pp[i] = pNormal[i];
        // The permissions are worked out again because the records may now be the normal ones.
        permissions(pCell, pRow, pCol, bUseCol, bUseRow);
    }

    bool bCreated = false;
    CFont* pCellFont = RecordFont(pCell, bCreated);
    CFont* pRowFont = bUseRow ? RecordFont(pRow, bCreated) : nullptr;
    CFont* pColFont = bUseCol ? RecordFont(pCol, bCreated) : nullptr;
    if (pCellFont == nullptr && pRowFont == nullptr && pColFont == nullptr)
        return nullptr;
    // A newly created font makes the cell's cached merge out of date, so the merge is dropped and
    // rebuilt below.
    if (bCreated && pCell != nullptr)
        Free_LS_font(pCell, 2);
    const int nFonts = (pCellFont != nullptr) + (pRowFont != nullptr) + (pColFont != nullptr);
    // A single font is used as it is.
    if (nFonts == 1)
        return SelectFont(pCellFont, pRowFont, pColFont);
    // With several fonts but no cell record there is nowhere to keep a merge, so no font is chosen
    // and the list's default stays.
    if (pCell == nullptr)
        return nullptr;
    // The merge is cached on the cell record, which owns it until a style change, a font change or
    // a newly created font drops it.
    if (pCell->pMergedFont == nullptr)
        pCell->pMergedFont = MergeFont(pCellFont, pRowFont, pColFont);
    return pCell->pMergedFont;
}

CFont* CListCtrlStyled::SelectFont(CFont* pCell, CFont* pRow, CFont* pCol)
{
    return pCell ? pCell : pRow ? pRow : pCol;
}

CFont* CListCtrlStyled::CreateFontA(DWORD dwStyle)
{
    // Only the weight, italic, underline and strike-out come from the style; everything else is
    // the base font's, so a style without bold gives FW_NORMAL whatever the base weight.
    LOGFONT lf = m_baseLogFont;
    lf.lfWeight = (dwStyle & EN_STYLE_BOLD) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (dwStyle & EN_STYLE_ITALIC) ? 1 : 0;
    lf.lfUnderline = (dwStyle & EN_STYLE_UNDERLINE) ? 1 : 0;
    lf.lfStrikeOut = (dwStyle & EN_STYLE_STRIKE) ? 1 : 0;
    auto* pFont = new CFont;
    pFont->CreateFontIndirect(&lf);
    return pFont;
}

void CListCtrlStyled::MergeLogFont(const LOGFONT* pFrom, LOGFONT* pInto) const
{
    const LOGFONT& b = m_baseLogFont;
    // Only fields that differ from the base are copied, so a font that leaves a field as the base
    // has it doesn't undo another font's change.
    if (pFrom->lfHeight != b.lfHeight) pInto->lfHeight = pFrom->lfHeight;
    if (pFrom->lfWidth != b.lfWidth) pInto->lfWidth = pFrom->lfWidth;
    if (pFrom->lfEscapement != b.lfEscapement) pInto->lfEscapement = pFrom->lfEscapement;
    if (pFrom->lfOrientation != b.lfOrientation) pInto->lfOrientation = pFrom->lfOrientation;
    if (pFrom->lfWeight != b.lfWeight) pInto->lfWeight = pFrom->lfWeight;
    if (pFrom->lfItalic != b.lfItalic) pInto->lfItalic = pFrom->lfItalic;
    if (pFrom->lfUnderline != b.lfUnderline) pInto->lfUnderline = pFrom->lfUnderline;
    if (pFrom->lfStrikeOut != b.lfStrikeOut) pInto->lfStrikeOut = pFrom->lfStrikeOut;
    if (pFrom->lfCharSet != b.lfCharSet) pInto->lfCharSet = pFrom->lfCharSet;
    if (pFrom->lfOutPrecision != b.lfOutPrecision) pInto->lfOutPrecision = pFrom->lfOutPrecision;
    if (pFrom->lfClipPrecision != b.lfClipPrecision) pInto->lfClipPrecision = pFrom->lfClipPrecision;
    if (pFrom->lfQuality != b.lfQuality) pInto->lfQuality = pFrom->lfQuality;
    if (pFrom->lfPitchAndFamily != b.lfPitchAndFamily) pInto->lfPitchAndFamily = pFrom->lfPitchAndFamily;
    if (std::strncmp(pFrom->lfFaceName, b.lfFaceName, sizeof(b.lfFaceName)) != 0)
        std::memcpy(pInto->lfFaceName, pFrom->lfFaceName, sizeof(pInto->lfFaceName));
}

CFont* CListCtrlStyled::MergeFont(CFont* pCell, CFont* pRow, CFont* pCol)
{
    LOGFONT merged = m_baseLogFont;
    LOGFONT lf{};
    // Column first, then row, then cell, so where two fonts change the same field the later one
    // wins. A bold column with an italic cell gives bold italic, because the cell's FW_NORMAL
    // equals a normal base and is not copied.
    for (CFont* pFont : {pCol, pRow, pCell}) {
        if (pFont != nullptr && pFont->GetLogFont(&lf))
            MergeLogFont(&lf, &merged);
    }
    auto* pResult = new CFont;
    pResult->CreateFontIndirect(&merged);
    return pResult;
}
