// The workspace bar as a person sees it: its layout and separator, the tabs
// with their toolbars and the plug-in's combo, the device library and the
// network views with their commands, menus and drags onto the channel tree.
// Real widgets offscreen, the stub plug-ins, scripted boxes and file dialogs.
#include "PluginFixture.h"

#include "AccessDLL.h"
#include "ChildFrameChan.h"
#include "Commands.h"
#include "ConfigEdit.h"
#include "DocChan.h"
#include "MainConfigView.h"
#include "MainEquipView.h"
#include "MainFrame.h"
#include "MainOnLineView.h"
#include "MenuPainter.h"
#include "TreeViewChan.h"
#include "WorkspaceBar.h"

#include "platform/FileDialog.h"
#include "platform/ui/Menu.h"

#include "selvane/SysParam.h"
#include "WindowTestSupport.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTest>

#include <filesystem>

namespace {

// A widget's position and size in its parent, compared as a whole so that a failed check prints
// all four numbers.
struct ST_GEOMETRY
{
    int x, y, cx, cy;
};

// Reads the geometry Qt keeps relative to the parent, so the bar's children are measured in the
// bar's own coordinates.
ST_GEOMETRY GeometryOf(CWnd& wnd)
{
    const QRect r = wnd.GetSafeHwnd()->geometry();
    return {r.x(), r.y(), r.width(), r.height()};
}

bool operator==(const ST_GEOMETRY& a, const ST_GEOMETRY& b)
{
    return a.x == b.x && a.y == b.y && a.cx == b.cx && a.cy == b.cy;
}

// Lets gtest print a geometry as "(x, y) width by height" when a comparison fails.
std::ostream& operator<<(std::ostream& os, const ST_GEOMETRY& g)
{
    return os << "(" << g.x << ", " << g.y << ") " << g.cx << " by " << g.cy;
}

// Maps the widget's centre to screen coordinates, the form that the drag, drop and context menu
// calls take.
CPoint ScreenCentre(CWnd* pWnd)
{
    const QPoint pt = pWnd->GetSafeHwnd()->mapToGlobal(pWnd->GetSafeHwnd()->rect().center());
    return CPoint(pt.x(), pt.y());
}

} // namespace

// Fixture for the workspace bar: it replaces the file dialog and the popup menu with recorders
// answered from its fields, so commands that would open them run without a person, and it puts the
// earlier handlers back afterwards.
class WorkspaceBarTest : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        if (HasFatalFailure())
            return;
        // Records each file dialog request; an empty m_fileAnswer cancels, otherwise all names are
        // handed back, the first also as the single file name, as a multi-select dialog would.
        m_previousFile = SetFileDialogHandler([this](ST_FILE_DIALOG& request) {
            m_fileRequests.push_back(request);
            if (m_fileAnswer.empty())
                return IDCANCEL;
            request.vecFileNames = m_fileAnswer;
            request.strFileName = m_fileAnswer.front();
            return IDOK;
        });
        // Records each popup menu as its command items with their enabled state, skipping
        // separators with ID 0 and submenus, whose ID reads as -1, then records the point and
        // returns m_nMenuAnswer as the choice.
        m_previousPopup = SetPopupMenuHandler([this](const CMenu& menu, CPoint pt) {
            m_menus.push_back({});
            for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
                const UINT nID = menu.GetMenuItemID(i);
                if (nID != 0 && nID != UINT(-1))
                    m_menus.back().push_back({nID, !(menu.GetMenuState(nID, MF_BYCOMMAND) & MF_GRAYED)});
            }
            m_menuPoints.push_back(pt);
            return m_nMenuAnswer;
        });
        ASSERT_NE(m_pApp->GetMainFrame(), nullptr);
    }
    void TearDown() override
    {
        // The handlers and the save function are process-wide, so they are reset here, in reverse
        // order of setting, before the base tear-down.
        SetPopupMenuHandler(m_previousPopup);
        SetFileDialogHandler(m_previousFile);
        CMainFrame::SetSaveAllModifiedFunction(nullptr);
        PluginFixture::TearDown();
    }
    // Opens module 1, channel 0 with the protocol, as the first update does.
    void OpenChannel(WORD wProtocol = PROTO_A)
    {
        // The protocol goes into the settings and the configuration tree is rebuilt from them; the
        // idle update then opens the channel, and the events it posts are pumped before the
        // channel tree is checked.
        m_pApp->GetSettings().SetProtocol(wProtocol);
        Frame().GetConfigView()->RebuildFromSettings();
        Frame().OnIdleUpdateCmdUI();
        Pump();
        ASSERT_NE(ChanTree(), nullptr);
    }
    CMainFrame& Frame() { return *m_pApp->GetMainFrame(); }
    CWorkspaceBar& Bar() { return Frame().GetWorkspaceBar(); }
    CMainEquipView& Library() { return *dynamic_cast<CMainEquipView*>(Frame().GetEquipView()); }
    CMainOnLineView& Network() { return *dynamic_cast<CMainOnLineView*>(Frame().GetOnlineView()); }
    CTreeViewChan* ChanTree() { return Frame().GetActiveChannelTree(); }
    // Three rounds of processing also catch events posted by handlers of earlier events; inside
    // this fixture it hides the shared header's Pump.
    static void Pump()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    void Command(UINT nID) { Frame().SendMessage(WM_COMMAND, nID, 0); }
    // True when any log record has exactly this text, so messages ending in spaces must be given
    // with those spaces.
    bool Logged(const std::string& strText) const
    {
        for (const ST_MESSAGE_RECORD& r : m_pApp->GetLogger().GetRecords())
            if (r.strText.str() == strText)
                return true;
        return false;
    }
    // Position of the first log record with exactly this text, or -1 when there is none; tests
    // compare two positions to check the order of messages.
    int LogIndex(const std::string& strText) const
    {
        const auto& records = m_pApp->GetLogger().GetRecords();
        int n = 0;
        for (const ST_MESSAGE_RECORD& r : records) {
            if (r.strText.str() == strText)
                return n;
            ++n;
        }
        return -1;
    }
    // Lists the texts of the visible items from the root down in display order, so children of
    // collapsed items are left out.
    static std::vector<std::string> Texts(CTreeCtrl& tree)
    {
        std::vector<std::string> texts;
        for (HTREEITEM h = tree.GetRootItem(); h; h = tree.GetNextItem(h, TVGN_NEXTVISIBLE))
            texts.push_back(tree.GetItemText(h).str());
        return texts;
    }
    HTREEITEM FirstChild(CTreeCtrl& tree) { return tree.GetChildItem(tree.GetRootItem()); }

    // Every file dialog request, in the order the handler saw them.
    std::vector<ST_FILE_DIALOG> m_fileRequests;
    // Names the next file dialog returns; empty means Cancel.
    std::vector<CString> m_fileAnswer;
    // One entry for each popup menu shown, holding each command ID with true when it was not
    // greyed.
    std::vector<std::vector<std::pair<UINT, bool>>> m_menus;
    // Screen point of each popup menu, in the same order as m_menus.
    std::vector<CPoint> m_menuPoints;
    // Command each popup menu returns as the user's choice; it starts at 0.
    UINT m_nMenuAnswer = 0;
    // Handlers in place before set-up, put back by TearDown.
    FileDialogHandler m_previousFile;
    PopupMenuHandler m_previousPopup;
};

