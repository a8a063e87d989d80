/*
 * Drives CPropertySheet and CPropertyPage built from dialog templates read from JSON. RunModal
 * opens a sheet with DoModal and runs the test's checks from a zero-delay timer inside the sheet's
 * own loop. The fixture loads pages 9201 and 9202 before each test and removes them after it.
 * CCountingPage counts how often it is made, shown and asked to be left, and m_bLeave lets a test
 * make it refuse to be left. The tests cover pages made only when first shown, tab and keyboard
 * order, sizing to the row of tabs and to the screen, wizard buttons, and Ctrl+Tab paging.
 */
#include "UiTestSupport.h"

#include "platform/ui/Controls.h"
#include "platform/ui/PropertySheet.h"

#include <QDir>
#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two child pages. Each "title" becomes its tab's text, which the first test reads back as
// "Second". The static 500 has no WS_TABSTOP, so the edit 501 is the first page's only stop for
// Tab.
const char* kPages = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [
    {"id": 9201, "title": "First", "size": [180, 80], "font": {"face": "MS Sans Serif", "size": 8},
     "style": ["WS_CHILD", "DS_SETFONT"],
     "controls": [
       {"id": 500, "class": "STATIC", "text": "Address:", "style": ["SS_LEFT"], "rect": [7, 9, 40, 8]},
       {"id": 501, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [50, 7, 100, 13]}
     ]},
    {"id": 9202, "title": "Second", "size": [150, 100], "font": {"face": "MS Sans Serif", "size": 8},
     "style": ["WS_CHILD", "DS_SETFONT"],
     "controls": [
       {"id": 502, "class": "BUTTON", "text": "&Enabled", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [7, 7, 80, 12]}
     ]}
  ]
})";

// A page that records its calls, so a test can tell whether and how often the sheet made, showed
// or tried to leave it.
class CCountingPage : public CPropertyPage
{
public:
    explicit CCountingPage(UINT nID) : CPropertyPage(nID) {}
    // Counts OnInitDialog calls, that is, how many times the page's window was made.
    int m_nInit = 0;
    int m_nActive = 0;
    int m_nKill = 0;
    // The value OnKillActive returns. FALSE keeps the sheet on this page when another page is
    // asked for.
    BOOL m_bLeave = TRUE;
    // The idFrom of each tip request answered, in order.
    std::vector<UINT_PTR> m_tipRequests;

    BOOL OnInitDialog() override
    {
        ++m_nInit;
        CPropertyPage::OnInitDialog();
        // Turns tips on after the base set-up, so hovering a control of the page sends it the
        // TTN_NEEDTEXTA notifications that OnNotify answers.
        EnableToolTips(TRUE);
        return TRUE;
    }
    // The comma operator counts first and then returns TRUE, so the page always agrees to be
    // shown.
    BOOL OnSetActive() override { return ++m_nActive, TRUE; }
    // Each leave attempt is counted, including one that m_bLeave then refuses.
    BOOL OnKillActive() override { return ++m_nKill, m_bLeave; }
    BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult) override
    {
        auto* pTip = reinterpret_cast<TOOLTIPTEXTA*>(lParam);
        // Answers only text requests for a tip whose id is a window handle. Every other
        // notification returns FALSE as unhandled.
        if (pTip->hdr.code != TTN_NEEDTEXTA || !(pTip->uFlags & TTF_IDISHWND))
            return FALSE;
        m_tipRequests.push_back(pTip->hdr.idFrom);
        // snprintf is bounded by szText's size, so a longer text is cut and still ends with a
        // terminator.
        std::snprintf(pTip->szText, sizeof(pTip->szText), "Type the address.");
        *pResult = 0;
        return TRUE;
    }
};

// Runs fnInside from inside DoModal's own event loop, once the sheet is up, and returns DoModal's
// result. If fnInside leaves the sheet open, EndDialog(IDABORT) closes it, so DoModal returns
// rather than wait for a user.
INT_PTR RunModal(CPropertySheet& sheet, const std::function<void()>& fnInside)
{
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // A failing ASSERT inside fnInside only returns from fnInside, so the lines after it still
        // close the sheet.
        fnInside();
        // fnInside may already have closed the sheet, for example with a WM_COMMAND for IDOK. In
        // that case there is nothing left to abort.
        if (sheet.m_hWnd != nullptr && sheet.m_hWnd->isVisible())
            sheet.EndDialog(IDABORT);
    });
    timer.start(0);
    return sheet.DoModal();
}

