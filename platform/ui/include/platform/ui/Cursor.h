// The mouse cursor and the window under a point, as the drag handlers of
// pages use them. A cursor is a Qt cursor; the handle owns nothing and is
// deleted with DestroyCursor.
#pragma once

#include "platform/ui/Geometry.h"
#include "platform/ui/Messages.h"

class QCursor;
using HCURSOR = QCursor*;

// A cursor from an image resource (see SetUiResources), its hot spot from the
// image's texts "HotSpotX" and "HotSpotY" (0 when absent); null when the
// resource is missing or there is no GUI application.
TARVIC_EXPORT HCURSOR LoadUiCursor(UINT nID);
// The cursor of the whole application until the next call; null gives the
// windows back their own cursors. Returns the previous one.
TARVIC_EXPORT HCURSOR SetCursor(HCURSOR hCursor);
TARVIC_EXPORT HCURSOR GetCursor();
// Puts the windows' own cursors back first when it is the current one.
TARVIC_EXPORT BOOL DestroyCursor(HCURSOR hCursor);

// The window of ours under a screen point (a list, not its viewport); null
// over no window.
TARVIC_EXPORT HWND WindowFromPoint(POINT point);
