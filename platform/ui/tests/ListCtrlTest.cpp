#include "UiTestSupport.h"

#include "platform/ui/Dialog.h"
#include "platform/ui/DrawnTexts.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Controls.h"
#include "platform/ui/ImageList.h"

#include <QFontMetrics>
#include <QImage>
#include <QScrollBar>
#include <QHeaderView>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// LVN_GETDISPINFO: the list asks its owner for a LPSTR_TEXTCALLBACK cell's text.
constexpr UINT kGetDispInfo = UINT(-150);

const char* kListDialog = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [{"id": 9201, "title": "List", "size": [220, 120], "style": ["WS_POPUP", "WS_CAPTION"],
    "controls": [
      {"id": 500, "class": "SysListView32", "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_SHOWSELALWAYS", "WS_BORDER", "WS_TABSTOP"],
       "rect": [5, 5, 210, 100]}
    ]}]
})";

struct Notice {
    UINT nCode;
    int nItem;
    UINT nOld;
    UINT nNew;
};

// A list that records its own notifications, as the library's lists do.
class CRecordingList : public CListCtrl
{
public:
    std::vector<Notice> m_notices;
    std::function<bool(const NMLISTVIEW&)> m_refuse;
    std::function<void(NMLVCUSTOMDRAW&, LRESULT&)> m_draw;
    int m_nDispInfo = 0;

    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message != WM_NOTIFY)
            return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
        auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
        if (pHdr->code == kGetDispInfo) {
            auto* di = reinterpret_cast<NMLVDISPINFO*>(lParam);
            ++m_nDispInfo;
            // Reading its own cell while answering gets the stored text, not another question.
            CString strStored = GetItemText(di->item.iItem, di->item.iSubItem);
            std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "on demand %d.%d%s",
                          di->item.iItem, di->item.iSubItem, strStored.GetString());
            return TRUE;
        }
        if (pHdr->code == NM_CUSTOMDRAW) {
            if (!m_draw)
                return FALSE;
            LRESULT r = CDRF_DODEFAULT;
            m_draw(*reinterpret_cast<NMLVCUSTOMDRAW*>(lParam), r);
            *pResult = r;
            return TRUE;
        }
        auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
        m_notices.push_back({pHdr->code, nm->iItem, nm->uOldState, nm->uNewState});
        *pResult = (pHdr->code == LVN_ITEMCHANGING && m_refuse && m_refuse(*nm)) ? 1 : 0;
        return TRUE;
    }
    int Count(UINT nCode) const
    {
        int n = 0;
        for (const Notice& x : m_notices)
            n += x.nCode == nCode;
        return n;
    }
};

// An editor placed over a cell with new; it deletes itself with its window.
class CCellEdit : public CEdit
{
public:
    static int s_nAlive;
    CCellEdit() { ++s_nAlive; }
    ~CCellEdit() override { --s_nAlive; }
    CString m_strCommitted;
    // Return is the editor's, not the dialog's.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN && pMsg->wParam == VK_RETURN) {
            TranslateMessage(pMsg);
            DispatchMessage(pMsg);
            return TRUE;
        }
        return CEdit::PreTranslateMessage(pMsg);
    }
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) override
    {
        if (nChar == '\r') {
            m_strCommitted = GetWindowText();
            GetParent()->SetFocus();
            DestroyWindow();
            return;
        }
        CEdit::OnChar(nChar, nRepCnt, nFlags);
    }
    void PostNcDestroy() override { delete this; }
};
int CCellEdit::s_nAlive = 0;

class ListCtrlTest : public ::testing::Test
{
protected:
    // What the drawn-text measure finds cut in the dialog once it has painted, a line each.
    std::string CutTexts()
    {
        QApplication::processEvents();
        std::string str;
        for (const std::string& strCut : CutTextsOfWindow(*m_dlg.m_hWnd))
            str += strCut + "\n";
        return str;
    }

    void SetUp() override
    {
        EnsureApp();
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kListDialog, &strError)) << strError.GetString();
        ASSERT_TRUE(m_dlg.Create(9201));
        m_dlg.ShowWindow(SW_SHOW);
        m_dlg.m_hWnd->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dlg.m_hWnd));
        ASSERT_TRUE(m_list.SubclassDlgItem(500, &m_dlg));
        ASSERT_EQ(0, m_list.InsertColumn(0, "Name"));
        ASSERT_EQ(1, m_list.InsertColumn(1, "Value", LVCFMT_RIGHT, 60));
        for (int i = 0; i < 3; ++i) {
            CString s;
            s.Format("row %d", i);
            ASSERT_EQ(i, m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, i, s, 0, 0, 0, 100 + i));
            m_list.SetItemText(i, 1, CString(static_cast<char>('a' + i)));
        }
    }
    void TearDown() override { m_dlg.DestroyWindow(); }

    QPoint CellCentre(int nItem, int nSubItem)
    {
        CRect r;
        m_list.GetSubItemRect(nItem, nSubItem, LVIR_BOUNDS, r);
        QWidget* vp = m_list.GetTreeWidget()->viewport();
        return QPoint(r.CenterPoint().x, r.CenterPoint().y) - vp->pos();
    }

    CDialog m_dlg;
    CRecordingList m_list;
};