class PropertySheetTest : public ::testing::Test
{
protected:
    // The templates are loaded before each test, because a page's window is built from its
    // template only when the sheet first shows that page.
    void SetUp() override
    {
        EnsureApp();
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kPages, &strError)) << strError.GetString();
    }
    void TearDown() override
    {
        // Removing both ids leaves the next test's SetUp loading them afresh.
        CDialogTemplates::Remove(AfxGetThisInstance(), 9201);
        CDialogTemplates::Remove(AfxGetThisInstance(), 9202);
    }
    // These pages are constructed before SetUp runs. The tests expect their windows to be made
    // only later, by the sheet.
    CCountingPage m_first{9201};
    CCountingPage m_second{9202};
};

TEST_F(PropertySheetTest, PagesAreMadeWhenFirstShownAndMayRefuseToBeLeft)
{
    CPropertySheet sheet("Connection");
    sheet.AddPage(&m_first);
    sheet.AddPage(&m_second);
    // PSH_NOAPPLYNOW drops the Apply button and PSH_HASHELP adds Help. The IDHELP and ID_APPLY_NOW
    // checks below rest on these two flags.
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    const INT_PTR nResult = RunModal(sheet, [&] {
        ASSERT_NE(nullptr, sheet.GetTabControl());
        EXPECT_EQ(2, sheet.GetTabControl()->GetItemCount());
        EXPECT_EQ("Second", std::string(sheet.GetTabControl()->GetItemText(1).GetString()));
        EXPECT_EQ(1, m_first.m_nInit);
        // The second page has not been shown yet, so it has no window.
        EXPECT_EQ(nullptr, m_second.m_hWnd);
        EXPECT_EQ(&sheet, m_first.GetParentSheet());
        EXPECT_NE(nullptr, sheet.GetDlgItem(IDHELP));
        EXPECT_EQ(nullptr, sheet.GetDlgItem(ID_APPLY_NOW));

        // Clicking the tab of a page asks the page being left first.
        auto* pTabs = qobject_cast<QTabWidget*>(sheet.GetTabControl()->m_hWnd);
        // A refused leave undoes the tab widget's own change as well, so both the sheet and the
        // widget still report index 0.
        m_first.m_bLeave = FALSE;
        pTabs->setCurrentIndex(1);
        EXPECT_EQ(0, sheet.GetActiveIndex());
        EXPECT_EQ(0, pTabs->currentIndex());
        m_first.m_bLeave = TRUE;
        // Now the first page agrees to leave. The second page is made once and activated once, and
        // the first page is hidden rather than destroyed.
        pTabs->setCurrentIndex(1);
        EXPECT_EQ(1, sheet.GetActiveIndex());
        EXPECT_EQ(1, m_second.m_nInit);
        EXPECT_EQ(1, m_second.m_nActive);
        EXPECT_FALSE(m_first.IsWindowVisible());

        QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/gallery");
        QDir().mkpath(dir);
        // Goes back to the first page so that the saved image shows it.
        sheet.SetActivePage(0);
        sheet.m_hWnd->grab().save(dir + "/property-sheet.png");

        // The hovered control's window goes with the tip request.
        CWnd* pEdit = m_first.GetDlgItem(501);
        // A tool-tip event at the edit's local point 2,2, carrying the matching global position.
        // The page records the edit's own window handle as idFrom, since the request is flagged
        // TTF_IDISHWND.
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), pEdit->m_hWnd->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(pEdit->m_hWnd, &help);
        EXPECT_EQ(std::vector<UINT_PTR>{reinterpret_cast<UINT_PTR>(pEdit->m_hWnd)}, m_first.m_tipRequests);

        // CancelToClose greys Cancel and renames OK to "Close". The WM_COMMAND for IDOK then ends
        // the sheet with IDOK, so the IDABORT fallback is not used.
        m_first.CancelToClose();
        EXPECT_FALSE(sheet.GetDlgItem(IDCANCEL)->IsWindowEnabled());
        EXPECT_EQ("Close", std::string(sheet.GetDlgItem(IDOK)->GetWindowText().GetString()));
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    });
    EXPECT_EQ(IDOK, nResult);
    // Once the sheet has closed, the page's window is gone as well.
    EXPECT_EQ(nullptr, m_first.m_hWnd);
}

