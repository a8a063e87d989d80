/*
 * Tests the Windows-style control wrappers on Qt. SetUp loads a JSON dialog template with one of
 * each control and shows it as dialog 9301. Each test then subclasses a control by ID, often into
 * a small recording class, drives it by QTest input or direct calls, and checks what arrived at
 * the dialog or control as commands, notifications and scroll codes. The free-standing tests cover
 * image lists, menus, fonts, colours, the clipboard and the Qt message box handler, including a
 * box asked for from a worker thread.
 */
#include "UiTestSupport.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/Menu.h"
#include "platform/ui/QtMessageBox.h"
#include "platform/ui/TreeCtrl.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QPushButton>
#include <QTreeWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QSlider>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Controls 600 to 611 are what the tests subclass. The trackbar is vertical, and the edit converts
// its input to upper case.
const char* kControls = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{"id": 9301, "title": "Controls", "size": [240, 160], "style": ["WS_POPUP", "WS_CAPTION"],
    "controls": [
      {"id": 600, "class": "SysTreeView32", "style": ["TVS_HASBUTTONS", "TVS_HASLINES", "TVS_LINESATROOT", "WS_BORDER", "WS_TABSTOP"], "rect": [5, 5, 100, 80]},
      {"id": 601, "class": "COMBOBOX", "style": ["CBS_DROPDOWNLIST", "WS_TABSTOP"], "rect": [110, 5, 80, 60]},
      {"id": 602, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP", "ES_UPPERCASE"], "rect": [110, 22, 80, 12]},
      {"id": 603, "class": "msctls_trackbar32", "style": ["TBS_VERT", "WS_TABSTOP"], "rect": [200, 5, 20, 80]},
      {"id": 604, "class": "msctls_progress32", "style": ["PBS_SMOOTH"], "rect": [5, 90, 100, 8]},
      {"id": 605, "class": "BUTTON", "text": "Check", "style": ["BS_CHECKBOX", "WS_TABSTOP"], "rect": [110, 40, 80, 10]},
      {"id": 606, "class": "BUTTON", "text": "Auto", "style": ["BS_AUTOCHECKBOX", "WS_TABSTOP"], "rect": [110, 52, 80, 10]},
      {"id": 607, "class": "BUTTON", "text": "One", "style": ["BS_AUTORADIOBUTTON", "WS_GROUP"], "rect": [110, 64, 40, 10]},
      {"id": 608, "class": "BUTTON", "text": "Two", "style": ["BS_AUTORADIOBUTTON"], "rect": [150, 64, 40, 10]},
      {"id": 609, "class": "BUTTON", "text": "Drawn", "style": ["BS_OWNERDRAW"], "rect": [110, 78, 60, 14]},
      {"id": 610, "class": "STATIC", "text": "Coloured", "rect": [110, 96, 80, 8]},
      {"id": 611, "class": "SysAnimate32", "style": ["ACS_AUTOPLAY", "ACS_CENTER"], "rect": [5, 105, 30, 30]}
    ]}]
})";

class CRecordingDialog : public CDialog
{
public:
    // Every WM_COMMAND is recorded as an (id, code) pair before the dialog's own handling runs.
    std::vector<std::pair<UINT, UINT>> m_commands;  // id, code
    std::vector<UINT> m_scrolls;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override
    {
        m_commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
        return CDialog::OnCommand(wParam, lParam);
    }
    // Records only the code of each vertical scroll, such as those the vertical slider sends.
    void OnVScroll(UINT nSBCode, UINT, CWnd*) override { m_scrolls.push_back(nSBCode); }
    int Count(UINT nID, UINT nCode) const
    {
        int n = 0;
        for (auto& c : m_commands)
            n += c.first == nID && c.second == nCode;
        return n;
    }
};

