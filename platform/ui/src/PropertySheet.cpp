/*
 * Builds tabbed property sheets and wizards on Qt from dialog templates. DoModal runs a template
 * made by BuildTemplate (a tab control and a right-aligned button row in dialog units).
 * OnInitDialog then adopts the tab widget, adds one empty placeholder tab per page, installs the
 * page-key filter, lays the sheet out in pixels with LayoutSheet and activates the start page.
 * Pages are created as child dialogs only when first activated and are laid over the tab pane, one
 * shown at a time. Tab clicks, Ctrl+Tab steps and wizard buttons each ask the leaving page's
 * OnKillActive before SetActivePage, and m_bTabGuard keeps OnTabChanged silent while the code
 * changes tabs itself.
 */
#include "platform/ui/PropertySheet.h"

#include "platform/ui/DrawnTexts.h"

#include "WndHook.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolTip>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

namespace {

// Class name of the tab item in the built template; RegisterWindowClass maps it to MakeTabWidget.
constexpr const char* kTabClass = "SysTabControl32";

// The style is ignored; scroll buttons keep a tab row wider than the widget reachable.
QWidget* MakeTabWidget(DWORD, QWidget* pParent)
{
    auto* t = new QTabWidget(pParent);
    t->setUsesScrollButtons(true);
    return t;
}

// Registers at most once, before DoModal creates the dialog that contains the tab item.
void EnsureTabClass()
{
    if (!IsWindowClassRegistered(kTabClass))
        RegisterWindowClass(kTabClass, &MakeTabWidget);
}

// Null while the tab control is not yet subclassed or its widget is not a QTabWidget; the tab
// methods then report an empty control.
QTabWidget* TabWidgetOf(const CWnd& wnd)
{
    return qobject_cast<QTabWidget*>(wnd.GetWidget());
}

// Pages are made after the sheet's buttons, so Qt's focus chain would reach Help, OK and Cancel before the
// page's fields: the buttons are moved behind the shown page's last field, in their order on the screen.
void PutButtonsAfterPage(QWidget* pSheet, QWidget* pPage)
{
    // Walks the sheet's whole focus chain, keeping the last tab-focusable descendant of the page;
    // a page with no such control leaves the order untouched.
    QWidget* pLast = nullptr;
    for (QWidget* w = pSheet->nextInFocusChain(); w && w != pSheet; w = w->nextInFocusChain())
        if (pPage->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus))
            pLast = w;
    if (!pLast)
        return;
    // Only direct children of the sheet that carry a window hook are taken. They are sorted left
    // to right, so with BuildTemplate's row Tab runs Help, Apply, OK, Cancel.
    std::vector<QWidget*> buttons;
    for (QObject* o : pSheet->children()) {
        auto* b = qobject_cast<QPushButton*>(o);
        if (b && CWndHook::Of(b))
            buttons.push_back(b);
    }
    std::sort(buttons.begin(), buttons.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    for (QWidget* b : buttons) {
        // Each call puts b directly after the previous widget, chaining the last field and then
        // each button in turn.
        QWidget::setTabOrder(pLast, b);
        pLast = b;
    }
}

// Hovering a control of a page asks the page for the tip.
class CToolTipFilter : public QObject
{
public:
    CToolTipFilter(CPropertyPage* pPage, QObject* pParent) : QObject(pParent), m_pPage(pPage) {}

    // Only ToolTip events are handled; anything else passes on untouched.
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        if (pEvent->type() != QEvent::ToolTip)
            return false;
        auto* w = qobject_cast<QWidget*>(pWatched);
        QWidget* pPageWidget = m_pPage->GetWidget();
        if (!w || !pPageWidget)
            return false;
        // The dialog item the hovered widget belongs to.
        QWidget* pItem = w;
        // A widget outside the page climbs to a null parent, and so does the page widget itself,
        // since its chain never reaches a widget whose parent is the page; both give no tip.
        while (pItem && pItem->parentWidget() != pPageWidget)
            pItem = pItem->parentWidget();
        if (!pItem)
            return false;
        // The hovered item is named by its widget pointer with TTF_IDISHWND; the page's WM_NOTIFY
        // handling may write into szText or point lpszText at other text.
        TOOLTIPTEXTA ttt{};
        ttt.hdr.hwndFrom = nullptr;
        ttt.hdr.idFrom = reinterpret_cast<UINT_PTR>(pItem);
        ttt.hdr.code = TTN_NEEDTEXTA;
        ttt.uFlags = TTF_IDISHWND;
        ttt.lpszText = ttt.szText;
        bool bShown = false;
        GuardedCall("tool tip", [&] {
            m_pPage->SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&ttt));
            // Terminates the fixed buffer in case the handler filled it to the end.
            ttt.szText[sizeof(ttt.szText) - 1] = '\0';
            const char* psz = ttt.lpszText ? ttt.lpszText : ttt.szText;
            // An empty text leaves the event unconsumed, so Qt's own handling goes on.
            if (psz && *psz) {
                auto* pHelp = static_cast<QHelpEvent*>(pEvent);
                QToolTip::showText(pHelp->globalPos(), QString::fromUtf8(psz), w);
                bShown = true;
            }
        });
        return bShown;
    }

