// Owner-drawn menus: records, measuring, drawing, mnemonics, the toolbar
// resource reader and the framed menu-bar item. Real widgets offscreen.
#include "PluginFixture.h"

#include "Commands.h"
#include "MainConfigView.h"
#include "MainFrame.h"
#include "MenuPainter.h"
#include "Resource.h"
#include "WindowTestSupport.h"

#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include <cstdlib>
#include <filesystem>

namespace {

// Writes the image into the screenshot folder under the given name. QImage::save picks the format
// from the extension, and its result is ignored, so a failed write does not fail a test.
void Save(const QImage& image, const char* pszName)
{
    image.save(QString::fromStdString((ShotFolder() / pszName).string()));
}

// The record of an owner-drawn item, found by command in the menu and its popups.
const ST_MENU_RECORD* Record(CMenu* pMenu, int nID)
{
    // Depth-first search: a popup entry is searched recursively and then skipped, so only leaf
    // items are compared. The first owner-drawn match anywhere in the tree wins.
    for (int i = 0; i < pMenu->GetMenuItemCount(); ++i) {
        if (CMenu* pSub = pMenu->GetSubMenu(i)) {
            if (const ST_MENU_RECORD* p = Record(pSub, nID))
                return p;
            continue;
        }
        // GetMenuItemID is cast to int to match nID. Only owner-drawn items are taken, because
        // only their item data is read as an ST_MENU_RECORD pointer.
        if (static_cast<int>(pMenu->GetMenuItemID(i)) == nID && pMenu->IsOwnerDrawn(i))
            return reinterpret_cast<const ST_MENU_RECORD*>(pMenu->GetMenuItemData(i));
    }
    // No owner-drawn leaf with that command exists in this menu or any of its popups.
    return nullptr;
}

MEASUREITEMSTRUCT Measure(CMenuPainter& painter, const ST_MENU_RECORD* pRec)
{
    // The record pointer goes in the last field, itemData. The width and height start at zero and
    // MeasureItem fills them in. EXPECT_TRUE only records a failure, so the struct is returned
    // either way.
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, 0, 0, 0, reinterpret_cast<DWORD_PTR>(pRec)};
    EXPECT_TRUE(painter.MeasureItem(&mis));
    return mis;
}

} // namespace

class MenuPainterTest : public PluginFixture
{
protected:
    // Each accessor reads through the fixture's application on every call instead of caching, so
    // they always refer to the current main frame.
    CMainFrame& Frame() { return *m_pApp->GetMainFrame(); }
    CMenu& Main() { return *Frame().GetMainMenu(); }
    CMenuPainter& Painter() { return Frame().GetMenuPainter(); }
};