class CRecordingTree : public CTreeCtrl
{
public:
    std::vector<std::pair<UINT, HTREEITEM>> m_notices;
    std::vector<UINT> m_selActions;
    int m_nDispInfo = 0;
    // Handles its own reflected WM_NOTIFY and claims every notify code with TRUE.
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message != WM_NOTIFY)
            return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == TVN_GETDISPINFO) {
            auto* di = reinterpret_cast<NMTVDISPINFO*>(lParam);
            ++m_nDispInfo;
            // The text is "asked" followed by the item's lParam, cut to cchTextMax by snprintf.
            // With lParam 7 and a 5-byte buffer, that gives "aske".
            if (di->item.mask & TVIF_TEXT)
                std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "asked %d",
                              static_cast<int>(di->item.lParam));
            return TRUE;
        }
        // The clicks come as a bare header.
        if (hdr->code == NM_CLICK || hdr->code == NM_DBLCLK || hdr->code == NM_RCLICK) {
            m_notices.emplace_back(hdr->code, nullptr);
            return TRUE;
        }
        auto* nm = reinterpret_cast<NMTREEVIEW*>(lParam);
        // A deletion names the item being removed in itemOld; the other notices name it in
        // itemNew.
        m_notices.emplace_back(hdr->code, hdr->code == TVN_DELETEITEM ? nm->itemOld.hItem : nm->itemNew.hItem);
        if (hdr->code == TVN_SELCHANGED)
            m_selActions.push_back(nm->action);
        return TRUE;
    }
    int Count(UINT nCode) const
    {
        int n = 0;
        for (auto& x : m_notices)
            n += x.first == nCode;
        return n;
    }
};

class CColourStatic : public CStatic
{
public:
    // A member, so the brush outlives the pointer CtlColor hands back.
    CBrush m_brush{RGB(10, 120, 20)};
    HBRUSH CtlColor(CDC* pDC, UINT) override
    {
        pDC->SetTextColor(RGB(250, 250, 0));
        return &m_brush;
    }
};

class CDrawnButton : public CButton
{
public:
    int m_nDraws = 0;
    CRect m_rect;
    void DrawItem(LPDRAWITEMSTRUCT p) override
    {
        ++m_nDraws;
        // Keeps the rectangle the control passed, for the size check in the test.
        m_rect = p->rcItem;
        CDC* pDC = CDC::FromHandle(p->hDC);
        pDC->FillSolidRect(&p->rcItem, RGB(0, 0, 255));
    }
};

class ControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kControls, &strError)) << strError.GetString();
        ASSERT_TRUE(m_dlg.Create(9301));
        m_dlg.ShowWindow(SW_SHOW);
        m_dlg.m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.m_hWnd));
    }
    void TearDown() override { m_dlg.DestroyWindow(); }
    // The dialog's tree with the items "item a" to "item c".
    void ThreeItems(CRecordingTree& tree, HTREEITEM (&hItems)[3])
    {
        ASSERT_TRUE(tree.SubclassDlgItem(600, &m_dlg));
        for (int i = 0; i < 3; ++i)
            hItems[i] = tree.InsertItem(CString("item ") + char('a' + i));
    }
    CRecordingDialog m_dlg;
};

TEST_F(ControlsTest, TreeHandlesAreCheckedAndDeletionsAnnounced)
{
    CRecordingTree tree;
    ASSERT_TRUE(tree.SubclassDlgItem(600, &m_dlg));
    // The root carries lParam 1, which GetItemData must give back.
    HTREEITEM hRoot = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, "root", 0, 0, 0, 0, 1, TVI_ROOT, TVI_LAST);
    HTREEITEM hB = tree.InsertItem("b", hRoot);
    // TVI_SORT places "a" before the earlier "b", so it becomes the first child.
    HTREEITEM hA = tree.InsertItem(TVIF_TEXT, "a", 0, 0, 0, 0, 0, hRoot, TVI_SORT);
    HTREEITEM hLeaf = tree.InsertItem("leaf", hB);
    EXPECT_EQ(4u, tree.GetCount());
    EXPECT_EQ(hA, tree.GetChildItem(hRoot));
    EXPECT_EQ(hB, tree.GetNextSiblingItem(hA));
    EXPECT_EQ(hB, tree.GetParentItem(hLeaf));
    EXPECT_EQ(hRoot, tree.GetParentItem(hB));
    EXPECT_EQ(nullptr, tree.GetParentItem(hRoot));
    EXPECT_EQ(DWORD_PTR(1), tree.GetItemData(hRoot));
    EXPECT_TRUE(tree.ItemHasChildren(hB));

    EXPECT_TRUE(tree.SelectItem(hLeaf));
    EXPECT_EQ(hLeaf, tree.GetSelectedItem());
    EXPECT_EQ(1, tree.Count(TVN_SELCHANGED));

    tree.m_notices.clear();
    EXPECT_TRUE(tree.DeleteItem(hB));
    // Deleting b removes its leaf too, and the leaf is announced before b.
    EXPECT_EQ(2, tree.Count(TVN_DELETEITEM));
    EXPECT_EQ(hLeaf, tree.m_notices[0].second);  // children first
    // Handles of deleted items are refused, not followed.
    EXPECT_FALSE(tree.IsItem(hLeaf));
    EXPECT_EQ(CString(), tree.GetItemText(hLeaf));
    EXPECT_FALSE(tree.SetItemText(hB, "x"));
    // Inserting under a deleted parent yields null rather than an orphan.
    EXPECT_EQ(nullptr, tree.InsertItem("orphan", hB));
    EXPECT_EQ(nullptr, tree.GetNextSiblingItem(hB));
    EXPECT_EQ(2u, tree.GetCount());
}

