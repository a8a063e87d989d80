// CMFCCtrlList: the parameter list of the device pages. One row per bound
// parameter (name, formatted value, unit); the value is edited in place by
// an editor chosen by the parameter's class, or in the parameter's
// properties dialog; every value goes through the parameter's SYS_VALID rule
// and, for numbers, a range check before it is stored.
#pragma once

#include "vantor/AppCtrlList.h"
#include "vantor/AppTools.h"

#include "platform/Collections.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Menu.h"

#include <QPointer>

#include <functional>
#include <vector>

class CAppParam;
class CAppParamGroup;
class CAppResources;
class CMFCCtrlList;
class CHeaderDragWatch;

// The "..." button at the list's top-right corner; its click opens the list's options menu.
class CMFCCtrlListMenuButton : public CButton
{
public:
    CMFCCtrlList* m_pList = nullptr;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
};

class CMFCCtrlList : public CListCtrlStyled
{
public:
    enum : UINT {
        ID_MENU_BUTTON = 2000, ID_EDIT_INPLACE = 2001, ID_COMBO_INPLACE = 2002, ID_ADDRESS_INPLACE = 2003,
        ID_MENU_PROPERTIES = 32773, ID_MENU_EDIT = 32774, IDC_HELP_TEXT = 13515
    };
    // Image indexes of the plug-in's own parameter classes.
    enum : int { IMAGE_EXPERT = 17, IMAGE_PLAIN = 41, IMAGE_READ_ONLY = 53 };
    using PFN_SIZE_COLUMNS = void (*)(CMFCCtrlList* pList);

    CMFCCtrlList();
    ~CMFCCtrlList() override;

    // Binding and filling.
    void InitColumns(int nMode);
    void SetParamGroup(PFN_SIZE_COLUMNS pfnSize, CAppParamGroup* pGroup, CAppResources* pResources);
    void SetParamKeys(PFN_SIZE_COLUMNS pfnSize, CAppParamGroup* pGroup, CStringArray& keys, CAppResources* pResources);
    void SetParamArray(PFN_SIZE_COLUMNS pfnSize, CPtrArray& params, CAppResources* pResources, int nNotify);
    BOOL FillList();
    void UpdateValues();
    BOOL DeleteAllItems();
    void SetImageList(CImageList* pImageList);
    void SetOptionsButton(BOOL bButton) { m_bMenuButton = bButton; }
    void SetReadOnly(BOOL bReadOnly) { m_bReadOnly = bReadOnly; }
    // Why a row's value was not read (flag 0x4000). With a reason given, such a row shows its value empty
    // instead of "###", and the description box shows the reason under the row's help text; a value the
    // user stores in it is known from then on.
    using NotReadReason = std::function<CString(CAppParam* pParam)>;
    void SetNotReadReason(NotReadReason fnReason) { m_fnNotRead = std::move(fnReason); }
    // The value column's text of a parameter.
    CString ValueText(CAppParam* pParam) const;
    BOOL IsReadOnly() const { return m_bReadOnly; }
    void CommitInPlaceEdit();
    CAppParam* GetRowParam(int nRow) const;
    int GetCurrentRow() const { return m_nCurrent; }
    BOOL SelectRow(int nRow);

    // The in-place editors' side.
    int GetInPlaceRow() const { return m_nInPlaceRow; }
    int GetInPlaceColumn() const { return m_nInPlaceCol; }
    void SetInPlaceBase(CAppTools::EN_BASE nBase) { m_nInPlaceBase = nBase; }
    CAppTools::EN_BASE GetInPlaceBase() const { return m_nInPlaceBase; }
    void SetInPlaceArray(const CByteArray& arrBytes) { m_arrInPlaceBytes.Copy(arrBytes); }
    void OnEditInPlaceTab();
    // TRUE when the text was stored; FALSE leaves the editor open.
    BOOL EndCurrentEdit(CString strText);
    void OnExitInPlaceControl() { m_pInPlaceCtrl = nullptr; }
    CWnd* GetInPlaceCtrl() const { return m_pInPlaceCtrl; }
    // Opens the editor of a cell; whether one opened.
    BOOL EditSubItem(int nRow, int nColumn);
    // The properties dialog of the selected row, stepping with Previous and Next.
    void OnProperties();
    BOOL EnsureColumnVisible(int nColumn, BOOL bPartialOK);
    CMenu* GetOptionsMenu() { return &m_menuOptions; }
    CButton* GetMenuButton() { return &m_btnMenu; }
    void PopupMenu();

    // Fits the columns to the list as it is now (after its owner resized it); see FitColumnsToView.
    void FitToView() { FitColumnsToView(); }
    // The list's width at which each column shows its texts whole, as the last fit measured them.
    int GetWholeWidth() const { return m_nWholeWidth; }
    // The least width at which the list keeps its heads, units and numbers whole and every name in its
    // narrowest form, as the last fit measured them: what its owner leaves it when it takes room from it.
    int GetLeastWidth();

