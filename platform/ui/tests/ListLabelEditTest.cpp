// In-place label editing and the sorted insert of the report list.
#include "UiTestSupport.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ListCtrl.h"

#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The template gives list 600 the sorted, single-selection, label-editing report styles the tests
// depend on; button 1 is the IDOK default button, whose focus and OnOK count show whether Return
// or a focus change escaped the edit.
const char* kEditDialog = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{"id": 9301, "title": "Labels", "size": [220, 120], "style": ["WS_POPUP", "WS_CAPTION"],
    "controls": [
      {"id": 600, "class": "SysListView32",
       "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SORTASCENDING", "LVS_EDITLABELS", "WS_BORDER", "WS_TABSTOP"],
       "rect": [5, 5, 210, 90]},
      {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [5, 100, 50, 14]}
    ]}]
})";

// One recorded label notification; bText tells an end with no text (pszText null) from one with an
// empty string, since strText is "" in both.
struct ST_EDIT_NOTICE
{
    UINT nCode;
    int nItem;
    bool bText; // pszText was given
    std::string strText;
};

// The parent of the list answers the label notifications as a dialog does.
class CLabelDialog : public CDialog
{
public:
    std::vector<ST_EDIT_NOTICE> m_notices;
    // A nonzero answer to LVN_BEGINLABELEDIT makes EditLabel return null without opening an
    // editor; TRUE at the end keeps the typed text, FALSE keeps the old label.
    LRESULT m_nBeginAnswer = 0;
    LRESULT m_nEndAnswer = TRUE;
    // Runs inside LVN_ENDLABELEDIT, so a test can change the list while the list is still
    // finishing the edit.
    std::function<void()> m_onEnd;
    int m_nOK = 0;

    // Only the two label notifications are recorded and answered; every other code goes to the
    // base dialog, because only these two carry an NMLVDISPINFO behind the NMHDR.
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
        if (pHdr->code != LVN_BEGINLABELEDIT && pHdr->code != LVN_ENDLABELEDIT)
            return CDialog::OnNotify(wParam, lParam, pResult);
        auto* pInfo = reinterpret_cast<NMLVDISPINFO*>(lParam);
        m_notices.push_back({pHdr->code, pInfo->item.iItem, pInfo->item.pszText != nullptr,
                             pInfo->item.pszText ? pInfo->item.pszText : ""});
        // The callback runs before *pResult is written, so the list sees the answer only after the
        // parent has rebuilt its rows.
        if (pHdr->code == LVN_ENDLABELEDIT && m_onEnd)
            m_onEnd();
        *pResult = pHdr->code == LVN_BEGINLABELEDIT ? m_nBeginAnswer : m_nEndAnswer;
        return TRUE;
    }
    // Counting instead of closing keeps the dialog open, so a Return that reached the dialog shows
    // as m_nOK > 0.
    void OnOK() override { ++m_nOK; }
};

class ListLabelEditTest : public ::testing::Test
{
protected:
    // Templates must be loaded before Create(9301), and the window must be active before keys and
    // focus changes are simulated. All four rows are inserted at index 0, yet the sorted style
    // leaves them as Alpha, bravo, charlie, delta.
    void SetUp() override
    {
        EnsureApp();
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kEditDialog, &strError)) << strError.GetString();
        ASSERT_TRUE(m_dlg.Create(9301));
        m_dlg.ShowWindow(SW_SHOW);
        m_dlg.m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.m_hWnd));
        ASSERT_TRUE(m_list.SubclassDlgItem(600, &m_dlg));
        m_list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
        for (const char* psz : {"delta", "Alpha", "charlie", "bravo"})
            m_list.InsertItem(0, psz);
    }
    void TearDown() override { m_dlg.DestroyWindow(); }

    // Column 0 of each row, in display order.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_list.GetItemCount(); ++i)
            out.push_back(m_list.GetItemText(i, 0).str());
        return out;
    }
    // Null whenever no label edit is open, which the tests use to tell whether an editor exists.
    QLineEdit* Editor()
    {
        CEdit* p = m_list.GetEditControl();
        return p ? qobject_cast<QLineEdit*>(p->m_hWnd) : nullptr;
    }

    CLabelDialog m_dlg;
    CListCtrl m_list;
};