TEST_F(MenuPainterTest, MenuBarItemsBecomeRecordsOnceWithTheirToolbarImages)
{
    EXPECT_TRUE(Frame().IsKindOf(RUNTIME_CLASS(CSpawnMDIFrameWnd)));
    EXPECT_STREQ(RUNTIME_CLASS(CSpawnMDIFrameWnd)->m_lpszClassName, "CSpawnMDIFrameWnd");
    ASSERT_TRUE(Main().IsOwnerDrawn(0));
    // Commands 20201 (Save), 57665 (E&xit) and 20008 (a Preferences entry) are looked up through
    // all popups of the bar.
    const auto* pSave = Record(&Main(), 20201);
    const auto* pExit = Record(&Main(), 57665);
    const auto* pAdvanced = Record(&Main(), 20008);
    ASSERT_TRUE(pSave && pExit && pAdvanced);
    EXPECT_GE(pSave->nImage, 0);
    // The record's image index matches the painter's command-to-image lookup. An index of -1, as
    // for Exit, means no toolbar image.
    EXPECT_EQ(pSave->nImage, Painter().ImageOf(20201));
    EXPECT_EQ(pExit->nImage, -1);
    EXPECT_STREQ(pExit->szText, "E&xit");
    EXPECT_STREQ(pSave->szText, "&Save\tCtrl+S");
    const auto* pTitle = reinterpret_cast<const ST_MENU_RECORD*>(Main().GetMenuItemData(0));
    EXPECT_EQ(pTitle->nID, CMenuPainter::KIND_TITLE);
    EXPECT_STREQ(pTitle->szText, "&File");
    CMenu* pFile = Main().GetSubMenu(0);
    // Position 1 of the File popup is a separator. Its record carries the text "--", yet the menu
    // state still reports MF_SEPARATOR.
    const auto* pSeparator = reinterpret_cast<const ST_MENU_RECORD*>(pFile->GetMenuItemData(1));
    EXPECT_EQ(pSeparator->nID, CMenuPainter::KIND_SEPARATOR);
    EXPECT_STREQ(pSeparator->szText, "--");
    EXPECT_TRUE(pFile->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR);
    int nPreferences = -1;
    // Picks the first popup inside File. This is the Preferences submenu, whose record is of the
    // sub-popup kind.
    for (int i = 0; i < pFile->GetMenuItemCount(); ++i)
        if (pFile->GetSubMenu(i) && nPreferences < 0)
            nPreferences = i;
    ASSERT_GE(nPreferences, 0);
    EXPECT_EQ(reinterpret_cast<const ST_MENU_RECORD*>(pFile->GetMenuItemData(nPreferences))->nID,
              CMenuPainter::KIND_SUBPOPUP);
    // Converting again adds nothing; the texts still read the same.
    const int nRecords = Painter().GetRecordCount();
    // Running the conversion and the frame's init-menu handler again must not add records. A
    // changed count would mean items are wrapped twice.
    Painter().RemapMenu(&Main());
    Frame().OnInitMenu(&Main());
    EXPECT_EQ(Painter().GetRecordCount(), nRecords);
    CString str;
    // GetMenuText and IsOwnerDrawn, called with 57665 and FALSE, give back the stored text and the
    // owner-drawn state after the second pass.
    EXPECT_TRUE(Painter().GetMenuText(pFile, 57665, str, FALSE));
    EXPECT_EQ(str.str(), "E&xit");
    EXPECT_TRUE(Painter().IsOwnerDrawn(pFile, 57665, FALSE));
}

TEST_F(MenuPainterTest, MeasuringFollowsTheItemKind)
{
    CMenuPainter& p = Painter();
    const QFontMetrics fm(p.GetFont());
    const CSize icon = p.GetIconSize();
    // The toolbar cell size, 16 by 15, drives the item heights checked below.
    EXPECT_EQ(icon, CSize(16, 15));
    const auto* pSeparator = reinterpret_cast<const ST_MENU_RECORD*>(Main().GetSubMenu(0)->GetMenuItemData(1));
    MEASUREITEMSTRUCT m = Measure(p, pSeparator);
    // A separator always measures 10 by 6, whatever the font.
    EXPECT_EQ(m.itemWidth, 10u);
    EXPECT_EQ(m.itemHeight, 6u);
    const auto* pExit = Record(&Main(), 57665);
    m = Measure(p, pExit);
    const QSize text = fm.size(Qt::TextShowMnemonic | Qt::TextExpandTabs | Qt::TextSingleLine, "E&xit");
    // Height is the larger of icon height + 5 and the text height. For example, with a 15-pixel
    // icon and 17-pixel text, h = max(20, 17) = 20.
    const int h = std::max<int>(icon.cy + 5, text.height());
    EXPECT_EQ(static_cast<int>(m.itemHeight), h);
    // Width is text width + 17 + max(icon width, h). With a 60-pixel text and h = 20, that is 60 +
    // 17 + 20 = 97.
    EXPECT_EQ(static_cast<int>(m.itemWidth), text.width() + 17 + std::max<int>(icon.cx, h));
    const auto* pTitle = reinterpret_cast<const ST_MENU_RECORD*>(Main().GetMenuItemData(2));
    m = Measure(p, pTitle);
    // A bar title (position 2, &Help) is as wide as its text alone. No icon column or tab
    // expansion is added.
    EXPECT_EQ(static_cast<int>(m.itemWidth), fm.size(Qt::TextShowMnemonic | Qt::TextSingleLine, "&Help").width());
    // An item without text, a long one cut on a character, and what is not a menu's.
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 4001, "");
    std::string strLong;
    // 70 copies of a two-byte sequence make 140 bytes. The record keeps 126 bytes, an even count,
    // so the cut falls between sequences and never inside one.
    for (int i = 0; i < 70; ++i)
        strLong += "\xC3\xA9";
    menu.AppendMenu(MF_STRING, 4002, strLong.c_str());
    p.RemapMenu(&menu);
    m = Measure(p, reinterpret_cast<const ST_MENU_RECORD*>(menu.GetMenuItemData(0)));
    // An empty text falls back to a fixed width of 100. The height is icon height + 5 = 20.
    EXPECT_EQ(m.itemWidth, 100u);
    EXPECT_EQ(static_cast<int>(m.itemHeight), icon.cy + 5);
    EXPECT_EQ(std::string(reinterpret_cast<const ST_MENU_RECORD*>(menu.GetMenuItemData(1))->szText),
              strLong.substr(0, 126));
    // CtlType 0 is not ODT_MENU, so the painter declines to measure. A zeroed DRAWITEMSTRUCT is
    // likewise refused.
    MEASUREITEMSTRUCT other{0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(p.MeasureItem(&other));
    DRAWITEMSTRUCT draw{};
    EXPECT_FALSE(p.DrawItem(&draw));
}