private:
    CPropertyPage* m_pPage;
};

// The sheet's page keys, seen before any control of the sheet: an edit, a combo box or an in-place editor
// would take them as its own (a drop-down list steps its choice with Ctrl+PgDown).
class CPageKeyFilter : public QObject
{
public:
    // Parented to the sheet so it is deleted with it; the QPointer reads null once the sheet
    // widget is gone.
    CPageKeyFilter(QWidget* pSheet, std::function<void(int)> fnStep)
        : QObject(pSheet), m_pSheet(pSheet), m_fnStep(std::move(fnStep))
    {
    }

    bool eventFilter(QObject* pWatched, QEvent* pEvent) override
    {
        const QEvent::Type type = pEvent->type();
        if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
            return false;
        auto* w = qobject_cast<QWidget*>(pWatched);
        // The filter is installed on the whole application, so keys for any other top-level window
        // are ignored here.
        if (!w || !m_pSheet || w->window() != m_pSheet)
            return false;
        auto* k = static_cast<QKeyEvent*>(pEvent);
        // Only Ctrl, Shift and Alt count, so Ctrl+Alt+Tab steps nothing. Ctrl+Shift+Tab may arrive
        // as Backtab or as Tab with Shift, hence both keys for the backward step.
        const Qt::KeyboardModifiers mods = k->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
        int nStep = 0;
        if (mods == Qt::ControlModifier && (k->key() == Qt::Key_Tab || k->key() == Qt::Key_PageDown))
            nStep = 1;
        else if (mods == Qt::ControlModifier && k->key() == Qt::Key_PageUp)
            nStep = -1;
        else if (mods == (Qt::ControlModifier | Qt::ShiftModifier) &&
                 (k->key() == Qt::Key_Backtab || k->key() == Qt::Key_Tab))
            nStep = -1;
        if (nStep == 0)
            return false;
        // The override is accepted so that no shortcut takes the key: it comes here as a key press.
        if (type == QEvent::ShortcutOverride) {
            // Accepting the override claims the key; Qt then sends the KeyPress, which steps
            // below.
            k->accept();
            return true;
        }
        k->accept();
        // The key is consumed even when StepPage declines to move.
        GuardedCall("property sheet page key", [&] { m_fnStep(nStep); });
        return true;
    }

private:
    QPointer<QWidget> m_pSheet;
    std::function<void(int)> m_fnStep;
};

// The first control of the page a Tab reaches, or null.
QWidget* FirstTabStopOf(QWidget* pPage)
{
    // Unlike PutButtonsAfterPage, hidden and disabled controls are skipped here.
    for (QWidget* w = pPage->nextInFocusChain(); w && w != pPage; w = w->nextInFocusChain())
        if (pPage->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(pPage) && w->isEnabled())
            return w;
    return nullptr;
}

} // namespace

// --- tab control ------------------------------------------------------------------------

int CTabCtrl::GetItemCount() const
{
    QTabWidget* t = TabWidgetOf(*this);
    return t ? t->count() : 0;
}

int CTabCtrl::GetCurSel() const
{
    QTabWidget* t = TabWidgetOf(*this);
    return t ? t->currentIndex() : -1;
}

// Out-of-range indexes and a missing widget give an empty string; the tab text is passed on as
// UTF-8.
CString CTabCtrl::GetItemText(int nItem) const
{
    QTabWidget* t = TabWidgetOf(*this);
    if (!t || nItem < 0 || nItem >= t->count())
        return CString();
    return CString(t->tabText(nItem).toUtf8().constData());
}

// --- page ---------------------------------------------------------------------------------

CPropertyPage::CPropertyPage() = default;

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption)
{
    Construct(nIDTemplate, nIDCaption);
}

// Removing the page from its sheet destroys its window and tab; a sheet destroyed first has
// already cleared m_pSheet, so nothing is removed then.
CPropertyPage::~CPropertyPage()
{
    // The filter may outlive us with the widget; it must not reach us then.
    delete m_pTipFilter.data();
    if (m_pSheet)
        m_pSheet->RemovePage(this);
}

// The caption id is ignored; the help id follows the template id.
void CPropertyPage::Construct(UINT nIDTemplate, UINT)
{
    m_nIDTemplate = nIDTemplate;
    m_nIDHelp = nIDTemplate;
}

// A PSP_USETITLE title wins, then the template's title, else an empty string.
CString CPropertyPage::GetPageTitle() const
{
    if ((m_psp.dwFlags & PSP_USETITLE) && m_psp.pszTitle)
        return CString(m_psp.pszTitle);
    ST_DLG_TEMPLATE tpl;
    if (FindTemplate(m_nIDTemplate, tpl))
        return tpl.strTitle;
    return CString();
}

