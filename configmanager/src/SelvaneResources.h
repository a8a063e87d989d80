// The library's window resources: dialogs 2000, 2005, 2015, 2016 and 2017,
// menu 2004 (resources/Selvane.json, French texts in Selvane_fr.json under the
// same ids) and icon 101.
#pragma once

#include "platform/Types.h"

#include <QImage>

enum : UINT {
    IDD_CONFIG_MANAGER = 2000,
    IDD_CONFIG_PROPERTIES = 2005,
    IDD_DUPLICATE = 2015,
    IDD_RENAME = 2016,
    IDD_NEW_NAME = 2017,
    IDR_CONFIG_MENU = 2004,
    IDI_CONFIG = 101,
};

// Control ids.
enum : int {
    IDC_CONFIG_LIST = 2002,
    IDC_NEW = 2003,
    IDC_DUPLICATE = 2004,
    IDC_RENAME = 2005,
    IDC_DELETE = 2006,
    IDC_PROPERTIES = 2007,
    IDC_BACKUP = 2008,
    IDC_ACTIVE_NAME = 2009,
    IDC_RESTORE = 2010,
    IDC_CONFIG_PATH = 2011,
    IDC_STORAGE_LABEL = 2017,
    IDC_DESCRIPTION = 2015,
    IDC_SOURCE_NAME = 2047,
    IDC_NEW_NAME = 2048,
};

// Context menu commands.
enum : UINT {
    ID_CONFIG_NEW = 32780,
    ID_CONFIG_DUPLICATE = 32781,
    ID_CONFIG_DELETE = 32782,
    ID_CONFIG_RENAME = 32783,
    ID_CONFIG_PROPERTIES = 32784,
};

// Registers the templates and the menu in the library's language. Called
// before each dialog opens, so a template of another deliverable that took
// the same id cannot stand in for ours. False when the data is damaged.
bool LoadSelvaneResources();
// Icon 101: the 16 x 16 image shown on every row of the list.
QImage SelvaneIcon();