TEST_F(MenuPainterTest, MnemonicsAnswerBothCases)
{
    struct { UINT nChar; BOOL bFound; LRESULT lResult; } cases[] = {
        {'F', TRUE, (2 << 16) | 0}, {'f', TRUE, (2 << 16) | 0}, {'h', TRUE, (2 << 16) | 2},
        {'D', TRUE, (2 << 16) | 1}, {'z', FALSE, 0},
    };
    for (const auto& c : cases) {
        LRESULT l = 0;
        EXPECT_EQ(Painter().MenuChar(c.nChar, 0, &Main(), l), c.bFound) << static_cast<char>(c.nChar);
        EXPECT_EQ(l, c.lResult) << static_cast<char>(c.nChar);
        // The frame's handler must return exactly what the painter put into lResult.
        EXPECT_EQ(Frame().OnMenuChar(c.nChar, 0, &Main()), c.lResult);
    }
    // Without mnemonic letters the key stays the framework's.
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 4001, "Plain");
    Painter().RemapMenu(&menu);
    LRESULT l = 0;
    // No item has an & letter, so MenuChar reports nothing found and the key is left to the
    // framework.
    EXPECT_FALSE(Painter().MenuChar('p', 0, &menu, l));
}

TEST_F(MenuPainterTest, PopupsDrawIconsChecksAndEmbossedDisabledItems)
{
    CMenu* pFile = Main().GetSubMenu(0);
    CMenu* pPreferences = nullptr;
    for (int i = 0; i < pFile->GetMenuItemCount() && !pPreferences; ++i)
        pPreferences = pFile->GetSubMenu(i);
    ASSERT_NE(pPreferences, nullptr);
    // The check state is set on the live menu, so the next render shows a mark in the icon column.
    pPreferences->CheckMenuItem(20008, MF_CHECKED);
    const QImage prefs = Painter().RenderPopup(pPreferences, -1);
    Save(prefs, "menu-preferences.png");
    // The check mark (image 0) is in the icon column of the last item.
    const QRgb menu = prefs.pixel(prefs.width() / 2, 4);
    bool bMark = false;
    // Scans the bottom-left square, the icon column of the last row, for any nearly black pixel
    // (gray below 40).
    for (int y = prefs.height() - 24; y < prefs.height() - 3; ++y)
        for (int x = 3; x < 26; ++x)
            bMark = bMark || qGray(prefs.pixel(x, y)) < 40;
    EXPECT_TRUE(bMark);
    (void)menu;

    // Save enabled, then disabled: the icon is drawn another way and the text embossed.
    const QImage enabled = Painter().RenderPopup(pFile, 0);
    pFile->EnableMenuItem(20201, MF_GRAYED);
    const QImage disabled = Painter().RenderPopup(pFile, -1);
    Save(enabled, "menu-file.png");
    Save(disabled, "menu-file-disabled.png");
    // h is the row height computed as in measuring. The h-by-h square at (3,3) is the first row's
    // icon column.
    const int h = std::max<int>(Painter().GetIconSize().cy + 5, QFontMetrics(Painter().GetFont()).height());
    EXPECT_NE(enabled.copy(3, 3, h, h), disabled.copy(3, 3, h, h));
    int nLight = 0, nGrey = 0;
    const QRgb light = ToQColor(GetSysColor(COLOR_BTNHIGHLIGHT)).rgb();
    const QRgb grey = ToQColor(GetSysColor(COLOR_GRAYTEXT)).rgb();
    // Counts exact matches of the highlight and gray-text system colours in the first row's text
    // area. Both counts must be nonzero, so the disabled text was drawn in both colours.
    for (int y = 3; y < 3 + h; ++y)
        for (int x = 3 + h; x < disabled.width() - 3; ++x) {
            nLight += disabled.pixel(x, y) == light;
            nGrey += disabled.pixel(x, y) == grey;
        }
    EXPECT_GT(nGrey, 0);
    EXPECT_GT(nLight, 0);
    // Only kept as a screenshot. Nothing is asserted about the Help popup.
    Save(Painter().RenderPopup(Main().GetSubMenu(2), 2), "menu-help.png");
}

