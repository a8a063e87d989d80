// Popup menus. TrackPopupMenu shows a QMenu, or asks the handler a test
// installed; the chosen command reaches the owner as WM_COMMAND once the
// menu has closed (or is returned with TPM_RETURNCMD).
#pragma once

#include "platform/ui/Wnd.h"

#include <functional>
#include <memory>
#include <vector>

class QMenu;

class TARVIC_EXPORT CMenu
{
public:
    CMenu();
    ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    BOOL CreatePopupMenu();
    BOOL CreateMenu() { return CreatePopupMenu(); }
    // The menu resource of that id (MenuTemplate.h); FALSE when none is registered.
    BOOL LoadMenu(UINT nIDResource);
    BOOL DestroyMenu();
    bool IsValid() const { return m_bValid; }
    // A non-null value when the menu exists, as a menu handle.
    const void* GetSafeHmenu() const { return m_bValid ? this : nullptr; }

    // MF_STRING, MF_SEPARATOR or MF_POPUP (nIDNewItem is then a CMenu*
    // made with new, which the menu owns from then on, as a Windows menu
    // owns its popups), with MF_GRAYED, MF_DISABLED and MF_CHECKED.
    BOOL AppendMenu(UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL InsertMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    BOOL ModifyMenu(UINT nPosition, UINT nFlags, UINT_PTR nIDNewItem = 0, LPCTSTR lpszNewItem = nullptr);
    // Removing hands a submenu back to the caller.
    BOOL RemoveMenu(UINT nPosition, UINT nFlags);
    UINT CheckMenuItem(UINT nIDCheckItem, UINT nCheck);
    UINT EnableMenuItem(UINT nIDEnableItem, UINT nEnable);
    UINT GetMenuState(UINT nID, UINT nFlags) const;
    int GetMenuItemCount() const;
    UINT GetMenuItemID(int nPos) const;
    int GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const;
    CMenu* GetSubMenu(int nPos) const;
    // Owner-drawn items (MF_OWNERDRAW given to ModifyMenu, lpszNewItem then
    // being the item data) keep their text; the data is the owner's.
    BOOL IsOwnerDrawn(int nPos) const;
    DWORD_PTR GetMenuItemData(int nPos) const;
    BOOL TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect = nullptr);

    // Builds the QMenu of the current items (owned by the caller).
    QMenu* BuildQMenu(QWidget* pParent) const;

private:
    struct Item {
        UINT nFlags = 0;
        UINT nID = 0;
        CString strText;
        CMenu* pSub = nullptr;
        bool bOwnSub = false;
        DWORD_PTR dwItemData = 0;
    };
    int Find(UINT nPosition, UINT nFlags, CMenu** ppOwner) const;
    bool m_bValid = false;
    std::vector<Item> m_items;
};

// Answers a popup menu instead of the user: the command id, or 0 for none.
using PopupMenuHandler = std::function<UINT(const CMenu& menu, CPoint pt)>;
TARVIC_EXPORT PopupMenuHandler SetPopupMenuHandler(PopupMenuHandler handler);