TEST_F(ListCtrlTest, RowsKeepTextAndDataAndIndexesAreChecked)
{
    EXPECT_EQ(3, m_list.GetItemCount());
    EXPECT_EQ(2, m_list.GetHeaderCtrl()->GetItemCount());
    EXPECT_EQ(CString("row 1"), m_list.GetItemText(1, 0));
    EXPECT_EQ(CString("b"), m_list.GetItemText(1, 1));
    EXPECT_EQ(DWORD_PTR(102), m_list.GetItemData(2));
    // Rows and columns that do not exist give nothing and change nothing.
    EXPECT_EQ(CString(), m_list.GetItemText(3, 0));
    EXPECT_EQ(CString(), m_list.GetItemText(-1, 0));
    EXPECT_EQ(CString(), m_list.GetItemText(0, 2));
    EXPECT_EQ(DWORD_PTR(0), m_list.GetItemData(-1));
    EXPECT_FALSE(m_list.SetItemText(0, 5, "x"));
    EXPECT_FALSE(m_list.SetItemData(7, 1));
    EXPECT_FALSE(m_list.DeleteItem(3));
    EXPECT_FALSE(m_list.SetItemState(9, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(0u, m_list.GetItemState(-4, LVIS_SELECTED));
    CRect r;
    EXPECT_FALSE(m_list.GetItemRect(3, r, LVIR_BOUNDS));
    EXPECT_FALSE(m_list.EnsureVisible(-1, FALSE));

    LVITEM item{};
    char buf[4];
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = 0;
    item.pszText = buf;
    item.cchTextMax = sizeof(buf);
    ASSERT_TRUE(m_list.GetItem(&item));
    EXPECT_STREQ("row", buf);  // cut to the buffer
    EXPECT_EQ(100, item.lParam);

    // A column inserted in front moves the cells after it.
    ASSERT_EQ(0, m_list.InsertColumn(0, "First"));
    EXPECT_EQ(CString("row 1"), m_list.GetItemText(1, 1));
    EXPECT_EQ(CString("b"), m_list.GetItemText(1, 2));
    ASSERT_TRUE(m_list.DeleteColumn(0));
    EXPECT_EQ(CString("b"), m_list.GetItemText(1, 1));
    LVCOLUMN col{};
    col.mask = LVCF_FMT | LVCF_WIDTH;
    ASSERT_TRUE(m_list.GetColumn(1, &col));
    EXPECT_EQ(LVCFMT_RIGHT, col.fmt);
    EXPECT_EQ(60, col.cx);
}

// Cells set to LPSTR_TEXTCALLBACK show and read the owner's answer, each time they are asked.
TEST_F(ListCtrlTest, CallbackCellsAskTheirOwnerWhenReadAndPainted)
{
    m_list.SetItemText(1, 1, LPSTR_TEXTCALLBACK);
    LVITEM row{};
    row.mask = LVIF_TEXT;
    row.iItem = 3;
    row.pszText = LPSTR_TEXTCALLBACK;
    ASSERT_EQ(3, m_list.InsertItem(&row));
    EXPECT_EQ(CString("on demand 1.1"), m_list.GetItemText(1, 1));
    EXPECT_EQ(CString("on demand 3.0"), m_list.GetItemText(3, 0));
    EXPECT_EQ(CString("row 1"), m_list.GetItemText(1, 0));
    char buf[8] = {};
    LVITEM item{};
    item.mask = LVIF_TEXT;
    item.iItem = 1;
    item.iSubItem = 1;
    item.pszText = buf;
    item.cchTextMax = sizeof(buf);
    ASSERT_TRUE(m_list.GetItem(&item));
    EXPECT_STREQ("on dema", buf);

    const int nBefore = m_list.m_nDispInfo;
    (void)m_list.GetTreeWidget()->viewport()->grab();
    EXPECT_GE(m_list.m_nDispInfo, nBefore + 2) << "painting asks for both callback cells";
    // A text set later is the cell's own again.
    m_list.SetItemText(1, 1, "plain");
    const int nAsked = m_list.m_nDispInfo;
    EXPECT_EQ(CString("plain"), m_list.GetItemText(1, 1));
    EXPECT_EQ(nAsked, m_list.m_nDispInfo);
}

// A sub-item keeps an image of its own, apart from the row's.
TEST_F(ListCtrlTest, ASubItemKeepsItsOwnImage)
{
    ASSERT_TRUE(m_list.SetItem(0, 0, LVIF_IMAGE, nullptr, 3, 0, 0, 0));
    ASSERT_TRUE(m_list.SetItem(0, 1, LVIF_IMAGE, nullptr, 7, 0, 0, 0));
    EXPECT_FALSE(m_list.SetItem(0, 2, LVIF_IMAGE, nullptr, 7, 0, 0, 0)); // no such column
    LVITEM item{};
    item.mask = LVIF_IMAGE;
    item.iItem = 0;
    for (const auto& [nSubItem, nImage] : {std::pair{0, 3}, std::pair{1, 7}}) {
        item.iSubItem = nSubItem;
        ASSERT_TRUE(m_list.GetItem(&item));
        EXPECT_EQ(nImage, item.iImage) << nSubItem;
    }
    EXPECT_EQ(CString("a"), m_list.GetItemText(0, 1));
}

// A picture shown only in a later row's cell is not cut: with small pictures, every row is as high as one.
TEST_F(ListCtrlTest, RowsAreAsHighAsTheSmallPicturesWhereverTheyShow)
{
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(QColor(0, 120, 0));
    CImageList images;
    ASSERT_TRUE(images.Create(strip, 16, 0, RGB(255, 255, 255)));
    m_list.SetImageList(&images, LVSIL_SMALL);
    ASSERT_TRUE(m_list.SetItem(2, 1, LVIF_IMAGE, nullptr, 1, 0, 0, 0));
    QApplication::processEvents();
    for (int nRow = 0; nRow < m_list.GetItemCount(); ++nRow) {
        CRect rc;
        ASSERT_TRUE(m_list.GetItemRect(nRow, rc, LVIR_BOUNDS));
        EXPECT_GE(rc.Height(), 16) << nRow;
    }
    m_list.SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(ListCtrlTest, StateChangesAreAnnouncedAndCanBeRefused)
{
    ASSERT_TRUE(m_list.SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    ASSERT_EQ(2u, m_list.m_notices.size());
    EXPECT_EQ(LVN_ITEMCHANGING, m_list.m_notices[0].nCode);
    EXPECT_EQ(1, m_list.m_notices[0].nItem);
    EXPECT_EQ(0u, m_list.m_notices[0].nOld);
    EXPECT_EQ(UINT(LVIS_SELECTED | LVIS_FOCUSED), m_list.m_notices[0].nNew);
    EXPECT_EQ(LVN_ITEMCHANGED, m_list.m_notices[1].nCode);
    EXPECT_EQ(UINT(LVIS_SELECTED | LVIS_FOCUSED), m_list.GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(1, m_list.GetNextItem(-1, LVNI_SELECTED));
    EXPECT_EQ(1, m_list.GetNextItem(-1, LVNI_FOCUSED));
    EXPECT_EQ(-1, m_list.GetNextItem(1, LVNI_SELECTED));
    EXPECT_EQ(2, m_list.GetNextItem(1, LVNI_BELOW));
    EXPECT_EQ(-1, m_list.GetNextItem(2, LVNI_BELOW));

    // A refusing owner keeps the state as it is.
    m_list.m_notices.clear();
    m_list.m_refuse = [](const NMLISTVIEW& nm) { return nm.iItem == 2; };
    EXPECT_FALSE(m_list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED));
    EXPECT_EQ(0u, m_list.GetItemState(2, LVIS_SELECTED));
    EXPECT_EQ(1, m_list.Count(LVN_ITEMCHANGING));
    EXPECT_EQ(0, m_list.Count(LVN_ITEMCHANGED));
    EXPECT_EQ(UINT(LVIS_SELECTED), m_list.GetItemState(1, LVIS_SELECTED));
}

TEST_F(ListCtrlTest, ClicksAndKeysMoveTheSelectionThroughTheNotifications)
{
    QWidget* vp = m_list.GetTreeWidget()->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, CellCentre(2, 1));
    EXPECT_EQ(UINT(LVIS_SELECTED | LVIS_FOCUSED), m_list.GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED));
    bool bSelectedNotice = false;
    for (const Notice& n : m_list.m_notices)
        bSelectedNotice |= n.nCode == LVN_ITEMCHANGED && n.nItem == 2 && (n.nNew & LVIS_SELECTED);
    EXPECT_TRUE(bSelectedNotice);
    EXPECT_EQ(1, m_list.Count(NM_CLICK));
    QTest::mouseDClick(vp, Qt::LeftButton, {}, CellCentre(2, 0));
    EXPECT_EQ(1, m_list.Count(NM_DBLCLK));

    QTest::keyClick(m_list.m_hWnd, Qt::Key_Up);
    EXPECT_EQ(UINT(LVIS_SELECTED), m_list.GetItemState(1, LVIS_SELECTED));
    EXPECT_EQ(0u, m_list.GetItemState(2, LVIS_SELECTED));
    EXPECT_EQ(1u, m_list.GetSelectedCount());

    // Refused by the owner, a click leaves the selection where it is.
    m_list.m_refuse = [](const NMLISTVIEW&) { return true; };
    QTest::mouseClick(vp, Qt::LeftButton, {}, CellCentre(0, 0));
    EXPECT_EQ(UINT(LVIS_SELECTED), m_list.GetItemState(1, LVIS_SELECTED));
    EXPECT_EQ(0u, m_list.GetItemState(0, LVIS_SELECTED));
}

TEST_F(ListCtrlTest, DeletingRowsLeavesNoStaleFocus)
{
    m_list.SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    ASSERT_TRUE(m_list.DeleteItem(2));
    EXPECT_EQ(2, m_list.GetItemCount());
    EXPECT_EQ(-1, m_list.GetNextItem(-1, LVNI_FOCUSED));
    EXPECT_EQ(-1, m_list.GetSelectionMark());
    ASSERT_TRUE(m_list.DeleteAllItems());
    EXPECT_EQ(0, m_list.GetItemCount());
    EXPECT_EQ(0, static_cast<int>(m_list.SendMessage(LVM_GETSTRINGWIDTH, 0, reinterpret_cast<LPARAM>(""))));
}

TEST_F(ListCtrlTest, FindBySearchesAfterTheStartAndSortFollowsTheData)
{
    LVFINDINFO find{};
    find.flags = LVFI_PARAM;
    find.lParam = 100;
    EXPECT_EQ(0, m_list.FindItem(&find, -1));
    EXPECT_EQ(-1, m_list.FindItem(&find, 0));
    find.lParam = 102;
    EXPECT_EQ(2, m_list.FindItem(&find));
    find.flags = LVFI_STRING;
    find.psz = "ROW 1";
    EXPECT_EQ(1, m_list.FindItem(&find));

    m_list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_TRUE(m_list.SortItems([](LPARAM a, LPARAM b, LPARAM) { return a > b ? -1 : a < b ? 1 : 0; }, 0));
    EXPECT_EQ(DWORD_PTR(102), m_list.GetItemData(0));
    EXPECT_EQ(CString("row 0"), m_list.GetItemText(2, 0));
    EXPECT_EQ(UINT(LVIS_SELECTED), m_list.GetItemState(2, LVIS_SELECTED));
}

TEST_F(ListCtrlTest, CustomDrawChoosesTheCellColours)
{
    const COLORREF crBack = RGB(200, 30, 40);
    int nCalls = 0;
    m_list.m_draw = [&](NMLVCUSTOMDRAW& cd, LRESULT& r) {
        ++nCalls;
        if (cd.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            r = CDRF_NOTIFYSUBITEMDRAW;
        } else if (cd.nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) && cd.nmcd.dwItemSpec == 1 &&
                   cd.iSubItem == 1) {
            cd.clrTextBk = crBack;
            cd.nmcd.uItemState &= ~CDIS_SELECTED;
        }
    };
    m_list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    QImage img = m_list.GetTreeWidget()->viewport()->grab().toImage();
    EXPECT_GT(nCalls, 0);
    QPoint p = CellCentre(1, 1);
    CRect r;
    m_list.GetSubItemRect(1, 1, LVIR_BOUNDS, r);
    QColor c = img.pixelColor(p.x() - r.Width() / 2 + 2, p.y());
    EXPECT_EQ(QColor(200, 30, 40), c);
}

// A cell the owner draws in a font of its own (custom draw) is as wide as its text in that font: a column
// sized to its texts takes it, and the drawn-text measure finds it cut in a column narrower than that.
TEST_F(ListCtrlTest, ACellDrawnInTheOwnersFontIsSizedAndMeasuredInIt)
{
    LOGFONT lf{};
    lf.lfHeight = -24;
    std::strcpy(lf.lfFaceName, "Courier New");
    CFont wide;
    ASSERT_TRUE(wide.CreateFontIndirect(&lf));
    m_list.m_draw = [&](NMLVCUSTOMDRAW& cd, LRESULT& r) {
        if (cd.nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
            r = CDRF_NOTIFYSUBITEMDRAW;
        } else if (cd.nmcd.dwDrawStage == (CDDS_ITEMPREPAINT | CDDS_SUBITEM) && cd.iSubItem == 1) {
            CDC::FromHandle(cd.nmcd.hdc)->SelectObject(&wide);
            r = CDRF_NEWFONT;
        }
    };
    m_list.SetItemText(1, 1, "0x480a");
    const int nText = QFontMetrics(wide.GetQFont()).horizontalAdvance(QStringLiteral("0x480a"));
    ASSERT_TRUE(m_list.SetColumnWidth(1, LVSCW_AUTOSIZE));
    EXPECT_GT(m_list.GetColumnWidth(1), nText);
    const auto cut = [&] { return CutTexts(); };
    EXPECT_EQ("", cut());
    m_list.SetColumnWidth(1, nText - 10);
    EXPECT_NE(std::string::npos, cut().find("\"0x480a\" needs")) << cut();
}

// A cell the list draws shortened is measured cut and read with its "…", were it short by one pixel: a
// name beside its picture, its column at the narrowest width the list draws it whole at (found from the
// pixels the list paints) and one pixel less.
TEST_F(ListCtrlTest, ACellShortenedByAPixelIsMeasuredCutAndReadAsDrawn)
{
    QImage strip(32, 16, QImage::Format_RGB32);
    strip.fill(QColor(0, 120, 0));
    CImageList images;
    ASSERT_TRUE(images.Create(strip, 16, 0, RGB(255, 255, 255)));
    m_list.SetImageList(&images, LVSIL_SMALL);
    const QString strName = QStringLiteral("Channel 1 input filter time constant");
    m_list.SetItemText(1, 0, strName.toUtf8().constData());
    QTreeWidget* pTree = m_list.GetTreeWidget();
    const QModelIndex index = pTree->model()->index(1, 0);
    const int nWide = pTree->sizeHintForIndex(index).width() + 40;
    const auto cellPixels = [&](int nWidth) {
        m_list.SetColumnWidth(0, nWidth);
        QApplication::processEvents();
        const QRect rc = pTree->visualRect(index);
        return pTree->viewport()->grab(QRect(rc.left(), rc.top(), nWidth - 1, rc.height())).toImage();
    };
    const QImage whole = cellPixels(nWide);
    int nWhole = nWide;
    while (nWhole > 20 && cellPixels(nWhole - 1) == whole.copy(0, 0, nWhole - 2, whole.height()))
        --nWhole;
    ASSERT_GT(nWhole, 20);
    ASSERT_LT(nWhole, nWide);

    cellPixels(nWhole);
    EXPECT_EQ(strName, DrawnCellText(*pTree, index));
    EXPECT_EQ(std::string::npos, CutTexts().find(strName.toStdString())) << CutTexts();
    cellPixels(nWhole - 1);
    const QString strDrawn = DrawnCellText(*pTree, index);
    EXPECT_TRUE(strDrawn.endsWith(QChar(0x2026)) && strName.startsWith(strDrawn.chopped(1))) << strDrawn.toStdString();
    EXPECT_NE(std::string::npos, CutTexts().find("\"" + strName.toStdString() + "\" needs")) << CutTexts();
    m_list.SetImageList(nullptr, LVSIL_SMALL);
}

TEST_F(ListCtrlTest, AnEditorOverACellDeletesItselfWithItsWindow)
{
    CRect r;
    ASSERT_TRUE(m_list.GetSubItemRect(1, 1, LVIR_BOUNDS, r));
    auto* pEdit = new CCellEdit;
    ASSERT_TRUE(pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r, &m_list, 2001));
    EXPECT_EQ(1, CCellEdit::s_nAlive);
    EXPECT_EQ(&m_list, pEdit->GetParent());
    pEdit->SetWindowText("new");
    pEdit->SetFocus();
    QTest::keyClick(pEdit->m_hWnd, Qt::Key_Return);
    EXPECT_EQ(0, CCellEdit::s_nAlive);
    EXPECT_EQ(nullptr, m_list.GetDlgItem(2001));
}

} // namespace