TEST_F(ControlsTest, TreeItemsInCallbackModeAskTheirOwnerEachTime)
{
    CRecordingTree tree;
    ASSERT_TRUE(tree.SubclassDlgItem(600, &m_dlg));
    // With the callback text, every read of the text goes to the owner through TVN_GETDISPINFO.
    HTREEITEM h = tree.InsertItem(TVIF_TEXT | TVIF_PARAM, LPSTR_TEXTCALLBACK, 0, 0, 0, 0, 7, TVI_ROOT, TVI_LAST);
    ASSERT_NE(nullptr, h);
    tree.m_hWnd->repaint();
    QTreeWidget* t = tree.GetTreeWidget();
    (void)t->viewport()->grab();
    int nFirst = tree.m_nDispInfo;
    EXPECT_GT(nFirst, 0);
    (void)t->viewport()->grab();
    EXPECT_GT(tree.m_nDispInfo, nFirst);

    // Reading the text asks as painting does: what a listing writes is what the tree shows.
    EXPECT_EQ(CString("asked 7"), tree.GetItemText(h));
    char buf[5] = {};
    TVITEM item{};
    item.mask = TVIF_TEXT;
    item.hItem = h;
    item.pszText = buf;
    item.cchTextMax = sizeof(buf);
    ASSERT_TRUE(tree.GetItem(&item));
    // Five bytes hold four letters and the terminator.
    EXPECT_STREQ("aske", buf);
    // A text set later is the item's own again.
    tree.SetItemText(h, "own");
    const int nAsked = tree.m_nDispInfo;
    EXPECT_EQ(CString("own"), tree.GetItemText(h));
    EXPECT_EQ(nAsked, tree.m_nDispInfo);
}