// Tab goes from the tabs through the shown page's fields, then to Help, OK and Cancel; Shift+Tab back.
TEST_F(PropertySheetTest, TabReachesThePageFieldsBeforeTheButtons)
{
    CPropertySheet sheet("Connection");
    sheet.AddPage(&m_first);
    sheet.AddPage(&m_second);
    sheet.m_psh.dwFlags |= PSH_NOAPPLYNOW | PSH_HASHELP;
    RunModal(sheet, [&] {
        auto* pTabs = qobject_cast<QTabWidget*>(sheet.GetTabControl()->m_hWnd);
        ASSERT_NE(nullptr, pTabs);
        // Keyboard focus moves only inside the active window, so the test waits until the sheet is
        // active.
        sheet.m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.m_hWnd));
        // Each walk starts from the tab bar and presses Tab, or Shift+Tab, nSteps times from
        // whichever widget has the focus. It records the focused widget after each press and stops
        // early if nothing has the focus.
        auto walk = [&](int nSteps, bool bBack) {
            std::vector<QWidget*> visited;
            pTabs->tabBar()->setFocus(Qt::OtherFocusReason);
            for (int i = 0; i < nSteps && QApplication::focusWidget(); ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, bBack ? Qt::ShiftModifier : Qt::NoModifier);
                visited.push_back(QApplication::focusWidget());
            }
            return visited;
        };
        // A missing control maps to nullptr, which shows up as a mismatch in the vectors rather
        // than a crash.
        auto item = [&](CWnd* pWnd) { return pWnd ? pWnd->m_hWnd : nullptr; };
        // The expected forward order is edit 501, then Help, OK and Cancel. There is no Apply,
        // because of PSH_NOAPPLYNOW, and there is no static 500, because it has no tab stop.
        const std::vector<QWidget*> forward = {item(m_first.GetDlgItem(501)), item(sheet.GetDlgItem(IDHELP)),
                                               item(sheet.GetDlgItem(IDOK)), item(sheet.GetDlgItem(IDCANCEL))};
        EXPECT_EQ(walk(4, false), forward);
        // The second page, made later, comes before the buttons too.
        sheet.SetActivePage(1);
        EXPECT_EQ(walk(2, false), (std::vector<QWidget*>{item(m_second.GetDlgItem(502)), item(sheet.GetDlgItem(IDHELP))}));
        // Shift+Tab from the tab bar wraps to the last button, Cancel.
        EXPECT_EQ(walk(1, true), std::vector<QWidget*>{item(sheet.GetDlgItem(IDCANCEL))});
    });
}

// Tabs wider together than the largest page still all show: the sheet widens to its row of tabs.
TEST_F(PropertySheetTest, EveryTabShowsWithoutScrollArrows)
{
    // Declared before the sheet, so the pages are destroyed after it.
    std::vector<std::unique_ptr<CCountingPage>> pages;
    CPropertySheet sheet("Device");
    for (const char* pszTitle : {"General", "Connections", "Online Parameters", "Device Information",
                                 "Port Configuration", "Diagnostic", "EDS File"}) {
        // All seven pages use template 9202. PSP_USETITLE with pszTitle replaces its "Second"
        // title, so the tab texts are these long names, together far wider than that 150-unit
        // page.
        pages.push_back(std::make_unique<CCountingPage>(9202));
        pages.back()->m_psp.dwFlags |= PSP_USETITLE;
        pages.back()->m_psp.pszTitle = pszTitle;
        sheet.AddPage(pages.back().get());
    }
    RunModal(sheet, [&] {
        auto* pTabs = qobject_cast<QTabWidget*>(sheet.GetTabControl()->m_hWnd);
        ASSERT_NE(nullptr, pTabs);
        QTabBar* pBar = pTabs->tabBar();
        for (int i = 0; i < pBar->count(); ++i)
            EXPECT_TRUE(pBar->rect().contains(pBar->tabRect(i))) << pBar->tabText(i).toStdString();
    });
}

