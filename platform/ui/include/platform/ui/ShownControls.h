// The controls a window shows now, as the layer knows them: what tests read of a window as its user sees
// it, the texts its code set at run time in place of its template's among them.
#pragma once

#include "platform/String.h"
#include "platform/ui/Messages.h"

#include <vector>

class QWidget;

struct ST_SHOWN_CONTROL
{
    int nID;
    CString strClass; // "BUTTON", "STATIC", ...
    DWORD dwStyle;
    CString strText; // as WM_GETTEXT gives it: a label's '&' marks kept
};

// Every window of the layer under the window (its controls, a sheet's page and the page's controls), shown
// in it and not a window of its own, in the order made; Qt's own widgets (a tab bar's arrows) are left out.
TARVIC_EXPORT std::vector<ST_SHOWN_CONTROL> ShownControls(const QWidget& window);
