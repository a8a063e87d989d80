// The Qt face of the message-box service: QMessageBox dialogs with the
// Windows button sets, icons and default buttons.
#pragma once

#include "platform/MessageBox.h"

// Installs the Qt handler; the program calls it once its QApplication exists.
TARVIC_EXPORT void InstallQtMessageBoxHandler();
// The answer of a box as the Qt handler would ask it (exposed for tests).
TARVIC_EXPORT int ShowQtMessageBox(const CString& strText, const CString& strCaption, UINT nType);