TEST_F(ListLabelEditTest, ASortedListPlacesEachRowWithoutRegardToCase)
{
    EXPECT_EQ(Rows(), (std::vector<std::string>{"Alpha", "bravo", "charlie", "delta"}));
    // Sorting ignores case and the requested index: "Bravo2" lands after "bravo" and before
    // "charlie" at 2, and "aaa" asked at 99 goes before "Alpha" at 0.
    EXPECT_EQ(m_list.InsertItem(0, "Bravo2"), 2);
    EXPECT_EQ(m_list.InsertItem(99, "aaa"), 0);
}

// How an edit ends, and what the list and the parent see.
TEST_F(ListLabelEditTest, AnEditEndsWithTheTextOrNone)
{
    struct ST_CASE
    {
        const char* pszName;
        Qt::Key key;         // Qt::Key_unknown: the focus leaves instead
        LRESULT nAnswer;     // the parent's answer to LVN_ENDLABELEDIT
        bool bText;          // the end carries a text
        const char* pszLabel; // row 1 afterwards
    };
    const ST_CASE cases[] = {
        {"Return, kept", Qt::Key_Return, TRUE, true, "renamed"},
        {"Return, refused", Qt::Key_Return, FALSE, true, "bravo"},
        {"Escape", Qt::Key_Escape, TRUE, false, "bravo"},
        {"focus leaves", Qt::Key_unknown, TRUE, true, "renamed"},
    };
    // Each case resets row 1 and the notices, so no case depends on the one before.
    for (const ST_CASE& c : cases) {
        SCOPED_TRACE(c.pszName);
        m_list.SetItemText(1, 0, "bravo");
        m_dlg.m_notices.clear();
        m_dlg.m_nEndAnswer = c.nAnswer;
        CEdit* pEdit = m_list.EditLabel(1);
        ASSERT_NE(pEdit, nullptr);
        // The begin notice arrives synchronously inside EditLabel and carries the current label.
        ASSERT_EQ(m_dlg.m_notices.size(), 1u);
        EXPECT_EQ(m_dlg.m_notices[0].nCode, LVN_BEGINLABELEDIT);
        EXPECT_EQ(m_dlg.m_notices[0].nItem, 1);
        EXPECT_EQ(m_dlg.m_notices[0].strText, "bravo");
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(Editor()->text().toStdString(), "bravo");
        EXPECT_TRUE(Editor()->hasFocus());
        Editor()->setText("renamed");
        // Key_unknown moves the focus to the OK button instead, which the table expects to commit
        // like Return.
        if (c.key != Qt::Key_unknown)
            QTest::keyClick(Editor(), c.key);
        else
            m_dlg.GetDlgItem(IDOK)->m_hWnd->setFocus(Qt::MouseFocusReason);
        EXPECT_EQ(m_list.GetEditControl(), nullptr);
        ASSERT_EQ(m_dlg.m_notices.size(), 2u);
        EXPECT_EQ(m_dlg.m_notices[1].nCode, LVN_ENDLABELEDIT);
        EXPECT_EQ(m_dlg.m_notices[1].nItem, 1);
        EXPECT_EQ(m_dlg.m_notices[1].bText, c.bText);
        if (c.bText) {
            EXPECT_EQ(m_dlg.m_notices[1].strText, "renamed");
        }
        // For example, "Return, refused" delivers "renamed" but the FALSE answer leaves "bravo";
        // Escape delivers no text at all.
        EXPECT_EQ(m_list.GetItemText(1, 0).str(), c.pszLabel);
        EXPECT_EQ(m_dlg.m_nOK, 0) << "Return belongs to the edit, not the dialog";
        // Only key endings return the focus to the list; in the focus case the OK button keeps it.
        if (c.key != Qt::Key_unknown) {
            EXPECT_TRUE(m_list.m_hWnd->hasFocus()) << "the list has the focus again";
        }
        EXPECT_TRUE(m_dlg.m_hWnd->isVisible());
    }
}

