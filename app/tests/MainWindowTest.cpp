// The main window as a person sees it: the frame with its status panes, the
// configuration tree, channel windows with their tree and item lists, the
// frame's commands, and the conversion of an older configuration. Real
// widgets offscreen, the stub plug-in, scripted boxes and dialogs.
#include "PluginFixture.h"

#include "AccessDLL.h"
#include "ChildFrameChan.h"
#include "Commands.h"
#include "ConfigEdit.h"
#include "ConfigInfoCallbacks.h"
#include "DeviceNameDlg.h"
#include "SortLibraryDlg.h"
#include "DocChan.h"
#include "ListViewTag.h"
#include "ListingDlg.h"
#include "MainConfigView.h"
#include "MainFrame.h"
#include "PropChanAddCard.h"
#include "Resource.h"
#include "TagDatabase.h"
#include "TreeViewChan.h"
#include "WaitProgressDlg.h"

#include "platform/FileDialog.h"
#include "platform/ProfileFile.h"
#include "platform/Print.h"
#include "platform/SaveTransaction.h"
#include "platform/ui/Menu.h"
#include "WindowTestSupport.h"
#include "TestItems.h"

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStyle>
#include <QStyleOption>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>

namespace {

// An item as the plug-in's devices hand it over, in edit state 5.
CTagItem DeviceItem(const char* pszName, int nType, DWORD dwOffsetBits, int nIOType, int nCategory = 1, DWORD dwCount = 1)
{
    CTagItem item = MakeTagItem(pszName, nType, dwOffsetBits, nIOType, nCategory, dwCount);
    item.m_nEditState = 5;
    return item;
}

} // namespace

class MainWindowTest : public PluginFixture
{
protected:
    void SetUp() override
    {
        PluginFixture::SetUp();
        if (HasFatalFailure())
            return;
        m_previousPrint = SetPrintFileHandler([this](const CString& strPath) {
            m_printed.push_back(strPath.str());
            return TRUE;
        });
        m_previousFile = SetFileDialogHandler([this](ST_FILE_DIALOG& request) {
            m_fileRequests.push_back(request);
            if (m_strFileAnswer.empty())
                return IDCANCEL;
            request.strFileName = m_strFileAnswer.c_str();
            return IDOK;
        });
        CConfigSettings& s = m_pApp->GetSettings();
        s.SetProtocol(PROTO_A);
        s.SetIpAddress({192, 168, 1, 10});
        ASSERT_NE(m_pApp->GetMainFrame(), nullptr);
        Tree().RebuildFromSettings();
    }
    void TearDown() override
    {
        CListViewTag::SetItemSheetFunction(nullptr);
        SetPrintFileHandler(m_previousPrint);
        SetFileDialogHandler(m_previousFile);
        PluginFixture::TearDown();
    }

    CMainFrame& Frame() { return *m_pApp->GetMainFrame(); }
    CMainConfigView& Tree() { return *Frame().GetConfigView(); }
    static void Pump()
    {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    }
    std::string Pane(int n) { return Frame().GetStatus().GetPaneText(n).str(); }
    COLORREF PaneColour(int n) { return Frame().GetStatus().GetPaneBkColor(n); }
    // Runs the first update (as the idle update of the Save button does) and opens module 1, channel 0.
    void FirstUpdate()
    {
        Frame().OnIdleUpdateCmdUI();
        Pump();
    }
    CChildFrameChan* Child() { return dynamic_cast<CChildFrameChan*>(Frame().MDIGetActive()); }
    CDocChan* Doc()
    {
        CChildFrameChan* p = Child();
        return p ? dynamic_cast<CDocChan*>(p->GetActiveDocument()) : nullptr;
    }
    CTreeViewChan* ChanTree() { return Child() ? Child()->GetTreeView() : nullptr; }
    BOOL Enabled(UINT nID)
    {
        CCmdUI state;
        Frame().GetCommandState(nID, state);
        return state.m_bEnabled;
    }
    void Command(UINT nID) { Frame().SendMessage(WM_COMMAND, nID, 0); }
    // Answers the next modal window (sheet or dialog) with the function, once it shows.
    void OnNextModal(std::function<void(QWidget*)> fn)
    {
        auto* pTimer = new QTimer;
        pTimer->setInterval(5);
        QObject::connect(pTimer, &QTimer::timeout, [pTimer, fn] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || !w->isVisible())
                return;
            pTimer->stop();
            pTimer->deleteLater();
            fn(w);
        });
        pTimer->start();
    }
    // The module sheet: picks the row of the board type, then OK.
    void AnswerModuleSheet(int nBoardType)
    {
        OnNextModal([nBoardType](QWidget* w) {
            auto* pSheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(w));
            ASSERT_NE(pSheet, nullptr);
            auto* pPage = dynamic_cast<CPageBoard*>(pSheet->GetActivePage());
            ASSERT_NE(pPage, nullptr);
            for (int r = 0; r < pPage->m_list.GetItemCount(); ++r)
                pPage->m_list.SetItemState(r, pPage->m_list.GetItemData(r) == DWORD_PTR(nBoardType) ? LVIS_SELECTED : 0,
                                           LVIS_SELECTED);
            // A new module needs its address: the control starts empty.
            if (pPage->m_nNewModule) {
                CByteArray address;
                for (BYTE by : {192, 168, 1, 20})
                    address.Add(by);
                pPage->m_address.SetData(address);
            }
            pSheet->SendMessage(WM_COMMAND, IDOK, 0);
        });
    }
    int BoxCount(const std::string& strPart) const
    {
        int n = 0;
        for (const ST_BOX& b : m_boxes)
            n += b.strText.find(strPart) != std::string::npos;
        return n;
    }
    bool Logged(const std::string& strText, const char* pszLevel = "Information  ") const
    {
        for (const ST_MESSAGE_RECORD& r : m_pApp->GetLogger().GetRecords())
            if (r.strText.str() == strText && r.strLevel.str() == pszLevel)
                return true;
        return false;
    }
    // A device with one block of 64 input and 64 output bytes, its items and its tree nodes.
    CTagEquipment* AddDevice(const std::vector<CTagItem>& items)
    {
        CTagDatabase* pBase = Doc()->GetTagDatabase();
        CTreeCtrl& tree = ChanTree()->GetTreeCtrl();
        HTREEITEM hDevice = tree.InsertItem("plug-in device", TVI_ROOT);
        tree.SetItemData(hDevice, 4242);
        auto h = reinterpret_cast<TAG_EQUIP_HANDLE>(hDevice);
        pBase->ModuleBegin(h, 1, -1, 1, 0);
        pBase->AddTopic("Block", 0, "K1", 64, 64);
        pBase->ModuleEnd();
        pBase->EnableItems();
        for (CTagItem item : items)
            EXPECT_EQ(pBase->InsertItem(&item, "K1"), TAG_INSERT_OK) << item.m_szName;
        return pBase->FindEquipment(h);
    }
    HTREEITEM TopicItem(CTagEquipment* pEquipment) { return pEquipment->m_topics.front()->m_hItem; }

    std::vector<std::string> m_printed;
    std::vector<ST_FILE_DIALOG> m_fileRequests;
    std::string m_strFileAnswer;
    PrintFileHandler m_previousPrint;
    FileDialogHandler m_previousFile;
};

TEST_F(MainWindowTest, StartShowsMaximisedFrameStatesAndMessages)
{
    QMainWindow* w = Frame().GetMainWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isMaximized());
    EXPECT_EQ(Frame().GetFirstUpdate(), 1);
    FirstUpdate();
    EXPECT_EQ(Frame().GetFirstUpdate(), 0);
    EXPECT_EQ(Pane(1), "Configuration:  Read/Write");
    EXPECT_EQ(PaneColour(1), 0x00C000u);
    EXPECT_EQ(Pane(2), "Communication Mode:  Offline");
    EXPECT_EQ(Pane(3), "Module State:   Unknown");
    // The keyboard panes read as English and still show in a window of 800 pixels.
    EXPECT_EQ(Pane(4), "CAPS");
    EXPECT_EQ(Pane(6), "SCRL");
    {
        CStatusBar& bar = Frame().GetStatus();
        int cxFixed = 0;
        for (int i = 1; i < 7; ++i) {
            UINT nID = 0, nStyle = 0;
            int cx = 0;
            bar.GetPaneInfo(i, nID, nStyle, cx);
            cxFixed += cx;
        }
        EXPECT_LT(cxFixed, 720); // pane 0 keeps some of a window 800 pixels wide
    }
    EXPECT_TRUE(Logged("Normal mode"));
    EXPECT_TRUE(Logged("Configuration loaded  "));
    // The first update opened module 1, channel 0.
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetTitle().str(), "Configuration module 1 channel 0");
    EXPECT_TRUE(Called("A UserConfigOpen 1 0 2 tree=set flag=set tags=set")) << ::testing::PrintToString(Calls());
    // The message view shows the kept records.
    CListCtrl& list = Frame().GetMessageView()->GetListCtrl();
    ASSERT_GE(list.GetItemCount(), 2);
    EXPECT_EQ(list.GetItemText(0, 2).str(), "Normal mode");
    Shot(w, "main-start.png");
    // The configuration tree completed the folder's description, named after the folder.
    const std::string strDesc = (std::filesystem::path(m_pApp->GetConfigDirectory()) / "DescCnf.ini").string();
    char szValue[100] = {};
    GetPrivateProfileString("desccnf", "Create", "", szValue, sizeof szValue, strDesc.c_str());
    const std::string strCreate = szValue;
    EXPECT_EQ(strCreate.size(), 10u) << "dd.mm.yyyy";
    GetPrivateProfileString("desccnf", "Modif", "", szValue, sizeof szValue, strDesc.c_str());
    EXPECT_EQ(std::string(szValue), strCreate);
    GetPrivateProfileString("desccnf", "Description", "", szValue, sizeof szValue, strDesc.c_str());
    const std::string strFolder =
        (std::filesystem::path(m_pApp->GetConfigDirectory()) / "").lexically_normal().parent_path().filename().string();
    EXPECT_EQ(std::string(szValue), "Description Configuration " + strFolder);
    // The first update runs once.
    Frame().OnIdleUpdateCmdUI();
    EXPECT_EQ(m_pApp->GetDocTemplate()->GetDocumentCount(), 1);
}