namespace {

// A drop-down list over a cell ends its edit when the focus leaves it, but
// opening its own list does not count.
class CCellCombo : public CComboBox
{
public:
    int m_nKillFocus = 0;
    void OnKillFocus(CWnd* pNewWnd) override
    {
        CComboBox::OnKillFocus(pNewWnd);
        ++m_nKillFocus;
    }
};

TEST_F(ListCtrlTest, OpeningADropDownOverACellKeepsItsFocus)
{
    CRect r;
    ASSERT_TRUE(m_list.GetSubItemRect(0, 1, LVIR_BOUNDS, r));
    CCellCombo combo;
    ASSERT_TRUE(combo.Create(0x50800803, r, &m_list, 2002));
    combo.AddString("one");
    combo.AddString("two");
    combo.SetFocus();
    ASSERT_TRUE(combo.m_hWnd->hasFocus());
    combo.ShowDropDown(TRUE);
    QTest::qWait(20);
    combo.ShowDropDown(FALSE);
    QTest::qWait(20);
    EXPECT_EQ(0, combo.m_nKillFocus);
    m_list.SetFocus();
    EXPECT_EQ(1, combo.m_nKillFocus);
    combo.DestroyWindow();
}

} // namespace

namespace {

// In a list whose rows read across, a column that starts at the list's edge while it holds a text is
// measured cut: the user would read its unit only by scrolling sideways, the names gone. The same column
// in a list that is not marked (a table read by scrolling) is not, nor an empty one, nor one back in view.
// A text wider than its column is drawn with its start, "…" and the end its owner keeps (where names of one
// kind differ), as long a start as fits; the cell's text stays whole, and the end goes when even it leaves
// no room.
TEST_F(ListCtrlTest, ACellWiderThanItsColumnKeepsItsStartAndTheEndItsOwnerAsks)
{
    const CString strText = "Channel 3 measuring range";
    m_list.SetItemText(0, 0, strText);
    const CString strEllipsis = "\u2026";
    const int nWhole = m_list.GetTextColumnWidth(0, 0, strText);
    const int nEnd = m_list.GetTextColumnWidth(0, 0, strEllipsis + " range");
    const struct {
        int nKept;
        int nWidth;
        const char* pszEnd; // what the drawn text ends with
    } cases[] = {{0, nWhole, "range"},       {6, nWhole, "range"},          {0, nWhole - 10, "\u2026"},
                 {6, nWhole - 10, "\u2026 range"}, {6, nEnd + 20, "\u2026 range"}, {6, nEnd - 2, "\u2026"}};
    for (const auto& c : cases) {
        m_list.SetItemKeptEnd(0, 0, c.nKept);
        m_list.SetColumnWidth(0, c.nWidth);
        const CString strDrawn = m_list.GetItemDrawnText(0, 0);
        const std::string strCase = std::to_string(c.nKept) + " kept, " + std::to_string(c.nWidth) + " px: \"" +
                                    strDrawn.GetString() + "\"";
        EXPECT_EQ(strDrawn, m_list.GetItemDrawnText(0, 0, c.nWidth)) << strCase;
        QTreeWidget* pTree = m_list.GetTreeWidget();
        EXPECT_EQ(DrawnCellText(*pTree, pTree->model()->index(0, 0)).toStdString(), strDrawn.GetString()) << strCase;
        EXPECT_EQ(m_list.GetItemText(0, 0), strText) << strCase;
        EXPECT_EQ(strDrawn.Right(static_cast<int>(std::strlen(c.pszEnd))), c.pszEnd) << strCase;
        EXPECT_LE(m_list.GetTextColumnWidth(0, 0, strDrawn), c.nWidth) << strCase;
        const int nStart = strDrawn.Find(strEllipsis);
        if (nStart < 0) {
            EXPECT_EQ(strDrawn, strText) << strCase;
            continue;
        }
        // Its start is the text's, and one character more would not fit.
        EXPECT_EQ(strText.Find(strDrawn.Left(nStart)), 0) << strCase;
        EXPECT_GT(m_list.GetTextColumnWidth(0, 0, strText.Left(nStart + 1) + strDrawn.Mid(nStart)), c.nWidth) << strCase;
    }
    // In the narrow column the cell reads cut: the measure names it until its owner gives it a tip.
    EXPECT_NE(CutTexts().find("Channel 3 measuring range"), std::string::npos);
    m_list.GetTreeWidget()->topLevelItem(0)->setToolTip(0, QString::fromUtf8(strText.GetString()));
    EXPECT_EQ(CutTexts(), "");
}

// A cell shortened never stops inside a number, where "Output 1…" would read as output 1: at every width from
// the first character to the whole text, the drawn start is the longest that fits and does not end between two
// digits, or at a point or comma between two, whatever end is kept.
TEST_F(ListCtrlTest, AShortenedCellStopsBeforeANumberItWouldCut)
{
    const QString strText = QStringLiteral("Output 12 range 1.25 to 3,5 V of 2048 counts");
    m_list.SetItemText(0, 0, strText.toUtf8().constData());
    const auto inside = [&](int n) {
        const auto digit = [&](int i) { return i >= 0 && i < strText.size() && strText[i].isDigit(); };
        const auto point = [&](int i) { return i >= 0 && i < strText.size() && (strText[i] == '.' || strText[i] == ','); };
        return (digit(n - 1) && digit(n)) || (digit(n - 1) && point(n) && digit(n + 1)) ||
               (point(n - 1) && digit(n - 2) && digit(n));
    };
    const QString strEllipsis(QChar(0x2026));
    const int nWhole = m_list.GetTextColumnWidth(0, 0, strText.toUtf8().constData());
    for (const int nKept : {0, 7}) {
        m_list.SetItemKeptEnd(0, 0, nKept);
        const QString strEnd = strText.right(nKept);
        for (int nWidth = m_list.GetTextColumnWidth(0, 0, "\u2026"); nWidth < nWhole; nWidth += 3) {
            const QString strDrawn = QString::fromUtf8(m_list.GetItemDrawnText(0, 0, nWidth).GetString());
            const std::string strCase = std::to_string(nKept) + " kept, " + std::to_string(nWidth) + " px: \"" +
                                        strDrawn.toStdString() + "\"";
            const qsizetype nCut = strDrawn.indexOf(strEllipsis);
            ASSERT_GE(nCut, 0) << strCase;
            const QString strStart = strDrawn.left(nCut);
            ASSERT_TRUE(strText.startsWith(strStart)) << strCase;
            EXPECT_FALSE(inside(static_cast<int>(strStart.size()))) << strCase;
            // The next start that stops outside a number does not fit beside the end drawn.
            int nNext = static_cast<int>(strStart.size()) + 1;
            while (nNext < strText.size() && (inside(nNext) || strText[nNext - 1] == ' '))
                ++nNext;
            const QString strDrawnEnd = strDrawn.mid(nCut + 1);
            if (nNext + strDrawnEnd.size() < strText.size())
                EXPECT_GT(m_list.GetTextColumnWidth(0, 0, (strText.left(nNext) + strEllipsis + strDrawnEnd).toUtf8().constData()),
                          nWidth)
                    << strCase;
        }
    }
}

// A heading row runs across the row: sizing a column to its texts leaves it out, and it is drawn cut at its
// end only when it is wider than the whole row, which the drawn-text measure agrees with.
TEST_F(ListCtrlTest, AHeadingRowRunsAcrossTheRowAndSizesNoColumn)
{
    const CString strTitle = "Counter input presets, filters and ranges of the packaging line modules";
    ASSERT_EQ(3, m_list.InsertItem(3, strTitle));
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    const int nWithTitle = m_list.GetColumnWidth(0);
    EXPECT_FALSE(m_list.GetItemSpansRow(3));
    EXPECT_TRUE(m_list.SetItemSpansRow(3, TRUE));
    EXPECT_TRUE(m_list.GetItemSpansRow(3));
    EXPECT_FALSE(m_list.GetItemSpansRow(0));
    EXPECT_FALSE(m_list.SetItemSpansRow(9, TRUE));
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    const int nNames = m_list.GetColumnWidth(0);
    EXPECT_LT(nNames, nWithTitle / 2);
    const int nTitle = m_list.GetTextColumnWidth(3, 0, strTitle);
    QTreeWidget* pTree = m_list.GetTreeWidget();
    const struct {
        int nRow;      // the header's length
        bool bWhole;
    } cases[] = {{nTitle + 4, true}, {nTitle, true}, {nTitle - 30, false}};
    for (const auto& c : cases) {
        m_list.SetColumnWidth(1, c.nRow - nNames);
        ASSERT_EQ(pTree->header()->length(), c.nRow);
        const CString strDrawn = m_list.GetItemDrawnText(3, 0);
        const std::string strCase = std::to_string(c.nRow) + " px: \"" + strDrawn.GetString() + "\"";
        EXPECT_EQ(strDrawn == strTitle, c.bWhole) << strCase;
        EXPECT_EQ(strDrawn.Left(10), strTitle.Left(10)) << strCase;
        EXPECT_EQ(DrawnCellText(*pTree, pTree->model()->index(3, 0)).toStdString(), strDrawn.GetString()) << strCase;
        EXPECT_EQ(m_list.GetColumnWidth(0), nNames) << strCase;
    }
    EXPECT_TRUE(m_list.SetItemSpansRow(3, FALSE));
    m_list.SetColumnWidth(0, LVSCW_AUTOSIZE_USEHEADER);
    EXPECT_EQ(m_list.GetColumnWidth(0), nWithTitle);
}

TEST_F(ListCtrlTest, AColumnPastTheEdgeOfAListWhoseRowsReadAcrossIsMeasuredCut)
{
    ASSERT_EQ(2, m_list.InsertColumn(2, "Unit", LVCFMT_LEFT, 40));
    m_list.SetItemText(1, 2, "ms");
    const int nView = m_list.GetTreeWidget()->viewport()->width();
    m_list.SetColumnWidth(0, nView - m_list.GetColumnWidth(1));
    const auto cut = [&] { return CutTexts(); };
    EXPECT_FALSE(m_list.GetRowsReadAcross());
    EXPECT_EQ("", cut());

    m_list.SetRowsReadAcross(TRUE);
    EXPECT_TRUE(m_list.GetRowsReadAcross());
    const std::string strCut = cut();
    EXPECT_NE(std::string::npos, strCut.find("\"ms\" needs")) << strCut;
    EXPECT_NE(std::string::npos, strCut.find("its column wholly past the list's edge), column 2 \"Unit\" (1 row)"))
        << strCut;
    EXPECT_EQ(1, std::count(strCut.begin(), strCut.end(), '\n')) << strCut;
    m_list.SetItemText(1, 2, "");
    EXPECT_EQ("", cut());
    m_list.SetItemText(1, 2, "ms");
    m_list.SetColumnWidth(0, 60);
    EXPECT_EQ("", cut());
}

TEST_F(ListCtrlTest, HitTestsScrollingAndRedrawUseTheListsOwnCoordinates)
{
    CRect r;
    ASSERT_TRUE(m_list.GetSubItemRect(2, 1, LVIR_BOUNDS, r));
    LVHITTESTINFO hit{};
    hit.pt = r.CenterPoint();
    EXPECT_EQ(2, m_list.SubItemHitTest(&hit));
    EXPECT_EQ(1, hit.iSubItem);
    EXPECT_EQ(-1, m_list.HitTest(CPoint(r.CenterPoint().x, 5000)));
    CRect head;
    ASSERT_TRUE(m_list.GetHeaderCtrl()->GetItemRect(1, &head));
    EXPECT_EQ(r.left, head.left + m_list.GetTreeWidget()->viewport()->x());
    EXPECT_FALSE(m_list.GetHeaderCtrl()->GetItemRect(2, &head));

    // Wide columns scroll sideways; the header follows.
    m_list.SetColumnWidth(0, 900);
    EXPECT_EQ(900, m_list.GetColumnWidth(0));
    EXPECT_EQ(0, m_list.GetScrollPos(SB_HORZ));
    ASSERT_TRUE(m_list.Scroll(CSize(120, 0)));
    EXPECT_EQ(120, m_list.GetScrollPos(SB_HORZ));
    CRect moved;
    m_list.GetHeaderCtrl()->GetItemRect(0, &moved);
    EXPECT_EQ(-120, moved.left);

    m_list.SetRedraw(FALSE);
    EXPECT_FALSE(m_list.m_hWnd->updatesEnabled());
    m_list.SetRedraw(TRUE);
    EXPECT_TRUE(m_list.m_hWnd->updatesEnabled());

    CDC* pDC = m_list.GetDC();
    ASSERT_NE(nullptr, pDC);
    EXPECT_EQ(m_list.GetStringWidth("row 1"), pDC->GetTextExtent("row 1").cx);
    EXPECT_EQ(1, m_list.ReleaseDC(pDC));
}

} // namespace

