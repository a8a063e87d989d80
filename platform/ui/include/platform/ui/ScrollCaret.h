// The Qt side of a window's own scroll bars, of the caret and of drag
// detection: what tests and screenshots reach (the window code uses the
// CWnd operations in Wnd.h).
#pragma once

#include "platform/ui/Wnd.h"

#include <functional>

class QScrollBar;

// The bar a window with WS_HSCROLL/WS_VSCROLL shows; null before the window
// first sets or asks its scroll information.
TARVIC_EXPORT QScrollBar* WindowScrollBar(HWND hWnd, int nBar);
// The caret's widget (a child of its window), null when there is none.
TARVIC_EXPORT QWidget* CaretWidget();
// TRUE while the caret is shown.
TARVIC_EXPORT BOOL IsCaretShown();

// Answers DragDetect instead of the user (tests); an empty one restores the
// real detection. Returns the previous handler.
using DragDetectHandler = std::function<BOOL(HWND hWnd, POINT pt)>;
TARVIC_EXPORT DragDetectHandler SetDragDetectHandler(DragDetectHandler handler);
