/*
 * Implements a menu as a tree of items kept in a vector, where popup items point to submenus that
 * their parent menu owns. Each menu registers in a process-wide list, guarded by a mutex, when
 * CreatePopupMenu succeeds, and leaves that list in DestroyMenu. CreatePopupMenu must come first,
 * because InsertMenu and TrackPopupMenu refuse a menu that is not valid. Find resolves an item
 * either by position in this menu or by command ID, searching depth-first through submenus, and it
 * reports which menu owns the match; the insert, modify, remove, check, enable and state calls all
 * go through it. TrackPopupMenu either asks an installed handler for a command or shows a QMenu
 * built from the tree.
 */
#include "platform/ui/Menu.h"
#include "platform/ui/ExistingMenus.h"

#include "WndHook.h"

#include <QAction>
#include <QMenu>

#include <algorithm>
#include <mutex>

namespace {
// Empty unless set; while it is set, TrackPopupMenu takes the chosen command from it instead of
// showing a QMenu.
PopupMenuHandler g_popupHandler;

// The menus that exist, in the order made; kept for the program's life (menus outlive static objects).
std::mutex& ExistingMutex()
{
    static auto* s_pMutex = new std::mutex;
    return *s_pMutex;
}
std::vector<const CMenu*>& Existing()
{
    static auto* s_pMenus = new std::vector<const CMenu*>;
    return *s_pMenus;
}
} // namespace

std::vector<const CMenu*> ExistingMenus()
{
    std::lock_guard<std::mutex> lock(ExistingMutex());
    // Returns a copy taken under the lock, so the caller can iterate it while other menus are
    // created or destroyed.
    return Existing();
}

PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler)
{
    // Swapping gives back the previous handler, and passing an empty handler brings back the QMenu
    // path.
    std::swap(g_popupHandler, handler);
    return handler;
}

CMenu::CMenu() = default;

CMenu::~CMenu() { DestroyMenu(); }

BOOL CMenu::CreatePopupMenu()
{
    // A second call on a live menu fails without registering anything, so each menu appears in the
    // list at most once.
    if (m_bValid)
        return FALSE;
    m_bValid = true;
    std::lock_guard<std::mutex> lock(ExistingMutex());
    Existing().push_back(this);
    return TRUE;
}

BOOL CMenu::DestroyMenu()
{
    // Submenus attached with MF_POPUP are deleted here, and their destructors tear down their own
    // submenus in turn.
    for (Item& it : m_items)
        if (it.bOwnSub)
            delete it.pSub;
    m_items.clear();
    BOOL b = m_bValid;
    m_bValid = false;
    // Only a menu that was valid is in the list, so a menu that was never created skips the lock.
    if (b) {
        std::lock_guard<std::mutex> lock(ExistingMutex());
        std::vector<const CMenu*>& menus = Existing();
        menus.erase(std::remove(menus.begin(), menus.end(), this), menus.end());
    }
    return b;
}

BOOL CMenu::AppendMenu(UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    // Position -1 means append at the end of this menu, and MF_BYPOSITION keeps any ID search from
    // running.
    return InsertMenu(static_cast<UINT>(-1), nFlags | MF_BYPOSITION, nIDNewItem, lpszNewItem);
}

int CMenu::Find(UINT nPosition, UINT nFlags, CMenu** ppOwner) const
{
    if (nFlags & MF_BYPOSITION) {
        if (ppOwner)
            *ppOwner = const_cast<CMenu*>(this);
        return nPosition < m_items.size() ? static_cast<int>(nPosition) : -1;
    }
    for (size_t i = 0; i < m_items.size(); ++i) {
        const Item& it = m_items[i];
        // Example: for items [A with id 5, popup {B with id 7}], Find(7) skips A, recurses into
        // the popup and returns 0 with the popup as owner.
        if (!(it.nFlags & (MF_POPUP | MF_SEPARATOR)) && it.nID == nPosition) {
            if (ppOwner)
                *ppOwner = const_cast<CMenu*>(this);
            return static_cast<int>(i);
        }
        if (it.pSub) {
            int n = it.pSub->Find(nPosition, nFlags, ppOwner);
            if (n >= 0)
                return n;
        }
    }
    return -1;
}