namespace {

// A list that keeps one current row itself and clears the old one from
// inside LVN_ITEMCHANGING, the way the link-bound list does: the layer must
// take changes made from within its own notification.
class CCurrentRowList : public CListCtrl
{
public:
    int m_nCurrent = -1;
    bool m_bGuard = false;
    int m_nReports = 0;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message != WM_NOTIFY)
            return CListCtrl::OnChildNotify(message, wParam, lParam, pResult);
        auto* nm = reinterpret_cast<NMLISTVIEW*>(lParam);
        if (nm->hdr.code == LVN_ITEMCHANGING) {
            *pResult = 0;
            if (m_bGuard)
                return TRUE;
            if ((nm->uOldState & LVIS_SELECTED) && !(nm->uOldState & LVIS_FOCUSED)) {
                *pResult = 1;
                return TRUE;
            }
            m_bGuard = true;
            if ((nm->uNewState & (LVIS_SELECTED | LVIS_FOCUSED)) && m_nCurrent >= 0 && m_nCurrent != nm->iItem)
                SetItemState(m_nCurrent, 0, LVIS_SELECTED | LVIS_FOCUSED);
            m_bGuard = false;
            return TRUE;
        }
        if (nm->hdr.code == LVN_ITEMCHANGED && (nm->uNewState & LVIS_SELECTED)) {
            m_nCurrent = nm->iItem;
            ++m_nReports;
        }
        *pResult = 0;
        return TRUE;
    }
};