// A page already created reports success. WS_CHILD is forced and WS_VISIBLE cleared, so the page
// stays hidden until SetActivePage moves and shows it.
BOOL CPropertyPage::CreatePage(CPropertySheet* pSheet)
{
    if (m_hWnd)
        return TRUE;
    ST_DLG_TEMPLATE tpl;
    if (!pSheet || !FindTemplate(m_nIDTemplate, tpl))
        return FALSE;
    tpl.dwStyle = (tpl.dwStyle | WS_CHILD) & ~WS_VISIBLE;
    return CreateIndirect(tpl, pSheet);
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

// Returning FALSE keeps the page: tab changes, Ctrl+Tab steps, OK and wizard Back, Next and Finish
// all stop there.
BOOL CPropertyPage::OnKillActive()
{
    return UpdateData(TRUE);
}

// Zero lets OnCommand move one page back; any other value keeps the current page.
LRESULT CPropertyPage::OnWizardBack()
{
    return 0;
}

// Zero lets OnCommand move one page on; any other value keeps the current page.
LRESULT CPropertyPage::OnWizardNext()
{
    return 0;
}

// Finish checks the page as leaving it would; FALSE keeps the wizard open.
BOOL CPropertyPage::OnWizardFinish()
{
    return OnKillActive();
}

void CPropertyPage::CancelToClose()
{
    if (m_pSheet)
        m_pSheet->CancelToClose();
}

// The qualified call ends the sheet's dialog through CDialog's version; a page outside a sheet
// does nothing.
void CPropertyPage::EndDialog(int nResult)
{
    if (m_pSheet)
        m_pSheet->CDialog::EndDialog(nResult);
}

// Needs the page's window, else FALSE. Disabling deletes the filter, which clears the QPointer,
// and enabling twice keeps the first filter. Only widgets that exist at this call get the filter.
BOOL CPropertyPage::EnableToolTips(BOOL bEnable)
{
    if (!m_hWnd)
        return FALSE;
    if (!bEnable) {
        delete m_pTipFilter.data();
        return TRUE;
    }
    if (m_pTipFilter)
        return TRUE;
    // The filter is a child of the page widget, so it goes with it.
    m_pTipFilter = new CToolTipFilter(this, m_hWnd);
    m_hWnd->installEventFilter(m_pTipFilter);
    for (QWidget* w : m_hWnd->findChildren<QWidget*>())
        w->installEventFilter(m_pTipFilter);
    return TRUE;
}

// --- sheet --------------------------------------------------------------------------------

CPropertySheet::CPropertySheet() = default;

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    Construct(pszCaption, pParentWnd, iSelectPage);
}

// Pages are only detached, not destroyed, so their destructors later find no sheet to leave.
CPropertySheet::~CPropertySheet()
{
    for (CPropertyPage* p : m_pages)
        p->m_pSheet = nullptr;
    m_pages.clear();
}

// A null caption becomes empty; the start page is kept in m_psh until the sheet's window exists.
void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    m_strCaption = pszCaption ? pszCaption : "";
    m_pParentWnd = pParentWnd;
    m_psh.nStartPage = iSelectPage;
}

// Before the window exists the caption waits for OnInitDialog.
void CPropertySheet::SetTitle(LPCTSTR pszText)
{
    m_strCaption = pszText ? pszText : "";
    if (m_hWnd)
        SetWindowText(m_strCaption);
}

// A page already in this sheet is ignored, and one in another sheet leaves it first. A placeholder
// tab is added only once the tab widget exists; before that, OnInitDialog adds tabs for all pages.
// The guard keeps the first tab's currentChanged from activating a page.
void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    if (!pPage || GetPageIndex(pPage) >= 0)
        return;
    if (pPage->m_pSheet)
        pPage->m_pSheet->RemovePage(pPage);
    pPage->m_pSheet = this;
    m_pages.push_back(pPage);
    if (QTabWidget* t = TabWidgetOf(m_tab)) {
        m_bTabGuard = TRUE;
        t->addTab(new QWidget, QString::fromUtf8(pPage->GetPageTitle().GetString()));
        m_bTabGuard = FALSE;
    }
}

void CPropertySheet::RemovePage(CPropertyPage* pPage)
{
    RemovePage(GetPageIndex(pPage));
}

// Destroys the page's window and tab and shifts the active index. With pages 0 to 3 and page 2
// active, removing 0 makes the active index 1; removing 2 activates the old page 3, now at index
// 2; removing 3 while it is active activates index 2.
void CPropertySheet::RemovePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return;
    CPropertyPage* p = m_pages[static_cast<size_t>(nPage)];
    m_pages.erase(m_pages.begin() + nPage);
    p->m_pSheet = nullptr;
    if (p->m_hWnd)
        p->DestroyWindow();
    if (QTabWidget* t = TabWidgetOf(m_tab)) {
        m_bTabGuard = TRUE;
        QWidget* w = t->widget(nPage);
        t->removeTab(nPage);
        // The placeholder is deleted after removeTab, which only takes it out of the tab widget.
        delete w;
        m_bTabGuard = FALSE;
    }
    if (m_nActive == nPage)
        m_nActive = -1;
    else if (m_nActive > nPage)
        --m_nActive;
    if (m_hWnd && m_nActive < 0 && !m_pages.empty())
        SetActivePage(std::min(nPage, GetPageCount() - 1));
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    if (nPage < 0 || nPage >= GetPageCount())
        return nullptr;
    return m_pages[static_cast<size_t>(nPage)];
}

// Linear search; -1 for a page not in the sheet, including null.
int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    auto it = std::find(m_pages.begin(), m_pages.end(), pPage);
    return it == m_pages.end() ? -1 : static_cast<int>(it - m_pages.begin());
}

