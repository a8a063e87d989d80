#include "UiTestSupport.h"

#include "platform/ui/Controls.h"
#include "platform/ui/TypeAhead.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ShownControls.h"
#include "platform/ui/Wnd.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// A window of a class of our own that records what reaches it.
class CRecorderWnd : public CWnd
{
public:
    std::vector<UINT> m_messages;
    std::vector<UINT> m_chars;
    std::vector<UINT> m_keys;
    UINT m_nCustom = 0;
    LRESULT m_lAnswer = 0;
    int m_nTimer = 0;
    bool m_bThrow = false;

    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        m_messages.push_back(message);
        if (m_nCustom && message == m_nCustom) {
            *pResult = m_lAnswer + static_cast<LRESULT>(wParam);
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
    void OnTimer(UINT_PTR) override { ++m_nTimer; }
    void OnLButtonDown(UINT, CPoint) override
    {
        if (m_bThrow)
            throw std::runtime_error("handler failure");
    }
};

// An edit that keeps only digits, the way a typed-input control does.
class CDigitsEdit : public CEdit
{
public:
    std::vector<UINT> m_chars;
    int m_nKillFocus = 0;
    HWND m_hNewFocus = nullptr;
    bool m_bSubclassed = false;
    void PreSubclassWindow() override { m_bSubclassed = true; }
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override
    {
        m_chars.push_back(nChar);
        if (nChar >= '0' && nChar <= '9')
            CEdit::OnChar(nChar, nRepCnt, nFlags);
    }
    void OnKillFocus(CWnd* pNewWnd) override
    {
        CEdit::OnKillFocus(pNewWnd);
        ++m_nKillFocus;
        m_hNewFocus = pNewWnd ? pNewWnd->m_hWnd : nullptr;
    }
};

// An editor that takes Return and Escape before the dialog does, as the
// in-place editors of the lists do.
class CInPlaceEdit : public CEdit
{
public:
    std::vector<UINT> m_chars;
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_RETURN || pMsg->wParam == VK_ESCAPE)) {
            TranslateMessage(pMsg);
            DispatchMessage(pMsg);
            return TRUE;
        }
        return CEdit::PreTranslateMessage(pMsg);
    }
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override
    {
        m_chars.push_back(nChar);
        CEdit::OnChar(nChar, nRepCnt, nFlags);
    }
};

class CButtonCounter : public CButton
{
public:
    int m_nClicks = 0;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED) {
            ++m_nClicks;
            return TRUE;
        }
        return CButton::OnChildNotify(message, wParam, lParam, pResult);
    }
};

const char* kTestDialog = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{
    "id": 9001, "title": "Test", "size": [200, 100],
    "style": ["WS_POPUP", "WS_CAPTION", "WS_SYSMENU", "DS_MODALFRAME"],
    "controls": [
      {"id": 100, "class": "EDIT", "text": "", "style": ["WS_BORDER", "WS_TABSTOP", "ES_AUTOHSCROLL"], "rect": [5, 5, 80, 12]},
      {"id": 101, "class": "EDIT", "text": "", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [5, 20, 80, 12]},
      {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [140, 5, 50, 14]},
      {"id": 2, "class": "BUTTON", "text": "&Cancel", "style": ["WS_TABSTOP"], "rect": [140, 22, 50, 14]},
      {"id": 102, "class": "STATIC", "text": "&Name", "rect": [5, 40, 80, 8]}
    ]
  }]
})";

class WndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kTestDialog, &strError)) << strError.GetString();
    }

    // A shown, active modeless dialog from the test template.
    void OpenDialog(CDialog& dlg)
    {
        ASSERT_TRUE(dlg.Create(9001));
        dlg.ShowWindow(SW_SHOW);
        dlg.m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.m_hWnd));
    }

    // A busy window over owner, as a load shows one: active, its owner greyed.
    void ShowBusy(CDialog& busy, CWnd& owner)
    {
        ASSERT_TRUE(busy.Create(9001, &owner));
        busy.ShowWindow(SW_SHOW);
        busy.m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(busy.m_hWnd));
        owner.EnableWindow(FALSE);
    }
};

TEST(RegisterWindowMessage, SameNameSameNumberWithoutCase)
{
    UINT a = RegisterWindowMessage("wmReadOnly");
    EXPECT_GE(a, kFirstRegisteredMessage);
    EXPECT_EQ(a, RegisterWindowMessage("WMREADONLY"));
    EXPECT_NE(a, RegisterWindowMessage("wmCtrlBeginActivate"));
    EXPECT_EQ(0u, RegisterWindowMessage(""));
    EXPECT_EQ(0u, RegisterWindowMessage(nullptr));
}

