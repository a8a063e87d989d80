// The program's pictures: drawn for it as SVG (plugin/common/pictures), rendered
// at 16 and 32 pixels and built into the program and the plug-in, so that the
// toolbars, the trees and the tabs of both show one consistent set.
#pragma once

#include <QColor>
#include <QImage>

#include <initializer_list>

// A picture by its file name without extension ("device-ok"), 16 or 32 pixels
// square with a transparent background; a null image when there is none.
QImage LoadPicture(const char* pszName, int nSize = 16);

// A strip of cells cx by cy, one picture a cell from the left in the order
// given, on a transparent background; a null or empty name leaves its cell
// blank. A picture taller than its cell keeps its top rows (toolbar cells are
// 16 by 15 and the command pictures leave their bottom row empty).
QImage PictureStrip(std::initializer_list<const char*> names, int cx, int cy);