// Docked left at 360 by 618, the tree gets a sixth of the 600-pixel height: 100 high at y 70, the
// separator 2 below at 172 and 5 high, the library toolbar 8 below that at 180 and 30 high, then
// the tab control from 210 to 610; all are 346 wide, 7 in from each side.
TEST_F(WorkspaceBarTest, LaysOutBySixthsAndTheSeparatorShares)
{
    CWorkspaceBar& bar = Bar();
    ASSERT_EQ(bar.GetDockBarID(), AFX_IDW_DOCKBAR_LEFT);
    bar.OnSize(0, 360, 618); // docked left: h = 600
    auto check = [&](const char* pszWhen, ST_GEOMETRY tree, int ySeparator, int cxWide) {
        SCOPED_TRACE(pszWhen);
        EXPECT_EQ(GeometryOf(*bar.GetConfigView()), tree);
        EXPECT_EQ(GeometryOf(bar.GetSeparator()), (ST_GEOMETRY{7, ySeparator, cxWide, 5}));
        EXPECT_EQ(GeometryOf(bar.GetLibraryToolBar()), (ST_GEOMETRY{7, ySeparator + 8, 167, 30}));
        EXPECT_EQ(GeometryOf(bar.GetDeviceCombo()).x, 180);
        EXPECT_EQ(GeometryOf(bar.GetDeviceCombo()).y, ySeparator + 12);
    };
    check("first layout", {7, 70, 346, 100}, 172, 346);
    EXPECT_EQ(GeometryOf(bar.GetTabCtrl()), (ST_GEOMETRY{7, 210, 346, 400}));
    // Each view sits 2 pixels inside the tab control at left and top, 5 narrower and 26 shorter
    // for the tab headers: 400 - 26 = 374.
    EXPECT_EQ(GeometryOf(*bar.GetView(0)), (ST_GEOMETRY{9, 212, 341, 374}));
    EXPECT_EQ(GeometryOf(*bar.GetView(1)), (ST_GEOMETRY{9, 212, 341, 374}));
    EXPECT_EQ(GeometryOf(bar.GetDescriptionToolBar()), (ST_GEOMETRY{7, 7, 160, 30}));

    // Over the strip the bar shows the split cursor; a drag up stops at 20 pixels of tree.
    bar.OnMouseMove(0, CPoint(100, 174));
    EXPECT_TRUE(bar.IsOverSeparator());
    EXPECT_EQ(bar.GetSafeHwnd()->cursor().shape(), Qt::SplitVCursor);
    bar.OnLButtonDown(0, CPoint(100, 174));
    EXPECT_TRUE(bar.IsDraggingSeparator());
    // Moves to y 164, 124, 84, 44 and 4 pull the separator up until the tree is MIN_TREE high, 20:
    // separator at 70 + 20 + 2 = 92, tab control from 130 to the same bottom 610, so 480 high.
    for (int y = 164; y >= 4; y -= 40)
        bar.OnMouseMove(MK_LBUTTON, CPoint(100, y));
    EXPECT_EQ(GeometryOf(*bar.GetConfigView()).cy, CWorkspaceBar::MIN_TREE);
    EXPECT_EQ(GeometryOf(bar.GetSeparator()).y, 92);
    EXPECT_EQ(GeometryOf(bar.GetTabCtrl()), (ST_GEOMETRY{7, 130, 346, 480}));
    // Down: stops at 50 pixels of tab control.
    for (int y = 100; y <= 900; y += 60)
        bar.OnMouseMove(MK_LBUTTON, CPoint(100, y));
    // At MIN_TABS, 50, the first view keeps its 26-pixel difference and is 24 high.
    EXPECT_EQ(GeometryOf(bar.GetTabCtrl()).cy, CWorkspaceBar::MIN_TABS);
    EXPECT_EQ(GeometryOf(*bar.GetView(0)).cy, 24);
    // Back to 150 pixels of tree.
    bar.OnLButtonUp(0, CPoint(100, 900));
    // The drag restarts from the strip; only the distance moved counts, so moving up by the tree's
    // height less 150 leaves it 150 high.
    bar.OnMouseMove(0, CPoint(100, GeometryOf(bar.GetSeparator()).y + 2));
    bar.OnLButtonDown(0, CPoint(100, 500));
    bar.OnMouseMove(MK_LBUTTON, CPoint(100, 500 - (GeometryOf(*bar.GetConfigView()).cy - 150)));
    bar.OnLButtonUp(0, CPoint(100, 0));
    EXPECT_FALSE(bar.IsDraggingSeparator());
    ASSERT_EQ(GeometryOf(*bar.GetConfigView()).cy, 150);

    // A width change keeps the user's heights; a height change lays out by sixths again.
    bar.OnSize(0, 400, 618);
    // The new width keeps the 150-pixel tree: separator at 222, tab control from 260 to 610, so
    // view 1 is 350 - 26 = 324 high.
    check("wider", {7, 70, 386, 150}, 222, 386);
    EXPECT_EQ(GeometryOf(*bar.GetView(1)), (ST_GEOMETRY{9, 262, 381, 324}));
    // A height of 718 leaves 700, a sixth of which rounds down to 116, putting the separator at 70
    // + 116 + 2 = 188.
    bar.OnSize(0, 400, 718);
    check("taller", {7, 70, 386, 116}, 188, 386);
    Shot(bar.GetDockWidget(), "workspace-bar-library.png");
}

