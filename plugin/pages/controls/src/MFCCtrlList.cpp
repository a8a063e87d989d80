/*
 * Shows bound parameters as report rows of name, value and optionally unit, and edits their values
 * in place. Parameters are bound through SetParamGroup, SetParamKeys or SetParamArray, then
 * FillList builds rows whose item data is the parameter. SizeColumns and FitColumnsToView share
 * the row width among the columns, shortening names to forms that still tell them apart, while
 * CHeaderDragWatch feeds back widths the user drags. EditSubItem opens an editor over the value
 * cell; the editor hands its text to EndCurrentEdit, which stores it through StoreInPlaceValue and
 * either rebuilds the rows or tells the parent.
 */
#include "pages/controls/MFCCtrlList.h"

#include "pages/HelpPage.h"
#include "pages/PagesResource.h"
#include "pages/controls/MFCCtrlEditNumeric.h"
#include "pages/controls/MFCCtrlEditors.h"
#include "pages/controls/MFCMaskAddr.h"

#include "common/PluginGlobals.h"
#include "edscore/UserParamNumericEIP.h"

#include "vantor/AppException.h"
#include "vantor/AppParamAddress.h"
#include "vantor/AppParamEnumSingle.h"
#include "vantor/AppParamGroup.h"
#include "vantor/AppParamNumeric.h"
#include "vantor/AppParamValue.h"
#include "vantor/AppResources.h"
#include "vantor/AppRuleInterface.h"
#include "vantor/AppSheet.h"

#include "platform/Format.h"
#include "platform/MessageBox.h"
#include "platform/ui/Gdi.h"

#include <QEvent>
#include <QHeaderView>
#include <QTreeWidget>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The list shows its first column from its start again: an editor scrolled it to a later column.
void ScrollToLeft(CListCtrl& list)
{
    // Scrolling by minus the current position brings it back to zero; at zero nothing is sent.
    const int nOffset = list.GetScrollPos(SB_HORZ);
    if (nOffset > 0)
        list.Scroll(CSize(-nOffset, 0));
}

// The plug-in's classes whose rows get the fixed images.
BOOL HasPluginImage(const CString& strClass)
{
    return strClass == "CUserParamNumericEIP" || strClass == "CUserParamProx" || strClass == "CUserParamRack" ||
           strClass == "CUserParamVariant";
}

BOOL IsNumericClass(const CString& strClass)
{
    return strClass == "CUserParamNumericEIP" || strClass == "CAppParamNumeric";
}

BOOL IsEnumClass(const CString& strClass)
{
    return strClass == "CUserParamEnumSingleEIP" || strClass == "CAppParamEnumSingle";
}

// The parameter's own check rule (SYS_VALID of its class profile); null without one.
std::unique_ptr<CAppRuleCheckParam> LoadCheckRule(CAppResources* pResources, CAppParam* pParam)
{
    // Without resources there is no rule, and callers store without a check.
    if (pResources == nullptr)
        return nullptr;
    CAppParamGroup* pProfile = nullptr;
    // A parameter whose profile FindProfile cannot give throws; that counts as having no rule, not
    // as a refused value.
    try {
        pProfile = pResources->FindProfile(pParam);
    } catch (const CAppException&) {
        return nullptr;
    }
    CAppRuleCheckParam* pRule = nullptr;
    pResources->LoadRule(pRule, "SYS_VALID", pProfile);
    // The caller owns the loaded rule, bound to this parameter before IsValueValid or IsDataValid
    // is asked.
    std::unique_ptr<CAppRuleCheckParam> pHold(pRule);
    if (pHold)
        pHold->SetParam(pParam);
    return pHold;
}

void ShowInterval(const CString& strMin, const CString& strMax)
{
    CAppTools::MessageBoxA(CheckedFormat(LoadPagesString(IDS_PAGES_INTERVAL).GetString(), strMin, strMax),
                           MB_ICONEXCLAMATION | MB_OK);
}

// A text read as a float: the whole text must be a number.
BOOL ReadFloat(const CString& strText, float& fValue)
{
    // An empty text is refused outright: strtof would stop at once on the terminator, and the
    // check below would pass it as zero.
    if (strText.IsEmpty())
        return FALSE;
    char* pEnd = nullptr;
    fValue = std::strtof(strText.GetString(), &pEnd);
    // Anything left after the number refuses it: "1.5" reads, while "1.5 V" stops at the blank and
    // is refused.
    return pEnd != nullptr && *pEnd == '\0';
}

// How many characters two texts share at their start, and at their end.
int CommonStart(const CString& strA, const CString& strB)
{
    // "Output 1" and "Output 12" share 8 characters at their start; CommonEnd counts from the back
    // the same way, so "PresetValueCounter1" and "ActualValueCounter1" share 13 at their end.
    int n = 0;
    while (n < strA.GetLength() && n < strB.GetLength() && strA[n] == strB[n])
        ++n;
    return n;
}

int CommonEnd(const CString& strA, const CString& strB)
{
    const int nA = strA.GetLength();
    const int nB = strB.GetLength();
    int n = 0;
    while (n < nA && n < nB && strA[nA - 1 - n] == strB[nB - 1 - n])
        ++n;
    return n;
}

// A word of a name starts after a blank, or at a capital after a small letter ("Counter1" in
// "PresetValueCounter1").
bool WordStartsAt(const CString& strName, int n)
{
    // The first character, a position past the end and a blank never start a word. In
    // "PresetValueCounter1" words start at 6 and 11; the digit after "Counter" does not, as only a
    // capital after a small letter counts.
    if (n <= 0 || n >= strName.GetLength() || strName[n] == ' ')
        return false;
    const unsigned char chBefore = static_cast<unsigned char>(strName[n - 1]);
    const unsigned char ch = static_cast<unsigned char>(strName[n]);
    return chBefore == ' ' || (chBefore >= 'a' && chBefore <= 'z' && ch >= 'A' && ch <= 'Z');
}

// A start of a name that reads: at least its first character, or its first word, never ending in a blank (a
// blank dropped before the "…" would make two starts alike) nor inside a number ("Output 1…" of "Output 12"
// would read as output 1): it takes the whole number, since a shorter start reads as another name.
int ReadableStart(const CString& strName, int nChars, bool bFirstWord)
{
    const int nLength = strName.GetLength();
    int nFirst = 0;
    // Leading blanks are skipped, and the first character after them always belongs to the start.
    while (nFirst < nLength && strName[nFirst] == ' ')
        ++nFirst;
    ++nFirst;
    // With bFirstWord the start runs on to the blank or capital that begins the next word: for
    // "Output 12" it stops before the blank, at 6.
    while (bFirstWord && nFirst < nLength && strName[nFirst] != ' ' && !WordStartsAt(strName, nFirst))
        ++nFirst;
    // The start is the larger of the characters asked for and that minimum. It is then pushed past
    // a blank, a place StopsInsideNumber reports, or a UTF-8 continuation byte (top bits 10), so a
    // character is never split.
    int n = std::max(nChars, nFirst);
    // Whole characters of UTF-8 too.
    while (n < nLength && (strName[n - 1] == ' ' || StopsInsideNumber(strName.str(), static_cast<size_t>(n)) ||
                           (static_cast<unsigned char>(strName[n]) & 0xC0) == 0x80))
        ++n;
    // The clamp keeps a start asked longer than the name within the name.
    return std::min(n, nLength);
}

// A number is read exactly or not at all: a numeric parameter's value, or a text of digits and signs.
bool IsNumberText(const CString& strText)
{
    // Only digits, signs, points, commas and blanks, with at least one digit: "-1,5" and "100 "
    // count, "+" alone and "0x1F" do not.
    bool bDigit = false;
    for (int i = 0; i < strText.GetLength(); ++i) {
        const char ch = strText[i];
        if (ch >= '0' && ch <= '9')
            bDigit = true;
        else if (ch != '-' && ch != '+' && ch != '.' && ch != ',' && ch != ' ')
            return false;
    }
    return bDigit;
}

} // namespace