BOOL CMenu::InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    if (!m_bValid)
        return FALSE;
    Item item;
    // MF_BYPOSITION only steers the lookup and is not stored with the item.
    item.nFlags = nFlags & ~MF_BYPOSITION;
    item.strText = lpszNewItem ? lpszNewItem : "";
    if (nFlags & MF_POPUP) {
        // For a popup, the ID argument carries the submenu pointer, and from here on DestroyMenu
        // deletes that submenu.
        item.pSub = reinterpret_cast<CMenu*>(nIDNewItem);
        if (!item.pSub || item.pSub == this)
            return FALSE;
        item.bOwnSub = true;
    } else {
        item.nID = static_cast<UINT>(nIDNewItem);
    }
    CMenu* pOwner = this;
    size_t nAt = m_items.size();
    // By ID, the new item goes before the matched item, possibly inside a submenu, and an unknown
    // ID fails. An out-of-range position appends instead.
    if (nPosition != static_cast<UINT>(-1)) {
        int n = Find(nPosition, nFlags, &pOwner);
        if (n >= 0)
            nAt = static_cast<size_t>(n);
        else if (!(nFlags & MF_BYPOSITION))
            return FALSE;
    }
    if (nAt > pOwner->m_items.size())
        nAt = pOwner->m_items.size();
    pOwner->m_items.insert(pOwner->m_items.begin() + static_cast<std::ptrdiff_t>(nAt), item);
    return TRUE;
}

BOOL CMenu::ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem, LPCTSTR lpszNewItem)
{
    CMenu* pOwner = nullptr;
    int n = Find(nPosition, nFlags, &pOwner);
    if (n < 0)
        return FALSE;
    Item& it = pOwner->m_items[static_cast<size_t>(n)];
    it.nFlags = nFlags & ~MF_BYPOSITION;
    // With MF_OWNERDRAW, the text argument is stored as item data and the old text is left as it
    // was.
    if (nFlags & MF_OWNERDRAW)
        it.dwItemData = reinterpret_cast<DWORD_PTR>(lpszNewItem);
    else
        it.strText = lpszNewItem ? lpszNewItem : "";
    // With MF_POPUP, both nID and the submenu pointer stay as they were.
    if (!(nFlags & MF_POPUP))
        it.nID = static_cast<UINT>(nIDNewItem);
    return TRUE;
}

BOOL CMenu::RemoveMenu(UINT nPosition, UINT nFlags)
{
    CMenu* pOwner = nullptr;
    int n = Find(nPosition, nFlags, &pOwner);
    if (n < 0)
        return FALSE;
    // The item leaves whichever menu owns it, which can be a submenu when it was found by ID.
    pOwner->m_items.erase(pOwner->m_items.begin() + n);
    return TRUE;
}

UINT CMenu::CheckMenuItem(UINT nIDCheckItem, UINT nCheck)
{
    CMenu* pOwner = nullptr;
    // MF_BYPOSITION travels in nCheck, so the check flags also choose between ID and position
    // lookup.
    int n = Find(nIDCheckItem, nCheck, &pOwner);
    if (n < 0)
        return static_cast<UINT>(-1);
    Item& it = pOwner->m_items[static_cast<size_t>(n)];
    // Returns the previous MF_CHECKED bit, or -1 when no item matched.
    UINT nOld = it.nFlags & MF_CHECKED;
    it.nFlags = (it.nFlags & ~MF_CHECKED) | (nCheck & MF_CHECKED);
    return nOld;
}

UINT CMenu::EnableMenuItem(UINT nIDEnableItem, UINT nEnable)
{
    CMenu* pOwner = nullptr;
    int n = Find(nIDEnableItem, nEnable, &pOwner);
    if (n < 0)
        return static_cast<UINT>(-1);
    Item& it = pOwner->m_items[static_cast<size_t>(n)];
    UINT nOld = it.nFlags & (MF_GRAYED | MF_DISABLED);
    it.nFlags = (it.nFlags & ~(MF_GRAYED | MF_DISABLED)) | (nEnable & (MF_GRAYED | MF_DISABLED));
    return nOld;
}