// Before the window exists this is the requested start page, even if no page has that index;
// afterwards it is m_nActive, which is -1 when no page is active.
int CPropertySheet::GetActiveIndex() const
{
    if (!m_hWnd)
        return static_cast<int>(m_psh.nStartPage);
    return m_nActive;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    return GetPage(GetActiveIndex());
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    return SetActivePage(GetPageIndex(pPage));
}

// Without a window only the start page is recorded. Otherwise the old page is hidden, the index
// and tab updated, and the new page created on first use, placed at the offset from LayoutSheet,
// shown and told by OnSetActive, whose result is ignored. The leaving page's OnKillActive is not
// asked here; callers do that.
BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (nPage < 0 || nPage >= GetPageCount())
        return FALSE;
    if (!m_hWnd) {
        m_psh.nStartPage = static_cast<UINT>(nPage);
        return TRUE;
    }
    CPropertyPage* pNew = m_pages[static_cast<size_t>(nPage)];
    // Re-selecting the shown page changes nothing and calls no OnSetActive.
    if (nPage == m_nActive && pNew->m_hWnd)
        return TRUE;
    if (CPropertyPage* pOld = GetPage(m_nActive); pOld && pOld->m_hWnd)
        pOld->ShowWindow(SW_HIDE);
    m_nActive = nPage;
    SelectTab(nPage);
    if (!pNew->m_hWnd) {
        // If the sheet's widget is gone once CreatePage returns, the sheet is left alone.
        QPointer<QWidget> guard = m_hWnd;
        if (!pNew->CreatePage(this))
            return FALSE;
        if (!guard)
            return FALSE;
    }
    if (!pNew->m_hWnd)
        return FALSE;
    // A sheet cut to the screen shows its pages in its scrolled pane.
    if (QWidget* pPane = DialogFitPane(m_hWnd); pPane && pNew->m_hWnd->parentWidget() != pPane)
        pNew->m_hWnd->setParent(pPane);
    pNew->m_hWnd->move(m_xPage, m_yPage);
    pNew->m_hWnd->raise();
    pNew->ShowWindow(SW_SHOW);
    // Each activation re-chains Tab from the new page's last field to the buttons.
    PutButtonsAfterPage(m_hWnd, pNew->m_hWnd);
    ShowWizardHeader(pNew);
    pNew->OnSetActive();
    return TRUE;
}

// The guard makes the resulting currentChanged a no-op in OnTabChanged.
void CPropertySheet::SelectTab(int nIndex)
{
    if (QTabWidget* t = TabWidgetOf(m_tab)) {
        m_bTabGuard = TRUE;
        t->setCurrentIndex(nIndex);
        m_bTabGuard = FALSE;
    }
}

// Reached from the tab widget's currentChanged; changes made by the code itself arrive under the
// guard and are dropped.
void CPropertySheet::OnTabChanged(int nIndex)
{
    if (m_bTabGuard || nIndex == m_nActive)
        return;
    // The page being left may refuse, then its tab comes back.
    CPropertyPage* pOld = GetPage(m_nActive);
    if (pOld && pOld->m_hWnd && !pOld->OnKillActive()) {
        SelectTab(m_nActive);
        return;
    }
    SetActivePage(nIndex);
}

// Does nothing for wizards, with fewer than two pages, or with none active. Focus on the tabs is
// noted before the switch, which may move focus.
void CPropertySheet::StepPage(int nStep)
{
    const int nCount = GetPageCount();
    if (!m_hWnd || IsWizard() || nCount < 2 || m_nActive < 0)
        return;
    QWidget* pFocus = QApplication::focusWidget();
    const bool bOnTabs = m_tab.m_hWnd && pFocus && (pFocus == m_tab.m_hWnd || m_tab.m_hWnd->isAncestorOf(pFocus));
    // Wraps both ways: active 0, step -1, three pages gives ((-1 % 3) + 3) % 3 = 2; active 2, step
    // +1 gives 0.
    const int nNext = ((m_nActive + nStep) % nCount + nCount) % nCount;
    CPropertyPage* pOld = GetPage(m_nActive);
    if (pOld && pOld->m_hWnd && !pOld->OnKillActive())
        return;
    QPointer<QWidget> guard = m_hWnd;
    if (!SetActivePage(nNext) || !guard)
        return;
    // The keyboard stays on the tabs, or goes to the new page's first control.
    CPropertyPage* pNew = GetPage(m_nActive);
    QWidget* pTarget = bOnTabs ? m_tab.m_hWnd : nullptr;
    if (!pTarget && pNew && pNew->m_hWnd)
        pTarget = FirstTabStopOf(pNew->m_hWnd);
    if (!pTarget)
        pTarget = m_tab.m_hWnd;
    if (pTarget)
        pTarget->setFocus(Qt::TabFocusReason);
}

// Null until OnInitDialog has subclassed the tab item.
CTabCtrl* CPropertySheet::GetTabControl()
{
    return m_tab.m_hWnd ? &m_tab : nullptr;
}