// Tells the list the widths the user drags its columns to, and fits the others once the drag ends.
class CHeaderDragWatch : public QObject
{
public:
    // The watch is a child of the header and filters its viewport's mouse events. A resize counts
    // as the user's only between a press and its release, and never while the list runs its own
    // fit, whose SetColumnWidth calls raise the same signal.
    CHeaderDragWatch(CMFCCtrlList* pList, QHeaderView* pHeader) : QObject(pHeader), m_pList(pList)
    {
        pHeader->viewport()->installEventFilter(this);
        QObject::connect(pHeader, &QHeaderView::sectionResized, this, [this](int nSection, int, int nNew) {
            if (m_pList != nullptr && m_bPressed && !m_pList->m_bFitting)
                m_pList->OnUserSized(nSection, nNew);
        });
    }
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        // The release refits the other columns around the width just recorded; the event itself
        // always goes on to the header.
        if (pEvent->type() == QEvent::MouseButtonPress)
            m_bPressed = true;
        else if (pEvent->type() == QEvent::MouseButtonRelease && m_bPressed) {
            m_bPressed = false;
            if (m_pList != nullptr)
                GuardedPageCall("parameter list", [this] { m_pList->FitColumnsToView(); });
        }
        return QObject::eventFilter(pWatched, pEvent);
    }
    CMFCCtrlList* m_pList;
    // True from a press in the header's viewport to its release.
    bool m_bPressed = false;
};

BOOL CMFCCtrlListMenuButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // A click on the "..." button opens the list's options menu; the click counts as handled even
    // when no list is set.
    if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
        if (m_pList != nullptr)
            GuardedPageCall("parameter list menu", [&] { m_pList->PopupMenu(); });
        return TRUE;
    }
    return CButton::OnChildNotify(message, wParam, lParam, pResult);
}

CMFCCtrlList::CMFCCtrlList()
{
    // The button reaches the list through this pointer to open its menu; the destructor clears it
    // again.
    m_btnMenu.m_pList = this;
}

CMFCCtrlList::~CMFCCtrlList()
{
    m_btnMenu.m_pList = nullptr;
    // The watch goes with the list: its code is the plug-in's, which may be unloaded before Qt deletes
    // the list's widget.
    delete m_pHeaderWatch.data();
}

void CMFCCtrlList::PreSubclassWindow()
{
    // The whole style is replaced: report view with one selected row, kept visible without focus,
    // whatever the resource gave.
    SetWindowLong(GWL_STYLE, static_cast<LONG>(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | LVS_REPORT |
                                               LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_ALIGNLEFT));
    // Full-row selection always: there is no common-controls version to ask here.
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    CWnd* pParent = GetParent();
    // The menu button is made once, only when the list asks for it and has a parent: an 18-pixel
    // square just right of the list's top edge, in the parent's coordinates.
    if (m_bMenuButton && pParent != nullptr && m_btnMenu.m_hWnd == nullptr) {
        CRect rc;
        GetWindowRect(&rc);
        pParent->ScreenToClient(&rc);
        m_btnMenu.CreateEx(WS_EX_STATICEDGE, WC_BUTTON, "...", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON | BS_CENTER,
                           CRect(rc.right, rc.top, rc.right + 18, rc.top + 18), pParent, ID_MENU_BUTTON);
    }
    // The options menu, with Properties and Edit, is built once; its commands come back through
    // OnCommand.
    if (!m_menuOptions.IsValid()) {
        m_menuOptions.CreatePopupMenu();
        m_menuOptions.AppendMenu(MF_STRING, ID_MENU_PROPERTIES, LoadPagesString(IDS_PAGES_MENU_PROPERTIES));
        m_menuOptions.AppendMenu(MF_STRING, ID_MENU_EDIT, LoadPagesString(IDS_PAGES_MENU_EDIT));
    }
    CListCtrlStyled::PreSubclassWindow();
    // Each row is a name beside its value and unit.
    SetRowsReadAcross(TRUE);
    // One watch per list, on the Qt header of the list's tree widget; without a tree widget,
    // column drags are not tracked.
    if (QTreeWidget* pTree = GetTreeWidget(); pTree != nullptr && !m_pHeaderWatch)
        m_pHeaderWatch = new CHeaderDragWatch(this, pTree->header());
}

// --- binding and filling ------------------------------------------------------------

void CMFCCtrlList::InitColumns(int nMode)
{
    const UINT ids[] = {IDS_PAGES_COLUMN_NAME, IDS_PAGES_COLUMN_VALUE, IDS_PAGES_COLUMN_UNIT};
    // Mode 1 gives name, value and unit; any other mode leaves the unit out, and FillList writes
    // units only when m_nColumns is 3.
    const int nCount = nMode == 1 ? 3 : 2;
    for (int i = 0; i < nCount; ++i) {
        // A column that cannot be inserted throws.
        if (InsertColumn(i, LoadPagesString(ids[i]), LVCFMT_LEFT, -1, -1) == -1)
            throw CAppException(__FILE__, __LINE__, "InsertColumn error");
    }
    m_nColumns = nCount;
    for (int i = 0; i < m_nColumns; ++i)
        SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
}

void CMFCCtrlList::BindParam(CAppParam* pParam)
{
    // A null parameter throws: FillList later dereferences every bound pointer without a check.
    if (pParam == nullptr)
        throw CAppException(__FILE__, __LINE__, "Bad pointer");
    m_arrParams.Add(pParam);
}

void CMFCCtrlList::SetParamGroup(PFN_SIZE_COLUMNS pfnSize, CAppParamGroup* pGroup, CAppResources* pResources)
{
    m_pfnSizeColumns = pfnSize;
    m_pResources = pResources;
    // Every binding resets the notify mode to 0, so only SetParamArray, which sets it afterwards,
    // makes stores notify the parent.
    m_nNotify = 0;
    // The image list is set on the control only when AppBuildImageList succeeds.
    if (pResources != nullptr && AppBuildImageList(*pResources->GetImageList(), m_imageList))
        SetImageList(&m_imageList);
    // The previous binding is dropped; rows already shown stay until DeleteAllItems and FillList.
    m_arrParams.RemoveAll();
    if (pGroup == nullptr)
        return;
    POSITION pos = pGroup->GetStartPosition();
    while (pos != nullptr)
        BindParam(pGroup->GetNextPtr(pos));
}

void CMFCCtrlList::SetParamKeys(PFN_SIZE_COLUMNS pfnSize, CAppParamGroup* pGroup, CStringArray& keys,
                                CAppResources* pResources)
{
    // SetParamGroup with no group clears the binding. The keys then bind in their own order, and a
    // key the group lacks is skipped.
    SetParamGroup(pfnSize, nullptr, pResources);
    if (pGroup == nullptr)
        return;
    for (INT_PTR i = 0; i < keys.GetSize(); ++i) {
        CAppParam* pParam = nullptr;
        if (pGroup->GetAt(keys.GetAt(i), pParam))
            BindParam(pParam);
    }
}

void CMFCCtrlList::SetParamArray(PFN_SIZE_COLUMNS pfnSize, CPtrArray& params, CAppResources* pResources, int nNotify)
{
    SetParamGroup(pfnSize, nullptr, pResources);
    // Set after SetParamGroup cleared it. A value of 1 makes AfterStore and RunProperties send
    // WM_USER to the parent instead of rebuilding the rows.
    m_nNotify = nNotify;
    for (INT_PTR i = 0; i < params.GetSize(); ++i)
        BindParam(static_cast<CAppParam*>(params.GetAt(i)));
}

void CMFCCtrlList::SetImageList(CImageList* pImageList)
{
    CListCtrl::SetImageList(pImageList, LVSIL_SMALL);
}

BOOL CMFCCtrlList::DeleteAllItems()
{
    return CListCtrlStyled::DeleteAllItems();
}

void CMFCCtrlList::SizeColumns()
{
    if (m_pfnSizeColumns != nullptr) {
        m_pfnSizeColumns(this);
        // The page styles its group titles as it sizes the columns: sized again without them.
        if (MarkTitleRows())
            m_pfnSizeColumns(this);
    } else {
        MarkTitleRows();
        for (int i = 0; i < GetColumnCount(); ++i)
            SetColumnWidth(i, LVSCW_AUTOSIZE_USEHEADER);
    }
    // Whichever way the columns were sized, bold rows are fitted and the fit to the view has the
    // last word.
    FitBoldRows();
    FitColumnsToView();
}

BOOL CMFCCtrlList::IsTitleRow(int nRow)
{
    const iLS_item* pRecord = ItemRecord(nRow);
    // A title row is bold, has a name, and has neither value nor unit; a two-column list has no
    // unit to check.
    return pRecord != nullptr && pRecord->pRow != nullptr && (pRecord->pRow->dwStyle & EN_STYLE_BOLD) != 0 &&
           !GetItemText(nRow, 0).Trim().IsEmpty() && GetItemText(nRow, 1).Trim().IsEmpty() &&
           (GetColumnCount() < 3 || GetItemText(nRow, 2).Trim().IsEmpty());
}

