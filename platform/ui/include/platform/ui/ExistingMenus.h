// Every menu made (CMenu::CreatePopupMenu, LoadMenu) and not destroyed yet, sub-menus included, in the
// order made: what tests read of the menus a program builds.
#pragma once

#include "platform/ui/Menu.h"

#include <vector>

TARVIC_EXPORT std::vector<const CMenu*> ExistingMenus();