// A drag starts on the item pressed and leaves the selection there: the view's own drag-selection
// would otherwise move it to the row under the pointer, and the drop would take that one.
TEST_F(ControlsTest, TreeDragStartsOnThePressedItemAndKeepsTheSelection)
{
    CRecordingTree tree;
    HTREEITEM hItems[3];
    ASSERT_NO_FATAL_FAILURE(ThreeItems(tree, hItems));
    QTreeWidget* t = tree.GetTreeWidget();
    QWidget* pViewport = t->viewport();
    // Builds each mouse event with its local, window and global positions and sends it straight to
    // the viewport.
    auto Send = [&](QEvent::Type type, QPoint pt, Qt::MouseButton button, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pt), QPointF(pViewport->mapTo(pViewport->window(), pt)),
                      QPointF(pViewport->mapToGlobal(pt)), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(pViewport, &e);
    };
    const QPoint ptFirst = t->visualItemRect(t->topLevelItem(0)).center();
    const QPoint ptLast = t->visualItemRect(t->topLevelItem(2)).center();
    // The two rows must lie far enough apart for the move to count as a drag.
    ASSERT_GE((ptLast - ptFirst).manhattanLength(), QApplication::startDragDistance());
    tree.m_notices.clear();
    Send(QEvent::MouseButtonPress, ptFirst, Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(hItems[0], tree.GetSelectedItem());
    Send(QEvent::MouseMove, ptLast, Qt::NoButton, Qt::LeftButton);
    Send(QEvent::MouseMove, ptLast + QPoint(1, 1), Qt::NoButton, Qt::LeftButton);
    // Exactly one TVN_BEGINDRAG must arrive, and it must name the pressed item rather than the row
    // under the pointer.
    Send(QEvent::MouseButtonRelease, ptLast, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(1, tree.Count(TVN_BEGINDRAG));
    for (const auto& [nCode, hItem] : tree.m_notices)
        if (nCode == TVN_BEGINDRAG)
            EXPECT_EQ(hItems[0], hItem);
    EXPECT_EQ(hItems[0], tree.GetSelectedItem());
}

// A page that follows the user's choice in a tree, and not the program's own, reads the action.
TEST_F(ControlsTest, TreeSelectionSaysWhetherTheMouseTheKeyboardOrTheProgramMadeIt)
{
    CRecordingTree tree;
    HTREEITEM hItems[3];
    ASSERT_NO_FATAL_FAILURE(ThreeItems(tree, hItems));
    ASSERT_TRUE(tree.SelectItem(hItems[0]));
    QTreeWidget* t = tree.GetTreeWidget();
    t->setFocus();
    QTest::mouseClick(t->viewport(), Qt::LeftButton, {}, t->visualItemRect(t->topLevelItem(2)).center());
    ASSERT_EQ(hItems[2], tree.GetSelectedItem());
    QTest::keyClick(t, Qt::Key_Up);
    ASSERT_EQ(hItems[1], tree.GetSelectedItem());
    // The program's SelectItem gives TVC_UNKNOWN, the click TVC_BYMOUSE and the Up key
    // TVC_BYKEYBOARD.
    EXPECT_EQ((std::vector<UINT>{TVC_UNKNOWN, TVC_BYMOUSE, TVC_BYKEYBOARD}), tree.m_selActions);

    // A key that opens a window: what the program selects while that window runs is its own.
    QObject::connect(t, &QTreeWidget::itemActivated, t, [&] {
        QEventLoop loop;
        QTimer::singleShot(0, &loop, [&] {
            tree.SelectItem(hItems[0]);
            loop.quit();
        });
        loop.exec();
    });
    QTest::keyClick(t, Qt::Key_Return);
    ASSERT_EQ(hItems[0], tree.GetSelectedItem());
    EXPECT_EQ(TVC_UNKNOWN, tree.m_selActions.back());
}

TEST_F(ControlsTest, ComboReportsOnlyWhatTheUserChose)
{
    CComboBox combo;
    ASSERT_TRUE(combo.SubclassDlgItem(601, &m_dlg));
    EXPECT_EQ(0, combo.AddString("zero"));
    EXPECT_EQ(1, combo.AddString("one"));
    EXPECT_EQ(0, combo.SetItemData(1, 0xFEEDu));
    EXPECT_EQ(DWORD_PTR(0xFEED), combo.GetItemData(1));
    // An index past the end gives CB_ERR both for reading data and for setting the selection.
    EXPECT_EQ(CB_ERR, static_cast<int>(combo.GetItemData(5)));
    EXPECT_EQ(-1, combo.GetCurSel());
    EXPECT_EQ(CB_ERR, combo.SetCurSel(5));
    EXPECT_EQ(0, combo.SetCurSel(0));
    // The match ignores case, so "ONE" finds "one" at index 1.
    EXPECT_EQ(1, combo.FindStringExact(-1, "ONE"));
    CString s;
    combo.GetLBText(1, s);
    EXPECT_EQ(CString("one"), s);
    combo.GetLBText(9, s);
    EXPECT_EQ(CString(), s);
    // Selections made by the program send no CBN_SELENDOK; only the Down key below sends one,
    // together with one CBN_SELCHANGE.
    EXPECT_EQ(0, m_dlg.Count(601, CBN_SELENDOK));
    combo.SetFocus();
    QTest::keyClick(combo.m_hWnd, Qt::Key_Down);
    EXPECT_EQ(1, combo.GetCurSel());
    EXPECT_EQ(1, m_dlg.Count(601, CBN_SELENDOK));
    EXPECT_EQ(1, m_dlg.Count(601, CBN_SELCHANGE));
}

TEST_F(ControlsTest, EditNotifiesEveryChangeAndKeepsItsLimits)
{
    CEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(602, &m_dlg));
    edit.SetWindowText("abc");
    EXPECT_EQ(1, m_dlg.Count(602, EN_CHANGE));
    edit.LimitText(4);
    EXPECT_EQ(4u, edit.GetLimitText());
    edit.SetWindowText("");
    edit.SetFocus();
    QTest::keyClicks(edit.m_hWnd, "hello");
    // Upper-casing and the limit of 4 turn "hello" into "HELL".
    EXPECT_EQ(CString("HELL"), edit.GetWindowText());
    edit.SetSel(1, 3);
    int a = 0, b = 0;
    edit.GetSel(a, b);
    EXPECT_EQ(1, a);
    EXPECT_EQ(3, b);
    // An end of -1 selects everything, so the end comes back as the length, 4.
    edit.SetSel(0, -1);
    edit.GetSel(a, b);
    EXPECT_EQ(4, b);
    edit.SetReadOnly(TRUE);
    EXPECT_TRUE(qobject_cast<QLineEdit*>(edit.m_hWnd)->isReadOnly());
    EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
}

