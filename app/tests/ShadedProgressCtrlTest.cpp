// The shaded progress bar as drawn, and the report list's sorter.
#include "ListCtrlSort.h"
#include "ShadedProgressCtrl.h"

#include <QApplication>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// Builds the one QApplication these widget tests need, and only if none exists yet; it is never
// deleted, so it lives until the process ends.
void EnsureQtApp()
{
    if (QCoreApplication::instance())
        return;
    // QApplication keeps references to argc and argv for its whole life, so both are static rather
    // than locals that would die with this call.
    static int argc = 1;
    static char name[] = "app_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
}

// Moves the red, green and blue of a COLORREF into a QColor, so expected colours can be compared
// with pixels read from a grabbed image.
QColor Colour(COLORREF cr) { return QColor(GetRValue(cr), GetGValue(cr), GetBValue(cr)); }

TEST(ShadedProgressCtrl, ShadesStayInsideTheColourRange)
{
    struct
    {
        COLORREF crIn;
        COLORREF crLight;
        COLORREF crDark;
    } const cases[] = {
        {RGB(255, 255, 255), RGB(255, 255, 255), RGB(204, 204, 204)},
        {RGB(0, 0, 0), RGB(51, 51, 51), RGB(0, 0, 0)},
        {RGB(10, 220, 100), RGB(61, 220, 151), RGB(10, 169, 49)},
    };
    // A channel that would leave 0..255 keeps its value instead of being clamped. For example,
    // (10, 220, 100) lightened by 51 gives (61, 220, 151), because 220 + 51 = 271 is too high, and
    // darkened gives (10, 169, 49), because 10 − 51 is below zero.
    for (const auto& c : cases) {
        EXPECT_EQ(c.crLight, CShadedProgressCtrl::Lighten(c.crIn, 51)) << c.crIn;
        EXPECT_EQ(c.crDark, CShadedProgressCtrl::Darken(c.crIn, 51)) << c.crIn;
    }
}

TEST(ShadedProgressCtrl, PaintsTheFilledPartAsAShadedBarAndStripesWhenIndeterminate)
{
    EnsureQtApp();
    // The popup and the bar are both 200 × 20, so pixel columns line up with range positions.
    CWnd window;
    ASSERT_TRUE(window.CreateEx(0, "STATIC", "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 20), nullptr, 0));
    CShadedProgressCtrl bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 20), &window, 1));
    bar.SetBarColor(RGB(0, 80, 160));
    // Range 0..100 at position 50 fills half the width, columns 0 to 99.
    bar.SetRange32(0, 100);
    bar.SetPos(50);
    window.ShowWindow(SW_SHOW);
    // Grabbing before the window is exposed could return an unpainted image, so the test waits for
    // exposure first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.m_hWnd));
    QImage img = bar.m_hWnd->grab().toImage();
    ASSERT_EQ(200, img.width());
    // Half the range fills 100 pixels: across it dark edges, the bar colour, then lighter towards the middle.
    struct
    {
        int y;
        int nShade;
    } const rows[] = {{0, -1}, {1, 0}, {2, 1}, {3, 2}, {9, 3}, {15, 2}, {16, 1}, {17, 0}, {18, -1}, {19, -2}};
    // Column 50 lies inside the filled part. Each listed row must carry the shade GetShade gives
    // for its index: −1 at the top edge, rising to 3 at the middle row 9, then falling to −2 at
    // the bottom row 19.
    for (const auto& r : rows)
        EXPECT_EQ(Colour(bar.GetShade(r.nShade)), img.pixelColor(50, r.y)) << "row " << r.y;
    // Column 101 is just past the 100 filled columns, where the end of the bar is drawn in the
    // button shadow colour.
    EXPECT_EQ(Colour(GetSysColor(COLOR_BTNSHADOW)), img.pixelColor(101, 9)) << "the end's shadow";
    EXPECT_EQ(Colour(GetSysColor(COLOR_BTNFACE)), img.pixelColor(150, 9)) << "the empty part";
    const char* pszOut = TARVIC_BINARY_DIR;
    std::filesystem::path out = std::filesystem::path(pszOut ? pszOut : ".") / "gallery";
    std::filesystem::create_directories(out);
    img.save(QString::fromStdString((out / "shaded-progress.png").string()));

    // An empty range draws nothing but the face.
    bar.SetRange32(5, 5);
    // With minimum equal to maximum, there is no fraction to fill.
    img = bar.m_hWnd->grab().toImage();
    EXPECT_EQ(Colour(GetSysColor(COLOR_BTNFACE)), img.pixelColor(50, 9));

    // Indeterminate: the stripes move on their timer and stop with it.
    bar.SetIndeterminate(TRUE);
    EXPECT_TRUE(bar.IsIndeterminate());
    EXPECT_EQ(0, bar.GetStripeOffset());
    // Waits up to 5000 ms for at least three stripe steps, which shows the timer is running.
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar.GetStripeOffset() >= 3; }, 5000));
    bar.m_hWnd->grab().save(QString::fromStdString((out / "shaded-progress-stripes.png").string()));
    bar.SetIndeterminate(FALSE);
    // The offset read right after switching off must still hold 60 ms later; if the timer kept
    // running, the offset would have moved on.
    const int nStopped = bar.GetStripeOffset();
    QTest::qWait(60);
    EXPECT_EQ(nStopped, bar.GetStripeOffset());
    window.DestroyWindow();
}