TEST_F(WndTest, SendAndPostReachTheHandlerOfARegisteredMessage)
{
    ASSERT_TRUE(RegisterWindowClass("TestRecorder", nullptr));
    CDialog dlg;
    OpenDialog(dlg);
    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.Create("TestRecorder", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 20, 20), &dlg, 555));
    wnd.m_nCustom = RegisterWindowMessage("wmTestCustom");
    wnd.m_lAnswer = 40;
    EXPECT_EQ(42, wnd.SendMessage(wnd.m_nCustom, 2, 0));
    EXPECT_EQ(42, ::SendMessage(wnd.m_hWnd, wnd.m_nCustom, 2, 0));
    EXPECT_EQ(&wnd, dlg.GetDlgItem(555));
    EXPECT_EQ(555, wnd.GetDlgCtrlID());
    EXPECT_EQ(&dlg, wnd.GetParent());
    EXPECT_EQ(CString("TestRecorder"), wnd.GetClassName());

    wnd.m_messages.clear();
    EXPECT_TRUE(wnd.PostMessage(wnd.m_nCustom, 1, 0));
    EXPECT_TRUE(wnd.m_messages.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(1, std::count(wnd.m_messages.begin(), wnd.m_messages.end(), wnd.m_nCustom));
    // A message nobody knows answers 0.
    EXPECT_EQ(0, wnd.SendMessage(RegisterWindowMessage("wmNobody"), 0, 0));
    wnd.DestroyWindow();
    dlg.DestroyWindow();
    UnregisterWindowClass("TestRecorder");
}

TEST_F(WndTest, PostMessageFromAnotherThreadArrivesOnTheUiThread)
{
    ASSERT_TRUE(RegisterWindowClass("TestRecorder2", nullptr));
    CDialog dlg;
    OpenDialog(dlg);
    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.Create("TestRecorder2", "", WS_CHILD, CRect(0, 0, 5, 5), &dlg, 1));
    wnd.m_nCustom = RegisterWindowMessage("wmTestThread");
    std::thread t([&] { ::PostMessage(wnd.m_hWnd, wnd.m_nCustom, 0, 0); });
    t.join();
    QTRY_VERIFY_WITH_TIMEOUT(std::count(wnd.m_messages.begin(), wnd.m_messages.end(), wnd.m_nCustom) == 1, 5000);
    wnd.DestroyWindow();
    dlg.DestroyWindow();
    UnregisterWindowClass("TestRecorder2");
}

TEST_F(WndTest, TimerRestartsWithTheSameIdAndStopsWhenKilled)
{
    ASSERT_TRUE(RegisterWindowClass("TestTimer", nullptr));
    CDialog dlg;
    OpenDialog(dlg);
    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.Create("TestTimer", "", WS_CHILD, CRect(0, 0, 5, 5), &dlg, 1));
    EXPECT_EQ(1u, wnd.SetTimer(1, 10));
    EXPECT_EQ(1u, wnd.SetTimer(1, 10));
    QTRY_VERIFY_WITH_TIMEOUT(wnd.m_nTimer >= 2, 5000);
    EXPECT_TRUE(wnd.KillTimer(1));
    EXPECT_FALSE(wnd.KillTimer(1));
    int n = wnd.m_nTimer;
    QTest::qWait(50);
    EXPECT_EQ(n, wnd.m_nTimer);
    wnd.DestroyWindow();
    dlg.DestroyWindow();
    UnregisterWindowClass("TestTimer");
}

namespace {
std::vector<std::pair<HWND, UINT_PTR>> g_procCalls;
void RecordTimer(HWND hWnd, UINT nMsg, UINT_PTR nId, DWORD)
{
    if (nMsg == WM_TIMER)
        g_procCalls.emplace_back(hWnd, nId);
}
} // namespace

TEST_F(WndTest, TimerWithAProcedureCallsItInsteadOfTheWindow)
{
    ASSERT_TRUE(RegisterWindowClass("TestTimerProc", nullptr));
    CDialog dlg;
    OpenDialog(dlg);
    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.Create("TestTimerProc", "", WS_CHILD, CRect(0, 0, 5, 5), &dlg, 1));
    g_procCalls.clear();
    EXPECT_EQ(7u, wnd.SetTimer(7, 10, RecordTimer));
    QTRY_VERIFY_WITH_TIMEOUT(g_procCalls.size() >= 2, 5000);
    EXPECT_EQ(g_procCalls.front(), std::make_pair(wnd.m_hWnd, UINT_PTR{7}));
    EXPECT_EQ(wnd.m_nTimer, 0);
    // Restarted without a procedure, the same id goes to the window again.
    EXPECT_EQ(7u, wnd.SetTimer(7, 10));
    const size_t nCalls = g_procCalls.size();
    QTRY_VERIFY_WITH_TIMEOUT(wnd.m_nTimer >= 1, 5000);
    EXPECT_EQ(g_procCalls.size(), nCalls);
    EXPECT_TRUE(wnd.KillTimer(7));
    wnd.DestroyWindow();
    dlg.DestroyWindow();
    UnregisterWindowClass("TestTimerProc");
}