BOOL CMFCCtrlList::MarkTitleRows()
{
    BOOL bChanged = FALSE;
    for (int nRow = 0; nRow < GetItemCount(); ++nRow) {
        const BOOL bTitle = IsTitleRow(nRow);
        // Spans are set only when they change, so the result tells SizeColumns whether a second
        // sizing pass is needed.
        if (GetItemSpansRow(nRow) != bTitle) {
            SetItemSpansRow(nRow, bTitle);
            bChanged = TRUE;
        }
    }
    return bChanged;
}

void CMFCCtrlList::FitColumnsToView()
{
    QTreeWidget* pTree = GetTreeWidget();
    const int nColumns = GetColumnCount();
    // m_bFitting guards against reentry from the resize signals the fit itself raises, and
    // CHeaderDragWatch checks it to ignore those signals.
    if (pTree == nullptr || nColumns < 2 || m_bFitting)
        return;
    m_bFitting = TRUE;
    MarkTitleRows();
    // m_userWidths grows to the column count with zeros; zero means the user has not sized that
    // column.
    m_userWidths.resize(static_cast<size_t>(nColumns), 0);
    const int nLast = nColumns - 1;
    std::vector<int> given;
    // given keeps the widths from before the fit, the page's own sizing, which win where
    // everything fits.
    for (int c = 0; c < nColumns; ++c)
        given.push_back(GetColumnWidth(c));
    // The room as the fit leaves the list, its columns inside it: columns of a wider list before would
    // show a sideways bar, and the list would count the upright one it makes room for.
    for (int c = 0; c < nColumns; ++c)
        SetColumnWidth(c, 1);
    const int nView = GetViewWidth();
    // What each column's texts need, the bold rows' too, the group titles' not: the last one measured with
    // the others wider than the list, so that it does not fill it.
    SetColumnWidth(0, std::max(nView, given[0]) + 1);
    for (int c = nLast; c >= 0; --c)
        SetColumnWidth(c, LVSCW_AUTOSIZE_USEHEADER);
    FitBoldRows();
    std::vector<int> needed;
    for (int c = 0; c < nColumns; ++c)
        needed.push_back(GetColumnWidth(c));
    CRect rcList;
    GetWindowRect(&rcList);
    // m_nWholeWidth is the list width that would show every column as wide as its texts need: the
    // frame and bars outside the view plus all needed widths.
    m_nWholeWidth = rcList.Width() - nView;
    for (int c = 0; c < nColumns; ++c)
        m_nWholeWidth += needed[static_cast<size_t>(c)];
    const auto user = [&](int c) { return m_userWidths[static_cast<size_t>(c)]; };
    // Whole whatever the width: the heads, the units and the numbers.
    QHeaderView* pHeader = pTree->header();
    // The names' column never goes below its header's size hint. The value column's floor,
    // nNumbers, is its header hint or the widest numeric value, whichever is wider.
    const int nNameHead = pHeader->sectionSizeHint(0);
    int nNumbers = pHeader->sectionSizeHint(1);
    for (int nRow = 0; nRow < GetItemCount(); ++nRow) {
        CAppParam* pParam = GetRowParam(nRow);
        const CString strValue = GetItemText(nRow, 1);
        if ((pParam != nullptr && IsNumericClass(pParam->GetClassNameA())) || IsNumberText(strValue))
            nNumbers = std::max(nNumbers, GetTextColumnWidth(nRow, 1, strValue));
    }
    std::vector<int> widths(static_cast<size_t>(nColumns));
    int nRest = nView;
    int nGiven = 0;
    // nGiven is the row width if every column got the user's width, or else the larger of given
    // and needed.
    for (int c = 0; c < nColumns; ++c)
        nGiven += user(c) > 0 ? user(c) : std::max(given[static_cast<size_t>(c)], needed[static_cast<size_t>(c)]);
    // Columns from the unit on take the user's width or what they need; nRest is what the view
    // leaves for name and value.
    for (int c = 2; c < nColumns; ++c) {
        widths[static_cast<size_t>(c)] = user(c) > 0 ? user(c) : needed[static_cast<size_t>(c)];
        nRest -= widths[static_cast<size_t>(c)];
    }
    // m_nKeptWidth is the list width outside the names' column when the values keep only their
    // numbers; GetLeastWidth adds the names' width to it.
    m_nKeptWidth = rcList.Width() - nRest + nNumbers;
    m_nNameHead = nNameHead;
    // -1 marks the least width stale, so GetLeastWidth measures it again on its next call.
    m_nLeastWidth = -1;
    int nNames = 0;
    int nValues = 0;
    std::vector<ST_NAME_FORMS> forms; // measured once a fit needs them
    // The cases in order: everything fits; the user sized the names; the user sized the values;
    // both texts fit in what is left; otherwise the squeeze.
    if (nGiven <= nView) {
        // The page's widths where they all fit.
        for (int c = 0; c < nColumns; ++c)
            widths[static_cast<size_t>(c)] =
                user(c) > 0 ? user(c) : std::max(given[static_cast<size_t>(c)], needed[static_cast<size_t>(c)]);
        nNames = widths[0];
    } else if (user(0) > 0) {
        nNames = user(0);
        nValues = user(1) > 0 ? user(1) : nRest - nNames;
    } else if (user(1) > 0) {
        nValues = user(1);
        nNames = nRest - nValues;
    } else if (needed[0] + needed[1] <= nRest) {
        nNames = needed[0];
        nValues = nRest - nNames;
    } else {
        // The numbers first; the names give up the rest down to what tells them apart, and the text values
        // are cut at their ends in what is left.
        forms = NameForms();
        const int nApart = ApartWidth(forms, nNameHead);
        // With nRest 200, needed 250 and 120, nApart 150 and nNumbers 60, the names could keep
        // min(250, 80) = 80 beside whole values, or min(150, 140) = 140 beside the numbers. The
        // larger, 140, wins and the values get 60.
        nNames = std::max(std::min(needed[0], nRest - needed[1]), std::min(nApart, nRest - nNumbers));
        // A list too narrow even for the numbers keeps the names' head.
        nNames = std::max(nNames, nNameHead);
        nValues = nRest - nNames;
    }
    // Only where everything fits do the page's widths stand; otherwise the two computed widths,
    // never negative, replace them.
    if (nGiven > nView) {
        widths[0] = std::max(nNames, 0);
        widths[1] = std::max(nValues, 0);
    }
    for (int c = 0; c < nColumns; ++c)
        SetColumnWidth(c, widths[static_cast<size_t>(c)]);
    // The last column to the list's edge, as the list sizes it.
    int nOthers = 0;
    for (int c = 0; c < nLast; ++c)
        nOthers += GetColumnWidth(c);
    // A last column the user sized keeps that width; otherwise it stretches to the view's edge but
    // never shrinks below its width.
    if (user(nLast) == 0)
        SetColumnWidth(nLast, std::max(GetColumnWidth(nLast), nView - nOthers));
    // Names cut narrower than they need keep their distinguishing ends, reusing the forms measured
    // in the squeeze or measuring them now. A column wide enough clears every kept end.
    if (GetColumnWidth(0) < needed[0])
        KeepNameEnds(forms.empty() ? NameForms() : forms, GetColumnWidth(0));
    else
        KeepNameEnds({}, 0);
    // m_needed lets SetCutTips tell which columns cut their texts; it is saved and m_bFitting
    // cleared before the tips are set.
    m_needed = needed;
    m_bFitting = FALSE;
    SetCutTips();
    // The widths measured on the way made the rows wider than the list for a moment: the scroll bar that
    // showed then goes now, not a turn of the loop later.
    GetViewWidth();
    pTree->setHorizontalScrollBarPolicy(pTree->horizontalScrollBarPolicy());
}

