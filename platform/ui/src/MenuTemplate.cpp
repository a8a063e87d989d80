/*
 * Turns a JSON "menus" list into ST_MENU_TEMPLATE values, keeps registered templates in one
 * mutex-guarded map keyed by menu id, and builds CMenu objects from them. ParseMenuTemplates only
 * fills its output vector. A template becomes loadable once CMenuTemplates::Register stores it;
 * CMenu::LoadMenu then copies it out by id and appends its items with AppendItems, recursing into
 * popups. Parsing stops at the first error and reports it as a path of indexes, such as "menu 1:
 * item 3: item 0: unknown key ...".
 */
#include "platform/ui/Menu.h"
#include "platform/ui/MenuTemplate.h"

#include "MenuTemplateParse.h"
#include "WndHook.h"

#include <QJsonArray>
#include <QJsonObject>

#include <map>
#include <mutex>
#include <set>

namespace {

// Guards every read and write of the map below; each CMenuTemplates method holds it for its whole
// body.
std::mutex g_menuTemplatesMutex;
// The map is a function-local static, so it is built on first use rather than during static
// initialization.
std::map<UINT, ST_MENU_TEMPLATE>& Menus()
{
    static std::map<UINT, ST_MENU_TEMPLATE> s_menus;
    return s_menus;
}

// Top-level items are parsed at depth 0 and a popup is refused at depth 8 or more, so popups nest
// at most eight levels and items sit on nine.
constexpr int kMaxDepth = 8;

bool ParseItems(const QJsonValue& v, std::vector<ST_MENU_ITEM>& out, int nDepth, QString& error);

// Checks run in a fixed order: unknown keys, the three flags, the separator rule, the text, and
// last either the popup's items or the command id. The first failure sets error and returns false.
bool ParseMenuItem(const QJsonObject& o, ST_MENU_ITEM& item, int nDepth, QString& error)
{
    static const char* const kKeys[] = {"id", "text", "separator", "grayed", "checked", "items"};
    for (auto it = o.begin(); it != o.end(); ++it) {
        bool bKnown = false;
        for (const char* k : kKeys)
            bKnown = bKnown || it.key() == QLatin1String(k);
        if (!bKnown) {
            error = QStringLiteral("unknown key \"%1\"").arg(it.key());
            return false;
        }
    }
    // An absent key leaves its flag unset, a non-boolean value is an error, and false sets
    // nothing; true ORs the flag into item.nFlags.
    auto flag = [&](const char* pszKey, UINT nFlag) {
        QJsonValue v = o.value(QLatin1String(pszKey));
        if (v.isUndefined())
            return true;
        if (!v.isBool()) {
            error = QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(pszKey));
            return false;
        }
        if (v.toBool())
            item.nFlags |= nFlag;
        return true;
    };
    if (!flag("separator", MF_SEPARATOR) || !flag("grayed", MF_GRAYED) || !flag("checked", MF_CHECKED))
        return false;
    // A separator may carry only its own key: {"separator": true} passes, {"separator": true,
    // "grayed": false} fails. {"separator": false} is not a separator and needs a text like any
    // item.
    if (item.nFlags & MF_SEPARATOR) {
        if (o.size() != 1) {
            error = QStringLiteral("a separator has no other key");
            return false;
        }
        return true;
    }
    // Popups need a text too, since this check comes before the items branch.
    QJsonValue text = o.value(QStringLiteral("text"));
    if (!text.isString()) {
        error = QStringLiteral("\"text\" must be a text");
        return false;
    }
    item.strText = FromQString(text.toString());
    QJsonValue items = o.value(QStringLiteral("items"));
    if (!items.isUndefined()) {
        if (o.contains(QStringLiteral("id"))) {
            error = QStringLiteral("a popup has no \"id\"");
            return false;
        }
        if (nDepth >= kMaxDepth) {
            error = QStringLiteral("popups nest too deep");
            return false;
        }
        return ParseItems(items, item.items, nDepth + 1, error);
    }
    QJsonValue id = o.value(QStringLiteral("id"));
    double d = id.toDouble(-1);
    if (!id.isDouble() || d < 1 || d > 65535 || d != static_cast<double>(static_cast<int>(d))) {
        error = QStringLiteral("\"id\" must be a whole number from 1 to 65535");
        return false;
    }
    item.nID = static_cast<UINT>(d);
    return true;
}

// Each element must be an object and is parsed at the same depth. On failure the error gains the
// element's index as a prefix, giving chains like "item 2: item 0: ...", and out keeps the items
// already appended.
bool ParseItems(const QJsonValue& v, std::vector<ST_MENU_ITEM>& out, int nDepth, QString& error)
{
    if (!v.isArray()) {
        error = QStringLiteral("\"items\" must be a list");
        return false;
    }
    int nIndex = 0;
    for (const QJsonValue& e : v.toArray()) {
        ST_MENU_ITEM item;
        if (!e.isObject()) {
            error = QStringLiteral("item %1: an item must be an object").arg(nIndex);
            return false;
        }
        if (!ParseMenuItem(e.toObject(), item, nDepth, error)) {
            error = QStringLiteral("item %1: %2").arg(nIndex).arg(error);
            return false;
        }
        out.push_back(std::move(item));
        ++nIndex;
    }
    return true;
}

