// The Qt face of the file-dialog service: a QFileDialog (the toolkit's own,
// the same on every desktop) on the user-interface thread.
#pragma once

#include "platform/FileDialog.h"

#include <QString>
#include <QStringList>

class QFileDialog;
class QWidget;

// Installs the Qt handler; the program calls it once its QApplication exists.
TARVIC_EXPORT void InstallQtFileDialogHandler();
// The dialog the handler shows for a request, not yet shown (exposed for tests).
TARVIC_EXPORT QFileDialog* CreateQtFileDialog(const ST_FILE_DIALOG& request, QWidget* pParent);
// The filter text as Qt name filters: "Backup Files (*.apa)" (exposed for tests).
TARVIC_EXPORT QStringList QtNameFilters(const CString& strFilter);