// The mouse rests on the strip, then moves on over the library's or the network's tree without a drag:
// the split cursor ends there, and a later press on the bar drags nothing.
TEST_F(WorkspaceBarTest, LeavingTheSeparatorForATreeEndsTheSplit)
{
    CWorkspaceBar& bar = Bar();
    bar.OnSize(0, 360, 618);
    const std::pair<const char*, CTreeView*> trees[] = {{"library", &Library()}, {"network", &Network()}};
    for (const auto& [pszName, pView] : trees) {
        SCOPED_TRACE(pszName);
        // Hovering 2 pixels below the strip's top puts the bar in its over-separator state before
        // each tree is tried.
        bar.OnMouseMove(0, CPoint(100, GeometryOf(bar.GetSeparator()).y + 2));
        ASSERT_TRUE(bar.IsOverSeparator());
        auto* pArea = qobject_cast<QAbstractScrollArea*>(pView->GetTreeCtrl().GetSafeHwnd());
        ASSERT_NE(pArea, nullptr);
        QWidget* pViewport = pArea->viewport();
        const QPointF at(20, 10);
        // A plain move with no button, sent to the tree's viewport, which is the widget that
        // receives the tree's mouse moves.
        QMouseEvent move(QEvent::MouseMove, at, pViewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(pViewport, &move);
        EXPECT_FALSE(bar.IsOverSeparator());
        EXPECT_EQ(bar.GetSafeHwnd()->cursor().shape(), Qt::ArrowCursor);
        // A press far from the strip must then start no drag, as it would if the over-separator
        // state had stayed.
        bar.OnLButtonDown(0, CPoint(100, 500));
        EXPECT_FALSE(bar.IsDraggingSeparator());
        bar.OnLButtonUp(0, CPoint(100, 500));
    }
}

TEST_F(WorkspaceBarTest, TabsSwapToolbarsAndTheComboGoesToThePlugin)
{
    OpenChannel();
    CWorkspaceBar& bar = Bar();
    EXPECT_EQ(bar.GetViewCount(), 2);
    EXPECT_EQ(bar.GetViewTitle(0).str(), "Device Library");
    EXPECT_EQ(bar.GetViewTitle(1).str(), "Network Detection");
    EXPECT_EQ(bar.GetCurrentTab(), 0);
    // Opening a channel on tab 0 asks the plug-in to show its combo, which then shows.
    EXPECT_TRUE(Called("A EquipListShowCombo"));
    EXPECT_TRUE(bar.GetDeviceCombo().IsWindowVisible());
    // Clears the call record so the checks after the switch see only new calls.
    ClearCalls();
    // Tab 1 swaps the shared toolbar to the network set, whose first button is Read, hides the
    // combo and the library, and asks the plug-in nothing.
    bar.SelectTab(1);
    EXPECT_EQ(bar.GetLibraryToolBarId(), CWorkspaceBar::IDR_NETWORK);
    EXPECT_EQ(bar.GetLibraryToolBar().GetItemID(0), UINT(ID_NET_READ));
    EXPECT_FALSE(bar.GetDeviceCombo().IsWindowVisible());
    EXPECT_FALSE(Library().IsWindowVisible());
    EXPECT_TRUE(Network().IsWindowVisible());
    EXPECT_FALSE(Called("A EquipListShowCombo"));
    Shot(bar.GetDockWidget(), "workspace-bar-network.png");
    // Back on tab 0 the library set returns and the plug-in is asked again to show its combo.
    bar.SelectTab(0);
    EXPECT_EQ(bar.GetLibraryToolBarId(), CWorkspaceBar::IDR_LIBRARY);
    EXPECT_EQ(bar.GetLibraryToolBar().GetItemID(0), UINT(ID_LIB_ADD));
    EXPECT_TRUE(Called("A EquipListShowCombo"));
    EXPECT_TRUE(bar.GetDeviceCombo().IsWindowVisible());
    // A confirmed choice: the plug-in stores it, then refreshes its library.
    ClearCalls();
    auto* pCombo = qobject_cast<QComboBox*>(bar.GetDeviceCombo().GetSafeHwnd());
    ASSERT_NE(pCombo, nullptr);
    ASSERT_EQ(pCombo->count(), 2);
    // Each of the plug-in's choices shows whole in the closed box, where the box draws its text.
    QStyleOptionComboBox opt;
    opt.initFrom(pCombo);
    // The text area of the closed box comes from the widget's style, so each choice's pixel width
    // is compared with the room the box really has.
    const QRect rcText = pCombo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, pCombo);
    for (int i = 0; i < pCombo->count(); ++i)
        EXPECT_LE(pCombo->fontMetrics().horizontalAdvance(pCombo->itemText(i)), rcText.width())
            << pCombo->itemText(i).toStdString();
    pCombo->setCurrentIndex(1);
    // Qt sends activated only for a user's choice, not for setCurrentIndex, so the test emits it
    // itself.
    Q_EMIT pCombo->activated(1);
    const int nChanged = IndexOf("A EquipListComboChanged");
    ASSERT_GE(nChanged, 0);
    // The plug-in must store the choice before it refreshes, so the refresh call comes later than
    // the change.
    EXPECT_GT(IndexOf("A EquipListRefresh"), nChanged);
    // The frame's next-pane command picks the tabs too.
    Frame().GetMessageView()->SetFocus();
    // With focus in the message view, the next pane is the other tab.
    Frame().OnNextPane();
    EXPECT_EQ(bar.GetCurrentTab(), 1);
}