// A sheet taller and wider than the screen's free area is cut to it: its pages scroll, its buttons stay in
// sight, and a page first shown afterwards scrolls with the others.
TEST_F(PropertySheetTest, ASheetLargerThanTheScreenScrollsItsPagesAndKeepsItsButtons)
{
    // A 700 by 520 page whose edit 503 sits in its far corner at 600,500. That corner is what the
    // scrolling check below has to reach.
    const char* kLarge = R"({"format": "tarvic-dialogs", "version": 1, "dialogs": [
      {"id": 9203, "title": "Large", "size": [700, 520], "font": {"face": "MS Sans Serif", "size": 8},
       "style": ["WS_CHILD", "DS_SETFONT"],
       "controls": [{"id": 503, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [600, 500, 90, 13]}]}]})";
    CString strError;
    ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kLarge, &strError)) << strError.GetString();
    CCountingPage large(9203);
    CPropertySheet sheet("Device");
    sheet.AddPage(&large);
    sheet.AddPage(&m_second);
    RunModal(sheet, [&] {
        // The screen's available geometry, which is the area the sheet must fit inside.
        const QRect rcFree = sheet.m_hWnd->screen()->availableGeometry();
        EXPECT_LE(sheet.m_hWnd->width(), rcFree.width());
        EXPECT_LE(sheet.m_hWnd->height(), rcFree.height());
        for (int nID : {IDOK, IDCANCEL}) {
            CWnd* pButton = sheet.GetDlgItem(nID);
            ASSERT_NE(nullptr, pButton);
            EXPECT_TRUE(pButton->IsWindowVisible());
            // Each button's geometry, in the sheet's own coordinates, lies inside the sheet, so
            // the buttons stay in sight while the pages scroll.
            EXPECT_TRUE(sheet.m_hWnd->rect().contains(pButton->m_hWnd->geometry())) << nID;
        }
        // The page's far corner is reached by scrolling.
        auto* pScroll = sheet.m_hWnd->findChild<QScrollArea*>();
        ASSERT_NE(nullptr, pScroll);
        CWnd* pEdit = large.GetDlgItem(503);
        ASSERT_NE(nullptr, pEdit);
        // The CWnd parents skip the scroll area: the edit's parent is the page and the page's
        // parent is the sheet, even though Qt places the page inside the scroll area.
        EXPECT_EQ(&large, pEdit->GetParent());
        EXPECT_EQ(&sheet, large.GetParent());
        pScroll->ensureWidgetVisible(pEdit->m_hWnd);
        // After scrolling to the edit, its top-left corner, mapped to the sheet's coordinates,
        // must fall inside the scroll area.
        const QPoint ptEdit = pEdit->m_hWnd->mapTo(sheet.m_hWnd, QPoint(0, 0));
        EXPECT_TRUE(pScroll->geometry().contains(ptEdit));
        sheet.SetActivePage(1);
        EXPECT_TRUE(m_second.IsWindowVisible());
        // The second page is made only now, when it is first shown, and it too is placed under the
        // scroll area's widget.
        EXPECT_TRUE(pScroll->widget()->isAncestorOf(m_second.m_hWnd));
        QString dir = QString::fromUtf8(TARVIC_BINARY_DIR) + QStringLiteral("/gallery");
        QDir().mkpath(dir);
        sheet.SetActivePage(0);
        sheet.m_hWnd->grab().save(dir + "/property-sheet-cut-to-screen.png");
    });
    CDialogTemplates::Remove(AfxGetThisInstance(), 9203);
}

TEST_F(PropertySheetTest, WizardButtonsMoveBetweenPages)
{
    CPropertySheet sheet("Wizard");
    // Wizard mode uses Back and Next buttons and has no OK, as the two checks that follow show.
    sheet.SetWizardMode();
    sheet.AddPage(&m_first);
    sheet.AddPage(&m_second);
    const INT_PTR nResult = RunModal(sheet, [&] {
        EXPECT_NE(nullptr, sheet.GetDlgItem(ID_WIZBACK));
        EXPECT_EQ(nullptr, sheet.GetDlgItem(IDOK));
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZNEXT, BN_CLICKED), 0);
        EXPECT_EQ(1, sheet.GetActiveIndex());
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(ID_WIZBACK, BN_CLICKED), 0);
        EXPECT_EQ(0, sheet.GetActiveIndex());
        // Cancel ends DoModal with IDCANCEL, so the IDABORT fallback is not reached.
        sheet.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    EXPECT_EQ(IDCANCEL, nResult);
    // Removing a page after the sheet has closed lowers the count from 2 to 1 and clears that
    // page's parent sheet.
    sheet.RemovePage(&m_first);
    EXPECT_EQ(1, sheet.GetPageCount());
    EXPECT_EQ(nullptr, m_first.GetParentSheet());
}