// For each name, finds two shortened forms, a start, an ellipsis and an end, that no other name
// could share: narrowest reads from the first word, while shortest may start from the first
// character alone. A tried form replaces one only when measure finds it narrower.
std::vector<CMFCCtrlList::ST_NAME_FORMS> CMFCCtrlList::NarrowestNameForms(
    const std::vector<CString>& names, const std::vector<bool>& titles,
    const std::function<int(int nRow, const CString&)>& measure)
{
    std::vector<ST_NAME_FORMS> result(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        // A group title runs across the row: it takes no room of the names' column.
        if (i < titles.size() && titles[i])
            continue;
        const CString& strName = names[i];
        const int nLength = strName.GetLength();
        const int nWhole = measure(static_cast<int>(i), strName);
        ST_NAME_FORMS& forms = result[i];
        // The whole name is the form to beat: all its characters as start, no end, its full width.
        forms.narrowest = {nLength, 0, 0, nWhole};
        forms.shortest = forms.narrowest;
        // nPlain becomes the width of the first-word start with no end kept, when that form is
        // shorter than the name; otherwise it stays the whole width.
        forms.nPlain = nWhole;
        // What each other name shares with this one, measured once for every end tried below.
        struct ST_SHARED
        {
            int nStart;
            int nEnd;
            int nLength;
        };
        std::vector<ST_SHARED> others;
        // A name that appears twice can be told apart by no shortening, so it keeps its whole
        // forms; the scan stops at the first twin.
        bool bTwin = false;
        for (size_t j = 0; j < names.size() && !bTwin; ++j) {
            if (j == i || (j < titles.size() && titles[j]))
                continue;
            bTwin = names[j] == strName;
            others.push_back({CommonStart(strName, names[j]), CommonEnd(strName, names[j]), names[j].GetLength()});
        }
        if (bTwin)
            continue;
        // Every end that begins a word, with the blank before it, and none. For each, the narrowest start is
        // one character past the longest start it shares with a name of that end, where that name still
        // holds both; then the start that reads, from its first word, and from its first character.
        std::vector<int> ends = {0};
        for (int n = nLength - 1; n > 0; --n)
            if (WordStartsAt(strName, n))
                ends.push_back(nLength - (strName[n - 1] == ' ' ? n - 1 : n));
        for (const int nEnd : ends) {
            int nApart = 0;
            for (const ST_SHARED& other : others) {
                // Only names that also end in these nEnd characters can be confused with this
                // form. Against "PresetValueCounter2", sharing 18 at the start and none at the
                // end, end 0 gives nApart min(18, 19) + 1 = 19, the whole name, while end 8
                // ignores that name.
                if (other.nEnd < nEnd)
                    continue;
                // The start must pass the shared start by one character, capped by other.nLength -
                // nEnd so that it need not reach into the other's end.
                nApart = std::max(nApart, std::min(other.nStart, other.nLength - nEnd) + 1);
            }
            const CString strEnd = strName.Right(nEnd);
            int nMeasuredStart = -1;
            int nMeasured = 0;
            for (const bool bFirstWord : {true, false}) {
                const int nStart = ReadableStart(strName, nApart, bFirstWord);
                // A start that meets the end would show the whole name, so that form is not tried.
                if (nStart + nEnd >= nLength)
                    continue;
                // Both passes often give the same start, and the text is then measured only once.
                if (nStart != nMeasuredStart)
                    nMeasured = measure(static_cast<int>(i), strName.Left(nStart) + "\u2026" + strEnd);
                nMeasuredStart = nStart;
                if (bFirstWord && nEnd == 0)
                    forms.nPlain = nMeasured;
                ST_NAME_FORM& form = bFirstWord ? forms.narrowest : forms.shortest;
                if (nMeasured < form.nWidth)
                    form = {nStart, nEnd, static_cast<int>(QString::fromUtf8(strEnd.GetString()).size()), nMeasured};
            }
        }
        // A first-word form narrower than every from-first-character form also serves as the
        // shortest, so shortest is never the wider of the two.
        if (forms.narrowest.nWidth < forms.shortest.nWidth)
            forms.shortest = forms.narrowest;
    }
    return result;
}

std::vector<CMFCCtrlList::ST_NAME_FORMS> CMFCCtrlList::NameForms()
{
    std::vector<CString> names;
    std::vector<bool> titles;
    // Rows are read in order, so forms[i] belongs to row i; spanning rows are passed as titles.
    for (int nRow = 0; nRow < GetItemCount(); ++nRow) {
        names.push_back(GetItemText(nRow, 0));
        titles.push_back(GetItemSpansRow(nRow) != FALSE);
    }
    return NarrowestNameForms(names, titles,
                              [this](int nRow, const CString& strText) { return GetTextColumnWidth(nRow, 0, strText); });
}

void CMFCCtrlList::KeepNameEnds(const std::vector<ST_NAME_FORMS>& forms, int nWidth)
{
    for (int nRow = 0; nRow < GetItemCount(); ++nRow) {
        int nKept = 0;
        if (nRow < static_cast<int>(forms.size())) {
            const ST_NAME_FORMS& form = forms[static_cast<size_t>(nRow)];
            // A column narrower than the narrowest form with the first word still shows a form that reads
            // apart where one fits, its start as short as it must be; where none does, the name is cut at
            // its end.
            if (nWidth >= form.nPlain)
                nKept = 0;
            else if (nWidth >= form.narrowest.nWidth)
                nKept = form.narrowest.nEndChars;
            else if (nWidth >= form.shortest.nWidth)
                nKept = form.shortest.nEndChars;
        }
        // Rows beyond forms, and every row when forms is empty, keep no end.
        SetItemKeptEnd(nRow, 0, nKept);
    }
}

void CMFCCtrlList::SetCutTips()
{
    QTreeWidget* pTree = GetTreeWidget();
    if (pTree == nullptr)
        return;
    // A column as wide as its texts need cuts none of them.
    std::vector<bool> shortColumns;
    for (int c = 0; c < GetColumnCount(); ++c)
        shortColumns.push_back(c >= static_cast<int>(m_needed.size()) || GetColumnWidth(c) < m_needed[static_cast<size_t>(c)]);
    for (int nRow = 0; nRow < pTree->topLevelItemCount(); ++nRow) {
        QTreeWidgetItem* pItem = pTree->topLevelItem(nRow);
        for (int c = 0; c < GetColumnCount(); ++c) {
            const CString strText = GetItemText(nRow, c);
            // A group title is cut only when wider than the whole row.
            const bool bShort = GetItemSpansRow(nRow) ? c == 0 : shortColumns[static_cast<size_t>(c)];
            // A tip shows the full text only where the drawn text differs from it, and is written
            // only when it changes.
            const bool bCut = bShort && GetItemDrawnText(nRow, c) != strText;
            const QString strTip = bCut ? QString::fromUtf8(strText.GetString()).trimmed() : QString();
            if (pItem->toolTip(c) != strTip)
                pItem->setToolTip(c, strTip);
        }
    }
}

void CMFCCtrlList::OnUserSized(int nColumn, int nWidth)
{
    // Sections outside the columns are ignored; a recorded width stays the user's and wins in
    // every later fit.
    if (nColumn < 0 || nColumn >= GetColumnCount())
        return;
    m_userWidths.resize(static_cast<size_t>(GetColumnCount()), 0);
    m_userWidths[static_cast<size_t>(nColumn)] = nWidth;
    SetCutTips();
}

int CMFCCtrlList::ApartWidth(const std::vector<ST_NAME_FORMS>& forms, int nNameHead)
{
    // The names' column must hold at least its header and each name's narrowest distinguishing
    // form.
    int nApart = nNameHead;
    for (const ST_NAME_FORMS& form : forms)
        nApart = std::max(nApart, form.narrowest.nWidth);
    return nApart;
}

int CMFCCtrlList::GetLeastWidth()
{
    // Zero until a fit has measured the columns.
    if (m_needed.empty())
        return 0;
    // Measured when asked, not at every fit: the names' forms take a while on long lists.
    if (m_nLeastWidth < 0)
        m_nLeastWidth = m_nKeptWidth + ApartWidth(NameForms(), m_nNameHead);
    return m_nLeastWidth;
}

BOOL CMFCCtrlList::FillList()
{
    // FillList and UpdateValues clear the in-place editor pointer, so a later CommitInPlaceEdit
    // sends nothing.
    m_pInPlaceCtrl = nullptr;
    for (INT_PTR i = 0; i < m_arrParams.GetSize(); ++i) {
        auto* pParam = static_cast<CAppParam*>(m_arrParams.GetAt(i));
        // The marker is "RO" for flag 0x0002, else "EX" for 0x0008, else empty; it picks the row's
        // image.
        const char* pszMarker = pParam->IsFlagsEnable(0x0002) ? "RO" : pParam->IsFlagsEnable(0x0008) ? "EX" : "";
        // Rows are skipped for flag 0x0008 outside expert mode and for 0x0004 outside support
        // mode; flag 0x0001 always skips them.
        if ((pParam->IsFlagsEnable(0x0008) && !IsExpertMode()) ||
            (pParam->IsFlagsEnable(0x0004) && !GetSupportMode()) || pParam->IsFlagsEnable(0x0001))
            continue;
        int nImage = 0;
        // The plug-in's classes take a fixed image by the marker's first letter; other classes ask
        // the resources, and without resources they get image 0.
        if (HasPluginImage(pParam->GetClassNameA()))
            nImage = pszMarker[0] == 'R' ? IMAGE_READ_ONLY : pszMarker[0] == 'E' ? IMAGE_EXPERT : IMAGE_PLAIN;
        else if (m_pResources != nullptr)
            nImage = static_cast<int>(m_pResources->GetImageIndex(pParam, pszMarker));
        // Each row is appended and carries its parameter as item data, which GetRowParam reads
        // back.
        const int nRow = InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, GetItemCount(), pParam->GetName(nullptr), 0,
                                    0, nImage, reinterpret_cast<LPARAM>(pParam));
        if (nRow < 0)
            continue;
        SetItemText(nRow, 1, ValueText(pParam));
        if (m_nColumns == 3)
            SetItemText(nRow, 2, pParam->GetUnit(nullptr));
    }
    // Rows are appended to whatever is there; AfterStore and RunProperties clear the list before
    // calling this.
    SizeColumns();
    ScrollToLeft(*this);
    ShowCurrentHelpText();
    UpdateWindow();
    return TRUE;
}