UINT CMenu::GetMenuState(UINT nID, UINT nFlags) const
{
    CMenu* pOwner = nullptr;
    int n = Find(nID, nFlags, &pOwner);
    if (n < 0)
        return static_cast<UINT>(-1);
    const Item& it = pOwner->m_items[static_cast<size_t>(n)];
    // The submenu's item count goes above the low byte. For example, a grayed popup of 3 items
    // gives (3 << 8) | MF_POPUP | MF_GRAYED.
    UINT s = it.nFlags & (MF_CHECKED | MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP);
    if (it.pSub)
        s |= static_cast<UINT>(it.pSub->GetMenuItemCount()) << 8;
    return s;
}

BOOL CMenu::IsOwnerDrawn(int nPos) const
{
    return nPos >= 0 && static_cast<size_t>(nPos) < m_items.size() &&
           (m_items[static_cast<size_t>(nPos)].nFlags & MF_OWNERDRAW) != 0;
}

DWORD_PTR CMenu::GetMenuItemData(int nPos) const
{
    return IsOwnerDrawn(nPos) ? m_items[static_cast<size_t>(nPos)].dwItemData : 0;
}

// -1 marks a menu that was never created or has been destroyed.
int CMenu::GetMenuItemCount() const { return m_bValid ? static_cast<int>(m_items.size()) : -1; }

UINT CMenu::GetMenuItemID(int nPos) const
{
    if (nPos < 0 || static_cast<size_t>(nPos) >= m_items.size())
        return static_cast<UINT>(-1);
    const Item& it = m_items[static_cast<size_t>(nPos)];
    // A popup gives -1 and a separator gives 0; any other item gives its ID.
    if (it.pSub)
        return static_cast<UINT>(-1);
    if (it.nFlags & MF_SEPARATOR)
        return 0;
    return it.nID;
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    rString.Empty();
    CMenu* pOwner = nullptr;
    int n = Find(nIDItem, nFlags, &pOwner);
    if (n < 0)
        return 0;
    rString = pOwner->m_items[static_cast<size_t>(n)].strText;
    return rString.GetLength();
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    if (nPos < 0 || static_cast<size_t>(nPos) >= m_items.size())
        return nullptr;
    return m_items[static_cast<size_t>(nPos)].pSub;
}

QMenu* CMenu::BuildQMenu(QWidget* pParent) const
{
    auto* m = new QMenu(pParent);
    for (const Item& it : m_items) {
        if (it.nFlags & MF_SEPARATOR) {
            m->addSeparator();
            continue;
        }
        if (it.pSub) {
            // Each submenu becomes a child QMenu of m, so deleting the top menu frees the whole
            // built tree.
            QMenu* sub = it.pSub->BuildQMenu(m);
            sub->setTitle(ToQString(it.strText));
            sub->setEnabled(!(it.nFlags & (MF_GRAYED | MF_DISABLED)));
            m->addMenu(sub);
            continue;
        }
        QAction* a = m->addAction(ToQString(it.strText));
        // The command ID rides in the action's data, which is how TrackPopupMenu recovers the
        // choice.
        a->setData(static_cast<uint>(it.nID));
        a->setEnabled(!(it.nFlags & (MF_GRAYED | MF_DISABLED)));
        if (it.nFlags & MF_CHECKED) {
            a->setCheckable(true);
            a->setChecked(true);
        }
    }
    return m;
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT)
{
    if (!m_bValid)
        return FALSE;
    UINT nChosen = 0;
    if (g_popupHandler) {
        nChosen = g_popupHandler(*this, CPoint(x, y));
    } else {
        QMenu* m = BuildQMenu(pWnd ? pWnd->m_hWnd : nullptr);
        QAction* a = m->exec(QPoint(x, y));
        if (a)
            nChosen = a->data().toUInt();
        delete m;
    }
    // With TPM_RETURNCMD, the command ID is returned (0 when nothing was chosen) and no message is
    // sent.
    if (nFlags & TPM_RETURNCMD)
        return static_cast<BOOL>(nChosen);
    // Otherwise a chosen ID reaches pWnd as WM_COMMAND with the ID in the low word, unless
    // TPM_NONOTIFY is set.
    if (nChosen != 0 && pWnd && pWnd->m_hWnd && !(nFlags & TPM_NONOTIFY))
        pWnd->SendMessage(WM_COMMAND, MAKEWPARAM(nChosen, 0), 0);
    return TRUE;
}