TEST_F(PropertySheetTest, WizardButtonsFollowThePageAndReturnPressesTheShownOne)
{
    CPropertySheet sheet("Wizard");
    sheet.SetWizardMode();
    // PSH_WIZARD97 is added on top of the wizard mode.
    sheet.m_psh.dwFlags |= PSH_WIZARD97;
    sheet.AddPage(&m_first);
    sheet.AddPage(&m_second);
    const INT_PTR nResult = RunModal(sheet, [&] {
        auto* pTabs = qobject_cast<QTabWidget*>(sheet.GetTabControl()->m_hWnd);
        EXPECT_FALSE(pTabs->tabBar()->isVisible()); // a wizard goes by its buttons
        // Only Next is allowed, so Back is disabled.
        sheet.SetWizardButtons(PSWIZB_NEXT);
        EXPECT_FALSE(sheet.GetDlgItem(ID_WIZBACK)->IsWindowEnabled());
        // Back and Next ask the page being left.
        m_first.m_bLeave = FALSE;
        // Return sent to the sheet presses the default button, here Next. The first press is
        // refused by the page, so the index stays 0, and the second press reaches page 1.
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(sheet.m_hWnd, &key);
        EXPECT_EQ(0, sheet.GetActiveIndex());
        m_first.m_bLeave = TRUE;
        QApplication::sendEvent(sheet.m_hWnd, &key);
        EXPECT_EQ(1, sheet.GetActiveIndex());
        // Finish takes Next's place, and Return with it.
        sheet.SetWizardButtons(PSWIZB_BACK | PSWIZB_FINISH);
        EXPECT_FALSE(sheet.GetDlgItem(ID_WIZNEXT)->IsWindowVisible());
        EXPECT_TRUE(sheet.GetDlgItem(ID_WIZFINISH)->IsWindowVisible());
        EXPECT_TRUE(sheet.GetDlgItem(ID_WIZBACK)->IsWindowEnabled());
        // Return now presses Finish, which ends DoModal with ID_WIZFINISH.
        QApplication::sendEvent(sheet.m_hWnd, &key);
    });
    EXPECT_EQ(static_cast<INT_PTR>(ID_WIZFINISH), nResult);
}

// A page whose controls take PgUp, PgDown and Tab themselves: a drop-down list steps its choice, a
// multi-line edit asks for every key.
const char* kKeyPage = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [
    {"id": 9203, "title": "Device", "size": [180, 80], "font": {"face": "MS Sans Serif", "size": 8},
     "style": ["WS_CHILD", "DS_SETFONT"],
     "controls": [
       {"id": 510, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_TABSTOP"], "rect": [7, 7, 60, 60]},
       {"id": 511, "class": "EDIT", "text": "name", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [7, 24, 100, 13]},
       {"id": 512, "class": "EDIT", "text": "line", "style": ["ES_MULTILINE", "ES_WANTRETURN", "WS_BORDER", "WS_TABSTOP"],
        "rect": [7, 40, 100, 30]}
     ]}
  ]
})";

