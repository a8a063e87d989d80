// Property sheets: a modal dialog with a tab control and the sheet buttons
// (OK, Cancel, Apply, Help; Back, Next, Finish in wizard mode), showing one
// page at a time. Pages are "tarvic-dialogs" templates with WS_CHILD; a page
// window is made the first time the page is shown (its OnInitDialog runs
// then), after which it is hidden and shown as the tabs change.
#pragma once

#include "platform/ui/Dialog.h"

#include <QImage>
#include <QObject>
#include <QPointer>

#include <vector>

// Sheet button ids (the framework's), tab control id and header/page flags.
inline constexpr UINT IDHELP = 9;
inline constexpr UINT ID_APPLY_NOW = 0x3021;
inline constexpr UINT ID_WIZBACK = 0x3023;
inline constexpr UINT ID_WIZNEXT = 0x3024;
inline constexpr UINT ID_WIZFINISH = 0x3025;
inline constexpr UINT AFX_IDC_TAB_CONTROL = 0x3020;
inline constexpr DWORD PSH_WIZARD = 0x20;
inline constexpr DWORD PSH_NOAPPLYNOW = 0x80;
inline constexpr DWORD PSH_HASHELP = 0x200;
inline constexpr DWORD PSP_USETITLE = 0x8;
inline constexpr DWORD TCS_MULTILINE = 0x200;
inline constexpr DWORD WS_EX_CONTEXTHELP = 0x400;
inline constexpr UINT WM_HELP = 0x0053;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT SC_CLOSE = 0xF060;

// Wizard97: a header band (title and subtitle of the page) over interior
// pages, none over exterior pages (PSP_HIDEHEADER), which show the
// watermark at their left instead; the buttons a page enables.
inline constexpr DWORD PSH_WIZARD97 = 0x01000000;
inline constexpr DWORD PSH_WATERMARK = 0x8000;
inline constexpr DWORD PSH_HEADER = 0x80000;
inline constexpr DWORD PSP_HIDEHEADER = 0x800;
inline constexpr DWORD PSP_USEHEADERTITLE = 0x1000;
inline constexpr DWORD PSP_USEHEADERSUBTITLE = 0x2000;
inline constexpr DWORD PSWIZB_BACK = 0x1;
inline constexpr DWORD PSWIZB_NEXT = 0x2;
inline constexpr DWORD PSWIZB_FINISH = 0x4;
inline constexpr DWORD PSWIZB_DISABLEDFINISH = 0x8;

// Tool-tip text requests, sent as WM_NOTIFY to a page that enabled tool tips.
inline constexpr UINT TTN_NEEDTEXTA = UINT(-520);
inline constexpr UINT TTN_NEEDTEXTW = UINT(-530);
inline constexpr UINT TTF_IDISHWND = 0x1;
using WCHAR = char16_t;
struct TOOLTIPTEXTA {
    NMHDR hdr;
    LPSTR lpszText;
    char szText[80];
    void* hinst;
    UINT uFlags;
    LPARAM lParam;
};
struct TOOLTIPTEXTW {
    NMHDR hdr;
    WCHAR* lpszText;
    WCHAR szText[80];
    void* hinst;
    UINT uFlags;
    LPARAM lParam;
};

struct PROPSHEETPAGE {
    DWORD dwFlags = 0;
    LPCTSTR pszTitle = nullptr; // the tab text with PSP_USETITLE; the page keeps it alive
    LPCTSTR pszHeaderTitle = nullptr;    // with PSP_USEHEADERTITLE (Wizard97)
    LPCTSTR pszHeaderSubTitle = nullptr; // with PSP_USEHEADERSUBTITLE (Wizard97)
};

struct PROPSHEETHEADER {
    DWORD dwFlags = 0;
    UINT nStartPage = 0;
};

// The sheet's tab row. Qt's tab bar scrolls instead of wrapping, so
// TCS_MULTILINE is kept as a style bit only.
class TARVIC_EXPORT CTabCtrl : public CWnd
{
public:
    int GetItemCount() const;
    int GetCurSel() const;
    CString GetItemText(int nItem) const;
};

class CPropertySheet;

class TARVIC_EXPORT CPropertyPage : public CDialog
{
public:
    CPropertyPage();
    explicit CPropertyPage(UINT nIDTemplate, UINT nIDCaption = 0);
    ~CPropertyPage() override;

