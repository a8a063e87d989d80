// CTagSheet: the sheet "Item Properties" over one item, with "<< Previous" and
// "Next >>" buttons that end it with 500 or 501 once the page was read back,
// keeping its place and page for the sheet opened next.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"

class CListCtrl;
class CListViewTag;
class CDocTag;
class CTagDatabase;
class CTagEquipment;

class CTagSheet : public CPropertySheet
{
public:
    enum { ID_PREVIOUS = 500, ID_NEXT = 501 };

    CTagSheet(UINT nIdCaption, CWnd* pParent = nullptr, UINT nSelectPage = 0);
    // FALSE for a null page.
    BOOL AddPage(CPropertyPage* pPage);

    // OK, Cancel, Help, Previous, Next.
    CWnd* m_pButtons[5] = {};
    CButton m_buttonPrevious;
    CButton m_buttonNext;
    BOOL m_bButtonsCreated = FALSE;
    BOOL m_bNextPossible = FALSE;
    BOOL m_bPreviousPossible = FALSE;
    // Carried from one sheet to the next by the caller.
    CRect m_rcSaved;
    BOOL m_bPositionValid = FALSE;
    int m_nSavedPage = 0;

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    BOOL PreTranslateMessage(MSG* pMsg) override;

private:
    static UINT PlaceMessage();
    void CreateButtons();
};

// The item list's "Properties": the sheet on the first selected row, then on the
// rows above or below as Previous and Next ask. IDOK when an item was renamed.
int RunItemPropertiesSheet(CListViewTag& view);
int RunItemPropertiesSheet(CListCtrl& list, CTagDatabase* pDb, CTagEquipment* pEquipment, CDocTag* pDoc, CWnd* pParent);