// A popup's submenu is filled completely before it is appended to its parent, and it is passed as
// its pointer value cast to UINT_PTR. Popups keep their grayed and checked flags beside MF_POPUP.
void AppendItems(CMenu& menu, const std::vector<ST_MENU_ITEM>& items)
{
    for (const ST_MENU_ITEM& item : items) {
        if (item.nFlags & MF_SEPARATOR) {
            menu.AppendMenu(MF_SEPARATOR);
        } else if (!item.items.empty()) {
            auto* pSub = new CMenu;
            pSub->CreatePopupMenu();
            AppendItems(*pSub, item.items);
            menu.AppendMenu(MF_POPUP | item.nFlags, reinterpret_cast<UINT_PTR>(pSub), item.strText);
        } else {
            menu.AppendMenu(MF_STRING | item.nFlags, item.nID, item.strText);
        }
    }
}

} // namespace

// Each menu must be an object with only "id" and "items", an id from 1 to 65535 not used by an
// earlier menu, and a valid items list. A missing "items" reaches ParseItems as undefined and
// fails as not a list.
bool ParseMenuTemplates(const QJsonValue& menus, std::vector<ST_MENU_TEMPLATE>& out, QString& error)
{
    if (!menus.isArray()) {
        error = QStringLiteral("\"menus\" must be a list");
        return false;
    }
    // The duplicate test runs only after the menu's items parsed, so a second copy with bad items
    // reports the items error rather than the duplicate.
    std::set<UINT> ids;
    int nIndex = 0;
    for (const QJsonValue& m : menus.toArray()) {
        // A non-object gives an empty object here, so the key loop below does nothing and the
        // error comes from the isObject test.
        QJsonObject o = m.toObject();
        ST_MENU_TEMPLATE tpl;
        QJsonValue id = o.value(QStringLiteral("id"));
        double d = id.toDouble(-1);
        QString sub;
        bool ok = m.isObject();
        if (!ok)
            sub = QStringLiteral("a menu must be an object");
        for (auto it = o.begin(); ok && it != o.end(); ++it)
            if (it.key() != QLatin1String("id") && it.key() != QLatin1String("items")) {
                sub = QStringLiteral("unknown key \"%1\"").arg(it.key());
                ok = false;
            }
        if (ok && (!id.isDouble() || d < 1 || d > 65535 || d != static_cast<double>(static_cast<int>(d)))) {
            sub = QStringLiteral("\"id\" must be a whole number from 1 to 65535");
            ok = false;
        }
        if (ok) {
            tpl.nID = static_cast<UINT>(d);
            ok = ParseItems(o.value(QStringLiteral("items")), tpl.items, 0, sub);
        }
        if (ok && !ids.insert(tpl.nID).second) {
            sub = QStringLiteral("id %1 appears twice").arg(tpl.nID);
            ok = false;
        }
        if (!ok) {
            error = QStringLiteral("menu %1: %2").arg(nIndex).arg(sub);
            return false;
        }
        out.push_back(std::move(tpl));
        ++nIndex;
    }
    return true;
}

// Stores a copy; a template with the same id replaces the earlier one.
void CMenuTemplates::Register(const ST_MENU_TEMPLATE& tpl)
{
    std::lock_guard<std::mutex> lock(g_menuTemplatesMutex);
    Menus()[tpl.nID] = tpl;
}

// Copies the template out while holding the lock, so the caller works on its own copy after the
// lock is released.
BOOL CMenuTemplates::Find(UINT nID, ST_MENU_TEMPLATE& tpl)
{
    std::lock_guard<std::mutex> lock(g_menuTemplatesMutex);
    auto it = Menus().find(nID);
    if (it == Menus().end())
        return FALSE;
    tpl = it->second;
    return TRUE;
}

// True only when a template with that id was present.
BOOL CMenuTemplates::Remove(UINT nID)
{
    std::lock_guard<std::mutex> lock(g_menuTemplatesMutex);
    return Menus().erase(nID) > 0;
}

void CMenuTemplates::Clear()
{
    std::lock_guard<std::mutex> lock(g_menuTemplatesMutex);
    Menus().clear();
}

// An unknown id returns FALSE and leaves the current menu as it is. Otherwise the menu is
// destroyed and rebuilt from the copy, without the registry lock held while items are appended.
BOOL CMenu::LoadMenu(UINT nIDResource)
{
    ST_MENU_TEMPLATE tpl;
    if (!CMenuTemplates::Find(nIDResource, tpl))
        return FALSE;
    DestroyMenu();
    CreateMenu();
    AppendItems(*this, tpl.items);
    return TRUE;
}