// Exit hides the window and ends the program's event loop, once.
TEST_F(MainWindowTest, ExitEndsTheMainLoop)
{
    QMainWindow* w = Frame().GetMainWindow();
    ASSERT_NE(w, nullptr);
    FirstUpdate();
    int nEnded = 0;
    m_pApp->SetEndMainLoopFunction([&nEnded] { ++nEnded; });
    Frame().SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
    EXPECT_TRUE(QTest::qWaitFor([&nEnded] { return nEnded > 0; }, 5000)) << "the main loop was not ended";
    m_pApp->SetEndMainLoopFunction(nullptr);
    EXPECT_EQ(nEnded, 1);
    EXPECT_FALSE(w->isVisible());
}

// File > Exit, or the picture mode's end, while the first update opens the first channel and its
// EDS loads let the waiting messages run: the close waits until the channel window is open.
TEST_F(MainWindowTest, AnExitWhileTheFirstChannelOpensWaitsForIt)
{
    Request("pump\n");
    QMainWindow* w = Frame().GetMainWindow();
    ASSERT_NE(w, nullptr);
    int nEnded = 0;
    m_pApp->SetEndMainLoopFunction([&nEnded] { ++nEnded; });
    Frame().PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
    Frame().OnIdleUpdateCmdUI();
    EXPECT_EQ(nEnded, 0);
    EXPECT_EQ(Frame().GetFirstUpdate(), 0);
    ASSERT_NE(Doc(), nullptr);
    EXPECT_EQ(Doc()->GetTitle().str(), "Configuration module 1 channel 0");
    EXPECT_TRUE(QTest::qWaitFor([&nEnded] { return nEnded > 0; }, 5000)) << "the main loop was not ended";
    m_pApp->SetEndMainLoopFunction(nullptr);
    EXPECT_EQ(nEnded, 1);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(m_pApp->GetDocTemplate()->GetDocumentCount(), 0);
    // The close came after the opening: it never asked as if the user left the channel being opened.
    EXPECT_FALSE(BoxShown("opening the selected protocol configuration"));
}

TEST_F(MainWindowTest, OnlineStateColoursAndTexts)
{
    FirstUpdate();
    const COLORREF crDefault = PaneColour(0);
    struct
    {
        DWORD dwMode, dwState, dwDiag;
        const char *pszMode, *pszState, *pszAccess;
        COLORREF crMode, crState, crAccess;
    } const cases[] = {
        {2, 3, 0, "Communication Mode:  Online", "Module State:   Run", "Configuration:  Read/Write", 0x00FFFF, 0x00C000,
         0x00C000},
        {3, 4, 1, "Communication Mode:  Different", "Module State:   No Link", "Configuration:  Read Only", crDefault,
         0x3200FF, 0x00FFFF},
        {4, 2, 0, "Communication Mode:  Diag", "Module State:   Stop", "Configuration:  Read/Write", 0x00C000, 0x00FFFF,
         0x00C000},
        {1, 1, 0, "Communication Mode:  Offline", "Module State:   Started", "Configuration:  Read/Write", crDefault,
         0x00FFFF, 0x00C000},
    };
    for (const auto& c : cases) {
        // The plug-in reports through the callback it got in its channel record.
        ConfigInfoSetOnlineState(c.dwMode, c.dwState, c.dwDiag);
        EXPECT_EQ(Pane(2), c.pszMode);
        EXPECT_EQ(Pane(3), c.pszState);
        EXPECT_EQ(Pane(1), c.pszAccess);
        EXPECT_EQ(PaneColour(2), c.crMode) << c.pszMode;
        EXPECT_EQ(PaneColour(3), c.crState) << c.pszState;
        EXPECT_EQ(PaneColour(1), c.crAccess) << c.pszAccess;
        ASSERT_NE(ChanTree(), nullptr);
        EXPECT_EQ(ChanTree()->GetDiagnosticFlag(), int(c.dwDiag));
    }
    ConfigInfoSetOnlineState(2, 3, 0);
    Shot(Frame().GetMainWindow(), "main-online.png");
}

TEST_F(MainWindowTest, ConfigurationTreeModulesAddAndDelete)
{
    CTreeCtrl& tree = Tree().GetTreeCtrl();
    CMainConfigView::ST_NODE* pModule = Tree().FindBoardNode(1);
    ASSERT_NE(pModule, nullptr);
    EXPECT_EQ(tree.GetItemText(pModule->hItem).str(), "Module 1:  192.168.001.010");
    EXPECT_EQ(Tree().GetChannelProtocol(1, 0), int(PROTO_A));
    EXPECT_EQ(Tree().GetChannelProtocol(1, 5), -1);
    FirstUpdate();

    // Add: the sheet lists board types with a channel; the catalogue allows two modules.
    tree.SelectItem(pModule->hItem);
    EXPECT_TRUE(Tree().CanAddModule());
    AnswerModuleSheet(1);
    Tree().AddModule();
    ASSERT_EQ(Tree().CountModules(), 2);
    EXPECT_TRUE(Logged("Module added  "));
    EXPECT_FALSE(Tree().CanAddModule()) << "the catalogue's maximum is reached";
    tree.SelectItem(nullptr);
    EXPECT_FALSE(Tree().CanAddModule()) << "also with nothing selected";

    // Delete: only the last module, after 33001.
    tree.SelectItem(Tree().FindBoardNode(1)->hItem);
    EXPECT_FALSE(Tree().CanDeleteModule());
    EXPECT_FALSE(Enabled(ID_DESC_DELETE));
    tree.SelectItem(Tree().FindBoardNode(2)->hItem);
    EXPECT_TRUE(Tree().CanDeleteModule());
    m_answers[MB_OKCANCEL] = IDCANCEL;
    Tree().DeleteModule(TRUE);
    EXPECT_EQ(Tree().CountModules(), 2);
    EXPECT_EQ(BoxCount("Caution, a module deletion is irreversible."), 1);
    m_answers[MB_OKCANCEL] = IDOK;
    ClearCalls();
    Tree().DeleteModule(TRUE);
    EXPECT_EQ(Tree().CountModules(), 1);
    EXPECT_TRUE(Logged("Module deleted  "));
    EXPECT_TRUE(Called("A DeleteChannelConfig 2 0 0")) << ::testing::PrintToString(Calls());
}