void CMFCCtrlList::UpdateValues()
{
    m_pInPlaceCtrl = nullptr;
    // Only values change; names, rows and their order stay, so the selection survives a refresh.
    for (int nRow = 0; nRow < GetItemCount(); ++nRow) {
        CAppParam* pParam = GetRowParam(nRow);
        if (pParam == nullptr)
            continue;
        SetItemText(nRow, 1, ValueText(pParam));
    }
    SizeColumns();
    ShowCurrentHelpText();
}

CString CMFCCtrlList::ValueText(CAppParam* pParam) const
{
    // Without flag 0x4000 the formatted value is shown. With it, the cell is empty when a not-read
    // callback is set, and shows "###" otherwise.
    if (!pParam->IsFlagsEnable(0x4000))
        return pParam->GetFmtValue(m_pResources);
    return m_fnNotRead ? CString() : CString("###");
}

CAppParam* CMFCCtrlList::GetRowParam(int nRow) const
{
    // Out-of-range rows, -1 included, give null.
    if (nRow < 0 || nRow >= GetItemCount())
        return nullptr;
    return reinterpret_cast<CAppParam*>(GetItemData(nRow));
}

void CMFCCtrlList::CommitInPlaceEdit()
{
    // The editor gets Enter as a typed character, so it ends its edit through its own character
    // handling.
    if (m_pInPlaceCtrl != nullptr)
        m_pInPlaceCtrl->SendMessage(WM_CHAR, VK_RETURN, 0);
}

BOOL CMFCCtrlList::SelectRow(int nRow)
{
    // A row outside the list leaves the selection as it is.
    if (nRow < 0 || nRow >= GetItemCount())
        return FALSE;
    // One row selected: the one selected before leaves it.
    for (int nOther = GetNextItem(-1, LVNI_SELECTED); nOther >= 0; nOther = GetNextItem(nOther, LVNI_SELECTED))
        if (nOther != nRow)
            SetItemState(nOther, 0, LVIS_SELECTED | LVIS_FOCUSED);
    m_nCurrent = nRow;
    // Selected and focused together: OnItemChanging refuses changes to a row that is selected
    // without focus.
    SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(nRow, FALSE);
    return TRUE;
}

// --- selection, keys, mouse ------------------------------------------------------------

LRESULT CMFCCtrlList::OnItemChanging(NMLISTVIEW* pNM)
{
    // Its own SetItemState below raises this notification again; the flag lets that one pass.
    if (m_bInSelChange)
        return 0;
    // Returning 1 refuses the change, so a row selected but not focused keeps its state.
    if ((pNM->uOldState & LVIS_SELECTED) && !(pNM->uOldState & LVIS_FOCUSED))
        return 1;
    // Before a row becomes selected or focused, the previous current row loses both, keeping a
    // single selection.
    if (pNM->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) {
        m_bInSelChange = TRUE;
        if (m_nCurrent >= 0 && m_nCurrent < GetItemCount() && m_nCurrent != pNM->iItem)
            SetItemState(m_nCurrent, 0, LVIS_SELECTED | LVIS_FOCUSED);
        m_bInSelChange = FALSE;
    }
    return 0;
}

void CMFCCtrlList::OnItemChanged(NMLISTVIEW* pNM)
{
    // Only a newly selected row moves m_nCurrent and the help text; deselections and focus changes
    // do not.
    if ((pNM->uNewState & LVIS_SELECTED) && !(pNM->uOldState & LVIS_SELECTED)) {
        m_nCurrent = pNM->iItem;
        ShowHelpText(GetRowParam(pNM->iItem));
    }
}

void CMFCCtrlList::ShowHelpText(CAppParam* pParam)
{
    CWnd* pParent = GetParent();
    CWnd* pHelp = pParent != nullptr ? pParent->GetDlgItem(IDC_HELP_TEXT) : nullptr;
    // Without the parent's help control, or without a parameter, nothing changes.
    if (pHelp == nullptr || pParam == nullptr)
        return;
    CString strText = CAppTools::FormatReturn(pParam->GetHelp());
    // For a parameter marked with 0x4000, the callback's reason follows the help on a new line, or
    // stands alone when there is no help.
    if (m_fnNotRead && pParam->IsFlagsEnable(0x4000)) {
        const CString strReason = m_fnNotRead(pParam);
        if (!strReason.IsEmpty())
            strText = strText.IsEmpty() ? strReason : strText + "\r\n" + strReason;
    }
    // Rewritten only when it changes, so that a polled page does not flicker.
    if (pHelp->GetWindowText() != strText)
        pHelp->SetWindowText(strText);
}

void CMFCCtrlList::ShowCurrentHelpText()
{
    // The selected row's reason follows its value when a read changes it.
    if (m_fnNotRead && m_nCurrent >= 0 && m_nCurrent < GetItemCount() &&
        (GetItemState(m_nCurrent, LVIS_SELECTED) & LVIS_SELECTED) != 0)
        ShowHelpText(GetRowParam(m_nCurrent));
}

BOOL CMFCCtrlList::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // These are list notifications reflected from the parent: a double click opens the properties,
    // selection changes are handled here, and the rest go to the base class.
    if (message == WM_NOTIFY && lParam != 0) {
        auto* pHeader = reinterpret_cast<NMHDR*>(lParam);
        LRESULT lResult = 0;
        switch (pHeader->code) {
        case NM_DBLCLK:
            GuardedPageCall("parameter list", [&] { OnProperties(); });
            break;
        case LVN_ITEMCHANGING:
            GuardedPageCall("parameter list", [&] { lResult = OnItemChanging(reinterpret_cast<NMLISTVIEW*>(lParam)); });
            break;
        case LVN_ITEMCHANGED:
            GuardedPageCall("parameter list", [&] { OnItemChanged(reinterpret_cast<NMLISTVIEW*>(lParam)); });
            break;
        default:
            return CListCtrlStyled::OnChildNotify(message, wParam, lParam, pResult);
        }
        // For LVN_ITEMCHANGING, lResult carries OnItemChanging's answer, so 1 refuses the change;
        // for the others it is 0.
        if (pResult != nullptr)
            *pResult = lResult;
        return TRUE;
    }
    return CListCtrlStyled::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CMFCCtrlList::OnCommand(WPARAM wParam, LPARAM lParam)
{
    const UINT nId = LOWORD(wParam);
    // Menu commands arrive with lParam 0, and a read-only list swallows them. Edit goes through
    // the F2 path, so it opens the same editor as the key.
    if (lParam == 0 && (nId == ID_MENU_PROPERTIES || nId == ID_MENU_EDIT)) {
        if (!m_bReadOnly)
            GuardedPageCall("parameter list menu", [&] {
                if (nId == ID_MENU_PROPERTIES)
                    OnProperties();
                else
                    OnKeyDown(VK_F2, 1, 0);
            });
        return TRUE;
    }
    return CListCtrlStyled::OnCommand(wParam, lParam);
}