    // Two-step construction: the template (and a caption string id, unused).
    void Construct(UINT nIDTemplate, UINT nIDCaption = 0);
    UINT GetTemplateId() const { return m_nIDTemplate; }
    // The tab text: the title with PSP_USETITLE, else the template's title.
    CString GetPageTitle() const;
    CPropertySheet* GetParentSheet() const { return m_pSheet; }

    virtual BOOL OnSetActive();
    // FALSE keeps the page shown. The base takes the dialog data.
    virtual BOOL OnKillActive();
    // 0 moves to the adjacent page, -1 stays.
    virtual LRESULT OnWizardBack();
    virtual LRESULT OnWizardNext();
    virtual BOOL OnWizardFinish();
    void OnOK() override {}
    void OnCancel() override {}

    // Disables the sheet's Cancel button and names OK "Close".
    void CancelToClose();
    // A page ends its sheet, never itself.
    void EndDialog(int nResult);
    // Hovering a control of the page asks the page for a tip with
    // WM_NOTIFY (TTN_NEEDTEXTA, idFrom the control's window, TTF_IDISHWND).
    BOOL EnableToolTips(BOOL bEnable = TRUE);

    PROPSHEETPAGE m_psp;

private:
    friend class CPropertySheet;
    BOOL CreatePage(CPropertySheet* pSheet);
    CPropertySheet* m_pSheet = nullptr;
    QPointer<QObject> m_pTipFilter;
};

class TARVIC_EXPORT CPropertySheet : public CDialog
{
public:
    CPropertySheet();
    explicit CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    ~CPropertySheet() override;

    void Construct(LPCTSTR pszCaption, CWnd* pParentWnd = nullptr, UINT iSelectPage = 0);
    void SetTitle(LPCTSTR pszText);
    void SetWizardMode() { m_psh.dwFlags |= PSH_WIZARD; }
    BOOL IsWizard() const { return (m_psh.dwFlags & PSH_WIZARD) != 0; }

    // Pages are not owned; a page belongs to one sheet at a time.
    void AddPage(CPropertyPage* pPage);
    void RemovePage(int nPage);
    void RemovePage(CPropertyPage* pPage);
    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    CPropertyPage* GetPage(int nPage) const;
    int GetPageIndex(CPropertyPage* pPage) const;
    CPropertyPage* GetActivePage() const;
    int GetActiveIndex() const;
    // Shows the page (made and initialised on its first showing) and calls
    // its OnSetActive; the page that was active is hidden without being
    // asked. Before the window exists it names the first page shown.
    BOOL SetActivePage(int nPage);
    BOOL SetActivePage(CPropertyPage* pPage);
    // Null until the window exists.
    CTabCtrl* GetTabControl();
    // Called by a page's CancelToClose.
    void CancelToClose();
    // Wizard mode: Back and Next (or Finish in Next's place) enabled by the
    // PSWIZB_ flags; Return presses Next or Finish, whichever is shown.
    void SetWizardButtons(DWORD dwFlags);
    // Wizard97 images: the watermark of exterior pages and the header's
    // bitmap (null images: none, only the texts).
    void SetWizardImages(const QImage& watermark, const QImage& header);
    // A row of buttons whose texts were set after the sheet was laid out: each as wide as its text needs
    // (never narrower than it is), those of left from the left margin, those of right right-aligned,
    // nGap apart; the sheet and its tabs widen when the row does not fit.
    void FitButtonRow(const std::vector<CWnd*>& left, const std::vector<CWnd*>& right, int nGap);

    INT_PTR DoModal() override;
    BOOL OnInitDialog() override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;

    PROPSHEETHEADER m_psh;

private:
    ST_DLG_TEMPLATE BuildTemplate() const;
    void LayoutSheet();
    void ShowWizardHeader(CPropertyPage* pPage);
    void OnTabChanged(int nIndex);
    void SelectTab(int nIndex);
    // Ctrl+Tab and Ctrl+PgDown (nStep 1), Ctrl+Shift+Tab and Ctrl+PgUp (-1): the next or previous page,
    // asked as a click on its tab asks.
    void StepPage(int nStep);

    std::vector<CPropertyPage*> m_pages;
    CString m_strCaption;
    int m_nActive = -1;
    CTabCtrl m_tab;
    BOOL m_bTabGuard = FALSE;
    int m_xPage = 0;
    int m_yPage = 0;
    QImage m_watermark;
    QImage m_header;
    QPointer<QWidget> m_pHeader;
    QPointer<QWidget> m_pWatermark;
};
