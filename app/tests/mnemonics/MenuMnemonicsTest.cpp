// One key per command in every menu of the program and its plug-in, in both languages, and in French the
// shortcut keys named as the system names them there ("Suppr", not "Del"): the program
// started with the real plug-in and a channel open, then every menu template the program, the plug-in and
// the Configuration Manager registered, every menu the program holds, the menu bar as the main window
// shows it, and the context menu each list and tree of the main window opens on a right click over its
// first row. The plug-in reads its
// language once a process, so each language is checked in a process of its own.
#include "../RealPluginFixture.h"

#include "MainConfigView.h"
#include "MainFrame.h"
#include "SelvaneTemplates.h"

#include "tarvic/MenuMnemonics.h"

#include "platform/Resource.h"
#include "platform/ui/DialogTemplate.h"
#include "platform/ui/Menu.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCursor>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <filesystem>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

#include <unistd.h>

namespace {

using tarvic::ST_MENU_TEXTS;

// The class of the program's window a widget belongs to ("CTreeViewChan"), for a context menu's name: the
// first window up from it that is not a window layer's inner part ("CListView::CInner").
CString OwnerName(QWidget* pWidget)
{
    for (QWidget* w = pWidget; w; w = w->parentWidget()) {
        if (CWnd* pWnd = CWnd::FromHandlePermanent(w)) {
            int nStatus = 0;
            char* pszName = abi::__cxa_demangle(typeid(*pWnd).name(), nullptr, nullptr, &nStatus);
            const CString strName = nStatus == 0 && pszName ? pszName : typeid(*pWnd).name();
            std::free(pszName);
            if (strName.Find("::") < 0)
                return strName;
        }
    }
    return pWidget->metaObject()->className();
}

void Pump()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class MenuMnemonicsTest : public RealPluginFixture
{
protected:
    // In the child process: the program in that language, its menus read, every fault written to standard
    // error; the exit code says whether there were any.
    [[noreturn]] void CheckLanguage(EN_LANGUAGE enLanguage)
    {
        const bool bFrench = enLanguage == LANGUAGE_FRENCH;
        SetSystem("sLanguage", bFrench ? "FRA" : "ENG");
        // The plug-in reads the French edition of its descriptions in French.
        const std::filesystem::path xml = m_pathInstall / "Device Library" / "EthernetIPxml";
        std::filesystem::copy(xml / "XML_UK", xml / "XML_FR", std::filesystem::copy_options::recursive);
        m_pApp = NewApp();
        bool bStarted = m_pApp->InitInstance();
        CMainFrame* pFrame = bStarted ? m_pApp->GetMainFrame() : nullptr;
        bStarted = pFrame != nullptr;
        std::vector<ST_MENU_TEXTS> menus;
        std::set<CString> shown;
        if (pFrame) {
            // A module with its channel: the channel's window brings the plug-in's menu into the bar.
            m_pApp->GetSettings().SetModuleType(2);
            m_pApp->GetSettings().SetProtocol(156);
            m_pApp->GetSettings().SetIpAddress({10, 1, 2, 3});
            pFrame->GetConfigView()->RebuildFromSettings();
            pFrame->OnIdleUpdateCmdUI();
            QMainWindow* pWindow = pFrame->GetMainWindow();
            pWindow->resize(1024, 768);
            pWindow->show();
            Pump();
            // The channel's bar: File, Description, Library, Network, the plug-in's Devices, Items, Help.
            bStarted = pFrame->GetActiveChannelTree() != nullptr && pWindow->menuBar()->actions().size() == 7;
            tarvic::CollectMenus(*pWindow->menuBar(), "the menu bar", menus);
            // Each menu of the bar as drawn, its keys underlined: gallery/menu-<language>-<n>.png.
            const std::filesystem::path shots = std::filesystem::path(TARVIC_BINARY_DIR) / "gallery";
            std::filesystem::create_directories(shots);
            int nMenu = 0;
            for (QAction* pAction : pWindow->menuBar()->actions()) {
                if (QMenu* pMenu = pAction->menu()) {
                    pMenu->adjustSize();
                    const std::string strFile =
                        std::string("menu-") + (bFrench ? "fr-" : "en-") + std::to_string(++nMenu) + ".png";
                    pMenu->grab().save(QString::fromStdString((shots / strFile).string()));
                }
            }

            // Each list and tree's context menu, answered with no command.
            CString strOwner;
            PopupMenuHandler previous = SetPopupMenuHandler([&](const CMenu& menu, CPoint) {
                const CString strName = "the context menu of " + strOwner;
                if (shown.insert(strName).second)
                    tarvic::CollectMenus(menu, strName, menus);
                return 0u;
            });
            auto rightClickEach = [&] {
                // Hidden ones too: the item list shows only for a block of items.
                for (QAbstractItemView* pView : pWindow->findChildren<QAbstractItemView*>()) {
                    QWidget* pViewport = pView->viewport();
                    const QModelIndex first = pView->model() ? pView->model()->index(0, 0) : QModelIndex();
                    const QRect rcFirst = first.isValid() ? pView->visualRect(first) : QRect();
                    const QPoint at = rcFirst.isValid() ? rcFirst.center() : pViewport->rect().center();
                    const QPoint global = pViewport->mapToGlobal(at);
                    QCursor::setPos(global);
                    strOwner = OwnerName(pView);
                    QContextMenuEvent event(QContextMenuEvent::Mouse, at, global);
                    QApplication::sendEvent(pViewport, &event);
                    Pump();
                }
            };
            // Each tab of the main window shown in turn (the library and the network detection share one
            // place).
            for (QTabWidget* pTabs : pWindow->findChildren<QTabWidget*>()) {
                for (int i = 0; i < pTabs->count(); ++i) {
                    pTabs->setCurrentIndex(i);
                    Pump();
                    rightClickEach();
                }
            }
            rightClickEach();
            SetPopupMenuHandler(previous);
            // The menus the program holds: the bar's with the plug-in's copy in it, the plug-in's own.
            const std::vector<ST_MENU_TEXTS> existing = tarvic::ExistingMenuTexts();
            menus.insert(menus.end(), existing.begin(), existing.end());
        }
        const bool bSelvane = LoadSelvaneTemplates(enLanguage);
        const std::vector<ST_MENU_TEXTS> registered = tarvic::RegisteredMenus();
        menus.insert(menus.end(), registered.begin(), registered.end());

        std::vector<CString> faults = tarvic::MenuMnemonicFaults(menus);
        if (bFrench)
            for (const CString& strFault : tarvic::FrenchShortcutFaults(menus))
                faults.push_back(strFault);
        for (const CString& strFault : faults)
            std::fprintf(stderr, "%s\n", strFault.GetString());
        for (const CString& strName : shown)
            std::fprintf(stderr, "shown: %s\n", strName.GetString());
        std::fprintf(stderr, "%s, %zu menus, %zu context menus shown\n",
                     bStarted ? "channel open" : "no channel open with the plug-in's menu", menus.size(), shown.size());
        std::fflush(stderr);
        // The configuration tree, the library, the network view, the channel tree, the item list and the
        // message view each showed theirs.
        ::_exit(bStarted && bSelvane && faults.empty() && shown.size() >= 6 ? 0 : 1);
    }
};

} // namespace

TEST_F(MenuMnemonicsTest, NoTwoCommandsOfAMenuShareAKeyInEnglish)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckLanguage(LANGUAGE_ENGLISH), ::testing::ExitedWithCode(0), "context menus shown");
}

TEST_F(MenuMnemonicsTest, NoTwoCommandsOfAMenuShareAKeyInFrench)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(CheckLanguage(LANGUAGE_FRENCH), ::testing::ExitedWithCode(0), "context menus shown");
}