// The logo shows only for a readable EIP_Logo.bmp in the install folder; the description toolbar
// shows in LAUNCH_STEP_DEV and is hidden in LAUNCH_TPF_IN, and the configuration tree always
// shows.
TEST_F(WorkspaceBarTest, LogoAndDescriptionToolbarFollowFileAndLaunchMode)
{
    struct
    {
        const char* pszName;
        int nLogo; // 0 no file, 1 a picture, 2 a damaged file
        int nLaunchMode;
        bool bLogo, bDescription;
    } const cases[] = {
        {"no file", 0, LAUNCH_STEP_DEV, false, true},
        {"picture", 1, LAUNCH_STEP_DEV, true, true},
        {"damaged", 2, LAUNCH_STEP_DEV, false, true},
        {"host start", 1, LAUNCH_TPF_IN, true, false},
    };
    const std::filesystem::path logo = std::filesystem::path(m_pApp->GetInstallPath().str()) / "EIP_Logo.bmp";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszName);
        // Removed first, so no case sees the file left by the case before.
        std::filesystem::remove(logo);
        if (c.nLogo == 1) {
            QImage image(200, 70, QImage::Format_RGB32);
            image.fill(QColor(20, 90, 160));
            ASSERT_TRUE(image.save(QString::fromStdString(logo.string()), "BMP"));
        } else if (c.nLogo == 2) {
            // A 14-byte file that starts like a BMP but carries no valid headers; it must give no
            // logo.
            WriteFile(logo, std::string("BM\x36\x10\0\0garbage", 14));
        }
        m_pApp->SetLaunchMode(c.nLaunchMode);
        // A fresh bar for each case reads the file and launch mode set just above; it is destroyed
        // at the end of the loop.
        CWorkspaceBar bar;
        ASSERT_TRUE(bar.Create(&Frame(), 360, 200, 0xE900 + 77, WS_CHILD | WS_VISIBLE | CBRS_TOP));
        bar.EnableDocking(CBRS_ALIGN_LEFT);
        bar.DockAt(CBRS_ALIGN_LEFT);
        bar.OnSize(0, 360, 618);
        EXPECT_EQ(bar.HasLogo() != FALSE, c.bLogo);
        if (c.bLogo) {
            // Right of the description toolbar when it shows, above the configuration tree.
            const QRect logo = bar.GetLogo().GetSafeHwnd()->geometry();
            // Beside the description toolbar the logo starts at LOGO_LEFT or further right; with
            // that toolbar hidden it may start at the 7-pixel margin.
            EXPECT_GE(logo.left(), c.bDescription ? CWorkspaceBar::LOGO_LEFT : 7);
            EXPECT_LT(logo.bottom(), bar.GetConfigView()->GetSafeHwnd()->geometry().top());
        }
        EXPECT_EQ(bar.GetDescriptionToolBar().GetSafeHwnd()->isVisibleTo(bar.GetSafeHwnd()), c.bDescription);
        // The configuration tree stays.
        EXPECT_TRUE(bar.GetConfigView()->GetSafeHwnd()->isVisibleTo(bar.GetSafeHwnd()));
        bar.DestroyWindow();
    }
    // Restores the launch mode the other tests run with.
    m_pApp->SetLaunchMode(LAUNCH_STEP_DEV);
}

// The logo shows whole at the program's width and when the bar is narrower or wider: scaled into the room above
// the configuration tree, its shape kept. A picture with a red right edge and a yellow bottom band (where the
// real logo has its bottom line) is read back from what the bar draws; the real logo is shot at each width.
TEST_F(WorkspaceBarTest, LogoShowsWholeAtAnyWidth)
{
    const QColor blue(20, 90, 160), red(220, 30, 30), yellow(240, 220, 40);
    // The marker is 200 by 70: blue, with the rightmost 8 columns red and rows 58 to 69 yellow
    // left of them, so a clipped right side or bottom would lose a colour.
    QImage marker(200, 70, QImage::Format_RGB32);
    marker.fill(blue);
    QPainter painter(&marker);
    painter.fillRect(QRect(192, 0, 8, 70), red);
    painter.fillRect(QRect(0, 58, 192, 12), yellow);
    painter.end();
    // The real logo is only saved and shot for people to look at; every check uses the marker.
    const QImage real(QString::fromUtf8(TARVIC_SOURCE_DIR "/data/EIP_Logo.bmp"), "BMP");
    ASSERT_FALSE(real.isNull());
    const std::filesystem::path file = std::filesystem::path(m_pApp->GetInstallPath().str()) / "EIP_Logo.bmp";
    // True when each channel lies within 40 of the wanted colour, which absorbs the blending that
    // scaling brings.
    auto near = [](QRgb got, const QColor& want) {
        return std::abs(qRed(got) - want.red()) < 40 && std::abs(qGreen(got) - want.green()) < 40 &&
               std::abs(qBlue(got) - want.blue()) < 40;
    };
    // Each width is tried with the marker and with the real logo, each in its own bar.
    for (const int cx : {352, 250, 520}) {
        SCOPED_TRACE(cx);
        for (const QImage* pLogo : {static_cast<const QImage*>(&marker), &real}) {
            ASSERT_TRUE(pLogo->save(QString::fromStdString(file.string()), "BMP"));
            CWorkspaceBar bar;
            ASSERT_TRUE(bar.Create(&Frame(), cx, 200, 0xE900 + 78, WS_CHILD | WS_VISIBLE | CBRS_TOP));
            bar.EnableDocking(CBRS_ALIGN_LEFT);
            bar.DockAt(CBRS_ALIGN_LEFT);
            QWidget* pBar = bar.GetSafeHwnd();
            // Fixing the widget's size makes grab draw the bar at exactly cx by 618, the size
            // passed to OnSize.
            pBar->setFixedSize(cx, 618);
            bar.OnSize(0, cx, 618);
            ASSERT_TRUE(bar.HasLogo());
            const QImage drawn = pBar->grab().toImage();
            const QRect logo = bar.GetLogo().GetSafeHwnd()->geometry();
            if (pLogo == &real) {
                Shot(pBar, ("workspace-logo-" + std::to_string(cx) + ".png").c_str());
                bar.DestroyWindow();
                continue;
            }
            // Inside the bar, its shape kept, nothing over it.
            EXPECT_GE(logo.left(), 0);
            EXPECT_LT(logo.right(), cx);
            // 200 / 70 is about 2.857; a tolerance of 0.06 allows for rounding of the scaled size.
            EXPECT_NEAR(double(logo.width()) / logo.height(), 200.0 / 70.0, 0.06) << logo.width() << "x" << logo.height();
            // More than a quarter of the bar's width, so a logo shrunk to a token fails.
            EXPECT_GT(logo.width(), cx / 4);
            // None of these children may overlap the logo's rectangle.
            for (CWnd* pWnd : {static_cast<CWnd*>(bar.GetConfigView()), static_cast<CWnd*>(&bar.GetDescriptionToolBar()),
                               static_cast<CWnd*>(&bar.GetSeparator()), &bar.GetTabCtrl()})
                EXPECT_FALSE(pWnd->GetSafeHwnd()->geometry().intersects(logo));
            // Its right edge and its bottom band are drawn: the whole width and the bottom line show.
            const int nMidY = logo.top() + logo.height() / 3;
            // One pixel in from the right edge must still be red, so the right columns were drawn.
            EXPECT_TRUE(near(drawn.pixel(logo.right() - 1, nMidY), red));
            EXPECT_TRUE(near(drawn.pixel(logo.left() + logo.width() / 2, logo.bottom() - 2), yellow));
            // The bottom band must show in the middle and at the left edge, 2 pixels above the
            // bottom.
            EXPECT_TRUE(near(drawn.pixel(logo.left() + 1, logo.bottom() - 2), yellow));
            EXPECT_TRUE(near(drawn.pixel(logo.left() + logo.width() / 2, nMidY), blue));
            bar.DestroyWindow();
        }
    }
}