// Ctrl+Tab and Ctrl+PgDown show the next page, Ctrl+Shift+Tab and Ctrl+PgUp the previous one (round),
// wherever the focus is: no control of the page takes them. The keyboard goes to the new page's first
// field, or stays on the tabs; a page that refuses to be left keeps the sheet where it is. A wizard has
// no such keys.
TEST_F(PropertySheetTest, CtrlTabAndCtrlPageKeysChangePagesWhereverTheFocusIs)
{
    CString strError;
    ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kKeyPage, &strError)) << strError.GetString();
    CCountingPage device(9203);
    CPropertySheet sheet("Device");
    sheet.AddPage(&device);
    sheet.AddPage(&m_first);
    sheet.AddPage(&m_second);
    RunModal(sheet, [&] {
        sheet.m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet.m_hWnd));
        auto* pTabs = qobject_cast<QTabWidget*>(sheet.GetTabControl()->m_hWnd);
        ASSERT_NE(nullptr, pTabs);
        // The list gets four entries, so if a PgDown reached the list its selection would move off
        // 0 and the check below would fail.
        HWND hCombo = device.GetDlgItem(510)->m_hWnd;
        for (const char* psz : {"001", "002", "003", "004"})
            SendMessage(hCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(psz));
        // Moves are round over three pages: next from page 0 is 1, and previous from page 0 wraps
        // to 2.
        struct
        {
            const char* pszCase;
            int nFocus; // a control of the device page, 0 the tab bar
            Qt::Key key;
            Qt::KeyboardModifiers mods;
            int nPage;
            int nFocusAfter; // a control of the page shown then, 0 the tab bar
        } const cases[] = {
            {"Ctrl+PgDown in the drop-down list", 510, Qt::Key_PageDown, Qt::ControlModifier, 1, 501},
            {"Ctrl+Tab in the drop-down list", 510, Qt::Key_Tab, Qt::ControlModifier, 1, 501},
            {"Ctrl+PgUp in the edit", 511, Qt::Key_PageUp, Qt::ControlModifier, 2, 502},
            {"Ctrl+Shift+Tab in the edit", 511, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier, 2, 502},
            {"Ctrl+Shift+Tab as Backtab", 511, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, 2, 502},
            {"Ctrl+Tab in the multi-line edit", 512, Qt::Key_Tab, Qt::ControlModifier, 1, 501},
            {"Ctrl+PgDown in the multi-line edit", 512, Qt::Key_PageDown, Qt::ControlModifier, 1, 501},
            {"Ctrl+PgDown on the tabs", 0, Qt::Key_PageDown, Qt::ControlModifier, 1, 0},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.pszCase);
            // Each case starts from the same state: page 0, list choice 0, and both edits holding
            // their first texts. A key that a control took shows up as a change here.
            sheet.SetActivePage(0);
            SendMessage(hCombo, CB_SETCURSEL, 0, 0);
            device.SetDlgItemText(511, "name");
            device.SetDlgItemText(512, "line");
            QWidget* pFocus = c.nFocus ? device.GetDlgItem(c.nFocus)->m_hWnd : pTabs->tabBar();
            pFocus->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(pFocus, QApplication::focusWidget());
            QTest::keyClick(pFocus, c.key, c.mods);
            EXPECT_EQ(c.nPage, sheet.GetActiveIndex());
            EXPECT_EQ(c.nPage, pTabs->currentIndex());
            // The unchanged list choice and edit texts show that the key was not handled by the
            // focused control.
            EXPECT_EQ(0, SendMessage(hCombo, CB_GETCURSEL, 0, 0)) << "the list kept its choice";
            CString strEdit;
            CString strLines;
            device.GetDlgItemText(511, strEdit);
            device.GetDlgItemText(512, strLines);
            EXPECT_EQ("name", std::string(strEdit.GetString()));
            EXPECT_EQ("line", std::string(strLines.GetString()));
            CPropertyPage* pShown = sheet.GetActivePage();
            // The focus is expected on the first field of the page now shown, 501 or 502, or on
            // the tab bar when nFocusAfter is 0. A missing control gives nullptr, so the failure
            // appears as a focus mismatch.
            CWnd* pItem = c.nFocusAfter ? pShown->GetDlgItem(c.nFocusAfter) : nullptr;
            QWidget* pExpected = c.nFocusAfter ? (pItem ? pItem->m_hWnd : nullptr) : pTabs->tabBar();
            EXPECT_EQ(pExpected, QApplication::focusWidget());
        }
        // The page being left is asked, as a click on a tab asks it.
        sheet.SetActivePage(0);
        device.GetDlgItem(511)->SetFocus();
        // With leaving refused, Ctrl+Tab leaves the sheet on page 0, just as a refused tab click
        // does.
        device.m_bLeave = FALSE;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(0, sheet.GetActiveIndex());
        device.m_bLeave = TRUE;
        // Keys without Ctrl, or with Alt too, are the controls' own.
        SendMessage(hCombo, CB_SETCURSEL, 0, 0);
        device.GetDlgItem(510)->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(0, sheet.GetActiveIndex());
        SendMessage(hCombo, CB_SETCURSEL, 0, 0);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown);
        EXPECT_EQ(0, sheet.GetActiveIndex());
        // Plain PgDown belongs to the list, which moves its choice away from 0.
        EXPECT_NE(0, SendMessage(hCombo, CB_GETCURSEL, 0, 0)) << "the list steps its choice with PgDown";
    });
    // Removed before the wizard below, which uses only pages 9201 and 9202.
    CDialogTemplates::Remove(AfxGetThisInstance(), 9203);

    // A wizard goes by its buttons: Ctrl+Tab moves no page.
    CPropertySheet wizard("Wizard");
    wizard.SetWizardMode();
    wizard.AddPage(&m_first);
    wizard.AddPage(&m_second);
    RunModal(wizard, [&] {
        wizard.m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(wizard.m_hWnd));
        m_first.GetDlgItem(501)->SetFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_PageDown, Qt::ControlModifier);
        // Neither Ctrl+Tab nor Ctrl+PgDown changed the wizard's page.
        EXPECT_EQ(0, wizard.GetActiveIndex());
    });
}

} // namespace
