// The node property sheets: CNextPrevSheet (OK, Cancel, Help and the two
// buttons Previous and Next, which end the sheet so that the caller opens
// the neighbouring node's), CModuleSheet (a module or a chassis) and
// CEDSSheet (a device, a local slave or a chassis node). They keep their
// window place and active tab from one run to the next.
#pragma once

#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"

class CNextPrevSheet : public CPropertySheet
{
public:
    enum : UINT { ID_PREVIOUS = 500, ID_NEXT = 501 };
    enum : int { EN_RESULT_OK = 1, EN_RESULT_CANCEL = 2, EN_RESULT_PREVIOUS = 500, EN_RESULT_NEXT = 501 };
    static constexpr int kButtonWidth = 74;

    explicit CNextPrevSheet(UINT nIDCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    explicit CNextPrevSheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);

    // FALSE for no page; the page gets its help flag.
    BOOL AddPage(CPropertyPage* pPage);
    void SetNext(BOOL bHasNext) { m_bHasNext = bHasNext; }
    void SetPrevious(BOOL bHasPrevious) { m_bHasPrevious = bHasPrevious; }
    void DisableNextPrevious();

    void OnHelp();
    void OnNext();
    void OnPrevious();
    // Ends the sheet with the code: Cancel records the tab only; any other
    // code asks the active page first and records the window place too.
    void EndSheet(int nCode);

    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    // F1 anywhere in the sheet asks for the active page's help.
    BOOL PreTranslateMessage(MSG* pMsg) override;

    // Screen rectangle of the sheet as MoveWindow places it.
    CRect m_rcWindow;
    BOOL m_bRectValid = FALSE;
    int m_nActivePage = 0;
    CWnd* m_pBtnOK = nullptr;
    CWnd* m_pBtnCancel = nullptr;
    CWnd* m_pBtnHelp = nullptr;
    CButton m_btnPrevious;
    CButton m_btnNext;
    BOOL m_bHasNext = FALSE;
    BOOL m_bHasPrevious = FALSE;
    BOOL m_bButtonsCreated = FALSE;

protected:
    virtual void OnOkButton();

private:
    CRect PlacedRect() const;
    void InitHeader();
    void CreateNavigationButtons();
};

class CModuleSheet : public CNextPrevSheet
{
public:
    using CNextPrevSheet::CNextPrevSheet;

protected:
    void OnOkButton() override;
};

class CEDSSheet : public CNextPrevSheet
{
public:
    using CNextPrevSheet::CNextPrevSheet;
    void SetChassisRequired(BOOL bRequired) { m_bChassisRequired = bRequired; }

    BOOL m_bChassisRequired = FALSE;

protected:
    void OnOkButton() override;
};
