// Helpers shared by the library's controls.
#pragma once

#include "platform/ui/Wnd.h"

// Handles the read-only message of the link machinery for any control:
// TRUE when it was that message (the control is then enabled or disabled).
BOOL AppHandleReadOnly(CWnd* pWnd, UINT message, WPARAM wParam, LRESULT* pResult);