// Cancel is disabled and OK is relabelled "Close".
void CPropertySheet::CancelToClose()
{
    if (CWnd* pCancel = GetDlgItem(IDCANCEL))
        pCancel->EnableWindow(FALSE);
    if (CWnd* pOk = GetDlgItem(IDOK))
        pOk->SetWindowText("Close");
}

// Sizes are dialog units. The sheet takes the largest page size, and the font of the last page
// with a positive font size, since the default face is never empty; pages without a template are
// skipped.
ST_DLG_TEMPLATE CPropertySheet::BuildTemplate() const
{
    ST_DLG_TEMPLATE tpl;
    tpl.strTitle = m_strCaption;
    tpl.dwStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT;
    tpl.dwExStyle = WS_EX_CONTEXTHELP;
    tpl.strFontFace = "MS Shell Dlg";
    tpl.nFontSize = 8;
    int cxPage = 0;
    int cyPage = 0;
    for (CPropertyPage* p : m_pages) {
        ST_DLG_TEMPLATE page;
        if (!p->FindTemplate(p->GetTemplateId(), page))
            continue;
        cxPage = std::max(cxPage, page.cx);
        cyPage = std::max(cyPage, page.cy);
        if (tpl.strFontFace.IsEmpty() || page.nFontSize > 0) {
            tpl.strFontFace = page.strFontFace;
            tpl.nFontSize = page.nFontSize;
        }
    }
    const DWORD dwButton = WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON;
    // One row, right-aligned, Cancel last: the rightmost button's distance
    // to the edge is the row's margin.
    std::vector<std::pair<UINT, const char*>> buttons;
    // Order left to right: Help, then Back, Next, Finish for wizards or Apply and OK for sheets,
    // then Cancel; each button is 50 wide with 4 between.
    if (m_psh.dwFlags & PSH_HASHELP)
        buttons.push_back({IDHELP, "Help"});
    if (IsWizard()) {
        buttons.insert(buttons.end(), {{ID_WIZBACK, "< &Back"}, {ID_WIZNEXT, "&Next >"}, {ID_WIZFINISH, "Finish"}});
    } else {
        if (!(m_psh.dwFlags & PSH_NOAPPLYNOW))
            buttons.push_back({ID_APPLY_NOW, "&Apply"});
        buttons.push_back({IDOK, "OK"});
    }
    buttons.push_back({IDCANCEL, "Cancel"});
    // Room for the buttons as well as for the largest page.
    const int cxButtons = static_cast<int>(buttons.size()) * 54 + 7;
    // With Apply, OK and Cancel and a page 212 by 150: cxButtons = 169, cx = max(234, 176) = 234,
    // cy = 7+16+150+8+7+14+7 = 209.
    tpl.cx = std::max(cxPage + 22, cxButtons + 7);
    tpl.cy = 7 + 16 + cyPage + 8 + 7 + 14 + 7;
    // The tab control spans the sheet 7 units in from each side, with 16 for its tab row and 8
    // below the page.
    tpl.items.push_back({static_cast<int>(AFX_IDC_TAB_CONTROL), kTabClass, "", WS_VISIBLE | WS_TABSTOP | TCS_MULTILINE,
                         0, 7, 7, tpl.cx - 14, 16 + cyPage + 8});
    // Right-aligns the row: in the example x = 234 - 7 - 162 + 4 = 69, so buttons start at 69, 123
    // and 177 and the last ends at 227, 7 from the edge.
    int x = tpl.cx - 7 - static_cast<int>(buttons.size()) * 54 + 4;
    for (auto& [nID, psz] : buttons) {
        DWORD dwStyle = dwButton;
        // Finish starts hidden; SetWizardButtons shows it in Next's place.
        if (nID == ID_WIZFINISH)
            dwStyle &= ~WS_VISIBLE;
        // OK is the default button of a sheet, Next that of a wizard.
        if ((nID == IDOK && !IsWizard()) || (nID == ID_WIZNEXT))
            dwStyle |= BS_DEFPUSHBUTTON;
        tpl.items.push_back({static_cast<int>(nID), "BUTTON", psz, dwStyle, 0, x, tpl.cy - 7 - 14, 50, 14});
        x += 54;
    }
    return tpl;
}

// A sheet already shown returns -1. m_nActive is reset so the first SetActivePage in OnInitDialog
// does not take a leftover index for the shown page.
INT_PTR CPropertySheet::DoModal()
{
    if (m_hWnd)
        return -1;
    EnsureTabClass();
    m_nActive = -1;
    return DoModalIndirect(BuildTemplate());
}