TEST_F(WorkspaceBarTest, LibraryWithoutPluginOffersNothing)
{
    // No channel open: no plug-in.
    EXPECT_EQ(Texts(Library().GetTreeCtrl()), std::vector<std::string>{"Not available."});
    // With no channel open there is no plug-in, so every slot reads as off; slot 3 is left out
    // here as in the later table.
    for (int nSlot : {0, 1, 2, 4, 5})
        EXPECT_FALSE(Library().IsCommandAvailable(nSlot)) << nSlot;
    // A drag from the placeholder item must not start.
    Library().BeginDrag(Library().GetTreeCtrl().GetRootItem());
    EXPECT_FALSE(Library().IsDragging());
    Command(ID_LIB_ADD);
    // Add does nothing, not even ask for a file dialog.
    EXPECT_TRUE(m_fileRequests.empty());
    EXPECT_FALSE(Bar().GetDeviceCombo().IsWindowVisible());
    // The network too.
    EXPECT_EQ(Texts(Network().GetTreeCtrl()), std::vector<std::string>{"Not available."});
    // Every network command is off as well.
    for (UINT nID : {ID_NET_READ, ID_NET_INSERT, ID_NET_PROPERTIES, ID_NET_REPLACE_ALL, ID_NET_ONLINE_ACTION})
        EXPECT_FALSE(Network().IsEnabled(nID)) << nID;
}

TEST_F(WorkspaceBarTest, LibraryCommandsGoToThePlugin)
{
    OpenChannel();
    CTreeCtrl& tree = Library().GetTreeCtrl();
    EXPECT_EQ(Texts(tree), (std::vector<std::string>{"ETHERNETIP", "Device 1", "Device 2"}));
    // The plug-in is handed the library tree when the channel opens, and fills it with one root
    // and two devices.
    EXPECT_TRUE(Called("A EquipListInit tree=set"));
    // The same protocol again: no rebuild.
    ClearCalls();
    // Asking again for the protocol already loaded must not make the plug-in refresh.
    Library().RefreshForChannel();
    EXPECT_FALSE(Called("A EquipListRefresh"));

    // Add runs the plug-in's own add; its wizard left by Cancel added nothing, and nothing is reported.
    Request("wizard cancelled\n");
    Command(ID_LIB_ADD);
    EXPECT_TRUE(Called("A EquipListCustomAdd"));
    EXPECT_FALSE(Logged("Adding file(s) complete  "));
    // An empty script lets the add finish, which logs the completion; neither add asks for a file
    // dialog.
    Request("");
    Command(ID_LIB_ADD);
    EXPECT_TRUE(Logged("Adding file(s) complete  "));
    EXPECT_TRUE(m_fileRequests.empty());

    // Delete asks with the item's text; No calls nothing.
    tree.SelectItem(FirstChild(tree));
    // The question box is answered from m_answers by its type, here Yes/No with a question icon.
    m_answers[MB_YESNO | MB_ICONQUESTION] = IDNO;
    ClearCalls();
    Command(ID_LIB_DELETE);
    ASSERT_FALSE(m_boxes.empty());
    // The question quotes the selected item's text.
    EXPECT_EQ(m_boxes.back().strText, "Are you sure you want to delete 'Device 1'?");
    EXPECT_FALSE(Called("A EquipListRemoveEquipment"));
    m_answers[MB_YESNO | MB_ICONQUESTION] = IDYES;
    Command(ID_LIB_DELETE);
    EXPECT_TRUE(Called("A EquipListRemoveEquipment"));
    // Yes calls the plug-in and logs a start before a completion.
    EXPECT_LT(LogIndex("Removing file(s) ...  "), LogIndex("Removing file(s) complete  "));

    // Insert, Duplicate and Properties with the item's data.
    ClearCalls();
    Command(ID_LIB_INSERT);
    // Duplicate goes straight to the library view's command routing, not through the frame.
    Library().OnCmdMsg(ID_DUPLICATE, CN_COMMAND, nullptr, nullptr);
    Command(ID_LIB_PROPERTIES);
    std::vector<std::string> calls;
    // Availability queries to the plug-in come between the commands, so they are filtered out
    // before the order is compared.
    for (const std::string& str : Calls())
        if (str != "A EquipListSupportedCommand")
            calls.push_back(str);
    // Insert and Duplicate both copy the selected item's data, 500, and Properties follows.
    EXPECT_EQ(calls, (std::vector<std::string>{"A EquipListCopy 500", "A EquipListCopy 500", "A EquipListOnProperty"}));

    // The availability slots gate every command; slot 3 is never read.
    struct
    {
        const char* pszSlots;
        bool bAdd, bDelete, bSort, bInsert, bProperties;
    } const cases[] = {
        {"000100", false, false, false, false, false}, {"100000", true, false, false, false, false},
        {"010000", false, true, false, false, false},  {"001000", false, false, true, false, false},
        {"000010", false, false, false, true, false},  {"000001", false, false, false, false, true},
    };
    // Each string sets six slots by position; "000100" sets only slot 3, so every command stays
    // off.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszSlots);
        // The slots are scripted anew before each case.
        Request(std::string("libslots ") + c.pszSlots + "\n");
        EXPECT_EQ(Library().IsCommandAvailable(0) != FALSE, c.bAdd);
        EXPECT_EQ(Library().IsCommandAvailable(1) != FALSE, c.bDelete);
        EXPECT_EQ(Library().IsCommandAvailable(2) != FALSE, c.bSort);
        EXPECT_EQ(Library().IsCommandAvailable(4) != FALSE, c.bInsert);
        EXPECT_EQ(Library().IsCommandAvailable(5) != FALSE, c.bProperties);
        // The menu bar's Sort... follows the plug-in's sort slot too (a library with one order has nothing to sort).
        CCmdUI sortState;
        sortState.m_nID = ID_LIB_SORT;
        // The frame's command state for Sort reads the same slot.
        Frame().GetCommandState(ID_LIB_SORT, sortState);
        EXPECT_EQ(sortState.m_bEnabled != FALSE, c.bSort);
        // The context menu greys by the same flags.
        m_menus.clear();
        // The popup handler records the menu instead of showing it.
        Library().ShowContextMenu(ScreenCentre(&Library()));
        ASSERT_EQ(m_menus.size(), 1u);
        for (const auto& [nID, bEnabled] : m_menus.front()) {
            // Items other than Add, Delete, Sort and Insert are checked against the Properties
            // flag.
            const bool bExpected = nID == ID_LIB_ADD ? c.bAdd : nID == ID_LIB_DELETE ? c.bDelete
                                   : nID == ID_LIB_SORT ? c.bSort : nID == ID_LIB_INSERT ? c.bInsert
                                                                                         : c.bProperties;
            EXPECT_EQ(bEnabled, bExpected) << nID;
        }
    }
    // Showing the menus leaves records in the library's menu painter.
    ASSERT_NE(Library().GetMenuPainter(), nullptr);
    EXPECT_GT(Library().GetMenuPainter()->GetRecordCount(), 0);
}