TEST_F(ControlsTest, CheckBoxesAndRadiosFollowTheirStyles)
{
    CButton check;
    ASSERT_TRUE(check.SubclassDlgItem(605, &m_dlg));
    // A point 4 px in and halfway down, where the check box sits.
    auto onBox = [](CWnd* p) { return QPoint(4, p->m_hWnd->height() / 2); };
    QTest::mouseClick(check.m_hWnd, Qt::LeftButton, {}, onBox(&check));
    // A plain check box reports the click but leaves the check state to the program.
    EXPECT_EQ(BST_UNCHECKED, check.GetCheck());  // not "auto": the program decides
    EXPECT_EQ(1, m_dlg.Count(605, BN_CLICKED));
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(UINT(BST_CHECKED), m_dlg.IsDlgButtonChecked(605));

    QTest::mouseClick(m_dlg.GetDlgItem(606)->m_hWnd, Qt::LeftButton, {}, onBox(m_dlg.GetDlgItem(606)));
    EXPECT_EQ(UINT(BST_CHECKED), m_dlg.IsDlgButtonChecked(606));
    // Past the end of its short text, still inside its window: the click is the button's, as on Windows.
    QWidget* pAuto = m_dlg.GetDlgItem(606)->m_hWnd;
    QTest::mouseClick(pAuto, Qt::LeftButton, {}, QPoint(pAuto->width() - 2, pAuto->height() / 2));
    EXPECT_EQ(UINT(BST_UNCHECKED), m_dlg.IsDlgButtonChecked(606));
    EXPECT_EQ(2, m_dlg.Count(606, BN_CLICKED));

    // 607 starts a group with WS_GROUP, so checking 608 clears 607.
    QTest::mouseClick(m_dlg.GetDlgItem(607)->m_hWnd, Qt::LeftButton, {}, onBox(m_dlg.GetDlgItem(607)));
    EXPECT_EQ(UINT(BST_CHECKED), m_dlg.IsDlgButtonChecked(607));
    QTest::mouseClick(m_dlg.GetDlgItem(608)->m_hWnd, Qt::LeftButton, {}, onBox(m_dlg.GetDlgItem(608)));
    EXPECT_EQ(UINT(BST_UNCHECKED), m_dlg.IsDlgButtonChecked(607));
    EXPECT_EQ(UINT(BST_CHECKED), m_dlg.IsDlgButtonChecked(608));
}

TEST_F(ControlsTest, OwnerDrawnButtonAndColouredStaticPaintThroughTheirObjects)
{
    CDrawnButton button;
    ASSERT_TRUE(button.SubclassDlgItem(609, &m_dlg));
    // Grabbing paints through DrawItem. The rectangle spans the whole button, and the centre pixel
    // is the blue fill.
    QImage img = button.m_hWnd->grab().toImage();
    EXPECT_GT(button.m_nDraws, 0);
    EXPECT_EQ(button.m_hWnd->width(), button.m_rect.Width());
    EXPECT_EQ(QColor(0, 0, 255), img.pixelColor(img.width() / 2, img.height() / 2));

    CColourStatic label;
    ASSERT_TRUE(label.SubclassDlgItem(610, &m_dlg));
    (void)label.m_hWnd->grab();
    QPalette pal = label.m_hWnd->palette();
    EXPECT_EQ(QColor(10, 120, 20), pal.color(QPalette::Window));
    EXPECT_EQ(QColor(250, 250, 0), pal.color(QPalette::WindowText));
}

