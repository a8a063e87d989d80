#include "UiTestSupport.h"

#include "platform/FileDialog.h"
#include "platform/MessageBox.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/Frame.h"
#include "platform/ui/ImageList.h"
#include "platform/ui/ListCtrl.h"
#include "platform/ui/Menu.h"
#include "platform/ui/OffscreenDC.h"
#include "platform/ui/ScriptPlayer.h"
#include "platform/ui/TreeCtrl.h"
#include "platform/ui/TypeAhead.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabBar>
#include <QThread>
#include <QTreeWidget>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

const char* kTemplates = R"({
  "format": "tarvic-dialogs", "version": 1,
  "dialogs": [
    {"id": 9701, "title": "Name", "size": [160, 60], "style": ["WS_POPUP", "WS_CAPTION", "DS_MODALFRAME"],
     "controls": [
       {"id": 702, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [5, 5, 100, 12]},
       {"id": 703, "class": "EDIT", "style": ["WS_BORDER", "WS_TABSTOP"], "rect": [5, 20, 100, 12]},
       {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [5, 40, 50, 14]}
     ]},
    {"id": 9702, "title": "Trees", "size": [160, 120], "style": ["WS_POPUP", "WS_CAPTION"],
     "controls": [
       {"id": 600, "class": "SysTreeView32", "style": ["TVS_HASBUTTONS", "TVS_HASLINES", "TVS_LINESATROOT", "WS_BORDER"], "rect": [5, 5, 150, 110]}
     ]},
    {"id": 9704, "title": "Boxes", "size": [240, 130], "style": ["WS_POPUP", "WS_CAPTION"],
     "controls": [
       {"id": 710, "class": "EDIT", "style": ["ES_MULTILINE", "ES_READONLY", "ES_AUTOVSCROLL", "WS_VSCROLL", "WS_BORDER"], "rect": [5, 5, 230, 22]},
       {"id": 711, "class": "EDIT", "style": ["ES_MULTILINE", "ES_WANTRETURN", "ES_AUTOVSCROLL", "WS_VSCROLL", "WS_BORDER", "WS_TABSTOP"], "rect": [5, 32, 230, 28]},
       {"id": 712, "class": "EDIT", "style": ["ES_MULTILINE", "ES_AUTOVSCROLL", "WS_BORDER", "WS_TABSTOP"], "rect": [5, 64, 230, 28]},
       {"id": 713, "class": "EDIT", "style": ["ES_MULTILINE", "ES_CENTER", "WS_BORDER"], "rect": [5, 96, 40, 9]},
       {"id": 1, "class": "BUTTON", "text": "OK", "style": ["BS_DEFPUSHBUTTON", "WS_TABSTOP"], "rect": [185, 110, 50, 14]}
     ]},
    {"id": 9705, "title": "Values", "size": [180, 70], "style": ["WS_POPUP", "WS_CAPTION"],
     "controls": [
       {"id": 620, "class": "SysListView32", "style": ["LVS_REPORT", "LVS_SINGLESEL", "LVS_EDITLABELS", "WS_BORDER", "WS_TABSTOP"], "rect": [5, 5, 170, 60]}
     ]},
    {"id": 9703, "title": "Panes", "size": [200, 120], "style": ["WS_POPUP", "WS_CAPTION"],
     "controls": [
       {"id": 610, "class": "SysTreeView32", "style": ["TVS_HASBUTTONS", "TVS_LINESATROOT", "WS_BORDER"], "rect": [5, 5, 190, 80]},
       {"id": 611, "class": "TestPanes", "rect": [5, 90, 190, 14]}
     ]}
  ]
})";

class CNameDialog : public CDialog
{
public:
    CNameDialog(QWidget*) : CDialog(9701, nullptr) {}
    CString m_strName, m_strOther;
    void OnOK() override
    {
        GetDlgItemText(702, m_strName);
        GetDlgItemText(703, m_strOther);
        CDialog::OnOK();
    }
};

// A tree whose child texts come from the owner, with a context menu on a right click.
class CMenuTree : public CTreeCtrl
{
public:
    CWnd* m_pOwner = nullptr;
    BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        if (message != WM_NOTIFY)
            return CTreeCtrl::OnChildNotify(message, wParam, lParam, pResult);
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->code == TVN_GETDISPINFO) {
            auto* di = reinterpret_cast<NMTVDISPINFO*>(lParam);
            if (di->item.mask & TVIF_TEXT)
                std::snprintf(di->item.pszText, static_cast<size_t>(di->item.cchTextMax), "Channel %d",
                              static_cast<int>(di->item.lParam));
            return TRUE;
        }
        if (hdr->code == NM_RCLICK) {
            CMenu menu;
            menu.CreatePopupMenu();
            menu.AppendMenu(MF_STRING, 40001, "&Open");
            menu.AppendMenu(MF_STRING, 40002, "&Delete\tDel");
            menu.AppendMenu(MF_STRING | MF_GRAYED, 40003, "&Rename");
            CPoint pt;
            ::GetCursorPos(&pt);
            menu.TrackPopupMenu(TPM_LEFTALIGN, pt.x, pt.y, m_pOwner);
            return TRUE;
        }
        return FALSE;
    }
};

// Paints its panes itself through an off-screen image, as a status bar of owner-drawn panes does.
class CPanesCtl : public CWnd
{
public:
    CString m_strMode = "Communication Mode:  Diag", m_strAccess = "Configuration:  Read Only";
    void OnPaint() override
    {
        CPaintDC paint(this);
        CRect rc;
        GetClientRect(&rc);
        COffscreenDC dc(&paint, rc);
        dc.FillSolidRect(&rc, RGB(192, 192, 192));
        dc.SetBkMode(TRANSPARENT);
        CRect left(rc.left, rc.top, rc.Width() / 2, rc.bottom), right(rc.Width() / 2, rc.top, rc.right, rc.bottom);
        dc.DrawText(m_strMode, &left, DT_LEFT | DT_SINGLELINE | DT_VCENTER);
        dc.TextOut(right.left, right.top, m_strAccess);
        // Measuring shows nothing.
        dc.DrawText(CString("Measured only"), &left, DT_CALCRECT);
    }
};

class ScriptPlayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureApp();
        CString strError;
        ASSERT_TRUE(CDialogTemplates::LoadJson(AfxGetThisInstance(), kTemplates, &strError)) << strError.GetString();
        m_strOut = CString(TARVIC_BINARY_DIR) + "/gallery/script-player/" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(QString::fromStdString(m_strOut.GetString())).removeRecursively();
    }

    // Plays the script to its end (or a failure) and keeps the player for its log.
    void Play(const char* pszScript, int nLimitMs = 20000, int nTickMs = 10)
    {
        std::vector<ST_SCRIPT_STEP> steps;
        CString strError;
        ASSERT_TRUE(CScriptPlayer::Parse(pszScript, steps, strError)) << strError.GetString();
        ST_SCRIPT_OPTIONS options;
        options.strOutDirectory = m_strOut;
        options.nTickMs = nTickMs;
        options.bLogToStderr = false;
        options.onEnd = [](int, const CString&) {};
        m_pPlayer = std::make_unique<CScriptPlayer>(std::move(steps), std::move(options));
        m_pPlayer->Start();
        ASSERT_TRUE(QTest::qWaitFor([this] { return m_pPlayer->IsFinished(); }, nLimitMs));
    }
    std::string LogText() const
    {
        std::string s;
        for (const auto& l : m_pPlayer->Log())
            s += std::string(l.GetString()) + "\n";
        return s;
    }

    CString m_strOut;
    std::unique_ptr<CScriptPlayer> m_pPlayer;
};

TEST(ScriptPlayerParse, StepsAndFaults)
{
    std::vector<ST_SCRIPT_STEP> steps;
    CString strError;
    ASSERT_TRUE(CScriptPlayer::Parse("# start\n\n  click #1203\r\nitem @Tree \"Boards Configuration\" \"a \\\"b\\\"\"\n"
                                     "text \"Configuration saved.\\n\"\n",
                                     steps, strError))
        << strError.GetString();
    ASSERT_EQ(3u, steps.size());
    EXPECT_EQ(3, steps[0].nLine);
    EXPECT_EQ(CString("#1203"), steps[0].args[1]);
    ASSERT_EQ(4u, steps[1].args.size());
    EXPECT_EQ(CString("Boards Configuration"), steps[1].args[2]);
    EXPECT_EQ(CString("a \"b\""), steps[1].args[3]);
    EXPECT_EQ(CString("Configuration saved.\n"), steps[2].args[1]);

    const struct {
        const char* pszScript;
        const char* pszError;
    } bad[] = {
        {"wait x\nfly away\n", "line 2: unknown command \"fly\""},
        {"click\n", "line 1: \"click\" takes 1 to 1 arguments, not 0"},
        {"item #5\n", "line 1: \"item\" takes 2 to more arguments, not 1"},
        {"wait x\n\ntype \"open\n", "line 3: unclosed quote"},
    };
    for (const auto& b : bad) {
        EXPECT_FALSE(CScriptPlayer::Parse(b.pszScript, steps, strError)) << b.pszScript;
        EXPECT_EQ(CString(b.pszError), strError) << b.pszScript;
    }
}

