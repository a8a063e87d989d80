// A window of a registered class of its own made of child edits, the shape
// of the address entry control: built when subclassed, painted with its own
// context, fed keys by its children.
#include "UiTestSupport.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"

#include <QLineEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

namespace {

// Dialog 9401 holds control 800 of the class registered in SetUp, plus a plain edit, 801, that the
// destruction test attaches late.
const char* kCompositeDialog = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{"id": 9401, "title": "Address", "size": [200, 60], "style": ["WS_POPUP", "WS_CAPTION"],
    "controls": [
      {"id": 800, "class": "TestParts16", "style": ["WS_TABSTOP"], "exstyle": ["WS_EX_CLIENTEDGE"], "rect": [5, 5, 100, 14]},
      {"id": 801, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [5, 25, 60, 12]}
    ]}]
})";

class CPartsCtl;

class CPartEdit : public CEdit
{
public:
    // Set in PreSubclassWindow; OnChar dereferences it without a check.
    CPartsCtl* m_pOwner = nullptr;
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override;
};

class CPartsCtl : public CWnd
{
public:
    static constexpr int kParts = 3;
    CPartEdit m_parts[kParts];
    int m_nPaints = 0;
    int m_nErases = 0;
    int m_nWheel = 0;
    bool m_bShiftTab = false;
    // Registering the same name again yields the same number, which is how the test sends this
    // message.
    UINT m_nReadOnly = RegisterWindowMessage("wmReadOnly");

    // Runs when SubclassDlgItem attaches the control. The client width is split into three, and
    // each part is 6 px narrower than its slot. With a width of 150, part 1 covers x 50..94 and
    // the gap 94..100 holds a dot.
    void PreSubclassWindow() override
    {
        CRect rc;
        GetClientRect(&rc);
        int w = rc.Width() / kParts;
        for (int i = 0; i < kParts; ++i) {
            m_parts[i].m_pOwner = this;
            // Multi-line, as the real parts are, so that Tab and Return reach them.
            m_parts[i].Create(WS_CHILD | WS_VISIBLE | ES_CENTER | ES_MULTILINE, CRect(i * w, 0, i * w + w - 6, rc.Height()), this,
                              static_cast<UINT>(13552 + i));
            m_parts[i].LimitText(3);
        }
    }
    // Both messages are passed to every part unchanged and answered here with 0, so CWnd never
    // sees them.
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message == m_nReadOnly) {
            for (CPartEdit& e : m_parts)
                e.SendMessage(EM_SETREADONLY, wParam);
            *pResult = 0;
            return TRUE;
        }
        if (message == WM_SETFONT) {
            for (CPartEdit& e : m_parts)
                e.SendMessage(WM_SETFONT, wParam, lParam);
            *pResult = 0;
            return TRUE;
        }
        return CWnd::OnWndMsg(message, wParam, lParam, pResult);
    }
    BOOL OnEraseBkgnd(CDC* pDC) override
    {
        ++m_nErases;
        CRect rc;
        GetClientRect(&rc);
        pDC->FillSolidRect(&rc, GetSysColor(COLOR_WINDOW));
        // Returning TRUE reports the background as erased.
        return TRUE;
    }
    void OnPaint() override
    {
        CPaintDC dc(this);
        ++m_nPaints;
        CRect rc;
        GetClientRect(&rc);
        int w = rc.Width() / kParts;
        dc.SetBkMode(TRANSPARENT);
        // Only the gaps between parts get a dot, so two dots for three parts.
        for (int i = 0; i + 1 < kParts; ++i) {
            CRect sep(i * w + w - 6, 0, i * w + w, rc.Height());
            dc.DrawText(".", &sep, DT_CENTER | DT_BOTTOM | DT_SINGLELINE);
        }
    }
    BOOL OnMouseWheel(UINT, short, CPoint) override
    {
        ++m_nWheel;
        // The wheel is counted and consumed; the test expects exactly one call per event.
        return TRUE;
    }
    void OnChildChar(UINT nChar, CPartEdit& part)
    {
        // The part's index comes from its address within m_parts.
        int n = static_cast<int>(&part - m_parts);
        // Tab only records whether Shift is held. Focus does not move.
        if (nChar == '\t') {
            m_bShiftTab = GetKeyState(VK_SHIFT) < 0;
            return;
        }
        // Any other code advances to the next part and selects its text. The last part keeps
        // focus.
        if (n + 1 < kParts) {
            m_parts[n + 1].SetFocus();
            m_parts[n + 1].SetSel(0, -1);
        }
    }
};

void CPartEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Tab and the dot go to the owner and never reach the edit.
    if (nChar == '\t' || nChar == '.') {
        m_pOwner->OnChildChar(nChar, *this);
        return;
    }
    // A printable character that is not a digit beeps and is dropped. Control characters below
    // 0x20, such as backspace, still reach the edit.
    if (nChar >= 0x20 && (nChar < '0' || nChar > '9')) {
        MessageBeep(static_cast<UINT>(-1));
        return;
    }
    CEdit::OnChar(nChar, nRepCnt, nFlags);
    int nStart = 0, nEnd = 0;
    GetSel(nStart, nEnd);
    // Once three characters are in and the caret sits after the third, the owner gets a code other
    // than Tab, so it advances.
    if (GetWindowTextLength() >= 3 && nStart == 3)
        m_pOwner->OnChildChar(static_cast<UINT>(-92), *this);
}

class CompositeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        // The class must be registered before the template is loaded and the dialog created, or
        // control 800 could not be built.
        RegisterWindowClass("TestParts16", nullptr);
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kCompositeDialog, &strError))
            << strError.GetString();
        ASSERT_TRUE(m_dlg.Create(9401));
        m_dlg.ShowWindow(SW_SHOW);
        m_dlg.m_hWnd->activateWindow();
        // Waiting for activation lets the key clicks in the tests reach the focused part.
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.m_hWnd));
        // Subclassing last runs PreSubclassWindow on a control that already has its size.
        ASSERT_TRUE(m_ctl.SubclassDlgItem(800, &m_dlg));
    }
    void TearDown() override { m_dlg.DestroyWindow(); }
    CDialog m_dlg;
    CPartsCtl m_ctl;
};

TEST_F(CompositeTest, PartsAreBuiltWhenSubclassedAndKeysMoveAlong)
{
    ASSERT_NE(nullptr, m_ctl.GetDlgItem(13552));
    EXPECT_EQ(&m_ctl.m_parts[2], m_ctl.GetDlgItem(13554));
    EXPECT_EQ(&m_ctl, m_ctl.m_parts[0].GetParent());
    EXPECT_EQ(DWORD(WS_EX_CLIENTEDGE), m_ctl.GetExStyle());
    m_ctl.m_parts[0].SetFocus();
    // The 'x' is refused with a beep, so only "19" remains and focus stays on the first part.
    QTest::keyClicks(m_ctl.m_parts[0].m_hWnd, "1x9");
    EXPECT_EQ(CString("19"), m_ctl.m_parts[0].GetWindowText());
    EXPECT_EQ(&m_ctl.m_parts[0], CWnd::GetFocus());
    // The handler sees the third digit typed and moves on at once.
    QTest::keyClicks(m_ctl.m_parts[0].m_hWnd, "7");
    EXPECT_EQ(CString("197"), m_ctl.m_parts[0].GetWindowText());
    EXPECT_EQ(&m_ctl.m_parts[1], CWnd::GetFocus());
    // The dot moves focus on without being inserted.
    QTest::keyClicks(m_ctl.m_parts[1].m_hWnd, "4.");
    EXPECT_EQ(CString("4"), m_ctl.m_parts[1].GetWindowText());
    EXPECT_EQ(&m_ctl.m_parts[2], CWnd::GetFocus());
    // The edits' own Tab goes to the control, which knows whether Shift is held.
    QTest::keyClick(m_ctl.m_parts[2].m_hWnd, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_TRUE(m_ctl.m_bShiftTab);
    QTest::keyClick(m_ctl.m_parts[2].m_hWnd, Qt::Key_Tab);
    EXPECT_FALSE(m_ctl.m_bShiftTab);
}

TEST_F(CompositeTest, ItPaintsItselfAndPassesFontsAndReadOnlyToItsParts)
{
    (void)m_ctl.m_hWnd->grab();
    EXPECT_GT(m_ctl.m_nPaints, 0);
    EXPECT_GT(m_ctl.m_nErases, 0);
    CFont font;
    font.CreatePointFont(140, "Courier");
    m_ctl.SetFont(&font);
    EXPECT_EQ(&font, m_ctl.m_parts[1].GetFont());
    EXPECT_EQ(14, qRound(m_ctl.m_parts[1].m_hWnd->font().pointSizeF()));
    // The registered message's wParam, TRUE, becomes EM_SETREADONLY for each part.
    m_ctl.SendMessage(RegisterWindowMessage("wmReadOnly"), TRUE);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(m_ctl.m_parts[0].m_hWnd)->isReadOnly());

    QPoint c = m_ctl.m_hWnd->rect().center();
    // One notch downwards, -120.
    QWheelEvent wheel(c, m_ctl.m_hWnd->mapToGlobal(c), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(m_ctl.m_hWnd, &wheel);
    EXPECT_EQ(1, m_ctl.m_nWheel);
}

TEST_F(CompositeTest, SendMessageFromAnotherThreadWaitsForTheUiThread)
{
    LRESULT lResult = -1;
    // A SendMessage from another thread must wait until the user-interface thread handles it.
    std::thread t([&] { lResult = ::SendMessage(m_ctl.m_parts[0].m_hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>("12")); });
    // QTRY keeps processing events on this thread while it waits, which lets the call from the
    // other thread run.
    QTRY_VERIFY_WITH_TIMEOUT(lResult != -1, 5000);
    t.join();
    EXPECT_EQ(TRUE, lResult);
    EXPECT_EQ(CString("12"), m_ctl.m_parts[0].GetWindowText());
}

TEST_F(CompositeTest, DestroyingTheDialogTellsEveryAttachedObject)
{
    // This edit is attached only now, after the dialog was built, and must still be told when the
    // dialog goes.
    auto pLate = std::make_unique<CEdit>();
    ASSERT_TRUE(pLate->SubclassDlgItem(801, &m_dlg));
    m_dlg.DestroyWindow();
    EXPECT_FALSE(m_ctl.IsWindow());
    EXPECT_FALSE(m_ctl.m_parts[1].IsWindow());
    EXPECT_FALSE(pLate->IsWindow());
    pLate.reset();
    // Runs the deferred deletes now, so none of them happen during a later test.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace
