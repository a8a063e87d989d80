// The mnemonics of menus (Alt+key, or the key typed in an open menu): within one menu every command and
// sub-menu has a key of its own ('&' before it, "&&" being a plain '&'), compared without case. A menu is
// read as the program holds it (a CMenu, a menu template) or as the window shows it (a QMenuBar, a QMenu);
// each sub-menu is a menu of its own, named by the path of titles that opens it.
#pragma once

#include "tarvic/DialogMnemonics.h"

#include "platform/String.h"
#include "platform/ui/ExistingMenus.h"
#include "platform/ui/Menu.h"
#include "platform/ui/MenuTemplate.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QString>

#include <set>
#include <utility>
#include <vector>

namespace tarvic {

struct ST_MENU_TEXTS
{
    CString strMenu; // "menu 129 > File > Preferences", "the menu bar > File", ...
    std::vector<ST_WINDOW_TEXT> entries;
};

// A title without its '&' marks and accelerator, for a menu's name.
inline CString MenuTitle(const CString& strText)
{
    QString text = QString::fromUtf8(strText.GetString()).section(QLatin1Char('\t'), 0, 0);
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        plain += text[i];
    }
    return CString(plain.toUtf8().constData());
}

inline CString EntryName(bool bSubMenu, UINT nID)
{
    if (bSubMenu)
        return "sub-menu";
    CString str;
    str.Format("command %u", nID);
    return str;
}