TEST_F(WndTest, AnExceptionInAHandlerStaysInsideTheLayer)
{
    ASSERT_TRUE(RegisterWindowClass("TestThrow", nullptr));
    CDialog dlg;
    OpenDialog(dlg);
    CRecorderWnd wnd;
    ASSERT_TRUE(wnd.Create("TestThrow", "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 30, 30), &dlg, 1));
    wnd.m_bThrow = true;
    QTest::mouseClick(wnd.m_hWnd, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(wnd.IsWindow());
    wnd.DestroyWindow();
    dlg.DestroyWindow();
    UnregisterWindowClass("TestThrow");
}

TEST_F(WndTest, SubclassedEditSeesCharactersAndKeepsOnlyWhatDefaultLetThrough)
{
    CDialog dlg;
    OpenDialog(dlg);
    CDigitsEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(100, &dlg));
    EXPECT_TRUE(edit.m_bSubclassed);
    EXPECT_EQ(100, edit.GetDlgCtrlID());
    edit.SetFocus();
    QTest::keyClicks(edit.m_hWnd, "1a2");
    EXPECT_EQ(CString("12"), edit.GetWindowText());
    ASSERT_EQ(3u, edit.m_chars.size());
    EXPECT_EQ(UINT('a'), edit.m_chars[1]);
    // Tab moves on; the edit hears of the focus loss with the new focus.
    CWnd* pNext = dlg.GetDlgItem(101);
    pNext->SetFocus();
    EXPECT_EQ(1, edit.m_nKillFocus);
    EXPECT_EQ(pNext->m_hWnd, edit.m_hNewFocus);
    dlg.DestroyWindow();
    EXPECT_FALSE(edit.IsWindow());
}

TEST_F(WndTest, PreTranslatedKeysReachTheEditorInsteadOfTheDialog)
{
    CCommandDialog dlg;
    OpenDialog(dlg);
    CInPlaceEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(101, &dlg));
    edit.SetFocus();
    QTest::keyClick(edit.m_hWnd, Qt::Key_Return);
    QTest::keyClick(edit.m_hWnd, Qt::Key_Escape);
    ASSERT_EQ(2u, edit.m_chars.size());
    EXPECT_EQ(UINT('\r'), edit.m_chars[0]);
    EXPECT_EQ(UINT(0x1B), edit.m_chars[1]);
    EXPECT_TRUE(dlg.m_commands.empty());
    EXPECT_TRUE(dlg.IsWindowVisible());
    // Without the editor's say, Return is the dialog's IDOK.
    dlg.GetDlgItem(100)->SetFocus();
    QTest::keyClick(dlg.GetDlgItem(100)->m_hWnd, Qt::Key_Return);
    ASSERT_EQ(1u, dlg.m_commands.size());
    EXPECT_EQ(UINT(IDOK), dlg.m_commands[0]);
    dlg.DestroyWindow();
}

TEST_F(WndTest, AButtonClickIsReflectedToTheButtonObjectFirst)
{
    CCommandDialog dlg;
    OpenDialog(dlg);
    CButtonCounter ok;
    ASSERT_TRUE(ok.SubclassDlgItem(IDOK, &dlg));
    QTest::mouseClick(ok.m_hWnd, Qt::LeftButton);
    EXPECT_EQ(1, ok.m_nClicks);
    EXPECT_TRUE(dlg.m_commands.empty());
    // The other button has no object of ours: its click goes to the dialog.
    QTest::mouseClick(dlg.GetDlgItem(IDCANCEL)->m_hWnd, Qt::LeftButton);
    ASSERT_EQ(1u, dlg.m_commands.size());
    EXPECT_EQ(UINT(IDCANCEL), dlg.m_commands[0]);
    EXPECT_FALSE(dlg.IsWindowVisible());
    dlg.DestroyWindow();
}

TEST_F(WndTest, TextsRoundTripAndStaticsHideTheirMnemonic)
{
    CDialog dlg;
    OpenDialog(dlg);
    CString s;
    dlg.GetDlgItemText(102, s);
    EXPECT_EQ(CString("&Name"), s);
    EXPECT_EQ(QString("Name"), qobject_cast<QLabel*>(dlg.GetDlgItem(102)->m_hWnd)->text());
    dlg.SetDlgItemText(100, "Grüße");
    dlg.GetDlgItemText(100, s);
    EXPECT_EQ(CString("Grüße"), s);
    EXPECT_EQ(CString("Test"), dlg.GetWindowText());
    EXPECT_EQ(nullptr, dlg.GetDlgItem(4242));
    dlg.DestroyWindow();
}

// What a window shows, as its code reads it: a text set at run time, a label's '&'; not a hidden control, a
// widget of Qt's own, nor the controls of a window it owns.
TEST_F(WndTest, ShownControlsAreTheLayersShownOnesWithTheirTextsAsRead)
{
    CDialog dlg;
    OpenDialog(dlg);
    dlg.SetDlgItemText(2, "&Close");
    dlg.GetDlgItem(101)->ShowWindow(SW_HIDE);
    (new QPushButton(QStringLiteral("&Qt"), dlg.m_hWnd))->show();
    CDialog owned;
    ASSERT_TRUE(owned.Create(9001, &dlg));
    owned.ShowWindow(SW_SHOW);
    std::vector<std::string> shown;
    for (const ST_SHOWN_CONTROL& control : ShownControls(*dlg.m_hWnd))
        shown.push_back(std::to_string(control.nID) + " " + control.strClass.GetString() + " " +
                        control.strText.GetString() + ((control.dwStyle & BS_DEFPUSHBUTTON) ? " (default)" : ""));
    EXPECT_EQ(shown, (std::vector<std::string>{"100 EDIT ", "1 BUTTON OK (default)", "2 BUTTON &Close",
                                               "102 STATIC &Name"}));
    owned.DestroyWindow();
    dlg.DestroyWindow();
}

} // namespace