TEST_F(MainWindowTest, ModuleSheetListsBoardTypesAndAsksBeforeATypeChange)
{
    FirstUpdate();
    std::vector<DWORD_PTR> types;
    OnNextModal([&types](QWidget* w) {
        auto* pSheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(w));
        auto* pPage = pSheet ? dynamic_cast<CPageBoard*>(pSheet->GetActivePage()) : nullptr;
        ASSERT_NE(pPage, nullptr);
        for (int r = 0; r < pPage->m_list.GetItemCount(); ++r)
            types.push_back(pPage->m_list.GetItemData(r));
        Shot(w, "add-module.png");
        pSheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    CMainConfigView::ST_NODE* pModule = Tree().FindBoardNode(1);
    Tree().GetTreeCtrl().SelectItem(pModule->hItem);
    Tree().EditModuleProperties(pModule);
    EXPECT_EQ(types, (std::vector<DWORD_PTR>{1, 2}));
    // Another type: 33000 first; Cancel keeps the sheet, so nothing changes.
    m_answers[MB_OKCANCEL] = IDCANCEL;
    OnNextModal([](QWidget* w) {
        auto* pSheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(w));
        auto* pPage = dynamic_cast<CPageBoard*>(pSheet->GetActivePage());
        for (int r = 0; r < pPage->m_list.GetItemCount(); ++r)
            pPage->m_list.SetItemState(r, pPage->m_list.GetItemData(r) == 1 ? LVIS_SELECTED : 0, LVIS_SELECTED);
        pSheet->SendMessage(WM_COMMAND, IDOK, 0);
        if (w->isVisible())
            pSheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    Tree().EditModuleProperties(pModule);
    EXPECT_EQ(BoxCount("The type of the module is changed."), 1);
    EXPECT_EQ(Tree().FindBoardNode(1)->wBoardType, 2);
    // The same type asks nothing.
    AnswerModuleSheet(2);
    Tree().EditModuleProperties(Tree().FindBoardNode(1));
    EXPECT_EQ(BoxCount("The type of the module is changed."), 1);
}

// The first-byte and loop-back refusals hold for a module that keeps its own address (static
// mode, or a mode its channel has not reported yet); in Flash or BOOTP mode the address is taken.
// A message longer than the view: the Event column reaches the view's right edge whatever its width, and the
// message shows whole in the row's tip.
TEST_F(MainWindowTest, MessageViewFillsItsWidthAndTipsTheWholeMessage)
{
    CConfigEdit* pView = Frame().GetMessageView();
    pView->OnClear();
    const CString strLong = "File 002F000C04B20101.eds. E2E Advanced Adapter. Parameter "
                            "243_PARAM4_ETHERNETIP_EDS_20_CONNECTION1_0 not found in the EDS to create the "
                            "configuration part of the connection. A second sentence makes it longer than any view.";
    m_pApp->GetLogger().WriteMessage(strLong, 0);
    QTreeWidget* pTree = pView->GetListCtrl().GetTreeWidget();
    ASSERT_NE(pTree, nullptr);
    QMainWindow* w = Frame().GetMainWindow();
    for (int cx : {700, 1600}) {
        SCOPED_TRACE(cx);
        w->showNormal();
        w->resize(cx, 600);
        QApplication::processEvents();
        QHeaderView* pHeader = pTree->header();
        const int nLast = pHeader->count() - 1;
        ASSERT_EQ(pHeader->logicalIndex(nLast), nLast);
        EXPECT_EQ(pHeader->sectionViewportPosition(nLast) + pHeader->sectionSize(nLast), pTree->viewport()->width());
        // The long message's row (the start may still log after it on a busy machine).
        int nRow = -1;
        for (int r = 0; r < pView->GetListCtrl().GetItemCount(); ++r)
            if (pView->GetListCtrl().GetItemText(r, nLast).Find("longer than any view") >= 0)
                nRow = r;
        ASSERT_GE(nRow, 0);
        EXPECT_EQ(pTree->topLevelItem(nRow)->toolTip(nLast).toStdString(), strLong.str());
        if (cx == 1600)
            Shot(w, "message-view-wide.png");
    }
    // Sorted by the Event column, each row keeps the tip of its own text.
    m_pApp->GetLogger().WriteMessage("A short one", 2);
    pView->SortByColumn(pTree->columnCount() - 1);
    for (int r = 0; r < pView->GetListCtrl().GetItemCount(); ++r)
        EXPECT_EQ(pTree->topLevelItem(r)->toolTip(pTree->columnCount() - 1).toStdString(),
                  pView->GetListCtrl().GetItemText(r, pTree->columnCount() - 1).str());
    w->showMaximized();
}

// The date and level columns hold their texts whole: each is as wide as what its cells need as drawn
// (the date ends in spaces, and English dates are longer than French ones).
TEST_F(MainWindowTest, MessageViewDateAndLevelColumnsShowTheirTextsWhole)
{
    CConfigEdit* pView = Frame().GetMessageView();
    pView->OnClear();
    m_pApp->GetLogger().WriteMessage("An error", 0);
    m_pApp->GetLogger().WriteMessage("A warning", 1);
    m_pApp->GetLogger().WriteMessage("A note", 2);
    QTreeWidget* pTree = pView->GetListCtrl().GetTreeWidget();
    ASSERT_NE(pTree, nullptr);
    ASSERT_GE(pTree->columnCount(), 3);
    QApplication::processEvents();
    for (int r = 0; r < pTree->topLevelItemCount(); ++r)
        for (int c = 0; c + 1 < pTree->columnCount(); ++c) {
            const QModelIndex index = pTree->model()->index(r, c);
            EXPECT_LE(pTree->sizeHintForIndex(index).width(), pTree->header()->sectionSize(c))
                << "row " << r << ", column " << c << ": \"" << index.data().toString().toStdString() << "\"";
        }
}

TEST_F(MainWindowTest, ModuleSheetChecksTheAddressClassOnlyInStaticMode)
{
    FirstUpdate();
    const struct {
        const char* pszMode;
        const char* pszMask; // as the channel reports it
        BYTE byAddress[4];
        const char* pszRefusal; // nullptr: taken
    } aCases[] = {
        {"Static", "", {0, 1, 2, 3}, "The IP address is not correct."},
        {"", "", {127, 1, 2, 3}, "The IP address cannot be a loopback"},
        {"Static", "", {224, 1, 2, 3}, "The IP address is not correct."},
        {"BOOTP", "", {0, 1, 2, 3}, nullptr},
        {"Flash", "", {127, 1, 2, 3}, nullptr},
        // The broadcast of the module's network, under the mask its channel reported.
        {"Static", "255.255.255.000", {10, 78, 0, 255}, "Broadcast address is not allowed as IP Address."},
        {"Static", "255.255.000.000", {10, 78, 255, 255}, "Broadcast address is not allowed as IP Address."},
        {"Static", "255.255.000.000", {10, 78, 0, 255}, nullptr},
        {"Static", "", {10, 78, 0, 255}, nullptr}, // no mask reported yet
        {"BOOTP", "255.255.255.000", {10, 78, 0, 255}, nullptr},
    };
    for (const auto& c : aCases) {
        SCOPED_TRACE(std::string(c.pszMode) + " " + c.pszMask + " " + std::to_string(c.byAddress[0]) + "." +
                     std::to_string(c.byAddress[3]));
        m_pApp->SetCurrentChannel(1, 0, m_pApp->GetCurrentProtocol());
        CHostChannelStatus status;
        status.strAddressMode = c.pszMode;
        status.strIpMask = c.pszMask;
        status.dwKind = 1;
        ConfigInfoSetChannelStatus(&status);
        const BYTE* pbyAddress = c.byAddress;
        OnNextModal([pbyAddress](QWidget* w) {
            auto* pSheet = dynamic_cast<CPropertySheet*>(CWnd::FromHandlePermanent(w));
            auto* pPage = pSheet ? dynamic_cast<CPageBoard*>(pSheet->GetActivePage()) : nullptr;
            ASSERT_NE(pPage, nullptr);
            CByteArray address;
            for (int i = 0; i < 4; ++i)
                address.Add(pbyAddress[i]);
            pPage->m_address.SetData(address);
            pSheet->SendMessage(WM_COMMAND, IDOK, 0);
            if (w->isVisible())
                pSheet->SendMessage(WM_COMMAND, IDCANCEL, 0);
        });
        const std::string strRefusal = c.pszRefusal ? c.pszRefusal : "";
        const int nBoxes = c.pszRefusal ? BoxCount(c.pszRefusal) : 0;
        const int nAll = BoxCount("");
        CMainConfigView::ST_NODE* pModule = Tree().FindBoardNode(1);
        Tree().EditModuleProperties(pModule);
        if (c.pszRefusal)
            EXPECT_EQ(BoxCount(c.pszRefusal) - nBoxes, 1);
        else
            EXPECT_EQ(BoxCount("") - nAll, 0);
        EXPECT_EQ(std::memcmp(Tree().FindBoardNode(1)->byIpAddress, c.byAddress, 4) == 0, c.pszRefusal == nullptr);
    }
}

TEST_F(MainWindowTest, HostModeAndPowerUserRights)
{
    FirstUpdate();
    CTreeCtrl& tree = Tree().GetTreeCtrl();
    m_pApp->SetLaunchMode(LAUNCH_TPF_IN);
    tree.SelectItem(Tree().FindBoardNode(1)->hItem);
    EXPECT_FALSE(Tree().CanAddModule());
    EXPECT_FALSE(Tree().CanDeleteModule());
    EXPECT_FALSE(Tree().CanEditProperties());
    int nMenus = 0;
    PopupMenuHandler previous = SetPopupMenuHandler([&nMenus](const CMenu&, CPoint) {
        ++nMenus;
        return 0u;
    });
    Tree().ShowContextMenu();
    EXPECT_EQ(nMenus, 0) << "no context menu in host mode";
    EXPECT_FALSE(Enabled(ID_EXPORT_XSY));
    // Selecting a channel still opens it.
    Frame().CloseAllChannels();
    ASSERT_EQ(m_pApp->GetDocTemplate()->GetDocumentCount(), 0);
    tree.SelectItem(Tree().FindBoardNode(1)->hItem);
    tree.SelectItem(tree.GetChildItem(Tree().FindBoardNode(1)->hItem));
    EXPECT_EQ(m_pApp->GetDocTemplate()->GetDocumentCount(), 1);

    // A power user opens channels but cannot change modules or reach the manager.
    m_pApp->SetLaunchMode(LAUNCH_STEP_DEV);
    m_pApp->SetPowerUser(1);
    tree.SelectItem(Tree().FindBoardNode(1)->hItem);
    EXPECT_FALSE(Tree().CanAddModule());
    EXPECT_FALSE(Tree().CanDeleteModule());
    EXPECT_FALSE(Tree().CanEditProperties());
    EXPECT_FALSE(Tree().CanOpenConfigurationManager());
    EXPECT_FALSE(Enabled(ID_CONFIGURATION_MANAGER));
    SetPopupMenuHandler([&nMenus](const CMenu& menu, CPoint) {
        ++nMenus;
        EXPECT_EQ(menu.GetMenuState(ID_CONTEXT_MANAGER, MF_BYCOMMAND) & MF_GRAYED, UINT(MF_GRAYED));
        return 0u;
    });
    Tree().ShowContextMenu();
    EXPECT_EQ(nMenus, 1);
    SetPopupMenuHandler(previous);
}

TEST_F(MainWindowTest, ChannelTreeRoutesCommandsToThePlugin)
{
    Request("devices 2\n");
    FirstUpdate();
    CTreeViewChan* pView = ChanTree();
    ASSERT_NE(pView, nullptr);
    CTreeCtrl& tree = pView->GetTreeCtrl();
    tree.SetFocus();
    ClearCalls();
    struct
    {
        int nKey;
        const char* pszCall;
    } const keys[] = {{Qt::Key_Delete, "A UserConfigOnCommand 20003"},
                      {Qt::Key_Space, "A UserConfigOnCommand 20005"},
                      {Qt::Key_F2, "A UserConfigOnCommand 20005"},
                      {Qt::Key_Insert, "A UserConfigOnCommand 20012"}};
    tree.SelectItem(tree.GetRootItem());
    for (const auto& k : keys) {
        ClearCalls();
        QTest::keyClick(tree.GetSafeHwnd(), static_cast<Qt::Key>(k.nKey));
        EXPECT_TRUE(Called(k.pszCall)) << k.pszCall << ::testing::PrintToString(Calls());
    }
    // Diagnostics on: Delete sends nothing.
    pView->SetDiagnosticFlag(1);
    ClearCalls();
    QTest::keyClick(tree.GetSafeHwnd(), Qt::Key_Delete);
    EXPECT_FALSE(Called("A UserConfigOnCommand 20003"));
    pView->SetDiagnosticFlag(0);

    // Go Online with changes asks 32090; Cancel sends nothing.
    m_pApp->GetSettings().SetModified(1);
    m_answers[MB_YESNOCANCEL | MB_ICONQUESTION] = IDCANCEL;
    ClearCalls();
    pView->RunCommand(ID_GO_ONLINE);
    EXPECT_EQ(BoxCount("Do you want to save the configuration before to go online?"), 1);
    EXPECT_FALSE(Called("A UserConfigOnCommand 20014"));
    EXPECT_EQ(m_pApp->GetSavePromptId(), 32083);
    m_pApp->GetSettings().SetModified(0);

    // 20009 stays disabled while the plug-in says 20015 is unavailable.
    Request("devices 2\nunsupported 20015\n");
    EXPECT_FALSE(pView->IsCommandEnabled(ID_DIAGNOSTIC));
    Request("devices 2\n");
    EXPECT_TRUE(pView->IsCommandEnabled(ID_DIAGNOSTIC));

    // A device node reads its name; 20013 twice gives the first state back.
    HTREEITEM hScanner = tree.GetRootItem();
    HTREEITEM hDevice = tree.GetChildItem(hScanner);
    ASSERT_NE(hDevice, nullptr);
    HTREEITEM hOwn = tree.GetChildItem(hDevice);
    ASSERT_NE(pView->OwnNodeOf(hOwn), nullptr);
    EXPECT_EQ(pView->OwnNodeOf(hOwn)->GetType(), 10001);
    EXPECT_EQ(pView->OwnNodeOf(hDevice), nullptr) << "the plug-in's data is never read as ours";
    CString strText = Doc()->GetTagDatabase()->GetNodeText(tree.GetItemData(hOwn));
    EXPECT_EQ(strText.Left(33).str(), "Item Configuration  Device Name: ");
    auto expanded = [&] {
        std::vector<bool> v;
        for (HTREEITEM h = tree.GetChildItem(hScanner); h; h = tree.GetNextSiblingItem(h))
            v.push_back(tree.GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED);
        v.push_back(tree.GetItemState(hScanner, TVIS_EXPANDED) & TVIS_EXPANDED);
        return v;
    };
    for (HTREEITEM h = tree.GetChildItem(hScanner); h; h = tree.GetNextSiblingItem(h))
        tree.Expand(h, TVE_EXPAND);
    const std::vector<bool> before = expanded();
    EXPECT_EQ(before, (std::vector<bool>{true, true, true}));
    pView->RunCommand(ID_TOGGLE_DEVICES); // the first use collapses the devices
    EXPECT_EQ(expanded(), (std::vector<bool>{false, false, true}));
    pView->RunCommand(ID_TOGGLE_DEVICES);
    EXPECT_EQ(expanded(), before);
    Shot(Frame().GetMainWindow(), "main-channel.png");
}

// A save that ends old after the channel's files were written (the plug-in then says the channel is saved)
// leaves modified what was modified before it: Go Online, Close and File > Exit ask as before the save.
TEST_F(MainWindowTest, ASaveRolledBackAfterTheChannelWasWrittenLeavesItModified)
{
    FirstUpdate();
    CTreeViewChan* pView = ChanTree();
    ASSERT_NE(pView, nullptr);
    const std::filesystem::path config = m_pApp->GetConfigDirectory();
    const std::string strListing = (config / "protocol configuration.lst").string();
    const std::filesystem::path settings = config / "configuration.ini";
    const auto listingFull = [&] {
        tarvic::SetFileFaultHook([strListing](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
            return enOp == tarvic::EN_FILE_OP::Write && strPath == strListing ? ENOSPC : 0;
        });
    };
    const std::string strFull = "An error occurs during saving: the disk is full (no space left to write " + strListing +
                                "). The configuration is not saved: free some space on that disk, then save again.  ";
    const struct
    {
        const char* pszWhat;
        bool bChannel; // the channel is modified before the save (else the settings are)
        std::function<void()> fail, undo;
        std::string strSaid;
    } cases[] = {
        {"the disk full at the listing", true, listingFull, [] { tarvic::SetFileFaultHook({}); }, strFull},
        {"the settings not written", true,
         [&] {
             std::filesystem::remove(settings);
             std::filesystem::create_directory(settings); // a folder where the file goes
         },
         [&] { std::filesystem::remove(settings); },
         "An error occurs during saving. The configuration is not saved.  "},
        {"the disk full at the listing, the settings changed", false, listingFull, [] { tarvic::SetFileFaultHook({}); },
         strFull},
    };
    int nEnded = 0;
    m_pApp->SetEndMainLoopFunction([&nEnded] { ++nEnded; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        // The plug-in's save clears its flag, as the real one does.
        Request(c.bChannel ? "saving clears\n" : "saving clears\nmodified 0\n");
        m_pApp->GetSettings().SetModified(c.bChannel ? 0 : 1);
        ASSERT_TRUE(Frame().IsConfigurationModified());
        c.fail();
        ClearCalls();
        Command(ID_SAVE);
        c.undo();
        EXPECT_TRUE(Called("A UserConfigSave")) << "the channel was written first";
        const auto& records = m_pApp->GetLogger().GetRecords();
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().strText.str(), c.strSaid);
        EXPECT_EQ(Doc()->IsModified(), c.bChannel);
        EXPECT_EQ(m_pApp->GetSettings().IsModified(), c.bChannel ? 0 : 1);
        // Each asks, and Cancel leaves all as it is.
        m_answers[MB_YESNOCANCEL | MB_ICONQUESTION] = IDCANCEL;
        m_boxes.clear();
        pView->RunCommand(ID_GO_ONLINE);
        EXPECT_EQ(BoxCount("Do you want to save the configuration before to go online?"), 1);
        EXPECT_FALSE(Called("A UserConfigOnCommand 20014"));
        Command(ID_CLOSE_PROTOCOL_VIEW);
        EXPECT_EQ(ChanTree(), pView) << "the channel stays open";
        Command(ID_APP_EXIT); // a close posted to the frame
        Pump();
        EXPECT_EQ(BoxCount("Save modifications ?"), 2);
        EXPECT_EQ(nEnded, 0);
        // A save that goes through saves it all.
        Command(ID_SAVE);
        EXPECT_FALSE(Frame().IsConfigurationModified());
    }
    m_pApp->SetEndMainLoopFunction(nullptr);
}

// The channel window closed with the configuration changed, by Ctrl+F4 in its tree, by its close button
// and by the menu's Close: Cancel to "Save modifications ?" keeps it, shown and active with its channel,
// and the configuration tree's channel still brings it forward; Yes (saving first) or No then closes it.
TEST_F(MainWindowTest, CancelToTheSaveQuestionKeepsTheChannelWindow)
{
    Request("devices 2\n");
    FirstUpdate();
    ASSERT_NE(Child(), nullptr);
    QMdiArea* pArea = Frame().GetMdiArea();
    ASSERT_NE(pArea, nullptr);
    const auto window = [this] { return Child() ? qobject_cast<QMdiSubWindow*>(Child()->GetSafeHwnd()) : nullptr; };
    // The close button: in the menu bar's corner while the window is maximised, else on its title bar.
    const auto clickCloseButton = [&] {
        QMdiSubWindow* s = window();
        ASSERT_NE(s, nullptr);
        auto* pBar = qobject_cast<QMenuBar*>(Frame().GetMainWindow()->menuWidget());
        QWidget* pControls = pBar ? pBar->cornerWidget(Qt::TopRightCorner) : nullptr;
        if (s->isMaximized() && pControls != nullptr && pControls->isVisible()) {
            // The rightmost of the window's buttons there.
            QTest::mouseClick(pControls, Qt::LeftButton, {}, QPoint(pControls->width() - 4, pControls->height() / 2));
            return;
        }
        QStyleOptionTitleBar opt;
        opt.initFrom(s);
        opt.rect = QRect(0, 0, s->width(), s->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, s));
        opt.titleBarFlags = s->windowFlags();
        opt.titleBarState = static_cast<int>(s->windowState());
        opt.subControls = QStyle::SC_All;
        const QRect r = s->style()->subControlRect(QStyle::CC_TitleBar, &opt, QStyle::SC_TitleBarCloseButton, s);
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(s, Qt::LeftButton, {}, r.center());
    };
    const struct
    {
        const char* pszHow;
        std::function<void()> close;
        int nClosing; // the answer that then closes it
    } ways[] = {
        {"ctrl-f4",
         [&] {
             CTreeCtrl& tree = ChanTree()->GetTreeCtrl();
             tree.SetFocus();
             QTest::keyClick(tree.GetSafeHwnd(), Qt::Key_F4, Qt::ControlModifier);
         },
         IDYES},
        {"close-button", clickCloseButton, IDNO},
        {"menu", [&] { Command(ID_CLOSE_PROTOCOL_VIEW); }, IDYES},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.pszHow);
        if (Child() == nullptr)
            Frame().OpenChannel(1, 0, PROTO_A);
        Pump();
        ASSERT_NE(window(), nullptr);
        m_pApp->GetSettings().SetModified(1);
        for (const int nAnswer : {static_cast<int>(IDCANCEL), way.nClosing}) {
            m_answers[MB_YESNOCANCEL] = nAnswer;
            m_answers[MB_YESNOCANCEL | MB_ICONQUESTION] = nAnswer;
            m_boxes.clear();
            QMdiSubWindow* s = window();
            ClearCalls();
            way.close();
            Pump();
            EXPECT_EQ(BoxCount("Save modifications ?"), 1);
            if (nAnswer != IDCANCEL) {
                Pump();
                EXPECT_EQ(Child(), nullptr) << "Yes and No close it";
                for (QMdiSubWindow* pLeft : pArea->subWindowList())
                    EXPECT_FALSE(pLeft->isVisible());
                // Yes saved the channel first.
                EXPECT_EQ(Called("A UserConfigSave"), nAnswer == IDYES);
                break;
            }
            ASSERT_NE(Child(), nullptr);
            EXPECT_EQ(window(), s);
            EXPECT_TRUE(s->isVisible()) << "the window stays";
            EXPECT_EQ(pArea->activeSubWindow(), s);
            ASSERT_NE(ChanTree(), nullptr);
            EXPECT_TRUE(ChanTree()->GetTreeCtrl().GetSafeHwnd()->isVisible());
            EXPECT_NE(ChanTree()->GetTreeCtrl().GetRootItem(), nullptr) << "it shows its channel";
            Shot(Frame().GetMainWindow(), (std::string("channel-close-cancel-") + way.pszHow + ".png").c_str());
            // The configuration tree's channel brings the same window forward.
            EXPECT_EQ(Frame().OpenChannel(1, 0, PROTO_A), 1);
            Pump();
            EXPECT_EQ(window(), s);
            EXPECT_TRUE(s->isVisible());
        }
    }
}