TEST_F(ControlsTest, VerticalSliderReportsItsScrollCodes)
{
    CSliderCtrl slider;
    ASSERT_TRUE(slider.SubclassDlgItem(603, &m_dlg));
    slider.SetRange(0, 10);
    // SetPos reports nothing to the dialog; only user input produces scroll codes.
    slider.SetPos(4);
    EXPECT_EQ(4, slider.GetPos());
    EXPECT_TRUE(m_dlg.m_scrolls.empty());
    slider.SetFocus();
    // One Down key moves 4 to 5 and sends TB_LINEDOWN followed by TB_ENDTRACK. The inverted
    // appearance puts the minimum at the top, as on Windows.
    QTest::keyClick(slider.m_hWnd, Qt::Key_Down);
    ASSERT_EQ(2u, m_dlg.m_scrolls.size());
    EXPECT_EQ(UINT(TB_LINEDOWN), m_dlg.m_scrolls[0]);
    EXPECT_EQ(UINT(TB_ENDTRACK), m_dlg.m_scrolls[1]);
    EXPECT_EQ(5, slider.GetPos());
    EXPECT_TRUE(qobject_cast<QSlider*>(slider.m_hWnd)->invertedAppearance());
}

TEST_F(ControlsTest, ProgressBarKeepsItsRangeAndWrapsWhenStepping)
{
    CProgressCtrl bar;
    ASSERT_TRUE(bar.SubclassDlgItem(604, &m_dlg));
    bar.SetRange32(0, 200);
    int lo = -1, hi = -1;
    bar.GetRange(lo, hi);
    EXPECT_EQ(0, lo);
    EXPECT_EQ(200, hi);
    // SetPos returns the previous position, and 500 is held at the top of the range, 200.
    EXPECT_EQ(0, bar.SetPos(150));
    EXPECT_EQ(150, bar.GetPos());
    bar.SetPos(500);
    EXPECT_EQ(200, bar.GetPos());
    bar.SetRange32(0, 100);
    bar.SetPos(95);
    // SetStep returns the previous step, 10 here. Stepping from 95 reaches 105, past the top of
    // 100, and the test expects 5, the amount by which it overshot.
    EXPECT_EQ(10, bar.SetStep(10));
    bar.StepIt();
    EXPECT_EQ(5, bar.GetPos());

    CAnimateCtrl anim;
    ASSERT_TRUE(anim.SubclassDlgItem(611, &m_dlg));
    EXPECT_FALSE(anim.IsPlaying());
    // With ACS_AUTOPLAY, opening starts playback. After Close, Play fails.
    EXPECT_TRUE(anim.Open(13567));
    EXPECT_TRUE(anim.IsPlaying());
    EXPECT_TRUE(anim.Stop());
    EXPECT_FALSE(anim.IsPlaying());
    EXPECT_TRUE(anim.Close());
    EXPECT_FALSE(anim.Play());
}

TEST(ImageList, AStripIsCutIntoImagesWithTheMaskColourTransparent)
{
    EnsureApp();
    // A 48x16 strip cut at 16 px gives three images. The red square at x 20..27 lands at 4..11 in
    // the second image, and white is the mask colour.
    QImage strip(48, 16, QImage::Format_RGB32);
    strip.fill(Qt::white);
    QPainter p(&strip);
    p.fillRect(QRect(16 + 4, 4, 8, 8), Qt::red);
    p.end();
    CImageList images;
    ASSERT_TRUE(images.Create(strip, 16, 10, RGB(255, 255, 255)));
    EXPECT_EQ(3, images.GetImageCount());
    QImage second = images.GetIcon(1).pixmap(16, 16).toImage();
    // The white corner has become fully transparent.
    EXPECT_EQ(0, qAlpha(second.pixel(0, 0)));
    EXPECT_EQ(QColor(Qt::red), second.pixelColor(8, 8));
    // Indexes outside 0..2 give a null icon, and ExtractIcon of an unknown index gives null.
    EXPECT_TRUE(images.GetIcon(3).isNull());
    EXPECT_TRUE(images.GetIcon(-1).isNull());
    EXPECT_EQ(nullptr, images.ExtractIcon(7));
    CImageList bad;
    EXPECT_FALSE(bad.Create(QImage(), 16, 0, CLR_NONE));
    EXPECT_FALSE(bad.Create(strip, 0, 0, CLR_NONE));
    EXPECT_FALSE(bad.CreateFromFile("/nonexistent.png", 16, 0, CLR_NONE));
    EXPECT_FALSE(bad.Create(4242, 16, 0, CLR_NONE));  // no resources installed
}