    // A form of a name that reads apart from every other name of its list: its first nStart bytes, "…" and
    // its last nEnd bytes (nEndChars characters, an end that begins a word; 0: none), nWidth the width it
    // needs. Its start never stops inside a number.
    struct ST_NAME_FORM
    {
        int nStart = 0;
        int nEnd = 0;
        int nEndChars = 0;
        int nWidth = 0;
    };
    // A name's narrowest forms: the one whose start shows at least its first word, and the one whose start
    // may be as short as its first character, for a column too narrow for the first. nPlain is the width of
    // the narrowest start of at least the first word alone, cut at its end. A name no form tells apart (one
    // identical to another) keeps its whole text, and a group title takes no room.
    struct ST_NAME_FORMS
    {
        ST_NAME_FORM narrowest;
        ST_NAME_FORM shortest;
        int nPlain = 0;
    };
    // Each name's narrowest forms; titles marks the group titles, measure gives the width a row's text needs.
    static std::vector<ST_NAME_FORMS> NarrowestNameForms(const std::vector<CString>& names,
                                                         const std::vector<bool>& titles,
                                                         const std::function<int(int nRow, const CString&)>& measure);

    void PreSubclassWindow() override;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnSetFocus(CWnd* pOldWnd) override;
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override;

private:
    void BindParam(CAppParam* pParam);
    void SizeColumns();
    // Each row reads across, its name beside its value and unit, none past the list's edge. The column
    // heads, the units and the numbers are whole and get their room first; then the names give up what
    // the values need, down to what tells each from the others; then the text values are cut at their
    // ends. Group titles run across the row and size no column. A column the user sized keeps its width,
    // and every text cut short shows whole in its tip.
    void FitColumnsToView();
    // A group title: a bold row with a name and nothing beside it. Such a row runs across the list.
    BOOL IsTitleRow(int nRow);
    // Marks each group title as a row that runs across the list; whether any changed.
    BOOL MarkTitleRows();
    // The rows' narrowest name forms, measured in the list's cells.
    std::vector<ST_NAME_FORMS> NameForms();
    // The room the names need to read apart: the widest narrowest form, or the names' head.
    static int ApartWidth(const std::vector<ST_NAME_FORMS>& forms, int nNameHead);
    // Each row's kept end for a name column nWidth wide: none where its start alone reads apart, else the end
    // of its narrowest form that fits, none where no form fits.
    void KeepNameEnds(const std::vector<ST_NAME_FORMS>& forms, int nWidth);
    // Each cell's tip: its whole text while it is drawn cut short, none otherwise.
    void SetCutTips();
    // The width the user dragged a column to, kept while the list lives (0: none).
    void OnUserSized(int nColumn, int nWidth);
    BOOL StoreInPlaceValue(const CString& strText);
    void AfterStore(CAppParam* pParam, int nRow);
    BOOL CanEditParam(CAppParam* pParam);
    UINT RunProperties(CAppParam* pParam, CAppSheet* pSheet);
    LRESULT OnItemChanging(NMLISTVIEW* pNM);
    void OnItemChanged(NMLISTVIEW* pNM);
    void ShowHelpText(CAppParam* pParam);
    void ShowCurrentHelpText();
    BOOL InPlaceRect(int nRow, int nColumn, int nMinWidth, CRect& rect);
    // Widens an editor's rectangle to nWidth, over the cells beside it up to the list's edge.
    void RoomForEditor(CRect& rect, int nWidth);
    void LeaveList(CWnd* pParent, BOOL bPrevious);
    int PartWidth(const CString& strSeparator, const CString& strFormat, int nMax);
    // The numeric and address editors.
    BOOL EditSpecial(CAppParam* pParam, const CString& strClass, int nRow, int nColumn, DWORD dwEditStyle);

    int m_nColumns = 0;
    CMFCCtrlListMenuButton m_btnMenu;
    BOOL m_bMenuButton = TRUE;
    CMenu m_menuOptions;
    int m_nInPlaceRow = -1;
    int m_nInPlaceCol = -1;
    CByteArray m_arrInPlaceBytes;
    CAppTools::EN_BASE m_nInPlaceBase = CAppTools::EN_BASE_DEC;
    BOOL m_bInSelChange = FALSE;
    CAppResources* m_pResources = nullptr;
    CPtrArray m_arrParams;
    int m_nCurrent = -1;
    PFN_SIZE_COLUMNS m_pfnSizeColumns = nullptr;
    int m_nNotify = 0;
    CWnd* m_pInPlaceCtrl = nullptr;
    BOOL m_bReadOnly = FALSE;
    CImageList m_imageList;
    NotReadReason m_fnNotRead;
    std::vector<int> m_userWidths;
    BOOL m_bFitting = FALSE;
    int m_nWholeWidth = 0;
    int m_nKeptWidth = 0;   // the last fit's list less its names: frame, units and numbers whole
    int m_nNameHead = 0;    // the names' head, as the last fit measured it
    int m_nLeastWidth = -1; // GetLeastWidth once measured after the last fit (-1: not yet)
    std::vector<int> m_needed; // what each column's texts needed at the last fit
    QPointer<CHeaderDragWatch> m_pHeaderWatch;
    friend class CHeaderDragWatch;
};