TEST_F(WorkspaceBarTest, LibraryAddWithoutTheWizardUsesTheFileDialog)
{
    // With this protocol Add opens the file dialog instead of a plug-in add.
    OpenChannel(PROTO_NO_CUSTOM_ADD);
    ClearCalls();
    // Two names are handed back as a multi-selection.
    m_fileAnswer = {"/data/eds/first.eds", "/data/eds/second.eds"};
    Command(ID_LIB_ADD);
    ASSERT_EQ(m_fileRequests.size(), 1u);
    const ST_FILE_DIALOG& first = m_fileRequests.front();
    EXPECT_EQ(first.strTitle.str(), "Select configuration files");
    EXPECT_EQ(first.strFilter.str(), "EDS|*.eds");
    EXPECT_TRUE(first.dwFlags & OFN_ALLOWMULTISELECT);
    char szStored[SYS_VALUE_SIZE] = {};
    // The first dialog starts in the folder stored in the system parameter.
    ASSERT_TRUE(SysGetParam(SYS_PARAM_STORED_DATA, szStored, nullptr));
    EXPECT_EQ(first.strInitialDir.str(), szStored);
    // Each chosen file is passed on in order, and one call with null follows right after the last.
    const int nFirst = IndexOf("NoCustomAdd EquipListAddEquipment /data/eds/first.eds");
    ASSERT_GE(nFirst, 0) << ::testing::PrintToString(Calls());
    EXPECT_EQ(IndexOf("NoCustomAdd EquipListAddEquipment /data/eds/second.eds"), nFirst + 1);
    EXPECT_EQ(IndexOf("NoCustomAdd EquipListAddEquipment null"), nFirst + 2);
    // The log shows a start before a completion.
    EXPECT_LT(LogIndex("Adding file(s) ...  "), LogIndex("Adding file(s) complete  "));
    // Later dialogs start where the last one left; a cancel adds nothing.
    m_fileAnswer.clear();
    ClearCalls();
    Command(ID_LIB_ADD);
    ASSERT_EQ(m_fileRequests.size(), 2u);
    // The second request carries an empty initial folder.
    EXPECT_TRUE(m_fileRequests.back().strInitialDir.IsEmpty());
    // A cancelled dialog passes no files and no closing null call.
    EXPECT_FALSE(Called("NoCustomAdd EquipListAddEquipment null"));
}