// Two channels, or a channel and the settings, changed when the save ends old after the channels were
// written: each stays modified, whichever window is active, and the next save writes every channel.
// The windows keep one channel open; the second is opened through the document template.
TEST_F(MainWindowTest, ASaveOfSeveralChangedChannelsRolledBackLeavesEachModified)
{
    FirstUpdate();
    ASSERT_NE(Doc(), nullptr);
    CDocChan* pFirst = Doc();
    const std::string strListing = (std::filesystem::path(m_pApp->GetConfigDirectory()) / "protocol configuration.lst").string();
    const struct
    {
        const char* pszWhat;
        bool bTwoChannels;
        bool bSettings;
        bool bFirstActive; // the first channel's window is the active one
    } cases[] = {
        {"two modules, the first window active", true, false, true},
        {"two modules, the second window active", true, false, false},
        {"two modules and the settings", true, true, true},
        {"a module and the settings", false, true, true},
    };
    int nEnded = 0;
    m_pApp->SetEndMainLoopFunction([&nEnded] { ++nEnded; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pszWhat);
        CDocChan* pSecond = nullptr;
        if (c.bTwoChannels) {
            m_pApp->SetCurrentChannel(2, 0, PROTO_A);
            m_pApp->OpenProtocolConfiguration();
            ASSERT_EQ(m_pApp->GetDocTemplate()->GetDocumentCount(), 2);
            pSecond = dynamic_cast<CDocChan*>(m_pApp->GetDocTemplate()->GetDocument(1));
            ASSERT_NE(pSecond, nullptr);
            ASSERT_EQ(m_pApp->GetDocTemplate()->GetDocument(0), pFirst);
        }
        CDocChan* pActive = c.bFirstActive || !pSecond ? pFirst : pSecond;
        pActive->GetFirstView()->GetParentFrame()->ActivateFrame();
        Pump();
        ASSERT_EQ(Doc(), pActive);
        CTreeViewChan* pView = ChanTree();
        ASSERT_NE(pView, nullptr);
        // Each channel has item changes of its own; the plug-in's save clears its flag.
        Request("saving clears\nmodified 0\n");
        pFirst->SetTagModified();
        if (pSecond)
            pSecond->SetTagModified();
        m_pApp->GetSettings().SetModified(c.bSettings ? 1 : 0);
        tarvic::SetFileFaultHook([strListing](tarvic::EN_FILE_OP enOp, const std::string& strPath) {
            return enOp == tarvic::EN_FILE_OP::Write && strPath == strListing ? ENOSPC : 0;
        });
        ClearCalls();
        Command(ID_SAVE);
        tarvic::SetFileFaultHook({});
        const auto saves = [this] {
            const std::vector<std::string> calls = Calls();
            return std::count(calls.begin(), calls.end(), std::string("A UserConfigSave"));
        };
        EXPECT_EQ(saves(), pSecond ? 2 : 1) << "every channel was written before the listing";
        EXPECT_TRUE(pFirst->IsModified());
        if (pSecond)
            EXPECT_TRUE(pSecond->IsModified());
        EXPECT_EQ(m_pApp->GetSettings().IsModified(), c.bSettings ? 1 : 0);
        // Go Online, Download and File > Exit ask, and Cancel leaves all as it is.
        m_answers[MB_YESNOCANCEL | MB_ICONQUESTION] = IDCANCEL;
        m_boxes.clear();
        ClearCalls();
        pView->RunCommand(ID_GO_ONLINE);
        pView->RunCommand(ID_DOWNLOAD);
        EXPECT_EQ(BoxCount("Do you want to save the configuration before to go online?"), 1);
        EXPECT_EQ(BoxCount("Do you want to save the configuration before to download it in the module?"), 1);
        EXPECT_FALSE(Called("A UserConfigOnCommand 20014"));
        EXPECT_FALSE(Called("A UserConfigOnCommand 20016"));
        Command(ID_APP_EXIT);
        Pump();
        EXPECT_EQ(BoxCount("Save modifications ?"), 1);
        EXPECT_EQ(nEnded, 0);
        // The next save writes every channel and leaves nothing modified.
        ClearCalls();
        Command(ID_SAVE);
        EXPECT_EQ(saves(), pSecond ? 2 : 1);
        EXPECT_TRUE(Logged("Configuration saved.  "));
        EXPECT_FALSE(pFirst->IsModified());
        if (pSecond) {
            EXPECT_FALSE(pSecond->IsModified());
            pSecond->OnCloseDocument();
        }
        EXPECT_FALSE(Frame().IsConfigurationModified());
        m_pApp->GetLogger().Clear();
    }
    m_pApp->SetEndMainLoopFunction(nullptr);
}