// A CMenu and its sub-menus, as the program holds them.
inline void CollectMenus(const CMenu& menu, const CString& strName, std::vector<ST_MENU_TEXTS>& menus)
{
    ST_MENU_TEXTS own{strName, {}};
    for (int i = 0; i < menu.GetMenuItemCount(); ++i) {
        if (menu.GetMenuState(static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)
            continue;
        CString strText;
        menu.GetMenuString(static_cast<UINT>(i), strText, MF_BYPOSITION);
        CMenu* pSub = menu.GetSubMenu(i);
        own.entries.push_back({EntryName(pSub != nullptr, menu.GetMenuItemID(i)), strText});
        if (pSub)
            CollectMenus(*pSub, strName + " > " + MenuTitle(strText), menus);
    }
    menus.push_back(own);
}

// The items of a menu template and its sub-menus.
inline void CollectMenus(const std::vector<ST_MENU_ITEM>& items, const CString& strName,
                         std::vector<ST_MENU_TEXTS>& menus)
{
    ST_MENU_TEXTS own{strName, {}};
    for (const ST_MENU_ITEM& item : items) {
        if (item.nFlags & MF_SEPARATOR)
            continue;
        own.entries.push_back({EntryName(!item.items.empty(), item.nID), item.strText});
        if (!item.items.empty())
            CollectMenus(item.items, strName + " > " + MenuTitle(item.strText), menus);
    }
    menus.push_back(own);
}

// Every menu template registered so far (every id of 16 bits asked), the bar of each with its popups.
inline std::vector<ST_MENU_TEXTS> RegisteredMenus()
{
    std::vector<ST_MENU_TEXTS> menus;
    for (UINT nId = 1; nId <= 0xFFFF; ++nId) {
        ST_MENU_TEMPLATE tpl;
        if (!CMenuTemplates::Find(nId, tpl))
            continue;
        CString strName;
        strName.Format("menu %u", nId);
        // A bar of one popup is a context menu: only the popup shows, without its title.
        if (tpl.items.size() == 1 && !tpl.items[0].items.empty())
            CollectMenus(tpl.items[0].items, strName + " > " + MenuTitle(tpl.items[0].strText), menus);
        else
            CollectMenus(tpl.items, strName, menus);
    }
    return menus;
}

// Every menu that exists now (ExistingMenus), each sub-menu under the menu that holds it. A menu of one
// sub-menu is a context menu's resource: only that sub-menu shows, without its title.
inline std::vector<ST_MENU_TEXTS> ExistingMenuTexts()
{
    const std::vector<const CMenu*> existing = ExistingMenus();
    std::set<const CMenu*> subs;
    for (const CMenu* pMenu : existing)
        for (int i = 0; i < pMenu->GetMenuItemCount(); ++i)
            if (const CMenu* pSub = pMenu->GetSubMenu(i))
                subs.insert(pSub);
    std::vector<ST_MENU_TEXTS> menus;
    for (const CMenu* pMenu : existing) {
        if (subs.count(pMenu) || pMenu->GetMenuItemCount() <= 0)
            continue;
        CString strFirst;
        pMenu->GetMenuString(0, strFirst, MF_BYPOSITION);
        const CString strName = "the menu made in code starting \"" + MenuTitle(strFirst) + "\"";
        if (pMenu->GetMenuItemCount() == 1 && pMenu->GetSubMenu(0))
            CollectMenus(*pMenu->GetSubMenu(0), strName, menus);
        else
            CollectMenus(*pMenu, strName, menus);
    }
    return menus;
}

// A menu or menu bar as the window shows it: its actions, and the menus they open.
inline void CollectMenus(const QWidget& menu, const CString& strName, std::vector<ST_MENU_TEXTS>& menus)
{
    ST_MENU_TEXTS own{strName, {}};
    for (QAction* pAction : menu.actions()) {
        if (pAction->isSeparator() || !pAction->isVisible())
            continue;
        const CString strText(pAction->text().toUtf8().constData());
        own.entries.push_back({EntryName(pAction->menu() != nullptr, pAction->data().toUInt()), strText});
        if (const QMenu* pSub = pAction->menu())
            CollectMenus(*pSub, strName + " > " + MenuTitle(strText), menus);
    }
    menus.push_back(own);
}

// "menu: "A" (command 1) and "B" (command 2) share Alt+K" for two entries of one menu with one key, and
// "menu: "C" (command 3) has no key" for an entry without one.
inline std::vector<CString> MenuMnemonicFaults(const std::vector<ST_MENU_TEXTS>& menus)
{
    std::vector<CString> faults;
    for (const ST_MENU_TEXTS& menu : menus) {
        for (const ST_WINDOW_TEXT& entry : menu.entries) {
            if (!entry.strText.IsEmpty() && MnemonicOf(entry.strText).isNull())
                faults.push_back(menu.strMenu + ": \"" + entry.strText + "\" (" + entry.strControl + ") has no key");
        }
        for (const CString& strClash : MnemonicClashes(menu.strMenu, menu.entries))
            faults.push_back(strClash);
    }
    return faults;
}

// A French menu's shortcut keys ("\tCtrl+Del") as the system names them in French: "menu: "C" (command 3)
// shows the key Del, in French Suppr" for a key named in English or not spelled as in French ("ESPACE").
inline std::vector<CString> FrenchShortcutFaults(const std::vector<ST_MENU_TEXTS>& menus)
{
    // The keys whose French names differ from their English ones.
    static const std::pair<const char*, const char*> kKeys[] = {
        {"Space", "Espace"}, {"Del", "Suppr"}, {"Ins", "Inser"}};
    std::vector<CString> faults;
    for (const ST_MENU_TEXTS& menu : menus) {
        for (const ST_WINDOW_TEXT& entry : menu.entries) {
            const QString text = QString::fromUtf8(entry.strText.GetString());
            const qsizetype nTab = text.indexOf(QLatin1Char('\t'));
            if (nTab < 0)
                continue;
            for (const QString& strKey : text.mid(nTab + 1).split(QLatin1Char('+'))) {
                for (const auto& [pszEnglish, pszFrench] : kKeys) {
                    const QString strFrench = QString::fromUtf8(pszFrench);
                    if (strKey != strFrench && (strKey.compare(QLatin1String(pszEnglish), Qt::CaseInsensitive) == 0 ||
                                                strKey.compare(strFrench, Qt::CaseInsensitive) == 0))
                        faults.push_back(menu.strMenu + ": \"" + entry.strText + "\" (" + entry.strControl +
                                         ") shows the key " + CString(strKey.toUtf8().constData()) + ", in French " +
                                         pszFrench);
                }
            }
        }
    }
    return faults;
}

} // namespace tarvic