TEST(Menu, ItemsChangeByCommandOrPositionAndTheChoiceReachesTheOwner)
{
    EnsureApp();
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    auto* pSub = new CMenu;
    pSub->CreatePopupMenu();
    pSub->AppendMenu(MF_STRING, 32775, "Decimal");
    menu.AppendMenu(MF_STRING, 32773, "&Properties\tSPACE");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(pSub), "Base");
    EXPECT_EQ(3, menu.GetMenuItemCount());
    // A separator has ID 0, and an item that opens a submenu reports -1.
    EXPECT_EQ(0u, menu.GetMenuItemID(1));
    EXPECT_EQ(UINT(-1), menu.GetMenuItemID(2));
    EXPECT_EQ(pSub, menu.GetSubMenu(2));
    // CheckMenuItem returns the item's previous check state.
    EXPECT_EQ(UINT(MF_UNCHECKED), menu.CheckMenuItem(32775, MF_CHECKED));
    EXPECT_EQ(UINT(MF_CHECKED), menu.GetMenuState(32775, MF_BYCOMMAND) & MF_CHECKED);
    menu.EnableMenuItem(32773, MF_GRAYED);
    EXPECT_TRUE(menu.GetMenuState(32773, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, 32790, "Address"));
    // After these two inserts the menu holds five items, so the appended one is at index 4.
    EXPECT_TRUE(menu.InsertMenu(99, MF_BYPOSITION | MF_STRING, 32791, "Data"));  // past the end: appended
    EXPECT_EQ(32791u, menu.GetMenuItemID(4));
    EXPECT_TRUE(menu.RemoveMenu(32790, MF_BYCOMMAND));
    // The second removal fails because the command is already gone.
    EXPECT_FALSE(menu.RemoveMenu(32790, MF_BYCOMMAND));
    CString s;
    menu.GetMenuString(32773, s, MF_BYCOMMAND);
    EXPECT_EQ(CString("&Properties\tSPACE"), s);

    // A scripted user picks an entry; the owner hears it as a command.
    class COwner : public CWnd
    {
    public:
        UINT m_nCommand = 0;
        BOOL OnCommand(WPARAM wParam, LPARAM) override
        {
            m_nCommand = LOWORD(wParam);
            return TRUE;
        }
    } owner;
    RegisterWindowClass("TestMenuOwner", nullptr);
    ASSERT_TRUE(owner.CreateEx(0, "TestMenuOwner", "", WS_POPUP, CRect(0, 0, 10, 10), nullptr, 0));
    // The handler replaces the interactive menu and always picks item 0. After the removal above,
    // item 0 is Properties, 32773.
    PopupMenuHandler old = SetPopupMenuHandler([](const CMenu& m, CPoint) { return m.GetMenuItemID(0); });
    // Without TPM_RETURNCMD the choice goes to the owner as WM_COMMAND; with it, the call returns
    // the ID instead.
    EXPECT_TRUE(menu.TrackPopupMenu(TPM_RIGHTBUTTON, 10, 10, &owner));
    EXPECT_EQ(32773u, owner.m_nCommand);
    EXPECT_EQ(32773, menu.TrackPopupMenu(TPM_RETURNCMD, 10, 10, &owner));
    SetPopupMenuHandler(old);
    owner.DestroyWindow();
    UnregisterWindowClass("TestMenuOwner");
}