TEST_F(ListCtrlTest, ChangesMadeInsideTheChangingNotificationHold)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(9201));
    dlg.ShowWindow(SW_SHOW);
    dlg.m_hWnd->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dlg.m_hWnd));
    CCurrentRowList list;
    ASSERT_TRUE(list.SubclassDlgItem(500, &dlg));
    list.InsertColumn(0, "Name");
    for (int i = 0; i < 4; ++i)
        list.InsertItem(i, "row");
    ASSERT_TRUE(list.SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED));
    EXPECT_EQ(0, list.m_nCurrent);
    QWidget* vp = list.GetTreeWidget()->viewport();
    for (int row : {2, 1, 3}) {
        CRect r;
        list.GetItemRect(row, r, LVIR_BOUNDS);
        QTest::mouseClick(vp, Qt::LeftButton, {}, QPoint(20, r.CenterPoint().y) - vp->pos());
        EXPECT_EQ(row, list.m_nCurrent);
        EXPECT_EQ(1u, list.GetSelectedCount());
        EXPECT_EQ(UINT(LVIS_SELECTED), list.GetItemState(row, LVIS_SELECTED));
    }
    QTest::keyClick(list.m_hWnd, Qt::Key_Up);
    EXPECT_EQ(2, list.m_nCurrent);
    EXPECT_EQ(1u, list.GetSelectedCount());
    EXPECT_EQ(2, list.GetNextItem(-1, LVNI_FOCUSED));
    dlg.DestroyWindow();
}

} // namespace