// File > Exit while a sheet opened from the channel tree is open (a script reaches the menu then): the
// channels close under the sheet, and the tree's command, once the sheet ends, leaves its gone view alone.
TEST_F(MainWindowTest, AnExitWhileATreeSheetIsOpenEndsTheCommandWithoutItsView)
{
    Request("devices 2\nsheet\nmodified 0\n");
    FirstUpdate();
    CTreeViewChan* pView = ChanTree();
    ASSERT_NE(pView, nullptr);
    CTreeCtrl& tree = pView->GetTreeCtrl();
    tree.SelectItem(tree.GetRootItem());
    int nEnded = 0;
    m_pApp->SetEndMainLoopFunction([&nEnded] { ++nEnded; });
    bool bAnswered = false;
    OnNextModal([this, &nEnded, &bAnswered](QWidget* pSheet) {
        QPointer<QWidget> w = pSheet;
        Frame().SendMessage(WM_COMMAND, ID_APP_EXIT, 0);
        EXPECT_TRUE(QTest::qWaitFor([&nEnded] { return nEnded > 0; }, 60000)) << "the main loop was not ended";
        EXPECT_EQ(m_pApp->GetDocTemplate()->GetDocumentCount(), 0) << "the channel closed under the sheet";
        if (auto* pDlg = w ? dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(w)) : nullptr)
            pDlg->EndDialog(IDCANCEL);
        bAnswered = true;
    });
    // The node's Properties, as Space or a double click runs it.
    pView->RunCommand(ID_TREE_PROPERTIES);
    m_pApp->SetEndMainLoopFunction(nullptr);
    EXPECT_TRUE(bAnswered);
    EXPECT_TRUE(Called("A sheet ended 2")) << ::testing::PrintToString(Calls());
    EXPECT_EQ(nEnded, 1);
    EXPECT_EQ(ChanTree(), nullptr);
}