TEST(Gdi, FontsColoursAndTheClipboard)
{
    EnsureApp();
    // Red goes in the low byte, so 11 22 33 packs to 0x00332211.
    EXPECT_EQ(0x00332211u, RGB(0x11, 0x22, 0x33));
    EXPECT_EQ(0x22, GetGValue(RGB(0x11, 0x22, 0x33)));
    EXPECT_EQ(FromQColor(QApplication::palette().color(QPalette::Active, QPalette::Base)), GetSysColor(COLOR_WINDOW));

    LOGFONT lf{};
    lf.lfHeight = -13;
    lf.lfWeight = FW_BOLD;
    lf.lfItalic = 1;
    std::strcpy(lf.lfFaceName, "Courier");
    CFont font;
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    LOGFONT back{};
    ASSERT_TRUE(font.GetLogFont(&back));
    EXPECT_EQ(-13, back.lfHeight);
    EXPECT_EQ(FW_BOLD, back.lfWeight);
    EXPECT_EQ(1, back.lfItalic);
    EXPECT_EQ(0, back.lfUnderline);
    CDC dc;
    dc.SelectObject(&font);
    CSize one = dc.GetTextExtent("0");
    CSize four = dc.GetTextExtent("0000");
    // With a fixed-pitch face, four zeros are four times one zero, within 2 px.
    EXPECT_NEAR(4 * one.cx, four.cx, 2);
    CRect r(0, 0, 1000, 1000);
    EXPECT_GT(dc.DrawText("&x", &r, DT_SINGLELINE | DT_CALCRECT), 0);
    // "&x" measures as one character wide, about the width of one zero.
    EXPECT_NEAR(one.cx, r.Width(), 1);  // the mnemonic marker takes no room

    // The text round-trips unchanged, including the non-ASCII character.
    ASSERT_TRUE(SetClipboardText("01 02 ÿ"));
    EXPECT_TRUE(IsClipboardTextAvailable());
    EXPECT_EQ(CString("01 02 ÿ"), GetClipboardText());
}

TEST(QtMessageBox, AnswersFollowTheButtonsAndShowsTextAsText)
{
    EnsureApp();
    InstallQtMessageBoxHandler();
    QString shown;
    // A zero timer fires inside the modal loop that AfxMessageBox runs. There it checks that the
    // text is plain and that MB_DEFBUTTON2 made No the default, then clicks No. The ASSERT only
    // leaves the lambda.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, box);
        shown = box->text();
        EXPECT_EQ(Qt::PlainText, box->textFormat());
        EXPECT_EQ(static_cast<QAbstractButton*>(box->defaultButton()), box->button(QMessageBox::No));
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(IDNO, AfxMessageBox("<b>256</b> is not valid", MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION));
    EXPECT_EQ(QString("<b>256</b> is not valid"), shown);

    QTimer::singleShot(0, [] {
        QWidget* box = QApplication::activeModalWidget();
        ASSERT_NE(nullptr, box);
        // Escape on a box with Cancel answers IDCANCEL.
        QTest::keyClick(box, Qt::Key_Escape);
    });
    EXPECT_EQ(IDCANCEL, AfxMessageBox("Save?", MB_YESNOCANCEL));
    // Clears the handler installed above, so later tests do not get Qt boxes.
    SetMessageBoxHandler(nullptr);
}

TEST(QtMessageBox, BoxAskedOnAWorkerThreadIsShownByTheUserInterfaceThread)
{
    EnsureApp();
    InstallQtMessageBoxHandler();
    std::atomic<int> nAnswer{0};
    QString shown;
    bool bOnUiThread = false;
    // The box runs its own loop on the user-interface thread: a timer there answers it.
    QTimer timer;
    timer.setInterval(10);
    // Polls every 10 ms for a visible box. It notes whether the box lives on the user-interface
    // thread and whether the worker is still waiting, then answers Cancel.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::allWidgets()) {
            auto* pBox = qobject_cast<QMessageBox*>(w);
            if (pBox == nullptr || !pBox->isVisible())
                continue;
            shown = pBox->text();
            bOnUiThread = pBox->thread() == QApplication::instance()->thread() && nAnswer == 0;
            timer.stop();
            pBox->button(QMessageBox::Cancel)->click();
            return;
        }
    });
    timer.start();
    std::thread worker([&] { nAnswer = AfxMessageBox("From a worker", MB_OKCANCEL); });
    // The worker's request arrives as a queued call: the loop waits for it (10 s at most).
    for (int i = 0; i < 2000 && nAnswer == 0; ++i) {
        QApplication::processEvents(QEventLoop::AllEvents);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // The worker is joined only after its answer has arrived, so the captured locals are still
    // alive while it writes nAnswer.
    worker.join();
    EXPECT_EQ(QString("From a worker"), shown);
    EXPECT_TRUE(bOnUiThread);
    EXPECT_EQ(IDCANCEL, nAnswer.load());
    SetMessageBoxHandler(nullptr);
}

} // namespace