// Runs once the dialog exists. It sizes the tab widget in pixels for the largest page and the row
// of tabs, sets m_xPage and m_yPage where SetActivePage places pages, then right-aligns the
// buttons below and sizes the sheet around them, using the tab widget's left offset as the margin
// on every side.
void CPropertySheet::LayoutSheet()
{
    QTabWidget* t = TabWidgetOf(m_tab);
    if (!t)
        return;
    // Pixels of the largest page; the tab widget is sized to show it.
    int cxPage = 0;
    int cyPage = 0;
    for (CPropertyPage* p : m_pages) {
        ST_DLG_TEMPLATE page;
        if (!p->FindTemplate(p->GetTemplateId(), page))
            continue;
        int cx = page.cx;
        int cy = page.cy;
        DialogUnitsToPixels(page, cx, cy);
        cxPage = std::max(cxPage, cx);
        cyPage = std::max(cyPage, cy);
    }
    t->setMinimumSize(0, 0);
    QRect rcTab = t->geometry();
    // A tab widget without a tab bar child is taken to have a 24-pixel bar.
    int nBar = t->findChild<QTabBar*>() ? t->findChild<QTabBar*>()->sizeHint().height() : 24;
    // A wizard goes by its buttons, not by tabs; Wizard97 puts its header band above the pages.
    if (IsWizard()) {
        if (QTabBar* pBar = t->findChild<QTabBar*>())
            pBar->hide();
        nBar = 0;
    }
    if ((m_psh.dwFlags & PSH_WIZARD97) && IsWizard()) {
        // The header band is the header image's height capped at 80, or 59 without an image; the
        // tab widget moves below it by that plus the margin, so a margin of 11 puts its top at 70.
        const int nHeader = m_header.isNull() ? 59 : std::min(m_header.height(), 80);
        rcTab.moveTop(nHeader + rcTab.left());
    }
    // Every tab shows without the scroll arrows: the sheet is at least as wide as its row of tabs.
    int cxTabs = 0;
    if (QTabBar* pBar = t->findChild<QTabBar*>(); pBar && !IsWizard())
        for (int i = 0; i < pBar->count(); ++i)
            cxTabs += pBar->tabRect(i).width();
    // The widest of the template size, the page plus 8, and all tab rects plus 8.
    const int cxTab = std::max({rcTab.width(), cxPage + 8, cxTabs + 8});
    const int cyTab = nBar + cyPage + 8;
    t->setGeometry(rcTab.left(), rcTab.top(), cxTab, cyTab);
    // Pages lie over the tab widget's pane, siblings of it in the sheet.
    m_xPage = rcTab.left() + 4;
    // Pages sit 4 pixels inside the pane below the tab bar, whose height is 0 for wizards.
    m_yPage = rcTab.top() + nBar + 4;
    const int nMargin = rcTab.left();
    int yButtons = rcTab.top() + cyTab + nMargin;
    int cyButton = 0;
    int xRight = rcTab.left() + cxTab;
    // Buttons keep their order and gaps, right-aligned under the tabs.
    std::vector<QWidget*> buttons;
    for (QObject* o : m_hWnd->children()) {
        auto* b = qobject_cast<QPushButton*>(o);
        if (b && CWndHook::Of(b))
            buttons.push_back(b);
    }
    std::sort(buttons.begin(), buttons.end(), [](QWidget* a, QWidget* b) { return a->x() < b->x(); });
    if (!buttons.empty()) {
        // The gap is measured between the two leftmost buttons as the template placed them, else 6
        // pixels; buttons are then placed from the right edge leftward with that gap between.
        const int nGap = buttons.size() > 1 ? buttons[1]->x() - buttons[0]->x() - buttons[0]->width() : 6;
        int x = xRight;
        for (auto it = buttons.rbegin(); it != buttons.rend(); ++it) {
            x -= (*it)->width();
            (*it)->move(x, yButtons);
            x -= nGap;
            cyButton = std::max(cyButton, (*it)->height());
        }
    }
    // Sheet width is the tab's right edge plus the margin; the height ends one margin below the
    // tallest button.
    m_hWnd->resize(xRight + nMargin, yButtons + cyButton + nMargin);
    if ((m_psh.dwFlags & PSH_WIZARD97) && IsWizard()) {
        if (!m_pHeader) {
            m_pHeader = new QLabel(m_hWnd);
            m_pHeader->setObjectName(QStringLiteral("wizardHeader"));
        }
        // The header spans the sheet's width and fills the band above the tab widget.
        m_pHeader->setGeometry(0, 0, m_hWnd->width(), rcTab.top() - nMargin);
    }
}

