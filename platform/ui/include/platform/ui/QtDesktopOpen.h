// The Qt face of the desktop-open service: QDesktopServices on the
// user-interface thread.
#pragma once

#include "platform/DesktopOpen.h"

// Installs the Qt handler; the program calls it once its QApplication exists.
TARVIC_EXPORT void InstallQtDesktopOpenHandler();