TEST_F(WorkspaceBarTest, LibraryDeviceDroppedOnTheChannelTree)
{
    OpenChannel();
    CTreeCtrl& tree = Library().GetTreeCtrl();
    Library().BeginDrag(FirstChild(tree));
    ASSERT_TRUE(Library().IsDragging());
    // Elsewhere: the no-drop cursor, and a drop there does nothing.
    Library().DragTo(ScreenCentre(Frame().GetMessageView()));
    // Over the message view the cursor is the no-drop one.
    EXPECT_EQ(Library().GetDragCursor().shape(), Qt::ForbiddenCursor);
    ClearCalls();
    Library().DropAt(ScreenCentre(Frame().GetMessageView()));
    // A drop anywhere ends the drag, even where nothing is dropped.
    EXPECT_FALSE(Library().IsDragging());
    EXPECT_FALSE(Called("A UserConfigDropFromEquipList 500"));
    // Over the channel tree: the drop hands the device to the plug-in.
    Library().BeginDrag(FirstChild(tree));
    Library().DragTo(ScreenCentre(ChanTree()));
    // Over the channel tree the cursor is no longer the no-drop one.
    EXPECT_NE(Library().GetDragCursor().shape(), Qt::ForbiddenCursor);
    // The drag image follows with its hot spot (8, 8) at the mouse.
    QLabel* pImage = Library().GetDragImageWindow().GetLabel();
    ASSERT_NE(pImage, nullptr);
    // The label's point (8, 8) maps onto the cursor's screen position, the centre of the channel
    // tree.
    EXPECT_EQ(pImage->mapToGlobal(QPoint(8, 8)), QPoint(ScreenCentre(ChanTree()).x, ScreenCentre(ChanTree()).y));
    Shot(Frame().GetMainWindow(), "workspace-library-drag.png");
    Library().DropAt(ScreenCentre(ChanTree()));
    EXPECT_TRUE(Called("A UserConfigDropFromEquipList 500"));
    // After the drop the drag image window holds no label.
    EXPECT_EQ(Library().GetDragImageWindow().GetLabel(), nullptr);
    // Insert not available: no drag.
    Request("libslots 111101\n");
    Library().BeginDrag(FirstChild(tree));
    EXPECT_FALSE(Library().IsDragging());
}

TEST_F(WorkspaceBarTest, NetworkSlotsGateTheCommands)
{
    // The script gives the network two devices before the channel opens, so the tree is filled
    // when the view starts.
    Request("network 2\n");
    OpenChannel();
    Bar().SelectTab(1);
    CTreeCtrl& tree = Network().GetTreeCtrl();
    EXPECT_TRUE(Called("A NetConfigInit tree=set"));
    EXPECT_EQ(Texts(tree), (std::vector<std::string>{"Ethernet Network", "Device_1 192.168.1.10",
                                                     "Device_2 192.168.1.11"}));
    // Filling the tree selects the root.
    EXPECT_EQ(tree.GetSelectedItem(), tree.GetRootItem());
    // The same channel again leaves the tree.
    ClearCalls();
    // Showing the same channel's document again asks for no refresh.
    Network().ShowChannelNetwork(ChanTree()->GetChanDocument());
    EXPECT_FALSE(Called("A NetConfigRefresh"));

    struct
    {
        const char* pszRequest;
        bool bInsert, bRead, bProperties, bReplace, bOnline;
    } const cases[] = {
        {"netslots 11111\nnetwork 2\n", true, true, true, true, true},
        {"netslots 10000\nnetwork 2\n", true, false, false, false, false},
        {"netslots 01000\nnetwork 2\n", false, true, false, false, false},
        {"netslots 00100\nnetwork 2\n", false, false, true, false, false},
        {"netslots 00010\nnetwork 2\n", false, false, false, true, false},
        {"netslots 00001\nnetwork 2\n", false, false, false, false, true},
        // Insert and Replace All also needs a device under the root.
        {"netslots 11111\nnetwork 0\n", true, true, true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszRequest);
        // Five slots in order: Insert, Read, Properties, Replace All and Online; each case's
        // script takes effect through the refresh below.
        Request(c.pszRequest);
        m_pApp->GetAccessDLL()->NetConfigRefresh();
        EXPECT_EQ(Network().IsEnabled(ID_NET_INSERT) != FALSE, c.bInsert);
        // Duplicate follows the Insert slot.
        EXPECT_EQ(Network().IsEnabled(ID_DUPLICATE) != FALSE, c.bInsert);
        EXPECT_EQ(Network().IsEnabled(ID_NET_READ) != FALSE, c.bRead);
        EXPECT_EQ(Network().IsEnabled(ID_NET_PROPERTIES) != FALSE, c.bProperties);
        EXPECT_EQ(Network().IsEnabled(ID_NET_REPLACE_ALL) != FALSE, c.bReplace);
        EXPECT_EQ(Network().IsEnabled(ID_NET_ONLINE_ACTION) != FALSE, c.bOnline);
        m_menus.clear();
        Network().ShowContextMenu(ScreenCentre(&Network()));
        ASSERT_EQ(m_menus.size(), 1u);
        // The menu always lists the same five commands, and each is greyed exactly when IsEnabled
        // says it is off.
        EXPECT_EQ(m_menus.front().size(), 5u);
        for (const auto& [nID, bEnabled] : m_menus.front())
            EXPECT_EQ(bEnabled, Network().IsEnabled(nID) != FALSE) << nID;
    }
    // Every command reaches the plug-in through the frame.
    Request("network 2\n");
    m_pApp->GetAccessDLL()->NetConfigRefresh();
    // A device is selected first, so Insert copies its data, 700.
    tree.SelectItem(FirstChild(tree));
    ClearCalls();
    for (UINT nID : {ID_NET_INSERT, ID_NET_PROPERTIES, ID_NET_REPLACE_ALL, ID_NET_ONLINE_ACTION})
        Command(nID);
    for (const char* psz : {"A NetConfigCopy 700", "A NetConfigOnProperty", "A NetConfigImport", "A NetConfigOnLine"})
        EXPECT_TRUE(Called(psz)) << psz;
    // Hidden, the view offers nothing.
    Bar().SelectTab(0);
    // On tab 0 the hidden network view disables even the Online command.
    EXPECT_FALSE(Network().IsEnabled(ID_NET_ONLINE_ACTION));
}