TEST_F(MenuPainterTest, ToolbarResourcesAreReadWithinTheirData)
{
    // A fresh painter, independent of the frame, so the loaded images start from nothing.
    CMenuPainter painter;
    const std::vector<BYTE> good = {16, 0, 15, 0, 3, 0, 0x4E, 0x4E, 0, 0, 0x4F, 0x4E};
    // The strip is two 16-wide cells, matching the two commands in the good data.
    QImage strip(32, 15, QImage::Format_RGB32);
    strip.fill(Qt::blue);
    struct { const char* pszName; std::vector<BYTE> data; int nResult; } cases[] = {
        {"empty", {}, 0},
        {"short header", {16, 0, 15, 0, 3}, 0},
        {"count past the data", {16, 0, 15, 0, 9, 0, 0x4E, 0x4E}, 0},
        {"huge count", {16, 0, 15, 0, 0xFF, 0xFF}, 0},
        {"no width", {0, 0, 15, 0, 0, 0}, 0},
        {"good", good, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(painter.LoadToolbarData(c.data, strip, false), c.nResult) << c.pszName;
    // The good block's commands get image 0 and image 1, in their order.
    EXPECT_EQ(painter.ImageOf(0x4E4E), 0);
    EXPECT_EQ(painter.ImageOf(0x4E4F), 1);
    // An unknown toolbar resource yields 0.
    EXPECT_EQ(painter.LoadToolbar(9999), 0);
    // A toolbar loaded after the conversion gives an item its image.
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, ID_GO_ONLINE, "&Go Online");
    painter.RemapMenu(&menu);
    // The toolbar has not been loaded yet, so the record has no image.
    EXPECT_EQ(reinterpret_cast<const ST_MENU_RECORD*>(menu.GetMenuItemData(0))->nImage, -1);
    const std::vector<BYTE> channel = {16, 0, 15, 0, 1, 0, static_cast<BYTE>(ID_GO_ONLINE & 0xFF),
                                       static_cast<BYTE>(ID_GO_ONLINE >> 8)};
    QImage one(16, 15, QImage::Format_RGB32);
    one.fill(Qt::green);
    EXPECT_EQ(painter.LoadToolbarData(channel, one, true), 1);
    painter.RemapMenu(&menu);
    // The new cell is appended after the two earlier images, giving index 2. Remapping updates the
    // record that already exists.
    EXPECT_EQ(reinterpret_cast<const ST_MENU_RECORD*>(menu.GetMenuItemData(0))->nImage, 2);
}

TEST_F(MenuPainterTest, TheMenuBarItemUnderTheMouseIsFramedUntilAMenuOpens)
{
    Frame().GetMainWindow()->showNormal();
    // Shows the window at a fixed size and pumps events so the bar has real geometry.
    Frame().GetMainWindow()->resize(900, 600);
    Pump(20);
    QMenuBar* pBar = Frame().GetMainWindow()->menuBar();
    QAction* pFileAction = pBar->actions().value(0);
    ASSERT_NE(pFileAction, nullptr);
    const QRect r = pBar->actionGeometry(pFileAction);
    const QPoint centre = pBar->mapToGlobal(r.center());
    // The hover timer looks at the cursor every 100 ms.
    QCursor::setPos(centre);
    // Waits 250 ms, more than two timer periods, so the cursor has been sampled at least twice.
    Pump(250);
    if (QCursor::pos() != centre)
        Frame().OnNcHitTest(CPoint(centre.x(), centre.y()));
    // QRect's right and bottom are inclusive, while CRect's are exclusive, hence the +1. For
    // example, a title spanning x 0..39 frames to right = 40.
    EXPECT_EQ(Frame().GetFramedRect(), CRect(r.left(), r.top(), r.right() + 1, r.bottom() + 1));
    // Entering the menu loop clears the frame, and hit tests inside the loop must not set it
    // again.
    Frame().OnEnterMenuLoop();
    EXPECT_TRUE(Frame().GetFramedRect().IsRectEmpty());
    Frame().OnNcHitTest(CPoint(centre.x(), centre.y()));
    EXPECT_TRUE(Frame().GetFramedRect().IsRectEmpty());
    Frame().OnExitMenuLoop();
    // After the loop ends, a point 300 pixels below the title, off the bar, leaves nothing framed.
    Frame().OnNcHitTest(CPoint(centre.x(), centre.y() + 300));
    EXPECT_TRUE(Frame().GetFramedRect().IsRectEmpty());
}

TEST_F(MenuPainterTest, TheMenuBarsPopupsAreMeasuredAndDrawnByThePainter)
{
    Frame().GetMainWindow()->showNormal();
    Frame().GetMainWindow()->resize(900, 600);
    Pump(20);
    QMenuBar* pBar = Frame().GetMainWindow()->menuBar();
    // Titles are measured by the painter too (the bar adds its own margins).
    QAction* pHelp = pBar->actions().value(2);
    ASSERT_NE(pHelp, nullptr);
    // Each action stores its record pointer in the tarvicItemData property, so the painter can
    // measure the live bar item.
    MEASUREITEMSTRUCT title{ODT_MENU, 0, 0, 0, 0, pHelp->property("tarvicItemData").value<quintptr>()};
    ASSERT_TRUE(Painter().MeasureItem(&title));
    // The bar adds margins, so the action's width can only be equal to or larger than the measured
    // width.
    EXPECT_GE(pBar->actionGeometry(pHelp).width(), static_cast<int>(title.itemWidth));
    struct { int nMenu; int nID; const char* pszShot; } cases[] = {
        {0, 57665, "menu-file-open.png"}, {2, 57664, "menu-help-open.png"}};
    for (const auto& c : cases) {
        QMenu* pMenu = pBar->actions().value(c.nMenu) ? pBar->actions().value(c.nMenu)->menu() : nullptr;
        ASSERT_NE(pMenu, nullptr);
        // Opens the popup under its title, as a click would, before looking for the item.
        pMenu->popup(pBar->mapToGlobal(pBar->actionGeometry(pBar->actions().value(c.nMenu)).bottomLeft()));
        Pump(50);
        QAction* pAction = nullptr;
        for (QAction* a : pMenu->actions())
            if (a->data().toUInt() == static_cast<uint>(c.nID))
                pAction = a;
        ASSERT_NE(pAction, nullptr);
        MEASUREITEMSTRUCT mis{ODT_MENU, 0, 0, 0, 0, pAction->property("tarvicItemData").value<quintptr>()};
        ASSERT_TRUE(Painter().MeasureItem(&mis));
        // Every row of the real popup is as tall as the painter measured it.
        EXPECT_EQ(pMenu->actionGeometry(pAction).height(), static_cast<int>(mis.itemHeight)) << c.pszShot;
        Save(pMenu->grab().toImage(), c.pszShot);
        pMenu->hide();
        Pump(20);
    }
}

TEST_F(MenuPainterTest, F10SelectsTheMenuBarAndOpensItsFirstMenu)
{
    Frame().GetMainWindow()->showNormal();
    Frame().GetMainWindow()->activateWindow();
    Pump(20);
    QMenuBar* pBar = Frame().GetMainWindow()->menuBar();
    // A WM_KEYDOWN for F10 with repeat count 1. The frame must consume it.
    MSG msg{Frame().GetSafeHwnd(), WM_KEYDOWN, VK_F10, 1, {0, 0}};
    EXPECT_TRUE(Frame().PreTranslateMessage(&msg));
    Pump(50);
    // F10 activates the first bar item and opens its menu.
    EXPECT_EQ(pBar->activeAction(), pBar->actions().first());
    QMenu* pFile = pBar->actions().first()->menu();
    ASSERT_NE(pFile, nullptr);
    EXPECT_TRUE(pFile->isVisible());
    pFile->hide();
    Pump(20);
    MSG other{Frame().GetSafeHwnd(), WM_KEYDOWN, VK_F1 + 1, 1, {0, 0}};
    // Any other key is not consumed.
    EXPECT_FALSE(Frame().PreTranslateMessage(&other));
}

TEST_F(MenuPainterTest, GoOnlineGetsItsImageOnceAChannelShowsItsToolbar)
{
    // The first update opens module 1, channel 0, whose tree shows the plug-in's toolbar 102.
    m_pApp->GetSettings().SetProtocol(PROTO_A);
    // Rebuilding the tree and running an idle update opens the active MDI child for the chosen
    // protocol.
    Frame().GetConfigView()->RebuildFromSettings();
    Frame().OnIdleUpdateCmdUI();
    Pump(50);
    ASSERT_NE(Frame().MDIGetActive(), nullptr);
    CMenu* pMenu = Frame().GetMenu();
    ASSERT_NE(pMenu, nullptr);
    QMenuBar* pBar = Frame().GetMainWindow()->menuBar();
    QMenu* pFile = pBar->actions().value(0) ? pBar->actions().value(0)->menu() : nullptr;
    ASSERT_NE(pFile, nullptr);
    // The File popup is opened before the record is read.
    pFile->popup(QPoint(10, 30));
    Pump(50);
    // The search uses the frame's current menu, not Main().
    const ST_MENU_RECORD* pGo = Record(pMenu, ID_GO_ONLINE);
    ASSERT_NE(pGo, nullptr);
    EXPECT_GE(pGo->nImage, 0);
    EXPECT_EQ(pGo->nImage, Painter().ImageOf(ID_GO_ONLINE));
    Save(pFile->grab().toImage(), "menu-file-channel.png");
    pFile->hide();
    Pump(20);
}

TEST_F(MenuPainterTest, AltAndAMnemonicOpensItsMenu)
{
    QMainWindow* w = Frame().GetMainWindow();
    w->showNormal();
    w->activateWindow();
    // Also makes the main window the application's active window, so the Alt+H key event is
    // handled there.
    QApplication::setActiveWindow(w);
    Pump(30);
    QMenuBar* pBar = w->menuBar();
    QMenu* pHelp = pBar->actions().value(2) ? pBar->actions().value(2)->menu() : nullptr;
    ASSERT_NE(pHelp, nullptr);
    QTest::keyClick(w, Qt::Key_H, Qt::AltModifier);
    Pump(50);
    // Alt+H opens the third bar item's menu, the one whose title is &Help.
    EXPECT_TRUE(pHelp->isVisible());
    pHelp->hide();
    Pump(20);
}

// Pixels of the transparent colour leave the target as it was; the others are copied.
TEST(MenuPainterDrawTest, TransparentPixelsKeepTheTarget)
{
    // Pixels 0 and 2 of the source have the transparent colour, and pixel 1 does not.
    QImage source(3, 1, QImage::Format_RGB32);
    source.setPixel(0, 0, qRgb(255, 0, 255));
    source.setPixel(1, 0, qRgb(10, 20, 30));
    source.setPixel(2, 0, qRgb(255, 0, 255));
    QImage target(4, 2, QImage::Format_RGB32);
    target.fill(qRgb(1, 2, 3));
    {
        QPainter painter(&target);
        CDC dc(&painter);
        // Copies a 2-by-1 block from source x = 1 to target (1,1). Source pixel 1 lands at (1,1).
        // Source pixel 2 is transparent, so (2,1) keeps the fill.
        CMenuPainter::DrawTransparent(&dc, 1, 1, 2, 1, source, 1, 0, RGB(255, 0, 255));
    }
    EXPECT_EQ(target.pixel(1, 1), qRgb(10, 20, 30));
    EXPECT_EQ(target.pixel(2, 1), qRgb(1, 2, 3));
    // Pixels outside the destination rectangle are untouched.
    EXPECT_EQ(target.pixel(0, 1), qRgb(1, 2, 3));
    EXPECT_EQ(target.pixel(1, 0), qRgb(1, 2, 3));
}