namespace {

TEST_F(WndTest, StylesSetLaterApplyAtOnce)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(9001));
    CWnd* pEdit = dlg.GetDlgItem(100);
    ASSERT_NE(nullptr, pEdit);
    EXPECT_TRUE(pEdit->GetStyle() & WS_TABSTOP);
    pEdit->SetWindowLong(GWL_STYLE, static_cast<LONG>(WS_CHILD | ES_RIGHT | ES_READONLY));
    EXPECT_FALSE(pEdit->m_hWnd->isVisibleTo(dlg.m_hWnd));
    auto* e = qobject_cast<QLineEdit*>(pEdit->m_hWnd);
    EXPECT_TRUE(e->isReadOnly());
    EXPECT_TRUE(e->alignment() & Qt::AlignRight);
    EXPECT_EQ(LONG(WS_CHILD | ES_RIGHT | ES_READONLY), pEdit->GetWindowLong(GWL_STYLE));
    pEdit->ModifyStyle(0, WS_VISIBLE | WS_DISABLED);
    EXPECT_TRUE(pEdit->m_hWnd->isVisibleTo(dlg.m_hWnd));
    EXPECT_FALSE(pEdit->IsWindowEnabled());
    EXPECT_TRUE(dlg.IsChild(pEdit));
    EXPECT_FALSE(pEdit->IsChild(&dlg));
    EXPECT_EQ(100, pEdit->SetWindowLong(GWL_ID, 120));
    EXPECT_EQ(pEdit, dlg.GetDlgItem(120));
    dlg.DestroyWindow();
}

} // namespace

namespace {

// A control that swallows every key still lets the dialog have Tab, unless
// it asks for all keys.
class CKeyEater : public CEdit
{
public:
    UINT m_nCode = 0;
    int m_nKeys = 0;
    bool m_bDefault = false;
    void OnKeyDown(UINT nChar, UINT nRep, UINT nFlags) override
    {
        ++m_nKeys;
        if (m_bDefault)
            CEdit::OnKeyDown(nChar, nRep, nFlags);
    }
    void OnChar(UINT nChar, UINT nRep, UINT nFlags) override
    {
        if (m_bDefault)
            CEdit::OnChar(nChar, nRep, nFlags);
    }
    UINT OnGetDlgCode() override { return m_nCode ? m_nCode : CEdit::OnGetDlgCode(); }
};

TEST_F(WndTest, TabBelongsToTheDialogUnlessTheControlAsksForIt)
{
    CDialog dlg;
    OpenDialog(dlg);
    CKeyEater eater;
    ASSERT_TRUE(eater.SubclassDlgItem(100, &dlg));
    eater.SetFocus();
    QTest::keyClick(eater.m_hWnd, Qt::Key_Tab);
    EXPECT_EQ(0, eater.m_nKeys);
    EXPECT_EQ(dlg.GetDlgItem(101), CWnd::GetFocus());

    eater.SetFocus();
    eater.m_nCode = DLGC_WANTALLKEYS;
    QTest::keyClick(eater.m_hWnd, Qt::Key_Tab);
    EXPECT_EQ(1, eater.m_nKeys);
    EXPECT_EQ(&eater, CWnd::GetFocus());
    dlg.DestroyWindow();
}

} // namespace

namespace {

TEST_F(WndTest, AControlThatWantsReturnKeepsItFromTheDialog)
{
    CCommandDialog dlg;
    OpenDialog(dlg);
    CKeyEater eater;
    ASSERT_TRUE(eater.SubclassDlgItem(100, &dlg));
    eater.m_nCode = DLGC_WANTALLKEYS;
    eater.m_bDefault = true;  // the edit's own handling does not hand the key on either
    eater.SetFocus();
    QTest::keyClick(eater.m_hWnd, Qt::Key_Return);
    QTest::keyClick(eater.m_hWnd, Qt::Key_Escape);
    EXPECT_EQ(2, eater.m_nKeys);
    EXPECT_TRUE(dlg.m_commands.empty());
    dlg.DestroyWindow();
}

} // namespace