void CMFCCtrlList::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Space opens the current row's properties and F2 an editor on its value; other keys go to the
    // list.
    if (nChar == VK_SPACE) {
        GuardedPageCall("parameter list", [&] { OnProperties(); });
        return;
    }
    if (nChar == VK_F2) {
        GuardedPageCall("parameter list", [&] { EditSubItem(m_nCurrent, 1); });
        return;
    }
    CListCtrlStyled::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CMFCCtrlList::OnLButtonDown(UINT nFlags, CPoint point)
{
    BOOL bEdited = FALSE;
    // A click opens an editor only on the row already current, in the column under the point: the
    // first click selects, a second one edits.
    GuardedPageCall("parameter list", [&] {
        if ((GetStyle() & LVS_TYPEMASK) != LVS_REPORT)
            return;
        const int nRow = HitTest(point);
        if (nRow < 0 || nRow != m_nCurrent)
            return;
        CRect rcRow;
        if (!GetItemRect(nRow, &rcRow, LVIR_BOUNDS))
            return;
        // Column edges are summed from the row's left edge, which moves with the horizontal
        // scroll.
        int x = rcRow.left;
        for (int nColumn = 0; nColumn < GetColumnCount(); ++nColumn) {
            const int nWidth = GetColumnWidth(nColumn);
            if (point.x >= x && point.x <= x + nWidth) {
                bEdited = EditSubItem(nRow, nColumn);
                return;
            }
            x += nWidth;
        }
    });
    // A click that opened no editor refits the columns, then selects as usual.
    if (!bEdited) {
        FitColumnsToView();
        CListCtrlStyled::OnLButtonDown(nFlags, point);
    }
}

void CMFCCtrlList::OnSetFocus(CWnd* pOldWnd)
{
    CListCtrlStyled::OnSetFocus(pOldWnd);
    // The current row comes back into view when the list regains the focus; partly visible is
    // enough.
    if (m_nCurrent >= 0 && m_nCurrent < GetItemCount())
        EnsureVisible(m_nCurrent, TRUE);
}

void CMFCCtrlList::OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar)
{
    // Taking the focus first makes an open editor lose it, so the editor ends its edit before the
    // list scrolls under it.
    SetFocus();
    CListCtrlStyled::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CMFCCtrlList::OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar)
{
    // As for the horizontal bar: an open editor ends before the list scrolls.
    SetFocus();
    CListCtrlStyled::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CMFCCtrlList::PopupMenu()
{
    // Without the menu or the button there is nothing to show or nowhere to anchor it.
    if (!m_menuOptions.IsValid() || m_btnMenu.m_hWnd == nullptr)
        return;
    CRect rc;
    m_btnMenu.GetWindowRect(&rc);
    // The menu opens under the button's left corner, and its commands go to this list.
    m_menuOptions.TrackPopupMenu(TPM_RIGHTBUTTON, rc.left, rc.bottom, this);
}

// --- in-place editing ----------------------------------------------------------------

BOOL CMFCCtrlList::EnsureColumnVisible(int nColumn, BOOL bPartialOK)
{
    CHeaderCtrl* pHeader = GetHeaderCtrl();
    CRect rcColumn;
    if (pHeader == nullptr || !pHeader->GetItemRect(nColumn, &rcColumn))
        return FALSE;
    CRect rcClient;
    GetClientRect(&rcClient);
    const int nOffset = GetScrollPos(SB_HORZ);
    // The header's rect is in content coordinates; subtracting the scroll position puts it in
    // client coordinates.
    rcColumn.OffsetRect(-nOffset, 0);
    if (bPartialOK && rcColumn.right > rcClient.left && rcColumn.left < rcClient.right)
        return TRUE;
    // A column that fits and overhangs the right edge scrolls just enough to show its right edge;
    // any other column is scrolled to the left edge. With the client at 0..300 and the column at
    // 250..350, the list scrolls 50.
    if (rcColumn.Width() <= rcClient.Width() && rcColumn.left >= rcClient.left && rcColumn.right > rcClient.right)
        Scroll(CSize(rcColumn.right - rcClient.right, 0));
    else if (rcColumn.left != rcClient.left)
        Scroll(CSize(rcColumn.left - rcClient.left, 0));
    return TRUE;
}

BOOL CMFCCtrlList::InPlaceRect(int nRow, int nColumn, int nMinWidth, CRect& rect)
{
    // Columns outside the list, or narrower than nMinWidth, get no editor.
    if (nColumn < 0 || nColumn >= GetColumnCount() || GetColumnWidth(nColumn) < nMinWidth)
        return FALSE;
    // A fit shows every column: the cell is in view, and the list is not scrolled to it.
    EnsureColumnVisible(nColumn, TRUE);
    EnsureVisible(nRow, TRUE);
    if (!GetItemRect(nRow, &rect, LVIR_BOUNDS))
        return FALSE;
    // The cell's left is the row's left plus the widths before it, then 4 pixels in. Its right
    // stops 3 pixels short of the column's end and never passes the client area.
    for (int i = 0; i < nColumn; ++i)
        rect.left += GetColumnWidth(i);
    rect.left += 4;
    CRect rcClient;
    GetClientRect(&rcClient);
    rect.right = std::min<LONG>(rect.left + GetColumnWidth(nColumn) - 3, rcClient.right);
    return TRUE;
}

void CMFCCtrlList::RoomForEditor(CRect& rect, int nWidth)
{
    // The editor lies over the cells right of its own while it is open; the columns keep the widths the
    // fit gave them, so that whatever way the edit ends the list reads as before.
    CRect rcClient;
    GetClientRect(&rcClient);
    // The rectangle only ever widens, and never past the client's right edge.
    if (rect.Width() < nWidth)
        rect.right = std::min<LONG>(rect.left + nWidth, rcClient.right);
}

BOOL CMFCCtrlList::EditSubItem(int nRow, int nColumn)
{
    // Taking the focus first ends any editor still open, through its focus loss, before a new one
    // opens; the repaint clears what it covered.
    SetFocus();
    Invalidate(TRUE);
    UpdateWindow();
    CAppParam* pParam = GetRowParam(nRow);
    // A read-only list, a parameter with flag 0x0002 or 0x0040, or any column but the value column
    // refuses an editor.
    if (m_bReadOnly || pParam == nullptr || pParam->IsFlagsEnable(0x0002) || pParam->IsFlagsEnable(0x0040) ||
        nColumn != 1)
        return FALSE;
    // Row and column are kept for StoreInPlaceValue, and for Tab to step on from.
    m_nInPlaceRow = nRow;
    m_nInPlaceCol = nColumn;
    const CString strClass = pParam->GetClassNameA();
    LVCOLUMN column{};
    column.mask = LVCF_FMT;
    GetColumn(nColumn, &column);
    DWORD dwAlign = 0;
    // The edit aligns its text as the column does.
    if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_RIGHT)
        dwAlign = ES_RIGHT;
    else if ((column.fmt & LVCFMT_JUSTIFYMASK) == LVCFMT_CENTER)
        dwAlign = ES_CENTER;
    const DWORD dwEditStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | dwAlign;
    CRect rc;

    if (strClass == "CAppParamValue") {
        if (!InPlaceRect(nRow, nColumn, 5, rc))
            return FALSE;
        // The editor is made with new and marked in place before Create, so that its window's
        // destruction deletes it; if Create fails it is deleted here instead.
        auto* pEdit = new CMFCCtrlEditString(static_cast<CAppParamValue*>(pParam)->GetTextLimit());
        pEdit->SetIsEditInPlace(TRUE);
        if (!pEdit->Create(dwEditStyle, rc, this, ID_EDIT_INPLACE)) {
            delete pEdit;
            return FALSE;
        }
        m_pInPlaceCtrl = pEdit;
        // SetValue sets the text the editor compares against, so Enter on an unchanged text stores
        // nothing.
        pEdit->SetValue(GetItemText(nRow, nColumn));
        pEdit->SetSel(0, -1);
        pEdit->SetFocus();
        return TRUE;
    }
    if (IsEnumClass(strClass)) {
        if (!InPlaceRect(nRow, nColumn, 10, rc))
            return FALSE;
        CRect rcClient;
        GetClientRect(&rcClient);
        // rc.left minus the 4 pixels InPlaceRect added is the cell's left edge; a cell starting
        // outside the client area gets no list.
        if (rc.left - 4 < rcClient.left || rc.left - 4 > rcClient.right)
            return FALSE;
        auto* pEnum = static_cast<CAppParamEnumSingle*>(pParam);
        CStringList entries;
        for (UINT i = 0; i < pEnum->GetCount(); ++i) {
            DWORD dwValue = 0;
            CString strText;
            pEnum->GetEntry(i, dwValue, strText);
            entries.AddTail(strText);
        }
        const int nRowHeight = rc.Height();
        // The box grows 20 pixels past the cell, over the cells to its right where needed.
        RoomForEditor(rc, rc.Width() + 20);
        // The combo is created six rows tall; the closed box is then resized to the row height
        // plus 6.
        CRect rcDrop(rc.left, rc.top, rc.right, rc.top + 6 * nRowHeight);
        auto* pCombo = new CMFCCtrlCombo;
        pCombo->SetIsEditInPlace(TRUE);
        if (!pCombo->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | CBS_DROPDOWNLIST | CBS_DISABLENOSCROLL, rcDrop, this,
                            ID_COMBO_INPLACE)) {
            delete pCombo;
            return FALSE;
        }
        m_pInPlaceCtrl = pCombo;
        // FillList records the current entry as the one EndEdit compares against.
        pCombo->FillList(entries, static_cast<int>(pEnum->GetCurrentIndex()));
        // The open list drops as far as its entries and the screen allow by itself here; the
        // closed box keeps the row's height.
        pCombo->SetWindowPos(nullptr, 0, 0, rc.Width(), nRowHeight + 6, SWP_NOMOVE | SWP_NOZORDER);
        pCombo->SetFocus();
        return TRUE;
    }
    // Numeric and address parameters go to EditSpecial; any other class gets no editor.
    return EditSpecial(pParam, strClass, nRow, nColumn, dwEditStyle);
}