TEST_F(WorkspaceBarTest, ReadNetworkAsksToSaveModifiedSettings)
{
    OpenChannel();
    Bar().SelectTab(1);
    int nSaves = 0;
    // The save-all function is replaced by a counter that reports success.
    CMainFrame::SetSaveAllModifiedFunction([&] {
        ++nSaves;
        return TRUE;
    });
    const UINT nType = MB_YESNOCANCEL | MB_ICONEXCLAMATION;
    struct
    {
        int nAnswer;
        int nSaves;
        bool bRead;
    } const cases[] = {{IDCANCEL, 0, false}, {IDNO, 0, true}, {IDYES, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.nAnswer);
        // Each case starts from modified settings, no recorded boxes, no saves and no calls.
        m_pApp->GetSettings().SetModified(1);
        m_answers[nType] = c.nAnswer;
        m_boxes.clear();
        nSaves = 0;
        ClearCalls();
        Command(ID_NET_READ);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes.front().strText, "You must save the configuration before. Do you want to save?");
        EXPECT_EQ(m_boxes.front().nType, nType);
        EXPECT_EQ(nSaves, c.nSaves);
        EXPECT_EQ(Called("A NetConfigGetNetwork 0"), c.bRead);
    }
    // Saved settings: no question.
    m_pApp->GetSettings().SetModified(0);
    m_boxes.clear();
    ClearCalls();
    // The script reports the settings unmodified and a scan of three devices; four visible items
    // are the root and the three devices.
    Request("modified 0\nscan 3\n");
    Command(ID_NET_READ);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(Called("A NetConfigGetNetwork 0"));
    // Detection is logged as started before it is logged as finished.
    EXPECT_LT(LogIndex("Network detection started."), LogIndex("Network detection finished."));
    EXPECT_EQ(Texts(Network().GetTreeCtrl()).size(), 4u);
    Shot(Bar().GetDockWidget(), "workspace-network-after-scan.png");
}

TEST_F(WorkspaceBarTest, NetworkDragsDeviceOrWholeNetwork)
{
    OpenChannel();
    Bar().SelectTab(1);
    CTreeCtrl& tree = Network().GetTreeCtrl();
    // An empty network's root does not drag.
    Network().BeginDrag(tree.GetRootItem());
    EXPECT_FALSE(Network().IsDragging());
    Request("network 2\n");
    m_pApp->GetAccessDLL()->NetConfigRefresh();
    // The root: the whole network, imported between the two messages.
    Network().BeginDrag(tree.GetRootItem());
    ASSERT_TRUE(Network().IsDragging());
    // The whole network drags with image 1; a device drags with image 0.
    EXPECT_EQ(Network().GetDragImage(), 1);
    Network().DragTo(ScreenCentre(Frame().GetMessageView()));
    EXPECT_EQ(Network().GetDragCursor().shape(), Qt::ForbiddenCursor);
    Network().DragTo(ScreenCentre(ChanTree()));
    EXPECT_NE(Network().GetDragCursor().shape(), Qt::ForbiddenCursor);
    Shot(Frame().GetMainWindow(), "workspace-network-drag.png");
    ClearCalls();
    // Dropping the root on the channel tree imports the whole network.
    Network().DropAt(ScreenCentre(ChanTree()));
    EXPECT_TRUE(Called("A NetConfigImport"));
    const int nStart = LogIndex("Importing network configuration ...  ");
    ASSERT_GE(nStart, 0);
    // The completion message has two spaces after "Importing" and must match exactly.
    EXPECT_GT(LogIndex("Importing  network configuration complete  "), nStart);
    // A device.
    Network().BeginDrag(tree.GetChildItem(tree.GetRootItem()));
    EXPECT_EQ(Network().GetDragImage(), 0);
    Network().DropAt(ScreenCentre(ChanTree()));
    // A device dropped on the channel tree passes its data, 700.
    EXPECT_TRUE(Called("A UserConfigDropFromOnLineList 700"));
    // Outside the channel tree: nothing.
    ClearCalls();
    Network().BeginDrag(tree.GetChildItem(tree.GetRootItem()));
    // Dropped outside the channel tree, the device goes nowhere.
    Network().DropAt(ScreenCentre(Frame().GetMessageView()));
    EXPECT_FALSE(Called("A UserConfigDropFromOnLineList 700"));
}

TEST_F(WorkspaceBarTest, MenuKeysOpenTheContextMenuAtTheSelection)
{
    Request("network 2\n");
    OpenChannel();
    CTreeCtrl& library = Library().GetTreeCtrl();
    library.SelectItem(FirstChild(library));
    QWidget* pLibrary = library.GetSafeHwnd();
    // Shift+F10 opens the context menu at the selected item, not at the mouse: 4 pixels in from
    // the item's left, at its bottom edge, in screen coordinates.
    QTest::keyClick(pLibrary, Qt::Key_F10, Qt::ShiftModifier);
    ASSERT_EQ(m_menus.size(), 1u);
    CRect rc;
    library.GetItemRect(FirstChild(library), &rc, TRUE);
    CPoint pt(rc.left + 4, rc.bottom);
    library.ClientToScreen(&pt);
    EXPECT_EQ(m_menuPoints.back(), pt);
    // Opening the menu leaves the selection as it was.
    EXPECT_EQ(library.GetSelectedItem(), FirstChild(library));
    // The chosen command runs.
    m_nMenuAnswer = ID_LIB_PROPERTIES;
    ClearCalls();
    QTest::keyClick(pLibrary, Qt::Key_Menu);
    EXPECT_EQ(m_menus.size(), 2u);
    EXPECT_TRUE(Called("A EquipListOnProperty"));
    // Space runs Properties, Delete asks before it deletes, Insert adds.
    ClearCalls();
    QTest::keyClick(pLibrary, Qt::Key_Space);
    EXPECT_TRUE(Called("A EquipListOnProperty"));
    // Delete asks once; the answer No deletes nothing.
    m_answers[MB_YESNO | MB_ICONQUESTION] = IDNO;
    m_boxes.clear();
    QTest::keyClick(pLibrary, Qt::Key_Delete);
    EXPECT_EQ(m_boxes.size(), 1u);
    // Insert runs the plug-in's own add.
    QTest::keyClick(pLibrary, Qt::Key_Insert);
    EXPECT_TRUE(Called("A EquipListCustomAdd"));
    // The network tree: the Menu key.
    Bar().SelectTab(1);
    m_nMenuAnswer = ID_NET_ONLINE_ACTION;
    QTest::keyClick(Network().GetTreeCtrl().GetSafeHwnd(), Qt::Key_Menu);
    // The network tree's menu is the third recorded, with five items, and the chosen Online
    // command runs.
    EXPECT_EQ(m_menus.size(), 3u);
    EXPECT_EQ(m_menus.back().size(), 5u);
    EXPECT_TRUE(Called("A NetConfigOnLine"));
}