TEST(ListCtrlSort, SortsByTextWithoutCaseOrByNumberAndGivesTheDataBack)
{
    EnsureQtApp();
    CListCtrl list;
    ASSERT_TRUE(list.Create(WS_POPUP | LVS_REPORT, CRect(0, 0, 200, 100), nullptr, 1));
    list.InsertColumn(0, "Name");
    list.InsertColumn(1, "Count");
    const char* const names[] = {"b", "A", "c"};
    const char* const counts[] = {"10", "9", "100"};
    // The item data 100 + i tags each row's original place, so the test can check that a sort
    // moves the data together with the row.
    for (int i = 0; i < 3; ++i) {
        list.InsertItem(i, names[i]);
        list.SetItemText(i, 1, counts[i]);
        list.SetItemData(i, static_cast<DWORD_PTR>(100 + i));
    }
    // In numeric mode the counts order as 9 < 10 < 100, giving A, b, c. Text comparison ignores
    // case, so "A" comes before "b".
    struct
    {
        int nColumn;
        BOOL bNumeric;
        bool bAscending;
        const char* pszOrder;
    } const cases[] = {
        {0, FALSE, true, "Abc"},  {0, FALSE, false, "cbA"}, {1, TRUE, true, "Abc"},
        {1, TRUE, false, "cbA"}, {1, FALSE, true, "bcA"},  // as text "10" < "100" < "9"
    };
    for (const auto& c : cases) {
        {
            // The sorter lives only inside this block, so it is gone before the list is read back.
            CListCtrlSort sorter(&list, c.nColumn, c.bNumeric);
            sorter.Sort(c.bAscending);
        }
        std::string strOrder;
        for (int i = 0; i < 3; ++i) {
            const CString strName = list.GetItemText(i, 0);
            strOrder += strName.GetString();
            // Recovers the original row from the name, because each name is unique among the three
            // rows.
            const int nOriginal = strName == "b" ? 0 : strName == "A" ? 1 : 2;
            EXPECT_EQ(static_cast<DWORD_PTR>(100 + nOriginal), list.GetItemData(i)) << strName.GetString();
        }
        EXPECT_EQ(c.pszOrder, strOrder) << "column " << c.nColumn << (c.bAscending ? " ascending" : " descending");
    }
    list.DestroyWindow();
}

} // namespace