namespace {

TEST_F(WndTest, AHidingWindowHandsTheActivationOnOnlyWhenItWasTheActiveOne)
{
    const struct
    {
        const char* pszCase;
        bool bOtherProgramInFront; // the user works in another program when the window hides
        bool bOwnerActiveAfter;
    } cases[] = {{"the active window hides", false, true}, {"another program is in front", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CDialog owner;
        OpenDialog(owner);
        CDialog busy;
        ASSERT_TRUE(busy.Create(9001, &owner));
        busy.ShowWindow(SW_SHOW);
        busy.m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == busy.m_hWnd; }, 2000));
        if (c.bOtherProgramInFront) {
            QApplication::setActiveWindow(nullptr);
            QCoreApplication::processEvents();
            ASSERT_EQ(QApplication::activeWindow(), nullptr);
        }
        busy.ShowWindow(SW_HIDE);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow() == owner.m_hWnd, c.bOwnerActiveAfter);
        if (!c.bOwnerActiveAfter)
            EXPECT_EQ(QApplication::activeWindow(), nullptr);
        busy.DestroyWindow();
        owner.DestroyWindow();
    }
}

} // namespace

namespace {

// The offscreen platform, like a slow window system, delivers a window's activation after the event
// loop runs again: a window shown and hidden before that (a busy window of a start) is activated while
// hidden, and keys would go to it. The owner takes the activation back, and with it the keyboard.
TEST_F(WndTest, AWindowActivatedAfterItHidHandsTheActivationOn)
{
    const struct
    {
        const char* pszCase;
        bool bOwned;        // the hidden window has an owner; else the main window takes the activation
        bool bShownTwice;   // shown, hidden, shown and hidden again before the loop runs
    } cases[] = {{"owned", true, false}, {"no owner: the main window", false, false}, {"shown twice", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CDialog owner;
        OpenDialog(owner);
        CWnd* pMainBefore = AfxGetMainWnd();
        if (!c.bOwned)
            AfxSetMainWnd(&owner);
        owner.GetDlgItem(101)->SetFocus();
        CDialog busy;
        ASSERT_TRUE(busy.Create(9001, c.bOwned ? &owner : nullptr));
        for (int i = 0; i < (c.bShownTwice ? 2 : 1); ++i) {
            busy.ShowWindow(SW_SHOW);
            busy.ShowWindow(SW_HIDE);
        }
        // Everything queued is delivered; a fixed number of rounds, no clock.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), owner.m_hWnd);
        EXPECT_EQ(QApplication::focusWidget(), owner.GetDlgItem(101)->m_hWnd);
        busy.DestroyWindow();
        AfxSetMainWnd(pMainBefore);
        owner.DestroyWindow();
    }
}

// Keys typed at a busy window while a load runs reach the window that has the keyboard once it has gone:
// its text field and its window's shortcuts (F1), in their order; Escape stays the busy window's.
TEST_F(WndTest, KeysTypedAtABusyWindowReachTheOwnerAfterIt)
{
    CDialog owner;
    OpenDialog(owner);
    owner.GetDlgItem(101)->SetFocus();
    int nHelp = 0;
    QShortcut help(QKeySequence(Qt::Key_F1), owner.m_hWnd);
    QObject::connect(&help, &QShortcut::activated, [&] { ++nHelp; });
    auto* pEdit = qobject_cast<QLineEdit*>(owner.GetDlgItem(101)->m_hWnd);
    ASSERT_NE(nullptr, pEdit);
    {
        CDialog busy;
        ASSERT_NO_FATAL_FAILURE(ShowBusy(busy, owner));
        {
            CTypeAhead typeAhead(busy.m_hWnd);
            QTest::keyClicks(busy.m_hWnd, "ab");
            QTest::keyClick(busy.m_hWnd, Qt::Key_Escape);
            QTest::keyClick(busy.m_hWnd, Qt::Key_F1);
            EXPECT_TRUE(busy.m_hWnd->isVisible());
            EXPECT_EQ(0, nHelp);
            // The owner's field takes the keyboard again when the owner comes back, as the main window's
            // view does.
            owner.EnableWindow(TRUE);
            owner.GetDlgItem(101)->SetFocus();
        }
        busy.DestroyWindow();
    }
    // Everything queued is delivered once the owner has the activation back (its field and its window's
    // shortcut take them only then).
    for (int i = 0; i < 200 && (pEdit->text() != "ab" || nHelp == 0); ++i)
        QTest::qWait(10);
    EXPECT_EQ(QString("ab"), pEdit->text());
    EXPECT_EQ(1, nHelp);
    EXPECT_TRUE(owner.m_hWnd->isVisible());
    owner.DestroyWindow();
}

// A dialog opened by a key typed ahead: it records what its first field holds when OK ends it.
class CTypedDialog : public CDialog
{
public:
    using CDialog::CDialog;
    std::function<void(CTypedDialog&)> m_fnInit;
    CString m_strTyped;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        GetDlgItem(100)->SetFocus();
        if (m_fnInit)
            m_fnInit(*this);
        return FALSE;
    }
    void OnOK() override
    {
        GetDlgItemText(100, m_strTyped);
        CDialog::OnOK();
    }
};

// A kept key that opens a modal window hands the keys after it to that window, in their order, as the
// user typed them for it: its field takes "xy", Return ends it; F1 comes after, to the owner again. A key
// typed at the window while kept keys still wait for their turn comes after them.
TEST_F(WndTest, KeysTypedAheadReachTheModalWindowAnEarlierKeyOpened)
{
    CDialog owner;
    OpenDialog(owner);
    owner.GetDlgItem(101)->SetFocus();
    auto* pOwnerEdit = qobject_cast<QLineEdit*>(owner.GetDlgItem(101)->m_hWnd);
    ASSERT_NE(nullptr, pOwnerEdit);
    int nHelp = 0;
    QShortcut help(QKeySequence(Qt::Key_F1), owner.m_hWnd);
    QObject::connect(&help, &QShortcut::activated, [&] { ++nHelp; });
    INT_PTR nResult = 0;
    CString strTyped;
    int nOpened = 0;
    QShortcut open(QKeySequence(Qt::Key_F2), owner.m_hWnd);
    QObject::connect(&open, &QShortcut::activated, [&] {
        ++nOpened;
        CTypedDialog dlg(9001, &owner);
        dlg.m_fnInit = [](CTypedDialog& d) {
            // Typed by the user while the kept keys are being handed on.
            QTest::keyClick(d.GetDlgItem(100)->m_hWnd, Qt::Key_Z);
        };
        // Only when the keys never come: the test ends instead of waiting in the dialog for ever.
        QTimer::singleShot(20000, owner.m_hWnd, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                if (auto* p = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(w)))
                    p->EndDialog(IDABORT);
        });
        nResult = dlg.DoModal();
        strTyped = dlg.m_strTyped;
    });
    {
        CDialog busy;
        ASSERT_NO_FATAL_FAILURE(ShowBusy(busy, owner));
        {
            CTypeAhead typeAhead(busy.m_hWnd);
            QTest::keyClick(busy.m_hWnd, Qt::Key_F2);
            QTest::keyClicks(busy.m_hWnd, "xy");
            QTest::keyClick(busy.m_hWnd, Qt::Key_Return);
            QTest::keyClick(busy.m_hWnd, Qt::Key_F1);
            EXPECT_EQ(0, nOpened);
            owner.EnableWindow(TRUE);
            owner.GetDlgItem(101)->SetFocus();
        }
        busy.DestroyWindow();
    }
    for (int i = 0; i < 2000 && (nHelp == 0 || pOwnerEdit->text().isEmpty()); ++i)
        QTest::qWait(10);
    EXPECT_EQ(1, nOpened);
    EXPECT_EQ(IDOK, nResult);
    EXPECT_EQ("xy", std::string(strTyped.GetString()));
    EXPECT_EQ(1, nHelp);
    EXPECT_EQ(QString("z"), pOwnerEdit->text());
    owner.DestroyWindow();
}