// The dialog runs its own loop: clicks, typing and keys still reach it, found by id and title.
TEST_F(ScriptPlayerTest, ActsInsideAModalDialog)
{
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    auto* pOpen = new QPushButton("&Open...", &window);
    auto* pLabel = new QLabel("nothing", &window);
    pLayout->addWidget(pOpen);
    pLayout->addWidget(pLabel);
    QObject::connect(pOpen, &QPushButton::clicked, &window, [pLabel] {
        CNameDialog dlg(nullptr);
        if (dlg.DoModal() == IDOK)
            pLabel->setText(QString("got %1 %2").arg(QString::fromStdString(dlg.m_strName.GetString()),
                                                     QString::fromStdString(dlg.m_strOther.GetString())));
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Play("click \"Open...\"\n"
         "wait Name\n"
         "click #703\n"
         "type xy\n"
         "click #702\n"
         "type \"ab c\"\n"
         "key Backspace\n"
         "type d\n"
         "shot dialog\n"
         "key Return\n"
         "gone Name\n"
         "text \"got ab d xy\"\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    EXPECT_EQ("got ab d xy", pLabel->text().toStdString());
    EXPECT_TRUE(QFileInfo(QString::fromStdString((m_strOut + "/dialog.png").GetString())).size() > 0);
}

// Twins: "T^N" is the N-th shown widget T matches; past the last, the wait expires.
TEST_F(ScriptPlayerTest, TheNthOfTwinWidgets)
{
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    auto* pFirst = new QPushButton("...", &window);
    auto* pSecond = new QPushButton("...", &window);
    auto* pLabel = new QLabel("none", &window);
    pLayout->addWidget(pFirst);
    pLayout->addWidget(pSecond);
    pLayout->addWidget(pLabel);
    QObject::connect(pFirst, &QPushButton::clicked, &window, [pLabel] { pLabel->setText(pLabel->text() + " first"); });
    QObject::connect(pSecond, &QPushButton::clicked, &window, [pLabel] { pLabel->setText(pLabel->text() + " second"); });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Play("click \"...^2\"\nclick ...\nclick \"...^1\"\ntext \"none second first first\"\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    Play("timeout 1\nclick \"...^3\"\n");
    EXPECT_EQ(4, m_pPlayer->Result()) << LogText();
}

// Menu bar paths, tree items by shown label path (opening the parent) and a context menu's choice.
TEST_F(ScriptPlayerTest, MenusTreeItemsAndContextMenus)
{
    QMainWindow frame;
    int nDeep = 0;
    QMenu* pFile = frame.menuBar()->addMenu("&File");
    QMenu* pMore = pFile->addMenu("&More");
    pMore->addAction("&Deep\tCtrl+D", &frame, [&nDeep] { ++nDeep; });
    pFile->addAction("&Save")->setEnabled(false);
    frame.setCentralWidget(new QLabel("frame"));
    frame.resize(300, 200);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    CCommandDialog dlg;
    ASSERT_TRUE(dlg.Create(9702));
    CMenuTree tree;
    tree.m_pOwner = &dlg;
    ASSERT_TRUE(tree.SubclassDlgItem(600, &dlg));
    HTREEITEM hRoot = tree.InsertItem("Boards");
    for (int i = 1; i <= 40; ++i)
        tree.InsertItem(TVIF_TEXT | TVIF_PARAM, LPSTR_TEXTCALLBACK, 0, 0, 0, 0, i, hRoot, TVI_LAST);
    dlg.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.m_hWnd));

    // Channel 35 lies below the view's end: the player scrolls to it.
    // menustate logs the open menu's commands, its submenus' included, with their greying.
    Play("menu File\n"
         "menustate bar\n"
         "key Escape\n"
         "menu File More Deep\n"
         "ritem #600 Boards \"Channel 35\"\n"
         "menustate context\n"
         "choose Delete\n"
         "item * Boards \"~nnel 3\"\n"
         "shot tree\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    EXPECT_EQ(1, nDeep);
    const std::string strLog = LogText();
    for (const char* pszLine : {"menustate bar \"File > More > Deep\" enabled", "menustate bar \"File > Save\" greyed",
                                "menustate context \"Open\" enabled", "menustate context \"Rename\" greyed"})
        EXPECT_NE(strLog.find(pszLine), std::string::npos) << pszLine << "\n" << strLog;
    QTest::qWait(50);
    EXPECT_EQ(std::vector<UINT>{40002}, dlg.m_commands);
    HTREEITEM hSel = tree.GetSelectedItem();
    ASSERT_NE(nullptr, hSel);
    EXPECT_EQ(DWORD_PTR(3), tree.GetItemData(hSel));
    dlg.DestroyWindow();

    // A busy window's bar opens nothing: the step waits until the window is enabled again.
    frame.setEnabled(false);
    QTimer::singleShot(300, &frame, [&frame] { frame.setEnabled(true); });
    Play("menu File More Deep\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    QTest::qWait(50);
    EXPECT_EQ(2, nDeep);
}

// A tab named by its text is clicked on that tab: the bar's middle lies on another one.
TEST_F(ScriptPlayerTest, ClicksTheNamedTab)
{
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    auto* pTabs = new QTabBar(&window);
    for (const char* pszTab : {"Device Library", "Middle", "Network Detection"})
        pTabs->addTab(pszTab);
    pLayout->addWidget(pTabs);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    pTabs->setCurrentIndex(1);

    QStringList shown;
    QObject::connect(pTabs, &QTabBar::currentChanged, &window, [&] { shown << pTabs->tabText(pTabs->currentIndex()); });
    Play("click \"Network Detection\"\n"
         "click \"Device Library\"\n"
         "click ~Middle\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    QTest::qWait(50);
    EXPECT_EQ(QStringList({"Network Detection", "Device Library", "Middle"}), shown);
}

// A tab out of sight in a narrow bar is scrolled to with the bar's arrows, then clicked.
TEST_F(ScriptPlayerTest, ScrollsANarrowTabBarToTheNamedTab)
{
    QWidget window;
    auto* pTabs = new QTabBar(&window);
    pTabs->setUsesScrollButtons(true);
    for (const char* pszTab : {"General", "Connections", "Online Parameters", "Module Information", "Diagnostic"})
        pTabs->addTab(pszTab);
    pTabs->setGeometry(0, 0, 220, pTabs->sizeHint().height());
    // Beside the bar, as a sheet's frame is: a click past the bar's end lands there.
    auto* pBeside = new QPushButton("Beside", &window);
    pBeside->setGeometry(220, 0, 400, 60);
    window.resize(620, 60);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_FALSE(pTabs->rect().contains(pTabs->tabRect(4))) << "the last tab must start out of sight";

    Play("click Diagnostic\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    QTest::qWait(50);
    EXPECT_EQ(4, pTabs->currentIndex());
}

// "*" finds each end of a drag by its item: two trees that nothing else tells apart.
TEST_F(ScriptPlayerTest, DragsBetweenTreesFoundByTheirItems)
{
    QWidget window;
    auto* pLayout = new QHBoxLayout(&window);
    QTreeWidget* trees[2] = {new QTreeWidget(&window), new QTreeWidget(&window)};
    const char* const kRoots[2] = {"Library", "Channel"};
    QStringList pressed, released;
    struct CRecorder : QObject
    {
        QTreeWidget* pTree = nullptr;
        QStringList* pPressed = nullptr;
        QStringList* pReleased = nullptr;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
                QTreeWidgetItem* pItem = pTree->itemAt(static_cast<QMouseEvent*>(e)->position().toPoint());
                (e->type() == QEvent::MouseButtonPress ? pPressed : pReleased)->append(pItem ? pItem->text(0) : "-");
            }
            return false;
        }
    } recorders[2];
    for (int i = 0; i < 2; ++i) {
        trees[i]->setHeaderHidden(true);
        auto* pRoot = new QTreeWidgetItem(trees[i], QStringList(kRoots[i]));
        new QTreeWidgetItem(pRoot, QStringList(QString(kRoots[i]) + " item"));
        trees[i]->expandAll();
        recorders[i].pTree = trees[i];
        recorders[i].pPressed = &pressed;
        recorders[i].pReleased = &released;
        trees[i]->viewport()->installEventFilter(&recorders[i]);
        pLayout->addWidget(trees[i]);
    }
    window.resize(400, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Play("drag * Library \"Library item\" to * Channel\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    QTest::qWait(50);
    EXPECT_EQ(QStringList({"Library item"}), pressed);
    EXPECT_EQ(QStringList({"Channel"}), released);
}

// A column header is clicked where it is shown, in whichever shown list has that column.
TEST_F(ScriptPlayerTest, ClicksTheColumnHeaderOfTheListThatHasIt)
{
    QWidget window;
    auto* pLayout = new QHBoxLayout(&window);
    QTreeWidget* lists[2] = {new QTreeWidget(&window), new QTreeWidget(&window)};
    lists[0]->setHeaderLabels({"Name", "Status"});
    lists[1]->setHeaderLabels({"Product Name", "Status", "Vendor Name"});
    QStringList clicked;
    for (int i = 0; i < 2; ++i) {
        new QTreeWidgetItem(lists[i], QStringList({"row", "ok", "vendor"}));
        lists[i]->header()->setSectionsClickable(true);
        QObject::connect(lists[i]->header(), &QHeaderView::sectionClicked, &window,
                         [&clicked, i](int nSection) { clicked << QString("%1:%2").arg(i).arg(nSection); });
        pLayout->addWidget(lists[i]);
    }
    window.resize(600, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Play("column * \"Vendor Name\"\ncolumn * Status\ncolumn * ~Product\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    QTest::qWait(50);
    EXPECT_EQ(QStringList({"1:2", "0:1", "1:0"}), clicked);
}

// A widget that records where the mouse went down, moved with the button held, and came up.
class CMouseRecorder : public QWidget
{
public:
    using QWidget::QWidget;
    QList<QPoint> m_presses, m_moves, m_releases;

protected:
    void mousePressEvent(QMouseEvent* e) override { m_presses << e->position().toPoint(); }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        if (e->buttons() & Qt::LeftButton)
            m_moves << e->position().toPoint();
    }
    void mouseReleaseEvent(QMouseEvent* e) override { m_releases << e->position().toPoint(); }
};

// "grip" presses at a side of the target where the window shows it (a strip that lets the mouse through
// is passed by, as a bar's separator), drags by the offset and releases; a splitter's handle moves.
TEST_F(ScriptPlayerTest, GripDragsAnEdgeOrAHandleByTheOffset)
{
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    auto* pRecorder = new CMouseRecorder(&window);
    pRecorder->setMinimumSize(200, 60);
    auto* pStrip = new QWidget(pRecorder);
    pStrip->setObjectName("Strip");
    pStrip->setAttribute(Qt::WA_TransparentForMouseEvents);
    pStrip->setGeometry(150, 10, 40, 20);
    auto* pSplitter = new QSplitter(Qt::Vertical, &window);
    pSplitter->addWidget(new QLabel("upper"));
    pSplitter->addWidget(new QLabel("lower"));
    pSplitter->handle(1)->setObjectName("Handle");
    pLayout->addWidget(pRecorder);
    pLayout->addWidget(pSplitter);
    window.resize(300, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    pSplitter->setSizes({60, 60});
    const int nUpper = pSplitter->sizes().at(0);

    Play("grip @Strip sideways 1 1\n");
    EXPECT_EQ(3, m_pPlayer->Result()) << m_pPlayer->Message().GetString();
    EXPECT_TRUE(pRecorder->m_presses.isEmpty());
    // The script is done once its last step was tried, while a grip's moves still come one a turn: the
    // step after the grip is tried only once the grip's release was played, so the sizes are read after it.
    Play("grip @Strip right -30 4\ngrip @Handle middle 0 25\nwait @Handle\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    const QPoint from(150 + 39 - 2, 10 + 9); // QRect::center() rounds down
    EXPECT_EQ(QList<QPoint>({from}), pRecorder->m_presses);
    ASSERT_EQ(4, pRecorder->m_moves.size());
    EXPECT_EQ(from + QPoint(-30, 4), pRecorder->m_moves.back());
    EXPECT_EQ(QList<QPoint>({from + QPoint(-30, 4)}), pRecorder->m_releases);
    EXPECT_EQ(nUpper + 25, pSplitter->sizes().at(0));
}

// A window that shows only while a load lets the events run for a moment is seen, however seldom the
// player's timer comes: the steps are tried as it is shown, and the click of the next step comes while
// it is up.
TEST_F(ScriptPlayerTest, StepsAreTriedAsAWindowIsShown)
{
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    auto* pButton = new QPushButton("Target", &window);
    pLayout->addWidget(pButton);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget busy;
    busy.setObjectName("Busy");
    busy.resize(60, 20);
    int nClicks = 0;
    bool bClickedWhileBusy = false;
    QObject::connect(pButton, &QPushButton::clicked, [&] {
        ++nClicks;
        bClickedWhileBusy = busy.isVisible();
    });
    // The load: its busy window shows, the events run twice, and it goes, all in one turn of the loop.
    QTimer::singleShot(1000, &window, [&] {
        busy.show();
        for (int i = 0; i < 2; ++i)
            QCoreApplication::processEvents();
        busy.hide();
    });
    Play("timeout 5\nwait @Busy\nclick Target\ngone @Busy\n", 20000, 300);
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    EXPECT_EQ(1, nClicks);
    EXPECT_TRUE(bClickedWhileBusy);
}

// A step that opens a branch to find its item gives no click of its own while the program keeps the
// input given before (behind a busy window): once it has gone, the kept click and Right open the branch,
// and the step finds its item there, with no clicks piled up behind them (a double click on a device
// opens its sheet).
TEST_F(ScriptPlayerTest, AStepOpeningABranchWaitsForTheInputTheProgramKeeps)
{
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    auto* pTree = new QTreeWidget(&window);
    pTree->setHeaderHidden(true);
    auto* pDevice = new QTreeWidgetItem(pTree, QStringList("Device"));
    auto* pBlock = new QTreeWidgetItem(pDevice, QStringList("Block"));
    pLayout->addWidget(pTree);
    window.resize(300, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    int nDouble = 0;
    QObject::connect(pTree, &QTreeWidget::itemDoubleClicked, [&] { ++nDouble; });
    QWidget busy;
    busy.setObjectName("Busy");
    busy.resize(60, 20);
    // The load: the window greyed behind the busy window, the events let run now and then meanwhile.
    QTimer::singleShot(300, &window, [&] {
        busy.show();
        window.setEnabled(false);
        {
            CTypeAhead typeAhead(&busy);
            for (int i = 0; i < 30; ++i) {
                QCoreApplication::processEvents();
                QThread::msleep(10);
            }
            window.setEnabled(true);
            busy.hide();
        }
    });
    Play("timeout 10\nwait @Busy\nitem * Device\nkey Right\nitem * Device Block\ngone @Busy\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();
    EXPECT_EQ(0, nDouble);
    EXPECT_TRUE(pDevice->isExpanded());
    EXPECT_EQ(pBlock, pTree->currentItem());
}

namespace {
// A widget that notes the pointer's events as a window that handles them itself sees them.
class CPointerLog : public QWidget
{
public:
    using QWidget::QWidget;
    QStringList m_events;

protected:
    bool event(QEvent* pEvent) override
    {
        if (pEvent->type() == QEvent::ToolTip)
            m_events << QString("tip %1").arg(static_cast<QHelpEvent*>(pEvent)->pos() == rect().center() ? "middle"
                                                                                                           : "elsewhere");
        return QWidget::event(pEvent);
    }
    void wheelEvent(QWheelEvent* pEvent) override
    {
        m_events << QString("wheel %1").arg(pEvent->angleDelta().y());
    }
    void mousePressEvent(QMouseEvent* pEvent) override { m_events << QString("press %1").arg(pEvent->pos().x()); }
    void mouseMoveEvent(QMouseEvent* pEvent) override
    {
        if (pEvent->buttons() & Qt::LeftButton)
            m_events << QString("move %1,%2").arg(pEvent->pos().x()).arg(pEvent->pos().y());
    }
    void mouseReleaseEvent(QMouseEvent* pEvent) override
    {
        m_events << QString("release %1,%2").arg(pEvent->pos().x()).arg(pEvent->pos().y());
    }
};
} // namespace

// The wheel turns over the widget notch by notch, a drag holds the button from its middle to the
// offset, and resting there asks for its tip; a bad number fails the step.
TEST_F(ScriptPlayerTest, WheelDragByAndHoverActAtTheWidgetsMiddle)
{
    CPointerLog window;
    window.setObjectName("Pad");
    window.resize(200, 100);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    Play("wheel @Pad -2\nwheel @Pad 1\ndragby @Pad 40 -16\nhover @Pad\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    QTest::qWait(50);
    const QStringList expected = {"wheel -120", "wheel -120", "wheel 120", "press 99",    "move 104,47",
                                  "move 109,45", "move 114,43", "move 119,41", "move 124,39", "move 129,37",
                                  "move 134,35", "move 139,33", "release 139,33", "tip middle"};
    EXPECT_EQ(expected.join(" | ").toStdString(), window.m_events.join(" | ").toStdString());

    Play("dragby @Pad 4 down\n");
    EXPECT_EQ(3, m_pPlayer->Result());
    EXPECT_NE(std::string::npos, std::string(m_pPlayer->Message().GetString()).find("dragby needs TARGET DX DY"));
}

// Boxes and file dialogs answer as scripted; an expired wait fails with its line and a screenshot.
TEST_F(ScriptPlayerTest, ScriptedServicesAndAnExpiredWait)
{
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    auto* pAsk = new QPushButton("Ask", &window);
    auto* pLabel = new QLabel("-", &window);
    pLayout->addWidget(pAsk);
    pLayout->addWidget(pLabel);
    QObject::connect(pAsk, &QPushButton::clicked, &window, [pLabel] {
        int nFirst = AfxMessageBox("Sure to delete?", MB_YESNO | MB_ICONQUESTION);
        int nSecond = AfxMessageBox("Unexpected", MB_OKCANCEL | MB_DEFBUTTON2);
        ST_FILE_DIALOG request;
        CString strPath = AfxFileDialog(request) == IDOK ? request.strFileName : CString("cancelled");
        pLabel->setText(QString("answers %1 %2 %3").arg(nFirst).arg(nSecond).arg(strPath.GetString()));
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Play("answer \"Sure to\" NO\n"
         "file /tmp/picked.txt\n"
         "click Ask\n"
         "box Sure\n"
         "box Unexpected\n"
         "text \"answers 7 2 /tmp/picked.txt\"\n"
         "timeout 0.3\n"
         "text \"never shown\"\n"
         "click Ask\n");
    EXPECT_EQ(4, m_pPlayer->Result());
    EXPECT_EQ(CString("line 8: text \"never shown\": still waiting after 0.3 s (no window shows \"never shown\")"),
              m_pPlayer->Message());
    EXPECT_TRUE(QFileInfo(QString::fromStdString((m_strOut + "/failure.png").GetString())).size() > 0);
    const std::string log = LogText();
    EXPECT_NE(std::string::npos, log.find("line 6: text \"answers 7 2 /tmp/picked.txt\"  ok")) << log;
    EXPECT_EQ(std::string::npos, log.find("line 9")) << log;
    // A box without a caption of its own bears the application's name, as the Qt box shows it.
    const std::string strBox = "box \"" + QApplication::applicationName().toStdString() + "\": \"Sure to delete?\"";
    EXPECT_NE(std::string::npos, log.find(strBox)) << log;
    SetMessageBoxHandler(nullptr);
    SetFileDialogHandler(nullptr);
}

// A held key stays down for the program until its release: in the events that follow, and when the program
// asks outside any event (as a load does at its end).
TEST_F(ScriptPlayerTest, HeldKeysStayDownUntilReleased)
{
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    auto* pPress = new QPushButton("Press", &window);
    auto* pState = new QLabel("-", &window);
    auto* pClicks = new QLabel("-", &window);
    pLayout->addWidget(pPress);
    pLayout->addWidget(pState);
    pLayout->addWidget(pClicks);
    auto keys = [] {
        QString str;
        if (GetKeyState(VK_LCONTROL) < 0)
            str += " ctrl";
        if (GetKeyState(VK_LSHIFT) < 0)
            str += " shift";
        return str.isEmpty() ? QStringLiteral(" none") : str;
    };
    QObject::connect(pPress, &QPushButton::clicked, &window,
                     [pClicks, keys] { pClicks->setText(pClicks->text() + " click" + keys()); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &window, [pState, keys] { pState->setText("keys:" + keys()); });
    poll.start(5);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Play("text \"keys: none\"\n"
         "hold Ctrl\n"
         "text \"keys: ctrl\"\n"
         "click Press\n"
         "hold shift\n"
         "text \"keys: ctrl shift\"\n"
         "release Ctrl\n"
         "text \"keys: shift\"\n"
         "click Press\n"
         "release Shift\n"
         "text \"keys: none\"\n"
         "click Press\n"
         "hold Meta\n");
    EXPECT_EQ(3, m_pPlayer->Result());
    EXPECT_EQ(CString("line 13: hold Meta: no key to hold named Meta (Ctrl, Shift, Alt)"), m_pPlayer->Message());
    EXPECT_EQ("- click ctrl click shift click none", pClicks->text().toStdString()) << LogText();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState(VK_SHIFT), 0);
}

// Texts a window paints itself and the pictures tree items show are read as shown, and follow changes.
class CBoxesDialog : public CDialog
{
public:
    CBoxesDialog() : CDialog(9704, nullptr) {}
    CString m_strWant, m_strPlain;
    void OnOK() override
    {
        GetDlgItemText(711, m_strWant);
        GetDlgItemText(712, m_strPlain);
        CDialog::OnOK();
    }
};

const char* const kStatus = "Status. General Description: OK\r\nComplementary Information: The IO data are "
                            "correctly exchanged, and this sentence goes on well past the box's second line "
                            "so that its end is only seen by scrolling down to it.";

// Multi-line boxes show their lines as lines and scroll where the style says; the player reads what
// each box draws inside its edges.
TEST_F(ScriptPlayerTest, MultiLineBoxesDrawLinesAndScroll)
{
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(9704));
    dlg.SetDlgItemText(710, kStatus);
    dlg.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.m_hWnd));
    CString strBack;
    dlg.GetDlgItemText(710, strBack);
    EXPECT_EQ(CString(kStatus), strBack) << "read back with its CR LF";
    auto* pStatus = qobject_cast<QPlainTextEdit*>(dlg.GetDlgItem(710)->m_hWnd);
    ASSERT_NE(nullptr, pStatus);
    EXPECT_NE(nullptr, qobject_cast<QLineEdit*>(dlg.GetDlgItem(713)->m_hWnd)) << "a one-line box stays one line";

    Play("text \"Status. General Description: OK\"\n"
         "text \"~Complementary Information: The IO\"\n"
         "notext \"~OK  Complementary\"\n"
         "notext \"~only seen by scrolling\"\n"
         "shot boxes\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    ASSERT_TRUE(pStatus->verticalScrollBar()->isVisible());
    ASSERT_GT(pStatus->verticalScrollBar()->maximum(), 0);
    pStatus->verticalScrollBar()->setValue(pStatus->verticalScrollBar()->maximum());
    Play("text \"~only seen by scrolling down to it.\"\n"
         "notext \"Status. General Description: OK\"\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();

    // Positions count a line end as two characters.
    CEdit edit;
    ASSERT_TRUE(edit.SubclassDlgItem(711, &dlg));
    edit.SetWindowText("first\r\nsecond");
    edit.SetSel(0, 7);
    int nStart = -1, nEnd = -1;
    edit.GetSel(nStart, nEnd);
    EXPECT_EQ(0, nStart);
    EXPECT_EQ(7, nEnd);
    edit.ReplaceSel("X\r\n");
    edit.GetWindowText(strBack);
    EXPECT_EQ(CString("X\r\nsecond"), strBack);
}

// Return breaks the line of a want-return box; in any other box it is the dialog's default button.
TEST_F(ScriptPlayerTest, MultiLineBoxesTakeReturnOnlyWithTheWantReturnStyle)
{
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    auto* pOpen = new QPushButton("&Open...", &window);
    pLayout->addWidget(pOpen);
    INT_PTR nResult = 0;
    CString strWant, strPlain;
    QObject::connect(pOpen, &QPushButton::clicked, &window, [&] {
        CBoxesDialog dlg;
        nResult = dlg.DoModal();
        strWant = dlg.m_strWant;
        strPlain = dlg.m_strPlain;
    });
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Play("click \"Open...\"\n"
         "wait Boxes\n"
         "click #711\n"
         "type first\n"
         "key Return\n"
         "type second\n"
         "click #712\n"
         "type one\n"
         "key Return\n"
         "gone Boxes\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    EXPECT_EQ(IDOK, nResult);
    EXPECT_EQ(CString("first\r\nsecond"), strWant);
    EXPECT_EQ(CString("one"), strPlain);
}

// "texts" logs every text the shown windows show, once each, escaped to one line: the menu bar's titles,
// tabs, column heads and cells, labels; nothing of a hidden widget or a hidden column.
TEST_F(ScriptPlayerTest, TextsOfTheShownWindows)
{
    QMainWindow frame;
    frame.menuBar()->addMenu("&Fichier");
    frame.menuBar()->addMenu("&Aide");
    auto* pPanel = new QWidget;
    auto* pLayout = new QVBoxLayout(pPanel);
    auto* pTabs = new QTabBar;
    pTabs->addTab("G\xc3\xa9n\xc3\xa9ral");
    pTabs->addTab("Connexions");
    auto* pList = new QTreeWidget;
    pList->setHeaderLabels({"Nom", "Valeur", "Cach\xc3\xa9"});
    pList->hideColumn(2);
    new QTreeWidgetItem(pList, QStringList{"Adresse IP", "Dit \"oui\"", "never shown"});
    auto* pHidden = new QLabel("Hidden label");
    pLayout->addWidget(pTabs);
    pLayout->addWidget(pList);
    pLayout->addWidget(new QLabel("Adresse IP"));
    pLayout->addWidget(new QLabel("Ligne un\nLigne deux"));
    pLayout->addWidget(pHidden);
    pHidden->hide();
    frame.setCentralWidget(pPanel);
    frame.resize(400, 300);
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));

    Play("texts\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    std::vector<std::string> texts;
    for (const auto& l : m_pPlayer->Log()) {
        const std::string strLine(l.GetString());
        if (const size_t n = strLine.find("texts \""); n != std::string::npos)
            texts.push_back(strLine.substr(n + 6));
    }
    for (const char* pszText : {"\"Fichier\"", "\"Aide\"", "\"G\xc3\xa9n\xc3\xa9ral\"", "\"Connexions\"", "\"Nom\"",
                                "\"Valeur\"", "\"Dit \\\"oui\\\"\"", "\"Ligne un\\nLigne deux\"", "\"Adresse IP\""})
        EXPECT_EQ(1, std::count(texts.begin(), texts.end(), std::string(pszText))) << pszText << "\n" << LogText();
    for (const char* pszText : {"Hidden label", "Cach\xc3\xa9", "never shown"})
        EXPECT_EQ(std::string::npos, LogText().find(pszText)) << pszText;
}

// "texts" reads a cell shortened where it is drawn as the user reads it, with its "…" where the view's
// elide mode puts it (the start and the end kept in the middle mode), and not its whole text; a cell
// whose column is wide enough is read whole.
TEST_F(ScriptPlayerTest, TextsReadAShortenedCellAsDrawn)
{
    QWidget window;
    auto* pList = new QTreeWidget(&window);
    pList->setGeometry(5, 5, 360, 120);
    pList->setHeaderLabels({"Name", "Value"});
    pList->setTextElideMode(Qt::ElideMiddle);
    pList->header()->setStretchLastSection(false);
    pList->setColumnWidth(0, 90);
    pList->setColumnWidth(1, 200);
    new QTreeWidgetItem(pList, QStringList{"Channel 1 input filter time constant", "Wide enough"});
    window.resize(380, 140);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Play("texts\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    std::vector<QString> shortened;
    for (const auto& l : m_pPlayer->Log()) {
        const QString strLine = QString::fromUtf8(l.GetString());
        if (const qsizetype n = strLine.indexOf(QStringLiteral("texts \"")); n >= 0 && strLine.contains(QChar(0x2026)))
            shortened.push_back(strLine.mid(n + 7).chopped(1));
    }
    ASSERT_EQ(1u, shortened.size()) << LogText();
    const QString strFull = QStringLiteral("Channel 1 input filter time constant");
    const QStringList parts = shortened[0].split(QChar(0x2026));
    ASSERT_EQ(2, parts.size()) << shortened[0].toStdString();
    EXPECT_FALSE(parts[0].isEmpty());
    EXPECT_FALSE(parts[1].isEmpty());
    EXPECT_TRUE(strFull.startsWith(parts[0]) && strFull.endsWith(parts[1])) << shortened[0].toStdString();
    EXPECT_EQ(std::string::npos, LogText().find("\"Channel 1 input filter time constant\"")) << LogText();
    EXPECT_NE(std::string::npos, LogText().find("texts \"Wide enough\"")) << LogText();
}

// "whole" logs each text its control cuts where it is drawn, naming window, control and text, and the
// script goes on: a label, a push button, a column head narrower than their texts, a list scrolled right,
// a text a window painted in a rectangle too small for it, each once (a dialog the window owns is measured
// on its own). A cell shortened whose tip holds its text is logged as "tipped" in the same form, not cut;
// whole texts are not logged.
TEST_F(ScriptPlayerTest, WholeLogsEachTextDrawnCut)
{
    QWidget window;
    window.setWindowTitle("Measured");
    auto* pLabel = new QLabel("A label far wider than its place", &window);
    pLabel->setGeometry(5, 5, 60, 20);
    auto* pWhole = new QLabel("Whole", &window);
    pWhole->setGeometry(5, 30, 200, 20);
    auto* pButton = new QPushButton("&Revenir \xc3\xa0 la page pr\xc3\xa9" "c\xc3\xa9" "dente", &window);
    pButton->setGeometry(5, 55, 74, 24);
    auto* pList = new QTreeWidget(&window);
    pList->setGeometry(5, 85, 300, 120);
    pList->setHeaderLabels({"Name", "Time-out Multiplier", "Event"});
    pList->header()->setStretchLastSection(false);
    pList->setColumnWidth(0, 200);
    pList->setColumnWidth(1, 40);
    pList->setColumnWidth(2, 100);
    auto* pRow = new QTreeWidgetItem(pList, QStringList{"Connection ID", "2", "A message longer than its column"});
    pRow->setToolTip(2, "A message longer than its column");
    window.resize(320, 220);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    pList->horizontalScrollBar()->setValue(20);
    RegisterWindowClass("TestPanes", nullptr);
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(9703));
    CPanesCtl panes;
    ASSERT_TRUE(panes.SubclassDlgItem(611, &dlg));
    panes.m_strMode = "Communication Mode:  Different, and longer than its half of the panes";
    dlg.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.m_hWnd));

    Play("whole\n"
         "text Whole\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    std::vector<std::string> cut;
    for (const auto& l : m_pPlayer->Log())
        if (const std::string strLine(l.GetString()); strLine.find("  cut \"") != std::string::npos)
            cut.push_back(strLine);
    const char* const kCut[] = {"QLabel: \\\"A label far wider than its place\\\" needs",
                                "QPushButton: \\\"Revenir \xc3\xa0 la page pr\xc3\xa9" "c\xc3\xa9" "dente\\\"",
                                "\\\"Time-out Multiplier\\\" needs", "scrolled right",
                                "\\\"Communication Mode:  Different, and longer than its half of the panes\\\""};
    EXPECT_EQ(cut.size(), std::size(kCut)) << LogText();
    for (const char* pszCut : kCut)
        EXPECT_EQ(1, std::count_if(cut.begin(), cut.end(),
                                   [&](const std::string& str) { return str.find(pszCut) != std::string::npos; }))
            << pszCut << "\n" << LogText();
    EXPECT_NE(std::string::npos, LogText().find("\\\"Measured\\\", QLabel")) << LogText();
    std::vector<std::string> tipped;
    for (const auto& l : m_pPlayer->Log())
        if (const std::string strLine(l.GetString()); strLine.find("  tipped \"") != std::string::npos)
            tipped.push_back(strLine);
    ASSERT_EQ(1u, tipped.size()) << LogText();
    EXPECT_NE(std::string::npos,
              tipped[0].find("QTreeWidget: \\\"A message longer than its column\\\" needs "))
        << tipped[0];
    EXPECT_NE(std::string::npos, tipped[0].find("(wide (cell)), row 0, column 2\"")) << tipped[0];
    EXPECT_NE(std::string::npos, LogText().find("5 texts cut, 1 tipped")) << LogText();
}

// A list of names, values and units whose edit widens the value column past the list's edge and, once it
// ends, leaves the list scrolled sideways, as a list that sizes its columns for the edit may.
class CEditedListDialog : public CDialog
{
public:
    CListCtrl m_list;
    std::vector<std::string> m_ends;
    BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult) override
    {
        auto* pHdr = reinterpret_cast<NMHDR*>(lParam);
        if (pHdr->code == LVN_BEGINLABELEDIT) {
            m_list.SetColumnWidth(1, 400);
            *pResult = 0;
            return TRUE;
        }
        if (pHdr->code == LVN_ENDLABELEDIT) {
            const auto* pInfo = reinterpret_cast<NMLVDISPINFO*>(lParam);
            m_ends.emplace_back(pInfo->item.pszText != nullptr ? pInfo->item.pszText : "(none)");
            // The view learns the columns' new widths later: the bar gets its range now.
            QScrollBar* pBar = m_list.GetTreeWidget()->horizontalScrollBar();
            pBar->setRange(0, std::max(pBar->maximum(), 200));
            pBar->setValue(40);
            *pResult = FALSE;
            return TRUE;
        }
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
};

// The player ends an in-place edit as a user does, F2 then Escape, or F2 then Return with the text
// unchanged, and "whole" measures the list as the edit left it: scrolled sideways, a cell its edge cuts (a
// tip does not make up for a text cut with no "…"). A number shortened is cut whatever its tip; a name
// shortened with its tip is tipped.
TEST_F(ScriptPlayerTest, AnEditEndedByEscapeOrReturnLeavesTheListMeasured)
{
    CEditedListDialog dlg;
    ASSERT_TRUE(dlg.Create(9705));
    ASSERT_TRUE(dlg.m_list.SubclassDlgItem(620, &dlg));
    CListCtrl& list = dlg.m_list;
    list.SetRowsReadAcross(TRUE);
    const char* const kHeads[] = {"Name", "Value", "Unit"};
    for (int c = 0; c < 3; ++c)
        list.InsertColumn(c, kHeads[c], LVCFMT_LEFT, 70);
    const char* const kRows[][3] = {{"Full scale", "27648.5", "millisecond"},
                                    {"Channel 1 measuring range", "4 to 20 mA", "engineering units"}};
    QTreeWidget* pTree = list.GetTreeWidget();
    for (int r = 0; r < 2; ++r) {
        list.InsertItem(r, kRows[r][0]);
        for (int c = 1; c < 3; ++c)
            list.SetItemText(r, c, kRows[r][c]);
        for (int c = 0; c < 3; ++c)
            pTree->topLevelItem(r)->setToolTip(c, kRows[r][c]);
    }
    list.SetColumnWidth(1, 40);
    list.SetColumnWidth(2, std::max(10, list.GetViewWidth() - 110));
    dlg.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.m_hWnd));
    const auto lines = [this](const char* pszKind) {
        std::vector<std::string> found;
        for (const auto& l : m_pPlayer->Log())
            if (const std::string strLine(l.GetString()); strLine.find(std::string("  ") + pszKind + " \"") != std::string::npos)
                found.push_back(strLine);
        return found;
    };
    const auto count = [](const std::vector<std::string>& found, const char* pszPart) {
        return std::count_if(found.begin(), found.end(),
                             [&](const std::string& str) { return str.find(pszPart) != std::string::npos; });
    };

    // Before the edit: the number is cut, the name shortened with its tip is tipped.
    Play("whole\n");
    EXPECT_EQ(1, count(lines("cut"), "\\\"27648.5\\\" needs")) << LogText();
    EXPECT_EQ(1, count(lines("cut"), "(wide (number cell)), row 0, column 1")) << LogText();
    EXPECT_EQ(1, count(lines("tipped"), "\\\"Channel 1 measuring range\\\" needs")) << LogText();

    for (const char* pszEnd : {"Escape", "Return"}) {
        SCOPED_TRACE(pszEnd);
        pTree->horizontalScrollBar()->setValue(0);
        list.SetColumnWidth(1, 40);
        dlg.m_ends.clear();
        Play((std::string("item #620 \"Channel 1 measuring range\"\n"
                          "key F2\n"
                          "key ") + pszEnd + "\n"
             "whole\n").c_str());
        EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
        EXPECT_EQ(nullptr, list.GetEditControl());
        EXPECT_EQ((std::vector<std::string>{std::string(pszEnd) == "Escape" ? "(none)" : "Channel 1 measuring range"}),
                  dlg.m_ends);
        EXPECT_EQ("Channel 1 measuring range", list.GetItemText(1, 0).str());
        EXPECT_EQ(1, count(lines("cut"), "(scrolled right)")) << LogText();
    }

    // Scrolled back, the unit column lies past the edge: its cells are cut there, tips or none.
    pTree->horizontalScrollBar()->setValue(0);
    list.SetColumnWidth(1, 120);
    Play("whole\n");
    EXPECT_EQ(0, count(lines("cut"), "(scrolled right)")) << LogText();
    EXPECT_EQ(1, count(lines("cut"), "\\\"engineering units\\\" needs")) << LogText();
    EXPECT_LE(1, count(lines("cut"), "(past the list's edge (cell))")) << LogText();
    EXPECT_EQ(0, count(lines("tipped"), "engineering units")) << LogText();
    dlg.DestroyWindow();
}

// "rows" logs each row of the list showing the item named, its shown cells in order with the empty ones
// kept, so that a checker pairs a row's columns; the other list and the hidden column are left out.
TEST_F(ScriptPlayerTest, RowsOfTheListShowingAnItem)
{
    QWidget window;
    auto* pLayout = new QVBoxLayout(&window);
    QTreeWidget* lists[2] = {new QTreeWidget, new QTreeWidget};
    for (QTreeWidget* pList : lists) {
        pList->setHeaderLabels({"Name", "Position", "Hidden", "Address"});
        pList->hideColumn(2);
        pLayout->addWidget(pList);
    }
    new QTreeWidgetItem(lists[0], QStringList{"Other", "1", "x", "%MW7"});
    new QTreeWidgetItem(lists[1], QStringList{"Start", "0", "never shown", "%MW8.0"});
    new QTreeWidgetItem(lists[1], QStringList{"Speed \"fast\"", "", "never shown", "%MW9"});
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    Play("rows * Start\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    std::vector<std::string> rows;
    for (const auto& l : m_pPlayer->Log()) {
        const std::string strLine(l.GetString());
        if (const size_t n = strLine.find("  rows \""); n != std::string::npos)
            rows.push_back(strLine.substr(n + 7));
    }
    EXPECT_EQ((std::vector<std::string>{"\"Start\" \"0\" \"%MW8.0\"", "\"Speed \\\"fast\\\"\" \"\" \"%MW9\""}), rows)
        << LogText();
}

TEST_F(ScriptPlayerTest, ReadsPaintedTextsAndItemPictures)
{
    RegisterWindowClass("TestPanes", nullptr);
    CDialog dlg;
    ASSERT_TRUE(dlg.Create(9703));
    CPanesCtl panes;
    ASSERT_TRUE(panes.SubclassDlgItem(611, &dlg));
    CTreeCtrl tree;
    ASSERT_TRUE(tree.SubclassDlgItem(610, &dlg));
    // Pictures told apart by their pixels only; 4 looks like 3: the dump names the first such, and
    // "icon" takes either number for it.
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 0, 1));
    for (QColor c : {Qt::gray, Qt::yellow, Qt::green, Qt::red, Qt::red}) {
        QPixmap pm(16, 16);
        pm.fill(c);
        images.Add(pm);
    }
    tree.SetImageList(&images, TVSIL_NORMAL);
    HTREEITEM hChannel = tree.InsertItem("Channel", 0, 0);
    tree.InsertItem("Modular", 2, 2, hChannel);
    HTREEITEM hPlain = tree.InsertItem("Plain", 2, 2, hChannel);
    tree.Expand(hChannel, TVE_EXPAND);
    dlg.ShowWindow(SW_SHOW);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(dlg.m_hWnd));

    Play("text \"Communication Mode:  Diag\"\n"
         "text \"Configuration:  Read Only\"\n"
         "notext \"Measured only\"\n"
         "icon 2 #610 Channel Plain\n"
         "icon 0 * Channel\n"
         "dump\n");
    EXPECT_EQ(0, m_pPlayer->Result()) << m_pPlayer->Message().GetString() << "\n" << LogText();
    EXPECT_NE(std::string::npos, LogText().find("pictures: \"Channel [picture 0]\" \"Modular [picture 2]\" \"Plain [picture 2]\""))
        << LogText();

    // The window paints again: only what it draws now is shown; the item's picture changes a tick later.
    panes.m_strMode = "Communication Mode:  Offline";
    panes.Invalidate();
    QTimer::singleShot(300, dlg.m_hWnd, [&] { tree.SetItemImage(hPlain, 4, 4); });
    Play("notext \"Mode:  Diag\"\n"
         "text \"Communication Mode:  Offline\"\n"
         "icon 3 * Channel Plain\n"
         "icon 4 * Channel Plain\n"
         "icon 2 * Channel Modular\n"
         "timeout 0.2\n"
         "icon 2 * Channel Plain\n");
    EXPECT_EQ(4, m_pPlayer->Result()) << LogText();
    EXPECT_EQ(CString("line 7: icon 2 * Channel Plain: still waiting after 0.2 s (the item shows picture 3)"),
              m_pPlayer->Message());

    std::vector<ST_SCRIPT_STEP> steps;
    CString strError;
    EXPECT_TRUE(CScriptPlayer::Parse("icon 3 * Channel Plain\n", steps, strError));
    EXPECT_FALSE(CScriptPlayer::Parse("icon 3 *\n", steps, strError));
    EXPECT_EQ(CString("line 1: \"icon\" takes 3 to more arguments, not 2"), strError);
    Play("icon red * Channel\n");
    EXPECT_EQ(3, m_pPlayer->Result());
    EXPECT_EQ(CString("line 1: icon red * Channel: icon needs a picture number, not red"), m_pPlayer->Message());
    tree.SetImageList(nullptr, TVSIL_NORMAL);
    dlg.DestroyWindow();
}

} // namespace