// Widens buttons whose text does not fit: the left row from the margin rightward, the right row
// right-aligned, both at their current y. Only created windows count, and if every text already
// fits nothing moves.
void CPropertySheet::FitButtonRow(const std::vector<CWnd*>& left, const std::vector<CWnd*>& right, int nGap)
{
    if (!m_hWnd)
        return;
    auto widthOf = [](CWnd* p) {
        auto* b = qobject_cast<QAbstractButton*>(p->m_hWnd);
        return b ? WholeTextWidth(*b) : p->m_hWnd->width();
    };
    auto rowWidth = [&](const std::vector<CWnd*>& row) {
        int cx = 0;
        for (CWnd* p : row)
            cx += widthOf(p) + (cx > 0 ? nGap : 0);
        return cx;
    };
    std::vector<CWnd*> leftMade, rightMade;
    for (CWnd* p : left)
        if (p && p->m_hWnd)
            leftMade.push_back(p);
    for (CWnd* p : right)
        if (p && p->m_hWnd)
            rightMade.push_back(p);
    // A row whose texts all fit stays as it was laid out.
    bool bFits = true;
    for (const std::vector<CWnd*>* pRow : {&leftMade, &rightMade})
        for (CWnd* p : *pRow)
            bFits = bFits && widthOf(p) <= p->m_hWnd->width();
    if (bFits)
        return;
    const int nMargin = m_tab.m_hWnd ? m_tab.m_hWnd->x() : 7;
    const int cxLeft = rowWidth(leftMade);
    const int cxRight = rowWidth(rightMade);
    // Two gaps separate the rows when both have buttons. With margin 7, gap 6, a left row of 80
    // and a right row of 60 and 70: 7 + 80 + 12 + 136 + 7 = 242.
    const int cxNeeded = nMargin + cxLeft + (cxLeft > 0 && cxRight > 0 ? 2 * nGap : 0) + cxRight + nMargin;
    // The sheet grows here and never shrinks; the tab control and header grow by the same amount.
    if (m_hWnd->width() < cxNeeded) {
        const int nGrow = cxNeeded - m_hWnd->width();
        m_hWnd->resize(m_hWnd->width() + nGrow, m_hWnd->height());
        if (m_tab.m_hWnd)
            m_tab.m_hWnd->resize(m_tab.m_hWnd->width() + nGrow, m_tab.m_hWnd->height());
        if (m_pHeader)
            m_pHeader->resize(m_hWnd->width(), m_pHeader->height());
    }
    int x = nMargin;
    for (CWnd* p : leftMade) {
        const int cx = widthOf(p);
        p->m_hWnd->setGeometry(x, p->m_hWnd->y(), cx, p->m_hWnd->height());
        x += cx + nGap;
    }
    x = m_hWnd->width() - nMargin;
    for (auto it = rightMade.rbegin(); it != rightMade.rend(); ++it) {
        const int cx = widthOf(*it);
        x -= cx;
        (*it)->m_hWnd->setGeometry(x, (*it)->m_hWnd->y(), cx, (*it)->m_hWnd->height());
        x -= nGap;
    }
}

// Stored for ShowWizardHeader; the PSH_WATERMARK and PSH_HEADER flags decide whether each is
// drawn.
void CPropertySheet::SetWizardImages(const QImage& watermark, const QImage& header)
{
    m_watermark = watermark;
    m_header = header;
}

// Acts only for Wizard97 wizards once LayoutSheet made the header label. An ordinary page gets a
// white band with the header image at its right, stretched to the band's height, and a bold title
// and plain subtitle at its left; a page with PSP_HIDEHEADER hides the band.
void CPropertySheet::ShowWizardHeader(CPropertyPage* pPage)
{
    if (!(m_psh.dwFlags & PSH_WIZARD97) || !IsWizard() || !m_pHeader || !pPage || !pPage->m_hWnd)
        return;
    auto* pLabel = static_cast<QLabel*>(m_pHeader.data());
    const bool bExterior = (pPage->m_psp.dwFlags & PSP_HIDEHEADER) != 0;
    // The band: the header bitmap at its right, the page's title and subtitle at its left.
    QImage band(pLabel->size(), QImage::Format_RGB32);
    band.fill(Qt::white);
    if (!bExterior) {
        QPainter p(&band);
        if (!m_header.isNull() && (m_psh.dwFlags & PSH_HEADER))
            p.drawImage(QRect(band.width() - m_header.width(), 0, m_header.width(), band.height()), m_header);
        QFont font = pLabel->font();
        font.setBold(true);
        p.setFont(font);
        p.setPen(Qt::black);
        const char* pszTitle = (pPage->m_psp.dwFlags & PSP_USEHEADERTITLE) ? pPage->m_psp.pszHeaderTitle : nullptr;
        const char* pszSub = (pPage->m_psp.dwFlags & PSP_USEHEADERSUBTITLE) ? pPage->m_psp.pszHeaderSubTitle : nullptr;
        p.drawText(QRect(16, 8, band.width() - 32, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(pszTitle ? pszTitle : ""));
        p.setFont(pLabel->font());
        p.drawText(QRect(32, 28, band.width() - 48, 18), Qt::AlignLeft | Qt::AlignVCenter,
                   QString::fromUtf8(pszSub ? pszSub : ""));
        p.setPen(Qt::gray);
        p.drawLine(0, band.height() - 1, band.width(), band.height() - 1);
    }
    pLabel->setPixmap(QPixmap::fromImage(band));
    pLabel->setVisible(!bExterior);
    // Exterior pages take the header's room too.
    if (bExterior) {
        QWidget* pPageWidget = pPage->m_hWnd;
        // The page moves up over the header only while still at the normal page top, so activating
        // it again does not grow it twice.
        if (pPageWidget->y() == m_yPage)
            pPageWidget->setGeometry(0, 0, m_hWnd->width(), pPageWidget->height() + m_yPage);
        pPageWidget->setAutoFillBackground(true);
        QPalette palette = pPageWidget->palette();
        palette.setColor(QPalette::Window, Qt::white);
        pPageWidget->setPalette(palette);
    }
    // Exterior pages show the watermark at their left, under their controls.
    if (bExterior && !m_watermark.isNull() && (m_psh.dwFlags & PSH_WATERMARK)) {
        QWidget* pPageWidget = pPage->m_hWnd;
        auto* pMark = pPageWidget->findChild<QLabel*>(QStringLiteral("wizardWatermark"));
        if (!pMark) {
            pMark = new QLabel(pPageWidget);
            pMark->setObjectName(QStringLiteral("wizardWatermark"));
        }
        const int cy = pPageWidget->height();
        // Scaled to the page's height, keeping the image's proportions, and capped at a third of
        // the page width: a 164 by 314 image on a 500 by 300 page gives min(156, 166) = 156.
        const int cx = std::min(m_watermark.width() * cy / std::max(1, m_watermark.height()), pPageWidget->width() / 3);
        pMark->setGeometry(0, 0, cx, cy);
        pMark->setPixmap(QPixmap::fromImage(m_watermark.scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)));
        pMark->lower();
        pMark->show();
    }
}