// What is clicked and typed at the window the busy window greys is kept and comes after it, in its order
// among the keys typed at the busy window: the keys before a click go where the keyboard was, the click
// moves the focus as it would have (a right click asks for the context menu there then), and the keys
// after it go to what it chose. A click at the busy window itself is its own.
TEST_F(WndTest, InputAtTheWindowABusyWindowGreysIsKeptInItsOrder)
{
    enum EN_WHAT { CLICK_OWNER, RIGHT_CLICK_OWNER, KEY_AT_OWNER, CLICK_BUSY };
    struct
    {
        const char* pszCase;
        EN_WHAT what;
        const char* pszEdit;  // what the field that had the keyboard holds after
        const char* pszOther; // what the other field holds after
        int nMenus;           // context menus asked for after the busy window went
    } const cases[] = {
        {"a click at the greyed owner", CLICK_OWNER, "a", "b", 0},
        {"a right click at the greyed owner", RIGHT_CLICK_OWNER, "a", "b", 1},
        {"a key typed at the greyed owner", KEY_AT_OWNER, "acb", "", 0},
        {"a click at the busy window", CLICK_BUSY, "ab", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CDialog owner;
        OpenDialog(owner);
        owner.GetDlgItem(101)->SetFocus();
        auto* pEdit = qobject_cast<QLineEdit*>(owner.GetDlgItem(101)->m_hWnd);
        auto* pOther = qobject_cast<QLineEdit*>(owner.GetDlgItem(100)->m_hWnd);
        ASSERT_NE(nullptr, pEdit);
        ASSERT_NE(nullptr, pOther);
        pOther->setContextMenuPolicy(Qt::CustomContextMenu);
        int nMenus = 0;
        bool bMenuWhileBusy = false;
        bool bBusy = false;
        QPoint menuAt;
        QObject::connect(pOther, &QWidget::customContextMenuRequested, [&](const QPoint& at) {
            ++nMenus;
            bMenuWhileBusy = bMenuWhileBusy || bBusy;
            menuAt = at;
        });
        const QPoint clickAt(4, 3);
        {
            CDialog busy;
            ASSERT_NO_FATAL_FAILURE(ShowBusy(busy, owner));
            bBusy = true;
            {
                CTypeAhead typeAhead(busy.m_hWnd);
                QTest::keyClick(busy.m_hWnd, Qt::Key_A);
                if (c.what == CLICK_BUSY) {
                    QWidget* pLabel = busy.GetDlgItem(102)->m_hWnd;
                    QTest::mouseClick(pLabel, Qt::LeftButton, Qt::NoModifier, pLabel->rect().center());
                } else if (c.what == KEY_AT_OWNER) {
                    QTest::keyClick(owner.m_hWnd, Qt::Key_C);
                } else {
                    const Qt::MouseButton button = c.what == RIGHT_CLICK_OWNER ? Qt::RightButton : Qt::LeftButton;
                    QTest::mouseClick(pOther, button, Qt::NoModifier, clickAt);
                    if (button == Qt::RightButton) {
                        // The window system follows a right click with a context menu request.
                        QContextMenuEvent menu(QContextMenuEvent::Mouse, clickAt, pOther->mapToGlobal(clickAt));
                        QSpontaneKeyEvent::setSpontaneous(&menu);
                        qApp->notify(pOther, &menu);
                    }
                }
                QTest::keyClick(busy.m_hWnd, Qt::Key_B);
                QCoreApplication::processEvents();
                EXPECT_EQ(QString(), pEdit->text());
                EXPECT_EQ(QString(), pOther->text());
                owner.EnableWindow(TRUE);
                owner.GetDlgItem(101)->SetFocus();
                bBusy = false;
            }
            busy.DestroyWindow();
        }
        const int nChars = static_cast<int>(std::strlen(c.pszEdit) + std::strlen(c.pszOther));
        for (int i = 0; i < 500 && pEdit->text().size() + pOther->text().size() < nChars; ++i)
            QTest::qWait(10);
        // Whatever was still to come has come: a fixed number of rounds, no clock.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(QString(c.pszEdit), pEdit->text());
        EXPECT_EQ(QString(c.pszOther), pOther->text());
        EXPECT_EQ(c.nMenus, nMenus);
        EXPECT_FALSE(bMenuWhileBusy);
        if (c.nMenus > 0)
            EXPECT_EQ(clickAt, menuAt);
        owner.DestroyWindow();
    }
}

namespace {
// A source that drags as the program's views do: a move past the drag distance with the button held
// takes the mouse (its SetCapture), and the release ends the drag where the pointer is then.
class CDragSource : public QWidget
{
public:
    CDragSource(QWidget* pParent, std::vector<std::string>& log) : QWidget(pParent), m_log(log) {}
    QPoint m_drop; // global
protected:
    void mousePressEvent(QMouseEvent* e) override
    {
        m_bPressed = true;
        m_pressAt = e->globalPosition().toPoint();
        m_log.push_back("press");
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (!m_bPressed || !(e->buttons() & Qt::LeftButton) || m_bDragging ||
            (e->globalPosition().toPoint() - m_pressAt).manhattanLength() < QApplication::startDragDistance())
            return;
        m_bDragging = true;
        grabMouse();
        m_log.push_back("drag");
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        m_log.push_back(m_bDragging ? "drop" : "click");
        if (m_bDragging)
            releaseMouse();
        m_drop = e->globalPosition().toPoint();
        m_bPressed = m_bDragging = false;
    }

private:
    std::vector<std::string>& m_log;
    QPoint m_pressAt;
    bool m_bPressed = false;
    bool m_bDragging = false;
};
} // namespace

// A drag given while the input is kept (at the window a busy window greys, or just after it went while
// a kept key still waits) comes after it whole, in its place among the keys: the press, the moves with
// the button held, the release, each to where the window system would give it then (the moves over the
// other field to the source once it has taken the mouse), so it drops where the user let go.
TEST_F(WndTest, ADragGivenWhileInputIsKeptComesWhole)
{
    struct
    {
        const char* pszCase;
        bool bWhileBusy; // else given as the busy window has gone, a kept key still waiting
    } const cases[] = {{"at the greyed window", true}, {"after the busy window, a key still kept", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CDialog owner;
        OpenDialog(owner);
        owner.GetDlgItem(101)->SetFocus();
        auto* pEdit = qobject_cast<QLineEdit*>(owner.GetDlgItem(101)->m_hWnd);
        ASSERT_NE(nullptr, pEdit);
        std::vector<std::string> log;
        QObject::connect(pEdit, &QLineEdit::textEdited, [&](const QString& s) { log.push_back(s.toStdString()); });
        auto* pSource = new CDragSource(owner.m_hWnd, log);
        const QSize size = owner.m_hWnd->size();
        pSource->setGeometry(size.width() - 50, size.height() - 30, 40, 20);
        pSource->show();
        // As the player (and a hand) gives a drag: the press on the source, the moves over the source then
        // over the field, the release over the field.
        auto mouse = [](QWidget* w, QEvent::Type type, QPoint global, Qt::MouseButton button, Qt::MouseButtons buttons) {
            const QPoint at = w->mapFromGlobal(global);
            QMouseEvent me(type, at, w->window()->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
            QSpontaneKeyEvent::setSpontaneous(&me);
            qApp->notify(w, &me);
        };
        const QPoint from = pSource->mapToGlobal(pSource->rect().center());
        const QPoint to = pEdit->mapToGlobal(pEdit->rect().center());
        auto drag = [&] {
            mouse(pSource, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
            const int nSteps = 8;
            for (int i = 1; i <= nSteps; ++i) {
                const QPoint at = from + (to - from) * i / nSteps;
                mouse(i * 2 <= nSteps ? static_cast<QWidget*>(pSource) : pEdit, QEvent::MouseMove, at, Qt::NoButton,
                      Qt::LeftButton);
            }
            mouse(pEdit, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
        };
        {
            CDialog busy;
            ASSERT_NO_FATAL_FAILURE(ShowBusy(busy, owner));
            {
                CTypeAhead typeAhead(busy.m_hWnd);
                QTest::keyClick(busy.m_hWnd, Qt::Key_A);
                if (c.bWhileBusy) {
                    drag();
                    QTest::keyClick(busy.m_hWnd, Qt::Key_B);
                    QCoreApplication::processEvents();
                    EXPECT_TRUE(log.empty());
                }
                owner.EnableWindow(TRUE);
                owner.GetDlgItem(101)->SetFocus();
            }
            busy.DestroyWindow();
            if (!c.bWhileBusy) {
                // Before the loop hands on the kept key.
                drag();
                QTest::keyClick(pEdit, Qt::Key_B);
            }
        }
        for (int i = 0; i < 500 && pEdit->text().size() < 2; ++i)
            QTest::qWait(10);
        // Whatever was still to come has come: a fixed number of rounds, no clock.
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ((std::vector<std::string>{"a", "press", "drag", "drop", "ab"}), log);
        EXPECT_EQ(to, pSource->m_drop);
        EXPECT_EQ(nullptr, QWidget::mouseGrabber());
        owner.DestroyWindow();
    }
}

// Keys typed by hand while the kept ones are handed on come after them, every time: while a kept key is
// still being handled (the sheet it opens is being made, events run meanwhile), Return waits and ends
// the sheet once it is open. A key typed at the busy window just as it has gone is not lost.
TEST_F(WndTest, KeysTypedAsTheBusyWindowGoesComeAfterTheKeptOnes)
{
    CDialog owner;
    OpenDialog(owner);
    owner.GetDlgItem(101)->SetFocus();
    auto* pOwnerEdit = qobject_cast<QLineEdit*>(owner.GetDlgItem(101)->m_hWnd);
    ASSERT_NE(nullptr, pOwnerEdit);
    INT_PTR nResult = 0;
    int nOpened = 0;
    QShortcut open(QKeySequence(Qt::Key_F2), owner.m_hWnd);
    QObject::connect(&open, &QShortcut::activated, [&] {
        ++nOpened;
        // The user types Return while the sheet is being made (it lets the events run); Return at the
        // owner would end the owner (its OK) and leave the sheet open.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        CTypedDialog dlg(9001, &owner);
        // Only when the keys never come: the test ends instead of waiting in the dialog for ever.
        QTimer::singleShot(20000, owner.m_hWnd, [] {
            if (QWidget* w = QApplication::activeModalWidget())
                if (auto* p = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(w)))
                    p->EndDialog(IDABORT);
        });
        nResult = dlg.DoModal();
    });
    struct
    {
        const char* pszCase;
        bool bKept; // F2 typed at the busy window
    } const cases[] = {{"Return while a kept key opens a sheet", true}, {"a key at the busy window as it goes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszCase);
        CDialog busy;
        ASSERT_NO_FATAL_FAILURE(ShowBusy(busy, owner));
        {
            CTypeAhead typeAhead(busy.m_hWnd);
            if (c.bKept)
                QTest::keyClick(busy.m_hWnd, Qt::Key_F2);
            owner.EnableWindow(TRUE);
            owner.GetDlgItem(101)->SetFocus();
        }
        busy.ShowWindow(SW_HIDE);
        if (!c.bKept)
            // Typed at the busy window as it went, before the window system moved the keyboard.
            QTest::keyClick(busy.m_hWnd, Qt::Key_Q);
        busy.DestroyWindow();
        for (int i = 0; i < 2000 && (c.bKept ? nResult == 0 : pOwnerEdit->text().isEmpty()); ++i)
            QTest::qWait(10);
    }
    EXPECT_EQ(1, nOpened);
    EXPECT_EQ(IDOK, nResult);
    EXPECT_EQ(QString("q"), pOwnerEdit->text());
    EXPECT_TRUE(owner.m_hWnd->isVisible());
    owner.DestroyWindow();
}

} // namespace