TEST_F(MainWindowTest, PluginMenuReplacesTheFifthEntryOfASevenEntryMenu)
{
    FirstUpdate();
    CTreeViewChan* pView = ChanTree();
    ASSERT_NE(pView, nullptr);
    // The active channel's menu bar carries the plug-in's popup at position 4.
    CMenu* pMenu = Frame().GetMenu();
    ASSERT_EQ(pMenu, Frame().GetChannelMenu());
    CString str;
    pMenu->GetMenuString(4, str, MF_BYPOSITION);
    EXPECT_EQ(str.str(), "De&vices");
    // A menu of seven entries loses its fifth to the popup.
    auto names = [](CMenu& menu) {
        std::vector<std::string> v;
        for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
            CString s;
            menu.GetMenuString(static_cast<UINT>(i), s, MF_BYPOSITION);
            v.push_back(s.str());
        }
        return v;
    };
    CMenu seven;
    seven.CreateMenu();
    for (const char* psz : {"A", "B", "C", "D", "E", "F", "G"})
        seven.AppendMenu(MF_STRING, 1, psz);
    pView->InstallPluginMenu(&seven);
    EXPECT_EQ(names(seven), (std::vector<std::string>{"A", "B", "C", "D", "De&vices", "F", "G"}));
    // Another count keeps every entry.
    CMenu six;
    six.CreateMenu();
    for (const char* psz : {"A", "B", "C", "D", "E", "F"})
        six.AppendMenu(MF_STRING, 1, psz);
    pView->InstallPluginMenu(&six);
    EXPECT_EQ(names(six), (std::vector<std::string>{"A", "B", "C", "D", "De&vices", "E", "F"}));
    // Tips of the tree commands come from the plug-in.
    CString strTip;
    EXPECT_TRUE(Frame().GetToolTipText(ID_GO_ONLINE, strTip));
    EXPECT_EQ(strTip.str(), "Go Online");
    EXPECT_TRUE(Frame().GetToolTipText(ID_SAVE, strTip));
    EXPECT_EQ(strTip.str(), "Save");
}

TEST_F(MainWindowTest, PluginTextsAndImagesAreChecked)
{
    Request("devices 1\nlongtext\nimage 99\n");
    FirstUpdate();
    CTreeViewChan* pView = ChanTree();
    ASSERT_NE(pView, nullptr);
    HTREEITEM hRoot = pView->GetTreeCtrl().GetRootItem();
    char szText[260] = {};
    NMTVDISPINFO info{};
    info.hdr.code = TVN_GETDISPINFO;
    info.item.mask = TVIF_TEXT | TVIF_IMAGE;
    info.item.hItem = hRoot;
    info.item.lParam = 1;
    info.item.pszText = szText;
    info.item.cchTextMax = sizeof szText;
    LRESULT lResult = 0;
    pView->OnNotify(0, reinterpret_cast<LPARAM>(&info), &lResult);
    EXPECT_EQ(std::strlen(szText), sizeof szText - 1) << "cut to the caller's buffer";
    EXPECT_EQ(info.item.iImage, -1) << "an index outside the list shows no image";
    Request("devices 1\nimage 3\n");
    pView->OnNotify(0, reinterpret_cast<LPARAM>(&info), &lResult);
    EXPECT_EQ(info.item.iImage, 3);
    EXPECT_EQ(std::string(szText), "node");
}

// The item listing names each device as the channel tree shows it: the plug-in gives its texts on demand.
TEST_F(MainWindowTest, ItemListingNamesDevicesWithTheirTreeTexts)
{
    Request("devices 2\n");
    FirstUpdate();
    ASSERT_NE(Doc(), nullptr);
    Doc()->GetTagDatabase()->WriteItemListing();
    const std::string strText =
        ReadFile(std::filesystem::path(m_pApp->GetConfigDirectory()) / "item configuration.lst");
    const std::string strRule = "\r\n----------------------------------------------------------------\r\n";
    int nBlocks = 0;
    for (size_t at = strText.find(strRule); at != std::string::npos; at = strText.find(strRule, at + 1)) {
        const std::string strNext = strText.substr(at + strRule.size(), 6);
        if (strNext.rfind("\r\n====", 0) == 0)
            break; // the totals
        EXPECT_EQ(strNext, "node\r\n") << "block " << nBlocks;
        ++nBlocks;
    }
    EXPECT_EQ(nBlocks, 2);
}