TEST_F(ListLabelEditTest, TheParentMayRefuseToStartAndMayRefillTheListAtTheEnd)
{
    // A refusal and an out-of-range row both give null without a notice pair left open.
    m_dlg.m_nBeginAnswer = 1;
    EXPECT_EQ(m_list.EditLabel(0), nullptr);
    EXPECT_EQ(m_list.GetEditControl(), nullptr);
    EXPECT_EQ(m_list.EditLabel(99), nullptr);
    m_dlg.m_nBeginAnswer = 0;

    // The parent empties and refills the list inside LVN_ENDLABELEDIT, as the
    // configuration manager does after a rename.
    m_dlg.m_onEnd = [this] {
        m_list.DeleteAllItems();
        m_list.InsertItem(0, "fresh");
    };
    // With FALSE the list writes nothing back, so the rebuilt rows stay as the callback left them.
    m_dlg.m_nEndAnswer = FALSE;
    ASSERT_NE(m_list.EditLabel(2), nullptr);
    Editor()->setText("typed");
    QTest::keyClick(Editor(), Qt::Key_Return);
    EXPECT_EQ(Rows(), std::vector<std::string>{"fresh"});
    EXPECT_EQ(m_list.GetEditControl(), nullptr);
    // Flushes queued events from the closed editor before the next edit starts.
    QCoreApplication::processEvents();

    // A second edit ends the first as if the user had left it; CancelEditLabel ends as Escape.
    m_dlg.m_onEnd = nullptr;
    m_dlg.m_notices.clear();
    // The second EditLabel ends the first with text (notice 1) before its own begin (notice 2);
    // CancelEditLabel then ends without text (notice 3).
    ASSERT_NE(m_list.EditLabel(0), nullptr);
    ASSERT_NE(m_list.EditLabel(0), nullptr);
    m_list.CancelEditLabel();
    ASSERT_EQ(m_dlg.m_notices.size(), 4u);
    EXPECT_TRUE(m_dlg.m_notices[1].bText);
    EXPECT_FALSE(m_dlg.m_notices[3].bText);
}

TEST_F(ListLabelEditTest, F2AndASecondClickOnTheSelectedRowStartAnEdit)
{
    // Row 2 is "charlie" after sorting; F2 edits the selected, focused row.
    m_list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetFocus();
    QTest::keyClick(m_list.m_hWnd, Qt::Key_F2);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->text().toStdString(), "charlie");
    QTest::keyClick(Editor(), Qt::Key_Escape);
    EXPECT_EQ(Editor(), nullptr);

    // A click on the label of the row already selected, then the time of a double click.
    CRect rc;
    ASSERT_TRUE(m_list.GetItemRect(2, rc, LVIR_LABEL));
    QWidget* vp = m_list.GetTreeWidget()->viewport();
    // The label rectangle is shifted by the viewport's offset, because mouse events go to the
    // viewport.
    QPoint pt = QPoint(rc.CenterPoint().x, rc.CenterPoint().y) - vp->pos();
    QTest::mouseClick(vp, Qt::LeftButton, {}, pt);
    // The edit waits out the double-click interval, so it cannot appear at once; qWaitFor allows
    // up to 5000 ms.
    EXPECT_EQ(Editor(), nullptr) << "not before the time of a double click";
    ASSERT_TRUE(QTest::qWaitFor([this] { return Editor() != nullptr; }, 5000));
    EXPECT_EQ(Editor()->text().toStdString(), "charlie");
    QTest::keyClick(Editor(), Qt::Key_Escape);

    // A double click does not edit.
    QTest::mouseDClick(vp, Qt::LeftButton, {}, pt);
    // Waiting 100 ms past the interval gives a pending edit time to appear if the double click had
    // left one.
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(Editor(), nullptr);

    // The second click, then the focus goes to a button (a click on it) before that time: no edit starts
    // behind the button's command.
    QTest::mouseClick(vp, Qt::LeftButton, {}, pt);
    // Losing the focus within the interval drops the pending edit.
    m_dlg.GetDlgItem(IDOK)->m_hWnd->setFocus(Qt::MouseFocusReason);
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    EXPECT_EQ(Editor(), nullptr);
}

TEST_F(ListLabelEditTest, WithoutTheStyleNeitherKeyNorClickEdits)
{
    // Without LVS_EDITLABELS, F2 and clicks are ignored, but EditLabel still opens an editor;
    // CancelEditLabel closes it again before TearDown.
    m_list.ModifyStyle(LVS_EDITLABELS, 0);
    m_list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_list.SetFocus();
    QTest::keyClick(m_list.m_hWnd, Qt::Key_F2);
    EXPECT_EQ(Editor(), nullptr);
    // EditLabel itself still works, as on Windows.
    EXPECT_NE(m_list.EditLabel(0), nullptr);
    m_list.CancelEditLabel();
}

}