void CMFCCtrlList::LeaveList(CWnd* pParent, BOOL bPrevious)
{
    // The dialog steps from the list itself (the editor closes as the list takes the focus).
    SetFocus();
    if (pParent != nullptr)
        pParent->SendMessage(WM_NEXTDLGCTL, bPrevious ? 1 : 0, 0);
}

void CMFCCtrlList::OnEditInPlaceTab()
{
    const int nColumns = GetColumnCount();
    // Shift held with Tab steps backwards.
    const BOOL bBack = GetKeyState(VK_SHIFT) < 0;
    int nRow = m_nInPlaceRow;
    int nColumn = m_nInPlaceCol;
    CWnd* pParent = GetParent();
    // Cells are tried one by one until one opens an editor. Backwards, column 0 is never tried, so
    // a row's first try is its last column. Forwards, column 0 is tried and refused, so a
    // two-column list goes from row 3's value to row 4's. Past either end the focus leaves the
    // list.
    for (;;) {
        if (bBack) {
            --nColumn;
            if (nColumn < 1) {
                --nRow;
                nColumn = nColumns - 1;
            }
            if (nRow < 0) {
                LeaveList(pParent, TRUE);
                return;
            }
        } else {
            ++nColumn;
            if (nColumn >= nColumns) {
                ++nRow;
                nColumn = 0;
            }
            if (nRow >= GetItemCount()) {
                LeaveList(pParent, FALSE);
                return;
            }
        }
        if (EditSubItem(nRow, nColumn))
            return;
    }
}

BOOL CMFCCtrlList::EndCurrentEdit(CString strText)
{
    // The editor pointer is cleared even when the store fails, and the columns are refitted to the
    // new value; the result tells the editor whether to restore its first text.
    const BOOL bStored = StoreInPlaceValue(strText);
    m_pInPlaceCtrl = nullptr;
    FitColumnsToView();
    ScrollToLeft(*this);
    return bStored;
}

BOOL CMFCCtrlList::StoreInPlaceValue(const CString& strText)
{
    // With no recorded row, the current row is used.
    const int nRow = m_nInPlaceRow >= 0 ? m_nInPlaceRow : m_nCurrent;
    CAppParam* pParam = GetRowParam(nRow);
    // Only item data that really is a CAppParam is stored into.
    if (pParam == nullptr || CAppDynamic::GetPtrClass(RUNTIME_CLASS(CAppParam), pParam) == nullptr)
        return FALSE;
    CAppVariant vText(strText);
    std::unique_ptr<CAppRuleCheckParam> pRule = LoadCheckRule(m_pResources, pParam);
    const CString strClass = pParam->GetClassNameA();

    if (IsNumericClass(strClass)) {
        if (pRule && !pRule->IsValueValid(vText))
            return FALSE;
        auto* pNumeric = static_cast<CAppParamNumeric*>(pParam);
        auto* pEip = strClass == "CUserParamNumericEIP" ? static_cast<CUserParamNumericEIP*>(pParam) : nullptr;
        // Parameters of this class whose descriptor has bit 0x0004 are edited scaled. The text
        // must pass IsScaledText, read wholly as a float, lie between the scaled minimum and
        // maximum, and parse back to a raw value; otherwise the interval is shown and nothing is
        // stored.
        if (pEip != nullptr && (pEip->GetDescriptor() & 0x0004) != 0) {
            const CString strMin = pEip->FormatScaledValue(pNumeric->GetMinValue(), nullptr);
            const CString strMax = pEip->FormatScaledValue(pNumeric->GetMaxValue(), nullptr);
            float fMin = 0;
            float fMax = 0;
            float fValue = 0;
            CAppVariant vRaw;
            if (!CUserParamNumericEIP::IsScaledText(strText) || !ReadFloat(strText, fValue) ||
                !ReadFloat(strMin, fMin) || !ReadFloat(strMax, fMax) || fValue < fMin || fValue > fMax ||
                !pEip->ParseScaledValue(strText, vRaw)) {
                ShowInterval(strMin, strMax);
                return FALSE;
            }
            pNumeric->SetValue(vRaw);
        } else {
            CAppVariant vMin = pNumeric->GetMinValue();
            CAppVariant vMax = pNumeric->GetMaxValue();
            const UINT nType = static_cast<UINT>(pNumeric->GetType());
            // A text that DropsFraction flags for this type is refused with its own message,
            // showing the text and the range.
            if (CMFCCtrlEditNumeric::DropsFraction(strText, nType)) {
                CAppTools::MessageBoxA(CheckedFormat(LoadPagesString(IDS_PAGES_WHOLE_NUMBER).GetString(),
                                                     strText.GetString(), static_cast<CString>(vMin).GetString(),
                                                     static_cast<CString>(vMax).GetString()),
                                       MB_ICONEXCLAMATION | MB_OK);
                return FALSE;
            }
            BOOL bStored = FALSE;
            try {
                CAppVariant vValue = vText;
                // ChangeTypeThrow converts the text to the parameter's type. A text that cannot
                // convert throws, and like a value outside the range it is refused with the
                // interval.
                vValue.ChangeTypeThrow(static_cast<USHORT>(nType));
                if (!(vValue < vMin) && !(vMax < vValue)) {
                    pNumeric->SetValue(vValue);
                    // m_nInPlaceBase, recorded when the editor opened, is stored with the value.
                    pNumeric->SetBase(m_nInPlaceBase, m_pResources);
                    bStored = TRUE;
                }
            } catch (...) {
                bStored = FALSE;
            }
            if (!bStored) {
                ShowInterval(static_cast<CString>(vMin), static_cast<CString>(vMax));
                return FALSE;
            }
        }
    } else if (strClass == "CAppParamValue") {
        if (pRule && !pRule->IsValueValid(vText))
            return FALSE;
        pParam->SetValue(vText);
    } else if (IsEnumClass(strClass)) {
        auto* pEnum = static_cast<CAppParamEnumSingle*>(pParam);
        BOOL bFound = FALSE;
        // The text is matched against the entries' texts; the first match stores its value once
        // the rule accepts it.
        for (UINT i = 0; i < pEnum->GetCount() && !bFound; ++i) {
            DWORD dwValue = 0;
            CString strEntry;
            pEnum->GetEntry(i, dwValue, strEntry);
            if (strEntry != strText)
                continue;
            bFound = TRUE;
            CAppVariant vValue;
            vValue = static_cast<ULONG>(dwValue);
            if (pRule && !pRule->IsValueValid(vValue))
                return FALSE;
            pEnum->SetValue(static_cast<ULONG>(dwValue));
        }
        // A text of no entry stores nothing.
        if (!bFound)
            return TRUE;
    } else if (strClass == "CAppParamAddress") {
        // The address is stored from m_arrInPlaceBytes, not from strText, after the rule checks
        // those bytes.
        if (pRule && !pRule->IsDataValid(m_arrInPlaceBytes))
            return FALSE;
        pParam->SetData(m_arrInPlaceBytes);
    } else {
        // Any other class stores nothing and refuses.
        return FALSE;
    }
    // Only a store that ran reaches AfterStore; an unmatched enum text returned TRUE before it.
    AfterStore(pParam, nRow);
    return TRUE;
}