// Acts only for a wizard that is shown. PSWIZB_FINISH or PSWIZB_DISABLEDFINISH shows Finish in
// Next's place, enabled only with PSWIZB_FINISH, and makes it the default button.
void CPropertySheet::SetWizardButtons(DWORD dwFlags)
{
    if (!IsWizard() || !m_hWnd)
        return;
    const bool bFinish = (dwFlags & (PSWIZB_FINISH | PSWIZB_DISABLEDFINISH)) != 0;
    if (CWnd* pBack = GetDlgItem(ID_WIZBACK))
        pBack->EnableWindow((dwFlags & PSWIZB_BACK) != 0);
    // Finish takes Next's place.
    if (CWnd* pNext = GetDlgItem(ID_WIZNEXT)) {
        pNext->EnableWindow((dwFlags & PSWIZB_NEXT) != 0);
        pNext->ShowWindow(bFinish ? SW_HIDE : SW_SHOW);
    }
    if (CWnd* pFinish = GetDlgItem(ID_WIZFINISH)) {
        pFinish->EnableWindow((dwFlags & PSWIZB_FINISH) != 0);
        pFinish->ShowWindow(bFinish ? SW_SHOW : SW_HIDE);
        if (CWnd* pNext = GetDlgItem(ID_WIZNEXT); pNext && bFinish)
            pFinish->m_hWnd->setGeometry(pNext->m_hWnd->geometry());
    }
    SetDefID(bFinish ? ID_WIZFINISH : ID_WIZNEXT);
}

// The tab item is subclassed once, and tabs for pages added before creation are added here under
// the guard. The key filter's callback checks the alive token, so a destroyed sheet is never
// stepped. LayoutSheet must run before the first SetActivePage, which uses the page offsets it
// sets; an out-of-range start page falls back to 0.
BOOL CPropertySheet::OnInitDialog()
{
    if (!m_strCaption.IsEmpty())
        SetWindowText(m_strCaption);
    if (CWnd* pTab = GetDlgItem(AFX_IDC_TAB_CONTROL); pTab && !m_tab.m_hWnd)
        m_tab.SubclassWindow(pTab->m_hWnd);
    if (QTabWidget* t = TabWidgetOf(m_tab)) {
        m_bTabGuard = TRUE;
        for (CPropertyPage* p : m_pages)
            t->addTab(new QWidget, QString::fromUtf8(p->GetPageTitle().GetString()));
        m_bTabGuard = FALSE;
        QObject::connect(t, &QTabWidget::currentChanged, t, [this](int n) {
            GuardedCall("property sheet tab", [&] { OnTabChanged(n); });
        });
    }
    // A child of the sheet's window: it goes with it.
    qApp->installEventFilter(new CPageKeyFilter(m_hWnd, [this, alive = AliveToken()](int nStep) {
        if (!alive.expired())
            StepPage(nStep);
    }));
    LayoutSheet();
    if (!m_pages.empty()) {
        int nStart = static_cast<int>(m_psh.nStartPage);
        SetActivePage(nStart < GetPageCount() ? nStart : 0);
    }
    return TRUE;
}

// Base handling runs first; only button clicks are handled after it. OK asks the active page's
// OnKillActive and stays open on FALSE, while Cancel ends at once. Back and Next move only when
// the page's handler returns 0 and OnKillActive agrees; SetActivePage rejects an index past either
// end, so Back on the first page does nothing.
BOOL CPropertySheet::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam))
        return TRUE;
    if (HIWORD(wParam) != BN_CLICKED)
        return FALSE;
    const UINT nID = LOWORD(wParam);
    CPropertyPage* pActive = GetActivePage();
    switch (nID) {
    case IDOK:
        if (pActive && !pActive->OnKillActive())
            return TRUE;
        EndDialog(IDOK);
        return TRUE;
    case IDCANCEL:
        EndDialog(IDCANCEL);
        return TRUE;
    case ID_WIZBACK:
    case ID_WIZNEXT: {
        if (!pActive)
            return TRUE;
        LRESULT r = nID == ID_WIZBACK ? pActive->OnWizardBack() : pActive->OnWizardNext();
        // The page being left is asked, as a tab change asks it.
        if (r == 0 && pActive->OnKillActive())
            SetActivePage(GetActiveIndex() + (nID == ID_WIZBACK ? -1 : 1));
        return TRUE;
    }
    case ID_WIZFINISH:
        if (pActive && !pActive->OnWizardFinish())
            return TRUE;
        EndDialog(ID_WIZFINISH);
        return TRUE;
    default:
        return FALSE;
    }
}
