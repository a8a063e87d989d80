// The window chrome's bitmaps: the output bar's tab images (240) and the
// menus' check marks (267), drawn as the program's other images are.
#pragma once

#include "platform/Types.h"

#include <QImage>

inline constexpr UINT IDB_OUTPUT_TABS = 240;
inline constexpr UINT IDB_MENU_CHECK = 267;

// The image of that id; a null image for an id that is not the chrome's.
QImage ChromeImage(UINT nId);