void CMFCCtrlList::AfterStore(CAppParam* pParam, int nRow)
{
    // A stored value counts as read: flag 0x4000 is cleared so the cell shows the value again.
    if (m_fnNotRead)
        pParam->ModifyFlags(0x4000, 0);
    // In notify mode 1 the parent gets WM_USER with the parameter and row; otherwise the rows are
    // rebuilt. Either way, the row is selected again by its index.
    if (m_nNotify == 1) {
        if (CWnd* pParent = GetParent())
            pParent->SendMessage(WM_USER, reinterpret_cast<WPARAM>(pParam), static_cast<LPARAM>(nRow));
    } else {
        DeleteAllItems();
        FillList();
    }
    SelectRow(nRow);
}

// --- properties dialog ----------------------------------------------------------------

BOOL CMFCCtrlList::CanEditParam(CAppParam* pParam)
{
    if (pParam == nullptr)
        return FALSE;
    // This key is editable whatever its flags, and even without resources.
    if (pParam->GetKey() == "EXP_CONN_PATH")
        return TRUE;
    // Otherwise flags 0x0002 and 0x0040 refuse, and the resources decide whether the parameter has
    // properties.
    if (pParam->IsFlagsEnable(0x0002) || pParam->IsFlagsEnable(0x0040))
        return FALSE;
    return m_pResources != nullptr && m_pResources->IsProperties(pParam, nullptr);
}

UINT CMFCCtrlList::RunProperties(CAppParam* pParam, CAppSheet* pSheet)
{
    // The debug sheet opens with either Shift key under the resources' debug flag.
    if (m_pResources->IsFlagsEnable(CAppResources::EN_MODE_DEBUG) && GetKeyState(VK_SHIFT) < 0) {
        m_pResources->OnDebug(pParam, nullptr);
        return CAppSheet::EN_RESULT_CANCEL;
    }
    const UINT nResult = m_pResources->OnProperties(pParam, pSheet);
    // Any result but cancel means the sheet may have changed the value: the parent is told in
    // notify mode 1, and otherwise the rows are rebuilt.
    if (nResult != CAppSheet::EN_RESULT_CANCEL) {
        if (m_nNotify == 1) {
            if (CWnd* pParent = GetParent())
                pParent->SendMessage(WM_USER, reinterpret_cast<WPARAM>(pParam), static_cast<LPARAM>(m_nCurrent));
        } else {
            DeleteAllItems();
            FillList();
        }
    }
    return nResult;
}

void CMFCCtrlList::OnProperties()
{
    if (m_bReadOnly)
        return;
    // One sheet is reused as the user steps with Next and Previous; its buttons are enabled only
    // where the neighbouring row could be edited.
    CAppSheet sheet(0);
    int nRow = m_nCurrent;
    for (;;) {
        CAppParam* pParam = GetRowParam(nRow);
        // Stepping stops at a row that cannot be edited, or past either end where GetRowParam
        // gives null; a row that exists is then selected.
        if (!CanEditParam(pParam)) {
            if (nRow >= 0 && nRow < GetItemCount()) {
                SelectRow(nRow);
                SetFocus();
            }
            return;
        }
        SelectRow(nRow);
        sheet.EnableNext(CanEditParam(GetRowParam(nRow + 1)));
        sheet.EnablePrevious(CanEditParam(GetRowParam(nRow - 1)));
        const UINT nResult = RunProperties(pParam, &sheet);
        if (nResult == CAppSheet::EN_RESULT_NEXT) {
            ++nRow;
        } else if (nResult == CAppSheet::EN_RESULT_PREVIOUS) {
            --nRow;
        } else {
            // OK and Cancel reselect the row and give the list the focus; any other result just
            // ends the loop.
            if (nResult == CAppSheet::EN_RESULT_OK || nResult == CAppSheet::EN_RESULT_CANCEL) {
                SelectRow(nRow);
                SetFocus();
            }
            return;
        }
    }
}

int CMFCCtrlList::PartWidth(const CString& strSeparator, const CString& strFormat, int nMax)
{
    // 25 pixels a part, or what the list's font needs for the largest part, its
    // separator and the part edit's margins.
    CClientDC dc(this);
    if (GetFont() != nullptr)
        dc.SelectObject(GetFont());
    // A format holding X in either case means hexadecimal parts: with nMax 255 the largest part is
    // "FF", otherwise "255".
    CString strUpper = strFormat;
    strUpper.MakeUpper();
    const CString strLargest = CheckedFormat(strUpper.Find('X') >= 0 ? "%X" : "%d", std::max(0, nMax));
    const int nNeeded = dc.GetTextExtent(strLargest).cx + dc.GetTextExtent(strSeparator).cx + 12;
    // The separator's width and 12 pixels of margins are added, and a part is never narrower than
    // 25 pixels.
    return std::max(25, nNeeded);
}

BOOL CMFCCtrlList::EditSpecial(CAppParam* pParam, const CString& strClass, int nRow, int nColumn, DWORD dwEditStyle)
{
    CRect rc;
    if (IsNumericClass(strClass)) {
        if (!InPlaceRect(nRow, nColumn, 5, rc))
            return FALSE;
        auto* pNumeric = static_cast<CAppParamNumeric*>(pParam);
        // The square base button beside the edit, in the cell when the value leaves it room, else over
        // the cells right of it.
        const int nValue = GetTextColumnWidth(nRow, nColumn, GetItemText(nRow, nColumn));
        RoomForEditor(rc, std::max<int>(rc.Width(), nValue + rc.Height()));
        rc.right -= rc.Height();
        CAppVariant vValue;
        pNumeric->GetValue(vValue);
        // For this class, a value that FormatScaledValue reports as scaled is shown as its scaled
        // text.
        if (strClass == "CUserParamNumericEIP") {
            BOOL bScaled = FALSE;
            const CString strScaled = static_cast<CUserParamNumericEIP*>(pParam)->FormatScaledValue(vValue, &bScaled);
            if (bScaled)
                vValue = CAppVariant(strScaled);
        }
        const CAppTools::EN_BASE nBase = pNumeric->GetBase(m_pResources);
        // The base the cell shows now: Enter with the text and this base unchanged stores nothing.
        m_nInPlaceBase = nBase;
        // The editor is made with new and deleted here if Create fails.
        auto* pEdit = new CMFCCtrlEditNumeric(TRUE, pNumeric->GetTextLimit());
        pEdit->SetInPlace(TRUE);
        if (!pEdit->Create(dwEditStyle, rc, this, ID_EDIT_INPLACE)) {
            delete pEdit;
            return FALSE;
        }
        m_pInPlaceCtrl = pEdit;
        pEdit->SetValue(vValue);
        // SetStart gets the text the cell shows.
        pEdit->SetStart(pNumeric->GetFmtValue(m_pResources));
        pEdit->SetValideBase(pNumeric->GetAllowedBases(m_pResources));
        pEdit->SetBase(nBase);
        pEdit->SetSel(0, -1);
        pEdit->SetFocus();
        return TRUE;
    }
    if (strClass == "CAppParamAddress") {
        auto* pAddress = static_cast<CAppParamAddress*>(pParam);
        const int nParts = pAddress->GetPartNumber();
        // The control holds ten part edits; a count from the profile outside 1..10 opens nothing.
        if (nParts < 1 || nParts > static_cast<int>(CMFCMaskAddrCtl::MAX_PARTS))
            return FALSE;
        if (!InPlaceRect(nRow, nColumn, 5, rc))
            return FALSE;
        CByteArray arrBytes;
        pAddress->GetData(arrBytes);
        CString strSeparator;
        pAddress->GetSeparator(strSeparator);
        CString strFormat;
        pAddress->GetFormat(strFormat);
        // The control gets one part width for each part. It uses the separator's first character,
        // or '.' when there is none, and a negative maximum counts as 0.
        RoomForEditor(rc, PartWidth(strSeparator, strFormat, pAddress->GetMax()) * nParts);
        auto* pCtl = new CMFCMaskAddrCtl(static_cast<UINT>(nParts), strSeparator.IsEmpty() ? '.' : strSeparator[0],
                                         strFormat, static_cast<UINT>(std::max(0, pAddress->GetMax())));
        pCtl->SetInPlace(TRUE);
        if (!pCtl->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, rc, this, ID_ADDRESS_INPLACE)) {
            delete pCtl;
            return FALSE;
        }
        m_pInPlaceCtrl = pCtl;
        pCtl->SetFont(GetFont(), TRUE);
        pCtl->SendMessage(WM_SIZE, 0, MAKELPARAM(rc.Width(), rc.Height()));
        pCtl->SetAddress(arrBytes);
        // Both the shown address and the start get the current bytes.
        pCtl->SetStart(arrBytes);
        pCtl->SetFocus();
        return TRUE;
    }
    return FALSE;
}
