// Menu resources as data: the "menus" list of a "tarvic-dialogs" document
// (platform/ui/README.md), kept by id like the dialog templates, and made
// into a CMenu by CMenu::LoadMenu. A later menu with the same id replaces
// the earlier one.
#pragma once

#include "platform/String.h"

#include <vector>

struct ST_MENU_ITEM {
    UINT nID = 0;
    CString strText;
    UINT nFlags = 0;                  // MF_SEPARATOR, MF_GRAYED, MF_CHECKED
    std::vector<ST_MENU_ITEM> items;  // a popup when it has items
};

struct ST_MENU_TEMPLATE {
    UINT nID = 0;
    std::vector<ST_MENU_ITEM> items;  // the bar: usually popups
};

class TARVIC_EXPORT CMenuTemplates
{
public:
    static void Register(const ST_MENU_TEMPLATE& tpl);
    static BOOL Find(UINT nID, ST_MENU_TEMPLATE& tpl);
    static BOOL Remove(UINT nID);
    static void Clear();
};