namespace {

// Commits when the focus leaves, then goes away with its window.
class CFocusCommitEdit : public CEdit
{
public:
    static int s_nAlive;
    static CString s_strCommitted;
    bool m_bEnding = false;
    CFocusCommitEdit() { ++s_nAlive; }
    ~CFocusCommitEdit() override { --s_nAlive; }
    void OnKillFocus(CWnd* pNewWnd) override
    {
        CEdit::OnKillFocus(pNewWnd);
        if (m_bEnding)
            return;
        m_bEnding = true;
        s_strCommitted = GetWindowText();
        DestroyWindow();
    }
    void PostNcDestroy() override { delete this; }
};
int CFocusCommitEdit::s_nAlive = 0;
CString CFocusCommitEdit::s_strCommitted;

TEST_F(ListCtrlTest, AnEditorOverACellCommitsWhenTheFocusLeaves)
{
    CRect r;
    ASSERT_TRUE(m_list.GetSubItemRect(0, 1, LVIR_BOUNDS, r));
    auto* pEdit = new CFocusCommitEdit;
    ASSERT_TRUE(pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER, r, &m_list, 2001));
    pEdit->SetFocus();
    QTest::keyClicks(pEdit->m_hWnd, "42");
    QWidget* vp = m_list.GetTreeWidget()->viewport();
    QTest::mouseClick(vp, Qt::LeftButton, {}, CellCentre(2, 0));
    EXPECT_EQ(0, CFocusCommitEdit::s_nAlive);
    EXPECT_EQ(CString("42"), CFocusCommitEdit::s_strCommitted);
    EXPECT_EQ(UINT(LVIS_SELECTED), m_list.GetItemState(2, LVIS_SELECTED));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

namespace {

// A list that notes what its own scroll bars tell it, as a list that ends its cell editor on a scroll does.
class CScrollNoticeList : public CListCtrl
{
public:
    std::vector<std::pair<UINT, UINT>> m_scrolls;
    void OnVScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override
    {
        m_scrolls.emplace_back(WM_VSCROLL, nSBCode);
        EXPECT_EQ(nullptr, pScrollBar);
        CListCtrl::OnVScroll(nSBCode, nPos, pScrollBar);
    }
    void OnHScroll(UINT nSBCode, UINT nPos, CWnd* pScrollBar) override
    {
        m_scrolls.emplace_back(WM_HSCROLL, nSBCode);
        CListCtrl::OnHScroll(nSBCode, nPos, pScrollBar);
    }
};

} // namespace

// The user's actions on the list's bars reach the list as scroll messages, after the list scrolled once.
TEST(ListCtrlScrollBars, UserActionsOnTheBarsReachTheListAsScrollMessages)
{
    EnsureApp();
    CString strError;
    ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kListDialog, &strError)) << strError.GetString();
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(9201));
    dlg.ShowWindow(SW_SHOW);
    CScrollNoticeList list;
    ASSERT_TRUE(list.SubclassDlgItem(500, &dlg));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 900);
    for (int i = 0; i < 60; ++i)
        list.InsertItem(i, "row");
    QTreeWidget* pTree = list.GetTreeWidget();
    QScrollBar* pBar = pTree->verticalScrollBar();
    ASSERT_TRUE(QTest::qWaitFor([pBar] { return pBar->maximum() > 2; }));

    pBar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    pBar->triggerAction(QAbstractSlider::SliderPageStepAdd);
    pTree->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    const std::vector<std::pair<UINT, UINT>> expected = {
        {WM_VSCROLL, SB_LINEDOWN}, {WM_VSCROLL, SB_PAGEDOWN}, {WM_HSCROLL, SB_BOTTOM}};
    EXPECT_EQ(expected, list.m_scrolls);
    EXPECT_EQ(1 + pBar->pageStep(), pBar->value());
    // Scrolling from code tells nothing.
    list.EnsureVisible(0, FALSE);
    EXPECT_EQ(3u, list.m_scrolls.size());
    dlg.DestroyWindow();
}