TEST_F(MainWindowTest, AClickOnABlockSelectsItAndShowsItsItems)
{
    FirstUpdate();
    ASSERT_NE(Child(), nullptr);
    CTagEquipment* pEquip = AddDevice({DeviceItem("Alpha", 0, 21, 0), DeviceItem("Words", 2, 0, 1, 2, 4)});
    ASSERT_NE(pEquip, nullptr);
    CTreeCtrl& tree = ChanTree()->GetTreeCtrl();
    const HTREEITEM hTopic = TopicItem(pEquip);
    tree.EnsureVisible(hTopic);
    // From another node, as a user comes to a block: the panes appear under the pointer's click.
    tree.SelectItem(tree.GetParentItem(hTopic));
    Pump();
    ASSERT_FALSE(Child()->ItemPanesShown());
    QTreeWidget* pTree = tree.GetTreeWidget();
    ASSERT_NE(pTree, nullptr);
    auto* pItem = reinterpret_cast<QTreeWidgetItem*>(hTopic);
    const QRect rc = pTree->visualItemRect(pItem);
    ASSERT_FALSE(rc.isEmpty());
    // Far right on the row: the tree narrows when the item panes come.
    const QPoint pt(std::max(rc.left() + 4, pTree->viewport()->width() - 8), rc.center().y());
    QTest::mouseMove(pTree->viewport(), pt);
    QTest::mousePress(pTree->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    QTest::mouseRelease(pTree->viewport(), Qt::LeftButton, Qt::NoModifier, pt);
    Pump();
    EXPECT_EQ(tree.GetSelectedItem(), hTopic);
    EXPECT_TRUE(Child()->ItemPanesShown());
    EXPECT_EQ(Child()->GetUpperList()->GetListCtrl().GetItemCount(), 1);
}

TEST_F(MainWindowTest, ItemListsShowSortRenameAndDelete)
{
    FirstUpdate();
    ASSERT_NE(Child(), nullptr);
    CTagEquipment* pEquip = AddDevice({DeviceItem("Alpha", 0, 21, 0), DeviceItem("beta", 1, 8, 0), DeviceItem("Gamma", 2, 16, 0),
                                       DeviceItem("Words", 2, 0, 1, 2, 4), DeviceItem("Locked", 1, 0, 0)});
    ASSERT_NE(pEquip, nullptr);
    for (CTagItem& item : pEquip->m_topics.front()->m_items)
        item.m_byIsReadOnly = std::strcmp(item.m_szName, "Locked") == 0;
    CTreeCtrl& tree = ChanTree()->GetTreeCtrl();
    EXPECT_FALSE(Child()->ItemPanesShown());
    tree.SelectItem(TopicItem(pEquip));
    EXPECT_TRUE(Child()->ItemPanesShown());
    EXPECT_TRUE(Frame().GetItemsToolBar().IsWindowVisible());
    CListViewTag* pUpper = Child()->GetUpperList();
    CListViewTag* pLower = Child()->GetLowerList();
    ASSERT_NE(pUpper, nullptr);
    ASSERT_NE(pLower, nullptr);
    CListCtrl& upper = pUpper->GetListCtrl();
    CListCtrl& lower = pLower->GetListCtrl();
    ASSERT_EQ(upper.GetItemCount(), 4);
    ASSERT_EQ(lower.GetItemCount(), 1);
    EXPECT_EQ(lower.GetItemText(0, 1).str(), "Array of 4 output words");
    // Each list names its own direction.
    for (auto [pList, pszHeading] : {std::pair{&upper, "Input Item Name"}, std::pair{&lower, "Output Item Name"}}) {
        char szHeading[40] = {};
        LVCOLUMN column{};
        column.mask = LVCF_TEXT;
        column.pszText = szHeading;
        column.cchTextMax = sizeof szHeading;
        ASSERT_TRUE(pList->GetColumn(0, &column));
        EXPECT_STREQ(szHeading, pszHeading);
    }
    Shot(Frame().GetMainWindow(), "main-items.png");

    // Bit 21 with alignment 2 and base 0: the root, then 1.5.
    CTagItem bit = DeviceItem("Bit", 0, 21, 0);
    EXPECT_EQ(CListViewTag::AddressText("%MW", bit, 0, 2).str(), "%MW1.5");
    EXPECT_EQ(CListViewTag::AddressText("%MW", DeviceItem("W", 2, 4, 0), 0, 2).str(), "%MW2");

    // The first click on the name sorts descending, the second ascending.
    pUpper->SortByColumn(0);
    EXPECT_EQ(upper.GetItemText(0, 0).str(), "Locked");
    EXPECT_EQ(upper.GetItemText(3, 0).str(), "Alpha");
    pUpper->SortByColumn(0);
    EXPECT_EQ(upper.GetItemText(0, 0).str(), "Alpha");
    EXPECT_EQ(upper.GetItemText(1, 0).str(), "beta");

    // Another item's name in any case: 7040.
    EXPECT_FALSE(pUpper->RenameItem(0, "GAMMA"));
    EXPECT_EQ(BoxCount("This item name already exists in the same device!"), 1);
    EXPECT_TRUE(pUpper->RenameItem(0, "Delta"));
    EXPECT_EQ(upper.GetItemText(0, 0).str(), "Delta");
    EXPECT_EQ(Doc()->GetTagModified(), 1);

    // Read-only and ordinary items selected: only the ordinary go, 180 once.
    for (int r = 0; r < upper.GetItemCount(); ++r)
        upper.SetItemState(r, LVIS_SELECTED, LVIS_SELECTED);
    m_answers[MB_YESNO] = IDYES;
    pUpper->DeleteItems();
    EXPECT_EQ(BoxCount("Some items cannot be deleted."), 1);
    ASSERT_EQ(upper.GetItemCount(), 1);
    EXPECT_EQ(upper.GetItemText(0, 0).str(), "Locked");

    // Add Item(s) from the input list: an output the sheet defines shows in the output list too.
    CListViewTag::SetItemSheetFunction([](CListViewTag& view, CTagItem*, BOOL) {
        view.GetTopic()->m_items.push_back(DeviceItem("Lamp", 0, 3, 1));
        return IDOK;
    });
    pUpper->AddItems();
    ASSERT_EQ(lower.GetItemCount(), 2);
    EXPECT_TRUE(lower.GetItemText(0, 0).str() == "Lamp" || lower.GetItemText(1, 0).str() == "Lamp");

    // Another node hides the lists and the item toolbar.
    tree.SelectItem(tree.GetRootItem());
    EXPECT_FALSE(Child()->ItemPanesShown());
    EXPECT_FALSE(Frame().GetItemsToolBar().IsWindowVisible());
    Child()->HideItemPanes();
    EXPECT_FALSE(Child()->ItemPanesShown());
}

TEST_F(MainWindowTest, ConversionSavesEachChannelOrStopsAtAFailure)
{
    FirstUpdate();
    Frame().CloseAllChannels();
    CConfigSettings& s = m_pApp->GetSettings();
    s.SetConverted(1);
    ClearCalls();
    Frame().ConvertConfiguration();
    EXPECT_EQ(BoxCount("This configuration has to be converted."), 1);
    EXPECT_TRUE(Called("A UserConfigSave")) << ::testing::PrintToString(Calls());
    EXPECT_EQ(BoxCount("The configuration conversion is finished!"), 1);
    EXPECT_EQ(s.IsConverted(), 0);
    EXPECT_TRUE(Logged("Updating configuration module 1 channel 0...  "));
    EXPECT_TRUE(Frame().IsWindowEnabled()) << "the progress window gave its owner back";

    // A channel that cannot be saved stops the conversion and keeps the older configuration.
    s.SetConverted(1);
    Request("fail UserConfigSave\n");
    m_boxes.clear();
    Frame().ConvertConfiguration();
    EXPECT_EQ(BoxCount("The configuration conversion is finished!"), 0);
    EXPECT_EQ(s.IsConverted(), 1);
    EXPECT_TRUE(Logged("The channel 0 of module 1 could not be saved: the conversion is stopped and the "
                       "configuration keeps its previous version.",
                       "Error        "));
}

TEST_F(MainWindowTest, RefusedConversionSuppressesSavingUntilAnotherIsChosen)
{
    FirstUpdate();
    Frame().CloseAllChannels();
    m_pApp->GetSettings().SetConverted(1);
    int nAsked = 0;
    m_pApp->SetSelectDlgFunction([&nAsked](int) { return ++nAsked < 3 ? 0 : 1; });
    m_answers[MB_OKCANCEL | MB_ICONQUESTION] = IDCANCEL;
    ClearCalls();
    Frame().ConvertConfiguration();
    EXPECT_EQ(m_pApp->IsSaveSuppressed(), 1);
    EXPECT_EQ(nAsked, 3);
    EXPECT_EQ(BoxCount("You have to choose another configuration."), 2);
    EXPECT_EQ(BoxCount("You must restart all the applications"), 1);
    EXPECT_FALSE(Called("A UserConfigSave"));
    EXPECT_TRUE(Frame().SaveAllModified()) << "suppressed saving reports success";
    m_pApp->SetSaveSuppressed(0);
}

TEST_F(MainWindowTest, XsyExportListingsAndPaneCycle)
{
    FirstUpdate();
    // XSY export: disabled while anything is modified and in host mode.
    m_pApp->GetSettings().SetModified(1);
    EXPECT_FALSE(Enabled(ID_EXPORT_XSY));
    m_pApp->GetSettings().SetModified(0);
    Request("modified 0\n");
    EXPECT_TRUE(Enabled(ID_EXPORT_XSY));
    m_strFileAnswer = (m_pathRoot / "out.XSY").string();
    Frame().OnExportXsy();
    ASSERT_EQ(m_fileRequests.size(), 1u);
    EXPECT_EQ(m_fileRequests[0].strFileName.str(), "Dravo.XSY");
    EXPECT_FALSE(m_fileRequests[0].bOpenFileDialog);
    EXPECT_EQ(m_fileRequests[0].strFilter.str(), "XSY (*.XSY)|*.XSY|");
    EXPECT_EQ(BoxCount("Error. The file is not copied."), 1) << "nothing saved yet to copy";
    WriteFile(std::filesystem::path(m_pApp->GetConfigDirectory()) / "Dravo.XSY", "xsy");
    Frame().OnExportXsy();
    EXPECT_EQ(ReadFile(m_strFileAnswer), "xsy");
    EXPECT_EQ(Frame().GetLastExportPath().str(), m_strFileAnswer);

    // Listings: a missing one says 33065; Print All prints only what exists.
    EXPECT_FALSE(CListingDlg::ShowListing(0, FALSE, FALSE));
    EXPECT_EQ(BoxCount("The listing file is not found!"), 1);
    WriteFile(std::filesystem::path(m_pApp->GetConfigDirectory()) / "item configuration.lst", "items");
    CListingDlg::PrintAll();
    ASSERT_EQ(m_printed.size(), 1u);
    EXPECT_NE(m_printed[0].find("item configuration.lst"), std::string::npos);
    EXPECT_TRUE(CListingDlg::ShowListing(1, FALSE, FALSE));
    ASSERT_FALSE(m_opened.empty());
    EXPECT_NE(m_opened.back().find("item configuration.lst"), std::string::npos);

    // Tab moves through the panes: configuration tree, channel tree, message view.
    Tree().SetFocus();
    Pump();
    Frame().OnNextPane();
    EXPECT_EQ(CView::FromFocus(CWnd::GetFocus()), ChanTree());
    Frame().OnNextPane();
    EXPECT_EQ(CView::FromFocus(CWnd::GetFocus()), Frame().GetMessageView());
}

TEST_F(MainWindowTest, ProgressAndMessageViewLimits)
{
    EXPECT_EQ(CWaitProgressDlg::PercentText(105, 0, 100).str(), "5%");
    EXPECT_EQ(CWaitProgressDlg::PercentText(100, 0, 100).str(), "100%");
    EXPECT_EQ(CWaitProgressDlg::PercentText(3, 0, 4).str(), "75%");
    {
        CWaitProgressDlg dlg;
        ASSERT_TRUE(dlg.Create(&Frame()));
        EXPECT_EQ(dlg.GetOwnerDisabled(), 1);
        EXPECT_FALSE(Frame().IsWindowEnabled());
        dlg.SetRange(0, 20);
        dlg.SetStep(1);
        dlg.SetStatus(IDS_UPDATING_CHANNEL, 1, 0);
        dlg.SetPos(9);
        Shot(dlg.GetSafeHwnd(), "progress.png");
        dlg.Destroy();
        EXPECT_TRUE(Frame().IsWindowEnabled());
    }
    // An owner that was already disabled stays so.
    Frame().EnableWindow(FALSE);
    {
        CWaitProgressDlg dlg;
        ASSERT_TRUE(dlg.Create(&Frame()));
        EXPECT_EQ(dlg.GetOwnerDisabled(), 0);
        dlg.Destroy();
        EXPECT_FALSE(Frame().IsWindowEnabled());
    }
    Frame().EnableWindow(TRUE);
    // 402 messages leave 401 rows.
    CConfigEdit* pView = Frame().GetMessageView();
    pView->OnClear();
    for (int i = 0; i < 402; ++i)
        m_pApp->GetLogger().WriteMessage(CString("message ") + std::to_string(i).c_str(), 2);
    EXPECT_EQ(pView->GetListCtrl().GetItemCount(), 401);
    EXPECT_EQ(pView->GetListCtrl().GetItemText(0, 2).str(), "message 1");
}

TEST_F(MainWindowTest, ToolCommandRunsLiterally)
{
    std::vector<std::string> started;
    ST_TOOL_INFO tool{};
    std::strcpy(tool.szName, "Tool");
    std::strcpy(tool.szCommand, "/nonexistent/tool;rm -rf x");
    CMainConfigView::ST_NODE node;
    node.nKind = CMainConfigView::NODE_TOOL;
    node.pTool = &tool;
    Tree().RunTool(&node);
    // The command is no shell line: the program named does not exist, so it is refused.
    EXPECT_EQ(BoxCount("Impossible to run /nonexistent/tool;rm -rf x."), 1);
}

TEST_F(MainWindowTest, SmallDialogs)
{
    FirstUpdate();
    CTagEquipment* pEquip = AddDevice({});
    ASSERT_NE(pEquip, nullptr);
    CTagDatabase* pBase = Doc()->GetTagDatabase();
    // A second device whose name the first may not take.
    HTREEITEM hOther = ChanTree()->GetTreeCtrl().InsertItem("other", TVI_ROOT);
    pBase->ModuleBegin(reinterpret_cast<TAG_EQUIP_HANDLE>(hOther), 2, -1, 1, 0);
    pBase->ModuleEnd();
    CString strOther = pBase->FindEquipment(reinterpret_cast<TAG_EQUIP_HANDLE>(hOther))->m_strName;

    // Properties: 14 characters at most; a name of another device gives 2010 and stays open.
    CDeviceNameDlg names(&Frame());
    names.m_strName = pEquip->m_strName;
    names.m_hEquip = pEquip->m_hEquip;
    names.m_pTagDatabase = pBase;
    std::string strTyped;
    bool bStayed = false;
    OnNextModal([&](QWidget* w) {
        CWnd* pDlg = CWnd::FromHandlePermanent(w);
        CWnd* pEdit = pDlg->GetDlgItem(5297);
        pEdit->SetWindowText("");
        pEdit->SetFocus();
        QTest::keyClicks(pEdit->GetSafeHwnd(), "ABCDEFGHIJKLMNOP");
        strTyped = pEdit->GetWindowText().str();
        Shot(w, "device-name.png");
        pEdit->SetWindowText(strOther);
        pDlg->SendMessage(WM_COMMAND, IDOK, 0);
        bStayed = w->isVisible();
        pEdit->SetWindowText("PUMP_1");
        pDlg->SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(names.DoModal(), IDOK);
    EXPECT_EQ(strTyped, "ABCDEFGHIJKLMN");
    EXPECT_TRUE(bStayed);
    EXPECT_EQ(BoxCount("Error: this device name already exists for another device."), 1);
    EXPECT_EQ(names.m_strName.str(), "PUMP_1");

    // Sort Device Library: the orders before the first 255; the current one changes nothing.
    CSortLibraryDlg sort(&Frame());
    int nRows = 0;
    OnNextModal([&](QWidget* w) {
        nRows = sort.m_list.GetItemCount();
        Shot(w, "sort-library.png");
        sort.SendMessage(WM_COMMAND, IDOK, 0);
    });
    ClearCalls();
    EXPECT_EQ(sort.DoModal(), IDOK);
    EXPECT_EQ(nRows, 3);
    EXPECT_EQ(sort.m_nChanged, 0);
    EXPECT_FALSE(Called("A EquipListSetFilter 1"));
    CSortLibraryDlg sort2(&Frame());
    OnNextModal([&](QWidget*) {
        sort2.m_list.SetItemState(1, 0, LVIS_SELECTED);
        sort2.m_list.SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
        sort2.SendMessage(WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(sort2.DoModal(), IDOK);
    EXPECT_EQ(sort2.m_nChanged, 1);
    EXPECT_TRUE(Called("A EquipListSetFilter 2"));

    // Preview or Print Listings: the devices listing is chosen first.
    WriteFile(std::filesystem::path(m_pApp->GetConfigDirectory()) / "protocol configuration.lst", "devices");
    CListingDlg listing(&Frame());
    OnNextModal([&](QWidget* w) {
        EXPECT_EQ(listing.IsDlgButtonChecked(5290), UINT(BST_CHECKED));
        Shot(w, "listing.png");
        listing.SendMessage(WM_COMMAND, 1004, 0);
        listing.SendMessage(WM_COMMAND, IDCANCEL, 0);
    });
    listing.DoModal();
    ASSERT_EQ(m_printed.size(), 1u);
    EXPECT_NE(m_printed[0].find("protocol configuration.lst"), std::string::npos);
}

TEST_F(MainWindowTest, ReloadOfANewerConfigurationSuppressesSaving)
{
    FirstUpdate();
    Frame().CloseAllChannels();
    WriteFile(std::filesystem::path(m_pApp->GetConfigDirectory()) / "configuration.ini",
              "[Version]\r\nVersion=99.0\r\nService_pack=0\r\n");
    m_pApp->SetSelectDlgFunction([](int) { return 0; });
    int nFlag = 7;
    m_pApp->GetSettings().Reload(&nFlag);
    EXPECT_EQ(nFlag, 0);
    EXPECT_EQ(m_pApp->IsSaveSuppressed(), 1);
    // The newer data is never written back in the older format.
    Tree().SelectFirstChannel();
    ClearCalls();
    Frame().OnSave();
    EXPECT_FALSE(Called("A UserConfigSave"));
    EXPECT_EQ(ReadFile(std::filesystem::path(m_pApp->GetConfigDirectory()) / "configuration.ini"),
              "[Version]\r\nVersion=99.0\r\nService_pack=0\r\n");
    m_pApp->SetSaveSuppressed(0);
}
